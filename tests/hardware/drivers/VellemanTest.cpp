// The three kits of one maker: the serial relay card on a pseudo-terminal mapped to COM 4, the
// USB board and the parallel-port board against the stand-ins of their libraries.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/services/props/PropertyRows.h"
#include "core/stream/ValueStream.h"
#include "hardware/TestInterface.h"
#include "hardware/drivers/DriverTestTools.h"
#include "hardware/drivers/PortTestTools.h"
#include "hardware/drivers/Velleman.h"
#include "hardware/serial/SerialTestTools.h"
#include "hardware/stubs/StubAccess.h"
#include "platform/IniFile.h"

namespace {

// ---------------------------------------------------------------- relay card

struct K8056Test : ::testing::Test {
    // Gives the test a COM number that leads to the slave end of the pseudo-terminal; what the
    // card sends is then read from `pty`.
    ComMapFolder folder;
    PtyPair pty;
    FakeClock clock;
    HardwareLanguage german{0};
    // Number of waits the card has made, counted by the OnWait handler, not by the clock.
    int waits = 0;
    // The port table and the current clock are global. The table is emptied before and after each
    // test so that no port is inherited, and the clock is unset in TearDown because it points into
    // this fixture.
    void SetUp() override {
        ClearSerialPortTable();
        folder.Map(4, pty.SlavePath());
        SetCurrentClock(&clock);
    }
    void TearDown() override {
        SetCurrentClock(nullptr);
        ClearSerialPortTable();
    }
    // Started on COM 4; every wait of the card counts its steps on the fake clock.
    void Start(TK8056& in) {
        in.SelectComPort(4);
        in.SimStart();
        // The card waits on the fake clock, which moves only when this handler moves it. At 10 ms
        // a call, a settling time of 400 ms comes to 40 waits.
        in.ports[0]->OnWait = [this] {
            ++waits;
            clock.AdvanceMs(10);
        };
    }
};

}  // namespace

// The last byte brings the sum to a multiple of 256: 0x0d + 0x01 + 0x42 + 0x80 is 0xD0, so 0x30
// completes 0x100. Relays are packed from the top, relay 1 being 0x80 and relay 8 being 0x01.
TEST(K8056Frame, TheFiveBytesAddUpToZero) {
    const struct {
        uint8_t address, relays;
        const char* hex;
    } cases[] = {
        {1, 0x80, "0d01428030"},  // relay 1 alone
        {1, 0x81, "0d0142812f"},  // relays 1 and 8
        {255, 0xFF, "0dff42ffb3"},
        {2, 0x00, "0d024200af"},
    };
    for (const auto& c : cases) {
        const std::array<uint8_t, 5> frame = K8056Frame(c.address, c.relays);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(frame.data()), 5).toHex(), QByteArray(c.hex));
    }
}

TEST_F(K8056Test, ARelayChangeSendsOneFrameAndLetsTheCardSettle400Ms) {
    TK8056 in;
    EXPECT_EQ(in.componentInputCount, 8);
    EXPECT_EQ(in.getInputPinId(7), QStringLiteral("R8"));
    EXPECT_EQ(in.helpContext, 37000);
    Start(in);
    const TCate& comm = *SerialPortTable[4];
    // BaudRate returns an index into the rates, not the rate itself; index 4 stands for 2400.
    EXPECT_EQ(comm.BaudRate(), 4) << "2400 Bd";
    EXPECT_EQ(comm.Databits(), 4);
    EXPECT_FALSE(comm.Multimeter);
    // The driver starts from the assumption that all relays are off, so a first step with low pins
    // has nothing to send.
    in.MachEsJetzt();  // all low, as the card has them
    EXPECT_EQ(waits, 0);
    in.setValue(0, 5.0L);  // relay 1
    in.MachEsJetzt();
    EXPECT_EQ(pty.Read().toHex(' '), QByteArray("0d 01 42 80 30"));
    EXPECT_EQ(waits, 40);
    in.MachEsJetzt();
    EXPECT_EQ(pty.Read(50), QByteArray());
    in.setValue(7, 5.0L);  // relay 8 as well
    in.MachEsJetzt();
    // A frame carries the state of all eight relays, not just the change: relay 1 is still on, so
    // the mask is 0x81 and the closing byte drops by one to 0x2f.
    EXPECT_EQ(pty.Read().toHex(' '), QByteArray("0d 01 42 81 2f"));
    // The card keeps its relays over a stop: the same state is not sent again.
    in.SimStop();
    // The last state sent has to survive the restart; resetting it would send the frame once more
    // and make the card settle again for nothing.
    in.SimStart();
    in.MachEsJetzt();
    EXPECT_EQ(pty.Read(50), QByteArray());
    in.SimStop();
}

