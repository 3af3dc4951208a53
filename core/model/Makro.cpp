/*
 * Implements a block that owns an inner sheet and appears on its parent sheet as one component,
 * and a one-input component that carries an editable pin name. The block shows levels from its
 * InputSources and OutputSources lists, matched to its pins by index, instead of from the pins
 * themselves. Both classes extend the base record with their name; the block then hands the stream
 * to its OnWriteMacro and OnReadMacro handlers, which must agree on what follows. Name edits are
 * reported through callbacks after the dialog closes.
 */
#include "core/model/Makro.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <utility>

#include "core/model/SymbolFonts.h"
#include "core/services/Colors.h"
#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "core/stream/ValueStream.h"

using namespace symbol;

namespace {

// A source list may be shorter than the pin list, so an index past its end counts as a pin without
// a source. Callers must handle null.
TBauteilPin* Entry(const std::vector<TBauteilPin*>& sources, size_t i) {
    return i < sources.size() ? sources[i] : nullptr;
}

// The edit row of a name, shown in the shared property dialog; the name is taken over after
// the dialog whatever its result (a cancelled dialog leaves it unchanged).
int EditName(const QString& caption, int helpContext, QString& name, int maxLength) {
    PropertyPage page;
    page.Caption = caption;
    page.HelpContext = helpContext;
    page.AddEdit(Translate(QStringLiteral("Bezeichnung")), name, maxLength, 64);
    return SharedPropertyDialog().ShowModal(page);
}

}  // namespace

// ---------------------------------------------------------------- TMakro

TMakro::TMakro() {
    SetInputCount(1);
    SetOutputCount(1);
    HasProperties = true;
    HelpContext = 13010;
    DesignatorPrefix = "MCR";
}

TMakro::~TMakro() {
    // The sheets inside go with the block; while they empty themselves they must not reach
    // the sheet tree the block was part of.
    if (inner_) inner_->Unlink();
}

const char* TMakro::ClassName() const {
    return "TMakro";
}

void TMakro::SetInnerSheet(std::unique_ptr<IInnerSheet> sheet, TPlatine& parent) {
    // The old sheet is unlinked while it still exists; the assignment to inner_ below destroys it.
    if (inner_) inner_->Unlink();
    // Taken before the move, which leaves `sheet` empty.
    innerSheet_ = sheet ? &sheet->AsSheet() : nullptr;
    inner_ = std::move(sheet);
    if (inner_) AttachTo(parent);
}

// Does nothing for a block without an inner sheet. Otherwise Sheet is set before LinkUnder, so the
// block already refers to its inner sheet when that one is linked below the parent.
void TMakro::AttachTo(TPlatine& parent) {
    if (!inner_) return;
    Sheet = innerSheet_;
    inner_->LinkUnder(*this, parent);
}

void TMakro::SetPinCount(int32_t n) {
    // Rounds up to an even total, because the pins are split equally: 5 becomes 6, three inputs
    // and three outputs. Negative numbers end at 0.
    PinTotal = std::max(0, n + (n & 1));
    SetInputCount(PinTotal / 2);
    SetOutputCount(PinTotal / 2);
}

void TMakro::SetPinName(int32_t k, const QString& name) {
    // A macro pin added inside after the block got its pins has no block pin yet.
    if (k < 1) return;
    // Pin numbers start at 1 and run through the inputs first, then the outputs. With six pins, k
    // = 2 names Inputs[1] and k = 5 gives j = 5 - 3 - 1 = 1, so Outputs[1]. Numbers beyond the
    // existing pins are ignored.
    if (k <= PinTotal / 2) {
        if (k <= InputCount) Inputs[static_cast<size_t>(k - 1)].SetName(name);
    } else if (const int32_t j = k - InputCount - 1; j >= 0 && j < OutputCount) {
        Outputs[static_cast<size_t>(j)].SetName(name);
    }
}

QString TMakro::GetDefaultCaption() const {
    if (!MacroName.isEmpty()) return MacroName;
    return tr3("Makro", "Macro", "Macro");
}

QString TMakro::GetHint() const {
    return GetDefaultCaption() + QLatin1Char(' ') + QString::number(Number) + QLatin1Char('\r') +
           MacroName.str();
}

