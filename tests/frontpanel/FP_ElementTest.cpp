/*
 * Checks what front-panel elements share: their stored record, painting, mouse and hotkey
 * handling, and the frame dialog. Most record tests set values on an element, save it through a
 * ValueWriter and load the bytes into a second one, while others build or damage the bytes by hand
 * to show what older versions give and what is refused. Panel colour and next element position are
 * globals that elements read and change, so the base fixture saves and restores them around each
 * test. The dialog tests add a temporary folder, a scripted colour chooser and a modal runner that
 * acts as the user.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <cmath>
#include <functional>

#include "core/model/GrundBT.h"
#include "core/services/Language.h"
#include "core/services/props/ColourDialog.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/Bars.h"
#include "frontpanel/Design.h"
#include "frontpanel/FP_Element.h"
#include "frontpanel/Lamp.h"
#include "frontpanel/Meter.h"
#include "frontpanel/NumEingabe.h"
#include "frontpanel/PanelDlg.h"
#include "frontpanel/PanelGlobals.h"
#include "frontpanel/Poti.h"
#include "frontpanel/Slider.h"
#include "frontpanel/TestElement.h"
#include "platform/IniFile.h"

namespace {
// The length is given explicitly. A record that reads too little leaves more than these two bytes,
// one that reads too much leaves fewer, so comparing the rest with their size catches both.
const QByteArray kSentinel("\xAB\xCD", 2);

QByteArray Hex(const char* text) {
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Reads `bytes` + sentinel into `e` with `version`; the record must end exactly at the sentinel.
void ReadRecord(TFP_Element& e, const QByteArray& bytes, int version) {
    // The reader takes its version as one byte, so a larger number is capped at 255 for it.
    // LoadFromStream still gets the full number and decides by that which fields to expect.
    ValueReader r(bytes + kSentinel, StreamKind::File, uint8_t(std::min(version, 255)));
    e.LoadFromStream(r, version);
    EXPECT_EQ(r.BytesLeft(), kSentinel.size()) << "version " << version;
}

// Turns an element colour, system colours included, into the opaque QRgb that QImage::pixel()
// returns, so the two can be compared directly.
QRgb Pixel(TColor c) {
    return ToQColor(c).rgb();
}

// Constructing an element takes its background from PanelColor and its place from NextElementPos,
// and moves the latter on. Without the restore, a test's outcome would depend on the tests run
// before it. A derived fixture must call both methods.
class ElementBase : public ::testing::Test {
protected:
    void SetUp() override {
        BuildTranslationTable();
        savedPanel = PanelColor;
        savedNext = NextElementPos;
    }
    void TearDown() override {
        PanelColor = savedPanel;
        NextElementPos = savedNext;
    }
    TColor savedPanel = 0;
    QPoint savedNext;
};
}  // namespace

TEST_F(ElementBase, WritesTheCurrentRecordByteExactAndReadsItBack) {
    TestElement e;
    e.ZOrderNr = 7;
    e.SetFrontplattenNR(0);
    e.resize(40, 30);
    e.Hint = QStringLiteral("X");
    e.BorderWidth = 2;
    e.BevelWidth = 3;
    e.BevelInner = bvRaised;
    e.BevelOuter = bvRaised;
    e.HintergrundFarbe = 0x123456;
    e.Color = 0x00FF00;
    e.FrameColorFollowsPanel = false;
    e.BackgroundFollowsPanel = false;
    ValueWriter w(StreamKind::File);
    e.SaveToStream(w);
    // The integers carry a size tag: 02 for one byte, 03 for two, 04 for four, lowest byte first.
    // The page is stored as page - 10000, so page 0 appears as 03 F0 D8. Width and height are raw
    // 16-bit values without a tag (28 00 is 40, 1E 00 is 30), 06 01 58 is the hint with its
    // length, and each 08 is a false. 0x00FF00 needs four bytes because 65280 does not fit a
    // signed 16-bit number.
    EXPECT_EQ(w.Data().toHex(' '),
              Hex("02 07  08  03 F0 D8  28 00 1E 00  06 01 58  08  02 02  02 03  02 02  02 02"
                  "  04 56 34 12 00  04 00 FF 00 00  08  08")
                  .toHex(' '));

    TestElement back;
    ReadRecord(back, w.Data(), kFormatVersion);
    EXPECT_EQ(back.ZOrderNr, 7);
    EXPECT_FALSE(back.GetBisteTransparent());
    EXPECT_EQ(back.FrontplattenNR, 0);
    EXPECT_EQ(back.size(), QSize(40, 30));
    EXPECT_EQ(back.Hint, QStringLiteral("X"));
    EXPECT_EQ(back.BorderWidth, 2);
    EXPECT_EQ(back.BevelWidth, 3);
    EXPECT_EQ(back.BevelInner, bvRaised);
    EXPECT_EQ(back.BevelOuter, bvRaised);
    EXPECT_EQ(back.HintergrundFarbe, 0x123456u);
    EXPECT_EQ(back.Color, 0x00FF00u);
    EXPECT_FALSE(back.FrameColorFollowsPanel);
    EXPECT_FALSE(back.BackgroundFollowsPanel);
}

TEST_F(ElementBase, CopyThroughOwnRecordReproducesEverything) {
    TestElement e(10);
    e.resize(77, 55);
    e.SetFrontplattenNR(3);
    e.Hint = QStringLiteral("Schalter");
    e.RuntimeAdjustable = true;
    e.SetBisteTransparent(true);
    e.BorderWidth = 4;
    e.BevelWidth = 2;
    e.BevelInner = bvLowered;
    e.BevelOuter = bvRaised;
    e.HintergrundFarbe = clInfoBk;  // a system colour is stored as it is
    e.Color = 0x010203;
    e.FrameColorFollowsPanel = false;
    e.BackgroundFollowsPanel = true;
    // i % 8 runs through all eight combinations of the three modifier bits, and each hotkey gets
    // its own key and action, so swapped or shifted entries show up.
    for (int i = 0; i < 10; ++i) {
        e.Hotkey(i).KeyCode = uint16_t('A' + i);
        e.Hotkey(i).ShiftBits = uint8_t(i % 8);
        e.Hotkey(i).ActionIndex = i;
    }
    ValueWriter w(StreamKind::Memory);
    e.SaveToStream(w);

    TestElement copy(10);
    // The version used for copying properties must read what SaveToStream writes now, including
    // the page number and all ten hotkeys.
    ReadRecord(copy, w.Data(), kCopyPropertiesVersion);
    EXPECT_EQ(copy.size(), QSize(77, 55));
    EXPECT_EQ(copy.FrontplattenNR, 3);
    EXPECT_EQ(copy.Hint, e.Hint);
    EXPECT_TRUE(copy.RuntimeAdjustable);
    EXPECT_TRUE(copy.GetBisteTransparent());
    EXPECT_EQ(copy.BorderWidth, 4);
    EXPECT_EQ(copy.BevelWidth, 2);
    EXPECT_EQ(copy.BevelInner, bvLowered);
    EXPECT_EQ(copy.BevelOuter, bvRaised);
    EXPECT_EQ(copy.HintergrundFarbe, clInfoBk);
    EXPECT_EQ(copy.Color, 0x010203u);
    EXPECT_FALSE(copy.FrameColorFollowsPanel);
    EXPECT_TRUE(copy.BackgroundFollowsPanel);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(copy.Hotkey(i).KeyCode, 'A' + i);
        EXPECT_EQ(copy.Hotkey(i).ShiftBits, i % 8);
        EXPECT_EQ(copy.Hotkey(i).ActionIndex, i);
    }
    // Saving the copy again and comparing bytes also covers stored fields that have no check of
    // their own above.
    ValueWriter again(StreamKind::Memory);
    copy.SaveToStream(again);
    EXPECT_EQ(again.Data(), w.Data());
}

// Hand-built records of older format versions; fields a version lacks keep the element's values.
TEST_F(ElementBase, ReadsOlderRecordsByVersion) {
    // The defaults are the values the element has before reading, so a case names just the fields
    // its version stores. A field that changes although its version lacks it fails against these.
    struct Expect {
        int page = 5;
        QSize size{50, 60};
        QString hint = QStringLiteral("old");
        bool runtime = true;
        int border = 1;
        TBevelCut inner = bvNone;
        TColor background = 0x111111;
        // Compared with Hotkey(4), the last of the five, so 'K' there shows that the whole list
        // was read.
        uint16_t firstKey = 0;
    };
    const auto base = [](ValueWriter& w) {
        w.WriteInteger(9);      // ZOrderNr
        w.WriteBoolean(false);  // transparent
    };
    // The page, hint and flag exist from the version 3 case on, the raw 16-bit width and height
    // between them in the version 39 and 40 cases. The order is that of the record and must not
    // change.
    const auto pageHintFlag = [](ValueWriter& w, int page, bool sizes) {
        w.WriteInteger(page);
        if (sizes) {
            w.WriteRawInt16(70);
            w.WriteRawInt16(80);
        }
        w.WriteString(QStringLiteral("neu"));
        w.WriteBoolean(false);
    };
    // The fields appear in the version 40 case, together with the hotkeys. Inner bevel 2 is
    // bvRaised.
    const auto frame = [](ValueWriter& w) {
        for (int v : {6, 1, 2, 0}) w.WriteInteger(v);  // border, bevel, inner, outer
        w.WriteInteger(0x222222);
        w.WriteInteger(0x333333);
        w.WriteBoolean(false);
        w.WriteBoolean(false);
    };
    // Five entries of key, three modifier flags and action index, with no count in front. The
    // number has to match the TestElement e(5) that reads them, or the sentinel check fails.
    const auto hotkeys = [](ValueWriter& w) {
        for (int i = 0; i < 5; ++i) {
            w.WriteInteger('K');
            for (int b = 0; b < 3; ++b) w.WriteBoolean(false);
            w.WriteInteger(0);
        }
    };
    struct Case {
        int version;
        std::function<void(ValueWriter&)> build;
        Expect expect;
    };
    const Case cases[] = {
        {2, [&](ValueWriter& w) { base(w); }, {}},
        {3,
         [&](ValueWriter& w) {
             // Version 3 stores the page number as it is: 2 is read as page 2.
             base(w);
             pageHintFlag(w, 2, false);
         },
         {2, {50, 60}, QStringLiteral("neu"), false}},
        {39,
         [&](ValueWriter& w) {
             // From this case on the page carries an offset: -10000 + 4 = -9996 is read as page 4.
             base(w);
             pageHintFlag(w, -10000 + 4, true);
         },
         {4, {70, 80}, QStringLiteral("neu"), false}},
        {40,
         [&](ValueWriter& w) {
             base(w);
             pageHintFlag(w, -10000, true);
             frame(w);
             hotkeys(w);
         },
         {0, {70, 80}, QStringLiteral("neu"), false, 6, bvRaised, 0x222222, 'K'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        TestElement e(5);
        // These are the values Expect starts from. They differ from everything the builders write,
        // so a kept value and a read value cannot be confused.
        e.SetFrontplattenNR(5);
        e.resize(50, 60);
        e.Hint = QStringLiteral("old");
        e.RuntimeAdjustable = true;
        e.BorderWidth = 1;
        e.HintergrundFarbe = 0x111111;
        ValueWriter w(StreamKind::File, uint8_t(c.version));
        c.build(w);
        ReadRecord(e, w.Data(), c.version);
        EXPECT_EQ(e.ZOrderNr, 9);
        EXPECT_EQ(e.FrontplattenNR, c.expect.page);
        EXPECT_EQ(e.size(), c.expect.size);
        EXPECT_EQ(e.Hint, c.expect.hint);
        EXPECT_EQ(e.RuntimeAdjustable, c.expect.runtime);
        EXPECT_EQ(e.BorderWidth, c.expect.border);
        EXPECT_EQ(e.BevelInner, c.expect.inner);
        EXPECT_EQ(e.HintergrundFarbe, c.expect.background);
        EXPECT_EQ(e.Hotkey(4).KeyCode, c.expect.firstKey);
    }
}

TEST_F(ElementBase, RejectsABevelOutsideItsChoices) {
    TestElement e;
    ValueWriter w(StreamKind::File);
    e.SaveToStream(w);
    QByteArray bytes = w.Data();
    // Byte layout of a default element: ... border "02 00", bevel "02 01", inner "02 00" ...
    const qsizetype inner = bytes.indexOf(Hex("02 00 02 01 02 00")) + 5;
    // The tag stays valid and just the value is wrong, so the refusal has to come from the range
    // check of the bevel and not from the number format.
    bytes[inner] = 7;
    ValueReader r(bytes, StreamKind::File, kFormatVersion);
    EXPECT_THROW(e.LoadFromStream(r, kFormatVersion), StreamError);
}

TEST_F(ElementBase, BorderAndBevelWidthsBeyondTheDialogsRangeAreReadErrors) {
    // 32767 is the largest width accepted for either field and 0 the smallest. Each bad value is
    // paired with a valid partner, so both fields are shown to be checked on their own.
    const struct {
        int32_t border, bevel;
        bool readable;
    } cases[] = {{32767, 32767, true},  {0, 0, true},          {32768, 1, false}, {1, 32768, false},
                 {INT32_MAX, 1, false}, {1, INT32_MAX, false}, {-1, 1, false}};
    for (const auto& c : cases) {
        // An element record and a design part, both written by hand at version 42.
        ValueWriter element(StreamKind::File);
        element.WriteInteger(0);
        element.WriteBoolean(false);
        // Page 0 in its stored form, with the offset of -10000.
        element.WriteInteger(-10000);
        element.WriteRawInt16(40);
        element.WriteRawInt16(30);
        element.WriteString(QString());
        element.WriteBoolean(false);
        ValueWriter design(StreamKind::File);
        // The number of elements in the design. With none, the frame fields follow at once, in the
        // same order as in an element record, which is why one loop can write both.
        design.WriteInteger(0);
        for (ValueWriter* w : {&element, &design}) {
            w->WriteInteger(c.border);
            w->WriteInteger(c.bevel);
            // Inner and outer bevel are both raised. A bevel set to none would add nothing to the
            // frame width checked below.
            w->WriteInteger(2);
            w->WriteInteger(2);
            w->WriteInteger(0x123456);
            w->WriteInteger(0x00FF00);
            w->WriteBoolean(false);
            w->WriteBoolean(false);
        }
        TestElement e;
        TDesign d;
        ValueReader re(element.Data(), StreamKind::File, kFormatVersion);
        ValueReader rd(design.Data(), StreamKind::File, kFormatVersion);
        if (c.readable) {
            e.LoadFromStream(re, kFormatVersion);
            d.ReadDesign(rd, kFormatVersion);
            // The bevel counts twice, once inside and once outside the border. At the limit this
            // is 32767 + 2 * 32767 = 98301, so the sum needs more than 16 bits even though each
            // part fits.
            EXPECT_EQ(e.FrameWidth(), c.border + 2 * c.bevel);
            EXPECT_EQ(d.FrameWidth(), c.border + 2 * c.bevel);
        } else {
            EXPECT_THROW(e.LoadFromStream(re, kFormatVersion), StreamError) << c.border << " " << c.bevel;
            EXPECT_THROW(d.ReadDesign(rd, kFormatVersion), StreamError) << c.border << " " << c.bevel;
        }
    }
}

// The hotkey count is the class's and never stored: elements with 0, 5 and 10 hotkeys follow
// each other in one stream and each reads exactly its own records.
TEST_F(ElementBase, HotkeyRecordsOfZeroFiveAndTenInSequence) {
    const int counts[] = {0, 5, 10};
    ValueWriter w(StreamKind::File);
    for (int n : counts) {
        TestElement e(n);
        e.ZOrderNr = n;
        for (int i = 0; i < n; ++i) {
            e.Hotkey(i).KeyCode = uint16_t('0' + i);
            e.Hotkey(i).ShiftBits = kHotkeyCtrl | kHotkeyAlt;
            // n + i gives 5 to 9 for the second element and 10 to 19 for the third, so an entry
            // read from the neighbouring element would be noticed.
            e.Hotkey(i).ActionIndex = n + i;
        }
        e.SaveToStream(w);
    }
    w.WriteRaw(kSentinel);
    ValueReader r(w.Data(), StreamKind::File, kFormatVersion);
    for (int n : counts) {
        TestElement e(n);
        e.LoadFromStream(r, kFormatVersion);
        EXPECT_EQ(e.ZOrderNr, n);
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(e.Hotkey(i).KeyCode, '0' + i);
            EXPECT_EQ(e.Hotkey(i).ShiftBits, kHotkeyCtrl | kHotkeyAlt);
            EXPECT_EQ(e.Hotkey(i).ActionIndex, n + i);
        }
    }
    // If any element had read one hotkey too many or too few, the stream would be out of step and
    // these two bytes would not be next.
    EXPECT_EQ(r.ReadRaw(2), kSentinel);
}

TEST_F(ElementBase, NewElementsCascade) {
    NextElementPos = QPoint(0, 0);  // raised to 32
    std::vector<QPoint> at;
    // Each element is destroyed at once, yet the next one still moves on, because the position
    // lives in the global and not in the elements. Steps are 32 pixels, five columns to a row and
    // five rows: the 25th lands on (160, 160) and the 26th starts again at (32, 32).
    for (int i = 0; i < 26; ++i) at.push_back(TestElement().pos());
    const QPoint expected[] = {{32, 32}, {64, 32}, {96, 32}, {128, 32}, {160, 32}, {32, 64}};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(at[size_t(i)], expected[i]) << i;
    EXPECT_EQ(at[24], QPoint(160, 160));
    EXPECT_EQ(at[25], QPoint(32, 32));
}

TEST_F(ElementBase, DefaultsOfANewElement) {
    // Must be set before the element is made, since the constructor copies it into the background
    // colour.
    PanelColor = 0x445566;
    TestElement e;
    EXPECT_EQ(e.HintergrundFarbe, 0x445566u);
    EXPECT_TRUE(e.FrameColorFollowsPanel);
    EXPECT_FALSE(e.BackgroundFollowsPanel);
    // Stays 0 although BevelWidth is 1, because a bevel adds to the frame only when its cut is not
    // none.
    EXPECT_EQ(e.FrameWidth(), 0);
    EXPECT_EQ(e.BevelWidth, 1);
    EXPECT_FALSE(e.GetBisteTransparent());
    EXPECT_TRUE(e.HotkeyList.empty());
}

TEST_F(ElementBase, PaintsFrameBevelsAndInnerArea) {
    struct Case {
        TBevelCut cut;
        TColor topLeft, bottomRight;
    };
    for (const Case& c :
         {Case{bvRaised, clBtnHighlight, clBtnShadow}, Case{bvLowered, clBtnShadow, clBtnHighlight}}) {
        TestElement e;
        e.resize(40, 30);
        e.BorderWidth = 2;
        e.BevelWidth = 3;
        e.BevelInner = c.cut;
        e.BevelOuter = c.cut;
        e.FrameColorFollowsPanel = false;
        e.Color = RgbColor(0, 255, 0);
        e.HintergrundFarbe = RgbColor(255, 0, 0);
        // Outer bevel 3 + border 2 + inner bevel 3. From the left, columns 0 to 2 are the outer
        // bevel, 3 and 4 the border, 5 to 7 the inner bevel, and the inner area starts at 8.
        EXPECT_EQ(e.FrameWidth(), 8);
        const QImage img = e.grab().toImage();
        EXPECT_EQ(img.pixel(8, 8), Pixel(RgbColor(255, 0, 0)));
        // The last inner pixel: 40 - 8 - 1 = 31 across and 30 - 8 - 1 = 21 down. One step further,
        // at (32, 22), the inner bevel begins.
        EXPECT_EQ(img.pixel(31, 21), Pixel(RgbColor(255, 0, 0)));
        EXPECT_NE(img.pixel(7, 7), Pixel(RgbColor(255, 0, 0)));
        EXPECT_EQ(img.pixel(32, 22), Pixel(c.bottomRight));      // inner bevel, bottom right
        EXPECT_EQ(img.pixel(4, 4), Pixel(RgbColor(0, 255, 0)));  // the border ring
        EXPECT_EQ(img.pixel(0, 5), Pixel(c.topLeft));
        EXPECT_EQ(img.pixel(39, 5), Pixel(c.bottomRight));
        EXPECT_EQ(img.pixel(5, 7), Pixel(c.topLeft));  // inner bevel, left
    }
}

TEST_F(ElementBase, ColoursFollowingThePanelAreStoredBack) {
    PanelColor = RgbColor(1, 2, 3);
    TestElement e;
    e.resize(20, 20);
    e.Color = 0;
    e.HintergrundFarbe = 0;
    e.BackgroundFollowsPanel = true;
    // Painting is what copies the panel colour into the element's own fields, so the two checks on
    // them are valid only after the grab. The frame colour follows by default; the background had
    // to be told to.
    const QImage img = e.grab().toImage();
    EXPECT_EQ(img.pixel(10, 10), Pixel(RgbColor(1, 2, 3)));
    EXPECT_EQ(e.Color, RgbColor(1, 2, 3));
    EXPECT_EQ(e.HintergrundFarbe, RgbColor(1, 2, 3));
}

// Transparency is Qt's composition: a transparent element lets its parent show through, and the
// background picture is the parent's painting without the element.
TEST_F(ElementBase, TransparentElementShowsItsParent) {
    QWidget parent;
    parent.resize(100, 100);
    parent.setAutoFillBackground(true);
    QPalette pal = parent.palette();
    pal.setColor(QPalette::Window, Qt::blue);
    parent.setPalette(pal);
    // The parent owns the element and deletes it, so the test must not.
    auto* e = new TestElement(0, &parent);
    e->setGeometry(10, 10, 30, 30);
    e->HintergrundFarbe = RgbColor(255, 0, 0);
    EXPECT_EQ(parent.grab().toImage().pixel(20, 20), Pixel(RgbColor(255, 0, 0)));
    // Taken while the element is still opaque and red: the blue found in the snapshot proves that
    // the element itself is left out. The snapshot uses the element's coordinates, so its pixel
    // (10, 10) is the parent's (20, 20).
    e->GrabBackground();
    EXPECT_EQ(e->BackgroundSnapshot.size(), QSize(30, 30));
    EXPECT_EQ(e->BackgroundSnapshot.pixel(10, 10), QColor(Qt::blue).rgb());
    e->SetBisteTransparent(true);
    EXPECT_EQ(parent.grab().toImage().pixel(20, 20), QColor(Qt::blue).rgb());
}

TEST_F(ElementBase, AspectRatioRoundsHalvesToEven) {
    struct Case {
        int height;
        Extended ratio;
        int width;
    };
    // Frame width 1: width = round((h - 2) * ratio) + 2.
    for (const Case& c : {Case{30, 2, 58}, Case{7, 1.5L, 10}, Case{5, 1.5L, 6}, Case{30, 0, 99}}) {
        TestElement e;
        e.BorderWidth = 1;
        e.resize(99, c.height);
        e.Ratio = c.ratio;
        // Height 7 gives 5 * 1.5 = 7.5, rounded to 8, so width 10. Height 5 gives 3 * 1.5 = 4.5,
        // rounded to 4, so width 6; rounding halves up would give 7. Ratio 0 means no fixed ratio
        // and leaves the width at 99.
        ApplyAspectRatio(e);
        EXPECT_EQ(e.width(), c.width) << c.height << " " << double(c.ratio);
    }
}

TEST_F(ElementBase, OwnsSectionComparesExactly) {
    TestElement e;
    e.ElementName = QStringLiteral("LED1");
    const QString prefix = QStringLiteral("MainModul.Design");
    EXPECT_TRUE(e.OwnsSection(prefix, QStringLiteral("MainModul.Design.LED1")));
    EXPECT_FALSE(e.OwnsSection(prefix, QStringLiteral("MainModul.Design.led1")));
    // LED10 begins with LED1, so a comparison by prefix would wrongly give this element the
    // section of another.
    EXPECT_FALSE(e.OwnsSection(prefix, QStringLiteral("MainModul.Design.LED10")));
}

TEST_F(ElementBase, EditTextConversions) {
    const std::pair<Extended, const char*> toText[] = {
        {0, "0"},
        {1.5L, "1.5"},
        {-2.25L, "-2.25"},
        {12345678, "12345678"},
        {123456789, "1.2345679E8"},
        {0.00001L, "0.00001"},
        {0.000001L, "1E-6"},
        {1e-10L, "1E-10"},
        {1.0L / 3, "0.33333333"},
    };
    // Eight significant digits are kept: 123456789 becomes 1.2345679E8, while 12345678 still fits
    // as plain digits. Small numbers stay plain down to 0.00001 and change to an exponent at
    // 0.000001.
    for (const auto& [v, text] : toText) EXPECT_EQ(TFP_Element::FloatToEditText(v), QLatin1String(text));
    // The decimal number the text starts with, or 0: words and hexadecimal numbers are no
    // numbers, and a field never takes one beyond a double's range.
    const std::pair<const char*, Extended> toFloat[] = {
        {"1,5", 1.5L},   {"1.5", 1.5L}, {" -2 ", -2}, {"1E3", 1000}, {"abc", 0},        {"", 0},
        {"1,5,6", 1.5L}, {"12abc", 12}, {"+3", 3},    {".5", 0.5L},  {"-.5", -0.5L},    {"1e", 1},
        {"2e+2x", 200},  {"nan", 0},    {"NaN", 0},   {"inf", 0},    {"-inf", 0},       {"infinity", 0},
        {"1e400", 0},    {"-1e400", 0}, {"0x1p3", 0}, {"0x10", 0},   {"1e308", 1e308L},
    };
    for (const auto& [text, v] : toFloat) {
        // Comma and point both count as the decimal mark, and reading stops at the first character
        // that does not fit: "1,5,6" gives 1.5, "0x10" gives 0 and "1e" gives 1 because the
        // exponent has no digits.
        const Extended got = TFP_Element::EditTextToFloat(QLatin1String(text));
        EXPECT_EQ(got, v) << text;
        // Extended can hold values that a double cannot, so the check is made after narrowing:
        // 1e400 would be an infinity there.
        EXPECT_TRUE(std::isfinite(double(got))) << text;
    }
}

// A range or a default value of an element's record that is no finite number (NaN, an
// infinity) is damage: the record is refused. Each field is found in the bytes by the
// distinct value it was given and replaced there.
TEST_F(ElementBase, RangesAndDefaultsThatAreNotFiniteAreRefusedOnLoad) {
    const struct {
        const char* field;
        std::function<std::unique_ptr<TFP_Element>()> make;
        std::function<void(TFP_Element&, double)> set;
        bool extended;  // a tagged 10-byte value, else a raw double
    } fields[] = {
        {"potentiometer minimum", [] { return std::make_unique<TPoti>(); },
         [](TFP_Element& e, double v) { static_cast<TPoti&>(e).SetMinimum(v); }, false},
        {"potentiometer maximum", [] { return std::make_unique<TPoti>(); },
         [](TFP_Element& e, double v) { static_cast<TPoti&>(e).SetMaximum(v); }, false},
        {"potentiometer default", [] { return std::make_unique<TPoti>(); },
         [](TFP_Element& e, double v) { static_cast<TPoti&>(e).DefaultValue = v; }, false},
        {"meter start", [] { return std::make_unique<TMeter>(); },
         [](TFP_Element& e, double v) { static_cast<TMeter&>(e).SetMLinks(v); }, false},
        {"meter end", [] { return std::make_unique<TMeter>(); },
         [](TFP_Element& e, double v) { static_cast<TMeter&>(e).SetMRechts(v); }, false},
        {"LED bar start", [] { return std::make_unique<TLEDBAR>(); },
         [](TFP_Element& e, double v) { static_cast<TLEDBAR&>(e).Von = v; }, false},
        {"LED bar end", [] { return std::make_unique<TLEDBAR>(); },
         [](TFP_Element& e, double v) { static_cast<TLEDBAR&>(e).Bis = v; }, false},
        {"luminous bar start", [] { return std::make_unique<TLeuchtbalken>(); },
         [](TFP_Element& e, double v) { static_cast<TLeuchtbalken&>(e).Von = v; }, false},
        {"luminous bar end", [] { return std::make_unique<TLeuchtbalken>(); },
         [](TFP_Element& e, double v) { static_cast<TLeuchtbalken&>(e).Bis = v; }, false},
        {"numeric input default", [] { return std::make_unique<TNumEingabe>(); },
         [](TFP_Element& e, double v) { static_cast<TNumEingabe&>(e).DefaultValue = v; }, false},
        {"lamp voltage", [] { return std::make_unique<TPLampe>(); },
         [](TFP_Element& e, double v) { static_cast<TPLampe&>(e).SetNennSpannung(v); }, true},
    };
    // 43 + 7/32 is exact in binary, so it has the same value as a double and in ten bytes, and its
    // byte pattern can be searched for. It also has to differ from the defaults, or the search
    // could hit another field.
    constexpr double kMark = 43.21875;
    // Gives the bytes of a value as the record stores them: ten encoded bytes for a tagged field,
    // without the tag, or eight for a raw double. Used both to find the mark and to build its
    // replacement.
    const auto bytesOf = [](Extended v, bool extended) {
        QByteArray b;
        if (extended) {
            for (uint8_t x : ext80::encode(v)) b += char(x);
            return b;
        }
        ValueWriter w(StreamKind::File);
        w.WriteRawDouble(double(v));
        return w.Data();
    };
    for (const auto& f : fields) {
        SCOPED_TRACE(f.field);
        std::unique_ptr<TFP_Element> e = f.make();
        f.set(*e, kMark);
        ValueWriter w(StreamKind::File);
        e->SaveToStream(w);
        const QByteArray good = w.Data();
        const qsizetype at = good.indexOf(bytesOf(kMark, f.extended));
        // Without this stop a setter that changed the value would give -1, and the replacement
        // below would not hit the field.
        ASSERT_GE(at, 0);
        {
            ValueReader r(good, StreamKind::File, kFormatVersion);
            // The undamaged record must load, so that the refusals below can be put down to the
            // replaced bytes alone.
            EXPECT_NO_THROW(f.make()->LoadFromStream(r, kFormatVersion));
        }
        // 1e400 becomes an infinity when written as a double. In the ten-byte form it is a finite
        // number, yet beyond a double's range, and the lamp voltage has to be refused for it too.
        for (const Extended bad : {Extended(NAN), Extended(INFINITY), -Extended(INFINITY), 1e400L}) {
            QByteArray damaged = good;
            // The replacement is as long as the mark, so the fields after it stay in place and
            // nothing but the value is wrong.
            damaged.replace(at, f.extended ? 10 : 8, bytesOf(bad, f.extended));
            ValueReader r(damaged, StreamKind::File, kFormatVersion);
            EXPECT_THROW(f.make()->LoadFromStream(r, kFormatVersion), StreamError) << double(bad);
        }
    }
}

// A kept value ("Value" of the side file) that is no finite number is not taken: the run
// starts as without it (the element's default value, 0 for the numeric input), not with NaN or
// an infinity.
TEST_F(ElementBase, KeptValuesThatAreNotFiniteAreNotTaken) {
    QTemporaryDir dir;
    const QString prefix = QStringLiteral("MainModul.Front");
    const struct {
        const char* kind;
        std::function<std::unique_ptr<TFP_Element>()> make;
        std::function<double(const TFP_Element&)> value;
    } elements[] = {
        {"numeric input",
         [] {
             auto e = std::make_unique<TNumEingabe>();
             e->DefaultValue = 3.5;
             return e;
         },
         [](const TFP_Element& e) { return static_cast<const TNumEingabe&>(e).Value(); }},
        {"potentiometer",
         [] {
             auto e = std::make_unique<TPoti>();
             e->DefaultValue = 7;
             return e;
         },
         [](const TFP_Element& e) { return static_cast<const TPoti&>(e).GetValue(); }},
        {"slider",
         [] {
             auto e = std::make_unique<TSlider>();
             e->DefaultValue = 40;
             return e;
         },
         [](const TFP_Element& e) { return double(static_cast<const TSlider&>(e).Wert()); }},
    };
    // Loads a new element from a fresh settings file and returns the value it starts with. A null
    // `kept` writes no entry at all, which gives the starting value the damaged entries are
    // compared with.
    const auto loaded = [&](const auto& k, const char* kept) {
        // The file name is shared by all runs, so a value kept by the run before has to go first.
        QFile::remove(dir.filePath(QStringLiteral("x.set")));
        IniFile ini(dir.filePath(QStringLiteral("x.set")), IniFile::Links::Followed);
        if (kept)
            ini.WriteString(prefix + QStringLiteral(".E1"), QStringLiteral("Value"), QLatin1String(kept));
        std::unique_ptr<TFP_Element> e = k.make();
        e->ElementName = QStringLiteral("E1");
        // Loading the state succeeds with a missing or an unusable value as well; such a value is
        // passed over and is no error.
        EXPECT_TRUE(e->LoadState(ini, prefix, false));
        return k.value(*e);
    };
    for (const auto& k : elements) {
        const double without = loaded(k, nullptr);
        EXPECT_TRUE(std::isfinite(without));
        for (const char* kept : {"nan", "inf", "-inf", "1e400", "-1e400"}) {
            SCOPED_TRACE(std::string(k.kind) + " " + kept);
            EXPECT_EQ(loaded(k, kept), without);
        }
    }
}

TEST_F(ElementBase, FocusMarkIsARedTriangleInTheCorner) {
    QImage img(10, 10, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        // The inner scope ends the painter before the pixels are read.
        QPainter p(&img);
        TFP_Element::DrawFocusMark(p);
    }
    EXPECT_EQ(img.pixel(2, 2), QColor(Qt::red).rgb());
    // The corner pixel itself stays free, and (6, 6) already lies outside the triangle.
    EXPECT_EQ(img.pixel(0, 0), QColor(Qt::white).rgb());
    EXPECT_EQ(img.pixel(6, 6), QColor(Qt::white).rgb());
}

// In edit mode the designer gets the mouse: the element is skipped by hit tests but not greyed.
TEST_F(ElementBase, EditModeLetsTheMouseThroughAndRunModeTakesIt) {
    QWidget parent;
    parent.resize(200, 200);
    auto* e = new TestElement(0, &parent);
    e->setGeometry(32, 32, 40, 30);
    // childAt() finds visible children only, so without showing the parent the null result below
    // would prove nothing. The element was added before and is shown with it.
    parent.show();
    e->SetUserEdit(true);
    EXPECT_EQ(parent.childAt(40, 40), nullptr);
    EXPECT_TRUE(e->isEnabled());
    EXPECT_EQ(e->focusPolicy(), Qt::NoFocus);
    e->SetUserEdit(false);
    EXPECT_EQ(parent.childAt(40, 40), e);

    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), e->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(e, &press);
    // focusWidget() gives the child that last asked for the focus, even if the window is not
    // active, which offscreen windows need not be.
    EXPECT_EQ(parent.focusWidget(), e);

    e->RuntimeAdjustable = true;
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 5), e->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(e, &dbl);
    EXPECT_EQ(e->PropertyShowings, 1);
}

TEST_F(ElementBase, DoubleClickOpensPropertiesOnlyWhenAllowed) {
    struct Case {
        bool edit, runtime;
        int showings;
    };
    // In run mode the double click needs RuntimeAdjustable; in edit mode it opens the properties
    // even without it.
    for (const Case& c : {Case{false, false, 0}, Case{false, true, 1}, Case{true, false, 1}}) {
        TestElement e;
        e.SetUserEdit(c.edit);
        e.RuntimeAdjustable = c.runtime;
        e.ElementDblClick();
        EXPECT_EQ(e.PropertyShowings, c.showings) << c.edit << c.runtime;
    }
}

TEST_F(ElementBase, HotkeyRowsEditTheHotkeys) {
    TestElement e(5);
    PropertyPage page;
    e.AddHotkeyRows(page);
    // One caption row and one row for each of the five hotkeys, so row n belongs to Hotkey(n - 1):
    // row 2, edited below, is Hotkey(1).
    ASSERT_EQ(page.Rows().size(), 6u);
    EXPECT_EQ(page.Rows()[0]->Kind(), PropKind::Caption);
    EXPECT_EQ(page.Rows()[5]->Caption(), QStringLiteral("Hotkey 5"));
    auto& row = static_cast<THotkeyProp&>(*page.Rows()[2]);
    EXPECT_EQ(row.ActionNames, *e.HotkeyActions);
    // This is a position in the row's list of keys and not a key code: position 37 comes out as
    // code 32 once the page is accepted.
    row.SetKeyIndex(37);
    row.SetModifier(kHotkeyAlt, true);
    row.SetActionIndex(1);
    // The rows write their values into the element's hotkeys here, so e has to outlive the page's
    // use.
    page.Accept();
    EXPECT_EQ(e.Hotkey(1).KeyCode, 32);
    EXPECT_EQ(e.Hotkey(1).ShiftBits, kHotkeyAlt);
    EXPECT_EQ(e.Hotkey(1).ActionIndex, 1);

    PropertyPage none;
    TestElement(0).AddHotkeyRows(none);
    EXPECT_TRUE(none.Rows().empty());
}

TEST_F(ElementBase, ComponentsReadTheirElementsHint) {
    InitFrontPanelBase();
    TestElement e;
    e.Hint = QStringLiteral("Einsteller");
    // The hint is read through a function pointer that must be set once InitFrontPanelBase() has
    // run. The assertion stops the test before a null pointer would be called.
    ASSERT_NE(ReadFrontElementHint, nullptr);
    EXPECT_EQ(ReadFrontElementHint(&e), QStringLiteral("Einsteller"));
}

namespace {
// Answers at once with a preset colour, as if the user had picked it and confirmed. `answer` must
// be set before the click that asks for it.
class FakeChooser final : public ColourChooser {
public:
    TColor answer = 0;
    bool Choose(TColor& colour, CustomColours&) override {
        colour = answer;
        return true;
    }
};

class FrameDialog : public ElementBase {
protected:
    void SetUp() override {
        ElementBase::SetUp();
        ASSERT_TRUE(dir.isValid());
        savedFolder = AppFolder;
        // Settings go to a temporary folder for the length of the test, so those of the program
        // are neither read nor changed.
        AppFolder = dir.path() + u'/';
        QDir(dir.path()).mkdir(QStringLiteral("Settings"));
        SetColourChooser(&chooser);
        e.Hint = QStringLiteral("LED");
        e.ElementName = QStringLiteral("LED1");
        e.BorderWidth = 1;
        e.BevelWidth = 2;
        e.BevelOuter = bvLowered;
        e.Color = 0x0000FF;
        e.FrameColorFollowsPanel = false;
        e.HintergrundFarbe = 0x00FF00;
    }
    void TearDown() override {
        // The runner and the chooser are shared by the whole program, while they refer to locals
        // of the test and to a member of this fixture. Both must be reset here, or a later dialog
        // would call into destroyed objects.
        TPanelDlg::SetModalRunner({});
        SetColourChooser(nullptr);
        AppFolder = savedFolder;
        ElementBase::TearDown();
    }
    QTemporaryDir dir;
    QString savedFolder;
    FakeChooser chooser;
    TestElement e;
};
}  // namespace

TEST_F(FrameDialog, OkTakesTheValuesOverAndTheCaptionComesBack) {
    PanelColor = 0x808080;
    QString shownCaption;
    // Called in place of the modal loop: what it does to the controls is the user's input, and its
    // return value is the button that closed the dialog.
    TPanelDlg::SetModalRunner([&](TPanelDlg& d) {
        shownCaption = d.windowTitle();
        EXPECT_EQ(d.se_Border->value(), 1);
        EXPECT_EQ(d.se_Bevel->value(), 2);
        // The list positions match the bevel values: 1 is bvLowered here, and 2, chosen below for
        // the inner bevel, is bvRaised.
        EXPECT_EQ(d.cb_Outer->currentIndex(), 1);
        EXPECT_TRUE(d.rb_Individuell->isChecked());
        EXPECT_TRUE(d.rb_BK_Individuell->isChecked());
        d.se_Border->setValue(3);
        d.cb_Inner->setCurrentIndex(2);
        d.rb_Anpassen->setChecked(true);  // the swatch takes the panel colour
        EXPECT_EQ(d.ColorShape->Colour(), 0x808080u);
        // Has to come before OnClick(), which asks the chooser at once.
        chooser.answer = 0x123456;
        d.BK_Shape->OnClick();
        return mrOk;
    });
    // The dialog is one shared object, so the caption it gets for this element must be taken back
    // afterwards or it would show for the next user of the dialog.
    const QString before = PanelDlg().windowTitle();
    e.ShowFrameDialog();
    EXPECT_EQ(shownCaption, QStringLiteral("Rahmen & Hintergrund - LED LED1"));
    EXPECT_EQ(PanelDlg().windowTitle(), before);
    EXPECT_EQ(e.BorderWidth, 3);
    EXPECT_EQ(e.BevelInner, bvRaised);
    EXPECT_TRUE(e.FrameColorFollowsPanel);
    // The frame colour is now the panel's, since the frame was set to follow it, while the
    // background keeps the colour picked in the chooser.
    EXPECT_EQ(e.Color, 0x808080u);
    EXPECT_FALSE(e.BackgroundFollowsPanel);
    EXPECT_EQ(e.HintergrundFarbe, 0x123456u);
}

TEST_F(FrameDialog, CancelKeepsTheElement) {
    TPanelDlg::SetModalRunner([](TPanelDlg& d) {
        d.se_Border->setValue(9);
        d.cb_Transparent->setChecked(true);
        return mrCancel;
    });
    e.ShowFrameDialog();
    // The changes were made in the controls alone. With mrCancel nothing is carried over, so
    // border and transparency are as SetUp left them.
    EXPECT_EQ(e.BorderWidth, 1);
    EXPECT_FALSE(e.GetBisteTransparent());
}

TEST_F(FrameDialog, TransparentDisablesAllButOkAndCancel) {
    TPanelDlg::SetModalRunner([](TPanelDlg& d) {
        d.cb_Transparent->setChecked(true);
        for (QWidget* w :
             std::initializer_list<QWidget*>{d.se_Border, d.cb_Outer, d.cb_Inner, d.se_Bevel, d.ColorShape,
                                             d.rb_Anpassen, d.BK_Shape, d.rb_BK_Anpassen})
            EXPECT_FALSE(w->isEnabled()) << w->metaObject()->className();
        EXPECT_TRUE(d.OKBtn->isEnabled());
        EXPECT_TRUE(d.CancelBtn->isEnabled());
        EXPECT_TRUE(d.VorschauPanel->isHidden());
        // Clearing the box must bring the controls and the preview back within the same showing,
        // not just the next time the dialog opens.
        d.cb_Transparent->setChecked(false);
        EXPECT_TRUE(d.se_Border->isEnabled());
        EXPECT_FALSE(d.VorschauPanel->isHidden());
        // Set again before OK, because the state of the box at closing is what the element takes
        // over.
        d.cb_Transparent->setChecked(true);
        return mrOk;
    });
    e.ShowFrameDialog();
    EXPECT_TRUE(e.GetBisteTransparent());
}
