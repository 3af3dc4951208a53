/*
 * Polls a serial motor and input interface, alone or with an extension: an exchange sends a
 * command byte with the motor states and, if enough bytes are waiting, takes one reply with
 * digital inputs and a single analogue reading. MachEsJetzt paces the exchanges, Command builds
 * what goes out and TakeReply spreads what came in over the ports. Two command bytes alternate,
 * and the one chosen last, kept in the command port, decides which analogue pin a reading goes to.
 * Nothing waits for a reply, so the bytes read can answer an earlier command, and a run has to
 * start with an empty receive queue.
 */
#include "hardware/serial/FtIntelligent.h"

#include "core/services/Language.h"
#include "platform/Clock.h"

namespace {

constexpr int kFtBaudIndex = 6;  // 9600 Bd
// Exchanges closer than this are not made.
constexpr uint32_t kFtExchangeMs = 20;

constexpr TFT_Intelligent::Protocol kFtAlone{0xC9, 0xC5, 3, 2};
// The read threshold equals the reply length here, so a 4-byte reply stays queued until a fifth
// byte arrives. With prompt replies, the answer to CAh is read two exchanges later, when CAh is
// the current command again. Changing the threshold shifts this pairing and would swap EX and EY.
constexpr TFT_Intelligent::Protocol kFtWithExtension{0xCA, 0xC6, 4, 4};

}  // namespace

// ---------------------------------------------------------------- ports

TFT_IntelligentDOutPort::TFT_IntelligentDOutPort() {
    name = tr3("Motorausgänge", "Motor outputs", "Sorties moteurs");
    for (int n = 1; n <= 4; ++n) {
        const QString motor = QStringLiteral("Motor %1").arg(n);
        addPin(motor + tr3(" links", " left", " gauche"), QStringLiteral("M%1L").arg(n), 0.0L, 5.0L, false);
        addPin(motor + tr3(" rechts", " right", " droite"), QStringLiteral("M%1R").arg(n), 0.0L, 5.0L, false);
    }
    setInputFlag(false);
}

TFT_IntelligentDInPort::TFT_IntelligentDInPort() {
    name = tr3("Digital-Eingänge", "Digital inputs", "Entrées digitales");
    MakeInputPins(1);
}

// Clears first because the extension's port derives from the plain one, whose constructor has
// already made E1 to E8; called with 9, this leaves E9 to E16 alone.
void TFT_IntelligentDInPort::MakeInputPins(int first) {
    clearPins();
    for (int n = first; n < first + 8; ++n)
        addPin(tr3("Digitaleingang E", "Digital input E", "Entrée digitale E") + QString::number(n),
               QStringLiteral("E%1").arg(n), 0.0L, 5.0L, false);
    setInputFlag(true);
}

TFT_IntelligentAInPort::TFT_IntelligentAInPort() {
    name = tr3("Analog-Eingänge", "Analogue inputs", "Entrées analogiques");
    for (const char* input : {"EX", "EY"}) {
        TPin& pin =
            addPin(tr3("Analog ", "Analogue ", "Analogique ") + QLatin1String(input) + QStringLiteral(" [%]"),
                   QLatin1String(input), 0.0L, 100.0L, true);
        pin.rawMin = 0;
        pin.rawMax = 1024;
    }
    setInputFlag(true);
}

void TFT_IntelligentAInPort::SetReading(uint8_t command, uint16_t value) {
    commandByte = command;
    reading = value;
    // The command is the one chosen in this exchange, not necessarily the one answered. For the
    // interface alone, a reply to C9h that arrives between exchanges is read after C5h went out,
    // and so lands on index 1, EY.
    const size_t k = command == 0xC5 || command == 0xCA ? 1 : 0;
    if (k < pins.size()) rawToValue(*pins[k], value);
}

TFT_IntelligentExtensionDInPort::TFT_IntelligentExtensionDInPort() {
    name = tr3("Digitaleingänge (Extension)", "Digital inputs (Extension)", "Entrées digitales (Extension)");
    MakeInputPins(9);
}

TFT_IntelligentExtensionDOutPort::TFT_IntelligentExtensionDOutPort() {
    name = tr3("Motorausgänge (Extension)", "Motor outputs (Extension)", "Sorties moteurs (Extension)");
    // The French names of these four motors carry the English directions.
    clearPins();
    for (int n = 5; n <= 8; ++n) {
        const QString motor = tr3("Motor ", "Motor ", "Moteur ") + QString::number(n);
        addPin(motor + tr3(" links", " left", " left"), QStringLiteral("M%1L").arg(n), 0.0L, 5.0L, false);
        addPin(motor + tr3(" rechts", " right", " right"), QStringLiteral("M%1R").arg(n), 0.0L, 5.0L, false);
    }
    setInputFlag(false);
    commandByte = 0xC6;
}

