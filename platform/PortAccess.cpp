/*
 * Decides which I/O ports the program may touch and carries each access to the kernel or to a
 * simulated space. A caller opens the device, changes bits of TNT40's permission map and activates
 * it; the runs that changed go to the current PortBackend, and what it refuses is closed again in
 * the map and kept for OnRefused. The system backend serves a parallel port through its kernel
 * device and other ports through raw port instructions, the latter only when the allowed list
 * holds them. The byte and word functions at the end reach the backend only for ports both
 * activated and granted.
 */
#include "platform/PortAccess.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/AppPaths.h"
#include "platform/IniFile.h"

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
// Set only where the processor has port instructions. Elsewhere KernelPortIo::Grant answers
// ENOSYS, which SystemPortBackend::Open turns into PortRefusal::NotAvailable.
#define ZEN_PORT_IO 1
#endif

// ---------------------------------------------------------------- simulated ports

GrantResult SimulatedPortSpace::Grant(uint16_t first, uint32_t count, bool on) {
    // Summed in 32 bits and clamped, so a request past the last port does not wrap: 0xFFF8 with 16
    // ports would end at 0x10007 and is logged as ending at 0xFFFF.
    const auto last = uint16_t(std::min<uint32_t>(uint32_t(first) + count - 1, 0xFFFF));
    grants.push_back({PortRange{first, last}, on});
    GrantResult result;
    // Only an opening can be refused; a close succeeds whatever `grantRefusal` holds. The request
    // is in `grants` either way.
    if (on) result.refusal = grantRefusal;
    return result;
}

uint8_t SimulatedPortSpace::In8(uint16_t port) {
    uint8_t value = bytes_[port];
    // True from the hook ends the read with `value`, which starts as the stored byte. After false
    // the byte is fetched again, so a change the hook made to the space is seen.
    if (OnRead && OnRead(port, value)) return value;
    return bytes_[port];
}

void SimulatedPortSpace::Out8(uint16_t port, uint8_t value) {
    // True from the hook means it took the write: the stored byte then stays as it was.
    if (OnWrite && OnWrite(port, value)) return;
    bytes_[port] = value;
}

// Low byte first, from the lower port. Both halves go through In8, so the read hook sees two byte
// accesses; at port 0xFFFF the high byte comes from port 0.
uint16_t SimulatedPortSpace::In16(uint16_t port) {
    const uint8_t low = In8(port);
    return uint16_t(low | (In8(uint16_t(port + 1)) << 8));
}

void SimulatedPortSpace::Out16(uint16_t port, uint16_t value) {
    Out8(port, uint8_t(value & 0xFF));
    Out8(uint16_t(port + 1), uint8_t(value >> 8));
}

const char* PortOpName(PortOpKind op) {
    switch (op) {
        case PortOpKind::In8: return "inb";
        case PortOpKind::Out8: return "outb";
        case PortOpKind::In16: return "inw";
        case PortOpKind::Out16: return "outw";
    }
    return "?";
}

// Logged after the read, because the entry carries the value the read gave.
uint8_t RecordingPortBackend::In8(uint16_t port) {
    const uint8_t value = SimulatedPortSpace::In8(port);
    ops.push_back({PortOpKind::In8, port, value});
    return value;
}

// Logged before the write, so the entry already stands in `ops` when the write hook runs.
void RecordingPortBackend::Out8(uint16_t port, uint8_t value) {
    ops.push_back({PortOpKind::Out8, port, value});
    SimulatedPortSpace::Out8(port, value);
}

uint16_t RecordingPortBackend::In16(uint16_t port) {
    // One access in the log, as the driver made it.
    const uint8_t low = SimulatedPortSpace::In8(port);
    // The base class's In8 is named outright: the overriding one would add two byte entries to the
    // log beside the word.
    const auto value = uint16_t(low | (SimulatedPortSpace::In8(uint16_t(port + 1)) << 8));
    ops.push_back({PortOpKind::In16, port, value});
    return value;
}

void RecordingPortBackend::Out16(uint16_t port, uint16_t value) {
    ops.push_back({PortOpKind::Out16, port, value});
    SimulatedPortSpace::Out8(port, uint8_t(value & 0xFF));
    SimulatedPortSpace::Out8(uint16_t(port + 1), uint8_t(value >> 8));
}

// ---------------------------------------------------------------- parallel-port devices

