/*
 * Converts long doubles to and from two little-endian layouts, of ten and six bytes. Both encoders
 * split a finite magnitude with frexp, rebias its exponent and add the sign last; the decoders
 * rebuild the integer mantissa and scale it with ldexp. No state is shared, and a decoder's caller
 * must supply all ten or six bytes.
 */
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
        // For 1.0, frexp gives 0.5 and e = 1, so the biased exponent is 16383.
        int biased = e - 1 + 16383;          // value = 1.xxx * 2^(e-1)
        if (biased <= 0) {
            // Denormal: exponent field 0, value = mantissa * 2^(-16382-63).
            mantissa = static_cast<uint64_t>(std::ldexp(a, 16382 + 63));
            exponent = 0;
        } else {
            // Exact, as the significand has 64 bits; 0.5 becomes 2^63, which sets the explicit
            // integer bit.
            mantissa = static_cast<uint64_t>(std::ldexp(frac, 64));
            exponent = static_cast<uint16_t>(biased);
        }
    }
    for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(mantissa >> (8 * i));
    // Done after the branches, so negative zero and infinity keep their sign too.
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
        // Field 0 uses the scale of field 1, so denormals join the normals without a gap.
        v = std::ldexp(static_cast<Extended>(mantissa), -16382 - 63);
    } else {
        v = std::ldexp(static_cast<Extended>(mantissa), exponent - 16383 - 63);
    }
    return negative ? -v : v;
}

}  // namespace ext80

namespace real6 {

std::array<uint8_t, 6> encode(Extended v) {
    std::array<uint8_t, 6> out{};
    if (std::isnan(v) || v == 0) return out;
    const bool negative = std::signbit(v);
    int exponent = 0;
    uint64_t mantissa = 0;  // 40 bits with the leading 1
    if (std::isinf(v)) {
        exponent = 255;
        mantissa = (uint64_t(1) << 40) - 1;
    } else {
        int e = 0;
        const Extended frac = std::frexp(std::fabs(v), &e);  // |v| = frac * 2^e, frac in [0.5, 1)
        // Scaling by a power of two is exact; the default rounding mode rounds ties to even.
        mantissa = static_cast<uint64_t>(std::nearbyint(std::ldexp(frac, 40)));
        // Rounding up can carry into bit 40; halving the mantissa and raising e keeps the value.
        if (mantissa == (uint64_t(1) << 40)) {
            mantissa >>= 1;
            ++e;
        }
        exponent = e + 128;
        // Still all zero bytes here, so an underflow leaves no sign either.
        if (exponent < 1) return out;
        if (exponent > 255) {
            exponent = 255;
            mantissa = (uint64_t(1) << 40) - 1;
        }
    }
    out[0] = static_cast<uint8_t>(exponent);
    // Dropping the implied leading 1 frees bit 39 for the sign.
    const uint64_t fraction = mantissa & ((uint64_t(1) << 39) - 1);
    for (int i = 0; i < 5; ++i) out[size_t(i) + 1] = static_cast<uint8_t>(fraction >> (8 * i));
    if (negative) out[5] |= 0x80;
    return out;
}

Extended decode(const uint8_t* b) {
    if (b[0] == 0) return 0.0L;
    uint64_t fraction = 0;
    for (int i = 5; i >= 1; --i) fraction = (fraction << 8) | b[i];
    // Removes the sign bit that came in with byte 5.
    fraction &= (uint64_t(1) << 39) - 1;
    // Byte 0 = 129 with fraction 0 gives 2^39 * 2^-39 = 1.0.
    const Extended magnitude =
        std::ldexp(static_cast<Extended>(fraction | (uint64_t(1) << 39)), int(b[0]) - 129 - 39);
    return (b[5] & 0x80) ? -magnitude : magnitude;
}

}  // namespace real6
