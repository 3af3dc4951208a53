/*
 * Sets every segment's net number to 0, floods new numbers through the project's sheets, then
 * derives drivers from equal numbers. BuildNets keeps the passes in this order because Bind and
 * the driver lists compare the NetNumber of pin stubs, which means nothing before the numbering is
 * done. Builder carries a flood from segment to touching segment, down into a macro's inner sheet
 * through the pin of the matching number, and back up through OwnerMacro and ParentSheet. Besides
 * the numbers themselves, its state is one work list per sheet.
 */
#include "core/sheet/NetOracle.h"

#include <map>
#include <vector>

#include "core/model/Makro.h"
#include "core/model/Segment.h"
#include "core/sheet/Platine.h"

namespace net_oracle {
namespace {

// Object order matters here: NumberNets opens the next net at the first segment still at 0, so
// this order decides which number a net gets.
std::vector<TSegment*> Segments(const TPlatine& sheet) {
    std::vector<TSegment*> out;
    for (const auto& o : sheet.Objects())
        if (auto* s = dynamic_cast<TSegment*>(o.get())) out.push_back(s);
    return out;
}

std::vector<TMakro*> Macros(const TPlatine& sheet) {
    std::vector<TMakro*> out;
    for (const auto& o : sheet.Objects())
        if (auto* m = dynamic_cast<TMakro*>(o.get())) out.push_back(m);
    return out;
}

std::vector<TBTPin*> MacroPins(const TPlatine& sheet) {
    std::vector<TBTPin*> out;
    for (const auto& o : sheet.Objects())
        if (auto* p = dynamic_cast<TBTPin*>(o.get())) out.push_back(p);
    return out;
}

// Null when no macro pin has number k; the flood then does not enter the inner sheet by that pin.
TBTPin* MacroPinNumbered(const TPlatine& sheet, int32_t k) {
    for (TBTPin* p : MacroPins(sheet))
        if (p->Number == k) return p;
    return nullptr;
}

// Compares end points only, so a wire that ends in the middle of another stays apart:
// (0,0)-(200,0) and (100,0)-(100,50) do not touch.
bool Touch(const TSegment& a, const TSegment& b) {
    return a.StartPoint == b.StartPoint || a.StartPoint == b.EndPoint || a.EndPoint == b.StartPoint ||
           a.EndPoint == b.EndPoint;
}

// marked[i] belongs to segments[i], so NumberNets replaces both together.
struct WorkList {
    std::vector<TSegment*> segments;
    std::vector<bool> marked;
};

class Builder {
public:
    // With no start, a segment still at 0 gets the next number and a flood of its own; the inner
    // sheets follow with the same counter, which keeps numbers unique across the project. With a
    // start, counter is just the number to spread and stays unchanged.
    void NumberNets(TPlatine& sheet, TSegment* start, int32_t& counter) {
        if (!start) {
            for (TSegment* s : Segments(sheet)) {
                if (s->NetNumber != 0) continue;
                ++counter;
                NumberNets(sheet, s, counter);
            }
            for (TMakro* m : Macros(sheet))
                if (m->InnerSheet()) NumberNets(*m->InnerSheet(), nullptr, counter);
            return;
        }
        WorkList& w = work_[&sheet];
        // Begins the list again even while an outer flood is still walking this sheet. The marks
        // are lost then, but segments already reached are known by their number.
        w.segments = Segments(sheet);
        w.marked.assign(w.segments.size(), false);
        Flood(sheet, start, counter);
    }

private:
    void Flood(TPlatine& sheet, TSegment* segment, int32_t number) {
        {
            WorkList& w = work_[&sheet];
            size_t at = 0;
            while (at < w.segments.size() && w.segments[at] != segment) ++at;
            // The number test ends the recursion once marks have been cleared; without it, a loop
            // through a macro could flood the same segments again and again.
            if (at == w.segments.size() || w.marked[at] || segment->NetNumber == number) return;
            segment->NetNumber = number;
            w.marked[at] = true;
        }
        // The work list is started again whenever a flood comes back to this sheet: read it
        // afresh at every turn.
        for (size_t i = 0; i < work_[&sheet].segments.size(); ++i) {
            WorkList& w = work_[&sheet];
            if (!w.marked[i] && Touch(*segment, *w.segments[i])) Flood(sheet, w.segments[i], number);
        }
        for (TMakro* m : Macros(sheet)) {
            TPlatine* inner = m->InnerSheet();
            if (!inner) continue;
            // Macro pins count the inputs first, then the outputs: with 2 inputs, output 0 is pin
            // 3. An inner stub that already has a number is left alone.
            auto into = [&](int32_t k) {
                TBTPin* p = MacroPinNumbered(*inner, k);
                if (!p || p->Inputs.empty() || !p->Inputs[0].Stub) return;
                int32_t n = number;
                if (p->Inputs[0].Stub->NetNumber == 0) NumberNets(*inner, p->Inputs[0].Stub, n);
            };
            for (int32_t i = 0; i < m->InputCount; ++i)
                if (m->Inputs[size_t(i)].Stub == segment) into(i + 1);
            for (int32_t j = 0; j < m->OutputCount; ++j)
                if (m->Outputs[size_t(j)].Stub == segment) into(m->InputCount + j + 1);
        }
        if (TMakro* owner = sheet.OwnerMacro; owner && sheet.ParentSheet) {
            for (TBTPin* p : MacroPins(sheet)) {
                if (p->Inputs.empty()) continue;
                const int32_t k = p->Number;
                TBauteilPin* outer = nullptr;
                // Reverses the pin numbering used on the way in: with 2 inputs, pin 3 gives 3 - 2
                // - 1 = output 0. Other numbers leave outer null.
                if (k >= 1 && k <= owner->InputCount)
                    outer = &owner->Inputs[size_t(k - 1)];
                else if (k > owner->InputCount && k - owner->InputCount - 1 < owner->OutputCount)
                    outer = &owner->Outputs[size_t(k - owner->InputCount - 1)];
                // The step up is taken from a segment other than the pin's own stub, once that
                // stub has the number, and only to an outer stub still at 0.
                TSegment* own = p->Inputs[0].Stub;
                if (!outer || !outer->Stub || segment == own || own->NetNumber != number ||
                    outer->Stub->NetNumber != 0)
                    continue;
                int32_t n = number;
                NumberNets(*sheet.ParentSheet, outer->Stub, n);
            }
        }
    }

