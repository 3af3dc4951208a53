// The serial modules on a pseudo-terminal that plays the module: frames, stuffing, acknowledges
// collected one byte per step, replies, and the records.
#include <gtest/gtest.h>

#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "core/services/props/PropertyPage.h"
#include "core/services/props/PropertyRows.h"
#include "core/stream/ValueStream.h"
#include "hardware/TestInterface.h"
#include "hardware/serial/ElvModules.h"
#include "hardware/serial/SerialTestTools.h"

namespace {

QByteArray Hex(const char* hex) {
    return QByteArray::fromHex(hex);
}

// The component outputs as a bit pattern (bit k: output k above 2.5).
int OutputBits(const TIOInterface& in, int count) {
    int bits = 0;
    for (int k = 0; k < count; ++k) bits |= in.getOutputValue(k) > 2.5L ? 1 << k : 0;
    return bits;
}

struct ElvModulesTest : ::testing::Test {
    ComMapFolder folder;
    PtyPair pty;
    void SetUp() override {
        ClearSerialPortTable();
        LanguageIndex = 0;
        BuildTranslationTable();
        folder.Map(5, pty.SlavePath());
    }
    void TearDown() override { ClearSerialPortTable(); }
    TCate& Comm() const { return *SerialPortTable[5]; }
    // The module answers; the interface steps until it has read all of it.
    void Answer(TIOInterface& in, const QByteArray& bytes) {
        pty.Write(bytes);
        ASSERT_TRUE(WaitQueued(Comm(), int(bytes.size())));
        for (qsizetype i = 0; i < bytes.size(); ++i) in.MachEsJetzt();
    }
};

}  // namespace

TEST_F(ElvModulesTest, PcIo16ResetsThenAsksAndSendsWithStuffingOneBytePerStep) {
    TELVInterface in;
    EXPECT_EQ(in.state, 1);
    in.SelectComPort(5);
    for (int i = 0; i < 16; ++i) in.setValue(i, i == 0 ? 5.0L : 0.0L);
    in.SimStart();
    EXPECT_EQ(Comm().BaudRate(), 9);
    EXPECT_FALSE(Comm().Multimeter);
    EXPECT_EQ(pty.Read(), Hex("01535204"));
    in.MachEsJetzt();
    in.MachEsJetzt();
    EXPECT_EQ(in.state, 0) << "waits for the reset's acknowledge";
    Answer(in, Hex("04"));
    EXPECT_EQ(in.state, 1);
    in.MachEsJetzt();
    EXPECT_EQ(pty.Read(), Hex("01464704"));
    // The reply, one byte per step: the low byte stuffed (10 81 = 01), the high byte 00.
    pty.Write(Hex("0110810004"));
    ASSERT_TRUE(WaitQueued(Comm(), 5));
    for (int i = 0; i < 4; ++i) in.MachEsJetzt();
    EXPECT_EQ(OutputBits(in, 16), 0) << "not before the end byte";
    in.MachEsJetzt();
    EXPECT_EQ(OutputBits(in, 16), 0x0001);
    EXPECT_EQ(in.state, 0);
    in.MachEsJetzt();
    EXPECT_EQ(pty.Read(), Hex("01431081004304"));
    Answer(in, Hex("04"));
    in.MachEsJetzt();
    EXPECT_EQ(pty.Read(), Hex("01464704")) << "one request per completed reply";
    Answer(in, Hex("011084109004"));
    EXPECT_EQ(OutputBits(in, 16), 0x1004) << "10 84 and 10 90 are 04h and 10h";
    // Unchanged outputs send nothing.
    in.MachEsJetzt();
    EXPECT_TRUE(pty.Read(50).isEmpty());
    in.SimStop();
}

TEST_F(ElvModulesTest, PcIo16FramesAndBrokenReplies) {
    TELVInterfaceDOutPort out;
    const struct {
        uint16_t word;
        const char* frame;
    } frames[] = {
        {0x0001, "01431081004304"},
        {0x0000, "014300004204"},
        // L 04 -> 10 84, H 10 -> 10 90, K 04 ^ 10 ^ 42 = 56.
        {0x1004, "0143108410905604"},
        // The check byte stuffed too: L 43, H 00 gives K 01 -> 10 81.
        {0x0043, "01434300108104"},
    };
    for (const auto& f : frames) EXPECT_EQ(out.Frame(f.word), Hex(f.frame)) << f.frame;

    TELVInterfaceDInPort in;
    const struct {
        const char* reply;
        int bits;  // -1: no value
    } replies[] = {
        {"0110810004", 0x0001},
        {"01ff1004", -1},  // a lone 10h before the end is no byte
        {"0110ff1090"
         "04",
         0x1010},        // an unknown escape stands for 10h
        {"010504", -1},  // no high byte before the end
        {"011004", -1},  // an escape cut by the end
        {"04", -1},
    };
    for (const auto& r : replies) {
        SCOPED_TRACE(r.reply);
        in.pinsFromWord16(0x5555);
        in.Decode(Hex(r.reply));
        EXPECT_EQ(in.pinsToWord16(), r.bits < 0 ? 0x5555 : r.bits);
    }
}

