// The HID device layer and the USB multimeter interface on a scripted HID backend: the device
// list, the choice kept by ordinal among equal devices, the settings key and the record, the
// configuration dialog, and runs with and without a device.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <typeinfo>

#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "core/services/props/PropertyRows.h"
#include "core/services/props/ScriptedHost.h"
#include "core/stream/ValueStream.h"
#include "hardware/HardwareClasses.h"
#include "hardware/HardwareProgramLink.h"
#include "hardware/framework/BTHardware.h"
#include "hardware/serial/HidDMM.h"
#include "hardware/serial/HidMeters.h"
#include "hardware/serial/HidTestTools.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"

namespace {

QStringList HidPinIds(const TIOInterface& in) {
    QStringList ids;
    for (int k = 0; k < in.getPinCount(); ++k) ids.append(in.getOutputPinId(k));
    return ids;
}

QStringList DisplayNames(const THIDInterface& in) {
    QStringList names;
    for (const TDeviceInfo& d : in.deviceList) names.append(d.displayName);
    return names;
}

// The list of a new interface once the devices were walked.
QStringList ListedNames() {
    THIDInterface in;
    in.enumerate();
    return DisplayNames(in);
}

QByteArray HidRecordOf(const TIOPort& port) {
    ValueWriter w(StreamKind::Memory, kFormatVersion);
    port.writeToStream(w);
    return w.Data();
}

// The M-3890D's answer to 00 41 41 without report IDs: display 1 reads 1.234 V.
const QByteArray kMetexReport1 = QByteArray::fromHex("0600123400010000");
const QByteArray kMetexReport2 = QByteArray::fromHex("00000000000000fa");

struct HidDMMTest : ::testing::Test {
    ScriptedHidBackend backend;
    void SetUp() override {
        BuildTranslationTable();
        LanguageIndex = 0;
    }
    void TearDown() override {
        LanguageIndex = 0;
        SimRunning = false;
        RuntimeMode = false;
    }
    // An M-3890D that answers each request with its two reports.
    ScriptedHidBackend::Device& AddMetex(const QString& path) {
        auto& d = backend.Add(path, 0x0925, 0x1234, QStringLiteral("Maker"), QStringLiteral("USB meter"));
        d.onWrite = [](ScriptedHidBackend::Device& dev, const QByteArray& report) {
            if (report == QByteArray::fromHex("004141"))
                dev.input.insert(dev.input.end(), {kMetexReport1, kMetexReport2});
        };
        return d;
    }
};

}  // namespace

TEST_F(HidDMMTest, TheListNamesThePresentDevicesAfterNone) {
    backend.Add(QStringLiteral("hid-a"), 0x1111, 0x2222, QStringLiteral("Other maker"),
                QStringLiteral("Keyboard"));
    AddMetex(QStringLiteral("hid-b"));
    THIDInterface in;
    EXPECT_EQ(in.name, QStringLiteral("HID-Schnittstelle"));
    EXPECT_EQ(in.componentInputCount, 0);
    in.enumerate();
    EXPECT_EQ(DisplayNames(in),
              QStringList({"Kein", "Other maker: Keyboard", "Maker: USB meter[2] = M-3890D USB"}));
    EXPECT_EQ(in.deviceList[2].path, QStringLiteral("hid-b"));
    EXPECT_EQ(in.deviceList[2].vendorId, 0x0925);
    EXPECT_TRUE(in.deviceList[0].path.isEmpty());
    // A device plugged in later appears at the next rescan.
    AddMetex(QStringLiteral("hid-c"));
    EXPECT_EQ(in.deviceList.size(), 3u);
    in.rescanDevices();
    ASSERT_EQ(in.deviceList.size(), 4u);
    EXPECT_EQ(in.deviceList[3].displayName, QStringLiteral("Maker: USB meter[3] = M-3890D USB"));

    // No device, or no HID library: only "none", in the language in use.
    backend.Remove(QStringLiteral("hid-a"));
    backend.Remove(QStringLiteral("hid-b"));
    backend.Remove(QStringLiteral("hid-c"));
    const char* none[] = {"Kein", "None", "Aucun"};
    for (int language = 0; language < 3; ++language) {
        LanguageIndex = uint8_t(language);
        EXPECT_EQ(ListedNames(), QStringList({none[language]}));
    }
    LanguageIndex = 0;
    AddMetex(QStringLiteral("hid-d"));
    backend.available = false;
    EXPECT_EQ(ListedNames(), QStringList({"Kein"}));
}

