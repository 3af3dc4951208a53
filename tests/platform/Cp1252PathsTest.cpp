/*
 * Checks the text and path helpers: conversion to and from code page 1252, lookup of files
 * regardless of case, resolving of symbolic links, splitting of paths and rounding. The path tests
 * build real folders and links in a temporary directory and compare complete paths. Those that
 * change the program folder or the working folder put it back, since both are shared by the whole
 * process.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/AppPaths.h"
#include "platform/Cp1252.h"
#include "platform/Rounding.h"

TEST(Cp1252, MapsTheHighRangeBothWays) {
    QByteArray all;
    for (int b = 0; b < 256; ++b) all.append(static_cast<char>(b));
    const QString text = cp1252::decode(all);
    EXPECT_EQ(text.at(0x80), QChar(0x20AC));  // euro sign
    EXPECT_EQ(text.at(0x9F), QChar(0x0178));
    EXPECT_EQ(text.at(0xE4), QChar(0x00E4));
    // That includes the five byte values to which code page 1252 assigns no character.
    EXPECT_EQ(cp1252::encode(text), all);  // every byte survives a round trip
    // The emoji takes two UTF-16 units in a QString but gives a single question mark.
    EXPECT_EQ(cp1252::encode(QString::fromUtf8("a\u03A9b\U0001F600c")), QByteArray("a?b?c"));
}

TEST(AppPaths, ResolvesComponentsWithoutCaseAndKeepsNewSpellings) {
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("settings/Sub");
    QFile f(dir.filePath("settings/Speed.ini"));
    f.open(QIODevice::WriteOnly);
    f.close();
    const QString base = dir.path() + "/";
    EXPECT_EQ(ResolvePath(base, "Settings\\SPEED.INI"), base + "settings/Speed.ini");
    EXPECT_EQ(ResolvePath(base, "Settings\\SUB\\New.ini"), base + "settings/Sub/New.ini");
    // The folder exists and takes its spelling from disk; the file does not, so its name stays as
    // asked for.
    EXPECT_EQ(ResolvePath(base, "Settings\\VELQAR.INI"), base + "settings/VELQAR.INI");
    EXPECT_EQ(ResolvePath(base, "Data\\x\\y.txt"), base + "Data/x/y.txt");
    AppFolder = base;
    EXPECT_EQ(ProgramPath("SETTINGS/speed.INI"), base + "settings/Speed.ini");
    AppFolder.clear();
}

TEST(AppPaths, RealPathFollowsEveryLinkAlsoADanglingOne) {
    QTemporaryDir dir;
    // The temporary folder itself may lie behind a link.
    const QString root = QFileInfo(dir.path()).canonicalFilePath();
    const QString d = dir.path();
    QDir(d).mkpath("real/sub");
    QDir(d).mkpath("outside");
    QFile(d + "/real/file").open(QIODevice::WriteOnly);
    const struct {
        const char* link;
        const char* target;
    } links[] = {
        {"dir", "real"},                    // relative, to a folder
        {"abs", ""},                        // absolute (filled in below)
        {"real/up", "../outside/new.bin"},  // dangling, ".." after the link's folder
        {"chain", "real/up"},               // a link to a dangling link
        {"real/sub/back", "../.."},         // ".." of a folder reached through a link
        {"loop1", "loop2"},
        {"loop2", "loop1"},
    };
    for (const auto& l : links) {
        // An empty target marks the one absolute link, whose path is known only at run time.
        const QString target = *l.target ? QString::fromLatin1(l.target) : root + "/outside";
        ASSERT_EQ(
            ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(d + "/" + l.link).constData()),
            0)
            << l.link;
    }
    const struct {
        const char* path;
        const char* real;
    } rows[] = {
        {"/real/file", "/real/file"},
        {"/dir/file", "/real/file"},
        {"/dir/sub/../file", "/real/file"},
        {"/abs/x.bin", "/outside/x.bin"},
        {"/real/up", "/outside/new.bin"},
        {"/chain", "/outside/new.bin"},
        {"/dir/up", "/outside/new.bin"},
        {"/dir/sub/back/outside", "/outside"},
        {"/dir/new/deeper/x", "/real/new/deeper/x"},  // not there yet: as written
        {"/real/./sub//x", "/real/sub/x"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(RealPath(d + QString::fromLatin1(r.path)), root + QString::fromLatin1(r.real)) << r.path;
    // A loop of links ends; it leads nowhere that exists.
    EXPECT_FALSE(QFileInfo::exists(RealPath(d + "/loop1/x")));
    // A relative name is taken from the working folder.
    const QString working = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(d + "/dir"));
    // The working folder is reached through `dir`, so "up" is real/up, whose target counts from
    // `real`.
    EXPECT_EQ(RealPath("up"), root + "/outside/new.bin");
    QDir::setCurrent(working);
    EXPECT_EQ(RealPath(QString()), QString());
}

TEST(AppPaths, FilePartSplitsAtBothSeparators) {
    EXPECT_EQ(FilePart("C:\\x\\snd.wav"), "snd.wav");
    EXPECT_EQ(FilePart("/home/u/a.grf"), "a.grf");
    EXPECT_EQ(FilePart("dir/sub\\b.txt"), "b.txt");
    EXPECT_EQ(FilePart("plain"), "plain");
    EXPECT_EQ(WithTrailingSeparator("/a"), "/a/");
    EXPECT_EQ(WithTrailingSeparator("/a/"), "/a/");
}

TEST(Rounding, HalvesGoToTheEvenNeighbour) {
    const struct {
        // A tie goes to the even neighbour, so 1.5 and 2.5 both give 2; 2.4999 is no tie and
        // rounds as usual.
        Extended in;
        int64_t out;
    } cases[] = {{0.5L, 0}, {1.5L, 2}, {2.5L, 2}, {-0.5L, 0}, {-1.5L, -2}, {2.4999L, 2}, {1.6L, 2}};
    for (auto c : cases) EXPECT_EQ(RoundToInt64(c.in), c.out) << static_cast<double>(c.in);
    // Values without an integer counterpart have fixed results: NaN gives 0, and 1e30 stops at the
    // largest 32-bit integer.
    EXPECT_EQ(RoundToInt64(std::numeric_limits<Extended>::quiet_NaN()), 0);
    EXPECT_EQ(RoundToInt(1e30L), INT32_MAX);
    EXPECT_EQ(Trunc(-2.7L), -2.0L);
}
