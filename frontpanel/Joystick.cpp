/*
 * Moves a joystick knob across its element and reports its place as X and Y from -100 to 100. The
 * knob's pixel position is the state itself: SetValue scales values to pixels and MoveKnob places
 * the knob, while GetValue reads the position back and scales it the other way. Mouse events on
 * the knob go to KnobDown, KnobMove and KnobUp; wheel, keys and hotkeys move it without them. The
 * limits from ComputeLimits have to fit the current size before any of this. TBTJoyst polls the
 * value and the held state in Calculate.
 */
#include "frontpanel/Joystick.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cstdlib>

#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/Drawing.h"
#include "frontpanel/ElementRegistry.h"
#include "frontpanel/Hotkey.h"
#include "frontpanel/OperatorOutputs.h"
#include "platform/IniFile.h"
#include "platform/Rounding.h"

namespace {

constexpr int kHotkeyCount = 10;
constexpr uint16_t vkPageUp = 33, vkPageDown = 34, vkEnd = 35, vkHome = 36;
// The knob's centre keeps this far from the frame.
constexpr int kMargin = 10;
// Closer to a middle line than this, the detent catches the knob.
constexpr int kDetent = 5;
constexpr TColor kCrossHair = 0x808080;

const QString kKeyX = QStringLiteral("ValueX"), kKeyY = QStringLiteral("ValueY");

// A line of the cross-hair.
class CrossLine : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), ToQColor(kCrossHair));
    }
};

}  // namespace

// ---------------------------------------------------------------- knob

TFPJoystick::TKnopf::TKnopf(TFPJoystick* joystick) : QWidget(joystick), joystick_(joystick) {
    setCursor(Qt::PointingHandCursor);
    resize(15, 15);
}

void TFPJoystick::TKnopf::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ToQColor(KnobColor));
    p.drawEllipse(QRectF(0, 0, width(), height()));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(2, 2, width() / 2 - 2, height() / 2 - 2));
}

void TFPJoystick::TKnopf::mousePressEvent(QMouseEvent* e) {
    e->accept();
    joystick_->KnobDown(e->button());
}

void TFPJoystick::TKnopf::mouseMoveEvent(QMouseEvent* e) {
    e->accept();
    // The knob moves under the pointer, so the position is passed on in the element's coordinates,
    // which stay put during the drag.
    joystick_->KnobMove(mapToParent(e->position().toPoint()));
}

void TFPJoystick::TKnopf::mouseReleaseEvent(QMouseEvent* e) {
    e->accept();
    joystick_->KnobUp(e->button());
}

// ---------------------------------------------------------------- element

TFPJoystick::TFPJoystick(QWidget* owner) : TFP_Element(owner) {
    BevelOuter = bvRaised;
    BevelInner = bvLowered;
    BevelWidth = 1;
    BorderWidth = 6;
    BackgroundFollowsPanel = false;
    HintergrundFarbe = 0x000000;
    // Created before the knob, so that the knob, as the later sibling, lies on top of the lines.
    hLine_ = new CrossLine(this);
    vLine_ = new CrossLine(this);
    knob_ = new TKnopf(this);
    resize(96, 96);
    // A hidden widget gets its resize event only later, but MoveKnob below needs the limits now.
    ComputeLimits();
    limitsSize_ = size();
    Hint = QStringLiteral("Joystick");
    CreateHotkeys(
        kHotkeyCount, [this](THotkey& h) { HotkeyPress(h.ActionIndex); },
        [this](THotkey& h) { HotkeyRelease(h.ActionIndex); });
    HotkeyActions = std::make_unique<QStringList>(QStringList{
        QStringLiteral(" ---"), QStringLiteral("= NUL"), QStringLiteral("= RST"), QStringLiteral("= N"),
        QStringLiteral("= NW"), QStringLiteral("= W"), QStringLiteral("= SW"), QStringLiteral("= S"),
        QStringLiteral("= SE"), QStringLiteral("= E"), QStringLiteral("= NE")});
    // A new element's knob sits at the lower-left end of its travel until the first reset.
    MoveKnob(0, 0);
}

// The limits count y upwards from the bottom edge. With a frame of 8 and a size of 96 the travel
// runs from 18 to 78 on both axes. In a very small element the maximum can fall below the minimum.
void TFPJoystick::ComputeLimits() {
    const int f = FrameWidth();
    xmin_ = f + kMargin;
    xmax_ = width() - f - kMargin;
    ymin_ = f + kMargin;
    ymax_ = height() - f - kMargin;
    limitsSize_ = size();
}

