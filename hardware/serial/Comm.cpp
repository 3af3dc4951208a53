/*
 * Opens a serial device by COM number, reports arriving bytes to OnRxChar through a socket
 * notifier on the Qt event loop, and passes reads and writes to the device under a lock. Settings
 * are stored first and then pushed to the line by one common step, which does nothing while the
 * port is closed, so they may be set before opening. Failures raise ECommError, except that EIO
 * from a read, a write or a line change counts as a vanished device and closes the port quietly.
 * The free functions at the end read and drive the modem lines on the port's descriptor.
 */
#include "hardware/serial/Comm.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QVariant>

#include <cerrno>

ECommError::ECommError(const QString& text, int32_t code)
    : std::runtime_error(text.toStdString()), text_(text), code_(code) {}

// Never returns, which is why CommWrite and CommRead can end with it and have no return value. A
// code of 28 gives "Write error (Error: 28) ", trailing space included.
void RaiseCommError(const QString& message, int32_t code) {
    throw ECommError(message + QStringLiteral(" (Error: ") + QString::number(code) + QStringLiteral(") "), code);
}

// Only the low seven bits count, so 140 names the same port as 12. Windows needs the "\\.\" form
// from COM10 upwards.
QString CommPortName(int n) {
    if (n == 0) return QStringLiteral("NoPort");
    const int m = n & 127;
    return m <= 9 ? QStringLiteral("COM%1").arg(m) : QStringLiteral("\\\\.\\COM%1").arg(m);
}

// Index 12 gives 115200; an index outside 0..14 falls back to 9600.
uint32_t BaudRateOfIndex(int index) {
    static constexpr uint32_t rates[] = {110,   300,   600,   1200,  2400,   4800,   9600,  14400,
                                         19200, 38400, 56000, 57600, 115200, 128000, 256000};
    if (index < 0 || index >= int(std::size(rates))) return 9600;
    return rates[index];
}

TCustomComm::TCustomComm() = default;

TCustomComm::~TCustomComm() { CommClose(); }

// A number out of range leaves the current port as it is. The queues are purged before the close,
// because the purges do nothing on a closed port. Setting the number already in use reopens the
// device.
void TCustomComm::SetPort(int n) {
    if (n < NoPort || n > MaxComPort) return;
    PurgeRx();
    PurgeTx();
    if (IsOpen()) CommClose();
    port_ = n;
    if (n != NoPort) CommOpen();
}

void TCustomComm::CommOpen() {
    if (port_ == NoPort) return;
    const auto result = device_.Open(ComDevicePath(port_ & 127));
    if (result == SerialDevice::OpenResult::NotCharacterDevice)
        RaiseCommError(QStringLiteral("Invalid device handle, access denied"), -1);
    // Other open failures raise nothing: the caller has to ask IsOpen.
    if (result != SerialDevice::OpenResult::Opened) return;
    StartWatching();
    // Reads never wait here, so there are no read time-outs to set, and the kernel sizes
    // its own queues: the buffer sizes are kept for the callers only.
    ApplyCommState();
}

void TCustomComm::CommClose() {
    if (!IsOpen()) return;
    // The notifier must stop before the descriptor it watches is closed.
    StopWatching();
    device_.Close();
}

// Keeps port_, so CommOpen can try the same number again. Until then reads and writes return 0.
void TCustomComm::DeviceLost() {
    StopWatching();
    device_.Close();
}

void TCustomComm::StartWatching() {
    // Without an application object there is no event loop to notify; the port then works only by
    // polling CommInQueue and CommRead.
    if (!QCoreApplication::instance()) return;
    notifier_ = new QSocketNotifier(device_.Fd(), QSocketNotifier::Read);
    QObject::connect(notifier_, &QSocketNotifier::activated, notifier_, [this] { OnReadable(); });
}

