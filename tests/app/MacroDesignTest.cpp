// Projects on the real front panel: each macro block's nested design takes the elements of its
// inner sheet, is written and read with the project and goes with its block; the block's inner
// sheet opens in a tab of its own; a panel designed on an empty sheet is not dropped unasked; a
// selection on the sheet shows as frames on the panel.
#include <gtest/gtest.h>

#include <QFile>
#include <QTabBar>

#include "AppFixture.h"
#include "app/ErrorTexts.h"
#include "app/Palette.h"
#include "core/model/Makro.h"
#include "core/model/Segment.h"
#include "core/sheet/SheetEditor.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/Design.h"
#include "frontpanel/Frontplatte.h"
#include "frontpanel/Leds.h"
#include "frontpanel/PanelLink.h"

namespace {

template <class T>
T& Add(TPlatine& sheet, QPoint at) {
    auto object = MakeObject<T>();
    object->MoveBy(at - QPoint(object->X, object->Y));
    T& c = *object;
    sheet.AppendObject(std::move(object));
    sheet.AddPinStubs(c);
    sheet.HookComponent(c);
    sheet.RenumberClass(typeid(T));
    c.SetSelected(false);
    return c;
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::vector<TMakro*> Macros(const TPlatine& sheet) {
    std::vector<TMakro*> list;
    for (const auto& o : sheet.Objects())
        if (auto* m = dynamic_cast<TMakro*>(o.get())) list.push_back(m);
    return list;
}

class MacroDesignTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        AppLinks links;
        links.FrontPanel = CreateFrontPanelLink();
        Start(QStringLiteral("zenvarit40"), {}, std::move(links));
        window->ShowInfo = [this](const QString& caption, const QString& text) { infos << caption << text; };
    }

    TDesign& MainDesign() { return *window->FrontPanel().MainDesign(); }

    // A macro file whose circuit has two macro pins and an LED (with its element): written from
    // the main sheet, which is then emptied again.
    QString WriteLedMacro(const QString& name) {
        TPlatine& main = window->MainSheet();
        Add<TBTPin>(main, {0, 0});
        Add<TBTPin>(main, {0, 400});
        Add<TBTLed>(main, {600, 0});
        const QString file = Path(name);
        EXPECT_TRUE(window->SaveProject(file));
        window->ResetProject();
        return file;
    }

    TMakro& Import(const QString& file) {
        EXPECT_TRUE(window->ImportMacroFile(file, false, window->MainSheet()));
        return *Macros(window->MainSheet()).back();
    }

    QStringList infos;
};

}  // namespace

