/*
 * Reads a thermometer, and sets and reads back a laboratory power supply, both by text on a serial
 * line. For the thermometer a timer tick sends the request, while the steps collect the answer
 * byte by byte until its line feed sets the pin. The supply has two ports on one line: the control
 * port sends what differs from its memory of sent settings, and the status port sends one query
 * per visit and moves on once the answer is usable. SimStart must clear these memories and any
 * half-received text before a run's first step.
 */
#include "hardware/serial/LabInstruments.h"

#include <QTimer>
#include <cmath>
#include <limits>

#include "core/services/Conversions.h"
#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "hardware/framework/SerialBytes.h"

namespace {

bool PortOpen(const TSerialPort& port) {
    return port.portComm && port.portComm->IsOpen();
}

// The supply's voltage pins reach 30 V in German and 32 V in the other languages.
Extended SupplyVoltageMax() {
    return LanguageIndex == 0 ? 30.0L : 32.0L;
}

}  // namespace

// ---------------------------------------------------------------- thermometer

TP500InPort::TP500InPort() : timer_(std::make_unique<QTimer>()) {
    name = tr3("Temperaturfühler", "Temperature sensors", "Capteurs de température");
    addPin(tr3("Temperatur 1", "Temperature 1", "Température 1"), QStringLiteral("T1"), 0.0L, 5.0L, false);
    setInputFlag(true);
    timer_->setInterval(1000);
    // The timer is only set up here and runs between SimStart and SimStop. The lambda holds
    // `this`, which stays valid because the port owns the timer and the connection ends with it.
    QObject::connect(timer_.get(), &QTimer::timeout, [this] { TimerTick(); });
}

// Defaulted here because the header only declares QTimer, and unique_ptr needs the full type to
// delete it.
TP500InPort::~TP500InPort() = default;

void TP500InPort::TimerTick() {
    if (PortOpen(*this)) SendToComm(portComm.get(), QByteArray("A"));
}

void TP500InPort::MachEsJetzt() {
    const int byte = ReadCommByte(portComm.get());
    if (byte < 0) return;
    // The line feed is stored too, so the text converted below still has its line end.
    AppendKeepingNewest(received, char(byte), kThermometerLineKeep);
    if (byte != '\n') return;
    pins[0]->setPinValue(TextToFloat(QString::fromLatin1(received)));
    received.clear();
}

TP500::TP500() {
    name = tr3("Dostmann Thermometer", "Dostmann thermometer", "Thermomètre Dostmann");
    // The list is emptied first so that the sensor is ports[0], which Port() casts without a
    // check.
    clearPorts();
    addPort(std::make_unique<TP500InPort>());
    rebuildPinList();
    address = 0;
    applyAddress();
}

QString TP500::BiboName() const {
    return tr3("Dostmann\rThermometer", "Dostmann\rthermometer", "Thermomètre\rDostmann");
}

void TP500::closePort() {
    SetInstrumentLine(*SharedComm(), line::k2400, line::kEightBits, line::kNoParity, line::kTwoStops);
}

void TP500::SimStart() {
    TSerialInterface::SimStart();
    Port().received.clear();
    if (!LineOpen()) return;
    // A line that cannot be switched does not stop the run: the error is swallowed and the timer
    // starts all the same.
    try {
        SetRTSLine(*BoundComm(), true);
        SetDTRLine(*BoundComm(), false);
    } catch (const ECommError&) {
    }
    Port().Timer().start();
}

void TP500::SimStop() {
    // Stopped first, so no tick falls into the base class's stop. Stopping a timer that is not
    // running does nothing.
    Port().Timer().stop();
    TSerialInterface::SimStop();
}

// ---------------------------------------------------------------- power supply

QByteArray SupplyNumberText(Extended value) {
    const double v = double(value);
    if (!std::isfinite(v)) return "0";
    // The shortest text of up to 15 significant digits, then written out without an exponent.
    const double rounded = QByteArray::number(v, 'g', 15).toDouble();
    // Zero, negative zero included, must leave here, as its logarithm is minus infinity.
    if (rounded == 0.0) return "0";
    // The power of ten of the first digit: 1 for 12.5, -7 for 1e-7. Below 1 it takes floor, not
    // truncation: log10(0.05) is about -1.3, and its first digit stands at -2.
    const int magnitude = int(std::floor(std::log10(std::fabs(rounded))));
    // Leaves 15 significant digits: 12.5 gets 14 - 1 = 13 decimals, 1e-7 gets 21, and from 1e14 up
    // there are none.
    QByteArray text = QByteArray::number(rounded, 'f', std::max(0, 14 - magnitude));
    // Only zeros after a point may go: 30.0000000000000 becomes 30, while the zeros of a whole
    // number are part of its value.
    if (text.contains('.')) {
        while (text.endsWith('0')) text.chop(1);
        if (text.endsWith('.')) text.chop(1);
    }
    return text;
}

