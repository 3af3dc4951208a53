/*
 * Gives components with pins their geometry, pin lists, names, stored record and caption. X, Y,
 * the pin counts and Mirrored are the primary state; LayoutPins derives BodyRect and the pin
 * positions from them, so code that changes one of them must lay out again before anything draws
 * or hit-tests. A count change replaces the pin objects of that side, so names and inversion flags
 * have to be set afterwards. LoadFromStream keeps to that order and reads the fields exactly as
 * SaveToStream wrote them.
 */
#include "core/model/IOBauteil.h"

#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QTransform>
#include <algorithm>

#include "core/model/SymbolFonts.h"
#include "core/services/Conversions.h"
#include "core/services/Globals.h"
#include "core/stream/ValueStream.h"

namespace {

int TextWidth(const QFont& font, const QString& text) {
    return QFontMetrics(font).horizontalAdvance(text);
}

// QRect built from two corner points reports exactly r and b from right() and bottom(), whereas
// its width() is r - l + 1. The code here therefore takes sizes as differences of edges.
QRect CornerRect(int l, int t, int r, int b) {
    return QRect(QPoint(l, t), QPoint(r, b));
}

// Device coordinates of a sheet point, rounded as the window system rounds its mappings.
QPoint ToDevice(const QTransform& t, int x, int y) {
    const QPointF p = t.map(QPointF(x, y));
    return QPoint(RoundToInt(p.x()), RoundToInt(p.y()));
}

}  // namespace

TIOBauteil::TIOBauteil() {
    SetFrontElement(nullptr);
    X = 300;
    Y = 300;
    LayoutPins();
    SetNumber(0);
    SetMirrored(false);
    Colour = 0;
    HelpContext = 1000;
    SetUserName(GetDefaultCaption());
}

void TIOBauteil::AfterConstruction() {
    // Inside the base constructor only the base's own caption is known; the finished class
    // gives its own name here, unless its constructor already chose one.
    if (UserName.isEmpty()) SetUserName(GetDefaultCaption());
}

const char* TIOBauteil::ClassName() const {
    return "TIOBauteil";
}

// ---- selection, geometry ----

void TIOBauteil::SetSelected(bool flag) {
    TBauteil::SetSelected(flag);
    if (!StubHost) return;
    for (auto* pins : {&Inputs, &Outputs})
        for (TBauteilPin& p : *pins)
            if (p.Stub) StubHost->StubSelected(*p.Stub, flag);
}

// The right and bottom edges do not count as hit. Only two corners are mapped and compared in
// order, which presumes a transform that scales and shifts but neither turns nor flips the sheet.
bool TIOBauteil::HitTest(QPoint point, const QTransform& canvas) const {
    const QRect b = GetBounds();
    const QPoint tl = ToDevice(canvas, b.left(), b.top());
    const QPoint br = ToDevice(canvas, b.right(), b.bottom());
    return point.x() >= tl.x() && point.x() < br.x() && point.y() >= tl.y() && point.y() < br.y();
}

void TIOBauteil::MoveBy(QPoint delta) {
    X += delta.x();
    Y += delta.y();
    LayoutPins();
}

// The body grows by 8 on every side and by 60 more on a side with pins, enough for the 40 unit
// stubs. A component without pins still gets the left extension: a body from 300 to 400 then gives
// bounds from 232 to 408.
QRect TIOBauteil::GetBounds() const {
    int l = BodyRect.left() - 8, t = BodyRect.top() - 8, r = BodyRect.right() + 8, b = BodyRect.bottom() + 8;
    const bool leftPins = Mirrored ? OutputCount > 0 : InputCount > 0;
    const bool rightPins = Mirrored ? InputCount > 0 : OutputCount > 0;
    if (leftPins || (InputCount == 0 && OutputCount == 0)) l -= 60;
    if (rightPins) r += 60;
    return CornerRect(l, t, r, b);
}