KernelParports::KernelParports(QString procRoot, QString deviceFolder)
    : procRoot_(std::move(procRoot)), deviceFolder_(std::move(deviceFolder)) {}

// Release erases the entry it closes, so the loop ends once the last device is given back.
KernelParports::~KernelParports() {
    while (!open_.empty()) Release(open_.back().first);
}

// Reads the ports anew from the folders under `procRoot_` at each call. A folder whose name is not
// "parport" and a number, or whose base-addr file cannot be opened, is passed over.
std::vector<ParportDevices::Port> KernelParports::List() {
    std::vector<Port> ports;
    const QDir root(procRoot_);
    static const QRegularExpression kName(QStringLiteral("^parport(\\d+)$"));
    for (const QString& entry : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QRegularExpressionMatch m = kName.match(entry);
        if (!m.hasMatch()) continue;
        QFile file(root.filePath(entry + QStringLiteral("/base-addr")));
        if (!file.open(QIODevice::ReadOnly)) continue;
        // "888\t1912": the base and the extended base, in decimal.
        const QList<QByteArray> fields = file.read(64).simplified().split(' ');
        bool ok = false;
        // The base is the first field: "888\t1912" gives 888, which is 0x378. `ok` stays false for
        // an empty file, so that one is skipped as well.
        const uint base = fields.isEmpty() ? 0 : fields.first().toUInt(&ok);
        // A port without a base (a USB adapter) is not reached through an address.
        if (!ok || base == 0 || base > 0xFFFF) continue;
        ports.push_back({m.captured(1).toInt(), uint16_t(base)});
    }
    return ports;
}

QString KernelParports::DevicePath(int number) const {
    return deviceFolder_ + QStringLiteral("/parport") + QString::number(number);
}

int KernelParports::Fd(int number) const {
    for (const auto& [n, fd] : open_)
        if (n == number) return fd;
    return -1;
}

// Returns 0 or the errno of the step that failed. Claims are not counted: a second Claim of an
// open port succeeds without a new descriptor, and a single Release closes it. SystemPortBackend
// keeps the count of users.
int KernelParports::Claim(int number) {
    if (Fd(number) >= 0) return 0;
    const QByteArray path = QFile::encodeName(DevicePath(number));
    const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return errno;
    if (::ioctl(fd, PPCLAIM) != 0) {
        // Taken before the close, which may set errno itself.
        const int error = errno;
        ::close(fd);
        return error;
    }
    open_.push_back({number, fd});
    return 0;
}

void KernelParports::Release(int number) {
    for (auto it = open_.begin(); it != open_.end(); ++it) {
        if (it->first != number) continue;
        ::ioctl(it->second, PPRELEASE);
        ::close(it->second);
        open_.erase(it);
        return;
    }
}

// A port that is not claimed, or a request that fails, reads as 0xFF, the same value PortReadByte
// gives for a port that is not usable.
uint8_t KernelParports::Read(int number, ParportRegister reg) {
    const int fd = Fd(number);
    unsigned char value = 0xFF;
    if (fd < 0) return value;
    const unsigned long request = reg == ParportRegister::Data     ? PPRDATA
                                  : reg == ParportRegister::Status ? PPRSTATUS
                                                                   : PPRCONTROL;
    if (::ioctl(fd, request, &value) != 0) return 0xFF;
    return value;
}

void KernelParports::Write(int number, ParportRegister reg, uint8_t value) {
    const int fd = Fd(number);
    // The status register has no write request, so a write to it is dropped here, as is one to a
    // port that is not claimed.
    if (fd < 0 || reg == ParportRegister::Status) return;
    unsigned char v = value;
    ::ioctl(fd, reg == ParportRegister::Data ? PPWDATA : PPWCONTROL, &v);
}

void KernelParports::SetDataReverse(int number, bool reverse) {
    const int fd = Fd(number);
    if (fd < 0) return;
    // PPDATADIR takes nonzero for reverse, where the data lines are inputs, and zero for forward.
    int mode = reverse ? 1 : 0;
    ::ioctl(fd, PPDATADIR, &mode);
}

// ---------------------------------------------------------------- kernel port permission

namespace {
// Ports below this are opened one by one with ioperm. From here up iopl is used, which opens the
// whole port space at once, so those ports can only be counted, not told apart.
constexpr uint32_t kIopermLimit = 0x400;
}

