// Editing a sheet with the mouse through the editor's view: events in pixels reach the sheet's
// editor in sheet units, the drawing aids are painted over the sheet, and a placement, a wire,
// a refused move and a band behave as on the sheet itself. With ZEN_SHEET_SCREENSHOT set, the
// last test saves the circuit it drew to that file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QScrollBar>

#include "app/SheetView.h"
#include "components/digital/DigitalClasses.h"
#include "components/digital/FlipFlops.h"
#include "components/digital/Gates.h"
#include "core/model/Segment.h"
#include "core/sheet/ClassRegistry.h"
#include "core/sheet/SheetEditor.h"
#include "core/stream/ValueStream.h"

namespace {

// Runs the event loop for the whole span, even when nothing is pending, so that shows, repaints
// and cursor changes are done before a test reads the screen.
void Settle(int ms = 30) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// A view of its own sheet, one sheet unit per pixel, that answers the property question Yes.
class EditingView : public SheetView {
public:
    // Zoom 15.875 gives scale 1, since the scale is zoom * 16 / 254 and 15.875 * 16 = 254.
    // Distances in sheet units are therefore also distances in pixels, which the pixel probes and
    // view sizes below rely on. Registry and copy buffer are attached before a test can paste.
    EditingView() {
        registerCoreClasses(registry);
        registerDigitalClasses(registry);
        sheet.Registry = &registry;
        sheet.CopyBuffer = &copyBuffer;
        sheet.SetZoom(15.875);
        sheet.Host = this;
        resize(1000, 700);
        SetSheet(&sheet);
        show();
        Settle();
    }
    bool AskYesNo(TPlatine&, const QString&, const QString&) override { return true; }

    // Plays one mouse event at a point in sheet units. The pixel depends on the sheet's scroll
    // position, so a target far away has to be scrolled into view first. sendEvent delivers before
    // it returns, so a test can check the sheet on its next line.
    void Mouse(QEvent::Type type, QPoint sheetPoint, Qt::MouseButton button,
               Qt::KeyboardModifiers keys = {}) {
        const QPoint pixel = sheet.SheetToDevice(sheetPoint);
        // A press counts its own button as held, while a move reports the buttons left down by
        // earlier presses. That is what makes the moves inside Drag arrive as a drag and not as
        // hovering.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease || type == QEvent::MouseMove
                                          ? Qt::MouseButtons(pressed_)
                                          : Qt::MouseButtons(pressed_ | button);
        QMouseEvent e(type, QPointF(pixel), viewport()->mapToGlobal(QPointF(pixel)), button, held, keys);
        QApplication::sendEvent(viewport(), &e);
        if (type == QEvent::MouseButtonPress) pressed_ |= button;
        if (type == QEvent::MouseButtonRelease) pressed_ &= ~button;
    }
    void Move(QPoint p, Qt::KeyboardModifiers keys = {}) { Mouse(QEvent::MouseMove, p, Qt::NoButton, keys); }
    void Click(QPoint p, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers keys = {}) {
        Mouse(QEvent::MouseButtonPress, p, b, keys);
        Mouse(QEvent::MouseButtonRelease, p, b, keys);
    }
    // Goes by way of the midpoint, so the editor sees two moves before the release: from (100,100)
    // to (640,420) it passes (370,260).
    void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers keys = {}) {
        Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, keys);
        Move((from + to) / 2, keys);
        Move(to, keys);
        Mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, keys);
    }

    // Places a new object of the class as the palette does: pasted, then dropped at `at`
    // (its top-left corner on the grid).
    template <class T>
    T& Place(QPoint at) {
        // This object is just the source of the stream and never joins the sheet. Paste builds
        // another one from the data, which is why the result has to be looked up afterwards.
        auto part = MakeObject<T>();
        ValueWriter w(StreamKind::Memory);
        w.WriteInteger(1);
        w.WriteString(QString::fromLatin1(part->ClassName()));
        part->SaveToStream(w);
        w.WriteBoolean(false);
        // Set ahead of Paste, so that the flag already stands while the paste runs.
        sheet.Editor().PlacingFromPalette = true;
        sheet.Paste(w.Data(), kFormatVersion);
        // Relies on the paste leaving the new object selected and older ones of the class not.
        // Were several selected, the last in object order would win.
        T* placed = nullptr;
        for (const auto& o : sheet.Objects())
            if (auto* t = dynamic_cast<T*>(o.get()); t && t->Selected) placed = t;
        // The mouse holds the object at DragAnchor, not at its corner, so the distance between
        // them is added to the target. With the corner at (100,100) and the anchor at (130,120), a
        // drop at (200,200) needs the mouse at (230,220). It is taken before the move, which
        // shifts the object.
        const QPoint offset = sheet.Editor().DragAnchor - QPoint(placed->X, placed->Y);
        Move(at + offset);
        Click(at + offset);
        return *placed;
    }
    // A wire from pin `from` through the corners to pin `to`, then out of wire mode.
    void DrawWire(const TBauteilPin& from, std::initializer_list<QPoint> corners, const TBauteilPin& to) {
        // A little beside the pin's end on purpose: a click near the pin has to be enough to start
        // a wire.
        Click(QPoint(from.X, from.Y) + QPoint(3, -2));
        for (const QPoint c : corners) {
            Move(c);
            Click(c);
        }
        Move(QPoint(to.X, to.Y));
        Click(QPoint(to.X, to.Y));
        Click(QPoint(to.X, to.Y), Qt::RightButton);
        Click(QPoint(to.X, to.Y), Qt::RightButton);
    }

    // The sheet keeps pointers to the registry and the buffer, so it is declared after them and is
    // destroyed before them. As a member it also goes before the SheetView base that it knows as
    // its host.
    ClassRegistry registry;
    QByteArray copyBuffer;
    TPlatine sheet;

