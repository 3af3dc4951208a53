// Counters through the bench: counting on the falling edge, direction and wrap, reset over load,
// load regardless of the clock, the enables, the ripple carry one step behind the count, outputs
// written only on change, the count kept in the side file; and a cascade on a real sheet.
#include <gtest/gtest.h>

#include "support/ComponentBench.h"
#include "components/digital/Counters.h"
#include "components/digital/Gates.h"
#include "core/sheet/ProbeComponent.h"

namespace {

// Data bits of a loadable counter, "D0" the lowest.
int DataBits(ComponentBench& b) {
    return b.C().InputCount - TCounter::kData0;
}

// "name=H name=L name=-", and "D=<number>" for all data inputs at once.
void Apply(ComponentBench& b, const QString& levels) {
    for (const QString& item : levels.split(u' ', Qt::SkipEmptyParts)) {
        const QString name = item.section(u'=', 0, 0), level = item.section(u'=', 1);
        if (name == u"D") {
            const int value = level.toInt(nullptr, 0);
            for (int bit = 0; bit < DataBits(b); ++bit) b.Level(TCounter::kData0 + bit, (value >> bit) & 1);
            continue;
        }
        b.Level(name, level == u"H"   ? ComponentBench::H
                      : level == u"L" ? ComponentBench::L
                                      : ComponentBench::Open);
    }
}

// The count on the Q outputs: output 1 is the top bit, output n bit 0.
int CountOnOutputs(const ComponentBench& b, const TIOBauteil& c) {
    int value = 0;
    for (int j = 1; j < c.OutputCount; ++j) value = value * 2 + (b.High(j) ? 1 : 0);
    return value;
}

struct Sequence {
    const char* Title;
    const char* Class;
    int Z;  // the count in the side file; -1: none
    const char* Fixed;
    std::vector<const char*> Steps;
    const char* Counts;  // after each step
    const char* Carry;   // "/RCO" after each step
};

// clang-format off
const Sequence kSequences[] = {
    {"up from 14 through the wrap, carry one step late", "TBTCNT4", 14, "U/D=H",
     {"|CK=H", "|CK=L", "|CK=H", "|CK=H", "|CK=L", "|CK=H"}, "14 15 15 15 0 0", "0 0 1 1 1 0"},
    {"down from 1 through the wrap", "TBTCNT4", 1, "U/D=L",
     {"|CK=H", "|CK=L", "|CK=H", "|CK=L", "|CK=H", "|CK=H"}, "1 0 0 15 15 15", "0 0 1 1 0 0"},
    {"a rising edge and a held low clock change nothing", "TBTCNT8", -1, "",
     {"|CK=L", "|CK=L", "|CK=H", "|CK=H", "|CK=L", "|CK=L"}, "0 0 0 0 1 1", "0 0 0 0 0 0"},
    {"/ENT low stops counting and carry", "TBTCNT4", 15, "/ENT=L",
     {"|CK=H", "|CK=L", "|CK=H"}, "15 15 15", "0 0 0"},
    {"/ENP low stops counting but not the carry", "TBTCNT4", 15, "/ENP=L",
     {"|CK=H", "|CK=L", "|CK=H"}, "15 15 15", "0 1 1"},
    {"decade up wraps after 9", "TBTCNT4D", 8, "",
     {"|CK=H", "|CK=L", "|CK=H", "|CK=L"}, "8 9 9 0", "0 0 1 1"},
    {"decade down wraps to 9", "TBTCNT4D", 0, "U/D=L",
     {"|CK=H", "|CK=L"}, "0 9", "0 1"},
    {"decade loaded with 12 goes to 0 counting up", "TBTCNTLD", -1, "U/D=H D=12",
     {"/LD=L |CK=H", "/LD=H |CK=L", "|CK=H"}, "12 0 0", "0 0 0"},
    {"decade loaded with 12 goes to 0 counting down", "TBTCNTLD", -1, "U/D=L D=12",
     {"/LD=L |CK=H", "/LD=H |CK=L", "|CK=H"}, "12 0 0", "0 0 1"},
    {"reset wins over load, load wins over the clock", "TBTCNTL", -1, "D=9",
     {"/RST=L /LD=L |CK=H", "/RST=H |CK=L", "D=5 |CK=H", "|CK=L", "/LD=H |CK=H", "|CK=L", "/RST=L"},
     "0 9 5 5 5 6 0", "0 0 0 0 0 0 0"},
    {"16-bit load while /LD is low, counting after it returns high", "TBTCNTL16", -1, "D=0xA5C3",
     {"/LD=L |CK=H", "|CK=L", "|CK=H", "/LD=H |CK=H", "|CK=L"}, "42435 42435 42435 42435 42436",
     "0 0 0 0 0"},
    {"16-bit up through its top", "TBTCNT16", 65534, "",
     {"|CK=H", "|CK=L", "|CK=H", "|CK=L", "|CK=H"}, "65534 65535 65535 0 0", "0 0 1 1 0"},
    {"8-bit load of 255 and one count", "TBTCNTL8", -1, "D=255",
     {"/LD=L", "/LD=H |CK=H", "|CK=L", "|CK=H"}, "255 255 0 0", "0 1 1 0"},
};
// clang-format on

}  // namespace

