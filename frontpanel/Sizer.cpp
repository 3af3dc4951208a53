/*
 * Turns mouse input on a selection frame into moves of the selection and resizes of one element.
 * The Qt events pass through ButtonDown, MouseMove and ButtonUp, which share two modes: Moving for
 * a body drag and resizing_ for the handle held. A move only publishes an offset through OnChange,
 * while a resize keeps computing outline_, shows it through the designer's SelectionOutline and
 * changes the element only on release. Points are in frame coordinates and are shifted by pos()
 * where the designer's are needed. Calls into the designer can detach the frame, so detached_
 * guards the handlers.
 */
#include "frontpanel/Sizer.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cstdlib>

#include "core/services/Globals.h"
#include "core/services/props/PageHost.h"
#include "frontpanel/Design.h"
#include "frontpanel/FP_Element.h"
#include "frontpanel/PanelGlobals.h"
#include "platform/Rounding.h"

namespace {
constexpr int kHandleCount = 8;
constexpr int kHandleHit = 5;    // hit area of a handle
constexpr int kHandleDrawn = 6;  // drawn square
const QColor kHandleGrey(0x80, 0x80, 0x80);
// The outline starts as the element's rectangle grown by one pixel.
constexpr int kOutlineInset = TSizer::kInset - 1;
// A press confines the mouse to the designer this far inside its edges.
constexpr int kConfineInset = 7;

// Counts the frame's mouse handlers, so the designer knows when it may free the frame at once.
class HandlerScope {
public:
    // The counter is held by reference, so the frame must outlive the scope.
    explicit HandlerScope(int& depth) : depth_(depth) { ++depth_; }
    ~HandlerScope() { --depth_; }

private:
    int& depth_;
};

// Rounds toward zero to a multiple of the grid: with a grid of 8, 19 gives 16 and -19 gives -16. A
// GridStep below 1 counts as 1, which avoids a division by zero.
int Snap(int v) {
    const int g = std::max(GridStep, 1);
    return (v / g) * g;
}

QPoint Snap(QPoint p) {
    return QPoint(Snap(p.x()), Snap(p.y()));
}

// Handles are numbered down the left side (1 to 3), then top and bottom middle (4, 5), then right
// middle, top right and bottom right (6 to 8).
Qt::CursorShape HandleCursor(int n) {
    switch (n) {
        case 1:
        case 8:
            return Qt::SizeFDiagCursor;
        case 3:
        case 7:
            return Qt::SizeBDiagCursor;
        case 2:
        case 6:
            return Qt::SizeHorCursor;
        default:
            return Qt::SizeVerCursor;
    }
}
}  // namespace

SelectionOutline::SelectionOutline(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    hide();
}

void SelectionOutline::ShowOutline(const QRect& pixels) {
    outline_ = pixels;
    if (!parentWidget()) return;
    if (pixels.isEmpty()) {
        hide();
        return;
    }
    // The widget covers the whole parent, so outline_ can be painted in the parent's coordinates
    // without a shift.
    setGeometry(parentWidget()->rect());
    raise();
    show();
    update();
}

void SelectionOutline::paintEvent(QPaintEvent*) {
    if (outline_.isEmpty()) return;
    // Alternating black and white pixels stay visible on any background.
    QPainter p(this);
    const QRect& r = outline_;
    auto dot = [&](int x, int y) { p.fillRect(QRect(x, y, 1, 1), ((x + y) & 1) ? Qt::white : Qt::black); };
    for (int x = r.left(); x <= r.right(); ++x) {
        dot(x, r.top());
        dot(x, r.bottom());
    }
    for (int y = r.top(); y <= r.bottom(); ++y) {
        dot(r.left(), y);
        dot(r.right(), y);
    }
}

TSizer::TSizer(QWidget* owner) : QWidget(owner), Color(PanelColor) {
    setGeometry(0, 0, 0, 0);
    // Without tracking, Qt sends moves only while a button is down, and the cursor could not
    // change over a handle.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TSizer::~TSizer() {
    if (mouseGrabber() == this) releaseMouse();
}

