/*
 * Checks the conversions between text and numbers. The readers take what they can find in a text
 * and give 0 where there is nothing to read, so callers get a value for malformed input too.
 * FloatToText writes at most eight significant digits with a decimal comma; TextToFloat accepts
 * the comma as well as the point, and one test sends values through both.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/services/Conversions.h"

// The number may start anywhere and ends at the first character that does not fit, so "U=-3.3E2V"
// gives -330. A minus counts across a blank, as in "- 2", but not across a letter, as in "-x.5".
// Hexadecimal text is taken as a signed 32-bit number: $7FFFFFFF is 2147483647, and $FFFFFFFF is
// -1.
TEST(TextToFloat, ReadsTolerantly) {
    struct Case {
        const char* text;
        Extended value;
    };
    const Case cases[] = {
        {"12", 12},
        {"1,5 V", 1.5L},
        {"- 2", -2},
        {"x-3", -3},
        {"U=-3.3E2V", -330},
        {"2.5e-3s", 0.0025L},
        {"+7", 7},
        {"", 0},
        {"abc", 0},
        {"-", 0},
        {"$1A", 26},
        {"$ff", 255},
        {"$FFFFFFFF", -1},
        {"$7FFFFFFF", 2147483647},
        {"$1G", 1},           // not hexadecimal: the general rule takes the 1
        {"$100000000", 1E8},  // beyond 32 bits: read as decimal
        {"$", 0},
        // A point just before the first digit belongs to the number, and a minus before it
        // negates.
        {".5", 0.5L},
        {"-.5", -0.5L},
        {"U=-,25V", -0.25L},
        {"x.5", 0.5L},
        {"-x.5", 0.5L},
        {"1e", 1},
        {"1E+", 1},
        {"1E5000", std::numeric_limits<Extended>::infinity()},
    };
    for (const Case& c : cases) EXPECT_EQ(TextToFloat(QString::fromUtf8(c.text)), c.value) << c.text;
}

// For these texts the rule is merely that reading does not throw. One result is fixed: "1.2.3"
// stops at the second point and gives 1.2.
TEST(TextToFloat, MalformedNumbersGiveSomeValue) {
    for (const char* text : {"1.2.3", "1-2", "1E2E3", "1..2", "5+-3", "1e-+3", "--1", "9.9.9.9e9e9"})
        EXPECT_NO_THROW(TextToFloat(QString::fromLatin1(text))) << text;
    EXPECT_EQ(TextToFloat("1.2.3"), 1.2L);
}

// The word counts in any case and anywhere in the text, but it must be unbroken: "tru e" gives 0.
TEST(TextToValue, TrueIsLogicHigh) {
    EXPECT_EQ(TextToValue("TrUe"), 5);
    EXPECT_EQ(TextToValue("is true!"), 5);
    EXPECT_EQ(TextToValue("12"), 12);
    EXPECT_EQ(TextToValue("tru e"), 0);
    EXPECT_EQ(TextToValue("false"), 0);
}

TEST(FloatToText, GeneralFormatWithComma) {
    struct Case {
        Extended value;
        const char* text;
    };
    const Case cases[] = {
        {0, "0"},
        {-0.0L, "0"},
        {5, "5"},
        {-2.5L, "-2,5"},
        {0.1L, "0,1"},
        {1.0L / 3, "0,33333333"},
        {2.0L / 3, "0,66666667"},
        {12345678, "12345678"},
        {123456789, "1,2345679E+0008"},
        {-123456789, "-1,2345679E+0008"},
        {100000000, "1E+0008"},
        {99999999.4L, "99999999"},
        {99999999.6L, "1E+0008"},        // rounding to 8 digits adds an integer digit
        {123456785, "1,2345679E+0008"},  // a tie rounds up
        {1234.5678901L, "1234,5679"},
        {0.00001L, "0,00001"},
        {0.000012345L, "0,000012345"},
        {1e-6L, "1E-0006"},
        {-3.25e-7L, "-3,25E-0007"},
        {1.5e300L, "1,5E+0300"},
        {1e-4000L, "1E-4000"},
        {std::numeric_limits<Extended>::quiet_NaN(), "NAN"},
        {std::numeric_limits<Extended>::infinity(), "INF"},
        {-std::numeric_limits<Extended>::infinity(), "-INF"},
    };
    for (const Case& c : cases) EXPECT_EQ(FloatToText(c.value), QString::fromLatin1(c.text)) << c.text;
}

TEST(FloatToText, ReadsBackThroughTextToFloat) {
    // The comparison is exact, so the values must need no more than eight significant digits; a
    // longer one would come back rounded.
    for (Extended v : {0.5L, -17.25L, 1234567.0L, 3.5e-9L, -6.02e23L})
        EXPECT_EQ(TextToFloat(FloatToText(v)), v) << double(v);
}

// Characters that are not hexadecimal digits are skipped, so "12G4" reads as 1204 and "-1" as 1.
// Of the remaining digits the last four count: "ABC0378" gives 0378.
TEST(HexToWord, ReadsTheLastFourHexDigits) {
    struct Case {
        const char* text;
        uint16_t word;
    };
    const Case cases[] = {
        {"0378", 888},   {"378", 0x0378},  {"03bc", 956},     {"3BC", 0x03BC},  {"12G4", 0x1204},
        {"1FFFF", 65535}, {"ABC0378", 888}, {"xyz", 0},       {"", 0},          {"ffff", 0xFFFF},
        {"00", 0},        {"0001", 1},      {"$378", 0x0378}, {"-1", 0x0001},   {"äb", 0x000B},
    };
    for (const Case& c : cases) EXPECT_EQ(hexToWord(QString::fromUtf8(c.text)), c.word) << c.text;
}
