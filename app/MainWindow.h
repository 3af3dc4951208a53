#pragma once
// The editor's main window: the first window of the process and the owner of everything that
// lives for the whole run (the sheets, the copy buffer, the timers, the settings files and the
// links to the front panel, the palette and the hardware layer). It starts and ends the
// process in both roles (editor, stand-alone application), opens and saves projects and runs
// the simulation of the project it shows.
#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QMainWindow>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/EditorSettings.h"
#include "app/KeptCopies.h"
#include "core/sheet/ActiveContent.h"
#include "core/sheet/AppLinks.h"
#include "core/sheet/ClassRegistry.h"
#include "core/sheet/Platine.h"
#include "platform/PendingEvents.h"

class IniFile;
class KeptWriter;
class QComboBox;
class QCursor;
class QKeyEvent;
class QLabel;
class QMenu;
class QSplashScreen;
class QTabBar;
class QToolBar;
class QToolButton;
class SheetView;
class ProjectTrust;
class TBauteilPin;
class TMakro;
class TrustSession;

// How the process was started; tests give their own values.
struct StartupOptions {
    // The executable: its name chooses the role, its folder is the program folder.
    // Empty: the running executable.
    QString ExecutablePath;
    // The command-line parameters without the program name.
    QStringList Parameters;
    // How long the editor shows its title picture.
    int SplashMs = 800;

