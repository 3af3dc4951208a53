/*
 * Steps one value link over TCP and keeps its settings page and its record. Each simulation step
 * goes to clientStep or serverStep, which copy the channel's last received value from a
 * connection's table to the receive pins and send the transmit pins' value when it changed or was
 * asked for. The connections belong to the program-wide lists, where links with the same port (and
 * host) share one; the QPointers held here turn null when those lists are cleared. Both steps rely
 * on one pin layout: data pins first, the enable or connected pin last.
 */
#include "hardware/links/TcpLink.h"

#include <QApplication>
#include <QMessageBox>
#include <chrono>
#include <cmath>
#include <thread>

#include "core/services/Language.h"
#include "core/services/props/PropertyPage.h"
#include "core/stream/ValueStream.h"
#include "core/widgets/PlainText.h"
#include "hardware/framework/PinEdit.h"
#include "platform/Clock.h"
#include "platform/Rounding.h"

std::function<void(const QString& message)> ShowLinkInputError = [](const QString& message) {
    ShowMessageBox(QApplication::activeWindow(), QMessageBox::Critical, QString(), message);
};

bool TakeTcpPortText(const QString& text, uint16_t& port) {
    bool ok = false;
    // Blanks around the number are allowed, so " 8080 " gives 8080, while an empty text, "0" and
    // "70000" are refused.
    const int value = text.trimmed().toInt(&ok, 10);
    if (ok && value >= 1 && value <= 65535) {
        port = uint16_t(value);
        return true;
    }
    if (ShowLinkInputError)
        ShowLinkInputError(tr3("'%1' ist kein gültiger TCP-Port (1 bis 65535).",
                               "'%1' is not a valid TCP port (1 to 65535).",
                               "'%1' n'est pas un port TCP valide (1 à 65535).")
                               .arg(text));
    return false;
}

// Guards the unchecked indexing of the steps: they use ports[0], ports[1] and the data pins
// without looking at the counts, so a record has to pass here before it is stepped.
void RefuseUnlikeLinkPins(ValueReader& reader, const TIOInterface& in, size_t transmit, size_t receive) {
    if (in.ports.size() != 2 || in.ports[0]->pins.size() != transmit || in.ports[1]->pins.size() != receive)
        reader.Fail(QStringLiteral("the pins of the %1 interface's record do not fit it").arg(QLatin1String(in.ClassName())));
}

bool SecondPacer::NewSecond() {
    const Clock& clock = CurrentClock();
    const int64_t now = clock.PerfCounter();
    // looked_ lets the first call through, when nextLook_ holds no real counter reading yet.
    if (looked_ && now < nextLook_) return false;
    const QTime time = clock.Now().time();
    looked_ = true;
    // Aims at the start of the next second: at 250 ms past, with a counter of 1,000,000 per
    // second, that is 750 * 1,000,000 / 1000 = 750,000 counts from now.
    nextLook_ = now + int64_t(1000 - time.msec()) * clock.PerfFrequency() / 1000;
    // Counter and time of day can disagree a little. If the look came just too early, the second
    // is still the old one, and nextLook_ already points at the short rest of it.
    if (time.second() == second_) return false;
    second_ = time.second();
    return true;
}

bool MillisecondThrottle::Pass() {
    const Clock& clock = CurrentClock();
    const int64_t now = clock.PerfCounter();
    // The difference is scaled up instead of the frequency down, which would lose digits. A
    // refused call leaves last_ alone, so steps that follow each other quickly cannot put off the
    // next pass.
    if (started_ && (now - last_) * 1000 < clock.PerfFrequency()) return false;
    started_ = true;
    last_ = now;
    return true;
}

