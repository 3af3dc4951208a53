/*
 * Turns numbers into display text and stores the format settings in a value stream. FormatNumber
 * clamps the digit counts, lets DecisiveKind pick one kind and passes the value to the helper for
 * that kind. TFormat adds the plus sign, prefix and suffix around the result. The helpers rely on
 * the clamped counts, and most of them answer with ">" marks when a value does not fit.
 */
#include "core/services/props/Format.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/services/FloatText.h"
#include "core/services/Language.h"
#include "core/services/TimeTexts.h"
#include "core/stream/ValueStream.h"

namespace {

// Digit counts come from project files and from drivers; beyond this nothing is displayable
// and a damaged count must not make a field of a billion characters.
constexpr int kMaxDigits = 64;

std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The first vsnprintf only measures the text and the second writes it. A va_list cannot be walked
// twice, hence the copy.
std::string Printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string out(size_t(std::max(n, 0)), '\0');
    std::vsnprintf(out.data(), out.size() + 1, format, args);
    va_end(args);
    return out;
}

QString Marks(int n) {
    return QString(std::max(n, 0), u'>');
}

QString SystemDecimal(QString s) {
    s.replace(u'.', CurrentSystemFormats().decimalSeparator);
    return s;
}

QString Fixed(uint8_t flags, int d, int n, Extended x) {
    // One sign position, d digits, and with decimals also the comma and n digits: d = 3, n = 2
    // gives 7.
    const int w = n == 0 ? d + 1 : d + n + 2;
    // Written as a negated comparison so that NaN counts as negative; the other helpers use the
    // same test.
    const bool negative = !(x >= 0);
    // Infinite and undefined values never fit.
    const std::string printed =
        std::isfinite(x) ? Printf("%*.*Lf", w, n, TiesAway(x, n)) : std::string(size_t(w) + 1, '9');
    if (negative && int(printed.size()) > w) return u'-' + Marks(w - 1);
    // A positive number that reaches into the sign position does not fit either: 1234 with d = 3,
    // n = 2 prints as "1234.00", exactly 7 wide, and becomes a blank and six marks.
    if (x > 0 && (int(printed.size()) > w || printed[0] != ' ')) return u' ' + Marks(w - 1);
    QString s = QString::fromLatin1(printed);
    // printf puts the sign directly before the digits. It moves to the front here so that the
    // blanks behind it can become zeros: "  -5" turns into "-  5" and then "-005".
    for (int i = 1; i < s.size(); ++i) {
        if (s[i] == u'-' || s[i] == u'+') {
            s[0] = s[i];
            s[i] = u' ';
        }
    }
    if (!(flags & fmt::kSuppressZeros)) {
        for (int i = 1; i < s.size(); ++i)
            if (s[i] == u' ') s[i] = u'0';
    } else {
        // The sign walks right through the blanks until it stands before the first digit.
        for (int i = 1; i < s.size(); ++i)
            if (s[i] == u' ') std::swap(s[i - 1], s[i]);
    }
    s.replace(u'.', u',');
    return s;
}

QString Floating(int d, Extended x) {
    const bool negative = !(x >= 0);
    // Values beyond a trillion are marked even if d would have room for them. The marks make the
    // same width, d + 2, as a number that fits.
    if (!std::isfinite(x) || x > 1e12L || x < -1e12L) return (negative ? u'-' : u' ') + Marks(d + 1);
    const std::string s = Printf("%.*Lf", d, TiesAway(x, d));
    const size_t point = s.find('.');
    // With d = 0 the printed text has no point, so the whole text is the integer part.
    const int k = point == std::string::npos ? int(s.size()) : int(point);
    const int integerDigits = k - (s[0] == '-' ? 1 : 0);
    // The integer digits, including a lone leading 0, use up part of d and the rest is left for
    // decimals. With d = 3, 12.38 prints as "12.380", keeps one decimal and gives " 12,3", while
    // 1234 leaves -1 and is marked.
    const int kept = d - integerDigits;
    if (kept < 0) return (negative ? u'-' : u' ') + Marks(d + 1);
    // The decimals beyond `kept` are cut from the text rounded to d decimals, not rounded again.
    QString t = QString::fromLatin1(s.substr(0, size_t(k)));
    if (kept > 0) t += u',' + QString::fromLatin1(s.substr(size_t(k) + 1, size_t(kept)));
    if (!negative) t.prepend(u' ');
    // A blank takes the place of the missing comma, so 123 with d = 3 is as wide as 12,3.
    if (!t.contains(u',')) t += u' ';
    return t;
}

QString Exponential(int d, Extended x) {
    const bool negative = !(x >= 0);
    // One digit stands before the separator, so d digits in all leave d - 1 behind it.
    const int precision = std::max(d - 1, 0);
    QString s;
    if (std::isnan(x))
        s = QStringLiteral("NAN");
    else if (std::isinf(x))
        s = negative ? QStringLiteral("-INF") : QStringLiteral("INF");
    else
        s = SystemDecimal(
            QString::fromLatin1(Printf("%.*LE", precision, TiesAway(x, precision - DecimalExponent(x)))));
    return negative ? s : u' ' + s;
}

