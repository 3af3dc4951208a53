/*
 * Implements the serial elements as one component, TComInterface, whose kind decides which single
 * port it owns. Send ports turn their pins into bytes through Payload, and SendStep writes these
 * between a prefix and a suffix at a falling edge of the send pin. Receive ports are armed by a
 * falling edge at a clock input that belongs to the component, show busy on their last pin, and
 * take queued bytes in later steps until their item is complete. Texts for frame and sync are
 * stored beside the bytes parsed from them, so a changed text takes effect only after SetFrame or
 * SetSyncString. When a record is read, the kind comes first, because it makes the port that the
 * rest of the record fills.
 */
#include "hardware/serial/ComElements.h"

#include "core/services/Conversions.h"
#include "core/services/Language.h"
#include "core/services/props/ByteSequence.h"
#include "core/services/props/ByteSequenceTable.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "core/stream/ValueStream.h"
#include "hardware/framework/DriverFrame.h"
#include "hardware/framework/SerialBytes.h"
#include "platform/Cp1252.h"

namespace {

// Number pins carry any value a circuit computes.
constexpr Extended kComValueMin = -1e99L;
constexpr Extended kComValueMax = 1e99L;

// Parses into a fixed buffer and copies out at most `limit` bytes, so a longer sequence is cut,
// not refused.
QByteArray ComSequenceBytes(const QString& text, int limit) {
    ByteSequenceBuffer buffer{};
    const int n = std::min(parseByteSequence(text, buffer), limit);
    return QByteArray(reinterpret_cast<const char*>(buffer.data()), n);
}

QString ComBusyDescription(bool byte) {
    return byte ? tr3("BSY - Warten auf Byte", "BSY - Wait for data", "BSY - Attente données")
                : tr3("BSY - Warten auf Zahl", "BSY - Wait for data", "BSY - Attente données");
}

// Takes the last pin as the busy pin, so each receive port has to add BSY after its other pins.
void SetComBusy(TIOPort& port, bool on) {
    if (!port.pins.empty()) port.pins.back()->setPinLogic(on);
}

// The pins of each kind's port, as it is made: a record whose port has another count is damage,
// since the steps reach the pins by index.
size_t ComKindPinCount(int kind) {
    switch (kind) {
        case comkind::kSendByte:
        case comkind::kSendSequence:
        case comkind::kReceiveByte:
            // Eight bit pins and, last, the send or busy pin.
            return 9;
        default:
            // A value or text pin followed by the send or busy pin, or RTS followed by DTR.
            return 2;
    }
}

}  // namespace

// ---------------------------------------------------------------- send ports

void TComOutPort::MachEsJetzt() {
    // Writes the bare payload; SendStep finds the edge and writes prefix and suffix around this
    // call.
    SendToComm(portComm.get(), Payload());
}

// Bit k gets pin index k, and the send pin comes last because SendStep looks for it at the end of
// the list. Pins added after it would be taken for the send pin.
void TComOutPort::MakeBitPins(int count, const char* bitIds) {
    clearPins();
    for (int k = 0; k < count; ++k)
        addPin(QStringLiteral("Bit %1").arg(k), QString::fromLatin1(bitIds) + QString::number(k), 0.0L, 5.0L,
               false);
    addPin(tr3("Senden bei neg. Flanke", "Send at neg. edge", "Envoyer sur front desc."),
           QStringLiteral("|SND"), 0.0L, 5.0L, false);
    setInputFlag(false);
}

TComByteOutPort::TComByteOutPort() {
    name = tr3("Byte senden", "Send byte", "Envoyer octet");
    MakeBitPins(8, "DO");
}

QByteArray TComByteOutPort::Payload() const {
    // The mask keeps the eight data bits; the send pin is the ninth pin and must not reach the
    // byte.
    return QByteArray(1, char(pinsToWord16() & 0xFF));
}

void TComByteOutPort::writeToStream(ValueWriter& writer) const {
    TComOutPort::writeToStream(writer);
    // A placeholder that readFromStream reads and discards. The record is read by position, so
    // both sides must keep it.
    writer.WriteInteger(0);
}

