#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "platform/PortAccess.h"
#include "support/FakePorts.h"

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

TEST_F(PortAccessTest, RefusalsOfAStartAreReportedTogetherOnceEachAndAskedForAgain) {
    TNT40& nt = NT40();
    std::vector<std::vector<RefusedGrant>> reports;
    nt.OnRefused = [&](const std::vector<RefusedGrant>& refusals) { reports.push_back(refusals); };
    space.grantRefusal = PortRefusal::NotAllowed;
    nt.BeginPreparation();
    nt.InterfaceStarted();
    nt.OpenDevice();
    nt.setPortAccess(0x300, 0x303, true);
    nt.ActivateIOPM();
    nt.InterfaceStarted();  // a second interface of the same run, on the same ports
    nt.setPortAccess(0x300, 0x303, true);
    nt.ActivateIOPM();
    nt.InterfaceStarted();
    nt.setPortAccess(0x310, 0x311, true);
    nt.ActivateIOPM();
    EXPECT_TRUE(reports.empty()) << "nothing is reported while the start is prepared";
    EXPECT_EQ(space.grants.size(), 3u) << "a refused range leaves no trace: the same ports are asked for again";
    nt.EndPreparation();
    const std::vector<RefusedGrant> refused = {{{0x300, 0x303}, {PortRefusal::NotAllowed, {}}},
                                               {{0x310, 0x311}, {PortRefusal::NotAllowed, {}}}};
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], refused);
    EXPECT_EQ(nt.Refusals(), refused);
    PortWriteByte(0x300, 0x12);
    EXPECT_EQ(space.Peek(0x300), 0xFF);
    EXPECT_EQ(PortReadByte(0x300), 0xFF);

    // Once the system grants it, a request in the same run gets the ports; a refusal after the
    // preparation is reported at once, with what was not reported before.
    space.grantRefusal = PortRefusal::None;
    nt.setPortAccess(0x300, 0x303, true);
    nt.ActivateIOPM();
    PortWriteByte(0x300, 0x12);
    EXPECT_EQ(space.Peek(0x300), 0x12);
    space.grantRefusal = PortRefusal::NoPermission;
    nt.setPortAccess(0x320, 0x320, true);
    nt.ActivateIOPM();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1], (std::vector<RefusedGrant>{{{0x320, 0x320}, {PortRefusal::NoPermission, {}}}}));
    nt.InterfaceStopped();
    nt.InterfaceStopped();
    nt.InterfaceStopped();
    EXPECT_FALSE(nt.PortUsable(0x300)) << "the end of the run gives every grant back";

    // The next start asks again.
    space.grantRefusal = PortRefusal::None;
    space.grants.clear();
    nt.InterfaceStarted();
    EXPECT_TRUE(nt.Refusals().empty());
    nt.setPortAccess(0x300, 0x303, true);
    nt.ActivateIOPM();
    PortWriteByte(0x300, 0x12);
    EXPECT_EQ(space.Peek(0x300), 0x12);
    nt.InterfaceStopped();
    const std::vector<std::pair<PortRange, bool>> grants = {{{0x300, 0x303}, true}, {{0x300, 0x303}, false}};
    EXPECT_EQ(space.grants, grants);
    EXPECT_EQ(reports.size(), 2u);
    nt.OnRefused = nullptr;
}

TEST_F(PortAccessTest, PortsOfTheMachineItselfAreNeverGranted) {
    TNT40& nt = NT40();
    nt.InterfaceStarted();
    nt.OpenDevice();
    nt.setPortAccess(0x00, 0x06, true);  // a card at address 0 would reach the DMA controller
    nt.setPortAccess(0xF8, 0x107, true);
    nt.ActivateIOPM();
    EXPECT_TRUE(space.grants.empty()) << "the backend is not even asked";
    ASSERT_EQ(nt.Refusals().size(), 2u);
    for (const RefusedGrant& r : nt.Refusals()) EXPECT_EQ(r.result.refusal, PortRefusal::SystemPorts);
    PortWriteByte(0x00, 0x55);
    PortWriteByte(0x100, 0x55);
    EXPECT_EQ(space.Peek(0x00), 0xFF);
    EXPECT_EQ(space.Peek(0x100), 0xFF);
    nt.InterfaceStopped();
}

