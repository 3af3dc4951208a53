#pragma once
// The one walk over the tree of sheets that macro blocks build. Every pass over a project uses
// it: depth first, each sheet's objects in list order, and a macro block's inner sheet walked
// right after the block, so that the objects come in project order.
#include "core/model/Makro.h"
#include "core/sheet/Platine.h"

namespace sheetwalk {

// Where the walk finds a sheet's macro blocks: among its objects, or in the MacroList a
// preparation built (cheaper while running; valid on a sheet once the preparation built its
// lists, which the `enter` of that sheet may still do).
enum class Blocks { OnSheet, Prepared };

struct Nothing {
    template <class... T>
    void operator()(T&...) const {}
};

// `enter(sheet)` before a sheet's objects, `visit(sheet, object)` for every object (OnSheet only),
// `leave(sheet)` after the sheet's whole subtree. The macro blocks are counted by index with the
// size read again, so a callback may run the walk again.
template <class Sheet, class Enter, class Visit = Nothing, class Leave = Nothing>
void Walk(Sheet& sheet, Blocks from, Enter&& enter, Visit&& visit = {}, Leave&& leave = {}) {
    enter(sheet);
    if (from == Blocks::Prepared) {
        for (size_t i = 0; i < sheet.MacroList.size(); ++i)
            if (TPlatine* inner = sheet.MacroList[i]->InnerSheet()) Walk(*inner, from, enter, visit, leave);
    } else {
        const auto& objects = sheet.Objects();
        for (size_t i = 0; i < objects.size(); ++i) {
            TBauteil& object = *objects[i];
            visit(sheet, object);
            if (auto* macro = dynamic_cast<TMakro*>(&object))
                if (TPlatine* inner = macro->InnerSheet()) Walk(*inner, from, enter, visit, leave);
        }
    }
    leave(sheet);
}

// Every sheet of the tree below `sheet` (itself first), parents before their inner sheets.
template <class Sheet, class Enter>
void ForEachSheet(Sheet& sheet, Enter&& enter, Blocks from = Blocks::OnSheet) {
    Walk(sheet, from, enter);
}

// Every object of the tree below `sheet` in project order; macro blocks are visited too.
// `visit(object)`.
template <class Sheet, class Visit>
void ForEachObject(Sheet& sheet, Visit&& visit) {
    Walk(sheet, Blocks::OnSheet, Nothing{}, [&visit](const auto&, TBauteil& object) { visit(object); });
}

}  // namespace sheetwalk
