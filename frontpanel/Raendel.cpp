/*
 * Turns operator input on a knurled wheel into a queue of notches and plays that queue out as
 * clock pulses on the sheet. Drag, mouse wheel, keys and hotkeys all end in StepUp or StepDown,
 * which append to Queue and shift the knurl's phase. In the simulation step, Calculate raises the
 * clock for the notch at the front and removes that notch when it lowers the clock again, so quick
 * turning only lengthens the queue. A child widget over the inner area receives the mouse and
 * hands it to the element, which holds the drag state.
 */
#include "frontpanel/Raendel.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>

#include "core/services/Gradient.h"
#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/Drawing.h"
#include "frontpanel/ElementRegistry.h"
#include "frontpanel/Hotkey.h"
#include "frontpanel/OperatorOutputs.h"

namespace {

constexpr int kHotkeyCount = 10;
// Compared with PanelKey::Key in keyPressEvent; these are Windows virtual key numbers, not Qt::Key
// values.
constexpr uint16_t vkPageUp = 33, vkPageDown = 34, vkEnd = 35, vkHome = 36;
// Steps "|CLK" stays at a level after each change.
constexpr int kPulseHold = 5;

}  // namespace

// ---------------------------------------------------------------- knurl

TFPRaendel::TKnopf::TKnopf(TFPRaendel* wheel) : QWidget(wheel), wheel_(wheel) {
    setCursor(Qt::PointingHandCursor);
}

void TFPRaendel::TKnopf::paintEvent(QPaintEvent*) {
    Spacing = 4;
    QPainter p(this);
    p.setPen(QPen(ToQColor(KnurlColour), 0));
    if (wheel_->Horizontal) {
        // One line more than fits is tried, so the far edge stays covered at each phase: width 14
        // with phase 3 gives x = 3, 7, 11 and 15, the last of which is clipped.
        for (int k = 0; k <= width() / 4; ++k) {
            const int x = 4 * k + Phase;
            p.drawLine(x, 0, x, height() - 1);
        }
    } else {
        for (int k = 0; k <= height() / 4; ++k) {
            const int y = 4 * k + Phase;
            p.drawLine(0, y, width() - 1, y);
        }
    }
}

// Accepted events stop here; otherwise Qt would offer them to the parent element as well.
void TFPRaendel::TKnopf::mousePressEvent(QMouseEvent* e) {
    e->accept();
    wheel_->KnobDown(e->button(), e->position().toPoint());
}

void TFPRaendel::TKnopf::mouseMoveEvent(QMouseEvent* e) {
    e->accept();
    wheel_->KnobMove(e->position().toPoint());
}

void TFPRaendel::TKnopf::mouseReleaseEvent(QMouseEvent* e) {
    e->accept();
    wheel_->KnobUp(e->button());
}

// Qt sends this in place of the second press, so KnobDown does not run and the release that
// follows finds no drag to end.
void TFPRaendel::TKnopf::mouseDoubleClickEvent(QMouseEvent* e) {
    e->accept();
    wheel_->ElementDblClick();
}

// ---------------------------------------------------------------- element

TFPRaendel::TFPRaendel(QWidget* owner) : TFP_Element(owner) {
    BevelOuter = bvLowered;
    BevelInner = bvNone;
    BevelWidth = 1;
    BorderWidth = 1;
    FrameColorFollowsPanel = false;
    Color = 0x000000;
    BackgroundFollowsPanel = false;
    HintergrundFarbe = 0x808080;
    knob_ = new TKnopf(this);
    resize(16, 32);
    // A hidden widget gets its resize event only when it is shown, so the knob is placed
    // explicitly.
    PlaceKnob();
    Hint = tr3("Einstellrad", "Thumbwheel", "Molette");
    CreateHotkeys(kHotkeyCount, [this](THotkey& h) { HotkeyPress(h.ActionIndex); });
    // The order must match enum Action, because HotkeyPress compares the chosen index with actInc
    // (1) and actDec (2).
    HotkeyActions = std::make_unique<QStringList>(
        QStringList{QStringLiteral(" ---"), QStringLiteral("= INC"), QStringLiteral("= DEC")});
}

void TFPRaendel::PlaceKnob() {
    const int fw = FrameWidth();
    // The clamp keeps the size from going negative when the frame is wider than the element.
    knob_->setGeometry(fw, fw, std::max(0, width() - 2 * fw), std::max(0, height() - 2 * fw));
}

void TFPRaendel::resizeEvent(QResizeEvent* event) {
    TFP_Element::resizeEvent(event);
    PlaceKnob();
}

