// The A/D modules on a UART's modem lines against a logged port space; the modules are device
// models that watch the modem-control writes and answer on CTS.
#include <gtest/gtest.h>

#include <deque>

#include "hardware/TestInterface.h"
#include "hardware/drivers/PortTestTools.h"
#include "hardware/drivers/UartAdModules.h"

namespace {

constexpr uint16_t kBase = 0x3F8;
constexpr uint16_t kMcr = kBase + 4, kLcr = kBase + 3, kMsr = kBase + 6;

// The UART's lines as a module sees them: every write of the modem-control register reaches
// `OnControl` with the lines before and after; CTS and DSR come from the fields.
struct UartLines {
    LoggedPorts& ports;
    uint8_t mcr = 0;
    bool cts = false, dsr = false;
    std::function<void(uint8_t before, uint8_t after)> OnControl;

    explicit UartLines(LoggedPorts& p) : ports(p) {
        ports.backend.OnWrite = [this](uint16_t port, uint8_t value) {
            if (port == kMcr) {
                const uint8_t before = mcr;
                mcr = value;
                if (OnControl) OnControl(before, value);
            }
            return false;
        };
        ports.model = [this](uint16_t port, uint8_t& value) {
            if (port != kMsr) return false;
            value = uint8_t((cts ? 0x10 : 0) | (dsr ? 0x20 : 0));
            return true;
        };
    }
    static bool Rises(uint8_t before, uint8_t after, uint8_t bit) { return !(before & bit) && (after & bit); }
};

// The SERAI 8-12: a shift register clocked by DTR. Each rise shifts RTS in and the next bit of
// the byte it sends out onto CTS; a command byte loads the channel's two reply bytes.
struct Serai812Model {
    explicit Serai812Model(UartLines& lines) {
        lines.OnControl = [this, &lines](uint8_t before, uint8_t after) {
            if (!UartLines::Rises(before, after, 0x01)) return;
            if (bits == 0) {
                out = replies.empty() ? 0 : replies.front();
                if (!replies.empty()) replies.pop_front();
            }
            in = uint8_t(in << 1 | ((after & 0x02) ? 1 : 0));
            lines.cts = out & 0x80;
            out = uint8_t(out << 1);
            if (++bits < 8) return;
            bits = 0;
            received.push_back(in);
            if (in & 0x80) {
                const int code = (in >> 4) & 7;
                const int channel =
                    int(std::find(std::begin(kCodes), std::end(kCodes), code) - std::begin(kCodes));
                replies = {uint8_t(values[size_t(channel)] >> 4),
                           uint8_t((values[size_t(channel)] & 0x0F) << 4)};
            }
        };
    }
    static constexpr int kCodes[8] = {7, 3, 6, 2, 5, 1, 4, 0};
    std::array<uint16_t, 8> values{};
    std::deque<uint8_t> replies;
    std::vector<uint8_t> received;
    uint8_t in = 0, out = 0;
    int bits = 0;
};

// The modules that answer the channel requested in the exchange before (SERAI 6-10, Conrad):
// at each rise of DTR the next answer bit goes onto CTS (inverted for the Conrad module) and the
// RTS level is kept.
struct PipelinedModel {
    PipelinedModel(UartLines& lines, int bitsPerExchange, bool activeLow) {
        lines.OnControl = [=, this, &lines](uint8_t before, uint8_t after) {
            if (!UartLines::Rises(before, after, 0x01)) return;
            if (clock == 0) current = next;
            rts.push_back((after & 0x02) ? 1 : 0);
            const bool bit = (current >> (bitsPerExchange - 1 - clock)) & 1;
            lines.cts = activeLow ? !bit : bit;
            if (++clock == bitsPerExchange) clock = 0;
        };
    }
    uint16_t current = 0, next = 0;
    int clock = 0;
    std::vector<int> rts;  // RTS at each rise of DTR
};

// The modem-control writes of a log.
std::vector<uint8_t> ControlWrites(const QStringList& ops) {
    std::vector<uint8_t> writes;
    const QString prefix = QStringLiteral("outb(%1,").arg(QString::number(kMcr, 16).toUpper());
    for (const QString& op : ops)
        if (op.startsWith(prefix))
            writes.push_back(uint8_t(op.mid(prefix.size()).chopped(1).toUInt(nullptr, 16)));
    return writes;
}

template <class T>
T& Started(std::unique_ptr<T>& in) {
    in->SimStart();
    return *in;
}

}  // namespace

