// Jump sources and targets on real sheets: linking by exact name at the start, the last equal
// source winning, macros as separate sheets, numbers passing as text; their pages; and the
// front-panel activation switching the panel's page on a falling input.
#include <gtest/gtest.h>

#include <QTabBar>

#include "support/ComponentBench.h"
#include "components/digital/Jumps.h"
#include "core/services/props/ScriptedHost.h"
#include "core/sheet/ProbeComponent.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/Frontplatte.h"

namespace {

using CB = CircuitBuilder;

// A probe that drives `value` into a new jump named `name`.
TBTJump& AddSource(TPlatine& sheet, const QString& name, Extended value, int row) {
    Probe& p = CB::AddProbe(sheet, QStringLiteral("P%1").arg(row), QPoint(0, row * 1000), 0, 1);
    p.Drive = Probe::Mode::Value;
    p.DriveValue = value;
    TBTJump& j = CB::Add<TBTJump>(sheet, QPoint(1000, row * 1000));
    j.SetUserName(name);
    CB::Wire(sheet, p.Outputs[0], j.Inputs[0]);
    return j;
}

TBTJumpTarget& AddTarget(TPlatine& sheet, const QString& name, int row) {
    TBTJumpTarget& t = CB::Add<TBTJumpTarget>(sheet, QPoint(3000, row * 1000));
    t.SetUserName(name);
    return t;
}

// The page of a component answered by `script`.
int Answer(TIOBauteil& c, std::function<int(PropertyPage&, ScriptedHost&)> script) {
    ScriptedHost host;
    host.Script = std::move(script);
    SetSharedPropertyDialog(&host);
    const int result = c.ShowProperties();
    SetSharedPropertyDialog(nullptr);
    return result;
}

}  // namespace

TEST(Jumps, TargetsLinkToTheLastSourceOfTheirSheetWithExactlyTheirName) {
    TPlatine top;
    AddSource(top, QStringLiteral("A"), 1.0L, 0);
    AddSource(top, QStringLiteral("A"), 2.0L, 1);
    AddSource(top, QStringLiteral("B"), 3.14159265358979L, 2);
    AddSource(top, QStringLiteral("C"), 5.0L, 3);
    TBTJumpTarget& a = AddTarget(top, QStringLiteral("A"), 4);
    TBTJumpTarget& lower = AddTarget(top, QStringLiteral("a"), 5);
    TBTJumpTarget& b = AddTarget(top, QStringLiteral("B"), 6);
    TBTJumpTarget& c = AddTarget(top, QStringLiteral("C"), 7);
    TBTJumpTarget& none = AddTarget(top, QStringLiteral("?"), 8);
    auto m = CB::AddMacro(top, 0, {0, 20000});
    TBTJumpTarget& inner = AddTarget(*m.Inner, QStringLiteral("A"), 0);
    for (TBTJumpTarget* t : {&lower, &none, &inner}) t->Outputs[0].Value = 7.0L;

    top.PrepareSimulation();
    top.SimStep();
    top.SimStep();
    EXPECT_EQ(a.Outputs[0].GetPinText(), QStringLiteral("2"));
    EXPECT_EQ(a.Outputs[0].Value, 2.0L);
    // Eight significant digits and the decimal comma, and the number read back from that text.
    EXPECT_EQ(b.Outputs[0].GetPinText(), QStringLiteral("3,1415927"));
    EXPECT_EQ(b.Outputs[0].Value, 3.1415927L);
    EXPECT_EQ(c.Outputs[0].GetPinText(), QStringLiteral("5"));
    EXPECT_EQ(c.Outputs[0].Value, 5.0L);
    // Unlinked targets never drive: case counts, and a macro is a sheet of its own.
    for (TBTJumpTarget* t : {&lower, &none, &inner}) {
        EXPECT_EQ(t->Source, nullptr) << t->UserName.toStdString();
        EXPECT_EQ(t->Outputs[0].Value, 7.0L) << t->UserName.toStdString();
    }
    top.StopComponents();
}

TEST(Jumps, ATargetBeforeItsSourceCopiesTheTextOfTheStepBefore) {
    TPlatine top;
    TBTJumpTarget& t = AddTarget(top, QStringLiteral("X"), 0);
    Probe& p = CB::AddProbe(top, QStringLiteral("P"), QPoint(0, 1000), 0, 1);
    p.Drive = Probe::Mode::Count;  // 1, 2, 3 ...
    TBTJump& j = CB::Add<TBTJump>(top, QPoint(1000, 1000));
    j.SetUserName(QStringLiteral("X"));
    CB::Wire(top, p.Outputs[0], j.Inputs[0]);
    top.PrepareSimulation();
    top.SimStep();
    EXPECT_EQ(t.Outputs[0].GetPinText(), QString());
    top.SimStep();
    EXPECT_EQ(t.Outputs[0].GetPinText(), QStringLiteral("1"));
    top.SimStep();
    EXPECT_EQ(t.Outputs[0].GetPinText(), QStringLiteral("2"));
    top.StopComponents();
}

