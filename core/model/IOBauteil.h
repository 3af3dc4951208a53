#pragma once
// TIOBauteil: the base of every component with pins. It lays out the symbol's body and pins,
// streams the component record, and gives component classes their inputs and outputs; a
// component reaches other components only through its pins.
#include <QColor>
#include <QString>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/model/Bauteil.h"
#include "core/model/BauteilPin.h"
#include "core/model/ShortString.h"
#include "platform/Extended.h"
#include "platform/Rounding.h"

class TFP_Element;
class TIOBauteil;

// The sheet's side of a component's pin stubs: the sheet owns the stubs and draws them.
class IPinStubHost {
public:
    // The stub takes the selection of its component and is redrawn.
    virtual void StubSelected(TSegment& stub, bool selected) = 0;

protected:
    ~IPinStubHost() = default;
};

// The number of pins a class may have on one side; a stored count outside it is a read error.
struct PinCountRange {
    int32_t Min = 0;
    int32_t Max = 0;
};

// Aligned to a cache line, so that a step reads one line of a component: the one with the pin
// lists and CalcData (the step calls Calculate without reading the class table, see
// CalculateFunction).
class alignas(64) TIOBauteil : public TBauteil {
public:
    TIOBauteil();

    // TBauteil
    void SetSelected(bool flag) override;
    bool HitTest(QPoint point, const QTransform& canvas) const override;
    void MoveBy(QPoint delta) override;
    QRect GetBounds() const override;
    void SaveToStream(ValueWriter& writer) const override;

protected:
    void LoadFromStream(ValueReader& reader) override;

public:
    QString GetHint() const override;
    const char* ClassName() const override;
    TIOBauteil* AsComponent() override { return this; }
    void AfterConstruction() override;

    // One simulation step.
    virtual void Calculate();
    // Initialises outputs and state at the simulation start.
    virtual void SimStart();
    // Replace all pins of one side by n new ones (see OnBeforePinChange / OnAfterPinChange).
    virtual void SetInputCount(int32_t n);
    virtual void SetOutputCount(int32_t n);
    // Give the pins their class's names after a count change.
    virtual void NameInputs();
    virtual void NameOutputs();
    // Re-initialises through SimStart unless a class does otherwise.
    virtual void SimStop();
    // The stop's first walk, before any component's SimStop: a component that drives outputs
    // outside the program (a relay card) switches them off here. Nothing by default.
    virtual void SwitchOutputsOff() {}
    // Called while the sheet builds its simulation lists, before the nets are numbered.
    virtual void PrepareSim();
    virtual int32_t GetBodyWidth() const;
    virtual void SetNumber(int32_t n);
    // The component's name in the current language: palette caption and default user name.
    virtual QString GetDefaultCaption() const;
    virtual QString GetUserName() const;
    // Carriage returns become blanks.
    virtual void SetUserName(const QString& text);
    virtual void SetFrontElement(TFP_Element* element);
    // The component's new element was just linked, before its record is read: the component
    // class sets what it gives its element (a mode the record does not hold) and binds the
    // element's events to itself. The element goes before its component, so a binding may
    // refer to the component. Nothing by default.
    virtual void BindFrontElement(TFP_Element& element);

    // The pin counts a stored record may give each side: by default exactly those the
    // constructor set, which the class's code expects. A class whose counts vary declares them.
    virtual PinCountRange InputCountRange() const { return {InputCount, InputCount}; }
    virtual PinCountRange OutputCountRange() const { return {OutputCount, OutputCount}; }

    void LayoutPins();
    void SetMirrored(bool flag);

    // Pin access. Indices are not checked in release builds: callers pass valid ones.
    bool GetInputBit(int i) const;
    Extended GetInputValue(int i) const;
    int32_t GetInputWord(int i) const;
    Extended GetInputLevel(int i) const;
    QString GetInputText(int i) const;
    void SetOutputBit(int i, bool b);
    void SetOutputValue(int i, Extended x);
    void SetOutputLevel(int i, Extended x);
    void SetOutputText(int i, const QString& t);

