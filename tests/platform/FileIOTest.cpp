// The one file writer: a write that comes up short (a full disk, a file-size limit) leaves the
// old file as it was, removes what it began and says why.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>

#include "platform/FileIO.h"
#include "platform/IniFile.h"
#include "support/NonRegularFiles.h"
#include "support/ShortWrites.h"

namespace {

void Put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray Get(const QString& path) {
    QByteArray bytes;
    EXPECT_EQ(ReadFileBytes(path, bytes, kAnyFileSize), 0) << path.toStdString();
    return bytes;
}

QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

QByteArray Pattern(int size, char seed) {
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i) bytes[i] = char(seed + i % 61);
    return bytes;
}

}  // namespace

TEST(FileIO, WritesANewFileAndReplacesAnOldOneKeepingItsPermissions) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.prj");
    ASSERT_EQ(WriteFileReplacing(path, "first"), 0);
    EXPECT_EQ(Get(path), "first");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    ASSERT_EQ(WriteFileReplacing(path, "second, longer"), 0);
    EXPECT_EQ(Get(path), "second, longer");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(Entries(dir.path()), QStringList({"a.prj"}));
}

TEST(FileIO, AWriteThroughALinkReplacesTheFileItNames) {
    QTemporaryDir dir;
    const QString real = dir.filePath("real.ini");
    const QString link = dir.filePath("link.ini");
    Put(real, "old");
    ASSERT_TRUE(QFile::link(real, link));
    ASSERT_EQ(WriteFileReplacing(link, "new"), 0);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(Get(real), "new");
}

TEST(FileIO, AFileKeptInItsFolderIsWrittenThroughALinkOnlyWhileTheLinkStaysInTheFolder) {
    // A project folder someone sent may hold the side file as a link to a file of the user's;
    // the folder may be a home folder, so a link to a hidden file or to one code is loaded from
    // beside it is not followed either. Where the link is replaced, the INI file read before
    // the write holds nothing of what it names.
    struct Case {
        const char* name;
        const char* target;  // relative to the temporary folder; "missing" at its end: none there
        bool followed;       // the file the link names gets the bytes, and the link stays
        bool executable = false;
    } const cases[] = {
        {"a link to a file beside it", "project/states.ini", true},
        {"a link out of its folder", "home/.profile", false},
        {"a link into a folder below", "project/sub/states.ini", false},
        {"a dangling link out of its folder", "home/missing", false},
        {"a link to a hidden file beside it", "project/.bashrc", false},
        {"a dangling link to a hidden file beside it", "project/.missing", false},
        {"a link to an executable file beside it", "project/start", false, true},
        {"a link to a library beside it", "project/libmine.SO.1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(QDir(dir.path()).mkpath("project/sub") && QDir(dir.path()).mkpath("home"));
        const QString target = dir.filePath(c.target), link = dir.filePath("project/M_Default.set");
        const bool dangling = QByteArray(c.target).endsWith("missing");
        const QByteArray mine = "[Mine]\r\nkey=1\r\n";
        if (!dangling) Put(target, mine);
        if (c.executable) {
            ASSERT_TRUE(QFile::setPermissions(target, QFile::permissions(target) | QFile::ExeOwner));
        }
        ASSERT_TRUE(QFile::link(target, link));
        EXPECT_EQ(IniFile(link, IniFile::Links::KeptInFolder).SectionExists("Mine"), c.followed && !dangling);
        ASSERT_EQ(WriteFileKeptInFolder(link, "states"), 0);
        EXPECT_EQ(QFileInfo(link).isSymLink(), c.followed);
        EXPECT_EQ(Get(link), "states");
        if (c.followed)
            EXPECT_EQ(Get(target), "states");
        else if (!dangling)
            EXPECT_EQ(Get(target), mine);
        else
            EXPECT_FALSE(QFileInfo::exists(target));
    }
}

TEST(FileIO, AShortWriteKeepsTheOldFileAndRemovesTheNewOne) {
    // A file-size limit cuts the write at 4 KiB; a 16 KiB disk fills up half-way through the
    // second copy. Both are real short writes of the system.
    const QByteArray old = Pattern(6000, 'A');
    const QByteArray bigger = Pattern(12000, 'a');
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("Projekt.prj");
        Put(path, old);
        int error = 0;
        {
            const FileSizeLimit limit(4096);
            error = WriteFileReplacing(path, bigger);
        }
        EXPECT_EQ(error, EFBIG);
        EXPECT_EQ(Get(path), old);
        EXPECT_EQ(Entries(dir.path()), QStringList({"Projekt.prj"}));
    }
    TinyDisk disk;
    if (!disk.Mounted()) GTEST_SKIP() << "no right to mount a small file system here";
    const QString path = disk.Path("VELQAR.INI");
    Put(path, old);
    EXPECT_EQ(WriteFileReplacing(path, bigger), ENOSPC);
    EXPECT_EQ(Get(path), old);
    EXPECT_EQ(Entries(disk.Folder()), QStringList({"VELQAR.INI"}));
}

