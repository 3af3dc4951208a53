// The sheet's queries about the selection that enable the editor's commands, and the switch of
// the component-state and line-state displays.
#include "core/model/Makro.h"
#include "core/sheet/Platine.h"
#include "core/sheet/SheetWalk.h"

bool TPlatine::OneComponentSelected() const {
    return dynamic_cast<const TIOBauteil*>(SingleSelected()) != nullptr;
}

bool TPlatine::SingleMacroSelected() const {
    return dynamic_cast<const TMakro*>(SingleSelected()) != nullptr;
}

void TPlatine::SetComponentStateDisplay(bool on) {
    for (const auto& object : Objects()) {
        object->StateDisplay = on;
        if (Visible) InvalidateObject(*object);
        if (auto* macro = dynamic_cast<TMakro*>(object.get()); macro && macro->InnerSheet())
            macro->InnerSheet()->SetComponentStateDisplay(on);
    }
}

void TPlatine::SetLineStateDisplay(bool on) {
    sheetwalk::ForEachSheet(*this, [on](TPlatine& sheet) {
        for (const auto& object : sheet.Objects()) {
            object->LevelDisplay = on;
            object->LevelsChanged = false;
            if (sheet.Visible) sheet.InvalidateObject(*object);
        }
    });
}