TEST_F(MacroDesignTest, NestedDesignHoldsTheInnerElementsAndTheProjectReopensToTheSameBytes) {
    const QString file = WriteLedMacro(QStringLiteral("Blinker.mak"));
    TMakro& macro = Import(file);
    ASSERT_NE(macro.InnerDesign, nullptr);
    EXPECT_EQ(macro.ParentDesign, &MainDesign());
    // The LED's element lives in the nested design, which is sized to it with a margin.
    ASSERT_EQ(macro.InnerDesign->Elements.size(), 1u);
    TFP_Element* led = macro.InnerDesign->Elements.front();
    EXPECT_EQ(led->ElementName, QStringLiteral("LED1"));
    EXPECT_EQ(macro.InnerDesign->width(), led->geometry().right() + 1 + 12);
    EXPECT_FALSE(macro.InnerDesign->isHidden());
    // A decor element of the nested design and a place of its own, given once the imported
    // block is no longer selected (while it is, its design sits in a selection frame).
    macro.InnerDesign->AddElement(QStringLiteral("TBeschriftung"))->setGeometry(3, 4, 50, 20);
    window->MainSheet().SelectAll(false);
    macro.InnerDesign->setGeometry(40, 50, 200, 120);

    // Away from the screen's corner, where the platform may shift a window by its frame.
    static_cast<PanelLink&>(window->FrontPanel()).Window().setGeometry(100, 100, 600, 400);
    const QString project = Path("Plant.prj");
    ASSERT_TRUE(window->SaveProject(project));
    const QByteArray first = ReadAll(project);
    answer = QMessageBox::No;
    ASSERT_TRUE(window->OpenProject(project));
    const auto macros = Macros(window->MainSheet());
    ASSERT_EQ(macros.size(), 1u);
    TDesign* nested = macros[0]->InnerDesign;
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->geometry(), QRect(40, 50, 200, 120));
    EXPECT_EQ(nested->Elements.size(), 2u);
    EXPECT_EQ(MainDesign().Elements.size(), 1u);  // only the nested design itself
    const QString again = Path("Again.prj");
    ASSERT_TRUE(window->SaveProject(again));
    const QByteArray second = ReadAll(again);
    EXPECT_EQ(second.size(), first.size());
    for (qsizetype i = 0; i < std::min(first.size(), second.size()); ++i)
        if (first[i] != second[i]) {
            ADD_FAILURE() << "first difference at " << i << " of " << first.size();
            break;
        }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_F(MacroDesignTest, DeletingABlockTakesItsDesignElementsAndTabsAlong) {
    const QString file = WriteLedMacro(QStringLiteral("Blinker.mak"));
    TMakro& outer = Import(file);
    // A block inside the block, opened in a tab as well.
    ASSERT_TRUE(window->ImportMacroFile(file, false, *outer.InnerSheet()));
    TMakro& inner = *Macros(*outer.InnerSheet()).back();
    ASSERT_NE(inner.InnerDesign, nullptr);
    EXPECT_EQ(inner.ParentDesign, outer.InnerDesign);
    window->OpenMacroSheet(outer);
    window->OpenMacroSheet(inner);
    ASSERT_EQ(window->TabSet()->count(), 3);
    EXPECT_EQ(window->FrontPanel().CurrentDesign(), inner.InnerDesign);

    window->TabSetChange(0);
    TPlatine& main = window->MainSheet();
    main.SelectAll(false);
    main.SelectObject(&outer, true);
    main.DeleteSelected();
    EXPECT_EQ(window->TabSet()->count(), 1);
    EXPECT_EQ(window->Sheets().size(), 1u);
    EXPECT_TRUE(MainDesign().Elements.empty());
    EXPECT_EQ(window->FrontPanel().CurrentDesign(), &MainDesign());
}

TEST_F(MacroDesignTest, MacroTabsOpenStepCloseAndFollowTheName) {
    const QString file = WriteLedMacro(QStringLiteral("Blinker.mak"));
    TMakro& a = Import(file);
    TMakro& b = Import(file);
    b.MacroName = QStringLiteral("Zweiter");
    QTabBar& tabs = *window->TabSet();

    window->OpenMacroSheet(a);
    window->OpenMacroSheet(b);
    ASSERT_EQ(tabs.count(), 3);
    EXPECT_EQ(tabs.tabText(1), QStringLiteral(" Blinker "));
    EXPECT_EQ(tabs.tabText(2), QStringLiteral(" Zweiter "));
    EXPECT_EQ(window->CurrentSheet(), b.InnerSheet());
    EXPECT_EQ(window->FrontPanel().CurrentDesign(), b.InnerDesign);
    // Opening a block that has its tab selects it.
    window->OpenMacroSheet(a);
    EXPECT_EQ(tabs.currentIndex(), 1);
    EXPECT_EQ(tabs.count(), 3);

    // Next wraps after the last tab.
    window->naechstes1Click();
    EXPECT_EQ(tabs.currentIndex(), 2);
    window->naechstes1Click();
    EXPECT_EQ(tabs.currentIndex(), 0);
    EXPECT_EQ(window->CurrentSheet(), &window->MainSheet());
    EXPECT_EQ(window->FrontPanel().CurrentDesign(), &MainDesign());

    // Renaming the block renames its tab and its design.
    b.MacroName = QStringLiteral("Dritter");
    window->RenameMacroTab(b);
    EXPECT_EQ(tabs.tabText(2), QStringLiteral(" Dritter "));
    EXPECT_EQ(b.InnerDesign->ElementName, QStringLiteral("Makro: Dritter"));

    // Closing does nothing on the main tab; tab 1 of 2 macro tabs selects the one after it;
    // the last selects the one before.
    window->Makrofensterschliessen1Click();
    EXPECT_EQ(tabs.count(), 3);
    tabs.setCurrentIndex(1);
    EXPECT_EQ(window->CurrentSheet(), a.InnerSheet());
    window->Makrofensterschliessen1Click();
    ASSERT_EQ(tabs.count(), 2);
    EXPECT_EQ(tabs.currentIndex(), 1);
    EXPECT_EQ(window->CurrentSheet(), b.InnerSheet());
    window->Makrofensterschliessen1Click();
    EXPECT_EQ(tabs.count(), 1);
    EXPECT_EQ(window->CurrentSheet(), &window->MainSheet());
    // The blocks and their sheets stay.
    EXPECT_EQ(Macros(window->MainSheet()).size(), 2u);
}

