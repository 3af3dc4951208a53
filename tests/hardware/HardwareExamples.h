#pragma once
// Projects with hardware components built by the tests with the program's own writer (shipped
// examples and whole-program fixtures).
#include <memory>
#include <stdexcept>
#include <vector>

#include "components/digital/Counters.h"
#include "components/digital/Gates.h"
#include "hardware/framework/BTHardware.h"
#include "support/Examples.h"

// A hardware component carrying `in` on `sheet` at `at`, placed the way the editor places a
// component.
inline TBTHardware& AddHardware(TPlatine& sheet, std::unique_ptr<TIOInterface> in, QPoint at) {
    auto object = MakeObject<TBTHardware>();
    object->SetInterface(std::move(in));
    object->MoveBy(at - QPoint(object->X, object->Y));
    TBTHardware& c = *object;
    sheet.AppendObject(std::move(object));
    sheet.AddPinStubs(c);
    sheet.HookComponent(c);
    sheet.RenumberClass(typeid(TBTHardware));
    c.SetSelected(false);
    return c;
}

// The index of the output named `name`; -1 when there is none.
inline int OutputNamed(const TIOBauteil& c, const char* name) {
    for (size_t i = 0; i < c.Outputs.size(); ++i)
        if (c.Outputs[i].Name() == QLatin1String(name)) return int(i);
    return -1;
}

// The index of the input named `name`; -1 when there is none.
inline int InputNamed(const TIOBauteil& c, const char* name) {
    for (size_t i = 0; i < c.Inputs.size(); ++i)
        if (c.Inputs[i].Name() == QLatin1String(name)) return int(i);
    return -1;
}

// A free-running clock at (200, 200), an inverter fed back on itself, on the clock input of a
// counter of class T at (600, 200).
template <class T>
T& AddClockedCounter(TPlatine& sheet) {
    TBTInverter& clockGen = CircuitBuilder::Add<TBTInverter>(sheet, QPoint(200, 200));
    {
        const QPoint out = At(clockGen.Outputs[0]), in = At(clockGen.Inputs[0]);
        Route(sheet, {out, QPoint(out.x(), 160), QPoint(in.x(), 160), in});
    }
    T& counter = CircuitBuilder::Add<T>(sheet, QPoint(600, 200));
    const QPoint clock = At(clockGen.Outputs[0]), counterClock = At(counter.Inputs[TCounter::kClock]);
    Route(sheet, {clock, QPoint(500, clock.y()), QPoint(500, counterClock.y()), counterClock});
    return counter;
}

// The pin named `name` among `pins`.
inline const TBauteilPin& PinNamed(const std::vector<TBauteilPin>& pins, const char* name) {
    for (const TBauteilPin& pin : pins)
        if (pin.Name() == QLatin1String(name)) return pin;
    throw std::runtime_error("no such pin");
}

// From an output to an input; when they are not level, the vertical piece runs at `cornerX`.
inline void ConnectVia(TPlatine& sheet, const TBauteilPin& from, const TBauteilPin& to, int cornerX) {
    const QPoint a = At(from), b = At(to);
    if (a.y() == b.y())
        Route(sheet, {a, b});
    else
        Route(sheet, {a, QPoint(cornerX, a.y()), QPoint(cornerX, b.y()), b});
}

// The loop a stand-in of a card's library closes by reading back what was written: a counter
// on a free-running clock whose Q0 drives the card's input `written`, and the card's output
// `readBack` on the clock of a second counter.
inline void AddReadBackLoop(TPlatine& sheet, std::unique_ptr<TIOInterface> card, const char* written,
                            const char* readBack) {
    Label(sheet, 160, 40, "Q0 an Port A; Port B liest Port A zurück und taktet den zweiten Zähler");
    TBTCNT8& first = AddClockedCounter<TBTCNT8>(sheet);
    TBTHardware& hardware = AddHardware(sheet, std::move(card), QPoint(1400, 200));
    const QPoint q0 = At(first.Outputs[8]), in = At(hardware.Inputs[size_t(InputNamed(hardware, written))]);
    Route(sheet, {q0, QPoint(1200, q0.y()), QPoint(1200, in.y()), in});

    TBTCNT8& second = CircuitBuilder::Add<TBTCNT8>(sheet, QPoint(2200, 200));
    const QPoint out = At(hardware.Outputs[size_t(OutputNamed(hardware, readBack))]);
    const QPoint secondClock = At(second.Inputs[TCounter::kClock]);
    Route(sheet, {out, QPoint(2100, out.y()), QPoint(2100, secondClock.y()), secondClock});
}
