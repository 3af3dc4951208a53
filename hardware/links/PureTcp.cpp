/*
 * Runs two text links over TCP as simulated components. SimStart takes a client or server entry
 * from PureClients or PureServers, and each MachEsJetzt step then moves data between that entry
 * and the pins: a finished frame goes to the receive port, and falling edges on the transmit port
 * send text or, for "$TCP", arm the reception. The entries are held by QPointer, which turns null
 * when the object is deleted, so the steps test it before use. Prefix and suffix are turned into
 * bytes only in SimStart, which must therefore run before transmitFrame.
 */
#include "hardware/links/PureTcp.h"

#include "core/services/Language.h"
#include "core/services/props/ByteSequence.h"
#include "core/services/props/PropertyPage.h"
#include "core/stream/ValueStream.h"
#include "hardware/framework/PinEdit.h"
#include "platform/Cp1252.h"

namespace {

// The bytes of a byte-sequence text, at most kMaxTcpSequenceBytes of them.
QByteArray PureSequenceBytes(const QString& text) {
    ByteSequenceBuffer buffer{};
    // The cap cuts a longer sequence instead of refusing it.
    const int n = std::min(parseByteSequence(text, buffer), kMaxTcpSequenceBytes);
    return QByteArray(reinterpret_cast<const char*>(buffer.data()), n);
}

// The text of a text pin as bytes, cut to the longest text a link sends.
QByteArray PureTextBytes(const TPin& pin) {
    // Windows-1252 has one byte per character, so the cut at 1000 characters also holds the result
    // to 1000 bytes.
    return cp1252::encode(pin.text.left(kMaxTcpTextChars));
}

// A falling edge of `pin` against the level seen last, which it updates.
bool PureFallingEdge(const TPin& pin, bool& last) {
    const bool level = isPinHigh(pin);
    // Both directions of a change are stored but only the one to low is reported: with last false,
    // the levels 1, 1, 0, 0 give false, false, true, false. The call uses up the edge, so a second
    // call in the same step would miss it.
    if (level == last) return false;
    last = level;
    return !level;
}

}  // namespace

// ---------------------------------------------------------------- ports

namespace {

struct TextLinkPin {
    const char* description;
    const char* id;
};

// The order is the pin index the steps use: 0 data, 1 send clock, 2 receive clock. The
// remote-control link takes only the first two, so the pins both links share must stay in front.
constexpr TextLinkPin kTextLinkTransmit[] = {{"Transmit Data", "$TX"}, {"Send clock", "|SND"}, {"Receive clock", "|REC"}};
// Same rule for the receive side: 0 text, 1 connected, 2 busy, the last only for "$TCP".
constexpr TextLinkPin kTextLinkReceive[] = {{"Receive Data", "$RX"}, {"Connected", "CN"}, {"Busy", "BSY"}};

// The first `count` pins of `pins`; `componentOutputs` for a receive port.
void AddTextLinkPins(TIOPort& port, const TextLinkPin* pins, int count, bool componentOutputs) {
    for (int i = 0; i < count; ++i)
        port.addPin(QString::fromLatin1(pins[i].description), QString::fromLatin1(pins[i].id), 0.0L, 5.0L, false);
    port.setInputFlag(componentOutputs);
}

}  // namespace

TPureTCPOutPort::TPureTCPOutPort() {
    name = QStringLiteral("Transmit");
    AddTextLinkPins(*this, kTextLinkTransmit, 3, false);
}

TPureTCPInPort::TPureTCPInPort() {
    name = QStringLiteral("Receive");
    AddTextLinkPins(*this, kTextLinkReceive, 3, true);
}

// ---------------------------------------------------------------- TPureTCP

TPureTCP::TPureTCP() {
    name = QStringLiteral("$TCP");
    clearPorts();
    // The transmit port must be added first: transmitPort() and receivePort() cast ports[0] and
    // ports[1] without a check.
    addPort(std::make_unique<TPureTCPOutPort>());
    addPort(std::make_unique<TPureTCPInPort>());
    rebuildPinList();
    address = 3389;
    applyAddress();
    helpContext = 35990;
}

FrameSettings TPureTCP::frameSettings() const {
    FrameSettings settings;
    settings.framing = framing;
    settings.fixedLength = fixedLength;
    const QByteArray separator = PureSequenceBytes(separatorText);
    // Bytes 13, 0, 10 leave only 13; a sequence that begins with a zero byte leaves an empty
    // separator.
    const qsizetype zero = separator.indexOf('\0');
    settings.separator = zero < 0 ? separator : separator.left(zero);
    return settings;
}

