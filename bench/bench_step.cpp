// The simulation step on two sheets, each beside hand-written loops over the same netlist:
//
// - random: 10,000 of the program's two-input NAND gates, each input wired to the output of a
//   gate up to 200 places before or after it in the list (a drawn circuit wires neighbours), one
//   input in fifty left open;
// - layered: a circuit shaped like a real one, a 16-bit counter clocked by an inverter that feeds
//   its own input, and 1,000 two-input gates (AND, NAND, OR, NOR, EXOR) in 40 layers of 25, each
//   gate reading two gates of the layer before, the first layer two of the counter's outputs.
//
// The summary prints per component and step, and steps per second, for the sheet's step, the
// plain loop with the same 80-bit values and the plain loop with doubles, then the time to
// prepare the random sheet.
//
// `bench_step --write-layered FILE` writes the layered circuit as a project instead, with a
// second 16-bit counter on the same clock enabled by the first one's ripple carry, so that a timed
// run of the whole program reads 32 bits of clock cycles from the side file; `--write-clock FILE`
// the clock and the two counters alone, whose run shows what the fast loop's turns of the event
// loop cost.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "app/ProjectFiles.h"
#include "components/digital/Counters.h"
#include "components/digital/Gates.h"
#include "core/model/IOBauteil.h"
#include "core/model/Segment.h"
#include "core/sheet/Platine.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/PanelLink.h"
#include "platform/NumberLocale.h"

namespace {

constexpr int kSteps = 100;  // steps per benchmark iteration

void AddComponent(TPlatine& top, std::unique_ptr<TIOBauteil> c, QPoint at) {
    c->MoveBy(at - QPoint(c->X, c->Y));
    TIOBauteil& p = *c;
    top.AppendObject(std::move(c));
    top.AddPinStubs(p);
    top.HookComponent(p);
}

// A straight wire from an output's connection point to an input's: nets join at end points only.
void Wire(TPlatine& top, const TBauteilPin& from, const TBauteilPin& to) {
    auto w = MakeObject<TSegment>();
    w->StartPoint = QPoint(from.X, from.Y);
    w->EndPoint = QPoint(to.X, to.Y);
    top.AppendObject(std::move(w));
}

// ---------------------------------------------------------------- random 10,000 gates

constexpr int kGates = 10'000;
constexpr int kColumns = 100;

// Which gate drives each input (-1: open), the same for every loop.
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
    std::vector<TBTNand*> gates;
};

Sheet BuildSheet() {
    Sheet s;
    TPlatine& top = *s.top;
    top.UpdateLocked = true;
    for (int g = 0; g < kGates; ++g) {
        auto gate = MakeObject<TBTNand>();
        s.gates.push_back(gate.get());
        AddComponent(top, std::move(gate), QPoint((g % kColumns) * 240, (g / kColumns) * 200));
    }
    const Netlist& n = TheNetlist();
    for (int g = 0; g < kGates; ++g)
        for (int i = 0; i < 2; ++i)
            if (const int src = (i == 0 ? n.source0 : n.source1)[size_t(g)]; src >= 0)
                Wire(top, s.gates[size_t(src)]->Outputs[0], s.gates[size_t(g)]->Inputs[size_t(i)]);
    top.SelectAll(false);
    return s;
}

// The same gates as a plain loop: one value per gate output, read by index.
template <class Value>
struct FlatCircuit {
    std::vector<Value> value = std::vector<Value>(kGates, Value(0));
    const Netlist& n = TheNetlist();

