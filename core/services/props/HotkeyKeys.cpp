/*
 * Maps positions in the key list to key codes and back. The names and both conversions rely on one
 * order (none, digits, letters, space), so a change to one needs the same change in the other two.
 */
#include "core/services/props/HotkeyKeys.h"

#include "core/services/Language.h"

const QStringList& HotkeyKeyNames() {
    static const QStringList names = [] {
        QStringList list{Translate(QStringLiteral("Kein"))};
        for (char c = '0'; c <= '9'; ++c) list << QStringLiteral(" < %1 >").arg(QChar(c));
        for (char c = 'A'; c <= 'Z'; ++c) list << QStringLiteral(" < %1 >").arg(QChar(c));
        list << QStringLiteral("<SPC>");
        return list;
    }();
    return names;
}

int HotkeyIndexToKey(int index) {
    if (index >= 1 && index <= 10) return 48 + index - 1;
    if (index >= 11 && index <= 36) return 65 + index - 11;
    if (index == 37) return 32;
    return 0;
}

// Key 67 ("C") gives 67 - 65 + 11 = 13, which HotkeyIndexToKey turns back into 65 + 2.
int HotkeyKeyToIndex(int key) {
    if (key >= 48 && key <= 57) return key - 48 + 1;
    if (key >= 65 && key <= 90) return key - 65 + 11;
    if (key == 32) return 37;
    return 0;
}
