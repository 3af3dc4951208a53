// The text-telegram meters: what each decodes from its telegrams (and what it leaves alone),
// its line, channels and timing, its requests on a pseudo-terminal, and damaged telegrams.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>
#include <cmath>
#include <optional>

#include "core/services/Globals.h"
#include "hardware/serial/DMMInterface.h"
#include "hardware/serial/MeterTestTools.h"
#include "hardware/serial/SerialTestTools.h"

namespace {

// A channel value no telegram gives: set before decoding, it shows a channel left alone.
constexpr double kUntouched = 77.0;
// NaN can't collide with an expected reading, but it is unequal even to itself, so it has to be
// recognised with `isnan`.
constexpr double kKept = std::numeric_limits<double>::quiet_NaN();

// A meter without a port, for feeding telegrams by hand. Its watchdog is stopped so that the
// missing answers of a real line can't disturb the decoded values.
std::unique_ptr<TSerialMultimeter> Meter(int code) {
    auto meter = TDMMInterface::CreateMeter(code);
    meter->watchdog.Stop();
    return meter;
}

// The 14-character Metex line.
QByteArray MetexLine(const char* function, const char* value, const char* unit) {
    // Two characters of function, seven of value, four of unit and the carriage return make 14:
    // "DC", "  1.000", "V   ". The padding does not shorten, so a longer field would make the line
    // longer too.
    QByteArray line = QByteArray(function).leftJustified(2, ' ');
    line += QByteArray(value).rightJustified(7, ' ');
    line += QByteArray(unit).leftJustified(4, ' ');
    return line + '\r';
}

// A frame of the bench meters after its start character: value and unit of both channels.
QByteArray GdmFrame(const char* value1, const char* unit1, const char* value2, const char* unit2) {
    // Two blanks, six characters of value and four of unit for each channel: 24 characters, or 26
    // with a start character at both ends.
    return "  " + QByteArray(value1).rightJustified(6, ' ') + QByteArray(unit1).leftJustified(4, ' ') + "  " +
           QByteArray(value2).rightJustified(6, ' ') + QByteArray(unit2).leftJustified(4, ' ');
}

// The light meter's sixteen characters: unit mark (5), range (7) and count (12-15).
QByteArray LightTelegram(char unit, char range, const QByteArray& count) {
    // The positions named above count from 1, the indices here from 0. `count` must have four
    // characters, or the telegram would no longer have sixteen.
    QByteArray t(16, '0');
    t[4] = unit;
    t[6] = range;
    t.replace(11, 4, count);
    return t;
}

// The length of `expected` also states how many channels the meter must have.
struct DecodeCase {
    int code;
    QByteArray telegram;
    std::vector<double> expected;  // kKept: the channel keeps kUntouched
    const char* why;
};

}  // namespace

