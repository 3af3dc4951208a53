// The numeric display: the engineering prefixes, which parts of the element a new text
// invalidates, the record byte for byte with its older form, and the component writing the
// element only when its input differs.
#include <gtest/gtest.h>

#include <vector>

#include "core/model/BauteilPin.h"
#include "core/services/Globals.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/ElementRegistry.h"
#include "frontpanel/NumDisplay.h"
#include "frontpanel/OperatorFixture.h"
#include "frontpanel/RecordBytes.h"

namespace {

using namespace recordbytes;

using NumDisplayTest = OperatorTest;

// Keeps every rectangle the display invalidates.
class SpyDisplay : public TNumDisplay {
public:
    // Rectangles in the order the display reports them. The list grows across calls, so a test
    // clears it before the step it wants to look at.
    std::vector<QRect> Invalidated;

protected:
    // Records first and then hands the call on, so the display still goes through its normal
    // invalidation.
    void Invalidate(const QRect& rect) override {
        Invalidated.push_back(rect);
        TNumDisplay::Invalidate(rect);
    }
};

// Builds a fixed-size text field: one length byte, the text, then zeros up to the capacity.
// RawText("Arial", 31) gives the length 5, five letters and 26 zeros, 32 bytes in all. The text
// must not be longer than the capacity, nor the capacity above 255, or the length byte and the
// padding no longer describe the field.
QByteArray RawText(const QByteArray& text, int capacity) {
    return char(text.size()) + text + QByteArray(capacity - text.size(), '\0');
}

}  // namespace