TMotech_LPS305ControlPort::TMotech_LPS305ControlPort() {
    // The order of the addPin calls gives the indices used in MachEsJetzt, from V1+ at 0 to LOW at
    // 10, so a pin put in between shifts them.
    name = tr3("Steuerregister", "Control register", "Registre contôle");
    const Extended volts = SupplyVoltageMax();
    addPin(tr3("Spannung V1(+)", "Voltage V1(+)", "Tension V1(+)"), QStringLiteral("V1+"), 0.0L, volts,
           false);
    addPin(tr3("Spannung V2(-)", "Voltage V2(-)", "Tension V2(-)"), QStringLiteral("V2-"), 0.0L, volts,
           false);
    addPin(tr3("Ausgänge ein/aus", "Output Enable", "Sortie activée"), QStringLiteral("OE"), 0.0L, 5.0L,
           false);
    addPin(tr3("Strom I1", "Current I1", "Courant I1"), QStringLiteral("I1+"), 0.0L, 2.5L, false);
    addPin(tr3("Strom I2", "Current I2", "Courant I2"), QStringLiteral("I2-"), 0.0L, 2.5L, false);
    addPin(tr3("Tracking K1", "Tracking CH1", "Tracking CH1"), QStringLiteral("TR1"), 0.0L, 5.0L, false);
    addPin(tr3("Tracking K2", "Tracking CH2", "Tracking CH2"), QStringLiteral("TR2"), 0.0L, 5.0L, false);
    addPin(tr3("Digitalausgang 3.3 V", "Digital voltage 3.3 V", "Tension digitale 3.3 V"),
           QStringLiteral("VD3"), 0.0L, 5.0L, false);
    addPin(tr3("Digitalausgang 5 V", "Digital voltage 5 V", "Tension digitale 5 V"), QStringLiteral("VD5"),
           0.0L, 5.0L, false);
    addPin(tr3("Signalton ein/aus", "Beeper enable", "Bip activé"), QStringLiteral("BPE"), 0.0L, 5.0L, false);
    addPin(tr3("CC Kompens. ein/aus", "CC output compensation", "Compensation sortie CC"),
           QStringLiteral("LOW"), 0.0L, 5.0L, false);
    setInputFlag(false);
}

void TMotech_LPS305ControlPort::SimStart() {
    TSerialPort::SimStart();
    // Nothing a pin holds equals these: all eight settings go out at the first visit, which
    // comes after the circuit has set the pins. Sent from here, they would carry what the pins
    // held before the run (the voltage the last run ended at, with the output on).
    lastV1 = lastV2 = lastI1 = lastI2 = std::numeric_limits<Extended>::quiet_NaN();
    // The NaN above equals nothing, not even itself; the states run from 0 to 3, so -1 differs
    // from each.
    lastOutput = lastTracking = lastDigital = lastBeeper = lastCompensation = -1;
}

bool TMotech_LPS305ControlPort::Command(const QByteArray& command, int waitMs) {
    SendToComm(portComm.get(), command + '\r');
    return delayMs(waitMs);
}