TEST(FileIO, FailuresAreReportedWithTheFileAndTheSystemsReason) {
    QTemporaryDir dir;
    QStringList reported;
    SetWriteFailureHandler(
        [&](const QString& path, int error) { reported << QStringLiteral("%1 %2").arg(path).arg(error); });
    const QString missing = dir.filePath("no/such/folder/x.prj");
    EXPECT_FALSE(SaveFileBytes(missing, "x"));
    EXPECT_TRUE(SaveFileBytes(dir.filePath("y.prj"), "y"));
    SetWriteFailureHandler({});
    EXPECT_EQ(reported, QStringList({QStringLiteral("%1 %2").arg(missing).arg(ENOENT)}));

    QByteArray bytes = "left over";
    EXPECT_EQ(ReadFileBytes(dir.filePath("absent"), bytes, kAnyFileSize), ENOENT);
    EXPECT_TRUE(bytes.isEmpty());
    EXPECT_EQ(ReadFileBytes(dir.path(), bytes, kAnyFileSize), EISDIR);
}

TEST(FileIO, ReadsOnlyRegularFilesAndNoMoreThanTheirBound) {
    QTemporaryDir dir;
    const QString file = dir.filePath("ten");
    Put(file, "0123456789");
    const QString fifo = dir.filePath("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const struct {
        QString path;
        qint64 limit;
        bool start;  // ReadFileStart, else ReadFileBytes
        int error;
        QByteArray bytes;
    } cases[] = {
        {file, 10, false, 0, "0123456789"},
        {file, 9, false, EFBIG, ""},
        {file, 4, true, 0, "0123"},
        {file, 20, true, 0, "0123456789"},
        // Endless: without the check for a regular file the read would never end.
        {QStringLiteral("/dev/zero"), 1 << 20, true, kNotARegularFile, ""},
        {QStringLiteral("/dev/zero"), kAnyFileSize, false, kNotARegularFile, ""},
        // No writer ever comes: the open itself must not wait for one.
        {fifo, 100, true, kNotARegularFile, ""},
        {fifo, 100, false, kNotARegularFile, ""},
    };
    for (const auto& c : cases) {
        QByteArray bytes = "left over";
        const int error =
            c.start ? ReadFileStart(c.path, bytes, c.limit) : ReadFileBytes(c.path, bytes, c.limit);
        EXPECT_EQ(error, c.error) << c.path.toStdString() << " " << c.limit;
        EXPECT_EQ(bytes, c.bytes) << c.path.toStdString() << " " << c.limit;
    }
    EXPECT_TRUE(IsRegularFile(file));
    EXPECT_FALSE(IsRegularFile(fifo));
    EXPECT_FALSE(IsRegularFile(QStringLiteral("/dev/zero")));
    EXPECT_FALSE(IsRegularFile(dir.path()));
}

