// The thermometer and the power supply on a pseudo-terminal that plays the instrument: the
// thermometer's timer and lines, the supply's commands with their numbers, its queries and the
// answers between the acknowledges.
#include <gtest/gtest.h>

#include <QTimer>
#include <array>

#include "core/services/Language.h"
#include "hardware/serial/InstrumentTestTools.h"
#include "hardware/serial/LabInstruments.h"

namespace {

using LabInstrumentsTest = InstrumentTest;

// The supply's pins by id.
int Pin(const TIOInterface& in, const char* id, bool input) {
    const int n = input ? in.componentInputCount : in.getPinCount() - in.componentInputCount;
    for (int i = 0; i < n; ++i)
        if ((input ? in.getInputPinId(i) : in.getOutputPinId(i)) == QLatin1String(id)) return i;
    ADD_FAILURE() << id;
    return 0;
}

}  // namespace

TEST_F(LabInstrumentsTest, ThermometerAsksEverySecondAndReadsALineAtItsLineFeed) {
    FakeSerialLines lines;
    TP500 in;
    EXPECT_EQ(in.getOutputPinId(0), QStringLiteral("T1"));
    in.SelectComPort(5);
    in.SimStart();
    EXPECT_EQ(Comm().Stopbits(), line::kTwoStops);
    EXPECT_EQ(lines.State(SerialLine::Rts), 1);
    EXPECT_EQ(lines.State(SerialLine::Dtr), 0);
    EXPECT_TRUE(in.Port().Timer().isActive());
    EXPECT_EQ(in.Port().Timer().interval(), 1000);
    in.Port().TimerTick();
    EXPECT_EQ(pty.Read(), QByteArray("A"));
    // One byte per step; the value at the line feed.
    Send("23,5\r\n");
    for (int i = 0; i < 5; ++i) in.MachEsJetzt();
    EXPECT_EQ(in.getOutputValue(0), 0.0L);
    in.MachEsJetzt();
    EXPECT_EQ(in.getOutputValue(0), 23.5L);
    Send("--\n");
    for (int i = 0; i < 3; ++i) in.MachEsJetzt();
    EXPECT_EQ(in.getOutputValue(0), 0.0L) << "no digit: 0";
    // A start forgets the line an earlier run left unfinished.
    Send("23,");
    for (int i = 0; i < 3; ++i) in.MachEsJetzt();
    in.SimStop();
    in.SimStart();
    Send("5\r\n");
    for (int i = 0; i < 3; ++i) in.MachEsJetzt();
    EXPECT_EQ(in.getOutputValue(0), 5.0L) << "the rest of a line of the last run is no line";
    // A device that never ends its line does not grow the text without bound.
    for (int chunk = 0; chunk < 5; ++chunk) {
        Send(QByteArray(1000, '1'));
        for (int i = 0; i < 1000; ++i) in.MachEsJetzt();
    }
    EXPECT_EQ(in.Port().received.size(), kThermometerLineKeep);
    in.SimStop();
    EXPECT_FALSE(in.Port().Timer().isActive());
    in.Port().TimerTick();
    EXPECT_EQ(pty.Read(50), QByteArray()) << "nothing while the line is closed";
}

TEST(SupplyNumber, PlainDecimalWithFifteenSignificantDigits) {
    struct Case {
        Extended value;
        const char* text;
    };
    const Case cases[] = {{12.5L, "12.5"},
                          {0.0L, "0"},
                          {30.0L, "30"},
                          {1e-7L, "0.0000001"},
                          {2.5e-5L, "0.000025"},
                          {0.1L, "0.1"},
                          {1.0L / 3, "0.333333333333333"},
                          {123456789012.345678L, "123456789012.346"},
                          {1e20L, "100000000000000000000"},
                          {-1.25L, "-1.25"}};
    for (const Case& c : cases) EXPECT_EQ(SupplyNumberText(c.value), QByteArray(c.text)) << double(c.value);
}