void TComByteOutPort::readFromStream(ValueReader& reader) {
    TComOutPort::readFromStream(reader);
    reader.ReadInteger();
}

TComBytefolgeOutPort::TComBytefolgeOutPort() {
    name = tr3("Bytefolge senden", "Send sequence", "Envoyer séquence");
    MakeBitPins(8, "DS");
    // Row 0 is a heading, so the sequence for byte value i stands in row i + 1.
    Sequences.append(QStringLiteral(" Definition"));
    for (int i = 0; i < kByteSequenceCount; ++i) Sequences.append(QString());
}

QByteArray TComBytefolgeOutPort::Payload() const {
    const int index = pinsToWord16() & 0xFF;
    // Pins that spell 5 pick row 6, and 255 picks row 256. A row that is missing counts as an
    // empty text.
    return ComSequenceBytes(Sequences.value(index + 1), kMaxSequenceBytes);
}

void TComBytefolgeOutPort::writeToStream(ValueWriter& writer) const {
    TComOutPort::writeToStream(writer);
    writer.WriteInteger(0);
    // The heading in row 0 is not stored; the reader puts it back from the list it already has.
    for (int i = 1; i <= kByteSequenceCount; ++i) writer.WriteString(Sequences.value(i));
}

void TComBytefolgeOutPort::readFromStream(ValueReader& reader) {
    TComOutPort::readFromStream(reader);
    reader.ReadInteger();
    // The rows are gathered in a list of their own and replace `Sequences` once the last one is
    // read, so the port does not hold a mix of old and new rows.
    QStringList read;
    read.append(Sequences.value(0, QStringLiteral(" Definition")));
    for (int i = 1; i <= kByteSequenceCount; ++i) read.append(reader.ReadString());
    Sequences = read;
}

TComZahlOutPort::TComZahlOutPort() {
    name = tr3("Zahlenwert senden", "Send value", "Envoyer valeur");
    clearPins();
    addPin(tr3("Zahlenwert", "Value", "Valeur"), QStringLiteral("Z"), kComValueMin, kComValueMax, false);
    addPin(tr3("Senden bei neg. Flanke", "Send at neg. edge", "Envoyer sur front desc."),
           QStringLiteral("|SND"), 0.0L, 5.0L, false);
    setInputFlag(false);
}

QByteArray TComZahlOutPort::Payload() const {
    if (pins.empty()) return {};
    // The limit counts characters and is applied before the encoding to bytes.
    return cp1252::encode(Format.FormatValue(pins[0]->value).left(kMaxComValueChars));
}

void TComZahlOutPort::writeToStream(ValueWriter& writer) const {
    TComOutPort::writeToStream(writer);
    writer.WriteInteger(0);
    // The fields of the record's first form, kept for the readers of that form; 255 says a
    // whole format record follows.
    writer.WriteRawUInt8(1);
    writer.WriteInteger(5);
    writer.WriteInteger(5);
    writer.WriteInteger(255);
    Format.WriteFormat(writer);
}

void TComZahlOutPort::readFromStream(ValueReader& reader) {
    TComOutPort::readFromStream(reader);
    reader.ReadInteger();
    const uint8_t flags = reader.ReadRawUInt8();
    const int32_t a = reader.ReadInteger();
    const int32_t b = reader.ReadInteger();
    const int32_t c = reader.ReadInteger();
    // The third number tells the two forms apart. The writer's 1, 5, 5, 255 leads to the format
    // record, and the other numbers are ignored. In a first-form record with 8, 3, 2 the decimals
    // are 2, and the digits are 8 if the floating flag is set, else 3.
    if (c == 255) {
        Format.ReadFormat(reader);
        return;
    }
    Format.Flags = flags;
    Format.Digits = (flags & fmt::kFloating) ? a : b;
    Format.Decimals = c;
}

TComStringOutPort::TComStringOutPort() {
    name = tr3("String senden", "Send string", "Envoyer string");
    clearPins();
    addPin(QStringLiteral("String"), QStringLiteral("$"), kComValueMin, kComValueMax, false);
    addPin(tr3("Senden bei neg. Flanke", "Send at neg. edge", "Envoyer sur front desc."),
           QStringLiteral("|SND"), 0.0L, 5.0L, false);
    setInputFlag(false);
}