void TCustomComm::StopWatching() {
    if (!notifier_) return;
    // The notifier may be the one whose signal is running: it goes when control returns.
    notifier_->setEnabled(false);
    // This cuts only the notifier's own signals. The single-shot timer from OnReadable is not one
    // of them and can still fire before the deferred delete.
    notifier_->disconnect();
    // A pending look-again must not wake it on a closed descriptor.
    notifier_->setProperty("stopped", true);
    notifier_->deleteLater();
    notifier_ = nullptr;
}

void TCustomComm::OnReadable() {
    if (device_.HungUp()) {
        DeviceLost();
        return;
    }
    // The handler may close or reopen the port, which replaces notifier_; the pause below must
    // then not touch the new one.
    QSocketNotifier* watching = notifier_;
    const int before = device_.InQueue();
    DispatchEvents(evRxChar);
    // A handler that leaves the bytes waiting would wake us again at once: look again a
    // little later (or at the next read) instead of spinning.
    if (notifier_ == watching && notifier_ && IsOpen() && before > 0 && device_.InQueue() >= before) {
        // With 12 bytes waiting, a handler that takes 5 leaves 7 and watching goes on; one that
        // takes none leaves 12 and pauses it for 20 ms.
        notifier_->setEnabled(false);
        QTimer::singleShot(20, notifier_, [n = notifier_] {
            if (!n->property("stopped").toBool()) n->setEnabled(true);
        });
    }
}

void TCustomComm::DispatchEvents(uint16_t mask) {
    if ((mask & evRxChar) && (events_ & evRxChar) && OnRxChar) {
        // A closed port reports -1 here, so the test below covers it as well as an empty queue.
        const int count = CommInQueue();
        if (count > 0) OnRxChar(*this, count);
    }
}

int TCustomComm::CommWrite(const char* buffer, int count) {
    if (!IsOpen()) return 0;
    int n = 0;
    int error = 0;
    {
        std::lock_guard guard(lock_);
        n = device_.Write(buffer, count, WriteTimeout);
        // Taken at once, since unlocking or a later call may change errno.
        error = errno;
    }
    if (n == -2) return -1;
    if (n >= 0) return n;
    if (error == EIO) {
        DeviceLost();
        return 0;
    }
    RaiseCommError(QStringLiteral("Write error"), error);
}

int TCustomComm::CommRead(char* buffer, int count) {
    if (!IsOpen() || count <= 0) return 0;
    int n = 0;
    int error = 0;
    {
        std::lock_guard guard(lock_);
        n = device_.Read(buffer, count);
        error = errno;
    }
    if (n >= 0) {
        // Ends a pause set by OnReadable early, even if this read got no bytes.
        if (notifier_) notifier_->setEnabled(true);
        return n;
    }
    if (error == EIO) {
        DeviceLost();
        return 0;
    }
    RaiseCommError(QStringLiteral("Read error"), error);
}

int TCustomComm::CommInQueue() const { return IsOpen() ? device_.InQueue() : -1; }
int TCustomComm::CommOutQueue() const { return IsOpen() ? device_.OutQueue() : -1; }

void TCustomComm::PurgeRx() {
    if (IsOpen()) device_.PurgeRx();
}

void TCustomComm::PurgeTx() {
    if (IsOpen()) device_.PurgeTx();
}

void TCustomComm::CheckClosed() const {
    if (IsOpen()) RaiseCommError(QStringLiteral("Port already assigned (open)"), -1);
}

// An unchanged value passes even on an open port; only a real change needs it closed.
void TCustomComm::SetReadBufferSize(int n) {
    if (n == readBufferSize_) return;
    CheckClosed();
    readBufferSize_ = n;
}

void TCustomComm::SetWriteBufferSize(int n) {
    if (n == writeBufferSize_) return;
    CheckClosed();
    writeBufferSize_ = n;
}

void TCustomComm::SetEvents(uint16_t events) {
    if (events == events_) return;
    CheckClosed();
    events_ = events;
}

