#pragma once
// The base of the components whose element shows the value of their one unnamed input (meter,
// LED bar, luminous bar): they write the element only when the value changed.
#include "core/model/GrundBT.h"
#include "frontpanel/OperatorOutputs.h"

class TBTValueDisplay : public TBTFront {
public:
    void NameInputs() override { NamePins(Inputs, {""}); }
    void NameOutputs() override {}
    PinCountRange InputCountRange() const override { return {1, 1}; }
    PinCountRange OutputCountRange() const override { return {0, 0}; }

    // The input value written last.
    LastWritten<Extended> LastValue{0};

protected:
    TBTValueDisplay(const char* prefix, const char* elementClass, int helpContext) {
        SetInputCount(1);
        SetOutputCount(0);
        DesignatorPrefix = prefix;
        FrontClassName = elementClass;
        HelpContext = helpContext;
    }
    // The input's value, when it differs from the value written last (which it then becomes).
    bool InputChanged(Extended& value) {
        value = GetInputValue(0);
        return LastValue.Take(value);
    }
};
