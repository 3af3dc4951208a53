#include "core/sheet/WireIndex.h"

#include <algorithm>
#include <functional>

#include "core/model/BauteilPin.h"
#include "core/model/IOBauteil.h"
#include "core/model/Segment.h"
#include "core/sheet/Platine.h"

SegmentBox SegmentBox::Of(const TSegment& s) {
    const QPoint a = s.StartPoint, b = s.EndPoint;
    return {std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::max(a.x(), b.x()), std::max(a.y(), b.y())};
}

bool SegmentsTouch(const TSegment& a, const TSegment& b) {
    const QPoint as = a.StartPoint, ae = a.EndPoint, bs = b.StartPoint, be = b.EndPoint;
    if (as == bs || as == be || ae == bs || ae == be) return true;
    return a.ContainsInside(bs) || a.ContainsInside(be) || b.ContainsInside(as) || b.ContainsInside(ae);
}

// ---------------------------------------------------------------- grid

void SegmentGrid::Insert(int id, const SegmentBox& box) {
    if (CellCount(box) > kMaxCells) {
        wide_.push_back(id);
        return;
    }
    for (int cx = box.x0 >> kShift; cx <= box.x1 >> kShift; ++cx)
        for (int cy = box.y0 >> kShift; cy <= box.y1 >> kShift; ++cy) cells_[Key(cx, cy)].push_back(id);
}

void SegmentGrid::Remove(int id, const SegmentBox& box) {
    auto drop = [id](std::vector<int>& ids) {
        const auto it = std::find(ids.begin(), ids.end(), id);
        if (it == ids.end()) return;
        *it = ids.back();
        ids.pop_back();
    };
    if (CellCount(box) > kMaxCells) {
        drop(wide_);
        return;
    }
    for (int cx = box.x0 >> kShift; cx <= box.x1 >> kShift; ++cx)
        for (int cy = box.y0 >> kShift; cy <= box.y1 >> kShift; ++cy) {
            const auto it = cells_.find(Key(cx, cy));
            if (it != cells_.end()) drop(it->second);
        }
}

// ---------------------------------------------------------------- normaliser

WireNormaliser::WireNormaliser(TPlatine& sheet, const std::vector<TSegment*>& list) : sheet_(sheet) {
    segs_.reserve(list.size());
    boxes_.reserve(list.size());
    ends_.reserve(list.size() * 2);
    for (TSegment* s : list) Add(s);
}

WireNormaliser::~WireNormaliser() = default;

std::vector<TSegment*> WireNormaliser::List() const {
    std::vector<TSegment*> out;
    out.reserve(segs_.size());
    for (size_t i = 0; i < segs_.size(); ++i)
        if (alive_[i]) out.push_back(segs_[i]);
    return out;
}

// ---- the ends at a point: segments of the list that start or end there, each once ----

int WireNormaliser::EndCount(QPoint p) const {
    const auto it = ends_.find(PointKey(p));
    return it == ends_.end() ? 0 : it->second;
}

void WireNormaliser::AddEnds(const TSegment& s) {
    ++ends_[PointKey(s.StartPoint)];
    if (s.EndPoint != s.StartPoint) ++ends_[PointKey(s.EndPoint)];
}

void WireNormaliser::RemoveEnds(const TSegment& s) {
    --ends_[PointKey(s.StartPoint)];
    if (s.EndPoint != s.StartPoint) --ends_[PointKey(s.EndPoint)];
}

// ---- list entries; an id is the place in the list, later entries have larger ids ----

int WireNormaliser::Add(TSegment* s) {
    const int id = static_cast<int>(segs_.size());
    segs_.push_back(s);
    boxes_.push_back(SegmentBox::Of(*s));
    alive_.push_back(1);
    queued_.push_back(0);
    grid_.Insert(id, boxes_.back());
    AddEnds(*s);
    return id;
}

// Takes a segment out of the grid and the end counts before its geometry changes.
void WireNormaliser::Detach(int id) {
    grid_.Remove(id, boxes_[static_cast<size_t>(id)]);
    RemoveEnds(*segs_[static_cast<size_t>(id)]);
}

void WireNormaliser::Attach(int id) {
    boxes_[static_cast<size_t>(id)] = SegmentBox::Of(*segs_[static_cast<size_t>(id)]);
    grid_.Insert(id, boxes_[static_cast<size_t>(id)]);
    AddEnds(*segs_[static_cast<size_t>(id)]);
}

