// The incrementer and the delay line on falling clock edges: counting up and down, the load
// that wins over the clock, the count kept across runs in the side file, the delay of N edges,
// the dialog that empties the ring, and the delay's record.
#include <gtest/gtest.h>

#include "components/analog/Clocked.h"
#include "core/services/props/ScriptedHost.h"
#include "core/stream/ValueStream.h"
#include "support/ComponentBench.h"

namespace {

using B = ComponentBench;

// One falling edge on input `clock`: a step high, then a step low.
void Edge(ComponentBench& b, int clock) {
    b.Level(clock, B::H);
    b.Step();
    b.Level(clock, B::L);
    b.Step();
}

}  // namespace

TEST(Incrementer, CountsOnFallingEdges) {
    struct Case {
        const char* Title;
        int UpDown;
        int Edges;
        Extended Z;
    };
    const Case cases[] = {
        {"U/D unconnected reads high: adds", B::Open, 4, 2.0L},
        {"U/D low subtracts", B::L, 4, -2.0L},
        {"no edge, no count", B::H, 0, 0.0L},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Title);
        ComponentBench b(QStringLiteral("TBT_Inkretment"));
        b.Set(TBT_Inkretment::kStep, 0.5L);
        b.Level(TBT_Inkretment::kUpDown, k.UpDown);
        b.Start();
        for (int e = 0; e < k.Edges; ++e) Edge(b, TBT_Inkretment::kClock);
        EXPECT_EQ(b.Out(QStringLiteral("Z")), k.Z);
        EXPECT_EQ(b.Writes(0), 2 * k.Edges);  // driven in every step
    }
}

TEST(Incrementer, RisingEdgeCountsNothingAndLoadWins) {
    ComponentBench b(QStringLiteral("TBT_Inkretment"));
    b.Set(TBT_Inkretment::kStep, 1);
    b.Set(TBT_Inkretment::kLoadValue, 10);
    b.Start();
    b.Level(TBT_Inkretment::kClock, B::L);
    b.Step();
    b.Level(TBT_Inkretment::kClock, B::H);
    b.Step();
    EXPECT_EQ(b.Out(0), 0.0L);  // rising edge
    // "/RST" low: Z = RES in every step, also across a falling edge, which is not counted.
    b.Level(TBT_Inkretment::kLoad, B::L);
    b.Step();
    EXPECT_EQ(b.Out(0), 10.0L);
    b.Level(TBT_Inkretment::kClock, B::L);
    b.Step();
    EXPECT_EQ(b.Out(0), 10.0L);
    // The clock level was stored while loading: releasing the load with the clock low is no edge.
    b.Level(TBT_Inkretment::kLoad, B::H);
    b.Step();
    EXPECT_EQ(b.Out(0), 10.0L);
    Edge(b, TBT_Inkretment::kClock);
    EXPECT_EQ(b.Out(0), 11.0L);
}

TEST(Incrementer, CountSurvivesStopAndStart) {
    ComponentBench b(QStringLiteral("TBT_Inkretment"));
    b.Set(TBT_Inkretment::kStep, 3.5L);
    b.Start();
    Edge(b, TBT_Inkretment::kClock);
    Edge(b, TBT_Inkretment::kClock);
    EXPECT_EQ(b.Out(0), 7.0L);
    b.Stop();
    // Stop zeroes the count but leaves the output alone.
    EXPECT_EQ(b.As<TBT_Inkretment>().Z, 0.0L);
    EXPECT_EQ(b.Out(0), 7.0L);
    EXPECT_TRUE(b.SideFileBytes().contains("[MAIN.INC1]"));
    EXPECT_TRUE(b.SideFileBytes().contains("Z=7"));
    b.Start();
    EXPECT_EQ(b.As<TBT_Inkretment>().Z, 7.0L);
    b.Step();
    EXPECT_EQ(b.Out(0), 7.0L);
    Edge(b, TBT_Inkretment::kClock);
    EXPECT_EQ(b.Out(0), 10.5L);
}

