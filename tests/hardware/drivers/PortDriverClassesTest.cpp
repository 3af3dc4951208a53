// The port interfaces (parallel port, registers, 8255, relay card, ISA, PCI and UART A/D) as the program knows them:
// created from their old component class names with their texts in each language, records of
// earlier versions, records with other pin counts, and no port touched at address 0.
#include <gtest/gtest.h>

#include "core/services/Globals.h"
#include "hardware/TestInterface.h"
#include "hardware/drivers/PortTestTools.h"

namespace {

// One expected row for each interface class; every test in this file runs through all of them, so
// a new class needs only a row here and, if its address is not 0, an entry in DefaultAddress. The
// display texts are UTF-8 and are read with fromUtf8, while the class names and prefixes are plain
// ASCII.
struct ClassRow {
    // The class of the interface itself, in contrast to oldName, the component class under which
    // earlier files store it. NewHardware takes this one, the program's registry and the test
    // bench the other.
    const char* cls;
    const char* oldName;
    const char* prefix;
    // Inputs and outputs are counted from the component's side: what the hardware puts out enters
    // the component as an input. The relay card therefore has 8 inputs and no outputs, while an
    // interface that only reads has most of its pins as outputs.
    int help, inputs, outputs;
    // German, English, French.
    const char* name[3];
    // The default caption of the component. A "\r" in it breaks the line, so the same words can
    // stand here in two lines and in the label in one.
    const char* bibo[3];
    const char* label[3];
    const char* ports[3];      // the port names, " | " between them
    const char* firstPin[3];   // the first pin's description
};

// clang-format off
const ClassRow kRows[] = {
    {"TLPTInterface", "TBTLPT", "LPT", 18750, 11, 5,
     {"LPT-Port", "LPT port", "Port LPT"}, {"LPT-Port", "LPT port", "Port LPT"}, {"LPT-Port", "LPT port", "Port LPT"},
     {"Digitalausgänge | Digitaleingänge", "Digital outputs | Digital inputs", "Sorties digitales | Entrées digitales"},
     {"Pin 2  - DATA 0", "Pin 2  - DATA 0", "Pin 2  - DATA 0"}},
    {"TRelaiskarte", "TBTRelaiskarte", "PREL", 37000, 8, 0,
     {"LPT-Relaiskarte", "Relay card (LPT)", "Carte relais (LPT)"},
     {"Relaiskarte\ran LPT", "Relay card\r(parallel)", "Carte relais\r(parallèle)"},
     {"Relaiskarte an LPT", "Relay card (LPT)", "Carte relais (LPT)"},
     {"Relais der Relaiskarte", "Relay outputs", "Sorties relais"}, {"Relais an D0", "Relay at D0", "Relais en D0"}},
    {"TwPort", "TBTPort_W", "WPort8-", 42000, 9, 0,
     {"8-Bit-Register (write)", "Port write (8 bit)", "Ecriture port (8 bits)"},
     {"Port-WRITE", "Port-WRITE", "Port-Ecriture"}, {"Port-WRITE", "Port-WRITE", "Port-Ecriture"},
     {"Daten", "Data", "Données"}, {"Bit 0", "Bit 0", "Bit 0"}},
    {"TrPort", "TBTPort_R", "RPort8-", 42000, 1, 8,
     {"8-Bit-Register (read)", "Port read (8 bit)", "Lecture port (8 bits)"},
     {"Port-READ", "Port-READ", "Port-Lecture"}, {"Port-READ", "Port-READ", "Port-Lecture"},
     {"Daten", "Data", "Données"}, {"Bit 0", "Bit 0", "Bit 0"}},
    {"TwPort16", "TBTPort16_W", "WPort16-", 42000, 17, 0,
     {"16-Bit-Register (write)", "Port write (16 bit)", "Ecriture port (16 bits)"},
     {"Port-WRITE\r(16)", "Port-WRITE\r(16)", "Port-Ecriture\r(16)"},
     {"Port-WRITE (16)", "Port-WRITE (16)", "Port-Ecriture (16)"}, {"Daten", "Data", "Données"},
     {"Bit 0", "Bit 0", "Bit 0"}},
    {"TrPort16", "TBTPort16_R", "RPort16-", 42000, 1, 16,
     {"16-Bit-Register (read)", "Port read (16 bit)", "Lecture Port (16 bits)"},
     {"Port-READ\r(16)", "Port-READ\r(16)", "Port-Lecture\r(16)"},
     {"Port-READ (16)", "Port-READ (16)", "Port-Lecture (16)"}, {"Daten", "Data", "Données"},
     {"Bit 0", "Bit 0", "Bit 0"}},
    {"T8255Interface", "TBTChip8255", "8255-", 18760, 12, 12,
     {"8255-Chip", "8255-Chip", "8255-Chip"}, {"8255-Port", "8255 port", "Port 8255"}, {"8255", "8255", "8255"},
     {"8255 Port A als Ausgang | 8255 Port B als Eingang | 8255 Port C als Ausgang (Bit 0..3) | "
      "8255 Port C als Eingang (Bit 4..7)",
      "8255 Port A as output | 8255 Port B as input | 8255 Port C as output (Bit 0..3) | "
      "8255 Port C as input (Bit 4..7)",
      "8255 Port A comme sortie | 8255 Port B comme entrée | 8255 Port C comme sortie (Bit 0..3) | "
      "8255 Port C comme entrée (Bit 4..7)"},
     {"Port A - Bit 0", "Port A - Bit 0", "Port A - Bit 0"}},
    {"TWatchdogRel", "TBTWatchdogRelaiskarte", "Rel-", 37000, 8, 4,
     {"Relaiskarte mit Watchdog", "Relay card with watchdog", "Carte relais avec watchdog"},
     {"HYGROSENS-Relais\rmit Watchdog", "HYGROSENS-Relay\rwith Watchdog", "Relais HYGROSENS\ravec Watchdog"},
     {"HYGROSENS Relais", "HYGROSENS relay", "Relais HYGROSENS"},
     {"Relais | Eingänge (220V!)", "Relays | Inputs (220V!)", "Relais | Entrées (220V!)"},
     {"Relais 1", "Relay 1", "Relais 1"}},
    {"TAD12LC", "TBTAD12", "AD12-", 35500, 0, 24,
     {"Kolter AD12LC", "Kolter AD12LC", "Kolter AD12LC"}, {"Kolter\rAD12LC", "Kolter\rAD12LC", "Kolter\rAD12LC"},
     {"Kolter - AD12LC", "Kolter - AD12LC", "Kolter - AD12LC"},
     {"Analogeingänge | IO-Port", "Analogue inputs | IO-Port", "Entrées analogiques | IO-Port"},
     {"Analog 0", "Analogue 0", "Analogique 0"}},
    {"TOpto3", "TBTOpto_3", "Opto3-", 35500, 16, 16,
     {"Kolter Opto-3 Karte", "Kolter Opto-3 card", "Carte Kolter Opto-3"},
     {"Kolter\rOpto3", "Kolter\rOpto3", "Kolter\rOpto3"}, {"Kolter - Opto3", "Kolter - Opto3", "Kolter - Opto3"},
     {"Digitalausgänge | Digitaleingänge", "Digital outputs | Digital inputs", "Sorties digitales | Entrées digitales"},
     {"Pin 11", "Pin 11", "Pin 11"}},
    {"TADGVT", "TBTADGVT", "ADGVT-", 35500, 0, 16,
     {"Kolter ADGVT", "Kolter ADGVT", "Kolter ADGVT"},
     {"Kolter\rADGVT 12/16 (ISA)", "Kolter\rADGVT 12/16 (ISA)", "Kolter\rADGVT 12/16 (ISA)"},
     {"Kolter - ADGVT 12/16 Bit", "Kolter - ADGVT 12/16 Bit", "Kolter - ADGVT 12/16 Bit"},
     {"ADGVT Analogeingänge", "ADGVT analogue inputs", "Entrées analogiques ADGVT"},
     {"Kanal 1", "Channel 1", "Canal 1"}},
    {"TDAC4", "TBTDAC4", "DAC4-", 35500, 4, 0,
     {"Kolter DAC4", "Kolter DAC4", "Kolter DAC4"}, {"Kolter\rDAC-4", "Kolter\rDAC-4", "Kolter\rDAC-4"},
     {"DAC-4", "DAC-4", "DAC-4"}, {"DAC4 Analogausgänge", "DAC4 Analogue outputs", "Sorties analogiques DAC4"},
     {"Kanal 1", "Channel 1", "Canal 1"}},
    {"TSerai18", "TBTSERAI18", "SE-", 35500, 0, 1,
     {"SERAI 1-8", "SERAI 1-8", "SERAI 1-8"}, {"SERAI 1-8", "SERAI 1-8", "SERAI 1-8"}, {"", "", ""},
     {"Analog-Eingänge", "Analogue inputs", "Entrées analogiques"}, {"Eingang E1", "Input E1", "Entrée E1"}},
    {"TSerai610", "TBTSERAI610", "S610-", 35500, 0, 6,
     {"SERAI 6-10", "SERAI 6-10", "SERAI 6-10"}, {"SERAI 6-10", "SERAI 6-10", "SERAI 6-10"},
     {"SERAI 6-10", "SERAI 6-10", "SERAI 6-10"}, {"Analogeingänge", "Analogue inputs", "Entrées analogiques"},
     {"Klemme 2", "Connector 2", "Connecteur 2"}},
    {"TSerai812", "TBTSERAI812", "S812-", 35500, 0, 8,
     {"SERAI 8-12", "SERAI 8-12", "SERAI 8-12"}, {"SERAI 8-12", "SERAI 8-12", "SERAI 8-12"},
     {"SERAI 8-12", "SERAI 8-12", "SERAI 8-12"}, {"Analogeingänge", "Analogue inputs", "Entrées analogiques"},
     {"Kanal 1", "Channel 1", "Canal 1"}},
    {"T8KanalInterface", "TBTConrad8", "C8K", 35500, 0, 8,
     {"Conrad 8-Kanal-Interface", "Conrad 8-Channel-Interface", "Interface Conrad 8 Canaux"},
     {"CONRAD\r8-Kanal", "CONRAD\r8-Channel", "CONRAD\r8 Canaux"}, {"Conrad-8", "Conrad-8", "Conrad-8"},
     {"Analogeingänge", "Analogue inputs", "Entrées analogiques"}, {"Kanal 0", "Channel 0", "Canal 0"}},
    {"TADS12", "TBTADS12", "ADS", 35500, 0, 8,
     {"ADS 12 AD-Wandler", "ADS 12 AD-Converter", "Convertisseur A/N ADS12"},
     {"ELV - ADS12", "ELV - ADS12", "ELV - ADS12"}, {"ELV - ADS12", "ELV - ADS12", "ELV - ADS12"},
     {"Analogeingänge", "Analogue inputs", "Entrées analogiques"}, {"Kanal 0", "Channel 0", "Canal 0"}},
    {"TELVAnalyser", "TBTELV_Analyzer", "Analyzer", 18750, 12, 12,
     {"ELV-Analyzer", "ELV-Analyzer", "ELV-Analyzer"}, {"ELV-Analyzer", "ELV-Analyzer", "ELV-Analyzer"},
     {"ELV-Analyzer", "ELV-Analyzer", "ELV-Analyzer"},
     {"Digitalausgänge | Digitaleingänge", "Digital outputs | Digital inputs", "Sorties digitales | Entrées digitales"},
     {"Ausgang A1", "Output A1", "Sortie A1"}},
    {"TCSI7001", "TBTCSI7001", "CSI", 18750, 8, 8,
     {"ELV-CSI 7001", "ELV-CSI 7001", "ELV-CSI 7001"}, {"ELV-CSI-7001", "ELV-CSI-7001", "ELV-CSI-7001"},
     {"ELV-CSI-7001", "ELV-CSI-7001", "ELV-CSI-7001"},
     {"Relaisaugänge | Optoeingänge", "Relay outputs | Opto inputs", "Sorties relais | Entrées opto"},
     {"Relais 1", "Relays 1", "Relais 1"}},
    {"TPIO32", "TBTPIO32", "PIO-", 35500, 32, 32,
     {"ELV-PIO32-Karte", "ELV-PIO32 extension card", "Carte d´extension ELV-PIO32"},
     {"ELV-PIO-32", "ELV-PIO-32", "ELV-PIO-32"}, {"ELV-PIO-32", "ELV-PIO-32", "ELV-PIO-32"},
     {"Digitalausgänge | Digitaleingänge", "Digital outputs | Digital inputs", "Sorties digitales | Entrées digitales"},
     {"Bu 1 - Pin 1", "Bu 1 - Pin 1", "Bu 1 - Pin 1"}},
    {"TADA8", "TBTADA8", "ADA8-", 35500, 8, 8,
     {"ELV ADA8 Wandlerkarte", "ELV ADA8 extension card", "Carte d´exetension ELV ADA8"},
     {"ELV - ADA 8", "ELV - ADA 8", "ELV - ADA 8"}, {"ELV - ADA 8", "ELV - ADA 8", "ELV - ADA 8"},
     {"Analogausgänge | Analogeingänge", "Analogue outputs | Analogue inputs",
      "Sorties analogiques | Entrées analogiques"},
     {"Kanal 0", "Channel 0", "Canal 0"}},
    {"TADA162", "TBTADA16_2", "ADA16-", 35500, 8, 8,
     {"ELV ADA16-2 Karte", "ELV ADA16-2 card", "Carte ELV ADA16-2"},
     {"ELV ADA 16-2", "ELV ADA 16-2", "ELV ADA 16-2"}, {"ELV ADA 16-2", "ELV ADA 16-2", "ELV ADA 16-2"},
     {"Analogausgänge | Analogeingänge", "Analogue outputs | Analogue inputs",
      "Sorties analogiques | Entrées analogiques"},
     {"Kanal 0", "Channel 0", "Canal 0"}},
    {"TPCIAnalogkarte", "TBTPCI_Analog", "PCI-A-", 35500, 5, 17,
     {"Analoge Kolter PCI-Karte", "Analogue Kolter PCI card", "Carte analogique PCI Kolter"},
     {"Kolter\rPCI-Analogkarte", "Kolter\rPCI-AD/DA card", "Carte PCI-AN/NA\rKolter"},
     {"Kolter PCI-Analog", "Kolter PCI-AD/DA", "Kolter PCI-AN/NA"},
     {"Analogeingänge | Analogausgänge | Digitalausgang | Digitaleingang",
      "Analogue inputs | Analogue outputs | Digital output | Digital input",
      "Entrées analogiques | Sorties analogiques | Sortie digitale | Entrée digitale"},
     {"Analog 0", "Analogue 0", "Analogique 0"}},
    {"TPCIDigitalkarte", "TBTPCI_Digital", "PCI-D-", 35500, 16, 16,
     {"Digitale Kolter PCI-Karte", "Digital Kolter PCI card", "Carte digitale PCI Kolter"},
     {"Kolter\rPCI-Digitalkarte", "Kolter\rPCI-digital card", "Carte digitale PCI\rKolter"},
     {"Kolter PCI-Digital", "Kolter PCI-Digital", "Kolter PCI-Digital"},
     {"16 Optoeingänge | 16 Optoausgänge", "16 Digital inputs | 16 Digital outputs",
      "16 entrées digitales | 16 sorties digitales"},
     {"Optokanal 0", "Input 0", "Entrée 0"}},
    {"TCounter1", "TBTCounter1", "CNT", 35500, 3, 3,
     {"Kolter PCI-COUNTER", "Kolter PCI-COUNTER", "Kolter PCI-COUNTER"},
     {"Kolter\rPCI-Counter", "Kolter\rPCI-Counter", "Kolter\rPCI-Counter"}, {"CNT", "CNT", "CNT"},
     {"Zählereingänge | Digitalausgänge", "Counter inputs | Digital outputs", "Entrées compteur | Sorties digitales"},
     {"Zähler 1", "Counter 1", "Compteur 1"}},
    {"TDAC416", "TBTDAC416", "DA", 35500, 6, 0,
     {"Kolter PCI-DAC 416/412", "Kolter PCI-DAC 416/412", "Kolter PCI-DAC 416/412"},
     {"Kolter\rPCI-DAC 416/412", "Kolter\rPCI-DAC 416/412", "Kolter\rPCI-DAC 416/412"},
     {"PCI-DAC 416/412", "PCI-DAC 416/412", "PCI-DAC 416/412"},
     {"Analogausgänge | Digitalausgänge", "Analogue outputs | Digital outputs", "Sorties analogiques | Sorties digitales"},
     {"DAC 1 out", "DAC 1 out", "DAC 1 out"}},
};
// clang-format on

// The address a new interface of the class has.
uint16_t DefaultAddress(const char* cls) {
    // The wrapper makes == compare the characters. Two const char* would be compared by their
    // addresses.
    const QLatin1String c(cls);
    if (c == QLatin1String("TADGVT") || c == QLatin1String("TDAC4") || c == QLatin1String("TADA8") ||
        c == QLatin1String("TADA162"))
        return 0x300;
    // Classes with a default address of their own have to be named in this function; a class that
    // is not named is expected to start at 0.
    if (c == QLatin1String("TCounter1")) return 0xC000;
    // The prefix takes in the three classes TSerai18, TSerai610 and TSerai812 at once. Another
    // class whose name begins this way would fall under the same address.
    if (c.startsWith(QLatin1String("TSerai")) || c == QLatin1String("T8KanalInterface") ||
        c == QLatin1String("TADS12"))
        return 0x3F8;
    // The common case. At address 0 an interface touches no port, as the last test checks, so a
    // new one of these classes does nothing to the machine until the user enters an address.
    return 0;
}

}  // namespace

