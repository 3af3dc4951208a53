#pragma once
// Hardware components in the example projects the tests build: placed as the editor places
// a new component, and their outputs found by the interface's pin ids.
#include <QPoint>
#include <memory>

#include "core/model/Bauteil.h"
#include "core/sheet/Platine.h"
#include "hardware/framework/BTHardware.h"

// A hardware component carrying `in` on `sheet` at `at`.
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

// The index of the component output named `name`; -1 when there is none.
inline int OutputNamed(const TIOBauteil& c, const char* name) {
    for (size_t i = 0; i < c.Outputs.size(); ++i)
        if (c.Outputs[i].Name() == QLatin1String(name)) return int(i);
    return -1;
}
