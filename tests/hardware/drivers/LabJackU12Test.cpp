// The LabJack U12 against a recording control: the words packed at the start, one update and
// three samples per poll at most every 100 ms with their arguments, the direction, output,
// counter and LED pins in the update, the read-back and the differential pairs; the per-pin
// dialog, the local ID and the record; and the program as it runs here, without the control.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "hardware/TestInterface.h"
#include "hardware/drivers/DriverTestTools.h"
#include "hardware/drivers/FakeDispatch.h"
#include "hardware/drivers/LabJackU12.h"
#include "hardware/drivers/PortTestTools.h"
#include "platform/IniFile.h"

namespace {

enum { kAIn, kAOut, kIOIn, kIOOut, kIODir, kDIn, kDOut, kDDir, kControl, kCounter };

// The control's answers: a packed word is 1000 times its first number plus its last; an update
// reads back D 8001h, IO 5 and the count 42; a sample of channel word w gives w / 1000 + k / 4
// volts on its k-th channel.
std::optional<DispatchValue> U12Answers(const QString&, int32_t dispid, DispatchKind, DispatchArgs& args) {
    if (dispid == labjacku12::kPack) {
        args[4].value = int32_t(DispatchInt(args[0].value) * 1000 + DispatchInt(args[3].value));
    } else if (dispid == labjacku12::kUpdate) {
        args[4].value = int32_t(0x8001);
        args[5].value = int32_t(5);
        args[8].value = 42.0;
    } else if (dispid == labjacku12::kSample) {
        for (int k = 0; k < 4; ++k)
            args[size_t(10 + k)].value = float(DispatchInt(args[6].value) / 1000 + k * 0.25);
    }
    return int32_t(0);
}

QString SampleLine(int channels, int gain) {
    return QStringLiteral("method 1(&i4 0, i4 0, &i4 0, i4 0, i4 0, i4 4, i4 %1, i4 %2, i4 0, &i4 0, &r4 0, &r4 0, &r4 0, "
                          "&r4 0)")
        .arg(channels)
        .arg(gain);
}

}  // namespace

TEST(LabJackU12, APollIsOneUpdateAndThreeSamplesAtMostEvery100Ms) {
    HardwareLanguage german(0);
    FakeClock clock;
    SetCurrentClock(&clock);
    FakeDispatch fake;
    TLabJack_U12 in;
    in.ports[kAIn]->pins[2]->userInts[2] = 3;
    in.ports[kAIn]->pins[6]->userInts[2] = 7;
    fake.reply = U12Answers;
    fake.Take();
    in.SimStart();
    EXPECT_EQ(fake.Take(), QStringList({"method 2(i4 0, i4 1, i4 2, i4 3, &i4 0)", "method 2(i4 4, i4 5, i4 6, i4 7, &i4 0)",
                                        "method 2(i4 8, i4 9, i4 10, i4 11, &i4 0)",
                                        "method 2(i4 0, i4 3, i4 0, i4 7, &i4 0)"}));
    for (int i = 0; i < 3; ++i) in.MachEsJetzt();
    clock.AdvanceMs(100);
    in.MachEsJetzt();
    EXPECT_TRUE(fake.Take().isEmpty());
    clock.AdvanceMs(1);
    in.MachEsJetzt();
    // Every pin at 0 V: all lines outputs, the counter reset, the LED off.
    EXPECT_EQ(fake.Take(), QStringList({"method 6(&i4 0, i4 0, i4 65535, i4 15, &i4 0, &i4 0, i4 1, i4 1, &r8 0, r4 0, r4 0)",
                                        SampleLine(3, 0), SampleLine(4007, 0), SampleLine(8011, 7)}));
    clock.AdvanceMs(100);
    in.MachEsJetzt();
    EXPECT_TRUE(fake.Take().isEmpty());
    clock.AdvanceMs(1);
    in.MachEsJetzt();
    EXPECT_EQ(fake.Take().size(), 4);
    SetCurrentClock(nullptr);
}

TEST(LabJackU12, PinsOfTheUpdateAndWhatItReadsBack) {
    HardwareLanguage german(0);
    FakeClock clock;
    SetCurrentClock(&clock);
    FakeDispatch fake;
    fake.reply = U12Answers;
    TLabJack_U12 in;
    in.address = 3;
    SetPinWord(*in.ports[kDDir], 1u << 3);  // D3 an input
    SetPinWord(*in.ports[kIODir], 0x2);     // IO1 an input
    SetPinWord(*in.ports[kIOOut], 0x9);
    SetPinWord(*in.ports[kDOut], 0x8421);
    SetPinWord(*in.ports[kControl], 0x3);  // "/RES" and LED high: the count runs, the LED is on
    in.ports[kAOut]->pins[0]->value = 7.0L;   // clamped to 5
    in.ports[kAOut]->pins[1]->value = -1.0L;  // and to 0
    in.SimStart();
    fake.Take();
    clock.AdvanceMs(101);
    in.MachEsJetzt();
    const QStringList calls = fake.Take();
    ASSERT_EQ(calls.size(), 4);
    EXPECT_EQ(calls[0], "method 6(&i4 3, i4 0, i4 65527, i4 13, &i4 33825, &i4 9, i4 1, i4 0, &r8 0, r4 5, r4 0)");
    EXPECT_TRUE(calls[1].startsWith("method 1(&i4 3, i4 0, &i4 0, i4 0, i4 1, i4 4,")) << calls[1].toStdString();
    EXPECT_EQ(in.ports[kDIn]->pinsToWord16(), 0x8001);
    EXPECT_EQ(in.ports[kIOIn]->pinsToWord16(), 0x5);
    EXPECT_EQ(in.ports[kCounter]->pins[0]->value, 42.0L);
    EXPECT_EQ(in.ports[kDIn]->pins[0]->timeStamp, in.ports[kIOIn]->pins[0]->timeStamp);
    SetCurrentClock(nullptr);
}

