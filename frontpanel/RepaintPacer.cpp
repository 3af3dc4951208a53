#include "frontpanel/RepaintPacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace {
// A screen that tells no rate of its own is taken as one of 60 frames a second; no rate above
// 240 is believed.
constexpr qreal kDefaultFrameRate = 60;
constexpr qreal kHighestFrameRate = 240;
}  // namespace

RepaintPacer::RepaintPacer(QWidget& window) : window_(window) {
    frame_.setSingleShot(true);
    frame_.setTimerType(Qt::PreciseTimer);
    connect(&frame_, &QTimer::timeout, this, [this] { PaintNow(); });
    clock_.start();
    window_.installEventFilter(this);
}

RepaintPacer::~RepaintPacer() {
    window_.removeEventFilter(this);
}

void RepaintPacer::SetActive(bool active) {
    active_ = active;
    // A paint that waits for its frame is not lost when the pacing ends.
    if (!active && frame_.isActive()) {
        frame_.stop();
        PaintNow();
    }
}

qint64 RepaintPacer::FrameNs() const {
    qreal rate = window_.screen() ? window_.screen()->refreshRate() : 0;
    if (!(rate >= 1)) rate = kDefaultFrameRate;
    return qint64(1e9 / std::min(rate, kHighestFrameRate));
}

void RepaintPacer::PaintNow() {
    lastPaint_ = clock_.nsecsElapsed();
    passing_ = true;
    // The request the window's backing store waits for: it paints everything marked since.
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(&window_, &request);
    passing_ = false;
}

bool RepaintPacer::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &window_ || event->type() != QEvent::UpdateRequest) return false;
    if (passing_) {
        ++paints_;
        return false;
    }
    if (!active_) {
        ++paints_;
        lastPaint_ = clock_.nsecsElapsed();
        return false;
    }
    const qint64 now = clock_.nsecsElapsed(), frame = FrameNs();
    if (now - lastPaint_ >= frame && !frame_.isActive()) {
        ++paints_;
        lastPaint_ = now;
        return false;
    }
    // Marked as to be painted, the window asks for no other paint until this one is done: the
    // frame's timer does it.
    if (!frame_.isActive())
        frame_.start(int(std::max<qint64>(1, (lastPaint_ + frame - now + 999'999) / 1'000'000)));
    return true;
}
