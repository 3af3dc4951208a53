#include "hardware/serial/SerialRelays.h"

#include <chrono>
#include <thread>

#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "core/services/props/PropertyPage.h"
#include "core/services/props/PropertyRows.h"
#include "core/stream/ValueStream.h"
#include "hardware/framework/PinEdit.h"

std::array<uint8_t, 4> RelayFrame(uint8_t command, uint8_t address, uint8_t data) {
    return {command, address, data, uint8_t(command ^ address ^ data)};
}

void TSerRelaisOutPort::SetCard(int k) {
    card = uint8_t(k);
    name = tr3("Relaiskarte ", "Relay card ", "Carte relais ") + QString::number(k);
    clearPins();
    for (int i = 1; i <= 8; ++i)
        addPin(tr3("Relais ", "Relay ", "Relais ") + QString::number(i), QStringLiteral("%1K%2").arg(k).arg(i), 0.0L,
               5.0L, false);
    setInputFlag(false);
}

void TSerRelaisOutPort::MachEsJetzt() {
    // No port, or one that did not open: nothing to send to.
    if (!portComm || portComm->Port() == NoPort || !portComm->IsOpen() || !chain) return;
    const uint8_t pattern = uint8_t(pinsToWord16() & 0xFF);
    if (pattern == lastPattern && chain->Unsent().isEmpty()) return;
    try {
        portComm->SetBaudRate(8);
        if (!chain->SendRest()) {
            // The line still takes nothing: no card's frame may go before the rest.
        } else if (pattern != lastPattern) {
            int sent = 0;
            chain->SendFrame(RelayFrame(3, card, pattern), sent);
            // A frame of which nothing went out is sent whole at the next step; one cut
            // part-way reaches the card with its rest, so the card has the pattern then.
            if (sent > 0) lastPattern = pattern;
        }
    } catch (const ECommError&) {
    }
    // The card needs the pause before the next frame; the simulation does not step meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

bool TSerRelais::SendRest() {
    const std::shared_ptr<TCate>& comm = BoundComm();
    if (unsent_.isEmpty()) return true;
    if (!comm || !comm->IsOpen()) return false;
    int sent = 0;
    comm->CommWrite(unsent_.constData(), int(unsent_.size()), sent);
    unsent_.remove(0, sent);
    return unsent_.isEmpty();
}

bool TSerRelais::SendFrame(const std::array<uint8_t, 4>& frame, int& sentOfFrame) {
    sentOfFrame = 0;
    const auto* bytes = reinterpret_cast<const char*>(frame.data());
    if (!SendRest()) {
        // Behind a rest that is still waiting: the frame follows it.
        unsent_.append(bytes, int(frame.size()));
        sentOfFrame = int(frame.size());
        return false;
    }
    const std::shared_ptr<TCate>& comm = BoundComm();
    if (!comm || !comm->IsOpen()) return false;
    comm->CommWrite(bytes, int(frame.size()), sentOfFrame);
    if (sentOfFrame > 0 && sentOfFrame < int(frame.size())) unsent_.append(bytes + sentOfFrame, int(frame.size()) - sentOfFrame);
    return unsent_.isEmpty();
}

TSerRelais::TSerRelais() {
    name = tr3("serielle Relaiskarten", "Relay cards (COM)", "Carte relais (COM)");
    SetKartenAnz(1);
    componentInputCount = 8;
    rebuildPinList();
    address = 0;
    applyAddress();
    helpContext = 37000;
}

QString TSerRelais::BiboName() const {
    return tr3("Relaiskarte\rseriell (CONRAD)", "Relay card\r(serial)", "Carte relais\r(série)");
}

QString TSerRelais::Beschriftung() const {
    return tr3("Relaiskarte an COM", "Relay card (COM)", "Carte relais (COM)");
}

void TSerRelais::SetKartenAnz(int n) {
    kartenAnz_ = std::clamp(n, 1, kMaxRelayCards);
    clearPorts();
    for (int k = 1; k <= kartenAnz_; ++k) {
        TSerRelaisOutPort& port = addPort(std::make_unique<TSerRelaisOutPort>());
        port.SetCard(k);
        port.chain = this;
    }
    componentInputCount = 8 * kartenAnz_;
    rebuildPinList();
    applyAddress();
}

void TSerRelais::closePort() {
    TCate& comm = *SharedComm();
    comm.SetPort(NoPort);
    comm.SetBaudRate(8);
    comm.SetDatabits(4);
    comm.SetParity(0);
    comm.SetStopbits(0);
    comm.Multimeter = false;
    comm.BisteGDM = false;
}

void TSerRelais::getKonfigData() {
    TSerialInterface::getKonfigData();
    if (!konfigDialog || RuntimeMode || SimRunning) return;
    kartenEdit_ = kartenAnz_;
    TSpinProp& spin = konfigDialog->AddSpin(Translate(QStringLiteral("Karten")), kartenEdit_, 1, kMaxRelayCards, 90);
    // Every new count applies at once, so the pin editor shows the new ports.
    spin.OnChange = [this](TProp& row) {
        SetKartenAnz(static_cast<TSpinProp&>(row).Value);
        SetPinEditorPorts(*this);
    };
}

void TSerRelais::applyKonfig() {
    TSerialInterface::applyKonfig();
    applyAddress();
}

void TSerRelais::writeToStream(ValueWriter& writer) const {
    writer.WriteInteger(kartenAnz_);
    TSerialInterface::writeToStream(writer);
    writer.WriteInteger(comNumber);
}

void TSerRelais::readFromStream(ValueReader& reader) {
    // The ports must exist before their records are read.
    SetKartenAnz(reader.ReadInteger());
    TSerialInterface::readFromStream(reader);
    SelectComPort(reader.ReadInteger());
    applyAddress();
}

void TSerRelais::SimStart() {
    TSerialInterface::SimStart();
    try {
        int sent = 0;
        SendFrame(RelayFrame(1, 1, 0), sent);
    } catch (const ECommError&) {
    }
}
