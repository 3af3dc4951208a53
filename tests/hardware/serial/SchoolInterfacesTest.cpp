// The two school interfaces on a pseudo-terminal that plays the device: output commands and one
// request while the line is idle, the reply to the port asked, no time-out.
#include <gtest/gtest.h>

#include "core/services/Language.h"
#include "hardware/serial/InstrumentTestTools.h"
#include "hardware/serial/SchoolInterfaces.h"

namespace {

using SchoolInterfacesTest = InstrumentTest;

QByteArray Hex(const char* hex) {
    return QByteArray::fromHex(hex);
}

// The device replies one byte, which the next step takes.
void Reply(InstrumentTest& t, TIOInterface& in, uint8_t byte) {
    t.Send(QByteArray(1, char(byte)));
    in.MachEsJetzt();
}

}  // namespace

TEST_F(SchoolInterfacesTest, CompuLabWritesItsOutputsWithEachRequestAndAsksDigitalBDigitalA) {
    TCompuLab in;
    EXPECT_EQ(in.componentInputCount, 8);
    EXPECT_EQ(in.componentOutputCount(), 10);
    EXPECT_EQ(in.getOutputPinId(8), QStringLiteral("AIA"));
    EXPECT_EQ(in.ports[2]->pins[1]->description, QStringLiteral("Analog B"));
    in.SelectComPort(5);
    in.SimStart();
    EXPECT_EQ(pty.Read(50), QByteArray()) << "nothing is written at the start";
    const TCate& comm = Comm();
    EXPECT_EQ(comm.BaudRate(), line::k19200);
    EXPECT_EQ(comm.Databits(), line::kEightBits);
    EXPECT_EQ(comm.Parity(), line::kNoParity);
    EXPECT_EQ(comm.Stopbits(), line::kTwoStops);
    EXPECT_FALSE(comm.Multimeter);
    in.setValue(0, 5.0L);
    in.setValue(7, 5.0L);

    in.MachEsJetzt();
    EXPECT_EQ(pty.Read(), Hex("488140"));
    in.MachEsJetzt();
    in.MachEsJetzt();
    EXPECT_EQ(pty.Read(50), QByteArray()) << "nothing more while the request waits";
    Reply(*this, in, 0x05);
    EXPECT_EQ(in.getOutputValue(0), 5.0L);
    EXPECT_EQ(in.getOutputValue(1), 0.0L);
    EXPECT_EQ(in.getOutputValue(2), 5.0L);

    // Channel B first, then A; 0FFh is the top of the range.
    struct Turn {
        const char* sent;
        uint8_t reply;
        int pin;
        Extended value;
    };
    const Turn turns[] = {{"48813a", 0xFF, 9, 5.0L},
                          {"488140", 0x00, 0, 0.0L},
                          {"48813c", 0x33, 8, 1.0L},
                          {"488140", 0x01, 0, 5.0L},
                          {"48813a", 0x00, 9, 0.0L}};
    for (const Turn& t : turns) {
        in.MachEsJetzt();
        EXPECT_EQ(pty.Read(), Hex(t.sent));
        Reply(*this, in, t.reply);
        EXPECT_NEAR(double(in.getOutputValue(t.pin)), double(t.value), 1e-9) << t.sent;
    }
    in.SimStop();
}

TEST_F(SchoolInterfacesTest, CompuLabTakesAnUnaskedByteAsTheReplyAndIdlesWithoutALine) {
    TCompuLab in;
    in.SelectComPort(5);
    in.SimStart();
    pty.Write(Hex("ff"));
    ASSERT_TRUE(WaitQueued(Comm(), 1));
    in.MachEsJetzt();  // asks for the digital inputs and takes the byte waiting as their answer
    EXPECT_EQ(pty.Read(), Hex("480040"));
    EXPECT_EQ(in.getOutputValue(7), 5.0L);
    EXPECT_EQ(in.asked, 2);
    in.SimStop();

    TCompuLab idle;
    idle.SimStart();  // no COM port
    idle.MachEsJetzt();
    EXPECT_EQ(idle.asked, 1);
    EXPECT_EQ(pty.Read(50), QByteArray());
    idle.SimStop();
}

TEST_F(SchoolInterfacesTest, SiosResetsItsOutputsAtTheStartAndAlternatesItsOutputCommands) {
    TSios in;
    EXPECT_EQ(in.componentInputCount, 10);
    EXPECT_EQ(in.getInputPinId(8), QStringLiteral("AOA"));
    EXPECT_EQ(in.componentOutputCount(), 12);
    EXPECT_EQ(in.getOutputPinId(11), QStringLiteral("AID"));
    EXPECT_EQ(in.ports[3]->pins[2]->maxValue, 2.5L);
    in.SelectComPort(5);
    in.SimStart();
    EXPECT_EQ(pty.Read(), Hex("100040004100"));
    EXPECT_EQ(Comm().Stopbits(), line::kTwoStops);
    in.setValue(1, 5.0L);
    in.setValue(8, 2.5L);  // AOA: byte 128
    in.setValue(9, 5.0L);  // AOB: byte 255

    struct Turn {
        const char* sent;
        uint8_t reply;
        int pin;
        Extended value;
    };
    const Turn turns[] = {
        {"100220", 0x02, 1, 5.0L},                // digital outputs, digital inputs
        {"41ff30", 0xFF, 8, 5.0L},                // output B first; channel A
        {"100220", 0x00, 1, 0.0L},                //
        {"408031", 0x33, 9, 1.0L},                // output A: 2.5 V is 128; channel B
        {"100220", 0x00, 1, 0.0L},                //
        {"41ff32", 0x80, 10, 0x80 * 2.5L / 255},  // channel C, 0..2.5
        {"100220", 0x00, 1, 0.0L},                //
        {"408033", 0xFF, 11, 2.5L},               // channel D
        {"100220", 0x00, 1, 0.0L},                //
        {"41ff30", 0x00, 8, 0.0L},                // channel A again
    };
    // The output turn changes at every step that finds the line idle, a write or not: the
    // device here answers two steps after the request, so the outputs alternate.
    for (const Turn& t : turns) {
        in.MachEsJetzt();
        EXPECT_EQ(pty.Read(), Hex(t.sent));
        in.MachEsJetzt();
        Reply(*this, in, t.reply);
        EXPECT_NEAR(double(in.getOutputValue(t.pin)), double(t.value), 1e-9) << t.sent;
    }
    EXPECT_NEAR(double(in.ports[3]->pins[2]->value), 1.255, 0.001);
    // An answer at the next step turns twice: the digital outputs go again.
    in.MachEsJetzt();
    EXPECT_EQ(pty.Read(), Hex("100220"));
    Reply(*this, in, 0x00);
    in.MachEsJetzt();
    EXPECT_EQ(pty.Read(), Hex("100231"));

    // A new start resets the outputs and asks the digital inputs first again.
    in.SimStop();
    in.SimStart();
    EXPECT_EQ(pty.Read(), Hex("100040004100"));
    EXPECT_EQ(in.getOutputValue(8), 0.0L) << "inputs cleared";
    in.MachEsJetzt();
    EXPECT_EQ(pty.Read(), Hex("100220"));
    in.SimStop();
}