void TSizer::SetSizeable(bool on) {
    if (on == sizeable_) return;
    sizeable_ = on;
    update();
}

// Derives each handle's corner from the frame's size: a frame 112 wide has its handle columns at
// 0, 53 and 106. The drawn square is a pixel larger than the hit area, so it reaches the last
// column, 111, while hits end at 110. Any other n gives an empty rectangle, which contains no
// point.
QRect TSizer::HandleRect(int n, QSize size) {
    const int w = size.width(), h = size.height();
    const int midX = w / 2 - 3, midY = h / 2 - 3;
    const int right = w - 6, bottom = h - 6;
    QPoint corner;
    switch (n) {
        case 1:
            corner = QPoint(0, 0);
            break;
        case 2:
            corner = QPoint(0, midY);
            break;
        case 3:
            corner = QPoint(0, bottom);
            break;
        case 4:
            corner = QPoint(midX, 0);
            break;
        case 5:
            corner = QPoint(midX, bottom);
            break;
        case 6:
            corner = QPoint(right, midY);
            break;
        case 7:
            corner = QPoint(right, 0);
            break;
        case 8:
            corner = QPoint(right, bottom);
            break;
        default:
            return {};
    }
    return QRect(corner, QSize(kHandleHit, kHandleHit));
}

int TSizer::HandleAt(QSize size, QPoint point) {
    // Counts down, so where handles overlap on a tiny frame the bottom right one wins.
    for (int n = kHandleCount; n >= 1; --n)
        if (HandleRect(n, size).contains(point)) return n;
    return 0;
}

bool TSizer::HandleUsable(int n) const {
    if (!element_) return false;
    const bool h = element_->GetBisteHSkalierbar(), v = element_->GetBisteVSkalierbar();
    switch (n) {
        case 2:
        case 6:
            return h;
        case 4:
        case 5:
            return v;
        case 1:
        case 3:
        case 7:
        case 8:
            return h && v;
        default:
            return false;
    }
}

int TSizer::UsableHandleAt(QPoint point) const {
    const int n = HandleAt(size(), point);
    return HandleUsable(n) ? n : 0;
}

void TSizer::FitElement() {
    if (detached_ || !element_) return;
    resize(element_->width() + 2 * kInset, element_->height() + 2 * kInset);
    update();
}

// With the callbacks, the element and both modes cleared, a handler that is still on the stack
// finds no work left when it goes on.
void TSizer::Detach() {
    if (mouseGrabber() == this) releaseMouse();
    detached_ = true;
    element_ = nullptr;
    OnChange = OnSetMoving = OnResetMoving = MachTransparent = nullptr;
    Moving = false;
    resizing_ = 0;
}

TDesign* TSizer::Design() const {
    return qobject_cast<TDesign*>(parentWidget());
}

void TSizer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), ToQColor(Color));

    const int g = GridStep;
    if (ShowGrid && g > 1 && !RuntimeMode && !SimRunning) {
        const QColor line = ToQColor(GridColor);
        // Shifts the lines onto multiples of g in the designer's coordinates: a frame at x = 13
        // with a grid of 5 starts at -3, and its lines land on 10, 15 and 20.
        const int ox = -(x() % g), oy = -(y() % g);
        for (int i = 0; i <= width() / g + 1; ++i) p.fillRect(QRect(i * g + ox, 0, 1, height()), line);
        for (int i = 0; i <= height() / g + 1; ++i) p.fillRect(QRect(0, i * g + oy, width(), 1), line);
    }

    if (Moving) return;
    for (int n = 1; n <= kHandleCount; ++n) {
        const QRect r = HandleRect(n, size());
        const bool usable = sizeable_ && HandleUsable(n);
        p.fillRect(QRect(r.topLeft(), QSize(kHandleDrawn, kHandleDrawn)),
                   usable ? QColor(Qt::black) : kHandleGrey);
    }
}

