// The sheet's wire operations: pin stubs, drawing a wire, and keeping the wiring in normal
// form after every edit (collinear pieces merged, wires cut where another wire ends on
// them, junction dots, the pins' Connected flags). Net numbering joins segments only at
// coinciding end points and relies on this form.
#include <algorithm>
#include <climits>
#include <unordered_set>

#include "core/model/Makro.h"
#include "core/model/Segment.h"
#include "core/sheet/Platine.h"
#include "core/sheet/SheetWalk.h"
#include "core/sheet/WireIndex.h"

namespace {

// The pieces tidying a sheet read may cut off: many for each wire read, and a floor far above
// what any drawn sheet needs.
constexpr size_t kPiecesPerReadWire = 64;
constexpr size_t kMinReadPieces = 200000;

using ObjectList = std::vector<std::unique_ptr<TBauteil>>;

bool IsMacroBlock(const TBauteil& object) {
    return dynamic_cast<const TMakro*>(&object) != nullptr;
}

// The working list of an edit: every unselected segment of `objects` that touches one of
// `edited` (taken in list order; for each of them the touching segments in object order,
// each once), with each edited segment itself after its own when `withEdited` is set.
// `edited` are the selected segments, or the one new wire, which is left out as a neighbour.
std::vector<TSegment*> CollectTouching(const ObjectList& objects, const std::vector<TSegment*>& edited,
                                       bool withEdited) {
    SegmentGrid grid;
    for (size_t r = 0; r < edited.size(); ++r) grid.Insert(static_cast<int>(r), SegmentBox::Of(*edited[r]));
    const std::unordered_set<const TSegment*> editedSet(edited.begin(), edited.end());

    struct Found {
        int rank;
        TSegment* segment;
    };
    std::vector<Found> found;
    for (const auto& object : objects) {
        auto* s = dynamic_cast<TSegment*>(object.get());
        if (!s || s->Selected || editedSet.count(s)) continue;
        int rank = INT_MAX;
        grid.ForEachNear(SegmentBox::Of(*s), [&](int r) {
            if (r < rank && SegmentsTouch(*edited[static_cast<size_t>(r)], *s)) rank = r;
        });
        if (rank != INT_MAX) found.push_back({rank, s});
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const Found& a, const Found& b) { return a.rank < b.rank; });

    std::vector<TSegment*> list;
    list.reserve(found.size() + (withEdited ? edited.size() : 0));
    size_t k = 0;
    for (size_t r = 0; r < edited.size(); ++r) {
        for (; k < found.size() && found[k].rank == static_cast<int>(r); ++k)
            list.push_back(found[k].segment);
        if (withEdited) list.push_back(edited[r]);
    }
    return list;
}

std::vector<TSegment*> SelectedSegments(const ObjectList& objects) {
    std::vector<TSegment*> out;
    for (const auto& object : objects)
        if (auto* s = dynamic_cast<TSegment*>(object.get()); s && s->Selected) out.push_back(s);
    return out;
}

// Removes the given objects from the list in one pass, keeping the order of the rest, and
// destroys them.
void RemoveObjects(TPlatine& sheet, ObjectList& objects, const std::vector<TSegment*>& gone) {
    if (gone.empty()) return;
    sheet.UnlistSegments(gone);
    const std::unordered_set<const TBauteil*> set(gone.begin(), gone.end());
    if (sheet.LastSegment && set.count(sheet.LastSegment)) sheet.LastSegment = nullptr;
    std::erase_if(sheet.WireList, [&](TSegment* s) { return set.count(s) > 0; });
    std::erase_if(objects, [&](const std::unique_ptr<TBauteil>& o) { return set.count(o.get()) > 0; });
}

// Takes the normaliser's result into the sheet: merged-away wires go, cut-off pieces come.
void ApplyNormaliser(TPlatine& sheet, ObjectList& objects, WireNormaliser& n) {
    RemoveObjects(sheet, objects, n.Removed());
    for (auto& piece : n.Created()) sheet.AppendObject(std::move(piece));
    sheet.WireList.clear();
}

// The working list names no segment once the run is over, also when a read that gives way to
// a close ends it.
struct WorkingList {
    explicit WorkingList(TPlatine& sheet) : sheet(sheet) {}
    ~WorkingList() { sheet.WireList.clear(); }
    TPlatine& sheet;
};

