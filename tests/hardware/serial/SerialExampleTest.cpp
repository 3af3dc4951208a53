// The serial example project "Serielle Relaiskarte": built with the program's own writer,
// checked against the shipped file, loaded as the editor loads it and run against a
// pseudo-terminal on COM 5 and modem lines from a table on COM 6.
#include <gtest/gtest.h>

#include "components/digital/Counters.h"
#include "components/digital/FlipFlops.h"
#include "components/digital/Gates.h"
#include "core/services/Language.h"
#include "hardware/HardwareExamples.h"
#include "hardware/framework/BTHardware.h"
#include "hardware/serial/ComLines.h"
#include "hardware/serial/SerialRelays.h"
#include "hardware/serial/SerialTestTools.h"

namespace {

const char* const kFile = "Serielle Relaiskarte.prj";

// A 16-bit counter on a free-running clock switches the 16 relays of two cards on COM 5 (Q0 on
// relay 1 of card 1, Q15 on relay 8 of card 2); CTS of the COM lines on COM 6 sets an RS
// flip-flop whose reset lies on ground.
void BuildSerialRelays(TPlatine& sheet) {
    Label(sheet, 160, 40, "Zähler schaltet 2 Relaiskarten an COM 5; CTS an COM 6 setzt das Flipflop");
    TBTCNT16& counter = AddClockedCounter<TBTCNT16>(sheet);

    auto relays = std::make_unique<TSerRelais>();
    relays->SetKartenAnz(2);
    relays->SelectComPort(5);
    TBTHardware& card = AddHardware(sheet, std::move(relays), QPoint(1400, 200));
    // Q0..Q15 lie level with the relay inputs 1K1..2K8: straight wires.
    for (int i = 0; i < 16; ++i) Route(sheet, {At(counter.Outputs[size_t(16 - i)]), At(card.Inputs[size_t(i)])});

    auto lines = std::make_unique<TCOM_D>();
    lines->address = 6;
    lines->applyAddress();
    TBTHardware& com = AddHardware(sheet, std::move(lines), QPoint(600, 1100));
    TBTRSFF& latch = CircuitBuilder::Add<TBTRSFF>(sheet, QPoint(1400, 1100));
    const QPoint cts = At(com.Outputs[size_t(OutputNamed(com, "CTS"))]), set = At(latch.Inputs[0]);
    Route(sheet, {cts, QPoint(1300, cts.y()), QPoint(1300, set.y()), set});
    // An open input reads high: reset held low by ground.
    const QPoint ground = At(CircuitBuilder::Add<TBTMasse>(sheet, QPoint(1000, 1500)).Outputs[0]);
    const QPoint reset = At(latch.Inputs[1]);
    Route(sheet, {ground, QPoint(1250, ground.y()), QPoint(1250, reset.y()), reset});
}

struct SerialExampleTest : ::testing::Test {
    ComMapFolder folder;
    PtyPair relayCard, comLines;
    void SetUp() override {
        ClearSerialPortTable();
        folder.Map(5, relayCard.SlavePath());
        folder.Map(6, comLines.SlavePath());
    }
    void TearDown() override { ClearSerialPortTable(); }
};

}  // namespace

TEST_F(SerialExampleTest, ShippedFileIsWhatTheGeneratorWritesAndSavesBackUnchanged) {
    const QByteArray bytes = ExampleProjectBytes(BuildSerialRelays);
    ExpectShippedExample(kFile, bytes);
    // Opened and saved again: the interfaces' records (card count, COM numbers) come back alike.
    ExpectShippedExample(kFile, ExampleProjectBytes([](TPlatine& sheet) { LoadExample(QString::fromUtf8(kFile), sheet); }));
}

TEST_F(SerialExampleTest, CounterDrivesBothCardsAndCtsSetsTheFlipFlop) {
    FakeSerialLines lines;
    FakeClock clock;
    SetCurrentClock(&clock);
    TPlatine sheet;
    LoadExample(QString::fromUtf8(kFile), sheet);
    const std::vector<TBTHardware*> hardware = All<TBTHardware>(sheet);
    ASSERT_EQ(hardware.size(), 2u);
    const std::vector<TBTRSFF*> latches = All<TBTRSFF>(sheet);
    ASSERT_EQ(latches.size(), 1u);
    const auto* relays = dynamic_cast<const TSerRelais*>(hardware[0]->Interface());
    ASSERT_NE(relays, nullptr);
    EXPECT_EQ(relays->KartenAnz(), 2);

    sheet.PrepareSimulation();
    // Before CTS rises the flip-flop stays reset.
    lines.inputs = {{0, 0}, {1000, kModemCts}};
    for (int i = 0; i < 8; ++i) {
        sheet.SimStep();
        clock.AdvanceMs(10);
    }
    EXPECT_FALSE(latches[0]->Q);
    clock.AdvanceMs(1000);
    sheet.SimStep();
    sheet.SimStep();
    EXPECT_TRUE(latches[0]->Q);
    sheet.StopComponents();
    SetCurrentClock(nullptr);

    // The start frame, then one 4-byte frame "03 card pattern check" per count on card 1 (the
    // count's low byte); card 2 holds the high byte, still 0.
    const QByteArray sent = relayCard.Read();
    ASSERT_GE(sent.size(), 8);
    EXPECT_EQ(sent.left(4), QByteArray::fromHex("01010000"));
    int previous = 0, frames = 0;
    for (qsizetype at = 4; at + 4 <= sent.size(); at += 4, ++frames) {
        SCOPED_TRACE(sent.mid(at, 4).toHex(' ').toStdString());
        const auto b = [&](int k) { return uint8_t(sent[at + k]); };
        EXPECT_EQ(b(0), 3);
        EXPECT_EQ(b(1), 1);
        EXPECT_EQ(b(3), b(0) ^ b(1) ^ b(2));
        EXPECT_EQ(b(2), previous + 1);
        previous = b(2);
    }
    EXPECT_EQ(sent.size() % 4, 0);
    EXPECT_GE(frames, 3);
}
