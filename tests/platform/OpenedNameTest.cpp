// A name opened the way the system resolves it: where it leads is where it is written, and a
// name that changes under it is never written through.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>

#include "platform/AppPaths.h"
#include "platform/FileIO.h"
#include "platform/OpenedName.h"
#include "support/NonRegularFiles.h"
#include "support/TreeSnapshot.h"

namespace {

class OpenedNameTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The temporary folder itself may lie behind a link.
        root = QFileInfo(dir.path()).canonicalFilePath();
        for (const char* folder : {"proj/sub", "else/dir/deeper", "prog/Settings"}) QDir(root).mkpath(folder);
        Put("else/target.txt", "old");
        Put("prog/Settings/TRUST.INI", "[Projects]\r\n");
        const struct {
            const char* link;
            QString target;
        } links[] = {
            {"proj/lnk", root + "/else/dir"},         // absolute, to a folder elsewhere
            {"proj/mid", "sub"},                      // relative, to a folder inside
            {"proj/last.txt", "../else/target.txt"},  // to a file that is there
            {"proj/dangle.txt", "../else/new.txt"},   // to a file that is not there yet
            {"proj/setl", root + "/prog/Settings"},   // to the program's settings
            {"proj/dl", "../else/missing"},           // to a folder not made yet
            {"proj/loop", "loop"},
        };
        for (const auto& l : links)
            ASSERT_EQ(
                ::symlink(QFile::encodeName(l.target).constData(), QFile::encodeName(P(l.link)).constData()),
                0);
        ASSERT_EQ(::mkfifo(QFile::encodeName(P("proj/pipe")).constData(), 0600), 0);
    }
    QString P(const char* relative) const { return root + u'/' + QString::fromUtf8(relative); }
    void Put(const char* relative, const QByteArray& bytes) const {
        QFile f(P(relative));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QTemporaryDir dir;
    QString root;
};

}  // namespace

TEST_F(OpenedNameTest, ANameLeadsWhereTheSystemTakesItAndIsWrittenThereAndNowhereElse) {
    const struct {
        const char* name;
        const char* leads;  // below the root
        int error;          // of the append
        const char* after;  // what the file it leads to holds then; null: nothing changes
    } rows[] = {
        {"proj/lnk/../notes.txt", "/else/notes.txt", 0, "file +"},  // a link, then ".."
        {"proj/sub/../lnk/x.txt", "/else/dir/x.txt", 0, "file +"},  // "..", then a link
        {"proj/last.txt", "/else/target.txt", 0, "file old+"},      // a link as the last part
        {"proj/mid/y.txt", "/proj/sub/y.txt", 0, "file +"},         // a link in the folder path
        {"proj/lnk/deeper/z.txt", "/else/dir/deeper/z.txt", 0, "file +"},
        {"proj/dangle.txt", "/else/new.txt", 0, "file +"},  // a dangling link
        {"proj/setl/../Settings/TRUST.INI", "/prog/Settings/TRUST.INI", 0, "file [Projects]\r\n+"},
        {"proj/./sub//w.txt", "/proj/sub/w.txt", 0, "file +"},
        {"proj/pipe", "/proj/pipe", kNotARegularFile, nullptr},  // nothing waits for a reader
        {"proj/lnk/", "/else/dir", EISDIR, nullptr},             // a folder by its form
        {"proj/lnk/..", "/else", EISDIR, nullptr},
        {"proj/sub", "/proj/sub", EISDIR, nullptr},
        {"proj/none/../x.txt", "/proj/none/../x.txt", ENOENT, nullptr},  // the rest as written
        {"proj/dl/x.txt", "/else/missing/x.txt", ENOENT, nullptr},
        {"proj/loop", "/proj/loop", ELOOP, nullptr},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const TreeSnapshot before = SnapshotOf(root);
        const OpenedName name(P(r.name));
        EXPECT_EQ(name.Path(), root + QString::fromUtf8(r.leads));
        EXPECT_EQ(RealPath(P(r.name)), name.Path());
        {
            BlockGuard guard(P("proj/pipe"));
            EXPECT_EQ(name.Append("+"), r.error);
            EXPECT_FALSE(guard.Fired()) << "waited on the FIFO";
        }
        const QStringList expected = r.after
                                         ? QStringList{QString::fromUtf8(r.leads) + ": " +
                                                       QString::fromLatin1(before.value(r.leads, "none")) +
                                                       " -> " + QString::fromUtf8(r.after)}
                                         : QStringList();
        EXPECT_EQ(ChangesBetween(before, SnapshotOf(root)), expected);
        // Every new file goes again and every old one gets its bytes back: the next row starts
        // from the same tree.
        if (!r.after) continue;
        if (before.value(r.leads).isEmpty()) {
            QFile::remove(root + QString::fromUtf8(r.leads));
        } else {
            ASSERT_EQ(name.Replace(before.value(r.leads).mid(5)), 0);
        }
    }
    // A relative name starts in the working folder.
    const QString working = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(P("proj/sub")));
    EXPECT_EQ(OpenedName("../lnk/../n.txt").Path(), P("else/n.txt"));
    QDir::setCurrent(working);
    EXPECT_EQ(OpenedName(QString()).Error(), ENOENT);
}

