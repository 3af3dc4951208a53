#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/services/Globals.h"
#include "core/services/Language.h"

namespace {
// Every German key in lookup order.
const char* const kKeys =
    "Abfolgen | Bearbeiten | Eingänge | Ausgänge | Relais | Adressbereich | Kanäle | "
    "Verzögerung | Intervall | Frequenz | Dauer | Einschaltverzögerung | Ausschaltverzögerung | "
    "Auflösung | Bereich | Schwelle | Wert | Abtastrate | "
    "Anzahl der Messwerte zur Bildung des Mittelwertes | Formel | Zeitbasis | Bezeichnung | "
    "Systemtakte | Ausgang | Eingang | Analog | Digital | Datei | Parameter | Fenster | Aktion | "
    "Normal | Maximiert | Minimiert | Datei überschreiben | Zeit aufzeichnen | Zeit | "
    "Datum aufzeichnen | Dateipräfix | Datei überschreiben | Funktion | Wiedergabeschleife | "
    "Aufzeichnung in Datei | Frontplatte | Titel | Schriftart | Stil | Text | Farbe | Fett | "
    "Kursiv | Durchgestrichen | Unterstrichen | Links | Mitte | Rechts | Oben | Unten | "
    "Ausrichtung | Zur Laufzeit einstellbar | Hinweistext | Stellen | Vorgabe | Hintergrund | "
    "Server | Thema | Objekt | Kreis | Ellipse | Dreieck | Rechteck | Rechteck, abgerundet | "
    "Quadrat | Quadrat, abgerundet | Halbkreis | Trapez | Raute | Stiftbreite | Stiftfarbe | "
    "Füllfarbe | Fläche | Mittelstellung einrastend | Automatische Rückstellung | Rund | Eckig | "
    "Dreieck oben | Dreieck unten | Dreieck links | Dreieck rechts | Leuchttext | Optionen | "
    "Blau | Grün | Gelb | Rot | Silber | Grau | Anzahl | Abstand | Auf | Ab | Form | "
    "Orientierung | Modus | Balken | Punkt | Anstiegszeit | Abfallzeit | Grenze | Waagerecht | "
    "Senkrecht | Horizontal | Vertikal | Rad | Rändelung | Teilungen | Start | Skale | "
    "Charakteristik | Linear | Logarithmisch | Kein | Keine | Knopf | Zeiger | Metallisch | "
    "Plastik | Ganze Werte | Einheit | Kartesisch | Polar | Raster | Raster im Vordergrund | "
    "Mittellinie | Nulllinien | Export | Import | Format | Druckgrösse | Zeitbasis | Kanal | "
    "Dauer | Überschrift | Spalte | Höhe | Breite | Fest | Fliesskomma | Hexadezimal | Binär | "
    "Exponentiell | Erzeugen | Vorlagen | Name | Dicke | Anzeige | Inaktive Segmente | Drehung | "
    "Rand | Erhöhung | Vertiefung | Spannung | Messwerk | Charakteristik | Spiegel | Trägheit | "
    "Typ | Alarm | Täglich | Montag | Dienstag | Mittwoch | Donnerstag | Freitag | Samstag | "
    "Sonntag | Wochentag | Filter | Sensorausgänge | Polarität | Oszillator | Basisadresse | "
    "Unipolar | Bipolar | Karte | Karten | Richtung | A/D | Adresse | Sensor | Zähler | Gerät | "
    "Kanal deaktivieren | Übertragung | Signal | Seriennummer | Treiber | Unformatiert | "
    "Temperatur | Eigenschaften | Sämtliche Eigenschaften für gewählte Objekte übernehmen? | "
    "Linie | Rahmen | Panel | Grösse | Trennzeichen | Verstärkung | Aktivieren | Drucken | "
    "Kopieren | Kleine Titelzeile | Letzte Einstellung merken | Hinweistexte anzeigen | "
    "Laufzeit-Optionen | Einstellungen laden | Einstellungen speichern | Konfiguration | "
    "Hinweistexte ein-/ausschaltbar | Zwischenablage | Grösse einstellbar | Vollbild | Hilfe | "
    "Werkzeugleiste | Anwendung | Hardware | Offen | Geschlossen | Wiedergabe | Hotkey | "
    "Hotkeys | Hinzufügen | Löschen | String | Empfänger | Zeitfenster | Wetter | Sprung | "
    "Ziel | Knöpfe | Knopf | Achsen";

class LanguageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetGlobals();
        BuildTranslationTable();
    }
    void TearDown() override {
        FreeTranslationTable();
        ResetGlobals();
    }
};

