/*
 * Keeps a pin's name, text and two values in step. The name decides which value readers see, and
 * only that one is bound to the sheet's level pair, so a rename that changes the kind moves the
 * binding. The change counters of the pin's link types also live here, shared by the whole
 * process.
 */
#include "core/model/BauteilPin.h"

#include "core/services/Conversions.h"

void TBauteilPin::SetName(const QString& name) {
    name_ = name.left(kMaxNameLength);
    const bool text = name_.startsWith(QLatin1Char('$'));
    if (text == IsText) return;
    // Readers now read the other value: its level goes into the byte.
    uint8_t* byte = Value.MirrorByte() ? Value.MirrorByte() : textValue_.MirrorByte();
    IsText = text;
    SetLevelByte(byte);
}

uint64_t PinSource::changes_ = 0;
uint64_t DriverLink::changes_ = 0;
uint64_t StepCopies::changes_ = 0;

void TBauteilPin::SetLevelByte(uint8_t* pair) {
    Value.SetMirrorByte(IsText ? nullptr : pair);
    textValue_.SetMirrorByte(IsText ? pair : nullptr);
}

void TBauteilPin::SetPinText(const QString& text) {
    text_ = text;
    Value = TextToValue(text);
    // Copying the number avoids a second parse; whichever of the two values is bound refreshes the
    // level pair in its assignment.
    textValue_ = Value;
}

void NamePins(std::vector<TBauteilPin>& pins, std::initializer_list<const char*> names) {
    size_t i = 0;
    for (const char* n : names) {
        if (i >= pins.size()) return;
        pins[i++].SetName(QString::fromLatin1(n));
    }
}