private:
    // Buttons pressed through Mouse and not yet released. It lasts between calls because a move
    // has to report them.
    Qt::MouseButtons pressed_;
};

QPoint At(const TBauteilPin& p) {
    return QPoint(p.X, p.Y);
}
// A point on the component itself and away from its pin ends, where a press would start a wire
// instead of a move.
QPoint Body(const TIOBauteil& c) {
    return c.BodyRect.center();
}

// Pin stubs are segments in the object list too. Without the IsStub test a sheet with unwired
// gates would already seem to have wires.
int Wires(const TPlatine& sheet) {
    int n = 0;
    for (const auto& o : sheet.Objects())
        if (auto* s = dynamic_cast<TSegment*>(o.get()); s && !s->IsStub()) ++n;
    return n;
}

TEST(SheetEditing, AWireDrawnFromAPinEndIsShownWhileDrawnAndConnectsBothPins) {
    EditingView view;
    auto& a = view.Place<TBTAnd>({200, 200});
    auto& b = view.Place<TBTInverter>({700, 220});
    EXPECT_EQ(QPoint(a.X, a.Y), QPoint(200, 200));
    // The inverter is placed 20 lower than the gate to bring these two pins to the same height.
    // The wire then is one horizontal line, and the midpoint probed below lies on it.
    ASSERT_EQ(a.Outputs[0].Y, b.Inputs[0].Y);
    // EditMode as these tests meet it: 1 at rest, 2 while a wire is drawn, 3 while pasted objects
    // hang on the mouse.
    EXPECT_EQ(view.sheet.EditMode, 1);

    view.Click(At(a.Outputs[0]) + QPoint(2, 2));
    EXPECT_EQ(view.sheet.EditMode, 2);
    EXPECT_FALSE(a.Selected);
    view.Move(At(b.Inputs[0]));
    EXPECT_EQ(view.viewport()->cursor().shape(), Qt::BlankCursor);
    Settle();
    // The wire being drawn shows between the pins, inverting the white sheet (the cross-hair
    // runs along its middle row).
    const QImage shown = view.viewport()->grab().toImage();
    // The cross-hair may colour the middle row differently, so a column of 11 pixels across the
    // wire is counted and 3 hits are enough, instead of trusting a single pixel.
    const QPoint middle = view.sheet.SheetToDevice((At(a.Outputs[0]) + At(b.Inputs[0])) / 2);
    int inverted = 0;
    for (int dy = -5; dy <= 5; ++dy)
        inverted += shown.pixelColor(middle + QPoint(0, dy)) == QColor(0x3F, 0x3F, 0x3F);
    EXPECT_GE(inverted, 3);

    view.Click(At(b.Inputs[0]));
    view.Click(At(b.Inputs[0]), Qt::RightButton);
    view.Click(At(b.Inputs[0]), Qt::RightButton);
    EXPECT_EQ(view.sheet.EditMode, 1);
    EXPECT_EQ(Wires(view.sheet), 1);
    EXPECT_TRUE(a.Outputs[0].Connected);
    EXPECT_TRUE(b.Inputs[0].Connected);
    Settle();
    const QImage after = view.viewport()->grab().toImage();
    // The same midpoint as before: an aid still inverting the picture here would leave another
    // colour than the wire's black.
    EXPECT_EQ(after.pixelColor(middle), QColor(0, 0, 0)) << "the wire itself, the aid gone";
}

