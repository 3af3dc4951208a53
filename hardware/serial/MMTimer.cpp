#include "hardware/serial/MMTimer.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <vector>

#include "platform/Clock.h"

namespace {

// Every timer alive, for the manual driver's walk.
std::vector<TMMTimer*>& LiveMeterTimers() {
    static std::vector<TMMTimer*> timers;
    return timers;
}

int64_t MeterClockMs(const Clock& clock) {
    return clock.PerfCounter() / (Clock::kPerfFrequency / 1000);
}

uint64_t NextMeterStartOrder() {
    static uint64_t order = 0;
    return ++order;
}

}  // namespace

ManualMeterTimers* ManualMeterTimers::active_ = nullptr;

TMMTimer::TMMTimer() {
    LiveMeterTimers().push_back(this);
}

TMMTimer::~TMMTimer() {
    Stop();
    auto& live = LiveMeterTimers();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

void TMMTimer::SetEnabled(bool on) {
    if (on)
        Start();
    else
        Stop();
}

void TMMTimer::SetInterval(uint32_t ms) {
    interval_ = ms;
    if (enabled_) Start();
}

void TMMTimer::SetResolution(uint32_t ms) {
    resolution_ = ms;
    if (enabled_) Start();
}

void TMMTimer::Start() {
    Stop();
    enabled_ = true;
    // A period of 0 would fire at every turn of the event loop.
    const int period = int(std::clamp<uint32_t>(interval_, 1, uint32_t(INT32_MAX)));
    if (ManualMeterTimers::active_) {
        dueMs_ = MeterClockMs(CurrentClock()) + period;
        startOrder_ = NextMeterStartOrder();
        return;
    }
    // Without an application there is no event loop to run a timer: the timer stays idle.
    if (!QCoreApplication::instance()) return;
    if (!timer_) {
        timer_ = std::make_unique<QTimer>();
        timer_->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer_.get(), &QTimer::timeout, timer_.get(), [this] { Fire(); });
    }
    timer_->start(period);
}

void TMMTimer::Stop() {
    enabled_ = false;
    if (timer_) timer_->stop();
}

void TMMTimer::Fire() {
    if (enabled_ && OnTimer) OnTimer(*this);
}

ManualMeterTimers::ManualMeterTimers(FakeClock& clock) : clock_(clock) {
    active_ = this;
    SetCurrentClock(&clock_);
}

ManualMeterTimers::~ManualMeterTimers() {
    active_ = nullptr;
    SetCurrentClock(nullptr);
}

void ManualMeterTimers::AdvanceMs(int64_t ms) {
    const int64_t target = MeterClockMs(clock_) + ms;
    for (;;) {
        // The earliest timer due by the target; among equals the one started first.
        TMMTimer* next = nullptr;
        for (TMMTimer* t : LiveMeterTimers()) {
            if (!t->enabled_ || t->dueMs_ > target) continue;
            if (!next || t->dueMs_ < next->dueMs_ || (t->dueMs_ == next->dueMs_ && t->startOrder_ < next->startOrder_))
                next = t;
        }
        if (!next) break;
        // A timer left behind by a clock moved elsewhere fires now; time never runs back.
        const int64_t now = std::max(next->dueMs_, MeterClockMs(clock_));
        clock_.AdvanceMs(now - MeterClockMs(clock_));
        next->dueMs_ = now + std::max<int64_t>(1, next->interval_);
        next->Fire();
    }
    clock_.AdvanceMs(std::max<int64_t>(0, target - MeterClockMs(clock_)));
}
