// The general number text of axes, read-outs and annotations.
#include <gtest/gtest.h>

#include <cmath>

#include "core/services/FloatText.h"
#include "core/services/TimeTexts.h"

namespace {
class FloatText : public ::testing::Test {
protected:
    // The separator is state shared by the whole process and would otherwise depend on the
    // machine, so the tests start from the British point.
    void SetUp() override {
        SetSystemFormats(SystemFormats::FromLocale(QLocale(QLocale::English, QLocale::UnitedKingdom)));
    }
    void TearDown() override { SetSystemFormats(SystemFormats::FromLocale(QLocale::system())); }
};
}  // namespace

TEST_F(FloatText, GeneralFormatWithPrecisionAndExponentDigits) {
    const struct {
        long double value;
        int precision, digits;
        const char* text;
    } cases[] = {
        {1.5L, 4, 4, "1.5"},
        {2, 4, 4, "2"},
        {-65, 4, 2, "-65"},
        {1234.5L, 4, 2, "1235"},    // a decimal tie rounds away from zero
        {12345, 4, 2, "1.235E04"},  // more integer digits than the precision
        {9999.7L, 4, 2, "1E04"},    // rounding makes a fifth digit
        {0.0001L, 4, 4, "0.0001"},
        {0.00001L, 4, 4, "1E-0005"},  // below 0.0001: scientific
        {-2.7755575615628914e-17L, 4, 4, "-2.776E-0017"},
        {0.30000000000000004L, 4, 4, "0.3"},
        {1e15L, 15, 0, "1E15"},
        {123456789012345.0L, 15, 0, "123456789012345"},
        {0.1L, 15, 0, "0.1"},
        {-0.0L, 4, 4, "0"},
        {std::nanl(""), 4, 4, "NAN"},
        {-INFINITY, 4, 4, "-INF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FloatToStrF(c.value, c.precision, c.digits), c.text) << double(c.value);
    EXPECT_EQ(FloatToStr(0.125L), "0.125");
}

TEST_F(FloatText, TheSystemDecimalSeparator) {
    // Replaces the formats from SetUp for this test; TearDown puts back those of the system.
    SetSystemFormats(SystemFormats::FromLocale(QLocale(QLocale::German, QLocale::Germany)));
    EXPECT_EQ(FloatToStrF(1.5L, 4, 4), "1,5");
    EXPECT_EQ(FloatToStrF(1.5e-7L, 4, 2), "1,5E-07");
}
