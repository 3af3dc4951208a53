// The numeric input: an entry accepted by Return, the button or leaving the field reaches the
// component's output at once, between steps; the first key after an entry empties the field;
// hotkeys and reset fire twice; the record byte for byte; the state key; the prefix by language.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest/QTest>

#include "core/services/Globals.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/ElementRegistry.h"
#include "frontpanel/NumEingabe.h"
#include "frontpanel/OperatorFixture.h"
#include "frontpanel/RecordBytes.h"
#include "platform/IniFile.h"
#include "support/ComponentBench.h"

namespace {

using namespace recordbytes;

using NumEingabeTest = OperatorTest;

// A numeric input coupled to its component on a bench, so that what is typed into the field can be
// followed to the component's output.
struct Paired {
    ComponentBench bench{QStringLiteral("TBTNumEingabe")};
    std::unique_ptr<TNumEingabe> entry;
    Paired() {
        std::unique_ptr<TFP_Element> e(ElementClasses().Create(bench.C().FrontClassName.str(), nullptr));
        // Ownership passes from the base pointer to the typed one; the component gets a plain
        // pointer.
        entry.reset(qobject_cast<TNumEingabe*>(e.release()));
        bench.C().SetFrontElement(entry.get());
    }
    // The body runs before the members are destroyed, and the entry goes before the bench. Cutting
    // the link here keeps the component from holding a pointer to a destroyed element.
    ~Paired() { bench.C().SetFrontElement(nullptr); }
    Extended Out() const { return bench.Out(0); }
};

}  // namespace

TEST_F(NumEingabeTest, ReturnAppliesAtOnceAndTheNextKeyEmptiesTheField) {
    Paired p;
    TNumEingabe& e = *p.entry;
    e.DefaultValue = 3;
    // Reset puts the default 3 into the field, which the start then carries to the output.
    e.Reset();
    p.bench.Start();
    EXPECT_EQ(p.Out(), 3.0L) << "the start applies what the field shows";

    QLineEdit& edit = e.Edit();
    QTest::keyClicks(&edit, QStringLiteral("12,5"));
    EXPECT_EQ(edit.text(), QStringLiteral("12,5")) << "the first key emptied the old text";
    // Typing alone changes just the text; the output waits until the entry is accepted.
    EXPECT_EQ(p.Out(), 3.0L);
    QTest::keyClick(&edit, Qt::Key_Return);
    EXPECT_EQ(p.Out(), 12.5L) << "written inside the handler, before any step";
    // The entry may use a comma, but the accepted number is shown again with a point and a leading
    // blank. That rewritten text is what the next key replaces.
    EXPECT_EQ(edit.text(), QStringLiteral(" 12.5"));
    EXPECT_TRUE(e.FreshEntry());
    QTest::keyClick(&edit, Qt::Key_7);
    EXPECT_EQ(edit.text(), QStringLiteral("7"));
    EXPECT_FALSE(e.FreshEntry());

    // The accept button applies; so does leaving the field.
    e.AcceptButton().click();
    EXPECT_EQ(p.Out(), 7.0L);
    // The click counted as an entry, so these keys replace the 7 rather than extend it.
    QTest::keyClicks(&edit, QStringLiteral("-2"));
    // The event is sent directly, so the test does not depend on the window really having the
    // focus.
    QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
    QCoreApplication::sendEvent(&edit, &out);
    EXPECT_EQ(p.Out(), -2.0L);

    // No number: 0; more than 8 significant digits are shown rounded and read back so.
    QTest::keyClicks(&edit, QStringLiteral("abc"));
    QTest::keyClick(&edit, Qt::Key_Return);
    EXPECT_EQ(p.Out(), 0.0L);
    QTest::keyClicks(&edit, QStringLiteral("1,23456789"));
    QTest::keyClick(&edit, Qt::Key_Return);
    EXPECT_EQ(edit.text(), QStringLiteral(" 1.2345679"));
    // Applying again without typing reads the shown text, so the ninth digit is gone from the
    // value too: 1.23456789 has become 1.2345679.
    e.Apply();
    EXPECT_EQ(e.Value(), 1.2345679);

    // The step never touches the output.
    p.bench.Step(3);
    EXPECT_EQ(p.bench.Writes(0), 0);
}