TEST(Counters, Sequences) {
    LanguageScope german(0);
    for (const Sequence& s : kSequences) {
        SCOPED_TRACE(s.Title);
        ComponentBench b(QString::fromLatin1(s.Class));
        if (s.Z >= 0)
            b.WriteSideFile("[MAIN." + b.C().DesignatorPrefix.str().toLatin1() +
                            "1]\r\nZ=" + QByteArray::number(s.Z) + "\r\n");
        Apply(b, QString::fromLatin1(s.Fixed));
        b.Start();
        QStringList counts, carries;
        int changes = 0, last = CountOnOutputs(b, b.C());
        for (const char* step : s.Steps) {
            Apply(b, QString::fromLatin1(step));
            b.Step();
            const int count = CountOnOutputs(b, b.C());
            EXPECT_EQ(count, dynamic_cast<TCounter&>(b.C()).Count);
            changes += count != last ? 1 : 0;
            last = count;
            counts << QString::number(count);
            carries << (b.High(0) ? "1" : "0");
        }
        EXPECT_EQ(counts.join(u' '), QString::fromLatin1(s.Counts));
        EXPECT_EQ(carries.join(u' '), QString::fromLatin1(s.Carry));
        // "/RCO" in every step, the Q outputs only in the steps in which the count changed.
        EXPECT_EQ(b.Writes(0), int(s.Steps.size()));
        EXPECT_EQ(b.Writes(b.C().OutputCount - 1), changes);
    }
}

TEST(Counters, StartClearsEverythingButThePreviousClock) {
    ComponentBench b(QStringLiteral("TBTCNT4"));
    for (TBauteilPin& p : b.C().Outputs) p.Value = 5.0L;
    b.Level(QStringLiteral("|CK"), ComponentBench::H);
    b.Start();
    for (int j = 0; j < b.C().OutputCount; ++j) EXPECT_FALSE(b.High(j)) << j;
    b.Step(3);
    b.Stop();
    // The next run begins with the clock level the last one ended with: high, so a low clock
    // in its first step is a falling edge.
    b.Level(QStringLiteral("|CK"), ComponentBench::L);
    b.Start();
    b.Step();
    EXPECT_EQ(CountOnOutputs(b, b.C()), 1);
}

