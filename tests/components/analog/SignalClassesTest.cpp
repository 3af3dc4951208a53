// What each signal-conditioning, generator, converter, switching, analogue-multiplexer and
// maths class is as the palette, the sheet and the dialogs see it: captions in the three languages, the
// designator prefix (by the language at creation where it differs), help context, pins, flags; and every
// symbol painted with marks.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "core/model/GrundBT.h"
#include "support/ComponentBench.h"

namespace {

// The expected data of one class. The arrays are indexed by the language number given to
// LanguageScope: 0 German, 1 English, 2 French. A \r in a caption is part of the expected text, so
// a moved line break fails the test.
struct Identity {
    const char* Class;
    const char* Caption[3];
    // Differs between languages for some classes, such as FW, FV and VF for TBTFest. A class with
    // the same prefix everywhere still lists it three times, because the test reads an entry for
    // each language.
    const char* Prefix[3];
    int Help;
    // Pin names in index order with one blank between them; an empty text means no pins.
    // Characters such as | / and $ in front of a name are compared as part of it.
    const char* Inputs;
    const char* Outputs;  // in index order
    bool Properties;
};

// clang-format off
const Identity kClasses[] = {
    {"TBT_Inkretment", {"Inkrementation", "Incrementation", "Incrémentation"}, {"INC", "INC", "INC"}, 18426, "INC U/D |CLK /RST RES", "Z", false},
    {"TBT_AnalogDelay", {"Analogverzögerung", "Analogue delay", "Délai analogique"}, {"ADL", "ADL", "ADL"}, 18427, "IN |CLK", "OUT", true},
    {"TBTVerstaerker", {"Verstärker", "Amplifier", "Amplificateur"}, {"AMP", "AMP", "AMP"}, 18405, "In A Off", "Out", false},
    {"TBTGain", {"Verstärkung", "Gain", "Gain"}, {"GAIN", "GAIN", "GAIN"}, 18406, "", "", true},
    {"TBTOffset", {"Offset", "Offset", "Offset"}, {"BIAS", "BIAS", "BIAS"}, 18407, "x", "y", true},
    {"TBTRandom", {"Random\rZufallswert", "Random", "Aléatoire"}, {"RND", "RND", "RND"}, 18545, "", "A", true},
    {"TBTKorrekturtabelle", {"Korrekturtabelle", "Correction table", "Table de\rcorrection"}, {"KT", "CT", "TC"}, 18410, "E", "A", true},
    {"TBT_2_Punkt_Regler", {"2-Punkt-Regler", "Two-position\rcontroller", "Contrôleur\rdeux-positions"}, {"2HYS-", "2HYS-", "2HYS-"}, 18856, "X+ X- HYS", "ON", false},
    {"TBT_Spiel", {"Spiel", "Play", "Lecture"}, {"HYS-", "HYS-", "HYS-"}, 18428, "X HYS", "Y", false},
    {"TBT_Totzone", {"Totzone", "Dead zone", "Zone morte"}, {"DZN-", "DZN-", "DZN-"}, 18429, "X XL XH", "Y", false},
    {"TBTLimiter", {"Begrenzer\rLimiter", "Limiter", "Limiteur"}, {"LIM", "LIM", "LIM"}, 18450, "EN IN LiH LiL", "ClpL ClpH A", false},
    {"TBTFktGenerator", {"Signalgenerator", "Signal generator", "Générateur\rde signal"}, {"SG", "SG", "GS"}, 18445, "f A", "DWN RUP TRI REC SIN", false},
    {"TBTPulse", {"Pulsgenerator", "Pulse generator", "Générateur\rde impulsion"}, {"PG", "PG", "PG"}, 18296, "TH TL", "CLK", false},
    {"TBTRampenGenerator", {"Rampengenerator", "Ramp generator", "Rampe"}, {"RG", "RG", "RG"}, 18446, "Y1 Y2 T Y0 |RUN", "RUN T Y", false},
    {"TBTVcc", {"Vcc (+5V)", "Vcc (+5V)", "Vcc (+5V)"}, {"", "", ""}, 18530, "", "", false},
    {"TBTADC", {"A/D-Wandler", "ADC", "Convertisseur\rA/N"}, {"ADC", "ADC", "ADC"}, 18395, "E", "D7 D6 D5 D4 D3 D2 D1 D0", true},
    {"TBTDAC", {"D/A-Wandler", "DAC", "Convertisseur\rN/A"}, {"DAC", "DAC", "DAC"}, 18400, "D0 D1 D2 D3 D4 D5 D6 D7", "A", true},
    {"TBTAnalogVgl", {"Analog-\rVergleicher", "Analogue\rcomparator", "Comparateur\ranalogique"}, {"AVG", "ACP", "CPA"}, 18430, "A B", "A<B A=B A>B", false},
    {"TBTSample", {"Sample & Hold", "Sample & Hold", "Echantilloneur\rbloqueur"}, {"S&H", "S&H", "S&H"}, 18425, "E /Hld", "A", false},
    {"TBTRelais", {"Relais\r2 Eingänge", "Relay\r2 Inputs", "Relais\r2 entrées"}, {"REL", "REL", "REL"}, 18420, "E0 E1 SEL", "A", false},
    {"TBTRelais_2", {"Relais\r2 Ausgänge", "Relay\r2 Outputs", "Relais\r2 sorties"}, {"REL", "REL", "REL"}, 18422, "E SEL", "A1 A0", false},
    {"TBTTrigger", {"Trigger", "Trigger", "Trigger"}, {"TRG", "TRG", "TRG"}, 18415, "E", "A", true},
    {"TBTAnalogMux", {"Multiplexer\ranalog", "Analogue\rMultiplexer", "Multipléxeur\ranalogique"}, {"AMUX", "AMUX", "AMUX"}, 18455, "EN S0 S1 S2 I0 I1 I2 I3 I4 I5 I6 I7", "A", true},
    {"TBTAnalogDemux", {"Demultiplexer\ranalog", "Analogue\rDemultiplexer", "Démultiplexeur\ranalogique"}, {"ADMX", "ADMX", "ADMX"}, 18460, "EN IN S0 S1 S2", "A7 A6 A5 A4 A3 A2 A1 A0", true},
    {"TBTMath", {"Math", "Math", "Math"}, {"MATH", "MATH", "MATH"}, 18495, "x", "y", true},
    {"TBTPolynom", {"Polynom", "Polynomial", "Polynomial"}, {"Poly", "Poly", "Poly"}, 18496, "X C0 C1", "Y", true},
    {"TBTFest", {"Festwert", "Fixed value", "Valeur fixe"}, {"FW", "FV", "VF"}, 18440, "", "", true},
    {"TBTEXE", {"Programm starten", "Execute", "Exécuter"}, {"EXE", "EXE", "EXE"}, 18555, "|E", "", true},
    {"TBtSendMessage", {"Vardoline 2.0\rmessage", "Vardoline 2.0\rmessage", "Vardoline 2.0\rmessage"}, {"VR", "VR", "VR"}, 18565, "E", "", true},
    {"TBTEmailSenden", {"@mail", "@mail", "@mail"}, {"@mail", "@mail", "@mail"}, 18567, "|SND $TO $SUB $P1", "", true},
    {"TBTFormel", {"Formel\runiversell", "Formula", "Formule"}, {"FRM", "FRM", "FRM"}, 18500, "E0", "A", true},
    {"TBTMesswertRecorder", {"Messwert-\rRekorder", "Data recorder", "Enregistreur\rde données"}, {"REC", "REC", "REC"}, 18560, "E1 |Add /RST", "", true},
    {"TBTSampler", {"Sampler", "Sampler", "Sampleur"}, {"SMP", "SMP", "SMP"}, 18575, "RUN P/R E1 E2 E3 E4", "A4 A3 A2 A1 PLY REC", true},
    {"TBTFileRead", {"Datei\rBytes lesen", "File\rRead bytes", "Fichier\rLecture octets"}, {"FileRead", "FileRead", "FileRead"}, 18585, "|CLK /RST", "/EOF D7 D6 D5 D4 D3 D2 D1 D0", true},
    {"TBTFileWrite", {"Datei\rBytes schreiben", "File\rWrite bytes", "Ecriture octets\rdans fichier"}, {"FileWrite", "FileWrite", "FileWrite"}, 18590, "D0 D1 D2 D3 D4 D5 D6 D7 |CLK /RST", "", true},
    {"TBTSound", {"Soundmodul", "Sound module", "Module sonore"}, {"SND", "SND", "SND"}, 18550, "|E", "", true},
    {"TBTAudioTrigger", {"Audioeingang", "Audio input", "Entrée Audio"}, {"AUD", "AUD", "AUD"}, 18566, "", "R L", true},
};
// clang-format on

QString PinNames(const std::vector<TBauteilPin>& pins) {
    QStringList names;
    for (const TBauteilPin& p : pins) names << p.Name();
    // Joining the names lets one comparison cover their number, spelling and order, and a failure
    // prints both complete lists. Without pins the result is an empty text, which equals the "" in
    // the table.
    return names.join(u' ');
}

}  // namespace

