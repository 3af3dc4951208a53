#pragma once
// The serial port object every serial device reaches its COM port through: a COM number
// (opening and closing as it changes), line settings chosen by small index values, reads that
// return at once with what has arrived, writes with a time-out, queue counts, purges, the
// modem lines, and the line events (characters received, the event character, modem-input
// changes, break, receive errors, transmitter empty).
//
// Threads: an open port is watched from the thread that opened it, the user-interface thread,
// by a notifier on its device and a timer that looks at its lines; every event handler runs
// there. The notifier and the timer are touched only from that thread (debug builds assert
// it). Reads and writes hold the port's lock; one called from another thread leaves the
// notifier alone (the timer resumes a paused one and closes a port whose device went away).
#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "platform/SerialPort.h"

class QSocketNotifier;
class QThread;
class QTimer;

class ECommError : public std::runtime_error {
public:
    ECommError(const QString& text, int32_t code);
    const QString& Text() const { return text_; }
    int32_t Code() const { return code_; }

private:
    QString text_;
    int32_t code_;
};

// Throws ECommError with `message` + " (Error: " + code + ") ".
[[noreturn]] void RaiseCommError(const QString& message, int32_t code);

// "NoPort" for 0; otherwise, with m = n and 127, "COM" + m up to 9 and "\\.\COM" + m above.
QString CommPortName(int n);

inline constexpr int NoPort = 0;
inline constexpr int MaxComPort = 39;

// Event set bits, in the order of the event types.
enum CommEvent : uint16_t {
    evBreak = 1 << 0,
    evCts = 1 << 1,
    evDsr = 1 << 2,
    evError = 1 << 3,
    evRing = 1 << 4,
    evRlsd = 1 << 5,
    evRxChar = 1 << 6,
    evRxFlag = 1 << 7,
    evTxEmpty = 1 << 8,
};
inline constexpr uint16_t kAllCommEvents = 0x1FF;
// The events that come from the lines and the transmitter rather than from received bytes.
inline constexpr uint16_t kLineCommEvents = evBreak | evCts | evDsr | evError | evRing | evRlsd | evTxEmpty;

// The port's error state, as OnErr receives it.
inline constexpr uint32_t kCommErrorRxOver = 0x0001;   // the device's receive buffer overflowed
inline constexpr uint32_t kCommErrorOverrun = 0x0002;  // a character was lost in the receiver
inline constexpr uint32_t kCommErrorParity = 0x0004;
inline constexpr uint32_t kCommErrorFrame = 0x0008;
inline constexpr uint32_t kCommErrorBreak = 0x0010;

// Bits per second of the baud-rate indices 0..14.
uint32_t BaudRateOfIndex(int index);

struct TCommEventChars {
    uint8_t XonChar = 17;
    uint8_t XoffChar = 19;
    uint8_t ErrorChar = 0;
    uint8_t EofChar = 0;
    uint8_t EvtChar = 0;
};

class TCustomComm {
public:
    TCustomComm();
    virtual ~TCustomComm();
    TCustomComm(const TCustomComm&) = delete;
    TCustomComm& operator=(const TCustomComm&) = delete;

    bool IsOpen() const { return device_.IsOpen(); }
    int Port() const { return port_; }
    // Purges, closes when open, stores `n` and opens it unless it is NoPort. A port that
    // cannot be opened stays closed without an error.
    void SetPort(int n);

    void CommOpen();
    void CommClose();
    // 0 when closed; the bytes written, or -1 when the write time-out passed. Once a write has
    // timed out, the device is not waited for again in the user-interface thread until it takes
    // bytes: a write from there fails at once meanwhile, as one that timed out.
    int CommWrite(const char* buffer, int count);
    // The same; `sent` receives the bytes that went out, also those before a time-out.
    int CommWrite(const char* buffer, int count, int& sent);
    // 0 when closed or count is 0; the bytes there (at most count), without waiting.
    int CommRead(char* buffer, int count);
    // A write timed out and the device has taken no byte since (a handshake that holds the
    // line off, a hung adapter). Looks at the device only while that holds, so the ports that
    // send may ask it in every step.
    bool TransmitStalled();
    // Bytes in the receive / transmit queue; -1 when closed.
    int CommInQueue() const;
    int CommOutQueue() const;
    void PurgeRx();
    void PurgeTx();

    int ReadTimeout = 1000;
    int WriteTimeout = 1000;
    int ReadBufferSize() const { return readBufferSize_; }
    int WriteBufferSize() const { return writeBufferSize_; }
    uint16_t Events() const { return events_; }
    // These three may change only while the port is closed.
    void SetReadBufferSize(int n);
    void SetWriteBufferSize(int n);
    void SetEvents(uint16_t events);

