#pragma once
// Helpers for running and watching a circuit: the simulation stop ends the run when its input
// falls, the test point shows the value on its input inside its symbol, and the range check
// tells whether a value lies below, inside or above a range.
#include "core/model/GrundBT.h"

class TBTStop : public TGrundBT {
public:
    TBTStop();
    const char* ClassName() const override { return "TBTStop"; }
    void AfterConstruction() override;
    QString GetDefaultCaption() const override;
    void NameInputs() override;
    void Paint(QPainter& canvas) override;
    void SimStart() override;
    void Calculate() override;
    PinCountRange InputCountRange() const override { return {1, 1}; }
    PinCountRange OutputCountRange() const override { return {0, 0}; }

    bool PreviousLevel = false;
};

class TBTTestpunkt : public TGrundBT {
public:
    TBTTestpunkt();
    const char* ClassName() const override { return "TBTTestpunkt"; }
    QString GetDefaultCaption() const override;
    QRect GetBounds() const override;
    void NameInputs() override;
    void Paint(QPainter& canvas) override;
    void ShowState(QPainter& canvas) override;
    void SimStart() override;
    void Calculate() override;
    PinCountRange InputCountRange() const override { return {1, 1}; }
    PinCountRange OutputCountRange() const override { return {0, 0}; }

    // The text the symbol shows: the value while a run shows component states, else "TEST".
    QString ShownText() const;

    // The input of the last step, and the value last drawn.
    Extended Value = 0;
    Extended ShownValue = 0;
};

class TBTRangeCheck : public TGrundBT {
public:
    enum Input { kHigh, kX, kLow };
    enum Output { kBelow, kInside, kAbove };

    TBTRangeCheck();
    const char* ClassName() const override { return "TBTRangeCheck"; }
    QString GetDefaultCaption() const override;
    void NameInputs() override;
    void NameOutputs() override;
    void Paint(QPainter& canvas) override;
    void Calculate() override;
    PinCountRange InputCountRange() const override { return {3, 3}; }
    PinCountRange OutputCountRange() const override { return {3, 3}; }
};

class ClassRegistry;
void registerRunHelperClasses(ClassRegistry& registry);
