#include "hardware/framework/Comm.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "hardware/framework/SerialBytes.h"

ECommError::ECommError(const QString& text, int32_t code)
    : std::runtime_error(text.toStdString()), text_(text), code_(code) {}

void RaiseCommError(const QString& message, int32_t code) {
    throw ECommError(message + QStringLiteral(" (Error: ") + QString::number(code) + QStringLiteral(") "), code);
}

QString CommPortName(int n) {
    if (n == 0) return QStringLiteral("NoPort");
    const int m = n & 127;
    return m <= 9 ? QStringLiteral("COM%1").arg(m) : QStringLiteral("\\\\.\\COM%1").arg(m);
}

uint32_t BaudRateOfIndex(int index) {
    static constexpr uint32_t rates[] = {110,   300,   600,   1200,  2400,   4800,   9600,  14400,
                                         19200, 38400, 56000, 57600, 115200, 128000, 256000};
    if (index < 0 || index >= int(std::size(rates))) return 9600;
    return rates[index];
}

TCustomComm::TCustomComm() = default;

TCustomComm::~TCustomComm() { CommClose(); }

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
    if (result != SerialDevice::OpenResult::Opened) return;
    {
        std::lock_guard guard(lock_);
        rxBuffer_.clear();
        pendingEvents_ = 0;
        errors_ = 0;
        txPending_ = false;
        lostElsewhere_ = false;
    }
    stalled_ = false;
    TakeLineBaseline();
    StartWatching();
    // Reads never wait here, so there are no read time-outs to set, and the kernel sizes
    // its own queues: the buffer sizes are kept for the callers only.
    ApplyCommState();
}

void TCustomComm::CommClose() {
    if (!IsOpen()) return;
    StopWatching();
    device_.Close();
    std::lock_guard guard(lock_);
    rxBuffer_.clear();
    pendingEvents_ = 0;
}

void TCustomComm::DeviceLost() {
    StopWatching();
    device_.Close();
    lostElsewhere_ = false;
    std::lock_guard guard(lock_);
    rxBuffer_.clear();
    pendingEvents_ = 0;
}

bool TCustomComm::OnOwnThread() const {
    return !owner_ || QThread::currentThread() == owner_;
}

void TCustomComm::StartWatching() {
    if (!QCoreApplication::instance()) return;
    owner_ = QThread::currentThread();
    notifier_ = new QSocketNotifier(device_.Fd(), QSocketNotifier::Read);
    const std::weak_ptr<char> alive = alive_;
    QObject::connect(notifier_, &QSocketNotifier::activated, notifier_, [this, alive] {
        if (!alive.expired()) OnReadable();
    });
    lineTimer_ = new QTimer;
    lineTimer_->setInterval(kLineWatchMs);
    QObject::connect(lineTimer_, &QTimer::timeout, lineTimer_, [this, alive] {
        if (!alive.expired()) PollLineEvents();
    });
    lineTimer_->start();
}

void TCustomComm::StopWatching() {
    Q_ASSERT_X(OnOwnThread(), "TCustomComm", "the port's notifier is touched only from the thread that opened it");
    if (notifier_) {
        // The notifier may be the one whose signal is running: it goes when control returns.
        notifier_->setEnabled(false);
        notifier_->disconnect();
        notifier_->deleteLater();
        notifier_ = nullptr;
    }
    if (lineTimer_) {
        lineTimer_->stop();
        lineTimer_->disconnect();
        lineTimer_->deleteLater();
        lineTimer_ = nullptr;
    }
}

size_t TCustomComm::BufferLimit() const {
    return size_t(std::max(readBufferSize_, 1));
}

bool TCustomComm::Drain() {
    // The device is emptied each time, as a receiver's driver would: the buffer keeps the newest
    // bytes within its size and the oldest go (a receive error: the buffer overflowed), so a
    // burst of noise can never hold back what comes after it. A device that never stops sending
    // is read in bounded rounds; the notifier wakes again for the rest.
    const qsizetype limit = qsizetype(BufferLimit());
    for (size_t round = 0; round < kDrainRounds; ++round) {
        char chunk[1024];
        const int n = device_.Read(chunk, int(sizeof chunk));
        if (n < 0) return errno != EIO;
        if (n == 0) break;
        if (rxBuffer_.size() + n > limit) {
            errors_ |= kCommErrorRxOver;
            pendingEvents_ |= evError;
        }
        AppendKeepingNewest(rxBuffer_, QByteArrayView(chunk, n), limit);
        pendingEvents_ |= evRxChar;
        if (std::memchr(chunk, eventChars_.EvtChar, size_t(n))) pendingEvents_ |= evRxFlag;
    }
    return true;
}