QString Hexadecimal(int d, Extended x) {
    // The range test must come before the cast, because converting NaN or an out-of-range value to
    // uint32_t is undefined. A fraction is cut, not rounded: 255.9 gives FF.
    if (!(x >= 0) || x > 4294967295.0L) return Marks(d);
    const QString h = QString::number(uint32_t(std::trunc(x)), 16).toUpper().rightJustified(d, u'0');
    // Padding never shortens the text, so 256 with d = 2 is still "100" here and becomes ">>".
    return h.size() > d ? Marks(d) : h;
}

QString Binary(int d, Extended x) {
    // With x below 2^d and d at most 64, the value fits uint64_t and the shifts below stay under
    // 64. 5 with d = 4 gives "0101".
    if (!(x >= 0) || x >= std::ldexp(Extended(1), d)) return Marks(d);
    const uint64_t v = uint64_t(std::trunc(x));
    QString s(d, u'0');
    for (int i = 0; i < d; ++i)
        if ((v >> i) & 1) s[d - 1 - i] = u'1';
    return s;
}

bool PlusApplies(uint8_t flags) {
    const uint8_t kind = DecisiveKind(flags);
    return kind == fmt::kFixed || kind == fmt::kFloating || kind == fmt::kExponential;
}

}  // namespace

// The order of the list is the priority: with fixed and hexadecimal both set, fixed is returned.
uint8_t DecisiveKind(uint8_t flags) {
    for (uint8_t kind :
         {fmt::kUnformatted, fmt::kExponential, fmt::kFixed, fmt::kFloating, fmt::kHexadecimal, fmt::kBinary})
        if (flags & kind) return kind;
    return 0;
}

QString FormatNumber(uint8_t flags, int32_t digits, int32_t decimals, Extended value) {
    const int d = std::clamp(digits, 0, kMaxDigits);
    const int n = std::clamp(decimals, 0, kMaxDigits);
    if (value == 0) value = 0;  // -0 is not negative
    switch (DecisiveKind(flags)) {
        case fmt::kUnformatted:
            return FloatToStr(value);
        case fmt::kExponential:
            return Exponential(d, value);
        case fmt::kFixed:
            return Fixed(flags, d, n, value);
        case fmt::kFloating:
            return Floating(d, value);
        case fmt::kHexadecimal:
            return Hexadecimal(d, value);
        case fmt::kBinary:
            return Binary(d, value);
        default:
            return QString();
    }
}

// Each match overwrites the one before, so the order of these tests decides which name remains.
QString FormatKindName(uint8_t flags) {
    QString name;
    if (flags & fmt::kFloating) name = Translate(QStringLiteral("Fliesskomma"));
    if (flags & fmt::kFixed) name = Translate(QStringLiteral("Fest"));
    if (flags & fmt::kHexadecimal) name = Translate(QStringLiteral("Hexadezimal"));
    if (flags & fmt::kBinary) name = Translate(QStringLiteral("Binär"));
    if (flags & fmt::kExponential) name = Translate(QStringLiteral("Exponentiell"));
    if (flags & fmt::kUnformatted)
        name = Translate(QStringLiteral("Unformatiert")) + QStringLiteral("/$String");
    return name;
}

QString TFormat::FormatValue(Extended value) const {
    QString s = FormatNumber(Flags, Digits, Decimals, value);
    if (PlusSign && PlusApplies(Flags)) {
        if (Flags & fmt::kSuppressZeros) {
            int first = 0;
            while (first < s.size() && s[first] == u' ') ++first;
            // The plus goes into the last blank before the number, next to its first digit: "
            // 12,50" becomes " +12,50". Without a leading blank there is no room and the text
            // stays as it is.
            if (first > 0 && first < s.size() && s[first] != u'-') s[first - 1] = u'+';
        } else if (s.startsWith(u' ')) {
            s[0] = u'+';
        }
    }
    return Prefix + s + Suffix;
}

QString TFormat::FormatText(const QString& text) const {
    QString s = text;
    if (PlusSign && PlusApplies(Flags) && s.startsWith(u' ')) s[0] = u'+';
    return Prefix + s + Suffix;
}

// The order and types of these values must match ReadFormat, which reads them back one by one.
void TFormat::WriteFormat(ValueWriter& writer) const {
    writer.WriteInteger(1);
    writer.WriteInteger(Digits);
    writer.WriteInteger(Decimals);
    for (int bit = 0; bit < 7; ++bit) writer.WriteBoolean(Flags & (1u << bit));
    writer.WriteBoolean(PlusSign);
    writer.WriteString(Prefix);
    writer.WriteString(Suffix);
}

void TFormat::ReadFormat(ValueReader& reader) {
    reader.ReadInteger();  // record version
    // The counts are stored as read, without a range check; FormatNumber clamps them at each use.
    Digits = reader.ReadInteger();
    Decimals = reader.ReadInteger();
    for (int bit = 0; bit < 7; ++bit) {
        const uint8_t mask = uint8_t(1u << bit);
        Flags = reader.ReadBoolean() ? uint8_t(Flags | mask) : uint8_t(Flags & ~mask);
    }
    PlusSign = reader.ReadBoolean();
    Prefix = reader.ReadString();
    Suffix = reader.ReadString();
}
