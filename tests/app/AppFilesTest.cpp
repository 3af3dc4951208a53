// The rules behind the project files, the command line, the role, the step rate, the editor
// settings and the class registry.
#include <gtest/gtest.h>

#include <QDir>
#include <QSet>
#include <QTemporaryDir>

#include "app/ClassRegistration.h"
#include "app/EditorSettings.h"
#include "app/ProjectFiles.h"
#include "core/model/GrundBT.h"
#include "core/sheet/ClassRegistry.h"
#include "core/stream/ValueStream.h"
#include "platform/IniFile.h"

// Runs once without and once with the prefix; `at` is the offset where the header proper begins,
// so the same byte checks serve both forms.
TEST(ProjectFiles, HeaderCarriesVersion42AndReadersTakeByteThreeAlone) {
    for (const bool prefix : {false, true}) {
        ValueWriter w(StreamKind::File);
        WriteProjectHeader(w, prefix);
        QByteArray bytes = w.Data();
        const qsizetype at = prefix ? CompModPrefix().size() : 0;
        ASSERT_EQ(bytes.size(), at + kProjectHeaderSize);
        EXPECT_EQ(uint8_t(bytes[at + 3]), 42);
        EXPECT_EQ(uint8_t(bytes[at + 4]), 0);
        // Bytes 0 to 2 and 4 carry nothing a reader looks at.
        bytes[at] = 2;
        bytes[at + 4] = 7;
        // 39 differs from the 42 that was written, so the reader passes only if it returns the
        // byte in the data and not the program's own version.
        bytes[at + 3] = 39;
        ValueReader r(bytes, StreamKind::File, kFormatVersion);
        EXPECT_EQ(ReadProjectHeader(r, prefix), 39);
        // The reader must use up the prefix and the whole header, or whatever follows in a project
        // file would be read from the wrong byte.
        EXPECT_TRUE(r.AtEnd());
    }
}

TEST(ProjectFiles, ShortHeaderIsAReadError) {
    // The length is given explicitly because the text starts with zero bytes, where a length taken
    // from the string would end. Three bytes stop just short of the version at offset 3.
    ValueReader r(QByteArray("\0\0\x2A", 3), StreamKind::File, kFormatVersion);
    EXPECT_THROW(ReadProjectHeader(r, false), StreamError);
}

TEST(ProjectFiles, TheCompModPrefixIsCheckedNotSkipped) {
    ValueWriter w(StreamKind::File);
    WriteProjectHeader(w, true);
    const QByteArray good = w.Data();
    EXPECT_TRUE(HasCompModPrefix(good));
    // Any other bytes in its place, or a file that ends inside it, are refused.
    for (const qsizetype at : {qsizetype(0), CompModPrefix().size() - 1}) {
        QByteArray bad = good;
        // Flipping one bit makes the byte differ whatever its value. The first and the last byte
        // of the prefix are tried, so a comparison that leaves out either end fails.
        bad[at] = char(bad[at] ^ 0x20);
        EXPECT_FALSE(HasCompModPrefix(bad));
        ValueReader r(bad, StreamKind::File, kFormatVersion);
        EXPECT_THROW(ReadProjectHeader(r, true), StreamError) << at;
    }
    EXPECT_FALSE(HasCompModPrefix(good.left(CompModPrefix().size() - 1)));
    // An ordinary project read as "comp.mod": its header is no prefix.
    ValueWriter plain(StreamKind::File);
    WriteProjectHeader(plain, false);
    QByteArray project = plain.Data() + QByteArray(40, '\x08');
    ValueReader r(project, StreamKind::File, kFormatVersion);
    EXPECT_THROW(ReadProjectHeader(r, true), StreamError);
}

