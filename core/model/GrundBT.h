#pragma once
// TGrundBT: the standard box symbol of the component library. It draws the pin lines with
// their labels, the gradient body, the designator and the inversion bubbles, and in run mode
// the pin levels and pin markers. Component classes derive from it and usually only add a
// caption or a picture after calling its Paint.
// TBTFront: the base of the components that own a front-panel element; it has its own body
// colours and adds the element's hint to the component's hint.
#include <QBrush>
#include <QString>

#include "core/model/IOBauteil.h"
#include "core/services/Colors.h"

class TGrundBT : public TIOBauteil {
public:
    TGrundBT();

    // TBauteil
    void Paint(QPainter& canvas) override;
    const char* ClassName() const override;

    // One pin line and its label.
    virtual void DrawPin(QPainter& canvas, const TBauteilPin& pin, bool isInput);
    // A bubble on the body edge for an inverted pin; nothing for the others.
    virtual void DrawInversionBubble(QPainter& canvas, int index, bool isInput);
    // The sheet's body colour; the standard symbol paints its gradient instead.
    virtual QBrush GetBodyBrush() const;
    // A pin's logic level in run mode: the pin line red when high, black when low.
    virtual void DrawPinLevel(QPainter& canvas, const TBauteilPin& pin, bool isInput, bool high);
    // The symbol's run-time state; the standard symbol marks the level of every pin.
    virtual void ShowState(QPainter& canvas);
    // A triangle on the body edge: lime while the pin is high in a running simulation.
    virtual void DrawPinMarker(QPainter& canvas, const TBauteilPin& pin, bool isInput, bool high);

    void DrawPinLevels(QPainter& canvas);
    // The edge mark of an edge-triggered input.
    void DrawClockMarker(QPainter& canvas, int inputIndex);
    // A pin label with its top at y, in the canvas's pen colour. A leading "/" becomes an
    // overline and then a leading "|" a clock mark; the marks themselves are not drawn. A label
    // left of the body (x before its left edge) was placed for the whole name and is moved to
    // keep its right end where it was.
    void DrawPinLabel(QPainter& canvas, int x, const QString& name, int y);

    // Body gradient, left and right colour ($00BBGGRR).
    TColor GradientColour1 = 0xFAFAFA;
    TColor GradientColour2 = 0xE0E0E0;

protected:
    // Macro pins show their inputs low whatever drives them.
    virtual bool IsMacroPin() const { return false; }

private:
    // The side a pin is drawn on.
    bool OnLeftSide(bool isInput) const { return isInput != Mirrored; }
    // High for an input: the simulation runs and its source is high or it has none.
    bool InputHigh(const TBauteilPin& pin) const;

    // Set while Paint runs the state display.
    bool showingState_ = false;
};

class TBTFront : public TGrundBT {
public:
    TBTFront();

    // The component's hint, then the element's hint in double quotes on a line of its own
    // when the element has one.
    QString GetHint() const override;
    const char* ClassName() const override;
};

// The front panel reads the hint text of one of its elements through this; the circuit model
// cannot see the element classes. Without it (no front panel linked) elements have no hint.
using FrontElementHintReader = QString (*)(const TFP_Element* element);
extern FrontElementHintReader ReadFrontElementHint;
