#pragma once
// Wireless connections on one sheet and the page switch of the front panel. A jump source takes
// a signal in under a short name; every jump target of the same sheet with exactly that name
// puts it out again as text. The front-panel activation shows a chosen panel page when its
// clock input falls.
#include "core/model/GrundBT.h"

class ValueReader;
class ValueWriter;

// The arrow symbol shared by sources and targets.
class TJumpBase : public TGrundBT {
public:
    QRect GetBounds() const override;
    void Paint(QPainter& canvas) override;

protected:
    TJumpBase();
};

class TBTJump : public TJumpBase {
public:
    TBTJump();
    const char* ClassName() const override { return "TBTJump"; }
    QString GetDefaultCaption() const override;
    void NameInputs() override;
    void Calculate() override;
    int ShowProperties() override;
    PinCountRange InputCountRange() const override { return {1, 1}; }
    PinCountRange OutputCountRange() const override { return {0, 0}; }

    // The input of the last step as text; kept across runs, empty after loading.
    QString Text;
};

class TBTJumpTarget : public TJumpBase {
public:
    TBTJumpTarget();
    const char* ClassName() const override { return "TBTJumpTarget"; }
    QString GetDefaultCaption() const override;
    void NameOutputs() override;
    void SimStart() override;
    void Calculate() override;
    int ShowProperties() override;
    PinCountRange InputCountRange() const override { return {0, 0}; }
    PinCountRange OutputCountRange() const override { return {1, 1}; }

    // The source linked at the start: the last jump of the same sheet with exactly this name.
    const TBTJump* Source = nullptr;
};

class TBTFPActivate : public TGrundBT {
public:
    TBTFPActivate();
    const char* ClassName() const override { return "TBTFPActivate"; }
    void AfterConstruction() override;
    QString GetDefaultCaption() const override;
    QString GetHint() const override;
    void NameInputs() override;
    void Paint(QPainter& canvas) override;
    void SimStart() override;
    void Calculate() override;
    int ShowProperties() override;
    void SaveToStream(ValueWriter& writer) const override;
    void LoadFromStream(ValueReader& reader) override;
    PinCountRange InputCountRange() const override { return {1, 1}; }
    PinCountRange OutputCountRange() const override { return {0, 0}; }

    // The panel page to show, counted from 1.
    int32_t Page = 1;
    bool PreviousLevel = false;
};

class ClassRegistry;
void registerJumpClasses(ClassRegistry& registry);