TEST(PortRanges, EntriesOfTheAllowedList) {
    const struct {
        const char* text;
        bool ok;
        PortRange range;
    } cases[] = {
        {"0300-031F", true, {0x300, 0x31F}}, {"$2F8 - $2FF", true, {0x2F8, 0x2FF}}, {" 0xC000 ", true, {0xC000, 0xC000}},
        {"378", true, {0x378, 0x378}},       {"031F-0300", false, {}},             {"10000", false, {}},
        {"", false, {}},                     {"0300-", false, {}},                 {"LPT1", false, {}},
    };
    for (const auto& c : cases) {
        PortRange r;
        EXPECT_EQ(ParsePortRange(QString::fromLatin1(c.text), r), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(r, c.range) << c.text;
        }
    }

    // The shipped file allows nothing.
    const IniFile shipped(
        QDir::cleanPath(QStringLiteral(ZEN_TEST_DATA "/../../resources/Settings/PORTS.INI")),
        IniFile::Links::Followed);
    EXPECT_TRUE(shipped.SectionExists(QStringLiteral("Allowed")));
    EXPECT_TRUE(shipped.ReadSection(QStringLiteral("Allowed")).isEmpty());

    QTemporaryDir dir;
    const QString saved = AppFolder;
    AppFolder = dir.path() + u'/';
    EXPECT_TRUE(AllowedPortRanges().empty()) << "no file: nothing is allowed";
    QDir(dir.path()).mkdir(QStringLiteral("Settings"));
    QFile ini(dir.path() + QStringLiteral("/Settings/PORTS.INI"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Allowed]\r\n; ISA card\r\nCard=0300-031F\r\nBad=xyz\r\nPCI=$C000-$C03F\r\n[Other]\r\nX=0200\r\n");
    ini.close();
    EXPECT_EQ(AllowedPortRanges(), (std::vector<PortRange>{{0x300, 0x31F}, {0xC000, 0xC03F}}));
    AppFolder = saved;
}

namespace {
struct SystemBackendTest : ::testing::Test {
    FakeParports parports;
    FakeRawPorts raw;
    std::vector<PortRange> allowed;
    SystemPortBackend backend{parports, raw, [this] { return allowed; }};
};
}  // namespace

TEST_F(SystemBackendTest, AParallelPortIsReachedThroughItsDevice) {
    ASSERT_TRUE(backend.Grant(0x378, 4, true).Granted());
    EXPECT_EQ(parports.claimed, std::vector<int>{0});
    EXPECT_TRUE(raw.grants.empty()) << "no port permission for a parallel port";

    using A = FakeParports::Access;
    backend.Out8(0x378, 0xA5);
    EXPECT_EQ(backend.In8(0x379), 0x78);
    // Control: the device takes the low four bits; bit 5 turns the data lines around; bits 4
    // to 7 read back as last written.
    backend.Out8(0x37A, 0x2B);
    EXPECT_EQ(backend.In8(0x37A), 0x2B);
    backend.Out8(0x37A, 0x0B);
    backend.Out8(0x379, 0x00);  // read-only
    backend.Out8(0x37B, 0x11);  // not reached through the device
    EXPECT_EQ(backend.In8(0x37B), 0xFF);
    const std::vector<A> expected = {
        {'w', ParportRegister::Data, 0xA5},    {'r', ParportRegister::Status, 0x78},
        {'d', ParportRegister::Data, 1},       {'w', ParportRegister::Control, 0x0B},
        {'r', ParportRegister::Control, 0x0B}, {'d', ParportRegister::Data, 0},
        {'w', ParportRegister::Control, 0x0B},
    };
    EXPECT_EQ(parports.log, expected);

    // Two grants share the claim; the device goes back with the last.
    ASSERT_TRUE(backend.Grant(0x378, 1, true).Granted());
    EXPECT_EQ(parports.claims, 1);
    backend.Grant(0x378, 4, false);
    EXPECT_EQ(parports.releases, 0);
    backend.Grant(0x378, 1, false);
    EXPECT_EQ(parports.releases, 1);
    EXPECT_TRUE(parports.claimed.empty());
}

TEST_F(SystemBackendTest, RefusalsNameTheirReason) {
    const struct {
        int claimError, rawError;
        bool listed;
        uint16_t first;
        uint32_t count;
        PortRefusal refusal;
        const char* device;
    } cases[] = {
        {ENOENT, 0, false, 0x378, 4, PortRefusal::NoParportDevice, "/dev/parport0"},
        {EACCES, 0, false, 0x378, 4, PortRefusal::NoParportRights, "/dev/parport0"},
        {EBUSY, 0, false, 0x378, 3, PortRefusal::ParportBusy, "/dev/parport0"},
        {0, 0, false, 0x300, 8, PortRefusal::NotAllowed, ""},
        {0, EPERM, true, 0x300, 8, PortRefusal::NoPermission, ""},
        {0, ENOSYS, true, 0x300, 8, PortRefusal::NotAvailable, ""},
        {0, 0, true, 0x300, 8, PortRefusal::None, ""},
        // No parallel port there, the base of one elsewhere does not help.
        {0, 0, false, 0x278, 4, PortRefusal::NotAllowed, ""},
    };
    for (const auto& c : cases) {
        FakeParports pp;
        FakeRawPorts rp;
        pp.claimError = c.claimError;
        rp.grantError = c.rawError;
        const std::vector<PortRange> list = c.listed ? std::vector<PortRange>{{0x300, 0x31F}} : std::vector<PortRange>{};
        SystemPortBackend b(pp, rp, [&] { return list; });
        const GrantResult r = b.Grant(c.first, c.count, true);
        EXPECT_EQ(r.refusal, c.refusal) << std::hex << c.first << " " << c.claimError << " " << c.rawError;
        EXPECT_EQ(r.device, QString::fromLatin1(c.device));
        // An unlisted range never reaches the kernel.
        if (!c.listed && c.first == 0x300) {
            EXPECT_TRUE(rp.grants.empty());
        }
    }
}

TEST_F(SystemBackendTest, ARangeIsGrantedWholeOrNotAtAll) {
    // 0370..037F: eight ports of the allowed list, then the parallel port at 0378.
    allowed = {{0x370, 0x377}};
    ASSERT_TRUE(backend.Grant(0x370, 16, true).Granted());
    EXPECT_EQ(raw.grants, (std::vector<FakeRawPorts::GrantCall>{{0x370, 8, true}}));
    EXPECT_EQ(parports.claimed, std::vector<int>{0});
    backend.Out8(0x370, 0x42);
    backend.Out8(0x378, 0x43);
    EXPECT_EQ(raw.space.ops, (std::vector<PortOp>{{PortOpKind::Out8, 0x370, 0x42}}));
    EXPECT_EQ(parports.data, 0x43);
    backend.Grant(0x370, 16, false);
    EXPECT_TRUE(parports.claimed.empty());

    // The permission refused for the first part: the parallel port claimed for the second
    // part goes back at once.
    raw.grantError = EPERM;
    parports.ports = {{0, 0x368}};
    raw.grants.clear();
    EXPECT_EQ(backend.Grant(0x368, 16, true).refusal, PortRefusal::NoPermission);
    EXPECT_TRUE(parports.claimed.empty());
    EXPECT_EQ(parports.releases, 2);
}

TEST_F(SystemBackendTest, ARequestIsRefusedOnlyWhereItsPiecesAreEachWithTheirOwnReason) {
    // One request, in one activation, over the parallel port at 0378 (reached 0378..037A),
    // the allowed list and the ports around them.
    const QString device = QStringLiteral("/dev/parport0");
    const struct {
        std::vector<PortRange> allowed;
        int claimError;
        PortRange request;
        std::vector<RefusedGrant> refused;
        std::vector<PortRange> usable;
    } cases[] = {
        // A card at 0376 beside the parallel port: only its own two ports are refused.
        {{}, 0, {0x376, 0x37A}, {{{0x376, 0x377}, {PortRefusal::NotAllowed, {}}}}, {{0x378, 0x37A}}},
        {{{0x300, 0x303}},
         0,
         {0x300, 0x307},
         {{{0x304, 0x307}, {PortRefusal::NotAllowed, {}}}},
         {{0x300, 0x303}}},
        {{{0x376, 0x377}},
         EBUSY,
         {0x376, 0x37A},
         {{{0x378, 0x37A}, {PortRefusal::ParportBusy, device}}},
         {{0x376, 0x377}}},
        {{},
         EACCES,
         {0x376, 0x37F},
         {{{0x376, 0x377}, {PortRefusal::NotAllowed, {}}},
          {{0x378, 0x37A}, {PortRefusal::NoParportRights, device}},
          {{0x37B, 0x37F}, {PortRefusal::NotThroughParport, device}}},
         {}},
        {{{0x370, 0x377}}, 0, {0x370, 0x37A}, {}, {{0x370, 0x37A}}},
    };
    SetPortBackend(&backend);
    TNT40& nt = NT40();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.request.first << ".." << c.request.last);
        allowed = c.allowed;
        parports.claimError = c.claimError;
        nt.InterfaceStarted();
        nt.OpenDevice();
        nt.setPortAccess(c.request.first, c.request.last, true);
        nt.ActivateIOPM();
        EXPECT_EQ(nt.Refusals(), c.refused);
        for (uint32_t p = c.request.first; p <= c.request.last; ++p) {
            const bool usable = std::any_of(c.usable.begin(), c.usable.end(),
                                            [p](const PortRange& r) { return r.Contains(p); });
            EXPECT_EQ(nt.PortUsable(uint16_t(p)), usable) << std::hex << p;
        }
        nt.InterfaceStopped();
        EXPECT_TRUE(parports.claimed.empty()) << "the parallel port is free after the run";
    }
    nt.Reset();
    SetPortBackend(nullptr);
}

