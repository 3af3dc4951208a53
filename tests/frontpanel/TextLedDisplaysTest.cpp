// The text display chosen by four inputs and the LED display: the text index and writing only
// on change, the component record with its sixteen texts, the LED caption on and off, the
// segment colour from three inputs, and the LED display's record.
#include <gtest/gtest.h>

#include "core/model/BauteilPin.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/ElementRegistry.h"
#include "frontpanel/OperatorFixture.h"
#include "frontpanel/RecordBytes.h"
#include "frontpanel/TextLedDisplays.h"
#include "support/ComponentBench.h"

namespace {

using namespace recordbytes;

using TextLedTest = OperatorTest;

// Counts the times the whole display is invalidated, as a new user text does.
class CountingDisplay : public TNumDisplay {
public:
    // Runs on from construction, so a test compares it before and after a step instead of reading
    // it as an absolute count.
    int Whole = 0;

protected:
    // Only a rectangle equal to the whole widget counts; partial repaints pass uncounted. The call
    // is handed on to the base class, so the display still behaves as it would without the
    // counter.
    void Invalidate(const QRect& rect) override {
        if (rect == this->rect()) ++Whole;
        TNumDisplay::Invalidate(rect);
    }
};

}  // namespace

TEST_F(TextLedTest, TextDisplayShowsTheTextOfItsInputsAndWritesOnlyChanges) {
    ComponentBench bench(QStringLiteral("TBTTextDisplay"));
    auto& c = bench.As<TBTTextDisplay>();
    EXPECT_EQ(c.DesignatorPrefix.str(), QStringLiteral("TD"));
    EXPECT_EQ(c.Inputs[3].Name(), QStringLiteral("E3"));
    // Sixteen different texts, each naming its own index, so the text shown tells which index the
    // component worked out.
    for (int i = 0; i < TBTTextDisplay::kTexts; ++i) c.Texts[size_t(i)] = QStringLiteral("text %1").arg(i);
    CountingDisplay d;
    c.SetFrontElement(&d);
    c.BindFrontElement(d);
    EXPECT_TRUE(d.TextMode()) << "the pairing switches text mode on";
    bench.Start();
    // The start shows the fixed word "Text" and not one of the component's texts; those appear
    // with the first step.
    EXPECT_EQ(d.NDUserText(), QStringLiteral("Text"));
    using B = ComponentBench;
    // Input k adds 2 to the power k to the index: high on inputs 0 and 2 gives 1 + 4 = 5. Open
    // inputs read high, hence 1 + 2 + 4 + 8 = 15. The second row repeats the first, so it must
    // cause no write.
    const struct {
        int e0, e1, e2, e3;
        const char* text;
        int writes;
    } steps[] = {
        {B::H, B::L, B::H, B::L, "text 5", 1},
        {B::H, B::L, B::H, B::L, "text 5", 0},
        {B::Open, B::Open, B::Open, B::Open, "text 15", 1},
        {B::L, B::L, B::L, B::L, "text 0", 1},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.text);
        bench.Level(0, s.e0);
        bench.Level(1, s.e1);
        bench.Level(2, s.e2);
        bench.Level(3, s.e3);
        const int before = d.Whole;
        bench.Step();
        EXPECT_EQ(d.NDUserText(), QLatin1String(s.text));
        EXPECT_EQ(d.Whole - before, s.writes);
    }
    // The display is declared after the bench and is destroyed first, so the component has to let
    // go of it here.
    c.SetFrontElement(nullptr);
}

TEST_F(TextLedTest, TextDisplayRecordEndsWithSixteenTextBlocks) {
    auto a = MakeObject<TBTTextDisplay>();
    // The first and the last text are filled, so a block shifted or missing anywhere between them
    // shows up.
    a->Texts[0] = QStringLiteral("Aus");
    a->Texts[15] = QStringLiteral("\u00C4nderung");
    ValueWriter w(StreamKind::File);
    a->SaveToStream(w);
    QByteArray texts;
    for (int i = 0; i < 16; ++i) {
        // The umlaut is one byte in the record, so the length byte of this text is 8.
        QByteArray t = i == 0 ? QByteArray("Aus") : i == 15 ? QByteArray("\xC4nderung") : QByteArray();
        // One block is a length byte and 50 bytes padded with zeros, 51 in all; sixteen of them
        // make the last 816 bytes of the record, whatever the component stores before.
        texts += char(t.size()) + t + QByteArray(50 - t.size(), '\0');
    }
    ASSERT_GE(w.Data().size(), texts.size());
    EXPECT_EQ(w.Data().right(texts.size()), texts);

    auto b = MakeObject<TBTTextDisplay>();
    ValueReader r(w.Data() + char(kSentinel), StreamKind::File, kFormatVersion);
    b->LoadFromStream(r);
    EXPECT_EQ(r.ReadRawUInt8(), kSentinel);
    EXPECT_EQ(b->Texts[0], QStringLiteral("Aus"));
    EXPECT_EQ(b->Texts[15], QStringLiteral("\u00C4nderung"));
    EXPECT_TRUE(b->Texts[7].isEmpty());
}

