// The kept copies of the editor windows of one program folder: which copy each window takes,
// and the note of kept edits that all of them write into.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>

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
        IniFile ini(Settings(), IniFile::Links::Followed);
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

TEST(KeptCopies, ACopyShownOrBeingToldIsHeldAndEditsWaitingToBeToldAreNoWindowsOwn) {
    // Copy 1 holds the kept edits of a window that ended, not yet told: no window takes it as
    // its own, but one that shows it (opened to take them back) holds it, noted or not, and no
    // other window can then tell it or hold it.
    Folder f;
    f.Note({{1, QStringLiteral("/p/a.prj")}});
    auto other = f.Window();
    ASSERT_EQ(other->OwnCopy(), 2);
    ASSERT_EQ(other->RunCopy(), 2);
    auto w = f.Window();
    EXPECT_TRUE(w->Hold(1)) << "a copy shown is held, noted or not";
    EXPECT_FALSE(w->Hold(2)) << "another window's own";
    EXPECT_FALSE(w->HoldToTell(2)) << "a living window's edits are not told";
    EXPECT_TRUE(w->Hold(4));
    EXPECT_EQ(w->OwnCopy(), 3) << "not a copy it holds for a while";
    auto third = f.Window();
    EXPECT_FALSE(third->HoldToTell(1)) << "held where it is shown";
    EXPECT_FALSE(third->Hold(4));
    w->Release(4);
    EXPECT_EQ(third->OwnCopy(), 4) << "given back";
    // The window that showed copy 1 ends (however it ends): the next start tells it.
    w.reset();
    EXPECT_TRUE(f.Window()->HoldToTell(1));
    // Told by one window, it is held there while its box is shown.
    auto teller = f.Window();
    ASSERT_TRUE(teller->HoldToTell(1));
    EXPECT_FALSE(f.Window()->HoldToTell(1));
    EXPECT_NE(f.Window()->OwnCopy(), 1);
    teller->Release(1);
    f.Note({});
    EXPECT_EQ(f.Window()->OwnCopy(), 1) << "once told and given back";
}

TEST(KeptCopies, WithoutLocksAWindowKeepsEditsOnlyInACopyItCreated) {
    // "Backup.lock" that takes no locks: a folder, a FIFO, a link. No window can tell which copy
    // another writes: each keeps its edits in a copy it created itself, never in "Backup.prj"
    // that every window's run writes, nor in a copy that exists already (a link included).
    // Nothing can be held; edits are told by whichever window starts.
    const std::pair<const char*, std::function<bool(const QString&)>> lockFiles[] = {
        {"a folder", [](const QString& path) { return QDir().mkdir(path); }},
        {"a FIFO",
         [](const QString& path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }},
        {"a link", [](const QString& path) { return QFile::link(path + QStringLiteral(".real"), path); }},
    };
    for (const auto& [what, make] : lockFiles) {
        SCOPED_TRACE(what);
        Folder f;
        ASSERT_TRUE(make(f.Path(QStringLiteral("Backup.lock"))));
        QFile(f.Path(QStringLiteral("Backup-3.prj"))).open(QIODevice::WriteOnly);
        ASSERT_TRUE(
            QFile::link(f.Path(QStringLiteral("elsewhere.prj")), f.Path(QStringLiteral("Backup-4.prj"))));
        auto a = f.Window(), b = f.Window();
        EXPECT_EQ(a->RunCopy(), 1);
        EXPECT_EQ(a->OwnCopy(), 2);
        EXPECT_TRUE(QFileInfo(f.Path(QStringLiteral("Backup-2.prj"))).isFile());
        EXPECT_EQ(b->OwnCopy(), 5);
        EXPECT_FALSE(QFile::exists(f.Path(QStringLiteral("elsewhere.prj")))) << "created through the link";
        EXPECT_EQ(a->RunCopy(), 1) << "the run's copy stays Backup.prj";
        EXPECT_FALSE(b->Hold(1));
        EXPECT_TRUE(b->HoldToTell(1));
        f.Note({{1, QString()}, {6, QString()}});
        EXPECT_EQ(f.Window()->RunCopy(), 0) << "kept edits wait in Backup.prj";
        EXPECT_EQ(f.Window()->OwnCopy(), 7);
        // Saved or dropped: the copy a window created goes with its edits.
        a->RemoveCreatedCopy();
        EXPECT_FALSE(QFile::exists(f.Path(QStringLiteral("Backup-2.prj"))));
        EXPECT_EQ(f.Window()->OwnCopy(), 2);
    }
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
    IniFile mine(f.Settings(), IniFile::Links::Followed);
    mine.WriteString(QStringLiteral("OPTIONS"), QStringLiteral("RASTER"), QStringLiteral("1"));
    f.Note({{1, QStringLiteral("/p/a.prj")}, {2, QString()}, {12, QStringLiteral("/p/b.prj")}});
    KeptCopies::TakeNote(IniFile(f.Settings(), IniFile::Links::Followed), mine);
    const std::vector<KeptCopies::Entry> expected{
        {1, QStringLiteral("/p/a.prj")}, {2, QString()}, {12, QStringLiteral("/p/b.prj")}};
    EXPECT_EQ(KeptCopies::ReadNote(mine), expected);
    EXPECT_EQ(mine.ReadString(QStringLiteral("OPTIONS"), QStringLiteral("RASTER"), {}), "1");
    // Keys that name no copy are no entries.
    mine.WriteString(QStringLiteral("Backup"), QStringLiteral("KeptEdits02"), QStringLiteral("/p/c.prj"));
    mine.WriteString(QStringLiteral("Backup"), QStringLiteral("KeptEdits100"), QStringLiteral("/p/c.prj"));
    EXPECT_EQ(KeptCopies::ReadNote(mine), expected);
}

