/*
 * Drives a serial port through plain system calls on a non-blocking descriptor. SerialDevice opens
 * and locks the device, sets its line format and moves bytes, waiting for room only inside Write,
 * up to a deadline. Break, modem lines, counters and transmit room go through one shared
 * ISerialLines object, the kernel's unless SetSerialLines put another in place. Open has to
 * succeed first; until then the other calls return false or a negative value.
 */
#include "platform/SerialPort.h"

// termios2 (any baud rate through BOTHER) comes from the kernel's header, which cannot be
// mixed with <termios.h>; every terminal call here is a plain ioctl.
#include <asm/termbits.h>
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/AppPaths.h"
#include "platform/IniFile.h"

namespace {

class KernelSerialLines final : public ISerialLines {
public:
    // Break has its own requests because it is no modem control bit. TIOCMBIS and TIOCMBIC touch
    // only the bit passed, so switching DTR leaves RTS alone.
    bool Set(int fd, SerialLine line, bool on) override {
        if (line == SerialLine::Break) return ::ioctl(fd, on ? TIOCSBRK : TIOCCBRK) == 0;
        int bits = line == SerialLine::Dtr ? TIOCM_DTR : TIOCM_RTS;
        return ::ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &bits) == 0;
    }
    bool ModemStatus(int fd, uint32_t& bits) override {
        int status = 0;
        if (::ioctl(fd, TIOCMGET, &status) != 0) return false;
        bits = 0;
        if (status & TIOCM_CTS) bits |= kModemCts;
        if (status & TIOCM_DSR) bits |= kModemDsr;
        if (status & TIOCM_RNG) bits |= kModemRing;
        if (status & TIOCM_CAR) bits |= kModemDcd;
        return true;
    }
    bool Counters(int fd, SerialCounters& counters) override {
        serial_icounter_struct c {};
        if (::ioctl(fd, TIOCGICOUNT, &c) != 0) return false;
        counters.cts = uint32_t(c.cts);
        counters.dsr = uint32_t(c.dsr);
        counters.ring = uint32_t(c.rng);
        counters.dcd = uint32_t(c.dcd);
        counters.frame = uint32_t(c.frame);
        counters.overrun = uint32_t(c.overrun);
        counters.parity = uint32_t(c.parity);
        counters.brk = uint32_t(c.brk);
        counters.bufferOverrun = uint32_t(c.buf_overrun);
        return true;
    }
};

KernelSerialLines kernelLines;
ISerialLines* currentLines = &kernelLines;

}  // namespace

bool ISerialLines::Counters(int, SerialCounters&) {
    errno = ENOTTY;
    return false;
}

int ISerialLines::TakeTransmitRoom(int, int wanted) { return wanted; }

bool ISerialLines::HasTransmitRoom(int) { return true; }

ISerialLines& SerialLines() { return *currentLines; }
// The object is not owned, so it has to outlive its use here; null brings the kernel's lines back.
void SetSerialLines(ISerialLines* lines) { currentLines = lines ? lines : &kernelLines; }

SerialDevice::~SerialDevice() { Close(); }

SerialDevice::OpenResult SerialDevice::Open(const QString& path) {
    Close();
    const QByteArray local = path.toLocal8Bit();
    // O_NONBLOCK keeps the open from waiting for a carrier and lets later reads and writes return
    // at once; O_NOCTTY keeps the port from becoming the controlling terminal.
    int fd = ::open(local.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return OpenResult::Failed;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) {
        ::close(fd);
        return OpenResult::NotCharacterDevice;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Closing may overwrite errno, so the lock's own error, EWOULDBLOCK when another holder
        // has the device, is put back for the caller.
        const int e = errno;
        ::close(fd);
        errno = e;
        return OpenResult::Failed;
    }
    fd_ = fd;
    return OpenResult::Opened;
}

void SerialDevice::Close() {
    if (fd_ < 0) return;
    ::close(fd_);  // also drops the lock
    fd_ = -1;
}

