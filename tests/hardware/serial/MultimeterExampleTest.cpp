// The example project "Multimeter": a meter of the Metex family on COM 5 whose first channel
// and "Error" each feed a sample-and-hold, so that both readings stay in the side file. Built
// with the program's own writer, checked against the shipped file, loaded as the editor loads
// it and run against the scripted meter.
#include <gtest/gtest.h>

#include "hardware/serial/DMMInterface.h"
#include "hardware/serial/MeterExampleTools.h"
#include "hardware/serial/MeterTestTools.h"

namespace {

const char* const kFile = "Multimeter.prj";

void BuildMultimeter(TPlatine& sheet) {
    Label(sheet, 160, 40, "Multimeter M 3640 D an COM 5: Kanal 1 und Error halten je ein Sample & Hold");
    auto dmm = std::make_unique<TDMMInterface>();
    dmm->name = QStringLiteral("M 3640 D");
    dmm->selectMeter(dmm->MeterCodeOfName(dmm->name));
    dmm->SelectComPort(5);
    HoldReadingAndError(sheet, std::move(dmm));
}

}  // namespace

TEST(MultimeterExample, ShippedFileIsWhatTheGeneratorWritesAndSavesBackUnchanged) {
    ClearSerialPortTable();
    const QByteArray bytes = ExampleProjectBytes(BuildMultimeter);
    ExpectShippedExample(kFile, bytes);
    ExpectShippedExample(kFile, ExampleProjectBytes([](TPlatine& sheet) { LoadExample(QString::fromUtf8(kFile), sheet); }));
}

TEST(MultimeterExample, TheReadingAndErrorReachTheSampleAndHolds) {
    ClearSerialPortTable();
    ComMapFolder folder;
    ScriptedMetex device(folder, 5);
    TPlatine sheet;
    LoadExample(QString::fromUtf8(kFile), sheet);
    const std::vector<TBTHardware*> hardware = All<TBTHardware>(sheet);
    ASSERT_EQ(hardware.size(), 1u);
    const auto* dmm = dynamic_cast<const TDMMInterface*>(hardware[0]->Interface());
    ASSERT_NE(dmm, nullptr);
    EXPECT_EQ(dmm->name, QStringLiteral("M 3640 D"));
    EXPECT_EQ(dmm->comNumber, 5);
    RunMeterExampleUntilHeld(sheet, kMetexValue);
    ClearSerialPortTable();
}
