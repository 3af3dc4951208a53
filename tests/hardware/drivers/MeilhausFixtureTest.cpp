// The project of the whole-program case "meilhaus_loopback": an ME-4600 whose port A is fed by a
// counter on a free-running clock and whose port B, wired back to port A by the stand-in of the
// card's library, clocks a second counter. Written with the program's own writer, its device
// records checked against bytes written by hand from their layout, and run here against the
// stand-in.
#include <gtest/gtest.h>

#include "core/sheet/ActiveContent.h"
#include "hardware/HardwareExamples.h"
#include "hardware/TestInterface.h"
#include "hardware/drivers/MeilhausCards.h"
#include "hardware/stubs/StubAccess.h"

namespace {

const char* const kFixture = "ME4600.prj";

void BuildMe4600Loopback(TPlatine& sheet) {
    auto card = std::make_unique<TME4600>();
    card->setChannelCount(1);
    card->digitalPort(0).setDirection(1);  // port A writes
    card->rebuildPinList();
    AddReadBackLoop(sheet, std::move(card), "A0", "B0");
}

}  // namespace

TEST(MeilhausFixture, TheFixtureHoldsItsDeviceRecordsAndSavesBackUnchanged) {
    using namespace handwritten;
    const QByteArray fixture = FixtureBytes(kFixture, BuildMe4600Loopback);
    // One analogue input, four analogue outputs of -10..+10 V (raw 0..4095) first, four digital ports.
    EXPECT_TRUE(fixture.contains(DeviceRecordStart("TME4600", "Meilhaus ME-4600-Karte", 0) + Int(37) +
                                 PinRecord("Kanal 0", "DA0", 1, 0, "00000000000000a002c0",
                                           "00000000000000a00240", false, 0, 4095, 1)));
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
