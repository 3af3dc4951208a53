// The meter engine: number texts and unit prefixes, channels and their names, the timer, and
// the request, collect and watchdog cycle on a pseudo-terminal run by a fake clock.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/services/Globals.h"
#include "hardware/serial/DMMInterface.h"
#include "hardware/serial/MeterTestTools.h"
#include "hardware/serial/SerialTestTools.h"
#include "platform/Clock.h"

namespace {

struct LanguageOf {
    explicit LanguageOf(int language) { LanguageIndex = uint8_t(language); }
    ~LanguageOf() { LanguageIndex = 0; }
};

}  // namespace

TEST(MeterTexts, UnitFactorsNumbersAndTrimming) {
    const TMultimeter meter;
    const struct {
        const char* unit;
        double factor;
    } units[] = {{"psi", 1},    {"", 1},      {"kOhm", 1e3}, {"KHz", 1e3}, {"mA", 1e-3}, {"mV", 1e-3},
                 {"MOhm", 1e6}, {"GOhm", 1e9}, {"uF", 1e-6}, {"nF", 1e-9}, {"pF", 1e-12}, {"V", 1},
                 {"Hz", 1},     {"\xB0" "C", 1}, {" mV", 1}, {"A", 1}};
    for (const auto& u : units) EXPECT_EQ(meter.unitFactor(u.unit), u.factor) << u.unit;

    const struct {
        const char *text, *number;
    } runs[] = {{"  -12.5E3V", "-12.5E3"}, {"volts", ""}, {"7", "7"}, {"x1.2y3", "1.2"}, {"", ""},
                {"1.5e3", "1.5"},          {"a+-.E9b", "+-.E9"}};
    for (const auto& r : runs) EXPECT_EQ(TMultimeter::extractNumber(r.text), QByteArray(r.number)) << r.text;

    const struct {
        const char *text, *trimmed;
    } trims[] = {{"  mV ", "mV"}, {"   ", ""}, {"k Ohm", "k Ohm"}, {"\tV\t", "\tV\t"}, {"", ""}};
    for (const auto& t : trims) EXPECT_EQ(meter.trimText(t.text), QByteArray(t.trimmed)) << t.text;
}

