#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/Cp1252.h"
#include "platform/FileIO.h"
#include "platform/IniFile.h"
#include "support/ShortWrites.h"

namespace {
QString WriteFile(const QTemporaryDir& dir, const QByteArray& bytes) {
    const QString path = dir.filePath("t.ini");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

const QByteArray kSample =
    "; settings\r\n"
    "[Zeta]\r\n"
    "B=2\r\n"
    "A=first\r\n"
    "A=second\r\n"
    "Quoted=\"  padded  \"\r\n"
    "Single='x'\r\n"
    "Unmatched=\"x'\r\n"
    "Hex=$1F\r\n"
    "CHex=0x10\r\n"
    "Bad=12abc\r\n"
    "Flag=7\r\n"
    "Comma=1,5\r\n"
    "Point=2.25\r\n"
    "Window state=3\r\n"
    "[MainModul.Panneau de contr\xF4le.LED1]\r\n"
    "Value=\xE4\xF6\r\n"
    "[Alpha]\r\n"
    "K=1\r\n";
}  // namespace

TEST(IniFile, ReadsWithWindowsProfileSemantics) {
    QTemporaryDir dir;
    IniFile ini(WriteFile(dir, kSample), IniFile::Links::Followed);
    struct Row {
        const char* section;
        const char* key;
        const char* expected;
    };
    const Row rows[] = {
        {"zeta", "b", "2"},                // names compare without case
        {"ZETA", "A", "first"},            // the first of duplicate keys wins
        {"Zeta", "Quoted", "  padded  "},  // one matching pair of quotes stripped
        {"Zeta", "Single", "x"},
        {"Zeta", "Unmatched", "\"x'"},
        {"Zeta", "window STATE", "3"},  // blanks inside key names
        {"Zeta", "Missing", "<def>"},
        {"Nowhere", "B", "<def>"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(ini.ReadString(r.section, r.key, "<def>"), QString::fromUtf8(r.expected))
            << r.section << "/" << r.key;
    EXPECT_EQ(ini.ReadString(QString::fromUtf8("MainModul.Panneau de contrôle.LED1"), "value", ""),
              QString::fromUtf8("äö"));

    EXPECT_EQ(ini.ReadInteger("Zeta", "B", -1), 2);
    EXPECT_EQ(ini.ReadInteger("Zeta", "Hex", -1), 31);
    EXPECT_EQ(ini.ReadInteger("Zeta", "CHex", -1), 16);
    EXPECT_EQ(ini.ReadInteger("Zeta", "Bad", -1), -1);
    EXPECT_EQ(ini.ReadInteger("Zeta", "Missing", 42), 42);
    EXPECT_TRUE(ini.ReadBool("Zeta", "Flag", false));
    EXPECT_FALSE(ini.ReadBool("Zeta", "Missing", false));
    EXPECT_EQ(ini.ReadFloat("Zeta", "Comma", 0), 1.5L);
    EXPECT_EQ(ini.ReadFloat("Zeta", "Point", 0), 2.25L);
    EXPECT_EQ(ini.ReadFloat("Zeta", "Quoted", -7), -7.0L);

    EXPECT_EQ(ini.ReadSections(),
              (QStringList{"Zeta", QString::fromUtf8("MainModul.Panneau de contrôle.LED1"), "Alpha"}));
    EXPECT_EQ(ini.ReadSection("zeta").first(), "B");
    EXPECT_TRUE(ini.SectionExists("ALPHA"));
    EXPECT_TRUE(ini.ValueExists("alpha", "k"));
    EXPECT_FALSE(ini.ValueExists("alpha", "j"));
}

TEST(IniFile, ASectionListsEachKeyOnceInFileOrderInTimeLinearInItsSize) {
    // Keys that differ only in case are one key, the first spelling kept: ASCII letters are
    // folded by the library, accented ones ("Ä" and "ä") by the wrapper.
    QTemporaryDir dir;
    struct Row {
        QByteArray lines;
        QStringList keys;
    };
    const Row rows[] = {
        {"B=1\r\nA=2\r\nb=3\r\n", {"B", "A"}},
        {"\xC4pfel=1\r\nZ=2\r\n\xE4PFEL=3\r\n", {QString::fromUtf8("Äpfel"), "Z"}},
        {"\xE4=1\r\n\xC4=2\r\na=3\r\n", {QString::fromUtf8("ä"), "a"}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(IniFile(WriteFile(dir, "[S]\r\n" + r.lines), IniFile::Links::Followed).ReadSection("s"),
                  r.keys)
            << r.lines.constData();

    // A settings file may carry a section of 100,000 keys (a damaged or foreign file): reading
    // it takes a moment, not minutes (bench_ini measures how long).
    constexpr int kKeys = 100'000;
    QByteArray bytes = "[Big]\r\n";
    for (int i = 0; i < kKeys; ++i) {
        bytes += (i % 2 ? "\xC4" : "k") + QByteArray::number(i) + "=v\r\n";
        if (i % 1000 < 2) bytes += (i % 2 ? "\xE4" : "K") + QByteArray::number(i) + "=again\r\n";
    }
    const IniFile big(WriteFile(dir, bytes), IniFile::Links::Followed);
    const QStringList keys = big.ReadSection("big");
    ASSERT_EQ(keys.size(), kKeys);
    EXPECT_EQ(keys.first(), "k0");
    EXPECT_EQ(keys[1], QString::fromUtf8("Ä1"));
    EXPECT_EQ(keys.last(), QString::fromUtf8("Ä99999"));
}

TEST(IniFile, WritesKeepOrderOtherSectionsAndEncoding) {
    QTemporaryDir dir;
    const QString path = WriteFile(dir, kSample);
    {
        IniFile ini(path, IniFile::Links::Followed);
        ini.WriteString("ZETA", "b", "20");  // existing key keeps its place and spelling
        ini.WriteBool("Alpha", "New", true);
        ini.WriteInteger("Omega", "N", -5);
        ini.WriteString(QString::fromUtf8("Sektion Ä"), "T", QString::fromUtf8("€ 5"));
        EXPECT_TRUE(ini.UpdateFile());
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_FALSE(bytes.contains("\r\r\n"));
    EXPECT_EQ(bytes.count("\n"), bytes.count("\r\n"));  // CRLF throughout
    EXPECT_TRUE(bytes.contains("[Zeta]\r\nB=20\r\n"));
    EXPECT_TRUE(bytes.contains("K=1\r\nNew=1\r\n"));
    EXPECT_TRUE(bytes.contains("[Sektion \xC4]\r\nT=\x80 5\r\n"));  // Windows-1252 on disk
    EXPECT_LT(bytes.indexOf("[Alpha]"), bytes.indexOf("[Omega]"));
    EXPECT_TRUE(bytes.contains("Value=\xE4\xF6"));  // untouched sections survive

    IniFile again(path, IniFile::Links::Followed);
    EXPECT_EQ(again.ReadInteger("zeta", "B", 0), 20);
    EXPECT_EQ(again.ReadString(QString::fromUtf8("sektion ä"), "t", ""), QString::fromUtf8("€ 5"));
    EXPECT_EQ(again.ReadString("Zeta", "A", ""), "first");
}

TEST(IniFile, MissingFileIsEmptyAndPendingWritesAreSavedOnDestruction) {
    QTemporaryDir dir;
    const QString path = dir.filePath("new.ini");
    {
        IniFile ini(path, IniFile::Links::Followed);
        EXPECT_EQ(ini.ReadString("S", "K", "d"), "d");
        EXPECT_TRUE(ini.ReadSections().isEmpty());
        ini.WriteFloat("S", "F", 0.5L);
    }
    IniFile back(path, IniFile::Links::Followed);
    EXPECT_EQ(back.ReadFloat("S", "F", 0), 0.5L);
    back.EraseSection("S");
    back.WriteString("T", "K", "v");
    back.DeleteKey("T", "K");
    EXPECT_FALSE(back.SectionExists("S"));
    EXPECT_FALSE(back.ValueExists("T", "K"));
}

TEST(IniFile, AFileOfMoreLinesThanItsBoundReadsAsEmpty) {
    // Every key read costs far more memory than its line: past a million line ends (a CR and an
    // LF each count, as the parser ends a line at either) the file reads as one that is missing.
    QTemporaryDir dir;
    const QByteArray head = "[S]\r\nK=v\r\n";
    const qsizetype bound = qsizetype(1) << 20;
    for (const auto& [fill, read] : {std::pair{'\n', true}, std::pair{'\r', true}, std::pair{'\n', false}}) {
        const QByteArray bytes = head + QByteArray(bound - 4 + (read ? 0 : 1), fill);
        const IniFile ini(WriteFile(dir, bytes), IniFile::Links::Followed);
        EXPECT_EQ(ini.ReadString("S", "K", "none"), read ? "v" : "none") << int(fill) << " " << bytes.size();
    }
}

TEST(IniFile, AShortWriteKeepsTheOldFileAndIsReportedOnce) {
    QTemporaryDir dir;
    QByteArray old = "[Padding]\r\n";
    for (int i = 0; i < 200; ++i) old += "Key" + QByteArray::number(i) + "=some value to fill the file\r\n";
    const QString path = WriteFile(dir, old);
    QStringList reported;
    SetWriteFailureHandler(
        [&](const QString& file, int error) { reported << QStringLiteral("%1 %2").arg(file).arg(error); });
    {
        const FileSizeLimit limit(4096);
        IniFile ini(path, IniFile::Links::Followed);
        ini.WriteString("History", "D1", "/home/user/Projekt.prj");
        EXPECT_FALSE(ini.UpdateFile());
        EXPECT_TRUE(ini.Modified());
        // Nothing changed since: the destructor does not try (and report) the same bytes again.
    }
    SetWriteFailureHandler({});
    EXPECT_EQ(reported, QStringList({QStringLiteral("%1 %2").arg(path).arg(EFBIG)}));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"t.ini"}));
}

TEST(IniFile, ValuesOutsideWindows1252ReadBackExactly) {
    // Such a value is the UTF-8 byte-order mark and UTF-8; every other value stays Windows-1252.
    const struct {
        const char* value;
        QByteArray stored;
    } rows[] = {
        {"/home/ivan/Проект/Схема.prj",
         "\xEF\xBB\xBF/home/ivan/\xD0\x9F\xD1\x80\xD0\xBE\xD0\xB5\xD0\xBA\xD1\x82/"
         "\xD0\xA1\xD1\x85\xD0\xB5\xD0\xBC\xD0\xB0.prj"},
        {"/data/工程/a.prj", "\xEF\xBB\xBF/data/\xE5\xB7\xA5\xE7\xA8\x8B/a.prj"},
        {"/x/😀.prj", "\xEF\xBB\xBF/x/\xF0\x9F\x98\x80.prj"},
        {"C:\\Gr\u00f6\u00dfe \u20ac\\b.prj",
         "C:\\Gr\xF6\xDF"
         "e \x80\\b.prj"},
        // A Windows-1252 value that begins like the mark takes the UTF-8 form, or it would
        // read back without its first three characters.
        {"\u00ef\u00bb\u00bfx", "\xEF\xBB\xBF\xC3\xAF\xC2\xBB\xC2\xBFx"},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath("VELQAR.INI");
    for (const auto& r : rows) {
        const QString value = QString::fromUtf8(r.value);
        {
            IniFile ini(path, IniFile::Links::Followed);
            ini.WriteString("History", "D1", value);
        }
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), "[History]\r\nD1=" + r.stored + "\r\n") << r.value;
        EXPECT_EQ(IniFile(path, IniFile::Links::Followed).ReadString("history", "d1", ""), value) << r.value;
    }
}

TEST(IniFile, TextsWithBlanksOrQuotesAtTheirEndsReadBackAsWritten) {
    // What the reader would change is written inside one more pair of quotes; every other
    // value is stored as it is, so existing files keep their bytes.
    const struct {
        const char* value;
        const char* stored;
    } rows[] = {
        {"plain text", "plain text"},
        {"  a \"b\" ", "\"  a \"b\" \""},
        {"\"quoted\"", "\"\"quoted\"\""},
        {"'single'", "\"'single'\""},
        {"\"half", "\"half"},
        {"tab\t", "\"tab\t\""},
        {" ", "\" \""},
        {"", ""},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath("UNSAVED_Default.set");
    for (const auto& r : rows) {
        {
            IniFile ini(path, IniFile::Links::Followed);
            ini.WriteString("MAIN.$HLD1", "Hold", r.value);
        }
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("[MAIN.$HLD1]\r\nHold=") + r.stored + "\r\n") << r.value;
        EXPECT_EQ(IniFile(path, IniFile::Links::Followed).ReadString("MAIN.$HLD1", "Hold", "<def>"),
                  QString::fromUtf8(r.value))
            << r.value;
    }
}

TEST(IniFile, ControlCharactersInValuesKeysAndSectionsReadBackAsOneEntry) {
    // Such a text is the byte-order mark, FF and UTF-8 with its controls escaped: a line break
    // cannot end the entry and start one of its own. So are names the line would misread.
    const QByteArray mark = "\xEF\xBB\xBF\xFF";
    const struct {
        QString section, key, value;
        QByteArray stored;
    } rows[] = {
        {"Projects", "1", "abc /tmp/x\n5=def /tmp/evil.prj",
         "[Projects]\r\n1=" + mark + "abc /tmp/x\\n5=def /tmp/evil.prj\r\n"},
        {"History", "D1", "/a\r\n[OPTIONS]\r\nUpdateHost=x",
         "[History]\r\nD1=" + mark + "/a\\r\\n[OPTIONS]\\r\\nUpdateHost=x\r\n"},
        {"S", "K", "\n", "[S]\r\nK=" + mark + "\"\\n\"\r\n"},
        {"S", "K", " a\rb ", "[S]\r\nK=" + mark + "\" a\\rb \"\r\n"},
        {"S", "K", QString::fromUtf8("x\0y\x1B[1m\x7F", 8), "[S]\r\nK=" + mark + "x\\x00y\\x1B[1m\\x7F\r\n"},
        {"S", "K", QString::fromUtf8("C:\\Проект\u0085\t"),
         "[S]\r\nK=" + mark + "\"C:\\\\\xD0\x9F\xD1\x80\xD0\xBE\xD0\xB5\xD0\xBA\xD1\x82\\x85\\t\"\r\n"},
        {"S", "a\nb", "v", "[S]\r\n" + mark + "a\\nb=v\r\n"},
        {"S", "x=y", "v", "[S]\r\n" + mark + "x\\x3Dy=v\r\n"},
        {"S", "[T]", "v", "[S]\r\n" + mark + "[T]=v\r\n"},
        {"S", ";c", "v", "[S]\r\n" + mark + ";c=v\r\n"},
        {"MAIN.X]\r\nK=1\r\n[MAIN.Y", "Q", "1", "[" + mark + "MAIN.X\\x5D\\r\\nK=1\\r\\n[MAIN.Y]\r\nQ=1\r\n"},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath("t.ini");
    for (const auto& r : rows) {
        SCOPED_TRACE(r.stored.toStdString());
        QFile::remove(path);
        {
            IniFile ini(path, IniFile::Links::Followed);
            ini.WriteString(r.section, r.key, r.value);
        }
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), r.stored);
        const IniFile back(path, IniFile::Links::Followed);
        EXPECT_EQ(back.ReadSections(), QStringList({r.section}));
        EXPECT_EQ(back.ReadSection(r.section.toLower()), QStringList({r.key}));
        EXPECT_EQ(back.ReadString(r.section.toUpper(), r.key.toUpper(), "<def>"), r.value);
    }
}

TEST(IniFile, OlderFilesWithBackslashesAndRawControlsReadAsBefore) {
    // Only the mark with FF after it is the escaped form: a backslash elsewhere is a backslash.
    QTemporaryDir dir;
    IniFile ini(WriteFile(dir,
                          "[S]\r\n"
                          "Plain=C:\\new\\x41\r\n"
                          "Utf8=\xEF\xBB\xBF"
                          "C:\\n\xD0\x9F\r\n"
                          "Raw=a\x01"
                          "b\r\n"
                          "Odd=\xEF\xBB\xBF\xFF"
                          "a\\q\\x4\\\r\n"),
                IniFile::Links::Followed);
    EXPECT_EQ(ini.ReadString("S", "Plain", ""), "C:\\new\\x41");
    EXPECT_EQ(ini.ReadString("S", "Utf8", ""), QString::fromUtf8("C:\\nП"));
    EXPECT_EQ(ini.ReadString("S", "Raw", ""),
              "a\x01"
              "b");
    EXPECT_EQ(ini.ReadString("S", "Odd", ""), "a\\q\\x4\\");
}

TEST(IniFile, NamesReadWithRawControlsCanBeChangedAndErased) {
    // A header without its bracket takes the lines after it into the section's name, and a key
    // may hold a raw control: both are found by the text they read as, to be changed or erased.
    QTemporaryDir dir;
    IniFile ini(WriteFile(dir, "[S]\r\nRaw\x01=a\r\n[Broken\r\nK=v\r\n[T]\r\nX=1\r\n"),
                IniFile::Links::Followed);
    const QString broken = QStringLiteral("Broken\r\nK");
    ASSERT_EQ(ini.ReadSections(), (QStringList{"S", broken, "T"}));
    EXPECT_EQ(ini.ReadString(broken, "K", ""), "v");
    ini.WriteString("S", "Raw\x01", "b");
    EXPECT_EQ(ini.ReadSection("S"), QStringList{"Raw\x01"});
    EXPECT_EQ(ini.ReadString("S", "Raw\x01", ""), "b");
    ini.DeleteKey(broken, "K");
    EXPECT_TRUE(ini.ReadSection(broken).isEmpty());
    ini.EraseSection(broken);
    EXPECT_EQ(ini.ReadSections(), (QStringList{"S", "T"}));
    EXPECT_FALSE(ini.Contents().contains("Broken"));
}

// A side file reached through a link is written through only when the file the link names
// keeps every line in the rewrite; these are the files that would lose one.
TEST(IniFile, AFileReadsBackWholeOnlyWhenARewriteKeepsEachOfItsLines) {
    const struct {
        QByteArray bytes;
        bool whole;
    } cases[] = {
        {"", true},
        {"[A]\r\nx=1\r\n[B]\r\ny=2\r\n", true},
        {"[A]\nx=1\n\n\n[B]\ny=2\n", true},  // other line ends and blank lines
        {"[A]\r\nx=1\r\nx=2\r\n", true},     // a duplicate key stays
        {"; settings\r\n[A]\r\nx=1\r\n", true},
        {kSample, true},
        {"Einkaufen:\r\nMilch\r\n", false},  // notes
        {"[A]\r\nSchrauben M4\r\nx=1\r\n", false},
        {"[A]\r\nx=1\r\n; last line\r\n", false},
        {"[A]\r\nx = 1\r\n", false},                     // written again as "x=1"
        {"[A]\r\nx=1\r\n[B]\r\n[A]\r\ny=2\r\n", false},  // a section given twice is joined
    };
    for (const auto& c : cases) EXPECT_EQ(ReadsBackWhole(c.bytes), c.whole) << c.bytes.toStdString();
}