TEST(ProjectFiles, ExamplesFolderIsFoundWhateverTheLanguage) {
    // A shipped folder wins over the language's own name: "Beispiele" with language 1 stays
    // "Beispiele", and the spelling on the disk is kept. The last two rows have no folder; the
    // answer is then the name for the language, though nothing exists there.
    const struct {
        const char* shipped;  // the folder in the program folder; empty: none
        int language;
        const char* expected;
    } cases[] = {
        {"Beispiele", 0, "Beispiele"}, {"Beispiele", 1, "Beispiele"}, {"Beispiele", 2, "Beispiele"},
        {"beispiele", 1, "beispiele"}, {"Examples", 1, "Examples"},   {"Examples", 0, "Examples"},
        {"Exemples", 2, "Exemples"},   {"", 1, "Examples"},           {"", 2, "Exemples"},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh folder, since one left by an earlier case would be found too.
        QTemporaryDir folder;
        const QString app = folder.path() + u'/';
        if (*c.shipped) {
            ASSERT_TRUE(QDir(app).mkdir(QString::fromLatin1(c.shipped)));
        }
        EXPECT_EQ(ExamplesFolder(app, c.language), app + QString::fromLatin1(c.expected))
            << c.shipped << " " << c.language;
    }
    // Where a folder of the language itself exists, it is the one.
    QTemporaryDir both;
    QDir(both.path()).mkdir("Beispiele");
    QDir(both.path()).mkdir("Exemples");
    EXPECT_EQ(ExamplesFolder(both.path() + u'/', 2), both.path() + "/Exemples");
    // Language 1 has no folder of its own here, and "Beispiele" is preferred to "Exemples".
    EXPECT_EQ(ExamplesFolder(both.path() + u'/', 1), both.path() + "/Beispiele");
}

