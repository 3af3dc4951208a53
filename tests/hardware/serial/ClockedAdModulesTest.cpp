// The converter clocked over the modem lines, read through stand-in lines that answer CTS bit
// by bit, and the 8-channel module on a pseudo-terminal.
#include <gtest/gtest.h>

#include <deque>

#include "core/services/Language.h"
#include "hardware/serial/ClockedAdModules.h"
#include "hardware/serial/InstrumentTestTools.h"

namespace {

using ClockedAdTest = InstrumentTest;

// Modem lines whose CTS answers from a queue, one bit per status read (off when it is empty),
// recording every line driven.
class ClockedLines final : public ISerialLines {
public:
    ClockedLines() { SetSerialLines(this); }
    ~ClockedLines() override { SetSerialLines(nullptr); }
    bool Set(int, SerialLine line, bool on) override {
        driven.push_back({line, on});
        return true;
    }
    bool ModemStatus(int, uint32_t& bits) override {
        ++reads;
        bits = 0;
        if (!cts.empty()) {
            bits = cts.front() ? kModemCts : 0;
            cts.pop_front();
        }
        return true;
    }
    // A reading: CTS off (a result is ready), then the 32 bits of `pattern`, first the highest.
    void Reading(const char* pattern) {
        cts.push_back(false);
        for (const char* p = pattern; *p; ++p)
            if (*p != ' ') cts.push_back(*p == '1');
    }
    std::deque<bool> cts;
    std::vector<std::pair<SerialLine, bool>> driven;
    int reads = 0;
};

}  // namespace

TEST_F(ClockedAdTest, ConverterBreaksAtStartAndClocksThirtyTwoBitsWhileCtsIsOff) {
    ClockedLines lines;
    TLTC2400 in;
    EXPECT_EQ(in.componentOutputCount(), 1);
    EXPECT_EQ(in.getOutputPinId(0), QStringLiteral("E1"));
    in.SelectComPort(5);
    in.SimStart();
    using L = SerialLine;
    const std::vector<std::pair<L, bool>> start = {
        {L::Break, true}, {L::Break, false}, {L::Break, true}, {L::Rts, true}, {L::Rts, false}};
    // After what the port's own open drives (its default line modes).
    ASSERT_GE(lines.driven.size(), start.size());
    EXPECT_EQ(std::vector(lines.driven.end() - ptrdiff_t(start.size()), lines.driven.end()), start);
    struct Case {
        const char* bits;
        double value;
    };
    const double lsb = 5.0 / 268435455.0;
    const Case cases[] = {
        {"0010 1000 0000 0000 0000 0000 0000 0000", 134217728 * lsb},  // half the range
        {"0000 1111 1111 1111 1111 1111 1111 1111", -lsb},             // just below 0
        {"0011 0000 0000 0000 0000 0000 0000 0000", 5.0},              // over the range
        {"0010 0000 0000 0000 0000 0000 0000 0001", lsb},              //
        {"1110 1111 1111 1111 1111 1111 1111 1111", 5.0},              // the first two bits do not count
    };
    for (const Case& c : cases) {
        lines.driven.clear();
        lines.reads = 0;
        lines.Reading(c.bits);
        in.MachEsJetzt();
        EXPECT_NEAR(double(in.getOutputValue(0)), c.value, 1e-12) << c.bits;
        EXPECT_EQ(lines.reads, 33);
        ASSERT_EQ(lines.driven.size(), 66u);
        EXPECT_EQ(lines.driven[0], std::make_pair(L::Rts, true));
        EXPECT_EQ(lines.driven[1], std::make_pair(L::Rts, false));
        EXPECT_EQ(lines.driven[2], std::make_pair(L::Dtr, true));
        EXPECT_EQ(lines.driven[65], std::make_pair(L::Dtr, false));
    }
    // CTS on: no result yet, nothing is clocked.
    lines.driven.clear();
    lines.cts = {true};
    in.MachEsJetzt();
    EXPECT_TRUE(lines.driven.empty());
    EXPECT_NEAR(double(in.getOutputValue(0)), 5.0, 1e-12);
    // The pin's range scales the reading.
    in.ports[0]->pins[0]->maxValue = 10.0L;
    lines.Reading("0010 1000 0000 0000 0000 0000 0000 0000");
    in.MachEsJetzt();
    EXPECT_NEAR(double(in.getOutputValue(0)), 5.0, 1e-7);
    EXPECT_EQ(pty.Read(50), QByteArray()) << "no byte is ever sent";
    in.SimStop();
}

TEST_F(ClockedAdTest, EightChannelModuleAsksWithS9AndSetsNothingBeforeTheSeventeenthByte) {
    THTronic_USB_Modul in;
    EXPECT_EQ(in.componentOutputCount(), 8);
    EXPECT_EQ(in.getOutputPinId(7), QStringLiteral("IN7"));
    EXPECT_EQ(in.ports[0]->pins[0]->description, QStringLiteral("Kanal 0"));
    in.SelectComPort(5);
    in.SimStart();
    TCate& comm = *SerialPortTable[5];
    EXPECT_EQ(comm.BaudRate(), line::k115200);
    in.MachEsJetzt();
    EXPECT_EQ(pty.Read(), QByteArray("s9"));
    in.MachEsJetzt();
    EXPECT_EQ(pty.Read(50), QByteArray()) << "one request at a time";
    const QByteArray reply = QByteArray::fromHex(
        "03ff"
        "0200"
        "0001"
        "ff00"
        "0000"
        "0000"
        "0000"
        "fc10"
        "55");
    pty.Write(reply.left(16));
    ASSERT_TRUE(WaitQueued(comm, 16));
    in.MachEsJetzt();
    EXPECT_EQ(in.getOutputValue(0), 0.0L);
    pty.Write(reply.mid(16));
    ASSERT_TRUE(WaitQueued(comm, 1));
    in.MachEsJetzt();
    const double step = 2.047 / 1023;
    EXPECT_NEAR(double(in.getOutputValue(0)), 2.047, 1e-12);
    EXPECT_NEAR(double(in.getOutputValue(1)), 512 * step, 1e-12);
    EXPECT_NEAR(double(in.getOutputValue(2)), step, 1e-12);
    EXPECT_NEAR(double(in.getOutputValue(3)), 768 * step, 1e-12)
        << "only the two low bits of the high byte count";
    EXPECT_NEAR(double(in.getOutputValue(7)), 16 * step, 1e-12);
    in.MachEsJetzt();
    EXPECT_EQ(pty.Read(), QByteArray("s9"));
    // Bytes beyond the 17 of a reply are dropped.
    pty.Write(QByteArray(16, '\0'));
    ASSERT_TRUE(WaitQueued(comm, 16));
    in.MachEsJetzt();
    pty.Write(QByteArray::fromHex("0102030405"));
    ASSERT_TRUE(WaitQueued(comm, 5));
    in.MachEsJetzt();
    EXPECT_EQ(in.getOutputValue(0), 0.0L);
    EXPECT_TRUE(static_cast<THTronic_USB_ModulAInPort&>(*in.ports[0]).reply.isEmpty());
    // A new start forgets a request that was never answered.
    in.MachEsJetzt();
    EXPECT_EQ(pty.Read(), QByteArray("s9"));
    in.SimStop();
    in.SimStart();
    in.MachEsJetzt();
    EXPECT_EQ(pty.Read(), QByteArray("s9"));
    in.SimStop();
}
