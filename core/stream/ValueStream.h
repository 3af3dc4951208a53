#pragma once
// The tagged value encoding of projects, macros, libraries and the copy buffer.
// ValueWriter and ValueReader are the only code that touches stream bytes: every record is
// written and read through them.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <stdexcept>

#include "platform/Extended.h"

class QImage;

// A file stream carries the print-settings trailer and macro page numbers; a memory
// stream (copy buffer, palette part) does not. The bytes cannot tell, so every call site says.
enum class StreamKind { File, Memory };

// The format version this program writes.
constexpr uint8_t kFormatVersion = 42;
// The version passed when the properties of one object are copied onto others: passes every test.
constexpr uint8_t kCopyPropertiesVersion = 255;

// A stream that cannot be read: bad tag, truncated value, length or count out of range.
class StreamError : public std::runtime_error {
public:
    StreamError(const QString& message, qint64 offset);
    const QString& message() const { return message_; }
    qint64 offset() const { return offset_; }

    // The same error, met while reading `object` (its class and place, e.g. "TAnd (object 3 of
    // 5)"), which holds whatever the error named before. The text names the innermost and the
    // outermost object and counts the levels between, so it stays short however deep the
    // objects nest; the offset stays where the error happened.
    StreamError Within(const QString& object) const;

private:
    QString detail_;  // the error itself
    QString inner_, outer_;
    int between_ = 0;
    QString message_;
    qint64 offset_;
};

// Value tags.
namespace tag {
constexpr uint8_t Int8 = 2, Int16 = 3, Int32 = 4, Extended = 5, ShortText = 6, False = 8, True = 9,
                  LongText = 12, Utf16Text = 18, Int64 = 19, Utf8Text = 20, Double = 21;
}

class ValueWriter {
public:
    explicit ValueWriter(StreamKind kind, uint8_t version = kFormatVersion) : kind_(kind), version_(version) {}

    StreamKind Kind() const { return kind_; }
    uint8_t Version() const { return version_; }
    const QByteArray& Data() const { return data_; }
    qint64 Position() const { return data_.size(); }
    // Room for `n` bytes at once: a large stream written again and again (a window's kept
    // copy) does not grow its buffer step by step each time.
    void Reserve(qsizetype n) { data_.reserve(n); }

    // Tagged values.
    void WriteInteger(int32_t v);  // tag 2, 3 or 4, the smallest that holds v
    void WriteInt64(int64_t v);    // as WriteInteger inside the 32-bit range, else tag 19
    void WriteBoolean(bool v);     // tag 9 / 8
    void WriteFloat(Extended v);   // tag 5 + 10 bytes
    void WriteString(const QString& s);  // tag 6 / 12 for 7-bit ASCII, else tag 20 with UTF-8
    // The same bytes as WriteString(QString::fromLatin1(name)), without making a text first:
    // every object of a sheet writes its class name, and a large sheet is written often.
    void WriteName(const char* name);

    // Untagged raw blocks, little-endian.
    void WriteRaw(const void* bytes, qsizetype n);
    void WriteRaw(const QByteArray& bytes) { data_.append(bytes); }
    void WriteRawUInt8(uint8_t v);
    void WriteRawInt16(int16_t v);
    void WriteRawInt32(int32_t v);
    void WriteRawExtended(Extended v);
    void WriteRawDouble(double v);
    // A fixed-size short string: length byte, Windows-1252 bytes, zero fill up to `capacity`
    // characters (the block takes capacity + 1 bytes). Longer texts are cut.
    void WriteRawShortString(const QString& s, int capacity);
    // A picture as a complete BMP file (file header, info header, colour table, pixels), bottom
    // row first: palette pictures keep their colour table, all others get 24 bits per pixel.
    // An empty picture is written as a BMP of 0 x 0 pixels.
    void WriteBitmapFile(const QImage& picture);

private:
    QByteArray data_;
    StreamKind kind_;
    uint8_t version_;
};

class ValueReader {
public:
    ValueReader(QByteArray data, StreamKind kind, uint8_t version)
        : data_(std::move(data)), kind_(kind), version_(version) {}

    StreamKind Kind() const { return kind_; }
    // The format version of the stream (a byte; 255 passes every version test).
    uint8_t Version() const { return version_; }
    qint64 Size() const { return data_.size(); }
    qint64 Position() const { return pos_; }
    qint64 BytesLeft() const { return data_.size() - pos_; }
    bool AtEnd() const { return pos_ >= data_.size(); }
    void Seek(qint64 pos);

    // Tagged values.
    int32_t ReadInteger();   // tags 2, 3, 4
    int64_t ReadInt64();     // tags 2, 3, 4, 19
    bool ReadBoolean();      // one tag byte, true exactly when it is 9
    Extended ReadFloat();    // tag 5, 21, or any integer tag
    QString ReadString();    // tags 6, 12, 18, 20
    uint8_t PeekTag() const;

    // An Integer that counts or places something: outside [min, max] is a read error naming
    // `what`.
    int32_t ReadCount(int32_t min, int32_t max, const char* what);

    // Untagged raw blocks.
    QByteArray ReadRaw(qsizetype n);
    void ReadRaw(void* out, qsizetype n);
    uint8_t ReadRawUInt8();
    int16_t ReadRawInt16();
    int32_t ReadRawInt32();
    Extended ReadRawExtended();
    double ReadRawDouble();
    QString ReadRawShortString(int capacity);
    // A complete BMP file: exactly the bytes its file header counts. Headers that disagree with
    // each other or with the bytes left, a picture of more pixels than PictureSizeAllowed lets
    // through and pixels that do not decode are a read error; a BMP of 0 x 0 pixels gives an
    // empty picture.
    QImage ReadBitmapFile();

    // Raises a StreamError at the current offset.
    [[noreturn]] void Fail(const QString& message) const;

private:
    void Need(qint64 n) const;
    uint8_t Byte() { return static_cast<uint8_t>(data_[pos_++]); }

    QByteArray data_;
    qint64 pos_ = 0;
    StreamKind kind_;
    uint8_t version_;
};
