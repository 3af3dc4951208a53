// The 24-line USB I/O module on a pseudo-terminal mapped to COM 5: direction frames at the
// start, outputs on change, one poll or reply per step, and its record.
#include <gtest/gtest.h>

#include "core/services/Language.h"
#include "core/services/props/PropertyPage.h"
#include "core/stream/ValueStream.h"
#include "hardware/TestInterface.h"
#include "hardware/serial/SerialTestTools.h"
#include "hardware/serial/UsbIo24.h"

namespace {

// Gives each test both ends of the link: SetPort and PortValue work on the module's pins, while
// pty shows and supplies the bytes on the line. The port table is global and is cleared on both
// sides of a test.
struct UsbIo24Test : ::testing::Test {
    ComMapFolder folder;
    PtyPair pty;
    HardwareLanguage german{0};
    void SetUp() override {
        ClearSerialPortTable();
        folder.Map(5, pty.SlavePath());
    }
    void TearDown() override { ClearSerialPortTable(); }

    // A started module with the ports' directions (true: input) on COM 5; the start's bytes are
    // read off the line.
    void Start(TRavar_USB_IO24& in, std::array<bool, 3> inputs, QByteArray* startBytes = nullptr) {
        // The directions must be set before SimStart, because the start sends them to the module.
        for (int k = 0; k < 3; ++k) in.SetPortDirection(k, inputs[size_t(k)]);
        in.SelectComPort(5);
        in.SimStart();
        const QByteArray sent = pty.Read();
        if (startBytes) *startBytes = sent;
    }
    // A step that runs before the reply is queued sees none and keeps waiting, so tests wait here
    // after writing a reply.
    static bool Waiting(const TRavar_USB_IO24& in, int n) {
        return WaitQueued(*SerialPortTable[in.comNumber], n);
    }
    // Bit 0 goes to pin 0: 0x42 puts 5 V on pins 1 and 6 and 0 V on the others.
    static void SetPort(TRavar_USB_IO24& in, int k, uint8_t value) {
        for (int bit = 0; bit < 8; ++bit)
            in.ports[size_t(k)]->pins[size_t(bit)]->value = (value >> bit) & 1 ? 5.0L : 0.0L;
    }
    static uint16_t PortValue(const TRavar_USB_IO24& in, int k) {
        return in.ports[size_t(k)]->pinsToWord16();
    }
};

}  // namespace

TEST_F(UsbIo24Test, DirectionsGoOutAtTheStartAndSetThePins) {
    TRavar_USB_IO24 in;
    // Directions are the module's view: a port it reads feeds the circuit and so counts as
    // component outputs. All three ports start as inputs, which gives 0 inputs and 24 outputs.
    EXPECT_EQ(in.componentInputCount, 0);
    EXPECT_EQ(in.componentOutputCount(), 24);
    EXPECT_EQ(in.getOutputPinId(0), QStringLiteral("A0"));
    EXPECT_EQ(in.ports[1]->pins[3]->description, QStringLiteral("Port B; Bit 3"));
    QByteArray started;
    Start(in, {false, true, true}, &started);
    // Each frame is an exclamation mark, the port letter and 0xFF for input or 0x00 for output.
    // The explicit length is needed because the zero byte would otherwise end the string.
    EXPECT_EQ(started, QByteArray("!A\x00!B\xFF!C\xFF", 9));
    EXPECT_EQ(in.componentInputCount, 8);
    EXPECT_EQ(in.componentOutputCount(), 16);
    EXPECT_EQ(in.getInputPinId(7), QStringLiteral("A7"));
    const TCate& comm = *SerialPortTable[5];
    EXPECT_TRUE(comm.IsOpen());
    EXPECT_EQ(comm.BaudRate(), 6);
    EXPECT_EQ(comm.Databits(), 4);
    EXPECT_EQ(comm.Parity(), 0);
    EXPECT_EQ(comm.Stopbits(), 0);
    EXPECT_FALSE(comm.Multimeter);
    in.SimStop();
}

TEST_F(UsbIo24Test, AnOutputIsWrittenWhenItChangesAndAgainAfterARestart) {
    TRavar_USB_IO24 in;
    Start(in, {false, false, false});
    SetPort(in, 0, 0x81);
    SetPort(in, 1, 0x00);
    SetPort(in, 2, 0xFF);
    in.MachEsJetzt();
    // One step writes all three ports, each as its letter and value; B goes out although it is 0,
    // since nothing has been written yet. The literal is split because the letters B and C would
    // be read as further hex digits of the escape before them.
    EXPECT_EQ(pty.Read(), QByteArray("A\x81"
                                     "B\x00"
                                     "C\xFF",
                                     6));
    in.MachEsJetzt();
    in.MachEsJetzt();
    EXPECT_EQ(pty.Read(50), QByteArray()) << "unchanged outputs and no input to poll";
    SetPort(in, 1, 0x42);
    in.MachEsJetzt();
    EXPECT_EQ(pty.Read(), QByteArray("B\x42", 2));
    in.SimStop();
    // A new run forgets what was written: the module may have been reset meanwhile.
    in.SimStart();
    EXPECT_EQ(pty.Read(), QByteArray("!A\x00!B\x00!C\x00", 9));
    in.MachEsJetzt();
    // B's 0x42 and the other two values are unchanged since the last run, yet all are sent again.
    EXPECT_EQ(pty.Read(), QByteArray("A\x81"
                                     "B\x42"
                                     "C\xFF",
                                     6));
    in.SimStop();
}