void TFPJoystick::resizeEvent(QResizeEvent* event) {
    TFP_Element::resizeEvent(event);
    // A hidden element gets its resize event only when shown: only a real change of the size
    // puts the knob back on its default.
    if (size() == limitsSize_) return;
    ComputeLimits();
    Reset();
}

// Rounds to the same pixel that ValueToPixel gives for 0. For a travel of 18 to 79 the middle is
// 48.5, which becomes 48.
int TFPJoystick::CentreX() const {
    return int(RoundHalfEven(xmin_ + (xmax_ - xmin_) / 2.0));
}

int TFPJoystick::CentreY() const {
    return int(RoundHalfEven(ymin_ + (ymax_ - ymin_) / 2.0));
}

// The centre pixel gives 0 outright: with a travel of 18 to 79, pixel 48 would come out as 30 / 61
// * 200 - 100, about -2. Elsewhere the scale is linear: pixel 63 in 18 to 78 gives 45 / 60 * 200 -
// 100 = 50. An axis without travel yields 0 instead of a division by zero.
QPoint TFPJoystick::PixelToValue(int px, int py) const {
    int x = 0, y = 0;
    if (px != CentreX() && xmax_ != xmin_)
        x = int(RoundHalfEven(Extended(px - xmin_) / (xmax_ - xmin_) * 200 - 100));
    if (py != CentreY() && ymax_ != ymin_)
        y = int(RoundHalfEven(Extended(py - ymin_) / (ymax_ - ymin_) * 200 - 100));
    return {x, y};
}

// Pixels are coarser than values in a small element: with a travel of 18 to 78 both 50 and 51 land
// on pixel 63, which reads back as 50.
QPoint TFPJoystick::ValueToPixel(int x, int y) const {
    return {int(RoundHalfEven(Extended(x + 100) / 200 * (xmax_ - xmin_) + xmin_)),
            int(RoundHalfEven(Extended(y + 100) / 200 * (ymax_ - ymin_) + ymin_))};
}

// Every movement of the knob ends here, and callers rely on the clamping when they step or scale
// past the end. std::clamp needs its bounds in order, hence the min and max. height() - py turns
// the upward y into Qt's downward one.
void TFPJoystick::MoveKnob(int px, int py) {
    py = std::clamp(py, std::min(ymin_, ymax_), std::max(ymin_, ymax_));
    px = std::clamp(px, std::min(xmin_, xmax_), std::max(xmin_, xmax_));
    knob_->move(px - knob_->width() / 2, height() - py - knob_->height() / 2);
    hLine_->setGeometry(xmin_, height() - py, xmax_ - xmin_, 1);
    vLine_->setGeometry(px, height() - ymax_, 1, ymax_ - ymin_);
}

// Undoes MoveKnob with the same whole-number halves, so the pixel comes back exactly. No separate
// copy of the value is kept that could differ from it.
QPoint TFPJoystick::KnobPixel() const {
    return {knob_->x() + knob_->width() / 2, height() - knob_->y() - knob_->height() / 2};
}

QPoint TFPJoystick::GetValue() const {
    const QPoint p = KnobPixel();
    return PixelToValue(p.x(), p.y());
}

void TFPJoystick::SetValue(int x, int y) {
    const QPoint p = ValueToPixel(x, y);
    MoveKnob(p.x(), p.y());
}

void TFPJoystick::Reset() {
    SetValue(DefaultPosition.x(), DefaultPosition.y());
}

void TFPJoystick::Paint(QPainter& p) {
    TFP_Element::Paint(p);
    if (hasFocus()) DrawFocusMark(p);
}

// ---- operator input ----

void TFPJoystick::KnobDown(Qt::MouseButton button) {
    if (userEdit()) return;
    if (button == Qt::LeftButton) KnobDragging = true;
    if (isEnabled() && isVisible()) setFocus(Qt::MouseFocusReason);
    // Set by any button, while only the left one drags; TBTJoyst passes it on as "MOV".
    KnobHeld = true;
}

void TFPJoystick::KnobMove(QPoint at) {
    if (!KnobDragging) return;
    int x = at.x(), y = height() - at.y();
    if (CentreDetent) {
        // With the centre at 48, positions 44 to 52 snap to 48.
        if (std::abs(y - CentreY()) < kDetent) y = CentreY();
        if (std::abs(x - CentreX()) < kDetent) x = CentreX();
    }
    // The knob snaps to the value grid.
    const QPoint v = PixelToValue(x, y);
    // A pointer outside the travel gives values beyond 100 or -100, which MoveKnob then clamps.
    SetValue(v.x(), v.y());
}