// Between press and release the point is held inside the parent: at a width of 400, x stays within
// 7 to 392. The inner max keeps the upper bound from falling below the lower one in a tiny parent,
// which std::clamp does not allow.
QPoint TSizer::Confine(QPoint p) const {
    if (!confined_ || !parentWidget()) return p;
    const QSize area = parentWidget()->size();
    const QPoint inParent = mapToParent(p);
    const int x =
        std::clamp(inParent.x(), kConfineInset, std::max(kConfineInset, area.width() - kConfineInset - 1));
    const int y =
        std::clamp(inParent.y(), kConfineInset, std::max(kConfineInset, area.height() - kConfineInset - 1));
    return mapFromParent(QPoint(x, y));
}

void TSizer::StartDrag() {
    Moving = true;
    if (OnSetMoving) OnSetMoving(*this);
    update();
}

void TSizer::ButtonDown(QPoint p, Qt::MouseButtons, Qt::KeyboardModifiers mods) {
    if (dblClickDone_) {
        dblClickDone_ = false;
        return;
    }
    if (detached_) return;
    TDesign* design = Design();
    // The designer sees the press first and can take it over by returning true. It may also detach
    // this frame during the call, hence the second test.
    if (design && design->WMSizerMouseDown(this, mapToParent(p))) return;
    if (detached_) return;

    confined_ = true;
    const int handle = UsableHandleAt(p);
    if (handle != 0 && sizeable_) {
        resizing_ = handle;
        update();
        // The origin is snapped like the later points, so their differences are whole grid steps.
        // Ctrl works with raw pixels.
        if (!(mods & Qt::ControlModifier)) p = Snap(p);
        resizeOrigin_ = p;
        outline_ = ComputeOutline(p, false);
        DrawOutline(outline_);
        return;
    }
    moveOrigin_ = p;
    if (mods & Qt::ShiftModifier) {
        // The designer frees this frame; nothing of it may be used after this call.
        if (design && element_) design->WMRemoveSizer(element_);
        return;
    }
    StartDrag();
}

void TSizer::MouseMove(QPoint p, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
    if (detached_) return;
    p = Confine(p);
    const int handle = UsableHandleAt(p);
    overHandle_ = handle != 0;
    TDesign* design = Design();
    if (design) design->ShowElementHint(mapToParent(p));

    if (handle != 0) {
        setCursor(HandleCursor(handle));
    } else {
        unsetCursor();
        if (!Moving && resizing_ == 0) {
            // While no drag runs the origin follows the pointer, so a drag that starts here begins
            // with offset 0. This is the way into a drag when the button is already down but
            // ButtonDown returned early, for example because the designer took the press.
            moveOrigin_ = p;
            if (buttons & Qt::LeftButton) {
                confined_ = true;
                StartDrag();
            }
        }
    }

    const bool ctrl = mods & Qt::ControlModifier;
    if (Moving) {
        // With Shift held the plain offsets are snapped as well: moves keep their grid distance.
        OffsetX = p.x() - moveOrigin_.x();
        OffsetY = p.y() - moveOrigin_.y();
        // The point is relative to the frame, so once the frame has moved, the next offset counts
        // only what is left: with a grid of 8 a pull of 19 gives 16, and after that move the
        // remaining 3 gives 0.
        if (!ctrl) {
            OffsetX = Snap(OffsetX);
            OffsetY = Snap(OffsetY);
        }
        if (OnChange) OnChange(*this);
        if (ctrl) update();
    }

    if (resizing_ != 0 && sizeable_) {
        if (!ctrl) p = Snap(p);
        // Shift puts the edges on the designer's grid; otherwise a snapped point just moves them
        // by whole grid steps from where they were.
        const Edges e = ComputeOutline(p, mods & Qt::ShiftModifier);
        if (!(e == outline_)) {
            outline_ = e;
            DrawOutline(outline_);
        }
    }
}