// A file kept beside a project is read in pieces sized from what the file system says: every
// size around a piece's edge reads whole, and one byte over the bound is refused.
TEST(FileIO, AFileKeptInItsFolderReadsWholeAtEverySizeAndNoMoreThanItsBound) {
    QTemporaryDir dir;
    const QString file = dir.filePath("kept.ini");
    for (const int size :
         {0, 1, 300, 4095, 4096, 4097, (1 << 20) - 1, 1 << 20, (1 << 20) + 1, (3 << 20) + 7}) {
        const QByteArray written = Pattern(size, 'a');
        Put(file, written);
        QByteArray bytes = "left over";
        EXPECT_EQ(ReadFileKeptInFolder(file, bytes, size), 0) << size;
        EXPECT_EQ(bytes.size(), written.size()) << size;
        EXPECT_TRUE(bytes == written) << size;
        if (size == 0) continue;
        EXPECT_EQ(ReadFileKeptInFolder(file, bytes, size - 1), EFBIG) << size;
        EXPECT_TRUE(bytes.isEmpty()) << size;
    }
}

TEST(FileIO, WritersRefuseWhatIsNoRegularFileWithoutWaiting) {
    // A FIFO nobody reads would hold an open for writing for ever, and one replaced by a file
    // (as a device would be) is lost; a folder cannot be written. Each is refused with its
    // error and stays as it was, and nothing is left beside it.
    QTemporaryDir dir;
    std::vector<NonRegularFile> targets = MakeNonRegularFiles(dir.path());
    ASSERT_GE(targets.size(), 2u) << "a FIFO and a folder at least";
    const QString link = dir.filePath("link");
    ASSERT_TRUE(QFile::link(targets[0].path, link));
    targets.push_back({"link to the FIFO", link, kNotARegularFile, targets[0].type, targets[0].device});

    int reported = 0;
    SetWriteFailureHandler([&reported](const QString&, int error) { reported = error; });
    const struct {
        const char* name;
        std::function<int(const QString&)> write;
    } writers[] = {
        {"replacing", [](const QString& path) { return WriteFileReplacing(path, "x"); }},
        {"appending", [](const QString& path) { return AppendFileBytes(path, "x\r\n"); }},
        {"saving",
         [&reported](const QString& path) {
             reported = 0;
             EXPECT_FALSE(SaveFileBytes(path, "x"));
             return reported;
         }},
        {"INI file",
         [&reported](const QString& path) {
             reported = 0;
             IniFile ini(path, IniFile::Links::Followed);
             ini.WriteString(QStringLiteral("Section"), QStringLiteral("Key"), QStringLiteral("value"));
             EXPECT_FALSE(ini.UpdateFile());
             return reported;
         }},
    };
    for (const auto& writer : writers) {
        for (const NonRegularFile& target : targets) {
            SCOPED_TRACE(std::string(writer.name) + " on the " + target.kind);
            BlockGuard guard(targets[0].path);
            EXPECT_EQ(writer.write(target.path), target.error);
            EXPECT_FALSE(guard.Fired()) << "waited on the FIFO";
            EXPECT_TRUE(target.Unchanged());
        }
    }
    SetWriteFailureHandler({});
    EXPECT_EQ(Entries(dir.path()).filter(QStringLiteral(".tmp")), QStringList());
    EXPECT_EQ(Entries(dir.filePath("folder")), QStringList());
}

TEST(FileIO, AnAppendThatDoesNotFitIsCutOffAndTheFileEndsWithItsLastWholeRecord) {
    // Records of 7 bytes against a file-size limit of 4 KiB and a 16 KiB disk: the record that
    // crosses the limit would leave half of itself behind.
    const QByteArray record = "0001;5\n";
    const auto fill = [&](const QString& path, int expectedError) {
        int error = 0, whole = 0;
        while (whole < 10000 && (error = AppendFileBytes(path, record)) == 0) ++whole;
        EXPECT_EQ(error, expectedError);
        const QByteArray bytes = Get(path);
        EXPECT_EQ(bytes.size(), whole * record.size());
        EXPECT_TRUE(bytes.endsWith(record));
    };
    {
        QTemporaryDir dir;
        const FileSizeLimit limit(4096);
        fill(dir.filePath("Datei.TXT"), EFBIG);
    }
    TinyDisk disk;
    if (!disk.Mounted()) GTEST_SKIP() << "no right to mount a small file system here";
    fill(disk.Path("Datei.TXT"), ENOSPC);
}
