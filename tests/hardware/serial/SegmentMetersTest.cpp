// The meters whose telegrams carry their display's segments or digit nibbles: readings,
// units, overload, the meters that assemble their own telegrams, and the MS-1280's purge.
#include <gtest/gtest.h>

#include <QStandardPaths>
#include <cmath>

#include "hardware/serial/DMMInterface.h"
#include "hardware/serial/MeterTestTools.h"
#include "hardware/serial/SegmentMeters.h"
#include "hardware/serial/SerialTestTools.h"

namespace {

// Set before decoding: a channel still reading it was left alone.
constexpr double kSegUntouched = 77.0;
// No row expects NaN as a reading, so it can mark a channel that must not change. It has to be
// tested with isnan, as ExpectChannels does, because NaN compares unequal even to itself.
const double kSegKept = std::numeric_limits<double>::quiet_NaN();

// Makes the meter through the same factory as the program's callers and returns it as Meter, ready
// for decoding without a port. The code must belong to a meter of that class. Ownership moves in
// two steps: base releases the object before owned takes the same pointer, so two owners never
// exist.
template <class Meter>
std::unique_ptr<Meter> SegmentMeter(int code) {
    auto base = TDMMInterface::CreateMeter(code);
    auto* meter = dynamic_cast<Meter*>(base.get());
    EXPECT_NE(meter, nullptr) << code;
    base.release();
    std::unique_ptr<Meter> owned(meter);
    // The factory can hand a meter over with its watchdog already running, as the table in
    // LinesChannelsAndTiming shows. It is stopped here so that only the bytes fed by the test act
    // on the channels.
    owned->watchdog.Stop();
    for (int k = 1; k <= owned->KanalAnz(); ++k) owned->setChannelValue(k, kSegUntouched);
    return owned;
}

// Compares every channel, counted from 1, with the list counted from 0. The size check comes first
// and leaves the function on a mismatch, so the loop cannot index past the list. The tolerance is
// relative: an expected 0 gives a tolerance of 0 and therefore demands exactly 0, which separates
// an overload from a tiny reading.
void ExpectChannels(const TMultimeter& meter, const std::vector<double>& expected) {
    ASSERT_EQ(meter.KanalAnz(), int(expected.size()));
    for (int k = 1; k <= meter.KanalAnz(); ++k) {
        const double want = std::isnan(expected[size_t(k - 1)]) ? kSegUntouched : expected[size_t(k - 1)];
        EXPECT_NEAR(meter.getChannelValue(k), want, std::fabs(want) * 1e-12) << "channel " << k;
    }
}

// Bit n (from 1) from the most significant bit of byte 0, or from the least significant one.
void SetBitFromTop(QByteArray& t, int n, bool on) {
    // Bit 13 gives byte 1 and 80h >> 4 = 08h. In the VC 820 telegram that byte is 28h, so clearing
    // the bit leaves 20h and takes away the sign.
    const auto mask = char(0x80 >> ((n - 1) % 8));
    t[(n - 1) / 8] = char(on ? (t[(n - 1) / 8] | mask) : (t[(n - 1) / 8] & ~mask));
}
// Counts the other way within the byte: bit 45 gives byte 5 and 1 << 4 = 10h. It can only set
// bits, which is enough because its caller starts from a telegram of zeros.
void SetBitFromBottom(QByteArray& t, int n) {
    t[(n - 1) / 8] = char(t[(n - 1) / 8] | (1 << ((n - 1) % 8)));
}

// The VC 820's display of "-12.34 mV" (digits 1 2 3 4, the sign, the point after digit 2, m
// and V lit, and the meter's DC and serial-port marks).
const QByteArray kVc820 = QByteArray::fromHex("152835455b697f8297a0b8c0d4e8");

// Varies the reference telegram on a copy, so the constant stays as it is for the other rows.
// Clearing runs after setting, so a bit named in both lists ends up clear. The last byte is
// written after both and overrides any change the lists made to it.
QByteArray Vc820(std::initializer_list<int> set, std::initializer_list<int> clear = {},
                 char last = char(0xE8)) {
    QByteArray t = kVc820;
    for (int n : set) SetBitFromTop(t, n, true);
    for (int n : clear) SetBitFromTop(t, n, false);
    t[13] = last;
    return t;
}

// A VC 9x0 telegram: five digit nibbles, range, function, a byte, and the sign byte; the high
// nibbles carry what the meter puts there.
QByteArray Vc9x0(const char* digits, int range, int function, bool minus = false) {
    // Characters after '9' are allowed on purpose: ':' is '0' + 10 and becomes 3Ah, the overload
    // nibble of one row. Range and function may likewise go up to 15 before they would spill into
    // the high nibble.
    QByteArray t;
    for (int i = 0; i < 5; ++i) t += char(0x30 + (digits[i] - '0'));
    t += char(0x30 + range);
    t += char(0x30 + function);
    t += char(0x30);
    t += char(minus ? 0x34 : 0x30);
    return t;
}

// The VC 608's telegram text: display bits from the least significant bit of byte 0, written
// as character pairs (low nibble first) between "[" and "]".
QByteArray Hc608(const char* digits, int pointBit, std::initializer_list<int> unitBits, bool minus = false) {
    // Bit 0 is segment a and bit 6 is segment g. The 7 is 39 = 32 + 4 + 2 + 1, so it lights f as
    // well as a, b and c; a, b and c alone (7) match no entry.
    static constexpr int kPatterns[10] = {63, 6, 91, 79, 102, 109, 125, 39, 127, 111};
    // Bit offsets of the segments a, b, c, d, e, f, g from a digit's base bit.
    static constexpr int kOffsets[7] = {0, 4, 6, 3, 2, 1, 5};
    // A digit's segments take offsets 0 to 6 from its base, and offset 7 is the point behind it:
    // 45 + 7 = 52 is the point after digit 1, 53 + 7 = 60 after digit 2 and 89 + 7 = 96 after
    // digit 4. The bases are not evenly spaced; between the third and the fourth digit there is a
    // gap.
    static constexpr int kBases[5] = {45, 53, 61, 89, 97};
    QByteArray t(THC608::kTelegramBytes, '\0');
    for (int d = 0; d < 5; ++d)
        for (int s = 0; s < 7; ++s)
            if (kPatterns[digits[d] - '0'] & (1 << s)) SetBitFromBottom(t, kBases[d] + kOffsets[s]);
    // Bits count from 1, so 0 is free to mean "no point". It must not reach SetBitFromBottom,
    // where it would give a negative shift.
    if (pointBit) SetBitFromBottom(t, pointBit);
    if (minus) SetBitFromBottom(t, 43);
    for (int n : unitBits) SetBitFromBottom(t, n);
    const char* hex = "0123456789ABCDEF";
    QByteArray text("[");
    for (char b : t) {
        // The byte 1Eh becomes the characters "E1". The cast to unsigned matters for bytes from
        // 80h on: where char is signed, the shift would otherwise give a negative index.
        text += hex[uint8_t(b) & 15];
        text += hex[uint8_t(b) >> 4];
    }
    return text + "]";
}

// The DT 4000 ZC's telegram: position nibbles, the segment nibbles of digits d1..d4, and the
// flag bits given per byte (from 1).
QByteArray Dt4000(const char* digits, std::initializer_list<std::pair<int, int>> flags) {
    // The two nibbles (x and 7, y) that make each digit's pattern.
    static constexpr std::pair<int, int> kNibbles[10] = {{5, 15}, {0, 5},  {5, 11}, {1, 15}, {2, 7},
                                                         {3, 14}, {7, 14}, {1, 5},  {7, 15}, {3, 15}};
    QByteArray t(14, '\0');
    // The high nibbles run from 1 to 14, that is 10h to E0h, the same numbering the VC 820
    // telegram above carries.
    for (int i = 0; i < 14; ++i) t[i] = char((i + 1) << 4);
    for (int d = 0; d < 4; ++d) {
        const auto [x, y] = kNibbles[digits[d] - '0'];
        // Digit d, from 0, fills bytes 2 + 2d and 3 + 2d counted from 1. The first nibble x never
        // exceeds 7, which leaves its bit 8 free for a flag: in byte 2 it is the sign, in bytes 4,
        // 6 and 8 the point before that digit. So {4, 8} with the digits 1234 reads 1.234.
        t[1 + 2 * d] = char(t[1 + 2 * d] | x);
        t[2 + 2 * d] = char(t[2 + 2 * d] | y);
    }
    for (const auto& [byte, bits] : flags) t[byte - 1] = char(t[byte - 1] | bits);
    return t;
}

// The digits are passed as they appear on the display, one per nibble: 1234h is sent as 12h, 34h,
// high byte first, and reads as 1234 before the point is placed.
QByteArray Ms1280(uint8_t mode, uint8_t mainFlags, uint16_t mainDigits, uint8_t subFlags,
                  uint16_t subDigits) {
    const uint8_t b[9] = {0,
                          mode,
                          mainFlags,
                          uint8_t(mainDigits >> 8),
                          uint8_t(mainDigits),
                          subFlags,
                          uint8_t(subDigits >> 8),
                          uint8_t(subDigits),
                          0};
    // The length has to be given, because the record starts with a zero byte and would otherwise
    // be taken for an empty string.
    return QByteArray(reinterpret_cast<const char*>(b), 9);
}

// One telegram and what it must leave behind. The list needs one entry for each channel of the
// meter, three for the MS-1280 and one for the others, or ExpectChannels stops at the size.
struct SegmentCase {
    int code;
    QByteArray telegram;
    std::vector<double> expected;  // kSegKept: the channel keeps its value
    const char* why;
};

}  // namespace