void WireNormaliser::Push(int id) {
    if (queued_[static_cast<size_t>(id)] || !alive_[static_cast<size_t>(id)]) return;
    queued_[static_cast<size_t>(id)] = 1;
    heap_.push_back(id);
    std::push_heap(heap_.begin(), heap_.end(), std::greater<>());
}

// Every segment whose pairs can have changed by an edit inside `box` is looked at again.
void WireNormaliser::PushNear(const SegmentBox& box) {
    grid_.ForEachNear(box, [&](int id) {
        if (boxes_[static_cast<size_t>(id)].Meets(box)) Push(id);
    });
}

// ---- merge ----

bool WireNormaliser::CanMerge(const TSegment& p, const TSegment& t) const {
    if (p.IsVertical() != t.IsVertical() || p.IsStub() || t.IsStub()) return false;
    for (QPoint a : {p.StartPoint, p.EndPoint})
        for (QPoint b : {t.StartPoint, t.EndPoint})
            if (a == b && EndCount(a) < 3) return true;
    for (QPoint q : {t.StartPoint, t.EndPoint})
        if (p.ContainsInside(q) && EndCount(q) < 3) return true;
    for (QPoint q : {p.StartPoint, p.EndPoint})
        if (t.ContainsInside(q) && EndCount(q) < 3) return true;
    return false;
}

int WireNormaliser::FirstMergePartner(int id) {
    const TSegment& p = *segs_[static_cast<size_t>(id)];
    const SegmentBox box = boxes_[static_cast<size_t>(id)];
    int best = -1;
    grid_.ForEachNear(box, [&](int j) {
        if (j <= id || (best >= 0 && j >= best) || !alive_[static_cast<size_t>(j)]) return;
        const TSegment& t = *segs_[static_cast<size_t>(j)];
        if (p.Selected && t.Selected) return;
        if (!boxes_[static_cast<size_t>(j)].Meets(box)) return;
        if (CanMerge(p, t)) best = j;
    });
    return best;
}

void WireNormaliser::DoMerge(int pid, int tid) {
    TSegment& p = *segs_[static_cast<size_t>(pid)];
    TSegment& t = *segs_[static_cast<size_t>(tid)];
    Detach(pid);
    Detach(tid);
    // Extend p over t along its axis. A dot belongs to its point: an end taken over from t
    // keeps t's dot there.
    if (p.IsVertical()) {
        if (t.StartPoint.y() < p.StartPoint.y()) {
            p.StartPoint.setY(t.StartPoint.y());
            p.StartDot = t.StartDot;
        }
        if (t.EndPoint.y() > p.EndPoint.y()) {
            p.EndPoint.setY(t.EndPoint.y());
            p.EndDot = t.EndDot;
        }
    } else {
        if (t.StartPoint.x() < p.StartPoint.x()) {
            p.StartPoint.setX(t.StartPoint.x());
            p.StartDot = t.StartDot;
        }
        if (t.EndPoint.x() > p.EndPoint.x()) {
            p.EndPoint.setX(t.EndPoint.x());
            p.EndDot = t.EndDot;
        }
    }
    alive_[static_cast<size_t>(tid)] = 0;
    removed_.push_back(&t);
    sheet_.InvalidateObject(t);
    Attach(pid);
    sheet_.InvalidateObject(p);
    // t and every changed end count lie on p's new extent.
    PushNear(boxes_[static_cast<size_t>(pid)]);
}

void WireNormaliser::Merge() {
    heap_.clear();
    for (size_t i = 0; i < segs_.size(); ++i) {
        queued_[i] = alive_[i];
        if (alive_[i]) heap_.push_back(static_cast<int>(i));  // ascending: already a min-heap
    }
    while (!heap_.empty()) {
        const int id = heap_.front();
        const int partner = alive_[static_cast<size_t>(id)] ? FirstMergePartner(id) : -1;
        if (partner >= 0) {
            DoMerge(id, partner);  // id stays queued: it may merge again
            continue;
        }
        std::pop_heap(heap_.begin(), heap_.end(), std::greater<>());
        heap_.pop_back();
        queued_[static_cast<size_t>(id)] = 0;
    }
}

// ---- split ----

