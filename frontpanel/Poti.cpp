/*
 * Implements a rotary knob on the front panel, in an analogue and a digital form, with the circuit
 * components that own it. The knob's state is position_, a whole step from 0 to steps_; mouse,
 * wheel, keys and hotkeys change only that, and UpdateDisplay then derives value_ through
 * ComputeValue and repaints the dot if it moved. SetValue goes the opposite way and searches for
 * the step that fits a value. Records carry the settings but not the current value, which travels
 * through SaveState and LoadState. The components read the value from their element and draw the
 * circuit symbol.
 */
#include "frontpanel/Poti.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "core/model/SymbolFonts.h"
#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/Drawing.h"
#include "frontpanel/ElementRegistry.h"
#include "frontpanel/Hotkey.h"
#include "frontpanel/KnobScale.h"
#include "frontpanel/Knobs.h"
#include "platform/IniFile.h"
#include "platform/Rounding.h"

namespace {

// Records before this version end after the default value; the element then takes 40 × 40.
constexpr int kVersionScale = 3;

constexpr int kHotkeyCount = 10;
// The lower bound keeps the divisions by steps_ in ComputeValue and DotCentre away from zero; the
// upper one lets the count fit the 16 bits it has in the record.
constexpr int kMinSteps = 10, kMaxSteps = 1000;
// More scale intervals than the page offers (1 to 100) come only from a damaged file; far more
// would make every paint draw millions of ticks.
constexpr int kMaxDivisions = 1000;
// Pointer moves ignored after the knob snapped into its middle.
constexpr int kDetentHold = 15;

constexpr uint16_t vkPageUp = 33, vkPageDown = 34, vkEnd = 35, vkHome = 36;

// 10^t as e^(t × ln 10), in extended precision.
Extended Pow10(Extended t) {
    return std::exp(t * std::log(Extended(10)));
}

// Angles of the scale: the first tick at the lower left, 4.8 radians clockwise to the lower right.
constexpr double kScaleStart = 5.5415926535897935;
// The lower right end, kScaleStart less kSweep. Angle 0 points straight down and pi straight up,
// so the scale lies evenly about the top.
constexpr double kScaleStartDown = 0.7415926535897932;
// Equal to the dot's full turn in DotCentre (2.4 to either side of the middle); changing only one
// of them would part the dot from its ticks.
constexpr double kSweep = 4.8;

}  // namespace

// ---------------------------------------------------------------- element

TPoti::TPoti(QWidget* owner) : TFP_Element(owner) {
    BevelOuter = bvNone;
    BevelWidth = 1;
    BorderWidth = 2;
    resize(48, 48);
    setMinimumSize(30, 30);
    BackgroundFollowsPanel = true;
    setCursor(Qt::PointingHandCursor);
    Hint = tr3("Potentiometer", "Potentiometer", "Potentiomètre");
    // The handler gets the action chosen for the hotkey, not the key, so several hotkeys may
    // trigger the same action.
    CreateHotkeys(kHotkeyCount, [this](THotkey& h) { HotkeyPress(h.ActionIndex); });
    HotkeyActions = std::make_unique<QStringList>(RangeHotkeyActions());
}

TDPoti::TDPoti(QWidget* owner) : TPoti(owner) {
    SetDigital(true);
}

// Bends the position by the law and then maps it onto the range. Each law runs from 0 to s, so the
// ends of the range are reached whatever the law. With 100 steps, a range of 0 to 100 and position
// 50, law 0 gives 50, law 1 gives (10^0.5 - 1) * 100 / 9 = 24.03, and law 2 mirrors that to 75.97.
// Any other law leaves value_ as it was.
void TPoti::ComputeValue() {
    const Extended s = steps_, p = position_;
    Extended x;
    switch (valueLaw_) {
        case 0:
            x = p;
            break;
        case 1:
            x = (Pow10(p / s) - 1) * s / 9;
            break;
        case 2:
            x = s - (Pow10((s - p) / s) - 1) * s / 9;
            break;
        default:
            return;
    }
    // With a reversed range the difference is negative, and the value falls as the position rises.
    value_ = double(Extended(minimum_) + (Extended(maximum_) - Extended(minimum_)) / s * x);
}

