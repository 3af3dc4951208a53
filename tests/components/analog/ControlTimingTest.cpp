// The shared parts of the control components: the 21 sample intervals and their stored bytes,
// the old-index correction, and the low-pass filter (pass-through while off, the smooth rise,
// the bounded result at long steps, switching on during a run, the corner-frequency text).
#include <gtest/gtest.h>

#include <cmath>

#include "components/analog/ControlTiming.h"
#include "components/analog/Integrator.h"
#include "components/analog/TransferElements.h"
#include "core/services/props/ScriptedHost.h"
#include "core/stream/ValueStream.h"
#include "support/ComponentBench.h"

namespace {

QByteArray Hex(const char* text) {
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// The bytes a component writes after the base's record.
QByteArray OwnRecord(TIOBauteil& c) {
    ValueWriter own(StreamKind::Memory);
    c.SaveToStream(own);
    ValueWriter base(StreamKind::Memory);
    c.TIOBauteil::SaveToStream(base);
    return own.Data().mid(base.Data().size());
}

// The base's record of `c` as a file of `version` holds it: before 40 without the run-time
// flag and the name, before 3 also without the inversion flags.
QByteArray BaseRecord(TIOBauteil& c, uint8_t version) {
    const QString name = c.UserName;
    c.UserName.clear();
    ValueWriter w(StreamKind::Memory);
    c.TIOBauteil::SaveToStream(w);
    c.UserName = name;
    QByteArray bytes = w.Data();
    if (version < 40) bytes.chop(1 + 2);  // Boolean, empty short string
    if (version < 3) bytes.chop(c.InputCount + c.OutputCount);
    return bytes;
}

// A record of `className` whose own part is `own`, read at `version`.
std::unique_ptr<TIOBauteil> ReadWithOwnPart(const QString& className, const QByteArray& own,
                                            uint8_t version) {
    std::unique_ptr<TIOBauteil> c = CreateComponent(className);
    ValueReader r(BaseRecord(*c, version) + own, StreamKind::Memory, version);
    c->ReadRecord(r);
    EXPECT_TRUE(r.AtEnd());
    return c;
}

}  // namespace

TEST(SampleInterval, ItemsStoreTheirBytesAndSeconds) {
    // Bytes and seconds as the list gives them; the short intervals are the nearest 6-byte
    // reals to the decimals, not the decimals themselves.
    struct Item {
        const char* Text;
        const char* Bytes;
        Extended Seconds;
    };
    // clang-format off
    const Item items[] = {
        {"Max", "81 00 00 00 00 80", -1}, {"1 ms", "77 8D 97 6E 12 03", 0.001L},
        {"2 ms", "78 8D 97 6E 12 03", 0.002L}, {"5 ms", "79 71 3D 0A D7 23", 0.005L},
        {"10 ms", "7A 71 3D 0A D7 23", 0.01L}, {"20 ms", "7B 71 3D 0A D7 23", 0.02L},
        {"50 ms", "7C CD CC CC CC 4C", 0.05L}, {"100 ms", "7D CD CC CC CC 4C", 0.1L},
        {"200 ms", "7E CD CC CC CC 4C", 0.2L}, {"500 ms", "80 00 00 00 00 00", 0.5L},
        {"1 s", "81 00 00 00 00 00", 1}, {"2 s", "82 00 00 00 00 00", 2},
        {"5 s", "83 00 00 00 00 20", 5}, {"10 s", "84 00 00 00 00 20", 10},
        {"30 s", "85 00 00 00 00 70", 30}, {"1 min", "86 00 00 00 00 70", 60},
        {"2 min", "87 00 00 00 00 70", 120}, {"5 min", "89 00 00 00 00 16", 300},
        {"10 min", "8A 00 00 00 00 16", 600}, {"20 min", "8B 00 00 00 00 16", 1200},
        {"30 min", "8B 00 00 00 00 61", 1800},
    };
    // clang-format on
    ASSERT_EQ(SampleInterval::ControlTexts().size(), 21);
    for (int i = 0; i < 21; ++i) {
        SCOPED_TRACE(items[i].Text);
        EXPECT_EQ(SampleInterval::ControlTexts()[i], QString::fromLatin1(items[i].Text));
        SampleInterval interval;
        interval.Choose(i);
        ValueWriter w(StreamKind::Memory);
        interval.Write(w);
        EXPECT_EQ(w.Data(), Hex(items[i].Bytes) + QByteArray(1, char(i)) + QByteArray(1, 0));
        EXPECT_NEAR(double(interval.Seconds()), double(items[i].Seconds),
                    1e-11 * std::fabs(double(items[i].Seconds)));
        EXPECT_EQ(interval.IsMax(), i == 0);
    }
    SampleInterval oneMs, fiveMs;
    oneMs.Choose(1);
    fiveMs.Choose(3);
    EXPECT_LT(oneMs.Seconds(), 0.001L);
    EXPECT_GT(fiveMs.Seconds(), 0.005L);
}

TEST(SampleInterval, RecordsOfTheElementsAndOldIndices) {
    // A new integrator: "Max", stored as -1, index 0.
    ComponentBench integrator(QStringLiteral("TBTIntegrierer"));
    EXPECT_EQ(OwnRecord(integrator.C()), Hex("81 00 00 00 00 80 00 00"));

    struct Case {
        const char* Class;
        uint8_t Version;
        int16_t StoredIndex;
        int ShownIndex;  // -1: a read error
    };
    const Case cases[] = {
        {"TBTIntegrierer", 2, 3, 10},   {"TBTPT1", 2, 0, 7},   {"TBTDT1", 2, 13, 20},  {"TBTPT2", 3, 3, 3},
        {"TBTIntegrierer", 42, 20, 20}, {"TBTPT1", 2, 14, -1}, {"TBTPT2", 42, 21, -1}, {"TBTDT1", 42, -1, -1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.Class) + " v" + std::to_string(k.Version) + " #" +
                     std::to_string(k.StoredIndex));
        // The value stays as stored whatever the index: here 5 s with any index.
        QByteArray own = Hex("83 00 00 00 00 20");
        own.append(char(k.StoredIndex & 0xFF)).append(char((k.StoredIndex >> 8) & 0xFF));
        if (k.ShownIndex < 0) {
            EXPECT_THROW(ReadWithOwnPart(QString::fromLatin1(k.Class), own, k.Version), StreamError);
            continue;
        }
        std::unique_ptr<TIOBauteil> c = ReadWithOwnPart(QString::fromLatin1(k.Class), own, k.Version);
        auto& block = dynamic_cast<TControlBlock&>(*c);
        EXPECT_EQ(block.Interval.Index(), k.ShownIndex);
        EXPECT_EQ(block.Interval.Seconds(), 5.0L);
    }
}