    void Step() {
        for (size_t g = 0; g < value.size(); ++g) {
            const int32_t s0 = n.source0[g], s1 = n.source1[g];
            const bool a = s0 < 0 || value[size_t(s0)] >= Value(2.5);
            const bool b = s1 < 0 || value[size_t(s1)] >= Value(2.5);
            value[g] = !(a && b) ? Value(5) : Value(0);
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
    FlatCircuit<Extended> flat;
    for (int i = 0; i < s.top->StepCounter; ++i) flat.Step();
    for (int g = 0; g < kGates; ++g)
        if (s.gates[size_t(g)]->Outputs[0].Value != flat.value[size_t(g)]) {
            state.SkipWithError("the sheet and the flat loop disagree");
            break;
        }
}
BENCHMARK(BM_SheetStep)->Unit(benchmark::kMillisecond);

template <class Value>
void BM_FlatLoop(benchmark::State& state) {
    FlatCircuit<Value> flat;
    for (auto _ : state) {
        for (int i = 0; i < kSteps; ++i) flat.Step();
        benchmark::DoNotOptimize(flat.value.data());
    }
    state.SetItemsProcessed(state.iterations() * kSteps * kGates);
}
BENCHMARK(BM_FlatLoop<Extended>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlatLoop<double>)->Unit(benchmark::kMillisecond);

void BM_Prepare(benchmark::State& state) {
    Sheet s = BuildSheet();
    for (auto _ : state) s.top->PrepareSimulation();
}
BENCHMARK(BM_Prepare)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- layered 1,000 gates

constexpr int kLayers = 40, kPerLayer = 25;
constexpr int kLayeredGates = kLayers * kPerLayer;
constexpr int kCounterBits = 16;
// The inverter, the counter and the gates.
constexpr int kLayeredComponents = 2 + kLayeredGates;

enum class GateKind { And, Nand, Or, Nor, Exor };
// Bit a + 2b: the gate's output for inputs a and b.
constexpr uint8_t kTruthTables[] = {0b1000, 0b0111, 0b1110, 0b0001, 0b0110};

// Signal 0 is the inverter's output, 1 + j the counter's output j (output 0 is the ripple
// carry, output j > 0 bit 16 - j), kFirstGate + g the output of gate g (layer g / 25).
constexpr int kFirstGate = 2 + kCounterBits;

struct LayeredNetlist {
    std::vector<GateKind> kind;
    std::vector<int32_t> source0, source1;  // signals
};

LayeredNetlist MakeLayeredNetlist() {
    std::mt19937 rng(1234);
    std::uniform_int_distribution<int> kind(0, 4), bit(1, kCounterBits), row(0, kPerLayer - 1);
    LayeredNetlist n;
    for (int g = 0; g < kLayeredGates; ++g) {
        n.kind.push_back(GateKind(kind(rng)));
        const int layer = g / kPerLayer;
        // Two different signals of the layer before.
        auto pick = [&] { return layer == 0 ? 1 + bit(rng) : kFirstGate + (layer - 1) * kPerLayer + row(rng); };
        const int a = pick();
        int b = pick();
        while (b == a) b = pick();
        n.source0.push_back(a);
        n.source1.push_back(b);
    }
    return n;
}

const LayeredNetlist& TheLayeredNetlist() {
    static const LayeredNetlist n = MakeLayeredNetlist();
    return n;
}

std::unique_ptr<TIOBauteil> MakeGate(GateKind kind) {
    switch (kind) {
    case GateKind::And: return MakeObject<TBTAnd>();
    case GateKind::Nand: return MakeObject<TBTNand>();
    case GateKind::Or: return MakeObject<TBTOr>();
    case GateKind::Nor: return MakeObject<TBTNor>();
    case GateKind::Exor: return MakeObject<TBTExor>();
    }
    return nullptr;
}

struct LayeredSheet {
    std::unique_ptr<TPlatine> top = std::make_unique<TPlatine>();
    TBTInverter* clock = nullptr;
    std::vector<TCounter*> counters;
    std::vector<TIOBauteil*> gates;

    // The output pin that carries signal s.
    const TBauteilPin& Signal(int s) const {
        if (s == 0) return clock->Outputs[0];
        if (s < kFirstGate) return counters[0]->Outputs[size_t(s - 1)];
        return gates[size_t(s - kFirstGate)]->Outputs[0];
    }
};

// Laid out as drawn: the clock and the counter on the left, one column per layer. With
// `counters` 2 a second counter on the same clock counts the carries of the first.
LayeredSheet BuildLayeredSheet(int counters, bool withGates = true) {
    LayeredSheet s;
    TPlatine& top = *s.top;
    top.UpdateLocked = true;
    auto clock = MakeObject<TBTInverter>();
    s.clock = clock.get();
    AddComponent(top, std::move(clock), QPoint(200, 200));
    for (int k = 0; k < counters; ++k) {
        auto counter = MakeObject<TBTCNT16>();
        s.counters.push_back(counter.get());
        AddComponent(top, std::move(counter), QPoint(600, 400 + 1000 * k));
    }
    const LayeredNetlist& n = TheLayeredNetlist();
    for (int g = 0; g < (withGates ? kLayeredGates : 0); ++g) {
        auto gate = MakeGate(n.kind[size_t(g)]);
        s.gates.push_back(gate.get());
        AddComponent(top, std::move(gate), QPoint(1400 + (g / kPerLayer) * 400, (g % kPerLayer) * 200));
    }
    Wire(top, s.clock->Outputs[0], s.clock->Inputs[0]);
    for (TCounter* c : s.counters) Wire(top, s.clock->Outputs[0], c->Inputs[TCounter::kClock]);
    if (counters > 1) Wire(top, s.counters[0]->Outputs[0], s.counters[1]->Inputs[TCounter::kEnableT]);
    for (int g = 0; g < (withGates ? kLayeredGates : 0); ++g) {
        Wire(top, s.Signal(n.source0[size_t(g)]), s.gates[size_t(g)]->Inputs[0]);
        Wire(top, s.Signal(n.source1[size_t(g)]), s.gates[size_t(g)]->Inputs[1]);
    }
    // As the editor leaves the wires of a project it opens.
    top.NormalizeAllWires();
    top.SelectAll(false);
    return s;
}

// The same circuit as a plain loop over one value per signal, in the sheet's order.
template <class Value>
struct FlatLayered {
    std::vector<Value> value = std::vector<Value>(kFirstGate + kLayeredGates, Value(0));
    const LayeredNetlist& n = TheLayeredNetlist();
    uint32_t count = 0;
    bool carryPending = false, previousClock = false;

    static Value Level(bool b) { return b ? Value(5) : Value(0); }
    bool High(int32_t s) const { return value[size_t(s)] >= Value(2.5); }

    void Step() {
        value[0] = Level(!High(0));
        const bool clock = High(0);
        if (previousClock && !clock) {
            count = (count + 1) & 0xFFFF;
            for (int j = 1; j <= kCounterBits; ++j) value[size_t(1 + j)] = Level((count >> (kCounterBits - j)) & 1u);
        }
        value[1] = Level(carryPending);
        carryPending = count == 0xFFFF;
        previousClock = clock;
        for (size_t g = 0; g < n.kind.size(); ++g) {
            const unsigned inputs = unsigned(High(n.source0[g])) | unsigned(High(n.source1[g])) << 1;
            value[kFirstGate + g] = Level((kTruthTables[size_t(n.kind[g])] >> inputs) & 1u);
        }
    }
};

void BM_LayeredStep(benchmark::State& state) {
    LayeredSheet s = BuildLayeredSheet(1);
    s.top->PrepareSimulation();
    for (auto _ : state)
        for (int i = 0; i < kSteps; ++i) s.top->SimStep();
    state.SetItemsProcessed(state.iterations() * kSteps * kLayeredComponents);

    FlatLayered<Extended> flat;
    for (int i = 0; i < s.top->StepCounter; ++i) flat.Step();
    for (int signal = 0; signal < kFirstGate + kLayeredGates; ++signal)
        if (s.Signal(signal).Value != flat.value[size_t(signal)]) {
            state.SkipWithError("the layered sheet and the flat loop disagree");
            break;
        }
}
BENCHMARK(BM_LayeredStep)->Unit(benchmark::kMicrosecond);

template <class Value>
void BM_LayeredFlatLoop(benchmark::State& state) {
    FlatLayered<Value> flat;
    for (auto _ : state) {
        for (int i = 0; i < kSteps; ++i) flat.Step();
        benchmark::DoNotOptimize(flat.value.data());
    }
    state.SetItemsProcessed(state.iterations() * kSteps * kLayeredComponents);
}
BENCHMARK(BM_LayeredFlatLoop<Extended>)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LayeredFlatLoop<double>)->Unit(benchmark::kMicrosecond);

int WriteLayeredProject(const char* file, bool withGates) {
    LayeredSheet s = BuildLayeredSheet(2, withGates);
    ValueWriter w(StreamKind::File);
    WriteProjectHeader(w, false);
    s.top->WriteSheet(w, false);
    CreateFrontPanelLink()->WriteProjectParts(w);
    QFile f(QString::fromLocal8Bit(file));
    const QByteArray data = w.Data();
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.flush()) {
        std::fprintf(stderr, "cannot write %s\n", file);
        return 1;
    }
    return 0;
}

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

