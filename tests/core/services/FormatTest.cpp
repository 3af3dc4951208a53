/*
 * Checks how a TFormat turns a number into display text, how it is stored as a record, and how the
 * state behind its dialog edits it. One kind bit in the flags selects the notation; digit counts,
 * plus sign, prefix and suffix shape the result. TFormatDlgState is loaded from a TFormat,
 * changed, and stored back, writing just the counts that belong to the chosen kind. The decimal
 * separator and LanguageIndex are shared by the whole process, so the fixture sets the first and
 * resets both after each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "core/services/TimeTexts.h"
#include "core/services/props/Format.h"
#include "core/services/props/FormatDialogModel.h"
#include "core/stream/ValueStream.h"

namespace {

// Pins the system decimal separator (used by the unformatted and exponential kinds) to ",".
class FormatTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetSystemFormats(SystemFormats::FromLocale(QLocale(QLocale::German, QLocale::Germany)));
    }
    void TearDown() override {
        SetSystemFormats(SystemFormats::FromLocale(QLocale::system()));
        // KindNames changes the language; without the reset it could carry over into a later test.
        LanguageIndex = 0;
    }
};

using namespace fmt;

struct NumberCase {
    // Holds kind bits and modifiers together. Rows with two kind bits, or with none, are
    // deliberate: they fix which kind wins and that no kind gives an empty text.
    uint8_t flags;
    int digits, decimals;
    bool plus;
    long double value;
    const char* text;
};

// A value that does not fit keeps its width and shows ">" in place of the digits. With 4 digits
// and 2 decimals the width is 4 + 2 + 2 = 8: a sign column, 0012, the separator and 50. Without
// decimals the separator goes too, so 2 digits give three characters, as in " 99". The fit is
// checked after rounding: 9.996 becomes 10.00 and no longer fits one digit.
TEST_F(FormatTest, FormatValueTable) {
    // NaN has no sign to show, so its expected text is fixed here: the fixed kind marks it like a
    // negative overflow, and the hexadecimal kind like any value that does not fit.
    const long double nan = std::numeric_limits<long double>::quiet_NaN();
    const long double inf = std::numeric_limits<long double>::infinity();
    // In the floating rows the separator moves with the size of the number; when all four digits
    // are used up by the integer part, a blank takes its place, as in " 1234 ". The hexadecimal
    // and binary kinds stop at 32 bits, so 4294967296 overflows even with ten digits. Their sign
    // check comes before the truncation: -0.5 would truncate to 0, yet it shows ">>>>".
    const NumberCase cases[] = {
        // fixed point: width digits + decimals + 2, sign column kept free
        {kFixed, 4, 2, false, 12.5L, " 0012,50"},
        {kFixed, 4, 2, false, -12.5L, "-0012,50"},
        {kFixed | kSuppressZeros, 4, 2, false, 12.5L, "   12,50"},
        {kFixed | kSuppressZeros, 4, 2, false, -12.5L, "  -12,50"},
        {kFixed | kSuppressZeros, 4, 2, true, 12.5L, "  +12,50"},
        {kFixed, 4, 2, true, 12.5L, "+0012,50"},
        {kFixed, 4, 2, true, -12.5L, "-0012,50"},
        {kFixed, 2, 0, false, 123, " >>"},
        {kFixed, 2, 0, false, -123, "->>"},
        {kFixed, 2, 0, false, -5, "-05"},
        {kFixed | kSuppressZeros, 2, 0, false, -5, " -5"},
        {kFixed, 2, 0, false, 99, " 99"},
        {kFixed, 3, 1, false, 0, " 000,0"},
        {kFixed, 3, 1, false, -0.0L, " 000,0"},
        {kFixed | kSuppressZeros, 3, 1, false, 0, "   0,0"},
        {kFixed, 1, 2, false, 0.125L, " 0,13"},  // decimal ties round away from zero
        {kFixed, 1, 2, false, 0.375L, " 0,38"},
        {kFixed, 1, 2, false, -0.125L, "-0,13"},
        {kFixed, 1, 2, false, 9.996L, " >>>>"},  // rounds up to 10.00, one digit too many
        {kFixed, 4, 2, false, 1e30L, " >>>>>>>"},
        {kFixed, 4, 2, false, -1e30L, "->>>>>>>"},
        {kFixed, 4, 2, false, 1e4000L, " >>>>>>>"},
        {kFixed, 4, 2, false, inf, " >>>>>>>"},
        {kFixed, 4, 2, false, nan, "->>>>>>>"},
        // floating: d digits in all, further decimals cut
        {kFloating, 4, 0, false, 3.14159L, " 3,141"},
        {kFloating, 4, 0, false, -3.14159L, "-3,141"},
        {kFloating, 4, 0, false, 12345, " >>>>>"},
        {kFloating, 4, 0, false, -12345, "->>>>>"},
        {kFloating, 4, 0, false, 0, " 0,000"},
        {kFloating, 4, 0, false, 1234, " 1234 "},
        {kFloating, 4, 0, false, 9.99996L, " 10,00"},
        {kFloating, 4, 0, true, 3.14159L, "+3,141"},
        {kFloating | kSuppressZeros, 4, 0, true, 3.14159L, "+3,141"},
        {kFloating, 14, 0, false, 2e12L, " >>>>>>>>>>>>>>>"},
        {kFloating, 14, 0, false, -2e12L, "->>>>>>>>>>>>>>>"},
        // exponential: d significant digits, system decimal separator
        {kExponential, 4, 0, false, 1234.5L, " 1,235E+03"},
        {kExponential, 4, 0, false, -1234.5L, "-1,235E+03"},
        {kExponential, 4, 0, true, 1234.5L, "+1,235E+03"},
        {kExponential, 4, 0, false, 0, " 0,000E+00"},
        {kExponential, 3, 0, false, 1e-300L, " 1,00E-300"},
        // unformatted: 15 significant digits, no plus sign
        {kUnformatted, 0, 0, true, 1234.5L, "1234,5"},
        {kUnformatted, 0, 0, false, 1.0L / 3, "0,333333333333333"},
        {kUnformatted, 0, 0, false, 123456789012345678.0L, "1,23456789012346E17"},
        {kUnformatted, 0, 0, false, 1e15L, "1E15"},
        {kUnformatted, 0, 0, false, 999999999999999.0L, "999999999999999"},
        {kUnformatted, 0, 0, false, -0.0001L, "-0,0001"},
        {kUnformatted, 0, 0, false, 0.00001L, "1E-5"},
        {kUnformatted, 0, 0, false, 0, "0"},
        // hexadecimal and binary: trunc of the value, no sign, no suppression
        {kHexadecimal, 2, 0, false, 255, "FF"},
        {kHexadecimal, 2, 0, false, 256, ">>"},
        {kHexadecimal, 2, 0, false, -1, ">>"},
        {kHexadecimal, 2, 0, false, 15.9L, "0F"},
        {kHexadecimal | kSuppressZeros, 4, 0, true, 10, "000A"},
        {kHexadecimal, 8, 0, false, 4294967295.0L, "FFFFFFFF"},
        {kHexadecimal, 10, 0, false, 4294967296.0L, ">>>>>>>>>>"},
        {kHexadecimal, 2, 0, false, nan, ">>"},
        {kBinary, 4, 0, false, 5, "0101"},
        {kBinary, 4, 0, false, 16, ">>>>"},
        {kBinary, 4, 0, false, 15.99L, "1111"},
        {kBinary, 4, 0, false, -0.5L, ">>>>"},
        {kBinary | kSuppressZeros, 6, 0, false, 5.5L, "000101"},
        // the first kind bit in the order unformatted, exponential, fixed, floating, hex, binary
        {kFixed | kFloating, 2, 1, false, 1.5L, " 01,5"},
        {kBinary | kHexadecimal, 4, 0, false, 10, "000A"},
        {0, 4, 2, false, 1, ""},
        {kSuppressZeros | 0x80, 4, 2, false, 1, ""},
    };
    // Prefix and suffix stay at their empty defaults, so the result is the bare number text.
    for (const NumberCase& c : cases) {
        TFormat f;
        f.Flags = c.flags;
        f.Digits = c.digits;
        f.Decimals = c.decimals;
        f.PlusSign = c.plus;
        EXPECT_EQ(f.FormatValue(c.value), QString::fromUtf8(c.text))
            << "flags " << int(c.flags) << " d " << c.digits << " n " << c.decimals << " x "
            << double(c.value);
    }
}

TEST_F(FormatTest, PrefixSuffixAndFormatText) {
    TFormat f;
    f.Flags = kFixed | kSuppressZeros;
    f.Digits = 2;
    f.Decimals = 1;
    f.Prefix = QStringLiteral("U=");
    f.Suffix = QStringLiteral(" V");
    f.PlusSign = true;
    // The number takes 2 + 1 + 2 = 5 characters, " +1,3", between prefix and suffix; 1.25 is a tie
    // and rounds away from zero.
    EXPECT_EQ(f.FormatValue(1.25L), QStringLiteral("U= +1,3 V"));
    // For a ready-made text the plus replaces the leading blank, and a minus stays as it is. The
    // length does not change.
    EXPECT_EQ(f.FormatText(QStringLiteral(" 12")), QStringLiteral("U=+12 V"));
    EXPECT_EQ(f.FormatText(QStringLiteral("-12")), QStringLiteral("U=-12 V"));
    f.Flags = kHexadecimal;
    // The hexadecimal kind has no plus sign, so the blank is kept although PlusSign is still set.
    EXPECT_EQ(f.FormatText(QStringLiteral(" 12")), QStringLiteral("U= 12 V"));
}

TEST_F(FormatTest, DamagedDigitCountsStayBounded) {
    // Counts come from project files; absurd ones must neither crash nor build huge texts.
    EXPECT_LE(FormatNumber(kFixed, 1000000000, 1000000000, 1).size(), 200);
    // Negative counts behave like zero: the sign column is all that remains.
    EXPECT_EQ(FormatNumber(kFixed, -5, -5, 1), QStringLiteral(" "));
    // Adding even 1 to INT32_MAX overflows an int, so the count has to be limited before it enters
    // a width calculation.
    EXPECT_LE(FormatNumber(kBinary, INT32_MAX, 0, 3).size(), 64);
    EXPECT_EQ(FormatNumber(kFloating, -3, 0, 1), QStringLiteral(" >"));
}

TEST_F(FormatTest, KindNames) {
    // The names are looked up in the translation table, which must exist before the first call.
    BuildTranslationTable();
    const struct {
        uint8_t flags;
        int language;
        const char* name;
    } cases[] = {
        {kFloating, 0, "Fliesskomma"},
        {kFixed | kSuppressZeros, 0, "Fest"},
        {kFixed | kFloating, 0, "Fest"},
        {kHexadecimal | kExponential, 0, "Exponentiell"},
        {kBinary, 1, "Binary"},
        {kUnformatted, 0, "Unformatiert/$String"},
        {kUnformatted | kFixed, 1, "Unformated/$String"},
        {0, 0, ""},
    };
    // The name follows the same order of kind bits as the number: fixed wins over floating, and
    // exponential over hexadecimal. In the unformatted name the part after the slash stays the
    // same in both languages.
    for (const auto& c : cases) {
        LanguageIndex = uint8_t(c.language);
        EXPECT_EQ(FormatKindName(c.flags), QString::fromUtf8(c.name)) << int(c.flags);
    }
}

TEST_F(FormatTest, RecordBytes) {
    ValueWriter w(StreamKind::File);
    TFormat().WriteFormat(w);
    // Compares the default record byte by byte. A round trip alone would miss a change of order or
    // type made in reader and writer alike, which would leave records already stored unreadable.
    EXPECT_EQ(w.Data().toHex(' '), QByteArray("02 01 02 03 02 02 08 08 09 08 08 08 08 08 06 00 06 00"));

    TFormat f;
    f.Flags = kHexadecimal | kSuppressZeros;
    // 300 does not fit into one byte and -1 needs a sign, so the pair shows that both counts are
    // stored wide enough and signed. The degree sign in the suffix does the same for text outside
    // ASCII.
    f.Digits = 300;
    f.Decimals = -1;
    f.PlusSign = true;
    f.Prefix = QStringLiteral("$");
    f.Suffix = QStringLiteral("°C");
    ValueWriter w2(StreamKind::File);
    f.WriteFormat(w2);

    // Bit 7 of the flags is the reader's own; the other bits come from the record.
    TFormat back;
    // Starts with kind bits that the record does not contain. ReadFormat must clear them; if it
    // merely added the stored bits, fixed and binary would remain set beside hexadecimal.
    back.Flags = 0x80 | kFixed | kBinary;
    ValueReader r(w2.Data(), StreamKind::File, kFormatVersion);
    back.ReadFormat(r);
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(back.Flags, 0x80 | kHexadecimal | kSuppressZeros);
    EXPECT_EQ(back.Digits, 300);
    EXPECT_EQ(back.Decimals, -1);
    EXPECT_TRUE(back.PlusSign);
    EXPECT_EQ(back.Prefix, f.Prefix);
    EXPECT_EQ(back.Suffix, f.Suffix);

    // Two bytes short of a whole record: the reader must throw and not return with a half-read
    // format.
    ValueReader cut(w2.Data().left(w2.Data().size() - 2), StreamKind::File, kFormatVersion);
    EXPECT_THROW(TFormat().ReadFormat(cut), StreamError);
}

// The dialog keeps the counts of the fixed kind apart from the digit count shared by the other
// kinds. Load fills the group that belongs to the format's kind, and Store writes back the group
// of the kind chosen by then. Changing the kind in between therefore stores a count that was never
// loaded from the format.
TEST_F(FormatTest, DialogLoadsAndStoresDigitsByKind) {
    TFormat fixed;
    fixed.Flags = kFixed;
    fixed.Digits = 5;
    fixed.Decimals = 3;
    TFormatDlgState s;
    s.Load(fixed);
    EXPECT_EQ(s.VK, 5);
    EXPECT_EQ(s.NK, 3);
    EXPECT_EQ(s.fStellen, 4);  // not loaded: the dialog's initial value

    // Switching to floating writes the digits spin and leaves the decimals alone.
    s.ChooseKind(kFloating);
    s.Store(fixed);
    EXPECT_EQ(fixed.Flags, kFloating);
    EXPECT_EQ(fixed.Digits, 4);
    EXPECT_EQ(fixed.Decimals, 3);

    TFormat unformatted;
    unformatted.Flags = kUnformatted;
    // The unformatted kind uses neither count, so these two unusual values must come through Load
    // and Store unchanged. Prefix and plus sign are stored whatever the kind.
    unformatted.Digits = 99;
    unformatted.Decimals = 77;
    TFormatDlgState u;
    u.Load(unformatted);
    u.Prefix = QStringLiteral("p");
    u.Plus = true;
    u.Store(unformatted);
    EXPECT_EQ(unformatted.Digits, 99);
    EXPECT_EQ(unformatted.Decimals, 77);
    EXPECT_EQ(unformatted.Prefix, QStringLiteral("p"));
    EXPECT_TRUE(unformatted.PlusSign);

    // The spins keep their limits.
    TFormat wide;
    wide.Flags = kHexadecimal;
    wide.Digits = 40;
    TFormatDlgState h;
    h.Load(wide);
    // The 40 from the format is already limited on loading, before any change in the dialog.
    EXPECT_EQ(h.fStellen, 12);
}

TEST_F(FormatTest, DialogKindChoiceAndEnabling) {
    TFormatDlgState s;
    s.Flags = 0x80 | kSuppressZeros | kHexadecimal;
    // Choosing a kind replaces the old kind bit but must keep zero suppression and bit 7, which
    // are not kinds. The result has hexadecimal cleared and fixed set, with the other two bits
    // untouched.
    s.ChooseKind(kFixed);
    EXPECT_EQ(s.Flags, 0x80 | kSuppressZeros | kFixed);
    EXPECT_TRUE(s.FixedControlsEnabled());
    EXPECT_FALSE(s.StellenEnabled());
    EXPECT_TRUE(s.PlusEnabled());
    s.SetSuppressZeros(false);
    EXPECT_EQ(s.Flags, 0x80 | kFixed);
    s.ChooseKind(kBinary);
    EXPECT_FALSE(s.FixedControlsEnabled());
    EXPECT_TRUE(s.StellenEnabled());
    EXPECT_FALSE(s.PlusEnabled());
    // The unformatted kind has no counts to set, so both groups of digit controls are disabled.
    s.ChooseKind(kUnformatted);
    EXPECT_FALSE(s.FixedControlsEnabled());
    EXPECT_FALSE(s.StellenEnabled());
}

// The examples show the ends of the displayable range. Without a plus sign the lower one is the
// smallest step, 0,01 for two decimals; with it the lower one turns negative and the upper one
// gets a "+". A long prefix is cut to ten characters, so ABCDEFGHIJKL appears as ABCDEFGHIJ. With
// two kind bits set the later kind wins here, unlike in FormatValue, where the first one does.
TEST_F(FormatTest, DialogExamples) {
    const struct {
        uint8_t flags;
        int vk, nk, stellen;
        bool plus;
        const char *prefix, *suffix, *from, *to;
    } cases[] = {
        {kFixed, 2, 1, 4, true, "", "", "-00,1", "+99,9"},
        {kFixed | kSuppressZeros, 3, 2, 4, false, "", "", "0,01", "999,99"},
        {kFixed, 3, 0, 4, false, "", "", "000", "999"},
        {kFloating, 4, 2, 4, false, "", "", "0,001", "9999"},
        {kExponential, 4, 2, 3, true, "", "", "-0,01E-99", "+9,99E+99"},
        {kHexadecimal, 4, 2, 3, true, "", "", "000", "FFF"},
        {kBinary, 4, 2, 5, false, "", "", "00000", "11111"},
        {kUnformatted, 4, 2, 4, true, "", "", "\"String\"", "\"String\""},
        {kFloating, 4, 2, 2, false, "ABCDEFGHIJKL", " V", "ABCDEFGHIJ0,1 V", "ABCDEFGHIJ99 V"},
        {kFixed | kHexadecimal, 2, 0, 2, false, "", "", "00", "FF"},  // the later kind overwrites
    };
    // The flags are set directly and not through ChooseKind, which would leave a single kind bit
    // and make the last row impossible.
    for (const auto& c : cases) {
        TFormatDlgState s;
        s.Flags = c.flags;
        s.VK = c.vk;
        s.NK = c.nk;
        s.fStellen = c.stellen;
        s.Plus = c.plus;
        s.Prefix = QString::fromUtf8(c.prefix);
        s.Suffix = QString::fromUtf8(c.suffix);
        EXPECT_EQ(s.ExampleFrom(), QString::fromUtf8(c.from)) << int(c.flags);
        EXPECT_EQ(s.ExampleTo(), QString::fromUtf8(c.to)) << int(c.flags);
    }
}

}  // namespace
