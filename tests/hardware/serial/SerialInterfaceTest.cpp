/*
 * Checks how serial interfaces share the entries of the global port table: binding to a COM
 * number, opening, closing, switching numbers and keeping line settings. Small interfaces built
 * from the framework's own ports stand in for devices, and pseudo-terminals mapped to COM numbers
 * stand in for the line. A test selects a number, starts the interface, then compares the table
 * entry, the ports' pointers to it and the bytes that arrive at the other end. Since the table and
 * the language are global, the fixture resets both before each test. The last test steps an
 * interface whose device accepts no bytes, once through its circuit component and once directly.
 */
#include <gtest/gtest.h>

#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "core/services/props/PropertyPage.h"
#include "hardware/HardwareClasses.h"
#include "hardware/framework/BTHardware.h"
#include "hardware/framework/SerialBytes.h"
#include "hardware/framework/SerialInterface.h"
#include "hardware/serial/SerialTestTools.h"
#include "platform/IniFile.h"

namespace {

// An interface of one 8-bit output and one 8-bit input port whose new entries run at 19200.
class TTestSerial : public TSerialInterface {
public:
    // The pin list is rebuilt after both ports are in, so that it covers the pins of both. Address
    // 0 means no COM port, which is why the info line of a new object reads "keine".
    TTestSerial() {
        addPort(std::make_unique<TSerialDOutPort>());
        addPort(std::make_unique<TSerialDInPort>());
        rebuildPinList();
        componentInputCount = 8;
        address = 0;
        applyAddress();
    }
    // The base class goes first, then the baud index is written to the shared entry. A test that
    // puts its own baud rate on an entry sets closeBaud to -1, or this could overwrite it.
    void closePort() override {
        TSerialInterface::closePort();
        if (closeBaud >= 0) SharedComm()->SetBaudRate(closeBaud);
    }
    // The cast is unchecked: i must be 0 or 1, and both ports are serial ports. The pointer does
    // not own the entry and is good only as long as somebody holds it.
    TCate* PortComm(int i) const { return static_cast<TSerialPort&>(*ports[size_t(i)]).portComm.get(); }
    // The baud-rate index a device interface gives new entries; -1: the defaults.
    int closeBaud = 8;
};

// An output port that sends a byte in each step, and an input port; both count their steps.
class TSendingPort : public TSerialDOutPort {
public:
    // The step is counted before the write, so one whose write times out still counts, while a
    // step that the framework skips never gets here.
    void MachEsJetzt() override {
        ++Steps;
        SendToComm(portComm.get(), QByteArray("s"));
    }
    int Steps = 0;
};
class TCountingInPort : public TSerialDInPort {
public:
    void MachEsJetzt() override { ++Steps; }
    int Steps = 0;
};
// The sending port is added first, so the test can show that skipping it does not keep the reading
// port behind it from its steps. The two raw pointers refer to ports the interface owns and are
// valid as long as it lives.
class TSendingSerial : public TSerialInterface {
public:
    const char* ClassName() const override { return "TSendingSerial"; }
    TSendingSerial() {
        sending = &addPort(std::make_unique<TSendingPort>());
        reading = &addPort(std::make_unique<TCountingInPort>());
        rebuildPinList();
        applyAddress();
    }
    TSendingPort* sending;
    TCountingInPort* reading;
};

// The table is cleared on both sides of a test, so no entry leaks in from an earlier one or out to
// a later one. Index 0 is German, the language of the texts most tests expect.
struct SerialInterfaceTest : ::testing::Test {
    ComMapFolder folder;
    void SetUp() override {
        ClearSerialPortTable();
        LanguageIndex = 0;
        BuildTranslationTable();
    }
    void TearDown() override { ClearSerialPortTable(); }
};

}  // namespace

TEST_F(SerialInterfaceTest, PortsNamesAndPins) {
    const struct {
        int lang;
        const char *in, *out, *out0;
    } cases[] = {{0, "Serielle Schnittstelle", "8-Bit Digital Ausgang", "8-Bit Digitaleingang"},
                 {1, "Serial interface", "8 bit digital output", "8 bit digital input"},
                 {2, "Interface série", "Sortie digitale 8 bits", "Entrée digitale 8 bits"}};
    for (const auto& c : cases) {
        // The language must be set before the object is built, because the names are read from its
        // members right after construction.
        LanguageIndex = uint8_t(c.lang);
        TTestSerial in;
        EXPECT_EQ(in.name, QString::fromUtf8(c.in));
        EXPECT_EQ(in.ports[0]->name, QString::fromUtf8(c.out));
        EXPECT_EQ(in.ports[1]->name, QString::fromUtf8(c.out0));
    }
    // Built while the language is still French from the last case; the pin names expected here are
    // the same in all that. The output port serves the component's inputs and the input port its
    // outputs, hence DO7 for input 7 and DI0 for output 0.
    TTestSerial in;
    EXPECT_EQ(in.getInputPinId(7), QStringLiteral("DO7"));
    EXPECT_EQ(in.getOutputPinId(0), QStringLiteral("DI0"));
    EXPECT_EQ(in.getInputPinName(3), QStringLiteral("Bit 3"));
}

