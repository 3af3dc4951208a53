/*
 * Models small analogue blocks and sources as simulation components. The amplifier, gain and
 * offset put 0 on their output when a run starts, then compute a new output from their inputs in
 * each Calculate. Gain and offset share a base that stores, edits and resets their one number,
 * while the subclasses supply the operation, the labels and the symbol. The random components
 * share one engine and count steps to decide when to draw. The constant supply writes its level at
 * the start and has no step of its own.
 */
#include "components/analog/SignalSources.h"

#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cmath>
#include <random>

#include "components/common/Conventions.h"
#include "core/model/SymbolFonts.h"
#include "core/services/Conversions.h"
#include "core/services/FloatText.h"
#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "core/sheet/ClassRegistry.h"
#include "core/stream/ValueStream.h"
#include "platform/Clock.h"

namespace {

// The range is symmetric, so `limit` must not be negative; an infinite value comes out as the
// limit with its sign.
Extended Clamp(Extended v, Extended limit) {
    return std::clamp(v, -limit, limit);
}

// A number in the general format with 3 significant digits and the system's decimal separator.
QString ThreeDigits(Extended v) {
    return FloatToStrF(v, 3, 0);
}

// The triangle of an amplifier: base at `baseX` from `top` to `bottom`, tip at `tipX`, `tipY`.
void DrawTriangle(QPainter& canvas, const TIOBauteil& c, int baseX, int top, int bottom, int tipX, int tipY) {
    const QPoint m = BodyCentre(c);
    // `side` flips the x distances, so a mirrored symbol points the other way. `top` and `tipY`
    // count upwards from the centre, `bottom` downwards: 44, 16 and 14 give a base from y - 44 to
    // y + 16 with the tip level with its middle, y - 14.
    const int side = c.Mirrored ? -1 : 1;
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing);
    canvas.setPen(QPen(MarkColour(c), 2));
    canvas.setBrush(Qt::NoBrush);
    canvas.drawPolygon(QPolygon({QPoint(m.x() - side * baseX, m.y() - top), QPoint(m.x() - side * baseX, m.y() + bottom),
                                 QPoint(m.x() + side * tipX, m.y() - tipY)}));
    canvas.restore();
}

// Horizontally centred text whose vertical middle is at `middleY`.
void DrawCentredText(QPainter& canvas, const TIOBauteil& c, int middleY, int height, const QString& text) {
    canvas.save();
    canvas.setFont(ArialOfCellHeight(height));
    canvas.setPen(MarkColour(c));
    const QRect& b = c.BodyRect;
    canvas.drawText(QRect(b.left(), middleY - height / 2, b.width(), height), Qt::AlignCenter, text);
    canvas.restore();
}

// Created on first use and shared by the random components, so seeding it for one restarts the
// sequence for the others too.
std::mt19937_64& RandomEngine() {
    static std::mt19937_64 engine;
    return engine;
}

}  // namespace

// ---------------------------------------------------------------- TBTVerstaerker

TBTVerstaerker::TBTVerstaerker() {
    SetInputCount(3);
    SetOutputCount(1);
    DesignatorPrefix = "AMP";
    HelpContext = 18405;
}

QString TBTVerstaerker::GetDefaultCaption() const {
    return tr3("Verstärker", "Amplifier", "Amplificateur");
}

void TBTVerstaerker::NameInputs() {
    Inputs[kIn].SetName(QStringLiteral("In"));
    Inputs[kGain].SetName(QStringLiteral("A"));
    Inputs[kOffset].SetName(QStringLiteral("Off"));
}

void TBTVerstaerker::NameOutputs() {
    Outputs[0].SetName(QStringLiteral("Out"));
}

void TBTVerstaerker::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    DrawTriangle(canvas, *this, 30, 44, 16, 30, 14);
}

void TBTVerstaerker::SimStart() {
    SetOutputValue(0, 0.0L);
}

// Limiting the inputs before multiplying keeps the product within 1e32 and makes infinities
// finite, so infinity times a gain of 0 gives 0 and not NaN. The sum is limited once more: an
// input of 1e15 with a gain of 1e13 counts as 1e15 × 1e12 = 1e27 and leaves as 1e20.
void TBTVerstaerker::Calculate() {
    const Extended in = Clamp(GetInputValue(kIn), kSignalLimit);
    const Extended gain = Clamp(GetInputValue(kGain), kGainLimit);
    const Extended offset = Clamp(GetInputValue(kOffset), kSignalLimit);
    SetOutputValue(0, Clamp(offset + in * gain, kSignalLimit));
}

// ---------------------------------------------------------------- gain and offset

TBTFixedFactor::TBTFixedFactor(const char* prefix, int help, Extended factor) : Factor(factor) {
    SetInputCount(1);
    SetOutputCount(1);
    DesignatorPrefix = prefix;
    HasProperties = true;
    HelpContext = help;
}

