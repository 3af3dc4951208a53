// Run control: starting and stopping the simulation of the project shown, the run loop on the
// event loop, the 50 ms display tick and the component-state file.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

#include "app/ErrorTexts.h"
#include "app/MainWindow.h"
#include "app/ProjectFiles.h"
#include "app/SheetView.h"
#include "core/model/BauteilPin.h"
#include "core/model/Makro.h"
#include "core/services/Conversions.h"
#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "core/services/TimeTexts.h"
#include "core/sheet/SheetWalk.h"
#include "platform/CloseBySignal.h"
#include "platform/IniFile.h"

namespace {
// Window messages are let through every 17th step of the fast loop.
constexpr int32_t kStepsPerBatch = 17;
// While a modal dialog is open the fast loop waits; it looks again this often.
constexpr int kModalPollMs = 10;
// How often the run's states are taken while it calls makers' libraries.
constexpr qint64 kTakeStateEveryMs = 1000;

// Counts a start or a stop as under way for as long as it runs: the dialogs it opens run
// event loops in which a close must not take the window away.
class RunControlScope {
public:
    explicit RunControlScope(int& depth) : depth_(depth) { ++depth_; }
    ~RunControlScope() { --depth_; }
    RunControlScope(const RunControlScope&) = delete;
    RunControlScope& operator=(const RunControlScope&) = delete;

private:
    int& depth_;
};
}  // namespace

void MainWindow::SB_StartClick() {
    startRequested_ = true;
    // The start follows once the click has been handled.
    QTimer::singleShot(0, this, [this] {
        if (startRequested_ && !closed_) StartSimulation();
    });
}

void MainWindow::RequestStart() {
    if (SimRunning) return;
    sbStart_->setChecked(true);
    StartSimulation();
}

void MainWindow::RequestStop() {
    if (!SimRunning) return;
    sbStop_->setChecked(true);
    SB_StopClick();
}

void MainWindow::StartSimulation() {
    // No run begins while the program closes by signal.
    if (ClosingBySignal()) return;
    const RunControlScope scope(runControlDepth_);
    // Started now, the new run would begin in the middle of the old step, and the stop still
    // pending for that step would end it again.
    if (inStep_) {
        startAfterStep_ = true;
        return;
    }
    if (!SimRunning && !ConfirmActiveContent()) {
        // Not confirmed: nothing starts and nothing is written, not even the safety copy.
        startRequested_ = false;
        sbStop_->setChecked(true);
        return;
    }
    // The question may have been closed by a close by signal.
    if (ClosingBySignal()) return;
    // The safety copy is not worth a refused start: a read-only program folder just has none.
    if (!RuntimeMode) copyHoldsEdits_ = SaveBackupCopy();
    if (fast_)
        simTimer_.stop();
    else
        simTimer_.start();
    if (RuntimeMode) {
        IniFile ini(ProgramPath(QStringLiteral("Settings\\HARDWARE.INI")), IniFile::Links::Followed);
        links_.Hardware->ReadHardwareSettings(*mainSheet_, ini);
    }
    startRequested_ = false;
    if (SimRunning) return;

    SetStatus(QStringLiteral("Start..."));
    status_->repaint();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (!RuntimeMode) links_.FrontPanel->NoteValuesBeforeRun();
    links_.Hardware->StartPreparing();
    try {
        mainSheet_->PrepareSimulation();
    } catch (const std::exception& e) {
        // A component that cannot start leaves the circuit stopped.
        QApplication::restoreOverrideCursor();
        simTimer_.stop();
        SetStatus(QStringLiteral("---"));
        sbStop_->setChecked(true);
        try {
            mainSheet_->StopComponents();
        } catch (const std::exception&) {
        }
        links_.Hardware->StartPrepared();
        ShowError(tr3("Die Simulation kann nicht starten:\n%1", "The simulation cannot start:\n%1",
                      "La simulation ne peut pas démarrer :\n%1")
                      .arg(ErrorDetailText(e)));
        return;
    }
    links_.Hardware->StartPrepared();
    StepsLastSecond = 0;
    QApplication::restoreOverrideCursor();
    // A close by signal that came while a component's box or dialog of the preparation was
    // open waits for this start to return. The start still enters the run, so that the close
    // stops it as any close does and the side file keeps what the components hold; no step
    // runs in between.

    FrontPanelLink& panel = *links_.FrontPanel;
    panel.DropSelection();
    panel.SetRunMode(1);
    LockEditorForRun(true);
    view_->viewport()->setCursor(ZoomCursor());
    panel.Show();

    mainSheet_->StepCounter = 0;
    tickCounter_ = 0;

    displayTimer_.start();
    SimRunning = true;
    mainSheet_->SheetRunning = true;
    view_->viewport()->update();

    panel.Show();
    if (panel.AutoSave()) {
        IniFile side(ComponentStateFileName(currentFile_, AppFolder), IniFile::Links::KeptInFolder);
        panel.LoadDefaultSettings(side);
    } else {
        panel.ResetMainDesign();
    }
    LoadComponentStates(currentFile_);
    panel.RefreshTransparent();
    links_.Hardware->StartTcpServers();
    if (fast_) RunFastLoop();
}

