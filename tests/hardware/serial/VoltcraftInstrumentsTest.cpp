// The five instruments of one maker: the LCR meter's answer table and its request cycle, the
// anemometer's and the thermometer's frames, the counter's lines and the power supply's
// commands, on a pseudo-terminal that plays the instrument.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <cmath>

#include "core/services/Language.h"
#include "hardware/serial/InstrumentTestTools.h"
#include "hardware/serial/VoltcraftInstruments.h"

namespace {

using VoltcraftTest = InstrumentTest;

// An LCR answer of 39 characters: function, frequency, the five main digits and their range;
// the rest fixed (sub "Q" 1234 range 1, D 5678 range 2, Q 0012 range 3, flags S F H, codes
// '1' '2' '3' at 30, 31, 33, L B A B).
QByteArray LcrAnswer(char function, char frequency, const char* main, char range) {
    QByteArray a;
    a += function;
    a += 'Q';
    a += frequency;
    a += "PA";
    a += main;
    a += range;
    a += "12341 56782"
         "00123"
         "SFH12L3BAB"
         "\r\n";
    return a;
}

}  // namespace

TEST(LcrAnswer, MainValueTakesItsPointAndUnitFromFunctionFrequencyAndRange) {
    struct Case {
        char function, frequency;
        const char* digits;
        char range;
        double value;
    };
    const Case cases[] = {
        {'C', 'A', "12345", '1', 1.2345e-8},  // 12.345 nF
        {'C', 'A', "12345", '2', 1.2345e-7},  // 123.45 nF
        {'C', 'A', "12345", '0', 1.2345e-9},  // 1234.5 pF
        {'C', 'A', "12345", '4', 1.2345e-5},  // 12.345 uF
        {'L', 'A', "12345", '0', 1.2345e-3},  // 1234.5 uH
        {'L', 'A', "12345", '3', 1.2345},     // 1234.5 mH
        {'R', 'A', "12345", '0', 12.345},     // ohm
        {'R', 'A', "12345", '4', 123.45e3},   // kilohm
        {'R', 'B', "12345", '6', 12.345e6},   // megohm
        {'C', 'B', "12345", '6', 12.345e-3},  //
        {'L', 'B', "12345", '6', 12345.0},    // no point, unit 1
        {'C', 'B', "12345", '7', 0.12345},    // another range: point first, unit 1
        {'C', 'X', "12345", '1', 0.12345},    // another frequency
    };
    for (const Case& c : cases) {
        TLCR4080DataPort port;
        port.Decode(LcrAnswer(c.function, c.frequency, c.digits, c.range));
        EXPECT_NEAR(double(port.pins[0]->value) / c.value, 1.0, 1e-12)
            << c.function << c.frequency << c.range << " " << double(port.pins[0]->value);
    }
}

TEST(LcrAnswer, FlagsSubValuesOverloadsAndCodes) {
    TLCR4080DataPort port;
    port.Decode(LcrAnswer('C', 'A', "90000", '1'));
    auto v = [&port](int pin) { return double(port.pins[size_t(pin)]->value); };
    EXPECT_EQ(v(1), 5.0) << "MOL: main digit 9";
    EXPECT_EQ(v(3), 5.0);
    EXPECT_EQ(v(2) + v(4), 0.0);
    EXPECT_EQ(v(7), 5.0) << "sub function Q";
    EXPECT_EQ(v(14), 5.0) << "A: 1 kHz";
    EXPECT_EQ(v(15), 5.0);
    EXPECT_EQ(v(16), 5.0);
    EXPECT_DOUBLE_EQ(v(5), 123.4) << "sub value, range 1";
    EXPECT_DOUBLE_EQ(v(12), 56.78) << "D value, range 2";
    EXPECT_DOUBLE_EQ(v(10), 0.012) << "Q value, range 3";
    EXPECT_EQ(v(6) + v(11) + v(13), 0.0);
    for (int pin : {17, 18, 19, 22, 24, 25, 26}) EXPECT_EQ(v(pin), 5.0) << pin;
    EXPECT_EQ(v(20), '1');
    EXPECT_EQ(v(21), '2');
    EXPECT_EQ(v(23), '3');

    // A resistance sub value in ranges 3..5 is in kilohm; range 9 is an overload.
    QByteArray a = LcrAnswer('R', 'B', "12345", '9');
    a[1] = 'R';
    a[15] = '4';
    a[21] = '9';
    port.Decode(a);
    EXPECT_DOUBLE_EQ(v(5), 123.4);  // .1234 kilohm
    EXPECT_EQ(v(9), 5.0);
    EXPECT_EQ(v(13), 5.0) << "DOL";
    EXPECT_EQ(v(1), 0.0);
    EXPECT_EQ(v(16), 5.0);
    // Digits that are none leave the value as it was.
    port.Decode(LcrAnswer('C', 'A', "12;45", '1'));
    EXPECT_NEAR(v(0), 0.12345, 1e-12);
}

