/*
 * Runs the text gates of a simulation sheet: Calculate reads texts, numbers and levels from the
 * input pins, works on them as QString values and drives the result onto the output pins. The
 * constant is the exception and drives its pin from SimStart. The buffer and the hold gate carry
 * text from one step to the next, clear it in SimStart and keep it in an ini file through
 * SaveState and LoadState. Constructors fix the pin counts, mostly through Setup, and the naming
 * methods label pins by the same indexes that Calculate uses. Settings that go to the stream
 * follow the base class data and are read back in that order.
 */
#include "components/analog/StringComponents.h"

#include <QPainter>

#include "components/analog/TextChars.h"
#include "components/common/Conventions.h"
#include "core/model/SymbolFonts.h"
#include "core/services/Conversions.h"
#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "core/sheet/ClassRegistry.h"
#include "core/stream/ValueStream.h"
#include "platform/IniFile.h"

namespace {

// One help context serves all the classes here; Setup assigns it, and the multiplexer constructor
// does so itself.
constexpr int kHelp = 35010;

// Keys of the saved simulation state. SaveState and LoadState must use the same key, because a key
// that is not found reads as an empty text.
const QString kBufferKey = QStringLiteral("Buffer");
const QString kDataKey = QStringLiteral("Data");
const QString kHoldKey = QStringLiteral("Hold");

// The bounds-checked at() throws if the class has no pin i, so the pin count must be set before
// naming. The name is taken as Latin-1, so a literal with other characters would come out garbled.
void NameText(std::vector<TBauteilPin>& pins, int i, const char* name) {
    pins.at(size_t(i)).SetName(QString::fromLatin1(name));
}

// The usual frame of a text class: one kind, help context, the pin counts of its table.
void Setup(TIOBauteil& c, int inputs, int outputs, const char* prefix) {
    c.SetInputCount(inputs);
    c.SetOutputCount(outputs);
    c.DesignatorPrefix = prefix;
    c.HelpContext = kHelp;
}

// Input count for each multiplexer kind k: one enable, k+1 selects and 2^(k+1) data inputs. For k
// = 2 that is 1 + 3 + 8 = 12.
constexpr int kMuxInputs[4] = {4, 7, 12, 21};

}  // namespace

// The base class paints first so that the symbol text lies on top of the body.
void TBTStringBase::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    const QString text = SymbolText();
    const QPoint m = BodyCentre(*this);
    // The width is measured at the same height, 38, that DrawMarkText receives below; if the two
    // differed, the text would sit off centre. A width of 80 around a centre x of 100 starts the
    // text at 60.
    const int width = QFontMetrics(ArialOfCellHeight(38)).horizontalAdvance(text);
    DrawMarkText(canvas, *this, m.x() - width / 2, m.y() - 24, 38, text);
}

// ---------------------------------------------------------------- constant

TBT_Str_Fest::TBT_Str_Fest() {
    Setup(*this, 0, 1, "$CNST");
    HasProperties = true;
}

QString TBT_Str_Fest::GetDefaultCaption() const {
    return QStringLiteral("$Const");
}

// Adds the constant's text in quotes on a line of its own, so that leading or trailing blanks
// show; the text abc gives = "abc".
QString TBT_Str_Fest::GetHint() const {
    return TBTStringBase::GetHint() + QStringLiteral("\r= \"") + Text + QLatin1Char('"');
}

void TBT_Str_Fest::NameOutputs() {
    NameText(Outputs, 0, "$");
}

// Leaves the output pin alone: a changed text reaches it with the next SimStart, since this class
// has no Calculate.
int TBT_Str_Fest::ShowProperties() {
    PropertyPage page;
    PreparePage(page, *this, GetUserName());
    page.AddEdit(Translate(QStringLiteral("String")), Text, 0, 200);
    AddOptionsTail(page, *this);
    return SharedPropertyDialog().ShowModal(page);
}

// The base data goes first and the text after it. LoadFromStream must read in the same order, or
// the following values would be misread.
void TBT_Str_Fest::SaveToStream(ValueWriter& writer) const {
    TBTStringBase::SaveToStream(writer);
    writer.WriteString(Text);
}

