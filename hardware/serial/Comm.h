#pragma once
// The serial port object every serial device reaches its COM port through: a COM number
// (opening and closing as it changes), line settings chosen by small index values, reads that
// return at once with what has arrived, writes with a time-out, queue counts, purges, the
// modem lines, and the character-received event in the user-interface thread.
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "platform/SerialPort.h"

class QSocketNotifier;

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
    // 0 when closed; the bytes written, or -1 when the write time-out passed.
    int CommWrite(const char* buffer, int count);
    // 0 when closed or count is 0; the bytes there (at most count), without waiting.
    int CommRead(char* buffer, int count);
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

    // Characters arrived; called in the user-interface thread with the receive-queue count.
    std::function<void(TCustomComm&, int)> OnRxChar;

    // The events of `mask` to the handlers; character received only with bytes waiting.
    void DispatchEvents(uint16_t mask);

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

    SerialDevice device_;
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
    std::mutex lock_;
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
