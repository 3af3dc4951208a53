// Cards whose ports wait inside their steps, on one sheet with the real clock: a relay card
// whose port waits 50 ms after each exchange (as relays are paced) and an input card whose port
// waits 1 ms. Each alone, then both on the sheet. Each iteration is one step of the sheet; a
// third card that never waits counts every step of the sheet (also a step that a waiting driver
// runs inside its wait). The summary prints the sheet's steps per second and how often each
// port was exchanged per second in each case. Beside each other, each card keeps about its rate alone, and
// the sheet keeps stepping.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "bench/GateSheet.h"
#include "core/services/Globals.h"
#include "hardware/HardwareClasses.h"
#include "hardware/framework/BTHardware.h"
#include "hardware/framework/InterfaceRegistry.h"
#include "hardware/framework/IoPorts.h"
#include "platform/NumberLocale.h"

namespace {

const char* const kClassNames[] = {"TBenchRelayCard", "TBenchInputCard", "TBenchStepCounter"};
// Exchanges of each kind of port since the benchmark began.
int64_t gExchanges[3] = {0, 0, 0};

class TWaitingPort : public TDInPort {
public:
    TWaitingPort(double ms, int64_t& exchanges) : ms_(ms), exchanges_(exchanges) {}
    void MachEsJetzt() override {
        ++exchanges_;
        pinsFromWord16(uint16_t(exchanges_));
        if (ms_ > 0) delayMs(ms_);
    }

private:
    double ms_;
    int64_t& exchanges_;
};

template <int kKind>
class TWaitingCard : public TIOInterface {
public:
    TWaitingCard() {
        static const double kWaitMs[] = {50.0, 1.0, 0.0};
        name = QStringLiteral("Card %1").arg(kKind);
        addPort(std::make_unique<TWaitingPort>(kWaitMs[kKind], gExchanges[kKind]));
        rebuildPinList();
    }
    const char* ClassName() const override { return kClassNames[kKind]; }
};

enum Cards { kRelayCard = 1, kInputCard = 2, kBoth = 3, kStepCounter = 4 };

struct Rates {
    double steps = 0;
    double relay = 0;
    double input = 0;
};
std::map<int, Rates> gRates;

void BM_WaitingCards(benchmark::State& state) {
    const int cards = int(state.range(0)) | kStepCounter;
    InterfaceRegistry interfaces;
    interfaces.Register<TWaitingCard<0>>(QStringLiteral("TBenchRelayCard"));
    interfaces.Register<TWaitingCard<1>>(QStringLiteral("TBenchInputCard"));
    interfaces.Register<TWaitingCard<2>>(QStringLiteral("TBenchStepCounter"));
    auto top = std::make_unique<TPlatine>();
    int x = 0;
    for (const auto& [bit, cls] :
         {std::pair{kRelayCard, "TBenchRelayCard"}, std::pair{kInputCard, "TBenchInputCard"},
          std::pair{kStepCounter, "TBenchStepCounter"}}) {
        if (!(cards & bit)) continue;
        std::unique_ptr<TBauteil> made = CreateHardwareComponent(QString::fromLatin1(cls), interfaces);
        AddComponent(*top, std::unique_ptr<TIOBauteil>(static_cast<TIOBauteil*>(made.release())),
                     QPoint(x, 0));
        x += 400;
    }
    SimRunning = true;
    top->PrepareSimulation();
    gExchanges[0] = gExchanges[1] = gExchanges[2] = 0;
    for (auto _ : state) top->SimStep();
    state.counters["steps_per_s"] = benchmark::Counter(double(gExchanges[2]), benchmark::Counter::kIsRate);
    state.counters["relay_per_s"] = benchmark::Counter(double(gExchanges[0]), benchmark::Counter::kIsRate);
    state.counters["input_per_s"] = benchmark::Counter(double(gExchanges[1]), benchmark::Counter::kIsRate);
    top->StopComponents();
    SimRunning = false;
    Rates& r = gRates[int(state.range(0))];
    r.steps = double(gExchanges[2]);
    r.relay = double(gExchanges[0]);
    r.input = double(gExchanges[1]);
}
BENCHMARK(BM_WaitingCards)
    ->Arg(kRelayCard)
    ->Arg(kInputCard)
    ->Arg(kBoth)
    ->ArgName("cards")
    ->MinTime(2.0)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const std::string name = run.benchmark_name();
            const int cards = name.find("cards:1") != std::string::npos   ? kRelayCard
                              : name.find("cards:2") != std::string::npos ? kInputCard
                                                                          : kBoth;
            Rates& r = gRates[cards];
            const double seconds = run.real_accumulated_time;
            if (seconds > 0) {
                r.steps /= seconds;
                r.relay /= seconds;
                r.input /= seconds;
            }
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    PinNumberLocale();
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const char* names[] = {"", "relay card (50 ms) alone", "input card (1 ms) alone", "both on one sheet"};
    std::printf("%-28s %14s %14s %14s\n", "sheet", "steps/s", "relay/s", "input/s");
    for (const auto& [cards, r] : gRates)
        std::printf("%-28s %14.0f %14.1f %14.1f\n", names[cards], r.steps, r.relay, r.input);
    return 0;
}
