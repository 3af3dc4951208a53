#include "hardware/serial/UsbIo24.h"

#include "core/services/Language.h"
#include "core/services/props/PropertyPage.h"

namespace {

constexpr int kUsbIo24BaudIndex = 6;  // 9600 Bd
constexpr int kUsbIo24PinsPerPort = 8;

}  // namespace

TRavar_USB_IO24_Port::TRavar_USB_IO24_Port(char letter) : letter_(letter) {
    name = QStringLiteral("Port ") + QLatin1Char(letter);
    for (int n = 0; n < kUsbIo24PinsPerPort; ++n)
        addPin(QStringLiteral("Port %1; Bit %2").arg(QLatin1Char(letter)).arg(n),
               QStringLiteral("%1%2").arg(QLatin1Char(letter)).arg(n), 0.0L, 5.0L, false);
    setInputFlag(true);
}

void TRavar_USB_IO24_Port::resetPins() {
    lastWritten_ = -1;
    awaiting_ = false;
}

void TRavar_USB_IO24_Port::SimStart() {
    TIOPort::SimStart();
    if (!portComm) return;
    try {
        SetPlainByteLine(*portComm, kUsbIo24BaudIndex);
    } catch (const ECommError&) {
    }
}

bool TRavar_USB_IO24_Port::LineReady() const {
    return portComm && portComm->IsOpen();
}

void TRavar_USB_IO24_Port::Send(const char* bytes, int n) {
    try {
        portComm->CommWrite(bytes, n);
    } catch (const ECommError&) {
        // The line went away; the serial port reports it and reads nothing from now on.
    }
}

void TRavar_USB_IO24_Port::SendDirection() {
    if (!LineReady()) return;
    const char frame[3] = {'!', letter_, char(isInputPort ? 0xFF : 0x00)};
    Send(frame, 3);
}

void TRavar_USB_IO24_Port::WriteIfChanged() {
    if (!LineReady()) return;
    const int value = pinsToWord16() & 0xFF;
    if (value == lastWritten_) return;
    const char frame[2] = {letter_, char(value)};
    Send(frame, 2);
    lastWritten_ = value;
}

bool TRavar_USB_IO24_Port::Poll() {
    if (!awaiting_) {
        if (LineReady()) {
            const char poll = char(letter_ - 'A' + 'a');
            Send(&poll, 1);
        }
        awaiting_ = true;
        return false;
    }
    const int waiting = LineReady() ? portComm->CommInQueue() : 0;
    if (waiting <= 0) return false;
    // Everything that waits is read (no more than was there when asked); the last byte is the
    // newest value of the port.
    char buffer[256];
    int left = waiting, got = 0;
    char last = 0;
    while (left > 0) {
        const int n = portComm->CommRead(buffer, std::min<int>(left, int(sizeof buffer)));
        if (n <= 0) break;
        last = buffer[n - 1];
        got += n;
        left -= n;
    }
    if (got == 0) return false;
    pinsFromWord16(uint8_t(last));
    awaiting_ = false;
    return true;
}

TRavar_USB_IO24::TRavar_USB_IO24() {
    name = QStringLiteral("USB I/O 24 II");
    for (char letter : {'A', 'B', 'C'}) addPort(std::make_unique<TRavar_USB_IO24_Port>(letter));
    PinsFollowDirections();
    applyAddress();
}

TRavar_USB_IO24_Port& TRavar_USB_IO24::Port(int k) const {
    return static_cast<TRavar_USB_IO24_Port&>(*ports[size_t(k)]);
}

void TRavar_USB_IO24::PinsFollowDirections() {
    // The pins of a port take its direction, so that the component has 8 inputs per output
    // port whatever the pins of a record said.
    for (const auto& port : ports) port->setInputFlag(port->isInputPort);
    rebuildPinList();
}

void TRavar_USB_IO24::SetPortDirection(int k, bool input) {
    if (k < 0 || size_t(k) >= ports.size()) return;
    ports[size_t(k)]->setInputFlag(input);
    PinsFollowDirections();
}

void TRavar_USB_IO24::closePort() {
    TCate& comm = *SharedComm();
    comm.SetPort(NoPort);
    SetPlainByteLine(comm, kUsbIo24BaudIndex);
}

void TRavar_USB_IO24::getKonfigData() {
    TSerialInterface::getKonfigData();
    if (!konfigDialog) return;
    konfigDialog->AddCaption(Translate(QStringLiteral("Digital")));
    const QStringList items{Translate(QStringLiteral("Eingang")), Translate(QStringLiteral("Ausgang"))};
    for (int k = 0; k < 3; ++k) {
        directionEdit_[size_t(k)] = Port(k).isInputPort ? 0 : 1;
        konfigDialog->AddCombo(Port(k).name, directionEdit_[size_t(k)], items, 120);
    }
}

void TRavar_USB_IO24::applyKonfig() {
    TSerialInterface::applyKonfig();
    for (int k = 0; k < 3; ++k) ports[size_t(k)]->setInputFlag(directionEdit_[size_t(k)] == 0);
    PinsFollowDirections();
}

void TRavar_USB_IO24::SimStart() {
    TSerialInterface::SimStart();
    // The reset closes and opens the line again, which throws away what is still on its way
    // out: the directions go out after it, or the module would never hear them.
    resetPins();
    for (int k = 0; k < 3; ++k) Port(k).SendDirection();
}

void TRavar_USB_IO24::MachEsJetzt() {
    for (int k = 0; k < 3; ++k)
        if (!Port(k).isInputPort) Port(k).WriteIfChanged();
    TRavar_USB_IO24_Port& polled = Port(nextPolled_);
    // An input waits for its answer; the other ports' turns come after it.
    if (polled.isInputPort && !polled.Poll()) return;
    nextPolled_ = (nextPolled_ + 1) % 3;
}

void TRavar_USB_IO24::writeToStream(ValueWriter& writer) const {
    WriteRecordWithRawCom(*this, writer);
}

void TRavar_USB_IO24::readFromStream(ValueReader& reader) {
    ReadRecordWithRawCom(*this, reader);
    PinsFollowDirections();
}
