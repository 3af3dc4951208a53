/*
 * Turns the scroll bar actions and key events of a scroll area into callbacks, which are skipped
 * when unset. Action maps a bar's step to a scroll code and reports it through OnScroll, or in
 * zoom mode cancels the step and leaves a zoom request for EndOfScroll to deliver. Key presses go
 * through event, where the owner can claim the special ones, and otherwise on to keyPressEvent.
 */
#include "app/dialogs/ScrollBoxEx.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTimer>

namespace {

int CodeOf(int action) {
    switch (action) {
        case QAbstractSlider::SliderSingleStepSub:
            return TScrollBoxEx::LineUp;
        case QAbstractSlider::SliderSingleStepAdd:
            return TScrollBoxEx::LineDown;
        case QAbstractSlider::SliderPageStepSub:
            return TScrollBoxEx::PageUp;
        case QAbstractSlider::SliderPageStepAdd:
            return TScrollBoxEx::PageDown;
        case QAbstractSlider::SliderToMinimum:
            return TScrollBoxEx::Top;
        case QAbstractSlider::SliderToMaximum:
            return TScrollBoxEx::Bottom;
        default:
            return TScrollBoxEx::ThumbTrack;
    }
}

bool IsSpecialKey(int key) {
    switch (key) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            return true;
        default:
            return false;
    }
}

}  // namespace

TScrollBoxEx::TScrollBoxEx(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    for (bool horz : {false, true}) {
        QScrollBar* bar = horz ? horizontalScrollBar() : verticalScrollBar();
        connect(bar, &QScrollBar::actionTriggered, this, [this, horz](int action) { Action(action, horz); });
        connect(bar, &QScrollBar::sliderReleased, this, [this, horz] {
            if (OnScroll) OnScroll(*this, ThumbPosition, horz);
            EndOfScroll(horz);
        });
    }
}

void TScrollBoxEx::SetSmoothScrolling(bool on) {
    smooth_ = on;
    horizontalScrollBar()->setTracking(on);
    verticalScrollBar()->setTracking(on);
}

void TScrollBoxEx::Action(int action, bool horz) {
    QScrollBar* bar = horz ? horizontalScrollBar() : verticalScrollBar();
    const int code = CodeOf(action);
    const bool leftDown = QGuiApplication::mouseButtons() & Qt::LeftButton;
    if (WillsteZoom && !leftDown) {
        if (code == LineUp || code == PageUp) pendingZoom_ = 1;
        if (code == LineDown || code == PageDown) pendingZoom_ = 2;
        // At this signal the bar has moved its slider position but not yet its value, so setting
        // the position back cancels the step: from value 40 a step of 20 gives position 60, which
        // returns to 40.
        bar->setSliderPosition(bar->value());  // nothing scrolls in zoom mode
        // Keyboard and wheel steps end at once; there is no separate end of scrolling.
        EndOfScroll(horz);
        return;
    }
    // Report after the bar has taken the new position.
    QTimer::singleShot(0, this, [this, code, horz] {
        // With this as the timer's context, the call is dropped if the box is destroyed first.
        if (OnScroll) OnScroll(*this, code, horz);
    });
}

void TScrollBoxEx::EndOfScroll(bool) {
    // Cleared before the callbacks run, so a request is delivered once and a callback that scrolls
    // again starts with none pending.
    const int pending = pendingZoom_;
    pendingZoom_ = 0;
    if (pending == 2 && OnZoomDown) OnZoomDown(*this);
    if (pending == 1 && OnZoomUp) OnZoomUp(*this);
}

// Special keys are caught here because the base class uses Tab and Backtab to move the focus
// before keyPressEvent would see them. A claimed key returns early, so OnKeyDown gets it once.
bool TScrollBoxEx::event(QEvent* e) {
    if (e->type() == QEvent::KeyPress && OnWantSpecialKey) {
        auto* key = static_cast<QKeyEvent*>(e);
        if (IsSpecialKey(key->key())) {
            bool wanted = false;
            OnWantSpecialKey(*this, key->key(), wanted);
            if (wanted) {
                // Taken here instead of moving the focus or scrolling.
                if (OnKeyDown) OnKeyDown(*this, *key);
                return true;
            }
        }
    }
    return QScrollArea::event(e);
}

void TScrollBoxEx::keyPressEvent(QKeyEvent* e) {
    if (OnKeyDown) OnKeyDown(*this, *e);
    if (OnKeyPress && !e->text().isEmpty()) OnKeyPress(*this, e->text());
    QScrollArea::keyPressEvent(e);
}

// Releases are not filtered, so a special key claimed at its press still reports its release here
// while the box has the focus.
void TScrollBoxEx::keyReleaseEvent(QKeyEvent* e) {
    if (OnKeyUp) OnKeyUp(*this, *e);
    QScrollArea::keyReleaseEvent(e);
}
