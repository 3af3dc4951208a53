// The power supplies at a run's start, on a pseudo-terminal, set from an offset that comes after
// the supply in the sheet's order (so that in the run's first step the supply reads the offset
// before it has computed): the start sends nothing, and the first command the supply hears
// carries the circuit's value, never what the supply's pins held before the run, on a first
// start as after a run that ended at another voltage.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "components/analog/SignalSources.h"
#include "core/services/Language.h"
#include "hardware/HardwareExamples.h"
#include "hardware/serial/InstrumentTestTools.h"
#include "hardware/serial/LabInstruments.h"
#include "hardware/serial/VoltcraftInstruments.h"

namespace {

using SupplyStartTest = InstrumentTest;

struct Row {
    const char* device;
    std::function<std::unique_ptr<TSerialInterface>()> make;
    const char* input;   // the supply's input the offset drives
    Extended ranBefore;  // what the offset gave in a run before this start; NaN: none
    Extended circuit;    // what it gives in this run
    const char* first;   // the first command of this run
};

}  // namespace

TEST_F(SupplyStartTest, TheFirstCommandOfARunCarriesTheCircuitsValue) {
    SteppingClock clock;  // the supplies' waits pass at once
    const Extended none = std::nan("");
    const auto lps = [] { return std::unique_ptr<TSerialInterface>(std::make_unique<TMotech_LPS305>()); };
    const auto digi = [] {
        return std::unique_ptr<TSerialInterface>(std::make_unique<TVoltcraft_Digi35CPU>());
    };
    const Row rows[] = {
        {"LPS-305, first start", lps, "V1+", none, 12.5L, "VSET1 12.5\r"},
        {"LPS-305, after a run at 30 V", lps, "V1+", 30.0L, 5.0L, "VSET1 5\r"},
        {"LPS-305, current after 2 A", lps, "I1+", 2.0L, 0.25L, "VSET1 5\rVSET2 5\rOUT1\rISET1 0.25\r"},
        {"DIGI 35, first start", digi, "U", none, 12.5L, "V125\r\n"},
        {"DIGI 35, after a run at 30 V", digi, "U", 30.0L, 5.0L, "V050\r\n"},
        {"DIGI 35, current after 2 A", digi, "I", 2.0L, 0.25L, "V050\r\nC025\r\n"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.device);
        TPlatine sheet;
        std::unique_ptr<TSerialInterface> made = r.make();
        made->SelectComPort(5);
        TBTHardware& supply = AddHardware(sheet, std::move(made), QPoint(600, 200));
        const int input = InputNamed(supply, r.input);
        ASSERT_GE(input, 0);
        auto& offset = CircuitBuilder::Add<TBTOffset>(sheet, QPoint(200, 200));
        ConnectVia(sheet, offset.Outputs[0], supply.Inputs[size_t(input)], 400);

        // One run: what the supply heard at the start, and in the steps after it until its
        // first command has come whole.
        const auto run = [&](Extended value, QByteArray& atStart) {
            offset.Factor = value;
            sheet.PrepareSimulation();
            atStart = pty.Read(50);
            // The supply's waits between its commands are set aside while the circuit steps
            // on: the circuit steps until they have come.
            const qsizetype want = qsizetype(qstrlen(r.first));
            QByteArray heard;
            for (int step = 0; step < 100000 && heard.size() < want; ++step) {
                sheet.SimStep();
                heard += pty.Read(0);
            }
            sheet.StopComponents();
            pty.Read(50);  // what the stop sends
            return heard;
        };
        QByteArray atStart;
        if (!std::isnan(r.ranBefore)) run(r.ranBefore, atStart);
        const QByteArray heard = run(r.circuit, atStart);
        EXPECT_EQ(atStart, QByteArray()) << "the start sends nothing the circuit has not set";
        EXPECT_TRUE(heard.startsWith(r.first)) << heard.toStdString();
        ClearSerialPortTable();
    }
}
