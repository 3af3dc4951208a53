// The construction kit's ROBO Interface against a stand-in of its library whose own thread
// exchanges the transfer area: the area map, the PWM bytes, the start and stop calls, the
// device list, either name of the entries that differ between library versions, and what
// happens without the library or the device.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <thread>

#include "core/stream/ValueStream.h"
#include "hardware/TestInterface.h"
#include "hardware/drivers/DriverTestTools.h"
#include "hardware/drivers/RoboInterface.h"
#include "hardware/stubs/StubAccess.h"
#include "platform/IniFile.h"

namespace {

struct RoboInterfaceTest : ::testing::Test {
    HardwareLanguage language{0};
    StubFolderScope folder{StubFolder()};
    DriverWarnings warnings;
    const StubLibrary stub{VendorLibraryNamed("FTLib.dll"), StubFolder()};

    // The stand-in's transfer area of device n, written here as the device would.
    static unsigned char* Area(const QString& folder, long n) {
        const QString path = QDir(folder).filePath(QStringLiteral("libroboint.so"));
        // RTLD_NOLOAD yields a handle only when the library is already resident, so this helper
        // never loads a second copy and returns null before the driver has loaded its own. The
        // handle still counts as a reference, which the dlclose below gives back; the returned
        // bytes then rely on the driver keeping the library loaded.
        void* h = dlopen(QFile::encodeName(path).constData(), RTLD_LAZY | RTLD_NOLOAD);
        if (!h) return nullptr;
        auto area = reinterpret_cast<unsigned char* (*)(long)>(dlsym(h, "zen_stub_robo_area"));
        unsigned char* bytes = area ? area(n) : nullptr;
        dlclose(h);
        return bytes;
    }
};

TPin& Pin(TIOInterface& in, const char* id) {
    for (const auto& port : in.ports)
        for (const auto& pin : port->pins)
            if (pin->id == QLatin1String(id)) return *pin;
    // An unknown id fails the test without ending it, and the first pin is returned so that the
    // caller still gets a valid reference.
    ADD_FAILURE() << "no pin " << id;
    return *in.ports[0]->pins[0];
}

}  // namespace

// The byte runs from 0 to 7 over a value range of 0 to 100. 50 lies at 3.5 and becomes 4, 10 lies
// at 0.7 and becomes 1; 150 and -5 are limited to the ends first, and a NaN counts as 0.
TEST(RoboInterfacePwm, ValuesAreLimitedAndRoundedHalfToEvenOntoEightSteps) {
    const struct {
        Extended value;
        int byte;
    } cases[] = {{50, 4},
                 {150, 7},
                 {-5, 0},
                 {100, 7},
                 {0, 0},
                 {10, 1},
                 {std::numeric_limits<Extended>::quiet_NaN(), 0}};
    for (const auto& c : cases)
        EXPECT_EQ(TRoboInterfacePWMPort1::PwmByte(c.value), c.byte) << double(c.value);
}

