/*
 * Paints the box symbol in layers, each of which relies on the one below: pin lines and labels,
 * level lines, body, designator, inversion bubbles, then the run-time state. The helpers share the
 * canvas and pass font, pen and brush on through it, so their order matters. Pin sides follow from
 * OnLeftSide, which swaps inputs and outputs on a mirrored symbol. The front-panel variant changes
 * only the colours, the help context and the hint.
 */
#include "core/model/GrundBT.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>

#include "core/model/SymbolFonts.h"
#include "core/services/Globals.h"
#include "core/services/Gradient.h"

FrontElementHintReader ReadFrontElementHint = nullptr;

using namespace symbol;

namespace {

// The sheet's body tints (entries 2 and 3 of the colour set the main window gives every sheet).
const QColor kBodyTint(230, 230, 230);
const QColor kFrontBodyTint(220, 220, 250);

}  // namespace

TGrundBT::TGrundBT() = default;

const char* TGrundBT::ClassName() const {
    return "TGrundBT";
}

void TGrundBT::Paint(QPainter& canvas) {
    canvas.save();
    canvas.setPen(SymbolPen(Selected ? kRed : kBlack, 3));
    // DrawPin measures and draws its labels in the canvas's current font, so the font has to be
    // set before both loops.
    canvas.setFont(ArialOfCellHeight(kLabelHeight, true));
    for (const TBauteilPin& p : Inputs) DrawPin(canvas, p, true);
    for (const TBauteilPin& p : Outputs) DrawPin(canvas, p, false);

    canvas.setFont(ArialOfCellHeight(kLabelHeight));
    // The level lines go over the pin lines just drawn, so this must follow both loops.
    if (LevelDisplay) DrawPinLevels(canvas);

    // BodyRect holds corner values; its right and bottom edges lie just outside the fill.
    const QRect body(BodyRect.left(), BodyRect.top(), BodyRect.right() - BodyRect.left(),
                     BodyRect.bottom() - BodyRect.top());
    canvas.setPen(SymbolPen(Selected ? kRed : kGray, 3));
    FillGradient(canvas, body, GradientColour1, GradientColour2, true, GradientsOn);
    // drawRect fills with the current brush, so a brush still set here would paint over the
    // gradient.
    canvas.setBrush(Qt::NoBrush);
    // Qt draws the right edge at x + width: corners 100 and 300 give a width of 200 and a line at
    // 300, while QRect's own width() would give 201.
    canvas.drawRect(body);

    if (!DesignatorPrefix.isEmpty()) {
        const QString text = (DesignatorPrefix.str() + QString::number(Number)).left(20);
        canvas.setFont(ArialOfCellHeight(kLabelHeight, true));
        canvas.setPen(PrintMode ? kBlack : kGray);
        const int width = QFontMetrics(canvas.font()).horizontalAdvance(text);
        // Centres the text between the corners: for 100 and 300 and a text 60 wide, x is (400 -
        // 60) / 2 = 170, so it ends at 230.
        DrawTextAtTop(canvas, (BodyRect.left() + BodyRect.right() - width) / 2, BodyRect.bottom() - 30, text);
    }

    // The bubbles are centred on the body edge, so they must come after the body, which would
    // otherwise cover their inner halves.
    for (int i = 0; i < static_cast<int>(Inputs.size()); ++i) DrawInversionBubble(canvas, i, true);
    for (int i = 0; i < static_cast<int>(Outputs.size()); ++i) DrawInversionBubble(canvas, i, false);

    // A state display that finds its state changed paints the symbol anew; inside that paint it
    // is not asked again, so no state display can paint itself without end.
    if (StateDisplay && !showingState_) {
        showingState_ = true;
        ShowState(canvas);
        showingState_ = false;
    }
    canvas.restore();
}

