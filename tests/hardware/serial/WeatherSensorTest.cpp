// The weather-sensor receiver: telegrams one byte per step, decoding per sensor kind, receivers
// on one and on two COM ports, the page's live kind and address, and the record.
#include <gtest/gtest.h>

#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "core/services/props/PropertyPage.h"
#include "core/services/props/PropertyRows.h"
#include "core/stream/ValueStream.h"
#include "hardware/TestInterface.h"
#include "hardware/serial/SerialTestTools.h"
#include "hardware/serial/WeatherSensor.h"

namespace {

QByteArray Hex(const char* hex) {
    return QByteArray::fromHex(hex);
}

QList<double> Outputs(const TIOInterface& in) {
    QList<double> values;
    for (int k = 0; k < in.getPinCount() - in.componentInputCount; ++k)
        values.append(double(in.getOutputValue(k)));
    return values;
}

struct WeatherSensorTest : ::testing::Test {
    ComMapFolder folder;
    PtyPair pty, second;
    void SetUp() override {
        ClearSerialPortTable();
        ClearWeatherTelegrams();
        LanguageIndex = 0;
        BuildTranslationTable();
        folder.Map(5, pty.SlavePath());
        folder.Map(6, second.SlavePath());
    }
    void TearDown() override {
        ClearSerialPortTable();
        ClearWeatherTelegrams();
    }
    // A receiver on COM `com` for `code`, started.
    static std::unique_ptr<TWettersensor> Receiver(int com, int code) {
        auto in = std::make_unique<TWettersensor>();
        in->Port().SetCode(code);
        in->rebuildPinList();
        in->SelectComPort(com);
        in->SimStart();
        return in;
    }
    // The telegram on the pseudo-terminal; `in` steps once per byte.
    static void Feed(PtyPair& device, TWettersensor& in, const QByteArray& bytes) {
        device.Write(bytes);
        ASSERT_TRUE(WaitQueued(*in.Port().portComm, int(bytes.size())));
        for (qsizetype i = 0; i < bytes.size(); ++i) in.MachEsJetzt();
    }
};

}  // namespace

