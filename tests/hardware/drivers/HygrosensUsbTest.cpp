// The maker's three USB cards against stand-ins of their libraries: the card search before a
// run, the 100 ms pacing, the exchanged bytes and buffers, the converter's modes and control
// byte, the dialog's live mode change and the records.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/TrustDialog.h"
#include "core/sheet/ActiveContent.h"
#include "core/stream/ValueStream.h"
#include "hardware/TestInterface.h"
#include "hardware/drivers/DriverTestTools.h"
#include "hardware/drivers/HygrosensUsb.h"
#include "hardware/stubs/StubAccess.h"
#include "platform/IniFile.h"

namespace {

struct HygrosensUsbTest : ::testing::Test {
    // The clock is installed for the whole process. The constructor's body runs once the member
    // exists and the destructor's body before it is destroyed, so the global pointer doesn't
    // outlive the clock it points to.
    HygrosensUsbTest() { SetCurrentClock(&clock); }
    ~HygrosensUsbTest() override { SetCurrentClock(nullptr); }

    HardwareLanguage language{0};
    StubFolderScope folder{StubFolder()};
    FakeClock clock;
    DriverWarnings warnings;

    // Card 3 (device 2 of the stand-in) found and started.
    static void Start(THygrosensUsbCard& in, const StubLibrary& stub) {
        in.address = 3;
        in.rescanDevices();
        in.SimStart();
        // Drops the calls of search and start, so that the first Step returns nothing but its own.
        stub.TakeLog();
    }
    QStringList Step(TIOInterface& in, const StubLibrary& stub, int ms = 0) {
        // The time passes before the step, so `ms` is the time since the step before it; 0 makes
        // another step at the same tick.
        clock.AdvanceMs(ms);
        in.MachEsJetzt();
        return stub.TakeLog();
    }
};

std::unique_ptr<THygrosensUsbCard> Make(const char* cls) {
    if (QLatin1String(cls) == QLatin1String("THT_USB_REL")) return std::make_unique<THT_USB_REL>();
    if (QLatin1String(cls) == QLatin1String("THT_USB_32In32Out"))
        return std::make_unique<THT_USB_32In32Out>();
    // A name other than the two above ends here, so a further card class needs its own branch.
    return std::make_unique<THT_USB_8841>();
}

QStringList Ids(const TIOPort& port) {
    QStringList ids;
    for (const auto& pin : port.pins) ids << pin->id;
    return ids;
}

struct CardCase {
    const char* cls;
    const char* library;
    // Whether SimStop closes the device. The THT_USB_8841 leaves it open, and the test below
    // expects no call at its stop.
    bool closesAtStop;
};
const CardCase kCards[] = {
    {"THT_USB_REL", "USB8IO.DLL", true},
    {"THT_USB_32In32Out", "USB32IO.DLL", true},
    {"THT_USB_8841", "USB8IOADD.DLL", false},
};

}  // namespace

TEST_F(HygrosensUsbTest, EachCardIsFoundByItsNumberBeforeEveryRunAndAMissingCardStaysSilent) {
    for (const CardCase& c : kCards) {
        SCOPED_TRACE(c.cls);
        const StubLibrary stub(VendorLibraryNamed(c.library), StubFolder());
        std::unique_ptr<THygrosensUsbCard> in = Make(c.cls);
        EXPECT_FALSE(stub.Loaded());  // a new card loads nothing
        in->address = 3;
        in->rescanDevices();
        // The search stops at the first device that answers with the wanted number; here card 3 is
        // device 2, so later devices aren't asked.
        EXPECT_EQ(in->device(), 2);
        // Devices 0 and 1 answer another card; each device that answered is closed again.
        EXPECT_EQ(stub.TakeLog(),
                  QStringList({"OpenDevice(0,EZUSB,0,0)", "GetDeviceError(0)", "CloseDevice(0)",
                               "OpenDevice(1,EZUSB,0,0)", "GetDeviceError(1)", "CloseDevice(1)",
                               "OpenDevice(2,EZUSB,0,0)", "GetDeviceError(2)", "CloseDevice(2)"}));
        in->SimStart();
        // The search closed the device it found, so the start has to open it again before it can
        // enable it.
        EXPECT_EQ(stub.TakeLog(), QStringList({"OpenDevice(2,EZUSB,0,0)", "SetDeviceEnabled(2,1)"}));
        in->SimStop();
        EXPECT_EQ(stub.TakeLog(), c.closesAtStop ? QStringList{"CloseDevice(2)"} : QStringList());

        // Card 4 is not plugged in: all 32 devices are asked, only those without an error are
        // closed, and the run exchanges nothing.
        in->address = 4;
        in->rescanDevices();
        EXPECT_EQ(in->device(), kHtNotFound);
        const QStringList search = stub.TakeLog();
        EXPECT_EQ(CallsOf(search, "OpenDevice").size(), 32);
        EXPECT_EQ(CallsOf(search, "CloseDevice").size(), 3);
        SetEveryPin(*in, 5.0L);
        in->SimStart();
        for (int i = 0; i < 4; ++i) Step(*in, stub, 150);
        in->SimStop();
        EXPECT_EQ(stub.TakeLog(), QStringList());
        EXPECT_EQ(warnings.Take(), QStringList());
    }
}