namespace {

// Number of data pins by signal mode, used as the index: 1 for analogue, 16 for digital.
constexpr int kTcpDataPins[2] = {1, 16};
// After a request the client leaves the server this long to answer.
constexpr auto kTcpRequestPause = std::chrono::milliseconds(100);

// Values compare as sent: a NaN that stays a NaN is no change.
bool SameTcpValue(Extended a, Extended b) {
    // NaN never equals NaN, so without the second test an unchanged NaN would be sent again at
    // every step.
    return a == b || (std::isnan(a) && std::isnan(b));
}

}  // namespace

// ---------------------------------------------------------------- ports

namespace {

// The data pins of signal mode `mode` ("Transmit" / "TX", or "Transmit 0" / "TX0" .. 15), then
// the one pin that comes last in both modes.
void BuildTcpLinkPins(TIOPort& port, int mode, const QString& text, const QString& id, const QString& lastText,
                      const QString& lastId, bool componentOutputs) {
    port.clearPins();
    if (mode == 0) {
        port.addPin(text, id, 0.0L, 5.0L, false);
    } else {
        for (int k = 0; k < 16; ++k)
            port.addPin(text + QStringLiteral(" %1").arg(k), id + QString::number(k), 0.0L, 5.0L, false);
    }
    port.addPin(lastText, lastId, 0.0L, 5.0L, false);
    port.setInputFlag(componentOutputs);
}

}  // namespace

TTCPOutPort::TTCPOutPort() {
    name = QStringLiteral("Tranmit");
}

void TTCPOutPort::buildPins(int mode) {
    BuildTcpLinkPins(*this, mode, QStringLiteral("Transmit"), QStringLiteral("TX"), QStringLiteral("Transmit Enable"),
                     QStringLiteral("EN"), false);
}

TTCPInPort::TTCPInPort() {
    name = QStringLiteral("Receive");
}

void TTCPInPort::buildPins(int mode) {
    BuildTcpLinkPins(*this, mode, QStringLiteral("Receive"), QStringLiteral("RX"), QStringLiteral("Connected"),
                     QStringLiteral("CN"), true);
}

// ---------------------------------------------------------------- TTCP

TTCP::TTCP() {
    name = QStringLiteral("Zenvarit TCP");
    // The order is fixed: transmitPort() and receivePort() cast ports[0] and ports[1] without a
    // check, so the transmit port has to be added first.
    clearPorts();
    addPort(std::make_unique<TTCPOutPort>()).buildPins(0);
    addPort(std::make_unique<TTCPInPort>()).buildPins(0);
    rebuildPinList();
    // The link uses no address; the interface's fields and settings key carry this one.
    address = 3389;
    applyAddress();
    helpContext = 35990;
}

void TTCP::setSignalMode(int newMode) {
    // Rebuilding clears the pins of both ports, so an unchanged mode must not get that far;
    // configChanged and applyKonfig both call this with the mode often already set.
    if (newMode == signalMode) return;
    signalMode = uint8_t(newMode);
    receivePort().buildPins(newMode);
    transmitPort().buildPins(newMode);
    rebuildPinList();
}

Extended TTCP::transmitValue() const {
    const TTCPOutPort& out = transmitPort();
    // The 0.1 makes a word that lost a little on its way still round to itself.
    if (signalMode == 1) return Extended(out.pinsToWord16()) + 0.1L;
    return out.pins[0]->value;
}

void TTCP::showReceived(double value) {
    TTCPInPort& in = receivePort();
    if (signalMode == 0) {
        in.pins[0]->setPinValue(value);
        return;
    }
    // Not a number and the infinities carry no word.
    const int64_t word = std::isfinite(value) ? RoundToInt64(value) : 0;
    // The low 16 bits are the pins: 5.1 rounds to 5 and sets pins 0 and 2, 65536 wraps to 0, and
    // -1 sets all sixteen.
    in.pinsFromWord16(uint16_t(word & 0xFFFF));
}

// Without a connection or peers nothing goes out, yet the callers still note the value as sent. A
// client that joins a server later gets it through its own request.
void TTCP::send(uint8_t kind, Extended value) {
    const QByteArray packet = EncodeTcpPacket({value, kind, channel});
    if (mode == 1) {
        if (server_) server_->SendToAll(packet);
    } else if (client_) {
        client_->Send(packet);
    }
}

