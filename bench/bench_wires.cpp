// The wire normaliser on a project-sized sheet: 10,000 gates in rows, each output wired to
// the next gate's two inputs the way a user draws it (a wire in two collinear pieces, one
// drawn twice, a branch ending in the middle of another wire), plus longer wires down to
// the next row every tenth gate. Nothing of it is in normal form yet, as after pasting or
// loading a hand-edited file.
#include <benchmark/benchmark.h>

#include <memory>

#include "core/model/IOBauteil.h"
#include "core/model/Segment.h"
#include "core/sheet/ClassRegistry.h"
#include "core/sheet/Platine.h"
#include "core/stream/ValueStream.h"
#include "tests/core/sheet/ProbeComponent.h"

namespace {

constexpr int kColumns = 100, kRows = 100;
constexpr int kPitchX = 240, kPitchY = 200;

class BenchGate : public TIOBauteil {
public:
    BenchGate() {
        SetInputCount(2);
        SetOutputCount(1);
    }
    const char* ClassName() const override { return "BenchGate"; }
};

void Wire(TPlatine& sheet, QPoint a, QPoint b) {
    auto s = MakeObject<TSegment>();
    s->StartPoint = a;
    s->EndPoint = b;
    s->Normalize();
    sheet.AppendObject(std::move(s));
}

std::unique_ptr<TPlatine> BuildSheet() {
    auto sheet = std::make_unique<TPlatine>();
    sheet->UpdateLocked = true;
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            auto gate = MakeObject<BenchGate>();
            gate->MoveBy(QPoint(c * kPitchX, r * kPitchY) - QPoint(gate->X, gate->Y));
            auto* g = static_cast<BenchGate*>(sheet->AppendObject(std::move(gate)));
            sheet->HookComponent(*g);
            sheet->AddPinStubs(*g);
            g->SetSelected(false);
        }
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            const int x = c * kPitchX, y = r * kPitchY;
            const QPoint out(x + 140, y + 60);  // the gate's output; the next gate's inputs at x + 200
            if (c + 1 < kColumns) {
                Wire(*sheet, out, {x + 160, y + 60});
                Wire(*sheet, {x + 160, y + 60}, {x + 170, y + 60});
                Wire(*sheet, {x + 150, y + 60}, {x + 170, y + 60});  // drawn over again
                Wire(*sheet, {x + 170, y + 40}, {x + 170, y + 80});  // the output's wire ends inside it
                Wire(*sheet, {x + 170, y + 40}, {x + 200, y + 40});
                Wire(*sheet, {x + 170, y + 80}, {x + 200, y + 80});
            }
            if (c % 10 == 5 && r + 1 < kRows) {
                // Down to the next row's gate, ending on its first input's wire.
                Wire(*sheet, out, {x + 180, y + 60});
                Wire(*sheet, {x + 180, y + 60}, {x + 180, y + kPitchY + 40});
            }
        }
    return sheet;
}

void BM_NormalizeAllWires(benchmark::State& state) {
    int64_t segments = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto sheet = BuildSheet();
        segments = sheet->ObjectCount() - kRows * kColumns;
        state.ResumeTiming();
        sheet->NormalizeAllWires();
        state.PauseTiming();
        sheet.reset();
        state.ResumeTiming();
    }
    state.counters["segments"] = static_cast<double>(segments);
    state.counters["components"] = kRows * kColumns;
}
BENCHMARK(BM_NormalizeAllWires)->Unit(benchmark::kMillisecond)->Iterations(5);

// One wire drawn on the normalised sheet: the editor's cost per click.
void BM_AddWireOnLargeSheet(benchmark::State& state) {
    auto sheet = BuildSheet();
    sheet->NormalizeAllWires();
    int i = 0;
    for (auto _ : state) {
        const int y = (i++ % kRows) * kPitchY + 160;
        TSegment* w = sheet->AddWire({-400, y}, {-200, y});
        benchmark::DoNotOptimize(w);
    }
}
BENCHMARK(BM_AddWireOnLargeSheet)->Unit(benchmark::kMicrosecond);

// Many wires on one horizontal line, as a damaged or hand-made file may hold them, tidied as a
// read tidies them: each overlapping the next ones (from 10 * i, 100 to 170 units long); all
// from one point (with 71 lengths, most wires are stored many times, and the read keeps each
// once); or each 200 long from 10 * i with two wires across ending at every end, so that nothing
// merges and every wire is cut at each of the 19 ends inside it (60,000 pieces).
// Budget: 100 ms for 3,000 wires, on the top sheet and in a macro's inner sheet.
constexpr int kLineWires = 3000;

enum class Overlap { Chained, FromOnePoint, Blocked };

void LineOfWires(TPlatine& sheet, Overlap overlap) {
    for (int i = 0; i < kLineWires; ++i) {
        const int start = overlap == Overlap::FromOnePoint ? 0 : 10 * i;
        const int length = overlap == Overlap::Blocked ? 200 : 100 + i * 37 % 71;
        Wire(sheet, {start, 1000}, {start + length, 1000});
    }
    if (overlap != Overlap::Blocked) return;
    for (int x = 0; x <= 10 * kLineWires + 200; x += 10) {
        Wire(sheet, {x, 900}, {x, 1000});
        Wire(sheet, {x, 1000}, {x, 1100});
    }
}

void BM_TidyOverlappingWiresOnOneLine(benchmark::State& state) {
    const auto overlap = static_cast<Overlap>(state.range(0));
    int64_t segments = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto sheet = std::make_unique<TPlatine>();
        sheet->UpdateLocked = true;
        LineOfWires(*sheet, overlap);
        state.ResumeTiming();
        sheet->NormalizeReadSheet();
        state.PauseTiming();
        segments = sheet->ObjectCount();
        sheet.reset();
        state.ResumeTiming();
    }
    state.counters["wires"] = kLineWires;
    state.counters["segments_after"] = static_cast<double>(segments);
}
// The three layouts, each measured five times.
void EachOverlap(benchmark::internal::Benchmark* b) {
    b->ArgName("chained0_from_one_point1_blocked2");
    for (Overlap o : {Overlap::Chained, Overlap::FromOnePoint, Overlap::Blocked}) b->Arg(int(o));
    b->Unit(benchmark::kMillisecond)->Iterations(5);
}
BENCHMARK(BM_TidyOverlappingWiresOnOneLine)->Apply(EachOverlap);

// The same wires inside a macro's inner sheet: the whole read of the macro block, which tidies
// its inner sheet as it reads it.
void BM_ReadMacroWithOverlappingWires(benchmark::State& state) {
    const auto overlap = static_cast<Overlap>(state.range(0));
    ClassRegistry registry;
    registerCoreClasses(registry);
    QByteArray bytes;
    {
        TPlatine sheet;
        const CircuitBuilder::Macro macro = CircuitBuilder::AddMacro(sheet, 2);
        LineOfWires(*macro.Inner, overlap);
        ValueWriter w(StreamKind::Memory);
        sheet.WriteSheet(w, false);
        bytes = w.Data();
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto sheet = std::make_unique<TPlatine>();
        sheet->Registry = &registry;
        sheet->UpdateLocked = true;
        ValueReader r(bytes, StreamKind::Memory, kFormatVersion);
        state.ResumeTiming();
        sheet->ReadSheet(r);
        state.PauseTiming();
        sheet.reset();
        state.ResumeTiming();
    }
    state.counters["wires"] = kLineWires;
}
BENCHMARK(BM_ReadMacroWithOverlappingWires)->Apply(EachOverlap);

}  // namespace

BENCHMARK_MAIN();
