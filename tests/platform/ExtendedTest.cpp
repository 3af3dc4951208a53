#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "platform/Extended.h"

namespace {
std::string Hex(const std::array<uint8_t, 10>& b) {
    std::string s;
    char buf[4];
    for (uint8_t x : b) {
        std::snprintf(buf, sizeof buf, "%02X ", x);
        s += buf;
    }
    s.pop_back();
    return s;
}

struct Case {
    Extended value;
    const char* bytes;
};

// Bit patterns of the 10-byte layout as the FPU stores them.
const Case kCases[] = {
    {0.0L, "00 00 00 00 00 00 00 00 00 00"},
    {-0.0L, "00 00 00 00 00 00 00 00 00 80"},
    {1.0L, "00 00 00 00 00 00 00 80 FF 3F"},
    {-1.0L, "00 00 00 00 00 00 00 80 FF BF"},
    {5.0L, "00 00 00 00 00 00 00 A0 01 40"},
    {2.5L, "00 00 00 00 00 00 00 A0 00 40"},
    {0.1L, "CD CC CC CC CC CC CC CC FB 3F"},
    {-0.001234L, "63 25 E6 59 49 2B BE A1 F5 BF"},
    {std::numeric_limits<Extended>::max(), "FF FF FF FF FF FF FF FF FE 7F"},
    {std::numeric_limits<Extended>::min(), "00 00 00 00 00 00 00 80 01 00"},
    {std::numeric_limits<Extended>::denorm_min(), "01 00 00 00 00 00 00 00 00 00"},
    {std::numeric_limits<Extended>::infinity(), "00 00 00 00 00 00 00 80 FF 7F"},
    {-std::numeric_limits<Extended>::infinity(), "00 00 00 00 00 00 00 80 FF FF"},
};
}  // namespace

TEST(Ext80, EncodesKnownBitPatternsAndDecodesThemBack) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.bytes);
        const auto b = ext80::encode(c.value);
        EXPECT_EQ(Hex(b), c.bytes);
        const Extended back = ext80::decode(b.data());
        EXPECT_EQ(back, c.value);
        EXPECT_EQ(std::signbit(back), std::signbit(c.value));
    }
}

TEST(Ext80, AgreesWithTheMachineLayout) {
    // On x86-64 the first ten bytes of a long double are the x87 layout; the portable codec
    // must produce exactly those for arbitrary values.
    const Extended values[] = {3.141592653589793238L, -1e-4000L, 1e4000L, 123456789.125L, 6.5e-4940L};
    for (Extended v : values) {
        uint8_t raw[sizeof(Extended)] = {};
        std::memcpy(raw, &v, sizeof v);
        const auto b = ext80::encode(v);
        EXPECT_EQ(0, std::memcmp(raw, b.data(), 10)) << static_cast<double>(v);
        EXPECT_EQ(ext80::decode(raw), v);
    }
}

TEST(Ext80, NaNStaysNaN) {
    const auto b = ext80::encode(std::numeric_limits<Extended>::quiet_NaN());
    EXPECT_EQ(b[9] & 0x7F, 0x7F);
    EXPECT_EQ(b[8], 0xFF);
    EXPECT_TRUE(std::isnan(ext80::decode(b.data())));
    // A pattern with the integer bit cleared and exponent all ones is not infinity.
    const uint8_t odd[10] = {1, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0x7F};
    EXPECT_TRUE(std::isnan(ext80::decode(odd)));
}