TEST(MeterProtocols, TelegramsDecodeIntoChannels) {
    const QByteArray stx(1, '\x02');
    // Where a meter has an overrange channel, it reads 5 when set and 0 when not, and the value
    // channel beside it then keeps its old reading. Prefixes are worked into the value: "-1.234"
    // with "mV" gives -0.001234. The light meter scales by its range: count 1234 in range 2 gives
    // 12.34, count 0012 in range 8 gives 1200. The anemometer's telegram carries the temperature
    // first, but the wind is channel 1.
    const DecodeCase cases[] = {
        {0, kMetexAnswer, {-0.001234, 0}, "Metex: DC -1.234 mV"},
        {0, MetexLine("DC", "O.L", "MOhm"), {kKept, 5}, "Metex: overrange freezes the value"},
        {0, MetexLine("DC", " OL ", "V"), {kKept, 5}, "Metex: OL likewise"},
        {0, kMetexAnswer.left(13), {kKept, kKept}, "Metex: 13 characters"},
        {0, kMetexAnswer + ' ', {kKept, kKept}, "Metex: 15 characters"},
        {1,
         MetexLine("DC", "1.5", "mV") + MetexLine("DC", "2.5", "") + MetexLine("AC", "3", "V") +
             MetexLine("DC", "-4", ""),
         {0.0015, 0.0025, 3, -4, 0}, "Metex 4 lines: an empty unit keeps the factor of the line before"},
        {1, MetexLine("DC", "1", "V") + MetexLine("DC", "O.L", "V") + MetexLine("DC", "1", "V") + MetexLine("DC", "1", "V"),
         {1, 0, 1, 1, 0}, "Metex: only the first line tells overrange"},
        {4, kMetexAnswer, {-0.001234, 0}, "ME-22 speaks Metex"},
        {11, MetexLine("DC", "O.L", ""), {kKept, 5}, "ME-42 speaks Metex"},
        {7, MetexLine("FR", "1.234", "Hz"), {1234}, "VC 6x0: Hz of another function is kHz"},
        {7, MetexLine("FG", "1.234", "Hz"), {1.234}, "VC 6x0: Hz of the generator stays Hz"},
        {7, MetexLine("DC", "5", "mA") + ' ', {kKept}, "VC 6x0: 15 characters"},
        {2, "DC -1.234 mV\r", {-0.001234, 0}, "Protek: word, value, unit"},
        {2, "DC O.L MOhm\r", {kKept, 5}, "Protek: overrange"},
        {2, "DC 5", {kKept, kKept}, "Protek: five characters"},
        {3, stx + GdmFrame("1.000", "V", "1", "A") + stx + GdmFrame("1.234", "V", "-0.500", "mA") + stx + "  9.9",
         {1.234, -0.0005}, "bench meter: the frame between the last two start characters"},
        {3, GdmFrame("1.234", "V", "1", "A") + stx, {kKept, kKept}, "bench meter: one start character only"},
        {19, stx + GdmFrame("2", "kOhm", "3", "") + stx, {2000, 3}, "bench meter, DTR powered"},
        {6, "  -1.234mV \r", {-0.001234, 0}, "VC 350: value and unit in columns"},
        {8, "   12.00k\xEAz\r", {12000, 0}, "VC 350: the ohm sign of the meter and a z"},
        {6, "   0.L  O.L\r", {kKept, 5}, "VC 350: overrange anywhere"},
        {6, "  -1.2a4mV \r", {kKept, 0}, "VC 350: no number"},
        {6, "  -1.234mV!\r", {kKept, 0}, "VC 350: the eleventh character is no blank or z"},
        {6, "  -1.234mV ", {kKept, 0}, "VC 350: eleven characters"},
        {9, " 23.4 k  12.5   ", {12.5, 23400}, "anemometer: wind, then temperature with its prefix"},
        {9, " 23.4    12.5   ", {12.5, 23.4}, "anemometer: no prefix"},
        {10, "T23.5C H 45.6% ", {45.6, 23.5}, "hygrometer: humidity and temperature"},
        {10, "T71.0F H 45.6% ", {45.6, 71}, "hygrometer: Fahrenheit"},
        {10, "T23.5C H 45.6  ", {kKept, kKept}, "hygrometer: no % sign"},
        {10, "T23.5X H 45.6% ", {45.6, kKept}, "hygrometer: no temperature unit"},
        {12, "-     12.5 g  \r\n", {-12.5, 5}, "balance: sign, value, unit"},
        {12, "+      8.0    \r\n", {8, 0}, "balance: no unit, not ready"},
        {13, "DC -1.234 mV\r\n", {-0.001234}, "VC 6x5: a line ended by CR LF"},
        {13, "DC +1.234 mV\r\n", {0.001234}, "VC 6x5: a plus sign"},
        {13, "DC 1 2 3 4 V\r\n", {1234}, "VC 6x5: blanks inside the value"},
        {13, "DC -1.234 mV   \r\n", {kKept}, "VC 6x5: the line end at position 16"},
        {13, "DC -1.234 mV\r", {kKept}, "VC 6x5: no line feed yet"},
        {16, " 23.5 C  ", {23.5}, "thermometer"},
        {18, " 23.5 C    -5.0 F      ", {23.5, -5}, "thermometer, two channels"},
        {18, " 23.5 X    -5.0 F      ", {kKept, kKept}, "thermometer: no unit in the first field"},
        {17, "P= 1.013 bar", {1.013}, "manometer: the first number"},
        {22, LightTelegram('5', '2', "1234"), {12.34, 0, 0, 5}, "light meter: range 2, lux"},
        {22, LightTelegram('4', '8', "0012"), {1200, 0, 0, 0}, "light meter: range 8, foot-candles"},
        {22, LightTelegram('5', '0', "12\x18" "4"), {0, 5, 0, 5}, "light meter: overrange"},
        {22, LightTelegram('5', '1', "\x19" "000"), {0, 0, 5, 5}, "light meter: underrange"},
        {22, LightTelegram('5', '4', "1234"), {kKept, 0, 0, 5}, "light meter: a range it does not have"},
        {22, LightTelegram('5', '0', "12a4"), {kKept, 0, 0, 5}, "light meter: a count that is no number"},
        {22, LightTelegram('5', '2', "1234").left(15), {kKept, kKept, kKept, kKept}, "light meter: 15 characters"},
        {99, "12.5", {0}, "no meter class: one channel that reads 0"},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.why);
        // A fresh meter for each case, so no unit factor or unfinished text carries over from the
        // case before.
        const auto meter = Meter(c.code);
        // Stops the test on a mismatch, since the loops below index `expected` by the channel
        // count.
        ASSERT_EQ(meter->KanalAnz(), int(c.expected.size()));
        // Without this mark a rejected telegram would look the same as one that decoded to 0.
        for (int k = 1; k <= meter->KanalAnz(); ++k) meter->setChannelValue(k, kUntouched);
        FeedTelegram(*meter, c.telegram);
        for (int k = 1; k <= meter->KanalAnz(); ++k) {
            // Channels count from 1, the expected values from 0.
            const double want = std::isnan(c.expected[size_t(k - 1)]) ? kUntouched : c.expected[size_t(k - 1)];
            EXPECT_DOUBLE_EQ(meter->getChannelValue(k), want) << "channel " << k;
        }
    }
}

