/*
 * Implements the slider element, a groove with a movable cap, and the analogue and digital
 * components that read it. The cap's position is the value's only store: Wert reads it through the
 * value law, and SetWert places the cap by the inverse law. Mouse, wheel, keys and hotkeys all end
 * in SetStellung, which keeps the cap on the track. The track depends on size and orientation, so
 * a change of either must read the value first, lay out the track again and then set the value
 * back.
 */
#include "frontpanel/Slider.h"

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
#include "frontpanel/ElementRegistry.h"
#include "frontpanel/Hotkey.h"
#include "frontpanel/KnobScale.h"
#include "frontpanel/Knobs.h"
#include "platform/IniFile.h"
#include "platform/Rounding.h"

namespace {

// Records up to this version end after the default value.
constexpr int kVersionLaws = 2;

constexpr int kHotkeyCount = 10;
// More scale intervals than the page offers (1 to 100) come only from a damaged file.
constexpr int kMaxDivisions = 1000;
// Pointer moves ignored after the cap snapped into the middle.
constexpr int kDetentSkip = 10;

constexpr uint16_t vkPageUp = 33, vkPageDown = 34, vkEnd = 35, vkHome = 36;

Extended Pow10(Extended t) {
    return std::exp(t * std::log(Extended(10)));
}

// A whole number as the property page reads it: sign and decimal digits, blanks around them.
bool WholeNumber(const QString& text, int& out) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (ok) out = v;
    return ok;
}

}  // namespace

// The cap: a child showing its picture; its mouse events go to the slider.
class TSliderKnob : public QWidget {
public:
    explicit TSliderKnob(TSlider* slider) : QWidget(slider), slider_(slider) {
        setCursor(Qt::PointingHandCursor);
    }
    QImage Picture;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.drawImage(0, 0, Picture);
    }
    void mousePressEvent(QMouseEvent* e) override {
        e->accept();
        slider_->KnobDown(e->button());
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        e->accept();
        // The event is in the cap's coordinates; mapped to the slider's, the point does not shift
        // as the cap moves beneath it.
        slider_->KnobMove(mapToParent(e->position().toPoint()));
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        e->accept();
        slider_->KnobUp(e->button());
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        e->accept();
        slider_->ElementDblClick();
    }

private:
    TSlider* slider_;
};

// ---------------------------------------------------------------- element

TSlider::TSlider(QWidget* owner) : TFP_Element(owner) {
    BevelOuter = bvNone;
    BevelWidth = 1;
    BorderWidth = 2;
    BackgroundFollowsPanel = true;
    // The cap must exist before the first resize, because Relayout reads its position and size.
    auto* knob = new TSliderKnob(this);
    knob_ = knob;
    LoadKnobPicture();
    knob_->move(5, 15);
    resize(32, 160);
    // Qt holds back the resize event of a widget that has not been shown, so the track is laid out
    // here. Recording the size lets a later Relayout at the same size return at once.
    LayoutTrack();
    layoutSize_ = size();
    knob_->move(int(RoundHalfEven(width() / 2.0 - knob_->width() / 2.0)), knob_->y());
    // Position 0 lies before the track, so the clamp puts the cap at its start, which is the
    // minimum.
    SetStellung(0);
    Hint = tr3("Einsteller", "Adjustor", "Ajusteur");
    CreateHotkeys(kHotkeyCount, [this](THotkey& h) { HotkeyPress(h.ActionIndex); });
    HotkeyActions = std::make_unique<QStringList>(RangeHotkeyActions());
}

TDSlider::TDSlider(QWidget* owner) : TSlider(owner) {
    SetBisteDigital(true);
}

void TSlider::LoadKnobPicture() {
    auto* knob = static_cast<TSliderKnob*>(knob_);
    knob->Picture = SliderKnobPicture(senkrecht_);
    knob->resize(knob->Picture.size());
    knob->update();
}