void TTCP::MachEsJetzt() {
    if (mode == 1)
        serverStep();
    else
        clientStep();
}

void TTCP::clientStep() {
    // While the connection is down, the receive data pins are not written and keep what they
    // showed; only the connected pin follows.
    TTCPOutPort& out = transmitPort();
    if (client_ && client_->Connected()) {
        // With the enable pin low nothing is sent, and a pending requestFlag waits until the pin
        // goes high.
        if (isPinHigh(*out.pins.back())) {
            const Extended value = transmitValue();
            if (!SameTcpValue(value, out.lastSent) || requestFlag) send(kTcpKindValue, value);
            if (requestFlag) {
                send(kTcpKindRequest, 0.0L);
                // Blocks the calling thread, but once per request only, because the flag is
                // cleared right after it.
                std::this_thread::sleep_for(kTcpRequestPause);
                requestFlag = false;
            }
            out.lastSent = value;
        }
        if (client_) showReceived(client_->table[channel]);
    } else if (reconnect_.NewSecond()) {
        // The new connection has to announce the value and ask for the server's, even if the pins
        // have not changed since the last one.
        requestFlag = true;
        // Looked up anew with the present port and host, so settings changed while the link was
        // down take effect with this try.
        client_ = &TCPClients().ClientFor(tcpPort, host);
        client_->EnsureConnecting();
    }
    receivePort().pins.back()->setPinLogic(client_ && client_->Connected());
}

void TTCP::serverStep() {
    TTCPOutPort& out = transmitPort();
    // Receiving comes before the enable test and the throttle, so the receive pins are refreshed
    // at every step, even when the link may not send.
    if (server_) showReceived(server_->table[channel]);
    receivePort().pins.back()->setPinLogic(server_ && server_->PeerCount() > 0);
    if (!isPinHigh(*out.pins.back())) return;
    if (!throttle_.Pass()) return;
    const Extended value = transmitValue();
    // A request for a channel nobody serves must not hold back the changes of the others.
    const bool requested = server_ && server_->Requested(channel);
    if (!SameTcpValue(value, out.lastSent) || requested) {
        // Several requests that arrived since the last pass are one flag, answered by one packet
        // that goes to all peers.
        if (requested) server_->ClearRequest(channel);
        send(kTcpKindValue, value);
    }
    out.lastSent = value;
}

void TTCP::DescribeActiveContent(ActiveContent& out) const {
    if (mode == 1)
        out.ListensOnTcpPort(tcpPort);
    else
        out.ConnectsTo(host, tcpPort);
}

void TTCP::SimStart() {
    if (mode == 1) {
        // This only enters the port in the list. It is opened by StartTcpServers, which reaches
        // the entries present at that moment, so the links have to start before it is called.
        server_ = &TCPServers().ServerForPort(tcpPort);
    } else {
        requestFlag = true;
        client_ = &TCPClients().ClientFor(tcpPort, host);
        client_->EnsureConnecting();
    }
    TIOInterface::SimStart();
}

void TTCP::SimStop() {
    if (!running) return;
    // Only a client ends its connection here; a server's port may serve other links and is closed
    // by StopTcpLinks.
    if (mode == 0 && client_) client_->Disconnect();
    TIOInterface::SimStop();
}

// ---------------------------------------------------------------- configuration

