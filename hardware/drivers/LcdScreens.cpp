/*
 * Turns the inserts of a character display's screen into text, and writes and reads them as
 * records. FormatInsert takes the value of the linked pin, or a sample when there is none, and
 * RenderInserts lays the texts over blank lines. LinkInserts switches between the two sources for
 * a whole set of screens. Reading keeps the field values as they come, so widths, inputs and
 * positions are held to their limits where they are used.
 */
#include "hardware/drivers/LcdScreens.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>

#include "core/services/Conversions.h"
#include "core/services/TimeTexts.h"
#include "core/services/props/Format.h"
#include "core/stream/ValueStream.h"
#include "hardware/framework/IoPorts.h"
#include "platform/Clock.h"
#include "platform/Rounding.h"

namespace {

// A field wider than any line is drawn only in part; a damaged record's width is held to this
// so that nothing builds a text of its size.
constexpr int32_t kMaxFieldWidth = 255;
// The full block of the display's character set.
constexpr char16_t kBlock = 0xFF;
// The smallest insert record: six Integers, three Strings and three Booleans.
constexpr qint64 kMinInsertBytes = 6 * 2 + 3 * 2 + 3;

// Shown in place of a value that does not fit its field; a negative count gives an empty text.
QString Marks(int n) {
    return QString(std::max(n, 0), u'>');
}

// The largest number of n digits as a sample: 3 gives "999". A count of -1, as FLOAT passes for 0
// digits, gives an empty text.
QString Nines(int n) {
    return QString(std::max(n, 0), u'9');
}

QString PadLeft(const QString& s, int width) {
    // A text that is already too long is returned whole, not cut.
    return s.size() >= width ? s : QString(width - s.size(), u' ') + s;
}

// What the insert shows: its pin's value and text during a run, else its sample.
struct InsertInput {
    Extended value = 0.0L;
    QString text;
};

// Null sends the caller to its sample value. The sign is tested before the cast, which would turn
// a negative input into a huge index.
const TPin* LinkedPin(const TInsert& insert) {
    if (!insert.link || insert.input < 0 || size_t(insert.input) >= insert.link->pins.size()) return nullptr;
    return insert.link->pins[size_t(insert.input)].get();
}

// The decimal digits of the rounded value without its sign; empty when it is no finite number.
QString IntegerDigits(Extended rounded) {
    if (!std::isfinite(rounded)) return {};
    char buffer[64];
    // The sign is dropped here because FormatInt puts it in front of the filling zeros itself.
    std::snprintf(buffer, sizeof buffer, "%.0Lf", std::fabs(rounded));
    return QString::fromLatin1(buffer);
}

// With 3 digits and no sign, 42 gives "042" when zeros are filled and "42" when not, and 1000
// gives ">>>".
QString FormatInt(const TInsert& ins, int digits, Extended value) {
    Extended n = RoundHalfEven(value);
    // Without a sign column a negative value shows as 0, not as its amount.
    if (!ins.sign && n < 0) n = 0;
    QString s = IntegerDigits(n);
    if (s.isEmpty() || s.size() > digits)
        s = Marks(digits);
    else if (ins.zeroFill)
        s = QString(digits - s.size(), u'0') + s;
    // A positive number gets a blank here, so the digits do not move when the sign changes; the
    // field is then digits + 1 wide.
    if (ins.sign) s.prepend(n < 0 ? u'-' : u' ');
    return ins.flushRight ? PadLeft(s, ins.sign ? digits + 1 : digits) : s;
}

// FIXED, FLOAT and EXP: the formatter's text trimmed, its minus dropped when no sign is shown.
QString FormatNumeric(const TInsert& ins, uint8_t flags, int digits, int decimals, Extended value,
                      int width) {
    QString s = FormatNumber(flags, digits, decimals, value).trimmed();
    if (!ins.sign && value < 0 && s.startsWith(u'-')) s.remove(0, 1);
    // The width passed in leaves out the sign, which takes one more column when it is shown.
    return ins.flushRight ? PadLeft(s, ins.sign ? width + 1 : width) : s;
}

QString FormatHex(int digits, Extended value) {
    const int64_t n = RoundToInt64(value);
    // A negative number shows its 32-bit two's complement.
    const QString s = n < 0 ? QString::number(uint32_t(n), 16) : QString::number(n, 16);
    if (!std::isfinite(value) || s.size() > digits) return Marks(digits);
    return s.toUpper().rightJustified(digits, u'0');
}

QString FormatBin(TInsert& ins, int digits, Extended value) {
    // Stored in the insert itself, which is why FormatInsert needs a reference it may change. The
    // loop below takes the first character of both texts, so neither may be empty.
    if (ins.highText.isEmpty()) ins.highText = QStringLiteral("1");
    if (ins.lowText.isEmpty()) ins.lowText = QStringLiteral("0");
    const Extended n = RoundHalfEven(value);
    // Written as a negated range so that NaN fails it too. Eight digits take 0 to 255.
    if (!(n >= 0 && n < std::ldexp(Extended(1), digits))) return Marks(digits);
    QString s;
    for (int i = digits - 1; i >= 0; --i) {
        // Shifts bit i down to the units place and tests whether the result is odd. For 5 in 4
        // digits the floors are 0, 1, 2 and 5, which gives 0101 with the default texts.
        const bool one = std::fmod(std::floor(std::ldexp(n, -i)), Extended(2)) != 0;
        s += one ? ins.highText[0] : ins.lowText[0];
    }
    return s;
}

QString FormatBar(const TInsert& ins, int digits, Extended value) {
    // The value is a percentage; NaN fails the negated test and shows marks as well.
    if (!(value >= 0 && value <= 100)) return Marks(digits);
    // A value of 50 in a field of 16 gives 8 blocks.
    const QString s(int(RoundToInt(digits * value / 100)), kBlock);
    return ins.flushRight ? PadLeft(s, digits) : s;
}

QString StringSample(int digits) {
    QString s = QStringLiteral("$");
    // Each letter from B on comes twice: 5 digits build "$ABBCC", which FormatInsert cuts to
    // "$ABBC".
    for (int i = 1; i <= digits; ++i) s += QChar(u'A' + i / 2);
    return s;
}

}  // namespace