TEST(Filter, OffPassesTheInputAndKeepsItsStamp) {
    FakeClock clock;
    SetCurrentClock(&clock);
    TFilter f;
    f.Stamp = 1234;
    clock.AdvanceMs(100);
    for (Extended x : {0.0L, 1e30L, -3.25L}) EXPECT_EQ(f.Filtern(x), x);
    EXPECT_EQ(f.Stamp, 1234);
    EXPECT_EQ(f.Stages[3], 0.0L);
    SetCurrentClock(nullptr);
}

TEST(Filter, DefaultRecord) {
    TFilter f;
    ValueWriter w(StreamKind::Memory);
    f.writeToStream(w);
    QByteArray omega(1, char(tag::Extended));
    for (uint8_t b : ext80::encode(2.0L * 3.14159265358979323846264338327950288L * 10.0L))
        omega.append(char(b));
    EXPECT_EQ(w.Data(), Hex("02 01 08") + omega + Hex("02 00 02 04"));
    EXPECT_NEAR(double(f.Omega), 62.83185307179586, 1e-13);

    // Read back: kind, flag, ω, byte field and stage count as written.
    TFilter g;
    g.Kind = 7;
    g.Active = true;
    g.Omega = 3.0L;
    g.ByteField = 9;
    g.StageCount = 2;
    ValueWriter out(StreamKind::Memory);
    g.writeToStream(out);
    TFilter h;
    ValueReader in(out.Data(), StreamKind::Memory, kFormatVersion);
    h.readFromStream(in);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(h.Kind, 7);
    EXPECT_TRUE(h.Active);
    EXPECT_EQ(h.Omega, 3.0L);
    EXPECT_EQ(h.ByteField, 9);
    EXPECT_EQ(h.StageCount, 2);
}

