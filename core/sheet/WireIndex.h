#pragma once
// The working parts of the wire normaliser: a grid that finds the segments near a segment,
// and the normaliser itself, which merges, splits, sets junction dots and pin connections on
// a working list of segments. Pairs are taken in list order, the first pair of the list
// that qualifies first, exactly as a walk over all pairs that starts again after every change
// would take them; an index of the lines the wires lie on finds that pair without walking
// the others, so that many wires on one line cost about n log n. So the same segment objects
// survive at the same places, which matters because the object list order is the file's byte
// order.
#include <QPoint>
#include <array>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <vector>

class TPlatine;
class TSegment;

// The closed extent of a segment (both ends included).
struct SegmentBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    static SegmentBox Of(const TSegment& s);
    bool Meets(const SegmentBox& o) const { return x0 <= o.x1 && o.x0 <= x1 && y0 <= o.y1 && o.y0 <= y1; }
};

// An end of one equals an end of the other, or lies strictly inside the other.
bool SegmentsTouch(const TSegment& a, const TSegment& b);

// Square cells over the sheet; each id is listed in every cell its box meets, so two boxes
// that meet share a cell. Boxes over very many cells (only a damaged file has them) are kept
// in one list that every query looks at.
class SegmentGrid {
public:
    void Insert(int id, const SegmentBox& box);
    void Remove(int id, const SegmentBox& box);
    // Calls f(id) once for every id whose cells meet `box` (a superset of the boxes that meet it).
    template <class F>
    void ForEachNear(const SegmentBox& box, F&& f);

private:
    static constexpr int kShift = 7;  // 128 sheet units a cell
    static constexpr int64_t kMaxCells = 4096;
    static uint64_t Key(int cx, int cy) { return (uint64_t(uint32_t(cx)) << 32) | uint32_t(cy); }
    static int64_t CellCount(const SegmentBox& b) {
        return (int64_t(b.x1 >> kShift) - (b.x0 >> kShift) + 1) *
               (int64_t(b.y1 >> kShift) - (b.y0 >> kShift) + 1);
    }
    bool Mark(int id) {
        if (static_cast<size_t>(id) >= stamp_.size())
            stamp_.resize(static_cast<size_t>(id) + 1 + stamp_.size() / 2);
        if (stamp_[static_cast<size_t>(id)] == epoch_) return false;
        stamp_[static_cast<size_t>(id)] = epoch_;
        return true;
    }

    std::unordered_map<uint64_t, std::vector<int>> cells_;
    std::vector<int> wide_;
    std::vector<uint32_t> stamp_;
    uint32_t epoch_ = 0;
};

template <class F>
void SegmentGrid::ForEachNear(const SegmentBox& box, F&& f) {
    if (++epoch_ == 0) {
        std::fill(stamp_.begin(), stamp_.end(), 0);
        epoch_ = 1;
    }
    for (int id : wide_)
        if (Mark(id)) f(id);
    if (CellCount(box) > int64_t(cells_.size())) {
        for (auto& [key, ids] : cells_)
            for (int id : ids)
                if (Mark(id)) f(id);
        return;
    }
    for (int cx = box.x0 >> kShift; cx <= box.x1 >> kShift; ++cx)
        for (int cy = box.y0 >> kShift; cy <= box.y1 >> kShift; ++cy) {
            const auto it = cells_.find(Key(cx, cy));
            if (it == cells_.end()) continue;
            for (int id : it->second)
                if (Mark(id)) f(id);
        }
}