const QStringList& InsertKindNames() {
    // The position in this list is the kind number: InsertCaption indexes it by kind and the
    // editor stores the chosen row as the kind.
    static const QStringList kNames = {
        QStringLiteral("TEXT"), QStringLiteral("INT"),  QStringLiteral("FIXED"), QStringLiteral("FLOAT"),
        QStringLiteral("EXP"),  QStringLiteral("HEX"),  QStringLiteral("BOOL"),  QStringLiteral("BIN"),
        QStringLiteral("%BAR"), QStringLiteral("TIME"), QStringLiteral("DATE"),  QStringLiteral("STRING")};
    return kNames;
}

bool InsertUsesInput(int32_t kind) {
    // Unknown kinds count as using an input too, so this is no test for a valid kind.
    return kind != kInsertText && kind != kInsertTime && kind != kInsertDate;
}

// Picks the text by kind, from the linked pin or from a sample chosen mostly to fill the field. It
// may change the insert, see FormatBin.
QString FormatInsert(TInsert& ins) {
    const int digits = std::clamp(ins.digits, 0, kMaxFieldWidth);
    const int decimals = std::clamp(ins.decimals, 0, kMaxFieldWidth);
    const TPin* pin = LinkedPin(ins);
    // The sample value an unlinked insert shows.
    const auto valueOr = [pin](Extended sample) { return pin ? pin->value : sample; };
    const QString minus = ins.sign ? QStringLiteral("-") : QString();
    switch (ins.kind) {
        case kInsertText:
            return ins.text;
        case kInsertInt:
            // For 3 digits with a sign the sample is "-999", which shows the field at its full
            // width.
            return FormatInt(ins, digits, valueOr(TextToFloat(minus + Nines(digits))));
        case kInsertFixed: {
            // With 3 digits and 2 decimals the sample is 999.99, and the width of 3 + 2 + 1 counts
            // the point.
            const Extended sample = TextToFloat(minus + Nines(digits) + u'.' + Nines(decimals));
            return FormatNumeric(ins, fmt::kFixed | (ins.zeroFill ? 0 : fmt::kSuppressZeros), digits,
                                 decimals, valueOr(sample), digits + decimals + 1);
        }
        case kInsertFloat: {
            // For 4 digits the sample is 999.9; the point makes the width digits + 1.
            const Extended sample = TextToFloat(minus + Nines(digits - 1) + QStringLiteral(".9"));
            return FormatNumeric(ins, fmt::kFloating, digits, 0, valueOr(sample), digits + 1);
        }
        case kInsertExp:
            return FormatNumeric(ins, fmt::kExponential, digits, 0, valueOr(-1234567800000.0L), digits + 5);
        case kInsertHex:
            // The sample is a decimal number shown in hex: 2 digits give 99, displayed as 63.
            return FormatHex(digits, valueOr(TextToFloat(Nines(digits))));
        case kInsertBool:
            // A pin at exactly 2.5 still counts as low, and an unlinked insert shows the low text.
            return valueOr(0.0L) > 2.5L ? ins.highText : ins.lowText;
        case kInsertBin:
            return FormatBin(ins, digits, valueOr(0.0L));
        case kInsertBar:
            return FormatBar(ins, digits, valueOr(100.0L));
        case kInsertTime: {
            const SystemFormats& formats = CurrentSystemFormats();
            // The clock is read on each call, so the text is as old as the last rendering.
            return formats.locale.toString(CurrentClock().Now().time(), formats.longTimeFormat);
        }
        case kInsertDate: {
            const SystemFormats& formats = CurrentSystemFormats();
            return formats.locale.toString(CurrentClock().Now().date(), formats.shortDateFormat);
        }
        case kInsertString: {
            // Cut to the field first, then padded, so the result is at most digits characters
            // long.
            const QString s = (pin ? pin->text : StringSample(digits)).left(digits);
            return ins.flushRight ? PadLeft(s, digits) : s;
        }
        default:
            return {};
    }
}

