// The meters read through a USB-HID device, on a scripted device: the M-3890D's reports and
// displays, the cable meters' reports, telegrams and alive count, and random reports.
#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <cmath>

#include "hardware/serial/HidMeters.h"
#include "hardware/serial/HidTestTools.h"

namespace {

constexpr double kHidUntouched = 77.0;

// One meter on a scripted device that does not number its reports, as hidraw gives them.
template <class Meter>
struct HidMeterBench {
    ScriptedHidBackend backend;
    ScriptedHidBackend::Device& fake = backend.Add(QStringLiteral("hid-1"), 0x0925, 0x1234);
    HidDevice device{backend.Open(QStringLiteral("hid-1"))};
    Meter meter;

    HidMeterBench() {
        meter.pollTimer.Stop();
        meter.deviceHandle = &device;
        for (int k = 1; k <= meter.KanalAnz(); ++k) meter.setChannelValue(k, kHidUntouched);
    }
    // Reports as the device sends them (without the report ID).
    void Send(const std::vector<QByteArray>& reports) {
        for (const QByteArray& r : reports) fake.input.push_back(r);
    }
};

// The M-3890D's two reports without their report IDs: display 1 and its point bits in the
// first, the end byte FAh in the last byte of the second.
std::vector<QByteArray> MetexReports(uint8_t flags1, uint16_t digits1, uint8_t mode, uint8_t flags2 = 0,
                                     uint16_t digits2 = 0, uint8_t flags3 = 0, uint16_t digits3 = 0) {
    // Telegram bytes 0 to 17, report IDs at 0 and 9.
    uint8_t t[18] = {};
    t[1] = flags1;
    t[3] = uint8_t(digits1 >> 8);
    t[4] = uint8_t(digits1);
    t[5] = flags2;
    t[6] = mode;
    t[7] = uint8_t(digits2 >> 8);
    t[8] = uint8_t(digits2);
    t[10] = flags3;
    t[12] = uint8_t(digits3 >> 8);
    t[13] = uint8_t(digits3);
    t[17] = 0xFA;
    return {QByteArray(reinterpret_cast<const char*>(t) + 1, 8),
            QByteArray(reinterpret_cast<const char*>(t) + 10, 8)};
}

// The cable's reports without their IDs: F0h + n, then n data bytes (at most seven); one
// empty report at the end, which lets the last data report through.
std::vector<QByteArray> CableReports(const QByteArray& data) {
    std::vector<QByteArray> reports;
    for (qsizetype i = 0; i < data.size(); i += 7) {
        const QByteArray chunk = data.mid(i, 7);
        reports.push_back(char(0xF0 + chunk.size()) + chunk.leftJustified(7, '\0'));
    }
    reports.push_back(QByteArray(1, char(0xF0)) + QByteArray(7, '\0'));
    return reports;
}

// The VC 9x0's telegram on the cable: LF with its parity bit, digits 1 2 3 4 5, range 0,
// function 1 (volts), the sign byte, CR: 0.12345 V.
const QByteArray kVc9x0Line = QByteArray::fromHex("8a3132333435303130300d");
const QByteArray kVc820Segments = QByteArray::fromHex("152835455b697f8297a0b8c0d4e8");

}  // namespace

