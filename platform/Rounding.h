#pragma once
// Rounding as the circuit semantics need it: halves go to the even neighbour.
#include <cmath>
#include <cstdint>

#include "platform/Extended.h"

// Nearest integer, ties to even (the default floating-point rounding mode).
inline Extended RoundHalfEven(Extended v) { return std::nearbyint(v); }

// Round half-even into a 64-bit integer; NaN gives 0 and out-of-range values saturate,
// so a damaged value never becomes undefined behaviour.
inline int64_t RoundToInt64(Extended v) {
    if (std::isnan(v)) return 0;
    const Extended r = std::nearbyint(v);
    if (r >= 9223372036854775807.0L) return INT64_MAX;
    if (r <= -9223372036854775808.0L) return INT64_MIN;
    return static_cast<int64_t>(r);
}

inline int32_t RoundToInt(Extended v) {
    const int64_t r = RoundToInt64(v);
    if (r > INT32_MAX) return INT32_MAX;
    if (r < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(r);
}

// Drop the fraction toward zero.
inline Extended Trunc(Extended v) { return std::trunc(v); }
