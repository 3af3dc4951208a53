/*
 * Shows one sheet in a scrollable widget and keeps the sheet's scroll position and view size in
 * step with the scroll bars and viewport. Changes go both ways: a newly set sheet moves the bars,
 * and moving the bars writes back to the sheet. Painting and invalidating both use the sheet's own
 * mapping between sheet units and pixels.
 */
#include "core/app/SheetView.h"

#include <QCursor>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

SheetView::SheetView(QWidget* parent) : QAbstractScrollArea(parent) {
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(20);
}

void SheetView::SetSheet(TPlatine* sheet) {
    sheet_ = sheet;
    SheetChanged();
}

void SheetView::SheetChanged() {
    if (!sheet_) {
        UpdateScrollRanges();
        viewport()->update();
        return;
    }
    // New ranges clamp the bars and report it through scrollContentsBy, which would overwrite
    // the sheet's position before it is applied.
    const int wantX = sheet_->ScrollX, wantY = sheet_->ScrollY;
    UpdateScrollRanges();
    horizontalScrollBar()->setValue(wantX);
    verticalScrollBar()->setValue(wantY);
    // Reads back what the bars accepted: a stored position of 500 becomes 300 when the range ends
    // there.
    sheet_->ScrollX = horizontalScrollBar()->value();
    sheet_->ScrollY = verticalScrollBar()->value();
    viewport()->update();
}

// Notifications name their sheet; those about a sheet not on display are ignored here and in the
// methods below.
void SheetView::OnChange(TPlatine& sheet) {
    if (&sheet == sheet_) SheetChanged();
}

void SheetView::Repaint(TPlatine& sheet) {
    if (&sheet == sheet_) viewport()->update();
}

void SheetView::MoveCursorTo(TPlatine& sheet, QPoint pixel) {
    if (&sheet == sheet_) QCursor::setPos(viewport()->mapToGlobal(pixel));
}

void SheetView::UpdateScrollRanges() {
    const QSize size = sheet_ ? sheet_->PixelSize() : QSize(0, 0);
    const QSize shown = viewport()->size();
    if (sheet_) sheet_->ViewSize = shown;
    horizontalScrollBar()->setPageStep(shown.width());
    verticalScrollBar()->setPageStep(shown.height());
    // A sheet 1000 pixels wide in an 800-pixel view scrolls from 0 to 200; one that fits gets the
    // range 0 to 0.
    horizontalScrollBar()->setRange(0, std::max(0, size.width() - shown.width()));
    verticalScrollBar()->setRange(0, std::max(0, size.height() - shown.height()));
}

QTransform SheetView::ViewMapping() const {
    if (!sheet_) return QTransform();
    return sheet_->Mapping();
}

void SheetView::InvalidateArea(TPlatine& sheet, const QRect& area) {
    if (&sheet != sheet_) return;
    const QRectF sheetArea(area.left(), area.top(), area.right() - area.left(), area.bottom() - area.top());
    // A little more than the area: pixels at its edges may round outwards.
    viewport()->update(ViewMapping().mapRect(sheetArea).toAlignedRect().adjusted(-2, -2, 2, 2));
}

void SheetView::paintEvent(QPaintEvent* event) {
    if (!sheet_) return;
    const QTransform mapping = ViewMapping();
    // The pixels to paint in sheet units, rounded outwards.
    const QRectF r = mapping.inverted().mapRect(QRectF(event->rect()));
    const QRect clip(QPoint(int(std::floor(r.left())), int(std::floor(r.top()))),
                     QPoint(int(std::ceil(r.right())), int(std::ceil(r.bottom()))));
    QPainter painter(viewport());
    painter.setTransform(mapping);
    sheet_->Paint(painter, clip);
}

// A new viewport size changes the page steps and ranges, which may move the bars.
void SheetView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollRanges();
}

// The distances are ignored: the absolute bar positions are stored and the whole viewport is
// repainted.
void SheetView::scrollContentsBy(int, int) {
    if (sheet_) {
        sheet_->ScrollX = horizontalScrollBar()->value();
        sheet_->ScrollY = verticalScrollBar()->value();
    }
    viewport()->update();
}