TEST(UartAdModules, Serai812ClocksTheCommandOnRtsAndReadsTwelveBitsFromTheShiftRegister) {
    LoggedPorts ports;
    UartLines lines(ports);
    Serai812Model module(lines);
    module.values[0] = 0x7FF;  // answered as the bytes 7F, F0
    auto in = std::make_unique<TSerai812>();
    EXPECT_EQ(in->address, kBase);
    Started(in);
    EXPECT_EQ(ports.Take(), QStringList({"outb(3FC,0)", "outb(3FB,40)"}));
    EXPECT_EQ(ports.backend.grants.back().first, (PortRange{kBase, kBase + 6}));

    in->MachEsJetzt();
    const QStringList ops = ports.Take();
    // The first bit of the command, a 1: data on RTS, a DTR pulse, each level held by a pause,
    // then CTS read.
    EXPECT_EQ(ops.mid(0, 10),
              QStringList({"outb(3FC,2)", "inb(3F8)=FF", "inb(3F8)=FF", "outb(3FC,3)", "inb(3F8)=FF",
                           "inb(3F8)=FF", "outb(3FC,2)", "inb(3F8)=FF", "inb(3F8)=FF", "inb(3FE)=0"}));
    // 0xFE on RTS, then all lines low; the two reply bytes are clocked with RTS low.
    const std::vector<uint8_t> command = {2, 3, 2, 2, 3, 2, 2, 3, 2, 2, 3, 2, 2,
                                          3, 2, 2, 3, 2, 2, 3, 2, 0, 1, 0, 0};
    const std::vector<uint8_t> writes = ControlWrites(ops);
    ASSERT_EQ(writes.size(), 3 * 25u);
    EXPECT_EQ(std::vector<uint8_t>(writes.begin(), writes.begin() + 25), command);
    EXPECT_EQ(module.received, (std::vector<uint8_t>{0xFE, 0x00, 0x00}));
    EXPECT_NEAR(double(in->ports[0]->pins[0]->value), 2.047, 1e-12);

    // The channels follow one another: channel 7's command is 0x8E.
    for (int k = 1; k < 8; ++k) in->MachEsJetzt();
    EXPECT_EQ(module.received[3 * 7], 0x8E);
}

TEST(UartAdModules, TheChannelCounterRunsOnAcrossStartsAndStops) {
    LoggedPorts ports;
    UartLines lines(ports);
    Serai812Model module(lines);
    auto in = std::make_unique<TSerai812>();
    Started(in);
    for (int k = 0; k < 3; ++k) in->MachEsJetzt();
    in->SimStop();
    in->SimStart();
    module.received.clear();
    in->MachEsJetzt();
    ASSERT_FALSE(module.received.empty());
    EXPECT_EQ(module.received[0], Serai812Command(3));
}

TEST(UartAdModules, Serai18WithCtsAlwaysSetReadsFullScale) {
    LoggedPorts ports;
    UartLines lines(ports);
    lines.cts = true;
    auto in = std::make_unique<TSerai18>();
    Started(in);
    EXPECT_EQ(ports.Take(), QStringList({"outb(3FB,40)"}));
    in->MachEsJetzt();
    const QStringList ops = ports.Take();
    EXPECT_EQ(ops.mid(0, 12), QStringList({"outb(3FC,2)", "inb(3F8)=FF", "inb(3F8)=FF", "outb(3FC,0)",
                                           "inb(3F8)=FF", "inb(3F8)=FF", "inb(3FE)=10", "outb(3FC,1)",
                                           "inb(3F8)=FF", "inb(3F8)=FF", "outb(3FC,0)", "inb(3F8)=FF"}));
    EXPECT_EQ(ops.size(), 6 + 8 * 7);
    EXPECT_NEAR(double(in->ports[0]->pins[0]->value), 5.0, 1e-12);
}

