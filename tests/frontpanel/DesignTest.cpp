// The designer driven from outside: mouse scenarios through its window, the commands of its
// popup menu, the design part of the project stream byte for byte, and the settings fan-outs.
#include <QMenu>
#include <QPainter>
#include <QTemporaryDir>

#include "core/services/Globals.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/DesignFixture.h"

namespace {
constexpr Qt::KeyboardModifiers kShift = Qt::ShiftModifier;

// The design's child widgets that are elements or frames, bottom to top.
std::vector<QWidget*> Stacking(const TDesign& d) {
    // Qt keeps a parent's child widgets in stacking order and reorders children() on raise and
    // lower, so walking the list gives the order on screen. A selected element sits inside its
    // frame and is not a direct child, so its TSizer appears here in its place.
    std::vector<QWidget*> out;
    for (QObject* o : d.children())
        if (qobject_cast<TFP_Element*>(o) || qobject_cast<TSizer*>(o))
            out.push_back(static_cast<QWidget*>(o));
    return out;
}

// The spaces in the text only separate bytes and fields for the reader and are dropped before
// decoding.
QByteArray Hex(const char* text) {
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}
}  // namespace

using Design = DesignFixture;

TEST_F(Design, ClicksSelectAloneShiftAddsAndDropsAndEmptySpaceClears) {
    TDesignTestBox* a = Box(20, 20);
    TDesignTestBox* b = Box(100, 20);
    TestMouse mouse(design);
    using List = std::vector<TFP_Element*>;

    mouse.Click({30, 30});
    EXPECT_EQ(Selected(), List({a}));
    mouse.Click({110, 30});
    EXPECT_EQ(Selected(), List({b})) << "a click on another element selects it alone";
    mouse.Click({30, 30}, kShift);
    // Selected() follows the order of selection, not the order of Elements: b was selected first,
    // so it stays in front of a, although a was added to the design earlier.
    EXPECT_EQ(Selected(), List({b, a}));
    EXPECT_FALSE(design->Selection[0]->Sizeable()) << "two selected: no resizing";
    mouse.Click({110, 30}, kShift);  // on b's frame
    EXPECT_EQ(Selected(), List({a})) << "Shift+click on a frame drops that element only";
    // Dropping b leaves a as the single selected element, and its existing frame has to become
    // sizeable again without being selected anew.
    EXPECT_TRUE(design->Selection[0]->Sizeable());
    mouse.Click({300, 200});
    EXPECT_TRUE(Selected().empty());

    // Clicks move nothing, and every element is back in the design at its place.
    EXPECT_EQ(a->geometry(), QRect(20, 20, 40, 30));
    EXPECT_EQ(b->geometry(), QRect(100, 20, 40, 30));
    // Selecting reparents an element into its frame, so deselecting must hand it back to the
    // design and turn its place inside the frame into design coordinates. Checking the geometry
    // alone would miss an element left in a frame.
    EXPECT_EQ(a->parentWidget(), design);
    EXPECT_EQ(b->parentWidget(), design);
}

TEST_F(Design, PressingAnUnselectedElementSelectsAndDragsItInOneMotion) {
    TDesignTestBox* a = Box(20, 20);
    TestMouse mouse(design);
    mouse.Press({30, 30});
    mouse.Move({31, 30});  // the drag starts here
    mouse.Move({81, 70});
    mouse.Release({81, 70});
    // The distance counts from where the drag started, not from the press: 81 - 31 = 50 and 70 -
    // 30 = 40, which takes the box from (20, 20) to (70, 60). The first move of one pixel is used
    // up by starting the drag.
    EXPECT_EQ(Where(a), QRect(70, 60, 40, 30));
    ASSERT_EQ(Selected().size(), 1u);
    // Moving must be off again after the release, or the frame would still count as being dragged.
    EXPECT_FALSE(design->Selection[0]->Moving);
}

