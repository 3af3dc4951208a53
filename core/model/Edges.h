#pragma once
// Edge memory of one logic input: the level it had in the previous step. A class keeps one per
// edge-sensitive input and feeds it every step, also in steps in which the edge does not act.

struct EdgeMemory {
    bool Previous = false;

    // Stores `now` as the previous level; true when it was high before and is low now.
    bool Falling(bool now) {
        const bool falling = Previous && !now;
        Previous = now;
        return falling;
    }
    // Stores `now`; true when the level differs from the previous one.
    bool Changed(bool now) {
        const bool changed = Previous != now;
        Previous = now;
        return changed;
    }
};
