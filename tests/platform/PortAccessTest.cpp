#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

#include "platform/PortAccess.h"

namespace {

// Records every device call on the permission map.
class LoggingNT40 : public TNT40 {
public:
    struct Call {
        char op;  // 'g' get, 's' set
        uint16_t index;
        uint8_t byte;
        bool operator==(const Call&) const = default;
    };
    int GetIOPMByte(uint16_t index, uint8_t& byte) override {
        const int r = TNT40::GetIOPMByte(index, byte);
        calls.push_back({'g', index, byte});
        return r;
    }
    int SetIOPMByte(uint16_t index, uint8_t byte) override {
        calls.push_back({'s', index, byte});
        return TNT40::SetIOPMByte(index, byte);
    }
    std::vector<Call> calls;
};

class PortAccessTest : public ::testing::Test {
protected:
    void SetUp() override { SetPortBackend(&space); }
    void TearDown() override {
        NT40().Reset();
        SetPortBackend(nullptr);
    }
    SimulatedPortSpace space;
};

}  // namespace

TEST_F(PortAccessTest, EachMapByteOfARangeIsReadOnceAndWrittenOnce) {
    using C = LoggingNT40::Call;
    struct Case {
        uint16_t first, last;
        bool grant;
        std::vector<C> calls;
    };
    const Case cases[] = {
        {0x378, 0x37B, true, {{'g', 111, 0xFF}, {'s', 111, 0xF0}}},
        {0x3FE, 0x401, true, {{'g', 127, 0xFF}, {'s', 127, 0x3F}, {'g', 128, 0xFF}, {'s', 128, 0xFC}}},
        {0x380, 0x38F, true, {{'g', 112, 0xFF}, {'s', 112, 0x00}, {'g', 113, 0xFF}, {'s', 113, 0x00}}},
        {0x37B, 0x378, true, {}},
    };
    for (const Case& c : cases) {
        LoggingNT40 nt;
        nt.OpenDevice();
        EXPECT_EQ(nt.setPortAccess(c.first, c.last, c.grant), 0);
        EXPECT_EQ(nt.calls, c.calls) << std::hex << c.first;
    }
}

TEST_F(PortAccessTest, ClosingARangeSetsOnlyItsBits) {
    LoggingNT40 nt;
    nt.OpenDevice();
    nt.setPortAccess(0x378, 0x37F, true);
    nt.calls.clear();
    EXPECT_EQ(nt.setPortAccess(0x37A, 0x37B, false), 0);
    EXPECT_EQ(nt.calls, (std::vector<LoggingNT40::Call>{{'g', 111, 0x00}, {'s', 111, 0x0C}}));
}

TEST_F(PortAccessTest, DeviceCallsWithoutAnOpenDeviceAnswerNoDevice) {
    LoggingNT40 nt;
    EXPECT_EQ(nt.ActivateIOPM(), TNT40::kNoDevice);
    EXPECT_EQ(nt.setPortAccess(0x378, 0x37A, true), TNT40::kNoDevice);
    ASSERT_EQ(nt.calls.size(), 1u) << "stops at the first failing call";
    uint8_t b = 0;
    EXPECT_EQ(nt.GetIOPMByte(0, b), TNT40::kNoDevice);
    EXPECT_EQ(nt.SetIOPMByte(0, 0), TNT40::kNoDevice);
    // The service calls have nothing to do here.
    EXPECT_EQ(nt.OpenSCM() + nt.InstallDriver() + nt.StartDriver() + nt.StopDriver() + nt.RemoveDriver() +
                  nt.CloseSCM(),
              0);
}

TEST_F(PortAccessTest, PortsAreTouchedOnlyOnceOpenedAndActivated) {
    TNT40& nt = NT40();
    nt.OpenDevice();
    nt.setPortAccess(0x378, 0x37A, true);
    PortWriteByte(0x378, 0x55);
    EXPECT_EQ(space.Peek(0x378), 0xFF) << "opened in the map but not activated";
    nt.ActivateIOPM();
    PortWriteByte(0x378, 0x55);
    PortWriteWord(0x379, 0x1234);
    EXPECT_EQ(space.Peek(0x378), 0x55);
    EXPECT_EQ(PortReadWord(0x379), 0x1234);
    EXPECT_EQ(PortReadWord(0x37A), 0xFFFF) << "a word that reaches a closed port is not read";
    PortWriteWord(0x37A, 0);
    EXPECT_EQ(space.Peek(0x37A), 0x12);

    // A device model answers its own port.
    space.OnRead = [](uint16_t port, uint8_t& v) {
        if (port != 0x379) return false;
        v = 0x78;
        return true;
    };
    EXPECT_EQ(PortReadByte(0x379), 0x78);

    nt.setPortAccess(0x378, 0x37A, false);
    nt.ActivateIOPM();
    EXPECT_EQ(PortReadByte(0x379), 0xFF);
    PortWriteByte(0x378, 0x00);
    EXPECT_EQ(space.Peek(0x378), 0x55);
}

TEST_F(PortAccessTest, ARefusedGrantIsReportedAndLeavesThePortsClosed) {
    struct Case {
        int error;
        PortAccessState state;
        const char* text;
    };
    for (const Case& c : {Case{EPERM, PortAccessState::NoPermission, "no permission"},
                          Case{ENOSYS, PortAccessState::NotAvailable, "not available"}}) {
        NT40().Reset();
        space.grantResult = c.error;
        NT40().OpenDevice();
        NT40().setPortAccess(0x378, 0x37A, true);
        EXPECT_EQ(NT40().ActivateIOPM(), 0);
        EXPECT_EQ(NT40().State(), c.state);
        EXPECT_EQ(PortAccessStateText(NT40().State()), QString::fromLatin1(c.text));
        PortWriteByte(0x378, 0x00);
        EXPECT_EQ(space.Peek(0x378), 0xFF);
        EXPECT_EQ(PortReadByte(0x378), 0xFF);
    }
}

// On this kind of machine the kernel refuses port I/O to an ordinary process (or has none):
// the real backend must report it and touch nothing.
TEST(RealPortAccess, WithoutPermissionTheRealBackendReportsAndReadsFF) {
    SetPortBackend(nullptr);
    RealPortBackend probe;
    if (probe.Grant(0x80, 1, true) == 0) {
        probe.Grant(0x80, 1, false);
        GTEST_SKIP() << "this process may do port I/O";
    }
    NT40().Reset();
    NT40().OpenDevice();
    NT40().setPortAccess(0x378, 0x37A, true);
    NT40().ActivateIOPM();
    EXPECT_NE(NT40().State(), PortAccessState::Granted);
    EXPECT_EQ(PortReadByte(0x378), 0xFF);
    PortWriteByte(0x378, 0x00);  // dropped, no crash
    NT40().Reset();
}