void TGrundBT::DrawPin(QPainter& canvas, const TBauteilPin& pin, bool isInput) {
    const QColor c = Selected ? kRed : kBlack;
    QColor line = pin.Connected ? c : kSilver;
    QColor fill = pin.Connected ? c : kGray;
    QColor label = Selected ? kRed : pin.Connected ? kMaroon : kSilver;
    if (PrintMode) line = fill = label = kBlack;

    canvas.setPen(SymbolPen(line, 3));
    canvas.setBrush(fill);
    const bool left = OnLeftSide(isInput);
    canvas.drawLine(pin.X, pin.Y, left ? pin.X + pin.StubLength : pin.X - pin.StubLength, pin.Y);

    // DrawPinLabel takes its colour from this pen.
    canvas.setPen(label);
    // A left label ends 6 units before the body: with the edge at 100 and a name 30 wide, x is 64
    // and the end 94. The width is that of the whole name, marks included, which DrawPinLabel
    // corrects.
    const int x = left ? BodyRect.left() - 6 - QFontMetrics(canvas.font()).horizontalAdvance(pin.Name())
                       : BodyRect.right() + 6;
    DrawPinLabel(canvas, x, pin.Name(), pin.Y - 26);
}

void TGrundBT::DrawPinLabel(QPainter& canvas, int x, const QString& name, int y) {
    const QFontMetrics metrics(canvas.font());
    const QColor colour = canvas.pen().color();
    // Decided before x is shifted below, so both marks are handled for the same side.
    const bool left = x < BodyRect.left();
    const int slashWidth = metrics.horizontalAdvance(QLatin1Char('/'));
    QString text = name;

    if (text.startsWith(QLatin1Char('/'))) {
        text.remove(0, 1);
        // The slash is not drawn, so its width is added: a label at 64 with a slash 6 wide starts
        // at 70 and still ends at 94.
        if (left) x += slashWidth;
        canvas.setPen(SymbolPen(colour, 2));
        canvas.drawLine(x + 3, y - 1, x + metrics.horizontalAdvance(text) - 1, y - 1);
    }

    // Tested after the slash is removed, so "/|CLK" gets both marks, while "|/CLK" gets the clock
    // mark and keeps its slash as text.
    if (text.startsWith(QLatin1Char('|'))) {
        text.remove(0, 1);
        int m;
        if (left) {
            // On the left the arrow stands between text and body. The text moves 12 units outward
            // from its right-aligned place, and the shaft at m + 3 lies 8 units past its new end.
            m = x + slashWidth + metrics.horizontalAdvance(text) - 7;
            x += slashWidth - 12;
        } else {
            // On the right the arrow comes first: it spans x + 3 to x + 11, with the shaft at x +
            // 7, and the text starts at x + 12.
            m = x + 4;
            x += 12;
        }
        const int h = metrics.height() - 16;
        canvas.setPen(SymbolPen(colour, 2));
        canvas.drawLine(m + 3, y + 7, m + 3, y + h + 7);
        canvas.setPen(SymbolPen(colour, 1));
        const QPoint arrow[] = {{m - 1, y + h + 5}, {m + 3, y + h + 9}, {m + 7, y + h + 5}};
        // Filled with the brush the caller left on the canvas; from DrawPin that is the pin's fill
        // colour.
        canvas.drawPolygon(arrow, 3);
    }

    // Both marks replace the pen, so the caller's colour is put back for the text.
    canvas.setPen(colour);
    DrawTextAtTop(canvas, x, y, text);
}

void TGrundBT::DrawInversionBubble(QPainter& canvas, int index, bool isInput) {
    const TBauteilPin& pin = (isInput ? Inputs : Outputs)[static_cast<size_t>(index)];
    if (!pin.Inverted) return;
    canvas.setPen(SymbolPen(kRed, 2));
    canvas.setBrush(kWhite);
    const int edge = OnLeftSide(isInput) ? BodyRect.left() : BodyRect.right();
    canvas.drawEllipse(QPoint(edge, pin.Y), 10, 10);
}