TEST_F(TextLedTest, LedCaptionOnAndOff) {
    // A positive value keeps a blank in the place of the sign. With automatic range 0.0047 A
    // becomes 4.700 mA, and 2 A gets a blank after the unit, so both captions are nine characters
    // wide.
    const struct {
        bool autoRange;
        double value;
        const char* unit;
        QString caption;
    } cases[] = {
        {false, 0, "V", QStringLiteral(" 0.000 V")},
        {false, -1.5, "mA", QStringLiteral("-1.500 mA")},
        {true, 0.0047, "A", QStringLiteral(" 4.700 mA")},
        {true, 2, "A", QStringLiteral(" 2.000 A ")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        TLEDDisplay d;
        d.AutoRange = c.autoRange;
        d.SetNDEinheit(QString::fromLatin1(c.unit));
        d.SetNDValue(c.value);
        EXPECT_EQ(d.LedCaption(), c.caption);
        d.SetNDEingeschaltet(false);
        // Switched off, the caption is as many blanks as it had characters, so its width stays.
        EXPECT_EQ(d.LedCaption(), QString(c.caption.size(), QLatin1Char(' ')));
    }
}

TEST_F(TextLedTest, LedComponentColourAndEnable) {
    ComponentBench bench(QStringLiteral("TBTLEDDisplay"));
    TIOBauteil& c = bench.C();
    EXPECT_EQ(c.DesignatorPrefix.str(), QStringLiteral("LD"));
    // Stops the test if the count is wrong, because inputs up to index 4 are used below.
    ASSERT_EQ(c.InputCount, 5);
    EXPECT_EQ(c.Inputs[0].Name(), QStringLiteral("IN"));
    EXPECT_EQ(c.Inputs[4].Name(), QStringLiteral("EN"));
    TLEDDisplay d;
    c.SetFrontElement(&d);
    bench.Start();
    bench.Set(0, 3.25L);
    bench.Step();
    EXPECT_EQ(d.Label().ActiveColour, 0xFFFFFFu) << "open R, G, B give white";
    EXPECT_TRUE(d.NDEingeschaltet());
    EXPECT_EQ(d.NDValue(), 3.25);
    // Red sits in the lowest byte of the colour. 2.5 of 5 volts gives 0x80; 7 and -1 are held to
    // the range 0 to 5 and give 0xFF and 0. In the last row EN is low: the display goes off, but
    // its colour still follows the inputs.
    const struct {
        Extended r, g, b;
        int en;
        TColor colour;
        bool on;
    } cases[] = {
        {2.5L, 0, 0, ComponentBench::H, 0x000080, true},
        {7, -1, 5, ComponentBench::H, 0xFF00FF, true},
        {0, 5, 0, ComponentBench::L, 0x00FF00, false},
    };
    for (const auto& s : cases) {
        bench.Set(1, s.r);
        bench.Set(2, s.g);
        bench.Set(3, s.b);
        bench.Level(4, s.en);
        bench.Step();
        EXPECT_EQ(d.Label().ActiveColour, s.colour);
        EXPECT_EQ(d.NDEingeschaltet(), s.on);
    }
    c.SetFrontElement(nullptr);
}

TEST_F(TextLedTest, LedRecordAppendsFourIntegers) {
    TLEDDisplay a;
    // Four different values, so that two fields swapped in the record cannot go unnoticed.
    a.Label().Thickness = 3;
    a.Label().VerticalSize = 6;
    a.Label().HorizontalSize = 9;
    a.Label().InactiveColour = 0x404040;
    ValueWriter numeric(StreamKind::File);
    a.TNumDisplay::SaveToStream(numeric);
    ValueWriter w(StreamKind::File);
    a.SaveToStream(w);
    // 3, 6 and 9 each fit one byte behind tag 0x02; 0x404040 needs more than 16 bits and takes tag
    // 0x04 with four bytes, low byte first.
    ASSERT_EQ(w.Data(), numeric.Data() + Bytes({0x02, 3, 0x02, 6, 0x02, 9, 0x04, 0x40, 0x40, 0x40, 0x00}));
    TLEDDisplay b;
    ValueReader r(w.Data() + char(kSentinel), StreamKind::File, kFormatVersion);
    b.LoadFromStream(r, kFormatVersion);
    EXPECT_EQ(r.ReadRawUInt8(), kSentinel);
    EXPECT_EQ(b.Label().Thickness, 3);
    EXPECT_EQ(b.Label().VerticalSize, 6);
    EXPECT_EQ(b.Label().HorizontalSize, 9);
    EXPECT_EQ(b.Label().InactiveColour, 0x404040u);
    EXPECT_EQ(b.Format.Digits, 4);
}
