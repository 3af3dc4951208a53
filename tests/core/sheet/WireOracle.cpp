/*
 * Brings the wires of a sheet into a normal form by brute force. Each public operation fills the
 * sheet's WireList with the segments it concerns, then runs Merge, Split and Dots in that order,
 * updates the Connected flags of pins and empties the list again. The helpers share that list:
 * ends are counted in it alone, so what it holds decides what may merge and where dots go. Its
 * order matters too, because the earlier segment of a merging pair survives.
 */
#include "core/sheet/WireOracle.h"

#include <algorithm>

#include "core/model/BauteilPin.h"
#include "core/model/IOBauteil.h"
#include "core/model/Segment.h"
#include "core/sheet/Platine.h"

namespace wire_oracle {
namespace {

// Contact needs an end: two wires that merely cross, such as (0,0)-(200,0) and
// (100,-100)-(100,100), do not touch.
bool Touch(const TSegment& a, const TSegment& b) {
    for (QPoint p : {a.StartPoint, a.EndPoint})
        for (QPoint q : {b.StartPoint, b.EndPoint})
            if (p == q) return true;
    return a.ContainsInside(b.StartPoint) || a.ContainsInside(b.EndPoint) || b.ContainsInside(a.StartPoint) ||
           b.ContainsInside(a.EndPoint);
}

// Counts segments, not ends: a stub, whose two ends coincide, counts once.
int EndPointCount(const TPlatine& sheet, QPoint p) {
    return static_cast<int>(
        std::count_if(sheet.WireList.begin(), sheet.WireList.end(),
                      [&](const TSegment* s) { return s->StartPoint == p || s->EndPoint == p; }));
}

void CollectTouching(TPlatine& sheet, TSegment* g) {
    for (const auto& object : sheet.Objects()) {
        auto* s = dynamic_cast<TSegment*>(object.get());
        if (!s || s == g || s->Selected || !Touch(*g, *s)) continue;
        // Several selected wires can touch the same neighbour. A second entry would count its ends
        // twice and pair it with itself in Merge.
        if (std::find(sheet.WireList.begin(), sheet.WireList.end(), s) == sheet.WireList.end())
            sheet.WireList.push_back(s);
    }
}

bool CanMerge(const TPlatine& sheet, const TSegment& p, const TSegment& t) {
    if (p.IsVertical() != t.IsVertical() || p.IsStub() || t.IsStub() || p.IsSlanted() || t.IsSlanted())
        return false;
    // At a shared end both segments are counted, so fewer than 3 means no other segment ends
    // there. A third one makes a junction, and collinear pieces stay apart.
    for (QPoint a : {p.StartPoint, p.EndPoint})
        for (QPoint b : {t.StartPoint, t.EndPoint})
            if (a == b && EndPointCount(sheet, a) < 3) return true;
    // Here only t is sure to be counted, as p runs through q. For (0,0)-(100,0) and (50,0)-(150,0)
    // the count at (50,0) is 1, so they merge.
    for (QPoint q : {t.StartPoint, t.EndPoint})
        if (p.ContainsInside(q) && EndPointCount(sheet, q) < 3) return true;
    for (QPoint q : {p.StartPoint, p.EndPoint})
        if (t.ContainsInside(q) && EndPointCount(sheet, q) < 3) return true;
    return false;
}

// Extends p over t; an end taken over from t keeps t's dot.
void Extend(TSegment& p, const TSegment& t) {
    const bool v = p.IsVertical();
    auto along = [v](QPoint q) { return v ? q.y() : q.x(); };
    auto set = [v](QPoint& q, int c) { v ? q.setY(c) : q.setX(c); };
    // Relies on both segments running from the lower to the higher coordinate. With equal ends p
    // keeps its own dot.
    if (along(t.StartPoint) < along(p.StartPoint)) {
        set(p.StartPoint, along(t.StartPoint));
        p.StartDot = t.StartDot;
    }
    if (along(t.EndPoint) > along(p.EndPoint)) {
        set(p.EndPoint, along(t.EndPoint));
        p.EndDot = t.EndDot;
    }
}

void Merge(TPlatine& sheet) {
    for (bool again = true; again;) {
        // Destroying t shifts the list and changes end counts, so both loops stop and the search
        // begins anew.
        again = false;
        auto& list = sheet.WireList;
        for (size_t i = 0; i < list.size() && !again; ++i)
            for (size_t j = i + 1; j < list.size() && !again; ++j) {
                TSegment* p = list[i];
                TSegment* t = list[j];
                if ((p->Selected && t->Selected) || !CanMerge(sheet, *p, *t)) continue;
                Extend(*p, *t);
                sheet.InvalidateObject(*t);
                sheet.DestroyObject(t);  // also leaves the working list
                again = true;
            }
    }
}

// Shortens g to end at q and appends the rest as a new object: (0,0)-(200,0) cut at (100,0) leaves
// g as (0,0)-(100,0) and adds (100,0)-(200,0).
void SplitAt(TPlatine& sheet, TSegment& g, QPoint q) {
    const QPoint oldEnd = g.EndPoint;
    if (g.IsVertical())
        g.EndPoint.setY(q.y());
    else
        g.EndPoint.setX(q.x());
    auto piece = MakeObject<TSegment>();
    piece->StartPoint = q;
    piece->EndPoint = oldEnd;
    // The far end may be a junction whose other wires are not in the list, so its dot must travel
    // with the piece.
    piece->EndDot = g.EndDot;
    auto* n = static_cast<TSegment*>(sheet.AppendObject(std::move(piece)));
    sheet.InvalidateObject(*n);
    sheet.WireList.push_back(n);
}

void Split(TPlatine& sheet) {
    for (bool again = true; again;) {
        again = false;
        auto& list = sheet.WireList;
        for (size_t i = 0; i < list.size() && !again; ++i)
            for (size_t j = i + 1; j < list.size() && !again; ++j) {
                TSegment* p = list[i];
                TSegment* t = list[j];
                if (p->Selected && t->Selected) continue;
                // Assumes a cut and takes it back in the last branch. After a cut the walk
                // restarts, so the new piece is tested as well.
                again = true;
                if (p->ContainsInside(t->StartPoint))
                    SplitAt(sheet, *p, t->StartPoint);
                else if (p->ContainsInside(t->EndPoint))
                    SplitAt(sheet, *p, t->EndPoint);
                else if (t->ContainsInside(p->StartPoint))
                    SplitAt(sheet, *t, p->StartPoint);
                else if (t->ContainsInside(p->EndPoint))
                    SplitAt(sheet, *t, p->EndPoint);
                else
                    again = false;
            }
    }
}

// A count of 1 leaves the dot alone, since a neighbour's far end may meet wires that were not
// collected.
void Dots(TPlatine& sheet) {
    for (TSegment* s : sheet.WireList) {
        const int cs = EndPointCount(sheet, s->StartPoint);
        const int ce = EndPointCount(sheet, s->EndPoint);
        if (cs > 2) s->StartDot = true;
        if (cs == 2) s->StartDot = false;
        if (ce > 2) s->EndDot = true;
        if (ce == 2) s->EndDot = false;
    }
}

void MarkConnectedPins(TPlatine& sheet) {
    // The stub counts itself, so a second segment must end on the pin. This pass only sets flags;
    // UnmarkFreePins only clears them.
    for (TSegment* s : sheet.WireList)
        if (TBauteilPin* pin = s->StubPin(); pin && EndPointCount(sheet, s->StartPoint) > 1)
            pin->Connected = true;
}

void UnmarkFreePins(TPlatine& sheet) {
    for (TSegment* s : sheet.WireList)
        if (TBauteilPin* pin = s->StubPin(); pin && EndPointCount(sheet, s->StartPoint) < 2)
            pin->Connected = false;
}

std::vector<TSegment*> Selected(const TPlatine& sheet) {
    std::vector<TSegment*> out;
    for (const auto& object : sheet.Objects())
        if (auto* s = dynamic_cast<TSegment*>(object.get()); s && s->Selected) out.push_back(s);
    return out;
}

}  // namespace

TSegment* AddWire(TPlatine& sheet, QPoint from, QPoint to) {
    auto wire = MakeObject<TSegment>();
    wire->StartPoint = from;
    wire->EndPoint = to;
    // Puts the ends in the order Extend compares them in, whichever way the wire was drawn.
    wire->Normalize();
    auto* g = static_cast<TSegment*>(sheet.AppendObject(std::move(wire)));
    sheet.LastSegment = g;
    sheet.WireList.clear();
    CollectTouching(sheet, g);
    // Placed last, the new wire is the one destroyed when it merges with an older one. From Merge
    // on, g may dangle, hence the return through LastSegment.
    sheet.WireList.push_back(g);
    Merge(sheet);
    Split(sheet);
    Dots(sheet);
    MarkConnectedPins(sheet);
    sheet.WireList.clear();
    return sheet.LastSegment;
}

void DetachSelectedWires(TPlatine& sheet) {
    sheet.WireList.clear();
    // The selected wires themselves stay out of the list, so the rest is repaired as if they were
    // gone. With the branch of a T at (100,0) selected, only two ends count there and the halves
    // merge.
    for (TSegment* s : Selected(sheet)) {
        CollectTouching(sheet, s);
        s->StartDot = s->EndDot = false;
        if (TBauteilPin* pin = s->StubPin()) pin->Connected = false;
    }
    Merge(sheet);
    Split(sheet);
    Dots(sheet);
    UnmarkFreePins(sheet);
    sheet.WireList.clear();
}

void NormalizeSelectedWires(TPlatine& sheet) {
    sheet.WireList.clear();
    for (TSegment* s : Selected(sheet)) {
        CollectTouching(sheet, s);
        // CollectTouching skips selected segments, so each is added just once, here.
        sheet.WireList.push_back(s);
    }
    Merge(sheet);
    Split(sheet);
    Dots(sheet);
    MarkConnectedPins(sheet);
    sheet.WireList.clear();
}

void NormalizeAllWires(TPlatine& sheet) {
    sheet.WireList.clear();
    // Object order makes the oldest entry survive a merge. Selected wires are included, though
    // Merge and Split still skip pairs of two selected ones.
    for (const auto& object : sheet.Objects())
        if (auto* s = dynamic_cast<TSegment*>(object.get())) sheet.WireList.push_back(s);
    Merge(sheet);
    Split(sheet);
    Dots(sheet);
    MarkConnectedPins(sheet);
    sheet.WireList.clear();
}

}  // namespace wire_oracle