void TFPJoystick::KnobUp(Qt::MouseButton button) {
    if (userEdit()) return;
    if (isEnabled() && isVisible()) setFocus(Qt::MouseFocusReason);
    if (button == Qt::LeftButton) KnobDragging = false;
    if (AutoReturn) Reset();
    KnobHeld = false;
}

void TFPJoystick::wheelEvent(QWheelEvent* event) {
    event->accept();
    if (userEdit()) return;
    // Some systems turn a vertical wheel into a horizontal one while Shift is held.
    const int delta = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const QPoint p = KnobPixel();
    // One pixel per event whatever the size of the turn, and without the detent, which only
    // KnobMove applies.
    const int step = delta > 0 ? 1 : delta < 0 ? -1 : 0;
    if (shift)
        MoveKnob(p.x() + step, p.y());
    else
        MoveKnob(p.x(), p.y() + step);
}

void TFPJoystick::keyPressEvent(QKeyEvent* event) {
    PanelKey key;
    if (userEdit() || !PanelKeyFromEvent(*event, key)) return TFP_Element::keyPressEvent(event);
    const bool shift = key.Shift & kHotkeyShift;
    const QPoint p = KnobPixel();
    switch (key.Key) {
        case vkPageUp:
            // Without Shift the keys move the knob along y, with Shift along x, in pixels rather
            // than value units.
            shift ? MoveKnob(p.x() + 1, p.y()) : MoveKnob(p.x(), p.y() + 1);
            break;
        case vkPageDown:
            shift ? MoveKnob(p.x() - 1, p.y()) : MoveKnob(p.x(), p.y() - 1);
            break;
        case vkEnd:
            shift ? MoveKnob(xmax_, p.y()) : MoveKnob(p.x(), ymax_);
            break;
        case vkHome:
            shift ? MoveKnob(xmin_, p.y()) : MoveKnob(p.x(), ymin_);
            break;
        default:
            return TFP_Element::keyPressEvent(event);
    }
    event->accept();
}

void TFPJoystick::HotkeyPress(int action) {
    // Counter-clockwise from the top, in the order of the actions from actN to actNE, since the
    // action minus actN is the index.
    static const QPoint kDirections[] = {{0, 100},  {-100, 100}, {-100, 0}, {-100, -100},
                                         {0, -100}, {100, -100}, {100, 0},  {100, 100}};
    if (action == actNull)
        SetValue(0, 0);
    else if (action == actReset)
        Reset();
    else if (action >= actN && action <= actNE)
        SetValue(kDirections[action - actN].x(), kDirections[action - actN].y());
}

void TFPJoystick::HotkeyRelease(int action) {
    // actReset has already put the knob on its default, whereas actNull may have left it
    // elsewhere. THotkey::Release fires this too, so the knob also returns when the window loses
    // the keyboard.
    if (AutoReturn && (action == actNull || (action >= actN && action <= actNE))) Reset();
}

// ---- record, page and state ----

void TFPJoystick::SaveToStream(ValueWriter& w) {
    TFP_Element::SaveToStream(w);
    // Height comes before width, and LoadFromStream reads them in that order. The clamp keeps the
    // numbers within 16 signed bits.
    w.WriteRawInt16(int16_t(std::clamp(height(), 0, 32767)));
    w.WriteRawInt16(int16_t(std::clamp(width(), 0, 32767)));
    w.WriteInteger(DefaultPosition.x());
    w.WriteInteger(DefaultPosition.y());
    w.WriteBoolean(CentreDetent);
    w.WriteBoolean(AutoReturn);
    w.WriteInteger(int32_t(knob_->KnobColor));
}

void TFPJoystick::LoadFromStream(ValueReader& r, int version) {
    TFP_Element::LoadFromStream(r, version);
    const int h = r.ReadRawInt16();
    const int w = r.ReadRawInt16();
    const int x = r.ReadCount(-100, 100, "joystick default X");
    const int y = r.ReadCount(-100, 100, "joystick default Y");
    DefaultPosition = QPoint(x, y);
    CentreDetent = r.ReadBoolean();
    AutoReturn = r.ReadBoolean();
    knob_->KnobColor = TColor(r.ReadInteger());
    resize(w, h);
    // resize() alone does not refresh the limits of a hidden element, and Reset scales by them.
    // ComputeLimits also notes the size, so a resize event that arrives later leaves the knob
    // where it is.
    ComputeLimits();
    Reset();
    knob_->update();
    update();
}