// Returns 0 or an errno. A request across the limit is split: 0x3F8 with 16 ports ends at 0x408,
// so 8 ports go to ioperm and 8 are added to `highOpen_`. As the upper ports are only counted, a
// caller must close just what it opened.
int KernelPortIo::Grant(uint16_t first, uint32_t count, bool on) {
#ifdef ZEN_PORT_IO
    const uint32_t end = uint32_t(first) + count;
    if (first < kIopermLimit) {
        const uint32_t low = std::min(end, kIopermLimit) - first;
        if (ioperm(first, low, on ? 1 : 0) != 0) return errno;
    }
    if (end > kIopermLimit) {
        const int high = int(end - std::max<uint32_t>(first, kIopermLimit));
        const int before = highOpen_;
        highOpen_ = std::max(0, highOpen_ + (on ? high : -high));
        // The privilege level changes only when the count leaves or reaches zero. Two grants of 4
        // upper ports raise it at 0 to 4 and not at 4 to 8; closing them drops it only at 4 to 0.
        if ((before == 0) != (highOpen_ == 0) && iopl(highOpen_ > 0 ? 3 : 0) != 0) {
            const int error = errno;
            // The level did not change, so the old count is put back; otherwise the next grant
            // would find it above zero and not ask for the level again.
            highOpen_ = before;
            return error;
        }
    }
    return 0;
#else
    (void)first;
    (void)count;
    (void)on;
    return ENOSYS;
#endif
}

uint8_t KernelPortIo::In8(uint16_t port) {
#ifdef ZEN_PORT_IO
    // The processor faults on this instruction when the port was not granted, which ends the
    // process with a signal. PortReadByte therefore asks PortUsable first.
    return inb(port);
#else
    (void)port;
    return 0xFF;
#endif
}

void KernelPortIo::Out8(uint16_t port, uint8_t value) {
#ifdef ZEN_PORT_IO
    // The C library takes the value first and the port second, the reverse of this method.
    outb(value, port);
#else
    (void)port;
    (void)value;
#endif
}

uint16_t KernelPortIo::In16(uint16_t port) {
#ifdef ZEN_PORT_IO
    return inw(port);
#else
    (void)port;
    return 0xFFFF;
#endif
}

void KernelPortIo::Out16(uint16_t port, uint16_t value) {
#ifdef ZEN_PORT_IO
    outw(value, port);
#else
    (void)port;
    (void)value;
#endif
}

// ---------------------------------------------------------------- allowed ranges

bool ParsePortRange(const QString& text, PortRange& range) {
    // Numbers are hexadecimal with or without a "$" or "0x" prefix: "$378-37A" is 0x378 to 0x37A,
    // and "278" is the single port 0x278. At most four digits match, so both ends fit 16 bits.
    static const QRegularExpression kRange(
        QStringLiteral("^\\s*(?:\\$|0[xX])?([0-9A-Fa-f]{1,4})\\s*(?:-\\s*(?:\\$|0[xX])?([0-9A-Fa-f]{1,4}))?\\s*$"));
    const QRegularExpressionMatch m = kRange.match(text);
    if (!m.hasMatch()) return false;
    const uint first = m.captured(1).toUInt(nullptr, 16);
    const uint last = m.captured(2).isEmpty() ? first : m.captured(2).toUInt(nullptr, 16);
    // A reversed range is refused, not swapped, and `range` is left untouched as for any other
    // text that does not match.
    if (last < first) return false;
    range = {uint16_t(first), uint16_t(last)};
    return true;
}

// Reads the settings file at each call. Only the values of the section count, not the names of the
// keys; a value that is no range is skipped and the others still hold.
std::vector<PortRange> AllowedPortRanges() {
    std::vector<PortRange> ranges;
    const IniFile ini(ProgramPath(QStringLiteral("Settings\\PORTS.INI")), IniFile::Links::Followed);
    const QString section = QStringLiteral("Allowed");
    for (const QString& key : ini.ReadSection(section)) {
        PortRange r;
        if (ParsePortRange(ini.ReadString(section, key, QString()), r)) ranges.push_back(r);
    }
    return ranges;
}

// ---------------------------------------------------------------- the program's backend

SystemPortBackend::SystemPortBackend(ParportDevices& parports, RawPortIo& raw, AllowedList allowed)
    : parports_(parports), raw_(raw), allowed_(std::move(allowed)) {}