QByteArray TComStringOutPort::Payload() const {
    if (pins.empty()) return {};
    return cp1252::encode(pins[0]->text.left(kMaxComStringChars));
}

// Has no send pin: both pins are levels that are passed on to the lines in every step, not at an
// edge.
TComControlPort::TComControlPort() {
    name = QStringLiteral("RTS / DTR");
    clearPins();
    addPin(QStringLiteral("RTS"), QStringLiteral("RTS"), 0.0L, 5.0L, false);
    addPin(QStringLiteral("DTR"), QStringLiteral("DTR"), 0.0L, 5.0L, false);
    setInputFlag(false);
}

void TComControlPort::MachEsJetzt() {
    if (!portComm || pins.size() < 2) return;
    // A line the device refuses is left as it is; the next step tries again.
    try {
        // RTS goes first; if it is refused, DTR is not tried in this step either.
        SetRTSLine(*portComm, isPinHigh(*pins[0]));
        SetDTRLine(*portComm, isPinHigh(*pins[1]));
    } catch (const ECommError&) {
    }
}

// ---------------------------------------------------------------- receive ports

TComByteInPort::TComByteInPort() {
    name = tr3("Byte empfangen", "Receive byte", "Recevoir octet");
    // The pins are not cleared first, unlike in the value and string ports: BSY is added behind
    // the eight bit pins that are already there and becomes the ninth.
    addPin(ComBusyDescription(true), QStringLiteral("BSY"), 0.0L, 5.0L, false);
    setInputFlag(true);
}

// Takes at most one byte per armed receive. Without a byte the port stays armed and busy and looks
// again in the next step; while it is not armed, nothing is read here. The byte 0x41 sets pins 0
// and 6 high and the other data pins low.
void TComByteInPort::MachEsJetzt() {
    if (!waiting) return;
    const int byte = ReadCommByte(portComm.get());
    if (byte < 0) return;
    for (size_t k = 0; k < 8 && k < pins.size(); ++k) pins[k]->setPinLogic((byte >> k) & 1);
    // Busy falls after the data pins are set, so a circuit that waits for it finds the new byte.
    SetComBusy(*this, false);
    waiting = false;
}

void TComByteInPort::SimStart() {
    TComInPort::SimStart();
    // A receive still open when the last run stopped must not go on in this one.
    waiting = false;
    for (auto& pin : pins) pin->setPinValue(0.0L);
}

// A second edge during a receive is ignored; it does not queue another one.
void TComByteInPort::clockEdge() {
    if (waiting) return;
    SetComBusy(*this, true);
    waiting = true;
}

void TComByteInPort::writeToStream(ValueWriter& writer) const {
    TComInPort::writeToStream(writer);
    writer.WriteInteger(0);
}

void TComByteInPort::readFromStream(ValueReader& reader) {
    TComInPort::readFromStream(reader);
    reader.ReadInteger();
}

// Keeps the text as entered for the record and the settings page, and the bytes for the search.
// They end before the first zero byte: 13 0 10 leaves just 13, and a sequence that begins with
// zero leaves nothing to match.
void TComSyncInPort::SetSyncString(const QString& text) {
    SyncString = text;
    syncBytes_ = ComSequenceBytes(text, kMaxComSyncBytes);
    const qsizetype zero = syncBytes_.indexOf('\0');
    if (zero >= 0) syncBytes_.truncate(zero);
}

void TComSyncInPort::clockEdge() {
    if (waiting) return;
    SetComBusy(*this, true);
    waiting = true;
    // An item begins with the first byte read after the edge, without remains of an earlier
    // receive.
    buffer_.clear();
}

