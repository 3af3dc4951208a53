// The three line receivers on a pseudo-terminal that plays the sensor system: "V" lines per
// channel, "I" lines with a sensor's identity, one line per step, and the channel count.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/services/Language.h"
#include "core/services/props/PropertyPage.h"
#include "core/services/props/PropertyRows.h"
#include "core/stream/ValueStream.h"
#include "hardware/serial/HygrosensSensors.h"
#include "hardware/serial/InstrumentTestTools.h"

namespace {

using HygrosensTest = InstrumentTest;

// The system sends `lines`; the next step reads them and handles the first.
void Lines(InstrumentTest& t, TIOInterface& in, const QByteArray& lines) {
    t.Send(lines);
    in.MachEsJetzt();
}

}  // namespace

TEST_F(HygrosensTest, TemperatureSystemTakesSignedHundredthsPerChannelOneLinePerStep) {
    THT_Temp16 in;
    EXPECT_EQ(in.componentOutputCount(), 20);
    EXPECT_EQ(in.getOutputPinId(19), QStringLiteral("T20"));
    EXPECT_EQ(in.Port().pins[0]->rawMax, 65535);
    in.SelectComPort(5);
    in.SimStart();
    EXPECT_EQ(SerialPortTable[5]->BaudRate(), line::k4800);
    Lines(*this, in, "V03FF38\r");
    EXPECT_EQ(in.getOutputValue(2), -2.0L);
    // Two lines in one read: the second in the next step, also without new bytes.
    Lines(*this, in, "V0107D0\rV14000A\r");
    EXPECT_EQ(in.getOutputValue(0), 20.0L);
    EXPECT_EQ(in.getOutputValue(19), 0.0L);
    in.MachEsJetzt();
    EXPECT_EQ(in.getOutputValue(19), 0.1L);
    struct Case {
        const char* line;
        int pin;
        Extended value;
    };
    const Case ignored[] = {
        {"V03FF3\r", 2, -2.0L},     // too short
        {"V00FF38\r", 2, -2.0L},    // channel 0
        {"V15FF38\r", 2, -2.0L},    // beyond the 20 channels
        {"X03FF38\r", 2, -2.0L},    // another kind of line
        {"V03ZZ38\r", 2, 0.56L},    // no hexadecimal digits: 0
        {"V037FFF\r", 2, 327.67L},  // the range does not limit the value
    };
    for (const Case& c : ignored) {
        Lines(*this, in, c.line);
        EXPECT_NEAR(double(in.getOutputValue(c.pin)), double(c.value), 1e-12) << c.line;
    }
    // A line is taken only with its carriage return; a start forgets what an earlier run left.
    Lines(*this, in, "V020");
    in.MachEsJetzt();
    EXPECT_EQ(in.getOutputValue(1), 0.0L);
    in.SimStop();
    in.SimStart();
    Lines(*this, in, "0C8\r");
    EXPECT_EQ(in.getOutputValue(1), 0.0L) << "the rest of a line of the last run is no line";
    Lines(*this, in, "V0200C8\r");
    EXPECT_EQ(in.getOutputValue(1), 2.0L);
    in.SimStop();
}

TEST_F(HygrosensTest, ValuesComeBackAfterNoiseWithoutARestart) {
    // The system sends 20 °C, then bytes without a carriage return, then 60 °C once a step: the
    // receive text keeps its newest bytes, so the line after the noise's end is read at the
    // latest with the second line.
    for (int noise : {0, 300, 5000, 8000}) {
        SCOPED_TRACE(noise);
        THT_Temp16 in;
        in.SelectComPort(5);
        in.SimStart();
        Lines(*this, in, "V0107D0\r");
        ASSERT_EQ(in.getOutputValue(0), 20.0L);
        for (int sent = 0; sent < noise; sent += 500) {
            Lines(*this, in, QByteArray(std::min(500, noise - sent), 'x'));
            in.MachEsJetzt();
        }
        int lines = 0;
        while (in.getOutputValue(0) != 60.0L && lines < 20) {
            Lines(*this, in, "V011770\r");
            ++lines;
        }
        EXPECT_EQ(in.getOutputValue(0), 60.0L);
        EXPECT_LE(lines, 2);
        EXPECT_LE(in.Port().received.size(), kSensorReceiveKeep);
        in.SimStop();
    }
}

