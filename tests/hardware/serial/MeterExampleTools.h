#pragma once
// The circuit of the meter examples: the meter's first channel and its "Error" each feed a
// sample-and-hold, so that both readings stay in the side file; and a run of such an example
// until the first hold keeps the reading.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <cmath>

#include "components/analog/Switches.h"
#include "hardware/HardwareExamples.h"
#include "support/Examples.h"

// The meter interface `in` at (400, 200); its "K1" on a sample-and-hold at (1000, 200), its
// "ERR" on one at (1000, 600).
inline void HoldReadingAndError(TPlatine& sheet, std::unique_ptr<TIOInterface> in) {
    TBTHardware& meter = AddHardware(sheet, std::move(in), QPoint(400, 200));
    TBTSample& value = CircuitBuilder::Add<TBTSample>(sheet, QPoint(1000, 200));
    TBTSample& error = CircuitBuilder::Add<TBTSample>(sheet, QPoint(1000, 600));
    ConnectVia(sheet, PinNamed(meter.Outputs, "K1"), value.Inputs[TBTSample::kIn], 800);
    ConnectVia(sheet, PinNamed(meter.Outputs, "ERR"), error.Inputs[TBTSample::kIn], 760);
}

// Starts the loaded example and steps it, with the events of its devices and timers, until
// the first hold keeps `value` (at most 3 s): "Error" is held high before the meter answers
// and low after; then stops it.
inline void RunMeterExampleUntilHeld(TPlatine& sheet, double value) {
    const std::vector<TBTSample*> holds = All<TBTSample>(sheet);
    ASSERT_EQ(holds.size(), 2u);
    sheet.PrepareSimulation();
    sheet.SimStep();
    EXPECT_EQ(holds[1]->Held, 5.0L);
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 30000 &&
           (std::fabs(double(holds[0]->Held) - value) > 1e-12 || holds[1]->Held != 0.0L)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        sheet.SimStep();
    }
    EXPECT_DOUBLE_EQ(double(holds[0]->Held), value);
    EXPECT_EQ(holds[1]->Held, 0.0L);
    sheet.StopComponents();
}
