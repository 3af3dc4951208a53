/*
 * Computes word-wide logic parts by reading groups of input pins as bits or numbers and setting
 * the output pins from them. The pin order is an agreement between the constructors, the naming
 * methods and Calculate, so a change of layout has to be made in all of them. The bus driver and
 * the address decoder can change width in their property dialogs, and loading refuses widths those
 * dialogs do not offer. Adders and comparators get their width once, at construction, and share
 * one base class per family. The registration function at the end makes the concrete classes
 * creatable by name.
 */
#include "components/digital/WordComponents.h"

#include "components/common/Conventions.h"
#include "core/services/Conversions.h"
#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "core/sheet/ClassRegistry.h"
#include "core/stream/ValueStream.h"

namespace {

// The choice rows of both dialogs and what their items stand for.
constexpr int kKindCounts[] = {2, 4, 8, 16};
// Has to match the length of both kKindCounts and KindItems(), because a choice is an index into
// either.
constexpr int kKinds = 4;

// Same order as kKindCounts: the row picked in the dialog is used directly as the index of the
// count.
QStringList KindItems() {
    return {QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("8"), QStringLiteral("16")};
}

// The choice for a count: 2, 4 and 16 have their own, anything else shows as 8.
int KindOf(int count) {
    return count == 2 ? 0 : count == 4 ? 1 : count == 16 ? 3 : 2;
}

// Used on loading, where KindOf() would not do: it maps an odd count such as 5 to the choice for 8
// instead of revealing it.
bool IsKindCount(int count) {
    return count == 2 || count == 4 || count == 8 || count == 16;
}

// Pads to four digits, so 26 gives "001A". Four digits are enough because the address ends are
// kept within 0 to 65535.
QString Hex4(int32_t value) {
    return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper();
}

void DrawBodyText(TIOBauteil& c, QPainter& canvas, const QString& text) {
    c.DrawCaption(canvas, text, QColor(0, 0, 0));
}

// Takes the texts in the order German, English, French, as the adder kinds list them.
QString InLanguage(const char* const (&texts)[3]) {
    return tr3(texts[0], texts[1], texts[2]);
}

}  // namespace

// ---------------------------------------------------------------- TBTBustreiber

TBTBustreiber::TBTBustreiber() {
    SetChannelKind(2);
    DesignatorPrefix = "DBus";
    HasProperties = true;
    HelpContext = 18360;
}

QString TBTBustreiber::GetDefaultCaption() const {
    return tr3("Bustreiber\rdigital", "Digital bus\rdriver", "Driver\rbus digital");
}

// A choice outside 0 to 3 falls back to 8 channels. Choice 1 gives 4 outputs and 5 inputs, the
// extra input being "EN".
void TBTBustreiber::SetChannelKind(int choice) {
    const int n = kKindCounts[choice < 0 || choice >= kKinds ? 2 : choice];
    SetInputCount(n + 1);
    SetOutputCount(n);
}

int TBTBustreiber::GetChannelKind() const {
    // The input count, "EN" included: 3, 5 and 17 have their own choice.
    return InputCount == 3 ? 0 : InputCount == 5 ? 1 : InputCount == 17 ? 3 : 2;
}

void TBTBustreiber::NameInputs() {
    for (int i = 0; i < InputCount; ++i)
        Inputs[size_t(i)].SetName(i == InputCount - 1 ? QStringLiteral("EN") : QStringLiteral("D%1").arg(i));
}

// Numbered downwards, the reverse of the inputs: with 8 channels output 0 is "D7" and output 7 is
// "D0". Calculate() mirrors the index in the same way, so equal names carry the same channel.
void TBTBustreiber::NameOutputs() {
    for (int j = 0; j < OutputCount; ++j)
        Outputs[size_t(j)].SetName(QStringLiteral("D%1").arg(OutputCount - 1 - j));
}

void TBTBustreiber::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    DrawBodyText(*this, canvas, QStringLiteral("DBus"));
}

void TBTBustreiber::Release() {
    // Driving an output with its own inversion flag gives 0 V either way.
    for (int j = 0; j < OutputCount; ++j) SetOutputBit(j, Outputs[size_t(j)].Inverted);
}

// Puts the outputs at 0 V before the first step, so that the driver does not hold a net high
// before "EN" has been read.
void TBTBustreiber::SimStart() {
    Release();
}

