#pragma once
// Stand-ins for the kernel's port access in tests: parallel-port devices that log every
// register access and answer the status and control registers from fields, and a port
// permission that logs its grants and refuses on request. With SystemPortBackend over them a
// test walks the program's own backend (parallel-port routing, the allowed list, refusals)
// without touching the machine.
#include <QString>
#include <cerrno>
#include <cstdint>
#include <vector>

#include "platform/PortAccess.h"

class FakeParports final : public ParportDevices {
public:
    struct Access {
        char op;  // 'r' read, 'w' write, 'd' data direction
        ParportRegister reg;
        uint8_t value;
        bool operator==(const Access&) const = default;
    };

    std::vector<Port> List() override { return ports; }
    QString DevicePath(int number) const override { return QStringLiteral("/dev/parport%1").arg(number); }
    int Claim(int number) override {
        ++claims;
        if (claimError != 0) return claimError;
        claimed.push_back(number);
        return 0;
    }
    void Release(int number) override {
        std::erase(claimed, number);
        ++releases;
    }
    uint8_t Read(int, ParportRegister reg) override {
        const uint8_t value = reg == ParportRegister::Data     ? data
                              : reg == ParportRegister::Status ? status
                                                               : control;
        log.push_back({'r', reg, value});
        return value;
    }
    void Write(int, ParportRegister reg, uint8_t value) override {
        log.push_back({'w', reg, value});
        if (reg == ParportRegister::Data) data = value;
        if (reg == ParportRegister::Control) control = value;
    }
    void SetDataReverse(int, bool reverse) override { log.push_back({'d', ParportRegister::Data, uint8_t(reverse)}); }

    std::vector<Port> ports{{0, 0x378}};
    // What Claim answers: 0 or an errno value (ENOENT: no device file, EACCES: no rights).
    int claimError = 0;
    uint8_t data = 0, status = 0x78, control = 0x0C;
    std::vector<Access> log;
    std::vector<int> claimed;
    int claims = 0;
    int releases = 0;
};

class FakeRawPorts final : public RawPortIo {
public:
    struct GrantCall {
        uint16_t first;
        uint32_t count;
        bool on;
        bool operator==(const GrantCall&) const = default;
    };
    int Grant(uint16_t first, uint32_t count, bool on) override {
        grants.push_back({first, count, on});
        return on ? grantError : 0;
    }
    uint8_t In8(uint16_t port) override { return space.In8(port); }
    void Out8(uint16_t port, uint8_t value) override { space.Out8(port, value); }
    uint16_t In16(uint16_t port) override { return space.In16(port); }
    void Out16(uint16_t port, uint16_t value) override { space.Out16(port, value); }

    // What a grant answers: 0 or an errno value (EPERM: the kernel refuses).
    int grantError = 0;
    std::vector<GrantCall> grants;
    RecordingPortBackend space;
};
