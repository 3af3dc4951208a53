/*
 * Shows a number as the lit part of a bar, in two forms: separate LEDs and a continuous pixel
 * band. A component's Calculate passes a changed value to SetWert, which turns it into a
 * percentage of Von to Bis and then into a target. The shown level jumps to the target where the
 * attack or decay time is 0; otherwise the two timers step it there. The target depends on range,
 * orientation and length or LED count, so the property pages set the value again after changing
 * them.
 */
#include "frontpanel/Bars.h"

#include <QPainter>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>
#include <utility>

#include "core/model/SymbolFonts.h"
#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/ElementRegistry.h"
#include "platform/Rounding.h"

namespace {
// Records before this version carry no LED spacing; their shape 2 was a gapless rectangle.
constexpr int kVersionSpacing = 40;

constexpr TColor kUnlit = 0x808080;
constexpr TColor kSilver = 0xC0C0C0;
constexpr TColor kSymbolSelected = 0x0000FF;
// The value the components write at start and stop: far below any range, so the bar empties.
constexpr Extended kEmpty = -1e8L;
// A range narrower than this is refused by the property pages.
constexpr double kMinRange = 1e-4;

TLEDBAR* LedBarOf(const TIOBauteil& c) {
    return qobject_cast<TLEDBAR*>(c.FrontElement);
}
TLeuchtbalken* LightBarOf(const TIOBauteil& c) {
    return qobject_cast<TLeuchtbalken*>(c.FrontElement);
}

// Runs `timer` every `ms` milliseconds; 0 stops it.
void SetInterval(QTimer& timer, int ms) {
    if (ms > 0)
        timer.start(ms);
    else
        timer.stop();
}

// Hands a byte above `last` to the reader's Fail with its name and value, since the callers cast
// the result to an enum or use it as a shape.
uint8_t ReadEnum(ValueReader& r, uint8_t last, const char* what) {
    const uint8_t v = r.ReadRawUInt8();
    if (v > last) r.Fail(QStringLiteral("%1 %2 out of range").arg(QLatin1String(what)).arg(v));
    return v;
}

// The combo index is cast to TOrientation, so the items must keep the order of the enumerators.
QStringList OrientationItems() {
    return {Translate(QStringLiteral("Auf")), Translate(QStringLiteral("Ab")),
            Translate(QStringLiteral("Rechts")), Translate(QStringLiteral("Links"))};
}

QStringList ModeItems() {
    return {Translate(QStringLiteral("Balken")), Translate(QStringLiteral("Punkt"))};
}

// The range texts taken back from the page: only a range wider than kMinRange replaces the old.
void TakeRange(const QString& low, const QString& high, double& von, double& bis) {
    const double v = double(TFP_Element::EditTextToFloat(low));
    const double b = double(TFP_Element::EditTextToFloat(high));
    // Both ends change together or not at all. 10 to 5 gives -5 and 3 to 3 gives 0, so both are
    // refused, and ValueToPercent gets no zero width from a page.
    if (b - v > kMinRange) {
        von = v;
        bis = b;
    }
}

// The rows both bars' pages share and what the bars take from them in the same order: range,
// orientation, mode and times first, the zones and options last; limits, times and mode are
// taken back first, range and value last.
template <class Bar>
class BarPage {
public:
    // Copies the bar's settings and adds the first rows. The page writes into these members, so
    // the object has to live until Finish; a bar may add rows of its own between this and Show.
    BarPage(Bar& bar, TOrientation orientation, int helpContext)
        : bar_(bar),
          low_(TFP_Element::FloatToEditText(bar.Von)),
          high_(TFP_Element::FloatToEditText(bar.Bis)),
          orientation_(int(orientation)),
          mode_(int(bar.LEDModus())),
          attack_(bar.LEDAttack()),
          decay_(bar.LEDDecay()),
          limit1_(bar.Zones.Limit1),
          limit2_(bar.Zones.Limit2),
          limit3_(bar.Zones.Limit3),
          zones_(bar.Zones) {
        Page.Caption = bar.Hint;
        Page.HelpContext = helpContext;
        Page.AddRange(Translate(QStringLiteral("Bereich")), low_, high_);
        Page.AddCombo(Translate(QStringLiteral("Orientierung")), orientation_, OrientationItems(), 120);
        Page.AddCombo(Translate(QStringLiteral("Modus")), mode_, ModeItems(), 120);
        Page.AddSpin(Translate(QStringLiteral("Anstiegszeit")), attack_, 0, 10, 64);
        Page.AddSpin(Translate(QStringLiteral("Abfallzeit")), decay_, 0, 10, 64);
    }

