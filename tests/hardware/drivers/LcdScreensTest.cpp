// The LCD's screens: the text of each kind of insert (samples when unlinked, the linked input's
// value and text during a run), the four rendered lines, and the screen and insert records.
#include <gtest/gtest.h>

#include <QLocale>

#include "core/services/TimeTexts.h"
#include "core/stream/ValueStream.h"
#include "hardware/drivers/Lcd.h"
#include "hardware/drivers/LcdScreens.h"
#include "hardware/drivers/LcdTestTools.h"
#include "platform/Clock.h"

namespace {

// German number, time and date formats for one scope, and a wall clock at 5 March 2024 13:07:09.
class FixedFormats {
public:
    // The language defaults to German, which gives the decimal comma and the 05.03.24 date the
    // cases expect. The clock is handed over as a pointer to the member below, so the object has
    // to live in a named variable for as long as inserts are formatted.
    explicit FixedFormats(QLocale::Language language = QLocale::German) {
        SetSystemFormats(SystemFormats::FromLocale(QLocale(language, QLocale::AnyTerritory)));
        clock.SetWall(QDateTime(QDate(2024, 3, 5), QTime(13, 7, 9)));
        SetCurrentClock(&clock);
    }
    // The clock pointer is withdrawn here because the member it points to is destroyed right after
    // this body. The formats go back to those of the system locale, not to whatever was set
    // before, so two of these scopes can't be nested.
    ~FixedFormats() {
        SetCurrentClock(nullptr);
        SetSystemFormats(SystemFormats::FromLocale(QLocale::system()));
    }
    FakeClock clock;
};

// The bar's full block is the character 0xFF, one per filled place.
QString Blocks(int n) {
    return QString(n, QChar(0xFF));
}

}  // namespace

