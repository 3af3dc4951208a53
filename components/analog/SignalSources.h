#pragma once
// Small signal components: the amplifier (offset + input × gain, clamped), the fixed gain and
// offset, the random source that draws a new analogue value or binary number every fifth step,
// and the constant logic supply.
#include <cstdint>

#include "core/model/GrundBT.h"

class TBTVerstaerker : public TGrundBT {
public:
    enum Input { kIn, kGain, kOffset };
    static constexpr Extended kSignalLimit = 1e20L, kGainLimit = 1e12L;

    TBTVerstaerker();
    const char* ClassName() const override { return "TBTVerstaerker"; }
    QString GetDefaultCaption() const override;
    void NameInputs() override;
    void NameOutputs() override;
    void Paint(QPainter& canvas) override;
    void SimStart() override;
    void Calculate() override;
};

// The gain and the offset: one number applied to the input in every step, edited as a text.
class TBTFixedFactor : public TGrundBT {
public:
    QString GetHint() const override;
    void SaveToStream(ValueWriter& writer) const override;
    int ShowProperties() override;
    void SimStart() override;

    Extended Factor;

protected:
    TBTFixedFactor(const char* prefix, int help, Extended factor);
    void LoadFromStream(ValueReader& reader) override;
    // The row label in the current language.
    virtual QString RowLabel() const = 0;
    // The number on the symbol.
    virtual QString SymbolText() const = 0;
};

class TBTGain : public TBTFixedFactor {
public:
    TBTGain();
    const char* ClassName() const override { return "TBTGain"; }
    QString GetDefaultCaption() const override;
    void NameInputs() override;
    void NameOutputs() override;
    void Paint(QPainter& canvas) override;
    void Calculate() override;

protected:
    QString RowLabel() const override;
    QString SymbolText() const override;
};

class TBTOffset : public TBTFixedFactor {
public:
    TBTOffset();
    const char* ClassName() const override { return "TBTOffset"; }
    QString GetDefaultCaption() const override;
    void NameInputs() override;
    void NameOutputs() override;
    void Paint(QPainter& canvas) override;
    void Calculate() override;

protected:
    QString RowLabel() const override;
    QString SymbolText() const override;
};

// Draws from one generator that every start and stop seeds anew from the clock's counter, so
// runs differ and a test that fixes the clock fixes the values.
class TBTRandom : public TGrundBT {
public:
    static constexpr int32_t kRangeLimit = 99999;
    static constexpr int kStepsPerValue = 5;

    TBTRandom();
    const char* ClassName() const override { return "TBTRandom"; }
    QString GetDefaultCaption() const override;
    void NameOutputs() override;
    void Paint(QPainter& canvas) override;
    QString GetHint() const override;
    void SaveToStream(ValueWriter& writer) const override;
    // Mode and range; afterwards the outputs follow the mode, whatever the result.
    int ShowProperties() override;
    void SimStart() override;
    void Calculate() override;
    PinCountRange OutputCountRange() const override { return {1, 32}; }

    // The number of binary digits of `maximum`; 1 for a maximum of 1 or less.
    static int BinaryDigits(int32_t maximum);

    bool Digital = false;
    int32_t Minimum = 0;
    int32_t Maximum = 1;
    int32_t StepCounter = 0;

protected:
    void LoadFromStream(ValueReader& reader) override;
};

class TBTVcc : public TGrundBT {
public:
    TBTVcc();
    const char* ClassName() const override { return "TBTVcc"; }
    QString GetDefaultCaption() const override;
    void NameOutputs() override;
    void Paint(QPainter& canvas) override;
    // Drives the output high; the base's stop runs it again.
    void SimStart() override;
};

class ClassRegistry;
void registerSignalSourceClasses(ClassRegistry& registry);
