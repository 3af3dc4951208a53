#pragma once
// The limiter, and three generators timed in real time: they add up the performance-counter
// time between their steps, so their timing does not depend on the step rate. All parameters
// come from inputs; none has a dialog, a record of its own or run-time state.
#include <cstdint>

#include "core/model/Edges.h"
#include "core/model/GrundBT.h"

class TBTLimiter : public TGrundBT {
public:
    enum Input { kEnable, kIn, kHigh, kLow };
    enum Output { kClipLow, kClipHigh, kA };

    TBTLimiter();
    const char* ClassName() const override { return "TBTLimiter"; }
    QString GetDefaultCaption() const override;
    void NameInputs() override;
    void NameOutputs() override;
    void Paint(QPainter& canvas) override;
    void SimStart() override;
    void Calculate() override;
};

// A phase time in seconds that grows by the counter time since the last step.
struct PhaseClock {
    double T = 0.0;
    int64_t Stamp = 0;
    int64_t StartReading = 0;

    void Restart();
    void Advance();
};

class TBTFktGenerator : public TGrundBT {
public:
    enum Input { kFrequency, kAmplitude };
    enum Output { kDown, kRampUp, kTriangle, kSquare, kSine };
    static constexpr double kMinFrequency = 0.001;

    TBTFktGenerator();
    const char* ClassName() const override { return "TBTFktGenerator"; }
    QString GetDefaultCaption() const override;
    void NameInputs() override;
    void NameOutputs() override;
    void Paint(QPainter& canvas) override;
    void SimStart() override;
    void Calculate() override;

    PhaseClock Phase;
};

class TBTPulse : public TGrundBT {
public:
    enum Input { kHighTime, kLowTime };

    TBTPulse();
    const char* ClassName() const override { return "TBTPulse"; }
    QString GetDefaultCaption() const override;
    void NameInputs() override;
    void NameOutputs() override;
    void Paint(QPainter& canvas) override;
    void SimStart() override;
    // "CLK" is written only when it switches, at most once per step.
    void Calculate() override;

    bool High = false;
    PhaseClock Phase;
};

class TBTRampenGenerator : public TGrundBT {
public:
    enum Input { kY1, kY2, kDuration, kY0, kRun };
    enum Output { kRunning, kT, kY };

    TBTRampenGenerator();
    const char* ClassName() const override { return "TBTRampenGenerator"; }
    QString GetDefaultCaption() const override;
    void NameInputs() override;
    void NameOutputs() override;
    void Paint(QPainter& canvas) override;
    void SimStart() override;
    void Calculate() override;

    double T = 0.0;
    int64_t StartReading = 0;
    bool Running = false;
    EdgeMemory Run;
    // Taken from "T", "Y1" and "Y2" when the ramp starts.
    Extended Tr = 0.0L, Ys = 0.0L, Ye = 0.0L;
};

class ClassRegistry;
void registerGeneratorClasses(ClassRegistry& registry);