TEST_F(HidDMMTest, DevicesAreWalkedOnlyToConfigureOrToStart) {
    // The palette makes one interface of every class at program start and a project makes its
    // interfaces when it is read: neither walks the devices. Configuring does, and so does a
    // start, once, whether the preparation of the run walked them or not.
    AddMetex(QStringLiteral("hid-1"));
    THID_DMM in;
    EXPECT_EQ(backend.enumerations, 0);
    EXPECT_EQ(DisplayNames(in), QStringList({"Kein"}));
    // The first meter of its kind, as a project stores it.
    in.chosenDevice.vendorId = 0x0925;
    in.chosenDevice.productId = 0x1234;
    in.chosenDevice.ordinal = 1;
    in.address = 1;
    THID_DMM loaded;
    {
        ValueReader r(HidRecordOf(in), StreamKind::Memory, kFormatVersion);
        loaded.readFromStream(r);
    }
    QTemporaryDir dir;
    IniFile ini(dir.filePath(QStringLiteral("HARDWARE.INI")), IniFile::Links::Followed);
    in.saveSettings(ini, QStringLiteral("1.DMM1"));
    loaded.loadSettings(ini, QStringLiteral("1.DMM1"));
    EXPECT_EQ(backend.enumerations, 0);

    loaded.SimStart();
    EXPECT_EQ(backend.enumerations, 1);
    EXPECT_TRUE(loaded.handle()) << "the first meter, found by the walk of the start";
    loaded.SimStop();
    loaded.rescanDevices();
    loaded.SimStart();
    EXPECT_EQ(backend.enumerations, 2) << "the preparation's walk serves the start";
    loaded.SimStop();

    in.getKonfigData();
    EXPECT_EQ(backend.enumerations, 3);
    EXPECT_EQ(in.deviceList.size(), 2u);
}

