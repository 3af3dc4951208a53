#pragma once
// The slider of the panel and its two sheet components: a fader cap in a sunken groove beside a
// tick scale, vertical or horizontal. The value is not kept as a number: it is read from the
// cap's pixel position through a linear or logarithmic law, rounded to whole values when asked.
// The digital kind is fixed to the whole values 0 ... 255.
#include <QImage>
#include <QString>
#include <cstdint>
#include <functional>

#include "core/model/GrundBT.h"
#include "frontpanel/Drawing.h"
#include "frontpanel/FP_Element.h"
#include "frontpanel/OperatorOutputs.h"

class ElementRegistry;
class QKeyEvent;
class QWheelEvent;

class TSlider : public TFP_Element {
    Q_OBJECT

public:
    explicit TSlider(QWidget* owner = nullptr);

    enum Action { actNone, actMin, actMax, actCentre, actReset, actInc, actDec };

    // The value of the cap's position; writing it moves the cap to the pixel of that value.
    Extended Wert() const;
    void SetWert(Extended value);
    // The cap's centre in pixels along the track: from the bottom edge when vertical, from the
    // left when horizontal. Writing clamps it to the track.
    int Stellung() const;
    void SetStellung(int position);

    int16_t MinWert() const { return minWert_; }
    int16_t MaxWert() const { return maxWert_; }
    void SetMinWert(int16_t v);
    void SetMaxWert(int16_t v);
    TColor SkalenFarbe() const { return skalenFarbe_; }
    void SetSkalenFarbe(TColor c);
    bool Senkrecht() const { return senkrecht_; }
    // A change keeps the value and exchanges width and height.
    void SetSenkrecht(bool on);
    bool BisteDigital() const { return digital_; }
    // True also sets 0 ... 255 in whole values; false only clears the flag.
    void SetBisteDigital(bool on);

    // Round values to whole numbers.
    bool GanzWert = true;
    int16_t DefaultValue = 0;
    int Divisions = 20;
    int MajorStart = 1;
    int MajorInterval = 2;
    // 0 none, 1 linear, 2 logarithmic up, 3 logarithmic down.
    uint8_t ScaleLaw = 1;
    // 0 linear, 1 logarithmic up, 2 logarithmic down.
    uint8_t ValueLaw = 0;
    bool CentreDetent = false;

    int TrackStart() const {
        EnsureLayout();
        return trackStart_;
    }
    int TrackEnd() const {
        EnsureLayout();
        return trackEnd_;
    }
    // The cap, a child over the groove.
    QWidget* Knob() const { return knob_; }

    Extended PositionToValue(int position) const;
    int ValueToPosition(Extended value) const;
    // One step up or down: a whole value when whole values are on and the track has more pixels
    // than the range has values, else one pixel.
    void StepUp();
    void StepDown();

    void HotkeyPress(int action);

    void Paint(QPainter& p) override;
    void SaveToStream(ValueWriter& w) override;
    void LoadFromStream(ValueReader& r, int version) override;
    int ShowProperties() override;
    void Reset() override;
    bool GetBisteHSkalierbar() const override { return true; }
    bool GetBisteVSkalierbar() const override { return true; }
    void SaveState(IniFile& ini, const QString& prefix) override;
    bool LoadState(IniFile& ini, const QString& prefix, bool testOnly) override;

protected:
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class TSliderKnob;
    void KnobDown(Qt::MouseButton button);
    void KnobMove(QPoint inElement);
    void KnobUp(Qt::MouseButton button);
    // Groove and track for the present size; the cap is centred across the element and keeps
    // the value it had at the size of the last layout.
    void Relayout();
    // A hidden element gets its resize event only when shown: whatever reads the track lays it
    // out first when the size changed.
    void EnsureLayout() const { const_cast<TSlider*>(this)->Relayout(); }
    void LayoutTrack();
    int StellungAt(int height) const;
    // PositionToValue on the track as it is laid out now.
    Extended ValueAt(int position) const;
    void LoadKnobPicture();
    int TrackMiddle() const { return trackStart_ + (trackEnd_ - trackStart_) / 2; }

    QWidget* knob_ = nullptr;
    bool dragging_ = false;
    WinRect groove_;
    int trackStart_ = 0, trackEnd_ = 0;
    bool digital_ = false;
    int moveSkip_ = 0;
    int16_t maxWert_ = 255, minWert_ = 0;
    TColor skalenFarbe_ = 0x808080;
    bool senkrecht_ = true;
    QSize layoutSize_;
};

class TDSlider : public TSlider {
    Q_OBJECT

public:
    explicit TDSlider(QWidget* owner = nullptr);
};

// The analogue component: its one output carries the slider's value.
class TBTSlider : public TBTAnalogKnob {
public:
    TBTSlider();
    const char* ClassName() const override { return "TBTSlider"; }
    QString GetDefaultCaption() const override;
    void Paint(QPainter& canvas) override;

protected:
    bool ElementValue(Extended& value) const override;
};

// The digital component: the rounded value on "D7" ... "D0"; it writes again after every start.
class TBTDSlider : public TBTByteKnob {
public:
    TBTDSlider();
    const char* ClassName() const override { return "TBTDSlider"; }
    QString GetDefaultCaption() const override;
    void Paint(QPainter& canvas) override;
    void BindFrontElement(TFP_Element& element) override;

protected:
    bool ElementValue(Extended& value) const override;
};

void registerSliderClasses(ElementRegistry& registry);