TEST(UartAdModules, Serai610StartsTheUartAndReadsOnlyWithDsrPacedAndOneChannelLate) {
    SteppingClock clock;
    LoggedPorts ports;
    UartLines lines(ports);
    PipelinedModel module(lines, 10, false);
    auto in = std::make_unique<TSerai610>();
    Started(in);
    EXPECT_EQ(ports.Take(),
              QStringList({"outb(3FB,80)", "outb(3F8,C)", "outb(3F9,0)", "outb(3FB,3)", "outb(3F9,0)",
                           "outb(3FC,0)", "inb(3F8)=C", "inb(3F8)=C", "inb(3F8)=C", "inb(3FC)=0",
                           "outb(3FC,0)", "inb(3FC)=0", "outb(3FC,0)", "inb(3FB)=3", "outb(3FB,43)"}));
    auto& port = *in->ports[0];
    for (auto& pin : port.pins) pin->value = 1.25L;

    // Not ready: DSR is read and nothing else happens, however long.
    for (int i = 0; i < 5; ++i) {
        in->MachEsJetzt();
        EXPECT_EQ(ports.Take(), QStringList({"inb(3FE)=0"}));
    }
    for (auto& pin : port.pins) EXPECT_EQ(pin->value, 1.25L);

    // Ready: the first answer belongs to the channel before 0, i.e. K7; the next to K2.
    lines.dsr = true;
    module.next = 1023;
    in->MachEsJetzt();
    EXPECT_NEAR(double(port.pins[5]->value), 5.0, 1e-12);
    module.next = 0;
    for (int i = 0; i < 3; ++i) {
        clock.PerfCounter();  // a millisecond
        in->MachEsJetzt();
    }
    // Two steps within 3 ms: one exchange only.
    EXPECT_EQ(module.rts.size(), 20u);
    EXPECT_EQ(port.pins[0]->value, -5.0L);
    // Channel 1's request: its four bits (0001) on RTS, then zeros.
    EXPECT_EQ(std::vector<int>(module.rts.begin() + 10, module.rts.end()),
              (std::vector<int>{0, 0, 0, 1, 0, 0, 0, 0, 0, 0}));
}

TEST(UartAdModules, ConradSendsTheCodeBackwardsWithEachWriteTenTimesAndReadsInvertedCts) {
    SteppingClock clock;
    LoggedPorts ports;
    UartLines lines(ports);
    PipelinedModel module(lines, 12, true);
    auto in = std::make_unique<T8KanalInterface>();
    Started(in);
    EXPECT_TRUE(ports.Take().isEmpty());
    module.next = 4096 - 1;
    in->MachEsJetzt();
    EXPECT_EQ(module.rts, (std::vector<int>{1, 0, 0, 0, 1, 1, 1, 0, 1, 1, 1, 1}));
    const QStringList ops = ports.Take();
    // DTR off: one read of the register, then the write ten times.
    EXPECT_EQ(ops.mid(0, 11), QStringList({"inb(3FC)=FF", "outb(3FC,FE)", "outb(3FC,FE)", "outb(3FC,FE)",
                                           "outb(3FC,FE)", "outb(3FC,FE)", "outb(3FC,FE)", "outb(3FC,FE)",
                                           "outb(3FC,FE)", "outb(3FC,FE)", "outb(3FC,FE)"}));
    EXPECT_EQ(ControlWrites(ops).size(), (12 * 3 + 2) * 10u);
    // Afterwards RTS off, then on; DTR stays on.
    EXPECT_EQ(ControlWrites(ops).back(), 0xFF);
    // Stored into the channel before 0: K7; all ones is 4095 of 4096.
    auto& pins = in->ports[0]->pins;
    EXPECT_NEAR(double(pins[7]->value), 5.0 * 4095 / 4096, 1e-12);

    // CTS set on every clock reads 0; a step within 3 ms does nothing.
    module.next = 0;
    in->MachEsJetzt();
    EXPECT_TRUE(ports.Take().isEmpty());
    for (int i = 0; i < 3; ++i) clock.PerfCounter();
    in->MachEsJetzt();
    EXPECT_EQ(pins[0]->value, 0.0L);
    EXPECT_EQ(std::vector<int>(module.rts.begin() + 12, module.rts.end()),
              (std::vector<int>{1, 1, 0, 0, 1, 1, 1, 0, 1, 1, 1, 1}));
}