void TCustomComm::OnReadable() {
    Q_ASSERT_X(OnOwnThread(), "TCustomComm", "the port's notifier is touched only from the thread that opened it");
    bool present = true;
    uint16_t mask = 0;
    {
        std::lock_guard guard(lock_);
        // A device that hung up is closed once what it sent is handed on: its notifier would
        // otherwise wake without end.
        present = Drain() && !device_.HungUp();
        mask = pendingEvents_ & events_;
        pendingEvents_ = 0;
    }
    const std::weak_ptr<char> alive = alive_;
    if (mask) DispatchEvents(mask);
    if (alive.expired()) return;
    if (!present && IsOpen()) DeviceLost();
}

void TCustomComm::TakeLineBaseline() {
    countersKnown_ = SerialLines().Counters(device_.Fd(), counters_);
    modemKnown_ = !countersKnown_ && SerialLines().ModemStatus(device_.Fd(), modemBits_);
}

void TCustomComm::PollLineEvents() {
    Q_ASSERT_X(OnOwnThread(), "TCustomComm", "the port's timer is touched only from the thread that opened it");
    if (lostElsewhere_ && IsOpen()) {
        DeviceLost();
        return;
    }
    if (!IsOpen()) return;
    uint16_t mask = 0;
    {
        std::lock_guard guard(lock_);
        mask = pendingEvents_;
        pendingEvents_ = 0;
    }
    // The lines are asked only while someone listens to them.
    const bool listening = OnBreak || OnCts || OnDsr || OnErr || OnRing || OnRlsd;
    if (listening && (events_ & (evBreak | evCts | evDsr | evError | evRing | evRlsd))) {
        SerialCounters now;
        if (SerialLines().Counters(device_.Fd(), now)) {
            if (countersKnown_) {
                if (now.cts != counters_.cts) mask |= evCts;
                if (now.dsr != counters_.dsr) mask |= evDsr;
                if (now.dcd != counters_.dcd) mask |= evRlsd;
                if (now.ring != counters_.ring) mask |= evRing;
                uint32_t errors = 0;
                if (now.brk != counters_.brk) {
                    mask |= evBreak;
                    errors |= kCommErrorBreak;
                }
                if (now.frame != counters_.frame) errors |= kCommErrorFrame;
                if (now.overrun != counters_.overrun) errors |= kCommErrorOverrun;
                if (now.parity != counters_.parity) errors |= kCommErrorParity;
                if (now.bufferOverrun != counters_.bufferOverrun) errors |= kCommErrorRxOver;
                if (errors & ~kCommErrorBreak) mask |= evError;
                std::lock_guard guard(lock_);
                errors_ |= errors;
            }
            counters_ = now;
            countersKnown_ = true;
        } else if (uint32_t bits = 0; SerialLines().ModemStatus(device_.Fd(), bits)) {
            // No counters: a change between two looks is what is seen.
            if (modemKnown_) {
                const uint32_t changed = bits ^ modemBits_;
                if (changed & kModemCts) mask |= evCts;
                if (changed & kModemDsr) mask |= evDsr;
                if (changed & kModemDcd) mask |= evRlsd;
                if ((changed & kModemRing) && (bits & kModemRing)) mask |= evRing;
            }
            modemBits_ = bits;
            modemKnown_ = true;
        }
    }
    if (txPending_ && device_.OutQueue() == 0) {
        txPending_ = false;
        mask |= evTxEmpty;
    }
    mask &= events_;
    if (mask) DispatchEvents(mask);
}

uint32_t TCustomComm::ReadAndClearErrors() {
    std::lock_guard guard(lock_);
    const uint32_t errors = errors_;
    errors_ = 0;
    return errors;
}

