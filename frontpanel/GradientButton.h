#pragma once
// A button that paints itself as a two-colour gradient inside a bevelled frame, with its caption
// drawn plain, raised or inset. The switch element uses it as its button look and its dialog as a
// preview; with BisteKnopf set it ignores its own presses and shows only the state its owner sets.
#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>

#include "core/services/Colors.h"

enum TGradientStyle { gsHorizontal, gsVertical, gsElliptic, gsRectangle, gsVertCenter, gsHorizCenter };
enum TTextStyle { tsNormal, tsRaised, tsInset };

class TGradBtn : public QWidget {
    Q_OBJECT

public:
    explicit TGradBtn(QWidget* owner = nullptr);

    TColor BeginColor() const { return beginColor_; }
    void SetBeginColor(TColor c);
    TColor EndColor() const { return endColor_; }
    void SetEndColor(TColor c);
    TGradientStyle GradientStyle() const { return gradientStyle_; }
    void SetGradientStyle(TGradientStyle s);
    TTextStyle TextStyle() const { return textStyle_; }
    void SetTextStyle(TTextStyle s);
    TColor TxtHiliteClr() const { return txtHilite_; }
    void SetTxtHiliteClr(TColor c);
    TColor TxtShadowClr() const { return txtShadow_; }
    void SetTxtShadowClr(TColor c);
    TColor BtnHiliteClr() const { return btnHilite_; }
    void SetBtnHiliteClr(TColor c);
    TColor BtnShadowClr() const { return btnShadow_; }
    void SetBtnShadowClr(TColor c);
    // Taken only when at most W div 2 - 5 and at most H div 2 - 5; otherwise the old value stays.
    int BtnFrameSize() const { return frameSize_; }
    void SetBtnFrameSize(int size);
    // Exchange the gradient colours while a press is held.
    bool SwapColors = true;
    // A focus rectangle while focused.
    bool ShowFocus = false;
    // Owner-driven: the button's own presses and clicks change nothing and fire no OnClick.
    bool BisteKnopf = false;

    // Caption colour (the caption font's colour).
    TColor FontColor = 0;

    // May contain "&" accelerators; "&&" is a plain "&".
    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    // The caption without accelerator marks, as measured for placing it.
    static QString ShownText(const QString& caption);

    // The frame is drawn lowered (caption in place) or raised (caption one pixel up and left).
    bool Lowered() const { return lowered_; }

    // The owner's way to show its state.
    void SetPressed(bool value);

    std::function<void()> OnClick;
    std::function<void()> OnDblClick;
    std::function<void(Qt::MouseButton, Qt::KeyboardModifiers, QPoint)> OnMouseDown;
    std::function<void(Qt::MouseButton, Qt::KeyboardModifiers, QPoint)> OnMouseUp;
    std::function<void(Qt::KeyboardModifiers, QPoint)> OnMouseMove;

    // Paints the whole button into `image` (sized to the button), as every paint does.
    void Render(QImage& image);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void SwapIfWanted();
    void Swap();
    void Click();
    void KeyClick();
    void PaintGradient(QPainter& p);
    void SetColour(TColor& field, TColor c);

    TColor beginColor_ = 0x800000;
    TColor endColor_ = 0xFFFF00;
    TGradientStyle gradientStyle_ = gsVertCenter;
    TTextStyle textStyle_ = tsRaised;
    TColor txtHilite_ = clBtnHighlight;
    TColor txtShadow_ = clBtnShadow;
    TColor btnHilite_ = clBtnHighlight;
    TColor btnShadow_ = clBtnShadow;
    int frameSize_ = 1;
    QString caption_;
    bool lowered_ = true;
    bool lastPressed_ = false;
    bool clickPending_ = false;
    bool pressedInside_ = false;  // a left press began on the button
    int shortcutId_ = 0;
    QImage buffer_;
};