TEST_F(ElvModulesTest, AReplyAfterLineNoiseReadsItsTrueValue) {
    const QByteArray aa3(3, char(0xAA)), aa20(20, char(0xAA));
    const struct {
        bool relayCard;
        QByteArray noise;
        const char* reply;
        int bits;
    } cases[] = {
        // 10 81 and 10 90 are 01h and 10h: IA0 and IB4 high.
        {false, aa3, "011081109004", 0x1001},
        {false, aa20, "011081109004", 0x1001},
        // An end byte in the noise ends no reply; a frame cut short by a new start is dropped.
        {false, Hex("aa04aa"), "011081109004", 0x1001},
        {false, Hex("01aaaa"), "011081109004", 0x1001},
        // Noise after a cut frame fills the bounded reply: the next start must begin afresh.
        {false, Hex("011081") + aa20, "011081109004", 0x1001},
        // The relay card's own stuffing: 10 20 is 10h, IN5.
        {true, aa3, "01102004", 0x10},
        {true, aa20, "01102004", 0x10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.relayCard ? "CSI 7002 " : "PC-IO 16 ") << c.noise.toHex().constData());
        ClearSerialPortTable();
        std::unique_ptr<TElvAckInterface> in;
        if (c.relayCard)
            in = std::make_unique<TCSI7002>();
        else
            in = std::make_unique<TELVInterface>();
        in->SelectComPort(5);
        in->SimStart();
        // The first output frame (the box's reset, the card's relays) acknowledged; then the
        // request goes out.
        if (!in->Outputs().waiting) in->MachEsJetzt();
        Answer(*in, Hex("04"));
        in->MachEsJetzt();
        ASSERT_TRUE(in->Inputs().requested);
        pty.Read();
        Answer(*in, c.noise + Hex(c.reply));
        EXPECT_EQ(OutputBits(*in, c.relayCard ? 8 : 16), c.bits);
        EXPECT_FALSE(in->Inputs().requested) << "the reply is complete";
        in->SimStop();
    }
}

TEST_F(ElvModulesTest, Csi7002SendsRelaysWithItsStuffingAndReadsInputs) {
    TCSI7002 in;
    in.SelectComPort(5);
    in.setValue(2, 5.0L);  // R3
    in.SimStart();
    EXPECT_TRUE(pty.Read(50).isEmpty()) << "no reset frame";
    in.MachEsJetzt();
    EXPECT_EQ(pty.Read(), Hex("014110144404"));
    Answer(in, Hex("04"));
    in.MachEsJetzt();
    EXPECT_EQ(pty.Read(), Hex("01444504"));
    Answer(in, Hex("01102004"));
    EXPECT_EQ(OutputBits(in, 8), 0x10);
    in.SimStop();

    // Without a port the card writes nowhere and waits; a start begins afresh.
    TCSI7002 none;
    none.SimStart();
    none.MachEsJetzt();
    EXPECT_TRUE(none.Outputs().waiting);
    none.MachEsJetzt();
    EXPECT_EQ(none.state, 0);
    none.SimStop();
    none.SimStart();
    EXPECT_FALSE(none.Outputs().waiting);
    EXPECT_EQ(none.Outputs().lastValue, -1);
    none.SimStop();
}

