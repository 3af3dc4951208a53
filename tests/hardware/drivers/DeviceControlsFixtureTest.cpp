// The project of the whole-program case "device_controls": one of each interface reached through a
// maker's device control, a counter on a free-running clock, and a second counter clocked by an
// input of the meM-PIO. Written with the program's own writer, its device records checked against
// bytes written by hand from their layout, and run here as the program runs it, without any such
// control: nothing is said, the first counter counts and the second never sees an edge.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "hardware/HardwareClasses.h"
#include "hardware/HardwareExamples.h"
#include "hardware/TestInterface.h"
#include "hardware/drivers/DriverTestTools.h"

namespace {

const char* const kFixture = "Controls.prj";

const char* const kControlClasses[] = {"TBMCMEMPIO",    "TBMCUSBPIO",  "TVoltcraft_AD_USB3", "TVoltcraft_AD_USB4",
                                       "TLabJack_U12",  "TBMC_PC20",   "TBMCMEMADFO",        "TBMCMEMADDA",
                                       "TBMC_USB_AD12", "TBMC_AD25A",  "TBMC_LIBADX"};

void BuildControls(TPlatine& sheet) {
    Label(sheet, 160, 40, "Geräte hinter Steuerelementen; der zweite Zähler zählt Port B0 des meM-PIO");
    AddClockedCounter<TBTCNT8>(sheet);
    // The meM-PIO first, left of the second counter; the others in a row right of it.
    int x = 1400;
    TBTHardware* pio = nullptr;
    for (const char* cls : kControlClasses) {
        TBTHardware& c = AddHardware(sheet, ProgramInterfaces().Create(QString::fromLatin1(cls)), QPoint(x, 200));
        if (!pio) pio = &c;
        x = std::max(x, 2300) + c.GetBounds().width() + 300;
    }
    TBTCNT8& second = CircuitBuilder::Add<TBTCNT8>(sheet, QPoint(2000, 200));
    ConnectVia(sheet, pio->Outputs[size_t(OutputNamed(*pio, "B0"))], second.Inputs[TCounter::kClock], 1900);
}

}  // namespace

TEST(DeviceControlsFixture, TheFixtureHoldsItsDeviceRecordsAndSavesBackUnchanged) {
    using namespace handwritten;
    const QByteArray fixture = FixtureBytes(kFixture, BuildControls);
    const char* const names[] = {"BMC meM-PIO",   "BMC USB-PIO",  "Voltcraft AD-USB 3", "Voltcraft AD-USB 4",
                                 "LabJack U12",   "BMC-PC20",     "BMC meM-ADfo",       "BMC\rmeM-ADDA",
                                 "BMC\rUSB-AD12", "BMC iM-AD25a", "BMC-LIBADX V4"};
    for (size_t i = 0; i < std::size(kControlClasses); ++i)
        EXPECT_TRUE(fixture.contains(DeviceRecordStart(kControlClasses[i], names[i], 0)))
            << kControlClasses[i];
    // The meM-PIO's 24 lines; port A, an output by default, first.
    EXPECT_TRUE(fixture.contains(DeviceRecordStart("TBMCMEMPIO", "BMC meM-PIO", 0) + Int(24) +
                                 PinRecord("Port A - Bit 0", "A0", 0, 0, kZero, kFive, false, 0, 255, 1)));
    ExpectShippedExample(kFixture, ExampleProjectBytes([](TPlatine& sheet) {
                             LoadExample(QString::fromLatin1(kFixture), sheet, E2eFixtureFolder());
                         }),
                         E2eFixtureFolder());
}

TEST(DeviceControlsFixture, WithoutTheControlsTheRunSaysNothingAndOnlyTheClockedCounterCounts) {
    DriverWarnings warnings;
    SteppingClock clock;
    TPlatine sheet;
    LoadExample(QString::fromLatin1(kFixture), sheet, E2eFixtureFolder());
    QStringList classes;
    for (const auto& o : sheet.Objects())
        if (const auto* h = dynamic_cast<const TBTHardware*>(o.get())) classes << h->InterfaceClassName();
    QStringList expected;
    for (const char* cls : kControlClasses) expected << QString::fromLatin1(cls);
    EXPECT_EQ(classes, expected);
    const std::vector<TBTCNT8*> counters = All<TBTCNT8>(sheet);
    ASSERT_EQ(counters.size(), 2u);
    sheet.PrepareSimulation();
    for (int i = 0; i < 300; ++i) sheet.SimStep();
    EXPECT_GT(counters[0]->Count, 1);
    EXPECT_EQ(counters[1]->Count, 0);
    sheet.StopComponents();
    EXPECT_TRUE(warnings.Take().isEmpty());
}
