// The two USB modules with the chip maker's D2XX library, against its stand-in: the devices
// connected are given to the stand-in by a test, the bytes the modules answer are scripted.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <random>

#include "core/services/props/PropertyRows.h"
#include "core/stream/ValueStream.h"
#include "hardware/HardwareClasses.h"
#include "hardware/TestInterface.h"
#include "hardware/drivers/DriverTestTools.h"
#include "hardware/drivers/ElvUsb.h"
#include "hardware/stubs/StubAccess.h"
#include "platform/IniFile.h"

namespace {

const char* const kTwoIoModules = "ELV USB-I/O-Interface|A1;Other device|X9;ELV USB-I/O-Interface|B2";
const char* const kConverters = "Other device|X9;ELV USB-AD-Wandler|S1;ELV USB-AD-Wandler|S2";

// The devices the stand-in reports while the scope lasts.
struct FtdiDevices {
    // The list lives in the process environment, and the destructor removes the variable instead
    // of putting an earlier value back. Two of these scopes must not be nested: the end of the
    // inner one would leave the outer one without devices.
    explicit FtdiDevices(const char* list) { qputenv("ZEN_STUB_FTDI_DEVICES", list); }
    ~FtdiDevices() { qunsetenv("ZEN_STUB_FTDI_DEVICES"); }
};

struct ElvUsbTest : ::testing::Test {
    HardwareLanguage german{0};
    StubFolderScope folder{StubFolder()};
    // Both modules' libraries are the one file: the same stand-in answers both.
    StubLibrary stub{VendorLibraryNamed("FTD2XX.dll"), StubFolder()};
    SteppingClock clock;
    DriverWarnings warnings;

    void Answer(const char* hex) {
        // One script entry per byte, so that a test can hand out an answer in pieces. The cast to
        // uint8_t matters where char is signed: 0xFF would otherwise be scripted as -1 instead of
        // 255.
        for (char b : QByteArray::fromHex(hex)) stub.Script("FT_Read", uint8_t(b));
    }
    static QStringList Writes(const QStringList& log) { return CallsOf(log, "FT_Write"); }
};

// A UIO88 on the first module (device 1), started; the start's calls are dropped.
struct Uio88Test : ElvUsbTest {
    FtdiDevices devices{kTwoIoModules};
    TUIO88 in;
    void SetUp() override {
        // Address 1 counts I/O modules, not list entries: it is A1, shown in the log as handle #1.
        // Module B2 has address 2 but stands third in the list, and its handle is #3.
        in.address = 1;
        in.applyAddress();
        in.SimStart();
        stub.TakeLog();
    }
    void TearDown() override { in.SimStop(); }
    // Steps until the input port has taken an answer (at most `limit` steps).
    void StepUntilAnswered(int limit = 20) {
        auto& inputs = dynamic_cast<TUIO88DInPort&>(*in.ports[1]);
        for (int i = 0; i < limit; ++i) {
            in.MachEsJetzt();
            // The first step doesn't count. After an earlier answer it is the output's turn, no
            // request has gone out yet, and requestPending is false although nothing was read.
            if (i > 0 && !inputs.requestPending) return;
        }
    }
};

}  // namespace

