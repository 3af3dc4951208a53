#pragma once
// Direct input and output on I/O ports for the drivers of parallel-port, ISA and PCI cards.
// TNT40 keeps a permission map with one bit per port (a cleared bit opens the port); an
// interface opens its range in it when it starts, and activation hands the open ranges to a
// backend: the real one asks the kernel (ioperm below 0x400, iopl above; x86 only, needs
// CAP_SYS_RAWIO), the simulated one is a 64 K port space for tests. The four port primitives
// touch only ports that are open in the active map and that the backend was granted: any
// other write is dropped and any other read gives FFh, so a refused grant never crashes.
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

// What came of the last grant the backend was asked for.
enum class PortAccessState {
    Granted,       // every open range was granted (or none was asked for)
    NoPermission,  // the kernel refused (EPERM: the process lacks CAP_SYS_RAWIO)
    NotAvailable,  // no port I/O here (ENOSYS, or not an x86 machine)
};

// "no permission" / "not available"; empty when granted.
QString PortAccessStateText(PortAccessState state);

class PortBackend {
public:
    virtual ~PortBackend() = default;
    // Opens (on) or closes `count` ports from `first`; 0 or an errno value.
    virtual int Grant(uint16_t first, uint32_t count, bool on) = 0;
    virtual uint8_t In8(uint16_t port) = 0;
    virtual void Out8(uint16_t port, uint8_t value) = 0;
    virtual uint16_t In16(uint16_t port) = 0;
    virtual void Out16(uint16_t port, uint16_t value) = 0;
};

// The kernel's port I/O.
class RealPortBackend final : public PortBackend {
public:
    int Grant(uint16_t first, uint32_t count, bool on) override;
    uint8_t In8(uint16_t port) override;
    void Out8(uint16_t port, uint8_t value) override;
    uint16_t In16(uint16_t port) override;
    void Out16(uint16_t port, uint16_t value) override;

private:
    // Ports from 0x400 on are reached through the I/O privilege level, which opens all of
    // them at once; it is raised while any of them is open.
    int highOpen_ = 0;
};

// A port space in memory. A device model answers its ports through the hooks: OnRead sets
// the value and answers true when the port is its own, OnWrite answers true when it took the
// value; other ports keep what was last written (FFh at first).
class SimulatedPortSpace final : public PortBackend {
public:
    SimulatedPortSpace() { bytes_.fill(0xFF); }
    int Grant(uint16_t, uint32_t, bool) override { return grantResult; }
    uint8_t In8(uint16_t port) override;
    void Out8(uint16_t port, uint8_t value) override;
    uint16_t In16(uint16_t port) override;
    void Out16(uint16_t port, uint16_t value) override;

    std::function<bool(uint16_t port, uint8_t& value)> OnRead;
    std::function<bool(uint16_t port, uint8_t value)> OnWrite;
    // What Grant answers: 0, or an errno value to play a refusing kernel.
    int grantResult = 0;
    uint8_t Peek(uint16_t port) const { return bytes_[port]; }

private:
    std::array<uint8_t, 65536> bytes_;
};

class TNT40 {
public:
    // Result codes of the device calls.
    static constexpr int kNoDevice = 9997;
    static constexpr int kNoServiceManager = 9998;

    TNT40();
    virtual ~TNT40() = default;

    // The driver service needs no installing here: each answers 0.
    int OpenSCM() { return 0; }
    int CloseSCM() { return 0; }
    int InstallDriver();
    int StartDriver() { return 0; }
    int StopDriver() { return 0; }
    int RemoveDriver() { return 0; }

    int OpenDevice();
    int CloseDevice();
    bool DeviceOpen() const { return deviceOpen_; }
    // One byte of the permission map (ports index*8 .. index*8+7).
    virtual int SetIOPMByte(uint16_t index, uint8_t byte);
    virtual int GetIOPMByte(uint16_t index, uint8_t& byte);
    // Hands the map to the backend: ranges opened or closed since the last activation are
    // granted or revoked; ports of a refused grant stay closed.
    int ActivateIOPM();
    // Opens (grant) or closes the ports first..last in the map; 0 for last < first, else the
    // result of the last device call.
    int setPortAccess(uint16_t first, uint16_t last, bool grant);

    // Whether the port may be touched now: open in the active map and granted.
    bool PortUsable(uint16_t port) const;
    PortAccessState State() const { return state_; }
    // Every grant revoked, map and active map closed, device closed.
    void Reset();

    QString programFolder;
    QString driverFolder;
    QString serviceName = QStringLiteral("gwiopm");
    QString driverPath;

private:
    void Apply(uint32_t first, uint32_t count, bool open);

    bool deviceOpen_ = false;
    std::array<uint8_t, 8192> map_;
    // The map as the backend was last given it, and which of its open ports it granted.
    std::array<uint8_t, 8192> active_;
    std::array<uint8_t, 8192> usable_;
    PortAccessState state_ = PortAccessState::Granted;
};

// The one instance of the program.
TNT40& NT40();
// The backend behind NT40 and the primitives; not owned. nullptr selects the real backend.
void SetPortBackend(PortBackend* backend);
PortBackend& CurrentPortBackend();

uint8_t PortReadByte(uint16_t port);
void PortWriteByte(uint16_t port, uint8_t value);
// A word touches port and port + 1; both must be usable.
uint16_t PortReadWord(uint16_t port);
void PortWriteWord(uint16_t port, uint16_t value);
