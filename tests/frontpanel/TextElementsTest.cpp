// The text input, the ASCII display and the keyboard: an accepted text reaches the hook at once
// and typing continues the text; hotkeys, reset and the state key; the display's character codes
// and its clocked component; the keyboard's outputs while a key is held and after; both records
// byte for byte.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest/QTest>

#include "core/stream/ValueStream.h"
#include "frontpanel/AsciiElements.h"
#include "frontpanel/ElementRegistry.h"
#include "frontpanel/OperatorFixture.h"
#include "frontpanel/RecordBytes.h"
#include "frontpanel/StrEdit.h"
#include "platform/IniFile.h"
#include "support/ComponentBench.h"

namespace {

using namespace recordbytes;

using StrEditTest = OperatorTest;
using AsciiTest = OperatorTest;

// What a hooked component would put on its output: the value text at each firing.
struct Hook {
    // One entry per firing, so the length counts the firings and each entry keeps the value as it
    // stood at that moment.
    QStringList seen;
    explicit Hook(TFP_Str_Edit& e) {
        // The callback captures this Hook and the element by address. The Hook must therefore stay
        // where it was built, uncopied and unmoved, as long as the element can still fire.
        e.OnSetWert = [this, &e] { seen << e.ValueText(); };
    }
};

// A component of `className` paired with a new element of its kind.
template <class Element>
struct Paired {
    // Declared before the element, so it is destroyed after it: the component outlives the element
    // it was paired with, which is why the destructor has to detach first.
    ComponentBench bench;
    std::unique_ptr<Element> element;
    explicit Paired(const QString& className) : bench(className) {
        // The element's class name is taken from the component itself, so the pairing also checks
        // that FrontClassName names a class the element registry can build.
        std::unique_ptr<TFP_Element> e(ElementClasses().Create(bench.C().FrontClassName.str(), nullptr));
        // release() hands the new object over; if the registry built another class, the cast gives
        // null and `element` stays empty.
        element.reset(qobject_cast<Element*>(e.release()));
        bench.C().SetFrontElement(element.get());
    }
    // Runs before the members are destroyed, so the component has dropped its pointer by the time
    // `element` deletes the object.
    ~Paired() { bench.C().SetFrontElement(nullptr); }
};

}  // namespace

// ---------------------------------------------------------------- text input

TEST_F(StrEditTest, ReturnButtonAndFocusOutApplyAndTypingContinuesTheText) {
    TFP_Str_Edit e;
    // Setting the default shows and applies nothing by itself; Reset() below brings it into the
    // field and the value, with one firing for each.
    e.DefaultText = QStringLiteral("Start");
    Hook hook(e);
    e.Reset();
    EXPECT_EQ(hook.seen, QStringList({"Start", "Start"})) << "shown, then applied";
    // Emptied so that the counts below start at zero and leave out the two firings of the reset.
    hook.seen.clear();

    QLineEdit& edit = e.Edit();
    // Typed keys go in at the cursor, so it is put at the end, whatever place the reset left it
    // in.
    edit.setCursorPosition(edit.text().size());
    // The blanks at both ends are deliberate: trimming on accept would show up in the comparison
    // below.
    QTest::keyClicks(&edit, QStringLiteral(" und Ziel "));
    EXPECT_TRUE(hook.seen.isEmpty()) << "typing alone applies nothing";
    QTest::keyClick(&edit, Qt::Key_Return);
    EXPECT_EQ(hook.seen, QStringList({"Start und Ziel "})) << "once, as typed, blanks kept";

    QTest::keyClicks(&edit, QStringLiteral("!"));
    EXPECT_EQ(edit.text(), QStringLiteral("Start und Ziel !")) << "the field is not emptied on the first key";
    e.AcceptButton().click();
    EXPECT_EQ(e.ValueText(), QStringLiteral("Start und Ziel !"));
    QTest::keyClicks(&edit, QStringLiteral("?"));
    // The event is sent straight to the field, so the test needs no second widget and no active
    // window to take the focus.
    QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
    QCoreApplication::sendEvent(&edit, &out);
    // Three firings since the list was emptied: Return, the button and the lost focus, one each.
    // The typing between them added none.
    EXPECT_EQ(hook.seen.size(), 3);
    EXPECT_EQ(hook.seen.back(), QStringLiteral("Start und Ziel !?"));
}

