#include "platform/PortAccess.h"

#include <algorithm>
#include <cerrno>

#include "platform/AppPaths.h"

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define ZEN_PORT_IO 1
#endif

QString PortAccessStateText(PortAccessState state) {
    switch (state) {
        case PortAccessState::NoPermission:
            return QStringLiteral("no permission");
        case PortAccessState::NotAvailable:
            return QStringLiteral("not available");
        case PortAccessState::Granted:
            break;
    }
    return {};
}

// ---------------------------------------------------------------- real backend

namespace {
constexpr uint32_t kIopermLimit = 0x400;
}

int RealPortBackend::Grant(uint16_t first, uint32_t count, bool on) {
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
        if ((before == 0) != (highOpen_ == 0) && iopl(highOpen_ > 0 ? 3 : 0) != 0) {
            const int error = errno;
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

uint8_t RealPortBackend::In8(uint16_t port) {
#ifdef ZEN_PORT_IO
    return inb(port);
#else
    (void)port;
    return 0xFF;
#endif
}

void RealPortBackend::Out8(uint16_t port, uint8_t value) {
#ifdef ZEN_PORT_IO
    outb(value, port);
#else
    (void)port;
    (void)value;
#endif
}

uint16_t RealPortBackend::In16(uint16_t port) {
#ifdef ZEN_PORT_IO
    return inw(port);
#else
    (void)port;
    return 0xFFFF;
#endif
}

void RealPortBackend::Out16(uint16_t port, uint16_t value) {
#ifdef ZEN_PORT_IO
    outw(value, port);
#else
    (void)port;
    (void)value;
#endif
}

// ---------------------------------------------------------------- simulated port space

uint8_t SimulatedPortSpace::In8(uint16_t port) {
    uint8_t value = bytes_[port];
    if (OnRead && OnRead(port, value)) return value;
    return bytes_[port];
}

void SimulatedPortSpace::Out8(uint16_t port, uint8_t value) {
    if (OnWrite && OnWrite(port, value)) return;
    bytes_[port] = value;
}

uint16_t SimulatedPortSpace::In16(uint16_t port) {
    const uint8_t low = In8(port);
    return uint16_t(low | (In8(uint16_t(port + 1)) << 8));
}

void SimulatedPortSpace::Out16(uint16_t port, uint16_t value) {
    Out8(port, uint8_t(value & 0xFF));
    Out8(uint16_t(port + 1), uint8_t(value >> 8));
}

// ---------------------------------------------------------------- TNT40

namespace {
RealPortBackend gRealBackend;
PortBackend* gBackend = nullptr;

bool BitOpen(const std::array<uint8_t, 8192>& map, uint32_t port) {
    return (map[port / 8] & (1u << (port % 8))) == 0;
}
}  // namespace

void SetPortBackend(PortBackend* backend) {
    gBackend = backend;
}

PortBackend& CurrentPortBackend() {
    return gBackend ? *gBackend : gRealBackend;
}

TNT40::TNT40() {
    map_.fill(0xFF);
    active_.fill(0xFF);
    usable_.fill(0xFF);
}

TNT40& NT40() {
    static TNT40 instance;
    return instance;
}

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

int TNT40::CloseDevice() {
    deviceOpen_ = false;
    return 0;
}

int TNT40::SetIOPMByte(uint16_t index, uint8_t byte) {
    if (!deviceOpen_) return kNoDevice;
    if (index < map_.size()) map_[index] = byte;
    return 0;
}

int TNT40::GetIOPMByte(uint16_t index, uint8_t& byte) {
    if (!deviceOpen_) return kNoDevice;
    if (index < map_.size()) byte = map_[index];
    return 0;
}

int TNT40::setPortAccess(uint16_t first, uint16_t last, bool grant) {
    if (last < first) return 0;
    uint8_t byte = 255;
    int result = 0;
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
    const int error = CurrentPortBackend().Grant(uint16_t(first), count, open);
    if (open && error != 0) {
        state_ =
            error == EPERM || error == EACCES ? PortAccessState::NoPermission : PortAccessState::NotAvailable;
        return;
    }
    if (open) state_ = PortAccessState::Granted;
    for (uint32_t p = first; p < first + count; ++p) {
        auto& b = usable_[p / 8];
        const auto bit = uint8_t(1u << (p % 8));
        b = open ? uint8_t(b & ~bit) : uint8_t(b | bit);
    }
}

int TNT40::ActivateIOPM() {
    if (!deviceOpen_) return kNoDevice;
    // Runs of ports whose state changed since the last activation, opened or closed together.
    uint32_t runStart = 0;
    int runKind = -1;  // -1 none, 0 closing, 1 opening
    for (uint32_t p = 0; p <= 65536; ++p) {
        int kind = -1;
        if (p < 65536 && BitOpen(map_, p) != BitOpen(active_, p)) kind = BitOpen(map_, p) ? 1 : 0;
        if (kind != runKind) {
            if (runKind >= 0) Apply(runStart, p - runStart, runKind == 1);
            runStart = p;
            runKind = kind;
        }
    }
    active_ = map_;
    return 0;
}

bool TNT40::PortUsable(uint16_t port) const {
    return BitOpen(active_, port) && BitOpen(usable_, port);
}

void TNT40::Reset() {
    map_.fill(0xFF);
    const bool wasOpen = deviceOpen_;
    deviceOpen_ = true;
    ActivateIOPM();
    deviceOpen_ = wasOpen;
    CloseDevice();
    usable_.fill(0xFF);
    state_ = PortAccessState::Granted;
}

// ---------------------------------------------------------------- primitives

uint8_t PortReadByte(uint16_t port) {
    return NT40().PortUsable(port) ? CurrentPortBackend().In8(port) : 0xFF;
}

void PortWriteByte(uint16_t port, uint8_t value) {
    if (NT40().PortUsable(port)) CurrentPortBackend().Out8(port, value);
}

uint16_t PortReadWord(uint16_t port) {
    const auto next = uint16_t(port + 1);
    return NT40().PortUsable(port) && NT40().PortUsable(next) ? CurrentPortBackend().In16(port) : 0xFFFF;
}

void PortWriteWord(uint16_t port, uint16_t value) {
    const auto next = uint16_t(port + 1);
    if (NT40().PortUsable(port) && NT40().PortUsable(next)) CurrentPortBackend().Out16(port, value);
}