void MainWindow::RunFastLoop() {
    if (SimRunning && fast_) fastPump_.start(0);
}

void MainWindow::FastBatch() {
    // A close by signal is waiting to stop the run (also before the window has read the
    // signal): no further step.
    if (!SimRunning || !fast_ || CloseSignalPending()) {
        fastPump_.stop();
        return;
    }
    // A dialog opened between two batches (or by a component inside a step) holds the loop,
    // as it held the loop that let messages through; no step runs until it is closed.
    if (inStep_ || QApplication::activeModalWidget()) {
        if (fastPump_.interval() != kModalPollMs) fastPump_.start(kModalPollMs);
        return;
    }
    if (fastPump_.interval() != 0) fastPump_.start(0);
    inStep_ = true;
    // At every 17th step the loop asks whether the event loop has work (window messages,
    // posted events, a due timer) and returns to it only then, or once the bound for
    // notifiers has passed: a turn of the event loop costs more than many small steps.
    pending_.Restart();
    try {
        do {
            do {
                mainSheet_->SimStep();
            } while (SimRunning && fast_ && mainSheet_->StepCounter % kStepsPerBatch != 0 &&
                     !CloseSignalPending());
        } while (SimRunning && fast_ && !pending_.Any() && !CloseSignalPending());
    } catch (const std::exception& e) {
        inStep_ = false;
        StepFailed(ErrorDetailText(e));
        return;
    }
    StepReturned();
}

void MainWindow::SimTimerTimer() {
    if (!SimRunning || fast_ || inStep_ || CloseSignalPending()) return;
    inStep_ = true;
    try {
        mainSheet_->SimStep();
    } catch (const std::exception& e) {
        inStep_ = false;
        StepFailed(ErrorDetailText(e));
        return;
    }
    StepReturned();
}

void MainWindow::LMDHiTimer1Timer() {
    if (!SimRunning) return;
    if (++tickCounter_ >= 20) {
        const int32_t n = mainSheet_->StepCounter;
        StepsLastSecond = n;
        SetStatus(StepRateText(n, CurrentSystemFormats().decimalSeparator));
        status_->repaint();
        tickCounter_ = 0;
        mainSheet_->StepCounter = 0;
    }
    // A tick inside a step (a dialog opened by a component) would run the tick walk half-way
    // through the step.
    if (!inStep_) {
        inStep_ = true;
        try {
            mainSheet_->TickStep();
        } catch (const std::exception& e) {
            inStep_ = false;
            StepFailed(ErrorDetailText(e));
            return;
        }
        StepReturned();
        if (!SimRunning) return;
    }
    if (HoveredPin) {
        const TBauteilPin& pin = *HoveredPin;
        const QString value = pin.Name().startsWith(u'$') ? pin.GetPinText() : FloatToText(pin.Value);
        links_.HintBox->ShowText((pin.Name() + QStringLiteral(" = ")).left(13) + value);
    } else {
        links_.HintBox->HideText();
    }
}

void MainWindow::StepReturned() {
    inStep_ = false;
    // Once after the run's first steps, then once a second.
    if (SimRunning && !stopPending_ && (!takenAt_.isValid() || takenAt_.hasExpired(kTakeStateEveryMs)))
        TakeRunState();
    if (stopPending_) {
        stopPending_ = false;
        StopSimulation();
    }
    if (!startAfterStep_) return;
    startAfterStep_ = false;
    if (!SimRunning && !closed_) StartSimulation();
}

void MainWindow::StepFailed(const QString& message) {
    const RunControlScope scope(runControlDepth_);
    startAfterStep_ = false;
    // A stop asked for inside the failed step has not run yet either.
    if (SimRunning || stopPending_) {
        stopPending_ = false;
        sbStop_->setChecked(true);
        try {
            StopSimulation();
        } catch (const std::exception&) {
            // The stop went as far as it could; the first error is the one to show.
            SimRunning = false;
        }
    }
    ShowError(tr3("Die Simulation wurde wegen eines Fehlers angehalten:\n%1",
                  "The simulation was stopped by an error:\n%1",
                  "La simulation a été arrêtée par une erreur :\n%1")
                  .arg(message));
}

void MainWindow::SB_StopClick() {
    startAfterStep_ = false;
    simTimer_.stop();
    if (!SimRunning) return;
    if (inStep_) {
        // Asked for from inside a step (a component's Calculate, or a dialog it opened): the
        // step ends its walk once SimRunning is false, and the stop sequence, which restarts
        // every component, follows when the step has returned rather than in the middle of it.
        SimRunning = false;
        stopPending_ = true;
        sbStop_->setChecked(true);
        return;
    }
    StopSimulation();
}