TEST(KeptCopies, AnEntrySaysWhenTheNewestEditsCouldNotBeKeptAndThatGoesWithIt) {
    // Copy 2 holds older edits of b.prj: the newest could not be written there. The mark is a
    // key of its own beside the copy's, written, read, carried into another window's settings
    // and erased with its entry; a mark without an entry, or of another value, is none.
    Folder f;
    f.Note({{1, QStringLiteral("/p/a.prj")}, {2, QStringLiteral("/p/b.prj"), true}});
    const std::vector<KeptCopies::Entry> both{{1, QStringLiteral("/p/a.prj")},
                                              {2, QStringLiteral("/p/b.prj"), true}};
    EXPECT_EQ(f.Window()->NoteOnDisk(), both);
    EXPECT_EQ(IniFile(f.Settings(), IniFile::Links::Followed)
                  .ReadString(QStringLiteral("Backup"), QStringLiteral("KeptEdits2Lost"), {}),
              "1");
    IniFile mine(f.Path(QStringLiteral("mine.ini")), IniFile::Links::Followed);
    KeptCopies::TakeNote(IniFile(f.Settings(), IniFile::Links::Followed), mine);
    EXPECT_EQ(KeptCopies::ReadNote(mine), both);
    // Kept again, the newest edits are in the copy: the mark goes.
    KeptCopies::WriteEntry(mine, {2, QStringLiteral("/p/b.prj")});
    EXPECT_FALSE(mine.ValueExists(QStringLiteral("Backup"), QStringLiteral("KeptEdits2Lost")));
    KeptCopies::WriteEntry(mine, {2, QStringLiteral("/p/b.prj"), true});
    KeptCopies::EraseEntry(mine, {2, QStringLiteral("/p/b.prj"), true});
    EXPECT_EQ(mine.ReadSection(QStringLiteral("Backup")), QStringList{QStringLiteral("KeptEdits")});
    mine.WriteString(QStringLiteral("Backup"), QStringLiteral("KeptEdits3Lost"), QStringLiteral("1"));
    mine.WriteString(QStringLiteral("Backup"), QStringLiteral("KeptEditsLost"), QStringLiteral("yes"));
    EXPECT_EQ(KeptCopies::ReadNote(mine), (std::vector<KeptCopies::Entry>{{1, QStringLiteral("/p/a.prj")}}));
    IniFile carried(f.Path(QStringLiteral("carried.ini")), IniFile::Links::Followed);
    KeptCopies::TakeNote(mine, carried);
    EXPECT_EQ(carried.ReadSection(QStringLiteral("Backup")), QStringList{QStringLiteral("KeptEdits")});
}