int TMakro::ShowProperties() {
    QString name = MacroName;
    const int result = EditName(GetDefaultCaption(), HelpContext, name, kMaxNameLength);
    MacroName = name;
    // Fires after every dialog, also a cancelled one, so a handler must not take the call as proof
    // that the name differs.
    if (OnNameChanged) OnNameChanged(this);
    return result;
}

void TMakro::SaveToStream(ValueWriter& writer) const {
    TIOBauteil::SaveToStream(writer);
    writer.WriteString(MacroName);
    // The handler's data comes last, after the name. Without a handler the record ends here, and
    // LoadFromStream then has to run without one too.
    if (OnWriteMacro) OnWriteMacro(*this, writer);
}

void TMakro::LoadFromStream(ValueReader& reader) {
    TIOBauteil::LoadFromStream(reader);
    MacroName = reader.ReadString();
    if (OnReadMacro) OnReadMacro(*this, reader);
}

void TMakro::Paint(QPainter& canvas) {
    canvas.save();
    canvas.setFont(ArialOfCellHeight(kLabelHeight, true));
    const QFontMetrics metrics(canvas.font());
    auto drawPin = [&](const TBauteilPin& pin, bool isInput) {
        // Printing overrides selection, and selection overrides the connected state; an
        // unconnected pin is silver on screen only.
        const QColor colour = PrintMode ? kBlack : Selected ? kRed : pin.Connected ? kBlack : kSilver;
        canvas.setPen(SymbolPen(colour, 3));
        // Inputs lie on the left unless mirrored, outputs the other way round; the comparison
        // covers all four cases.
        const bool left = isInput != Mirrored;
        canvas.drawLine(pin.X, pin.Y, left ? pin.X + 40 : pin.X - 40, pin.Y);
        const int x =
            left ? BodyRect.left() - 6 - metrics.horizontalAdvance(pin.Name()) : BodyRect.right() + 6;
        DrawTextAtTop(canvas, x, pin.Y - 26, pin.Name());
    };
    for (const TBauteilPin& p : Inputs) drawPin(p, true);
    for (const TBauteilPin& p : Outputs) drawPin(p, false);

    canvas.setFont(ArialOfCellHeight(kLabelHeight));
    // Drawn after the pins, so the level colours cover the stubs painted just before.
    if (LevelDisplay) DrawPinLevels(canvas);

    // A notch at the top edge (at the bottom when mirrored) tells a macro from other blocks.
    int left = BodyRect.left(), top = BodyRect.top(), right = BodyRect.right(), bottom = BodyRect.bottom();
    int l = 20;
    if (Mirrored) {
        // Swapping the edges and negating l lets one outline serve both cases. For a body of 300
        // to 400 by 300 to 380, the notch spans x 330 to 370 and reaches from y 300 down to 320;
        // mirrored, it reaches from 380 up to 360.
        std::swap(left, right);
        std::swap(top, bottom);
        l = -20;
    }
    const int m = (BodyRect.left() + BodyRect.right()) / 2;
    const QPoint outline[] = {{left, top},  {m - l, top}, {m - l, top + l},    {m + l, top + l},
                              {m + l, top}, {right, top}, {right, bottom - 1}, {left, bottom - 1}};
    canvas.setPen(SymbolPen(kBlack, 8));
    canvas.setBrush(PrintMode ? kWhite : kBlack);
    canvas.drawPolygon(outline, 8);
    canvas.setBrush(Qt::NoBrush);

    // Comes after the polygon, whose fill would otherwise cover the text. White stands out on the
    // black body, black on the white one used for printing.
    DrawCaption(canvas, MacroName, PrintMode ? kBlack : kWhite);

    if (!DesignatorPrefix.isEmpty()) {
        const QString text = (DesignatorPrefix.str() + QString::number(Number)).left(20);
        canvas.setFont(ArialOfCellHeight(kLabelHeight, true));
        canvas.setPen(PrintMode ? kBlack : kSilver);
        const int width = QFontMetrics(canvas.font()).horizontalAdvance(text);
        DrawTextAtTop(canvas, (BodyRect.left() + BodyRect.right() - width) / 2, BodyRect.bottom() - 30, text);
    }
    // The component-state display redraws the block: its markers go on top.
    if (StateDisplay) ShowPinMarkers(canvas);
    canvas.restore();
}

