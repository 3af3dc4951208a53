#include "components/digital/Decoders.h"

#include "core/services/Language.h"
#include "core/sheet/ClassRegistry.h"

namespace {

constexpr int kValueBits = 4;
constexpr int kDigits = 10;

// The value on the four inputs.
int32_t Value(const TIOBauteil& c) {
    return int32_t(InputNumber(c, 0, kValueBits));
}

void AllOutputs(TIOBauteil& c, bool high) {
    for (int j = 0; j < c.OutputCount; ++j) c.SetOutputBit(j, high);
}

}  // namespace

// ---------------------------------------------------------------- TBTBCDDekoder

TBTBCDDekoder::TBTBCDDekoder() {
    SetInputCount(kValueBits);
    SetOutputCount(kDigits);
    DesignatorPrefix = "BCD";
    HelpContext = 18350;
}

QString TBTBCDDekoder::GetDefaultCaption() const {
    return tr3("BCD-Dekoder", "BCD Decoder", "Décodeur BCD");
}

void TBTBCDDekoder::NameInputs() {
    for (int i = 0; i < InputCount; ++i) Inputs[size_t(i)].SetName(QStringLiteral("B%1").arg(i));
}

void TBTBCDDekoder::NameOutputs() {
    for (int j = 0; j < OutputCount; ++j)
        Outputs[size_t(j)].SetName(QStringLiteral("D%1").arg(OutputCount - 1 - j));
}

void TBTBCDDekoder::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    DrawCaption(canvas, GetDefaultCaption(), QColor(0, 0, 0));
}

void TBTBCDDekoder::SimStart() {
    AllOutputs(*this, true);
}

void TBTBCDDekoder::Calculate() {
    // Output j is digit 9-j; a value above 9 matches none.
    const int32_t value = Value(*this);
    for (int j = 0; j < kDigits; ++j) SetOutputBit(j, kDigits - 1 - j == value);
}

// ---------------------------------------------------------------- TBTSeg7Decoder

namespace {

// The lit segments of each value, bit 0 = a ... bit 6 = g; 10 to 15 are blank.
constexpr uint8_t kSegments[16] = {
    0b0111111,  // 0: a b c d e f
    0b0000110,  // 1: b c
    0b1011011,  // 2: a b d e g
    0b1001111,  // 3: a b c d g
    0b1100110,  // 4: b c f g
    0b1101101,  // 5: a c d f g
    0b1111101,  // 6: a c d e f g
    0b0000111,  // 7: a b c
    0b1111111,  // 8: all
    0b1101111,  // 9: a b c d f g
};

}  // namespace

TBTSeg7Decoder::TBTSeg7Decoder() {
    SetInputCount(kValueBits);
    SetOutputCount(7);
    DesignatorPrefix = "7SDEC";
    HelpContext = 18355;
}

QString TBTSeg7Decoder::GetDefaultCaption() const {
    return tr3("7-Segment-\rDekoder", "7-Segment\rDecoder", "Décodeur\r7 segments");
}

void TBTSeg7Decoder::NameInputs() {
    for (int i = 0; i < InputCount; ++i) Inputs[size_t(i)].SetName(QStringLiteral("S%1").arg(i));
}

void TBTSeg7Decoder::NameOutputs() {
    static const char* const kNames[] = {"g", "f", "e", "d", "c", "b", "a"};
    for (int j = 0; j < OutputCount && j < 7; ++j) Outputs[size_t(j)].SetName(QString::fromLatin1(kNames[j]));
}

void TBTSeg7Decoder::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    DrawCaption(canvas, tr3("Seg7-Dekoder", "Seg7-Decoder", "Décodeur 7 seg."), QColor(0, 0, 0));
}

void TBTSeg7Decoder::SetSegments(bool a, bool b, bool c, bool d, bool e, bool f, bool g) {
    SetOutputBit(6, a);
    SetOutputBit(5, b);
    SetOutputBit(4, c);
    SetOutputBit(3, d);
    SetOutputBit(2, e);
    SetOutputBit(1, f);
    SetOutputBit(0, g);
}

void TBTSeg7Decoder::SimStart() {
    SetSegments(true, true, true, true, true, true, true);
    Shown.Forget();
}

void TBTSeg7Decoder::Calculate() {
    const int32_t value = Value(*this);
    if (!Shown.Changes(value)) return;
    const unsigned s = kSegments[value];
    SetSegments(s & 1u, s & 2u, s & 4u, s & 8u, s & 16u, s & 32u, s & 64u);
}

void registerDecoderClasses(ClassRegistry& registry) {
    registry.Register<TBTBCDDekoder>(QStringLiteral("TBTBCDDekoder"));
    registry.Register<TBTSeg7Decoder>(QStringLiteral("TBTSeg7Decoder"));
}