TEST_F(RoboInterfaceTest, AStartedDeviceIsServedThroughItsTransferArea) {
    TRoboInterface in;
    ASSERT_EQ(in.ports.size(), 12u);
    EXPECT_EQ(in.ports[5]->name, QStringLiteral("ROBO Ext.1: O9..O16 (M5-M8)"));
    EXPECT_EQ(in.ports[8]->pins[8]->description, QStringLiteral("AX (Ext1) (0x20)"));
    EXPECT_EQ(in.ports[11]->pins[5]->id, QStringLiteral("1m"));
    EXPECT_EQ(in.componentInputCount, 32 + 32);
    // The driver's address counts from 1 and the library from 0, so address 1 shows up as device 0
    // in the calls below.
    in.address = 1;
    in.SimStart();
    ASSERT_TRUE(in.opened());
    EXPECT_EQ(stub.TakeLog(),
              QStringList({"InitFtLib()", "InitFtUsbDeviceList()", "GetFtUsbDeviceHandle(0)",
                           "OpenFtUsbDevice(0)", "SetFtDistanceSensorMode(0,1,20,20,500,500,2,2)",
                           "StartFtTransferArea(0,0)", "GetFtTransferAreaAddress(0)"}));
    // The area can be fetched only after the start, since the library has to be loaded for the
    // lookup to succeed.
    unsigned char* area = Area(StubFolder(), 0);
    ASSERT_NE(area, nullptr);

    // Outputs and PWM values go into the area every step, changed or not.
    SetEveryPin(in, 0.0L);
    Pin(in, "O1").value = 5.0L;
    Pin(in, "O8").value = 5.0L;
    Pin(in, "O9").value = 5.0L;
    Pin(in, "PW1").value = 50.0L;
    Pin(in, "PW32").value = 150.0L;
    in.MachEsJetzt();
    // O1 and O8 are bits 0 and 7 of byte 64, giving 0x81; O9 opens the next byte. The accesses are
    // atomic because the library's thread works on the same bytes.
    EXPECT_EQ(std::atomic_ref<unsigned char>(area[64]).load(), 0x81);
    EXPECT_EQ(std::atomic_ref<unsigned char>(area[65]).load(), 0x01);
    EXPECT_EQ(area[80], 4);
    // PW1 sits at byte 80 and PW32 31 bytes further on.
    EXPECT_EQ(area[111], 7);
    // Clearing the byte behind the driver's back while O9 stays high shows the rewrite: a driver
    // that wrote changes only would leave it 0.
    std::atomic_ref<unsigned char>(area[65]).store(0);
    in.MachEsJetzt();
    EXPECT_EQ(std::atomic_ref<unsigned char>(area[65]).load(), 0x01);

    // Inputs, remote control, analogue values and timers come from the area.
    const std::pair<size_t, unsigned char> bytes[] = {{16, 0x34}, {17, 0x02}, {20, 0xFF}, {21, 0x03},
                                                      {14, 0x13}, {48, 0x10}, {49, 0x27}, {3, 0x80}};
    for (const auto& [offset, value] : bytes) std::atomic_ref<unsigned char>(area[offset]).store(value);
    in.MachEsJetzt();
    // Two-byte values are low byte first: 0x34 and 0x02 make 0x0234, which is 564. The timer below
    // reads 0x10 and 0x27 as 0x2710, or 10000.
    EXPECT_EQ(Pin(in, "AX").value, 564.0L);
    EXPECT_EQ(Pin(in, "A1").value, 10.0L);         // raw 1023 on the range 0..10
    EXPECT_EQ(in.ports[9]->pinsToWord16(), 0x13);  // T0, T1 and C
    EXPECT_EQ(Pin(in, "1ms").value, 10000.0L);
    // Inputs are packed eight to a byte from offset 0, so E32 is the top bit of byte 3.
    EXPECT_EQ(Pin(in, "E32").value, 5.0L);

    // The library's own thread carries O1..O8 to E1..E8 meanwhile.
    QElapsedTimer waited;
    waited.start();
    // Pins change only in a step, so the loop has to step while it waits. The 30 second limit
    // turns a stalled exchange into a failed expectation instead of a hang.
    while (Pin(in, "E1").value != 5.0L && waited.elapsed() < 30000) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        in.MachEsJetzt();
    }
    EXPECT_EQ(in.ports[0]->pinsToWord16(), 0x81);

    stub.TakeLog();
    in.SimStop();
    EXPECT_EQ(stub.TakeLog(), QStringList({"StopFtTransferArea(0)", "CloseFtDevice(0)"}));
    EXPECT_FALSE(in.opened());
    // O1 and O8 are still high, so a step that reached the area would put 0x81 back.
    std::atomic_ref<unsigned char>(area[64]).store(0);
    in.MachEsJetzt();  // stopped: the area is not touched
    EXPECT_EQ(std::atomic_ref<unsigned char>(area[64]).load(), 0);
}

