// The A/D and D/A converters through the bench: codes from values with clamping and rounding
// to the even code, values from codes with open and inverted inputs, the step fixed at the
// start, the page with its resolution and range, the hint, and the record against bytes
// written by hand.
#include <gtest/gtest.h>

#include <cmath>

#include "components/analog/Converters.h"
#include "core/services/props/ScriptedHost.h"
#include "core/stream/ValueStream.h"
#include "support/ComponentBench.h"

namespace {

using B = ComponentBench;

// Saves the component twice, once through its own override and once through the qualified base
// call, which bypasses virtual dispatch, then cuts the base's length off the front. This works
// only while the override writes the base part first and at the same length.
QByteArray OwnRecord(const TIOBauteil& c) {
    ValueWriter own(StreamKind::Memory), base(StreamKind::Memory);
    c.SaveToStream(own);
    c.TIOBauteil::SaveToStream(base);
    return own.Data().mid(base.Data().size());
}

// The A/D converter's outputs as a number, "D0" the lowest bit.
int Code(const ComponentBench& b, int bits) {
    // Pins are looked up by name because the A/D converter's output indices run from the highest
    // bit down, so an index used as bit number would give the code mirrored. The caller passes the
    // same bit count it configured.
    int code = 0;
    for (int k = 0; k < bits; ++k)
        if (b.High(QStringLiteral("D%1").arg(k))) code |= 1 << k;
    return code;
}

// SetBits also changes the number of pins, so a test that picks a new resolution calls Rewire
// before it drives or reads them. Tests that stay at the default of 8 bits can leave that out.
void Configure(TBTConverter& c, int bits, Extended minimum, Extended maximum) {
    c.SetBits(bits);
    c.Minimum = minimum;
    c.Maximum = maximum;
}

// Runs the converter's page: resolution (when offered), the range texts, the answer.
void ConverterPage(TIOBauteil& c, std::optional<int> bits, const QString& low, const QString& high,
                   int answer = mrOk) {
    LanguageScope german(0);
    ScriptedHost host;
    // The shared dialog now points at a local host, so it has to be set back to null before this
    // function returns. The script captures its locals by reference and runs inside
    // ShowProperties, while they are still alive.
    SetSharedPropertyDialog(&host);
    host.Script = [&](PropertyPage& page, ScriptedHost&) {
        EXPECT_EQ(page.HelpContext, c.HelpContext);
        const QString resolution = Translate(QStringLiteral("Auflösung")) + QStringLiteral(" [bit]");
        // Without a bit count the row isn't merely left alone: the script checks that the page
        // doesn't offer it.
        if (bits)
            page.Get<TSpinProp>(resolution).SetValue(*bits);
        else
            EXPECT_EQ(page.Find(resolution), nullptr);
        page.Get<TRangeProp>(Translate(QStringLiteral("Bereich")) + QStringLiteral(" [min/max]"))
            .SetTexts(low, high);
        return answer;
    };
    c.ShowProperties();
    SetSharedPropertyDialog(nullptr);
}

}  // namespace

TEST(ADC, CodesFromValuesClampedAndRoundedToEven) {
    struct Case {
        int Bits;
        Extended Min, Max, In;
        int Code;
    };
    // The code is (input - min) / step with step = (max - min) / (2^bits - 1). For 8 bits over
    // 0..5, 1.0 / (5 / 255) = 51; for 4 bits over -10..5 the step is 1, so -9 gives 1. The 2-bit
    // rows also have a step of 1, which puts 0.5, 1.5 and 2.5 exactly on ties: they go to 0, 2 and
    // 2.
    const Case cases[] = {
        {8, 0, 5, 1.0L, 51},
        {8, 0, 5, 5, 255},
        {8, 0, 5, 7, 255},
        {8, 0, 5, -1, 0},
        {2, 0, 3, 1.4L, 1},
        {2, 0, 3, 1.6L, 2},
        {2, 0, 3, 0.5L, 0},
        {2, 0, 3, 1.5L, 2},
        {2, 0, 3, 2.5L, 2},
        {4, -10, 5, -9, 1},
        {16, 0, 65535, 40000, 40000},
        // With min = max there is no step: the code is 0 whatever the input.
        {8, 2, 2, 3, 0},
        {8, 2, 2, 1, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.Bits << " bits, " << double(k.Min) << ".." << double(k.Max)
                                        << ", in " << double(k.In));
        B b(QStringLiteral("TBTADC"));
        Configure(b.As<TBTConverter>(), k.Bits, k.Min, k.Max);
        // The pins have changed with the resolution, so the bench is connected again before the
        // input is set.
        b.Rewire();
        b.Set(0, k.In);
        b.Start();
        b.Step();
        EXPECT_EQ(Code(b, k.Bits), k.Code);
        for (int j = 0; j < k.Bits; ++j) EXPECT_EQ(b.Writes(j), 1) << "every output in every step";
    }
}

