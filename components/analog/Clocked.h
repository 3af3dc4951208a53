#pragma once
// Two numeric components clocked by the falling edge of "|CLK": the incrementer, an up/down
// accumulator with an active-low load, and the delay line that outputs on every edge what its
// input was N edges earlier. Neither clears its clock memory at the start.
#include <vector>

#include "core/model/Edges.h"
#include "core/model/GrundBT.h"

class TBT_Inkretment : public TGrundBT {
public:
    enum Input { kStep, kUpDown, kClock, kLoad, kLoadValue };

    TBT_Inkretment();
    const char* ClassName() const override { return "TBT_Inkretment"; }
    QString GetDefaultCaption() const override;
    void NameInputs() override;
    void NameOutputs() override;
    void Paint(QPainter& canvas) override;
    // Z := 0 without driving "Z": the output shows the old count until the first step.
    void SimStart() override;
    void Calculate() override;
    void SaveState(IniFile& ini, const QString& sheetName) const override;
    void LoadState(const IniFile& ini, const QString& sheetName, int flag) override;

    Extended Z = 0.0L;
    EdgeMemory Clock;
};

class TBT_AnalogDelay : public TGrundBT {
public:
    static constexpr int32_t kMinLength = 1, kMaxLength = 1000, kDefaultLength = 100;

    TBT_AnalogDelay();
    const char* ClassName() const override { return "TBT_AnalogDelay"; }
    QString GetDefaultCaption() const override;
    void NameInputs() override;
    void NameOutputs() override;
    void Paint(QPainter& canvas) override;
    void SaveToStream(ValueWriter& writer) const override;
    // "Verzögerung"; afterwards the ring is rebuilt and emptied whatever the result.
    int ShowProperties() override;
    void SimStart() override;
    void Calculate() override;

    // A new empty ring of n values.
    void SetLaenge(int32_t n);
    int32_t Length() const { return n_; }

    EdgeMemory Clock;

protected:
    void LoadFromStream(ValueReader& reader) override;

private:
    int32_t n_ = kDefaultLength;
    std::vector<Extended> ring_;
    int32_t index_ = 0;
};

class ClassRegistry;
void registerClockedClasses(ClassRegistry& registry);