void TFPRaendel::StepUp() {
    Queue.push_back({true});
    uint8_t& phase = knob_->Phase;
    if (Horizontal) {
        if (++phase >= 4) phase = 0;
    } else {
        // Rolls one pixel towards smaller y. Phases 4 and 0 lie on the same 4-pixel grid, so the
        // run is 0, 4, 3, 2, 1, 4 and so on.
        phase = phase < 2 ? 4 : phase - 1;
    }
    knob_->repaint();
}

void TFPRaendel::StepDown() {
    Queue.push_back({false});
    uint8_t& phase = knob_->Phase;
    if (Horizontal) {
        phase = phase < 2 ? 4 : phase - 1;
    } else {
        if (++phase >= 4) phase = 0;
    }
    knob_->repaint();
}

void TFPRaendel::Paint(QPainter& p) {
    TFP_Element::Paint(p);
    if (!GetBisteTransparent()) {
        // Brightest in the middle, across the turning direction.
        const int fw = FrameWidth();
        // The area is cut in two halves that run from the wheel colour to the light one and back.
        // QRect edges are inclusive: at height 32 the first half ends at row 15 and the second
        // begins at row 16.
        const QRect inner(fw, fw, width() - 2 * fw, height() - 2 * fw);
        const TColor light = ScaleColor(HintergrundFarbe, 1.8);
        QRect first = inner, second = inner;
        if (Horizontal) {
            first.setRight(width() / 2 - 1);
            second.setLeft(width() / 2);
        } else {
            first.setBottom(height() / 2 - 1);
            second.setTop(height() / 2);
        }
        FillGradient(p, first, HintergrundFarbe, light, Horizontal, true);
        FillGradient(p, second, light, HintergrundFarbe, Horizontal, true);
    }
    if (hasFocus()) DrawFocusMark(p);
}

// ---- operator input ----

void TFPRaendel::KnobDown(Qt::MouseButton button, QPoint at) {
    if (userEdit()) return;
    if (button == Qt::LeftButton) knob_->setCursor(Qt::BlankCursor);
    // Swallows one press of any button. The cursor may already be hidden by then; KnobUp shows it
    // again, and since no drag began the pointer is not moved.
    if (ignoreNextPress_) {
        ignoreNextPress_ = false;
        return;
    }
    // Key events arrive at the element and not at the knob, so the element takes the focus.
    if (isEnabled() && isVisible()) setFocus(Qt::MouseFocusReason);
    if (button != Qt::LeftButton) return;
    dragging_ = true;
    dragStart_ = lastPointer_ = at;
}

void TFPRaendel::KnobMove(QPoint at) {
    // No check of userEdit is needed here, since KnobDown sets dragging_ only outside that mode.
    if (!dragging_) return;
    // At most one notch per move, whatever the distance.
    if (Horizontal) {
        if (at.x() < lastPointer_.x()) StepDown();
        if (at.x() > lastPointer_.x()) StepUp();
    } else {
        // Screen y grows downwards, so a smaller y means a step up. Going from y = 20 to 12 in one
        // event queues a single notch.
        if (at.y() < lastPointer_.y()) StepUp();
        if (at.y() > lastPointer_.y()) StepDown();
    }
    lastPointer_ = at;
}

void TFPRaendel::KnobUp(Qt::MouseButton button) {
    if (userEdit()) return;
    if (isEnabled() && isVisible()) setFocus(Qt::MouseFocusReason);
    if (button != Qt::LeftButton) return;
    const bool dragged = dragging_;
    // Cleared before the pointer is put back, so that the move event this may cause does not count
    // as a notch.
    dragging_ = false;
    // The pointer comes back where the drag began, visible again.
    if (dragged) QCursor::setPos(knob_->mapToGlobal(dragStart_));
    knob_->setCursor(Qt::PointingHandCursor);
}

void TFPRaendel::wheelEvent(QWheelEvent* event) {
    event->accept();
    if (userEdit()) return;
    // Only the sign counts: a delta of 120 and one of 240 both make one notch, and a purely
    // sideways scroll makes none.
    const int delta = event->angleDelta().y();
    if (delta > 0) StepUp();
    if (delta < 0) StepDown();
}

void TFPRaendel::keyPressEvent(QKeyEvent* event) {
    PanelKey key;
    if (userEdit() || !PanelKeyFromEvent(*event, key)) return TFP_Element::keyPressEvent(event);
    switch (key.Key) {
        // An endless wheel has no end position to jump to, so Home and End step by one like the
        // page keys.
        case vkPageUp:
        case vkHome:
            StepUp();
            break;
        case vkPageDown:
        case vkEnd:
            StepDown();
            break;
        default:
            return TFP_Element::keyPressEvent(event);
    }
    event->accept();
}

