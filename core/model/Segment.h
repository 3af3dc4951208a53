#pragma once
// TSegment: a straight, axis-parallel wire piece on the sheet, or the zero-length stub that
// the sheet puts on every pin's connection point. Wires connect to pins by ending on a stub;
// the sheet keeps the wiring in normal form (see the wire operations of TPlatine).
#include <QPoint>
#include <cstdint>

#include "core/model/Bauteil.h"

class TIOBauteil;
class TBauteilPin;

class TSegment : public TBauteil {
public:
    // From 0, 0 to 10, 10 with both dots off.
    TSegment();

    // TBauteil
    // Nothing for a pin stub.
    void Paint(QPainter& canvas) override;
    // `point` in device coordinates: inside the bounds mapped by `canvas`.
    bool HitTest(QPoint point, const QTransform& canvas) const override;
    // Only for a pin stub; `point` in sheet units: the connection point when `point` lies in
    // the 20 x 20 square around it.
    std::optional<QPoint> HitEndPoint(QPoint point, const QTransform& canvas) const override;
    // Only for the stub of a component that is not a macro block; `point` in sheet units: in
    // the 20 x 20 square around the spot where the pin meets the body.
    bool HitPinRegion(QPoint point, const QTransform& canvas) const override;
    void MoveBy(QPoint delta) override;
    // The two ends grown by DotRadius + 2.
    QRect GetBounds() const override;
    void SaveToStream(ValueWriter& writer) const override;

protected:
    void LoadFromStream(ValueReader& reader) override;

public:
    const char* ClassName() const override;
    const TSegment* AsSegment() const override { return this; }

    // Start becomes the left end of a horizontal segment, the top end of a vertical one.
    void Normalize();
    // Both X coordinates equal (a zero-length stub is vertical).
    bool IsVertical() const;
    // Neither horizontal nor vertical: the editor never draws such a wire, a damaged file may
    // hold one.
    bool IsSlanted() const;
    // The point lies on the segment strictly between its ends; never on a slanted one, which
    // is neither cut nor joined where it does not end.
    bool ContainsInside(QPoint point) const;

    bool IsStub() const { return OwnerComponent != nullptr; }
    // The pin that owns this stub; null for a wire or a pin the component no longer has.
    TBauteilPin* StubPin() const;

    QPoint StartPoint{0, 0};
    QPoint EndPoint{10, 10};
    // The net's number while a simulation runs.
    int32_t NetNumber = 0;
    // Junction dots drawn at the start or the end.
    bool StartDot = false;
    bool EndDot = false;
    uint8_t DotRadius = 6;
    // For a pin stub: the component; null for a wire.
    TIOBauteil* OwnerComponent = nullptr;
    bool StubIsInput = false;
    int32_t StubPinIndex = 0;
    // The output pin that drives the net.
    TBauteilPin* DriverPin = nullptr;
    // The logic state drawn last.
    bool LineHigh = false;
};
