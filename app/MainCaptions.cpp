/*
 * Holds the window's captions in three languages in one table and puts them on the widgets. A row
 * names an object, the property to set, an item index and the texts in the order German, English,
 * French. ApplyCaptions walks the object tree, matches object names against the rows and lets
 * SetCaption choose the setter by the object's Qt class. Rows that no widget setter takes, such as
 * dialog filters and titles, are fetched as plain strings through MainCaption. Qt's own texts are
 * switched separately by InstallQtTranslations, so a change of language needs both calls.
 */
#include "app/MainCaptions.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QMenu>
#include <QTabBar>
#include <QTranslator>
#include <QWidget>
#include <cstring>
#include <memory>

#include "core/services/Globals.h"

namespace {

using P = CaptionProperty;

// Texts that read the same in every language are rows too, so that every caption of the window
// comes from this table.
constexpr CaptionRow kRows[] = {
    // ---- main menu: file
    {"Datei1", P::Text, 0, {"&Datei", "&File", "&Fichier"}},
    {"DateiNeu", P::Text, 0, {"&Neu", "&New", "&Nouveau"}},
    {"ffnen2", P::Text, 0, {"Ö&ffnen...", "&Open...", "&Ouvrir..."}},
    {"Speichern1", P::Text, 0, {"&Speichern", "&Save", "&Sauvegarder"}},
    {"Speichernals1", P::Text, 0, {"Speichern &unter..", "Save &as...", "Sauvegarder &comme..."}},
    {"Beispiele1", P::Text, 0, {"&Beispiele...", "&Examples...", "&Exemples..."}},
    {"Makroimportieren1", P::Text, 0, {"&Makro importieren...", "&Import macro...", "&Importer macro..."}},
    {"MakroSpeichern1",
     P::Text,
     0,
     {"Als Makro s&peichern...", "Save as &macro...", "Sauvegarder comme &macro..."}},
    {"Drucken1", P::Text, 0, {"&Drucken...", "&Print...", "&Imprimer..."}},
    {"Beenden1", P::Text, 0, {"&Beenden", "&Quit", "&Quitter"}},
    {"Compilieren1", P::Text, 0, {"&Compilieren...", "&Compile...", "&Compiler..."}},
    // ---- edit
    {"Bearbeiten1", P::Text, 0, {"&Bearbeiten", "&Edit", "&Editer"}},
    {"Ausschneiden1", P::Text, 0, {"A&usschneiden", "&Cut", "&Couper"}},
    {"Kopieren1", P::Text, 0, {"Kopieren", "&Copy", "&Copier"}},
    {"Einfgen1", P::Text, 0, {"&Einfügen", "&Paste", "&Coller"}},
    {"Duplizieren1", P::Text, 0, {"&Duplizieren", "&Duplicate", "&Dupliquer"}},
    {"Allesauswhlen1", P::Text, 0, {"&Alles auswählen", "&Select all", "&Tout sélectionner"}},
    {"Lschen1", P::Text, 0, {"&Löschen", "&Delete", "&Effacer"}},
    {"nachvornesetzen1", P::Text, 0, {"Nach &vorne setzen", "&To front", "&Vers l´avant"}},
    {"Nachhintensetzen1", P::Text, 0, {"Nach &hinten setzen", "To &back", "Vers &l´arrière"}},
    {"Aufrumen1", P::Text, 0, {"Aufräumen", "&Clean up", "&Éclaircir"}},
    // ---- front panel
    {"Frontplatte1", P::Text, 0, {"&Frontplatte", "&Front panel", "&Panneau de contrôle"}},
    {"Eigenschaften1", P::Text, 0, {"&Eigenschaften...", "P&roperties...", "&Propriétés..."}},
    {"FPAnzeigen", P::Text, 0, {"&Anzeigen", "&Show", "&Montrer"}},
    {"NeueFrontplatteerzeugen1",
     P::Text,
     0,
     {"&Hinzufügen", "&Add new front panel", "&Ajouter nouveau panneau de contrôle"}},
    {"Lschen3", P::Text, 0, {"&Löschen", "&Delete", "&Effacer"}},
    {"Drucken2", P::Text, 0, {"&Drucken...", "&Print...", "&Imprimer..."}},
    {"Zwischenablage1", P::Text, 0, {"&Kopieren", "&Copy", "&Copier"}},
    // ---- options, configuration, window, help
    {"Optionen1", P::Text, 0, {"&Optionen", "&Options", "&Options"}},
    {"Raster1", P::Text, 0, {"&Raster", "&Grid", "&Grille"}},
    {"Stckliste1",
     P::Text,
     0,
     {"&Stückliste erstellen...", "&Components list...", "&Liste de composants..."}},
    {"Hinweistexte", P::Text, 0, {"&Hinweistexte", "&Show hints", "&Montrer commentaires"}},
    {"Konfiguration1", P::Text, 0, {"Konfiguration", "&Configuration", "&Configuration"}},
    {"Fenster1", P::Text, 0, {"&Fenster", "&Window", "&Fenêtre"}},
    {"naechstes1", P::Text, 0, {"&Nächstes", "&Next", "&Suivant"}},
    {"Makrofensterschliessen1", P::Text, 0, {"Makro&fenster schliessen", "&Close macro", "&Fermer macro"}},
    {"Index", P::Text, 0, {"&Hilfethemen...", "&Contents", "&Contenu"}},
    {"UnterstuetzteHardware1",
     P::Text,
     0,
     {"Unterstütze Har&dware...", "&Supported hardware...", "&Soutien matériel..."}},
    // ---- the library menu and the quick search (widgets of the library panel)
    {"Frontplattenelemente1",
     P::Text,
     0,
     {"Frontplattenelemente", "Control elements", "Eléments de commande"}},
    {"Logikbauteile1", P::Text, 0, {"Logikbauteile", "Logic components", "Composants logiques"}},
    {"Analoges1", P::Text, 0, {"Analoges", "Analogue components", "Composants analogiques"}},
    {"Diverses1", P::Text, 0, {"Diverses", "Miscellaneous", "Divers"}},
    {"Hardware1", P::Text, 0, {"Hardware", "Hardware components", "Composants Hardware"}},
    {"Makros1", P::Text, 0, {"Makros", "Macros", "Macros"}},
    {"Del1", P::ToolTip, 0, {"Makro löschen: ", "Delete macro: ", "Effacer macro: "}},
    {"SearchAdd", P::Text, 0, {"Zum Projekt hinzufügen", "Add to project", "Ajoutez au projet"}},
    // ---- component popup
    {"Ausschneiden2", P::Text, 0, {"Ausschneiden", "Cut", "Couper"}},
    {"Kopieren2", P::Text, 0, {"Kopieren", "Copy", "Copier"}},
    {"Einfgen2", P::Text, 0, {"Einfügen", "Paste", "Coller"}},
    {"Duplizieren2", P::Text, 0, {"Duplizieren", "Duplicate", "Dupliquer"}},
    {"Lschen2", P::Text, 0, {"Löschen", "Delete", "Effacer"}},
    {"NachVorn", P::Text, 0, {"Nach vorne setzen", "To front", "Vers l´avant"}},
    {"NachHinten", P::Text, 0, {"Nach hinten setzen", "To back", "Vers l´arrière"}},
    {"Tauschen", P::Text, 0, {"Drehen", "Flip", "Rotation"}},
    {"Eigenschaften", P::Text, 0, {"Eigenschaften", "Properties...", "Propriétés..."}},
    {"Bearbeiten2", P::Text, 0, {"Makro bearbeiten", "Edit macro", "Editer macro"}},
    {"Hilfe2", P::Text, 0, {"Hilfe...", "Help...", "Aide..."}},
    {"WeitereInformationen1",
     P::Text,
     0,
     {"Weitere Informationen...", "More information...", "Plus d´information..."}},
    // ---- toolbar
    {"tb_Neu", P::ToolTip, 0, {"Neu", "New", "Nouveau"}},
    {"tb_Open", P::ToolTip, 0, {"Öffnen", "Open", "Ouvrir"}},
    {"tb_Save", P::ToolTip, 0, {"Speichern", "Save", "Sauvegarder"}},
    {"tb_Print", P::ToolTip, 0, {"Drucken", "Print", "Imprimer"}},
    {"tb_Cut", P::ToolTip, 0, {"Ausschneiden", "Cut", "Couper"}},
    {"tb_Copy", P::ToolTip, 0, {"Kopieren", "Copy", "Copier"}},
    {"tb_Paste", P::ToolTip, 0, {"Einfügen", "Paste", "Coller"}},
    {"tb_Duplicate", P::ToolTip, 0, {"Duplizieren", "Duplicate", "Dupliquer"}},
    {"tb_Delete", P::ToolTip, 0, {"Löschen", "Delete", "Effacer"}},
    {"SB_Text", P::ToolTip, 0, {"Neuer Text", "Label", "Texte"}},
    {"SB_Raster", P::ToolTip, 0, {"Raster", "Grid", "Grille"}},
    {"tb_SList", P::ToolTip, 0, {"Stückliste", "Components list", "Liste de composants"}},
    {"tb_ZoomPlus", P::ToolTip, 0, {"Zoom (plus)", "Zoom (plus)", "Zoom (plus)"}},
    {"tb_ZoomMinus", P::ToolTip, 0, {"Zoom (minus)", "Zoom (minus)", "Zoom (minus)"}},
    {"tb_ZoomAll", P::ToolTip, 0, {"Zoom (ganzer Arbeitsbereich)", "Zoom (page)", "Zoom (page)"}},
    {"tb_ZoomObjects", P::ToolTip, 0, {"Zoom (alle Objekte)", "Zoom (objects)", "Zoom (objets)"}},
    {"tb_ZoomMarked",
     P::ToolTip,
     0,
     {"Zoom (alle markierten Objekte)", "Zoom (marked objects)", "Zoom (Objets sélectionnés)"}},
    {"tb_Compile", P::ToolTip, 0, {"Compilieren...", "Compile...", "Compiler..."}},
    // ---- button column
    {"StandardBtn", P::ToolTip, 0, {"Standard", "Edit", "Editer"}},
    {"LineBtn", P::ToolTip, 0, {"Verbindungen", "Connect", "Connecter"}},
    {"ZoomBtn", P::ToolTip, 0, {"Zoom", "Zoom", "Zoom"}},
    {"SB_Start", P::ToolTip, 0, {"Start (F9)", "Start (F9)", "Début (F9)"}},
    {"SB_Stop", P::ToolTip, 0, {"Stop (ESC)", "Stop (ESC)", "Fin (ESC)"}},
    {"SB_HILO", P::ToolTip, 0, {"Leitungszustand anzeigen", "Show wire status", "Montrer état du fil"}},
    {"SB_Status", P::ToolTip, 0, {"Bauteilzustand anzeigen", "Show pin status", "Montrer état de la broche"}},
    {"SB_Front",
     P::ToolTip,
     0,
     {"Frontplatte anzeigen (F12)", "Show front panel", "Montrer panneau de contrôle"}},
    {"HintBtn",
     P::ToolTip,
     0,
     {"Bauteilhinweise anzeigen", "Show component hints", "Montrer commentaire composant"}},
    // ---- library panel buttons, the sheet tabs
    {"CB_NurText", P::Text, 0, {"Nur Text", "Text only", "Texte seul"}},
    {"TabSet", P::Item, 0, {" Hauptschaltung ", " Main circuit ", " Circuit principal "}},
    {"SB_BiboPlus", P::ToolTip, 0, {"Nächste Seite", "Next page", "Page suivante"}},
    {"SB_BiboMinus", P::ToolTip, 0, {"Vorherige Seite", "Previous page", "Page précédente"}},
    // ---- file dialogs
    {"OpenDialog",
     P::Filter,
     0,
     {"Projektdatei (*.prj);;Makro (*.mak)", "Project (*.prj);;Macro (*.mak)",
      "Projet (*.prj);;Macro (*.mak)"}},
    {"SaveDialog", P::Filter, 0, {"Projektdatei (*.prj)", "Project (*.prj)", "Projet (*.prj)"}},
    {"SaveDialog", P::Title, 0, {"Projekt speichern", "Save project", "Sauvegarder projet"}},
    {"SaveMakroDialog", P::Filter, 0, {"Makro (*.mak)", "Macro (*.mak)", "Macro (*.mak)"}},
    {"SaveMakroDialog", P::Title, 0, {"Makro speichern", "Save macro", "Sauvegarder macro"}},
    // ---- the rest
    {"SearchBtn", P::Text, 0, {"Schnell finden...", "Quick find...", "Trouvaille rapide..."}},
    {"CloseBibo",
     P::ToolTip,
     0,
     {"Bibliothek ein-/ausblenden", "Hide/show library", "Fermer/ouvrir la librairie"}},
    {"InternetUpdate1",
     P::Text,
     0,
     {"Internet &Update...", "Internet &Update...", "&Mise à jour Internet..."}},
    {"InternetForum1", P::Text, 0, {"Internet &Forum...", "Internet &Forum...", "Internet &Forum..."}},
    {"Info1", P::Text, 0, {"I&nfo...", "I&nfo...", "I&nfo..."}},
    {"Hilfe1", P::Text, 0, {"&?", "&?", "&?"}},
    {"cbSpeed", P::Item, 0, {"Fast", "Fast", "Rapide"}},
    {"cbSpeed", P::Item, 1, {"Slow", "Slow", "Lente"}},
};

// Returns true only if the object's class supports the row's property, which is what ApplyCaptions
// counts. A mismatch, such as an Item row on a button, changes nothing and gives false.
bool SetCaption(QObject& object, const CaptionRow& row, const QString& text) {
    if (auto* menu = qobject_cast<QMenu*>(&object)) {
        if (row.Property == P::Text) menu->setTitle(text);
        // A menu has no separate tooltip setter for its entry, so the tooltip goes to the action
        // that represents the menu in its parent menu or bar.
        if (row.Property == P::ToolTip) menu->menuAction()->setToolTip(text);
        return row.Property == P::Text || row.Property == P::ToolTip;
    }
    if (auto* action = qobject_cast<QAction*>(&object)) {
        if (row.Property == P::Text) action->setText(text);
        if (row.Property == P::ToolTip) action->setToolTip(text);
        return row.Property == P::Text || row.Property == P::ToolTip;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(&object)) {
        if (row.Property == P::Text) button->setText(text);
        if (row.Property == P::ToolTip) button->setToolTip(text);
        return row.Property == P::Text || row.Property == P::ToolTip;
    }
    if (auto* tabs = qobject_cast<QTabBar*>(&object)) {
        // Tabs are only renamed, not created. A row whose index lies beyond the existing tabs is
        // skipped, so the tab must exist before the captions are applied.
        if (row.Property != P::Item || row.Index >= tabs->count()) return false;
        tabs->setTabText(row.Index, text);
        return true;
    }
    if (auto* combo = qobject_cast<QComboBox*>(&object)) {
        // The entries must already be in the box. With a single entry in "cbSpeed", row 0 is set
        // while row 1 fails the test 1 >= 1 and is left out.
        if (row.Property != P::Item || row.Index >= combo->count()) return false;
        combo->setItemText(row.Index, text);
        return true;
    }
    // Objects of any other class end here, and so does a file dialog, since no branch above
    // handles Filter or Title.
    return false;
}

}  // namespace