// The track begins and ends FrameWidth() + 9 pixels from the slider's ends. This symmetry lets one
// pair of numbers serve both screen coordinates and positions, which a vertical slider counts from
// the bottom. A height of 160 and a frame width of 2 give a track from 11 to 149.
void TSlider::LayoutTrack() {
    const int fw = FrameWidth(), w = width(), h = height();
    if (senkrecht_) {
        groove_ = {w / 2 - 2, fw + 3, w / 2 + 1, h - fw - 4};
        trackStart_ = groove_.Top + 6;
        trackEnd_ = groove_.Bottom - 5;
    } else {
        groove_ = {fw + 3, h / 2 - 2, w - fw - 4, h / 2 + 1};
        trackStart_ = groove_.Left + 6;
        trackEnd_ = groove_.Right - 5;
    }
}

// Takes the height as a parameter because, right after a resize, the cap still stands where the
// old height put it.
int TSlider::StellungAt(int h) const {
    if (senkrecht_) return h - knob_->y() - knob_->height() / 2;
    return knob_->x() + knob_->width() / 2;
}

int TSlider::Stellung() const {
    EnsureLayout();
    return StellungAt(height());
}

void TSlider::SetStellung(int position) {
    EnsureLayout();
    // On a slider too short for its margins the end comes before the start, and std::clamp needs
    // its bounds in order.
    position = std::clamp(position, std::min(trackStart_, trackEnd_), std::max(trackStart_, trackEnd_));
    if (senkrecht_)
        knob_->move(knob_->x(), height() - position - knob_->height() / 2);
    else
        knob_->move(position - knob_->width() / 2, knob_->y());
}

void TSlider::Relayout() {
    if (size() == layoutSize_) return;
    // The value at the size the track was laid out for.
    const int old = StellungAt(layoutSize_.height());
    // ValueAt works on the old track, which must still be in place here; LayoutTrack overwrites it
    // next.
    const Extended value = ValueAt(old);
    LayoutTrack();
    // Set before SetWert, so that a nested Relayout finds nothing to do. The value returns only to
    // the nearest pixel.
    layoutSize_ = size();
    if (senkrecht_)
        knob_->move(int(RoundHalfEven(width() / 2.0 - knob_->width() / 2.0)), knob_->y());
    else
        knob_->move(knob_->x(), int(RoundHalfEven(height() / 2.0 - knob_->height() / 2.0)));
    SetWert(value);
    update();
}

void TSlider::resizeEvent(QResizeEvent* event) {
    TFP_Element::resizeEvent(event);
    Relayout();
}

Extended TSlider::PositionToValue(int position) const {
    EnsureLayout();
    return ValueAt(position);
}

// Turns the share t of the track into a value. Halfway along, with a range of 0 to 255, the linear
// law gives 127.5, law 1 gives 61.3 and law 2 gives 193.7; GanzWert rounds these to 128, 61 and
// 194. The logarithmic laws still meet the limits at the ends, since 10^0 - 1 is 0 and 10^1 - 1 is
// 9.
Extended TSlider::ValueAt(int position) const {
    const Extended lo = minWert_, hi = maxWert_, d = hi - lo;
    const int length = trackEnd_ - trackStart_;
    // No range or no track: the value is fixed at the minimum.
    if (d == 0 || length == 0) return lo;
    const Extended t = Extended(position - trackStart_) / length;
    Extended v;
    switch (ValueLaw) {
        case 1:
            v = lo + d * (Pow10(t) - 1) / 9;
            break;
        case 2:
            v = hi - d * (Pow10(1 - t) - 1) / 9;
            break;
        default:
            v = lo + t * d;
            break;
    }
    return GanzWert ? RoundHalfEven(v) : v;
}