TEST(LabJackU12, ADifferentialPairShowsItsVoltageOnBothPins) {
    HardwareLanguage german(0);
    FakeClock clock;
    SetCurrentClock(&clock);
    FakeDispatch fake;
    fake.reply = U12Answers;
    TLabJack_U12 in;
    in.ports[kAIn]->pins[2]->userBytes[0] = 1;  // pair 1 differential
    in.SimStart();
    clock.AdvanceMs(101);
    in.MachEsJetzt();
    std::vector<Extended> volts;
    for (const auto& pin : in.ports[kAIn]->pins) volts.push_back(pin->value);
    // Single ended: channels 0..3 from the first sample, 4..7 from the second; pins 2 and 3 the
    // second differential channel of the third sample.
    EXPECT_EQ(volts, (std::vector<Extended>{0.0L, 0.25L, 8.25L, 8.25L, 4.0L, 4.25L, 4.5L, 4.75L}));
    SetCurrentClock(nullptr);
}

TEST(LabJackU12, PerPinDialogLocalIdAndRecord) {
    HardwareLanguage german(0);
    OwnDialogAnswers answers;
    FakeDispatch fake;
    TLabJack_U12 in;
    TPin& even = *in.ports[kAIn]->pins[4];
    EXPECT_FALSE(in.ConfigurePin(*in.ports[kAIn]->pins[5]));
    EXPECT_FALSE(in.ConfigurePin(*in.ports[kAOut]->pins[0]));
    EXPECT_TRUE(answers.captions.isEmpty());
    answers.script = [](PropertyPage& page) {
        page.Get<TComboProp>(QStringLiteral("Modus")).SetItemIndex(1);
        auto& range = page.Get<TComboProp>(QStringLiteral("Bereich"));
        EXPECT_EQ(range.Items.size(), 8);
        range.SetItemIndex(4);
        return mrOk;
    };
    EXPECT_TRUE(in.ConfigurePin(even));
    EXPECT_EQ(answers.captions, QStringList{"Analog IN4"});
    EXPECT_EQ(even.userBytes[0], 1);
    EXPECT_EQ(even.userInts[2], 4);
    EXPECT_EQ(even.maxValue, 2.5L);
    EXPECT_EQ(even.minValue, -2.5L);

    // A record read gives every analogue input the range around 0 and the even ones the dialog.
    in.ports[kAIn]->pins[1]->minValue = 0.0L;
    in.ports[kAIn]->pins[1]->maxValue = 4.0L;
    in.ports[kAIn]->pins[3]->rangeEditable = true;
    TLabJack_U12 back;
    Read(back, Record(in));
    EXPECT_EQ(back.ports[kAIn]->pins[1]->minValue, -4.0L);
    EXPECT_EQ(back.ports[kAIn]->pins[4]->userBytes[0], 1);
    for (int n = 0; n < 8; ++n) EXPECT_EQ(back.ports[kAIn]->pins[size_t(n)]->rangeEditable, n % 2 == 0) << n;

    // The local ID: decimal in the dialog, hexadecimal in the settings.
    ScriptedDialog dialog;
    DriverWarnings warnings;
    auto c = NewHardware("TLabJack_U12");
    TIOInterface& u12 = *c->Interface();
    u12.address = 12;
    dialog.host.Script = [](PropertyPage& page, ScriptedHost&) {
        auto& id = page.Get<TEditProp>(QStringLiteral("Local ID (LJControlPanel)"));
        EXPECT_EQ(id.Text, QStringLiteral("12"));
        id.SetText(QStringLiteral("26"));
        return mrOk;
    };
    EXPECT_EQ(c->ShowProperties(), mrOk);
    EXPECT_EQ(u12.address, 26);
    QTemporaryDir dir;
    IniFile ini(dir.filePath(QStringLiteral("h.ini")), IniFile::Links::Followed);
    u12.saveSettings(ini, QStringLiteral("1.LJ1"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("1.LJ1"), QStringLiteral("Device"), {}), QStringLiteral("001A"));
    // Not a number: the message, and nothing of the dialog is taken.
    const QByteArray before = ComponentRecord(*c);
    dialog.host.Script = [](PropertyPage& page, ScriptedHost&) {
        page.Get<TEditProp>(QStringLiteral("Local ID (LJControlPanel)")).SetText(QStringLiteral("x1"));
        page.Get<TCheckProp>(QStringLiteral("Zur Laufzeit einstellbar")).SetChecked(true);
        return mrOk;
    };
    EXPECT_EQ(c->ShowProperties(), mrCancel);
    EXPECT_EQ(warnings.Take(), QStringList{"LabJack U12"});
    EXPECT_EQ(ComponentRecord(*c), before);
    EXPECT_EQ(u12.address, 26);
}
