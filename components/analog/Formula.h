#pragma once
// The formula component: one numeric output computed from up to 16 numeric inputs by a formula
// the user types ("SIN(E0)*2+E1"), evaluated by the text-rewriting formula evaluator.
#include "core/model/GrundBT.h"

class TBTFormel : public TGrundBT {
public:
    static constexpr int kMaxInputs = 16;

    TBTFormel();
    const char* ClassName() const override { return "TBTFormel"; }
    QString GetDefaultCaption() const override;
    QString GetHint() const override;
    void NameInputs() override;
    void NameOutputs() override;
    void Paint(QPainter& canvas) override;
    void SaveToStream(ValueWriter& writer) const override;
    int ShowProperties() override;
    void SimStart() override;
    // The inputs are put into the formula as number texts, the highest index first so that
    // "E1" is not taken out of "E12"; the formula is evaluated only when that text differs
    // from the one evaluated last. An error gives 0; an empty formula leaves "A" as it is.
    void Calculate() override;
    PinCountRange InputCountRange() const override { return {1, kMaxInputs}; }

    QString Formel;

protected:
    void LoadFromStream(ValueReader& reader) override;

private:
    QString working_;
    QString lastEvaluated_;
};

class ClassRegistry;
void registerFormulaClasses(ClassRegistry& registry);
