// The project of the whole-program case "pmd_loopback": a PMD-1024 whose port A is fed by a counter
// on a free-running clock, and whose port B, wired back to port A by the stand-in of the vendor
// library, clocks a second counter. Written with the program's own writer, its device records
// checked against bytes written by hand from their layout, and run here against the stand-in.
#include <gtest/gtest.h>

#include "core/sheet/ActiveContent.h"
#include "hardware/HardwareExamples.h"
#include "hardware/TestInterface.h"
#include "hardware/drivers/PmdModules.h"
#include "hardware/stubs/StubAccess.h"

namespace {

const char* const kFixture = "PMD.prj";

void BuildPmdLoopback(TPlatine& sheet) {
    auto pmd = std::make_unique<TPMD1024>();
    pmd->ports[0]->setInputFlag(false);  // port A writes
    pmd->rebuildPinList();
    AddReadBackLoop(sheet, std::move(pmd), "A0", "B0");
}

}  // namespace

TEST(PmdFixture, TheFixtureHoldsItsDeviceRecordsAndSavesBackUnchanged) {
    using namespace handwritten;
    const QByteArray fixture = FixtureBytes(kFixture, BuildPmdLoopback);
    // Ports A, B, C, the counter's reset and its count; port A writes, so A0 comes first.
    EXPECT_TRUE(fixture.contains(DeviceRecordStart("TPMD1024", "PMD-1024", 0) + Int(26) +
                                 PinRecord("Digital A0", "A0", 0, 0, kZero, kFive, false, 0, 255, 1)));
    ExpectShippedExample(kFixture, ExampleProjectBytes([](TPlatine& sheet) {
                             LoadExample(QString::fromLatin1(kFixture), sheet, E2eFixtureFolder());
                         }),
                         E2eFixtureFolder());
}

TEST(PmdFixture, TheSecondCounterCountsWhatPortBReadsBackAndTheBoardIsConfiguredOnlyAtTheStart) {
    StubFolderScope folder(StubFolder());
    const StubLibrary stub(CBW32Library(), StubFolder());
    SteppingClock clock;
    TPlatine sheet;
    LoadExample(QString::fromLatin1(kFixture), sheet, E2eFixtureFolder());
    const std::vector<TBTCNT8*> counters = All<TBTCNT8>(sheet);
    ASSERT_EQ(counters.size(), 2u);
    EXPECT_FALSE(stub.Loaded());  // opening the project loads nothing
    // What the editor asks the user to confirm before the first start.
    const std::vector<ActiveItem> confirm = ActiveContentToConfirm(sheet);
    ASSERT_EQ(confirm.size(), 1u);
    EXPECT_EQ(confirm[0].Kind, ActiveKind::LoadsLibrary);
    EXPECT_EQ(confirm[0].Component, QStringLiteral("MAIN.1024-1"));
    EXPECT_EQ(confirm[0].Target, QDir(StubFolder()).filePath(QStringLiteral("libcbw32.so")));

    sheet.PrepareSimulation();
    const QStringList start = stub.TakeLog();
    EXPECT_EQ(start, QStringList({"cbDConfigPort(0,10,1)", "cbDConfigPort(0,11,2)", "cbDConfigPort(0,12,2)",
                                  "cbDConfigPort(0,13,2)"}));
    for (int i = 0; i < 50; ++i) sheet.SimStep();
    EXPECT_GT(counters[0]->Count, 1);
    EXPECT_GT(counters[1]->Count, 0);
    sheet.StopComponents();
    const QStringList run = stub.TakeLog();
    EXPECT_TRUE(run.filter(QStringLiteral("cbDConfigPort")).isEmpty());
    EXPECT_GT(run.filter(QStringLiteral("cbDOut(0,10,")).size(), 1);
}