TEST(ADC, D0IsTheTopOutputAndOpenInputReadsZero) {
    B b(QStringLiteral("TBTADC"));
    b.Set(0, 1.0L);
    b.Start();
    b.Step();
    // 51 = 0011 0011: D0, D1, D4, D5; output 7 (drawn at the top) is "D0".
    EXPECT_EQ(b.C().Outputs[7].Name(), QStringLiteral("D0"));
    EXPECT_EQ(b.C().Outputs[0].Name(), QStringLiteral("D7"));
    const bool expected[8] = {false, false, true, true, false, false, true, true};  // D7 .. D0
    for (int j = 0; j < 8; ++j) EXPECT_EQ(b.High(j), expected[j]) << "output " << j;
    // An open input counts as the value 0, which is code 0 here because the range starts at 0.
    b.Level(0, B::Open);
    b.Step();
    EXPECT_EQ(Code(b, 8), 0);
}

TEST(ADC, StepIsFixedAtStartWhileRangeActsAtOnce) {
    B b(QStringLiteral("TBTADC"));
    auto& c = b.As<TBTConverter>();
    b.Set(0, 2.0L);
    b.Start();
    b.Step();
    // 2 / (5 / 255) = 102.
    EXPECT_EQ(Code(b, 8), 102);
    // Moved by 1 while running: the offset and the clamp follow, the step of 5/255 stays.
    c.Minimum = 1;
    c.Maximum = 2;
    b.Step();
    // With the old step, (2 - 1) / (5 / 255) = 51. A step recomputed from the new range would
    // already give 255 here.
    EXPECT_EQ(Code(b, 8), 51);
    b.Set(0, 4.0L);
    b.Step();
    EXPECT_EQ(Code(b, 8), 51) << "clamped to the new max";
    b.Stop();
    b.Start();
    b.Step();
    // The input is still 4 and clamped to 2, so with the new step of 1 / 255 the code is (2 - 1) *
    // 255 = 255.
    EXPECT_EQ(Code(b, 8), 255) << "the next start divides the new range";
}

TEST(ADC, ARangeChangedWhileRunningTakesTheLowBitsOfCodesBeyond64Bits) {
    B b(QStringLiteral("TBTADC"));
    auto& c = b.As<TBTConverter>();
    Configure(c, 8, 0, 255);  // a step of exactly 1 from the start on
    b.Start();
    // Raised only after the start: the clamp then lets huge inputs through while the step stays 1,
    // so the code before masking is the input itself. The 64-bit mantissa of an 80-bit value holds
    // 2^63 + 7 and 2^64 - 1 exactly, which a double could not.
    c.Maximum = 1e30L;
    const struct {
        Extended value;
        int code;
    } cases[] = {
        {9223372036854775807.0L + 8.0L, 7},  // 2^63 + 7: just beyond a signed 64-bit number
        {18446744073709551615.0L, 255},      // 2^64 - 1
        {1e29L, 0},                          // its low bits are zeros
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(double(k.value));
        b.Set(0, k.value);
        b.Step();
        EXPECT_EQ(Code(b, 8), k.code);
    }
}

TEST(DAC, ValuesFromCodes) {
    struct Case {
        const char* Title;
        int Bits;
        Extended Min, Max;
        std::vector<int> Levels;  // D0 first
        Extended Out;
    };
    // The expected values are written as code * step + min in extended precision because they are
    // compared for exact equality. D0 and D7 high make code 1 + 128 = 129.
    const Case cases[] = {
        {"D0 and D7 high", 8, 0, 5, {B::H, B::L, B::L, B::L, B::L, B::L, B::L, B::H}, 129 * (5.0L / 255) + 0},
        {"all open read high",
         8,
         0,
         5,
         {B::Open, B::Open, B::Open, B::Open, B::Open, B::Open, B::Open, B::Open},
         5},
        {"all low", 8, 0, 5, {B::L, B::L, B::L, B::L, B::L, B::L, B::L, B::L}, 0},
        {"code 0 of -10..10", 2, -10, 10, {B::L, B::L}, -10},
        {"code 1 of -10..10", 2, -10, 10, {B::H, B::L}, 1 * (20.0L / 3) - 10},
        {"code 2 of -10..10", 2, -10, 10, {B::L, B::H}, 2 * (20.0L / 3) - 10},
        {"code 3 of -10..10", 2, -10, 10, {B::H, B::H}, 3 * (20.0L / 3) - 10},
        {"min = max", 4, 3, 3, {B::H, B::H, B::H, B::H}, 3},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Title);
        B b(QStringLiteral("TBTDAC"));
        Configure(b.As<TBTConverter>(), k.Bits, k.Min, k.Max);
        b.Rewire();
        // The D/A inputs are numbered from D0 upwards, the reverse of the A/D outputs, so the list
        // index serves directly as the pin index.
        for (size_t i = 0; i < k.Levels.size(); ++i) b.Level(int(i), k.Levels[i]);
        b.Start();
        b.Step();
        EXPECT_EQ(b.Out(QStringLiteral("A")), k.Out);
    }
    // Ties the formula used in the first case to a plain decimal number; no converter is involved.
    EXPECT_NEAR(double(129 * 5.0L / 255), 2.5294117647058822, 1e-12);
}