TEST(Jumps, Pages) {
    LanguageScope german(0);
    TPlatine top;
    TBTJump& first = AddSource(top, QStringLiteral("Jump1"), 0, 0);
    AddSource(top, QStringLiteral("B"), 0, 1);
    AddSource(top, QStringLiteral("jump1"), 0, 2);
    TBTJumpTarget& t = AddTarget(top, QStringLiteral("JUMP1"), 3);

    // The source: one row "Name" of at most 6 characters, 80 wide.
    Answer(first, [](PropertyPage& page, ScriptedHost&) {
        EXPECT_EQ(page.Rows().size(), 1u);
        auto& name = page.Get<TEditProp>(QStringLiteral("Name"));
        EXPECT_EQ(name.MaxLength, 6);
        EXPECT_EQ(name.Width, 80);
        name.Text = QStringLiteral("Neu");
        return mrOk;
    });
    EXPECT_EQ(first.UserName, QStringLiteral("Neu"));

    // The target: every jump's name in list order, the first equal ignoring case preselected.
    first.SetUserName(QStringLiteral("Jump1"));
    Answer(t, [](PropertyPage& page, ScriptedHost&) {
        EXPECT_EQ(page.Rows().size(), 1u);
        auto& row = page.Get<TComboProp>(QStringLiteral("Sprung"));
        EXPECT_EQ(row.Items, (QStringList{"Jump1", "B", "jump1"}));
        EXPECT_EQ(row.ItemIndex, 0);
        row.ItemIndex = 2;
        return mrOk;
    });
    EXPECT_EQ(t.UserName, QStringLiteral("jump1"));
    // Cancel keeps the name; OK with nothing chosen gives "?".
    Answer(t, [](PropertyPage& page, ScriptedHost&) {
        page.Get<TComboProp>(QStringLiteral("Sprung")).ItemIndex = 1;
        return mrCancel;
    });
    EXPECT_EQ(t.UserName, QStringLiteral("jump1"));
    t.SetUserName(QStringLiteral("weg"));
    Answer(t, [](PropertyPage& page, ScriptedHost&) {
        EXPECT_EQ(page.Get<TComboProp>(QStringLiteral("Sprung")).ItemIndex, -1);
        return mrOk;
    });
    EXPECT_EQ(t.UserName, QStringLiteral("?"));
}

TEST(Jumps, ClassesAsCreated) {
    struct Case {
        int Language;
        const char* Source;
        const char* Target;
        const char* Activate;
    };
    const Case cases[] = {{0, "Sprung", "Sprung (Ziel)", "Frontplatte\raktivieren"},
                          {1, "Jump", "Jump (Destination)", "Front Panel\rActivate"},
                          {2, "Report", "Report (Destination)", "Activation\rPanneau de contr."}};
    for (const Case& k : cases) {
        LanguageScope scope(k.Language);
        const auto source = CreateComponent(QStringLiteral("TBTJump"));
        const auto target = CreateComponent(QStringLiteral("TBTJumpTarget"));
        const auto activate = CreateComponent(QStringLiteral("TBTFPActivate"));
        EXPECT_EQ(source->GetDefaultCaption(), QString::fromUtf8(k.Source));
        EXPECT_EQ(source->UserName, QString::fromUtf8(k.Source));
        EXPECT_EQ(target->GetDefaultCaption(), QString::fromUtf8(k.Target));
        EXPECT_EQ(target->UserName, QStringLiteral("?"));
        EXPECT_EQ(activate->GetDefaultCaption(), QString::fromUtf8(k.Activate));
        EXPECT_EQ(activate->UserName, QString::fromUtf8(k.Activate).replace(u'\r', u' '));
    }
    const auto source = CreateComponent(QStringLiteral("TBTJump"));
    const auto target = CreateComponent(QStringLiteral("TBTJumpTarget"));
    const auto activate = CreateComponent(QStringLiteral("TBTFPActivate"));
    EXPECT_EQ(source->DesignatorPrefix.str(), QStringLiteral("JMP"));
    EXPECT_EQ(target->DesignatorPrefix.str(), QStringLiteral("JMPT"));
    EXPECT_EQ(activate->DesignatorPrefix.str(), QStringLiteral("FPA"));
    EXPECT_EQ(source->HelpContext, 18532);
    EXPECT_EQ(target->HelpContext, 18532);
    EXPECT_EQ(activate->HelpContext, 18580);
    for (const auto* c : {source.get(), target.get(), activate.get()}) EXPECT_TRUE(c->HasProperties);
    ASSERT_EQ(source->Inputs.size(), 1u);
    EXPECT_EQ(source->Inputs[0].Name(), QString());
    EXPECT_TRUE(source->Outputs.empty());
    EXPECT_TRUE(target->Inputs.empty());
    ASSERT_EQ(target->Outputs.size(), 1u);
    EXPECT_EQ(target->Outputs[0].Name(), QStringLiteral("$"));
    ASSERT_EQ(activate->Inputs.size(), 1u);
    EXPECT_EQ(activate->Inputs[0].Name(), QStringLiteral("|CLK"));
    // The arrows are 20 shorter at the top and at the bottom than their pin rectangle.
    QRect inherited = source->TIOBauteil::GetBounds();
    EXPECT_EQ(source->GetBounds(), inherited.adjusted(0, 20, 0, -20));
}

