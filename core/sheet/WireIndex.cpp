/*
 * Tidies a working list of wires and pin stubs by turning geometry into ids, points and lines,
 * then asking indexes over these which pair to act on next. The constructor collects the ends,
 * lays each on the lines through it and enters the segments. Merge and Split each fill the lines'
 * trees for their own question, then run a queue of ids that takes the lowest one with a partner.
 * Each change updates end lists, trees and stabbing entries together, since the next lookup reads
 * only those. Dots and the two pin methods read just the end counts, so their results reflect the
 * merging and cutting done before them.
 */
#include "core/sheet/WireIndex.h"

#include <algorithm>
#include <functional>

#include "core/model/BauteilPin.h"
#include "core/model/IOBauteil.h"
#include "core/model/Segment.h"
#include "core/services/Language.h"
#include "core/sheet/Platine.h"
#include "platform/CloseBySignal.h"

// The ends may come in either order: (30,5) to (10,5) gives x0 = 10, x1 = 30 and y0 = y1 = 5, so a
// straight wire has a box of no height or no width that still meets its neighbours.
SegmentBox SegmentBox::Of(const TSegment& s) {
    const QPoint a = s.StartPoint, b = s.EndPoint;
    return {std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::max(a.x(), b.x()), std::max(a.y(), b.y())};
}

// Two wires that merely cross, with no end on each other, do not touch: (0,5)-(10,5) and
// (5,0)-(5,10) give false. The cheap comparison of ends comes first and also settles the shared
// ends, which the strict inside test leaves out.
bool SegmentsTouch(const TSegment& a, const TSegment& b) {
    const QPoint as = a.StartPoint, ae = a.EndPoint, bs = b.StartPoint, be = b.EndPoint;
    if (as == bs || as == be || ae == bs || ae == be) return true;
    return a.ContainsInside(bs) || a.ContainsInside(be) || b.ContainsInside(as) || b.ContainsInside(ae);
}

// ---------------------------------------------------------------- grid

void SegmentGrid::Insert(int id, const SegmentBox& box) {
    // The count is taken before any cell is made, so a huge box costs one entry in wide_ rather
    // than thousands of map nodes.
    if (CellCount(box) > kMaxCells) {
        wide_.push_back(id);
        return;
    }
    // Both bounds are inclusive, as the box is closed: x from 100 to 300 covers cells 0, 1 and 2.
    // The shift rounds down for negative values too, so -1 falls in cell -1 and not in cell 0.
    for (int cx = box.x0 >> kShift; cx <= box.x1 >> kShift; ++cx)
        for (int cy = box.y0 >> kShift; cy <= box.y1 >> kShift; ++cy) cells_[Key(cx, cy)].push_back(id);
}

