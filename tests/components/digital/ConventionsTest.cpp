// What every class of the library shows from outside: its registered name, pins by index,
// designator prefix per language, help context, dialog flag, captions in three languages, the
// name a new component gets, its hint, its record, the options tail of property pages and the
// section of its run-time state.
#include <gtest/gtest.h>

#include <QPainter>

#include "support/ComponentBench.h"
#include "components/common/Conventions.h"
#include "core/services/props/PropertyPage.h"
#include "core/stream/ValueStream.h"

namespace {

// Pins down the outside of the digital components by creating them through their registered names
// and comparing what they show with a table of expected values. The table drives two tests: the
// first reads its columns once per language, the record round trip takes only the names. The
// remaining tests pick single classes for hints, stored bytes, pin-count limits, the options rows,
// the state section and painted marks. Components are built inside a language scope wherever
// prefix or caption matters, because both depend on the language in force.
struct ClassRow {
    const char* Name;
    // An empty string means the component has no pins on that side, as with the inputs of
    // TBTMasse. The order counts, because other code addresses pins by index.
    const char* Inputs;  // names by index, blank-separated; "-" for an unlabelled pin
    const char* Outputs;
    // Indexed by language: 0 German, 1 English, 2 French. TBTMasse has an empty prefix in all
    // three, which also leaves the designator line out of its hint.
    const char* Prefix[3];
    int Help;
    bool HasProperties;
    // Decoded as UTF-8, unlike the other strings of the row, which are read as Latin-1 and so have
    // to stay plain ASCII.
    const char* Caption[3];  // "\r" where the caption breaks into two lines
};

// clang-format off
const ClassRow kClasses[] = {
    {"TBTInverter", "-", "-", {"INV", "INV", "INV"}, 18230, false, {"Inverter", "Inverter", "Inverseur"}},
    {"TBTAnd", "- -", "-", {"AND", "AND", "AND"}, 18235, true, {"AND", "AND", "AND"}},
    {"TBTNand", "- -", "-", {"NAND", "NAND", "NAND"}, 18240, true, {"NAND", "NAND", "NAND"}},
    {"TBTOr", "- -", "-", {"OR", "OR", "OR"}, 18245, true, {"OR", "OR", "OR"}},
    {"TBTNor", "- -", "-", {"NOR", "NOR", "NOR"}, 18250, true, {"NOR", "NOR", "NOR"}},
    {"TBTExor", "- -", "-", {"EXOR", "EXOR", "EXOR"}, 18255, true, {"EXOR", "EXOR", "EXOR"}},
    {"TBTMasse", "", "-", {"", "", ""}, 18525, false, {"Masse", "Ground", "Masse"}},
    {"TBTRSFF", "S R", "/Q Q", {"RS", "RS", "RS"}, 18300, false, {"RS-FlipFlop", "RS-FF", "RS-FF"}},
    {"TBTRSFFZ", "1S C1 1R", "/Q Q", {"RSZ", "RSC", "RSC"}, 18305, false,
     {"RS-FF\r(zustandsgest.)", "RS-FF\rwith clock", "RS-FF\ravec horloge"}},
    {"TBTRSFFF", "/S 1S |C1 1R /R", "/Q Q", {"RSF", "RS-MS", "RS-MS"}, 18310, false,
     {"RS-FF\r(flankengest.)", "RS-FF\r(master-slave)", "RS-FF\r(maître-esclave)"}},
    {"TBTJKFF", "/S 1J |C1 1K /R", "/Q Q", {"JK", "JK", "JK"}, 18315, false,
     {"JK-FlipFlop\r(master-slave)", "JK-FF\r(master-slave)", "JK-FF\r(maître-esclave)"}},
    {"TBTDFFZ", "1D C1", "/Q Q", {"DZ", "DL", "LT"}, 18320, false,
     {"D-FF\r(zustandsgest.)", "D-FF\r(transparent latch)", "Latch D-FF\r(transparent)"}},
    {"TBTDFFF", "/S 1D |C1 /R", "/Q Q", {"DF", "D-MS", "D-MS"}, 18325, false,
     {"D-FF\r(flankengest.)", "D-FF\r(master-slave)", "D-FF\r(maître-esclave)"}},
    {"TBTCNT4", "|CK /RST U/D /ENT /ENP", "/RCO Q3 Q2 Q1 Q0", {"ZBIN", "ZBIN", "ZBIN"}, 24000, false,
     {"4-bit Zähler", "Counter\r(4 bit)", "Compteur\r4 bits"}},
    {"TBTCNT8", "|CK /RST U/D /ENT /ENP", "/RCO Q7 Q6 Q5 Q4 Q3 Q2 Q1 Q0", {"Z8BIN", "Z8BIN", "Z8BIN"}, 24000,
     false, {"8-bit Zähler", "Counter\r(8 bit)", "Compteur\r8 bits"}},
    {"TBTCNT16", "|CK /RST U/D /ENT /ENP",
     "/RCO Q15 Q14 Q13 Q12 Q11 Q10 Q9 Q8 Q7 Q6 Q5 Q4 Q3 Q2 Q1 Q0", {"Z16BIN", "Z16BIN", "Z16BIN"}, 24000,
     false, {"16-bit Zähler", "Counter\r(16 bit)", "Compteur\r16 bits"}},
    {"TBTCNT4D", "|CK /RST U/D /ENT /ENP", "/RCO Q3 Q2 Q1 Q0", {"ZDEK", "ZDEK", "ZDEK"}, 24000, false,
     {"4-bit Zähler\r(dekade)", "Decade counter\r(4 bit)", "Compteur décade\r4 bits"}},
    {"TBTCNTLD", "|CK /RST U/D /ENT /ENP /LD D0 D1 D2 D3", "/RCO Q3 Q2 Q1 Q0", {"ZDEKL", "ZDEKL", "ZDEKL"},
     24000, false, {"4-bit Zähler\r(dekade, ladbar)", "Decade counter\rwith load", "Compteur décade\ravec chargement"}},
    {"TBTCNTL", "|CK /RST U/D /ENT /ENP /LD D0 D1 D2 D3", "/RCO Q3 Q2 Q1 Q0", {"ZBINL", "ZBINL", "ZBINL"},
     24000, false, {"4-bit Zähler\r(ladbar)", "Counter\rwith load (4 bit)", "Compteur avec\rchargement 4 bits"}},
    {"TBTCNTL8", "|CK /RST U/D /ENT /ENP /LD D0 D1 D2 D3 D4 D5 D6 D7", "/RCO Q7 Q6 Q5 Q4 Q3 Q2 Q1 Q0",
     {"Z8BINL", "Z8BINL", "Z8BINL"}, 24000, false,
     {"8-bit Zähler\r(ladbar)", "Counter (8 bit)\rwith load", "Compteur avec\rchargement 8 bits"}},
    {"TBTCNTL16", "|CK /RST U/D /ENT /ENP /LD D0 D1 D2 D3 D4 D5 D6 D7 D8 D9 D10 D11 D12 D13 D14 D15",
     "/RCO Q15 Q14 Q13 Q12 Q11 Q10 Q9 Q8 Q7 Q6 Q5 Q4 Q3 Q2 Q1 Q0", {"Z16BINL", "Z16BINL", "Z16BINL"}, 24000,
     false, {"16-bit Zähler\r(ladbar)", "Counter (16 bit)\rwith load", "Coumpteur 16 bits\ravec chargement"}},
    {"TBTMUX2", "EN S0 D0 D1", "/Q Q", {"2MUX", "2MUX", "2MUX"}, 27000, false,
     {"2-Kanal\rMultiplexer", "2-Channel\rMultiplexer", "Multiplexeur\r2 canaux"}},
    {"TBTMUX4", "EN S0 S1 D0 D1 D2 D3", "/Q Q", {"4MUX", "4MUX", "4MUX"}, 27000, false,
     {"4-Kanal\rMultiplexer", "4-Channel\rMultiplexer", "Multiplexeur\r4 canaux"}},
    {"TBTMUX8", "EN S0 S1 S2 D0 D1 D2 D3 D4 D5 D6 D7", "/Q Q", {"8MUX", "8MUX", "8MUX"}, 27000, false,
     {"8-Kanal\rMultiplexer", "8-Channel\rMultiplexer", "Multplixeur\r8 canaux"}},
    {"TBTMUX16", "EN S0 S1 S2 S3 D0 D1 D2 D3 D4 D5 D6 D7 D8 D9 D10 D11 D12 D13 D14 D15", "/Q Q",
     {"16MUX", "16MUX", "16MUX"}, 27000, false,
     {"16-Kanal\rMultiplexer", "16-Channel\rMultiplexer", "Multiplexeur\r16 canaux"}},
    {"TBTDMUX2", "EN S0", "Q1 Q0", {"2DMX", "2DMX", "2DMX"}, 27000, false,
     {"2-Kanal\rDemultiplexer", "2-Channel\rDemultiplexer", "Démultiplexeur\r2 canaux"}},
    {"TBTDMUX4", "EN S0 S1", "Q3 Q2 Q1 Q0", {"4DMX", "4DMX", "4DMX"}, 27000, false,
     {"4-Kanal\rDemultiplexer", "4-Channel\rDemultiplexer", "Démultiplexeur\r4 canaux"}},
    {"TBTDMUX8", "EN S0 S1 S2", "Q7 Q6 Q5 Q4 Q3 Q2 Q1 Q0", {"8DMX", "8DMX", "8DMX"}, 27000, false,
     {"8-Kanal\rDemultiplexer", "8-Channel\rDemultiplexer", "Démultiplexeur\r8 canaux"}},
    {"TBTDMUX16", "EN S0 S1 S2 S3", "Q15 Q14 Q13 Q12 Q11 Q10 Q9 Q8 Q7 Q6 Q5 Q4 Q3 Q2 Q1 Q0",
     {"16DMX", "16DMX", "16DMX"}, 27000, false,
     {"16-Kanal\rDemultiplexer", "16-Channel\rDemultiplexer", "Démultiplexeur\r16 canaux"}},
    {"TBTBustreiber", "D0 D1 D2 D3 D4 D5 D6 D7 EN", "D7 D6 D5 D4 D3 D2 D1 D0", {"DBus", "DBus", "DBus"}, 18360,
     true, {"Bustreiber\rdigital", "Digital bus\rdriver", "Driver\rbus digital"}},
    {"TBTAdressdekoder", "A0 A1 A2 A3 A4 A5 A6 A7", "CS", {"ADEC", "ADEC", "ADEC"}, 18365, true,
     {"Adressdekoder", "Address decoder", "Décodeur\rd´adresses"}},
    {"TBTADD2", "A0 A1 B0 B1 C0", "C2 S1 S0", {"2ADD", "2ADD", "2ADD"}, 18375, false,
     {"2-bit-Volladdierer", "Full adder (2 bit)", "Additionneur\rcomplet 2 bits"}},
    {"TBTADD4", "A0 A1 A2 A3 B0 B1 B2 B3 C0", "C4 S3 S2 S1 S0", {"4ADD", "4ADD", "4ADD"}, 18375, false,
     {"4-bit-Volladdierer", "Full adder (4 bit)", "Additionneur\rcomplet 4 bits"}},
    {"TBTADD8", "A0 A1 A2 A3 A4 A5 A6 A7 B0 B1 B2 B3 B4 B5 B6 B7 C0", "C8 S7 S6 S5 S4 S3 S2 S1 S0",
     {"8ADD", "8ADD", "8ADD"}, 18375, false,
     {"8-bit-Volladdierer", "Full adder (8 bit)", "Additionneur\rcomplet 8 bits"}},
    {"TBTVGL4", "A0 A1 A2 A3 B0 B1 B2 B3 A<B A>B A=B", "A=B A>B A<B", {"VGL", "CMP", "CMP"}, 18380, false,
     {"4-bit Vergleicher", "Comparator (4 bit)", "Comparateur\r4 bits"}},
    {"TBTVGL8", "A0 A1 A2 A3 A4 A5 A6 A7 B0 B1 B2 B3 B4 B5 B6 B7 A<B A>B A=B", "A=B A>B A<B",
     {"VGL", "CMP", "CMP"}, 18380, false, {"8-bit Vergleicher", "Comparator (8 bit)", "Comparateur\r8 bits"}},
    {"TBTBCDDekoder", "B0 B1 B2 B3", "D9 D8 D7 D6 D5 D4 D3 D2 D1 D0", {"BCD", "BCD", "BCD"}, 18350, false,
     {"BCD-Dekoder", "BCD Decoder", "Décodeur BCD"}},
    {"TBTSeg7Decoder", "S0 S1 S2 S3", "g f e d c b a", {"7SDEC", "7SDEC", "7SDEC"}, 18355, false,
     {"7-Segment-\rDekoder", "7-Segment\rDecoder", "Décodeur\r7 segments"}},
    {"TBTREG2", "/RST |CK D0 D1", "Q1 Q0", {"2REG", "2REG", "2REG"}, 25000, false,
     {"2-bit Register", "Register (2 bit)", "Registre (2 bits)"}},
    {"TBTREG4", "/RST |CK D0 D1 D2 D3", "Q3 Q2 Q1 Q0", {"4REG", "4REG", "4REG"}, 25000, false,
     {"4-bit Register", "Register (4 bit)", "Registre (4 bits)"}},
    {"TBTREG8", "/RST |CK D0 D1 D2 D3 D4 D5 D6 D7", "Q7 Q6 Q5 Q4 Q3 Q2 Q1 Q0", {"8REG", "8REG", "8REG"}, 25000,
     false, {"8-bit Register", "Register (8 bit)", "Registre 8 bits"}},
    {"TBTREG16", "/RST |CK D0 D1 D2 D3 D4 D5 D6 D7 D8 D9 D10 D11 D12 D13 D14 D15",
     "Q15 Q14 Q13 Q12 Q11 Q10 Q9 Q8 Q7 Q6 Q5 Q4 Q3 Q2 Q1 Q0", {"16REG", "16REG", "16REG"}, 25000, false,
     {"16-bit Register", "Register (16 bit)", "Registre 16 bits"}},
    {"TBTREG2_T", "/RST CK D0 D1", "Q1 Q0", {"2LAT", "2LAT", "2LAT"}, 25000, false,
     {"2-bit Latch", "Latch (2-bit)", "Latch (2 bits)"}},
    {"TBTREG4_T", "/RST CK D0 D1 D2 D3", "Q3 Q2 Q1 Q0", {"4LAT", "4LAT", "4LAT"}, 25000, false,
     {"4-bit Latch", "Latch (4-bit)", "Latch 4 bits"}},
    {"TBTREG8_T", "/RST CK D0 D1 D2 D3 D4 D5 D6 D7", "Q7 Q6 Q5 Q4 Q3 Q2 Q1 Q0", {"8LAT", "8LAT", "8LAT"}, 25000,
     false, {"8-bit Latch", "Latch (8-bit)", "Latch 8 bits"}},
    {"TBTREG16_T", "/RST CK D0 D1 D2 D3 D4 D5 D6 D7 D8 D9 D10 D11 D12 D13 D14 D15",
     "Q15 Q14 Q13 Q12 Q11 Q10 Q9 Q8 Q7 Q6 Q5 Q4 Q3 Q2 Q1 Q0", {"16LAT", "16LAT", "16LAT"}, 25000, false,
     {"16-bit Latch", "Latch (16-bit)", "Latch (16 bits)"}},
    {"TBTSREG", "|CK /RST L/R DL DR", "Q3 Q2 Q1 Q0", {"SR-", "SR-", "SR-"}, 26000, false,
     {"Schieberegister\r(4 bit)", "Shift register\r(4 bit)", "Reg. à décalage\r(4)"}},
    {"TBTSREG8", "|CK /RST L/R DL DR", "Q7 Q6 Q5 Q4 Q3 Q2 Q1 Q0", {"SR8-", "SR8-", "SR8-"}, 26000, false,
     {"Schieberegister\r(8 bit)", "Shift register\r(8 bit)", "Reg. à décalage\r(8)"}},
    {"TBTSREG16", "|CK /RST L/R DL DR", "Q15 Q14 Q13 Q12 Q11 Q10 Q9 Q8 Q7 Q6 Q5 Q4 Q3 Q2 Q1 Q0",
     {"SR16-", "SR16-", "SR16-"}, 26000, false,
     {"Schieberegister\r(16 bit)", "Shift register\r(16 bit)", "Reg. à décalage\r(16)"}},
    {"TBTSREGL", "|CK /RST L/R DL DR /LD D0 D1 D2 D3", "Q3 Q2 Q1 Q0", {"SRL-", "SRL-", "SRL-"}, 26000, false,
     {"Schieberegister\r(4 bit, ladbar)", "Shift register\rwith load (4 bit)", "Reg. à décalage\ravec charg. (4)"}},
    {"TBTSREGL8", "|CK /RST L/R DL DR /LD D0 D1 D2 D3 D4 D5 D6 D7", "Q7 Q6 Q5 Q4 Q3 Q2 Q1 Q0",
     {"SRL8-", "SRL8-", "SRL8-"}, 26000, false,
     {"Schieberegister\r(8 bit, ladbar)", "Shift register\rwith load (8 bit)", "Reg. à décalage\ravec charg.(8)"}},
    {"TBTSREGL16", "|CK /RST L/R DL DR /LD D0 D1 D2 D3 D4 D5 D6 D7 D8 D9 D10 D11 D12 D13 D14 D15",
     "Q15 Q14 Q13 Q12 Q11 Q10 Q9 Q8 Q7 Q6 Q5 Q4 Q3 Q2 Q1 Q0", {"SRL16-", "SRL16-", "SRL16-"}, 26000, false,
     {"Schieberegister\r(16 Bit, ladbar)", "Shift register\rwith load (16 bit)",
      "Reg. à décalage\ravec charg. (16)"}},
    {"TBTJump", "-", "", {"JMP", "JMP", "JMP"}, 18532, true, {"Sprung", "Jump", "Report"}},
    {"TBTFPActivate", "|CLK", "", {"FPA", "FPA", "FPA"}, 18580, true,
     {"Frontplatte\raktivieren", "Front Panel\rActivate", "Activation\rPanneau de contr."}},
    {"TBTStop", "|Stp", "", {"Stp", "Stp", "Stp"}, 18570, false,
     {"Simulation\rStop", "Simulation\rStop", "Simulation\rStop"}},
    {"TBTTestpunkt", "-", "", {"TP", "TP", "TP"}, 18531, false, {"Test", "Test", "Test"}},
    {"TBTRangeCheck", "XH X XL", "OL OK OH", {"RGC", "RGC", "RGC"}, 18416, false,
     {"Bereichsprüfung", "Range check", "Testeur de limites"}},
    {"TBTRAM", "A0 A1 A2 A3 A4 A5 A6 A7 Di0 Di1 Di2 Di3 Di4 Di5 Di6 Di7 |R/W", "D7 D6 D5 D4 D3 D2 D1 D0",
     {"RAM", "RAM", "RAM"}, 18385, true, {"RAM", "RAM", "RAM"}},
    {"TBTROM", "A0 A1 A2 A3 A4 A5 A6 A7 A8 A9", "D7 D6 D5 D4 D3 D2 D1 D0", {"ROM", "ROM", "ROM"}, 18390, true,
     {"ROM", "ROM", "ROM"}},
    {"TBT_I2C_Master", "SDA SCL ADR $WR CLK |NOW", "ERR BSY $RD /SCL /SDA", {"I2CM", "I2CM", "I2CM"}, 18757, true,
     {"I²C Master", "I²C Master", "I²C Master"}},
};
// clang-format on

QStringList PinNames(const std::vector<TBauteilPin>& pins) {
    // Without the dash a single unlabelled pin would join to an empty string, the same as no pins,
    // and a wrong pin count could pass. With it, two unlabelled inputs give "- -".
    QStringList names;
    for (const TBauteilPin& p : pins) names << (p.Name().isEmpty() ? QStringLiteral("-") : p.Name());
    return names;
}

// Blanks only group the digits for the reader and are dropped before conversion, so "03 2c 01"
// gives three bytes.
QByteArray Hex(const char* hex) {
    return QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
}

// Saves into memory and returns the raw bytes. The tests use it both against fixed bytes and to
// compare a component with its copy, which catches a lost field without a comparison for each
// member.
QByteArray Record(const TIOBauteil& c) {
    ValueWriter w(StreamKind::Memory);
    c.SaveToStream(w);
    return w.Data();
}

}  // namespace

