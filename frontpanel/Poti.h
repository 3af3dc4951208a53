#pragma once
// The rotary knob of the panel and its two sheet components: an integer position between 0 and
// a number of steps gives a value between a minimum and a maximum through a linear or one of two
// logarithmic laws; the scale around the knob has a law of its own. The digital kind is fixed to
// 0 ... 255 in 255 steps. The components poll the value in their step and write only changes.
#include <QImage>
#include <QPoint>
#include <QString>
#include <cstdint>

#include "core/model/GrundBT.h"
#include "frontpanel/FP_Element.h"
#include "frontpanel/OperatorOutputs.h"

class ElementRegistry;
class QKeyEvent;
class QWheelEvent;

class TPoti : public TFP_Element {
    Q_OBJECT

public:
    explicit TPoti(QWidget* owner = nullptr);

    // Hotkey actions.
    enum Action { actNone, actMin, actMax, actCentre, actReset, actInc, actDec };

    double GetValue() const { return value_; }
    // Moves to the step whose value is the largest not above x (x clamped into the range);
    // nothing when minimum and maximum differ by less than 1e-6.
    void SetValue(Extended x);
    double Minimum() const { return minimum_; }
    double Maximum() const { return maximum_; }
    // Ignored when x equals the other end; else stored, the value recomputed, repainted.
    void SetMinimum(double x);
    void SetMaximum(double x);
    int Steps() const { return steps_; }
    // Clamped to 10 ... 1000.
    void SetSteps(int n);
    // 0 linear, 1 logarithmic right, 2 logarithmic left; another law leaves the value as it is.
    uint8_t ValueLaw() const { return valueLaw_; }
    void SetValueLaw(uint8_t law);
    bool Digital() const { return digital_; }
    // True also fixes the range to 0 ... 255 in 255 steps; false only clears the flag.
    void SetDigital(bool on);
    int Position() const { return position_; }
    // Moves the knob to step p (clamped to 0 ... steps) and shows it.
    void SetPosition(int p);
    // The look of the knob (0 to 9); the picture follows.
    int KnobLook() const { return knobLook_; }
    void SetKnobLook(int look);

    double DefaultValue = 0.0;
    TColor PointerColour = 0xC0C0C0;
    // The scale: intervals, 1-based first long tick, long tick every this many ticks, law (0 none,
    // 1 linear, 2 logarithmic up, 3 logarithmic down) and colour.
    int Divisions = 10;
    int MajorStart = 1;
    int MajorInterval = 1;
    uint8_t ScaleLaw = 1;
    TColor ScaleColour = 0x808080;
    bool CentreDetent = false;

    // The centre of the pointer dot and its radius at the knob's present position.
    QPoint DotCentre() const;
    int DotRadius() const;
    // The rectangle the knob picture is stretched into.
    QRect KnobArea() const;

    void HotkeyPress(int action);

    void Paint(QPainter& p) override;
    void SaveToStream(ValueWriter& w) override;
    void LoadFromStream(ValueReader& r, int version) override;
    int ShowProperties() override;
    void Reset() override;
    void SaveState(IniFile& ini, const QString& prefix) override;
    bool LoadState(IniFile& ini, const QString& prefix, bool testOnly) override;
    Extended GetAspectRatio() const override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ComputeValue();
    // After a position change: the value follows and the dot is drawn where it now stands.
    void UpdateDisplay();
    QRect DotRect(QPoint centre) const;

    bool dragging_ = false;
    int position_ = 0;
    int steps_ = 200;
    QPoint lastPointer_;
    double value_ = 0.0;
    double minimum_ = 0.0;
    double maximum_ = 100.0;
    uint8_t valueLaw_ = 0;
    // The pointer's screen position when the drag began; it is put back there at the end.
    QPoint dragStart_;
    bool ignoreNextPress_ = false;
    bool digital_ = false;
    int knobLook_ = 0;
    int detentHold_ = 0;
    // Where the dot was drawn last, so that its old place is repainted when it moves.
    QPoint lastDot_{-1, -1};
};

// The digital kind: the same knob fixed to 0 ... 255.
class TDPoti : public TPoti {
    Q_OBJECT

public:
    explicit TDPoti(QWidget* owner = nullptr);
};

// The analogue component: its one output carries the knob's value.
class TBTPoti : public TBTAnalogKnob {
public:
    TBTPoti();
    const char* ClassName() const override { return "TBTPoti"; }
    QString GetDefaultCaption() const override;
    void Paint(QPainter& canvas) override;

protected:
    bool ElementValue(Extended& value) const override;
};

// The digital component: the rounded value on "D7" ... "D0". It has no start of its own: the
// number is -1 only once after creation, so an unchanged value is not written again in a later
// run.
class TBTDPoti : public TBTByteKnob {
public:
    TBTDPoti();
    const char* ClassName() const override { return "TBTDPoti"; }
    QString GetDefaultCaption() const override;
    void Paint(QPainter& canvas) override;
    // Its knob works in digital mode.
    void BindFrontElement(TFP_Element& element) override;

protected:
    bool ElementValue(Extended& value) const override;
};

// The two knob kinds with their component classes.
void registerPotiClasses(ElementRegistry& registry);
