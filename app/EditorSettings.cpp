/*
 * Moves the editor's settings between an IniFile and an EditorSettings, and keeps the short list
 * of recent projects. The settings and history functions work on an IniFile the caller opened and
 * then passes to SaveIni to have it stored. The speed flag has its own file, which its two
 * functions open themselves. Section and key names tie reader to writer: a name changed on one
 * side alone makes the reader fall back to its default.
 */
#include "app/EditorSettings.h"

#include <QDir>
#include <QFileInfo>

#include "platform/AppPaths.h"
#include "platform/IniFile.h"

namespace {
const QString kDirectories = QStringLiteral("DIRECTORIES");
const QString kOptions = QStringLiteral("OPTIONS");
const QString kMain = QStringLiteral("HAUPTFENSTER");
const QString kHistory = QStringLiteral("History");
}  // namespace

// The fallback for the macro folder is worked out on each call but counts only while MACROS is
// missing. Once WriteSettings has stored the folder read here, that one wins, even if the TTL
// folder appears later.
void ReadDirectories(const IniFile& ini, EditorSettings& s, const QString& appFolder,
                     const QString& projectFolder) {
    const QString ttl = ResolvePath(appFolder, QStringLiteral("Makros\\TTL\\"));
    const QString macroDefault = QFileInfo(ttl).isDir() ? ttl : appFolder;
    s.MacroFolder = ini.ReadString(kDirectories, QStringLiteral("MACROS"), macroDefault);
    s.ProjectFolder = ini.ReadString(kDirectories, QStringLiteral("PROJECTS"), projectFolder);
}

// Apart from MainWindow, the defaults here repeat the member initialisers of EditorSettings, so a
// change to one belongs in the other too.
void ReadOptions(const IniFile& ini, EditorSettings& s) {
    s.Raster = ini.ReadBool(kOptions, QStringLiteral("RASTER"), false);
    s.FPGridVisible = ini.ReadBool(kOptions, QStringLiteral("FPGridVisible"), false);
    // WriteSettings stores the colour as a signed int, so a value above 2147483647 stands in the
    // file as a negative number: 4278190080 is written as -16777216, and this cast brings it back.
    s.FPGridColor = static_cast<uint32_t>(ini.ReadInteger(kOptions, QStringLiteral("FPGridColor"), 12632256));
    s.FPGrid = ini.ReadInteger(kOptions, QStringLiteral("FPGrid"), 16);
    s.UpdateInfo = ini.ReadBool(kOptions, QStringLiteral("UpdateInfo"), false);
    s.TextOnly = ini.ReadBool(kOptions, QStringLiteral("TextOnly"), false);
    s.ComponentHint = ini.ReadBool(kOptions, QStringLiteral("COMPONENTHINT"), true);
    s.Hint = ini.ReadBool(kOptions, QStringLiteral("HINT"), true);
    s.FPMax = ini.ReadBool(kOptions, QStringLiteral("FPMAX"), false);
    s.FrontPanel = QRect(ini.ReadInteger(kOptions, QStringLiteral("FPX"), 185),
                         ini.ReadInteger(kOptions, QStringLiteral("FPY"), 80),
                         ini.ReadInteger(kOptions, QStringLiteral("FPW"), 300),
                         ini.ReadInteger(kOptions, QStringLiteral("FPH"), 200));
    s.MainMax = ini.ReadBool(kMain, QStringLiteral("MAX"), true);
    const QRect d = kMainWindowDesignBounds;
    // EditorSettings leaves MainWindow empty, so its defaults come from the design bounds. Each
    // key falls back by itself: with only W=800 stored, the result is 800 by 700 at 0, 0.
    s.MainWindow = QRect(ini.ReadInteger(kMain, QStringLiteral("X"), d.x()),
                         ini.ReadInteger(kMain, QStringLiteral("Y"), d.y()),
                         ini.ReadInteger(kMain, QStringLiteral("W"), d.width()),
                         ini.ReadInteger(kMain, QStringLiteral("H"), d.height()));
}

