#pragma once
// The text components that own a front-panel element: the text display shows its "$" input in
// a text display element and touches the element only when the text changed.
#include "core/model/GrundBT.h"

class TBTStrDisplay : public TBTFront {
public:
    TBTStrDisplay();
    const char* ClassName() const override { return "TBTStrDisplay"; }
    QString GetDefaultCaption() const override;
    void NameInputs() override;
    void NameOutputs() override {}
    void BindFrontElement(TFP_Element& element) override;
    void Paint(QPainter& canvas) override;
    // The element shows "$String" until the first step.
    void SimStart() override;
    void Calculate() override;
    PinCountRange InputCountRange() const override { return {1, 1}; }
    PinCountRange OutputCountRange() const override { return {0, 0}; }
};

class ClassRegistry;
void registerStringPanelClasses(ClassRegistry& registry);