TEST(AnalogDelay, OutputsTheValueNEdgesEarlier) {
    struct Case {
        int N;
        std::vector<Extended> Out;  // after edges with IN = 1, 2, 3, …
    };
    const Case cases[] = {
        {3, {0, 0, 0, 1, 2}},
        {1, {0, 1, 2, 3}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.N);
        ComponentBench b(QStringLiteral("TBT_AnalogDelay"));
        b.As<TBT_AnalogDelay>().SetLaenge(k.N);
        b.Start();
        for (size_t e = 0; e < k.Out.size(); ++e) {
            b.Set(0, Extended(e + 1));
            Edge(b, 1);
            EXPECT_EQ(b.Out(QStringLiteral("OUT")), k.Out[e]) << "edge " << e + 1;
        }
        // Written only on the falling edges; a rising edge changes nothing.
        EXPECT_EQ(b.Writes(0), int(k.Out.size()));
    }
}

TEST(AnalogDelay, DialogEmptiesTheRingEvenOnCancel) {
    BuildTranslationTable();
    ScriptedHost host;
    SetSharedPropertyDialog(&host);
    ComponentBench b(QStringLiteral("TBT_AnalogDelay"));
    int shown = 0;
    host.Script = [&](PropertyPage& page, ScriptedHost&) {
        ++shown;
        auto& n = page.Get<TSpinProp>(QStringLiteral("Verzögerung [x CLK]"));
        EXPECT_EQ(n.Value, 100);
        EXPECT_EQ(n.Minimum, 1);
        EXPECT_EQ(n.Maximum, 1000);
        n.SetValue(2);
        return mrOk;
    };
    b.C().ShowProperties();
    EXPECT_EQ(b.As<TBT_AnalogDelay>().Length(), 2);
    b.Start();
    for (int v : {7, 8, 9}) {
        b.Set(0, v);
        Edge(b, 1);
    }
    EXPECT_EQ(b.Out(0), 7.0L);
    // Opened and cancelled while running: no tail, and the next two edges give 0.
    SimRunning = true;
    host.Script = [&](PropertyPage& page, ScriptedHost&) {
        EXPECT_EQ(page.Find(Translate(QStringLiteral("Optionen"))), nullptr);
        return mrCancel;
    };
    b.C().ShowProperties();
    SetSharedPropertyDialog(nullptr);
    EXPECT_EQ(b.As<TBT_AnalogDelay>().Length(), 2);
    Edge(b, 1);
    EXPECT_EQ(b.Out(0), 0.0L);
    Edge(b, 1);
    EXPECT_EQ(b.Out(0), 0.0L);
    Edge(b, 1);
    EXPECT_EQ(b.Out(0), 9.0L);
    EXPECT_EQ(shown, 1);
}

TEST(AnalogDelay, RecordIsTheLength) {
    ComponentBench b(QStringLiteral("TBT_AnalogDelay"));
    ValueWriter own(StreamKind::Memory), base(StreamKind::Memory);
    b.C().SaveToStream(own);
    b.C().TIOBauteil::SaveToStream(base);
    // Integer 100: the one-byte tag.
    EXPECT_EQ(own.Data().mid(base.Data().size()), QByteArray::fromHex("0264"));
    struct Case {
        QByteArray Own;
        int N;  // 0: a read error
    };
    const Case cases[] = {
        {QByteArray::fromHex("03E803"), 1000},
        {QByteArray::fromHex("0201"), 1},
        {QByteArray::fromHex("0200"), 0},
        {QByteArray::fromHex("03E903"), 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.N);
        std::unique_ptr<TIOBauteil> c = CreateComponent(QStringLiteral("TBT_AnalogDelay"));
        ValueReader r(base.Data() + k.Own, StreamKind::Memory, kFormatVersion);
        if (k.N == 0) {
            EXPECT_THROW(c->ReadRecord(r), StreamError);
            continue;
        }
        c->ReadRecord(r);
        EXPECT_TRUE(r.AtEnd());
        EXPECT_EQ(dynamic_cast<TBT_AnalogDelay&>(*c).Length(), k.N);
    }
}