void WriteSettings(IniFile& ini, const EditorSettings& s) {
    ini.WriteInteger(kOptions, QStringLiteral("FPGridColor"), static_cast<int>(s.FPGridColor));
    ini.WriteBool(kOptions, QStringLiteral("FPGridVisible"), s.FPGridVisible);
    ini.WriteInteger(kOptions, QStringLiteral("FPGrid"), s.FPGrid);
    ini.WriteBool(kOptions, QStringLiteral("UpdateInfo"), s.UpdateInfo);
    ini.WriteBool(kOptions, QStringLiteral("RASTER"), s.Raster);
    ini.WriteBool(kOptions, QStringLiteral("TextOnly"), s.TextOnly);
    ini.WriteBool(kOptions, QStringLiteral("HINT"), s.Hint);
    ini.WriteBool(kOptions, QStringLiteral("COMPONENTHINT"), s.ComponentHint);
    ini.WriteBool(kOptions, QStringLiteral("FPMAX"), s.FPMax);
    ini.WriteInteger(kOptions, QStringLiteral("FPX"), s.FrontPanel.x());
    ini.WriteInteger(kOptions, QStringLiteral("FPY"), s.FrontPanel.y());
    ini.WriteInteger(kOptions, QStringLiteral("FPW"), s.FrontPanel.width());
    ini.WriteInteger(kOptions, QStringLiteral("FPH"), s.FrontPanel.height());
    ini.WriteBool(kMain, QStringLiteral("MAX"), s.MainMax);
    ini.WriteInteger(kMain, QStringLiteral("X"), s.MainWindow.x());
    ini.WriteInteger(kMain, QStringLiteral("Y"), s.MainWindow.y());
    ini.WriteInteger(kMain, QStringLiteral("W"), s.MainWindow.width());
    ini.WriteInteger(kMain, QStringLiteral("H"), s.MainWindow.height());
    ini.WriteString(kDirectories, QStringLiteral("MACROS"), s.MacroFolder);
    ini.WriteString(kDirectories, QStringLiteral("PROJECTS"), s.ProjectFolder);
}

QStringList ReadRecentProjects(const IniFile& ini) {
    QStringList names;
    for (int i = 1; i <= 4; ++i)
        names.append(ini.ReadString(kHistory, QStringLiteral("D%1").arg(i), QString()));
    return names;
}

// A list shorter than four still writes all four keys: value() gives an empty string past the end,
// so an old name under D3 or D4 does not survive.
void WriteRecentProjects(IniFile& ini, const QStringList& names) {
    for (int i = 1; i <= 4; ++i) ini.WriteString(kHistory, QStringLiteral("D%1").arg(i), names.value(i - 1));
}

// A file already listed keeps its place; it is not moved to the front.
bool AddRecentProject(QStringList& names, const QString& file) {
    if (!file.endsWith(QLatin1String(".prj"), Qt::CaseInsensitive)) return false;
    for (const QString& n : names)
        if (n.compare(file, Qt::CaseInsensitive) == 0) return false;
    // ReadRecentProjects hands over four entries, so a, b and two empty ones become c, a, b and
    // one empty after the trim below.
    names.prepend(file);
    while (names.size() > 4) names.removeLast();
    return true;
}

bool ReadFastMode(const QString& appFolder) {
    const IniFile ini(ResolvePath(appFolder, QStringLiteral("Settings\\SPEED.INI")),
                      IniFile::Links::Followed);
    return ini.ReadBool(QStringLiteral("Speed"), QStringLiteral("Fast"), true);
}

void WriteFastMode(const QString& appFolder, bool fast) {
    IniFile ini(ResolvePath(appFolder, QStringLiteral("Settings\\SPEED.INI")), IniFile::Links::Followed);
    ini.WriteBool(QStringLiteral("Speed"), QStringLiteral("Fast"), fast);
    SaveIni(ini);
}

bool SaveIni(IniFile& ini) {
    // An unchanged file counts as saved and is not touched, so true does not mean that something
    // was written.
    if (!ini.Modified()) return true;
    QDir().mkpath(QFileInfo(ini.FileName()).absolutePath());
    return ini.UpdateFile();
}
