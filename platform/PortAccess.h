#pragma once
// Direct input and output on I/O ports for the drivers of parallel-port, ISA and PCI cards.
// TNT40 keeps a permission map with one bit per port (a cleared bit opens the port); an
// interface opens its range in it when it starts, and activation hands the opened ranges to a
// backend. The four port primitives touch only ports that are open in the active map and that
// the backend granted: any other write is dropped and any other read gives FFh, so a refused
// grant never crashes.
//
// The program's backend (SystemPortBackend) reaches a parallel port through the kernel's
// parallel-port device (/dev/parportN: the user needs only the group "lp"), found by the base
// address the project stores, and any other range through the kernel's port permission only
// when the program's own "Settings\PORTS.INI" lists it as allowed; ports below 0100h (the
// machine's own controllers) are never granted. The program never holds a capability of its
// own for this: it loads libraries that projects name, which would inherit it. The ports after
// a parallel port's control register are out of its device's reach and refused. Every range
// refused in a start is named once, with its reason, in one report when the start's
// preparation is over; a later request for the same ports asks again.
//
// Tests and whole-program cases use a simulated port space instead (SimulatedPortSpace, or the
// RecordingPortBackend that logs every access); the environment variable ZEN_SIMULATED_PORTS
// (any value but "0") selects it for the whole program, so that no test reaches a real port.
#include <QString>
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Ports first..last, both included.
struct PortRange {
    uint16_t first = 0;
    uint16_t last = 0;
    bool Contains(uint32_t port) const { return port >= first && port <= last; }
    bool operator==(const PortRange&) const = default;
};

// Why a range was not granted.
enum class PortRefusal {
    None,
    SystemPorts,         // it touches ports below 0100h, which belong to the machine itself
    NotAllowed,          // no parallel port has it and "Settings\PORTS.INI" does not list it
    NoParportDevice,     // the parallel port's device file does not exist (module ppdev)
    NoParportRights,     // no rights on the device file (the user is not in the group "lp")
    ParportBusy,         // another program holds the parallel port
    NoPermission,        // the kernel refuses port access to this process
    NotAvailable,        // this machine has no port I/O
    NotThroughParport,   // a parallel port's port after its control register: its device does not reach it
};

struct GrantResult {
    PortRefusal refusal = PortRefusal::None;
    // The device file a parallel-port refusal is about.
    QString device;
    bool Granted() const { return refusal == PortRefusal::None; }
    bool operator==(const GrantResult&) const = default;
};

// One refused grant: the range and why.
struct RefusedGrant {
    PortRange range;
    GrantResult result;
    bool operator==(const RefusedGrant&) const = default;
};

class PortBackend {
public:
    virtual ~PortBackend() = default;
    // Opens (on) `count` ports from `first`, all or none; closing always succeeds.
    virtual GrantResult Grant(uint16_t first, uint32_t count, bool on) = 0;
    virtual uint8_t In8(uint16_t port) = 0;
    virtual void Out8(uint16_t port, uint8_t value) = 0;
    virtual uint16_t In16(uint16_t port) = 0;
    virtual void Out16(uint16_t port, uint16_t value) = 0;
    // The ports of first .. first + count - 1 that no grant makes reachable, with why, in port
    // order; they are refused whatever a grant of the others answers.
    virtual std::vector<RefusedGrant> Unreachable(uint16_t /*first*/, uint32_t /*count*/) { return {}; }
    // The pieces of first .. first + count - 1, in port order, that are granted or refused each
    // on its own: a request that spans two of them gets the one and is refused the other, each
    // with its own reason. The whole range by default.
    virtual std::vector<PortRange> Pieces(uint16_t first, uint32_t count) {
        if (count == 0) return {};
        return {PortRange{first, uint16_t(std::min<uint32_t>(uint32_t(first) + count - 1, 0xFFFF))}};
    }
};

// ---------------------------------------------------------------- simulated ports

// A port space in memory that reads back what was written (FFh at first). A device model
// answers its ports through the hooks: OnRead sets the value and answers true when the port is
// its own, OnWrite answers true when it took the value.
class SimulatedPortSpace : public PortBackend {
public:
    SimulatedPortSpace() { bytes_.fill(0xFF); }
    GrantResult Grant(uint16_t first, uint32_t count, bool on) override;
    uint8_t In8(uint16_t port) override;
    void Out8(uint16_t port, uint8_t value) override;
    uint16_t In16(uint16_t port) override;
    void Out16(uint16_t port, uint16_t value) override;