TEST(MeterProtocols, BenchMeterKeepsItsLastStartCharacterAndVcLinesComeInPieces) {
    auto meter = Meter(3);
    // The cast is unchecked; it relies on code 3 creating this class.
    auto& gdm = static_cast<TGDM70x&>(*meter);
    const QByteArray stx(1, '\x02');
    // Two complete frames arrive at once and the newer one counts, so channel 1 reads 3 and not 1.
    // The tail from the last start character on is kept as the beginning of the next frame.
    gdm.takeBytes(stx + GdmFrame("1", "V", "2", "V") + stx + GdmFrame("3", "V", "4", "V") + stx + "  5.");
    EXPECT_EQ(gdm.getChannelValue(1), 3.0);
    EXPECT_EQ(gdm.received, stx + "  5.");
    EXPECT_TRUE(gdm.dataValid);
    // The frame completes with the next start character; bytes after a zero byte are lost.
    gdm.takeBytes(GdmFrame("", "", "6", "V").mid(4) + stx + QByteArray("\0junk", 5));
    // The kept "  5." stands for the first four characters of the frame, which `mid(4)` cut from
    // the new bytes. Joined, the value field holds "5." and blanks, and channel 2 follows with 6.
    EXPECT_EQ(gdm.getChannelValue(1), 5.0);
    EXPECT_EQ(gdm.getChannelValue(2), 6.0);
    // The closing start character stays, as it also opens the next frame; the zero byte and the
    // text behind it are gone.
    EXPECT_EQ(gdm.received, stx);
    // A stream without start characters is not kept.
    gdm.takeBytes(QByteArray(3000, 'x'));
    EXPECT_TRUE(gdm.received.isEmpty());
    // Behind a start character the bytes could still become a frame, so they are kept, but only up
    // to the limit.
    gdm.takeBytes(stx + QByteArray(1500, 'x'));
    EXPECT_LE(gdm.received.size(), TGDM70x::kMaxReceived);

    auto vc = Meter(13);
    auto& vc6x5 = static_cast<TVC6x5&>(*vc);
    // Half a line changes nothing yet: the reading is taken when the line end arrives with the
    // next piece.
    vc6x5.takeBytes("DC -1.2");
    EXPECT_FALSE(vc6x5.dataValid);
    vc6x5.takeBytes("34 mV\r\nDC 9");
    EXPECT_DOUBLE_EQ(vc6x5.getChannelValue(1), -0.001234);
    EXPECT_TRUE(vc6x5.dataValid && vc6x5.replySeen);
    EXPECT_TRUE(vc6x5.telegram.isEmpty());  // what followed the line end goes with it
    // No line end ever comes here, so only the limit keeps the collected text from growing.
    vc6x5.takeBytes(QByteArray(5000, 'x'));
    EXPECT_LE(vc6x5.telegram.size(), TVC6x5::kMaxTelegram);
}

