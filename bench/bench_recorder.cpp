// What a y(t) recorder costs the simulation: a generated sheet of 2,000 NAND gates clocked by an
// inverter on its own input, stepped in batches of 100 steps with a turn of the event loop after
// each batch as the run loop does, once alone and once with a recorder that samples four of the
// gates on its 1 ms timer (a display update every 100 samples). Both report steps per second of
// wall time; the recorder's timer ticks are handled in the turns of the event loop.
#include <QApplication>
#include <QToolButton>
#include <memory>

#include "bench/GateSheet.h"
#include "core/services/Globals.h"
#include "instruments/YtComponent.h"
#include "instruments/YtRecorder.h"

namespace {

// The sheet goes first: its recorder component lets go of the element.
struct Sheet {
    std::unique_ptr<TFPGraf> element;
    std::unique_ptr<TPlatine> top = std::make_unique<TPlatine>();
};

// Gate g reads the gate before it and the one seven places back; gate 0 the clock.
Sheet BuildSheet(bool recorder) {
    Sheet s;
    TPlatine& top = *s.top;
    const std::vector<TBTNand*> gates = AddGates(top);
    if (recorder) {
        auto yt = MakeObject<TBTGraf>();
        TBTGraf& c = *yt;
        AddComponent(top, std::move(yt), QPoint(-800, 600));
        for (int i = 0; i < 4; ++i) {
            TBauteilPin& input = c.Inputs[size_t(TBTGraf::kFirstChannel + i)];
            Wire(top, gates[size_t(100 + 400 * i)]->Outputs[0], input);
            // As the editor marks a pin it draws a wire to; only marked channels are recorded.
            input.Connected = true;
        }
        s.element = std::make_unique<TFPGraf>();
        s.element->resize(640, 400);
        s.element->show();
        c.SetFrontElement(s.element.get());
        c.BindFrontElement(*s.element);
    }
    top.SelectAll(false);
    return s;
}

void RunLoop(benchmark::State& state) {
    const bool recorder = state.range(0) != 0;
    Sheet s = BuildSheet(recorder);
    SimRunning = true;
    s.top->PrepareSimulation();
    const auto startRecording = [&] {
        s.element->TimebaseIndex = 0;  // 1 ms
        s.element->Toolbar->SB_Start->click();
    };
    if (recorder) startRecording();
    int64_t steps = 0;
    for (auto _ : state) {
        steps += StepBatches(*s.top);
        // Far from the samples a channel may hold.
        if (recorder && s.element->SampleLists[0].size() > 60000) startRecording();
    }
    state.SetItemsProcessed(steps);
    if (recorder) {
        state.counters["samples"] = double(s.element->SampleLists[0].size());
        s.element->Toolbar->SB_Stop->click();
    }
    s.top->StopComponents();
    SimRunning = false;
}
BENCHMARK(RunLoop)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("recorder")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) {
    return RunBenchmarks(argc, argv);
}
