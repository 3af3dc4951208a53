#pragma once
// What the real-time control components share: the sample interval chosen in their
// "Abtastrate" row and stored as a 6-byte real, the performance-counter arithmetic of their
// timing, and TFilter, the four-stage low pass in front of their differentiating parts.
#include <QString>
#include <QStringList>
#include <array>
#include <cmath>
#include <cstdint>

#include "platform/Clock.h"
#include "platform/Extended.h"
#include "platform/Rounding.h"

class PropertyPage;
class ValueReader;
class ValueWriter;

// ---- time ----

inline constexpr Extended kTwoPi = 2.0L * 3.14159265358979323846264338327950288L;

inline int64_t PerfNow() {
    return CurrentClock().PerfCounter();
}
// Seconds between two counter readings, in extended precision from the 64-bit difference.
inline Extended SecondsBetween(int64_t base, int64_t now) {
    return Extended(now - base) / Extended(Clock::kPerfFrequency);
}
// The counts of `seconds`, to the nearest whole count.
inline int64_t CountsOf(Extended seconds) {
    return RoundToInt64(seconds * Extended(Clock::kPerfFrequency));
}

// ---- long steps ----

// A lag's step longer than this many of its time constants is cut into sub-steps no longer:
// the explicit update of each is then within about 1 % of the continuous response and far from
// its stability bound, so a long step neither swings up nor jumps straight to the input.
inline constexpr Extended kSubStepSpan = 0.02L;
// A step is cut short after this many sub-steps: by then (86 million time constants) a damped
// lag has long settled, and an undamped one has lost no amplitude, only its phase.
inline constexpr uint64_t kMaxSubSteps = uint64_t(1) << 32;
// Up to this many sub-steps are run one by one; more take the squared update.
inline constexpr uint64_t kDirectSubSteps = 32;

// The sub-steps of a step of `span` time constants: 1 for a normal short step (and for a span
// that is no number).
inline uint64_t SubStepCount(Extended span) {
    if (!(span > kSubStepSpan)) return 1;
    if (span >= Extended(kMaxSubSteps) * kSubStepSpan) return kMaxSubSteps;
    return uint64_t(std::ceil(span / kSubStepSpan));
}
// The part of `whole` that one of n sub-steps takes (no division for the usual single step).
inline Extended SubStepPart(Extended whole, uint64_t n) {
    return n == 1 ? whole : whole / Extended(n);
}

// n > 1 sub-steps of RunSubSteps below, `rest` the state the held input settles the lag to.
template <size_t N, class Step>
void RunLongStep(std::array<Extended, N>& state, const std::array<Extended, N>& rest, uint64_t n,
                 const Step& step) {
    std::array<Extended, N> d;
    for (size_t i = 0; i < N; ++i) d[i] = state[i] - rest[i];
    if (n <= kDirectSubSteps) {
        for (uint64_t k = 0; k < n; ++k) step(d, 0.0L);
    } else {
        using Matrix = std::array<std::array<Extended, N>, N>;
        Matrix power{};  // the update's matrix, column j its image of the j-th unit state
        for (size_t j = 0; j < N; ++j) {
            std::array<Extended, N> e{};
            e[j] = 1.0L;
            step(e, 0.0L);
            for (size_t i = 0; i < N; ++i) power[i][j] = e[i];
        }
        // The powers of one matrix commute: apply those of n's binary digits in any order.
        for (;;) {
            if (n & 1) {
                std::array<Extended, N> next{};
                for (size_t i = 0; i < N; ++i)
                    for (size_t j = 0; j < N; ++j) next[i] += power[i][j] * d[j];
                d = next;
            }
            n >>= 1;
            if (n == 0) break;
            Matrix squared{};
            for (size_t i = 0; i < N; ++i)
                for (size_t k = 0; k < N; ++k)
                    for (size_t j = 0; j < N; ++j) squared[i][j] += power[i][k] * power[k][j];
            power = squared;
        }
    }
    for (size_t i = 0; i < N; ++i) state[i] = rest[i] + d[i];
}

