#pragma once
// TBauteilPin: one input or output pin of a component. Pins live inline in their component;
// the fields read in every simulation step come first, so that a read touches one cache line.
#include <QString>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "platform/Extended.h"

class TSegment;
class TBauteilPin;

// Every output pin on one net, in project order. The pins of a net share one list.
using DriverList = std::vector<TBauteilPin*>;

class TBauteilPin {
public:
    // --- read or written in every step ---
    Extended Value = 0;
    // Inputs: the output pin that drives the net; null when none does.
    TBauteilPin* Source = nullptr;
    // Outputs: every output on the same net, this one included; null until the nets are built
    // (a missing list counts as empty).
    std::shared_ptr<DriverList> Drivers;
    bool Inverted = false;
    // The name starts with "$": the pin carries a text.
    bool IsText = false;
    bool Connected = false;
    // Outputs: what this pin itself drives when its net has several drivers.
    Extended DriveValue = 0;
    // TextToValue of Text, kept so that reading a text source parses nothing.
    Extended TextValue = 0;

    // --- used by drawing and editing ---
    int32_t X = 0, Y = 0;  // connection point: the outer end of the pin line
    int32_t StubLength = 40;
    TSegment* Stub = nullptr;

    static constexpr int kMaxNameLength = 10;

    const QString& Name() const { return name_; }
    // Cut to 10 characters; a leading "$" makes the pin a text pin.
    void SetName(const QString& name);

    // Text := text, Value := TextToValue(text).
    void SetPinText(const QString& text);
    const QString& GetPinText() const { return text_; }

    int DriverCount() const { return Drivers ? static_cast<int>(Drivers->size()) : 0; }

private:
    QString name_;
    QString text_;
};

// Gives the pins the names in order; pins beyond the names keep theirs, names beyond the pins
// are not used.
void NamePins(std::vector<TBauteilPin>& pins, std::initializer_list<const char*> names);