TEST(ProjectFiles, ComponentStateFileIsBesideTheProject) {
    // The base name is put in upper case and only the last extension is cut, so "a.b.prj" gives
    // "A.B". "ß" must stay one letter, where Unicode's full upper-casing would make it "SS".
    // Without a project the file goes to the folder given as second argument.
    const struct {
        const char* project;
        const char* expected;
    } cases[] = {
        {"/data/P/Motor.prj", "/data/P/MOTOR_Default.set"},
        {"/data/P/My Project.prj", "/data/P/MY PROJECT_Default.set"},
        {"/prog/comp.mod", "/prog/COMP_Default.set"},
        {"/data/P/a.b.prj", "/data/P/A.B_Default.set"},
        {"/data/P/Straße.prj", "/data/P/STRAßE_Default.set"},
        {"", "/prog/UNSAVED_Default.set"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComponentStateFileName(QString::fromUtf8(c.project), QStringLiteral("/prog/")),
                  QString::fromUtf8(c.expected))
            << c.project;
}

// A path with blanks arrives split when it was not quoted, so the parameters are joined again with
// one blank each. The switch counts only as a whole parameter after the first: "a.prj", "/RUN",
// "b" gives the file "a.prj b" and Run true.
TEST(ProjectFiles, CommandLineJoinsParametersAndCutsRun) {
    const struct {
        QStringList parameters;
        const char* file;
        bool run;
    } cases[] = {
        {{"/tmp/My", "Project.prj", "/run"}, "/tmp/My Project.prj", true},
        {{"/tmp/My", "Project.prj"}, "/tmp/My Project.prj", false},
        {{"a.prj", "/RuN"}, "a.prj", true},
        {{"a.prj", "/RUN", "b"}, "a.prj b", true},
        // "/RUN" inside a parameter is part of the file name.
        {{"Demo /RUN.prj"}, "Demo /RUN.prj", false},
        {{"a.prj /Run", "b"}, "a.prj /Run b", false},
        {{"Demo", "/RUN.prj"}, "Demo /RUN.prj", false},
        // The first parameter is the file name's start, and only one "/RUN" is taken out.
        {{"/run"}, "/run", false},
        {{"a.prj", "/run", "/RUN"}, "a.prj /RUN", true},
        {{}, "", false},
    };
    for (const auto& c : cases) {
        const CommandLine line = ParseCommandLine(c.parameters);
        // The bar in the message shows where one parameter ends, which the joined file name no
        // longer tells.
        EXPECT_EQ(line.FileName, QString::fromUtf8(c.file)) << c.parameters.join('|').toStdString();
        EXPECT_EQ(line.Run, c.run) << c.parameters.join('|').toStdString();
    }
}

// Folder, letter case and an ".exe" ending do not matter, but another ending such as ".bak" does.
TEST(ProjectFiles, RoleFollowsTheExecutableName) {
    EXPECT_TRUE(IsEditorExecutable(QStringLiteral("/opt/z/zenvarit40")));
    EXPECT_TRUE(IsEditorExecutable(QStringLiteral("/opt/z/ZenVarit40.EXE")));
    EXPECT_FALSE(IsEditorExecutable(QStringLiteral("/opt/z/motor")));
    EXPECT_FALSE(IsEditorExecutable(QStringLiteral("/opt/z/zenvarit40.bak")));
}

// From 10000 on the text changes to kHz with one decimal. Exact halves are expected to go to the
// even tenth: 10050 is 100.5 tenths and gives 10,0, while 10150 is 101.5 tenths and gives 10,2.
// 99999 rounds up to 100.0.
TEST(ProjectFiles, StepRateText) {
    const struct {
        int32_t n;
        QChar separator;
        const char* text;
    } cases[] = {
        {0, u',', "0 Hz"},         {57, u',', "57 Hz"},       {9999, u',', "9999 Hz"},
        {10000, u',', "10,0 kHz"}, {10000, u'.', "10.0 kHz"}, {123456, u',', "123,5 kHz"},
        {10050, u',', "10,0 kHz"}, {10150, u',', "10,2 kHz"}, {99999, u'.', "100.0 kHz"},
    };
    for (const auto& c : cases) EXPECT_EQ(StepRateText(c.n, c.separator), QString::fromUtf8(c.text)) << c.n;
}

TEST(EditorSettings, DefaultsAndTheKeysWrittenBack) {
    QTemporaryDir dir;
    const QString app = dir.path() + u'/';
    // No such file exists, so every value read from it must come out as its default. As there is
    // no macro folder yet either, the program folder stands in for it.
    IniFile empty(app + QStringLiteral("none.ini"), IniFile::Links::Followed);
    EditorSettings s;
    ReadDirectories(empty, s, app, QStringLiteral("/projects/"));
    ReadOptions(empty, s);
    EXPECT_EQ(s.MacroFolder, app);
    EXPECT_EQ(s.ProjectFolder, "/projects/");
    EXPECT_EQ(s.FPGrid, 16);
    EXPECT_EQ(s.FPGridColor, 12632256u);
    EXPECT_TRUE(s.ComponentHint);
    EXPECT_TRUE(s.Hint);
    EXPECT_TRUE(s.MainMax);
    EXPECT_EQ(s.FrontPanel, QRect(185, 80, 300, 200));

    // The macro folder of the program folder is found in any letter case.
    ASSERT_TRUE(QDir(app).mkpath(QStringLiteral("MAKROS/TTL")));
    ReadDirectories(empty, s, app, app);
    // The result carries the letter case found on the disk and ends in a separator.
    EXPECT_EQ(s.MacroFolder, app + QStringLiteral("MAKROS/TTL/"));

    IniFile out(app + QStringLiteral("Settings/VELQAR.INI"), IniFile::Links::Followed);
    WriteSettings(out, s);
    ASSERT_TRUE(SaveIni(out));
    // A second object on the same path makes the checks below go through the saved file instead of
    // the values held by `out`.
    IniFile back(app + QStringLiteral("Settings/VELQAR.INI"), IniFile::Links::Followed);
    // Lists compare element by element, so this fixes the order of the keys as well as their
    // names.
    EXPECT_EQ(back.ReadSection(QStringLiteral("OPTIONS")),
              QStringList({"FPGridColor", "FPGridVisible", "FPGrid", "UpdateInfo", "RASTER", "TextOnly",
                           "HINT", "COMPONENTHINT", "FPMAX", "FPX", "FPY", "FPW", "FPH"}));
    EXPECT_EQ(back.ReadSection(QStringLiteral("HAUPTFENSTER")), QStringList({"MAX", "X", "Y", "W", "H"}));
    EXPECT_EQ(back.ReadSection(QStringLiteral("DIRECTORIES")), QStringList({"MACROS", "PROJECTS"}));
    EXPECT_EQ(back.ReadString(QStringLiteral("OPTIONS"), QStringLiteral("COMPONENTHINT"), {}), "1");
    EXPECT_EQ(back.ReadString(QStringLiteral("HAUPTFENSTER"), QStringLiteral("MAX"), {}), "1");
    EditorSettings read;
    ReadOptions(back, read);
    EXPECT_EQ(read.FrontPanel, s.FrontPanel);
    EXPECT_EQ(read.MainWindow, s.MainWindow);
}

TEST(EditorSettings, RecentProjects) {
    // The list has four places, empty at first. Five different projects are added below, so the
    // oldest, "/p/a.prj", drops out, and the newest stands in front.
    QStringList list{"", "", "", ""};
    EXPECT_TRUE(AddRecentProject(list, "/p/a.prj"));
    EXPECT_FALSE(AddRecentProject(list, "/p/A.PRJ"));  // already there in another case
    EXPECT_FALSE(AddRecentProject(list, "/p/m.mak"));  // only project files
    // The extension is accepted in any letter case, and the name is kept as it was given.
    EXPECT_TRUE(AddRecentProject(list, "/p/b.PRJ"));
    EXPECT_TRUE(AddRecentProject(list, "/p/c.prj"));
    EXPECT_TRUE(AddRecentProject(list, "/p/d.prj"));
    EXPECT_TRUE(AddRecentProject(list, "/p/e.prj"));
    EXPECT_EQ(list, QStringList({"/p/e.prj", "/p/d.prj", "/p/c.prj", "/p/b.PRJ"}));
    // A name in the list keeps its place.
    EXPECT_FALSE(AddRecentProject(list, "/p/c.prj"));
    EXPECT_EQ(list.at(2), "/p/c.prj");
}

TEST(ClassRegistration, OrderStartsWithTheBasesAndNamesEachClassOnce) {
    const QStringList& order = ProgramClassOrder();
    // Adding or removing a program class changes this count, so the number must be updated with
    // it.
    ASSERT_EQ(order.size(), 344);
    EXPECT_EQ(order.mid(0, 4), QStringList({"TBauteil", "TIOBauteil", "TSegment", "TGrundBT"}));
    EXPECT_EQ(order.at(4), "TBT_DDE_Server");
    EXPECT_EQ(order.last(), "TPhidgets_Encoder");
    EXPECT_TRUE(order.contains("TBtSendMessage"));
    QSet<QString> folded;
    // Class names are looked up without regard to case, so two names that differ only in case
    // would collide; folding them first makes such a pair shrink the set.
    for (const QString& n : order) folded.insert(n.toUpper());
    EXPECT_EQ(folded.size(), order.size());
    // No old hardware name is a class name: the readers could not tell them apart.
    for (const OldHardwareName& old : OldHardwareNames())
        EXPECT_FALSE(folded.contains(QString::fromLatin1(old.OldName).toUpper())) << old.OldName;
}

TEST(ClassRegistration, EveryRegisteredClassCreatesItselfAndReadsItsRecordBack) {
    ClassRegistry registry;
    registerProgramClasses(registry);
    const QStringList built = RegisteredClassesInOrder(registry);
    EXPECT_EQ(built.mid(0, 4), QStringList({"TBauteil", "TIOBauteil", "TSegment", "TGrundBT"}));
    for (const QString& name : built) {
        // Puts the class name into each failure message, since the same checks run for every built
        // class.
        SCOPED_TRACE(name.toStdString());
        // Stored names are looked up without regard to case.
        const auto object = registry.Create(name.toLower());
        ASSERT_TRUE(object);
        // Catches a class that is registered under its own name but still reports the name of its
        // base.
        EXPECT_EQ(QString::fromLatin1(object->ClassName()), name);
        // The record of a new object, moved off its default place, reads into another new
        // object of the class and is written again byte for byte.
        object->MoveBy(QPoint(140, 60));
        // With the object moved, a position that the reader ignores shows up as a difference,
        // because the copy would still stand at its default place.
        ValueWriter written(StreamKind::Memory);
        object->SaveToStream(written);
        const auto copy = registry.Create(name);
        ValueReader reader(written.Data(), StreamKind::Memory, kFormatVersion);
        copy->ReadRecord(reader);
        // Bytes left over here would be taken for the start of the next record in a longer stream.
        EXPECT_TRUE(reader.AtEnd());
        ValueWriter again(StreamKind::Memory);
        copy->SaveToStream(again);
        // Compared as hex text, so that a failure shows the differing bytes in readable form.
        EXPECT_EQ(again.Data().toHex(' '), written.Data().toHex(' '));
    }
}

TEST(ClassRegistration, OldHardwareNamesCreateThroughTheHardwareComponent) {
    EXPECT_EQ(HardwareClassOfOldName(QStringLiteral("tbtlpt")), "TLPTInterface");
    EXPECT_EQ(HardwareClassOfOldName(QStringLiteral("TBTHardware")), "TIOInterface");
    EXPECT_EQ(HardwareClassOfOldName(QStringLiteral("TBTTFT_Intelligent")), "");
    EXPECT_EQ(HardwareClassOfOldName(QStringLiteral("TLPTInterface")), "");

    ClassRegistry registry;
    QStringList asked;
    RegisterOldHardwareNames(registry, [&asked](const QString& name) {
        asked.append(name);
        return std::unique_ptr<TBauteil>(MakeObject<TGrundBT>());
    });
    EXPECT_TRUE(registry.Create(QStringLiteral("TBTLPT")));
    EXPECT_TRUE(registry.Create(QStringLiteral("tbtcompulabusb")));
    // The creator receives the old name, not the class it maps to, and in the registered spelling:
    // "tbtcompulabusb" arrives as "TBTCompuLabUSB". It is called once for each Create and not on
    // registration.
    EXPECT_EQ(asked, QStringList({"TBTLPT", "TBTCompuLabUSB"}));
}
