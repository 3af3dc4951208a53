// Turning the drawing into an executable circuit and running it: the simulation lists of every
// sheet, the project-wide net numbers, the binding of inputs to the outputs that drive their
// nets, the driver lists, and the step, tick, stop and state walks.
//
// Preparation stays near-linear in the size of the project: segment ends are joined by
// sorting them, nets are the connected groups of a union-find over segments and macro pins,
// and one project-order walk finds every net's first driver and its driver list. The step
// runs over a flat schedule built once, by index, because a hardware driver that waits runs
// the step again from inside a component's Calculate.
#include <QElapsedTimer>
#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <numeric>

#include "core/model/Makro.h"
#include "core/model/Segment.h"
#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "core/sheet/HardwareLink.h"
#include "core/sheet/NeighbourServices.h"
#include "core/sheet/Platine.h"
#include "core/sheet/SheetWalk.h"

namespace {

bool IsMacroPart(const TBauteil& object) {
    return dynamic_cast<const TMakro*>(&object) || dynamic_cast<const TBTPin*>(&object);
}

// Lets window messages through while the preparation works, at most every 30 ms: letting
// them through for every object would cost more than the preparation itself.
class MessagePump {
public:
    explicit MessagePump(ISheetHost* host) : host_(host) { timer_.start(); }
    void Tick() {
        if (!host_ || (++count_ & 63) != 0 || timer_.elapsed() < 30) return;
        host_->ProcessMessages();
        timer_.restart();
    }

private:
    ISheetHost* host_;
    QElapsedTimer timer_;
    uint32_t count_ = 0;
};

using sheetwalk::Blocks;

// The sheet and every sheet inside it, each before the sheets of its macros, in MacroList
// order: the order in which nets are numbered.
void CollectSheets(TPlatine& sheet, std::vector<TPlatine*>& out) {
    sheetwalk::ForEachSheet(sheet, [&out](TPlatine& s) { out.push_back(&s); }, Blocks::Prepared);
}

uint64_t PointKey(QPoint p) {
    return (uint64_t(uint32_t(p.x())) << 32) | uint32_t(p.y());
}

using EndList = std::vector<std::pair<uint64_t, int32_t>>;

// Calls join(i, j) for segments i and j of [begin, end) (all of one sheet) whose ends
// coincide: they are one net. `ends` is working memory; tick() runs once per segment.
template <class Tick, class Join>
void JoinAtEnds(const std::vector<TSegment*>& segments, size_t begin, size_t end, EndList& ends, Tick tick,
                Join join) {
    ends.clear();
    for (size_t g = begin; g < end; ++g) {
        tick();
        const TSegment& s = *segments[g];
        ends.emplace_back(PointKey(s.StartPoint), int32_t(g));
        if (s.EndPoint != s.StartPoint) ends.emplace_back(PointKey(s.EndPoint), int32_t(g));
    }
    std::sort(ends.begin(), ends.end());
    for (size_t i = 1; i < ends.size(); ++i)
        if (ends[i].first == ends[i - 1].first) join(ends[i - 1].second, ends[i].second);
}

}  // namespace

// The preparation's working state; a friend of the sheet for the schedule.
class SimulationBuilder {
public:
    explicit SimulationBuilder(TPlatine& top) : top_(top), pump_(top.Host) {}

    // Each walks the whole tree below `top`.
    void BuildLists(TPlatine& top);
    void NumberNets();
    void Bind(TPlatine& top);
    void BuildDriverLists();
    void BuildSchedule(TPlatine& top);

    void Progress(const QString& text) {
        caption_ = text;
        if (top_.Host) top_.Host->Progress(text, -1, false);
    }
    const QString& Caption() const { return caption_; }

private:
    // The global index of a segment while nets are numbered, or -1 when it is not one of
    // the project's listed segments.
    int32_t IndexOf(const TSegment* s) const {
        if (!s) return -1;
        const int64_t i = int64_t(s->NetNumber) - 1;
        return i >= 0 && i < int64_t(segments_.size()) && segments_[size_t(i)] == s ? int32_t(i) : -1;
    }
    int32_t Find(int32_t i) {
        while (parent_[size_t(i)] != i) i = parent_[size_t(i)] = parent_[size_t(parent_[size_t(i)])];
        return i;
    }
    void Join(int32_t a, int32_t b) {
        if (a < 0 || b < 0) return;
        a = Find(a);
        b = Find(b);
        if (a != b) parent_[size_t(std::max(a, b))] = std::min(a, b);
    }
    void JoinStubs(const TBauteilPin& outer, const TBTPin* pin) {
        if (pin && !pin->Inputs.empty()) Join(IndexOf(outer.Stub), IndexOf(pin->Inputs[0].Stub));
    }
    // The first output in project order on the net of `stub`.
    TBauteilPin* DriverOf(const TSegment* stub) const {
        if (!stub || stub->NetNumber <= 0 || size_t(stub->NetNumber) >= first_.size()) return nullptr;
        return first_[size_t(stub->NetNumber)];
    }