    // Adds the zones and options, shows the page and takes limits, times and mode back.
    int Show() {
        zones_.AddRows(Page, limit1_, limit2_, limit3_);
        Page.AddCaption(Translate(QStringLiteral("Optionen")));
        Page.AddEdit(Translate(QStringLiteral("Hinweistext")), bar_.Hint, 255, 190);
        if (bar_.userEdit())
            Page.AddCheck(Translate(QStringLiteral("Zur Laufzeit einstellbar")), bar_.RuntimeAdjustable);
        const int result = SharedPropertyDialog().ShowModal(Page);
        zones_.Limit1 = int16_t(limit1_);
        zones_.Limit2 = int16_t(limit2_);
        zones_.Limit3 = int16_t(limit3_);
        bar_.Zones = zones_;
        bar_.SetLEDAttack(attack_);
        bar_.SetLEDDecay(decay_);
        if (mode_ >= 0 && mode_ <= int(TModus::Punkt)) bar_.SetLEDModus(TModus(mode_));
        return result;
    }

    // The orientation chosen; false when the combo chose none.
    bool Orientation(TOrientation& o) const {
        if (orientation_ < 0 || orientation_ > int(TOrientation::LBlinks)) return false;
        o = TOrientation(orientation_);
        return true;
    }

    // Takes the range (only a wide enough one) and shows the value on it again.
    void Finish() {
        // The range comes last, after the caller has set orientation and LED count, so that
        // SetWert computes the target from all the new settings.
        TakeRange(low_, high_, bar_.Von, bar_.Bis);
        bar_.SetWert(bar_.Wert());
        bar_.update();
    }

    PropertyPage Page;

private:
    Bar& bar_;
    QString low_, high_;
    int orientation_, mode_, attack_, decay_, limit1_, limit2_, limit3_;
    BarZones zones_;
};
}  // namespace

// ---------------------------------------------------------------- shared

void BarZones::WriteColours(ValueWriter& w) const {
    // Colour 1 is stored last; ReadColours uses the same order, and changing one alone would mix
    // up the zones.
    for (TColor c : {BarColor2, BarColor3, BarColor4, BarColor1}) w.WriteRawInt32(int32_t(c));
}

void BarZones::ReadColours(ValueReader& r) {
    for (TColor* c : {&BarColor2, &BarColor3, &BarColor4, &BarColor1}) *c = TColor(r.ReadRawInt32());
}

void BarZones::WriteLimits(ValueWriter& w) const {
    for (int16_t l : {Limit1, Limit2, Limit3}) w.WriteRawInt16(l);
}

void BarZones::ReadLimits(ValueReader& r) {
    for (int16_t* l : {&Limit1, &Limit2, &Limit3}) *l = r.ReadRawInt16();
}

void BarZones::AddRows(PropertyPage& page, int& limit1, int& limit2, int& limit3) {
    const QString farbe = Translate(QStringLiteral("Farbe")), grenze = Translate(QStringLiteral("Grenze"));
    page.AddCaption(farbe);
    page.AddColor(farbe + QStringLiteral(" 1"), BarColor1);
    page.AddSpin(grenze + QStringLiteral(" 1 [%]"), limit1, 1, 100, 64);
    page.AddColor(farbe + QStringLiteral(" 2"), BarColor2);
    page.AddSpin(grenze + QStringLiteral(" 2 [%]"), limit2, 1, 100, 64);
    page.AddColor(farbe + QStringLiteral(" 3"), BarColor3);
    page.AddSpin(grenze + QStringLiteral(" 3 [%]"), limit3, 1, 100, 64);
    page.AddColor(farbe + QStringLiteral(" 4"), BarColor4);
}

// A value of 5 on a range of -10 to 10 gives 15 / 20 * 100 = 75.
int ValueToPercent(Extended x, double von, double bis) {
    // Far outside the range (the components' -1e8) the quotient is large: the clamp takes it.
    const Extended percent = (x - von) / std::fabs(Extended(bis) - von) * 100;
    // Clamped before the cast to int: -1e8 on a range 1e-4 wide gives about -1e14, which int could
    // not hold.
    return int(std::clamp<int64_t>(RoundToInt64(percent), 0, 100));
}

void SwapForOrientation(TFP_Element& element, TOrientation old, TOrientation now) {
    // From up to right a 16 x 160 element becomes 160 x 16; from up to down it keeps its size.
    if (IsVertical(old) != IsVertical(now)) element.resize(element.height(), element.width());
}

// ---------------------------------------------------------------- LED bar

