#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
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
    EXPECT_EQ(cp1252::encode(text), all);  // every byte survives a round trip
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
    EXPECT_EQ(ResolvePath(base, "Settings\\VELQAR.INI"), base + "settings/VELQAR.INI");
    EXPECT_EQ(ResolvePath(base, "Data\\x\\y.txt"), base + "Data/x/y.txt");
    AppFolder = base;
    EXPECT_EQ(ProgramPath("SETTINGS/speed.INI"), base + "settings/Speed.ini");
    AppFolder.clear();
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
        Extended in;
        int64_t out;
    } cases[] = {{0.5L, 0}, {1.5L, 2}, {2.5L, 2}, {-0.5L, 0}, {-1.5L, -2}, {2.4999L, 2}, {1.6L, 2}};
    for (auto c : cases) EXPECT_EQ(RoundToInt64(c.in), c.out) << static_cast<double>(c.in);
    EXPECT_EQ(RoundToInt64(std::numeric_limits<Extended>::quiet_NaN()), 0);
    EXPECT_EQ(RoundToInt(1e30L), INT32_MAX);
    EXPECT_EQ(Trunc(-2.7L), -2.0L);
}
