/*
 * Joins sheet components to elements on the front panel, in opposite directions: the display
 * pushes its input text to the element in Calculate, while the edit waits for the element to call
 * back and then drives its output. Both find their element through FrontElement, cast to the type
 * they need, and leave the step or start without effect when the cast gives null. SimStart
 * prepares a run, either with a placeholder text or by installing the callback. The registration
 * at the end ties each class to the element kind its constructor puts in FrontClassName.
 */
#include "components/analog/StringPanel.h"

#include <QPainter>

#include "core/model/SymbolFonts.h"
#include "frontpanel/ElementRegistry.h"
#include "frontpanel/NumDisplay.h"
#include "frontpanel/OperatorOutputs.h"
#include "frontpanel/StrEdit.h"
#include "core/services/Language.h"

namespace {

TNumDisplay* DisplayOf(const TIOBauteil& component) {
    return qobject_cast<TNumDisplay*>(component.FrontElement);
}

}  // namespace

TBTStrDisplay::TBTStrDisplay() {
    SetInputCount(1);
    SetOutputCount(0);
    FrontClassName = "TTDisplay";
    DesignatorPrefix = "$DSP";
    HelpContext = 18042;
}

QString TBTStrDisplay::GetDefaultCaption() const {
    return tr3("$Display", "$Display", "$Afficheur");
}

void TBTStrDisplay::NameInputs() {
    Inputs[0].SetName(QStringLiteral("$"));
}

void TBTStrDisplay::BindFrontElement(TFP_Element& element) {
    if (auto* d = qobject_cast<TNumDisplay*>(&element)) d->SetTextMode(true);
}

void TBTStrDisplay::SimStart() {
    if (TNumDisplay* d = DisplayOf(*this)) d->SetNDUserText(QStringLiteral("$String"));
}

void TBTStrDisplay::Calculate() {
    TNumDisplay* d = DisplayOf(*this);
    if (!d) return;
    const QString text = GetInputText(0);
    // Compares with what the element holds now, not with the last input, so the placeholder from
    // SimStart is replaced as soon as the input text differs from it.
    if (text != d->NDUserText()) d->SetNDUserText(text);
}

void TBTStrDisplay::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    const QPoint c = OperatorSymbolCentre(*this);
    const int cx = c.x(), cy = c.y();
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing);
    canvas.setPen(symbol::SymbolPen(OperatorSymbolColour(*this), 2));
    canvas.setBrush(Selected ? symbol::kRed : symbol::kGray);
    canvas.drawRect(QRect(QPoint(cx - 35, cy - 32), QPoint(cx + 35, cy + 6)));
    QFont font = ArialOfCellHeight(25);
    font.setBold(true);
    canvas.setFont(font);
    canvas.setPen(symbol::kSilver);
    symbol::DrawTextAtTop(canvas, cx - 23, cy - 26, QStringLiteral("$STR"));
    canvas.restore();
}

// ---------------------------------------------------------------- text input

TBTStrEdit::TBTStrEdit() {
    SetInputCount(0);
    SetOutputCount(1);
    FrontClassName = "TFP_Str_Edit";
    DesignatorPrefix = "$EDT";
    HelpContext = 18180;
}

QString TBTStrEdit::GetDefaultCaption() const {
    return tr3("$Eingabe", "$Edit", "$Entrée");
}

void TBTStrEdit::NameOutputs() {
    Outputs[0].SetName(QStringLiteral("$"));
}

void TBTStrEdit::SimStart() {
    auto* edit = qobject_cast<TFP_Str_Edit*>(FrontElement);
    if (!edit) return;
    // The order of the two tests matters: FrontElement is read through this, which is valid only
    // while alive has not expired. The second test ignores an element that the component is no
    // longer bound to.
    edit->OnSetWert = [this, edit, alive = std::weak_ptr<int>(alive_)] {
        if (!alive.expired() && FrontElement == edit) SetOutputText(0, edit->ValueText());
    };
    // Comes after the handler is set, since the text applied here reaches the output through it.
    edit->Apply();
}

void TBTStrEdit::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    const QPoint c = OperatorSymbolCentre(*this);
    canvas.save();
    canvas.setFont(ArialOfCellHeight(35));
    canvas.setPen(OperatorSymbolColour(*this));
    symbol::DrawTextAtTop(canvas, c.x() - 35, c.y() - 24, QStringLiteral("$EDT"));
    canvas.restore();
}

void registerStringElementOwners(ElementRegistry& registry) {
    // The first text must equal the FrontClassName set in the class's constructor.
    registry.AddOwner<TBTStrDisplay>(QStringLiteral("TTDisplay"), QStringLiteral("TBTStrDisplay"));
    registry.AddOwner<TBTStrEdit>(QStringLiteral("TFP_Str_Edit"), QStringLiteral("TBTStrEdit"));
}

void registerStringElements() {
    // The initialiser of a local static runs once, so later calls register nothing again; the
    // comma expression only supplies a value for it.
    static const bool done = (registerStringElementOwners(ElementClasses()), true);
    (void)done;
}