TEST_F(HidDMMTest, TheSecondOfTwoEqualMetersIsChosenByItsOrdinal) {
    auto& first = AddMetex(QStringLiteral("hid-1"));
    backend.Add(QStringLiteral("hid-x"), 0x0925, 0x9999);
    auto& second = AddMetex(QStringLiteral("hid-2"));
    QTemporaryDir dir;
    IniFile ini(dir.filePath(QStringLiteral("HARDWARE.INI")), IniFile::Links::Followed);
    {
        THID_DMM in;
        in.enumerate();
        in.chooseDevice(3);
        EXPECT_EQ(in.chosenDevice.ordinal, 2);
        EXPECT_EQ(in.address, 2);
        EXPECT_EQ(in.chosenDevice.path, QStringLiteral("hid-2"));
        in.saveSettings(ini, QStringLiteral("1.DMM1"));
        EXPECT_EQ(ini.ReadString(QStringLiteral("1.DMM1"), QStringLiteral("DeviceIndex"), {}),
                  QStringLiteral("0002"));
        EXPECT_EQ(ini.ReadString(QStringLiteral("1.DMM1"), QStringLiteral("Name"), {}),
                  QStringLiteral("Multimeter M-3890D USB"));
        in.chooseDevice(2);
        EXPECT_EQ(in.chosenDevice.ordinal, 1) << "another product id counts apart";
        in.chooseDevice(0);
        EXPECT_EQ(in.chosenDevice.ordinal, 0);
        EXPECT_EQ(in.findDevice(in.chosenDevice), 0);
    }
    // A project that chose the first meter, run with the settings of the second.
    THID_DMM in;
    in.enumerate();
    in.chooseDevice(1);
    THID_DMM loaded;
    {
        ValueReader r(HidRecordOf(in), StreamKind::Memory, kFormatVersion);
        loaded.readFromStream(r);
    }
    loaded.loadSettings(ini, QStringLiteral("1.DMM1"));
    EXPECT_EQ(loaded.address, 2);
    loaded.rescanDevices();
    EXPECT_EQ(loaded.findDevice(loaded.chosenDevice), 3);
    loaded.SimStart();
    EXPECT_EQ(first.opens, 0);
    EXPECT_EQ(second.opens, 1);
    EXPECT_TRUE(loaded.meter().deviceHandle);
    loaded.SimStop();
    EXPECT_FALSE(second.open);
    EXPECT_FALSE(loaded.meter().deviceHandle);
    // Without the key the first of them.
    loaded.loadSettings(ini, QStringLiteral("2.DMM1"));
    EXPECT_EQ(loaded.chosenDevice.ordinal, 1);

    // Ordinal 3 of two: nothing opens, and the run goes on without data.
    loaded.chosenDevice.ordinal = 3;
    EXPECT_EQ(loaded.findDevice(loaded.chosenDevice), 0);
    loaded.SimStart();
    EXPECT_EQ(first.opens + second.opens, 1);
    EXPECT_FALSE(loaded.handle());
    EXPECT_EQ(loaded.getOutputValue(4), 5.0L);
    loaded.SimStop();

    // A device held by another program stays closed too.
    second.open = true;
    loaded.chosenDevice.ordinal = 2;
    loaded.SimStart();
    EXPECT_FALSE(loaded.handle());
    loaded.SimStop();
}

TEST_F(HidDMMTest, ModelsMetersAndPins) {
    THID_DMM in;
    EXPECT_EQ(in.meterNames,
              QStringList({"Multimeter M-3890D USB", "VC920 (@USB via Voltcraft 121598)",
                           "VC960 (@USB via Voltcraft 121598)", "VC820 (@USB via Voltcraft 121598)",
                           "VC840 (@USB via Voltcraft 121598)", "VC940 (@USB via Voltcraft 121598)"}));
    const int codes[] = {0, 1, 1, 2, 2, 1};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(in.MeterCodeOfName(in.meterNames[i]), codes[i]) << i;
    EXPECT_EQ(in.MeterCodeOfName(QStringLiteral("vc940 (@USB via Voltcraft 121598)")), 0);
    const struct {
        int code;
        const std::type_info& meter;
        QStringList ids;
    } classes[] = {{0, typeid(TMetexHID), {"K1", "K2", "K3", "OL", "ERR"}},
                   {1, typeid(TVC9x0USB), {"K1", "ERR"}},
                   {2, typeid(TVC8x0USB), {"K1", "ERR"}},
                   {7, typeid(THIDMultimeter), {"K1", "ERR"}}};
    for (const auto& c : classes) {
        in.selectMeter(c.code);
        in.rebuildPinList();
        EXPECT_EQ(typeid(in.meter()), c.meter) << c.code;
        EXPECT_EQ(HidPinIds(in), c.ids) << c.code;
    }

    THID_DMM fresh;
    EXPECT_EQ(fresh.name, QStringLiteral("Multimeter M-3890D USB"));
    EXPECT_EQ(fresh.helpContext, 36000);
    EXPECT_EQ(fresh.componentInputCount, 0);
    EXPECT_EQ(fresh.Praefix(), QStringLiteral("DMM"));
    EXPECT_EQ(fresh.Beschriftung(), QStringLiteral("DMM"));
    EXPECT_EQ(fresh.BiboName(), QStringLiteral("Multimeter\r(USB)"));
    EXPECT_EQ(fresh.ports[0]->name, QStringLiteral("DMM-Kanäle"));
    EXPECT_EQ(fresh.getOutputValue(4), 5.0L) << "\"Error\" until data comes";
    fresh.meter().setChannelValue(1, 2.5);
    fresh.meter().dataValid = true;
    EXPECT_EQ(fresh.getOutputValue(0), 2.5L);
    EXPECT_EQ(fresh.getOutputValue(4), 0.0L);
    LanguageIndex = 2;
    THID_DMM french;
    EXPECT_EQ(french.BiboName(), QStringLiteral("Multimètre\r(USB)"));
    EXPECT_EQ(french.ports[0]->name, QStringLiteral("Canaux DMM"));
    EXPECT_EQ(HidPinIds(french), QStringList({"K1", "K2", "K3", "OL", "ERR"}));
}

