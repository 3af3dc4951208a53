// What a project does outside its circuit: where it may write without asking, and the list of
// what needs the user's word, gathered from every sheet in project order.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>

#include "ProbeComponent.h"
#include "core/services/Globals.h"
#include "core/sheet/ActiveContent.h"
#include "platform/FileIO.h"
#include "support/TreeSnapshot.h"

namespace {

// A component that tells whatever the test gives it.
class Actor : public Probe, public IActiveContent {
public:
    void DescribeActiveContent(ActiveContent& out) const override {
        if (Tell) Tell(out);
    }
    std::function<void(ActiveContent&)> Tell;
};

class ActiveContentTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetGlobals();
        ASSERT_TRUE(root.isValid());
        AppFolder = root.path() + "/prog/";
        ProjectFolder = root.path() + "/home/Projekte";
        for (const char* folder : {"/prog/Data", "/prog/Settings", "/home/Projekte/Data", "/home/.config",
                                   "/home/Projekte/.git", "/elsewhere"})
            QDir().mkpath(root.path() + folder);
    }
    void TearDown() override { ResetGlobals(); }
    QString P(const char* relative) const { return root.path() + QString::fromUtf8(relative); }
    static void WriteFile(const QString& path) { ASSERT_TRUE(QFile(path).open(QIODevice::WriteOnly)); }

    QTemporaryDir root;
};

}  // namespace

TEST_F(ActiveContentTest, AProjectMayWriteInItsFolderAndInTheProgramsDataFolderOnly) {
    ASSERT_TRUE(QFile::link(P("/elsewhere"), P("/home/Projekte/Data/out")));
    ASSERT_TRUE(QFile::link(P("/home/Projekte"), P("/elsewhere/in")));
    // Links to files: one that does not exist yet (the write would create it), one that does.
    WriteFile(P("/elsewhere/there.bin"));
    ASSERT_TRUE(QFile::link(P("/elsewhere/new.bin"), P("/home/Projekte/Data/BYTES.TXT")));
    ASSERT_TRUE(QFile::link(P("/elsewhere/there.bin"), P("/home/Projekte/Data/there.bin")));
    ASSERT_TRUE(QFile::link(P("/home/Projekte/Data/BYTES.TXT"), P("/home/Projekte/chain.bin")));
    ASSERT_TRUE(QFile::link(P("/home/Projekte/Neu/c.bin"), P("/home/Projekte/inside.bin")));
    // Files that code is loaded from.
    WriteFile(P("/home/Projekte/tool"));
    QFile(P("/home/Projekte/tool")).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOther);
    WriteFile(P("/prog/Data/run.sh"));
    QFile(P("/prog/Data/run.sh")).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const struct {
        const char* path;
        bool free;
    } rows[] = {
        {"/home/Projekte/a.bin", true},
        {"/home/Projekte/Data/rel.bin", true},
        {"/home/Projekte/Neu/sub/b.bin", true},  // folders not made yet
        {"/prog/Data/BYTES.TXT", true},
        {"/prog/data2/x", false},
        {"/elsewhere/in/c.bin", true},             // a link into the project
        {"/home/Projekte/Data/out/d.bin", false},  // a link out of it
        {"/home/Projekte/../.bashrc", false},
        {"/home/Projekte/Data/../../x.txt", false},
        {"/home/Projekte/.git/config", false},
        {"/home/Projekte/.hidden", false},
        {"/home/.config/autostart/x.desktop", false},
        {"/prog/Settings/TRUST.INI", false},
        {"/prog/zenvarit40", false},
        {"/elsewhere/e.bin", false},
        {"/home/Projekte", false},
        {"/home/Projekte/Data/BYTES.TXT", false},  // a dangling link out of the project
        {"/home/Projekte/chain.bin", false},       // a link to that link
        {"/home/Projekte/Data/there.bin", false},  // a link to an existing file outside
        {"/home/Projekte/inside.bin", true},       // a dangling link that stays inside
        {"/prog/Data/Summe.so", false},            // found by a library lookup
        {"/prog/Data/SUMME.SO", false},
        {"/prog/Data/libx.so.1", false},
        {"/home/Projekte/Data/libx.so", false},
        {"/prog/Data/Summe.sox", true},
        {"/home/Projekte/tool", false},  // may be executed
        {"/prog/Data/run.sh", false},
    };
    for (const auto& r : rows) EXPECT_EQ(WritableWithoutAsking(P(r.path)), r.free) << r.path;
    EXPECT_FALSE(WritableWithoutAsking(QString()));

    // A project kept in the program folder itself: only "Data" stays free.
    ProjectFolder = AppFolder;
    EXPECT_TRUE(WritableWithoutAsking(P("/prog/Data/x.bin")));
    EXPECT_FALSE(WritableWithoutAsking(P("/prog/x.bin")));
    EXPECT_FALSE(WritableWithoutAsking(P("/prog/Settings/TRUST.INI")));
}