TEST_F(NumEingabeTest, HotkeysAndResetFireTwice) {
    // Starting from 8, reset gives the default 4.5 and zero gives 0. actNone leaves the 8 but
    // still fires twice.
    const struct {
        int action;
        double expected;
    } cases[] = {{TNumEingabe::actReset, 4.5}, {TNumEingabe::actZero, 0}, {TNumEingabe::actNone, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        TNumEingabe e;
        e.DefaultValue = 4.5;
        e.Edit().setText(QStringLiteral("8"));
        e.Apply();
        std::vector<double> fired;
        // Attached after Apply, so that the preparation is not recorded. Storing the value at each
        // call shows that both calls already see the new one.
        e.OnSetWert = [&] { fired.push_back(e.Value()); };
        e.HotkeyPress(c.action);
        EXPECT_EQ(fired, (std::vector<double>{c.expected, c.expected}));
    }
    TNumEingabe e;
    e.DefaultValue = -1;
    int fired = 0;
    e.OnSetWert = [&] { ++fired; };
    e.Reset();
    EXPECT_EQ(fired, 2);
    EXPECT_EQ(e.Value(), -1.0);
    EXPECT_EQ(e.Edit().text(), QStringLiteral(" -1"));
}

TEST_F(NumEingabeTest, RecordIsWrittenByteForByteAndShowsTheDefault) {
    TNumEingabe a;
    a.resize(120, 24);
    a.DefaultValue = 2.5;
    a.SetHintergrundFarbe(0x000080);
    a.TextColour = 0x00FFFF;
    ValueWriter base(StreamKind::File);
    a.TFP_Element::SaveToStream(base);
    ValueWriter w(StreamKind::File);
    a.SaveToStream(w);
    // Width and height each take a marker byte and a value byte here. The default follows as the
    // bits of a double: 0x4004000000000000 is 1.25 * 2, that is 2.5. The two colours close the
    // record.
    ASSERT_EQ(w.Data(), base.Data() + Bytes({0x02, 120, 0x02, 24}) + RawDouble(0x4004000000000000) +
                            Raw32(0x000080) + Raw32(0x00FFFF));
    TNumEingabe b;
    ValueReader r(w.Data() + char(kSentinel), StreamKind::File, kFormatVersion);
    b.LoadFromStream(r, kFormatVersion);
    EXPECT_EQ(r.ReadRawUInt8(), kSentinel);
    EXPECT_EQ(b.size(), QSize(120, 24));
    EXPECT_EQ(b.DefaultValue, 2.5);
    EXPECT_EQ(b.HintergrundFarbe, 0x000080u);
    EXPECT_EQ(b.TextColour, 0x00FFFFu);
    EXPECT_EQ(b.Edit().text(), QStringLiteral(" 2.5"));
    // Loading fills the field from the default but does not apply it, so text and value differ
    // until the start.
    EXPECT_EQ(b.Value(), 0.0) << "the value waits for the start";
}

TEST_F(NumEingabeTest, StateKeyValueFiresAndApplies) {
    QTemporaryDir dir;
    IniFile ini(dir.filePath(QStringLiteral("x.set")), IniFile::Links::Followed);
    const QString prefix = QStringLiteral("MainModul.Front");
    TNumEingabe e;
    e.ElementName = QStringLiteral("NE1");
    // Nothing has been saved yet, so there is no entry for NE1 and the call reports that.
    EXPECT_FALSE(e.LoadState(ini, prefix, true));
    e.Edit().setText(QStringLiteral("6,25"));
    e.Apply();
    e.SaveState(ini, prefix);
    // The section is the prefix, a point and the element's name. The fallback -1 would give away a
    // missing key.
    EXPECT_EQ(ini.ReadFloat(QStringLiteral("MainModul.Front.NE1"), QStringLiteral("Value"), -1), 6.25L);
    // A second element finds the entry through the same name. Loading applies the value and fires
    // twice, as a reset does.
    TNumEingabe f;
    f.ElementName = QStringLiteral("NE1");
    int fired = 0;
    f.OnSetWert = [&] { ++fired; };
    EXPECT_TRUE(f.LoadState(ini, prefix, false));
    EXPECT_EQ(f.Value(), 6.25);
    EXPECT_EQ(fired, 2);
}

TEST_F(NumEingabeTest, PrefixFollowsTheLanguageAtCreation) {
    const char* prefixes[] = {"NE", "NI", "EN"};
    for (int language = 0; language < 3; ++language) {
        // The language must be set before the component is made, since the prefix is chosen at
        // creation; each pass therefore makes a new one.
        LanguageScope scope(language);
        auto c = MakeObject<TBTNumEingabe>();
        EXPECT_EQ(c->DesignatorPrefix.str(), QLatin1String(prefixes[language]));
        EXPECT_EQ(c->Outputs[0].Name(), QStringLiteral("A"));
        EXPECT_EQ(c->InputCount, 0);
    }
}
