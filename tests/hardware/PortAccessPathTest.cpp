// An interface that reaches its ports through the program's own backend, over fake kernel
// devices: a parallel port through its device file, other ranges through the allowed list, and
// what the user is told when a grant is refused.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "hardware/TestInterface.h"
#include "hardware/drivers/ElvCards.h"
#include "hardware/drivers/ParallelPort.h"
#include "hardware/framework/IoPorts.h"
#include "platform/PortAccess.h"
#include "support/FakePorts.h"

namespace {

// Data lines from the output port, status into the input port, and the control register's low
// bits set by read-modify-write, in every step: what a parallel-port driver does. It asks for
// `base` .. `base` + `extent`.
class TPortIoInterface : public TTestInterface {
public:
    // `extent` is added to the base, so it is one less than the number of ports: 0x378 with 2 asks
    // for 0x378 to 0x37A, and 0 asks for a single port.
    explicit TPortIoInterface(uint16_t base, uint16_t extent = 2) : extent_(extent) {
        address = base;
        applyAddress();
    }
    int requestPortAccess() override {
        return NT40().setPortAccess(address, uint16_t(address + extent_), true);
    }
    // The order of the four accesses is part of the contract, since the tests compare the whole
    // access log: data out, status in, control in, control out. No result is checked here; when
    // access was refused, writes vanish and reads give FFh.
    void MachEsJetzt() override {
        PortWriteByte(address, uint8_t(ports[0]->pinsToWord16()));
        ports[1]->pinsFromWord16(PortReadByte(uint16_t(address + 1)));
        const uint8_t control = PortReadByte(uint16_t(address + 2));
        // Keeps the high four bits and sets the low four to 0x0B: 0x0C becomes 0x0B, and an FFh
        // read from an unanswered port becomes 0xFB.
        PortWriteByte(uint16_t(address + 2), uint8_t((control & 0xF0) | 0x0B));
    }

private:
    uint16_t extent_;
};

// A device whose maker's driver is missing: it says so when it starts, in a box with its own
// event loop.
class TDriverMissingInterface : public TTestInterface {
public:
    // The base class starts first, so the port request is already made when the box opens and its
    // event loop runs.
    void SimStart() override {
        TTestInterface::SimStart();
        showDriverMissing(*this);
    }
};

// `backend` holds on to `parports`, `raw` and `allowed`, so it is declared after them and
// destroyed before them. The list is asked for through a lambda, which lets a test extend
// `allowed` between two starts.
struct PortAccessPath : ::testing::Test {
    FakeParports parports;
    FakeRawPorts raw;
    std::vector<PortRange> allowed;
    SystemPortBackend backend{parports, raw, [this] { return allowed; }};
    int messages = 0;
    QString text;

    void SetUp() override {
        // NT40() is shared by all tests, so grants and refusals left by an earlier one are dropped
        // before this backend goes in.
        NT40().Reset();
        SetPortBackend(&backend);
        // As the program does: the text is made when the refusals are handed over.
        NT40().OnRefused = [this](const std::vector<RefusedGrant>& refusals) {
            ++messages;
            text = PortAccessRefusedText(refusals);
        };
    }
    // The handler and the backend both point into this fixture and must be out of the shared
    // objects before it dies. Reset comes first, while the backend is still installed.
    void TearDown() override {
        NT40().Reset();
        NT40().OnRefused = nullptr;
        SetPortBackend(nullptr);
    }
    // Bit n goes to flat pin index n, 5 V for a one and 0 V for a zero: 0xA5 raises pins 0, 2, 5
    // and 7. This relies on the data port being the first port of the interface.
    static void SetData(TIOInterface& in, uint8_t byte) {
        for (int bit = 0; bit < 8; ++bit) in.setValue(bit, (byte >> bit) & 1 ? 5.0L : 0.0L);
    }
};

}  // namespace

