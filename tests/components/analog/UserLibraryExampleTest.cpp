// The user-library example of the program folder: built with the program's own writer, checked
// against the shipped file, opened and saved unchanged, and run with the sample library the build
// puts into the program folder's "Data".
#include <gtest/gtest.h>

#include "AnalogExamples.h"
#include "components/analog/Switches.h"
#include "components/analog/UserLibrary.h"
#include "core/services/Globals.h"

namespace {

const char* const kExample = "Benutzerbibliothek.prj";

// Two constants, 1.5 and 2, into the sample library "Summe.so" (A + B); its sum into a
// sample-and-hold, whose open "/Hld" lets it follow, so that its saved "Hold" is the library's
// result.
void BuildExample(TPlatine& sheet) {
    Label(sheet, 160, 0, "Benutzerbibliothek: Data/Summe.so addiert A und B");
    TBTDLL& dll = CircuitBuilder::Add<TBTDLL>(sheet, QPoint(1000, 300), 2, 1);
    // The name as the program folder holds it; the library itself is loaded at the start.
    dll.LibraryFileName = QStringLiteral("Data/Summe.so");
    FanIn(sheet, dll, {{0, 1.5L}, {1, 2.0L}});
    TBTSample& hold = WithInputAt<TBTSample>(sheet, TBTSample::kIn, At(dll.Outputs[0]) + QPoint(300, 0));
    Route(sheet, {At(dll.Outputs[0]), At(hold.Inputs[TBTSample::kIn])});
}

}  // namespace

TEST(UserLibraryExample, ShippedFileIsWhatTheGeneratorWritesAndOpensAndSavesUnchanged) {
    const QByteArray bytes = ExampleProjectBytes(BuildExample);
    ExpectShippedExample(kExample, bytes);
    const QByteArray saved =
        ExampleProjectBytes([](TPlatine& sheet) { LoadExample(QString::fromLatin1(kExample), sheet); });
    ASSERT_EQ(saved.size(), bytes.size());
    for (qsizetype i = 0; i < saved.size(); ++i) ASSERT_EQ(saved[i], bytes[i]) << "offset " << i;
}

TEST(UserLibraryExample, TheSampleLibraryAddsAndTheSampleAndHoldKeepsTheSum) {
    const QString savedApp = AppFolder;
    AppFolder = QStringLiteral(ZEN_PROGRAM_FOLDER);
    TPlatine sheet;
    LoadExample(QString::fromLatin1(kExample), sheet);
    TBTDLL& dll = *All<TBTDLL>(sheet).front();
    EXPECT_FALSE(dll.Library().Loaded());
    sheet.PrepareSimulation();
    ASSERT_TRUE(dll.Library().Loaded()) << dll.LibraryFileName.toStdString();
    EXPECT_EQ(dll.Inputs[1].Name(), QStringLiteral("B"));
    EXPECT_EQ(dll.Outputs[0].Name(), QStringLiteral("A+B"));
    for (int i = 0; i < 5; ++i) sheet.SimStep();
    EXPECT_EQ(All<TBTSample>(sheet).front()->Held, 3.5L);
    sheet.StopComponents();
    AppFolder = savedApp;
}