TEST(Filter, ConstantInputAtShortAndLongSteps) {
    // 1 ms steps (0.063 of 1/ω): a smooth fourth-order rise towards 1 that never overshoots.
    // 40 ms steps (2.5 of 1/ω, where one explicit step would swing up) are cut into sub-steps:
    // the same rise, bounded.
    struct Case {
        int StepMs;
        int Steps;
        Extended AtLeast;
    };
    for (const Case& k : {Case{1, 1000, 0.999L}, Case{40, 50, 1.0L}}) {
        SCOPED_TRACE(k.StepMs);
        FakeClock clock;
        SetCurrentClock(&clock);
        TFilter f;
        f.Active = true;
        // What an earlier run left in the stages goes with the reset.
        f.Stages.fill(5.0L);
        f.Reset();
        Extended last = 0.0L;
        for (int i = 0; i < k.Steps; ++i) {
            clock.AdvanceMs(k.StepMs);
            const Extended y = f.Filtern(1.0L);
            EXPECT_GE(y, last);
            EXPECT_LE(y, 1.0L);
            last = y;
        }
        EXPECT_GE(last, k.AtLeast);
        SetCurrentClock(nullptr);
    }
}

TEST(Filter, PageAndSwitchingOnDuringARun) {
    struct Case {
        const char* Text;
        Extended Omega;
    };
    const Case cases[] = {{"0,5", 3.14159265358979323846L}, {"0.5", 3.14159265358979323846L}, {"abc", 0.0L}};
    BuildTranslationTable();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Text);
        ScriptedHost host;
        SetSharedPropertyDialog(&host);
        ComponentBench b(QStringLiteral("TBTDifferenzierer"));
        auto& dif = b.As<TBTDifferenzierer>();
        b.Set(TBTDifferenzierer::kX, 3.0L);
        b.Start();
        b.Time().AdvanceMs(10);
        b.Step();
        b.Time().AdvanceMs(5000);
        host.Script = [&](PropertyPage& page, ScriptedHost&) {
            auto& fo = page.Get<TEditProp>(QStringLiteral("Filter fo [Hz]"));
            EXPECT_EQ(fo.Text, QStringLiteral("10"));
            fo.SetText(QString::fromLatin1(k.Text));
            page.Get<TCheckProp>(QStringLiteral("Aktivieren")).SetChecked(true);
            return mrOk;
        };
        SimRunning = true;
        b.C().ShowProperties();
        SetSharedPropertyDialog(nullptr);
        EXPECT_NEAR(double(dif.Filter.Omega), double(k.Omega), 1e-15);
        // Switched on 5 s after its last step: it starts from the input, not from a jump.
        b.Time().AdvanceMs(10);
        b.Step();
        for (const Extended s : dif.Filter.Stages) EXPECT_EQ(s, 3.0L);
        // With fo = 0 the output stays where it is whatever the input does.
        b.Set(TBTDifferenzierer::kX, 7.0L);
        b.Time().AdvanceMs(10);
        b.Step();
        if (k.Omega == 0.0L)
            EXPECT_EQ(dif.Filter.Stages[3], 3.0L);
        else
            EXPECT_GT(dif.Filter.Stages[0], 3.0L);
        // A new start begins with empty stages.
        b.Stop();
        b.Start();
        for (const Extended s : dif.Filter.Stages) EXPECT_EQ(s, 0.0L);
    }
}