// ---------------------------------------------------------------- interface alone

TFT_Intelligent::TFT_Intelligent() : TFT_Intelligent(kFtAlone) {
    name = QStringLiteral("ft-Intelligent Interface");
}

TFT_Intelligent::TFT_Intelligent(const Protocol& protocol) : protocol_(protocol) {
    motors_ = &addPort(std::make_unique<TFT_IntelligentDOutPort>());
    inputs_ = &addPort(std::make_unique<TFT_IntelligentDInPort>());
    analog_ = &addPort(std::make_unique<TFT_IntelligentAInPort>());
    rebuildPinList();
    applyAddress();
}

void TFT_Intelligent::closePort() {
    TCate& comm = *SharedComm();
    comm.SetPort(NoPort);
    SetPlainByteLine(comm, kFtBaudIndex);
}

void TFT_Intelligent::SimStart() {
    // The line is opened afresh and what waits in it is dropped, so that the first reply read
    // is the answer to this run's first command.
    resetPins();
    TSerialInterface::SimStart();
}

QByteArray TFT_Intelligent::Command(uint8_t commandByte) {
    QByteArray command;
    command.append(char(commandByte));
    command.append(char(motors_->MotorByte()));
    return command;
}

void TFT_Intelligent::TakeReply(const uint8_t* reply) {
    inputs_->pinsFromWord16(reply[0]);
    inputs_->reading = uint16_t(reply[1] * 256 + reply[2]);
    analog_->SetReading(CommandPort().commandByte, inputs_->reading);
}

void TFT_Intelligent::MachEsJetzt() {
    const std::shared_ptr<TCate>& comm = BoundComm();
    if (!comm || !comm->IsOpen()) return;
    const uint32_t now = CurrentClock().TickCount();
    // The unsigned difference survives the wrap of the tick counter: from FFFFFFF6h to 5 it is 15,
    // still too early.
    if (uint32_t(now - lastExchange) <= kFtExchangeMs) return;
    // Set before the exchange, so one that fails or sends nothing also uses up its interval.
    lastExchange = now;
    try {
        // A command still on its way out: this exchange sends none, but a reply is read.
        if (comm->CommOutQueue() == 0) {
            TFT_IntelligentDOutPort& port = CommandPort();
            // Any value other than the first command leads to the first, so the alternation needs
            // no special start value.
            port.commandByte =
                port.commandByte == protocol_.firstCommand ? protocol_.secondCommand : protocol_.firstCommand;
            const QByteArray command = Command(port.commandByte);
            comm->CommWrite(command.constData(), int(command.size()));
        }
        if (comm->CommInQueue() > protocol_.readAbove) {
            uint8_t reply[4] = {};
            // A short read changes no pins.
            if (comm->CommRead(reinterpret_cast<char*>(reply), protocol_.replyBytes) == protocol_.replyBytes)
                TakeReply(reply);
        }
    } catch (const ECommError&) {
        // The line went away: no more exchanges until it is opened again.
    }
}

void TFT_Intelligent::writeToStream(ValueWriter& writer) const {
    WriteRecordWithRawCom(*this, writer);
}

void TFT_Intelligent::readFromStream(ValueReader& reader) {
    ReadRecordWithRawCom(*this, reader);
}

// ---------------------------------------------------------------- with the extension

TFT_IntelligentExtension::TFT_IntelligentExtension() : TFT_Intelligent(kFtWithExtension) {
    name = QStringLiteral("ft-Interface + Extension");
    extMotors_ = &addPort(std::make_unique<TFT_IntelligentExtensionDOutPort>());
    extInputs_ = &addPort(std::make_unique<TFT_IntelligentExtensionDInPort>());
    // The analogue inputs come last, after the extension's ports.
    std::swap(ports[2], ports[4]);
    rebuildPinList();
    applyAddress();
}

QByteArray TFT_IntelligentExtension::Command(uint8_t commandByte) {
    extMotors_->baseMotorByte = motors_->MotorByte();
    QByteArray command;
    command.append(char(commandByte));
    command.append(char(extMotors_->baseMotorByte));
    command.append(char(extMotors_->MotorByte()));
    return command;
}

void TFT_IntelligentExtension::TakeReply(const uint8_t* reply) {
    extInputs_->firstInputByte = reply[0];
    inputs_->pinsFromWord16(reply[0]);
    extInputs_->pinsFromWord16(reply[1]);
    // The high byte comes first: 02h 10h gives 528.
    extInputs_->reading = uint16_t(reply[2] * 256 + reply[3]);
    analog_->SetReading(CommandPort().commandByte, extInputs_->reading);
}