TEST_F(NumDisplayTest, AutoRangeScalesByTheLargestPrefixThatFits) {
    // The cases sit on the borders of the prefixes. 1000 already becomes 1 k while 999 stays as it
    // is, but 1e-12 does not become 1 p: it gives 0 without a prefix, and 5e-11 reaches p as 50.
    // For -2.5e6 the magnitude picks the prefix and the sign is kept.
    const struct {
        double value;
        const char* unit;
        double scaled;
        QString unitInUse;
    } cases[] = {
        {0.0047, "A", 4.7, QStringLiteral("mA")},
        {1e-13, "A", 0, QStringLiteral("A")},
        {1e-12, "A", 0, QStringLiteral("A")},
        {1000, "V", 1, QStringLiteral("kV")},
        {999, "V", 999, QStringLiteral("V")},
        {-2.5e6, "Hz", -2.5, QStringLiteral("MHz")},
        {3e9, "W", 3, QStringLiteral("GW")},
        {2e-6, "F", 2, QStringLiteral("\u00B5F")},
        {5e-9, "s", 5, QStringLiteral("ns")},
        {5e-11, "s", 50, QStringLiteral("ps")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        TNumDisplay d;
        d.AutoRange = true;
        d.SetNDEinheit(QString::fromLatin1(c.unit));
        d.SetNDValue(c.value);
        EXPECT_NEAR(d.ScaledValue(), c.scaled, 1e-9);
        EXPECT_EQ(d.UnitInUse(), c.unitInUse);
    }
    TNumDisplay d;
    d.AutoRange = true;
    d.SetNDEinheit(QStringLiteral("A"));
    d.SetNDValue(0.0047);
    EXPECT_EQ(d.CurrentText(), QStringLiteral(" 4,70000"));
    d.AutoRange = false;
    // AutoRange is a plain field, so the value is set again to form the text anew. Without a
    // prefix the same 0.0047 fills the five decimals as 0,00470.
    d.SetNDValue(0.0047);
    EXPECT_EQ(d.UnitInUse(), QStringLiteral("A"));
    EXPECT_EQ(d.CurrentText(), QStringLiteral(" 0,00470"));
}

TEST_F(NumDisplayTest, ANewValueInvalidatesOnlyTheCellsThatChanged) {
    SpyDisplay d;
    d.SetNDValue(1.5);  // " 1,50000"
    const int c = d.CellWidth(), inset = d.FrameWidth();
    ASSERT_GT(c, 0);
    const int top = inset, bottom = d.height() - inset - 1;
    // The first value changed the text too; its rectangles must not count below.
    d.Invalidated.clear();

    d.SetNDValue(1.5);
    EXPECT_TRUE(d.Invalidated.empty()) << "the same text invalidates nothing";

    d.SetNDValue(1.25);  // " 1,25000": the cells 4 and 5 change
    // Cells count from 1 and cell i starts at x0 + i * c, so the first character begins half a
    // cell inside the frame. In " 1,50000" cell 4 holds the 5 and cell 5 the 0 after it; they turn
    // into 2 and 5.
    const int x0 = inset - c / 2;
    ASSERT_EQ(d.Invalidated.size(), 2u);
    // A QRect built from two points includes both corners, so these neighbours share the column x0
    // + 5 * c.
    EXPECT_EQ(d.Invalidated[0], QRect(QPoint(x0 + 4 * c, top), QPoint(x0 + 5 * c, bottom)));
    EXPECT_EQ(d.Invalidated[1], QRect(QPoint(x0 + 5 * c, top), QPoint(x0 + 6 * c, bottom)));

    d.Invalidated.clear();
    d.Format.Digits = 3;
    // The value is the same as before, but the comparison is made on the text, which shrinks from
    // eight characters to five.
    d.SetNDValue(1.25);  // " 1,25": another length, the whole inner area
    ASSERT_EQ(d.Invalidated.size(), 1u);
    EXPECT_EQ(d.Invalidated[0], QRect(QPoint(inset, top), QPoint(d.width() - inset - 1, bottom)));

    // A new unit: the unit area behind the text, apart from the cells.
    d.Invalidated.clear();
    d.SetNDEinheit(QStringLiteral("A"));
    // The fifth and last character of " 1,25" begins here. Its own cell and one free cell follow,
    // so the unit area starts two cells further on.
    const int textEnd = x0 + 5 * d.CellWidth();
    ASSERT_EQ(d.Invalidated.size(), 1u);
    EXPECT_EQ(d.Invalidated[0],
              QRect(QPoint(textEnd + 2 * d.CellWidth(), top), QPoint(d.width() - inset - 1, bottom)));
}

TEST_F(NumDisplayTest, RecordIsWrittenByteForByteAndReadBack) {
    TNumDisplay a;
    a.Font.Color = 0x00112233;
    a.SetHintergrundFarbe(0x00445566);
    a.AutoRange = true;
    a.SetNDEinheit(QStringLiteral("\u00B5A"));
    a.Format.Flags = fmt::kFixed | fmt::kSuppressZeros;
    a.Format.Digits = 3;
    a.Format.Decimals = 1;
    a.Alignment = TAlignment::taRightJustify;
    a.resize(200, 40);
    ValueWriter base(StreamKind::File);
    // The inherited part is written alone, so the comparison can take it as it is and spell out
    // just the display's own fields.
    a.TFP_Element::SaveToStream(base);
    ValueWriter w(StreamKind::File);
    a.SaveToStream(w);

    // Raw16(6) and Raw16(2) are the older fields for digits and decimals; they keep their own
    // values although the format holds 3 and 1. The unit's literal is split because "\xB5A" would
    // be read as one longer hex escape.
    const QByteArray own = RawText("Arial", 31) + Raw16(-20) + Bytes({0x01}) + Raw32(0x00112233) +
                           Raw32(0x00445566) + Bytes({0x01}) + RawText("\xB5" "A", 255) + Bytes({0x03}) +
                           Raw16(6) + Raw16(2) + Raw16(200) + Raw16(40) +
                           // the format: version 1, 3 digits, 1 decimal, kind bits 0 to 6, no plus
                           Bytes({0x02, 0x01, 0x02, 0x03, 0x02, 0x01, 0x09, 0x09, 0x08, 0x08, 0x08, 0x08, 0x08,
                                  0x08, 0x06, 0x00, 0x06, 0x00}) +
                           Bytes({0x02, 0x01});  // right
    ASSERT_EQ(w.Data(), base.Data() + own);

    TNumDisplay b;
    // The sentinel behind the record shows that loading takes exactly its bytes: one too few or
    // too many and the next byte read is not the sentinel at the end of the data.
    ValueReader r(w.Data() + char(kSentinel), StreamKind::File, kFormatVersion);
    b.LoadFromStream(r, kFormatVersion);
    EXPECT_EQ(r.ReadRawUInt8(), kSentinel);
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(b.Font, a.Font);
    EXPECT_EQ(b.HintergrundFarbe, 0x00445566u);
    EXPECT_TRUE(b.AutoRange);
    EXPECT_EQ(b.NDEinheit(), QStringLiteral("\u00B5A"));
    EXPECT_EQ(b.Format.Flags, fmt::kFixed | fmt::kSuppressZeros);
    EXPECT_EQ(b.Format.Digits, 3);
    EXPECT_EQ(b.Format.Decimals, 1);
    EXPECT_EQ(b.Alignment, TAlignment::taRightJustify);
    EXPECT_EQ(b.size(), QSize(200, 40));
}

TEST_F(NumDisplayTest, OlderRecordsAndNegativeColours) {
    const QByteArray fields = RawText("Arial", 31) + Raw16(-16) + Bytes({0x00}) + Raw32(0xFFFFFFF8) +
                              Raw32(0x000000FF) + Bytes({0x00}) + RawText("V", 255) + Bytes({0x01}) +
                              Raw16(4) + Raw16(3) + Raw16(120) + Raw16(30);
    // Version 39 ends after the size: digits and decimals come from the two fields, the
    // alignment stays centred.
    TNumDisplay d;
    // The record's font colour 0xFFFFFFF8 is -8 as a signed number. A recognisable colour set
    // beforehand shows that loading leaves it alone.
    d.Font.Color = 0x00ABCDEF;
    ValueReader r(V3Base(120, 30) + fields + char(kSentinel), StreamKind::File, 39);
    d.LoadFromStream(r, 39);
    EXPECT_EQ(r.ReadRawUInt8(), kSentinel);
    EXPECT_EQ(d.Format.Flags, fmt::kFixed);
    EXPECT_EQ(d.Format.Digits, 4);
    EXPECT_EQ(d.Format.Decimals, 3);
    EXPECT_EQ(d.NDVorKomma(), 4);
    EXPECT_EQ(d.Alignment, TAlignment::taCenter);
    EXPECT_EQ(d.Font.Color, 0x00ABCDEFu) << "a negative font colour keeps the current one";
    EXPECT_EQ(d.HintergrundFarbe, 0x000000FFu);
    EXPECT_EQ(d.size(), QSize(120, 30));
    // The older digits field counts the places before the comma, and without kSuppressZeros they
    // are filled up: 2.5 with 4 and 3 gives 0002,500.
    d.SetNDValue(2.5);
    EXPECT_EQ(d.CurrentText(), QStringLiteral(" 0002,500"));
}

TEST_F(NumDisplayTest, ComponentWritesTheElementOnlyWhenTheInputDiffers) {
    ElementRegistry elements;
    registerNumDisplayClasses(elements);
    auto c = MakeObject<TBTNumDisplay>();
    EXPECT_EQ(c->InputCount, 1);
    EXPECT_EQ(c->OutputCount, 0);
    EXPECT_EQ(c->DesignatorPrefix.str(), QStringLiteral("ND"));
    EXPECT_EQ(c->GetDefaultCaption(), QStringLiteral("Numerisches\rDisplay"));
    // The element is made from the class name the component itself gives, which also checks that
    // the two registrations fit together. The pointer e owns it; d is just a typed view.
    std::unique_ptr<TFP_Element> e(elements.Create(c->FrontClassName.str(), nullptr));
    auto* d = qobject_cast<TNumDisplay*>(e.get());
    ASSERT_NE(d, nullptr);
    c->SetFrontElement(d);

    TBauteilPin source;
    source.SetName(QStringLiteral("A0"));
    c->Inputs[0].Source = &source;
    source.Value = 7.25;
    c->SimStart();
    // The start alone writes nothing, although the input already holds 7.25; the first Calculate
    // does.
    EXPECT_EQ(d->NDValue(), 0.0);
    c->Calculate();
    EXPECT_EQ(d->NDValue(), 7.25);
    EXPECT_EQ(d->CurrentText(), QStringLiteral(" 7,25000"));
    // Unchanged input: no write, so a text set by hand stays.
    d->SetNDUserText(QStringLiteral("kept"));
    c->Calculate();
    EXPECT_EQ(d->NDUserText(), QStringLiteral("kept"));

    // An unformatted display takes the input as text.
    d->SetNDFormat(fmt::kUnformatted);
    TBauteilPin text;
    text.SetName(QStringLiteral("$A0"));
    text.SetPinText(QStringLiteral("abc"));
    c->Inputs[0].Source = &text;
    c->Calculate();
    EXPECT_EQ(d->NDUserText(), QStringLiteral("abc"));
    // The component is destroyed after the pins and the element, which were declared later, so
    // both links are cut while their targets still exist.
    c->Inputs[0].Source = nullptr;
    c->SetFrontElement(nullptr);
}
