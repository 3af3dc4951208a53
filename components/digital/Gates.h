#pragma once
// The combinational basics: the inverter, the AND, NAND, OR, NOR and EXOR gates with 2 to 16
// inputs, and the ground that holds its net at 0 V. A gate drives its output in every step
// from this step's input levels; all pins are unlabelled.
#include "core/model/GrundBT.h"

class TBTInverter : public TGrundBT {
public:
    TBTInverter();
    const char* ClassName() const override { return "TBTInverter"; }
    QString GetDefaultCaption() const override;
    void NameInputs() override;
    void NameOutputs() override;
    void Paint(QPainter& canvas) override;
    void Calculate() override;
    PinCountRange InputCountRange() const override { return {1, 1}; }
    PinCountRange OutputCountRange() const override { return {1, 1}; }
};

// The multi-input gates: their one property is the input count, streamed by the base.
class TBTGate : public TGrundBT {
public:
    static constexpr int kMinInputs = 2, kMaxInputs = 16;

    TBTGate();
    void NameInputs() override;
    void NameOutputs() override;
    // One row "Eingänge" with "2" to "16", offered also while a simulation runs.
    int ShowProperties() override;
    PinCountRange InputCountRange() const override { return {kMinInputs, kMaxInputs}; }
    PinCountRange OutputCountRange() const override { return {1, 1}; }
    // Every gate class shares this one: a sheet of mixed gates calls the same function for each,
    // a call the processor always predicts, and it decides without a branch. Final, as the
    // running sheet computes the two-input gate without it.
    void Calculate() final;
    bool CalculatesTwoInputAnswer() const override { return InputCount == 2; }
    void SetInputCount(int32_t n) override;

protected:
    // What a gate computes over its inputs: all high, any high, or an odd number high; NAND
    // and NOR invert it.
    enum Rule : uint8_t { kAll, kAny, kOdd };
    void SetRule(Rule rule, bool inverted);
    void DrawAndMark(QPainter& canvas) const;
    void DrawOrMark(QPainter& canvas) const;

private:
    // Kept in CalcData, for the rule and the input count: bit h is the output when h inputs
    // are high.
    void MakeAnswers();
    // Calculate for any input count and for unbound inputs.
    [[gnu::noinline]] void CountAndDrive();
    Rule rule_ = kAll;
    bool inverted_ = false;
};

class TBTAnd : public TBTGate {
public:
    TBTAnd();
    const char* ClassName() const override { return "TBTAnd"; }
    QString GetDefaultCaption() const override;
    void Paint(QPainter& canvas) override;
};

class TBTNand : public TBTGate {
public:
    TBTNand();
    const char* ClassName() const override { return "TBTNand"; }
    QString GetDefaultCaption() const override;
    void Paint(QPainter& canvas) override;
};

class TBTOr : public TBTGate {
public:
    TBTOr();
    const char* ClassName() const override { return "TBTOr"; }
    QString GetDefaultCaption() const override;
    void Paint(QPainter& canvas) override;
};

class TBTNor : public TBTGate {
public:
    TBTNor();
    const char* ClassName() const override { return "TBTNor"; }
    QString GetDefaultCaption() const override;
    void Paint(QPainter& canvas) override;
};

// Odd parity over all inputs.
class TBTExor : public TBTGate {
public:
    TBTExor();
    const char* ClassName() const override { return "TBTExor"; }
    QString GetDefaultCaption() const override;
    void Paint(QPainter& canvas) override;
};

// Drives its output low at the start and at the stop (high when the pin is inverted) and
// nothing in between.
class TBTMasse : public TGrundBT {
public:
    TBTMasse();
    const char* ClassName() const override { return "TBTMasse"; }
    QString GetDefaultCaption() const override;
    void NameOutputs() override;
    void Paint(QPainter& canvas) override;
    void SimStart() override;
    PinCountRange InputCountRange() const override { return {0, 0}; }
    PinCountRange OutputCountRange() const override { return {1, 1}; }
};

class ClassRegistry;
void registerGateClasses(ClassRegistry& registry);