TEST_F(MacroDesignTest, NestedDesignWithoutElementsIsHidden) {
    TPlatine& main = window->MainSheet();
    Add<TBTPin>(main, {0, 0});
    const QString file = Path("Bare.mak");
    ASSERT_TRUE(window->SaveProject(file));
    window->ResetProject();
    TMakro& macro = Import(file);
    ASSERT_NE(macro.InnerDesign, nullptr);
    EXPECT_TRUE(macro.InnerDesign->isHidden());

    // An LED placed inside the block shows the design again.
    auto led = MakeObject<TBTLed>();
    ValueReader r(TBibo::PlacingStream(*led), StreamKind::Memory, kFormatVersion);
    macro.InnerSheet()->ReadSheet(r);
    EXPECT_EQ(macro.InnerDesign->Elements.size(), 1u);
    EXPECT_FALSE(macro.InnerDesign->isHidden());
}

// The editor draws no slanted wire; one in a file is kept as it stands, and the load tells once
// for the whole file, its macros' inner sheets included.
TEST_F(MacroDesignTest, SlantedWiresInAFileAreKeptAndToldOnce) {
    const auto slanted = [](TPlatine& sheet, QPoint a, QPoint b) {
        auto wire = MakeObject<TSegment>();
        wire->StartPoint = a;
        wire->EndPoint = b;
        sheet.AppendObject(std::move(wire));
    };
    const auto wires = [](const TPlatine& sheet) {
        QStringList out;
        for (const auto& o : sheet.Objects())
            if (const TSegment* s = o->AsSegment(); s && !s->IsStub())
                out << QStringLiteral("%1,%2-%3,%4")
                           .arg(s->StartPoint.x())
                           .arg(s->StartPoint.y())
                           .arg(s->EndPoint.x())
                           .arg(s->EndPoint.y());
        return out;
    };
    TPlatine& main = window->MainSheet();
    Add<TBTPin>(main, {0, 0});
    // Beside a wire that ends on the height of its start, within its width.
    slanted(main, {840, 3040}, {2160, 5520});
    slanted(main, {1360, 3040}, {1360, 3200});
    const QString file = Path("Schraeg.mak");
    ASSERT_TRUE(window->SaveProject(file));
    window->ResetProject();

    TMakro& macro = Import(file);
    EXPECT_EQ(wires(*macro.InnerSheet()), QStringList({"840,3040-2160,5520", "1360,3040-1360,3200"}));
    EXPECT_EQ(infos, QStringList({QStringLiteral("Zenvarit"), SlantedWiresText(file, 1)}));

    slanted(main, {0, 9000}, {100, 9100});
    const QString project = Path("Schraeg.prj");
    ASSERT_TRUE(window->SaveProject(project));
    infos.clear();
    answer = QMessageBox::No;
    ASSERT_TRUE(window->OpenProject(project));
    EXPECT_EQ(infos, QStringList({QStringLiteral("Zenvarit"), SlantedWiresText(project, 2)}));
    EXPECT_EQ(wires(*Macros(window->MainSheet())[0]->InnerSheet()),
              QStringList({"840,3040-2160,5520", "1360,3040-1360,3200"}));

    // A file without one tells nothing.
    window->ResetProject();
    Add<TBTPin>(window->MainSheet(), {0, 0});
    const QString straight = Path("Gerade.prj");
    ASSERT_TRUE(window->SaveProject(straight));
    infos.clear();
    ASSERT_TRUE(window->OpenProject(straight));
    EXPECT_TRUE(infos.isEmpty());
}

