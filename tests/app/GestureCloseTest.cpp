// A close by signal while the mouse is still at work on the real sheet and front panel: a move
// keeps the project as it stood before the move began, whether the kept copy held it already or
// not; a wire being drawn keeps the pieces its clicks placed; a rubber band changes nothing.
#include <gtest/gtest.h>

#include <QFile>

#include "AppFixture.h"
#include "app/Palette.h"
#include "core/model/Segment.h"
#include "core/sheet/SheetEditor.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/Design.h"
#include "frontpanel/Frontplatte.h"
#include "frontpanel/Leds.h"
#include "frontpanel/PanelLink.h"
#include "support/TestMouse.h"

namespace {

AppLinks RealPanel() {
    AppLinks links;
    links.FrontPanel = CreateFrontPanelLink();
    return links;
}

std::vector<TBTLed*> Leds(const TPlatine& sheet) {
    std::vector<TBTLed*> leds;
    for (const auto& o : sheet.Objects())
        if (auto* led = dynamic_cast<TBTLed*>(o.get())) leds.push_back(led);
    return leds;
}

// Wires that are no pin stubs, as start and end points.
std::vector<std::pair<QPoint, QPoint>> Wires(const TPlatine& sheet) {
    std::vector<std::pair<QPoint, QPoint>> wires;
    for (const auto& o : sheet.Objects())
        if (auto* s = dynamic_cast<TSegment*>(o.get()); s && !s->IsStub())
            wires.emplace_back(s->StartPoint, s->EndPoint);
    return wires;
}

// Where the LEDs of a project lie: on the sheet and their elements on the panel.
struct Places {
    std::vector<QPoint> OnSheet;
    std::vector<QRect> OnPanel;
    bool operator==(const Places&) const = default;
};

Places PlacesOf(MainWindow& w) {
    Places p;
    const TDesign& design = *w.FrontPanel().MainDesign();
    for (const TBTLed* led : Leds(w.MainSheet())) {
        p.OnSheet.emplace_back(led->X, led->Y);
        p.OnPanel.push_back(design.ElementRect(led->FrontElement));
    }
    return p;
}

std::ostream& operator<<(std::ostream& out, const Places& p) {
    for (const QPoint& at : p.OnSheet) out << "(" << at.x() << "," << at.y() << ") ";
    for (const QRect& r : p.OnPanel)
        out << "[" << r.x() << "," << r.y() << " " << r.width() << "x" << r.height() << "] ";
    return out;
}

class GestureCloseTest : public AppTest {
protected:
    // An LED from the palette, dropped with its top left corner at `to`.
    void PlaceLed(QPoint to) {
        TPlatine& sheet = window->MainSheet();
        sheet.Paste(TBibo::PlacingStream(*MakeObject<TBTLed>()), kFormatVersion);
        const TBTLed& led = *Leds(sheet).back();
        const QPoint p = to + sheet.Editor().DragAnchor - QPoint(led.X, led.Y);
        sheet.Editor().MouseMove({}, p);
        sheet.Editor().MouseUp(Qt::LeftButton, {}, p);
        ASSERT_EQ(sheet.EditMode, 1);
    }

    // P.prj with two LEDs, at 2000,2000 and 4000,2000.
    void WriteProject() {
        Start(QStringLiteral("zenvarit40"), {}, RealPanel());
        window->FirstShow();
        ASSERT_NO_FATAL_FAILURE(PlaceLed({2000, 2000}));
        ASSERT_NO_FATAL_FAILURE(PlaceLed({4000, 2000}));
        ASSERT_TRUE(window->SaveProject(Project()));
        window.reset();
        QFile f(Project());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        saved_ = f.readAll();
    }

    // A session on P.prj as WriteProject left it, with no kept copy or note of an earlier one,
    // whose kept write comes `keptDelayMs` after an edit: a third LED placed at 6000,2000.
    MainWindow& StartEdited(int keptDelayMs) {
        QFile f(Project());
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(saved_);
        f.close();
        for (const char* name : {"Backup.prj", "Settings/VELQAR.INI"}) QFile::remove(Path(name));
        MainWindow& w = Start(QStringLiteral("zenvarit40"), {}, RealPanel());
        w.SetKeptWriteDelayMs(keptDelayMs);
        w.FirstShow();
        EXPECT_TRUE(w.OpenProject(Project()));
        PlaceLed({6000, 2000});
        return w;
    }

    QString Project() const { return Path(QStringLiteral("P.prj")); }

