/*
 * Turns numbers, booleans and text into one run of bytes and back again. The writer appends to a
 * growing buffer: a tagged value is a tag byte followed by its payload, while a raw block is the
 * payload alone. The reader moves a single position through its data; a tagged read looks at the
 * tag first and then takes the payload that belongs to it. Raw blocks say nothing of their type or
 * size, so they have to be read in the same order and with the same capacities as they were
 * written. A read that cannot be met throws a StreamError carrying the offset, which can be
 * wrapped with object names on its way up.
 */
#include "core/stream/ValueStream.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/Cp1252.h"

StreamError::StreamError(const QString& message, qint64 offset)
    : std::runtime_error(message.toStdString()), detail_(message), message_(message), offset_(offset) {}

// Called once for each enclosing object, from the inside out. An error "bad tag" wrapped with A,
// B, C and then D reads "A: bad tag", "B: A: bad tag", "C: (1 levels between): A: bad tag" and "D:
// (2 levels between): A: bad tag".
StreamError StreamError::Within(const QString& object) const {
    QString text;
    if (inner_.isEmpty())
        text = QStringLiteral("%1: %2").arg(object, detail_);
    else if (outer_.isEmpty())
        text = QStringLiteral("%1: %2: %3").arg(object, inner_, detail_);
    else
        text = QStringLiteral("%1: (%2 levels between): %3: %4").arg(object).arg(between_ + 1).arg(inner_, detail_);
    StreamError e(text, offset_);
    // The constructor took the whole composed text as the detail. The bare error has to be put
    // back, or the next wrapping would repeat the object names.
    e.detail_ = detail_;
    e.inner_ = inner_.isEmpty() ? object : inner_;
    e.outer_ = inner_.isEmpty() ? QString() : object;
    // Counts from the third wrapping on: only then does an earlier outermost object drop out of
    // the text.
    e.between_ = outer_.isEmpty() ? 0 : between_ + 1;
    return e;
}

// ---------------------------------------------------------------- writer

void ValueWriter::WriteRaw(const void* bytes, qsizetype n) {
    data_.append(static_cast<const char*>(bytes), n);
}

void ValueWriter::WriteRawUInt8(uint8_t v) { data_.append(static_cast<char>(v)); }

void ValueWriter::WriteRawInt16(int16_t v) {
    // Shifts work on the unsigned value, so negative numbers split into their two's complement
    // bytes: -2 becomes FE FF.
    const auto u = static_cast<uint16_t>(v);
    const char b[2] = {char(u & 0xFF), char(u >> 8)};
    data_.append(b, 2);
}

void ValueWriter::WriteRawInt32(int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    const char b[4] = {char(u & 0xFF), char((u >> 8) & 0xFF), char((u >> 16) & 0xFF), char(u >> 24)};
    data_.append(b, 4);
}

void ValueWriter::WriteRawExtended(Extended v) {
    const auto b = ext80::encode(v);
    WriteRaw(b.data(), 10);
}

void ValueWriter::WriteRawDouble(double v) {
    uint64_t u = 0;
    std::memcpy(&u, &v, 8);  // the value's own IEEE bits, then stored little-endian below
    char b[8];
    for (int i = 0; i < 8; ++i) b[i] = char((u >> (8 * i)) & 0xFF);
    data_.append(b, 8);
}

// The length must fit its single byte, so `capacity` may be 255 at most. "AB" with a capacity of 4
// is stored as 02 41 42 00 00.
void ValueWriter::WriteRawShortString(const QString& s, int capacity) {
    QByteArray bytes = cp1252::encode(s).left(capacity);
    WriteRawUInt8(static_cast<uint8_t>(bytes.size()));
    bytes.append(QByteArray(capacity - bytes.size(), '\0'));
    data_.append(bytes);
}

void ValueWriter::WriteInteger(int32_t v) {
    // The ranges are signed because the reader extends the sign: 200 does not fit the one-byte
    // form and is written as tag 3 with C8 00.
    if (v >= -128 && v <= 127) {
        WriteRawUInt8(tag::Int8);
        WriteRawUInt8(static_cast<uint8_t>(static_cast<int8_t>(v)));
    } else if (v >= -32768 && v <= 32767) {
        WriteRawUInt8(tag::Int16);
        WriteRawInt16(static_cast<int16_t>(v));
    } else {
        WriteRawUInt8(tag::Int32);
        WriteRawInt32(v);
    }
}

