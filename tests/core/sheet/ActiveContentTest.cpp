// What a project does outside its circuit: where it may write without asking, and the list of
// what needs the user's word, gathered from every sheet in project order.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "ProbeComponent.h"
#include "core/services/Globals.h"
#include "core/sheet/ActiveContent.h"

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

    QTemporaryDir root;
};

}  // namespace

TEST_F(ActiveContentTest, AProjectMayWriteInItsFolderAndInTheProgramsDataFolderOnly) {
    ASSERT_TRUE(QFile::link(P("/elsewhere"), P("/home/Projekte/Data/out")));
    ASSERT_TRUE(QFile::link(P("/home/Projekte"), P("/elsewhere/in")));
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
    };
    for (const auto& r : rows) EXPECT_EQ(WritableWithoutAsking(P(r.path)), r.free) << r.path;
    EXPECT_FALSE(WritableWithoutAsking(QString()));

    // A project kept in the program folder itself: only "Data" stays free.
    ProjectFolder = AppFolder;
    EXPECT_TRUE(WritableWithoutAsking(P("/prog/Data/x.bin")));
    EXPECT_FALSE(WritableWithoutAsking(P("/prog/x.bin")));
    EXPECT_FALSE(WritableWithoutAsking(P("/prog/Settings/TRUST.INI")));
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