TEST(MeterTexts, NumberTextsArePlainDecimalNumbers) {
    const struct {
        const char* text;
        double value;
    } cases[] = {{"  -1.234", -1.234}, {"+5", 5},      {".5", 0.5},    {"-.25", -0.25},  {"12.5E3", 12500},
                 {"1e-3", 0.001},      {"3E", 3},      {"3E+", 3},     {"2.5V", 2.5},    {"1.2.3", 1.2},
                 {"V 1", 0},           {"", 0},        {"-", 0},       {".", 0},         {"E5", 0},
                 {" - 5", 0},          {"0x1A", 0},    {"inf", 0},     {"nan", 0},       {"1,5", 1},
                 {"1e-400", 0},        {"007", 7}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(MeterNumber(c.text), c.value) << c.text;
    // Beyond a double's range: not finite, which a channel refuses.
    EXPECT_TRUE(std::isinf(MeterNumber("1E999")));
    TMultimeter meter;
    meter.SetKanalAnz(1);
    meter.setChannelValue(1, 2.0);
    meter.setChannelValue(1, MeterNumber("-1E999"));
    meter.setChannelValue(1, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(meter.getChannelValue(1), 2.0);
}

TEST(MeterChannels, NamesByLanguageAndValuesByNumber) {
    const struct {
        int language;
        const char *name2, *id2;
    } cases[] = {{0, "Kanal 2", "K2"}, {1, "Channel 2", "CH2"}, {2, "Canal 2", "CH2"}};
    for (const auto& c : cases) {
        LanguageOf language(c.language);
        TMultimeter meter;
        meter.SetKanalAnz(2);
        EXPECT_EQ(meter.channelNames.size(), 2);
        EXPECT_EQ(meter.channelNames[1], QString::fromUtf8(c.name2));
        EXPECT_EQ(meter.channelShortNames[1], QString::fromUtf8(c.id2));
        // The USB meters name their channels alike in every language.
        THIDMultimeter hid;
        hid.pollTimer.Stop();
        hid.SetKanalAnz(2);
        EXPECT_EQ(hid.channelNames, QStringList({"Kanal 1", "Kanal 2"}));
        EXPECT_EQ(hid.channelShortNames, QStringList({"K1", "K2"}));
    }
    TMultimeter meter;
    meter.SetKanalAnz(2);
    meter.setChannelValue(2, 4.5);
    meter.setChannelValue(3, 9.0);
    EXPECT_EQ(meter.getChannelValue(2), 4.5);
    for (int n : {0, -1, 3}) EXPECT_EQ(meter.getChannelValue(n), 0.0) << n;
    meter.zeroValues();
    EXPECT_EQ(meter.getChannelValue(2), 0.0);
    meter.setChannelValue(1, 1.0);
    meter.SetKanalAnz(2);  // new channels read 0
    EXPECT_EQ(meter.getChannelValue(1), 0.0);
}

TEST(MeterTimer, IntervalChangesRestartARunningTimerOnly) {
    FakeClock clock;
    ManualMeterTimers timers(clock);
    std::vector<int64_t> ticks;
    TMMTimer t;
    EXPECT_FALSE(t.Enabled());
    EXPECT_EQ(t.Interval(), 100u);
    EXPECT_EQ(t.Resolution(), 10u);
    t.OnTimer = [&](TMMTimer&) { ticks.push_back(CurrentClock().TickCount()); };
    t.SetInterval(50);  // stored only
    timers.AdvanceMs(200);
    EXPECT_TRUE(ticks.empty());
    t.SetEnabled(true);
    timers.AdvanceMs(120);
    EXPECT_EQ(ticks, (std::vector<int64_t>{250, 300}));
    t.SetInterval(100);  // running: the new period starts now, at 320
    timers.AdvanceMs(200);
    EXPECT_EQ(ticks, (std::vector<int64_t>{250, 300, 420, 520}));
    t.SetEnabled(false);
    timers.AdvanceMs(500);
    EXPECT_EQ(ticks.size(), 4u);
}

TEST(MeterTimer, UsbPollingRequestsBeforeItReads) {
    FakeClock clock;
    ManualMeterTimers timers(clock);
    struct Polled : THIDMultimeter {
        QString calls;
        void pollRequest() override { calls += u'R'; }
        void pollRead() override { calls += u'r'; }
    } meter;
    EXPECT_EQ(meter.KanalAnz(), 1);
    EXPECT_FALSE(meter.dataValid);
    EXPECT_EQ(meter.deviceHandle, nullptr);
    timers.AdvanceMs(450);
    EXPECT_EQ(meter.calls, QStringLiteral("RrRr"));
}

namespace {

// A meter on COM 5 mapped to a pseudo-terminal, its timers on a fake clock.
struct MeterCycleTest : ::testing::Test {
    ComMapFolder folder;
    PtyPair pty;
    FakeClock clock;
    ManualMeterTimers timers{clock};
    void SetUp() override {
        ClearSerialPortTable();
        folder.Map(5, pty.SlavePath());
    }
    void TearDown() override { ClearSerialPortTable(); }
    // The device sends `bytes`; the port's character event follows.
    void Answer(TSerialMultimeter& meter, const QByteArray& bytes) {
        pty.Write(bytes);
        WaitForQueue(meter.comm(), int(bytes.size()));
        meter.onRxChar();
    }
};

}  // namespace

TEST_F(MeterCycleTest, AnswerThenSilenceRaisesErrorThenZeroesUntilTheNextCharacter) {
    TDMMInterface in;
    in.SelectComPort(5);
    in.SimStart();
    TSerialMultimeter& meter = in.meter();
    ASSERT_TRUE(meter.comm().IsOpen());
    EXPECT_EQ(pty.Read(), QByteArray("DD"));
    const auto channel = [&] { return double(in.getOutputValue(0)); };
    const auto error = [&] { return double(in.getOutputValue(2)); };
    EXPECT_EQ(error(), 5.0);  // nothing arrived yet

    Answer(meter, kMetexAnswer);
    EXPECT_EQ(error(), 0.0);
    EXPECT_EQ(channel(), 0.0);      // collected for 200 ms first
    timers.AdvanceMs(199);
    EXPECT_EQ(channel(), 0.0);
    timers.AdvanceMs(1);
    EXPECT_DOUBLE_EQ(channel(), kMetexValue);
    EXPECT_EQ(pty.Read(), QByteArray("D"));  // the next request

    // Silence from here on. The watchdog period that saw the answer passes quietly.
    timers.AdvanceMs(1800);
    EXPECT_EQ(error(), 0.0);
    EXPECT_DOUBLE_EQ(channel(), kMetexValue);
    EXPECT_EQ(pty.Read(20), QByteArray());
    // The first silent period: "Error", a new request, the value kept.
    timers.AdvanceMs(2000);
    EXPECT_EQ(error(), 5.0);
    EXPECT_DOUBLE_EQ(channel(), kMetexValue);
    EXPECT_EQ(pty.Read(), QByteArray("D"));
    // The second: every channel reads 0.
    timers.AdvanceMs(2000);
    EXPECT_EQ(error(), 5.0);
    EXPECT_EQ(channel(), 0.0);
    // The first character that comes clears "Error".
    Answer(meter, "D");
    EXPECT_EQ(error(), 0.0);

    in.SimStop();
    EXPECT_FALSE(meter.comm().IsOpen());
    EXPECT_FALSE(meter.watchdog.Enabled());
    EXPECT_FALSE(meter.collectTimer.Enabled());
}

TEST_F(MeterCycleTest, EachReadTakesAtMost99BytesAndTheRestWaits) {
    TSerialMultimeter meter;
    meter.setComPort(5);
    ASSERT_TRUE(meter.comm().IsOpen());
    EXPECT_EQ(pty.Read(), QByteArray("D"));
    QByteArray first(150, 'a');
    first[120] = '\0';
    Answer(meter, first);
    EXPECT_EQ(meter.telegram, QByteArray(99, 'a'));
    EXPECT_EQ(meter.comm().CommInQueue(), 51);
    // Characters during the collect delay begin no new telegram.
    pty.Write(QByteArray(100, 'b'));
    WaitForQueue(meter.comm(), 151);
    meter.onRxChar();
    EXPECT_EQ(meter.telegram.size(), 99);
    // The collect tick appends up to 99 more, zero bytes included.
    timers.AdvanceMs(200);
    ASSERT_EQ(meter.telegram.size(), 198);
    EXPECT_EQ(meter.telegram.mid(99, 21), QByteArray(21, 'a'));
    EXPECT_EQ(meter.telegram[120], '\0');
    EXPECT_EQ(meter.comm().CommInQueue(), 52);
    EXPECT_TRUE(meter.replySeen);
    EXPECT_FALSE(meter.collectTimer.Enabled());
    // A first read that begins with a zero byte starts an empty telegram.
    meter.comm().PurgeRx();
    Answer(meter, QByteArray("\0xyz", 4));
    EXPECT_TRUE(meter.telegram.isEmpty());
    EXPECT_TRUE(meter.collectTimer.Enabled());
}

TEST_F(MeterCycleTest, APortThatCannotOpenStaysClosedAndRequestsGoNowhere) {
    folder.Map(6, folder.Folder() + QStringLiteral("/missing"));
    folder.Map(7, folder.Folder());  // not a serial device
    for (int com : {6, 7}) {
        TMetex meter(0);
        meter.setComPort(com);
        EXPECT_FALSE(meter.comm().IsOpen()) << com;
        EXPECT_EQ(meter.meterComNumber, com);
        timers.AdvanceMs(6000);  // the watchdog asks the closed port, without a failure
        EXPECT_FALSE(meter.dataValid);
    }
}
