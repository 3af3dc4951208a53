// The example projects "VC820 seriell" (a segment-telegram meter on COM 5) and
// "USB-Multimeter" (a meter on a USB-HID device): each meter's first channel and "Error" feed a
// sample-and-hold, so that both readings stay in the side file. Built with the program's own
// writer, checked against the shipped files, loaded as the editor loads them and run against a
// scripted meter.
#include <gtest/gtest.h>

#include "hardware/serial/DMMInterface.h"
#include "hardware/serial/HidDMM.h"
#include "hardware/serial/HidTestTools.h"
#include "hardware/serial/MeterExampleTools.h"
#include "hardware/serial/MeterTestTools.h"

namespace {

const char* const kSerialExample = "VC820 seriell.prj";
const char* const kUsbExample = "USB-Multimeter.prj";

// The VC 820 telegram of "-12.34 mV".
const QByteArray kVc820Telegram = QByteArray::fromHex("152835455b697f8297a0b8c0d4e8");

void BuildVc820(TPlatine& sheet) {
    Label(sheet, 160, 40, "Multimeter VC 820 an COM 5: Kanal 1 und Error halten je ein Sample & Hold");
    auto dmm = std::make_unique<TDMMInterface>();
    dmm->name = QStringLiteral("VC 820");
    dmm->selectMeter(dmm->MeterCodeOfName(dmm->name));
    dmm->SelectComPort(5);
    HoldReadingAndError(sheet, std::move(dmm));
}

void BuildUsbMeter(TPlatine& sheet) {
    Label(sheet, 160, 40, "Multimeter M-3890D an USB: Kanal 1 und Error halten je ein Sample & Hold");
    auto dmm = std::make_unique<THID_DMM>();
    // The first meter of its kind that is plugged in.
    dmm->chosenDevice.vendorId = 0x0925;
    dmm->chosenDevice.productId = 0x1234;
    dmm->chosenDevice.ordinal = 1;
    dmm->address = 1;
    HoldReadingAndError(sheet, std::move(dmm));
}

}  // namespace

TEST(MeterExamples, ShippedFilesAreWhatTheGeneratorWritesAndSaveBackUnchanged) {
    ClearSerialPortTable();
    using Builder = void (*)(TPlatine&);
    for (const auto& [file, build] : {std::pair<const char*, Builder>{kSerialExample, BuildVc820},
                                      std::pair<const char*, Builder>{kUsbExample, BuildUsbMeter}}) {
        SCOPED_TRACE(file);
        ExpectShippedExample(file, ExampleProjectBytes(build));
        ExpectShippedExample(file, ExampleProjectBytes([file = file](TPlatine& sheet) {
                                 LoadExample(QString::fromUtf8(file), sheet);
                             }));
    }
}

TEST(MeterExamples, TheStreamedSegmentsReachTheSampleAndHold) {
    ClearSerialPortTable();
    ComMapFolder folder;
    ScriptedStream device(folder, 5, kVc820Telegram, 250);
    TPlatine sheet;
    LoadExample(QString::fromUtf8(kSerialExample), sheet);
    const std::vector<TBTHardware*> hardware = All<TBTHardware>(sheet);
    ASSERT_EQ(hardware.size(), 1u);
    const auto* dmm = dynamic_cast<const TDMMInterface*>(hardware[0]->Interface());
    ASSERT_NE(dmm, nullptr);
    EXPECT_EQ(dmm->protocolCode, 14);
    EXPECT_EQ(dmm->comNumber, 5);
    RunMeterExampleUntilHeld(sheet, -0.01234);
    ClearSerialPortTable();
}

TEST(MeterExamples, TheUsbMetersReportsReachTheSampleAndHold) {
    ScriptedHidBackend backend;
    backend.Add(QStringLiteral("hid-other"), 0x1111, 0x2222);
    auto& meter = backend.Add(QStringLiteral("hid-meter"), 0x0925, 0x1234);
    // Each request is answered with a reading of 1.234 V (two reports without their IDs).
    meter.onWrite = [](ScriptedHidBackend::Device& d, const QByteArray& report) {
        if (report != QByteArray::fromHex("004141")) return;
        d.input.push_back(QByteArray::fromHex("0600123400010000"));
        d.input.push_back(QByteArray::fromHex("00000000000000fa"));
    };
    TPlatine sheet;
    LoadExample(QString::fromUtf8(kUsbExample), sheet);
    const std::vector<TBTHardware*> hardware = All<TBTHardware>(sheet);
    ASSERT_EQ(hardware.size(), 1u);
    const auto* dmm = dynamic_cast<const THID_DMM*>(hardware[0]->Interface());
    ASSERT_NE(dmm, nullptr);
    EXPECT_EQ(dmm->name, QStringLiteral("Multimeter M-3890D USB"));
    EXPECT_EQ(dmm->chosenDevice.ordinal, 1);
    RunMeterExampleUntilHeld(sheet, 1.234);
    EXPECT_GE(meter.log.size(), 2u);
    EXPECT_FALSE(meter.open) << "closed at the stop";
}
