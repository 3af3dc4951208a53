#include "hardware/serial/ElvModules.h"

#include "core/services/Language.h"
#include "core/services/props/ByteSequence.h"
#include "core/services/props/PropertyPage.h"
#include "core/services/props/PropertyRows.h"
#include "core/stream/ValueStream.h"
#include "hardware/framework/DriverFrame.h"
#include "hardware/framework/PinEdit.h"
#include "hardware/framework/SerialBytes.h"

namespace {

constexpr char kElvStart = 0x01;
constexpr char kElvEnd = 0x04;
constexpr char kElvEscape = 0x10;
constexpr char kM232Ack = 0x06;
constexpr char kM232End = 0x0D;
constexpr char kIo88Start = 0x02;
constexpr char kIo88End = 0x03;
constexpr char kIo88Escape = 0x05;
// Baud-rate indices of the serial port.
constexpr int kBaud2400 = 4;
constexpr int kBaud9600 = 6;
constexpr int kBaud38400 = 9;
constexpr int kEightBits = 4;
constexpr int kNoParity = 0, kOddParity = 1, kEvenParity = 2;
constexpr int kOneStop = 0, kTwoStops = 2;

// A byte inside a frame of the acknowledged modules: 01h, 04h and 10h (the frame's start, end
// and escape) go as 10h and the byte raised by `raise`.
void AppendElvStuffed(QByteArray& frame, uint8_t byte, uint8_t raise) {
    if (byte == 0x01 || byte == 0x04 || byte == 0x10) {
        frame.append(kElvEscape);
        frame.append(char(uint8_t(byte + raise)));
    } else {
        frame.append(char(byte));
    }
}

// The byte at `at` of a reply, an escape pair taken back; false when the reply ends before it.
bool TakeElvStuffed(const QByteArray& data, qsizetype& at, uint8_t raise, uint8_t& value) {
    if (at >= data.size()) return false;
    const uint8_t c = uint8_t(data[at]);
    if (c != uint8_t(kElvEscape)) {
        value = c;
        ++at;
        return true;
    }
    if (at + 1 >= data.size()) return false;
    const uint8_t next = uint8_t(data[at + 1]);
    value = 0x10;
    for (const uint8_t escaped : {uint8_t(0x01), uint8_t(0x04), uint8_t(0x10)})
        if (next == uint8_t(escaped + raise)) value = escaped;
    at += 2;
    return true;
}

// The last frame of a reply from its start byte on, without its end byte (only what comes
// before it carries data); empty when the reply holds no start byte.
QByteArray ElvReplyData(const QByteArray& reply) {
    const qsizetype start = reply.lastIndexOf(kElvStart);
    if (start < 0) return QByteArray();
    const QByteArray frame = reply.mid(start);
    return frame.endsWith(kElvEnd) ? frame.chopped(1) : frame;
}

QString ElvHexByte(uint8_t byte) {
    return QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// The first `n` characters of the reply are hexadecimal digits.
bool LeadsWithHexDigits(const QByteArray& reply, int n) {
    if (reply.size() < n) return false;
    for (int i = 0; i < n; ++i)
        if (!IsHexDigit(reply[i])) return false;
    return true;
}

// The sixteen pins of a port of the 16-bit box: word " A" k " - Pin " (k + 2) with the id
// `ids` "A" k, then the B pins on pins 15 and up.
void AddPcIoPins(TIOPort& port, const QString& word, const char* ids) {
    port.clearPins();
    for (const auto& [group, firstPin] : {std::pair<char, int>{'A', 2}, std::pair<char, int>{'B', 15}})
        for (int k = 0; k < 8; ++k)
            port.addPin(
                word + QStringLiteral(" %1%2 - Pin %3").arg(QLatin1Char(group)).arg(k).arg(k + firstPin),
                QString::fromLatin1(ids) + QLatin1Char(group) + QString::number(k), 0.0L, 5.0L, false);
}

// The port "`word` 1-8" of the relay card and its pins `word` n with the ids `ids` n.
void AddCsiPins(TIOPort& port, const QString& word, const char* ids) {
    port.name = word + QStringLiteral(" 1-8");
    port.clearPins();
    for (int n = 1; n <= 8; ++n)
        port.addPin(word + QStringLiteral(" %1").arg(n), QString::fromLatin1(ids) + QString::number(n), 0.0L,
                    5.0L, false);
}

}  // namespace

void WriteComByte(ValueWriter& writer, const TSerialInterface& in) {
    writer.WriteRawUInt8(uint8_t(in.comNumber));
}

void ReadComByte(ValueReader& reader, TSerialInterface& in) {
    const uint8_t com = reader.ReadRawUInt8();
    if (com >= kSerialPortTableSize) reader.Fail(QStringLiteral("COM number %1 out of range").arg(com));
    in.SelectComPort(com);
}

void SetModuleLine(TCate& comm, int baud, int dataBits, bool dtr, int parity, int stopBits) {
    try {
        comm.SetBaudRate(baud);
        comm.SetDatabits(dataBits);
        comm.Multimeter = dtr;
        comm.SetParity(parity);
        comm.SetStopbits(stopBits);
    } catch (const ECommError&) {
    }
}

void TElvModule::writeToStream(ValueWriter& writer) const {
    TSerialInterface::writeToStream(writer);
    WriteComByte(writer, *this);
}

void TElvModule::readFromStream(ValueReader& reader) {
    const std::vector<size_t> counts = portPinCounts(*this);
    TSerialInterface::readFromStream(reader);
    expectPortPinCounts(reader, *this, counts);
    ReadComByte(reader, *this);
}

// ---------------------------------------------------------------- acknowledged frames

void TElvAckOutPort::MachEsJetzt() {
    if (waiting) {
        if (ReadCommByte(portComm.get()) == kElvEnd) waiting = false;
        return;
    }
    const uint16_t word = pinsToWord16();
    if (int32_t(word) == lastValue) return;
    lastValue = word;
    SendToComm(portComm.get(), Frame(word));
    waiting = true;
}

void TElvAckInPort::MachEsJetzt() {
    if (!requested) {
        SendToComm(portComm.get(), Request());
        requested = true;
        return;
    }
    const int byte = ReadCommByte(portComm.get());
    if (byte < 0) return;
    // A start byte begins the reply anew (inside a frame it is always stuffed), and what comes
    // before one is noise: the reply holds one frame from its start, so a reply after any noise
    // reads true. An end byte without a start ends nothing.
    if (byte == kElvStart)
        reply.clear();
    else if (reply.isEmpty())
        return;
    // The data stand at the front of the frame: bytes past the bound are dropped.
    if (reply.size() < kElvReplyKeep) reply.append(char(byte));
    if (byte != kElvEnd) return;
    Decode(reply);
    requested = false;
    reply.clear();
}

void TElvAckInterface::MachEsJetzt() {
    if (needsOpenPort_ && !(BoundComm() && BoundComm()->IsOpen())) return;
    if (state == 0) {
        Outputs().MachEsJetzt();
        if (!Outputs().waiting) state = 1;
    } else {
        Inputs().MachEsJetzt();
        if (!Inputs().requested) state = 0;
    }
}

void TElvAckInterface::MakePorts(std::unique_ptr<TElvAckOutPort> outputs,
                                 std::unique_ptr<TElvAckInPort> inputs) {
    clearPorts();
    addPort(std::move(outputs));
    addPort(std::move(inputs));
    rebuildPinList();
    address = 0;
    applyAddress();
}

void TElvAckInterface::closePort() {
    SetModuleLine(*SharedComm(), kBaud38400, kEightBits, false, kOddParity, kTwoStops);
}

// ---------------------------------------------------------------- PC-IO 16

TELVInterfaceDOutPort::TELVInterfaceDOutPort() {
    name = tr3("Digitalausgänge", "Digital outputs", "Sorties digitales");
    AddPcIoPins(*this, Translate(QStringLiteral("Ausgang")), "O");
    setInputFlag(false);
}

QByteArray TELVInterfaceDOutPort::Frame(uint16_t word) const {
    const uint8_t low = uint8_t(word), high = uint8_t(word >> 8);
    QByteArray frame(1, kElvStart);
    frame.append('C');
    AppendElvStuffed(frame, low, 0x80);
    AppendElvStuffed(frame, high, 0x80);
    // 42h is 01h XOR 43h: the check is the XOR over the frame before its end.
    AppendElvStuffed(frame, uint8_t(low ^ high ^ 0x42), 0x80);
    frame.append(kElvEnd);
    return frame;
}

void TELVInterfaceDOutPort::SimStart() {
    TElvAckOutPort::SimStart();
    SendToComm(portComm.get(), QByteArray("\x01SR\x04"));
    waiting = true;
}

TELVInterfaceDInPort::TELVInterfaceDInPort() {
    name = tr3("Digitaleingänge", "Digital inputs", "Entrées digitales");
    AddPcIoPins(*this, Translate(QStringLiteral("Eingang")), "I");
    setInputFlag(true);
}

QByteArray TELVInterfaceDInPort::Request() const {
    return QByteArray(
        "\x01"
        "FG\x04");
}

void TELVInterfaceDInPort::Decode(const QByteArray& reply) {
    // After the start byte come the low and the high byte.
    const QByteArray data = ElvReplyData(reply);
    qsizetype at = 1;
    uint8_t low = 0, high = 0;
    if (!TakeElvStuffed(data, at, 0x80, low) || !TakeElvStuffed(data, at, 0x80, high)) return;
    pinsFromWord16(uint16_t(high << 8 | low));
}

TELVInterface::TELVInterface() {
    name = QStringLiteral("ELV PC-IO Interface");
    MakePorts(std::make_unique<TELVInterfaceDOutPort>(), std::make_unique<TELVInterfaceDInPort>());
    state = 1;
}

void TELVInterface::SimStart() {
    state = 0;
    Inputs().requested = false;
    Inputs().reply.clear();
    Outputs().lastValue = -1;
    TElvAckInterface::SimStart();
}

// ---------------------------------------------------------------- CSI 7002

TCSI7002DOutPort::TCSI7002DOutPort() {
    AddCsiPins(*this, Translate(QStringLiteral("Relais")), "R");
    setInputFlag(false);
}

QByteArray TCSI7002DOutPort::Frame(uint16_t word) const {
    const uint8_t data = uint8_t(word);
    QByteArray frame(1, kElvStart);
    frame.append('A');
    AppendElvStuffed(frame, data, 0x10);
    AppendElvStuffed(frame, uint8_t(data ^ 0x40), 0x10);
    frame.append(kElvEnd);
    return frame;
}

TCSI7002DInPort::TCSI7002DInPort() {
    AddCsiPins(*this, Translate(QStringLiteral("Eingang")), "IN");
    setInputFlag(true);
}

QByteArray TCSI7002DInPort::Request() const {
    return QByteArray(
        "\x01"
        "DE\x04");
}

void TCSI7002DInPort::Decode(const QByteArray& reply) {
    const QByteArray data = ElvReplyData(reply);
    qsizetype at = 1;
    uint8_t inputs = 0;
    if (TakeElvStuffed(data, at, 0x10, inputs)) pinsFromWord16(inputs);
}

TCSI7002::TCSI7002() {
    name = QStringLiteral("ELV-CSI 7002");
    MakePorts(std::make_unique<TCSI7002DOutPort>(), std::make_unique<TCSI7002DInPort>());
    state = 0;
    // Without a port the frame goes nowhere, and the card waits for its acknowledge.
    needsOpenPort_ = false;
}

void TCSI7002::SimStart() {
    TElvAckInterface::SimStart();
    resetPins();
}

void TCSI7002::resetPins() {
    Outputs().waiting = false;
    Outputs().lastValue = -1;
    Inputs().requested = false;
    Inputs().reply.clear();
    state = 0;
}

// ---------------------------------------------------------------- M232

void TM232Port::SendCommand(const QByteArray& command) {
    if (portComm) portComm->PurgeRx();
    SendToComm(portComm.get(), command);
}

TM232DOutPort::TM232DOutPort() {
    name = tr3("Digitalausgänge", "Digital outputs", "Sorties digitales");
    setInputFlag(false);
}

uint8_t TM232DOutPort::LineByte() const {
    uint8_t byte = 0xFF;
    size_t next = 0;
    for (int line = 0; line < 8; ++line) {
        if (directions[size_t(line)]) continue;
        if (next < pins.size() && !isPinHigh(*pins[next])) byte &= uint8_t(~(1u << line));
        ++next;
    }
    return byte;
}

void TM232DOutPort::MachEsJetzt() {
    if (awaiting) {
        if (ReadCommByte(portComm.get()) == kM232Ack) awaiting = false;
        return;
    }
    awaiting = true;
    // Sent on every visit: the module takes the byte as an acknowledged command each time.
    SendCommand(QByteArray(1, kElvStart) + 'W' + ElvHexByte(LineByte()).toLatin1() + kM232End);
}

TM232DInPort::TM232DInPort() {
    name = tr3("Digitaleingänge", "Digital inputs", "Entrées digitales");
    setInputFlag(true);
}

void TM232DInPort::MachEsJetzt() {
    if (!awaiting) {
        awaiting = true;
        SendCommand(QByteArray(1, kElvStart) + 'w' + kM232End);
        reply.clear();
        return;
    }
    const int byte = ReadCommByte(portComm.get());
    if (byte < 0) return;
    AppendKeepingNewest(reply, char(byte), kElvReplyKeep);
    if (byte != kM232Ack) return;
    awaiting = false;
    // Two hexadecimal digits, then the acknowledge; anything else gives no value.
    if (!LeadsWithHexDigits(reply, 2)) return;
    const int bits = hexTextToByte(QString::fromLatin1(reply.left(2)));
    size_t next = 0;
    for (int line = 0; line < 8; ++line) {
        if (!directions[size_t(line)]) continue;
        if (next < pins.size()) pins[next]->setPinLogic((bits >> line) & 1);
        ++next;
    }
}

TM232AInPort::TM232AInPort() {
    name = tr3("Analogeingänge", "Analogue inputs", "Entrées analogiques");
    const QString analog = tr3("Analog ", "Analogue ", "Analogique ");
    for (int k = 0; k < 6; ++k) {
        TPin& pin = addPin(analog + QStringLiteral("%1-Pin %2").arg(k).arg(k + 1),
                           QStringLiteral("AN%1").arg(k), 0.0L, 5.0L, true);
        pin.rawMax = 1024;
    }
    setInputFlag(true);
}

void TM232AInPort::SimStart() {
    TM232Port::SimStart();
    channel = 0;
    awaiting = false;
    // The module's mode; nobody waits for its acknowledge.
    SendToComm(portComm.get(), QByteArray("\x01M0\r"));
}

void TM232AInPort::MachEsJetzt() {
    if (!awaiting) {
        awaiting = true;
        SendCommand(QByteArray(1, kElvStart) + 'a' + char('0' + channel) + kM232End);
        reply.clear();
        return;
    }
    const int byte = ReadCommByte(portComm.get());
    if (byte < 0) return;
    AppendKeepingNewest(reply, char(byte), kElvReplyKeep);
    if (byte != kM232Ack) return;
    awaiting = false;
    // Three hexadecimal digits (0..3FF), then the acknowledge; anything else gives no value.
    if (LeadsWithHexDigits(reply, 3) && size_t(channel) < pins.size()) {
        const int high = hexTextToByte(QString::fromLatin1(reply.left(1)));
        const int low = hexTextToByte(QString::fromLatin1(reply.mid(1, 2)));
        rawToValue(*pins[size_t(channel)], uint16_t(high * 256 + low));
    }
    channel = (channel + 1) % 6;
}

TM232::TM232() {
    name = QStringLiteral("M232-Interface");
    directions.fill(true);
    clearPorts();
    addPort(std::make_unique<TM232DOutPort>());
    addPort(std::make_unique<TM232DInPort>());
    addPort(std::make_unique<TM232AInPort>());
    RebuildLines(directions);
    address = 0;
    applyAddress();
    state = 1;
}

void TM232::RebuildLines(const M232Directions& lines) {
    TM232DOutPort& out = Outputs();
    TM232DInPort& in = Inputs();
    out.clearPins();
    in.clearPins();
    for (int line = 0; line < 8; ++line) {
        TIOPort& port = lines[size_t(line)] ? static_cast<TIOPort&>(in) : static_cast<TIOPort&>(out);
        port.addPin(QStringLiteral("Digital I/O %1").arg(line), QStringLiteral("I0%1").arg(line), 0.0L, 5.0L,
                    false);
    }
    out.setInputFlag(false);
    in.setInputFlag(true);
    rebuildPinList();
}

void TM232::MachEsJetzt() {
    if (!(BoundComm() && BoundComm()->IsOpen())) return;
    TM232Port* served = nullptr;
    switch (state) {
        case 0:
            served = &Outputs();
            break;
        case 1:
            served = &Inputs();
            break;
        default:
            served = &Analog();
            break;
    }
    served->MachEsJetzt();
    if (!served->awaiting) state = (state + 1) % 3;
}

void TM232::SimStart() {
    TSerialInterface::SimStart();
    Outputs().directions = directions;
    Inputs().directions = directions;
    resetPins();
}

void TM232::resetPins() {
    state = 0;
    Inputs().awaiting = false;
    Analog().awaiting = false;
}

void TM232::closePort() {
    SetModuleLine(*SharedComm(), kBaud2400, kEightBits, false, kNoParity, kOneStop);
}

void TM232::getKonfigData() {
    TSerialInterface::getKonfigData();
    linesShown_ = false;
    if (!konfigDialog || runtimeModeAtConfig || runningAtConfig) return;
    linesShown_ = true;
    PropertyPage& page = *konfigDialog;
    const QString digital = Translate(QStringLiteral("Digital"));
    const QStringList items = {Translate(QStringLiteral("Eingang")), Translate(QStringLiteral("Ausgang"))};
    page.AddCaption(QStringLiteral("I/O (") + digital + QLatin1Char(')'));
    std::array<TComboProp*, 8> rows{};
    for (int line = 0; line < 8; ++line) {
        edited_[size_t(line)] = directions[size_t(line)] ? 0 : 1;
        rows[size_t(line)] =
            &page.AddCombo(digital + QStringLiteral(" %1").arg(line), edited_[size_t(line)], items, 130);
    }
    // Each row moves its line at once, so that the pin editor shows the ports as they will be.
    for (TComboProp* row : rows) {
        row->OnChange = [this, rows](TProp&) {
            M232Directions shown{};
            for (size_t line = 0; line < 8; ++line) shown[line] = rows[line]->ItemIndex != 1;
            RebuildLines(shown);
            SetPinEditorPorts(*this);
        };
    }
}

void TM232::applyKonfig() {
    TSerialInterface::applyKonfig();
    if (!linesShown_) return;
    linesShown_ = false;
    for (size_t line = 0; line < 8; ++line) directions[line] = edited_[line] != 1;
    RebuildLines(directions);
}

void TM232::writeToStream(ValueWriter& writer) const {
    TElvModule::writeToStream(writer);
    for (const bool input : directions) writer.WriteBoolean(input);
}

void TM232::readFromStream(ValueReader& reader) {
    TSerialInterface::readFromStream(reader);
    ReadComByte(reader, *this);
    for (bool& input : directions) input = reader.ReadBoolean();
    // The lines' pins must lie where the directions put them: the steps reach them by order.
    size_t inputs = 0;
    for (const bool input : directions) inputs += input ? 1 : 0;
    expectPortPinCounts(reader, *this, {8 - inputs, inputs, 6});
}

// ---------------------------------------------------------------- IO88

namespace {

void AppendIo88Stuffed(QByteArray& frame, uint8_t byte) {
    if (byte == 0x02 || byte == 0x03 || byte == 0x05) {
        frame.append(kIo88Escape);
        frame.append(char(byte + 0x10));
    } else {
        frame.append(char(byte));
    }
}

}  // namespace

TIO88DOutPort::TIO88DOutPort() {
    name = tr3("Digitalausgänge", "Digital outputs", "Sorties digitales");
    clearPins();
    const QString output = Translate(QStringLiteral("Ausgang"));
    for (int k = 0; k < 8; ++k)
        addPin(output + QStringLiteral(" %1").arg(k), QStringLiteral("DO%1").arg(k), 0.0L, 5.0L, false);
    setInputFlag(false);
}

void TIO88DOutPort::SimStart() {
    TSerialDOutPort::SimStart();
    lastByte = -1;
}

void TIO88DOutPort::MachEsJetzt() {
    if (!portComm || !portComm->IsOpen()) return;
    const uint8_t byte = uint8_t(pinsToWord16());
    if (byte != lastByte) {
        QByteArray frame(1, kIo88Start);
        frame.append('o');
        AppendIo88Stuffed(frame, byte);
        frame.append(kIo88End);
        SendToComm(portComm.get(), frame);
        lastByte = byte;
    }
    // The box needs the pause after each visit; the circuit keeps stepping meanwhile.
    delayMs(10);
}

TIO88DInPort::TIO88DInPort() {
    name = tr3("Digitaleingänge", "Digital inputs", "Entrées digitales");
    clearPins();
    const QString input = Translate(QStringLiteral("Eingang"));
    for (int k = 0; k < 8; ++k)
        addPin(input + QStringLiteral(" %1").arg(k), QStringLiteral("DI%1").arg(k), 0.0L, 5.0L, false);
    setInputFlag(true);
}

void TIO88DInPort::MachEsJetzt() {
    if (!portComm || !portComm->IsOpen()) return;
    SendToComm(portComm.get(), QByteArray("\x02I\x03"));
    if (!delayMs(10)) return;
    for (const char byte : ReadCommBytes(portComm.get(), 4096)) Take(uint8_t(byte));
}

void TIO88DInPort::SimStart() {
    TSerialDInPort::SimStart();
    head_.clear();
    length_ = 0;
}

void TIO88DInPort::Take(uint8_t byte) {
    // A reply is 02h "I", its byte (or 05h and the byte raised by 10h), 03h; only its first four
    // bytes are read, so only those are kept.
    if (head_.size() < 4) head_.append(char(byte));
    ++length_;
    if (byte != uint8_t(kIo88End)) return;
    const QByteArray reply = head_;
    const int length = length_;
    head_.clear();
    length_ = 0;
    // Without its byte (or the byte after an escape) before the end a reply gives no value.
    if (length < 4 || reply[0] != kIo88Start || reply[1] != 'I') return;
    uint8_t value = uint8_t(reply[2]);
    if (value == uint8_t(kIo88Escape)) {
        if (length < 5) return;
        const uint8_t escaped = uint8_t(reply[3]);
        value = escaped == 0x12 ? 2 : escaped == 0x13 ? 3 : escaped == 0x15 ? 5 : 0;
    }
    pinsFromWord16(value);
}

TIO88::TIO88() {
    name = QStringLiteral("ELV-IO88");
    clearPorts();
    addPort(std::make_unique<TIO88DOutPort>());
    addPort(std::make_unique<TIO88DInPort>());
    rebuildPinList();
    address = 0;
    applyAddress();
}

void TIO88::MachEsJetzt() {
    // A port inside its pause is not served again from the steps the pause runs.
    if (ports[0]->busy || ports[1]->busy) return;
    TIOPort& port = *ports[inputsNext ? 1 : 0];
    inputsNext = !inputsNext;
    port.MachEsJetzt();
}

void TIO88::SimStart() {
    TSerialInterface::SimStart();
    TSerialInterface::resetPins();
    closePort();
}

void TIO88::closePort() {
    SetModuleLine(*SharedComm(), kBaud9600, kEightBits, false, kEvenParity, kOneStop);
}

// ---------------------------------------------------------------- SLA1

namespace {
constexpr char kSlaStart = 0x02;
constexpr char kSlaEnd = 0x03;
constexpr uint8_t kSlaEscape = 0x10;
// Start, channel, two unused bytes and the reading's four bytes.
constexpr int kSlaFrameHead = 8;
}  // namespace

TELV_SLA1DInPort::TELV_SLA1DInPort() {
    name = tr3("Digitaleingänge", "Digital inputs", "Entrées digitales");
    clearPins();
    const QString input = tr3("Eingang ", "Input ", "Entrée ");
    for (int n = 1; n <= 4; ++n)
        addPin(input + QString::number(n), QStringLiteral("SL%1").arg(n), 0.0L, 5.0L, false);
    setInputFlag(true);
}

void TELV_SLA1DInPort::MachEsJetzt() {
    for (const char byte : ReadCommBytes(portComm.get(), 4096)) Take(uint8_t(byte));
}

void TELV_SLA1DInPort::SimStart() {
    TSerialDInPort::SimStart();
    head_.clear();
    length_ = 0;
    escaped_ = false;
}

void TELV_SLA1DInPort::Take(uint8_t byte) {
    // 10h makes the byte after it data (also a 10h or a 03h); a 10h that is data starts no escape.
    const bool data = escaped_;
    escaped_ = false;
    if (byte == kSlaEscape && !data) {
        escaped_ = true;
        return;
    }
    if (head_.size() < kSlaFrameHead) head_.append(char(byte));
    ++length_;
    if (byte != uint8_t(kSlaEnd) || data) return;
    const QByteArray frame = head_;
    const int length = length_;
    head_.clear();
    length_ = 0;
    // The reading needs the whole head before the end byte.
    if (length <= kSlaFrameHead || frame[0] != kSlaStart) return;
    const uint8_t channel = uint8_t(frame[1]);
    if (channel > 3 || channel >= pins.size()) return;
    const uint32_t raw = uint32_t(uint8_t(frame[4])) | uint32_t(uint8_t(frame[5])) << 8 |
                         uint32_t(uint8_t(frame[6])) << 16 | uint32_t(uint8_t(frame[7])) << 24;
    pins[channel]->setPinValue(Extended(int32_t(raw)) / 100.0L);
}

TELV_SLA1::TELV_SLA1() {
    name = QStringLiteral("ELV SLA1");
    clearPorts();
    addPort(std::make_unique<TELV_SLA1DInPort>());
    rebuildPinList();
    address = 0;
    applyAddress();
}

void TELV_SLA1::closePort() {
    SetModuleLine(*SharedComm(), kBaud9600, kEightBits, true, kNoParity, kOneStop);
}

void TELV_SLA1::getKonfigData() {
    if (konfigDialog) konfigDialog->AddCaption(QStringLiteral("BAUDRATE => 9600"));
    TSerialInterface::getKonfigData();
}