// Works through the settings in a fixed order. A cut-short wait ends the visit, and changed
// settings not yet reached still differ from their memory, so a later visit sends them. A visit
// that sends everything waits 4 x 100 + 5 x 80 = 800 ms.
void TMotech_LPS305ControlPort::MachEsJetzt() {
    if (!PortOpen(*this)) return;
    auto high = [this](int pin) { return isPinHigh(*pins[size_t(pin)]) ? 1 : 0; };
    // An analogue setting that changed: remembered, then sent with its number.
    auto setting = [this](int pin, Extended& last, const char* command) {
        const Extended value = pins[size_t(pin)]->value;
        if (value == last) return true;
        last = value;
        return Command(command + SupplyNumberText(value), 100);
    };
    if (!setting(0, lastV1, "VSET1 ")) return;
    if (!setting(1, lastV2, "VSET2 ")) return;
    // Both voltages have been dealt with by now, so a switch to on follows its voltage commands.
    const int output = high(2);
    bool switchedOn = false;
    if (output != lastOutput) {
        switchedOn = output == 1;
        lastOutput = output;
        if (!Command(output ? "OUT1" : "OUT0", 80)) return;
    }
    if (!setting(3, lastI1, "ISET1 ")) return;
    if (!setting(4, lastI2, "ISET2 ")) return;
    // TR1 counts 1 and TR2 counts 2. Both high give 3, which sends TRACK0 just as neither does.
    const int tracking = 2 * high(6) + high(5);
    if (tracking != lastTracking) {
        lastTracking = tracking;
        if (!Command(tracking == 1 ? "TRACK1" : tracking == 2 ? "TRACK2" : "TRACK0", 80)) return;
    }
    const int digital = 2 * high(8) + high(7);
    // An OUT1 in this visit sends the digital voltage again even if it is unchanged. Both pins
    // high give 3 and so VDD0.
    if (digital != lastDigital || switchedOn) {
        lastDigital = digital;
        if (!Command(digital == 1 ? "VDD3" : digital == 2 ? "VDD5" : "VDD0", 80)) return;
    }
    const int beeper = high(9);
    if (beeper != lastBeeper) {
        lastBeeper = beeper;
        if (!Command(beeper ? "BEEP1" : "BEEP0", 80)) return;
    }
    const int compensation = high(10);
    if (compensation != lastCompensation) {
        lastCompensation = compensation;
        if (!Command(compensation ? "LOWA1" : "LOWA0", 80)) return;
    }
}

TMotech_LPS305StatusPort::TMotech_LPS305StatusPort() {
    name = tr3("Statusregister", "Status register", "Registre état");
    const Extended volts = SupplyVoltageMax();
    addPin(tr3("Spannung V1(+)", "Voltage V1(+)", "Tension V1(+)"), QStringLiteral("V1+"), 0.0L, volts,
           false);
    addPin(tr3("Spannung V2(-)", "Voltage V2(-)", "Tension V2(-)"), QStringLiteral("V2-"), 0.0L, volts,
           false);
    struct Flag {
        const char* de;
        const char* en;
        const char* fr;
        const char* id;
    };
    // TakeLine relies on this order: after the voltages at pins 0 and 1, these flags are pins 2 to
    // 12.
    static constexpr Flag kFlags[] = {
        {"CC/CV Modus K1", "CC/CV Mode CH1", "CC/CV Mode CH1", "CC1"},
        {"CC/CV Modus K2", "CC/CV Mode CH2", "CC/CV Mode CH2", "CC2"},
        {"Tracking K1", "Tracking CH1", "Tracking CH1", "TR1"},
        {"Tracking K2", "Tracking CH2", "Tracking CH2", "TR2"},
        {"Digitalausgang ein/aus", "Digital output enabled", "Sortie digital activée", "VDE"},
        {"Digitalausgang 3.3 V/5 V", "Digital voltage 3.3 V/5 V", "Tension digitale 3.3 V/5 V", "VD3"},
        {"Ausgang ein/aus", "Output enabled", "Sortie activée", "OE"},
        {"Digital Überlast", "Digital overload", "Surcharge digitale", "DOL"},
        {"Lüfter ein/aus", "Fan on/off", "Ventilateur on/off", "FAN"},
        {"Signalton ein/aus", "Beeper enabled", "Bip activé", "BPE"},
        {"CC Kompens. ein/aus", "CC output compensation", "Compensation sortie CC", "CCC"},
    };
    for (const Flag& f : kFlags) addPin(tr3(f.de, f.en, f.fr), QString::fromLatin1(f.id), 0.0L, 5.0L, false);
    setInputFlag(true);
}

void TMotech_LPS305StatusPort::SimStart() {
    TSerialPort::SimStart();
    awaiting = false;
    received.clear();
    lineFeedOwed = false;
}