    // The panel window, shown at a place of its own.
    TFrontplatte& Panel() {
        TFrontplatte& panel = static_cast<PanelLink&>(window->FrontPanel()).Window();
        panel.setGeometry(40, 40, 900, 700);
        panel.show();
        ProcessEventsFor(50);
        return panel;
    }

private:
    QByteArray saved_;
};

// The mouse button a row leaves held is given back when the row ends: the application keeps
// the state of the buttons, and a later row would find one still held.
struct HeldButton {
    ~HeldButton() {
        QWidget elsewhere;
        elsewhere.setGeometry(0, 0, 50, 50);
        elsewhere.show();
        TestMouse mouse(&elsewhere);
        mouse.Press({10, 10});
        mouse.Release({10, 10});
    }
};

}  // namespace

TEST_F(GestureCloseTest, ACloseBySignalDuringAGestureKeepsTheLastWholeState) {
    // P.prj holds two LEDs; the session places a third (the edit before the gesture), then
    // starts a gesture, holds it, and the signal comes. The kept copy, opened again, holds the
    // three LEDs where they stood before the gesture began, and what the gesture finished.
    // The same once more without the signal: the kept write of the edit comes while the
    // gesture is held (it waits for no release), and then the program is killed.
    ASSERT_NO_FATAL_FAILURE(WriteProject());

    const QPoint wireFrom(1000, 5000), wireTo(3000, 5000);
    struct Case {
        const char* what;
        // The kept write of the edit before the gesture has been made.
        bool keptBefore;
        // Starts the gesture and holds it.
        std::function<void(MainWindow&)> gesture;
        // The wires the kept copy holds.
        std::vector<std::pair<QPoint, QPoint>> wires;
        // Also run killed while the gesture is held, once the edit's kept write has come
        // meanwhile; not on the panel, whose window takes a moment of its own to show.
        bool killedToo = true;
    };
    const auto moveOnSheet = [](MainWindow& w) {
        TPlatine& sheet = w.MainSheet();
        const QPoint on = Leds(sheet)[0]->BodyRect.center();
        sheet.Editor().MouseDown(Qt::LeftButton, {}, on);
        sheet.Editor().MouseMove({}, on + QPoint(600, 400));
        sheet.Editor().MouseMove({}, on + QPoint(1200, 3000));
        ASSERT_NE(Leds(sheet)[0]->X, 2000) << "nothing moved";
    };
    const auto moveOnPanel = [this](MainWindow& w) {
        TFrontplatte& panel = Panel();
        TDesign& design = *w.FrontPanel().MainDesign();
        const TFP_Element* element = Leds(w.MainSheet())[1]->FrontElement;
        const QRect before = design.ElementRect(element);
        const auto at = [&](QPoint p) { return design.mapTo(&panel, p); };
        TestMouse mouse(&panel);
        // A press that selects hands the rest of the press to the new frame, whose drag starts
        // at the first move.
        mouse.Press(at(before.center()));
        mouse.Move(at(before.center() + QPoint(0, 1)));
        mouse.Move(at(before.center() + QPoint(64, 97)));
        ASSERT_NE(design.ElementRect(element), before) << "nothing moved";
    };
    const Case cases[] = {
        {"a component moved on the sheet, its copy written before", true, moveOnSheet, {}},
        {"a component moved on the sheet right after an edit", false, moveOnSheet, {}},
        {"an element moved on the panel, its copy written before", true, moveOnPanel, {}},
        {"an element moved on the panel right after an edit", false, moveOnPanel, {}, false},
        {"a wire being drawn: the piece clicked stays, the end at the mouse does not",
         false,
         [&](MainWindow& w) {
             TPlatine& sheet = w.MainSheet();
             sheet.EditMode = 2;
             for (const QPoint click : {wireFrom, wireTo}) {
                 sheet.Editor().MouseDown(Qt::LeftButton, {}, click);
                 sheet.Editor().MouseUp(Qt::LeftButton, {}, click);
             }
             sheet.Editor().MouseMove({}, wireTo + QPoint(0, 2000));
         },
         {{wireFrom, wireTo}}},
        {"a rubber band",
         false,
         [](MainWindow& w) {
             TPlatine& sheet = w.MainSheet();
             sheet.Editor().MouseDown(Qt::LeftButton, {}, {500, 500});
             sheet.Editor().MouseMove({}, {9000, 7000});
         },
         {}},
    };
    const auto kept = [this] { return QFile::exists(Path("Backup.prj")); };
    for (const bool killed : {false, true})
        for (const Case& c : cases) {
            // Killed: the kept write of the edit before the gesture comes during the gesture.
            if (killed && (c.keptBefore || !c.killedToo)) continue;
            SCOPED_TRACE(std::string(c.what) + (killed ? ", killed" : ", closed by signal"));
            // Right after an edit: its kept write would come long after the signal.
            // Killed: the kept write comes once the gesture has begun.
            MainWindow& w = StartEdited(c.keptBefore || killed ? 50 : 60000);
            ASSERT_FALSE(HasFatalFailure());
            if (c.keptBefore) {
                ASSERT_TRUE(ProcessEventsUntil(kept));
                ProcessEventsFor(100);
            } else {
                ASSERT_FALSE(kept());
            }
            const Places before = PlacesOf(w);
            ASSERT_EQ(before.OnSheet.size(), 3u);
            {
                const HeldButton held;
                c.gesture(w);
                if (killed) {
                    EXPECT_TRUE(ProcessEventsUntil(kept, 5000)) << "the kept write waits for the release";
                    // Killed while the button is still held.
                    window.reset();
                } else {
                    w.CloseFromSignal();
                    EXPECT_TRUE(ProcessEventsUntil([this] { return closed; }, 3000));
                }
            }
            window.reset();
            closed = false;

            MainWindow& again = Start(QStringLiteral("zenvarit40"), {}, RealPanel());
            ASSERT_TRUE(again.OpenProject(Path("Backup.prj")));
            EXPECT_EQ(PlacesOf(again), before);
            EXPECT_EQ(Wires(again.MainSheet()), c.wires);
            window.reset();
        }
}