    // The caption written upwards in the middle of the body, shrunk to fit; not drawn when it
    // cannot fit.
    void DrawCaption(QPainter& canvas, const QString& text, const QColor& colour) const;

    // First, right after the base's fields: with CalcData and the level slots they fill the one
    // line of the component a step reads. Pin addresses change only when a count changes.
    std::vector<TBauteilPin> Inputs, Outputs;
    int32_t InputCount = 0;

protected:
    // What a class's Calculate decides by in every step, kept in the cache line of the pin
    // lists, which every step loads anyway; the class gives the bits their meaning.
    CopiedField<uint32_t> CalcData;

private:
    // While a sheet runs the component: where its digital reads find their levels, so that a
    // read touches neither the input pin nor its source (see InputLevelSlot). Null otherwise.
    const InputLevelSlot* boundLevels_ = nullptr;

public:
    // After the hot line: a step reads it only in classes that loop over their outputs.
    int32_t OutputCount = 0;

    // The running sheet gives the component its slots: own[0] holds the count of source
    // assignments at the time they were taken, own[1 + i] input i's byte; null takes them
    // away. Changing the input count takes them away as well.
    void BindInputLevels(const InputLevelSlot* own) { boundLevels_ = own; }

    // True when Calculate, while the component has its slots, does no more than
    // CalculateTwoInputAnswer(Outputs[0], the sum of its two inputs' bytes): the running sheet
    // then does that itself from its own table, without the call.
    virtual bool CalculatesTwoInputAnswer() const { return false; }
    // Output `out` takes bit `high` of CalcData, `high` being how many inputs read high.
    void CalculateTwoInputAnswer(TBauteilPin& out, unsigned high) { DriveLogic(out, (CalcData >> high) & 1u); }
    // The bits CalculateTwoInputAnswer takes its answer from.
    uint32_t TwoInputAnswers() const { return CalcData; }
    // How many times this process has replaced a component's pin list (a count change): the
    // addresses of the old pins, which a running sheet may keep, died with it.
    static uint64_t PinListChanges() { return pinListChanges_; }

protected:
    // The slots, while they hold what the inputs read (no source given anew since); else null.
    const InputLevelSlot* BoundLevels() const {
        const InputLevelSlot* own = boundLevels_;
        return own && own[0].Changes == PinSource::Changes() ? own : nullptr;
    }
    // How many inputs GetInputBit reads high.
    int CountHighInputs() const;

public:
    // Owned by the front-panel designer; null for most components.
    TFP_Element* FrontElement = nullptr;
    QString UserName;
    QRect BodyRect;
    // Class name of the front-panel element this component creates; empty for none.
    ShortString<20> FrontClassName;
    ShortString<10> DesignatorPrefix;
    // Not stored: the sheet numbers the components of one class 1..n in list order.
    int32_t Number = 0;
    std::function<void(TIOBauteil* sender)> OnAfterPinChange;
    // Fired before every pin count change, also when the count stays.
    std::function<void(TIOBauteil* sender)> OnBeforePinChange;
    // Inputs on the right, outputs on the left.
    bool Mirrored = false;
    // Windows colour value $00BBGGRR, black by default.
    int32_t Colour = 0;
    // "Zur Laufzeit einstellbar": the properties may be edited while the simulation runs.
    bool RuntimeAdjustable = false;
    // Set by the sheet that holds the component.
    IPinStubHost* StubHost = nullptr;

private:
    void Drive(TBauteilPin& p, Extended x);
    static void DriveLogic(TBauteilPin& p, bool b);
    static uint64_t pinListChanges_;
    const TBauteilPin& In(int i) const {
        assert(i >= 0 && static_cast<size_t>(i) < Inputs.size());
        return Inputs[static_cast<size_t>(i)];
    }
    TBauteilPin& Out(int i) {
        assert(i >= 0 && static_cast<size_t>(i) < Outputs.size());
        return Outputs[static_cast<size_t>(i)];
    }
};

