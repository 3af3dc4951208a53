// The kept copies of the editor windows of one program folder: which copy each window takes,
// and the note of kept edits that all of them write into.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/KeptCopies.h"
#include "platform/IniFile.h"

namespace {

struct Folder {
    QTemporaryDir dir;
    QString Path(const QString& name) const { return dir.filePath(name); }
    QString Settings() const { return Path(QStringLiteral("Settings/VELQAR.INI")); }
    // A window of this program folder.
    std::unique_ptr<KeptCopies> Window() const {
        return std::make_unique<KeptCopies>(dir.path() + u'/', Settings());
    }
    // The note as a window that ended wrote it.
    void Note(const std::vector<KeptCopies::Entry>& entries) const {
        QDir().mkpath(Path(QStringLiteral("Settings")));
        IniFile ini(Settings());
        KeptCopies::EraseNote(ini);
        for (const auto& e : entries) KeptCopies::WriteEntry(ini, e);
        ASSERT_TRUE(ini.UpdateFile());
    }
};

}  // namespace

TEST(KeptCopies, EachWindowTakesTheLowestFreeCopyAndHoldsItUntilItEnds) {
    Folder f;
    auto a = f.Window(), b = f.Window(), c = f.Window();
    EXPECT_EQ(a->OwnCopy(), 1);
    EXPECT_EQ(a->OwnCopy(), 1) << "kept";
    EXPECT_EQ(b->OwnCopy(), 2);
    EXPECT_EQ(a->CopyFile(1), f.Path(QStringLiteral("Backup.prj")));
    EXPECT_EQ(b->CopyFile(2), f.Path(QStringLiteral("Backup-2.prj")));
    a.reset();
    EXPECT_EQ(c->OwnCopy(), 1) << "the copy of a window that ended";
}

TEST(KeptCopies, EditsWaitingToBeToldAreNoWindowsCopy) {
    // Copy 1 holds the kept edits of a window that ended, not yet told: a window takes copy 2,
    // and cannot hold copy 1 for a project open in it, nor copy 3 that another window holds.
    Folder f;
    f.Note({{1, QStringLiteral("/p/a.prj")}});
    auto other = f.Window();
    ASSERT_EQ(other->OwnCopy(), 2);
    auto w = f.Window();
    EXPECT_FALSE(w->Hold(1));
    EXPECT_FALSE(w->Hold(2));
    EXPECT_TRUE(w->Hold(4));
    EXPECT_EQ(w->OwnCopy(), 3) << "not the copy it holds for a while";
    w->Release(4);
    EXPECT_EQ(f.Window()->OwnCopy(), 4) << "given back";
    f.Note({});
    EXPECT_TRUE(w->Hold(1)) << "once told";
}

TEST(KeptCopies, WithoutLocksAWindowIsTakenForTheOnlyOne) {
    // A program folder whose lock file cannot be had: every window writes copy 1, as a single
    // window does, unless its edits wait to be told.
    Folder f;
    QDir(f.dir.path()).mkdir(QStringLiteral("Backup.lock"));
    EXPECT_EQ(f.Window()->OwnCopy(), 1);
    auto a = f.Window();
    EXPECT_EQ(a->OwnCopy(), 1);
    EXPECT_EQ(f.Window()->OwnCopy(), 1);
    f.Note({{1, QString()}});
    EXPECT_EQ(f.Window()->OwnCopy(), 2);
}

TEST(KeptCopies, ACopyIsKnownByTheFileItReallyIs) {
    Folder f;
    QTemporaryDir elsewhere;
    for (const char* name : {"Backup.prj", "Backup-2.prj", "Backup-07.prj", "backup.prj", "Backup-100.prj"})
        QFile(f.Path(QString::fromLatin1(name))).open(QIODevice::WriteOnly);
    QFile(elsewhere.filePath(QStringLiteral("Backup.prj"))).open(QIODevice::WriteOnly);
    ASSERT_TRUE(
        QFile::link(f.Path(QStringLiteral("Backup-2.prj")), elsewhere.filePath(QStringLiteral("link.prj"))));
    const struct {
        QString file;
        int copy;
    } cases[] = {
        {f.Path(QStringLiteral("Backup.prj")), 1},
        {f.Path(QStringLiteral("Backup-2.prj")), 2},
        {elsewhere.filePath(QStringLiteral("link.prj")), 2},
        {f.Path(QStringLiteral("Backup-07.prj")), 0},
        {f.Path(QStringLiteral("backup.prj")), 0},
        {f.Path(QStringLiteral("Backup-100.prj")), 0},
        {f.Path(QStringLiteral("Backup-3.prj")), 0},
        {elsewhere.filePath(QStringLiteral("Backup.prj")), 0},
        {QString(), 0},
    };
    auto w = f.Window();
    for (const auto& c : cases) EXPECT_EQ(w->CopyOf(c.file), c.copy) << c.file.toStdString();
}

TEST(KeptCopies, TheNoteOnDiskGoesIntoTheSettingsAWindowWrites) {
    // A window read its settings, then another wrote its kept edits into the note: the first
    // window's settings take the note as the file has it, and keep their own sections.
    Folder f;
    f.Note({{1, QStringLiteral("/p/a.prj")}});
    IniFile mine(f.Settings());
    mine.WriteString(QStringLiteral("OPTIONS"), QStringLiteral("RASTER"), QStringLiteral("1"));
    f.Note({{1, QStringLiteral("/p/a.prj")}, {2, QString()}, {12, QStringLiteral("/p/b.prj")}});
    KeptCopies::TakeNote(IniFile(f.Settings()), mine);
    const std::vector<KeptCopies::Entry> expected{
        {1, QStringLiteral("/p/a.prj")}, {2, QString()}, {12, QStringLiteral("/p/b.prj")}};
    EXPECT_EQ(KeptCopies::ReadNote(mine), expected);
    EXPECT_EQ(mine.ReadString(QStringLiteral("OPTIONS"), QStringLiteral("RASTER"), {}), "1");
    // Keys that name no copy are no entries.
    mine.WriteString(QStringLiteral("Backup"), QStringLiteral("KeptEdits02"), QStringLiteral("/p/c.prj"));
    mine.WriteString(QStringLiteral("Backup"), QStringLiteral("KeptEdits100"), QStringLiteral("/p/c.prj"));
    EXPECT_EQ(KeptCopies::ReadNote(mine), expected);
}
