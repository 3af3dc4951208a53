/*
 * Lets the user pick a colour through an installed chooser and keeps the custom colours in a
 * settings file. Each pick reads the file afresh, passes the colours to the chooser and writes
 * them back only after OK.
 */
#include "core/services/props/ColourDialog.h"

#include <QFile>

#include "platform/AppPaths.h"
#include "platform/FileIO.h"

namespace {

ColourChooser* gChooser = nullptr;

QString SettingsFile() {
    return ProgramPath(QStringLiteral("Settings\\Colors.dat"));
}

}  // namespace

CustomColours ReadCustomColours(const QString& path) {
    CustomColours colours;
    // Filling first means that an early return or a skipped line leaves white in place.
    colours.fill(kUnsetCustomColour);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return colours;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray& raw : lines) {
        const QByteArray line = raw.trimmed();
        const qsizetype eq = line.indexOf('=');
        if (eq < 0) continue;
        const QByteArray name = line.left(eq).trimmed().toUpper();
        // The slot letter is the sixth character of the upper-cased name: "ColorC" gives 'C' - 'A'
        // = 2.
        if (name.size() != 6 || !name.startsWith("COLOR")) continue;
        const int index = name[5] - 'A';
        if (index < 0 || index >= kCustomColourCount) continue;
        bool ok = false;
        const uint value = line.mid(eq + 1).trimmed().toUInt(&ok, 16);
        // A value that does not parse leaves the slot as it was; when a name occurs twice, the
        // last valid line wins.
        if (ok) colours[size_t(index)] = value & 0xFFFFFF;
    }
    return colours;
}

bool WriteCustomColours(const QString& path, const CustomColours& colours) {
    QByteArray text;
    for (int i = 0; i < kCustomColourCount; ++i)
        text += "Color" + QByteArray(1, char('A' + i)) + '=' +
                QByteArray::number(colours[size_t(i)] & 0xFFFFFF, 16).toUpper().rightJustified(6, '0') +
                "\r\n";
    return SaveFileBytes(path, text);
}

void SetColourChooser(ColourChooser* chooser) {
    gChooser = chooser;
}

TColor pickColour(TColor colour) {
    if (!gChooser) return colour;
    const QString path = SettingsFile();
    CustomColours custom = ReadCustomColours(path);
    TColor chosen = colour;
    if (!gChooser->Choose(chosen, custom)) return colour;
    // The chosen colour is returned whether or not this write succeeds.
    WriteCustomColours(path, custom);
    return chosen;
}
