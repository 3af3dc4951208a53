// The selection frames driven by the mouse through the designer's window: moving the selection
// with and without grid snapping, resizing from each handle, aspect ratios, elements that may
// not be resized, double-clicks and clicks that change the selection, and which of them mark
// the project as edited.
#include "core/services/props/PageHost.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/DesignFixture.h"
#include "frontpanel/PanelDlg.h"

namespace {
// Held during a drag, Ctrl lifts the grid from the mouse positions.
constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
// Shift has two roles here: on a click it takes an element out of the selection, and on a handle
// it snaps the resized edges to the grid.
constexpr Qt::KeyboardModifiers kShift = Qt::ShiftModifier;
}  // namespace

class Sizer : public DesignFixture {
protected:
    // The middle of handle n of the element's frame, in the design's coordinates.
    QPoint HandlePoint(const TFP_Element* e, int n) {
        const TSizer* frame = design->SizerOf(e);
        // HandleRect counts from the frame's corner, so the frame's position is added; (2, 2)
        // leads to the middle of the 5 × 5 square. For an element at (100, 100) of 40 × 30 the
        // frame starts at (94, 94), and handle 8 is pressed at 94 + 46 + 2 = 142 and 94 + 36 + 2 =
        // 132.
        return frame->pos() + TSizer::HandleRect(n, frame->size()).topLeft() + QPoint(2, 2);
    }
    // Presses at `from`, moves a pixel and then to `to`, releases there.
    void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers mods = {}) {
        TestMouse mouse(design);
        mouse.Press(from, mods);
        mouse.Move(to, mods);
        mouse.Release(to, mods);
    }
};