QString TBTFixedFactor::GetHint() const {
    return TGrundBT::GetHint() + QStringLiteral("\r= ") + FloatToText(Factor);
}

// The number follows the base's own values; LoadFromStream has to read in the same order.
void TBTFixedFactor::SaveToStream(ValueWriter& writer) const {
    TGrundBT::SaveToStream(writer);
    writer.WriteFloat(Factor);
}

void TBTFixedFactor::LoadFromStream(ValueReader& reader) {
    TGrundBT::LoadFromStream(reader);
    Factor = reader.ReadFloat();
}

// The dialog edits the text held in `factor`, so Factor itself changes only after the dialog has
// closed. The result is passed on to the caller without deciding whether the number is taken over.
int TBTFixedFactor::ShowProperties() {
    NumberText factor(Factor);
    PropertyPage page;
    PreparePage(page, *this, GetUserName());
    page.AddEdit(RowLabel(), factor.text, 0, 64);
    AddOptionsTail(page, *this);
    const int result = SharedPropertyDialog().ShowModal(page);
    Factor = factor.Value();
    return result;
}

void TBTFixedFactor::SimStart() {
    SetOutputValue(0, 0.0L);
}

TBTGain::TBTGain() : TBTFixedFactor("GAIN", 18406, 1.0L) {
    // The base's constructor named the pins before this class's names could act.
    NameInputs();
    NameOutputs();
}

QString TBTGain::GetDefaultCaption() const {
    return Translate(QStringLiteral("Verstärkung"));
}

void TBTGain::NameInputs() {
    Inputs[0].SetName(QString());
}

void TBTGain::NameOutputs() {
    Outputs[0].SetName(QString());
}

void TBTGain::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    DrawTriangle(canvas, *this, 12, 14, 10, 12, 2);
    canvas.save();
    canvas.setFont(ArialOfCellHeight(25));
    canvas.setPen(MarkColour(*this));
    const QRect& b = BodyRect;
    canvas.drawText(QRect(b.left(), b.top() + 1, b.width(), 25), Qt::AlignHCenter | Qt::AlignTop, SymbolText());
    canvas.restore();
}

void TBTGain::Calculate() {
    SetOutputValue(0, GetInputValue(0) * Factor);
}

QString TBTGain::RowLabel() const {
    return Translate(QStringLiteral("Verstärkung"));
}

QString TBTGain::SymbolText() const {
    return ThreeDigits(Factor);
}

TBTOffset::TBTOffset() : TBTFixedFactor("BIAS", 18407, 0.0L) {
    NameInputs();
    NameOutputs();
}

QString TBTOffset::GetDefaultCaption() const {
    return QStringLiteral("Offset");
}

void TBTOffset::NameInputs() {
    Inputs[0].SetName(QStringLiteral("x"));
}

void TBTOffset::NameOutputs() {
    Outputs[0].SetName(QStringLiteral("y"));
}

void TBTOffset::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    DrawCentredText(canvas, *this, BodyCentre(*this).y() - 14, 25, SymbolText());
}

void TBTOffset::Calculate() {
    SetOutputValue(0, GetInputValue(0) + Factor);
}

QString TBTOffset::RowLabel() const {
    return QStringLiteral("Offset");
}

QString TBTOffset::SymbolText() const {
    return (Factor >= 0.0L ? QStringLiteral("+") : QString()) + ThreeDigits(Factor);
}

// ---------------------------------------------------------------- TBTRandom

TBTRandom::TBTRandom() {
    SetOutputCount(1);
    DesignatorPrefix = "RND";
    HasProperties = true;
    HelpContext = 18545;
}

QString TBTRandom::GetDefaultCaption() const {
    return tr3("Random\rZufallswert", "Random", "Aléatoire");
}

// In digital mode the first pin is the most significant bit: four outputs are named B3, B2, B1,
// B0. Calculate writes its bits in the same order, so the two must change together.
void TBTRandom::NameOutputs() {
    if (!Digital) {
        Outputs[0].SetName(QStringLiteral("A"));
        return;
    }
    for (int i = 0; i < OutputCount; ++i)
        Outputs[size_t(i)].SetName(QStringLiteral("B%1").arg(OutputCount - 1 - i));
}

void TBTRandom::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    const QPoint c = BodyCentre(*this);
    DrawMarkText(canvas, *this, c.x() - 10, c.y() - 34, 40, QStringLiteral("?"));
}

QString TBTRandom::GetHint() const {
    if (Digital) return TGrundBT::GetHint() + QStringLiteral("\rdigital");
    return TGrundBT::GetHint() + QStringLiteral("\r%1...%2").arg(Minimum).arg(Maximum);
}

void TBTRandom::SaveToStream(ValueWriter& writer) const {
    TGrundBT::SaveToStream(writer);
    writer.WriteBoolean(Digital);
    writer.WriteInteger(Minimum);
    writer.WriteInteger(Maximum);
}

