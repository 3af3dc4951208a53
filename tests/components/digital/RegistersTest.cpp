// Registers and latches through the bench: the rising edge samples and the falling edge shows,
// the internal word survives a reset, the latch follows while its clock is high, unconnected
// data inputs give 1-bits, outputs written only on change, the words kept in the side file.
#include <gtest/gtest.h>

#include "support/ComponentBench.h"
#include "components/digital/Registers.h"
#include "platform/IniFile.h"

namespace {

// The word on the outputs: output 0 is the top bit.
int Word(const ComponentBench& b, const TIOBauteil& c) {
    int value = 0;
    for (int j = 0; j < c.OutputCount; ++j) value = value * 2 + (b.High(j) ? 1 : 0);
    return value;
}

void Apply(ComponentBench& b, int reset, int clock, int data) {
    b.Level(TRegisterBase::kReset, reset);
    b.Level(TRegisterBase::kClock, clock);
    for (int bit = 0; bit < b.C().InputCount - TRegisterBase::kData0; ++bit)
        b.Level(TRegisterBase::kData0 + bit, (data >> bit) & 1);
}

struct Row {
    int Reset, Clock, Data;
    int Q;  // the word on the outputs after the step
};

struct Sequence {
    const char* Title;
    const char* Class;
    std::vector<Row> Rows;
};

// clang-format off
const Sequence kSequences[] = {
    {"rise samples, fall shows what the rise saw", "TBTREG4",
     {{1, 0, 5, 0}, {1, 1, 5, 0}, {1, 1, 9, 0}, {1, 0, 9, 5}}},
    {"the word sampled before a reset shows at the fall after it", "TBTREG4",
     {{1, 0, 5, 0}, {1, 1, 5, 0}, {1, 0, 9, 5}, {1, 1, 6, 5}, {0, 1, 3, 0}, {1, 1, 3, 0}, {1, 0, 3, 6}}},
    {"a fall during reset shows nothing, nor does a release while the clock is low", "TBTREG4",
     {{1, 0, 5, 0}, {1, 1, 5, 0}, {1, 0, 9, 5}, {1, 1, 6, 5}, {0, 1, 3, 0}, {0, 0, 3, 0}, {1, 0, 3, 0},
      {1, 1, 3, 0}, {1, 0, 3, 3}}},
    {"a rise during reset is not sampled and gives no rise after it", "TBTREG8",
     {{1, 1, 7, 0}, {1, 0, 7, 7}, {0, 0, 200, 0}, {0, 1, 200, 0}, {1, 1, 200, 0}, {1, 0, 200, 7}}},
    {"16 bits", "TBTREG16",
     {{1, 1, 0xA5C3, 0}, {1, 0, 0, 0xA5C3}}},
    {"latch follows while CK is high, holds while low, reset wins", "TBTREG4_T",
     {{1, 1, 6, 6}, {1, 1, 3, 3}, {1, 0, 9, 3}, {1, 0, 6, 3}, {0, 1, 9, 0}, {0, 0, 9, 0}, {1, 0, 9, 0},
      {1, 1, 9, 9}}},
    {"2-bit latch", "TBTREG2_T", {{1, 1, 2, 2}, {1, 0, 1, 2}}},
};
// clang-format on

}  // namespace

TEST(Registers, Sequences) {
    for (const Sequence& s : kSequences) {
        SCOPED_TRACE(s.Title);
        ComponentBench b(QString::fromLatin1(s.Class));
        b.Start();
        int changes = 0, last = 0, step = 0;
        for (const Row& r : s.Rows) {
            SCOPED_TRACE(step++);
            Apply(b, r.Reset, r.Clock, r.Data);
            b.Step();
            const int word = Word(b, b.C());
            EXPECT_EQ(word, r.Q);
            EXPECT_EQ(word, b.As<TRegisterBase>().Q);
            changes += word != last ? 1 : 0;
            last = word;
        }
        // The outputs are written only in the steps in which the word changed.
        EXPECT_EQ(b.Writes(b.C().OutputCount - 1), changes);
    }
}

