// The BMC PC16/PC20 card and the meM-ADfo, meM-ADDA and USB-AD12 modules against a recording
// control: what a start tells the control, the calls of a step in port order, outputs only on
// change and the analogue output within -5..5 V, the card's exchange without a card number;
// dialogs, records, and the program as it runs here, without the controls.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "hardware/TestInterface.h"
#include "hardware/drivers/BmcAnalog.h"
#include "hardware/drivers/DriverTestTools.h"
#include "hardware/drivers/FakeDispatch.h"
#include "hardware/drivers/PortTestTools.h"

namespace {

// `format` with %1 = 1 .. n.
QStringList Numbered(const char* format, int first, int last) {
    QStringList lines;
    for (int n = first; n <= last; ++n) lines << QString::fromLatin1(format).arg(n);
    return lines;
}

}  // namespace

TEST(BmcMemModules, AStepRefreshesWhenDueAndServesThePortsInOrderOutputsOnChange) {
    HardwareLanguage german(0);
    FakeClock clock;
    SetCurrentClock(&clock);
    FakeDispatch fake;
    fake.reply = AnswerByLine({{"get 16(i2 1)", int32_t(0x1A5)}, {"get 9(i4 3)", float(1.5)}});
    struct Model {
        const char* cls;
        QString id;
        QStringList step;  // the calls of the first step with every pin at 0 V
        size_t digitalIn;  // the input port and the word it shows
        uint16_t word;
    };
    const QStringList analogue = Numbered("get 9(i4 %1)", 1, 16);
    const Model models[] = {
        {"TBMCMEMADFO", bmcanalog::kMemADfoClassId,
         QStringList{"put 14(i2 2, i4 0)", "get 16(i2 1)"} + analogue + QStringList{"put 10(i4 1, r4 0)"}, 1, 0xA5},
        {"TBMCMEMADDA", bmcanalog::kMemADDAClassId,
         analogue + QStringList{"put 10(i4 1, r4 0)", "get 16(i2 1)", "put 14(i2 2, i4 0)"}, 2, 0x5},
        {"TBMC_USB_AD12", bmcanalog::kMemADDAClassId,
         analogue + QStringList{"put 10(i4 1, r4 0)", "get 16(i2 1)", "put 14(i2 2, i4 0)"}, 2, 0x5},
    };
    for (const Model& m : models) {
        SCOPED_TRACE(m.cls);
        std::unique_ptr<TIOInterface> in = ProgramInterfaces().Create(QString::fromLatin1(m.cls));
        EXPECT_EQ(fake.Take(), QStringList({"new " + m.id, "put 5(b true)", "put 1(i4 0)"}));
        in->address = 0x1F;
        for (int run = 0; run < 2; ++run) {
            in->SimStart();
            EXPECT_EQ(fake.Take(), QStringList{"put 1(i4 31)"});
            in->MachEsJetzt();
            EXPECT_EQ(fake.Take(), m.step);
            EXPECT_EQ(in->ports[m.digitalIn]->pinsToWord16(), m.word);
            // Nothing changed: only inputs are read; after more than 50 ms the refresh first.
            clock.AdvanceMs(50);
            in->MachEsJetzt();
            EXPECT_TRUE(fake.TakeCalls().filter(QRegularExpression("^put|^method")).isEmpty());
            clock.AdvanceMs(1);
            in->MachEsJetzt();
            EXPECT_EQ(fake.Take().first(), QStringLiteral("method 8()"));
            in->SimStop();
        }
        in.reset();
        fake.Take();
    }
    SetCurrentClock(nullptr);
}

TEST(BmcMemModules, TheAnalogueOutputIsSentWithinFiveVoltsAndOnlyWhenItChanged) {
    FakeClock clock;
    SetCurrentClock(&clock);
    FakeDispatch fake;
    TBMCMEMADFO in;
    in.SimStart();
    TPin& ao = *in.ports[3]->pins[0];
    SetPinWord(*in.ports[0], 0x81);
    const struct {
        Extended volts;
        const char* sent;
    } steps[] = {{7.3L, "put 10(i4 1, r4 5)"}, {-9.0L, "put 10(i4 1, r4 -5)"}, {-9.0L, nullptr},
                 {-5.0L, nullptr},            {2.5L, "put 10(i4 1, r4 2.5)"}};
    for (const auto& s : steps) {
        ao.value = s.volts;
        fake.Take();
        in.MachEsJetzt();
        EXPECT_EQ(fake.Take().filter(QStringLiteral("put 10")), s.sent ? QStringList{s.sent} : QStringList())
            << double(s.volts);
    }
    EXPECT_EQ(in.name, QStringLiteral("BMC meM-ADfo"));
    EXPECT_EQ(TBMCMEMADDA().name, QStringLiteral("BMC\rmeM-ADDA"));
    SetCurrentClock(nullptr);
}

