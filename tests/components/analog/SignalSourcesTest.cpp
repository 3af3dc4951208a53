// Amplifier, gain, offset, random source and supply through the bench: the amplifier's clamps,
// the gain and offset pages with their texts and records, the random source's fifth-step
// rhythm, ranges, binary outputs and their names through the page and a reload, and the supply
// that drives only at start and stop.
#include <gtest/gtest.h>

#include "components/analog/SignalSources.h"
#include "core/services/props/ScriptedHost.h"
#include "core/stream/ValueStream.h"
#include "support/ComponentBench.h"

namespace {

using B = ComponentBench;

// Saves the component twice, once through the virtual call and once through the qualified base
// call, and cuts off as many leading bytes as the base wrote. This holds only while a component
// writes its base record first and its own fields after it.
QByteArray OwnRecord(const TIOBauteil& c) {
    ValueWriter own(StreamKind::Memory), base(StreamKind::Memory);
    c.SaveToStream(own);
    c.TIOBauteil::SaveToStream(base);
    return own.Data().mid(base.Data().size());
}

// Takes the path of a project file: the class name picks the new component, which then reads the
// saved bytes. The end check fails when the reader takes fewer bytes than the writer put out, so
// the two must change together.
std::unique_ptr<TIOBauteil> ReadBack(const TIOBauteil& from) {
    ValueWriter w(StreamKind::Memory);
    from.SaveToStream(w);
    std::unique_ptr<TIOBauteil> c = CreateComponent(QString::fromLatin1(from.ClassName()));
    ValueReader r(w.Data(), StreamKind::Memory, kFormatVersion);
    c->ReadRecord(r);
    EXPECT_TRUE(r.AtEnd());
    return c;
}

// The names come in pin order, so a digital source lists its highest bit first.
QString OutputNames(const TIOBauteil& c) {
    QStringList names;
    for (const TBauteilPin& p : c.Outputs) names << p.Name();
    return names.join(u' ');
}

// Runs the random page with the given mode (0 analogue, 1 digital) and range.
void RandomPage(TIOBauteil& c, int mode, int minimum, int maximum, int answer = mrOk) {
    // The host lives on this stack frame, so the shared dialog pointer is set back to null before
    // the function returns.
    ScriptedHost host;
    SetSharedPropertyDialog(&host);
    // The script runs inside ShowProperties and stands in for the user: it fills the controls, and
    // its return value is the button that closes the page.
    host.Script = [&](PropertyPage& page, ScriptedHost&) {
        page.Get<TComboProp>(Translate(QStringLiteral("Ausgang"))).SetItemIndex(mode);
        page.Get<TSpinProp>(Translate(QStringLiteral("Bereich")) + QStringLiteral(" [min]")).SetValue(minimum);
        page.Get<TSpinProp>(Translate(QStringLiteral("Bereich")) + QStringLiteral(" [max]")).SetValue(maximum);
        EXPECT_EQ(page.Find(Translate(QStringLiteral("Optionen"))), nullptr);
        return answer;
    };
    c.ShowProperties();
    SetSharedPropertyDialog(nullptr);
}

// The digital outputs read as a number, "B0" the lowest bit.
int64_t Bits(const ComponentBench& b, const TIOBauteil& c) {
    int64_t r = 0;
    // Output 0 is the highest bit, as each further output doubles what was read before. Four
    // outputs high, high, high, low give 1, 3, 7 and then 14.
    for (int i = 0; i < c.OutputCount; ++i) r = r * 2 + (b.High(i) ? 1 : 0);
    return r;
}

}  // namespace

