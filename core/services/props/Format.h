#pragma once
// TFormat: the numeric display format that displays, tables, recorders, string components and
// serial senders attach to a value. It turns a number into a text of a fixed width and marks
// values that do not fit with ">" instead of widening the field.
#include <QString>
#include <cstdint>

#include "platform/Extended.h"

class ValueWriter;
class ValueReader;

// Kind flags of a format. Exactly one kind bit is meant to be set; bit 7 has no meaning but
// is kept wherever the flags are stored.
namespace fmt {
constexpr uint8_t kFixed = 0x01;
constexpr uint8_t kSuppressZeros = 0x02;  // leading zeros of the fixed kind are blanks
constexpr uint8_t kFloating = 0x04;
constexpr uint8_t kExponential = 0x08;
constexpr uint8_t kBinary = 0x10;
constexpr uint8_t kHexadecimal = 0x20;
constexpr uint8_t kUnformatted = 0x40;
constexpr uint8_t kKindBits = 0x7D;
}  // namespace fmt

// The number in the given kind; the kind bits are tested in the order unformatted,
// exponential, fixed, floating, hexadecimal, binary and the first one set decides; no kind
// bit gives an empty text. Fixed and floating always write "," as the decimal separator,
// unformatted and exponential the system's. Decimal ties round away from zero.
QString FormatNumber(uint8_t flags, int32_t digits, int32_t decimals, Extended value);

// The kind bit that FormatNumber acts on (0 when none is set).
uint8_t DecisiveKind(uint8_t flags);

// The translated name of the kind set in `flags`, shown as the value of a format row; when
// several kind bits are set the last of floating, fixed, hexadecimal, binary, exponential,
// unformatted wins.
QString FormatKindName(uint8_t flags);

class TFormat {
public:
    TFormat() = default;  // floating, 3 digits, 2 decimals

    // FormatNumber with the plus rule, prefix and suffix.
    QString FormatValue(Extended value) const;
    // Wraps a text that is already formatted: with the plus sign on and a fixed, floating or
    // exponential kind a leading blank becomes "+"; then prefix + text + suffix.
    QString FormatText(const QString& text) const;

    // The stream record: Integer 1, digits, decimals, Booleans for kind bits 0 to 6, plus
    // sign, prefix, suffix. Reading leaves bit 7 of the flags as it was.
    void WriteFormat(ValueWriter& writer) const;
    void ReadFormat(ValueReader& reader);

    uint8_t Flags = fmt::kFloating;
    int32_t Digits = 3;    // fixed: before the comma; floating: in all; others: digits shown
    int32_t Decimals = 2;  // fixed only: after the comma
    QString Prefix;
    QString Suffix;
    bool PlusSign = false;  // positive fixed, floating and exponential values show "+"
};
