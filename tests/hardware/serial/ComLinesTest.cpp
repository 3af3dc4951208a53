/*
 * Runs TCOM_D, which sets the lines of a serial port from three input pins and shows four line
 * states on its output pins, without real hardware. The fixture maps COM 6 to a pseudo terminal,
 * and FakeSerialLines notes each line setting with the time of the fake clock. A test sets the
 * address, passes it on with applyAddress and calls SimStart; each Step then runs one simulation
 * step. The later tests load records with two inputs and change the COM number through
 * configuration and settings.
 */
#include <gtest/gtest.h>

#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "core/services/props/PropertyPage.h"
#include "core/stream/ValueStream.h"
#include "hardware/HardwareClasses.h"
#include "hardware/framework/InterfaceRegistry.h"
#include "hardware/serial/ComLines.h"
#include "hardware/serial/SerialTestTools.h"

namespace {

// Members are destroyed in reverse order, so `in` goes first, while the lines, the clock and the
// terminal still exist. TearDown detaches the clock before that.
struct ComLinesTest : ::testing::Test {
    ComMapFolder folder;
    PtyPair pty;
    FakeClock clock;
    FakeSerialLines lines;
    TCOM_D in;
    void SetUp() override {
        LanguageIndex = 0;
        BuildTranslationTable();
        SetCurrentClock(&clock);
        folder.Map(6, pty.SlavePath());
    }
    void TearDown() override { SetCurrentClock(nullptr); }
    // The clock moves after the step, so the first call runs at 0 ms, the second at 1 ms and the
    // third at 2 ms.
    void Step(Extended dtr, Extended rts, Extended txd) {
        in.setValue(0, dtr);
        in.setValue(1, rts);
        in.setValue(2, txd);
        in.MachEsJetzt();
        clock.AdvanceMs(1);
    }
};

// The record of `in` with its output port cut to DTR and RTS and the address set to `address`,
// as older versions wrote it.
QByteArray OldRecord(uint16_t address) {
    TCOM_D old;
    // The TXD input is the last pin of ports[0]; the pin list is rebuilt below so that the record
    // holds two inputs.
    old.ports[0]->pins.pop_back();
    old.address = address;
    old.applyAddress();
    old.rebuildPinList();
    ValueWriter writer(StreamKind::Memory, kFormatVersion);
    old.writeToStream(writer);
    return writer.Data();
}

}  // namespace

TEST_F(ComLinesTest, PinsNamesAndTexts) {
    EXPECT_EQ(in.name, QStringLiteral("COM-Port"));
    EXPECT_EQ(in.componentInputCount, 3);
    EXPECT_EQ(in.componentOutputCount(), 4);
    const char* inputs[] = {"DTR", "RTS", "TXD"};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(in.getInputPinId(i), QLatin1String(inputs[i]));
    const char* outputs[] = {"CTS", "DSR", "RI", "DCD"};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(in.getOutputPinId(k), QLatin1String(outputs[k]));
    EXPECT_EQ(in.getOutputPinName(3), QStringLiteral("Data carrier detect"));
    EXPECT_EQ(in.helpContext, 18755);
    EXPECT_EQ(in.ports[0]->name, QStringLiteral("COM-Ausgänge"));
    LanguageIndex = 2;
    TCOM_D fr;
    EXPECT_EQ(fr.ports[1]->name, QStringLiteral("Entrées COM"));
    EXPECT_EQ(fr.BiboName(), QStringLiteral("Port COM\r(direct)"));
    EXPECT_TRUE(ProgramInterfaces().Knows(QStringLiteral("tcom_d")));
}

TEST_F(ComLinesTest, OutputsAreDrivenEveryStepAndInputsRead) {
    in.address = 6;
    in.applyAddress();
    in.SimStart();
    ASSERT_TRUE(in.DeviceOpen());
    // Each entry holds from its time in ms on: no line at 0 and 1 ms, CTS and DCD from 2 ms.
    lines.inputs = {{0, 0}, {2, kModemCts | kModemDcd}};
    Step(5.0L, 0.0L, 5.0L);
    Step(5.0L, 0.0L, 5.0L);
    using C = FakeSerialLines::Change;
    // Both steps have the same inputs, yet the lines are set again in the second: three settings
    // per step, in the order DTR, RTS, break. A high TXD input turns the break on.
    const std::vector<C> expected = {{0, SerialLine::Dtr, true},  {0, SerialLine::Rts, false},
                                     {0, SerialLine::Break, true}, {1, SerialLine::Dtr, true},
                                     {1, SerialLine::Rts, false},  {1, SerialLine::Break, true}};
    EXPECT_EQ(lines.changes, expected);
    EXPECT_EQ(in.getOutputValue(0), 0.0L);
    // An input of exactly 2.5 still counts as off: RTS at 2.6 goes on, the break at 2.5 goes off.
    Step(0.0L, 2.6L, 2.5L);  // at 2 ms: CTS and DCD on
    EXPECT_EQ(lines.State(SerialLine::Dtr), 0);
    EXPECT_EQ(lines.State(SerialLine::Rts), 1);
    EXPECT_EQ(lines.State(SerialLine::Break), 0);
    const Extended values[] = {5.0L, 0.0L, 0.0L, 5.0L};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(in.getOutputValue(k), values[k]) << k;
    in.SimStop();
    EXPECT_FALSE(in.DeviceOpen());
}

