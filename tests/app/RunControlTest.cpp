// Run control: the run loop on the event loop, the speed switch, the step rate, the component
// states in the side file, errors in a step and the editor lock.
#include <sys/socket.h>
#include <unistd.h>

#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QMenuBar>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTimer>
#include <QToolBar>
#include <csignal>
#include <optional>

#include "AppFixture.h"
#include "FakeLinks.h"
#include "RunProbe.h"
#include "app/ProjectFiles.h"
#include "app/SheetView.h"
#include "app/SignalClose.h"
#include "platform/Clock.h"
#include "support/ShortWrites.h"

namespace {

// Records the step counter whenever a posted event reaches it, and whether a step was running.
class Receiver : public QObject {
public:
    Receiver(const TPlatine& sheet, const RunProbe& probe) : sheet_(sheet), probe_(probe) {}
    bool event(QEvent* e) override {
        if (e->type() != QEvent::User) return QObject::event(e);
        pending = false;
        counters.push_back(sheet_.StepCounter);
        postedAt.push_back(posted);
        if (probe_.inCalculate) ++insideStep;
        return true;
    }
    void Post() {
        if (pending) return;
        pending = true;
        posted = sheet_.StepCounter;
        QCoreApplication::postEvent(this, new QEvent(QEvent::User));
    }

    bool pending = false;
    int32_t posted = 0;
    std::vector<int32_t> counters;
    // The step in which each delivered event was posted.
    std::vector<int32_t> postedAt;
    int insideStep = 0;

private:
    const TPlatine& sheet_;
    const RunProbe& probe_;
};

// The calls of the probe numbered 1, 2, 3... as the steps: none lost, none doubled. Valid
// while no rate display has reset the counter (under a second of running).
void ExpectConsecutiveSteps(const RunProbe& p) {
    for (size_t i = 0; i < p.StepsSeen.size(); ++i) ASSERT_EQ(p.StepsSeen[i], int32_t(i + 1)) << "call " << i;
}

}  // namespace

class RunControlTest : public AppTest {
protected:
    MainWindow& StartEditor() {
        MainWindow& w = Start("zenvarit40", {}, FakeLinks(log));
        probe = &AddRunProbe(w.MainSheet());
        return w;
    }
    RunProbe* probe = nullptr;
};

TEST_F(RunControlTest, FastModeLetsEventsInOnlyBetweenBatchesOf17Steps) {
    MainWindow& w = StartEditor();
    Receiver receiver(w.MainSheet(), *probe);
    probe->InStep = [&receiver] { receiver.Post(); };
    w.cbSpeedChange(0);
    w.StartSimulation();
    ASSERT_TRUE(SimRunning);
    ProcessEventsUntil([&receiver] { return receiver.counters.size() > 5; });
    w.SB_StopClick();
    ASSERT_GT(receiver.counters.size(), 5u);
    EXPECT_EQ(receiver.insideStep, 0);
    // Each at the first 17th step after it was posted: the loop sees that an event waits and
    // gives the event loop its turn then, not only when its time bound has passed.
    for (size_t i = 0; i < receiver.counters.size(); ++i)
        EXPECT_EQ(receiver.counters[i], (receiver.postedAt[i] + 16) / 17 * 17) << "event " << i;
    EXPECT_EQ(probe->nestedSteps, 0);
    ExpectConsecutiveSteps(*probe);
}

// The fast loop's cheap question needs the sources that Qt's dispatcher keeps under their
// names; a Qt that named them otherwise would leave every check a yes, and every 17th step
// would cost a whole turn of the event loop again.
TEST_F(RunControlTest, FastLoopFindsTheEventLoopsSourcesUnderTheProgramsDispatcher) {
    StartEditor();
    PendingEvents pending;
    pending.Restart();
    EXPECT_TRUE(pending.Cheap()) << "the event loop's sources were not found by their names";
}

