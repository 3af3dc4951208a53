#pragma once
// What the real-time control components share: the sample interval chosen in their
// "Abtastrate" row and stored as a 6-byte real, the performance-counter arithmetic of their
// timing, and TFilter, the four-stage low pass in front of their differentiating parts.
#include <QString>
#include <QStringList>
#include <array>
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
    int choice_ = 0;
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
