#pragma once
// The endless thumbwheel of the panel and its sheet component. The wheel has no value: every
// notch, by drag, mouse wheel, key or hotkey, queues one step up or down and rolls the knurl by
// a pixel; the component turns each queued step into one clock pulse with the direction beside
// it, so that a counter behind it counts every notch, however fast the operator turned.
#include <QPoint>
#include <QWidget>
#include <cstdint>
#include <deque>

#include "core/model/GrundBT.h"
#include "frontpanel/FP_Element.h"

class ElementRegistry;
class QKeyEvent;
class QWheelEvent;

// One queued notch: true turns up (counts up), false down.
struct TWheelEvent {
    bool Up = true;
};

class TFPRaendel : public TFP_Element {
    Q_OBJECT

public:
    explicit TFPRaendel(QWidget* owner = nullptr);

    enum Action { actNone, actInc, actDec };

    // The knurled face over the inner area: lines every 4 pixels across the turning direction,
    // shifted by the phase; it paints no background of its own. (Not the joystick's knob.)
    class TKnopf : public QWidget {
    public:
        explicit TKnopf(TFPRaendel* wheel);
        uint8_t Spacing = 4;
        uint8_t Phase = 0;
        TColor KnurlColour = 0x808080;

    protected:
        void paintEvent(QPaintEvent*) override;
        void mousePressEvent(QMouseEvent* e) override;
        void mouseMoveEvent(QMouseEvent* e) override;
        void mouseReleaseEvent(QMouseEvent* e) override;
        void mouseDoubleClickEvent(QMouseEvent* e) override;

    private:
        TFPRaendel* wheel_;
    };

    // One notch: queued, and the knurl rolls one pixel (up or to the right for a step up).
    void StepUp();
    void StepDown();

    // The queue of notches, filled here and emptied by the component.
    std::deque<TWheelEvent> Queue;

    // The wheel turns left and right ("Waagerecht"); else up and down.
    bool Horizontal = false;
    TKnopf* Knob() const { return knob_; }

    void HotkeyPress(int action);

    void Paint(QPainter& p) override;
    void SaveToStream(ValueWriter& w) override;
    void LoadFromStream(ValueReader& r, int version) override;
    int ShowProperties() override;

protected:
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void KnobDown(Qt::MouseButton button, QPoint at);
    void KnobMove(QPoint at);
    void KnobUp(Qt::MouseButton button);
    void PlaceKnob();

    TKnopf* knob_ = nullptr;
    QPoint dragStart_;
    QPoint lastPointer_;
    bool ignoreNextPress_ = false;
    bool dragging_ = false;
};

// The component: "|CLK" pulses once per queued notch, high for 6 steps and low for at least 6;
// "U/D" takes the notch's direction together with the rising edge.
class TBTRaendel : public TBTFront {
public:
    TBTRaendel();
    const char* ClassName() const override { return "TBTRaendel"; }
    void AfterConstruction() override;
    void NameInputs() override {}
    void NameOutputs() override;
    QString GetDefaultCaption() const override;
    void Paint(QPainter& canvas) override;
    // Also at the stop: the pulse ends and every queued notch is dropped.
    void SimStart() override;
    void Calculate() override;

    bool PulseHigh = false;
    // Steps still to wait before the next change of "|CLK".
    int32_t Hold = 0;
};

void registerRaendelClasses(ElementRegistry& registry);
