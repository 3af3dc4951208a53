#pragma once
// Paces the repaints of a window to its screen's frame rate while it is active: an element that
// changes in every step (and repaints at once, as an LED does) would otherwise have the window
// painted and sent to the display after every few steps, which costs the run most of its rate,
// and shows nothing a screen could show. A paint asked for within a frame of the last one waits
// for the next frame; what changed meanwhile is painted then, at once.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QWidget;

class RepaintPacer : public QObject {
public:
    // Paces `window` (a top-level widget) while active.
    explicit RepaintPacer(QWidget& window);
    ~RepaintPacer() override;

    void SetActive(bool active);
    bool Active() const { return active_; }
    // Paints of the window let through since it was made.
    int Paints() const { return paints_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    qint64 FrameNs() const;
    // Lets the waiting paint through now.
    void PaintNow();

    QWidget& window_;
    QTimer frame_;
    QElapsedTimer clock_;
    qint64 lastPaint_ = 0;
    bool active_ = false;
    bool passing_ = false;
    int paints_ = 0;
};