TEST_F(VoltcraftTest, LcrMeterRequestsCollectsAndRequestsAgainAfterTwoSecondsOfSilence) {
    FakeClock clock;
    SetCurrentClock(&clock);
    clock.AdvanceMs(5000);
    TLCR4080 in;
    EXPECT_EQ(in.componentOutputCount(), 27);
    EXPECT_EQ(in.getOutputPinId(9), QStringLiteral("R"));
    in.SelectComPort(5);
    in.SimStart();
    for (const auto& port : in.ports) port->OnWait = [&clock] { clock.AdvanceMs(1); };
    EXPECT_EQ(Comm().Databits(), line::kSevenBits);
    EXPECT_EQ(Comm().Parity(), line::kEvenParity);
    in.MachEsJetzt();
    EXPECT_EQ(pty.Read(), QByteArray("N\r\n"));
    clock.AdvanceMs(2000);
    in.MachEsJetzt();
    EXPECT_EQ(pty.Read(50), QByteArray()) << "2000 ms are not yet more than 2000";
    clock.AdvanceMs(1);
    in.MachEsJetzt();  // gives up waiting
    in.MachEsJetzt();
    EXPECT_EQ(pty.Read(), QByteArray("N\r\n"));

    // An answer in two parts: bytes keep the wait alive; more than 38 characters are decoded.
    const QByteArray answer = LcrAnswer('C', 'A', "12345", '1');
    Send(answer.left(20));
    in.MachEsJetzt();
    clock.AdvanceMs(1500);
    in.MachEsJetzt();
    Send(answer.mid(20));
    clock.AdvanceMs(1500);
    const int64_t before = clock.PerfCounter();
    in.MachEsJetzt();
    EXPECT_NEAR(double(in.getOutputValue(0)), 1.2345e-8, 1e-20);
    EXPECT_GE(clock.PerfCounter() - before, 100 * 10'000) << "100 ms after an answer";
    in.MachEsJetzt();
    EXPECT_EQ(pty.Read(), QByteArray("N\r\n"));
    in.SimStop();
    SetCurrentClock(nullptr);
}

TEST(AnemometerFrame, ReadingCodesUnitsSignAndDecimals) {
    struct Case {
        const char* frame;  // 16 characters
        int pin;
        double value;
        int flagPin;
        double flag;
    };
    const Case cases[] = {
        {"xxx090100000123y", 0, 12.3, 2, 3.0},     // speed, unit 3
        {"xxx081300012345y", 0, -12.345, 2, 0.0},  // negative, three decimals
        {"xxx120400012345y", 0, 1.2345, 2, 1.0},   //
        {"xxx100000000042y", 0, 42.0, 2, 4.0},     // no decimals
        {"xxx010200002150y", 1, 21.5, 3, 5.0},     // degrees Celsius
        {"xxx021100000986y", 1, -98.6, 3, 0.0},    // degrees Fahrenheit
    };
    for (const Case& c : cases) {
        TAN80Port port;
        port.Decode(QByteArray(c.frame));
        EXPECT_NEAR(double(port.pins[size_t(c.pin)]->value), c.value, 1e-12) << c.frame;
        EXPECT_EQ(double(port.pins[size_t(c.flagPin)]->value), c.flag) << c.frame;
    }
    // Another code, or a field that is no number, changes nothing.
    for (const char* frame : {"xxx050100000123y", "xxx09010000x123y"}) {
        TAN80Port port;
        port.Decode(QByteArray(frame));
        for (const auto& pin : port.pins) EXPECT_EQ(pin->value, 0.0L) << frame;
    }
}

TEST_F(VoltcraftTest, AnemometerTakesSixteenCharactersAndDropsOtherLengths) {
    TAN80 in;
    in.SelectComPort(5);
    in.SimStart();
    EXPECT_EQ(in.getOutputPinId(3), QStringLiteral("°C/F"));
    Send("xxx0901000");
    in.MachEsJetzt();
    EXPECT_EQ(in.getOutputValue(0), 0.0L);
    Send("00123y");
    in.MachEsJetzt();
    EXPECT_NEAR(double(in.getOutputValue(0)), 12.3, 1e-12);
    Send("xxx0901000004560yz");  // 18 characters: dropped whole
    in.MachEsJetzt();
    EXPECT_NEAR(double(in.getOutputValue(0)), 12.3, 1e-12);
    EXPECT_TRUE(static_cast<TAN80Port&>(*in.ports[0]).received.isEmpty());
    EXPECT_EQ(pty.Read(50), QByteArray()) << "the anemometer is never asked";
    in.SimStop();
}

TEST(ThermometerFrame, NibblesGiveTemperatureSignUnitAndMode) {
    struct Case {
        int n1, n4, n5, n6, n7, n9;
        double t, cf;
    };
    const Case cases[] = {
        {0, 0, 0xF, 0, 0, 0, 1.5, 0.0},
        {3, 0, 0xF, 0, 0, 5, -1.5, 5.0},
        {7, 1, 2, 0, 3, 4, 78.6, 5.0},
        {0, 0, 0, 1, 0, 0, 409.6, 0.0},
    };
    for (const Case& c : cases) {
        QByteArray n(14, '\0');
        n[1] = char(c.n1);
        n[4] = char(c.n4);
        n[5] = char(c.n5);
        n[6] = char(c.n6);
        n[7] = char(c.n7);
        n[9] = char(c.n9);
        TIR365RFPort port;
        port.Decode(n);
        EXPECT_NEAR(double(port.pins[0]->value), c.t, 1e-12);
        EXPECT_EQ(double(port.pins[1]->value), c.cf);
        EXPECT_EQ(double(port.pins[2]->value), c.n1);
    }
}

TEST_F(VoltcraftTest, ThermometerFramesEndAtAByteOfE0OrMore) {
    TIR365RF in;
    in.SelectComPort(5);
    in.SimStart();
    auto frame = [](int n5, int n9) {
        QByteArray f = QByteArray::fromHex("1010101010101010101010101010");
        f[5] = char(0x30 | n5);
        f[9] = char(0x40 | n9);
        f[13] = char(0xE0);
        return f;
    };
    auto& port = static_cast<TIR365RFPort&>(*in.ports[0]);
    // A byte of E0h or more among the first 13 ends nothing.
    QByteArray early = frame(0xF, 0);
    early[2] = char(0xF1);
    Send(early.left(13));
    in.MachEsJetzt();
    EXPECT_EQ(in.getOutputValue(0), 0.0L);
    EXPECT_EQ(port.nibbles.size(), 13);
    Send(early.mid(13));
    in.MachEsJetzt();
    EXPECT_NEAR(double(in.getOutputValue(0)), 1.5, 1e-12);
    // A frame of 15 nibbles is dropped.
    Send(QByteArray(1, char(0x10)) + frame(0x3, 0));
    in.MachEsJetzt();
    EXPECT_NEAR(double(in.getOutputValue(0)), 1.5, 1e-12);
    EXPECT_TRUE(port.nibbles.isEmpty());
    Send(frame(0xF, 5));
    in.MachEsJetzt();
    EXPECT_NEAR(double(in.getOutputValue(0)), -1.5, 1e-12);
    EXPECT_EQ(in.getOutputValue(1), 5.0L);
    // Bytes that never end a frame keep no more than 15 nibbles.
    Send(QByteArray(80, char(0x11)));
    in.MachEsJetzt();
    EXPECT_EQ(port.nibbles.size(), 15);
    in.SimStop();
}

TEST_F(VoltcraftTest, CounterAsksWithDAndTakesOnlyLinesOf23CharactersWhileWaiting) {
    FakeClock clock;
    SetCurrentClock(&clock);
    TVoltcraft_MXG9810A in;
    in.SelectComPort(5);
    in.SimStart();
    EXPECT_TRUE(Comm().Multimeter);
    auto& port = static_cast<TVoltcraft_MXG9810AStatusPort&>(*in.ports[0]);
    in.MachEsJetzt();
    EXPECT_EQ(pty.Read(), QByteArray("D"));
    //                        1234567890123456789012 3
    const QByteArray line = "   12.3456K  A 05FRQHA ";
    ASSERT_EQ(line.size(), 23);
    Send("  1.000000M  A 05FRQ  \r" + line.left(12));  // 22 characters: the wait goes on
    clock.AdvanceMs(199);
    in.MachEsJetzt();
    EXPECT_EQ(port.received.size(), 0) << "read at most every 200 ms";
    clock.AdvanceMs(1);
    in.MachEsJetzt();
    EXPECT_TRUE(port.awaiting);
    EXPECT_EQ(in.getOutputValue(0), 0.0L);
    Send(line.mid(12) + "\r");
    clock.AdvanceMs(200);
    in.MachEsJetzt();
    EXPECT_FALSE(port.awaiting);
    EXPECT_NEAR(double(in.getOutputValue(0)), 12345.6, 1e-6);
    EXPECT_EQ(in.getOutputValue(1), 5.0L) << "gate time";
    EXPECT_EQ(in.getOutputValue(2), 5.0L) << "channel A";
    EXPECT_EQ(in.getOutputValue(3), 5.0L) << "hold";
    EXPECT_EQ(in.getOutputValue(4), 5.0L) << "attenuator";
    EXPECT_EQ(pty.Read(50), QByteArray()) << "no second D while the first was waiting";

    // A line while nothing is awaited is not used; "D" goes out first in the next step.
    port.awaiting = false;
    port.TakeLine("   99.0000G  B 01FRQ   ");
    EXPECT_NEAR(double(in.getOutputValue(0)), 12345.6, 1e-6);
    // A long line is cut at 50 characters and not taken.
    in.MachEsJetzt();
    EXPECT_EQ(pty.Read(), QByteArray("D"));
    Send(QByteArray(300, 'x') + "\r");
    clock.AdvanceMs(200);
    in.MachEsJetzt();
    EXPECT_TRUE(port.awaiting);
    EXPECT_TRUE(port.received.isEmpty());
    in.SimStop();
    SetCurrentClock(nullptr);
}

TEST_F(VoltcraftTest, PowerSupplySendsEverySettingAtTheFirstVisitOfARunThenWhatChangesAndUnlocksAtStop) {
    FakeSerialLines lines;
    TVoltcraft_Digi35CPU in;
    EXPECT_EQ(in.componentInputCount, 3);
    EXPECT_EQ(in.ports[0]->name, QStringLiteral("Steuerport"));
    in.SelectComPort(5);
    for (int i = 0; i < 3; ++i) in.setValue(i, 0.0L);
    in.SimStart();
    EXPECT_EQ(lines.State(SerialLine::Rts), 0);
    EXPECT_EQ(lines.State(SerialLine::Dtr), 0);
    EXPECT_EQ(pty.Read(50), QByteArray()) << "the start sends nothing the circuit has not set";
    QElapsedTimer timer;
    timer.start();
    in.MachEsJetzt();
    EXPECT_GE(timer.elapsed(), 225) << "75 ms after each command";
    EXPECT_EQ(pty.Read(), QByteArray("V000\r\nC000\r\nL\r"));
    in.MachEsJetzt();
    EXPECT_EQ(pty.Read(50), QByteArray()) << "nothing changed";
    struct Change {
        int pin;
        Extended value;
        const char* sent;
    };
    const Change changes[] = {{0, 5.0L, "V050\r\n"},   {0, 40.0L, "V350\r\n"}, {0, -3.0L, "V000\r\n"},
                              {0, 12.34L, "V123\r\n"}, {1, 1.25L, "C125\r\n"}, {1, 9.0L, "C250\r\n"},
                              {2, 5.0L, "E\r"},        {2, 2.5L, "L\r"}};
    for (const Change& c : changes) {
        in.setValue(c.pin, c.value);
        in.MachEsJetzt();
        EXPECT_EQ(pty.Read(), QByteArray(c.sent)) << double(c.value);
    }
    in.SimStop();
    EXPECT_EQ(pty.Read(), QByteArray("E\r"));

    // Unwired inputs read 5.0 each: 5 V, 2.5 A and the keyboard enabled.
    for (int i = 0; i < 3; ++i) in.setValue(i, 5.0L);
    in.SimStart();
    in.MachEsJetzt();
    EXPECT_EQ(pty.Read(), QByteArray("V050\r\nC250\r\nE\r"));
    in.SimStop();
    pty.Read(50);
    // Without a line nothing goes out and nothing waits: the three commands would wait 225 ms.
    TVoltcraft_Digi35CPU idle;
    timer.restart();
    idle.SimStart();
    idle.MachEsJetzt();
    idle.SimStop();
    EXPECT_LT(timer.elapsed(), 200);
}