void TBT_Str_Fest::LoadFromStream(ValueReader& reader) {
    TBTStringBase::LoadFromStream(reader);
    Text = reader.ReadString();
}

void TBT_Str_Fest::SimStart() {
    SetOutputText(0, Text);
}

// ---------------------------------------------------------------- value

TBT_Str_Value::TBT_Str_Value() {
    Setup(*this, 1, 1, "$VAL");
}

QString TBT_Str_Value::GetDefaultCaption() const {
    return QStringLiteral("$Value");
}

void TBT_Str_Value::NameInputs() {
    NameText(Inputs, 0, "$");
}

void TBT_Str_Value::NameOutputs() {
    NameText(Outputs, 0, "V");
}

// What a text that is no number yields is decided by TextToValue alone.
void TBT_Str_Value::Calculate() {
    SetOutputValue(0, TextToValue(GetInputText(0)));
}

// ---------------------------------------------------------------- add

TBTStrPlus::TBTStrPlus() {
    Setup(*this, 2, 1, "$ADD");
    HasProperties = true;
}

QString TBTStrPlus::GetDefaultCaption() const {
    return QStringLiteral("$Add");
}

void TBTStrPlus::NameInputs() {
    // Names count from 1 while pin indexes count from 0, so input 0 is "$1". The loop follows
    // InputCount because the user can change it.
    for (int i = 0; i < InputCount; ++i) Inputs[size_t(i)].SetName(QStringLiteral("$%1").arg(i + 1));
}

void TBTStrPlus::NameOutputs() {
    NameText(Outputs, 0, "$");
}

int TBTStrPlus::ShowProperties() {
    // The limits 2 and 16 repeat those of InputCountRange and must change together with them.
    return ShowInputCountPage(*this, 2, 16);
}

// Joins the inputs in pin order with nothing between them; an empty input adds nothing, so "ab",
// "" and "c" give "abc".
void TBTStrPlus::Calculate() {
    QString s;
    for (int i = 0; i < InputCount; ++i) s += GetInputText(i);
    SetOutputText(0, s);
}

// ---------------------------------------------------------------- copy

TBTStrCopy::TBTStrCopy() {
    Setup(*this, 3, 1, "$C");
}

QString TBTStrCopy::GetDefaultCaption() const {
    return QStringLiteral("$Copy");
}

void TBTStrCopy::NameInputs() {
    NamePins(Inputs, {"$", "P", "N"});
}

void TBTStrCopy::NameOutputs() {
    NameText(Outputs, 0, "$");
}

// Cuts N characters starting at the 1-based position P: "Hello" with P = 2 and N = 3 gives "ell".
// A count that runs past the end is cut off by mid, which then returns what is left.
void TBTStrCopy::Calculate() {
    const QString s = GetInputText(kText);
    int p = GetInputWord(kPos);
    int n = GetInputWord(kCount);
    // A start behind the last character yields an empty text: for "abc" and P = 4, 3 < 4 sets the
    // count to 0.
    if (s.size() < p) n = 0;
    // Position 0 is treated as 1; otherwise mid would be asked to start at -1.
    if (p == 0) p = 1;
    SetOutputText(0, n == 0 ? QString() : s.mid(p - 1, n));
}

// ---------------------------------------------------------------- replace

TBTStrReplace::TBTStrReplace() {
    Setup(*this, 5, 1, "$RPL");
}

QString TBTStrReplace::GetDefaultCaption() const {
    return QStringLiteral("$Replace");
}

void TBTStrReplace::NameInputs() {
    NamePins(Inputs, {"$", "$Old", "$New", "All", "CS"});
}

void TBTStrReplace::NameOutputs() {
    NameText(Outputs, 0, "$");
}

