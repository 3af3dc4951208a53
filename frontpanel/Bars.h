#pragma once
// The level bars of the panel: the LED bar, a row of 3 to 50 LEDs, and the luminous bar, a
// continuous bar drawn in pixels. Both show a value between Von and Bis in four colour zones, as a
// bar or a single point, and move towards a new level at once or step by step on their own rise
// (attack) and fall (decay) timers. Their components write the value only when it changed.
#include <QImage>
#include <QString>
#include <QTimer>
#include <array>
#include <cstdint>

#include "frontpanel/DisplayComponent.h"
#include "frontpanel/Drawing.h"
#include "frontpanel/FP_Element.h"

class ElementRegistry;
class PropertyPage;

// The zone colours and limits both bars share, and the way they map a value to a percentage.
struct BarZones {
    // Zone colours from the low end up: light green, yellow, orange, red.
    TColor BarColor1 = 0x00FF80;
    TColor BarColor2 = 0x00FFFF;
    TColor BarColor3 = 0x0080FF;
    TColor BarColor4 = 0x0000FF;
    // Where the zones 2, 3 and 4 start, in percent.
    int16_t Limit1 = 40, Limit2 = 60, Limit3 = 80;

    // Records keep the colours in the order 2, 3, 4, 1, then the three limits.
    void WriteColours(ValueWriter& w) const;
    void ReadColours(ValueReader& r);
    void WriteLimits(ValueWriter& w) const;
    void ReadLimits(ValueReader& r);
    // The colour rows "Farbe 1", "Grenze 1 [%]" ... "Farbe 4" bound to these fields.
    void AddRows(PropertyPage& page, int& limit1, int& limit2, int& limit3);
};

// round((x - von) / |bis - von| × 100), kept within 0..100.
int ValueToPercent(Extended x, double von, double bis);

// True for the orientations in which the bar grows up or down.
inline bool IsVertical(TOrientation o) {
    return o == TOrientation::LBoben || o == TOrientation::LBunten;
}

// Width and height are exchanged when the orientation turns between upright and level.
void SwapForOrientation(TFP_Element& element, TOrientation old, TOrientation now);

// ---------------------------------------------------------------- LED bar

class TLEDBAR : public TFP_Element {
    Q_OBJECT

public:
    static constexpr int kMaxLeds = 50;

    explicit TLEDBAR(QWidget* owner = nullptr);
    ~TLEDBAR() override;

    // The LEDs: 3..50; every LED gets its zone colour.
    int LEDAnzahl() const { return ledAnzahl_; }
    void SetLEDAnzahl(int n);
    // The level in percent, 0..100.
    int LEDProzent() const { return ledProzent_; }
    void SetLEDProzent(int p);
    TModus LEDModus() const { return modus_; }
    void SetLEDModus(TModus m);
    // Timer intervals in milliseconds; 0 moves at once. Negative values count as 0.
    int LEDAttack() const { return attack_; }
    void SetLEDAttack(int ms);
    int LEDDecay() const { return decay_; }
    void SetLEDDecay(int ms);
    bool LEDPeakHold() const { return peakHold_; }
    void SetLEDPeakHold(bool on);
    // Stored only; the size is the dialog's business.
    TOrientation LEDOrientation = TOrientation::LBoben;
    // The value shown as 0 % and as 100 %.
    double Von = 0;
    double Bis = 100;
    // The last value written; writing sets LEDProzent.
    Extended Wert() const { return wert_; }
    void SetWert(Extended x);

    int16_t Spacing = 2;
    // 0 circle, 1 rectangle, 2..5 triangles up, down, left, right.
    uint8_t Shape = 0;
    // LED index (1 = the top of the scale) of the peak, of the bar's end as shown now, and of the
    // end the level calls for.
    int PeakIndex = 0;
    int ShownLevel = 1;
    int TargetLevel = 0;
    struct Led {
        bool Lit = false;
        TColor LedColor = 0;
    };
    // Index 1..50; entry 0 is unused.
    std::array<Led, kMaxLeds + 1> Leds{};
    BarZones Zones;