void ValueWriter::WriteInt64(int64_t v) {
    if (v >= INT32_MIN && v <= INT32_MAX) {
        WriteInteger(static_cast<int32_t>(v));
        return;
    }
    WriteRawUInt8(tag::Int64);
    const auto u = static_cast<uint64_t>(v);
    char b[8];
    for (int i = 0; i < 8; ++i) b[i] = char((u >> (8 * i)) & 0xFF);
    data_.append(b, 8);
}

void ValueWriter::WriteBoolean(bool v) { WriteRawUInt8(v ? tag::True : tag::False); }

void ValueWriter::WriteFloat(Extended v) {
    WriteRawUInt8(tag::Extended);
    WriteRawExtended(v);
}

void ValueWriter::WriteName(const char* name) {
    const std::string_view view(name);
    // Only this case can be copied byte for byte. A byte from 0x80 up needs the UTF-8 form, and
    // more than 255 bytes do not fit the one-byte length.
    const bool shortAscii = view.size() <= 255 && std::all_of(view.begin(), view.end(), [](char c) {
                                return uint8_t(c) < 0x80;
                            });
    if (!shortAscii) {
        WriteString(QString::fromLatin1(name));
        return;
    }
    WriteRawUInt8(tag::ShortText);
    WriteRawUInt8(static_cast<uint8_t>(view.size()));
    data_.append(view.data(), qsizetype(view.size()));
}

void ValueWriter::WriteString(const QString& s) {
    bool ascii = true;
    for (QChar c : s)
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    if (!ascii) {
        const QByteArray utf8 = s.toUtf8();
        WriteRawUInt8(tag::Utf8Text);
        // The length counts UTF-8 bytes, not characters: a single "é" is stored with length 2.
        WriteRawInt32(static_cast<int32_t>(utf8.size()));
        data_.append(utf8);
    } else if (s.size() <= 255) {
        // In 7-bit text each character is one byte, so the character count is also the byte count.
        WriteRawUInt8(tag::ShortText);
        WriteRawUInt8(static_cast<uint8_t>(s.size()));
        data_.append(s.toLatin1());
    } else {
        WriteRawUInt8(tag::LongText);
        WriteRawInt32(static_cast<int32_t>(s.size()));
        data_.append(s.toLatin1());
    }
}

// ---------------------------------------------------------------- reader

void ValueReader::Fail(const QString& message) const {
    throw StreamError(QStringLiteral("%1 (offset %2)").arg(message).arg(pos_), pos_);
}

void ValueReader::Need(qint64 n) const {
    // Lengths from the stream are signed, so a negative one is refused here too. Comparing with
    // the bytes left avoids a sum of position and length that could overflow.
    if (n < 0 || n > BytesLeft())
        Fail(QStringLiteral("Unexpected end of stream: %1 bytes needed, %2 left").arg(n).arg(BytesLeft()));
}

void ValueReader::Seek(qint64 pos) {
    // The position just past the last byte is allowed; it is the end of the stream.
    if (pos < 0 || pos > data_.size()) Fail(QStringLiteral("Seek outside the stream"));
    pos_ = pos;
}

uint8_t ValueReader::PeekTag() const {
    Need(1);
    return static_cast<uint8_t>(data_[pos_]);
}

void ValueReader::ReadRaw(void* out, qsizetype n) {
    // Throws before anything is copied or the position moves.
    Need(n);
    std::memcpy(out, data_.constData() + pos_, static_cast<size_t>(n));
    pos_ += n;
}

QByteArray ValueReader::ReadRaw(qsizetype n) {
    Need(n);
    QByteArray b = data_.mid(pos_, n);
    pos_ += n;
    return b;
}

uint8_t ValueReader::ReadRawUInt8() {
    Need(1);
    return Byte();
}

int16_t ValueReader::ReadRawInt16() {
    Need(2);
    // Two statements fix the order of the reads; within one expression the compiler could fetch
    // either byte first.
    const uint16_t lo = Byte();
    const uint16_t hi = Byte();
    return static_cast<int16_t>(lo | (hi << 8));
}

int32_t ValueReader::ReadRawInt32() {
    Need(4);
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= uint32_t(Byte()) << (8 * i);
    return static_cast<int32_t>(u);
}

Extended ValueReader::ReadRawExtended() {
    // The decoder gets a bare pointer without a length, so the ten bytes are checked here.
    Need(10);
    const Extended v = ext80::decode(reinterpret_cast<const uint8_t*>(data_.constData() + pos_));
    pos_ += 10;
    return v;
}

