// The main window's captions in German, English and French: the table itself, the menus,
// toolbar, buttons and lists of windows started in each language, captions reaching widgets
// that others put into the window, Qt's own texts, and the drawn toolbar pictures.
#include <QComboBox>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>

#include "AppFixture.h"
#include "app/MainCaptions.h"
#include "core/services/Language.h"
#include "core/services/ToolIcons.h"

namespace {

// One text per item, "-" for a separator; items that are hidden are left out. With `keys`
// each item's shortcut follows its text.
QString Items(const QList<QAction*>& actions, bool toolTips, bool keys = false) {
    // Joins everything into one string, so a missing, extra or moved item shows up in a single
    // comparison.
    QStringList texts;
    for (const QAction* a : actions) {
        if (!a->isVisible()) continue;
        if (a->isSeparator()) {
            texts << "-";
            continue;
        }
        // Toolbar items are compared by their tool tips, menu items by their texts.
        QString text = toolTips ? a->toolTip() : a->text();
        // PortableText spells keys the same in every language and on every platform, so "&Neu
        // Ctrl+N" matches even where the native form would read differently. An item without a
        // shortcut gets nothing added.
        if (keys && !a->shortcut().isEmpty())
            text += " " + a->shortcut().toString(QKeySequence::PortableText);
        texts << text;
    }
    return texts.join('|');
}

}  // namespace

// Checks the table alone, without a window. A place is an object, a property and an index
// together; two rows for one place would compete for the same caption.
TEST(MainCaptions, EveryRowHasItsThreeTextsAndEachPlaceOneRow) {
    QSet<QString> places;
    for (const CaptionRow& row : MainCaptionRows()) {
        const QString place =
            QStringLiteral("%1/%2/%3").arg(row.Object).arg(int(row.Property)).arg(row.Index);
        // Puts the place into each failure message, since the loop would otherwise not tell which
        // row failed.
        SCOPED_TRACE(place.toStdString());
        EXPECT_FALSE(places.contains(place));
        places.insert(place);
        for (int language = 0; language < 3; ++language) EXPECT_FALSE(CaptionText(row, language).isEmpty());
        // A language outside the three reads German.
        EXPECT_EQ(CaptionText(row, 7), CaptionText(row, 0));
    }
}

// Adds to the application fixture a way to start the main window in a chosen language: 0 German, 1
// English, 2 French.
class CaptionsTest : public AppTest {
protected:
    // Destroys any earlier window, writes the language file and only then starts a new window,
    // which takes its language from that file. A reference returned by a previous call is dead
    // afterwards.
    MainWindow& StartIn(int language) {
        window.reset();
        IniFile ini(Path("SPRACHE.INI"), IniFile::Links::Followed);
        ini.WriteInteger("Sprache", "Sprache", language);
        EXPECT_TRUE(SaveIni(ini));
        return Start();
    }
};

