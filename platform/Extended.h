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