TLEDBAR::TLEDBAR(QWidget* owner) : TFP_Element(owner) {
    Hint = tr3("LED-Bar", "LED bar", "Bargraph à leds");
    resize(16, 160);
    // LEDs that change are painted over; nothing else of the bar needs clearing.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(&decayTimer_, &QTimer::timeout, this, &TLEDBAR::DecayTick);
    connect(&attackTimer_, &QTimer::timeout, this, &TLEDBAR::AttackTick);
    // The setters run with the members' own start values, to start the timers and to fill the LED
    // colours.
    SetLEDAttack(attack_);
    SetLEDDecay(decay_);
    SetLEDAnzahl(ledAnzahl_);
}

TLEDBAR::~TLEDBAR() = default;

void TLEDBAR::SetLEDAnzahl(int n) {
    // LEDs are numbered from 1, at the 100 % end, to n, at the zero end; at least 3 are kept.
    ledAnzahl_ = std::clamp(n, 3, kMaxLeds);
    AssignLedColors();
}

void TLEDBAR::SetWert(Extended x) {
    wert_ = x;
    SetLEDProzent(ValueToPercent(x, Von, Bis));
}

// Levels count from the full end, so a smaller number is a higher level: the LEDs from the level
// to the last are lit. With 10 LEDs 100 % gives 1 (all lit), 75 % gives 25 * 10 / 100 + 1 = 3
// (eight lit) and 0 % gives 11 (none).
void TLEDBAR::SetLEDProzent(int p) {
    ledProzent_ = std::clamp(p, 0, 100);
    // In whole numbers: the level must not fall one LED short by a rounding of the fraction.
    const int target = (100 - ledProzent_) * ledAnzahl_ / 100 + 1;
    // The peak follows a level that rose or stayed; a falling level leaves it.
    if (TargetLevel >= target) PeakIndex = target;
    TargetLevel = target;
    // Only a direction whose time is 0 jumps; for the other, ShownLevel stays and its timer moves
    // it.
    if ((attack_ == 0 && ShownLevel > TargetLevel) || (decay_ == 0 && ShownLevel < TargetLevel)) {
        UpdateLeds(TargetLevel);
        ShownLevel = TargetLevel;
    }
}

void TLEDBAR::SetLEDModus(TModus m) {
    modus_ = m;
    SetLEDProzent(ledProzent_);
    // Shown also when no timer runs to show it.
    UpdateLeds(ShownLevel);
}

// Setting the same percentage again counts as a level that stayed, so PeakIndex moves to the
// present target.
void TLEDBAR::SetLEDPeakHold(bool on) {
    peakHold_ = on;
    SetLEDProzent(ledProzent_);
    UpdateLeds(ShownLevel);
}

void TLEDBAR::SetLEDAttack(int ms) {
    attack_ = std::max(0, ms);
    SetInterval(attackTimer_, attack_);
}

void TLEDBAR::SetLEDDecay(int ms) {
    decay_ = std::max(0, ms);
    SetInterval(decayTimer_, decay_);
}

// Each LED gets its colour from the percentage at its lower edge, and a later test overrides an
// earlier one. With 10 LEDs and limits 30, 60 and 90, LED 8 (20 %) gets colour 1, LED 7 (30 %)
// colour 2, LED 4 (60 %) colour 3 and LED 1 (90 %) colour 4. It has to run again when zones or
// count change.
void TLEDBAR::AssignLedColors() {
    const int n = ledAnzahl_;
    for (int i = 1; i <= n; ++i) {
        const double p = double(n - i) * 100 / n;
        TColor c = Zones.Limit1 > p ? Zones.BarColor1 : Zones.BarColor2;
        if (p >= Zones.Limit2) c = Zones.BarColor3;
        if (p >= Zones.Limit3) c = Zones.BarColor4;
        Leds[size_t(i)].LedColor = c;
    }
}

void TLEDBAR::UpdateLeds(int level) {
    for (int i = ledAnzahl_; i >= 1; --i) {
        // A bar lights everything from the level down to the zero end plus the held peak; a dot
        // lights one LED, or none at level n + 1.
        const bool lit = modus_ == TModus::Balken ? i >= level || (i == PeakIndex && peakHold_) : i == level;
        Led& led = Leds[size_t(i)];
        // An unchanged LED asks for no paint, so calling this in every tick costs no drawing.
        if (led.Lit == lit) continue;
        led.Lit = lit;
        // Painted with the next paint of the window, and only this LED.
        update(LedRect(i - 1).ToQRect());
    }
}

