// The meM-PIO and USB-PIO modules against a recording control: the calls of making and
// starting, the first step's writes, port C as one word of both halves, the refresh pacing,
// the directions in the dialog and the record; and the program as it runs here, without the
// control.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "hardware/TestInterface.h"
#include "hardware/drivers/BmcPio.h"
#include "hardware/drivers/DriverTestTools.h"
#include "hardware/drivers/FakeDispatch.h"
#include "hardware/drivers/PortTestTools.h"

namespace {

const QString kPioId = QString::fromLatin1(mempio::kClassId);

QStringList PortNames(const TIOInterface& in) {
    QStringList names;
    for (const auto& port : in.ports) names << port->name;
    return names;
}

// Directions from the word, as a record or the dialog sets them.
void SetDirections(TBMCMEMPIO& in, uint8_t word) {
    in.directionWord = word;
    in.applyAddress();
    in.rebuildPinList();
}

}  // namespace

TEST(BmcPio, MadeWithTheControlItSuppressesErrorsAndStartsAtCardZero) {
    HardwareLanguage german(0);
    FakeDispatch fake;
    TBMCMEMPIO in;
    EXPECT_EQ(fake.Take(), QStringList({"new " + kPioId, "put 9(b true)", "put 3(i4 0)"}));
    EXPECT_FALSE(in.driverMissing());
    EXPECT_EQ(in.directionWord, 0x8A);
    EXPECT_EQ(in.componentInputCount, 12);
    EXPECT_EQ(in.ports[3]->pins[0]->id, QStringLiteral("C4"));
    EXPECT_EQ(in.ports[3]->pins[0]->description, QStringLiteral("Port C - Bit 4"));
}

TEST(BmcPio, PortNamesFollowDirectionAndLanguage) {
    const QStringList expected[3] = {
        {"Port A als Ausgang", "Port B als Eingang", "Port C als Ausgang (Bit 0..3)", "Port C als Eingang (Bit 4..7)"},
        {"Port A as output", "Port B as input", "Port C as output (Bit 0..3)", "Port C as input (Bit 4..7)"},
        {"Port A en sortie", "Port B en entrée", "Port C en sortie (Bit 0..3)", "Port C en entrée (Bit 4..7)"}};
    for (int language = 0; language < 3; ++language) {
        HardwareLanguage l(language);
        TBMCUSBPIO in;
        EXPECT_EQ(in.name, QStringLiteral("BMC USB-PIO"));
        EXPECT_EQ(PortNames(in), expected[language]);
        SetDirections(in, 0x80 | 0x10 | 0x01);  // A and C low inputs
        EXPECT_EQ(PortNames(in)[0], QString(expected[language][1]).replace(QLatin1Char('B'), QLatin1Char('A')));
        EXPECT_EQ(in.componentInputCount, 12);
    }
}

TEST(BmcPio, AStartWritesEveryOutputPortInTheFirstStepAndDirectionsOnlyWithACard) {
    HardwareLanguage german(0);
    FakeClock clock;
    SetCurrentClock(&clock);
    FakeDispatch fake;
    TBMCMEMPIO in;
    for (uint16_t card : {0, 1}) {
        SCOPED_TRACE(card);
        in.address = card;
        SetDirections(in, 0x80);
        fake.Take();
        for (int run = 0; run < 2; ++run) {
            in.SimStart();
            QStringList start = {QStringLiteral("put 3(i4 %1)").arg(card)};
            if (card != 0) start << "put 5(i4 1)" << "put 6(i4 1)" << "put 7(i4 1)" << "put 8(i4 1)";
            EXPECT_EQ(fake.Take(), start);
            // All pins at 0: A, B and C are written all the same.
            in.MachEsJetzt();
            EXPECT_EQ(fake.Take(), QStringList({"put 14(i2 1, i4 0)", "put 14(i2 2, i4 0)", "put 14(i2 3, i4 0)"}));
            in.MachEsJetzt();
            EXPECT_TRUE(fake.Take().isEmpty());
            SetPinWord(*in.ports[1], 0x81);
            in.MachEsJetzt();
            EXPECT_EQ(fake.Take(), QStringList{"put 14(i2 2, i4 129)"});
            SetPinWord(*in.ports[1], 0);
            in.SimStop();
        }
    }
    SetCurrentClock(nullptr);
}

