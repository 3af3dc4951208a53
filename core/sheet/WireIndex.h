#pragma once
// The working parts of the wire normaliser: a grid that finds the segments near a segment,
// and the normaliser itself, which merges, splits, sets junction dots and pin connections on
// a working list of segments. Pairs are taken in list order, the first pair of the list
// that qualifies first, exactly as a walk over all pairs that starts again after every change
// would take them; the grid only spares it the pairs that cannot qualify. So the same
// segment objects survive at the same places, which matters because the object list order
// is the file's byte order.
#include <QPoint>
#include <cstdint>
#include <memory>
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

// One run of the normaliser over a working list. Segments merged away stay on the sheet
// until the caller removes them (Removed); pieces split off are created here and handed to
// the caller to append (Created). Neither is looked at again by a later step of the run.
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

    // The working list as it stands.
    std::vector<TSegment*> List() const;
    std::vector<TSegment*>& Removed() { return removed_; }
    std::vector<std::unique_ptr<TSegment>>& Created() { return created_; }

private:
    static uint64_t PointKey(QPoint p) { return (uint64_t(uint32_t(p.x())) << 32) | uint32_t(p.y()); }
    int EndCount(QPoint p) const;
    void AddEnds(const TSegment& s);
    void RemoveEnds(const TSegment& s);
    int Add(TSegment* s);
    void Detach(int id);
    void Attach(int id);
    bool CanMerge(const TSegment& p, const TSegment& t) const;
    int FirstMergePartner(int id);
    int FirstSplitPartner(int id);
    void DoMerge(int p, int t);
    void DoSplit(int p, int t);
    // Cuts segment `id` at q; returns the id of the new piece.
    int SplitAt(int id, QPoint q);
    void PushNear(const SegmentBox& box);
    void Push(int id);

    TPlatine& sheet_;
    std::vector<TSegment*> segs_;
    std::vector<SegmentBox> boxes_;
    std::vector<char> alive_;
    std::vector<char> queued_;
    // Min-heap of ids that may have a partner later in the list.
    std::vector<int> heap_;
    SegmentGrid grid_;
    std::unordered_map<uint64_t, int> ends_;
    std::vector<TSegment*> removed_;
    std::vector<std::unique_ptr<TSegment>> created_;
};