// The two ends of a wire, in either order.
std::pair<uint64_t, uint64_t> EndsKey(const TSegment& s) {
    auto key = [](QPoint p) { return (uint64_t(uint32_t(p.x())) << 32) | uint32_t(p.y()); };
    const uint64_t a = key(s.StartPoint), b = key(s.EndPoint);
    return {std::min(a, b), std::max(a, b)};
}

struct EndsKeyHash {
    size_t operator()(const std::pair<uint64_t, uint64_t>& k) const {
        return std::hash<uint64_t>()(k.first * 0x9E3779B97F4A7C15ull ^ k.second);
    }
};

}  // namespace

// ---------------------------------------------------------------- pin stubs

void TPlatine::AddPinStubs(TIOBauteil& component) {
    auto add = [&](std::vector<TBauteilPin>& pins, bool input) {
        for (size_t i = 0; i < pins.size(); ++i) {
            TBauteilPin& pin = pins[i];
            auto stub = MakeObject<TSegment>();
            stub->StartPoint = stub->EndPoint = QPoint(pin.X, pin.Y);
            stub->OwnerComponent = &component;
            stub->StubIsInput = input;
            stub->StubPinIndex = static_cast<int32_t>(i);
            stub->Selected = true;
            pin.Stub = stub.get();
            InvalidateObject(*AppendObject(std::move(stub)));
        }
    };
    add(component.Inputs, true);
    add(component.Outputs, false);
}

void TPlatine::RemovePinStubs(TIOBauteil& component) {
    std::vector<TSegment*> stubs;
    for (const auto& object : objects_)
        if (auto* s = dynamic_cast<TSegment*>(object.get()); s && s->OwnerComponent == &component) {
            InvalidateObject(*s);
            stubs.push_back(s);
        }
    // The pins must not point at stubs that are gone.
    for (auto* pins : {&component.Inputs, &component.Outputs})
        for (TBauteilPin& pin : *pins)
            if (std::find(stubs.begin(), stubs.end(), pin.Stub) != stubs.end()) pin.Stub = nullptr;
    RemoveObjects(*this, objects_, stubs);
}

void TPlatine::BeforePinChange(TIOBauteil& component) {
    // The component's pins are about to be replaced: nothing may keep pointing at them. A
    // prepared circuit keeps its links (a count changed while running must not stop the
    // circuit): only the nets of the component's pins are bound again once the new pins are
    // in place. A macro block's pins continue inside; its count changes only while editing.
    repairFor_ = nullptr;
    if (!TopSheet->linked_ || IsMacroBlock(component) || dynamic_cast<TBTPin*>(&component)) {
        ClearSimulationLinks();
        DetachSelectedWires();
        return;
    }
    repairFor_ = &component;
    repairNets_.clear();
    const size_t objects = objects_.size();
    repairing_ = true;
    DetachSelectedWires();
    repairing_ = false;
    // The count may stay as it is, and then no "after" follows: wires the detaching merged
    // or cut are bound again now.
    if (!repairNets_.empty() || objects_.size() != objects) RebindNets();
}

void TPlatine::AfterPinChange(TIOBauteil& component) {
    // Bound again only where the count change before kept the links for this component;
    // pins renewed without it leave no link of the last preparation.
    repairing_ = TopSheet->linked_ && repairFor_ == &component;
    repairFor_ = nullptr;
    if (!repairing_) ClearSimulationLinks();
    RemovePinStubs(component);
    AddPinStubs(component);
    NormalizeSelectedWires();
    if (repairing_) {
        repairing_ = false;
        RebindNets();
    }
    if (IsMacroBlock(component))
        InvalidateObject(component);
    else if (!UpdateLocked && Host)
        Host->InvalidateArea(*this, QRect(QPoint(0, 0), QPoint(SheetWidth, SheetHeight)));
}

void TPlatine::StubSelected(TSegment& stub, bool selected) {
    stub.Selected = selected;
    InvalidateObject(stub);
}

// ---------------------------------------------------------------- the normal form