TEST_F(PortAccessPath, AParallelPortGetsTheBytesAsTheInterfaceWritesThem) {
    TPortIoInterface in(0x378);
    in.SimStart();
    // Three ports, but one claim: 0x378 to 0x37A belong to the device with index 0.
    EXPECT_EQ(parports.claimed, std::vector<int>{0});
    SetData(in, 0xA5);
    in.MachEsJetzt();
    SetData(in, 0x3C);
    in.MachEsJetzt();
    using A = FakeParports::Access;
    // Two steps of four accesses each. The fake's control register starts at 0x0C, and the second
    // step reads back the 0x0B written by the first.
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
        {ENOENT, "No access to I/O ports:\nPorts 0378h to 037Ah: /dev/parport0 does not exist (kernel module ppdev)."},
        {EACCES, "No access to I/O ports:\nPorts 0378h to 037Ah: no rights on /dev/parport0 (add the user to the group lp)."},
    };
    HardwareLanguage english(1);
    for (const auto& c : cases) {
        parports.claimError = c.error;
        parports.log.clear();
        messages = 0;
        // Two interfaces on the same range: the second start meets the same refusal and must not
        // raise a second message, nor may the steps that follow.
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
        // Both interfaces have stopped by now, so this start asks the device afresh. The count
        // staying at 1 shows that the success brings no message.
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
    // The refusal is decided from the list alone, before the raw backend is called.
    EXPECT_TRUE(raw.grants.empty()) << "the kernel is not asked for a range nobody allowed";
    card.MachEsJetzt();
    EXPECT_TRUE(raw.space.ops.empty());
    card.SimStop();

    // The allowed range may be wider than the request: 0x300 to 0x302 lies inside 0x300 to 0x31F,
    // and only those three ports are granted.
    allowed = {{0x300, 0x31F}};
    card.SimStart();
    SetData(card, 0x81);
    card.MachEsJetzt();
    // Nothing answers at 0x301 and 0x302, so both read FFh, and the control write becomes (FFh &
    // F0h) | 0Bh = FBh.
    const std::vector<PortOp> expected = {{PortOpKind::Out8, 0x300, 0x81},
                                          {PortOpKind::In8, 0x301, 0xFF},
                                          {PortOpKind::In8, 0x302, 0xFF},
                                          {PortOpKind::Out8, 0x302, 0xFB}};
    EXPECT_EQ(raw.space.ops, expected);
    card.SimStop();
    // The last call gives the range back: first port, number of ports, and false for off.
    EXPECT_EQ(raw.grants.back(), (FakeRawPorts::GrantCall{0x300, 3, false}));
    EXPECT_EQ(messages, 1);
}

// Also covers the two forms of a line: a range of several ports is written with both ends, a range
// whose ends are equal as a single port. The device name appears only where the reason carries
// one.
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
    // The language index selects the expected text, so `texts` has to keep the order German,
    // English, French.
    for (int language : {0, 1, 2}) {
        HardwareLanguage l(language);
        EXPECT_EQ(PortAccessRefusedText(refusals), QString::fromUtf8(texts[language])) << language;
    }
}

TEST_F(PortAccessPath, AParallelPortStillServesAnInterfaceAfterACardOnItsPortsWasRefused) {
    HardwareLanguage english(1);
    // A card whose range reaches into the parallel port at 0378 starts first; nothing allows
    // the ports before 0378. Only those are named: the parallel port's are granted.
    const struct {
        uint16_t base;
        bool pio32;  // else a card asking for base .. base + 3
        const char* refused;
    } cases[] = {
        {0x374, true, "Ports 0374h to 0377h"},
        {0x376, true, "Ports 0376h to 0377h"},
        // The parallel port's window granted in two pieces, 0378..0379 and then 037A.
        {0x376, false, "Ports 0376h to 0377h"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.base << (c.pio32 ? " PIO-32" : ""));
        messages = 0;
        parports.log.clear();
        std::unique_ptr<TIOInterface> card;
        if (c.pio32) {
            card = std::make_unique<TPIO32>();
            card->address = c.base;
            card->applyAddress();
        } else {
            // Asks for 0x376 to 0x379: the first two ports are refused, the last two are the
            // parallel port's data and status. Its control port 0x37A is then granted to `lpt`
            // separately.
            card = std::make_unique<TPortIoInterface>(c.base, 3);
        }
        TLPTInterface lpt;
        lpt.address = 0x378;
        lpt.applyAddress();
        // Between these two calls refusals are only collected, and EndPreparation hands them over
        // together. The card must start before `lpt`, as the case is about a partly refused range
        // coming first.
        NT40().BeginPreparation();
        card->SimStart();
        lpt.SimStart();
        NT40().EndPreparation();
        EXPECT_EQ(messages, 1);
        EXPECT_EQ(text,
                  QStringLiteral("No access to I/O ports:\n%1: no parallel port, and Settings/PORTS.INI does "
                                 "not allow the range.")
                      .arg(QLatin1String(c.refused)));
        // A counter on the data lines: every value reaches the port.
        std::vector<uint8_t> written;
        // Starts at 0, so a driver that skipped a first value equal to its idle state would leave
        // the count short of 20.
        for (int count = 0; count < 20; ++count) {
            SetData(lpt, uint8_t(count));
            lpt.MachEsJetzt();
        }
        // The log holds accesses to the other registers too; only data writes are compared.
        for (const FakeParports::Access& a : parports.log)
            if (a.op == 'w' && a.reg == ParportRegister::Data) written.push_back(a.value);
        // Asserted, not just expected, because the loop below indexes 20 entries.
        ASSERT_EQ(written.size(), 20u);
        for (int count = 0; count < 20; ++count) EXPECT_EQ(written[size_t(count)], count);
        lpt.SimStop();
        card->SimStop();
        EXPECT_TRUE(parports.claimed.empty()) << "the parallel port is free between runs";
    }
}

