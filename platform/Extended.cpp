#include "platform/Extended.h"

#include <cmath>

namespace ext80 {

std::array<uint8_t, 10> encode(Extended v) {
    std::array<uint8_t, 10> out{};
    uint64_t mantissa = 0;
    uint16_t exponent = 0;
    const bool negative = std::signbit(v);
    if (std::isnan(v)) {
        exponent = 0x7FFF;
        mantissa = 0xC000000000000000ULL;  // the quiet NaN the FPU produces
    } else if (std::isinf(v)) {
        exponent = 0x7FFF;
        mantissa = 0x8000000000000000ULL;
    } else if (v != 0) {
        Extended a = std::fabs(v);
        int e = 0;
        Extended frac = std::frexp(a, &e);  // a = frac * 2^e, frac in [0.5, 1)
        int biased = e - 1 + 16383;          // value = 1.xxx * 2^(e-1)
        if (biased <= 0) {
            // Denormal: exponent field 0, value = mantissa * 2^(-16382-63).
            mantissa = static_cast<uint64_t>(std::ldexp(a, 16382 + 63));
            exponent = 0;
        } else {
            mantissa = static_cast<uint64_t>(std::ldexp(frac, 64));
            exponent = static_cast<uint16_t>(biased);
        }
    }
    for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(mantissa >> (8 * i));
    if (negative) exponent |= 0x8000;
    out[8] = static_cast<uint8_t>(exponent & 0xFF);
    out[9] = static_cast<uint8_t>(exponent >> 8);
    return out;
}

Extended decode(const uint8_t* b) {
    uint64_t mantissa = 0;
    for (int i = 7; i >= 0; --i) mantissa = (mantissa << 8) | b[i];
    const uint16_t se = static_cast<uint16_t>(b[8] | (b[9] << 8));
    const bool negative = (se & 0x8000) != 0;
    const int exponent = se & 0x7FFF;
    Extended v;
    if (exponent == 0x7FFF) {
        // Infinity only with the integer bit set and an empty fraction; all else is NaN.
        const bool inf = mantissa == 0x8000000000000000ULL;
        v = inf ? std::numeric_limits<Extended>::infinity() : std::numeric_limits<Extended>::quiet_NaN();
    } else if (exponent == 0) {
        v = std::ldexp(static_cast<Extended>(mantissa), -16382 - 63);
    } else {
        v = std::ldexp(static_cast<Extended>(mantissa), exponent - 16383 - 63);
    }
    return negative ? -v : v;
}

}  // namespace ext80