// Searches from left to right and builds the result in a separate text, so inserted text is never
// searched again. For "aXbxc" with old "x", new "--", "All" high and "CS" low the result is
// "a--b--c".
void TBTStrReplace::Calculate() {
    const QString s = GetInputText(kText);
    const QString old = GetInputText(kOld);
    const QString with = GetInputText(kNew);
    const bool all = GetInputBit(kAll);
    // An empty search text would match at each position without moving forward, so the loop below
    // would not end with "All" high. The input passes through unchanged instead.
    if (old.isEmpty()) {
        SetOutputText(0, s);
        return;
    }
    // The case-blind forms keep every length, so positions found in them hold for s.
    const bool exact = GetInputBit(kCaseSensitive);
    // Matches are looked up in hay, but the output is cut from s, so the parts that are not
    // replaced keep their own case.
    const QString hay = exact ? s : textchars::UpperCase(s);
    const QString needle = exact ? old : textchars::UpperCase(old);
    QString out;
    qsizetype from = 0;
    for (;;) {
        // The search itself is always exact; ignoring case comes solely from having raised both
        // texts beforehand.
        const qsizetype at = hay.indexOf(needle, from, Qt::CaseSensitive);
        if (at < 0) break;
        out += s.mid(from, at - from);
        out += with;
        // Continues behind the match, so matches do not overlap: replacing "aa" in "aaa" changes
        // the first two characters and keeps the third.
        from = at + needle.size();
        if (!all) break;
    }
    // Adds what follows the last match; with no match at all, from is still 0 and this is the
    // whole text.
    out += s.mid(from);
    SetOutputText(0, out);
}

// ---------------------------------------------------------------- compare

TBTStrCompare::TBTStrCompare() {
    Setup(*this, 2, 3, "$CMP");
}

QString TBTStrCompare::GetDefaultCaption() const {
    return QStringLiteral("$Compare");
}

void TBTStrCompare::NameInputs() {
    NamePins(Inputs, {"$A", "$B"});
}

void TBTStrCompare::NameOutputs() {
    NamePins(Outputs, {"A>B", "A=B", "A<B"});
}

// Exactly one of the three outputs is high after each call, because the order is either above,
// equal to or below zero.
void TBTStrCompare::Calculate() {
    const int order = textchars::Compare(GetInputText(0), GetInputText(1));
    SetOutputBit(kGreater, order > 0);
    SetOutputBit(kEqual, order == 0);
    SetOutputBit(kLess, order < 0);
}

// ---------------------------------------------------------------- character

TBTStrChr::TBTStrChr() {
    Setup(*this, 1, 1, "$CHR");
}

QString TBTStrChr::GetDefaultCaption() const {
    return QStringLiteral("$Character");
}

void TBTStrChr::NameInputs() {
    NameText(Inputs, 0, "ASC");
}

void TBTStrChr::NameOutputs() {
    NameText(Outputs, 0, "$CHR");
}

void TBTStrChr::Calculate() {
    // The remainder keeps the code within 0..255, so larger words wrap round: 321 gives code 65.
    SetOutputText(0, textchars::FromCode(GetInputWord(0) % 256));
}

// ---------------------------------------------------------------- ASCII

TBTStrASCII::TBTStrASCII() {
    Setup(*this, 1, 1, "$ASC");
}

QString TBTStrASCII::GetDefaultCaption() const {
    return QStringLiteral("$ASCII");
}

void TBTStrASCII::NameInputs() {
    NameText(Inputs, 0, "$CHR");
}

void TBTStrASCII::NameOutputs() {
    NameText(Outputs, 0, "ASC");
}

void TBTStrASCII::Calculate() {
    const QString s = GetInputText(0);
    // Only the first character counts. The empty test must come first, since at(0) needs a
    // character to be there; an empty text reads as 0.
    SetOutputValue(0, s.isEmpty() ? 0 : textchars::Code(s.at(0)));
}

// ---------------------------------------------------------------- insert

TBTStrInsert::TBTStrInsert() {
    Setup(*this, 3, 1, "$INS");
}

QString TBTStrInsert::GetDefaultCaption() const {
    return QStringLiteral("$Insert");
}

void TBTStrInsert::NameInputs() {
    NamePins(Inputs, {"$", "$Ins", "Pos"});
}

void TBTStrInsert::NameOutputs() {
    NameText(Outputs, 0, "$");
}

