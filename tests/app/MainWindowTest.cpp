// Start-up, first showing, shut-down and the project files of the main window, each run in a
// temporary program folder.
#include <linux/capability.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>
#include <csignal>
#include <optional>

#include "AppFixture.h"
#include "FakeLinks.h"
#include "KeptFixture.h"
#include "app/KeptCopies.h"
#include "app/ProjectFiles.h"
#include "app/SignalClose.h"
#include "components/digital/Gates.h"
#include "core/model/GrundBT.h"
#include "core/model/Segment.h"
#include "core/model/Text.h"
#include "core/sheet/ProbeComponent.h"
#include "core/sheet/SheetEditor.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/PanelGlobals.h"
#include "frontpanel/Picture.h"
#include "platform/AppPaths.h"
#include "platform/CloseBySignal.h"
#include "support/SheetNets.h"
#include "support/ShortWrites.h"

TEST_F(AppTest, EditorReadsItsSettingsAtFirstShowingAndWritesThemAtClosing) {
    {
        IniFile ini(Path("Settings/VELQAR.INI"), IniFile::Links::Followed);
        ini.WriteInteger("OPTIONS", "FPGrid", 10);
        ini.WriteInteger("OPTIONS", "FPGridColor", 255);
        ini.WriteBool("OPTIONS", "RASTER", true);
        ini.WriteBool("HAUPTFENSTER", "MAX", false);
        ini.WriteString("History", "D1", "/p/old.prj");
        ASSERT_TRUE(SaveIni(ini));
    }
    MainWindow& w = Start("zenvarit40", {}, FakeLinks(log));
    EXPECT_FALSE(RuntimeMode);
    EXPECT_EQ(AppFolder, folder.path() + u'/');
    EXPECT_EQ(w.RecentProjects().value(0), "/p/old.prj");
    w.FirstShow();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(GridStep, 10);
    EXPECT_EQ(log.gridButtons, 10);  // no grid button is pressed for 10
    EXPECT_EQ(GridColor, 255u);
    EXPECT_TRUE(w.MainSheet().SheetGridVisible);
    EXPECT_EQ(log.calls.count("hid load"), 1);

    w.close();
    EXPECT_TRUE(closed);
    EXPECT_EQ(questions, 0);  // an empty sheet asks nothing
    EXPECT_EQ(log.calls.count("hid unload"), 1);
    IniFile back(Path("Settings/VELQAR.INI"), IniFile::Links::Followed);
    EXPECT_EQ(back.ReadString("OPTIONS", "FPGrid", {}), "10");
    EXPECT_EQ(back.ReadString("OPTIONS", "FPGridColor", {}), "255");
    EXPECT_EQ(back.ReadString("OPTIONS", "FPX", {}), "185");
    EXPECT_EQ(back.ReadString("OPTIONS", "COMPONENTHINT", {}), "1");
    EXPECT_EQ(back.ReadString("HAUPTFENSTER", "MAX", {}), "0");
    EXPECT_EQ(back.ReadString("DIRECTORIES", "PROJECTS", {}), folder.path() + u'/');
    EXPECT_EQ(back.ReadString("History", "D1", {}), "/p/old.prj");
}

// What the window set up for the whole program goes with it: a picture that cannot be shown
// after the window is gone (a panel torn down later, the next window's start) is told in the log,
// not to the window that was.
TEST_F(AppTest, APictureToldAfterTheWindowIsGoneGoesToTheLog) {
    Start("zenvarit40", {}, FakeLinks(log));
    window.reset();
    static QStringList logged;
    logged.clear();
    const QtMessageHandler before = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { logged << text; });
    ReportUnreadablePicture(Path("gone.bmp"), QStringLiteral("damaged"));
    qInstallMessageHandler(before);
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].startsWith(
        QStringLiteral("Das Bild \"%1\" kann nicht angezeigt werden.").arg(Path("gone.bmp"))))
        << logged[0].toStdString();
}

TEST_F(AppTest, RuntimeApplicationInAnEmptyFolderClosesAtOnceWritingNothing) {
    QDir(Path("VLQ_BIBO")).removeRecursively();
    MainWindow& w = Start("Motor", {}, FakeLinks(log));
    EXPECT_TRUE(RuntimeMode);
    w.FirstShow();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_FALSE(log.calls.contains("hardware write"));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

TEST_F(AppTest, RuntimeApplicationRunsCompModAtOnceAndWritesItsFilesAtClosing) {
    WriteFile(Path("comp.mod"), ProjectBytes(2, true));
    WriteFile(Path("Settings/HARDWARE.INI"), "[old]\r\nkey=1\r\n");
    FakePanel* panel = nullptr;
    MainWindow& w = Start("MOTOR.EXE", {}, FakeLinks(log, &panel));
    panel->autoSave = panel->dlgBtn = true;
    w.FirstShow();
    EXPECT_FALSE(closed);
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(SimRunning);
    EXPECT_EQ(NonWireCount(w.MainSheet()), 3);  // two labels and the component
    EXPECT_TRUE(log.calls.contains("hardware read"));
    EXPECT_FALSE(QFile::exists(Path("Backup.prj")));

    w.CloseFromSignal();
    EXPECT_TRUE(ProcessEventsUntil([this] { return closed; }));
    EXPECT_FALSE(SimRunning);
    // The project went back into comp.mod, prefix and all, and the hardware settings were
    // written into a new file.
    const QByteArray written = ReadFile(Path("comp.mod"));
    EXPECT_TRUE(written.startsWith(CompModPrefix()));
    EXPECT_EQ(uint8_t(written.at(CompModPrefix().size() + 3)), 42);
    IniFile hardware(Path("Settings/HARDWARE.INI"), IniFile::Links::Followed);
    EXPECT_FALSE(hardware.SectionExists("old"));
    EXPECT_EQ(hardware.ReadString("0.LPT1", "Basisadresse", {}), "0378");
    EXPECT_TRUE(QFile::exists(Path("COMP_Default.set")));  // the panel's settings
    EXPECT_FALSE(QFile::exists(Path("Settings/VELQAR.INI")));
}

TEST_F(AppTest, RuntimeApplicationKeepsItsHardwareSettingsWhenTheNewOnesCannotBeWritten) {
    WriteFile(Path("comp.mod"), ProjectBytes(2, true));
    const QByteArray old = "[old]\r\nkey=1\r\n";
    WriteFile(Path("Settings/HARDWARE.INI"), old);
    MainWindow& w = Start("motor", {}, FakeLinks(log));
    w.FirstShow();
    ASSERT_TRUE(SimRunning);
    {
        // The new settings are longer than the limit: their write comes up short.
        const FileSizeLimit limit(16);
        w.CloseFromSignal();
        EXPECT_TRUE(ProcessEventsUntil([this] { return closed; }));
    }
    EXPECT_TRUE(log.calls.contains("hardware write"));
    EXPECT_EQ(ReadFile(Path("Settings/HARDWARE.INI")), old);
    EXPECT_EQ(QDir(Path("Settings")).entryList(QDir::Files), QStringList({"HARDWARE.INI"}));
}

TEST_F(AppTest, RuntimeApplicationWithADamagedCompModClosesAndKeepsItsFiles) {
    const QByteArray damaged = ProjectBytes(2, true).left(30);
    WriteFile(Path("comp.mod"), damaged);
    WriteFile(Path("Settings/HARDWARE.INI"), "[old]\r\nkey=1\r\n");
    FakePanel* panel = nullptr;
    MainWindow& w = Start("motor", {}, FakeLinks(log, &panel));
    panel->autoSave = panel->dlgBtn = true;
    w.FirstShow();
    EXPECT_TRUE(closed);
    EXPECT_TRUE(errors.isEmpty());  // no message in run-time mode
    EXPECT_EQ(ReadFile(Path("comp.mod")), damaged);
    EXPECT_TRUE(IniFile(Path("Settings/HARDWARE.INI"), IniFile::Links::Followed).SectionExists("old"));
}

TEST_F(AppTest, RuntimeApplicationWhoseCompModLacksThePrefixSaysSoAndCloses) {
    // An ordinary project renamed to comp.mod, and one whose prefix is damaged in its last byte.
    QByteArray damagedPrefix = ProjectBytes(2, true);
    damagedPrefix[CompModPrefix().size() - 1] = 'x';
    for (const QByteArray& bytes : {ProjectBytes(2, false), damagedPrefix}) {
        WriteFile(Path("comp.mod"), bytes);
        FakePanel* panel = nullptr;
        MainWindow& w = Start("motor", {}, FakeLinks(log, &panel));
        panel->autoSave = panel->dlgBtn = true;
        w.FirstShow();
        EXPECT_TRUE(closed);
        EXPECT_FALSE(SimRunning);
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].contains("comp.mod"));
        EXPECT_TRUE(errors[0].contains(NotARuntimeProjectText()));
        EXPECT_EQ(ReadFile(Path("comp.mod")), bytes);  // not written back
        window.reset();
        ResetGlobals();
        errors.clear();
        closed = false;
    }
}

TEST_F(AppTest, CommandLineOpensTheJoinedNameAndRunStarts) {
    QDir().mkpath(Path("My Dir"));
    WriteFile(Path("My Dir/My Project.prj"), ProjectBytes(1, false));
    {
        MainWindow& w = Start("zenvarit40", {Path("My"), "Dir/My", "Project.prj", "/run"});
        w.FirstShow();
        EXPECT_EQ(w.CurrentFileName(), Path("My Dir/My Project.prj"));
        EXPECT_EQ(w.windowTitle(), "Zenvarit 4.0 - [" + Path("My Dir/My Project.prj") + "]");
        EXPECT_EQ(ProjectFolder, Path("My Dir/"));
        EXPECT_TRUE(SimRunning);
        const QByteArray backup = ReadFile(Path("Backup.prj"));
        ASSERT_GE(backup.size(), 5);
        EXPECT_EQ(backup.mid(3, 2), QByteArray("\x2A\x00", 2));
        // The backup did not rename the project.
        EXPECT_EQ(w.CurrentFileName(), Path("My Dir/My Project.prj"));
        w.CloseFromSignal();
        EXPECT_TRUE(ProcessEventsUntil([this] { return closed; }));
    }
    window.reset();
    QFile::remove(Path("Backup.prj"));
    closed = false;
    MainWindow& w = Start("zenvarit40", {Path("My"), "Dir/My", "Project.prj"});
    w.FirstShow();
    EXPECT_EQ(NonWireCount(w.MainSheet()), 2);
    EXPECT_FALSE(SimRunning);
    EXPECT_FALSE(QFile::exists(Path("Backup.prj")));
}

