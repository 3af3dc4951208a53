// Comparator, sample-and-hold, relays and trigger through the bench: the outputs for tables of
// inputs, the held value through a stop and a start in the side file, the trigger's page, hint
// and record against bytes written by hand.
#include <gtest/gtest.h>

#include <optional>

#include "components/analog/Switches.h"
#include "core/services/props/ScriptedHost.h"
#include "core/stream/ValueStream.h"
#include "support/ComponentBench.h"

namespace {

using B = ComponentBench;

// Keeps an unconnected input apart from one driven with 0, so that a table row can test the two
// separately.
void SetOrOpen(B& b, int input, std::optional<Extended> v) {
    if (v)
        b.Set(input, *v);
    else
        b.Level(input, B::Open);
}

}  // namespace

TEST(Comparator, ExactlyOneOutputHigh) {
    struct Case {
        const char* Title;
        std::optional<Extended> A, Bv;
        bool Less, Equal, Greater;
    };
    // Equality is exact: 1 against 1.0000001 differs by only 1e-7 and still counts as less.
    const Case cases[] = {
        {"equal at 2.5", 2.5L, 2.5L, false, true, false},
        {"A open reads 0", std::nullopt, 0, false, true, false},
        {"no tolerance", 1, 1.0000001L, true, false, false},
        {"greater", 3, -3, false, false, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Title);
        // A new bench for each row, so the write counts checked at the end belong to this row's
        // single step.
        B b(QStringLiteral("TBTAnalogVgl"));
        SetOrOpen(b, TBTAnalogVgl::kA, k.A);
        SetOrOpen(b, TBTAnalogVgl::kB, k.Bv);
        b.Start();
        // Holds even for the rows with equal inputs: the comparison is first made in a step, so
        // "exactly one high" is not yet true after the start.
        EXPECT_FALSE(b.High(0) || b.High(1) || b.High(2)) << "all low at start";
        b.Step();
        EXPECT_EQ(b.High(QStringLiteral("A<B")), k.Less);
        EXPECT_EQ(b.High(QStringLiteral("A=B")), k.Equal);
        EXPECT_EQ(b.High(QStringLiteral("A>B")), k.Greater);
        // The outputs that stay low are written as well, once each in the step.
        for (int j = 0; j < 3; ++j) EXPECT_EQ(b.Writes(j), 1);
    }
}

TEST(SampleAndHold, FollowsWhileHldHighAndFreezesWhileLow) {
    B b(QStringLiteral("TBTSample"));
    b.Start();
    EXPECT_EQ(b.Out(0), 0.0L);
    struct Row {
        Extended In;
        int Hold;
        Extended Out;
    };
    // An open hold input acts like a high one, so 1.5 and 2.5 pass through. With hold low, 7 and 8
    // leave the output at 2.5; back at high, it takes the present input, 3, in the same step.
    const Row rows[] = {
        {1.5L, B::Open, 1.5L}, {2.5L, B::H, 2.5L}, {7, B::L, 2.5L}, {8, B::L, 2.5L}, {3, B::H, 3}};
    for (const Row& r : rows) {
        b.Set(TBTSample::kIn, r.In);
        b.Level(TBTSample::kHold, r.Hold);
        b.Step();
        EXPECT_EQ(b.Out(0), r.Out) << "in " << double(r.In);
    }
    // Five steps give five writes: the held value is written again in the two frozen steps.
    EXPECT_EQ(b.Writes(0), 5);
}

TEST(SampleAndHold, HeldValueSurvivesStopAndStart) {
    B b(QStringLiteral("TBTSample"));
    b.Set(TBTSample::kIn, 4.25L);
    b.Start();
    b.Step();
    // The first step took 4.25 with hold open. Now hold goes low and the input moves to 1, so a
    // 4.25 seen later can only be the held value and not the input.
    b.Level(TBTSample::kHold, B::L);
    b.Set(TBTSample::kIn, 1);
    b.Step();
    b.Stop();
    EXPECT_EQ(b.Out(0), 0.0L) << "stop runs the start routine after saving";
    EXPECT_TRUE(b.SideFileBytes().contains("[MAIN.S&H1]"));
    // Checks only the digit before the separator, so the test doesn't depend on how the fraction
    // of 4.25 is written.
    EXPECT_TRUE(b.SideFileBytes().contains("Hold=4")) << b.SideFileBytes().toStdString();
    b.Start();
    EXPECT_EQ(b.Out(0), 4.25L) << "driven at once when the state is read";
    // Hold is still low and the input still 1, so the step must keep the restored value.
    b.Step();
    EXPECT_EQ(b.Out(0), 4.25L);
    // Another designator number finds no state and starts from 0.
    B other(QStringLiteral("TBTSample"), 2);
    // Must come before the start, which reads the state. The bytes hold the section of S&H1, while
    // this component has number 2.
    other.WriteSideFile(b.SideFileBytes());
    // With hold low the output can't follow the input, so it shows the value the run started from.
    other.Level(TBTSample::kHold, B::L);
    other.Start();
    other.Step();
    EXPECT_EQ(other.Out(0), 0.0L);
}