// Puts the second text in front of the character at the 1-based position: "abcd", "X" and 3 give
// "abXcd".
void TBTStrInsert::Calculate() {
    QString s = GetInputText(kText);
    qsizetype p = GetInputWord(kPos);
    if (p == 0) p = 1;
    // Limiting the index to the length makes a far position append; without it QString would fill
    // the gap with blanks. With "abcd" and 99 the index becomes 4. Both arguments of std::min must
    // be of one type, which is why p is a qsizetype.
    s.insert(std::min(p - 1, s.size()), GetInputText(kInsert));
    SetOutputText(0, s);
}

// ---------------------------------------------------------------- length

TBTStrLength::TBTStrLength() {
    Setup(*this, 1, 1, "$LEN");
}

QString TBTStrLength::GetDefaultCaption() const {
    return QStringLiteral("$Length");
}

void TBTStrLength::NameInputs() {
    NameText(Inputs, 0, "$");
}

void TBTStrLength::NameOutputs() {
    NameText(Outputs, 0, "L");
}

void TBTStrLength::Calculate() {
    // Counts QString's UTF-16 units, so a character outside the basic plane counts as two.
    SetOutputValue(0, Extended(GetInputText(0).size()));
}

// ---------------------------------------------------------------- position

TBTStrPos::TBTStrPos() {
    Setup(*this, 2, 1, "$POS");
}

QString TBTStrPos::GetDefaultCaption() const {
    return QStringLiteral("$Position");
}

void TBTStrPos::NameInputs() {
    NamePins(Inputs, {"$M", "$S"});
}

void TBTStrPos::NameOutputs() {
    NameText(Outputs, 0, "Pos");
}

void TBTStrPos::Calculate() {
    const QString search = GetInputText(kSearch);
    // An empty search text counts as not found; indexOf alone would report a match at index 0.
    const qsizetype at = search.isEmpty() ? -1 : GetInputText(kMain).indexOf(search, 0, Qt::CaseSensitive);
    // Turns the index into a position from 1, and the -1 of a failed search into 0: "ca" in
    // "abcabc" is at index 2 and gives 3.
    SetOutputValue(0, Extended(at + 1));
}

// ---------------------------------------------------------------- trim

TBTStrTrim::TBTStrTrim() {
    Setup(*this, 3, 1, "$TRM");
}

QString TBTStrTrim::GetDefaultCaption() const {
    return QStringLiteral("$Trim");
}

void TBTStrTrim::NameInputs() {
    NamePins(Inputs, {"$", "L", "R"});
}

void TBTStrTrim::NameOutputs() {
    NameText(Outputs, 0, "$");
}

// Moves the two bounds inwards and copies once at the end. The kept range is first up to, but not
// including, end.
void TBTStrTrim::Calculate() {
    const QString s = GetInputText(kText);
    // Blank covers the space, code 32, and the control characters below it, such as tab and line
    // feed; a no-break space, code 160, stays.
    auto blank = [&](qsizetype i) { return s.at(i).unicode() <= 32; };
    qsizetype first = 0, end = s.size();
    if (GetInputBit(kLeft))
        while (first < end && blank(first)) ++first;
    // The right side stops at first, so for a text of blanks alone trimmed on both sides the range
    // ends up empty and its length does not go negative.
    if (GetInputBit(kRight))
        while (end > first && blank(end - 1)) --end;
    SetOutputText(0, s.mid(first, end - first));
}

// ---------------------------------------------------------------- upper/lower

TBTStrUpper::TBTStrUpper() {
    Setup(*this, 2, 1, "$UPP");
}

QString TBTStrUpper::GetDefaultCaption() const {
    return QStringLiteral("$Upper");
}

void TBTStrUpper::NameInputs() {
    NamePins(Inputs, {"$", "U/L"});
}

void TBTStrUpper::NameOutputs() {
    NameText(Outputs, 0, "$");
}

void TBTStrUpper::Calculate() {
    // The level of "U/L" goes on as it is, so this one gate covers both directions.
    SetOutputText(0, textchars::AsciiCase(GetInputText(kText), GetInputBit(kUpper)));
}