TEST_F(K8056Test, AStopDuringTheSettlingEndsTheStep) {
    TK8056 in;
    Start(in);
    // Replaces the handler set by Start with one that stops the card from inside its own wait. The
    // step has to notice this after the third wait rather than run through all 40, and must still
    // clear `busy` on its way out.
    in.ports[0]->OnWait = [&] {
        ++waits;
        clock.AdvanceMs(10);
        if (waits == 3) in.SimStop();
    };
    in.setValue(2, 5.0L);
    in.MachEsJetzt();
    EXPECT_EQ(waits, 3);
    EXPECT_FALSE(in.ports[0]->busy);
}

// The address is held in one byte and 0 is not accepted, so values outside 1 to 255 move to the
// nearer end.
TEST_F(K8056Test, TheCardAddressIsClampedAndStandsBeforeTheRecord) {
    const struct {
        int typed, kept;
    } cases[] = {{0, 1}, {-5, 1}, {1, 1}, {7, 7}, {255, 255}, {256, 255}, {300, 255}};
    for (const auto& c : cases) {
        TK8056 in;
        in.SetKartenAdresse(c.typed);
        EXPECT_EQ(in.KartenAdresse(), c.kept) << c.typed;
    }
    TK8056 in;
    in.SetKartenAdresse(7);
    in.SelectComPort(4);
    // Builds the expected record by hand in its order: card address, the part of the base class,
    // COM number. A change in this order makes stored records unreadable.
    ValueWriter expected(StreamKind::Memory);
    expected.WriteInteger(7);
    // The qualified call writes the base part alone; an unqualified one would run the card's own
    // method and write the address twice.
    in.TSerialInterface::writeToStream(expected);
    expected.WriteInteger(4);
    const QByteArray record = Record(in);
    EXPECT_EQ(record, expected.Data());
    // `in` is still alive and has selected COM 4, so the shared table is emptied before a second
    // card takes the same port.
    ClearSerialPortTable();
    TK8056 loaded;
    Read(loaded, record);
    EXPECT_EQ(loaded.KartenAdresse(), 7);
    EXPECT_EQ(loaded.comNumber, 4);
    // The address goes to the card with the next change.
    Start(loaded);
    loaded.setValue(0, 5.0L);
    loaded.MachEsJetzt();
    // The loaded address is in the second byte and in the sum: 0x0d + 0x07 + 0x42 + 0x80 is 0xD6,
    // which 0x2a brings to 0x100.
    EXPECT_EQ(pty.Read().toHex(' '), QByteArray("0d 07 42 80 2a"));
    loaded.SimStop();
}

TEST_F(K8056Test, TheDialogTakesTheAddressAndWithoutComPortNothingIsSent) {
    TK8056 in;
    ScriptedDialog dialog;
    // The callback edits the page while the dialog is open, and closing with mrOk hands the value
    // to the card.
    Configure(
        in, dialog,
        [](PropertyPage& page) { page.Get<TSpinProp>(QStringLiteral("Adresse (Karte)")).SetValue(12); },
        mrOk);
    EXPECT_EQ(in.KartenAdresse(), 12);
    in.SimStart();  // COM 0
    in.setValue(0, 5.0L);
    in.MachEsJetzt();
    EXPECT_EQ(waits, 0);
    in.SimStop();
}

// ---------------------------------------------------------------- USB board

