// What each analog class is as the palette, the sheet and the dialogs see it: captions in the
// three languages, the designator prefix (the mean value's by the language at creation), help
// context, pins, flags; and every symbol painted with its own marks.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "support/ComponentBench.h"

namespace {

// Checks a table of fourteen analog classes, one row each, in two independent passes. The first
// creates each component by its class name, once under each language for caption and prefix and
// once more for what the row gives only once, such as help number, pins and tick flag. The second
// paints a new component into an image and classifies its pixels by colour. Caption and prefix
// arrays are indexed by the language number 0 to 2, so their order must match the German, English,
// French numbering.
struct Identity {
    const char* Class;
    const char* Caption[3];
    const char* Prefix[3];
    int Help;
    const char* Inputs;
    const char* Output;
    bool Tick;
};

// clang-format off
const Identity kClasses[] = {
    {"TBTAdd", {"Addierer", "Addition", "Addition"}, {"ADD", "ADD", "ADD"}, 18465, "E0 E1", "A", false},
    {"TBTSub", {"Subtrahierer", "Subtraction", "Soustraction"}, {"SUB", "SUB", "SUB"}, 18470, "E0 E1", "A", false},
    {"TBTMul", {"Multiplizierer", "Multiplication", "Multiplication"}, {"MUL", "MUL", "MUL"}, 18475, "E0 E1", "A", false},
    {"TBTDiv", {"Dividierer", "Division", "Division"}, {"DIV", "DIV", "DIV"}, 18480, "E0 E1", "A", false},
    {"TBTIntegrierer", {"Integrierer", "Integral", "Intégrale"}, {"INT", "INT", "INT"}, 18485, "E /RST", "A", false},
    {"TBTDifferenzierer", {"Differenzierer", "Differential", "Différentiel"}, {"DIF", "DIF", "DIF"}, 18490, "X /RST", "Y", false},
    {"TBTPT1", {"PT1", "PT1", "PT1"}, {"PT1-", "PT1-", "PT1-"}, 18838, "X P 1/T1 /RST", "Y", false},
    {"TBTPT2", {"PT2", "PT2", "PT2"}, {"PT2-", "PT2-", "PT2-"}, 18841, "X P 1/T D /RST", "Y", false},
    {"TBTDT1", {"DT1", "DT1", "DT1"}, {"DT1-", "DT1-", "DT1-"}, 18842, "X KD T1", "Y", false},
    {"TBT_P_Regler", {"P-Regler", "P controller", "Contrôleur-P"}, {"P-", "P-", "P-"}, 18844, "X+ X- KP", "Y", false},
    {"TBT_PI_Regler", {"PI-Regler", "PI controller", "Contrôleur-PI"}, {"PI-", "PI-", "PI-"}, 18847, "X+ X- KP KI /RST", "Y", false},
    {"TBT_PD_Regler", {"PD-Regler", "PD controller", "Contrôleur-PD"}, {"PD-", "PD-", "PD-"}, 18850, "X+ X- KP KD", "Y", false},
    {"TBT_PID_Regler", {"PID-Regler", "PID controller", "Contrôleur-PID"}, {"PID-", "PID-", "PID-"}, 18853, "X+ X- KP KI KD /RST", "Y", false},
    {"TBTMittelwert", {"Mittelwert", "Mean value", "Valeur moyenne"}, {"MW", "MV", "VM"}, 18435, "E", "A", true},
};
// clang-format on

}  // namespace

TEST(AnalogClasses, Identities) {
    for (const Identity& k : kClasses) {
        SCOPED_TRACE(k.Class);
        for (int language = 0; language < 3; ++language) {
            // Must stand before the creation, since the prefix depends on the language then: the
            // mean value gives "MW", "MV" and "VM" for 0, 1 and 2.
            LanguageScope scope(language);
            std::unique_ptr<TIOBauteil> c = CreateComponent(QString::fromLatin1(k.Class));
            // Captions hold accented letters and need UTF-8; the prefixes are plain ASCII.
            EXPECT_EQ(c->GetDefaultCaption(), QString::fromUtf8(k.Caption[language]));
            EXPECT_EQ(c->DesignatorPrefix.str(), QString::fromLatin1(k.Prefix[language]));
        }
        std::unique_ptr<TIOBauteil> c = CreateComponent(QString::fromLatin1(k.Class));
        EXPECT_EQ(c->ClassName(), std::string(k.Class));
        EXPECT_EQ(c->HelpContext, k.Help);
        QStringList inputs;
        for (const TBauteilPin& p : c->Inputs) inputs << p.Name();
        // One joined string checks the number, names and order of the pins together.
        EXPECT_EQ(inputs.join(u' '), QString::fromLatin1(k.Inputs));
        // Fatal, because the next line indexes the first output; a failure also ends the test for
        // the remaining classes.
        ASSERT_EQ(c->Outputs.size(), 1u);
        EXPECT_EQ(c->Outputs[0].Name(), QString::fromLatin1(k.Output));
        EXPECT_EQ(c->TickFlag, k.Tick);
        EXPECT_EQ(c->HasProperties, QByteArray(k.Class) != "TBT_P_Regler");
        EXPECT_TRUE(c->FrontClassName.isEmpty());
    }
}

TEST(AnalogClasses, SymbolsDrawTheirMarks) {
    // The control blocks draw their step response in red inside a black frame; the others a
    // black sign or text. Count the pure red pixels and the dark ones inside the body.
    for (const Identity& k : kClasses) {
        SCOPED_TRACE(k.Class);
        std::unique_ptr<TIOBauteil> c = CreateComponent(QString::fromLatin1(k.Class));
        const QRect body = c->BodyRect;
        QImage image(body.right() + 100, body.bottom() + 100, QImage::Format_RGB32);
        // A new QImage holds uninitialised pixels, which could otherwise be counted as marks.
        image.fill(Qt::white);
        QPainter painter(&image);
        c->Paint(painter);
        painter.end();
        int red = 0, dark = 0;
        // The inset skips lines on the body's edge: two pixels at the top and left, three at the
        // bottom and right, as QRect's bottom() and right() are the last pixels inside.
        for (int y = body.top() + 2; y < body.bottom() - 2; ++y)
            for (int x = body.left() + 2; x < body.right() - 2; ++x) {
                const QColor p = image.pixelColor(x, y);
                // Each bool adds 0 or 1. A half-blended red such as (255, 128, 128) counts as
                // neither red nor dark.
                red += p.red() > 200 && p.green() < 80 && p.blue() < 80;
                dark += p.red() < 60 && p.green() < 60 && p.blue() < 60;
            }
        // Seven names match: PT1, PT2, DT1 and the four "Regler" classes.
        const bool response = QByteArray(k.Class).contains("PT") || QByteArray(k.Class).contains("DT1") ||
                              QByteArray(k.Class).contains("Regler");
        // Works both ways: the other seven classes fail with more than 40 red pixels.
        EXPECT_EQ(red > 40, response) << red;
        EXPECT_GT(dark, 40);
    }
}