TEST(BmcPio, PortCIsOneWordOfBothHalvesWhicheverWayTheyPoint) {
    HardwareLanguage german(0);
    FakeClock clock;
    SetCurrentClock(&clock);
    FakeDispatch fake;
    fake.reply = AnswerByLine({{"get 17(i2 1)", int32_t(0x1A5)}, {"get 17(i2 3)", int32_t(0xF0)}});
    TBMCMEMPIO in;
    in.address = 1;
    SetDirections(in, 0x80 | 0x10 | 0x02 | 0x08);  // C low the only output
    in.SimStart();
    fake.Take();
    SetPinWord(*in.ports[2], 0x5);
    in.MachEsJetzt();
    EXPECT_EQ(fake.Take(), QStringList({"get 17(i2 1)", "get 17(i2 2)", "get 17(i2 3)", "put 14(i2 3, i4 5)"}));
    EXPECT_EQ(in.ports[0]->pinsToWord16(), 0xA5);  // the low byte of the port
    EXPECT_EQ(in.ports[3]->pinsToWord16(), 0xF);   // bits 4..7 of port C
    struct Step {
        uint8_t directions;
        uint32_t low, high;  // pin words of the two halves
        const char* write;   // the write of port C, or none
    };
    const Step steps[] = {
        {0x9A, 0x5, 0, nullptr},               // unchanged
        {0x9A, 0xA, 0, "put 14(i2 3, i4 10)"},  // the low half changed; bits 4..7 zero
        {0x9B, 0x0, 0, nullptr},                // C low an input now: its last outputs stay in the word
        {0x93, 0x0, 0x1, "put 14(i2 3, i4 26)"},  // C high an output: its bit 4 joins them
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.directions);
        SetDirections(in, s.directions);
        fake.Take();
        SetPinWord(*in.ports[2], s.low);
        SetPinWord(*in.ports[3], s.high);
        in.MachEsJetzt();
        const QStringList writes = fake.Take().filter(QStringLiteral("put 14"));
        EXPECT_EQ(writes, s.write ? QStringList{QString::fromLatin1(s.write)} : QStringList());
    }
    SetCurrentClock(nullptr);
}

TEST(BmcPio, TheRefreshComesAfterMoreThan50MsAndATickBelowTheStampResetsIt) {
    FakeClock clock;
    SetCurrentClock(&clock);
    FakeDispatch fake;
    TBMCMEMPIO in;
    clock.AdvanceMs(1000);
    in.SimStart();
    in.MachEsJetzt();
    fake.Take();
    const auto refreshed = [&](int64_t ms) {
        clock.AdvanceMs(ms);
        in.MachEsJetzt();
        return fake.Take().contains(QStringLiteral("method 15()"));
    };
    EXPECT_FALSE(refreshed(50));
    EXPECT_TRUE(refreshed(1));
    EXPECT_FALSE(refreshed(50));
    EXPECT_TRUE(refreshed(1));
    // The tick count went back (it ran over): the stamp starts again from there.
    EXPECT_FALSE(refreshed(-500));
    EXPECT_FALSE(refreshed(50));
    EXPECT_TRUE(refreshed(1));
    SetCurrentClock(nullptr);
}