// ---------------------------------------------------------------- index

TBTStrIndex::TBTStrIndex() {
    Setup(*this, 2, 1, "$Idx");
}

QString TBTStrIndex::GetDefaultCaption() const {
    return QStringLiteral("$Index");
}

void TBTStrIndex::NameInputs() {
    NamePins(Inputs, {"$", "[i]"});
}

void TBTStrIndex::NameOutputs() {
    NameText(Outputs, 0, "$Chr");
}

void TBTStrIndex::Calculate() {
    const QString s = GetInputText(kText);
    const qsizetype i = GetInputWord(kIndex);
    // A position outside 1..length gives an empty text. Here 0 is outside, unlike in copy and
    // insert, where it counts as 1.
    SetOutputText(0, i >= 1 && i <= s.size() ? QString(s.at(i - 1)) : QString());
}

// ---------------------------------------------------------------- delete

TBTStrDelete::TBTStrDelete() {
    Setup(*this, 3, 1, "$DEL");
}

QString TBTStrDelete::GetDefaultCaption() const {
    return QStringLiteral("$Delete");
}

void TBTStrDelete::NameInputs() {
    NamePins(Inputs, {"$", "P", "N"});
}

void TBTStrDelete::NameOutputs() {
    NameText(Outputs, 0, "$");
}

void TBTStrDelete::Calculate() {
    QString s = GetInputText(kText);
    const qsizetype p = GetInputWord(kPos);
    // Position 0 or one behind the end leaves the text unchanged. A count that is too large
    // removes up to the end: "abcdef" with P = 2 gives "aef" for N = 3 and "a" for N = 99.
    if (p != 0 && p <= s.size()) s.remove(p - 1, GetInputWord(kCount));
    SetOutputText(0, s);
}

// ---------------------------------------------------------------- buffer

TBTStrBuffer::TBTStrBuffer() {
    Setup(*this, 5, 2, "$BUF");
}

QString TBTStrBuffer::GetDefaultCaption() const {
    return QStringLiteral("$Buffer");
}

void TBTStrBuffer::NameInputs() {
    NamePins(Inputs, {"$", "|W", "|R", "/CLR", "N"});
}

void TBTStrBuffer::NameOutputs() {
    NamePins(Outputs, {"$Buf", "$Data"});
}

// Also serves as the clear of a running simulation, called from Calculate while "/CLR" is low.
void TBTStrBuffer::SimStart() {
    Buffer.clear();
    Data.clear();
    // With the remembered levels low, a pin that is low in the first step is not taken for a
    // falling edge.
    WriteEdge.Previous = false;
    ReadEdge.Previous = false;
    SetOutputText(kBuf, Buffer);
    SetOutputText(kData, Data);
}

void TBTStrBuffer::Calculate() {
    const bool write = GetInputBit(kWrite);
    const bool read = GetInputBit(kRead);
    const int n = GetInputWord(kCount);
    // Clear comes before the edges and returns, so writes and reads during a clear are lost. The
    // edge memories stay low meanwhile, and a pin must first be seen high again before its fall
    // counts.
    if (!GetInputBit(kClear)) {
        SimStart();
        return;
    }
    // Appending before the read lets a read in the same step already take the new characters.
    if (WriteEdge.Falling(write)) Buffer += GetInputText(kText);
    if (ReadEdge.Falling(read)) {
        // If N exceeds the stored length, left returns all there is, so the removal goes by the
        // size of Data and not by n. "ABCDE" with N = 2 gives "AB" and leaves "CDE"; N = 0 empties
        // Data and removes nothing.
        Data = Buffer.left(n);
        Buffer.remove(0, Data.size());
        SetOutputText(kData, Data);
    }
    // Driven after both edges, so the pin shows the content that remains once the step's write and
    // read are done.
    SetOutputText(kBuf, Buffer);
}

void TBTStrBuffer::SaveState(IniFile& ini, const QString& sheetName) const {
    const QString section = StateSection(*this, sheetName);
    ini.WriteString(section, kBufferKey, Buffer);
    ini.WriteString(section, kDataKey, Data);
}

