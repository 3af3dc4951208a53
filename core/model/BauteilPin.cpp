#include "core/model/BauteilPin.h"

#include "core/services/Conversions.h"

void TBauteilPin::SetName(const QString& name) {
    name_ = name.left(kMaxNameLength);
    IsText = name_.startsWith(QLatin1Char('$'));
}

void TBauteilPin::SetPinText(const QString& text) {
    text_ = text;
    Value = TextToValue(text);
    textValue_ = Value;
}

void NamePins(std::vector<TBauteilPin>& pins, std::initializer_list<const char*> names) {
    size_t i = 0;
    for (const char* n : names) {
        if (i >= pins.size()) return;
        pins[i++].SetName(QString::fromLatin1(n));
    }
}