// Cuts the request into consecutive segments, each inside one parallel port's window or wholly raw
// (parport -1), using the ports last read into `known_`. With a port at 0x378, 16 ports from 0x370
// give a raw segment of 8, then one starting at 0x378. The sums are 32 bits wide, so an end of
// 0x10000 does not wrap.
std::vector<SystemPortBackend::Segment> SystemPortBackend::Split(uint32_t first, uint32_t count) {
    std::vector<Segment> segments;
    const uint32_t end = first + count;
    uint32_t p = first;
    while (p < end) {
        int parport = -1;
        uint32_t stop = end;
        for (const auto& port : known_) {
            if (p >= port.base && p < port.base + kParportWindow) {
                parport = port.number;
                stop = std::min(end, uint32_t(port.base) + kParportWindow);
                break;
            }
            // A raw stretch ends where a parallel port begins.
            if (port.base > p) stop = std::min(stop, uint32_t(port.base));
        }
        segments.push_back({p, stop - p, parport});
        p = stop;
    }
    return segments;
}

// Takes 32 bits so that the word accesses can ask about the port after 0xFFFF without wrapping to
// 0. The pointer leads into `claimed_` and holds only until Open or Close changes that list.
SystemPortBackend::Claimed* SystemPortBackend::ParportOf(uint32_t port) {
    for (Claimed& c : claimed_)
        if (port >= c.base && port < c.base + kParportWindow) return &c;
    return nullptr;
}

// Opens one segment from Split. A parallel port's device is claimed at its first user, and later
// ones only raise the counts; a raw segment goes to the kernel only when each of its ports is
// listed.
GrantResult SystemPortBackend::Open(const Segment& s) {
    GrantResult result;
    if (s.parport >= 0) {
        const auto hold = [&s](Claimed& c) {
            // Users are counted for each port, since overlapping grants may be closed in different
            // pieces.
            for (uint32_t p = s.first; p < s.first + s.count; ++p) ++c.users[p - c.base];
        };
        for (Claimed& c : claimed_) {
            if (c.number != s.parport) continue;
            hold(c);
            return result;
        }
        const int error = parports_.Claim(s.parport);
        if (error != 0) {
            result.device = parports_.DevicePath(s.parport);
            // The refusal tells a missing device, missing rights and a device held by someone else
            // apart, and `device` names the path concerned.
            result.refusal = error == ENOENT || error == ENXIO || error == ENODEV ? PortRefusal::NoParportDevice
                             : error == EACCES || error == EPERM                  ? PortRefusal::NoParportRights
                             : error == EBUSY                                     ? PortRefusal::ParportBusy
                                                                                  : PortRefusal::NotAvailable;
            return result;
        }
        uint16_t base = 0;
        for (const auto& port : known_)
            if (port.number == s.parport) base = port.base;
        // Bits 6 and 7 read as set on most ports; the data lines start as outputs.
        claimed_.push_back({s.parport, base, {}, 0xC0});
        hold(claimed_.back());
        return result;
    }
    // Without a function for the list no raw port is allowed. It is asked again at each opening,
    // so a change in what it returns counts from the next grant.
    const std::vector<PortRange> allowed = allowed_ ? allowed_() : std::vector<PortRange>{};
    for (uint32_t p = s.first; p < s.first + s.count; ++p) {
        const bool listed = std::any_of(allowed.begin(), allowed.end(), [p](const PortRange& r) { return r.Contains(p); });
        if (!listed) {
            result.refusal = PortRefusal::NotAllowed;
            return result;
        }
    }
    const int error = raw_.Grant(uint16_t(s.first), s.count, true);
    if (error != 0)
        result.refusal = error == EPERM || error == EACCES ? PortRefusal::NoPermission : PortRefusal::NotAvailable;
    return result;
}

// Undoes Open for a segment. The parallel port's device is released only when no port of its
// window has a user left, so closing one of two overlapping grants leaves it claimed.
void SystemPortBackend::Close(const Segment& s) {
    if (s.parport < 0) {
        raw_.Grant(uint16_t(s.first), s.count, false);
        return;
    }
    for (auto it = claimed_.begin(); it != claimed_.end(); ++it) {
        if (it->number != s.parport) continue;
        for (uint32_t p = s.first; p < s.first + s.count; ++p)
            if (int& users = it->users[p - it->base]; users > 0) --users;
        if (std::all_of(it->users.begin(), it->users.end(), [](int users) { return users == 0; })) {
            parports_.Release(it->number);
            claimed_.erase(it);
        }
        return;
    }
}