void TCustomComm::DispatchEvents(uint16_t mask) {
    const uint32_t errors = ReadAndClearErrors();
    // A handler may close the port or free it (a configuration made meanwhile): nothing after
    // it touches a freed object, not even to ask whether the next handler is set.
    const std::weak_ptr<char> alive = alive_;
    const auto notify = [&](uint16_t event, const CommNotify& handler) {
        if ((mask & event) && !alive.expired() && handler) handler(*this);
    };
    notify(evBreak, OnBreak);
    notify(evCts, OnCts);
    notify(evDsr, OnDsr);
    if ((mask & evError) && !alive.expired() && OnErr) OnErr(*this, errors);
    notify(evRing, OnRing);
    notify(evRlsd, OnRlsd);
    if ((mask & evRxChar) && !alive.expired() && OnRxChar) {
        const int count = CommInQueue();
        if (count > 0) OnRxChar(*this, count);
    }
    notify(evRxFlag, OnReceive);
    notify(evRxFlag, OnRxFlag);
    notify(evTxEmpty, OnTxEmpty);
}

int TCustomComm::CommWrite(const char* buffer, int count) {
    int sent = 0;
    return CommWrite(buffer, count, sent);
}

bool TCustomComm::TransmitStalled() {
    if (!stalled_) return false;
    // Closed, or the device has room again: nothing holds the writes back any more.
    if (!IsOpen() || device_.TakesBytes()) stalled_ = false;
    return stalled_;
}

int TCustomComm::CommWrite(const char* buffer, int count, int& sent) {
    sent = 0;
    if (!IsOpen() || lostElsewhere_) return 0;
    // The window's thread waits the time-out once, not again in every step: a device that
    // stopped taking bytes costs the window and every other port nothing until it takes some.
    if (OnOwnThread() && TransmitStalled()) return -1;
    int n = 0;
    int error = 0;
    {
        std::lock_guard guard(lock_);
        n = device_.Write(buffer, count, WriteTimeout, &sent);
        error = errno;
        if (sent > 0) txPending_ = true;
    }
    if (n == -2) {
        stalled_ = true;
        return -1;
    }
    if (n >= 0) {
        stalled_ = false;
        return n;
    }
    if (error == EIO) {
        if (OnOwnThread())
            DeviceLost();
        else
            lostElsewhere_ = true;
        return 0;
    }
    RaiseCommError(QStringLiteral("Write error"), error);
}

int TCustomComm::CommRead(char* buffer, int count) {
    if (!IsOpen() || lostElsewhere_ || count <= 0) return 0;
    bool present = true;
    int n = 0;
    int error = 0;
    {
        std::lock_guard guard(lock_);
        // Bytes that arrived since the notifier last looked join the buffer first, so that
        // their events are not lost.
        present = Drain();
        error = errno;
        n = int(std::min<qsizetype>(count, rxBuffer_.size()));
        std::memcpy(buffer, rxBuffer_.constData(), size_t(n));
        rxBuffer_.remove(0, n);
    }
    if (present || n > 0) return n;
    if (OnOwnThread())
        DeviceLost();
    else
        lostElsewhere_ = true;
    (void)error;
    return 0;
}

int TCustomComm::CommInQueue() const {
    if (!IsOpen()) return -1;
    const int waiting = device_.InQueue();
    std::lock_guard guard(lock_);
    const int buffered = int(rxBuffer_.size());
    if (waiting < 0) return buffered > 0 ? buffered : -1;
    return buffered + waiting;
}

int TCustomComm::CommOutQueue() const { return IsOpen() ? device_.OutQueue() : -1; }

void TCustomComm::PurgeRx() {
    if (!IsOpen()) return;
    device_.PurgeRx();
    std::lock_guard guard(lock_);
    rxBuffer_.clear();
}

void TCustomComm::PurgeTx() {
    if (IsOpen()) device_.PurgeTx();
}

void TCustomComm::CheckClosed() const {
    if (IsOpen()) RaiseCommError(QStringLiteral("Port already assigned (open)"), -1);
}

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

void SetDTRLine(TCustomComm& port, bool on) {
    if (port.IsOpen()) EscapeComm(port, on ? CommEscape::SetDtr : CommEscape::ClrDtr);
}

void SetRTSLine(TCustomComm& port, bool on) {
    if (port.IsOpen()) EscapeComm(port, on ? CommEscape::SetRts : CommEscape::ClrRts);
}

void SetTXDLine(TCustomComm& port, bool on) {
    if (!port.IsOpen()) return;
    EscapeComm(port, on ? CommEscape::SetBreak : CommEscape::ClrBreak);
    port.PurgeRx();
    port.PurgeTx();
}