// A component's Calculate as a plain function of the component, looked up from its class once,
// so that a caller that calls it over and over reads no class table.
using CalculateFn = void (*)(TIOBauteil*);
CalculateFn CalculateFunction(TIOBauteil& c);

// Draws `text` at x, y turned by `angle` degrees (counter-clockwise; 90 reads upwards) in
// Arial of the canvas's current font size; (x, y) is the top-left corner of the unturned text.
void DrawRotatedText(QPainter& canvas, int x, const QString& text, int angle, int y);

// ---- pin access: runs for every pin of every component in every step ----
// A digital read tests the level kept beside the source's value (in a running circuit its copy in
// the sheet's level array); only the analogue reads load the 80-bit number.

inline bool TIOBauteil::GetInputBit(int i) const {
    // A running circuit: the byte of the sheet's level array that keeps what this input reads,
    // inversion included, as long as no source was given anew since the sheet took it.
    if (const InputLevelSlot* own = BoundLevels()) [[likely]]
        return *own[1 + i].Level;
    const TBauteilPin& p = In(i);
    const TBauteilPin* s = p.Source;
    return (s ? s->ReadsHigh() : true) != p.Inverted;
}

inline int TIOBauteil::CountHighInputs() const {
    int high = 0;
    // The slots' bytes are 0 or 1: they add up as they stand.
    if (const InputLevelSlot* own = BoundLevels()) [[likely]] {
        for (int i = 0; i < InputCount; ++i) high += *own[1 + i].Level;
        return high;
    }
    for (int i = 0; i < InputCount; ++i) high += GetInputBit(i) ? 1 : 0;
    return high;
}

inline Extended TIOBauteil::GetInputValue(int i) const {
    const TBauteilPin& p = In(i);
    if (!p.Source) return 0.0L;
    const Extended v = p.Source->ReadValue();
    return p.Inverted ? -v : v;
}

inline int32_t TIOBauteil::GetInputWord(int i) const {
    const Extended v = GetInputValue(i);
    if (std::isnan(v)) return 0;
    if (v <= 0.0L) return 0;
    if (v >= 65535.0L) return 65535;
    return static_cast<int32_t>(RoundHalfEven(v));
}

inline Extended TIOBauteil::GetInputLevel(int i) const {
    const TBauteilPin& p = In(i);
    if (!p.Source) return p.Inverted ? 0.0L : 5.0L;
    const Extended v = p.Source->ReadValue();
    if (!p.Inverted) return v;
    return v > 2.5L ? 0.0L : 5.0L;
}

inline void TIOBauteil::Drive(TBauteilPin& p, Extended x) {
    const DriverList* d = p.Drivers.get();
    if (!d || d->size() < 2) {
        p.Value = x;
        return;
    }
    p.DriveValue = x;
    Extended sum = 0.0L;
    for (const TBauteilPin* q : *d) sum += q->DriveValue;
    for (TBauteilPin* q : *d) q->Value = sum;
}

inline void TIOBauteil::SetOutputBit(int i, bool b) {
    DriveLogic(Out(i), b);
}

inline void TIOBauteil::DriveLogic(TBauteilPin& p, bool b) {
    const bool high = b ^ p.Inverted;
    const DriverList* d = p.Drivers.get();
    if (!d || d->size() < 2) [[likely]] {
        p.Value.SetLogic(high);
        return;
    }
    // Wired OR: the net is high when any of its drivers drives above 2.5.
    p.DriveValue.SetLogic(high);
    bool any = false;
    for (const TBauteilPin* q : *d) any |= q->DriveValue.Above();
    for (TBauteilPin* q : *d) q->Value.SetLogic(any);
}

inline void TIOBauteil::SetOutputValue(int i, Extended x) {
    TBauteilPin& p = Out(i);
    Drive(p, p.Inverted ? -x : x);
}

inline void TIOBauteil::SetOutputLevel(int i, Extended x) {
    TBauteilPin& p = Out(i);
    if (p.Inverted) x = (x == 5.0L) ? 0.0L : (x == 0.0L) ? 5.0L : -x;
    Drive(p, x);
}