TEST_F(ElvUsbTest, Uio88OpensItsModuleBySerialNumberAndSetsTheLine) {
    FtdiDevices devices(kTwoIoModules);
    TUIO88 in;
    EXPECT_FALSE(stub.Loaded()) << "making an interface loads nothing";
    in.address = 2;
    in.applyAddress();
    in.SimStart();
    // The search asks for the number of devices, then for each description, and asks for a serial
    // number just where the description matches: index 1 is the other device and gets no such
    // call. The module is then opened by serial number (flag 1), and the line is set to 9600 baud,
    // 8 data bits, 1 stop bit and even parity.
    EXPECT_EQ(stub.TakeLog(),
              QStringList({"FT_ListDevices(&,0,0x80000000)", "FT_ListDevices(0,&,0x40000002)",
                           "FT_ListDevices(0,&,0x40000001)", "FT_ListDevices(1,&,0x40000002)",
                           "FT_ListDevices(2,&,0x40000002)", "FT_ListDevices(2,&,0x40000001)",
                           "FT_OpenEx(,1,&)", "FT_OpenEx(B2,1,&)", "FT_SetBaudRate(#3,9600)",
                           "FT_SetDataCharacteristics(#3,8,0,2)", "FT_SetFlowControl(#3,0,0x11,0x13)",
                           "FT_SetChars(#3,0,0,0,0)", "FT_SetTimeouts(#3,1,0)"}));
    EXPECT_EQ(in.SerialNumbers(), QStringList({"A1", "B2"}));
    EXPECT_EQ(in.preferredSerialNo, QStringLiteral("B2"));
    in.SimStop();
    EXPECT_EQ(CallsOf(stub.TakeLog(), "FT_Close"), QStringList{"FT_Close(#3)"});
    // Renumbered: the preferred module is found by its number at once.
    in.address = 1;
    // Address 1 would be A1, yet B2 is opened with a single call: the serial number remembered
    // from the first start outranks the address.
    in.SimStart();
    EXPECT_EQ(CallsOf(stub.TakeLog(), "FT_OpenEx"), QStringList{"FT_OpenEx(B2,1,&)"});
    in.SimStop();
}

// The bytes 02, 03 and 05 have a meaning in the frame itself, so as a value they go out as 05
// followed by the value plus 0x10: 0x03 becomes 05 13. The value 0x12 goes out unchanged, since it
// stands for an escaped 02 only directly after a 05.
TEST_F(Uio88Test, OutputFramesAreEscapedAndSentOnChangeInputFirst) {
    const struct {
        uint8_t value;
        const char* frame;
    } cases[] = {
        {0x02, "FT_Write(#1,02 6F 05 12 03)"}, {0x41, "FT_Write(#1,02 6F 41 03)"},
        {0x03, "FT_Write(#1,02 6F 05 13 03)"}, {0x05, "FT_Write(#1,02 6F 05 15 03)"},
        {0x12, "FT_Write(#1,02 6F 12 03)"},    {0xFF, "FT_Write(#1,02 6F FF 03)"},
    };
    // All low at first, as the module has them: the output turn sends nothing.
    in.MachEsJetzt();
    // The input's first turn empties the receive buffer (purge mask 1) before it asks, so that old
    // bytes can't be taken for the answer.
    EXPECT_EQ(stub.TakeLog(), QStringList({"FT_Purge(#1,1)", "FT_Write(#1,02 49 03)"}));
    in.MachEsJetzt();
    EXPECT_EQ(stub.TakeLog(), QStringList());
    // No answer is scripted in this test, so the first request stays pending and the input's turns
    // write nothing more. That is why the log of a round holds the output frame alone.
    for (const auto& c : cases) {
        SetPinWord(*in.ports[0], c.value);
        in.MachEsJetzt();  // the input's turn: one byte of the answer looked for
        // The number of clock reads serves as the measure of time waited, so the count must be
        // taken right before the output's step, after the input's turn.
        const int64_t before = clock.Reads();
        in.MachEsJetzt();
        EXPECT_GE(clock.Reads() - before, 10) << "the output's turn waits 10 ms";
        EXPECT_EQ(Writes(stub.TakeLog()), QStringList{c.frame});
    }
    in.MachEsJetzt();
    in.MachEsJetzt();
    EXPECT_EQ(Writes(stub.TakeLog()), QStringList()) << "unchanged";
}