TEST_F(OpenedNameTest, WhatWasOpenedIsWrittenEvenWhenTheNameChangesUnderIt) {
    // The folder's link turned after the name was opened: the write lands in the folder opened.
    {
        const OpenedName name(P("proj/lnk/x.txt"));
        ASSERT_TRUE(QFile::remove(P("proj/lnk")));
        ASSERT_TRUE(QFile::link(P("else/dir/deeper"), P("proj/lnk")));
        EXPECT_EQ(name.Append("ab"), 0);
        EXPECT_TRUE(QFileInfo::exists(P("else/dir/x.txt")));
        EXPECT_FALSE(QFileInfo::exists(P("else/dir/deeper/x.txt")));
    }
    // A link put in the file's place is not written through, not removed, and a replacement
    // takes the link's place, leaving the file it names as it was.
    Put("proj/sub/f.txt", "mine");
    const OpenedName name(P("proj/sub/f.txt"));
    ASSERT_TRUE(QFile::remove(P("proj/sub/f.txt")));
    ASSERT_TRUE(QFile::link(P("else/target.txt"), P("proj/sub/f.txt")));
    EXPECT_EQ(name.Append("x"), EACCES);
    EXPECT_EQ(name.Remove(), EACCES);
    EXPECT_EQ(name.OpenForReading(), -1);
    EXPECT_TRUE(QFileInfo(P("proj/sub/f.txt")).isSymLink());
    EXPECT_EQ(name.Replace("new"), 0);
    EXPECT_FALSE(QFileInfo(P("proj/sub/f.txt")).isSymLink());
    QFile target(P("else/target.txt"));
    ASSERT_TRUE(target.open(QIODevice::ReadOnly));
    EXPECT_EQ(target.readAll(), "old");
}

TEST_F(OpenedNameTest, RemovesOnlyARegularFile) {
    Put("proj/sub/gone.txt", "x");
    EXPECT_EQ(OpenedName(P("proj/sub/gone.txt")).Remove(), 0);
    EXPECT_FALSE(QFileInfo::exists(P("proj/sub/gone.txt")));
    EXPECT_EQ(OpenedName(P("proj/sub/gone.txt")).Remove(), 0);
    // Through a link it is the file the link names that goes; the link stays.
    EXPECT_EQ(OpenedName(P("proj/last.txt")).Remove(), 0);
    EXPECT_FALSE(QFileInfo::exists(P("else/target.txt")));
    EXPECT_TRUE(QFileInfo(P("proj/last.txt")).isSymLink());
    EXPECT_EQ(OpenedName(P("proj/pipe")).Remove(), kNotARegularFile);
    EXPECT_EQ(OpenedName(P("proj/sub")).Remove(), EISDIR);
    EXPECT_TRUE(QFileInfo(P("proj/pipe")).exists());
    EXPECT_TRUE(QFileInfo(P("proj/sub")).isDir());
}

