#pragma once
// The desktop's colour dialog behind the colour picker.
#include "core/services/props/ColourDialog.h"

class QtColourChooser final : public ColourChooser {
public:
    bool Choose(TColor& colour, CustomColours& custom) override;
};