void TFPRaendel::HotkeyPress(int action) {
    if (action == actInc) StepUp();
    if (action == actDec) StepDown();
}

// ---- record and page ----

void TFPRaendel::SaveToStream(ValueWriter& w) {
    TFP_Element::SaveToStream(w);
    // Height comes before width, and LoadFromStream must read in this same order. The clamp keeps
    // the value within a signed 16-bit field.
    w.WriteRawInt16(int16_t(std::clamp(height(), 0, 32767)));
    w.WriteRawInt16(int16_t(std::clamp(width(), 0, 32767)));
    w.WriteInteger(int32_t(knob_->KnurlColour));
    w.WriteBoolean(Horizontal);
}

void TFPRaendel::LoadFromStream(ValueReader& r, int version) {
    TFP_Element::LoadFromStream(r, version);
    const int h = r.ReadRawInt16();
    const int w = r.ReadRawInt16();
    knob_->KnurlColour = TColor(r.ReadInteger());
    Horizontal = r.ReadBoolean();
    resize(w, h);
    PlaceKnob();
    update();
}

int TFPRaendel::ShowProperties() {
    // The click that closes the dialog may reach the wheel: it must not turn it.
    ignoreNextPress_ = true;
    const bool wasHorizontal = Horizontal;
    PropertyPage page;
    page.Caption = Hint;
    page.HelpContext = 18135;
    page.AddColor(Translate(QStringLiteral("Rändelung")), knob_->KnurlColour);
    // The wheel colour is offered only when the element paints a background of its own.
    if (!BackgroundFollowsPanel && !GetBisteTransparent())
        page.AddColor(Translate(QStringLiteral("Rad")), HintergrundFarbe);
    page.AddCheck(Translate(QStringLiteral("Waagerecht")), Horizontal);
    AddHotkeyRows(page);
    page.AddCaption(Translate(QStringLiteral("Optionen")));
    page.AddEdit(Translate(QStringLiteral("Hinweistext")), Hint, 255, 190);
    if (userEdit()) page.AddCheck(Translate(QStringLiteral("Zur Laufzeit einstellbar")), RuntimeAdjustable);
    const int result = SharedPropertyDialog().ShowModal(page);
    // The page edits Horizontal itself, so a change shows only by comparison. Swapping the sides
    // turns a 16 × 32 wheel into one of 32 × 16.
    if (Horizontal != wasHorizontal) {
        resize(height(), width());
        PlaceKnob();
    }
    update();
    knob_->update();
    return result;
}

// ---------------------------------------------------------------- component

TBTRaendel::TBTRaendel() {
    SetInputCount(0);
    SetOutputCount(2);
    // Must equal the name given in registerRaendelClasses.
    FrontClassName = "TFPRaendel";
    DesignatorPrefix = "RDL";
    HelpContext = 18135;
}

void TBTRaendel::AfterConstruction() {
    NameOutputs();
    TBTFront::AfterConstruction();
}

void TBTRaendel::NameOutputs() {
    NamePins(Outputs, {"|CLK", "U/D"});
}

QString TBTRaendel::GetDefaultCaption() const {
    return tr3("Einstellrad", "Thumbwheel", "Molette");
}

void TBTRaendel::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    DrawCrossedCircleSymbol(canvas, *this);
}

void TBTRaendel::SimStart() {
    PulseHigh = false;
    Hold = 0;
    // Notches made before the start must not come out as pulses.
    if (auto* wheel = qobject_cast<TFPRaendel*>(FrontElement)) wheel->Queue.clear();
}

void TBTRaendel::Calculate() {
    // With kPulseHold = 5, a rise in step 0 is followed by five waiting steps and the fall in step
    // 6; the next rise can come in step 12 at the earliest.
    if (Hold > 0) {
        --Hold;
        return;
    }
    auto* wheel = qobject_cast<TFPRaendel*>(FrontElement);
    if (PulseHigh) {
        // The notch leaves the queue only when its pulse has ended.
        if (wheel && !wheel->Queue.empty()) wheel->Queue.pop_front();
        SetOutputBit(0, false);
        PulseHigh = false;
        Hold = kPulseHold;
    } else if (wheel && !wheel->Queue.empty()) {
        SetOutputBit(0, true);
        // The direction is set in the same step as the rising edge and stays until the next notch,
        // so it is stable for the whole pulse.
        SetOutputBit(1, wheel->Queue.front().Up);
        PulseHigh = true;
        Hold = kPulseHold;
    }
}

void registerRaendelClasses(ElementRegistry& registry) {
    registry.Register(ElementKind::Of<TFPRaendel>(QStringLiteral("TFPRaendel"))
                          .OwnedBy<TBTRaendel>(QStringLiteral("TBTRaendel")));
}