int32_t TIOBauteil::GetBodyWidth() const {
    const int32_t m = std::max(InputCount, OutputCount);
    if (m < 5) return 100;
    if (m <= 8) return 140;
    return 160;
}

void TIOBauteil::LayoutPins() {
    const int32_t m = std::max({InputCount, OutputCount, 1});
    const int32_t left = X, right = X + GetBodyWidth();
    BodyRect = CornerRect(left, Y, right, Y + (m + 1) * 40);

    // Side `pins` in slots from the top; `reversed` puts the highest index at the top.
    auto place = [&](std::vector<TBauteilPin>& pins, int32_t x, bool reversed) {
        const int32_t n = static_cast<int32_t>(pins.size());
        if (n == 0) return;
        // The body is 2m + 2 half slots of 20 high, and the first pin sits an even share of them
        // below the top. With m = 3, a side of three pins starts 8 / 4 = 2 pitches down and a
        // single pin 8 / 2 = 4 pitches down. Rounding before the multiplication keeps the offset a
        // whole number of pitches.
        const int32_t step = RoundToInt(Extended(2 * m + 2) / Extended(n + 1)) * PinPitch;
        for (int32_t i = 0; i < n; ++i) {
            const int32_t slot = reversed ? n - 1 - i : i;
            TBauteilPin& p = pins[static_cast<size_t>(i)];
            p.X = x;
            p.Y = Y + step + slot * 40;
            p.StubLength = 40;
        }
    };
    // Mirroring swaps the sides and also the order, like a half turn of the symbol: input 0 moves
    // from the top left to the bottom right. The right side is reversed in both cases.
    if (!Mirrored) {
        place(Inputs, left - 40, false);
        place(Outputs, right + 40, true);
    } else {
        place(Inputs, right + 40, true);
        place(Outputs, left - 40, false);
    }
}

void TIOBauteil::SetMirrored(bool flag) {
    Mirrored = flag;
    LayoutPins();
}

// ---- pin counts ----

namespace {

// Replaces `pins` by n fresh pins named prefix + index; pointers to the old pins (driver
// lists, sources) die with them, as a count change rebuilds the component's wiring anyway.
void MakePins(std::vector<TBauteilPin>& pins, int32_t n, char prefix) {
    std::vector<TBauteilPin> fresh(static_cast<size_t>(std::max(n, 0)));
    for (int32_t i = 0; i < n; ++i)
        fresh[static_cast<size_t>(i)].SetName(QLatin1Char(prefix) + QString::number(i));
    pins.swap(fresh);
}

}  // namespace

uint64_t TIOBauteil::pinListChanges_ = 0;

void TIOBauteil::SetInputCount(int32_t n) {
    if (OnBeforePinChange) OnBeforePinChange(this);
    // An unchanged count keeps the existing pins with their names, inversion and wiring.
    // OnBeforePinChange has fired by now, but OnAfterPinChange will not, so a handler cannot rely
    // on the two coming in pairs.
    if (n == InputCount) return;
    // The slots were taken for the pins being replaced.
    boundLevels_ = nullptr;
    InputCount = n;
    MakePins(Inputs, n, 'E');
    ++pinListChanges_;
    // Runs after MakePins, so that a class's names replace the default E0, E1 and so on, and
    // before OnAfterPinChange, whose handler finds the pins named and placed.
    NameInputs();
    LayoutPins();
    if (OnAfterPinChange) OnAfterPinChange(this);
}

void TIOBauteil::SetOutputCount(int32_t n) {
    if (OnBeforePinChange) OnBeforePinChange(this);
    if (n == OutputCount) return;
    OutputCount = n;
    MakePins(Outputs, n, 'A');
    ++pinListChanges_;
    NameOutputs();
    LayoutPins();
    if (OnAfterPinChange) OnAfterPinChange(this);
}

