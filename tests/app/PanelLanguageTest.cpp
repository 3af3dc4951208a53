// The program started as main() starts it, in a program folder whose "SPRACHE.INI" names the
// language, with the shipped switch example opened: the front panel's texts, read back from its
// widgets, are in that language, and none of its menus and dialogs shows "???".
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QToolButton>

#include "AppFixture.h"
#include "core/services/props/PropertyRows.h"
#include "core/services/props/ScriptedHost.h"
#include "frontpanel/Design.h"
#include "frontpanel/Frontplatte.h"
#include "frontpanel/PanelLink.h"

namespace {

struct Expected {
    int language;
    // The tab menu's items, separators left out.
    QStringList tabMenu;
    // Status bar: the grid button's caption and the hints of three of its buttons.
    QString gridCaption, gridHint, grid8Hint, colourHint;
    // The first item of the designer's popup and the print button's hint.
    QString designerFirst, printHint;
};

const Expected kLanguages[] = {
    {0,
     {"Eigenschaften...", "Nach links setzen", "Nach rechts setzen", "Neue Frontplatte hinzufügen",
      "Frontplatte löschen"},
     "Raster",
     "Rasterfang ein/aus",
     "Raster: 8 Pixel",
     "Rasterfarbe",
     "Eigenschaften...",
     "Frontplatte drucken... (F5)"},
    {1,
     {"Properties...", "Move left", "Move right", "Add new front panel", "Remove front panel"},
     "Grid",
     "Capture on/off",
     "Grid: 8 pixels",
     "Grid colour",
     "Properties...",
     "Print front panel... F5"},
    {2,
     {"Propriétés...", "Déplacer à gauche", "Déplacer à droite", "Ajouter nouveau panneau de contrôle",
      "Enlever panneau decontrôle"},
     "Grille",
     "Capture on/off",
     "Grille: 8 pixels",
     "Couleur grille",
     "Propriétés...",
     "Imprimer panneau de contrôle... F5"},
};

QStringList Items(const QMenu& menu) {
    QStringList texts;
    for (const QAction* a : menu.actions())
        if (!a->isSeparator()) texts << a->text();
    return texts;
}

class PanelLanguage : public AppTest, public ::testing::WithParamInterface<Expected> {
protected:
    void TearDown() override {
        SetSharedPropertyDialog(nullptr);
        AppTest::TearDown();
    }
};

}  // namespace

TEST_P(PanelLanguage, PanelTextsAreInTheLanguageOfTheProgramFolder) {
    const Expected& x = GetParam();
    {
        QFile ini(Path(QStringLiteral("SPRACHE.INI")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[Sprache]\r\nSprache=%1\r\n").arg(x.language).toLatin1());
    }
    const QString example = Path(QStringLiteral("Schalter und Lampe.prj"));
    ASSERT_TRUE(QFile::copy(
        QDir::cleanPath(QStringLiteral(ZEN_TEST_DATA "/../../resources/Beispiele/Schalter und Lampe.prj")),
        example));

    // As main() does it: the panel's link exists before the main window.
    AppLinks links;
    links.FrontPanel = CreateFrontPanelLink();
    MainWindow& w = Start(QStringLiteral("zenvarit40"), {}, std::move(links));
    ASSERT_EQ(LanguageIndex, x.language);
    ASSERT_TRUE(w.OpenProject(example));
    TFrontplatte& panel = static_cast<PanelLink&>(w.FrontPanel()).Window();

    EXPECT_EQ(Items(*panel.TabMenu()), x.tabMenu);
    const auto button = [&panel](const char* name) {
        auto* b = panel.findChild<QToolButton*>(QString::fromLatin1(name));
        EXPECT_NE(b, nullptr) << name;
        return b ? b : new QToolButton(&panel);
    };
    EXPECT_EQ(button("SB_Raster")->text(), x.gridCaption);
    EXPECT_EQ(button("SB_Raster")->toolTip(), x.gridHint);
    EXPECT_EQ(button("SB_R8")->toolTip(), x.grid8Hint);
    EXPECT_EQ(button("GridColorBtn")->toolTip(), x.colourHint);
    EXPECT_EQ(button("PrintBtn")->toolTip(), x.printHint);
    TDesign& design = *panel.MainDesign();
    design.PreparePopupMenu();
    ASSERT_FALSE(design.PopupMenu()->actions().isEmpty());
    EXPECT_EQ(design.PopupMenu()->actions().first()->text(), x.designerFirst);

    // Nowhere a text missing from the dictionary: the menus, the hints, and the panel's
    // properties dialog with its choices.
    QStringList shown;
    for (const QMenu* menu : panel.findChildren<QMenu*>()) shown << menu->title() << Items(*menu);
    for (const QMenu* menu : design.findChildren<QMenu*>()) shown << menu->title() << Items(*menu);
    for (const QToolButton* b : panel.findChildren<QToolButton*>()) shown << b->text() << b->toolTip();
    ScriptedHost host;
    host.Script = [&shown](PropertyPage& page, ScriptedHost&) {
        for (const auto& row : page.Rows()) {
            shown << row->Caption();
            if (const auto* combo = dynamic_cast<const TComboProp*>(row.get())) shown << combo->Items;
        }
        return mrCancel;
    };
    SetSharedPropertyDialog(&host);
    panel.SetupBtnClick();
    EXPECT_EQ(host.Showings, 1);
    for (const QString& text : shown)
        EXPECT_FALSE(text.contains(QStringLiteral("???"))) << text.toStdString();
    EXPECT_TRUE(shown.contains(x.language == 2 ? QStringLiteral("Icône") : QStringLiteral("Icon")));
}

INSTANTIATE_TEST_SUITE_P(Languages, PanelLanguage, ::testing::ValuesIn(kLanguages));