// The inverse of ValueAt. On a track from 11 to 149 with range 0 to 255, law 1 turns 61 into
// log10(9 * 61 / 255 + 1) = 0.499 and so into position 80, the middle of the track.
int TSlider::ValueToPosition(Extended v) const {
    EnsureLayout();
    const Extended lo = minWert_, hi = maxWert_, d = hi - lo;
    if (d == 0) return trackStart_;
    if (GanzWert) v = RoundHalfEven(v);
    Extended t;
    switch (ValueLaw) {
        case 1:
            t = std::log10(9 * (v - lo) / d + 1);
            break;
        case 2:
            t = 1 - std::log10(1 + 9 * (hi - v) / d);
            break;
        default:
            t = (v - lo) / d;
            break;
    }
    // A value outside a logarithmic law's domain has no position: the cap goes to the start.
    if (std::isnan(t)) return trackStart_;
    const Extended p = t * (trackEnd_ - trackStart_) + trackStart_;
    // The wide limits only keep the conversion to int defined, for example for the minus infinity
    // of log10(0). SetStellung clamps to the track itself.
    return int(std::clamp<Extended>(RoundHalfEven(p), -1e6L, 1e6L));
}

Extended TSlider::Wert() const {
    return PositionToValue(Stellung());
}

void TSlider::SetWert(Extended value) {
    SetStellung(ValueToPosition(value));
}

// The cap stays where it is, so a new limit changes the value it stands for. A caller that wants a
// certain value sets it afterwards.
void TSlider::SetMinWert(int16_t v) {
    minWert_ = v;
    update();
}

void TSlider::SetMaxWert(int16_t v) {
    maxWert_ = v;
    update();
}

void TSlider::SetSkalenFarbe(TColor c) {
    skalenFarbe_ = c;
    update();
}

// Switching off clears only the flag; the range and GanzWert stay as they are.
void TSlider::SetBisteDigital(bool on) {
    digital_ = on;
    if (!on) return;
    SetMaxWert(255);
    SetMinWert(0);
    GanzWert = true;
}

void TSlider::SetSenkrecht(bool on) {
    if (on == senkrecht_) return;
    // The value survives the turn as a 4-byte float, as the setting has always kept it.
    const float value = float(Wert());
    senkrecht_ = on;
    // Announces the coming size, so that Relayout returns if resize() sends its event at once.
    // Otherwise it would read the cap in the new orientation against the old track.
    layoutSize_ = QSize(height(), width());
    resize(height(), width());
    LoadKnobPicture();
    LayoutTrack();
    layoutSize_ = size();
    if (senkrecht_)
        knob_->move(int(RoundHalfEven(width() / 2.0 - knob_->width() / 2.0)), knob_->y());
    else
        knob_->move(knob_->x(), int(RoundHalfEven(height() / 2.0 - knob_->height() / 2.0)));
    SetWert(value);
    update();
}

// Steps by one unit only where the track has more pixels than the range has units. With 0 to 1000
// on 138 linear pixels a unit is 0.14 pixel and would round back to the same position, so the cap
// moves by a pixel instead, about 7 units.
void TSlider::StepUp() {
    if (GanzWert && trackEnd_ - trackStart_ > std::abs(maxWert_ - minWert_))
        SetWert(Wert() + 1);
    else
        SetStellung(Stellung() + 1);
}

void TSlider::StepDown() {
    if (GanzWert && trackEnd_ - trackStart_ > std::abs(maxWert_ - minWert_))
        SetWert(Wert() - 1);
    else
        SetStellung(Stellung() - 1);
}

void TSlider::Reset() {
    SetWert(DefaultValue);
}

// ---- painting ----

