// The device controls' dispatch interface: the program makes no control (there is no such
// control on this system), a factory a test installs is asked by class id, results of any type
// read as the numbers the drivers take, and every interface that needs a control takes its
// missing-control path.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "hardware/TestInterface.h"
#include "hardware/drivers/DispatchControl.h"
#include "hardware/drivers/DriverTestTools.h"
#include "hardware/drivers/FakeDispatch.h"
#include "hardware/drivers/PortTestTools.h"

TEST(DispatchControl, TheProgramMakesNoControlAndAFactoryIsAskedByClassId) {
    const QString id = QStringLiteral("{EF954698-F5A8-11D3-8314-00105A3831C1}");
    EXPECT_EQ(createDispatchControl(id), nullptr);
    {
        FakeDispatch fake;
        fake.makes = {id};
        EXPECT_EQ(createDispatchControl(QStringLiteral("{00000000-0000-0000-0000-000000000000}")), nullptr);
        std::unique_ptr<DispatchControl> control = createDispatchControl(id);
        ASSERT_TRUE(control);
        // Arguments by reference come back changed; the result is the control's.
        fake.reply = [](const QString&, int32_t, DispatchKind, DispatchArgs& args) -> std::optional<DispatchValue> {
            args[1].value = 2.5f;
            return int32_t(7);
        };
        DispatchArgs args = Args(int16_t(1), 0.0f);
        args[1].byRef = true;
        EXPECT_EQ(DispatchInt(control->invoke(6, DispatchKind::Method, args)), 7);
        EXPECT_EQ(DispatchReal(args[1].value), 2.5);
        control.reset();
        EXPECT_EQ(fake.Take(), QStringList({"new " + id, "method 6(i2 1, &r4 0)", "free " + id}));
    }
    EXPECT_EQ(createDispatchControl(id), nullptr);
}

TEST(DispatchControl, ResultsReadAsNumbersAndTruthValues) {
    struct Case {
        std::optional<DispatchValue> value;
        double real;
        int32_t integer;
        bool truth;
    };
    const Case cases[] = {
        {std::nullopt, 0.0, 0, false},  // the control raised an error
        {DispatchValue{}, 0.0, 0, false},
        {DispatchValue(int16_t(-2)), -2.0, -2, true},
        {DispatchValue(int32_t(0x1A5)), 421.0, 0x1A5, true},
        {DispatchValue(7.75f), 7.75, 7, true},
        {DispatchValue(-3.5), -3.5, -3, true},
        {DispatchValue(true), 1.0, -1, true},  // a Boolean's "true" is all bits set
        {DispatchValue(false), 0.0, 0, false},
        {DispatchValue(QStringLiteral("12")), 0.0, 0, false},
        // Floats outside the integers are no integer.
        {DispatchValue(1e12), 1e12, 0, true},
        {DispatchValue(std::numeric_limits<double>::quiet_NaN()), std::nan(""), 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? DispatchValueText(*c.value).toStdString() : "error");
        if (std::isnan(c.real))
            EXPECT_TRUE(std::isnan(DispatchReal(c.value)));
        else
            EXPECT_EQ(DispatchReal(c.value), c.real);
        EXPECT_EQ(DispatchInt(c.value), c.integer);
        EXPECT_EQ(DispatchTrue(c.value), c.truth);
    }
}

// As the program runs here, without any control: each interface shows what its kind of device
// shows when its control is not installed, changes nothing of the project, and stays idle.
TEST(DispatchControl, WithoutTheControlsEachInterfaceTakesItsMissingControlPath) {
    HardwareLanguage german(0);
    DriverWarnings warnings;
    ScriptedDialog dialog;
    FakeClock clock;
    SetCurrentClock(&clock);
    enum Path { kMessageInstead, kMessageThenDialog, kDialogOnly };
    const struct {
        const char* cls;
        Path path;
    } classes[] = {
        {"TBMCMEMPIO", kMessageInstead},        {"TBMCUSBPIO", kMessageInstead},
        {"TVoltcraft_AD_USB3", kMessageInstead}, {"TVoltcraft_AD_USB4", kMessageInstead},
        {"TBMCMEMADFO", kMessageInstead},       {"TBMCMEMADDA", kMessageInstead},
        {"TBMC_USB_AD12", kMessageInstead},     {"TLabJack_U12", kMessageThenDialog},
        {"TBMC_PC20", kMessageThenDialog},      {"TBMC_AD25A", kDialogOnly},
        {"TBMC_LIBADX", kDialogOnly},
    };
    for (const auto& k : classes) {
        SCOPED_TRACE(k.cls);
        auto c = NewHardware(k.cls);
        ASSERT_TRUE(c);
        TIOInterface& in = *c->Interface();
        EXPECT_TRUE(in.driverMissing());
        EXPECT_TRUE(c->GetHint().endsWith(QLatin1Char('\r') + in.driverMissingText()));
        const QByteArray before = ComponentRecord(*c);
        QStringList warnedBeforeDialog;
        dialog.host.Showings = 0;
        dialog.host.Script = [&](PropertyPage& page, ScriptedHost&) {
            warnedBeforeDialog = warnings.captions;
            page.Get<TCheckProp>(QStringLiteral("Zur Laufzeit einstellbar")).SetChecked(true);
            return mrCancel;
        };
        EXPECT_EQ(c->ShowProperties(), mrCancel);
        EXPECT_EQ(dialog.host.Showings, k.path == kMessageInstead ? 0 : 1);
        const QStringList message = k.path == kDialogOnly ? QStringList() : QStringList{in.name};
        EXPECT_EQ(warnings.Take(), message);
        if (k.path == kMessageThenDialog) {
            EXPECT_EQ(warnedBeforeDialog, message);
        }
        EXPECT_EQ(ComponentRecord(*c), before);
        const std::unique_ptr<TBTHardware> back = ReadHardwareRecord(before);
        EXPECT_EQ(ComponentRecord(*back), before);

        in.SimStart();
        SetEveryPin(in, 1.0L);
        for (int step = 0; step < 3; ++step) {
            clock.AdvanceMs(200);
            in.MachEsJetzt();
        }
        in.SimStop();
        for (const auto& port : in.ports)
            for (const auto& pin : port->pins) EXPECT_EQ(pin->value, 1.0L);
        EXPECT_TRUE(warnings.Take().isEmpty());
    }
    SetCurrentClock(nullptr);
}