QByteArray TPureTCP::transmitFrame() const {
    // The length limit covers the "$TX" text alone, so a frame can reach 255 + 1000 + 255 = 1510
    // bytes.
    return prefixBytes_ + PureTextBytes(*transmitPort().pins[0]) + suffixBytes_;
}

void TPureTCP::connectClient() {
    client_ = &PureClients().ClientFor(tcpPort, host);
    // An entry that is connected already keeps the frame settings it has; they are handed over
    // only along with a connection attempt.
    if (client_->Connected()) return;
    client_->EnsureConnecting();
    client_->SetFrameSettings(frameSettings());
}

void TPureTCP::DescribeActiveContent(ActiveContent& out) const {
    if (mode == 1)
        out.ListensOnTcpPort(tcpPort);
    else
        out.ConnectsTo(host, tcpPort);
}

void TPureTCP::SimStart() {
    // Converted once per run, so a changed prefix or suffix text is sent from the next start on.
    prefixBytes_ = PureSequenceBytes(prefixText);
    suffixBytes_ = PureSequenceBytes(suffixText);
    if (mode == 1) {
        server_ = &PureServers().ServerForPort(tcpPort);
        server_->SetFrameSettings(frameSettings());
    } else {
        connectClient();
    }
    TIOInterface::SimStart();
}

void TPureTCP::SimStop() {
    // Without a running simulation the entry is left alone, so a repeated stop does not disconnect
    // again.
    if (!running) return;
    // Only a client is disconnected; in server mode the entry is not touched here.
    if (mode == 0 && client_) client_->Disconnect();
    TIOInterface::SimStop();
}

void TPureTCP::MachEsJetzt() {
    if (mode == 1)
        serverStep();
    else
        clientStep();
}

void TPureTCP::clientStep() {
    TPureTCPOutPort& out = transmitPort();
    TPureTCPInPort& in = receivePort();
    if (client_ && client_->Connected()) {
        // Not armed means no frame is awaited, so the entry's text can be shown and "BSY" drops.
        // This comes before the "|REC" test below, so a finished frame reaches "$RX" before the
        // next one is armed.
        if (!client_->Armed()) {
            in.pins[0]->text = client_->Received();
            in.pins[2]->setPinLogic(false);
        }
        // The clock levels are followed only while connected. A "|SND" that was high when the
        // connection broke and is low once it is back counts as a falling edge then.
        if (PureFallingEdge(*out.pins[1], out.lastSnd)) client_->Send(transmitFrame());
        if (PureFallingEdge(*out.pins[2], out.lastRec)) {
            in.pins[2]->setPinLogic(true);
            client_->Arm();
        }
    } else if (reconnect_.NewSecond()) {
        // Looks the entry up again as well, which replaces a pointer that has become null.
        connectClient();
    }
    // Set last, so the pin shows the state after this step's sending or reconnecting.
    in.pins[1]->setPinLogic(client_ && client_->Connected());
}

void TPureTCP::serverStep() {
    TPureTCPOutPort& out = transmitPort();
    TPureTCPInPort& in = receivePort();
    if (server_ && !server_->Armed()) {
        in.pins[0]->text = server_->Received();
        in.pins[2]->setPinLogic(false);
    }
    // "CN" is high as long as at least one peer is connected.
    in.pins[1]->setPinLogic(server_ && server_->PeerCount() > 0);
    if (PureFallingEdge(*out.pins[2], out.lastRec)) {
        in.pins[2]->setPinLogic(true);
        if (server_) server_->Arm();
    }
    // A send edge inside a throttled millisecond is seen at the next evaluation.
    if (!throttle_.Pass()) return;
    // The edge test stands behind the throttle so that a throttled step leaves lastSnd at the old
    // level. It also stands before the server test, so the level is followed even without a
    // server.
    if (PureFallingEdge(*out.pins[1], out.lastSnd) && server_) server_->SendToAll(transmitFrame());
}