// Finds the position by stepping, which needs no inverse of the laws. The first loop climbs until
// the value is no longer below x, the second descends until it is no longer above, so the knob
// ends on the highest step value not above x. With 10 linear steps over 0 to 100, x = 34 climbs to
// 40 and falls back to 30, from whichever position it starts.
void TPoti::SetValue(Extended x) {
    // With both ends practically equal all steps have the same value, and none could be preferred:
    // the knob stays where it is.
    if (std::fabs(Extended(maximum_) - Extended(minimum_)) < 1e-6L) return;
    const Extended lo = std::min(minimum_, maximum_), hi = std::max(minimum_, maximum_);
    if (x < lo) x = lo;
    if (x > hi) x = hi;
    // The two branches differ only in the direction that raises the value: up in a normal range,
    // down in a reversed one. The tests on position_ end the loops at the last step.
    if (minimum_ < maximum_) {
        while (value_ < x && position_ < steps_) {
            ++position_;
            ComputeValue();
        }
        while (value_ > x && position_ > 0) {
            --position_;
            ComputeValue();
        }
    } else {
        while (value_ < x && position_ > 0) {
            --position_;
            ComputeValue();
        }
        while (value_ > x && position_ < steps_) {
            ++position_;
            ComputeValue();
        }
    }
    UpdateDisplay();
}

// An end equal to the other one is refused, so the setters never produce an empty range. The
// position stays, and the value moves with the new range.
void TPoti::SetMinimum(double x) {
    if (std::fabs(x - maximum_) < 1e-16) return;
    minimum_ = x;
    ComputeValue();
    update();
}

void TPoti::SetMaximum(double x) {
    if (std::fabs(x - minimum_) < 1e-16) return;
    maximum_ = x;
    ComputeValue();
    update();
}

void TPoti::SetSteps(int n) {
    // value_ is not recomputed here; it follows at the next ComputeValue, which LoadFromStream
    // reaches through SetValueLaw.
    steps_ = std::clamp(n, kMinSteps, kMaxSteps);
    // A knob beyond the new last step would show a value outside the range.
    position_ = std::min(position_, steps_);
}

void TPoti::SetValueLaw(uint8_t law) {
    valueLaw_ = law;
    ComputeValue();
}

// With 255 steps over 0 to 255 and the linear law, the position is the byte value itself.
// Switching off leaves range and steps as they are.
void TPoti::SetDigital(bool on) {
    digital_ = on;
    if (!on) return;
    SetMinimum(0);
    SetMaximum(255);
    SetSteps(255);
}

void TPoti::SetPosition(int p) {
    position_ = std::clamp(p, 0, steps_);
    UpdateDisplay();
}

void TPoti::SetKnobLook(int look) {
    knobLook_ = look;
    update();
}

void TPoti::Reset() {
    SetValue(DefaultValue);
}

Extended TPoti::GetAspectRatio() const {
    return 1;
}

// ---- painting ----

int TPoti::DotRadius() const {
    // Grows by a pixel for each 30 pixels of inner width: 48 wide with a frame of 3 gives 42 / 30
    // + 2 = 3.
    return (width() - 2 * FrameWidth()) / 30 + 2;
}

QPoint TPoti::DotCentre() const {
    const double half = steps_ / 2.0;
    // Runs from -4.0 at position 0 through -1.6, almost straight up, to 0.8 at the last step. As y
    // grows downwards, a rising angle turns clockwise, from the lower left to the lower right.
    const double phi = (position_ - half) / half * 2.4 - 1.6;
    const int w = width(), h = height(), fw = FrameWidth();
    return {int(RoundHalfEven(std::cos(phi) * (w - fw) / 5.0 + w / 2.0)),
            int(RoundHalfEven(std::sin(phi) * (h - fw) / 5.0 + h / 2.0))};
}