// Collects bytes while armed and delivers what came before the sync text, which is itself left
// out. With a sync text of carriage return and line feed and "12.5", the sync text and "7" in the
// queue, "12.5" is delivered and "7" stays for the next receive. An incomplete item is kept in
// `buffer_` across steps.
void TComSyncInPort::MachEsJetzt() {
    TCate* comm = portComm.get();
    if (!comm || !comm->IsOpen()) return;
    // One byte at a time, so that what follows the sync text stays queued for the next
    // receive; no more than was there when the step began.
    for (int left = waiting ? comm->CommInQueue() : 0; waiting && left > 0; --left) {
        const int byte = ReadCommByte(comm);
        if (byte < 0) break;
        buffer_.append(char(byte));
        // An empty sync text never matches.
        if (!syncBytes_.isEmpty() && buffer_.contains(syncBytes_)) {
            // The search runs after each byte, so a match can only lie at the end of the buffer,
            // and cutting the sync length off the end leaves the item.
            Deliver(buffer_.left(buffer_.size() - syncBytes_.size()));
            waiting = false;
            buffer_.clear();
        } else {
            // Limits the memory used while no sync text arrives, at the price of the oldest bytes
            // of a very long item.
            KeepNewest(buffer_, kComReceiveKeep);
        }
    }
    // Runs after Deliver, so the new item is on the pin before busy falls.
    if (!waiting) SetComBusy(*this, false);
}

void TComSyncInPort::writeToStream(ValueWriter& writer) const {
    TComInPort::writeToStream(writer);
    writer.WriteInteger(0);
    writer.WriteString(SyncString);
}

void TComSyncInPort::readFromStream(ValueReader& reader) {
    TComInPort::readFromStream(reader);
    reader.ReadInteger();
    // Goes through the setter so that the search bytes are parsed anew with the text.
    SetSyncString(reader.ReadString());
}

TComZahlInPort::TComZahlInPort() {
    name = tr3("Zahlenwert empfangen", "Receive value", "Valeur reçue");
    clearPins();
    addPin(tr3("Zahlenwert", "Value", "Value"), QStringLiteral("Z"), kComValueMin, kComValueMax, false);
    addPin(ComBusyDescription(false), QStringLiteral("BSY"), 0.0L, 5.0L, false);
    setInputFlag(true);
}

void TComZahlInPort::SimStart() {
    TComSyncInPort::SimStart();
    waiting = false;
    // Clears the value and, as it is one of the pins, the busy signal too.
    for (auto& pin : pins) pin->setPinValue(0.0L);
}

void TComZahlInPort::Deliver(const QByteArray& item) {
    if (!pins.empty()) pins[0]->setPinValue(TextToFloat(cp1252::decode(item)));
}

TComStringInPort::TComStringInPort() {
    name = tr3("String empfangen", "Receive String", "String reçue");
    clearPins();
    addPin(QStringLiteral("String"), QStringLiteral("$"), kComValueMin, kComValueMax, false);
    addPin(ComBusyDescription(false), QStringLiteral("BSY"), 0.0L, 5.0L, false);
    setInputFlag(true);
}

void TComStringInPort::SimStart() {
    TComSyncInPort::SimStart();
    waiting = false;
    SetComBusy(*this, false);
    // The item of this port lives in the pin's text, not in its value, so the text is what a new
    // run has to clear.
    if (!pins.empty()) pins[0]->text.clear();
}

void TComStringInPort::Deliver(const QByteArray& item) {
    if (!pins.empty()) pins[0]->text = cp1252::decode(item);
}

// ---------------------------------------------------------------- TComInterface

TComInterface::TComInterface() {
    name = tr3("serielle Schnittstelle", "Serial interface", "Interface série");
    setKind(comkind::kReceiveByte);
    address = 0;
    applyAddress();
    helpContext = 41000;
}