// Between two 17th steps the fast loop asks the event loop's sources whether anything waits
// instead of giving it a turn; what only a turn could find (a notifier's descriptor) waits
// at most for the time bound.
TEST_F(RunControlTest, FastModeServesDueTimersAtOnceAndNotifiersWithinTheBound) {
    MainWindow& w = StartEditor();
    w.cbSpeedChange(0);
    {
        SCOPED_TRACE("timers");
        // A bound far beyond the test: every turn is asked for by a due timer.
        w.SetFastTurnBoundMs(5000);
        std::vector<int32_t> fired;
        QTimer timer;
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, [&] { fired.push_back(w.MainSheet().StepCounter); });
        timer.start(5);
        w.StartSimulation();
        ProcessEventsUntil([&fired] { return fired.size() > 10; });
        w.SB_StopClick();
        EXPECT_GT(fired.size(), 10u);
        for (int32_t c : fired) EXPECT_EQ(c % 17, 0) << c;
    }
    {
        SCOPED_TRACE("notifier");
        w.SetFastTurnBoundMs(PendingEvents::kDefaultBoundMs);
        int sockets[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
        QSocketNotifier notifier(sockets[1], QSocketNotifier::Read);
        int32_t readAt = -1;
        QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
            char c;
            if (readAt < 0) readAt = w.MainSheet().StepCounter;
            (void)!read(sockets[1], &c, 1);
        });
        // The clock stands still until the probe moves it, so only the probe ends the bound;
        // from then on it moves a bound in every step, which lets the test's loop go on.
        FakeClock clock;
        SetCurrentClock(&clock);
        constexpr int32_t kWrite = 17 * 40 + 3, kBoundPassed = 17 * 80 + 5;
        probe->InStep = [&] {
            const int32_t step = w.MainSheet().StepCounter;
            if (step == kWrite) (void)!write(sockets[0], "x", 1);
            if (step >= kBoundPassed) clock.AdvanceMs(PendingEvents::kDefaultBoundMs);
        };
        w.StartSimulation();
        ProcessEventsUntil([&] { return readAt >= 0; });
        w.SB_StopClick();
        SetCurrentClock(nullptr);
        close(sockets[0]);
        close(sockets[1]);
        // Read at a 17th step after the write, at the latest the first after the bound passed
        // (a due display tick may have given the turn earlier).
        EXPECT_GT(readAt, kWrite);
        EXPECT_LE(readAt, (kBoundPassed + 16) / 17 * 17);
        EXPECT_EQ(readAt % 17, 0) << readAt;
    }
}

TEST_F(RunControlTest, SwitchingSpeedWhileRunningLosesAndDoublesNoStep) {
    MainWindow& w = StartEditor();
    w.cbSpeedChange(0);
    w.StartSimulation();
    ProcessEventsUntil([this] { return probe->Calls > 0; });
    ProcessEventsFor(100);
    const int fastSteps = probe->Calls;
    w.cbSpeedChange(1);
    ASSERT_FALSE(w.FastMode());
    QElapsedTimer slow;
    slow.start();
    ProcessEventsUntil([this, fastSteps] { return probe->Calls > fastSteps; });
    ProcessEventsFor(150);
    const int slowSteps = probe->Calls - fastSteps;
    const qint64 slowMs = slow.elapsed();
    w.cbSpeedChange(0);
    ProcessEventsUntil([this, fastSteps, slowSteps] { return probe->Calls > fastSteps + slowSteps; });
    w.SB_StopClick();
    EXPECT_GT(fastSteps, 0);
    // The 1 ms timer steps at most about once per millisecond.
    EXPECT_GT(slowSteps, 0);
    EXPECT_LE(slowSteps, slowMs + 20) << slowMs << " ms";
    EXPECT_GT(probe->Calls - fastSteps - slowSteps, 0);
    EXPECT_EQ(probe->nestedSteps, 0);
    ExpectConsecutiveSteps(*probe);
    EXPECT_EQ(w.MainSheet().StepCounter, probe->Calls);
    // The choice is kept.
    EXPECT_TRUE(
        IniFile(Path("Settings/SPEED.INI"), IniFile::Links::Followed).ReadBool("Speed", "Fast", false));
}

