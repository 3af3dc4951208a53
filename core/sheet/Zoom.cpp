// The sheet's zoom commands: what the view shows and where.
#include <algorithm>

#include "core/sheet/Platine.h"
#include "platform/Rounding.h"

namespace {
// Below one pixel a width counts as one, so that a tiny selection at a low zoom cannot
// divide by zero.
double AtLeastOne(double v) { return std::max(v, 1.0); }
}  // namespace

// Works from the current Scale() and PixelSize(), so callers set the zoom first. At scale 2 in a
// view 300 wide, x = 100 gives 200 - 150 = 50. Near a border the clamp wins and p lies off centre.
void TPlatine::CentreOn(QPoint p) {
    const double s = Scale();
    const QSize size = PixelSize();
    // Zero when the sheet is smaller than the view, which also keeps the upper bound valid for
    // std::clamp.
    const int maxX = std::max(0, size.width() - ViewSize.width());
    const int maxY = std::max(0, size.height() - ViewSize.height());
    ScrollX = std::clamp(RoundToInt(p.x() * s - ViewSize.width() / 2.0), 0, maxX);
    ScrollY = std::clamp(RoundToInt(p.y() * s - ViewSize.height() / 2.0), 0, maxY);
}

void TPlatine::ZoomSheet() {
    SetZoom(std::min(ViewSize.width() * 15.0 / SheetWidth, ViewSize.height() * 15.0 / SheetHeight));
    ScrollX = ScrollY = 0;
    if (Host) {
        Host->Repaint(*this);
        Host->OnChange(*this);
    }
}

void TPlatine::ZoomObjects(bool selectedOnly) {
    QRect all;
    bool any = false;
    for (const auto& o : Objects()) {
        if (selectedOnly && !o->Selected) continue;
        const QRect b = o->GetBounds();
        all = any ? all.united(b) : b;
        any = true;
    }
    if (!any) return;
    // Read before SetZoom: the box is measured in pixels at the old zoom, so the ratio multiplies
    // that zoom. A box 200 pixels wide in a view of 430 gives (430 - 30) / 200, twice the zoom, if
    // the height allows it.
    const double s = Scale();
    const double w = AtLeastOne((all.right() - all.left()) * s);
    const double h = AtLeastOne((all.bottom() - all.top()) * s);
    SetZoom(std::min((ViewSize.width() - 30) / w * Zoom(), (ViewSize.height() - 30) / h * Zoom()));
    CentreOn(QPoint((all.left() + all.right()) / 2, (all.top() + all.bottom()) / 2));
    if (Host) {
        Host->Repaint(*this);
        Host->OnChange(*this);
    }
}

// Leaves the repaint to the caller, as ZoomToBand does after its click-sized case.
void TPlatine::ZoomInAt(QPoint at) {
    SetZoom(Zoom() * 1.4);
    CentreOn(at);
    if (Host) Host->OnChange(*this);
}

void TPlatine::ZoomOutAt(QPoint at) {
    SetZoom(Zoom() / 1.4);
    CentreOn(at);
    if (Host) Host->OnChange(*this);
}

void TPlatine::ZoomToBand(const QRect& band) {
    const QRect b = band.normalized();
    if (b.width() < 5 || b.height() < 5) {
        ZoomInAt(DeviceToSheet(b.center()));
    } else {
        // Converted before SetZoom, because the band was drawn at the old zoom and scroll
        // position.
        const QPoint centre = DeviceToSheet(b.center());
        SetZoom(std::min(double(ViewSize.width()) / b.width(), double(ViewSize.height()) / b.height()) * Zoom());
        CentreOn(centre);
        if (Host) Host->OnChange(*this);
    }
    if (Host) Host->Repaint(*this);
}

void TPlatine::WheelZoom(bool zoomIn, QPoint cursor) {
    const QPoint at = DeviceToSheet(cursor);
    SetZoom(zoomIn ? Zoom() * 1.1 : Zoom() / 1.1);
    CentreOn(at);
    if (Host) {
        // CentreOn may have been clamped, so the cursor follows the sheet point instead of going
        // to the middle of the view.
        Host->MoveCursorTo(*this, SheetToDevice(at));
        Host->OnChange(*this);
        Host->Repaint(*this);
    }
}
