// The mouse editing of a sheet, driven headless in sheet units: wires from pin ends, moves
// with their refusals and stretched wires, bands, inversion, labels, double clicks, pasting
// and placing.
#include <gtest/gtest.h>

#include "core/model/Text.h"
#include "core/services/Globals.h"
#include "core/services/props/ScriptedHost.h"
#include "core/sheet/ClassRegistry.h"
#include "core/sheet/ProbeComponent.h"
#include "core/sheet/RecordingHost.h"
#include "core/sheet/SheetEditor.h"
#include "core/stream/ValueStream.h"

namespace {

using CB = CircuitBuilder;
constexpr auto L = Qt::LeftButton;
constexpr auto R = Qt::RightButton;
const Qt::KeyboardModifiers kNone = Qt::NoModifier;

// Everything a test needs around one sheet, with no window. The host comes before the sheet
// because the sheet is built on its address, and ed is bound to the editor inside the sheet, so
// both names reach the same state.
struct EditedSheet {
    RecordingHost host;
    TPlatine sheet{&host};
    ClassRegistry registry;
    QByteArray copyBuffer;
    SheetEditor& ed = sheet.Editor();

    // Pasting builds objects from the class names in the stream, so the registry has to know the
    // probe under the same "TProbe" that the copied records carry. CopySelection and Paste meet in
    // copyBuffer.
    EditedSheet() {
        registerCoreClasses(registry);
        registry.Register<Probe>(QStringLiteral("TProbe"));
        sheet.Registry = &registry;
        sheet.CopyBuffer = &copyBuffer;
        // One sheet unit per pixel keeps hit tests exact.
        sheet.SetZoom(15.875);
        // A large view keeps the window's edges out of the way. The scrolling tests shrink it to
        // 400 by 300 so that a mouse at x = 395 is close to the right edge.
        sheet.ViewSize = QSize(4000, 4000);
    }
    // Press and release at one point with no move in between, so anything that depends on a
    // preceding move has to be sent separately.
    void Click(Qt::MouseButton b, QPoint p, Qt::KeyboardModifiers k = Qt::NoModifier) {
        ed.MouseDown(b, k, p);
        ed.MouseUp(b, k, p);
    }
    // A left-button drag in two steps, by way of the midpoint, so a result that adds up step by
    // step is exercised too. The modifiers are held from press to release.
    void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers k = Qt::NoModifier) {
        ed.MouseDown(L, k, from);
        ed.MouseMove(k, (from + to) / 2);
        ed.MouseMove(k, to);
        ed.MouseUp(L, k, to);
    }
    // Drawn wires only, in the order of the sheet's object list. The stubs at component pins are
    // segments as well and would spoil the counts. The sheet keeps ownership, so the pointers last
    // only as long as the objects do.
    std::vector<TSegment*> Wires() const {
        std::vector<TSegment*> out;
        for (const auto& o : sheet.Objects())
            if (auto* s = dynamic_cast<TSegment*>(o.get()); s && !s->IsStub()) out.push_back(s);
        return out;
    }
};

// The outer end of a pin, where a wire connects. The spot that toggles inversion is a different
// one, at the edge of the body.
QPoint At(const TBauteilPin& p) {
    return QPoint(p.X, p.Y);
}
// A point to grab a component by, clear of its pins. It is worked out from the present position,
// so after a move it has to be asked for again.
QPoint Body(const TIOBauteil& c) {
    return c.BodyRect.center();
}

// ---------------------------------------------------------------- wires