double ValueReader::ReadRawDouble() {
    Need(8);
    uint64_t u = 0;
    for (int i = 0; i < 8; ++i) u |= uint64_t(Byte()) << (8 * i);
    double d;
    std::memcpy(&d, &u, 8);
    return d;
}

QString ValueReader::ReadRawShortString(int capacity) {
    Need(capacity + 1);
    // A length byte above the capacity is cut to it. The position still moves by the full
    // capacity, past the zero fill, so the next value starts in the right place.
    const int len = std::min<int>(Byte(), capacity);
    const QString s = cp1252::decode(data_.constData() + pos_, len);
    pos_ += capacity;
    return s;
}

int32_t ValueReader::ReadInteger() {
    const qint64 start = pos_;
    const uint8_t t = ReadRawUInt8();
    switch (t) {
        case tag::Int8:
            return static_cast<int8_t>(ReadRawUInt8());
        case tag::Int16:
            return ReadRawInt16();
        case tag::Int32:
            return ReadRawInt32();
        default:
            // Back to the tag, so that the error gives the offset where the value begins.
            pos_ = start;
            Fail(QStringLiteral("Integer expected, found tag %1").arg(t));
    }
}

int64_t ValueReader::ReadInt64() {
    // The tag is only peeked at, since ReadInteger reads it again itself. The narrower values
    // widen with their sign.
    if (PeekTag() != tag::Int64) return ReadInteger();
    ++pos_;
    Need(8);
    uint64_t u = 0;
    for (int i = 0; i < 8; ++i) u |= uint64_t(Byte()) << (8 * i);
    return static_cast<int64_t>(u);
}

bool ValueReader::ReadBoolean() {
    // One tag byte and never a payload: anything but "true" reads as false.
    return ReadRawUInt8() == tag::True;
}

Extended ValueReader::ReadFloat() {
    const uint8_t t = PeekTag();
    if (t == tag::Extended) {
        ++pos_;
        return ReadRawExtended();
    }
    if (t == tag::Double) {
        ++pos_;
        return ReadRawDouble();
    }
    // The tag is still unread here: ReadInt64 needs it, and the failure below reports its offset.
    if (t == tag::Int8 || t == tag::Int16 || t == tag::Int32 || t == tag::Int64)
        return static_cast<Extended>(ReadInt64());
    Fail(QStringLiteral("Float expected, found tag %1").arg(t));
}

QString ValueReader::ReadString() {
    const qint64 start = pos_;
    const uint8_t t = ReadRawUInt8();
    switch (t) {
        case tag::ShortText: {
            const int n = ReadRawUInt8();
            Need(n);
            const QString s = cp1252::decode(data_.constData() + pos_, n);
            pos_ += n;
            return s;
        }
        case tag::LongText: {
            const int32_t n = ReadRawInt32();
            Need(n);
            const QString s = cp1252::decode(data_.constData() + pos_, n);
            pos_ += n;
            return s;
        }
        case tag::Utf8Text: {
            const int32_t n = ReadRawInt32();
            Need(n);
            const QString s = QString::fromUtf8(data_.constData() + pos_, n);
            pos_ += n;
            return s;
        }
        case tag::Utf16Text: {
            const int32_t n = ReadRawInt32();
            // `n` counts 16-bit units. It is checked before the string is allocated, and doubled
            // in 64 bits so that it cannot overflow. With 5 bytes left, 3 units exceed 5 / 2 = 2,
            // and asking for 6 bytes throws.
            if (n < 0 || n > BytesLeft() / 2) Need(qint64(n) * 2);
            QString s(n, Qt::Uninitialized);
            for (int32_t i = 0; i < n; ++i) {
                const uint16_t lo = Byte();
                const uint16_t hi = Byte();
                s[i] = QChar(static_cast<char16_t>(lo | (hi << 8)));
            }
            return s;
        }
        default:
            pos_ = start;
            Fail(QStringLiteral("String expected, found tag %1").arg(t));
    }
}

// Both bounds are allowed values. On failure the position returns to the tag, so the offset names
// the number itself and not what follows it.
int32_t ValueReader::ReadCount(int32_t min, int32_t max, const char* what) {
    const qint64 start = pos_;
    const int32_t n = ReadInteger();
    if (n < min || n > max) {
        pos_ = start;
        Fail(QStringLiteral("%1 out of range: %2 (allowed %3 to %4)")
                 .arg(QString::fromLatin1(what))
                 .arg(n)
                 .arg(min)
                 .arg(max));
    }
    return n;
}