void TSlider::Paint(QPainter& p) {
    EnsureLayout();
    TFP_Element::Paint(p);
    const int fw = FrameWidth();
    const int across = senkrecht_ ? width() : height();
    const int x = across - fw - 1;

    if (ScaleLaw >= 1 && ScaleLaw <= 3 && Divisions > 0) {
        p.save();
        p.setPen(QPen(ToQColor(skalenFarbe_), 1));
        const int s = trackStart_, e = trackEnd_, l = e - s;
        int since = 0;
        for (int j = 0; j <= Divisions; ++j) {
            const double share = double(j) / Divisions;
            // Scale law 2 puts equal value steps where value law 1 places them, and scale law 3
            // does so for value law 2, counting from the maximum. With ten divisions the first
            // step lies at log10(1.9) = 0.28 of the track. The two laws are separate settings, so
            // the scale need not match the values.
            const double lg = std::log10(9 * share + 1);
            double c;
            if (ScaleLaw == 1)
                c = e - j * double(l) / Divisions;
            else if (ScaleLaw == 2)
                c = senkrecht_ ? e - l * lg : s + l * lg;
            else
                c = senkrecht_ ? s + l * lg : e - l * lg;
            const int at = int(RoundHalfEven(c));
            const bool major = NextTickIsMajor(j + 1, MajorStart, MajorInterval, since);
            // With 32 pixels across and a frame of 2, a major tick runs from 3 to 29 and a minor
            // one, shortened by 29 / 6 at both ends, from 7 to 25.
            const int from = major ? fw + 1 : fw + 1 + x / 6;
            const int to = major ? x : x - x / 6;
            if (senkrecht_)
                WinLine(p, QPoint(from, at), QPoint(to, at));
            else
                WinLine(p, QPoint(at, from), QPoint(at, to));
        }
        p.restore();
    }

    // The groove: darker while the slider has the focus, sunk into the panel.
    const QRect g = groove_.ToQRect();
    p.fillRect(g, ToQColor(hasFocus() ? TColor(0x808080) : TColor(0xC0C0C0)));
    p.fillRect(QRect(g.left(), g.top(), g.width(), 1), Qt::black);
    p.fillRect(QRect(g.left(), g.top(), 1, g.height()), Qt::black);
    p.fillRect(QRect(g.left(), g.bottom(), g.width(), 1), Qt::white);
    p.fillRect(QRect(g.right(), g.top() + 1, 1, g.height() - 1), Qt::white);
    if (hasFocus()) DrawFocusMark(p);
}

// ---- operator input ----

void TSlider::KnobDown(Qt::MouseButton button) {
    if (userEdit() || button != Qt::LeftButton) return;
    dragging_ = true;
    if (isEnabled() && isVisible()) setFocus(Qt::MouseFocusReason);
    // An earlier drag may have ended with moves still to be skipped.
    moveSkip_ = 0;
}

void TSlider::KnobMove(QPoint at) {
    if (!dragging_) return;
    if (moveSkip_ > 0) {
        --moveSkip_;
        return;
    }
    // The cap's centre goes to the pointer itself, wherever the cap was gripped. The subtraction
    // counts from the bottom.
    int c = senkrecht_ ? height() - at.y() : at.x();
    if (CentreDetent) {
        const int middle = TrackMiddle(), now = Stellung();
        // Only a crossing snaps: with the middle at 80, a cap at 70 and the pointer at 90, the cap
        // stops at 80 and the next ten moves are dropped. Once it stands on the middle neither
        // test holds, so it can leave again.
        if ((c < middle && now > middle) || (c > middle && now < middle)) {
            c = middle;
            moveSkip_ = kDetentSkip;
        }
    }
    // The detour through the value makes the cap stop at whole numbers when GanzWert is set. On a
    // linear track from 11 to 149 with range 0 to 10, a pointer at 20 means 0.65, so the cap jumps
    // to 1 at position 25.
    SetStellung(ValueToPosition(PositionToValue(c)));
}

void TSlider::KnobUp(Qt::MouseButton button) {
    if (userEdit() || button != Qt::LeftButton) return;
    dragging_ = false;
    if (isEnabled() && isVisible()) setFocus(Qt::MouseFocusReason);
}

void TSlider::wheelEvent(QWheelEvent* event) {
    // Accepted even when ignored, so the parent does not get the wheel. One event is one step,
    // however large its delta.
    event->accept();
    if (userEdit()) return;
    const int delta = event->angleDelta().y();
    if (delta > 0) StepUp();
    if (delta < 0) StepDown();
}

void TSlider::keyPressEvent(QKeyEvent* event) {
    PanelKey key;
    if (userEdit() || !PanelKeyFromEvent(*event, key)) return TFP_Element::keyPressEvent(event);
    switch (key.Key) {
        case vkPageUp:
            StepUp();
            break;
        case vkPageDown:
            StepDown();
            break;
        case vkHome:
            SetStellung(trackStart_);
            break;
        case vkEnd:
            SetStellung(trackEnd_);
            break;
        default:
            return TFP_Element::keyPressEvent(event);
    }
    event->accept();
}