TEST(DigitalClasses, EveryClassAsCreatedByItsRegisteredName) {
    for (int language = 0; language < 3; ++language) {
        // The scope has to exist before the component is created, since the name a new component
        // receives is taken from the caption in the current language.
        LanguageScope scope(language);
        for (const ClassRow& row : kClasses) {
            // Names the table row and language in a failure message; inside two nested loops the
            // failing expectation alone would not tell which class it was.
            SCOPED_TRACE(QStringLiteral("%1, language %2").arg(row.Name).arg(language).toStdString());
            const auto c = CreateComponent(QString::fromLatin1(row.Name));
            EXPECT_STREQ(c->ClassName(), row.Name);
            // Comparing the joined names checks count, order and labels at once: TBTRSFF must give
            // "S R", so a swapped pair or an extra pin fails.
            EXPECT_EQ(PinNames(c->Inputs).join(u' '), QString::fromLatin1(row.Inputs));
            EXPECT_EQ(PinNames(c->Outputs).join(u' '), QString::fromLatin1(row.Outputs));
            // The input count is held apart from the pin list, so the two must agree from the
            // start; painting and stepping code may loop by either.
            EXPECT_EQ(c->InputCount, int(c->Inputs.size()));
            EXPECT_EQ(c->DesignatorPrefix.str(), QString::fromLatin1(row.Prefix[language]));
            EXPECT_EQ(c->HelpContext, row.Help);
            EXPECT_EQ(c->HasProperties, row.HasProperties);
            EXPECT_FALSE(c->TickFlag);
            EXPECT_TRUE(c->FrontClassName.isEmpty());
            // Captions hold umlauts and accents. Read as Latin-1, the two bytes of "ä" would
            // become two characters and the comparison would fail.
            const QString caption = QString::fromUtf8(row.Caption[language]);
            EXPECT_EQ(c->GetDefaultCaption(), caption);
            // Named after its kind, on one line.
            EXPECT_EQ(c->UserName, QString(caption).replace(u'\r', u' '));
        }
    }
}

