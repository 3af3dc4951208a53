/*
 * Runs the step-by-step exchange with two school interfaces and turns their reply bytes into pin
 * values. A step sends what the line allows, then takes at most one byte from it. A reply does not
 * say which input it belongs to, so the order of asking decides: `asked` names the port, the
 * port's own toggle or channel names the pin, and these move on only when a byte is taken. The
 * step and reset methods find the ports by their index, so they depend on the order in which the
 * constructors add them. SimStart opens the line first and resets afterwards.
 */
#include "hardware/serial/SchoolInterfaces.h"

#include "core/services/Language.h"
#include "hardware/framework/SerialBytes.h"

namespace {

QString DigitalOutputsName() {
    return tr3("Digitalausgänge", "Digital outputs", "Sorties digitales");
}
QString DigitalInputsName() {
    return tr3("Digitaleingänge", "Digital inputs", "Entrées digitales");
}
QString AnalogueInputsName() {
    return tr3("Analogeingänge", "Analogue inputs", "Entrées analogiques");
}

// The data is appended as a single character, so a 0 is kept as a byte of its own:
// CommandByte(0x10, 0) gives the two bytes 10h 00h.
QByteArray CommandByte(char command, uint8_t data) {
    QByteArray bytes(1, command);
    bytes.append(char(data));
    return bytes;
}

// Both interfaces: 19200 Bd, 8 data bits, no parity, two stop bits.
void SetSchoolLine(TCate& comm) {
    SetInstrumentLine(comm, line::k19200, line::kEightBits, line::kNoParity, line::kTwoStops);
}

}  // namespace

// The flag rises with the request and falls in TakeReply or at a reset, so calling this in every
// step does not repeat a request that is still open.
void TAskedInPort::Ask() {
    if (pending) return;
    SendToComm(portComm.get(), QByteArray(1, Request()));
    pending = true;
}

// ---------------------------------------------------------------- CompuLAB

TCompuLabDOutPort::TCompuLabDOutPort() {
    name = DigitalOutputsName();
}

// The cast keeps the low eight bits of the pin word, one for each digital output.
void TCompuLabDOutPort::Write() {
    SendToComm(portComm.get(), CommandByte('H', uint8_t(pinsToWord16())));
}

TCompuLabDInPort::TCompuLabDInPort() {
    name = DigitalInputsName();
    for (int i = 0; i < 8; ++i)
        addPin(QStringLiteral("Bit %1").arg(i), QStringLiteral("DI%1").arg(i), 0.0L, 5.0L, false);
    setInputFlag(true);
}

void TCompuLabDInPort::TakeReply(uint8_t byte) {
    pinsFromWord16(byte);
    pending = false;
}

TCompuLabAInPort::TCompuLabAInPort() {
    name = AnalogueInputsName();
    addPin(tr3("Analog A", "Analogue A", "Analogique A"), QStringLiteral("AIA"), 0.0L, 5.0L, true);
    addPin(tr3("Analog B", "Analogue B", "Analogique B"), QStringLiteral("AIB"), 0.0L, 5.0L, true);
    setInputFlag(true);
}

// The toggle also chose the request character, so it may flip only after the byte is stored. It
// begins at 0: the first reply goes to pins[1] (channel B), the next to pins[0] (channel A).
void TCompuLabAInPort::TakeReply(uint8_t byte) {
    rawToValue(*pins[toggle ? 0 : 1], byte);
    toggle = toggle ? 0 : 1;
    pending = false;
}

// The order of the ports is fixed: MachEsJetzt casts ports[0] to the output port, and `asked` and
// resetPins reach the input ports as 1 and 2.
TCompuLab::TCompuLab() {
    name = QStringLiteral("CompuLAB-Interface");
    clearPorts();
    addPort(std::make_unique<TCompuLabDOutPort>());
    addPort(std::make_unique<TCompuLabDInPort>());
    addPort(std::make_unique<TCompuLabAInPort>());
    rebuildPinList();
    address = 0;
    applyAddress();
}

void TCompuLab::closePort() {
    SetSchoolLine(*SharedComm());
}

// Drops an open request: with the flag left set and no reply to come, the step would never ask
// again. The analogue toggle stays as it is, because request and pin both follow it.
void TCompuLab::resetPins() {
    asked = 1;
    for (int k : {1, 2}) static_cast<TAskedInPort&>(*ports[size_t(k)]).pending = false;
    TSerialInterface::resetPins();
}

void TCompuLab::SimStart() {
    TSerialInterface::SimStart();
    // After the line is open, so that the reset drains what waits on it.
    resetPins();
}

void TCompuLab::MachEsJetzt() {
    if (!LineOpen()) return;
    TCate& comm = *BoundComm();
    auto& in = static_cast<TAskedInPort&>(*ports[size_t(asked)]);
    // Waiting for an empty transmit queue keeps commands from piling up when steps come faster
    // than the line can send them.
    if (comm.CommOutQueue() == 0 && !in.pending) {
        static_cast<TCompuLabDOutPort&>(*ports[0]).Write();
        in.Ask();
    }
    // A negative result means that no byte has arrived; `asked` stays, and the next step looks
    // again.
    const int byte = ReadCommByte(&comm);
    if (byte < 0) return;
    in.TakeReply(uint8_t(byte));
    asked = asked == 1 ? 2 : 1;
}