// Splits the length inside the frame into n equal LEDs and n - 1 gaps, and puts half of the
// leftover pixels before the first. For 154 pixels, 10 LEDs and gaps of 2, an LED is (154 - 18) /
// 10 = 13 long; 148 are used and the offset is 3, so the first runs from 3 to 16 and the second
// from 18 to 31.
WinRect TLEDBAR::LedRect(int k) const {
    const int f = FrameWidth();
    const int L = f, T = f, R = width() - f, B = height() - f;
    const int n = ledAnzahl_, s = Spacing;
    const bool vertical = IsVertical(LEDOrientation);
    const int length = vertical ? B - T : R - L;
    const int l = (length - s * (n - 1)) / n;
    const int o = (length - n * l - s * (n - 1)) / 2;
    // k = 0 is the full end: at the top or left for these two orientations, mirrored for the
    // others.
    const bool fromStart = LEDOrientation == TOrientation::LBoben || LEDOrientation == TOrientation::LBlinks;
    const int j = fromStart ? k : n - 1 - k;
    const int start = vertical ? T : L;
    const int a = start + o + j * (l + s), b = start + o + j * s + (j + 1) * l;
    int c1, c2;
    if (Shape == 0) {
        // Round LEDs are l × l, centred across the whole element.
        const int across = vertical ? width() : height();
        c1 = (across - l) / 2;
        c2 = (across + l) / 2;
    } else {
        c1 = vertical ? L : T;
        c2 = vertical ? R : B;
    }
    return vertical ? WinRect{c1, a, c2, b} : WinRect{a, c1, b, c2};
}

void TLEDBAR::DecayTick() {
    // A tenth of the distance, at least 1, so the movement slows towards the target: 35 apart
    // gives 3, below 20 it is 1. The step is no longer than the distance left, so it cannot
    // overshoot.
    const int step = std::max(1, (TargetLevel - ShownLevel) / 10);
    if (ShownLevel < TargetLevel) ShownLevel += step;
    UpdateLeds(ShownLevel);
}

// The mirror image for a rising level, where the number falls. Both timers keep running while
// their times are above 0; the one with nothing to do changes no LED.
void TLEDBAR::AttackTick() {
    const int step = std::max(1, (ShownLevel - TargetLevel) / 10);
    if (ShownLevel > TargetLevel) ShownLevel -= step;
    UpdateLeds(ShownLevel);
}

void TLEDBAR::Paint(QPainter& p) {
    TFP_Element::Paint(p);
    p.save();
    p.setPen(QPen(ToQColor(kSilver), 1));
    const ElementFont noFont;
    for (int i = 1; i <= ledAnzahl_; ++i) {
        const Led& led = Leds[size_t(i)];
        p.setBrush(ToQColor(led.Lit ? led.LedColor : kUnlit));
        DrawLedShape(p, LedRect(i - 1), Shape, noFont, QString());
    }
    p.restore();
}

void TLEDBAR::SaveToStream(ValueWriter& w) {
    TFP_Element::SaveToStream(w);
    Zones.WriteColours(w);
    Zones.WriteLimits(w);
    w.WriteRawUInt8(Shape);
    w.WriteRawInt16(int16_t(ledAnzahl_));
    w.WriteRawUInt8(uint8_t(modus_));
    w.WriteRawUInt8(peakHold_ ? 1 : 0);
    // Capped, as a larger int would turn negative or wrap in 16 bits.
    w.WriteRawInt16(int16_t(std::min(attack_, 32767)));
    w.WriteRawInt16(int16_t(std::min(decay_, 32767)));
    w.WriteRawUInt8(uint8_t(LEDOrientation));
    w.WriteRawInt16(0);  // reserved
    w.WriteRawDouble(Von);
    w.WriteRawDouble(Bis);
    w.WriteRawInt16(Spacing);
}

void TLEDBAR::LoadFromStream(ValueReader& r, int version) {
    TFP_Element::LoadFromStream(r, version);
    Zones.ReadColours(r);
    Zones.ReadLimits(r);
    Shape = ReadEnum(r, 5, "LED bar shape");
    const int count = r.ReadRawInt16();
    modus_ = TModus(ReadEnum(r, uint8_t(TModus::Punkt), "LED bar mode"));
    // Peak, times and count wait in locals until the whole record is read; their setters then
    // apply them and clamp what is out of range.
    const bool peak = r.ReadRawUInt8() != 0;
    const int attack = r.ReadRawInt16();
    const int decay = r.ReadRawInt16();
    LEDOrientation = TOrientation(ReadEnum(r, uint8_t(TOrientation::LBlinks), "LED bar orientation"));
    r.ReadRawInt16();  // reserved
    Von = ReadFiniteRawDouble(r, "bar range start");
    Bis = ReadFiniteRawDouble(r, "bar range end");
    if (version >= kVersionSpacing) {
        Spacing = r.ReadRawInt16();
    } else {
        // An old round LED gets a gap of 2, the other shapes none; shape 2 then turns into the
        // plain rectangle, 1.
        Spacing = Shape != 0 ? 0 : 2;
        if (Shape == 2) Shape = 1;
    }
    SetLEDPeakHold(peak);
    SetLEDAttack(attack);
    SetLEDDecay(decay);
    // After the zones, since this also gives every LED its colour.
    SetLEDAnzahl(count);
    update();
}

