// The project of the whole-program case "pmd_loopback": a PMD-1024 whose port A is fed by a
// counter on a free-running clock, and whose port B, wired back to port A by the stand-in of the
// vendor library, clocks a second counter. Built with the program's own writer, checked against
// the fixture file and run here against the stand-in.
#include <gtest/gtest.h>

#include "core/sheet/ActiveContent.h"
#include "hardware/HardwareExamples.h"
#include "hardware/TestInterface.h"
#include "hardware/drivers/PmdModules.h"
#include "hardware/stubs/StubAccess.h"

namespace {

const char* const kFixture = "PMD.prj";

void BuildPmdLoopback(TPlatine& sheet) {
    Label(sheet, 160, 40, "Q0 an Port A; Port B liest Port A zurück und taktet den zweiten Zähler");
    TBTCNT8& first = AddClockedCounter<TBTCNT8>(sheet);

    auto pmd = std::make_unique<TPMD1024>();
    pmd->ports[0]->setInputFlag(false);  // port A writes
    pmd->rebuildPinList();
    TBTHardware& card = AddHardware(sheet, std::move(pmd), QPoint(1400, 200));
    const QPoint q0 = At(first.Outputs[8]), a0 = At(card.Inputs[0]);
    Route(sheet, {q0, QPoint(1200, q0.y()), QPoint(1200, a0.y()), a0});

    TBTCNT8& second = CircuitBuilder::Add<TBTCNT8>(sheet, QPoint(2200, 200));
    const QPoint b0 = At(card.Outputs[size_t(OutputNamed(card, "B0"))]);
    const QPoint secondClock = At(second.Inputs[TCounter::kClock]);
    Route(sheet, {b0, QPoint(2100, b0.y()), QPoint(2100, secondClock.y()), secondClock});
}

}  // namespace

TEST(PmdFixture, TheFixtureIsWhatTheGeneratorWritesAndSavesBackUnchanged) {
    ExpectShippedExample(kFixture, ExampleProjectBytes(BuildPmdLoopback), E2eFixtureFolder());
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
