#pragma once
// The A/D and D/A converters: the codes 0 … 2^n − 1 mapped linearly onto [min, max]. The step
// between two codes is fixed at the start of a run; min and max act at once as offset and clamp.
#include "core/model/GrundBT.h"

class TBTConverter : public TGrundBT {
public:
    static constexpr int kMinBits = 2, kMaxBits = 16;

    QString GetHint() const override;
    void Paint(QPainter& canvas) override;
    void SaveToStream(ValueWriter& writer) const override;
    int ShowProperties() override;
    void SimStart() override;

    // The resolution n in bits: the converter's output or input count.
    virtual int Bits() const = 0;
    virtual void SetBits(int n) = 0;

    Extended Minimum = 0.0L, Maximum = 5.0L;
    Extended Step = 0.0L;

protected:
    TBTConverter(const char* prefix, int help);
    void LoadFromStream(ValueReader& reader) override;
    // The text on the symbol in the current language.
    virtual QString SymbolText() const = 0;
};

class TBTADC : public TBTConverter {
public:
    TBTADC();
    const char* ClassName() const override { return "TBTADC"; }
    QString GetDefaultCaption() const override;
    void NameInputs() override;
    void NameOutputs() override;
    // Every output in every step, "D0" (the top output) the lowest bit.
    void Calculate() override;
    int Bits() const override { return OutputCount; }
    void SetBits(int n) override { SetOutputCount(n); }
    PinCountRange OutputCountRange() const override { return {kMinBits, kMaxBits}; }

protected:
    QString SymbolText() const override;
};

class TBTDAC : public TBTConverter {
public:
    TBTDAC();
    const char* ClassName() const override { return "TBTDAC"; }
    QString GetDefaultCaption() const override;
    void NameInputs() override;
    void NameOutputs() override;
    void Calculate() override;
    int Bits() const override { return InputCount; }
    void SetBits(int n) override { SetInputCount(n); }
    PinCountRange InputCountRange() const override { return {kMinBits, kMaxBits}; }

protected:
    QString SymbolText() const override;
};

class ClassRegistry;
void registerConverterClasses(ClassRegistry& registry);
