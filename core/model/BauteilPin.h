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

// An output's list of the drivers on its net. Every assignment counts in `Changes()`, so that
// what a running sheet derived from the lists (which outputs drive their net alone) is known
// stale once any list was given anew, also by hand. A list is built before it is handed out and
// not changed after.
class DriverLink {
public:
    DriverLink() = default;
    DriverLink(const DriverLink& other) : list_(other.list_) {}
    DriverLink& operator=(const DriverLink& other) { return *this = other.list_; }
    DriverLink& operator=(std::shared_ptr<DriverList> list) {
        list_ = std::move(list);
        ++changes_;
        return *this;
    }
    void reset() { *this = nullptr; }

    DriverList* get() const { return list_.get(); }
    explicit operator bool() const { return bool(list_); }
    DriverList& operator*() const { return *list_; }
    DriverList* operator->() const { return list_.get(); }
    operator const std::shared_ptr<DriverList>&() const { return list_; }  // NOLINT
    friend bool operator==(const DriverLink& a, std::nullptr_t) { return !a.list_; }
    friend bool operator==(const DriverLink& a, const DriverLink& b) { return a.list_ == b.list_; }
    friend bool operator==(const DriverLink& a, const std::shared_ptr<DriverList>& b) { return a.list_ == b; }

    // How many lists this process has handed out.
    static uint64_t Changes() { return changes_; }

private:
    std::shared_ptr<DriverList> list_;
    static uint64_t changes_;
};

// What a running sheet's step table keeps copies of, beyond the sources, pin lists and driver
// lists: a component's answers, a pin's inversion, and that an output's value lives in its level
// pair. `Changes()` counts every change of any of them, also by hand, so that the sheet knows
// its copies stale.
class StepCopies {
public:
    static uint64_t Changes() { return changes_; }

private:
    template <class T>
    friend class CopiedField;
    friend class PinValue;
    static uint64_t changes_;
};

// A field of which a running sheet may keep a copy: read like the value it holds, and every
// assignment counts in StepCopies.
template <class T>
class CopiedField {
public:
    CopiedField() = default;
    CopiedField(T value) : value_(value) {}  // NOLINT: initialised like the value it holds
    CopiedField(const CopiedField& other) : value_(other.value_) {}
    CopiedField& operator=(const CopiedField& other) { return *this = other.value_; }
    CopiedField& operator=(T value) {
        value_ = value;
        ++StepCopies::changes_;
        return *this;
    }
    operator T() const { return value_; }  // NOLINT: read like the value it holds

private:
    T value_{};
};

// An 80-bit pin value with its digital level kept beside it. The value changes only by
// assignment, which sets the level in the same call: no writer can leave the two disagreeing,
// and a digital read tests one byte instead of comparing 80-bit numbers. A digital write stores
// the level alone, marked as a logic value: the 80-bit number, 5.0 or 0.0, is made from it when
// something reads the number.
//
// While a circuit runs, the value a reader reads also keeps its level in a pair of bytes of
// the sheet's level array: the level, then its inverse, so that an inverted input reads its
// byte as it stands. Every assignment keeps the pair up to date. A copy is a value of its own
// and keeps no such bytes.
//
// A logic value with a pair can be kept in its pair alone (KeepInPair): the running sheet then
// sets it by writing the pair, without touching the pin, and every read takes the level from
// the pair. A number written, a value copied in, or the pair given anew ends that, and counts
// in StepCopies.
class PinValue {
public:
    PinValue() = default;
    PinValue(Extended x) { *this = x; }  // NOLINT: reads and writes like the number it holds
    PinValue(const PinValue& other) : bits_(other.Resolved()) {}
    PinValue& operator=(const PinValue& other) {
        const Bits b = other.Resolved();
        LeavePair();
        bits_ = b;
        Mirror();
        return *this;
    }
    PinValue& operator=(Extended x) {
        LeavePair();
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
        if (bits_.Level & kLogic) return High() ? 5.0L : 0.0L;
        Extended x = 0.0L;
        const Bits80 b{bits_.Mantissa, bits_.SignExponent};
        std::memcpy(&x, &b, sizeof b);
        return x;
    }

    // 5.0 when high, else 0.0: the level byte alone.
    void SetLogic(bool high) {
        const uint8_t h = high;
        bits_.Level = uint8_t((bits_.Level & kInPair) | kLogic | h * (kAtLeast | kAbove));
        WritePair(mirror_, h);
    }
    // The pair as Mirror() gives it for a logic value, without its table: the level is known.
    static void WritePair(uint8_t* pair, bool high) {
        pair[0] = high;
        pair[1] = !high;
    }
    // The value is at least 2.5: what a digital input reads as high.
    bool High() const { return bits_.Level & kInPair ? mirror_[0] != 0 : (bits_.Level & kAtLeast) != 0; }
    // The value is above 2.5: what the wired OR of several drivers counts as high.
    bool Above() const { return bits_.Level & kInPair ? mirror_[0] != 0 : (bits_.Level & kAbove) != 0; }