TEST_F(ComLinesTest, EachInputLineAloneRaisesItsOwnOutput) {
    in.address = 6;
    in.applyAddress();
    in.SimStart();
    const uint32_t bits[] = {kModemCts, kModemDsr, kModemRing, kModemDcd};  // in output order
    for (int line = 0; line < 4; ++line) {
        lines.inputs = {{0, bits[line]}};
        Step(0.0L, 0.0L, 0.0L);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(in.getOutputValue(k), k == line ? 5.0L : 0.0L)
                << in.getOutputPinId(line).toStdString() << " on, " << in.getOutputPinId(k).toStdString();
    }
    in.SimStop();
}

TEST_F(ComLinesTest, NoPortOrAFailedOpenDrivesNothing) {
    in.SimStart();  // COM 0: nothing opened
    Step(5.0L, 5.0L, 5.0L);
    in.SimStop();
    folder.Map(7, QStringLiteral("/nonexistent/tty"));
    in.address = 7;
    in.applyAddress();
    in.SimStart();
    Step(5.0L, 5.0L, 5.0L);
    in.SimStop();
    EXPECT_TRUE(lines.changes.empty());
    EXPECT_EQ(lines.statusReads, 0);
}

TEST_F(ComLinesTest, ABusyPortStopsBothPortsForTheStep) {
    in.address = 6;
    in.applyAddress();
    in.SimStart();
    // ports[1] carries the outputs, yet its busy flag also keeps the DTR, RTS and TXD settings
    // back. Below, the flag of ports[0] alone keeps the modem status from being read.
    in.ports[1]->busy = true;
    Step(5.0L, 5.0L, 5.0L);
    EXPECT_TRUE(lines.changes.empty());
    in.ports[1]->busy = false;
    in.ports[0]->busy = true;
    Step(5.0L, 5.0L, 5.0L);
    EXPECT_EQ(lines.statusReads, 0);
    in.SimStop();
}

TEST_F(ComLinesTest, OldRecordsGetTheComNumberAndTheTxdInput) {
    // On loading, 744, 760, 1000 and 1016 become COM 4, 2, 3 and 1. The small numbers 5 and 19
    // stay as they are, while 20 and 888 become 0, no port.
    const struct {
        uint16_t stored, com;
    } cases[] = {{744, 4}, {760, 2}, {1000, 3}, {1016, 1}, {888, 0}, {20, 0}, {19, 19}, {5, 5}};
    for (const auto& c : cases) {
        TCOM_D loaded;
        ValueReader reader(OldRecord(c.stored), StreamKind::Memory, kFormatVersion);
        loaded.readFromStream(reader);
        EXPECT_EQ(loaded.address, c.com) << c.stored;
        EXPECT_EQ(loaded.ports[1]->address, c.com) << c.stored;
        // An assertion, because pins[2] is read below and exists only if loading added the third
        // input.
        ASSERT_EQ(loaded.componentInputCount, 3);
        EXPECT_EQ(loaded.componentOutputCount(), 4);
        EXPECT_EQ(loaded.getInputPinId(2), QStringLiteral("TXD"));
        const TPin& txd = *loaded.ports[0]->pins[2];
        EXPECT_EQ(txd.description, QStringLiteral("TXD"));
        EXPECT_EQ(txd.rawMax, 5);
        EXPECT_EQ(txd.maxValue, 5.0L);
        EXPECT_FALSE(txd.rangeEditable);
    }
}

TEST_F(ComLinesTest, ConfigurationAndSettingsKey) {
    PropertyPage page;
    in.konfigDialog = &page;
    in.getKonfigData();
    in.addressValue = 6;
    in.applyKonfig();
    // The page is a local of this test and `in` outlives it, so the pointer is taken back.
    in.konfigDialog = nullptr;
    EXPECT_EQ(in.address, 6);
    EXPECT_EQ(in.ports[0]->address, 6);
    EXPECT_FALSE(in.DeviceOpen());  // opened once to reset the pins, closed again
    IniFile ini(folder.Folder() + QStringLiteral("/HARDWARE.INI"), IniFile::Links::Followed);
    in.saveSettings(ini, QStringLiteral("1.COMD1"));
    EXPECT_EQ(ini.ReadSection(QStringLiteral("1.COMD1")), (QStringList{"Name", "COM"}));
    ini.WriteInteger(QStringLiteral("1.COMD1"), QStringLiteral("COM"), 12);
    in.loadSettings(ini, QStringLiteral("1.COMD1"));
    EXPECT_EQ(in.address, 12);
    EXPECT_EQ(in.ports[1]->address, 12);
}
