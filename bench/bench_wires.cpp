// The wire normaliser on a project-sized sheet: 10,000 gates in rows, each output wired to
// the next gate's two inputs the way a user draws it (a wire in two collinear pieces, one
// drawn twice, a branch ending in the middle of another wire), plus longer wires down to
// the next row every tenth gate. Nothing of it is in normal form yet, as after pasting or
// loading a hand-edited file.
#include <benchmark/benchmark.h>

#include <memory>

#include "core/model/IOBauteil.h"
#include "core/model/Segment.h"
#include "core/sheet/Platine.h"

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

}  // namespace

BENCHMARK_MAIN();