TEST_F(HygrosensTest, IdentityLinesNameTheChannelOnceAndANewChannelCountDropsThem) {
    ScriptedDialog dialog;
    THT_Temp16 in;
    in.SelectComPort(5);
    in.SimStart();
    Lines(*this, in, "I05xxxx28FF4A3B1234trailing\r");
    EXPECT_EQ(in.Port().pins[4]->description, QStringLiteral("Sensor 5 #28FF4A3B1234"));
    Lines(*this, in, "I05xxxx999999999999\r");
    EXPECT_EQ(in.Port().pins[4]->description, QStringLiteral("Sensor 5 #28FF4A3B1234"));
    Lines(*this, in, "I15xxxx999999999999\r");  // no channel 21
    in.SimStop();
    // The description is part of the record.
    EXPECT_TRUE(Record(in).contains("#28FF4A3B1234"));

    // The spin rebuilds the port at once; cancel brings back the channels and their names.
    Configure(
        in, dialog,
        [&](PropertyPage& page) {
            auto& channels = page.Get<TSpinProp>(Translate(QStringLiteral("Kanäle")));
            EXPECT_EQ(channels.Value, 20);
            EXPECT_EQ(channels.Maximum, kSensorChannelsMax);
            channels.SetValue(6);
            EXPECT_EQ(in.componentOutputCount(), 6);
        },
        mrCancel);
    EXPECT_EQ(in.componentOutputCount(), 20);
    EXPECT_EQ(in.Port().pins[4]->description, QStringLiteral("Sensor 5 #28FF4A3B1234"));
    Configure(
        in, dialog,
        [&](PropertyPage& page) { page.Get<TSpinProp>(Translate(QStringLiteral("Kanäle"))).SetValue(64); },
        mrOk);
    EXPECT_EQ(in.componentOutputCount(), 64);
    EXPECT_EQ(in.Port().pins[4]->description, QStringLiteral("Sensor 5"));

    // A record keeps the count; one with no channel or more than 64 is refused.
    const QByteArray record = Record(in);
    THT_Temp16 loaded;
    Read(loaded, record);
    EXPECT_EQ(loaded.componentOutputCount(), 64);
    for (int count : {0, 65}) {
        THT_Temp16 other;
        other.Port().MakeChannels(count);
        other.rebuildPinList();
        THT_Temp16 refused;
        ValueReader reader(Record(other), StreamKind::Memory, kFormatVersion);
        EXPECT_THROW(refused.readFromStream(reader), StreamError) << count;
    }
}

TEST_F(HygrosensTest, HumiditySensorTakesChannelsOneAndTwoAndKeepsItsPins) {
    ScriptedDialog dialog;
    THT_Feuchte in;
    EXPECT_EQ(in.componentOutputCount(), 2);
    EXPECT_EQ(in.getOutputPinId(1), QStringLiteral("F"));
    in.SelectComPort(5);
    in.SimStart();
    Lines(*this, in, "V023A98\r");
    EXPECT_EQ(in.getOutputValue(1), 75.0L);
    Lines(*this, in, "V01F830\r");
    EXPECT_EQ(in.getOutputValue(0), -20.0L);
    Lines(*this, in, "V033A98\r");
    Lines(*this, in, "I01xxxx28FF4A3B1234\r");
    EXPECT_EQ(in.getOutputValue(1), 75.0L);
    EXPECT_EQ(in.Port().pins[0]->description, QStringLiteral("Temperatur"));
    in.SimStop();
    Configure(
        in, dialog,
        [&](PropertyPage& page) {
            EXPECT_FALSE(page.Get<TSpinProp>(Translate(QStringLiteral("Kanäle"))).Enabled);
        },
        mrOk);
    EXPECT_EQ(in.componentOutputCount(), 2);
    LanguageIndex = 1;
    THT_Feuchte en;
    EXPECT_EQ(en.getOutputPinId(1), QStringLiteral("H"));
    EXPECT_EQ(en.BiboName(), QStringLiteral("HYGROSENS humidity-\rtemperature sens."));
}

TEST_F(HygrosensTest, WeatherStationChannelsAndItsSinglePrecisionPressure) {
    THT_Wetter in;
    EXPECT_EQ(in.name, QStringLiteral("HYGROSENS Wetter"));
    EXPECT_EQ(in.componentOutputCount(), 9);
    EXPECT_EQ(in.getOutputPinId(8), QStringLiteral("PA"));
    in.SelectComPort(5);
    in.SimStart();
    struct Case {
        const char* line;
        int pin;
        double value;
    };
    const Case cases[] = {
        {"V09447A0000\r", 8, 1000.0},  // 1000.0 as a single
        {"V09447A0800\r", 8, 1000.0},  // 1000.125 to the nearest integer
        {"V09C2C80000\r", 8, -100.0},  //
        {"V01FF38\r", 0, -2.0},        // signed hundredths
        {"V02FF38\r", 1, -1.0},        // signed, by 200
        {"V03012C\r", 2, 3.0},         //
        {"V04FFFF\r", 3, 655.35},      // unsigned hundredths
        {"V05FFFF\r", 4, 65535.0},     // unsigned as it is
        {"V080010\r", 7, 16.0},        //
        {"V0A0010\r", 7, 16.0},        // no channel 10
        {"I01xxxx28FF4A3B1234\r", 0, -2.0},
    };
    for (const Case& c : cases) {
        Lines(*this, in, c.line);
        EXPECT_NEAR(double(in.getOutputValue(c.pin)), c.value, 1e-9) << c.line;
    }
    in.SimStop();
}