// Needs the same box the id was inserted with, because the box alone decides between wide_ and the
// cells and names the cells to look in. With another box the id would stay behind in the cells
// that box does not cover.
void SegmentGrid::Remove(int id, const SegmentBox& box) {
    // Fills the gap with the last id, so removal moves no others but does not keep the order
    // within a cell. An id that is not there is ignored.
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

// ---------------------------------------------------------------- line index

namespace wire_index {

// The leaves start at index size_, a power of two, and node n has the children 2n and 2n + 1, with
// the root at 1. For n = 5, size_ becomes 8 and the tree holds 16 values. A tree reset to 0
// accepts only empty ranges in Min and takes no Set.
void MinTree::Reset(size_t n) {
    if (n == 0) {
        size_ = 0;
        tree_ = {};
        return;
    }
    size_ = 1;
    while (size_ < n) size_ <<= 1;
    tree_.assign(2 * size_, kNone);
}

void MinTree::Set(size_t i, int value) {
    size_t n = i + size_;
    if (tree_[n] == value) return;
    tree_[n] = value;
    // Climbs from the leaf and stops at the first parent whose minimum stands, since nothing above
    // it can change then. With siblings 5 and 3, turning the 5 into a 4 leaves the parent at 3 and
    // ends the climb there.
    for (n >>= 1; n >= 1; n >>= 1) {
        const int m = std::min(tree_[2 * n], tree_[2 * n + 1]);
        if (tree_[n] == m) break;
        tree_[n] = m;
    }
}

// An empty range gives kNone, which as the largest int is neutral in std::min and is not below any
// bound.
int MinTree::Min(size_t lo, size_t hi) const {
    int best = kNone;
    // Takes the few nodes that exactly tile the range, working upwards from both sides. With size_
    // 8 and [1, 4), l = 9 and r = 12: node 9 is taken, then on the next level node 5, which covers
    // places 2 and 3, and the loop ends at l = r = 3.
    for (size_t l = lo + size_, r = hi + size_; l < r; l >>= 1, r >>= 1) {
        if (l & 1) best = std::min(best, tree_[l++]);
        if (r & 1) best = std::min(best, tree_[--r]);
    }
    return best;
}

// Keeps the ids ascending so that front() is the lowest. The id must not be in the list yet, as a
// duplicate would be stored and counted twice. size_ decides which storage begin() reads, so it is
// raised only after the id is in place.
void IdList::insert(int id) {
    if (size_ < kLocal) {
        int* at = std::lower_bound(local_, local_ + size_, id);
        std::copy_backward(at, local_ + size_, local_ + size_ + 1);
        *at = id;
    } else {
        // The fourth id moves the list to the heap: the three local ones are copied first, and
        // then the new one is inserted among them.
        if (size_ == kLocal) more_ = std::make_unique<std::vector<int>>(local_, local_ + kLocal);
        more_->insert(std::lower_bound(more_->begin(), more_->end(), id), id);
    }
    ++size_;
}

// Leaves the list as it is when the id is not in it.
void IdList::erase(int id) {
    if (size_ <= kLocal) {
        int* const last = local_ + size_;
        int* at = std::lower_bound(local_, last, id);
        if (at == last || *at != id) return;
        std::copy(at + 1, last, at);
    } else {
        const auto at = std::lower_bound(more_->begin(), more_->end(), id);
        if (at == more_->end() || *at != id) return;
        more_->erase(at);
        // Back at three ids the list must return to local_, because begin() reads local_ for any
        // size up to kLocal.
        if (more_->size() == kLocal) {
            std::copy(more_->begin(), more_->end(), local_);
            more_.reset();
        }
    }
    --size_;
}

// Keeps the address of the versions vector, not of its elements, so the vector may grow while
// pieces are added. All earlier entries are dropped.
void Stabbing::Reset(size_t n, const std::vector<uint32_t>* versions) {
    versions_ = versions;
    size_ = 1;
    while (size_ < n) size_ <<= 1;
    nodes_.clear();
    nodes_.resize(2 * size_);
}

namespace {
// The heaps keep their lowest id on top.
constexpr auto kAboveById = [](const auto& a, const auto& b) { return a.id > b.id; };
}  // namespace

// Stores the entry in the nodes that tile [lo, hi), about two per level at most. The tiles do not
// overlap, so the path from any place up to the root meets the entry at most once: with size_ 8,
// [1, 4) goes to nodes 9 and 5, and place 2 finds it on its path 10, 5, 2, 1.
void Stabbing::Insert(int id, bool selected, size_t lo, size_t hi) {
    const Entry entry{id, (*versions_)[size_t(id)]};
    auto add = [&](size_t n) {
        if (!nodes_[n]) nodes_[n] = std::make_unique<Node>();
        std::vector<Entry>& heap = selected ? nodes_[n]->selected : nodes_[n]->unselected;
        heap.push_back(entry);
        std::push_heap(heap.begin(), heap.end(), kAboveById);
    };
    for (size_t l = lo + size_, r = hi + size_; l < r; l >>= 1, r >>= 1) {
        if (l & 1) add(l++);
        if (r & 1) add(--r);
    }
}

// Only stale entries that reach the top are removed; those deeper in the heap stay, which is why
// the walks over a whole heap test Live on each entry. An entry is popped at most once, so the
// cost is covered by its insertion. This changes the heap although it is const, so it must not run
// while the same heap is being iterated.
int Stabbing::Top(std::vector<Entry>& heap) const {
    while (!heap.empty() && !Live(heap.front())) {
        std::pop_heap(heap.begin(), heap.end(), kAboveById);
        heap.pop_back();
    }
    return heap.empty() ? kNone : heap.front().id;
}

// The answer is the minimum over the heaps on the path from leaf i to the root, as any segment
// covering the place is stored in one of those nodes.
int Stabbing::Lowest(size_t i, bool unselectedOnly) const {
    int best = kNone;
    if (size_ == 0) return best;
    for (size_t n = i + size_; n >= 1; n >>= 1) {
        const Node* node = nodes_[n].get();
        if (!node) continue;
        best = std::min(best, Top(node->unselected));
        if (!unselectedOnly) best = std::min(best, Top(node->selected));
    }
    return best;
}

}  // namespace wire_index

// ---------------------------------------------------------------- normaliser

namespace {

using wire_index::kNone;

// A slanted wire (only a damaged file holds one) and a pin stub lie on no line of their own.
bool OnLine(const TSegment& s) {
    return !s.IsStub() && !s.IsSlanted();
}

}  // namespace

WireNormaliser::WireNormaliser(TPlatine& sheet, const std::vector<TSegment*>& list) : sheet_(sheet) {
    segs_.reserve(list.size() + list.size() / 2);
    // The lines: one for each straight wire.
    for (TSegment* s : list) {
        Seg g;
        g.segment = s;
        g.selected = s->Selected;
        anySelected_ = anySelected_ || g.selected;
        if (OnLine(*s)) {
            const bool vertical = s->IsVertical();
            const uint64_t key = LineKey(vertical, vertical ? s->StartPoint.x() : s->StartPoint.y());
            // The number offered is the index the new line would get; for a line already known it
            // is ignored and it->second gives the existing one.
            const auto [it, added] = lineIndex_.try_emplace(key, static_cast<int>(lines_.size()));
            if (added) lines_.emplace_back().vertical = vertical;
            g.line = it->second;
        }
        segs_.push_back(g);
    }
    versions_.assign(segs_.size(), 0);
    // The points: every end, on the lines through it. Merging and cutting move ends only onto
    // points that are ends already, so the points of a run are known now.
    pointKeys_.reserve(2 * segs_.size());
    for (const Seg& g : segs_) {
        pointKeys_.push_back(PointKey(g.segment->StartPoint));
        pointKeys_.push_back(PointKey(g.segment->EndPoint));
    }
    // A point's index is its position in this sorted list without duplicates, so PointFor can find
    // it by binary search. The keys are unsigned, so negative coordinates sort after positive
    // ones; that does no harm, as the order serves only for lookup.
    std::sort(pointKeys_.begin(), pointKeys_.end());
    pointKeys_.erase(std::unique(pointKeys_.begin(), pointKeys_.end()), pointKeys_.end());
    points_.resize(pointKeys_.size());
    for (size_t i = 0; i < points_.size(); ++i) {
        Point& p = points_[i];
        // Undoes PointKey: each half goes back through uint32_t to int32_t, so that 0xFFFFFFFF
        // becomes -1 again.
        p.at = QPoint(int32_t(uint32_t(pointKeys_[i] >> 32)), int32_t(uint32_t(pointKeys_[i])));
        // Both lines are looked up for each point, not only the line of the wire that ends there.
        // That way the end of a vertical wire gets a place on a horizontal wire it stops on, and
        // the T is found later.
        for (int k = 0; k < 2; ++k) {
            const auto line = lineIndex_.find(LineKey(k == 1, k == 1 ? p.at.x() : p.at.y()));
            if (line == lineIndex_.end()) continue;
            p.line[k] = line->second;
            lines_[size_t(line->second)].coords.push_back(k == 1 ? p.at.y() : p.at.x());
        }
    }
    for (Seg& g : segs_) {
        g.start = PointFor(g.segment->StartPoint);
        g.end = PointFor(g.segment->EndPoint);
    }
    for (Line& line : lines_) {
        // Distinct points of one line have distinct coordinates along it, so each gets its own
        // place. Ends at x = 30, 0 and 10 on one horizontal line take the places 2, 0 and 1.
        std::sort(line.coords.begin(), line.coords.end());
        line.pointAt.assign(line.coords.size(), -1);
        line.inside.Reset(line.coords.size(), &versions_);
    }
    for (size_t i = 0; i < points_.size(); ++i) {
        Point& p = points_[i];
        for (int k = 0; k < 2; ++k) {
            if (p.line[k] < 0) continue;
            Line& line = lines_[size_t(p.line[k])];
            const int along = k == 1 ? p.at.y() : p.at.x();
            p.place[k] = uint32_t(std::lower_bound(line.coords.begin(), line.coords.end(), along) -
                                  line.coords.begin());
            // pointAt is the inverse of place: it leads from a place a tree reports back to the
            // point and its segments.
            line.pointAt[p.place[k]] = static_cast<int>(i);
        }
    }
    // Comes last because Attach needs the points, their places and the versions in full.
    for (size_t i = 0; i < segs_.size(); ++i) {
        GiveWayToClose::Check();
        Attach(static_cast<int>(i));
    }
}

WireNormaliser::~WireNormaliser() = default;

// The order is that of the ids: the surviving segments in their input order, then the pieces cut
// off, in the order they were made.
std::vector<TSegment*> WireNormaliser::List() const {
    std::vector<TSegment*> out;
    out.reserve(segs_.size());
    for (const Seg& g : segs_)
        if (g.alive) out.push_back(g.segment);
    return out;
}

// Ends at places 2 and 5 give [3, 5), the places 3 and 4. Neighbouring places give an empty range,
// and a zero-length wire gives lo above hi, so callers must test lo < hi rather than lo != hi.
// Stubs, slanted wires and ends without a place on the line give {0, 0}.
std::pair<size_t, size_t> WireNormaliser::Inside(const Seg& s) const {
    if (s.line < 0) return {0, 0};
    const int k = lines_[size_t(s.line)].vertical ? 1 : 0;
    const Point &a = points_[size_t(s.start)], &b = points_[size_t(s.end)];
    if (a.line[k] != s.line || b.line[k] != s.line) return {0, 0};
    return {std::min(a.place[k], b.place[k]) + 1, std::max(a.place[k], b.place[k])};
}

// Merging and cutting move ends only onto points that are ends already; should one not be,
// it is entered on no line.
int WireNormaliser::PointFor(QPoint p) {
    const uint64_t key = PointKey(p);
    const auto at = std::lower_bound(pointKeys_.begin(), pointKeys_.end(), key);
    if (at != pointKeys_.end() && *at == key) return static_cast<int>(at - pointKeys_.begin());
    const auto [it, added] = latePoints_.try_emplace(key, static_cast<int>(points_.size()));
    // This can reallocate points_, so callers keep point indexes across a call, not references to
    // a Point. The new point's lines stay at -1, which keeps it out of the trees.
    if (added) points_.emplace_back().at = p;
    return it->second;
}

// ---- list entries; an id is the place in the list, later entries have larger ids ----

int WireNormaliser::Add(TSegment* s) {
    // Appending can reallocate segs_, so no reference to a Seg may be held across this call. The
    // version must exist before Attach, which stores it in the stabbing entries. A straight piece
    // must lie on a line known from the start, or at() throws.
    const int id = static_cast<int>(segs_.size());
    Seg g;
    g.segment = s;
    g.selected = s->Selected;
    if (OnLine(*s)) {
        const bool vertical = s->IsVertical();
        g.line = lineIndex_.at(LineKey(vertical, vertical ? s->StartPoint.x() : s->StartPoint.y()));
    }
    segs_.push_back(g);
    versions_.push_back(0);
    Attach(id);
    return id;
}

// Enters a segment as its geometry stands into the points and its line.
void WireNormaliser::Attach(int id) {
    Seg& g = segs_[size_t(id)];
    // The points found before, unless the ends moved.
    if (g.start < 0 || points_[size_t(g.start)].at != g.segment->StartPoint)
        g.start = PointFor(g.segment->StartPoint);
    if (g.end < 0 || points_[size_t(g.end)].at != g.segment->EndPoint) g.end = PointFor(g.segment->EndPoint);
    // Ends yields a zero-length segment's point once, so it counts as a single end there and its
    // id is not inserted twice.
    for (int point : Ends(g)) {
        if (point < 0) continue;
        Point& p = points_[size_t(point)];
        (g.selected ? p.selected : p.unselected).insert(id);
        RefreshPoint(point);
    }
    AttachInside(id);
}

void WireNormaliser::AttachInside(int id) {
    const Seg& g = segs_[size_t(id)];
    if (const auto [lo, hi] = Inside(g); lo < hi)
        lines_[size_t(g.line)].inside.Insert(id, g.selected, lo, hi);
}

// Takes a segment out before it goes.
void WireNormaliser::Detach(int id) {
    const Seg& g = segs_[size_t(id)];
    // Raising the version makes the segment's stabbing entries stale at once, with no search for
    // them. The end lists have no versions and are corrected by hand below.
    ++versions_[size_t(id)];
    for (int point : Ends(g)) {
        if (point < 0) continue;
        Point& p = points_[size_t(point)];
        (g.selected ? p.selected : p.unselected).erase(id);
        RefreshPoint(point);
    }
}

// Must be paired with EndMove, with the geometry changed in between. Until then the segment has no
// live stabbing entry, while the points still list it at its old ends.
std::array<int, 2> WireNormaliser::BeginMove(int id) {
    ++versions_[size_t(id)];
    return Ends(segs_[size_t(id)]);
}

// Compares the points before and after: a wire moved from points {4, 9} to {4, 7} is erased at 9
// and inserted at 7, and 4 is left alone. The stabbing entries are made anew even if no end moved,
// because BeginMove has made the old ones stale.
void WireNormaliser::EndMove(int id, std::array<int, 2> before) {
    Seg& g = segs_[size_t(id)];
    g.start = PointFor(g.segment->StartPoint);
    g.end = PointFor(g.segment->EndPoint);
    const std::array<int, 2> after = Ends(g);
    auto among = [](int point, const std::array<int, 2>& ends) {
        return point >= 0 && (ends[0] == point || ends[1] == point);
    };
    auto ids = [&](int point) -> wire_index::IdList& {
        Point& p = points_[size_t(point)];
        return g.selected ? p.selected : p.unselected;
    };
    for (int point : before)
        if (point >= 0 && !among(point, after)) {
            ids(point).erase(id);
            RefreshPoint(point);
        }
    for (int point : after)
        if (point >= 0 && !among(point, before)) {
            ids(point).insert(id);
            RefreshPoint(point);
        }
    AttachInside(id);
}

// pass_ is set first because RefreshPoint fills the trees by it. The selected tree is needed only
// for cutting, where a new unselected piece looks for selected ends. The stabbing lists are not
// rebuilt; they carry over from one pass to the next.
void WireNormaliser::BeginPass(Pass pass) {
    pass_ = pass;
    for (Line& line : lines_) {
        const size_t n = line.coords.size();
        line.all.Reset(n);
        line.unselected.Reset(anySelected_ ? n : 0);
        line.selected.Reset(anySelected_ && pass == Pass::Split ? n : 0);
    }
    for (size_t i = 0; i < points_.size(); ++i) RefreshPoint(static_cast<int>(i));
}

void WireNormaliser::RefreshPoint(int point) {
    // While the constructor attaches the segments the trees have no size yet, so there is nothing
    // to update.
    if (pass_ == Pass::None) return;
    const Point& p = points_[size_t(point)];
    const int lowestSelected = p.selected.empty() ? kNone : p.selected.front();
    const int lowestUnselected = p.unselected.empty() ? kNone : p.unselected.front();
    for (int k = 0; k < 2; ++k) {
        if (p.line[k] < 0) continue;
        Line& line = lines_[size_t(p.line[k])];
        const size_t i = p.place[k];
        if (pass_ == Pass::Split) {
            line.all.Set(i, std::min(lowestSelected, lowestUnselected));
            if (!anySelected_) continue;
            line.unselected.Set(i, lowestUnselected);
            line.selected.Set(i, lowestSelected);
            continue;
        }
        // A merge through an end needs fewer than 3 ends there: then at most two segments.
        int all = kNone, unselected = kNone;
        // Other segments' ends count towards the limit even though only wires of this line are
        // entered. Two collinear wires and one vertical wire ending at the same point make 3 ends,
        // so the place holds kNone and the junction is kept.
        if (p.Count() < 3) {
            for (const wire_index::IdList* ids : {&p.selected, &p.unselected})
                for (int id : *ids) {
                    const Seg& g = segs_[size_t(id)];
                    if (g.line != p.line[k] || !Mergeable(g)) continue;
                    all = std::min(all, id);
                    if (!g.selected) unselected = std::min(unselected, id);
                }
        }
        line.all.Set(i, all);
        if (anySelected_) line.unselected.Set(i, unselected);
    }
}

void WireNormaliser::Push(int id) {
    Seg& g = segs_[size_t(id)];
    // The flag keeps an id in the heap at most once, so callers may push the same segment
    // repeatedly.
    if (g.queued || !g.alive) return;
    g.queued = true;
    heap_.push_back(id);
    std::push_heap(heap_.begin(), heap_.end(), std::greater<>());
}

// Takes the lowest queued segment; with a partner it acts on the pair and looks again, as the
// change may have given it another; without one it leaves the queue.
template <class Partner>
void WireNormaliser::RunQueue(Partner&& lowestPartner, void (WireNormaliser::*act)(int, int)) {
    heap_.clear();
    for (size_t i = 0; i < segs_.size(); ++i) {
        segs_[i].queued = segs_[i].alive;
        if (segs_[i].alive) heap_.push_back(static_cast<int>(i));  // ascending: already a min-heap
    }
    while (!heap_.empty()) {
        // A project read gives way to a close by signal here too.
        GiveWayToClose::Check();
        // The id stays in the heap while it is acted on, so it is looked at again unless a lower
        // one was pushed meanwhile. A segment merged away while queued is not taken out then; it
        // counts as having no partner once it comes to the top.
        const int id = heap_.front();
        const int partner = segs_[size_t(id)].alive ? lowestPartner(id) : kNone;
        if (partner == kNone) {
            std::pop_heap(heap_.begin(), heap_.end(), std::greater<>());
            heap_.pop_back();
            segs_[size_t(id)].queued = false;
        } else if (partner < id) {
            // Cannot happen while the queue holds every segment that has a partner; should it,
            // the lower one goes first, as in the walk over all pairs.
            Push(partner);
        } else {
            (this->*act)(id, partner);
        }
    }
}

// ---- merge ----

int WireNormaliser::LowestMergePartner(int id) const {
    // Takes the minimum over three ways to meet: a shared end, an end of this wire inside another,
    // and another's end inside this one. With wires 0-10, 10-20 and 5-30 on one line as ids 0, 1
    // and 2, id 0 shares an end with 1 and has an end of 2 inside it, so 1 is returned.
    const Seg& p = segs_[size_t(id)];
    if (!Mergeable(p)) return kNone;
    const Line& line = lines_[size_t(p.line)];
    const int k = line.vertical ? 1 : 0;
    int best = kNone;
    for (int point : {p.start, p.end}) {
        const Point& at = points_[size_t(point)];
        if (at.Count() >= 3 || at.line[k] != p.line) continue;
        // A shared end ...
        for (const wire_index::IdList* ids : {&at.selected, &at.unselected})
            for (int j : *ids)
                if (j != id && j < best && segs_[size_t(j)].line == p.line && Mergeable(segs_[size_t(j)]) &&
                    Valid(id, j))
                    best = j;
        // ... or this end inside the other.
        best = std::min(best, line.inside.Lowest(at.place[k], p.selected));
    }
    // The other's end inside this one.
    const auto [lo, hi] = Inside(p);
    // The tree values already respect the line and the limit of ends. A selected wire asks the
    // unselected tree, which has a size whenever the list held a selected segment.
    if (lo < hi) best = std::min(best, (p.selected ? line.unselected : line.all).Min(lo, hi));
    return best;
}

// Finds partners in the same three ways as LowestMergePartner, but reports all below the bound. An
// id can be reported more than once, for instance through both ends, so f must tolerate repeats.
// The tree only tells that some segment at a place is low enough; atPoint then tests each one
// there.
void WireNormaliser::ForEachMergePartnerBelow(int id, int bound, const std::function<void(int)>& f) const {
    const Seg& p = segs_[size_t(id)];
    if (!Mergeable(p)) return;
    const Line& line = lines_[size_t(p.line)];
    const int k = line.vertical ? 1 : 0;
    auto atPoint = [&](const Point& at) {
        for (const wire_index::IdList* ids : {&at.selected, &at.unselected})
            for (int j : *ids)
                if (j != id && j < bound && segs_[size_t(j)].line == p.line && Mergeable(segs_[size_t(j)]) &&
                    Valid(id, j))
                    f(j);
    };
    for (int point : {p.start, p.end}) {
        const Point& at = points_[size_t(point)];
        if (at.Count() >= 3 || at.line[k] != p.line) continue;
        atPoint(at);
        line.inside.ForEachBelow(at.place[k], bound, p.selected, f);
    }
    const auto [lo, hi] = Inside(p);
    (p.selected ? line.unselected : line.all).ForEachBelow(lo, hi, bound, [&](size_t place) {
        atPoint(points_[size_t(line.pointAt[place])]);
    });
}

// The lower id survives and takes over the extent of the other. Comparing start with start and end
// with end relies on both wires having the lower coordinate at StartPoint.
void WireNormaliser::DoMerge(int pid, int tid) {
    TSegment& p = *segs_[size_t(pid)].segment;
    TSegment& t = *segs_[size_t(tid)].segment;
    // Points and counts are noted before anything moves, as the follow-up below has to find where
    // the number of ends fell.
    const int touched[4] = {segs_[size_t(pid)].start, segs_[size_t(pid)].end, segs_[size_t(tid)].start,
                            segs_[size_t(tid)].end};
    int before[4];
    for (int i = 0; i < 4; ++i) before[i] = points_[size_t(touched[i])].Count();
    const std::array<int, 2> pEnds = BeginMove(pid);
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
    // The entry stays in segs_ so that the ids of later segments do not shift.
    segs_[size_t(tid)].alive = false;
    removed_.push_back(&t);
    sheet_.InvalidateObject(t);
    EndMove(pid, pEnds);
    sheet_.InvalidateObject(p);

    // p stays first in the queue and looks for its next partner. Pairs below it are new: a
    // lower segment that pairs with p now goes first.
    const auto push = [this](int j) { Push(j); };
    ForEachMergePartnerBelow(pid, pid, push);
    // Where fewer ends meet now, pieces that meet there may merge: each end there, and below
    // each the wires of its line that run through the point.
    for (int i = 0; i < 4; ++i) {
        const int point = touched[i];
        const Point& at = points_[size_t(point)];
        // Skips points that lost no end, points that are still junctions, and a point already
        // handled earlier in touched. Example: t from 5 to 15 merges into p from 0 to 20 while two
        // other wires end at 15; the count there falls from 3 to 2, so those two may merge now.
        if (at.Count() >= before[i] || at.Count() >= 3 ||
            std::find(touched, touched + i, point) != touched + i)
            continue;
        for (const wire_index::IdList* ids : {&at.selected, &at.unselected})
            for (int x : *ids) {
                Push(x);
                const Seg& g = segs_[size_t(x)];
                // Mergeable is tested first because a stub's line is -1 and must not be used as an
                // index.
                const int k = Mergeable(g) && lines_[size_t(g.line)].vertical ? 1 : 0;
                if (!Mergeable(g) || at.line[k] != g.line) continue;
                lines_[size_t(g.line)].inside.ForEachBelow(at.place[k], x, g.selected, push);
            }
    }
}

void WireNormaliser::Merge() {
    BeginPass(Pass::Merge);
    RunQueue([this](int id) { return LowestMergePartner(id); }, &WireNormaliser::DoMerge);
}

// ---- split ----

int WireNormaliser::LowestSplitPartner(int id) const {
    // Unlike in merging, the number of ends does not matter and a shared end is no reason to cut.
    // A stub or slanted wire has no inside of its own here, but its ends can still cut a wire they
    // lie on.
    const Seg& u = segs_[size_t(id)];
    int best = kNone;
    // Another's end inside this one ...
    if (const auto [lo, hi] = Inside(u); lo < hi) {
        const Line& line = lines_[size_t(u.line)];
        best = (u.selected ? line.unselected : line.all).Min(lo, hi);
    }
    // ... or an end of this one inside another, of either line through it.
    for (int point : {u.start, u.end}) {
        const Point& at = points_[size_t(point)];
        for (int k = 0; k < 2; ++k)
            if (at.line[k] >= 0)
                best = std::min(best, lines_[size_t(at.line[k])].inside.Lowest(at.place[k], u.selected));
    }
    return best;
}

TooManyPieces::TooManyPieces(size_t limit)
    : std::runtime_error(tr3("Die Leitungen überlagern sich so oft, dass das Ordnen mehr als %1 "
                             "Leitungsstücke ergäbe.",
                             "The wires overlap so often that tidying them would make more than %1 pieces.",
                             "Les fils se superposent si souvent que leur mise en ordre donnerait plus de %1 "
                             "morceaux.")
                             .arg(limit)
                             .toStdString()) {}

void WireNormaliser::SplitAt(int id, QPoint q) {
    // Thrown before anything is changed, so the indexes and the segments still agree. With a limit
    // of 2, two pieces are made and the third cut throws.
    if (created_.size() >= maxPieces_) throw TooManyPieces(maxPieces_);
    const QPoint oldEnd = segs_[size_t(id)].segment->EndPoint;
    const int cut = PointFor(q), far = PointFor(oldEnd);
    // Read before the move, because the new piece adds an unselected end to both points and would
    // hide which of them had none.
    const bool hadUnselected[2] = {!points_[size_t(cut)].unselected.empty(),
                                   !points_[size_t(far)].unselected.empty()};
    // The segment keeps its id and start and loses the far part: 0-20 cut at 8 becomes 0-8, and
    // 8-20 goes to the end of the list under a new id.
    const std::array<int, 2> before = BeginMove(id);
    TSegment& g = *segs_[size_t(id)].segment;
    if (g.IsVertical())
        g.EndPoint.setY(q.y());
    else
        g.EndPoint.setX(q.x());
    EndMove(id, before);

    auto piece = std::make_unique<TSegment>();
    piece->AfterConstruction();
    piece->StartPoint = q;
    piece->EndPoint = oldEnd;
    // The far end keeps its junction dot.
    piece->EndDot = g.EndDot;
    TSegment* n = piece.get();
    const bool selected = g.Selected;
    created_.push_back(std::move(piece));
    sheet_.InvalidateObject(*n);
    const int nid = Add(n);
    Push(id);
    Push(nid);

    // Only a selected segment can gain a partner it did not have: the new piece is unselected.
    // A point that has its first unselected end now pairs with the selected wires through it ...
    const auto push = [this](int j) { Push(j); };
    const int ends[2] = {cut, far};
    for (int e = 0; e < 2; ++e) {
        // If an unselected end was there already, the selected wires through the point had a
        // partner before this cut, so the new end gives them no new reason to be queued.
        if (hadUnselected[e]) continue;
        const Point& at = points_[size_t(ends[e])];
        for (int k = 0; k < 2; ++k)
            if (at.line[k] >= 0) lines_[size_t(at.line[k])].inside.ForEachSelected(at.place[k], push);
    }
    // ... and the piece of a selected wire, unselected, with the selected ends inside it.
    if (!selected) return;
    const auto [lo, hi] = Inside(segs_[size_t(nid)]);
    const Line& line = lines_[size_t(segs_[size_t(nid)].line)];
    // With kNone as the bound, each place inside the piece that holds a selected end is visited.
    line.selected.ForEachBelow(lo, hi, kNone, [&](size_t place) {
        for (int x : points_[size_t(line.pointAt[place])].selected) Push(x);
    });
}

// The order of the tests fixes which wire is cut first and where. With p 0-10 and t 5-15, p is cut
// at 5 into 0-5 and 5-10; later t, which has the new piece's end at 10 inside it, is cut at 10.
// The last branch relies on the caller passing a pair that LowestSplitPartner found.
void WireNormaliser::DoSplit(int pid, int tid) {
    const TSegment& p = *segs_[size_t(pid)].segment;
    const TSegment& t = *segs_[size_t(tid)].segment;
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
    BeginPass(Pass::Split);
    RunQueue([this](int id) { return LowestSplitPartner(id); }, &WireNormaliser::DoSplit);
}

// ---- dots and pins ----

void WireNormaliser::Dots() {
    // A lone end keeps the dot it has: counts of 3, 2 and 1 give a dot, no dot, and no change.
    auto dot = [](int count, bool current) { return count > 2 ? true : count == 2 ? false : current; };
    for (const Seg& g : segs_) {
        if (!g.alive) continue;
        TSegment& s = *g.segment;
        const bool start = dot(points_[size_t(g.start)].Count(), s.StartDot);
        const bool end = dot(points_[size_t(g.end)].Count(), s.EndDot);
        if (start == s.StartDot && end == s.EndDot) continue;
        s.StartDot = start;
        s.EndDot = end;
        sheet_.InvalidateObject(s);
    }
}

void WireNormaliser::MarkConnectedPins() {
    for (const Seg& g : segs_) {
        // The count includes the stub's own end, so connected means at least 2. A wire running
        // through the point has no end there and is not counted until Split has cut it.
        if (!g.alive || !g.segment->IsStub() || points_[size_t(g.start)].Count() <= 1) continue;
        TBauteilPin* pin = g.segment->StubPin();
        if (!pin || pin->Connected) continue;
        pin->Connected = true;
        sheet_.InvalidateObject(*g.segment->OwnerComponent);
    }
}

void WireNormaliser::UnmarkFreePins() {
    for (const Seg& g : segs_) {
        // The exact opposite of the test in MarkConnectedPins, so no stub qualifies for both.
        if (!g.alive || !g.segment->IsStub() || points_[size_t(g.start)].Count() >= 2) continue;
        TBauteilPin* pin = g.segment->StubPin();
        if (!pin || !pin->Connected) continue;
        pin->Connected = false;
        sheet_.InvalidateObject(*g.segment->OwnerComponent);
    }
}
