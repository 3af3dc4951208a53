#pragma once
// The base of the real-time control components: pins named from a list, the sample interval
// after the base's record, the time stamp of their timing, a property page that begins with
// "Abtastrate" and ends with the options tail, and the step-response symbol in a frame.
#include <QPoint>
#include <initializer_list>
#include <vector>

#include "components/analog/ControlTiming.h"
#include "core/model/GrundBT.h"

class TControlBlock : public TGrundBT {
public:
    void NameInputs() override;
    void NameOutputs() override;
    void SaveToStream(ValueWriter& writer) const override;
    int ShowProperties() override;
    PinCountRange InputCountRange() const override { return {InputCount, InputCount}; }
    PinCountRange OutputCountRange() const override { return {1, 1}; }

    SampleInterval Interval;
    // Where the next interval is counted from: the last point of the grid of whole intervals
    // that an update passed (grid timing), or the counter reading of the last update (elapsed
    // time, "Max"); the start and the reset set it too.
    int64_t Base = 0;
    // The counter reading of the last update, the start or the reset.
    int64_t LastUpdate = 0;

protected:
    // `oldIndices`: records before version 3 hold interval indices of the shorter old list.
    TControlBlock(const char* prefix, int help, std::initializer_list<const char*> inputs, const char* output,
                  bool oldIndices);

    void LoadFromStream(ValueReader& reader) override;

    // Rows between "Abtastrate" and the options tail, and applying them after the dialog
    // closed (before the interval, whatever the result).
    virtual void AddOwnRows(PropertyPage&) {}
    virtual void ApplyOwnRows() {}

    void RestartTiming(int64_t now) { Base = LastUpdate = now; }
    // Grid timing: with an interval, an update in the first step at or after each point of the
    // grid of whole intervals from the start, at most one a step; the base moves on to the last
    // point passed, so steps later than the interval leave out the points they missed instead of
    // catching up on them one a step. In "Max" an update in every step. h is the time since the
    // last update: lateness is counted once, in the update that comes late. False: no update.
    bool UpdateDue(int64_t now, Extended& h) {
        if (Interval.IsMax()) {
            Base = now;
        } else {
            const int64_t interval = Interval.Counts(), passed = now - Base;
            if (passed < interval) return false;
            Base += passed - passed % interval;
        }
        h = SecondsBetween(LastUpdate, now);
        LastUpdate = now;
        return true;
    }
    // Elapsed-time timing: an update once an interval has passed since the last ("Max": always).
    bool IntervalPassed(int64_t now) const { return Interval.IsMax() || now - Base >= Interval.Counts(); }

private:
    std::vector<const char*> inputNames_;
    const char* outputName_;
    bool oldIndices_;
};

// The frame from (cx − 40, cy − 54) to (cx + 40, cy + 26) around the body centre and in it the
// block's step response in red, points relative to the centre.
void DrawStepResponse(QPainter& canvas, const TIOBauteil& block, std::initializer_list<QPoint> points);