CalculateFn CalculateFunction(TIOBauteil& c) {
#if defined(__GNUC__) && !defined(__clang__)
    // The compiler resolves the bound member to the override the object's class calls.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpmf-conversions"
    return (CalculateFn)(c.*(&TIOBauteil::Calculate));
#pragma GCC diagnostic pop
#else
    (void)c;
    return [](TIOBauteil* component) { component->Calculate(); };
#endif
}

void TIOBauteil::NameInputs() {}

void TIOBauteil::NameOutputs() {}

// ---- simulation ----

void TIOBauteil::Calculate() {}

void TIOBauteil::SimStart() {}

void TIOBauteil::SimStop() {
    SimStart();
}

void TIOBauteil::PrepareSim() {}

// ---- names ----

void TIOBauteil::SetNumber(int32_t n) {
    Number = n;
}

QString TIOBauteil::GetDefaultCaption() const {
    return QString();
}

QString TIOBauteil::GetUserName() const {
    return UserName;
}

void TIOBauteil::SetUserName(const QString& text) {
    UserName = text;
    // GetHint separates its parts with carriage returns, so one inside the name would look like a
    // further part.
    UserName.replace(QLatin1Char('\r'), QLatin1Char(' '));
}

void TIOBauteil::SetFrontElement(TFP_Element* element) {
    FrontElement = element;
}

void TIOBauteil::BindFrontElement(TFP_Element&) {}

// Up to three parts: designator, user name, caption. Prefix "Pin", number 3, name "Start" and
// caption "Macro pin" give "Pin 3", "Start", "Macro pin"; a name equal to the caption is left out.
QString TIOBauteil::GetHint() const {
    QString hint;
    if (!DesignatorPrefix.isEmpty())
        hint += DesignatorPrefix.str() + QLatin1Char(' ') + QString::number(Number) + QLatin1Char('\r');
    const QString caption = GetDefaultCaption();
    const QString name = GetUserName();
    if (name != caption) hint += name + QLatin1Char('\r');
    return hint + caption;
}

// ---- pin texts ----

QString TIOBauteil::GetInputText(int i) const {
    const TBauteilPin& p = In(i);
    if (!p.Source) return QString();
    if (p.Source->IsText) return p.Source->GetPinText();
    // A numeric source is shown by its value as it stands; the pin's Inverted flag has no effect
    // on the text.
    return FloatToText(p.Source->Value);
}

void TIOBauteil::SetOutputText(int i, const QString& t) {
    Out(i).SetPinText(t);
}

// ---- record ----

void TIOBauteil::SaveToStream(ValueWriter& writer) const {
    TBauteil::SaveToStream(writer);
    writer.WriteInteger(X);
    writer.WriteInteger(Y);
    writer.WriteInteger(InputCount);
    writer.WriteInteger(OutputCount);
    writer.WriteBoolean(Mirrored);
    // The flags carry no count of their own: the reader knows how many follow from the two counts
    // written before them, inputs first.
    for (const TBauteilPin& p : Inputs) writer.WriteBoolean(p.Inverted);
    for (const TBauteilPin& p : Outputs) writer.WriteBoolean(p.Inverted);
    writer.WriteBoolean(RuntimeAdjustable);
    writer.WriteString(UserName);
}

