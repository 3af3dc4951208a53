// The commands on the selection and on whole sheets: order, delete with renumbering and
// renaming, sheet and DDE item names, copying properties, mirror, the selection picture, the
// configuration tree and the search for open wires.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include "core/model/Makro.h"
#include "core/model/TestComponents.h"
#include "core/model/Text.h"
#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "core/services/props/ScriptedHost.h"
#include "core/sheet/ClassRegistry.h"
#include "core/sheet/ConfigTree.h"
#include "core/sheet/NeighbourServices.h"
#include "core/sheet/ProbeComponent.h"
#include "core/sheet/RecordingHost.h"
#include "core/stream/ValueStream.h"

namespace {

using CB = CircuitBuilder;

// Notes its name in every step, so a test sees the evaluation order.
class StepLogger : public TIOBauteil {
public:
    StepLogger() {
        DesignatorPrefix = "LOG";
        SetInputCount(1);
        SetOutputCount(1);
    }
    const char* ClassName() const override { return "TStepLogger"; }
    void Calculate() override { Order->push_back(UserName); }
    // Must point to a list before the first step, since Calculate writes through it directly.
    std::vector<QString>* Order = nullptr;
};

// A gate whose dialog sets four inputs and a new option value.
class DialogGate : public TestGate {
public:
    DialogGate() {
        HasProperties = true;
        SetInputCount(2);
        SetOutputCount(1);
    }
    const char* ClassName() const override { return "TDialogGate"; }
    // Stands in for a user who changes the pin count and one option and confirms. The two values
    // differ from the gate's start values, so a test can tell a gate that took them from one that
    // did not; Shown tells on which gate the dialog opened.
    int ShowProperties() override {
        ++Shown;
        SetInputCount(4);
        Extra = 99;
        return mrOk;
    }
    int Shown = 0;
};

// A component with a window whose caption carries its number.
class AnalyserLike : public TIOBauteil, public INumberedWindowOwner {
public:
    AnalyserLike() { DesignatorPrefix = "LA"; }
    const char* ClassName() const override { return "TAnalyserLike"; }
    // Built from Number at the time of the call, so a caption goes stale on renumbering unless the
    // sheet calls this again. The delete test relies on that to see the call.
    void UpdateWindowCaption() override { Caption = QStringLiteral("Logic analyser [%1]").arg(Number); }
    QString Caption;
};

// Makes one item name per input from the sheet name, the prefix, the number and the input's index.
// Items contain the sheet name, so a new name empties the list; CreateDdeItems only appends, so
// calling it twice under one name would double the entries.
class DdeServer : public TIOBauteil, public IDdeServerComponent {
public:
    DdeServer() {
        DesignatorPrefix = "DDES";
        SetInputCount(1);
    }
    const char* ClassName() const override { return "TDdeServer"; }
    void SetDdeSheetName(const QString& name) override {
        SheetName = name;
        Items.clear();
    }
    void CreateDdeItems() override {
        for (int i = 0; i < InputCount; ++i) Items << DdeItemName(SheetName, DesignatorPrefix, Number, i);
    }
    QString SheetName;
    QStringList Items;
};

// Keeps the order of the object list and skips whatever is not a component, such as stubs and
// wires, so the result can be compared directly with an evaluation order.
std::vector<QString> Names(const TPlatine& sheet) {
    std::vector<QString> names;
    for (const auto& o : sheet.Objects())
        if (auto* c = dynamic_cast<const TIOBauteil*>(o.get())) names.push_back(c->UserName);
    return names;
}

// Counts by owner, so a wire that merely ends on one of the component's pins is not included.
int StubsOf(const TPlatine& sheet, const TIOBauteil& c) {
    int n = 0;
    for (const auto& o : sheet.Objects())
        if (auto* s = dynamic_cast<const TSegment*>(o.get()); s && s->OwnerComponent == &c) ++n;
    return n;
}

// Every stub of `c` lies on the connection point of its pin.
bool StubsOnPins(const TPlatine& sheet, const TIOBauteil& c) {
    for (const auto& o : sheet.Objects())
        if (auto* s = dynamic_cast<const TSegment*>(o.get()); s && s->OwnerComponent == &c) {
            // Just the start point is compared; the far end of a stub may lie anywhere. A
            // component with no stubs passes, so a test that cares about their number asks StubsOf
            // as well.
            const TBauteilPin* pin = s->StubPin();
            if (!pin || s->StartPoint != QPoint(pin->X, pin->Y)) return false;
        }
    return true;
}

// ---------------------------------------------------------------- order

TEST(SheetCommands, SendToBackAndBringToFrontSetTheListAndTheStepOrder) {
    struct Case {
        bool toFront;
        std::vector<QString> order;
    };
    // A and C are selected, B is not. The expected orders are those of moving A and then C, one at
    // a time: to the back gives A B C, then C A B; to the front gives B C A, then B A C. The two
    // selected objects thus swap places when sent to the back.
    for (const Case& c : {Case{false, {"C", "A", "B"}}, Case{true, {"B", "A", "C"}}}) {
        SCOPED_TRACE(c.toFront ? "to front" : "to back");
        TPlatine sheet;
        std::vector<QString> stepped;
        for (const char* name : {"A", "B", "C"}) {
            auto& log = CB::Add<StepLogger>(sheet, QPoint(400 * (name[0] - 'A'), 0));
            log.UserName = QString::fromLatin1(name);
            log.Order = &stepped;
        }
        for (const auto& o : sheet.Objects())
            if (auto* l = dynamic_cast<StepLogger*>(o.get()); l && l->UserName != "B") l->SetSelected(true);

        c.toFront ? sheet.BringToFront() : sheet.SendToBack();
        EXPECT_EQ(Names(sheet), c.order);
        // The loggers are not wired to one another, so the step order can come from the list
        // alone. Preparing after the reordering lets the simulation see the new list.
        sheet.PrepareSimulation();
        sheet.SimStep();
        EXPECT_EQ(stepped, c.order);
    }
}

// ---------------------------------------------------------------- delete

TEST(SheetCommands, DeletingRemovesStubsRenumbersAndRenamesWhatIsNamedAfterNumbers) {
    // Static because the hook's lambda captures nothing and can reach only static storage. It
    // outlives the test body, so it is emptied before use in case the test runs again in the same
    // process.
    static QStringList elementNames;
    elementNames.clear();
    FrontPanel.NameElement = [](TFP_Element*, const QString& name) { elementNames << name; };
    RecordingHost host;
    TPlatine sheet(&host);
    std::vector<Probe*> probes;
    for (int i = 0; i < 3; ++i) {
        probes.push_back(&CB::AddProbe(sheet, QStringLiteral("P%1").arg(i + 1), QPoint(400 * i, 0)));
        // Any non-null element: only the hook touches it.
        probes.back()->FrontElement = reinterpret_cast<TFP_Element*>(probes.back());
    }
    auto& a1 = CB::Add<AnalyserLike>(sheet, QPoint(0, 1000));
    auto& a2 = CB::Add<AnalyserLike>(sheet, QPoint(400, 1000));
    // The host records user names on removal, so the analyser needs one the test knows.
    a1.UserName = QStringLiteral("LA-1");
    EXPECT_EQ(a2.Caption, "Logic analyser [2]");
    CB::Wire(sheet, probes[0]->Outputs[0], probes[1]->Inputs[0]);
    sheet.NormalizeAllWires();
    // Counted after normalising, so that any segments joined or split there do not enter the
    // difference.
    const int objectsBefore = sheet.ObjectCount();

    // Drops names gathered while the circuit was built; what follows must come from the delete
    // alone.
    elementNames.clear();
    sheet.SelectAll(false);
    probes[0]->SetSelected(true);
    a1.SetSelected(true);
    sheet.DeleteSelected();

    // Objects are reported in list order: the probe was added before the analyser.
    EXPECT_EQ(host.Removed, (std::vector<QString>{"P1", "LA-1"}));
    // The probe and the analyser with their stubs (2 + 0); the wire stays.
    EXPECT_EQ(sheet.ObjectCount(), objectsBefore - 4);
    EXPECT_EQ(probes[1]->Number, 1);
    EXPECT_EQ(probes[2]->Number, 2);
    // The hook gets prefix and new number, not the user name: the probes called P2 and P3 move
    // from numbers 2 and 3 to 1 and 2, and their elements become PRB1 and PRB2.
    EXPECT_EQ(elementNames, (QStringList{"PRB1", "PRB2"}));
    EXPECT_EQ(a2.Number, 1);
    EXPECT_EQ(a2.Caption, "Logic analyser [1]");
    // One update for the whole command, although two components went.
    EXPECT_EQ(host.ToolUpdates, 1);
    // The hooks are global, so they go back to their defaults for later tests. The checks above
    // are EXPECTs, which do not return early, so this line is reached even when one fails.
    FrontPanel = FrontPanelHooks();
}

// ---------------------------------------------------------------- names

TEST(SheetCommands, InnerSheetsAreNamedAlongTheTreeAndDdeItemsFollow) {
    TPlatine top;
    // Blocks are numbered per sheet, so the first block inside outer is MCR1 again and its place
    // in the tree shows only in the prefix. None of the blocks has pins, hence no stubs get into
    // the object lists.
    auto outer = CB::AddMacro(top, 0, {0, 0});
    CB::AddMacro(top, 0, {0, 600});
    auto first = CB::AddMacro(*outer.Inner, 0, {0, 0});
    auto second = CB::AddMacro(*outer.Inner, 0, {0, 600});
    auto& dde = CB::Add<DdeServer>(*first.Inner, {0, 0});

    // The name has to come before the items: it is part of every item, and DdeServer empties its
    // items when it is given one.
    top.SetSheetName(QStringLiteral("MAIN"));
    top.CreateDdeItems();
    EXPECT_EQ(outer.Inner->SheetName, "MAIN_MCR1");
    EXPECT_EQ(first.Inner->SheetName, "MAIN_MCR1_MCR1");
    EXPECT_EQ(second.Inner->SheetName, "MAIN_MCR1_MCR2");
    EXPECT_EQ(dde.Items, QStringList{"MAIN_MCR1_MCR1_DDES1_S0"});

    // An inner sheet not yet named by its parent makes no items of its own.
    dde.Items.clear();
    TPlatine lone;
    auto unnamed = CB::AddMacro(lone, 0);
    auto& inner = CB::Add<DdeServer>(*unnamed.Inner);
    unnamed.Inner->CreateDdeItems();
    EXPECT_TRUE(inner.Items.isEmpty());

    // Removing the first block renumbers the second, and its inner sheet takes the new name.
    top.SelectAll(false);
    outer.Block->SetSelected(true);
    top.DeleteSelected();
    // The surviving block was the second object; with the first gone it is at the front of the
    // list.
    auto* remaining = dynamic_cast<TMakro*>(top.Objects().front().get());
    ASSERT_NE(remaining, nullptr);
    EXPECT_EQ(remaining->Number, 1);
    EXPECT_EQ(remaining->InnerSheet()->SheetName, "MAIN_MCR1");
}

TEST(SheetCommands, ReadingASheetNamesTheInnerSheetsItBuilds) {
    ClassRegistry registry;
    registerCoreClasses(registry);
    // Neither sheet is given a name in this test, so MAIN is the name a sheet has by itself, and
    // the inner names must come from ReadSheet.
    TPlatine source;
    auto outer = CB::AddMacro(source, 1, {0, 0});
    CB::AddMacro(*outer.Inner, 1, {600, 0});
    ValueWriter w(StreamKind::Memory);
    source.WriteSheet(w, false);

    TPlatine copy;
    copy.Registry = &registry;
    ValueReader r(w.Data(), StreamKind::Memory, kFormatVersion);
    copy.ReadSheet(r);
    auto* block = dynamic_cast<TMakro*>(copy.Objects().front().get());
    ASSERT_TRUE(block && block->InnerSheet());
    EXPECT_EQ(block->InnerSheet()->SheetName, "MAIN_MCR1");
    const TPlatine& inner = *block->InnerSheet();
    // The inner sheet holds its macro pin and the pin's stub ahead of the nested block, so the
    // block has to be searched for. On the outer sheet it is the first object, because AddMacro
    // appends a block before its stubs.
    const auto it = std::find_if(inner.Objects().begin(), inner.Objects().end(),
                                 [](const auto& o) { return dynamic_cast<TMakro*>(o.get()) != nullptr; });
    ASSERT_NE(it, inner.Objects().end());
    EXPECT_EQ(static_cast<TMakro*>(it->get())->InnerSheet()->SheetName, "MAIN_MCR1_MCR1");
}

// ---------------------------------------------------------------- properties

TEST(SheetCommands, CanShowPropertiesNeedsOneObjectOrOneClass) {
    struct Case {
        const char* name;
        std::vector<int> selected;  // 0, 1: dialog gates, 2: label, 3: probe, 4: wire
        bool can;
    };
    // The rows fix the rule: several objects of one class are fine, a wire among them does not
    // count, and two classes together are refused. A single probe is refused too; unlike
    // DialogGate, Probe does not set HasProperties.
    const Case cases[] = {
        {"nothing", {}, false},
        {"one gate", {0}, true},
        {"two gates", {0, 1}, true},
        {"gates and a wire", {0, 1, 4}, true},
        {"gate and label", {0, 2}, false},
        {"one probe", {3}, false},
        {"only a wire", {4}, false},
        {"probe and gate", {3, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPlatine sheet;
        // Braced initialisers are evaluated from left to right, so an index in `selected` also
        // matches the order in which the objects join the sheet.
        std::vector<TBauteil*> objects{
            &CB::Add<DialogGate>(sheet, {0, 0}), &CB::Add<DialogGate>(sheet, {400, 0}),
            sheet.AppendObject(MakeObject<TText>()), &CB::AddProbe(sheet, "P", {800, 0}),
            &CB::Wire(sheet, QPoint(0, 1000), QPoint(200, 1000))};
        // Wire and AppendObject do not deselect as CircuitBuilder's Add does, so the selection is
        // cleared before a row sets its own.
        sheet.SelectAll(false);
        for (int i : c.selected) objects[size_t(i)]->SetSelected(true);
        EXPECT_EQ(sheet.CanShowProperties(), c.can);
    }
}

TEST(SheetCommands, ConfirmedPropertiesReachEveryGateOfTheClassAndPositionsStay) {
    BuildTranslationTable();
    // The answer decides about the other gates only. Gate 0 is changed by its own dialog before
    // the question matters, so it has to differ in both runs.
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        RecordingHost host;
        host.Answer = yes;
        TPlatine sheet(&host);
        std::vector<DialogGate*> gates;
        const QPoint at[] = {{0, 0}, {600, 200}, {1200, 400}};
        for (const QPoint p : at) gates.push_back(&CB::Add<DialogGate>(sheet, p));
        // Left unselected and of another class: its pin count must stay as it is whatever the
        // answer.
        auto& other = CB::AddProbe(sheet, "P", {0, 2000});
        CB::Wire(sheet, gates[0]->Outputs[0], gates[1]->Inputs[0]);
        sheet.NormalizeAllWires();
        for (DialogGate* g : gates) g->SetSelected(true);

        sheet.ShowSelectedProperties();
        EXPECT_EQ(gates[0]->Shown, 1);
        EXPECT_EQ(gates[1]->Shown + gates[2]->Shown, 0) << "one dialog only";
        ASSERT_EQ(host.Questions.size(), 1);
        EXPECT_EQ(host.Questions[0],
                  "Eigenschaften: Sämtliche Eigenschaften für gewählte Objekte übernehmen?");
        for (size_t i = 0; i < gates.size(); ++i) {
            SCOPED_TRACE(i);
            const bool changed = i == 0 || yes;
            EXPECT_EQ(gates[i]->InputCount, changed ? 4 : 2);
            EXPECT_EQ(gates[i]->Extra, changed ? 99 : TestGate::kExtraDefault);
            EXPECT_EQ(QPoint(gates[i]->X, gates[i]->Y), at[i]);
            // One stub per pin, with a single output: 4 + 1 = 5 for a changed gate, 2 + 1 = 3 for
            // one left alone. Missing stubs for new inputs, or leftover ones, would show here.
            EXPECT_EQ(StubsOf(sheet, *gates[i]), gates[i]->InputCount + 1);
            EXPECT_TRUE(StubsOnPins(sheet, *gates[i]));
        }
        EXPECT_EQ(other.InputCount, 1);
    }
}

TEST(SheetCommands, CopyingPropertiesOntoMacroBlocksKeepsTheirInnerSheets) {
    BuildTranslationTable();
    ScriptedHost dialog;
    // Confirms the dialog without touching anything, so the values that reach the other blocks are
    // the ones set on the source below.
    dialog.Script = [](PropertyPage&, ScriptedHost&) { return mrOk; };
    SetSharedPropertyDialog(&dialog);
    RecordingHost host;
    TPlatine sheet(&host);
    std::vector<CB::Macro> macros;
    // The blocks get 1, 2 and 3 macro pins, so that copying between different pin counts is
    // covered in the same run.
    for (int i = 0; i < 3; ++i) macros.push_back(CB::AddMacro(sheet, i + 1, QPoint(600 * i, 0)));
    TMakro& source = *macros[0].Block;
    source.MacroName = QStringLiteral("Counter");
    source.SetMirrored(true);
    source.Inputs[0].Inverted = true;
    source.RuntimeAdjustable = true;
    source.SetUserName(QStringLiteral("Zähler"));
    // Pins beyond those of the source have nothing to be copied from, so this one must keep its
    // own inversion; the checks after the loop look at it.
    macros[2].Block->Outputs[1].Inverted = true;  // a pin the source does not have
    for (auto& m : macros) m.Block->SetSelected(true);

    sheet.ShowSelectedProperties();
    for (size_t i = 0; i < macros.size(); ++i) {
        SCOPED_TRACE(i);
        TMakro& block = *macros[i].Block;
        EXPECT_EQ(block.MacroName.str(), "Counter");
        EXPECT_EQ(block.InnerSheet(), macros[i].Inner) << "the inner sheet is the one it had";
        EXPECT_EQ(macros[i].Inner->MacroPinCount(), int(i) + 1);
        EXPECT_EQ(macros[i].Inner->OwnerMacro, &block);
        // The pin count belongs to the inner sheet and must not be copied. The expected inputs are
        // half the macro pins, rounded up: 1, 2 and 3 pins give 1, 1 and 2.
        EXPECT_EQ(block.InputCount, i < 2 ? 1 : 2);
        EXPECT_TRUE(block.Mirrored);
        EXPECT_TRUE(block.Inputs[0].Inverted);
        EXPECT_FALSE(block.Outputs[0].Inverted);
        EXPECT_TRUE(block.RuntimeAdjustable);
        EXPECT_EQ(block.UserName, QStringLiteral("Zähler"));
        // Block 0 is left out: the test mirrored it directly through SetMirrored. The others got
        // the mirroring through the sheet's command, which has to bring their stubs along.
        if (i > 0) {
            EXPECT_TRUE(StubsOnPins(sheet, block));  // moved with the mirroring
        }
    }
    EXPECT_FALSE(macros[2].Block->Inputs[1].Inverted);
    EXPECT_TRUE(macros[2].Block->Outputs[1].Inverted);
    // The shared pointer must not outlive `dialog`, which is a local of this test.
    SetSharedPropertyDialog(nullptr);
}

TEST(SheetCommands, MirrorTurnsTheFirstSelectedComponentWithItsStubs) {
    TPlatine sheet;
    auto& a = CB::AddProbe(sheet, "A", {0, 0});
    auto& b = CB::AddProbe(sheet, "B", {600, 0});
    a.SetSelected(true);
    b.SetSelected(true);
    sheet.MirrorSelected();
    EXPECT_TRUE(a.Mirrored);
    EXPECT_FALSE(b.Mirrored);
    // A probe's input normally lies left of its output; after mirroring the order along X is
    // reversed.
    EXPECT_GT(a.Inputs[0].X, a.Outputs[0].X);
    EXPECT_EQ(StubsOf(sheet, a), 2);
    EXPECT_TRUE(StubsOnPins(sheet, a));
}

// ---------------------------------------------------------------- picture

TEST(SheetCommands, TheSelectionPictureShowsTheSelectionInNormalColours) {
    TPlatine sheet;
    auto& a = CB::AddProbe(sheet, "A", {100, 100});
    auto& b = CB::AddProbe(sheet, "B", {900, 100});
    CB::Wire(sheet, a.Outputs[0], b.Inputs[0]);
    // Not selected and far away: if it counted, the picture would be much larger than the bounds
    // computed below.
    CB::AddProbe(sheet, "far", {5000, 5000});
    sheet.NormalizeAllWires();
    EXPECT_TRUE(sheet.SelectionImage().isNull()) << "nothing selected";
    a.SetSelected(true);
    b.SetSelected(true);
    for (const auto& o : sheet.Objects())
        if (auto* s = dynamic_cast<TSegment*>(o.get()); s && !s->IsStub()) s->SetSelected(true);

    const QImage image = sheet.SelectionImage();
    // Runs from A's top left to B's bottom right corner. The size is taken by subtraction because
    // QRect::width() is one more than right minus left when the rectangle is made from two corner
    // points.
    const QRect bounds(QPoint(a.GetBounds().left(), a.GetBounds().top()),
                       QPoint(b.GetBounds().right(), b.GetBounds().bottom()));
    EXPECT_EQ(image.size(), QSize(bounds.right() - bounds.left(), bounds.bottom() - bounds.top()));
    // 1000 mm divided by 5000 dots is 0.2 mm per dot, so at this size one pixel stands for one
    // sheet unit.
    EXPECT_EQ(image.dotsPerMeterX(), 5000) << "0.2 mm per sheet unit";
    int red = 0, dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Transparent background and faint edge pixels are passed over, as their colour says
            // nothing about how an object was drawn.
            if (c.alpha() < 200) continue;
            if (c.red() > 200 && c.green() < 80) ++red;
            if (c.red() < 80 && c.green() < 80) ++dark;
        }
    EXPECT_EQ(red, 0) << "selected objects are drawn unselected";
    EXPECT_GT(dark, 100);
    EXPECT_TRUE(a.Selected && b.Selected) << "and stay selected";

    sheet.CopyPicture();
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    EXPECT_TRUE(mime->hasFormat(QStringLiteral("image/png")));
    const QByteArray svg = sheet.SelectionSvg();
    // The SVG may be empty, and then its checks are skipped. Otherwise its width uses the same
    // scale as the image: 900 units would read 180mm.
    if (!svg.isEmpty()) {
        const double mm = (bounds.right() - bounds.left()) * 0.2;
        EXPECT_TRUE(svg.contains(QStringLiteral("width=\"%1mm\"").arg(mm).toUtf8()))
            << svg.left(400).constData();
        EXPECT_TRUE(mime->hasFormat(QStringLiteral("image/svg+xml")));
    }
}

TEST(SheetCommands, TheSelectionPictureOfAHugeSelectionIsScaledDown) {
    TPlatine sheet;
    CB::AddProbe(sheet, "A", {100, 100}).SetSelected(true);
    CB::AddProbe(sheet, "B", {19000, 9000}).SetSelected(true);
    const QImage image = sheet.SelectionImage();
    // The selection is about 18900 units wide and 8900 high, so the width is the side that meets
    // the limit, and the height must shrink with it and stay below.
    EXPECT_EQ(image.width(), TPlatine::kMaxPictureSide);
    EXPECT_LT(image.height(), TPlatine::kMaxPictureSide);
}

// ---------------------------------------------------------------- configuration tree

bool IsProbe(const TBauteil& o) {
    // Accepts derived classes too, so the AdjustableProbe of the next test passes this filter.
    return dynamic_cast<const Probe*>(&o) != nullptr;
}

TEST(SheetCommands, TheConfigurationTreeListsAdjustableObjectsByMacroSorted) {
    struct AdjustableProbe : Probe {
        AdjustableProbe() { HasProperties = true; }
    };
    // SimRunning, set further down, is global; resetting at both ends keeps this test and its
    // neighbours apart.
    ResetGlobals();
    TPlatine top;
    auto add = [](TPlatine& s, const char* name, QPoint at, bool runtime) -> AdjustableProbe& {
        auto& p = CB::Add<AdjustableProbe>(s, at);
        p.UserName = QString::fromLatin1(name);
        p.RuntimeAdjustable = runtime;
        return p;
    };
    AdjustableProbe& zeta = add(top, "zeta", {0, 0}, true);
    add(top, "Alpha", {400, 0}, false);
    // Passes the IsProbe filter but has no properties, so it must be missing from the tree. The
    // block "Empty" is missing for another reason: it holds nothing to list.
    CB::AddProbe(top, "no dialog", {800, 0});
    auto withProbe = CB::AddMacro(top, 0, {0, 800}, QStringLiteral("Box"));
    add(*withProbe.Inner, "inner", {0, 0}, false);
    CB::AddMacro(top, 0, {600, 800}, QStringLiteral("Empty"));

    auto texts = [](const std::vector<std::unique_ptr<ConfigTreeNode>>& nodes) {
        QStringList t;
        for (const auto& n : nodes) t << n->Text;
        return t;
    };
    {
        ConfigTree tree;
        top.FillObjectTree(tree, nullptr, IsProbe);
        // Entries are sorted by text, not by creation: zeta was added first and has number 1, yet
        // comes last. The probe inside Box is PRB1 because numbers are counted per sheet.
        EXPECT_EQ(texts(tree.TopLevel()), (QStringList{"Alpha (PRB2)", "Box (MCR1)", "zeta (PRB1)"}));
        EXPECT_EQ(texts(tree.TopLevel()[1]->Children), QStringList{"inner (PRB1)"});
        EXPECT_EQ(zeta.TreeNode, tree.TopLevel()[2].get());
        EXPECT_EQ(tree.TopLevel()[2]->Object, &zeta);
    }
    EXPECT_EQ(zeta.TreeNode, nullptr) << "a tree that goes leaves no node behind";

    SimRunning = true;
    // Declared after `top`, so it is destroyed first, while the objects its nodes refer to still
    // exist.
    ConfigTree running;
    top.FillObjectTree(running, nullptr, IsProbe);
    // Box disappears along with its content: the probe inside is not runtime adjustable, and a
    // block with nothing to show gets no entry.
    EXPECT_EQ(texts(running.TopLevel()), QStringList{"zeta (PRB1)"}) << "only what may change while running";
    ResetGlobals();
}

// ---------------------------------------------------------------- open wires

TEST(SheetCommands, CleanUpSelectsEveryWireThatLeadsToAnOpenEndAndNothingElse) {
    TPlatine sheet;
    auto& a = CB::AddProbe(sheet, "A", {0, 0});
    auto& b = CB::AddProbe(sheet, "B", {1000, 0});
    const QPoint out(a.Outputs[0].X, a.Outputs[0].Y), in(b.Inputs[0].X, b.Inputs[0].Y);
    // The middle of the wire, rounded down to a multiple of 20 by integer division: a sum of 1050
    // gives 525, then 26, then 520. It keeps the y of `out`, so that the branch starts on the
    // wire.
    const QPoint junction((out.x() + in.x()) / 2 / 20 * 20, out.y());
    // A closed wire from A to B with a branch from its middle that ends in the open, in two
    // pieces; and a wire of no length.
    sheet.AddWire(out, in);
    TSegment* down = sheet.AddWire(junction, junction + QPoint(0, 200));
    TSegment* across = sheet.AddWire(junction + QPoint(0, 200), junction + QPoint(300, 200));
    // Placed with Wire, which appends the segment as it is, so a segment whose ends coincide
    // really is on the sheet when the search starts.
    CB::Wire(sheet, QPoint(3000, 3000), QPoint(3000, 3000));
    const int before = sheet.ObjectCount();

    sheet.SelectAll(false);
    // A call selects one more open wire, and false ends the loop, so the count must agree with the
    // number of wires selected. `across` ends in the open, while `down` leads only to it and
    // therefore counts as open too.
    int found = 0;
    while (sheet.SelectOpenWire()) ++found;
    EXPECT_EQ(sheet.ObjectCount(), before - 1) << "the empty wire is gone";
    EXPECT_EQ(found, 2);
    EXPECT_TRUE(down->Selected);
    EXPECT_TRUE(across->Selected);
    // Goes through every segment, stubs included, so a wrongly selected stub would raise the count
    // as well.
    int selectedWires = 0;
    for (const auto& o : sheet.Objects())
        if (auto* s = dynamic_cast<TSegment*>(o.get()); s && s->Selected) ++selectedWires;
    EXPECT_EQ(selectedWires, 2) << "the closed wire's pieces stay unselected";
}

}  // namespace
