#pragma once
// The main window's links to the parts of the program that live beside it: the front-panel
// window, the component palette, the hint box, the update check, the hardware layer and the
// editor's tool windows (printout, parts list, configuration, stand-alone build). Each
// link is an interface whose default does nothing, so the editor starts, runs and closes with
// any of those parts still absent; the part replaces its link when it joins the program.
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

class QWidget;
class IniFile;
class TBauteil;
class TDesign;
class TIOBauteil;
class TPlatine;
class ValueReader;
class ValueWriter;

// The tools behind the main window's commands that a link carries out once its part has joined
// the program. A link answers for its own tools (`Provides`); the main window shows the
// commands of a tool nobody provides disabled, so that no command does nothing silently.
enum class LinkedTool {
    PrintSheet,
    PartsList,
    ConfigurationTree,
    HardwareConnections,
    BuildApplication,
    SupportedHardware,
    ManufacturerInfo,
    UpdateCheck,
    AboutBox,
    HintBox,
};

// What the front-panel window does for the main window.
class FrontPanelLink {
public:
    virtual ~FrontPanelLink() = default;
    // Builds the window. The main window calls it once the language is known, so that every
    // text of the panel is set in that language; nothing may use the panel before.
    virtual void Create() {}

    // Requests of the panel to the main window, wired at the first showing.
    struct Callbacks {
        std::function<void()> RequestStart;
        std::function<void()> RequestStop;
        std::function<void()> ConfigureHardware;
        std::function<void()> ConfigureApplication;
        // Run-time mode: the operator closed the application from the panel.
        std::function<void()> CloseRuntimeApp;
    };
    virtual void SetCallbacks(const Callbacks& callbacks) { callbacks_ = callbacks; }

    virtual void Show() {}
    virtual void Hide() {}
    virtual void BringToFront() {}
    // The panel's main design; null while there is no panel.
    virtual TDesign* MainDesign() { return nullptr; }
    // The design the panel window shows (the main design or a macro's nested design), and
    // showing another; null shows the main design.
    virtual TDesign* CurrentDesign() { return nullptr; }
    virtual void ShowDesignOf(TDesign* /*design*/) {}
    // The number of pages of the main design.
    virtual int PageCount() const { return 1; }
    // Adds page tabs until every element of the main design has the tab of its page.
    virtual void CheckPageTabs() {}
    // 1: run mode, 0: edit mode.
    virtual void SetRunMode(int /*mode*/) {}
    // Drops the designer's selection frames and restores its elements' z-order.
    virtual void DropSelection() {}
    // Every element of the main design back to its initial value.
    virtual void ResetMainDesign() {}
    // Shows the current design and refreshes its transparent elements.
    virtual void ShowDesign() {}
    virtual void RefreshTransparent() {}
    // Front-panel settings in the project's component-state file.
    virtual void LoadDefaultSettings(IniFile& /*sideFile*/) {}
    virtual void SaveDefaultSettings(IniFile& /*sideFile*/) {}
    // Around a run in the editor: the elements' values just before it starts (before any
    // component starts) and once it has stopped, so that a value the editor changed in between
    // wins over what the side file kept for its element.
    virtual void NoteValuesBeforeRun() {}
    virtual void NoteValuesAfterRun() {}
    // Window options "Letzte Einstellung merken" and the run-mode configuration button.
    virtual bool AutoSave() const { return false; }
    virtual bool DlgBtn() const { return false; }
    // The window's caption (the application title in run-time mode).
    virtual QString Caption() const { return {}; }
    // An empty panel with the options of a new project.
    virtual void ResetPanel() {}
    // Before a file is written: every element, in the main design and in the designs nested in
    // it, gets its place in its design's stacking order as its number, 1..n.
    virtual void NumberZOrder() {}
    // The design part of the main design and the window record of a project file.
    virtual void WriteProjectParts(ValueWriter& /*writer*/) {}
    virtual void ReadProjectParts(ValueReader& /*reader*/) {}
    // Keeps the window on the screen after a project was opened.
    virtual void KeepOnScreen() {}
    // Designer grid step changed: presses the grid button of 4, 8, 16 or 32, none for others.
    virtual void SetGridButtons(int /*step*/) {}
    virtual void SetGridColourButton(uint32_t /*colour*/) {}