// An empty request counts as granted. Only an opening reads the parallel ports anew; a close
// splits by the list last read.
GrantResult SystemPortBackend::Grant(uint16_t first, uint32_t count, bool on) {
    if (count == 0) return {};
    if (on) known_ = parports_.List();
    const std::vector<Segment> segments = Split(first, count);
    if (!on) {
        for (const Segment& s : segments) Close(s);
        return {};
    }
    // All or nothing: what was opened for a refused range is closed again.
    for (size_t i = 0; i < segments.size(); ++i) {
        const GrantResult result = Open(segments[i]);
        if (result.Granted()) continue;
        // Only the segments before the refused one are closed: Open has counted no users for the
        // one it refused.
        for (size_t k = 0; k < i; ++k) Close(segments[k]);
        return result;
    }
    return {};
}

// Opens nothing; it cuts the request so that each piece can be granted or refused on its own. With
// 0x300-0x303 allowed and no parallel port there, 8 ports from 0x300 give 0x300-0x303, which may
// be granted, and 0x304-0x307, which Open refuses.
std::vector<PortRange> SystemPortBackend::Pieces(uint16_t first, uint32_t count) {
    std::vector<PortRange> pieces;
    if (count == 0) return pieces;
    known_ = parports_.List();
    const std::vector<PortRange> allowed = allowed_ ? allowed_() : std::vector<PortRange>{};
    const auto listed = [&allowed](uint32_t p) {
        return std::any_of(allowed.begin(), allowed.end(), [p](const PortRange& r) { return r.Contains(p); });
    };
    for (const Segment& s : Split(first, count)) {
        const uint32_t end = s.first + s.count;
        if (s.parport >= 0) {
            pieces.push_back({uint16_t(s.first), uint16_t(end - 1)});
            continue;
        }
        // What the allowed list lists is opened, what it does not is refused.
        for (uint32_t p = s.first; p < end;) {
            const bool on = listed(p);
            uint32_t q = p + 1;
            while (q < end && listed(q) == on) ++q;
            pieces.push_back({uint16_t(p), uint16_t(q - 1)});
            p = q;
        }
    }
    return pieces;
}

// The part of each parallel port's window from `kParportReached` on has no request on the kernel
// device, so In8 and Out8 could not serve it. Those ports are returned as refusals, cut to the
// request, without trying to open them.
std::vector<RefusedGrant> SystemPortBackend::Unreachable(uint16_t first, uint32_t count) {
    std::vector<RefusedGrant> out;
    if (count == 0) return out;
    known_ = parports_.List();
    const uint32_t last = std::min<uint32_t>(uint32_t(first) + count - 1, 0xFFFF);
    for (const auto& port : known_) {
        const uint32_t from = std::max<uint32_t>(first, uint32_t(port.base) + kParportReached);
        const uint32_t to = std::min<uint32_t>(last, uint32_t(port.base) + kParportWindow - 1);
        if (from > to) continue;
        out.push_back({PortRange{uint16_t(from), uint16_t(to)},
                       GrantResult{PortRefusal::NotThroughParport, parports_.DevicePath(port.number)}});
    }
    // Ports are listed by folder name, not by address, while TNT40::Apply walks the result upwards
    // and needs the ranges in ascending order.
    std::sort(out.begin(), out.end(),
              [](const RefusedGrant& a, const RefusedGrant& b) { return a.range.first < b.range.first; });
    return out;
}

uint8_t SystemPortBackend::In8(uint16_t port) {
    Claimed* c = ParportOf(port);
    if (!c) return raw_.In8(port);
    switch (port - c->base) {
        case 0: return parports_.Read(c->number, ParportRegister::Data);
        case 1: return parports_.Read(c->number, ParportRegister::Status);
        // The device knows only the low four bits of the control register; the upper four come
        // from the value last written, or from 0xC0 before the first write.
        case 2: return uint8_t((c->control & 0xF0) | (parports_.Read(c->number, ParportRegister::Control) & 0x0F));
        default: return 0xFF;
    }
}

void SystemPortBackend::Out8(uint16_t port, uint8_t value) {
    Claimed* c = ParportOf(port);
    if (!c) {
        raw_.Out8(port, value);
        return;
    }
    switch (port - c->base) {
        case 0: parports_.Write(c->number, ParportRegister::Data, value); break;
        // From the starting value 0xC0, a write of 0x2C differs in bit 5, so the data lines are
        // reversed first; the device then gets 0x0C, and the whole 0x2C is kept for reading back
        // and for the next comparison.
        case 2:
            // Bit 5 turns the data lines around; the device does that by a request of its own.
            if ((value ^ c->control) & 0x20) parports_.SetDataReverse(c->number, (value & 0x20) != 0);
            parports_.Write(c->number, ParportRegister::Control, uint8_t(value & 0x0F));
            c->control = value;
            break;
        default: break;  // the status register is read-only; the others are not reached
    }
}