namespace {

struct K8055Test : ::testing::Test {
    HardwareLanguage german{0};
    StubFolderScope folder{StubFolder()};
    StubLibrary stub{VendorLibraryNamed("K8055D.dll"), StubFolder()};
    FakeClock clock;
    DriverWarnings warnings;
    // The stand-in's calls, each with the millisecond of the fake clock it came at.
    QStringList calls;
    void SetUp() override { SetCurrentClock(&clock); }
    void TearDown() override { SetCurrentClock(nullptr); }
    // Takes the new calls and stamps them with the present time, so it has to run before the clock
    // moves on.
    void Note() {
        for (const QString& line : stub.TakeLog())
            calls << QStringLiteral("%1 @%2").arg(line).arg(clock.TickCount());
    }
    // Each wait notes the calls before it and moves the clock by 1 ms.
    void Watch(TIOInterface& in) {
        // The driver waits on whichever port it is serving, so the handler goes onto all of them.
        for (const auto& port : in.ports)
            port->OnWait = [this] {
                Note();
                clock.AdvanceMs(1);
            };
    }
    // Runs one step and returns its calls. The Note after the step gathers calls made since the
    // last wait, which no handler has seen.
    QStringList Step(TIOInterface& in) {
        calls.clear();
        in.MachEsJetzt();
        Note();
        return calls;
    }
};

}  // namespace

TEST_F(K8055Test, EachCallOfAStepIsFollowedBy10Ms) {
    TK8055 in;
    // The twelve inputs are AO1 and AO2 at 0 and 1, DO1 to DO8 at 2 to 9, and the two counter
    // resets at 10 and 11.
    EXPECT_EQ(in.componentInputCount, 12);
    EXPECT_EQ(in.componentOutputCount(), 9);
    EXPECT_EQ(in.getInputPinId(11), QStringLiteral("/RC2"));
    EXPECT_EQ(in.getInputPinName(10), QStringLiteral("Reset Zähler1"));
    in.address = 2;
    in.applyAddress();
    in.SimStart();
    // Taking the log here keeps the opening call out of the first step's list.
    EXPECT_EQ(stub.TakeLog(), QStringList{"OpenDevice(2)"});
    Watch(in);
    // The first step writes both outputs; the counter controls are low as they were.
    EXPECT_EQ(Step(in),
              QStringList({"ReadAllAnalog(&,&) @0", "ReadAllDigital() @10", "OutputAllAnalog(0,0) @20",
                           "WriteAllDigital(0) @30", "ReadCounter(1) @40", "ReadCounter(2) @40"}));
    // Six calls but five waits: the two counter reads share one, hence 50 ms. The next step leaves
    // out both writes and takes 30 ms.
    EXPECT_EQ(clock.TickCount(), 50u);
    // Unchanged outputs: three calls, each followed by its wait.
    EXPECT_EQ(Step(in), QStringList({"ReadAllAnalog(&,&) @50", "ReadAllDigital() @60", "ReadCounter(1) @70",
                                     "ReadCounter(2) @70"}));
    EXPECT_EQ(clock.TickCount(), 80u);
    in.SimStop();
    EXPECT_EQ(stub.TakeLog(), QStringList{"CloseDevice()"});
    EXPECT_TRUE(warnings.captions.isEmpty());
}

TEST_F(K8055Test, ReadingsWritesAndACounterResetOnARisingLevel) {
    TK8055 in;
    in.SimStart();
    Watch(in);
    stub.TakeLog();
    // Scripted results are used up in order, and ReadAllAnalog fetches two: 51 of 255 on a 5 V
    // range is 1.0, and 255 is 5.0.
    stub.Script("ReadAllAnalog", 51);
    stub.Script("ReadAllAnalog", 255);
    stub.Script("ReadAllDigital", 0x3F);  // a sixth bit the board does not have
    stub.Script("ReadCounter", 1234);
    // 70000 does not fit into 16 bits, so the expectation below would fail if the counter were cut
    // to a word.
    stub.Script("ReadCounter", 70000);
    // The way out uses the same scale as the way in: 1.0 of 5 V becomes 51.
    in.setValue(0, 1.0L);   // AO1
    // Index 3 is the second digital output, bit 1, so the board gets the value 2.
    in.setValue(3, 5.0L);   // DO2
    in.setValue(10, 5.0L);  // /RC1 rises
    const QStringList first = Step(in);
    EXPECT_EQ(CallsOf(first, "OutputAllAnalog"), QStringList{"OutputAllAnalog(51,0) @20"});
    EXPECT_EQ(CallsOf(first, "WriteAllDigital"), QStringList{"WriteAllDigital(2) @30"});
    EXPECT_EQ(CallsOf(first, "ResetCounter"), QStringList{"ResetCounter(1) @50"});
    const TIOPort& analog = PortNamed(in, QStringLiteral("Analogeingänge"));
    EXPECT_DOUBLE_EQ(double(analog.pins[0]->value), 1.0);
    EXPECT_DOUBLE_EQ(double(analog.pins[1]->value), 5.0);
    EXPECT_EQ(PortNamed(in, QStringLiteral("Digitaleingänge")).pinsToWord16(), 0x1F);
    const TIOPort& counters = PortNamed(in, QStringLiteral("Zähler"));
    EXPECT_EQ(counters.pins[0]->value, 1234.0L) << "a plain number";
    EXPECT_EQ(counters.pins[1]->value, 70000.0L);
    // Held high, then falling: no further reset.
    QStringList later = Step(in);
    in.setValue(10, 0.0L);
    later += Step(in);
    EXPECT_TRUE(CallsOf(later, "ResetCounter").isEmpty());
    // A new run writes the outputs again.
    in.SimStop();
    // Unlike the relay card, this board forgets at a start what it last wrote, so unchanged levels
    // go out once more.
    in.SimStart();
    const QStringList again = Step(in);
    EXPECT_EQ(CallsOf(again, "OutputAllAnalog").size(), 1);
    EXPECT_EQ(CallsOf(again, "WriteAllDigital").size(), 1);
    in.SimStop();
}

