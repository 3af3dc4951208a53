// The BCD and 7-segment decoders through the bench: every value, all outputs high from the
// start, the 7-segment outputs written only when the value changes, inverted outputs.
#include <gtest/gtest.h>

#include "support/ComponentBench.h"

namespace {

void Value(ComponentBench& b, int value) {
    for (int k = 0; k < 4; ++k) b.Level(k, (value >> k) & 1);
}

// The high outputs by name, in index order.
QString HighOutputs(ComponentBench& b) {
    QStringList names;
    for (const TBauteilPin& p : b.C().Outputs)
        if (p.Value >= 2.5L) names << p.Name();
    return names.join(u' ');
}

// clang-format off
// The lit segments of each value, as the outputs run: "g" is output 0, "a" output 6.
const char* const kSegments[16] = {
    "f e d c b a", "c b", "g e d b a", "g d c b a", "g f c b", "g f d c a", "g f e d c a", "c b a",
    "g f e d c b a", "g f d c b a", "", "", "", "", "", ""};
// clang-format on

}  // namespace

TEST(Decoders, EveryValue) {
    ComponentBench bcd(QStringLiteral("TBTBCDDekoder"));
    ComponentBench seg(QStringLiteral("TBTSeg7Decoder"));
    bcd.Start();
    seg.Start();
    for (int v = 0; v < 16; ++v) {
        SCOPED_TRACE(v);
        Value(bcd, v);
        Value(seg, v);
        bcd.Step();
        seg.Step();
        EXPECT_EQ(HighOutputs(bcd), v <= 9 ? QStringLiteral("D%1").arg(v) : QString());
        if (v <= 9) {
            EXPECT_TRUE(bcd.High(9 - v));
        }
        EXPECT_EQ(HighOutputs(seg), QString::fromLatin1(kSegments[v]));
    }
}

TEST(Decoders, AllOutputsHighFromTheStartAndAfterTheStop) {
    for (const char* name : {"TBTBCDDekoder", "TBTSeg7Decoder"}) {
        SCOPED_TRACE(name);
        ComponentBench b(QString::fromLatin1(name));
        Value(b, 1);
        b.Start();
        for (int j = 0; j < b.C().OutputCount; ++j) EXPECT_TRUE(b.High(j)) << j;
        b.Step();
        EXPECT_FALSE(b.High(0));
        b.Stop();
        for (int j = 0; j < b.C().OutputCount; ++j) EXPECT_TRUE(b.High(j)) << j;
        EXPECT_EQ(b.SideFileBytes(), QByteArray());  // no run-time state
        // Unconnected inputs read 15: blank.
        for (int k = 0; k < 4; ++k) b.Level(k, ComponentBench::Open);
        b.Start();
        b.Step();
        EXPECT_EQ(HighOutputs(b), QString());
    }
}

TEST(Decoders, SegmentsAreWrittenOnlyWhenTheValueChanges) {
    struct Case {
        const char* Class;
        const char* Values;  // one per step
        int Writes;          // steps that wrote output 0
    };
    // The first step writes even a value that gives the start's all-high pattern.
    const Case cases[] = {{"TBTSeg7Decoder", "3 3 3 3 3 3 3 3 3 3", 1},
                          {"TBTSeg7Decoder", "8 8 8", 1},
                          {"TBTSeg7Decoder", "1 1 2 2 1 15 15", 4},
                          {"TBTBCDDekoder", "3 3 3 3", 4}};
    for (const Case& k : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(k.Class, k.Values).toStdString());
        ComponentBench b(QString::fromLatin1(k.Class));
        b.Start();
        for (const QString& v : QString::fromLatin1(k.Values).split(u' ')) {
            Value(b, v.toInt());
            b.Step();
        }
        for (int j = 0; j < b.C().OutputCount; ++j) EXPECT_EQ(b.Writes(j), k.Writes) << j;
    }
    // A restart writes again, whatever the last run showed.
    ComponentBench b(QStringLiteral("TBTSeg7Decoder"));
    Value(b, 4);
    b.Start();
    b.Step(3);
    b.Stop();
    b.Start();
    b.Step(3);
    EXPECT_EQ(b.Writes(0), 1);
    EXPECT_EQ(HighOutputs(b), QStringLiteral("g f c b"));
}

TEST(Decoders, AnInvertedOutputInvertsItsLine) {
    // A common-anode display: every segment line inverted.
    ComponentBench seg(QStringLiteral("TBTSeg7Decoder"));
    for (TBauteilPin& p : seg.C().Outputs) p.Inverted = true;
    seg.Start();
    EXPECT_EQ(HighOutputs(seg), QString());
    Value(seg, 7);
    seg.Step();
    EXPECT_EQ(HighOutputs(seg), QStringLiteral("g f e d"));
    ComponentBench bcd(QStringLiteral("TBTBCDDekoder"));
    bcd.C().Outputs[9].Inverted = true;  // "D0"
    Value(bcd, 0);
    bcd.Start();
    bcd.Step();
    EXPECT_EQ(HighOutputs(bcd), QString());
    Value(bcd, 5);
    bcd.Step();
    EXPECT_EQ(HighOutputs(bcd), QStringLiteral("D5 D0"));
}