// The end points of a run and the lines the straight segments lie on. Each line keeps its
// points in order: trees over them answer "the lowest segment with an end strictly inside this
// stretch" and "the lowest segment running through this point", so that the lowest partner of
// a segment is found in logarithmic time however many wires lie on one line.
namespace wire_index {

constexpr int kNone = INT32_MAX;

// Minimum over a row of values with point updates, range minima and a walk over the places
// below a bound.
class MinTree {
public:
    void Reset(size_t n);
    void Set(size_t i, int value);
    // Minimum over [lo, hi).
    int Min(size_t lo, size_t hi) const;
    // Calls f(i) for every place in [lo, hi) whose value is below `bound`.
    template <class F>
    void ForEachBelow(size_t lo, size_t hi, int bound, F&& f) const;

private:
    template <class F>
    void Descend(size_t node, size_t nodeLo, size_t nodeHi, size_t lo, size_t hi, int bound, F& f) const;
    size_t size_ = 0;
    std::vector<int> tree_;
};

template <class F>
void MinTree::ForEachBelow(size_t lo, size_t hi, int bound, F&& f) const {
    if (lo < hi && size_ > 0) Descend(1, 0, size_, lo, hi, bound, f);
}

template <class F>
void MinTree::Descend(size_t node, size_t nodeLo, size_t nodeHi, size_t lo, size_t hi, int bound,
                      F& f) const {
    if (hi <= nodeLo || nodeHi <= lo || tree_[node] >= bound) return;
    if (nodeHi - nodeLo == 1) {
        f(nodeLo);
        return;
    }
    const size_t mid = (nodeLo + nodeHi) / 2;
    Descend(2 * node, nodeLo, mid, lo, hi, bound, f);
    Descend(2 * node + 1, mid, nodeHi, lo, hi, bound, f);
}

// Ascending segment ids without an allocation for the few that most points hold.
class IdList {
public:
    void insert(int id);
    void erase(int id);
    bool empty() const { return size_ == 0; }
    size_t size() const { return size_; }
    int front() const { return *begin(); }
    const int* begin() const { return size_ <= kLocal ? local_ : more_->data(); }
    const int* end() const { return begin() + size_; }

private:
    static constexpr uint32_t kLocal = 3;
    uint32_t size_ = 0;
    int local_[kLocal] = {};
    std::unique_ptr<std::vector<int>> more_;  // all of them once there are more than kLocal
};

// The segments of one line whose inside covers a point: each is kept in the nodes that make up
// the places strictly between its ends, with the version it had then. A segment that changes
// or goes takes a new version, and its entries, stale from then on, are dropped where they are
// met: a wire cut a thousand times costs no search through the others each time. Selected and
// unselected segments apart, as a selected segment pairs only with unselected ones.
class Stabbing {
public:
    // `versions` holds each segment's version and outlives this.
    void Reset(size_t n, const std::vector<uint32_t>* versions);
    // The places [lo, hi), with the segment's version now.
    void Insert(int id, bool selected, size_t lo, size_t hi);
    // The lowest segment over place i, of all or of the unselected only.
    int Lowest(size_t i, bool unselectedOnly) const;
    // Calls f(id) for the segments over place i: below `bound` (of all, or of the unselected
    // only), or every selected one.
    template <class F>
    void ForEachBelow(size_t i, int bound, bool unselectedOnly, F&& f) const;
    template <class F>
    void ForEachSelected(size_t i, F&& f) const;

private:
    struct Entry {
        int id;
        uint32_t version;
    };
    // Min-heaps by id; stale entries are taken off the top when it is asked for.
    struct Node {
        mutable std::vector<Entry> selected, unselected;
    };
    bool Live(const Entry& e) const { return (*versions_)[size_t(e.id)] == e.version; }
    int Top(std::vector<Entry>& heap) const;
    size_t size_ = 0;
    const std::vector<uint32_t>* versions_ = nullptr;
    // Made when a segment first covers the node: most nodes of a long line stay empty.
    std::vector<std::unique_ptr<Node>> nodes_;
};

template <class F>
void Stabbing::ForEachBelow(size_t i, int bound, bool unselectedOnly, F&& f) const {
    if (size_ == 0) return;
    for (size_t n = i + size_; n >= 1; n >>= 1) {
        const Node* node = nodes_[n].get();
        if (!node) continue;
        for (const Entry& e : node->unselected)
            if (e.id < bound && Live(e)) f(e.id);
        if (unselectedOnly) continue;
        for (const Entry& e : node->selected)
            if (e.id < bound && Live(e)) f(e.id);
    }
}

template <class F>
void Stabbing::ForEachSelected(size_t i, F&& f) const {
    if (size_ == 0) return;
    for (size_t n = i + size_; n >= 1; n >>= 1)
        if (const Node* node = nodes_[n].get())
            for (const Entry& e : node->selected)
                if (Live(e)) f(e.id);
}

}  // namespace wire_index

// One run of the normaliser over a working list. Segments merged away stay on the sheet
// until the caller removes them (Removed); pieces split off are created here and handed to
// the caller to append (Created). Neither is looked at again by a later step of the run.
//
// Each pass takes the pair the walk over all pairs would take: the lowest segment in list order
// that has a partner, with its lowest partner. A queue holds every segment that may have one;
// after each change the segments that may have gained one are queued again (see the passes).
class WireNormaliser {
public:
    WireNormaliser(TPlatine& sheet, const std::vector<TSegment*>& list);
    ~WireNormaliser();

    // Collinear pieces that meet where fewer than 3 ends meet become one.
    void Merge();
    // A segment with another's end strictly inside it is cut there.
    void Split();
    // Junction dots where more than 2 ends meet, none where exactly 2 meet.
    void Dots();
    // Pins whose stub another end reaches become connected.
    void MarkConnectedPins();
    // Pins whose stub no other end reaches become free.
    void UnmarkFreePins();

