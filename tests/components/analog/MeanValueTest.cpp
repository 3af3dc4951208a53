// The mean value on the 50 ms tick: the mean while the ring fills and over the last N after,
// the rates in ticks, the record and its rate read back, N brought into range, and the page
// that restarts the averaging.
#include <gtest/gtest.h>

#include "components/analog/MeanValue.h"
#include "core/services/props/ScriptedHost.h"
#include "core/stream/ValueStream.h"
#include "support/ComponentBench.h"

namespace {

QByteArray OwnRecord(const TIOBauteil& c) {
    ValueWriter own(StreamKind::Memory), base(StreamKind::Memory);
    c.SaveToStream(own);
    c.TIOBauteil::SaveToStream(base);
    return own.Data().mid(base.Data().size());
}

std::unique_ptr<TIOBauteil> ReadBack(const TIOBauteil& from, const QByteArray& own) {
    ValueWriter base(StreamKind::Memory);
    from.TIOBauteil::SaveToStream(base);
    std::unique_ptr<TIOBauteil> c = CreateComponent(QStringLiteral("TBTMittelwert"));
    ValueReader r(base.Data() + own, StreamKind::Memory, kFormatVersion);
    c->ReadRecord(r);
    EXPECT_TRUE(r.AtEnd());
    return c;
}

// The ticks from the start to the first sample and between samples: "E" rises with every
// tick, so every sample changes "A".
std::pair<int, int> SampleTicks(ComponentBench& b) {
    int tick = 0;
    b.Set(0, 0);
    b.Start();
    auto ticksToSample = [&] {
        const Extended before = b.Out(0);
        int n = 0;
        while (b.Out(0) == before && n < 100000) {
            b.Set(0, ++tick);
            b.Tick();
            ++n;
        }
        return n;
    };
    const int first = ticksToSample();
    const int next = ticksToSample();
    b.Stop();
    return {first, next};
}

}  // namespace

TEST(MeanValue, MeansOverTheSamples) {
    struct Case {
        const char* Title;
        int N;
        std::vector<Extended> E;  // one per sample
        std::vector<Extended> A;
    };
    const Case cases[] = {
        {"N = 5, samples 1 to 6", 5, {1, 2, 3, 4, 5, 6}, {1, 1.5, 2, 2.5, 3, 4}},
        {"N = 2, E jumping from 0 to 4", 2, {0, 0, 4, 4, 4}, {0, 0, 2, 4, 4}},
        {"N = 3 wraps twice", 3, {3, 6, 9, 12, 15, 18, 21}, {3, 4.5, 6, 9, 12, 15, 18}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Title);
        ComponentBench b(QStringLiteral("TBTMittelwert"));
        b.As<TBTMittelwert>().N = k.N;
        b.Set(0, 7);
        b.Start();
        // Right after the start "A" is "E".
        EXPECT_EQ(b.Out(0), 7.0L);
        std::vector<Extended> a;
        for (Extended e : k.E) {
            b.Set(0, e);
            // "0.1 s": the first sample one tick after the start, then every second tick.
            b.Tick(a.empty() ? 1 : 2);
            a.push_back(b.Out(0));
        }
        EXPECT_EQ(a, k.A);
    }
}

TEST(MeanValue, RatesInTicks) {
    struct Case {
        int Rate;
        int Ticks;
    };
    BuildTranslationTable();
    for (const Case& k : {Case{0, 2}, Case{2, 10}, Case{5, 100}, Case{13, 36000}}) {
        SCOPED_TRACE(k.Rate);
        ScriptedHost host;
        SetSharedPropertyDialog(&host);
        host.Script = [&](PropertyPage& page, ScriptedHost&) {
            auto& combo = page.Get<TComboProp>(QStringLiteral("Abtastrate"));
            EXPECT_EQ(combo.Items.size(), 14);
            EXPECT_EQ(combo.Items.first(), QStringLiteral("0.1 s"));
            EXPECT_EQ(combo.Items.last(), QStringLiteral("30 min"));
            combo.SetItemIndex(k.Rate);
            return mrOk;
        };
        ComponentBench b(QStringLiteral("TBTMittelwert"));
        b.C().ShowProperties();
        SetSharedPropertyDialog(nullptr);
        EXPECT_EQ(SampleTicks(b), std::make_pair(1, k.Ticks));
        // Saved and read again: the stored interval gives the same rate without the page.
        std::unique_ptr<TIOBauteil> copy = ReadBack(b.C(), OwnRecord(b.C()));
        EXPECT_EQ(dynamic_cast<TBTMittelwert&>(*copy).TicksPerSample, k.Ticks);
        EXPECT_EQ(dynamic_cast<TBTMittelwert&>(*copy).RateIndex, k.Rate);
    }
}

TEST(MeanValue, RecordAndItsRanges) {
    ComponentBench b(QStringLiteral("TBTMittelwert"));
    const QByteArray def = QByteArray::fromHex("7DCDCCCCCC4C00000202");
    EXPECT_EQ(OwnRecord(b.C()), def);
    struct Case {
        const char* Title;
        QByteArray Own;
        int N;  // -1: a read error
    };
    const Case cases[] = {
        {"N above the ring", QByteArray::fromHex("7DCDCCCCCC4C000004") + QByteArray::fromHex("88130000"),
         1000},
        {"N below 2", QByteArray::fromHex("7DCDCCCCCC4C00000200"), 2},
        {"rate 14 does not exist", QByteArray::fromHex("7DCDCCCCCC4C0E000202"), -1},
        {"negative rate", QByteArray::fromHex("7DCDCCCCCC4CFFFF0202"), -1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Title);
        if (k.N < 0) {
            EXPECT_THROW(ReadBack(b.C(), k.Own), StreamError);
            continue;
        }
        std::unique_ptr<TIOBauteil> copy = ReadBack(b.C(), k.Own);
        EXPECT_EQ(dynamic_cast<TBTMittelwert&>(*copy).N, k.N);
    }
}

TEST(MeanValue, PageRestartsTheAveragingWhileRunning) {
    BuildTranslationTable();
    ScriptedHost host;
    SetSharedPropertyDialog(&host);
    ComponentBench b(QStringLiteral("TBTMittelwert"));
    b.Set(0, 2);
    b.Start();
    b.Tick(3);
    b.Set(0, 8);
    b.Tick(2);
    EXPECT_EQ(b.Out(0), 5.0L);
    host.Script = [&](PropertyPage& page, ScriptedHost&) {
        auto& n = page.Get<TSpinProp>(QStringLiteral("Anzahl der Messwerte zur Bildung des Mittelwertes"));
        EXPECT_EQ(n.Value, 2);
        n.SetValue(4);
        return mrOk;
    };
    b.C().ShowProperties();
    SetSharedPropertyDialog(nullptr);
    EXPECT_EQ(b.As<TBTMittelwert>().N, 4);
    EXPECT_EQ(b.Out(0), 8.0L);
    b.Set(0, 4);
    b.Tick();
    EXPECT_EQ(b.Out(0), 4.0L);  // the first sample of the new averaging alone
}
