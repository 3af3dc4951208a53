/*
 * Gives a circuit three components that act on or report about a run. The stop and the test point
 * have one input and no outputs: the first keeps the previous level to find a falling edge and
 * then closes the panel window, the second stores its input in Calculate and leaves the drawing to
 * ShowState. The range check keeps no state and derives its three outputs from the current inputs
 * alone. SimStart prepares the first two, so that leftovers of an earlier run do not decide what
 * they do first.
 */
#include "components/digital/RunHelpers.h"

#include <QPainter>

#include "components/common/Conventions.h"
#include "core/model/SymbolFonts.h"
#include "core/services/FloatText.h"
#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "core/sheet/ClassRegistry.h"
#include "frontpanel/Frontplatte.h"

using namespace symbol;

namespace {

constexpr int kStopHelp = 18570;
constexpr int kTestHelp = 18531;
constexpr int kRangeHelp = 18416;

}  // namespace

// ---------------------------------------------------------------- simulation stop

TBTStop::TBTStop() {
    SetInputCount(1);
    SetOutputCount(0);
    DesignatorPrefix = "Stp";
    HelpContext = kStopHelp;
}

void TBTStop::AfterConstruction() {
    TGrundBT::AfterConstruction();
    NameAfterKind(*this);
}

QString TBTStop::GetDefaultCaption() const {
    return QStringLiteral("Simulation\rStop");
}

void TBTStop::NameInputs() {
    for (TBauteilPin& p : Inputs) p.SetName(QStringLiteral("|Stp"));
}

void TBTStop::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    const QPoint centre = BodyCentre(*this);
    DrawMarkText(canvas, *this, centre.x() - 40, centre.y() - 34, 35, QStringLiteral("STOP"));
}

// With the level assumed low, an input that is low from the start does not end the run; it has to
// be seen high first.
void TBTStop::SimStart() {
    PreviousLevel = false;
}

void TBTStop::Calculate() {
    const bool level = GetInputBit(0);
    // Only a high step followed by a low one counts, so a steady level does nothing. Without a
    // panel window the edge has no effect.
    if (PreviousLevel && !level) {
        // Closing the panel window is how the operator ends a run: in the editor the window
        // stays and asks for the stop, in a stand-alone application the program ends. Asked
        // for inside the step, the stop follows once the step has returned, and the rest of
        // the step is not calculated.
        if (TFrontplatte* panel = FrontplatteWindow()) panel->close();
    }
    PreviousLevel = level;
}

// ---------------------------------------------------------------- test point

TBTTestpunkt::TBTTestpunkt() {
    SetInputCount(1);
    SetOutputCount(0);
    DesignatorPrefix = "TP";
    HelpContext = kTestHelp;
}

QString TBTTestpunkt::GetDefaultCaption() const {
    return QStringLiteral("Test");
}

// Takes off the same 20 units at top and bottom as Paint does for the box; change both together.
QRect TBTTestpunkt::GetBounds() const {
    QRect r = TGrundBT::GetBounds();
    r.setTop(r.top() + 20);
    r.setBottom(r.bottom() - 20);
    return r;
}

void TBTTestpunkt::NameInputs() {
    for (TBauteilPin& p : Inputs) p.SetName(QString());
}

QString TBTTestpunkt::ShownText() const {
    // Fixed notation reaches down to 0.00001 here, one place further than elsewhere.
    if (SimRunning && StateDisplay) return FloatToStrF(Value, 3, 3, -5);
    return QStringLiteral("TEST");
}

// Draws pins, box and text itself instead of calling the base Paint, because the box is lower than
// the normal body. ShowState also calls it during a run, so the canvas state is saved and restored
// around it.
void TBTTestpunkt::Paint(QPainter& canvas) {
    canvas.save();
    canvas.setPen(SymbolPen(Selected ? kRed : kBlack, 3));
    canvas.setFont(ArialOfCellHeight(kLabelHeight, true));
    for (const TBauteilPin& p : Inputs) DrawPin(canvas, p, true);
    const QColor colour = MarkColour(*this);
    const int l = BodyRect.left(), r = BodyRect.right(), t = BodyRect.top() + 20, b = BodyRect.bottom() - 20;
    canvas.setPen(SymbolPen(colour, 3));
    canvas.setBrush(Qt::white);
    canvas.drawRect(QRect(l, t, r - l, b - t));
    const bool live = SimRunning && StateDisplay;
    const QString text = ShownText();
    // Has to come before the measuring, since fontMetrics() describes the font currently set on
    // the canvas.
    canvas.setFont(ArialOfCellHeight(25));
    const int width = canvas.fontMetrics().horizontalAdvance(text);
    const QPoint centre = BodyCentre(*this);
    canvas.setPen(live ? QColor(Qt::red) : QColor(Qt::gray));
    // Starting half the text width left of the centre centres the text: a width of 40 starts 20 to
    // the left. The rectangle is one unit wider than the text.
    canvas.drawText(QRect(centre.x() - width / 2, centre.y() - 12, width + 1, 25), Qt::AlignLeft | Qt::AlignTop,
                    text);
    canvas.restore();
}