    void BuildSheetLists(TPlatine& sheet);
    void BindSheet(TPlatine& sheet);

    TPlatine& top_;
    MessagePump pump_;
    QString caption_;
    std::vector<TSegment*> segments_;
    std::vector<int32_t> parent_;
    std::vector<TBauteilPin*> first_;
    std::vector<std::shared_ptr<DriverList>> drivers_;
    std::vector<TIOBauteil*> components_;
};

void SimulationBuilder::BuildLists(TPlatine& top) {
    // A sheet's MacroList is built before the walk goes into its macros.
    sheetwalk::ForEachSheet(top, [this](TPlatine& sheet) { BuildSheetLists(sheet); }, Blocks::Prepared);
}

void SimulationBuilder::BuildSheetLists(TPlatine& sheet) {
    // A rescan may give a hardware component other pins (a device that reports other channel
    // counts), and with them other pin stubs among the objects: it comes before the lists.
    std::vector<IHardwareComponent*> hardware;
    for (const auto& o : sheet.Objects())
        if (auto* hw = dynamic_cast<IHardwareComponent*>(o.get())) hardware.push_back(hw);
    for (IHardwareComponent* hw : hardware) hw->BindWaitCallback(top_);
    for (IHardwareComponent* hw : hardware) hw->RescanDevices();

    // A component may take other pins while it prepares (a user library that now reports
    // other counts than the project stored). A pin change removes and adds pin stubs among the
    // sheet's objects, so the components prepare over a list of their own, before the walk
    // that builds the lists. Their order is the sheet's.
    std::vector<TIOBauteil*> components;
    for (const auto& o : sheet.Objects())
        if (auto* c = dynamic_cast<TIOBauteil*>(o.get())) components.push_back(c);
    for (TIOBauteil* c : components) {
        const uint64_t pinLists = TIOBauteil::PinListChanges();
        c->PrepareSim();
        // New stubs come selected, as for a component changed in the editor; here nothing is.
        if (TIOBauteil::PinListChanges() != pinLists) c->SetSelected(c->Selected);
    }

    for (const auto& o : sheet.Objects())
        if (auto* s = dynamic_cast<TSegment*>(o.get())) s->NetNumber = 0;
    sheet.CalcList.clear();
    sheet.TickList.clear();
    sheet.MacroList.clear();
    sheet.SegmentList.clear();

    for (const auto& object : sheet.Objects()) {
        pump_.Tick();
        TBauteil* o = object.get();
        if (auto* c = dynamic_cast<TIOBauteil*>(o)) {
            sheet.CalcList.push_back(c);
            if (auto* pin = dynamic_cast<TBTPin*>(c)) {
                // Its state display reads nothing: a macro pin always shows low.
                for (TBauteilPin& p : pin->Inputs) p.Source = nullptr;
            } else if (auto* m = dynamic_cast<TMakro*>(c)) {
                sheet.MacroList.push_back(m);
                m->InputSources.assign(m->Inputs.size(), nullptr);
                m->OutputSources.assign(m->Outputs.size(), nullptr);
            }
        } else if (auto* s = dynamic_cast<TSegment*>(o)) {
            sheet.SegmentList.push_back(s);
            s->DriverPin = nullptr;
        }
        if (o->TickFlag) sheet.TickList.push_back(o);
        o->LevelDisplay = top_.ShowLineStates;
        o->LevelsChanged = false;
    }
}