// A hint is built from up to three lines separated by "\r": prefix and number, the user's name,
// the caption. A line is left out when it has nothing to add, and the three components here show
// the different cases.
TEST(DigitalClasses, HintsNameTheDesignatorTheOneLineNameAndTheCaption) {
    LanguageScope german(0);
    auto counter = CreateComponent(QStringLiteral("TBTCNT4D"));
    counter->Number = 3;
    // The one-line name differs from the two-line caption, so both stand in the hint.
    EXPECT_EQ(counter->GetHint(), QString::fromUtf8("ZDEK 3\r4-bit Zähler (dekade)\r4-bit Zähler\r(dekade)"));
    // With an empty prefix there is no designator line, and the name equals the caption, so
    // "Masse" stands once instead of twice.
    auto ground = CreateComponent(QStringLiteral("TBTMasse"));
    EXPECT_EQ(ground->GetHint(), QStringLiteral("Masse"));
    auto gate = CreateComponent(QStringLiteral("TBTAnd"));
    gate->Number = 1;
    // A name given by the user differs from the caption "AND", so it gets a line of its own
    // between designator and caption.
    gate->UserName = QStringLiteral("Freigabe");
    EXPECT_EQ(gate->GetHint(), QStringLiteral("AND 1\rFreigabe\rAND"));
}