void TMakro::DrawPinLevels(QPainter& canvas) {
    auto level = [&](const TBauteilPin& pin, const TBauteilPin* source, bool isInput) {
        // A pin without a source is drawn as high, on the output side as well.
        const bool high = !source || source->Value.High();
        canvas.setPen(SymbolPen(high ? kRed : kBlack, 3));
        canvas.drawLine(pin.X, pin.Y, isInput != Mirrored ? pin.X + 40 : pin.X - 40, pin.Y);
    };
    for (size_t i = 0; i < Inputs.size(); ++i) level(Inputs[i], Entry(InputSources, i), true);
    for (size_t i = 0; i < Outputs.size(); ++i) level(Outputs[i], Entry(OutputSources, i), false);
}

void TMakro::ShowPinMarkers(QPainter& canvas) {
    auto marker = [&](const TBauteilPin& pin, bool isInput, bool high) {
        canvas.setPen(SymbolPen(high ? kGray : kBlack, 1));
        canvas.setBrush(high ? kLime : kSilver);
        // The sign of d sets the triangle's direction: the tip lies at x + d, so it points right
        // normally and left when mirrored, from the inputs towards the outputs in both cases.
        const int d = Mirrored ? -7 : 7;
        const int x = isInput != Mirrored ? BodyRect.left() : BodyRect.right();
        const QPoint triangle[] = {{x - d, pin.Y - d}, {x + d, pin.Y}, {x - d, pin.Y + d}};
        canvas.drawPolygon(triangle, 3);
    };
    // An input without a driver reads high, an output without one shows low.
    for (size_t i = 0; i < Inputs.size(); ++i) {
        const TBauteilPin* s = Entry(InputSources, i);
        // With the simulation stopped, every marker shows low, whatever values the sources still
        // hold.
        marker(Inputs[i], true, SimRunning && (!s || s->Value.High()));
    }
    for (size_t i = 0; i < Outputs.size(); ++i) {
        const TBauteilPin* s = Entry(OutputSources, i);
        marker(Outputs[i], false, SimRunning && s && s->Value.High());
    }
}

// ---------------------------------------------------------------- TBTPin

TBTPin::TBTPin() {
    SetInputCount(1);
    SetOutputCount(0);
    FrontClassName = "";
    DesignatorPrefix = "Pin";
    HasProperties = true;
    HelpContext = 18520;
}

const char* TBTPin::ClassName() const {
    return "TBTPin";
}

void TBTPin::NameInputs() {
    // Clears the default name E0 that MakePins gives; the text shown for this component is
    // PinName, written by Paint.
    for (TBauteilPin& p : Inputs) p.SetName(QString());
}

void TBTPin::NameOutputs() {}

QString TBTPin::GetDefaultCaption() const {
    return tr3("Pin (Makros)", "Macro pin", "Broche macro");
}

void TBTPin::ShowState(QPainter&) {}

QString TBTPin::GetHint() const {
    QString hint = TGrundBT::GetHint();
    // The pin name becomes a last part of its own, and an empty one adds no trailing separator.
    if (!PinName.isEmpty()) hint += QLatin1Char('\r') + PinName.str();
    return hint;
}

int TBTPin::ShowProperties() {
    QString name = PinName;
    const int result = EditName(GetDefaultCaption(), HelpContext, name, kMaxNameLength);
    PinName = name;
    // As with the block's name, the callback also follows a cancelled dialog, with PinName
    // unchanged.
    if (OnPinNameChanged) OnPinNameChanged(this);
    return result;
}

void TBTPin::SaveToStream(ValueWriter& writer) const {
    TGrundBT::SaveToStream(writer);
    // Follows the complete base record; LoadFromStream must read in the same order.
    writer.WriteString(PinName);
}

void TBTPin::LoadFromStream(ValueReader& reader) {
    TGrundBT::LoadFromStream(reader);
    PinName = reader.ReadString();
}

void TBTPin::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    canvas.save();
    canvas.setFont(ArialOfCellHeight(kLabelHeight));
    // Selection wins over the component's own colour, which is stored in Windows byte order and
    // has to be converted for Qt.
    canvas.setPen(Selected ? kRed : ToQColor(static_cast<TColor>(Colour)));
    const int width = QFontMetrics(canvas.font()).horizontalAdvance(PinName);
    const int cy = (BodyRect.top() + BodyRect.bottom()) / 2;
    DrawTextAtTop(canvas, (BodyRect.left() + BodyRect.right() - width) / 2, cy - 24, PinName);
    canvas.restore();
}