TEST(Counters, RestartClearsThePendingCarry) {
    ComponentBench b(QStringLiteral("TBTCNT4"));
    b.WriteSideFile("[MAIN." + b.C().DesignatorPrefix.str().toLatin1() + "1]\r\nZ=15\r\n");
    b.Start();
    // At its top counting up: the carry shows one step late and stays pending.
    b.Step(2);
    ASSERT_TRUE(b.High(0));
    b.Stop();
    b.Start();
    // The side file gives 15 again, but the first step of the new run drives no carry.
    b.Step();
    EXPECT_FALSE(b.High(0));
    b.Step();
    EXPECT_TRUE(b.High(0));
}

TEST(Counters, CountSurvivesAStopInTheSideFile) {
    struct Case {
        const char* Class;
        int Edges;
        const char* Key;
    };
    // Every kind keeps its count, the loadable 4-bit binary one too.
    const Case cases[] = {
        {"TBTCNT4", 5, "[MAIN.ZBIN1]\r\nZ=5\r\n"},        {"TBTCNT8", 200, "[MAIN.Z8BIN1]\r\nZ=200\r\n"},
        {"TBTCNT16", 300, "[MAIN.Z16BIN1]\r\nZ=300\r\n"}, {"TBTCNT4D", 7, "[MAIN.ZDEK1]\r\nZ=7\r\n"},
        {"TBTCNTLD", 3, "[MAIN.ZDEKL1]\r\nZ=3\r\n"},      {"TBTCNTL", 11, "[MAIN.ZBINL1]\r\nZ=11\r\n"},
        {"TBTCNTL8", 0, "[MAIN.Z8BINL1]\r\nZ=0\r\n"},     {"TBTCNTL16", 1, "[MAIN.Z16BINL1]\r\nZ=1\r\n"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Class);
        ComponentBench b(QString::fromLatin1(k.Class));
        b.Start();
        for (int e = 0; e < k.Edges; ++e)
            for (int level : {1, 0}) {
                b.Level(QStringLiteral("|CK"), level);
                b.Step();
            }
        b.Stop();
        EXPECT_EQ(b.SideFileBytes(), QByteArray(k.Key));
        EXPECT_EQ(CountOnOutputs(b, b.C()), 0);  // the stop starts over
        b.Start();
        EXPECT_EQ(CountOnOutputs(b, b.C()), k.Edges);  // driven from the side file at once
        EXPECT_FALSE(b.High(0));
        b.Level(QStringLiteral("|CK"), ComponentBench::H);
        b.Step();
        b.Level(QStringLiteral("|CK"), ComponentBench::L);
        b.Step();
        EXPECT_EQ(CountOnOutputs(b, b.C()), k.Edges + 1);
    }
}

TEST(Counters, RestoredCountIsTakenUnchecked) {
    struct Case {
        const char* Z;
        int Count;    // after the start
        int Shown;    // on the four Q outputs
        int AfterUp;  // after one counting edge
    };
    // Above the top and below zero a 4-bit counter shows the low bits; the next edge up wraps a
    // count above the top to 0 and one below zero to the top; even the extremes of the 32-bit
    // range step without overflow.
    const Case cases[] = {
        {"20", 20, 4, 0}, {"-3", -3, 13, 15}, {"2147483647", 2147483647, 15, 0}, {"abc", 0, 0, 1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Z);
        ComponentBench b(QStringLiteral("TBTCNT4"));
        b.WriteSideFile(QByteArray("[MAIN.ZBIN1]\r\nZ=") + k.Z + "\r\n");
        b.Start();
        auto& counter = b.As<TCounter>();
        EXPECT_EQ(counter.Count, k.Count);
        EXPECT_EQ(CountOnOutputs(b, counter), k.Shown);
        b.Level(QStringLiteral("|CK"), ComponentBench::H);
        b.Step();
        b.Level(QStringLiteral("|CK"), ComponentBench::L);
        b.Step();
        EXPECT_EQ(counter.Count, k.AfterUp);
    }
    ComponentBench down(QStringLiteral("TBTCNT4"));
    down.WriteSideFile("[MAIN.ZBIN1]\r\nZ=-2147483648\r\n");
    down.Level(QStringLiteral("U/D"), ComponentBench::L);
    down.Start();
    down.Level(QStringLiteral("|CK"), ComponentBench::H);
    down.Step();
    down.Level(QStringLiteral("|CK"), ComponentBench::L);
    down.Step();
    EXPECT_EQ(down.As<TCounter>().Count, 15);
}