// Both interfaces end up on one TCate, so their bytes arrive in order on one line. The first stop
// closes it for both: the write by b then returns 0, though b itself has not been stopped.
TEST_F(SerialInterfaceTest, TwoInterfacesOnOneNumberOpenItOnceAndTheFirstStopClosesIt) {
    PtyPair pty;
    folder.Map(3, pty.SlavePath());
    TTestSerial a, b;
    a.SelectComPort(3);
    b.SelectComPort(3);
    a.SimStart();
    b.SimStart();
    TCate& comm = *SerialPortTable[3];
    EXPECT_TRUE(comm.IsOpen());
    EXPECT_EQ(a.PortComm(0), &comm);
    EXPECT_EQ(b.PortComm(1), &comm);
    EXPECT_EQ(comm.BaudRate(), 8);
    EXPECT_EQ(a.PortComm(0)->CommWrite("A", 1), 1);
    EXPECT_EQ(b.PortComm(0)->CommWrite("B", 1), 1);
    EXPECT_EQ(pty.Read(), QByteArray("AB"));
    a.SimStop();
    EXPECT_FALSE(comm.IsOpen());
    EXPECT_EQ(b.PortComm(0)->CommWrite("B", 1), 0);
    b.SimStop();
}

TEST_F(SerialInterfaceTest, SwitchingNumbersCarriesTheLineSettings) {
    TTestSerial in;
    // Without this, closePort could put index 8 over the 6 set below, and the test could not tell
    // a carried setting from a default.
    in.closeBaud = -1;
    in.SelectComPort(1);
    SerialPortTable[1]->SetBaudRate(6);  // 9600
    // A weak pointer does not keep the entry alive, so its expiry at the end proves that neither
    // the table nor a port still holds it.
    const std::weak_ptr<TCate> old = SerialPortTable[1];
    in.SelectComPort(4);
    ASSERT_TRUE(SerialPortTable[4]);
    EXPECT_EQ(SerialPortTable[4]->BaudRate(), 6);
    EXPECT_FALSE(SerialPortTable[1]);
    EXPECT_EQ(in.comNumber, 4);
    EXPECT_EQ(in.address, 4);
    // The ports are on the new entry at once; the old one is gone with its last user.
    EXPECT_EQ(in.PortComm(0), SerialPortTable[4].get());
    EXPECT_TRUE(old.expired());
}

// When a moves to COM 5, slot 2 is emptied although b is still bound to it. The object lives on
// through b's ports, closed, so a write returns 0; starting b binds it to whatever entry slot 2
// then holds.
TEST_F(SerialInterfaceTest, AnotherInterfaceKeepsAnEntryTheTableLetGo) {
    TTestSerial a, b;
    a.SelectComPort(2);
    b.SelectComPort(2);
    TCate* shared = b.PortComm(0);
    a.SelectComPort(5);
    EXPECT_FALSE(SerialPortTable[2]);
    // b's ports still hold a live object until b binds again.
    ASSERT_EQ(b.PortComm(0), shared);
    EXPECT_EQ(shared->CommWrite("x", 1), 0);
    b.SimStart();
    EXPECT_EQ(b.PortComm(0), SerialPortTable[2].get());
    b.SimStop();
}

TEST_F(SerialInterfaceTest, NumbersOutsideTheTableAreIgnored) {
    TTestSerial in;
    in.SelectComPort(3);
    // 32 is the first number past the end of the table. The same rule holds for a number from the
    // settings file: 40 leaves COM 3 in place, while 7 from the same key is taken.
    for (int n : {-1, 32, 40}) {
        in.SelectComPort(n);
        EXPECT_EQ(in.comNumber, 3) << n;
    }
    IniFile ini(folder.Folder() + QStringLiteral("/HARDWARE.INI"), IniFile::Links::Followed);
    ini.WriteInteger(QStringLiteral("1.SER1"), QStringLiteral("COM"), 40);
    in.loadSettings(ini, QStringLiteral("1.SER1"));
    EXPECT_EQ(in.comNumber, 3);
    ini.WriteInteger(QStringLiteral("1.SER1"), QStringLiteral("COM"), 7);
    in.loadSettings(ini, QStringLiteral("1.SER1"));
    EXPECT_EQ(in.comNumber, 7);
}

TEST_F(SerialInterfaceTest, SettingsKeysAndInfoLines) {
    TTestSerial in;
    in.buildInfoLines();
    EXPECT_EQ(in.infoLines, QStringList{QStringLiteral("Serielle Schnittstelle: keine")});
    in.SelectComPort(12);
    in.buildInfoLines();
    EXPECT_EQ(in.infoLines, QStringList{QStringLiteral("Serielle Schnittstelle: Com 12")});
    IniFile ini(folder.Folder() + QStringLiteral("/HARDWARE.INI"), IniFile::Links::Followed);
    in.saveSettings(ini, QStringLiteral("1.SER1"));
    // The list is in parentheses because the macro would otherwise split it at the comma. The
    // comparison also fixes the order of the keys and that there are no others.
    EXPECT_EQ(ini.ReadSection(QStringLiteral("1.SER1")), (QStringList{"Name", "COM"}));
    EXPECT_EQ(ini.ReadString(QStringLiteral("1.SER1"), QStringLiteral("COM"), {}), QStringLiteral("12"));
}