TEST(SheetEditor, APressOnAPinEndStartsAWireThatConnectsWhereItIsClicked) {
    EditedSheet e;
    auto& a = CB::AddProbe(e.sheet, "A", {1000, 1000});
    auto& b = CB::AddProbe(e.sheet, "B", {2000, 1000});
    const QPoint from = At(a.Outputs[0]), to = At(b.Inputs[0]);

    // Four units right and three up of the pin is still a hit, and the wire nevertheless starts
    // exactly on the pin. The button is not released before the next press: the chain goes from
    // press to press.
    e.ed.MouseDown(L, kNone, from + QPoint(4, -3));
    EXPECT_EQ(e.sheet.EditMode, 2);
    EXPECT_EQ(e.host.Modes, std::vector<int>{2});
    EXPECT_FALSE(a.Selected) << "the press does not select the component";
    ASSERT_TRUE(e.ed.TempLine.has_value());
    EXPECT_EQ(e.ed.TempLine->Start, from);
    EXPECT_TRUE(e.sheet.Dragging);
    EXPECT_TRUE(e.host.Confined);

    // The free end follows axis-parallel and on the grid.
    e.ed.MouseMove(kNone, to + QPoint(-7, 30));
    // The mouse is 7 left of and 30 below the target. The piece runs mainly across, so its end
    // takes the snapped x, which is the pin's, and keeps the y of the start. The cross hair is not
    // bound to the axis and shows the snapped mouse point itself.
    EXPECT_EQ(e.ed.TempLine->End, QPoint(to.x(), from.y()));
    EXPECT_EQ(e.ed.CrossHair, e.sheet.SnapToGrid(to + QPoint(-7, 30)));
    EXPECT_EQ(e.host.Cursor, EditorCursor::None);
    // Three across and four down from the input still ends the wire on the pin, which is why both
    // pins report a connection.
    e.Click(L, to + QPoint(3, 4));
    ASSERT_EQ(e.Wires().size(), 1u);
    EXPECT_EQ(e.Wires()[0]->StartPoint, from);
    EXPECT_EQ(e.Wires()[0]->EndPoint, to);
    EXPECT_TRUE(a.Outputs[0].Connected);
    EXPECT_TRUE(b.Inputs[0].Connected);
    EXPECT_EQ(e.ed.DragAnchor, to) << "the chain continues from there";

    // A right click ends the chain, a second one leaves wire mode.
    e.Click(R, to + QPoint(200, 0));
    EXPECT_FALSE(e.sheet.Dragging);
    EXPECT_FALSE(e.ed.TempLine.has_value());
    EXPECT_EQ(e.sheet.EditMode, 2);
    e.Click(R, to + QPoint(200, 0));
    EXPECT_EQ(e.sheet.EditMode, 1);
    // Ending the chain and leaving the mode add no piece and take none away.
    EXPECT_EQ(e.Wires().size(), 1u);
}

TEST(SheetEditor, WireModeDrawsAChainOfAxisParallelPieces) {
    EditedSheet e;
    e.sheet.EditMode = 2;
    // The first click on an empty spot only sets the anchor, snapped from (1003, 1008) to (1000,
    // 1000).
    e.Click(L, {1003, 1008});
    e.Click(L, {1400, 1030});  // more across than down: horizontal
    e.Click(L, {1390, 1700});  // more down than across: vertical
    e.Click(L, {1400, 1700});  // the anchor itself: no piece
    // From (1000, 1000), 400 across beats 30 down, so the piece ends at (1400, 1000). From there
    // 700 down beats 10 across, giving (1400, 1700). The last click lands on that anchor, and a
    // piece without length is not added.
    ASSERT_EQ(e.Wires().size(), 2u);
    EXPECT_EQ(e.Wires()[0]->StartPoint, QPoint(1000, 1000));
    EXPECT_EQ(e.Wires()[0]->EndPoint, QPoint(1400, 1000));
    EXPECT_EQ(e.Wires()[1]->EndPoint, QPoint(1400, 1700));
}

// ---------------------------------------------------------------- moving

