// The text display and text input components with real elements: what they are; the display's
// "$String" at start and at stop and its input shown from the first step; the input's text on
// its output from the start, after Return and after the element's state is restored.
#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTest>

#include "components/analog/StringPanel.h"
#include "frontpanel/ElementRegistry.h"
#include "frontpanel/NumDisplay.h"
#include "frontpanel/StrEdit.h"
#include "support/ComponentBench.h"

namespace {

// A component of `className` paired with a new element of its kind.
template <class Element>
struct Paired {
    // Declared before the element, so the element is destroyed first and the bench with its
    // component afterwards.
    ComponentBench bench;
    std::unique_ptr<Element> element;
    explicit Paired(const QString& className) : bench(className) {
        // The class name comes from the component itself, so the pair is built the way the
        // component asks for it. The qobject_cast gives null if the registry delivers some other
        // class.
        std::unique_ptr<TFP_Element> e(ElementClasses().Create(bench.C().FrontClassName.str(), nullptr));
        element.reset(qobject_cast<Element*>(e.release()));
        bench.C().SetFrontElement(element.get());
    }
    // Runs before the members are destroyed, so the component is detached while the element still
    // exists and never keeps a pointer to a dead one.
    ~Paired() { bench.C().SetFrontElement(nullptr); }
};

}  // namespace

TEST(StringDisplay, Identity) {
    const char* captions[] = {"$Display", "$Display", "$Afficheur"};
    // Each caption is checked on a component created inside the language scope; the scope ends
    // with the round, before the next language is set.
    for (int language = 0; language < 3; ++language) {
        LanguageScope scope(language);
        std::unique_ptr<TIOBauteil> c = CreateComponent(QStringLiteral("TBTStrDisplay"));
        EXPECT_EQ(c->GetDefaultCaption(), QString::fromUtf8(captions[language]));
    }
    std::unique_ptr<TIOBauteil> c = CreateComponent(QStringLiteral("TBTStrDisplay"));
    EXPECT_EQ(c->DesignatorPrefix.str(), QStringLiteral("$DSP"));
    EXPECT_EQ(c->HelpContext, 18042);
    EXPECT_EQ(c->FrontClassName.str(), QStringLiteral("TTDisplay"));
    ASSERT_EQ(c->InputCount, 1);
    EXPECT_EQ(c->Inputs[0].Name(), QStringLiteral("$"));
    EXPECT_EQ(c->OutputCount, 0);
    EXPECT_FALSE(c->HasProperties);
    // The screen: a gray rectangle in the body.
    QImage image(c->BodyRect.right() + 100, c->BodyRect.bottom() + 100, QImage::Format_RGB32);
    // A new QImage has undefined pixels. Filling it white keeps leftovers from being counted as
    // gray.
    image.fill(Qt::white);
    QPainter painter(&image);
    c->Paint(painter);
    // Painting has to be finished before the pixels are read.
    painter.end();
    int gray = 0;
    for (int y = c->BodyRect.top(); y < c->BodyRect.bottom(); ++y)
        for (int x = c->BodyRect.left(); x < c->BodyRect.right(); ++x) gray += image.pixel(x, y) == qRgb(128, 128, 128);
    // A lower bound instead of an exact count, so details drawn over the screen don't matter: a
    // plain area of 20 by 26 pixels, 520, would pass.
    EXPECT_GT(gray, 500);
}

TEST(StringDisplay, ShowsItsInputFromTheFirstStep) {
    Paired<TNumDisplay> p(QStringLiteral("TBTStrDisplay"));
    ComponentBench& b = p.bench;
    b.Text(0, QStringLiteral("first"));
    b.Start();
    // The input already holds "first", yet the start shows the placeholder; only a step reads the
    // input.
    EXPECT_EQ(p.element->NDUserText(), QStringLiteral("$String"));
    b.Step();
    EXPECT_EQ(p.element->NDUserText(), QStringLiteral("first"));
    b.Set(0, 2.5L);
    b.Step();
    EXPECT_EQ(p.element->NDUserText(), QStringLiteral("2,5")) << "a number arrives as its text";
    // An open input clears the display instead of leaving the last text standing.
    b.Level(0, ComponentBench::Open);
    b.Step();
    EXPECT_EQ(p.element->NDUserText(), QString());
    b.Stop();
    EXPECT_EQ(p.element->NDUserText(), QStringLiteral("$String"));
}

