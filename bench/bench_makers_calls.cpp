// What a call into a maker's library costs beyond the call itself: the call of a function that
// does nothing, made directly, then as a card's call in a run (CardCalls::Make: the card's
// route and the mark the close guard reads, on the thread whose signs of life count). A card's
// step makes a few dozen such calls; each of them crosses the USB to its device and takes far
// longer than the mark.
#include <benchmark/benchmark.h>

#include "hardware/framework/CardCalls.h"
#include "platform/CloseBySignal.h"

namespace {

__attribute__((noinline)) int Nothing(int x) {
    benchmark::DoNotOptimize(x);
    return x;
}

void BM_DirectCall(benchmark::State& state) {
    int x = 0;
    for (auto _ : state) benchmark::DoNotOptimize(x = Nothing(x));
}
BENCHMARK(BM_DirectCall);

void BM_CardsCall(benchmark::State& state) {
    // The program counts the signs of life of its user-interface thread.
    CountCloseProgressOfThisThread();
    CardCalls card;
    card.SetName(QStringLiteral("Bench card"));
    const CardCalls::Scope scope(card);
    int x = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(x = CardCalls::Make("bench.so", "Nothing", -1, [x] { return Nothing(x); }));
}
BENCHMARK(BM_CardsCall);

}  // namespace

BENCHMARK_MAIN();