void TPureTCP::getKonfigData() {
    TIOInterface::getKonfigData();
    if (typeList_.isEmpty()) typeList_ = QStringList{QStringLiteral("Client"), QStringLiteral("Server")};
    if (framingList_.isEmpty())
        framingList_ = QStringList{Translate(QStringLiteral("Trennzeichen")),
                                   Translate(QStringLiteral("Fest")) + QStringLiteral(" (n Bytes)")};
    // The rows belong to the page they were made on. They are cleared before a new page is filled,
    // and configChanged and applyKonfig take null as a row that is not shown.
    typeRow_ = nullptr;
    framingRow_ = nullptr;
    hostRow_ = nullptr;
    separatorRow_ = nullptr;
    lengthRow_ = nullptr;
    if (!konfigDialog) return;
    PropertyPage& page = *konfigDialog;
    // The combos work on int copies, which applyKonfig checks and narrows to the uint8_t fields.
    modeEdit_ = mode;
    framingEdit_ = framing;
    portText_ = QString::number(tcpPort);
    const auto changed = [this](TProp&) { configChanged(); };
    page.AddCaption(QStringLiteral("TCP"));
    // While the simulation runs the type cannot be chosen; typeRow_ stays null and applyKonfig
    // then keeps the mode.
    if (!runtimeModeAtConfig && !runningAtConfig) {
        typeRow_ = &page.AddCombo(Translate(QStringLiteral("Typ")), modeEdit_, typeList_, 120);
        typeRow_->OnChange = changed;
    }
    page.AddEdit(QStringLiteral("Port [TCP]"), portText_, 6, 60);
    hostRow_ = &page.AddEdit(QStringLiteral("Host"), host, 0, 120);
    page.AddCaption(QStringLiteral("RX"));
    framingRow_ = &page.AddCombo(QStringLiteral("Synchronisation"), framingEdit_, framingList_, 120);
    framingRow_->OnChange = changed;
    separatorRow_ = &page.AddSync(Translate(QStringLiteral("Trennzeichen")), separatorText);
    lengthRow_ = &page.AddSpin(Translate(QStringLiteral("Fest")) + QStringLiteral(" (n Bytes)"), fixedLength, 1,
                               1000, 60);
    page.AddCaption(QStringLiteral("TX"));
    page.AddFrame(Translate(QStringLiteral("Rahmen")), prefixText, suffixText);
    page.AddCaption(Translate(QStringLiteral("Optionen")));
    // Brings the enabled state of the new rows in line with the current type and framing.
    configChanged();
}

void TPureTCP::configChanged() {
    if (!konfigDialog) return;
    // The type is taken over at once, while the framing is only read here to enable rows and is
    // stored by applyKonfig.
    if (typeRow_ && typeRow_->ItemIndex >= 0) mode = uint8_t(typeRow_->ItemIndex);
    const int shownFraming = framingRow_ ? framingRow_->ItemIndex : framing;
    if (hostRow_) hostRow_->Enabled = mode == 0;
    // Just one of the two rows is usable: framing 0 enables the separator, framing 1 the length.
    if (separatorRow_) separatorRow_->Enabled = shownFraming == 0;
    if (lengthRow_) lengthRow_->Enabled = shownFraming == 1;
    SetPinEditorPorts(*this);
}

void TPureTCP::applyKonfig() {
    TIOInterface::applyKonfig();
    if (typeRow_ && modeEdit_ >= 0) mode = uint8_t(std::min(modeEdit_, 1));
    TakeTcpPortText(portText_, tcpPort);
    // A negative index means no choice and keeps the old framing; anything above 1 becomes 1.
    if (framingEdit_ >= 0) framing = uint8_t(std::min(framingEdit_, 1));
    applyAddress();
}

void TPureTCP::writeToStream(ValueWriter& writer) const {
    TIOInterface::writeToStream(writer);
    // readFromStream reads these values in the same order, so both methods must change together.
    writer.WriteInteger(mode);
    writer.WriteString(host);
    writer.WriteInteger(tcpPort);
    writer.WriteInteger(framing);
    writer.WriteInteger(fixedLength);
    writer.WriteString(separatorText);
    writer.WriteString(prefixText);
    writer.WriteString(suffixText);
}

void TPureTCP::readFromStream(ValueReader& reader) {
    TIOInterface::readFromStream(reader);
    // The range 0 to 1 fits the cast and the two cases the steps know.
    mode = uint8_t(reader.ReadCount(0, 1, "$TCP link type"));
    host = reader.ReadString();
    tcpPort = uint16_t(reader.ReadCount(0, 65535, "TCP port"));
    framing = uint8_t(reader.ReadCount(0, 1, "$TCP framing"));
    fixedLength = reader.ReadCount(1, kMaxTcpTextChars, "$TCP frame length");
    separatorText = reader.ReadString();
    prefixText = reader.ReadString();
    suffixText = reader.ReadString();
    // The steps index three pins on each port without a check, so a stream with other pins must
    // not get through.
    RefuseUnlikeLinkPins(reader, *this, 3, 3);
}