// The second case fixes how an escaped byte is decoded: 05 20 gives 0x00, where taking 0x10 off
// would give 0x10. The other escaped cases, 05 15 and 05 12, give 5 and 2.
TEST_F(Uio88Test, AnswersAreReadAByteATurnAndInvalidOnesLeaveTheRequestPending) {
    const struct {
        const char* answer;
        uint16_t inputs;
    } cases[] = {
        {"0249051503", 0x05}, {"0249052003", 0x00}, {"02494103", 0x41},
        {"0249051203", 0x02}, {"0249FF03", 0xFF},
    };
    TIOPort& inputs = *in.ports[1];
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        // A pattern that no case expects, so that pins left untouched by the step can't pass for a
        // decoded answer.
        SetPinWord(inputs, 0xAAAA);
        Answer(c.answer);
        StepUntilAnswered();
        EXPECT_EQ(inputs.pinsToWord16(), c.inputs);
        stub.TakeLog();
    }
    // A frame of another kind: the request stays pending, no new one is sent, until a valid
    // answer completes.
    auto& port = dynamic_cast<TUIO88DInPort&>(inputs);
    // Two steps are enough to reach the input's turn, whichever port is next. The wrong frame
    // below has to meet a pending request, otherwise the test would prove nothing.
    for (int i = 0; i < 2 && !port.requestPending; ++i) in.MachEsJetzt();
    ASSERT_TRUE(port.requestPending);
    stub.TakeLog();
    Answer("02580103");
    // Twelve steps give the input six turns, more than the four bytes of the frame need. The empty
    // receiveText then shows that the frame was read to its end and thrown away, not merely left
    // unread.
    for (int i = 0; i < 12; ++i) in.MachEsJetzt();
    EXPECT_TRUE(port.requestPending);
    EXPECT_TRUE(port.receiveText.isEmpty()) << "cleared after every ETX";
    EXPECT_EQ(CallsOf(stub.TakeLog(), "FT_Write").size(), 0);
    Answer("02490703");
    StepUntilAnswered();
    EXPECT_EQ(inputs.pinsToWord16(), 0x07);
}

// Stopping closes the module's own handle and leaves the library loaded, so the second interface
// can still make its FT_Close call. The handle is given up with the first stop, which makes a
// repeated SimStop harmless.
TEST_F(ElvUsbTest, TwoUio88StopOneAfterTheOtherWithTheLibraryStillLoaded) {
    FtdiDevices devices(kTwoIoModules);
    TUIO88 first, second;
    first.address = 1;
    second.address = 2;
    first.SimStart();
    second.SimStart();
    first.SimStop();
    second.SimStop();
    EXPECT_EQ(CallsOf(stub.TakeLog(), "FT_Close"), QStringList({"FT_Close(#1)", "FT_Close(#3)"}));
    EXPECT_TRUE(stub.Loaded());
    first.SimStop();
    EXPECT_EQ(CallsOf(stub.TakeLog(), "FT_Close"), QStringList()) << "a module is closed once";
}

TEST_F(ElvUsbTest, Uio88KeepsItsDeviceAndSerialNumberInTheRecordAndTheSettings) {
    FtdiDevices devices(kTwoIoModules);
    TUIO88 in;
    ScriptedDialog dialog;
    QStringList offered;
    Configure(
        in, dialog,
        [&](PropertyPage& page) {
            TComboProp& device = page.Get<TComboProp>(QStringLiteral("Gerät"));
            offered = device.Items;
            // Entry 0 is "Kein", so the item index equals the address. Choosing entry 2 also has
            // to fetch that module's serial number, B2, without a run being started.
            device.SetItemIndex(2);
        },
        mrOk);
    EXPECT_EQ(offered, QStringList({"Kein", "ELV - UIO88 #1", "ELV - UIO88 #2"}));
    EXPECT_EQ(in.address, 2);
    EXPECT_EQ(in.preferredSerialNo, QStringLiteral("B2"));

    ValueWriter expected(StreamKind::Memory);
    // The qualified call writes the base class's part alone. The record must be exactly that part
    // followed by the serial number as a string; anything added between them or after them fails
    // here.
    in.TIOInterface::writeToStream(expected);
    expected.WriteString(QStringLiteral("B2"));
    EXPECT_EQ(Record(in), expected.Data());
    TUIO88 loaded;
    Read(loaded, Record(in));
    EXPECT_EQ(loaded.preferredSerialNo, QStringLiteral("B2"));

    QTemporaryDir dir;
    IniFile ini(dir.filePath(QStringLiteral("HARDWARE.INI")), IniFile::Links::Followed);
    in.saveSettings(ini, QStringLiteral("1.UIO88-1"));
    EXPECT_EQ(ini.ReadSection(QStringLiteral("1.UIO88-1")),
              QStringList({"Name", "Device", "Prefered_SerialNo"}));
    EXPECT_EQ(ini.ReadString(QStringLiteral("1.UIO88-1"), QStringLiteral("Device"), {}),
              QStringLiteral("0002"));
    TUIO88 fromIni;
    fromIni.loadSettings(ini, QStringLiteral("1.UIO88-1"));
    EXPECT_EQ(fromIni.address, 2);
    EXPECT_EQ(fromIni.preferredSerialNo, QStringLiteral("B2"));
}

