// The example "LCD": a counter on a free-running clock, turned into a percentage by a D/A
// converter, is shown as a number and as a bar on a 4x20 character LCD at 0378; a 16-bit
// counter counts the pulses of the LCD's enable line. Built with the program's own writer,
// checked against the shipped file, opened as the editor opens it and run on a logged port
// space.
#include <gtest/gtest.h>

#include "components/analog/Converters.h"
#include "components/digital/Counters.h"
#include "core/services/Globals.h"
#include "hardware/HardwareExamples.h"
#include "hardware/TestInterface.h"
#include "hardware/drivers/Lcd.h"
#include "hardware/drivers/PortTestTools.h"

namespace {

const char* const kFile = "LCD.prj";
// The select inputs are left open: an open input is high, so the LCD shows screen 255.
constexpr int kShownScreen = 255;

void BuildLcd(TPlatine& sheet) {
    const int below = Label(sheet, 160, 40, "Zähler als Zahl und Balken auf einem LCD 4x20 an LPT1 (0378)");
    Label(sheet, 160, below, "Auswahl offen: Schirm 255; Zähler 2 zählt E");
    TBTCNT8& first = AddClockedCounter<TBTCNT8>(sheet);

    TBTDAC& dac = CircuitBuilder::Add<TBTDAC>(sheet, QPoint(1000, 200));
    dac.Maximum = 100.0L;
    for (int bit = 0; bit < 8; ++bit)
        ConnectVia(sheet, first.Outputs[size_t(8 - bit)], dac.Inputs[size_t(bit)], 800 + 20 * bit);

    auto lcd = std::make_unique<TLCD>();
    SetAddress(*lcd, 0x378);
    lcd->control().displayType = 12;  // "4x20"
    TLCDScreen& screen = lcd->screens[kShownScreen];
    screen.inserts.front().text = QStringLiteral("Zaehler:");
    TInsert number;
    number.kind = kInsertInt;
    number.line = 1;
    number.column = 10;
    number.digits = 3;
    number.sign = false;
    TInsert percent;
    percent.text = QStringLiteral("%");
    percent.line = 1;
    percent.column = 14;
    TInsert bar;
    bar.kind = kInsertBar;
    bar.line = 2;
    bar.digits = 20;
    bar.flushRight = false;
    TInsert title;
    title.text = QStringLiteral("Zenvarit LCD");
    title.line = 4;
    screen.inserts.insert(screen.inserts.end(), {number, percent, bar, title});
    TBTHardware& display = AddHardware(sheet, std::move(lcd), QPoint(1400, 200));
    ConnectVia(sheet, dac.Outputs[0], PinNamed(display.Inputs, "$IN0"), 1300);

    TBTCNT16& second = CircuitBuilder::Add<TBTCNT16>(sheet, QPoint(2200, 200));
    ConnectVia(sheet, PinNamed(display.Outputs, "E"), second.Inputs[TCounter::kClock], 2000);
}

}  // namespace

TEST(LcdExample, ShippedFileIsWhatTheGeneratorWritesAndSavesBackUnchanged) {
    const QByteArray bytes = ExampleProjectBytes(BuildLcd);
    ExpectShippedExample(kFile, bytes);
    ExpectShippedExample(
        kFile, ExampleProjectBytes([](TPlatine& sheet) { LoadExample(QString::fromUtf8(kFile), sheet); }));
}

TEST(LcdExample, TheCountReachesTheDisplayAndTheEnablePulsesTheSecondCounter) {
    LoggedPorts ports;
    SteppingClock clock;
    TPlatine sheet;
    LoadExample(QString::fromUtf8(kFile), sheet);
    const std::vector<TBTCNT8*> counters = All<TBTCNT8>(sheet);
    ASSERT_EQ(counters.size(), 1u);
    const std::vector<TBTCNT16*> pulses = All<TBTCNT16>(sheet);
    ASSERT_EQ(pulses.size(), 1u);
    const std::vector<TBTHardware*> hardware = All<TBTHardware>(sheet);
    ASSERT_EQ(hardware.size(), 1u);
    auto& lcd = dynamic_cast<TLCD&>(*hardware[0]->Interface());
    EXPECT_EQ(lcd.address, 0x378);
    EXPECT_EQ(lcd.control().displayType, 12);

    sheet.PrepareSimulation();
    QByteArray data;
    // Each bus operation's hold ends in the steps that follow it.
    for (int i = 0; i < 100000 && (data.count("Zaehler:") < 3 || pulses[0]->Count < 9 + 21); ++i) {
        sheet.SimStep();
        for (const QString& op : ports.Take())
            if (op.startsWith(QStringLiteral("outb(378,")))
                data.append(char(op.mid(9, op.size() - 10).toInt(nullptr, 16)));
    }
    // The initialisation, then screen 255 line by line at 0x80, 0xC0, 0x94, 0xD4.
    ASSERT_TRUE(data.startsWith(QByteArray::fromHex("3c 3c 3c 3c 3c 08 01 06 0c  80") + "Zaehler:"));
    EXPECT_TRUE(data.contains(QByteArray::fromHex("d4") + "Zenvarit LCD        "));
    // The first line is sent again as the count goes on, the bar in full blocks.
    EXPECT_GE(data.count("Zaehler:"), 3);
    EXPECT_TRUE(data.contains(char(0xFF)));
    // Nine pulses of the initialisation and one for each of the 21 bytes of a line at least.
    EXPECT_GE(pulses[0]->Count, 9 + 21);
    sheet.StopComponents();
}