    // From now on the pair alone keeps the level, until a number is written, a value copied in
    // or the pair given anew. Only for a value with a pair that reads as 5.0 or 0.0 (a logic
    // value, or exactly that number); false, and nothing changed, for any other.
    bool KeepInPair() {
        if (mirror_ == bits_.Spare) return false;
        if (!(bits_.Level & kLogic)) {
            const Bits80 low = BitsOf(0.0L), high = BitsOf(5.0L);
            const bool isLow = bits_.Mantissa == low.Mantissa && bits_.SignExponent == low.SignExponent;
            const bool isHigh = bits_.Mantissa == high.Mantissa && bits_.SignExponent == high.SignExponent;
            if (!isLow && !isHigh) return false;
            bits_.Level = uint8_t(kLogic | (isHigh ? kAtLeast | kAbove : 0));
        }
        bits_.Level |= kInPair;
        return true;
    }
    // The value is kept in its pair alone.
    bool InPair() const { return bits_.Level & kInPair; }

    // The pair of bytes that keeps High() and its inverse for the readers of a running
    // circuit, or null.
    uint8_t* MirrorByte() const { return mirror_ == bits_.Spare ? nullptr : mirror_; }
    void SetMirrorByte(uint8_t* pair) {
        LeavePair();
        mirror_ = pair ? pair : bits_.Spare;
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
        // Where the pair goes while the value keeps none: every assignment can store it
        // without asking whether there is a pair. Never read.
        uint8_t Spare[2];
    };
    // kLogic: the value is 5.0 with kAtLeast, else 0.0; Mantissa and SignExponent are not
    // used. kInPair (with kLogic): the level is the pair's first byte, kAtLeast and kAbove
    // are not used.
    static constexpr uint8_t kAtLeast = 1, kAbove = 2, kLogic = 4, kInPair = 8;
    // The pair of bytes for each level byte, written in one store.
    static constexpr uint8_t kPairs[8][2] = {{0, 1}, {1, 0}, {0, 1}, {1, 0}, {0, 1}, {1, 0}, {0, 1}, {1, 0}};

    static Bits80 BitsOf(Extended x) {
        Bits80 b{};
        std::memcpy(&b, &x, sizeof b);
        return b;
    }
    // The bits with a level kept in the pair taken into the level byte.
    Bits Resolved() const {
        Bits b = bits_;
        if (b.Level & kInPair) b.Level = uint8_t(kLogic | (mirror_[0] ? kAtLeast | kAbove : 0));
        return b;
    }
    void LeavePair() {
        if (bits_.Level & kInPair) [[unlikely]] {
            bits_ = Resolved();
            ++StepCopies::changes_;
        }
    }
    void Mirror() {
        static_assert(sizeof kPairs / sizeof kPairs[0] > (kAtLeast | kAbove | kLogic) && kAtLeast == 1);
        std::memcpy(mirror_, kPairs[bits_.Level], 2);
    }

    Bits bits_{};
    // A copy keeps its own spare: the pair belongs to the value that was bound.
    uint8_t* mirror_ = bits_.Spare;
};

// An input's source: the output pin that drives its net. Every assignment counts in
// `Changes()`, so that what a running sheet derived from the sources (the level bytes each
// input reads) is known stale once any source was given anew, also by hand.
class PinSource {
public:
    PinSource() = default;
    PinSource(TBauteilPin* pin) : pin_(pin) {}  // NOLINT: assigned and read like the pointer
    PinSource(const PinSource& other) : pin_(other.pin_) {}
    PinSource& operator=(const PinSource& other) { return *this = other.pin_; }
    PinSource& operator=(TBauteilPin* pin) {
        pin_ = pin;
        ++changes_;
        return *this;
    }
    operator TBauteilPin*() const { return pin_; }  // NOLINT
    TBauteilPin* operator->() const { return pin_; }

    // How many source assignments this process has made.
    static uint64_t Changes() { return changes_; }

private:
    TBauteilPin* pin_ = nullptr;
    static uint64_t changes_;
};

// One slot of a running sheet's table of what the digital inputs of its components read. A
// component's first slot holds `PinSource::Changes()` of the moment the table was made; each
// further slot the byte one input reads: its source's level, or its inverse on an inverted
// input. A component with an input whose source keeps no such byte gets no slots.
union InputLevelSlot {
    uint64_t Changes;
    const uint8_t* Level;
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
    DriverLink Drivers;
    CopiedField<bool> Inverted = false;
    // The name starts with "$": the pin carries a text.
    bool IsText = false;
    bool Connected = false;
    // Outputs: what this pin itself drives when its net has several drivers.
    PinValue DriveValue;

    // What a reader of this pin sees: a text pin is read as the number its text gives.
    Extended ReadValue() const { return IsText ? Extended(textValue_) : Extended(Value); }
    bool ReadsHigh() const { return IsText ? textValue_.High() : Value.High(); }

    // While a circuit runs: the pair of bytes that keeps ReadsHigh() and its inverse for the
    // readers of this output, or null to keep none.
    void SetLevelByte(uint8_t* pair);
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
