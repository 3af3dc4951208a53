/*
 * Keeps an instrument window either docked inside the frame of its panel element or floating as a
 * tool window, and lets the mouse switch between the two. Docking installs an event filter on the
 * window and its handle, which turns a drag or a close request into calls of the float and dock
 * functions. No flag records the state: it is read from the window's type and parent, so
 * reparenting the window changes it. The remaining helpers bound stored rectangles, step through
 * combo boxes and colour panels.
 */
#include "instruments/InstrumentHost.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QMouseEvent>
#include <QPointer>
#include <algorithm>

#include "frontpanel/FP_Element.h"

namespace {

// Watches the tool column of a hosted window for the drags that float and dock it, and the
// floating window for close requests. Lives as long as its element.
class HostedWindowDrag : public QObject {
public:
    // DockHostedWindow finds an earlier watcher by this object name and deletes it, so both places
    // must use the same text.
    HostedWindowDrag(TFP_Element& host, QWidget& window, QWidget& handle, bool closeDocks)
        : QObject(&host), host_(&host), window_(&window), handle_(&handle), closeDocks_(closeDocks) {
        setObjectName(QStringLiteral("HostedWindowDrag"));
        handle.installEventFilter(this);
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The guarded pointers turn null when their widget is destroyed; from then on events pass
        // through untouched.
        if (!host_ || !window_ || !handle_) return false;
        if (watched == window_ && event->type() == QEvent::Close) {
            // A docked window, or one without closeDocks, receives the close event itself.
            if (!closeDocks_ || !HostedWindowFloats(*host_, *window_)) return false;
            event->ignore();
            DockHostedWindowBack(*host_, *window_);
            return true;
        }
        if (watched != handle_) return false;
        switch (event->type()) {
            case QEvent::MouseButtonPress: {
                auto* e = static_cast<QMouseEvent*>(event);
                if (e->button() != Qt::LeftButton) return false;
                const QPoint at = e->globalPosition().toPoint();
                pressed_ = true;
                pressAt_ = at;
                // The cursor keeps its place on the window while the window follows it.
                const bool floats = HostedWindowFloats(*host_, *window_);
                // A floating window is placed by pos(), which move() sets; a docked one has a
                // position relative to its parent and must be mapped to global. A press at (510,
                // 300) on a window at (400, 200) gives the offset (110, 100), so a cursor at (530,
                // 310) moves the window to (420, 210).
                offset_ = at - (floats ? window_->pos() : window_->mapToGlobal(QPoint()));
                return false;
            }
            case QEvent::MouseMove: {
                auto* e = static_cast<QMouseEvent*>(event);
                if (!pressed_ || !(e->buttons() & Qt::LeftButton)) return false;
                const QPoint at = e->globalPosition().toPoint();
                if (!moving_) {
                    // Below the platform's drag distance the press still counts as a click and the
                    // window stays put.
                    if ((at - pressAt_).manhattanLength() < QApplication::startDragDistance()) return false;
                    moving_ = true;
                    if (!HostedWindowFloats(*host_, *window_))
                        FloatHostedWindow(*host_, *window_, at - offset_);
                    // The window may have left the native window that holds the press.
                    handle_->grabMouse();
                }
                window_->move(at - offset_);
                return true;
            }
            case QEvent::MouseButtonRelease: {
                auto* e = static_cast<QMouseEvent*>(event);
                if (e->button() != Qt::LeftButton) return false;
                pressed_ = false;
                if (!moving_) return false;
                moving_ = false;
                if (QWidget::mouseGrabber() == handle_) handle_->releaseMouse();
                const QPoint at = e->globalPosition().toPoint();
                if (host_->isVisible() && host_->rect().contains(host_->mapFromGlobal(at)))
                    DockHostedWindowBack(*host_, *window_);
                return true;
            }
            default:
                return false;
        }
    }

private:
    QPointer<TFP_Element> host_;
    QPointer<QWidget> window_, handle_;
    bool closeDocks_;
    bool pressed_ = false, moving_ = false;
    QPoint pressAt_, offset_;
};

}  // namespace

void DockHostedWindow(TFP_Element& host, QWidget& window, QWidget* handle, bool closeDocks) {
    window.setParent(&host);
    FitHostedWindow(host, window);
    window.show();
    // One watcher per element: a window docked anew replaces the last one's.
    for (QObject* old :
         host.findChildren<QObject*>(QStringLiteral("HostedWindowDrag"), Qt::FindDirectChildrenOnly))
        delete old;
    // Without a handle there is no watcher, so the window cannot be dragged out and closeDocks has
    // no effect.
    if (handle) new HostedWindowDrag(host, window, *handle, closeDocks);
}

void FitHostedWindow(TFP_Element& host, QWidget& window) {
    if (!HostedWindowFloats(host, window)) window.setGeometry(HostedWindowRect(host));
}

bool HostedWindowFloats(const TFP_Element& host, const QWidget& window) {
    // The parent alone does not decide: if the host is itself the top-level window, it is also the
    // parent of the floating tool window.
    return window.isWindow() || window.parentWidget() != &host;
}

void FloatHostedWindow(TFP_Element& host, QWidget& window, QPoint topLeft) {
    // Reparenting hides the widget and may change its geometry, so the size is taken before and
    // set again afterwards, and show() comes last.
    const QSize size = window.size();
    // A tool window of the element's window: it stays above the panel and goes with it.
    window.setParent(host.window(), Qt::Tool);
    window.resize(size);
    window.move(topLeft);
    window.show();
}

void DockHostedWindowBack(TFP_Element& host, QWidget& window) {
    // Qt::Widget drops the tool window type before FitHostedWindow asks for it; a window that
    // still floats would not be fitted.
    window.setParent(&host, Qt::Widget);
    FitHostedWindow(host, window);
    window.show();
}

QRect HostedWindowRect(const TFP_Element& host) {
    // A host of 300 x 200 with a frame of 2 gives (2, 2, 296, 196); a host smaller than its frame
    // gives an empty size, not a negative one.
    const int f = host.FrameWidth();
    return {f, f, std::max(0, host.width() - 2 * f), std::max(0, host.height() - 2 * f)};
}

QRect StoredWindowRect(int left, int top, int width, int height) {
    constexpr int kMaxSize = 8192, kMaxPlace = 2 * kMaxSize;
    return {std::clamp(left, -kMaxPlace, kMaxPlace), std::clamp(top, -kMaxPlace, kMaxPlace),
            std::clamp(width, 0, kMaxSize), std::clamp(height, 0, kMaxSize)};
}

QRect WindowBounds(const QWidget& window, const TFP_Element* host) {
    return host && !HostedWindowFloats(*host, window) ? HostedWindowRect(*host) : window.geometry();
}

void StepWithin(QComboBox& combo, int delta) {
    // With nothing selected the index is -1, so a step of +1 picks the first entry; an empty list
    // stays as it is.
    const int i = combo.currentIndex() + delta;
    if (i >= 0 && i < combo.count()) combo.setCurrentIndex(i);
}

void StepAround(QComboBox& combo) {
    const int next = combo.currentIndex() + 1;
    combo.setCurrentIndex(next >= combo.count() ? 0 : next);
}

void FillPanel(QWidget* panel, TColor colour) {
    QPalette p = panel->palette();
    p.setColor(QPalette::Window, ToQColor(colour));
    panel->setPalette(p);
    // A child widget does not paint its own palette background unless this is set.
    panel->setAutoFillBackground(true);
}