TEST_F(MacroDesignTest, SaveAsMacroNeedsOnePanelPage) {
    TPlatine& main = window->MainSheet();
    Add<TBTPin>(main, {0, 0});
    EXPECT_TRUE(window->CheckMacroSave());
    MainDesign().AddPage();
    ASSERT_EQ(window->FrontPanel().PageCount(), 2);
    EXPECT_FALSE(window->CheckMacroSave());
    ASSERT_EQ(infos.size(), 2);
    EXPECT_EQ(infos[1],
              QString::fromUtf8("Diese Schaltung verwendet mehr als eine Frontplatte.\rDies ist für Makros "
                                "nicht erlaubt. Setzen Sie alle Bedienungs-\relemente des Makros nur auf "
                                "eine Frontplatte."));
    // A macro's own design is one panel whatever the main design holds.
    const QString file = Path("Pins.mak");
    Add<TBTLed>(main, {600, 0});
    infos.clear();
    window->ResetProject();
    Add<TBTPin>(main, {0, 0});
    Add<TBTPin>(main, {0, 400});
    ASSERT_TRUE(window->SaveProject(file));
    window->ResetProject();
    TMakro& macro = Import(file);
    MainDesign().AddPage();
    window->OpenMacroSheet(macro);
    EXPECT_TRUE(window->CheckMacroSave());
    EXPECT_TRUE(infos.isEmpty());
}

TEST_F(MacroDesignTest, DamagedNestedDesignLeavesNoElementBehind) {
    const QString file = WriteLedMacro(QStringLiteral("Blinker.mak"));
    Import(file);
    const QString project = Path("Plant.prj");
    ASSERT_TRUE(window->SaveProject(project));
    QByteArray bytes = ReadAll(project);
    // Cut inside the macro's design part: the nested design and the LED's element go again.
    const QString cut = Path("Cut.prj");
    {
        QFile f(cut);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.left(bytes.size() * 3 / 4));
    }
    answer = QMessageBox::No;
    EXPECT_FALSE(window->OpenProject(cut));
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(window->MainSheet().ObjectCount(), 0);
    EXPECT_TRUE(MainDesign().Elements.empty());
}

TEST_F(MacroDesignTest, APanelDesignedOnAnEmptySheetIsNotDroppedWithoutAsking) {
    EXPECT_TRUE(window->QuerySaveChanges());
    EXPECT_EQ(questions, 0);
    MainDesign().AddElement(QStringLiteral("TBeschriftung"));
    answer = QMessageBox::Cancel;
    EXPECT_FALSE(window->QuerySaveChanges());
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(MainDesign().Elements.size(), 1u);
}

