#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>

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

namespace {

std::string Hex6(const std::array<uint8_t, 6>& b) {
    std::string s;
    char buf[4];
    for (uint8_t x : b) {
        std::snprintf(buf, sizeof buf, "%02X ", x);
        s += buf;
    }
    s.pop_back();
    return s;
}

std::array<uint8_t, 6> Bytes6(const char* hex) {
    std::array<uint8_t, 6> b{};
    for (size_t i = 0; i < 6; ++i) b[i] = uint8_t(std::strtoul(std::string(hex + 3 * i, 2).c_str(), nullptr, 16));
    return b;
}

// The sample intervals of the control components: the nearest 6-byte real to each decimal.
const std::pair<Extended, const char*> kReal6Cases[] = {
    {-1.0L, "81 00 00 00 00 80"},  {0.001L, "77 8D 97 6E 12 03"}, {0.002L, "78 8D 97 6E 12 03"},
    {0.005L, "79 71 3D 0A D7 23"}, {0.01L, "7A 71 3D 0A D7 23"},  {0.02L, "7B 71 3D 0A D7 23"},
    {0.05L, "7C CD CC CC CC 4C"},  {0.1L, "7D CD CC CC CC 4C"},   {0.2L, "7E CD CC CC CC 4C"},
    {0.5L, "80 00 00 00 00 00"},   {1.0L, "81 00 00 00 00 00"},   {2.0L, "82 00 00 00 00 00"},
    {5.0L, "83 00 00 00 00 20"},   {10.0L, "84 00 00 00 00 20"},  {30.0L, "85 00 00 00 00 70"},
    {60.0L, "86 00 00 00 00 70"},  {120.0L, "87 00 00 00 00 70"}, {300.0L, "89 00 00 00 00 16"},
    {600.0L, "8A 00 00 00 00 16"}, {1200.0L, "8B 00 00 00 00 16"}, {1800.0L, "8B 00 00 00 00 61"},
    {-10.0L, "84 00 00 00 00 A0"}, {0.0L, "00 00 00 00 00 00"},
};

}  // namespace

TEST(Real6, EncodesTheNearestValueAndDecodesExactly) {
    for (const auto& [value, hex] : kReal6Cases) {
        SCOPED_TRACE(hex);
        const auto bytes = real6::encode(value);
        EXPECT_EQ(Hex6(bytes), hex);
        // Decoding is exact, so encoding the decoded value gives the same bytes back.
        const Extended back = real6::decode(bytes.data());
        EXPECT_EQ(real6::encode(back), bytes);
        EXPECT_NEAR(double(back), double(value), std::fabs(double(value)) * 1e-11);
    }
    // 1 ms is stored a little below 0.001, and time comparisons see the stored value.
    EXPECT_LT(real6::decode(Bytes6("77 8D 97 6E 12 03").data()), 0.001L);
    EXPECT_EQ(real6::decode(Bytes6("84 00 00 00 00 A0").data()), -10.0L);
}

TEST(Real6, RoundsTiesToEvenAndKeepsWhatTheFormatCannotHoldInRange) {
    const Extended ulp = std::ldexp(1.0L, -39);  // one step of the fraction at 1.0
    EXPECT_EQ(Hex6(real6::encode(1.0L + ulp / 2)), "81 00 00 00 00 00");       // tie: stays even
    EXPECT_EQ(Hex6(real6::encode(1.0L + 3 * ulp / 2)), "81 02 00 00 00 00");   // tie: up to even
    EXPECT_EQ(Hex6(real6::encode(2.0L - ulp / 4)), "82 00 00 00 00 00");       // carries into the exponent
    EXPECT_EQ(Hex6(real6::encode(std::ldexp(1.0L, -128))), "01 00 00 00 00 00");
    EXPECT_EQ(Hex6(real6::encode(std::ldexp(1.0L, -129))), "00 00 00 00 00 00");
    EXPECT_EQ(Hex6(real6::encode(std::numeric_limits<Extended>::quiet_NaN())), "00 00 00 00 00 00");
    EXPECT_EQ(Hex6(real6::encode(std::numeric_limits<Extended>::infinity())), "FF FF FF FF FF 7F");
    EXPECT_EQ(Hex6(real6::encode(-1e300L)), "FF FF FF FF FF FF");
    // An exponent byte of 0 is the value 0, whatever the other bytes hold.
    EXPECT_EQ(real6::decode(Bytes6("00 12 34 56 78 9A").data()), 0.0L);
}