TEST(Amplifier, OffsetPlusInputTimesGainWithinItsClamps) {
    struct Case {
        const char* Title;
        std::optional<Extended> In, A, Off;
        Extended Out;
    };
    // Each clamp has a case that would come out differently without it. An input of 1e30 with gain
    // 1e-10 is first held to 1e20 and gives 1e10; unclamped it would give 1e20.
    const Case cases[] = {
        {"2 * 3 + 1", 2, 3, 1, 7},
        {"the gain is held to 1e12", 2, 1e15L, 1, 2e12L + 1},
        {"the output is held to 1e20", 1e30L, 1, 0, 1e20L},
        {"a negative output too", -1e30L, 1, 0, -1e20L},
        {"the input is held to 1e20 before the gain", 1e30L, 1e-10L, 0, 1e10L},
        {"the offset is held to 1e20", 0, 0, -1e25L, -1e20L},
        {"all unconnected", std::nullopt, std::nullopt, std::nullopt, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Title);
        ComponentBench b(QStringLiteral("TBTVerstaerker"));
        // An empty optional leaves its input unconnected, which is not the same as setting it to
        // 0.
        if (k.In) b.Set(TBTVerstaerker::kIn, *k.In);
        if (k.A) b.Set(TBTVerstaerker::kGain, *k.A);
        if (k.Off) b.Set(TBTVerstaerker::kOffset, *k.Off);
        // A value other than 0 is put on the output first, so the 0 read after the start must come
        // from the start itself.
        b.C().Outputs[0].Value = 3;
        b.Start();
        EXPECT_EQ(b.Out(QStringLiteral("Out")), 0.0L);
        b.Step(2);
        EXPECT_EQ(b.Out(0), k.Out);
        // Two steps give a count of two: one write per step, with the reset at the start not
        // counted.
        EXPECT_EQ(b.Writes(0), 2);
    }
}

TEST(GainAndOffset, PageTextsStepsAndRecords) {
    BuildTranslationTable();
    struct Case {
        const char* Class;
        const char* Row;
        const char* Text;
        Extended Factor;
        Extended In, Out;
        const char* Hint;
    };
    // Comma and point are both accepted as decimal separator, while the hint shows a comma. Text
    // that is no number counts as 0, and "true" as 5. The outputs follow from the factor: 4 * 2.5
    // = 10 for the gain, 4 - 1.5 = 2.5 for the offset.
    const Case cases[] = {
        {"TBTGain", "Verstärkung", "2,5", 2.5L, 4, 10, "\r= 2,5"},
        {"TBTGain", "Verstärkung", "abc", 0.0L, 4, 0, "\r= 0"},
        {"TBTOffset", "Offset", "-1.5", -1.5L, 4, 2.5L, "\r= -1,5"},
        {"TBTOffset", "Offset", "true", 5.0L, 1, 6, "\r= 5"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Text);
        ComponentBench b(QString::fromLatin1(k.Class));
        ScriptedHost host;
        SetSharedPropertyDialog(&host);
        // Cancel: the text is applied whatever the result, and it still holds the old value.
        host.Script = [&](PropertyPage& page, ScriptedHost&) {
            EXPECT_NE(page.Find(Translate(QStringLiteral("Optionen"))), nullptr);
            return mrCancel;
        };
        const Extended before = dynamic_cast<TBTFixedFactor&>(b.C()).Factor;
        b.C().ShowProperties();
        EXPECT_EQ(dynamic_cast<TBTFixedFactor&>(b.C()).Factor, before);
        host.Script = [&](PropertyPage& page, ScriptedHost&) {
            page.Get<TEditProp>(QString::fromUtf8(k.Row)).Text = QString::fromLatin1(k.Text);
            return mrOk;
        };
        b.C().ShowProperties();
        SetSharedPropertyDialog(nullptr);
        EXPECT_EQ(dynamic_cast<TBTFixedFactor&>(b.C()).Factor, k.Factor);
        EXPECT_TRUE(b.C().GetHint().endsWith(QString::fromLatin1(k.Hint))) << b.C().GetHint().toStdString();
        b.Set(0, k.In);
        b.Start();
        // The input is already set here, but the output stays 0 until the first step computes it.
        EXPECT_EQ(b.Out(0), 0.0L);
        b.Step();
        EXPECT_EQ(b.Out(0), k.Out);
        std::unique_ptr<TIOBauteil> copy = ReadBack(b.C());
        EXPECT_EQ(dynamic_cast<TBTFixedFactor&>(*copy).Factor, k.Factor);
    }
    // The defaults as Floats: gain 1, offset 0.
    EXPECT_EQ(OwnRecord(*CreateComponent(QStringLiteral("TBTGain"))), QByteArray::fromHex("05 00000000000000 80 FF3F"));
    EXPECT_EQ(OwnRecord(*CreateComponent(QStringLiteral("TBTOffset"))), QByteArray::fromHex("0500000000000000000000"));
}