    // At most `count` pieces cut off in this run (a file's wires can be laid so that cutting
    // them makes about the square of their number): one more ends the run with TooManyPieces.
    void LimitPieces(size_t count) { maxPieces_ = count; }

    // The working list as it stands.
    std::vector<TSegment*> List() const;
    std::vector<TSegment*>& Removed() { return removed_; }
    std::vector<std::unique_ptr<TSegment>>& Created() { return created_; }

private:
    struct Line {
        bool vertical = false;
        std::vector<int> coords;   // along the line, ascending
        std::vector<int> pointAt;  // the point at each place
        // Per point, for the pass under way, the lowest segment of all, of the unselected and of
        // the selected (the last two only while the list holds a selected segment): merging,
        // of the line's wires that may merge through an end there (only where fewer than 3 ends
        // meet); cutting, of the segments with an end there.
        wire_index::MinTree all, unselected, selected;
        wire_index::Stabbing inside;
    };
    struct Point {
        QPoint at;
        int line[2] = {-1, -1};                   // the horizontal and the vertical line through it
        uint32_t place[2] = {0, 0};               // its place on each
        wire_index::IdList selected, unselected;  // the segments with an end here
        int Count() const { return static_cast<int>(selected.size() + unselected.size()); }
    };
    struct Seg {
        TSegment* segment = nullptr;
        int line = -1;             // -1: a pin stub or a slanted wire, which lie on no line of their own
        int start = -1, end = -1;  // points
        bool alive = true, selected = false, queued = false;
    };

    // The points of a segment's ends, each once (-1 for the second of a zero-length one).
    static std::array<int, 2> Ends(const Seg& s) { return {s.start, s.end == s.start ? -1 : s.end}; }
    static uint64_t PointKey(QPoint p) { return (uint64_t(uint32_t(p.x())) << 32) | uint32_t(p.y()); }
    static uint64_t LineKey(bool vertical, int at) { return (uint64_t(vertical) << 32) | uint32_t(at); }
    int PointFor(QPoint p);
    bool Valid(int a, int b) const { return !(segs_[size_t(a)].selected && segs_[size_t(b)].selected); }
    // Places on the segment's line strictly between its ends: [lo, hi).
    std::pair<size_t, size_t> Inside(const Seg& s) const;

    int Add(TSegment* s);
    void Attach(int id);
    void AttachInside(int id);
    void Detach(int id);
    // A change of a segment's ends: its points before are noted, only the points it leaves or
    // reaches are touched (a point where thousands of wires start keeps them all in place).
    std::array<int, 2> BeginMove(int id);
    void EndMove(int id, std::array<int, 2> before);
    void RefreshPoint(int point);
    void Push(int id);
    template <class Partner>
    void RunQueue(Partner&& lowestPartner, void (WireNormaliser::*act)(int, int));

    // ---- merge ----
    // Only wires on a line merge: never a pin stub or a slanted wire.
    static bool Mergeable(const Seg& s) { return s.line >= 0; }
    int LowestMergePartner(int id) const;
    void ForEachMergePartnerBelow(int id, int bound, const std::function<void(int)>& f) const;
    void DoMerge(int p, int t);
    // ---- split ----
    int LowestSplitPartner(int id) const;
    void DoSplit(int p, int t);
    void SplitAt(int id, QPoint q);

    TPlatine& sheet_;
    std::vector<Seg> segs_;
    std::vector<uint32_t> versions_;  // of each segment, for the lines' stale entries
    std::vector<Point> points_;
    std::vector<uint64_t> pointKeys_;  // the key of each point the run began with, ascending
    std::unordered_map<uint64_t, int> latePoints_;
    std::vector<Line> lines_;
    std::unordered_map<uint64_t, int> lineIndex_;
    // Min-heap of the segments that may have a partner.
    std::vector<int> heap_;
    std::vector<TSegment*> removed_;
    std::vector<std::unique_ptr<TSegment>> created_;
    size_t maxPieces_ = SIZE_MAX;
    bool anySelected_ = false;
    // The pass under way keeps the trees of the lines as it asks them; each pass builds its
    // own when it begins.
    enum class Pass { None, Merge, Split } pass_ = Pass::None;
    void BeginPass(Pass pass);
};

// Tidying a sheet read would cut its wires into more pieces than its limit allows.
class TooManyPieces : public std::runtime_error {
public:
    explicit TooManyPieces(size_t limit);
};