    std::function<bool(uint16_t port, uint8_t& value)> OnRead;
    std::function<bool(uint16_t port, uint8_t value)> OnWrite;
    // What a grant answers, to play a refusing system.
    PortRefusal grantRefusal = PortRefusal::None;
    // The ranges granted and revoked, in order.
    std::vector<std::pair<PortRange, bool>> grants;
    uint8_t Peek(uint16_t port) const { return bytes_[port]; }

private:
    std::array<uint8_t, 65536> bytes_;
};

enum class PortOpKind { In8, Out8, In16, Out16 };

// One access as a recording backend saw it; for a read, `value` is what it answered.
struct PortOp {
    PortOpKind op;
    uint16_t port;
    uint16_t value;
    bool operator==(const PortOp&) const = default;
};
// "inb", "outb", "inw", "outw".
const char* PortOpName(PortOpKind op);

// A simulated port space that logs every access in order, so that a driver's test compares its
// accesses with a table; device models answer reads through OnRead (a word read asks for its
// two bytes).
class RecordingPortBackend final : public SimulatedPortSpace {
public:
    uint8_t In8(uint16_t port) override;
    void Out8(uint16_t port, uint8_t value) override;
    uint16_t In16(uint16_t port) override;
    void Out16(uint16_t port, uint16_t value) override;

    std::vector<PortOp> ops;
};

// ---------------------------------------------------------------- the program's backend

// The registers of a parallel port as its device reaches them.
enum class ParportRegister { Data, Status, Control };

// The kernel's parallel-port devices.
class ParportDevices {
public:
    struct Port {
        int number;     // N of /dev/parportN
        uint16_t base;  // its first I/O port
    };
    virtual ~ParportDevices() = default;
    virtual std::vector<Port> List() = 0;
    virtual QString DevicePath(int number) const = 0;
    // Opens and claims the device: 0 or an errno value.
    virtual int Claim(int number) = 0;
    virtual void Release(int number) = 0;
    virtual uint8_t Read(int number, ParportRegister reg) = 0;
    virtual void Write(int number, ParportRegister reg, uint8_t value) = 0;
    // The data lines as inputs (reverse) or outputs.
    virtual void SetDataReverse(int number, bool reverse) = 0;
};

// Through /dev/parportN (ppdev); the ports and their bases from the kernel's list
// (<procRoot>/parportN/base-addr).
class KernelParports final : public ParportDevices {
public:
    explicit KernelParports(QString procRoot = QStringLiteral("/proc/sys/dev/parport"),
                            QString deviceFolder = QStringLiteral("/dev"));
    ~KernelParports() override;
    std::vector<Port> List() override;
    QString DevicePath(int number) const override;
    int Claim(int number) override;
    void Release(int number) override;
    uint8_t Read(int number, ParportRegister reg) override;
    void Write(int number, ParportRegister reg, uint8_t value) override;
    void SetDataReverse(int number, bool reverse) override;

private:
    int Fd(int number) const;
    QString procRoot_;
    QString deviceFolder_;
    std::vector<std::pair<int, int>> open_;  // number, descriptor
};

// Ports through the kernel's port permission (ioperm below 0400h, the I/O privilege level
// above); x86 only.
class RawPortIo {
public:
    virtual ~RawPortIo() = default;
    // 0 or an errno value.
    virtual int Grant(uint16_t first, uint32_t count, bool on) = 0;
    virtual uint8_t In8(uint16_t port) = 0;
    virtual void Out8(uint16_t port, uint8_t value) = 0;
    virtual uint16_t In16(uint16_t port) = 0;
    virtual void Out16(uint16_t port, uint16_t value) = 0;
};

class KernelPortIo final : public RawPortIo {
public:
    int Grant(uint16_t first, uint32_t count, bool on) override;
    uint8_t In8(uint16_t port) override;
    void Out8(uint16_t port, uint8_t value) override;
    uint16_t In16(uint16_t port) override;
    void Out16(uint16_t port, uint16_t value) override;

private:
    // Ports from 0400h on are reached through the I/O privilege level, which opens all of
    // them at once; it is raised while any of them is open.
    int highOpen_ = 0;
};

// The ranges "Settings\PORTS.INI" of the program folder allows: every value of its section
// [Allowed], "0300-031F" or a single port "0300", in hexadecimal ("$" or "0x" may lead);
// entries that are no range are skipped. Never anything a project holds.
std::vector<PortRange> AllowedPortRanges();
// One entry; false when it is no range.
bool ParsePortRange(const QString& text, PortRange& range);

