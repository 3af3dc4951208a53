#pragma once
// The 80-bit extended float that every pin value, stream float and TCP value carries.
#include <array>
#include <cfloat>
#include <cstdint>

using Extended = long double;
static_assert(LDBL_MANT_DIG == 64, "pin values need the x87 80-bit extended format");

namespace ext80 {

// Portable codec of the 10-byte x87 layout: 64-bit mantissa with explicit integer bit,
// then 15-bit exponent (bias 16383) and the sign bit, little-endian. Never copies memory,
// so the bytes stay right whatever the compiler does with padding.
std::array<uint8_t, 10> encode(Extended v);
Extended decode(const uint8_t* bytes);

}  // namespace ext80

namespace real6 {

// The 6-byte real of some component and element records: byte 0 the binary exponent with bias
// 129 (0 means the value 0), bytes 1 to 5 a 39-bit fraction after an implied leading 1, least
// significant byte first, the sign in the top bit of byte 5. Every such value is exact as an
// Extended. Encoding rounds to the nearest 6-byte real (ties to even); magnitudes below 2^-128
// become 0, larger ones than the format holds and the infinities its largest magnitude, and NaN,
// which the format cannot hold, 0.
std::array<uint8_t, 6> encode(Extended v);
Extended decode(const uint8_t* bytes);

}  // namespace real6
