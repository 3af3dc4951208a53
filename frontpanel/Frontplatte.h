#pragma once
// TFrontplatte: the single front-panel window. It holds the main design (or a macro's design
// in its place) in a scroll area, shows the panel's pages as tabs and switches between edit
// mode (grid, move and alignment tools, page menu) and run mode (the run-time toolbar the
// project allows, keys to the elements' hotkeys). It reads and writes its record in the project
// stream, keeps the panel's settings files, prints and copies the panel, and hands start, stop,
// configuration and close requests to the main window.
#include <QRect>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "core/services/PrintSettings.h"
#include "frontpanel/Hotkey.h"
#include "frontpanel/KeptSettings.h"
#include "frontpanel/PanelSettings.h"
#include "frontpanel/RepaintPacer.h"
#include "platform/Extended.h"

class IniFile;
class QAction;
class QFrame;
class QLabel;
class QMenu;
class QPainter;
class QScrollArea;
class QTabBar;
class QToolBar;
class QToolButton;
class TDesign;
class THintBox;
class TPreviewDlg;
class ValueReader;
class ValueWriter;

// The print settings a panel starts with.
PrintSettings PanelPrintDefaults();

class TFrontplatte : public QWidget {
    Q_OBJECT

public:
    explicit TFrontplatte(QWidget* parent = nullptr);
    ~TFrontplatte() override;

    // ---- state ----
    QString Title;
    bool RunMode = false;
    PanelOptions Options;
    PrintSettings Print = PanelPrintDefaults();
    TDesign* MainDesign() const { return mainDesign_; }
    TDesign* CurrentDesign() const { return current_; }
    QTabBar* Tabs() const { return tabs_; }
    QWidget* ToolPanel() const { return toolPanel_; }
    QWidget* StatusBar() const { return statusBar_; }
    THintBox* HintBox() const { return hintBox_; }
    QRect WindowedBounds() const { return windowed_; }
    // The toolbar buttons, by their option name ("OpenBtn", "SaveBtn", ...).
    QToolButton* Button(const QString& name) const;
    // Whether a toolbar button is offered now.
    bool ButtonVisible(const QString& name) const;
    void SetButtonVisible(const QString& name, bool visible);

    // ---- requests to the main window ----
    std::function<void()> OnStopRequest;
    std::function<void()> OnStartRequest;
    std::function<void()> OnHardwareConfig;
    std::function<void()> OnAppConfig;
    std::function<void()> OnAppClose;

    // ---- questions and file names; message boxes and file dialogs unless replaced ----
    std::function<bool(const QString& text, const QString& caption)> AskYesNo;
    std::function<void(const QString& text, const QString& caption)> ShowMessage;
    // The "*.EST" file to write, proposing `proposed`; empty for Cancel.
    std::function<QString(const QString& proposed)> AskSaveFileName;
    // The "*.EST" file to read; empty for Cancel.
    std::function<QString()> AskOpenFileName;
    // Shows the print preview and answers its result (2 cancel, 1 keep, 6 print); modally
    // unless replaced.
    std::function<int(TPreviewDlg& dialog)> ExecPrintPreview;
    // The PDF file a printout goes to when no printer is installed; empty for Cancel.
    std::function<QString()> AskPrintFileName;
    // Hands the help document `file` (a path without links) to the desktop.
    std::function<void(const QString& file)> OpenHelpDocument;

    // ---- operations ----
    void ClearPanel();
    void ShowDesign(TDesign* design);
    void SetRunMode(bool run);
    const RepaintPacer& Pacer() const { return *pacer_; }
    void SetupBtnClick();
    void ReadPanelFromProject(ValueReader& r, int version);
    void WritePanelToProject(ValueWriter& w);
    void CheckeFrontplattenNummern();
    // Key handlers with virtual-key codes and the shift byte (Shift 1, Alt 2, Ctrl 4).
    void FormKeyDown(uint16_t key, uint8_t shift);
    void FormKeyUp(uint16_t key, uint8_t shift);
    // The hint box; an empty text hides it.
    void WMShowHint(const QString& text);
    // Shows page `page` as if its tab were clicked.
    void wm_FPActivate(int page);
    void TabControl1Change();
    void SetIconFile(const QString& name);
    // Places the window; a window of fixed size (not sizeable in run mode) takes the new size.
    void SetBounds(const QRect& bounds);
    // The grid colour, shown on the status bar's colour button; the button opens the picker.
    void SetGridColour(TColor colour);
    void GridColorBtnClick();
    // Back to the state of a new project: no elements, one page, the creation defaults.
    void ResetPanel();

