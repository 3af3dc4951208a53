#pragma once
// A text field limited to N characters: whatever is assigned is cut to that length, so the
// limit holds however the field is set.
#include <QString>

template <int N>
class ShortString {
public:
    ShortString() = default;
    ShortString(const QString& s) : s_(s.left(N)) {}
    ShortString(const char* s) : ShortString(QString::fromUtf8(s)) {}

    operator const QString&() const { return s_; }
    const QString& str() const { return s_; }
    bool isEmpty() const { return s_.isEmpty(); }

    friend bool operator==(const ShortString& a, const ShortString& b) { return a.s_ == b.s_; }
    friend bool operator==(const ShortString& a, const QString& b) { return a.s_ == b; }

private:
    QString s_;
};