QRect TPoti::DotRect(QPoint centre) const {
    const int r = DotRadius();
    // The dot with its outline and the antialiased rim.
    return QRect(centre.x() - r - 2, centre.y() - r - 2, 2 * r + 5, 2 * r + 5);
}

QRect TPoti::KnobArea() const {
    // The ring left free for the ticks, an eighth of the inner height. Paint computes the same t
    // for their length, so both have to change together.
    const int fw = FrameWidth();
    const int t = (height() - 2 * fw) / 8;
    return WinRect{fw + t + 2, fw + t + 2, width() - fw - t - 1, height() - fw - t - 1}.ToQRect();
}

void TPoti::UpdateDisplay() {
    // Comes before the early return: with many steps neighbouring positions can share one dot
    // pixel, and the value must change even when nothing is repainted.
    ComputeValue();
    const QPoint dot = DotCentre();
    if (dot == lastDot_) return;
    // Both places of the dot are painted again; the knob under the old one shows through.
    if (lastDot_.x() >= 0) update(DotRect(lastDot_));
    update(DotRect(dot));
    lastDot_ = dot;
}

void TPoti::Paint(QPainter& p) {
    TFP_Element::Paint(p);
    const int w = width(), h = height(), fw = FrameWidth();
    const int t = (h - 2 * fw) / 8;
    const QPoint centre(w / 2, h / 2);
    const QRect knob = KnobArea();

    // Law 0 means no scale at all.
    if (ScaleLaw >= 1 && ScaleLaw <= 3) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(ToQColor(ScaleColour), 1));
        // A height of 48 with a frame of 3 gives t = 5 and a = 21 - 5 = 16: major ticks reach to
        // 21, the inner edge of the frame, and minor ones to 18.
        const int a = int(RoundHalfEven((h - 2 * fw) / 2.0 - t));
        // Each tick is a line from the centre. The knob picture, painted afterwards, covers the
        // inner part and leaves the outer ends visible, so the scale has to be drawn before the
        // knob.
        auto tick = [&](double g, bool major) {
            const int r = major ? a + t : a + t / 2;
            const QPoint end(int(RoundHalfEven(std::sin(g) * r)) + centre.x(),
                             int(RoundHalfEven(r * std::cos(g))) + centre.y());
            p.drawLine(centre, end);
        };
        // Stands at the lower left whatever Divisions is. For law 3 the loop below starts at the
        // other end.
        tick(kScaleStart, MajorStart == 1);
        // A stored 0 would divide by zero: no ticks then.
        if (Divisions > 0) {
            int j = 0;
            for (int k = 0; k <= Divisions; ++k) {
                const double share = double(k) / Divisions;
                double g;
                // Law 1 spaces the ticks evenly. Law 2 puts the tick for a share of the range
                // where the dot stands under value law 1: half the range lies at log10(5.5) = 0.74
                // of the sweep. Law 3 does the same from the lower right end and so suits value
                // law 2. The two laws are separate settings; choosing one does not change the
                // other.
                if (ScaleLaw == 1)
                    g = kScaleStart - kSweep * share;
                else if (ScaleLaw == 2)
                    g = kScaleStart - kSweep * std::log10(9 * share + 1);
                else
                    g = kScaleStartDown + kSweep * std::log10(9 * share + 1);
                tick(g, NextTickIsMajor(k + 1, MajorStart, MajorInterval, j));
            }
        }
        p.restore();
    }

    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(knob, PotiKnobPicture(knobLook_));
    // The rim: right and bottom one pixel in.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ToQColor(0xC0C0C0), hasFocus() ? 2 : 1));
    p.drawEllipse(QRectF(knob.left() + 0.5, knob.top() + 0.5, knob.width() - 2, knob.height() - 2));
    p.restore();
    if (hasFocus()) DrawFocusMark(p);

    // The dot: filled in the pointer colour, its upper-left half rimmed light, the lower-right
    // half black.
    const QPoint dot = DotCentre();
    const int r = DotRadius();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(dot.x() - r, dot.y() - r, 2 * r, 2 * r);
    p.setPen(Qt::NoPen);
    p.setBrush(ToQColor(PointerColour));
    p.drawEllipse(box);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ToQColor(cl3DLight), 1));
    // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock: 45 to 225
    // degrees is the upper left half.
    p.drawArc(box, 45 * 16, 180 * 16);
    p.setPen(QPen(Qt::black, 1));
    p.drawArc(box, 225 * 16, 180 * 16);
    p.restore();
    // Remembers where the dot really was painted, so that UpdateDisplay knows which place to
    // clear, also after a change of size.
    lastDot_ = dot;
}

