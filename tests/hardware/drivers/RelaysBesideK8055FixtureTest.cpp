// The project of the whole-program case "relay_card_that_takes_no_bytes": a counter on a
// free-running clock switches relay 1 of a serial relay card on COM 5 with Q0, so that a frame
// goes out every other step; beside it a K8055 reached through the stand-in of its library, whose
// reads show how often it is served. Written with the program's own writer, its device records
// checked against bytes written by hand from their layout.
#include <gtest/gtest.h>

#include "hardware/HardwareExamples.h"
#include "hardware/drivers/Velleman.h"
#include "hardware/serial/SerialRelays.h"

namespace {

const char* const kFixture = "Relays beside K8055.prj";

void BuildRelaysBesideK8055(TPlatine& sheet) {
    Label(sheet, 160, 40, "Q0 schaltet Relais 1 der Relaiskarte an COM 5; daneben eine K8055");
    TBTCNT8& counter = AddClockedCounter<TBTCNT8>(sheet);
    auto relays = std::make_unique<TSerRelais>();
    relays->SelectComPort(5);
    TBTHardware& card = AddHardware(sheet, std::move(relays), QPoint(1400, 200));
    ConnectVia(sheet, PinNamed(counter.Outputs, "Q0"), PinNamed(card.Inputs, "1K1"), 1200);
    AddHardware(sheet, std::make_unique<TK8055>(), QPoint(1400, 1200));
}

}  // namespace

TEST(RelaysBesideK8055Fixture, TheFixtureHoldsItsDeviceRecordsAndSavesBackUnchanged) {
    using namespace handwritten;
    const QByteArray fixture = FixtureBytes(kFixture, BuildRelaysBesideK8055);
    // One card on COM 5: the card count before the interface's record, the COM number after it.
    EXPECT_TRUE(fixture.contains(Text("TSerRelais") + Int(1) + Text("serielle Relaiskarten^1") + Int(5) +
                                 Bool(false) + Int(8) +
                                 PinRecord("Relais 1", "1K1", 0, 0, kZero, kFive, false, 0, 255, 1)));
    // Twelve inputs (analogue and digital outputs, counter resets), nine outputs.
    EXPECT_TRUE(fixture.contains(DeviceRecordStart("TK8055", "Velleman K8055", 0) + Int(21) +
                                 PinRecord("Analogausgang 1", "AO1", 2, 0, kZero, kFive, true, 0, 255, 1)));
    ExpectShippedExample(kFixture, ExampleProjectBytes([](TPlatine& sheet) {
                             LoadExample(QString::fromLatin1(kFixture), sheet, E2eFixtureFolder());
                         }),
                         E2eFixtureFolder());
}
