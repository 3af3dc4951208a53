// The AD-USB 3 and AD-USB 4 modules against a recording control: one port per step with the
// dispatch numbers of each model and 3 ms waits after every call, the open that lets the
// ports start, the close only the AD-USB 3 has; and the program as it runs here.
#include <gtest/gtest.h>

#include "hardware/TestInterface.h"
#include "hardware/drivers/DriverTestTools.h"
#include "hardware/drivers/FakeDispatch.h"
#include "hardware/drivers/PortTestTools.h"
#include "hardware/drivers/VoltcraftAdUsb.h"

namespace {

// `line` followed by three milliseconds of waiting.
QStringList Paced(const QString& line) {
    return {line, "~", "~", "~"};
}

}  // namespace

TEST(VoltcraftAdUsb, ARoundServesTheFourPortsInFourStepsWithTheNumbersOfEachModel) {
    HardwareLanguage german(0);
    struct Model {
        const char* cls;
        int analogue, digital;
        QStringList stop;
    };
    const Model models[] = {{"TVoltcraft_AD_USB3", 13, 14, {"method 12()"}}, {"TVoltcraft_AD_USB4", 10, 8, {}}};
    for (const Model& m : models) {
        SCOPED_TRACE(m.cls);
        FakeClock clock;
        SetCurrentClock(&clock);
        FakeDispatch fake;
        const QString readDigital = QStringLiteral("get %1(").arg(m.digital);
        fake.reply = AnswerByLine({{"method 1(", true}, {QStringLiteral("get %1(i2 0, i2 3)").arg(m.analogue), 2.25},
                                   {readDigital, int32_t(0x1A5)}});
        std::unique_ptr<TIOInterface> in = ProgramInterfaces().Create(QString::fromLatin1(m.cls));
        // Steps that run while a port waits do not enter the module again.
        const auto wait = [&] {
            fake.log << QStringLiteral("~");
            clock.AdvanceMs(1);
            in->MachEsJetzt();
        };
        for (const auto& port : in->ports) port->OnWait = wait;
        in->address = 0;
        in->ports[1]->pins[0]->value = 7.5L;
        SetPinWord(*in->ports[3], 0x81);
        fake.Take();
        in->SimStart();
        EXPECT_EQ(fake.Take(), QStringList{"method 1(i2 0)"});

        QStringList expected;
        for (int ch = 0; ch < 8; ++ch) expected << Paced(QStringLiteral("get %1(i2 0, i2 %2)").arg(m.analogue).arg(ch));
        expected << Paced(QStringLiteral("put %1(i2 0, i2 0, r8 7.5)").arg(m.analogue))
                 << Paced(QStringLiteral("put %1(i2 0, i2 1, r8 0)").arg(m.analogue))
                 << Paced(QStringLiteral("get %1(i2 0)").arg(m.digital))
                 << Paced(QStringLiteral("put %1(i2 0, i2 129)").arg(m.digital));
        for (int step = 0; step < 4; ++step) in->MachEsJetzt();
        EXPECT_EQ(fake.Take(), expected);
        EXPECT_EQ(in->ports[0]->pins[3]->value, 2.25L);
        EXPECT_EQ(in->ports[2]->pinsToWord16(), 0xA5);  // pins 0, 2, 5, 7: the low byte only
        // The fifth step begins the next round.
        in->MachEsJetzt();
        EXPECT_EQ(fake.Take().first(), QStringLiteral("get %1(i2 0, i2 0)").arg(m.analogue));

        in->SimStop();
        EXPECT_EQ(fake.Take(), m.stop);
        in->SimStop();
        EXPECT_TRUE(fake.Take().isEmpty());

        // A module that does not open: no port starts, no step talks to it, no close.
        fake.reply = {};
        in->address = 5;
        in->SimStart();
        for (int step = 0; step < 4; ++step) in->MachEsJetzt();
        in->SimStop();
        EXPECT_EQ(fake.Take(), QStringList{"method 1(i2 5)"});
        EXPECT_FALSE(in->ports[0]->running);
        in.reset();
        SetCurrentClock(nullptr);
    }
}

TEST(VoltcraftAdUsb, TheDeviceRowTakesTheNumber) {
    HardwareLanguage german(0);
    ScriptedDialog dialog;
    FakeDispatch fake;
    auto c = NewHardware("TVoltcraft_AD_USB4");
    TIOInterface& in = *c->Interface();
    EXPECT_EQ(c->InputCount, 10);
    EXPECT_EQ(c->OutputCount, 16);
    EXPECT_EQ(in.ports[0]->pins[7]->description, QStringLiteral("Analog IN7"));
    dialog.host.Script = [](PropertyPage& page, ScriptedHost&) {
        auto& spin = page.Get<TSpinProp>(QStringLiteral("Gerät #"));
        EXPECT_EQ(spin.Maximum, 126);
        spin.SetValue(42);
        return mrOk;
    };
    EXPECT_EQ(c->ShowProperties(), mrOk);
    EXPECT_EQ(in.address, 42);
    EXPECT_EQ(in.ports[2]->address, 42);
    const std::unique_ptr<TBTHardware> back = ReadHardwareRecord(ComponentRecord(*c));
    EXPECT_EQ(back->Interface()->address, 42);
    EXPECT_EQ(ComponentRecord(*back), ComponentRecord(*c));
}
