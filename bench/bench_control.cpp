// The step of the real-time control blocks: 100 blocks of one class, their inputs held (X = 1,
// gains 1, time constant 1 s, PT2 undamped), each with its low pass on where it has one, in
// "Max" (item 0) and with "1 ms" (item 1). Steps on the real clock (counts 0) are the normal
// short ones; on a fake clock that costs nothing to read, steps of 1 µs (counts 10) are the
// short ones of the fast mode without the clock's cost, steps of 10 s the long ones that the
// lags and the low pass cut into sub-steps. The summary prints the time per block and step and
// the allocations the steps made (none expected).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "CountedAllocations.h"
#include "components/analog/Controllers.h"
#include "components/analog/Integrator.h"
#include "components/analog/TransferElements.h"
#include "platform/Clock.h"

namespace {

constexpr int kBlocks = 100;
constexpr int kMaxItem = 0, k1msItem = 1;

template <class Block>
struct Rack {
    std::vector<std::unique_ptr<Block>> blocks;
    // Every input of every block reads one of these.
    TBauteilPin one, zero;

    explicit Rack(int item) {
        one.Value = 1.0L;
        zero.Value = 0.0L;
        for (int i = 0; i < kBlocks; ++i) {
            auto b = std::make_unique<Block>();
            b->Interval.Choose(item);
            // An unconnected "/RST" reads high: no reset.
            for (TBauteilPin& p : b->Inputs) p.Source = p.Name() == QStringLiteral("/RST") ? nullptr : &one;
            if constexpr (std::is_same_v<Block, TBTPT2>) b->Inputs[TBTPT2::kD].Source = &zero;
            if constexpr (requires { b->Filter.Active; }) b->Filter.Active = true;
            blocks.push_back(std::move(b));
        }
        for (auto& b : blocks) b->SimStart();
    }
    void Step() {
        for (auto& b : blocks) b->Calculate();
    }
};

// counts: 0 the real clock; otherwise a fake clock moved by that many counts a step.
template <class Block>
void BM_ControlStep(benchmark::State& state) {
    const int64_t counts = state.range(1);
    FakeClock clock;
    if (counts > 0) SetCurrentClock(&clock);
    {
        Rack<Block> rack(int(state.range(0)));
        rack.Step();
        const long before = gAllocations.load();
        for (auto _ : state) {
            clock.AdvanceTicks(counts);
            rack.Step();
        }
        const long allocations = gAllocations.load() - before;
        state.counters["ns_per_block"] = benchmark::Counter(
            double(state.iterations()) * kBlocks, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        state.counters["allocations"] = double(allocations);
        if (allocations != 0) state.SkipWithError("the step allocated");
    }
    SetCurrentClock(nullptr);
}

void Args(benchmark::internal::Benchmark* b) {
    b->ArgNames({"item", "counts"});
    for (int item : {kMaxItem, k1msItem})
        for (int64_t counts : {int64_t(0), int64_t(10), int64_t(100'000'000)}) b->Args({item, counts});
}

}  // namespace

BENCHMARK(BM_ControlStep<TBTPT1>)->Apply(Args);
BENCHMARK(BM_ControlStep<TBTPT2>)->Apply(Args);
BENCHMARK(BM_ControlStep<TBTDT1>)->Apply(Args);
BENCHMARK(BM_ControlStep<TBTIntegrierer>)->Apply(Args);
BENCHMARK(BM_ControlStep<TBTDifferenzierer>)->Apply(Args);
BENCHMARK(BM_ControlStep<TBT_PI_Regler>)->Apply(Args);
BENCHMARK(BM_ControlStep<TBT_PID_Regler>)->Apply(Args);
BENCHMARK_MAIN();