// Fixes the stored form byte for byte. A change in field order or integer width that reader and
// writer share would still pass the round-trip test below, but it fails here.
TEST(DigitalClasses, ComponentRecordBytes) {
    LanguageScope german(0);
    auto gate = CreateComponent(QStringLiteral("TBTAnd"));
    // One inverted pin puts a set flag among the clear ones, so the expected bytes cover both
    // values.
    gate->Inputs[1].Inverted = true;
    EXPECT_EQ(Record(*gate),
              Hex("02 00  03 2c 01  03 2c 01  02 02  02 01  08  08 09 08  08  06 03 41 4e 44"));
    // A name with an umlaut is stored as UTF-8.
    auto counter = CreateComponent(QStringLiteral("TBTCNT4"));
    // The length 5 is passed explicitly because the bytes contain zeros, at which a plain C string
    // would end. The 0x0d is the byte length of the name: 12 characters, with "ä" taking two
    // bytes, make 13.
    EXPECT_TRUE(Record(*counter).endsWith(QByteArray("\x14\x0d\x00\x00\x00", 5) +
                                          QString::fromUtf8("4-bit Zähler").toUtf8()));
}

// Writes a changed component, reads the bytes into a fresh one and writes that again. Since the
// fresh one starts from defaults, a field that reading skips shows up as a difference in the
// second set of bytes.
TEST(DigitalClasses, RecordsReadBackByteExactAtTheCurrentAndTheCopyVersion) {
    LanguageScope german(0);
    for (const ClassRow& row : kClasses) {
        SCOPED_TRACE(row.Name);
        auto original = CreateComponent(QString::fromLatin1(row.Name));
        // Position, mirroring, pin inversion, the run-time flag and the name are all moved off
        // their defaults; a field left at its default would read back equal even if it were never
        // read.
        original->MoveBy(QPoint(120, -40));
        original->SetMirrored(true);
        // The jump source and the panel activation have no outputs.
        (original->Outputs.empty() ? original->Inputs : original->Outputs).back().Inverted = true;
        original->RuntimeAdjustable = true;
        original->UserName = QStringLiteral("Teil 7");
        const QByteArray bytes = Record(*original);
        // The version is handed to the reader beside the bytes. The same record is read under both
        // numbers, so its layout must be the same for the two.
        for (uint8_t version : {uint8_t(42), kCopyPropertiesVersion}) {
            auto copy = CreateComponent(QString::fromLatin1(row.Name));
            ValueReader r(bytes, StreamKind::Memory, version);
            copy->ReadRecord(r);
            // The reader must have used up the whole record. Bytes left over would be taken for
            // the start of whatever follows in a longer stream.
            EXPECT_TRUE(r.AtEnd());
            EXPECT_EQ(Record(*copy), bytes);
            // Pin names are not part of the record, so this checks that reading leaves the labels
            // supplied by the class in place.
            EXPECT_EQ(PinNames(copy->Inputs), PinNames(original->Inputs));
        }
    }
}