TEST(HidMeters, MetexReadingsFromTwoReports) {
    const struct {
        std::vector<QByteArray> reports;
        std::vector<double> expected;  // K1, K2, K3, OL; kHidUntouched: left alone
        bool valid;
        const char* why;
    } cases[] = {
        {MetexReports(0x06, 0x1234, 1), {1.234, 0, 0, 0}, true, "points 14 and 15: after digit 1"},
        {MetexReports(0x04, 0x1234, 1), {12.34, 0, 0, 0}, true, "point 14: after digit 2"},
        {MetexReports(0x02, 0x1234, 1), {123.4, 0, 0, 0}, true, "point 15: after digit 3"},
        {MetexReports(0x01, 0x1234, 0), {-1.234, 0, 0, 0}, true, "sign, millivolts"},
        {MetexReports(0x00, 0x0042, 96, 0x05, 0x1000, 0x06, 0x0050),
         {42e-6, -10e-6, 0.05e3, 0},
         true,
         "three displays: uA, uA, kHz"},
        {MetexReports(0x00, 0x1F34, 1), {kHidUntouched, 0, 0, 5}, true, "a \"?\" on display 1 is overrange"},
        {MetexReports(0x00, 0x1A34, 1), {kHidUntouched, 0, 0, 0}, true, "\":\" is no number"},
        {{MetexReports(0x06, 0x1234, 1)[1]},
         {kHidUntouched, kHidUntouched, kHidUntouched, kHidUntouched},
         false,
         "one report ending with FAh is too short"},
        {{MetexReports(0x06, 0x1234, 1)[0], MetexReports(0x06, 0x1234, 1)[0],
          MetexReports(0x06, 0x1234, 1)[1]},
         {kHidUntouched, kHidUntouched, kHidUntouched, kHidUntouched},
         false,
         "three reports: beyond 20 bytes"},
        {{QByteArray(7, '\x01'), MetexReports(0x06, 0x1234, 1)[0], MetexReports(0x06, 0x1234, 1)[1]},
         {1.234, 0, 0, 0},
         true,
         "a report of another length is not the meter's"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        HidMeterBench<TMetexHID> bench;
        bench.Send(c.reports);
        bench.meter.TimerTick();
        EXPECT_EQ(bench.fake.log, std::vector<QByteArray>({"w 00 41 41"}));
        for (int k = 1; k <= 4; ++k)
            EXPECT_DOUBLE_EQ(bench.meter.getChannelValue(k), c.expected[size_t(k - 1)]) << "channel " << k;
        EXPECT_EQ(bench.meter.dataValid, c.valid);
        EXPECT_TRUE(bench.fake.input.empty()) << "a poll takes every report that arrived";
    }
    // Names of the channels, in every language.
    TMetexHID metex;
    EXPECT_EQ(metex.channelShortNames, QStringList({"K1", "K2", "K3", "OL"}));
    EXPECT_EQ(metex.channelNames, QStringList({"Kanal 1", "Kanal 2", "Kanal 3", "Overrange"}));
}

TEST(HidMeters, MetexUnpluggedAndNumberedReports) {
    HidMeterBench<TMetexHID> bench;
    bench.Send(MetexReports(0x06, 0x1234, 1));
    bench.meter.TimerTick();
    EXPECT_DOUBLE_EQ(bench.meter.getChannelValue(1), 1.234);
    // The request is refused: "Error" and zeroes at once.
    bench.fake.refuseWrites = true;
    bench.meter.TimerTick();
    EXPECT_FALSE(bench.meter.dataValid);
    EXPECT_EQ(bench.meter.getChannelValue(1), 0.0);
    // Without a device a poll does nothing.
    bench.meter.deviceHandle = nullptr;
    bench.meter.setChannelValue(1, 3.0);
    bench.meter.TimerTick();
    EXPECT_EQ(bench.meter.getChannelValue(1), 3.0);

    // A device that numbers its reports gives the report ID itself.
    HidMeterBench<TMetexHID> numbered;
    numbered.fake.numbered = true;
    for (const QByteArray& r : MetexReports(0x06, 0x1234, 1)) numbered.Send({char(0) + r});
    numbered.meter.TimerTick();
    EXPECT_DOUBLE_EQ(numbered.meter.getChannelValue(1), 1.234);
}

TEST(HidMeters, MetexUnitsOfTheThreeDisplays) {
    const struct {
        uint8_t mode;
        const char* units[3];
    } cases[] = {
        {0, {"mV", " ", "mV"}},
        {33, {"kOhm", " ", "kOhm"}},
        {64, {"mA", " ", "mA"}},
        {97, {"mA", "mA", "kHz"}},
        {145, {"MHz", "MHz", "V"}},
        {161, {"uF", " ", "uF"}},
        {225, {"mV", "mV", " "}},
        {226, {"hFE", " ", "hFE"}},
        {227,
         {"\xB0"
          "C",
          "\xB0"
          "C",
          "\xB0"
          "F"}},
        {228, {" ", " ", "V"}},
        {246, {"V", "db", "kHz"}},
        {2, {"", "", ""}},
    };
    for (const auto& c : cases)
        for (int d = 1; d <= 3; ++d)
            EXPECT_EQ(TMetexHID::unitText(d, c.mode), QByteArray(c.units[d - 1]))
                << int(c.mode) << " display " << d;
}

TEST(HidMeters, CableReportsCarryDataBytes) {
    HidMeterBench<TVC9x0USB> bench;
    // 00 F2 8A 35: two data bytes; an F0h report none. The last report waits for the next.
    bench.Send({QByteArray::fromHex("f28a350000000000"), QByteArray::fromHex("f0ffffffffffffff"),
                QByteArray::fromHex("f1ffffffffffffff")});
    bench.meter.pollRead();
    EXPECT_EQ(bench.meter.telegram.toHex(' '), QByteArray("8a 35"));
    EXPECT_EQ(bench.meter.reportBuffer.toHex(' '), QByteArray("00 f1 ff ff ff ff ff ff ff"));
    // A count beyond seven takes the seven bytes the report has.
    bench.Send({QByteArray::fromHex("ff01020304050607"), QByteArray::fromHex("f000000000000000")});
    bench.meter.pollRead();
    EXPECT_EQ(bench.meter.telegram.toHex(' '), QByteArray("8a 35 ff 01 02 03 04 05 06 07"));

    // A whole telegram: decoded at its CR, which also clears the telegram.
    HidMeterBench<TVC9x0USB> vc9;
    vc9.Send(CableReports(kVc9x0Line));
    vc9.meter.pollRead();
    EXPECT_DOUBLE_EQ(vc9.meter.getChannelValue(1), 0.12345);
    EXPECT_EQ(vc9.meter.aliveCount, 20);
    EXPECT_TRUE(vc9.meter.telegram.isEmpty());
    // A CR ending a telegram that does not begin with 8Ah: cleared, not decoded, not alive.
    vc9.meter.aliveCount = 3;
    vc9.Send(CableReports(QByteArray(kVc9x0Line).replace(0, 1, "\x0a")));
    vc9.meter.pollRead();
    EXPECT_DOUBLE_EQ(vc9.meter.getChannelValue(1), 0.12345);
    EXPECT_EQ(vc9.meter.aliveCount, 3);
    EXPECT_TRUE(vc9.meter.telegram.isEmpty());

    // The VC 820 on the cable: decoded at E8h once there are more than 13 bytes.
    HidMeterBench<TVC8x0USB> vc8;
    vc8.Send(CableReports(kVc820Segments.right(3)));
    vc8.meter.pollRead();
    EXPECT_EQ(vc8.meter.telegram.toHex(' '), QByteArray("c0 d4 e8")) << "an end byte after 3 bytes";
    EXPECT_EQ(vc8.meter.aliveCount, 0);
    vc8.Send(CableReports(kVc820Segments));
    vc8.meter.pollRead();
    EXPECT_EQ(vc8.meter.aliveCount, 20);
    EXPECT_TRUE(vc8.meter.telegram.isEmpty());
    EXPECT_EQ(vc8.meter.getChannelValue(1), kHidUntouched) << "17 bytes: the fourteenth is no end byte";
    vc8.Send(CableReports(kVc820Segments));
    vc8.meter.pollRead();
    EXPECT_DOUBLE_EQ(vc8.meter.getChannelValue(1), -0.01234);
    // A stream without end bytes is not kept for ever.
    vc8.Send(CableReports(QByteArray(3000, '\x11')));
    vc8.meter.pollRead();
    vc8.Send(CableReports(QByteArray(3000, '\x11')));
    vc8.meter.pollRead();
    EXPECT_LE(vc8.meter.telegram.size(), TCableMultimeter::kMaxTelegram);
}

TEST(HidMeters, CableMetersCountPollsSinceTheLastTelegram) {
    HidMeterBench<TVC9x0USB> bench;
    bench.meter.initDevice();
    EXPECT_EQ(bench.fake.log, std::vector<QByteArray>({"f 00 18 09 00 00 03 00 00 00"}));
    bench.Send(CableReports(kVc9x0Line));
    bench.meter.TimerTick();
    ASSERT_DOUBLE_EQ(bench.meter.getChannelValue(1), 0.12345);
    // 20 polls without a telegram: still alive; the 21st raises "Error" and zeroes.
    for (int poll = 1; poll <= 20; ++poll) {
        bench.meter.TimerTick();
        EXPECT_TRUE(bench.meter.dataValid) << poll;
    }
    EXPECT_DOUBLE_EQ(bench.meter.getChannelValue(1), 0.12345);
    bench.meter.TimerTick();
    EXPECT_FALSE(bench.meter.dataValid);
    EXPECT_EQ(bench.meter.getChannelValue(1), 0.0);
    // Closed, the count goes on and keeps the values at 0.
    bench.meter.deviceHandle = nullptr;
    bench.meter.setChannelValue(1, 2.0);
    bench.meter.TimerTick();
    EXPECT_EQ(bench.meter.getChannelValue(1), 0.0);
    bench.meter.initDevice();
    EXPECT_EQ(bench.fake.log.size(), 1u);
}

TEST(HidMeters, RandomReportsKeepTheBuffersBounded) {
    QRandomGenerator random(59);
    HidMeterBench<TMetexHID> metex;
    HidMeterBench<TVC9x0USB> vc9;
    HidMeterBench<TVC8x0USB> vc8;
    const std::vector<QByteArray> seeds[] = {MetexReports(0x06, 0x1234, 1), CableReports(kVc9x0Line),
                                             CableReports(kVc820Segments)};
    for (int round = 0; round < 3000; ++round) {
        for (int m = 0; m < 3; ++m) {
            std::vector<QByteArray> reports = seeds[m];
            for (QByteArray& r : reports) {
                switch (random.bounded(4)) {
                    case 0:
                        for (int flips = random.bounded(1, 4); flips > 0; --flips)
                            r[random.bounded(int(r.size()))] = char(random.bounded(256));
                        break;
                    case 1:
                        r.resize(random.bounded(12));
                        break;
                    case 2:
                        for (char& b : r) b = char(random.bounded(256));
                        break;
                    default:
                        break;
                }
            }
            if (random.bounded(4) == 0) reports.erase(reports.begin() + random.bounded(int(reports.size())));
            if (m == 0) metex.Send(reports);
            if (m == 1) vc9.Send(reports);
            if (m == 2) vc8.Send(reports);
        }
        metex.meter.TimerTick();
        vc9.meter.TimerTick();
        vc8.meter.TimerTick();
        ASSERT_LE(vc9.meter.reportBuffer.size(), 9);
        ASSERT_LE(metex.meter.telegram.size(), TMetexHID::kMaxTelegram);
    }
}
