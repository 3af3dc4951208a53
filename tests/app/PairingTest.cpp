// Components that own a front-panel element, read into the main window's sheet: the element is
// created on the panel's design, named and linked, its record is read and written back, and it
// goes with its component; imported library parts get none.
#include <gtest/gtest.h>

#include "AppFixture.h"
#include "app/Pairing.h"
#include "core/model/Bauteil.h"
#include "core/sheet/ClassRegistry.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/Design.h"
#include "frontpanel/Leds.h"
#include "frontpanel/PanelLink.h"
#include "frontpanel/Switches.h"

namespace {

// A component naming an element class that nobody registered.
class TBTStrayFront : public TBTLed {
public:
    // The element class is only a string here, so the bad name does no harm until a sheet is read
    // and the element has to be created. Registering the component class itself still succeeds.
    TBTStrayFront() { FrontClassName = "TNoSuchElement"; }
    const char* ClassName() const override { return "TBTStrayFront"; }
};

// A component class that binds its element through its own hook: it records what the element
// was like when the hook ran.
class TBTHookedLed : public TBTLed {
public:
    const char* ClassName() const override { return "TBTHookedLed"; }
    // Only copies values and never calls the TBTLed version. The state is taken at this moment
    // because the record read afterwards changes the place, which the test compares with
    // PlaceWhenBound.
    void BindFrontElement(TFP_Element& element) override {
        ++Binds;
        LinkedWhenBound = FrontElement == &element;
        NameWhenBound = element.ElementName;
        PlaceWhenBound = element.pos();
    }
    // Counts the calls instead of setting a flag, so that a second bind of the same component
    // shows up.
    int Binds = 0;
    bool LinkedWhenBound = false;
    QString NameWhenBound;
    QPoint PlaceWhenBound;
};

// One component of the sheet part: class name, record, then (unless `library`) the flag and
// the element record given.
struct PlacedComponent {
    // Written to the stream separately from the component's own record, so it must be the name
    // under which the component's class is registered.
    const char* className;
    // The test keeps ownership. Reading a sheet builds new objects from the bytes, so these
    // components never enter the sheet.
    std::unique_ptr<TBauteil> component;
    // Empty: the flag is false.
    QByteArray elementRecord;
};

// The parts are left usable after the call, so a test can change an elementRecord and build a
// second stream from the same list to compare with.
QByteArray SheetPart(std::vector<PlacedComponent>& parts, bool library = false) {
    ValueWriter w(StreamKind::Memory);
    // The count comes first and must equal the number of component entries that follow.
    w.WriteInteger(static_cast<int32_t>(parts.size()));
    for (PlacedComponent& p : parts) {
        w.WriteString(QString::fromLatin1(p.className));
        p.component->SaveToStream(w);
        // A library part ends after the component's record. Writing even a false flag here would
        // shift the following entries by that flag.
        if (library) continue;
        // The flag is derived from the record: an empty one gives false and adds no bytes, any
        // other gives true followed by its bytes unchanged.
        w.WriteBoolean(!p.elementRecord.isEmpty());
        w.WriteRaw(p.elementRecord.constData(), p.elementRecord.size());
    }
    return w.Data();
}

// The element record as the designer writes it: place, then the element's own record.
QByteArray LedRecord(int left, int top, TColor colour) {
    TPLED led;
    led.Color1 = colour;
    led.Shape = 1;
    ValueWriter w(StreamKind::Memory);
    // Left and top must precede the LED's own record, in this order. LedRecord(40, 24, ...) is
    // expected to put the element at QPoint(40, 24).
    w.WriteInteger(left);
    w.WriteInteger(top);
    led.SaveToStream(w);
    return w.Data();
}

// Each test starts a program window with a real front panel link, feeds bytes to the main sheet
// through Read and then compares the sheet's components with the elements of the panel's design.
class PairingTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        AppLinks links;
        // The link has to be in place before Start, which takes over the links by move. Without it
        // the window would be started with no panel from this fixture.
        links.FrontPanel = CreateFrontPanelLink();
        Start(QStringLiteral("zenvarit40"), {}, std::move(links));
        // The registry belongs to the window, so the test classes can be added only after Start
        // and must be there before a sheet naming them is read.
        window->Registry().Register<TBTStrayFront>(QStringLiteral("TBTStrayFront"));
        window->Registry().Register<TBTHookedLed>(QStringLiteral("TBTHookedLed"));
    }

    TPlatine& Sheet() { return window->MainSheet(); }
    // Requires that the panel already has a main design, as the pointer is dereferenced unchecked.
    TDesign& Design() { return *window->FrontPanel().MainDesign(); }

    void Read(const QByteArray& data) {
        ValueReader r(data, StreamKind::Memory, kFormatVersion);
        Sheet().ReadSheet(r);
        // Reading must use up exactly the bytes given. A flag or element record that was skipped,
        // or read where none was written, would be noticed here.
        EXPECT_TRUE(r.AtEnd());
    }
    QByteArray Written() {
        ValueWriter w(StreamKind::Memory);
        Sheet().WriteSheet(w, false);
        return w.Data();
    }
    // The i-th component; the sheet also holds the components' pin stubs.
    std::vector<TIOBauteil*> Components() {
        // Built anew on each call, so indexes follow the sheet's present content. After component
        // 0 is deleted, the former component 1 is found at index 0.
        std::vector<TIOBauteil*> list;
        for (const auto& o : Sheet().Objects())
            if (auto* c = dynamic_cast<TIOBauteil*>(o.get())) list.push_back(c);
        return list;
    }
    // Indexes count components only, not all sheet objects. An index past the end throws
    // std::out_of_range from at() instead of reading beyond the list.
    TIOBauteil& Component(size_t i) { return *Components().at(i); }
};