int TLEDBAR::ShowProperties() {
    // Building `rows` adds the common rows at the top, and its Show adds the rest below the LED
    // rows added here.
    BarPage<TLEDBAR> rows(*this, LEDOrientation, 18020);
    PropertyPage& page = rows.Page;
    int count = ledAnzahl_, spacing = Spacing, shape = Shape;
    bool peak = peakHold_;
    page.AddCheck(QStringLiteral("Peak hold"), peak);
    page.AddCaption(QStringLiteral("LEDs"));
    page.AddSpin(Translate(QStringLiteral("Anzahl")) + QStringLiteral(" [LEDs]"), count, 3, kMaxLeds, 64);
    page.AddSpin(Translate(QStringLiteral("Abstand")), spacing, 0, 50, 64);
    const QString dreieck = Translate(QStringLiteral("Dreieck")) + QLatin1Char(' ');
    page.AddCombo(
        Translate(QStringLiteral("Form")), shape,
        {Translate(QStringLiteral("Kreis")), Translate(QStringLiteral("Rechteck")),
         dreieck + Translate(QStringLiteral("Auf")), dreieck + Translate(QStringLiteral("Ab")),
         dreieck + Translate(QStringLiteral("Links")), dreieck + Translate(QStringLiteral("Rechts"))},
        120);
    const int result = rows.Show();
    SetLEDPeakHold(peak);
    if (shape >= 0 && shape < 6) Shape = uint8_t(shape);
    TOrientation orientation;
    if (rows.Orientation(orientation)) {
        // Has to come before the new orientation is stored, as it compares the two.
        SwapForOrientation(*this, LEDOrientation, orientation);
        LEDOrientation = orientation;
    }
    // Recolours the LEDs from the zones Show has just stored; Finish then finds the level for the
    // new count.
    SetLEDAnzahl(count);
    Spacing = int16_t(spacing);
    rows.Finish();
    return result;
}

// ---------------------------------------------------------------- luminous bar

TLeuchtbalken::TLeuchtbalken(QWidget* owner) : TFP_Element(owner) {
    Hint = tr3("Leuchtbalken", "Luminous row", "Rampe lumineuse");
    connect(&decayTimer_, &QTimer::timeout, this, &TLeuchtbalken::DecayTick);
    connect(&attackTimer_, &QTimer::timeout, this, &TLeuchtbalken::AttackTick);
    SetLEDAttack(attack_);
    SetLEDDecay(decay_);
    SetWert(0);
    resize(16, 160);
}

TLeuchtbalken::~TLeuchtbalken() = default;

// Gives the pixel along the bar for a percentage. With a length of 161 and a frame of 2 the span
// is 155: growing up, 100 % lies at 3, 50 % at 2 + 77 + 1 = 80 and 0 % at 158; growing down, the
// ends change places.
int TLeuchtbalken::PercentToPos(int p) const {
    const int f = FrameWidth();
    const bool fromTop = orientation_ == TOrientation::LBoben || orientation_ == TOrientation::LBlinks;
    // In whole numbers, so that a position never lands one pixel short by a rounded fraction.
    return f + (Length() - 2 * f - 2) * (fromTop ? 100 - p : p) / 100 + 1;
}

void TLeuchtbalken::SetWert(Extended x) {
    wert_ = x;
    SetLEDProzent(ValueToPercent(x, Von, Bis));
}

void TLeuchtbalken::SetLEDProzent(int p) {
    ledProzent_ = std::clamp(p, 0, 100);
    TargetPos = PercentToPos(ledProzent_);
    // The 100 % end lies at small coordinates when the bar grows up or to the left.
    const bool towardsSmall = orientation_ == TOrientation::LBoben || orientation_ == TOrientation::LBlinks;
    // Rise and fall depend on the direction of growth; at equal positions both are false and
    // nothing is drawn.
    const bool rise = towardsSmall ? TargetPos < ShownPos : TargetPos > ShownPos;
    const bool fall = towardsSmall ? TargetPos > ShownPos : TargetPos < ShownPos;
    if ((rise && attack_ == 0) || (fall && decay_ == 0)) {
        // May only schedule a paint, which then draws at ShownPos; so ShownPos is set straight
        // after.
        DrawBar(TargetPos);
        ShownPos = TargetPos;
    }
}

void TLeuchtbalken::SetLEDModus(TModus m) {
    modus_ = m;
    SetLEDProzent(ledProzent_);
}

void TLeuchtbalken::SetLEDOrientation(TOrientation o) {
    if (o == orientation_) return;
    orientation_ = o;
    SetWert(wert_);
}

