// The panel counter: wrapping both ways, the digits, which cells a new count invalidates, the
// hotkeys, the record byte for byte with its older form, the state key, the property page's
// whole-number default, and the component's falling edges and reset through the bench.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/stream/ValueStream.h"
#include "frontpanel/ElementRegistry.h"
#include "frontpanel/OperatorFixture.h"
#include "frontpanel/PanelCounter.h"
#include "frontpanel/RecordBytes.h"
#include "frontpanel/Slider.h"
#include "platform/IniFile.h"
#include "support/ComponentBench.h"

namespace {

using namespace recordbytes;

// The base SetUp has to run first. The conversion handler is a shared static member, so each test
// puts in a lambda holding its own address, and the messages of a refused entry land in the list
// of the running test.
class CounterTest : public OperatorTest {
protected:
    void SetUp() override {
        OperatorTest::SetUp();
        TFP_Element::ShowConversionError = [this](const QString& m) { errors << m; };
    }
    QStringList errors;
};

}  // namespace

// Each row sets the digits before the count, because a count that does not fit the digits is
// dropped. The range is ten to the power of the digits: four digits go from 9999 to 0 and back,
// one digit from 9 to 0. The default 5 differs from every other result, so a reset cannot be
// mistaken for a zero.
TEST_F(CounterTest, CountWrapsBothWaysAndFewerDigitsDropATooLargeCount) {
    const struct {
        int digits, from;
        int action;
        int expected;
    } cases[] = {
        {4, 9999, TFPCounter::actInc, 0},     {4, 0, TFPCounter::actDec, 9999}, {1, 9, TFPCounter::actInc, 0},
        {8, 0, TFPCounter::actDec, 99999999}, {4, 41, TFPCounter::actZero, 0},  {4, 41, TFPCounter::actReset, 5},
        {4, 41, TFPCounter::actNone, 41},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.digits << " digits from " << c.from << " action " << c.action);
        TFPCounter counter;
        counter.SetCStellen(c.digits);
        counter.SetDefaultValue(5);
        counter.SetCZaehlerstand(c.from);
        counter.HotkeyPress(c.action);
        EXPECT_EQ(counter.CZaehlerstand(), c.expected);
    }
    TFPCounter counter;
    // 123 needs three digits. With two left it becomes 0, neither cut to 23 nor held at 99. The
    // digits themselves are kept within 1 to 8, so 12 gives 8 and 0 gives 1.
    counter.SetCZaehlerstand(123);
    counter.SetCStellen(2);
    EXPECT_EQ(counter.CZaehlerstand(), 0);
    counter.SetCStellen(12);
    EXPECT_EQ(counter.CStellen(), 8);
    counter.SetCStellen(0);
    EXPECT_EQ(counter.CStellen(), 1);
    EXPECT_EQ(counter.HotkeyList.size(), 10u);
}

TEST_F(CounterTest, WidthFollowsTheHeightAndOnlyChangedCellsAreInvalidated) {
    TFPCounter counter;
    const int fw = counter.FrameWidth();
    const int w4 = counter.width();
    counter.SetCStellen(8);
    // Eight cells of the same width, the frame counted once on each side.
    EXPECT_EQ(counter.width() - 2 * fw + 1, (w4 - 2 * fw + 1) * 2);

    counter.SetCStellen(4);
    // The text 0007 differs from 0008 in the last place only, so one rectangle is expected, for
    // cell 3. QRect built from two points includes both corners, so it reaches the line at which
    // cell 4 would begin.
    counter.SetCZaehlerstand(7);
    EXPECT_EQ(counter.PaintedText(), QStringLiteral("0007"));
    counter.SetCZaehlerstand(8);
    const TZiffern& box = counter.Box();
    ASSERT_EQ(counter.LastInvalidated().size(), 1u);
    EXPECT_EQ(counter.LastInvalidated()[0], QRect(QPoint(box.CellX(3), 0), QPoint(box.CellX(4), box.height())));
    counter.SetCZaehlerstand(10);  // 0008 -> 0010: two cells
    EXPECT_EQ(counter.LastInvalidated().size(), 2u);
}