TSegment* TPlatine::AddWire(QPoint from, QPoint to) {
    const WorkingList working(*this);
    auto wire = MakeObject<TSegment>();
    wire->StartPoint = from;
    wire->EndPoint = to;
    wire->Normalize();
    TSegment* g = wire.get();
    AppendObject(std::move(wire));
    InvalidateObject(*g);
    LastSegment = g;

    WireList = CollectTouching(objects_, {g}, true);
    WireNormaliser n(*this, WireList);
    n.Merge();
    n.Split();
    n.Dots();
    n.MarkConnectedPins();
    ApplyNormaliser(*this, objects_, n);
    return LastSegment;
}

void TPlatine::DetachSelectedWires() {
    const WorkingList working(*this);
    const std::vector<TSegment*> selected = SelectedSegments(objects_);
    for (TSegment* s : selected) {
        s->StartDot = false;
        s->EndDot = false;
        if (TBauteilPin* pin = s->StubPin()) {
            pin->Connected = false;
            InvalidateObject(*s->OwnerComponent);
        }
    }
    WireList = CollectTouching(objects_, selected, false);
    WireNormaliser n(*this, WireList);
    n.Merge();
    n.Split();
    n.Dots();
    n.UnmarkFreePins();
    ApplyNormaliser(*this, objects_, n);
}

void TPlatine::NormalizeSelectedWires() {
    const WorkingList working(*this);
    WireList = CollectTouching(objects_, SelectedSegments(objects_), true);
    WireNormaliser n(*this, WireList);
    n.Merge();
    n.Split();
    n.Dots();
    n.MarkConnectedPins();
    ApplyNormaliser(*this, objects_, n);
}

void TPlatine::NormalizeAllWires() {
    NormalizeAllWires(SIZE_MAX);
}

void TPlatine::NormalizeAllWires(size_t maxPieces) {
    const WorkingList working(*this);
    WireList.clear();
    for (const auto& object : objects_)
        if (auto* s = dynamic_cast<TSegment*>(object.get())) WireList.push_back(s);
    WireNormaliser n(*this, WireList);
    n.LimitPieces(maxPieces);
    n.Merge();
    n.Split();
    // The dots after the cuts: a wire cut where another ends on it shows its junction now, and
    // tidying again finds nothing left to change.
    n.Dots();
    n.MarkConnectedPins();
    ApplyNormaliser(*this, objects_, n);
}

void TPlatine::NormalizeReadSheet() {
    SelectAll(false);
    // A wire stored twice (only a damaged file holds one) would stay twice where both ends
    // meet others, and draw a junction dot where none is; the first in the list stays.
    std::unordered_set<std::pair<uint64_t, uint64_t>, EndsKeyHash> seen;
    std::vector<TSegment*> twice;
    for (const auto& object : objects_)
        if (auto* s = dynamic_cast<TSegment*>(object.get());
            s && !s->IsStub() && !seen.insert(EndsKey(*s)).second)
            twice.push_back(s);
    RemoveObjects(*this, objects_, twice);
    // A file cannot make the sheet take more memory than a multiple of its own wires.
    const size_t wires = static_cast<size_t>(std::count_if(
        objects_.begin(), objects_.end(), [](const auto& o) { return o->AsSegment() != nullptr; }));
    NormalizeAllWires(std::max(kMinReadPieces, kPiecesPerReadWire * wires));
}

int TPlatine::SlantedWireCount() const {
    int count = 0;
    sheetwalk::ForEachObject(*this, [&count](const TBauteil& object) {
        if (const TSegment* s = object.AsSegment(); s && !s->IsStub() && s->IsSlanted()) ++count;
    });
    return count;
}

void TPlatine::DeleteEmptyWires() {
    std::vector<TSegment*> empty;
    for (const auto& object : objects_)
        if (auto* s = dynamic_cast<TSegment*>(object.get());
            s && !s->IsStub() && s->StartPoint == s->EndPoint)
            empty.push_back(s);
    RemoveObjects(*this, objects_, empty);
}

// ---------------------------------------------------------------- selection queries

int TPlatine::SelectedCount() const {
    return static_cast<int>(std::count_if(objects_.begin(), objects_.end(), [](const auto& o) {
        return o->Selected && !dynamic_cast<const TSegment*>(o.get());
    }));
}

TBauteil* TPlatine::SingleSelected() const {
    TBauteil* single = nullptr;
    for (const auto& o : objects_) {
        if (!o->Selected || dynamic_cast<const TSegment*>(o.get())) continue;
        if (single) return nullptr;
        single = o.get();
    }
    return single;
}