TEST_F(AppTest, ARunAfterAFailedOpenDoesNotStart) {
    MainWindow& w = Start("zenvarit40", {Path("missing.prj"), "/RUN"});
    w.FirstShow();
    EXPECT_EQ(errors.size(), 1);
    EXPECT_FALSE(SimRunning);
    EXPECT_FALSE(QFile::exists(Path("Backup.prj")));
}

TEST_F(AppTest, AFileThatCannotBeReadLeavesAnEmptyUnnamedProject) {
    const struct {
        const char* name;
        QByteArray bytes;
        const char* message;
    } cases[] = {
        {"unknown.prj", ProjectBytes(2, false, "TBTUnbekannt"),
         "Die Datei enthält die unbekannte Klasse \"TBTUnbekannt\" (bei Byte "},
        {"damaged.prj", ProjectBytes(2, false, "TBTAnd"),
         "Der Inhalt ist beschädigt oder unvollständig (bei Byte 229)."},
        {"missing.prj", {}, "Die Datei oder ihr Ordner existiert nicht."},
        {"short.prj", QByteArray("\0\0", 2), "Der Inhalt ist beschädigt oder unvollständig (bei Byte 0)."},
        {"cut.prj", ProjectBytes(3, false).left(40),
         "Der Inhalt ist beschädigt oder unvollständig (bei Byte "},
    };
    MainWindow& w = Start("zenvarit40", {}, FakeLinks(log));
    for (const auto& c : cases) {
        errors.clear();
        log.calls.clear();
        if (!c.bytes.isEmpty()) WriteFile(Path(c.name), c.bytes);
        EXPECT_FALSE(w.OpenProject(Path(c.name))) << c.name;
        EXPECT_EQ(w.MainSheet().ObjectCount(), 0) << c.name;
        EXPECT_EQ(w.CurrentFileName(), "") << c.name;
        EXPECT_EQ(w.windowTitle(), "Zenvarit 4.0");
        // The empty project's panel is shown, as for a new project, not left hidden.
        const QStringList panelShown = log.calls.filter(QRegularExpression("^fp (show|hide)$"));
        EXPECT_EQ(panelShown.isEmpty() ? QString() : panelShown.last(), "fp show") << c.name;
        ASSERT_EQ(errors.size(), 1) << c.name;
        // The box speaks the user's language: the reason is short and holds no words of the reader.
        EXPECT_TRUE(errors[0].startsWith("Die Datei \"" + Path(c.name) + "\" kann nicht gelesen werden:\n" +
                                         QString::fromUtf8(c.message)))
            << errors[0].toStdString();
    }
}

TEST_F(AppTest, SaveAndOpenAgain) {
    MainWindow& w = Start();
    w.MainSheet().AppendObject(MakeObject<TText>());
    w.MainSheet().AppendObject(MakeObject<TText>());
    const QString name = Path("Two.prj");
    ASSERT_TRUE(w.SaveProject(name));
    EXPECT_EQ(w.RecentProjects().value(0), name);
    const QByteArray bytes = ReadFile(name);
    EXPECT_EQ(bytes.mid(3, 2), QByteArray("\x2A\x00", 2));
    EXPECT_FALSE(bytes.startsWith(CompModPrefix()));

    // Byte 0 carries nothing; a bare name is taken from the working folder.
    QByteArray changed = bytes;
    changed[0] = 2;
    WriteFile(Path("Changed.prj"), changed);
    QDir::setCurrent(folder.path());
    answer = QMessageBox::No;
    ASSERT_TRUE(w.OpenProject("Changed.prj"));
    EXPECT_EQ(questions, 1);  // the sheet held objects
    EXPECT_EQ(w.MainSheet().ObjectCount(), 2);
    EXPECT_EQ(w.CurrentFileName(), Path("Changed.prj"));
    EXPECT_EQ(w.RecentProjects().mid(0, 2), QStringList({Path("Changed.prj"), name}));

    // Cancel keeps the project.
    answer = QMessageBox::Cancel;
    EXPECT_FALSE(w.OpenProject(name));
    EXPECT_EQ(w.CurrentFileName(), Path("Changed.prj"));

    // A file that cannot be written keeps the old one and says so.
    EXPECT_FALSE(w.SaveProject(Path("no/such/folder/x.prj")));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], "Die Datei \"" + Path("no/such/folder/x.prj") +
                             "\" kann nicht geschrieben werden:\nDie Datei oder ihr Ordner existiert nicht.");
    EXPECT_EQ(w.CurrentFileName(), Path("Changed.prj"));
}

// A file may hold wires that are not in normal form: here the wire from A to D and the one from
// B to C run along each other for 40 units, as the examples' wheel and counter once did.
// Opening tidies them as a whole, so what they join is what any later edit finds: deleting an
// unconnected component joins nothing more.
TEST_F(AppTest, OpeningSettlesWhatTheWiresJoinAndALaterDeleteKeepsIt) {
    MainWindow& w = Start();
    TPlatine& sheet = w.MainSheet();
    auto& a = CircuitBuilder::Add<TBTInverter>(sheet, {200, 200});
    auto& b = CircuitBuilder::Add<TBTInverter>(sheet, {200, 400});
    auto& c = CircuitBuilder::Add<TBTInverter>(sheet, {700, 200});
    auto& d = CircuitBuilder::Add<TBTInverter>(sheet, {700, 400});
    CircuitBuilder::Add<TBTInverter>(sheet, {200, 800});
    const auto at = [](const TBauteilPin& p) { return QPoint(p.X, p.Y); };
    const QPoint ao = at(a.Outputs[0]), bo = at(b.Outputs[0]), ci = at(c.Inputs[0]), di = at(d.Inputs[0]);
    ASSERT_EQ(ao.y(), ci.y());
    ASSERT_EQ(bo.y(), di.y());
    for (const auto& [p, q] : std::vector<std::pair<QPoint, QPoint>>{{ao, {440, ao.y()}},
                                                                     {{440, ao.y()}, {440, di.y()}},
                                                                     {{440, di.y()}, di},
                                                                     {bo, {480, bo.y()}},
                                                                     {{480, ci.y()}, {480, bo.y()}},
                                                                     {{480, ci.y()}, ci}})
        CircuitBuilder::Wire(sheet, p, q);
    const QString name = Path("Along.prj");
    ASSERT_TRUE(w.SaveProject(name));

    ASSERT_TRUE(w.OpenProject(name));
    const sheet_nets::PinNames names = sheet_nets::NamePins(w.MainSheet());
    const sheet_nets::Nets opened = sheet_nets::NetsOf(w.MainSheet(), names);
    EXPECT_EQ(w.MainSheet().SelectedCount(), 0);
    std::vector<TIOBauteil*> parts = sheet_nets::ComponentsOf(w.MainSheet());
    ASSERT_EQ(parts.size(), 5u);
    // The four pins the wires reach are one net now.
    EXPECT_TRUE(opened.count({names.at(&parts[0]->Outputs[0]), names.at(&parts[1]->Outputs[0]),
                              names.at(&parts[2]->Inputs[0]), names.at(&parts[3]->Inputs[0])}));
    sheet_nets::Nets kept = opened;
    kept.erase({names.at(&parts[4]->Inputs[0])});
    kept.erase({names.at(&parts[4]->Outputs[0])});
    w.MainSheet().SelectObject(parts[4], true);
    w.MainSheet().DeleteSelected();
    EXPECT_EQ(sheet_nets::NetsOf(w.MainSheet(), names), kept);
}

TEST_F(AppTest, WritesThatComeUpShortKeepTheOldFilesAndSayWhy) {
    MainWindow& w = Start();
    w.MainSheet().AppendObject(MakeObject<TText>());
    const QString name = Path("Kept.prj");
    ASSERT_TRUE(w.SaveProject(name));
    const QByteArray project = ReadFile(name);
    const QByteArray settings = ReadFile(Path("Settings/VELQAR.INI"));
    ASSERT_TRUE(QFile::copy(name, Path("Other.prj")));
    w.MainSheet().AppendObject(MakeObject<TText>());
    const QString cannot =
        QString::fromUtf8("\" kann nicht geschrieben werden:\nDie Datei überschreitet die erlaubte Grösse.");
    {
        // Each of these writes is cut by the file-size limit after a few bytes.
        const FileSizeLimit limit(16);
        // The project and the safety copy, which says nothing about a closed folder but does
        // about a full disk.
        EXPECT_FALSE(w.SaveProject(name));
        EXPECT_FALSE(w.SaveProject(Path("Backup.prj"), true));
        // The recent list of the settings changes when another project is opened.
        EXPECT_TRUE(w.OpenProject(Path("Other.prj")));
    }
    EXPECT_EQ(ReadFile(name), project);
    EXPECT_EQ(ReadFile(Path("Settings/VELQAR.INI")), settings);
    EXPECT_FALSE(QFile::exists(Path("Backup.prj")));
    // No half-written file is left; the lock file of the kept copies stays.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files),
              QStringList({"Backup.lock", "Kept.prj", "Other.prj"}));
    EXPECT_EQ(QDir(Path("Settings")).entryList(QDir::Files), QStringList({"VELQAR.INI"}));
    EXPECT_EQ(errors,
              QStringList({"Die Datei \"" + name + cannot, "Die Datei \"" + Path("Backup.prj") + cannot,
                           "Die Datei \"" + Path("Settings/VELQAR.INI") + cannot}));
}