// Replaces the port, so pointers and references to the old port or its pins are invalid
// afterwards. A kind out of range changes nothing. The prefix is kept, but the suffix is reset to
// the default of the kind, which is why readFromStream sets the stored frame after this call.
void TComInterface::setKind(int kind) {
    if (kind < 0 || kind > comkind::kLast) return;
    clearPorts();
    std::unique_ptr<TIOPort> port;
    switch (kind) {
        case comkind::kSendByte:
            port = std::make_unique<TComByteOutPort>();
            break;
        case comkind::kSendSequence:
            port = std::make_unique<TComBytefolgeOutPort>();
            break;
        case comkind::kSendValue:
            port = std::make_unique<TComZahlOutPort>();
            break;
        case comkind::kReceiveByte:
            port = std::make_unique<TComByteInPort>();
            break;
        case comkind::kReceiveValue:
            port = std::make_unique<TComZahlInPort>();
            break;
        case comkind::kControl:
            port = std::make_unique<TComControlPort>();
            break;
        case comkind::kSendString:
            port = std::make_unique<TComStringOutPort>();
            break;
        // The range check at the top leaves just the string receiver for this branch.
        default:
            port = std::make_unique<TComStringInPort>();
            break;
    }
    kind_ = kind;
    port->setInputFlag(comkind::IsReceive(kind));
    addPort(std::move(port));
    const bool framed =
        kind == comkind::kSendSequence || kind == comkind::kSendValue || kind == comkind::kSendString;
    SetFrame(prefixText_, framed ? QStringLiteral("13 10") : QString());
    RebuildWithClock();
    applyAddress();
}

// The one place where texts and bytes are set together. SendStep sends the bytes and the record
// stores the texts, so a text changed elsewhere has to pass through here.
void TComInterface::SetFrame(const QString& prefix, const QString& suffix) {
    prefixText_ = prefix;
    suffixText_ = suffix;
    prefixBytes_ = ComSequenceBytes(prefix, kMaxSequenceBytes);
    suffixBytes_ = ComSequenceBytes(suffix, kMaxSequenceBytes);
}

// ---------------------------------------------------------------- pins of a receiver

void TComInterface::RebuildWithClock() {
    // The clock input has no pin in the port, so the rebuild cannot count it. It is added after
    // each rebuild; adding it without one would count it twice.
    rebuildPinList();
    if (IsReceive()) ++componentInputCount;
}

int32_t TComInterface::NamedInputCount() const {
    return IsReceive() ? std::max(componentInputCount, 1) : componentInputCount;
}

// A receiver's input 0 is the clock and its other indexes are ignored; the port's own pins are
// outputs and are not set from here.
void TComInterface::setValue(int n, Extended x) {
    if (!IsReceive())
        TSerialInterface::setValue(n, x);
    else if (n == 0)
        Clock(x);
}

void TComInterface::setText(int n, const QString& s) {
    if (!IsReceive()) TSerialInterface::setText(n, s);
}

Extended TComInterface::getValue(int n) const {
    if (!IsReceive()) return TSerialInterface::getValue(n);
    // Gives back the level the clock was taken for, not the number set: 3.0 reads as 5.0.
    return n == 0 && lastLevel_ ? 5.0L : 0.0L;
}

QString TComInterface::getInputPinName(int i) const {
    if (!IsReceive()) return TSerialInterface::getInputPinName(i);
    return i == 0 ? QStringLiteral("|CK") : QString::fromLatin1(kNoSuchPin);
}

QString TComInterface::getInputPinId(int i) const {
    if (!IsReceive()) return TSerialInterface::getInputPinId(i);
    return i == 0 ? QStringLiteral("|CK") : QString::fromLatin1(kNoSuchPin);
}

// ---------------------------------------------------------------- simulation

void TComInterface::Clock(Extended x) {
    const bool level = x > 2.5L;
    if (level == lastLevel_) return;
    // Stored before the port is asked, so the level stays right even for edges that are dropped
    // during a receive.
    lastLevel_ = level;
    if (level) return;
    const auto* port = dynamic_cast<const TComInPort*>(ports.empty() ? nullptr : ports.front().get());
    if (!port || port->waiting) return;
    // Makes the next MachEsJetzt return without reading, so that reception begins one step after
    // the edge.
    edgeTaken_ = true;
    clockEdge();
}

void TComInterface::MachEsJetzt() {
    if (ports.empty()) return;
    if (IsReceive()) {
        // The step of the edge only arms the receive.
        if (edgeTaken_) {
            edgeTaken_ = false;
            return;
        }
        Port().MachEsJetzt();
        return;
    }
    if (comNumber < 1) return;
    // Has to come before SendStep, which would take the last pin, here DTR, for a send pin.
    if (kind_ == comkind::kControl) {
        Port().MachEsJetzt();
        return;
    }
    SendStep();
}