TEST(BmcPC20, WithoutACardNumberTheStartTellsNothingButTheStepsStillExchange) {
    HardwareLanguage german(0);
    FakeClock clock;
    SetCurrentClock(&clock);
    FakeDispatch fake;
    fake.reply = AnswerByLine({{"get 3(i2 2)", 4.5}, {"get 5(i4 1)", int32_t(1)}, {"get 5(i4 2)", int32_t(-1)}});
    TBMC_PC20 in;
    LogWaits(in, clock, fake);
    in.ports[1]->pins[0]->value = 7.5L;
    in.ports[3]->setInputFlag(false);  // lines 9..16 outputs
    SetPinWord(*in.ports[3], 0x3);
    const QStringList step = Numbered("get 3(i2 %1)", 1, 16) + QStringList{"put 4(i4 1, r8 7.5)", "put 4(i4 2, r8 0)"} +
                             Numbered("get 5(i4 %1)", 1, 8) + QStringList{"put 5(i4 9, i4 1)", "put 5(i4 10, i4 1)"} +
                             Numbered("put 5(i4 %1, i4 0)", 11, 16) + Numbered("get 5(i4 %1)", 17, 32);
    fake.Take();
    in.SimStart();
    EXPECT_TRUE(fake.Take().isEmpty());
    in.MachEsJetzt();
    EXPECT_EQ(fake.TakeCalls(), step);
    EXPECT_EQ(in.ports[0]->pins[1]->value, 4.5L);
    EXPECT_EQ(in.ports[2]->pinsToWord16(), 0x1);  // line 1 above 0, line 2 not

    // With a card: the card, range and directions first; each port waits 0.1 ms before it
    // exchanges, the circuit stepping on.
    in.address = 3;
    in.rangeIndex = 2;
    in.SimStart();
    EXPECT_EQ(fake.Take(), QStringList({"put 2(i4 3)", "put 10(i4 2)", "put 6(i4 0)", "put 7(i4 1)", "put 8(i4 0)",
                                        "put 9(i4 0)"}));
    in.MachEsJetzt();
    const QStringList log = fake.Take();
    EXPECT_EQ(log.count(QStringLiteral("~")), 6);
    EXPECT_EQ(log.first(), QStringLiteral("~"));
    in.SimStop();
    SetCurrentClock(nullptr);
}

TEST(BmcPC20, DialogRecordAndTheMissingControl) {
    HardwareLanguage german(0);
    ScriptedDialog dialog;
    DriverWarnings warnings;
    auto c = NewHardware("TBMC_PC20");
    TBMC_PC20& in = dynamic_cast<TBMC_PC20&>(*c->Interface());
    EXPECT_EQ(c->InputCount, 2);
    EXPECT_TRUE(Record(in).endsWith(QByteArray::fromHex("020009090909")));
    // No control: the message, then the dialog all the same.
    dialog.host.Script = [&](PropertyPage& page, ScriptedHost&) {
        EXPECT_EQ(warnings.Take(), QStringList{"BMC-PC20"});
        EXPECT_EQ(page.Get<TComboProp>(QStringLiteral("Bereich [Jumper]")).Items,
                  QStringList({"10 V", " 5 V", " 2 V", " 1 V"}));
        page.Get<TEditProp>(QStringLiteral("Gerät")).SetText(QStringLiteral("12"));
        page.Get<TComboProp>(QStringLiteral("Bereich [Jumper]")).SetItemIndex(3);
        page.Get<TComboProp>(QStringLiteral("Digital [25..32]")).SetItemIndex(1);
        return mrOk;
    };
    EXPECT_EQ(c->ShowProperties(), mrOk);
    EXPECT_EQ(in.address, 12);
    EXPECT_EQ(in.rangeIndex, 3);
    EXPECT_EQ(c->InputCount, 10);
    EXPECT_TRUE(Record(in).endsWith(QByteArray::fromHex("020309090908")));
    const std::unique_ptr<TBTHardware> back = ReadHardwareRecord(ComponentRecord(*c));
    EXPECT_EQ(ComponentRecord(*back), ComponentRecord(*c));
    EXPECT_EQ(back->InputCount, 10);

    // A card number that is no number: the message, and nothing of the dialog is taken.
    const QByteArray before = ComponentRecord(*c);
    dialog.host.Script = [](PropertyPage& page, ScriptedHost&) {
        page.Get<TEditProp>(QStringLiteral("Gerät")).SetText(QStringLiteral("C"));
        page.Get<TComboProp>(QStringLiteral("Bereich [Jumper]")).SetItemIndex(0);
        return mrOk;
    };
    EXPECT_EQ(c->ShowProperties(), mrCancel);
    EXPECT_EQ(warnings.Take(), QStringList({"BMC-PC20", "BMC-PC20"}));
    EXPECT_EQ(ComponentRecord(*c), before);

    // The steps do nothing without the control.
    in.SimStart();
    SetEveryPin(in, 1.0L);
    in.MachEsJetzt();
    for (const auto& port : in.ports)
        for (const auto& pin : port->pins) EXPECT_EQ(pin->value, 1.0L);
    in.SimStop();
}