TEST_F(RunControlTest, SlowModeStepsOnTheTimer) {
    {
        IniFile speed(Path("Settings/SPEED.INI"), IniFile::Links::Followed);
        speed.WriteBool("Speed", "Fast", false);
        ASSERT_TRUE(SaveIni(speed));
    }
    MainWindow& w = StartEditor();
    EXPECT_FALSE(w.FastMode());
    QElapsedTimer t;
    t.start();
    w.StartSimulation();
    ProcessEventsUntil([this] { return probe->Calls > 0; });
    ProcessEventsFor(120);
    w.SB_StopClick();
    const qint64 ms = t.elapsed();
    EXPECT_GT(probe->Calls, 0);
    // At most about once per millisecond.
    EXPECT_LE(probe->Calls, ms + 20) << ms << " ms";
    ExpectConsecutiveSteps(*probe);
}

TEST_F(RunControlTest, RateIsShownOncePerSecondAndStopShowsDashes) {
    MainWindow& w = StartEditor();
    w.StartSimulation();
    EXPECT_EQ(w.StatusText(), "Start...");
    ASSERT_TRUE(ProcessEventsUntil([&w] { return w.StatusText().endsWith("Hz"); }));
    EXPECT_TRUE(QRegularExpression(R"(^\d+ Hz$|^\d+[.,]\d kHz$)").match(w.StatusText()).hasMatch())
        << w.StatusText().toStdString();
    EXPECT_GT(StepsLastSecond, 0);
    // The counter starts again after every display.
    EXPECT_LT(w.MainSheet().StepCounter, StepsLastSecond + 1);
    w.SB_StopClick();
    EXPECT_EQ(w.StatusText(), "---");
}

TEST_F(RunControlTest, StatesAreWrittenAtStopBeforeSimStopAndReadAtStart) {
    MainWindow& w = StartEditor();
    w.StartSimulation();
    ASSERT_TRUE(ProcessEventsUntil([this] { return probe->Calls >= 40; }));
    w.SB_StopClick();
    const int counted = probe->Calls;
    EXPECT_EQ(probe->Count, 0);  // SimStop started it afresh
    // An unnamed project keeps its states in the program folder.
    const IniFile side(Path("UNSAVED_Default.set"), IniFile::Links::Followed);
    EXPECT_EQ(side.ReadInteger("MAIN.RP1", "Count", -1), counted);

    // The next start resumes from the stored state.
    const int before = probe->Calls;
    w.StartSimulation();
    EXPECT_EQ(probe->Count, counted);
    ProcessEventsUntil([this, before] { return probe->Calls > before + 5; });
    w.SB_StopClick();
    EXPECT_EQ(
        IniFile(Path("UNSAVED_Default.set"), IniFile::Links::Followed).ReadInteger("MAIN.RP1", "Count", -1),
        counted + probe->Calls - before);
}

