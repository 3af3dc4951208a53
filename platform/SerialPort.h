#pragma once
// A serial device opened through termios: exclusive (a process-wide lock on the device, since
// the kernel lets a privileged process open a tty twice), non-blocking reads that return what
// is there, writes with a time-out, queue counts, purges and any baud rate. Modem lines and
// the break state go through ISerialLines, so tests can stand in for hardware that a
// pseudo-terminal does not have. COM numbers map to device paths through
// "Settings\SerialPorts.ini".
#include <QString>
#include <cstdint>

// Modem status bits as the serial components use them.
inline constexpr uint32_t kModemCts = 0x10;
inline constexpr uint32_t kModemDsr = 0x20;
inline constexpr uint32_t kModemRing = 0x40;
inline constexpr uint32_t kModemDcd = 0x80;

enum class SerialLine { Dtr, Rts, Break };

// What the device counted since it was opened: changes of the modem inputs, breaks and
// receive errors. The serial object reports the differences as line events.
struct SerialCounters {
    uint32_t cts = 0, dsr = 0, ring = 0, dcd = 0;
    uint32_t frame = 0, overrun = 0, parity = 0, brk = 0, bufferOverrun = 0;
    bool operator==(const SerialCounters&) const = default;
};

// The modem control lines of an open device. A call that the device does not support (a
// pseudo-terminal has no modem lines) answers false with errno set and changes nothing.
class ISerialLines {
public:
    virtual ~ISerialLines() = default;
    virtual bool Set(int fd, SerialLine line, bool on) = 0;
    // The CTS, DSR, RI and DCD bits (kModem...) of the device.
    virtual bool ModemStatus(int fd, uint32_t& bits) = 0;
    // The device's event counters; false when it keeps none (a pseudo-terminal, some
    // adapters): then modem-input changes are found by comparing ModemStatus.
    virtual bool Counters(int fd, SerialCounters& counters);
    // How many of `wanted` bytes the transmitter takes now; a device that stalls part-way
    // takes fewer. The real device takes what the kernel has room for.
    virtual int TakeTransmitRoom(int fd, int wanted);
    // Whether the transmitter would take a byte now, without taking it. The real device
    // answers through the kernel's room (SerialDevice::TakesBytes).
    virtual bool HasTransmitRoom(int fd);
};

// The lines every serial object uses; the real ioctl backend unless a test installs another.
ISerialLines& SerialLines();
// Installs `lines` (null: the real backend again). The caller keeps ownership.
void SetSerialLines(ISerialLines* lines);

class SerialDevice {
public:
    enum class OpenResult { Opened, Failed, NotCharacterDevice };

    SerialDevice() = default;
    ~SerialDevice();
    SerialDevice(const SerialDevice&) = delete;
    SerialDevice& operator=(const SerialDevice&) = delete;

    // Opens `path` for reading and writing without becoming its controlling terminal and takes
    // the exclusive lock; a device held by someone else fails. errno tells why.
    OpenResult Open(const QString& path);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    int Fd() const { return fd_; }

    // Raw mode, receiver on, modem-status lines ignored, no flow control, then the line
    // parameters: any baud rate, 5..8 data bits, parity 0 none, 1 odd, 2 even, 3 mark,
    // 4 space, stop bits 0 one, 2 two. Four data bits and one and a half stop bits do not
    // exist here and fail with EINVAL. A device that refuses a parity or a data width (a
    // pseudo-terminal forces 8 bits without parity) keeps what it accepts and the call
    // succeeds. False with errno on any other failure.
    bool SetLine(uint32_t baud, int dataBits, int parity, int stopBits);

    // What the receive / transmit queue holds; -1 on failure.
    int InQueue() const;
    int OutQueue() const;
    bool PurgeRx();
    bool PurgeTx();

    // Reads what is there, at most `count` bytes: the number read (0 when nothing waits), or
    // -1 with errno on failure (EIO: the device is gone).
    int Read(char* buffer, int count);
    // Writes all `count` bytes, waiting at most `timeoutMs` for room: `count`, -2 on time-out,
    // or -1 with errno on failure. `written` (when given) receives the bytes that went out,
    // also those before a time-out or failure.
    int Write(const char* buffer, int count, int timeoutMs, int* written = nullptr);
    // True when the device has hung up (an unplugged adapter, a closed pty master).
    bool HungUp() const;
    // True when a write would find room now: the device takes bytes.
    bool TakesBytes() const;

private:
    int fd_ = -1;
};

// The device of COM `n`: key n of section [COM] of "Settings\SerialPorts.ini" in the program
// folder; without that key the default (1-4 ttyS0-3, 5-8 ttyUSB0-3, 9-10 ttyACM0-1, otherwise
// ttyS(n-1)).
QString ComDevicePath(int n);
QString DefaultComDevicePath(int n);