void MainWindow::StopSimulation() {
    const RunControlScope scope(runControlDepth_);
    simTimer_.stop();
    displayTimer_.stop();
    fastPump_.stop();
    // The circuit may be edited before the next run: no pin is remembered across it.
    HoveredPin = nullptr;
    SimRunning = false;
    sbStop_->setChecked(true);

    FrontPanelLink& panel = *links_.FrontPanel;
    // The side file is written now, before any call of the stop into a maker's library (which
    // may not return): what was taken of the run before is no longer needed.
    {
        const std::lock_guard<std::mutex> guard(taken_->lock);
        taken_->contents.clear();
    }
    callsAtTaking_ = 0;
    takenAt_.invalidate();
    {
        IniFile side(ComponentStateFileName(currentFile_, AppFolder), IniFile::Links::KeptInFolder);
        if (panel.AutoSave()) panel.SaveDefaultSettings(side);
        SaveSideFile(side);
    }
    // The states are written before SimStop, which starts most components afresh.
    SaveComponentStates(currentFile_);

    panel.SetRunMode(0);
    if (!RuntimeMode) LockEditorForRun(false);
    view_->viewport()->unsetCursor();
    SetStatus(QStringLiteral("---"));
    FollowSheetMode();
    if (mainSheet_->ShowLineStates) mainSheet_->SetLineStateDisplay(false);

    mainSheet_->StopComponents();
    // The devices are stopped: a close by signal that waited for them goes on.
    NoteCloseProgress();

    mainSheet_->SheetRunning = false;
    view_->viewport()->update();
    panel.ShowDesign();
    links_.Hardware->StopTcpLinks();
    if (!panel.AutoSave()) panel.ResetMainDesign();
    if (!RuntimeMode) panel.NoteValuesAfterRun();
    panel.BringToFront();
    UpdateTools();
    links_.Hardware->TellCardsLeftBehind();
}

void MainWindow::TakeRunState() {
    // Only a run that calls makers' libraries can be held in one; inside a step the states are
    // half way.
    const unsigned long long calls = MakersCallsMade();
    if (calls == callsAtTaking_ || inStep_) return;
    callsAtTaking_ = calls;
    takenAt_.start();
    const std::unique_ptr<IniFile> ini = IniFile::FromContents({});
    FrontPanelLink& panel = *links_.FrontPanel;
    if (panel.AutoSave()) panel.SaveDefaultSettings(*ini);
    mainSheet_->SaveStates(*ini);
    const std::lock_guard<std::mutex> guard(taken_->lock);
    taken_->path = ComponentStateFileName(currentFile_, AppFolder);
    taken_->contents = ini->Contents();
}

void MainWindow::TakenRunState::Write() {
    QString where;
    QByteArray bytes;
    {
        const std::lock_guard<std::mutex> guard(lock);
        where = path;
        bytes = contents;
    }
    if (bytes.isEmpty()) return;
    // The window that would tell of a failed write is held: the error output tells it.
    SetWriteFailureHandler({});
    IniFile side(where, IniFile::Links::KeptInFolder);
    const std::unique_ptr<IniFile> taken = IniFile::FromContents(bytes);
    for (const QString& section : taken->ReadSections())
        for (const QString& key : taken->ReadSection(section))
            side.WriteString(section, key, taken->ReadString(section, key, QString()));
    side.UpdateFile();
}

void MainWindow::cbSpeedChange(int index) {
    fast_ = index == 0;
    WriteFastMode(AppFolder, fast_);
    if (fast_) {
        // The slow timer has nothing left to do; the fast loop takes over at once.
        simTimer_.stop();
        RunFastLoop();
    } else {
        fastPump_.stop();
        if (SimRunning)
            simTimer_.start();
        else
            simTimer_.stop();
    }
}

void MainWindow::SB_Hilo1Click(bool on) {
    mainSheet_->ShowLineStates = on;
    if (!SimRunning) return;
    mainSheet_->SetLineStateDisplay(on);
    view_->viewport()->update();
    links_.FrontPanel->BringToFront();
}

void MainWindow::LockEditorForRun(bool lock) {
    toolBar1_->setEnabled(!lock);
    for (QAction* a : menuBar()->actions()) a->setEnabled(!lock);
    // The sheets take no editing input while locked; their scroll bars still move.
    view_->viewport()->setEnabled(!lock);
    links_.Palette->SetEnabled(!lock);
    standardBtn_->setEnabled(!lock);
    lineBtn_->setEnabled(!lock);
    zoomBtn_->setEnabled(!lock);
}

void MainWindow::SaveComponentStates(const QString& projectFile) {
    IniFile ini(ComponentStateFileName(projectFile, AppFolder), IniFile::Links::KeptInFolder);
    mainSheet_->SaveStates(ini);
    SaveSideFile(ini);
}

bool MainWindow::SaveSideFile(IniFile& ini) {
    // A file with nothing new to write is not written and says nothing of its folder.
    if (!ini.Modified()) return true;
    sideFailureTold_ = sideWriteFailed_;
    sideWriteFailed_ = !SaveIni(ini);
    sideFailureTold_ = false;
    return !sideWriteFailed_;
}

void MainWindow::LoadComponentStates(const QString& projectFile) {
    const IniFile ini(ComponentStateFileName(projectFile, AppFolder), IniFile::Links::KeptInFolder);
    mainSheet_->LoadStates(ini, 0);
}

QString MainWindow::StatusText() const {
    return status_->text();
}

void MainWindow::SetStatus(const QString& text) {
    status_->setText(text);
}