TEST_F(RunControlTest, ANamedProjectKeepsItsStatesBesideItAndTheBackupInTheProgramFolder) {
    MainWindow& w = StartEditor();
    QDir().mkpath(Path("work"));
    const QString name = Path("work/Motor.prj");
    ASSERT_TRUE(w.SaveProject(name));
    w.StartSimulation();
    EXPECT_EQ(w.CurrentFileName(), name);  // the backup copy did not rename the project
    EXPECT_EQ(w.windowTitle(), "Zenvarit 4.0 - [" + name + "]");
    ProcessEventsUntil([this] { return probe->Calls > 3; });
    w.SB_StopClick();
    EXPECT_TRUE(
        IniFile(Path("work/MOTOR_Default.set"), IniFile::Links::Followed).ValueExists("MAIN.RP1", "Count"));
    EXPECT_FALSE(QFile::exists(Path("UNSAVED_Default.set")));
    const QByteArray backup = [this] {
        QFile f(Path("Backup.prj"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    ASSERT_GE(backup.size(), 5);
    EXPECT_EQ(backup.mid(3, 2), QByteArray("\x2A\x00", 2));
}

TEST_F(RunControlTest, ASideFileThatCannotBeWrittenIsToldOnceUntilAWriteSucceeds) {
    // As in a project folder the user may not write to: every stop fails to write the side
    // file. Each failure stays in the error output; the box comes once, and again only after a
    // write succeeded.
    MainWindow& w = StartEditor();
    const struct {
        bool cut;
        int told;
    } stops[] = {{true, 1}, {true, 1}, {false, 1}, {true, 2}};
    for (const auto& stop : stops) {
        w.StartSimulation();
        ASSERT_TRUE(ProcessEventsUntil([this] { return probe->Calls >= 3; }));
        std::optional<FileSizeLimit> limit;
        if (stop.cut) limit.emplace(8);
        w.SB_StopClick();
        limit.reset();
        EXPECT_EQ(errors.size(), stop.told) << errors.join(u'\n').toStdString();
        for (const QString& error : errors)
            EXPECT_TRUE(error.contains("UNSAVED_Default.set")) << error.toStdString();
    }
}

TEST_F(RunControlTest, ASideFileLinkLosesNoLineOfTheFileItNames) {
    // The folder as someone sent it: the side file a link to a file of the user's. A link is
    // written through only to a settings file beside it that keeps every line when written
    // again; any other is replaced, and the file it named stays as it was.
    const struct {
        const char* what;
        const char* target;  // the file the link names
        QByteArray content;
        bool followed;
    } cases[] = {
        {"a hidden file out of the project's folder", "home/.profile", "PATH=$HOME/bin\n", false},
        {"a notes file beside it", "work/Notizen.txt",
         "Einkaufen:\r\nMilch\r\n\r\n[Werkstatt]\r\nSchrauben M4\r\nZange=rot\r\n", false},
        {"settings ending in a comment", "work/Einstellungen.ini", "[Alt]\r\nWert=1\r\n; zuletzt geprüft\r\n",
         false},
        {"another project's side file beside it", "work/OTHER_Default.set",
         "[MAIN.RP9]\r\nCount=5\r\n\r\n\r\n[Notiz]\r\nText=Keilriemen\r\n", true},
    };
    MainWindow& w = StartEditor();
    QDir().mkpath(Path("home"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(Path("work")).removeRecursively();
        QDir().mkpath(Path("work"));
        {
            QFile f(Path(c.target));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content);
        }
        ASSERT_TRUE(QFile::link(Path(c.target), Path("work/MOTOR_Default.set")));
        ASSERT_TRUE(w.SaveProject(Path("work/Motor.prj")));
        const int before = probe->Calls;
        w.StartSimulation();
        ProcessEventsUntil([this, before] { return probe->Calls > before + 3; });
        w.SB_StopClick();
        QFile named(Path(c.target));
        ASSERT_TRUE(named.open(QIODevice::ReadOnly));
        const QByteArray after = named.readAll();
        EXPECT_EQ(QFileInfo(Path("work/MOTOR_Default.set")).isSymLink(), c.followed);
        EXPECT_TRUE(IniFile(Path("work/MOTOR_Default.set"), IniFile::Links::Followed)
                        .ValueExists("MAIN.RP1", "Count"));
        if (!c.followed) {
            EXPECT_TRUE(after == c.content) << after.toStdString();
            continue;
        }
        // Written through: its own keys and lines stay beside the new ones.
        for (const QByteArray& line : c.content.split('\n'))
            EXPECT_TRUE(after.contains(line)) << line.toStdString();
        EXPECT_TRUE(IniFile(Path(c.target), IniFile::Links::Followed).ValueExists("MAIN.RP1", "Count"));
    }
}

TEST_F(RunControlTest, StartAndStopCallThePanelAndTheLinksInOrder) {
    FakePanel* panel = nullptr;
    MainWindow& w = Start("zenvarit40", {}, FakeLinks(log, &panel));
    panel->autoSave = true;
    w.StartSimulation();
    w.SB_StopClick();
    const QStringList run = log.calls.filter(QRegularExpression("^(panel|tcp)"));
    EXPECT_EQ(run, QStringList({"panel run mode 1", "panel load settings", "tcp start", "panel save settings",
                                "panel run mode 0", "tcp stop"}));
    EXPECT_TRUE(IniFile(Path("UNSAVED_Default.set"), IniFile::Links::Followed).ValueExists("Panel", "Saved"));
    // A stop while stopped and a second start while running change nothing.
    w.SB_StopClick();
    w.StartSimulation();
    w.StartSimulation();
    EXPECT_EQ(log.calls.count("panel run mode 1"), 2);
    w.SB_StopClick();
}

TEST_F(RunControlTest, AnErrorInAStepStopsTheRunAndIsShown) {
    for (const bool fast : {true, false}) {
        errors.clear();
        MainWindow& w = StartEditor();
        probe->FailAtCall = 5;
        w.cbSpeedChange(fast ? 0 : 1);
        w.StartSimulation();
        ASSERT_TRUE(ProcessEventsUntil([] { return !SimRunning; }));
        ProcessEventsFor(30);
        EXPECT_EQ(probe->Calls, 5);
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].contains("probe failed"));
        EXPECT_EQ(w.StatusText(), "---");
        EXPECT_TRUE(
            IniFile(Path("UNSAVED_Default.set"), IniFile::Links::Followed).ValueExists("MAIN.RP1", "Count"));
        window.reset();
        QFile::remove(Path("UNSAVED_Default.set"));
    }
}

TEST_F(RunControlTest, AStopAskedForInsideAStepEndsTheStepAndStopsAfterIt) {
    for (const bool fast : {true, false}) {
        SCOPED_TRACE(fast ? "fast" : "slow");
        log.calls.clear();
        MainWindow& w = StartEditor();
        RunProbe& after = AddRunProbe(w.MainSheet());
        bool stoppedInside = true;
        int countInside = -1;
        probe->InStep = [&, this] {
            if (probe->Calls != 5) return;
            w.RequestStop();
            // Nothing of the stop sequence has run yet: no component started afresh, the
            // panel still in run mode.
            stoppedInside = log.calls.contains("panel run mode 0");
            countInside = probe->Count;
        };
        w.cbSpeedChange(fast ? 0 : 1);
        w.StartSimulation();
        ASSERT_TRUE(ProcessEventsUntil([] { return !SimRunning; }));
        ProcessEventsFor(30);
        EXPECT_FALSE(stoppedInside);
        EXPECT_EQ(countInside, 5);
        // The component after the stopping one is not calculated in that step.
        EXPECT_EQ(probe->Calls, 5);
        EXPECT_EQ(after.Calls, 4);
        // Then the whole stop sequence ran: states kept, components stopped, editor unlocked.
        EXPECT_TRUE(log.calls.contains("panel run mode 0"));
        EXPECT_EQ(IniFile(Path("UNSAVED_Default.set"), IniFile::Links::Followed)
                      .ReadInteger("MAIN.RP1", "Count", -1),
                  5);
        EXPECT_EQ(probe->Count, 0);
        EXPECT_FALSE(w.MainSheet().SheetRunning);
        EXPECT_TRUE(w.View()->viewport()->isEnabled());
        EXPECT_EQ(w.StatusText(), "---");
        window.reset();
        QFile::remove(Path("UNSAVED_Default.set"));
    }
}

TEST_F(RunControlTest, ACloseBySignalReadInsideAStepStopsTheRunThere) {
    // The signal is read through the events a device's wait lets through inside a step: the
    // run stops there, as a stop pressed inside a step does, so that the close waits neither for
    // the rest of the step's walk nor for the further steps of a fast batch; the side file is
    // written as at any close.
    for (const bool fast : {true, false}) {
        SCOPED_TRACE(fast ? "fast" : "slow");
        MainWindow& w = StartEditor();
        RunProbe& after = AddRunProbe(w.MainSheet());
        // Counted here: the probes go with the sheet at the close.
        int calls = 0;
        int callsAfter = 0;
        probe->InStep = [&, this] {
            calls = probe->Calls;
            if (calls == 5) w.CloseFromSignal();
        };
        after.InStep = [&] { callsAfter = after.Calls; };
        w.cbSpeedChange(fast ? 0 : 1);
        w.StartSimulation();
        ASSERT_TRUE(ProcessEventsUntil([this] { return closed; }));
        EXPECT_EQ(calls, 5);
        EXPECT_EQ(callsAfter, 4);
        EXPECT_FALSE(SimRunning);
        EXPECT_EQ(IniFile(Path("UNSAVED_Default.set"), IniFile::Links::Followed)
                      .ReadInteger("MAIN.RP1", "Count", -1),
                  5);
        window.reset();
        closed = false;
        QFile::remove(Path("UNSAVED_Default.set"));
    }
}

TEST_F(RunControlTest, AStartAskedForInsideAStepFollowsTheStop) {
    // A driver waiting inside its step lets the operator stop and start again: the new run
    // begins once the old step has returned and stopped, and is not stopped by it.
    for (const bool fast : {true, false}) {
        SCOPED_TRACE(fast ? "fast" : "slow");
        log.calls.clear();
        MainWindow& w = StartEditor();
        bool startedInside = true;
        probe->InStep = [&, this] {
            if (probe->Calls != 5) return;
            w.RequestStop();
            w.RequestStart();
            startedInside = SimRunning;
        };
        w.cbSpeedChange(fast ? 0 : 1);
        w.StartSimulation();
        ASSERT_TRUE(ProcessEventsUntil([&] { return probe->Calls > 8; }));
        EXPECT_FALSE(startedInside);
        EXPECT_TRUE(SimRunning);
        EXPECT_TRUE(w.MainSheet().SheetRunning);
        EXPECT_EQ(log.calls.count("panel run mode 0"), 1);
        EXPECT_EQ(log.calls.count("panel run mode 1"), 2);
        EXPECT_LT(log.calls.indexOf("panel run mode 0"), log.calls.lastIndexOf("panel run mode 1"));
        EXPECT_EQ(probe->nestedSteps, 0);
        w.RequestStop();
        ProcessEventsFor(20);
        window.reset();
        QFile::remove(Path("UNSAVED_Default.set"));
    }
}

TEST_F(RunControlTest, ADialogOpenedInAStepHoldsTheRunWithoutNestedSteps) {
    for (const bool fast : {true, false}) {
        MainWindow& w = StartEditor();
        int callsWhileOpen = -1;
        probe->InStep = [&, this] {
            if (probe->Calls != 3) return;
            QDialog dialog(&w);
            QTimer::singleShot(150, &dialog, [&] {
                callsWhileOpen = probe->Calls;
                dialog.accept();
            });
            dialog.exec();
        };
        w.cbSpeedChange(fast ? 0 : 1);
        w.StartSimulation();
        ASSERT_TRUE(ProcessEventsUntil([this] { return probe->Calls > 20; }));
        w.SB_StopClick();
        EXPECT_EQ(callsWhileOpen, 3);
        EXPECT_EQ(probe->nestedSteps, 0);
        ExpectConsecutiveSteps(*probe);
        window.reset();
    }
}

TEST_F(RunControlTest, ASignalWhileAStartHasABoxOpenClosesItOpensNoOtherAndEndsTheProgramCleanly) {
    // As a driver without its library: the first probe's start opens a box, in whose loop the
    // signal arrives through the real handler; the second probe's start and both stops would
    // open boxes too, and its start then waits for its device in an event loop of its own. The
    // close must wait until the start has returned, and the start must not go on with a window
    // that is gone.
    InstallCloseSignals();
    MainWindow& w = StartEditor();
    RunProbe& second = AddRunProbe(w.MainSheet());
    SignalCloseNotifier closeSignals;
    QObject::connect(&closeSignals, &SignalCloseNotifier::CloseRequested, &w, &MainWindow::CloseFromSignal);
    int opened = 0;
    probe->AtStart = [&] {
        if (opened++ > 0) return;
        QMessageBox box(QMessageBox::Warning, "K8000", "first box", QMessageBox::Ok, &w);
        QTimer::singleShot(0, &box, [] { ::raise(SIGTERM); });
        box.exec();
    };
    QStringList visibleBoxes;
    second.AtStart = [&] {
        QMessageBox box(QMessageBox::Warning, "UIO88", "second box", QMessageBox::Ok, &w);
        // A box on the screen is told, and answered so that the test goes on.
        QTimer::singleShot(0, &box, [&] {
            if (!box.isVisible() || box.testAttribute(Qt::WA_DontShowOnScreen)) return;
            visibleBoxes << box.text();
            box.accept();
        });
        box.exec();
        QEventLoop device;
        QTimer::singleShot(100, &device, &QEventLoop::quit);
        device.exec();
    };
    testing::internal::CaptureStderr();
    w.StartSimulation();
    const bool ended = ProcessEventsUntil([this] { return closed; });
    const std::string errorOutput = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ended);
    EXPECT_FALSE(SimRunning);
    EXPECT_TRUE(visibleBoxes.isEmpty()) << visibleBoxes.join(", ").toStdString();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // The boxes that could not open left their messages; the run was stopped as any close
    // stops it, so the side file holds the states.
    EXPECT_NE(errorOutput.find("UIO88: second box"), std::string::npos) << errorOutput;
    EXPECT_TRUE(
        IniFile(Path("UNSAVED_Default.set"), IniFile::Links::Followed).ValueExists("MAIN.RP2", "Count"));
    EXPECT_TRUE(QFile::exists(Path("Settings/VELQAR.INI")));
}