// The ends are set as track positions, not as values, so they hold under each value law and in a
// reversed range too.
void TSlider::HotkeyPress(int action) {
    switch (action) {
        case actMin:
            SetStellung(trackStart_);
            break;
        case actMax:
            SetStellung(trackEnd_);
            break;
        case actCentre:
            SetStellung(TrackMiddle());
            break;
        case actReset:
            Reset();
            break;
        case actInc:
            StepUp();
            break;
        case actDec:
            StepDown();
            break;
        default:
            break;
    }
}

// ---- record ----

void TSlider::SaveToStream(ValueWriter& w) {
    // The order and widths here are the record format, and LoadFromStream must read them in step.
    // The current value is not stored: loading ends at DefaultValue.
    TFP_Element::SaveToStream(w);
    w.WriteRawInt32(int32_t(skalenFarbe_));
    w.WriteRawInt32(int32_t(HintergrundFarbe));
    w.WriteRawUInt8(GanzWert ? 1 : 0);
    w.WriteRawInt16(maxWert_);
    w.WriteRawInt16(minWert_);
    w.WriteRawUInt8(senkrecht_ ? 1 : 0);
    w.WriteRawInt16(int16_t(std::clamp(height(), 0, 32767)));
    w.WriteRawInt16(int16_t(std::clamp(width(), 0, 32767)));
    w.WriteInteger(DefaultValue);
    w.WriteInteger(ValueLaw);
    w.WriteInteger(ScaleLaw);
    w.WriteInteger(Divisions);
    w.WriteInteger(MajorStart);
    w.WriteInteger(MajorInterval);
    w.WriteBoolean(CentreDetent);
}

void TSlider::LoadFromStream(ValueReader& r, int version) {
    TFP_Element::LoadFromStream(r, version);
    SetSkalenFarbe(TColor(r.ReadRawInt32()));
    // Kept as stored, not through the setter.
    HintergrundFarbe = TColor(r.ReadRawInt32());
    GanzWert = r.ReadRawUInt8() != 0;
    SetMaxWert(r.ReadRawInt16());
    SetMinWert(r.ReadRawInt16());
    // Comes before the size, because turning swaps width and height. The resize below then sets
    // the stored pair, which belongs to the stored orientation.
    SetSenkrecht(r.ReadRawUInt8() != 0);
    const int h = r.ReadRawInt16();
    const int w = r.ReadRawInt16();
    DefaultValue = int16_t(r.ReadCount(-32768, 32767, "slider default"));
    // Records of version 2 or lower lack these fields, and the slider keeps the laws and scale it
    // has.
    if (version > kVersionLaws) {
        ValueLaw = uint8_t(r.ReadCount(0, 2, "slider law"));
        ScaleLaw = uint8_t(r.ReadCount(0, 3, "slider scale law"));
        Divisions = r.ReadInteger();
        // The limit bounds the tick loop in Paint; zero and negative counts pass and draw no
        // scale.
        if (Divisions > kMaxDivisions) r.Fail(QStringLiteral("Scale of %1 divisions").arg(Divisions));
        MajorStart = r.ReadInteger();
        MajorInterval = r.ReadInteger();
        CentreDetent = r.ReadBoolean();
    }
    resize(w, h);
    // A hidden slider gets its resize event only later, so the track is laid out here. Reset
    // follows because the default's position depends on range, law and track.
    Relayout();
    Reset();
    update();
}

// ---- property page and state ----