TEST(KeptCopies, ANoteIsJudgedFromTheBytesOfItsFile) {
    // The reader skips what it cannot parse and stops at a zero byte: each of these damages
    // reads as a whole note, or as none, and only the bytes tell. Whole lines name their
    // project; a line cut short or not text loses it.
    const QByteArray history = "[History]\r\nD1=/p/x.prj\r\n";
    const struct {
        const char* what;
        QByteArray bytes;
        bool damaged;
        std::set<int> unknown;
    } cases[] = {
        {"as the program writes it",
         history +
             "; a comment\r\n\r\n[Backup]\r\nKeptEdits=/p/a.prj\r\nKeptEdits2=\r\nKeptEdits2Unknown=1\r\n"
             "KeptEdits3=/p/c.prj\r\nKeptEdits3Lost=1\r\n[OPTIONS]\r\nRASTER=1\r\n",
         false,
         {}},
        {"no note at all", history, false, {}},
        {"a line without \"=\" in another section", "[OPTIONS]\r\nRASTER\r\n" + history, false, {}},
        {"empty", QByteArray(), true, {}},
        {"zero bytes", QByteArray(64, '\0'), true, {}},
        {"a zero byte in a name",
         history + "[Backup]\r\nKeptEdits=/p/a" + QByteArray(1, '\0') + ".prj\r\n",
         true,
         {1}},
        {"cut inside a key", history + "[Backup]\r\nKeptEdits=/p/a.prj\r\nKeptEd", true, {}},
        {"cut inside a name", history + "[Backup]\r\nKeptEdits=/p/a.prj\r\nKeptEdits2=/p/b.p", true, {2}},
        {"cut in another section after the note",
         "[Backup]\r\nKeptEdits=/p/a.prj\r\n[History]\r\nD1=/p",
         true,
         {}},
        {"the header without its bracket", history + "[Backup\r\nKeptEdits=/p/a.prj\r\n", true, {}},
        {"the header renamed", history + "[Sicherung]\r\nKeptEdits=/p/a.prj\r\n", true, {}},
        {"a key of the note before any section", "KeptEdits2=/p/b.prj\r\n" + history, true, {}},
        {"a key without its \"=\"", history + "[Backup]\r\nKeptEdits /p/a.prj\r\n", true, {}},
        {"a control byte in a name", history + "[Backup]\r\nKeptEdits=/p/\x02.prj\r\n", true, {1}},
        {"a name behind the UTF-8 mark that is no UTF-8",
         "[Backup]\r\nKeptEdits=\xEF\xBB\xBF/p/\xC3\r\n",
         true,
         {1}},
        {"a foreign key in the note", "[Backup]\r\nKeptEdits=/p/a.prj\r\nNotiz=x\r\n", true, {}},
        {"a mark both lost and unknown",
         "[Backup]\r\nKeptEdits=\r\nKeptEditsLost=1\r\nKeptEditsUnknown=1\r\n",
         true,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const KeptCopies::NoteJudgement judged = KeptCopies::JudgeNote(c.bytes);
        EXPECT_EQ(judged.Damaged, c.damaged);
        EXPECT_EQ(judged.Unknown, c.unknown);
    }
    // A file beyond the reader's bound of line ends reads as empty: its note is lost too.
    QByteArray huge = "[Backup]\r\nKeptEdits=/p/a.prj\r\n[Leer]\r\n";
    huge += QByteArray(1 << 20, '\n');
    EXPECT_TRUE(KeptCopies::JudgeNote(huge).Damaged);
    EXPECT_FALSE(KeptCopies::JudgeNote(huge.left(huge.size() - 2 * 1024)).Damaged);
}

TEST(KeptCopies, ADamagedNoteIsMendedWithItsCopiesUnknownAndNoneOfItsKeysElsewhere) {
    // Damaged files left the note's keys in [History], under a renamed header, and under a
    // header without its bracket (whose name then holds the line after it). Mended: the note names every copy
    // once, those whose name was lost as unknown, and no other section keeps a key of the note.
    const std::unique_ptr<IniFile> ini = IniFile::FromContents(
        "[History]\r\nD1=/p/x.prj\r\nKeptEdits3=/p/c.prj\r\n[Sicherung]\r\nKeptEdits4=/p/d.prj\r\n"
        "[Backup]\r\nKeptEdits=/p/a.prj\r\nKeptEdits2=/p/b.p\r\nKeptEdits2Lost=1\r\nNotiz=x\r\n"
        "[Backup\r\nKeptEdits5=/p/e.prj\r\n");
    KeptCopies::MendNote(*ini, {{3, QString(), false, true}, {1, QString(), false, true}}, {2});
    const std::vector<KeptCopies::Entry> expected{
        {1, QStringLiteral("/p/a.prj")}, {2, QString(), false, true}, {3, QString(), false, true}};
    EXPECT_EQ(KeptCopies::ReadNote(*ini), expected);
    EXPECT_TRUE(KeptCopies::NoteReadsWhole(*ini));
    EXPECT_FALSE(KeptCopies::JudgeNote(ini->Contents()).Damaged) << ini->Contents().toStdString();
    EXPECT_EQ(ini->ReadSection(QStringLiteral("History")), QStringList{QStringLiteral("D1")});
    EXPECT_EQ(ini->ReadSections(), (QStringList{QStringLiteral("History"), QStringLiteral("Backup")}));
}
