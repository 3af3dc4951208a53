#pragma once
// The one source of time: performance counter, millisecond tick count, wall clock.
// Components and the run control ask this service, so tests can drive a fake clock.
#include <QDateTime>
#include <cstdint>

class Clock {
public:
    // Fixed counter frequency: 10 MHz, 100 ns per tick, as counter differences stored in
    // side files expect.
    static constexpr int64_t kPerfFrequency = 10'000'000;
    // The display timer's period: the tick of displays and the step-rate counter.
    static constexpr int kDisplayTickMs = 50;

    virtual ~Clock() = default;
    virtual int64_t PerfCounter() const = 0;  // monotonic, kPerfFrequency ticks per second
    virtual uint32_t TickCount() const = 0;   // monotonic milliseconds, wraps at 2^32
    virtual QDateTime Now() const = 0;        // local wall-clock time
    int64_t PerfFrequency() const { return kPerfFrequency; }
};

// The real clock from CLOCK_MONOTONIC and the system time.
class SystemClock final : public Clock {
public:
    int64_t PerfCounter() const override;
    uint32_t TickCount() const override;
    QDateTime Now() const override;
};

// A clock that moves only when told; for tests.
class FakeClock final : public Clock {
public:
    int64_t PerfCounter() const override { return counter_; }
    uint32_t TickCount() const override { return static_cast<uint32_t>(counter_ / 10'000); }
    QDateTime Now() const override { return wall_.addMSecs(counter_ / 10'000); }
    void AdvanceMs(int64_t ms) { counter_ += ms * 10'000; }
    void AdvanceTicks(int64_t ticks) { counter_ += ticks; }
    void SetWall(const QDateTime& t) { wall_ = t; }

private:
    int64_t counter_ = 0;
    QDateTime wall_ = QDateTime(QDate(2000, 1, 1), QTime(0, 0));
};

// The clock in use. Never null; a test may install its own and must restore it.
Clock& CurrentClock();
// Installs `clock` (not owned) or, with nullptr, the system clock again.
void SetCurrentClock(Clock* clock);