void SimulationBuilder::NumberNets() {
    std::vector<TPlatine*> sheets;
    CollectSheets(top_, sheets);

    // Every segment of the project gets its place in the numbering order, kept in NetNumber
    // until the numbers are known.
    std::vector<size_t> sheetStart;
    for (TPlatine* sheet : sheets) {
        sheetStart.push_back(segments_.size());
        for (TSegment* s : sheet->SegmentList) {
            segments_.push_back(s);
            s->NetNumber = static_cast<int32_t>(segments_.size());
        }
    }
    sheetStart.push_back(segments_.size());
    parent_.resize(segments_.size());
    std::iota(parent_.begin(), parent_.end(), 0);

    // Segments of one sheet whose ends coincide are one net.
    EndList ends;
    for (size_t k = 0; k < sheets.size(); ++k)
        JoinAtEnds(
            segments_, sheetStart[k], sheetStart[k + 1], ends, [this] { pump_.Tick(); },
            [this](int32_t a, int32_t b) { Join(a, b); });

    // A block pin's stub and the stub of the macro pin that stands for it inside are one net:
    // block pin k (inputs first) is the first macro pin numbered k.
    std::vector<const TBTPin*> byNumber;
    for (TPlatine* sheet : sheets) {
        for (TMakro* m : sheet->MacroList) {
            TPlatine* inner = m->InnerSheet();
            if (!inner) continue;
            const size_t total = m->Inputs.size() + m->Outputs.size();
            byNumber.assign(total + 1, nullptr);
            for (TIOBauteil* c : inner->CalcList)
                if (auto* pin = dynamic_cast<const TBTPin*>(c);
                    pin && pin->Number >= 1 && size_t(pin->Number) <= total && !byNumber[size_t(pin->Number)])
                    byNumber[size_t(pin->Number)] = pin;
            for (size_t i = 0; i < m->Inputs.size(); ++i) JoinStubs(m->Inputs[i], byNumber[i + 1]);
            for (size_t j = 0; j < m->Outputs.size(); ++j)
                JoinStubs(m->Outputs[j], byNumber[m->Inputs.size() + j + 1]);
        }
    }

    // A net takes its number from its first segment in the order above.
    std::vector<int32_t> number(segments_.size(), 0);
    int32_t nets = 0;
    size_t k = 0;
    for (size_t g = 0; g < segments_.size(); ++g) {
        while (g >= sheetStart[k + 1]) {
            ++k;
            if (TMakro* m = sheets[k]->OwnerMacro) Progress(m->MacroName);
        }
        pump_.Tick();
        int32_t& n = number[size_t(Find(int32_t(g)))];
        if (n == 0) n = ++nets;
        segments_[g]->NetNumber = n;
    }

    top_.netCount_ = nets;

    // Walks in project order: every net's first driver, then the driver lists of the nets
    // that have more than one.
    top_.CollectComponents(components_);
    first_.assign(size_t(nets) + 1, nullptr);
    drivers_.assign(size_t(nets) + 1, nullptr);
    std::vector<uint32_t> count(size_t(nets) + 1, 0);
    auto netOf = [nets](const TBauteilPin& q) {
        return q.Stub && q.Stub->NetNumber > 0 && q.Stub->NetNumber <= nets ? size_t(q.Stub->NetNumber) : 0;
    };
    for (TIOBauteil* c : components_)
        for (TBauteilPin& q : c->Outputs)
            if (const size_t n = netOf(q)) {
                if (!first_[n]) first_[n] = &q;
                ++count[n];
            }
    for (TIOBauteil* c : components_)
        for (TBauteilPin& q : c->Outputs)
            if (const size_t n = netOf(q); n && count[n] > 1) {
                if (!drivers_[n]) drivers_[n] = std::make_shared<DriverList>();
                drivers_[n]->push_back(&q);
            }
}

void SimulationBuilder::Bind(TPlatine& top) {
    sheetwalk::ForEachSheet(top, [this](TPlatine& sheet) { BindSheet(sheet); }, Blocks::Prepared);
}

void SimulationBuilder::BindSheet(TPlatine& sheet) {
    const QString text = tr3("Schaltung vorbereiten... ", "Preparing... ", "Préparation... ");
    Progress(sheet.OwnerMacro ? text + sheet.OwnerMacro->MacroName.str() : text);
    for (TIOBauteil* c : sheet.CalcList) {
        pump_.Tick();
        if (auto* m = dynamic_cast<TMakro*>(c)) {
            for (size_t i = 0; i < m->Inputs.size(); ++i) m->InputSources[i] = DriverOf(m->Inputs[i].Stub);
            for (size_t i = 0; i < m->Outputs.size(); ++i) m->OutputSources[i] = DriverOf(m->Outputs[i].Stub);
        } else if (!dynamic_cast<TBTPin*>(c)) {
            for (TBauteilPin& p : c->Inputs) p.Source = DriverOf(p.Stub);
        }
    }
    for (TSegment* s : sheet.SegmentList) s->DriverPin = DriverOf(s);
}

void SimulationBuilder::BuildDriverLists() {
    std::vector<TPlatine*> sheets;
    CollectSheets(top_, sheets);
    for (TPlatine* sheet : sheets)
        for (TIOBauteil* c : sheet->CalcList)
            if (!dynamic_cast<TBTPin*>(c))
                for (TBauteilPin& q : c->Outputs) q.Drivers.reset();
    // The outputs of one net share one list, in project order. A lone driver keeps none: its
    // list would hold only itself, and fewer than two drivers combine nothing, so the step
    // need not look.
    for (TIOBauteil* c : components_)
        for (TBauteilPin& q : c->Outputs)
            if (q.Stub && q.Stub->NetNumber > 0 && size_t(q.Stub->NetNumber) < drivers_.size())
                q.Drivers = drivers_[size_t(q.Stub->NetNumber)];
}