TEST_F(K8055Test, WithoutTheLibraryTheBoardDoesNotStartAndSaysNothing) {
    QTemporaryDir empty;
    // The inner scope hides the fixture's stub folder, so the library is looked up in an empty
    // one.
    StubFolderScope none(empty.path());
    TK8055 in;
    EXPECT_TRUE(in.driverMissing());
    in.SimStart();
    EXPECT_FALSE(in.running);
    in.MachEsJetzt();
    in.SimStop();
    EXPECT_TRUE(warnings.captions.isEmpty());
    // The dialog opens and says why the board will not run.
    ScriptedDialog dialog;
    // The page exists only while the dialog is open, so the search result is carried out of the
    // callback in this flag.
    bool told = false;
    Configure(
        in, dialog,
        [&](PropertyPage& page) {
            page.Get<TSpinProp>(QStringLiteral("Adresse [0..3]")).SetValue(3);
            told = page.Find(DriverMissingText(&VendorLibraryNamed("K8055D.dll"))) != nullptr;
        },
        mrOk);
    EXPECT_TRUE(told);
    // The address can be set without the library, so a configuration can be prepared before the
    // library is there.
    EXPECT_EQ(in.address, 3);
}

TEST_F(K8055Test, WithoutItsOwnFileTheBoardRunsOnTheLinuxLibraryOfTheSameFunctions) {
    const QString folder = StubVariantFolder("linux_name");
    StubFolderScope linuxName(folder);
    // The third argument names the file to attach to, since this folder holds the library under
    // its other name.
    StubLibrary board{VendorLibraryNamed("K8055D.dll"), folder, "libk8055.so"};
    EXPECT_EQ(VendorLibraryNamed("K8055D.dll").FoundFile(), QDir(folder).filePath(QStringLiteral("libk8055.so")));
    TK8055 in;
    EXPECT_FALSE(in.driverMissing());
    in.address = 1;
    in.applyAddress();
    in.SimStart();
    ASSERT_TRUE(in.running);
    // No calls are stamped here; the handler just keeps the clock moving so that the driver's
    // waits come to an end.
    for (const auto& port : in.ports) port->OnWait = [this] { clock.AdvanceMs(1); };
    board.Script("ReadAllAnalog", 51);
    in.MachEsJetzt();
    EXPECT_DOUBLE_EQ(double(PortNamed(in, QStringLiteral("Analogeingänge")).pins[0]->value), 1.0);
    in.SimStop();
    const QStringList log = board.TakeLog();
    ASSERT_FALSE(log.isEmpty());
    EXPECT_EQ(log.front(), QStringLiteral("OpenDevice(1)"));
    EXPECT_EQ(log.back(), QStringLiteral("CloseDevice()"));
}

