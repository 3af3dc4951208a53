/*
 * Turns loosely written text into numbers and numbers into display text, with neither direction
 * depending on the process locale. TextToFloat looks for a number anywhere in the text, while
 * LeadingDecimal requires it at the very start; both cut out a piece and pass it to ParseDecimal.
 * FloatToText assembles its result from decimal digits and writes a comma, which TextToFloat
 * accepts but LeadingDecimal stops at: "3,5" gives 3.5 in the one and 3 in the other.
 */
#include "core/services/Conversions.h"

#include <locale.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// "$" followed by one or more hexadecimal digits whose value fits in 32 bits, read as a
// signed 32-bit integer ("$FFFFFFFF" is -1).
bool HexToInt32(const QString& digits, int32_t& out) {
    if (digits.isEmpty()) return false;
    uint64_t v = 0;
    for (QChar c : digits) {
        // isDigit also accepts digits of other scripts, so the ASCII limit must hold before '0' is
        // subtracted.
        const int d = c.isDigit() && c.unicode() < 128 ? c.unicode() - '0'
                      : (c >= u'A' && c <= u'F')       ? c.unicode() - 'A' + 10
                      : (c >= u'a' && c <= u'f')       ? c.unicode() - 'a' + 10
                                                       : -1;
        if (d < 0) return false;
        v = v * 16 + uint64_t(d);
        // Checking after each digit keeps v below 2^36, so even a very long text cannot wrap
        // around.
        if (v > 0xFFFFFFFFu) return false;
    }
    out = int32_t(uint32_t(v));
    return true;
}

bool IsAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

bool IsNumberChar(QChar c) {
    return IsAsciiDigit(c) || c == u'+' || c == u'-' || c == u'.' || c == u'E' || c == u'e';
}

// Reads the longest well-formed decimal real at the start of `piece`, independent of the
// process locale; overflow gives an infinity, underflow 0.
Extended ParseDecimal(const std::string& piece) {
    // Plain strtold would stop at the point under a locale with a decimal comma. The locale object
    // is created once and reused.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return strtold_l(piece.c_str(), nullptr, cLocale);
}

}  // namespace

Extended TextToFloat(const QString& text) {
    if (!text.isEmpty() && text.front() == u'$') {
        int32_t v = 0;
        // A "$" text that fails here falls through to the decimal scan, so "$12G" gives 12.
        if (HexToInt32(text.mid(1), v)) return Extended(v);
    }
    QString s = text;
    s.replace(u',', u'.');
    s.remove(u' ');

    qsizetype first = 0;
    while (first < s.size() && !IsAsciiDigit(s[first])) ++first;
    if (first == s.size()) return 0;

    // A point just before the first digit belongs to the number (".5", "-.5").
    qsizetype start = first;
    if (start > 0 && s[start - 1] == u'.') --start;
    // The run may hold more than one number; parsing stops where the first ends, so "12-5" gives
    // 12.
    qsizetype end = first;
    while (end < s.size() && IsNumberChar(s[end])) ++end;

    const Extended v = ParseDecimal(s.mid(start, end - start).toStdString());
    // The piece starts after any sign, so the minus is applied here: in "-.5" start is 1 and the
    // piece is ".5".
    return start > 0 && s[start - 1] == u'-' ? -v : v;
}

Extended LeadingDecimal(const QString& text) {
    qsizetype end = 0;
    const auto digitsFrom = [&text](qsizetype at) {
        while (at < text.size() && IsAsciiDigit(text[at])) ++at;
        return at;
    };
    if (end < text.size() && (text[end] == u'+' || text[end] == u'-')) ++end;
    const qsizetype intStart = end;
    end = digitsFrom(end);
    bool digits = end > intStart;
    if (end < text.size() && text[end] == u'.') {
        const qsizetype fracEnd = digitsFrom(end + 1);
        // A point alone is no number, so "." gives 0, while "5." and ".5" both count.
        digits = digits || fracEnd > end + 1;
        end = fracEnd;
    }
    if (!digits) return 0;
    if (end < text.size() && (text[end] == u'e' || text[end] == u'E')) {
        // The exponent is scanned ahead and joins the number only if it has a digit: "2em" gives
        // 2, "2e-3m" gives 0.002.
        qsizetype at = end + 1;
        if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) ++at;
        const qsizetype expEnd = digitsFrom(at);
        if (expEnd > at) end = expEnd;
    }
    return ParseDecimal(text.left(end).toStdString());
}