TEST(SegmentMeters, TelegramsDecodeIntoChannels) {
    // The VC 820 rows change single bits of the reference telegram. Clearing 22 and 24 turns 35h
    // into 30h and blanks digit 1; setting 62 turns 82h into 86h, so the 4 becomes a pattern of no
    // digit. Setting 29 and clearing 45 moves the point from before digit 3 to before digit 2:
    // 12.34 mV becomes 1.234 mV.
    const SegmentCase cases[] = {
        {14, kVc820, {-0.01234}, "VC 820: -12.34 mV"},
        {14, Vc820({}, {}, char(0xE9)), {kSegKept}, "VC 820: a fourteenth byte other than E8h or E1h"},
        {14, kVc820.left(13), {kSegKept}, "VC 820: 13 bytes"},
        {14, kVc820 + char(0x15), {-0.01234}, "VC 820: what follows the fourteenth byte is ignored"},
        {14, Vc820({}, {}, char(0xE1)), {-12.34}, "VC 820: E1h is a temperature in degrees"},
        {14, Vc820({}, {22, 24}), {0}, "VC 820: a blank first digit is no reading"},
        {14, Vc820({62}), {0}, "VC 820: a pattern that is no digit"},
        {14, Vc820({29}, {45}), {-0.001234}, "VC 820: the point after digit 1"},
        {14, Vc820({}, {13}), {0.01234}, "VC 820: no sign"},
        {14, Vc820({77, 79}), {-12340}, "VC 820: of u, m and K the last lit prefix wins"},
        {14, Vc820({78, 87}), {-12.34e-9}, "VC 820: n comes after M"},
        {14, Vc820({86}), {-12.34}, "VC 820: % replaces the unit"},
        {14, Vc820({103}, {102}), {-0.01234}, "VC 820: mHz"},
        {21, Vc9x0("12345", 0, 1), {0.12345}, "VC 9x0: function 1, range 0: the point in front"},
        {21, Vc9x0("12345", 0, 1, true), {-0.12345}, "VC 9x0: the sign"},
        {21, QByteArray::fromHex("f1e2d3c4b5a0913084"), {-0.12345}, "VC 9x0: only the low nibbles count"},
        {21, Vc9x0("12345", 1, 4), {123.4}, "VC 9x0: ohms take four digits"},
        {21, Vc9x0("12345", 2, 4), {1234}, "VC 9x0: kilo-ohms"},
        {21, Vc9x0("12345", 5, 4), {1.234e6}, "VC 9x0: mega-ohms"},
        {21, Vc9x0("12345", 0, 10), {123.4}, "VC 9x0: function 10 takes four digits too"},
        {21, Vc9x0("1:345", 0, 1), {0}, "VC 9x0: an overload nibble in byte 1"},
        {21, Vc9x0("12345", 1, 3), {1.2345}, "VC 9x0: millivolts, point after r + 3"},
        {21, Vc9x0("12345", 3, 5), {1.2345e-6}, "VC 9x0: capacity, range 3"},
        {21, Vc9x0("12345", 6, 5), {1.2345e-3}, "VC 9x0: capacity, range 6"},
        {21, Vc9x0("12345", 0, 6), {1234.5}, "VC 9x0: degrees"},
        {21, Vc9x0("12345", 1, 7), {1234.5e-6}, "VC 9x0: microamperes, range 1"},
        {21, Vc9x0("12345", 0, 8), {12.345e-3}, "VC 9x0: milliamperes, range 0"},
        {21, Vc9x0("12345", 0, 9), {12.345}, "VC 9x0: amperes"},
        {21, Vc9x0("12345", 0, 11), {1.2345}, "VC 9x0: function 11"},
        {21, Vc9x0("12345", 5, 12), {1.2345e6}, "VC 9x0: megahertz"},
        {21, Vc9x0("12345", 9, 0), {12345}, "VC 9x0: a point past the digits is appended"},
        {21, Vc9x0("12345", 0, 1).left(8), {kSegKept}, "VC 9x0: 8 bytes"},
        {23, Ms1280(0x01, 0x04, 0x1234, 0x02, 0x0050), {12.34, 5.0, 0}, "MS-1280: main 12.34 V, sub 5.0 V"},
        {23, Ms1280(0x21, 0x12, 0x1234, 0x08, 0x0042), {-123.4e3, 0.042e3, 0}, "MS-1280: kilo-ohms, sign"},
        {23, Ms1280(0x11, 0x00, 0x0230, 0x04, 0x0150), {230, 1.5e3, 0}, "MS-1280: V and kHz"},
        {23, Ms1280(0x01, 0x20, 0x1234, 0x20, 0x0001), {kSegKept, kSegKept, 5}, "MS-1280: overload on both"},
        {23, Ms1280(0xB0, 0x00, 0x0066, 0x00, 0x0001), {100, 1, 0}, "MS-1280: the fixed text of 66h"},
        {23, Ms1280(0xB1, 0x00, 0x0067, 0x00, 0x0001), {0, 1, 0}, "MS-1280: no fixed text for 67h"},
        {23, Ms1280(0x01, 0x04, 0x1234, 0x00, 0).left(8), {kSegKept, kSegKept, kSegKept}, "MS-1280: 8 bytes"},
        {20, Dt4000("1234", {{4, 8}}), {1.234}, "DT 4000 ZC: point after digit 1"},
        {20, Dt4000("5678", {{6, 8}, {2, 8}}), {-56.78}, "DT 4000 ZC: sign, point after digit 2"},
        {20, Dt4000("9012", {{8, 8}, {11, 8}}), {901.2e-3}, "DT 4000 ZC: milli"},
        {20, Dt4000("0001", {{11, 2}, {10, 2}}), {1e3}, "DT 4000 ZC: kilo after mega"},
        {20, Dt4000("0001", {{10, 8}, {10, 4}}), {1e-9}, "DT 4000 ZC: nano last"},
        {20, QByteArray::fromHex("ff0301") + Dt4000("1234", {{4, 8}}), {1.234}, "DT 4000 ZC: garbage before"},
        {20, kVc820, {-0.01234}, "DT 4000 ZC: the VC 820's telegram"},
        {20, Dt4000("1234", {}).left(13), {kSegKept}, "DT 4000 ZC: 13 bytes wait"},
    };
    for (const SegmentCase& c : cases) {
        SCOPED_TRACE(c.why);
        // Each row gets a new meter, so bytes left over from a short telegram, or a value from an
        // earlier row, cannot influence the next one.
        const auto meter = SegmentMeter<TSerialMultimeter>(c.code);
        FeedTelegram(*meter, c.telegram);
        ExpectChannels(*meter, c.expected);
    }
}

