#pragma once
// The virtual joystick of the panel and its sheet component: a knob dragged inside a square
// field with a cross-hair through it; its position is a pair of whole numbers X and Y from -100
// to 100 (X to the right, Y upwards). A centre detent catches the knob near the middle lines,
// an automatic return takes it back to its default when let go. (The hardware joystick
// interfaces are unrelated.)
#include <QPoint>
#include <QWidget>

#include "core/model/GrundBT.h"
#include "frontpanel/FP_Element.h"

class ElementRegistry;
class QKeyEvent;
class QWheelEvent;

class TFPJoystick : public TFP_Element {
    Q_OBJECT

public:
    explicit TFPJoystick(QWidget* owner = nullptr);

    enum Action { actNone, actNull, actReset, actN, actNW, actW, actSW, actS, actSE, actE, actNE };

    // The knob: a red disc with a white highlight. (Not the thumbwheel's knurled face.)
    class TKnopf : public QWidget {
    public:
        explicit TKnopf(TFPJoystick* joystick);
        TColor KnobColor = 0x0000FF;

    protected:
        void paintEvent(QPaintEvent*) override;
        void mousePressEvent(QMouseEvent* e) override;
        void mouseMoveEvent(QMouseEvent* e) override;
        void mouseReleaseEvent(QMouseEvent* e) override;

    private:
        TFPJoystick* joystick_;
    };

    // X and Y of the knob's centre.
    QPoint GetValue() const;
    void SetValue(int x, int y);
    // Pixels of the knob's centre: x from the left edge, y from the bottom edge.
    QPoint PixelToValue(int px, int py) const;
    QPoint ValueToPixel(int x, int y) const;
    // Puts the knob's centre on the pixel, limited to the travel.
    void MoveKnob(int px, int py);
    // The knob's centre in pixels (y from the bottom).
    QPoint KnobPixel() const;
    // The travel of the knob's centre for the present size.
    void ComputeLimits();
    int XMin() const { return xmin_; }
    int XMax() const { return xmax_; }
    int YMin() const { return ymin_; }
    int YMax() const { return ymax_; }

    // "Vorgabe": the position of a reset.
    QPoint DefaultPosition{0, 0};
    bool CentreDetent = true;
    bool AutoReturn = false;
    // A mouse button is held on the knob (the component's "MOV").
    bool KnobHeld = false;
    bool KnobDragging = false;
    TKnopf* Knob() const { return knob_; }
    QWidget* HorizontalLine() const { return hLine_; }
    QWidget* VerticalLine() const { return vLine_; }

    void HotkeyPress(int action);
    void HotkeyRelease(int action);

    void Paint(QPainter& p) override;
    void SaveToStream(ValueWriter& w) override;
    void LoadFromStream(ValueReader& r, int version) override;
    int ShowProperties() override;
    void Reset() override;
    void SaveState(IniFile& ini, const QString& prefix) override;
    bool LoadState(IniFile& ini, const QString& prefix, bool testOnly) override;

protected:
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void KnobDown(Qt::MouseButton button);
    void KnobMove(QPoint inElement);
    void KnobUp(Qt::MouseButton button);
    int CentreX() const;
    int CentreY() const;

    TKnopf* knob_ = nullptr;
    QWidget* hLine_ = nullptr;
    QWidget* vLine_ = nullptr;
    int xmin_ = 0, xmax_ = 0, ymin_ = 0, ymax_ = 0;
    // The size the travel was computed for; a resize to another size resets the knob.
    QSize limitsSize_;
};

// The component: "X" (output 0) and "Y" (1) carry the knob's position and "MOV" (2) whether the
// mouse holds it, written in every step.
class TBTJoyst : public TBTFront {
public:
    TBTJoyst();
    const char* ClassName() const override { return "TBTJoyst"; }
    void AfterConstruction() override;
    void NameInputs() override {}
    void NameOutputs() override;
    QString GetDefaultCaption() const override;
    void Paint(QPainter& canvas) override;
    void Calculate() override;
};

void registerJoystickClasses(ElementRegistry& registry);