    std::map<TPlatine*, WorkList> work_;
};

// A macro block is replaced by the components of its inner sheet, at its place in the order.
// Blocks and macro pins never enter the list, so neither can be found as a driver.
void Collect(const TPlatine& sheet, std::vector<TIOBauteil*>& out) {
    for (const auto& o : sheet.Objects()) {
        if (auto* m = dynamic_cast<TMakro*>(o.get())) {
            if (m->InnerSheet()) Collect(*m->InnerSheet(), out);
        } else if (auto* c = dynamic_cast<TIOBauteil*>(o.get()); c && !dynamic_cast<TBTPin*>(c)) {
            out.push_back(c);
        }
    }
}

// The first match in Collect's order wins when several outputs share the net; null means nothing
// drives it. Every output must have its stub.
TBauteilPin* FindNetDriver(TPlatine& top, int32_t net) {
    std::vector<TIOBauteil*> all;
    Collect(top, all);
    for (TIOBauteil* c : all)
        for (TBauteilPin& q : c->Outputs)
            if (q.Stub->NetNumber == net) return &q;
    return nullptr;
}

// Drivers are searched from top, not from sheet, since a net may leave the sheet through a macro
// pin.
void Bind(TPlatine& top, TPlatine& sheet) {
    for (const auto& o : sheet.Objects()) {
        auto* c = dynamic_cast<TIOBauteil*>(o.get());
        if (!c || dynamic_cast<TBTPin*>(c)) continue;
        if (auto* m = dynamic_cast<TMakro*>(c)) {
            m->InputSources.assign(m->Inputs.size(), nullptr);
            m->OutputSources.assign(m->Outputs.size(), nullptr);
            for (size_t i = 0; i < m->Inputs.size(); ++i)
                m->InputSources[i] = FindNetDriver(top, m->Inputs[i].Stub->NetNumber);
            for (size_t i = 0; i < m->Outputs.size(); ++i)
                m->OutputSources[i] = FindNetDriver(top, m->Outputs[i].Stub->NetNumber);
        } else {
            for (TBauteilPin& p : c->Inputs) p.Source = FindNetDriver(top, p.Stub->NetNumber);
        }
    }
    const std::vector<TSegment*> segments = Segments(sheet);
    // Clearing comes first because the loop below skips segments that have a driver, so an old
    // pointer would survive.
    for (TSegment* s : segments) s->DriverPin = nullptr;
    for (size_t i = 0; i < segments.size(); ++i) {
        if (segments[i]->DriverPin) continue;
        TBauteilPin* d = FindNetDriver(top, segments[i]->NetNumber);
        segments[i]->DriverPin = d;
        if (!d) continue;
        for (size_t j = i + 1; j < segments.size(); ++j)
            if (segments[j]->NetNumber == segments[i]->NetNumber) segments[j]->DriverPin = d;
    }
    for (TMakro* m : Macros(sheet))
        if (m->InnerSheet()) Bind(top, *m->InnerSheet());
}

// Macro blocks are emptied too, but BuildNets fills lists just for what Collect returns, so a
// block's outputs end with none.
void EmptyDriverLists(TPlatine& sheet) {
    for (const auto& o : sheet.Objects()) {
        auto* c = dynamic_cast<TIOBauteil*>(o.get());
        if (!c || dynamic_cast<TBTPin*>(c)) continue;
        for (TBauteilPin& q : c->Outputs) q.Drivers.reset();
        if (auto* m = dynamic_cast<TMakro*>(c); m && m->InnerSheet()) EmptyDriverLists(*m->InnerSheet());
    }
}

// 0 stands for not yet numbered; NumberNets raises the counter before using it, so nets start at
// 1.
void ResetNumbers(TPlatine& sheet) {
    for (TSegment* s : Segments(sheet)) s->NetNumber = 0;
    for (TMakro* m : Macros(sheet))
        if (m->InnerSheet()) ResetNumbers(*m->InnerSheet());
}

}  // namespace

void BuildNets(TPlatine& top) {
    ResetNumbers(top);
    int32_t counter = 0;
    Builder().NumberNets(top, nullptr, counter);
    Bind(top, top);
    EmptyDriverLists(top);
    std::vector<TIOBauteil*> all;
    Collect(top, all);
    for (TIOBauteil* q : all) {
        for (TBauteilPin& out : q->Outputs) {
            // The list includes the output itself. Two outputs on one net get separate lists, both
            // with the same two entries in the same order.
            auto list = std::make_shared<DriverList>();
            for (TIOBauteil* s : all)
                for (TBauteilPin& other : s->Outputs)
                    if (other.Stub->NetNumber == out.Stub->NetNumber) list->push_back(&other);
            out.Drivers = list;
        }
    }
}

}  // namespace net_oracle