TEST_F(HidDMMTest, RecordEndsWithVendorAndProductIdAndTakesTheMeterFromTheName) {
    AddMetex(QStringLiteral("hid-1"));
    AddMetex(QStringLiteral("hid-2"));
    THID_DMM in;
    in.name = QStringLiteral("VC940 (@USB via Voltcraft 121598)");
    in.selectMeter(0);  // a decoder that does not belong to the name
    in.enumerate();
    in.chooseDevice(2);
    const QByteArray bytes = HidRecordOf(in);
    // The interface record, then vendor id 0925h and product id 1234h as raw little-endian words.
    EXPECT_EQ(bytes.right(4).toHex(' '), QByteArray("25 09 34 12"));
    THID_DMM plain;
    plain.name = in.name;
    plain.address = 2;
    QByteArray base = HidRecordOf(plain);
    base.chop(4);
    EXPECT_EQ(bytes.left(bytes.size() - 4), base);

    THID_DMM loaded;
    ValueReader r(bytes, StreamKind::Memory, kFormatVersion);
    loaded.readFromStream(r);
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(loaded.name, in.name);
    EXPECT_EQ(loaded.meterCode, 1);
    EXPECT_EQ(typeid(loaded.meter()), typeid(TVC9x0USB));
    EXPECT_EQ(loaded.chosenDevice.vendorId, 0x0925);
    EXPECT_EQ(loaded.chosenDevice.productId, 0x1234);
    EXPECT_EQ(loaded.chosenDevice.ordinal, 2);
    EXPECT_EQ(HidPinIds(loaded), QStringList({"K1", "ERR"}));

    // Cut anywhere, the record is refused with a read error.
    for (qsizetype cut = 0; cut < bytes.size(); ++cut) {
        THID_DMM damaged;
        ValueReader rc(bytes.left(cut), StreamKind::Memory, kFormatVersion);
        EXPECT_THROW(damaged.readFromStream(rc), StreamError) << cut;
    }
}

