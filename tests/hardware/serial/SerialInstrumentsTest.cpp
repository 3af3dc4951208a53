// What the instruments on a COM port share: their names, line settings and pins, and their record,
// the interface's followed by the COM number as one byte without a tag.
#include <gtest/gtest.h>

#include <functional>

#include "core/services/Language.h"
#include "core/stream/ValueStream.h"
#include "hardware/TestInterface.h"
#include "hardware/serial/ClockedAdModules.h"
#include "hardware/serial/HygrosensSensors.h"
#include "hardware/serial/LabInstruments.h"
#include "hardware/serial/SchoolInterfaces.h"
#include "hardware/serial/SerialTestTools.h"
#include "hardware/serial/VoltcraftInstruments.h"

namespace {

// One row of expected values for one instrument class. make builds a new object on each call, so a
// test that needs several of one class, such as one to write a record and one to load it, takes
// them all from the same row.
struct Instrument {
    std::function<std::unique_ptr<TSerialInstrument>()> make;
    const char* name;  // German
    const char* praefix;
    const char* biboName;
    const char* caption;
    // These are compared as they stand with what the getters of TCate return, so a row takes them
    // from the constants of namespace line.
    int baud, dataBits, parity, stopBits;
    bool multimeter;
    int inputs, outputs;
};

// The lambda returns a unique_ptr<T>, which std::function converts to the base pointer. T must
// therefore derive from TSerialInstrument and have a default constructor.
template <class T>
std::function<std::unique_ptr<TSerialInstrument>()> Make() {
    return [] { return std::make_unique<T>(); };
}

const std::vector<Instrument>& Instruments() {
    using namespace line;
    // Built on the first call and kept for the rest of the run. TLTC2400 has no row because it
    // sets no line of its own; the tests that cover it name it themselves.
    static const std::vector<Instrument> list = {
        {Make<TCompuLab>(), "CompuLAB-Interface", "CLAB", "CompuLAB\r(RS232)", "CompuLAB (RS232)", k19200,
         kEightBits, kNoParity, kTwoStops, false, 8, 10},
        {Make<TSios>(), "SIOS-Interface", "SIOS", "SIOS", "SIOS", k19200, kEightBits, kNoParity, kTwoStops,
         false, 10, 12},
        {Make<TLCR4080>(), "Voltcraft LCR 4080", "LCR4080-", "Voltcraft\rLCR 4080", "Voltcraft LCR 4080",
         k1200, kSevenBits, kEvenParity, kOneStop, false, 0, 27},
        {Make<TAN80>(), "Voltcraft AN-80", "AN80-", "Voltcraft AN-80\rAnemometer", "Voltcraft AN-80", k9600,
         kEightBits, kNoParity, kOneStop, false, 0, 4},
        {Make<TVoltcraft_MXG9810A>(), "Voltcraft MXG-9810A", "MXG", "Voltcraft\rMXG-9810A", "MXG-9810A",
         k9600, kEightBits, kNoParity, kOneStop, true, 0, 5},
        {Make<TIR365RF>(), "Voltcraft IR-365 RF", "IR365-", "Voltcraft IR-365 RF\rThermometer", "IR-365 RF",
         k2400, kEightBits, kNoParity, kOneStop, false, 0, 3},
        {Make<TVoltcraft_Digi35CPU>(), "Voltcraft DIGI 35 CPU", "PS", "Voltcraft\rDIGI 35 CPU", "DIGI 35",
         k9600, kEightBits, kNoParity, kOneStop, false, 3, 0},
        {Make<THT_Temp16>(), "HYGROSENS\rTemperatursystem", "Tmp", "HYGROSENS\rTemperatursystem",
         "HYGROSENS Temp.", k4800, kEightBits, kNoParity, kOneStop, false, 0, 20},
        {Make<THT_Feuchte>(), "HYGROSENS", "HTF", "HYGROSENS Feuchte-\rTemperatursensor", "HTF", k4800,
         kEightBits, kNoParity, kOneStop, false, 0, 2},
        {Make<THT_Wetter>(), "HYGROSENS Wetter", "HSW", "HYGROSENS\rWetter", "HYGROSENS Wetter", k4800,
         kEightBits, kNoParity, kOneStop, false, 0, 9},
        {Make<TP500>(), "Dostmann Thermometer", "TMP-", "Dostmann\rThermometer", "TMP", k2400, kEightBits,
         kNoParity, kTwoStops, false, 0, 1},
        {Make<TMotech_LPS305>(), "MOTECH LPS-300 Serie", "LPS", "MOTECH LPS\r300 Serie",
         "MOTECH LPS-300 Serie", k2400, kEightBits, kNoParity, kOneStop, false, 11, 13},
        {Make<THTronic_USB_Modul>(), "H-TRONIC", "HTR", "H-TRONIC", "H-TRONIC", k115200, kEightBits,
         kNoParity, kOneStop, false, 0, 8},
    };
    return list;
}

}  // namespace