TEST_F(RoboInterfaceTest, TheDeviceListAndTheStoredDeviceNumber) {
    ScriptedDialog dialog;
    TRoboInterface in;
    in.address = 5;
    for (int opening = 0; opening < 2; ++opening) {
        ASSERT_EQ(Configure(
                      in, dialog,
                      [&](PropertyPage& page) {
                          auto& devices = page.Get<TComboProp>(QStringLiteral("Gerät"));
                          EXPECT_EQ(devices.Items, QStringList({"Kein", "Interface #1-Stand-in 1",
                                                                "Interface #2-Stand-in 2"}));
                          EXPECT_EQ(devices.ItemIndex, 0);  // device 5 is not there
                      },
                      mrOk),
                  mrOk);
    }
    // The list is made once; the library is prepared at every opening.
    const QStringList log = stub.TakeLog();
    EXPECT_EQ(CallsOf(log, "GetNumFtUsbDevice").size(), 1);
    EXPECT_EQ(CallsOf(log, "InitFtUsbDeviceList").size(), 2);
    EXPECT_EQ(in.address, 0);

    // No device: the start ends before anything is opened, without a message.
    in.SimStart();
    // With address 0 the start still prepares the library and the device list, then ends before
    // asking for a handle.
    EXPECT_EQ(stub.TakeLog(), QStringList({"InitFtLib()", "InitFtUsbDeviceList()"}));
    EXPECT_FALSE(in.running);
    in.SimStop();
    EXPECT_EQ(stub.TakeLog(), QStringList());

    // "Device" 0002 is the second device.
    QTemporaryDir dir;
    IniFile ini(dir.filePath(QStringLiteral("HARDWARE.INI")), IniFile::Links::Followed);
    ini.WriteString(QStringLiteral("HW1"), QStringLiteral("Device"), QStringLiteral("0002"));
    in.loadSettings(ini, QStringLiteral("HW1"));
    in.SimStart();
    EXPECT_EQ(CallsOf(stub.TakeLog(), "OpenFtUsbDevice"), QStringList{"OpenFtUsbDevice(1)"});
    in.SimStop();
    in.saveSettings(ini, QStringLiteral("HW2"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("HW2"), QStringLiteral("Device"), QString()),
              QStringLiteral("0002"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("HW2"), QStringLiteral("Name"), QString()),
              QStringLiteral("ROBO Interface"));

    // A device that does not open: no start, nothing to stop.
    stub.TakeLog();
    // The scripted result 1 is a failure for the driver, which expects 0 from an opened device.
    stub.Script("OpenFtUsbDevice", 1);
    in.SimStart();
    EXPECT_FALSE(in.opened());
    EXPECT_FALSE(in.running);
    in.SimStop();
    EXPECT_EQ(CallsOf(stub.TakeLog(), "StartFtTransferArea") + CallsOf(stub.TakeLog(), "CloseFtDevice"),
              QStringList());
    EXPECT_EQ(warnings.Take(), QStringList());
}

TEST_F(RoboInterfaceTest, TheFirstNameOfAnEntryIsTakenWhereTheLibraryExportsBoth) {
    // This inner scope replaces the fixture's folder until the test ends, so the driver below
    // binds to the variant library.
    StubFolderScope both(StubVariantFolder("both_names"));
    const StubLibrary variant(VendorLibraryNamed("FTLib.dll"), StubVariantFolder("both_names"));
    ScriptedDialog dialog;
    TRoboInterface in;
    ASSERT_EQ(Configure(
                  in, dialog, [] {}, mrOk),
              mrOk);
    EXPECT_EQ(CallsOf(variant.TakeLog(), "GetAnzFtUsbDevice"), QStringList{"GetAnzFtUsbDevice()"});
    in.address = 1;
    in.SimStart();
    EXPECT_EQ(CallsOf(variant.TakeLog(), "SetDistanceSensorMode"),
              QStringList{"SetDistanceSensorMode(0,1,20,20,500,500,2,2)"});
    in.SimStop();
}

TEST_F(RoboInterfaceTest, WithoutTheLibraryThereIsNoDialogAndEveryStartSaysSo) {
    QTemporaryDir empty;
    StubFolderScope none(empty.path());
    ScriptedDialog dialog;
    TRoboInterface in;
    EXPECT_TRUE(in.driverMissing());
    EXPECT_EQ(Configure(
                  in, dialog, [] {}, mrOk),
              mrCancel);
    EXPECT_EQ(dialog.host.Showings, 0);
    EXPECT_EQ(warnings.Take(), QStringList{"ROBO Interface"});
    // A valid address rules out the missing device as the reason for not starting, leaving just
    // the missing library.
    in.address = 1;
    // 3.0 is neither a low nor a high level as used here, so a step that wrote to a pin would
    // show.
    SetEveryPin(in, 3.0L);
    in.SimStart();
    EXPECT_EQ(warnings.Take(), QStringList{"ROBO Interface"});
    in.MachEsJetzt();
    in.SimStop();
    for (const auto& port : in.ports)
        for (const auto& pin : port->pins) EXPECT_EQ(pin->value, 3.0L);
}

TEST_F(RoboInterfaceTest, TheTextsAndTheRecord) {
    TRoboInterface in;
    EXPECT_EQ(in.Praefix(), QStringLiteral("ROBO Interface-"));
    EXPECT_EQ(in.BiboName(), QStringLiteral("fischertechnik\rROBO Interface"));
    EXPECT_EQ(in.Beschriftung(), QStringLiteral("ROBO Interface (93293)"));
    EXPECT_EQ(in.helpContext, 35500);
    in.address = 3;
    Pin(in, "AX").maxValue = 50.0L;
    TRoboInterface copy;
    // The round trip through the record has to carry the device address as well as a pin's own
    // range, here AX with a maximum of 50.
    Read(copy, Record(in));
    EXPECT_EQ(copy.address, 3);
    EXPECT_EQ(Pin(copy, "AX").maxValue, 50.0L);
}