TEST(MeterProtocols, LinesChannelsAndTiming) {
    // The line settings are the indices the port class uses, not baud rates or bit counts.
    // `collect` and `watchdog` are in milliseconds, and `buffer` applies to both directions.
    const struct {
        int code;
        int baud, dataBits, parity, stopBits;  // port indices
        bool rts;
        QStringList ids;
        uint32_t collect, watchdog;
        int buffer;
    } cases[] = {
        {0, 3, 3, 0, 2, false, {"K1", "OL"}, 200, 2000, 256},
        {1, 6, 3, 0, 2, false, {"K1", "K2", "K3", "K4", "OL"}, 200, 2000, 256},
        {2, 3, 3, 0, 2, false, {"K1", "OL"}, 200, 2000, 256},
        {3, 6, 4, 0, 0, true, {"K1", "K2"}, 200, 10, 2048},
        {4, 4, 3, 0, 2, false, {"K1", "OL"}, 200, 2000, 256},
        {5, 2, 3, 0, 2, false, {"K1", "OL"}, 400, 2000, 256},
        {6, 3, 4, 0, 0, false, {"K1", "OL"}, 200, 2000, 256},
        {7, 5, 3, 0, 2, false, {"K1"}, 200, 2000, 256},
        {8, 3, 4, 0, 0, false, {"K1", "OL"}, 200, 2000, 256},
        {9, 4, 4, 0, 0, false, {"K1", "K2"}, 200, 3000, 256},
        {10, 3, 3, 0, 0, false, {"K1", "K2"}, 300, 3000, 256},
        {11, 2, 3, 0, 2, false, {"K1", "OL"}, 400, 2000, 256},
        {12, 3, 3, 1, 0, false, {"Z", "RDY"}, 200, 2000, 256},
        {13, 4, 4, 0, 0, false, {"K1"}, 200, 2000, 256},
        {16, 4, 4, 0, 0, false, {"K1"}, 200, 2000, 256},
        {17, 4, 4, 0, 0, false, {"K1"}, 200, 2000, 256},
        {18, 4, 4, 0, 0, false, {"K1", "K2"}, 200, 2000, 256},
        {19, 6, 4, 0, 0, false, {"K1", "K2"}, 200, 10, 2048},
        {22, 6, 4, 0, 0, false, {"K1", "O", "U", "Lux"}, 200, 2000, 2048},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // Created directly and not through `Meter`, which would stop the watchdog whose running
        // state is checked below.
        const auto meter = TDMMInterface::CreateMeter(c.code);
        const TCate& comm = meter->comm();
        EXPECT_EQ(comm.BaudRate(), c.baud);
        EXPECT_EQ(comm.Databits(), c.dataBits);
        EXPECT_EQ(comm.Parity(), c.parity);
        EXPECT_EQ(comm.Stopbits(), c.stopBits);
        EXPECT_EQ(comm.BisteGDM, c.rts);
        // The two flags of the port exclude each other, so one column of the table serves for
        // both.
        EXPECT_EQ(comm.Multimeter, !c.rts);
        EXPECT_EQ(comm.ReadBufferSize(), c.buffer);
        EXPECT_EQ(comm.WriteBufferSize(), c.buffer);
        EXPECT_EQ(meter->channelShortNames, c.ids);
        EXPECT_EQ(meter->collectTimer.Interval(), c.collect);
        EXPECT_EQ(meter->watchdog.Interval(), c.watchdog);
        EXPECT_TRUE(meter->watchdog.Enabled());
        // Creating a meter opens no port; that waits until a COM number is set.
        EXPECT_EQ(comm.Port(), NoPort);
        EXPECT_FALSE(meter->dataValid);
    }
    // Names beside the ids: the balance's value channel follows the language.
    const auto balance = TDMMInterface::CreateMeter(12);
    EXPECT_EQ(balance->channelNames, QStringList({"Wert", "Ready"}));
    const auto light = TDMMInterface::CreateMeter(22);
    EXPECT_EQ(light->channelNames, QStringList({"Kanal 1", "Overrange", "Underrange", "Lux/Fc"}));
    // The names are fixed when a meter is created, so each language needs a new one.
    LanguageIndex = 2;
    EXPECT_EQ(TDMMInterface::CreateMeter(12)->channelNames[0], QStringLiteral("Valeur"));
    LanguageIndex = 1;
    EXPECT_EQ(TDMMInterface::CreateMeter(12)->channelNames[0], QStringLiteral("Value"));
    EXPECT_EQ(TDMMInterface::CreateMeter(0)->channelNames, QStringList({"Channel 1", "Overrange"}));
    // No fixture restores the language here; left at 1, it would change the names that later tests
    // compare.
    LanguageIndex = 0;
}

