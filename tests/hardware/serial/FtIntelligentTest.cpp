// The construction-kit interface, alone and with its extension, on a pseudo-terminal mapped to
// COM 3 and a fake clock: the paced exchanges, the alternating command bytes, the replies that
// come one (two) exchanges late and the analogue input they carry, and the records.
#include <gtest/gtest.h>

#include <random>

#include "core/stream/ValueStream.h"
#include "hardware/HardwareClasses.h"
#include "hardware/TestInterface.h"
#include "hardware/drivers/DriverTestTools.h"
#include "hardware/framework/BTHardware.h"
#include "hardware/serial/FtIntelligent.h"
#include "hardware/serial/SerialTestTools.h"
#include "support/ComponentBench.h"

namespace {

// Steps the interface by hand: a test sets motor pins, calls MachEsJetzt, reads the command at the
// far end of the pseudo-terminal and queues a reply for a later exchange to pick up. Time is the
// fake clock's, but the bytes cross a real terminal, so Reply waits for them to arrive. Start has
// to precede Reply, which looks the open port up in SerialPortTable. That table and the current
// clock are program-wide, so SetUp and TearDown reset both around each test.
struct FtIntelligentTest : ::testing::Test {
    ComMapFolder folder;
    PtyPair pty;
    FakeClock clock;
    HardwareLanguage german{0};
    void SetUp() override {
        ClearSerialPortTable();
        folder.Map(3, pty.SlavePath());
        SetCurrentClock(&clock);
        // Puts the clock far beyond the 21 ms pace, so the first MachEsJetzt after Start sends at
        // once although no time passes between them.
        clock.AdvanceMs(5000);
    }
    void TearDown() override {
        // The clock is a member of the fixture and dies with it, so the program-wide pointer must
        // be withdrawn first.
        SetCurrentClock(nullptr);
        ClearSerialPortTable();
    }
    // The port is chosen before SimStart, which opens it; COM 3 is the one SetUp mapped.
    void Start(TFT_Intelligent& in) {
        in.SelectComPort(3);
        in.SimStart();
        ASSERT_TRUE(SerialPortTable[3]->IsOpen());
    }
    // One exchange 21 ms after the last.
    void Exchange(TFT_Intelligent& in) {
        // 21 is the smallest step that lets an exchange through; after 20 ms nothing is sent or
        // read.
        clock.AdvanceMs(21);
        in.MachEsJetzt();
    }
    // The device answers; the program's side has the bytes before the next step.
    void Reply(TFT_Intelligent& in, const char* hex) {
        const QByteArray bytes = QByteArray::fromHex(hex);
        // Counted before the write, because bytes already arrived would otherwise be counted twice
        // and the wait would never be met.
        const int before = SerialPortTable[in.comNumber]->CommInQueue();
        pty.Write(bytes);
        ASSERT_TRUE(WaitQueued(*SerialPortTable[in.comNumber], before + int(bytes.size())));
    }
    // The names looked up are the German ones, so the interface has to be made while the fixture's
    // language is in force.
    static TIOPort& PortOf(TFT_Intelligent& in, const char* name) {
        return PortNamed(in, QString::fromUtf8(name));
    }
    static Extended Pin(TFT_Intelligent& in, const char* port, int k) {
        return PortOf(in, port).pins[size_t(k)]->value;
    }
};

}  // namespace

TEST_F(FtIntelligentTest, PortsPinsAndTheExtensionsOrder) {
    TFT_Intelligent alone;
    ASSERT_EQ(alone.ports.size(), 3u);
    EXPECT_EQ(alone.componentInputCount, 8);
    EXPECT_EQ(alone.componentOutputCount(), 10);
    EXPECT_EQ(alone.getInputPinId(0), QStringLiteral("M1L"));
    // Each motor has a left and a right pin in turn: index 5 is the second pin of the third motor.
    EXPECT_EQ(alone.getInputPinId(5), QStringLiteral("M3R"));
    EXPECT_EQ(alone.getInputPinName(7), QStringLiteral("Motor 4 rechts"));
    EXPECT_EQ(alone.getOutputPinId(9), QStringLiteral("EY"));
    EXPECT_EQ(alone.getOutputPinName(8), QStringLiteral("Analog EX [%]"));

    TFT_IntelligentExtension extended;
    QStringList order;
    for (const auto& port : extended.ports) order << QString::fromLatin1(port->ClassName());
    // The analogue port stays last, so the extension's inputs take indexes 8 to 15 and EX and EY
    // move from 8 and 9 to 16 and 17.
    EXPECT_EQ(order, QStringList({"TFT_IntelligentDOutPort", "TFT_IntelligentDInPort",
                                  "TFT_IntelligentExtensionDInPort", "TFT_IntelligentExtensionDOutPort",
                                  "TFT_IntelligentAInPort"}));
    EXPECT_EQ(extended.componentInputCount, 16);
    EXPECT_EQ(extended.componentOutputCount(), 18);
    EXPECT_EQ(extended.getInputPinId(8), QStringLiteral("M5L"));
    EXPECT_EQ(extended.getOutputPinId(15), QStringLiteral("E16"));

    HardwareLanguage french(2);
    TFT_IntelligentExtension fr;
    EXPECT_EQ(fr.getInputPinName(0), QStringLiteral("Motor 1 gauche"));
    EXPECT_EQ(fr.getInputPinName(9), QStringLiteral("Moteur 5 right"));
    EXPECT_EQ(fr.ports[2]->name, QStringLiteral("Entrées digitales (Extension)"));
}