TEST(SheetEditor, AMoveThatWouldLeaveTheSheetMovesNothing) {
    // The probe starts at (x, 1000) and is dragged by the given offset; moves says whether the
    // sheet accepts it.
    struct Case {
        const char* name;
        int x;
        QPoint by;
        bool moves;
    };
    // A move is accepted or refused as a whole. From x = 100, going 200 left would end at -100,
    // and the probe stays at 100 instead of stopping at the edge. Placing a pasted part behaves
    // differently and does stop there.
    const Case cases[] = {
        {"inside", 1000, {200, 0}, true},
        {"beyond the right edge", 19900, {200, 0}, false},
        {"just to the right edge", 19800, {20, 0}, true},
        {"beyond the left edge", 100, {-200, 0}, false},
        {"beyond the top", 1000, {0, -2000}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditedSheet e;
        auto& p = CB::AddProbe(e.sheet, "P", {c.x, 1000});
        const QPoint start(p.X, p.Y);
        const QPoint grab = Body(p);
        e.Drag(grab, grab + c.by);
        // The press selects before any movement is judged, so a refused move still leaves the
        // probe selected.
        EXPECT_TRUE(p.Selected);
        // The offset is snapped, not the resulting position. On refusal the probe must be exactly
        // at its start, not at the halfway point the drag passed through.
        EXPECT_EQ(QPoint(p.X, p.Y), c.moves ? start + e.sheet.SnapToGrid(c.by) : start);
        EXPECT_FALSE(e.sheet.Dragging);
        EXPECT_FALSE(e.host.Confined);
    }
}

// Wires stay parallel to an axis. Moving B 40 to the right only lengthens the horizontal wire.
// Moving it 40 down as well would need a slanted one, so the wire keeps its old end and the pin
// loses its connection.
TEST(SheetEditor, AStraightMoveStretchesTheWireADiagonalOneLeavesItWhereThePinWas) {
    for (const bool diagonal : {false, true}) {
        SCOPED_TRACE(diagonal ? "diagonal" : "straight");
        EditedSheet e;
        auto& a = CB::AddProbe(e.sheet, "A", {1000, 1000});
        auto& b = CB::AddProbe(e.sheet, "B", {2000, 1000});
        e.sheet.AddWire(At(a.Outputs[0]), At(b.Inputs[0]));
        const QPoint oldPin = At(b.Inputs[0]);
        e.Drag(Body(b), Body(b) + QPoint(40, diagonal ? 40 : 0));
        const QPoint pin = At(b.Inputs[0]);
        // Makes sure the component really moved by the full offset; otherwise the checks on the
        // wire below would say nothing about stretching.
        ASSERT_EQ(pin, oldPin + QPoint(40, diagonal ? 40 : 0));
        ASSERT_EQ(e.Wires().size(), 1u);
        const TSegment& w = *e.Wires()[0];
        EXPECT_EQ(w.StartPoint, At(a.Outputs[0]));
        EXPECT_EQ(w.EndPoint, diagonal ? oldPin : pin);
        EXPECT_EQ(b.Inputs[0].Connected, !diagonal);
    }
}

TEST(SheetEditor, APressOnASelectedObjectDragsTheWholeSelection) {
    EditedSheet e;
    auto& a = CB::AddProbe(e.sheet, "A", {1000, 1000});
    auto& b = CB::AddProbe(e.sheet, "B", {2000, 1000});
    auto& c = CB::AddProbe(e.sheet, "C", {3000, 1000});
    e.Click(L, Body(a));
    // Shift adds B without dropping A.
    e.Click(L, Body(b), Qt::ShiftModifier);
    EXPECT_TRUE(a.Selected && b.Selected && !c.Selected);
    // B is already selected, so this press must not reduce the selection to B alone. Both go from
    // y = 1000 to 1400 while C stays.
    e.Drag(Body(b), Body(b) + QPoint(0, 400));
    EXPECT_EQ(a.Y, 1400);
    EXPECT_EQ(b.Y, 1400);
    EXPECT_EQ(c.Y, 1000);
    // Shift-click toggles; a plain click on an unselected object selects it alone.
    e.Click(L, Body(a), Qt::ShiftModifier);
    EXPECT_FALSE(a.Selected);
    e.Click(L, Body(c));
    EXPECT_TRUE(c.Selected && !b.Selected);
}

// ---------------------------------------------------------------- band, inversion, labels

TEST(SheetEditor, ARubberBandSelectsWhatItMeetsAndShiftKeepsTheSelection) {
    EditedSheet e;
    auto& a = CB::AddProbe(e.sheet, "A", {1000, 1000});
    auto& b = CB::AddProbe(e.sheet, "B", {2000, 1000});
    auto& c = CB::AddProbe(e.sheet, "C", {1000, 3000});
    // Selected beforehand so that the press on the empty sheet has something to deselect.
    c.SetSelected(true);

    e.ed.MouseDown(L, kNone, {500, 500});
    EXPECT_FALSE(c.Selected) << "a press beside everything deselects";
    e.ed.MouseMove(kNone, {2500, 1200});
    ASSERT_TRUE(e.ed.Selector.has_value());
    // Qt's two-point constructor takes both corners as part of the rectangle, so comparing corners
    // is exact here, whereas width() would give 2001.
    EXPECT_EQ(e.ed.Selector->Rect, QRect(QPoint(500, 500), QPoint(2500, 1200)));
    e.ed.MouseUp(L, kNone, {2500, 1200});
    EXPECT_FALSE(e.ed.Selector.has_value());
    // The band ends at y = 1200 and C sits at 3000, out of its reach.
    EXPECT_TRUE(a.Selected && b.Selected && !c.Selected);

    // This band is already 700 by 700, so Shift's squaring leaves it unchanged and only its other
    // effect, keeping A and B selected, is tested.
    e.Drag({500, 2500}, {1200, 3200}, Qt::ShiftModifier);
    EXPECT_TRUE(a.Selected && b.Selected && c.Selected);

    // Shift makes the band square, Ctrl centres it on the press.
    e.ed.MouseDown(L, kNone, {500, 500});
    e.ed.MouseMove(Qt::ShiftModifier, {700, 600});
    // The mouse went 200 across and 100 down. The longer side wins, so the square is 200 by 200
    // and ends at (700, 700).
    EXPECT_EQ(e.ed.Selector->Rect, QRect(QPoint(500, 500), QPoint(700, 700)));
    e.ed.MouseMove(Qt::ControlModifier, {700, 600});
    // With the press at (500, 500) as the centre, the same 200 and 100 also extend the other way,
    // to (300, 400). The modifier is read at each move, so the shape changes in the middle of a
    // drag.
    EXPECT_EQ(e.ed.Selector->Rect, QRect(QPoint(300, 400), QPoint(700, 600)));
    // The left button is still down: the right press alone cancels the band and asks the host for
    // the popup menu.
    e.ed.MouseDown(R, kNone, {700, 600});
    EXPECT_FALSE(e.ed.Selector.has_value()) << "a right click drops the band";
    EXPECT_EQ(e.host.Popups, 1);
}

TEST(SheetEditor, APressOnThePinSpotTogglesInversionAndTheCursorShowsWhatAPressWouldDo) {
    EditedSheet e;
    auto& p = CB::AddProbe(e.sheet, "P", {1000, 1000});
    // On the left edge of the body at the height of the input. The end of that pin is a separate
    // target with its own cursor, checked next.
    const QPoint spot(p.BodyRect.left(), p.Inputs[0].Y);
    e.ed.MouseMove(kNone, spot);
    EXPECT_EQ(e.host.Cursor, EditorCursor::PinRegion);
    e.ed.MouseMove(kNone, At(p.Inputs[0]));
    EXPECT_EQ(e.host.Cursor, EditorCursor::PinEnd);
    e.ed.MouseMove(kNone, {100, 100});
    EXPECT_EQ(e.host.Cursor, EditorCursor::Default);

    e.Click(L, spot);
    EXPECT_TRUE(p.Inputs[0].Inverted);
    // Inversion uses up the press, so the component is neither selected nor made ready to drag.
    EXPECT_FALSE(p.Selected);
    e.Click(L, spot);
    EXPECT_FALSE(p.Inputs[0].Inverted);
}

TEST(SheetEditor, TextModePlacesALabelOnTheGridAndReturnsToSelectMode) {
    ScriptedHost dialog;
    SetSharedPropertyDialog(&dialog);
    EditedSheet e;
    e.sheet.EditMode = 4;
    e.Click(L, {1009, 2031});
    ASSERT_EQ(e.sheet.ObjectCount(), 1);
    auto* label = dynamic_cast<TText*>(e.sheet.Objects()[0].get());
    ASSERT_NE(label, nullptr);
    // Each axis goes to the nearest grid point: 1009 down to 1000, 2031 up to 2040.
    EXPECT_EQ(QPoint(label->X, label->Y), QPoint(1000, 2040));
    EXPECT_TRUE(label->Selected);
    EXPECT_EQ(dialog.Showings, 1);
    EXPECT_EQ(e.sheet.EditMode, 1);
    // Only the editor's own return to select mode reaches the host. Assigning EditMode directly,
    // as the test did above, leaves no entry.
    EXPECT_EQ(e.host.Modes, std::vector<int>{1});

    // A right click in text mode only goes back to select mode.
    e.sheet.EditMode = 4;
    e.Click(R, {3000, 3000});
    EXPECT_EQ(e.sheet.EditMode, 1);
    EXPECT_EQ(e.sheet.ObjectCount(), 1);
    // The dialog pointer is shared by the whole program and this dialog lives on the test's stack,
    // so it is withdrawn before the object goes.
    SetSharedPropertyDialog(nullptr);
}

TEST(SheetEditor, ADoubleClickOpensThePropertiesAndSwallowsThePressThatFollows) {
    ScriptedHost dialog;
    SetSharedPropertyDialog(&dialog);
    EditedSheet e;
    TBauteil* label = e.sheet.AppendObject(MakeObject<TText>());
    label->X = label->Y = 1000;
    // Inside the label before and after the dialog measures it anew.
    const QPoint on(1015, 1005);
    // An ordinary click comes first, as it does when a user double-clicks.
    e.Click(L, on);
    e.ed.DblClick(on);
    EXPECT_EQ(dialog.Showings, 1);
    e.ed.MouseDown(L, kNone, on);
    EXPECT_FALSE(e.sheet.Dragging) << "the press after the double click is ignored";
    e.ed.MouseUp(L, kNone, on);
    // Only one press is swallowed. This second one starts a drag again, which shows that the state
    // does not stick.
    e.ed.MouseDown(L, kNone, on);
    EXPECT_TRUE(e.sheet.Dragging);
    SetSharedPropertyDialog(nullptr);
}

// ---------------------------------------------------------------- paste and place

TEST(SheetEditor, PastedObjectsFollowTheMouseUntilALeftClickDropsThemOrARightClickDeletesThem) {
    for (const auto button : {L, R}) {
        SCOPED_TRACE(button == L ? "left" : "right");
        EditedSheet e;
        auto& a = CB::AddProbe(e.sheet, "A", {1000, 1000});
        a.SetSelected(true);
        e.sheet.CopySelection();
        e.sheet.SelectAll(false);
        // Wire mode, not select mode, so that going back to the previous mode can be told from
        // simply going to mode 1.
        e.sheet.EditMode = 2;
        const int before = e.sheet.ObjectCount();

        e.sheet.Paste(e.copyBuffer, kFormatVersion);
        EXPECT_EQ(e.sheet.EditMode, 3);
        EXPECT_EQ(e.host.Cursor, EditorCursor::Place);
        EXPECT_TRUE(e.sheet.Dragging);
        // Whatever the probe adds to the object list, its copy adds again, so the count doubles
        // and the copies begin at index before.
        EXPECT_EQ(e.sheet.ObjectCount(), 2 * before);
        auto* pasted = dynamic_cast<Probe*>(e.sheet.Objects()[size_t(before)].get());
        ASSERT_NE(pasted, nullptr);
        // The original keeps number 1, so the copy is given the next one.
        EXPECT_EQ(pasted->Number, 2);
        EXPECT_FALSE(a.Selected);
        // Pasting again while placing does nothing.
        e.sheet.Paste(e.copyBuffer, kFormatVersion);
        EXPECT_EQ(e.sheet.ObjectCount(), 2 * before);

        const QPoint anchor = e.ed.DragAnchor;
        e.ed.MouseMove(kNone, anchor + QPoint(1009, 2008));
        // The offset (1009, 2008) snaps to (1000, 2000). The copy began where the original is, at
        // (1000, 1000), and so arrives at (2000, 3000).
        EXPECT_EQ(QPoint(pasted->X, pasted->Y), QPoint(2000, 3000)) << "moved on the grid";
        e.Click(button, anchor + QPoint(1009, 2008));
        EXPECT_EQ(e.sheet.EditMode, 2) << "back to the mode before";
        EXPECT_EQ(e.host.Cursor, EditorCursor::Default);
        EXPECT_FALSE(e.sheet.Dragging);
        // The left button keeps the copies; the right one removes them all and leaves the original
        // as it was.
        EXPECT_EQ(e.sheet.ObjectCount(), button == L ? 2 * before : before);
        EXPECT_EQ(a.Number, 1);
    }
}

// A placement that the cursor would take over the sheet's edge goes to the edge and stops
// there; the click drops the part there, not where the paste put it.
TEST(SheetEditor, APlacementTowardsTheSheetsEdgeStopsAtTheEdge) {
    struct Case {
        const char* name;
        QPoint to;  // where the part's middle would go
    } const cases[] = {
        {"left", {-500, 5000}},          {"top", {6000, 3}},
        {"right", {20500, 7000}},        {"bottom", {8000, 19990}},
        {"top left corner", {-40, -40}}, {"inside", {4000, 4000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditedSheet e;
        auto& a = CB::AddProbe(e.sheet, "A", {1000, 1000});
        a.SetSelected(true);
        e.sheet.CopySelection();
        e.sheet.SelectAll(false);
        const int before = e.sheet.ObjectCount();
        e.sheet.Paste(e.copyBuffer, kFormatVersion);
        auto* pasted = dynamic_cast<Probe*>(e.sheet.Objects()[size_t(before)].get());
        ASSERT_NE(pasted, nullptr);
        // Taken before the move, to show that stopping at an edge shifts the part without cutting
        // its size.
        const QRect start = pasted->GetBounds();
        const QPoint anchor = e.ed.DragAnchor;
        e.ed.MouseMove(kNone, c.to);
        e.Click(L, c.to);
        // The click ended the placement and went back to select mode, in which the paste began.
        ASSERT_EQ(e.sheet.EditMode, 1);
        const QRect b = pasted->GetBounds();
        EXPECT_EQ(b.size(), start.size());
        EXPECT_GE(b.left(), 0);
        EXPECT_GE(b.top(), 0);
        EXPECT_LE(b.right(), e.sheet.SheetWidth);
        EXPECT_LE(b.bottom(), e.sheet.SheetHeight);
        // On each axis the middle came to the point, or the part lies within a grid step of the
        // edge the point lies beyond.
        const int grid = e.sheet.SheetGrid;
        // True if the middle is within a grid step of the target, or else if the side facing the
        // target is within a step of the limit. For "left", x = -500 is out of reach, so the low
        // side must be below one grid step, while y = 5000 passes by the first test. Each axis is
        // judged by itself.
        const auto axis = [grid](int low, int high, int middle, int to, int limit) {
            if (std::abs(middle - to) <= grid) return true;
            return to < middle ? low < grid : high > limit - grid;
        };
        EXPECT_TRUE(axis(b.left(), b.right(), b.center().x(), c.to.x(), e.sheet.SheetWidth))
            << b.left() << ".." << b.right() << " from " << start.left() << ", anchor " << anchor.x();
        EXPECT_TRUE(axis(b.top(), b.bottom(), b.center().y(), c.to.y(), e.sheet.SheetHeight))
            << b.top() << ".." << b.bottom() << " from " << start.top() << ", anchor " << anchor.y();
        // Stopping at an edge must not take the part off the grid, or its pins would no longer
        // meet wires drawn on it.
        EXPECT_EQ(pasted->X % grid, 0);
        EXPECT_EQ(pasted->Y % grid, 0);
    }
}

TEST(SheetEditor, AFailedPasteLeavesTheSheetAsItWasInItsMode) {
    EditedSheet e;
    auto& a = CB::AddProbe(e.sheet, "A", {1000, 1000});
    a.SetSelected(true);
    e.sheet.CopySelection();
    // Two good objects followed by one of a class nobody knows.
    ValueWriter w(StreamKind::Memory);
    // The number of objects comes first; each then follows as class name, its own data and a flag.
    w.WriteInteger(3);
    for (int i = 0; i < 2; ++i) {
        w.WriteString(QStringLiteral("TProbe"));
        a.SaveToStream(w);
        w.WriteBoolean(false);
    }
    w.WriteString(QStringLiteral("TNobody"));
    w.WriteInteger(1);
    const int before = e.sheet.ObjectCount();

    // The error comes at the third object, when two have already been read. Neither may stay on
    // the sheet, and the switch to placing mode must not have happened.
    EXPECT_THROW(e.sheet.Paste(w.Data(), kFormatVersion), StreamError);
    EXPECT_EQ(e.sheet.ObjectCount(), before);
    EXPECT_EQ(e.sheet.EditMode, 1);
    EXPECT_FALSE(e.sheet.Dragging);
    EXPECT_EQ(e.host.Cursor, EditorCursor::Default);
    // The next click is an ordinary one.
    e.Click(L, Body(a));
    EXPECT_TRUE(a.Selected);
    // Were a placement still pending, this click would drop something; the unchanged count shows
    // that none is.
    EXPECT_EQ(e.sheet.ObjectCount(), before);
}

// ---------------------------------------------------------------- hints and scrolling

TEST(SheetEditor, HintsAndAutoScrollFollowTheMouse) {
    // The hint switch is global, so it is reset before and after to keep this test independent of
    // the others.
    ResetGlobals();
    EditedSheet e;
    e.sheet.ViewSize = QSize(400, 300);
    auto& a = CB::AddProbe(e.sheet, "A", {100, 100});
    e.ed.MouseMove(kNone, Body(a));
    EXPECT_EQ(e.host.Hint, a.GetHint());
    ComponentHintsOn = false;
    // Same point as before: the hint has to be cleared by the setting alone, without the mouse
    // leaving the component.
    e.ed.MouseMove(kNone, Body(a));
    EXPECT_TRUE(e.host.Hint.isEmpty());
    ResetGlobals();

    // Near the right edge a drag scrolls by round(zoom * 2) pixels a tick.
    e.Click(L, Body(a));
    e.ed.MouseDown(L, kNone, Body(a));
    e.ed.MouseMove(kNone, {395, 150});
    EXPECT_EQ(e.ed.AutoScrollDir, 4);
    EXPECT_TRUE(e.ed.AutoScrollTick());
    // The zoom is 15.875, so a tick is round(31.75) = 32 pixels.
    EXPECT_EQ(e.sheet.ScrollX, 32);
    // Mouse points are in sheet units. With the view scrolled by 32, x = 232 is 200 in the window,
    // the middle of its 400, so scrolling stops.
    e.ed.MouseMove(kNone, {200 + 32, 150});
    EXPECT_EQ(e.ed.AutoScrollDir, 0);
    EXPECT_FALSE(e.ed.AutoScrollTick());
    e.ed.MouseUp(L, kNone, {200, 150});
    EXPECT_FALSE(e.ed.AutoScrollOn);
}

TEST(SheetEditor, ADraggedSelectionFollowsTheMouseWhileTheViewScrolls) {
    ResetGlobals();
    EditedSheet e;
    e.sheet.ViewSize = QSize(400, 300);
    auto& a = CB::AddProbe(e.sheet, "A", {100, 100});
    auto& b = CB::AddProbe(e.sheet, "B", {100, 1000});
    e.Click(L, Body(a));
    e.ed.MouseDown(L, kNone, Body(a));
    e.ed.MouseMove(kNone, {395, 150});
    // Read after the first move, so the difference below comes from the ticks alone.
    const int x = a.X;
    // Five ticks of 32 pixels (one pixel is one unit here): the mouse stands still in the
    // window, so over the sheet it went 160 units further right, and the selection with it.
    for (int tick = 0; tick < 5; ++tick) ASSERT_TRUE(e.ed.AutoScrollTick());
    EXPECT_EQ(e.sheet.ScrollX, 160);
    // The selection moves in grid steps, so it may differ from the 160 scrolled by up to one step.
    EXPECT_NEAR(a.X - x, 160, e.sheet.SheetGrid);
    EXPECT_EQ(QPoint(b.X, b.Y), QPoint(100, 1000));
    // The mouse moved nowhere over the objects: the next move event changes nothing.
    const int after = a.X;
    // 555 on the sheet less 160 scrolled is again 395 in the window, the point where the mouse has
    // been all along.
    e.ed.MouseMove(kNone, {395 + 160, 150});
    EXPECT_EQ(a.X, after);
    e.ed.MouseUp(L, kNone, {395 + 160, 150});
    // The stub has to travel with its pin through the ticks as well, or it would be left behind on
    // the sheet.
    EXPECT_EQ(a.Outputs[0].Stub->StartPoint, QPoint(a.Outputs[0].X, a.Outputs[0].Y));
}

}  // namespace

// ---------------------------------------------------------------- the edit mark

TEST(SheetEditor, EveryCommandThatChangesTheSheetSetsTheEditMarkAndNothingElseDoes) {
    // The mark decides whether a close by signal keeps the project: an edit it misses is lost,
    // a look at the sheet it counts writes a copy over edits an earlier session kept.
    ScriptedHost dialog;
    SetSharedPropertyDialog(&dialog);
    // Each action gets a fresh sheet with one probe and one label; edits says whether the host
    // must hear of a change.
    struct Case {
        const char* what;
        std::function<void(EditedSheet&, Probe&, TBauteil&)> act;
        bool edits;
    };
    // Sets what the dialog returns. The result is captured by value because the script runs after
    // this call has ended. The script touches no field, so confirming alone counts as the edit.
    const auto answer = [&dialog](int result) {
        dialog.Script = [result](PropertyPage&, ScriptedHost&) { return result; };
    };
    const Case cases[] = {
        {"a click selects", [](EditedSheet& e, Probe& p, TBauteil&) { e.Click(L, Body(p)); }, false},
        {"a band selects",
         [](EditedSheet& e, Probe&, TBauteil&) {
             // Goes over both the probe and the label, so a selection of several objects is shown
             // not to count either.
             e.Drag({10, 10}, {3900, 3900});
         },
         false},
        {"a zoom click",
         [](EditedSheet& e, Probe& p, TBauteil&) { e.sheet.EditMode = 0, e.Click(L, Body(p)); }, false},
        {"a drag moves",
         [](EditedSheet& e, Probe& p, TBauteil&) { e.Drag(Body(p), Body(p) + QPoint(400, 0)); }, true},
        {"the pin spot inverts",
         [](EditedSheet& e, Probe& p, TBauteil&) { e.Click(L, QPoint(p.BodyRect.left(), p.Inputs[0].Y)); },
         true},
        {"a wire is drawn",
         [](EditedSheet& e, Probe&, TBauteil&) {
             e.sheet.EditMode = 2;
             // Sets the anchor only; the second click adds the piece from y = 500 to 900, and that
             // is the edit.
             e.Click(L, {3000, 500});
             e.Click(L, {3000, 900});
         },
         true},
        {"a label is placed",
         [](EditedSheet& e, Probe&, TBauteil&) {
             e.sheet.EditMode = 4, e.Click(L, {3000, 3000});
         },
         true},
        {"properties confirmed",
         [&](EditedSheet& e, Probe&, TBauteil& label) {
             answer(mrOk);
             e.sheet.SelectObject(&label, true);
             e.sheet.ShowSelectedProperties();
         },
         true},
        {"properties cancelled",
         [&](EditedSheet& e, Probe&, TBauteil& label) {
             answer(mrCancel);
             e.sheet.SelectObject(&label, true);
             e.sheet.ShowSelectedProperties();
         },
         false},
        {"the selection deleted",
         [](EditedSheet& e, Probe& p, TBauteil&) {
             // Selecting is no edit, as the first case shows, so the mark must come from the
             // deletion.
             e.sheet.SelectObject(&p, true);
             e.sheet.DeleteSelected();
         },
         true},
        {"delete with nothing selected", [](EditedSheet& e, Probe&, TBauteil&) { e.sheet.DeleteSelected(); },
         false},
        {"pasted",
         [](EditedSheet& e, Probe& p, TBauteil&) {
             e.sheet.SelectObject(&p, true);
             e.sheet.CopySelection();
             // The placement is not finished here: the mark is set by the paste itself, without
             // waiting for the click that drops the parts.
             e.sheet.Paste(e.copyBuffer, kFormatVersion);
         },
         true},
        {"brought to the front",
         [](EditedSheet& e, Probe& p, TBauteil&) {
             e.sheet.SelectObject(&p, true);
             e.sheet.BringToFront();
         },
         true},
        {"sent to the back",
         [](EditedSheet& e, Probe& p, TBauteil&) {
             e.sheet.SelectObject(&p, true);
             e.sheet.SendToBack();
         },
         true},
        {"cleaned up: a wire of no length goes",
         [](EditedSheet& e, Probe&, TBauteil&) {
             // The builder adds the wire without setting the mark, as the next case shows, so here
             // it comes from the removal in CleanUp.
             CB::Wire(e.sheet, QPoint(3000, 500), QPoint(3000, 500));
             e.sheet.CleanUp();
         },
         true},
        {"cleaned up: an open wire is only selected",
         [](EditedSheet& e, Probe& p, TBauteil&) {
             CB::Wire(e.sheet, At(p.Outputs[0]), At(p.Outputs[0]) + QPoint(400, 0));
             e.sheet.CleanUp();
         },
         false},
        {"mirrored",
         [](EditedSheet& e, Probe& p, TBauteil&) {
             e.sheet.SelectObject(&p, true);
             e.sheet.MirrorSelected();
         },
         true},
        {"its own record read back and tidied",
         [](EditedSheet& e, Probe&, TBauteil&) {
             // Writer and reader must use the same stream kind. Clear destroys the probe and the
             // label, so this action leaves its other two arguments alone.
             ValueWriter w(StreamKind::File);
             e.sheet.WriteSheet(w, false);
             e.sheet.Clear();
             ValueReader r(w.Data(), StreamKind::File, kFormatVersion);
             e.sheet.ReadSheet(r);
             e.sheet.NormalizeAllWires();
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditedSheet e;
        Probe& p = CB::AddProbe(e.sheet, "P", {1000, 1000});
        TBauteil* label = e.sheet.AppendObject(MakeObject<TText>());
        label->X = 1000;
        label->Y = 3000;
        // Some actions delete the probe or clear the sheet, so neither p nor label may be used
        // after this call.
        c.act(e, p, *label);
        // Tests for any report rather than a number, since one command may report several times.
        // The cases that expect none also prove that the setup above sets no mark.
        EXPECT_EQ(e.host.Edits > 0, c.edits) << e.host.Edits;
    }
    SetSharedPropertyDialog(nullptr);
}
