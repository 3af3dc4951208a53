// The controllers on the fake clock: the P product, the PI integrating in real time within its
// limits and on its interval grid, the PID's derivative spike and reset, the limit order, the
// property page with its apply order, the records and the integral in the side file.
#include <gtest/gtest.h>

#include <algorithm>

#include "ControlBench.h"
#include "components/analog/Controllers.h"
#include "core/services/props/ScriptedHost.h"
#include "core/stream/ValueStream.h"

namespace {

QByteArray Hex(const char* text) {
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

QByteArray FloatBytes(Extended v) {
    QByteArray b(1, char(tag::Extended));
    for (uint8_t x : ext80::encode(v)) b.append(char(x));
    return b;
}

}  // namespace

TEST(PController, ProductInTheSameStep) {
    struct Case {
        Extended SetPoint, Actual;
        std::optional<Extended> KP;
        Extended Y;
    };
    for (const Case& k : {Case{5, 3, 2, 4}, Case{5, 3, std::nullopt, 0}, Case{-1, 1, 0.5, -1}}) {
        ComponentBench b(QStringLiteral("TBT_P_Regler"));
        b.Set(TBT_P_Regler::kSetPoint, k.SetPoint);
        b.Set(TBT_P_Regler::kActual, k.Actual);
        if (k.KP) b.Set(TBT_P_Regler::kKP, *k.KP);
        b.Start();
        b.Step();
        EXPECT_EQ(b.Out(0), k.Y);
    }
}

TEST(PIController, IntegratesInRealTimeWithinItsLimits) {
    // e = 1, KP = 0, KI = 1: one per second of running, whatever the step rate.
    for (int64_t counts : {int64_t(kMs), int64_t(250 * kMs)}) {
        SCOPED_TRACE(counts);
        ComponentBench b(QStringLiteral("TBT_PI_Regler"));
        b.Set(TBT_PI_Regler::kSetPoint, 1);
        b.Set(TBT_PI_Regler::kKI, 1);
        b.Start();
        RunSteps(b, counts, int(10'000 * kMs / counts / 10));  // 1 s
        EXPECT_NEAR(double(b.Out(0)), 1.0, 1e-9);
    }
    // Limited to ±1: stops at 1 and falls at once when e turns, with no wind-up; the PID's
    // integral is held to the same limits (the inputs up to "KI" are the same on both).
    for (const char* cls : {"TBT_PI_Regler", "TBT_PID_Regler"}) {
        SCOPED_TRACE(cls);
        ComponentBench b(QString::fromLatin1(cls));
        auto& pi = b.As<TLimitedController>();
        pi.LowerLimit = -1;
        pi.UpperLimit = 1;
        b.Set(TBT_PI_Regler::kSetPoint, 1);
        b.Set(TBT_PI_Regler::kKI, 1);
        b.Start();
        RunSteps(b, 100 * kMs, 30);
        EXPECT_EQ(b.Out(0), 1.0L);
        EXPECT_EQ(pi.Integral, 1.0L);
        b.Set(TBT_PI_Regler::kSetPoint, -1);
        StepAfter(b, 100 * kMs);
        EXPECT_NEAR(double(b.Out(0)), 0.9, 1e-12);
        // A step without time passed: the integral stays, "Y" = lim(KP × e + I).
        b.Set(TBT_PI_Regler::kKP, 5);
        StepAfter(b, 0);
        EXPECT_EQ(b.Out(0), -1.0L);
        EXPECT_NEAR(double(pi.Integral), 0.9, 1e-12);
    }
}

TEST(PIController, WholeSecondsAndReset) {
    ComponentBench b(QStringLiteral("TBT_PI_Regler"));
    Choose(b, k1s);
    b.Set(TBT_PI_Regler::kSetPoint, 1);
    b.Set(TBT_PI_Regler::kKI, 1);
    b.Start();
    // 300 ms steps: updates at 1.2 s, 2.1 s, 3.0 s on the grid of whole seconds, each weighing
    // the time since the update before, so the integral is the time that passed; the 0.2 s by
    // which the first came late count once, not again in every later update.
    const Trace t = RunSteps(b, 300 * kMs, 10);
    const std::vector<bool> written = {false, false, false, true, false, false, true, false, false, true};
    EXPECT_EQ(t.Written, written);
    EXPECT_NEAR(double(t.Y[3]), 1.2, 1e-12);
    EXPECT_NEAR(double(t.Y[6]), 2.1, 1e-12);
    EXPECT_NEAR(double(t.Y[9]), 3.0, 1e-12);
    // "/RST" low: the integral back to the init value; with an interval nothing is driven.
    b.As<TBT_PI_Regler>().InitValue = 0.25;
    b.Level(QStringLiteral("/RST"), ComponentBench::L);
    const Trace held = RunSteps(b, 2000 * kMs, 2);
    EXPECT_EQ(held.Written, (std::vector<bool>{false, false}));
    EXPECT_EQ(b.As<TBT_PI_Regler>().Integral, 0.25L);
}

TEST(PIDController, DerivativeSpikeLimitAndReset) {
    ComponentBench b(QStringLiteral("TBT_PID_Regler"));
    auto& pid = b.As<TBT_PID_Regler>();
    b.Set(TBT_PID_Regler::kKD, 1);
    b.Set(TBT_PID_Regler::kSetPoint, 0);
    b.Start();
    StepAfter(b, 2 * kMs);
    EXPECT_EQ(b.Out(0), 0.0L);
    b.Set(TBT_PID_Regler::kSetPoint, 1);
    StepAfter(b, 2 * kMs);
    EXPECT_NEAR(double(b.Out(0)), 500.0, 1e-9);  // 1 / h
    StepAfter(b, 2 * kMs);
    EXPECT_EQ(b.Out(0), 0.0L);
    // Without time passed the derivative part keeps its last value.
    b.Set(TBT_PID_Regler::kSetPoint, 3);
    StepAfter(b, 0);
    EXPECT_EQ(b.Out(0), 0.0L);
    StepAfter(b, 4 * kMs);
    EXPECT_NEAR(double(b.Out(0)), 500.0, 1e-9);

    // "/RST" low: the integral restarts from the init value in every step, so the output
    // carries one step's integration at most.
    pid.InitValue = 2;
    b.Set(TBT_PID_Regler::kKD, 0);
    b.Set(TBT_PID_Regler::kKI, 1);
    b.Set(TBT_PID_Regler::kSetPoint, 1);
    b.Level(QStringLiteral("/RST"), ComponentBench::L);
    for (int i = 0; i < 3; ++i) {
        StepAfter(b, 100 * kMs);
        EXPECT_NEAR(double(b.Out(0)), 2.1, 1e-12);
    }
}

TEST(Controllers, LimitUpperThenLower) {
    TBT_PI_Regler pi;
    struct Case {
        Extended Lower, Upper, Z, Limited;
    };
    for (const Case& k : {Case{-1, 1, 5, 1}, Case{-1, 1, -5, -1}, Case{-1, 1, 0.5, 0.5}, Case{2, 1, 0, 2},
                          Case{2, 1, 5, 2}}) {
        pi.LowerLimit = k.Lower;
        pi.UpperLimit = k.Upper;
        EXPECT_EQ(pi.Limit(k.Z), k.Limited);
    }
}

TEST(Controllers, PagesApplyInOrder) {
    struct Case {
        const char* Class;
        const char* Low;
        const char* High;
        const char* Init;  // null: no "Init" row
        bool Filter;
        int Result;
        Extended Lower, Upper, InitValue;
    };
    // clang-format off
    const Case cases[] = {
        {"TBT_PI_Regler", nullptr, nullptr, nullptr, false, mrOk, -1e12L, 1e12L, 0},  // opened and closed
        {"TBT_PI_Regler", "-10", "10", "0,5", false, mrOk, -10, 10, 0.5L},
        {"TBT_PD_Regler", "", "3", nullptr, true, mrOk, 0, 3, 0},
        {"TBT_PID_Regler", "-2", "2", "1", true, mrCancel, -1e12L, 1e12L, 0},
    };
    // clang-format on
    BuildTranslationTable();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Class);
        ScriptedHost host;
        SetSharedPropertyDialog(&host);
        ComponentBench b(QString::fromLatin1(k.Class));
        auto& c = b.As<TLimitedController>();
        QStringList labels;
        host.Script = [&](PropertyPage& page, ScriptedHost&) {
            for (const auto& row : page.Rows()) {
                const auto* heading = dynamic_cast<const TCaptionProp*>(row.get());
                labels << (heading ? heading->Heading() : row->Caption());
            }
            EXPECT_EQ(page.Caption, c.GetUserName());
            page.Get<TComboProp>(QStringLiteral("Abtastrate")).SetItemIndex(k10ms);
            auto& range = page.Get<TRangeProp>(QStringLiteral("Grenze [min/max]"));
            EXPECT_EQ(range.Low, QStringLiteral("-1E+0012"));
            EXPECT_EQ(range.High, QStringLiteral("1E+0012"));
            if (k.Low) range.SetTexts(QString::fromLatin1(k.Low), QString::fromLatin1(k.High));
            if (k.Init) page.Get<TEditProp>(QStringLiteral("Init")).SetText(QString::fromLatin1(k.Init));
            return k.Result;
        };
        EXPECT_EQ(c.ShowProperties(), k.Result);
        SetSharedPropertyDialog(nullptr);
        QStringList expected = {"Abtastrate", "Ausgang", "Grenze [min/max]"};
        if (QByteArray(k.Class) != "TBT_PD_Regler")
            expected << "Integration"
                     << "Init";
        if (k.Filter)
            expected << "Filter"
                     << "Aktivieren"
                     << "Filter fo [Hz]";
        expected << "Optionen"
                 << "Name"
                 << "Zur Laufzeit einstellbar";
        EXPECT_EQ(labels, expected);
        EXPECT_EQ(c.LowerLimit, k.Lower);
        EXPECT_EQ(c.UpperLimit, k.Upper);
        EXPECT_EQ(c.InitValue, k.InitValue);
        // The interval copy is applied whatever the result; after Cancel it holds the old item.
        EXPECT_EQ(c.Interval.Index(), k.Result == mrOk ? k10ms : kMax);
    }
}

TEST(Controllers, Records) {
    // After the base's record: interval, index, then lower, upper, init and the filter as the
    // class has them; read at every version without index correction.
    TFilter defaults;
    ValueWriter filter(StreamKind::Memory);
    defaults.writeToStream(filter);
    const QByteArray head = Hex("81 00 00 00 00 80 00 00") + FloatBytes(-1e12L) + FloatBytes(1e12L);
    struct Case {
        const char* Class;
        QByteArray Own;
    };
    const Case cases[] = {
        {"TBT_PI_Regler", head + FloatBytes(0)},
        {"TBT_PD_Regler", head + filter.Data()},
        {"TBT_PID_Regler", head + FloatBytes(0) + filter.Data()},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Class);
        ComponentBench b(QString::fromLatin1(k.Class));
        ValueWriter own(StreamKind::Memory), base(StreamKind::Memory);
        b.C().SaveToStream(own);
        b.C().TIOBauteil::SaveToStream(base);
        EXPECT_EQ(own.Data().mid(base.Data().size()), k.Own);
    }
    // The P controller: the base's record alone.
    ComponentBench p(QStringLiteral("TBT_P_Regler"));
    ValueWriter own(StreamKind::Memory), base(StreamKind::Memory);
    p.C().SaveToStream(own);
    p.C().TIOBauteil::SaveToStream(base);
    EXPECT_EQ(own.Data(), base.Data());
}