// A band covers the pixels from its start up to, but not including, its end point. The boxes begin
// at y 50 and the second at x 150, so an end of (151, 51) covers their first row and column, while
// (150, 50) stops at row 49 and reaches neither.
TEST_F(Design, RubberBandSelectsWhatItTouchesOnTheShownPageOnly) {
    struct Case {
        const char* name;
        QPoint end;
        bool secondOnOtherPage;
        int selected;
    };
    const Case cases[] = {
        {"touches both by one pixel", {151, 51}, false, 2},
        {"ends just short of both", {150, 50}, false, 0},
        {"the second lies on another page", {151, 51}, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Box(50, 50);  // 50..89 x 50..79
        TDesignTestBox* b = Box(150, 50);
        if (c.secondOnOtherPage) b->SetFrontplattenNR(1);
        // Changing the page number of the second box is followed by ShowPage so that the box is
        // really hidden before the band is drawn.
        design->ShowPage(0);
        TestMouse mouse(design);
        mouse.Press({10, 10});
        mouse.Move(c.end);
        EXPECT_FALSE(design->Outline()->isHidden()) << "the band shows while dragging";
        mouse.Release(c.end);
        EXPECT_EQ(int(design->Selection.size()), c.selected);
        EXPECT_TRUE(design->Outline()->isHidden());
        // An index of -1 drops the whole selection. The next case creates its boxes anew and
        // counts the selection from zero, so nothing may be left over from this one.
        design->Deselect(-1);
        while (!design->Elements.empty()) design->RemoveElement(design->Elements.back());
    }
}

TEST_F(Design, ElementAtFindsTheTopmostVisibleElementBoundsIncluded) {
    TDesignTestBox* low = Box(20, 20, 40, 30);
    TDesignTestBox* high = Box(40, 30, 40, 30);
    TDesignTestBox* hidden = Box(200, 200, 20, 20);
    hidden->hide();
    EXPECT_EQ(design->ElementAt({50, 40}), 1) << "the overlap belongs to the later element";
    EXPECT_EQ(design->ElementAt({20, 20}), 0);
    // The box spans pixels 40..79 x 30..59, but the hit test accepts left + width and top + height
    // as well: (80, 60) is one past the last pixel on both axes and still hits, and x = 81 is the
    // first miss.
    EXPECT_EQ(design->ElementAt({80, 60}), 1) << "right and bottom bound included";
    EXPECT_EQ(design->ElementAt({81, 60}), -1);
    EXPECT_EQ(design->ElementAt({205, 205}), -1) << "invisible elements are not hit";

    // From here on, low is hit by the rectangle of its frame instead of its own: 20 - 6 = 14 on
    // the near side, 20 + 40 + 6 = 66 and 20 + 30 + 6 = 56 on the far side.
    design->SelectElement(design->IndexOfElement(low));
    // The frame reaches 6 pixels around the element: (14, 14) to (66, 56), bounds included.
    EXPECT_EQ(design->ElementAt({14, 14}), 0);
    EXPECT_EQ(design->ElementAt({66, 56}), 1) << "the unselected element above still comes first";
    // (15, 56) is left of the upper box, which begins at x 40, and below low itself, which ends at
    // 50, so only the frame can answer here.
    EXPECT_EQ(design->ElementAt({15, 56}), 0);
    (void)high;
}

TEST_F(Design, AligningSeveralMovesThemToTheLastSelectedAndLeavesNoneSelected) {
    struct Case {
        int kind;
        QPoint a, b;
    };
    // a (10, 10) 40 x 30, b (100, 50) 30 x 20, reference c (200, 90) 60 x 40.
    const Case cases[] = {
        {0, {200, 10}, {200, 50}},  {1, {220, 10}, {230, 50}}, {2, {10, 90}, {100, 90}},
        {3, {10, 100}, {100, 110}}, {4, {210, 10}, {215, 50}}, {5, {10, 95}, {100, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        TDesignTestBox* a = Box(10, 10, 40, 30);
        TDesignTestBox* b = Box(100, 50, 30, 20);
        TDesignTestBox* ref = Box(200, 90, 60, 40);
        // The order matters: the element selected last is the reference, so ref with index 2 must
        // come last.
        for (int i = 0; i < 3; ++i) design->SelectElement(i);
        // Kinds 0 to 3 line up the left, right, top and bottom edges, 4 and 5 the horizontal and
        // vertical centres. For a, kind 1 gives 200 + 60 - 40 = 220 and kind 3 gives 90 + 40 - 30
        // = 100; the centres give 200 + 30 - 20 = 210 and 90 + 20 - 15 = 95.
        design->AlignSelection(c.kind);
        EXPECT_EQ(a->pos(), c.a);
        EXPECT_EQ(b->pos(), c.b);
        EXPECT_EQ(ref->geometry(), QRect(200, 90, 60, 40));
        EXPECT_TRUE(design->Selection.empty());
        while (!design->Elements.empty()) design->RemoveElement(design->Elements.back());
    }
}

TEST_F(Design, AligningOneElementSnapsItToTheGridHalvesToEven) {
    struct Case {
        int kind;
        QPoint expected;
    };
    // (24, 8) 41 x 31, g = 16: 24/16 = 1.5 goes to 2, 8/16 = 0.5 to 0, half widths 20.5 to 20
    // and 15.5 to 16.
    const Case cases[] = {{0, {32, 8}}, {1, {23, 8}}, {2, {24, 0}}, {3, {24, 1}}, {4, {28, 8}}, {5, {24, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        GridStep = 16;
        TDesignTestBox* a = Box(24, 8, 41, 31);
        design->SelectElement(0);
        // With one element the same kinds work against the grid, and it is the named edge that
        // lands on a line, not the corner. Kind 1: the right edge 24 + 41 = 65 goes to 64, so x =
        // 64 - 41 = 23. Kind 3: the bottom 8 + 31 = 39 goes to 32, so y = 32 - 31 = 1. Kinds 4 and
        // 5 end with the centre on 48 and 16: 48 - 20 = 28 and 16 - 16 = 0.
        design->AlignSelection(c.kind);
        EXPECT_EQ(Where(a).topLeft(), c.expected);
        EXPECT_TRUE(design->IsSelected(a)) << "selected again";

        GridStep = 1;  // snapping off: nothing happens
        design->AlignSelection(0);
        EXPECT_EQ(Where(a).topLeft(), c.expected);
        design->RemoveElement(a);
    }
}

TEST_F(Design, RestackingMovesListEntriesAndWindowsTogether) {
    TDesignTestBox* a = Box(10, 10);
    TDesignTestBox* b = Box(20, 20);
    TDesignTestBox* c = Box(30, 30);
    TDesignTestBox* d = Box(40, 40);
    using List = std::vector<TFP_Element*>;
    // Deselecting first is necessary, because Stacking would otherwise report frames instead of
    // the elements inside them. It also means that each check leaves an empty selection, on which
    // the next SelectElement calls build.
    auto windowsMatchList = [&] {
        design->Deselect(-1);
        std::vector<QWidget*> list(design->Elements.begin(), design->Elements.end());
        return Stacking(*design) == list;
    };

    design->SelectElement(1);
    design->SelectElement(3);
    design->BringSelectionToFront();
    // Taken from the last of the list to the first, each to the end.
    EXPECT_EQ(design->Elements, List({a, c, d, b}));
    // ZOrderNr counts from 1 at the bottom, so the last of four elements has 4. Restacking has
    // renumbered the elements without a call of NumberZOrder here.
    EXPECT_EQ(b->ZOrderNr, 4);
    EXPECT_EQ(a->ZOrderNr, 1);
    EXPECT_TRUE(windowsMatchList());

    design->SelectElement(2);  // d
    design->SelectElement(3);  // b
    // The list is now a, c, d, b. Moving b to the start gives b, a, c, d, and moving d after it
    // gives d, b, a, c, so the two keep their order relative to each other.
    design->SendSelectionToBack();
    EXPECT_EQ(design->Elements, List({d, b, a, c})) << "taken from the last to the first, each to the start";
    EXPECT_TRUE(windowsMatchList());

    // Numbers out of range stay at the bottom in their order; the rest follow by number.
    design->Elements = {a, b, c, d};
    // Assigning Elements directly leaves the windows as they were, so the check after
    // RestoreZOrder shows that it restacks the windows too. The places in a list of four run from
    // 1 to 4: b with 0 and c with 9 fall outside and go to the bottom, then come d with 1 and a
    // with 3. The gap at 2 does no harm.
    a->ZOrderNr = 3;
    b->ZOrderNr = 0;
    c->ZOrderNr = 9;
    d->ZOrderNr = 1;
    design->RestoreZOrder();
    EXPECT_EQ(design->Elements, List({b, c, d, a}));
    EXPECT_TRUE(windowsMatchList());
}

TEST_F(Design, StackingOrderSurvivesWritingAndReading) {
    for (int i = 0; i < 4; ++i) design->AddElement(QStringLiteral("TBeschriftung"))->move(10 * i, 10 * i);
    for (int i = 0; i < 4; ++i)
        static_cast<TBeschriftung*>(design->Elements[i])->LabelString = QString::number(i);
    // Each label carries its original index as text, so the order can be read off after the round
    // trip. Moving 2 to the end gives 0, 1, 3, 2, and moving 0 after it gives 1, 3, 2, 0.
    design->SelectElement(0);
    design->SelectElement(2);
    design->BringSelectionToFront();
    // RestoreZOrder goes by the stored numbers, so they have to agree with the list at the moment
    // the records are written.
    design->NumberZOrder();
    ValueWriter w(StreamKind::File);
    design->WriteDesign(w);

    TDesign copy;
    ValueReader r(w.Data(), StreamKind::File, kFormatVersion);
    copy.ReadDesign(r, kFormatVersion);
    copy.RestoreZOrder();
    QStringList order;
    for (TFP_Element* e : copy.Elements) order << static_cast<TBeschriftung*>(e)->LabelString.str();
    EXPECT_EQ(order, QStringList({"1", "3", "2", "0"}));
}

TEST_F(Design, DesignPartIsWrittenByteExactAndReadBack) {
    design->ElementName = QStringLiteral("Frontplatte");
    Box(5, 5);  // a component's element: saved with its component, not here
    auto* label = static_cast<TBeschriftung*>(design->AddElement(QStringLiteral("TBeschriftung")));
    label->setGeometry(10, 20, 50, 16);
    label->LabelString = QStringLiteral("Druck");
    auto* shape = static_cast<TFlaeche*>(design->AddElement(QStringLiteral("TFlaeche")));
    shape->setGeometry(300, 260, 30, 20);
    shape->theShape.BrushColor = 0x0000FF;
    design->BorderWidth = 2;
    design->BevelWidth = 3;
    design->BevelInner = bvLowered;
    design->BevelOuter = bvRaised;
    design->HintergrundFarbe = 0x123456;
    design->Color = 0x00FF00;
    design->FrameColorFollowsPanel = false;
    design->BackgroundFollowsPanel = false;
    design->NumberZOrder();

    // The expected bytes are a count, then for each decor element its class name, left, top and
    // its own record. The count is 2 although the design holds three elements. Taking the records
    // from SaveToStream keeps this test to the framing around them, so a change inside an
    // element's record does not break it.
    ValueWriter expected(StreamKind::File);
    expected.WriteInteger(2);
    expected.WriteString(QStringLiteral("TBeschriftung"));
    expected.WriteInteger(10);
    expected.WriteInteger(20);
    label->SaveToStream(expected);
    expected.WriteString(QStringLiteral("TFlaeche"));
    expected.WriteInteger(300);
    expected.WriteInteger(260);
    shape->SaveToStream(expected);
    // These are the eight frame fields in the order in which they are set above, each with a
    // leading type byte. Small numbers take one byte, as in 02 02 for a BorderWidth of 2; the
    // colours take four, lowest byte first, so 0x123456 becomes 56 34 12 00. A false flag is the
    // type byte 08 alone.
    const QByteArray frameFields = Hex("02 02  02 03  02 01  02 02  04 56 34 12 00  04 00 FF 00 00  08  08");

    // A selected element is written at its true place, not its frame's; the shape's frame also
    // reaches beyond the design, which changes nothing.
    design->SelectElement(design->IndexOfElement(shape));
    ValueWriter w(StreamKind::File);
    design->WriteDesign(w);
    EXPECT_EQ(w.Data().toHex(' '), (expected.Data() + frameFields).toHex(' '));
    // The frame adds 6 pixels on each side: 300 - 6 = 294, 260 - 6 = 254, 30 + 12 = 42, 20 + 12 =
    // 32. Inside it the shape stands at (6, 6), which is what the file would hold if the writer
    // used pos() directly.
    EXPECT_EQ(design->SizerOf(shape)->geometry(), QRect(294, 254, 42, 32));
    EXPECT_EQ(shape->pos(), QPoint(6, 6));

    TDesign copy;
    // The extra byte stands for the next part of the project stream. ReadDesign must stop right
    // after its last flag, or the part behind it would be read from the wrong position.
    ValueReader r(w.Data() + '\xAB', StreamKind::File, kFormatVersion);
    copy.ReadDesign(r, kFormatVersion);
    EXPECT_EQ(r.BytesLeft(), 1);
    ASSERT_EQ(copy.Elements.size(), 2u);
    auto* label2 = qobject_cast<TBeschriftung*>(copy.Elements[0]);
    auto* shape2 = qobject_cast<TFlaeche*>(copy.Elements[1]);
    ASSERT_TRUE(label2 && shape2);
    EXPECT_EQ(label2->geometry(), QRect(10, 20, 50, 16));
    EXPECT_EQ(label2->LabelString, QStringLiteral("Druck"));
    EXPECT_EQ(shape2->geometry(), QRect(300, 260, 30, 20));
    EXPECT_EQ(shape2->theShape.BrushColor, 0x0000FFu);
    EXPECT_EQ(copy.BevelOuter, bvRaised);
    EXPECT_EQ(copy.HintergrundFarbe, 0x123456u);
    EXPECT_FALSE(copy.BackgroundFollowsPanel);
    // Writing the copy again also covers fields that are not compared one by one above. The copy
    // is not renumbered in between, so its z-order numbers, which on the original counted the test
    // box as well, must have come through the reading unchanged.
    ValueWriter again(StreamKind::File);
    copy.WriteDesign(again);
    EXPECT_EQ(again.Data(), w.Data());

    // Reading appends: the elements already there stay.
    ValueReader r2(w.Data(), StreamKind::File, kFormatVersion);
    copy.ReadDesign(r2, kFormatVersion);
    EXPECT_EQ(copy.Elements.size(), 4u);
}

TEST_F(Design, DesignPartOfVersion39EndsAfterTheDecorElements) {
    // One element whose record is the base record alone, in its version-39 form.
    ValueWriter old(StreamKind::File, 39);
    old.WriteInteger(1);
    // WriteDesign leaves this class out as a component's element, but ReadDesign creates whatever
    // registered class the stream names.
    old.WriteString(QStringLiteral("tdesigntestbox"));  // stored names may differ in case
    old.WriteInteger(10);
    old.WriteInteger(20);
    old.WriteInteger(0);      // z-order
    old.WriteBoolean(false);  // transparent
    old.WriteInteger(0);      // old-style page, no size
    old.WriteString(QStringLiteral("Alt"));
    old.WriteBoolean(false);
    old.WriteRawUInt8(0xAB);  // whatever follows the design part

    // A value that differs from anything in the stream: if the reader went on to the frame fields,
    // BorderWidth would not stay 7.
    design->BorderWidth = 7;
    ValueReader r(old.Data(), StreamKind::File, 39);
    design->ReadDesign(r, 39);
    EXPECT_EQ(r.BytesLeft(), 1) << "no frame fields read";
    ASSERT_EQ(design->Elements.size(), 1u);
    EXPECT_EQ(design->Elements[0]->pos(), QPoint(10, 20));
    EXPECT_EQ(design->Elements[0]->Hint, QStringLiteral("Alt"));
    EXPECT_EQ(design->BorderWidth, 7);
}

TEST_F(Design, DamagedDesignPartsAreRejectedWithoutLeavingElements) {
    struct Case {
        const char* name;
        std::function<void(ValueWriter&)> write;
    };
    const Case cases[] = {
        {"unknown class",
         [](ValueWriter& w) {
             w.WriteInteger(1);
             w.WriteString(QStringLiteral("TNoSuchElement"));
             w.WriteInteger(0);
             w.WriteInteger(0);
         }},
        {"record cut short",
         [](ValueWriter& w) {
             // The name and the place are complete and the record breaks off after one number. By
             // then the element has to exist, since a record is read into an element, so
             // ReadDesign must remove it again before the error leaves.
             w.WriteInteger(1);
             w.WriteString(QStringLiteral("TFlaeche"));
             w.WriteInteger(5);
             w.WriteInteger(5);
             w.WriteInteger(0);
         }},
        {"count beyond the bytes", [](ValueWriter& w) { w.WriteInteger(100000); }},
        {"negative count", [](ValueWriter& w) { w.WriteInteger(-1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ValueWriter w(StreamKind::File);
        c.write(w);
        ValueReader r(w.Data(), StreamKind::File, kFormatVersion);
        EXPECT_THROW(design->ReadDesign(r, kFormatVersion), StreamError);
        // The same design serves all cases, so an element left behind by one would also show up in
        // the next.
        EXPECT_TRUE(design->Elements.empty());
    }
    // Called directly, AddElement reports the unknown name with its own exception type; while
    // reading, the same name has to arrive as a StreamError.
    EXPECT_THROW(design->AddElement(QStringLiteral("TNoSuchElement")), UnknownElementClass);
}

TEST_F(Design, PlacesAndSizesFromARecordAreHeldToWhatThePanelCanShow) {
    // A bar reads its size as two whole 32-bit numbers of its own record.
    TFP_Element* e = design->AddElement(QStringLiteral("TLeuchtbalken"));
    e->move(1000000, -1000000);
    e->resize(100000, 20);
    ValueWriter w(StreamKind::File);
    // WriteElement writes the place and the record but no class name; the name belongs to the
    // design part around them. That is why the caller must create an element of the right class
    // before ReadElement.
    design->WriteElement(e, w);
    TFP_Element* back = design->AddElement(QStringLiteral("TLeuchtbalken"));
    ValueReader r(w.Data(), StreamKind::File, kFormatVersion);
    design->ReadElement(back, r, kFormatVersion);
    // The limits apply to the values after they are read, so the reader still uses up the whole
    // record and stays in step with the stream.
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(back->pos(), QPoint(16384, -16384));
    EXPECT_EQ(back->width(), 8192);
    EXPECT_LT(back->height(), 100);
    design->RemoveElement(back);

    // The widest size a record can hold, at a place right of the origin: its right edge would
    // lie beyond the coordinate range if the element were sized where it stands.
    e->move(0, 0);
    e->QWidget::resize(2147483647, 20);  // as no element sizes itself, to write the record
    ValueWriter wide(StreamKind::File);
    // The place is written by hand, because the oversized element itself has to stay at the
    // origin: at 100, left + width would already exceed the int range while the record is being
    // prepared.
    wide.WriteInteger(100);
    wide.WriteInteger(128);
    e->SaveToStream(wide);
    back = design->AddElement(QStringLiteral("TLeuchtbalken"));
    ValueReader wr(wide.Data(), StreamKind::File, kFormatVersion);
    design->ReadElement(back, wr, kFormatVersion);
    EXPECT_TRUE(wr.AtEnd());
    // Place (100, 128) lies within the limits and is kept, and only the width is cut to 8192. The
    // height is compared with itself, so this line makes no statement about it.
    EXPECT_EQ(back->geometry(), QRect(100, 128, 8192, back->height()));
    design->RemoveElement(back);
    design->RemoveElement(e);
}

TEST_F(Design, APageNumberBeyondTheLastPageIsAReadError) {
    for (const auto& [page, reads] :
         std::vector<std::pair<int, bool>>{{999, true}, {1000, false}, {-1, false}}) {
        SCOPED_TRACE(page);
        TFP_Element* e = design->AddElement(QStringLiteral("TFlaeche"));
        // The setter takes the number unchecked, which lets the test write records with pages
        // outside 0..999; the check sits in the reading.
        e->SetFrontplattenNR(page);
        ValueWriter w(StreamKind::File);
        design->WriteElement(e, w);
        design->RemoveElement(e);
        TFP_Element* back = design->AddElement(QStringLiteral("TFlaeche"));
        ValueReader r(w.Data(), StreamKind::File, kFormatVersion);
        if (reads) {
            design->ReadElement(back, r, kFormatVersion);
            EXPECT_EQ(back->FrontplattenNR, page);
        } else {
            EXPECT_THROW(design->ReadElement(back, r, kFormatVersion), StreamError);
        }
        // After a failed ReadElement the element is still in the design. Unlike ReadDesign, it
        // leaves the removal to its caller, who created the element.
        design->RemoveElement(back);
    }
}

TEST_F(Design, NewElementsTakeTheDesignsModeAndPage) {
    design->SetAktiveFrontplatte(2);
    TFP_Element* label = design->AddElement(QStringLiteral("tbeschriftung"));
    // The lookup ignores case, and ClassNameOf returns the registered spelling, so a name written
    // to a stream does not depend on how it was typed.
    EXPECT_EQ(TDesign::ClassNameOf(label), QStringLiteral("TBeschriftung"));
    EXPECT_TRUE(TDesign::IsDecor(label));
    EXPECT_TRUE(label->Hint.isEmpty()) << "decor elements get no hint";
    EXPECT_EQ(label->FrontplattenNR, 2);
    EXPECT_TRUE(label->userEdit());
    EXPECT_EQ(label->OwnerDesign, design);
    EXPECT_EQ(design->Elements.back(), label);

    TDesignTestBox* box = Box(100, 100);
    EXPECT_FALSE(TDesign::IsDecor(box));
    design->SelectElement(0);
    // Leaving edit mode has to clear the selection as well, so that the label is out of its frame
    // and back in the design, and it must reach decor and component elements alike.
    design->SetisEditing(false);
    EXPECT_TRUE(design->Selection.empty());
    EXPECT_FALSE(label->userEdit());
    EXPECT_FALSE(box->userEdit());
    design->SetisEditing(true);
    EXPECT_TRUE(box->userEdit());
    EXPECT_TRUE(design->AddElement(QStringLiteral("TSkale"))->userEdit());
}

TEST_F(Design, DuplicatingAndDeletingWorkOnTheSelection) {
    auto* label = static_cast<TBeschriftung*>(design->AddElement(QStringLiteral("TBeschriftung")));
    label->setGeometry(50, 60, 70, 20);
    label->LabelString = QStringLiteral("Copy me");
    design->SelectElement(0);
    design->DuplicateSelected();
    ASSERT_EQ(design->Elements.size(), 2u);
    auto* copy = qobject_cast<TBeschriftung*>(design->Elements[1]);
    ASSERT_TRUE(copy);
    // The copy is shifted by 4 pixels on both axes from the label's true place: 50 + 4 and 60 + 4.
    // The label is inside its frame while it is duplicated, so its pos() would give a wrong
    // starting point.
    EXPECT_EQ(copy->geometry(), QRect(54, 64, 70, 20));
    EXPECT_EQ(copy->LabelString, QStringLiteral("Copy me"));
    EXPECT_TRUE(design->Selection.empty());

    design->SelectElement(0);
    design->SelectElement(1);
    design->DeleteSelected();
    EXPECT_TRUE(design->Elements.empty());
    EXPECT_TRUE(design->Selection.empty());
}

TEST_F(Design, PopupMenuItemsFollowTheSelection) {
    TFP_Element* label = design->AddElement(QStringLiteral("TBeschriftung"));
    label->setGeometry(10, 10, 40, 20);
    TDesignTestBox* box1 = Box(100, 10);
    Box(200, 10);
    TFP_Element* nested = design->AddElement(QStringLiteral("TDesign"));
    nested->setGeometry(100, 100, 60, 60);
    auto states = [&] {
        design->PreparePopupMenu();
        const QList<QAction*> items = design->PopupMenu()->actions();
        QString s;
        // The positions count separators too, because actions() lists them; an item inserted into
        // the menu shifts these indices and the ones used below.
        for (int i : {0, 1, 3, 4, 12, 14}) s += items[i]->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        return s;
    };
    // Restacking is enabled for any selection here. Delete and duplicate need decor elements
    // alone, since a component's element and a nested design do not belong to the user. Properties
    // accept several elements of one class, the frame dialog just one. With nothing selected, both
    // dialogs stay enabled for the panel itself.
    struct Case {
        const char* name;
        std::vector<int> select;
        const char* enabled;  // properties, frame, to front, to back, delete, duplicate
    };
    const Case cases[] = {
        {"nothing", {}, "110000"},
        {"one decor element", {0}, "111111"},
        {"decor and a component's element", {0, 1}, "001100"},
        {"two elements of one class", {1, 2}, "101100"},
        {"a nested design", {3}, "011100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        design->Deselect(-1);
        for (int i : c.select) design->SelectElement(i);
        EXPECT_EQ(states(), QString::fromLatin1(c.enabled));
    }

    // The page items come only with page tabs, built anew at every opening.
    EXPECT_EQ(design->PopupMenu()->actions().size(), 16);
    FakeTabs tabs(*design, {"Eins", "Zwei"});
    design->PageTabs = &tabs;
    design->Deselect(-1);
    design->PreparePopupMenu();
    // The second call must not add the page items again: 16 fixed items and 2 for the pages make
    // 18 however often the menu is opened.
    design->PreparePopupMenu();
    QList<QAction*> items = design->PopupMenu()->actions();
    ASSERT_EQ(items.size(), 18);
    EXPECT_EQ(items[16]->objectName(), QStringLiteral("NEUEFP"));
    EXPECT_EQ(items[17]->objectName(), QStringLiteral("FPLSUB"));
    EXPECT_FALSE(items[17]->isEnabled()) << "nothing selected";
    design->SelectElement(design->IndexOfElement(box1));
    design->HasPages = true;
    design->PreparePopupMenu();
    // The list has to be fetched again, because preparing the menu replaces the page items and the
    // earlier pointers are stale.
    items = design->PopupMenu()->actions();
    ASSERT_TRUE(items[17]->isEnabled());
    const QList<QAction*> sub = items[17]->menu()->actions();
    // A "new page" entry and a separator come before the captions, so page n is at n + 2 and
    // "Zwei", page 1, is sub[3].
    ASSERT_EQ(sub.size(), 4);
    EXPECT_EQ(sub[0]->text(), items[16]->text());
    EXPECT_TRUE(sub[1]->isSeparator());
    EXPECT_EQ(sub[3]->text(), QStringLiteral("Zwei"));

    sub[3]->trigger();  // move the selection to page "Zwei"
    EXPECT_EQ(box1->FrontplattenNR, 1);
    EXPECT_TRUE(design->Selection.empty());
    // The command changes the page through the tabs. FakeTabs::Select passes the number on to
    // SetAktiveFrontplatte, and that shows box1 and hides the label, which stayed on page 0.
    EXPECT_EQ(tabs.Selected, std::vector<int>({1}));
    EXPECT_FALSE(box1->isHidden());
    EXPECT_TRUE(label->isHidden());
}

TEST_F(Design, NewPagesAreNamedByLanguageAndTakeTheSelection) {
    FakeTabs tabs(*design, {"Frontplatte 1", "Frontplatte 2"});
    design->PageTabs = &tabs;
    // The language is a global that the fixture does not restore, so the test puts it back itself.
    const uint8_t savedLanguage = LanguageIndex;
    const char* names[] = {"Frontplatte 3", "Front panel 3", "Panneau de contrôle 3"};
    for (uint8_t lang = 0; lang < 3; ++lang) {
        LanguageIndex = lang;
        // The number in the name is the count of tabs plus one, here 2 + 1 = 3.
        EXPECT_EQ(design->NewPanelName(), QString::fromUtf8(names[lang]));
    }
    LanguageIndex = savedLanguage;

    TDesignTestBox* a = Box(10, 10);
    TDesignTestBox* b = Box(100, 10);
    design->SelectElement(1);
    design->AddPageForSelection();
    EXPECT_EQ(tabs.Captions.size(), 3);
    // Pages count from 0, so the third tab is page 2. The selected element moves there, and the
    // new page becomes the active one, which hides a.
    EXPECT_EQ(b->FrontplattenNR, 2);
    EXPECT_EQ(a->FrontplattenNR, 0);
    EXPECT_EQ(design->AktiveFrontplatte(), 2);
    EXPECT_FALSE(b->isHidden());
    EXPECT_TRUE(a->isHidden());

    design->AddPage();
    EXPECT_EQ(tabs.Selected, std::vector<int>({2, 3}));
    EXPECT_TRUE(b->isHidden());
}

TEST_F(Design, PagesShowTheirElementsAndNestedDesignsOnlyWithContent) {
    TDesignTestBox* a = Box(10, 10);
    auto* nested = static_cast<TDesign*>(design->AddElement(QStringLiteral("TDesign")));
    design->ShowPage(0);
    EXPECT_FALSE(a->isHidden());
    EXPECT_TRUE(nested->isHidden()) << "an empty nested design is not shown";
    nested->AddElement(QStringLiteral("TDesignTestBox"));
    // Adding an element to the nested design does not by itself show it here; visibility is worked
    // out when a page is shown.
    design->ShowPage(0);
    EXPECT_FALSE(nested->isHidden());
    design->ShowPage(1);
    EXPECT_TRUE(nested->isHidden());
    EXPECT_TRUE(a->isHidden());
}

TEST_F(Design, PropertiesOfOneElementCanBeTakenOverByTheOthersOfItsClass) {
    TDesignTestBox* source = Box(10, 10, 50, 35);
    TDesignTestBox* other = Box(100, 10);
    auto* label = static_cast<TBeschriftung*>(design->AddElement(QStringLiteral("TBeschriftung")));
    label->setGeometry(200, 10, 60, 20);
    source->Hint = QStringLiteral("Einsteller");
    // An answer of 1 means that the dialog was accepted. Only then does EditSelection ask whether
    // the others should take over the properties; the answer 2 further down stands for cancel.
    source->PropertiesAnswer = 1;

    // Refusing comes first, because accepting changes the other box for good and would hide a
    // takeover that ignored the answer.
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        answerYes = yes;
        questions.clear();
        for (int i = 0; i < 3; ++i) design->SelectElement(i);
        design->EditSelection();
        EXPECT_EQ(questions,
                  QStringList({"Eigenschaften: Sämtliche Eigenschaften für gewählte Objekte übernehmen?"}));
        EXPECT_EQ(other->Hint, yes ? QStringLiteral("Einsteller") : QString());
        // The takeover goes through the element's record, which holds size and hint but not the
        // place.
        EXPECT_EQ(other->size(), yes ? QSize(50, 35) : QSize(40, 30));
        EXPECT_EQ(label->size(), QSize(60, 20)) << "a record of another class is never read into it";
        EXPECT_TRUE(design->Selection.empty());
    }

    // Cancelled dialog: no question.
    source->PropertiesAnswer = 2;
    questions.clear();
    design->SelectElement(0);
    design->SelectElement(1);
    design->EditSelection();
    EXPECT_TRUE(questions.empty());

    int panelProperties = 0;
    design->OnProperties = [&] { ++panelProperties; };
    // The cancelled call above has dropped the selection too, so this one finds nothing selected.
    design->EditSelection();
    EXPECT_EQ(panelProperties, 1) << "nothing selected: the panel's own properties";
}

TEST_F(Design, FrameFollowsAnElementADialogChanged) {
    TDesignTestBox* box = Box(40, 40);
    // The frame dialog widens the bevels: the element keeps its aspect ratio by growing, and
    // it can no longer be resized sideways.
    box->Ratio = 2.0L;
    box->FrameDialog = [](TDesignTestBox& b) {
        b.BorderWidth = 5;
        b.HScalable = false;
    };
    design->SelectElement(0);
    TSizer* frame = design->SizerOf(box);
    ASSERT_NE(frame, nullptr);
    design->FrameDialogSelection();
    ASSERT_EQ(design->SizerOf(box), frame) << "the element stays selected";
    // The ratio applies to the area inside the border: 30 - 2 x 5 = 20 high needs 40 wide, and 40
    // + 2 x 5 = 50. The height stays and the width grows, and the frame has to follow to 62 x 42.
    EXPECT_EQ(box->size(), QSize(50, 30));
    EXPECT_EQ(frame->size(), box->size() + QSize(12, 12));
    // UsableHandleAt returns 0 where no handle can be used. Handle 6 needs sideways scaling, which
    // the dialog has switched off; handle 5 resizes vertically and still works.
    EXPECT_EQ(frame->UsableHandleAt(TSizer::HandleRect(6, frame->size()).topLeft()), 0);
    EXPECT_EQ(frame->UsableHandleAt(TSizer::HandleRect(5, frame->size()).topLeft()), 5);
}

TEST_F(Design, SettingsAndKeysFanOutWithTheDesignNamesInTheSections) {
    QTemporaryDir dir;
    IniFile ini(dir.filePath(QStringLiteral("_Default.set")), IniFile::Links::Followed);
    design->ElementName = QStringLiteral("Frontplatte");
    TDesignTestBox* led1 = Box(10, 10, 40, 30, QStringLiteral("LED1"));
    auto* macro = static_cast<TDesign*>(design->AddElement(QStringLiteral("TDesign")));
    macro->ElementName = QStringLiteral("MCR1");
    auto* led2 = static_cast<TDesignTestBox*>(macro->AddElement(QStringLiteral("TDesignTestBox")));
    led2->ElementName = QStringLiteral("LED2");

    design->SaveState(ini, QStringLiteral("MainModul"));
    // Elements are saved from the last to the first, and a nested design adds its own name to the
    // prefix before passing it on, so LED2 comes before LED1.
    EXPECT_EQ(ini.ReadSections(),
              QStringList({"MainModul.Frontplatte.MCR1.LED2", "MainModul.Frontplatte.LED1"}));
    EXPECT_TRUE(
        design->OwnsSection(QStringLiteral("MainModul"), QStringLiteral("MainModul.Frontplatte.MCR1.LED2")));
    // Section names are compared with case, unlike class names.
    EXPECT_FALSE(
        design->OwnsSection(QStringLiteral("MainModul"), QStringLiteral("MainModul.frontplatte.LED1")));

    log.clear();
    // LED2 is asked first, so its failure shows that the walk goes on to LED1 and still returns
    // false at the end.
    led2->LoadAnswer = false;
    EXPECT_FALSE(design->LoadState(ini, QStringLiteral("MainModul"), true));
    EXPECT_EQ(log, QStringList({"load MainModul.Frontplatte.MCR1.LED2", "load MainModul.Frontplatte.LED1"}))
        << "every element is asked, from the last to the first";

    log.clear();
    design->Reset();
    design->PanelKeyDown('A', 0);
    // Reset runs from the first element to the last, whereas keys go from the last to the first,
    // as saving and loading do.
    EXPECT_EQ(log, QStringList({"reset LED1", "reset LED2", "key LED2", "key LED1"}));

    // A design without a name passes the prefix on unchanged.
    design->ElementName.clear();
    macro->ElementName.clear();
    EXPECT_TRUE(design->OwnsSection(QStringLiteral("MainModul"), QStringLiteral("MainModul.LED1")));
    EXPECT_TRUE(design->OwnsSection(QStringLiteral("MainModul"), QStringLiteral("MainModul.LED2")));
    (void)led1;
}

TEST_F(Design, GridShowsOnTheOutermostDesignOnlyAndContinuesThroughFrames) {
    ShowGrid = true;
    GridStep = 16;
    GridColor = 0x0000FF;  // red
    PanelColor = 0xC0C0C0;
    const QRgb red = qRgb(255, 0, 0), grey = qRgb(0xC0, 0xC0, 0xC0);
    design->SetHintergrundFarbe(PanelColor);  // frames take the design's background
    auto* label = static_cast<TBeschriftung*>(design->AddElement(QStringLiteral("TBeschriftung")));
    label->setGeometry(40, 40, 70, 20);
    label->LabelString = QStringLiteral("Frame");
    TDesignTestBox* box = Box(150, 40, 60, 40);
    box->HScalable = false;
    auto* nested = static_cast<TDesign*>(design->AddElement(QStringLiteral("TDesign")));
    nested->setGeometry(250, 150, 100, 80);
    nested->AddElement(QStringLiteral("TFlaeche"))->setGeometry(10, 10, 30, 30);
    design->SelectElement(0);
    design->SelectElement(1);

    // Converting to RGB32 gives opaque pixels in a fixed layout, so they can be compared with qRgb
    // values directly.
    QImage image = design->grab().toImage().convertToFormat(QImage::Format_RGB32);
    SavePng(image, QStringLiteral("designer-two-frames.png"));
    EXPECT_EQ(image.pixel(16, 5), red);
    EXPECT_EQ(image.pixel(17, 5), grey);
    // Inside the label's frame (34..115 x 34..65) the lines go on at the same places.
    EXPECT_EQ(image.pixel(48, 36), red);
    // The lines follow the design's coordinates: 48 is 3 x 16, but only 14 from the frame's left
    // edge at 34. A frame that started its own grid at its corner would draw at 34 + 16 = 50
    // instead.
    EXPECT_EQ(image.pixel(49, 36), grey);
    // The nested design (250..349 x 150..229) draws none of its own.
    EXPECT_EQ(image.pixel(250 + 60, 150 + 50), grey);
    // Two selected: every handle grey; handles 1 of the frames at their corners.
    EXPECT_EQ(image.pixel(35, 35), qRgb(0x80, 0x80, 0x80));

    design->Deselect(-1);
    design->SelectElement(1);  // one selected: the box's usable handles are black
    image = design->grab().toImage().convertToFormat(QImage::Format_RGB32);
    SavePng(image, QStringLiteral("designer-one-frame.png"));
    const QRect frame = design->Selection[0]->geometry();
    // The box cannot be scaled sideways, so the middle handle on the top edge stays usable and
    // black, while the corner handle, which would also change the width, is grey even with a
    // single selection.
    EXPECT_EQ(image.pixel(frame.left() + frame.width() / 2 - 2, frame.top() + 1), qRgb(0, 0, 0))
        << "handle 4";
    EXPECT_EQ(image.pixel(frame.left() + 1, frame.top() + 1), qRgb(0x80, 0x80, 0x80)) << "handle 1";

    RuntimeMode = true;
    image = design->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The flag is global, so it goes back right after the picture is taken and before anything
    // else can depend on it.
    RuntimeMode = false;
    EXPECT_EQ(image.pixel(16, 5), grey) << "no grid in run-time mode";
    PanelColor = clBtnFace;
}
