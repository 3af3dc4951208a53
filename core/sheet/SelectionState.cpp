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
    sheetwalk::Walk(*this, sheetwalk::Blocks::OnSheet, sheetwalk::Nothing{}, [on](TPlatine& sheet, TBauteil& o) {
        o.StateDisplay = on;
        if (sheet.Visible) sheet.InvalidateObject(o);
    });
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
