#pragma once
// The editor's settings in "Settings\VELQAR.INI" and the simulation speed in
// "Settings\SPEED.INI". Missing files or keys give the defaults silently.
#include <QRect>
#include <QString>
#include <QStringList>
#include <cstdint>

class IniFile;

struct EditorSettings {
    // [DIRECTORIES]
    QString MacroFolder;
    QString ProjectFolder;
    // [OPTIONS]
    bool Raster = false;
    bool FPGridVisible = false;
    uint32_t FPGridColor = 12632256;
    int FPGrid = 16;
    bool UpdateInfo = false;
    bool TextOnly = false;
    bool ComponentHint = true;
    bool Hint = true;
    bool FPMax = false;
    QRect FrontPanel{185, 80, 300, 200};
    // [HAUPTFENSTER]
    bool MainMax = true;
    QRect MainWindow;
};

// The main window's bounds when the settings give none.
inline constexpr QRect kMainWindowDesignBounds{0, 0, 1000, 700};

// [DIRECTORIES]: MacroFolder defaults to AppFolder + "Makros/TTL/" when that folder exists (in
// any letter case), else AppFolder; ProjectFolder defaults to `projectFolder`.
void ReadDirectories(const IniFile& ini, EditorSettings& s, const QString& appFolder,
                     const QString& projectFolder);
// [OPTIONS] and [HAUPTFENSTER].
void ReadOptions(const IniFile& ini, EditorSettings& s);
// Every key of OPTIONS, HAUPTFENSTER and DIRECTORIES, in the order the editor writes them.
void WriteSettings(IniFile& ini, const EditorSettings& s);

// [History] D1..D4, newest first; always four entries, empty ones included.
QStringList ReadRecentProjects(const IniFile& ini);
void WriteRecentProjects(IniFile& ini, const QStringList& names);
// Puts `file` first when it is a ".prj" file not yet in the list (letter case ignored); the
// fourth name drops out. Returns whether the list changed.
bool AddRecentProject(QStringList& names, const QString& file);

// "Settings\SPEED.INI" [Speed] "Fast", default true.
bool ReadFastMode(const QString& appFolder);
void WriteFastMode(const QString& appFolder, bool fast);

// Writes an INI file that was changed, creating its folder first. Returns false when it
// could not be written.
bool SaveIni(IniFile& ini);
