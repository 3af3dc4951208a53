// The example project "Multimeter": a meter of the Metex family on COM 5 whose first channel
// and "Error" each feed a sample-and-hold, so that both readings stay in the side file. Built
// with the program's own writer, checked against the shipped file, loaded as the editor loads
// it and run against the scripted meter.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cmath>

#include "components/analog/Switches.h"
#include "hardware/HardwareExamples.h"
#include "hardware/serial/DMMInterface.h"
#include "hardware/serial/MeterTestTools.h"
#include "support/Examples.h"

namespace {

const char* const kFile = "Multimeter.prj";

void BuildMultimeter(TPlatine& sheet) {
    Label(sheet, 160, 40, "Multimeter M 3640 D an COM 5: Kanal 1 und Error halten je ein Sample & Hold");
    auto dmm = std::make_unique<TDMMInterface>();
    dmm->name = QStringLiteral("M 3640 D");
    dmm->selectMeter(dmm->MeterCodeOfName(dmm->name));
    dmm->SelectComPort(5);
    TBTHardware& meter = AddHardware(sheet, std::move(dmm), QPoint(400, 200));
    TBTSample& value = CircuitBuilder::Add<TBTSample>(sheet, QPoint(1000, 200));
    TBTSample& error = CircuitBuilder::Add<TBTSample>(sheet, QPoint(1000, 600));
    ConnectVia(sheet, PinNamed(meter.Outputs, "K1"), value.Inputs[TBTSample::kIn], 800);
    ConnectVia(sheet, PinNamed(meter.Outputs, "ERR"), error.Inputs[TBTSample::kIn], 760);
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
    const std::vector<TBTSample*> holds = All<TBTSample>(sheet);
    ASSERT_EQ(holds.size(), 2u);

    sheet.PrepareSimulation();
    sheet.SimStep();
    EXPECT_EQ(holds[1]->Held, 5.0L);  // "Error" until the meter answers
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 3000 && std::fabs(double(holds[0]->Held) - kMetexValue) > 1e-12) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        sheet.SimStep();
    }
    EXPECT_DOUBLE_EQ(double(holds[0]->Held), kMetexValue);
    EXPECT_EQ(holds[1]->Held, 0.0L);
    sheet.StopComponents();
    ClearSerialPortTable();
}