TEST_F(OpenedNameTest, ANameBelowAHeldFolderIsReachedWithoutALinkAndWrittenOnlyThere) {
    const int folder = ::open(QFile::encodeName(P("proj")).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    const struct {
        const char* name;
        int error;         // of the write
        const char* link;  // the link met on the way, below the root
        const char* made;  // the file written, below the root; null: nothing changes
    } rows[] = {
        {"sub/new.txt", 0, nullptr, "/proj/sub/new.txt"},
        {"made/deeper/z.txt", 0, nullptr, "/proj/made/deeper/z.txt"},  // folders made on the way
        {"lnk/x.txt", ELOOP, "/proj/lnk", nullptr},                    // a link elsewhere
        {"mid/y.txt", ELOOP, "/proj/mid", nullptr},                    // even one inside
        {"lnk/deeper/z.txt", ELOOP, "/proj/lnk", nullptr},
        {"last.txt", 0, nullptr, "/proj/last.txt"},  // a link at the last part goes
        {"sub", EISDIR, nullptr, nullptr},
        {"../x.txt", EINVAL, nullptr, nullptr},
        {"sub//x.txt", EINVAL, nullptr, nullptr},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const TreeSnapshot before = SnapshotOf(root);
        const OpenedName name(folder, QString::fromUtf8(r.name), true);
        EXPECT_EQ(name.LinkOnTheWay(), r.link ? root + QString::fromUtf8(r.link) : QString());
        EXPECT_EQ(name.ReplaceAsNew("new", false), r.error);
        QStringList changed = ChangesBetween(before, SnapshotOf(root));
        changed.removeIf([](const QString& change) { return change.contains(QLatin1String("-> folder")); });
        if (!r.made) {
            EXPECT_EQ(changed, QStringList()) << changed.join(u'\n').toStdString();
            continue;
        }
        ASSERT_EQ(changed.size(), 1) << changed.join(u'\n').toStdString();
        EXPECT_TRUE(changed[0].startsWith(QString::fromUtf8(r.made) + ": ")) << changed[0].toStdString();
        EXPECT_TRUE(changed[0].endsWith(QLatin1String("-> file new"))) << changed[0].toStdString();
    }
    EXPECT_EQ(QFile(P("else/target.txt")).size(), 3);

    // A folder of its own replaces a link at its name; what the link named stays.
    EXPECT_EQ(OpenedName(folder, QStringLiteral("lnk"), false).MakeFolder(), 0);
    EXPECT_FALSE(QFileInfo(P("proj/lnk")).isSymLink());
    EXPECT_TRUE(QFileInfo(P("proj/lnk")).isDir());
    EXPECT_TRUE(QFileInfo(P("else/dir/deeper")).isDir());

    // A copy is read a piece at a time and held to its bound, also where the file grew past it
    // since it was judged: nothing is put in place then.
    QByteArray pieces;
    for (int i = 0; pieces.size() < (3 << 20) + 7; ++i) pieces += QByteArray::number(i) + ',';
    Put("else/pieces.bin", pieces);
    const struct {
        qint64 limit;
        int error;
    } copies[] = {{pieces.size(), 0}, {pieces.size() - 1, EFBIG}};
    for (const auto& c : copies) {
        QFile::remove(P("proj/copies/copy.bin"));
        const int source = OpenedName(P("else/pieces.bin")).OpenForReading();
        ASSERT_GE(source, 0);
        EXPECT_EQ(
            OpenedName(folder, QStringLiteral("copies/copy.bin"), true).CopyAsNew(source, c.limit, false),
            c.error)
            << c.limit;
        ::close(source);
        QFile copy(P("proj/copies/copy.bin"));
        EXPECT_EQ(copy.open(QIODevice::ReadOnly) ? copy.readAll() : QByteArray(),
                  c.error ? QByteArray() : pieces);
        EXPECT_EQ(QDir(P("proj/copies")).entryList(QDir::Files),
                  c.error ? QStringList() : QStringList{"copy.bin"});
    }
    ::close(folder);
}
