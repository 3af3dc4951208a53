// Loading and saving a project-sized sheet: 10,000 gates (and 2,500 and 5,000 for the growth) in a grid,
// each output wired to the next gate's input, a text label every 100 gates. Written to a file stream and read
// back into an empty sheet, as opening a project does.
#include <benchmark/benchmark.h>

#include "core/model/Segment.h"
#include "core/model/Text.h"
#include "core/sheet/ClassRegistry.h"
#include "core/sheet/Platine.h"
#include "core/stream/ValueStream.h"

namespace {

constexpr int kColumns = 100;

class BenchGate : public TIOBauteil {
public:
    BenchGate() {
        DatenVersion = 1;
        DesignatorPrefix = "G";
        SetInputCount(2);
        SetOutputCount(1);
    }
    const char* ClassName() const override { return "TBenchGate"; }
    QString GetDefaultCaption() const override { return QStringLiteral("NAND"); }
};

const ClassRegistry& Registry() {
    static const ClassRegistry registry = [] {
        ClassRegistry r;
        registerCoreClasses(r);
        r.Register<BenchGate>(QStringLiteral("TBenchGate"));
        return r;
    }();
    return registry;
}

// Gates 240 units apart in x and 200 in y; a wire from each output to the next gate's first
// input in the same row (an L of two segments when the pins are at different heights).
void BuildSheet(TPlatine& sheet, int count) {
    std::vector<BenchGate*> gates;
    for (int i = 0; i < count; ++i) {
        auto g = MakeObject<BenchGate>();
        g->MoveBy(QPoint((i % kColumns) * 240 - g->X, (i / kColumns) * 200 - g->Y));
        BenchGate* p = g.get();
        sheet.AppendObject(std::move(g));
        sheet.AddPinStubs(*p);
        sheet.HookComponent(*p);
        gates.push_back(p);
    }
    for (int i = 0; i + 1 < count; ++i) {
        if ((i + 1) % kColumns == 0) continue;
        const TBauteilPin& out = gates[i]->Outputs[0];
        const TBauteilPin& in = gates[i + 1]->Inputs[0];
        const int midX = (out.X + in.X) / 2;
        auto add = [&](QPoint a, QPoint b) {
            auto w = MakeObject<TSegment>();
            w->StartPoint = a;
            w->EndPoint = b;
            w->Normalize();
            sheet.AppendObject(std::move(w));
        };
        add({out.X, out.Y}, {midX, out.Y});
        add({midX, out.Y}, {midX, in.Y});
        add({midX, in.Y}, {in.X, in.Y});
    }
    for (int i = 0; i < count; i += 100) {
        auto t = MakeObject<TText>();
        t->X = (i % kColumns) * 240;
        t->Y = (i / kColumns) * 200 - 60;
        t->LabelText = QStringLiteral("Gruppe %1").arg(i / 100);
        sheet.AppendObject(std::move(t));
    }
    for (int i = 0; i < count; ++i) gates[i]->SetNumber(i + 1);
}

QByteArray WrittenSheet(int gates) {
    TPlatine sheet;
    BuildSheet(sheet, gates);
    ValueWriter w(StreamKind::File);
    sheet.WriteSheet(w, false);
    return w.Data();
}

void BM_WriteSheet(benchmark::State& state) {
    TPlatine sheet;
    BuildSheet(sheet, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        ValueWriter w(StreamKind::File);
        sheet.WriteSheet(w, false);
        benchmark::DoNotOptimize(w.Data().size());
    }
    state.counters["objects"] = sheet.ObjectCount();
}
BENCHMARK(BM_WriteSheet)->Arg(10'000)->Unit(benchmark::kMillisecond);

void BM_ReadSheet(benchmark::State& state) {
    const QByteArray data = WrittenSheet(static_cast<int>(state.range(0)));
    int objects = 0;
    for (auto _ : state) {
        // Reading, and the empty sheet's destruction outside the timing.
        auto sheet = std::make_unique<TPlatine>();
        sheet->Registry = &Registry();
        ValueReader r(data, StreamKind::File, kFormatVersion);
        sheet->ReadSheet(r);
        objects = sheet->ObjectCount();
        state.PauseTiming();
        sheet.reset();
        state.ResumeTiming();
    }
    state.counters["objects"] = objects;
    state.counters["bytes"] = static_cast<double>(data.size());
}
// Three sizes, to see that the time grows with the sheet and not faster. The grid of the largest
// reaches the sheet's bottom edge: a reader refuses objects far beyond the sheet.
BENCHMARK(BM_ReadSheet)->Arg(2'500)->Arg(5'000)->Arg(10'000)->Unit(benchmark::kMillisecond);

// The read as opening a project does it: then the sheet tidied as a whole.
void BM_ReadAndTidySheet(benchmark::State& state) {
    const QByteArray data = WrittenSheet(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto sheet = std::make_unique<TPlatine>();
        sheet->Registry = &Registry();
        ValueReader r(data, StreamKind::File, kFormatVersion);
        sheet->ReadSheet(r);
        sheet->NormalizeReadSheet();
        state.PauseTiming();
        sheet.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReadAndTidySheet)->Arg(10'000)->Unit(benchmark::kMillisecond);

// The same read with every object's destruction timed too: a project closed and opened again.
void BM_ReadAndClearSheet(benchmark::State& state) {
    const QByteArray data = WrittenSheet(static_cast<int>(state.range(0)));
    TPlatine sheet;
    sheet.Registry = &Registry();
    for (auto _ : state) {
        ValueReader r(data, StreamKind::File, kFormatVersion);
        sheet.ReadSheet(r);
        sheet.Clear();
    }
}
BENCHMARK(BM_ReadAndClearSheet)->Arg(10'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
