/*
 * Helps range controls draw ticks, build their scale page and keep their value, holding nothing
 * itself: the tick count, the edited values and the INI section belong to the caller. A drawing
 * loop starts the count at 0 and asks once per tick in rising order, or the long ticks shift.
 * Writing, testing and reading the value share one key.
 */
#include "frontpanel/KnobScale.h"

#include <cmath>

#include "core/services/Language.h"
#include "core/services/props/PropertyPage.h"
#include "platform/IniFile.h"

namespace {
const QString kValueKey = QStringLiteral("Value");
}

QStringList RangeHotkeyActions() {
    return {QStringLiteral(" ---"),  QStringLiteral("= MIN"), QStringLiteral("= MAX"),
            QStringLiteral("= CTR"), QStringLiteral("= RST"), QStringLiteral("= INC"),
            QStringLiteral("= DEC")};
}

// With start 3 and interval 5 the ticks 3, 8 and 13 are long: what ticks 1 and 2 counted is
// dropped at tick 3.
bool NextTickIsMajor(int n, int majorStart, int majorInterval, int& sinceMajor) {
    ++sinceMajor;
    const bool major = majorStart > 0 && (n == majorStart || (n > majorStart && sinceMajor == majorInterval));
    if (major) sinceMajor = 0;
    return major;
}

void AddScaleRows(PropertyPage& page, TColor& colour, int& divisions, int& interval, int& start, int& law) {
    const QString logarithmic = Translate(QStringLiteral("Logarithmisch")) + QLatin1Char(' ');
    page.AddCaption(Translate(QStringLiteral("Skale")));
    page.AddColor(Translate(QStringLiteral("Farbe")), colour);
    page.AddSpin(Translate(QStringLiteral("Teilungen")), divisions, 1, 100, 64);
    page.AddSpin(Translate(QStringLiteral("Abstand")), interval, 1, 100, 64);
    page.AddSpin(Translate(QStringLiteral("Start")), start, 1, 100, 64);
    // The position in this list is the number kept in `law`, so the order must stay.
    page.AddCombo(
        Translate(QStringLiteral("Charakteristik")), law,
        {Translate(QStringLiteral("Keine")), Translate(QStringLiteral("Linear")),
         logarithmic + Translate(QStringLiteral("Auf")), logarithmic + Translate(QStringLiteral("Ab"))},
        120);
}

void WriteValueState(IniFile& ini, const QString& section, Extended value) {
    ini.WriteFloat(section, kValueKey, value);
}

bool ValueStateExists(IniFile& ini, const QString& section) {
    return ini.ValueExists(section, kValueKey);
}

Extended ReadValueState(IniFile& ini, const QString& section, Extended initial) {
    // A kept value that is no finite number (written by hand, or before the fields refused such
    // entries) is not taken: the run would start with it.
    const Extended v = ini.ReadFloat(section, kValueKey, initial);
    // A value beyond the range of a double is refused too.
    return std::isfinite(double(v)) ? v : initial;
}