TEST(Controllers, IntegralInTheSideFile) {
    for (const char* cls : {"TBT_PI_Regler", "TBT_PID_Regler"}) {
        SCOPED_TRACE(cls);
        // A new controller starts its first run from 0 even with an init value; a stopped one
        // resumes from the integral it saved.
        ComponentBench b(QString::fromLatin1(cls), 3);
        auto& c = b.As<TLimitedController>();
        c.InitValue = 5;
        b.Set(0, 1);
        b.Set(3, 1);  // KI
        b.Start();
        EXPECT_EQ(c.Integral, 0.0L);
        StepAfter(b, 2000 * kMs);
        EXPECT_NEAR(double(b.Out(0)), 2.0, 1e-12);
        b.Stop();
        EXPECT_EQ(c.Integral, 5.0L);  // the stop runs the start routine again
        EXPECT_TRUE(b.SideFileBytes().contains("Value=2")) << b.SideFileBytes().toStdString();
        b.Start();
        EXPECT_EQ(c.Integral, 2.0L);
    }
}

TEST(Controllers, FilteredDerivativeIsAPulseNotASpike) {
    // KD = 1, a jump of e from 0 to 1 at 1 ms steps: unfiltered the derivative part is 1/h in
    // one step; through the 10 Hz filter a smooth pulse whose area is still the jump.
    struct Case {
        const char* Class;
        int KD;  // input index
        bool Filter;
        double Peak;
    };
    const Case cases[] = {
        {"TBT_PD_Regler", TBT_PD_Regler::kKD, false, 1000},
        {"TBT_PD_Regler", TBT_PD_Regler::kKD, true, 20},
        {"TBT_PID_Regler", TBT_PID_Regler::kKD, true, 20},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.Class) + (k.Filter ? " filtered" : ""));
        ComponentBench b(QString::fromLatin1(k.Class));
        b.As<TLimitedController>().Filter.Active = k.Filter;
        b.Set(k.KD, 1);
        b.Start();
        StepAfter(b, kMs);
        b.Set(0, 1);
        const Trace t = RunSteps(b, kMs, 2000);
        Extended peak = 0, area = 0;
        int rising = 0;
        for (size_t i = 0; i < t.Y.size(); ++i) {
            peak = std::max(peak, t.Y[i]);
            area += t.Y[i] * 0.001L;
            if (i > 0 && t.Y[i] > t.Y[i - 1]) ++rising;
        }
        if (k.Filter) {
            EXPECT_LT(peak, k.Peak);
            EXPECT_GT(rising, 5);  // it builds up over several steps
        } else {
            EXPECT_NEAR(double(peak), k.Peak, 1e-9);
        }
        EXPECT_NEAR(double(area), 1.0, 0.01);
    }
}
