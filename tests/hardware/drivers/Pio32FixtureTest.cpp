// The project of the whole-program case "pio32_loopback": a PIO-32 card at 0300 whose outputs
// 1A1..1A8 carry a counter on a free-running clock; in the simulated port space the card's input
// bytes read back the output words written there (little-endian), and input 1E23 (bit 3) clocks a
// second counter. Written with the program's own writer, its device records checked against bytes
// written by hand from their layout, and run here on a logged port space.
#include <gtest/gtest.h>

#include "hardware/HardwareExamples.h"
#include "hardware/TestInterface.h"
#include "hardware/drivers/ElvCards.h"
#include "hardware/drivers/PortTestTools.h"

namespace {

const char* const kFixture = "PIO32.prj";

void BuildPio32Loopback(TPlatine& sheet) {
    Label(sheet, 160, 40,
          "Zähler auf 1A1..1A8 der PIO-32 (0300); 1E23 liest Bit 3 zurück und taktet Zähler 2");
    TBTCNT8& first = AddClockedCounter<TBTCNT8>(sheet);

    auto pio = std::make_unique<TPIO32>();
    SetAddress(*pio, 0x300);
    TBTHardware& card = AddHardware(sheet, std::move(pio), QPoint(1400, 200));
    for (int bit = 0; bit < 8; ++bit)
        ConnectVia(sheet, first.Outputs[size_t(8 - bit)], card.Inputs[size_t(bit)], 1000 + 30 * bit);

    TBTCNT8& second = CircuitBuilder::Add<TBTCNT8>(sheet, QPoint(2400, 200));
    const int bit3 = OutputNamed(card, "1E23");
    ConnectVia(sheet, card.Outputs[size_t(bit3)], second.Inputs[TCounter::kClock], 2200);
}

}  // namespace

TEST(Pio32Fixture, TheFixtureHoldsItsDeviceRecordsAndSavesBackUnchanged) {
    using namespace handwritten;
    const QByteArray fixture = FixtureBytes(kFixture, BuildPio32Loopback);
    // The card at 0300 with 32 outputs and 32 inputs; its first pin is output 1A1.
    EXPECT_TRUE(fixture.contains(DeviceRecordStart("TPIO32", "ELV-PIO32-Karte", 0x300) + Int(64) +
                                 PinRecord("Bu 1 - Pin 1", "1A1", 0, 0, kZero, kFive, false, 0, 255, 1)));
    ExpectShippedExample(kFixture, ExampleProjectBytes([](TPlatine& sheet) {
                             LoadExample(QString::fromLatin1(kFixture), sheet, E2eFixtureFolder());
                         }),
                         E2eFixtureFolder());
}

TEST(Pio32Fixture, TheSecondCounterCountsBit3OfWhatTheCardReadsBack) {
    LoggedPorts ports;
    SteppingClock clock;
    TPlatine sheet;
    LoadExample(QString::fromLatin1(kFixture), sheet, E2eFixtureFolder());
    const std::vector<TBTCNT8*> counters = All<TBTCNT8>(sheet);
    ASSERT_EQ(counters.size(), 2u);
    sheet.PrepareSimulation();
    ports.Take();
    for (int i = 0; i < 200; ++i) {
        sheet.SimStep();
        const QStringList ops = ports.Take();
        ASSERT_EQ(ops.size(), 6);
        // 1A9..1A16 are not connected: an open input is high.
        EXPECT_EQ(ops[0],
                  QStringLiteral("outw(300,%1)").arg(QString::number(0xFF00 | counters[0]->Count, 16).toUpper()));
    }
    EXPECT_EQ(counters[0]->Count, 100);
    // Bit 3 of the count rises once in 16 counts, read back a step later.
    EXPECT_GE(counters[1]->Count, 100 / 16 - 1);
    EXPECT_GT(counters[1]->Count, 0);
    sheet.StopComponents();
}