TEST_F(PairingTest, EachLedClassGetsItsElementNamedAfterItsDesignator) {
    struct Case {
        const char* component;
        std::function<std::unique_ptr<TBauteil>()> make;
        const char* elementClass;
        const char* name;
    } cases[] = {
        {"TBTLed", [] { return MakeObject<TBTLed>(); }, "TPLED", "LED1"},
        {"TBTDuoLED", [] { return MakeObject<TBTDuoLED>(); }, "TDuoLED", "DLED1"},
        {"TBTRGB_LED", [] { return MakeObject<TBTRGB_LED>(); }, "TRGBLED", "RGB1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.component);
        // Each class starts from a reset project, so Component(0) is the one just read and not one
        // left by the previous case.
        window->ResetProject();
        // The design may hold elements of its own, so the tests compare with a count taken before
        // the read and not with a fixed number.
        const size_t before = Design().Elements.size();
        std::vector<PlacedComponent> parts;
        parts.push_back({c.component, c.make(), {}});
        Read(SheetPart(parts));
        ASSERT_EQ(Design().Elements.size(), before + 1);
        // New elements are expected at the end of the list, which makes the last one the element
        // of the component just read.
        TFP_Element* e = Design().Elements.back();
        EXPECT_EQ(TDesign::ClassNameOf(e), QString::fromLatin1(c.elementClass));
        EXPECT_EQ(e->ElementName, QString::fromLatin1(c.name));
        EXPECT_EQ(e->OwnerDesign, &Design());
        EXPECT_EQ(Component(0).FrontElement, e);
    }
}

TEST_F(PairingTest, ElementRecordIsReadAndWrittenBackUnchanged) {
    std::vector<PlacedComponent> parts;
    // The component without a record stands between two that have one, so a misread flag would
    // also spoil the entry after it.
    parts.push_back({"TBTLed", MakeObject<TBTLed>(), LedRecord(40, 24, 0x0000FF)});
    parts.push_back({"TBTLed", MakeObject<TBTLed>(), {}});
    parts.push_back({"TBTDuoLED", MakeObject<TBTDuoLED>(), LedRecord(100, 8, 0x00FF00)});
    const QByteArray data = SheetPart(parts);
    Read(data);

    // qobject_cast gives null for a missing element or one of another class, and the assertion
    // then ends the test before the pointer is used.
    auto* first = qobject_cast<TPLED*>(Component(0).FrontElement);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Color1, TColor(0x0000FF));
    EXPECT_EQ(first->Shape, 1);
    EXPECT_EQ(first->pos(), QPoint(40, 24));
    EXPECT_EQ(Component(1).FrontElement->ElementName, QStringLiteral("LED2"));

    // The element without a record is written with its class defaults.
    TPLED defaults;
    // The place is taken from the live element because creation chose it, while the other values
    // come from an untouched TPLED.
    ValueWriter d(StreamKind::Memory);
    d.WriteInteger(Component(1).FrontElement->x());
    d.WriteInteger(Component(1).FrontElement->y());
    defaults.SaveToStream(d);
    // The sheet was read with a false flag for this part but is written with a true one, since the
    // element now exists. The result is therefore compared with a newly built stream and not with
    // data.
    parts[1].elementRecord = d.Data();
    EXPECT_EQ(Written(), SheetPart(parts));
}

