// Cost of the tagged value encoding for a project-sized stream: 10,000 records shaped like
// a component record (version, position, pin counts, flags, user name, a float).
#include <benchmark/benchmark.h>

#include "core/stream/ValueStream.h"

namespace {
constexpr int kRecords = 10'000;

// Writes the record count first, then 13 values per record: a string, five integers, five
// booleans, a string, a float and a boolean. BM_ReadRecords reads back in exactly this order, so a
// change to the record here needs the same change in its loop.
QByteArray WriteProject() {
    ValueWriter w(StreamKind::File);
    w.WriteInteger(kRecords);
    for (int i = 0; i < kRecords; ++i) {
        w.WriteString(QStringLiteral("TBTNand"));
        w.WriteInteger(1);
        // Positions run 900 to a row in steps of 20: record 901 is the second in the second row,
        // at 320, 320.
        w.WriteInteger(300 + 20 * (i % 900));
        w.WriteInteger(300 + 20 * (i / 900));
        w.WriteInteger(2);
        w.WriteInteger(1);
        w.WriteBoolean(false);
        for (int k = 0; k < 3; ++k) w.WriteBoolean(false);
        w.WriteBoolean(false);
        w.WriteString(QStringLiteral("NAND"));
        w.WriteFloat(0.5L * i);
        w.WriteBoolean(false);
    }
    return w.Data();
}

void BM_WriteRecords(benchmark::State& state) {
    // Each iteration pays for a fresh writer and its growing buffer as well as the encoding.
    for (auto _ : state) benchmark::DoNotOptimize(WriteProject());
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_WriteRecords)->Unit(benchmark::kMillisecond);

void BM_ReadRecords(benchmark::State& state) {
    // Encoded once outside the timed loop, so that only decoding is measured.
    const QByteArray data = WriteProject();
    for (auto _ : state) {
        ValueReader r(data, StreamKind::File, kFormatVersion);
        const int n = r.ReadCount(0, kRecords, "objects");
        // Gathers the numbers and booleans read and is handed to DoNotOptimize below, so the
        // compiler cannot drop the reads as unused.
        Extended sum = 0;
        for (int i = 0; i < n; ++i) {
            benchmark::DoNotOptimize(r.ReadString());
            for (int k = 0; k < 5; ++k) sum += r.ReadInteger();
            for (int k = 0; k < 5; ++k) sum += r.ReadBoolean();
            benchmark::DoNotOptimize(r.ReadString());
            sum += r.ReadFloat();
            sum += r.ReadBoolean();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_ReadRecords)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
