/*
 * Treats a QString as a string of Windows-1252 bytes, mapping characters to codes and back through
 * cp1252. Compare goes through Code, while UpperCase looks its bytes up in a table. Nothing is
 * kept between calls but that table.
 */
#include "components/analog/TextChars.h"

#include "platform/Cp1252.h"

namespace textchars {

namespace {

// The upper-case byte of every byte of the set.
struct UpperTable {
    unsigned char Upper[256];
    UpperTable() {
        for (int b = 0; b < 256; ++b) Upper[b] = static_cast<unsigned char>(b);
        for (int b = 'a'; b <= 'z'; ++b) Upper[b] = static_cast<unsigned char>(b - 32);
        // à..þ without ÷; ß has no single upper-case character here.
        for (int b = 0xE0; b <= 0xFE; ++b)
            if (b != 0xF7) Upper[b] = static_cast<unsigned char>(b - 32);
        Upper[0x9A] = 0x8A;  // š Š
        Upper[0x9C] = 0x8C;  // œ Œ
        Upper[0x9E] = 0x8E;  // ž Ž
        Upper[0xFF] = 0x9F;  // ÿ Ÿ
    }
};

// Built on the first call and only read afterwards.
const UpperTable& Table() {
    static const UpperTable table;
    return table;
}

}  // namespace

int Code(QChar ch) {
    const int b = cp1252::fromUnicode(ch.unicode());
    return b < 0 ? '?' : b;
}

// Only the low eight bits count: 321 gives 65, so "A".
QString FromCode(int code) {
    return QString(QChar(cp1252::toUnicode(static_cast<uint8_t>(code & 0xFF))));
}

QString AsciiCase(const QString& text, bool upper) {
    QString out = text;
    for (QChar& ch : out) {
        const char16_t u = ch.unicode();
        if (upper && u >= u'a' && u <= u'z') ch = QChar(char16_t(u - 32));
        if (!upper && u >= u'A' && u <= u'Z') ch = QChar(char16_t(u + 32));
    }
    return out;
}

QString UpperCase(const QString& text) {
    QString out = text;
    for (QChar& ch : out) {
        // A character without a byte stays itself here, where Code would make it "?".
        const int b = cp1252::fromUnicode(ch.unicode());
        if (b >= 0) ch = QChar(cp1252::toUnicode(Table().Upper[b]));
    }
    return out;
}

int Compare(const QString& a, const QString& b) {
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        // Two different characters without bytes both count as 63 and so compare equal.
        const int d = Code(a[i]) - Code(b[i]);
        if (d != 0) return d;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

}  // namespace textchars