TEST_F(CounterTest, RecordIsWrittenByteForByteAndOlderFilesGetWhiteDigits) {
    TFPCounter a;
    a.SetCStellen(6);
    a.SetDefaultValue(1234);
    a.SetDigitColour(0x0000FF00);
    a.resize(a.width(), 40);
    // The qualified call writes the base part alone, so the expected bytes name just the counter's
    // own fields: digits, default, height, width and colour. The count itself is not among them.
    // The last four bytes are the colour 0x0000FF00, lowest byte first.
    ValueWriter base(StreamKind::File);
    a.TFP_Element::SaveToStream(base);
    ValueWriter w(StreamKind::File);
    a.SaveToStream(w);
    const QByteArray own = Raw16(6) + Raw32(1234) + Raw16(40) + Raw16(int16_t(a.width())) +
                           Bytes({0x04, 0x00, 0xFF, 0x00, 0x00});
    ASSERT_EQ(w.Data(), base.Data() + own);

    TFPCounter b;
    // The extra byte behind the record shows that the reader took exactly the record: one byte too
    // few or too many and the next raw byte would not be the sentinel.
    ValueReader r(w.Data() + char(kSentinel), StreamKind::File, kFormatVersion);
    b.LoadFromStream(r, kFormatVersion);
    EXPECT_EQ(r.ReadRawUInt8(), kSentinel);
    EXPECT_EQ(b.CStellen(), 6);
    EXPECT_EQ(b.DefaultValue(), 1234);
    EXPECT_EQ(b.CZaehlerstand(), 1234) << "reading sets the count to the default";
    EXPECT_EQ(b.DigitColour(), 0x0000FF00u);
    EXPECT_EQ(b.height(), 40);

    // Version 39: no colour, white digits.
    TFPCounter c;
    // A colour other than white is set first, so the white found afterwards must come from reading
    // the older record and not from the constructor.
    c.SetDigitColour(0x123456);
    const QByteArray old = V3Base(50, 32) + Raw16(3) + Raw32(7) + Raw16(32) + Raw16(50);
    ValueReader r39(old + char(kSentinel), StreamKind::File, 39);
    c.LoadFromStream(r39, 39);
    EXPECT_EQ(r39.ReadRawUInt8(), kSentinel);
    EXPECT_EQ(c.DigitColour(), 0xFFFFFFu);
    EXPECT_EQ(c.CStellen(), 3);
    EXPECT_EQ(c.CZaehlerstand(), 7);
}

TEST_F(CounterTest, StateKeyCount) {
    QTemporaryDir dir;
    IniFile ini(dir.filePath(QStringLiteral("x.set")), IniFile::Links::Followed);
    TFPCounter c;
    c.ElementName = QStringLiteral("CO1");
    const QString prefix = QStringLiteral("MainModul.Front");
    // Called with true before anything is saved, LoadState answers false; once the key exists it
    // answers true. Called with false it succeeds even without the key and falls back to the
    // default.
    EXPECT_FALSE(c.LoadState(ini, prefix, true));
    c.SetDefaultValue(12);
    EXPECT_TRUE(c.LoadState(ini, prefix, false));
    EXPECT_EQ(c.CZaehlerstand(), 12) << "a missing key gives the default";
    c.SetCZaehlerstand(345);
    c.SaveState(ini, prefix);
    // The section is the prefix, a dot and the element's name, so the second counter finds the
    // value because it bears the same name. The fallback -1 would show a key that was not written.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("MainModul.Front.CO1"), QStringLiteral("Count"), -1), 345);
    TFPCounter d;
    d.ElementName = QStringLiteral("CO1");
    EXPECT_TRUE(d.LoadState(ini, prefix, true));
    d.LoadState(ini, prefix, false);
    EXPECT_EQ(d.CZaehlerstand(), 345);
}

