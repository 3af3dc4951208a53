/*
 * Converts the text notation of byte sequences into bytes, and those bytes into a hexadecimal
 * preview. The parser walks the text once and lets the first character of each item choose between
 * the quote loop, the hexadecimal reader and the decimal reader. Nothing reports an error: a
 * malformed item still produces one byte.
 */
#include "core/services/props/ByteSequence.h"

#include "platform/Cp1252.h"

namespace {

int HexDigit(QChar c) {
    if (c >= u'0' && c <= u'9') return c.unicode() - u'0';
    if (c >= u'A' && c <= u'F') return c.unicode() - u'A' + 10;
    if (c >= u'a' && c <= u'f') return c.unicode() - u'a' + 10;
    return -1;
}

}  // namespace

int hexTextToByte(const QString& text) {
    int value = 0, found = 0;
    for (QChar c : text) {
        const int digit = HexDigit(c);
        // Other characters are skipped, not treated as the end of the number, so "0x1F" reads the
        // digits 0 and 1 and gives 1.
        if (digit < 0) continue;
        value = value * 16 + digit;
        if (++found == 2) break;
    }
    return value;
}

int decimalTextToByte(const QString& text) {
    int value = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9') continue;
        value = value * 10 + (c.unicode() - u'0');
        // Testing after each digit also keeps the int from overflowing on long texts; "256" gives
        // 0.
        if (value > 255) return 0;
    }
    return value;
}

int parseByteSequence(const QString& text, ByteSequenceBuffer& buffer) {
    int count = 0;
    // Capping `count` here leaves the last buffer element free for the terminating 0.
    auto store = [&](int byte) {
        if (count < kMaxSequenceBytes) buffer[size_t(count++)] = uint8_t(byte);
    };
    const qsizetype n = text.size();
    qsizetype p = 0;
    while (p < n) {
        const QChar c = text[p];
        if (c == u' ') {
            ++p;
        } else if (c == u'"') {
            for (++p; p < n && text[p] != u'"'; ++p) {
                const int byte = cp1252::fromUnicode(text[p].unicode());
                store(byte < 0 ? '?' : byte);
            }
            ++p;  // the closing quote
        } else {
            // Only a blank ends an item, so a quote inside one opens no quoted text: 13"A" is the
            // single byte 13.
            qsizetype end = text.indexOf(u' ', p);
            if (end < 0) end = n;
            if (c == u'$')
                store(hexTextToByte(text.mid(p + 1, end - p - 1)));
            else
                store(decimalTextToByte(text.mid(p, end - p)));
            p = end;
        }
    }
    buffer[size_t(count)] = 0;
    return count;
}

QString ByteSequenceHex(const QString& text) {
    ByteSequenceBuffer buffer;
    const int count = parseByteSequence(text, buffer);
    QString out;
    for (int i = 0; i < count; ++i)
        out += u' ' + QString::number(buffer[size_t(i)], 16).toUpper().rightJustified(2, u'0');
    // At three characters per byte the cut falls after 85 whole bytes.
    return out.left(255);
}