TEST(Random, NewValueEveryFifthStepFromTheClockSeed) {
    ComponentBench b(QStringLiteral("TBTRandom"));
    b.Time().AdvanceMs(1234);
    // -7 lies outside the range of 0 to 1 checked below, so an untouched output cannot be mistaken
    // for a drawn value.
    b.C().Outputs[0].Value = -7;
    b.Start();
    std::vector<Extended> values;
    for (int step = 1; step <= 20; ++step) {
        b.Step();
        // Nothing written in the first four steps: the output keeps what it had.
        if (step < 5) {
            EXPECT_EQ(b.Out(QStringLiteral("A")), -7.0L);
        }
        // Integer division gives the expected count: 0 up to step 4, 1 from step 5 to 9, and 4 at
        // step 20. So four values are collected.
        EXPECT_EQ(b.Writes(0), step / 5) << step;
        if (step % 5 == 0) values.push_back(b.Out(0));
    }
    for (Extended v : values) {
        EXPECT_GE(v, 0.0L);
        EXPECT_LT(v, 1.0L);
    }
    EXPECT_NE(values[0], values[1]);
    // The stop seeds anew and clears the counter without touching the output; a start at the
    // same clock reading draws the same values again.
    b.Step(3);
    // The three steps before this stop end partway through a group of five, so the counter has
    // something to clear.
    b.Stop();
    EXPECT_EQ(b.As<TBTRandom>().StepCounter, 0);
    EXPECT_EQ(b.Out(0), values.back());
    b.Start();
    b.Step(5);
    EXPECT_EQ(b.Out(0), values[0]);
    // Another start time, another sequence.
    b.Time().AdvanceMs(1);
    b.Start();
    b.Step(5);
    EXPECT_NE(b.Out(0), values[0]);
}

TEST(Random, AnalogueRangeIsTheAbsoluteSpanFromTheMinimum) {
    BuildTranslationTable();
    ComponentBench b(QStringLiteral("TBTRandom"));
    // The minimum is above the maximum on purpose. The span is |2 - 5| = 3 and is laid upwards
    // from 5, so values fall from 5 up to but not including 8, while the hint shows the two
    // numbers as entered.
    RandomPage(b.C(), 0, 5, 2);
    EXPECT_EQ(b.C().GetHint().section(u'\r', -1), QStringLiteral("5...2"));
    b.Start();
    // Both start values lie beyond the opposite end of the range, so the first draw replaces each
    // of them.
    Extended low = 9, high = 0;
    for (int i = 0; i < 200; ++i) {
        b.Step(5);
        low = std::min(low, b.Out(0));
        high = std::max(high, b.Out(0));
    }
    EXPECT_GE(low, 5.0L);
    EXPECT_LT(high, 8.0L);
    // Each half-unit band at the ends is a sixth of the span. 200 even draws miss one of them with
    // a chance of (5/6)^200, about 1e-16.
    EXPECT_LT(low, 5.5L);
    EXPECT_GT(high, 7.5L);
}

TEST(Random, DigitalOutputsFollowTheMaximum) {
    BuildTranslationTable();
    struct Case {
        int Maximum;
        const char* Names;
    };
    // There are as many outputs as the maximum has binary digits: 255 needs eight, 256 needs nine.
    // A negative maximum still leaves one output.
    const Case cases[] = {
        {255, "B7 B6 B5 B4 B3 B2 B1 B0"},
        {256, "B8 B7 B6 B5 B4 B3 B2 B1 B0"},
        {1, "B0"},
        {-5, "B0"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Maximum);
        ComponentBench b(QStringLiteral("TBTRandom"));
        RandomPage(b.C(), 1, 0, k.Maximum);
        EXPECT_EQ(OutputNames(b.C()), QString::fromLatin1(k.Names));
        EXPECT_TRUE(b.C().GetHint().endsWith(QStringLiteral("\rdigital")));
        // Saved and read back: the record's mode names the outputs the base record counted.
        std::unique_ptr<TIOBauteil> copy = ReadBack(b.C());
        EXPECT_EQ(OutputNames(*copy), QString::fromLatin1(k.Names));
    }
    // Back to analogue: one output "A".
    ComponentBench b(QStringLiteral("TBTRandom"));
    // The digital setting comes first so that the return to analogue has eight outputs to reduce
    // to one.
    RandomPage(b.C(), 1, 0, 255);
    RandomPage(b.C(), 0, 0, 255);
    EXPECT_EQ(OutputNames(b.C()), QStringLiteral("A"));
}

