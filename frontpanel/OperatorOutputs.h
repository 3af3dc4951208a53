#pragma once
// What the components of the operator elements share: a memory of the value they wrote last, so
// that an output is written only when the element's value changed, the eight bit outputs of the
// digital kinds, and the pieces of their symbols.
#include <QColor>
#include <QPoint>
#include <cstdint>

#include "core/model/BauteilPin.h"
#include "core/model/GrundBT.h"
#include "core/model/IOBauteil.h"
#include "core/model/LastWritten.h"

class QPainter;

// Outputs 0 to 7 named "D7" down to "D0" get bits 7 down to 0 of `n`.
inline void DriveByteOutputs(TIOBauteil& component, int32_t n) {
    for (int k = 0; k < 8; ++k) component.SetOutputBit(7 - k, (n >> k) & 1);
}

// Names outputs 0 to 7 "D7" down to "D0".
inline void NameByteOutputs(TIOBauteil& component) {
    NamePins(component.Outputs, {"D7", "D6", "D5", "D4", "D3", "D2", "D1", "D0"});
}

// The symbol's pen colour: red while the component is selected, else the component's colour.
QColor OperatorSymbolColour(const TIOBauteil& component);
// The middle of the body, rounded down.
QPoint OperatorSymbolCentre(const TIOBauteil& component);
// The wheel's and the joystick's symbol: a white circle 36 units across with a 3-unit outline
// in the symbol colour, its middle 14 units above the body's centre, crossed by a line 72 units
// long and one from 22 units below the centre to 50 above it.
void DrawCrossedCircleSymbol(QPainter& canvas, const TIOBauteil& component);
// The grey range text "h00...hFF" of the digital kinds, its cell's top-left corner at (x, y).
void DrawByteRangeText(QPainter& canvas, int x, int y);

// A component with one unnamed analogue output carrying its element's value, written when the
// value changed. After a start the memory holds 1e-8, so that the first step writes.
class TBTAnalogKnob : public TBTFront {
public:
    TBTAnalogKnob(const char* frontClass, const char* prefix, int helpContext);
    void AfterConstruction() override;
    void NameInputs() override {}
    void NameOutputs() override;
    void SimStart() override;
    void Calculate() override;

    LastWritten<Extended> Written{0.0L};

protected:
    // The element's value; false while the component has no element of its kind.
    virtual bool ElementValue(Extended& value) const = 0;
};

// A component with the outputs "D7" ... "D0" carrying its element's rounded value, written
// when that number changed. The memory holds -1 after creation; `forgetsAtStart` sets it to -1
// at every start as well.
class TBTByteKnob : public TBTFront {
public:
    TBTByteKnob(const char* frontClass, const char* prefix, int helpContext, bool forgetsAtStart);
    void AfterConstruction() override;
    void NameInputs() override {}
    void NameOutputs() override;
    void SimStart() override;
    void Calculate() override;

    LastWritten<int32_t> Written{-1};

protected:
    virtual bool ElementValue(Extended& value) const = 0;

private:
    bool forgetsAtStart_;
};
