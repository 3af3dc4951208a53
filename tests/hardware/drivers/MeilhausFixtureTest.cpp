// The project of the whole-program case "meilhaus_loopback": an ME-4600 whose port A is fed by a
// counter on a free-running clock and whose port B, wired back to port A by the stand-in of the
// card's library, clocks a second counter. Built with the program's own writer, checked against
// the fixture file and run here against the stand-in.
#include <gtest/gtest.h>

#include "core/sheet/ActiveContent.h"
#include "hardware/HardwareExamples.h"
#include "hardware/TestInterface.h"
#include "hardware/drivers/MeilhausCards.h"
#include "hardware/stubs/StubAccess.h"

namespace {

const char* const kFixture = "ME4600.prj";

int InputNamed(const TIOBauteil& c, const char* name) {
    for (size_t i = 0; i < c.Inputs.size(); ++i)
        if (c.Inputs[i].Name() == QLatin1String(name)) return int(i);
    return -1;
}

void BuildMe4600Loopback(TPlatine& sheet) {
    Label(sheet, 160, 40, "Q0 an Port A; Port B liest Port A zurück und taktet den zweiten Zähler");
    TBTCNT8& first = AddClockedCounter<TBTCNT8>(sheet);

    auto card = std::make_unique<TME4600>();
    card->setChannelCount(1);
    card->digitalPort(0).setDirection(1);  // port A writes
    card->rebuildPinList();
    TBTHardware& hardware = AddHardware(sheet, std::move(card), QPoint(1400, 200));
    const QPoint q0 = At(first.Outputs[8]), a0 = At(hardware.Inputs[size_t(InputNamed(hardware, "A0"))]);
    Route(sheet, {q0, QPoint(1200, q0.y()), QPoint(1200, a0.y()), a0});

    TBTCNT8& second = CircuitBuilder::Add<TBTCNT8>(sheet, QPoint(2200, 200));
    const QPoint b0 = At(hardware.Outputs[size_t(OutputNamed(hardware, "B0"))]);
    const QPoint secondClock = At(second.Inputs[TCounter::kClock]);
    Route(sheet, {b0, QPoint(2100, b0.y()), QPoint(2100, secondClock.y()), secondClock});
}

}  // namespace

TEST(MeilhausFixture, TheFixtureIsWhatTheGeneratorWritesAndSavesBackUnchanged) {
    ExpectShippedExample(kFixture, ExampleProjectBytes(BuildMe4600Loopback), E2eFixtureFolder());
    ExpectShippedExample(kFixture, ExampleProjectBytes([](TPlatine& sheet) {
                             LoadExample(QString::fromLatin1(kFixture), sheet, E2eFixtureFolder());
                         }),
                         E2eFixtureFolder());
}

TEST(MeilhausFixture, TheSecondCounterCountsWhatPortBReadsBack) {
    StubFolderScope folder(StubFolder());
    const StubLibrary stub(ME4000Library(), StubFolder());
    SteppingClock clock;
    TPlatine sheet;
    LoadExample(QString::fromLatin1(kFixture), sheet, E2eFixtureFolder());
    const std::vector<TBTCNT8*> counters = All<TBTCNT8>(sheet);
    ASSERT_EQ(counters.size(), 2u);
    EXPECT_FALSE(stub.Loaded());  // opening the project loads nothing
    const std::vector<ActiveItem> confirm = ActiveContentToConfirm(sheet);
    ASSERT_EQ(confirm.size(), 1u);
    EXPECT_EQ(confirm[0].Kind, ActiveKind::LoadsLibrary);
    EXPECT_EQ(confirm[0].Target, QDir(StubFolder()).filePath(QStringLiteral("libme4000.so")));

    sheet.PrepareSimulation();
    EXPECT_EQ(stub.TakeLog(), QStringList({"me4000DIOConfig(0,0,0x40202)", "me4000DIOConfig(0,1,0x40201)",
                                           "me4000DIOConfig(0,2,0x40201)", "me4000DIOConfig(0,3,0x40201)"}));
    for (int i = 0; i < 50; ++i) sheet.SimStep();
    EXPECT_GT(counters[0]->Count, 1);
    EXPECT_GT(counters[1]->Count, 0);
    sheet.StopComponents();
    EXPECT_GT(stub.TakeLog().filter(QStringLiteral("me4000DIOSetByte(0,0,")).size(), 1);
}
