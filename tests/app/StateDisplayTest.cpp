// The components' states on the sheet (the tool column's state button): one component of every
// class the program registers, each with its front-panel element where it has one, read into
// the main window as a project is read. The view paints them all, in edit mode and during a
// run, and a symbol whose element shows something new is drawn once, never again from inside
// its own paint.
#include <QLineEdit>
#include <QPicture>
#include <QToolButton>

#include "AppFixture.h"
#include "app/ClassRegistration.h"
#include "app/SheetView.h"
#include "core/model/GrundBT.h"
#include "core/model/Makro.h"
#include "core/sheet/ClassRegistry.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/HexElements.h"
#include "frontpanel/NumDisplay.h"
#include "frontpanel/NumEingabe.h"
#include "frontpanel/PanelCounter.h"
#include "frontpanel/PanelLink.h"
#include "frontpanel/Switches.h"

namespace {

// What one call draws, command by command.
QByteArray Drawn(const std::function<void(QPainter&)>& draw) {
    QPicture picture;
    {
        QPainter p(&picture);
        draw(p);
    }
    return QByteArray(picture.data(), int(picture.size()));
}

// Gives the operator elements and displays a state other than the one they show.
void ChangeElementState(TFP_Element& e) {
    if (auto* s = qobject_cast<TSchalter*>(&e)) s->SetEingeschaltet(!s->Eingeschaltet());
    if (auto* h = qobject_cast<THexInput*>(&e)) h->SetStand(h->Stand() + 5);
    if (auto* h = qobject_cast<THexDisplay*>(&e)) h->SetStand((h->Stand() + 6) % 16);
    if (auto* c = qobject_cast<TFPCounter*>(&e)) c->SetCZaehlerstand(c->CZaehlerstand() + 7);
    if (auto* n = qobject_cast<TNumEingabe*>(&e)) {
        n->Edit().setText(QStringLiteral("12,5"));
        n->Apply();
    }
    if (auto* d = qobject_cast<TNumDisplay*>(&e)) d->SetNDValue(d->NDValue() + 12.5);
}

class StateDisplayTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        AppLinks links;
        links.FrontPanel = CreateFrontPanelLink();
        Start(QStringLiteral("zenvarit40"), {}, std::move(links));
        // Every box symbol of the program, each written as a project stores it with a new
        // element of its own.
        ValueWriter w(StreamKind::Memory);
        QStringList names;
        for (const QString& name : RegisteredClassesInOrder(window->Registry())) {
            std::unique_ptr<TBauteil> made = window->Registry().Create(name);
            auto* symbol = dynamic_cast<TGrundBT*>(made.get());
            if (!symbol || dynamic_cast<TBTPin*>(symbol)) continue;
            names << name;
            symbol->MoveBy(QPoint(300 * int(names.size() % 20), 400 * int(names.size() / 20)));
            written.push_back(std::move(made));
        }
        w.WriteInteger(int32_t(names.size()));
        for (qsizetype i = 0; i < names.size(); ++i) {
            w.WriteString(names[i]);
            written[size_t(i)]->SaveToStream(w);
            w.WriteBoolean(false);
        }
        ValueReader r(w.Data(), StreamKind::Memory, kFormatVersion);
        window->MainSheet().ReadSheet(r);
        ASSERT_TRUE(r.AtEnd());
        for (const auto& o : window->MainSheet().Objects())
            if (auto* c = dynamic_cast<TGrundBT*>(o.get())) symbols.push_back(c);
        ASSERT_EQ(symbols.size(), size_t(names.size()));
    }
    void TearDown() override {
        SimRunning = false;
        AppTest::TearDown();
    }

    // The elements paint what they show now; several symbols show what their element painted.
    void PaintElements() {
        for (TGrundBT* c : symbols)
            if (c->FrontElement) c->FrontElement->grab();
    }

    std::vector<std::unique_ptr<TBauteil>> written;
    std::vector<TGrundBT*> symbols;
};