TEST_F(GestureCloseTest, ASaveDuringAMoveWritesTheProjectAsItStoodBeforeAndTheMoveStaysUnsaved) {
    // P.prj holds two LEDs; the session places a third, then moves the first on the sheet and,
    // with the button still held, saves (a close answered "Ja", or Ctrl+S). The file holds the
    // three LEDs where they stood before the move; what the move changes is still unsaved: a
    // close by signal during the move keeps nothing more, one after it keeps the move.
    ASSERT_NO_FATAL_FAILURE(WriteProject());
    struct Case {
        const char* what;
        std::function<void(MainWindow&)> then;
        // The kept copy holds the moved LED; otherwise nothing is kept.
        bool keptMoved;
    };
    const Case cases[] = {
        {"closed answering Yes",
         [this](MainWindow& w) {
             answer = QMessageBox::Yes;
             w.close();
             EXPECT_TRUE(closed);
         },
         false},
        {"saved, then closed by signal during the move",
         [this](MainWindow& w) {
             EXPECT_TRUE(w.SaveUnderCurrentName());
             EXPECT_TRUE(w.HoldsEdits()) << "the move is not in the file";
             w.CloseFromSignal();
             EXPECT_TRUE(ProcessEventsUntil([this] { return closed; }, 3000));
         },
         false},
        {"saved, then the move ended, then closed by signal",
         [this](MainWindow& w) {
             EXPECT_TRUE(w.SaveUnderCurrentName());
             w.MainSheet().Editor().MouseUp(Qt::LeftButton, {}, {});
             w.CloseFromSignal();
             EXPECT_TRUE(ProcessEventsUntil([this] { return closed; }, 3000));
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MainWindow& w = StartEdited(60000);
        ASSERT_FALSE(HasFatalFailure());
        const Places before = PlacesOf(w);
        TPlatine& sheet = w.MainSheet();
        const QPoint on = Leds(sheet)[0]->BodyRect.center();
        sheet.Editor().MouseDown(Qt::LeftButton, {}, on);
        sheet.Editor().MouseMove({}, on + QPoint(1200, 3000));
        const Places moved = PlacesOf(w);
        ASSERT_NE(moved, before);
        c.then(w);
        window.reset();
        closed = false;

        MainWindow& again = Start(QStringLiteral("zenvarit40"), {}, RealPanel());
        ASSERT_TRUE(again.OpenProject(Project()));
        EXPECT_EQ(PlacesOf(again), before);
        if (c.keptMoved) {
            ASSERT_TRUE(again.OpenProject(Path("Backup.prj")));
            EXPECT_EQ(PlacesOf(again), moved);
        } else {
            EXPECT_FALSE(QFile::exists(Path("Backup.prj")));
        }
        window.reset();
    }
}
