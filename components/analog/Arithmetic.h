#pragma once
// The adder, subtractor, multiplier and divider: 2 to 16 numeric inputs "E0" … combined left
// to right in extended precision into "A", written in every step. Their one property is the
// input count, which the base's record carries.
#include "core/model/GrundBT.h"

class TBTArithmetic : public TGrundBT {
public:
    static constexpr int kMinInputs = 2, kMaxInputs = 16;

    void NameInputs() override;
    void NameOutputs() override;
    // One row "Eingänge" with "2" to "16", also while a simulation runs; no options tail.
    int ShowProperties() override;
    void Paint(QPainter& canvas) override;
    void SimStart() override;
    PinCountRange InputCountRange() const override { return {kMinInputs, kMaxInputs}; }
    PinCountRange OutputCountRange() const override { return {1, 1}; }

protected:
    TBTArithmetic(const char* prefix, int help, const char* sign);

private:
    const char* sign_;
};

class TBTAdd : public TBTArithmetic {
public:
    TBTAdd();
    const char* ClassName() const override { return "TBTAdd"; }
    QString GetDefaultCaption() const override;
    void Calculate() override;
};

class TBTSub : public TBTArithmetic {
public:
    TBTSub();
    const char* ClassName() const override { return "TBTSub"; }
    QString GetDefaultCaption() const override;
    void Calculate() override;
};

class TBTMul : public TBTArithmetic {
public:
    TBTMul();
    const char* ClassName() const override { return "TBTMul"; }
    QString GetDefaultCaption() const override;
    void Calculate() override;
};

// A divisor of exactly 0 gives +1e12, whatever the dividend, and ends the division.
class TBTDiv : public TBTArithmetic {
public:
    static constexpr Extended kDivisionByZero = 1e12L;

    TBTDiv();
    const char* ClassName() const override { return "TBTDiv"; }
    QString GetDefaultCaption() const override;
    void Calculate() override;
};

class ClassRegistry;
void registerArithmeticClasses(ClassRegistry& registry);