TEST_F(ElvUsbTest, Uad8OpensTheNthConverterAndReadsOneChannelPerAnswer) {
    FtdiDevices devices(kConverters);
    TUAD8 in;
    EXPECT_EQ(in.componentInputCount, 0);
    EXPECT_EQ(in.getOutputPinId(7), QStringLiteral("AD7"));
    in.address = 2;
    in.SimStart();
    const QStringList start = stub.TakeLog();
    // Unlike the UIO88, this interface opens by position in the whole list. Address 2 is the
    // second converter, but the foreign device ahead of it counts too, which gives index 2.
    EXPECT_EQ(CallsOf(start, "FT_Open"), QStringList{"FT_Open(2,&)"})
        << "the second converter, third in the list";
    EXPECT_EQ(start.mid(start.indexOf("FT_Open(2,&)") + 1),
              QStringList({"FT_SetBaudRate(#3,38400)", "FT_SetDataCharacteristics(#3,8,0,2)",
                           "FT_Write(#3,02 6B 2F 03)"}));
    ASSERT_TRUE(in.Opened());

    TIOPort& pins = *in.ports[0];
    // Channels 1 and 2, then 1234 mV on channel 3, one with line noise on channel 4.
    const char* answers[] = {
        "0230303130"
        "03",
        "0230303230"
        "03",
        "0231323334"
        "03",
        "0231324134"
        "03"};
    // A channel takes two steps, one to ask and one to read. The request holds the channel as an
    // ASCII digit, 0x33 for channel 3; the answer holds four ASCII digits in millivolts between 02
    // and 03, so 31 32 33 34 is 1234 mV, or 1.234 V on the pin.
    for (int channel = 1; channel <= 4; ++channel) {
        SCOPED_TRACE(channel);
        in.MachEsJetzt();
        EXPECT_EQ(Writes(stub.TakeLog()),
                  QStringList{QStringLiteral("FT_Write(#3,02 %1 03)").arg(0x30 + channel, 0, 16)});
        Answer(answers[channel - 1]);
        in.MachEsJetzt();
        // The channel moves on after the damaged fourth answer as well, so one disturbed channel
        // doesn't hold up the others.
        EXPECT_EQ(in.Channel(), channel + 1);
        stub.TakeLog();
    }
    EXPECT_DOUBLE_EQ(double(pins.pins[0]->value), 0.010);
    EXPECT_DOUBLE_EQ(double(pins.pins[1]->value), 0.020);
    EXPECT_DOUBLE_EQ(double(pins.pins[2]->value), 1.234);
    EXPECT_EQ(pins.pins[3]->value, 0.0L) << "a frame with a letter in its digits is dropped";
    // After channel 8 the first comes again.
    for (int channel = 5; channel <= 8; ++channel) {
        in.MachEsJetzt();
        Answer(
            "0230303030"
            "03");
        in.MachEsJetzt();
    }
    EXPECT_EQ(in.Channel(), 1);
    in.SimStop();
    EXPECT_EQ(CallsOf(stub.TakeLog(), "FT_Close"), QStringList{"FT_Close(#3)"});
}