TEST_F(ElvModulesTest, M232LinesOutputsInputsAndAnalogue) {
    TM232 in;
    in.SelectComPort(5);
    M232Directions lines{};
    for (int i = 0; i < 8; ++i) lines[size_t(i)] = i >= 4;
    in.directions = lines;
    in.RebuildLines(lines);
    EXPECT_EQ(in.componentInputCount, 4);
    EXPECT_EQ(in.getInputPinId(3), QStringLiteral("I03"));
    EXPECT_EQ(in.getOutputPinId(0), QStringLiteral("I04"));
    EXPECT_EQ(in.getOutputPinId(4), QStringLiteral("AN0"));
    in.setValue(0, 5.0L);
    in.setValue(2, 5.0L);
    in.SimStart();
    EXPECT_EQ(Comm().BaudRate(), 4);
    EXPECT_EQ(pty.Read(), Hex("014d300d"));
    // The module acknowledges the mode too; that acknowledge is not taken for the next one.
    pty.Write(Hex("06"));
    ASSERT_TRUE(WaitQueued(Comm(), 1));
    in.MachEsJetzt();
    EXPECT_EQ(pty.Read(), QByteArray("\x01W") + "F5\r");
    in.MachEsJetzt();
    EXPECT_EQ(in.state, 0) << "still awaits its acknowledge";
    Answer(in, Hex("06"));
    EXPECT_EQ(in.state, 1);
    in.MachEsJetzt();
    EXPECT_EQ(pty.Read(), QByteArray("\x01w\r"));
    Answer(in, QByteArray("A5\x06"));
    // Lines 4..7 from bits 4..7 of A5: 0, 1, 0, 1.
    EXPECT_EQ(OutputBits(in, 4), 0b1010);
    EXPECT_EQ(in.state, 2);
    in.MachEsJetzt();
    EXPECT_EQ(pty.Read(), QByteArray("\x01"
                                     "a0\r"));
    Answer(in, QByteArray("3FF\x06"));
    EXPECT_EQ(in.getOutputValue(4), 5.0L * 1023 / 1024);
    EXPECT_EQ(in.state, 0);
    // The output byte goes out on every visit.
    in.MachEsJetzt();
    EXPECT_EQ(pty.Read(), QByteArray("\x01W") + "F5\r");
    Answer(in, Hex("06"));
    in.MachEsJetzt();
    pty.Read();
    Answer(in, QByteArray("x5\x06"));
    EXPECT_EQ(OutputBits(in, 4), 0b1010) << "a reply that is no hexadecimal byte gives no value";
    EXPECT_EQ(in.state, 2) << "and the module is served on";
    in.MachEsJetzt();
    EXPECT_EQ(pty.Read(), QByteArray("\x01"
                                     "a1\r"));
    Answer(in, QByteArray("1\x06"));
    EXPECT_EQ(in.getOutputValue(5), 0.0L);
    EXPECT_EQ(in.Analog().channel, 2) << "a broken reply still moves to the next channel";
    in.SimStop();
}

TEST_F(ElvModulesTest, M232DirectionRowsMoveTheLinesAtOnceAndTheRecordKeepsThem) {
    TM232 in;
    in.SelectComPort(6);
    PropertyPage page;
    in.konfigDialog = &page;
    in.getKonfigData();
    EXPECT_NE(page.Find(QStringLiteral("Digital 7")), nullptr);
    auto& row = page.Get<TComboProp>(QStringLiteral("Digital 2"));
    EXPECT_EQ(row.Items, QStringList({QStringLiteral("Eingang"), QStringLiteral("Ausgang")}));
    row.SetItemIndex(1);
    EXPECT_EQ(in.Outputs().pins.size(), 1u) << "the pin editor shows it at once";
    EXPECT_EQ(in.componentInputCount, 1);
    page.Accept();
    in.applyKonfig();
    in.konfigDialog = nullptr;
    EXPECT_FALSE(in.directions[2]);

    const QByteArray record = Record(in);
    // The COM number as one byte, then the eight directions.
    ValueWriter tail(StreamKind::Memory, kFormatVersion);
    tail.WriteRawUInt8(6);
    for (int i = 0; i < 8; ++i) tail.WriteBoolean(i != 2);
    EXPECT_TRUE(record.endsWith(tail.Data()));
    ClearSerialPortTable();
    TM232 loaded;
    ValueReader reader(record, StreamKind::Memory, kFormatVersion);
    loaded.readFromStream(reader);
    EXPECT_FALSE(loaded.directions[2]);
    EXPECT_EQ(loaded.comNumber, 6);
    EXPECT_EQ(loaded.getInputPinId(0), QStringLiteral("I02"));
    EXPECT_EQ(Record(loaded), record);

    // Directions that do not fit the pins of the record are damage.
    QByteArray bad = record;
    bad[bad.size() - 6] = char(0x09);  // line 2 an input again: the ports' pins no longer fit
    TM232 refused;
    ValueReader badReader(bad, StreamKind::Memory, kFormatVersion);
    EXPECT_THROW(refused.readFromStream(badReader), StreamError);

    // Running: no direction rows.
    PropertyPage running;
    in.runningAtConfig = true;
    in.konfigDialog = &running;
    in.getKonfigData();
    in.cancelKonfig();
    in.konfigDialog = nullptr;
    EXPECT_EQ(running.Find(QStringLiteral("Digital 0")), nullptr);
}