TEST_F(AppTest, ASettingsFileThatCannotBeWrittenIsToldOnceUntilAWriteSucceeds) {
    for (const char* name : {"a.prj", "b.prj", "c.prj", "d.prj"})
        WriteFile(Path(name), ProjectBytes(0, false));
    MainWindow& w = Start();
    w.FirstShow();
    // Each project entering the recent list writes the settings; cut short, the first failure
    // is told and the next one only kept in the error output.
    const struct {
        const char* project;
        bool cut;
        int told;
    } opens[] = {{"a.prj", true, 1}, {"b.prj", true, 1}, {"c.prj", false, 1}, {"d.prj", true, 2}};
    for (const auto& o : opens) {
        std::optional<FileSizeLimit> limit;
        if (o.cut) limit.emplace(16);
        ASSERT_TRUE(w.OpenProject(Path(o.project))) << o.project;
        EXPECT_EQ(errors.size(), o.told) << o.project;
    }
    EXPECT_EQ(IniFile(Path("Settings/VELQAR.INI"), IniFile::Links::Followed).ReadString("History", "D1", {}),
              Path("c.prj"));
}

TEST_F(AppTest, AnsweringYesWhenTheSaveFailsKeepsTheEditsAndTheOldFile) {
    WriteFile(Path("p.prj"), ProjectBytes(1, false));
    WriteFile(Path("other.prj"), ProjectBytes(3, false));
    const QByteArray before = ReadFile(Path("p.prj"));
    MainWindow& w = Start();
    w.FirstShow();
    ASSERT_TRUE(w.OpenProject(Path("p.prj")));
    w.MainSheet().AppendObject(MakeObject<TText>());
    const int edited = w.MainSheet().ObjectCount();
    answer = QMessageBox::Yes;
    // Every command that asks first acts as cancelled: nothing closes, resets or replaces the
    // project whose edits could not be written.
    const std::pair<const char*, std::function<void()>> commands[] = {
        {"close", [&w] { w.close(); }},
        {"new", [&w] { w.findChild<QAction*>("DateiNeu")->trigger(); }},
        {"open", [&w, this] { w.OpenProject(Path("other.prj")); }},
    };
    {
        const FileSizeLimit limit(16);
        for (const auto& [name, command] : commands) {
            errors.clear();
            command();
            ProcessEventsFor(50);
            EXPECT_FALSE(closed) << name;
            EXPECT_EQ(w.MainSheet().ObjectCount(), edited) << name;
            EXPECT_EQ(w.CurrentFileName(), Path("p.prj")) << name;
            EXPECT_EQ(errors.size(), 1) << name;
        }
    }
    EXPECT_EQ(questions, 3);
    EXPECT_EQ(ReadFile(Path("p.prj")), before);
    // Once the file can be written, Yes saves and the close goes on.
    w.close();
    EXPECT_TRUE(ProcessEventsUntil([this] { return closed; }));
    EXPECT_NE(ReadFile(Path("p.prj")), before);
}

TEST_F(AppTest, FormsBeyondTheScreenComeBackAfterOpening) {
    WriteFile(Path("p.prj"), ProjectBytes(0, false));
    MainWindow& w = Start();
    QWidget a, b, c;
    a.move(3000, 2000);
    b.move(3000, 2000);
    c.move(10, 10);
    ASSERT_TRUE(w.OpenProject(Path("p.prj")));
    QList<QPoint> moved{a.pos(), b.pos()};
    std::sort(moved.begin(), moved.end(), [](QPoint p, QPoint q) { return p.x() < q.x(); });
    EXPECT_EQ(moved, QList<QPoint>({QPoint(50, 50), QPoint(70, 70)}));
    EXPECT_EQ(c.pos(), QPoint(10, 10));
}

TEST_F(AppTest, ClosingWhileRunningStopsFirstAndClosesAsSoonAsTheStopHasEndedAskingOnce) {
    MainWindow& w = Start();
    w.MainSheet().AppendObject(MakeObject<TText>());
    w.FirstShow();
    w.StartSimulation();
    ASSERT_TRUE(SimRunning);
    answer = QMessageBox::No;
    EXPECT_TRUE(w.close());
    EXPECT_FALSE(SimRunning);
    EXPECT_TRUE(closed);
    EXPECT_EQ(questions, 1);
    EXPECT_TRUE(QFile::exists(Path("Settings/VELQAR.INI")));
}

