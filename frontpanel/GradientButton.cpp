/*
 * Paints a gradient button into an off-screen image and turns mouse, keyboard and shortcut input
 * into clicks. A press of its own clears lowered_ and exchanges the two gradient colours if
 * SwapColors is set; the click or release sets lowered_ again and exchanges them back, so the
 * calls have to stay paired. Setters store a value and request a repaint, and painting reads only
 * the stored state. With BisteKnopf set, input still reaches the mouse callbacks but leaves the
 * look alone, which then follows SetPressed.
 */
#include "frontpanel/GradientButton.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcutEvent>
#include <cmath>
#include <cstdint>

#include "core/services/Language.h"
#include "frontpanel/FP_Element.h"

namespace {
// The number of bands of the straight gradients, of ellipses and of rectangles.
constexpr int kBands = 256;
constexpr int kEllipses = 50;

// Step k of n from `from` to `to`, per channel: start + (k * difference) div n.
QColor Step(TColor from, TColor to, int k, int n) {
    // The division truncates toward zero, so k = 0 gives exactly `from` and k = n exactly `to`:
    // from 200 to 0 with n = 255, step 1 is still 200 and step 2 is 199. n must not be 0.
    const TColor a = ResolveColor(from), b = ResolveColor(to);
    auto channel = [&](int s, int e) { return int(s + (int64_t(k) * (e - s)) / n); };
    return QColor(channel(RedOf(a), RedOf(b)), channel(GreenOf(a), GreenOf(b)),
                  channel(BlueOf(a), BlueOf(b)));
}

// One ring after another, top and left in `top`, bottom and right in `bottom`, the bottom and
// right lines drawn last.
void PaintFrame(QPainter& p, QRect r, int width, const QColor& top, const QColor& bottom) {
    // The size test ends the loop once the rings have used up the rectangle, so a width too large
    // for a shrunken button does no harm.
    for (int i = 0; i < width && r.width() > 0 && r.height() > 0; ++i) {
        p.fillRect(QRect(r.left(), r.top(), 1, r.height()), top);
        // One pixel short, as the top right corner belongs to the right line; the bottom line then
        // takes the bottom left corner from the left one.
        p.fillRect(QRect(r.left(), r.top(), r.width() - 1, 1), top);
        p.fillRect(QRect(r.right(), r.top(), 1, r.height()), bottom);
        p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottom);
        r.adjust(1, 1, -1, -1);
    }
}
}  // namespace

TGradBtn::TGradBtn(QWidget* owner) : QWidget(owner) {
    resize(75, 25);
    // Tab and mouse click both give the focus, which the Enter key needs to reach keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    // Every paint covers the whole control from the off-screen picture: nothing is erased first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TGradBtn::SetColour(TColor& field, TColor c) {
    if (field == c) return;
    field = c;
    update();
}

void TGradBtn::SetBeginColor(TColor c) {
    SetColour(beginColor_, c);
}
void TGradBtn::SetEndColor(TColor c) {
    SetColour(endColor_, c);
}
void TGradBtn::SetTxtHiliteClr(TColor c) {
    SetColour(txtHilite_, c);
}
void TGradBtn::SetTxtShadowClr(TColor c) {
    SetColour(txtShadow_, c);
}
void TGradBtn::SetBtnHiliteClr(TColor c) {
    SetColour(btnHilite_, c);
}
void TGradBtn::SetBtnShadowClr(TColor c) {
    SetColour(btnShadow_, c);
}

void TGradBtn::SetGradientStyle(TGradientStyle s) {
    if (s == gradientStyle_) return;
    gradientStyle_ = s;
    update();
}

void TGradBtn::SetTextStyle(TTextStyle s) {
    if (s == textStyle_) return;
    textStyle_ = s;
    update();
}

void TGradBtn::SetBtnFrameSize(int size) {
    // The limit follows the size at the time of the call: at 75 x 25 it is the smaller of 32 and
    // 7, so 7 is taken and 8 is ignored. A later resize does not check it again.
    if (size > width() / 2 - 5 || size > height() / 2 - 5 || size == frameSize_) return;
    frameSize_ = size;
    update();
}

void TGradBtn::SetCaption(const QString& caption) {
    if (caption == caption_) return;
    caption_ = caption;
    // The old key is released before a new one is grabbed, otherwise the button would keep
    // answering to the former letter. An id of 0 means that no key is held.
    if (shortcutId_ != 0) releaseShortcut(shortcutId_);
    shortcutId_ = 0;
    const QKeySequence mnemonic = QKeySequence::mnemonic(caption_);
    if (!mnemonic.isEmpty()) shortcutId_ = grabShortcut(mnemonic);
    update();
}

QString TGradBtn::ShownText(const QString& caption) {
    return WithoutAccelerators(caption);
}

void TGradBtn::Swap() {
    // The fields themselves are exchanged, so BeginColor() and EndColor() also return the
    // exchanged colours until the next swap.
    std::swap(beginColor_, endColor_);
}

