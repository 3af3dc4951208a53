// The text display component with a real text display element: what it is, "$String" at start
// and at stop, and its input shown from the first step.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "components/analog/StringPanel.h"
#include "frontpanel/ElementRegistry.h"
#include "frontpanel/NumDisplay.h"
#include "support/ComponentBench.h"

namespace {

// A display element that counts how often its text is set.
struct DisplayPair {
    ComponentBench bench{QStringLiteral("TBTStrDisplay")};
    std::unique_ptr<TNumDisplay> display;
    DisplayPair() {
        std::unique_ptr<TFP_Element> e(ElementClasses().Create(bench.C().FrontClassName.str(), nullptr));
        display.reset(qobject_cast<TNumDisplay*>(e.release()));
        bench.C().SetFrontElement(display.get());
    }
    ~DisplayPair() { bench.C().SetFrontElement(nullptr); }
};

}  // namespace

TEST(StringDisplay, Identity) {
    const char* captions[] = {"$Display", "$Display", "$Afficheur"};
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
    image.fill(Qt::white);
    QPainter painter(&image);
    c->Paint(painter);
    painter.end();
    int gray = 0;
    for (int y = c->BodyRect.top(); y < c->BodyRect.bottom(); ++y)
        for (int x = c->BodyRect.left(); x < c->BodyRect.right(); ++x) gray += image.pixel(x, y) == qRgb(128, 128, 128);
    EXPECT_GT(gray, 500);
}

TEST(StringDisplay, ShowsItsInputFromTheFirstStep) {
    DisplayPair p;
    ComponentBench& b = p.bench;
    b.Text(0, QStringLiteral("first"));
    b.Start();
    EXPECT_EQ(p.display->NDUserText(), QStringLiteral("$String"));
    b.Step();
    EXPECT_EQ(p.display->NDUserText(), QStringLiteral("first"));
    b.Set(0, 2.5L);
    b.Step();
    EXPECT_EQ(p.display->NDUserText(), QStringLiteral("2,5")) << "a number arrives as its text";
    b.Level(0, ComponentBench::Open);
    b.Step();
    EXPECT_EQ(p.display->NDUserText(), QString());
    b.Stop();
    EXPECT_EQ(p.display->NDUserText(), QStringLiteral("$String"));
}
