/*
 * Shows one sheet in a scroll area and routes the mouse: to the sheet's editor while editing on
 * the sheet, otherwise to the Surround methods, which draw the zoom band, zoom out and report
 * pins. The editor's requests come back through host methods, which mostly ignore a sheet that is
 * not the one shown. The scroll position lives both in the bars and in the sheet, and SheetChanged
 * and scrollContentsBy keep the two equal. The flags confined_, surround_, foreignButtons_ and
 * inPress_ carry decisions from one mouse event to the next.
 */
#include "app/SheetView.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "core/model/Segment.h"
#include "core/stream/ValueStream.h"
#include "core/widgets/PlainText.h"

namespace {

// Interval of the auto-scroll timer.
constexpr int kAutoScrollMs = 20;

// The lowest byte is red: 0x0000FF gives red and 0xFF0000 blue, the reverse of the order in which
// QColor reads a plain number.
QColor FromBgr(uint32_t c) {
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

}  // namespace

SheetView::SheetView(QWidget* parent) : QAbstractScrollArea(parent) {
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(20);
    // Moves without a pressed button matter too: placing, the cross-hair, the hints.
    viewport()->setMouseTracking(true);
    autoScroll_.setInterval(kAutoScrollMs);
    connect(&autoScroll_, &QTimer::timeout, this, &SheetView::AutoScrollTick);
}

void SheetView::SetSheet(TPlatine* sheet) {
    // Released while sheet_ still names the old sheet, since ConfineCursor looks at its editor;
    // the old sheet must therefore still exist at this point.
    if (confined_) ConfineCursor(*sheet_, false);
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
    // Read back because the bars clamp: a wanted 500 in a range of 0 to 300 ends as 300, and the
    // sheet must hold the same.
    sheet_->ScrollX = horizontalScrollBar()->value();
    sheet_->ScrollY = verticalScrollBar()->value();
    viewport()->update();
}

void SheetView::OnChange(TPlatine& sheet) {
    if (&sheet == sheet_) SheetChanged();
}

void SheetView::Repaint(TPlatine& sheet) {
    if (&sheet == sheet_) viewport()->update();
}

void SheetView::MoveCursorTo(TPlatine& sheet, QPoint pixel) {
    if (&sheet == sheet_) QCursor::setPos(viewport()->mapToGlobal(pixel));
}

// The range is the part that does not fit: a sheet 1000 pixels wide in a view of 600 scrolls from
// 0 to 400, and one that fits does not scroll. The sheet is told the size of the view here as
// well.
void SheetView::UpdateScrollRanges() {
    const QSize size = sheet_ ? sheet_->PixelSize() : QSize(0, 0);
    const QSize shown = viewport()->size();
    if (sheet_) sheet_->ViewSize = shown;
    horizontalScrollBar()->setPageStep(shown.width());
    verticalScrollBar()->setPageStep(shown.height());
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
    // Comes last, because the aids are combined with the pixels the sheet has just painted.
    PaintOverlays(painter, event->rect());
}

void SheetView::PaintOverlays(QPainter& painter, const QRect& area) {
    const SheetEditor& editor = sheet_->Editor();
    painter.save();
    // The aids invert what lies under them, so they show on any background and colour.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setBrush(Qt::NoBrush);
    // The editor's band and the zoom band beside the sheet.
    const std::optional<TSelector>* bands[] = {&editor.Selector, &band_};
    for (const std::optional<TSelector>* band : bands) {
        if (!*band || !(*band)->Active) continue;
        QPen pen(Qt::white, 1, Qt::DotLine);
        // Cosmetic, so the band stays one pixel wide at every zoom.
        pen.setCosmetic(true);
        painter.setPen(pen);
        const QRect& r = (*band)->Rect;
        painter.drawRect(QRectF(QPointF(r.left() - 1, r.top() - 1), QPointF(r.right() + 2, r.bottom() + 2)));
    }
    if (editor.TempLine) {
        const TTempline& line = *editor.TempLine;
        painter.setPen(QPen(FromBgr(line.Colour), line.PenWidth, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(line.Start, line.End);
    }
    if (editor.CrossHair && sheet_->EditMode == 2) {
        // The centre is mapped to pixels before the transform is reset; the lines then stay one
        // pixel wide and span just the area being painted.
        const QTransform mapping = painter.transform();
        const QPoint c = mapping.map(*editor.CrossHair);
        painter.resetTransform();
        painter.setPen(QPen(FromBgr(0xC0C0C0), 1));
        painter.drawLine(area.left(), c.y(), area.right(), c.y());
        painter.drawLine(c.x(), area.top(), c.x(), area.bottom());
        painter.setTransform(mapping);
    }
    painter.restore();
    // Outside the inverting block above, so these lines appear in plain red.
    if (editor.RubberBandActive) {
        painter.save();
        painter.setPen(QPen(Qt::red, 3));
        for (const TGummibandPoint& p : editor.RubberPoints) painter.drawLine(p.Start, p.Current);
        painter.restore();
    }
}

// ---------------------------------------------------------------- the editor's host

void SheetView::OnOverlayChange(TPlatine& sheet) {
    if (&sheet == sheet_) viewport()->update();
}

void SheetView::SetEditorCursor(TPlatine& sheet, EditorCursor cursor) {
    if (&sheet != sheet_) return;
    Qt::CursorShape shape = Qt::ArrowCursor;
    switch (cursor) {
        case EditorCursor::Default:
            shape = Qt::ArrowCursor;
            break;
        case EditorCursor::Place:
            shape = Qt::SizeAllCursor;
            break;
        case EditorCursor::PinEnd:
            shape = Qt::CrossCursor;
            break;
        case EditorCursor::PinRegion:
            shape = Qt::PointingHandCursor;
            break;
        case EditorCursor::None:
            shape = Qt::BlankCursor;
            break;
    }
    if (viewport()->cursor().shape() != shape) viewport()->setCursor(shape);
}

void SheetView::ConfineCursor(TPlatine&, bool on) {
    // A repeated call must stop here: it would otherwise take foreignButtons_ afresh in the middle
    // of a placement and swallow the wrong release.
    if (on == confined_) return;
    confined_ = on;
    // The grab below hands the view the release of a click that began elsewhere: a placement
    // started by a press on the palette would otherwise end as soon as the button comes up.
    foreignButtons_ = on && !inPress_ ? QGuiApplication::mouseButtons() : Qt::NoButton;
    // The grab keeps the moves coming while no button is held (placing); the positions are
    // clamped to the view as they arrive. The offscreen platform has no pointer to grab.
    static const bool canGrab = QGuiApplication::platformName() != QLatin1String("offscreen");
    if (on && canGrab && viewport()->isVisible())
        viewport()->grabMouse();
    else if (!on && QWidget::mouseGrabber() == viewport())
        viewport()->releaseMouse();
    FollowAutoScroll();
}

// A null text means no hint and is passed on as an empty string.
void SheetView::ShowHint(TPlatine& sheet, const QString* text) {
    if (&sheet != sheet_) return;
    // Every hint is passed on, an unchanged one too: the box follows the mouse.
    hint_ = text ? *text : QString();
    emit HintRequested(hint_);
}

// Clears the hint and lets the editor ask for it again at the last mouse position, which fills
// hint_ through ShowHint. If it is still empty afterwards, the empty text is sent so that the old
// hint does not stay.
void SheetView::RefreshHint() {
    if (hint_.isEmpty()) return;
    hint_.clear();
    if (sheet_ && Editing() && sheet_->EditMode == 1 && viewport()->rect().contains(lastMouse_) &&
        OnSheet(lastMouse_))
        sheet_->Editor().ShowHintAt(sheet_->DeviceToSheet(lastMouse_));
    if (hint_.isEmpty()) emit HintRequested(hint_);
}

// Any answer other than Yes counts as no.
bool SheetView::AskYesNo(TPlatine&, const QString& text, const QString& caption) {
    return ShowMessageBox(window(), QMessageBox::Question, caption, text,
                          QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

// ---------------------------------------------------------------- mouse

bool SheetView::Editing() const {
    if (!sheet_) return false;
    // A nested sheet follows the run state of its top sheet; one without a TopSheet is its own.
    const TPlatine* top = sheet_->TopSheet ? sheet_->TopSheet : sheet_;
    return !top->SheetRunning;
}

// Gives the event's position in sheet units. While the cursor is confined the grab also delivers
// positions outside the view, so they are clamped and the pointer is set back: in a view 800 wide,
// x = -15 becomes 0 and 810 becomes 799.
QPoint SheetView::SheetPoint(QMouseEvent* event) {
    QPoint pixel = event->position().toPoint();
    if (confined_) {
        const QRect inside = viewport()->rect();
        const QPoint clamped(std::clamp(pixel.x(), inside.left(), inside.right()),
                             std::clamp(pixel.y(), inside.top(), inside.bottom()));
        if (clamped != pixel) {
            QCursor::setPos(viewport()->mapToGlobal(clamped));
            pixel = clamped;
        }
    }
    return sheet_->DeviceToSheet(pixel);
}

// Needs a sheet, which the callers check first. With a sheet 500 pixels wide and ScrollX 100,
// pixel 399 is still on it and 400 is beside it.
bool SheetView::OnSheet(QPoint pixel) const {
    const QSize size = sheet_->PixelSize();
    return pixel.x() + sheet_->ScrollX < size.width() && pixel.y() + sheet_->ScrollY < size.height();
}

// Decides who gets a press and returns true when the Surround methods took it. The choice is made
// only when this is the sole button down; a second button pressed during a drag follows the first,
// wherever the pointer is by then.
bool SheetView::PressAround(const QMouseEvent& event) {
    lastMouse_ = event.position().toPoint();
    // A drag belongs to where its first button went down.
    if (event.buttons() == event.button()) surround_ = !Editing() || (!confined_ && !OnSheet(lastMouse_));
    if (surround_) SurroundPress(event.button(), lastMouse_);
    return surround_;
}

void SheetView::mousePressEvent(QMouseEvent* event) {
    // A press seen here makes the button the view's own again, so its release must not be
    // swallowed.
    foreignButtons_ &= ~event->button();
    if (!sheet_ || PressAround(*event)) return;
    // While this is set, a ConfineCursor call made by the editor knows that the held button was
    // pressed in this view and leaves foreignButtons_ empty, so its release still reaches MouseUp.
    inPress_ = true;
    sheet_->Editor().MouseDown(event->button(), event->modifiers(), SheetPoint(event));
    inPress_ = false;
    FollowAutoScroll();
}

void SheetView::mouseMoveEvent(QMouseEvent* event) {
    lastMouse_ = event->position().toPoint();
    if (!sheet_) return;
    // With a button held the choice made at the press stands, even if the pointer crosses the
    // sheet's edge; without one it is made anew for each move.
    const bool around =
        event->buttons() != Qt::NoButton ? surround_ : !Editing() || (!confined_ && !OnSheet(lastMouse_));
    if (around) {
        SurroundMove(event->modifiers(), lastMouse_);
        return;
    }
    sheet_->Editor().MouseMove(event->modifiers(), SheetPoint(event));
    FollowAutoScroll();
}

void SheetView::mouseReleaseEvent(QMouseEvent* event) {
    lastMouse_ = event->position().toPoint();
    // The release of a click that began elsewhere is dropped once and reaches neither the editor
    // nor the band.
    if (foreignButtons_.testFlag(event->button())) {
        foreignButtons_ &= ~event->button();
        return;
    }
    if (!sheet_) return;
    if (surround_) {
        SurroundRelease(event->button());
        // buttons() no longer contains the released button, so the drag ends with the last one and
        // not with the first.
        if (event->buttons() == Qt::NoButton) surround_ = false;
        return;
    }
    // The sheet may have been started between press and release; the editor then gets no release.
    if (!Editing()) return;
    sheet_->Editor().MouseUp(event->button(), event->modifiers(), SheetPoint(event));
    FollowAutoScroll();
}

// The left button only opens the band, and the zoom follows in SurroundRelease; the right button
// zooms out at once.
void SheetView::SurroundPress(Qt::MouseButton button, QPoint pixel) {
    const QPoint at = sheet_->DeviceToSheet(pixel);
    if (button == Qt::LeftButton) {
        band_.emplace();
        band_->Start(at);
        viewport()->update();
    } else if (button == Qt::RightButton) {
        sheet_->ZoomOutAt(at);
    }
}

void SheetView::SurroundMove(Qt::KeyboardModifiers keys, QPoint pixel) {
    if (band_) {
        // No pin is looked for while the band is drawn, so an earlier hover is cleared.
        emit HoverCleared();
        band_->Square = keys.testFlag(Qt::ShiftModifier);
        band_->Centred = keys.testFlag(Qt::ControlModifier);
        band_->MoveTo(sheet_->DeviceToSheet(pixel));
        viewport()->update();
        return;
    }
    // The last stub in list order that the point hits wins.
    TBauteilPin* pin = nullptr;
    const QTransform m = sheet_->Mapping();
    for (const auto& o : sheet_->Objects())
        if (auto* stub = dynamic_cast<TSegment*>(o.get()); stub && stub->IsStub() && stub->HitTest(pixel, m))
            pin = stub->StubPin();
    // Sent for a miss too, with a null pin, so that the receiver can drop the pin it had before.
    emit PinHovered(pin, pixel);
}

void SheetView::SurroundRelease(Qt::MouseButton button) {
    if (button != Qt::LeftButton || !band_) return;
    const QRect r = band_->Rect;
    // The band is kept in sheet units but ZoomToBand takes pixels, so it is converted while the
    // mapping from before the zoom still applies.
    const QRect band(sheet_->SheetToDevice(r.topLeft()), sheet_->SheetToDevice(r.bottomRight()));
    band_.reset();
    viewport()->update();
    sheet_->ZoomToBand(band);
}

void SheetView::wheelEvent(QWheelEvent* event) {
    // The wheel zooms in select and zoom mode and scrolls nowhere.
    event->accept();
    // Zero for a purely horizontal turn, which must not count as zooming out.
    const int turn = event->angleDelta().y();
    if (!sheet_ || turn == 0 || sheet_->EditMode > 1) return;
    sheet_->WheelZoom(turn > 0, event->position().toPoint());
}

// Qt sends the second press of a double click as this event instead of a press, so both DblClick
// and MouseDown are called from here. Beside the sheet it acts like a single press.
void SheetView::mouseDoubleClickEvent(QMouseEvent* event) {
    foreignButtons_ &= ~event->button();
    if (!sheet_ || PressAround(*event)) return;
    // A double click is a click too: the press that comes with it is ignored only when the
    // double click opened a dialog.
    const QPoint p = SheetPoint(event);
    inPress_ = true;
    if (event->button() == Qt::LeftButton) sheet_->Editor().DblClick(p);
    // sheet_ is tested again, since whatever DblClick set off may have gone through SetSheet.
    if (sheet_) sheet_->Editor().MouseDown(event->button(), event->modifiers(), p);
    inPress_ = false;
    FollowAutoScroll();
}

// Brings the timer in line with the editor's AutoScrollOn. A running timer is left alone: starting
// it again resets its interval, and mouse moves arriving faster than every 20 ms would keep it
// from firing.
void SheetView::FollowAutoScroll() {
    const bool on = sheet_ && sheet_->Editor().AutoScrollOn;
    if (on && !autoScroll_.isActive())
        autoScroll_.start();
    else if (!on && autoScroll_.isActive())
        autoScroll_.stop();
}

void SheetView::AutoScrollTick() {
    // A tick that returns false may have ended the scrolling, so the flag is read again; without a
    // sheet this stops the timer.
    if (!sheet_ || !sheet_->Editor().AutoScrollTick()) FollowAutoScroll();
}

void SheetView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // If the new size clamps a bar, scrollContentsBy passes the position on; here the sheet
    // follows the bars, whereas in SheetChanged the bars follow the sheet.
    UpdateScrollRanges();
}

// The distances are ignored: copying the bars' absolute values keeps the sheet's position from
// drifting away from them.
void SheetView::scrollContentsBy(int, int) {
    if (sheet_) {
        sheet_->ScrollX = horizontalScrollBar()->value();
        sheet_->ScrollY = verticalScrollBar()->value();
    }
    viewport()->update();
}
