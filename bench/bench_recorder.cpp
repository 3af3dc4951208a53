// What a y(t) recorder costs the simulation: a generated sheet of 2,000 NAND gates clocked by an
// inverter on its own input, stepped in batches of 100 steps with a turn of the event loop after
// each batch as the run loop does, once alone and once with a recorder that samples four of the
// gates on its 1 ms timer (a display update every 100 samples). Both report steps per second of
// wall time; the recorder's timer ticks are handled in the turns of the event loop.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QToolButton>
#include <memory>

#include "components/digital/Gates.h"
#include "core/model/Segment.h"
#include "core/services/Globals.h"
#include "core/sheet/Platine.h"
#include "instruments/YtComponent.h"
#include "instruments/YtRecorder.h"

namespace {

constexpr int kGates = 2000;
constexpr int kBatch = 100;
constexpr int kBatchesPerIteration = 20;

void AddComponent(TPlatine& top, std::unique_ptr<TIOBauteil> c, QPoint at) {
    c->MoveBy(at - QPoint(c->X, c->Y));
    TIOBauteil& p = *c;
    top.AppendObject(std::move(c));
    top.AddPinStubs(p);
    top.HookComponent(p);
}

// A straight wire between two connection points: nets join at end points only.
void Wire(TPlatine& top, const TBauteilPin& from, const TBauteilPin& to) {
    auto w = MakeObject<TSegment>();
    w->StartPoint = QPoint(from.X, from.Y);
    w->EndPoint = QPoint(to.X, to.Y);
    top.AppendObject(std::move(w));
}

// The sheet goes first: its recorder component lets go of the element.
struct Sheet {
    std::unique_ptr<TFPGraf> element;
    std::unique_ptr<TPlatine> top = std::make_unique<TPlatine>();
};

// Gate g reads the gate before it and the one seven places back; gate 0 the clock.
Sheet BuildSheet(bool recorder) {
    Sheet s;
    TPlatine& top = *s.top;
    top.UpdateLocked = true;
    auto clock = MakeObject<TBTInverter>();
    TBTInverter& inv = *clock;
    AddComponent(top, std::move(clock), QPoint(-400, 0));
    Wire(top, inv.Outputs[0], inv.Inputs[0]);
    std::vector<TBTNand*> gates;
    for (int g = 0; g < kGates; ++g) {
        auto gate = MakeObject<TBTNand>();
        gate->SetInputCount(2);
        gates.push_back(gate.get());
        AddComponent(top, std::move(gate), QPoint((g % 100) * 240, (g / 100) * 200));
    }
    for (int g = 0; g < kGates; ++g) {
        const TBauteilPin& a = g == 0 ? inv.Outputs[0] : gates[size_t(g - 1)]->Outputs[0];
        const TBauteilPin& b = gates[size_t((g + kGates - 7) % kGates)]->Outputs[0];
        Wire(top, a, gates[size_t(g)]->Inputs[0]);
        Wire(top, b, gates[size_t(g)]->Inputs[1]);
    }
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
        for (int b = 0; b < kBatchesPerIteration; ++b) {
            for (int i = 0; i < kBatch; ++i) s.top->SimStep();
            QCoreApplication::processEvents();
        }
        steps += kBatch * kBatchesPerIteration;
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
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