void SimulationBuilder::BuildSchedule(TPlatine& top) {
    auto& schedule = top_.schedule_;
    auto& spans = top_.spans_;
    auto enter = [&](TPlatine& sheet) {
        sheet.spanBegin_ = uint32_t(spans.size());
        const auto begin = uint32_t(schedule.size());
        // Macro blocks and macro pins calculate nothing.
        for (TIOBauteil* c : sheet.CalcList)
            if (!IsMacroPart(*c)) schedule.push_back(c);
        spans.push_back({begin, uint32_t(schedule.size()), nullptr});
    };
    // After the sheet's whole subtree: its redraw test.
    auto leave = [&](TPlatine& sheet) {
        if (spans.back().Done == nullptr && spans.back().End == schedule.size())
            spans.back().Done = &sheet;
        else
            spans.push_back({uint32_t(schedule.size()), uint32_t(schedule.size()), &sheet});
        sheet.spanEnd_ = uint32_t(spans.size());
    };
    sheetwalk::Walk(top, Blocks::Prepared, enter, sheetwalk::Nothing{}, leave);
}

// ---------------------------------------------------------------- preparation

void TPlatine::PrepareSimulation() {
    if (TopSheet != this) return TopSheet->PrepareSimulation();
    if (Host) Host->Progress(QStringLiteral("Start..."), 0, false);
    SelectAll(false);
    ClearSimulationLinks();

    SimulationBuilder builder(*this);
    builder.BuildLists(*this);
    builder.NumberNets();
    builder.Bind(*this);
    ShareDdeConversations();
    builder.BuildDriverLists();
    builder.BuildSchedule(*this);
    BindLevels();
    linked_ = true;

    StartComponents();
    if (Host) Host->Progress(builder.Caption(), -1, true);
}

void TPlatine::ClearSimulationLinks() {
    TPlatine& top = *TopSheet;
    if (!top.linked_) return;
    top.linked_ = false;
    top.netCount_ = 0;
    top.schedule_.clear();
    top.spans_.clear();
    auto clearLists = [](TPlatine& sheet) {
        sheet.CalcList.clear();
        sheet.TickList.clear();
        sheet.MacroList.clear();
        sheet.SegmentList.clear();
        sheet.JumpList.clear();
        sheet.spanBegin_ = sheet.spanEnd_ = 0;
    };
    auto clearLinks = [](TPlatine&, TBauteil& o) {
        if (auto* s = dynamic_cast<TSegment*>(&o)) {
            s->DriverPin = nullptr;
        } else if (auto* c = dynamic_cast<TIOBauteil*>(&o)) {
            c->BindInputLevels(nullptr);
            for (TBauteilPin& p : c->Inputs) p.Source = nullptr;
            for (TBauteilPin& p : c->Outputs) {
                p.Drivers.reset();
                p.SetLevelByte(nullptr);
            }
            if (auto* m = dynamic_cast<TMakro*>(c)) {
                m->InputSources.clear();
                m->OutputSources.clear();
            }
        }
    };
    sheetwalk::Walk(top, Blocks::OnSheet, clearLists, clearLinks);
    top.levels_.reset();
    top.inputLevels_.reset();
    top.steps_.reset();
    top.stepCount_ = 0;
}

void TPlatine::UnlistSegments(const std::vector<TSegment*>& gone) {
    if (!repairing_) return ClearSimulationLinks();
    // Their nets are bound again once the new pins are in place.
    for (TSegment* s : gone)
        if (s->NetNumber > 0) repairNets_.push_back(s->NetNumber);
    std::erase_if(SegmentList, [&](TSegment* s) { return std::find(gone.begin(), gone.end(), s) != gone.end(); });
}

namespace {

// Where an object stands in project order: its index in its sheet's list, preceded by the
// indices of the macro blocks around it. Project order is the order of these paths.
std::vector<size_t> ProjectPath(const TBauteil& object, const TPlatine& sheet) {
    std::vector<size_t> path;
    const TBauteil* o = &object;
    for (const TPlatine* s = &sheet; s && o; o = s->OwnerMacro, s = s->ParentSheet) {
        const auto& list = s->Objects();
        const auto at = std::find_if(list.begin(), list.end(), [o](const auto& p) { return p.get() == o; });
        path.push_back(size_t(at - list.begin()));
    }
    std::reverse(path.begin(), path.end());
    return path;
}

}  // namespace

