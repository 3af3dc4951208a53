#pragma once
// Element records written by hand in tests: bytes, raw little-endian numbers and the sentinel
// that shows a reader took exactly its record.
#include <QByteArray>
#include <cstdint>
#include <initializer_list>

namespace recordbytes {

constexpr uint8_t kSentinel = 0xAB;

inline QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray b;
    for (int v : values) b += char(v);
    return b;
}

inline QByteArray Raw16(int16_t v) {
    return Bytes({v & 0xFF, (v >> 8) & 0xFF});
}

inline QByteArray Raw32(uint32_t v) {
    return Bytes({int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF), int(v >> 24)});
}

// A double given by the bits of its IEEE pattern.
inline QByteArray RawDouble(uint64_t bits) {
    QByteArray b;
    for (int i = 0; i < 8; ++i) b += char((bits >> (8 * i)) & 0xFF);
    return b;
}

// The base record of format 2 (stacking number 5, not transparent) and the additions of
// versions 3 to 39 (page 0 with the size w × h, no hint, not adjustable at run time).
inline QByteArray V2Base() {
    return Bytes({0x02, 0x05, 0x08});
}
inline QByteArray V3Base(int w, int h) {
    return V2Base() + Bytes({0x03, 0xF0, 0xD8}) + Raw16(int16_t(w)) + Raw16(int16_t(h)) +
           Bytes({0x06, 0x00, 0x08});
}

}  // namespace recordbytes