TEST_F(HidDMMTest, ConfigurationPicksMeterAndDevice) {
    AddMetex(QStringLiteral("hid-1"));
    AddMetex(QStringLiteral("hid-2"));
    ScriptedHost host;
    SetSharedPropertyDialog(&host);
    const std::unique_ptr<TBauteil> object = CreateHardwareComponent(QStringLiteral("THID_DMM"));
    auto& c = dynamic_cast<TBTHardware&>(*object);
    auto& in = dynamic_cast<THID_DMM&>(*c.Interface());
    EXPECT_EQ(c.OutputCount, 5);
    const QString driverRow = QStringLiteral("Treiber [HID]");
    QStringList meters, devices;
    int meterPreset = -2, devicePreset = -2;
    QString caption;
    bool pinButton = true;
    AddMetex(QStringLiteral("hid-3"));  // the dialog lists what is present when it opens
    host.Script = [&](PropertyPage& page, ScriptedHost&) {
        auto& meter = page.Get<TComboProp>(QStringLiteral("Gerät"));
        auto& device = page.Get<TComboProp>(driverRow);
        meters = meter.Items;
        devices = device.Items;
        meterPreset = meter.ItemIndex;
        devicePreset = device.ItemIndex;
        caption = page.Caption;
        pinButton = page.PinButton;
        meter.SetItemIndex(3);
        device.SetItemIndex(3);
        return mrOk;
    };
    const THIDMultimeter* before = &in.meter();
    EXPECT_EQ(c.ShowProperties(), mrOk);
    EXPECT_EQ(meters, in.meterNames) << "in list order";
    EXPECT_EQ(devices,
              QStringList({"Kein", "Maker: USB meter[1] = M-3890D USB", "Maker: USB meter[2] = M-3890D USB",
                           "Maker: USB meter[3] = M-3890D USB"}));
    EXPECT_EQ(meterPreset, 0);
    EXPECT_EQ(devicePreset, 0);
    EXPECT_EQ(caption, QStringLiteral("DMM (USB)"));
    EXPECT_FALSE(pinButton);
    EXPECT_EQ(in.name, QStringLiteral("VC820 (@USB via Voltcraft 121598)"));
    EXPECT_EQ(in.meterCode, 2);
    EXPECT_EQ(typeid(in.meter()), typeid(TVC8x0USB));
    EXPECT_NE(&in.meter(), before);
    EXPECT_EQ(in.chosenDevice.ordinal, 3);
    EXPECT_EQ(in.address, 3);
    EXPECT_EQ(c.OutputCount, 2);

    // Cancel restores meter, device and pins.
    host.Script = [&](PropertyPage& page, ScriptedHost&) {
        devicePreset = page.Get<TComboProp>(driverRow).ItemIndex;
        page.Get<TComboProp>(QStringLiteral("Gerät")).SetItemIndex(0);
        page.Get<TComboProp>(driverRow).SetItemIndex(1);
        return mrCancel;
    };
    EXPECT_EQ(c.ShowProperties(), mrCancel);
    EXPECT_EQ(devicePreset, 3);
    EXPECT_EQ(in.meterCode, 2);
    EXPECT_EQ(in.chosenDevice.ordinal, 3);
    EXPECT_EQ(c.OutputCount, 2);

    // Running, or in run-time mode: the device can change, the meter cannot; the new decoder
    // works on the open device at once.
    in.SimStart();
    SimRunning = true;
    bool meterRow = true;
    host.Script = [&](PropertyPage& page, ScriptedHost&) {
        meterRow = page.Find(QStringLiteral("Gerät")) != nullptr;
        page.Get<TComboProp>(driverRow).SetItemIndex(1);
        return mrOk;
    };
    EXPECT_EQ(c.ShowProperties(), mrOk);
    EXPECT_FALSE(meterRow);
    EXPECT_EQ(in.meterCode, 2);
    EXPECT_EQ(in.chosenDevice.ordinal, 1);
    EXPECT_EQ(in.meter().deviceHandle, in.handle());
    EXPECT_TRUE(in.handle());
    in.SimStop();
    SimRunning = false;
    RuntimeMode = true;
    EXPECT_EQ(c.ShowProperties(), mrOk);
    EXPECT_FALSE(meterRow);
    RuntimeMode = false;
    SetSharedPropertyDialog(nullptr);
}

namespace {

struct HidRunTest : HidDMMTest {
    FakeClock clock;
    ManualMeterTimers timers{clock};
};

}  // namespace