TEST_F(FtIntelligentTest, CommandsAlternateAtMostEvery21MsAndRepliesComeOneExchangeLate) {
    TFT_Intelligent in;
    Start(in);
    EXPECT_EQ(SerialPortTable[3]->BaudRate(), 6);
    EXPECT_FALSE(SerialPortTable[3]->Multimeter);
    TIOPort& motors = PortOf(in, "Motorausgänge");
    TIOPort& inputs = PortOf(in, "Digital-Eingänge");
    // Bits 0 and 5 stand for pins M1L and M3R; the word goes out unchanged as the second command
    // byte.
    SetPinWord(motors, 0x21);  // motor 1 left, motor 3 right
    in.MachEsJetzt();
    EXPECT_EQ(pty.Read(), QByteArray::fromHex("c921"));
    Reply(in, "050200");
    clock.AdvanceMs(20);
    in.MachEsJetzt();
    EXPECT_EQ(pty.Read(50), QByteArray()) << "20 ms are not enough";
    EXPECT_EQ(inputs.pinsToWord16(), 0) << "nor is anything read";
    // The answer to C9h is read after C5h went out: E1 and E3, and EY at 512 of 1024.
    clock.AdvanceMs(1);
    in.MachEsJetzt();
    EXPECT_EQ(pty.Read(), QByteArray::fromHex("c521"));
    EXPECT_EQ(inputs.pinsToWord16(), 0x05);
    // The reply 05 02 00 holds the inputs, then the analogue value with its high byte first: 0200h
    // is 512, and 512 * 100 / 1024 = 50.
    EXPECT_EQ(Pin(in, "Analog-Eingänge", 1), 50.0L);
    EXPECT_EQ(Pin(in, "Analog-Eingänge", 0), 0.0L);
    // Read with C9h current, the reply carries EX.
    Reply(in, "010100");
    SetPinWord(motors, 0x00);
    Exchange(in);
    EXPECT_EQ(pty.Read(), QByteArray::fromHex("c900"));
    EXPECT_EQ(inputs.pinsToWord16(), 0x01);
    // 0100h is 256, and 256 * 100 / 1024 = 25. Only one analogue pin changes per reply, so EY
    // keeps its 50.
    EXPECT_EQ(Pin(in, "Analog-Eingänge", 0), 25.0L);
    EXPECT_EQ(Pin(in, "Analog-Eingänge", 1), 50.0L);
    // Two bytes are no reply yet; the third completes it.
    Reply(in, "ff03");
    // The incomplete reply stays queued and the inputs keep their last state, yet the next command
    // still goes out.
    Exchange(in);
    EXPECT_EQ(pty.Read(), QByteArray::fromHex("c500"));
    EXPECT_EQ(inputs.pinsToWord16(), 0x01);
    Reply(in, "ff");
    Exchange(in);
    EXPECT_EQ(inputs.pinsToWord16(), 0xFF);
    // The pieces join to FF 03 FF. Full scale is 1023 of 1024, about 99.9, so a ten-bit value
    // never reaches 100.
    EXPECT_EQ(Pin(in, "Analog-Eingänge", 0), Extended(0x03FF) * 100.0L / 1024.0L);
    in.SimStop();
}