namespace {

// Adds nothing to its base; it only gives these tests a suite name of their own.
struct MeterRequestTest : MeterOnPtyTest {};

}  // namespace

TEST_F(MeterRequestTest, EachMeterAsksInItsOwnWay) {
    // Several meters send their request twice on opening and once per collect tick, others once
    // each time, and those with empty entries send nothing by themselves. Codes 4, 5 and 11 are
    // absent because they send late; they have a test of their own below.
    const struct {
        int code;
        QByteArray atOpen;     // what opening the port sends
        QByteArray afterTick;  // what the collect tick sends after a reply
    } cases[] = {
        {0, "DD", "D"},
        {1, "DD", "D"},
        {2, "D", "D"},
        {7, "DD", "D"},
        {6, "\xE0\xFF", "\xE0\xFF"},
        {8, "\xE0\x0D", "\xE0\x0D"},
        {12, "\x1BP\r\n\x1BP\r\n", "\x1BP\r\n"},
        {3, "", ""},
        {9, "", ""},
        {10, "", ""},
        {13, "", ""},
        {16, "", ""},
        {17, "", ""},
        {22, "", ""},
        {14, "", ""},
        {15, "", ""},
        {20, "", ""},
        {21, "", ""},
        {23, "D", "D"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const auto meter = TDMMInterface::CreateMeter(c.code);
        meter->setComPort(5);
        // Stops here if the port did not open, since an empty read would then pass for a meter
        // that never asks.
        ASSERT_TRUE(meter->comm().IsOpen());
        // Waited for when something is to come; a short look where nothing is.
        EXPECT_EQ(pty.Read(c.atOpen.isEmpty() ? 50 : 2000).toHex(' '), c.atOpen.toHex(' '));
        // Called directly, so the collect delay does not have to pass.
        meter->collectTick();
        EXPECT_EQ(pty.Read(c.afterTick.isEmpty() ? 50 : 2000).toHex(' '), c.afterTick.toHex(' '));
        // Releases the port before the next meter opens the same COM number.
        meter->stopMeter();
    }
}

namespace {

// Writes `bytes` to the meter's line and lets the meter see them as the program would. First
// they are waited for at the device without running events, so that nothing takes them on the
// way; then events run until the port's notifier has taken them in: the meter's character
// event may read them at once (the first bytes after a collect tick go straight into its
// telegram), or they wait at its port, which keeps its newest 256.
void Arrive(PtyPair& pty, TCustomComm& comm, const QByteArray& bytes) {
    // Taken before the write, so bytes still waiting from earlier calls are counted in and not
    // mistaken for the new ones.
    const int expected = comm.CommInQueue() + int(bytes.size());
    pty.Write(bytes);
    QElapsedTimer timer;
    timer.start();
    while (comm.CommInQueue() < expected && timer.elapsed() < 20000) QThread::msleep(1);
    // A failure here leaves only this helper; the calling test goes on.
    ASSERT_GE(comm.CommInQueue(), expected);
    // Runs events until the device queue is empty. The port may drop older bytes meanwhile, so its
    // own count can't serve as the goal. Both waits share one limit of 20 seconds.
    while (comm.Device().InQueue() > 0 && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_EQ(comm.Device().InQueue(), 0);
}

// `count` bytes of every value, in an order that repeats no short pattern.
QByteArray Noise(int count) {
    QByteArray noise(count, '\0');
    // The second term shifts the sequence every seven bytes, so it does not simply repeat after
    // 256: index 0 gives 5, index 1 gives 156, and index 7 gives 1057 + 13 + 5 = 1075, of which
    // the low byte is 51. Nothing is random, so a failure can be repeated.
    for (int i = 0; i < count; ++i) noise[i] = char((i * 151 + i / 7 * 13 + 5) & 0xFF);
    return noise;
}

}  // namespace

TEST_F(MeterRequestTest, AnswersAfterNoiseAreReadAgainWithinTwoAnswers) {
    // A Metex meter answers once, then its line carries noise, then it answers every 250 ms: the
    // port keeps only its newest 256 bytes, so however long the noise was, the new reading shows
    // by the second answer after it.
    const QByteArray before = MetexLine("DC", "1.000", "V");
    const QByteArray after = MetexLine("DC", "2.500", "V");
    // No noise at all, slightly more than the port keeps, and many times that amount.
    for (int noise : {0, 300, 8000}) {
        SCOPED_TRACE(noise);
        const auto meter = TDMMInterface::CreateMeter(0);
        meter->startMeter(5);
        // Takes the requests sent on opening off the line.
        pty.Read(30);
        Arrive(pty, meter->comm(), before);
        // 250 ms is more than the collect delay of 200 ms, so the answer is decoded by now.
        timers.AdvanceMs(250);
        ASSERT_EQ(meter->getChannelValue(1), 1.0);
        const QByteArray bytes = Noise(noise);
        // Each piece is taken in completely before the next is written, so the device queue never
        // has to hold all 8000 bytes.
        for (qsizetype at = 0; at < bytes.size(); at += 500) Arrive(pty, meter->comm(), bytes.mid(at, 500));
        EXPECT_LE(meter->comm().CommInQueue(), 256);
        int answers = 0;
        // The limit of 50 ends the loop even if the reading never appears; the checks after it
        // then report the failure.
        while (meter->getChannelValue(1) != 2.5 && answers < 50) {
            timers.AdvanceMs(250);
            // Looks again before sending, so an answer already under way does not cost another one
            // in the count.
            if (meter->getChannelValue(1) == 2.5) break;
            Arrive(pty, meter->comm(), after);
            ++answers;
        }
        // The collect delay after the answer that was read.
        timers.AdvanceMs(250);
        EXPECT_EQ(meter->getChannelValue(1), 2.5);
        // The first answer may be spoiled by the noise still waiting in front of it; the second
        // must get through.
        EXPECT_LE(answers, 2) << "answers sent before the reading showed";
        EXPECT_TRUE(meter->dataValid);
        meter->stopMeter();
        // Empties the line of this meter's requests before the next round opens it.
        pty.Read(30);
    }
}

TEST_F(MeterRequestTest, SlowMetexAsks400MillisecondsLateAndVc350WatchesEvery300) {
    // These three wait 400 ms before the first request, although code 4 has a collect delay of 200
    // ms, so the two times are independent.
    for (int code : {4, 5, 11}) {
        SCOPED_TRACE(code);
        const auto meter = TDMMInterface::CreateMeter(code);
        meter->setComPort(5);
        EXPECT_EQ(pty.Read(30), QByteArray());
        timers.AdvanceMs(399);
        EXPECT_EQ(pty.Read(30), QByteArray());
        timers.AdvanceMs(1);
        EXPECT_EQ(pty.Read(), QByteArray("D"));  // both requests of the opening in one
        // Another 400 ms without an answer bring no further request: the delayed sending happens
        // once and does not repeat by itself.
        timers.AdvanceMs(400);
        EXPECT_EQ(pty.Read(30), QByteArray());
        meter->stopMeter();
    }
    const auto vc = TDMMInterface::CreateMeter(6);
    EXPECT_EQ(vc->watchdog.Interval(), 2000u);
    vc->startMeter(5);
    // The shorter period is set by the start; the created meter still had 2000 ms.
    EXPECT_EQ(vc->watchdog.Interval(), 300u);
    // Removes the request of the opening, so that the count below covers the watchdog alone: 900
    // ms at 300 ms each give three requests.
    pty.Read();
    // Silent: a request every 300 ms, and a watchdog period starting anew with each.
    timers.AdvanceMs(900);
    EXPECT_EQ(pty.Read().toHex(' '), QByteArray("e0 ff e0 ff e0 ff"));
    EXPECT_EQ(vc->getChannelValue(1), 0.0);
    EXPECT_FALSE(vc->dataValid);
}

TEST_F(MeterRequestTest, BenchMeterPollsEvery10MillisecondsAndNeverZeroes) {
    const auto meter = TDMMInterface::CreateMeter(3);
    meter->startMeter(5);
    const QByteArray stx(1, '\x02');
    pty.Write(stx + GdmFrame("1.5", "V", "2", "mA") + stx);
    // The 24 characters of the frame and its two start characters; advancing the time earlier
    // could poll half a frame.
    WaitForQueue(meter->comm(), 26);
    EXPECT_FALSE(meter->comm().OnRxChar);  // polled, not woken by the character event
    // Exactly one poll period, so a single poll must take and decode the whole frame.
    timers.AdvanceMs(10);
    EXPECT_EQ(meter->getChannelValue(1), 1.5);
    EXPECT_TRUE(meter->dataValid);
    EXPECT_EQ(meter->comm().CommInQueue(), 0);
    // 100 silent polls keep "Error" down; the 101st raises it. The values stay.
    timers.AdvanceMs(1000);
    // 1000 ms are 100 polls of 10 ms, which is still within the allowance; the 20 ms that follow
    // contain the 101st.
    EXPECT_TRUE(meter->dataValid);
    timers.AdvanceMs(20);
    EXPECT_FALSE(meter->dataValid);
    timers.AdvanceMs(10000);
    // A thousand more silent polls leave the readings in place; only the valid flag tells that
    // they are old.
    EXPECT_EQ(meter->getChannelValue(1), 1.5);
    EXPECT_DOUBLE_EQ(meter->getChannelValue(2), 0.002);
    EXPECT_EQ(pty.Read(30), QByteArray());  // it never asks
    meter->stopMeter();
}

TEST(MeterProtocols, DamagedTelegramsGiveFiniteValuesOrNone) {
    // Good telegrams of each code; mutations cut them, flip bytes, insert bytes or replace them.
    const QByteArray stx(1, '\x02');
    // Every code here starts from a telegram of its own format, so that small damage still gets
    // deep into its decoder instead of failing at the first check.
    const std::vector<std::pair<int, QByteArray>> seeds = {
        {0, kMetexAnswer},
        {1, MetexLine("DC", "1.5", "mV").repeated(4)},
        {2, "DC -1.234 mV\r"},
        {3, stx + GdmFrame("1.234", "V", "-0.500", "mA") + stx},
        {4, kMetexAnswer},
        {5, kMetexAnswer},
        {6, "  -1.234mV \r"},
        {7, MetexLine("FR", "1.234", "Hz")},
        {8, "   12.00k\xEAz\r"},
        {9, " 23.4 k  12.5   "},
        {10, "T23.5C H 45.6% "},
        {11, kMetexAnswer},
        {12, "-     12.5 g  \r\n"},
        {13, "DC -1.234 mV\r\n"},
        {14, QByteArray::fromHex("152835455b697f8297a0b8c0d4e8")},
        {15, "[0000000000005DB970000027B60024][0000000000005DB970000027B60024]"},
        {16, " 23.5 C  "},
        {17, "P= 1.013 bar"},
        {18, " 23.5 C    -5.0 F      "},
        {19, stx + GdmFrame("2", "kOhm", "3", "") + stx},
        {20, QByteArray::fromHex("152835455b697f8297a0b8c0d4e8")},
        {21, QByteArray::fromHex("313233343530313030")},
        {22, LightTelegram('5', '2', "1234")},
        {23, QByteArray::fromHex("000104123402005000")},
    };
    // A fixed seed gives the same damage on every run, so a failure can be reproduced.
    QRandomGenerator random(58);
    // Texts a number parser may accept but whose result is not finite: 1E999 is beyond a double by
    // itself, while 9e307 still fits and overflows only when a prefix such as k multiplies it.
    const QByteArray hostile[] = {"1E999", "-9E308 GOhm", "9e307", "inf", "NaN", "9999999E99"};
    for (const auto& [code, good] : seeds) {
        SCOPED_TRACE(code);
        // One meter goes through all 2000 rounds, so whatever state a damaged telegram leaves
        // behind meets the next one.
        const auto meter = Meter(code);
        // `Meter` has stopped the watchdog already; with this one stopped too, only the fed bytes
        // act on the channels.
        meter->collectTimer.Stop();
        for (int round = 0; round < 2000; ++round) {
            QByteArray t = good;
            switch (random.bounded(6)) {
                // The bound is exclusive, hence the + 1: the cut can leave anything from nothing
                // to the whole telegram.
                case 0: t.truncate(random.bounded(int(t.size()) + 1)); break;
                case 1:
                    // One to three bytes, each overwritten with a random value that may happen to
                    // equal the old one.
                    for (int flips = random.bounded(1, 4); flips > 0 && !t.isEmpty(); --flips)
                        t[random.bounded(int(t.size()))] = char(random.bounded(256));
                    break;
                // The position may also be the end, which appends the byte.
                case 2: t.insert(random.bounded(int(t.size()) + 1), char(random.bounded(256))); break;
                case 3: {
                    // Up to 199 bytes of pure noise, possibly none at all.
                    t.resize(random.bounded(200));
                    for (char& b : t) b = char(random.bounded(256));
                    break;
                }
                // One to three whole copies and a cut one behind them, as when several telegrams
                // arrive together.
                case 4: t = t.repeated(random.bounded(1, 4)) + t.left(random.bounded(int(t.size()) + 1)); break;
                default: {
                    const QByteArray& big = hostile[random.bounded(int(std::size(hostile)))];
                    // Overwrites as many bytes as the text is long, so the rest stays in its
                    // columns; close to the end the telegram grows instead.
                    t.replace(random.bounded(int(t.size()) + 1), int(big.size()), big);
                    break;
                }
            }
            FeedTelegram(*meter, t);
            // Checked after each round, whether the telegram was accepted or refused, since a
            // refused one must not leave a bad value either.
            for (int k = 1; k <= meter->KanalAnz(); ++k)
                ASSERT_TRUE(std::isfinite(meter->getChannelValue(k))) << t.toHex(' ').toStdString();
        }
    }
}
