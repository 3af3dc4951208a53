#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "core/services/Files.h"
#include "core/services/Globals.h"
#include "core/services/Help.h"

namespace {
void Touch(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
}

class DataFolders : public ::testing::Test {
protected:
    void SetUp() override {
        ResetGlobals();
        ASSERT_TRUE(root.isValid());
        AppFolder = root.path() + "/app/";
        ProjectFolder = root.path() + "/project";
        QDir().mkpath(AppFolder + "data");
        QDir().mkpath(ProjectFolder);
    }
    void TearDown() override { ResetGlobals(); }
    QTemporaryDir root;
};
}  // namespace

TEST_F(DataFolders, FindDataFilePrefersTheDataFolder) {
    const QString stored = "C:\\x\\snd.wav";
    // Nothing exists: the place where new files go.
    EXPECT_EQ(FindDataFile(stored), AppFolder + "data/snd.wav");
    EXPECT_EQ(FindDataFile("new.txt"), AppFolder + "data/new.txt");

    Touch(ProjectFolder + "/SND.WAV");
    EXPECT_EQ(FindDataFile(stored), ProjectFolder + "/SND.WAV");

    Touch(AppFolder + "data/Snd.wav");
    EXPECT_EQ(FindDataFile(stored), AppFolder + "data/Snd.wav");

    // A name that exists where it was stored, with a copy in the data folder.
    const QString elsewhere = root.path() + "/elsewhere/snd.wav";
    QDir().mkpath(root.path() + "/elsewhere");
    Touch(elsewhere);
    EXPECT_EQ(FindDataFile(elsewhere), AppFolder + "data/Snd.wav");

    // A name that exists only where it was stored stays as it is.
    const QString own = root.path() + "/elsewhere/own.dat";
    Touch(own);
    EXPECT_EQ(FindDataFile(own), own);

    EXPECT_EQ(FindDataFile(""), "");
}

TEST_F(DataFolders, StoredNamesWithBackslashesAreFoldersOfTheProject) {
    // A name made on Windows: "\\" separates, and a relative name lies in the project's folder.
    QDir().mkpath(ProjectFolder + "/Data");
    const struct {
        const char* stored;
        QString write;  // DataFileToWrite
        QString find;   // FindDataFile, before the file exists
    } rows[] = {
        {"Data\\rel.bin", ProjectFolder + "/Data/rel.bin", AppFolder + "data/rel.bin"},
        {"DATA\\rel.bin", ProjectFolder + "/Data/rel.bin", AppFolder + "data/rel.bin"},
        {"Data/rel.bin", ProjectFolder + "/Data/rel.bin", AppFolder + "data/rel.bin"},
        // A folder the project does not have, a bare name, a drive: where data files go.
        {"Other\\rel.bin", AppFolder + "data/rel.bin", AppFolder + "data/rel.bin"},
        {"rel.bin", AppFolder + "data/rel.bin", AppFolder + "data/rel.bin"},
        {"C:\\x\\rel.bin", AppFolder + "data/rel.bin", AppFolder + "data/rel.bin"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(DataFileToWrite(r.stored), r.write) << r.stored;
        EXPECT_EQ(FindDataFile(r.stored), r.find) << r.stored;
    }
    // Once written there, it is found there too: the reader reads what the writer wrote.
    Touch(ProjectFolder + "/Data/rel.bin");
    EXPECT_EQ(FindDataFile("Data\\rel.bin"), ProjectFolder + "/Data/rel.bin");
    EXPECT_FALSE(QFileInfo::exists(ProjectFolder + "/Data\\rel.bin"));
}

TEST(MakeValidFileName, ReplacesTheNineForbiddenCharacters) {
    EXPECT_EQ(MakeValidFileName("a:b/c?"), "a_b_c_");
    EXPECT_EQ(MakeValidFileName("\"*/:<>?\\|"), "_________");
    const QString kept = QString::fromUtf8("Tür\t#1 [x].%&");
    EXPECT_EQ(MakeValidFileName(kept), kept);
}

namespace {
struct RecordingViewer : HelpViewer {
    void Show(const QString& path, int context) override { calls.push_back({path, context}); }
    std::vector<std::pair<QString, int>> calls;
};
}  // namespace

TEST_F(DataFolders, HelpOpensTheHelpFileWithItsContext) {
    RecordingViewer viewer;
    SetHelpViewer(&viewer);
    ShowHelpTopic(18030);  // no help file: nothing happens
    EXPECT_TRUE(viewer.calls.empty());

    Touch(AppFolder + "zenvarit40.chm");
    ShowHelpTopic(18030);
    ASSERT_EQ(viewer.calls.size(), 1u);
    EXPECT_EQ(viewer.calls[0].first, AppFolder + "zenvarit40.chm");
    EXPECT_EQ(viewer.calls[0].second, 18030);
    SetHelpViewer(nullptr);
}