void TSizer::ButtonUp(QPoint) {
    if (mouseGrabber() == this) releaseMouse();
    if (detached_) return;
    confined_ = false;
    // Hides the drawing only: outline_ keeps the last edges, which the resize below still needs.
    if (sizeable_) DrawOutline(Edges{});
    Moving = false;
    if (OnResetMoving) OnResetMoving(*this);
    unsetCursor();
    update();
    if (OnChange) OnChange(*this);

    // Up to here moves and resizes run alike; the rest applies a resize. A callback that detached
    // the frame has cleared both conditions.
    if (resizing_ == 0 || !element_) return;
    resizing_ = 0;
    DesignChanged();
    Edges e = outline_;
    if (e.Left > e.Right) std::swap(e.Left, e.Right);
    if (e.Top > e.Bottom) std::swap(e.Top, e.Bottom);
    const int w = e.Right - e.Left, h = e.Bottom - e.Top;
    // An element of 100 by 50 whose right edge goes out by 20 has the outline 5 to 127 by 5 to 57.
    // That makes the frame 130 by 60 and the element 120 by 50, and the last resize brings the
    // frame to 132 by 62, provided the element takes the size and keeps no ratio.
    move(pos() + QPoint(e.Left - kOutlineInset, e.Top - kOutlineInset));
    resize(w + 8, h + 8);
    element_->move(kInset, kInset);
    element_->resize(std::max(0, width() - 10), std::max(0, height() - 10));
    // The outline is the element grown by a pixel on each side, so its ratio is not quite the
    // element's: the element takes its ratio back from the new height, as after every resize.
    ApplyAspectRatio(*element_);
    // The element may refuse a size; the frame follows what it took.
    if (element_->width() != width() - 2 * kInset || element_->height() != height() - 2 * kInset)
        resize(element_->width() + 2 * kInset, element_->height() + 2 * kInset);
    if (MachTransparent) MachTransparent(*this);
}

// Shifts the edges that the held handle moves by the distance from resizeOrigin_, then applies the
// ratio, the grid and the ratio again. It starts from the frame's unchanged size and not from the
// last outline, so rounding does not add up between moves.
TSizer::Edges TSizer::ComputeOutline(QPoint p, bool snapToGrid) const {
    Edges e{kOutlineInset, kOutlineInset, width() - kOutlineInset, height() - kOutlineInset};
    const int dx = p.x() - resizeOrigin_.x(), dy = p.y() - resizeOrigin_.y();
    const Extended r = element_ ? element_->GetAspectRatio() : 0;
    const int f = element_ ? 2 * element_->FrameWidth() : 0;
    const bool vLeads = std::abs(dy) >= std::abs(dx);
    const int n = resizing_;

    // Edges that move with the mouse.
    bool left = false, top = false, right = false, bottom = false;
    switch (n) {
        case 1:
            left = top = true;
            break;
        case 2:
            left = true;
            break;
        case 3:
            left = bottom = true;
            break;
        case 4:
            top = true;
            break;
        case 5:
            bottom = true;
            break;
        case 6:
            right = true;
            break;
        case 7:
            right = top = true;
            break;
        case 8:
            right = bottom = true;
            break;
        default:
            return e;
    }
    if (left) e.Left += dx;
    if (top) e.Top += dy;
    if (right) e.Right += dx;
    if (bottom) e.Bottom += dy;

    // With a ratio, the edge that follows is set from the other axis; `corr` is the frame that
    // the ratio leaves out (none when the snapped outline is recomputed).
    auto follow = [&](int corr) {
        // The ratio holds inside the element's frame: with ratio 2 and corr 4, an outline 54 high
        // becomes (54 - 4) * 2 + 4 = 104 wide.
        auto widthOf = [&] { return RoundToInt(r * (e.Bottom - e.Top - corr)) + corr; };
        auto heightOf = [&] { return RoundToInt((e.Right - e.Left - corr) / r) + corr; };
        // At a corner the axis with the larger mouse distance leads, vertical on a tie, and the
        // opposite corner stays put. A side handle leads with its own axis, and the right or
        // bottom edge follows.
        switch (n) {
            case 1:
                if (vLeads)
                    e.Left = e.Right - widthOf();
                else
                    e.Top = e.Bottom - heightOf();
                break;
            case 2:
                e.Bottom = e.Top + heightOf();
                break;
            case 3:
                if (vLeads)
                    e.Left = e.Right - widthOf();
                else
                    e.Bottom = e.Top + heightOf();
                break;
            case 4:
            case 5:
                e.Right = e.Left + widthOf();
                break;
            case 6:
                e.Bottom = e.Top + heightOf();
                break;
            case 7:
                if (vLeads)
                    e.Right = e.Left + widthOf();
                else
                    e.Top = e.Bottom - heightOf();
                break;
            case 8:
                if (vLeads)
                    e.Right = e.Left + widthOf();
                else
                    e.Bottom = e.Top + heightOf();
                break;
        }
    };
    // This test also keeps heightOf from dividing by zero.
    if (r > 0) {
        follow(f);
        // Only the leading edge of a corner moves with the mouse.
        if (n == 1 || n == 3) (vLeads ? left : (n == 1 ? top : bottom)) = false;
        if (n == 7 || n == 8) (vLeads ? right : (n == 7 ? top : bottom)) = false;
    }

    const int g = GridStep;
    if (snapToGrid && g >= 1) {
        // Snap in the designer's coordinates, so the element's edges land on its grid.
        const int ox = x(), oy = y();
        // The outline lies one pixel outside the element, hence -1 here and +1 on the far side.
        // With the frame at 10 and a grid of 8, a left edge at 17 is 27 in the designer: the
        // element goes to 24 and the outline to 23, which is 13 in the frame.
        if (left) e.Left = ((e.Left + ox) / g) * g - 1 - ox;
        if (top) e.Top = ((e.Top + oy) / g) * g - 1 - oy;
        if (right) e.Right = ((e.Right + ox) / g) * g + 1 - ox;
        if (bottom) e.Bottom = ((e.Bottom + oy) / g) * g + 1 - oy;
        if (r > 0) follow(0);
    }
    return e;
}

