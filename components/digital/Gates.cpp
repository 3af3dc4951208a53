/*
 * Computes and draws the basic gates. A multi-input gate does not evaluate its logic in each step:
 * MakeAnswers turns its rule, inversion and input count into a bit table in CalcData, and
 * Calculate only counts the high inputs and looks up the answer. SetRule and SetInputCount both
 * rebuild the table, so it stays in step with what it depends on. The inverter negates its one
 * input directly, and the ground sets its output in SimStart without a calculation of its own.
 * Painting lets the base draw first and puts the gate's mark on top.
 */
#include "components/digital/Gates.h"

#include <QPainter>

#include "components/common/Conventions.h"
#include "core/services/Language.h"
#include "core/sheet/ClassRegistry.h"

namespace {

void EmptyNames(std::vector<TBauteilPin>& pins) {
    for (TBauteilPin& p : pins) p.SetName(QString());
}

// The negation stroke outside the output edge, drawn besides any inversion bubble of the pin.
void DrawNegation(QPainter& canvas, const TIOBauteil& gate) {
    const QRect& body = gate.BodyRect;
    const int cy = BodyCentre(gate).y();
    canvas.save();
    canvas.setPen(QPen(MarkColour(gate), 3));
    // A mirrored gate has its output edge on the left, so the stroke moves there. It rises 16
    // units from the centre line to the body edge in both cases.
    if (gate.Mirrored)
        canvas.drawLine(body.left() - 17, cy, body.left(), cy - 16);
    else
        canvas.drawLine(body.right() + 16, cy, body.right(), cy - 16);
    canvas.restore();
}

}  // namespace

// ---------------------------------------------------------------- TBTInverter

TBTInverter::TBTInverter() {
    SetInputCount(1);
    SetOutputCount(1);
    DesignatorPrefix = "INV";
    HelpContext = 18230;
}

QString TBTInverter::GetDefaultCaption() const {
    return tr3("Inverter", "Inverter", "Inverseur");
}

void TBTInverter::NameInputs() {
    EmptyNames(Inputs);
}

void TBTInverter::NameOutputs() {
    EmptyNames(Outputs);
}

void TBTInverter::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    const QPoint c = BodyCentre(*this);
    DrawMarkText(canvas, *this, c.x() - 10, c.y() - 34, 48, QStringLiteral("1"));
    DrawNegation(canvas, *this);
}

void TBTInverter::Calculate() {
    SetOutputBit(0, !GetInputBit(0));
}

// ---------------------------------------------------------------- TBTGate

TBTGate::TBTGate() {
    // Runs while the rule still has its defaults, so the table made here is that of an AND with
    // two inputs. The derived constructor then calls SetRule, which finds InputCount already set
    // and makes the final table.
    SetInputCount(kMinInputs);
    SetOutputCount(1);
    HasProperties = true;
}

void TBTGate::NameInputs() {
    EmptyNames(Inputs);
}

void TBTGate::NameOutputs() {
    EmptyNames(Outputs);
}

int TBTGate::ShowProperties() {
    return ShowInputCountPage(*this, kMinInputs, kMaxInputs);
}

// Every input is read, without stopping at the first that decides: a read costs less than a
// wrongly guessed branch. The common gate of two inputs on a running sheet adds its two level
// bytes without a loop; every other case counts apart, so that this path needs no registers
// to be saved.
void TBTGate::Calculate() {
    // The slots read for the two inputs are 1 and 2, not 0 and 1. A null from BoundLevels or
    // another input count leads to CountAndDrive, which looks up the same table.
    if (const InputLevelSlot* own = BoundLevels(); own && InputCount == 2) [[likely]] {
        CalculateTwoInputAnswer(Outputs[0], *own[1].Level + *own[2].Level);
        return;
    }
    CountAndDrive();
}

void TBTGate::CountAndDrive() {
    // The count of high inputs selects the bit. For a two-input NAND CalcData is binary 011: one
    // high input gives (3 >> 1) & 1 = 1, two give (3 >> 2) & 1 = 0.
    SetOutputBit(0, (CalcData >> CountHighInputs()) & 1u);
}

// The base has to store the new count first, since MakeAnswers reads InputCount. Without the
// rebuild an AND grown from two to three inputs would still answer 1 at two high inputs.
void TBTGate::SetInputCount(int32_t n) {
    TGrundBT::SetInputCount(n);
    MakeAnswers();
}

void TBTGate::SetRule(Rule rule, bool inverted) {
    rule_ = rule;
    inverted_ = inverted;
    MakeAnswers();
}

void TBTGate::MakeAnswers() {
    static_assert(kMaxInputs < 32, "one bit for each count of high inputs, none included");
    uint32_t answers = 0;
    // Runs up to and including InputCount, as n inputs have n + 1 possible counts; 16 inputs fill
    // bits 0 to 16. Three inputs give binary 1000 for AND, 1110 for OR and 1010 for EXOR, whose
    // bits 1 and 3 are the odd counts.
    for (int high = 0; high <= InputCount; ++high) {
        const bool out = rule_ == kAll ? high == InputCount : rule_ == kAny ? high != 0 : (high & 1) != 0;
        // The comparison acts as an exclusive or: with inverted_ set, exactly the counts that fail
        // the rule get their bit.
        if (out != inverted_) answers |= 1u << high;
    }
    CalcData = answers;
}