// Drives both outputs at once, because Calculate sets "$Data" only on a read or a clear and the
// restored text would otherwise not show there.
void TBTStrBuffer::LoadState(const IniFile& ini, const QString& sheetName, int) {
    const QString section = StateSection(*this, sheetName);
    Buffer = ini.ReadString(section, kBufferKey, QString());
    Data = ini.ReadString(section, kDataKey, QString());
    SetOutputText(kBuf, Buffer);
    SetOutputText(kData, Data);
}

// ---------------------------------------------------------------- multiplexer

TBTStrMux::TBTStrMux() {
    // Starts as the smallest kind, two channels. Setup is not used because the pin counts come
    // from the table of kinds.
    SetKanaele(0);
    DesignatorPrefix = "$MUX";
    HelpContext = kHelp;
    HasProperties = true;
}

QString TBTStrMux::GetDefaultCaption() const {
    return tr3("$Multiplexer", "$Multiplexer", "$Multipléxeur");
}

// The kind has no field of its own; it is found by looking up the current input count, so 7 inputs
// give 1.
int TBTStrMux::KanalTyp() const {
    for (int k = 0; k < 4; ++k)
        if (kMuxInputs[k] == InputCount) return k;
    return -1;
}

// The kind indexes the table directly, so callers must pass 0..3.
void TBTStrMux::SetKanaele(int kind) {
    SetOutputCount(1);
    SetInputCount(kMuxInputs[kind]);
    // The names depend on the new input count, so naming must come after SetInputCount.
    NameInputs();
    NameOutputs();
}

void TBTStrMux::NameInputs() {
    const int k = KanalTyp();
    // With a count that is no kind the layout is unknown, and the names stay as they are.
    if (k < 0) return;
    Inputs[0].SetName(QStringLiteral("EN"));
    for (int s = 0; s <= k; ++s) Inputs[size_t(1 + s)].SetName(QStringLiteral("S%1").arg(s));
    // The data inputs start behind "EN" and the k+1 selects, at index k+2. For k = 1 the inputs
    // are EN, S0, S1 and then $0 to $3 from index 3.
    for (int ch = 0; ch < (2 << k); ++ch) Inputs[size_t(k + 2 + ch)].SetName(QStringLiteral("$%1").arg(ch));
}

void TBTStrMux::NameOutputs() {
    NameText(Outputs, 0, "$");
}

int TBTStrMux::ShowProperties() {
    int kind = KanalTyp();
    PropertyPage page;
    PreparePage(page, *this, DesignatorPrefix.str());
    page.AddCombo(Translate(QStringLiteral("Kanäle")), kind,
                  {QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("8"), QStringLiteral("16")}, 64);
    const int result = SharedPropertyDialog().ShowModal(page);
    // Applied whatever ShowModal returned. The range test keeps the -1 of an unknown kind, or of a
    // row with nothing chosen, away from the table.
    if (kind >= 0 && kind < 4) SetKanaele(kind);
    return result;
}

void TBTStrMux::SimStart() {
    SetOutputText(0, QString());
}

void TBTStrMux::Calculate() {
    // A low enable gives an empty text, whatever the selects read.
    if (!GetInputBit(0)) {
        SetOutputText(0, QString());
        return;
    }
    const int k = KanalTyp();
    // The number read from the k+1 select inputs is moved behind the control pins: with k = 1,
    // number 2 selects input 2 + 3 = 5, which is "$2".
    SetOutputText(0, GetInputText(int(InputNumber(*this, 1, k + 1)) + k + 2));
}

// The check must follow the base class load, as it judges the input count that is in force
// afterwards.
void TBTStrMux::LoadFromStream(ValueReader& reader) {
    TBTStringBase::LoadFromStream(reader);
    // Any other count would select inputs the component does not have.
    if (KanalTyp() < 0)
        reader.Fail(QStringLiteral("a text multiplexer has 4, 7, 12 or 21 inputs, not %1").arg(InputCount));
}

// ---------------------------------------------------------------- hold

