// A selection on the sheet shows on the front panel: while a component is selected its element
// sits in a selection frame in its design, and while a macro block is selected so does the
// block's nested design. A paste, a click, a Shift+click and a band select through the same
// path; deselected, the frames go.
#include <functional>
#include <memory>
#include <tuple>

#include "core/sheet/ClassRegistry.h"
#include "core/sheet/NeighbourServices.h"
#include "core/sheet/ProbeComponent.h"
#include "core/sheet/SheetEditor.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/DesignFixture.h"
#include "frontpanel/Leds.h"

namespace {

// Gives every component the sheet reads an element in the design, as the main window's pairing
// does (its element record is not read: the tests' streams carry none).
class PairingHost final : public ISheetHost {
public:
    explicit PairingHost(TDesign& design) : design_(design) {}
    void OnNeuesBauteil(TPlatine& sheet, TIOBauteil& component, ValueReader& reader,
                        uint8_t version) override {
        ISheetHost::OnNeuesBauteil(sheet, component, reader, version);
        if (component.FrontClassName.isEmpty()) return;
        TFP_Element* e = design_.AddElement(QStringLiteral("TDesignTestBox"));
        e->OwnerDesign = &design_;
        component.SetFrontElement(e);
    }

private:
    TDesign& design_;
};

class SheetSelection : public DesignFixture {
protected:
    void SetUp() override {
        DesignFixture::SetUp();
        saved = FrontPanel;
        InitFrontPanelBase();
        registry.Register<TBTLed>(QStringLiteral("TBTLed"));
        host = std::make_unique<PairingHost>(*design);
        sheet = std::make_unique<TPlatine>(host.get());
        sheet->Registry = &registry;
    }
    void TearDown() override {
        // The components go before the design that holds their elements.
        sheet.reset();
        FrontPanel = saved;
        DesignFixture::TearDown();
    }

    // A paste of one new LED, dropped with its top left corner at `to`; the LED.
    TBTLed& PasteLed(QPoint to) {
        ValueWriter w(StreamKind::Memory);
        w.WriteInteger(1);
        w.WriteString(QStringLiteral("TBTLed"));
        MakeObject<TBTLed>()->SaveToStream(w);
        w.WriteBoolean(false);
        sheet->Paste(w.Data(), kFormatVersion);
        TBTLed* led = nullptr;
        for (const auto& o : sheet->Objects())
            if (auto* l = dynamic_cast<TBTLed*>(o.get())) led = l;
        pastedFramed = led->FrontElement && design->IsSelected(led->FrontElement);
        SheetEditor& editor = sheet->Editor();
        const QPoint p = to + editor.DragAnchor - QPoint(led->X, led->Y);
        editor.MouseMove({}, p);
        editor.MouseUp(Qt::LeftButton, {}, p);
        return *led;
    }
    void Click(QPoint p, Qt::KeyboardModifiers keys = {}) {
        sheet->Editor().MouseDown(Qt::LeftButton, keys, p);
        sheet->Editor().MouseUp(Qt::LeftButton, keys, p);
    }
    // A macro block at `at` whose nested design is an element of the design.
    CircuitBuilder::Macro MacroWithDesign(QPoint at) {
        CircuitBuilder::Macro m = CircuitBuilder::AddMacro(*sheet, 2, at);
        auto* nested = static_cast<TDesign*>(design->AddElement(QStringLiteral("TDesign")));
        nested->OwnerDesign = design;
        nested->setGeometry(200, 150, 100, 80);
        m.Block->InnerDesign = nested;
        return m;
    }

    FrontPanelHooks saved;
    ClassRegistry registry;
    std::unique_ptr<PairingHost> host;
    std::unique_ptr<TPlatine> sheet;
    bool pastedFramed = false;
};

}  // namespace

TEST_F(SheetSelection, TheSelectionOnTheSheetFramesTheElementsAndTheMacroDesignOnThePanel) {
    TBTLed& first = PasteLed({2000, 2000});
    ASSERT_NE(first.FrontElement, nullptr);
    EXPECT_TRUE(pastedFramed) << "framed while it hangs at the cursor";
    EXPECT_TRUE(design->IsSelected(first.FrontElement));
    TBTLed& second = PasteLed({4000, 2000});
    EXPECT_TRUE(pastedFramed);
    EXPECT_FALSE(design->IsSelected(first.FrontElement)) << "a paste selects only what it brought";

    CircuitBuilder::Macro m = MacroWithDesign({2000, 4000});
    TDesign* nested = m.Block->InnerDesign;

    const QPoint empty(500, 500);
    const auto framed = [&] {
        return std::tuple{design->IsSelected(first.FrontElement), design->IsSelected(second.FrontElement),
                          design->IsSelected(nested)};
    };
    const struct {
        const char* what;
        std::function<void()> act;
        std::tuple<bool, bool, bool> expected;
    } steps[] = {
        {"a click on empty space", [&] { Click(empty); }, {false, false, false}},
        {"a click on the first LED", [&] { Click(first.BodyRect.center()); }, {true, false, false}},
        {"Shift+click on the block",
         [&] { Click(m.Block->BodyRect.center(), Qt::ShiftModifier); },
         {true, false, true}},
        {"Shift+click on the first LED",
         [&] { Click(first.BodyRect.center(), Qt::ShiftModifier); },
         {false, false, true}},
        {"a click on the second LED", [&] { Click(second.BodyRect.center()); }, {false, true, false}},
        {"a band over the first LED and the block",
         [&] {
             sheet->Editor().MouseDown(Qt::LeftButton, {}, {1500, 1500});
             sheet->Editor().MouseMove({}, {3000, 6000});
             sheet->Editor().MouseUp(Qt::LeftButton, {}, {3000, 6000});
         },
         {true, false, true}},
        {"everything selected", [&] { sheet->SelectAll(true); }, {true, true, true}},
        {"everything deselected", [&] { sheet->SelectAll(false); }, {false, false, false}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(framed(), step.expected);
        EXPECT_EQ(std::tuple(first.Selected, second.Selected, m.Block->Selected), step.expected);
    }
}

TEST_F(SheetSelection, AnElementOnAnotherPageOrADesignShownInTheMainOnesPlaceGetsNoFrame) {
    TBTLed& led = PasteLed({2000, 2000});
    design->Deselect(-1);
    sheet->SelectAll(false);
    led.FrontElement->SetFrontplattenNR(1);
    design->ShowPage(0);
    Click(led.BodyRect.center());
    EXPECT_TRUE(led.Selected);
    EXPECT_FALSE(design->IsSelected(led.FrontElement)) << "it is not shown";

    // A nested design shown by the panel window stands outside its parent design.
    CircuitBuilder::Macro m = MacroWithDesign({2000, 4000});
    TDesign* nested = m.Block->InnerDesign;
    QWidget elsewhere;
    nested->setParent(&elsewhere);
    Click(m.Block->BodyRect.center());
    EXPECT_TRUE(m.Block->Selected);
    EXPECT_FALSE(design->IsSelected(nested));
    EXPECT_EQ(nested->parentWidget(), &elsewhere);
    nested->setParent(design);
}
