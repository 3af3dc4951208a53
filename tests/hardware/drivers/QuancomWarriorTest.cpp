// The USB relay cards and the IO-Warrior chips against stand-ins of their libraries: relays
// dropped before the card closes, the packed record address, the makers' own warning; reports
// by product, the write-on-change memory, the device list, and the one open of all devices.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/stream/ValueStream.h"
#include "hardware/TestInterface.h"
#include "hardware/drivers/DriverTestTools.h"
#include "hardware/drivers/QuancomWarrior.h"
#include "hardware/stubs/StubAccess.h"
#include "platform/IniFile.h"

namespace {

// Drives TQuancom_USBREL8 and TWarrior through address, SimStart, MachEsJetzt and SimStop, and
// compares the exact text of the calls that reached the stub library. A log taken once is gone, so
// every expectation covers only the calls since the previous take, and the tests drain it where
// start or stop calls would get in the way. The fixture points library loading at the stub folder;
// tests of a missing library put a second scope on an empty folder over it. Pin levels stay set
// between runs, which the tests use to tell remembered patterns from fresh ones.
struct QuancomWarriorTest : ::testing::Test {
    HardwareLanguage language{0};
    StubFolderScope folder{StubFolder()};
    SteppingClock clock;
    DriverWarnings warnings;
};

// The texts of the warnings of one scope.
struct WarningTexts {
    QStringList texts;
    // The presenter keeps a pointer to this object, so the destructor has to take it out before
    // the list it appends to disappears.
    WarningTexts() {
        SetDriverMissingPresenter(
            [this](const QString& caption, const QString& text) { texts << caption + ": " + text; });
    }
    ~WarningTexts() { SetDriverMissingPresenter({}); }
};

// Runs one step and returns the whole log, including calls left from before the step; take the log
// first if only the step's calls matter.
QStringList StepLog(TIOInterface& in, const StubLibrary& stub) {
    in.MachEsJetzt();
    return stub.TakeLog();
}

}  // namespace

// ---------------------------------------------------------------- relay cards

TEST_F(QuancomWarriorTest, RelaysDropBeforeTheCardClosesAndAnUnchangedPatternIsNotWrittenAgain) {
    const StubLibrary stub(VendorLibraryNamed("QLIB32.dll"), StubFolder());
    TQuancom_USBREL8 in;
    ASSERT_EQ(in.ports[0]->pins.size(), 8u);
    EXPECT_EQ(in.ports[0]->pins[7]->id, QStringLiteral("R8"));
    EXPECT_EQ(in.ports[0]->pins[7]->description, QStringLiteral("Relais8"));
    in.cardType = 1;
    // The open call receives a code for the type and then the index: type 1 at address 2 gives
    // (67,2), type 0 gives (64,2).
    in.address = 2;
    in.applyAddress();
    SetEveryPin(in, 5.0L);
    in.SimStart();
    EXPECT_EQ(stub.TakeLog(), QStringList{"QAPIExtOpenCard(67,2)"});
    int steps = 0;
    in.ports[0]->OnWait = [&] { ++steps; };
    // The third argument carries one bit per relay, so eight high pins give 255; 18 is the handle
    // the open returned.
    EXPECT_EQ(StepLog(in, stub), QStringList{"QAPIExtWriteDO8(18,0,255,0)"});
    EXPECT_GE(clock.Reads(), 10);  // the 10 ms after a write, the circuit stepping meanwhile
    EXPECT_GT(steps, 0);
    EXPECT_EQ(StepLog(in, stub), QStringList());
    // Cleared here so that the count after SimStop covers the stop's own pause and nothing from
    // the earlier steps.
    steps = 0;
    in.SimStop();
    EXPECT_EQ(steps, 0);  // the pause after the stop's write steps nothing of the stopping circuit
    EXPECT_EQ(stub.TakeLog(), QStringList({"QAPIExtWriteDO8(18,0,0,0)", "QAPIExtCloseCard(18)"}));

    // The stop left every relay off: a start with every pin low writes nothing.
    SetEveryPin(in, 0.0L);
    // Only the type changes and the address stays 2, so the 64 in the next open call shows that
    // the type is looked up at each start.
    in.cardType = 0;
    in.SimStart();
    EXPECT_EQ(stub.TakeLog(), QStringList{"QAPIExtOpenCard(64,2)"});
    EXPECT_EQ(StepLog(in, stub), QStringList());
    in.ports[0]->pins[0]->value = 5.0L;
    EXPECT_EQ(StepLog(in, stub), QStringList{"QAPIExtWriteDO8(18,0,1,0)"});
    in.SimStop();
    // Empties the log of this run's stop, so that the failing open below stands alone in the list.
    stub.TakeLog();

    // A card that does not open is never written, and nothing is closed.
    stub.Script("QAPIExtOpenCard", 0);
    in.SimStart();
    SetEveryPin(in, 5.0L);
    in.MachEsJetzt();
    in.SimStop();
    EXPECT_EQ(stub.TakeLog(), QStringList{"QAPIExtOpenCard(64,2)"});
}