// Goes through the table twice over for each class: first the texts that depend on the language,
// then the properties that have a single expected value. The checks are EXPECTs, so one wrong
// class does not hide the results of those after it.
TEST(SignalClasses, Identities) {
    for (const Identity& k : kClasses) {
        SCOPED_TRACE(k.Class);
        for (int language = 0; language < 3; ++language) {
            LanguageScope scope(language);
            // A new component is created for every language, inside the scope, because the prefix
            // is fixed at creation. A component kept from the German pass would still carry FW
            // where English expects FV.
            std::unique_ptr<TIOBauteil> c = CreateComponent(QString::fromLatin1(k.Class));
            EXPECT_EQ(c->GetDefaultCaption(), QString::fromUtf8(k.Caption[language]));
            EXPECT_EQ(c->DesignatorPrefix.str(), QString::fromLatin1(k.Prefix[language]));
        }
        // Created after the language scopes have ended, since nothing checked from here on has a
        // separate value for each language.
        std::unique_ptr<TIOBauteil> c = CreateComponent(QString::fromLatin1(k.Class));
        // Ensures that the component made for this name also reports this name, which catches a
        // class registered under the name of another.
        EXPECT_EQ(c->ClassName(), std::string(k.Class));
        EXPECT_EQ(c->HelpContext, k.Help);
        EXPECT_EQ(PinNames(c->Inputs), QString::fromLatin1(k.Inputs));
        EXPECT_EQ(PinNames(c->Outputs), QString::fromLatin1(k.Outputs));
        EXPECT_EQ(c->HasProperties, k.Properties);
        EXPECT_FALSE(c->TickFlag);
        EXPECT_TRUE(c->FrontClassName.isEmpty());
    }
}

