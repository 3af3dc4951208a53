// The element kinds as the program registers them: every kind is made by the name streams store
// and reports it, its record written and read back into a new element of the kind gives the same
// bytes, the component classes it names are the sheet's and name it back, and the decor kinds
// keep through the design part under their own registered names.
#include <QSet>

#include "app/ClassRegistration.h"
#include "components/analog/StringPanel.h"
#include "components/digital/DigitalClasses.h"
#include "core/model/IOBauteil.h"
#include "core/sheet/ClassRegistry.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/DesignFixture.h"
#include "frontpanel/PanelLink.h"
#include "instruments/YtRecorder.h"

namespace {

using ElementKinds = DesignFixture;

// The program's kinds alone, without what other tests register in the shared registry.
std::vector<const ElementKind*> ProgramKinds(ElementRegistry& registry) {
    registerPanelElementClasses(registry);
    return registry.Kinds();
}

// The element's record as the designer writes it for its component: place, then the record.
QByteArray ElementRecord(TDesign& design, TFP_Element* element) {
    ValueWriter w(StreamKind::File);
    design.WriteElement(element, w);
    return w.Data();
}

TEST_F(ElementKinds, EveryKindIsMadeByItsNameAndItsRecordReadsBackUnchanged) {
    ElementRegistry program;
    const std::vector<const ElementKind*> kinds = ProgramKinds(program);
    ASSERT_FALSE(kinds.empty());
    for (const ElementKind* kind : kinds) {
        const QString name = kind->StreamName();
        SCOPED_TRACE(name.toStdString());
        // Stored names may differ in case from the registered ones.
        TFP_Element* e = design->AddElement(name.toLower());
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(TDesign::ClassNameOf(e), name);
        EXPECT_EQ(TDesign::IsDecor(e), kind->Decor());

        // Base fields away from their defaults, so that reading has something to carry (not the
        // frame: a picture element takes its picture's size plus the frame when it is read).
        e->move(17, 29);
        e->ZOrderNr = 7;
        e->Hint = QStringLiteral("Probe");
        e->RuntimeAdjustable = true;
        e->SetHintergrundFarbe(0x123456);
        e->FrameColorFollowsPanel = false;
        const QByteArray written = ElementRecord(*design, e);

        TFP_Element* back = design->AddElement(name);
        ValueReader r(written, StreamKind::File, kFormatVersion);
        design->ReadElement(back, r, kFormatVersion);
        EXPECT_TRUE(r.AtEnd());
        EXPECT_EQ(back->pos(), QPoint(17, 29));
        EXPECT_EQ(back->Hint, QStringLiteral("Probe"));
        EXPECT_EQ(ElementRecord(*design, back).toHex(' ').toStdString(), written.toHex(' ').toStdString());
        design->RemoveElement(back);
        design->RemoveElement(e);
    }
}

TEST_F(ElementKinds, ComponentClassesAndTheirKindsNameEachOther) {
    ClassRegistry classes;
    registerProgramClasses(classes);
    ElementRegistry program;
    // The instruments' and the digital clocks' kinds join the program's registry beside the
    // panel's own.
    registerInstrumentElementClasses(program);
    registerDigitalElementClasses(program);
    QSet<QString> owners;
    const std::vector<const ElementKind*> kinds = ProgramKinds(program);
    // The text components own panel kinds from a library built on the panel.
    registerStringElementOwners(program);
    for (const ElementKind* kind : kinds) {
        if (kind->Decor()) {
            EXPECT_TRUE(kind->Components().empty()) << kind->StreamName().toStdString();
        }
        for (const ElementKind::Component& c : kind->Components()) {
            SCOPED_TRACE(c.Name.toStdString());
            owners.insert(c.Name);
            const std::unique_ptr<TBauteil> made = classes.Create(c.Name);
            auto* component = dynamic_cast<TIOBauteil*>(made.get());
            ASSERT_NE(component, nullptr);
            EXPECT_EQ(QString::fromLatin1(component->ClassName()), c.Name);
            EXPECT_EQ(program.Find(component->FrontClassName.str()), kind);
        }
    }
    // No component class of the program names an element outside the registrations above.
    for (const QString& name : RegisteredClassesInOrder(classes)) {
        const std::unique_ptr<TBauteil> made = classes.Create(name);
        const auto* component = dynamic_cast<const TIOBauteil*>(made.get());
        if (component && !component->FrontClassName.isEmpty()) {
            EXPECT_TRUE(owners.contains(name)) << name.toStdString();
        }
    }
    EXPECT_FALSE(owners.isEmpty());
}

TEST_F(ElementKinds, DecorKindsAreTheFiveTheDesignerPlaces) {
    ElementRegistry program;
    QStringList decor;
    for (const ElementKind* kind : ProgramKinds(program))
        if (kind->Decor()) decor << kind->StreamName();
    decor.sort();
    EXPECT_EQ(decor, QStringList({"TBeschriftung", "TFlaeche", "TLogo", "TRahmen", "TSkale"}));
}

// A kind whose class has no meta-object of its own: its meta-object names the class it derives
// from, yet it is stored and read back under the name it was registered with.
class TPlainDecor : public TDesignTestBox {
public:
    using TDesignTestBox::TDesignTestBox;
};

TEST_F(ElementKinds, ASubclassWithoutItsOwnMetaObjectKeepsItsRegisteredName) {
    ElementRegistry& r = ElementClasses();
    if (!r.Knows(QStringLiteral("TPlainDecor")))
        r.Register(ElementKind::Of<TPlainDecor>(QStringLiteral("TPlainDecor")).AsDecor());
    TFP_Element* e = design->AddElement(QStringLiteral("TPlainDecor"));
    ASSERT_STREQ(e->metaObject()->className(), "TDesignTestBox");
    e->move(3, 4);

    ValueWriter expected(StreamKind::File);
    expected.WriteInteger(1);
    expected.WriteString(QStringLiteral("TPlainDecor"));
    expected.WriteRaw(ElementRecord(*design, e).constData(), ElementRecord(*design, e).size());
    ValueWriter w(StreamKind::File);
    design->WriteDesign(w);
    EXPECT_TRUE(w.Data().startsWith(expected.Data())) << w.Data().toHex(' ').toStdString();

    TDesign copy;
    ValueReader reader(w.Data(), StreamKind::File, kFormatVersion);
    copy.ReadDesign(reader, kFormatVersion);
    ASSERT_EQ(copy.Elements.size(), 1u);
    EXPECT_NE(dynamic_cast<TPlainDecor*>(copy.Elements[0]), nullptr);
    EXPECT_EQ(TDesign::ClassNameOf(copy.Elements[0]), QStringLiteral("TPlainDecor"));
}

TEST(ElementRegistryTest, ANameIsRegisteredOnceInAnyCase) {
    ElementRegistry r;
    r.Register<TDesign>(QStringLiteral("TDesign"));
    EXPECT_THROW(r.Register<TDesign>(QStringLiteral("TDESIGN")), std::logic_error);
    EXPECT_EQ(r.Kinds().size(), 1u);
    EXPECT_EQ(r.Create(QStringLiteral("TNoSuchElement"), nullptr), nullptr);
}

}  // namespace
