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
    // Counter reading of the last update (or of the start, the reset, the grid's base).
    int64_t Base = 0;

protected:
    // `oldIndices`: records before version 3 hold interval indices of the shorter old list.
    TControlBlock(const char* prefix, int help, std::initializer_list<const char*> inputs, const char* output,
                  bool oldIndices);

    void LoadFromStream(ValueReader& reader) override;

    // Rows between "Abtastrate" and the options tail, and applying them after the dialog
    // closed (before the interval, whatever the result).
    virtual void AddOwnRows(PropertyPage&) {}
    virtual void ApplyOwnRows() {}

    // Fixed-step timing: with an interval at most one update per step, h the interval, the
    // base moving on by one interval; in "Max" every step with the measured time. False: no
    // update in this step.
    bool FixedStepDue(int64_t now, Extended& h);

private:
    std::vector<const char*> inputNames_;
    const char* outputName_;
    bool oldIndices_;
};

// The frame from (cx − 40, cy − 54) to (cx + 40, cy + 26) around the body centre and in it the
// block's step response in red, points relative to the centre.
void DrawStepResponse(QPainter& canvas, const TIOBauteil& block, std::initializer_list<QPoint> points);