void TBTBustreiber::Calculate() {
    // "EN" is the last input whatever the width, which is why its index comes from InputCount.
    if (!GetInputBit(InputCount - 1)) {
        Release();
        return;
    }
    const int n = OutputCount;
    // With 4 channels output 0 takes input 3 and output 3 takes input 0, matching the names on
    // both edges.
    for (int j = 0; j < n; ++j) SetOutputBit(j, GetInputBit(n - 1 - j));
}

// The chosen row is checked before it is applied because SetChannelKind() reads an invalid choice
// as 8 channels; a combo without a selection would otherwise change the width of a 2-, 4- or
// 16-channel driver.
int TBTBustreiber::ShowProperties() {
    int choice = GetChannelKind();
    PropertyPage page;
    PreparePage(page, *this, GetDefaultCaption());
    page.AddCombo(Translate(QStringLiteral("Kanäle")), choice, KindItems(), 64);
    const int result = SharedPropertyDialog().ShowModal(page);
    // After Cancel the copy still holds the kind the driver has.
    if (choice >= 0 && choice < kKinds) SetChannelKind(choice);
    return result;
}

// The counts can be checked only after the base class has read them. Calculate() depends on there
// being exactly one input more than outputs: it takes the last as the enable and pairs the rest
// with the outputs.
void TBTBustreiber::LoadFromStream(ValueReader& reader) {
    TGrundBT::LoadFromStream(reader);
    if (!IsKindCount(OutputCount) || InputCount != OutputCount + 1)
        reader.Fail(QStringLiteral(
                        "a bus driver has 2, 4, 8 or 16 channels and an enable, not %1 inputs and %2 outputs")
                        .arg(InputCount)
                        .arg(OutputCount));
}

// ---------------------------------------------------------------- TBTAdressdekoder

TBTAdressdekoder::TBTAdressdekoder() {
    SetInputKind(2);
    DesignatorPrefix = "ADEC";
    HasProperties = true;
    HelpContext = 18365;
}

QString TBTAdressdekoder::GetDefaultCaption() const {
    return tr3("Adressdekoder", "Address decoder", "Décodeur\rd´adresses");
}

// Adds a line with the range to the inherited hint, for example "h0000 - h00FF" for 0 to 255.
QString TBTAdressdekoder::GetHint() const {
    return TGrundBT::GetHint() + QStringLiteral("\rh") + Hex4(Low) + QStringLiteral(" - h") + Hex4(High);
}

void TBTAdressdekoder::SetInputKind(int choice) {
    SetInputCount(kKindCounts[choice < 0 || choice >= kKinds ? 2 : choice]);
    SetOutputCount(1);
}

int TBTAdressdekoder::GetInputKind() const {
    return KindOf(InputCount);
}

void TBTAdressdekoder::NameInputs() {
    for (int i = 0; i < InputCount; ++i) Inputs[size_t(i)].SetName(QStringLiteral("A%1").arg(i));
}

void TBTAdressdekoder::NameOutputs() {
    for (TBauteilPin& p : Outputs) p.SetName(QStringLiteral("CS"));
}

void TBTAdressdekoder::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    DrawBodyText(*this, canvas, QStringLiteral("ADEC"));
}

void TBTAdressdekoder::Calculate() {
    // At most 16 inputs are read, so the number stays within 65535 and the conversion to a signed
    // type cannot turn it negative.
    const int32_t address = int32_t(InputNumber(*this, 0, InputCount));
    // Both ends belong to the range: with Low 16 and High 31, address 31 selects and 32 does not.
    // With both ends at their initial 0 only address 0 selects.
    SetOutputBit(0, Low <= address && address <= High);
}

// The count row appears only while pin counts may be edited, and the same flag guards applying it,
// so a running simulation keeps its pins while the range can still be changed.
int TBTAdressdekoder::ShowProperties() {
    const bool counts = PinCountsEditable();
    int choice = GetInputKind();
    QString low = Hex4(Low), high = Hex4(High);
    PropertyPage page;
    PreparePage(page, *this, GetUserName());
    if (counts) page.AddCombo(Translate(QStringLiteral("Eingänge")), choice, KindItems(), 64);
    page.AddRange(Translate(QStringLiteral("Adressbereich")) + QStringLiteral(" [hex]"), low, high);
    AddOptionsTail(page, *this);
    const int result = SharedPropertyDialog().ShowModal(page);
    // The copies are applied whatever the result: after Cancel they hold what was shown. A
    // range typed in by hand reads leniently: the last four characters, anything else as 0.
    if (counts && choice >= 0 && choice < kKinds) SetInputKind(choice);
    Low = hexToWord(low);
    High = hexToWord(high);
    return result;
}