TEST_F(QuancomWarriorTest, TheRecordPacksTheCardTypeWithTheIndexAndTheSettingsKeepTheIndexOnly) {
    ScriptedDialog dialog;
    TQuancom_USBREL8 in;
    ASSERT_EQ(Configure(
                  in, dialog,
                  [&](PropertyPage& page) {
                      EXPECT_EQ(page.Get<TComboProp>(QStringLiteral("Karte")).Items,
                                QStringList({"Karte #0", "Karte #1", "Karte #2", "Karte #3"}));
                      page.Get<TComboProp>(QStringLiteral("Karte")).SetItemIndex(2);
                      page.Get<TComboProp>(QStringLiteral("Typ")).SetItemIndex(1);
                  },
                  mrOk),
              mrOk);
    EXPECT_EQ(in.address, 2);
    EXPECT_EQ(in.cardType, 1);

    const QByteArray record = Record(in);
    // The record begins with a string, which has to be read past before the integer with the
    // packed address can be checked.
    ValueReader header(record, StreamKind::Memory, kFormatVersion);
    header.ReadString();
    // Type 1 sits above the low byte that holds the index: 1 * 256 + 2 = 258.
    EXPECT_EQ(header.ReadInteger(), 258);
    EXPECT_EQ(in.address, 2);  // writing leaves the address as it was

    TQuancom_USBREL8 copy;
    Read(copy, record);
    EXPECT_EQ(copy.address, 2);
    // Reading has to split the packed number before the address reaches the ports; otherwise the
    // port would hold 258 here.
    EXPECT_EQ(copy.ports[0]->address, 2);
    EXPECT_EQ(copy.cardType, 1);

    QTemporaryDir dir;
    IniFile ini(dir.filePath(QStringLiteral("HARDWARE.INI")), IniFile::Links::Followed);
    in.saveSettings(ini, QStringLiteral("HW1"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("HW1"), QStringLiteral("Device"), QString()),
              QStringLiteral("0002"));

    // A type beyond the two cards is damage.
    TQuancom_USBREL8 other;
    ValueWriter w(StreamKind::Memory);
    // 0x203 stands for type 2 with index 3. The qualified call to the base class writes this
    // number as it is, without the packing of the card's own writer, so the type out of range gets
    // into the record.
    other.address = 0x203;
    other.TIOInterface::writeToStream(w);
    ValueReader r(w.Data(), StreamKind::Memory, kFormatVersion);
    EXPECT_THROW(copy.readFromStream(r), StreamError);
}