    // The commands of the main window's front-panel menu.
    // The window's settings dialog.
    virtual void ShowSettingsDialog() {}
    // A new page named by the main design, selected and shown.
    virtual void AddPage() {}
    // Deletes the page shown (only an empty one; the window says why otherwise).
    virtual void DeletePage() {}
    virtual void Print() {}
    virtual void CopyToClipboard() {}
    // The window shows its main design, not a macro's design.
    virtual bool ShowsMainDesign() const { return true; }

    // The stand-alone build: the files the elements of the main design (and the designs nested
    // in it) name, as stored, and the window's help and icon files (empty names left out).
    virtual QStringList ElementDataFiles() const { return {}; }
    virtual QStringList WindowFiles() const { return {}; }

    // Window placement kept in the editor settings; without a window the values are only kept.
    virtual void SetPlacement(bool maximized, const QRect& normal) {
        maximized_ = maximized;
        normal_ = normal;
    }
    virtual bool Maximized() const { return maximized_; }
    virtual QRect NormalGeometry() const { return normal_; }

protected:
    Callbacks callbacks_;
    bool maximized_ = false;
    QRect normal_{185, 80, 300, 200};
};

// The component palette beside the sheet.
class PaletteLink {
public:
    virtual ~PaletteLink() = default;
    virtual void BuildCategories() {}
    virtual void BuildSearchIndex() {}
    virtual void SetTextOnly(bool /*on*/) {}
    virtual bool TextOnly() const { return textOnly_; }
    virtual void SetEnabled(bool /*on*/) {}
    // Next and previous category of the library menu, as its buttons step.
    virtual void NextCategory() {}
    virtual void PreviousCategory() {}
    // The library panel beside the sheet is shown; hiding it gives the sheet its room.
    virtual bool PanelVisible() const { return panelVisible_; }
    virtual void SetPanelVisible(bool on) { panelVisible_ = on; }
    // The panel widget to put at the left of the sheet; null when there is none.
    virtual QWidget* PanelWidget() { return nullptr; }
    // The macro library is rebuilt (a macro file was saved into the macro folder).
    virtual void MacroFolderChanged() {}

protected:
    bool textOnly_ = false;
    bool panelVisible_ = true;
};

// The yellow hint box of the main window.
class HintBoxLink {
public:
    virtual ~HintBoxLink() = default;
    // Shows the box with `text` in front of the window's other children; the text it shows
    // already changes nothing.
    virtual void ShowText(const QString& /*text*/) {}
    virtual void HideText() {}
    // Places the box's top left corner in the main window's coordinates.
    virtual void MoveTo(QPoint /*topLeft*/) {}
    // The box's size for its text.
    virtual QSize Size() const { return {0, 0}; }
    // LinkedTool::HintBox: component and wire hints are shown.
    virtual bool Provides(LinkedTool /*tool*/) const { return false; }
};

// What the update check reads from and gives back to the main window.
struct UpdateCheckContext {
    // The dialogs' parent.
    QWidget* Parent = nullptr;
    // "Settings\VELQAR.INI" (the update host and account).
    const IniFile* Settings = nullptr;
    // The running executable: its file date is the program's date.
    QString ExecutablePath;
    // "UpdateInfo": shown in the dialog and taken back from it.
    bool* UpdateInfo = nullptr;
};

// The check for a newer program version and the about box (editor only).
class UpdateCheckLink {
public:
    virtual ~UpdateCheckLink() = default;
    // At editor start when "UpdateInfo" is set.
    virtual void CheckAtStart(const UpdateCheckContext& /*context*/) {}
    // The help menu's "Internet Update...".
    virtual void CheckFromMenu(const UpdateCheckContext& /*context*/) {}
    // The about box with the title picture `picture`, shown modally.
    virtual void ShowAboutBox(QWidget* /*parent*/, const QString& /*picture*/) {}
    // LinkedTool::UpdateCheck ("Internet Update...") and LinkedTool::AboutBox ("Info..."):
    // the link that builds them answers true for each.
    virtual bool Provides(LinkedTool /*tool*/) const { return false; }
};

