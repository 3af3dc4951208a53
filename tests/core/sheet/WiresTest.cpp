// The sheet's wire operations: drawing wires, the normal form after edits, pin stubs and
// Connected flags, and the indexed normaliser against the plain pair walk.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <random>
#include <tuple>
#include <vector>

#include "core/model/Segment.h"
#include "core/model/TestComponents.h"
#include "core/model/Text.h"
#include "core/sheet/ClassRegistry.h"
#include "core/sheet/Platine.h"
#include "core/sheet/ProbeComponent.h"
#include "core/sheet/WireIndex.h"
#include "core/sheet/WireOracle.h"
#include "core/stream/ValueStream.h"
#include "platform/CloseBySignal.h"

namespace {

// A wire as the tests see it: ends and dots.
struct W {
    int sx, sy, ex, ey;
    bool startDot = false, endDot = false;
    bool operator==(const W&) const = default;
    friend std::ostream& operator<<(std::ostream& os, const W& w) {
        return os << "(" << w.sx << "," << w.sy << ")-(" << w.ex << "," << w.ey << ")"
                  << (w.startDot ? " dot" : "") << (w.endDot ? " enddot" : "");
    }
};

std::vector<W> Wires(const TPlatine& sheet) {
    std::vector<W> out;
    for (const auto& o : sheet.Objects())
        if (auto* s = dynamic_cast<const TSegment*>(o.get()); s && !s->IsStub())
            out.push_back({s->StartPoint.x(), s->StartPoint.y(), s->EndPoint.x(), s->EndPoint.y(),
                           s->StartDot, s->EndDot});
    return out;
}

std::vector<TSegment*> StubsOf(const TPlatine& sheet, const TIOBauteil& c) {
    std::vector<TSegment*> out;
    for (const auto& o : sheet.Objects())
        if (auto* s = dynamic_cast<TSegment*>(o.get()); s && s->OwnerComponent == &c) out.push_back(s);
    return out;
}

TSegment* WireAt(const TPlatine& sheet, QPoint start) {
    for (const auto& o : sheet.Objects())
        if (auto* s = dynamic_cast<TSegment*>(o.get()); s && !s->IsStub() && s->StartPoint == start) return s;
    return nullptr;
}

// A gate placed on the sheet as the editor places one: hooked, with its stubs, not selected.
TestGate* PlaceGate(TPlatine& sheet, QPoint at, int inputs, int outputs) {
    auto gate = MakeObject<TestGate>();
    gate->SetInputCount(inputs);
    gate->SetOutputCount(outputs);
    gate->MoveBy(at - QPoint(gate->X, gate->Y));
    auto* g = static_cast<TestGate*>(sheet.AppendObject(std::move(gate)));
    sheet.HookComponent(*g);
    sheet.AddPinStubs(*g);
    g->SetSelected(false);
    return g;
}

// Deleting the selection as the sheet's delete command does it.
void DeleteSelected(TPlatine& sheet) {
    sheet.DetachSelectedWires();
    std::vector<TBauteil*> gone;
    for (const auto& o : sheet.Objects())
        if (o->Selected) gone.push_back(o.get());
    for (TBauteil* o : gone) sheet.DestroyObject(o);
    sheet.NormalizeAllWires();
}

}  // namespace

// ---------------------------------------------------------------- drawing wires

struct WireEditCase {
    const char* name;
    std::vector<std::pair<QPoint, QPoint>> drawn;
    std::vector<W> expected;  // the wires in object order
};

