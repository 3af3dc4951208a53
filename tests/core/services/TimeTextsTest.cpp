/*
 * Checks the texts made for a moment in a recording and for a plain duration. The fixture pins the
 * global system formats to German, so time and date texts do not depend on the machine, and puts
 * the system's back afterwards. Durations are tested without it, as their expected texts use fixed
 * punctuation.
 */
#include <gtest/gtest.h>

#include "core/services/TimeTexts.h"

namespace {
class TimeTexts : public ::testing::Test {
protected:
    void SetUp() override {
        SetSystemFormats(SystemFormats::FromLocale(QLocale(QLocale::German, QLocale::Germany)));
    }
    void TearDown() override { SetSystemFormats(SystemFormats::FromLocale(QLocale::system())); }
};
}  // namespace

TEST_F(TimeTexts, GermanFormatsFromTheLocale) {
    const SystemFormats& f = CurrentSystemFormats();
    EXPECT_EQ(f.longTimeFormat, "HH:mm:ss");
    EXPECT_EQ(f.shortDateFormat, "dd.MM.yy");
    EXPECT_EQ(f.decimalSeparator, u',');
}

TEST_F(TimeTexts, TimeOfDay) {
    struct Case {
        bool trim;
        double seconds;
        const char* text;
    };
    const Case cases[] = {
        {false, 0, "00:00:00,000"},          {true, 0, "00:00:00"},
        {false, 59.9996, "00:01:00,000"},  // 1000 ms carry into the second
        {true, 59.9996, "00:01:00"},         {false, 3599.9999, "01:00:00,000"},
        {false, 86399.9999, "00:00:00,000"},  // hour 23 wraps to 0
        {false, 3723.25, "01:02:03,250"},    {true, 3723.25, "01:02:03,25"},
        {true, 3723.5, "01:02:03,5"},        {true, 3723.001, "01:02:03,001"},
        {false, 90061.5, "01:01:01,500"},  // past a day: only the time of day shows
        {false, -5.5, "00:00:00,000"},     // negative counts as 0
    };
    for (const Case& c : cases) EXPECT_EQ(FormatTimeOfDay(c.trim, 45000, c.seconds), c.text) << c.seconds;
}

TEST_F(TimeTexts, TimeOfDayUsesThePinnedFormat) {
    SystemFormats f = CurrentSystemFormats();
    // Only the time pattern and locale change, so the German comma stays. The fraction is appended
    // after the whole formatted time, even behind "PM".
    f.longTimeFormat = "h:mm:ss AP";
    f.locale = QLocale(QLocale::English, QLocale::UnitedStates);
    SetSystemFormats(f);
    EXPECT_EQ(FormatTimeOfDay(true, 0, 13 * 3600 + 5.5), "1:00:05 PM,5");
}

TEST_F(TimeTexts, DateOfMoment) {
    // Day 45000 is 15 March 2023.
    EXPECT_EQ(FormatDateAndTime(45000, 0), "15.03.23");
    EXPECT_EQ(FormatDateAndTime(45000, 86399.9), "15.03.23");
    EXPECT_EQ(FormatDateAndTime(45000, 86400), "16.03.23");
    EXPECT_EQ(FormatDateAndTime(45000, 3 * 86400 + 7), "18.03.23");
    EXPECT_EQ(FormatDateAndTime(2, 0), "01.01.00");
}

TEST_F(TimeTexts, StartTimeOfDayCounts) {
    // A recording started at 18:00 on 15 March 2023: the clock runs on from there and the
    // date turns at midnight.
    const double start = 45000.75;
    // 0.75 of a day is 18:00, so 10.5 seconds later it is 18:00:10,5 and midnight comes after six
    // hours.
    EXPECT_EQ(FormatTimeOfDay(true, start, 10.5), "18:00:10,5");
    EXPECT_EQ(FormatTimeOfDay(false, start, 6 * 3600 + 1), "00:00:01,000");
    // 5 * 3600 + 3599 seconds lead to 23:59:59, the last second before the date turns.
    EXPECT_EQ(FormatDateAndTime(start, 5 * 3600 + 3599), "15.03.23");
    EXPECT_EQ(FormatDateAndTime(start, 6 * 3600), "16.03.23");
    EXPECT_EQ(FormatDateAndTime(start, 30 * 3600), "17.03.23");
}

TEST(FormatDuration, Texts) {
    struct Case {
        double seconds;
        const char* text;
    };
    // The leading unit is unpadded and later ones get two digits: 3725.5 is 1 hour, 2 minutes and
    // 5.5 seconds. Zero units drop out, but seconds remain, and milliseconds appear only when not
    // zero.
    const Case cases[] = {
        {0, "0"},
        {59, "59"},
        {-61, "-1:01"},
        {3725.5, "1h 02:05.500"},
        {600, "10:00"},
        {3600, "1h 00"},  // minutes show only when there are some
        {90061.25, "1d 1h 01:01.250"},
        {86400 * 2 + 5, "2d 05"},
        {0.001, "0.001"},
        {-0.5, "-0.500"},
        {59.9996, "1:00"},  // rounded milliseconds carry into the seconds
    };
    for (const Case& c : cases) EXPECT_EQ(FormatDuration(c.seconds), c.text) << c.seconds;
}