TEST_F(HidRunTest, MetexIsAskedAtTheStartAndReadEveryPoll) {
    auto& meter = AddMetex(QStringLiteral("hid-1"));
    THID_DMM in;
    in.enumerate();
    in.chooseDevice(1);
    in.SimStart();
    ASSERT_TRUE(in.handle());
    // The request of the start was answered during the pause; the answer went with the flush.
    EXPECT_EQ(meter.log, std::vector<QByteArray>({"w 00 41 41"}));
    EXPECT_TRUE(meter.input.empty());
    EXPECT_EQ(in.getOutputValue(4), 5.0L);
    // Each poll asks and takes what has arrived.
    timers.AdvanceMs(200);
    EXPECT_EQ(meter.log.size(), 2u);
    EXPECT_DOUBLE_EQ(double(in.getOutputValue(0)), 1.234);
    EXPECT_EQ(in.getOutputValue(4), 0.0L);
    EXPECT_EQ(meter.input.size(), 0u);
    timers.AdvanceMs(400);
    EXPECT_EQ(meter.log.size(), 4u);
    // Unplugged: the request fails, "Error" rises and the values go to 0.
    meter.refuseWrites = true;
    timers.AdvanceMs(200);
    EXPECT_EQ(in.getOutputValue(4), 5.0L);
    EXPECT_EQ(in.getOutputValue(0), 0.0L);
    in.SimStop();
    EXPECT_FALSE(in.meter().pollTimer.Enabled());
    EXPECT_FALSE(meter.open);
    timers.AdvanceMs(1000);
    EXPECT_EQ(meter.log.size(), 4u) << "no polls after the stop";
}

TEST_F(HidRunTest, CableMeterIsSetUpAtTheStartAndWithoutADeviceReadsZero) {
    auto& cable = backend.Add(QStringLiteral("hid-9"), 0x1111, 0x3333);
    THID_DMM in;
    in.name = QStringLiteral("VC820 (@USB via Voltcraft 121598)");
    in.selectMeter(2);
    in.enumerate();
    in.chooseDevice(1);
    cable.input.push_back(QByteArray::fromHex("f000000000000000"));
    in.SimStart();
    EXPECT_EQ(cable.log, std::vector<QByteArray>({"f 00 18 09 00 00 03 00 00 00"}));
    EXPECT_TRUE(cable.input.empty()) << "flushed";
    in.SimStop();

    // No device chosen: from the first poll on the values read 0 and "Error" 5.0.
    THID_DMM none;
    none.selectMeter(1);
    none.meter().setChannelValue(1, 4.0);
    none.SimStart();
    EXPECT_FALSE(none.handle());
    EXPECT_EQ(none.getOutputValue(0), 0.0L);
    EXPECT_EQ(none.getOutputValue(1), 5.0L);
    none.meter().setChannelValue(1, 4.0);
    timers.AdvanceMs(200);
    EXPECT_EQ(none.getOutputValue(0), 0.0L);
    EXPECT_EQ(none.getOutputValue(1), 5.0L);
    none.SimStop();
}

TEST(HidSupport, TheSystemsDevicesAreListedOnlyWhileTheProgramHasTheLibrarySetUp) {
    EXPECT_FALSE(HidBackend().Available());
    EXPECT_TRUE(HidBackend().Enumerate().empty());
    EXPECT_FALSE(HidBackend().Open(QStringLiteral("/dev/hidraw0")));
    const std::unique_ptr<HardwareLink> link = CreateHardwareLink();
    link->LoadHidSupport();
    EXPECT_EQ(HidBackend().Available(), link->HidLoaded());
    link->UnloadHidSupport();
    EXPECT_FALSE(HidBackend().Available());
}

TEST(HidSupport, ReportIdsAreToldByTheReportDescriptor) {
    const struct {
        const char* hex;
        bool numbered;
    } cases[] = {
        // Usage page, collection, logical maximum 255, size 8, count 8, input, output, end.
        {"0600ff0901a101150026ff00750895080901810209019102c0", false},
        {"0600ff0901a1018501150026ff0075089508090181020901910 2c0", true},
        // 85h as the data of another item, and inside a long item.
        {"0600ff0901a10115002685007508950881 02c0", false},
        {"fe0385858585a101c0", false},
        {"fe0385858585a1018502c0", true},
        {"", false},
        {"fe", false},
        {"27", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HidDescriptorNumbersReports(QByteArray::fromHex(QByteArray(c.hex).replace(' ', ""))), c.numbered)
            << c.hex;
}
