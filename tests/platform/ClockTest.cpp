/*
 * Checks the system clock against a real 20 ms sleep and the replaceable fake clock against exact
 * values.
 */
#include <gtest/gtest.h>

#include "platform/Clock.h"

#include <ctime>

TEST(Clock, SystemCounterRunsAtTenMegahertz) {
    Clock& c = CurrentClock();
    EXPECT_EQ(c.PerfFrequency(), 10'000'000);
    const int64_t p0 = c.PerfCounter();
    const uint32_t t0 = c.TickCount();
    struct timespec ts{0, 20'000'000};
    nanosleep(&ts, nullptr);
    const int64_t dp = c.PerfCounter() - p0;
    const uint32_t dt = c.TickCount() - t0;
    // The lower limits allow for coarse ticks, the upper one for a busy machine.
    EXPECT_GE(dp, 190'000);       // at least 19 ms in 100 ns ticks
    EXPECT_LT(dp, 10'000'000);    // and not a second
    EXPECT_GE(dt, 19u);
}

TEST(Clock, FakeClockIsInstalledAndRestored) {
    FakeClock fake;
    SetCurrentClock(&fake);
    fake.AdvanceMs(1500);
    // 1500 ms are 15,000,000 ticks of 100 ns; one advance moves counter, tick count and date
    // together.
    EXPECT_EQ(CurrentClock().PerfCounter(), 15'000'000);
    EXPECT_EQ(CurrentClock().TickCount(), 1500u);
    EXPECT_EQ(CurrentClock().Now(), QDateTime(QDate(2000, 1, 1), QTime(0, 0, 1, 500)));
    SetCurrentClock(nullptr);
    EXPECT_NE(&CurrentClock(), &fake);
}