TEST(PortDriverClasses, EachOldNameMakesItsInterfaceWithItsTextsInEachLanguage) {
    // The number does two jobs: it sets the language of the program and picks the column of the
    // row, 0 for German, 1 for English and 2 for French.
    for (int language : {0, 1, 2}) {
        // Set before the object is made in the loop below, so that the port names and pin
        // descriptions, which are compared as stored texts, are already in this language.
        HardwareLanguage l(language);
        for (const ClassRow& row : kRows) {
            SCOPED_TRACE(QStringLiteral("%1, language %2").arg(QString::fromLatin1(row.oldName)).arg(language).toStdString());
            // Made through the registry by its old name, the way a component class found in an old
            // file is looked up. The object owns the interface; hw and in only point into it and
            // end with this pass of the loop.
            const std::unique_ptr<TBauteil> object = ProgramRegistry().Create(QString::fromLatin1(row.oldName));
            const auto* hw = dynamic_cast<const TBTHardware*>(object.get());
            // Checks both the type and the presence of an interface before anything is
            // dereferenced. As an ASSERT it leaves the whole test, so the rows and languages after
            // a failing one are not checked.
            ASSERT_TRUE(hw && hw->Interface());
            const TIOInterface& in = *hw->Interface();
            // Although the object was asked for by its old name, it must report the new class
            // name.
            EXPECT_EQ(hw->InterfaceClassName(), QString::fromLatin1(row.cls));
            EXPECT_EQ(hw->DesignatorPrefix.str(), QString::fromLatin1(row.prefix));
            EXPECT_EQ(hw->HelpContext, row.help);
            EXPECT_EQ(hw->InputCount, row.inputs);
            EXPECT_EQ(hw->OutputCount, row.outputs);
            EXPECT_EQ(in.name, QString::fromUtf8(row.name[language]));
            EXPECT_EQ(hw->GetDefaultCaption(), QString::fromUtf8(row.bibo[language]));
            EXPECT_EQ(hw->Label(), QString::fromUtf8(row.label[language]));
            QStringList ports;
            for (const auto& port : in.ports) ports << port->name;
            // Joining the names checks their number and order together with the texts. The 8255,
            // for one, must have exactly four ports, with the lower half of port C before the
            // upper half.
            EXPECT_EQ(ports.join(QStringLiteral(" | ")), QString::fromUtf8(row.ports[language]));
            // One pin stands for the descriptions in each language; the first port and its first
            // pin must exist for every class in the table.
            EXPECT_EQ(in.ports[0]->pins[0]->description, QString::fromUtf8(row.firstPin[language]));
            // The address does not depend on the language, yet it is checked in each pass, as the
            // object is made anew each time.
            EXPECT_EQ(in.address, DefaultAddress(row.cls));
        }
    }
}