// Runs `step` n times on `state`. `step(s, u)` is one update of a lag with its input u held:
// linear in s and u, and at rest where s is `rest()`, the state that u settles it to. Around
// that rest one update is a plain matrix, so many sub-steps take its powers by squaring: a step
// of hours costs a few dozen matrix products, not millions of updates.
template <size_t N, class Rest, class Step>
inline void RunSubSteps(std::array<Extended, N>& state, Extended u, uint64_t n, const Rest& rest,
                        const Step& step) {
    if (n == 1)
        step(state, u);
    else
        RunLongStep(state, rest(), n, step);
}

// ---- the sample interval ----

// One item of an interval list: its text and the 6-byte real a record stores for it.
struct IntervalItem {
    const char* Text;
    std::array<uint8_t, 6> Stored;
};

// The item chosen and its seconds. The seconds are those of the stored 6-byte real, not the
// decimal number the item shows: 5 ms is a little more than 0.005 s, and the comparisons with
// measured time use exactly that.
class SampleInterval {
public:
    // The 21 items of the control components, "Max" (every step) first.
    static const std::array<IntervalItem, 21>& ControlItems();
    static QStringList ControlTexts();

    SampleInterval() { Choose(0); }

    int16_t Index() const { return index_; }
    Extended Seconds() const { return seconds_; }
    // "Max": update in every step with the measured time. Only "Max" stores a value <= 0.
    bool IsMax() const { return seconds_ <= 0.0L; }
    // The interval to the nearest counter count, at least one ("Max": 0). Time is compared
    // with this, so that steps exactly one interval apart end one, though the stored value is
    // a hair longer than the decimal it shows (10 ms is 0.0100000000000000002 s).
    int64_t Counts() const { return counts_; }

    // An item of the control list; an index outside it is ignored.
    void Choose(int index);

    // The stored interval, then the index, both raw. Before version 3 the list had no items
    // below 100 ms: such indices move up by 7, the stored value stays. An index outside the
    // list is a read error.
    void Write(ValueWriter& writer) const;
    void Read(ValueReader& reader, bool oldIndex);

    // The "Abtastrate" row on a local copy of the index; Apply takes the copy after the dialog.
    void AddRow(PropertyPage& page);
    void Apply();

private:
    int16_t index_ = 0;
    std::array<uint8_t, 6> stored_{};
    Extended seconds_ = -1.0L;
    int64_t counts_ = 0;
    int choice_ = 0;

    void Store(const std::array<uint8_t, 6>& stored);
};

// ---- the low pass ----

// Four first-order low-pass stages in series at the corner frequency fo (ω = 2π·fo), timed by
// the counter between its calls. Inactive it passes its input through untouched.
class TFilter {
public:
    static constexpr Extended kStageLimit = 1e20L;

    // One filter step.
    Extended Filtern(Extended x);
    // The stamp from now; the first `StageCount` stages (at most four) to 0.
    void Reset();
    void writeToStream(ValueWriter& writer) const;
    void readFromStream(ValueReader& reader);

    // The three rows "Filter", "Aktivieren", "Filter fo [Hz]"; Apply sets ω from the text
    // (the 8 digits the text shows survive) and, when the filter was switched on in the
    // dialog, lets it start from its next input.
    void AddRows(PropertyPage& page);
    void Apply();

    int32_t Kind = 1;
    bool Active = false;
    Extended Omega = kTwoPi * 10.0L;  // fo = 10 Hz
    std::array<Extended, 4> Stages{};
    int64_t Stamp = 0;
    uint8_t ByteField = 0;
    int32_t StageCount = 4;

private:
    // Set when the filter was switched on after its last reset: a stamp that old would make
    // one huge step, so the next call starts the stages at its input with a fresh stamp.
    bool restart_ = false;
    bool wasActive_ = false;
    QString frequencyText_;
};
