#pragma once
// TBauteilPin: one input or output pin of a component. Pins live in their component's pin
// lists; the fields read in every simulation step come first, so that a step touches one cache
// line of a pin.
#include <QString>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

#include "platform/Extended.h"

class TSegment;
class TBauteilPin;

// Every output pin on one net, in project order. The pins of a net share one list.
using DriverList = std::vector<TBauteilPin*>;

// An 80-bit pin value with its digital level kept beside it. The value changes only by
// assignment, which sets the level in the same call: no writer can leave the two disagreeing,
// and a digital read tests one byte instead of comparing 80-bit numbers.
//
// While a circuit runs, the value a reader reads may also keep its level in a byte of the
// sheet's level array (see PinSource), which every assignment keeps up to date as well. A copy
// is a value of its own and keeps no such byte.
class PinValue {
public:
    PinValue() = default;
    PinValue(Extended x) { *this = x; }  // NOLINT: reads and writes like the number it holds
    PinValue(const PinValue& other) : bits_(other.bits_) {}
    PinValue& operator=(const PinValue& other) {
        bits_ = other.bits_;
        Mirror();
        return *this;
    }
    PinValue& operator=(Extended x) {
        Bits80 b;
        std::memcpy(&b, &x, sizeof b);
        bits_.Mantissa = b.Mantissa;
        bits_.SignExponent = b.SignExponent;
        // One comparison gives both levels. NaN is neither.
        bits_.Level = uint8_t((x >= 2.5L ? kAtLeast : 0) | (x > 2.5L ? kAbove : 0));
        Mirror();
        return *this;
    }
    operator Extended() const {  // NOLINT
        Extended x = 0.0L;
        const Bits80 b{bits_.Mantissa, bits_.SignExponent};
        std::memcpy(&x, &b, sizeof b);
        return x;
    }

    // 5.0 when high, else 0.0, written without the floating-point unit.
    void SetLogic(bool high) {
        bits_.Mantissa = high ? kFiveMantissa : 0;
        bits_.SignExponent = high ? kFiveSignExponent : 0;
        bits_.Level = high ? kAtLeast | kAbove : 0;
        Mirror();
    }
    // The value is at least 2.5: what a digital input reads as high.
    bool High() const { return bits_.Level & kAtLeast; }
    // The value is above 2.5: what the wired OR of several drivers counts as high.
    bool Above() const { return bits_.Level & kAbove; }

    // The byte that keeps High() for the readers of a running circuit, or null.
    uint8_t* MirrorByte() const { return mirror_; }
    void SetMirrorByte(uint8_t* byte) {
        mirror_ = byte;
        Mirror();
    }

private:
    // The x87 layout: 64-bit mantissa with explicit integer bit, then sign and exponent.
    struct Bits80 {
        uint64_t Mantissa;
        uint16_t SignExponent;
    };
    struct Bits {
        uint64_t Mantissa;
        uint16_t SignExponent;
        uint8_t Level;
    };
    static constexpr uint8_t kAtLeast = 1, kAbove = 2;
    // 5.0 = 1.25 * 2^2.
    static constexpr uint64_t kFiveMantissa = 0xA000'0000'0000'0000ull;
    static constexpr uint16_t kFiveSignExponent = 16383 + 2;

    void Mirror() {
        if (mirror_) *mirror_ = bits_.Level & kAtLeast;
    }

    Bits bits_{};
    uint8_t* mirror_ = nullptr;
};

// An input's source: the output pin that drives its net. While a circuit runs the sheet also
// gives it the byte of the sheet's level array that keeps the source's level, so that a digital
// read touches a small array instead of the source pin; assigning a source drops that byte
// again, so a reader never follows a byte that belongs to another pin.
class PinSource {
public:
    PinSource() = default;
    PinSource(TBauteilPin* pin) : pin_(pin) {}  // NOLINT: assigned and read like the pointer
    PinSource(const PinSource& other) : pin_(other.pin_) {}
    PinSource& operator=(const PinSource& other) { return *this = other.pin_; }
    PinSource& operator=(TBauteilPin* pin) {
        pin_ = pin;
        level_ = nullptr;
        return *this;
    }
    operator TBauteilPin*() const { return pin_; }  // NOLINT
    TBauteilPin* operator->() const { return pin_; }

    // The level byte of the source (1 high, 0 low), or null when the source is to be read.
    const uint8_t* Level() const { return level_; }
    void SetLevel(const uint8_t* level) { level_ = level; }

private:
    TBauteilPin* pin_ = nullptr;
    const uint8_t* level_ = nullptr;
};

// Aligned to a cache line: the fields a step reads or writes lie in the pin's first line.
class alignas(64) TBauteilPin {
public:
    // --- read or written in every step ---
    PinValue Value;
    // Inputs: the output pin that drives the net; null when none does.
    PinSource Source;
    // Outputs: every output on the same net, this one included; null until the nets are built
    // and for a net with one driver (a missing list counts as empty).
    std::shared_ptr<DriverList> Drivers;
    bool Inverted = false;
    // The name starts with "$": the pin carries a text.
    bool IsText = false;
    bool Connected = false;
    // Outputs: what this pin itself drives when its net has several drivers.
    PinValue DriveValue;

    // What a reader of this pin sees: a text pin is read as the number its text gives.
    Extended ReadValue() const { return IsText ? Extended(textValue_) : Extended(Value); }
    bool ReadsHigh() const { return IsText ? textValue_.High() : Value.High(); }

    // While a circuit runs: the byte that keeps ReadsHigh() for the readers of this output,
    // or null to keep none.
    void SetLevelByte(uint8_t* byte);
    const uint8_t* LevelByte() const { return IsText ? textValue_.MirrorByte() : Value.MirrorByte(); }

private:
    // TextToValue of the text, kept so that reading a text source parses nothing.
    PinValue textValue_;

public:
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