// Runs each row through FormatInsert with one port shared by all rows. An unlinked row must give
// the sample text made from the insert's own settings, and a linked row the value or text of pin
// 3.
TEST(LcdInsert, EachKindFormatsItsValueOrItsSample) {
    // The two texts for high and low stand last because they have defaults, so rows that don't
    // depend on them can leave them out.
    struct Case {
        const char* what;
        int kind;
        int digits, decimals;
        bool sign, zeroFill, flushRight;
        bool linked;
        Extended value;
        const char* text;  // the input's text; for TEXT the insert's own
        QString expected;
        const char* high = "HIGH";
        const char* low = "LOW";
    };
    // Widths: INT with 3 digits and a sign takes four places, so 7 gives " 007" and 1234 leaves
    // the sign place blank before ">>>". FIXED counts digits before the comma, FLOAT counts them
    // in all: 4 digits of 3.14159 give 3,141, cut and not rounded to 3,142. The HEX sample is
    // 99999, five nines, written as 1869F. A bar fills digits * value / 100 places: 25 % of 10 is
    // 2.5, which rounds to the even 2. Without a sign a negative INT becomes 0, while FIXED and
    // EXP only lose the minus.
    const Case cases[] = {
        {"TEXT", kInsertText, 5, 2, true, false, true, false, 0, "[#7]", "[#7]"},
        {"INT 7", kInsertInt, 3, 2, true, true, true, true, 7, "", " 007"},
        {"INT -7", kInsertInt, 3, 2, true, true, true, true, -7, "", "-007"},
        {"INT 1234 overflows", kInsertInt, 3, 2, true, true, true, true, 1234, "", " >>>"},
        {"INT -7 without sign is 0", kInsertInt, 3, 2, false, false, false, true, -7, "", "0"},
        {"INT halves to even: 2.5", kInsertInt, 3, 2, true, false, true, true, 2.5L, "", "   2"},
        {"INT halves to even: 3.5", kInsertInt, 3, 2, true, false, false, true, 3.5L, "", " 4"},
        {"INT sample with sign", kInsertInt, 3, 2, true, false, true, false, 0, "", "-999"},
        {"INT sample without sign", kInsertInt, 4, 2, false, false, true, false, 0, "", "9999"},
        {"INT not a number", kInsertInt, 2, 2, false, false, false, true, NAN, "", ">>"},
        {"FIXED", kInsertFixed, 3, 2, true, false, true, true, 3.14159L, "", "   3,14"},
        {"FIXED zero fill", kInsertFixed, 3, 2, true, true, true, true, 3.5L, "", " 003,50"},
        {"FIXED minus dropped", kInsertFixed, 3, 2, false, false, true, true, -3.14159L, "", "  3,14"},
        {"FIXED sample", kInsertFixed, 2, 1, true, false, false, false, 0, "", "-99,9"},
        {"FLOAT cuts its decimals", kInsertFloat, 4, 2, true, false, true, true, 3.14159L, "", " 3,141"},
        {"FLOAT sample", kInsertFloat, 3, 2, false, false, false, false, 0, "", "99,9"},
        {"EXP sample, system separator", kInsertExp, 3, 2, true, false, true, false, 0, "", "-1,23E+12"},
        {"EXP with a sign place", kInsertExp, 2, 2, true, false, true, true, 0.5L, "", " 5,0E-01"},
        {"EXP minus dropped", kInsertExp, 2, 2, false, false, true, true, -0.5L, "", "5,0E-01"},
        {"HEX 255", kInsertHex, 4, 2, true, false, true, true, 255, "", "00FF"},
        {"HEX -1 is FFFFFFFF", kInsertHex, 4, 2, true, false, true, true, -1, "", ">>>>"},
        {"HEX -1 in eight digits", kInsertHex, 8, 2, true, false, true, true, -1, "", "FFFFFFFF"},
        {"HEX sample", kInsertHex, 5, 2, true, false, true, false, 0, "", "1869F"},
        {"BOOL 2.5 is low", kInsertBool, 5, 2, true, false, true, true, 2.5L, "", "aus", "an", "aus"},
        {"BOOL above 2.5 is high", kInsertBool, 5, 2, true, false, true, true, 2.51L, "", "an", "an", "aus"},
        {"BOOL sample", kInsertBool, 5, 2, true, false, true, false, 5, "", "LOW"},
        {"BIN 5", kInsertBin, 4, 2, true, false, true, true, 5, "", "0101", "1", "0"},
        {"BIN 16 overflows", kInsertBin, 4, 2, true, false, true, true, 16, "", ">>>>", "1", "0"},
        {"BIN first characters", kInsertBin, 4, 2, true, false, true, true, 2, "", "..#.", "#x", ".y"},
        {"BIN empty texts", kInsertBin, 3, 2, true, false, true, true, 6, "", "110", "", ""},
        {"BIN negative", kInsertBin, 3, 2, true, false, true, true, -1, "", ">>>", "1", "0"},
        {"%BAR 50", kInsertBar, 10, 2, true, false, true, true, 50, "", "     " + Blocks(5)},
        {"%BAR 50 flush left", kInsertBar, 10, 2, true, false, false, true, 50, "", Blocks(5)},
        {"%BAR 25 halves to even", kInsertBar, 10, 2, true, false, false, true, 25, "", Blocks(2)},
        {"%BAR 101", kInsertBar, 10, 2, true, false, true, true, 101, "", ">>>>>>>>>>"},
        {"%BAR below 0", kInsertBar, 4, 2, true, false, true, true, -0.1L, "", ">>>>"},
        {"%BAR sample", kInsertBar, 6, 2, true, false, true, false, 0, "", Blocks(6)},
        {"STRING", kInsertString, 3, 2, true, false, true, true, 0, "Hello", "Hel"},
        {"STRING flush right", kInsertString, 3, 2, true, false, true, true, 0, "Hi", " Hi"},
        {"STRING flush left", kInsertString, 3, 2, true, false, false, true, 0, "Hi", "Hi"},
        {"STRING sample", kInsertString, 5, 2, true, false, true, false, 0, "", "$ABBC"},
        {"TIME", kInsertTime, 5, 2, true, false, true, false, 0, "", "13:07:09"},
        {"DATE", kInsertDate, 5, 2, true, false, true, false, 0, "", "05.03.24"},
        {"unknown kind", 12, 5, 2, true, false, true, false, 0, "", ""},
    };
    // Has to exist before the first FormatInsert: the separators, the time and the date in the
    // expected texts come from it.
    const FixedFormats formats;
    TLCDAnalogPort port;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TInsert ins;
        ins.kind = c.kind;
        // Must match the pin index set below, or the linked rows would read a pin that no row
        // fills.
        ins.input = 3;
        ins.digits = c.digits;
        ins.decimals = c.decimals;
        ins.sign = c.sign;
        ins.zeroFill = c.zeroFill;
        ins.flushRight = c.flushRight;
        ins.highText = QString::fromUtf8(c.high);
        ins.lowText = QString::fromUtf8(c.low);
        // Only TEXT shows the insert's own text; for the other kinds the row's text reaches the
        // insert through the pin alone.
        if (c.kind == kInsertText) ins.text = QString::fromUtf8(c.text);
        // The pin is set on every pass, so nothing is left over from the row before. It is set for
        // unlinked rows too, which shows that the sample ignores it: "BOOL sample" has 5 on the
        // pin and still expects LOW.
        port.pins[3]->value = c.value;
        port.pins[3]->text = QString::fromUtf8(c.text);
        if (c.linked) ins.link = &port;
        EXPECT_EQ(FormatInsert(ins), c.expected);
    }
}