// Each action starts from the applied text "alt" with the default "Vorgabe". Clearing ends empty,
// resetting ends with the default, and actNone leaves "alt" but still fires twice, so a firing
// does not mean that the text changed.
TEST_F(StrEditTest, HotkeysClearOrResetAndFireTwice) {
    const struct {
        int action;
        const char* expected;
    } cases[] = {{TFP_Str_Edit::actClear, ""}, {TFP_Str_Edit::actReset, "Vorgabe"}, {TFP_Str_Edit::actNone, "alt"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        // A new element for each case, so that no case starts from the text the one before left
        // behind.
        TFP_Str_Edit e;
        e.DefaultText = QStringLiteral("Vorgabe");
        e.Edit().setText(QStringLiteral("alt"));
        // setText() changes the field alone; Apply() makes "alt" the value. The hook is attached
        // afterwards, so this firing is not counted.
        e.Apply();
        Hook hook(e);
        e.HotkeyPress(c.action);
        EXPECT_EQ(hook.seen, QStringList({c.expected, c.expected}));
        EXPECT_EQ(e.Edit().text(), QString::fromUtf8(c.expected));
    }
}

// The part written by the base class is taken from a stream of its own, so the test spells out
// only the bytes this element adds. Reading them back into a second element then checks the other
// direction.
TEST_F(StrEditTest, RecordIsWrittenByteForByteAndShowsTheDefault) {
    TFP_Str_Edit a;
    a.resize(150, 23);
    a.DefaultText = QStringLiteral("Hallo");
    a.SetHintergrundFarbe(0x000080);
    a.TextColour = 0x00FFFF;
    ValueWriter base(StreamKind::File);
    // The qualified name bypasses the override and writes the base part alone.
    a.TFP_Element::SaveToStream(base);
    ValueWriter w(StreamKind::File);
    a.SaveToStream(w);
    // The width 150 is above 127, the largest signed byte, so it takes tag 0x03 and two bytes, low
    // byte first; the height 23 fits tag 0x02 and one byte. The text is tag 0x06, its length 5 and
    // its letters.
    ASSERT_EQ(w.Data().toHex(' ').toStdString(),
              (base.Data() + Bytes({0x03, 150, 0, 0x02, 23, 0x06, 5, 'H', 'a', 'l', 'l', 'o'}) + Raw32(0x000080) +
               Raw32(0x00FFFF))
                  .toHex(' ')
                  .toStdString());
    TFP_Str_Edit b;
    // One extra byte follows the record. Reading it correctly afterwards proves that the load took
    // exactly the record, neither a byte too few nor one too many.
    ValueReader r(w.Data() + char(kSentinel), StreamKind::File, kFormatVersion);
    b.LoadFromStream(r, kFormatVersion);
    EXPECT_EQ(r.ReadRawUInt8(), kSentinel);
    EXPECT_EQ(b.size(), QSize(150, 23));
    EXPECT_EQ(b.DefaultText, QStringLiteral("Hallo"));
    EXPECT_EQ(b.HintergrundFarbe, 0x000080u);
    EXPECT_EQ(b.TextColour, 0x00FFFFu);
    EXPECT_EQ(b.Edit().text(), QStringLiteral("Hallo"));
    EXPECT_EQ(b.ValueText(), QString()) << "the value waits for the start";
}

// The last argument of LoadState chooses a test load. With the key missing the test load returns
// false, while the real load returns true and sets an empty text; with the key present both return
// true.
TEST_F(StrEditTest, StateKeyValueAndAMissingKeyGivesAnEmptyText) {
    QTemporaryDir dir;
    IniFile ini(dir.filePath(QStringLiteral("x.set")), IniFile::Links::Followed);
    const QString prefix = QStringLiteral("MainModul.Front");
    TFP_Str_Edit e;
    e.ElementName = QStringLiteral("$EDT1");
    e.DefaultText = QStringLiteral("Vorgabe");
    Hook hook(e);
    EXPECT_FALSE(e.LoadState(ini, prefix, true));
    EXPECT_EQ(hook.seen, QStringList({""})) << "a test load applies too";
    EXPECT_TRUE(e.LoadState(ini, prefix, false));
    EXPECT_EQ(e.ValueText(), QString()) << "not the default";
    // One firing from the test load and two from the real one.
    EXPECT_EQ(hook.seen, QStringList({"", "", ""})) << "the load fires, then applies";

    // The umlauts, the semicolon and the equals sign are characters an INI file could lose or
    // misread, so they must come back unchanged.
    e.Edit().setText(QStringLiteral("Grüße; x=1"));
    e.Apply();
    e.SaveState(ini, prefix);
    // The section is the prefix, a dot and the element's name; the text is stored under "Value".
    EXPECT_EQ(ini.ReadString(QStringLiteral("MainModul.Front.$EDT1"), QStringLiteral("Value"), QString()),
              QStringLiteral("Grüße; x=1"));
    TFP_Str_Edit f;
    // The saved text is found through the name alone, so a new element with the same name picks it
    // up.
    f.ElementName = QStringLiteral("$EDT1");
    EXPECT_TRUE(f.LoadState(ini, prefix, true));
    EXPECT_TRUE(f.LoadState(ini, prefix, false));
    EXPECT_EQ(f.ValueText(), QStringLiteral("Grüße; x=1"));
    EXPECT_EQ(f.Edit().text(), QStringLiteral("Grüße; x=1"));
}

// ---------------------------------------------------------------- ASCII display

TEST_F(AsciiTest, CharacterCodesEditTheLastLine) {
    // One display runs through the whole table, so each row starts from the lines the row before
    // left; the rows cannot be reordered.
    TASCII_Display d;
    // Code 13 opens a new line, 8 deletes the last character of the last line without joining it
    // to the line above, 10 and 7 change nothing, and 18 empties the display. On an empty display
    // 13 gives two lines, as the line it ends counts too.
    const struct {
        std::vector<int> codes;
        QStringList lines;
    } steps[] = {
        {{'A', 'B', 13, 'C'}, {"AB", "C"}},
        {{8}, {"AB", ""}},
        {{8}, {"AB", ""}},  // nothing left to delete on the last line
        {{10}, {"AB", ""}},
        {{7}, {"AB", ""}},
        {{0xE4, 0x80}, {"AB", QString::fromUtf8("ä€")}},  // Windows-1252 bytes
        {{18}, {}},
        {{13}, {"", ""}},
    };
    for (const auto& s : steps) {
        for (int c : s.codes) d.AddChar(uint8_t(c));
        EXPECT_EQ(d.Lines(), s.lines) << s.codes.front();
    }
}

TEST_F(AsciiTest, TheFiveHundredAndFirstLinePushesTheFirstOut) {
    TASCII_Display d;
    // Each pass writes its number and closes the line. After number 499 that makes 501 lines, "0"
    // to "499" and an empty one; the limit of 500 drops "0", so "1" leads and "499" is last but
    // one.
    for (int i = 0; i < TASCII_Display::kMaxLines; ++i) {
        for (QChar ch : QString::number(i)) d.AddChar(uint8_t(ch.unicode()));
        d.AddChar(13);
    }
    const QStringList lines = d.Lines();
    // Stops the test here on a wrong count, because the checks below index the list from its end.
    ASSERT_EQ(lines.size(), TASCII_Display::kMaxLines);
    EXPECT_EQ(lines.front(), QStringLiteral("1"));
    EXPECT_EQ(lines[lines.size() - 2], QStringLiteral("499"));
    EXPECT_EQ(lines.back(), QString());
}

TEST_F(AsciiTest, DisplayLatchesOnTheRisingClockAndShowsOnTheFallingOne) {
    Paired<TASCII_Display> p(QStringLiteral("TBTASCII_Display"));
    ComponentBench& b = p.bench;
    TASCII_Display& d = *p.element;
    // Gives the start something to remove; without it the next check would pass on a new display
    // anyway.
    d.AddChar('x');
    b.Start();
    EXPECT_TRUE(d.Lines().isEmpty()) << "the start empties the display";
    const int clk = b.InputIndex(QStringLiteral("CLK")), clr = b.InputIndex(QStringLiteral("/CLR"));
    auto data = [&](int code) {
        // Bit k of the code goes to input k. 'H' is 72, binary 01001000, so inputs 3 and 6 are
        // high and the other six low.
        for (int k = 0; k < 8; ++k) b.Level(k, (code >> k) & 1 ? ComponentBench::H : ComponentBench::L);
    };
    using B = ComponentBench;
    // Each row is the state for one step, and an edge is the difference from the row before. In
    // the fourth row the data already say 'i', yet "H" appears, because the code was taken while
    // the clock rose.
    const struct {
        int code, clk, clr;
        const char* shown;
    } steps[] = {
        {'H', B::L, B::H, ""},    {'H', B::H, B::H, ""},   // latched on the rising edge
        {'i', B::H, B::H, ""},    {'i', B::L, B::H, "H"},  // shown on the falling one: the latched code
        {0, B::H, B::H, "H"},     {0, B::L, B::H, "H"},    // a zero byte is never shown
        {'!', B::H, B::L, ""},    {'!', B::L, B::L, ""},   // "/CLR" low empties and takes nothing
        {'!', B::L, B::H, ""},    {'!', B::H, B::H, ""},   {'!', B::L, B::H, "!"},
    };
    for (const auto& s : steps) {
        data(s.code);
        b.Level(clk, s.clk);
        b.Level(clr, s.clr);
        // All inputs are set before the single step, so the component sees the row as one change.
        b.Step();
        // Joining with a bar exposes an unwanted second line; an empty display and one empty line
        // both give "", so this check does not tell them apart.
        EXPECT_EQ(d.Lines().join(u'|'), QString::fromLatin1(s.shown)) << s.code << " " << s.clk << " " << s.clr;
    }

    // Open data inputs read high: the character 255.
    d.Clear();
    for (int k = 0; k < 8; ++k) b.Level(k, B::Open);
    // The table ended with the clock low and "/CLR" high, so this is a rising edge that latches.
    b.Level(clk, B::H);
    b.Step();
    b.Level(clk, B::L);
    b.Step();
    EXPECT_EQ(d.Lines(), QStringList({QString::fromUtf8("ÿ")}));
}

TEST_F(AsciiTest, KeyboardDrivesItsCodeInEveryStepAndClkWhileTheKeyIsHeld) {
    Paired<TTastatur> p(QStringLiteral("TBTTastatur"));
    ComponentBench& b = p.bench;
    TTastatur& kb = *p.element;
    QStringList names;
    // The order matters to the checks below, which address the outputs by index: CLK is 0, D7 is 1
    // and D0 is 8.
    for (const TBauteilPin& pin : b.C().Outputs) names << pin.Name();
    EXPECT_EQ(names, QStringList({"CLK", "D7", "D6", "D5", "D4", "D3", "D2", "D1", "D0"}));
    b.Start();
    auto code = [&] {
        int v = 0;
        // Output 8 - k carries bit k. For 'a', 97 or binary 01100001, outputs 8, 3 and 2 are high.
        for (int k = 0; k < 8; ++k) v |= b.High(8 - k) << k;
        return v;
    };

    QPlainTextEdit& box = kb.Box();
    // A press without its release keeps the key down across the next step; a full click would be
    // over before the component looked.
    QTest::keyPress(&box, Qt::Key_A, Qt::NoModifier);
    b.Step();
    EXPECT_TRUE(b.High(0)) << "CLK while held";
    EXPECT_EQ(code(), 'a');
    QTest::keyRelease(&box, Qt::Key_A, Qt::NoModifier);
    b.Step();
    EXPECT_FALSE(b.High(0));
    EXPECT_EQ(code(), 'a') << "the code stays after the release";
    // Two steps have run, so two writes each on CLK and on D0, although D0 had the same level both
    // times.
    EXPECT_EQ(b.Writes(0), 2);
    EXPECT_EQ(b.Writes(8), 2) << "written in every step";

    // A character outside ASCII gives its Windows-1252 byte.
    QKeyEvent umlaut(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8("ä"));
    // The event carries key 0 and a text, so the code can come from the text alone.
    QCoreApplication::sendEvent(&box, &umlaut);
    b.Step();
    EXPECT_EQ(code(), 0xE4);
    EXPECT_EQ(box.toPlainText(), QString::fromUtf8("aä"));

    // A falling "/CLR" empties the typed text; the code stays on the outputs.
    b.Level(0, ComponentBench::L);
    // Input 0 was not driven until now. Taking it low is a falling edge because an open input
    // counts as high.
    b.Step();
    EXPECT_TRUE(box.toPlainText().isEmpty());
    EXPECT_EQ(code(), 0xE4);
    box.setPlainText(QStringLiteral("neu"));
    // "/CLR" is still low in this step; clearing by level would wipe the new text.
    b.Step();
    EXPECT_EQ(box.toPlainText(), QStringLiteral("neu")) << "only the edge clears";
}

TEST_F(AsciiTest, KeyboardStateKeyValue) {
    QTemporaryDir dir;
    IniFile ini(dir.filePath(QStringLiteral("x.set")), IniFile::Links::Followed);
    const QString prefix = QStringLiteral("MainModul.Front");
    TTastatur kb;
    kb.ElementName = QStringLiteral("KB1");
    EXPECT_FALSE(kb.LoadState(ini, prefix, true));
    kb.LastCode = 111;
    kb.SaveState(ini, prefix);
    // The fallback -1 differs from any saved code here, so a missing key cannot pass for a stored
    // one.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("MainModul.Front.KB1"), QStringLiteral("Value"), -1), 111);
    TTastatur other;
    other.ElementName = QStringLiteral("KB1");
    EXPECT_TRUE(other.LoadState(ini, prefix, true));
    EXPECT_TRUE(other.LoadState(ini, prefix, false));
    EXPECT_EQ(other.LastCode, 111);
    // The new name has no key in the file, so the code 111 loaded just before must give way to 0
    // instead of staying.
    other.ElementName = QStringLiteral("KB2");
    EXPECT_TRUE(other.LoadState(ini, prefix, false));
    EXPECT_EQ(other.LastCode, 0) << "missing: 0";
}

TEST_F(AsciiTest, RecordsCarryTheFontAndTheColourOfTheirBox) {
    // Name "Courier New", height -13, bold + italic, font colour, then the box colour.
    const QByteArray tail = Bytes({0x06, 11}) + QByteArray("Courier New") + Bytes({0x02, 0xF3, 0x03}) +
                            Raw32(0x0000FF) + Raw32(0x00FF00);
    {
        TASCII_Display d;
        d.resize(200, 80);
        ElementFont font;
        font.Name = QStringLiteral("Courier New");
        // A negative height is stored as a signed byte: 256 - 13 = 243, which is 0xF3 in the
        // expected tail.
        font.Height = -13;
        // Bold counts 1 and italic 2, which gives the style byte 0x03.
        font.Style = fsBold | fsItalic;
        font.Color = 0x0000FF;
        d.SetBoxFont(font);
        d.SetBoxColour(0x00FF00);
        ValueWriter base(StreamKind::File);
        d.TFP_Element::SaveToStream(base);
        ValueWriter w(StreamKind::File);
        d.SaveToStream(w);
        ASSERT_EQ(w.Data().toHex(' ').toStdString(),
                  (base.Data() + Bytes({0x03, 200, 0, 0x02, 80}) + tail).toHex(' ').toStdString());

        TASCII_Display back;
        ValueReader r(w.Data() + char(kSentinel), StreamKind::File, kFormatVersion);
        back.LoadFromStream(r, kFormatVersion);
        EXPECT_EQ(r.ReadRawUInt8(), kSentinel);
        EXPECT_EQ(back.BoxFont(), font);
        EXPECT_EQ(back.BoxColour(), 0x00FF00u);
        EXPECT_EQ(back.HintergrundFarbe, 0x09EAB7u) << "the display's last field is its box's colour only";
    }
    {
        // The keyboard takes the last field as its background; negative colours are not applied.
        TTastatur kb;
        ValueWriter w(StreamKind::File);
        // The base part comes from the element; the rest is spelled out by hand, so that the
        // record can hold a font colour the test needs to be negative.
        kb.TFP_Element::SaveToStream(w);
        const QByteArray record = w.Data() + Bytes({0x02, 100, 0x02, 40, 0x06, 5}) + QByteArray("Arial") +
                                  Bytes({0x02, 0xF4, 0x01}) + Raw32(0xFF000008) + Raw32(0x00C0C0C0);
        // 0xFF000008 has its top bit set and is therefore negative as a signed 32-bit number. The
        // height byte 0xF4 is 244 - 256 = -12.
        ValueReader r(record + char(kSentinel), StreamKind::File, kFormatVersion);
        kb.LoadFromStream(r, kFormatVersion);
        EXPECT_EQ(r.ReadRawUInt8(), kSentinel);
        EXPECT_EQ(kb.size(), QSize(100, 40));
        EXPECT_EQ(kb.BoxFont().Height, -12);
        EXPECT_EQ(kb.BoxFont().Style, fsBold);
        EXPECT_EQ(kb.BoxFont().Color, 0u) << "a negative font colour is not applied";
        EXPECT_EQ(kb.HintergrundFarbe, 0xC0C0C0u);
        // One stored field sets both colours, the element's background and its box.
        EXPECT_EQ(kb.BoxColour(), 0xC0C0C0u);
    }
}

TEST_F(AsciiTest, ClearHotkeyEmptiesEitherBox) {
    TASCII_Display d;
    d.AddChar('Z');
    d.HotkeyPress(TTextBoxElement::actClear);
    EXPECT_TRUE(d.Lines().isEmpty());
    TTastatur kb;
    kb.Box().setPlainText(QStringLiteral("abc"));
    // Set by hand so that the last check can show that clearing the text leaves the code alone.
    kb.LastCode = 'c';
    kb.HotkeyPress(TTextBoxElement::actNone);
    EXPECT_EQ(kb.Box().toPlainText(), QStringLiteral("abc"));
    kb.HotkeyPress(TTextBoxElement::actClear);
    EXPECT_TRUE(kb.Box().toPlainText().isEmpty());
    EXPECT_EQ(kb.LastCode, 'c');
}
