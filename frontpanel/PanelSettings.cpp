/*
 * Moves the panel's window options, colour and placement to and from one section of a settings
 * file, and judges whether a settings file fits the main design. WritePanelSection and
 * ReadPanelSection mirror each other key by key, so a key renamed in one must be renamed in the
 * other. SettingsMatch leaves that section out and puts the remaining sections to the design. The
 * text functions choose their language at each call, so a change of language shows at the next
 * message.
 */
#include "frontpanel/PanelSettings.h"

#include "core/services/Language.h"
#include "frontpanel/Design.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"

const QString kPanelSection = QStringLiteral("Zenvarit");
const QString kMainModul = QStringLiteral("MainModul");

// Calling an empty std::function throws std::bad_function_call, so a caller has to test it first.
std::function<void(const QString& fileName)> LoadSettingsProc;

namespace {
// Takes the bytes as Latin-1, so key names stay plain ASCII: an umlaut in a UTF-8 source would
// arrive as two characters.
QString Key(const char* name) {
    return QString::fromLatin1(name);
}
}  // namespace

void WritePanelSection(IniFile& ini, const PanelOptions& o, const PanelWindowState& w) {
    const QString& s = kPanelSection;
    ini.WriteBool(s, Key("InternalBtn"), o.InternalBtn);
    ini.WriteBool(s, Key("OpenBtn"), o.OpenBtn);
    ini.WriteBool(s, Key("SaveBtn"), o.SaveBtn);
    ini.WriteBool(s, Key("HelpBtn"), o.HelpBtn);
    ini.WriteBool(s, Key("ToolTitel"), o.ToolTitel);
    ini.WriteInteger(s, Key("ToolbarMode"), o.ToolbarMode);
    ini.WriteBool(s, Key("Skalierbar"), o.Skalierbar);
    ini.WriteBool(s, Key("AutoSave"), o.AutoSave);
    ini.WriteString(s, Key("HelpFile"), o.HelpFile);
    ini.WriteBool(s, Key("ShowHint"), o.ShowHints);
    ini.WriteBool(s, Key("HintBtn"), o.HintBtn);
    ini.WriteBool(s, Key("PrintBtn"), o.PrintBtn);
    ini.WriteBool(s, Key("CopyBtn"), o.CopyBtn);
    ini.WriteString(s, Key("IconFile"), o.IconFile);
    ini.WriteBool(s, Key("HWBtn"), o.HWBtn);
    // Stored as a signed number: a colour with its top bit set appears negative in the file, and
    // the cast in ReadPanelSection gives back the same bits.
    ini.WriteInteger(s, Key("Color"), int32_t(w.Color));
    ini.WriteBool(s, Key("FullScreen"), o.FullScreen);
    ini.WriteInteger(s, Key("Window state"), w.WindowState);
    ini.WriteInteger(s, Key("Left"), w.Bounds.left());
    ini.WriteInteger(s, Key("Top"), w.Bounds.top());
    ini.WriteInteger(s, Key("Width"), w.Bounds.width());
    ini.WriteInteger(s, Key("Height"), w.Bounds.height());
}

