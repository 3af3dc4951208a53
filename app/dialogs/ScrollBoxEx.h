#pragma once
// TScrollBoxEx: a scroll area that reports its scrolling, asks its owner whether it wants
// special keys (arrows, Tab), and can turn its scroll bars into zoom buttons. The sheet area,
// the library panel and the property dialog's row box are built on it.
#include <QScrollArea>
#include <functional>

class QKeyEvent;

class TScrollBoxEx : public QScrollArea {
    Q_OBJECT
public:
    // Scroll codes as OnScroll reports them.
    enum ScrollCode {
        LineUp = 0,
        LineDown = 1,
        PageUp = 2,
        PageDown = 3,
        ThumbPosition = 4,
        ThumbTrack = 5,
        Top = 6,
        Bottom = 7,
        EndScroll = 8
    };

    explicit TScrollBoxEx(QWidget* parent = nullptr);

    // While a thumb is dragged the content follows it at once (default on).
    void SetSmoothScrolling(bool on);
    bool SmoothScrolling() const { return smooth_; }
    // The bars' line and page steps become zoom requests (when the left button is not held),
    // and nothing scrolls for them.
    bool WillsteZoom = false;

    std::function<void(TScrollBoxEx&, int code, bool horz)> OnScroll;
    std::function<void(TScrollBoxEx&, int key, bool& wanted)> OnWantSpecialKey;
    std::function<void(TScrollBoxEx&)> OnZoomUp, OnZoomDown;
    std::function<void(TScrollBoxEx&, QKeyEvent&)> OnKeyDown, OnKeyUp;
    std::function<void(TScrollBoxEx&, const QString& text)> OnKeyPress;

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;

private:
    void Action(int action, bool horz);
    void EndOfScroll(bool horz);

    bool smooth_ = true;
    int pendingZoom_ = 0;  // 0 none, 1 up, 2 down
};