// Opening for writing empties the file, so a second call replaces the earlier content. The file is
// closed on return, which puts all bytes on disk before the setting is read. A failed ASSERT
// leaves just this helper; the calling test goes on.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
}  // namespace

// The order matters as much as the texts: some keys occur twice, and a lookup by key finds the
// first of them. Moving a row could therefore change a translation although no text was edited.
TEST_F(LanguageTest, KeysAreTheListInOrder) {
    // The blanks belong to the separator, so keys with punctuation of their own, such as "A/D" and
    // "Rechteck, abgerundet", stay whole.
    const QStringList expected = QString::fromUtf8(kKeys).split(QStringLiteral(" | "));
    // Checks the list in this test first; a damaged separator would otherwise show up as a
    // confusing difference between two long lists.
    ASSERT_EQ(expected.size(), 241);
    QStringList keys;
    for (const TTranslation& t : TranslationTable()) keys << t.German;
    EXPECT_EQ(keys, expected);
}

// Rows users know by their exact wording; `occurrence` picks among repeated keys.
TEST_F(LanguageTest, RowsKeptExactlyAsStored) {
    struct Row {
        const char* de;
        // Counts from 0 in table order: "Knopf" 0 is the row with "Knob", "Knopf" 1 the later one
        // with "Button".
        int occurrence;
        const char* en;
        const char* fr;
    };
    const Row rows[] = {
        {"Abfolgen", 0, "Sequences", "Séquences"},
        {"Adressbereich", 0, "Address range", "Gamme d´adress"},
        {"Anzahl der Messwerte zur Bildung des Mittelwertes", 0, "Number of samples for mean value",
         "Nombre d´échantillons pour valeur moyenne"},
        {"Datei überschreiben", 0, "Overwrite file", "Ré-écriture fichier"},
        {"Datei überschreiben", 1, "Overwrite file", "Fichier recouvrir"},
        {"Oben", 0, "Top", "Bas"},
        {"Unten", 0, "Bottom", "Droite"},
        {"Zur Laufzeit einstellbar", 0, "Editable at run-time", "Modifiable en mode-RUN"},
        {"Knopf", 0, "Knob", "Bouton"},
        {"Knopf", 1, "Button", "Bouton"},
        {"Fest", 0, "Fixed", "Fixe"},
        {"Fliesskomma", 0, "Float", "Flottante"},
        {"Hexadezimal", 0, "Hexadecimal", "Hexadécimaux"},
        {"Binär", 0, "Binary", "Binairement"},
        {"Exponentiell", 0, "Exponential", "Exponentiel"},
        {"Unformatiert", 0, "Unformated", "Unformated"},
        {"A/D", 0, "ADC", "N/A"},
        {"Sämtliche Eigenschaften für gewählte Objekte übernehmen?", 0,
         "Assign all properties to selected objects?", "Assignez toutes les propriétés aux objets choisis?"},
        {"Letzte Einstellung merken", 0, "Remember last setting", "Reprendre dernier réglages"},
        {"Hinweistexte ein-/ausschaltbar", 0, "Hints o&n/off", "Commentaires on/off"},
        // As the dialogs of the program starter, the recorder and the sampler show them.
        {"Datei", 0, "File", "Ficher"},
        {"Maximiert", 0, "Maximized", "Maximisé"},
        {"Minimiert", 0, "Minimized", "Minimisé"},
        {"Dateipräfix", 0, "File prefix", "Fichier préfixe"},
        {"Zeit aufzeichnen", 0, "Record time", "Enregistre heure"},
        {"Datum aufzeichnen", 0, "Record date", "Enregistre date"},
        {"Abtastrate", 0, "Sample rate", "Taux d´echantillonage"},
        {"Wiedergabeschleife", 0, "Loop playback", "Lecture en boucle"},
    };
    for (const Row& r : rows) {
        int seen = 0;
        const TTranslation* found = nullptr;
        // The counter advances on a matching key alone, because && skips the right side otherwise.
        // For "Knopf" with occurrence 1 the first match compares 0 with 1 and fails, and the
        // second compares 1 with 1 and is taken. Later matches have higher numbers, so they cannot
        // replace the row found.
        for (const TTranslation& t : TranslationTable())
            if (t.German == QString::fromUtf8(r.de) && seen++ == r.occurrence) found = &t;
        // Must be an ASSERT, since the next lines dereference the pointer.
        ASSERT_NE(found, nullptr) << r.de;
        EXPECT_EQ(found->English, QString::fromUtf8(r.en)) << r.de;
        EXPECT_EQ(found->French, QString::fromUtf8(r.fr)) << r.de;
    }
    // The apostrophe is the acute accent U+00B4 (one Windows-1252 byte, 0xB4).
    EXPECT_EQ(TranslationTable()[5].French, QStringLiteral(u"Gamme d\u00B4adress"));
}