TEST_F(PortAccessPath, EveryRangeRefusedInAStartIsNamedOnceInOneMessage) {
    HardwareLanguage english(1);
    int driverMessages = 0;
    // Pumps events in the middle of the starts: a port message that had merely been queued would
    // come out here and break the check for zero messages.
    SetDriverMissingPresenter([&](const QString&, const QString&) {
        ++driverMessages;
        QCoreApplication::processEvents();  // as a modal box does
    });
    parports.claimError = EBUSY;
    TPortIoInterface card(0x300), sameCard(0x300), atZero(0x0000), printerPort(0x378);
    TDriverMissingInterface missing;
    NT40().BeginPreparation();
    // The order of the starts is the order of the lines in the text. `sameCard` repeats the range
    // of `card` and adds no line.
    card.SimStart();
    missing.SimStart();
    sameCard.SimStart();
    atZero.SimStart();
    printerPort.SimStart();
    EXPECT_EQ(messages, 0) << "nothing is shown before every component has started";
    NT40().EndPreparation();
    EXPECT_EQ(driverMessages, 1);
    EXPECT_EQ(messages, 1);
    EXPECT_EQ(text, QStringLiteral("No access to I/O ports:\n"
                                   "Ports 0300h to 0302h: no parallel port, and Settings/PORTS.INI does not allow the range.\n"
                                   "Ports 0000h to 0002h: ports below 0100h belong to the computer itself.\n"
                                   "Ports 0378h to 037Ah: /dev/parport0 is in use by another program."));
    for (TIOInterface* in : std::initializer_list<TIOInterface*>{&card, &missing, &sameCard, &atZero, &printerPort})
        in->SimStop();
    // The presenter refers to the local `driverMessages`, so it is removed before the test
    // returns.
    SetDriverMissingPresenter(nullptr);
}

// The device reaches data, status and control, 0x378 to 0x37A. A request across that end is split:
// 0x378 with extent 7 gets the first three ports, and 0x37B to 0x37F are refused.
TEST_F(PortAccessPath, PortsAfterAParallelPortsControlRegisterAreRefusedWithTheirReason) {
    HardwareLanguage english(1);
    const struct {
        uint16_t first, extent;
        const char* line;
        bool dataReached;
    } cases[] = {
        {0x37D, 0, "Port 037Dh: not reachable through the parallel-port device.", false},
        {0x378, 7, "Ports 037Bh to 037Fh: not reachable through the parallel-port device.", true},
        {0x37A, 3, "Ports 037Bh to 037Dh: not reachable through the parallel-port device.", false},
    };
    for (const auto& c : cases) {
        messages = 0;
        parports.log.clear();
        TPortIoInterface in(c.first, c.extent);
        in.SimStart();
        EXPECT_EQ(messages, 1) << std::hex << c.first;
        EXPECT_EQ(text, QStringLiteral("No access to I/O ports:\n") + QString::fromLatin1(c.line));
        // 0x37D is refused in all three cases, so the write is dropped and the read gives FFh.
        PortWriteByte(0x37D, 0x55);
        EXPECT_EQ(PortReadByte(0x37D), 0xFF);
        // Reaches the device only if the request included 0x378. With 0x37A as the first port the
        // control register is granted, yet the data register stays closed because nobody asked for
        // it.
        PortWriteByte(0x378, 0x42);
        const bool reached = std::find(parports.log.begin(), parports.log.end(),
                                       FakeParports::Access{'w', ParportRegister::Data, 0x42}) != parports.log.end();
        EXPECT_EQ(reached, c.dataReached) << std::hex << c.first;
        in.SimStop();
    }
    // The parallel-port interface asks only for what the device reaches.
    TLPTInterface lpt;
    lpt.address = 0x378;
    lpt.applyAddress();
    messages = 0;
    lpt.SimStart();
    EXPECT_EQ(messages, 0) << text.toStdString();
    lpt.SimStop();
}