TEST_F(CaptionsTest, MenusToolbarAndButtonsReadInTheLanguageOfTheLanguageFile) {
    // The expected captions of one language. Each entry of `menus` is a menu title, a colon and
    // its items; the other lists use the same "|" and "-" notation as Items.
    struct Language {
        const char* name;
        QStringList menus;
        QString toolbar, buttons, popup, tab, speed;
    };
    // The position in this table is the language number given to StartIn, so the rows must stay in
    // the order German, English, French. Only the German row carries shortcuts.
    const Language languages[] = {
        {"German",
         {"&Datei: &Neu Ctrl+N|Ö&ffnen... Ctrl+L|&Speichern Ctrl+S|Speichern &unter..|-|&Beispiele... "
          "Ctrl+B|-|"
          "&Makro importieren... Ctrl+J|Als Makro s&peichern... Ctrl+M|-|&Drucken... "
          "Ctrl+P|-|&Compilieren...|-|"
          "&Beenden",
          "&Bearbeiten: A&usschneiden Ctrl+X|Kopieren Ctrl+C|&Einfügen Ctrl+V|&Duplizieren Ctrl+D|"
          "&Alles auswählen Ctrl+A|-|Aufräumen Ctrl+Del|&Löschen Del|-|Nach &vorne setzen Shift+PgUp|"
          "Nach &hinten setzen Shift+PgDown",
          "&Frontplatte: &Eigenschaften... Ctrl+F|-|&Hinzufügen Ctrl+O|-|&Löschen|-|&Anzeigen "
          "F12|&Drucken...|"
          "&Kopieren",
          "Konfiguration: &Anwendung... Ctrl+I|&Hardware... Ctrl+H",
          "&Optionen: &Raster Ctrl+G|&Hinweistexte|-|&Stückliste erstellen...",
          "&Fenster: &Nächstes Ctrl+Tab|Makro&fenster schliessen Ctrl+F4",
          "&?: &Hilfethemen... Ctrl+F1|Unterstütze Har&dware...|-|Internet &Update...|Internet &Forum...|-|"
          "I&nfo..."},
         "Neu|Öffnen|Speichern|Drucken|-|Ausschneiden|Kopieren|Einfügen|Duplizieren|Löschen|-|Neuer "
         "Text|Raster|"
         "Stückliste|-|Zoom (plus)|Zoom (minus)|Zoom (ganzer Arbeitsbereich)|Zoom (alle Objekte)|"
         "Zoom (alle markierten Objekte)|-|Konfiguration: Frontplatte...|Konfiguration: Anwendung...|"
         "Konfiguration: Hardware...|-|Compilieren...",
         "Standard|Verbindungen|Zoom|Start (F9)|Stop (ESC)|Leitungszustand anzeigen|Bauteilzustand anzeigen|"
         "Frontplatte anzeigen (F12)|Bauteilhinweise anzeigen|Bibliothek ein-/ausblenden",
         "Eigenschaften|Hilfe...|Weitere "
         "Informationen...|-|Ausschneiden|Kopieren|Einfügen|Duplizieren|-|Löschen|-|"
         "Nach vorne setzen|Nach hinten setzen|-|Drehen|Makro bearbeiten",
         " Hauptschaltung ",
         "Fast|Slow"},
        {"English",
         {"&File: &New|&Open...|&Save|Save &as...|-|&Examples...|-|&Import macro...|Save as &macro...|-|"
          "&Print...|-|&Compile...|-|&Quit",
          "&Edit: &Cut|&Copy|&Paste|&Duplicate|&Select all|-|&Clean up|&Delete|-|&To front|To &back",
          "&Front panel: P&roperties...|-|&Add new front panel|-|&Delete|-|&Show|&Print...|&Copy",
          "&Configuration: &Application...|&Hardware...", "&Options: &Grid|&Show hints|-|&Components list...",
          "&Window: &Next|&Close macro",
          "&?: &Contents|&Supported hardware...|-|Internet &Update...|Internet &Forum...|-|I&nfo..."},
         "New|Open|Save|Print|-|Cut|Copy|Paste|Duplicate|Delete|-|Label|Grid|Components list|-|Zoom (plus)|"
         "Zoom (minus)|Zoom (page)|Zoom (objects)|Zoom (marked objects)|-|Configuration: Front panel...|"
         "Configuration: Application...|Configuration: Hardware...|-|Compile...",
         "Edit|Connect|Zoom|Start (F9)|Stop (ESC)|Show wire status|Show pin status|Show front panel|"
         "Show component hints|Hide/show library",
         "Properties...|Help...|More information...|-|Cut|Copy|Paste|Duplicate|-|Delete|-|To front|To "
         "back|-|Flip|"
         "Edit macro",
         " Main circuit ",
         "Fast|Slow"},
        {"French",
         {"&Fichier: &Nouveau|&Ouvrir...|&Sauvegarder|Sauvegarder &comme...|-|&Exemples...|-|&Importer "
          "macro...|"
          "Sauvegarder comme &macro...|-|&Imprimer...|-|&Compiler...|-|&Quitter",
          "&Editer: &Couper|&Copier|&Coller|&Dupliquer|&Tout sélectionner|-|&Éclaircir|&Effacer|-|&Vers "
          "l´avant|"
          "Vers &l´arrière",
          "&Panneau de contrôle: &Propriétés...|-|&Ajouter nouveau panneau de contrôle|-|&Effacer|-|&Montrer|"
          "&Imprimer...|&Copier",
          "&Configuration: &Application...|&Matériel...",
          "&Options: &Grille|&Montrer commentaires|-|&Liste de composants...",
          "&Fenêtre: &Suivant|&Fermer macro",
          "&?: &Contenu|&Soutien matériel...|-|&Mise à jour Internet...|Internet &Forum...|-|I&nfo..."},
         "Nouveau|Ouvrir|Sauvegarder|Imprimer|-|Couper|Copier|Coller|Dupliquer|Effacer|-|Texte|Grille|"
         "Liste de composants|-|Zoom (plus)|Zoom (minus)|Zoom (page)|Zoom (objets)|Zoom (Objets "
         "sélectionnés)|-|"
         "Configuration: Face avant...|Configuration: Application...|Configuration: "
         "Matériel...|-|Compiler...",
         "Editer|Connecter|Zoom|Début (F9)|Fin (ESC)|Montrer état du fil|Montrer état de la broche|"
         "Montrer panneau de contrôle|Montrer commentaire composant|Fermer/ouvrir la librairie",
         "Propriétés...|Aide...|Plus d´information...|-|Couper|Copier|Coller|Dupliquer|-|Effacer|-|Vers "
         "l´avant|"
         "Vers l´arrière|-|Rotation|Editer macro",
         " Circuit principal ",
         "Rapide|Lente"},
    };
    for (int index = 0; index < 3; ++index) {
        const Language& expected = languages[index];
        SCOPED_TRACE(expected.name);
        // Each round gets a window of its own, so no caption can be left over from the language
        // before.
        MainWindow& w = StartIn(index);
        QStringList menus;
        // Shortcuts are asked for only at index 0, matching the German row; the other rows would
        // fail with them.
        for (QAction* top : w.menuBar()->actions())
            menus << top->text() + ": " + Items(top->menu()->actions(), false, index == 0);
        // Compared as std::string so that a failure prints readable text, umlauts and accents
        // included.
        EXPECT_EQ(menus.join('\n').toStdString(), expected.menus.join('\n').toStdString());
        EXPECT_EQ(Items(w.findChild<QToolBar*>("ToolBar1")->actions(), true).toStdString(),
                  expected.toolbar.toStdString());
        QStringList buttons;
        // The order of these names must match the order of the texts in `buttons`: the fourth,
        // SB_Start, belongs to "Start (F9)", "Start (F9)" and "Début (F9)".
        for (const char* name : {"StandardBtn", "LineBtn", "ZoomBtn", "SB_Start", "SB_Stop", "SB_HILO",
                                 "SB_Status", "SB_Front", "HintBtn", "CloseBibo"})
            buttons << w.findChild<QToolButton*>(name)->toolTip();
        EXPECT_EQ(buttons.join('|').toStdString(), expected.buttons.toStdString());
        EXPECT_EQ(Items(w.findChild<QMenu*>("BauteilMenu")->actions(), false).toStdString(),
                  expected.popup.toStdString());
        // The blanks around the tab's text are part of the caption and are compared too.
        EXPECT_EQ(w.findChild<QTabBar*>("TabSet")->tabText(0), expected.tab);
        auto* speed = w.findChild<QComboBox*>("cbSpeed");
        EXPECT_EQ(speed->itemText(0) + "|" + speed->itemText(1), expected.speed);
    }
}