void TSizer::DrawOutline(const Edges& e) {
    TDesign* design = Design();
    if (!design) return;
    if (e == Edges{}) {
        design->Outline()->ShowOutline(QRect());
        return;
    }
    // Drawn one pixel inside the outline: it shows the element's new rectangle.
    int l = std::min(e.Left, e.Right), r = std::max(e.Left, e.Right);
    int t = std::min(e.Top, e.Bottom), b = std::max(e.Top, e.Bottom);
    // QRect includes its last pixel, while r and b are exclusive: edges 5 and 107 give columns 6
    // to 105, the 100 of the element. An outline without width gives an empty rectangle and so is
    // hidden.
    const QRect inner(QPoint(l + 1, t + 1), QPoint(r - 2, b - 2));
    design->Outline()->ShowOutline(inner.translated(pos()));
}

void TSizer::mousePressEvent(QMouseEvent* event) {
    HandlerScope scope(handlerDepth_);
    event->accept();
    if (event->button() == Qt::RightButton) return;
    ButtonDown(event->position().toPoint(), event->buttons(), event->modifiers());
}

void TSizer::mouseMoveEvent(QMouseEvent* event) {
    HandlerScope scope(handlerDepth_);
    event->accept();
    MouseMove(event->position().toPoint(), event->buttons(), event->modifiers());
}

void TSizer::mouseReleaseEvent(QMouseEvent* event) {
    HandlerScope scope(handlerDepth_);
    event->accept();
    if (event->button() == Qt::RightButton) return;
    ButtonUp(event->position().toPoint());
}

void TSizer::mouseDoubleClickEvent(QMouseEvent* event) {
    HandlerScope scope(handlerDepth_);
    event->accept();
    if (event->button() != Qt::LeftButton) return;
    if (!detached_ && element_) {
        dblClickDone_ = true;
        // The QPointer turns null if the element is destroyed while its dialog is open, and the
        // steps after the dialog are then skipped.
        QPointer<TFP_Element> element = element_;
        // A cancelled dialog changed nothing.
        if (element->ShowProperties() == mrOk) DesignChanged();
        if (element) {
            ApplyAspectRatio(*element);
            FitElement();
        }
    }
    // The second press of a double-click reaches the button-down handler too, which the mark
    // makes ignore it: no drag starts from a double-click.
    ButtonDown(event->position().toPoint(), event->buttons(), event->modifiers());
}