// Builds the instrument of each row in German and compares it with the row. The port table is
// cleared for each row so that COM 7 starts with a new entry; otherwise settings left there by one
// instrument could pass for those of the next.
TEST(SerialInstruments, NamesLineSettingsAndPins) {
    HardwareLanguage german(0);
    for (const Instrument& i : Instruments()) {
        ClearSerialPortTable();
        std::unique_ptr<TSerialInstrument> in = i.make();
        SCOPED_TRACE(in->ClassName());
        EXPECT_EQ(in->name, QString::fromUtf8(i.name));
        EXPECT_EQ(in->Praefix(), QString::fromUtf8(i.praefix));
        EXPECT_EQ(in->BiboName(), QString::fromUtf8(i.biboName));
        EXPECT_EQ(in->Beschriftung(), QString::fromUtf8(i.caption));
        EXPECT_EQ(in->componentInputCount, i.inputs);
        EXPECT_EQ(in->componentOutputCount(), i.outputs);
        in->SelectComPort(7);
        in->closePort();  // as a start does with a port that is not open
        // The line settings belong to the entry in the port table, not to the instrument, so they
        // are read from slot 7 once closePort has run.
        const TCate& comm = *SerialPortTable[7];
        EXPECT_EQ(comm.BaudRate(), i.baud);
        EXPECT_EQ(comm.Databits(), i.dataBits);
        EXPECT_EQ(comm.Parity(), i.parity);
        EXPECT_EQ(comm.Stopbits(), i.stopBits);
        EXPECT_EQ(comm.Multimeter, i.multimeter);
        EXPECT_FALSE(comm.BisteGDM);
    }
    // The converter sets no line of its own: the port keeps its defaults.
    ClearSerialPortTable();
    // The expected baud rate comes from a default-constructed TCate, so the check follows that
    // default if it changes. Multimeter must be on here, while among the rows above only the
    // MXG-9810A asks for it.
    TLTC2400 ltc;
    ltc.SelectComPort(7);
    ltc.closePort();
    EXPECT_EQ(SerialPortTable[7]->BaudRate(), TCate().BaudRate());
    EXPECT_TRUE(SerialPortTable[7]->Multimeter);
    EXPECT_EQ(ltc.Beschriftung(), QString());
    ClearSerialPortTable();
}