TEST_F(ElvUsbTest, AnAnswerInPiecesIsJoinedAndAWrongFrameMovesOn) {
    FtdiDevices devices(kConverters);
    TUAD8 in;
    in.address = 1;
    in.SimStart();
    in.MachEsJetzt();
    Answer("023039");
    in.MachEsJetzt();
    EXPECT_EQ(in.Channel(), 1) << "three bytes are no answer yet";
    // The second request must not discard the three bytes already received: 02 30 39 and 30 39 03
    // join to the digits 0909, which is 0.909 V.
    in.MachEsJetzt();  // asked again
    Answer("303903");
    in.MachEsJetzt();
    EXPECT_EQ(in.Channel(), 2);
    EXPECT_DOUBLE_EQ(double(in.ports[0]->pins[0]->value), 0.909);
    in.MachEsJetzt();
    // Six bytes are a complete answer by length, so the frame is judged and dropped: channel 2
    // keeps 0 V and the turn passes to channel 3.
    Answer(
        "0331323334"
        "02");  // STX and ETX swapped
    in.MachEsJetzt();
    EXPECT_EQ(in.Channel(), 3);
    EXPECT_EQ(in.ports[0]->pins[1]->value, 0.0L);
    in.SimStop();
}

TEST_F(ElvUsbTest, WithoutTheLibraryBothModulesSaySoAndStayIdle) {
    FtdiDevices devices(kConverters);
    QTemporaryDir empty;
    StubFolderScope none(empty.path());
    for (const char* cls : {"TUAD8", "TUIO88"}) {
        SCOPED_TRACE(cls);
        std::unique_ptr<TIOInterface> in = ProgramInterfaces().Create(QString::fromLatin1(cls));
        EXPECT_TRUE(in->driverMissing());
        ScriptedDialog dialog;
        QStringList offered;
        Configure(
            *in, dialog,
            [&](PropertyPage& page) { offered = page.Get<TComboProp>(QStringLiteral("Gerät")).Items; }, mrOk);
        EXPECT_EQ(offered, QStringList{"Kein"});
        // With a device chosen, the start has a reason to want the library. The step between start
        // and stop adds no warning, hence three in total.
        in->address = 1;
        in->SimStart();
        in->MachEsJetzt();
        in->SimStop();
        EXPECT_FALSE(in->running);
        EXPECT_EQ(warnings.Take(), QStringList(3, in->name)) << "configuration, start and stop";
    }
}

TEST_F(ElvUsbTest, LineNoiseNeverStallsOrGrowsWithoutBound) {
    FtdiDevices devices("ELV USB-I/O-Interface|A1;ELV USB-AD-Wandler|S1");
    TUIO88 io;
    TUAD8 ad;
    io.address = 1;
    ad.address = 1;
    io.SimStart();
    ad.SimStart();
    // The fixed seed makes a failure repeatable. Both interfaces draw from the one FT_Read script,
    // so which of them gets a given byte depends on the order of their reads.
    std::mt19937 random(70);
    auto& inputs = dynamic_cast<TUIO88DInPort&>(*io.ports[1]);
    for (int step = 0; step < 400; ++step) {
        // Noise without the ETX that would end an answer, then and again an ETX.
        for (int k = 0; k < 7; ++k)
            stub.Script("FT_Read", double(step % 50 == 49 ? 0x03 : 0x04 + random() % 250));
        io.MachEsJetzt();
        ad.MachEsJetzt();
        ASSERT_LE(inputs.receiveText.size(), 65);
        ASSERT_GE(ad.Channel(), 1);
        ASSERT_LE(ad.Channel(), 8);
        stub.TakeLog();
    }
    io.SimStop();
    ad.SimStop();
}

TEST_F(ElvUsbTest, BothModulesTellTheLibraryTheirStartLoads) {
    for (const char* cls : {"TUIO88", "TUAD8"}) {
        std::unique_ptr<TIOInterface> in = ProgramInterfaces().Create(QString::fromLatin1(cls));
        ActiveContent told;
        in->DescribeActiveContent(told);
        ASSERT_EQ(told.Items().size(), 1u) << cls;
        EXPECT_EQ(told.Items()[0].Kind, ActiveKind::LoadsLibrary);
        EXPECT_EQ(told.Items()[0].Target, QDir(StubFolder()).filePath(QStringLiteral("libftd2xx.so")));
    }
    // Describing what a start would load must not load it, since the description is meant to come
    // before the run.
    EXPECT_FALSE(stub.Loaded());
}