// Run in French because the second item reads "Lente" there. Code that looked for "Slow" would
// miss it, while the index 1 means the same in all three languages.
TEST_F(CaptionsTest, TheSpeedFollowsTheItemNotItsText) {
    MainWindow& w = StartIn(2);
    auto* speed = w.findChild<QComboBox*>("cbSpeed");
    ASSERT_EQ(speed->itemText(1), "Lente");
    // Changing the index from code also makes the combo box send its change signal, so the window
    // reacts as it does to a user's choice.
    speed->setCurrentIndex(1);
    EXPECT_FALSE(w.FastMode());
    // The default passed to ReadBool is true, so false can only come from an entry really written
    // to the file. A missing file or key would fail here.
    EXPECT_FALSE(
        IniFile(Path("Settings/SPEED.INI"), IniFile::Links::Followed).ReadBool("Speed", "Fast", true));
}

// Sets the global language index directly and starts no window: MainCaption looks up the text at
// the time of the call, so a changed index takes effect at once.
TEST_F(CaptionsTest, DialogTextsFollowTheLanguage) {
    const char* const filters[] = {"Projektdatei (*.prj);;Makro (*.mak)", "Project (*.prj);;Macro (*.mak)",
                                   "Projet (*.prj);;Macro (*.mak)"};
    const char* const titles[] = {"Makro speichern", "Save macro", "Sauvegarder macro"};
    for (int language = 0; language < 3; ++language) {
        LanguageIndex = uint8_t(language);
        // Qt separates the entries of a file filter with ";;", so each text offers project files
        // first and macros second.
        EXPECT_EQ(MainCaption("OpenDialog", CaptionProperty::Filter), filters[language]);
        EXPECT_EQ(MainCaption("SaveMakroDialog", CaptionProperty::Title), titles[language]);
    }
    // No row exists for this title, and the lookup answers with an empty string. It cannot be a
    // row with an empty text, as the table test demands a text in each language.
    EXPECT_EQ(MainCaption("OpenDialog", CaptionProperty::Title), "");
}