// FormatInsert changes the insert it is given: empty BIN texts are replaced by "1" and "0" in the
// insert itself. As both texts belong to the insert's record, a screen written after formatting
// holds the filled-in texts.
TEST(LcdInsert, BinStoresTheTextsItFilledIn) {
    TInsert ins;
    ins.kind = kInsertBin;
    ins.highText.clear();
    ins.lowText.clear();
    FormatInsert(ins);
    EXPECT_EQ(ins.highText, QStringLiteral("1"));
    EXPECT_EQ(ins.lowText, QStringLiteral("0"));
}

TEST(LcdInsert, CaptionsOfTheKinds) {
    // The position in this list is the kind's number, from 0 for TEXT to 11 for $STRING. The
    // records store that number, so changing the order of the kinds would change the meaning of
    // saved screens. The last two entries are for 12 and -1, numbers just outside the range.
    const QStringList expected = {"TEXT(\"ABC\")", "INT(IN6)",  "FIXED(IN6)", "FLOAT(IN6)", "EXP(IN6)",
                                  "HEX(IN6)",      "BOOL(IN6)", "BIN(IN6)",   "%BAR(IN6)",  "TIME",
                                  "DATE",          "$STRING",   "???",        "???"};
    QStringList captions;
    for (int kind = 0; kind < 13; ++kind) {
        TInsert ins;
        ins.kind = kind;
        ins.input = 6;
        captions << InsertCaption(ins);
    }
    TInsert negative;
    negative.kind = -1;
    captions << InsertCaption(negative);
    EXPECT_EQ(captions, expected);
}