// A word goes out as one raw access only when neither byte lies in a claimed parallel port. With a
// port claimed at 0x378, a word at 0x377 is split: the low byte is read raw, the high one from the
// data register.
uint16_t SystemPortBackend::In16(uint16_t port) {
    if (!ParportOf(port) && !ParportOf(uint32_t(port) + 1)) return raw_.In16(port);
    const uint8_t low = In8(port);
    return uint16_t(low | (In8(uint16_t(port + 1)) << 8));
}

void SystemPortBackend::Out16(uint16_t port, uint16_t value) {
    if (!ParportOf(port) && !ParportOf(uint32_t(port) + 1)) {
        raw_.Out16(port, value);
        return;
    }
    Out8(port, uint8_t(value & 0xFF));
    Out8(uint16_t(port + 1), uint8_t(value >> 8));
}

// ---------------------------------------------------------------- TNT40

namespace {
// Not owned; null stands for the program's own backend.
PortBackend* gBackend = nullptr;

// A clear bit means open and a set one closed. Port 0x37A (890) is bit 2 of byte 111.
bool BitOpen(const std::array<uint8_t, 8192>& map, uint32_t port) {
    return (map[port / 8] & (1u << (port % 8))) == 0;
}

// The simulated space of the program. With ZEN_SIMULATED_PORT_LOG naming a file, every byte
// written that changes a port is appended to it as "port value" in hexadecimal, so that a
// whole-program case can follow what a device on those ports would see; a write of the value a
// port already holds changes no line and is left out.
class ProgramSimulatedSpace final : public SimulatedPortSpace {
public:
    ProgramSimulatedSpace() {
        const QByteArray path = qgetenv("ZEN_SIMULATED_PORT_LOG");
        if (!path.isEmpty()) log_ = std::fopen(path.constData(), "a");
        // Line buffered, so a reader can follow the log while the program still runs.
        if (log_) std::setvbuf(log_, nullptr, _IOLBF, 0);
    }
    ~ProgramSimulatedSpace() override {
        if (log_) std::fclose(log_);
    }
    void Out8(uint16_t port, uint8_t value) override {
        // Compared before the base class stores the value; afterwards the two would be equal. A
        // word write arrives here as two bytes and so may add two lines.
        if (log_ && Peek(port) != value) std::fprintf(log_, "%04x %02x\n", unsigned(port), unsigned(value));
        SimulatedPortSpace::Out8(port, value);
    }

private:
    std::FILE* log_ = nullptr;
};

// Each backend is made at its first use, so a run on simulated ports makes none of the kernel
// objects. `system` refers to the two declared before it and, being made last, is destroyed first.
PortBackend& ProgramPortBackend() {
    if (SimulatedPortsSelected()) {
        static ProgramSimulatedSpace simulated;
        return simulated;
    }
    static KernelParports parports;
    static KernelPortIo raw;
    static SystemPortBackend system(parports, raw);
    return system;
}
}  // namespace

// Any value but an empty one or "0" selects the simulated ports, so "false" does too.
bool SimulatedPortsSelected() {
    const QByteArray value = qgetenv("ZEN_SIMULATED_PORTS");
    return !value.isEmpty() && value != "0";
}

// Grants are not carried over: ports TNT40 holds open stay usable in its maps and are later closed
// on whichever backend is current then. Call TNT40::Reset before the change, so that the old
// backend gets its ports back.
void SetPortBackend(PortBackend* backend) {
    gBackend = backend;
}

PortBackend& CurrentPortBackend() {
    return gBackend ? *gBackend : ProgramPortBackend();
}

// Set bits are closed ports: nothing is requested, activated or granted at the start.
TNT40::TNT40() {
    map_.fill(0xFF);
    active_.fill(0xFF);
    usable_.fill(0xFF);
}

TNT40& NT40() {
    static TNT40 instance;
    return instance;
}

// Only fills in the folder and path names; nothing is installed, and it cannot fail.
int TNT40::InstallDriver() {
    programFolder = AppFolder;
    driverFolder = programFolder;
    driverPath = driverFolder + serviceName + QStringLiteral(".sys");
    return 0;
}