TEST_F(QuancomWarriorTest, WithoutItsLibraryTheRelayCardShowsItsOwnWarningInTheLanguageInUse) {
    QTemporaryDir empty;
    StubFolderScope none(empty.path());
    const struct {
        int language;
        const char* start;
    } cases[] = {
        {0, "Quancom USBREL8: Für dieses Gerät ist die \"Quancom Library\" des Herstellers erforderlich.\r"},
        {1, "Quancom USBREL8: This device requires the manufacturers \"Quancom Library\".\r"},
        {2, "Quancom USBREL8: Ce module nécessite le fichier \"Quancom Library\".\r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        HardwareLanguage language(c.language);
        // Hides the fixture's member of the same name and collects caption and text together,
        // which the expected beginnings need.
        WarningTexts warnings;
        ScriptedDialog dialog;
        TQuancom_USBREL8 in;
        EXPECT_TRUE(in.driverMissing());
        // The dialog is scripted to answer OK, yet the result is mrCancel with no showing: without
        // the library the settings page is not opened at all.
        EXPECT_EQ(Configure(
                      in, dialog, [] {}, mrOk),
                  mrCancel);
        EXPECT_EQ(dialog.host.Showings, 0);
        in.SimStart();
        in.MachEsJetzt();
        in.SimStop();
        // Two warnings for the whole sequence of dialog, start, step and stop; the idle step must
        // not add one each time it runs.
        ASSERT_EQ(warnings.texts.size(), 2);
        for (const QString& text : warnings.texts)
            EXPECT_TRUE(text.startsWith(QString::fromUtf8(c.start))) << text.toStdString();
    }
}

// ---------------------------------------------------------------- IO-Warrior

TEST_F(QuancomWarriorTest, IoWarriorReportsFollowTheProduct) {
    const StubLibrary stub(IowKitLibrary(), StubFolder());
    const struct {
        int product;
        // The report is a leading 0 followed by one byte per port sent: four ports make 5 bytes
        // for 0x1500, two make 3 bytes for 0x1501. An unknown product is still read but never
        // written.
        const char* firstWrite;   // every write pin low
        const char* afterChange;  // W0.0, W1.7, W2.0 and W3.7 high; null: not written
    } cases[] = {
        {0x1500, "IowKitWrite(1,0,00 00 00 00 00,5)", "IowKitWrite(1,0,00 01 80 01 80,5)"},
        {0x1501, "IowKitWrite(1,0,00 00 00,3)", "IowKitWrite(1,0,00 01 80,3)"},
        {0x1234, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.product);
        TWarrior in;
        ASSERT_EQ(in.ports.size(), 8u);
        EXPECT_EQ(in.ports[1]->name, QStringLiteral("Port 1 (Write)"));
        // Ports 0 to 3 are the write ports and 4 to 7 the read ports, so index 6 is read port 2.
        EXPECT_EQ(in.ports[6]->name, QStringLiteral("Port 2 (Read)"));
        EXPECT_EQ(in.ports[6]->pins[3]->id, QStringLiteral("R2.3"));
        EXPECT_EQ(in.ports[1]->pins[7]->description, QStringLiteral("Port 1 Bit 7"));
        EXPECT_EQ(in.componentInputCount, 32);
        in.address = 1;
        in.applyAddress();
        // Has to be scripted before SimStart, because the product is queried there and decides the
        // report length for the run.
        stub.Script("IowKitGetProductId", c.product);
        in.SimStart();
        EXPECT_EQ(CallsOf(stub.TakeLog(), "IowKitGetDeviceHandle"), QStringList{"IowKitGetDeviceHandle(1)"});
        EXPECT_EQ(in.productId(), c.product);
        // The first step always writes; the read follows every step.
        stub.Script("IowKitReadImmediate", 0x04030201);
        QStringList step = StepLog(in, stub);
        EXPECT_EQ(CallsOf(step, "IowKitWrite"), c.firstWrite ? QStringList{c.firstWrite} : QStringList());
        EXPECT_EQ(CallsOf(step, "IowKitReadImmediate"), QStringList{"IowKitReadImmediate(1,&)"});
        for (int k = 0; k < 4; ++k) EXPECT_EQ(in.ports[size_t(4 + k)]->pinsToWord16(), k + 1) << k;
        EXPECT_EQ(StepLog(in, stub).filter(QStringLiteral("IowKitWrite")), QStringList());

        // Even ports get bit 0 (01) and odd ports bit 7 (80), so a swapped port or a reversed bit
        // order would change the expected bytes.
        for (int k = 0; k < 4; ++k) in.ports[size_t(k)]->pins[k % 2 ? 7 : 0]->value = 5.0L;
        step = StepLog(in, stub);
        EXPECT_EQ(CallsOf(step, "IowKitWrite"), c.afterChange ? QStringList{c.afterChange} : QStringList());
        // Ports 2 and 3 of the 24 are not sent, so a change there alone writes nothing.
        in.ports[2]->pins[3]->value = 5.0L;
        EXPECT_EQ(CallsOf(StepLog(in, stub), "IowKitWrite").size(), c.product == 0x1500 ? 1 : 0);
        in.SimStop();
        // A new run writes again.
        stub.Script("IowKitGetProductId", c.product);
        in.SimStart();
        stub.TakeLog();
        // The pins have not changed since the last run, so this write appears only because the
        // start forgets the pattern sent before.
        EXPECT_EQ(CallsOf(StepLog(in, stub), "IowKitWrite").size(), c.firstWrite ? 1 : 0);
        in.SimStop();
    }
}

TEST_F(QuancomWarriorTest, IoWarriorDevicesAreOpenedOnceAtLoadAndClosedWhenTheLibraryIsFreed) {
    QTemporaryDir dir;
    const QString logFile = dir.filePath(QStringLiteral("stub.log"));
    // The log goes to a file because the close call happens while the library is being unloaded,
    // and it must be read after that. The variable is set before the first use of the library so
    // that the load itself is recorded.
    qputenv("ZEN_STUB_LOG", QFile::encodeName(logFile));
    {
        ScriptedDialog dialog;
        TWarrior in;
        in.address = 5;
        ASSERT_EQ(Configure(
                      in, dialog,
                      [&](PropertyPage& page) {
                          auto& devices = page.Get<TComboProp>(QStringLiteral("Gerät"));
                          EXPECT_EQ(devices.Items, QStringList({"Kein", "IO-Warrior #1", "IO-Warrior #2"}));
                          EXPECT_EQ(devices.ItemIndex, 0);  // device 5 is not there
                      },
                      mrOk),
                  mrOk);
        // The page fell back to the entry "Kein" at index 0, and OK stores that index as the
        // address, replacing 5.
        EXPECT_EQ(in.address, 0);
        // No device chosen: nothing is exchanged.
        in.SimStart();
        in.MachEsJetzt();
        in.SimStop();
        TWarrior second;
        second.address = 2;
        second.SimStart();
        second.SimStop();
        // Unloads while both interfaces still exist; the single close at the end of the log
        // therefore comes from freeing the library, not from a stop or a destructor.
        StubFolderScope::UnloadAll();
    }
    qunsetenv("ZEN_STUB_LOG");
    QFile f(logFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Two interfaces share one open and one device count. Address 0 asks for a handle but no
    // product query follows, while device 2 gets both.
    EXPECT_EQ(lines, QStringList({"# iowkit loaded", "IowKitOpenDevice()", "IowKitGetNumDevs()",
                                  "IowKitGetDeviceHandle(0)", "IowKitGetDeviceHandle(2)",
                                  "IowKitGetProductId(2)", "IowKitCloseDevice(1)"}));
}

TEST_F(QuancomWarriorTest, WithoutItsLibraryTheIoWarriorSaysSoAndStaysIdle) {
    QTemporaryDir empty;
    StubFolderScope none(empty.path());
    ScriptedDialog dialog;
    TWarrior in;
    EXPECT_TRUE(in.driverMissing());
    ASSERT_EQ(Configure(
                  in, dialog,
                  [&](PropertyPage& page) {
                      // Unlike the relay card, the page still opens without the library and can be
                      // confirmed; it just offers no device.
                      EXPECT_EQ(page.Get<TComboProp>(QStringLiteral("Gerät")).Items, QStringList{"Kein"});
                  },
                  mrOk),
              mrOk);
    EXPECT_EQ(warnings.Take(), QStringList{"IO-Warrior 24/40"});
    // A level of 3.0 serves as a marker: if the start or the step wrote to a pin, the loop below
    // would find another value.
    SetEveryPin(in, 3.0L);
    in.SimStart();
    EXPECT_EQ(warnings.Take(), QStringList{"IO-Warrior 24/40"});
    EXPECT_FALSE(in.running);
    in.MachEsJetzt();
    for (const auto& port : in.ports)
        for (const auto& pin : port->pins) EXPECT_EQ(pin->value, 3.0L);
    in.SimStop();
}
