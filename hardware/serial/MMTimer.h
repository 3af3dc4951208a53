#pragma once
// The periodic timer of the measuring instruments: the collect delay that separates one
// telegram from the next, the silence watchdog, request delays and polling. Every tick runs in
// the user-interface thread (a precise Qt timer), so a decoder never races the simulation step
// that reads its values.
//
// Tests run the timers from a fake clock instead (ManualMeterTimers): a started timer is then
// due one interval after the clock's reading, and the test moves the clock on.
#include <cstdint>
#include <functional>
#include <memory>

class FakeClock;
class QTimer;

class TMMTimer {
public:
    TMMTimer();
    ~TMMTimer();
    TMMTimer(const TMMTimer&) = delete;
    TMMTimer& operator=(const TMMTimer&) = delete;

    bool Enabled() const { return enabled_; }
    // Starts or stops the timer.
    void SetEnabled(bool on);
    uint32_t Interval() const { return interval_; }
    // A new period; a running timer starts its period again.
    void SetInterval(uint32_t ms);
    uint32_t Resolution() const { return resolution_; }
    // Kept for the callers; a running timer starts its period again.
    void SetResolution(uint32_t ms);

    // Stops a running timer, then starts the period anew.
    void Start();
    void Stop();

    // Called at every tick with the timer.
    std::function<void(TMMTimer&)> OnTimer;

private:
    friend class ManualMeterTimers;
    void Fire();

    bool enabled_ = false;
    uint32_t interval_ = 100;
    uint32_t resolution_ = 10;
    std::unique_ptr<QTimer> timer_;
    // Under ManualMeterTimers: the clock's millisecond at which the timer is due next.
    int64_t dueMs_ = 0;
    uint64_t startOrder_ = 0;
};

// Drives every TMMTimer from `clock` while it lives (one at a time; tests only). Timers started
// meanwhile never touch the event loop.
class ManualMeterTimers {
public:
    explicit ManualMeterTimers(FakeClock& clock);
    ~ManualMeterTimers();
    ManualMeterTimers(const ManualMeterTimers&) = delete;
    ManualMeterTimers& operator=(const ManualMeterTimers&) = delete;

    // Moves the clock on by `ms`, firing every timer that falls due on the way in time order
    // (the clock reads each one's due time while it runs).
    void AdvanceMs(int64_t ms);

private:
    friend class TMMTimer;
    static ManualMeterTimers* active_;
    FakeClock& clock_;
};