// The span points into a constant table with static lifetime, so callers may keep it. Several rows
// can share an object name and differ in property or index, so the name alone is not a unique key.
std::span<const CaptionRow> MainCaptionRows() {
    return kRows;
}

// Languages 0, 1 and 2 select German, English and French; a value outside that range, such as -1
// or 3, falls back to German instead of reading past the three texts. The literals hold umlauts
// and accents, hence the conversion from UTF-8.
QString CaptionText(const CaptionRow& row, int language) {
    return QString::fromUtf8(row.Texts[language >= 0 && language <= 2 ? language : 0]);
}

// Looks a text up without needing a widget, in the global LanguageIndex rather than a language
// passed in. With LanguageIndex 1, "SaveDialog" and Title skip the Filter row and give "Save
// project". The index is not compared, so for "cbSpeed" and Item the first row wins and the text
// of entry 1 cannot be reached this way. An unknown pair gives a null string.
QString MainCaption(const char* object, CaptionProperty property) {
    for (const CaptionRow& row : kRows)
        if (row.Property == property && std::strcmp(row.Object, object) == 0)
            return CaptionText(row, LanguageIndex);
    return {};
}

// Returns the number of captions set, not of objects: a "cbSpeed" box with both entries adds two.
// The root itself is not among its children, so a row bearing its name would not be applied.
// Calling it again with another language overwrites the earlier texts.
int ApplyCaptions(QWidget& root, int language) {
    int set = 0;
    // Actions of a menu or a toolbar are children of those, so one walk over the tree finds
    // every captioned object, whoever created it.
    const QList<QObject*> objects = root.findChildren<QObject*>();
    for (QObject* object : objects) {
        const QString name = object->objectName();
        // Unnamed objects can match no row, so they skip the conversion and the table scan.
        if (name.isEmpty()) continue;
        const QByteArray key = name.toLatin1();
        // The scan does not stop at the first hit, because one object may own several rows. The
        // name is tested first, so SetCaption runs only for rows that belong to this object.
        for (const CaptionRow& row : kRows)
            if (key == row.Object && SetCaption(*object, row, CaptionText(row, language))) ++set;
    }
    return set;
}

// Swaps the translation of Qt's own texts, such as the standard dialog buttons. The old translator
// goes first in every case, so at most one from here is active, and a language without a usable
// file ends up with Qt's built-in English.
void InstallQtTranslations(int language) {
    // Installing a translator does not pass ownership to the application, so this static pointer
    // keeps it alive between calls.
    static std::unique_ptr<QTranslator> installed;
    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    // English has no entry because Qt's source texts are already English. The slots follow the
    // same language order as the caption table, and an index out of range picks German here too.
    static const char* const kLocales[] = {"de", nullptr, "fr"};
    const char* locale = language >= 0 && language <= 2 ? kLocales[language] : kLocales[0];
    if (!locale) return;
    auto translator = std::make_unique<QTranslator>();
    // For language 2 this looks for "qtbase_fr" in Qt's translations folder. If loading fails, the
    // new translator is destroyed on return and was never installed.
    if (!translator->load(QStringLiteral("qtbase_") + QLatin1String(locale),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return;
    QCoreApplication::installTranslator(translator.get());
    // Moving the unique_ptr leaves the translator at the same address, so the pointer just given
    // to the application stays valid.
    installed = std::move(translator);
}
