#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "core/model/Text.h"
#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "core/services/props/ScriptedHost.h"

namespace {
// Installs a scripted dialog as the shared property dialog for one test.
struct SharedDialog {
    ScriptedHost host;
    SharedDialog() {
        BuildTranslationTable();
        SetSharedPropertyDialog(&host);
    }
    ~SharedDialog() { SetSharedPropertyDialog(nullptr); }
};
}  // namespace

TEST(TextProperties, OkStoresTextFontAndColourAndRedraws) {
    SharedDialog d;
    TText label;
    label.LabelFont.Height = -27;  // as created: a character height
    label.LabelText = QStringLiteral("x");
    // Painted once, as the sheet shows it: measured.
    QImage canvas(10, 10, QImage::Format_RGB32);
    {
        QPainter p(&canvas);
        label.Paint(p);
    }
    const QRect before = label.GetBounds();
    // The areas the sheet is asked to redraw.
    QList<QRect> redraws;
    label.OnNeuZeichnen = [&](TBauteil* sender) { redraws << sender->GetBounds(); };
    d.host.Script = [](PropertyPage& page, ScriptedHost&) {
        EXPECT_EQ(page.Caption, "Text");
        EXPECT_EQ(page.HelpContext, 0);
        auto& font = page.Get<TFontNameProp>("Name");
        EXPECT_EQ(font.FontSize, 27);  // the height's absolute value shows as the size
        font.SetFont("Liberation Serif", 14);
        page.Get<TFontStyleProp>("Stil").SetStyle(TFontStyleProp::Italic, true);
        page.Get<TColorProp>("Farbe").SetColour(0x0000FF);
        page.Get<TEditProp>("Text").Text = QString(60, u'x');  // longer than a label holds
        return mrOk;
    };
    EXPECT_EQ(label.ShowProperties(), mrOk);
    EXPECT_EQ(QString(label.LabelText).size(), 50);
    EXPECT_EQ(label.LabelFont.Name, "Liberation Serif");
    EXPECT_EQ(label.LabelFont.Height, 14);  // a positive cell height from now on
    EXPECT_EQ(label.LabelFont.Style, TLabelFont::Italic);
    EXPECT_EQ(label.LabelFont.Color, TColor(0x0000FF));
    // The label is measured at once, and the redraw covers its old and its new extent.
    const auto redrawn = [&] {
        QRect all;
        for (const QRect& r : redraws) all |= r;
        redraws.clear();
        return all;
    };
    const QRect longer = label.GetBounds();
    EXPECT_GT(longer.width(), 2 * before.width());
    EXPECT_TRUE(redrawn().contains(longer));
    // Shorter again: the old text's end is redrawn away.
    d.host.Script = [](PropertyPage& page, ScriptedHost&) {
        page.Get<TEditProp>("Text").Text = QStringLiteral("x");
        return mrOk;
    };
    label.ShowProperties();
    EXPECT_LT(label.GetBounds().width(), longer.width() / 2);
    EXPECT_TRUE(redrawn().contains(longer));
}

TEST(TextProperties, CancelKeepsTheValuesButTheHeightTurnsPositive) {
    SharedDialog d;
    TText label;
    label.LabelText = QStringLiteral("Motor");
    label.LabelFont.Height = -27;
    int redraws = 0;
    label.OnNeuZeichnen = [&](TBauteil*) { ++redraws; };
    d.host.Script = [](PropertyPage& page, ScriptedHost&) {
        page.Get<TEditProp>("Text").Text = QStringLiteral("changed");
        return mrCancel;
    };
    EXPECT_EQ(label.ShowProperties(), mrCancel);
    EXPECT_EQ(QString(label.LabelText), "Motor");
    EXPECT_EQ(label.LabelFont.Height, 27);
    EXPECT_GE(redraws, 1);
}