TEST_F(StateDisplayTest, TheViewShowsEveryComponentsStateInEditModeAndRunning) {
    auto* states = window->findChild<QToolButton*>(QStringLiteral("SB_Status"));
    ASSERT_NE(states, nullptr);
    states->click();
    window->MainSheet().ZoomObjects(false);
    for (const bool running : {false, true}) {
        SimRunning = running;
        for (TGrundBT* c : symbols) ASSERT_TRUE(c->StateDisplay) << c->ClassName();
        // Each element shows something new before each paint of the view.
        for (int round = 0; round < 2; ++round) {
            for (TGrundBT* c : symbols)
                if (c->FrontElement) ChangeElementState(*c->FrontElement);
            PaintElements();
            const QImage view = window->View()->viewport()->grab().toImage();
            EXPECT_FALSE(view.isNull());
        }
    }
}

TEST_F(StateDisplayTest, ASymbolIsDrawnOnceAfterItsElementShowsSomethingNew) {
    window->MainSheet().SetComponentStateDisplay(true);
    // Each symbol in three situations: as read, after a start and a step of those with an
    // element (unconnected inputs read high), and after the operator changed its element; its
    // first paint then draws what a second paint draws, no more.
    const std::function<void(TGrundBT&)> situations[] = {
        [](TGrundBT&) {},
        [](TGrundBT& c) {
            if (!c.FrontElement) return;
            c.SimStart();
            c.Calculate();
        },
        [](TGrundBT& c) {
            if (c.FrontElement) ChangeElementState(*c.FrontElement);
        },
    };
    for (const bool running : {false, true}) {
        SimRunning = running;
        for (const auto& situation : situations) {
            for (TGrundBT* c : symbols) situation(*c);
            PaintElements();
            for (TGrundBT* c : symbols) {
                SCOPED_TRACE(c->ClassName());
                const QByteArray first = Drawn([c](QPainter& p) { c->Paint(p); });
                EXPECT_EQ(first, Drawn([c](QPainter& p) { c->Paint(p); }));
            }
        }
        for (TGrundBT* c : symbols)
            if (c->FrontElement) c->SimStop();
    }
}

TEST_F(StateDisplayTest, TheStateDisplayAloneDrawsTheSymbolAnewOnlyWhenItsElementShowsSomethingNew) {
    window->MainSheet().SetComponentStateDisplay(true);
    const char* const classes[] = {"TBTNumDisplay", "TBTCounter",    "TBTHexInput",
                                   "TBTHexDisplay", "TBTNumEingabe", "TBTSchalter"};
    for (const char* name : classes) {
        SCOPED_TRACE(name);
        TGrundBT* c = nullptr;
        for (TGrundBT* s : symbols)
            if (QLatin1String(s->ClassName()) == QLatin1String(name)) c = s;
        ASSERT_NE(c, nullptr);
        ASSERT_NE(c->FrontElement, nullptr);
        PaintElements();
        Drawn([c](QPainter& p) { c->Paint(p); });
        const QByteArray markers = Drawn([c](QPainter& p) { c->ShowState(p); });
        ChangeElementState(*c->FrontElement);
        PaintElements();
        const QByteArray anew = Drawn([c](QPainter& p) { c->ShowState(p); });
        EXPECT_GT(anew.size(), markers.size());
        EXPECT_EQ(Drawn([c](QPainter& p) { c->ShowState(p); }), markers);
    }
}

// A symbol whose state display paints it whenever it is asked: painted with the display on, it
// is drawn twice, not without end.
class TBTAlwaysAnew : public TBTFront {
public:
    const char* ClassName() const override { return "TBTAlwaysAnew"; }
    void ShowState(QPainter& canvas) override {
        ++asked;
        Paint(canvas);
    }
    int asked = 0;
};

TEST(StateDisplayGuard, AStateDisplayThatPaintsItsSymbolIsNotAskedAgainInsideThatPaint) {
    auto c = MakeObject<TBTAlwaysAnew>();
    c->StateDisplay = true;
    Drawn([&c](QPainter& p) { c->Paint(p); });
    EXPECT_EQ(c->asked, 1);
    Drawn([&c](QPainter& p) { c->Paint(p); });
    EXPECT_EQ(c->asked, 2);
}

}  // namespace