TEST(SheetEditing, AMoveBeyondTheSheetIsRefusedAndABandSelects) {
    EditingView view;
    auto& a = view.Place<TBTAnd>({200, 200});
    auto& b = view.Place<TBTAnd>({500, 200});
    // Mouse works through the scroll position, so this end of the sheet must be in view before
    // anything is placed there. SheetChanged follows because the sheet was moved directly and not
    // by the view's scroll bars.
    view.sheet.CentreOn(QPoint(19600, 500));
    view.SheetChanged();
    auto& edge = view.Place<TBTInverter>({19820, 400});
    ASSERT_EQ(edge.X, 19820);
    // The sheet is 20000 units wide: 19820 + 200 = 20020 would put even the left corner outside,
    // so the part must stay where it was. The drag the other way ends at 19620.
    view.Drag(Body(edge), Body(edge) + QPoint(200, 0));
    EXPECT_EQ(edge.X, 19820);
    view.Drag(Body(edge), Body(edge) + QPoint(-200, 0));
    EXPECT_EQ(edge.X, 19620) << "away from the edge it moves";
    EXPECT_FALSE(view.CursorConfined()) << "released at the end of the drag";

    view.sheet.CentreOn(QPoint(400, 300));
    view.SheetChanged();
    // Starts on empty sheet, which makes the drag a band and not a move. It spans both gates,
    // while the inverter is far to the right.
    view.Drag({100, 100}, {640, 420});
    EXPECT_TRUE(a.Selected && b.Selected);
    EXPECT_FALSE(edge.Selected);
}

TEST(SheetEditing, ARightClickCancelsAPlacement) {
    EditingView view;
    auto& a = view.Place<TBTAnd>({200, 200});
    // Counts stubs as well as components, so the check after the cancel also notices pin stubs
    // left behind by the discarded paste.
    const int before = view.sheet.ObjectCount();
    // Placing left a selection; clearing it makes the copy hold exactly this gate. CopySelection
    // writes to view.copyBuffer through the pointer set in the constructor.
    view.sheet.SelectAll(false);
    a.SetSelected(true);
    view.sheet.CopySelection();
    view.sheet.Paste(view.copyBuffer, kFormatVersion);
    EXPECT_EQ(view.sheet.EditMode, 3);
    EXPECT_TRUE(view.CursorConfined());
    EXPECT_EQ(view.viewport()->cursor().shape(), Qt::SizeAllCursor);
    view.Move({600, 500});
    view.Click({600, 500}, Qt::RightButton);
    EXPECT_EQ(view.sheet.EditMode, 1);
    EXPECT_EQ(view.sheet.ObjectCount(), before);
    EXPECT_FALSE(view.CursorConfined());
}

TEST(SheetEditing, GatesFlipFlopsAndWiresDrawnInTheEditor) {
    EditingView view;
    view.resize(1100, 640);
    view.sheet.SheetGridVisible = true;
    auto& and1 = view.Place<TBTAnd>({200, 100});
    auto& or1 = view.Place<TBTOr>({200, 400});
    auto& ff = view.Place<TBTDFFF>({600, 160});
    auto& jk = view.Place<TBTJKFF>({600, 420});
    auto& inv = view.Place<TBTInverter>({900, 180});
    // Two corners make a step: out at the output's height to x = 440, then vertically to the
    // input's height, then in. The next wire turns at x = 480, so the vertical runs keep apart.
    view.DrawWire(and1.Outputs[0], {QPoint(440, and1.Outputs[0].Y), QPoint(440, ff.Inputs[0].Y)},
                  ff.Inputs[0]);
    view.DrawWire(or1.Outputs[0], {QPoint(480, or1.Outputs[0].Y), QPoint(480, jk.Inputs[0].Y)}, jk.Inputs[0]);
    view.DrawWire(
        ff.Outputs[1],
        {QPoint(ff.Outputs[1].X + 40, ff.Outputs[1].Y), QPoint(ff.Outputs[1].X + 40, inv.Inputs[0].Y)},
        inv.Inputs[0]);
    // A band selects the flip-flops, which then show selected.
    view.Drag({560, 120}, {820, 600});
    EXPECT_TRUE(ff.Selected && jk.Selected && !inv.Selected);

    // A lower bound, since a wire with corners can consist of several segments. Whether the right
    // pins are joined is checked pin by pin below.
    EXPECT_GE(Wires(view.sheet), 3);
    for (const TBauteilPin* pin :
         {&and1.Outputs[0], &ff.Inputs[0], &or1.Outputs[0], &jk.Inputs[0], &ff.Outputs[1], &inv.Inputs[0]})
        EXPECT_TRUE(pin->Connected);
    Settle(100);
    const QImage picture = view.viewport()->grab().toImage();
    // The picture is written just when the variable holds a path; otherwise the test ends with the
    // checks above.
    if (const QByteArray path = qgetenv("ZEN_SHEET_SCREENSHOT"); !path.isEmpty()) {
        EXPECT_TRUE(picture.save(QString::fromLocal8Bit(path)));
    }
}

}  // namespace
