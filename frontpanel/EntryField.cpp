/*
 * Runs a one-line edit with an accept button inside an element's frame and decides when typed text
 * counts as entered. Return, Enter, the button and the loss of focus all end in the subclass's
 * Apply(), while typing only switches the edit's colours. The edit's events pass through this
 * element's filter before the edit sees them. Size and colours go through paired write and read
 * helpers, which have to keep the same field order.
 */
#include "frontpanel/EntryField.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QToolButton>
#include <algorithm>

#include "core/stream/ValueStream.h"
#include "frontpanel/Drawing.h"
#include "frontpanel/Hotkey.h"

namespace {

constexpr int kHotkeyCount = 5;
constexpr int kButtonWidth = 17;

// The accept glyph: a return arrow, drawn here rather than taken from a picture.
QIcon ReturnGlyph() {
    QPixmap pm(12, 12);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath stem;
    stem.moveTo(10, 1.5);
    stem.lineTo(10, 7.5);
    stem.lineTo(2.5, 7.5);
    p.drawPath(stem);
    p.setBrush(Qt::black);
    // The stem ends at x 2.5, inside this triangle with its tip at x 1, so the line's end does not
    // show.
    const QPointF head[] = {{1, 7.5}, {5, 4.5}, {5, 10.5}};
    p.drawPolygon(head, 3);
    return QIcon(pm);
}

void SetLook(QLineEdit& edit, TColor background, TColor text) {
    edit.setStyleSheet(QStringLiteral("QLineEdit { border: none; background: %1; color: %2; }")
                           .arg(ToQColor(background).name(), ToQColor(text).name()));
}

}  // namespace

TEntryElement::TEntryElement(QWidget* owner, const QString& hint, const QStringList& actions)
    : TFP_Element(owner), edit_(new QLineEdit(this)), accept_(new QToolButton(this)) {
    BevelOuter = bvLowered;
    BevelWidth = 2;
    HintergrundFarbe = 0;
    edit_->setFont(QFont(DrawingFamily(QStringLiteral("Arial"))));
    edit_->setFrame(false);
    edit_->installEventFilter(this);
    accept_->setIcon(ReturnGlyph());
    // A click on the button leaves the focus in the edit. Otherwise the focus change would apply
    // the entry and the click would apply it a second time.
    accept_->setFocusPolicy(Qt::NoFocus);
    accept_->setAutoRaise(false);
    connect(accept_, &QToolButton::clicked, this, [this] { Apply(); });
    // The editing look: black on white until the entry is applied.
    connect(edit_, &QLineEdit::textEdited, this, [this] { SetLook(*edit_, 0xFFFFFF, 0); });
    Hint = hint;
    // ActionIndex is read at the key press, so a changed assignment counts from the next press on.
    CreateHotkeys(kHotkeyCount, [this](THotkey& h) { HotkeyPress(h.ActionIndex); });
    HotkeyActions = std::make_unique<QStringList>(actions);
}

void TEntryElement::Fire() {
    if (OnSetWert) OnSetWert();
}

void TEntryElement::NormalLook() {
    SetLook(*edit_, HintergrundFarbe, TextColour);
}

// The base class returns early when the colour is unchanged; the edit is restyled even then, which
// also picks up a new TextColour.
void TEntryElement::SetHintergrundFarbe(TColor colour) {
    TFP_Element::SetHintergrundFarbe(colour);
    NormalLook();
}

bool TEntryElement::eventFilter(QObject* watched, QEvent* event) {
    if (watched != edit_) return TFP_Element::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::KeyPress: {
            // Return is taken from the key itself: the edit's own "editing finished" would also
            // come with every focus change.
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                Apply();
                // Consumed, so the edit does not handle Return itself as well.
                return true;
            }
            KeyTyped();
            break;
        }
        case QEvent::FocusIn:
            edit_->deselect();
            break;
        case QEvent::FocusOut:
            // Applies even when the text was not changed. The event then goes on, as the edit
            // needs it too.
            Apply();
            break;
        case QEvent::MouseButtonDblClick:
            ElementDblClick();
            return true;
        default:
            break;
    }
    return TFP_Element::eventFilter(watched, event);
}

void TEntryElement::resizeEvent(QResizeEvent* event) {
    TFP_Element::resizeEvent(event);
    // The edit fills the frame left of the button; its font is one pixel less than its height.
    const int fw = FrameWidth();
    const int h = std::max(0, height() - 2 * fw);
    // In a narrow element the button shrinks first and the edit gets what is left. With width 100
    // and a frame of 2, the button takes 17 pixels from x 81 and the edit 79 from x 2.
    const int bw = std::min(kButtonWidth, std::max(0, width() - 2 * fw));
    accept_->setGeometry(width() - fw - bw, fw, bw, h);
    edit_->setGeometry(fw, fw, std::max(0, width() - 2 * fw - bw), h);
    QFont font = edit_->font();
    // Qt accepts only pixel sizes above 0, hence the lower bound for a very flat element.
    font.setPixelSize(std::max(1, h - 1));
    edit_->setFont(font);
}

void TEntryElement::WriteSize(ValueWriter& w) const {
    w.WriteInteger(width());
    w.WriteInteger(height());
}

void TEntryElement::WriteColours(ValueWriter& w) const {
    w.WriteRawInt32(int32_t(HintergrundFarbe));
    w.WriteRawInt32(int32_t(TextColour));
}

// Only returns the stored size; resizing is left to the caller.
QSize TEntryElement::ReadSize(ValueReader& r) const {
    const int w = r.ReadInteger();
    const int h = r.ReadInteger();
    return {w, h};
}

// The edit keeps its old colours until NormalLook() runs.
void TEntryElement::ReadColours(ValueReader& r) {
    // Stored directly, not through the write accessor.
    HintergrundFarbe = TColor(r.ReadRawInt32());
    TextColour = TColor(r.ReadRawInt32());
}