int TSlider::ShowProperties() {
    PropertyPage page;
    page.Caption = Hint;
    page.HelpContext = digital_ ? 18115 : 18155;
    // The page edits copies of the numbers and the orientation, so the texts can be checked first
    // and the turn can go through SetSenkrecht.
    QString minText = QString::number(minWert_), maxText = QString::number(maxWert_);
    QString defaultText = QString::number(DefaultValue);
    bool whole = GanzWert, vertical = senkrecht_;
    int valueLaw = ValueLaw, scaleLaw = ScaleLaw;
    int divisions = Divisions, interval = MajorInterval, start = MajorStart;
    const QString logarithmic = Translate(QStringLiteral("Logarithmisch")) + QLatin1Char(' ');
    const QString up = logarithmic + Translate(QStringLiteral("Auf")),
                  down = logarithmic + Translate(QStringLiteral("Ab"));

    // Without this row the two texts keep the present limits and pass the number check below.
    if (!digital_) page.AddRange(Translate(QStringLiteral("Bereich")), minText, maxText);
    page.AddCheck(Translate(QStringLiteral("Ganze Werte")), whole);
    page.AddEdit(Translate(QStringLiteral("Vorgabe")), defaultText, 255, 64);
    page.AddCombo(Translate(QStringLiteral("Charakteristik")), valueLaw,
                  {Translate(QStringLiteral("Linear")), up, down}, 120);
    page.AddCheck(Translate(QStringLiteral("Senkrecht")), vertical);
    page.AddCaption(Translate(QStringLiteral("Knopf")));
    page.AddCheck(Translate(QStringLiteral("Mittelstellung einrastend")), CentreDetent);
    AddScaleRows(page, skalenFarbe_, divisions, interval, start, scaleLaw);
    AddHotkeyRows(page);
    page.AddCaption(Translate(QStringLiteral("Optionen")));
    if (!BackgroundFollowsPanel && !GetBisteTransparent())
        page.AddColor(Translate(QStringLiteral("Hintergrund")), HintergrundFarbe);
    page.AddEdit(Translate(QStringLiteral("Hinweistext")), Hint, 255, 190);
    if (userEdit()) page.AddCheck(Translate(QStringLiteral("Zur Laufzeit einstellbar")), RuntimeAdjustable);
    const int result = SharedPropertyDialog().ShowModal(page);

    GanzWert = whole;
    if (valueLaw >= 0 && valueLaw <= 2) ValueLaw = uint8_t(valueLaw);
    if (scaleLaw >= 0 && scaleLaw <= 3) ScaleLaw = uint8_t(scaleLaw);
    // The texts in their order; the first that is no whole number is reported and the settings
    // after it are not taken.
    auto take = [&](const QString& text, int& out) {
        if (WholeNumber(text, out)) return true;
        ShowConversionError(tr3("'%1' ist kein gültiger Integerwert", "'%1' is not a valid integer value",
                                "'%1' n'est pas une valeur entière correcte")
                                .arg(text));
        return false;
    };
    int lo = minWert_, hi = maxWert_, def = DefaultValue;
    // The && stops at the first bad text, so at most one message appears.
    const bool numbers = take(minText, lo) && take(maxText, hi) && take(defaultText, def);
    if (numbers) {
        SetMinWert(int16_t(std::clamp(lo, -32768, 32767)));
        SetMaxWert(int16_t(std::clamp(hi, -32768, 32767)));
        // The default is pulled into the new range: 150 with 0 to 100 becomes 100.
        if (def < minWert_) def = minWert_;
        if (def > maxWert_) def = maxWert_;
        DefaultValue = int16_t(def);
        // While editing, the cap goes to the new default. Otherwise it keeps its place and stands
        // for what the new range gives there.
        if (userEdit()) Reset();
        Divisions = divisions;
        MajorInterval = interval;
        MajorStart = start;
        // Turned last, so that the value carried over is read in the new range.
        SetSenkrecht(vertical);
    }
    update();
    return result;
}

void TSlider::SaveState(IniFile& ini, const QString& prefix) {
    WriteValueState(ini, prefix + QLatin1Char('.') + ElementName, Wert());
}

bool TSlider::LoadState(IniFile& ini, const QString& prefix, bool testOnly) {
    const QString section = prefix + QLatin1Char('.') + ElementName;
    // With testOnly the cap is left alone and the result tells whether a state exists. A real load
    // returns true in either case.
    if (testOnly) return ValueStateExists(ini, section);
    SetWert(ReadValueState(ini, section, DefaultValue));
    return true;
}