TEST_F(ActiveContentTest, AFileWrittenOrALibraryLoadedIsNamedWhereItLeadsWithTheLink) {
    ASSERT_TRUE(QFile::link(P("/elsewhere/new.bin"), P("/home/Projekte/Data/BYTES.TXT")));
    ASSERT_TRUE(QFile::link(P("/elsewhere"), P("/home/Projekte/lib")));
    const QString real = QFileInfo(P("/elsewhere")).canonicalFilePath();
    const struct {
        std::function<void(ActiveContent&)> tell;
        ActiveKind kind;
        QString target, link;
    } rows[] = {
        {[this](ActiveContent& out) { out.WritesFile(P("/home/Projekte/Data/BYTES.TXT")); },
         ActiveKind::WritesFile, real + "/new.bin", P("/home/Projekte/Data/BYTES.TXT")},
        {[this](ActiveContent& out) { out.LoadsUserLibrary(P("/home/Projekte/lib/Summe.so")); },
         ActiveKind::LoadsLibrary, real + "/Summe.so", P("/home/Projekte/lib/Summe.so")},
        {[this](ActiveContent& out) { out.WritesFile(P("/home/Projekte/Data/../a.bin")); },
         ActiveKind::WritesFile, QFileInfo(P("/home/Projekte")).canonicalFilePath() + "/a.bin", QString()},
    };
    for (const auto& r : rows) {
        ActiveContent content;
        r.tell(content);
        ASSERT_EQ(content.Items().size(), 1u);
        EXPECT_EQ(content.Items()[0].Kind, r.kind);
        EXPECT_EQ(content.Items()[0].Target, r.target);
        EXPECT_EQ(content.Items()[0].Link, r.link);
    }
}

TEST_F(ActiveContentTest, AWriterWritesOnlyWhereTheStartJudgedOrWhereNoQuestionIsNeeded) {
    JudgedWrite write;
    write.Judge(P("/home/Projekte/Data/out.bin"));
    EXPECT_TRUE(write.Allows(P("/home/Projekte/Data/out.bin")));
    EXPECT_TRUE(write.Allows(P("/home/Projekte/Data/other.bin")));
    EXPECT_FALSE(write.Allows(P("/elsewhere/x.bin")));
    // The name turned into a link to outside since the start.
    ASSERT_TRUE(QFile::link(P("/elsewhere/x.bin"), P("/home/Projekte/Data/out.bin")));
    EXPECT_FALSE(write.Allows(P("/home/Projekte/Data/out.bin")));
    // Judged (confirmed) where it leads at the start: allowed.
    write.Judge(P("/home/Projekte/Data/out.bin"));
    EXPECT_TRUE(write.Allows(P("/home/Projekte/Data/out.bin")));
    EXPECT_TRUE(write.Allows(P("/elsewhere/x.bin")));
    EXPECT_FALSE(write.Allows(QString()));
}