void TLeuchtbalken::SetLEDAttack(int ms) {
    attack_ = std::max(0, ms);
    SetInterval(attackTimer_, attack_);
}

void TLeuchtbalken::SetLEDDecay(int ms) {
    decay_ = std::max(0, ms);
    SetInterval(decayTimer_, decay_);
}

// Handles only falling, as AttackTick does only rising, so each direction keeps its own speed. The
// bounds keep a step from passing the target, and DrawBar returns at once when the position has
// not changed.
void TLeuchtbalken::DecayTick() {
    const bool zeroAtSmall = orientation_ == TOrientation::LBunten || orientation_ == TOrientation::LBrechts;
    const int step = std::max(1, std::abs(TargetPos - ShownPos) / 10);
    if (zeroAtSmall && TargetPos < ShownPos)
        ShownPos = std::max(TargetPos, ShownPos - step);
    else if (!zeroAtSmall && TargetPos > ShownPos)
        ShownPos = std::min(TargetPos, ShownPos + step);
    DrawBar(ShownPos);
}

void TLeuchtbalken::AttackTick() {
    const bool fullAtSmall = orientation_ == TOrientation::LBoben || orientation_ == TOrientation::LBlinks;
    const int step = std::max(1, std::abs(TargetPos - ShownPos) / 10);
    if (fullAtSmall && TargetPos < ShownPos)
        ShownPos = std::max(TargetPos, ShownPos - step);
    else if (!fullAtSmall && TargetPos > ShownPos)
        ShownPos = std::min(TargetPos, ShownPos + step);
    DrawBar(ShownPos);
}

void TLeuchtbalken::DrawBar(int pos) {
    if (pos == DrawnPos) return;
    if (!layerValid_ || layer_.size() != size()) {
        // Nothing shown yet: the next paint draws the bar where it then stands.
        update();
        return;
    }
    {
        // Draws over the kept picture from the last position on, so frame and background are not
        // drawn again.
        QPainter p(&layer_);
        DrawBarOn(p, pos);
    }
    // Only the bar's slot changed; the picture is shown as it is, without painting it anew.
    const int f = FrameWidth();
    // repaint calls paintEvent before it returns, while the flag is still set; update would come
    // later, with the flag cleared, and rebuild the whole picture.
    blitOnly_ = true;
    repaint(f, f, width() - 2 * f, height() - 2 * f);
    blitOnly_ = false;
}

void TLeuchtbalken::DrawBarOn(QPainter& p, int pos) {
    if (pos == DrawnPos) return;
    const int f = FrameWidth(), W = width(), H = height();
    const bool vertical = IsVertical(orientation_);
    const int x1 = f + 1, x2 = W - f - 2, y1 = f + 1, y2 = H - f - 2;
    // A full-width (upright bar) or full-height (level bar) band between a and b along the bar.
    auto band = [&](int a, int b, TColor colour) {
        const int lo = std::min(a, b), hi = std::max(a, b);
        p.setPen(QPen(ToQColor(colour), 1));
        p.setBrush(ToQColor(colour));
        WinRectangle(p, vertical ? WinRect{x1, lo, x2, hi} : WinRect{lo, y1, hi, y2});
    };
    p.save();
    // The target percentage picks the colours, though pos may still lag behind it while a timer
    // moves the bar.
    const int percent = ledProzent_;
    if (modus_ == TModus::Balken) {
        const int p0 = PercentToPos(0), p1 = PercentToPos(Zones.Limit1), p2 = PercentToPos(Zones.Limit2),
                  p3 = PercentToPos(Zones.Limit3), p100 = PercentToPos(100);
        // At 70 % with limits 30, 60 and 90 the third colour runs from the 60 % mark to pos, and
        // the zones below are filled whole.
        if (percent > Zones.Limit3) {
            band(p3, pos, Zones.BarColor4);
            band(p2, p3, Zones.BarColor3);
            band(p1, p2, Zones.BarColor2);
            band(p0, p1, Zones.BarColor1);
        } else if (percent > Zones.Limit2) {
            band(p2, pos, Zones.BarColor3);
            band(p1, p2, Zones.BarColor2);
            band(p0, p1, Zones.BarColor1);
        } else if (percent > Zones.Limit1) {
            band(p1, pos, Zones.BarColor2);
            band(p0, p1, Zones.BarColor1);
        } else {
            band(p0, pos, Zones.BarColor1);
        }
        // Last of the bands: it covers whatever the coloured ones painted beyond pos, and what a
        // falling bar leaves behind.
        band(p100, pos, kUnlit);
    } else {
        // Wipes the old mark at DrawnPos, which therefore may not be updated before the end; the
        // mark spans pos - 2 to pos + 1.
        band(DrawnPos - 2, DrawnPos + 1, kUnlit);
        TColor c = Zones.BarColor1;
        if (Zones.Limit1 < percent) c = Zones.BarColor2;
        if (Zones.Limit2 < percent) c = Zones.BarColor3;
        if (Zones.Limit3 < percent) c = Zones.BarColor4;
        band(pos - 2, pos + 1, c);
    }
    // The cross lines that make the bar look segmented.
    p.setPen(QPen(ToQColor(kSilver), 1));
    const int g = Length() - 2 * f - 2;
    for (int h = 0; h <= g / 4; ++h) {
        const int at = f + 1 + 4 * h;
        if (vertical)
            WinLine(p, QPoint(x1, at), QPoint(x2, at));
        else
            WinLine(p, QPoint(at, y1), QPoint(at, y2));
    }
    p.restore();
    DrawnPos = pos;
}