void TMotech_LPS305StatusPort::MachEsJetzt() {
    if (!PortOpen(*this)) return;
    static const char* const kQueries[] = {"VOUT1\r", "VOUT2\r", "STATUS\r"};
    SendToComm(portComm.get(), QByteArray(kQueries[query]));
    // A cut-short wait leaves before reading, with the query unchanged, so the next visit asks the
    // same again.
    if (!delayMs(150)) return;
    awaiting = true;
    QByteArray bytes = ReadCommBytes(portComm.get(), kSupplyReadLimit);
    if (const qsizetype nul = bytes.indexOf('\0'); nul >= 0) bytes.truncate(nul);
    // A read that ended right at the carriage return, as in "12.5\r", leaves its line feed to this
    // one, where it would otherwise lead the next line.
    if (lineFeedOwed && bytes.startsWith('\n')) bytes.remove(0, 1);
    if (!bytes.isEmpty()) lineFeedOwed = false;
    AppendKeepingNewest(received, bytes, kSupplyReadLimit);
    // Every complete line goes; the line feed after its carriage return goes with it, also when
    // it comes only with the next read. An unfinished answer stays whole until its end.
    for (qsizetype cr; (cr = received.indexOf('\r')) >= 0;) {
        const QByteArray line = received.left(cr);
        const bool lineFeedHere = cr + 1 < received.size();
        received.remove(0, cr + 1);
        if (lineFeedHere && received.startsWith('\n')) received.remove(0, 1);
        lineFeedOwed = !lineFeedHere;
        // Only the first usable line of a read is taken. TakeLine advances the query, so a second
        // number would otherwise land in the next query's pin.
        if (awaiting && TakeLine(line)) awaiting = false;
    }
    awaiting = false;
}

bool TMotech_LPS305StatusPort::TakeLine(const QByteArray& line) {
    // The acknowledges of the set commands come between the answers.
    if (line.trimmed().isEmpty() || line.contains("ERROR") || line.contains("OK")) return false;
    bool ok = false;
    // The query number is also the pin index: 0 sets V1+, 1 sets V2-. Text that is no number
    // leaves the query as it is.
    if (query < 2) {
        const double volts = line.trimmed().toDouble(&ok);
        if (!ok) return false;
        pins[size_t(query)]->setPinValue(volts);
        query = query + 1;
        return true;
    }
    // The status is a decimal whole number; a voltage such as 12.50 fails here and is not mistaken
    // for it.
    const int word = line.trimmed().toInt(&ok);
    if (!ok) return false;
    const uint16_t w = uint16_t(word);
    auto flag = [this, w](int pin, int bit) { pins[size_t(pin)]->setPinLogic((w >> bit) & 1); };
    flag(2, 0);  // CC1
    flag(3, 1);  // CC2
    // Bits 2 and 3 form one number: 2 sets TR1, 3 sets TR2, and 0 or 1 clears both. Status 73 = 64
    // + 8 + 1 sets OE, TR1 and CC1.
    const int tracking = (w >> 2) & 3;
    pins[4]->setPinLogic(tracking == 2);
    pins[5]->setPinLogic(tracking == 3);
    for (int bit = 4; bit <= 10; ++bit) flag(bit + 2, bit);  // VDE, VD3, OE, DOL, FAN, BPE, CCC
    query = 0;
    return true;
}

TMotech_LPS305::TMotech_LPS305() {
    name = tr3("MOTECH LPS-300 Serie", "MOTECH LPS-300 Series", "Série MOTECH LPS-300");
    clearPorts();
    addPort(std::make_unique<TMotech_LPS305ControlPort>());
    addPort(std::make_unique<TMotech_LPS305StatusPort>());
    rebuildPinList();
    address = 0;
    applyAddress();
}

QString TMotech_LPS305::BiboName() const {
    return tr3("MOTECH LPS\r300 Serie", "MOTECH LPS\r300 Series", "Série 300\rMOTECH LPS");
}

void TMotech_LPS305::closePort() {
    SetInstrumentLine(*SharedComm(), line::k2400, line::kEightBits, line::kNoParity, line::kOneStop);
}

void TMotech_LPS305::SimStart() {
    turn = 0;
    TSerialInstrument::SimStart();
}

void TMotech_LPS305::MachEsJetzt() {
    TIOPort& port = *ports[size_t(turn)];
    if (port.busy) return;
    port.MachEsJetzt();
    // The turn moves only after the visit returns. A step that comes during the port's wait finds
    // the same port busy and leaves; moving it earlier would let the other port send in between.
    turn = turn ? 0 : 1;
}