// The two ends follow the base record in this order; LoadFromStream() has to read them back in the
// same one.
void TBTAdressdekoder::SaveToStream(ValueWriter& writer) const {
    TGrundBT::SaveToStream(writer);
    writer.WriteRawInt32(Low);
    writer.WriteRawInt32(High);
}

void TBTAdressdekoder::LoadFromStream(ValueReader& reader) {
    TGrundBT::LoadFromStream(reader);
    // Any other count would show as 8 in the dialog, and closing the dialog would then change the
    // number of pins.
    if (!IsKindCount(InputCount))
        reader.Fail(QStringLiteral("an address decoder has 2, 4, 8 or 16 inputs, not %1").arg(InputCount));
    const int32_t low = reader.ReadRawInt32(), high = reader.ReadRawInt32();
    // The dialog only makes 16-bit ends.
    for (int32_t end : {low, high})
        if (end < 0 || end > 0xFFFF) reader.Fail(QStringLiteral("address %1 is outside 0 to 65535").arg(end));
    // Stored only after both ends have passed the check, so a refused record leaves the former
    // range in place. A Low above High is accepted here.
    Low = low;
    High = high;
}

// ---------------------------------------------------------------- adders

namespace {

// clang-format off
const TAdder::Kind kAdd2 = {2, "2ADD",
    {"2-bit-Volladdierer", "Full adder (2 bit)", "Additionneur\rcomplet 2 bits"},
    {"Addierer (2)", "Full Adder", "Additionneur"}};
const TAdder::Kind kAdd4 = {4, "4ADD",
    {"4-bit-Volladdierer", "Full adder (4 bit)", "Additionneur\rcomplet 4 bits"},
    {"Addierer (4)", "Full adder (4)", "Additionneur (4)"}};
const TAdder::Kind kAdd8 = {8, "8ADD",
    {"8-bit-Volladdierer", "Full adder (8 bit)", "Additionneur\rcomplet 8 bits"},
    {"Addierer (8)", "Full Adder (8)", "Additionneur (8)"}};
// clang-format on

}  // namespace

// Keeps a reference to the kind, so the kind has to outlive the adder; the three constants above
// exist for the whole run. Inputs are two words and a carry: 9 for 4 bits, with 5 outputs.
TAdder::TAdder(const Kind& kind) : kind_(kind) {
    SetInputCount(2 * kind.Bits + 1);
    SetOutputCount(kind.Bits + 1);
    DesignatorPrefix = kind.Prefix;
    HelpContext = 18375;
}

QString TAdder::GetDefaultCaption() const {
    return InLanguage(kind_.Caption);
}

// For 4 bits, inputs 0 to 3 are "A0" to "A3", 4 to 7 are "B0" to "B3" and 8 is "C0". Calculate()
// reads the words at these same offsets.
void TAdder::NameInputs() {
    const int n = kind_.Bits;
    for (int i = 0; i < InputCount; ++i)
        Inputs[size_t(i)].SetName(i < n       ? QStringLiteral("A%1").arg(i)
                                  : i < 2 * n ? QStringLiteral("B%1").arg(i - n)
                                              : QStringLiteral("C0"));
}

// For 4 bits the outputs read "C4", "S3", "S2", "S1", "S0": highest value first.
void TAdder::NameOutputs() {
    const int n = kind_.Bits;
    for (int j = 0; j < OutputCount; ++j)
        Outputs[size_t(j)].SetName(j == 0 ? QStringLiteral("C%1").arg(n) : QStringLiteral("S%1").arg(n - j));
}

void TAdder::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    DrawBodyText(*this, canvas, InLanguage(kind_.BodyText));
}

void TAdder::SimStart() {
    for (int j = 0; j < OutputCount; ++j) SetOutputBit(j, false);
}

void TAdder::Calculate() {
    const int n = kind_.Bits;
    // The largest sum, 255 + 255 + 1 = 511 for 8 bits, fits in n + 1 bits, so the single carry
    // output loses nothing. With 2 bits, 3 + 2 + 1 = 6 is binary 110: "C2" and "S1" high, "S0"
    // low.
    const uint32_t sum = InputNumber(*this, 0, n) + InputNumber(*this, n, n) + (GetInputBit(2 * n) ? 1u : 0u);
    // Output 0 the carry (bit n), output j bit n-j.
    for (int j = 0; j <= n; ++j) SetOutputBit(j, (sum >> (n - j)) & 1u);
}