TEST_F(PairingTest, PushButtonComponentsGetTheirSwitchInPushModeBeforeItsRecord) {
    // A record written by a switch of another type: the record keeps its type and hint, the
    // push-button mode comes from the component.
    TSchalter stored;
    // Wippe2 and the hint "Hupe" differ from the values expected of a switch without a record, so
    // finding them later proves that they came from the record.
    stored.SetTyp(Wippe2);
    stored.Hint = QStringLiteral("Hupe");
    ValueWriter record(StreamKind::Memory);
    record.WriteInteger(8);
    record.WriteInteger(16);
    stored.SaveToStream(record);
    const struct {
        const char* component;
        std::function<std::unique_ptr<TBauteil>()> make;
        bool push;
    } cases[] = {
        {"TBTTaster", [] { return MakeObject<TBTTaster>(); }, true},
        {"TBTAnalogTaster", [] { return MakeObject<TBTAnalogTaster>(); }, true},
        {"TBTAnalogTaster2", [] { return MakeObject<TBTAnalogTaster2>(); }, true},
        {"TBTSchalter", [] { return MakeObject<TBTSchalter>(); }, false},
        {"TBTAnalogSchalter", [] { return MakeObject<TBTAnalogSchalter>(); }, false},
        {"TBTAnalogSchalter2", [] { return MakeObject<TBTAnalogSchalter2>(); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.component);
        window->ResetProject();
        std::vector<PlacedComponent> parts;
        // Two components of the same class are read together: the first shows what the component
        // alone gives its switch, the second what remains after a record is read over it.
        parts.push_back({c.component, c.make(), {}});
        parts.push_back({c.component, c.make(), record.Data()});
        Read(SheetPart(parts));
        auto* bare = qobject_cast<TSchalter*>(Component(0).FrontElement);
        auto* read = qobject_cast<TSchalter*>(Component(1).FrontElement);
        ASSERT_NE(bare, nullptr);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(bare->Taster(), c.push);
        EXPECT_EQ(bare->Typ(), c.push ? Druckschalter : Kippschalter2);
        EXPECT_EQ(bare->Hint, c.push ? QStringLiteral("Taster") : QStringLiteral("Schalter"));
        EXPECT_EQ(read->Taster(), c.push);
        EXPECT_EQ(read->Typ(), Wippe2);
        EXPECT_EQ(read->Hint, QStringLiteral("Hupe"));
        // The number of hotkey actions follows the component's mode and not the stored type: with
        // the same Wippe2 record a push button has 2 and a switch 5.
        EXPECT_EQ(read->HotkeyActions->size(), c.push ? 2 : 5);
    }
}

TEST_F(PairingTest, TheComponentsHookRunsOnceOnItsLinkedAndNamedElementBeforeTheRecord) {
    std::vector<PlacedComponent> parts;
    parts.push_back({"TBTHookedLed", MakeObject<TBTHookedLed>(), LedRecord(40, 24, 0x0000FF)});
    Read(SheetPart(parts));
    // A cast to a reference throws std::bad_cast if the sheet built another class, so the fields
    // below are read only from a TBTHookedLed.
    auto& component = dynamic_cast<TBTHookedLed&>(Component(0));
    ASSERT_NE(component.FrontElement, nullptr);
    EXPECT_EQ(component.Binds, 1);
    EXPECT_TRUE(component.LinkedWhenBound);
    EXPECT_EQ(component.NameWhenBound, QStringLiteral("LED1"));
    // At the time of the hook the element was not yet at the recorded place, but afterwards it is.
    // The record must therefore be read after the hook.
    EXPECT_NE(component.PlaceWhenBound, QPoint(40, 24));
    EXPECT_EQ(component.FrontElement->pos(), QPoint(40, 24));
}

TEST_F(PairingTest, RemovingTheComponentFreesItsElementAndRenumberingRenamesTheRest) {
    std::vector<PlacedComponent> parts;
    parts.push_back({"TBTLed", MakeObject<TBTLed>(), {}});
    parts.push_back({"TBTLed", MakeObject<TBTLed>(), {}});
    const size_t before = Design().Elements.size();
    Read(SheetPart(parts));
    ASSERT_EQ(Design().Elements.size(), before + 2);
    // The pointer is kept over the deletion to show that the second element itself survives and is
    // renamed, not replaced by a new one.
    TFP_Element* second = Component(1).FrontElement;

    // DeleteSelected works on the whole selection, so it is cleared first and only component 0 can
    // be meant, whatever the read left selected.
    for (const auto& o : Sheet().Objects()) o->SetSelected(false);
    Component(0).SetSelected(true);
    Sheet().DeleteSelected();

    ASSERT_EQ(Design().Elements.size(), before + 1);
    EXPECT_EQ(Design().Elements.back(), second);
    EXPECT_EQ(second->ElementName, QStringLiteral("LED1"));
}

TEST_F(PairingTest, DeletingTheElementInTheDesignerUnlinksItsComponent) {
    std::vector<PlacedComponent> parts;
    parts.push_back({"TBTLed", MakeObject<TBTLed>(), {}});
    Read(SheetPart(parts));
    TFP_Element* element = Component(0).FrontElement;
    ASSERT_NE(element, nullptr);
    // After this call element must not be dereferenced. The link is checked through the component,
    // which is still on the sheet.
    Design().RemoveElement(element);
    EXPECT_EQ(Component(0).FrontElement, nullptr);  // no pointer to a freed element
    ValueWriter w(StreamKind::File);
    Sheet().WriteSheet(w, false);  // and writing the sheet does not touch it
    EXPECT_GT(w.Data().size(), 0);
}

TEST_F(PairingTest, ImportedLibraryPartsGetNoElementAndCarryNoFlag) {
    std::vector<PlacedComponent> parts;
    parts.push_back({"TBTLed", MakeObject<TBTLed>(), {}});
    parts.push_back({"TBTRGB_LED", MakeObject<TBTRGB_LED>(), {}});
    const size_t before = Design().Elements.size();
    // A global switch that changes how the sheet is read. It is cleared right after the read,
    // before the assertion below, because a failed ASSERT leaves the test at once.
    ImportingFlag = true;
    // The stream has no flags, so the end check inside Read also shows that none was looked for.
    Read(SheetPart(parts, true));
    ImportingFlag = false;

    ASSERT_EQ(Components().size(), 2u);
    EXPECT_EQ(Component(0).FrontElement, nullptr);
    EXPECT_EQ(Component(1).FrontElement, nullptr);
    EXPECT_EQ(Design().Elements.size(), before);
}

TEST_F(PairingTest, UnknownElementClassFailsTheReadAndLeavesNothing) {
    std::vector<PlacedComponent> parts;
    // A good component comes first, so the failure strikes when one component has already been
    // read. The checks at the end show that this one is taken back too.
    parts.push_back({"TBTLed", MakeObject<TBTLed>(), {}});
    parts.push_back({"TBTStrayFront", MakeObject<TBTStrayFront>(), {}});
    const size_t before = Design().Elements.size();
    ValueReader r(SheetPart(parts), StreamKind::Memory, kFormatVersion);
    try {
        Sheet().ReadSheet(r);
        FAIL() << "read succeeded";
    } catch (const StreamError& e) {
        // The message has to name both the missing element class and the component that asked for
        // it.
        EXPECT_TRUE(e.message().contains(QStringLiteral("TNoSuchElement"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("TBTStrayFront"))) << e.message().toStdString();
    }
    EXPECT_TRUE(Sheet().Objects().empty());
    EXPECT_EQ(Design().Elements.size(), before);
}

TEST_F(PairingTest, TruncatedElementRecordTakesBackTheElement) {
    std::vector<PlacedComponent> parts;
    parts.push_back({"TBTLed", MakeObject<TBTLed>(), LedRecord(1, 2, 0x123456)});
    QByteArray data = SheetPart(parts);
    // The cut falls at the end of the LED's record, behind the flag and the place, so reading
    // fails within the element's data and not before it.
    data.chop(3);
    const size_t before = Design().Elements.size();
    ValueReader r(data, StreamKind::Memory, kFormatVersion);
    EXPECT_THROW(Sheet().ReadSheet(r), StreamError);
    EXPECT_TRUE(Sheet().Objects().empty());
    EXPECT_EQ(Design().Elements.size(), before);
}

TEST(PairingWithoutPanelTest, ElementRecordCannotBeReadWithoutADesign) {
    FrontPanelLink none;
    TPlatine sheet;
    // The same component serves both passes, so the pass with the false flag must leave its link
    // null as well.
    auto led = MakeObject<TBTLed>();
    // A false flag is accepted without a panel because no element data follows. A true one must
    // raise StreamError, and in both cases no element is linked.
    for (bool flag : {false, true}) {
        SCOPED_TRACE(flag);
        ValueWriter w(StreamKind::Memory);
        w.WriteBoolean(flag);
        ValueReader r(w.Data(), StreamKind::Memory, kFormatVersion);
        if (flag)
            EXPECT_THROW(CreateFrontElement(none, sheet, *led, r, kFormatVersion), StreamError);
        else
            CreateFrontElement(none, sheet, *led, r, kFormatVersion);
        EXPECT_EQ(led->FrontElement, nullptr);
    }
}

}  // namespace
