// The step of hardware components: 100 components, each holding an interface of two digital
// output ports and two digital input ports (16 component inputs, 16 outputs), the first eight
// inputs of each wired to outputs of the component before it, the others left open. One step
// hands every input to the interface (a pin write with its time stamp), lets every port do its
// step and puts every output back, reversed. The summary prints the time per component and step
// and the number of allocations the steps made (none expected), with the real clock and with a
// fake one whose readings cost nothing. The character LCD's step with unchanged inputs and
// nothing queued renders nothing: no text is built, so it allocates nothing either.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "CountedAllocations.h"
#include "hardware/HardwareClasses.h"
#include "hardware/drivers/Lcd.h"
#include "hardware/framework/BTHardware.h"
#include "hardware/framework/InterfaceRegistry.h"
#include "hardware/framework/IoPorts.h"
#include "platform/Clock.h"

namespace {

constexpr int kComponents = 100;

class TBenchInterface : public TIOInterface {
public:
    TBenchInterface() {
        name = QStringLiteral("Bench");
        addPort(std::make_unique<TDOutPort>());
        addPort(std::make_unique<TDOutPort>());
        addPort(std::make_unique<TDInPort>());
        addPort(std::make_unique<TDInPort>());
        rebuildPinList();
    }
    const char* ClassName() const override { return "TBenchInterface"; }
};

struct Rack {
    InterfaceRegistry interfaces;
    std::vector<std::unique_ptr<TBauteil>> components;
    std::vector<TBTHardware*> hardware;

    Rack() {
        interfaces.Register<TBenchInterface>(QStringLiteral("TBenchInterface"));
        for (int i = 0; i < kComponents; ++i) {
            components.push_back(CreateHardwareComponent(QStringLiteral("TBenchInterface"), interfaces));
            hardware.push_back(static_cast<TBTHardware*>(components.back().get()));
        }
        for (int i = 1; i < kComponents; ++i)
            for (int k = 0; k < 8; ++k)
                hardware[size_t(i)]->Inputs[size_t(k)].Source = &hardware[size_t(i - 1)]->Outputs[size_t(k)];
        for (TBTHardware* c : hardware) c->SimStart();
    }
    void Step() {
        for (TBTHardware* c : hardware) c->Calculate();
    }
};

void BM_HardwareStep(benchmark::State& state) {
    Rack rack;
    rack.Step();
    const long before = gAllocations.load();
    for (auto _ : state) rack.Step();
    const long allocations = gAllocations.load() - before;
    state.counters["ns_per_component"] = benchmark::Counter(
        double(state.iterations()) * kComponents, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocations"] = double(allocations);
    if (allocations != 0) state.SkipWithError("the step allocated");
}
BENCHMARK(BM_HardwareStep);

// The same with a clock that costs nothing to read: what the time stamps of the pin writes cost.
void BM_HardwareStepFakeClock(benchmark::State& state) {
    FakeClock clock;
    SetCurrentClock(&clock);
    BM_HardwareStep(state);
    SetCurrentClock(nullptr);
}
BENCHMARK(BM_HardwareStepFakeClock);

// An LCD showing a value, a bar and a text, its queue sent: every further step of the interface
// with the same inputs compares them with those of the last render and is done.
void BM_LcdStepUnchanged(benchmark::State& state) {
    std::unique_ptr<TBauteil> made = CreateHardwareComponent(QStringLiteral("TLCD"));
    auto& c = static_cast<TBTHardware&>(*made);
    auto& lcd = static_cast<TLCD&>(*c.Interface());
    TInsert value;
    value.kind = kInsertInt;
    value.line = 2;
    TInsert bar = value;
    bar.kind = kInsertBar;
    bar.line = 3;
    lcd.screens[0].inserts.push_back(value);
    lcd.screens[0].inserts.push_back(bar);
    TBauteilPin source;
    source.Value = 42.0L;
    c.Inputs[8].Source = &source;
    c.SimStart();
    // A hold inside the step sets the step aside until its time has passed, so the queue empties
    // in real time, not in a number of steps; the last hold, too, must be over, or the step
    // measured would find its port busy and do nothing.
    const auto settled = [&lcd] {
        for (const auto& port : lcd.ports)
            if (port->busy) return false;
        return lcd.control().QueueEmpty();
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (int k = 0; !(settled() && k > 1) && std::chrono::steady_clock::now() < deadline; ++k) c.Calculate();
    // The interface's own step: the component's hand-over of its "$" inputs makes their texts
    // before it, whatever the interface does with them.
    const long before = gAllocations.load();
    for (auto _ : state) lcd.MachEsJetzt();
    const long allocations = gAllocations.load() - before;
    state.counters["allocations"] = double(allocations);
    if (!settled()) state.SkipWithError("the step queued a line or was still holding");
    if (allocations != 0) state.SkipWithError("the step allocated");
    c.SimStop();
}
BENCHMARK(BM_LcdStepUnchanged);

}  // namespace

BENCHMARK_MAIN();
