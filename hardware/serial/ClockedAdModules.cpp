/*
 * Reads two analogue-input modules over a COM port, one by switching modem lines and one by a
 * request and its byte answer. SimStart prepares the lines or the buffers; each later MachEsJetzt
 * does one step's work and returns early while the port is closed or no complete result is there.
 * The converter clocks in a whole result within one step and hands it to Decode, while the
 * eight-channel port spreads an exchange over several steps and keeps its state in `requested` and
 * `reply`.
 */
#include "hardware/serial/ClockedAdModules.h"

#include <QThread>

#include "core/services/Language.h"
#include "hardware/framework/SerialBytes.h"

namespace {

QString AnalogueInputsName() {
    return tr3("Analogeingänge", "Analogue inputs", "Entrées analogiques");
}

bool PortOpen(const TSerialPort& port) {
    return port.portComm && port.portComm->IsOpen();
}

// A device that refuses a line change stops neither the step nor the run.
template <class Change>
void OnLines(TCustomComm& comm, Change change) {
    // A refusal also skips the rest of the same `change`, but not the caller's next steps.
    try {
        change(comm);
    } catch (const ECommError&) {
    }
}

void PulseRts(TCustomComm& comm) {
    OnLines(comm, [](TCustomComm& c) {
        SetRTSLine(c, true);
        SetRTSLine(c, false);
    });
}

}  // namespace

// ---------------------------------------------------------------- 24-bit converter

TLTC2400AInPort::TLTC2400AInPort() {
    name = AnalogueInputsName();
    addPin(tr3("Eingang E1", "Input E1", "Entrée E1"), QStringLiteral("E1"), 0.0L, 5.0L, true);
    setInputFlag(true);
}

void TLTC2400AInPort::SimStart() {
    TSerialPort::SimStart();
    if (!PortOpen(*this)) return;
    OnLines(*portComm, [](TCustomComm& c) {
        SetTXDLine(c, true);
        SetTXDLine(c, false);
        SetTXDLine(c, true);
    });
    QThread::msleep(10);
    PulseRts(*portComm);
}

void TLTC2400AInPort::MachEsJetzt() {
    if (!PortOpen(*this)) return;
    TCustomComm& comm = *portComm;
    // CTS on: the converter has no result ready.
    if (ModemLineState(comm, 1)) return;
    PulseRts(comm);
    uint32_t bits = 0;
    for (int i = 0; i < 32; ++i) {
        // CTS is sampled before the DTR pulse: the RTS pulse has put out the first bit, and each
        // DTR pulse brings the next.
        bits = bits << 1 | (ModemLineState(comm, 1) ? 1u : 0u);
        OnLines(comm, [](TCustomComm& c) {
            SetDTRLine(c, true);
            SetDTRLine(c, false);
        });
    }
    Decode(bits);
}

void TLTC2400AInPort::Decode(uint32_t bits) {
    // Bits counted from 1 at the first read: 3 the sign, 4 the extended range, 5..32 the
    // 24-bit result and four bits below it.
    int64_t n = bits & 0x0FFFFFFF;
    // For a 5 V pin, 0x28000000 is positive with n = 134217728, about 2.5 V; 0x30000000 is
    // extended with n = 0 and gives exactly 5 V; 0x0FFFFFFF is negative and gives n = -1, just
    // below zero.
    const bool positive = (bits >> 29) & 1;
    const bool extended = (bits >> 28) & 1;
    if (!positive)
        n -= int64_t(1) << 28;
    else if (extended)
        n += (int64_t(1) << 28) - 1;
    TPin& pin = *pins[0];
    pin.setPinValue(Extended(n) / 268435455.0L * pin.maxValue);
}

TLTC2400::TLTC2400() {
    name = QStringLiteral("LTC2400");
    clearPorts();
    addPort(std::make_unique<TLTC2400AInPort>());
    rebuildPinList();
    address = 0;
    applyAddress();
}

// ---------------------------------------------------------------- 8-channel module

THTronic_USB_ModulAInPort::THTronic_USB_ModulAInPort() {
    name = AnalogueInputsName();
    for (int n = 0; n < 8; ++n) {
        TPin& pin = addPin(tr3("Kanal ", "Channel ", "Canal ") + QString::number(n),
                           QStringLiteral("IN%1").arg(n), 0.0L, 2.047L, false);
        pin.rawMax = 1023;
    }
    setInputFlag(true);
}

void THTronic_USB_ModulAInPort::SimStart() {
    reply.clear();
    TSerialPort::SimStart();
    // Bytes left from an earlier run would otherwise count towards the 17 and shift the channels.
    if (PortOpen(*this)) portComm->PurgeRx();
    requested = false;
}

void THTronic_USB_ModulAInPort::MachEsJetzt() {
    if (!PortOpen(*this)) return;
    if (!requested) {
        SendToComm(portComm.get(), QByteArray("s9"));
        requested = true;
        return;
    }
    // The cut keeps `reply` from growing past 17 bytes, which the test for equality relies on.
    reply.append(ReadCommBytes(portComm.get(), kHTronicReplySize).left(kHTronicReplySize - reply.size()));
    if (reply.size() != kHTronicReplySize) return;
    // Ten bits per channel: the bytes 0x02 0x10 give 2 * 256 + 16 = 528. The 17th byte is not
    // evaluated.
    for (int i = 0; i < 8; ++i)
        rawToValue(*pins[size_t(i)], uint16_t((uint8_t(reply[2 * i]) & 3) * 256 + uint8_t(reply[2 * i + 1])));
    reply.clear();
    requested = false;
}

THTronic_USB_Modul::THTronic_USB_Modul() {
    name = QStringLiteral("H-TRONIC");
    clearPorts();
    addPort(std::make_unique<THTronic_USB_ModulAInPort>());
    rebuildPinList();
    address = 0;
    applyAddress();
}

void THTronic_USB_Modul::closePort() {
    SetInstrumentLine(*SharedComm(), line::k115200, line::kEightBits, line::kNoParity, line::kOneStop);
}
