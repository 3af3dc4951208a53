#pragma once
// Helpers for the control blocks on the component bench: the interval chosen by its item, and
// steps that move the fake clock first.
#include <functional>
#include <vector>

#include "components/analog/ControlBlock.h"
#include "core/stream/ValueStream.h"
#include "support/ComponentBench.h"

// The control list's items by the text they show.
enum Item { kMax = 0, k1ms = 1, k2ms = 2, k5ms = 3, k10ms = 4, k100ms = 7, k1s = 10 };

inline void Choose(ComponentBench& b, int item) {
    b.As<TControlBlock>().Interval.Choose(item);
}

// The stored seconds of an item.
inline Extended Seconds(int item) {
    SampleInterval i;
    i.Choose(item);
    return i.Seconds();
}

// Moves the clock by `counts` (100 ns each) and steps once.
inline void StepAfter(ComponentBench& b, int64_t counts) {
    b.Time().AdvanceTicks(counts);
    b.Step();
}

// The output after each of `steps` steps of `counts`, and whether the step wrote it.
struct Trace {
    std::vector<Extended> Y;
    std::vector<bool> Written;
};
inline Trace RunSteps(ComponentBench& b, int64_t counts, int steps,
                      const std::function<void(int)>& before = {}) {
    Trace t;
    for (int i = 1; i <= steps; ++i) {
        if (before) before(i);
        const int writes = b.Writes(0);
        StepAfter(b, counts);
        t.Y.push_back(b.Out(0));
        t.Written.push_back(b.Writes(0) != writes);
    }
    return t;
}

constexpr int64_t kMs = 10'000;  // counts per millisecond