// The index is stored before it is applied, so it stays stored if applying raises.
void TCustomComm::SetBaudRate(int index) {
    baudRate_ = index;
    ApplyCommState();
}
void TCustomComm::SetParity(int index) {
    parity_ = index;
    ApplyCommState();
}
void TCustomComm::SetStopbits(int index) {
    stopbits_ = index;
    ApplyCommState();
}
void TCustomComm::SetDatabits(int index) {
    databits_ = index;
    ApplyCommState();
}
void TCustomComm::SetOptions(int options) {
    options_ = options;
    ApplyCommState();
}
void TCustomComm::SetFlowControl(int flow) {
    flowControl_ = flow;
    ApplyCommState();
}
void TCustomComm::SetEventChars(const TCommEventChars& chars) {
    eventChars_ = chars;
    ApplyCommState();
}

void TCustomComm::ApplyCommState() {
    if (!IsOpen()) return;
    // Options and flow control are stored only: the line never uses hardware flow control.
    // One and a half stop bits and four data bits do not exist on this system.
    if (!device_.SetLine(BaudRateOfIndex(baudRate_), databits_ + 4, parity_, stopbits_)) {
        const int error = errno;
        RaiseCommError(QStringLiteral("Error updating DataControlBlock"), error);
    }
    // A device without modem lines (a pseudo-terminal) ignores the mode.
    ISerialLines& lines = SerialLines();
    // Runs after every setter too, so with either mode on, levels set through SetDTRLine or
    // SetRTSLine are overwritten by the next change of a setting. BisteGDM wins if both are on.
    if (BisteGDM) {
        lines.Set(device_.Fd(), SerialLine::Dtr, false);
        lines.Set(device_.Fd(), SerialLine::Rts, true);
    } else if (Multimeter) {
        lines.Set(device_.Fd(), SerialLine::Dtr, true);
        lines.Set(device_.Fd(), SerialLine::Rts, false);
    }
}

bool ModemLineState(TCustomComm& port, int line) {
    if (!port.IsOpen() || line < 1 || line > 4) return false;
    uint32_t bits = 0;
    if (!SerialLines().ModemStatus(port.Device().Fd(), bits)) return false;
    static constexpr uint32_t masks[] = {kModemCts, kModemDsr, kModemRing, kModemDcd};
    return (bits & masks[line - 1]) != 0;
}

void EscapeComm(TCustomComm& port, CommEscape function) {
    if (!port.IsOpen()) RaiseCommError(QStringLiteral("Port not open, unable to complete operation"), -1);
    SerialLine line = SerialLine::Dtr;
    bool on = false;
    switch (function) {
        case CommEscape::SetDtr: on = true; break;
        case CommEscape::ClrDtr: break;
        case CommEscape::SetRts: line = SerialLine::Rts, on = true; break;
        case CommEscape::ClrRts: line = SerialLine::Rts; break;
        case CommEscape::SetBreak: line = SerialLine::Break, on = true; break;
        case CommEscape::ClrBreak: line = SerialLine::Break; break;
    }
    if (SerialLines().Set(port.Device().Fd(), line, on)) return;
    const int error = errno;
    if (error == ENOTTY || error == EINVAL) return;  // no such line on this device
    if (error == EIO) {
        port.DeviceLost();
        return;
    }
    RaiseCommError(QStringLiteral("EscapeCommFunction failure"), error);
}

// Unlike EscapeComm, which raises on a closed port, this and the next two functions ignore the
// call.
void SetDTRLine(TCustomComm& port, bool on) {
    if (port.IsOpen()) EscapeComm(port, on ? CommEscape::SetDtr : CommEscape::ClrDtr);
}

void SetRTSLine(TCustomComm& port, bool on) {
    if (port.IsOpen()) EscapeComm(port, on ? CommEscape::SetRts : CommEscape::ClrRts);
}

void SetTXDLine(TCustomComm& port, bool on) {
    if (!port.IsOpen()) return;
    EscapeComm(port, on ? CommEscape::SetBreak : CommEscape::ClrBreak);
    // The level change makes bytes in both queues meaningless, so they are dropped. If EscapeComm
    // has just lost the device, the purges do nothing.
    port.PurgeRx();
    port.PurgeTx();
}
