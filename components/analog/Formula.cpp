/*
 * Turns a typed formula and the numeric inputs into one output by text substitution. Each step
 * writes the input values into a copy of the formula, tidies its signs and hands the text to the
 * evaluator, unless it equals the text evaluated last. The property dialog brings the formula into
 * the spelling that substitution and evaluator match.
 */
#include "components/analog/Formula.h"

#include "components/analog/FormulaEvaluator.h"
#include "components/common/Conventions.h"
#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "core/sheet/ClassRegistry.h"
#include "core/stream/ValueStream.h"

TBTFormel::TBTFormel() {
    SetInputCount(1);
    SetOutputCount(1);
    DesignatorPrefix = "FRM";
    HasProperties = true;
    HelpContext = 18500;
}

QString TBTFormel::GetDefaultCaption() const {
    return tr3("Formel\runiversell", "Formula", "Formule");
}

QString TBTFormel::GetHint() const {
    const QString hint = TGrundBT::GetHint();
    return Formel.isEmpty() ? hint : hint + QStringLiteral("\r") + Formel;
}

void TBTFormel::NameInputs() {
    for (int i = 0; i < InputCount; ++i) Inputs[size_t(i)].SetName(QStringLiteral("E%1").arg(i));
}

void TBTFormel::NameOutputs() {
    Outputs[0].SetName(QStringLiteral("A"));
}

void TBTFormel::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    const QPoint c = BodyCentre(*this);
    if (InputCount == 1)
        DrawMarkText(canvas, *this, c.x() - 18, c.y() - 38, 52, QStringLiteral("F"));
    else
        DrawMarkText(canvas, *this, c.x() - 20, c.y() - 50, 80, QStringLiteral("F"));
}

// The formula follows the base data; LoadFromStream must read in this same order.
void TBTFormel::SaveToStream(ValueWriter& writer) const {
    TGrundBT::SaveToStream(writer);
    writer.WriteString(Formel);
}

void TBTFormel::LoadFromStream(ValueReader& reader) {
    TGrundBT::LoadFromStream(reader);
    Formel = reader.ReadString();
}

int TBTFormel::ShowProperties() {
    int inputs = InputCount;
    PropertyPage page;
    PreparePage(page, *this, GetUserName());
    if (PinCountsEditable()) page.AddSpin(Translate(QStringLiteral("Eingänge")), inputs, 1, kMaxInputs, 64);
    page.AddEdit(Translate(QStringLiteral("Formel")), Formel, 0, 250);
    AddOptionsTail(page, *this);
    const int result = SharedPropertyDialog().ShowModal(page);
    // Upper case for ASCII letters only, and the decimal comma as a point, as the evaluator
    // reads them.
    for (QChar& ch : Formel) {
        // "sin(e0)*0,5" becomes "SIN(E0)*0.5"; names are matched case-sensitively later.
        if (ch >= u'a' && ch <= u'z') ch = QChar(ch.unicode() - 'a' + 'A');
        if (ch == u',') ch = u'.';
    }
    SetInputCount(inputs);
    return result;
}

// Forgetting the last text forces an evaluation in the first step; otherwise unchanged inputs
// would leave the output at the 0 set here.
void TBTFormel::SimStart() {
    SetOutputValue(0, 0.0L);
    lastEvaluated_.clear();
}

void TBTFormel::Calculate() {
    static const QStringList kNames = [] {
        QStringList names;
        for (int i = 0; i < kMaxInputs; ++i) names << QStringLiteral("E%1").arg(i);
        return names;
    }();
    working_ = Formel;
    for (int i = InputCount - 1; i >= 0; --i) working_.replace(kNames[i], FormelZahlText(GetInputValue(i)));
    // A negative value can put two signs together: "E0-E1" with 5 and -2 gives "5--2", which
    // becomes "5+2".
    FormelNormieren(working_);
    if (working_ == lastEvaluated_ || working_.isEmpty()) return;
    const QString r = FormelBerechnen(working_);
    // Stored for failures too, so a formula in error is not evaluated again until its text
    // changes.
    lastEvaluated_ = working_;
    SetOutputValue(0, r.startsWith(u'#') ? 0.0L : FormelZahlExtended(r));
}

void registerFormulaClasses(ClassRegistry& registry) {
    registry.Register<TBTFormel>(QStringLiteral("TBTFormel"));
}