// ---- operator input ----

void TPoti::mousePressEvent(QMouseEvent* event) {
    event->accept();
    // While userEdit() holds, the press is accepted but neither takes the focus nor starts a drag.
    if (userEdit()) return;
    if (isEnabled() && isVisible()) setFocus(Qt::MouseFocusReason);
    // Set by ShowProperties. Tested before the button, so a press of any button uses it up.
    if (ignoreNextPress_) {
        ignoreNextPress_ = false;
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    lastPointer_ = event->position().toPoint();
    dragging_ = true;
    dragStart_ = event->globalPosition().toPoint();
    detentHold_ = 0;
    update(DotRect(DotCentre()));
}

void TPoti::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    if (!dragging_) return;
    const QPoint at = event->position().toPoint();
    // Moves during the hold are dropped, but lastPointer_ follows them; otherwise the knob would
    // jump by the whole distance once the hold ends.
    if (detentHold_ > 0) {
        --detentHold_;
        lastPointer_ = at;
        return;
    }
    // Up or to the right turns the knob up, one step per pixel.
    int next = position_ + (lastPointer_.y() - at.y()) + (at.x() - lastPointer_.x());
    next = std::clamp(next, 0, steps_);
    if (CentreDetent) {
        const int m = steps_ / 2;
        // Catches a move that reaches or passes the middle: with 100 steps, 48 plus 5 stops at 50
        // instead of 53. The strict comparison with position_ lets a knob already in the middle
        // leave it again.
        if ((next >= m && m > position_) || (next <= m && m < position_)) {
            next = m;
            detentHold_ = kDetentHold;
        }
    }
    position_ = next;
    // Moves on even when the position was clamped, so pixels beyond the end are not saved up and
    // turning back takes effect at once.
    lastPointer_ = at;
    UpdateDisplay();
}

void TPoti::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (userEdit()) return;
    if (isEnabled() && isVisible()) setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton || !dragging_) return;
    // Cleared before the pointer is set back, so that the move this causes does not turn the knob.
    dragging_ = false;
    // The pointer goes back where the drag began, so that the knob can be turned again and
    // again without the pointer leaving the panel.
    QCursor::setPos(dragStart_);
    lastPointer_ = QPoint(0, 0);
}

void TPoti::wheelEvent(QWheelEvent* event) {
    // Handled here: the panel must not scroll under the knob.
    event->accept();
    if (userEdit()) return;
    // Only the sign counts: one step for each event, however large the turn.
    const int delta = event->angleDelta().y();
    if (delta > 0 && position_ < steps_) ++position_;
    if (delta < 0 && position_ > 0) --position_;
    UpdateDisplay();
}

void TPoti::keyPressEvent(QKeyEvent* event) {
    PanelKey key;
    // Keys not used here, and every key while userEdit() holds, go on to the base class.
    if (userEdit() || !PanelKeyFromEvent(*event, key)) return TFP_Element::keyPressEvent(event);
    switch (key.Key) {
        case vkPageUp:
            if (position_ < steps_) ++position_;
            break;
        case vkPageDown:
            if (position_ > 0) --position_;
            break;
        case vkEnd:
            position_ = steps_;
            break;
        case vkHome:
            position_ = 0;
            break;
        default:
            return TFP_Element::keyPressEvent(event);
    }
    UpdateDisplay();
    event->accept();
}