TEST(StringEdit, Identity) {
    const char* captions[] = {"$Eingabe", "$Edit", "$Entrée"};
    for (int language = 0; language < 3; ++language) {
        LanguageScope scope(language);
        std::unique_ptr<TIOBauteil> c = CreateComponent(QStringLiteral("TBTStrEdit"));
        EXPECT_EQ(c->GetDefaultCaption(), QString::fromUtf8(captions[language]));
    }
    std::unique_ptr<TIOBauteil> c = CreateComponent(QStringLiteral("TBTStrEdit"));
    EXPECT_EQ(c->DesignatorPrefix.str(), QStringLiteral("$EDT"));
    EXPECT_EQ(c->HelpContext, 18180);
    EXPECT_EQ(c->FrontClassName.str(), QStringLiteral("TFP_Str_Edit"));
    EXPECT_EQ(c->InputCount, 0);
    ASSERT_EQ(c->OutputCount, 1);
    EXPECT_EQ(c->Outputs[0].Name(), QStringLiteral("$"));
    EXPECT_FALSE(c->HasProperties);
}

TEST(StringEdit, AcceptedTextsReachTheOutput) {
    Paired<TFP_Str_Edit> p(QStringLiteral("TBTStrEdit"));
    ComponentBench& b = p.bench;
    // Reads the pin afresh on each call, so the checks below see changes made between steps.
    auto out = [&] { return b.C().Outputs[0].GetPinText(); };
    QLineEdit& edit = p.element->Edit();
    // Set before the start and without Return, so only the start itself can carry it to the
    // output.
    edit.setText(QStringLiteral("vorher"));
    b.Start();
    EXPECT_EQ(out(), QStringLiteral("vorher")) << "the start applies the element's text";
    b.Step();
    // The output changes through the start and the element's events, so a step has nothing to
    // write.
    EXPECT_EQ(b.Writes(0), 0) << "nothing happens in the steps";

    edit.clear();
    // The first part arrives as key events; the umlauts are then inserted at the cursor directly.
    // Together they make "2,5 Grüße", and neither way may reach the output before Return.
    QTest::keyClicks(&edit, QStringLiteral("2,5 Gr"));
    edit.insert(QStringLiteral("üße"));
    EXPECT_EQ(out(), QStringLiteral("vorher")) << "typing alone changes nothing";
    // No step follows: the key press itself has to bring the text to the output.
    QTest::keyClick(&edit, Qt::Key_Return);
    EXPECT_EQ(out(), QStringLiteral("2,5 Grüße"));

    p.element->DefaultText = QStringLiteral("7");
    // Restoring the default text reaches the output at once, with neither Return nor a step.
    p.element->Reset();
    EXPECT_EQ(out(), QStringLiteral("7"));
    EXPECT_EQ(b.Out(0), 7.0L) << "a text output carries its number";

    // A component that is gone no longer writes: the element's handler sees it.
    Paired<TFP_Str_Edit> q(QStringLiteral("TBTStrEdit"));
    q.bench.Start();
    // Detached after the start, while the element lives on and can still be applied.
    q.bench.C().SetFrontElement(nullptr);
    q.element->Edit().setText(QStringLiteral("x"));
    q.element->Apply();
    // Empty is what the start left there; an "x" would mean that the element still reached the
    // component.
    EXPECT_EQ(q.bench.C().Outputs[0].GetPinText(), QString());
}