TEST_F(HygrosensUsbTest, WithoutTheLibrariesNothingIsSaidAndNothingRunsAsTheQuestionBeforeARunTells) {
    QTemporaryDir empty;
    StubFolderScope none(empty.path());
    for (const CardCase& c : kCards) {
        SCOPED_TRACE(c.cls);
        std::unique_ptr<THygrosensUsbCard> in = Make(c.cls);
        EXPECT_TRUE(in->driverMissing());
        // The question before a project first runs tells what the run will do: nothing, and
        // without a word.
        ActiveContent told;
        told.SetComponent(QStringLiteral("MAIN.HW1"));
        in->DescribeActiveContent(told);
        const QStringList lines = ActiveContentLines(told.Items());
        // Must stop the test here if it fails, because the next check reads lines[0].
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines[0].endsWith(QStringLiteral(
            " (nicht installiert: die Karte wird dann nicht gefunden und bleibt ohne Meldung untätig)")))
            << lines[0].toStdString();
        ScriptedDialog dialog;
        EXPECT_EQ(Configure(
                      *in, dialog,
                      [&](PropertyPage& page) {
                          // The dialog says why, naming the card's library.
                          EXPECT_TRUE(page.Find(DriverMissingText(&USB8IOLibrary())) ||
                                      page.Find(DriverMissingText(&USB32IOLibrary())) ||
                                      page.Find(DriverMissingText(&VendorLibraryNamed("USB8IOADD.DLL"))));
                      },
                      mrOk),
                  mrOk);
        in->rescanDevices();
        EXPECT_EQ(in->device(), kHtNotFound);
        // 3 V on inputs and outputs alike serves as a mark: if the run read anything into a pin,
        // the value would no longer be there afterwards. The 150 ms below put the step past the
        // pacing, so that isn't what keeps the card idle.
        SetEveryPin(*in, 3.0L);
        in->SimStart();
        clock.AdvanceMs(150);
        in->MachEsJetzt();
        in->SimStop();
        for (const auto& port : in->ports)
            for (const auto& pin : port->pins) EXPECT_EQ(pin->value, 3.0L);
    }
    EXPECT_EQ(warnings.Take(), QStringList());
}