TEST_F(Sizer, HandlesAreHitByTheirFiveByFiveSquareTheLastOneWinning) {
    struct Case {
        QSize frame;
        QPoint point;
        // 0 means that the point hits no handle.
        int handle;
    };
    // A 52 × 42 frame belongs to a 40 × 30 element with 6 pixels around it. Handle 1 covers 0 to
    // 4, so (5, 5) misses; handle 8 covers 46 to 50 and 36 to 40, so (51, 41) misses too. On the
    // 12 × 12 frame (3, 3) lies in handles 1 and 4, and (6, 6) in 5, 6 and 8; the highest number
    // wins.
    const Case cases[] = {
        {{52, 42}, {0, 0}, 1},  {{52, 42}, {4, 4}, 1},   {{52, 42}, {5, 5}, 0},   {{52, 42}, {0, 18}, 2},
        {{52, 42}, {0, 36}, 3}, {{52, 42}, {23, 0}, 4},  {{52, 42}, {27, 40}, 5}, {{52, 42}, {46, 22}, 6},
        {{52, 42}, {50, 4}, 7}, {{52, 42}, {50, 40}, 8}, {{52, 42}, {51, 41}, 0}, {{52, 42}, {20, 20}, 0},
        {{12, 12}, {3, 3}, 4},  // handles overlap on a frame of an empty element
        {{12, 12}, {6, 6}, 8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TSizer::HandleAt(c.frame, c.point), c.handle) << c.point.x() << "," << c.point.y();
}

TEST_F(Sizer, DraggingTheBodyMovesTheSelectionByWholeGridStepsUnlessCtrlIsHeld) {
    struct Case {
        const char* name;
        int grid;
        Qt::KeyboardModifiers mods;
        int moved;
    };
    // The mouse travels 20 pixels. With a grid of 16 that becomes one whole step, so a box at 100
    // goes to 116: the distance is snapped, not the position. Ctrl or a grid of 1 keeps the 20.
    const Case cases[] = {
        {"grid 16", 16, {}, 16}, {"grid 16 with Ctrl", 16, kCtrl, 20}, {"grid off", 1, {}, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GridStep = c.grid;
        TDesignTestBox* a = Box(100, 100);
        TDesignTestBox* b = Box(200, 100);
        design->SelectElement(0);
        design->SelectElement(1);
        Drag({120, 115}, {140, 115}, c.mods);
        EXPECT_EQ(Where(a), QRect(100 + c.moved, 100, 40, 30));
        EXPECT_EQ(Where(b), QRect(200 + c.moved, 100, 40, 30)) << "the whole selection moves";
        // Moving ends with the release, while Moved stays set as the trace of a drag that took
        // place.
        EXPECT_FALSE(design->Selection[0]->Moving);
        EXPECT_TRUE(design->Moved);
        design->Deselect(-1);
        // Both boxes must go, because the next case selects its own two by the indices 0 and 1.
        design->RemoveElement(a);
        design->RemoveElement(b);
    }
}

TEST_F(Sizer, FramesStopSixPixelsOutsideTheDesign) {
    TDesignTestBox* a = Box(20, 100);
    design->SelectElement(0);
    Drag({30, 110}, {-100, 110});
    // The drag asks for 130 pixels to the left but the frame stops at −6. The element, 6 pixels
    // further in, then touches the edge at 0.
    EXPECT_EQ(design->Selection[0]->x(), -6);
    EXPECT_EQ(Where(a).topLeft(), QPoint(0, 100));
    // Past the right edge nothing moves at all in that direction.
    TDesignTestBox* b = Box(340, 200);
    design->Deselect(-1);
    design->SelectElement(1);
    // The two directions are limited separately: x stays at 340 instead of going part of the way,
    // while y still follows the mouse from 200 to 190.
    Drag({350, 210}, {380, 200});
    EXPECT_EQ(Where(b).topLeft(), QPoint(340, 190));
}

TEST_F(Sizer, CursorToolsMoveTheSelectionAsOneDrag) {
    TDesignTestBox* a = Box(100, 100);
    TDesignTestBox* b = Box(200, 100);
    design->MoveSelection(-16, 0);
    EXPECT_EQ(a->pos(), QPoint(100, 100)) << "nothing selected: nothing moves";
    design->SelectElement(0);
    design->SelectElement(1);
    design->MoveSelection(-16, 8);
    EXPECT_EQ(Where(a).topLeft(), QPoint(84, 108));
    EXPECT_EQ(Where(b).topLeft(), QPoint(184, 108));
    // The tool has to close the drag it opened; a frame left in Moving would take later mouse
    // moves for its own.
    EXPECT_FALSE(design->Selection[0]->Moving);
}

TEST_F(Sizer, EachHandleMovesItsEdgesByTheMouse) {
    struct Case {
        int handle;
        QRect element;  // after dragging the handle by (+10, +20)
    };
    // Handles 1 to 3 carry the left edge, 6 to 8 the right one; 1, 4 and 7 carry the top, 3, 5 and
    // 8 the bottom. The opposite edge stays: handle 1 moves the corner to (110, 120) and leaves 40
    // − 10 = 30 by 30 − 20 = 10.
    const Case cases[] = {
        {1, {110, 120, 30, 10}}, {2, {110, 100, 30, 30}}, {3, {110, 100, 30, 50}}, {4, {100, 120, 40, 10}},
        {5, {100, 100, 40, 50}}, {6, {100, 100, 50, 30}}, {7, {100, 120, 50, 10}}, {8, {100, 100, 50, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handle);
        TDesignTestBox* a = Box(100, 100, 40, 30);
        design->SelectElement(0);
        const QPoint from = HandlePoint(a, c.handle);
        TestMouse mouse(design);
        mouse.Press(from);
        mouse.Move(from + QPoint(10, 20));
        // Checked while the button is still down, before the release applies the rectangle to the
        // element.
        EXPECT_EQ(design->Outline()->Outline(), c.element) << "the outline shows the new rectangle";
        mouse.Release(from + QPoint(10, 20));
        EXPECT_EQ(Where(a), c.element);
        // The frame must follow the new size, again 6 pixels larger on each side.
        EXPECT_EQ(design->SizerOf(a)->geometry(), c.element.adjusted(-6, -6, 6, 6));
        EXPECT_TRUE(design->Outline()->isHidden());
        design->RemoveElement(a);
    }
}

TEST_F(Sizer, AspectRatioLetsTheLeadingEdgeSetTheOther) {
    struct Case {
        const char* name;
        int handle;
        QPoint delta;
        // The ratio is width to height. In the two corner cases the longer way of the mouse leads:
        // 20 down gives a height of 50 and so a width of 100. Where the width leads, the result is
        // 78 × 39 and 98 × 49, just under the dragged 80 and 100 but exactly 2 to 1.
        QSize element;
    };
    // 60 x 30 with ratio 2 and no frame.
    const Case cases[] = {
        {"right handle: the height follows the width", 6, {20, 0}, {78, 39}},
        {"bottom-right corner, vertical leads", 8, {5, 20}, {100, 50}},
        {"bottom-right corner, horizontal leads", 8, {40, 4}, {98, 49}},
        {"bottom handle: the width follows", 5, {0, 10}, {80, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDesignTestBox* a = Box(100, 100, 60, 30);
        // 60 × 30 already has this ratio, so a change of size can come from the drag alone.
        a->Ratio = 2;
        design->SelectElement(0);
        Drag(HandlePoint(a, c.handle), HandlePoint(a, c.handle) + c.delta);
        EXPECT_EQ(a->size(), c.element);
        EXPECT_EQ(Where(a).topLeft(), QPoint(100, 100));
        design->RemoveElement(a);
    }
}

TEST_F(Sizer, HandlesOfDirectionsAnElementCannotTakeDoNotResize) {
    TDesignTestBox* meter = Box(100, 100, 40, 30);
    meter->HScalable = false;
    design->SelectElement(0);
    // Each of these handles has a horizontal part. A corner is refused as a whole and does not
    // fall back to resizing the height.
    for (int n : {1, 2, 3, 6, 7, 8}) {
        SCOPED_TRACE(n);
        const QPoint from = HandlePoint(meter, n);
        Drag(from, from + QPoint(10, 0));
        EXPECT_EQ(meter->size(), QSize(40, 30)) << "grey handle: a press there moves the frame";
        // The press moved the box 10 to the right; this takes it back so that the next handle
        // starts from x = 100 again.
        design->MoveSelection(-10, 0);
    }
    // Handles 4 and 5 change just the height and still work: the top goes up by 10 to 90 and the
    // height grows to 40, then the bottom adds 5.
    Drag(HandlePoint(meter, 4), HandlePoint(meter, 4) + QPoint(0, -10));
    EXPECT_EQ(Where(meter), QRect(100, 90, 40, 40));
    Drag(HandlePoint(meter, 5), HandlePoint(meter, 5) + QPoint(0, 5));
    EXPECT_EQ(Where(meter), QRect(100, 90, 40, 45));

    // With two selected no frame is sizeable: handle 8 drags the selection.
    Box(300, 100);
    design->SelectElement(1);
    // The size stays 40 × 45 and the position changes by (10, 10), which shows a move and not a
    // resize.
    Drag(HandlePoint(meter, 8), HandlePoint(meter, 8) + QPoint(10, 10));
    EXPECT_EQ(Where(meter), QRect(110, 100, 40, 45));
}

TEST_F(Sizer, ShiftSnapsTheResizedEdgesToTheDesignGrid) {
    GridStep = 16;
    TDesignTestBox* a = Box(100, 100, 40, 30);
    design->SelectElement(0);
    const QPoint from = HandlePoint(a, 8);
    TestMouse mouse(design);
    mouse.Press(from, kShift | kCtrl);  // Ctrl keeps the press point off the grid
    // Each edge goes to the nearest grid line, 143 up and 147 down to 9 · 16 = 144. The top left
    // corner is not being resized and stays at 100, off the grid.
    mouse.Move(from + QPoint(3, 17), kShift | kCtrl);
    mouse.Release(from + QPoint(3, 17), kShift | kCtrl);
    // The right and bottom edges would end at 143 and 147; on the grid both end at 144.
    EXPECT_EQ(Where(a), QRect(100, 100, 44, 44));
}

TEST_F(Sizer, DoubleClickOpensThePropertiesOnceAndStartsNoDrag) {
    TDesignTestBox* a = Box(100, 100, 40, 30);
    // 40 × 30 does not fit this ratio on purpose: after the properties the width is set from the
    // height, 30 · 2 = 60.
    a->Ratio = 2;
    design->SelectElement(0);
    TestMouse mouse(design);
    mouse.DoubleClick({120, 115});
    EXPECT_EQ(a->PropertyShowings, 1);
    // A double-click begins with a press, so this checks that no drag is left open for the next
    // mouse move to continue.
    EXPECT_FALSE(design->Selection[0]->Moving);
    EXPECT_EQ(Where(a), QRect(100, 100, 60, 30)) << "the ratio applied, nothing moved";
    EXPECT_EQ(design->SizerOf(a)->size(), QSize(72, 42));

    // The press after it is an ordinary one again.
    Drag({120, 115}, {130, 115});
    EXPECT_EQ(Where(a).topLeft(), QPoint(110, 100));
    EXPECT_EQ(a->PropertyShowings, 1);
}

TEST_F(Sizer, PressOnAFrameUnderAnUnselectedElementSelectsThatElement) {
    // Created later, the small box lies above the big one and inside its frame, so the press lands
    // on the frame of the selected box but means another element.
    TDesignTestBox* big = Box(50, 50, 200, 150);
    TDesignTestBox* small = Box(100, 100, 20, 20);
    design->SelectElement(0);
    TestMouse mouse(design);
    mouse.Press({110, 110});
    // The selection has to change on the press itself, before any move, or the drag that follows
    // would take the big box.
    ASSERT_EQ(Selected(), std::vector<TFP_Element*>({small}));
    // The box ends up 20 pixels further both ways, which is the distance from this point to (131,
    // 130); the first pixel is not part of it.
    mouse.Move({111, 110});
    mouse.Move({131, 130});
    mouse.Release({131, 130});
    EXPECT_EQ(Where(small).topLeft(), QPoint(120, 120)) << "the same press drags the new selection";
    EXPECT_EQ(Where(big), QRect(50, 50, 200, 150));
}

TEST_F(Sizer, ShiftClickOnItsOwnFrameFreesTheFrameSafely) {
    TDesignTestBox* a = Box(100, 100);
    TDesignTestBox* b = Box(200, 100);
    design->SelectElement(0);
    design->SelectElement(1);
    TestMouse mouse(design);
    // Shift on a selected element takes it out of the selection, which removes the very frame that
    // is handling this press.
    mouse.Press({120, 115}, kShift);
    mouse.Move({140, 115}, kShift);  // the rest of the press reaches a frame being freed
    mouse.Release({140, 115}, kShift);
    // Carries out the pending deletions now, as no event loop runs here; otherwise the removed
    // frame could still be among the children counted below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Selected(), std::vector<TFP_Element*>({b}));
    EXPECT_EQ(a->geometry(), QRect(100, 100, 40, 30));
    EXPECT_EQ(design->findChildren<TSizer*>().size(), 1);
}

TEST_F(Sizer, EveryDesignerCommandThatChangesTheDesignSetsTheEditMarkAndNothingElseDoes) {
    // The mark decides whether a close by signal keeps the project: an edit it misses is lost,
    // a look at the design it counts writes a copy over edits an earlier session kept.
    int edits = 0;
    // The hook holds a reference to the local counter and has to be taken out again before the
    // test returns.
    DesignChangeHook = [&edits] { ++edits; };
    struct Case {
        const char* what;
        std::function<void(TDesignTestBox&)> act;
        // Just whether the mark is set counts, not how often: one command may report several
        // changes.
        bool edits;
    };
    const Case cases[] = {
        {"a click selects",
         [this](TDesignTestBox&) {
             TestMouse(design).Click({120, 115});
         },
         false},
        {"a band selects",
         [this](TDesignTestBox&) {
             // Starts on empty space, so a band is drawn around the box instead of the box being
             // dragged.
             Drag({5, 5}, {300, 250});
         },
         false},
        {"a drag moves",
         [this](TDesignTestBox&) {
             design->SelectElement(0);
             Drag({120, 115}, {150, 115});
         },
         true},
        {"a handle resizes",
         [this](TDesignTestBox& a) {
             design->SelectElement(0);
             const QPoint from = HandlePoint(&a, 8);
             Drag(from, from + QPoint(10, 20));
         },
         true},
        {"a cursor tool moves",
         [this](TDesignTestBox&) {
             design->SelectElement(0);
             design->MoveSelection(4, 0);
         },
         true},
        {"aligned to the grid",
         [this](TDesignTestBox&) {
             // 100 is not a multiple of 8, so the box really has to move. The loop puts the grid
             // back to 1 for the next case.
             GridStep = 8;
             design->SelectElement(0);
             design->AlignSelection(0);
         },
         true},
        {"brought to the front",
         [this](TDesignTestBox&) {
             // The box is alone in the design and its place in the order cannot change; the
             // command sets the mark all the same.
             design->SelectElement(0);
             design->BringSelectionToFront();
         },
         true},
        {"sent to the back",
         [this](TDesignTestBox&) {
             design->SelectElement(0);
             design->SendSelectionToBack();
         },
         true},
        {"duplicated",
         [this](TDesignTestBox&) {
             design->SelectElement(0);
             design->DuplicateSelected();
         },
         true},
        {"duplicate with nothing selected", [this](TDesignTestBox&) { design->DuplicateSelected(); }, false},
        {"aligned with another",
         [this](TDesignTestBox&) {
             // AlignSelection(0) aligns a single element to the grid, as above, and two selected
             // ones with each other, so a second box is needed.
             Box(200, 150);
             design->SelectElement(0);
             design->SelectElement(1);
             design->AlignSelection(0);
         },
         true},
        {"moved to another page",
         [this](TDesignTestBox&) {
             design->SelectElement(0);
             // Page 1 is the second of the two tabs the loop provides.
             design->MoveSelectionToPanel(1);
         },
         true},
        {"a page added", [this](TDesignTestBox&) { design->AddPage(); }, true},
        {"a page added for a selection of none", [this](TDesignTestBox&) { design->AddPageForSelection(); },
         true},
        {"a label added", [this](TDesignTestBox&) { design->AddLabel(); }, true},
        {"a shape added", [this](TDesignTestBox&) { design->AddShape(); }, true},
        {"a frame added", [this](TDesignTestBox&) { design->AddFrame(); }, true},
        {"a picture added", [this](TDesignTestBox&) { design->AddPicture(); }, true},
        {"a scale added", [this](TDesignTestBox&) { design->AddScale(); }, true},
        {"deleted",
         [this](TDesignTestBox&) {
             design->SelectElement(0);
             design->DeleteSelected();
         },
         true},
        {"delete with nothing selected", [this](TDesignTestBox&) { design->DeleteSelected(); }, false},
        {"properties confirmed",
         [this](TDesignTestBox& a) {
             a.PropertiesAnswer = mrOk;
             design->SelectElement(0);
             TestMouse(design).DoubleClick({120, 115});
         },
         true},
        {"properties cancelled",
         [this](TDesignTestBox& a) {
             // The page was opened but nothing taken over, so looking at the properties must not
             // count.
             a.PropertiesAnswer = mrCancel;
             design->SelectElement(0);
             TestMouse(design).DoubleClick({120, 115});
         },
         false},
        {"properties from the menu confirmed",
         [this](TDesignTestBox& a) {
             a.PropertiesAnswer = mrOk;
             design->SelectElement(0);
             design->EditSelection();
         },
         true},
        {"properties from the menu cancelled",
         [this](TDesignTestBox& a) {
             a.PropertiesAnswer = mrCancel;
             design->SelectElement(0);
             design->EditSelection();
         },
         false},
        {"the element's own double click confirmed",
         [](TDesignTestBox& a) {
             // No frame is involved: the element handles the double-click itself and must report
             // the edit on this path as well.
             a.PropertiesAnswer = mrOk;
             a.ElementDblClick();
         },
         true},
        {"adjusted while running",
         [](TDesignTestBox& a) {
             // Out of edit mode the same confirmed page is an adjustment of the running panel and
             // not an edit of the project.
             a.SetUserEdit(false);
             a.RuntimeAdjustable = true;
             a.PropertiesAnswer = mrOk;
             a.ElementDblClick();
         },
         false},
        {"frame and background confirmed",
         [this](TDesignTestBox&) {
             // Answers in place of the dialog, so nothing waits for a user. The loop removes the
             // runner after each case.
             TPanelDlg::SetModalRunner([](TPanelDlg&) { return mrOk; });
             design->FrameDialogSelection();
         },
         true},
        {"frame and background cancelled",
         [this](TDesignTestBox&) {
             TPanelDlg::SetModalRunner([](TPanelDlg&) { return mrCancel; });
             design->FrameDialogSelection();
         },
         false},
        {"its own design part read back",
         [this](TDesignTestBox&) {
             ValueWriter w(StreamKind::File);
             design->WriteDesign(w);
             // Reading creates and orders elements much as the commands do, yet loading a design
             // must leave the mark alone.
             TDesign copy;
             ValueReader r(w.Data(), StreamKind::File, kFormatVersion);
             copy.ReadDesign(r, kFormatVersion);
             copy.RestoreZOrder();
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GridStep = 1;
        // New tabs for each case, because some cases add a page; they live for one pass, so
        // PageTabs is cleared before they go.
        FakeTabs tabs(*design, {QStringLiteral("Frontplatte 1"), QStringLiteral("Frontplatte 2")});
        design->PageTabs = &tabs;
        TDesignTestBox* a = Box(100, 100, 40, 30);
        // Reset after the box is made, so that setting up the case is not counted as an edit.
        edits = 0;
        c.act(*a);
        EXPECT_EQ(edits > 0, c.edits) << edits;
        TPanelDlg::SetModalRunner({});
        // Leaves an empty design on page 0 for the next case, which expects its box at index 0 and
        // the first page in front.
        design->Deselect(-1);
        while (!design->Elements.empty()) design->RemoveElement(design->Elements.back());
        design->PageTabs = nullptr;
        design->SetAktiveFrontplatte(0);
    }
    DesignChangeHook = nullptr;
}
