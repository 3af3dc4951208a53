#pragma once
// Byte sequences written as text: quoted text, decimal numbers and "$" hexadecimal numbers
// separated by blanks ("AB" 13 $0A). Serial and TCP interfaces send and recognise them as
// synchronisation strings, prefixes and suffixes.
#include <QString>
#include <array>
#include <cstdint>

// The longest sequence; the buffer holds one more byte for the terminating 0.
constexpr int kMaxSequenceBytes = 256;
using ByteSequenceBuffer = std::array<uint8_t, kMaxSequenceBytes + 1>;

// The edits of byte-sequence texts accept at most this many characters.
constexpr int kByteSequenceTextLimit = 200;

// Fills `buffer` with the bytes of `text` and writes a 0 after the last one (not counted).
// Quoted characters are Windows-1252 bytes ('?' where there is none); an unterminated quote
// runs to the end. Texts from project files can be of any length: bytes beyond
// kMaxSequenceBytes are dropped.
int parseByteSequence(const QString& text, ByteSequenceBuffer& buffer);

// The first two hexadecimal digit characters of the text as a number; 0 without any.
int hexTextToByte(const QString& text);
// The number the decimal digits of the text form when it is at most 255, else 0.
int decimalTextToByte(const QString& text);

constexpr uint8_t highNibble(uint8_t b) {
    return uint8_t(b >> 4);
}
constexpr uint8_t lowNibble(uint8_t b) {
    return uint8_t(b & 0x0F);
}

// Every byte of the sequence as a blank and two upper-case hexadecimal digits, cut to 255
// characters: the preview line of the sequence dialogs.
QString ByteSequenceHex(const QString& text);