TEST(Relays, RouteBySel) {
    struct Case {
        int Sel;
        Extended A, A0, A1;  // relay with two inputs: "A"; with two outputs: "A0", "A1"
    };
    // An open SEL acts like a high one, hence the first two rows expect the same. High picks the
    // second input, 2, or sends 3 to A1; low picks the first input, 1, or sends 3 to A0. The
    // output not selected reads 0.
    const Case cases[] = {{B::Open, 2, 0, 3}, {B::H, 2, 0, 3}, {B::L, 1, 3, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "SEL " << k.Sel);
        B two(QStringLiteral("TBTRelais"));
        two.Set(TBTRelais::kE0, 1);
        two.Set(TBTRelais::kE1, 2);
        two.Level(TBTRelais::kSelect, k.Sel);
        two.Start();
        two.Step();
        EXPECT_EQ(two.Out(QStringLiteral("A")), k.A);

        B split(QStringLiteral("TBTRelais_2"));
        split.Set(TBTRelais_2::kIn, 3);
        split.Level(TBTRelais_2::kSelect, k.Sel);
        split.Start();
        split.Step();
        EXPECT_EQ(split.Out(QStringLiteral("A0")), k.A0);
        EXPECT_EQ(split.Out(QStringLiteral("A1")), k.A1);
        // Counted over both outputs, so the same check fits either position of SEL.
        EXPECT_EQ(split.Writes(0) + split.Writes(1), 2);
    }
}

TEST(Trigger, HighOnlyAboveTheThreshold) {
    B b(QStringLiteral("TBTTrigger"));
    b.As<TBTTrigger>().Threshold = 2;
    b.Start();
    EXPECT_FALSE(b.High(0));
    // The comparison is strict: 2 equals the threshold and stays low, 2.0001 goes high. The -5
    // after it shows that the output falls again.
    const std::pair<Extended, bool> rows[] = {{2, false}, {2.0001L, true}, {-5, false}, {1e10L, true}};
    for (const auto& [in, high] : rows) {
        b.Set(0, in);
        b.Step();
        EXPECT_EQ(b.High(0), high) << double(in);
    }
    EXPECT_EQ(b.Writes(0), 4);
}

TEST(Trigger, PageHintAndRecord) {
    LanguageScope german(0);
    struct Case {
        const char* Text;
        int Answer;
        Extended Threshold;
        // The threshold as a ten-byte extended number, lowest byte first. 2.5 is 1.25 × 2 and 5 is
        // 1.25 × 4, so their records share the a0 byte and differ only in the exponent, 00 40
        // against 01 40.
        const char* Record;
    };
    // The text is evaluated, not merely parsed: "2,5" takes a decimal comma, "abc" gives 0 and
    // "true" gives 5. The cancelled row must keep the earlier threshold.
    const Case cases[] = {
        {"2,5", mrOk, 2.5L, "00 00 00 00 00 00 00 a0 00 40"},
        {"abc", mrOk, 0, "00 00 00 00 00 00 00 00 00 00"},
        {"true", mrOk, 5, "00 00 00 00 00 00 00 a0 01 40"},
        {"-1", mrCancel, 7, "00 00 00 00 00 00 00 e0 01 40"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Text);
        std::unique_ptr<TIOBauteil> c = CreateComponent(QStringLiteral("TBTTrigger"));
        auto& t = dynamic_cast<TBTTrigger&>(*c);
        // Differs from the result of each accepted row, so an OK that changed nothing would show;
        // for the cancelled row it is the expected value.
        t.Threshold = 7;
        ScriptedHost host;
        SetSharedPropertyDialog(&host);
        host.Script = [&](PropertyPage& page, ScriptedHost&) {
            EXPECT_EQ(page.HelpContext, 18415);
            EXPECT_NE(page.Find(Translate(QStringLiteral("Optionen"))), nullptr);
            // The row is found by its translated label, so the lookup follows the language set
            // above.
            page.Get<TEditProp>(Translate(QStringLiteral("Schwelle"))).SetText(QString::fromLatin1(k.Text));
            return k.Answer;
        };
        c->ShowProperties();
        // Withdrawn in every round, because host lives only as long as the round.
        SetSharedPropertyDialog(nullptr);
        EXPECT_EQ(t.Threshold, k.Threshold);
        ValueWriter own(StreamKind::Memory), base(StreamKind::Memory);
        c->SaveToStream(own);
        c->TIOBauteil::SaveToStream(base);
        // Compares only the bytes this class adds after the base part, here the threshold alone.
        EXPECT_EQ(own.Data().mid(base.Data().size()).toHex(' '), QByteArray(k.Record));
        ValueReader r(own.Data(), StreamKind::Memory, kFormatVersion);
        std::unique_ptr<TIOBauteil> back = CreateComponent(QStringLiteral("TBTTrigger"));
        back->ReadRecord(r);
        EXPECT_TRUE(r.AtEnd());
        EXPECT_EQ(dynamic_cast<TBTTrigger&>(*back).Threshold, k.Threshold);
    }
    B b(QStringLiteral("TBTTrigger"));
    b.As<TBTTrigger>().Threshold = 2.5L;
    // The hint's last line follows a carriage return and shows the threshold with a decimal comma;
    // the text before it is left open.
    EXPECT_TRUE(b.C().GetHint().endsWith(QStringLiteral("\r= 2,5"))) << b.C().GetHint().toStdString();
}