TEST(DAC, AnInvertedInputCountsHighWhenItsSourceIsLow) {
    B b(QStringLiteral("TBTDAC"));
    Configure(b.As<TBTConverter>(), 2, 0, 3);
    b.Rewire();
    b.Level(0, B::L);
    b.Level(1, B::L);
    b.Invert(0);
    b.Start();
    b.Step();
    // Both sources are low, so the inversion alone sets bit 0: code 1 at a step of 3 / 3 = 1.
    // Without it the output would be 0.
    EXPECT_EQ(b.Out(0), 1.0L);
}

TEST(Converters, PageSetsResolutionAndRangeWhateverTheResult) {
    for (const char* cls : {"TBTADC", "TBTDAC"}) {
        SCOPED_TRACE(cls);
        B b(QString::fromLatin1(cls));
        auto& c = b.As<TBTConverter>();
        ConverterPage(c, 4, QStringLiteral("-1"), QStringLiteral("2,5"));
        EXPECT_EQ(c.Bits(), 4);
        EXPECT_EQ(c.Minimum, -1.0L);
        EXPECT_EQ(c.Maximum, 2.5L);
        // The resolution shows in the pins on the digital side: outputs for the A/D converter,
        // inputs for the D/A converter.
        const auto& pins = QString::fromLatin1(cls) == u"TBTADC" ? c.Outputs : c.Inputs;
        ASSERT_EQ(pins.size(), 4u);
        // The hint ends with the range and then the code range in hex, whose top is 2^bits - 1, so
        // 4 bits give 000F.
        EXPECT_TRUE(c.GetHint().endsWith(QStringLiteral("\r-1 ... 2,5\r0000h ... 000Fh")))
            << c.GetHint().toStdString();
        // The copies still hold the component's values after Cancel.
        ConverterPage(c, 16, QStringLiteral("abc"), QStringLiteral("10"), mrCancel);
        EXPECT_EQ(c.Bits(), 4);
        EXPECT_EQ(c.Minimum, -1.0L);
        EXPECT_EQ(c.Maximum, 2.5L);
        // An unreadable text gives 0.
        ConverterPage(c, 4, QStringLiteral("abc"), QStringLiteral("2,5"));
        // The minimum was -1 before, so 0 shows that the unreadable text was applied and not
        // skipped.
        EXPECT_EQ(c.Minimum, 0.0L);
        ConverterPage(c, 16, QStringLiteral("0"), QStringLiteral("5"));
        EXPECT_TRUE(c.GetHint().endsWith(QStringLiteral("0000h ... FFFFh")));
        // While running only the range is offered.
        SimRunning = true;
        ConverterPage(c, std::nullopt, QStringLiteral("1"), QStringLiteral("2"));
        // The flag is global and would carry over into the next loop pass and later tests.
        SimRunning = false;
        EXPECT_EQ(c.Bits(), 16);
        EXPECT_EQ(c.Minimum, 1.0L);
    }
}

TEST(Converters, HintOfTheDefaults) {
    B b(QStringLiteral("TBTADC"));
    EXPECT_TRUE(b.C().GetHint().endsWith(QStringLiteral("\r0 ... 5\r0000h ... 00FFh")))
        << b.C().GetHint().toStdString();
}

TEST(Converters, RecordIsMinThenMaxAsRawExtended) {
    for (const char* cls : {"TBTADC", "TBTDAC"}) {
        SCOPED_TRACE(cls);
        std::unique_ptr<TIOBauteil> c = CreateComponent(QString::fromLatin1(cls));
        // Two 10-byte little-endian values with no type tag before them: 0, then 5 = 1.25 * 2^2,
        // with mantissa top byte A0 and exponent 3FFF + 2 = 4001.
        EXPECT_EQ(OwnRecord(*c).toHex(' '),
                  QByteArray("00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 a0 01 40"));
        auto& conv = dynamic_cast<TBTConverter&>(*c);
        Configure(conv, 12, -2.5L, 1.0L);
        const QByteArray own = OwnRecord(*c);
        // In -2.5 the sign bit turns exponent 4000 into C000, stored as 00 C0. The bit count isn't
        // among these 20 bytes, yet it has to survive the round trip below.
        EXPECT_EQ(own.toHex(' '), QByteArray("00 00 00 00 00 00 00 a0 00 c0 00 00 00 00 00 00 00 80 ff 3f"));
        ValueWriter w(StreamKind::Memory);
        // The whole record this time, base part included, since ReadRecord expects both.
        c->SaveToStream(w);
        std::unique_ptr<TIOBauteil> back = CreateComponent(QString::fromLatin1(cls));
        ValueReader r(w.Data(), StreamKind::Memory, kFormatVersion);
        back->ReadRecord(r);
        EXPECT_TRUE(r.AtEnd());
        auto& d = dynamic_cast<TBTConverter&>(*back);
        EXPECT_EQ(d.Bits(), 12);
        EXPECT_EQ(d.Minimum, -2.5L);
        EXPECT_EQ(d.Maximum, 1.0L);
        // Twelve digital pins and one analog pin, whichever side they are on, so reading has also
        // rebuilt the pins from the default 8 bits.
        EXPECT_EQ(back->Outputs.size() + back->Inputs.size(), 13u);
    }
}