TEST_F(HygrosensUsbTest, TheRelayByteIsExchangedAtMostEveryHundredMillisecondsAndItsAnswerShowsOnTheInputs) {
    const StubLibrary stub(USB8IOLibrary(), StubFolder());
    THT_USB_REL in;
    ASSERT_EQ(Ids(*in.ports[0]), QStringList({"R1", "R2", "R3", "R4", "R5", "R6", "R7", "R8"}));
    EXPECT_EQ(in.ports[0]->pins[0]->description, QStringLiteral("Relais 1"));
    EXPECT_EQ(Ids(*in.ports[1]).front(), QStringLiteral("DI0"));
    EXPECT_EQ(in.ports[1]->pins[7]->description, QStringLiteral("Digital IN 7"));
    clock.AdvanceMs(1000);
    Start(in, stub);
    // R1 and R8 are bits 0 and 7 of the output byte, which gives 0x01 + 0x80 = 0x81. PB_ReadByte
    // carries that byte out and brings the inputs back in the same call.
    in.ports[0]->pins[0]->value = 5.0L;
    in.ports[0]->pins[7]->value = 5.0L;
    // The scripted answer differs from the byte sent, which shows that the inputs come from the
    // answer and not from the outputs.
    stub.Script("PB_ReadByte", 0x42);
    EXPECT_EQ(Step(in, stub, 101), QStringList{"PB_ReadByte(2,0x81)"});
    EXPECT_EQ(in.ports[1]->pinsToWord16(), 0x42);
    EXPECT_EQ(Step(in, stub, 100), QStringList());  // not more than 100 ms
    EXPECT_EQ(Step(in, stub, 1), QStringList{"PB_ReadByte(2,0x81)"});
    EXPECT_EQ(in.ports[1]->pinsToWord16(), 0x81);  // the stand-in's answer: the outputs

    // A tick count that ran over starts the pacing again from there.
    clock.AdvanceMs(int64_t(uint32_t(-1)) - clock.TickCount() - 10);
    EXPECT_EQ(Step(in, stub, 0), QStringList{"PB_ReadByte(2,0x81)"});
    EXPECT_EQ(Step(in, stub, 50), QStringList());  // the count ran over: the stamp moves back
    EXPECT_EQ(Step(in, stub, 100), QStringList());
    EXPECT_EQ(Step(in, stub, 1), QStringList{"PB_ReadByte(2,0x81)"});
    in.SimStop();
}

TEST_F(HygrosensUsbTest, TheIn32Out32SendsSixBytesAndReadsFourOnePortPerStep) {
    const StubLibrary stub(USB32IOLibrary(), StubFolder());
    THT_USB_32In32Out in;
    // The outputs are numbered from 1 and the inputs from 0, so pin 16 is DO17 while pin 31 is
    // DI31.
    EXPECT_EQ(in.ports[0]->pins[16]->id, QStringLiteral("DO17"));
    EXPECT_EQ(in.ports[0]->pins[16]->description, QStringLiteral("OUT 17"));
    EXPECT_EQ(in.ports[1]->pins[31]->id, QStringLiteral("DI31"));
    EXPECT_EQ(in.componentInputCount, 32);
    Start(in, stub);
    in.ports[0]->pins[16]->value = 5.0L;
    // The start stamped both ports: nothing for 100 ms.
    EXPECT_EQ(Step(in, stub, 100), QStringList());
    // The ports take turns, and the turn passes on even when the port wasn't due. The two silent
    // steps at 100 ms thus bring the turn back to the outputs for the step at 101 ms.
    EXPECT_EQ(Step(in, stub, 0), QStringList());
    EXPECT_EQ(Step(in, stub, 1), QStringList{"PB_WriteBlockInc(2,0,00 00 01 00 00 00,6)"});
    EXPECT_EQ(Step(in, stub, 0), QStringList{"PB_ReadBlockInc(2,0,4)"});
    EXPECT_EQ(in.ports[1]->pinsToWord32(), 0x10000u);
    stub.Script("PB_ReadBlockInc", 0x80010001);
    EXPECT_EQ(Step(in, stub, 0), QStringList());  // the outputs' turn, but not due
    // Each port has its own stamp. The outputs are due by now too, but it is the inputs' turn, so
    // the step makes the read alone.
    EXPECT_EQ(Step(in, stub, 101), QStringList{"PB_ReadBlockInc(2,0,4)"});
    EXPECT_EQ(in.ports[1]->pinsToWord32(), 0x80010001u);
    in.SimStop();
}

