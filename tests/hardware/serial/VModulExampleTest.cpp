// The example project "VModul": built with the program's own writer, checked against the
// shipped file, loaded as the editor loads it and run against module lines that answer CTS.
#include <gtest/gtest.h>

#include <map>

#include "components/analog/Switches.h"
#include "components/digital/Counters.h"
#include "components/digital/FlipFlops.h"
#include "components/digital/Gates.h"
#include "core/services/Language.h"
#include "hardware/HardwareExamples.h"
#include "hardware/framework/BTHardware.h"
#include "hardware/serial/SerialAdModules.h"
#include "hardware/serial/SerialTestTools.h"
#include "hardware/serial/VModul.h"

namespace {

const char* const kFile = "VModul.prj";

// A 16-bit counter on a free-running clock switches the 16 relays of a VModul on COM 5 (Q0 on
// relay 1); the module's opto input 1 sets an RS flip-flop whose reset lies on ground. Channel
// 1 of a SERAI 8-12 on COM 6 feeds a sample-and-hold whose hold input is open (it follows).
void BuildVModul(TPlatine& sheet) {
    Label(sheet, 160, 40, "Zähler schaltet die Relais des VModul an COM 5; Opto 1 setzt das Flipflop");
    TBTCNT16& counter = AddClockedCounter<TBTCNT16>(sheet);

    auto vmodul = std::make_unique<TVModul>();
    vmodul->address = 5;
    vmodul->applyAddress();
    TBTHardware& module = AddHardware(sheet, std::move(vmodul), QPoint(1400, 200));
    for (int i = 0; i < 16; ++i)
        ConnectVia(sheet, counter.Outputs[size_t(16 - i)], module.Inputs[size_t(i)], 1000 + 20 * i);

    TBTRSFF& latch = CircuitBuilder::Add<TBTRSFF>(sheet, QPoint(2400, 200));
    ConnectVia(sheet, module.Outputs[size_t(OutputNamed(module, "I1"))], latch.Inputs[0], 2300);
    // An open input reads high: reset held low by ground.
    const TBauteilPin& ground = CircuitBuilder::Add<TBTMasse>(sheet, QPoint(2000, 900)).Outputs[0];
    ConnectVia(sheet, ground, latch.Inputs[1], 2250);

    Label(sheet, 160, 1140, "SERAI 8-12 an COM 6: Kanal 1 auf Sample & Hold");
    auto serai = std::make_unique<TSerai812_API>();
    serai->SelectComPort(6);
    TBTHardware& ad = AddHardware(sheet, std::move(serai), QPoint(600, 1200));
    TBTSample& sample = CircuitBuilder::Add<TBTSample>(sheet, QPoint(1400, 1200));
    ConnectVia(sheet, ad.Outputs[size_t(OutputNamed(ad, "K1"))], sample.Inputs[TBTSample::kIn], 1300);
}

struct VModulExampleTest : ::testing::Test {
    ComMapFolder folder;
    PtyPair vmodul, serai;
    void SetUp() override {
        ClearSerialPortTable();
        LanguageIndex = 0;
        folder.Map(5, vmodul.SlavePath());
        folder.Map(6, serai.SlavePath());
    }
    void TearDown() override { ClearSerialPortTable(); }
};

}  // namespace

TEST_F(VModulExampleTest, ShippedFileIsWhatTheGeneratorWritesAndSavesBackUnchanged) {
    ExpectShippedExample(kFile, ExampleProjectBytes(BuildVModul));
    ExpectShippedExample(
        kFile, ExampleProjectBytes([](TPlatine& sheet) { LoadExample(QString::fromUtf8(kFile), sheet); }));
}

TEST_F(VModulExampleTest, RelaysFollowTheCounterOptoOneSetsTheFlipFlopAndTheSeraiFeedsTheSample) {
    ModuleLines lines;
    TickingClock clock;
    TPlatine sheet;
    LoadExample(QString::fromUtf8(kFile), sheet);
    const std::vector<TBTHardware*> hardware = All<TBTHardware>(sheet);
    ASSERT_EQ(hardware.size(), 2u);
    ASSERT_NE(dynamic_cast<const TVModul*>(hardware[0]->Interface()), nullptr);
    ASSERT_NE(dynamic_cast<const TSerai812_API*>(hardware[1]->Interface()), nullptr);
    const std::vector<TBTRSFF*> latches = All<TBTRSFF>(sheet);
    const std::vector<TBTSample*> samples = All<TBTSample>(sheet);
    ASSERT_EQ(latches.size(), 1u);
    ASSERT_EQ(samples.size(), 1u);

    sheet.PrepareSimulation();
    for (int i = 0; i < 3; ++i) {
        sheet.SimStep();
        clock.AdvanceMs(20);
    }
    EXPECT_FALSE(latches[0]->Q);
    EXPECT_EQ(samples[0]->Held, 0.0L);
    lines.status = kModemCts;
    // Each module's waits end in the steps that follow them; a relay frame takes some thirty.
    for (int i = 0; i < 1000 && (i < 200 || !(latches[0]->Q && samples[0]->Held != 0.0L)); ++i) {
        sheet.SimStep();
        clock.AdvanceMs(20);
    }
    EXPECT_TRUE(latches[0]->Q);
    EXPECT_NEAR(double(samples[0]->Held), 4.095, 1e-9);
    sheet.StopComponents();

    // Relay words framed by RTS: each one the counter's value then, and each differs from the one
    // before (sent only on change). Each device's lines are read apart: the two modules' frames
    // overlap in time.
    std::vector<uint32_t> words;
    struct Levels {
        int dtr = 0, brk = 0, rts = 0, bit = 0;
        std::vector<uint32_t> words;
    };
    std::map<int, Levels> devices;
    for (const auto& c : lines.changes) {
        Levels& d = devices[c.fd];
        if (c.line == SerialLine::Rts) {
            if (c.on && !d.rts) d.words.push_back(0), d.bit = 0;
            d.rts = c.on;
        }
        if (c.line == SerialLine::Dtr) d.dtr = c.on;
        if (c.line == SerialLine::Break) {
            if (c.on && !d.brk && d.rts && !d.words.empty()) d.words.back() |= uint32_t(d.dtr) << d.bit++;
            d.brk = c.on;
        }
    }
    for (const auto& [fd, d] : devices) words.insert(words.end(), d.words.begin(), d.words.end());
    // The SERAI's RTS frames carry no break pulse: they read 0 and are left out.
    std::erase(words, 0u);
    ASSERT_GE(words.size(), 2u);
    for (size_t i = 1; i < words.size(); ++i) EXPECT_NE(words[i], words[i - 1]);
}