TEST_F(FtIntelligentTest, WithTheExtensionTheFirstReplyIsReadInTheThirdExchange) {
    TFT_IntelligentExtension in;
    Start(in);
    SetPinWord(PortOf(in, "Motorausgänge"), 0x02);
    SetPinWord(PortOf(in, "Motorausgänge (Extension)"), 0x40);
    in.MachEsJetzt();
    // One command byte, then the motors of the interface, then those of the extension.
    EXPECT_EQ(pty.Read(), QByteArray::fromHex("ca0240"));
    Reply(in, "018003ff");
    Exchange(in);
    EXPECT_EQ(pty.Read(), QByteArray::fromHex("c60240"));
    EXPECT_EQ(PortOf(in, "Digital-Eingänge").pinsToWord16(), 0) << "one reply always stays queued";
    // This second reply brings the queue to eight bytes, more than the four that stay back, so the
    // next exchange reads the first one.
    Reply(in, "00000000");
    Exchange(in);
    EXPECT_EQ(pty.Read(), QByteArray::fromHex("ca0240"));
    EXPECT_EQ(PortOf(in, "Digital-Eingänge").pinsToWord16(), 0x01);
    EXPECT_EQ(PortOf(in, "Digitaleingänge (Extension)").pinsToWord16(), 0x80);
    // For both devices the answer to the first command carries EY. Here it is read one exchange
    // later, when the first command byte is current again, so the current byte selects the
    // opposite pin from the interface alone.
    EXPECT_EQ(Pin(in, "Analog-Eingänge", 1), Extended(1023) * 100.0L / 1024.0L) << "CAh current: EY";
    EXPECT_EQ(Pin(in, "Analog-Eingänge", 0), 0.0L);
    in.SimStop();
}

TEST_F(FtIntelligentTest, WithoutAnOpenPortNothingIsExchanged) {
    TFT_Intelligent in;
    in.SimStart();  // COM 0
    Exchange(in);
    // The 21 ms have passed, so it is the closed port and not the pace that prevents the exchange.
    EXPECT_EQ(in.lastExchange, 0u);
    in.SimStop();
}

TEST_F(FtIntelligentTest, RecordsEndInTheRawComByte) {
    for (const char* cls : {"TFT_Intelligent", "TFT_IntelligentExtension"}) {
        SCOPED_TRACE(cls);
        ClearSerialPortTable();
        std::unique_ptr<TIOInterface> in = ProgramInterfaces().Create(QString::fromLatin1(cls));
        auto& ft = dynamic_cast<TFT_Intelligent&>(*in);
        ft.SelectComPort(3);
        const QByteArray record = Record(ft);
        ValueWriter base(StreamKind::Memory);
        // The qualified call writes the base class's part alone, which shows that the derived
        // record adds exactly one byte, the COM number.
        ft.TSerialInterface::writeToStream(base);
        EXPECT_EQ(record, base.Data() + QByteArray(1, '\x03'));
        ClearSerialPortTable();
        std::unique_ptr<TIOInterface> loaded = ProgramInterfaces().Create(QString::fromLatin1(cls));
        Read(*loaded, record);
        EXPECT_EQ(dynamic_cast<TFT_Intelligent&>(*loaded).comNumber, 3);
        EXPECT_EQ(Record(*loaded), record);
        // The analogue port without its EY pin: refused, not stepped through.
        in->ports.back()->pins.pop_back();
        // The last port is the analogue one in both classes, so the same damage serves for each.
        ValueReader r(Record(*in), StreamKind::Memory, kFormatVersion);
        std::unique_ptr<TIOInterface> damaged = ProgramInterfaces().Create(QString::fromLatin1(cls));
        EXPECT_THROW(damaged->readFromStream(r), StreamError);
    }
}

TEST_F(FtIntelligentTest, LineNoiseIsReadAsRepliesAndNothingElse) {
    TFT_IntelligentExtension in;
    Start(in);
    // A fixed seed gives the same noise in every run.
    std::mt19937 random(70);
    QByteArray noise;
    for (int i = 0; i < 997; ++i) noise.append(char(random()));
    pty.Write(noise);
    ASSERT_TRUE(WaitQueued(*SerialPortTable[3], 997));
    // Four bytes an exchange while more than four wait.
    for (int i = 0; i < 300; ++i) Exchange(in);
    // 249 exchanges take 996 bytes and leave 1, which is too few to read; the remaining exchanges
    // of the 300 change nothing.
    EXPECT_EQ(SerialPortTable[3]->CommInQueue(), 997 % 4);
    // The upper bound leaves room for two full analogue bytes: FFFFh gives 65535 * 100 / 1024,
    // just under 6400.
    for (const auto& port : in.ports)
        for (const auto& pin : port->pins) EXPECT_TRUE(pin->value >= 0.0L && pin->value <= 6400.0L);
    in.SimStop();
}

TEST(FtIntelligentOldNames, TheOldComponentsCarryTheInterfaces) {
    for (const auto& [old, cls] : {std::pair{"TBTIntelligent", "TFT_Intelligent"},
                                   std::pair{"TBTIntelligentExtension", "TFT_IntelligentExtension"}}) {
        const std::unique_ptr<TBauteil> made = ProgramRegistry().Create(QString::fromLatin1(old));
        const auto* hw = dynamic_cast<const TBTHardware*>(made.get());
        ASSERT_TRUE(hw && hw->Interface()) << old;
        EXPECT_STREQ(hw->Interface()->ClassName(), cls);
    }
    // This test runs without the fixture, so it has to clear the table itself.
    ClearSerialPortTable();
}
