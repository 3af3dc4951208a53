/*
 * Serves monotonic and wall-clock time through one replaceable global pointer, which starts at the
 * built-in system clock and returns to it on null.
 */
#include "platform/Clock.h"

#include <ctime>

namespace {
int64_t MonotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}
SystemClock g_system;
Clock* g_current = &g_system;
}  // namespace

// Whole 100 ns ticks, rounded down: 1,234 ns gives 12.
int64_t SystemClock::PerfCounter() const { return MonotonicNs() / 100; }
uint32_t SystemClock::TickCount() const { return static_cast<uint32_t>(MonotonicNs() / 1'000'000); }
QDateTime SystemClock::Now() const { return QDateTime::currentDateTime(); }

Clock& CurrentClock() { return *g_current; }
void SetCurrentClock(Clock* clock) { g_current = clock ? clock : &g_system; }
