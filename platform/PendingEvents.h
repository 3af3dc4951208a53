#pragma once
// Whether a turn of the calling thread's event loop would find work, asked without a system
// call, for a loop that runs work between turns and wants to give the event loop a turn only
// when it has something to do. The answer is yes when an event was posted to the thread (the
// display connection's reader posts its events this way, and so do other threads' signals),
// when a timer is due, or when a time bound has passed since the last turn: only the poll() of
// a turn could tell whether a notifier's descriptor became ready, so the bound is how late a
// notifier may be served.
//
// It asks the sources that Qt's dispatcher keeps on the thread's glib main context. Under
// another dispatcher the answer is always yes: every check gives the event loop its turn.
#include <cstdint>
#include <vector>

typedef struct _GSource GSource;

class PendingEvents {
public:
    // The bound a notifier waits at most, in milliseconds.
    static constexpr int kDefaultBoundMs = 1;

    PendingEvents();
    ~PendingEvents();
    PendingEvents(const PendingEvents&) = delete;
    PendingEvents& operator=(const PendingEvents&) = delete;

    // Right after a turn of the event loop, on the thread that runs it: the bound starts again,
    // and the time of the next due timer is taken. Finds the dispatcher's sources on first use.
    void Restart();
    // Cheap enough to ask every few steps: true when a turn would find work. Due times are
    // measured on the clock service, so a test's clock moves the bound.
    bool Any() const {
        if (!glib_) return true;
        for (GSource* s : polled_)
            if (Ready(s)) return true;
        return Now() >= deadline_;
    }

    void SetBoundMs(int ms) { boundMs_ = ms; }
    // Whether the sources were found: false means every check answers yes.
    bool Cheap() const { return glib_; }

private:
    static bool Ready(GSource* s);
    static int64_t Now();
    void Find();
    void Release();

    int boundMs_ = kDefaultBoundMs;
    bool searched_ = false;
    bool glib_ = false;
    int64_t deadline_ = 0;
    // Every source of the dispatcher, with a reference held; those without a due time at the
    // last restart are asked at every check.
    std::vector<GSource*> sources_;
    std::vector<GSource*> polled_;
};
