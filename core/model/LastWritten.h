#pragma once
// The value a component wrote last, for outputs written only when what they show changes.
// Take answers whether `value` differs from it, and remembers it when it does. A class that
// must write in its first step starts from (or sets at its start) a value its inputs never give.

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