// An ordinary paint rebuilds the whole picture in layer_, and a step of the bar only copies it to
// the screen.
void TLeuchtbalken::paintEvent(QPaintEvent*) {
    if (!blitOnly_ || !layerValid_ || layer_.size() != size()) {
        if (layer_.size() != size()) layer_ = QImage(size(), QImage::Format_ARGB32_Premultiplied);
        layer_.fill(Qt::transparent);
        QPainter lp(&layer_);
        Paint(lp);
        layerValid_ = true;
    }
    QPainter(this).drawImage(0, 0, layer_);
}

// Lays the unlit ground first; DrawnPos is then set off by one, since DrawBarOn does nothing at an
// unchanged position.
void TLeuchtbalken::Paint(QPainter& p) {
    TFP_Element::Paint(p);
    const int f = FrameWidth();
    p.save();
    p.setPen(QPen(ToQColor(kUnlit), 1));
    p.setBrush(ToQColor(kUnlit));
    WinRectangle(p, WinRect{f + 1, f + 1, width() - f - 1, height() - f - 1});
    p.restore();
    // Forces the bar to be drawn where it stands.
    DrawnPos = ShownPos - 1;
    DrawBarOn(p, ShownPos);
}

void TLeuchtbalken::resizeEvent(QResizeEvent* event) {
    TFP_Element::resizeEvent(event);
    // Invalid first, so that SetWert below only asks for a paint instead of drawing into the old
    // picture.
    layerValid_ = false;
    SetWert(wert_);
    // The length along the bar snaps to 4k + 1, so that the cross lines close both ends.
    if (IsVertical(orientation_)) {
        // 160 becomes 161 and 163 becomes 161 too; 161 stays, so the second resize event ends the
        // chain.
        const int h = height() / 4 * 4 + 1;
        if (h != height()) resize(width(), h);
    } else {
        const int w = width() / 4 * 4 + 1;
        if (w != width()) resize(w, height());
    }
}

void TLeuchtbalken::SaveToStream(ValueWriter& w) {
    TFP_Element::SaveToStream(w);
    w.WriteInteger(width());
    w.WriteInteger(height());
    Zones.WriteColours(w);
    Zones.WriteLimits(w);
    w.WriteRawUInt8(uint8_t(modus_));
    w.WriteRawInt16(int16_t(std::min(attack_, 32767)));
    w.WriteRawInt16(int16_t(std::min(decay_, 32767)));
    w.WriteRawUInt8(uint8_t(orientation_));
    w.WriteRawDouble(Von);
    w.WriteRawDouble(Bis);
}

void TLeuchtbalken::LoadFromStream(ValueReader& r, int version) {
    TFP_Element::LoadFromStream(r, version);
    const int w = r.ReadInteger();
    const int h = r.ReadInteger();
    resize(w, h);
    Zones.ReadColours(r);
    Zones.ReadLimits(r);
    // Stored without the setters, which would each compute a position from a half-read record;
    // SetWert does it once at the end.
    modus_ = TModus(ReadEnum(r, uint8_t(TModus::Punkt), "Luminous bar mode"));
    const int attack = r.ReadRawInt16();
    const int decay = r.ReadRawInt16();
    orientation_ = TOrientation(ReadEnum(r, uint8_t(TOrientation::LBlinks), "Luminous bar orientation"));
    Von = ReadFiniteRawDouble(r, "bar range start");
    Bis = ReadFiniteRawDouble(r, "bar range end");
    SetLEDAttack(attack);
    SetLEDDecay(decay);
    SetWert(wert_);
    layerValid_ = false;
    update();
}