int TNT40::OpenDevice() {
    deviceOpen_ = true;
    return 0;
}

// Leaves the maps and the grants as they are. Ports already open stay usable, and only further map
// calls are answered with `kNoDevice`.
int TNT40::CloseDevice() {
    deviceOpen_ = false;
    return 0;
}

int TNT40::SetIOPMByte(uint16_t index, uint8_t byte) {
    if (!deviceOpen_) return kNoDevice;
    // An index past the map is ignored and still answered with 0.
    if (index < map_.size()) map_[index] = byte;
    return 0;
}

int TNT40::GetIOPMByte(uint16_t index, uint8_t& byte) {
    if (!deviceOpen_) return kNoDevice;
    if (index < map_.size()) byte = map_[index];
    return 0;
}

// Changes the map only; the ports open or close at the next ActivateIOPM. Each map byte is read
// once, changed and written back at its last port: granting 0x378 to 0x37A turns byte 111 from
// 0xFF into 0xF8. A reversed range does nothing and returns 0.
int TNT40::setPortAccess(uint16_t first, uint16_t last, bool grant) {
    if (last < first) return 0;
    uint8_t byte = 255;
    int result = 0;
    // Wider than the ports, so that a range ending at 0xFFFF still ends the loop.
    for (uint32_t p = first; p <= last; ++p) {
        const auto index = uint16_t(p / 8);
        const auto bit = uint8_t(1u << (p % 8));
        if (p == first || p % 8 == 0) {
            result = GetIOPMByte(index, byte);
            if (result != 0) return result;
        }
        byte = grant ? uint8_t(byte & ~bit) : uint8_t(byte | bit);
        if (p == last || p % 8 == 7) {
            result = SetIOPMByte(index, byte);
            if (result != 0) return result;
        }
    }
    return result;
}

void TNT40::Apply(uint32_t first, uint32_t count, bool open) {
    if (!open) {
        // Only what the backend granted goes back to it.
        uint32_t p = first;
        // Finds the stretches still granted within the run and returns each in one call, marking
        // it closed in `usable_` so that it is not returned twice.
        while (p < first + count) {
            if (!BitOpen(usable_, p)) {
                ++p;
                continue;
            }
            const uint32_t from = p;
            while (p < first + count && BitOpen(usable_, p)) ++p;
            CurrentPortBackend().Grant(uint16_t(from), p - from, false);
            for (uint32_t q = from; q < p; ++q) usable_[q / 8] |= uint8_t(1u << (q % 8));
        }
        return;
    }
    // The first port decides for the whole run: one that begins below the limit is refused in
    // full, before the backend is asked.
    if (first < kFirstGrantablePort) {
        Refuse(first, count, GrantResult{PortRefusal::SystemPorts, {}});
        return;
    }
    // The reachable stretches between the ports no grant reaches are granted each on its own.
    uint32_t p = first;
    for (const RefusedGrant& r : CurrentPortBackend().Unreachable(uint16_t(first), count)) {
        if (r.range.first > p) GrantStretch(p, r.range.first - p);
        Refuse(r.range.first, uint32_t(r.range.last) - r.range.first + 1, r.result);
        p = uint32_t(r.range.last) + 1;
    }
    if (p < first + count) GrantStretch(p, first + count - p);
}

void TNT40::GrantStretch(uint32_t first, uint32_t count) {
    // Piece by piece: a refusal names only the ports it is about, with its own reason, and the
    // rest of the request is granted.
    PortBackend& backend = CurrentPortBackend();
    for (const PortRange& piece : backend.Pieces(uint16_t(first), count)) {
        const uint32_t n = uint32_t(piece.last) - piece.first + 1;
        const GrantResult result = backend.Grant(piece.first, n, true);
        if (!result.Granted()) {
            Refuse(piece.first, n, result);
            continue;
        }
        // Marked usable only after the backend has granted the piece; the port functions and the
        // later close both rely on these bits.
        for (uint32_t p = piece.first; p <= piece.last; ++p) usable_[p / 8] &= uint8_t(~(1u << (p % 8)));
    }
}