void TBTRandom::LoadFromStream(ValueReader& reader) {
    TGrundBT::LoadFromStream(reader);
    Digital = reader.ReadBoolean();
    Minimum = reader.ReadInteger();
    Maximum = reader.ReadInteger();
    // The names depend on Digital, which has its stored value only now.
    NameOutputs();
}

// Counts the halvings down to 1, plus one: 5 goes to 2 and 1, giving 3 digits; 8 goes to 4, 2 and
// 1, giving 4. The dialog's largest value, 99999, needs 17, inside the 32 outputs allowed.
int TBTRandom::BinaryDigits(int32_t maximum) {
    int m = 1;
    for (int32_t b = maximum; b > 1; b /= 2) ++m;
    return m;
}

int TBTRandom::ShowProperties() {
    int mode = Digital ? 1 : 0;
    PropertyPage page;
    PreparePage(page, *this, GetDefaultCaption());
    page.AddCombo(Translate(QStringLiteral("Ausgang")), mode,
                  {tr3("Analog", "Analogue", "Analogique"), tr3("Digital", "Digital", "Digitale")}, 90);
    page.AddSpin(Translate(QStringLiteral("Bereich")) + QStringLiteral(" [min]"), Minimum, -kRangeLimit,
                 kRangeLimit, 64);
    page.AddSpin(Translate(QStringLiteral("Bereich")) + QStringLiteral(" [max]"), Maximum, -kRangeLimit,
                 kRangeLimit, 64);
    const int result = SharedPropertyDialog().ShowModal(page);
    Digital = mode == 1;
    // The count has to be set before the naming, which numbers the bits down from OutputCount.
    SetOutputCount(Digital ? BinaryDigits(Maximum) : 1);
    NameOutputs();
    return result;
}

void TBTRandom::SimStart() {
    RandomEngine().seed(uint64_t(CurrentClock().PerfCounter()));
    StepCounter = 0;
}

void TBTRandom::Calculate() {
    // Counts 1 to 4 return and leave the last value standing; the fifth call draws. After SimStart
    // the first new value therefore appears in the fifth step.
    if (++StepCounter < kStepsPerValue) return;
    StepCounter = 0;
    // Bit k goes to output OutputCount - 1 - k: with three outputs, 6 (binary 110) sets outputs 0
    // and 1 and clears output 2. Higher bits than there are outputs are dropped.
    if (Digital) {
        // Both ends can be drawn, hence the + 1: the range 2 to 9 has 8 values. In 64 bits the
        // difference of two extreme 32-bit numbers cannot overflow.
        const int64_t span = std::llabs(int64_t(Maximum) - Minimum + 1);
        int64_t r = Minimum;
        // The span is 0 when Maximum is one below Minimum. The distribution does not allow an
        // upper bound below its lower one, so r then stays at Minimum.
        if (span > 0) r += std::uniform_int_distribution<int64_t>(0, span - 1)(RandomEngine());
        // Bits of the two's complement: a negative value sets the high bits.
        for (int k = 0; k < OutputCount; ++k) SetOutputBit(OutputCount - 1 - k, (r >> std::min(k, 63)) & 1);
        return;
    }
    // Scales a fraction from 0 up to but not including 1 onto the range: for 10 to 20, a fraction
    // of 0.25 gives 12.5.
    const double u = std::uniform_real_distribution<double>(0.0, 1.0)(RandomEngine());
    const double span = std::fabs(double(Maximum) - double(Minimum));
    SetOutputValue(0, Extended(u * span + double(Minimum)));
}

// ---------------------------------------------------------------- TBTVcc

TBTVcc::TBTVcc() {
    SetOutputCount(1);
    HelpContext = 18530;
}

QString TBTVcc::GetDefaultCaption() const {
    return QStringLiteral("Vcc (+5V)");
}

void TBTVcc::NameOutputs() {
    Outputs[0].SetName(QString());
}

void TBTVcc::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    const QPoint c = BodyCentre(*this);
    DrawMarkText(canvas, *this, c.x() - 22, c.y() - 38, 80, QStringLiteral("+"));
}

void TBTVcc::SimStart() {
    SetOutputBit(0, true);
}

// The registered names equal what ClassName returns. The common base of gain and offset is
// abstract and has no entry.
void registerSignalSourceClasses(ClassRegistry& registry) {
    registry.Register<TBTVerstaerker>(QStringLiteral("TBTVerstaerker"));
    registry.Register<TBTGain>(QStringLiteral("TBTGain"));
    registry.Register<TBTOffset>(QStringLiteral("TBTOffset"));
    registry.Register<TBTRandom>(QStringLiteral("TBTRandom"));
    registry.Register<TBTVcc>(QStringLiteral("TBTVcc"));
}