TEST(KernelParportsTest, PortsAndBasesFromTheKernelList) {
    QTemporaryDir proc;
    for (const char* entry : {"parport0", "parport1", "parport12", "default"}) QDir(proc.path()).mkdir(QString::fromLatin1(entry));
    const auto write = [&](const char* entry, const char* text) {
        QFile f(proc.path() + u'/' + QString::fromLatin1(entry) + QStringLiteral("/base-addr"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    write("parport0", "888\t1912\n");
    write("parport1", "0\t0\n");  // a USB adapter: no base
    write("parport12", "632\t1656\n");
    QTemporaryDir dev;
    KernelParports parports(proc.path(), dev.path());
    const std::vector<ParportDevices::Port> list = parports.List();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].number, 0);
    EXPECT_EQ(list[0].base, 0x378);
    EXPECT_EQ(list[1].number, 12);
    EXPECT_EQ(list[1].base, 0x278);
    EXPECT_EQ(parports.DevicePath(3), dev.path() + QStringLiteral("/parport3"));
    EXPECT_EQ(parports.Claim(0), ENOENT) << "no device file";
    EXPECT_EQ(parports.Read(0, ParportRegister::Status), 0xFF);
}

// The program's own backend over the kernel: a range the allowed list does not hold is refused
// before the kernel is asked, so this runs safely on any machine, also as root.
TEST(KernelPortAccess, AnUnlistedRangeNeverReachesTheKernel) {
    QTemporaryDir empty;
    KernelParports parports(empty.path(), empty.path());
    KernelPortIo raw;
    SystemPortBackend backend(parports, raw, [] { return std::vector<PortRange>{}; });
    EXPECT_EQ(backend.Grant(0x378, 4, true).refusal, PortRefusal::NotAllowed);
    EXPECT_EQ(backend.Grant(0x300, 32, true).refusal, PortRefusal::NotAllowed);
}

TEST(RecordingPorts, EveryAccessInOrderAndDeviceModelsAnswerReads) {
    RecordingPortBackend ports;
    ports.OnRead = [](uint16_t port, uint8_t& v) {
        if (port != 0x301) return false;
        v = 0x80;
        return true;
    };
    ports.Out8(0x300, 0x12);
    ports.Out16(0x302, 0xBEEF);
    EXPECT_EQ(ports.In8(0x300), 0x12);
    EXPECT_EQ(ports.In16(0x300), 0x8012);
    EXPECT_EQ(ports.In16(0x302), 0xBEEF);
    const std::vector<PortOp> expected = {{PortOpKind::Out8, 0x300, 0x12},
                                          {PortOpKind::Out16, 0x302, 0xBEEF},
                                          {PortOpKind::In8, 0x300, 0x12},
                                          {PortOpKind::In16, 0x300, 0x8012},
                                          {PortOpKind::In16, 0x302, 0xBEEF}};
    EXPECT_EQ(ports.ops, expected);
    EXPECT_STREQ(PortOpName(PortOpKind::Out16), "outw");
}

TEST(PortBackendChoice, TestsRunOnTheSimulatedSpace) {
    SetPortBackend(nullptr);
    ASSERT_TRUE(SimulatedPortsSelected()) << "every test program sets ZEN_SIMULATED_PORTS";
    EXPECT_NE(dynamic_cast<SimulatedPortSpace*>(&CurrentPortBackend()), nullptr);
    const QByteArray saved = qgetenv("ZEN_SIMULATED_PORTS");
    qputenv("ZEN_SIMULATED_PORTS", "0");
    EXPECT_FALSE(SimulatedPortsSelected());
    qputenv("ZEN_SIMULATED_PORTS", saved);
}