// ---------------------------------------------------------------- SIOS

TSiosDOutPort::TSiosDOutPort() {
    name = DigitalOutputsName();
}

void TSiosDOutPort::Write() {
    SendToComm(portComm.get(), CommandByte(0x10, uint8_t(pinsToWord16())));
}

void TSiosDOutPort::resetPins() {
    SendToComm(portComm.get(), CommandByte(0x10, 0));
}

TSiosAOutPort::TSiosAOutPort() {
    name = tr3("Analogausgänge", "Analogue outputs", "Sorties analogiques");
    addPin(tr3("Analog Ausgang A", "Analogue output A", "Sortie analogique A"), QStringLiteral("AOA"), 0.0L,
           5.0L, true);
    addPin(tr3("Analog Ausgang B", "Analogue output B", "Sortie analogique B"), QStringLiteral("AOB"), 0.0L,
           5.0L, true);
    setInputFlag(false);
}

void TSiosAOutPort::Write() {
    SendToComm(portComm.get(), toggle ? CommandByte(0x40, uint8_t(valueToRaw(*pins[0])))
                                      : CommandByte(0x41, uint8_t(valueToRaw(*pins[1]))));
    toggle = toggle ? 0 : 1;
}

// Four bytes in one go, 40h 00h 41h 00h. The toggle is not touched, so Write goes on with the
// output whose turn it was.
void TSiosAOutPort::resetPins() {
    SendToComm(portComm.get(), CommandByte(0x40, 0) + CommandByte(0x41, 0));
}

TSiosDInPort::TSiosDInPort() {
    name = DigitalInputsName();
    for (int i = 0; i < 8; ++i)
        addPin(QStringLiteral("Bit %1").arg(i), QStringLiteral("DI%1").arg(i), 0.0L, 5.0L, false);
    setInputFlag(true);
}

void TSiosDInPort::TakeReply(uint8_t byte) {
    pinsFromWord16(byte);
    pending = false;
}

void TSiosDInPort::resetPins() {
    pending = false;
    TIOPort::resetPins();
}

TSiosAInPort::TSiosAInPort() {
    name = AnalogueInputsName();
    const char* const letters = "ABCD";
    for (int c = 0; c < 4; ++c) {
        const QChar letter = QLatin1Char(letters[c]);
        addPin(tr3("Analogeingang ", "Analogue input ", "Entrée analogique ") + letter,
               QStringLiteral("AI") + letter, 0.0L, c < 2 ? 5.0L : 2.5L, true);
    }
    setInputFlag(true);
}

// `channel` is both the request and the pin index. With channel 2 the request was "2" and the byte
// goes to pin C with its 2.5 V range; after channel 3 the count returns to 0.
void TSiosAInPort::TakeReply(uint8_t byte) {
    rawToValue(*pins[size_t(channel)], byte);
    channel = (channel + 1) % 4;
    pending = false;
}

void TSiosAInPort::resetPins() {
    pending = false;
    TIOPort::resetPins();
}

TSios::TSios() {
    name = QStringLiteral("SIOS-Interface");
    clearPorts();
    addPort(std::make_unique<TSiosDOutPort>());
    addPort(std::make_unique<TSiosAOutPort>());
    addPort(std::make_unique<TSiosDInPort>());
    addPort(std::make_unique<TSiosAInPort>());
    rebuildPinList();
    address = 0;
    // The ports get the shared line at the first reset or start.
}

void TSios::closePort() {
    SetSchoolLine(*SharedComm());
}

// The round begins again with the digital inputs and the digital outputs; the analogue ports keep
// their own toggle and channel.
void TSios::resetPins() {
    asked = 2;
    outputTurn = 0;
    for (int k : {2, 3}) static_cast<TAskedInPort&>(*ports[size_t(k)]).pending = false;
    // Reopens and drains the line, then the ports' resets write the outputs off.
    TSerialInterface::resetPins();
}

void TSios::SimStart() {
    TSerialInterface::SimStart();
    // After the line is open: the outputs' reset commands must reach the device.
    resetPins();
}

void TSios::MachEsJetzt() {
    if (!LineOpen()) return;
    TCate& comm = *BoundComm();
    auto& in = static_cast<TAskedInPort&>(*ports[size_t(asked)]);
    if (comm.CommOutQueue() == 0) {
        // While a reply is awaited neither an output command nor a request goes out. Each request
        // is preceded by one output port only, not by both.
        if (!in.pending) {
            if (outputTurn == 0)
                static_cast<TSiosDOutPort&>(*ports[0]).Write();
            else
                static_cast<TSiosAOutPort&>(*ports[1]).Write();
            in.Ask();
        }
        outputTurn = outputTurn ? 0 : 1;
    }
    const int byte = ReadCommByte(&comm);
    if (byte < 0) return;
    in.TakeReply(uint8_t(byte));
    asked = asked == 2 ? 3 : 2;
}