void TPoti::HotkeyPress(int action) {
    switch (action) {
        case actMin:
            position_ = 0;
            break;
        case actMax:
            position_ = steps_;
            break;
        case actCentre:
            // Whole-number half, the same middle as the detent in mouseMoveEvent: 127 for 255
            // steps.
            position_ = steps_ / 2;
            break;
        case actReset:
            SetValue(DefaultValue);
            break;
        case actInc:
            if (position_ < steps_) ++position_;
            break;
        case actDec:
            if (position_ > 0) --position_;
            break;
        default:
            return;
    }
    UpdateDisplay();
}

// ---- record ----

void TPoti::SaveToStream(ValueWriter& w) {
    TFP_Element::SaveToStream(w);
    w.WriteRawInt32(int32_t(PointerColour));
    w.WriteRawDouble(minimum_);
    w.WriteRawDouble(maximum_);
    w.WriteRawInt16(int16_t(steps_));
    w.WriteRawUInt8(valueLaw_);
    w.WriteRawDouble(DefaultValue);
    w.WriteInteger(knobLook_);
    w.WriteRawInt32(int32_t(ScaleColour));
    w.WriteInteger(ScaleLaw);
    w.WriteInteger(Divisions);
    w.WriteInteger(MajorStart);
    w.WriteInteger(MajorInterval);
    w.WriteInteger(width());
    w.WriteInteger(height());
    w.WriteBoolean(CentreDetent);
}

void TPoti::LoadFromStream(ValueReader& r, int version) {
    TFP_Element::LoadFromStream(r, version);
    PointerColour = TColor(r.ReadRawInt32());
    const double minimum = ReadFiniteRawDouble(r, "potentiometer minimum");
    const double maximum = ReadFiniteRawDouble(r, "potentiometer maximum");
    const int steps = r.ReadRawInt16();
    const uint8_t law = r.ReadRawUInt8();
    DefaultValue = ReadFiniteRawDouble(r, "potentiometer default value");
    // Both ends are taken as stored: through the setters a reversed range (maximum below
    // minimum) would be refused end by end against the other end's old value and lost.
    minimum_ = minimum;
    maximum_ = maximum;
    SetSteps(steps);
    // Also recomputes value_ for the new range and steps, from which the search in Reset starts.
    SetValueLaw(law);
    if (version < kVersionScale) {
        resize(40, 40);
    } else {
        knobLook_ = r.ReadCount(0, kPotiKnobLooks - 1, "knob look");
        ScaleColour = TColor(r.ReadRawInt32());
        ScaleLaw = uint8_t(r.ReadCount(0, 3, "scale law"));
        Divisions = r.ReadInteger();
        // Zero and negative counts pass, as the loop in Paint does not run for them.
        if (Divisions > kMaxDivisions) r.Fail(QStringLiteral("Scale of %1 divisions").arg(Divisions));
        MajorStart = r.ReadInteger();
        MajorInterval = r.ReadInteger();
        const int w = r.ReadInteger();
        const int h = r.ReadInteger();
        resize(w, h);
        CentreDetent = r.ReadBoolean();
    }
    // The record holds no knob position: a loaded knob starts at its default value.
    Reset();
    update();
}

// ---- property page and state ----