// Paints each symbol twice, once with the class's own Paint and once with the base version, and
// compares the dark pixels inside the body. The test therefore notices a class that draws nothing
// of its own, but not whether its marks have the right shape.
TEST(SignalClasses, SymbolsDrawTheirMarks) {
    for (const Identity& k : kClasses) {
        SCOPED_TRACE(k.Class);
        std::unique_ptr<TIOBauteil> c = CreateComponent(QString::fromLatin1(k.Class));
        const QRect body = c->BodyRect;
        // Each call paints into an image of its own, so the two counts cannot mix. The flag
        // selects the virtual Paint of the class or, by the qualified call, the one of TGrundBT on
        // the same component.
        auto darkInBody = [&](bool paintMarks) {
            // The extra 100 pixels to the right and below leave room for what is drawn outside the
            // body, and they keep every position read by the loops inside the image.
            QImage image(body.right() + 100, body.bottom() + 100, QImage::Format_RGB32);
            // A new QImage has undefined contents. Without the fill, leftover memory could count
            // as ink and the result would change from run to run.
            image.fill(Qt::white);
            QPainter painter(&image);
            if (paintMarks)
                c->Paint(painter);
            else
                dynamic_cast<TGrundBT&>(*c).TGrundBT::Paint(painter);
            // Painting is finished here, before the pixels are read back.
            painter.end();
            int dark = 0;
            // Keeps three pixels away from the edges so that the outline of the body stays out of
            // the count. With top 0 and bottom 40, the rows 3 to 36 are read.
            for (int y = body.top() + 3; y < body.bottom() - 3; ++y)
                for (int x = body.left() + 3; x < body.right() - 3; ++x) {
                    const QColor p = image.pixelColor(x, y);
                    // Counts a pixel as ink when it is nearly black or clearly red, so marks in
                    // either colour are found. White and light fills do not count, nor do mid
                    // greys such as 128, 128, 128. The condition adds 1 or 0.
                    dark += (p.red() < 90 && p.green() < 90 && p.blue() < 90) ||
                            (p.red() > 200 && p.green() < 80 && p.blue() < 80);
                }
            // The caller needs more than 40 extra pixels from the class's own painting: if the
            // base leaves 10, then 50 still fails and 51 passes. A few stray pixels are therefore
            // not taken for a mark.
            return dark;
        };
        // The class's own marks add ink inside the body beyond what the base draws.
        EXPECT_GT(darkInBody(true), darkInBody(false) + 40);
    }
}
