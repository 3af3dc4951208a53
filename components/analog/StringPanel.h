#pragma once
// The text components that own a front-panel element: the text display shows its "$" input in
// a text display element and touches the element only when the text changed; the text input
// puts each text the operator accepts in its text input element on its "$" output.
#include <memory>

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

class TBTStrEdit : public TBTFront {
public:
    TBTStrEdit();
    const char* ClassName() const override { return "TBTStrEdit"; }
    QString GetDefaultCaption() const override;
    void NameInputs() override {}
    void NameOutputs() override;
    void Paint(QPainter& canvas) override;
    // Hooks the element's accepted entries and applies the element's text once, so the output
    // carries it from the start. Nothing happens in the steps.
    void SimStart() override;
    PinCountRange InputCountRange() const override { return {0, 0}; }
    PinCountRange OutputCountRange() const override { return {1, 1}; }

private:
    // The element may outlive the component: its handler writes only while this lives.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

class ElementRegistry;
// Names the two classes as owners of the panel's text display and text input kinds, through
// which the sheet's class registry learns them.
void registerStringElementOwners(ElementRegistry& registry);
// The same for the program's element registry, once.
void registerStringElements();