void TBTGate::DrawAndMark(QPainter& canvas) const {
    const QPoint c = BodyCentre(*this);
    DrawMarkText(canvas, *this, c.x() - 20, c.y() - 30, 60, QStringLiteral("&"));
}

void TBTGate::DrawOrMark(QPainter& canvas) const {
    // ">" over "=" before the "1" reads as the greater-or-equal sign.
    const QPoint c = BodyCentre(*this);
    DrawMarkText(canvas, *this, c.x() - 5, c.y() - 30, 60, QStringLiteral("1"));
    DrawMarkText(canvas, *this, c.x() - 28, c.y() - 28, 40, QStringLiteral(">"));
    DrawMarkText(canvas, *this, c.x() - 28, c.y() - 10, 40, QStringLiteral("="));
}

// ---------------------------------------------------------------- the five gates

TBTAnd::TBTAnd() {
    SetRule(kAll, false);
    DesignatorPrefix = "AND";
    HelpContext = 18235;
}

QString TBTAnd::GetDefaultCaption() const {
    return QStringLiteral("AND");
}

void TBTAnd::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    DrawAndMark(canvas);
}

TBTNand::TBTNand() {
    SetRule(kAll, true);
    DesignatorPrefix = "NAND";
    HelpContext = 18240;
}

QString TBTNand::GetDefaultCaption() const {
    return QStringLiteral("NAND");
}

void TBTNand::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    DrawAndMark(canvas);
    // The body and mark are those of the AND; only this stroke and the inverted rule make it a
    // NAND. The same holds for NOR and OR.
    DrawNegation(canvas, *this);
}

TBTOr::TBTOr() {
    SetRule(kAny, false);
    DesignatorPrefix = "OR";
    HelpContext = 18245;
}

QString TBTOr::GetDefaultCaption() const {
    return QStringLiteral("OR");
}

void TBTOr::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    DrawOrMark(canvas);
}

TBTNor::TBTNor() {
    SetRule(kAny, true);
    DesignatorPrefix = "NOR";
    HelpContext = 18250;
}

QString TBTNor::GetDefaultCaption() const {
    return QStringLiteral("NOR");
}

void TBTNor::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    DrawOrMark(canvas);
    DrawNegation(canvas, *this);
}

TBTExor::TBTExor() {
    SetRule(kOdd, false);
    DesignatorPrefix = "EXOR";
    HelpContext = 18255;
}

QString TBTExor::GetDefaultCaption() const {
    return QStringLiteral("EXOR");
}

void TBTExor::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    const QPoint c = BodyCentre(*this);
    // Draws "=1" from two texts placed side by side, as the "=" is smaller than the "1".
    DrawMarkText(canvas, *this, c.x() - 5, c.y() - 30, 60, QStringLiteral("1"));
    DrawMarkText(canvas, *this, c.x() - 28, c.y() - 20, 40, QStringLiteral("="));
}

// ---------------------------------------------------------------- TBTMasse

TBTMasse::TBTMasse() {
    SetInputCount(0);
    SetOutputCount(1);
    HelpContext = 18525;
}

QString TBTMasse::GetDefaultCaption() const {
    return tr3("Masse", "Ground", "Masse");
}

void TBTMasse::NameOutputs() {
    EmptyNames(Outputs);
}

void TBTMasse::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    const QPoint c = BodyCentre(*this);
    const QColor colour = MarkColour(*this);
    canvas.save();
    // Without a pen the rectangles are only filled, so no outline adds to their size.
    canvas.setPen(Qt::NoPen);
    canvas.setBrush(colour);
    // Both corner points belong to a QRect built this way, so the stem is 7 units wide and the bar
    // below it 51. They share the row at c.y() + 6, which leaves no gap between them.
    canvas.drawRect(QRect(QPoint(c.x() - 3, c.y() - 24), QPoint(c.x() + 3, c.y() + 6)));
    canvas.drawRect(QRect(QPoint(c.x() - 25, c.y() + 6), QPoint(c.x() + 25, c.y() + 22)));
    canvas.restore();
}

void TBTMasse::SimStart() {
    SetOutputBit(0, false);
}

void registerGateClasses(ClassRegistry& registry) {
    registry.Register<TBTInverter>(QStringLiteral("TBTInverter"));
    registry.Register<TBTAnd>(QStringLiteral("TBTAnd"));
    registry.Register<TBTOr>(QStringLiteral("TBTOr"));
    registry.Register<TBTNand>(QStringLiteral("TBTNand"));
    registry.Register<TBTNor>(QStringLiteral("TBTNor"));
    registry.Register<TBTExor>(QStringLiteral("TBTExor"));
    registry.Register<TBTMasse>(QStringLiteral("TBTMasse"));
}
