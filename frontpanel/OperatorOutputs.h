#pragma once
// What the components of the operator elements share: a memory of the value they wrote last, so
// that an output is written only when the element's value changed, and the eight bit outputs of
// the digital kinds.
#include <cstdint>

#include "core/model/BauteilPin.h"
#include "core/model/IOBauteil.h"

// The value a component wrote last. Take answers whether `value` differs from it, and remembers
// it when it does.
template <class T>
class LastWritten {
public:
    explicit LastWritten(T initial) : value_(initial) {}
    bool Take(T value) {
        if (value == value_) return false;
        value_ = value;
        return true;
    }
    T Value() const { return value_; }
    void Set(T value) { value_ = value; }

private:
    T value_;
};

// Outputs 0 to 7 named "D7" down to "D0" get bits 7 down to 0 of `n`.
inline void DriveByteOutputs(TIOBauteil& component, int32_t n) {
    for (int k = 0; k < 8; ++k) component.SetOutputBit(7 - k, (n >> k) & 1);
}

// Names outputs 0 to 7 "D7" down to "D0".
inline void NameByteOutputs(TIOBauteil& component) {
    NamePins(component.Outputs, {"D7", "D6", "D5", "D4", "D3", "D2", "D1", "D0"});
}