    int BaudRate() const { return baudRate_; }
    int Parity() const { return parity_; }
    int Stopbits() const { return stopbits_; }
    int Databits() const { return databits_; }
    int Options() const { return options_; }
    int FlowControl() const { return flowControl_; }
    const TCommEventChars& EventChars() const { return eventChars_; }
    // Each stores its value and applies the line settings when open.
    void SetBaudRate(int index);
    void SetParity(int index);
    void SetStopbits(int index);
    void SetDatabits(int index);
    void SetOptions(int options);
    void SetFlowControl(int flow);
    void SetEventChars(const TCommEventChars& chars);

    // Meters powered from DTR: DTR on, RTS off. Meters powered from RTS: RTS on, DTR off; it
    // wins when both are set. With neither the lines stay as they are.
    bool Multimeter = true;
    bool BisteGDM = false;

    // The line events, called in the user-interface thread for the events in `Events`:
    // a break arrived; CTS, DSR or DCD (RLSD) changed; the ring indicator came on; a receive
    // error (with the error flags); characters arrived (with the receive-queue count); the
    // event character (EvtChar) arrived (OnReceive, then OnRxFlag); the transmitter sent the
    // last byte written.
    using CommNotify = std::function<void(TCustomComm&)>;
    CommNotify OnBreak, OnCts, OnDsr, OnRing, OnRlsd, OnTxEmpty, OnRxFlag, OnReceive;
    std::function<void(TCustomComm&, uint32_t errors)> OnErr;
    std::function<void(TCustomComm&, int count)> OnRxChar;

    // The events of `mask` to their handlers in a fixed order (break, CTS, DSR, error, ring,
    // RLSD, character received, event character, transmitter empty), after the error state
    // was read and cleared; character received only with bytes waiting.
    void DispatchEvents(uint16_t mask);
    // Looks at the lines, the device's counters and the transmitter once and dispatches what
    // changed since the last look; the port's timer calls it every kLineWatchMs while open.
    void PollLineEvents();
    static constexpr int kLineWatchMs = 10;
    // The error flags (kCommError...) gathered since the last call, cleared.
    uint32_t ReadAndClearErrors();

    // For the line functions below.
    SerialDevice& Device() { return device_; }
    // The device vanished (unplugged adapter, closed peer): stop watching it and act closed.
    void DeviceLost();

protected:
    void ApplyCommState();
    void CheckClosed() const;

private:
    void StartWatching();
    void StopWatching();
    void OnReadable();
    // Moves what the device received into the receive buffer, noting the events it brings;
    // false when the device is gone. Called with the lock held.
    bool Drain();
    // The receive buffer's size: ReadBufferSize, as the driver's buffer would have it.
    size_t BufferLimit() const;
    // The most 1 KiB reads one drain makes.
    static constexpr size_t kDrainRounds = 64;
    // Whether the caller runs in the thread that watches the port.
    bool OnOwnThread() const;
    void TakeLineBaseline();

    SerialDevice device_;
    // Received bytes not yet read, the newest ReadBufferSize of them; the device is emptied into
    // it as they arrive, so that the event character is seen and a handler that leaves bytes
    // waiting is not woken again.
    QByteArray rxBuffer_;
    uint16_t pendingEvents_ = 0;
    uint32_t errors_ = 0;
    std::atomic<bool> txPending_ = false;
    SerialCounters counters_;
    bool countersKnown_ = false;
    uint32_t modemBits_ = 0;
    bool modemKnown_ = false;
    QThread* owner_ = nullptr;
    QTimer* lineTimer_ = nullptr;
    std::shared_ptr<char> alive_ = std::make_shared<char>();
    // The device went away during a read or write on another thread; the timer closes it.
    std::atomic<bool> lostElsewhere_ = false;
    // A write timed out; cleared once the device takes bytes again.
    std::atomic<bool> stalled_ = false;
    int port_ = NoPort;
    int readBufferSize_ = 4096;
    int writeBufferSize_ = 2048;
    uint16_t events_ = kAllCommEvents;
    int baudRate_ = 6;
    int parity_ = 0;
    int stopbits_ = 0;
    int databits_ = 4;
    int options_ = 0;
    int flowControl_ = 4;
    TCommEventChars eventChars_;
    mutable std::mutex lock_;
    QSocketNotifier* notifier_ = nullptr;
};

class TCate : public TCustomComm {};

// Line 1 CTS, 2 DSR, 3 RI, 4 DCD: on while the port is open and the line is reported on.
bool ModemLineState(TCustomComm& port, int line);

enum class CommEscape { SetDtr, ClrDtr, SetRts, ClrRts, SetBreak, ClrBreak };
// Throws when the port is closed or the device refuses; a device without modem lines (a
// pseudo-terminal) is no error and nothing happens.
void EscapeComm(TCustomComm& port, CommEscape function);
// When open: DTR / RTS on or off.
void SetDTRLine(TCustomComm& port, bool on);
void SetRTSLine(TCustomComm& port, bool on);
// When open: the break state on TXD, then both queues purged.
void SetTXDLine(TCustomComm& port, bool on);