// Sends one message per falling edge of the last pin: the levels high, low, low send once, at the
// first low. Prefix, payload and suffix go out in this order within the same step.
void TComInterface::SendStep() {
    TSerialPort& port = Port();
    if (port.pins.empty()) return;
    const bool level = isPinHigh(*port.pins.back());
    if (!level && lastLevel_) {
        TCate* comm = BoundComm().get();
        SendToComm(comm, prefixBytes_);
        port.MachEsJetzt();
        SendToComm(comm, suffixBytes_);
    }
    lastLevel_ = level;
}

void TComInterface::SimStart() {
    // Both start modes forget the last run: a high level must be seen in this run before a falling
    // edge counts.
    lastLevel_ = false;
    edgeTaken_ = false;
    TSerialInterface::SimStart();
    // Done after the base class has started, so that what arrived before the run is not taken for
    // its first item.
    if (BoundComm()) BoundComm()->PurgeRx();
}

// ---------------------------------------------------------------- configuration

void TComInterface::getKonfigData() {
    TSerialInterface::getKonfigData();
    // The control kind sends and receives no bytes, so it gets no line settings and no frame.
    if (!konfigDialog || kind_ == comkind::kControl) return;
    PropertyPage& page = *konfigDialog;
    page.AddCaption(Translate(QStringLiteral("Parameter")));
    page.AddCombo(QStringLiteral("Baud"), KonfigBaudIndex, BaudRateList(), 90);
    page.AddCombo(QStringLiteral("Data"), KonfigDataBitsIndex, DataBitsList(), 90);
    page.AddCombo(QStringLiteral("Parity"), KonfigParityIndex, ParityList(), 90);
    page.AddCombo(QStringLiteral("Stop"), KonfigStopBitsIndex, StopBitsList(), 90);
    page.AddCaption(Translate(QStringLiteral("Optionen")));
    switch (kind_) {
        case comkind::kSendSequence: {
            TByteSequencesForm& dialog = ByteSequencesDialog();
            // The dialog is shared, so the element's rows are copied into it here and copied back
            // by applyKonfig.
            dialog.Column = static_cast<TComBytefolgeOutPort&>(Port()).Sequences;
            // Unless the dialog sets another result, applyKonfig copies the column back, which
            // changes nothing if no row was edited.
            sequenceDialogResult_ = mrOk;
            page.AddDialog(Translate(QStringLiteral("Abfolgen")), sequenceDialogResult_, &dialog);
            break;
        }
        case comkind::kSendValue:
            page.AddFormat(Translate(QStringLiteral("Format")), static_cast<TComZahlOutPort&>(Port()).Format);
            break;
        case comkind::kReceiveValue:
        case comkind::kReceiveString:
            page.AddSync(Translate(QStringLiteral("Trennzeichen")),
                         static_cast<TComSyncInPort&>(Port()).SyncString);
            break;
        default:
            break;
    }
    // A frame is put around what is sent; receivers use the sync text instead.
    if (!IsReceive()) page.AddFrame(Translate(QStringLiteral("Rahmen")), prefixText_, suffixText_);
}

// Takes over what the page has changed. Since the page works on the texts, the bytes parsed from
// them are renewed here before the next run uses them.
void TComInterface::applyKonfig() {
    TSerialInterface::applyKonfig();
    if (kind_ == comkind::kSendSequence && sequenceDialogResult_ == mrOk) {
        QStringList column = ByteSequencesDialog().Column;
        // Brings the column to the fixed number of rows: missing rows become empty, extra ones are
        // dropped.
        column.resize(kByteSequenceColumnRows);
        static_cast<TComBytefolgeOutPort&>(Port()).Sequences = column;
    }
    TCate& comm = *SharedComm();
    comm.Multimeter = true;
    comm.BisteGDM = false;
    if (auto* sync = dynamic_cast<TComSyncInPort*>(&Port())) sync->SetSyncString(sync->SyncString);
    SetFrame(prefixText_, suffixText_);
    RebuildWithClock();
    applyAddress();
}

// ---------------------------------------------------------------- record