// Lines and columns count from 1, and a rendered line is 50 characters wide. Characters falling
// outside are dropped one by one, and the rest of the text keeps its place.
TEST(LcdScreen, RenderWritesFromTheColumnOnLaterInsertsWinDamagedPlacesLoseTheirCharacters) {
    struct Place {
        int line, column;
        const char* text;
    };
    struct Case {
        const char* what;
        std::vector<Place> inserts;
        std::array<QString, 4> lines;  // without the trailing blanks
    };
    // Column 48 leaves room for columns 48 to 50, hence "ABC". "12345" from column -1 covers
    // columns -1 to 3, so "1" and "2" are lost and "345" starts the line. The extreme 32-bit
    // positions must leave all four lines blank.
    const Case cases[] = {
        {"column 48 keeps three of five", {{1, 48, "ABCDE"}}, {QString(47, u' ') + "ABC", "", "", ""}},
        {"the later insert wins", {{2, 3, "XXXX"}, {2, 4, "ab"}}, {"", "  XabX", "", ""}},
        {"lines 0 and 5 write nothing", {{0, 1, "AAA"}, {5, 1, "BBB"}, {4, 1, "C"}}, {"", "", "", "C"}},
        {"left of column 1 is dropped", {{3, 0, "XYZ"}, {1, -1, "12345"}}, {"345", "", "YZ", ""}},
        {"far outside", {{1, INT32_MIN, "A"}, {1, INT32_MAX, "B"}, {INT32_MIN, 1, "C"}}, {"", "", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TLCDScreen screen;
        // A new screen already holds one default insert with the text "ABC", which would otherwise
        // appear in the rendered lines.
        ClearInserts(screen);
        for (const Place& p : c.inserts) {
            TInsert ins;
            ins.line = p.line;
            ins.column = p.column;
            ins.text = QString::fromLatin1(p.text);
            // The order of insertion matters: of two inserts on the same place, the one further
            // back in the vector is seen.
            screen.inserts.push_back(ins);
        }
        RenderInserts(screen);
        for (size_t i = 0; i < 4; ++i) {
            ASSERT_EQ(screen.lines[i].size(), 50);
            EXPECT_EQ(screen.lines[i], c.lines[i].leftJustified(50, u' ')) << i;
        }
    }
}

// Pins down the saved form of a screen, then reads it back. A change in field order or in the
// width of a number shows up in the bytes even if writer and reader still agree with each other.
TEST(LcdScreen, ScreenAndInsertRecordsByteForByte) {
    TLCDScreen screen;
    TInsert ins;
    ins.line = 3;
    ins.column = 48;
    ins.kind = kInsertBar;
    // A character outside ASCII is stored as UTF-8 behind a four-byte length, here 2 for the bytes
    // c3 84; the plain "x" below takes the short form with a one-byte length.
    ins.text = QStringLiteral("Ä");
    ins.input = 7;
    // Integers take the smallest form that holds them: 300 is 0x012C and needs two bytes, low byte
    // first, while 48 and -1 fit into one.
    ins.digits = 300;
    ins.decimals = -1;
    ins.sign = false;
    ins.zeroFill = true;
    ins.flushRight = false;
    ins.highText.clear();
    ins.lowText = QStringLiteral("x");
    screen.inserts.push_back(ins);
    ValueWriter w(StreamKind::Memory);
    WriteScreen(w, screen);
    // Count 2; the default insert; then line, column, kind, text, input, digits, decimals, sign,
    // zero fill, flush right, high text, low text.
    const QByteArray expected =
        QByteArray::fromHex("02 02") + DefaultInsertRecord("ABC") +
        QByteArray::fromHex(
            "02 03  02 30  02 08  14 02000000 c384  02 07  03 2c01  02 ff  08 09 08  06 00  06 01 78");
    EXPECT_EQ(w.Data().toHex(), expected.toHex());

    // This screen starts with its own default insert. The count of 2 after reading therefore also
    // shows that ReadScreen replaces the inserts and doesn't append to them, which would give 3.
    TLCDScreen back;
    ValueReader r(w.Data(), StreamKind::Memory, kFormatVersion);
    ReadScreen(r, back);
    // Nothing may be left unread, because in the LCD's record further screens follow directly
    // after this one.
    EXPECT_TRUE(r.AtEnd());
    ASSERT_EQ(back.inserts.size(), 2u);
    const TInsert& b = back.inserts[1];
    EXPECT_EQ(std::tie(b.line, b.column, b.kind, b.text, b.input, b.digits, b.decimals, b.sign, b.zeroFill,
                       b.flushRight, b.highText, b.lowText),
              std::tie(ins.line, ins.column, ins.kind, ins.text, ins.input, ins.digits, ins.decimals,
                       ins.sign, ins.zeroFill, ins.flushRight, ins.highText, ins.lowText));
    // The link is not part of the record; it is a pointer that only has a meaning during a run.
    EXPECT_EQ(b.link, nullptr);
}

TEST(LcdScreen, WideFieldsOfADamagedRecordStayBounded) {
    // Widths read from a file are used as they stand up to a limit; nothing builds a text of
    // a damaged record's size.
    TLCDAnalogPort port;
    // The kinds whose length depends on digits or decimals; TEXT, TIME and DATE don't use them.
    for (const int kind : {kInsertInt, kInsertFixed, kInsertFloat, kInsertExp, kInsertHex, kInsertBin,
                           kInsertBar, kInsertString}) {
        for (const int32_t digits : {INT32_MAX, INT32_MIN, -1, 0}) {
            SCOPED_TRACE(kind);
            TInsert ins;
            ins.kind = kind;
            ins.digits = digits;
            ins.decimals = digits;
            // Both paths are tried, the sample and the linked value. The casts give the two
            // pointers one type, without which the braced list could not be deduced.
            for (const TIOPort* link :
                 {static_cast<const TIOPort*>(nullptr), static_cast<const TIOPort*>(&port)}) {
                ins.link = link;
                // Digits and decimals held to 255 each, with a sign and a separator.
                EXPECT_LE(FormatInsert(ins).size(), 2 * 255 + 2);
            }
        }
    }
    // An input number beyond the port's pins shows the sample.
    TInsert ins;
    ins.kind = kInsertInt;
    ins.digits = 2;
    ins.input = 99;
    ins.link = &port;
    // The 99 comes from the two digits of the sample, with the minus of the default sign setting,
    // and not from the input number.
    EXPECT_EQ(FormatInsert(ins), QStringLiteral("-99"));
}
