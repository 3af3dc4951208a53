#pragma once
// What the builders of the hardware examples share: a hardware component placed as the editor
// places one, a component's pin by its name, and a wire with one vertical piece.
#include <memory>
#include <stdexcept>
#include <vector>

#include "hardware/framework/BTHardware.h"
#include "support/Examples.h"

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