TEST_F(ActiveContentTest, AWriteLandsWhereTheQuestionSaysOrWhereNoneIsNeededAndNowhereElse) {
    // Each name of a project is told to the question where the system really takes it; a write
    // the question was not asked for is refused, and one it was asked and answered for lands in
    // the file it named. Nothing else on the disk changes.
    for (const char* folder : {"/elsewhere/dir", "/home/Projekte/sub"}) QDir().mkpath(P(folder));
    WriteFile(P("/elsewhere/target.txt"));
    WriteFile(P("/prog/Settings/TRUST.INI"));
    const struct {
        const char* link;
        QString target;
    } links[] = {
        {"/home/Projekte/lnk", P("/elsewhere/dir")},
        {"/home/Projekte/inner", QStringLiteral("sub")},
        {"/home/Projekte/last.txt", P("/elsewhere/target.txt")},
        {"/home/Projekte/dangle.txt", QStringLiteral("../../elsewhere/new.txt")},
        {"/home/Projekte/setl", P("/prog/Settings")},
    };
    for (const auto& l : links) ASSERT_TRUE(QFile::link(l.target, P(l.link))) << l.link;
    ASSERT_EQ(::mkfifo(QFile::encodeName(P("/home/Projekte/pipe")).constData(), 0600), 0);
    const QString real = QFileInfo(root.path()).canonicalFilePath();
    const struct {
        const char* name;
        const char* leads;  // where the question and the write take it, below the root
        bool asked;
        int error;  // of the write once it may be done
    } rows[] = {
        {"/home/Projekte/lnk/../notes.txt", "/elsewhere/notes.txt", true, 0},   // a link, then ".."
        {"/home/Projekte/Data/../lnk/x.txt", "/elsewhere/dir/x.txt", true, 0},  // "..", then a link
        {"/home/Projekte/Data/../inner/x.txt", "/home/Projekte/sub/x.txt", false, 0},
        {"/home/Projekte/last.txt", "/elsewhere/target.txt", true, 0},         // a link as the last part
        {"/home/Projekte/inner/y.txt", "/home/Projekte/sub/y.txt", false, 0},  // in the folder path
        {"/home/Projekte/lnk/y.txt", "/elsewhere/dir/y.txt", true, 0},
        {"/home/Projekte/dangle.txt", "/elsewhere/new.txt", true, 0},  // a dangling link
        {"/home/Projekte/pipe", "/home/Projekte/pipe", false, kNotARegularFile},
        // The trust store of the program folder.
        {"/home/Projekte/setl/../Settings/TRUST.INI", "/prog/Settings/TRUST.INI", true, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const QString leads = real + QString::fromUtf8(r.leads);
        ActiveContent content;
        content.WritesFile(P(r.name));
        ASSERT_EQ(content.Items().size(), 1u);
        EXPECT_EQ(content.Items()[0].Target, leads);
        EXPECT_EQ(WritableWithoutAsking(P(r.name)), !r.asked);

        const TreeSnapshot before = SnapshotOf(root.path());
        // Not asked, or asked and not answered: judged by nothing but where no question is needed.
        const int unasked = JudgedWrite().Append(P(r.name), "+");
        EXPECT_EQ(unasked, r.asked ? EACCES : r.error);
        if (r.asked) {
            EXPECT_EQ(ChangesBetween(before, SnapshotOf(root.path())), QStringList());
        }
        // Answered with "Run": the start judges the name, and the write lands where it was judged.
        JudgedWrite judged;
        judged.Judge(P(r.name));
        EXPECT_EQ(judged.Append(P(r.name), "+"), r.error);
        const QByteArray was = before.value(QString::fromUtf8(r.leads), "none");
        const QByteArray now = was == "none" ? "file " : was;
        const QStringList expected =
            r.error ? QStringList()
                    : QStringList{QString::fromUtf8(r.leads) + ": " + QString::fromLatin1(was) + " -> " +
                                  QString::fromLatin1(now + (r.asked ? "+" : "++"))};
        EXPECT_EQ(ChangesBetween(before, SnapshotOf(root.path())), expected);
    }
}

TEST_F(ActiveContentTest, TheListHoldsWhatNeedsConfirmingFromEverySheetInProjectOrder) {
    TPlatine sheet;
    Actor& first = CircuitBuilder::Add<Actor>(sheet);
    first.Tell = [this](ActiveContent& out) {
        out.RunsProgram(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("touch x")});
        out.WritesFile(P("/home/Projekte/Data/inside.bin"));  // free: not listed
        out.WritesFile(P("/elsewhere/outside.bin"));
    };
    CircuitBuilder::Macro macro = CircuitBuilder::AddMacro(sheet, 1, QPoint(400, 0), QStringLiteral("INNEN"));
    macro.Inner->SetSheetName(QStringLiteral("MCR1"));
    Actor& inner = CircuitBuilder::Add<Actor>(*macro.Inner, QPoint(0, 800));
    inner.Tell = [this](ActiveContent& out) {
        // Mail leaves the machine with or without files.
        out.SendsMail(QStringLiteral("smtp.example.org:25"), QStringLiteral("me@example.org"),
                      {QStringLiteral("a@example.org")}, {});
        out.SendsMail(QStringLiteral("smtp.example.org:25"), QString(), {QStringLiteral("$TO")},
                      {P("/home/Projekte/Data/inside.bin")});
        out.LoadsLibrary(P("/home/Projekte/libx.so"));
        out.ListensOnTcpPort(30000);
        out.ConnectsTo(QStringLiteral("example.org"), 31000);
    };
    Actor& last = CircuitBuilder::Add<Actor>(sheet, QPoint(800, 0));
    last.Tell = [](ActiveContent& out) {
        out.RunsProgram(QStringLiteral("report.txt"), {}, QStringLiteral("print"));
        out.SendsWindowMessage(QStringLiteral("TVardoline"), QStringLiteral("33 - Power On/Off"));
    };
    CircuitBuilder::Add<Probe>(sheet);  // tells nothing

    const std::vector<ActiveItem> expected = {
        {ActiveKind::RunsProgram, "MAIN.PRB1", "/bin/sh", {"-c", "touch x"}, {}, {}},
        {ActiveKind::WritesFile, "MAIN.PRB1", P("/elsewhere/outside.bin"), {}, {}, {}},
        {ActiveKind::SendsMail, "MCR1.PRB1", "smtp.example.org:25", {"me@example.org", "a@example.org"}, {}, {}},
        {ActiveKind::SendsMail,
         "MCR1.PRB1",
         "smtp.example.org:25",
         {"", "$TO"},
         {P("/home/Projekte/Data/inside.bin")},
         {}},
        {ActiveKind::LoadsLibrary, "MCR1.PRB1", P("/home/Projekte/libx.so"), {}, {}, {}},
        {ActiveKind::ListensOnTcpPort, "MCR1.PRB1", "30000", {}, {}, {}},
        {ActiveKind::ConnectsTo, "MCR1.PRB1", "example.org:31000", {}, {}, {}},
        {ActiveKind::RunsProgram, "MAIN.PRB2", "report.txt", {}, {}, "PRINT"},
        {ActiveKind::SendsWindowMessage, "MAIN.PRB2", "TVardoline", {"33 - Power On/Off"}, {}, {}},
    };
    const std::vector<ActiveItem> items = ActiveContentToConfirm(sheet);
    ASSERT_EQ(items.size(), expected.size());
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].Component, expected[i].Component) << i;
        EXPECT_EQ(items[i].Target, expected[i].Target) << i;
        EXPECT_TRUE(items[i] == expected[i]) << i << " " << items[i].Details.join(u'|').toStdString();
    }
}
