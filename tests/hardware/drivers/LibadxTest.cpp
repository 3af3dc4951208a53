// The LIBADX devices against a recording control: one opened control per device name shared
// by its users and closed by the last, released under the name it was acquired with; the
// iM-AD25a's channels and changed lines; the one-pin interface's seven functions, control
// faults, its pin by function and its work on every 101st step; dialogs and records; and the
// program as it runs here, without the control.
#include <gtest/gtest.h>

#include "hardware/TestInterface.h"
#include "hardware/drivers/DriverTestTools.h"
#include "hardware/drivers/FakeDispatch.h"
#include "hardware/drivers/Libadx.h"
#include "hardware/drivers/PortTestTools.h"

namespace {

const QString kLibadxId = QString::fromLatin1(libadx::kClassId);

}  // namespace

TEST(Libadx, InterfacesOfOneDeviceShareOneControlClosedByTheLastUser) {
    HardwareLanguage german(0);
    FakeDispatch fake;
    TBMC_AD25A a, b;
    a.ipAddress = b.ipAddress = QStringLiteral("10.0.0.1");
    a.SimStart();
    EXPECT_EQ(fake.Take(), QStringList({"new " + kLibadxId, "method 1(s im:10.0.0.1)"}));
    b.SimStart();
    EXPECT_TRUE(fake.Take().isEmpty());
    EXPECT_EQ(LibadxManager().Users(QStringLiteral("im:10.0.0.1")), 2);
    a.SimStop();
    EXPECT_TRUE(fake.Take().isEmpty());
    b.SimStop();
    EXPECT_EQ(fake.Take(), QStringList({"method 2()", "free " + kLibadxId}));
    EXPECT_EQ(LibadxManager().Users(QStringLiteral("im:10.0.0.1")), 0);

    // Renamed while running: the stop releases the name it started with, not the new one,
    // which another interface holds open.
    TBMC_LIBADX one, other;
    one.device = QStringLiteral("usb:1");
    other.device = QStringLiteral("usb:2");
    one.SimStart();
    other.SimStart();
    fake.Take();
    one.device = QStringLiteral("usb:2");
    one.SimStop();
    EXPECT_EQ(fake.Take(), QStringList({"method 2()", "free " + kLibadxId}));
    EXPECT_EQ(LibadxManager().Users(QStringLiteral("usb:1")), 0);
    EXPECT_EQ(LibadxManager().Users(QStringLiteral("usb:2")), 1);
    other.SimStop();
    EXPECT_EQ(LibadxManager().Users(QStringLiteral("usb:2")), 0);
    // Names are told apart by case.
    one.device = QStringLiteral("USB:2");
    one.SimStart();
    other.SimStart();
    EXPECT_EQ(fake.Take().filter(QStringLiteral("method 1(")).size(), 2);
    one.SimStop();
    other.SimStop();
}

TEST(Libadx, TheAd25aReadsEachChannelAndWritesChangedLinesWith25MsPauses) {
    FakeClock clock;
    SetCurrentClock(&clock);
    FakeDispatch fake;
    fake.reply = AnswerByLine({{"get 15(i4 2, i4 0)", 3.25f}});
    TBMC_AD25A in;
    in.rangeIndex() = 0;
    LogWaits(in, clock, fake);
    in.SimStart();
    fake.Take();
    SetPinWord(*in.ports[1], 0x5);
    in.MachEsJetzt();
    QStringList calls = fake.Take();
    EXPECT_EQ(calls.count(QStringLiteral("~")), (16 + 2) * 25);
    calls.removeAll(QStringLiteral("~"));
    QStringList expected;
    for (int n = 1; n <= 16; ++n) expected << QStringLiteral("get 15(i4 %1, i4 0)").arg(n);
    expected << "put 20(i4 1, i4 0, b true)" << "put 20(i4 1, i4 2, b true)";
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(in.ports[0]->pins[1]->value, 3.25L);
    // The next exchange 100 steps later: only the line that changed.
    SetPinWord(*in.ports[1], 0x4);
    for (int i = 0; i < 100; ++i) in.MachEsJetzt();
    EXPECT_TRUE(fake.Take().isEmpty());
    in.MachEsJetzt();
    EXPECT_EQ(fake.TakeCalls().filter(QStringLiteral("put")), QStringList{"put 20(i4 1, i4 0, b false)"});

    // A stop during a wait ends the loop at the next channel.
    for (int i = 0; i < 100; ++i) in.MachEsJetzt();
    int waits = 0;
    in.ports[0]->OnWait = [&] {
        clock.AdvanceMs(1);
        if (++waits == 30) in.SimStop();
    };
    fake.Take();
    in.MachEsJetzt();
    EXPECT_EQ(fake.Take().filter(QStringLiteral("get 15")).size(), 2);
    SetCurrentClock(nullptr);
}