TEST(BmcPio, TheDialogMovesPortsLiveOkCodesTheWordAndCancelRestoresEveryByte) {
    HardwareLanguage german(0);
    ScriptedDialog dialog;
    FakeDispatch fake;
    auto c = NewHardware("TBMCMEMPIO");
    auto& in = dynamic_cast<TBMCMEMPIO&>(*c->Interface());
    const QByteArray before = ComponentRecord(*c);
    dialog.host.Script = [&](PropertyPage& page, ScriptedHost&) {
        for (const char* row : {"Port A", "Port B", "Port CL", "Port CH"})
            page.Get<TComboProp>(QString::fromLatin1(row)).SetItemIndex(0);
        EXPECT_EQ(PortNames(in), QStringList({"Port A als Eingang", "Port B als Eingang",
                                              "Port C als Eingang (Bit 0..3)", "Port C als Eingang (Bit 4..7)"}));
        page.Get<TEditProp>(QStringLiteral("Gerät [hex]")).SetText(QStringLiteral("001F"));
        return mrCancel;
    };
    EXPECT_EQ(c->ShowProperties(), mrCancel);
    EXPECT_EQ(ComponentRecord(*c), before);
    EXPECT_EQ(in.address, 0);

    dialog.host.Script = [&](PropertyPage& page, ScriptedHost&) {
        page.Get<TComboProp>(QStringLiteral("Port B")).SetItemIndex(1);
        page.Get<TEditProp>(QStringLiteral("Gerät [hex]")).SetText(QStringLiteral("001F"));
        return mrOk;
    };
    fake.Take();
    EXPECT_EQ(c->ShowProperties(), mrOk);
    EXPECT_EQ(in.address, 0x1F);
    EXPECT_EQ(in.directionWord, 0x88);
    EXPECT_EQ(c->InputCount, 20);
    // With a card the control hears the directions.
    EXPECT_EQ(fake.Take().filter(QRegularExpression(QStringLiteral("^put [5-8]\\("))),
              QStringList({"put 5(i4 1)", "put 6(i4 1)", "put 7(i4 1)", "put 8(i4 0)"}));

    // Saved and loaded: the word after the interface record, the directions following it.
    const QByteArray record = Record(in);
    EXPECT_TRUE(record.endsWith(QByteArray::fromHex("038800"))) << record.right(3).toHex().toStdString();
    const std::unique_ptr<TBTHardware> back = ReadHardwareRecord(ComponentRecord(*c));
    EXPECT_EQ(dynamic_cast<const TBMCMEMPIO&>(*back->Interface()).directionWord, 0x88);
    EXPECT_EQ(PortNames(*back->Interface())[1], QStringLiteral("Port B als Ausgang"));
    EXPECT_EQ(ComponentRecord(*back), ComponentRecord(*c));
    EXPECT_TRUE(Record(TBMCMEMPIO()).endsWith(QByteArray::fromHex("038A00")));

    // While running the directions are not offered.
    in.runningAtConfig = true;
    SimRunning = true;
    dialog.host.Script = [](PropertyPage& page, ScriptedHost&) {
        EXPECT_FALSE(page.Find(QStringLiteral("Port A")));
        return mrOk;
    };
    EXPECT_EQ(c->ShowProperties(), mrOk);
    SimRunning = false;
    EXPECT_EQ(in.directionWord, 0x88);
}

TEST(BmcPio, OldFilesAndDamagedRecords) {
    FakeDispatch fake;
    const std::unique_ptr<TPlatine> sheet = ReadSheetBytes(OldNameSheet(NewHardware("TBMCMEMPIO"), "TBTMemPIO"));
    ASSERT_TRUE(OnlyHardware(*sheet));
    EXPECT_EQ(OnlyHardware(*sheet)->InterfaceClassName(), QStringLiteral("TBMCMEMPIO"));
    for (size_t port : {0u, 3u}) {
        auto c = NewHardware("TBMCUSBPIO");
        c->Interface()->ports[port]->pins.pop_back();
        EXPECT_THROW(ReadHardwareRecord(ComponentRecord(*c)), StreamError) << port;
    }
}