// A capital letter writes a port, a small one asks for its value. The turn stays with an input
// port until its reply has come, so at most one poll is open at a time.
TEST_F(UsbIo24Test, InputsArePolledInTurnAndTakeTheLastByteOfTheReply) {
    TRavar_USB_IO24 in;
    Start(in, {false, true, true});
    SetPort(in, 0, 0x01);
    in.MachEsJetzt();  // A is written; its turn passes to B at once
    EXPECT_EQ(in.NextPolled(), 1);
    in.MachEsJetzt();  // B polled
    EXPECT_EQ(pty.Read(), QByteArray("A\x01"
                                     "b",
                                     3));
    in.MachEsJetzt();  // no reply yet: B waits, C is not polled
    in.MachEsJetzt();
    EXPECT_EQ(pty.Read(50), QByteArray());
    EXPECT_EQ(in.NextPolled(), 1);
    pty.Write(QByteArray("\x12\x34", 2));
    ASSERT_TRUE(Waiting(in, 2));
    in.MachEsJetzt();
    // Both queued bytes are consumed and the later one, 0x34, wins over 0x12.
    EXPECT_EQ(PortValue(in, 1), 0x34);
    EXPECT_EQ(in.NextPolled(), 2);
    in.MachEsJetzt();  // C polled
    EXPECT_EQ(pty.Read(), QByteArray("c"));
    pty.Write(QByteArray("\x80", 1));
    ASSERT_TRUE(Waiting(in, 1));
    in.MachEsJetzt();
    EXPECT_EQ(PortValue(in, 2), 0x80);
    // After C the turn wraps round to A.
    EXPECT_EQ(in.NextPolled(), 0);
    // B's pins are the first outputs of the interface.
    EXPECT_EQ(in.getOutputValue(2), 5.0L);  // B2 of 34h
    EXPECT_EQ(in.getOutputValue(0), 0.0L);
    in.SimStop();
}

TEST_F(UsbIo24Test, WithoutAComPortNothingIsSentAndThePollWaits) {
    TRavar_USB_IO24 in;
    in.SetPortDirection(0, false);
    in.SimStart();  // COM 0
    SetPort(in, 0, 0xAA);
    for (int i = 0; i < 4; ++i) in.MachEsJetzt();
    // The turn passes A, which is an output, and then stays at B however many steps follow.
    EXPECT_EQ(in.NextPolled(), 1) << "B waits for an answer that cannot come";
    EXPECT_EQ(pty.Read(50), QByteArray());
    in.SimStop();
}

TEST_F(UsbIo24Test, RecordEndsInTheRawComByteAndKeepsTheDirections) {
    TRavar_USB_IO24 in;
    in.SetPortDirection(2, false);
    in.SelectComPort(5);
    const QByteArray record = Record(in);
    ValueWriter base(StreamKind::Memory);
    in.TSerialInterface::writeToStream(base);
    // The COM number follows the base class's part as a bare byte, without the type tag that
    // WriteInteger would add.
    EXPECT_EQ(record, base.Data() + QByteArray(1, '\x05')) << "one untagged byte";

    ClearSerialPortTable();
    TRavar_USB_IO24 loaded;
    Read(loaded, record);
    EXPECT_EQ(loaded.comNumber, 5);
    EXPECT_TRUE(loaded.ports[0]->isInputPort);
    EXPECT_FALSE(loaded.ports[2]->isInputPort);
    EXPECT_EQ(loaded.componentInputCount, 8);
    // C is the one output port, so its pins are the component's only inputs and start at index 0.
    EXPECT_EQ(loaded.getInputPinId(0), QStringLiteral("C0"));
    EXPECT_EQ(Record(loaded), record);

    // A port that comes back with other pins than the module has is a damaged record.
    in.ports[1]->pins.pop_back();
    TRavar_USB_IO24 damaged;
    ValueReader r(Record(in), StreamKind::Memory, kFormatVersion);
    EXPECT_THROW(damaged.readFromStream(r), StreamError);
}

TEST_F(UsbIo24Test, TheDialogSetsEachPortsDirection) {
    TRavar_USB_IO24 in;
    ScriptedDialog dialog;
    const int result = Configure(
        in, dialog,
        [](PropertyPage& page) {
            // Index 1 of a port's box makes it an output; in the COM box the index equals the port
            // number.
            page.Get<TComboProp>(QStringLiteral("Port B")).SetItemIndex(1);
            page.Get<TComboProp>(QStringLiteral("COM")).SetItemIndex(5);
        },
        mrOk);
    EXPECT_EQ(result, mrOk);
    EXPECT_FALSE(in.ports[1]->isInputPort);
    EXPECT_TRUE(in.ports[0]->isInputPort);
    EXPECT_EQ(in.componentInputCount, 8);
    EXPECT_EQ(in.getInputPinId(0), QStringLiteral("B0"));
    EXPECT_EQ(in.comNumber, 5);
    // Cancel leaves everything as it was.
    Configure(
        in, dialog,
        [](PropertyPage& page) { page.Get<TComboProp>(QStringLiteral("Port A")).SetItemIndex(1); }, mrCancel);
    EXPECT_TRUE(in.ports[0]->isInputPort);
    // Had the cancelled change to port A stayed, there would be 16 inputs.
    EXPECT_EQ(in.componentInputCount, 8);
}
