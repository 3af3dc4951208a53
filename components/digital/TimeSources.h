#pragma once
// Numbers about time: the PC clock's time of day and date on numeric outputs (and as text on a
// fifth output, when the component has one), and the frequency of a logic signal measured
// with the performance counter.
#include <QString>
#include <cstdint>

#include "core/model/GrundBT.h"

// Time and date: four numeric outputs and, in projects since the text output came, "$".
class TClockReading : public TGrundBT {
public:
    void AfterConstruction() override;
    void NameOutputs() override;
    PinCountRange OutputCountRange() const override { return {4, 5}; }
    void Paint(QPainter& canvas) override;

    // The text last driven on "$"; kept across runs.
    QString LastText;

protected:
    TClockReading(const char* prefix, int help, const char* const (&names)[5], const char* letter);
    // "$" only on change.
    void DriveText(const QString& text);
    bool HasText() const { return OutputCount > 4; }

private:
    const char* const (&names_)[5];
    const char* letter_;
};

class TBTSysTime : public TClockReading {
public:
    TBTSysTime();
    const char* ClassName() const override { return "TBTSysTime"; }
    QString GetDefaultCaption() const override;
    QString GetHint() const override;
    void Calculate() override;
};

class TBTSysDate : public TClockReading {
public:
    TBTSysDate();
    const char* ClassName() const override { return "TBTSysDate"; }
    QString GetDefaultCaption() const override;
    QString GetHint() const override;
    void Calculate() override;
};

class TBTFreqCount : public TGrundBT {
public:
    TBTFreqCount();
    const char* ClassName() const override { return "TBTFreqCount"; }
    void AfterConstruction() override;
    QString GetDefaultCaption() const override;
    void NameInputs() override;
    void NameOutputs() override;
    void Paint(QPainter& canvas) override;
    void SimStart() override;
    void Calculate() override;

    int32_t EdgeCount = 0;     // rising edges in the current window
    bool PreviousLevel = false;
    int64_t LastEdge = 0;      // kept across runs
    int64_t WindowStart = 0;
    Extended Estimate = 0.0L;  // Hz, from the last period
};

class ClassRegistry;
void registerTimeSourceClasses(ClassRegistry& registry);