TEST_F(K8055Test, TheDeviceKeyHoldsTheAddress) {
    QTemporaryDir dir;
    IniFile ini(dir.filePath(QStringLiteral("HARDWARE.INI")), IniFile::Links::Followed);
    TK8055 in;
    in.address = 3;
    in.saveSettings(ini, QStringLiteral("1.UIO1"));
    // The address is stored as four digits with leading zeros, whereas the parallel-port board
    // below writes two.
    EXPECT_EQ(ini.ReadString(QStringLiteral("1.UIO1"), QStringLiteral("Device"), {}), QStringLiteral("0003"));
    TK8055 loaded;
    loaded.loadSettings(ini, QStringLiteral("1.UIO1"));
    EXPECT_EQ(loaded.address, 3);
}

// ---------------------------------------------------------------- parallel-port board

namespace {

struct K8000Test : ::testing::Test {
    HardwareLanguage german{0};
    StubFolderScope folder{StubFolder()};
    StubLibrary stub{VendorLibraryNamed("K8D.dll"), StubFolder()};
    FakeClock clock;
    LoggedPorts ports;
    DriverWarnings warnings;
    void SetUp() override {
        SetCurrentClock(&clock);
        clock.AdvanceMs(1000);
    }
    void TearDown() override { SetCurrentClock(nullptr); }
    // The board ignores a step that comes less than 100 ms after the last one it carried out, so
    // the default advance is just enough for the step to count.
    QStringList Step(TIOInterface& in, int afterMs = 100) {
        clock.AdvanceMs(afterMs);
        in.MachEsJetzt();
        return stub.TakeLog();
    }
};

}  // namespace

TEST_F(K8000Test, Card2OnLpt2) {
    TK8000 in;
    // The inputs are IO1 to IO16 at 0 to 15, DAC1 to DAC8 at 16 to 23 and DA1 at 24.
    EXPECT_EQ(in.componentInputCount, 25);
    EXPECT_EQ(in.componentOutputCount(), 20);
    // The high hex digit is the card and the low one the entry of the port choice, both counted
    // from 0. So 0x21 is card 2 on the second entry, LPT2.
    in.address = 0x21;
    in.applyAddress();
    QTemporaryDir dir;
    IniFile ini(dir.filePath(QStringLiteral("HARDWARE.INI")), IniFile::Links::Followed);
    in.saveSettings(ini, QStringLiteral("1.K8000-1"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("1.K8000-1"), QStringLiteral("Device"), {}),
              QStringLiteral("21"));
    TK8000 loaded;
    loaded.loadSettings(ini, QStringLiteral("1.K8000-1"));
    EXPECT_EQ(loaded.address, 0x21);

    in.SimStart();
    EXPECT_EQ(stub.TakeLog(),
              QStringList({"Start_K8000()", "SelectI2CprinterPort(2)", "ConfigAllIOasOutput()"}));
    // The start has to open the port range of the chosen printer port and leave the others closed:
    // 0x278 to 0x27A here, not 0x378.
    EXPECT_TRUE(NT40().PortUsable(0x278));
    EXPECT_TRUE(NT40().PortUsable(0x27A));
    EXPECT_FALSE(NT40().PortUsable(0x27B)) << "out of the parallel-port device's reach";
    EXPECT_FALSE(NT40().PortUsable(0x378));
    in.setValue(0, 5.0L);    // IO1
    in.setValue(15, 5.0L);   // IO16
    in.setValue(18, 10.0L);  // DAC3
    in.setValue(24, 2.55L);  // DA1
    // Just the low eight bits of a chip count: 0x1A5 gives 0xA5, and the second chip's 0x03
    // becomes the high byte of 0x03A5.
    stub.Script("ReadIOchip", 0x1A5);
    stub.Script("ReadIOchip", 0x03);
    stub.Script("ReadADchannel", 51);
    // The channel numbers follow from card 2: IO chips 2*2 and 2*2+1, AD channels from 4*2+1, DAC3
    // at 8*2+3 and DA1 at 2+1. 10.0 V is the DAC's top step 63, and 2.55 V is 255 on the DA
    // output. The DACs left at 0 are not sent.
    EXPECT_EQ(Step(in),
              QStringList({"IOoutput(4,1)", "IOoutput(5,128)", "ReadIOchip(4)", "ReadIOchip(5)",
                           "ReadADchannel(9)", "ReadADchannel(10)", "ReadADchannel(11)", "ReadADchannel(12)",
                           "OutputDACchannel(19,63)", "OutputDAchannel(3,255)"}));
    EXPECT_EQ(PortNamed(in, QStringLiteral("Digitaleingänge")).pinsToWord16(), 0x03A5);
    EXPECT_DOUBLE_EQ(double(PortNamed(in, QStringLiteral("Analogeingänge")).pins[0]->value), 1.0);
    // Closer than 100 ms: nothing; then only the high byte that changed.
    EXPECT_EQ(Step(in, 99), QStringList());
    in.setValue(14, 5.0L);  // IO15
    // The refused step did not restart the interval, so 99 ms and 1 ms add up to the required 100.
    // IO15 is bit 6 of the high byte: 128 + 64 is 192, and the unchanged low byte is not sent.
    EXPECT_EQ(CallsOf(Step(in, 1), "IOoutput"), QStringList{"IOoutput(5,192)"});
    in.SimStop();
    EXPECT_EQ(stub.TakeLog(), QStringList{"Stop_K8000()"});
}

