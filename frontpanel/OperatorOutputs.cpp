/*
 * Carries the value of an operator element to its component's output pins and draws parts shared
 * by the symbols. Calculate asks the derived class for the value through ElementValue, lets
 * Written decide whether it differs from the last one written, and sets the outputs only then.
 * SimStart resets that memory, in the byte kind only if the constructor was told so.
 */
#include "frontpanel/OperatorOutputs.h"

#include <QPainter>

#include "core/model/SymbolFonts.h"
#include "core/services/Colors.h"
#include "frontpanel/Drawing.h"
#include "platform/Rounding.h"

QColor OperatorSymbolColour(const TIOBauteil& component) {
    return ToQColor(component.Selected ? TColor(0x0000FF) : TColor(component.Colour));
}

QPoint OperatorSymbolCentre(const TIOBauteil& component) {
    // QRect's right() is left plus width minus 1, so a body at 0 that is 100 wide gives 49.
    const QRect& b = component.BodyRect;
    return {(b.left() + b.right()) / 2, (b.top() + b.bottom()) / 2};
}

void DrawCrossedCircleSymbol(QPainter& canvas, const TIOBauteil& component) {
    const QPoint c = OperatorSymbolCentre(component);
    const int xc = c.x(), yc = c.y();
    const QColor colour = OperatorSymbolColour(component);
    canvas.save();
    canvas.setPen(symbol::SymbolPen(colour, 3));
    canvas.setBrush(Qt::white);
    WinEllipse(canvas, WinRect{xc - 18, yc - 32, xc + 18, yc + 4});
    canvas.setPen(symbol::SymbolPen(colour, 1));
    // The lines follow the white disc, which would otherwise cover them; they cross at its middle.
    canvas.drawLine(xc - 36, yc - 14, xc + 36, yc - 14);
    canvas.drawLine(xc, yc + 22, xc, yc - 50);
    canvas.restore();
}

void DrawByteRangeText(QPainter& canvas, int x, int y) {
    const QString face = QStringLiteral("Arial");
    QFont font(DrawingFamily(face));
    font.setPixelSize(PixelSizeOfCell(face, 25));
    canvas.save();
    canvas.setFont(font);
    canvas.setPen(symbol::kGray);
    TextOutAt(canvas, x, y, QStringLiteral("h00...hFF"));
    canvas.restore();
}

TBTAnalogKnob::TBTAnalogKnob(const char* frontClass, const char* prefix, int helpContext) {
    SetInputCount(0);
    SetOutputCount(1);
    FrontClassName = frontClass;
    DesignatorPrefix = prefix;
    HelpContext = helpContext;
}

void TBTAnalogKnob::AfterConstruction() {
    NameOutputs();
    TBTFront::AfterConstruction();
}

void TBTAnalogKnob::NameOutputs() {
    NamePins(Outputs, {""});
}

void TBTAnalogKnob::SimStart() {
    // Not a value an element is likely to stand on.
    Written.Set(Extended(1e-8));
}

void TBTAnalogKnob::Calculate() {
    Extended v;
    // Without an element Take is not reached, so the memory stays as it is and cannot hold back
    // the first value of a later element.
    if (ElementValue(v) && Written.Take(v)) SetOutputValue(0, double(v));
}

TBTByteKnob::TBTByteKnob(const char* frontClass, const char* prefix, int helpContext, bool forgetsAtStart)
    : forgetsAtStart_(forgetsAtStart) {
    SetInputCount(0);
    SetOutputCount(8);
    FrontClassName = frontClass;
    DesignatorPrefix = prefix;
    HelpContext = helpContext;
}

void TBTByteKnob::AfterConstruction() {
    NameOutputs();
    TBTFront::AfterConstruction();
}

void TBTByteKnob::NameOutputs() {
    NameByteOutputs(*this);
}

void TBTByteKnob::SimStart() {
    if (forgetsAtStart_) Written.Set(-1);
}

void TBTByteKnob::Calculate() {
    Extended v;
    if (!ElementValue(v)) return;
    // Rounded before the comparison, so a move from 4.8 to 5.2 stays 5 and writes nothing. The
    // number 5 sets D2 and D0.
    const int32_t n = RoundToInt(v);
    if (Written.Take(n)) DriveByteOutputs(*this, n);
}