TEST(UartAdModules, Ads12SendsEachChannelsCommandWaitsAndReadsSixteenClocks) {
    SteppingClock clock;
    LoggedPorts ports;
    UartLines lines(ports);
    // The converter while selected (break off): DTR at each rise of RTS is a command bit; a
    // frame of all ones (CTS clear throughout) unless `frame` says otherwise.
    std::vector<int> dtrAtClock;
    int sent = 0;
    uint16_t frame = 0xFFFF;
    int frameBit = 16;
    bool reading = false;
    lines.OnControl = [&](uint8_t before, uint8_t after) {
        if (!UartLines::Rises(before, after, 0x02)) return;
        if (!reading) {
            dtrAtClock.push_back(after & 0x01);
            if (++sent == 8) sent = 0, reading = true, frameBit = 16;
            return;
        }
        --frameBit;
        lines.cts = !((frame >> frameBit) & 1);
        if (frameBit == 0) reading = false;
    };
    auto in = std::make_unique<TADS12>();
    Started(in);
    EXPECT_TRUE(ports.Take().isEmpty());
    EXPECT_EQ(ports.backend.grants.back().first, (PortRange{kBase, kBase + 8}));

    in->MachEsJetzt();
    // Eight conversions, channels 0..7; channel 1's command 0xCE, channel 6's 0xBE.
    ASSERT_EQ(dtrAtClock.size(), 64u);
    const auto command = [&](int n) {
        int c = 0;
        for (int k = 0; k < 8; ++k) c = c * 2 + dtrAtClock[size_t(8 * n + k)];
        return c;
    };
    for (int n = 0; n < 8; ++n) EXPECT_EQ(command(n), Ads12Command(n)) << n;
    EXPECT_EQ(command(1), 0xCE);
    EXPECT_EQ(command(6), 0xBE);
    // CTS clear on all 16 clocks: the trailing bits are not 0, the frame reads as 10.0 V.
    for (auto& pin : in->ports[0]->pins) EXPECT_NEAR(double(pin->value), 10.0, 1e-12);

    // A good frame: twelve data bits, four zeros.
    frame = 0x7FF0;
    ports.Take();
    in->MachEsJetzt();
    for (auto& pin : in->ports[0]->pins) EXPECT_NEAR(double(pin->value), 2.047, 1e-12);
    // Select (break off) clears the break and the word-length bits: FFh becomes B0h.
    EXPECT_TRUE(ports.Take().contains(QStringLiteral("outb(3FB,B0)")));
}

// Address 0 is in the table of every port driver; just below 255 is still the machine's own.
TEST(UartAdModules, JustBelowAddress255NoModuleTouchesAPort) {
    SteppingClock clock;
    for (const char* cls : {"TSerai18", "TSerai610", "TSerai812", "T8KanalInterface", "TADS12"}) {
        SCOPED_TRACE(cls);
        LoggedPorts ports;
        UartLines lines(ports);
        lines.dsr = lines.cts = true;
        std::unique_ptr<TIOInterface> in = ProgramInterfaces().Create(QString::fromLatin1(cls));
        ASSERT_TRUE(in);
        SetAddress(*in, 0xFE);
        in->SimStart();
        for (int i = 0; i < 10; ++i) {
            clock.PerfCounter();
            in->MachEsJetzt();
        }
        in->SimStop();
        EXPECT_TRUE(ports.backend.ops.empty());
    }
}

TEST(UartAdModules, TheAddressIsConfiguredAsACom) {
    HardwareLanguage german(0);
    ScriptedDialog dialog;
    for (const char* cls : {"TSerai18", "TSerai610", "TSerai812", "T8KanalInterface", "TADS12"}) {
        SCOPED_TRACE(cls);
        std::unique_ptr<TIOInterface> in = ProgramInterfaces().Create(QString::fromLatin1(cls));
        Configure(
            *in, dialog,
            [](PropertyPage& page) {
                EXPECT_TRUE(page.Find(QStringLiteral("COM1=03F8 COM2=02F8 COM3=03E8 COM4=02E8")));
                auto& edit = page.Get<TEditProp>(QStringLiteral("Adresse [COM]"));
                EXPECT_EQ(edit.Text, QStringLiteral("03F8"));
                EXPECT_EQ(edit.MaxLength, 4);
                EXPECT_EQ(edit.Width, 50);
                edit.SetText(QStringLiteral("02F8"));
            },
            mrOk);
        EXPECT_EQ(in->address, 0x2F8);
        EXPECT_EQ(in->ports[0]->address, 0x2F8);
    }
}