TEST(PortDriverClasses, ARecordOfAnEarlierVersionUnderTheOldNameLoadsAndSavesAsTheNewOne) {
    // One language is enough here, because the record carries its texts with it. It must stay the
    // same from the making of the object to the last comparison.
    HardwareLanguage german(0);
    for (const ClassRow& row : kRows) {
        SCOPED_TRACE(row.oldName);
        auto made = NewHardware(row.cls);
        // 0x2F0 is the default of no class in the table, so an address that was lost in reading
        // cannot pass unnoticed. The relay card is set apart because its address names a printer
        // device and not a port; 2 differs from its default 0 as well.
        const uint16_t address = QLatin1String(row.cls) == QLatin1String("TRelaiskarte") ? 2 : 0x2F0;
        SetAddress(*made->Interface(), address);
        // The last pin of the last port is renamed on purpose: its text comes back right only if
        // everything stored before it was read with the right length.
        made->Interface()->ports.back()->pins.back()->description = QStringLiteral("benannt");
        made->Interface()->rebuildPinList();  // as the pin editor's configuration leaves it
        // Has to be taken before the next statement gives the object away. It is the form in which
        // the component must be saved again later.
        const QByteArray current = ComponentRecord(*made);

        // The move hands the component over to the sheet that is written, and made is empty from
        // here on. The sheet stores it under the old name and is then read back from its bytes.
        const std::unique_ptr<TPlatine> sheet = ReadSheetBytes(OldNameSheet(std::move(made), row.oldName));
        // A pointer into the sheet, which keeps the ownership, so sheet has to outlive all checks
        // below.
        const TBTHardware* hw = OnlyHardware(*sheet);
        ASSERT_TRUE(hw && hw->Interface());
        EXPECT_EQ(hw->InterfaceClassName(), QString::fromLatin1(row.cls));
        EXPECT_EQ(hw->Interface()->address, address);
        // The counts are not set by this test. They have to come out of the loaded ports as they
        // do for a new object.
        EXPECT_EQ(hw->InputCount, row.inputs);
        EXPECT_EQ(hw->OutputCount, row.outputs);
        EXPECT_EQ(hw->Interface()->ports.back()->pins.back()->description, QStringLiteral("benannt"));
        // Saving the loaded component gives byte for byte what a new one with the same settings
        // gives, so nothing of the old form is left in it. The hex text makes a difference
        // readable in the failure message.
        EXPECT_EQ(ComponentRecord(*hw).toHex(' ').toStdString(), current.toHex(' ').toStdString());
    }
}

