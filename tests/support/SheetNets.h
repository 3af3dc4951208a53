#pragma once
// Which pins of a project share a net, as the simulation joins them: segments where their ends
// meet, and a macro block's pin at the macro pin of the matching number inside. Pins are named
// by their place (sheet, component, side, index), so that the nets of two sheets read from the
// same stream, or of one sheet before and after an edit, can be compared.
#include <QPoint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/model/IOBauteil.h"
#include "core/model/Makro.h"
#include "core/model/Segment.h"
#include "core/sheet/Platine.h"

namespace sheet_nets {

using Nets = std::set<std::set<std::string>>;
using PinNames = std::map<const TBauteilPin*, std::string>;

// The sheet and the inner sheets of its macros, nested ones too.
inline void CollectSheets(TPlatine& sheet, std::vector<TPlatine*>& all) {
    all.push_back(&sheet);
    for (const auto& o : sheet.Objects())
        if (auto* macro = dynamic_cast<TMakro*>(o.get()))
            if (TPlatine* inner = macro->InnerSheet()) CollectSheets(*inner, all);
}

inline std::vector<TIOBauteil*> ComponentsOf(const TPlatine& sheet) {
    std::vector<TIOBauteil*> out;
    for (const auto& o : sheet.Objects())
        if (auto* c = dynamic_cast<TIOBauteil*>(o.get())) out.push_back(c);
    return out;
}

// Every pin of the project named by its place, with its component's class and label.
inline PinNames NamePins(TPlatine& top) {
    std::vector<TPlatine*> sheets;
    CollectSheets(top, sheets);
    PinNames names;
    for (size_t s = 0; s < sheets.size(); ++s) {
        const std::vector<TIOBauteil*> parts = ComponentsOf(*sheets[s]);
        for (size_t c = 0; c < parts.size(); ++c) {
            const TIOBauteil& part = *parts[c];
            const std::string prefix = "sheet " + std::to_string(s) + " #" + std::to_string(c) + " " +
                                       part.ClassName() + " (" + part.DesignatorPrefix.str().toStdString() +
                                       std::to_string(part.Number) + ") ";
            for (size_t i = 0; i < part.Inputs.size(); ++i)
                names[&part.Inputs[i]] =
                    prefix + "in " + std::to_string(i) + " " + part.Inputs[i].Name().toStdString();
            for (size_t i = 0; i < part.Outputs.size(); ++i)
                names[&part.Outputs[i]] =
                    prefix + "out " + std::to_string(i) + " " + part.Outputs[i].Name().toStdString();
        }
    }
    return names;
}

// The nets of the project of `top` by the names of their pins; every pin of the project must
// have a name.
inline Nets NetsOf(TPlatine& top, const PinNames& names) {
    std::vector<TPlatine*> sheets;
    CollectSheets(top, sheets);
    std::unordered_map<const TSegment*, const TSegment*> parent;
    const auto find = [&](const TSegment* s) {
        while (parent.at(s) != s) s = parent[s] = parent.at(parent.at(s));
        return s;
    };
    const auto join = [&](const TSegment* a, const TSegment* b) { parent[find(a)] = find(b); };
    for (TPlatine* sheet : sheets) {
        std::map<std::pair<int, int>, const TSegment*> atPoint;
        for (const auto& o : sheet->Objects())
            if (auto* s = dynamic_cast<const TSegment*>(o.get())) {
                parent.emplace(s, s);
                for (const QPoint p : {s->StartPoint, s->EndPoint}) {
                    const auto [it, first] = atPoint.emplace(std::pair(p.x(), p.y()), s);
                    if (!first) join(s, it->second);
                }
            }
    }
    for (TPlatine* sheet : sheets)
        for (TIOBauteil* c : ComponentsOf(*sheet)) {
            auto* macro = dynamic_cast<TMakro*>(c);
            if (!macro || !macro->InnerSheet()) continue;
            for (TIOBauteil* inner : ComponentsOf(*macro->InnerSheet())) {
                auto* pin = dynamic_cast<TBTPin*>(inner);
                if (!pin) continue;
                const int k = pin->Number;
                const TBauteilPin* outer = k <= macro->InputCount ? &macro->Inputs.at(size_t(k - 1))
                                           : k - macro->InputCount <= macro->OutputCount
                                               ? &macro->Outputs.at(size_t(k - macro->InputCount - 1))
                                               : nullptr;
                const TBauteilPin& own = !pin->Inputs.empty() ? pin->Inputs[0] : pin->Outputs.at(0);
                if (outer) join(outer->Stub, own.Stub);
            }
        }
    std::map<const TSegment*, std::set<std::string>> byNet;
    for (TPlatine* sheet : sheets)
        for (TIOBauteil* c : ComponentsOf(*sheet))
            for (const auto* pins : {&c->Inputs, &c->Outputs})
                for (const TBauteilPin& pin : *pins) byNet[find(pin.Stub)].insert(names.at(&pin));
    Nets nets;
    for (auto& [root, pins] : byNet) nets.insert(std::move(pins));
    return nets;
}

inline Nets NetsOf(TPlatine& top) {
    return NetsOf(top, NamePins(top));
}

}  // namespace sheet_nets
