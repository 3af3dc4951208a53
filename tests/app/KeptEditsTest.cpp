// Kept edits at every moment: a copy holds edits only once the note names them, a copy lies in
// the program folder whatever stands at its name, the note is changed by one window at a time,
// a save asks before it replaces what another writer saved, a note's project name is taken
// only for a project, and many waiting copies are told in one box.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>

#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <memory>

#include "AppFixture.h"
#include "KeptFixture.h"
#include "app/KeptEditsBox.h"
#include "core/services/Globals.h"
#include "platform/AppPaths.h"

namespace {

// Waits for `done` without turning the event loop: the window is as a kill at that moment
// finds it.
bool WaitWithoutEvents(const std::function<bool()>& done, int timeoutMs = 20000) {
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < timeoutMs) QThread::msleep(2);
    return done();
}

QString ToldText(const QString& project, const QString& copy) {
    return QStringLiteral("Die nicht gespeicherten Änderungen an \"%1\" stehen in \"%2\".")
        .arg(project, copy);
}

QString ToldUnknownText(const QString& copy) {
    return QStringLiteral("Nicht gespeicherte Änderungen eines unbekannten Projekts stehen in \"%1\".")
        .arg(copy);
}

// The text labels on the window's main sheet.
int LabelsOf(MainWindow& w) {
    return int(std::count_if(w.MainSheet().Objects().begin(), w.MainSheet().Objects().end(),
                             [](const auto& o) { return dynamic_cast<const TText*>(o.get()) != nullptr; }));
}

// What stands at `path` itself: a regular file, and not a link.
bool RegularFileAt(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// Takes away whatever stands at `path`: a file, a link, a FIFO, a device or a folder.
void RemoveAnything(const QString& path) {
    if (!QFile::remove(path)) QDir(path).removeRecursively();
}

// The three ways a window keeps its edits in its copy: a kept write, a run's start and a close
// by signal (which sets `closed` once the window has closed).
std::vector<std::pair<const char*, std::function<void(MainWindow&)>>> WaysToKeep(bool& closed) {
    return {
        {"a kept write",
         [](MainWindow& w) {
             w.KeptWriteDue();
             w.FinishKeptWrite();
         }},
        {"a run's start",
         [](MainWindow& w) {
             w.StartSimulation();
             EXPECT_TRUE(SimRunning);
             w.SB_StopClick();
         }},
        {"a close by signal",
         [&closed](MainWindow& w) {
             w.CloseFromSignal();
             EXPECT_TRUE(ProcessEventsUntil([&closed] { return closed; }));
         }},
    };
}

}  // namespace