QBrush TGrundBT::GetBodyBrush() const {
    return QBrush(FrontElement ? kFrontBodyTint : kBodyTint);
}

bool TGrundBT::InputHigh(const TBauteilPin& pin) const {
    // An input without a source reads high while the simulation runs; the null test also has to
    // precede the dereference.
    return !IsMacroPin() && SimRunning && (!pin.Source || pin.Source->Value.High());
}

void TGrundBT::DrawPinLevels(QPainter& canvas) {
    for (const TBauteilPin& p : Inputs) DrawPinLevel(canvas, p, true, InputHigh(p));
    for (const TBauteilPin& p : Outputs) DrawPinLevel(canvas, p, false, p.Value.High());
}

void TGrundBT::DrawPinLevel(QPainter& canvas, const TBauteilPin& pin, bool isInput, bool high) {
    canvas.setPen(SymbolPen(high ? kRed : kBlack, 3));
    // Starts at the outer end and runs 40 units towards the body, the default StubLength.
    canvas.drawLine(pin.X, pin.Y, OnLeftSide(isInput) ? pin.X + 40 : pin.X - 40, pin.Y);
}

void TGrundBT::ShowState(QPainter& canvas) {
    for (const TBauteilPin& p : Inputs) DrawPinMarker(canvas, p, true, InputHigh(p));
    for (const TBauteilPin& p : Outputs) DrawPinMarker(canvas, p, false, SimRunning && p.Value.High());
}

void TGrundBT::DrawPinMarker(QPainter& canvas, const TBauteilPin& pin, bool isInput, bool high) {
    // The simulation is tested here as well, so a caller that passes a bare level gets no lit
    // marker while it is stopped.
    const bool lit = high && SimRunning;
    canvas.setPen(SymbolPen(lit ? kGray : kBlack, 1));
    canvas.setBrush(lit ? kLime : kSilver);
    // The sign turns the triangle with the symbol, so it points into the body at inputs and out of
    // it at outputs. With the edge at 100 the tip is at 107, mirrored at 93.
    const int d = Mirrored ? -7 : 7;
    const int x = OnLeftSide(isInput) ? BodyRect.left() : BodyRect.right();
    const int y = pin.Y;
    const QPoint triangle[] = {{x - d, y - d}, {x + d, y}, {x - d, y + d}};
    canvas.drawPolygon(triangle, 3);
}

// The index must be that of an existing input, as it is not checked. The mark lies inside the
// body, so call this after the body is painted.
void TGrundBT::DrawClockMarker(QPainter& canvas, int inputIndex) {
    const int y = Inputs[static_cast<size_t>(inputIndex)].Y;
    const int edge = Mirrored ? BodyRect.right() : BodyRect.left();
    // The tip points inward on either side: from a left edge at 100 to 120, mirrored from a right
    // edge at 300 to 280.
    const int reach = Mirrored ? -20 : 20;
    canvas.setPen(SymbolPen(Selected ? kRed : kBlack, 3));
    const QPoint mark[] = {{edge, y - 10}, {edge + reach, y}, {edge, y + 10}};
    canvas.drawPolyline(mark, 3);
}

// ---------------------------------------------------------------- TBTFront

TBTFront::TBTFront() {
    GradientColour1 = 0xEAEAEA;
    // In $00BBGGRR order this is blue CA with green and red A0, so the body shades from light grey
    // into a bluish grey.
    GradientColour2 = 0xCAA0A0;
    HelpContext = 17900;
}

const char* TBTFront::ClassName() const {
    return "TBTFront";
}

QString TBTFront::GetHint() const {
    QString hint = TGrundBT::GetHint();
    // The reader is called only with an element present and a reader installed; otherwise the
    // component's hint is returned unchanged.
    if (FrontElement && ReadFrontElementHint) {
        const QString elementHint = ReadFrontElementHint(FrontElement);
        if (!elementHint.isEmpty()) hint += QStringLiteral("\r\"") + elementHint + QLatin1Char('"');
    }
    return hint;
}