int TPoti::ShowProperties() {
    PropertyPage page;
    page.Caption = Hint;
    page.HelpContext = digital_ ? 18110 : 18150;
    // The rows edit texts and ints, so the doubles and the byte-sized laws go through locals and
    // are taken back after the dialog. Look, colours, detent and hint are handed over as members.
    QString minText = FloatToEditText(minimum_), maxText = FloatToEditText(maximum_);
    QString defaultText = FloatToEditText(DefaultValue);
    int steps = steps_, law = valueLaw_, scaleLaw = ScaleLaw;
    int divisions = Divisions, interval = MajorInterval, start = MajorStart;
    const QString logarithmic = Translate(QStringLiteral("Logarithmisch")) + QLatin1Char(' ');

    if (!digital_) page.AddRange(Translate(QStringLiteral("Bereich")), minText, maxText);
    page.AddEdit(Translate(QStringLiteral("Vorgabe")), defaultText, 255, 64);
    if (!digital_) page.AddSpin(Translate(QStringLiteral("Auflösung")), steps, kMinSteps, kMaxSteps, 64);
    page.AddCombo(Translate(QStringLiteral("Charakteristik")), law,
                  {Translate(QStringLiteral("Linear")), logarithmic + Translate(QStringLiteral("Rechts")),
                   logarithmic + Translate(QStringLiteral("Links"))},
                  120);
    page.AddCaption(Translate(QStringLiteral("Knopf")));
    QStringList looks;
    for (int i = 0; i < kPotiKnobLooks; ++i) looks << PotiKnobLookName(i);
    page.AddCombo(Translate(QStringLiteral("Knopf")), knobLook_, looks, 120);
    page.AddColor(Translate(QStringLiteral("Zeiger")), PointerColour);
    page.AddCheck(Translate(QStringLiteral("Mittelstellung einrastend")), CentreDetent);
    AddScaleRows(page, ScaleColour, divisions, interval, start, scaleLaw);
    AddHotkeyRows(page);
    page.AddCaption(Translate(QStringLiteral("Optionen")));
    if (!BackgroundFollowsPanel && !GetBisteTransparent())
        page.AddColor(Translate(QStringLiteral("Hintergrund")), HintergrundFarbe);
    page.AddEdit(Translate(QStringLiteral("Hinweistext")), Hint, 255, 190);
    if (userEdit()) page.AddCheck(Translate(QStringLiteral("Zur Laufzeit einstellbar")), RuntimeAdjustable);
    const int result = SharedPropertyDialog().ShowModal(page);

    // Whatever the result: the settings below are taken back from the rows, so after Cancel
    // the range and the default value have passed through their 8-digit texts.
    minimum_ = double(EditTextToFloat(minText));
    maximum_ = double(EditTextToFloat(maxText));
    DefaultValue = double(EditTextToFloat(defaultText));
    steps_ = steps;
    // Before SetValueLaw, which computes the value from range, steps and position together.
    position_ = std::min(position_, steps_);
    SetValueLaw(uint8_t(law));
    if (scaleLaw >= 0 && scaleLaw <= 3) ScaleLaw = uint8_t(scaleLaw);
    Divisions = divisions;
    MajorInterval = interval;
    MajorStart = start;
    // Paint hands the look to PotiKnobPicture without another check, so an index outside the list
    // becomes look 0.
    if (knobLook_ < 0 || knobLook_ >= kPotiKnobLooks) knobLook_ = 0;
    // While editing, the knob shows the default value just entered. Otherwise it keeps its
    // position, and only the value follows the new range.
    if (userEdit()) Reset();
    // No dot lies at a negative place, so UpdateDisplay takes the dot as moved and has no old one
    // to clear.
    lastDot_ = QPoint(-1, -1);
    dragging_ = false;
    // The click that closed the dialog may reach the knob: it must not start a drag.
    ignoreNextPress_ = true;
    UpdateDisplay();
    update();
    return result;
}

// Stores the value rather than the position, so LoadState finds a fitting step even if range,
// steps or law have changed since. Prefix "MainModul" and element "PT1" give the section
// "MainModul.PT1".
void TPoti::SaveState(IniFile& ini, const QString& prefix) {
    WriteValueState(ini, prefix + QLatin1Char('.') + ElementName, value_);
}

bool TPoti::LoadState(IniFile& ini, const QString& prefix, bool testOnly) {
    const QString section = prefix + QLatin1Char('.') + ElementName;
    // A test only looks for the stored value and leaves the knob alone.
    if (testOnly) return ValueStateExists(ini, section);
    SetValue(ReadValueState(ini, section, DefaultValue));
    return true;
}

// ---------------------------------------------------------------- components

namespace {

// Null when there is no front element or it is of another class; a TDPoti passes, being a TPoti.
TPoti* PotiOf(const TIOBauteil& component) {
    return qobject_cast<TPoti*>(component.FrontElement);
}

}  // namespace

TBTPoti::TBTPoti() : TBTAnalogKnob("TPoti", "PT", 18150) {}