TEST_F(AppTest, ACopyHoldsEditsOnlyOnceTheNoteNamesThem) {
    // Whenever a window's kept write puts edits into its copy, the note names that copy with
    // their project already: a kill at that moment (before the window's event loop turns
    // again) leaves them told at the next start. So too after a save, after "Save as" and after
    // another project was opened, when the entry of the edits before has gone.
    const QString settings = Path("Settings/VELQAR.INI");
    const QString project = Path("p.prj"), copy = Path("Backup.prj");
    const auto keptOnce = [&](MainWindow& w) {
        DuplicateAll(w);
        EXPECT_TRUE(ProcessEventsUntil([&] { return !NoteIn(settings).empty() && !w.KeptWriteUnderway(); }));
    };
    struct Case {
        const char* what;
        // What the window did before the edits kept last; gives the project they belong to.
        std::function<QString(MainWindow&)> before;
    };
    const Case cases[] = {
        {"the first edits", [&](MainWindow&) { return project; }},
        {"edits after a save",
         [&](MainWindow& w) {
             keptOnce(w);
             EXPECT_TRUE(w.SaveUnderCurrentName());
             return project;
         }},
        {"edits after \"Save as\"",
         [&](MainWindow& w) {
             keptOnce(w);
             EXPECT_TRUE(w.SaveProject(Path("q.prj")));
             return Path("q.prj");
         }},
        {"edits after another project was opened",
         [&](MainWindow& w) {
             keptOnce(w);
             answer = QMessageBox::No;
             EXPECT_TRUE(w.OpenProject(Path("other.prj")));
             return Path("other.prj");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(project, ProjectBytes(1, false));
        WriteFile(Path("other.prj"), ProjectBytes(3, false));
        for (const QString& name : {copy, settings, Path("q.prj")}) QFile::remove(name);
        MainWindow& w = Start();
        w.SetKeptWriteDelayMs(50);
        w.FirstShow();
        ASSERT_TRUE(w.OpenProject(project));
        const QString edited = c.before(w);
        w.MainSheet().EditMode = 1;
        w.MainSheet().Dragging = false;
        DuplicateAll(w);
        const int labels = LabelsOf(w);
        w.KeptWriteDue();
        ASSERT_TRUE(WaitWithoutEvents([&] { return LabelsIn(copy) == labels; }));
        EXPECT_EQ(NoteIn(settings), (std::vector<KeptCopies::Entry>{{1, edited}}));
        // Killed then: the next start tells them.
        window.reset();
        keptTold.clear();
        Start().FirstShow();
        EXPECT_EQ(keptTold, QStringList{ToldText(edited, copy)});
        window.reset();
    }
}

TEST_F(AppTest, NoCopyHoldsEditsTheNoteCannotName) {
    // The settings file that holds the note cannot be written (a folder stands at its name): no
    // edits go into a copy, by a kept write, a run's start or a close by signal, since nothing
    // would tell them and the next window would write over them. The user is told.
    const QString settings = Path("Settings/VELQAR.INI");
    const QString copy = Path("Backup.prj");
    const auto ways = WaysToKeep(closed);
    for (const auto& [what, keep] : ways) {
        SCOPED_TRACE(what);
        WriteFile(Path("p.prj"), ProjectBytes(1, false));
        QFile::remove(copy);
        RemoveAnything(settings);
        errors.clear();
        MainWindow& w = Start();
        w.SetKeptWriteDelayMs(60000);
        w.FirstShow();
        ASSERT_TRUE(w.OpenProject(Path("p.prj")));
        QFile::remove(settings);
        ASSERT_TRUE(QDir().mkpath(settings));
        DuplicateAll(w);
        testing::internal::CaptureStderr();
        keep(w);
        const std::string errorOutput = testing::internal::GetCapturedStderr();
        EXPECT_NE(LabelsIn(copy), 2) << "a copy holds edits no note names";
        EXPECT_NE(errors.join(u'\n').toStdString() + errorOutput, "") << "nobody was told";
        window.reset();
        closed = false;
        QDir(settings).removeRecursively();
    }
}

TEST_F(AppTest, ACopyIsWrittenInTheProgramFolderWhateverStandsAtItsName) {
    // Something the user did not put there as a copy stands at "Backup.prj": a link to another
    // project of the user's, a dangling link out of the folder, a link to the project being
    // edited, a FIFO, a link to a device, a device. Kept by a kept write, a run's start or a
    // close by signal, the edits go into a regular file "Backup.prj" in the program folder, in
    // the place of what stood there, and the note names it; nothing a link named is written or
    // made. A folder there cannot be replaced: the edits go into the next copy.
    const QString settings = Path("Settings/VELQAR.INI");
    const QString project = Path("p.prj"), copy = Path("Backup.prj");
    QTemporaryDir outside;
    const QString other = outside.filePath(QStringLiteral("Other.prj"));
    const QString ghost = outside.filePath(QStringLiteral("Ghost.prj"));
    const auto link = [](const QString& target) {
        return [target](const QString& at) { return QFile::link(target, at); };
    };
    struct Case {
        const char* what;
        std::function<bool(const QString& at)> make;
        // The copy the edits go into.
        int keptIn = 1;
    };
    const Case cases[] = {
        {"a link to another project of the user's", link(other)},
        {"a dangling link out of the folder", link(ghost)},
        {"a link to the project being edited", link(project)},
        {"a FIFO", [](const QString& at) { return ::mkfifo(QFile::encodeName(at).constData(), 0600) == 0; }},
        {"a link to a device", link(QStringLiteral("/dev/zero"))},
        {"a device",
         [](const QString& at) {
             return ::mknod(QFile::encodeName(at).constData(), S_IFCHR | 0600, makedev(1, 3)) == 0;
         }},
        {"a folder", [](const QString& at) { return QDir().mkpath(at); }, 2},
    };
    const auto ways = WaysToKeep(closed);
    for (const Case& c : cases) {
        for (const auto& [how, keep] : ways) {
            SCOPED_TRACE(std::string(c.what) + ", " + how);
            for (const QString& name : {copy, Path("Backup-2.prj"), settings, ghost}) RemoveAnything(name);
            WriteFile(project, ProjectBytes(1, false));
            WriteFile(other, ProjectBytes(3, false));
            if (!c.make(copy)) {
                // A device cannot be made without the right to make one.
                std::cout << c.what << ": cannot be made here, left out\n";
                break;
            }
            MainWindow& w = Start();
            w.SetKeptWriteDelayMs(60000);
            w.FirstShow();
            ASSERT_TRUE(w.OpenProject(project));
            DuplicateAll(w);
            keep(w);
            window.reset();
            closed = false;
            const QString kept = c.keptIn == 1 ? copy : Path("Backup-2.prj");
            // Read only as a file of its own: a FIFO left there would wait for a writer.
            EXPECT_TRUE(RegularFileAt(kept));
            EXPECT_EQ(RegularFileAt(kept) ? LabelsIn(kept) : -1, 2);
            EXPECT_EQ(NoteIn(settings), (std::vector<KeptCopies::Entry>{{c.keptIn, project}}));
            EXPECT_EQ(LabelsIn(project), 1) << "the project itself was written";
            EXPECT_EQ(LabelsIn(other), 3) << "another project was written";
            EXPECT_FALSE(QFileInfo::exists(ghost)) << "a file was made outside the program folder";
        }
    }
}

TEST_F(AppTest, AWindowWaitsForTheNoteAsLongAsAnotherWindowHoldsIt) {
    // Window A holds the note longer than a write of it takes (a slow disk) while this window
    // keeps its edits. This window waits for A however long, telling the user meanwhile; then it
    // reads the note as A wrote it and adds its own entry: A's write, made from the note A read
    // before, drops nothing of this window's, nor this window's anything of A's.
    const QString settings = Path("Settings/VELQAR.INI");
    WriteFile(Path("p.prj"), ProjectBytes(1, false));
    const KeptCopies::Entry a{1, Path("a.prj")}, mine{2, Path("p.prj")};
    MainWindow& w = Start();
    w.SetKeptWriteDelayMs(60000);
    w.FirstShow();
    ASSERT_TRUE(w.OpenProject(Path("p.prj")));
    DuplicateAll(w);
    KeptCopies windowA(AppFolder, settings);
    ASSERT_EQ(windowA.OwnCopy(), 1);
    auto held = std::make_unique<KeptCopies::NoteGuard>(windowA);
    bool landed = false;
    // A's write ends: the whole file, from the note as A read it before this window's entry.
    const auto land = [&] {
        WriteNote(settings, {a});
        landed = true;
        held.reset();
    };
    w.TellNoteHeld = [&](bool isHeld) {
        noteHeldTold.push_back(isHeld);
        if (isHeld && !landed) land();
    };
    w.KeptWriteDue();
    if (!landed) land();
    w.FinishKeptWrite();
    EXPECT_EQ(noteHeldTold, (std::vector<bool>{true, false}));
    EXPECT_EQ(NoteIn(settings), (std::vector<KeptCopies::Entry>{a, mine}));
    EXPECT_EQ(LabelsIn(Path("Backup-2.prj")), 2);

    // A close by signal must end in time: it waits a while, then keeps its edits and names them
    // all the same.
    w.MainSheet().EditMode = 1;
    w.MainSheet().Dragging = false;
    DuplicateAll(w);
    held = std::make_unique<KeptCopies::NoteGuard>(windowA);
    w.CloseFromSignal();
    EXPECT_TRUE(ProcessEventsUntil([this] { return closed; }));
    held.reset();
    EXPECT_EQ(NoteIn(settings), (std::vector<KeptCopies::Entry>{a, mine}));
    EXPECT_EQ(LabelsIn(Path("Backup-2.prj")), 4);
}

TEST_F(AppTest, ASaveAsksWhenTheFileChangedSinceTheWindowReadOrSavedIt) {
    // p.prj (one label) is opened and edited (two); then its file changes, or not, before Save.
    // Save asks before it replaces a file whose content is not what this window read or last
    // saved, whatever the file's time says: "Abbrechen" keeps the other writer's file,
    // "Ersetzen" writes the edits.
    const QString project = Path("p.prj");
    using Answer = MainWindow::NewerAnswer;
    const auto savedElsewhere = [&] { WriteFile(project, ProjectBytes(3, false)); };
    struct Case {
        const char* what;
        std::function<void(MainWindow&)> meanwhile;
        bool asks;
        Answer answer;
        // The labels the file holds at the end.
        int labels;
    };
    const Case cases[] = {
        {"nothing changed", [](MainWindow&) {}, false, Answer::Cancel, 2},
        {"saved by another window, kept", [&](MainWindow&) { savedElsewhere(); }, true, Answer::Cancel, 3},
        {"saved by another window, replaced", [&](MainWindow&) { savedElsewhere(); }, true, Answer::Replace,
         2},
        {"changed, its old time given back",
         [&](MainWindow&) {
             const QDateTime time = QFileInfo(project).lastModified();
             savedElsewhere();
             QFile file(project);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
         },
         true, Answer::Cancel, 3},
        {"written again with the same bytes, a newer time",
         [&](MainWindow&) {
             WriteFile(project, ReadFile(project));
             SetWrittenAt(project, 100);
         },
         false, Answer::Cancel, 2},
        {"gone", [&](MainWindow&) { QFile::remove(project); }, false, Answer::Cancel, 2},
        {"saved by this window, then by another",
         [&](MainWindow& w) {
             EXPECT_TRUE(w.SaveUnderCurrentName());
             savedElsewhere();
         },
         true, Answer::Cancel, 3},
        {"saved by this window, then edited again",
         [&](MainWindow& w) {
             EXPECT_TRUE(w.SaveUnderCurrentName());
             w.MainSheet().EditMode = 1;
             w.MainSheet().Dragging = false;
             DuplicateAll(w);
         },
         false, Answer::Cancel, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(project, ProjectBytes(1, false));
        SetWrittenAt(project, -100);
        QFile::remove(Path("Settings/VELQAR.INI"));
        newerAsked.clear();
        newerAnswer = c.answer;
        MainWindow& w = Start();
        w.SetKeptWriteDelayMs(60000);
        w.FirstShow();
        ASSERT_TRUE(w.OpenProject(project));
        DuplicateAll(w);
        c.meanwhile(w);
        EXPECT_EQ(w.SaveUnderCurrentName(), !(c.asks && c.answer == Answer::Cancel));
        EXPECT_EQ(newerAsked.size(), c.asks ? 1 : 0);
        if (c.asks) {
            EXPECT_EQ(newerAsked.value(0),
                      QStringLiteral("\"%1\" wurde geändert, seit dieses Fenster die Datei geöffnet oder "
                                     "gespeichert hat. Die Datei ersetzen oder unter einem anderen Namen "
                                     "speichern?")
                          .arg(project));
        }
        EXPECT_EQ(LabelsIn(project), c.labels);
        window.reset();
    }

    // "Backup.prj" opened by hand: the window's kept write puts its edits into that very file,
    // which is no other writer's save.
    {
        SCOPED_TRACE("a kept copy opened by hand");
        newerAsked.clear();
        WriteFile(Path("Backup.prj"), ProjectBytes(1, false));
        MainWindow& w = Start();
        w.SetKeptWriteDelayMs(60000);
        w.FirstShow();
        ASSERT_TRUE(w.OpenProject(Path("Backup.prj")));
        DuplicateAll(w);
        w.KeptWriteDue();
        EXPECT_TRUE(w.SaveUnderCurrentName());
        EXPECT_TRUE(newerAsked.isEmpty());
        window.reset();
    }

    // Edits taken back from the box: a.prj was changed after they were taken back, its old time
    // given back.
    {
        SCOPED_TRACE("edits taken back");
        const QString settings = Path("Settings/VELQAR.INI");
        QFile::remove(Path("Backup.prj"));
        WriteFile(Path("Backup.prj"), ProjectBytes(5, false));
        WriteFile(Path("a.prj"), ProjectBytes(1, false));
        SetWrittenAt(Path("a.prj"), -100);
        WriteNote(settings, {{1, Path("a.prj")}});
        newerAsked.clear();
        newerAnswer = Answer::Cancel;
        keptAnswer = MainWindow::KeptAnswer::Open;
        MainWindow& w = Start();
        w.FirstShow();
        keptAnswer = MainWindow::KeptAnswer::Later;
        ASSERT_EQ(w.CurrentFileName(), Path("a.prj"));
        WriteFile(Path("a.prj"), ProjectBytes(3, false));
        SetWrittenAt(Path("a.prj"), -100);
        EXPECT_FALSE(w.SaveUnderCurrentName());
        EXPECT_EQ(newerAsked.size(), 1);
        EXPECT_EQ(LabelsIn(Path("a.prj")), 3);
        window.reset();
    }
}

TEST_F(AppTest, ANoteNamingAFileThatIsNoProjectTellsEditsOfAnUnknownProject) {
    // The note says the edits in "Backup.prj" (five labels) belong to a file that is no project:
    // the start tells them as edits of an unknown project, "Öffnen" opens them unnamed, and Save
    // asks a name; the file named stays as it is. A project, or a name of a file that is gone,
    // is taken as the note says.
    const QString settings = Path("Settings/VELQAR.INI");
    const QString copy = Path("Backup.prj");
    struct Case {
        const char* what;
        // Makes what the note names; gives the name as the note holds it.
        std::function<QString()> make;
        bool project;
    };
    const Case cases[] = {
        {"a text file",
         [&] {
             WriteFile(Path("victim.txt"), "Einkaufen:\r\nMilch\r\n");
             return Path("victim.txt");
         },
         false},
        {"a settings file",
         [&] {
             WriteFile(Path("x.ini"), "[OPTIONS]\r\nRASTER=1\r\n");
             return Path("x.ini");
         },
         false},
        {"a folder",
         [&] {
             QDir().mkpath(Path("folder.prj"));
             return Path("folder.prj");
         },
         false},
        {"a FIFO",
         [&] {
             ::mkfifo(QFile::encodeName(Path("fifo.prj")).constData(), 0600);
             return Path("fifo.prj");
         },
         false},
        {"a name without its folder",
         [&] {
             WriteFile(Path("a.prj"), ProjectBytes(1, false));
             return QStringLiteral("a.prj");
         },
         false},
        {"a project",
         [&] {
             WriteFile(Path("a.prj"), ProjectBytes(1, false));
             // Saved before its edits were kept.
             SetWrittenAt(Path("a.prj"), -100);
             return Path("a.prj");
         },
         true},
        {"a file that is gone", [&] { return Path("gone.prj"); }, true},
    };
    QDir::setCurrent(folder.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(copy, ProjectBytes(5, false));
        const QString named = c.make();
        // A FIFO is never opened here: it would wait for a writer.
        const auto content = [&named] { return QFileInfo(named).isFile() ? ReadFile(named) : QByteArray(); };
        const QByteArray before = content();
        WriteNote(settings, {{1, named}});
        keptTold.clear();
        keptAnswer = MainWindow::KeptAnswer::Open;
        MainWindow& w = Start();
        w.FirstShow();
        keptAnswer = MainWindow::KeptAnswer::Later;
        EXPECT_EQ(keptTold, QStringList{c.project ? ToldText(named, copy) : ToldUnknownText(copy)});
        EXPECT_EQ(w.CurrentFileName(), c.project ? named : QString());
        EXPECT_EQ(NonWireCount(w.MainSheet()), 6);
        if (!c.project) {
            ChooseInNextFileDialog(Path("mine.prj"));
            EXPECT_TRUE(w.SaveUnderCurrentName());
            EXPECT_EQ(LabelsIn(Path("mine.prj")), 5);
            EXPECT_EQ(content(), before);
            EXPECT_TRUE(NoteIn(settings).empty());
        }
        window.reset();
        QFile::remove(Path("mine.prj"));
    }
}

TEST_F(AppTest, ManyWaitingCopiesAreToldInOneBoxThatListsThem) {
    // Every copy holds kept edits waiting to be told (p1.prj's in "Backup.prj", p2.prj's in
    // "Backup-2.prj", ...): one box lists them all, with the same choices for each. The copy
    // chosen to be opened first is opened (a second choice of it is not), those dropped leave
    // the note, the others stay. One copy waiting is told in a box of its own.
    const QString settings = Path("Settings/VELQAR.INI");
    const auto copyFile = [this](int n) {
        return Path(n == 1 ? QStringLiteral("Backup.prj") : QStringLiteral("Backup-%1.prj").arg(n));
    };
    const auto projectOf = [this](int n) { return Path(QStringLiteral("p%1.prj").arg(n)); };
    std::vector<KeptCopies::Entry> note;
    QStringList expected;
    for (int n = 1; n <= KeptCopies::kMaxCopies; ++n) {
        WriteFile(copyFile(n), ProjectBytes(1, false));
        note.push_back({n, projectOf(n)});
        expected << ToldText(projectOf(n), copyFile(n));
    }
    WriteNote(settings, note);
    int boxesOfOne = 0, lists = 0;
    QStringList listed;
    MainWindow& w = Start();
    w.AskKeptEdits = [&](const QString&, bool) {
        ++boxesOfOne;
        return MainWindow::KeptAnswer::Later;
    };
    w.AskKeptEditsListed = [&](const QStringList& texts) {
        ++lists;
        listed = texts;
        std::vector<MainWindow::KeptAnswer> answers(size_t(texts.size()), MainWindow::KeptAnswer::Later);
        answers[4] = answers[6] = MainWindow::KeptAnswer::Open;
        for (size_t i = 10; i < 20; ++i) answers[i] = MainWindow::KeptAnswer::Drop;
        return answers;
    };
    w.FirstShow();
    EXPECT_EQ(boxesOfOne, 0);
    EXPECT_EQ(lists, 1);
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(w.ShownCopy(), 5);
    EXPECT_EQ(w.CurrentFileName(), projectOf(5));
    std::vector<KeptCopies::Entry> left;
    for (const KeptCopies::Entry& e : note)
        if (e.Copy <= 10 || e.Copy > 20) left.push_back(e);
    EXPECT_EQ(NoteIn(settings), left);
    window.reset();

    WriteNote(settings, {note.front()});
    keptTold.clear();
    MainWindow& single = Start();
    single.AskKeptEditsListed = [&](const QStringList&) {
        ++lists;
        return std::vector<MainWindow::KeptAnswer>{};
    };
    single.FirstShow();
    EXPECT_EQ(keptTold, QStringList{expected.front()});
    EXPECT_EQ(lists, 1) << "one copy was told in a list";
}

TEST(KeptEditsBox, EachCopyListedHasTheChoicesOfOneAndOneAtMostIsOpened) {
    // The box itself: each row starts at "Später"; "Öffnen" chosen for a second row takes it
    // from the first; OK gives the choices, "Später" (Escape) leaves every copy for later, "Alle
    // verwerfen" drops them all.
    const QStringList texts{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    using Choice = KeptChoice;
    struct Case {
        const char* what;
        // Sets the rows' lists and presses a button of the box.
        std::function<void(QDialog&, const QList<QComboBox*>&)> answer;
        std::vector<Choice> chosen;
    };
    const auto press = [](QDialog& box, const QString& text) {
        for (QPushButton* button : box.findChildren<QPushButton*>())
            if (button->text().remove(u'&') == QString(text).remove(u'&')) return button->click();
        ADD_FAILURE() << "no button " << text.toStdString();
        box.reject();
    };
    const Case cases[] = {
        {"nothing chosen, OK",
         [&](QDialog& box, const QList<QComboBox*>&) { press(box, QStringLiteral("&OK")); },
         {Choice::Later, Choice::Later, Choice::Later}},
        {"one opened, one dropped, then another opened, OK",
         [&](QDialog& box, const QList<QComboBox*>& rows) {
             rows[0]->setCurrentIndex(0);
             rows[1]->setCurrentIndex(1);
             rows[2]->setCurrentIndex(0);
             press(box, QStringLiteral("&OK"));
         },
         {Choice::Later, Choice::Drop, Choice::Open}},
        {"chosen, then \"Später\"",
         [&](QDialog& box, const QList<QComboBox*>& rows) {
             rows[1]->setCurrentIndex(1);
             box.reject();
         },
         {Choice::Later, Choice::Later, Choice::Later}},
        {"\"Alle verwerfen\"",
         [&](QDialog& box, const QList<QComboBox*>&) { press(box, QStringLiteral("Alle &verwerfen")); },
         {Choice::Drop, Choice::Drop, Choice::Drop}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTimer::singleShot(0, [&c] {
            auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            const QList<QComboBox*> rows = box->findChildren<QComboBox*>();
            ASSERT_EQ(rows.size(), 3);
            for (QComboBox* row : rows) EXPECT_EQ(row->currentText(), QStringLiteral("Später"));
            c.answer(*box, rows);
        });
        EXPECT_EQ(AskKeptEditsInOneBox(nullptr, texts), c.chosen);
    }
}

TEST_F(AppTest, ADamagedNoteNeverTakesOverACopyAnotherWindowHolds) {
    // Another window lives and holds its copy, "Backup.prj" (written by its run, no edits of
    // its named). The note is damaged. The start mends the note without naming that copy, which
    // is that window's: no box tells it, and no entry makes it wait after that window has ended.
    const QString settings = Path("Settings/VELQAR.INI");
    WriteFile(Path("Backup.prj"), ProjectBytes(2, false));
    WriteFile(settings, "[History]\r\nD1=" + Path("p.prj").toUtf8() + "\r\n[Backup\r\n");
    KeptCopies other(folder.path() + u'/', settings);
    ASSERT_EQ(other.OwnCopy(), 1);
    MainWindow& w = Start();
    w.FirstShow();
    EXPECT_EQ(errors.size(), 1) << "the damaged note is told";
    EXPECT_TRUE(keptTold.isEmpty()) << keptTold.join(u'\n').toStdString();
    EXPECT_TRUE(NoteIn(settings).empty()) << ReadFile(settings).toStdString();
    EXPECT_EQ(LabelsIn(Path("Backup.prj")), 2);
}

TEST_F(AppTest, EditsSavedOrDroppedLeaveNoMarkOfTheirsInTheNote) {
    // An entry marked as edits of an unknown project, or as missing the newest edits: once they
    // are dropped from the box, or opened and saved, the entry goes with its mark, and the next
    // start finds a whole note that tells nothing.
    const QString settings = Path("Settings/VELQAR.INI");
    const KeptCopies::Entry entries[] = {{1, QString(), false, true}, {1, Path("a.prj"), true}};
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"dropped", [this] { keptAnswer = MainWindow::KeptAnswer::Drop; }},
        {"opened and saved",
         [this] {
             keptAnswer = MainWindow::KeptAnswer::Open;
             ChooseInNextFileDialog(Path("mine.prj"));
         }},
    };
    for (const KeptCopies::Entry& entry : entries) {
        for (const auto& [what, answerIt] : ways) {
            SCOPED_TRACE(std::string(entry.ProjectUnknown ? "unknown, " : "newest lost, ") + what);
            WriteFile(Path("Backup.prj"), ProjectBytes(5, false));
            QFile::remove(Path("a.prj"));
            WriteNote(settings, {entry});
            answerIt();
            MainWindow& w = Start();
            w.FirstShow();
            keptAnswer = MainWindow::KeptAnswer::Later;
            if (w.ShownCopy()) {
                EXPECT_TRUE(w.SaveUnderCurrentName());
            }
            window.reset();
            EXPECT_TRUE(
                IniFile(settings, IniFile::Links::Followed).ReadSection(QStringLiteral("Backup")).isEmpty());
            errors.clear();
            keptTold.clear();
            Start().FirstShow();
            EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
            EXPECT_TRUE(keptTold.isEmpty());
            window.reset();
            QFile::remove(Path("mine.prj"));
        }
    }
}
