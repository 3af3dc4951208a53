// The project of the whole-program case "labjack_phidgets_loopback": a counter on a free-running
// clock drives a digital output line of a LabJack U3 (FIO4) with Q2 and output 0 of an InterfaceKit
// with Q1. (The U3 waits inside its step while further steps run, so it sees the counter only every
// few steps: Q0, which changes every other step, could look the same to it every time.) The stand-ins of both libraries read back what was written: the U3's FIO5 clocks a
// second counter, the InterfaceKit's input 0 a third. Written with the program's own writer, its
// device records checked against bytes written by hand from their layout, and run here against the
// stand-ins.
#include <gtest/gtest.h>

#include "core/sheet/ActiveContent.h"
#include "hardware/HardwareExamples.h"
#include "hardware/TestInterface.h"
#include "hardware/drivers/DriverTestTools.h"
#include "hardware/drivers/LabJackU3.h"
#include "hardware/drivers/Phidgets.h"
#include "hardware/stubs/StubAccess.h"

namespace {

const char* const kFixture = "LabJack Phidgets.prj";

void BuildLoopback(TPlatine& sheet) {
    auto u3 = std::make_unique<TLabJack_U3>();
    TPin& out = *u3->port('F').pins[4];
    out.userInts[ljpin::kMode] = u3pin::kDigitalOut;
    out.direction = 1;
    u3->rebuildPinList();
    AddReadBackLoop(sheet, std::move(u3), "FIO4", "FIO5", "Q2");

    // The InterfaceKit below, on the first counter's Q1.
    const TBTCNT8& first = *All<TBTCNT8>(sheet).front();
    TBTHardware& ifk = AddHardware(sheet, std::make_unique<TPhidgets_IFK>(), QPoint(1400, 1200));
    ConnectVia(sheet, PinNamed(first.Outputs, "Q1"), PinNamed(ifk.Inputs, "DO0"), 1100);
    TBTCNT8& third = CircuitBuilder::Add<TBTCNT8>(sheet, QPoint(2200, 1200));
    ConnectVia(sheet, PinNamed(ifk.Outputs, "DI0"), third.Inputs[TCounter::kClock], 2000);
}

}  // namespace

TEST(LabJackPhidgetsFixture, TheFixtureHoldsItsDeviceRecordsAndSavesBackUnchanged) {
    using namespace handwritten;
    const QByteArray fixture = FixtureBytes(kFixture, BuildLoopback);
    EXPECT_TRUE(fixture.contains(DeviceRecordStart("TLabJack_U3", "LabJack U3", 0) + Int(31)));
    // Eight digital outputs, eight digital inputs, eight sensors.
    EXPECT_TRUE(fixture.contains(DeviceRecordStart("TPhidgets_IFK", "Interface Kit", 0) + Int(24) +
                                 PinRecord("DOut0", "DO0", 0, 0, kZero, kFive, false, 0, 255, 1)));
    ExpectShippedExample(kFixture, ExampleProjectBytes([](TPlatine& sheet) {
                             LoadExample(QString::fromLatin1(kFixture), sheet, E2eFixtureFolder());
                         }),
                         E2eFixtureFolder());
}

TEST(LabJackPhidgetsFixture, BothReadBacksClockTheirCounters) {
    StubFolderScope folder(StubFolder());
    const StubLibrary ud(VendorLibraryNamed("LabJackUD.dll"), StubFolder());
    const StubLibrary phidgets(VendorLibraryNamed("phidget20.dll"), StubFolder());
    SteppingClock clock;
    TPlatine sheet;
    LoadExample(QString::fromLatin1(kFixture), sheet, E2eFixtureFolder());
    const std::vector<TBTCNT8*> counters = All<TBTCNT8>(sheet);
    ASSERT_EQ(counters.size(), 3u);
    EXPECT_FALSE(ud.Loaded());  // opening the project loads nothing
    EXPECT_FALSE(phidgets.Loaded());
    const std::vector<ActiveItem> confirm = ActiveContentToConfirm(sheet);
    ASSERT_EQ(confirm.size(), 2u);
    EXPECT_EQ(confirm[0].Target, QDir(StubFolder()).filePath(QStringLiteral("liblabjackud.so")));
    EXPECT_EQ(confirm[1].Target, QDir(StubFolder()).filePath(QStringLiteral("libphidget20.so")));

    // An InterfaceKit with eight channels of each kind: the start asks for them.
    qputenv("ZEN_STUB_PHIDGET_COUNTS", "8,8,8");
    sheet.PrepareSimulation();
    qunsetenv("ZEN_STUB_PHIDGET_COUNTS");
    const QStringList start = ud.TakeLog();
    ASSERT_GE(start.size(), 11);
    EXPECT_EQ(
        start.mid(0, 11),
        QStringList({"OpenLabJack(3,1,\"0\",0,&)", "ePut(1,2017,0,0,0)", "AddRequest(1,1000,1003,0,0,0)",
                     "AddRequest(1,1000,1002,1,0,0)", "AddRequest(1,1000,1001,12,0,0)",
                     "AddRequest(1,1000,1000,0,0,0)", "AddRequest(1,2002,1,1,0,0)", "GoOne(1)",
                     "ePut(1,2013,16,0,0)", "ePut(1,2013,17,0,0)", "ePut(1,2013,18,0,0)"}));
    EXPECT_EQ(phidgets.TakeLog(),
              QStringList({"CPhidgetInterfaceKit_open(&,0,0)", "CPhidgetInterfaceKit_getNumOutputs(7,&)",
                           "CPhidgetInterfaceKit_getNumInputs(7,&)", "CPhidgetInterfaceKit_getNumSensors(7,&)",
                           "CPhidgetInterfaceKit_close(7)", "CPhidgetInterfaceKit_open(&,0,-1)"}));
    for (int i = 0; i < 50; ++i) sheet.SimStep();
    EXPECT_GT(counters[0]->Count, 1);
    EXPECT_GT(counters[1]->Count, 0);
    EXPECT_GT(counters[2]->Count, 0);
    sheet.StopComponents();
    EXPECT_GT(CallsOf(ud.TakeLog(), "AddRequest").filter(QStringLiteral("AddRequest(1,40,4,")).size(), 1);
    EXPECT_GT(CallsOf(phidgets.TakeLog(), "CPhidgetInterfaceKit_setOutputState")
                  .filter(QStringLiteral("CPhidgetInterfaceKit_setOutputState(7,0,"))
                  .size(),
              1);
}