// One line per loop of a circuit: ns per component and step, steps per second; the first loop,
// the sheet's step, against its budget.
void PrintCircuit(const std::map<std::string, double>& t, const char* title, int components, double budgetNs,
                  std::initializer_list<std::pair<const char*, const char*>> loops) {
    std::printf("%s (%d components):\n", title, components);
    bool first = true;
    for (const auto& [name, label] : loops) {
        const bool sheetStep = std::exchange(first, false);
        if (!t.count(name)) continue;
        const double perStep = t.at(name) / kSteps;
        const double ns = perStep * 1e9 / components;
        std::printf("  %-22s %6.2f ns per component-step, %9.0f steps per second", label, ns, 1.0 / perStep);
        if (sheetStep) std::printf(" (budget %.0f ns: %s)", budgetNs, ns <= budgetNs ? "met" : "NOT met");
        std::printf("\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
    const bool layered = argc == 3 && std::strcmp(argv[1], "--write-layered") == 0;
    if (layered || (argc == 3 && std::strcmp(argv[1], "--write-clock") == 0)) {
        // The front panel's part of the project is written by its widgets.
        QApplication app(argc, argv);
        PinNumberLocale();
        return WriteLayeredProject(argv[2], layered);
    }
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto& t = reporter.seconds;
    // The budgets hold on a quiet machine; on a busy one the plain loops show how busy.
    PrintCircuit(t, "random sheet", kGates, 4.0,
                 {{"BM_SheetStep", "sheet step"},
                  {"BM_FlatLoop<Extended>", "plain loop, 80-bit"},
                  {"BM_FlatLoop<double>", "plain loop, double"}});
    PrintCircuit(t, "layered sheet", kLayeredComponents, 2.0,
                 {{"BM_LayeredStep", "sheet step"},
                  {"BM_LayeredFlatLoop<Extended>", "plain loop, 80-bit"},
                  {"BM_LayeredFlatLoop<double>", "plain loop, double"}});
    if (t.count("BM_Prepare")) std::printf("preparing %d gates: %.1f ms\n", kGates, t.at("BM_Prepare") * 1e3);
    return 0;
}