// Builds a small widget tree with the object names the table knows. The widgets hang below `panel`
// and not directly below `root`, so the search has to go deeper than one level. Parents own their
// children, so all of them go away with `root`.
TEST(MainCaptions, WidgetsOthersPutIntoTheWindowGetTheirCaptionsByName) {
    QWidget root;
    auto* panel = new QWidget(&root);
    auto* library = new QMenu(panel);
    library->setObjectName("Hardware1");
    QAction* macros = library->addAction("x");
    macros->setObjectName("Makros1");
    QAction* del = library->addAction("x");
    del->setObjectName("Del1");
    auto* plus = new QToolButton(panel);
    plus->setObjectName("SB_BiboPlus");
    auto* textOnly = new QToolButton(panel);
    textOnly->setObjectName("CB_NurText");
    // Has no object name, so no row can match it and its text must survive.
    auto* unnamed = new QToolButton(panel);
    unnamed->setText("keep");

    // The result counts the captions set: the menu's title, the text of Makros1, the tool tips of
    // Del1 and SB_BiboPlus, and the text of CB_NurText make 5.
    EXPECT_EQ(ApplyCaptions(root, 2), 5);
    EXPECT_EQ(library->title(), "Composants Hardware");
    EXPECT_EQ(macros->text(), "Macros");
    EXPECT_EQ(del->toolTip(), "Effacer macro: ");
    // Only the tool tip of this action has a caption, so its text stays as it was created.
    EXPECT_EQ(del->text(), "x");
    EXPECT_EQ(plus->toolTip(), "Page suivante");
    EXPECT_EQ(textOnly->text(), "Texte seul");
    EXPECT_EQ(unnamed->text(), "keep");
}

TEST(MainCaptions, QtsOwnTextsFollowTheLanguage) {
    const char* const yes[] = {"&Ja", "&Yes", "&Oui"};
    // English comes last on purpose of the check: "&Yes" is the source text itself and appears
    // only if the French translation installed just before no longer applies. The order also shows
    // that one language can replace another directly.
    for (int language : {0, 2, 1}) {
        InstallQtTranslations(language);
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), yes[language]) << language;
    }
}

// Draws each icon at 20 by 20 pixels and checks that it is neither nearly empty nor a copy of an
// earlier one. The index is cast to ToolIcon, so the enum values have to run from 0 to
// kToolIconCount - 1 without gaps.
TEST(ToolIcons, EveryPictureIsDrawnAndNoTwoAreAlike) {
    QSet<QByteArray> seen;
    for (int i = 0; i < kToolIconCount; ++i) {
        const QImage image = MakeToolIcon(ToolIcon(i)).pixmap(20, 20).toImage();
        // An ASSERT, because the pixel count and the byte comparison below only make sense for
        // pictures of equal size.
        ASSERT_EQ(image.size(), QSize(20, 20)) << i;
        // Counts pixels that are not fully transparent. More than 20 of the 400 are required, so a
        // single line across the picture, 20 pixels, would not be enough.
        int drawn = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) drawn += qAlpha(image.pixel(x, y)) > 0;
        EXPECT_GT(drawn, 20) << i;
        // The constructor copies the pixels, so the entries in `seen` stay valid after `image` is
        // gone at the end of the round.
        const QByteArray bytes(reinterpret_cast<const char*>(image.constBits()), int(image.sizeInBytes()));
        EXPECT_FALSE(seen.contains(bytes)) << i;
        seen.insert(bytes);
    }
}