void TTCP::getKonfigData() {
    TIOInterface::getKonfigData();
    if (typeList_.isEmpty()) typeList_ = QStringList{QStringLiteral("Client"), QStringLiteral("Server")};
    if (signalList_.isEmpty())
        signalList_ = QStringList{Translate(QStringLiteral("Analog")), Translate(QStringLiteral("Digital"))};
    // Cleared before the early return, so that configChanged never follows rows of a page that was
    // opened earlier.
    hostRow_ = nullptr;
    typeRow_ = nullptr;
    signalRow_ = nullptr;
    if (!konfigDialog) return;
    PropertyPage& page = *konfigDialog;
    const bool editable = !runtimeModeAtConfig && !runningAtConfig;
    modeEdit_ = mode;
    signalEdit_ = signalMode;
    channelEdit_ = channel;
    portText_ = QString::number(tcpPort);
    const auto changed = [this](TProp&) { configChanged(); };
    if (editable) {
        typeRow_ = &page.AddCombo(Translate(QStringLiteral("Typ")), modeEdit_, typeList_, 120);
        typeRow_->OnChange = changed;
    }
    page.AddEdit(QStringLiteral("Port [TCP]"), portText_, 6, 60);
    // This row gets host itself; the others get copies, which applyKonfig checks and takes over.
    hostRow_ = &page.AddEdit(QStringLiteral("Host"), host, 0, 120);
    page.AddCaption(Translate(QStringLiteral("Übertragung")));
    page.AddSpin(Translate(QStringLiteral("Kanal")), channelEdit_, 0, 255, 60);
    if (editable) {
        signalRow_ = &page.AddCombo(Translate(QStringLiteral("Signal")), signalEdit_, signalList_, 120);
        signalRow_->OnChange = changed;
    }
    // Called once by hand so that the host row and the pin editors match the mode before anything
    // is changed.
    configChanged();
}

void TTCP::configChanged() {
    if (!konfigDialog) return;
    if (!runtimeModeAtConfig && !runningAtConfig) {
        // A negative index means that no entry is chosen, and the present mode stays.
        if (typeRow_ && typeRow_->ItemIndex >= 0) mode = uint8_t(typeRow_->ItemIndex);
        if (signalRow_ && signalRow_->ItemIndex >= 0) setSignalMode(signalRow_->ItemIndex);
    }
    if (hostRow_) hostRow_->Enabled = mode == 0;
    // Comes last because setSignalMode may just have replaced the pins that the editors show.
    SetPinEditorPorts(*this);
}

void TTCP::applyKonfig() {
    TIOInterface::applyKonfig();
    const bool editable = !runtimeModeAtConfig && !runningAtConfig;
    if (editable && modeEdit_ >= 0) mode = uint8_t(std::min(modeEdit_, 1));
    // Clamped before narrowing: 256 would otherwise become channel 0.
    channel = uint8_t(std::clamp(channelEdit_, 0, 255));
    // A wrong port text is reported and the old port stays, while the other settings are still
    // applied.
    TakeTcpPortText(portText_, tcpPort);
    if (editable && signalEdit_ >= 0) setSignalMode(std::min(signalEdit_, 1));
    applyAddress();
}

// ---------------------------------------------------------------- record

void TTCP::writeToStream(ValueWriter& writer) const {
    // readFromStream reads the same fields in the same order, so a change here needs its match
    // there.
    TIOInterface::writeToStream(writer);
    writer.WriteInteger(mode);
    writer.WriteString(host);
    writer.WriteInteger(tcpPort);
    writer.WriteInteger(channel);
    writer.WriteInteger(signalMode);
}

void TTCP::readFromStream(ValueReader& reader) {
    TIOInterface::readFromStream(reader);
    mode = uint8_t(reader.ReadCount(0, 1, "TCP link type"));
    host = reader.ReadString();
    tcpPort = uint16_t(reader.ReadCount(0, 65535, "TCP port"));
    channel = uint8_t(reader.ReadCount(0, 255, "TCP channel"));
    // Set directly, not through setSignalMode, which would replace the pins just read from the
    // record.
    signalMode = uint8_t(reader.ReadCount(0, 1, "TCP signal mode"));
    // The pins come from the record; the steps find the data pins first and the enable and
    // connected pins last, as the signal mode lays them out.
    const size_t pins = size_t(kTcpDataPins[signalMode] + 1);
    RefuseUnlikeLinkPins(reader, *this, pins, pins);
}