TBTADD2::TBTADD2() : TAdder(kAdd2) {}
TBTADD4::TBTADD4() : TAdder(kAdd4) {}
TBTADD8::TBTADD8() : TAdder(kAdd8) {}

// ---------------------------------------------------------------- comparators

namespace {

// Outputs.
constexpr int kEqual = 0, kGreater = 1, kLess = 2;

}  // namespace

// Two words and three cascade inputs make 11 inputs for 4 bits and 19 for 8. The designator prefix
// depends on the language, unlike those of the other parts here.
TComparator::TComparator(int bits) : bits_(bits) {
    SetInputCount(2 * bits + 3);
    SetOutputCount(3);
    DesignatorPrefix = tr3("VGL", "CMP", "CMP");
    HelpContext = 18380;
}

QString TComparator::GetDefaultCaption() const {
    return bits_ == 4 ? tr3("4-bit Vergleicher", "Comparator (4 bit)", "Comparateur\r4 bits")
                      : tr3("8-bit Vergleicher", "Comparator (8 bit)", "Comparateur\r8 bits");
}

// The cascade names run "A<B", "A>B", "A=B", the reverse of the output names, so an input cannot
// be matched to an output by position.
void TComparator::NameInputs() {
    static const char* const kCascade[] = {"A<B", "A>B", "A=B"};
    const int n = bits_;
    for (int i = 0; i < InputCount; ++i)
        Inputs[size_t(i)].SetName(i < n       ? QStringLiteral("A%1").arg(i)
                                  : i < 2 * n ? QStringLiteral("B%1").arg(i - n)
                                              : QString::fromLatin1(kCascade[(i - 2 * n) % 3]));
}

void TComparator::NameOutputs() {
    static const char* const kNames[] = {"A=B", "A>B", "A<B"};
    for (int j = 0; j < OutputCount; ++j) Outputs[size_t(j)].SetName(QString::fromLatin1(kNames[j % 3]));
}

void TComparator::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    DrawBodyText(*this, canvas,
                 bits_ == 4 ? tr3("Vergleicher (4)", "Comparator (4)", "Comparateur (4)")
                            : tr3("Vergleicher (8)", "Comparator (8)", "Comparateur (8)"));
}

// Starts with no result at all; from the first Calculate() on, exactly one of the three is set.
void TComparator::SimStart() {
    for (int j = 0; j < OutputCount; ++j) SetOutputBit(j, false);
}

// The cascade inputs matter only when the words are equal. With A and B both 5, "A=B" low and
// "A>B" high, the result is greater; with A 6 and B 5 the cascade is not consulted.
void TComparator::Calculate() {
    const int n = bits_;
    const uint32_t a = InputNumber(*this, 0, n), b = InputNumber(*this, n, n);
    int high = kEqual;
    if (a < b)
        high = kLess;
    else if (a > b)
        high = kGreater;
    else if (GetInputBit(2 * n + 2))  // cascade "A=B"
        high = kEqual;
    else if (GetInputBit(2 * n + 1))  // cascade "A>B"
        high = kGreater;
    else if (GetInputBit(2 * n))  // cascade "A<B"
        high = kLess;
    for (int j = 0; j < 3; ++j) SetOutputBit(j, j == high);
}

TBTVGL4::TBTVGL4() : TComparator(4) {}
TBTVGL8::TBTVGL8() : TComparator(8) {}

// Each name equals the ClassName() of its class. Stored objects are created again by looking this
// name up, so renaming one makes files that contain it unreadable.
void registerWordComponentClasses(ClassRegistry& registry) {
    registry.Register<TBTBustreiber>(QStringLiteral("TBTBustreiber"));
    registry.Register<TBTAdressdekoder>(QStringLiteral("TBTAdressdekoder"));
    registry.Register<TBTADD2>(QStringLiteral("TBTADD2"));
    registry.Register<TBTADD4>(QStringLiteral("TBTADD4"));
    registry.Register<TBTADD8>(QStringLiteral("TBTADD8"));
    registry.Register<TBTVGL4>(QStringLiteral("TBTVGL4"));
    registry.Register<TBTVGL8>(QStringLiteral("TBTVGL8"));
}