TEST_F(MacroDesignTest, MacroPinsAddedOrDeletedInsideKeepTheBlocksPinsInStep) {
    // A block whose inner sheet holds one macro pin named "A".
    TPlatine& main = window->MainSheet();
    TBTPin& first = Add<TBTPin>(main, {0, 0});
    first.PinName = QStringLiteral("A");
    const QString file = Path("One.mak");
    ASSERT_TRUE(window->SaveProject(file));
    window->ResetProject();
    TMakro& macro = Import(file);
    TPlatine& inner = *macro.InnerSheet();

    // New macro pins come in as the editor places them: read from a stream.
    auto place = [&](const QString& name) {
        auto pin = MakeObject<TBTPin>();
        pin->PinName = name;
        ValueReader r(TBibo::PlacingStream(*pin), StreamKind::Memory, kFormatVersion);
        inner.ReadSheet(r);
    };
    place(QStringLiteral("B"));
    EXPECT_EQ(macro.InputCount, 1);
    EXPECT_EQ(macro.OutputCount, 1);
    EXPECT_EQ(macro.Outputs[0].Name(), QStringLiteral("B"));
    place(QStringLiteral("C"));
    EXPECT_EQ(macro.InputCount, 2);
    EXPECT_EQ(macro.OutputCount, 2);
    // Inputs first: pins 1 and 2 are inputs, 3 and 4 outputs, and there is no macro pin 4.
    EXPECT_EQ(macro.Inputs[1].Name(), QStringLiteral("B"));
    EXPECT_EQ(macro.Outputs[0].Name(), QStringLiteral("C"));
    EXPECT_EQ(macro.Outputs[1].Name(), QString());
    place(QStringLiteral("D"));
    ASSERT_EQ(inner.MacroPinCount(), 4);

    // Deleting one of four: the count is taken as three and rounded up to four again.
    inner.SelectAll(false);
    for (const auto& o : inner.Objects())
        if (auto* pin = dynamic_cast<TBTPin*>(o.get()); pin && pin->Number == 4) inner.SelectObject(pin, true);
    inner.DeleteSelected();
    EXPECT_EQ(inner.MacroPinCount(), 3);
    EXPECT_EQ(macro.PinTotal, 4);
    // Deleting two more leaves one pair.
    inner.SelectAll(false);
    for (const auto& o : inner.Objects())
        if (auto* pin = dynamic_cast<TBTPin*>(o.get()); pin && pin->Number >= 2) inner.SelectObject(pin, true);
    inner.DeleteSelected();
    EXPECT_EQ(macro.PinTotal, 2);
    EXPECT_EQ(macro.Inputs[0].Name(), QStringLiteral("A"));
}

TEST_F(MacroDesignTest, SavingNumbersTheStackingOrderOfEveryDesign) {
    TMakro& macro = Import(WriteLedMacro(QStringLiteral("Blinker.mak")));
    macro.InnerDesign->AddElement(QStringLiteral("TBeschriftung"));
    MainDesign().AddElement(QStringLiteral("TBeschriftung"));
    MainDesign().AddElement(QStringLiteral("TFlaeche"));
    // Numbers as a file may leave them: stale, repeated, missing.
    const int stale[] = {7, 7, 0};
    for (size_t i = 0; i < MainDesign().Elements.size(); ++i) MainDesign().Elements[i]->ZOrderNr = stale[i];
    for (TFP_Element* e : macro.InnerDesign->Elements) e->ZOrderNr = 0;
    const std::vector<TFP_Element*> order = MainDesign().Elements;

    const QString project = Path("Numbered.prj");
    ASSERT_TRUE(window->SaveProject(project));
    ASSERT_TRUE(window->OpenProject(project));
    // Read back, each design holds 1..n in the order it had when it was saved.
    const auto numbers = [](const TDesign& d) {
        std::vector<int> n;
        for (const TFP_Element* e : d.Elements) n.push_back(e->ZOrderNr);
        return n;
    };
    EXPECT_EQ(numbers(MainDesign()), std::vector<int>({1, 2, 3}));
    ASSERT_EQ(Macros(window->MainSheet()).size(), 1u);
    EXPECT_EQ(numbers(*Macros(window->MainSheet())[0]->InnerDesign), std::vector<int>({1, 2}));
    EXPECT_EQ(MainDesign().Elements.size(), order.size());
    EXPECT_TRUE(qobject_cast<TDesign*>(MainDesign().Elements[0]));
}