TEST(WireEdits, DrawnWiresTakeTheNormalForm) {
    const WireEditCase cases[] = {
        {"end to end", {{{0, 0}, {100, 0}}, {{100, 0}, {200, 0}}}, {{0, 0, 200, 0}}},
        {"vertical, drawn upwards", {{{0, 100}, {0, 0}}, {{0, 200}, {0, 100}}}, {{0, 0, 0, 200}}},
        {"overlapping", {{{0, 0}, {100, 0}}, {{50, 0}, {150, 0}}}, {{0, 0, 150, 0}}},
        {"the same wire twice", {{{0, 0}, {100, 0}}, {{100, 0}, {0, 0}}}, {{0, 0, 100, 0}}},
        {"corner: two ends, no dot",
         {{{0, 0}, {100, 0}}, {{100, 0}, {100, 100}}},
         {{0, 0, 100, 0}, {100, 0, 100, 100}}},
        {"crossing without an end: no contact",
         {{{0, 0}, {200, 0}}, {{100, -100}, {100, 100}}},
         {{0, 0, 200, 0}, {100, -100, 100, 100}}},
        {"end inside a wire: split with a dot",
         {{{0, 0}, {200, 0}}, {{100, 0}, {100, 100}}},
         {{0, 0, 100, 0, false, true}, {100, 0, 100, 100, true, false}, {100, 0, 200, 0, true, false}}},
        {"three ends meet: collinear pieces stay apart",
         {{{0, 0}, {100, 0}}, {{100, 0}, {100, 100}}, {{100, 0}, {200, 0}}},
         {{0, 0, 100, 0, false, true}, {100, 0, 100, 100, true, false}, {100, 0, 200, 0, true, false}}},
        {"a piece of a junction extended keeps its dot",
         {{{0, 0}, {200, 0}}, {{100, 0}, {100, 100}}, {{200, 0}, {300, 0}}},
         {{0, 0, 100, 0, false, true}, {100, 0, 100, 100, true, false}, {100, 0, 300, 0, true, false}}},
        {"a wire cut next to a junction keeps the junction's dot",
         {{{0, 0}, {200, 0}}, {{200, 0}, {200, 100}}, {{200, 0}, {300, 0}}, {{100, 0}, {100, -100}}},
         {{0, 0, 100, 0, false, true},
          {200, 0, 200, 100, true, false},
          {200, 0, 300, 0, true, false},
          {100, -100, 100, 0, false, true},
          {100, 0, 200, 0, true, true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPlatine sheet;
        for (const auto& [a, b] : c.drawn) sheet.AddWire(a, b);
        EXPECT_EQ(Wires(sheet), c.expected);
        EXPECT_TRUE(sheet.WireList.empty());
    }
}

// A file holds wires as they were saved, in normal form or not; opening tidies the sheet it
// read, where every object stands selected, as a whole.
TEST(WireEdits, ASheetReadIsTidiedAsAWholeAndTidyingAgainChangesNothing) {
    ClassRegistry registry;
    registerCoreClasses(registry);
    const WireEditCase cases[] = {
        {"overlapping", {{{0, 0}, {100, 0}}, {{50, 0}, {150, 0}}}, {{0, 0, 150, 0}}},
        {"end to end", {{{0, 0}, {100, 0}}, {{100, 0}, {200, 0}}}, {{0, 0, 200, 0}}},
        {"end inside a wire: split with a dot",
         {{{0, 0}, {200, 0}}, {{100, 0}, {100, 100}}},
         {{0, 0, 100, 0, false, true}, {100, 0, 100, 100, true, false}, {100, 0, 200, 0, true, false}}},
        {"crossing without an end: no contact",
         {{{0, 0}, {200, 0}}, {{100, -100}, {100, 100}}},
         {{0, 0, 200, 0}, {100, -100, 100, 100}}},
        // The editor draws no slanted wire: one in a file is left as it stands.
        {"a slanted wire is not cut where another ends beside it",
         {{{840, 3040}, {2160, 5520}}, {{1360, 3040}, {1360, 3200}}},
         {{840, 3040, 2160, 5520}, {1360, 3040, 1360, 3200}}},
        {"slanted wires meeting end to end stay two",
         {{{0, 0}, {100, 100}}, {{100, 100}, {200, 300}}},
         {{0, 0, 100, 100}, {100, 100, 200, 300}}},
        {"a slanted wire ending inside a wire cuts it there",
         {{{0, 0}, {100, 100}}, {{50, 100}, {200, 100}}},
         {{0, 0, 100, 100, false, true},
          {50, 100, 100, 100, false, true},
          {100, 100, 200, 100, true, false}}},
        {"a wire stored twice between two corners is kept once, without dots",
         {{{0, -100}, {0, 0}}, {{0, 0}, {100, 0}}, {{100, 0}, {0, 0}}, {{100, 0}, {100, 100}}},
         {{0, -100, 0, 0}, {0, 0, 100, 0}, {100, 0, 100, 100}}},
        {"a wire stored three times is kept once",
         {{{0, 0}, {100, 0}}, {{0, 0}, {100, 0}}, {{0, 0}, {100, 0}}},
         {{0, 0, 100, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPlatine saved;
        // As a file holds them: appended as they stand, not tidied.
        for (const auto& [a, b] : c.drawn) CircuitBuilder::Wire(saved, a, b);
        ValueWriter w(StreamKind::Memory);
        saved.WriteSheet(w, false);
        TPlatine sheet;
        sheet.Registry = &registry;
        ValueReader r(w.Data(), StreamKind::Memory, kFormatVersion);
        sheet.ReadSheet(r);
        sheet.NormalizeReadSheet();
        EXPECT_EQ(Wires(sheet), c.expected);
        EXPECT_EQ(sheet.SelectedCount(), 0);
        sheet.NormalizeAllWires();
        EXPECT_EQ(Wires(sheet), c.expected) << "tidied again";
    }
}

TEST(WireEdits, SlantedWiresAreCountedOnEverySheet) {
    TPlatine sheet;
    CircuitBuilder::Wire(sheet, {0, 0}, {100, 100});
    CircuitBuilder::Wire(sheet, {0, 0}, {100, 0});
    const CircuitBuilder::Macro macro = CircuitBuilder::AddMacro(sheet, 2, {400, 400});
    CircuitBuilder::Wire(*macro.Inner, {0, 0}, {-100, 300});
    CircuitBuilder::Wire(*macro.Inner, {0, 0}, {0, 300});
    EXPECT_EQ(sheet.SlantedWireCount(), 2);
    EXPECT_EQ(macro.Inner->SlantedWireCount(), 1);
}

// A project read in the window gives way to a close by signal, also while its wires are
// tidied, however many there are.
TEST(WireEdits, TidyingAReadSheetGivesWayToAClose) {
    TPlatine sheet;
    for (int i = 0; i < 3000; ++i) CircuitBuilder::Wire(sheet, {10 * i, 0}, {10 * i + 100 + i * 37 % 71, 0});
    {
        const GiveWayToClose scope;
        NoteCloseSignal();
        EXPECT_THROW(sheet.NormalizeReadSheet(), ReadGaveWay);
    }
    EndClosingBySignal();
    EXPECT_TRUE(sheet.WireList.empty());
    // Outside a read nothing gives way.
    NoteCloseSignal();
    sheet.NormalizeReadSheet();
    EndClosingBySignal();
    EXPECT_EQ(Wires(sheet).size(), 1u);
}

// Wires laid so that nothing merges and each is cut at a thousand ends would make about the
// square of their number in pieces: the tidying of a read gives up with an error instead of
// taking the memory, and leaves no working list behind.
TEST(WireEdits, TidyingAReadSheetMakesABoundedNumberOfPieces) {
    TPlatine sheet;
    constexpr int n = 1000, length = 10000;
    for (int i = 0; i < n; ++i) CircuitBuilder::Wire(sheet, {10 * i, 0}, {10 * i + length, 0});
    // Two wires across at every end: three ends meet at each, so none merges.
    for (int x = 0; x <= 10 * n + length; x += 10) {
        CircuitBuilder::Wire(sheet, {x, -100}, {x, 0});
        CircuitBuilder::Wire(sheet, {x, 0}, {x, 100});
    }
    EXPECT_THROW(sheet.NormalizeReadSheet(), TooManyPieces);
    EXPECT_TRUE(sheet.WireList.empty());
}

TEST(WireEdits, AddWireReportsTheNewWireUnlessItMergedAway) {
    TPlatine sheet;
    TSegment* first = sheet.AddWire({0, 0}, {100, 0});
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(sheet.LastSegment, first);
    EXPECT_EQ(first->StartPoint, QPoint(0, 0));
    // Merged into the first wire, the new one is gone.
    EXPECT_EQ(sheet.AddWire({200, 0}, {100, 0}), nullptr);
    EXPECT_EQ(sheet.LastSegment, nullptr);
    EXPECT_EQ(first->EndPoint, QPoint(200, 0));
}

TEST(WireEdits, DeletingTheBranchOfATMergesAndRemovesTheDot) {
    TPlatine sheet;
    sheet.AddWire({0, 0}, {200, 0});
    sheet.AddWire({100, 0}, {100, 100});
    WireAt(sheet, {100, 0})->SetSelected(true);
    DeleteSelected(sheet);
    EXPECT_EQ(Wires(sheet), (std::vector<W>{{0, 0, 200, 0}}));
}

TEST(WireEdits, MovedWireIsJoinedWhereItLands) {
    TPlatine sheet;
    sheet.AddWire({0, 0}, {200, 0});
    sheet.AddWire({100, 0}, {100, 100});
    TSegment* branch = WireAt(sheet, {100, 0});
    branch->SetSelected(true);
    // A drag: the wires left behind are repaired, the selection moves, the wires it lands on
    // are joined.
    sheet.DetachSelectedWires();
    EXPECT_EQ(Wires(sheet), (std::vector<W>{{0, 0, 200, 0}, {100, 0, 100, 100}}));
    branch->MoveBy({40, 0});
    sheet.NormalizeSelectedWires();
    EXPECT_EQ(Wires(sheet), (std::vector<W>{{0, 0, 140, 0, false, true},
                                            {140, 0, 140, 100, true, false},
                                            {140, 0, 200, 0, true, false}}));
}

TEST(WireEdits, DeleteEmptyWiresKeepsStubs) {
    TPlatine sheet;
    TestGate* gate = PlaceGate(sheet, {300, 300}, 1, 1);
    auto empty = MakeObject<TSegment>();
    empty->StartPoint = empty->EndPoint = QPoint(40, 40);
    sheet.LastSegment = static_cast<TSegment*>(sheet.AppendObject(std::move(empty)));
    sheet.AddWire({0, 0}, {100, 0});
    sheet.DeleteEmptyWires();
    EXPECT_EQ(Wires(sheet), (std::vector<W>{{0, 0, 100, 0}}));
    EXPECT_EQ(StubsOf(sheet, *gate).size(), 2u);
}

// ---------------------------------------------------------------- pins

TEST(WirePins, ConnectedFollowsTheWiresOnTheStub) {
    TPlatine sheet;
    TestGate* gate = PlaceGate(sheet, {300, 300}, 2, 1);
    ASSERT_EQ(QPoint(gate->Inputs[0].X, gate->Inputs[0].Y), QPoint(260, 340));
    ASSERT_EQ(QPoint(gate->Outputs[0].X, gate->Outputs[0].Y), QPoint(440, 360));

    sheet.AddWire({100, 340}, {260, 340});
    EXPECT_TRUE(gate->Inputs[0].Connected);
    EXPECT_FALSE(gate->Inputs[1].Connected);
    EXPECT_FALSE(gate->Outputs[0].Connected);

    // A wire running across a pin's connection point is cut there and connects it.
    sheet.AddWire({440, 200}, {440, 500});
    EXPECT_TRUE(gate->Outputs[0].Connected);
    EXPECT_EQ(Wires(sheet), (std::vector<W>{{100, 340, 260, 340},
                                            {440, 200, 440, 360, false, true},
                                            {440, 360, 440, 500, true, false}}));

    WireAt(sheet, {100, 340})->SetSelected(true);
    DeleteSelected(sheet);
    EXPECT_FALSE(gate->Inputs[0].Connected);
    EXPECT_TRUE(gate->Outputs[0].Connected);
}

TEST(WirePins, StubsFollowTheComponentsSelection) {
    TPlatine sheet;
    TestGate* gate = PlaceGate(sheet, {300, 300}, 2, 1);
    const auto stubs = StubsOf(sheet, *gate);
    ASSERT_EQ(stubs.size(), 3u);
    for (size_t i = 0; i < stubs.size(); ++i) {
        const bool input = i < 2;
        const TBauteilPin& pin = input ? gate->Inputs[i] : gate->Outputs[i - 2];
        EXPECT_EQ(pin.Stub, stubs[i]);
        EXPECT_EQ(stubs[i]->StartPoint, QPoint(pin.X, pin.Y));
        EXPECT_EQ(stubs[i]->EndPoint, stubs[i]->StartPoint);
        EXPECT_EQ(stubs[i]->StubIsInput, input);
        EXPECT_FALSE(stubs[i]->Selected);
    }
    gate->SetSelected(true);
    for (TSegment* s : stubs) EXPECT_TRUE(s->Selected);
}

TEST(WirePins, PinCountChangeRenewsStubsAndConnections) {
    TPlatine sheet;
    TestGate* gate = PlaceGate(sheet, {300, 300}, 2, 1);
    sheet.AddWire({100, 340}, {260, 340});
    sheet.AddWire({100, 380}, {260, 380});
    sheet.AddWire({440, 360}, {600, 360});
    gate->SetSelected(true);  // the property dialog works on the selected component

    auto check = [&](std::vector<bool> inputsConnected, bool outputConnected) {
        const auto stubs = StubsOf(sheet, *gate);
        ASSERT_EQ(stubs.size(), gate->Inputs.size() + gate->Outputs.size());
        for (auto* pins : {&gate->Inputs, &gate->Outputs})
            for (size_t i = 0; i < pins->size(); ++i) {
                const TBauteilPin& pin = (*pins)[i];
                ASSERT_NE(pin.Stub, nullptr);
                EXPECT_EQ(pin.Stub->StartPoint, QPoint(pin.X, pin.Y));
                EXPECT_EQ(pin.Stub->StubPinIndex, static_cast<int>(i));
                EXPECT_EQ(pin.Stub->StubPin(), &pin);
            }
        std::vector<bool> connected;
        for (const TBauteilPin& p : gate->Inputs) connected.push_back(p.Connected);
        EXPECT_EQ(connected, inputsConnected);
        EXPECT_EQ(gate->Outputs[0].Connected, outputConnected);
    };

    // Three inputs: the first two keep their places, the output moves off its wire.
    gate->SetInputCount(3);
    check({true, true, false}, false);
    EXPECT_EQ(gate->Outputs[0].Y, 380);
    // One input: the second wire now ends in the open.
    gate->SetInputCount(1);
    check({true}, false);
    EXPECT_EQ(Wires(sheet).size(), 3u);
}

// ---------------------------------------------------------------- selection queries

TEST(SheetSelection, WireSegmentsDoNotCount) {
    TPlatine sheet;
    TestGate* gate = PlaceGate(sheet, {300, 300}, 2, 1);
    auto* label = sheet.AppendObject(MakeObject<TText>());
    TSegment* wire = sheet.AddWire({0, 0}, {100, 0});
    EXPECT_EQ(sheet.SelectedCount(), 0);
    EXPECT_EQ(sheet.SingleSelected(), nullptr);

    gate->SetSelected(true);
    wire->SetSelected(true);
    EXPECT_EQ(sheet.SelectedCount(), 1);
    EXPECT_EQ(sheet.SingleSelected(), gate);

    label->SetSelected(true);
    EXPECT_EQ(sheet.SelectedCount(), 2);
    EXPECT_EQ(sheet.SingleSelected(), nullptr);
}

// ---------------------------------------------------------------- against the pair walk

namespace {

// Everything the normal form decides, object by object. Segments carry a tag in NetNumber
// (unused while editing), so that the same objects must be at the same places.
using Row = std::tuple<int, int, int, int, int, bool, bool, bool, int, bool, int, std::vector<bool>>;

std::vector<Row> Snapshot(const TPlatine& sheet) {
    std::vector<Row> rows;
    for (const auto& o : sheet.Objects()) {
        if (auto* s = dynamic_cast<const TSegment*>(o.get())) {
            rows.emplace_back(s->NetNumber, s->StartPoint.x(), s->StartPoint.y(), s->EndPoint.x(),
                              s->EndPoint.y(), s->StartDot, s->EndDot, s->Selected,
                              s->OwnerComponent ? sheet.IndexOf(s->OwnerComponent) : -1, s->StubIsInput,
                              s->StubPinIndex, std::vector<bool>{});
        } else if (auto* c = dynamic_cast<const TIOBauteil*>(o.get())) {
            std::vector<bool> connected;
            for (auto* pins : {&c->Inputs, &c->Outputs})
                for (const TBauteilPin& p : *pins) connected.push_back(p.Connected);
            rows.emplace_back(-1, c->X, c->Y, 0, 0, false, false, c->Selected, -1, false, 0, connected);
        }
    }
    return rows;
}

// A generated sheet: gates on a small area, wires between random points, from pin points,
// ending inside other wires and running along them.
class WiringGenerator {
public:
    explicit WiringGenerator(uint32_t seed) : rnd_(seed) {}

    int Grid(int lo, int hi) { return 20 * std::uniform_int_distribution<int>(lo / 20, hi / 20)(rnd_); }
    int Pick(size_t n) { return std::uniform_int_distribution<int>(0, static_cast<int>(n) - 1)(rnd_); }
    bool Chance(int percent) { return std::uniform_int_distribution<int>(0, 99)(rnd_) < percent; }

    void PlaceGates(TPlatine& sheet, int count) {
        for (int i = 0; i < count; ++i)
            PlaceGate(sheet, {Grid(0, 1000), Grid(0, 1000)}, 1 + Pick(3), 1 + Pick(2));
    }

    // The next wire to draw on a sheet in its present state.
    std::pair<QPoint, QPoint> NextWire(const TPlatine& sheet) {
        std::vector<const TSegment*> segments, wires;
        for (const auto& o : sheet.Objects())
            if (auto* s = dynamic_cast<const TSegment*>(o.get())) {
                segments.push_back(s);
                if (!s->IsStub()) wires.push_back(s);
            }
        const int kind = Pick(10);
        QPoint a(Grid(0, 1200), Grid(0, 1200));
        if (kind < 3 && !segments.empty()) {
            a = segments[static_cast<size_t>(Pick(segments.size()))]->StartPoint;  // from a pin or an end
        } else if (kind < 7 && !wires.empty()) {
            // From a point on a wire: a T across it or a piece along it.
            const TSegment* w = wires[static_cast<size_t>(Pick(wires.size()))];
            const int len =
                std::max(w->EndPoint.x() - w->StartPoint.x(), w->EndPoint.y() - w->StartPoint.y());
            const int at = len > 0 ? 20 * Pick(static_cast<size_t>(len / 20 + 1)) : 0;
            a = w->StartPoint + (w->IsVertical() ? QPoint(0, at) : QPoint(at, 0));
            const bool along = Chance(50);
            const int d = (Chance(50) ? 1 : -1) * Grid(20, 300);
            if (along == w->IsVertical()) return {a, a + QPoint(0, d)};
            return {a, a + QPoint(d, 0)};
        }
        const int d = (Chance(50) ? 1 : -1) * Grid(20, 400);
        return {a, Chance(50) ? a + QPoint(d, 0) : a + QPoint(0, d)};
    }

    // Random selection of wires and gates (a gate's stubs go with it).
    void Select(TPlatine& sheet, int percent) {
        for (const auto& o : sheet.Objects()) {
            auto* s = dynamic_cast<TSegment*>(o.get());
            if (s && s->IsStub()) continue;
            o->SetSelected(Chance(percent));
        }
    }

private:
    std::mt19937 rnd_;
};

// Gives every untagged segment the next tag, in object order.
void Tag(TPlatine& sheet, int& next) {
    for (const auto& o : sheet.Objects())
        if (auto* s = dynamic_cast<TSegment*>(o.get()); s && s->NetNumber == 0) s->NetNumber = ++next;
}

// Two equal sheets, one edited by the sheet's operations, the other by the pair walk.
struct SheetPair {
    TPlatine fast, plain;
    int fastTags = 0, plainTags = 0;

    void Build(uint32_t seed, int gates, int rawWires) {
        for (TPlatine* sheet : {&fast, &plain}) {
            WiringGenerator gen(seed);
            gen.PlaceGates(*sheet, gates);
            // Wires as a file might hold them: not yet in normal form, dots as they come.
            for (int i = 0; i < rawWires; ++i) {
                auto [a, b] = gen.NextWire(*sheet);
                auto w = MakeObject<TSegment>();
                w->StartPoint = a;
                w->EndPoint = b;
                w->Normalize();
                w->StartDot = gen.Chance(20);
                w->EndDot = gen.Chance(20);
                sheet->AppendObject(std::move(w));
            }
        }
        Retag();
    }
    void Retag() {
        Tag(fast, fastTags);
        Tag(plain, plainTags);
    }
    void MoveSelection(QPoint delta) {
        for (TPlatine* sheet : {&fast, &plain})
            for (const auto& o : sheet->Objects())
                if (o->Selected) o->MoveBy(delta);
    }
    void SelectLike(const TPlatine& from) {
        for (size_t i = 0; i < from.Objects().size(); ++i)
            plain.Objects()[i]->Selected = from.Objects()[i]->Selected;
    }
};

// Both sheets tidied as a whole alike; tidying the sheet's own way again changes nothing.
void ExpectTidiedAlikeAndStable(SheetPair& s) {
    s.fast.NormalizeAllWires();
    wire_oracle::NormalizeAllWires(s.plain);
    s.Retag();
    const std::vector<Row> once = Snapshot(s.fast);
    ASSERT_EQ(once, Snapshot(s.plain));
    s.fast.NormalizeAllWires();
    s.Retag();
    ASSERT_EQ(Snapshot(s.fast), once) << "tidied again";
}

}  // namespace

TEST(WireNormaliser, NormalizeAllMatchesThePairWalkAndAgainChangesNothing) {
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        SheetPair s;
        s.Build(seed, 25, 250);
        ASSERT_NO_FATAL_FAILURE(ExpectTidiedAlikeAndStable(s));
    }
}

TEST(WireNormaliser, EditSequencesMatchThePairWalk) {
    for (uint32_t seed = 100; seed < 112; ++seed) {
        SCOPED_TRACE(seed);
        SheetPair s;
        s.Build(seed, 15, 0);
        WiringGenerator gen(seed * 7 + 1);
        for (int round = 0; round < 12; ++round) {
            SCOPED_TRACE(round);
            // Draw wires.
            for (int i = 0; i < 8; ++i) {
                const auto [a, b] = gen.NextWire(s.fast);
                TSegment* f = s.fast.AddWire(a, b);
                TSegment* p = wire_oracle::AddWire(s.plain, a, b);
                ASSERT_EQ(f == nullptr, p == nullptr);
                ASSERT_EQ(s.fast.IndexOf(f), s.plain.IndexOf(p));
                s.Retag();
            }
            ASSERT_EQ(Snapshot(s.fast), Snapshot(s.plain));

            // Drag a selection: repair behind it, move, join where it lands.
            gen.Select(s.fast, 15);
            s.SelectLike(s.fast);
            s.fast.DetachSelectedWires();
            wire_oracle::DetachSelectedWires(s.plain);
            s.Retag();
            ASSERT_EQ(Snapshot(s.fast), Snapshot(s.plain));
            s.MoveSelection({gen.Grid(-200, 200), gen.Grid(-200, 200)});
            s.fast.NormalizeSelectedWires();
            wire_oracle::NormalizeSelectedWires(s.plain);
            s.Retag();
            ASSERT_EQ(Snapshot(s.fast), Snapshot(s.plain));

            // Delete a selection now and then.
            if (round % 4 == 3) {
                gen.Select(s.fast, 10);
                s.SelectLike(s.fast);
                s.fast.DetachSelectedWires();
                wire_oracle::DetachSelectedWires(s.plain);
                for (TPlatine* sheet : {&s.fast, &s.plain}) {
                    std::vector<TBauteil*> gone;
                    for (const auto& o : sheet->Objects())
                        if (o->Selected) gone.push_back(o.get());
                    for (TBauteil* o : gone) sheet->DestroyObject(o);
                }
                s.fast.NormalizeAllWires();
                wire_oracle::NormalizeAllWires(s.plain);
                s.Retag();
                ASSERT_EQ(Snapshot(s.fast), Snapshot(s.plain));
            }
            s.fast.SelectAll(false);
            s.plain.SelectAll(false);
        }
    }
}

namespace {

// Wires appended to both sheets of a pair as a file holds them, each tagged.
struct LineCase {
    const char* name;
    std::function<void(TPlatine&, int n)> build;
    // Every third wire selected: pairs of two selected wires are left alone.
    bool selectSome = false;
};

void Raw(TPlatine& sheet, QPoint a, QPoint b) {
    CircuitBuilder::Wire(sheet, a, b);
}

}  // namespace

// Many wires on one line, as a damaged or hand-made file may hold them: the sheet's tidying
// gives what the walk over all pairs gives, and drawing a wire along the whole line afterwards
// too.
TEST(WireNormaliser, ManyWiresOnOneLineMatchThePairWalk) {
    const LineCase cases[] = {
        {"overlapping",
         [](TPlatine& s, int n) {
             for (int i = 0; i < n; ++i) Raw(s, {10 * i, 0}, {10 * i + 100 + i * 37 % 71, 0});
         }},
        {"overlapping, vertical, stored bottom up",
         [](TPlatine& s, int n) {
             for (int i = 0; i < n; ++i) Raw(s, {0, 10 * i + 100 + i * 37 % 71}, {0, 10 * i});
         }},
        {"overlapping from one start",
         [](TPlatine& s, int n) {
             for (int i = 0; i < n; ++i) Raw(s, {0, 0}, {100 + i * 37 % 71, 0});
         }},
        {"overlapping, three of each: nothing merges, every wire is cut at every end",
         [](TPlatine& s, int n) {
             for (int i = 0; i < n / 3; ++i)
                 for (int k = 0; k < 3; ++k) Raw(s, {20 * i, 0}, {20 * i + 200, 0});
         }},
        {"duplicates",
         [](TPlatine& s, int n) {
             for (int i = 0; i < n; ++i) Raw(s, {0, 0}, {100, 0});
         }},
        {"duplicates between two corners",
         [](TPlatine& s, int n) {
             Raw(s, {0, -100}, {0, 0});
             for (int i = 0; i < n; ++i) Raw(s, {0, 0}, {100, 0});
             Raw(s, {100, 0}, {100, 100});
         }},
        {"end to end",
         [](TPlatine& s, int n) {
             for (int i = 0; i < n; ++i) Raw(s, {100 * i, 0}, {100 * i + 100, 0});
         }},
        {"end to end, the last first",
         [](TPlatine& s, int n) {
             for (int i = n - 1; i >= 0; --i) Raw(s, {100 * i, 0}, {100 * i + 100, 0});
         }},
        {"nested",
         [](TPlatine& s, int n) {
             for (int i = 1; i <= n; ++i) Raw(s, {-10 * i, 0}, {10 * i, 0});
         }},
        {"wires ending on it from both sides",
         [](TPlatine& s, int n) {
             for (int i = 0; i < n; ++i) {
                 Raw(s, {10 * i, 0}, {10 * i + 120, 0});
                 Raw(s, {15 * i, i % 2 ? 0 : -50}, {15 * i, i % 2 ? 50 : 0});
             }
         }},
        {"pieces of no length on it",
         [](TPlatine& s, int n) {
             for (int i = 0; i < n; ++i) {
                 Raw(s, {10 * i, 0}, {10 * i + 100 + i * 37 % 71, 0});
                 if (i % 4 == 0) Raw(s, {10 * i + 5, 0}, {10 * i + 5, 0});
             }
         }},
        {"overlapping, some selected",
         [](TPlatine& s, int n) {
             for (int i = 0; i < n; ++i) Raw(s, {10 * i, 0}, {10 * i + 100 + i * 37 % 71, 0});
         },
         true},
        {"overlapping from one start, some selected",
         [](TPlatine& s, int n) {
             for (int i = 0; i < n; ++i) Raw(s, {0, 0}, {100 + i * 37 % 71, 0});
         },
         true},
        {"three of each, some selected",
         [](TPlatine& s, int n) {
             for (int i = 0; i < n / 3; ++i)
                 for (int k = 0; k < 3; ++k) Raw(s, {20 * i, 0}, {20 * i + 200, 0});
         },
         true},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        SheetPair s;
        for (TPlatine* sheet : {&s.fast, &s.plain}) {
            c.build(*sheet, 36);
            int i = 0;
            for (const auto& o : sheet->Objects()) o->Selected = c.selectSome && i++ % 3 == 0;
        }
        s.Retag();
        ASSERT_NO_FATAL_FAILURE(ExpectTidiedAlikeAndStable(s));

        const QPoint a(-30, 0), b(700, 0);
        s.fast.AddWire(a, b);
        wire_oracle::AddWire(s.plain, a, b);
        s.Retag();
        ASSERT_EQ(Snapshot(s.fast), Snapshot(s.plain)) << "a wire drawn along the line";
    }
}

// Few lines crowded with wires and pins, with selections that move: each edit of the sheet
// leaves what the walk over all pairs leaves.
TEST(WireNormaliser, CrowdedLinesWithSelectionsMatchThePairWalk) {
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        SheetPair s;
        std::mt19937 rnd(seed);
        auto pick = [&rnd](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rnd); };
        // The rows and columns everything lies on.
        const int rows[] = {0, 40, 100}, columns[] = {0, 60, 140};
        std::vector<std::pair<QPoint, QPoint>> wires;
        for (int i = 0; i < 45; ++i) {
            // Some of no length, some stored the other way round.
            const int a = 10 * pick(-4, 20), b = a + 10 * pick(0, 12);
            const bool along = pick(0, 1) == 1;
            const int at = along ? rows[pick(0, 2)] : columns[pick(0, 2)];
            QPoint from = along ? QPoint(a, at) : QPoint(at, a), to = along ? QPoint(b, at) : QPoint(at, b);
            if (pick(0, 3) == 0) std::swap(from, to);
            wires.push_back({from, to});
        }
        for (TPlatine* sheet : {&s.fast, &s.plain}) {
            for (int g = 0; g < 3; ++g) PlaceGate(*sheet, {20 * g, 20 * g}, 2, 1);
            for (const auto& [a, b] : wires) Raw(*sheet, a, b);
        }
        s.Retag();
        s.fast.NormalizeAllWires();
        wire_oracle::NormalizeAllWires(s.plain);
        s.Retag();
        ASSERT_EQ(Snapshot(s.fast), Snapshot(s.plain)) << "tidied";

        WiringGenerator gen(seed);
        for (int round = 0; round < 4; ++round) {
            SCOPED_TRACE(round);
            gen.Select(s.fast, 30);
            s.SelectLike(s.fast);
            s.fast.DetachSelectedWires();
            wire_oracle::DetachSelectedWires(s.plain);
            s.Retag();
            ASSERT_EQ(Snapshot(s.fast), Snapshot(s.plain)) << "detached";
            s.MoveSelection({10 * pick(-3, 3), 10 * pick(-3, 3)});
            s.fast.NormalizeSelectedWires();
            wire_oracle::NormalizeSelectedWires(s.plain);
            s.Retag();
            ASSERT_EQ(Snapshot(s.fast), Snapshot(s.plain)) << "joined where it landed";
            s.fast.NormalizeAllWires();
            wire_oracle::NormalizeAllWires(s.plain);
            s.Retag();
            ASSERT_EQ(Snapshot(s.fast), Snapshot(s.plain)) << "tidied with the selection";
            s.fast.SelectAll(false);
            s.plain.SelectAll(false);
            const QPoint from(10 * pick(-4, 20), rows[pick(0, 2)]);
            const QPoint to = from + QPoint(10 * pick(1, 12), 0);
            s.fast.AddWire(from, to);
            wire_oracle::AddWire(s.plain, from, to);
            s.Retag();
            ASSERT_EQ(Snapshot(s.fast), Snapshot(s.plain)) << "drawn";
        }
    }
}