    // The running process's values.
    static StartupOptions FromApplication();
};

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // Builds everything in its start-up order; the front-panel window is not touched here.
    explicit MainWindow(StartupOptions options = StartupOptions::FromApplication(), AppLinks links = {},
                        QWidget* parent = nullptr);
    ~MainWindow() override;

    // The first showing: settings, then the project of the command line (editor) or "comp.mod"
    // (stand-alone application, which starts at once and keeps this window hidden).
    void FirstShow();
    // A close asked for from outside by a signal: asks nothing, closes every dialog, lets no new
    // box open, keeps unsaved edits in "Backup.prj"; otherwise as any close.
    void CloseFromSignal();

    // ---- kept edits ----
    // A moment after the last edit the project goes into the window's kept copy (written beside
    // the user-interface thread) and the note of kept edits names it; `ms` is that moment.
    void SetKeptWriteDelayMs(int ms) { keptDelayMs_ = ms; }
    // The kept write, due now: the project's bytes are made here, the write goes beside. A
    // run or a write still under way put it off a little; during a gesture it writes the
    // project as a close then would keep it.
    void KeptWriteDue();
    // Waits for a kept write under way and notes it.
    void FinishKeptWrite();
    // A kept write is under way (not yet finished and noted).
    bool KeptWriteUnderway() const;
    // The kept copy this window shows and holds (0: none).
    int ShownCopy() const { return shownCopy_; }

    // ---- sheets ----
    // A sheet wired to this window, in select mode, zoomed to its objects.
    std::unique_ptr<TPlatine> CreateSheet();
    TPlatine& MainSheet() { return *mainSheet_; }
    TPlatine* CurrentSheet() { return currentSheet_; }
    ClassRegistry& Registry() { return registry_; }
    SheetView* View() { return view_; }
    QByteArray& CopyBuffer() { return copyBuffer_; }
    FrontPanelLink& FrontPanel() { return *links_.FrontPanel; }

    // ---- project files ----
    // True at once for an empty sheet or in run-time mode; otherwise asks; false for Cancel,
    // and for Yes when the save failed or its file dialog was cancelled.
    bool QuerySaveChanges();
    // The project holds edits its file does not: a command changed it since it was read or saved.
    bool HoldsEdits() const { return edited_; }
    void ResetProject();
    void SetProjectCaption(const QString& name);
    // Writes the project (a ".mak" name: the current sheet as a macro). False when the file
    // could not be written; the message is shown unless `quiet`.
    bool SaveProject(const QString& name, bool quiet = false);
    // "Speichern" and "Speichern unter": false when nothing was written.
    bool SaveUnderCurrentName();
    bool SaveUnderNewName();
    // Reads a project. A file that cannot be read leaves an empty, unnamed project and shows
    // why (nothing is shown in run-time mode). False when nothing was opened.
    bool OpenProject(const QString& name);
    const QString& CurrentFileName() const { return currentFile_; }
    // Reads a macro file into a new macro block appended to `target`; with `place` the block
    // then hangs at the cursor until dropped. A file that cannot be read leaves `target` as it
    // was and shows why. False when nothing was imported.
    bool ImportMacroFile(const QString& name, bool place, TPlatine& target);
    // False, after saying why, when the current sheet cannot be saved as a macro.
    bool CheckMacroSave();
    // The main sheet as a library file (no front-panel data); the project keeps its name.
    bool SaveLibrary(const QString& name);
    // A library file opened as a project while importing: no front-panel data is read.
    bool OpenLibrary(const QString& name);
    const QStringList& RecentProjects() const { return recent_; }
    // Moves forms that lie beyond the screen back onto it.
    void MoveFormsOntoScreen();
    // Macro tabs: close the current one (nothing on the main sheet's tab), step to the next.
    void Makrofensterschliessen1Click();
    void naechstes1Click();
    // Shows a macro's inner sheet in its tab, opening the tab when needed.
    void OpenMacroSheet(TMakro& macro);
    // The macro's name changed: its tabs and its nested design follow.
    void RenameMacroTab(TMakro& macro);
    // Shows the sheet of tab `index`.
    void TabSetChange(int index);
    const std::vector<TPlatine*>& Sheets() const { return sheets_; }
    QTabBar* TabSet() const { return tabSet_; }
    // Opens a project chosen in the examples folder of the language in use.
    void Beispiele1Click();
    // Hides or shows the library panel; the button then reads "<<<" or ">>>".
    void CloseBiboClick();
    // A palette item hangs at the cursor on the current sheet until it is dropped.
    void PlaceFromPalette(const QByteArray& stream);
    // A new object of the class `key` (a quick-search key) hangs at the cursor; the copy
    // buffer keeps it afterwards.
    void AddComponentOfKey(const QString& key);
    void SetMacroFolder(const QString& folder);
    PaletteLink& Palette() { return *links_.Palette; }

    // ---- editor commands: menus, toolbar, component popup and keys ----
    // Edit commands act on the current sheet and do nothing while a simulation runs.
    // Delete acts only while this window is the active one.
    void Lschen1Click();
    void Ausschneiden1Click();
    void Kopieren1Click();
    void Einfgen1Click();
    void Duplizieren1Click();
    void Allesauswhlen1Click();
    void nachvornesetzen1Click();
    void Nachhintensetzen1Click();
    void TauschenClick();
    void EigenschaftenClick();
    void Bearbeiten2Click();
    // Tidy up: wires of no length go, dangling wires end up selected.
    void Aufrumen1Click();
    void SB_TextClick();
    void Beenden1Click();
    // View commands.
    void tb_ZoomPlusClick();
    void tb_ZoomMinusClick();
    void tb_ZoomAllClick();
    void tb_ZoomObjectsClick();
    void tb_ZoomMarkedClick();
    void SB_RasterClick();
    void SB_StatusClick();
    void HintBtnClick();
    void HinweistexteClick();
    // Front-panel commands.
    void FPAnzeigenClick();
    void Eigenschaften1Click();
    void NeueFrontplatteerzeugen1Click();
    void Lschen3Click();
    void Drucken2Click();
    void Zwischenablage1Click();
    // Help: the topic of the one selected component, else the help file's contents.
    void IndexClick();
    void Hilfe2Click();
    // Commands carried out by the tool windows, the update check and the hardware layer.
    void Drucken1Click();
    void Compilieren1Click();
    void Anwendung1Click();
    void Hardware2Click();
    void Stckliste1Click();
    void UnterstuetzteHardware1Click();
    void InternetUpdate1Click();
    void InternetForum1Click();
    void InfoClick();
    void WeitereInformationen1Click();
    // The nested designs of the macros around `sheet` become visible, up to the top sheet.
    void ShowMacroDesigns(TPlatine& sheet);
    // Recent projects: a ".prj" file not yet in the list goes first (editor only).
    void AddRecentProject(const QString& name);
    void ShowRecentProjects();
    // Opens the recent project `tag` (1 to 4).
    void HistoryClick(int tag);
    // The hint of the object under the mouse on the sheet; empty hides the box.
    void WMShowHint(const QString& text);
    // Set by a Ctrl shortcut of the keys, cleared by the next key release or when the window
    // loses the keyboard: one press acts once.
    bool ShortcutLatch = false;
    // The forum's web address; a configuration value ([OPTIONS] "Forum" of the editor settings).
    QString ForumAddress() const;

    // ---- run control ----
    void StartSimulation();
    // The start button: the start follows once the click has been handled.
    void SB_StartClick();
    void SB_StopClick();
    // The front panel's and the keys' requests.
    void RequestStart();
    void RequestStop();
    // The speed box: index 0 "Fast", 1 "Slow".
    void cbSpeedChange(int index);
    bool FastMode() const { return fast_; }
    // The longest the fast loop runs without a turn of the event loop when nothing asks for one.
    void SetFastTurnBoundMs(int ms) { pending_.SetBoundMs(ms); }
    // Line-state display on or off.
    void SB_Hilo1Click(bool on);
    void LockEditorForRun(bool lock);
    void SaveComponentStates(const QString& projectFile);
    // Writes a project's side file: one that cannot be written is told once, and again only
    // after a write of a side file succeeded (a read-only project folder fails at every stop).
    bool SaveSideFile(IniFile& ini);
    void LoadComponentStates(const QString& projectFile);
    QString StatusText() const;
    // The pin of the wire under the mouse on the current sheet; null when none.
    TBauteilPin* HoveredPin = nullptr;

    // ---- settings ----
    const EditorSettings& Settings() const { return settings_; }
    IniFile& SettingsIni() { return *settingsIni_; }

    // Answers the save question (QMessageBox::Yes, No or Cancel); replaced in tests.
    std::function<int()> AskSaveChanges;
    // The answers to the box that tells where kept edits are: open the copy (take them back),
    // drop them, or leave them for later.
    enum class KeptAnswer { Open, Drop, Later };
    // Tells `text` (where one copy's kept edits are) and asks what to do; `canOpen`: the box
    // offers to open the copy. Replaced in tests.
    std::function<KeptAnswer(const QString& text, bool canOpen)> AskKeptEdits;
    // The answers when kept edits taken back are saved onto their project's file and that file
    // was saved after they were kept: replace it, save under another name, or cancel.
    enum class NewerAnswer { Replace, SaveAs, Cancel };
    // Says `text` (the project's file is newer than the edits) and asks. Replaced in tests.
    std::function<NewerAnswer(const QString& text)> AskSaveOverNewer;
    // Shows an error; replaced in tests.
    std::function<void(const QString&)> ShowError;
    // Shows a refusal with its caption; replaced in tests.
    std::function<void(const QString& caption, const QString& text)> ShowInfo;
    // Asks whether a project that acts outside its circuit may run, showing what it will do;
    // true for "Run". Replaced in tests.
    std::function<bool(const std::vector<ActiveItem>& items)> AskRunActiveContent;

    // ---- stand-alone build ----
    // The project written as the "comp.mod" of a stand-alone application (with the filler
    // prefix); the project keeps its name. False when the file could not be written.
    bool SaveRuntimeProject(const QString& name);
    // The bytes SaveRuntimeProject writes, for a writer of its own.
    QByteArray RuntimeProjectBytes();
    const QString& ExecutablePath() const { return options_.ExecutablePath; }
    HardwareLink& Hardware() { return *links_.Hardware; }
    // The status label beside the run buttons.
    void ShowStatus(const QString& text) { SetStatus(text); }