void TPlatine::RebindNets() {
    TPlatine& top = *TopSheet;
    std::vector<int32_t> nets = std::move(repairNets_);
    repairNets_.clear();

    // The segments placed since the preparation (the component's new stubs, pieces of cut
    // wires) are listed, and this sheet is joined again by its segment ends to find the nets
    // they meet and the nets that a wire the normaliser lengthened now meets.
    for (const auto& o : objects_)
        if (auto* seg = dynamic_cast<TSegment*>(o.get()); seg && seg->NetNumber == 0) {
            seg->DriverPin = nullptr;
            seg->LevelDisplay = top.ShowLineStates;
            seg->LevelsChanged = false;
            SegmentList.push_back(seg);
        }
    std::vector<int32_t> parent(SegmentList.size());
    std::iota(parent.begin(), parent.end(), 0);
    auto find = [&parent](int32_t i) {
        while (parent[size_t(i)] != i) i = parent[size_t(i)] = parent[size_t(parent[size_t(i)])];
        return i;
    };
    auto join = [&](int32_t x, int32_t y) {
        x = find(x);
        y = find(y);
        if (x != y) parent[size_t(std::max(x, y))] = std::min(x, y);
    };
    EndList ends;
    JoinAtEnds(SegmentList, 0, SegmentList.size(), ends, [] {}, join);
    // The nets concerned: those of the old pins and removed segments, and every net that
    // meets a new segment here.
    std::vector<int32_t> found(SegmentList.size(), 0);
    for (size_t i = 0; i < SegmentList.size(); ++i) {
        const int32_t own = SegmentList[i]->NetNumber;
        int32_t& n = found[size_t(find(int32_t(i)))];
        if (own != 0 && n == 0) n = own;
    }
    for (size_t i = 0; i < SegmentList.size(); ++i) {
        const int32_t own = SegmentList[i]->NetNumber, n = found[size_t(find(int32_t(i)))];
        if (own == 0 && n != 0) nets.push_back(n);
    }
    for (size_t i = 0; i < SegmentList.size(); ++i)
        if (const int32_t own = SegmentList[i]->NetNumber; own != 0 && found[size_t(find(int32_t(i)))] != own) {
            nets.push_back(own);
            nets.push_back(found[size_t(find(int32_t(i)))]);
        }
    std::sort(nets.begin(), nets.end());
    nets.erase(std::unique(nets.begin(), nets.end()), nets.end());

    // Every segment of those nets anywhere in the project, and the new ones, are joined again
    // as the preparation joins them: by coinciding ends on one sheet, and a block pin's stub
    // with the stub of the macro pin that stands for it inside. The normaliser may have cut a
    // net in two as well as joined two.
    std::vector<TPlatine*> sheets;
    CollectSheets(top, sheets);
    std::vector<TSegment*> members;
    std::vector<size_t> sheetStart;
    for (TPlatine* sheet : sheets) {
        sheetStart.push_back(members.size());
        for (TSegment* seg : sheet->SegmentList)
            if (seg->NetNumber == 0 || std::binary_search(nets.begin(), nets.end(), seg->NetNumber))
                members.push_back(seg);
    }
    sheetStart.push_back(members.size());
    std::unordered_map<const TSegment*, int32_t> indexOf;
    for (size_t i = 0; i < members.size(); ++i) indexOf.emplace(members[i], int32_t(i));
    parent.assign(members.size(), 0);
    std::iota(parent.begin(), parent.end(), 0);
    for (size_t k = 0; k + 1 < sheetStart.size(); ++k)
        JoinAtEnds(members, sheetStart[k], sheetStart[k + 1], ends, [] {}, join);
    for (size_t g = 0; g < members.size(); ++g) {
        auto* m = dynamic_cast<TMakro*>(members[g]->OwnerComponent);
        TPlatine* inner = m ? m->InnerSheet() : nullptr;
        if (!inner || members[g]->StubPinIndex < 0) continue;
        // Block pin k (inputs first) is the first macro pin numbered k inside.
        const int32_t k = members[g]->StubPinIndex + 1 + (members[g]->StubIsInput ? 0 : int32_t(m->Inputs.size()));
        for (TIOBauteil* c : inner->CalcList)
            if (auto* pin = dynamic_cast<const TBTPin*>(c); pin && pin->Number == k) {
                if (!pin->Inputs.empty())
                    if (auto it = indexOf.find(pin->Inputs[0].Stub); it != indexOf.end()) join(int32_t(g), it->second);
                break;
            }
    }
    // Each group keeps a number it had when no group before it took that one; else it gets a
    // new one.
    std::vector<int32_t> groupNumber(members.size(), 0);
    std::vector<int32_t> taken;
    for (size_t g = 0; g < members.size(); ++g) {
        int32_t& n = groupNumber[size_t(find(int32_t(g)))];
        const int32_t own = members[g]->NetNumber;
        if (n == 0 && own != 0 && std::find(taken.begin(), taken.end(), own) == taken.end()) {
            n = own;
            taken.push_back(own);
        }
    }
    nets.clear();
    for (size_t g = 0; g < members.size(); ++g) {
        int32_t& n = groupNumber[size_t(find(int32_t(g)))];
        if (n == 0) n = ++top.netCount_;
        members[g]->NetNumber = n;
        nets.push_back(n);
    }
    std::sort(nets.begin(), nets.end());
    nets.erase(std::unique(nets.begin(), nets.end()), nets.end());

    struct Net {
        std::vector<TSegment*> segments;
        std::vector<std::pair<std::vector<size_t>, TBauteilPin*>> drivers;
    };
    std::vector<Net> bound(nets.size());
    for (size_t k = 0; k + 1 < sheetStart.size(); ++k)
        for (size_t g = sheetStart[k]; g < sheetStart[k + 1]; ++g) {
            TSegment* seg = members[g];
            Net& net = bound[size_t(std::lower_bound(nets.begin(), nets.end(), seg->NetNumber) - nets.begin())];
            net.segments.push_back(seg);
            TIOBauteil* owner = seg->OwnerComponent;
            if (owner && !seg->StubIsInput && !IsMacroPart(*owner) && seg->StubPinIndex >= 0 &&
                size_t(seg->StubPinIndex) < owner->Outputs.size()) {
                std::vector<size_t> path = ProjectPath(*owner, *sheets[k]);
                path.push_back(size_t(seg->StubPinIndex));
                net.drivers.emplace_back(std::move(path), &owner->Outputs[size_t(seg->StubPinIndex)]);
            }
        }

    // Each net bound as the preparation binds it: readers to the first driver in project
    // order, the drivers of a net with more than one to one shared list.
    for (Net& net : bound) {
        std::sort(net.drivers.begin(), net.drivers.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        TBauteilPin* first = net.drivers.empty() ? nullptr : net.drivers.front().second;
        std::shared_ptr<DriverList> list;
        if (net.drivers.size() > 1) {
            list = std::make_shared<DriverList>();
            for (const auto& d : net.drivers) list->push_back(d.second);
        }
        for (const auto& d : net.drivers) d.second->Drivers = list;
        for (TSegment* s : net.segments) {
            s->DriverPin = first;
            TIOBauteil* owner = s->OwnerComponent;
            if (!owner || s->StubPinIndex < 0 || dynamic_cast<TBTPin*>(owner)) continue;
            const auto k = size_t(s->StubPinIndex);
            if (auto* m = dynamic_cast<TMakro*>(owner)) {
                auto& sources = s->StubIsInput ? m->InputSources : m->OutputSources;
                if (k < sources.size()) sources[k] = first;
            } else if (s->StubIsInput && k < owner->Inputs.size()) {
                owner->Inputs[k].Source = first;
            }
        }
    }
    // The changed component's outputs are new pins, and its readers were bound again.
    top.BindLevels();
}

// ---------------------------------------------------------------- running

namespace {

// The step asks for the memory of the component a few places ahead: the line of it that a step
// reads and its first output. The addresses lie in the step's own table, so that asking waits
// for no load. A stale address is only a wasted hint, a null one none at all. A run of gates the
// step computes itself asks for nothing: it reads its own table and the level array alone.
constexpr uint32_t kStepsAhead = 16;

// What an input without a source reads: high, and low when inverted.
constexpr uint8_t kOpenLevels[2] = {1, 0};

}  // namespace

void TPlatine::BindLevels() {
    size_t outputs = 0, count = 0;
    for (const TIOBauteil* c : schedule_) {
        outputs += c->Outputs.size();
        count += 1 + c->Inputs.size();
    }
    auto levels = std::make_unique<uint8_t[]>(2 * std::max<size_t>(outputs, 1));
    size_t k = 0;
    for (TIOBauteil* c : schedule_)
        for (TBauteilPin& p : c->Outputs) {
            p.SetLevelByte(&levels[k]);
            k += 2;
        }
    // Each component's slots in schedule order, so that a step walks them front to back. A
    // source outside the schedule keeps no byte: its reader reads the pins.
    auto table = std::make_unique<InputLevelSlot[]>(std::max<size_t>(count, 1));
    size_t n = 0;
    for (TIOBauteil* c : schedule_) {
        InputLevelSlot* own = &table[n];
        own[0].Changes = PinSource::Changes();
        bool all = true;
        for (const TBauteilPin& p : c->Inputs) {
            const TBauteilPin* s = p.Source;
            const uint8_t* pair = s ? s->LevelByte() : kOpenLevels;
            all = all && pair;
            table[++n].Level = pair ? pair + (p.Inverted ? 1 : 0) : nullptr;
        }
        ++n;
        c->BindInputLevels(all ? own : nullptr);
    }
    // Only now: the pins bound before pointed into the arrays being replaced.
    levels_ = std::move(levels);
    inputLevels_ = std::move(table);
    // Each component's Calculate, looked up once: the step then calls it without reading the
    // component's class table, which lies in a line of the component the step needs for
    // nothing else. Beside it the component and the addresses the step asks for ahead.
    auto steps = std::make_unique<StepEntry[]>(schedule_.size() + kStepsAhead);
    n = 0;
    for (size_t i = 0; i < schedule_.size(); ++i) {
        TIOBauteil& c = *schedule_[i];
        const InputLevelSlot* own = &inputLevels_[n];
        n += 1 + c.Inputs.size();
        // The component's hot line begins with its pin lists.
        StepEntry& e = steps[i];
        e = {CalculateFunction(c), &c, &c.Inputs, c.Outputs.empty() ? nullptr : c.Outputs.data()};
        // Only where Calculate would read these very slots, and would drive nothing but the
        // output's own value, and where that value can live in its pair.
        if (c.CalculatesTwoInputAnswer() && c.Inputs.size() == 2 && e.Output && own[1].Level && own[2].Level &&
            e.Output->DriverCount() < 2 && e.Output->Value.KeepInPair()) {
            e.In0 = own[1].Level;
            e.In1 = own[2].Level;
            e.Pair = e.Output->Value.MirrorByte();
            e.Answers = c.TwoInputAnswers() ^ (e.Output->Inverted ? ~0u : 0u);
        }
    }
    steps_ = std::move(steps);
    stepCount_ = uint32_t(schedule_.size());
    stepSources_ = PinSource::Changes();
    stepPinLists_ = TIOBauteil::PinListChanges();
    stepDrivers_ = DriverLink::Changes();
    stepCopies_ = StepCopies::Changes();
}

void TPlatine::StartComponents() {
    sheetwalk::ForEachSheet(*this, [](TPlatine& sheet) {
        for (size_t i = 0; i < sheet.CalcList.size(); ++i) sheet.CalcList[i]->SimStart();
    }, Blocks::Prepared);
}

void TPlatine::SimStep() {
    TPlatine& top = *TopSheet;
    // A run stopped inside a step (a component asked for the stop) calculates nothing more,
    // also not in a step that a waiting driver runs nested; the stop sequence follows once
    // the outer step has returned.
    const bool running = top.SheetRunning;
    if (running && !SimRunning) return;
    if (&top == this) ++StepCounter;
    // By index, with the table and the sizes read again after every call: a waiting driver
    // runs this step again inside the loop, a window a component opens may take the
    // preparation away or change the wiring, and nothing it does may leave the loop reading
    // past the schedule or computing from what the table no longer holds.
    for (uint32_t k = spanBegin_; k < spanEnd_ && k < top.spans_.size(); ++k) {
        const StepSpan span = top.spans_[k];
        uint32_t i = span.Begin;
        while (i < span.End && i < top.stepCount_) {
            // Only a call can change these: read once for the entries up to the next call.
            const StepEntry* const table = top.steps_.get();
            const StepEntry* entry = table + i;
            const StepEntry* const end = table + std::min(span.End, top.stepCount_);
            if (top.stepSources_ == PinSource::Changes() && top.stepPinLists_ == TIOBauteil::PinListChanges() &&
                top.stepDrivers_ == DriverLink::Changes() && top.stepCopies_ == StepCopies::Changes()) {
                // What CalculateTwoInputAnswer leaves for an output that drives its net alone.
                const auto gate = [](const StepEntry* e) {
                    PinValue::WritePair(e->Pair, (e->Answers >> (*e->In0 + *e->In1)) & 1u);
                };
                if (end == table + top.stepCount_) {
                    // The span runs to the table's end, whose entries hold no bytes.
                    for (; entry->In0; ++entry) gate(entry);
                } else {
                    for (; entry != end && entry->In0; ++entry) gate(entry);
                }
                i = uint32_t(entry - table);
                if (entry == end) break;
            }
            __builtin_prefetch(entry[kStepsAhead].Line);
            __builtin_prefetch(entry[kStepsAhead].Output);
            ++i;
            entry->Calculate(entry->Component);
            if (running && !SimRunning) [[unlikely]]
                return;
        }
        if (span.Done) span.Done->RedrawAfterStep();
    }
}

void TPlatine::RedrawAfterStep() {
    const TPlatine& top = *TopSheet;
    const int32_t rate = StepsLastSecond;
    if (!Visible || rate <= 60 || (!top.ShowLineStates && !top.ShowComponentStates)) return;
    // About 57 redraws a second. Only the top sheet counts steps; a visible inner sheet
    // follows the top sheet's count rather than redrawing in every step.
    if (top.StepCounter % (rate / 57) != 0) return;
    if (top.ShowLineStates) RepaintLineStates();
    if (top.ShowComponentStates) RepaintComponentStates();
}

void TPlatine::TickStep() {
    auto tick = [](TPlatine& sheet) {
        for (size_t i = 0; i < sheet.TickList.size(); ++i) sheet.TickList[i]->Tick();
    };
    // After the sheet's whole subtree has ticked.
    auto repaint = [](TPlatine& sheet) {
        if (!sheet.Visible) return;
        if (sheet.TopSheet->ShowLineStates) sheet.RepaintLineStates();
        if (sheet.TopSheet->ShowComponentStates) sheet.RepaintComponentStates();
    };
    sheetwalk::Walk(*this, Blocks::Prepared, tick, sheetwalk::Nothing{}, repaint);
}

void TPlatine::StopComponents() {
    // Every output outside the program goes off first, so that a component whose stop takes
    // long (or never returns) keeps no other one's outputs on.
    sheetwalk::ForEachSheet(
        *this,
        [](TPlatine& sheet) {
            for (size_t i = 0; i < sheet.CalcList.size(); ++i) sheet.CalcList[i]->SwitchOutputsOff();
        },
        Blocks::Prepared);
    sheetwalk::ForEachSheet(
        *this,
        [](TPlatine& sheet) {
            for (size_t i = 0; i < sheet.CalcList.size(); ++i) sheet.CalcList[i]->SimStop();
        },
        Blocks::Prepared);
    // After the whole walk: every client has let go of its conversation.
    if (FreeSharedDdeConversations) FreeSharedDdeConversations();
}

void TPlatine::RepaintLineStates() {
    for (TSegment* s : SegmentList) {
        const bool high = !s->DriverPin || s->DriverPin->Value.High();
        if (high == s->LineHigh) continue;
        s->LineHigh = high;
        InvalidateObject(*s);
        if (s->OwnerComponent) s->OwnerComponent->LevelsChanged = true;
    }
    for (TIOBauteil* c : CalcList) {
        if (!c->LevelsChanged) continue;
        InvalidateObject(*c);
        c->LevelsChanged = false;
    }
}

void TPlatine::RepaintComponentStates() {
    for (TIOBauteil* c : CalcList) InvalidateObject(*c);
}

// ---------------------------------------------------------------- walks and queries

namespace {

// Every object below `sheet` but the macro blocks, with the name of the sheet it lies on.
template <class Sheet, class Action>
void ForEachStateObject(Sheet& sheet, Action&& action) {
    sheetwalk::Walk(sheet, Blocks::OnSheet, sheetwalk::Nothing{}, [&](const TPlatine& on, TBauteil& o) {
        if (!dynamic_cast<const TMakro*>(&o)) action(o, on.SheetName);
    });
}

}  // namespace

void TPlatine::SaveStates(IniFile& ini) const {
    ForEachStateObject(*this, [&ini](TBauteil& o, const QString& name) { o.SaveState(ini, name); });
}

void TPlatine::LoadStates(const IniFile& ini, int flag) {
    ForEachStateObject(*this, [&](TBauteil& o, const QString& name) { o.LoadState(ini, name, flag); });
}

void TPlatine::CollectJumps() {
    JumpList.clear();
    // The jump components belong to the digital library, out of this library's sight.
    for (const auto& o : objects_)
        if (auto* c = dynamic_cast<TIOBauteil*>(o.get()); c && std::strcmp(c->ClassName(), "TBTJump") == 0)
            JumpList.push_back(c);
}

void TPlatine::CollectComponents(std::vector<TIOBauteil*>& list) const {
    sheetwalk::ForEachObject(*this, [&list](TBauteil& o) {
        if (auto* c = dynamic_cast<TIOBauteil*>(&o); c && !IsMacroPart(*c)) list.push_back(c);
    });
}

TBauteilPin* TPlatine::FindNetDriver(int32_t net) const {
    std::vector<TIOBauteil*> components;
    TopSheet->CollectComponents(components);
    for (TIOBauteil* c : components)
        for (TBauteilPin& q : c->Outputs)
            if (q.Stub && q.Stub->NetNumber == net) return &q;
    return nullptr;
}