TEST_F(SerialInterfaceTest, ConfigurationOffersTheComRowAndAppliesTheLineSettings) {
    TTestSerial in;
    in.SelectComPort(2);
    PropertyPage page;
    in.konfigDialog = &page;
    in.getKonfigData();
    // "Kein" stands at index 0 and COM 1 to COM 30 follow, so an index in the list is also the COM
    // number: comChoice 6 selects COM 6.
    EXPECT_EQ(in.comList.size(), 31);
    EXPECT_EQ(in.comList.first(), QStringLiteral("Kein"));
    EXPECT_EQ(in.comList.last(), QStringLiteral("COM 30"));
    EXPECT_EQ(KonfigBaudIndex, 8);
    in.comChoice = 6;
    // These globals carry the line settings between the dialog and the interface: getKonfigData
    // fills them and applyKonfig reads them. The 12 must win over the 8 that closePort writes.
    KonfigBaudIndex = 12;
    KonfigDataBitsIndex = 3;
    KonfigParityIndex = 2;
    KonfigStopBitsIndex = 2;
    in.applyKonfig();
    // The page is declared after the interface and is destroyed first, so the pointer to it is
    // dropped here.
    in.konfigDialog = nullptr;
    EXPECT_EQ(in.comNumber, 6);
    TCate& comm = *SerialPortTable[6];
    EXPECT_EQ(comm.BaudRate(), 12);
    EXPECT_EQ(comm.Databits(), 3);
    EXPECT_EQ(comm.Parity(), 2);
    EXPECT_EQ(comm.Stopbits(), 2);
}

// A failed open is not an error for the simulation: the interface counts as running, and a write
// returns 0.
TEST_F(SerialInterfaceTest, APortThatCannotOpenLeavesTheInterfaceRunningClosed) {
    folder.Map(9, QStringLiteral("/nonexistent/tty"));
    TTestSerial in;
    in.SelectComPort(9);
    in.SimStart();
    EXPECT_TRUE(in.running);
    EXPECT_FALSE(SerialPortTable[9]->IsOpen());
    EXPECT_EQ(in.PortComm(0)->CommWrite("x", 1), 0);
    in.SimStop();
}

TEST_F(SerialInterfaceTest, ResetPinsReopensAndDrainsTheReceiveQueue) {
    PtyPair pty;
    folder.Map(3, pty.SlavePath());
    TTestSerial in;
    in.SelectComPort(3);
    in.SimStart();
    pty.Write(QByteArray("old"));
    TCate& comm = *SerialPortTable[3];
    // Waits until all three bytes are queued. Without this the queue could be empty simply because
    // nothing had arrived yet, and the check for 0 would prove nothing.
    ASSERT_TRUE(WaitQueued(comm, 3));
    in.resetPins();
    EXPECT_TRUE(comm.IsOpen());
    EXPECT_EQ(comm.CommInQueue(), 0);
    in.SimStop();
}

TEST_F(SerialInterfaceTest, APortThatSendsIsSkippedWhileItsDeviceTakesNoBytesAndAPortThatReadsGoesOn) {
    // Stepped by the circuit (each port on a stack of its own), and by a driver that steps its
    // ports itself.
    for (const bool byTheCircuit : {true, false}) {
        SCOPED_TRACE(byTheCircuit ? "by the circuit" : "by the driver");
        PtyPair pty;
        folder.Map(3, pty.SlavePath());
        InterfaceRegistry interfaces;
        interfaces.Register<TSendingSerial>(QStringLiteral("TSendingSerial"));
        const std::unique_ptr<TBauteil> made =
            CreateHardwareComponent(QStringLiteral("TSendingSerial"), interfaces);
        auto& hw = static_cast<TBTHardware&>(*made);
        // The cast relies on the registry having built the class registered under this name just
        // above.
        auto& in = static_cast<TSendingSerial&>(*hw.Interface());
        in.SelectComPort(3);
        hw.SimStart();
        const auto step = [&] { byTheCircuit ? hw.Calculate() : in.MachEsJetzt(); };
        SerialPortTable[3]->WriteTimeout = 20;
        {
            // With no room to transmit, the first step enters the sending port and times out; the
            // next four skip it. That makes 1 step for the sender and 1 + 4 = 5 for the reader.
            // Once room is back, the sixth step sends again, so the sender stands at 2 and a
            // single "s" has arrived.
            FakeSerialLines lines;
            lines.transmitRoom = 0;
            step();  // the write times out
            for (int i = 0; i < 4; ++i) step();
            EXPECT_EQ(in.sending->Steps, 1);
            EXPECT_EQ(in.reading->Steps, 5);
            lines.transmitRoom = -1;
            step();
        }
        EXPECT_EQ(in.sending->Steps, 2);
        EXPECT_EQ(pty.Read(), QByteArray("s"));
        hw.SimStop();
    }
}