QString TBTPoti::GetDefaultCaption() const {
    return tr3("Einsteller analog\r(Potentiometer)", "Adjustor analogue\r(Potentiometer)",
               "Ajusteur analog.\r(Potentiomètre)");
}

// Without a knob the result is false and `value` stays untouched.
bool TBTPoti::ElementValue(Extended& value) const {
    const TPoti* poti = PotiOf(*this);
    if (poti) value = poti->GetValue();
    return poti;
}

void TBTPoti::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    const QPoint c = OperatorSymbolCentre(*this);
    const int xc = c.x(), yc = c.y();
    canvas.save();
    canvas.setPen(symbol::SymbolPen(OperatorSymbolColour(*this), 2));
    canvas.setBrush(Qt::white);
    // The white body comes before the arrow, which would otherwise be hidden. Leads and arrow meet
    // its middle line at yc - 12.
    canvas.drawRect(QRect(QPoint(xc - 25, yc - 22), QPoint(xc + 25, yc - 2)));
    canvas.setPen(symbol::SymbolPen(OperatorSymbolColour(*this), 1));
    canvas.drawLine(xc - 35, yc - 12, xc - 25, yc - 12);
    canvas.drawLine(xc + 35, yc - 12, xc + 25, yc - 12);
    canvas.drawLine(xc - 20, yc + 10, xc + 20, yc - 34);
    canvas.drawLine(xc + 20, yc - 34, xc + 12, yc - 34);
    canvas.drawLine(xc + 20, yc - 34, xc + 20, yc - 26);
    canvas.restore();
}

TBTDPoti::TBTDPoti() : TBTByteKnob("TDPoti", "DPT", 18110, false) {}

QString TBTDPoti::GetDefaultCaption() const {
    return tr3("Einsteller digital\r(Potentiometer)", "Adjustor digital\r(Potentiometer)",
               "Ajusteur digital\r(Potentiomètre)");
}

void TBTDPoti::BindFrontElement(TFP_Element& element) {
    // Sets range and steps on the bound knob itself, so a plain TPoti becomes digital here too.
    if (auto* poti = qobject_cast<TPoti*>(&element)) poti->SetDigital(true);
}

bool TBTDPoti::ElementValue(Extended& value) const {
    const TPoti* poti = PotiOf(*this);
    if (poti) value = poti->GetValue();
    return poti;
}

void TBTDPoti::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    const QPoint c = OperatorSymbolCentre(*this);
    const int xc = c.x(), yc = c.y();
    canvas.save();
    canvas.setPen(symbol::SymbolPen(OperatorSymbolColour(*this), 5));
    canvas.setBrush(Qt::white);
    // The upright form of the symbol: the body is centred on yc - 10, where the arrow crosses it,
    // with leads of 18 above and below.
    canvas.drawRect(QRect(QPoint(xc - 18, yc - 60), QPoint(xc + 18, yc + 40)));
    canvas.setPen(symbol::SymbolPen(OperatorSymbolColour(*this), 2));
    canvas.drawLine(xc, yc - 78, xc, yc - 60);
    canvas.drawLine(xc, yc + 58, xc, yc + 40);
    canvas.drawLine(xc - 36, yc + 22, xc + 36, yc - 42);
    canvas.drawLine(xc + 36, yc - 42, xc + 24, yc - 42);
    canvas.drawLine(xc + 36, yc - 42, xc + 36, yc - 30);
    DrawByteRangeText(canvas, xc - 45, yc + 90);
    canvas.restore();
}

// ---------------------------------------------------------------- registration

void registerPotiClasses(ElementRegistry& registry) {
    // The element names repeat those the component constructors hand to their base classes.
    registry.Register(
        ElementKind::Of<TPoti>(QStringLiteral("TPoti")).OwnedBy<TBTPoti>(QStringLiteral("TBTPoti")));
    registry.Register(
        ElementKind::Of<TDPoti>(QStringLiteral("TDPoti")).OwnedBy<TBTDPoti>(QStringLiteral("TBTDPoti")));
}
