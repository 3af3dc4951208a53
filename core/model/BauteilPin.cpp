#include "core/model/BauteilPin.h"

#include "core/services/Conversions.h"

void TBauteilPin::SetName(const QString& name) {
    name_ = name.left(kMaxNameLength);
    IsText = name_.startsWith(QLatin1Char('$'));
}

void TBauteilPin::SetPinText(const QString& text) {
    text_ = text;
    Value = TextToValue(text);
    TextValue = Value;
}