TEST_F(AppTest, ACloseBySignalKeepsWhatCommandsEditedAndEachStartTellsWhereUntilTheyAreDropped) {
    // The project's own file as another writer left it: its header bytes differ from the
    // program's, so what an open reads is never byte for byte what it would write.
    QByteArray file = ProjectBytes(1, false);
    file[0] = 'X';
    file[1] = 'Y';
    const QString project = Path("p.prj");
    const QString backup = Path("Backup.prj");
    struct Case {
        const char* what;
        // Opens the project the session works on and does its work; returns that project.
        std::function<QString(MainWindow&)> session;
        // "Backup.prj" after the close: holds the edited project (else it is as before the close).
        bool backupHoldsEdits;
        // Where the edits are is told in the error output and at the next start.
        bool told;
        // The error output says they could not be kept.
        bool cannotKeep;
        // The kept copy that holds the edits, or would.
        const char* keptIn = "Backup.prj";
    };
    const Case cases[] = {
        {"opened only",
         [&](MainWindow& w) {
             EXPECT_TRUE(w.OpenProject(project));
             return project;
         },
         false, false, false},
        {"edited by a command",
         [&](MainWindow& w) {
             EXPECT_TRUE(w.OpenProject(project));
             DuplicateAll(w);
             return project;
         },
         true, true, false},
        {"edited, then saved",
         [&](MainWindow& w) {
             EXPECT_TRUE(w.OpenProject(project));
             DuplicateAll(w);
             EXPECT_TRUE(w.SaveUnderCurrentName());
             return project;
         },
         false, false, false},
        {"edited, then run: the start's copy holds the edits",
         [&](MainWindow& w) {
             EXPECT_TRUE(w.OpenProject(project));
             w.Allesauswhlen1Click();
             w.nachvornesetzen1Click();
             w.StartSimulation();
             EXPECT_TRUE(SimRunning);
             w.SB_StopClick();
             // Marks the start's copy: a close that wrote the project again would lose it.
             QFile copy(backup);
             EXPECT_TRUE(copy.open(QIODevice::Append));
             copy.write("start copy");
             return project;
         },
         false, true, false},
        {"the project is Backup.prj itself: the edits stay in it",
         [&](MainWindow& w) {
             EXPECT_TRUE(QFile::copy(project, backup));
             EXPECT_TRUE(w.OpenProject(backup));
             DuplicateAll(w);
             return backup;
         },
         true, true, false},
        {"the project is a link to Backup.prj",
         [&](MainWindow& w) {
             EXPECT_TRUE(QFile::copy(project, backup));
             EXPECT_TRUE(QFile::link(backup, Path("link.prj")));
             EXPECT_TRUE(w.OpenProject(Path("link.prj")));
             DuplicateAll(w);
             return Path("link.prj");
         },
         true, true, false},
        {"the project is another kept copy: the edits stay in it",
         [&](MainWindow& w) {
             EXPECT_TRUE(QFile::copy(project, Path("Backup-2.prj")));
             EXPECT_TRUE(w.OpenProject(Path("Backup-2.prj")));
             DuplicateAll(w);
             return Path("Backup-2.prj");
         },
         true, true, false, "Backup-2.prj"},
        {"a folder stands at Backup.prj: the edits go into the next copy",
         [&](MainWindow& w) {
             EXPECT_TRUE(QDir().mkpath(backup));
             EXPECT_TRUE(w.OpenProject(project));
             DuplicateAll(w);
             return project;
         },
         true, true, false, "Backup-2.prj"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(project, file);
        for (const QString& name :
             {backup, Path("Backup-2.prj"), Path("link.prj"), Path("Settings/VELQAR.INI")})
            QFile::remove(name);
        QDir(backup).removeRecursively();
        const QString kept = Path(QString::fromLatin1(c.keptIn));
        MainWindow& w = Start();
        w.FirstShow();
        const QString opened = c.session(w);
        const QByteArray projectBefore = ReadFile(opened);
        const QByteArray keptBefore = ReadFile(kept);
        const int objects = NonWireCount(w.MainSheet());
        testing::internal::CaptureStderr();
        w.CloseFromSignal();
        const bool ended = ProcessEventsUntil([this] { return closed; });
        const std::string errorOutput = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(ended);
        EXPECT_EQ(questions, 0);
        window.reset();
        closed = false;
        // The project's own file as it was, unless it is the kept copy itself.
        if (QFileInfo(opened).canonicalFilePath() != QFileInfo(kept).canonicalFilePath()) {
            EXPECT_EQ(ReadFile(opened), projectBefore);
        }
        if (c.backupHoldsEdits) {
            MainWindow& again = Start();
            EXPECT_TRUE(again.OpenProject(kept));
            EXPECT_EQ(NonWireCount(again.MainSheet()), objects);
            window.reset();
        } else {
            EXPECT_EQ(ReadFile(kept), keptBefore);
        }
        const bool saysKept = errorOutput.find("stehen in \"" + kept.toStdString()) != std::string::npos;
        EXPECT_EQ(saysKept, c.told) << errorOutput;
        EXPECT_EQ(errorOutput.find("konnten nicht") != std::string::npos, c.cannotKeep) << errorOutput;
        // The next starts of the editor: each tells where the edits are until a box's answer
        // drops them.
        const struct {
            const char* what;
            MainWindow::KeptAnswer answer;
            bool tells;
        } starts[] = {{"answered Later", MainWindow::KeptAnswer::Later, c.told},
                      {"answered Discard", MainWindow::KeptAnswer::Drop, c.told},
                      {"after the drop", MainWindow::KeptAnswer::Later, false}};
        for (const auto& [what, answer, tells] : starts) {
            keptTold.clear();
            keptAnswer = answer;
            Start().FirstShow();
            const QStringList expected =
                tells ? QStringList{QStringLiteral("Die nicht gespeicherten Änderungen an \"") + opened +
                                    QStringLiteral("\" stehen in \"") + kept + QStringLiteral("\".")}
                      : QStringList{};
            EXPECT_EQ(keptTold, expected) << what;
            window.reset();
        }
        keptAnswer = MainWindow::KeptAnswer::Later;
    }
}

TEST_F(AppTest, WindowsOfOneProgramFolderKeepTheirEditsApartAndEachStartTellsEachUntilDropped) {
    // While this window works, another window of the program folder ends by signal: its edits
    // are in "Backup.prj" and in the note, which this window read before. This window's run
    // and its close by signal keep its own edits in "Backup-2.prj"; the note holds both, and
    // the next start tells both, one box each. The note keeps them until they are dropped
    // (any other answer, a kill or a lost display while a box is shown leaves them to the next
    // start), and while the boxes are shown no other window tells them or writes over them.
    WriteFile(Path("p.prj"), ProjectBytes(1, false));
    const QString other = Path("other.prj");
    MainWindow& w = Start();
    w.FirstShow();
    const QByteArray othersEdits = ProjectBytes(5, false);
    WriteFile(Path("Backup.prj"), othersEdits);
    {
        IniFile note(Path("Settings/VELQAR.INI"), IniFile::Links::Followed);
        KeptCopies::WriteEntry(note, {1, other});
        ASSERT_TRUE(SaveIni(note));
    }
    ASSERT_TRUE(w.OpenProject(Path("p.prj")));
    w.StartSimulation();
    EXPECT_TRUE(SimRunning);
    w.SB_StopClick();
    EXPECT_EQ(ReadFile(Path("Backup.prj")), othersEdits) << "the run's start wrote over the other's edits";
    EXPECT_TRUE(QFile::exists(Path("Backup-2.prj")));
    EXPECT_EQ(w.RecentProjects().value(0), Path("p.prj")) << "a numbered kept copy entered the recent list";
    DuplicateAll(w);
    const int edited = NonWireCount(w.MainSheet());
    testing::internal::CaptureStderr();
    w.CloseFromSignal();
    EXPECT_TRUE(ProcessEventsUntil([this] { return closed; }));
    const std::string errorOutput = testing::internal::GetCapturedStderr();
    window.reset();
    EXPECT_NE(errorOutput.find("stehen in \"" + Path("Backup-2.prj").toStdString()), std::string::npos)
        << errorOutput;
    EXPECT_EQ(ReadFile(Path("Backup.prj")), othersEdits);
    {
        MainWindow& again = Start();
        ASSERT_TRUE(again.OpenProject(Path("Backup-2.prj")));
        EXPECT_EQ(NonWireCount(again.MainSheet()), edited);
        window.reset();
    }
    const QStringList told{QStringLiteral("Die nicht gespeicherten Änderungen an \"") + other +
                               QStringLiteral("\" stehen in \"") + Path("Backup.prj") + QStringLiteral("\"."),
                           QStringLiteral("Die nicht gespeicherten Änderungen an \"") + Path("p.prj") +
                               QStringLiteral("\" stehen in \"") + Path("Backup-2.prj") +
                               QStringLiteral("\".")};
    const struct {
        const char* what;
        MainWindow::KeptAnswer answer;
        QStringList told;
    } starts[] = {{"answered Later", MainWindow::KeptAnswer::Later, told},
                  {"answered Discard", MainWindow::KeptAnswer::Drop, told},
                  {"after the drops", MainWindow::KeptAnswer::Later, {}}};
    for (const auto& start : starts) {
        SCOPED_TRACE(start.what);
        QStringList shown;
        MainWindow& next = Start();
        next.AskKeptEdits = [&](const QString& text, bool) {
            shown << text;
            // What a kill leaves, and a window started beside this one while the box is shown.
            KeptCopies beside(AppFolder, Path("Settings/VELQAR.INI"));
            const std::vector<KeptCopies::Entry> note = beside.NoteOnDisk();
            const int copy = int(shown.size());
            EXPECT_TRUE(std::any_of(note.begin(), note.end(), [copy](const KeptCopies::Entry& e) {
                return e.Copy == copy;
            })) << "taken out of the note before it was answered";
            EXPECT_FALSE(beside.HoldToTell(1)) << "it would tell them again";
            EXPECT_FALSE(beside.HoldToTell(2)) << "it would tell them again";
            EXPECT_EQ(beside.OwnCopy(), 3) << "it would write over them";
            return start.answer;
        };
        next.FirstShow();
        EXPECT_EQ(shown, start.told);
        window.reset();
    }
}

TEST_F(AppTest, EditsAreKeptAMomentAfterTheyAreMadeAndToldUnlessSavedOrDropped) {
    // A session on p.prj (one label, one component) whose kept write follows a moment after
    // the last edit, never during a drag, and is no save: the edit mark, the caption and the
    // recent list stay. Then the session ends: killed (destroyed without a close, as a kill,
    // a crash or a lost display end it) or closed. The next start tells where the edits are
    // only when they were neither saved nor dropped, and the copy holds them.
    const QString project = Path("p.prj");
    const QString settings = Path("Settings/VELQAR.INI");
    // Kept: the note names the copy, and the write into it has ended.
    const auto noted = [&] { return !NoteIn(settings).empty() && window && !window->KeptWriteUnderway(); };
    struct Case {
        const char* what;
        std::function<void(MainWindow&)> session;
        // Labels in "Backup.prj" told at the next start; 0: nothing told.
        int told;
        // The box says that the newest edits are not among them.
        bool newestLost = false;
    };
    const Case cases[] = {
        {"edited, then killed",
         [&](MainWindow& w) {
             DuplicateAll(w);
             EXPECT_TRUE(ProcessEventsUntil(noted));
         },
         2},
        {"edited again after the kept write, then killed",
         [&](MainWindow& w) {
             DuplicateAll(w);
             EXPECT_TRUE(ProcessEventsUntil(noted));
             // The copies dropped where they hang, then duplicated again.
             w.MainSheet().EditMode = 1;
             w.MainSheet().Dragging = false;
             DuplicateAll(w);
             EXPECT_TRUE(ProcessEventsUntil([&] { return LabelsIn(Path("Backup.prj")) == 4; }));
         },
         4},
        {"edited, then a drag held: kept during it, then killed",
         [&](MainWindow& w) {
             DuplicateAll(w);
             // The copies hang at the cursor; then a move of them by the mouse, under way: the
             // edit before it does not wait for its end.
             w.MainSheet().EditMode = 1;
             w.MainSheet().Dragging = true;
             EXPECT_TRUE(ProcessEventsUntil(noted));
             w.MainSheet().Dragging = false;
         },
         2},
        {"edited, kept, then saved, then killed",
         [&](MainWindow& w) {
             DuplicateAll(w);
             EXPECT_TRUE(ProcessEventsUntil(noted));
             EXPECT_TRUE(w.SaveUnderCurrentName());
             EXPECT_FALSE(noted());
         },
         0},
        {"edited, kept, then closed answering No",
         [&](MainWindow& w) {
             DuplicateAll(w);
             EXPECT_TRUE(ProcessEventsUntil(noted));
             answer = QMessageBox::No;
             w.close();
             EXPECT_TRUE(closed);
         },
         0},
        // A kept write ends after the window's next turn of its event loop, and a large
        // project's takes a while: the edits may be saved or dropped before it has ended.
        {"edited, saved while the kept write was under way, then killed",
         [&](MainWindow& w) {
             DuplicateAll(w);
             w.KeptWriteDue();
             EXPECT_TRUE(w.SaveUnderCurrentName());
             w.FinishKeptWrite();
             EXPECT_FALSE(noted());
         },
         0},
        // The copy saved by hand is the file the kept write writes: the save's newer bytes
        // must land last.
        {"Backup.prj opened by hand, edited, saved while its kept write was under way, then killed",
         [&](MainWindow& w) {
             WriteFile(Path("Backup.prj"), ProjectBytes(1, false));
             ASSERT_TRUE(w.OpenProject(Path("Backup.prj")));
             DuplicateAll(w);
             w.KeptWriteDue();
             w.MainSheet().EditMode = 1;
             w.MainSheet().Dragging = false;
             DuplicateAll(w);
             EXPECT_TRUE(w.SaveUnderCurrentName());
             EXPECT_FALSE(w.KeptWriteUnderway()) << "the save did not wait for the kept write";
             EXPECT_EQ(LabelsIn(Path("Backup.prj")), 4);
         },
         0},
        {"edited, another project opened answering No while the kept write was under way, then killed",
         [&](MainWindow& w) {
             DuplicateAll(w);
             w.KeptWriteDue();
             answer = QMessageBox::No;
             EXPECT_TRUE(w.OpenProject(Path("other.prj")));
             w.FinishKeptWrite();
             EXPECT_FALSE(noted());
         },
         0},
        {"edited, kept, edited again, that write cut short by a full disk, then killed",
         [&](MainWindow& w) {
             DuplicateAll(w);
             EXPECT_TRUE(ProcessEventsUntil(noted));
             w.MainSheet().EditMode = 1;
             w.MainSheet().Dragging = false;
             // Far larger than the settings file, which takes the note of the failure.
             for (int i = 0; i < 3000; ++i) w.MainSheet().AppendObject(MakeObject<TText>());
             w.Allesauswhlen1Click();
             w.nachvornesetzen1Click();
             {
                 const FileSizeLimit limit(32 * 1024);
                 w.KeptWriteDue();
                 w.FinishKeptWrite();
             }
             EXPECT_EQ(errors.size(), 1) << "a full disk is told";
             errors.clear();
         },
         2, true},
        // The pieces a wire's clicks placed are whole edits; only the end at the mouse is not.
        {"a wire drawn, kept while its next piece follows the mouse, then killed",
         [&](MainWindow& w) {
             TPlatine& sheet = w.MainSheet();
             sheet.EditMode = 2;
             for (const QPoint click : {QPoint(1000, 5000), QPoint(3000, 5000)}) {
                 sheet.Editor().MouseDown(Qt::LeftButton, {}, click);
                 sheet.Editor().MouseUp(Qt::LeftButton, {}, click);
             }
             sheet.Editor().MouseMove({}, {3000, 7000});
             EXPECT_TRUE(ProcessEventsUntil(noted));
             EXPECT_TRUE(sheet.Dragging) << "the wire is no longer being drawn";
         },
         1},
        {"opened only, then killed",
         [&](MainWindow&) {
             ProcessEventsFor(400);
             EXPECT_FALSE(QFile::exists(Path("Backup.prj")));
         },
         0},
    };
    WriteFile(Path("other.prj"), ProjectBytes(3, false));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(project, ProjectBytes(1, false));
        for (const QString& name : {Path("Backup.prj"), settings}) QFile::remove(name);
        MainWindow& w = Start();
        w.SetKeptWriteDelayMs(50);
        w.FirstShow();
        ASSERT_TRUE(w.OpenProject(project));
        const QString caption = w.windowTitle();
        const QStringList recent = w.RecentProjects();
        c.session(w);
        if (!closed && w.CurrentFileName() == project) {
            EXPECT_EQ(w.windowTitle(), caption);
            EXPECT_EQ(w.RecentProjects(), recent);
            EXPECT_EQ(w.HoldsEdits(), c.told > 0);
        }
        window.reset();
        closed = false;
        keptTold.clear();
        Start().FirstShow();
        QString expected = QStringLiteral("Die nicht gespeicherten Änderungen an \"") + project +
                           QStringLiteral("\" stehen in \"") + Path("Backup.prj") + QStringLiteral("\".");
        if (c.newestLost)
            expected +=
                QStringLiteral("\nDie neuesten Änderungen konnten nicht gesichert werden: sie fehlen dort.");
        EXPECT_EQ(keptTold, c.told ? QStringList{expected} : QStringList{});
        if (c.told) {
            EXPECT_EQ(LabelsIn(Path("Backup.prj")), c.told);
        }
        window.reset();
    }
}

