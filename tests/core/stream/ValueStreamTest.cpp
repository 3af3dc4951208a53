#include <gtest/gtest.h>

#include <QImage>
#include <functional>
#include <vector>

#include "core/stream/PictureBudget.h"
#include "core/stream/ValueStream.h"

namespace {
QByteArray Hex(const char* hex) {
    return QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
}

QByteArray Written(const std::function<void(ValueWriter&)>& f) {
    ValueWriter w(StreamKind::Memory);
    f(w);
    return w.Data();
}
}  // namespace

TEST(ValueStream, IntegersTakeTheSmallestTag) {
    const struct {
        int64_t v;
        const char* hex;
    } cases[] = {
        {0, "02 00"},
        {100, "02 64"},
        {-1, "02 FF"},
        {127, "02 7F"},
        {128, "03 80 00"},
        {-128, "02 80"},
        {-129, "03 7F FF"},
        {1000, "03 E8 03"},
        {32767, "03 FF 7F"},
        {32768, "04 00 80 00 00"},
        {-32769, "04 FF 7F FF FF"},
        {100000, "04 A0 86 01 00"},
        {2147483647, "04 FF FF FF 7F"},
        {2147483648LL, "13 00 00 00 80 00 00 00 00"},
        {4294967296LL, "13 00 00 00 00 01 00 00 00"},
        {-2147483649LL, "13 FF FF FF 7F FF FF FF FF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.v);
        const QByteArray bytes = Written([&](ValueWriter& w) { w.WriteInt64(c.v); });
        EXPECT_EQ(bytes.toHex(' ').toUpper(), QByteArray(c.hex));
        ValueReader r(bytes, StreamKind::Memory, 42);
        EXPECT_EQ(r.ReadInt64(), c.v);
        EXPECT_TRUE(r.AtEnd());
        if (c.v >= INT32_MIN && c.v <= INT32_MAX) {
            EXPECT_EQ(Written([&](ValueWriter& w) { w.WriteInteger(int32_t(c.v)); }), bytes);
            ValueReader ri(bytes, StreamKind::Memory, 42);
            EXPECT_EQ(ri.ReadInteger(), c.v);
        } else {
            ValueReader ri(bytes, StreamKind::Memory, 42);
            EXPECT_THROW(ri.ReadInteger(), StreamError);  // tag 19 is no Integer
            EXPECT_EQ(ri.Position(), 0);
        }
    }
}

TEST(ValueStream, StringsPickTheirTagByContentAndLength) {
    const QString s255(255, u'a'), s256(256, u'b'), s300(300, u'a');
    const QString umlaut = QString::fromUtf8("Eingänge");
    EXPECT_EQ(Written([](ValueWriter& w) { w.WriteString("MAIN"); }), Hex("06 04 4D 41 49 4E"));
    EXPECT_EQ(Written([](ValueWriter& w) { w.WriteString(""); }), Hex("06 00"));
    EXPECT_EQ(Written([&](ValueWriter& w) { w.WriteString(s255); }), Hex("06 FF") + s255.toLatin1());
    EXPECT_EQ(Written([&](ValueWriter& w) { w.WriteString(s256); }), Hex("0C 00 01 00 00") + s256.toLatin1());
    EXPECT_EQ(Written([&](ValueWriter& w) { w.WriteString(s300); }), Hex("0C 2C 01 00 00") + s300.toLatin1());
    EXPECT_EQ(Written([&](ValueWriter& w) { w.WriteString(umlaut); }),
              Hex("14 09 00 00 00 45 69 6E 67 C3 A4 6E 67 65"));
    // A long text with one non-ASCII character is UTF-8 whatever its length.
    const QString longUmlaut = s300 + QString::fromUtf8("€");
    const QByteArray lu = Written([&](ValueWriter& w) { w.WriteString(longUmlaut); });
    EXPECT_EQ(lu.left(5), Hex("14 2F 01 00 00"));

    // A class name takes the text's bytes, also at the edges of the short tag and beyond ASCII.
    const QByteArray n255(255, 'a'), n256(256, 'b');
    for (const char* name : {"", "TSegment", n255.constData(), n256.constData(), "Gr\xfc\xdf"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Written([&](ValueWriter& w) { w.WriteName(name); }),
                  Written([&](ValueWriter& w) { w.WriteString(QString::fromLatin1(name)); }));
    }

    for (const QString& s : {QString(), s255, s256, umlaut, longUmlaut}) {
        ValueReader r(Written([&](ValueWriter& w) { w.WriteString(s); }), StreamKind::File, 42);
        EXPECT_EQ(r.ReadString(), s);
        EXPECT_TRUE(r.AtEnd());
    }
}

TEST(ValueStream, ReadsTheTagsOnlyOlderWritersUsed) {
    // tag 18: UTF-16 "Ä€"; tag 21: the double 2.5; tag 6 holds Windows-1252 bytes.
    ValueReader r(Hex("12 02 00 00 00 C4 00 AC 20  15 00 00 00 00 00 00 04 40  06 02 E4 80"),
                  StreamKind::File, 42);
    EXPECT_EQ(r.ReadString(), QString::fromUtf8("Ä€"));
    EXPECT_EQ(r.ReadFloat(), 2.5L);
    EXPECT_EQ(r.ReadString(), QString::fromUtf8("ä€"));
    EXPECT_TRUE(r.AtEnd());
}

TEST(ValueStream, FloatsBooleansAndMixedReads) {
    ValueWriter w(StreamKind::File);
    w.WriteFloat(5.0L);
    w.WriteFloat(0.1L);
    w.WriteBoolean(true);
    w.WriteBoolean(false);
    w.WriteInteger(-7);
    w.WriteInt64(int64_t(1) << 40);
    EXPECT_EQ(w.Data().left(11), Hex("05 00 00 00 00 00 00 00 A0 01 40"));
    ValueReader r(w.Data(), StreamKind::File, 42);
    EXPECT_EQ(r.ReadFloat(), 5.0L);
    EXPECT_EQ(r.ReadFloat(), 0.1L);
    EXPECT_TRUE(r.ReadBoolean());
    EXPECT_FALSE(r.ReadBoolean());
    EXPECT_EQ(r.ReadFloat(), -7.0L);                             // an Integer read as Float
    EXPECT_EQ(r.ReadFloat(), static_cast<Extended>(1LL << 40));  // and a 64-bit one
    EXPECT_TRUE(r.AtEnd());

    // A Boolean consumes exactly its tag byte, whatever the tag: tag 2 reads false.
    ValueReader b(Hex("02 05"), StreamKind::Memory, 42);
    EXPECT_FALSE(b.ReadBoolean());
    EXPECT_EQ(b.Position(), 1);
}

TEST(ValueStream, DamagedStreamsRaiseReadErrors) {
    const struct {
        const char* hex;
        std::function<void(ValueReader&)> read;
    } cases[] = {
        {"", [](ValueReader& r) { r.ReadInteger(); }},
        {"04 01 02", [](ValueReader& r) { r.ReadInteger(); }},                     // truncated payload
        {"06 01 41", [](ValueReader& r) { r.ReadInteger(); }},                     // wrong tag
        {"09", [](ValueReader& r) { r.ReadFloat(); }},                             // Boolean is no Float
        {"05 00 00 00", [](ValueReader& r) { r.ReadFloat(); }},                    // truncated extended
        {"02 05", [](ValueReader& r) { r.ReadString(); }},                         // Integer is no String
        {"06 05 41 42", [](ValueReader& r) { r.ReadString(); }},                   // short text cut off
        {"0C FF FF FF 7F 41", [](ValueReader& r) { r.ReadString(); }},             // huge length
        {"0C FF FF FF FF 41", [](ValueReader& r) { r.ReadString(); }},             // negative length
        {"14 00 00 00 40 41", [](ValueReader& r) { r.ReadString(); }},             // huge UTF-8 length
        {"12 00 00 00 40 41 00", [](ValueReader& r) { r.ReadString(); }},          // huge UTF-16 count
        {"12 FF FF FF FF", [](ValueReader& r) { r.ReadString(); }},                // negative UTF-16 count
        {"04 00 00 00 80", [](ValueReader& r) { r.ReadCount(0, 100, "count"); }},  // absurd count
        {"02 FF", [](ValueReader& r) { r.ReadCount(0, 100, "count"); }},           // negative count
        {"03 00", [](ValueReader& r) { r.ReadRawShortString(10); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hex);
        ValueReader r(Hex(c.hex), StreamKind::File, 42);
        EXPECT_THROW(c.read(r), StreamError);
    }
    ValueReader r(Hex("02 FF"), StreamKind::File, 42);
    try {
        r.ReadCount(0, 10, "input count");
        FAIL();
    } catch (const StreamError& e) {
        EXPECT_TRUE(e.message().contains("input count"));
        EXPECT_EQ(e.offset(), 0);
    }
}

TEST(ValueStream, RawBlocksAreLittleEndianAndShortStringsZeroFilled) {
    ValueWriter w(StreamKind::Memory);
    w.WriteRawInt32(-2);
    w.WriteRawInt16(0x1234);
    w.WriteRawDouble(1.0);
    w.WriteRawShortString(QString::fromUtf8("Grün und mehr"), 5);
    w.WriteRawExtended(-1.0L);
    EXPECT_EQ(w.Data(), Hex("FE FF FF FF 34 12 00 00 00 00 00 00 F0 3F 05 47 72 FC 6E 20 "
                            "00 00 00 00 00 00 00 80 FF BF"));
    ValueReader r(w.Data(), StreamKind::Memory, 42);
    EXPECT_EQ(r.ReadRawInt32(), -2);
    EXPECT_EQ(r.ReadRawInt16(), 0x1234);
    EXPECT_EQ(r.ReadRawDouble(), 1.0);
    EXPECT_EQ(r.ReadRawShortString(5), QString::fromUtf8("Grün "));
    EXPECT_EQ(r.ReadRawExtended(), -1.0L);
    EXPECT_TRUE(r.AtEnd());
}

TEST(ValueStream, EmbeddedBitmapsKeepTheirPaletteAndTakeExactlyTheirFileBytes) {
    QImage indexed(3, 2, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(255, 0, 0), qRgb(0, 128, 0), qRgb(1, 2, 3)});
    const uchar rows[2][3] = {{0, 1, 2}, {2, 2, 1}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) indexed.setPixel(x, y, rows[y][x]);
    QImage mono(9, 1, QImage::Format_Mono);
    mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    mono.fill(0);
    mono.setPixel(8, 0, 1);

    // Another writer's BMP: the small core header, and two bytes more than the pixels need.
    const QByteArray core =
        Hex("42 4D 20 00 00 00 00 00 00 00 1A 00 00 00 0C 00 00 00 01 00 01 00 01 00 18 00"
            "30 20 10 00 EE EE");

    ValueWriter w(StreamKind::Memory);
    w.WriteBitmapFile(indexed);
    const qint64 indexedEnd = w.Position();
    w.WriteBitmapFile(mono);
    w.WriteBitmapFile(QImage());
    w.WriteRaw(core);
    w.WriteRawInt16(0x7A7A);
    // 8 bits with a table of three colours; 1 bit with two; an empty picture is all header.
    EXPECT_EQ(w.Data().mid(28, 2), Hex("08 00"));
    EXPECT_EQ(w.Data().mid(46, 4), Hex("03 00 00 00"));
    EXPECT_EQ(indexedEnd, 14 + 40 + 3 * 4 + 2 * 4);

    ValueReader r(w.Data(), StreamKind::Memory, 42);
    const QImage a = r.ReadBitmapFile();
    const QImage b = r.ReadBitmapFile();
    const QImage empty = r.ReadBitmapFile();
    const QImage c = r.ReadBitmapFile();
    EXPECT_EQ(r.ReadRawInt16(), 0x7A7A);
    EXPECT_TRUE(r.AtEnd());
    ASSERT_EQ(a.format(), QImage::Format_Indexed8);
    EXPECT_EQ(a.colorTable(), indexed.colorTable());
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(a.pixelIndex(x, y), rows[y][x]);
    EXPECT_EQ(b.pixel(8, 0) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(b.pixel(7, 0) & 0xFFFFFF, 0u);
    EXPECT_TRUE(empty.isNull());
    EXPECT_EQ(c.pixel(0, 0) & 0xFFFFFF, 0x102030u);

    // What was read is written again byte for byte.
    ValueWriter again(StreamKind::Memory);
    again.WriteBitmapFile(a);
    EXPECT_EQ(again.Data(), w.Data().left(indexedEnd));

    // A header size no BMP has is refused.
    QByteArray odd = core;
    odd[14] = 20;
    ValueReader bad(odd, StreamKind::Memory, 42);
    EXPECT_THROW(bad.ReadBitmapFile(), StreamError);

    // A file that ends inside the picture says so, whether it ends in the pixels or in the
    // headers; headers that contradict each other say that.
    const auto messageOf = [](const QByteArray& bytes) {
        ValueReader reader(bytes, StreamKind::Memory, 42);
        try {
            reader.ReadBitmapFile();
        } catch (const StreamError& e) {
            return e.message();
        }
        return QStringLiteral("read");
    };
    for (qsizetype cut : {core.size() - 3, qsizetype(27), qsizetype(20), qsizetype(5)})
        EXPECT_TRUE(messageOf(core.left(cut)).startsWith(QStringLiteral("Unexpected end of stream")))
            << cut << ": " << messageOf(core.left(cut)).toStdString();
    QByteArray small = core;
    small[2] = 0x1B;  // file size 27: fewer bytes than header and pixels take
    EXPECT_TRUE(messageOf(small).contains(QStringLiteral("do not agree"))) << messageOf(small).toStdString();

    // A run-length coded picture of a few bytes that declares more pixels than any picture may
    // have is refused by its size, not handed to a decoder that allocates for it.
    const QByteArray huge =
        Hex("42 4D 40 00 00 00 00 00 00 00 3E 00 00 00 28 00 00 00 28 23 00 00 28 23 00 00"
            "01 00 08 00 01 00 00 00 02 00 00 00 00 00 00 00 00 00 00 00 02 00 00 00"
            "00 00 00 00 00 00 00 00 FF FF FF 00 00 01");
    EXPECT_TRUE(messageOf(huge).startsWith(QStringLiteral("Embedded BMP of 9000 x 9000 pixels is too large")))
        << messageOf(huge).toStdString();
}

TEST(ValueStream, AnEmbeddedPictureAsLargeAsTheBoundAllowsIsRead) {
    // 7000 x 7000 pixels of 16 bits (the three colour masks after the header), zeros: within the
    // bound of pixels, and more than a reader's own smaller limit of memory would let through.
    constexpr int kSide = 7000;
    const int offBits = 14 + 40 + 12;
    const qint64 pixelBytes = qint64(kSide) * 2 * kSide;
    QByteArray bmp = Hex("42 4D") + QByteArray(4, '\0') + QByteArray(4, '\0') + Hex("42 00 00 00") +
                     Hex("28 00 00 00 58 1B 00 00 58 1B 00 00 01 00 10 00 03 00 00 00") +
                     QByteArray(4, '\0') + QByteArray(16, '\0') + Hex("00 F8 00 00 E0 07 00 00 1F 00 00 00");
    ASSERT_EQ(bmp.size(), offBits);
    const auto fileSize = uint32_t(offBits + pixelBytes);
    for (int i = 0; i < 4; ++i) bmp[2 + i] = char(fileSize >> (8 * i));
    bmp += QByteArray(qsizetype(pixelBytes), '\0');
    ValueReader r(bmp, StreamKind::Memory, 42);
    const QImage image = r.ReadBitmapFile();
    EXPECT_EQ(image.size(), QSize(kSide, kSide));
    EXPECT_EQ(image.pixel(kSide - 1, kSide - 1) & 0xFFFFFF, 0u);
    EXPECT_TRUE(r.AtEnd());
}

TEST(ValueStream, EmbeddedPicturesTakeTheirPixelsFromTheBudgetOfAllPictures) {
    // Run-length coded pictures of 1000 x 1000 pixels in 64 bytes each (a decoding reserves 4 MB,
    // a picture of 8 bits keeps 1 MB): a project may hold any number of them. With a budget of
    // 6 MiB, a few are read; the next is refused by its size, and the room comes back once the
    // pictures are gone.
    const qint64 saved = SetPictureBudget(qint64(6) << 20);
    QByteArray rle =
        Hex("42 4D 40 00 00 00 00 00 00 00 3E 00 00 00 28 00 00 00 E8 03 00 00 E8 03 00 00"
            "01 00 08 00 01 00 00 00 02 00 00 00 00 00 00 00 00 00 00 00 02 00 00 00"
            "00 00 00 00 00 00 00 00 FF FF FF 00 00 01");
    const auto read = [&rle](QImage& image) {
        ValueReader reader(rle, StreamKind::Memory, 42);
        try {
            image = reader.ReadBitmapFile();
        } catch (const StreamError& e) {
            return e.message();
        }
        return QString();
    };
    {
        std::vector<QImage> held;
        QString refused;
        while (refused.isEmpty() && held.size() < 20) {
            QImage image;
            refused = read(image);
            if (refused.isEmpty()) {
                EXPECT_EQ(image.size(), QSize(1000, 1000));
                held.push_back(image);
            } else {
                EXPECT_TRUE(image.isNull());
            }
        }
        EXPECT_GE(held.size(), 2u);
        EXPECT_TRUE(
            refused.startsWith(QStringLiteral("Embedded BMP of 1000 x 1000 pixels does not fit beside "
                                              "the other pictures")))
            << held.size() << " read, then: " << refused.toStdString();
        EXPECT_LE(PictureBytesInUse(), PictureBudget());
    }
    EXPECT_EQ(PictureBytesInUse(), 0);
    QImage again;
    EXPECT_EQ(read(again), QString());
    EXPECT_EQ(again.size(), QSize(1000, 1000));
    again = QImage();
    SetPictureBudget(saved);
}
