#pragma once
// The panel LEDs: a single LED that can also report the mouse over it, a two-colour LED and an
// RGB LED, and the components on the sheet that drive them. The components write the element's
// state inside the simulation step and the element repaints at once.
#include <QString>
#include <cstdint>

#include "core/model/GrundBT.h"
#include "frontpanel/Drawing.h"
#include "frontpanel/FP_Element.h"

class ElementRegistry;

// Colours of an LED that is dark.
constexpr TColor kLedDark = 0x808080;

class TPLED : public TFP_Element {
    Q_OBJECT

public:
    explicit TPLED(QWidget* owner = nullptr);

    // The LED is lit. Writing a new value repaints synchronously.
    bool Eingeschaltet() const { return eingeschaltet_; }
    void SetEingeschaltet(bool on);
    // 0 dark, 1 first colour, 2 second colour, 3 both. A value above 3 is taken as 0; the
    // writer stores and repaints even when nothing changed.
    uint8_t DuoLEDStatus() const { return duoStatus_; }
    void SetDuoLEDStatus(int status);
    // Colour of the RGB LED ($00BBGGRR); a new value repaints synchronously.
    TColor RGBFarbe() const { return rgbFarbe_; }
    void SetRGBFarbe(TColor colour);

    bool IsDuo = false;
    bool IsRGB = false;
    // Lit colour (the two-colour LED: LED1), LED2, and LED1 + LED2.
    TColor Color1 = 0x00FF00;
    TColor Color2 = 0x0000FF;
    TColor Color3 = 0x00FFFF;
    // 0 round, 1 square, 2 to 5 triangles up, down, left, right, 6 light text.
    uint8_t Shape = 0;
    QString LightText;
    ElementFont Font;
    // The sensors: mouse buttons held on the LED and the pointer inside it (run mode only).
    bool LeftDown = false;
    bool RightDown = false;
    bool MouseOver = false;

    // The colour the LED shows now.
    TColor GetLedColor() const;

    void Paint(QPainter& p) override;
    void SaveToStream(ValueWriter& w) override;
    void LoadFromStream(ValueReader& r, int version) override;
    int ShowProperties() override;
    Extended GetAspectRatio() const override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void RepaintNow();

    bool eingeschaltet_ = false;
    uint8_t duoStatus_ = 1;
    TColor rgbFarbe_ = 0;
};

class TDuoLED : public TPLED {
    Q_OBJECT

public:
    explicit TDuoLED(QWidget* owner = nullptr);
};

class TRGBLED : public TPLED {
    Q_OBJECT

public:
    explicit TRGBLED(QWidget* owner = nullptr);
};

// ---- components ----

// The single LED: one unnamed input; optionally the sensor outputs "S" (mouse over), "R" (right
// button held) and "L" (left button held).
class TBTLed : public TBTFront {
public:
    TBTLed();
    const char* ClassName() const override { return "TBTLed"; }
    void Paint(QPainter& canvas) override;
    int ShowProperties() override;
    void Calculate() override;
    void SimStart() override;
    void NameInputs() override;
    void NameOutputs() override;
    QString GetDefaultCaption() const override;
    void ShowState(QPainter& canvas) override;
    PinCountRange InputCountRange() const override { return {1, 1}; }
    PinCountRange OutputCountRange() const override { return {0, 3}; }

    uint8_t LastState = 0;
    uint8_t ShownState = 0;
};

// The two-colour LED: inputs "L1" and "L2" light the first and the second colour.
class TBTDuoLED : public TBTFront {
public:
    TBTDuoLED();
    const char* ClassName() const override { return "TBTDuoLED"; }
    void Paint(QPainter& canvas) override;
    void Calculate() override;
    void SimStart() override;
    void NameInputs() override;
    void NameOutputs() override;
    QString GetDefaultCaption() const override;
    void ShowState(QPainter& canvas) override;
    PinCountRange InputCountRange() const override { return {2, 2}; }
    PinCountRange OutputCountRange() const override { return {0, 0}; }

    uint8_t LastState = 0;
    uint8_t ShownState = 0;
};

// The RGB LED: inputs "R", "G", "B" of 0 to 5 V each give the colour, written every step.
class TBTRGB_LED : public TBTFront {
public:
    TBTRGB_LED();
    const char* ClassName() const override { return "TBTRGB_LED"; }
    void Paint(QPainter& canvas) override;
    void Calculate() override;
    void NameInputs() override;
    void NameOutputs() override;
    QString GetDefaultCaption() const override;
    PinCountRange InputCountRange() const override { return {3, 3}; }
    PinCountRange OutputCountRange() const override { return {0, 0}; }
};

// One colour channel of the RGB LED: value / 5 × 255, kept within 0..255, rounded half to even.
int RgbChannel(Extended volts);

// The three LED kinds, each with its component class.
void registerLedClasses(ElementRegistry& registry);