// The meter remembers the last point position in pointCode and accepts a value only if the new
// telegram has the same one. Hence each change of the point is fed twice here: the first time the
// old value must remain, the second time the new one must appear.
TEST(SegmentMeters, Vc608TakesAValueOnlyWhenTwoTelegramsAgreeOnThePoint) {
    const auto meter = SegmentMeter<THC608>(15);
    const auto feed = [&meter](const QByteArray& text) { meter->takeBytes(text); };
    const QByteArray mv = Hc608("12345", 60, {114, 119});  // 12.345 mV
    feed(mv);
    EXPECT_EQ(meter->getChannelValue(1), kSegUntouched) << "the point moved from none to digit 2";
    EXPECT_EQ(meter->pointCode, 2);
    feed(mv);
    EXPECT_DOUBLE_EQ(meter->getChannelValue(1), 0.012345);
    // The range changes: one telegram is lost, the next counts.
    const QByteArray volts = Hc608("12345", 52, {114}, true);  // -1.2345 V
    feed(volts);
    EXPECT_DOUBLE_EQ(meter->getChannelValue(1), 0.012345);
    feed(volts);
    EXPECT_DOUBLE_EQ(meter->getChannelValue(1), -1.2345);
    // A telegram in pieces, the next one's start behind it.
    feed(volts.left(7));
    feed(volts.mid(7) + "[0");
    // The value was -1.2345 before the pieces came, so it only shows that nothing was spoiled. The
    // next check carries the proof: the finished telegram has left the buffer and just the new
    // start remains.
    EXPECT_DOUBLE_EQ(meter->getChannelValue(1), -1.2345);
    EXPECT_EQ(meter->received, QByteArray("[0"));

    const struct {
        QByteArray text;
        double expected;
        const char* why;
    } cases[] = {
        {Hc608("00007", 96, {110, 113}), 700.0, "kilo-ohms, the point before the last digit; 7 is 39"},
        {Hc608("12345", 96, {111, 118}), 1234.5e-6, "the last of u and m ... wins: u before m"},
        {Hc608("12345", 96, {111, 118, 119}), 1234.5e-3, "m after u"},
        {Hc608("12345", 96, {116}), 1234.5, "degrees"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const auto m = SegmentMeter<THC608>(15);
        // Both telegrams arrive in one call, so the meter has to separate them before the second
        // can confirm the point of the first. The empty call after it adds no bytes and can only
        // work on what is still in the buffer.
        m->takeBytes(c.text + c.text);
        m->takeBytes(QByteArray());
        EXPECT_DOUBLE_EQ(m->getChannelValue(1), c.expected);
    }
    // A digit that is no digit: " O.L", 0.
    QByteArray broken = Hc608("12345", 0, {114});
    // After the "[" each byte takes two characters, so index 12 is the high nibble of byte 5, bits
    // 45 to 48. A "1" lights only b and c, which lie in byte 6, so this nibble was 0; '1' adds bit
    // 45, segment a. The result a, b, c is not the 7 of this display.
    broken[12] = '1';  // segment a of the first digit, a "1": no digit
    const auto m = SegmentMeter<THC608>(15);
    m->takeBytes(broken);
    m->takeBytes(broken);
    // The reading has to be 0 and not 77: the telegram was decoded as an overload, not ignored.
    EXPECT_EQ(m->getChannelValue(1), 0.0);
    // Too short for the display, and a stream that never closes a telegram.
    m->setChannelValue(1, kSegUntouched);
    m->takeBytes("[0123]");
    EXPECT_EQ(m->getChannelValue(1), kSegUntouched);
    // Without a closing bracket nothing can be decoded or removed, so the buffer has to be cut at
    // its limit or it would grow with every call.
    m->takeBytes(QByteArray(5000, '7'));
    EXPECT_EQ(m->received.size(), THC608::kMaxReceived);
    // Here a closing bracket does come, but no opening one belongs to it, and more bytes follow
    // than before it. Only the upper limit is checked, not what is kept.
    m->takeBytes(QByteArray(999, 'x') + ']' + QByteArray(3000, 'y'));
    EXPECT_LE(m->received.size(), THC608::kMaxReceived);
}

TEST(SegmentMeters, LinesChannelsAndTiming) {
    const struct {
        int code;
        int baud, dataBits;
        QStringList ids;
        uint32_t watchdog;
        bool watching;
    } cases[] = {
        {14, 4, 4, {"K1"}, 2000, true},
        {21, 4, 4, {"K1"}, 2000, true},
        {15, 6, 3, {"K1"}, 2000, false},
        {20, 4, 4, {"K1"}, 3000, true},
        {23, 6, 4, {"K1", "K2", "OL"}, 2000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const auto meter = TDMMInterface::CreateMeter(c.code);
        EXPECT_EQ(meter->comm().BaudRate(), c.baud);
        EXPECT_EQ(meter->comm().Databits(), c.dataBits);
        EXPECT_EQ(meter->comm().Parity(), 0);
        EXPECT_EQ(meter->comm().Stopbits(), 0);
        EXPECT_TRUE(meter->comm().Multimeter);
        EXPECT_EQ(meter->channelShortNames, c.ids);
        EXPECT_EQ(meter->collectTimer.Interval(), 200u);
        EXPECT_EQ(meter->watchdog.Interval(), c.watchdog);
        // This must be read before startMeter, which turns the watchdog on for the VC 608 (code
        // 15) too and would hide the difference.
        EXPECT_EQ(meter->watchdog.Enabled(), c.watching);
        // The interface's start sets the watchdog going for every meter.
        meter->startMeter(0);
        EXPECT_TRUE(meter->watchdog.Enabled());
        meter->stopMeter();
    }
}

namespace {

// The tests on a port need a suite name of their own, because GoogleTest does not allow TEST and
// TEST_F to share one suite.
struct SegmentPortTest : MeterOnPtyTest {};

}  // namespace

// The MS-1280 sends only when asked. The start writes "D", the character event merely leads to the
// collect 200 ms later, and that collect reads, decodes and asks again. Each Read takes the
// request off the line, so the next "D" seen is a new one.
TEST_F(SegmentPortTest, Ms1280PurgesWhatWaitsAfterMoreThanOneRecord) {
    const auto meter = TDMMInterface::CreateMeter(23);
    meter->startMeter(5);
    EXPECT_EQ(pty.Read(), QByteArray("D"));
    // One record: decoded, asked again.
    pty.Write(Ms1280(0x01, 0x04, 0x1234, 0x02, 0x0500));
    // The bytes need a moment to cross the pseudo-terminal; calling the event earlier would test
    // an empty or half-filled queue.
    WaitForQueue(meter->comm(), 9);
    meter->onRxChar();
    EXPECT_EQ(meter->comm().CommInQueue(), 9) << "the character event reads nothing";
    timers.AdvanceMs(200);
    EXPECT_DOUBLE_EQ(meter->getChannelValue(1), 12.34);
    EXPECT_TRUE(meter->dataValid);
    EXPECT_EQ(pty.Read(), QByteArray("D"));
    // 150 bytes: the collect takes 99, and the rest goes with them.
    pty.Write(QByteArray(150, '\x11'));
    WaitForQueue(meter->comm(), 150);
    meter->onRxChar();
    timers.AdvanceMs(200);
    EXPECT_FALSE(meter->dataValid);
    // Of the 150 bytes 51 are left after the collect's 99. An empty queue shows that they were
    // thrown away, so the next record is not read from the middle of old bytes. The last good
    // value stays in the channel, and only dataValid tells that it is out of date.
    EXPECT_EQ(meter->comm().CommInQueue(), 0);
    EXPECT_DOUBLE_EQ(meter->getChannelValue(1), 12.34);
    EXPECT_TRUE(meter->telegram.isEmpty());
    meter->stopMeter();
}

TEST_F(SegmentPortTest, Dt4000TakesEverythingWaitingAndVc820WaitsForTheCollect) {
    const auto dt = TDMMInterface::CreateMeter(20);
    dt->startMeter(5);
    // 150 bytes that form no telegram stand before the 14 good ones, 164 together. The decoder has
    // to find the telegram at the end of them.
    pty.Write(QByteArray(150, '\x33') + Dt4000("1234", {{4, 8}}));
    WaitForQueue(dt->comm(), 164);
    dt->onRxChar();
    // No timer has been advanced here: unlike the MS-1280, this meter reads and decodes in the
    // character event itself.
    EXPECT_EQ(dt->comm().CommInQueue(), 0);
    EXPECT_DOUBLE_EQ(dt->getChannelValue(1), 1.234);
    EXPECT_TRUE(dt->dataValid && dt->replySeen);
    EXPECT_EQ(pty.Read(30), QByteArray()) << "it never asks";
    dt->stopMeter();

    const auto vc = TDMMInterface::CreateMeter(14);
    vc->startMeter(5);
    pty.Write(kVc820.left(9));
    WaitForQueue(vc->comm(), 9);
    vc->onRxChar();
    // The event came after nine bytes, too few for a reading. The other five follow before the 200
    // ms are over, so the collect finds all fourteen.
    pty.Write(kVc820.mid(9));
    WaitForQueue(vc->comm(), 5);
    timers.AdvanceMs(200);
    EXPECT_DOUBLE_EQ(vc->getChannelValue(1), -0.01234);
    EXPECT_EQ(pty.Read(30), QByteArray());
    vc->stopMeter();
}

TEST(SegmentMeters, AnOutsideDecoderReadsTheStreamedSegmentsAsWeDo) {
    const QString outside = QStandardPaths::findExecutable(QStringLiteral("sigrok-cli"));
    if (outside.isEmpty()) GTEST_SKIP() << "sigrok-cli is not installed";
    ComMapFolder folder;
    ScriptedStream device(folder, 5, kVc820, 250);
    const QString path = ComDevicePath(5);
    // The outside program is started only on a pseudo-terminal. If COM 5 led to any other device,
    // the test would end here.
    ASSERT_TRUE(path.startsWith(QStringLiteral("/dev/pts/"))) << path.toStdString();
    // The same chip behind two makers' meters, decoded two ways here.
    for (const auto& [driver, code] :
         {std::pair{"voltcraft-vc820-ser", 14}, std::pair{"digitek-dt4000zc", 20}}) {
        SCOPED_TRACE(driver);
        double theirs = 0;
        ASSERT_TRUE(OutsideDecoderReading(outside, QString::fromLatin1(driver), path, theirs));
        const auto ours = SegmentMeter<TSerialMultimeter>(code);
        FeedTelegram(*ours, kVc820);
        EXPECT_DOUBLE_EQ(theirs, ours->getChannelValue(1));
        // Agreement alone would also pass if both decoders made the same mistake, so the reading
        // is compared with the known display value too.
        EXPECT_DOUBLE_EQ(theirs, -0.01234);
    }
}