QString FloatToText(Extended value) {
    constexpr int kPrecision = 8;
    if (std::isnan(value)) return QStringLiteral("NAN");
    if (std::isinf(value)) return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (value == 0) return QStringLiteral("0");

    // The 18 significant digits the extended format carries, then rounded half up to the
    // precision, as the general format does it.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17Le", std::fabs(value));
    std::string digits;
    // Collecting digits alone drops whichever decimal separator the locale made snprintf write.
    for (const char* p = buf; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') digits += *p;
    int exponent = std::atoi(std::strchr(buf, 'e') + 1) + 1;  // value = 0.d1d2... * 10^exponent
    // The ninth digit decides: 123456789 becomes 12345679 with exponent 9 and ends up as
    // "1,2345679E+0008".
    const bool roundUp = digits[kPrecision] >= '5';
    digits.resize(kPrecision);
    if (roundUp) {
        int i = kPrecision - 1;
        while (i >= 0 && digits[i] == '9') digits[i--] = '0';
        if (i >= 0) {
            ++digits[i];
        } else {
            // All eight digits were 9: 99999999.9 has become 00000000, which turns into 10000000
            // while the exponent goes from 8 to 9.
            digits.insert(digits.begin(), '1');
            digits.pop_back();
            ++exponent;
        }
    }
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    const int n = int(digits.size());

    // Appended piece by piece: concatenated temporaries make GCC 12 at -O3 warn of overlapping
    // copies that cannot happen.
    std::string out = value < 0 ? "-" : "";
    // Exponents from -4 to 8 are written plainly: 0.00001234 has -4 and gives "0,00001234", while
    // 0.000001234 has -5 and gives "1,234E-0006".
    if (exponent > kPrecision || exponent < -4) {
        out += digits[0];
        if (n > 1) out.append(1, '.').append(digits, 1);
        const int e = exponent - 1;
        std::snprintf(buf, sizeof buf, "E%c%04d", e < 0 ? '-' : '+', std::abs(e));
        out += buf;
    } else if (exponent <= 0) {
        out.append("0.").append(size_t(-exponent), '0').append(digits);
    } else if (exponent >= n) {
        out.append(digits).append(size_t(exponent - n), '0');
    } else {
        // For 12.5 the digits are 125 and the exponent is 2, so the point goes after "12".
        out.append(digits, 0, size_t(exponent)).append(1, '.').append(digits, size_t(exponent));
    }
    QString text = QString::fromLatin1(out.data(), qsizetype(out.size()));
    const qsizetype point = text.indexOf(u'.');
    if (point >= 0) text[point] = u',';
    return text;
}

Extended TextToValue(const QString& text) {
    if (text.toUpper().contains(QStringLiteral("TRUE"))) return 5;
    return TextToFloat(text);
}

uint16_t hexToWord(const QString& text) {
    uint16_t word = 0;
    const qsizetype first = std::max<qsizetype>(0, text.size() - 4);
    for (qsizetype i = first; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        uint16_t digit = 0;
        if (c >= u'0' && c <= u'9')
            digit = uint16_t(c - u'0');
        else if (c >= u'A' && c <= u'F')
            digit = uint16_t(c - u'A' + 10);
        else if (c >= u'a' && c <= u'f')
            digit = uint16_t(c - u'a' + 10);
        // A character that is no hexadecimal digit still shifts the word, so the others keep their
        // places: "12G4" runs through $1, $12, $120 and $1204.
        word = uint16_t((word << 4) | digit);
    }
    return word;
}