void TNT40::Refuse(uint32_t first, uint32_t count, const GrantResult& result) {
    // Left open in the map, the ports would count as handed over: a later request for one of
    // them would see no change and never reach the backend.
    for (uint32_t p = first; p < first + count; ++p) map_[p / 8] |= uint8_t(1u << (p % 8));
    const RefusedGrant refused{PortRange{uint16_t(first), uint16_t(first + count - 1)}, result};
    // A refusal already on the list is not added again, so repeated requests for the same range
    // are reported once until the list is cleared.
    if (std::find(refusals_.begin(), refusals_.end(), refused) == refusals_.end()) refusals_.push_back(refused);
}

void TNT40::ApplyMap() {
    // Runs of ports whose state changed since the last activation, opened or closed together.
    uint32_t runStart = 0;
    int runKind = -1;  // -1 none, 0 closing, 1 opening
    // Goes one past the last port: there `kind` is -1, which ends a run that reaches 0xFFFF.
    for (uint32_t p = 0; p <= 65536; ++p) {
        int kind = -1;
        if (p < 65536 && BitOpen(map_, p) != BitOpen(active_, p)) kind = BitOpen(map_, p) ? 1 : 0;
        if (kind != runKind) {
            if (runKind >= 0) Apply(runStart, p - runStart, runKind == 1);
            runStart = p;
            runKind = kind;
        }
    }
    // Copied after the runs are applied, because Refuse closes ports in `map_` on the way. Refused
    // ports are thus closed in both maps, and asking for them again shows as a change.
    active_ = map_;
}

int TNT40::ActivateIOPM() {
    if (!deviceOpen_) return kNoDevice;
    ApplyMap();
    // During a preparation the refusals pile up, and EndPreparation hands them over in one call.
    if (!preparing_) ReportRefusals();
    return 0;
}

void TNT40::ReportRefusals() {
    if (reported_ >= refusals_.size()) return;
    // Copied, and `reported_` moved on, before the callback runs: a callback that activates ports
    // again may change the list, and it does not get the same refusals twice.
    const std::vector<RefusedGrant> fresh(refusals_.begin() + std::ptrdiff_t(reported_), refusals_.end());
    reported_ = refusals_.size();
    if (OnRefused) OnRefused(fresh);
}

void TNT40::BeginPreparation() {
    preparing_ = true;
}

void TNT40::EndPreparation() {
    preparing_ = false;
    ReportRefusals();
}

// A port must be open as of the last activation and granted by the backend. Changes in `map_` that
// were not activated do not count.
bool TNT40::PortUsable(uint16_t port) const {
    return BitOpen(active_, port) && BitOpen(usable_, port);
}

void TNT40::Reset() {
    map_.fill(0xFF);
    // Runs while `usable_` still tells what was granted, so those ports go back to the backend
    // before the bits are cleared below. ApplyMap is called directly because ActivateIOPM would do
    // nothing with the device closed.
    ApplyMap();
    CloseDevice();
    usable_.fill(0xFF);
    runningInterfaces_ = 0;
    preparing_ = false;
    refusals_.clear();
    reported_ = 0;
}

void TNT40::InterfaceStarted() {
    // Only the first of several running interfaces clears the refusals, so the same ones can be
    // reported afresh in a new run; a later start keeps the list.
    if (runningInterfaces_++ > 0) return;
    refusals_.clear();
    reported_ = 0;
}

void TNT40::InterfaceStopped() {
    // A stop without a start is ignored, which keeps the count from going below zero. The last
    // stop closes the ports but leaves the device open.
    if (runningInterfaces_ == 0 || --runningInterfaces_ > 0) return;
    map_.fill(0xFF);
    ApplyMap();
}

// ---------------------------------------------------------------- primitives

uint8_t PortReadByte(uint16_t port) {
    return NT40().PortUsable(port) ? CurrentPortBackend().In8(port) : 0xFF;
}

void PortWriteByte(uint16_t port, uint8_t value) {
    // A write to a port that is not usable is dropped without a sign to the caller.
    if (NT40().PortUsable(port)) CurrentPortBackend().Out8(port, value);
}

uint16_t PortReadWord(uint16_t port) {
    const auto next = uint16_t(port + 1);
    // Both ports must be usable; with only one of them the read gives 0xFFFF and touches neither.
    // After 0xFFFF the next port is 0.
    return NT40().PortUsable(port) && NT40().PortUsable(next) ? CurrentPortBackend().In16(port) : 0xFFFF;
}

void PortWriteWord(uint16_t port, uint16_t value) {
    const auto next = uint16_t(port + 1);
    if (NT40().PortUsable(port) && NT40().PortUsable(next)) CurrentPortBackend().Out16(port, value);
}