// The defaults here differ from those of a fresh PanelOptions: OpenBtn, SaveBtn, PrintBtn, CopyBtn
// and ShowHints start as true there but read as false when their key is missing, and ToolbarMode
// becomes 1 instead of 0. DlgBtn is not touched and keeps the value the caller passed in.
void ReadPanelSection(const IniFile& ini, PanelOptions& o, PanelWindowState& w, bool keepGeometry) {
    const QString& s = kPanelSection;
    o.InternalBtn = ini.ReadBool(s, Key("InternalBtn"), false);
    o.OpenBtn = ini.ReadBool(s, Key("OpenBtn"), false);
    o.SaveBtn = ini.ReadBool(s, Key("SaveBtn"), false);
    o.HelpBtn = ini.ReadBool(s, Key("HelpBtn"), false);
    o.ToolTitel = ini.ReadBool(s, Key("ToolTitel"), false);
    o.ToolbarMode = ini.ReadInteger(s, Key("ToolbarMode"), 1);
    o.Skalierbar = ini.ReadBool(s, Key("Skalierbar"), false);
    o.AutoSave = ini.ReadBool(s, Key("AutoSave"), false);
    o.HelpFile = ini.ReadString(s, Key("HelpFile"), QString());
    o.ShowHints = ini.ReadBool(s, Key("ShowHint"), false);
    o.HintBtn = ini.ReadBool(s, Key("HintBtn"), false);
    o.PrintBtn = ini.ReadBool(s, Key("PrintBtn"), false);
    o.CopyBtn = ini.ReadBool(s, Key("CopyBtn"), false);
    o.IconFile = ini.ReadString(s, Key("IconFile"), QString());
    o.HWBtn = ini.ReadBool(s, Key("HWBtn"), false);
    w.Color = TColor(ini.ReadInteger(s, Key("Color"), int32_t(clBtnFace)));
    // Whatever must also load with keepGeometry has to be read above this return.
    if (keepGeometry) return;
    o.FullScreen = ini.ReadBool(s, Key("FullScreen"), false);
    w.WindowState = ini.ReadInteger(s, Key("Window state"), 0);
    w.Bounds = QRect(ini.ReadInteger(s, Key("Left"), 10), ini.ReadInteger(s, Key("Top"), 10),
                     ini.ReadInteger(s, Key("Width"), 600), ini.ReadInteger(s, Key("Height"), 400));
}

QString SettingsProjectName(const QString& projectFileName) {
    QString name = FilePart(projectFileName);
    // Only the last dot counts: "pump.v2.prj" becomes "PUMP.V2", and a name without a dot stays
    // whole.
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot >= 0) name.truncate(dot);
    // Character by character, the length never changes: "ß" stays as it is, where QString::toUpper
    // would make "SS" of it.
    for (QChar& c : name) c = c.toUpper();
    return name;
}

bool HasProjectKey(const IniFile& ini) {
    // Asking for the key itself, not for a default that cannot be a project name: a project
    // named "error.prj" writes "Project=ERROR" and must load its own files.
    return ini.ValueExists(kPanelSection, QStringLiteral("Project"));
}

bool SettingsMatch(IniFile& ini, TDesign& mainDesign) {
    bool owned = true;
    for (const QString& section : ini.ReadSections()) {
        if (section.compare(kPanelSection, Qt::CaseInsensitive) == 0) continue;
        // OwnsSection stands on the left so that it is called for each section, even after one was
        // found foreign. The design's LoadState below runs only when none was.
        owned = mainDesign.OwnsSection(kMainModul, section) && owned;
    }
    return owned && mainDesign.LoadState(ini, kMainModul, true);
}

QString NoValidSettingsText() {
    return tr3("Diese Datei enthält keine gültigen Einstellungen!", "No valid setting found in this file!",
               "Aucun réglage valide trouvé dans ce fichier !");
}

QString MismatchQuestionText() {
    // The lines are parted by a bare carriage return, in all three languages alike.
    return tr3(
        "Die Einstellungsdatei stimmt nicht mit dem Projekt überein.\r"
        "Das Laden kann zu unerwarteten Einstellungen führen.\r\r"
        "Möchten Sie die Einstellung trotzdem laden?",
        "The setting in this file does not match the project.\r"
        "Unexpected settings can occur.\r\r"
        "Load setting file anyway?",
        "Les réglages de ce fichier ne correspondent pas à ce fichier.\r"
        "Des réglages inappropriés peuvent survenir.\r\r"
        "Charger tout de même les réglages ?");
}

QString MismatchQuestionCaption() {
    return tr3("Warnung", "Warning", "Warning");
}

QString VerifySettingsText() {
    return tr3(
        "Bitte überprüfen Sie die Einstellungen und\r"
        "speichern Sie die Einstellungsdatei neu ab.",
        "Please verify all settings and \r"
        "save the setting file again.",
        "Vérifiez s´il vous plait tous les réglages et \r"
        "sauvegardez à nouveau le fichier des réglages.");
}

QString VerifySettingsCaption() {
    return tr3("Hinweis", "Information", "Information");
}

QString NewProjectSettingsName() {
    return tr3("Neues_Projekt", "New_project", "Nouveau_projet");
}

QString SettingsFileFilter() {
    // Qt takes the pattern from the parentheses, so each translation must keep "(*.EST)"
    // unchanged.
    return tr3("Einstellungen (*.EST)", "Settings (*.EST)", "Réglages (*.EST)");
}
