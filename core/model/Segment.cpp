/*
 * Holds the behaviour of a straight wire piece and of the zero-length stub that marks a pin's
 * connection point. Both are one type, told apart by whether an owner component is set: painting
 * serves wires, while the end point, pin region and pin lookup queries answer for stubs. The
 * geometry helpers accept ends in either order, and treat a line that is neither horizontal nor
 * vertical as a special case. Saving and loading run the base record first and must then keep the
 * same field order on both sides.
 */
#include "core/model/Segment.h"

#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cstring>

#include "core/model/IOBauteil.h"
#include "core/stream/ValueStream.h"
#include "platform/Rounding.h"

namespace {

// The 20 x 20 square around `centre`, as the window system tests a point in a rectangle.
bool InSquare(QPoint point, QPoint centre) {
    // The left and top edges belong to the square, the right and bottom ones do not: around x =
    // 100 the hits run from 90 to 109, and 110 misses.
    return point.x() >= centre.x() - 10 && point.x() < centre.x() + 10 && point.y() >= centre.y() - 10 &&
           point.y() < centre.y() + 10;
}

QPoint ToDevice(const QTransform& t, int x, int y) {
    const QPointF p = t.map(QPointF(x, y));
    return QPoint(RoundToInt(p.x()), RoundToInt(p.y()));
}

}  // namespace

TSegment::TSegment() = default;

const char* TSegment::ClassName() const {
    return "TSegment";
}

// The pin is looked up by index at each call and not kept, so a stub whose index lies past the
// component's present pins gives null instead of a stale pointer.
TBauteilPin* TSegment::StubPin() const {
    if (!OwnerComponent) return nullptr;
    auto& pins = StubIsInput ? OwnerComponent->Inputs : OwnerComponent->Outputs;
    if (StubPinIndex < 0 || static_cast<size_t>(StubPinIndex) >= pins.size()) return nullptr;
    return &pins[static_cast<size_t>(StubPinIndex)];
}

// ---- geometry ----

void TSegment::Normalize() {
    // A zero-length stub takes this branch and stays as it is. A slanted piece is ordered by x.
    // For example, 50,20 to 10,20 becomes 10,20 to 50,20.
    if (IsVertical()) {
        if (EndPoint.y() < StartPoint.y()) std::swap(StartPoint, EndPoint);
    } else if (EndPoint.x() < StartPoint.x()) {
        std::swap(StartPoint, EndPoint);
    }
}

bool TSegment::IsVertical() const {
    return StartPoint.x() == EndPoint.x();
}

bool TSegment::IsSlanted() const {
    return StartPoint.x() != EndPoint.x() && StartPoint.y() != EndPoint.y();
}

bool TSegment::ContainsInside(QPoint p) const {
    // The min and max below make the answer independent of the order of the ends. On a vertical
    // piece from y = 10 to 30, 11 and 29 are inside but 10 and 30 are not; a zero-length stub has
    // no inside at all.
    if (IsSlanted()) return false;
    const int s = IsVertical() ? StartPoint.y() : StartPoint.x();
    const int e = IsVertical() ? EndPoint.y() : EndPoint.x();
    const int along = IsVertical() ? p.y() : p.x();
    const bool onLine = IsVertical() ? p.x() == StartPoint.x() : p.y() == StartPoint.y();
    return onLine && along > std::min(s, e) && along < std::max(s, e);
}

void TSegment::MoveBy(QPoint delta) {
    StartPoint += delta;
    EndPoint += delta;
}

QRect TSegment::GetBounds() const {
    // A wire stored with its ends the other way round still has its true bounds.
    const int g = DotRadius + 2;
    return QRect(QPoint(std::min(StartPoint.x(), EndPoint.x()) - g, std::min(StartPoint.y(), EndPoint.y()) - g),
                 QPoint(std::max(StartPoint.x(), EndPoint.x()) + g, std::max(StartPoint.y(), EndPoint.y()) + g));
}

bool TSegment::HitTest(QPoint point, const QTransform& canvas) const {
    const QRect b = GetBounds();
    // The mapped corners are taken as top left and bottom right, which holds for transforms that
    // scale and shift but do not rotate or mirror.
    const QPoint tl = ToDevice(canvas, b.left(), b.top());
    const QPoint br = ToDevice(canvas, b.right(), b.bottom());
    return point.x() >= tl.x() && point.x() < br.x() && point.y() >= tl.y() && point.y() < br.y();
}

std::optional<QPoint> TSegment::HitEndPoint(QPoint point, const QTransform&) const {
    if (!IsStub()) return std::nullopt;
    // What is returned is the exact connection point, not the point asked about, so the result
    // lies on the stub even when the hit was some units off.
    const QPoint end = StubIsInput ? StartPoint : EndPoint;
    if (InSquare(point, end)) return end;
    return std::nullopt;
}

bool TSegment::HitPinRegion(QPoint point, const QTransform&) const {
    if (!IsStub() || std::strcmp(OwnerComponent->ClassName(), "TMakro") == 0) return false;
    // Inputs sit on the left and outputs on the right, and mirroring swaps them: an input of a
    // mirrored component is sought at the right edge of the body.
    const bool leftSide = StubIsInput != OwnerComponent->Mirrored;
    const QRect& body = OwnerComponent->BodyRect;
    return InSquare(point, QPoint(leftSide ? body.left() : body.right(), StartPoint.y()));
}

// ---- drawing ----

void TSegment::Paint(QPainter& canvas) {
    if (IsStub()) return;
    // Selection turns the wire red at any time, a high level only while the level display is on.
    const QColor colour = (Selected || (LevelDisplay && LineHigh)) ? QColor(255, 0, 0) : QColor(0, 0, 0);
    canvas.save();
    canvas.setPen(QPen(colour, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    canvas.drawLine(StartPoint, EndPoint);
    // The dots are filled and get a thin pen, since the wire's pen of 3 would widen them.
    canvas.setPen(QPen(colour, 1));
    canvas.setBrush(colour);
    const int r = DotRadius;
    // The circle spans x - r .. x + r + 1, as the window system's ellipse takes its box.
    auto dot = [&](QPoint c) { canvas.drawEllipse(QRectF(c.x() - r, c.y() - r, 2 * r + 1, 2 * r + 1)); };
    if (StartDot) dot(StartPoint);
    if (EndDot) dot(EndPoint);
    canvas.restore();
}

// ---- record ----

void TSegment::SaveToStream(ValueWriter& writer) const {
    TBauteil::SaveToStream(writer);
    writer.WriteInteger(StartPoint.x());
    writer.WriteInteger(StartPoint.y());
    writer.WriteInteger(EndPoint.x());
    writer.WriteInteger(EndPoint.y());
    writer.WriteBoolean(StartDot);
    writer.WriteBoolean(EndDot);
}

void TSegment::LoadFromStream(ValueReader& reader) {
    TBauteil::LoadFromStream(reader);
    auto coordinate = [&reader](const char* what) {
        return reader.ReadCount(kMinStoredCoordinate, kMaxStoredCoordinate, what);
    };
    // Each coordinate is read in a statement of its own because C++ leaves the evaluation order of
    // call arguments open, and the record needs start x, start y, end x, end y.
    const int32_t sx = coordinate("start x");
    const int32_t sy = coordinate("start y");
    const int32_t ex = coordinate("end x");
    const int32_t ey = coordinate("end y");
    StartPoint = QPoint(sx, sy);
    EndPoint = QPoint(ex, ey);
    StartDot = reader.ReadBoolean();
    EndDot = reader.ReadBoolean();
}