void TComInterface::writeToStream(ValueWriter& writer) const {
    // Stands before the base record because the reader must make the matching port before it can
    // read that port's pins.
    writer.WriteInteger(kind_);
    TSerialInterface::writeToStream(writer);
    const std::shared_ptr<TCate>& comm = BoundComm();
    writer.WriteInteger(comNumber);
    // The line settings are stored as indexes into the choice lists, not as rates or bit counts;
    // the constants stand in when no port is bound.
    writer.WriteInteger(comm ? comm->BaudRate() : 6);
    writer.WriteInteger(comm ? comm->Parity() : 0);
    writer.WriteInteger(comm ? comm->Databits() : 4);
    writer.WriteInteger(comm ? comm->Stopbits() : 0);
    writer.WriteString(prefixText_);
    writer.WriteString(suffixText_);
}

// Order matters here: the kind makes the port, the base record fills it, and the pin count is
// checked before the pin list is rebuilt. The remaining fields are read to the end before the COM
// port is selected and its settings are changed.
void TComInterface::readFromStream(ValueReader& reader) {
    setKind(reader.ReadCount(0, comkind::kLast, "COM element kind"));
    TSerialInterface::readFromStream(reader);
    expectPortPinCounts(reader, *this, {ComKindPinCount(kind_)});
    // Which pins the element drives and which it shows is the kind's, whatever the record says.
    Port().setInputFlag(IsReceive());
    RebuildWithClock();
    const int com = reader.ReadCount(0, kSerialPortTableSize - 1, "COM number");
    // The upper limit is the last index of the list, so a stored setting names an existing choice.
    const int baud = reader.ReadCount(0, int(BaudRateList().size()) - 1, "baud rate");
    const int parity = reader.ReadCount(0, int(ParityList().size()) - 1, "parity");
    const int dataBits = reader.ReadCount(0, int(DataBitsList().size()) - 1, "data bits");
    const int stopBits = reader.ReadCount(0, int(StopBitsList().size()) - 1, "stop bits");
    const QString prefix = reader.ReadString();
    const QString suffix = reader.ReadString();
    SelectComPort(com);
    TCate& comm = *SharedComm();
    try {
        comm.SetBaudRate(baud);
        comm.SetParity(parity);
        comm.SetDatabits(dataBits);
        comm.SetStopbits(stopBits);
    } catch (const ECommError&) {
        // An open line that cannot take them keeps its settings; they stay stored.
    }
    // Replaces the default suffix that setKind has put in.
    SetFrame(prefix, suffix);
    applyAddress();
}

// ---------------------------------------------------------------- the elements

QString TComByteSenden::BiboName() const {
    // In all the BiboName texts below, COM stands before the carriage return and the function
    // after it. The three texts are the German, English and French ones, in this order.
    return tr3("COM\rByte senden", "COM\rSend byte", "COM\rEnvoyer octet");
}
QString TComByteSenden::Beschriftung() const {
    return tr3("Byte senden", "Send byte", "Envoyer octet");
}
QString TComBytefolgeSenden::BiboName() const {
    return tr3("COM\rBytefolge senden", "COM\rSend sequence", "COM\rEnvoyer séquence");
}
QString TComBytefolgeSenden::Beschriftung() const {
    return tr3("Bytefolge senden", "Send sequence", "Envoyer séquence");
}
QString TComZahlSenden::BiboName() const {
    return tr3("COM\rZahl senden", "COM\rSend value", "COM\rEnvoyer valeur");
}
QString TComByteEmpfangen::BiboName() const {
    return tr3("COM\rByte empfangen", "COM\rReceive byte", "COM\rRecevoir octet");
}
QString TComByteEmpfangen::Beschriftung() const {
    return tr3("Byte empfangen", "Receive byte", "Recevoir octet");
}
QString TComZahlEmpfangen::BiboName() const {
    return tr3("COM\rZahl empfangen", "COM\rReceive value", "COM\rRecevoir valeur");
}
QString TComStringSenden::BiboName() const {
    return tr3("COM\rString senden", "COM\rSend string", "COM\rEnvoyer string");
}
QString TComStringEmpfangen::BiboName() const {
    return tr3("COM\rString empfangen", "COM\rReceive string", "COM\rRecevoir string");
}