int TFPJoystick::ShowProperties() {
    PropertyPage page;
    page.Caption = Hint;
    page.HelpContext = 18175;
    int x = DefaultPosition.x(), y = DefaultPosition.y();
    page.AddColor(Translate(QStringLiteral("Farbe")), knob_->KnobColor);
    if (!BackgroundFollowsPanel) page.AddColor(Translate(QStringLiteral("Hintergrund")), HintergrundFarbe);
    page.AddSpin(Translate(QStringLiteral("Vorgabe")) + QStringLiteral(" [X]"), x, -100, 100, 64);
    page.AddSpin(Translate(QStringLiteral("Vorgabe")) + QStringLiteral(" [Y]"), y, -100, 100, 64);
    page.AddCheck(Translate(QStringLiteral("Mittelstellung einrastend")), CentreDetent);
    page.AddCheck(Translate(QStringLiteral("Automatische Rückstellung")), AutoReturn);
    AddHotkeyRows(page);
    page.AddCaption(Translate(QStringLiteral("Optionen")));
    page.AddEdit(Translate(QStringLiteral("Hinweistext")), Hint, 255, 190);
    if (userEdit()) page.AddCheck(Translate(QStringLiteral("Zur Laufzeit einstellbar")), RuntimeAdjustable);
    const int result = SharedPropertyDialog().ShowModal(page);
    // A new default takes effect at the next reset.
    DefaultPosition = QPoint(x, y);
    knob_->update();
    update();
    return result;
}

void TFPJoystick::SaveState(IniFile& ini, const QString& prefix) {
    const QString section = prefix + QLatin1Char('.') + ElementName;
    // Kept as values, not pixels, so the state also fits an element of another size.
    const QPoint v = GetValue();
    ini.WriteInteger(section, kKeyX, v.x());
    ini.WriteInteger(section, kKeyY, v.y());
}

bool TFPJoystick::LoadState(IniFile& ini, const QString& prefix, bool testOnly) {
    const QString section = prefix + QLatin1Char('.') + ElementName;
    if (testOnly) return ini.ValueExists(section, kKeyX) && ini.ValueExists(section, kKeyY);
    // A missing entry falls back on the default of its own axis, and a number outside -100 to 100
    // stops at the nearer end of the travel through MoveKnob.
    SetValue(ini.ReadInteger(section, kKeyX, DefaultPosition.x()),
             ini.ReadInteger(section, kKeyY, DefaultPosition.y()));
    return true;
}

// ---------------------------------------------------------------- component

TBTJoyst::TBTJoyst() {
    SetInputCount(0);
    SetOutputCount(3);
    FrontClassName = "TFPJoystick";
    DesignatorPrefix = "JST";
    HelpContext = 18175;
}

void TBTJoyst::AfterConstruction() {
    NameOutputs();
    TBTFront::AfterConstruction();
}

void TBTJoyst::NameOutputs() {
    // Outputs are laid out from the bottom: "MOV", "Y", "X" from the top down.
    NamePins(Outputs, {"X", "Y", "MOV"});
}

QString TBTJoyst::GetDefaultCaption() const {
    return QStringLiteral("Joystick\r(virt.)");
}

void TBTJoyst::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    DrawCrossedCircleSymbol(canvas, *this);
}

void TBTJoyst::Calculate() {
    const auto* joystick = qobject_cast<const TFPJoystick*>(FrontElement);
    if (!joystick) return;
    const QPoint v = joystick->GetValue();
    // The indices follow the pin order in NameOutputs. KnobHeld follows the mouse alone: wheel,
    // keys and hotkeys change X and Y but do not touch "MOV".
    SetOutputValue(0, v.x());
    SetOutputValue(1, v.y());
    SetOutputBit(2, joystick->KnobHeld);
}

void registerJoystickClasses(ElementRegistry& registry) {
    // The element name is the one TBTJoyst carries in FrontClassName.
    registry.Register(ElementKind::Of<TFPJoystick>(QStringLiteral("TFPJoystick"))
                          .OwnedBy<TBTJoyst>(QStringLiteral("TBTJoyst")));
}