// Builds one instrument per row in the language of that row and compares the names of the
// interface, of one port and of that port's first pin.
TEST(SerialInstruments, TextsFollowTheLanguage) {
    struct Case {
        std::function<std::unique_ptr<TSerialInstrument>()> make;
        int port;
        const char* texts[3];  // interface name, first port's name, its first pin's description
    };
    // Rows come in threes, German, English, French, because the row index modulo 3 picks the
    // language. Row 4 gives 4 % 3 = 1, so the supply is built in English and must be called
    // "MOTECH LPS-300 Series". A single row put in between would shift the language of the rows
    // after it.
    const Case cases[] = {
        {Make<TP500>(), 0, {"Dostmann Thermometer", "Temperaturfühler", "Temperatur 1"}},
        {Make<TP500>(), 0, {"Dostmann thermometer", "Temperature sensors", "Temperature 1"}},
        {Make<TP500>(), 0, {"Thermomètre Dostmann", "Capteurs de température", "Température 1"}},
        {Make<TMotech_LPS305>(), 1, {"MOTECH LPS-300 Serie", "Statusregister", "Spannung V1(+)"}},
        {Make<TMotech_LPS305>(), 1, {"MOTECH LPS-300 Series", "Status register", "Voltage V1(+)"}},
        {Make<TMotech_LPS305>(), 1, {"Série MOTECH LPS-300", "Registre état", "Tension V1(+)"}},
        {Make<TSios>(), 3, {"SIOS-Interface", "Analogeingänge", "Analogeingang A"}},
        {Make<TSios>(), 3, {"SIOS-Interface", "Analogue inputs", "Analogue input A"}},
        {Make<TSios>(), 3, {"SIOS-Interface", "Entrées analogiques", "Entrée analogique A"}},
        {Make<TLTC2400>(), 0, {"LTC2400", "Analogeingänge", "Eingang E1"}},
        {Make<TLTC2400>(), 0, {"LTC2400", "Analogue inputs", "Input E1"}},
        {Make<TLTC2400>(), 0, {"LTC2400", "Entrées analogiques", "Entrée E1"}},
    };
    for (size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        // Set before the instrument is made: the texts are read straight from its members
        // afterwards, with no call in between that could translate them.
        HardwareLanguage language(int(k % 3));
        std::unique_ptr<TSerialInstrument> in = c.make();
        EXPECT_EQ(in->name, QString::fromUtf8(c.texts[0]));
        EXPECT_EQ(in->ports[size_t(c.port)]->name, QString::fromUtf8(c.texts[1]));
        EXPECT_EQ(in->ports[size_t(c.port)]->pins[0]->description, QString::fromUtf8(c.texts[2]));
        // The supply's voltages reach 30 V in German, 32 V otherwise.
        if (dynamic_cast<TMotech_LPS305*>(in.get())) {
            // This looks at port 0, while the texts of the supply's rows belong to port 1. Row 3
            // expects 30, rows 4 and 5 expect 32.
            EXPECT_EQ(in->ports[0]->pins[0]->maxValue, k % 3 == 0 ? 30.0L : 32.0L);
        }
    }
    ClearSerialPortTable();
}

// Takes each record apart into the interface's share and the COM byte, loads it into a second
// instrument, then damages it in three ways that must each end in a StreamError.
TEST(SerialInstruments, RecordIsTheInterfaceThenTheComByte) {
    HardwareLanguage german(0);
    // The converter is added by hand because Instruments() has no row for it.
    std::vector<std::function<std::unique_ptr<TSerialInstrument>()>> makers = {Make<TLTC2400>()};
    for (const Instrument& i : Instruments()) makers.push_back(i.make);
    for (const auto& make : makers) {
        ClearSerialPortTable();
        std::unique_ptr<TSerialInstrument> in = make();
        SCOPED_TRACE(in->ClassName());
        in->SelectComPort(9);
        const QByteArray record = Record(*in);
        ValueWriter base(StreamKind::Memory, kFormatVersion);
        // The qualified name bypasses the virtual call and writes the base class's share alone.
        // The full record must be exactly these bytes plus 0x09 for COM 9.
        in->TSerialInterface::writeToStream(base);
        EXPECT_EQ(record, base.Data() + QByteArray("\x09", 1));
        // With the table empty again, the 9 found after loading can come only from the record.
        ClearSerialPortTable();
        std::unique_ptr<TSerialInstrument> loaded = make();
        Read(*loaded, record);
        EXPECT_EQ(loaded->comNumber, 9);
        EXPECT_EQ(Record(*loaded), record);
        // A COM number beyond the port table, a record cut before it and one whose port lost a
        // pin are refused.
        QByteArray far = record;
        // The COM number is the last byte, so changing it leaves the interface's share intact.
        // chopped(1) below drops that byte instead, and the reader runs out of data.
        far[far.size() - 1] = char(32);
        for (const QByteArray& bad : {far, record.chopped(1)}) {
            std::unique_ptr<TSerialInstrument> refused = make();
            ValueReader reader(bad, StreamKind::Memory, kFormatVersion);
            EXPECT_THROW(refused->readFromStream(reader), StreamError);
        }
        std::unique_ptr<TSerialInstrument> fewer = make();
        // The record written from this object has one pin fewer in its last port than a new
        // instrument of the class expects.
        fewer->ports.back()->pins.pop_back();
        // An object that is a THT_Temp16 but not a THT_Feuchte is left out of the pin check; the
        // others go through it.
        if (!dynamic_cast<THT_Temp16*>(fewer.get()) || dynamic_cast<THT_Feuchte*>(fewer.get())) {
            std::unique_ptr<TSerialInstrument> refused = make();
            ValueReader reader(Record(*fewer), StreamKind::Memory, kFormatVersion);
            EXPECT_THROW(refused->readFromStream(reader), StreamError);
        }
    }
    ClearSerialPortTable();
}
