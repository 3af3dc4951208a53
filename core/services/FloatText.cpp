/*
 * Turns Extended numbers into text by letting printf produce the digits in scientific notation and
 * then rearranging them. Both formatters first find the decimal exponent, use it to locate the
 * last digit kept, and pass the value through TiesAway so that exact halves round away from zero.
 * FloatToStrF then chooses between fixed and scientific form, while FloatToFileText builds a
 * column of constant width that ignores the system's separator.
 */
#include "core/services/FloatText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/services/TimeTexts.h"

namespace {

// The "L" in the format requires Extended to be long double. The 25 decimals used at most here fit
// the buffer easily.
std::string Scientific(int decimals, Extended x) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*LE", decimals, x);
    return buffer;
}

// True when x lies exactly halfway between two multiples of 10^-q. Writing x = m * 2^t with
// m odd, x * 10^q * 2 is an odd integer exactly when t = -(q + 1) and, for q < 0, 5^-q divides m.
bool IsDecimalTie(Extended x, int q) {
    // Zero has to leave here, because counting the trailing zero bits of m = 0 is undefined.
    if (x == 0 || !std::isfinite(x)) return false;
    int e = 0;
    const Extended fraction = std::frexp(std::fabs(x), &e);
    uint64_t m = uint64_t(std::ldexp(fraction, 64));
    e -= 64;
    const int zeros = __builtin_ctzll(m);
    m >>= zeros;
    e += zeros;
    // 2.5 with q = 0 is 5 * 2^-1, so e is -1 and it is a tie. 25 with q = -1 has e = 0 and 25 is
    // divisible by 5: halfway between 20 and 30.
    if (e != -(q + 1)) return false;
    if (q >= 0) return true;
    uint64_t power = 1;
    for (int i = 0; i < -q; ++i) {
        // A power of five beyond 64 bits cannot divide the nonzero 64-bit m.
        if (power > UINT64_MAX / 5) return false;
        power *= 5;
    }
    return m % power == 0;
}

}  // namespace

int DecimalExponent(Extended x) {
    if (x == 0 || !std::isfinite(x)) return 0;
    // With 25 decimals a value such as 9.9999999 is not rounded up to 1E+01, so its exponent stays
    // 0.
    const std::string s = Scientific(25, std::fabs(x));
    return std::atoi(s.c_str() + s.find('E') + 1);
}

Extended TiesAway(Extended x, int q) {
    if (!IsDecimalTie(x, q)) return x;
    return std::nextafter(x, x > 0 ? Extended(INFINITY) : Extended(-INFINITY));
}

QString FloatToStrF(Extended x, int precision, int digits, int smallestFixedExponent) {
    if (std::isnan(x)) return QStringLiteral("NAN");
    if (std::isinf(x)) return x > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (x == 0) return QStringLiteral("0");
    precision = std::clamp(precision, 1, 18);
    digits = std::clamp(digits, 0, 4);
    const std::string s =
        Scientific(precision - 1, TiesAway(std::fabs(x), precision - 1 - DecimalExponent(x)));
    const size_t e = s.find('E');
    // The exponent is read after rounding: 9.996 with precision 3 prints as 1.00E+01 and comes out
    // as "10".
    const int exponent = std::atoi(s.c_str() + e + 1);
    std::string mantissa = s.substr(0, 1) + (e > 2 ? s.substr(2, e - 2) : std::string());
    while (mantissa.size() > 1 && mantissa.back() == '0') mantissa.pop_back();
    const QString sep = CurrentSystemFormats().decimalSeparator;
    QString out = x < 0 ? QStringLiteral("-") : QString();
    if (exponent >= precision || exponent < smallestFixedExponent) {
        out += QChar(mantissa[0]);
        if (mantissa.size() > 1) out += sep + QString::fromLatin1(mantissa.substr(1));
        out += u'E';
        if (exponent < 0) out += u'-';
        out += QStringLiteral("%1").arg(std::abs(exponent), digits, 10, QChar(u'0'));
    } else if (exponent >= 0) {
        const size_t whole = size_t(exponent) + 1;
        if (mantissa.size() <= whole) {
            // Zeros stripped from the mantissa are put back here: 1200 leaves "12" with four whole
            // digits, so two zeros follow.
            out += QString::fromLatin1(mantissa) + QString(int(whole - mantissa.size()), u'0');
        } else {
            out += QString::fromLatin1(mantissa.substr(0, whole)) + sep +
                   QString::fromLatin1(mantissa.substr(whole));
        }
    } else {
        // 0.00125 has exponent -3, hence two zeros between the separator and "125".
        out += u'0' + sep + QString(-exponent - 1, u'0') + QString::fromLatin1(mantissa);
    }
    return out;
}

QString FloatToStr(Extended value) {
    return FloatToStrF(value, 15, 0);
}

QString FloatToFileText(Extended x) {
    if (std::isnan(x)) return QStringLiteral("Nan").rightJustified(23);
    if (std::isinf(x)) return (x > 0 ? QStringLiteral("+Inf") : QStringLiteral("-Inf")).rightJustified(23);
    // Only a negative number takes the "-": a negative zero is written as zero.
    if (x == 0) x = 0;
    const Extended rounded = TiesAway(x, 14 - DecimalExponent(x));
    const std::string s = Scientific(14, rounded);  // "-1.00000000000000E-01"
    const size_t e = s.find('E');
    const int exponent = std::atoi(s.c_str() + e + 1);
    char tail[16];
    std::snprintf(tail, sizeof tail, "E%c%04d", exponent < 0 ? '-' : '+', std::abs(exponent));
    const std::string mantissa = s.substr(0, e);
    // Sign or blank, 16 mantissa characters and the six of the tail add up to 23.
    return QString::fromLatin1((mantissa[0] == '-' ? mantissa : " " + mantissa) + tail);
}