// Commands of the editor's menus whose windows live beside the main window: the sheet's
// printout, the parts list, the configuration tree, the hardware connections, the stand-alone
// build and the supported-hardware viewer.
class EditorToolsLink {
public:
    virtual ~EditorToolsLink() = default;
    virtual void PrintSheet(TPlatine& /*sheet*/) {}
    virtual void ShowPartsList(TPlatine& /*mainSheet*/) {}
    // The parts list shows tool-tips exactly while the main window does.
    virtual void SetPartsListHints(bool /*on*/) {}
    virtual void ShowConfigurationTree(TPlatine& /*mainSheet*/) {}
    virtual void ShowHardwareConnections(TPlatine& /*mainSheet*/) {}
    virtual void BuildApplication(TPlatine& /*mainSheet*/) {}
    virtual void ShowSupportedHardware() {}
    // Which of PrintSheet, PartsList, ConfigurationTree, HardwareConnections,
    // BuildApplication and SupportedHardware this link carries out.
    virtual bool Provides(LinkedTool /*tool*/) const { return false; }
};

// The hardware layer and the data links: shared objects created at start-up and freed at
// shut-down, and the run-time hardware settings.
class HardwareLink {
public:
    virtual ~HardwareLink() = default;
    // "Settings\HardwareLinks.ini", open from start-up to shut-down (not owned).
    IniFile* HardwareLinks = nullptr;
    // The shared DDE conversation list and the MIDI administrator.
    virtual void CreateSharedObjects() {}
    virtual void FreeSharedObjects() {}
    // Frees every entry of the table of 32 shared serial ports and clears it.
    virtual void ClearSerialPorts() {}
    // USB HID device access (hidraw); stays loaded until shut-down. A failure leaves HID
    // devices unreachable and is not reported.
    virtual void LoadHidSupport();
    virtual void UnloadHidSupport();
    bool HidLoaded() const { return hidLoaded_; }
    // The port-access layer: reset to grant nothing at start-up, every grant revoked at shut-down.
    virtual void ResetPortAccess() {}
    virtual void ReleasePortAccess() {}
    // Around a simulation start's preparation: the port ranges refused while the components
    // start are named together in one message once it is over.
    virtual void StartPreparing() {}
    virtual void StartPrepared() {}
    // Frees the vendor libraries in their fixed order, the gradient painter among them
    // (platform/VendorLibraries.h); none while a card was left in a call of its library that
    // has not returned yet (LeftCallsUnderWay): it may still return into it.
    virtual void UnloadVendorLibraries();
    // Tells the user of the cards left behind at the stop that just ended: a call into their
    // maker's library did not return in time (hardware/framework/CardCalls.h).
    virtual void TellCardsLeftBehind() {}
    // The four TCP lists; servers started at simulation start, stopped and lists emptied at stop.
    virtual void CreateTcpLists() {}
    virtual void StartTcpServers() {}
    virtual void StopTcpLinks() {}
    // "Settings\HARDWARE.INI" into the interfaces of the project, and back.
    virtual void ReadHardwareSettings(TPlatine& /*mainSheet*/, IniFile& /*ini*/) {}
    // The maker's information on the interface of a hardware component.
    virtual void ShowManufacturerInfo(TIOBauteil& /*component*/) {}
    // Whether a component has the maker's information (a hardware component with its
    // interface): the palette gives its entry the information box.
    virtual bool HasManufacturerInfo(const TBauteil& /*component*/) const { return false; }
    // LinkedTool::ManufacturerInfo.
    virtual bool Provides(LinkedTool /*tool*/) const { return false; }
    virtual void WriteHardwareSettings(TPlatine& /*mainSheet*/, IniFile& /*ini*/) {}
    // A new hardware component holding a new interface of class `interfaceClass` (the quick
    // search's "Hardware" keys); null when no such interface class is built.
    virtual std::unique_ptr<TBauteil> CreateHardwareComponent(const QString& interfaceClass);

private:
    bool hidLoaded_ = false;
};

// The links the main window is started with; a null entry gets the link that does nothing.
struct AppLinks {
    std::unique_ptr<FrontPanelLink> FrontPanel;
    std::unique_ptr<PaletteLink> Palette;
    std::unique_ptr<HintBoxLink> HintBox;
    std::unique_ptr<UpdateCheckLink> UpdateCheck;
    std::unique_ptr<HardwareLink> Hardware;
    std::unique_ptr<EditorToolsLink> Tools;
};