TEST_F(CounterTest, PropertyPageTakesAWholeNumberDefaultOrNothingAfterIt) {
    TFPCounter c;
    c.SetUserEdit(true);
    auto script = [&](int digits, const QString& def) {
        // The inner lambda copies the digits and the text, because the host keeps the script after
        // this call has returned.
        host.Script = [=](PropertyPage& page, ScriptedHost&) {
            page.Get<TSpinProp>(QStringLiteral("Stellen")).SetValue(digits);
            page.Get<TEditProp>(QStringLiteral("Vorgabe")).SetText(def);
            return mrOk;
        };
        c.ShowProperties();
    };
    script(3, QStringLiteral("42"));
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(c.CStellen(), 3);
    EXPECT_EQ(c.DefaultValue(), 42);
    EXPECT_EQ(c.CZaehlerstand(), 42);
    // The page is closed with OK, yet the text is no whole number: one message appears, and both
    // the default 42 and the 3 digits of the first run stay.
    script(5, QStringLiteral("4,5"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], QStringLiteral("'4,5' ist kein gültiger Integerwert"));
    EXPECT_EQ(c.CStellen(), 3) << "the digits after the default are not taken";
    EXPECT_EQ(c.DefaultValue(), 42);
}

TEST_F(CounterTest, ComponentCountsFallingEdgesAndHoldsTheDefaultWhileReset) {
    ComponentBench bench(QStringLiteral("TBTCounter"));
    TIOBauteil& comp = bench.C();
    EXPECT_EQ(comp.Inputs[0].Name(), QStringLiteral("|UP"));
    EXPECT_EQ(comp.Inputs[2].Name(), QStringLiteral("/RST"));
    EXPECT_EQ(comp.Outputs[0].Name(), QStringLiteral("Z"));
    comp.SetOutputCount(3);
    EXPECT_EQ(comp.OutputCount, 1);
    EXPECT_EQ(comp.DesignatorPrefix.str(), QStringLiteral("CO"));
    // The registry builds the counter from the class name the component gives, so a wrong name or
    // a missing registration already fails here.
    std::unique_ptr<TFP_Element> e(ElementClasses().Create(comp.FrontClassName.str(), nullptr));
    auto* counter = qobject_cast<TFPCounter*>(e.get());
    ASSERT_NE(counter, nullptr);
    comp.SetFrontElement(counter);
    counter->SetDefaultValue(50);
    counter->SetCZaehlerstand(10);

    using B = ComponentBench;
    const struct {
        int up, down, reset;
        int count;
        const char* what;
    } steps[] = {
        {B::L, B::H, B::H, 10, "UP low at the start does not count"},
        {B::H, B::H, B::H, 10, "a rising UP does nothing"},
        {B::L, B::H, B::H, 11, "UP falls"},
        {B::L, B::L, B::H, 10, "DN falls"},
        {B::H, B::H, B::H, 10, "both rise"},
        {B::L, B::L, B::H, 10, "both fall together: +1 then -1"},
        {B::H, B::Open, B::H, 10, "an open input reads high"},
        {B::L, B::L, B::L, 50, "reset low: the default, edges ignored"},
        {B::H, B::H, B::L, 50, "held while reset is low"},
        {B::L, B::H, B::Open, 51, "reset open runs again"},
    };
    // The inputs take the levels of the first row before the start, so the first step sees UP low
    // without a fall. The count follows from there: 10, 11, 10, then 50 by the reset, and 51 by
    // the fall of UP in the step that releases it.
    bench.Level(0, steps[0].up);
    bench.Level(1, steps[0].down);
    bench.Level(2, steps[0].reset);
    bench.Start();
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        bench.Level(0, s.up);
        bench.Level(1, s.down);
        bench.Level(2, s.reset);
        bench.Step();
        EXPECT_EQ(counter->CZaehlerstand(), s.count);
        EXPECT_EQ(bench.Out(0), Extended(s.count));
    }
    EXPECT_EQ(bench.Writes(0), int(std::size(steps))) << "the count goes out in every step";
    // The counter is destroyed before the bench, which was declared earlier, so the component must
    // let go of it here or it would keep a pointer to a deleted element.
    comp.SetFrontElement(nullptr);
}