int WireNormaliser::FirstSplitPartner(int id) {
    const TSegment& p = *segs_[static_cast<size_t>(id)];
    const SegmentBox box = boxes_[static_cast<size_t>(id)];
    int best = -1;
    grid_.ForEachNear(box, [&](int j) {
        if (j <= id || (best >= 0 && j >= best) || !alive_[static_cast<size_t>(j)]) return;
        const TSegment& t = *segs_[static_cast<size_t>(j)];
        if (p.Selected && t.Selected) return;
        if (p.ContainsInside(t.StartPoint) || p.ContainsInside(t.EndPoint) ||
            t.ContainsInside(p.StartPoint) || t.ContainsInside(p.EndPoint))
            best = j;
    });
    return best;
}

int WireNormaliser::SplitAt(int id, QPoint q) {
    TSegment& g = *segs_[static_cast<size_t>(id)];
    const SegmentBox before = boxes_[static_cast<size_t>(id)];
    Detach(id);
    const QPoint oldEnd = g.EndPoint;
    if (g.IsVertical())
        g.EndPoint.setY(q.y());
    else
        g.EndPoint.setX(q.x());
    Attach(id);

    auto piece = std::make_unique<TSegment>();
    piece->AfterConstruction();
    piece->StartPoint = q;
    piece->EndPoint = oldEnd;
    // The far end keeps its junction dot.
    piece->EndDot = g.EndDot;
    TSegment* n = piece.get();
    created_.push_back(std::move(piece));
    sheet_.InvalidateObject(*n);
    const int nid = Add(n);
    PushNear(before);
    Push(nid);
    return nid;
}

void WireNormaliser::DoSplit(int pid, int tid) {
    TSegment& p = *segs_[static_cast<size_t>(pid)];
    TSegment& t = *segs_[static_cast<size_t>(tid)];
    if (p.ContainsInside(t.StartPoint))
        SplitAt(pid, t.StartPoint);
    else if (p.ContainsInside(t.EndPoint))
        SplitAt(pid, t.EndPoint);
    else if (t.ContainsInside(p.StartPoint))
        SplitAt(tid, p.StartPoint);
    else
        SplitAt(tid, p.EndPoint);
}

void WireNormaliser::Split() {
    heap_.clear();
    for (size_t i = 0; i < segs_.size(); ++i) {
        queued_[i] = alive_[i];
        if (alive_[i]) heap_.push_back(static_cast<int>(i));
    }
    while (!heap_.empty()) {
        const int id = heap_.front();
        const int partner = alive_[static_cast<size_t>(id)] ? FirstSplitPartner(id) : -1;
        if (partner >= 0) {
            DoSplit(id, partner);
            continue;
        }
        std::pop_heap(heap_.begin(), heap_.end(), std::greater<>());
        heap_.pop_back();
        queued_[static_cast<size_t>(id)] = 0;
    }
}

// ---- dots and pins ----

void WireNormaliser::Dots() {
    auto dot = [](int count, bool current) { return count > 2 ? true : count == 2 ? false : current; };
    for (size_t i = 0; i < segs_.size(); ++i) {
        if (!alive_[i]) continue;
        TSegment& s = *segs_[i];
        const bool start = dot(EndCount(s.StartPoint), s.StartDot);
        const bool end = dot(EndCount(s.EndPoint), s.EndDot);
        if (start == s.StartDot && end == s.EndDot) continue;
        s.StartDot = start;
        s.EndDot = end;
        sheet_.InvalidateObject(s);
    }
}

void WireNormaliser::MarkConnectedPins() {
    for (size_t i = 0; i < segs_.size(); ++i) {
        if (!alive_[i] || !segs_[i]->IsStub() || EndCount(segs_[i]->StartPoint) <= 1) continue;
        TBauteilPin* pin = segs_[i]->StubPin();
        if (!pin || pin->Connected) continue;
        pin->Connected = true;
        sheet_.InvalidateObject(*segs_[i]->OwnerComponent);
    }
}

void WireNormaliser::UnmarkFreePins() {
    for (size_t i = 0; i < segs_.size(); ++i) {
        if (!alive_[i] || !segs_[i]->IsStub() || EndCount(segs_[i]->StartPoint) >= 2) continue;
        TBauteilPin* pin = segs_[i]->StubPin();
        if (!pin || !pin->Connected) continue;
        pin->Connected = false;
        sheet_.InvalidateObject(*segs_[i]->OwnerComponent);
    }
}