TBTStrHold::TBTStrHold() {
    Setup(*this, 2, 1, "$HLD");
}

QString TBTStrHold::GetDefaultCaption() const {
    return QStringLiteral("$Hold");
}

void TBTStrHold::NameInputs() {
    NamePins(Inputs, {"$", "/Hld"});
}

void TBTStrHold::NameOutputs() {
    NameText(Outputs, 0, "$");
}

void TBTStrHold::SimStart() {
    Held.clear();
    SetOutputText(0, Held);
}

// While the control is high the output follows the input; once it is low, the last text taken is
// driven on.
void TBTStrHold::Calculate() {
    if (GetInputBit(kHold)) Held = GetInputText(kText);
    SetOutputText(0, Held);
}

void TBTStrHold::SaveState(IniFile& ini, const QString& sheetName) const {
    ini.WriteString(StateSection(*this, sheetName), kHoldKey, Held);
}

// Drives the restored text straight away, so the pin is right before the next Calculate.
void TBTStrHold::LoadState(const IniFile& ini, const QString& sheetName, int) {
    Held = ini.ReadString(StateSection(*this, sheetName), kHoldKey, QString());
    SetOutputText(0, Held);
}

// ---------------------------------------------------------------- format

TBTStrFormat::TBTStrFormat() {
    Setup(*this, 1, 1, "$FMT");
    HasProperties = true;
}

QString TBTStrFormat::GetDefaultCaption() const {
    return QStringLiteral("$Format");
}

void TBTStrFormat::NameInputs() {
    NameText(Inputs, 0, "V");
}

void TBTStrFormat::NameOutputs() {
    NameText(Outputs, 0, "$");
}

int TBTStrFormat::ShowProperties() {
    PropertyPage page;
    PreparePage(page, *this, GetUserName());
    page.AddFormat(Translate(QStringLiteral("Format")), Format);
    AddOptionsTail(page, *this);
    return SharedPropertyDialog().ShowModal(page);
}

// The format follows the base data, and LoadFromStream reads the two in the same order.
void TBTStrFormat::SaveToStream(ValueWriter& writer) const {
    TBTStringBase::SaveToStream(writer);
    Format.WriteFormat(writer);
}

void TBTStrFormat::LoadFromStream(ValueReader& reader) {
    TBTStringBase::LoadFromStream(reader);
    Format.ReadFormat(reader);
}

void TBTStrFormat::Calculate() {
    SetOutputText(0, Format.FormatValue(GetInputValue(0)));
}

// ---------------------------------------------------------------- splitter

QStringList SeparatorItems() {
    QStringList items;
    // The row index equals the character code, which lets the combo's choice be used as the
    // separator directly. Only the hex prefix is raised to capitals, as toUpper applies before the
    // character is joined on: code 59 gives "$3B - ;" and code 97 "$61 - a".
    for (int code = 0; code < 256; ++code)
        items << QStringLiteral("$%1 - ").arg(code, 2, 16, QLatin1Char('0')).toUpper() + textchars::FromCode(code);
    return items;
}

TBTStrParts::TBTStrParts() {
    Setup(*this, 1, 4, "$Part");
    HasProperties = true;
}

QString TBTStrParts::GetDefaultCaption() const {
    return QStringLiteral("$Part");
}

void TBTStrParts::NameInputs() {
    NameText(Inputs, 0, "$");
}

void TBTStrParts::NameOutputs() {
    // Numbered backwards: with four outputs, pin 0 is "$4" and pin 3 is "$1". Calculate fills them
    // by the same rule.
    for (int j = 0; j < OutputCount; ++j) Outputs[size_t(j)].SetName(QStringLiteral("$%1").arg(OutputCount - j));
}