void TIOBauteil::LoadFromStream(ValueReader& reader) {
    TBauteil::LoadFromStream(reader);
    const int version = reader.Version();
    X = reader.ReadCount(kMinStoredCoordinate, kMaxStoredCoordinate, "x coordinate");
    Y = reader.ReadCount(kMinStoredCoordinate, kMaxStoredCoordinate, "y coordinate");

    // A damaged count must never make pins the class's code does not expect, or millions of
    // them: each stored pin is followed by at least its one-byte inversion flag.
    const PinCountRange inRange = InputCountRange(), outRange = OutputCountRange();
    const int32_t nIn = reader.ReadCount(inRange.Min, inRange.Max, "input count");
    // Besides the nIn flags, the output count and the mirror flag must still follow, at least one
    // byte each, hence the 2: four inputs need six bytes. Records before version 3 hold no flags,
    // so the test does not apply to them. The 64-bit sum cannot overflow.
    if (version >= 3 && int64_t(nIn) + 2 > reader.BytesLeft())
        reader.Fail(QStringLiteral("input count %1 is more than the record holds").arg(nIn));
    SetInputCount(nIn);
    const int32_t nOut = reader.ReadCount(outRange.Min, outRange.Max, "output count");
    if (version >= 3 && int64_t(nIn) + nOut + 1 > reader.BytesLeft())
        reader.Fail(QStringLiteral("output count %1 is more than the record holds").arg(nOut));
    SetOutputCount(nOut);
    SetMirrored(reader.ReadBoolean());

    // Must come after both count setters, which may have put fresh pins in place. A setter that
    // met an unchanged count kept its old pins, so an old record has to clear their flags
    // explicitly.
    for (auto* pins : {&Inputs, &Outputs})
        for (TBauteilPin& p : *pins) p.Inverted = version >= 3 ? reader.ReadBoolean() : false;

    if (version >= 40) {
        RuntimeAdjustable = reader.ReadBoolean();
        // The name is read even during an import that drops it, so that the reader stands at the
        // end of this part of the record.
        const QString name = reader.ReadString();
        // An imported library part or macro keeps its default caption.
        if (!ImportingFlag) SetUserName(name);
    } else {
        RuntimeAdjustable = false;
        SetUserName(GetDefaultCaption());
    }
    LayoutPins();
}

// ---- drawing ----

void TIOBauteil::DrawCaption(QPainter& canvas, const QString& text, const QColor& colour) const {
    const int limit = BodyRect.bottom() - BodyRect.top() - 75;
    const int heightAt32 = QFontMetrics(ArialOfCellHeight(32)).height();
    // The text runs upwards, so the body's height less 75 limits its width. Sizes are tried from
    // 32 down to 5, and the one found is lowered by one more for slack: a text that fits at 32 is
    // drawn at 31.
    int height = 32;
    while (TextWidth(ArialOfCellHeight(height), text) > limit && height > 5) --height;
    --height;
    const QFont font = ArialOfCellHeight(height);
    const int width = TextWidth(font, text);
    if (width > limit) return;

    // The column's x comes from the height at size 32, so it stays put however far the text was
    // shrunk. The start lies half the width below a point 10 above the centre: with cy = 400 and
    // width 60, the text runs from 420 up to 360.
    const int cx = (BodyRect.left() + BodyRect.right()) / 2;
    const int cy = (BodyRect.top() + BodyRect.bottom()) / 2;
    canvas.save();
    canvas.setFont(font);
    canvas.setPen(Selected ? QColor(255, 0, 0) : colour);
    DrawRotatedText(canvas, cx - heightAt32 / 2, text, 90, cy - 10 + width / 2);
    canvas.restore();
}

void DrawRotatedText(QPainter& canvas, int x, const QString& text, int angle, int y) {
    const int size = canvas.font().pixelSize();
    QFont font(QStringLiteral("Arial"));
    // pixelSize() is -1 for a font set in points; QFontInfo then supplies the size in pixels.
    font.setPixelSize(size > 0 ? size : QFontInfo(canvas.font()).pixelSize());
    font.setWeight(QFont::Normal);
    canvas.save();
    canvas.setFont(font);
    // Moving the origin first makes (x, y) the pivot of the turn. QPainter turns clockwise for
    // positive angles, hence the minus sign, and drawText expects a baseline, so the ascent is
    // added to make (x, y) the top corner.
    canvas.translate(x, y);
    canvas.rotate(-angle);
    canvas.drawText(QPointF(0, QFontMetricsF(font).ascent()), text);
    canvas.restore();
}
