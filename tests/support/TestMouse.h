#pragma once
// A mouse that reaches a widget through its window, as the platform's events do: Qt routes each
// press to the widget under the point, keeps the press with it (or with a widget that grabbed
// the mouse) until the release, and makes a double-click of two presses close in time.
#include <QCoreApplication>
#include <QPoint>
#include <QWidget>
#include <QWindow>

// Feeds a mouse event to a window as the platform would.
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global,
                                      Qt::MouseButtons state, Qt::MouseButton button, QEvent::Type type,
                                      Qt::KeyboardModifiers mods, int timestamp);

class TestMouse {
public:
    explicit TestMouse(QWidget* top) : top_(top) {}

    void Press(QPoint p, Qt::KeyboardModifiers mods = {}, Qt::MouseButton b = Qt::LeftButton) {
        buttons_ |= b;
        Send(p, b, QEvent::MouseButtonPress, mods);
    }
    void Move(QPoint p, Qt::KeyboardModifiers mods = {}) { Send(p, Qt::NoButton, QEvent::MouseMove, mods); }
    void Release(QPoint p, Qt::KeyboardModifiers mods = {}, Qt::MouseButton b = Qt::LeftButton) {
        buttons_ &= ~b;
        Send(p, b, QEvent::MouseButtonRelease, mods);
    }
    void Click(QPoint p, Qt::KeyboardModifiers mods = {}) {
        Press(p, mods);
        Release(p, mods);
    }
    // Pressed at `from`, moved to `to` in one step, released there.
    void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers mods = {}) {
        Press(from, mods);
        Move(to, mods);
        Release(to, mods);
    }
    void DoubleClick(QPoint p) {
        Press(p);
        stepMs_ = 5;
        Release(p);
        Press(p);
        Release(p);
        stepMs_ = kApart;
    }

private:
    // Far enough apart that two presses never make a double-click by accident.
    static constexpr int kApart = 10000;

    void Send(QPoint p, Qt::MouseButton b, QEvent::Type type, Qt::KeyboardModifiers mods) {
        timestamp_ += stepMs_;
        QWindow* window = top_->windowHandle();
        qt_handleMouseEvent(window, p, top_->mapToGlobal(p), buttons_, b, type, mods, timestamp_);
        QCoreApplication::processEvents();
    }

    QWidget* top_;
    Qt::MouseButtons buttons_;
    int timestamp_ = 1000;
    int stepMs_ = kApart;
};