void TGradBtn::SwapIfWanted() {
    if (SwapColors) Swap();
}

void TGradBtn::SetPressed(bool value) {
    if (value != lastPressed_) Swap();
    lastPressed_ = value;
    if (value) {
        SwapIfWanted();
    } else if (!lowered_) {
        SwapIfWanted();
        lowered_ = true;
    }
    update();
    // Assigned last because the branch above tests the previous state; this value also replaces
    // the true set there.
    lowered_ = value;
}

void TGradBtn::Click() {
    // Tells the mouse release that called this that the look has already been restored; without
    // the mark it could be restored twice.
    clickPending_ = true;
    SwapIfWanted();
    lowered_ = true;
    // Shown before the handler runs, which may take a while.
    repaint();
    if (OnClick) OnClick();
}

void TGradBtn::KeyClick() {
    // A click from the keyboard is a whole press and release: it starts from the pressed look,
    // so the click returns the button to rest, and no mouse-up follows to clear the mark.
    if (lowered_) {
        lowered_ = false;
        SwapIfWanted();
    }
    Click();
    clickPending_ = false;
}

void TGradBtn::PaintGradient(QPainter& p) {
    const int w = width(), h = height();
    p.setPen(Qt::NoPen);
    // Lays the begin colour under everything, so pixels that a style leaves out are still defined.
    p.fillRect(rect(), Step(beginColor_, endColor_, 0, 1));
    switch (gradientStyle_) {
        case gsHorizontal:
            for (int k = 0; k < kBands; ++k) {
                // Each band ends where the next begins, so there are no gaps and the last one ends
                // at w. On a narrow button many bands are empty: at w = 75, bands 0 to 2 have no
                // width and band 3 fills column 0.
                const int x0 = (k * w) / kBands, x1 = ((k + 1) * w) / kBands;
                p.fillRect(QRect(x0, 0, x1 - x0, h), Step(beginColor_, endColor_, k, kBands - 1));
            }
            break;
        case gsVertical:
            for (int k = 0; k < kBands; ++k) {
                const int y0 = (k * h) / kBands, y1 = ((k + 1) * h) / kBands;
                p.fillRect(QRect(0, y0, w, y1 - y0), Step(beginColor_, endColor_, k, kBands - 1));
            }
            break;
        case gsElliptic:
            for (int k = 0; k <= kEllipses; ++k) {
                // The ellipses start a third of the size outside each edge and shrink from both
                // sides. The 100 is twice kEllipses, so that they meet in the middle at the last
                // step; the two numbers must change together.
                const int r = ((w + 2 * (w / 3)) * k) / 100, s = ((h + 2 * (h / 3)) * k) / 100;
                const int x1 = -(w / 3) + r, y1 = -(h / 3) + s;
                const int x2 = w + w / 3 - r, y2 = h + h / 3 - s;
                p.setBrush(Step(beginColor_, endColor_, k, kEllipses));
                // Without an outline the filled area is one pixel smaller than the bounds.
                if (x2 - x1 > 1 && y2 - y1 > 1) p.drawEllipse(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
            }
            break;
        case gsRectangle: {
            double u = 0, v = 0;
            const double du = w / 2.0 / 255, dv = h / 2.0 / 255;
            for (int k = 0; k < kBands; ++k) {
                u += du;
                v += dv;
                const int l = int(std::trunc(u)), t = int(std::trunc(v));
                // The 2 makes up for the pixel taken off below and the early first step: at w =
                // 75, step 0 gives l = 0 and r = 76, a full width of 75, and step 255 gives 37 and
                // 39, the single middle column.
                const int r = int(std::trunc(w + 2 - u)), b = int(std::trunc(h + 2 - v));
                if (r - l > 1 && b - t > 1)
                    p.fillRect(QRect(l, t, r - l - 1, b - t - 1),
                               Step(beginColor_, endColor_, k, kBands - 1));
            }
            break;
        }
        case gsVertCenter: {
            const int m = h / 2;
            if (m == 0) break;  // too low for a gradient: the plain fill stays
            // Runs from both edges to the middle inclusive. With h = 25 both lines meet on row 12;
            // with h = 24 the last step repaints rows 11 and 12, so both get the end colour.
            for (int k = 0; k <= m; ++k) {
                const QColor c = Step(beginColor_, endColor_, k, m);
                p.fillRect(QRect(0, k, w, 1), c);
                p.fillRect(QRect(0, h - 1 - k, w, 1), c);
            }
            break;
        }
        case gsHorizCenter: {
            const int m = w / 2;
            // m is the divisor in Step, so a width below 2 has to leave here.
            if (m == 0) break;
            for (int k = 0; k <= m; ++k) {
                const QColor c = Step(beginColor_, endColor_, k, m);
                p.fillRect(QRect(k, 0, 1, h), c);
                p.fillRect(QRect(w - 1 - k, 0, 1, h), c);
            }
            break;
        }
    }
}

void TGradBtn::Render(QImage& image) {
    if (image.size() != size() || image.format() != QImage::Format_RGB32)
        image = QImage(size(), QImage::Format_RGB32);
    // A button without width or height gives a null image, which cannot be painted on.
    if (image.isNull()) return;
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    // A painter on an image does not take over the widget's font, and the text is measured with
    // that font below.
    p.setFont(font());
    PaintGradient(p);

    const QColor shadow = ToQColor(btnShadow_), light = ToQColor(btnHilite_);
    if (lowered_)
        PaintFrame(p, rect(), frameSize_, shadow, light);
    else
        PaintFrame(p, rect(), frameSize_, light, shadow);

    // Measured without the marks but drawn from caption_, since drawText needs the "&" to
    // underline the letter.
    const QString shown = ShownText(caption_);
    const QFontMetrics fm(font());
    const int tw = fm.horizontalAdvance(shown), th = fm.height();
    const int o = lowered_ ? 0 : -1;
    const int x = (width() - tw) / 2 + o, y = (height() - th) / 2 + o;
    auto pass = [&](int px, int py, TColor colour) {
        p.setPen(ToQColor(colour));
        p.drawText(QRect(px, py, tw, th), Qt::AlignCenter | Qt::TextShowMnemonic | Qt::TextDontClip,
                   caption_);
    };
    // The highlight copy goes first, one pixel to the upper left or lower right, so that the
    // caption covers all but its edge.
    if (textStyle_ == tsRaised) pass(x - 1, y - 1, txtHilite_);
    if (textStyle_ == tsInset) pass(x + 1, y + 1, txtHilite_);
    pass(x, y, FontColor);

    if (ShowFocus && hasFocus()) {
        QPen dotted(Qt::black);
        dotted.setStyle(Qt::DotLine);
        p.setPen(dotted);
        // The elliptic gradient leaves its last brush set, which would fill the focus rectangle.
        p.setBrush(Qt::NoBrush);
        // drawRect covers one pixel more than the rectangle's size, hence -3 against 2: two pixels
        // stay free on every side.
        p.drawRect(rect().adjusted(2, 2, -3, -3));
    }
}

void TGradBtn::paintEvent(QPaintEvent*) {
    Render(buffer_);
    QPainter p(this);
    p.drawImage(0, 0, buffer_);
    // An element covered by the button still shows that it has the focus.
    if (parentWidget() && parentWidget()->hasFocus()) TFP_Element::DrawFocusMark(p);
}

bool TGradBtn::event(QEvent* event) {
    if (event->type() == QEvent::Shortcut) {
        auto* shortcut = static_cast<QShortcutEvent*>(event);
        if (shortcut->shortcutId() == shortcutId_) {
            if (isEnabled() && !BisteKnopf) KeyClick();
            // The shortcut counts as handled even when the button is disabled or owner-driven and
            // nothing is clicked.
            return true;
        }
    }
    return QWidget::event(event);
}

void TGradBtn::mousePressEvent(QMouseEvent* event) {
    const Qt::MouseButton button = event->button();
    if (!BisteKnopf && button == Qt::LeftButton) {
        pressedInside_ = true;
        if (lowered_) {
            lowered_ = false;
            SwapIfWanted();
            update();
        }
    }
    if (OnMouseDown) OnMouseDown(button, event->modifiers(), event->position().toPoint());
}

void TGradBtn::mouseReleaseEvent(QMouseEvent* event) {
    const Qt::MouseButton button = event->button();
    if (!BisteKnopf) {
        // A release outside the button makes no click; the branch below then only restores the
        // resting look.
        if (button == Qt::LeftButton && pressedInside_ && rect().contains(event->position().toPoint()))
            Click();
        if (button == Qt::LeftButton) pressedInside_ = false;
        // After a click the look is already back, so only the mark is cleared.
        if (clickPending_) {
            clickPending_ = false;
        } else if (!lowered_) {
            SwapIfWanted();
            lowered_ = true;
            update();
        }
    }
    if (OnMouseUp) OnMouseUp(button, event->modifiers(), event->position().toPoint());
}

void TGradBtn::mouseDoubleClickEvent(QMouseEvent* event) {
    if (OnDblClick) OnDblClick();
    // The second press of a double-click presses the button again but clicks it no more.
    mousePressEvent(event);
    // With the mark cleared, the release that follows skips Click and just restores the look.
    pressedInside_ = false;
}

void TGradBtn::mouseMoveEvent(QMouseEvent* event) {
    if (OnMouseMove) OnMouseMove(event->modifiers(), event->position().toPoint());
}

void TGradBtn::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !BisteKnopf) {
        KeyClick();
        return;
    }
    // Other keys, and Enter on an owner-driven button, get the default handling, which lets them
    // travel on to the parent.
    QWidget::keyPressEvent(event);
}

void TGradBtn::focusInEvent(QFocusEvent* event) {
    update();
    QWidget::focusInEvent(event);
}

void TGradBtn::focusOutEvent(QFocusEvent* event) {
    update();
    QWidget::focusOutEvent(event);
}

void TGradBtn::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::FontChange) update();
    QWidget::changeEvent(event);
}
