// The parallel-port interface against a logged port space, and the relay card on a printer port
// whose device is a temporary file.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/services/Globals.h"
#include "core/services/props/ScriptedHost.h"
#include "hardware/TestInterface.h"
#include "hardware/drivers/DriverTestTools.h"
#include "hardware/drivers/ParallelPort.h"
#include "hardware/drivers/PortTestTools.h"
#include "hardware/framework/HardwareSettings.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "platform/PrinterPort.h"

namespace {

// Open is passed to Level like H and L, but leaves the input unconnected, and the cases below
// expect such an input to count as high.
constexpr int H = ComponentBench::H, L = ComponentBench::L, Open = ComponentBench::Open;

// A program folder of its own whose "Settings\ParallelPorts.ini" maps LPT numbers to files.
class LptFolder {
public:
    // AppFolder is a program-wide global, so its old value is kept for the destructor. The folder
    // "Settings" is created here because Map puts its ini file into it.
    LptFolder() : saved_(AppFolder) {
        AppFolder = dir_.path() + u'/';
        QDir(dir_.path()).mkdir(QStringLiteral("Settings"));
    }
    // The destructor body runs before the members are destroyed, so AppFolder points back to the
    // old folder before dir_ removes the temporary one.
    ~LptFolder() { AppFolder = saved_; }
    // LPT `n` writes into a new empty file; its path.
    QString MapToFile(int n) {
        const QString path = dir_.filePath(QStringLiteral("lp%1.bin").arg(n));
        QFile f(path);
        // Opening for writing creates the file empty, so a later Contents shows exactly the bytes
        // a test sent. EXPECT is used here because a gtest ASSERT cannot return from a function
        // that has a result.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        Map(n, path);
        return path;
    }
    // A later call for the same number replaces its path. A failing ASSERT leaves only this
    // helper, and the calling test goes on.
    void Map(int n, const QString& path) {
        IniFile ini(ProgramPath(QStringLiteral("Settings\\ParallelPorts.ini")), IniFile::Links::Followed);
        ini.WriteString(QStringLiteral("LPT"), QString::number(n), path);
        ASSERT_TRUE(ini.UpdateFile());
    }
    QString Path(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
    QString saved_;
};

// A file that cannot be opened gives "(missing)", so a comparison can tell it from an existing
// file with no bytes.
QByteArray Contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

}  // namespace

// The log is compared as an exact list, so the order matters too: data to the base address,
// control read and written back at base + 2, then status read at base + 1.
TEST(LptInterface, EachStepWritesDataAndControlByReadModifyWriteAndReadsStatus) {
    struct Case {
        const char* what;
        uint16_t address;
        int data;  // -1: data inputs unconnected; else the byte on D0..D7
        int af, it, sli;
        QStringList ops;
    };
    // The control register answers F5. With all three controls low, AF and SLI are inverted and
    // set bits 1 and 3 (0A), IT leaves bit 2 clear and strobe bit 0 is cleared; with the upper
    // half F0 kept, FA goes out. Unconnected inputs count as high, so only bit 2 is set and F4
    // results.
    const Case cases[] = {
        {"unconnected: every line high, upper control bits kept, strobe low", 0x378, -1, Open, Open, Open,
         {"outb(378,FF)", "inb(37A)=F5", "outb(37A,F4)", "inb(379)=78"}},
        {"controls low: AUTOFEED and SELECT IN are inverted by the port", 0x378, 0x5A, L, L, L,
         {"outb(378,5A)", "inb(37A)=F5", "outb(37A,FA)", "inb(379)=78"}},
        {"INIT alone high", 0x278, 0x01, L, H, H, {"outb(278,1)", "inb(27A)=F5", "outb(27A,F6)", "inb(279)=78"}},
        {"address 254: no port is touched", 0x0FE, -1, Open, Open, Open, {}},
        {"address 0", 0, -1, Open, Open, Open, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoggedPorts ports;
        // The answers are keyed by address, so they move with the base: for 0278 they sit at 027A
        // and 0279.
        ports.answers = {{uint16_t(c.address + 2), 0xF5}, {uint16_t(c.address + 1), 0x78}};
        ComponentBench bench(QStringLiteral("TBTLPT"));
        ASSERT_EQ(bench.C().InputCount, 11);
        ASSERT_EQ(bench.C().OutputCount, 5);
        SetAddress(InterfaceOf(bench), c.address);
        // A value of -1 skips the loop and leaves D0..D7 unconnected, which gives FF. For 5A, the
        // bits 1, 3, 4 and 6 set D1, D3, D4 and D6 high.
        if (c.data >= 0)
            for (int bit = 0; bit < 8; ++bit) bench.Level(QStringLiteral("D%1").arg(bit), (c.data >> bit) & 1 ? H : L);
        bench.Level(QStringLiteral("AF"), c.af);
        bench.Level(QStringLiteral("IT"), c.it);
        bench.Level(QStringLiteral("SLI"), c.sli);
        bench.Start();
        // Drops what the start has logged, so the next Take holds the accesses of one step only.
        ports.Take();
        bench.Step();
        EXPECT_EQ(ports.Take(), c.ops);
        bench.Stop();
    }
}

TEST(LptInterface, StatusBitsOnTheOutputsWithBusyInverted) {
    struct Case {
        uint8_t status;
        int err, slt, pe, ack, bsy;
    };
    // ERR, SLT, PE and ACK follow bits 3 to 6 directly, and BSY is the inverse of bit 7. For
    // example 48 has bits 3 and 6 set and bit 7 clear, so ERR, ACK and BSY are high.
    const Case cases[] = {
        {0x80, L, L, L, L, L},  // BUSY low at the connector
        {0x78, H, H, H, H, H},
        {0x00, L, L, L, L, H},
        {0x48, H, L, L, H, H},
    };
    LoggedPorts ports;
    ComponentBench bench(QStringLiteral("TBTLPT"));
    SetAddress(InterfaceOf(bench), 0x378);
    bench.Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // The bench keeps running across the cases; the answer has to be in place before the step,
        // since that same step reads it and sets the outputs.
        ports.answers[0x379] = c.status;
        bench.Step();
        EXPECT_EQ(bench.High(QStringLiteral("ERR")), c.err == H);
        EXPECT_EQ(bench.High(QStringLiteral("SLT")), c.slt == H);
        EXPECT_EQ(bench.High(QStringLiteral("PE")), c.pe == H);
        EXPECT_EQ(bench.High(QStringLiteral("ACK")), c.ack == H);
        EXPECT_EQ(bench.High(QStringLiteral("BSY")), c.bsy == H);
    }
    // The outputs are laid out from the bottom up: the first interface output is the last pin.
    EXPECT_EQ(PinNamesOf(bench.C().Outputs), QStringList({"BSY", "ACK", "PE", "SLT", "ERR"}));
    bench.Stop();
}

TEST(LptInterface, PinsRangeAndInfoLines) {
    HardwareLanguage german(0);
    TLPTInterface in;
    const QStringList descriptions = {"Pin 2  - DATA 0", "Pin 9  - DATA 7", "Pin 14 - AUTOFEED", "Pin 16 - INIT",
                                      "Pin 17 - SELECT IN", "Pin 15 - ERROR", "Pin 11 - BUSY"};
    // The flat pin list runs through the input port first and then the status port: D0..D7 are 0
    // to 7, AF, IT and SLI are 8 to 10, and ERR to BSY are 11 to 15.
    const int flat[] = {0, 7, 8, 9, 10, 11, 15};
    for (qsizetype i = 0; i < descriptions.size(); ++i)
        EXPECT_EQ(in.pins[size_t(flat[i])]->description, descriptions[i]);
    EXPECT_EQ(in.getInputPinId(10), QStringLiteral("SLI"));

    // One object goes through all the cases, so buildInfoLines has to replace the lines of the
    // previous call. 0378 and 0278 are named by number, 03BC and 0100 give no line, and 00FE and 0
    // give "keine".
    const struct {
        uint16_t address;
        QStringList lines;
    } cases[] = {{0x378, {"LPT-Port: LPT 1"}}, {0x278, {"LPT-Port: LPT 2"}}, {0x3BC, {}}, {0x100, {}},
                 {0x0FE, {"LPT-Port: keine"}}, {0, {"LPT-Port: keine"}}};
    for (const auto& c : cases) {
        SetAddress(in, c.address);
        in.buildInfoLines();
        EXPECT_EQ(in.infoLines, c.lines) << c.address;
    }
}

TEST(LptInterface, TheRangeOfTheRegistersIsGrantedAtTheStartAndTheAddressRowTakesHex) {
    LoggedPorts ports;
    ScriptedDialog dialog;
    HardwareLanguage german(0);
    TLPTInterface in;
    Configure(
        in, dialog,
        [](PropertyPage& page) {
            EXPECT_TRUE(page.Find(QStringLiteral("LPT1=0378 LPT2=0278 LPT3=03BC")));
            auto& row = page.Get<TEditProp>(QStringLiteral("Adresse [LPT]"));
            EXPECT_EQ(row.Text, QStringLiteral("0000"));
            EXPECT_EQ(row.MaxLength, 4);
            EXPECT_EQ(row.Width, 50);
            // Lower case and a missing leading zero are accepted, although the row itself shows
            // four digits.
            row.SetText(QStringLiteral("3bc"));
        },
        mrOk);
    EXPECT_EQ(in.address, 0x3BC);
    // The status port holds the base address as well, not the base plus its register offset.
    EXPECT_EQ(in.ports[1]->address, 0x3BC);
    in.SimStart();
    // The ASSERT keeps back() from being called on an empty list. The granted range includes both
    // ends: 03BC to 03BE covers data, status and control.
    ASSERT_FALSE(ports.backend.grants.empty());
    EXPECT_EQ(ports.backend.grants.back().first, (PortRange{0x3BC, 0x3BE}));
    in.SimStop();
}

TEST(LptInterface, AnOlderRecordWithAStrobePinLoadsWithElevenInputsAndOtherPinCountsAreRefused) {
    HardwareLanguage german(0);
    // A record of an older version: the strobe output after D7.
    const auto withStrobe = NewHardware("TLPTInterface");
    TIOPort& out = *withStrobe->Interface()->ports[0];
    auto strobe = std::make_unique<TPin>();
    strobe->description = QStringLiteral("Pin 1  - STROBE");
    strobe->id = QStringLiteral("STR");
    strobe->direction = 1;
    strobe->maxValue = 5.0L;
    // Index 8 is the place right after D7, so AF, IT and SLI move up to 9 to 11 and the record has
    // twelve input pins. Loading has to drop the strobe and bring the three back to their places.
    out.pins.insert(out.pins.begin() + 8, std::move(strobe));
    // The pin was inserted directly into the port, so the flat list has to be built again to
    // include it.
    withStrobe->Interface()->rebuildPinList();
    const std::unique_ptr<TBTHardware> loaded = ReadHardwareRecord(ComponentRecord(*withStrobe));
    const TBTHardware& back = *loaded;
    EXPECT_EQ(back.InputCount, 11);
    EXPECT_EQ(back.OutputCount, 5);
    EXPECT_EQ(PinNamesOf(back.Inputs).join(u' '), QStringLiteral("D0 D1 D2 D3 D4 D5 D6 D7 AF IT SLI"));

    // A port record with a pin missing would be stepped past its end.
    for (size_t port : {0u, 1u}) {
        const auto damaged = NewHardware("TLPTInterface");
        damaged->Interface()->ports[port]->pins.pop_back();
        EXPECT_THROW(ReadHardwareRecord(ComponentRecord(*damaged)), StreamError) << port;
    }
}

TEST(RelayCard, ThePatternGoesToThePrinterDeviceOnlyWhenItChanged) {
    LptFolder folder;
    const QString device = folder.MapToFile(2);
    ComponentBench bench(QStringLiteral("TBTRelaiskarte"));
    auto& card = dynamic_cast<TRelaiskarte&>(InterfaceOf(bench));
    SetAddress(card, 2);
    bench.Start();
    bench.Step(3);
    // Unconnected inputs read high: every relay on, written once.
    EXPECT_EQ(Contents(device), QByteArray("\xFF"));
    // RL1 is bit 0 and RL8 is bit 7, so clearing both turns FF into 7E. The two steps add a single
    // byte, as the second finds the pattern unchanged.
    bench.Level(QStringLiteral("RL1"), L);
    bench.Level(QStringLiteral("RL8"), L);
    bench.Step(2);
    EXPECT_EQ(Contents(device), QByteArray("\xFF\x7E"));
    bench.Stop();

    // A new run with the same pattern writes nothing: the card has it.
    bench.Start();
    bench.Step();
    EXPECT_EQ(Contents(device), QByteArray("\xFF\x7E"));
    // After a reset any pattern goes out again, and the running state is as before.
    card.resetPins();
    EXPECT_TRUE(card.running);
    bench.Step();
    EXPECT_EQ(Contents(device), QByteArray("\xFF\x7E\x7E"));
    bench.Stop();
    card.resetPins();
    EXPECT_FALSE(card.running);

    // LPT 0: nothing is written. A device that cannot be opened loses the pattern silently, and
    // it goes out only once it changes again.
    auto& relays = dynamic_cast<TRelaiskarteOutPort&>(*card.ports[0]);
    SetAddress(card, 0);
    bench.Start();
    bench.Step();
    EXPECT_EQ(relays.lastByte, -1);
    folder.Map(3, folder.Path(QStringLiteral("no such folder/lp")));
    SetAddress(card, 3);
    bench.Step();
    // The pattern is noted as sent even though the device could not be opened, so the next step
    // does not try again.
    EXPECT_EQ(relays.lastByte, 0x7E);
    bench.Step();
    bench.Stop();
    EXPECT_FALSE(QFile::exists(folder.Path(QStringLiteral("no such folder/lp"))));
    // LPT 2 has gained no byte, so nothing meant for LPT 0 or 3 ended up there.
    EXPECT_EQ(Contents(device), QByteArray("\xFF\x7E\x7E"));
}

TEST(RelayCard, TheLptNumberComesFromTheComboAndTheSettingsKeyLpt) {
    HardwareLanguage german(0);
    ScriptedDialog dialog;
    TRelaiskarte card;
    SetAddress(card, 2);
    const QByteArray before = Record(card);
    Configure(
        card, dialog,
        [&](PropertyPage& page) {
            auto& combo = page.Get<TComboProp>(QStringLiteral("LPT"));
            EXPECT_EQ(combo.Items, QStringList({"Kein", "LPT 1", "LPT 2", "LPT 3"}));
            // The position in the list is the LPT number itself, with "Kein" at 0.
            EXPECT_EQ(combo.ItemIndex, 2);
            EXPECT_EQ(combo.Width, 130);
            EXPECT_FALSE(HasKonfigSnapshot());
            // The callback changes a pin directly on the card and the combo on the page. After the
            // cancel the first change stays and the second is never taken over, so the address
            // remains 2.
            card.ports[0]->pins[0]->description = QStringLiteral("Pumpe");
            combo.SetItemIndex(1);
        },
        mrCancel);
    // No snapshot: a cancel keeps what the pin editor changed, and the port.
    EXPECT_EQ(card.address, 2);
    EXPECT_EQ(card.ports[0]->pins[0]->description, QStringLiteral("Pumpe"));
    EXPECT_NE(Record(card), before);
    Configure(
        card, dialog, [](PropertyPage& page) { page.Get<TComboProp>(QStringLiteral("LPT")).SetItemIndex(3); }, mrOk);
    EXPECT_EQ(card.address, 3);
    EXPECT_EQ(card.ports[0]->address, 3);
    card.buildInfoLines();
    EXPECT_EQ(card.infoLines, QStringList({"LPT-Relaiskarte: LPT 3"}));

    // HARDWARE.INI: the key "LPT" after "Name" in the section of the component.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("HARDWARE.INI"));
    TPlatine sheet;
    sheet.Registry = &ProgramRegistry();
    auto c = NewHardware("TRelaiskarte");
    SetAddress(*c->Interface(), 2);
    sheet.AppendObject(std::move(c));
    sheet.RenumberClass(typeid(TBTHardware));
    {
        // The block ends the life of the ini object before the file is read back; UpdateFile has
        // written it by then.
        IniFile ini(path, IniFile::Links::Followed);
        int counter = 1;
        WriteHardwareSettings(sheet, ini, counter);
        ASSERT_TRUE(ini.UpdateFile());
    }
    EXPECT_EQ(Contents(path), QByteArray("[1.PREL1]\r\nName=LPT-Relaiskarte\r\nLPT=2\r\n"));

    DriverWarnings warnings;
    const struct {
        const char* value;
        int address;
        // The values 0 to 3 are taken as they are. Anything outside them, or not a number, gives
        // port 0 and exactly one warning, while a plain 0 gives none.
        bool refused;
    } cases[] = {{"3", 3, false}, {"0", 0, false}, {"7", 0, true}, {"-1", 0, true}, {"lpt", 0, true}};
    TRelaiskarte loaded;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.value);
        // The value is read back through the same ini object, so no UpdateFile is needed.
        IniFile ini(dir.filePath(QStringLiteral("k.ini")), IniFile::Links::Followed);
        ini.WriteString(QStringLiteral("1.PREL1"), QStringLiteral("LPT"), QString::fromLatin1(k.value));
        loaded.loadSettings(ini, QStringLiteral("1.PREL1"));
        EXPECT_EQ(loaded.address, k.address);
        EXPECT_EQ(loaded.ports[0]->address, k.address);
        EXPECT_EQ(warnings.Take().size(), k.refused ? 1 : 0);
    }
    // Without the key: no port.
    SetAddress(loaded, 1);
    loaded.loadSettings(IniFile(dir.filePath(QStringLiteral("empty.ini")), IniFile::Links::Followed),
                        QStringLiteral("1.PREL1"));
    EXPECT_EQ(loaded.address, 0);
}

// Without an entry, LPT n is device n - 1, so LPT 3 is /dev/lp2. An entry replaces the path of its
// own number only. The temporary folder keeps a real ini file from changing the defaults.
TEST(RelayCard, LptDevicesDefaultToTheKernelsPrinterDevices) {
    LptFolder folder;
    EXPECT_EQ(LptDevicePath(1), QStringLiteral("/dev/lp0"));
    EXPECT_EQ(LptDevicePath(3), QStringLiteral("/dev/lp2"));
    folder.Map(1, QStringLiteral("/dev/usb/lp0"));
    EXPECT_EQ(LptDevicePath(1), QStringLiteral("/dev/usb/lp0"));
    EXPECT_EQ(LptDevicePath(2), QStringLiteral("/dev/lp1"));
}