TEST_F(LanguageTest, TranslatesInEachLanguage) {
    struct Case {
        const char* key;
        const char* de;
        const char* en;
        const char* fr;
    };
    const Case cases[] = {
        {"Abfolgen", "Abfolgen", "Sequences", "Séquences"},
        {"Datei überschreiben", "Datei überschreiben", "Overwrite file", "Ré-écriture fichier"},
        {"Oben", "Oben", "Top", "Bas"},
        {"Knopf", "Knopf", "Knob", "Bouton"},
        {"Zeitbasis", "Zeitbasis", "Time base", "Base de temps"},
        {"knopf", "???", "???", "???"},
        {"Knopf ", "???", "???", "???"},
        {"", "???", "???", "???"},
    };
    for (const Case& c : cases) {
        for (uint8_t lang = 0; lang < 3; ++lang) {
            LanguageIndex = lang;
            // The index is 0 for German, 1 for English and 2 for French.
            const char* want = lang == 0 ? c.de : lang == 1 ? c.en : c.fr;
            EXPECT_EQ(Translate(QString::fromUtf8(c.key)), QString::fromUtf8(want))
                << c.key << " " << int(lang);
        }
    }
}

// The German texts need no check here, because KeysAreTheListInOrder already fixes them.
TEST_F(LanguageTest, EveryEntryHasAllThreeTexts) {
    for (const TTranslation& t : TranslationTable()) {
        EXPECT_FALSE(t.English.isEmpty()) << t.German.toStdString();
        EXPECT_FALSE(t.French.isEmpty()) << t.German.toStdString();
    }
}

// Goes from a missing file through a file without the right section to a valid one, then uses the
// number read there. A missing file or key means 0, German.
TEST_F(LanguageTest, LanguageFromSettingFile) {
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    EXPECT_EQ(ReadLanguageSetting(folder), 0);  // no file
    // The key is present, but under another section, so it must not count.
    WriteFile(folder + "sprache.ini", "[Other]\r\nSprache=2\r\n");
    EXPECT_EQ(ReadLanguageSetting(folder), 0);  // no key
    // 3 lies beyond the three languages, and the reader returns it unchanged. What happens with
    // such a number is left to the lookups tested below.
    WriteFile(folder + "sprache.ini", "[SPRACHE]\r\nsprache=3\r\n");
    EXPECT_EQ(ReadLanguageSetting(dir.path()), 3);  // any case, with or without "/"
    // The bytes are read inside a lambda so that this file object is closed again before the
    // setting is read once more.
    const QByteArray before = [&] {
        QFile f(folder + "sprache.ini");
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();

    AppFolder = folder;
    // The call without an argument takes the folder from AppFolder, so that has to be set first.
    LanguageIndex = uint8_t(ReadLanguageSetting());
    EXPECT_EQ(Translate("Knopf"), "???");
    EXPECT_EQ(Translate("Abfolgen"), "???");
    EXPECT_EQ(tr3("Ja", "Yes", "Oui"), "Ja");  // inline triples keep the designed German text
    // Reading must leave the folder as it was: no further file appears, and the comparison below
    // shows that the bytes of the setting file are the same.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"sprache.ini"});
    QFile f(folder + "sprache.ini");
    f.open(QIODevice::ReadOnly);
    EXPECT_EQ(f.readAll(), before);
}

// tr3 gets its texts from the call and needs no row in the table: "Schließen" is not among the
// keys, yet it is translated.
TEST_F(LanguageTest, InlineTriplesFollowTheLanguage) {
    const char* expected[] = {"Schließen", "Close", "Fermé"};
    for (uint8_t lang = 0; lang < 3; ++lang) {
        LanguageIndex = lang;
        EXPECT_EQ(tr3("Schließen", "Close", "Fermé"), QString::fromUtf8(expected[lang]));
    }
}

TEST_F(LanguageTest, FreedTableFindsNothing) {
    FreeTranslationTable();
    EXPECT_TRUE(TranslationTable().empty());
    EXPECT_EQ(Translate("Knopf"), "???");
    BuildTranslationTable();
    BuildTranslationTable();  // rebuilding does not append twice
    // The same number as in the key list above; appending on the second build would give 482.
    EXPECT_EQ(TranslationTable().size(), 241u);
}