TEST_F(AppTest, KeptEditsTakenBackFromTheBoxAreTheirProjectUntilSavedOrDropped) {
    // Two earlier windows kept their edits: a.prj's (five labels) in "Backup.prj", b.prj's in
    // "Backup-2.prj". The editor starts on p.prj; "Öffnen" in the first box opens a.prj's edits
    // instead, and the second box no longer offers to open. The window shows a.prj with the
    // edits unsaved, and the recent list names a.prj, never the copy. The copy stays held and
    // noted as a.prj's edits until the window saves them (Save writes a.prj; where a.prj is
    // gone, Save asks a name) or drops them; a kill or a close by signal while they are shown
    // leaves both copies to the next start, still under a.prj's name.
    const QString settings = Path("Settings/VELQAR.INI");
    const QString copy1 = Path("Backup.prj"), copy2 = Path("Backup-2.prj");
    const KeptCopies::Entry a{1, Path("a.prj")}, b{2, Path("b.prj")};
    WriteFile(Path("p.prj"), ProjectBytes(1, false));
    struct Case {
        const char* what;
        // a.prj exists (with one label).
        bool projectExists;
        // What the user does once the copy is open; the window is then killed, unless closed.
        std::function<void(MainWindow&)> then;
        std::vector<KeptCopies::Entry> noted;
        // The labels a.prj holds at the end (0: none there); "Backup.prj" keeps its five.
        int savedLabels = 0;
    };
    const Case cases[] = {
        {"nothing", true, [](MainWindow&) {}, {a, b}, 1},
        {"saved with Save",
         true,
         [this](MainWindow& w) {
             EXPECT_TRUE(w.SaveUnderCurrentName());
             EXPECT_EQ(w.ShownCopy(), 0) << "the copy is still held";
         },
         {b},
         5},
        {"its project gone, saved with Save under a name chosen",
         false,
         [this](MainWindow& w) {
             ChooseInNextFileDialog(Path("mine.prj"));
             EXPECT_TRUE(w.SaveUnderCurrentName());
             EXPECT_EQ(LabelsIn(Path("mine.prj")), 5);
             EXPECT_EQ(w.CurrentFileName(), Path("mine.prj"));
         },
         {b}},
        {"saved under a name of the user's",
         true,
         [this](MainWindow& w) { EXPECT_TRUE(w.SaveProject(Path("mine.prj"))); },
         {b},
         1},
        {"closed answering No",
         true,
         [this](MainWindow& w) {
             answer = QMessageBox::No;
             w.close();
             EXPECT_TRUE(closed);
         },
         {b},
         1},
        {"another project opened answering No",
         true,
         [this](MainWindow& w) {
             answer = QMessageBox::No;
             EXPECT_TRUE(w.OpenProject(Path("p.prj")));
         },
         {b},
         1},
        {"edited, then closed by signal",
         true,
         [this](MainWindow& w) {
             DuplicateAll(w);
             w.CloseFromSignal();
             EXPECT_TRUE(ProcessEventsUntil([this] { return closed; }));
             EXPECT_EQ(LabelsIn(Path("Backup.prj")), 10);
         },
         {a, b},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(copy1, ProjectBytes(5, false));
        WriteFile(copy2, ProjectBytes(3, false));
        QFile::remove(Path("a.prj"));
        if (c.projectExists) {
            WriteFile(Path("a.prj"), ProjectBytes(1, false));
            // Edited after it was last saved.
            SetWrittenAt(Path("a.prj"), -100);
        }
        QFile::remove(settings);
        {
            IniFile note(settings, IniFile::Links::Followed);
            KeptCopies::WriteEntry(note, a);
            KeptCopies::WriteEntry(note, b);
            ASSERT_TRUE(SaveIni(note));
        }
        MainWindow& w = Start(QStringLiteral("zenvarit40"), {Path("p.prj"), QStringLiteral("/RUN")});
        std::vector<bool> offered;
        w.AskKeptEdits = [&offered](const QString&, bool canOpen) {
            offered.push_back(canOpen);
            return canOpen ? MainWindow::KeptAnswer::Open : MainWindow::KeptAnswer::Later;
        };
        w.FirstShow();
        EXPECT_EQ(offered, (std::vector<bool>{true, false}));
        EXPECT_EQ(w.CurrentFileName(), a.Project);
        EXPECT_TRUE(w.windowTitle().endsWith(QStringLiteral("a.prj]"))) << w.windowTitle().toStdString();
        EXPECT_TRUE(w.HoldsEdits()) << "the edits taken back count as saved";
        EXPECT_EQ(w.RecentProjects().value(0), a.Project);
        EXPECT_FALSE(w.RecentProjects().join(u'|').contains(QStringLiteral("Backup")));
        EXPECT_EQ(w.ShownCopy(), 1);
        EXPECT_EQ(LabelsIn(copy1), 5);
        EXPECT_EQ(NonWireCount(w.MainSheet()), 6);
        EXPECT_FALSE(SimRunning) << "the project of the command line runs";
        EXPECT_EQ(NoteIn(settings), (std::vector<KeptCopies::Entry>{a, b}));
        c.then(w);
        window.reset();
        closed = false;
        EXPECT_EQ(NoteIn(settings), c.noted);
        EXPECT_EQ(LabelsIn(Path("a.prj")), c.savedLabels);
        EXPECT_EQ(LabelsIn(copy2), 3);
        QFile::remove(Path("mine.prj"));
    }
}

TEST_F(AppTest, TheStartTellsOnlyKeptCopiesThatExistAndADamagedNoteOnce) {
    // What the start finds of kept edits: the note's entries and the copies in the program
    // folder. A copy the note names that is gone is not told, and its entry goes. A note that
    // cannot be read whole (judged from the file's bytes: the reader skips what it cannot parse
    // and stops at a zero byte) is said once: every copy it does not name, "Backup.prj" too, is
    // told as edits of an unknown project and noted, so that no window writes over it before
    // the user has answered; so is one whose entry was cut short. Two starts, each box answered
    // "Später": the second tells the same copies, and says nothing more of the note.
    const QString settings = Path("Settings/VELQAR.INI");
    const QByteArray pathA = Path("a.prj").toUtf8(), pathB = Path("b.prj").toUtf8();
    const KeptCopies::Entry a{1, Path("a.prj")}, b{2, Path("b.prj")};
    const auto unknown = [](int copy) { return KeptCopies::Entry{copy, QString(), false, true}; };
    const auto copyFile = [this](int copy) {
        return Path(copy == 1 ? QStringLiteral("Backup.prj") : QStringLiteral("Backup-%1.prj").arg(copy));
    };
    const auto told = [&](const KeptCopies::Entry& e) {
        const QString copy = copyFile(e.Copy);
        if (e.ProjectUnknown)
            return QStringLiteral(
                       "Nicht gespeicherte Änderungen eines unbekannten Projekts stehen in \"%1\".")
                .arg(copy);
        return e.Project.isEmpty()
                   ? QStringLiteral("Die nicht gespeicherte Schaltung steht in \"%1\".").arg(copy)
                   : QStringLiteral("Die nicht gespeicherten Änderungen an \"%1\" stehen in \"%2\".")
                         .arg(e.Project, copy);
    };
    const QByteArray history = "[History]\r\nD1=" + pathA + "\r\n";
    struct Case {
        const char* what;
        // The settings file as the start finds it.
        QByteArray file;
        std::vector<int> copies;
        std::vector<KeptCopies::Entry> tells;
        bool damaged;
    };
    const Case cases[] = {
        {"a copy noted is gone",
         "[Backup]\r\nKeptEdits=" + pathA + "\r\nKeptEdits2=" + pathB + "\r\n",
         {1},
         {a},
         false},
        {"a key the note never writes",
         "[Backup]\r\nKeptEdits=" + pathA + "\r\nKeptEdit3=" + pathB + "\r\n",
         {1, 3},
         {a, unknown(3)},
         true},
        {"a mark of lost edits without its copy",
         "[Backup]\r\nKeptEdits3Lost=1\r\n",
         {3},
         {unknown(3)},
         true},
        {"a mark of lost edits that is not set",
         "[Backup]\r\nKeptEdits=" + pathA + "\r\nKeptEditsLost=0\r\n",
         {1, 3},
         {a, unknown(3)},
         true},
        {"a whole note",
         history + "[Backup]\r\nKeptEdits=" + pathA + "\r\nKeptEdits2=" + pathB + "\r\n",
         {1, 2, 3},
         {a, b},
         false},
        {"a line without \"=\" in another section is none of the note's",
         "[OPTIONS]\r\nRASTER\r\n[Backup]\r\nKeptEdits=" + pathA + "\r\n",
         {1, 3},
         {a},
         false},
        {"the file cut inside a key",
         history + "[Backup]\r\nKeptEdits2=" + pathB + "\r\nKeptEd",
         {1, 2},
         {unknown(1), b},
         true},
        {"the header without its bracket",
         history + "[Backup\r\nKeptEdits=" + pathA + "\r\nKeptEdits2=" + pathB + "\r\n",
         {1, 2},
         {unknown(1), unknown(2)},
         true},
        {"the header renamed",
         history + "[Sicherung]\r\nKeptEdits=" + pathA + "\r\n",
         {1},
         {unknown(1)},
         true},
        {"a key without its \"=\"",
         history + "[Backup]\r\nKeptEdits " + pathA + "\r\n",
         {1},
         {unknown(1)},
         true},
        {"the whole file zero bytes",
         QByteArray(history.size() + 60, '\0'),
         {1, 2},
         {unknown(1), unknown(2)},
         true},
        {"the file empty", QByteArray(), {1}, {unknown(1)}, true},
        {"a project's name cut short",
         history + "[Backup]\r\nKeptEdits=" + pathA + "\r\nKeptEdits2=" + pathB.chopped(2),
         {1, 2},
         {a, unknown(2)},
         true},
        {"a name cut short by a zero byte",
         history + "[Backup]\r\nKeptEdits=" + pathA.chopped(2) + QByteArray(40, '\0'),
         {1},
         {unknown(1)},
         true},
        {"bytes that are no text", "[Backup]\r\nKeptEdits=" + pathA + "\x01\r\n", {1}, {unknown(1)}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const int copy : {1, 2, 3}) QFile::remove(copyFile(copy));
        for (const int copy : c.copies) WriteFile(copyFile(copy), ProjectBytes(copy, false));
        WriteFile(settings, c.file);
        QStringList expected;
        for (const KeptCopies::Entry& e : c.tells) expected << told(e);
        for (const int start : {1, 2}) {
            SCOPED_TRACE(start);
            keptTold.clear();
            errors.clear();
            MainWindow& w = Start();
            w.FirstShow();
            EXPECT_EQ(keptTold, expected);
            EXPECT_EQ(errors.size(), c.damaged && start == 1 ? 1 : 0) << errors.join(u'\n').toStdString();
            EXPECT_EQ(NoteIn(settings), c.tells);
            // An edit kept now goes to a copy nobody told.
            WriteFile(Path("p.prj"), ProjectBytes(1, false));
            ASSERT_TRUE(w.OpenProject(Path("p.prj")));
            w.SetKeptWriteDelayMs(10);
            DuplicateAll(w);
            EXPECT_TRUE(ProcessEventsUntil([&] { return NoteIn(settings).size() == c.tells.size() + 1; }));
            for (const KeptCopies::Entry& e : c.tells) {
                EXPECT_EQ(LabelsIn(copyFile(e.Copy)), e.Copy)
                    << "written over: " << copyFile(e.Copy).toStdString();
            }
            window.reset();
            // The edit's copy leaves the note again for the next start.
            std::vector<KeptCopies::Entry> note = NoteIn(settings);
            IniFile ini(settings, IniFile::Links::Followed);
            for (const KeptCopies::Entry& e : note)
                if (e.Project == Path("p.prj")) {
                    KeptCopies::EraseEntry(ini, e);
                    QFile::remove(copyFile(e.Copy));
                }
            ASSERT_TRUE(SaveIni(ini));
        }
    }
}

TEST_F(AppTest, KeptEditsOlderThanASaveOfTheirProjectAreSaidSoAndSavingThemOverItAsks) {
    // a.prj's edits (five labels) were kept in "Backup.prj" a while ago. When a.prj was saved
    // after that (before the start, or from another window while the edits are shown), the box
    // says so, and Save asks before the older edits replace the newer file: Cancel writes
    // nothing and keeps them noted; "Ersetzen" writes a.prj; "Speichern unter" writes the name
    // chosen. Either save takes them out of the note, or says why it cannot.
    const QString settings = Path("Settings/VELQAR.INI");
    const QString copy = Path("Backup.prj"), project = Path("a.prj");
    const KeptCopies::Entry a{1, project};
    const QString told =
        QStringLiteral("Die nicht gespeicherten Änderungen an \"%1\" stehen in \"%2\".").arg(project, copy);
    const QString newer =
        told + QStringLiteral(
                   "\n\"%1\" wurde gespeichert, nachdem diese Änderungen gesichert wurden: die Datei "
                   "ist neuer als sie.")
                   .arg(project);
    using Answer = MainWindow::NewerAnswer;
    struct Case {
        const char* what;
        // Seconds from now a.prj was written (the copy was kept 100 s ago).
        int projectWritten;
        // a.prj is written again while the edits are shown, as another window's save does.
        bool savedMeanwhile;
        Answer answer;
        QString box;
        bool asked;
        // Labels in a.prj and in mine.prj after the save; the edits still noted.
        int projectLabels, mineLabels;
        bool noted;
        // The settings file cannot be written when the edits are saved.
        bool settingsClosed = false;
    };
    const Case cases[] = {
        {"the project older than its kept edits", -200, false, Answer::Cancel, told, false, 5, 0, false},
        {"saved after they were kept: Cancel", -10, false, Answer::Cancel, newer, true, 1, 0, true},
        {"saved after they were kept: replace it", -10, false, Answer::Replace, newer, true, 5, 0, false},
        {"saved after they were kept: another name", -10, false, Answer::SaveAs, newer, true, 1, 5, false},
        {"saved by another window while they are shown", -200, true, Answer::Cancel, told, true, 1, 0, true},
        {"replaced, the settings cannot be written", -10, false, Answer::Replace, newer, true, 5, 0, true,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(copy, ProjectBytes(5, false));
        SetWrittenAt(copy, -100);
        WriteFile(project, ProjectBytes(1, false));
        SetWrittenAt(project, c.projectWritten);
        WriteNote(settings, {a});
        QFile::remove(Path("mine.prj"));
        keptTold.clear();
        errors.clear();
        newerAsked.clear();
        keptAnswer = MainWindow::KeptAnswer::Open;
        newerAnswer = c.answer;
        MainWindow& w = Start();
        w.FirstShow();
        EXPECT_EQ(keptTold, QStringList{c.box});
        ASSERT_EQ(w.CurrentFileName(), project);
        if (c.savedMeanwhile) SetWrittenAt(project, 10);
        if (c.settingsClosed) {
            QFile::remove(settings);
            QDir().mkpath(settings);
        }
        if (c.answer == Answer::SaveAs) ChooseInNextFileDialog(Path("mine.prj"));
        EXPECT_EQ(w.SaveUnderCurrentName(), !c.asked || c.answer != Answer::Cancel);
        EXPECT_EQ(newerAsked.size(), c.asked ? 1 : 0);
        if (c.asked) {
            EXPECT_TRUE(
                newerAsked.value(0).startsWith(QStringLiteral("\"%1\" wurde gespeichert").arg(project)))
                << newerAsked.value(0).toStdString();
        }
        EXPECT_EQ(LabelsIn(project), c.projectLabels);
        EXPECT_EQ(LabelsIn(Path("mine.prj")), c.mineLabels);
        EXPECT_EQ(w.HoldsEdits(), c.answer == Answer::Cancel && c.asked);
        const bool saysStillNoted = errors.join(u'\n').contains(
            QStringLiteral(
                "Die Änderungen sind gespeichert, aber \"%1\" kann nicht geschrieben werden: der nächste "
                "Start bietet die älteren Änderungen in \"%2\" wieder an.")
                .arg(settings, copy));
        EXPECT_EQ(saysStillNoted, c.settingsClosed) << errors.join(u'\n').toStdString();
        window.reset();
        if (c.settingsClosed) {
            QDir(settings).removeRecursively();
        } else {
            EXPECT_EQ(NoteIn(settings),
                      c.noted ? std::vector<KeptCopies::Entry>{a} : std::vector<KeptCopies::Entry>{});
        }
    }
    keptAnswer = MainWindow::KeptAnswer::Later;
}

TEST_F(AppTest, OpenFromTheBoxOpensTheEditsOrSaysWhyAndGoesOnWithTheProjectGiven) {
    // The editor starts on p.prj and the box's "Öffnen" is pressed. A copy deleted while its box
    // is shown is said to be gone, in the box's words, and p.prj opens. No numbered kept copy
    // becomes the current file or a recent entry: edits whose project is a kept copy (one
    // opened by hand) open as an unnamed circuit, as do those of an unknown project, and Save
    // asks a name; "Backup.prj" keeps the edits made in it as itself.
    const QString settings = Path("Settings/VELQAR.INI");
    const QString backup = Path("Backup.prj"), backup2 = Path("Backup-2.prj");
    WriteFile(Path("p.prj"), ProjectBytes(1, false));
    struct Case {
        const char* what;
        KeptCopies::Entry entry;
        bool deleted;
        // What the window then shows; the error said.
        QString current;
        QString error;
    };
    const Case cases[] = {
        {"a copy deleted while its box is shown",
         {1, Path("a.prj")},
         true,
         Path("p.prj"),
         QStringLiteral(
             "Die nicht gespeicherten Änderungen an \"%1\" standen in \"%2\", das es nicht mehr gibt.")
             .arg(Path("a.prj"), backup)},
        {"an unknown project's copy deleted while its box is shown",
         {2, QString(), false, true},
         true,
         Path("p.prj"),
         QStringLiteral(
             "Nicht gespeicherte Änderungen eines unbekannten Projekts standen in \"%1\", das es nicht "
             "mehr gibt.")
             .arg(backup2)},
        {"a numbered copy of Backup.prj opened by hand", {2, backup}, false, QString(), QString()},
        {"a numbered copy whose edits were made in itself", {2, backup2}, false, QString(), QString()},
        {"edits of an unknown project", {2, QString(), false, true}, false, QString(), QString()},
        {"Backup.prj whose edits were made in itself", {1, backup}, false, backup, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(backup, ProjectBytes(5, false));
        WriteFile(backup2, ProjectBytes(5, false));
        WriteNote(settings, {c.entry});
        errors.clear();
        MainWindow& w = Start(QStringLiteral("zenvarit40"), {Path("p.prj")});
        const QString copy = c.entry.Copy == 1 ? backup : backup2;
        w.AskKeptEdits = [&](const QString&, bool) {
            if (c.deleted) QFile::remove(copy);
            return MainWindow::KeptAnswer::Open;
        };
        w.FirstShow();
        EXPECT_EQ(w.CurrentFileName(), c.current);
        EXPECT_EQ(errors, c.error.isEmpty() ? QStringList{} : QStringList{c.error});
        EXPECT_FALSE(w.RecentProjects().join(u'|').contains(QStringLiteral("Backup-"))) << "a numbered copy";
        if (c.deleted) {
            EXPECT_EQ(NonWireCount(w.MainSheet()), 2);
            EXPECT_TRUE(NoteIn(settings).empty()) << "a copy that is gone stays noted";
        } else {
            EXPECT_EQ(NonWireCount(w.MainSheet()), 6);
            EXPECT_EQ(w.ShownCopy(), c.entry.Copy);
            if (c.current.isEmpty()) {
                EXPECT_TRUE(w.HoldsEdits());
                // Saved under a name chosen: out of the note.
                ChooseInNextFileDialog(Path("mine.prj"));
                EXPECT_TRUE(w.SaveUnderCurrentName());
                EXPECT_EQ(LabelsIn(Path("mine.prj")), 5);
                EXPECT_TRUE(NoteIn(settings).empty());
                QFile::remove(Path("mine.prj"));
            }
        }
        window.reset();
    }
}

TEST_F(AppTest, EditsTakenBackFromACopyNotHeldLeaveTheNoteWithEveryCopyOfThemWhenSaved) {
    // "Backup.lock" is a folder: the copy taken back cannot be held, so the edits made in it are
    // kept in a copy the window creates, and both copies name p.prj. Saved, both leave the note:
    // the next start offers neither.
    const QString settings = Path("Settings/VELQAR.INI");
    QDir().mkpath(Path("Backup.lock"));
    WriteFile(Path("p.prj"), ProjectBytes(1, false));
    SetWrittenAt(Path("p.prj"), -200);
    WriteFile(Path("Backup-2.prj"), ProjectBytes(3, false));
    const KeptCopies::Entry taken{2, Path("p.prj")};
    WriteNote(settings, {taken});
    keptAnswer = MainWindow::KeptAnswer::Open;
    MainWindow& w = Start();
    w.SetKeptWriteDelayMs(10);
    w.FirstShow();
    ASSERT_EQ(w.CurrentFileName(), Path("p.prj"));
    EXPECT_EQ(w.ShownCopy(), 0) << "held without a lock";
    DuplicateAll(w);
    EXPECT_TRUE(ProcessEventsUntil([&] { return NoteIn(settings).size() == 2; }));
    EXPECT_EQ(NoteIn(settings), (std::vector<KeptCopies::Entry>{taken, {3, Path("p.prj")}}));
    EXPECT_TRUE(w.SaveUnderCurrentName());
    EXPECT_EQ(LabelsIn(Path("p.prj")), 6);
    EXPECT_TRUE(NoteIn(settings).empty());
    window.reset();
    keptTold.clear();
    keptAnswer = MainWindow::KeptAnswer::Later;
    Start().FirstShow();
    EXPECT_TRUE(keptTold.isEmpty()) << keptTold.join(u'\n').toStdString();
}

namespace {

// Takes from this thread, and the threads it starts, the rights by which root writes where
// the permissions forbid it, for the life of the object: a folder without write permission
// refuses root too.
class WithoutFileRights {
public:
    WithoutFileRights() {
        if (::syscall(SYS_capget, &header_, old_) != 0) return;
        __user_cap_data_struct reduced[2] = {old_[0], old_[1]};
        for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            reduced[cap / 32].effective &= ~(1u << (cap % 32));
        dropped_ = ::syscall(SYS_capset, &header_, reduced) == 0;
    }
    ~WithoutFileRights() {
        if (dropped_) ::syscall(SYS_capset, &header_, old_);
    }
    WithoutFileRights(const WithoutFileRights&) = delete;
    WithoutFileRights& operator=(const WithoutFileRights&) = delete;

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct old_[2]{};
    bool dropped_ = false;
};

// The folder `path` read-only for the life of the object, where this process may mount: a
// bind mount of it upon itself, remounted read-only.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& path) : path_(QFile::encodeName(path)) {
        if (::mount(path_.constData(), path_.constData(), nullptr, MS_BIND, nullptr) != 0) return;
        mounted_ = true;
        readOnly_ =
            ::mount(nullptr, path_.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    }
    ~ReadOnlyFolder() {
        if (mounted_) ::umount2(path_.constData(), MNT_DETACH);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
    bool ReadOnly() const { return readOnly_; }

private:
    QByteArray path_;
    bool mounted_ = false;
    bool readOnly_ = false;
};

}  // namespace

TEST_F(AppTest, AKeptWriteTheProgramFolderRefusesIsToldInABox) {
    // p.prj's edits were kept in "Backup.prj"; then the program folder refuses the next kept
    // write: its permissions no longer let the user write (EACCES), or it is mounted read-only
    // (EROFS). The user is told in a box, not only in the error output, and once in the
    // window's life.
    WriteFile(Path("p.prj"), ProjectBytes(1, false));
    bool mountTried = false;
    for (const bool readOnlyMount : {false, true}) {
        SCOPED_TRACE(readOnlyMount ? "EROFS" : "EACCES");
        for (const QString& name : {Path("Backup.prj"), Path("Settings/VELQAR.INI")}) QFile::remove(name);
        errors.clear();
        MainWindow& w = Start();
        w.SetKeptWriteDelayMs(10);
        w.FirstShow();
        ASSERT_TRUE(w.OpenProject(Path("p.prj")));
        DuplicateAll(w);
        EXPECT_TRUE(ProcessEventsUntil([&] { return LabelsIn(Path("Backup.prj")) == 2; }));
        {
            std::optional<WithoutFileRights> rights;
            std::optional<ReadOnlyFolder> mount;
            const QFile::Permissions before = QFile::permissions(folder.path());
            if (readOnlyMount) {
                mount.emplace(folder.path());
                mountTried = mount->ReadOnly();
                if (!mountTried) break;
            } else {
                rights.emplace();
                QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::ExeOwner);
            }
            for (int edit = 0; edit < 2; ++edit) {
                w.MainSheet().EditMode = 1;
                w.MainSheet().Dragging = false;
                DuplicateAll(w);
                w.KeptWriteDue();
                w.FinishKeptWrite();
            }
            QFile::setPermissions(folder.path(), before);
        }
        EXPECT_EQ(LabelsIn(Path("Backup.prj")), 2);
        const QStringList told = errors.filter(QDir::toNativeSeparators(Path("Backup.prj")));
        EXPECT_EQ(told.size(), 1) << errors.join(u'\n').toStdString();
        window.reset();
    }
    if (!mountTried) GTEST_SKIP() << "no right to mount a folder read-only here: EROFS untried";
}

TEST_F(AppTest, AFolderWhereNoCopyCanBeWrittenIsToldOnce) {
    // No copy can be had: no locks ("Backup.lock" is a folder) and every name a window could
    // create its copy under is taken. The first edit that cannot be kept says so in a box, once
    // the move under way has ended; the next ones say nothing more.
    QDir().mkpath(Path("Backup.lock"));
    for (int copy = 2; copy <= KeptCopies::kMaxCopies; ++copy)
        WriteFile(Path(QStringLiteral("Backup-%1.prj").arg(copy)), QByteArray());
    WriteFile(Path("p.prj"), ProjectBytes(1, false));
    MainWindow& w = Start();
    w.SetKeptWriteDelayMs(10);
    w.FirstShow();
    ASSERT_TRUE(w.OpenProject(Path("p.prj")));
    DuplicateAll(w);
    // A move under way: the box waits for its end, not to take the move from the user's hand.
    w.MainSheet().EditMode = 1;
    w.MainSheet().Dragging = true;
    w.KeptWriteDue();
    EXPECT_TRUE(errors.isEmpty()) << "told in the middle of a move";
    w.MainSheet().Dragging = false;
    EXPECT_TRUE(ProcessEventsUntil([&] { return !errors.isEmpty(); }));
    DuplicateAll(w);
    w.KeptWriteDue();
    EXPECT_EQ(errors,
              QStringList{QStringLiteral("Die nicht gespeicherten Änderungen konnten nicht in \"") +
                          QDir::toNativeSeparators(Path("")) + QStringLiteral("\" gesichert werden.")});
}

TEST_F(AppTest, AWindowHoldsTheKeptCopyItShows) {
    // "Backup.prj" holds five labels kept by an earlier session, told already. The window that
    // opens it holds it: another window's run and kept edits go to "Backup-2.prj", this
    // window's kept edits and its run go into "Backup.prj" itself, and a close by signal keeps
    // it noted, edited or not: its edits are saved nowhere else. Once the window shows another
    // project, the copy is free again.
    const QString settings = Path("Settings/VELQAR.INI");
    WriteFile(Path("p.prj"), ProjectBytes(1, false));
    for (const bool edit : {true, false}) {
        SCOPED_TRACE(edit ? "edited" : "unedited");
        WriteFile(Path("Backup.prj"), ProjectBytes(5, false));
        QFile::remove(settings);
        MainWindow& w = Start();
        w.SetKeptWriteDelayMs(50);
        w.FirstShow();
        ASSERT_TRUE(w.OpenProject(Path("Backup.prj")));
        EXPECT_EQ(w.ShownCopy(), 1);
        {
            KeptCopies other(AppFolder, settings);
            EXPECT_EQ(other.RunCopy(), 2) << "another window's run would write over it";
            EXPECT_FALSE(other.Hold(1));
        }
        if (edit) {
            DuplicateAll(w);
            EXPECT_TRUE(
                ProcessEventsUntil([&] { return !NoteIn(settings).empty() && !w.KeptWriteUnderway(); }));
            EXPECT_EQ(NoteIn(settings), (std::vector<KeptCopies::Entry>{{1, Path("Backup.prj")}}));
            EXPECT_EQ(LabelsIn(Path("Backup.prj")), 10);
        }
        w.StartSimulation();
        ASSERT_TRUE(SimRunning);
        w.SB_StopClick();
        EXPECT_EQ(LabelsIn(Path("Backup.prj")), edit ? 10 : 5) << "the run's copy is the copy shown";
        EXPECT_FALSE(QFile::exists(Path("Backup-2.prj")));
        w.CloseFromSignal();
        EXPECT_TRUE(ProcessEventsUntil([this] { return closed; }));
        window.reset();
        closed = false;
        EXPECT_EQ(NoteIn(settings), (std::vector<KeptCopies::Entry>{{1, Path("Backup.prj")}}));
    }
    // Shown, then another project opened (its edits dropped): given back, and not told.
    QFile::remove(settings);
    MainWindow& w = Start();
    w.SetKeptWriteDelayMs(50);
    w.FirstShow();
    ASSERT_TRUE(w.OpenProject(Path("Backup.prj")));
    DuplicateAll(w);
    EXPECT_TRUE(ProcessEventsUntil([&] { return !NoteIn(settings).empty() && !w.KeptWriteUnderway(); }));
    answer = QMessageBox::No;
    ASSERT_TRUE(w.OpenProject(Path("p.prj")));
    EXPECT_EQ(w.ShownCopy(), 0);
    EXPECT_TRUE(NoteIn(settings).empty());
    EXPECT_EQ(KeptCopies(AppFolder, settings).OwnCopy(), 1);
}

TEST_F(AppTest, WithoutLocksAWindowKeepsItsEditsInACopyItCreated) {
    // "Backup.lock" is a folder: no window can keep another from a copy. The kept edits go into
    // a copy this window created ("Backup-2.prj"), never into "Backup.prj" that every window's
    // run writes; the run's "Backup.prj" is written as for a single window and noted as
    // nothing. A close answering No drops the edits and the copy created for them.
    const QString settings = Path("Settings/VELQAR.INI");
    QDir().mkpath(Path("Backup.lock"));
    WriteFile(Path("p.prj"), ProjectBytes(1, false));
    MainWindow& w = Start();
    w.SetKeptWriteDelayMs(50);
    w.FirstShow();
    ASSERT_TRUE(w.OpenProject(Path("p.prj")));
    DuplicateAll(w);
    EXPECT_TRUE(ProcessEventsUntil([&] { return !NoteIn(settings).empty() && !w.KeptWriteUnderway(); }));
    const std::vector<KeptCopies::Entry> kept{{2, Path("p.prj")}};
    EXPECT_EQ(NoteIn(settings), kept);
    EXPECT_EQ(LabelsIn(Path("Backup-2.prj")), 2);
    EXPECT_FALSE(QFile::exists(Path("Backup.prj")));
    w.StartSimulation();
    ASSERT_TRUE(SimRunning);
    w.SB_StopClick();
    EXPECT_EQ(LabelsIn(Path("Backup.prj")), 2);
    EXPECT_EQ(NoteIn(settings), kept);
    answer = QMessageBox::No;
    w.close();
    EXPECT_TRUE(closed);
    EXPECT_TRUE(NoteIn(settings).empty());
    EXPECT_FALSE(QFile::exists(Path("Backup-2.prj")));
}

TEST_F(AppTest, AQuestionClosedByASignalIsNotAnsweredAndTheCloseKeepsTheEdits) {
    // The real question of each command that asks before it drops the project, left open: the
    // signal closes it, the command does not go on as after "No", and the close keeps the edits.
    WriteFile(Path("p.prj"), ProjectBytes(1, false));
    WriteFile(Path("other.prj"), ProjectBytes(3, false));
    const QByteArray before = ReadFile(Path("p.prj"));
    const std::pair<const char*, std::function<void(MainWindow&)>> commands[] = {
        {"close", [](MainWindow& w) { w.close(); }},
        {"new", [](MainWindow& w) { w.findChild<QAction*>("DateiNeu")->trigger(); }},
        {"open", [this](MainWindow& w) { w.OpenProject(Path("other.prj")); }},
    };
    for (const auto& [name, command] : commands) {
        SCOPED_TRACE(name);
        // Neither the copy nor the note of the round before.
        QFile::remove(Path("Backup.prj"));
        QFile::remove(Path("Settings/VELQAR.INI"));
        MainWindow& w = Start();
        w.FirstShow();
        ASSERT_TRUE(w.OpenProject(Path("p.prj")));
        DuplicateAll(w);
        const int edited = NonWireCount(w.MainSheet());
        w.AskSaveChanges = [&w, this] {
            ++questions;
            QMessageBox box(QMessageBox::Question, "Zenvarit", "?",
                            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, &w);
            QTimer::singleShot(50, &w, [&w] { w.CloseFromSignal(); });
            return box.exec();
        };
        testing::internal::CaptureStderr();
        command(w);
        EXPECT_TRUE(ProcessEventsUntil([this] { return closed; }));
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(questions, 1);
        window.reset();
        closed = false;
        questions = 0;
        EXPECT_EQ(ReadFile(Path("p.prj")), before);
        MainWindow& again = Start();
        ASSERT_TRUE(again.OpenProject(Path("Backup.prj")));
        EXPECT_EQ(NonWireCount(again.MainSheet()), edited);
        window.reset();
    }
}

TEST_F(AppTest, ASignalDuringTheStartUpEndsItsWaitAndItsBoxAndTheProgramCloses) {
    // Signal handling stands before the window: the title picture's wait, and a box the window
    // shows while it is built (its settings cannot be written: "Settings" is a file), end at
    // the signal, and the window closes once it stands.
    InstallCloseSignals();
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    const struct {
        const char* what;
        bool splash;
        bool settingsBlocked;
    } cases[] = {{"the title picture's wait", true, false},
                 {"the box of an unwritable settings file", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(Path("TITEL.BMP"));
        QDir(Path("Settings")).removeRecursively();
        QFile::remove(Path("Settings"));
        if (c.splash) {
            ASSERT_TRUE(picture.save(Path("TITEL.BMP"), "BMP"));
        }
        if (c.settingsBlocked) WriteFile(Path("Settings"), "a file, not a folder");
        SignalCloseNotifier closeSignals;
        StartupOptions options;
        options.ExecutablePath = Path("zenvarit40");
        options.SplashMs = 60000;
        QTimer::singleShot(200, [] { ::raise(SIGTERM); });
        // Were the box left open, the test would fail rather than wait for ever.
        QTimer::singleShot(30000, [] {
            if (QWidget* box = QApplication::activeModalWidget()) box->close();
        });
        QElapsedTimer t;
        t.start();
        testing::internal::CaptureStderr();
        window = std::make_unique<MainWindow>(options);
        const qint64 built = t.elapsed();
        ASSERT_TRUE(ClosingBySignal());
        QObject::connect(window.get(), &MainWindow::Closed, [this] { closed = true; });
        window->CloseFromSignal();
        const bool ended = ProcessEventsUntil([this] { return closed; });
        const std::string errorOutput = testing::internal::GetCapturedStderr();
        // The wait the signal did not cut short would last 30 s at the least.
        EXPECT_LT(built, 15000);
        EXPECT_TRUE(ended);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_EQ(errorOutput.find("VELQAR.INI") != std::string::npos, c.settingsBlocked) << errorOutput;
        window.reset();
        closed = false;
        EXPECT_FALSE(ClosingBySignal());
    }
}

TEST(SignalClose, BoxesAndMenusThatOpenWhileClosingBySignalEndAtOnce) {
    // Nobody is there to answer: what opens a nested loop of its own from now on gets it ended
    // at once (a box unanswered, a menu with nothing chosen).
    BeginClosingBySignal();
    CloseDialogsForSignalClose();
    const std::pair<const char*, std::function<void(QWidget&)>> loops[] = {
        {"message box",
         [](QWidget& parent) {
             QMessageBox box(QMessageBox::Question, "Zenvarit", "?", QMessageBox::Yes | QMessageBox::No,
                             &parent);
             EXPECT_NE(box.exec(), QMessageBox::Yes);
         }},
        {"popup menu",
         [](QWidget& parent) {
             QMenu menu(&parent);
             menu.addAction("item");
             EXPECT_EQ(menu.exec(QPoint(10, 10)), nullptr);
         }},
    };
    for (const auto& [what, loop] : loops) {
        SCOPED_TRACE(what);
        QWidget parent;
        // Were the loop left running, the test would fail rather than wait for ever.
        QTimer::singleShot(20000, &parent, [] {
            if (QWidget* open = QApplication::activePopupWidget()) open->close();
            if (QWidget* open = QApplication::activeModalWidget()) open->close();
        });
        QElapsedTimer t;
        t.start();
        testing::internal::CaptureStderr();
        loop(parent);
        testing::internal::GetCapturedStderr();
        EXPECT_LT(t.elapsed(), 10000);
    }
    EndClosingBySignal();
}