signals:
    // The window has closed and written everything: the process may end.
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    // Tool-tips of this window are shown only while "HINT" is on.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildWidgets();
    // The main menu, the component popup and the toolbar.
    void BuildMenus();
    void ApplyLanguageCaptions();
    // Each top menu enables its items before it opens; shortcuts find them up to date too.
    void Datei1Click();
    void Bearbeiten1Click();
    void Fenster1Click();
    void OptionClick();
    void Frontplatte1Click();
    void UpdateMenus();
    // Whether the link of `tool` carries it out.
    bool ToolProvided(LinkedTool tool) const;
    // The commands of tools nobody provides, and the help items without a help file, are shown
    // disabled; every enabling ends with it.
    void DisableUnbuiltCommands();
    // The component popup at the mouse cursor.
    void BauteilMenuPopup();
    // Keys of the window, seen before the focused widget sees them.
    void FormKeyDown(const QKeyEvent& key);
    void FormKeyUp(const QKeyEvent& key);
    // True when the event was a key the window takes.
    bool FilterKeys(QObject* watched, QEvent* event);
    // The mouse moved around the sheet (or over it while it runs).
    void PlatineScrollboxMouseMove(TBauteilPin* pin, QPoint pixel);
    // One of the window's menu or toolbar commands by its object name.
    QAction* Act(const QString& name) const;
    // The view buttons show the display settings.
    void SyncViewButtons();
    // Sheet-editing commands are refused while a simulation runs.
    bool CanEdit() const;
    void ShowSplash();
    // The main window's part of the update check.
    UpdateCheckContext UpdateContext();
    // Close request and closing, in their order.
    bool FormCloseQuery();
    void FormClose();
    // A close waits while a start, a step or a stop, or the nested event loop of a dialog, is
    // still on the stack: what they do after it would meet a window whose sheets are gone.
    bool CloseMustWait() const;
    // Tries the close again shortly, until nothing waits for it any more.
    void CloseWhenUnwound();
    // A close by signal: edits not in the project's file go to this window's kept copy
    // ("Backup.prj" for the first window of the program folder), or stay in the kept copy the
    // project is; never over the project's own file otherwise. A kept copy shown stays noted.
    // The error output says where they are, and the next start of the editor tells it.
    void KeepEditsInBackup();
    // The editor's start tells where edits were kept, every kept copy that no living window
    // holds, one box each; the note keeps them until the user opens the copy or drops them.
    // Gives the entries told, whose copies the window still holds, and in `open` the copy the
    // user chose to open (0: none).
    std::vector<KeptCopies::Entry> TellKeptEdits(int& open);
    // The text of the box that tells `entry`.
    QString KeptEntryText(const KeptCopies::Entry& entry) const;
    // At the editor's creation, before anything writes the settings: a note of kept edits that
    // cannot be read whole is written whole again, every copy in the program folder that it
    // does not name noted (its project unknown), so that no window writes over one before the
    // user was told; the start tells that the note was damaged.
    void MendDamagedNote();
    // "Öffnen" in the box that tells `entry`: the kept edits become the project they belong to,
    // its name shown and the edits unsaved, the copy held and noted until they are saved or
    // dropped. False when nothing was opened (the copy is gone, or cannot be read): said why.
    bool TakeBackKeptEdits(const KeptCopies::Entry& entry);
    // Reads the project `nameGiven`; with `takenBack`, from that kept copy (OpenProject).
    bool ReadProject(const QString& nameGiven, const KeptCopies::Entry* takenBack);
    // The project just read is the kept edits of `entry`, taken back.
    void TookBack(const KeptCopies::Entry& entry);
    // A command changed the project: it now holds edits its file does not.
    void MarkEdited();
    // The project's file holds the project, or its edits were dropped: nothing is kept of them
    // any more, and this window's entry leaves the note with the entry of the edits taken back
    // (not at a close by signal). False when the note still names them: the settings could not
    // be written.
    bool EditsGone();
    // The kept copy the window keeps its edits in: the one it shows, else its own.
    int KeptTarget();
    // Names `entry` in the note as this window's; false when the settings could not be written.
    bool NoteKept(const KeptCopies::Entry& entry);
    // Tells a failed kept write in a box, once no button is held.
    void TellKeptWriteFailure(const QString& text);
    // A program folder where no copy can be written: told once in the window's life.
    void TellFolderCannotKeep(const QString& text);
    // The end of a kept write.
    void KeptWriteEnded(const KeptCopies::Entry& entry, quint64 edits, quint64 epoch, int error);
    // The newest edits could not be written into kept copy `copy`: when it holds older ones of
    // this window's, its entry in the note says so.
    void NoteNewestLost(int copy);
    // A selection is being moved with the mouse, on the sheet shown or on the front panel.
    bool MoveUnderway() const;
    // The window holds the kept copy it shows, and only that.
    void FollowShownCopy();
    // The project as its file holds it; during a move, as it stood before the move began.
    QByteArray ProjectBytes();
    // The project as it stands now.
    QByteArray CurrentProjectBytes();
    qsizetype lastProjectSize_ = 0;
    // A run's start: writes the project into this window's run copy ("Backup.prj" for the
    // first window of the program folder, or the kept copy it shows); the project keeps its
    // name. True when that copy now holds the project as kept edits.
    bool SaveBackupCopy();
    // Writes the project into kept copy `copy`; the project keeps its name.
    bool SaveKeptCopy(int copy);
    // Whether the question before losing the project would be asked: something was drawn.
    bool HoldsWork() const;
    // Tool buttons follow the current sheet's edit mode.
    void FollowSheetMode();
    void SpeedBtnClick(int mode);
    void UpdateTools();
    void Speichern1Click();
    void Speichernals1Click();
    void ffnen2Click();
    void DateiNeuBtnClick();
    void MakroSpeichern1Click();
    void Makroimportieren1Click();
    void SaveBibo1Click();
    void LoadBibo1Click();
    // Removes every tab showing the inner sheet of `macro` or of a macro inside it.
    void CloseMacroTabs(TMakro& macro);
    void RemoveTab(int index);
    // Writes "Settings\VELQAR.INI", with the note of kept edits as the file holds it now
    // (other windows write into it too) and `changeNote` applied to it; a failure is told only
    // when the last write succeeded.
    void SaveSettingsIni(const std::function<void(IniFile&)>& changeNote = {});
    // Writes `bytes` beside `name` and puts them in its place; says why when that fails.
    bool WriteFileSafely(const QString& name, const QByteArray& bytes, bool quiet);

    // Run loop.
    void RunFastLoop();
    void FastBatch();
    void SimTimerTimer();
    void LMDHiTimer1Timer();
    // An error raised in a step ends the run and is shown.
    void StepFailed(const QString& message);
    // The step is over: a stop asked for inside it runs now.
    void StepReturned();
    // The stop sequence: every component stops, the states are kept, the editor unlocks.
    void StopSimulation();
    // Before a start in the editor: a project that acts outside its circuit runs only once
    // the user has confirmed what it will do (or trusts its file). False: it stays stopped.
    bool ConfirmActiveContent();
    // What the project now holds that needs confirming, as if it were kept in `projectFile`'s
    // folder.
    std::vector<ActiveItem> ActiveContentIn(const QString& projectFile) const;
    void SetStatus(const QString& text);
    static QCursor ZoomCursor();

    StartupOptions options_;
    AppLinks links_;
    ClassRegistry registry_;
    EditorSettings settings_;
    std::unique_ptr<IniFile> settingsIni_;
    // The kept copies of the program folder and this window's own.
    std::unique_ptr<KeptCopies> keptCopies_;
    std::unique_ptr<KeptWriter> keptWriter_;
    // The kept write, a moment after the last edit.
    QTimer keptTimer_;
    int keptDelayMs_ = 1500;
    // Since the first edit the kept copy does not hold yet: a stream of edits is kept too.
    QElapsedTimer unkeptSince_;
    // Counts the edits, and the times the project's edits were saved or dropped: a kept write
    // that ends after either holds older edits.
    quint64 editCount_ = 0;
    quint64 keptEpoch_ = 0;
    // The kept copy shown and held (0: none), and this window's entry in the note (copy 0: none).
    int shownCopy_ = 0;
    // The kept copy whose edits were taken back from the box and are shown under their
    // project's name (0: none); it is the copy shown.
    int takenBack_ = 0;
    KeptCopies::Entry noted_;
    // The edits taken back as the note named them: when this window could not hold their copy,
    // its edits went to a copy of its own, and both leave the note once they are saved or
    // dropped.
    KeptCopies::Entry takenBackEntry_;
    // When the copy taken back was kept: a project's file saved after that is newer than they.
    QDateTime takenBackKeptAt_;
    // The note could not be read whole at the start: said once, when the start tells it.
    bool noteDamaged_ = false;
    // The note as it was mended then, while the settings file could not be written so.
    std::optional<std::vector<KeptCopies::Entry>> mendedNote_;
    // The last kept write failed (and was told); told again once one succeeded.
    bool keptWriteFailed_ = false;
    // That no copy can be written in the program folder was told.
    bool keptFolderTold_ = false;
    // The project as it stood before the move under way, taken at the move's first change:
    // whatever writes the project during the move (a close, a save) takes this whole state,
    // never a half-moved one.
    struct BeforeMove {
        QByteArray Bytes;
        bool Edited = false;
        bool CopyHoldsEdits = false;
        // The edit count then (editCount_).
        quint64 Edits = 0;
    };
    std::optional<BeforeMove> beforeMove_;
    std::unique_ptr<IniFile> hardwareLinksIni_;
    std::unique_ptr<ProjectTrust> trustStore_;
    std::unique_ptr<TrustSession> trust_;
    QByteArray copyBuffer_;
    std::unique_ptr<TPlatine> mainSheet_;
    TPlatine* currentSheet_ = nullptr;
    std::vector<TPlatine*> sheets_;
    std::unique_ptr<ISheetHost> sheetHost_;
    QString currentFile_;
    QStringList recent_;
    QString libraryFolder_;

    // Set while "comp.mod" is written or read: it carries a prefix no other file has.
    bool fillerPrefix_ = false;
    bool startRequested_ = false;
    bool runAtStart_ = false;
    // The stand-alone application's project was read; only then is it written back at closing.
    bool runtimeProjectLoaded_ = false;
    bool fast_ = true;
    bool closeFromSignal_ = false;
    // The edit mark: a command changed the project since it was made new, opened or saved.
    // What an open does to fit this screen and this program folder, and what a run changes in
    // its components' states, are no edits.
    bool edited_ = false;
    // The kept copy holds the project as it is now: no edit came since the last kept write or
    // the last run's start wrote it.
    bool copyHoldsEdits_ = false;
    // The last write of the settings failed (and was told); set while a failure of the settings
    // write is not told again.
    bool settingsWriteFailed_ = false;
    bool settingsFailureTold_ = false;
    // Likewise for the side files, written at every stop: the last write of one failed, and a
    // failure is not told again meanwhile.
    bool sideWriteFailed_ = false;
    bool sideFailureTold_ = false;
    bool closed_ = false;
    int tickCounter_ = 0;
    // A step is running: timers that fire inside it (a dialog opened by a component) wait.
    bool inStep_ = false;
    // How many starts and stops are under way (nested through the dialogs they open).
    int runControlDepth_ = 0;
    // The level of the event loop that showed this window first (the program's own loop, 1):
    // any deeper loop belongs to a dialog.
    int ownLoopLevel_ = 1;
    // A stop was asked for inside a step; it runs once the step has returned.
    bool stopPending_ = false;
    // A start asked for while a step was still running (from a wait inside it): it follows
    // once that step has returned and its stop has run.
    bool startAfterStep_ = false;

    QTimer simTimer_;      // SimTimer: slow mode, 1 ms
    QTimer displayTimer_;  // LMDHiTimer1: 50 ms
    QTimer fastPump_;      // fast mode: batches of steps per round of the event loop
    // Whether the event loop has work, asked after each batch of the fast loop.
    PendingEvents pending_;
    // The close's question was answered and the close waits for the run's stop to end.
    bool closeAsked_ = false;

    QSplashScreen* splash_ = nullptr;
    SheetView* view_ = nullptr;
    QTabBar* tabSet_ = nullptr;
    QToolBar* toolBar1_ = nullptr;
    QWidget* buttonColumn_ = nullptr;
    QToolButton* standardBtn_ = nullptr;
    QToolButton* lineBtn_ = nullptr;
    QToolButton* zoomBtn_ = nullptr;
    QToolButton* sbStart_ = nullptr;
    QToolButton* sbStop_ = nullptr;
    QToolButton* sbHilo_ = nullptr;
    QToolButton* sbStatus_ = nullptr;
    QToolButton* sbFront_ = nullptr;
    QToolButton* hintBtn_ = nullptr;
    QToolButton* closeBibo_ = nullptr;
    QComboBox* cbSpeed_ = nullptr;
    QLabel* status_ = nullptr;
    QAction* saveAction_ = nullptr;
    QMenu* bauteilMenu_ = nullptr;
    // The window's own commands by object name.
    QHash<QString, QAction*> actions_;
};
