#pragma once
// The seven-segment digit of the panel: an LCD painter for one or more digits, the element that
// shows one digit whose segments are switched one by one, and the component on the sheet whose
// seven logic inputs switch them.
#include <QImage>
#include <QString>
#include <array>
#include <cstdint>

#include "core/model/GrundBT.h"
#include "frontpanel/FP_Element.h"

class ElementRegistry;

// Seven-segment LCD digits. In number mode it shows Value with NumDigits digits; in segment mode
// digit 0 shows the segments Seg1 to Seg7 (a to g) as they are set. Each digit is a picture built
// from the segment polygons and redrawn only when geometry, colours or segments change.
class TLcdDisplay : public QWidget {
    Q_OBJECT

public:
    explicit TLcdDisplay(QWidget* parent = nullptr);

    // Number of digit positions and the value shown: a change repaints later, no rebuild.
    int NumDigits() const { return numDigits_; }
    void SetNumDigits(int n);
    int Value() const { return value_; }
    void SetValue(int v);
    // Geometry and colours of the digit pictures: a change rebuilds them and repaints later.
    int DigitHeight() const { return digitHeight_; }
    void SetDigitHeight(int h);
    int DigitWidth() const { return digitWidth_; }
    void SetDigitWidth(int w);
    int DigitLineWidth() const { return digitLineWidth_; }
    void SetDigitLineWidth(int l);
    TColor LightOnColor() const { return lightOn_; }
    void SetLightOnColor(TColor c);
    TColor LightOffColor() const { return lightOff_; }
    void SetLightOffColor(TColor c);
    // Rebuilds without repainting.
    TColor BackgroundColor() const { return background_; }
    void SetBackgroundColor(TColor c);
    // Segment `index` (0 = a .. 6 = g): a change rebuilds; the caller repaints.
    bool Seg(int index) const { return Segments[size_t(index)]; }
    void SetSeg(int index, bool on);
    // Segment mode: only digit 0 is built, from the segments.
    bool BisteSeg7 = true;

    // The segment fields themselves, for a caller that sets several and rebuilds once.
    std::array<bool, 7> Segments{};
    // Builds the digit pictures from the current settings.
    void BuildDigits();
    // Pictures built so far (each BuildDigits counts one).
    int BuildCount = 0;
    // The picture of digit d (0..9).
    const QImage& DigitPicture(int d) const { return pictures_[size_t(d)]; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int numDigits_ = 6;
    int value_ = 0;
    int digitHeight_ = 30;
    int digitWidth_ = 20;
    int digitLineWidth_ = 5;
    TColor background_ = 0x008080;  // olive
    TColor lightOn_ = 0x00FF00;     // lime
    TColor lightOff_ = 0x008000;    // green
    std::array<QImage, 10> pictures_;
    // Colour of each slot of each digit (slots: a, f, b, g, e, c, d).
    std::array<std::array<TColor, 7>, 10> colours_{};
    QImage offscreen_;
};

class T7Segment : public TFP_Element {
    Q_OBJECT

public:
    explicit T7Segment(QWidget* owner = nullptr);

    // The digit, filling the area inside the frame.
    TLcdDisplay* Display() const { return display_; }

    void SaveToStream(ValueWriter& w) override;
    void LoadFromStream(ValueReader& r, int version) override;
    int ShowProperties() override;
    void SetHintergrundFarbe(TColor colour) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    TLcdDisplay* display_ = nullptr;
};

// The component: inputs "a" to "g" switch the segments of its element's digit.
class TBT7Segment : public TBTFront {
public:
    TBT7Segment();
    const char* ClassName() const override { return "TBT7Segment"; }
    void Paint(QPainter& canvas) override;
    void Calculate() override;
    void SimStart() override;
    void NameInputs() override;
    void NameOutputs() override;
    QString GetDefaultCaption() const override;
    void ShowState(QPainter& canvas) override;
    PinCountRange InputCountRange() const override { return {7, 7}; }
    PinCountRange OutputCountRange() const override { return {0, 0}; }

    // Segment pattern last written to the element (bit 0 = a .. bit 6 = g) and last drawn into
    // the symbol.
    uint8_t LastState = 0;
    uint8_t ShownState = 0;
};

void register7SegmentClasses(ElementRegistry& registry);