// ---------------------------------------------------------------- TqvTCP

// The remote-control link has the raw link's data, send clock and connected pins.
TqvTCPOutPort::TqvTCPOutPort() {
    name = QStringLiteral("Transmit");
    // Two pins only: there is no receive clock, because this link arms itself in each connected
    // step.
    AddTextLinkPins(*this, kTextLinkTransmit, 2, false);
}

TqvTCPInPort::TqvTCPInPort() {
    name = QStringLiteral("Receive");
    AddTextLinkPins(*this, kTextLinkReceive, 2, true);
}

TqvTCP::TqvTCP() {
    name = QStringLiteral("qvTCP");
    clearPorts();
    addPort(std::make_unique<TqvTCPOutPort>());
    addPort(std::make_unique<TqvTCPInPort>());
    rebuildPinList();
    helpContext = 35990;
}

void TqvTCP::connectClient() {
    client_ = &PureClients().ClientFor(tcpPort, host);
    if (client_->Connected()) return;
    client_->EnsureConnecting();
    // Framing 0 with CR LF as separator makes each received line one frame.
    client_->SetFrameSettings({0, QByteArrayLiteral("\r\n"), 1});
}

void TqvTCP::DescribeActiveContent(ActiveContent& out) const {
    out.ConnectsTo(host, tcpPort);
}

void TqvTCP::SimStart() {
    connectClient();
    TIOInterface::SimStart();
}

void TqvTCP::SimStop() {
    if (!running) return;
    if (client_) client_->Disconnect();
    TIOInterface::SimStop();
}

void TqvTCP::MachEsJetzt() {
    TqvTCPOutPort& out = transmitPort();
    TqvTCPInPort& in = receivePort();
    if (client_ && client_->Connected()) {
        // Read before the Arm below; while the client is still armed no new line is complete and
        // "$RX" keeps the last one.
        if (!client_->Armed()) in.pins[0]->text = client_->Received();
        // The line end comes on top of the limited text, so a line has at most 1000 + 2 = 1002
        // bytes.
        if (PureFallingEdge(*out.pins[1], out.lastSnd)) client_->Send(PureTextBytes(*out.pins[0]) + "\r\n");
        // Armed in every connected step: each line that comes is shown.
        client_->Arm();
    } else if (reconnect_.NewSecond()) {
        connectClient();
    }
    in.pins[1]->setPinLogic(client_ && client_->Connected());
}

void TqvTCP::getKonfigData() {
    TIOInterface::getKonfigData();
    if (!konfigDialog) return;
    PropertyPage& page = *konfigDialog;
    portText_ = QString::number(tcpPort);
    controlTypeEdit_ = controlType;
    page.AddCaption(QStringLiteral("TCP"));
    page.AddEdit(QStringLiteral("Port [TCP]"), portText_, 6, 60);
    page.AddEdit(QStringLiteral("Host"), host, 0, 120);
    page.AddCaption(QStringLiteral("qvControl"));
    page.AddCombo(Translate(QStringLiteral("Typ")), controlTypeEdit_,
                  QStringList{QStringLiteral("qvButton"), QStringLiteral("qvComboBox")}, 120);
    page.AddSpin(tr3("Nummer", "Number", "Numéro"), controlNumber, 1, 1000, 60);
    page.AddCaption(Translate(QStringLiteral("Optionen")));
}

void TqvTCP::applyKonfig() {
    TIOInterface::applyKonfig();
    TakeTcpPortText(portText_, tcpPort);
    // As with "$TCP", a negative index keeps the old choice.
    if (controlTypeEdit_ >= 0) controlType = std::min(controlTypeEdit_, 1);
    applyAddress();
}

void TqvTCP::writeToStream(ValueWriter& writer) const {
    TIOInterface::writeToStream(writer);
    writer.WriteString(host);
    writer.WriteInteger(tcpPort);
}

void TqvTCP::readFromStream(ValueReader& reader) {
    TIOInterface::readFromStream(reader);
    host = reader.ReadString();
    tcpPort = uint16_t(reader.ReadCount(0, 65535, "TCP port"));
    // MachEsJetzt uses pins 0 and 1 of both ports, hence two and two.
    RefuseUnlikeLinkPins(reader, *this, 2, 2);
}
