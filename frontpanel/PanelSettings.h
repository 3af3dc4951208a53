#pragma once
// The panel's settings files: the window section [Zenvarit] that the panel window writes into
// "*.EST" files and into the project's "_Default.set" side file, and the reading of an
// "*.EST" file with its checks. Element sections belong to the elements (their SaveState and
// LoadState); the designer names them.
#include <QRect>
#include <QString>
#include <functional>

#include "core/services/Colors.h"

class IniFile;
class TDesign;

// The window options the project and the settings files carry.
struct PanelOptions {
    // Toolbar buttons offered in run mode.
    bool OpenBtn = true, SaveBtn = true, PrintBtn = true, CopyBtn = true, DlgBtn = true;
    bool HintBtn = false, InternalBtn = false, HelpBtn = false, HWBtn = false;
    // "Kleine Titelzeile", "Grösse einstellbar", "Letzte Einstellung merken".
    bool ToolTitel = false, Skalierbar = false, AutoSave = false;
    // 0 open, 1 auto, 2 closed.
    int ToolbarMode = 0;
    QString HelpFile;
    QString IconFile;
    bool ShowHints = true;
    bool FullScreen = false;
};

// The window's own part of the section besides the options.
struct PanelWindowState {
    TColor Color = clBtnFace;
    // 0 normal, 1 minimised, 2 maximised.
    int WindowState = 0;
    QRect Bounds{10, 10, 600, 400};
};

// The window section's name.
extern const QString kPanelSection;
// The prefix of every element section of the main design.
extern const QString kMainModul;

// Writes [Zenvarit] in the order the files have always had; "DlgBtn" is not part of it.
void WritePanelSection(IniFile& ini, const PanelOptions& options, const PanelWindowState& window);
// Reads [Zenvarit]; missing keys take the defaults of a file without them. With `keepGeometry`
// (the settings list loads the file) full screen, the window state and the bounds stay as
// they are.
void ReadPanelSection(const IniFile& ini, PanelOptions& options, PanelWindowState& window, bool keepGeometry);

// The base name a project has in settings files: without folder and last extension, in
// upper case.
QString SettingsProjectName(const QString& projectFileName);

// Whether an "*.EST" file belongs to a project: it names one ("Project" exists in [Zenvarit]).
// The name itself is not compared with the current project.
bool HasProjectKey(const IniFile& ini);
// Whether every section but [Zenvarit] belongs to the main design and every element finds all
// its keys.
bool SettingsMatch(IniFile& ini, TDesign& mainDesign);

// The texts of the settings files' questions and messages, in the current language.
QString NoValidSettingsText();
QString MismatchQuestionText();
QString MismatchQuestionCaption();
QString VerifySettingsText();
QString VerifySettingsCaption();
// The proposal for an unnamed project: "Neues_Projekt", "New_project" or "Nouveau_projet".
QString NewProjectSettingsName();
// "Einstellungen (*.EST)|*.EST" and its translations, as a Qt file-dialog filter.
QString SettingsFileFilter();

// The panel window's loader of "*.EST" files, for the settings-list element; empty while there
// is no panel window.
extern std::function<void(const QString& fileName)> LoadSettingsProc;
