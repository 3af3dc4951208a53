/*
 * Checks the parser that turns a text of quoted strings, decimal numbers and "$" hexadecimal items
 * into bytes, and the colour picker that keeps sixteen custom colours in a settings file. The byte
 * tests go through Parse, which supplies a prefilled buffer and hands the result back as a
 * QByteArray. The picker tests replace the dialog with a scripted FakeChooser and point AppFolder
 * at a temporary folder, so pickColour reads and writes Settings/Colors.dat there. The fixture
 * sets up both before each test and takes them back afterwards.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/services/props/ByteSequence.h"
#include "core/services/props/ColourDialog.h"
#include "platform/AppPaths.h"

namespace {

// The 0xEE fill makes the terminator check meaningful: a zero found at buffer[n] must have been
// written by the parser. The length comes from the returned count and not from the terminator, so
// zero bytes inside a sequence, as "$" gives, stay in the result. The buffer needs room for one
// byte beyond the longest sequence.
QByteArray Parse(const QString& text, int* count = nullptr) {
    ByteSequenceBuffer buffer;
    buffer.fill(0xEE);
    const int n = parseByteSequence(text, buffer);
    if (count) *count = n;
    EXPECT_EQ(buffer[size_t(n)], 0) << "terminator after " << n << " bytes";
    return QByteArray(reinterpret_cast<const char*>(buffer.data()), n);
}

TEST(ByteSequence, Texts) {
    const struct {
        QString text;
        QByteArray bytes;
    } cases[] = {
        {QStringLiteral("\"AB\" 13 $0A"), QByteArray::fromHex("41420D0A")},
        {QString(), QByteArray()},
        {QStringLiteral("\"A B\""), QByteArray::fromHex("412042")},
        {QStringLiteral("$"), QByteArray::fromHex("00")},
        {QStringLiteral("abc"), QByteArray::fromHex("00")},
        {QStringLiteral("  13   14 "), QByteArray::fromHex("0D0E")},
        {QStringLiteral("\"unterminated"), QByteArray("unterminated")},
        {QStringLiteral("\"\""), QByteArray()},
        {QStringLiteral("$1F $0x41 $FFF $f"), QByteArray::fromHex("1F04FF0F")},
        {QStringLiteral("127 300 1a2 255 256"), QByteArray::fromHex("7F000CFF00")},
        {QStringLiteral("65\"B\"$43"), QByteArray::fromHex("00")},    // one item up to the blank
        {QStringLiteral("1 \"x\"2"), QByteArray::fromHex("017802")},  // an item starts right after a quote
        {QStringLiteral("\"€ä\""), QByteArray::fromHex("80E4")},      // Windows-1252
        {QStringLiteral("\"\u4E2D\""), QByteArray("?")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Parse(c.text).toHex(' '), c.bytes.toHex(' ')) << c.text.toStdString();
}

TEST(ByteSequence, OverlongTextsStayInTheBuffer) {
    // Texts from project files are not limited to the dialogs' 200 characters.
    int count = 0;
    const QByteArray quoted = Parse(u'"' + QString(1000, u'x') + u'"', &count);
    EXPECT_EQ(count, kMaxSequenceBytes);
    EXPECT_EQ(quoted, QByteArray(kMaxSequenceBytes, 'x'));

    QString items;
    // Item i has the value i % 256, so byte 255 must be 255. This shows that the items are kept in
    // order from the start and the surplus is dropped at the end.
    for (int i = 0; i < 400; ++i) items += QStringLiteral("%1 ").arg(i % 256);
    const QByteArray numbers = Parse(items, &count);
    EXPECT_EQ(count, kMaxSequenceBytes);
    EXPECT_EQ(uint8_t(numbers[255]), 255);
}

TEST(ByteSequence, ItemHelpersAndPreview) {
    EXPECT_EQ(hexTextToByte(QStringLiteral("zz")), 0);
    // Twenty digits exceed even 64 bits; the failed conversion gives 0, as text without a number
    // does.
    EXPECT_EQ(decimalTextToByte(QStringLiteral("99999999999999999999")), 0);
    EXPECT_EQ(decimalTextToByte(QStringLiteral("0255")), 255);
    EXPECT_EQ(highNibble(0xA5), 0x0A);
    EXPECT_EQ(lowNibble(0xA5), 0x05);
    EXPECT_EQ(ByteSequenceHex(QStringLiteral("\"AB\" 13")), QStringLiteral(" 41 42 0D"));
    // The replacement makes 200 items. At three characters each, the preview would need 600, so it
    // is cut at 255, which is 85 whole items.
    EXPECT_EQ(ByteSequenceHex(QString(200, u'1').replace(u'1', QStringLiteral("1 "))).size(), 255);
}

// Records the colours it was shown and answers as scripted.
class FakeChooser final : public ColourChooser {
public:
    bool ok = false;
    TColor answer = 0;
    CustomColours shownCustom{};
    TColor shownColour = 0;
    // Both arguments carry values in and out, so they are recorded before they are overwritten. A
    // cancel returns before either is touched. An OK changes custom slot 0 alone, which lets the
    // test tell new slots from loaded ones in the written file.
    bool Choose(TColor& colour, CustomColours& custom) override {
        shownColour = colour;
        shownCustom = custom;
        if (!ok) return false;
        colour = answer;
        custom[0] = RgbColor(255, 0, 0);
        return true;
    }
};

class ColourPicker : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        saved = AppFolder;
        AppFolder = dir.path() + u'/';
        QDir(dir.path()).mkdir(QStringLiteral("Settings"));
        SetColourChooser(&chooser);
    }
    void TearDown() override {
        // The chooser is a member of the fixture, so it must be unregistered before the fixture is
        // destroyed, or a dangling pointer would stay behind.
        SetColourChooser(nullptr);
        AppFolder = saved;
    }
    QString DatPath() const { return dir.path() + QStringLiteral("/Settings/Colors.dat"); }
    QTemporaryDir dir;
    QString saved;
    FakeChooser chooser;
};

TEST_F(ColourPicker, OkWritesTheCustomColours) {
    chooser.ok = true;
    chooser.answer = RgbColor(1, 2, 3);
    EXPECT_EQ(pickColour(clBtnFace), RgbColor(1, 2, 3));
    // The system colour reaches the chooser as it is, not resolved to its RGB value.
    EXPECT_EQ(chooser.shownColour, clBtnFace);
    EXPECT_EQ(chooser.shownCustom[5], kUnsetCustomColour);  // no file: no custom colours

    QFile file(DatPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // Sixteen lines ending in "\r\n" split at "\n" into 17 parts: each line keeps its "\r" and the
    // last part is empty. Red is written as 0000FF because the hexadecimal number has red in its
    // lowest byte.
    ASSERT_EQ(lines.size(), 17);
    EXPECT_EQ(lines[0], QByteArray("ColorA=0000FF\r"));
    EXPECT_EQ(lines[15], QByteArray("ColorP=FFFFFF\r"));
    EXPECT_TRUE(lines[16].isEmpty());
}

TEST_F(ColourPicker, CancelLeavesTheFileAndReadingIsTolerant) {
    QFile file(DatPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Covers lower-case digits and keys, blanks around "=", and bare "\n" line ends. The value xyz
    // leaves its slot unset, and ColorQ lies beyond the last slot, ColorP.
    const QByteArray stored = "ColorB=00ff80\r\ncolorc = 123456\nColorD=xyz\nColorQ=000000\ngarbage\n";
    file.write(stored);
    file.close();

    chooser.ok = false;
    EXPECT_EQ(pickColour(RgbColor(9, 9, 9)), RgbColor(9, 9, 9));
    EXPECT_EQ(chooser.shownCustom[0], kUnsetCustomColour);
    EXPECT_EQ(chooser.shownCustom[1], 0x00FF80u);
    EXPECT_EQ(chooser.shownCustom[2], 0x123456u);
    EXPECT_EQ(chooser.shownCustom[3], kUnsetCustomColour);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), stored);
}

}  // namespace