TEST(FrontPanelActivate, AFallingInputShowsThePage) {
    TFrontplatte panel;
    for (int i = panel.Tabs()->count(); i < 4; ++i) panel.Tabs()->addTab(QStringLiteral("P%1").arg(i + 1));
    ComponentBench b(QStringLiteral("TBTFPActivate"));
    auto& fpa = b.As<TBTFPActivate>();
    fpa.Page = 3;
    panel.wm_FPActivate(0);
    b.Start();
    // An open input reads high and never falls.
    b.Step(3);
    EXPECT_EQ(panel.Tabs()->currentIndex(), 0);
    // The last run ended high, but a start forgets it: a low first step is no fall.
    b.Stop();
    b.Level(0, ComponentBench::L);
    b.Start();
    b.Step();
    EXPECT_EQ(panel.Tabs()->currentIndex(), 0);
    b.Level(0, ComponentBench::H);
    b.Step();
    EXPECT_EQ(panel.Tabs()->currentIndex(), 0);
    b.Level(0, ComponentBench::L);
    b.Step();
    EXPECT_EQ(panel.Tabs()->currentIndex(), 2);
    // Only the fall acts: the page chosen by hand stays while the input stays low.
    panel.wm_FPActivate(1);
    b.Step();
    EXPECT_EQ(panel.Tabs()->currentIndex(), 1);
}

TEST(FrontPanelActivate, WithoutAPanelNothingHappens) {
    ComponentBench b(QStringLiteral("TBTFPActivate"));
    b.As<TBTFPActivate>().Page = 3;
    ASSERT_EQ(FrontplatteWindow(), nullptr);
    b.Start();
    {
        TFrontplatte closed;
        b.Level(0, ComponentBench::H);
        b.Step();
    }
    // The input falls while no panel is open: nothing happens, and the fall is gone. A panel
    // opened afterwards stays on its page while the input stays low; the next fall shows the page.
    ASSERT_EQ(FrontplatteWindow(), nullptr);
    b.Level(0, ComponentBench::L);
    b.Step();
    TFrontplatte panel;
    for (int i = panel.Tabs()->count(); i < 4; ++i) panel.Tabs()->addTab(QStringLiteral("P%1").arg(i + 1));
    b.Step(2);
    EXPECT_EQ(panel.Tabs()->currentIndex(), 0);
    b.Level(0, ComponentBench::H);
    b.Step();
    b.Level(0, ComponentBench::L);
    b.Step();
    EXPECT_EQ(panel.Tabs()->currentIndex(), 2);
}

TEST(FrontPanelActivate, RecordHintAndPage) {
    LanguageScope german(0);
    ComponentBench b(QStringLiteral("TBTFPActivate"));
    auto& fpa = b.As<TBTFPActivate>();
    fpa.Page = 3;
    ValueWriter w(StreamKind::Memory);
    fpa.SaveToStream(w);
    EXPECT_TRUE(w.Data().endsWith(QByteArray::fromHex("0203")));
    EXPECT_EQ(fpa.GetHint().section(u'\r', -1), QStringLiteral("# 3"));

    auto copy = CreateComponent(QStringLiteral("TBTFPActivate"));
    ValueReader r(w.Data(), StreamKind::Memory, 42);
    copy->ReadRecord(r);
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(dynamic_cast<TBTFPActivate&>(*copy).Page, 3);

    Answer(fpa, [](PropertyPage& page, ScriptedHost&) {
        auto& row = page.Get<TSpinProp>(QStringLiteral("Frontplatte #"));
        EXPECT_EQ(row.Minimum, 1);
        EXPECT_EQ(row.Maximum, 50);
        EXPECT_EQ(row.Width, 64);
        row.Value = 7;
        return mrOk;
    });
    EXPECT_EQ(fpa.Page, 7);
}
