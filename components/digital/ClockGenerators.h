#pragma once
// Square-wave sources on one output. The slow clocks count the 50 ms display ticks of a run
// (the period set on the page, or taken in seconds from input "f"); the fast clocks time
// their half periods with the performance counter inside the step (the frequency set on the
// page, or taken in hertz from input "f"). At most one toggle happens per step.
#include <cstdint>

#include "core/model/GrundBT.h"

// The square-wave symbol all four share.
class TClockSymbol : public TGrundBT {
public:
    void AfterConstruction() override;
    void Paint(QPainter& canvas) override;

protected:
    TClockSymbol(int inputs, const char* prefix, int help);
};

class TBTTaktgeber : public TClockSymbol {
public:
    TBTTaktgeber();
    const char* ClassName() const override { return "TBTTaktgeber"; }
    QString GetDefaultCaption() const override;
    QString GetHint() const override;
    void NameOutputs() override;
    void Tick() override;
    void Calculate() override;
    void SimStart() override;
    int ShowProperties() override;
    void SaveToStream(ValueWriter& writer) const override;

    bool Level = false;  // kept across runs
    int32_t N = 1;       // ticks per level (half period in 100 ms)
    int32_t Count = 0;

protected:
    void LoadFromStream(ValueReader& reader) override;
};

class TBTTaktgeber_ES : public TClockSymbol {
public:
    TBTTaktgeber_ES();
    const char* ClassName() const override { return "TBTTaktgeber_ES"; }
    QString GetDefaultCaption() const override;
    void NameInputs() override;
    void NameOutputs() override;
    void Tick() override;
    void Calculate() override;
    void SimStart() override;

    bool Level = false;
    int32_t N = 1;  // each level lasts N + 1 ticks
    int32_t Count = 0;
};

class TBTHiTakt : public TClockSymbol {
public:
    TBTHiTakt();
    const char* ClassName() const override { return "TBTHiTakt"; }
    QString GetDefaultCaption() const override;
    QString GetHint() const override;
    void NameOutputs() override;
    void Calculate() override;
    void SimStart() override;
    int ShowProperties() override;
    void SaveToStream(ValueWriter& writer) const override;
    // A new frequency while it runs: its half periods count from now.
    void SetFrequency(int32_t hz);

    bool Level = false;
    int32_t Frequency = 1000;  // Hz
    // The next toggle falls ToggleIndex half periods after Base.
    int32_t ToggleIndex = 1;
    int64_t Base = 0;

protected:
    void LoadFromStream(ValueReader& reader) override;
};

class TBTVCO : public TClockSymbol {
public:
    TBTVCO();
    const char* ClassName() const override { return "TBTVCO"; }
    QString GetDefaultCaption() const override;
    void NameInputs() override;
    void NameOutputs() override;
    void Calculate() override;
    void SimStart() override;

    bool Level = false;
    double Frequency = 1000.0;  // Hz, from input "f" in every step
    int64_t Base = 0;           // the time of the last toggle
};

class ClassRegistry;
void registerClockGeneratorClasses(ClassRegistry& registry);