int TLeuchtbalken::ShowProperties() {
    BarPage<TLeuchtbalken> rows(*this, orientation_, 18025);
    const int result = rows.Show();
    TOrientation orientation;
    if (rows.Orientation(orientation)) {
        SwapForOrientation(*this, orientation_, orientation);
        // Stored, not written: the value is shown again below.
        orientation_ = orientation;
    }
    // Zones or mode may have changed at the same position, where DrawBar would do nothing; the
    // picture is therefore built anew.
    layerValid_ = false;
    rows.Finish();
    return result;
}

// ---------------------------------------------------------------- components

TBTLedBar::TBTLedBar() : TBTValueDisplay("LB", "TLEDBAR", 18020) {}

QString TBTLedBar::GetDefaultCaption() const {
    return tr3("LED-Bar", "LED bar", "Bar-Graph Led");
}

void TBTLedBar::Calculate() {
    Extended v;
    if (!InputChanged(v)) return;
    if (TLEDBAR* bar = LedBarOf(*this)) bar->SetWert(v);
}

void TBTLedBar::SimStart() {
    LastValue.Set(kEmpty);
    TLEDBAR* bar = LedBarOf(*this);
    if (!bar) return;
    // Dark at once and without a peak, then the bar's own timing again.
    const int attack = bar->LEDAttack(), decay = bar->LEDDecay();
    const bool peak = bar->LEDPeakHold();
    // With both times 0 SetWert takes effect at once in either direction.
    bar->SetLEDAttack(0);
    bar->SetLEDDecay(0);
    bar->SetLEDPeakHold(false);
    bar->SetWert(kEmpty);
    bar->SetLEDAttack(attack);
    bar->SetLEDDecay(decay);
    // After the value: this moves the peak to the empty level too, 11 for 10 LEDs, where it lights
    // nothing.
    bar->SetLEDPeakHold(peak);
}

void TBTLedBar::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    const int cx = (BodyRect.left() + BodyRect.right()) / 2;
    const int cy = (BodyRect.top() + BodyRect.bottom()) / 2 - 14;
    static constexpr struct {
        int dx;
        TColor fill;
    } kLamps[] = {{-30, 0x008000}, {-10, 0x008000}, {10, 0x00FFFF}, {30, 0x0000FF}};
    canvas.save();
    canvas.setPen(symbol::SymbolPen(ToQColor(Selected ? kSymbolSelected : kUnlit), 1));
    for (const auto& lamp : kLamps) {
        canvas.setBrush(ToQColor(lamp.fill));
        WinEllipse(canvas, WinRect{cx + lamp.dx - 8, cy - 8, cx + lamp.dx + 9, cy + 9});
    }
    canvas.restore();
}

TBTLeuchtbalken::TBTLeuchtbalken() : TBTValueDisplay("LE", "TLeuchtbalken", 18025) {}

QString TBTLeuchtbalken::GetDefaultCaption() const {
    return tr3("Leuchtbalken", "Luminous row", "Rampe lumineuse");
}

void TBTLeuchtbalken::Calculate() {
    Extended v;
    if (!InputChanged(v)) return;
    if (TLeuchtbalken* bar = LightBarOf(*this)) bar->SetWert(v);
}

void TBTLeuchtbalken::SimStart() {
    LastValue.Set(kEmpty);
    TLeuchtbalken* bar = LightBarOf(*this);
    if (!bar) return;
    const int attack = bar->LEDAttack(), decay = bar->LEDDecay();
    // Times of 0 let the bar jump to empty; setting the old times afterwards starts the timers
    // again.
    bar->SetLEDAttack(0);
    bar->SetLEDDecay(0);
    bar->SetWert(kEmpty);
    bar->SetLEDAttack(attack);
    bar->SetLEDDecay(decay);
}

void TBTLeuchtbalken::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    const int cx = (BodyRect.left() + BodyRect.right()) / 2;
    const int cy = (BodyRect.top() + BodyRect.bottom()) / 2 - 14;
    canvas.save();
    canvas.setPen(QPen(ToQColor(kUnlit), 1));
    canvas.setBrush(ToQColor(0x00FF00));
    WinRectangle(canvas, WinRect{cx - 30, cy - 8, cx + 15, cy + 8});
    canvas.setBrush(ToQColor(0x0000FF));
    WinRectangle(canvas, WinRect{cx + 15, cy - 8, cx + 30, cy + 8});
    canvas.restore();
}

void registerBarClasses(ElementRegistry& registry) {
    // The element names are those the component constructors above pass on.
    registry.Register(
        ElementKind::Of<TLEDBAR>(QStringLiteral("TLEDBAR")).OwnedBy<TBTLedBar>(QStringLiteral("TBTLedBar")));
    registry.Register(ElementKind::Of<TLeuchtbalken>(QStringLiteral("TLeuchtbalken"))
                          .OwnedBy<TBTLeuchtbalken>(QStringLiteral("TBTLeuchtbalken")));
}