TEST(PortDriverClasses, ARecordWhosePortLacksAPinIsRefused) {
    for (const ClassRow& row : kRows) {
        auto made = NewHardware(row.cls);
        // made is never changed and only tells how many ports there are. A class with two ports
        // such as TLPTInterface gives two damaged records, one for each port.
        for (size_t p = 0; p < made->Interface()->ports.size(); ++p) {
            SCOPED_TRACE(QStringLiteral("%1 port %2").arg(QString::fromLatin1(row.cls)).arg(p).toStdString());
            // A fresh object for every port, so that exactly one port is a pin short. With a
            // shared one the second round would have two damaged ports, and a check missing for
            // the second would stay hidden behind the first.
            auto damaged = NewHardware(row.cls);
            // The record is written with the pins as they stand, so it is well formed in itself
            // and merely disagrees with the class. The reader must notice this by the number of
            // pins that the class expects.
            damaged->Interface()->ports[p]->pins.pop_back();
            // Refusing means an exception: a component with a pin too few must not come out of the
            // reader, since code that reaches its pins by index would go past the end.
            EXPECT_THROW(ReadHardwareRecord(ComponentRecord(*damaged)), StreamError);
        }
    }
}

TEST(PortDriverClasses, AtAddressZeroNoPortIsTouchedWhateverTheInputsDo) {
    for (const ClassRow& row : kRows) {
        if (QLatin1String(row.cls) == QLatin1String("TRelaiskarte")) continue;  // a printer device
        SCOPED_TRACE(row.cls);
        // A new log for every class, so that a failure belongs to the class named in the trace. It
        // is declared before the bench and so is still there when the bench is destroyed.
        LoggedPorts ports;
        // Every converter ready, every bit set.
        ports.model = [](uint16_t, uint8_t& value) {
            value = 0x00;
            return true;
        };
        ComponentBench bench(QString::fromLatin1(row.oldName));
        // Set before the start, because several classes begin with another address, for example
        // 0x300 or 0x3F8, and would otherwise be allowed to use their ports.
        SetAddress(InterfaceOf(bench), 0);
        bench.Start();
        // All inputs change together in every step, low in the even ones and high in the odd ones.
        // Whatever reacts to a level, to a rising or to a falling edge thus gets its cause many
        // times over.
        for (int step = 0; step < 40; ++step) {
            for (int i = 0; i < bench.C().InputCount; ++i) bench.Level(i, step % 2);
            // 40 steps of 10 ms make 400 ms of simulated time, so actions that wait for time to
            // pass also get their chance to reach a port.
            bench.Time().AdvanceMs(10);
            bench.Step();
        }
        bench.Stop();
        // Looked at only after Stop, so the start, the 40 steps and the stop are all covered. One
        // read would fail the test just as a write would.
        EXPECT_TRUE(ports.backend.ops.empty()) << ports.Take().join(u' ').toStdString();
        // A grant as such is no failure, but its range must not begin below 0x100. A register
        // offset added to address 0, say 0 + 2, would land there.
        for (const auto& grant : ports.backend.grants) EXPECT_GE(grant.first.first, 0x100);
    }
}
