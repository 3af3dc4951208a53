#include "hardware/serial/ComLines.h"

#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "core/services/props/PropertyPage.h"
#include "platform/IniFile.h"

namespace {
constexpr uint32_t kInputBits[] = {kModemCts, kModemDsr, kModemRing, kModemDcd};
}

TCOM_DOutPort::TCOM_DOutPort(SerialDevice& device) : device_(device) {
    name = tr3("COM-Ausgänge", "COM outputs", "Sorties COM");
    clearPins();
    addPin(QStringLiteral("Data terminal ready"), QStringLiteral("DTR"), 0.0L, 5.0L, false);
    addPin(QStringLiteral("Ready to send"), QStringLiteral("RTS"), 0.0L, 5.0L, false);
    addPin(QStringLiteral("Transmit data"), QStringLiteral("TXD"), 0.0L, 5.0L, false);
    setInputFlag(false);
}

void TCOM_DOutPort::MachEsJetzt() {
    // Driven anew every step, results ignored: a device without the line changes nothing.
    if (address == 0 || !device_.IsOpen()) return;
    static constexpr SerialLine lines[] = {SerialLine::Dtr, SerialLine::Rts, SerialLine::Break};
    for (size_t i = 0; i < 3 && i < pins.size(); ++i) SerialLines().Set(device_.Fd(), lines[i], isPinHigh(*pins[i]));
}

TCOM_DInPort::TCOM_DInPort(SerialDevice& device) : device_(device) {
    name = tr3("COM-Eingänge", "COM inputs", "Entrées COM");
    clearPins();
    addPin(QStringLiteral("Clear to send"), QStringLiteral("CTS"), 0.0L, 5.0L, false);
    addPin(QStringLiteral("Data set ready"), QStringLiteral("DSR"), 0.0L, 5.0L, false);
    addPin(QStringLiteral("Ring indicator"), QStringLiteral("RI"), 0.0L, 5.0L, false);
    addPin(QStringLiteral("Data carrier detect"), QStringLiteral("DCD"), 0.0L, 5.0L, false);
    setInputFlag(true);
}

void TCOM_DInPort::MachEsJetzt() {
    if (address == 0 || !device_.IsOpen()) return;
    uint32_t bits = 0;
    if (!SerialLines().ModemStatus(device_.Fd(), bits)) return;  // inputs keep their values
    for (size_t i = 0; i < 4 && i < pins.size(); ++i) pins[i]->setPinLogic((bits & kInputBits[i]) != 0);
}

TCOM_D::TCOM_D() {
    name = QStringLiteral("COM-Port");
    clearPorts();
    addPort(std::make_unique<TCOM_DOutPort>(device_));
    addPort(std::make_unique<TCOM_DInPort>(device_));
    rebuildPinList();
    componentInputCount = 3;
    address = 0;
    applyAddress();
    helpContext = 18755;
}

QString TCOM_D::BiboName() const {
    return tr3("COM-Port\r(direkt)", "COM-Port\r(direct)", "Port COM\r(direct)");
}

void TCOM_D::readFromStream(ValueReader& reader) {
    TIOInterface::readFromStream(reader);
    // Older records hold the UART base address instead of the COM number.
    switch (address) {
        case 0x2E8: address = 4; break;
        case 0x2F8: address = 2; break;
        case 0x3E8: address = 3; break;
        case 0x3F8: address = 1; break;
        default:
            if (address > HighestComNumber()) address = 0;
    }
    applyAddress();
    // Records without the TXD output get it.
    TIOPort& out = *ports[0];
    if (out.pins.size() <= 2) {
        TPin& pin = out.addPin(QStringLiteral("TXD"), QStringLiteral("TXD"), 0.0L, 5.0L, false);
        pin.portIndex = 0;
        pin.pinIndex = 2;
        pin.rawMin = 0;
        pin.rawMax = 5;
        pin.direction = 1;
        rebuildPinList();
    }
}

// ---------------------------------------------------------------- TOwnComInterface

TOwnComInterface::~TOwnComInterface() {
    // The ports refer to the device: they go first.
    clearPorts();
}

void TOwnComInterface::MachEsJetzt() {
    for (const auto& port : ports)
        if (port->busy) return;
    // A stop asked for while a port waited ends the step: the next port would begin a transfer
    // of its own and touch the lines before its first wait saw the stop. The list is read afresh
    // after each port: a configuration made during a wait may have changed it.
    const bool inRun = SimRunning;
    for (size_t i = 0; i < ports.size(); ++i) {
        if (inRun && !SimRunning) return;
        ports[i]->MachEsJetzt();
    }
}

void TOwnComInterface::SimStart() {
    TIOInterface::SimStart();
    device_.Close();
    if (address != 0) device_.Open(ComDevicePath(address));
}

void TOwnComInterface::SimStop() {
    TIOInterface::SimStop();
    device_.Close();
}

void TOwnComInterface::resetPins() {
    const bool wasRunning = running;
    if (running) SimStop();
    SimStart();
    for (const auto& port : ports) port->resetPins();
    if (!wasRunning) SimStop();
}

void TOwnComInterface::getKonfigData() {
    TIOInterface::getKonfigData();
    if (comList_.isEmpty()) {
        comList_.append(Translate(QStringLiteral("Kein")));
        for (int i = 1; i <= HighestComNumber(); ++i) comList_.append(QStringLiteral("COM %1").arg(i));
    }
    if (konfigDialog) konfigDialog->AddCombo(QStringLiteral("COM"), addressValue, comList_, 130);
}

void TOwnComInterface::TakeComRow() {
    if (addressValue >= 0 && addressValue <= HighestComNumber()) address = uint16_t(addressValue);
}

void TOwnComInterface::applyKonfig() {
    TakeComRow();
    TIOInterface::applyKonfig();
    applyAddress();
    resetPins();
}

void TOwnComInterface::saveSettings(IniFile& ini, const QString& section) const {
    ini.WriteString(section, QStringLiteral("Name"), name);
    ini.WriteInteger(section, QStringLiteral("COM"), address);
}

void TOwnComInterface::loadSettings(const IniFile& ini, const QString& section) {
    int com = 0;
    if (!ReadComSetting(ini, section, *this, com)) return;
    address = uint16_t(com);
    applyAddress();
}