// ---------------------------------------------------------------- components

namespace {

TSlider* SliderOf(const TIOBauteil& component) {
    // Null when there is no element or one of another type; qobject_cast also accepts TDSlider,
    // which derives from TSlider.
    return qobject_cast<TSlider*>(component.FrontElement);
}

}  // namespace

TBTSlider::TBTSlider() : TBTAnalogKnob("TSlider", "SR", 18155) {}

QString TBTSlider::GetDefaultCaption() const {
    return tr3("Einsteller analog\r(Schieber)", "Adjustor analogue\r(Slider)", "Ajusteur analog.\r(Curseur)");
}

bool TBTSlider::ElementValue(Extended& value) const {
    const TSlider* slider = SliderOf(*this);
    if (slider) value = slider->Wert();
    return slider;
}

void TBTSlider::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    const QPoint c = OperatorSymbolCentre(*this);
    const int x = c.x(), y = c.y();
    const QColor colour = OperatorSymbolColour(*this);
    canvas.save();
    canvas.setPen(symbol::SymbolPen(colour, 3));
    canvas.setBrush(Qt::white);
    canvas.drawRect(QRect(QPoint(x - 25, y - 24), QPoint(x + 25, y - 4)));
    canvas.setPen(symbol::SymbolPen(colour, 1));
    canvas.drawLine(x - 35, y - 14, x - 25, y - 14);
    canvas.drawLine(x + 35, y - 14, x + 25, y - 14);
    // The arrow below the cap points at it.
    canvas.drawLine(x, y + 24, x, y - 2);
    canvas.drawLine(x, y - 2, x - 6, y + 6);
    canvas.drawLine(x, y - 2, x + 6, y + 6);
    canvas.restore();
}

TBTDSlider::TBTDSlider() : TBTByteKnob("TDSlider", "DSR", 18115, true) {}

QString TBTDSlider::GetDefaultCaption() const {
    return tr3("Einsteller digital\r(Schieber)", "Slider (digital)", "Curseur (digital)");
}

void TBTDSlider::BindFrontElement(TFP_Element& element) {
    // Binding sets the range to 0 to 255 with whole numbers, so this holds for a plain TSlider as
    // well.
    if (auto* slider = qobject_cast<TSlider*>(&element)) slider->SetBisteDigital(true);
}

bool TBTDSlider::ElementValue(Extended& value) const {
    const TSlider* slider = SliderOf(*this);
    if (slider) value = slider->Wert();
    return slider;
}

void TBTDSlider::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    const QPoint c = OperatorSymbolCentre(*this);
    const int x = c.x(), y = c.y();
    const QColor colour = OperatorSymbolColour(*this);
    canvas.save();
    canvas.setPen(symbol::SymbolPen(colour, 5));
    canvas.setBrush(Qt::white);
    // The body runs from y - 64 to y + 36, so its middle is y - 14, the height of the arrow. The
    // leads start at its two ends.
    canvas.drawRect(QRect(QPoint(x - 18, y - 64), QPoint(x + 18, y + 36)));
    canvas.setPen(symbol::SymbolPen(colour, 2));
    canvas.drawLine(x, y - 82, x, y - 64);
    canvas.drawLine(x, y + 54, x, y + 36);
    // The arrow to the right of the body points at it.
    canvas.drawLine(x + 46, y - 14, x + 22, y - 14);
    canvas.drawLine(x + 22, y - 14, x + 30, y - 20);
    canvas.drawLine(x + 22, y - 14, x + 30, y - 8);
    canvas.restore();
    DrawByteRangeText(canvas, x - 45, y + 86);
}

// ---------------------------------------------------------------- registration

void registerSliderClasses(ElementRegistry& registry) {
    registry.Register(
        ElementKind::Of<TSlider>(QStringLiteral("TSlider")).OwnedBy<TBTSlider>(QStringLiteral("TBTSlider")));
    registry.Register(ElementKind::Of<TDSlider>(QStringLiteral("TDSlider"))
                          .OwnedBy<TBTDSlider>(QStringLiteral("TBTDSlider")));
}