    // ---- pages (the tab menu) ----
    void NeueFrontplatte1Click();
    void Nachlinks1Click();
    void Nachrechts1Click();
    void Lschen1Click();
    QMenu* TabMenu() const { return fpopup_; }

    // ---- settings files ----
    void WritePanelIni(IniFile& ini);
    void ReadPanelIni(const IniFile& ini);
    void SaveDefaultSettings(IniFile& sideFile);
    void LoadDefaultSettings(IniFile& sideFile);
    // Around a run in the editor: the elements' values just before it starts (before any
    // component starts) and once it has stopped, so that a value the editor changed in between
    // wins over what the side file kept for its element.
    void NoteValuesBeforeRun();
    void NoteValuesAfterRun();
    void SaveBtnClick();
    void OpenBtnClick();
    void LoadSettingsFile(const QString& fileName);
    // In run mode the project's help file, through the gate, to the desktop; in edit mode the
    // program's help.
    void HelpBtnClick();

    // ---- copy and print ----
    // The window's client area as the copy and the printout show it.
    QImage PanelImage();
    void CopyBtnClick();
    // The print preview of the panel; "Drucken" prints one page titled "FPL" on the printer
    // chosen there.
    void PrintBtnClick();
    // Draws the panel image into a page of `pageSize` (printer) or a preview box.
    void RenderPanel(QPainter& p, const QImage& image, QSize pageSize, bool onPrinter, PrintSettings& print);

    // Tool strip height now (25 open, 2 collapsed).
    int ToolStripHeight() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Pages;
    void BuildWidgets();
    // Every text of the window's strips, menus and hints in the language in use: the one place
    // that sets them, run once the window's widgets exist.
    void ApplyLanguageCaptions();
    void ApplyRunOptions();
    void UpdateTabsVisible();
    void UpdateSplitter();
    bool Editing() const;
    void ClickIfVisible(const QString& name, const std::function<void()>& action);
    void GridButtonClick(int step);
    void MoveButtonClick(int tag);
    void Timer1Timer();
    void SwapPages(int a, int b);
    int ElementsOnPage(int page) const;

    // While the circuit runs, the window paints at most once a frame of its screen.
    std::unique_ptr<RepaintPacer> pacer_;
    TDesign* mainDesign_ = nullptr;
    TDesign* current_ = nullptr;
    // The macro design shown in the main one's place, and where it came from.
    TDesign* shownParent_ = nullptr;
    QRect shownBounds_;
    Pages* pages_ = nullptr;

    QWidget* toolPanel_ = nullptr;
    QTabBar* tabs_ = nullptr;
    QFrame* splitter_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    QScrollArea* scrollBox_ = nullptr;
    QWidget* canvas_ = nullptr;
    THintBox* hintBox_ = nullptr;
    QWidget* statusBar_ = nullptr;
    QMenu* fpopup_ = nullptr;
    QAction* umbenennen_ = nullptr;
    QAction* nachLinks_ = nullptr;
    QAction* nachRechts_ = nullptr;
    QAction* neueFrontplatte_ = nullptr;
    QAction* loeschen_ = nullptr;
    QTimer timer1_;
    QRect windowed_{10, 10, 600, 400};
    QString lastOpened_;
    bool resizedSinceShow_ = false;
    KeptSettings kept_;
    HeldKeys heldKeys_;
    // The key event handled last while it is on its way from its first receiver up to the
    // window: a dialog its key opened may have moved the focus meanwhile, so it is known again
    // by these. Empty once its way has ended.
    struct KeySeen {
        const QEvent* event = nullptr;
        int type = 0;
        quint64 timestamp = 0;
        int key = 0;
        quint32 scanCode = 0;
        bool operator==(const KeySeen&) const = default;
    } keySeen_;
};

// Whether a help file of that name may be handed to the desktop: only document types of the
// help-file filter, judged by the whole suffix, never a program or a script.
bool IsHelpDocument(const QString& fileName);

// The panel window while it exists (pages are shown on request through it); null otherwise.
TFrontplatte* FrontplatteWindow();