// A selection on the sheet shows on the panel: a component's element is framed in its design
// and a macro block's nested design is selected with the block, whether the objects come in by
// a paste or are selected by a click, a Shift+click or a band; deselected, the frames go. In a
// macro's tab the inner sheet's components frame their elements in the macro's design.
TEST_F(MacroDesignTest, ASelectionOnTheSheetSelectsOnThePanel) {
    const QString file = WriteLedMacro(QStringLiteral("Blinker.mak"));
    TPlatine& sheet = window->MainSheet();
    SheetEditor& editor = sheet.Editor();
    TDesign& design = MainDesign();
    const auto click = [&](TPlatine& on, QPoint p, Qt::KeyboardModifiers keys = {}) {
        on.Editor().MouseDown(Qt::LeftButton, keys, p);
        on.Editor().MouseUp(Qt::LeftButton, keys, p);
    };
    // What hangs at the cursor after a paste is dropped with its top left corner at `to`.
    const auto drop = [&](const TBauteil& placed, QPoint to) {
        ASSERT_EQ(sheet.EditMode, 3);
        const QPoint p = to + editor.DragAnchor - QPoint(placed.X, placed.Y);
        editor.MouseMove({}, p);
        editor.MouseUp(Qt::LeftButton, {}, p);
        ASSERT_EQ(sheet.EditMode, 1);
    };

    sheet.Paste(TBibo::PlacingStream(*MakeObject<TBTLed>()), kFormatVersion);
    TBTLed* led = nullptr;
    for (const auto& o : sheet.Objects())
        if (auto* l = dynamic_cast<TBTLed*>(o.get())) led = l;
    ASSERT_TRUE(led && led->FrontElement);
    TFP_Element* ledElement = led->FrontElement;
    EXPECT_TRUE(design.IsSelected(ledElement)) << "framed while it hangs at the cursor";
    ASSERT_NO_FATAL_FAILURE(drop(*led, {2000, 2000}));
    EXPECT_TRUE(design.IsSelected(ledElement));

    ASSERT_TRUE(window->ImportMacroFile(file, true, sheet));
    TMakro& macro = *Macros(sheet).back();
    ASSERT_NE(macro.InnerDesign, nullptr);
    EXPECT_TRUE(design.IsSelected(macro.InnerDesign)) << "framed while it hangs at the cursor";
    EXPECT_FALSE(design.IsSelected(ledElement));
    ASSERT_NO_FATAL_FAILURE(drop(macro, {4000, 2000}));

    const QPoint empty(500, 500);
    const auto framed = [&] {
        return std::pair{design.IsSelected(ledElement), design.IsSelected(macro.InnerDesign)};
    };
    const struct {
        const char* what;
        std::function<void()> act;
        bool led, block;
    } steps[] = {
        {"a click on empty space", [&] { click(sheet, empty); }, false, false},
        {"a click on the LED", [&] { click(sheet, led->BodyRect.center()); }, true, false},
        {"Shift+click on the block", [&] { click(sheet, macro.BodyRect.center(), Qt::ShiftModifier); }, true,
         true},
        {"Shift+click on the LED", [&] { click(sheet, led->BodyRect.center(), Qt::ShiftModifier); }, false,
         true},
        {"a click on empty space again", [&] { click(sheet, empty); }, false, false},
        {"a band over both",
         [&] {
             editor.MouseDown(Qt::LeftButton, {}, empty);
             editor.MouseMove({}, {9000, 6000});
             editor.MouseUp(Qt::LeftButton, {}, {9000, 6000});
         },
         true, true},
        {"all deselected", [&] { sheet.SelectAll(false); }, false, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(led->Selected, step.led);
        EXPECT_EQ(macro.Selected, step.block);
        EXPECT_EQ(framed(), std::pair(step.led, step.block));
    }

    // In the macro's tab the panel shows its design, where the inner LED's element is framed.
    window->OpenMacroSheet(macro);
    TPlatine& inner = *macro.InnerSheet();
    TBTLed* innerLed = nullptr;
    for (const auto& o : inner.Objects())
        if (auto* l = dynamic_cast<TBTLed*>(o.get())) innerLed = l;
    ASSERT_TRUE(innerLed && innerLed->FrontElement);
    click(inner, innerLed->BodyRect.center());
    EXPECT_TRUE(macro.InnerDesign->IsSelected(innerLed->FrontElement));
    click(inner, {100, 5000});
    EXPECT_FALSE(macro.InnerDesign->IsSelected(innerLed->FrontElement));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}