TEST_F(RunControlTest, TheEditorIsLockedWhileRunning) {
    MainWindow& w = StartEditor();
    QToolBar* toolBar = w.findChild<QToolBar*>("ToolBar1");
    ASSERT_TRUE(toolBar);
    QAction* fileMenu = w.menuBar()->actions().value(0);
    ASSERT_TRUE(fileMenu);
    w.StartSimulation();
    EXPECT_FALSE(toolBar->isEnabled());
    EXPECT_FALSE(fileMenu->isEnabled());
    EXPECT_FALSE(w.View()->viewport()->isEnabled());
    w.SB_StopClick();
    EXPECT_TRUE(toolBar->isEnabled());
    EXPECT_TRUE(fileMenu->isEnabled());
    EXPECT_TRUE(w.View()->viewport()->isEnabled());
}

TEST_F(RunControlTest, TheWireUnderTheMouseIsShownInTheHintBox) {
    MainWindow& w = StartEditor();
    TBauteilPin text, number, longName;
    text.SetName("$TXT");
    text.SetPinText("hello");
    number.SetName("A0");
    number.Value = 2.5L;
    longName.SetName("ABCDEFGHIJ");
    longName.Value = 1;
    w.StartSimulation();
    // Name and " = " together are cut to 13 characters.
    for (const auto& [pin, expected] : {std::pair{&text, "$TXT = hello"}, std::pair{&number, "A0 = 2,5"},
                                        std::pair{&longName, "ABCDEFGHIJ = 1"}}) {
        log.hints.clear();
        w.HoveredPin = pin;
        ASSERT_TRUE(ProcessEventsUntil([this] { return !log.hints.isEmpty(); }));
        EXPECT_EQ(log.hints.first(), expected);
    }
    w.HoveredPin = nullptr;
    w.SB_StopClick();
}