TEST(DigitalClasses, PinCountsOutsideTheClassAreReadErrors) {
    // Stored counts the class cannot have would make a step read pins that do not exist.
    struct Case {
        const char* Name;
        int Inputs, Outputs;
        bool Valid;
    };
    // Valid counts follow from the pin layout. TBTCNTL16 has 6 control and 16 data inputs, 22, and
    // a carry plus 16 count outputs, 17; 21 inputs are refused. TBTBustreiber may grow from its
    // initial 9/8 to 17/16 but not to 18/17, and TBTAnd takes 16 inputs but neither 17 nor 1.
    const Case cases[] = {
        {"TBTAnd", 16, 1, true},     {"TBTAnd", 17, 1, false},     {"TBTAnd", 1, 1, false},
        {"TBTAnd", 2, 0, false},     {"TBTInverter", 2, 1, false}, {"TBTMasse", 1, 1, false},
        {"TBTJKFF", 4, 2, false},    {"TBTJKFF", 5, 1, false},     {"TBTCNT4", 4, 5, false},
        {"TBTCNTL16", 22, 17, true}, {"TBTCNTL16", 21, 17, false}, {"TBTCNT8", 5, 8, false},
        {"TBTBustreiber", 17, 16, true}, {"TBTBustreiber", 18, 17, false}, {"TBTMUX4", 6, 2, false},
        {"TBTDMUX16", 5, 15, false}, {"TBTSeg7Decoder", 4, 8, false}, {"TBTADD8", 17, 9, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2/%3").arg(k.Name).arg(k.Inputs).arg(k.Outputs).toStdString());
        // The record is written by hand, in the order in which a component saves itself, because
        // saving a real component would yield only counts it already has.
        ValueWriter w(StreamKind::Memory);
        w.WriteInteger(0);
        w.WriteInteger(300);
        w.WriteInteger(300);
        w.WriteInteger(k.Inputs);
        w.WriteInteger(k.Outputs);
        w.WriteBoolean(false);
        // One flag for each claimed pin, 39 for TBTCNTL16 with 22/17. The record is thus complete
        // for its own counts, and a refusal comes from the counts and not from running out of
        // data.
        for (int i = 0; i < k.Inputs + k.Outputs; ++i) w.WriteBoolean(false);
        w.WriteBoolean(false);
        w.WriteString(QStringLiteral("x"));
        auto c = CreateComponent(QString::fromLatin1(k.Name));
        ValueReader r(w.Data(), StreamKind::Memory, 42);
        if (k.Valid) {
            EXPECT_NO_THROW(c->ReadRecord(r));
            // A valid count replaces the one the component was created with: TBTAnd starts with 2
            // inputs and has 16 after reading.
            EXPECT_EQ(c->InputCount, k.Inputs);
        } else {
            EXPECT_THROW(c->ReadRecord(r), StreamError);
        }
    }
}

TEST(DigitalClasses, OptionsTailOnlyInTheEditorWhileNothingRuns) {
    LanguageScope english(1);
    struct Case {
        bool Running, Runtime;
        bool Shown;
    };
    // Either flag alone is enough to hide the tail; it appears only when both are false.
    for (const Case k : {Case{false, false, true}, Case{true, false, false}, Case{false, true, false}}) {
        SimRunning = k.Running;
        RuntimeMode = k.Runtime;
        auto c = CreateComponent(QStringLiteral("TBTJKFF"));
        PropertyPage page;
        AddOptionsTail(page, *c);
        // Both globals are reset before the first assertion, because a failing ASSERT leaves the
        // test at once and would hand a running simulation to the tests after it.
        SimRunning = RuntimeMode = false;
        ASSERT_EQ(page.Rows().size(), k.Shown ? 3u : 0u);
        if (!k.Shown) continue;
        EXPECT_EQ(page.Rows()[0]->Kind(), PropKind::Caption);
        auto& name = page.Get<TEditProp>(QStringLiteral("Name"));
        EXPECT_EQ(name.Width, 120);
        EXPECT_EQ(name.MaxLength, 0);
        // The edits go into the rows of the page only. The component keeps its old values until
        // Accept copies them over, so a dialog left without OK changes nothing.
        name.Text = QStringLiteral("Takt");
        page.Get<TCheckProp>(QStringLiteral("Editable at run-time")).Checked = true;
        EXPECT_EQ(c->UserName, QStringLiteral("JK-FF (master-slave)"));  // nothing before OK
        page.Accept();
        EXPECT_EQ(c->UserName, QStringLiteral("Takt"));
        EXPECT_TRUE(c->RuntimeAdjustable);
    }
}

TEST(DigitalClasses, StateSectionIsSheetPrefixAndNumber) {
    LanguageScope english(1);
    auto c = CreateComponent(QStringLiteral("TBTDFFF"));
    c->Number = 12;
    // The prefix is the one of the current language: English gives "D-MS", where the German table
    // entry is "DF". The language therefore has to be fixed for the expected section name to hold.
    EXPECT_EQ(StateSection(*c, QStringLiteral("MAIN_MCR1")), QStringLiteral("MAIN_MCR1.D-MS12"));
}

TEST(DigitalClasses, StateDisplayMarksTheHighPins) {
    // A JK flip-flop after its start: Q high, /Q low; the marker of Q is lit, that of /Q is not.
    ComponentBench b(QStringLiteral("TBTJKFF"));
    b.Start();
    TIOBauteil& c = b.C();
    c.StateDisplay = true;
    QImage image(800, 800, QImage::Format_RGB32);
    // A new QImage has undefined contents, so without the fill the sampled pixels could hold any
    // colour.
    image.fill(Qt::white);
    {
        QPainter p(&image);
        // Shifts the sheet so that the component's own position lands on pixel (200, 200),
        // wherever it was placed. The painter lives in its own block so that it has finished
        // before the image is read.
        p.translate(-c.X + 200, -c.Y + 200);
        c.Paint(p);
    }
    auto at = [&](const TBauteilPin& pin) {
        // Applies the same shift to the sampled point: 3 units inside the right edge of the body,
        // at the height of the pin.
        return image.pixelColor(c.BodyRect.right() - 3 - c.X + 200, pin.Y - c.Y + 200);
    };
    // Outputs are listed as "/Q Q", so index 1 is Q and index 0 is /Q.
    EXPECT_EQ(at(c.Outputs[1]), QColor(0, 255, 0));
    EXPECT_EQ(at(c.Outputs[0]), QColor(192, 192, 192));
}

TEST(DigitalClasses, EdgeMarkAtTheClockInputOnly) {
    // The wedge of an edge-triggered input, 10 units inside the body and 5 above the pin.
    struct Case {
        const char* Name;
        int Clock;  // the marked input; -1: none
    };
    // The expected index is the position of the input whose name begins with "|" in the class
    // table: "/S 1J |C1 1K /R" gives 2, "/RST |CK" gives 1. State-controlled kinds such as
    // TBTREG4_T have no such name and expect no mark.
    const Case cases[] = {{"TBTJKFF", 2},  {"TBTRSFFF", 2}, {"TBTDFFF", 2},  {"TBTRSFFZ", -1},
                          {"TBTDFFZ", -1}, {"TBTCNT4", 0},  {"TBTCNTL16", 0},
                          {"TBTREG4", 1},  {"TBTREG16", 1}, {"TBTREG4_T", -1},
                          {"TBTSREG", 0},  {"TBTSREGL8", 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        auto c = CreateComponent(QString::fromLatin1(k.Name));
        QImage image(1200, 1200, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter p(&image);
            p.translate(100 - c->X, 100 - c->Y);
            c->Paint(p);
        }
        // Looks at every input, not just the clock, so a mark at the wrong pin fails as well as a
        // missing one. With -1 no index matches and none of the sampled points may be black.
        for (int i = 0; i < c->InputCount; ++i) {
            const QColor pixel = image.pixelColor(c->BodyRect.left() + 10 - c->X + 100,
                                                  c->Inputs[size_t(i)].Y - 5 - c->Y + 100);
            EXPECT_EQ(pixel == QColor(0, 0, 0), i == k.Clock) << "input " << i;
        }
    }
}