class SystemPortBackend final : public PortBackend {
public:
    using AllowedList = std::function<std::vector<PortRange>()>;
    // None of them owned.
    SystemPortBackend(ParportDevices& parports, RawPortIo& raw, AllowedList allowed = AllowedPortRanges);
    GrantResult Grant(uint16_t first, uint32_t count, bool on) override;
    uint8_t In8(uint16_t port) override;
    void Out8(uint16_t port, uint8_t value) override;
    uint16_t In16(uint16_t port) override;
    void Out16(uint16_t port, uint16_t value) override;
    // A parallel port's ports after its control register.
    std::vector<RefusedGrant> Unreachable(uint16_t first, uint32_t count) override;
    // Each parallel port's window, and between them the stretches the allowed list lists and
    // those it does not.
    std::vector<PortRange> Pieces(uint16_t first, uint32_t count) override;

    // The ports of a parallel port: its base and the seven after it. Its device reaches the
    // first three (data, status and control register); the others are refused.
    static constexpr uint32_t kParportWindow = 8;
    static constexpr uint32_t kParportReached = 3;
private:
    struct Segment {
        uint32_t first, count;
        int parport;  // -1: raw ports
    };
    struct Claimed {
        int number;
        uint16_t base;
        // How many grants hold each port of the window: the device goes back once none holds
        // any, however the grants and the revocations cut the window.
        std::array<int, kParportWindow> users;
        uint8_t control;  // the control register as last written (bits 4-7 are not read back)
    };
    std::vector<Segment> Split(uint32_t first, uint32_t count);
    GrantResult Open(const Segment& s);
    void Close(const Segment& s);
    Claimed* ParportOf(uint32_t port);

    ParportDevices& parports_;
    RawPortIo& raw_;
    AllowedList allowed_;
    std::vector<Claimed> claimed_;
    std::vector<ParportDevices::Port> known_;
};

// ---------------------------------------------------------------- TNT40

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
    // granted or revoked. The ports of a refused grant are closed in the map again, so that
    // the next request for one of them asks the backend anew, and the refusal is kept; outside
    // a start's preparation the refusals not yet reported are reported.
    int ActivateIOPM();
    // Opens (grant) or closes the ports first..last in the map; 0 for last < first, else the
    // result of the last device call.
    int setPortAccess(uint16_t first, uint16_t last, bool grant);

    // Whether the port may be touched now: open in the active map and granted.
    bool PortUsable(uint16_t port) const;
    // Ports below this belong to the machine's own controllers (DMA, interrupts, timer,
    // keyboard, clock) and are never granted, whatever the backend.
    static constexpr uint32_t kFirstGrantablePort = 0x100;
    // Every grant revoked, map and active map closed, device closed.
    void Reset();

    // A start: the interfaces started count as one run from the first that starts to the
    // last that stops. At the end of a run every grant is revoked (a parallel port is free
    // for other programs between runs), so the next start asks for its ranges again.
    void InterfaceStarted();
    void InterfaceStopped();
    // The grants refused since the run began, in order; a range refused again for the same
    // reason is kept once.
    const std::vector<RefusedGrant>& Refusals() const { return refusals_; }
    // A start's preparation: the interfaces that start meanwhile keep their refusals back, and
    // its end reports them all at once.
    void BeginPreparation();
    void EndPreparation();
    // Called with the refusals not reported before; the program shows them in one message.
    std::function<void(const std::vector<RefusedGrant>& refusals)> OnRefused;

    QString programFolder;
    QString driverFolder;
    QString serviceName = QStringLiteral("gwiopm");
    QString driverPath;

private:
    void Apply(uint32_t first, uint32_t count, bool open);
    // Grants the ports piece by piece as the backend cuts them; a refused piece as Refuse does.
    void GrantStretch(uint32_t first, uint32_t count);
    // Closes the ports in the map again and keeps the refusal.
    void Refuse(uint32_t first, uint32_t count, const GrantResult& result);
    // Hands map changes to the backend without a device check.
    void ApplyMap();
    void ReportRefusals();

    bool deviceOpen_ = false;
    std::array<uint8_t, 8192> map_;
    // The map as the backend was last given it, and which of its open ports it granted.
    std::array<uint8_t, 8192> active_;
    std::array<uint8_t, 8192> usable_;
    int runningInterfaces_ = 0;
    bool preparing_ = false;
    std::vector<RefusedGrant> refusals_;
    size_t reported_ = 0;
};

// The one instance of the program.
TNT40& NT40();
// The backend behind NT40 and the primitives; not owned. nullptr selects the program's own:
// the simulated space when ZEN_SIMULATED_PORTS is set, else the system backend.
void SetPortBackend(PortBackend* backend);
PortBackend& CurrentPortBackend();
// Whether the environment selects the simulated port space for the program.
bool SimulatedPortsSelected();

uint8_t PortReadByte(uint16_t port);
void PortWriteByte(uint16_t port, uint8_t value);
// A word touches port and port + 1; both must be usable.
uint16_t PortReadWord(uint16_t port);
void PortWriteWord(uint16_t port, uint16_t value);