TEST_F(WeatherSensorTest, TelegramsDecodedPerKind) {
    const struct {
        int code;
        const char* telegram;
        QList<double> values;
    } cases[] = {
        {1, "02017f7b00000003", {-0.5}},
        {1, "0201010000000003", {12.8}},
        // Bit 7 of every byte is dropped.
        {9, "0289ff7b00000003", {-0.5}},
        {17, "0211017b2d000003", {25.1, 45}},
        {35, "02238f7f00000003", {2047}},
        // Velocity, direction ((d4 AND 7F) x 128 + d5), variation (d3 AND 3); a data byte 02h
        // comes with bit 7 set, or it would start a telegram.
        {51, "0233006407822803", {10.0, 296, 3}},
        {64, "0240017a32077603", {25.0, 50, 101.4}},
        {88, "0258011082000003", {14400}},
        {104, "0268000503000003", {5000}},
        {127, "027f0a0307090603", {2, 3, 7, 1, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.telegram);
        ClearWeatherTelegrams();
        const auto in = Receiver(5, c.code);
        ASSERT_EQ(in->componentOutputCount(), c.values.size());
        const QByteArray bytes = Hex(c.telegram);
        Feed(pty, *in, bytes.chopped(1));
        EXPECT_EQ(Outputs(*in), QList<double>(c.values.size(), 0.0)) << "not before its end byte";
        Feed(pty, *in, bytes.right(1));
        const QList<double> got = Outputs(*in);
        for (qsizetype i = 0; i < c.values.size(); ++i) EXPECT_NEAR(got[i], c.values[i], 1e-9) << i;
        in->SimStop();
    }
}

TEST_F(WeatherSensorTest, OnlyWholeTelegramsForTheCodeCount) {
    const auto in = Receiver(5, 1);
    const auto other = Receiver(5, 0);
    // Both listen on COM 5: each reads a byte of the port per step into its telegram.
    pty.Write(Hex("02017f7b00000003"));
    ASSERT_TRUE(WaitQueued(*in->Port().portComm, 8));
    for (int i = 0; i < 4; ++i) {
        in->MachEsJetzt();
        other->MachEsJetzt();
    }
    // The other receiver read the end byte; this one decodes it in its next step.
    in->MachEsJetzt();
    other->MachEsJetzt();
    EXPECT_DOUBLE_EQ(Outputs(*in)[0], -0.5);
    EXPECT_DOUBLE_EQ(Outputs(*other)[0], 0.0) << "a telegram for another code";

    const struct {
        const char* bytes;
        double shown;
    } streams[] = {
        // The end byte off its place: no telegram, the last one no longer shown (its 02h came).
        {"020100000003", -0.5},
        // A 02h in the middle starts anew: the telegram after it is whole.
        {"02017f7b0201000000000003", 0.0},
        // Bytes between telegrams with an end byte on the eighth place: no telegram.
        {"55017f7b00000003", 0.0},
        // A whole telegram stays shown while other bytes come, until the next one begins.
        {"02017f7b00000003", -0.5},
        {"55017f7f7f7f7f", -0.5},
    };
    for (const auto& stream : streams) {
        SCOPED_TRACE(stream.bytes);
        Feed(pty, *in, Hex(stream.bytes));
        EXPECT_DOUBLE_EQ(Outputs(*in)[0], stream.shown);
    }
    in->SimStop();
    other->SimStop();
}

TEST_F(WeatherSensorTest, ReceiversOnTwoPortsKeepTheirOwnTelegrams) {
    const auto first = Receiver(5, 1);
    const auto later = Receiver(6, 1);
    pty.Write(Hex("02017f7b00000003"));
    second.Write(Hex("0201010000000003"));
    ASSERT_TRUE(WaitQueued(*first->Port().portComm, 8));
    ASSERT_TRUE(WaitQueued(*later->Port().portComm, 8));
    for (int i = 0; i < 8; ++i) {
        first->MachEsJetzt();
        later->MachEsJetzt();
    }
    EXPECT_DOUBLE_EQ(Outputs(*first)[0], -0.5);
    EXPECT_DOUBLE_EQ(Outputs(*later)[0], 12.8);
    // A telegram decoded before a stop is decoded again after the next start.
    first->SimStop();
    first->Port().pins[0]->setPinValue(0.0L);
    first->SimStart();
    first->MachEsJetzt();
    EXPECT_DOUBLE_EQ(Outputs(*first)[0], -0.5);
    // Half a telegram before a stop is none: its rest after the next start decodes nothing.
    Feed(pty, *first, Hex("02010100"));
    first->SimStop();
    first->SimStart();
    Feed(pty, *first, Hex("00000003"));
    EXPECT_DOUBLE_EQ(Outputs(*first)[0], -0.5);
    first->SimStop();
    later->SimStop();
}

TEST_F(WeatherSensorTest, KindAndAddressFollowThePageAtOnce) {
    TWettersensor in;
    in.SelectComPort(5);
    EXPECT_EQ(in.Port().Code(), 0);
    PropertyPage page;
    in.konfigDialog = &page;
    in.getKonfigData();
    auto& kind = page.Get<TComboProp>(QStringLiteral("Sensor"));
    auto& address = page.Get<TSpinProp>(QStringLiteral("Adresse"));
    EXPECT_EQ(kind.Width, 180);
    EXPECT_EQ(kind.ItemIndex, 1);
    EXPECT_EQ(kind.Items[1], QStringLiteral("Aussensensor I   V1.1"));
    EXPECT_EQ(kind.Items[3], QStringLiteral("Aussensensor II  V1.1"));
    kind.SetItemIndex(0);
    EXPECT_FALSE(address.Enabled);
    EXPECT_EQ(in.Port().Code(), kRemoteControlCode);
    EXPECT_EQ(in.Port().pins.size(), 5u);
    EXPECT_EQ(in.Port().pins[0]->id, QStringLiteral("C"));
    kind.SetItemIndex(7);
    address.SetValue(3);
    EXPECT_TRUE(address.Enabled);
    EXPECT_EQ(in.Port().Code(), 51);
    EXPECT_EQ(in.Port().pins.size(), 3u);
    page.Accept();
    in.applyKonfig();
    in.konfigDialog = nullptr;
    EXPECT_EQ(in.Port().Code(), 51);
    EXPECT_EQ(in.componentOutputCount(), 3);

    // Cancel brings the code back; while running only the address can be changed.
    PropertyPage again;
    in.runningAtConfig = true;
    in.konfigDialog = &again;
    in.getKonfigData();
    EXPECT_EQ(again.Find(QStringLiteral("Sensor")), nullptr);
    again.Get<TSpinProp>(QStringLiteral("Adresse")).SetValue(5);
    EXPECT_EQ(in.Port().Code(), 53);
    in.cancelKonfig();
    in.konfigDialog = nullptr;
    EXPECT_EQ(in.Port().Code(), 51);

    LanguageIndex = 1;
    TWettersensor en;
    en.Port().SetCode(kRemoteControlCode);
    EXPECT_EQ(en.Port().pins[0]->id, QStringLiteral("I"));
    EXPECT_EQ(en.Port().pins[4]->id, QStringLiteral("C"));
    EXPECT_EQ(en.Port().pins[3]->description, QStringLiteral("Address"));
    LanguageIndex = 2;
    EXPECT_EQ(TWettersensor::KindList()[1], QStringLiteral("Capteur extérieur I  V1.1"));
    LanguageIndex = 0;
}

TEST_F(WeatherSensorTest, RecordHasTheCodeFirstAndTheComByteLast) {
    TWettersensor in;
    in.Port().SetCode(51);
    in.rebuildPinList();
    in.SelectComPort(6);
    const QByteArray record = Record(in);
    ValueWriter expected(StreamKind::Memory, kFormatVersion);
    expected.WriteInteger(51);
    in.TSerialInterface::writeToStream(expected);
    EXPECT_EQ(record, expected.Data() + QByteArray(1, char(6)));
    ClearSerialPortTable();
    TWettersensor loaded;
    ValueReader reader(record, StreamKind::Memory, kFormatVersion);
    loaded.readFromStream(reader);
    EXPECT_EQ(loaded.Port().Code(), 51);
    EXPECT_EQ(loaded.comNumber, 6);
    EXPECT_EQ(loaded.Port().com, 6);
    EXPECT_EQ(Record(loaded), record);

    // A stored 255 is a remote control (its record with five pins); other codes are refused.
    TWettersensor remote;
    remote.Port().SetCode(kRemoteControlCode);
    remote.rebuildPinList();
    QByteArray stored = Record(remote);
    ASSERT_EQ(stored.left(2), Hex("027f"));
    stored.replace(0, 2, Hex("03ff00"));
    TWettersensor fromOld;
    ValueReader oldReader(stored, StreamKind::Memory, kFormatVersion);
    fromOld.readFromStream(oldReader);
    EXPECT_EQ(fromOld.Port().Code(), kRemoteControlCode);
    for (const char* code : {"0280", "02ff"}) {
        QByteArray bad = stored;
        bad.replace(0, 3, Hex(code));
        TWettersensor refused;
        ValueReader badReader(bad, StreamKind::Memory, kFormatVersion);
        EXPECT_THROW(refused.readFromStream(badReader), StreamError) << code;
    }
}