// Parity is 0 none, 1 odd, 2 even, 3 mark, 4 space; stopBits is 0 for one and 2 for two, and 1 is
// refused with EINVAL.
bool SerialDevice::SetLine(uint32_t baud, int dataBits, int parity, int stopBits) {
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    if (dataBits < 5 || dataBits > 8 || parity < 0 || parity > 4 || (stopBits != 0 && stopBits != 2) ||
        baud == 0) {
        errno = EINVAL;
        return false;
    }
    termios2 t {};
    if (::ioctl(fd_, TCGETS2, &t) != 0) return false;
    t.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK);
    t.c_oflag &= ~tcflag_t(OPOST);
    t.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag &= ~tcflag_t(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | CBAUD | (CBAUD << IBSHIFT));
    // With BOTHER in both fields the kernel takes the rates from c_ispeed and c_ospeed as plain
    // numbers, so 31250 needs no constant of its own. CLOCAL ignores the carrier line.
    t.c_cflag |= CLOCAL | CREAD | BOTHER | (BOTHER << IBSHIFT);
    t.c_ispeed = baud;
    t.c_ospeed = baud;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (stopBits == 2) t.c_cflag |= CSTOPB;
    // Copied before size and parity go in, so the fallback keeps the baud rate and stop bits. A
    // request for 7 bits with even parity that fails with EINVAL can thus end as 8 bits without
    // parity and still return true.
    termios2 eightNone = t;
    eightNone.c_cflag |= CS8;
    static constexpr tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
    t.c_cflag |= sizes[dataBits - 5];
    switch (parity) {
        case 1: t.c_cflag |= PARENB | PARODD; break;
        case 2: t.c_cflag |= PARENB; break;
        case 3: t.c_cflag |= PARENB | PARODD | CMSPAR; break;
        case 4: t.c_cflag |= PARENB | CMSPAR; break;
        default: break;
    }
    if (::ioctl(fd_, TCSETS2, &t) == 0) return true;
    // A device that knows only 8 bits without parity refuses the rest: keep what it accepts.
    if (errno == EINVAL && (dataBits != 8 || parity != 0)) return ::ioctl(fd_, TCSETS2, &eightNone) == 0;
    return false;
}

int SerialDevice::InQueue() const {
    int n = 0;
    if (fd_ < 0 || ::ioctl(fd_, FIONREAD, &n) != 0) return -1;
    return n;
}

int SerialDevice::OutQueue() const {
    int n = 0;
    if (fd_ < 0 || ::ioctl(fd_, TIOCOUTQ, &n) != 0) return -1;
    return n;
}

bool SerialDevice::PurgeRx() { return fd_ >= 0 && ::ioctl(fd_, TCFLSH, TCIFLUSH) == 0; }
bool SerialDevice::PurgeTx() { return fd_ >= 0 && ::ioctl(fd_, TCFLSH, TCOFLUSH) == 0; }

int SerialDevice::Read(char* buffer, int count) {
    if (fd_ < 0) {
        errno = EBADF;
        return -1;
    }
    if (count <= 0) return 0;
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, size_t(count));
        if (n >= 0) return int(n);
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        return -1;
    }
}

// Returns the number of bytes written, -1 with errno on an error or -2 when the time runs out. In
// each case written, if given, receives what went out before: 10 bytes with 6 accepted by the
// deadline give -2 and 6.
int SerialDevice::Write(const char* buffer, int count, int timeoutMs, int* written) {
    int done = 0;
    const auto result = [&](int r) {
        if (written) *written = done;
        return r;
    };
    if (fd_ < 0) {
        errno = EBADF;
        return result(-1);
    }
    using SteadyClock = std::chrono::steady_clock;
    // One deadline covers the whole call, however many pieces it takes. It is checked only after
    // an attempt, so a timeout of 0 or below still writes what fits now.
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    while (done < count) {
        const int room = SerialLines().TakeTransmitRoom(fd_, count - done);
        ssize_t n = 0;
        if (room > 0) {
            n = ::write(fd_, buffer + done, size_t(room));
            if (n > 0) {
                done += int(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return result(-1);
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
        if (left <= 0) return result(-2);
        // The limit here comes from SerialLines, so polling the descriptor could report room at
        // once and spin.
        if (room <= 0) {
            // The transmitter takes nothing more until the time is up.
            ::poll(nullptr, 0, int(left));
            continue;
        }
        pollfd p{fd_, POLLOUT, 0};
        const int r = ::poll(&p, 1, int(left));
        if (r < 0 && errno != EINTR) return result(-1);
        if (r > 0 && (p.revents & (POLLHUP | POLLERR))) {
            errno = EIO;
            return result(-1);
        }
    }
    return result(done);
}

bool SerialDevice::HungUp() const {
    if (fd_ < 0) return false;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) return false;
    // poll reports these three without being asked; waiting input alone also wakes it and does not
    // count.
    return (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

bool SerialDevice::TakesBytes() const {
    if (fd_ < 0) return false;
    pollfd p{fd_, POLLOUT, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & POLLOUT) && SerialLines().HasTransmitRoom(fd_);
}

// Device numbers start again at 0 in the USB and ACM groups: 5 gives /dev/ttyUSB0 and 9 gives
// /dev/ttyACM0, while 11 falls back to /dev/ttyS10.
QString DefaultComDevicePath(int n) {
    if (n >= 1 && n <= 4) return QStringLiteral("/dev/ttyS%1").arg(n - 1);
    if (n >= 5 && n <= 8) return QStringLiteral("/dev/ttyUSB%1").arg(n - 5);
    if (n >= 9 && n <= 10) return QStringLiteral("/dev/ttyACM%1").arg(n - 9);
    return QStringLiteral("/dev/ttyS%1").arg(n - 1);
}

QString ComDevicePath(int n) {
    const IniFile ini(ProgramPath(QStringLiteral("Settings\\SerialPorts.ini")), IniFile::Links::Followed);
    const QString path = ini.ReadString(QStringLiteral("COM"), QString::number(n), QString()).trimmed();
    return path.isEmpty() ? DefaultComDevicePath(n) : path;
}