// Repaints the symbol only when the value differs from the one last drawn, but passes control to
// the base class whenever states are shown. ShownValue is changed here and in SimStart only, so it
// tells what the symbol displays.
void TBTTestpunkt::ShowState(QPainter& canvas) {
    if (!SimRunning || !StateDisplay) return;
    if (Value != ShownValue) {
        ShownValue = Value;
        Paint(canvas);
    }
    TGrundBT::ShowState(canvas);
}

// Value itself is not reset, so it keeps the last run's reading until Calculate reads the input.
void TBTTestpunkt::SimStart() {
    // The first state display after a start always draws.
    ShownValue = Value - 1;
    TGrundBT::SimStart();
}

void TBTTestpunkt::Calculate() {
    Value = GetInputValue(0);
}

// ---------------------------------------------------------------- range check

TBTRangeCheck::TBTRangeCheck() {
    SetInputCount(3);
    SetOutputCount(3);
    DesignatorPrefix = "RGC";
    HelpContext = kRangeHelp;
}

QString TBTRangeCheck::GetDefaultCaption() const {
    return tr3("Bereichsprüfung", "Range check", "Testeur de limites");
}

// The names follow the order of the Input enum. The table has three entries and the loop is
// bounded by InputCount, so the fixed pin count of three also keeps the index in range.
void TBTRangeCheck::NameInputs() {
    static const char* const kNames[] = {"XH", "X", "XL"};
    for (int i = 0; i < InputCount; ++i) Inputs[size_t(i)].SetName(QString::fromLatin1(kNames[i]));
}

// Same order as the Output enum: index 0 is below, 1 inside, 2 above.
void TBTRangeCheck::NameOutputs() {
    static const char* const kNames[] = {"OL", "OK", "OH"};
    for (int j = 0; j < OutputCount; ++j) Outputs[size_t(j)].SetName(QString::fromLatin1(kNames[j]));
}

void TBTRangeCheck::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    canvas.save();
    const QPoint c = BodyCentre(*this) - QPoint(0, 4);
    // The band, the value line rising through it, the arrows onto its edges and the frame.
    canvas.setPen(Qt::NoPen);
    canvas.setBrush(QColor(0xC0, 0xC0, 0xC0));
    // The band reaches 10 units above and below the centre; the value line changes colour where it
    // crosses these edges, blue below, green within and red above.
    canvas.drawRect(QRect(c.x() - 30, c.y() - 10, 60, 20));
    canvas.setBrush(Qt::NoBrush);
    canvas.setPen(SymbolPen(Qt::blue, 2));
    canvas.drawLine(c.x() - 30, c.y() + 30, c.x() - 10, c.y() + 10);
    canvas.setPen(SymbolPen(QColor(0, 0xFF, 0), 2));
    canvas.drawLine(c.x() - 10, c.y() + 10, c.x() + 10, c.y() - 10);
    canvas.setPen(SymbolPen(Qt::red, 2));
    canvas.drawLine(c.x() + 10, c.y() - 10, c.x() + 30, c.y() - 30);
    canvas.setPen(SymbolPen(Qt::black, 1));
    // The side is -1 for the upper arrow and 1 for the lower. For -1 the shaft runs from 28 above
    // the centre to 10 above, the band's edge, and the head strokes start 6 further out, at 16
    // above.
    for (int side : {-1, 1}) {
        const int from = c.y() + 28 * side, to = c.y() + 10 * side;
        canvas.drawLine(c.x(), from, c.x(), to);
        canvas.drawLine(c.x() - 4, to + 6 * side, c.x(), to);
        canvas.drawLine(c.x() + 4, to + 6 * side, c.x(), to);
    }
    canvas.setPen(SymbolPen(Qt::black, 2));
    canvas.drawRect(QRect(c.x() - 30, c.y() - 30, 60, 60));
    canvas.restore();
}

// The lower limit belongs to the range and the upper does not. With XL = 2 and XH = 5, x = 2 sets
// "OK" and x = 5 sets "OH". While XL is not above XH exactly one output is high; with XL = 5 and
// XH = 2, x = 3 sets both "OL" and "OH", and "OK" can never be set.
void TBTRangeCheck::Calculate() {
    const Extended high = GetInputValue(kHigh), x = GetInputValue(kX), low = GetInputValue(kLow);
    // Every step, changed or not.
    SetOutputBit(kAbove, x >= high);
    SetOutputBit(kInside, low <= x && x < high);
    SetOutputBit(kBelow, x < low);
}

// The registered names equal the ClassName() texts of the classes.
void registerRunHelperClasses(ClassRegistry& registry) {
    registry.Register<TBTStop>(QStringLiteral("TBTStop"));
    registry.Register<TBTTestpunkt>(QStringLiteral("TBTTestpunkt"));
    registry.Register<TBTRangeCheck>(QStringLiteral("TBTRangeCheck"));
}