TEST_F(K8000Test, ThePortChoiceSelectsThePrinterPortAndAllHighOutputsSendNothingAtFirst) {
    const struct {
        uint16_t address;
        const char* select;
        uint16_t base;
    } cases[] = {{0x00, "SelectI2CprinterPort(1)", 0x378},
                 {0x31, "SelectI2CprinterPort(2)", 0x278},
                 {0x12, "SelectI2CprinterPort(0)", 0x3BC}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.select);
        TK8000 in;
        in.address = c.address;
        in.applyAddress();
        // The driver takes all outputs as high after the start, so sixteen high pins match that
        // state and no IOoutput follows.
        for (int i = 0; i < 16; ++i) in.setValue(i, 5.0L);
        in.SimStart();
        EXPECT_EQ(CallsOf(stub.TakeLog(), "SelectI2CprinterPort"), QStringList{c.select});
        EXPECT_TRUE(NT40().PortUsable(c.base));
        EXPECT_TRUE(CallsOf(Step(in), "IOoutput").isEmpty());
        in.SimStop();
        // Drops the stop call so that the next case begins with an empty log.
        stub.TakeLog();
    }
}

TEST_F(K8000Test, TheDialogPacksCardAndPortAndWithoutTheLibraryTheBoardIdles) {
    TK8000 in;
    ScriptedDialog dialog;
    Configure(
        in, dialog,
        [](PropertyPage& page) {
            page.Get<TComboProp>(QStringLiteral("Port [LPT]")).SetItemIndex(2);
            page.Get<TComboProp>(QStringLiteral("Karte")).SetItemIndex(3);
        },
        mrOk);
    // Port entry 2 goes into the low digit and card entry 3 into the high one.
    EXPECT_EQ(in.address, 0x32);

    QTemporaryDir empty;
    // The library disappears after the dialog, so the start is the first to miss it. Here it warns
    // with the board's name, while the USB board stays silent.
    StubFolderScope none(empty.path());
    EXPECT_TRUE(in.driverMissing());
    in.SimStart();
    EXPECT_EQ(warnings.Take(), QStringList{"Velleman K8000"});
    EXPECT_FALSE(in.running);
    in.MachEsJetzt();
    in.SimStop();
}

TEST(VellemanLibraries, TheBoardsTellTheLibraryTheirStartLoadsTheRelayCardNone) {
    StubFolderScope folder(StubFolder());
    const struct {
        const char* cls;
        // Null marks a board that loads no library and therefore has nothing to report.
        const char* file;
    } cases[] = {{"TK8055", "libk8055d.so"}, {"TK8000", "libk8d.so"}, {"TK8056", nullptr}};
    for (const auto& c : cases) {
        std::unique_ptr<TIOInterface> in = ProgramInterfaces().Create(QString::fromLatin1(c.cls));
        ActiveContent told;
        in->DescribeActiveContent(told);
        if (!c.file) {
            EXPECT_TRUE(told.Items().empty()) << c.cls;
            continue;
        }
        ASSERT_EQ(told.Items().size(), 1u) << c.cls;
        EXPECT_EQ(told.Items()[0].Target, QDir(StubFolder()).filePath(QString::fromLatin1(c.file)));
        // Describing the library must not load it: the path is found by looking in the folder
        // alone.
        EXPECT_FALSE(
            VendorLibraryNamed(c.cls == QLatin1String("TK8055") ? "K8055D.dll" : "K8D.dll").Loaded());
    }
    // This test has no fixture to empty the shared port table, so it does so itself.
    ClearSerialPortTable();
}