TEST_F(LabInstrumentsTest, SupplySendsAllSettingsAtTheFirstVisitOfARunThenOnlyWhatChanged) {
    SteppingClock clock;  // the waits pass at once
    TMotech_LPS305 in;
    EXPECT_EQ(in.componentInputCount, 11);
    EXPECT_EQ(in.componentOutputCount(), 13);
    EXPECT_EQ(in.ports[0]->pins[0]->maxValue, 30.0L);
    EXPECT_EQ(in.ports[0]->name, QStringLiteral("Steuerregister"));
    in.SelectComPort(5);
    for (int i = 0; i < 11; ++i) in.setValue(i, 0.0L);
    in.SimStart();
    EXPECT_EQ(pty.Read(50), QByteArray()) << "the start sends nothing the circuit has not set";
    in.MachEsJetzt();
    EXPECT_EQ(pty.Read(),
              QByteArray("VSET1 0\rVSET2 0\rOUT0\rISET1 0\rISET2 0\rTRACK0\rVDD0\rBEEP0\rLOWA0\r"));
    in.MachEsJetzt();  // the status port's turn
    EXPECT_EQ(pty.Read(), QByteArray("VOUT1\r"));
    struct Change {
        const char* id;
        Extended value;
        const char* sent;
    };
    const Change changes[] = {
        {"V1+", 12.5L, "VSET1 12.5\r"},
        {"V1+", 12.5L, ""},  // unchanged
        {"V2-", 3.3L, "VSET2 3.3\r"},
        {"I1+", 1e-7L, "ISET1 0.0000001\r"},
        {"I2-", 2.5L, "ISET2 2.5\r"},
        {"TR1", 5.0L, "TRACK1\r"},
        {"TR2", 5.0L, "TRACK0\r"},  // both
        {"TR1", 0.0L, "TRACK2\r"},
        {"VD5", 5.0L, "VDD5\r"},
        {"VD3", 5.0L, "VDD0\r"},  // both
        {"VD5", 0.0L, "VDD3\r"},
        {"OE", 5.0L, "OUT1\rVDD3\r"},  // switching on repeats the digital voltage
        {"OE", 0.0L, "OUT0\r"},
        {"BPE", 5.0L, "BEEP1\r"},
        {"LOW", 5.0L, "LOWA1\r"},
    };
    for (const Change& c : changes) {
        in.setValue(Pin(in, c.id, true), c.value);
        in.MachEsJetzt();  // the control port's turn
        EXPECT_EQ(pty.Read(30), QByteArray(c.sent)) << c.id << " " << double(c.value);
        in.MachEsJetzt();  // the status port's turn: unanswered, it asks again
        EXPECT_EQ(pty.Read(), QByteArray("VOUT1\r"));
    }
    // Every start sends all eight again, the control port first, also after a run that ended
    // with the status port's turn next.
    in.MachEsJetzt();  // the control port's turn: nothing changed
    EXPECT_EQ(pty.Read(30), QByteArray());
    in.SimStop();
    in.SimStart();
    in.MachEsJetzt();
    EXPECT_EQ(
        pty.Read(),
        QByteArray("VSET1 12.5\rVSET2 3.3\rOUT0\rISET1 0.0000001\rISET2 2.5\rTRACK2\rVDD3\rBEEP1\rLOWA1\r"));
    in.SimStop();
}

TEST_F(LabInstrumentsTest, SupplyQueriesSkipAcknowledgesAndKeepAPartialAnswerWhole) {
    SteppingClock clock;
    TMotech_LPS305 in;
    in.SelectComPort(5);
    in.SimStart();
    pty.Read();
    auto& status = static_cast<TMotech_LPS305StatusPort&>(*in.ports[1]);
    auto value = [&status](int pin) { return double(status.pins[size_t(pin)]->value); };
    Send("OK\r\nERROR\r\n\r\n12.50\r\n");
    status.MachEsJetzt();
    EXPECT_EQ(pty.Read(), QByteArray("VOUT1\r"));
    EXPECT_EQ(value(0), 12.5);
    EXPECT_EQ(status.query, 1);
    // An answer cut before its carriage return waits for it, then for its line feed.
    Send("3.3");
    status.MachEsJetzt();
    EXPECT_EQ(value(1), 0.0);
    EXPECT_EQ(status.query, 1);
    Send("0\r");
    status.MachEsJetzt();
    EXPECT_EQ(pty.Read(), QByteArray("VOUT2\rVOUT2\r"));
    EXPECT_DOUBLE_EQ(value(1), 3.3);
    EXPECT_EQ(status.query, 2);
    struct Case {
        const char* answer;
        std::array<int, 11> flags;  // CC1 CC2 TR1 TR2 VDE VD3 OE DOL FAN BPE CCC
    };
    const Case cases[] = {
        {"\n1092\r\n", {0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1}},  // the line feed of the last answer first
        {"8\r\n", {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"15\r\n", {1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
        {"2032\r\n", {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        status.query = 2;
        Send(c.answer);
        status.MachEsJetzt();
        EXPECT_EQ(status.query, 0) << c.answer;
        for (int i = 0; i < 11; ++i)
            EXPECT_EQ(value(2 + i), c.flags[size_t(i)] ? 5.0 : 0.0) << c.answer << " " << i;
    }
    // An answer that is no number is asked for again.
    status.query = 2;
    Send("abc\r\n");
    status.MachEsJetzt();
    EXPECT_EQ(status.query, 2);
    // An answer left unfinished at a stop is not the start of the next run's first answer.
    status.query = 0;
    Send("9");
    status.MachEsJetzt();
    in.SimStop();
    in.SimStart();
    pty.Read();
    Send("7.25\r\n");
    status.MachEsJetzt();
    EXPECT_EQ(value(0), 7.25);
    // Noise without a line end before an answer costs that answer only.
    Send(QByteArray(1000, 'x'));
    status.MachEsJetzt();
    Send(QByteArray(1000, 'x'));
    status.MachEsJetzt();
    Send("6.5\r\n");
    status.MachEsJetzt();
    EXPECT_DOUBLE_EQ(value(1), 3.3);
    Send("6.5\r\n");
    status.MachEsJetzt();
    EXPECT_EQ(value(1), 6.5);
    EXPECT_LE(status.received.size(), kSupplyReadLimit);
    in.SimStop();
}