    // Gives every LED the colour of its zone.
    void AssignLedColors();
    // Lights the LEDs for the bar's end at `level` and invalidates each LED that changed.
    void UpdateLeds(int level);
    // The rectangle of LED k (0-based: LED k + 1).
    WinRect LedRect(int k) const;
    // One tick of each timer.
    void DecayTick();
    void AttackTick();
    QTimer& DecayTimer() { return decayTimer_; }
    QTimer& AttackTimer() { return attackTimer_; }

    void Paint(QPainter& p) override;
    void SaveToStream(ValueWriter& w) override;
    void LoadFromStream(ValueReader& r, int version) override;
    int ShowProperties() override;

private:
    int ledAnzahl_ = 10;
    int ledProzent_ = 0;
    TModus modus_ = TModus::Balken;
    int attack_ = 0;
    int decay_ = 50;
    bool peakHold_ = true;
    Extended wert_ = 0;
    QTimer decayTimer_, attackTimer_;
};

// ---------------------------------------------------------------- luminous bar

class TLeuchtbalken : public TFP_Element {
    Q_OBJECT

public:
    explicit TLeuchtbalken(QWidget* owner = nullptr);
    ~TLeuchtbalken() override;

    int LEDProzent() const { return ledProzent_; }
    void SetLEDProzent(int p);
    TModus LEDModus() const { return modus_; }
    void SetLEDModus(TModus m);
    int LEDAttack() const { return attack_; }
    void SetLEDAttack(int ms);
    int LEDDecay() const { return decay_; }
    void SetLEDDecay(int ms);
    // A change shows the value anew in the new direction.
    TOrientation LEDOrientation() const { return orientation_; }
    void SetLEDOrientation(TOrientation o);
    double Von = 0;
    double Bis = 100;
    Extended Wert() const { return wert_; }
    void SetWert(Extended x);

    // Pixel positions along the bar: last drawn, shown now, called for by the level.
    int DrawnPos = 0;
    int ShownPos = 1;
    int TargetPos = 0;
    BarZones Zones;

    // The pixel coordinate along the bar of percentage p.
    int PercentToPos(int p) const;
    // Draws the bar up to `pos` into the element's picture and shows that part at once; nothing
    // when pos is where the bar was last drawn.
    void DrawBar(int pos);
    void DecayTick();
    void AttackTick();
    QTimer& DecayTimer() { return decayTimer_; }
    QTimer& AttackTimer() { return attackTimer_; }

    void Paint(QPainter& p) override;
    void SaveToStream(ValueWriter& w) override;
    void LoadFromStream(ValueReader& r, int version) override;
    int ShowProperties() override;
    bool GetBisteHSkalierbar() const override { return true; }
    bool GetBisteVSkalierbar() const override { return true; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Draws the bar in `p` (the element's picture or the paint of a full repaint).
    void DrawBarOn(QPainter& p, int pos);
    // The length along the bar: the height when upright, else the width.
    int Length() const { return IsVertical(orientation_) ? height() : width(); }

    int ledProzent_ = 0;
    TModus modus_ = TModus::Balken;
    int attack_ = 0;
    int decay_ = 50;
    TOrientation orientation_ = TOrientation::LBoben;
    Extended wert_ = 0;
    QTimer decayTimer_, attackTimer_;
    // What the element shows; DrawBar draws into it between paints.
    QImage layer_;
    bool layerValid_ = false;
    bool blitOnly_ = false;
};

// ---------------------------------------------------------------- components

// The bar components: one unnamed input whose value goes to the bar's Wert when it changed.
class TBTLedBar : public TBTValueDisplay {
public:
    TBTLedBar();
    const char* ClassName() const override { return "TBTLedBar"; }
    void Paint(QPainter& canvas) override;
    void Calculate() override;
    void SimStart() override;
    QString GetDefaultCaption() const override;
};

class TBTLeuchtbalken : public TBTValueDisplay {
public:
    TBTLeuchtbalken();
    const char* ClassName() const override { return "TBTLeuchtbalken"; }
    void Paint(QPainter& canvas) override;
    void Calculate() override;
    void SimStart() override;
    QString GetDefaultCaption() const override;
};

void registerBarClasses(ElementRegistry& registry);
