// What the oscilloscope and the logic analyser cost: a generated sheet of 2,000 NAND gates
// stepped in batches with a turn of the event loop after each, alone, with an oscilloscope on
// two of the gates at its fastest time base (free running), and with a logic analyser capturing
// eight gates in every step; the oscilloscope's sample rate on the real clock; a full repaint of
// each instrument's display; and how many repaints a hundred requests in one turn give.
#include <QApplication>
#include <QComboBox>
#include <memory>

#include "bench/GateSheet.h"
#include "core/services/Globals.h"
#include "instruments/Analyser.h"
#include "instruments/Scope.h"
#include "platform/Clock.h"

namespace {

// The sheet goes first: its instrument components let go of their elements.
struct Sheet {
    std::unique_ptr<TFP_Element> element;
    std::unique_ptr<TPlatine> top = std::make_unique<TPlatine>();
    TBT_Scope* scope = nullptr;
    TBT_Analyser* analyser = nullptr;
};

enum Instrument { kNone, kScope, kAnalyser };

template <class C, class E>
C& AddInstrument(Sheet& s, const std::vector<TBTNand*>& gates, int inputs) {
    auto made = MakeObject<C>();
    C& c = *made;
    AddComponent(*s.top, std::move(made), QPoint(-800, 600));
    for (int i = 0; i < inputs; ++i) {
        Wire(*s.top, gates[size_t(100 + 200 * i)]->Outputs[0], c.Inputs[size_t(i)]);
        c.Inputs[size_t(i)].Connected = true;
    }
    auto e = std::make_unique<E>();
    e->resize(480, 320);
    e->show();
    c.SetFrontElement(e.get());
    c.BindFrontElement(*e);
    s.element = std::move(e);
    return c;
}

// Gate g reads the gate before it and the one seven places back; gate 0 the clock.
Sheet BuildSheet(Instrument instrument) {
    Sheet s;
    TPlatine& top = *s.top;
    const std::vector<TBTNand*> gates = AddGates(top);
    if (instrument == kScope) {
        s.scope = &AddInstrument<TBT_Scope, TFP_Scope>(s, gates, 2);
        s.scope->Window->CB_TimeBase->setCurrentIndex(0);
        s.scope->Window->SetTriggerIndex(0);
    } else if (instrument == kAnalyser) {
        s.analyser = &AddInstrument<TBT_Analyser, TFP_Analyser>(s, gates, 8);
        s.analyser->Window->SetTriggerIndex(1);
    }
    top.SelectAll(false);
    return s;
}

void RunLoop(benchmark::State& state) {
    Sheet s = BuildSheet(Instrument(state.range(0)));
    SimRunning = true;
    s.top->PrepareSimulation();
    int64_t steps = 0;
    for (auto _ : state) {
        steps += StepBatches(*s.top);
    }
    state.SetItemsProcessed(steps);
    s.top->StopComponents();
    SimRunning = false;
}
BENCHMARK(RunLoop)
    ->Arg(kNone)
    ->Arg(kScope)
    ->Arg(kAnalyser)
    ->ArgName("instrument")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);

// Samples per second per channel on the real clock at 0.1 ms per sample, with steps far faster
// than that: the sample clock moves by whole periods.
void ScopeSampleRate(benchmark::State& state) {
    Sheet s = BuildSheet(kScope);
    SimRunning = true;
    s.top->PrepareSimulation();
    TOscillograph& w = *s.scope->Window;
    const Clock& clock = CurrentClock();
    int64_t samples = 0, ticks = 0;
    for (auto _ : state) {
        const int64_t start = clock.PerfCounter();
        int last = s.scope->SampleIndex;
        while (clock.PerfCounter() - start < Clock::kPerfFrequency / 4) {
            s.scope->Calculate();
            const int now = s.scope->SampleIndex;
            if (now != last) samples += now > last ? now - last : now + 100 - last;
            last = now;
        }
        ticks += clock.PerfCounter() - start;
    }
    state.counters["samples_per_s"] = double(samples) * Clock::kPerfFrequency / double(ticks);
    w.SetAufnahme(false);
    s.top->StopComponents();
    SimRunning = false;
}
BENCHMARK(ScopeSampleRate)->Unit(benchmark::kMillisecond)->Iterations(4);

// One full repaint of the display, both channels drawn, as the event loop runs it.
void ScopeRepaint(benchmark::State& state) {
    TOscillograph w;
    w.resize(470, 310);
    w.show();
    w.ChannelAOn = w.ChannelBOn = true;
    for (int j = 0; j < TOscillograph::kSamples; ++j) {
        w.Samples[0][size_t(j)] = float(j % 17) - 8;
        w.Samples[1][size_t(j)] = float(j % 5);
    }
    w.SweepPos = 99;
    QCoreApplication::processEvents();
    const int before = w.PB_Display->FullPaints;
    for (auto _ : state) {
        w.PB_Display->Invalidate();
        QCoreApplication::processEvents();
    }
    state.counters["paints_per_iteration"] =
        double(w.PB_Display->FullPaints - before) / double(state.iterations());
}
BENCHMARK(ScopeRepaint)->Unit(benchmark::kMicrosecond);

void AnalyserRepaint(benchmark::State& state) {
    TMyAnalyser w;
    w.resize(470, 310);
    w.show();
    for (int k = 0; k < 8; ++k)
        for (int i = 0; i < 100; ++i) w.Channels[size_t(k)]->Samples[size_t(i)] = (i >> (k % 4)) & 1;
    QCoreApplication::processEvents();
    for (auto _ : state) {
        w.RepaintChannels();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(AnalyserRepaint)->Unit(benchmark::kMicrosecond);

// A hundred repaint requests before the event loop turns: how many full repaints they give.
void ScopeRepaintsCoalesced(benchmark::State& state) {
    TOscillograph w;
    w.resize(470, 310);
    w.show();
    QCoreApplication::processEvents();
    int paints = 0, turns = 0;
    for (auto _ : state) {
        const int before = w.PB_Display->FullPaints;
        for (int k = 0; k < 100; ++k) w.PB_Display->Invalidate();
        QCoreApplication::processEvents();
        paints += w.PB_Display->FullPaints - before;
        ++turns;
    }
    state.counters["repaints_per_100_requests"] = double(paints) / turns;
}
BENCHMARK(ScopeRepaintsCoalesced)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return RunBenchmarks(argc, argv);
}