int TBTStrParts::ShowProperties() {
    int separator = Separator;
    // The combo works with row indexes and its list starts at 2, so 4 outputs are row 2. The 2 is
    // added again when the choice is applied.
    int count = OutputCount - 2;
    QStringList counts;
    for (int n = 2; n <= 16; ++n) counts << QString::number(n);
    PropertyPage page;
    PreparePage(page, *this, GetUserName());
    page.AddCombo(Translate(QStringLiteral("Trennzeichen")), separator, SeparatorItems(), 64);
    if (PinCountsEditable()) page.AddCombo(Translate(QStringLiteral("Ausgänge")), count, counts, 64);
    AddOptionsTail(page, *this);
    const int result = SharedPropertyDialog().ShowModal(page);
    // If the count row was not offered, count still holds its start value and the number of
    // outputs stays the same.
    if (count >= 0 && count < counts.size()) SetOutputCount(count + 2);
    // Drops a row index outside the list, so that a choice made here stays a code of 0..255.
    if (separator >= 0 && separator < 256) Separator = separator;
    return result;
}

void TBTStrParts::SaveToStream(ValueWriter& writer) const {
    TBTStringBase::SaveToStream(writer);
    writer.WriteInteger(Separator);
}

void TBTStrParts::LoadFromStream(ValueReader& reader) {
    TBTStringBase::LoadFromStream(reader);
    Separator = reader.ReadInteger();
}

// Takes one field off the front of the text per output. With ';' and four outputs, "a;b;;c" gives
// "a", "b", "" and "c"; a fifth field would be dropped.
void TBTStrParts::Calculate() {
    // The separator compares as the character of its code, as the texts are compared.
    const QChar separator = textchars::FromCode(Separator).at(0);
    QString rest = GetInputText(0);
    for (int k = 1; k <= OutputCount; ++k) {
        const qsizetype at = rest.indexOf(separator);
        QString field;
        // No separator left: this output gets the remainder, and clearing it makes the outputs
        // that follow empty, so they do not keep texts of an earlier step.
        if (at < 0) {
            field = rest;
            rest.clear();
        } else {
            field = rest.left(at);
            // Removes the field together with its separator, so two separators in a row yield an
            // empty field.
            rest.remove(0, at + 1);
        }
        // Field k belongs to the pin named "$k", which is counted from the end: with four outputs,
        // field 1 goes to index 3.
        SetOutputText(OutputCount - k, field);
    }
}

// ---------------------------------------------------------------- registration

void registerStringClasses(ClassRegistry& registry) {
    // Each class is registered under the same text that its ClassName returns; keep the two equal
    // when adding or renaming a class.
    registry.Register<TBT_Str_Fest>(QStringLiteral("TBT_Str_Fest"));
    registry.Register<TBT_Str_Value>(QStringLiteral("TBT_Str_Value"));
    registry.Register<TBTStrPlus>(QStringLiteral("TBTStrPlus"));
    registry.Register<TBTStrCopy>(QStringLiteral("TBTStrCopy"));
    registry.Register<TBTStrReplace>(QStringLiteral("TBTStrReplace"));
    registry.Register<TBTStrCompare>(QStringLiteral("TBTStrCompare"));
    registry.Register<TBTStrChr>(QStringLiteral("TBTStrChr"));
    registry.Register<TBTStrASCII>(QStringLiteral("TBTStrASCII"));
    registry.Register<TBTStrInsert>(QStringLiteral("TBTStrInsert"));
    registry.Register<TBTStrLength>(QStringLiteral("TBTStrLength"));
    registry.Register<TBTStrPos>(QStringLiteral("TBTStrPos"));
    registry.Register<TBTStrTrim>(QStringLiteral("TBTStrTrim"));
    registry.Register<TBTStrUpper>(QStringLiteral("TBTStrUpper"));
    registry.Register<TBTStrIndex>(QStringLiteral("TBTStrIndex"));
    registry.Register<TBTStrDelete>(QStringLiteral("TBTStrDelete"));
    registry.Register<TBTStrBuffer>(QStringLiteral("TBTStrBuffer"));
    registry.Register<TBTStrMux>(QStringLiteral("TBTStrMux"));
    registry.Register<TBTStrHold>(QStringLiteral("TBTStrHold"));
    registry.Register<TBTStrFormat>(QStringLiteral("TBTStrFormat"));
    registry.Register<TBTStrParts>(QStringLiteral("TBTStrParts"));
}
