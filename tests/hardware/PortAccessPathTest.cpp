// An interface that reaches its ports through the program's own backend, over fake kernel
// devices: a parallel port through its device file, other ranges through the allowed list, and
// what the user is told when a grant is refused.
#include <gtest/gtest.h>

#include "hardware/TestInterface.h"
#include "hardware/framework/IoPorts.h"
#include "platform/PortAccess.h"
#include "support/FakePorts.h"

namespace {

// Data lines from the output port, status into the input port, and the control register's low
// bits set by read-modify-write, in every step: what a parallel-port driver does.
class TPortIoInterface : public TTestInterface {
public:
    explicit TPortIoInterface(uint16_t base) {
        address = base;
        applyAddress();
    }
    int requestPortAccess() override { return NT40().setPortAccess(address, uint16_t(address + 3), true); }
    void MachEsJetzt() override {
        PortWriteByte(address, uint8_t(ports[0]->pinsToWord16()));
        ports[1]->pinsFromWord16(PortReadByte(uint16_t(address + 1)));
        const uint8_t control = PortReadByte(uint16_t(address + 2));
        PortWriteByte(uint16_t(address + 2), uint8_t((control & 0xF0) | 0x0B));
    }
};

struct PortAccessPath : ::testing::Test {
    FakeParports parports;
    FakeRawPorts raw;
    std::vector<PortRange> allowed;
    SystemPortBackend backend{parports, raw, [this] { return allowed; }};
    int messages = 0;
    QString text;

    void SetUp() override {
        NT40().Reset();
        SetPortBackend(&backend);
        NT40().OnRefused = [this] {
            ++messages;
            text = PortAccessRefusedText(NT40().Refusals());
        };
    }
    void TearDown() override {
        NT40().Reset();
        NT40().OnRefused = nullptr;
        SetPortBackend(nullptr);
    }
    static void SetData(TIOInterface& in, uint8_t byte) {
        for (int bit = 0; bit < 8; ++bit) in.setValue(bit, (byte >> bit) & 1 ? 5.0L : 0.0L);
    }
};

}  // namespace

TEST_F(PortAccessPath, AParallelPortGetsTheBytesAsTheInterfaceWritesThem) {
    TPortIoInterface in(0x378);
    in.SimStart();
    EXPECT_EQ(parports.claimed, std::vector<int>{0});
    SetData(in, 0xA5);
    in.MachEsJetzt();
    SetData(in, 0x3C);
    in.MachEsJetzt();
    using A = FakeParports::Access;
    const std::vector<A> expected = {
        {'w', ParportRegister::Data, 0xA5}, {'r', ParportRegister::Status, 0x78}, {'r', ParportRegister::Control, 0x0C},
        {'w', ParportRegister::Control, 0x0B}, {'w', ParportRegister::Data, 0x3C}, {'r', ParportRegister::Status, 0x78},
        {'r', ParportRegister::Control, 0x0B}, {'w', ParportRegister::Control, 0x0B},
    };
    EXPECT_EQ(parports.log, expected);
    // Status 78h on the component outputs: bits 3 to 6 high.
    for (int bit = 0; bit < 8; ++bit) EXPECT_EQ(in.getOutputValue(bit), (0x78 >> bit) & 1 ? 5.0L : 0.0L) << bit;
    EXPECT_EQ(messages, 0);
    in.SimStop();
    EXPECT_TRUE(parports.claimed.empty()) << "the parallel port is free between runs";
}

TEST_F(PortAccessPath, WithoutTheDeviceOrItsRightsOneMessageAndNothingElse) {
    const struct {
        int error;
        const char* english;
    } cases[] = {
        {ENOENT, "No access to I/O ports:\nPorts 0378h to 037Bh: /dev/parport0 does not exist (kernel module ppdev)."},
        {EACCES, "No access to I/O ports:\nPorts 0378h to 037Bh: no rights on /dev/parport0 (add the user to the group lp)."},
    };
    HardwareLanguage english(1);
    for (const auto& c : cases) {
        parports.claimError = c.error;
        parports.log.clear();
        messages = 0;
        TPortIoInterface first(0x378), second(0x378);
        first.SimStart();
        second.SimStart();
        for (int step = 0; step < 3; ++step) {
            first.MachEsJetzt();
            second.MachEsJetzt();
        }
        EXPECT_EQ(messages, 1) << c.error;
        EXPECT_EQ(text, QString::fromLatin1(c.english));
        EXPECT_TRUE(parports.log.empty()) << "no register is touched";
        EXPECT_EQ(first.getOutputValue(0), 5.0L) << "a closed port reads FFh";
        first.SimStop();
        second.SimStop();

        // The next start asks again; a port that is there by then is used.
        parports.claimError = 0;
        first.SimStart();
        first.MachEsJetzt();
        EXPECT_FALSE(parports.log.empty());
        EXPECT_EQ(messages, 1);
        first.SimStop();
    }
}

TEST_F(PortAccessPath, OtherRangesOnlyFromTheAllowedList) {
    TPortIoInterface card(0x300);
    card.SimStart();
    EXPECT_EQ(messages, 1);
    EXPECT_TRUE(text.contains(QStringLiteral("Settings/PORTS.INI"))) << text.toStdString();
    EXPECT_TRUE(raw.grants.empty()) << "the kernel is not asked for a range nobody allowed";
    card.MachEsJetzt();
    EXPECT_TRUE(raw.space.ops.empty());
    card.SimStop();

    allowed = {{0x300, 0x31F}};
    card.SimStart();
    SetData(card, 0x81);
    card.MachEsJetzt();
    const std::vector<PortOp> expected = {{PortOpKind::Out8, 0x300, 0x81},
                                          {PortOpKind::In8, 0x301, 0xFF},
                                          {PortOpKind::In8, 0x302, 0xFF},
                                          {PortOpKind::Out8, 0x302, 0xFB}};
    EXPECT_EQ(raw.space.ops, expected);
    card.SimStop();
    EXPECT_EQ(raw.grants.back(), (FakeRawPorts::GrantCall{0x300, 4, false}));
    EXPECT_EQ(messages, 1);
}

TEST_F(PortAccessPath, ReasonsInEachLanguage) {
    const std::vector<RefusedGrant> refusals = {
        {{0x00, 0x06}, {PortRefusal::SystemPorts, {}}},
        {{0x378, 0x378}, {PortRefusal::ParportBusy, QStringLiteral("/dev/parport0")}},
    };
    const char* texts[] = {
        "Kein Zugriff auf I/O-Ports:\nPorts 0000h bis 0006h: Ports unter 0100h gehören dem Rechner selbst.\n"
        "Port 0378h: /dev/parport0 wird von einem anderen Programm benutzt.",
        "No access to I/O ports:\nPorts 0000h to 0006h: ports below 0100h belong to the computer itself.\n"
        "Port 0378h: /dev/parport0 is in use by another program.",
        "Pas d'accès aux ports E/S :\nPorts 0000h à 0006h : les ports en dessous de 0100h appartiennent à "
        "l'ordinateur.\nPort 0378h : /dev/parport0 est utilisé par un autre programme.",
    };
    for (int language : {0, 1, 2}) {
        HardwareLanguage l(language);
        EXPECT_EQ(PortAccessRefusedText(refusals), QString::fromUtf8(texts[language])) << language;
    }
}