TEST_F(ElvModulesTest, Io88SendsOnChangeAsksAndReadsItsReply) {
    TIO88 in;
    in.SelectComPort(5);
    in.SimStart();
    in.setValue(0, 5.0L);
    in.setValue(1, 5.0L);
    EXPECT_EQ(Comm().BaudRate(), 6);
    in.MachEsJetzt();  // outputs, then 10 ms
    EXPECT_EQ(pty.Read(), Hex("026f05"
                              "1303"));
    pty.Write(Hex("0249051503"));
    ASSERT_TRUE(WaitQueued(Comm(), 5));
    in.MachEsJetzt();  // inputs: request, 10 ms, the reply
    EXPECT_EQ(pty.Read(), Hex("024903"));
    EXPECT_EQ(OutputBits(in, 8), 0b101);
    in.MachEsJetzt();
    EXPECT_TRUE(pty.Read(50).isEmpty()) << "unchanged outputs are not sent";
    // Replies that do not match set nothing; each 03h ends one.
    pty.Write(
        Hex("0248410303"
            "024903"
            "02490503"
            "0249"
            "42"
            "03"));
    in.MachEsJetzt();
    pty.Read();
    EXPECT_EQ(OutputBits(in, 8), 0x42);
    in.SimStop();
}

TEST_F(ElvModulesTest, Sla1FramesWithEscapes) {
    TELV_SLA1 in;
    in.SelectComPort(5);
    in.SimStart();
    EXPECT_TRUE(Comm().Multimeter);
    const struct {
        const char* frame;
        int pin;
        Extended value;
    } frames[] = {
        {"0201aabb101027000003", 1, 100.0L},
        // 4112 is 10 10 00 00: both escaped.
        {"0200aabb10101010000003", 0, 41.12L},
        // An escaped 03h (the channel, a byte of the reading) does not end the frame.
        {"021003aabb100300000003", 3, 0.03L},
        {"0202aabb06ffffff03", 2, -2.5L},
    };
    for (const auto& f : frames) {
        SCOPED_TRACE(f.frame);
        pty.Write(Hex(f.frame));
        ASSERT_TRUE(WaitQueued(Comm(), int(Hex(f.frame).size())));
        in.MachEsJetzt();
        EXPECT_EQ(in.getOutputValue(f.pin), f.value);
    }
    // No start byte, a channel beyond 3, a frame too short: no value.
    pty.Write(
        Hex("0101aabb0100000003"
            "0204aabb0100000003"
            "020101000003"));
    in.MachEsJetzt();
    EXPECT_EQ(in.getOutputValue(1), 100.0L);
    EXPECT_EQ(in.componentOutputCount(), 4);
    in.SimStop();
    PropertyPage page;
    in.konfigDialog = &page;
    in.getKonfigData();
    in.cancelKonfig();
    in.konfigDialog = nullptr;
    ASSERT_GE(page.Rows().size(), 2u);
    EXPECT_EQ(static_cast<const TCaptionProp&>(*page.Rows()[0]).Heading(),
              QStringLiteral("BAUDRATE => 9600"));
}

TEST_F(ElvModulesTest, RecordsAreTheInterfaceThenTheComByte) {
    const std::vector<std::function<std::unique_ptr<TSerialInterface>()>> makers = {
        [] { return std::make_unique<TELVInterface>(); }, [] { return std::make_unique<TCSI7002>(); },
        [] { return std::make_unique<TIO88>(); }, [] { return std::make_unique<TELV_SLA1>(); }};
    for (const auto& make : makers) {
        std::unique_ptr<TSerialInterface> in = make();
        SCOPED_TRACE(in->ClassName());
        in->SelectComPort(9);
        const QByteArray record = Record(*in);
        ValueWriter base(StreamKind::Memory, kFormatVersion);
        in->TSerialInterface::writeToStream(base);
        EXPECT_EQ(record, base.Data() + QByteArray(1, char(9)));
        ClearSerialPortTable();
        std::unique_ptr<TSerialInterface> loaded = make();
        ValueReader reader(record, StreamKind::Memory, kFormatVersion);
        loaded->readFromStream(reader);
        EXPECT_EQ(loaded->comNumber, 9);
        EXPECT_EQ(Record(*loaded), record);
        // A COM number beyond the port table, and a record cut before it, are refused.
        QByteArray far = record;
        far[far.size() - 1] = char(40);
        std::unique_ptr<TSerialInterface> refused = make();
        ValueReader farReader(far, StreamKind::Memory, kFormatVersion);
        EXPECT_THROW(refused->readFromStream(farReader), StreamError);
        ValueReader cutReader(record.chopped(1), StreamKind::Memory, kFormatVersion);
        EXPECT_THROW(refused->readFromStream(cutReader), StreamError);
    }
    ClearSerialPortTable();
    LanguageIndex = 1;
    TELVInterface en;
    EXPECT_EQ(en.getInputPinName(8), QStringLiteral("Output B0 - Pin 15"));
    EXPECT_EQ(en.getOutputPinId(15), QStringLiteral("IB7"));
    TCSI7002 csi;
    EXPECT_EQ(csi.Outputs().name, QStringLiteral("Relays 1-8"));
    EXPECT_EQ(csi.getOutputPinId(0), QStringLiteral("IN1"));
    LanguageIndex = 0;
}