QString InsertCaption(const TInsert& ins) {
    // Has to come first, because the default case below indexes the name list by kind. An INT on
    // input 3 reads "INT(IN3)".
    if (ins.kind < 0 || ins.kind >= kInsertKindCount) return QStringLiteral("???");
    switch (ins.kind) {
        case kInsertText:
            return QStringLiteral("TEXT(\"") + ins.text + QStringLiteral("\")");
        case kInsertTime:
            return QStringLiteral("TIME");
        case kInsertDate:
            return QStringLiteral("DATE");
        case kInsertString:
            return QStringLiteral("$STRING");
        default:
            return InsertKindNames()[ins.kind] + QStringLiteral("(IN") + QString::number(ins.input) + u')';
    }
}

void RenderInserts(TLCDScreen& screen) {
    // Starting from blanks removes what deleted or moved inserts left behind. Where two inserts
    // overlap, the later one in the vector wins.
    for (QString& line : screen.lines) line = QString(TLCDScreen::kLineLength, u' ');
    for (TInsert& ins : screen.inserts) {
        const QString text = FormatInsert(ins);
        if (ins.line < 1 || ins.line > TLCDScreen::kLineCount) continue;
        QString& line = screen.lines[size_t(ins.line - 1)];
        for (qsizetype i = 0; i < text.size(); ++i) {
            // The 64-bit sum cannot overflow for a column near the int limit. Column -1 loses its
            // first two characters, and the third lands in the first cell.
            const int64_t position = int64_t(ins.column) + i;
            if (position > TLCDScreen::kLineLength) break;
            if (position >= 1) line[qsizetype(position - 1)] = text[i];
        }
    }
}

// One default insert is there from the start; code that wants an empty screen calls ClearInserts.
TLCDScreen::TLCDScreen() : inserts(1) {}

void CopyScreen(TLCDScreen& destination, const TLCDScreen& source) {
    // Copying a screen onto itself would otherwise clear its inserts before they are read.
    if (&destination == &source) return;
    ClearInserts(destination);
    destination.lines = source.lines;
    destination.inserts = source.inserts;
}

void ClearInserts(TLCDScreen& screen) {
    screen.inserts.clear();
}

// A null port brings the samples back. LinkedPin follows the link at each formatting, so the port
// must live as long as it is linked, and inserts put in later need another call.
void LinkInserts(std::vector<TLCDScreen>& screens, const TIOPort* port) {
    for (TLCDScreen& screen : screens)
        for (TInsert& ins : screen.inserts) ins.link = port;
}

// ---------------------------------------------------------------- records

void WriteInsert(ValueWriter& writer, const TInsert& ins) {
    // The order and types of these fields are the record format; TInsert::ReadFromStream has to
    // read them in exactly the same order.
    writer.WriteInteger(ins.line);
    writer.WriteInteger(ins.column);
    writer.WriteInteger(ins.kind);
    writer.WriteString(ins.text);
    writer.WriteInteger(ins.input);
    writer.WriteInteger(ins.digits);
    writer.WriteInteger(ins.decimals);
    writer.WriteBoolean(ins.sign);
    writer.WriteBoolean(ins.zeroFill);
    writer.WriteBoolean(ins.flushRight);
    writer.WriteString(ins.highText);
    writer.WriteString(ins.lowText);
}

void TInsert::ReadFromStream(ValueReader& reader) {
    // No value is checked here: FormatInsert clamps the widths, LinkedPin checks the input and
    // RenderInserts the position.
    line = reader.ReadInteger();
    column = reader.ReadInteger();
    kind = reader.ReadInteger();
    text = reader.ReadString();
    input = reader.ReadInteger();
    digits = reader.ReadInteger();
    decimals = reader.ReadInteger();
    sign = reader.ReadBoolean();
    zeroFill = reader.ReadBoolean();
    flushRight = reader.ReadBoolean();
    highText = reader.ReadString();
    lowText = reader.ReadString();
}

void WriteScreen(ValueWriter& writer, const TLCDScreen& screen) {
    // The count goes first, since ReadScreen sizes the vector before it reads the records.
    writer.WriteInteger(int32_t(screen.inserts.size()));
    for (const TInsert& ins : screen.inserts) WriteInsert(writer, ins);
}

void ReadScreen(ValueReader& reader, TLCDScreen& screen) {
    ClearInserts(screen);
    // The upper limit comes from the bytes left: a record takes at least 12 + 6 + 3 = 21, so 210
    // bytes allow 10 inserts. This keeps a wrong count from asking for a huge vector.
    const int32_t n = reader.ReadCount(
        0, int32_t(std::min<qint64>(reader.BytesLeft() / kMinInsertBytes, INT32_MAX)), "LCD insert count");
    screen.inserts.resize(size_t(n));
    for (TInsert& ins : screen.inserts) ins.ReadFromStream(reader);
}