TEST(Counters, RippleCarryCascadesOnOneClockInEitherListOrder) {
    // Two 4-bit counters on one clock, the carry of the low one into "/ENT" of the high one:
    // together they count every falling edge, whichever of them the sheet calculates first.
    for (bool highFirst : {false, true}) {
        SCOPED_TRACE(highFirst ? "high counter first" : "low counter first");
        TPlatine sheet;
        Probe& clock = CircuitBuilder::AddProbe(sheet, QStringLiteral("clock"), QPoint(0, 0), 0, 1);
        clock.Drive = Probe::Mode::Bit;
        TBTCNT4* high = nullptr;
        if (highFirst) high = &CircuitBuilder::Add<TBTCNT4>(sheet, QPoint(1000, 1000));
        TBTCNT4& low = CircuitBuilder::Add<TBTCNT4>(sheet, QPoint(1000, 0));
        if (!highFirst) high = &CircuitBuilder::Add<TBTCNT4>(sheet, QPoint(1000, 1000));
        CircuitBuilder::Wire(sheet, clock.Outputs[0], low.Inputs[TCounter::kClock]);
        CircuitBuilder::Wire(sheet, clock.Outputs[0], high->Inputs[TCounter::kClock]);
        CircuitBuilder::Wire(sheet, low.Outputs[0], high->Inputs[TCounter::kEnableT]);
        sheet.PrepareSimulation();
        int edges = 0;
        for (int step = 1; step <= 600; ++step) {
            const bool level = step % 2 == 1;
            edges += clock.DriveBit && !level ? 1 : 0;
            clock.DriveBit = level;
            sheet.SimStep();
            ASSERT_EQ(high->Count * 16 + low.Count, edges % 256) << "step " << step;
        }
        EXPECT_EQ(edges, 300);
        sheet.StopComponents();
    }
}

TEST(Counters, KeepCountingWhileAGateChangesItsInputCountMidRun) {
    // A gate's input count changed while running (its dialog row is shown at run time) binds
    // that gate's nets again and leaves the rest of the circuit running.
    TPlatine sheet;
    Probe& clock = CircuitBuilder::AddProbe(sheet, QStringLiteral("clock"), QPoint(0, 0), 0, 1);
    clock.Drive = Probe::Mode::Bit;
    TBTAnd& gate = CircuitBuilder::Add<TBTAnd>(sheet, QPoint(1000, 1000));
    TBTCNT4& counter = CircuitBuilder::Add<TBTCNT4>(sheet, QPoint(1000, 0));
    CircuitBuilder::Wire(sheet, clock.Outputs[0], counter.Inputs[TCounter::kClock]);
    CircuitBuilder::Wire(sheet, clock.Outputs[0], gate.Inputs[0]);
    sheet.PrepareSimulation();
    int edges = 0;
    for (int step = 1; step <= 40; ++step) {
        if (step == 20) {
            gate.SetInputCount(3);
            ASSERT_EQ(gate.InputCount, 3);
        }
        const bool level = step % 2 == 1;
        edges += clock.DriveBit && !level ? 1 : 0;
        clock.DriveBit = level;
        sheet.SimStep();
        ASSERT_EQ(counter.Count, edges % 16) << "step " << step;
        // The gate follows the clock: its other inputs are open, so high.
        ASSERT_EQ(gate.Outputs[0].Value, level ? 5.0L : 0.0L) << "step " << step;
    }
    EXPECT_EQ(edges, 20);
    EXPECT_EQ(gate.Inputs[0].Source, &clock.Outputs[0]);
    sheet.StopComponents();
}
