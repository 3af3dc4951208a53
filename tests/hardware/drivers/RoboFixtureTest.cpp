// The project of the whole-program case "robo_quancom": a ROBO Interface whose output O1 is fed by
// a counter on a free-running clock and whose input E1, wired to O1 by the thread of the library's
// stand-in, clocks a second counter; beside it a relay card whose unconnected inputs hold every
// relay on until the stop. Written with the program's own writer, its device records checked
// against bytes written by hand from their layout, and run here against the stand-ins.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <thread>

#include "core/sheet/ActiveContent.h"
#include "hardware/HardwareExamples.h"
#include "hardware/TestInterface.h"
#include "hardware/drivers/DriverTestTools.h"
#include "hardware/drivers/QuancomWarrior.h"
#include "hardware/drivers/RoboInterface.h"
#include "hardware/stubs/StubAccess.h"

namespace {

const char* const kFixture = "ROBO.prj";

void BuildRoboAndRelays(TPlatine& sheet) {
    auto robo = std::make_unique<TRoboInterface>();
    robo->address = 1;
    robo->applyAddress();
    AddReadBackLoop(sheet, std::move(robo), "O1", "E1");
    AddHardware(sheet, std::make_unique<TQuancom_USBREL8>(), QPoint(2800, 200));
}

}  // namespace

TEST(RoboFixture, TheFixtureHoldsItsDeviceRecordsAndSavesBackUnchanged) {
    using namespace handwritten;
    const QByteArray fixture = FixtureBytes(kFixture, BuildRoboAndRelays);
    // Device 1; the outputs O1.. of port 4 are the first component inputs.
    EXPECT_TRUE(fixture.contains(DeviceRecordStart("TRoboInterface", "ROBO Interface", 1) + Int(123) +
                                 PinRecord("O1", "O1", 4, 0, kZero, kFive, false, 0, 255, 1)));
    EXPECT_TRUE(fixture.contains(DeviceRecordStart("TQuancom_USBREL8", "Quancom USBREL8", 0) + Int(8) +
                                 PinRecord("Relais1", "R1", 0, 0, kZero, kFive, false, 0, 255, 1)));
    ExpectShippedExample(kFixture, ExampleProjectBytes([](TPlatine& sheet) {
                             LoadExample(QString::fromLatin1(kFixture), sheet, E2eFixtureFolder());
                         }),
                         E2eFixtureFolder());
}

TEST(RoboFixture, TheSecondCounterCountsWhatE1ReadsBackAndTheRelaysDropAtTheStop) {
    StubFolderScope folder(StubFolder());
    const StubLibrary robo(VendorLibraryNamed("FTLib.dll"), StubFolder());
    const StubLibrary relays(VendorLibraryNamed("QLIB32.dll"), StubFolder());
    TPlatine sheet;
    LoadExample(QString::fromLatin1(kFixture), sheet, E2eFixtureFolder());
    const std::vector<TBTCNT8*> counters = All<TBTCNT8>(sheet);
    ASSERT_EQ(counters.size(), 2u);
    EXPECT_FALSE(robo.Loaded());  // opening the project loads nothing
    EXPECT_EQ(ActiveContentToConfirm(sheet).size(), 2u);

    sheet.PrepareSimulation();
    EXPECT_EQ(CallsOf(robo.TakeLog(), "OpenFtUsbDevice"), QStringList{"OpenFtUsbDevice(0)"});
    EXPECT_EQ(relays.TakeLog(), QStringList{"QAPIExtOpenCard(64,0)"});
    // The stand-in's thread copies the outputs to the inputs on its own time.
    QElapsedTimer waited;
    waited.start();
    while (counters[1]->Count == 0 && waited.elapsed() < 10000) {
        sheet.SimStep();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_GT(counters[1]->Count, 0);
    sheet.StopComponents();
    EXPECT_EQ(relays.TakeLog(), QStringList({"QAPIExtWriteDO8(16,0,255,0)", "QAPIExtWriteDO8(16,0,0,0)",
                                             "QAPIExtCloseCard(16)"}));
    EXPECT_EQ(robo.TakeLog(), QStringList({"StopFtTransferArea(0)", "CloseFtDevice(0)"}));
}