TEST_F(HygrosensUsbTest, TheConverterReadsEachModeAndSendsItsControlByteWithTheAnalogueOutput) {
    const StubLibrary stub(VendorLibraryNamed("USB8IOADD.DLL"), StubFolder());
    const struct {
        int mode;
        QStringList ids;
        QList<int> bytes;  // after the skipped first one
        QList<Extended> values;
        const char* write;  // DA at 1.25 V
    } cases[] = {
        {0,
         {"AD0", "AD1", "AD2", "AD3"},
         {0x80, 0x00, 0x7F, 0xFF},
         {128, 0, 127, 255},
         "I2C_WriteBlock(2,0x90,44 80,2)"},
        {1, {"AD03", "AD13", "AD23"}, {0x80, 0x00, 0x7F}, {-128, 0, 127}, "I2C_WriteBlock(2,0x90,54 80,2)"},
        {2, {"AD0", "AD1", "AD23"}, {0x80, 0x00, 0x7F}, {128, 0, 127}, "I2C_WriteBlock(2,0x90,64 80,2)"},
        {3, {"AD01", "AD23"}, {0x80, 0x00}, {-128, 0}, "I2C_WriteBlock(2,0x90,74 80,2)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        THT_USB_8841 in;
        in.analogueInputs().setMode(c.mode);
        // The pin list has to be rebuilt after the mode is set, since the mode decides the number
        // and the names of the pins: four in mode 0, two in mode 3.
        in.rebuildPinList();
        ASSERT_EQ(Ids(in.analogueInputs()), c.ids);
        // Eight digital outputs and one analogue output, whatever the mode of the analogue inputs.
        EXPECT_EQ(in.componentInputCount, 9);
        Start(in, stub);
        in.ports[3]->pins[0]->value = 1.25L;
        // The first byte of a block is no channel's value, so the driver asks for one byte more
        // than it has pins. As 0x33 is 51, a value no case expects, a driver that failed to skip
        // it would be noticed.
        stub.Script("I2C_ReadBlock", 0x33);
        for (int b : c.bytes) stub.Script("I2C_ReadBlock", b);
        // One step covers the digital exchange, the analogue read and the analogue write, unlike
        // the IN32-OUT32 with its one port per step.
        const QStringList step = Step(in, stub, 101);
        EXPECT_EQ(CallsOf(step, "I2C_ReadBlock"),
                  QStringList{QStringLiteral("I2C_ReadBlock(2,0x90,%1)").arg(c.ids.size() + 1)});
        EXPECT_EQ(CallsOf(step, "I2C_WriteBlock"), QStringList{c.write});
        EXPECT_EQ(CallsOf(step, "PB_ReadByte"), QStringList{"PB_ReadByte(2,0x00)"});
        for (qsizetype k = 0; k < c.values.size(); ++k)
            EXPECT_EQ(in.analogueInputs().pins[size_t(k)]->value, c.values[k]) << k;
        in.SimStop();
    }
}

TEST_F(HygrosensUsbTest, TheModeComboRebuildsTheInputsAtOnceAndKeepsEditedRangesOtherwise) {
    ScriptedDialog dialog;
    THT_USB_8841 in;
    in.analogueInputs().pins[0]->maxValue = 5.0L;  // a range the user edited
    ASSERT_EQ(Configure(
                  in, dialog,
                  [&](PropertyPage& page) {
                      auto& spin = page.Get<TSpinProp>(QStringLiteral("Karte # [0..31]"));
                      // Only the card number changes here. Pressing OK with the mode as it was
                      // must not rebuild the inputs, because that would lose the edited maximum of
                      // 5.
                      spin.SetValue(7);
                      EXPECT_EQ(page.Get<TComboProp>(QStringLiteral("Modus")).ItemIndex, 0);
                  },
                  mrOk),
              mrOk);
    EXPECT_EQ(in.address, 7);
    EXPECT_EQ(in.analogueInputs().pins[0]->maxValue, 5.0L);

    ASSERT_EQ(Configure(
                  in, dialog,
                  [&](PropertyPage& page) {
                      auto& mode = page.Get<TComboProp>(QStringLiteral("Modus"));
                      mode.SetItemIndex(3);
                      // The handler is called by hand to act as the user's choice would. It
                      // changes the interface while the dialog is still open, which the checks
                      // inside this callback rely on.
                      if (mode.OnChange) mode.OnChange(mode);
                      EXPECT_EQ(Ids(in.analogueInputs()), QStringList({"AD01", "AD23"}));
                      EXPECT_EQ(in.componentOutputCount(), 8 + 2);
                  },
                  mrCancel),
              mrCancel);
    // Cancelling has to bring back more than the mode: the pins were replaced during the dialog,
    // so the edited maximum must be restored with them.
    EXPECT_EQ(Ids(in.analogueInputs()), QStringList({"AD0", "AD1", "AD2", "AD3"}));
    EXPECT_EQ(in.analogueInputs().mode(), 0);
    EXPECT_EQ(in.analogueInputs().pins[0]->maxValue, 5.0L);

    ASSERT_EQ(Configure(
                  in, dialog,
                  [&](PropertyPage& page) {
                      auto& mode = page.Get<TComboProp>(QStringLiteral("Modus"));
                      mode.SetItemIndex(2);
                      if (mode.OnChange) mode.OnChange(mode);
                  },
                  mrOk),
              mrOk);
    EXPECT_EQ(in.analogueInputs().mode(), 2);
    EXPECT_EQ(Ids(in.analogueInputs()), QStringList({"AD0", "AD1", "AD23"}));
    // AD23 is a pair in mode 2 and its byte is signed, so its range starts at -128.
    EXPECT_EQ(in.analogueInputs().pins[2]->minValue, -128.0L);
    EXPECT_EQ(in.analogueInputs().pins[2]->userBytes[0], 1);

    // The record carries the mode after the interface record; its pins must be the mode's.
    THT_USB_8841 copy;
    Read(copy, Record(in));
    EXPECT_EQ(copy.analogueInputs().mode(), 2);
    EXPECT_EQ(Ids(copy.analogueInputs()), QStringList({"AD0", "AD1", "AD23"}));
    // Mode 4 lies outside 0 to 3. Mode 3 is valid in itself, but the interface record before it
    // holds the three pins of mode 2 where mode 3 has two. Both must be refused, or pins and mode
    // would no longer match.
    for (const int mode : {4, 3}) {
        ValueWriter w(StreamKind::Memory);
        in.TIOInterface::writeToStream(w);
        w.WriteInteger(mode);
        ValueReader r(w.Data(), StreamKind::Memory, kFormatVersion);
        EXPECT_THROW(copy.readFromStream(r), StreamError) << mode;
    }
}

TEST_F(HygrosensUsbTest, ThePrefixesNamesAndKeysOfTheCards) {
    const struct {
        const char* cls;
        const char* praefix;
        const char* bibo;
        const char* caption;
        int help;
        int inputs;
        const char* english;
    } cases[] = {
        {"THT_USB_REL", "USBREL-", "HYGROSENS\rREL8HC-IN8-USB", "REL8HC-IN8-USB", 37000, 8, "USB relay card"},
        {"THT_USB_32In32Out", "USB32-", "HYGROSENS\rIN32-OUT32", "HYGROSENS USB IN32-OUT32", 35500, 32,
         "USB IN32-OUT32"},
        {"THT_USB_8841", "HSADDA-", "HYGROSENS\rOUT8-IN8-AD4-DA", "HYGROSENS OUT8-IN8-AD4-DA", 35500, 9,
         "OUT8-IN8-AD4-DA"},
    };
    QTemporaryDir dir;
    IniFile ini(dir.filePath(QStringLiteral("HARDWARE.INI")), IniFile::Links::Followed);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cls);
        std::unique_ptr<THygrosensUsbCard> in = Make(c.cls);
        EXPECT_EQ(in->Praefix(), QString::fromLatin1(c.praefix));
        EXPECT_EQ(in->BiboName(), QString::fromLatin1(c.bibo));
        EXPECT_EQ(in->Beschriftung(), QString::fromLatin1(c.caption));
        EXPECT_EQ(in->helpContext, c.help);
        EXPECT_EQ(in->componentInputCount, c.inputs);
        in->address = 2;
        in->saveSettings(ini, QString::fromLatin1(c.cls));
        EXPECT_EQ(ini.ReadString(QString::fromLatin1(c.cls), QStringLiteral("Device"), QString()),
                  QStringLiteral("0002"));
        // Clears the address so that the 2 checked below can come from the settings alone; it is
        // read from the first port because loading must pass the address on to the ports.
        in->address = 0;
        in->loadSettings(ini, QString::fromLatin1(c.cls));
        EXPECT_EQ(in->ports[0]->address, 2);
        // Names are chosen when a card is made, so the checks below make new cards after the
        // switch instead of using `in`. The scope ends with the loop's round, and the next card
        // starts in the fixture's language again.
        HardwareLanguage english(1);
        EXPECT_EQ(Make(c.cls)->name, QString::fromLatin1(c.english));
        EXPECT_EQ(Make(c.cls)->ports[1]->name, QStringLiteral("Digital inputs"));
    }
    HardwareLanguage french(2);
    EXPECT_EQ(THT_USB_REL().name, QStringLiteral("Carte relais USB"));
    EXPECT_EQ(THT_USB_8841().ports[2]->name, QString::fromUtf8("Entrées analogiques"));
}
