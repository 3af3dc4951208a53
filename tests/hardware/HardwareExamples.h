#pragma once
// Projects with hardware components built by the tests with the program's own writer (shipped
// examples and whole-program fixtures).
#include <memory>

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