TEST(Libadx, EachFunctionExchangesItsWayAndAFaultReadsZero) {
    FakeClock clock;
    SetCurrentClock(&clock);
    FakeDispatch fake;
    struct Case {
        int function;
        Extended pin;             // the pin before the exchange
        std::optional<DispatchValue> answer;
        const char* call;         // the exchange's call, or none
        Extended after;           // the pin after it
        bool secondCall;          // whether the next exchange, nothing changed, calls again
    };
    const Case cases[] = {
        {0, 0.0L, 3.5f, "get 15(i4 2, i4 1)", 3.5L, true},
        {1, 0.0L, int32_t(0), "put 16(i4 2, i4 1, r4 0)", 0.0L, false},  // the first exchange writes even 0
        {2, 0.0L, int32_t(0x1A5), "get 17(i4 2)", 421.0L, true},
        {3, 2.5L, int32_t(0), "put 18(i4 2, i4 2)", 2.5L, false},  // rounded half to even
        {4, 0.0L, true, "get 19(i4 2, i4 1)", 5.0L, true},
        {5, 5.0L, int32_t(0), "put 20(i4 2, i4 1, b true)", 5.0L, false},
        {6, 3.5L, int32_t(0), "put 21(i4 2, i4 4)", 3.5L, false},
        {0, 1.0L, std::nullopt, "get 15(i4 2, i4 1)", 0.0L, true},  // the control failed
        {3, 4.0L, std::nullopt, "put 18(i4 2, i4 4)", 0.0L, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        TBMC_LIBADX in;
        in.device = QStringLiteral("dev");
        in.port().SetFunction(c.function);
        in.port().index = 2;
        in.port().rangeOrLine = 1;
        in.rebuildPinList();
        LogWaits(in, clock, fake);
        fake.reply = [&c](const QString&, int32_t, DispatchKind, DispatchArgs&) { return c.answer; };
        TPin& pin = *in.port().pins.front();
        pin.value = c.pin;
        in.SimStart();
        fake.Take();
        in.MachEsJetzt();
        QStringList log = fake.Take();
        EXPECT_EQ(log.count(QStringLiteral("~")), 5);
        log.removeAll(QStringLiteral("~"));
        EXPECT_EQ(log, QStringList{QString::fromLatin1(c.call)});
        EXPECT_EQ(pin.value, c.after);
        for (int i = 0; i < 100; ++i) in.MachEsJetzt();
        EXPECT_TRUE(fake.Take().isEmpty());
        pin.value = c.after;
        in.MachEsJetzt();
        EXPECT_EQ(!fake.TakeCalls().isEmpty(), c.secondCall);
        in.SimStop();
        fake.Take();
    }
    SetCurrentClock(nullptr);
}

TEST(Libadx, APortWorksOnEvery101stStepBeginningWithTheFirst) {
    FakeClock clock;
    SetCurrentClock(&clock);
    FakeDispatch fake;
    TBMC_LIBADX in;
    in.port().SetFunction(2);
    LogWaits(in, clock, fake);
    in.SimStart();
    fake.Take();
    std::vector<int> working;
    for (int step = 1; step <= 250; ++step) {
        in.MachEsJetzt();
        if (!fake.TakeCalls().isEmpty()) working.push_back(step);
    }
    EXPECT_EQ(working, (std::vector<int>{1, 102, 203}));
    in.SimStop();
    SetCurrentClock(nullptr);
}

TEST(Libadx, TheFunctionMakesThePinAndTheDialogChecksItsNumbers) {
    HardwareLanguage german(0);
    ScriptedDialog dialog;
    DriverWarnings warnings;
    auto c = NewHardware("TBMC_LIBADX");
    auto& in = dynamic_cast<TBMC_LIBADX&>(*c->Interface());
    EXPECT_EQ(in.port().function(), 3);
    EXPECT_EQ(c->InputCount, 1);
    EXPECT_TRUE(Record(in).endsWith(QByteArray::fromHex("0600020302000200")));
    const struct {
        int function;
        const char* id;
        int inputs;
    } pins[] = {{0, "AIN", 0}, {1, "AOUT", 1}, {2, "DIN", 0}, {4, "DIN", 0}, {5, "DOUT", 1}, {6, "DIR", 1}};
    for (const auto& p : pins) {
        dialog.host.Script = [&](PropertyPage& page, ScriptedHost&) {
            page.Get<TComboProp>(QStringLiteral("Function")).SetItemIndex(p.function);
            return mrOk;
        };
        EXPECT_EQ(c->ShowProperties(), mrOk);
        EXPECT_EQ(in.port().pins.front()->id, QString::fromLatin1(p.id)) << p.function;
        EXPECT_EQ(c->InputCount, p.inputs) << p.function;
        EXPECT_EQ(c->OutputCount, 1 - p.inputs) << p.function;
    }
    EXPECT_TRUE(warnings.Take().isEmpty());

    dialog.host.Script = [](PropertyPage& page, ScriptedHost&) {
        page.Get<TEditProp>(QStringLiteral("Open")).SetText(QStringLiteral("usb:0"));
        page.Get<TEditProp>(QStringLiteral("Index")).SetText(QStringLiteral(" 12"));
        page.Get<TEditProp>(QStringLiteral("Range/Line")).SetText(QStringLiteral("-3"));
        return mrOk;
    };
    EXPECT_EQ(c->ShowProperties(), mrOk);
    EXPECT_EQ(in.device, QStringLiteral("usb:0"));
    EXPECT_EQ(in.port().index, 12);
    EXPECT_EQ(in.port().rangeOrLine, -3);
    const std::unique_ptr<TBTHardware> back = ReadHardwareRecord(ComponentRecord(*c));
    EXPECT_EQ(ComponentRecord(*back), ComponentRecord(*c));
    EXPECT_EQ(dynamic_cast<TBMC_LIBADX&>(*back->Interface()).port().pins.front()->id, QStringLiteral("DIR"));

    // Not numbers: the message, and nothing of the dialog is taken.
    const QByteArray before = ComponentRecord(*c);
    for (const char* row : {"Index", "Range/Line"}) {
        dialog.host.Script = [row](PropertyPage& page, ScriptedHost&) {
            page.Get<TComboProp>(QStringLiteral("Function")).SetItemIndex(0);
            page.Get<TEditProp>(QStringLiteral("Open")).SetText(QStringLiteral("other"));
            page.Get<TEditProp>(QString::fromLatin1(row)).SetText(QStringLiteral("1x"));
            return mrOk;
        };
        EXPECT_EQ(c->ShowProperties(), mrCancel) << row;
        EXPECT_EQ(warnings.Take(), QStringList{"BMC-LIBADX V4"});
        EXPECT_EQ(ComponentRecord(*c), before);
    }

    // A record naming a function the interface does not have is refused.
    QByteArray damaged = ComponentRecord(*c);
    const qsizetype at = damaged.lastIndexOf(QByteArray::fromHex("0206020c02fd"));
    ASSERT_GT(at, 0);
    damaged[at + 1] = char(9);
    EXPECT_THROW(ReadHardwareRecord(damaged), StreamError);
}

TEST(Libadx, TheAd25aRecordAndSettingsAndTheProgramWithoutTheControl) {
    HardwareLanguage german(0);
    ScriptedDialog dialog;
    DriverWarnings warnings;
    auto c = NewHardware("TBMC_AD25A");
    auto& in = dynamic_cast<TBMC_AD25A&>(*c->Interface());
    EXPECT_EQ(c->InputCount, 4);
    EXPECT_TRUE(Record(in).endsWith(QByteArray("\x06\x07" "0.0.0.0\x02\x01", 11)));
    // The dialog opens without the control, and says nothing of it.
    dialog.host.Script = [](PropertyPage& page, ScriptedHost&) {
        page.Get<TEditProp>(QStringLiteral("Adresse (IP)")).SetText(QStringLiteral("192.168.0.7"));
        page.Get<TComboProp>(QStringLiteral("Bereich")).SetItemIndex(0);
        return mrOk;
    };
    EXPECT_EQ(c->ShowProperties(), mrOk);
    EXPECT_EQ(dialog.host.Showings, 1);
    EXPECT_TRUE(warnings.Take().isEmpty());
    const std::unique_ptr<TBTHardware> back = ReadHardwareRecord(ComponentRecord(*c));
    auto& read = dynamic_cast<TBMC_AD25A&>(*back->Interface());
    EXPECT_EQ(read.ipAddress, QStringLiteral("192.168.0.7"));
    EXPECT_EQ(read.rangeIndex(), 0);
    EXPECT_EQ(ComponentRecord(*back), ComponentRecord(*c));

    // No control: the hint says so; the device still counts its user while it runs; the ports
    // stay idle.
    EXPECT_TRUE(c->GetHint().endsWith(QLatin1Char('\r') + in.driverMissingText()));
    in.SimStart();
    EXPECT_EQ(LibadxManager().Users(QStringLiteral("im:192.168.0.7")), 1);
    SetEveryPin(in, 1.0L);
    for (int i = 0; i < 3; ++i) in.MachEsJetzt();
    for (const auto& port : in.ports)
        for (const auto& pin : port->pins) EXPECT_EQ(pin->value, 1.0L);
    in.SimStop();
    EXPECT_EQ(LibadxManager().Users(QStringLiteral("im:192.168.0.7")), 0);
}
