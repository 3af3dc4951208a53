// The simulation step on a project-sized sheet: 10,000 two-input NAND gates, each input wired
// to the output of a gate up to 200 places before or after it in the list (a drawn circuit
// wires neighbours), one input in fifty left open. The sheet's step runs next to a
// hand-written loop over the same netlist with the same 80-bit values; the summary prints both
// per component and step, their ratio, and the time to prepare the sheet.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/model/IOBauteil.h"
#include "core/model/Segment.h"
#include "core/sheet/Platine.h"

namespace {

constexpr int kGates = 10'000;
constexpr int kColumns = 100;
constexpr int kSteps = 100;  // steps per benchmark iteration

class NandGate : public TIOBauteil {
public:
    NandGate() {
        DesignatorPrefix = "G";
        SetInputCount(2);
        SetOutputCount(1);
    }
    const char* ClassName() const override { return "TBenchNand"; }
    void Calculate() override { SetOutputBit(0, !(GetInputBit(0) && GetInputBit(1))); }
};

// Which gate drives each input (-1: open), the same for both loops.
struct Netlist {
    std::vector<int32_t> source0, source1;
};

Netlist MakeNetlist() {
    std::mt19937 rng(4711);
    std::uniform_int_distribution<int> near(-200, 200), open(0, 49);
    Netlist n;
    auto pick = [&](int g) {
        if (open(rng) == 0) return -1;
        return ((g + near(rng)) % kGates + kGates) % kGates;
    };
    for (int g = 0; g < kGates; ++g) {
        n.source0.push_back(pick(g));
        n.source1.push_back(pick(g));
    }
    return n;
}

const Netlist& TheNetlist() {
    static const Netlist n = MakeNetlist();
    return n;
}

struct Sheet {
    std::unique_ptr<TPlatine> top = std::make_unique<TPlatine>();
    std::vector<NandGate*> gates;
};

Sheet BuildSheet() {
    Sheet s;
    TPlatine& top = *s.top;
    top.UpdateLocked = true;
    for (int g = 0; g < kGates; ++g) {
        auto gate = MakeObject<NandGate>();
        gate->MoveBy(QPoint((g % kColumns) * 240 - gate->X, (g / kColumns) * 200 - gate->Y));
        NandGate* p = gate.get();
        top.AppendObject(std::move(gate));
        top.AddPinStubs(*p);
        top.HookComponent(*p);
        s.gates.push_back(p);
    }
    const Netlist& n = TheNetlist();
    for (int g = 0; g < kGates; ++g) {
        for (int i = 0; i < 2; ++i) {
            const int src = (i == 0 ? n.source0 : n.source1)[size_t(g)];
            if (src < 0) continue;
            const TBauteilPin& from = s.gates[size_t(src)]->Outputs[0];
            const TBauteilPin& to = s.gates[size_t(g)]->Inputs[size_t(i)];
            auto w = MakeObject<TSegment>();
            w->StartPoint = QPoint(from.X, from.Y);
            w->EndPoint = QPoint(to.X, to.Y);
            top.AppendObject(std::move(w));
        }
    }
    top.SelectAll(false);
    return s;
}

// The same gates as a plain loop: one value per gate output, read by index.
struct FlatCircuit {
    std::vector<Extended> value = std::vector<Extended>(kGates, 0.0L);
    const Netlist& n = TheNetlist();

    void Step() {
        for (size_t g = 0; g < value.size(); ++g) {
            const int32_t s0 = n.source0[g], s1 = n.source1[g];
            const bool a = s0 < 0 || value[size_t(s0)] >= 2.5L;
            const bool b = s1 < 0 || value[size_t(s1)] >= 2.5L;
            value[g] = !(a && b) ? 5.0L : 0.0L;
        }
    }
};

void BM_SheetStep(benchmark::State& state) {
    Sheet s = BuildSheet();
    s.top->PrepareSimulation();
    for (auto _ : state)
        for (int i = 0; i < kSteps; ++i) s.top->SimStep();
    state.SetItemsProcessed(state.iterations() * kSteps * kGates);

    // Both loops compute the same circuit.
    FlatCircuit flat;
    for (int i = 0; i < s.top->StepCounter; ++i) flat.Step();
    for (int g = 0; g < kGates; ++g)
        if (s.gates[size_t(g)]->Outputs[0].Value != flat.value[size_t(g)]) {
            state.SkipWithError("the sheet and the flat loop disagree");
            break;
        }
}
BENCHMARK(BM_SheetStep)->Unit(benchmark::kMillisecond);

void BM_FlatLoop(benchmark::State& state) {
    FlatCircuit flat;
    for (auto _ : state) {
        for (int i = 0; i < kSteps; ++i) flat.Step();
        benchmark::DoNotOptimize(flat.value.data());
    }
    state.SetItemsProcessed(state.iterations() * kSteps * kGates);
}
BENCHMARK(BM_FlatLoop)->Unit(benchmark::kMillisecond);

void BM_Prepare(benchmark::State& state) {
    Sheet s = BuildSheet();
    for (auto _ : state) s.top->PrepareSimulation();
}
BENCHMARK(BM_Prepare)->Unit(benchmark::kMillisecond);

// Keeps the real time per iteration of every run for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                seconds[r.benchmark_name()] = r.real_accumulated_time / double(r.iterations);
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto& t = reporter.seconds;
    if (t.count("BM_SheetStep") && t.count("BM_FlatLoop")) {
        const double perStep = 1e9 / (double(kSteps) * kGates);
        const double sheet = t.at("BM_SheetStep") * perStep, flat = t.at("BM_FlatLoop") * perStep;
        std::printf("step of %d gates: %.2f ns per component-step; flat loop: %.2f ns; ratio %.2f\n", kGates,
                    sheet, flat, sheet / flat);
    }
    if (t.count("BM_Prepare")) std::printf("preparing %d gates: %.1f ms\n", kGates, t.at("BM_Prepare") * 1e3);
    return 0;
}