TEST(Registers, UnconnectedDataInputsGiveOneBits) {
    for (const char* name : {"TBTREG4", "TBTREG4_T"}) {
        SCOPED_TRACE(name);
        ComponentBench b(QString::fromLatin1(name));
        Apply(b, 1, 1, 0);
        b.Level(TRegisterBase::kData0 + 1, ComponentBench::Open);
        b.Level(TRegisterBase::kData0 + 3, ComponentBench::Open);
        b.Start();
        b.Step();
        b.Level(TRegisterBase::kClock, 0);
        b.Step();
        EXPECT_EQ(Word(b, b.C()), 0b1010);
    }
}

TEST(Registers, UnconnectedClockSamplesOnceAndNeverShows) {
    // The first step of the first run sees a rise; the clock never falls.
    ComponentBench b(QStringLiteral("TBTREG4"));
    Apply(b, 1, 0, 12);
    b.Level(TRegisterBase::kClock, ComponentBench::Open);
    b.Start();
    b.Step(3);
    EXPECT_EQ(Word(b, b.C()), 0);
    EXPECT_EQ(b.As<TRegisterBase>().Internal, 12);
}

TEST(Registers, StateDrivenAtStartAndSavedAtStop) {
    struct Case {
        const char* Class;
        const char* SideFile;
        int Q;
    };
    // A latch's saved word of 5 gives Q3..Q0 = 0,1,0,1 right after the start; a register also
    // takes back its internal word, which the next fall shows.
    const Case cases[] = {{"TBTREG4_T", "[MAIN.4LAT1]\r\nState=5\r\n", 5},
                          {"TBTREG4", "[MAIN.4REG1]\r\nState=3\r\nStateInternal=10\r\n", 3},
                          {"TBTREG8", "", 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Class);
        ComponentBench b(QString::fromLatin1(k.Class));
        b.WriteSideFile(k.SideFile);
        b.Start();
        EXPECT_EQ(Word(b, b.C()), k.Q);
        // Loading drives every output, changed or not.
        for (TBauteilPin& p : b.C().Outputs) p.Value = 3.0L;
        b.C().LoadState(IniFile(b.SideFile(), IniFile::Links::Followed), b.Sheet, 0);
        for (int j = 0; j < b.C().OutputCount; ++j) EXPECT_NE(b.Out(j), 3.0L) << j;
        EXPECT_EQ(Word(b, b.C()), k.Q);
    }
    ComponentBench b(QStringLiteral("TBTREG4"));
    b.WriteSideFile("[MAIN.4REG1]\r\nState=3\r\nStateInternal=10\r\n");
    Apply(b, 1, 1, 0);
    b.Start();
    b.Step();  // a rise: samples 0 over the restored internal word
    Apply(b, 1, 0, 0);
    b.Step();
    EXPECT_EQ(Word(b, b.C()), 0);
    Apply(b, 1, 1, 6);
    b.Step();
    b.Stop();
    EXPECT_TRUE(b.SideFileBytes().contains("State=0\r\n"));
    EXPECT_TRUE(b.SideFileBytes().contains("StateInternal=6"));
    // The stop runs the start again: outputs low, words cleared after the save.
    EXPECT_EQ(b.As<TRegisterBase>().Internal, 0);
}

TEST(Registers, RestoredInternalWordShownAtTheFirstFall) {
    ComponentBench b(QStringLiteral("TBTREG4"));
    b.WriteSideFile("[MAIN.4REG1]\r\nState=3\r\nStateInternal=10\r\n");
    // The previous clock level stays from the last run: high, so a low clock now is a fall.
    b.As<TRegisterBase>().PreviousClock = true;
    Apply(b, 1, 0, 0);
    b.Start();
    b.Step();
    EXPECT_EQ(Word(b, b.C()), 10);
}