TEST(Random, DigitalValuesCoverTheRange) {
    BuildTranslationTable();
    ComponentBench b(QStringLiteral("TBTRandom"));
    RandomPage(b.C(), 1, 0, 255);
    // The page has changed the number of outputs, so the bench is wired again before the start.
    b.Rewire();
    b.Start();
    std::vector<int> seen(256, 0);
    // With 5000 even draws, a given one of the 256 values is missed with a chance of about 3e-9,
    // so all of them can be expected to turn up.
    for (int i = 0; i < 5000; ++i) {
        b.Step(5);
        const int64_t r = Bits(b, b.C());
        // These two are ASSERTs because the value is used as an index into the 256 counters right
        // after; an EXPECT would carry on and index out of bounds.
        ASSERT_GE(r, 0);
        ASSERT_LE(r, 255);
        ++seen[size_t(r)];
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 0), 0);
}

TEST(Random, NegativeNumbersGiveTheirTwosComplement) {
    // min = max: the one value of the range. Four outputs show its low four bits.
    struct Case {
        int Value;
        int64_t Bits;
    };
    for (const Case& k : {Case{-1, 0xF}, Case{-2, 0xE}, Case{-8, 0x8}, Case{3, 0x3}}) {
        SCOPED_TRACE(k.Value);
        ComponentBench b(QStringLiteral("TBTRandom"));
        TBTRandom& r = b.As<TBTRandom>();
        // The fields are set directly instead of through the page, so the number of outputs has to
        // be set by hand below. For -2 the low four bits are 1110, read back as 0xE.
        r.Digital = true;
        r.Minimum = r.Maximum = k.Value;
        b.C().SetOutputCount(4);
        b.Rewire();
        b.Start();
        b.Step(5);
        EXPECT_EQ(Bits(b, b.C()), k.Bits);
    }
}

TEST(Random, RecordIsModeAndRange) {
    ComponentBench b(QStringLiteral("TBTRandom"));
    EXPECT_EQ(OwnRecord(b.C()), QByteArray::fromHex("08 0200 0201"));
    TBTRandom& r = b.As<TBTRandom>();
    r.Digital = true;
    // -3 fits into one signed byte and 1000 does not, so this record is one byte longer than the
    // default one.
    r.Minimum = -3;
    r.Maximum = 1000;
    EXPECT_EQ(OwnRecord(b.C()), QByteArray::fromHex("09 02FD 03E803"));
}

TEST(Vcc, DrivesAtStartAndStopOnly) {
    for (bool inverted : {false, true}) {
        SCOPED_TRACE(inverted);
        ComponentBench b(QStringLiteral("TBTVcc"));
        b.C().Outputs[0].Inverted = inverted;
        // An inverted supply drives 0 instead of 5.
        const Extended level = inverted ? 0.0L : 5.0L;
        b.C().Outputs[0].Value = 2;
        b.Start();
        EXPECT_EQ(b.Out(0), level);
        // The output is set to 2 again, a value the supply never drives, so the level read after
        // the stop must have been written by the stop.
        b.C().Outputs[0].Value = 2;
        b.Step(3);
        EXPECT_EQ(b.Writes(0), 0);
        b.Stop();
        EXPECT_EQ(b.Out(0), level);
    }
    // The other components here append their setting to the hint after a carriage return; the
    // supply's hint has no such line.
    EXPECT_FALSE(CreateComponent(QStringLiteral("TBTVcc"))->GetHint().contains(u'\r'));
}
