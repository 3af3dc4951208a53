/*
 * Converts between an analog value and a binary number on single pins, over a range from Minimum
 * to Maximum. The common base stores and edits the range and the resolution, and SimStart derives
 * from them the value of one code step. Both Calculate methods depend on that step, so SimStart
 * has to come first. The A/D side limits, rounds and splits the number into output bits; the D/A
 * side scales the number at its inputs back.
 */
#include "components/analog/Converters.h"

#include <QFontMetrics>
#include <QPainter>
#include <cmath>

#include "components/common/Conventions.h"
#include "core/model/SymbolFonts.h"
#include "core/services/Conversions.h"
#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "core/sheet/ClassRegistry.h"
#include "core/stream/ValueStream.h"

TBTConverter::TBTConverter(const char* prefix, int help) {
    DesignatorPrefix = prefix;
    HasProperties = true;
    HelpContext = help;
}

QString TBTConverter::GetHint() const {
    // The highest code, shown with four hexadecimal digits: 8 bits give 255 and the text "00FFh".
    const int top = (1 << Bits()) - 1;
    return TGrundBT::GetHint() + QStringLiteral("\r") + FloatToText(Minimum) + QStringLiteral(" ... ") +
           FloatToText(Maximum) + QStringLiteral("\r0000h ... ") +
           QStringLiteral("%1").arg(top, 4, 16, QLatin1Char('0')).toUpper() + QStringLiteral("h");
}

void TBTConverter::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    // Centred by the width of the German text, so "A/N" sits where "A/D" would.
    const QPoint m = BodyCentre(*this);
    const int width = QFontMetrics(ArialOfCellHeight(50)).horizontalAdvance(QStringLiteral("A/D"));
    DrawMarkText(canvas, *this, m.x() - width / 2, m.y() - 30, 50, SymbolText());
}

// The step is not stored, because SimStart works it out again from the range and the resolution.
void TBTConverter::SaveToStream(ValueWriter& writer) const {
    TGrundBT::SaveToStream(writer);
    writer.WriteRawExtended(Minimum);
    writer.WriteRawExtended(Maximum);
}

void TBTConverter::LoadFromStream(ValueReader& reader) {
    TGrundBT::LoadFromStream(reader);
    Minimum = reader.ReadRawExtended();
    Maximum = reader.ReadRawExtended();
}

int TBTConverter::ShowProperties() {
    int bits = Bits();
    NumberText low(Minimum), high(Maximum);
    PropertyPage page;
    PreparePage(page, *this, GetUserName());
    // Without this row, bits keeps the present resolution, and SetBits below receives it
    // unchanged.
    if (PinCountsEditable())
        page.AddSpin(Translate(QStringLiteral("Auflösung")) + QStringLiteral(" [bit]"), bits, kMinBits,
                     kMaxBits, 64);
    page.AddRange(Translate(QStringLiteral("Bereich")) + QStringLiteral(" [min/max]"), low.text, high.text);
    AddOptionsTail(page, *this);
    const int result = SharedPropertyDialog().ShowModal(page);
    // After Cancel the copies still hold the values the converter has.
    Minimum = low.Value();
    Maximum = high.Value();
    SetBits(bits);
    return result;
}

void TBTConverter::SimStart() {
    // There is one step fewer than there are codes, so that the highest code lands on Maximum: 0
    // to 10 with 8 bits gives 10 / 255, about 0.0392.
    Step = (Maximum - Minimum) / Extended((1 << Bits()) - 1);
}

// ---------------------------------------------------------------- TBTADC

TBTADC::TBTADC() : TBTConverter("ADC", 18395) {
    SetInputCount(1);
    SetOutputCount(8);
}

QString TBTADC::GetDefaultCaption() const {
    return tr3("A/D-Wandler", "ADC", "Convertisseur\rA/N");
}

void TBTADC::NameInputs() {
    Inputs[0].SetName(QStringLiteral("E"));
}

// The highest bit comes first: with eight outputs, index 0 is D7 and index 7 is D0.
void TBTADC::NameOutputs() {
    for (int j = 0; j < OutputCount; ++j)
        Outputs[size_t(j)].SetName(QStringLiteral("D%1").arg(OutputCount - 1 - j));
}

QString TBTADC::SymbolText() const {
    return tr3("A/D", "A/D", "A/N");
}

void TBTADC::Calculate() {
    Extended v = GetInputValue(0);
    // Values outside the range stick at the lowest or highest code instead of wrapping round.
    if (v < Minimum) v = Minimum;
    if (v > Maximum) v = Maximum;
    // With min = max there is no step; the code is then 0. Halves round to the even code.
    const Extended q = Step != 0.0L ? std::nearbyint((v - Minimum) / Step) : 0.0L;
    // The low 16 bits of the whole number q, taken without a conversion to a 64-bit integer: a
    // range changed while running (the step stays that of the start) can put q beyond it.
    Extended low = std::isfinite(q) ? std::fmod(q, 65536.0L) : 0.0L;
    // fmod keeps the sign of q, so a negative remainder is moved up into 0 to 65535 before the
    // unsigned conversion; -1 becomes 65535.
    if (low < 0) low += 65536.0L;
    const uint32_t code = uint32_t(low);
    const int n = OutputCount;
    // Bit k goes to the pin named D k, counted from the end. In a range of 0 to 10 with 8 bits, an
    // input of 2 gives code 51, which sets D0, D1, D4 and D5.
    for (int k = 0; k < n; ++k) SetOutputBit(n - 1 - k, (code >> k) & 1u);
}

// ---------------------------------------------------------------- TBTDAC

TBTDAC::TBTDAC() : TBTConverter("DAC", 18400) {
    SetInputCount(8);
    SetOutputCount(1);
}

QString TBTDAC::GetDefaultCaption() const {
    return tr3("D/A-Wandler", "DAC", "Convertisseur\rN/A");
}

void TBTDAC::NameInputs() {
    // The inputs count upwards from D0, the opposite order to the outputs of the A/D converter.
    for (int i = 0; i < InputCount; ++i) Inputs[size_t(i)].SetName(QStringLiteral("D%1").arg(i));
}

void TBTDAC::NameOutputs() {
    Outputs[0].SetName(QStringLiteral("A"));
}

QString TBTDAC::SymbolText() const {
    return tr3("D/A", "D/A", "N/A");
}

void TBTDAC::Calculate() {
    // The number 51 with 8 bits and a range of 0 to 10 gives 51 × 10 / 255 = 2; zero gives
    // Minimum.
    SetOutputValue(0, Extended(InputNumber(*this, 0, InputCount)) * Step + Minimum);
}

// Only the two usable converters are entered, each under its class name; their common base is not.
void registerConverterClasses(ClassRegistry& registry) {
    registry.Register<TBTADC>(QStringLiteral("TBTADC"));
    registry.Register<TBTDAC>(QStringLiteral("TBTDAC"));
}
