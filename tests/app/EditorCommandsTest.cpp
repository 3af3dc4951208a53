// The editor's commands on an offscreen main window: keys through the window's key handling,
// the menus' enabling, the component popup, the zoom commands and the mouse around the sheet,
// tidying up, the recent projects and the hint box placement.
#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <functional>

#include "AppFixture.h"
#include "FakeLinks.h"
#include "app/MacroFiles.h"
#include "app/SheetView.h"
#include "components/analog/MathFunctions.h"
#include "components/digital/Gates.h"
#include "core/model/Makro.h"
#include "core/model/Segment.h"
#include "core/model/Text.h"
#include "core/services/Help.h"
#include "core/services/Language.h"
#include "core/services/props/PropertyRows.h"
#include "core/services/props/ScriptedHost.h"
#include "core/sheet/SheetEditor.h"

namespace {

// Takes the place of the real help viewer and keeps the context number of each call in call order;
// the string that comes with it is dropped. A test clears the list and then compares it as a
// whole, so a call too many shows up as well as a wrong number.
class RecordingHelp : public HelpViewer {
public:
    void Show(const QString&, int context) override { contexts.push_back(context); }
    std::vector<int> contexts;
};

// Puts a label on the sheet with its position at the given sheet point. MoveBy takes an offset, so
// the label's own start position is subtracted first: a label that starts at (50, 50) and is
// wanted at (1000, 1000) moves by (950, 950). The sheet owns the label from then on, and the
// returned reference holds as long as the sheet keeps the object. The cast is sound because the
// object passed in was made as a TText just above.
TText& AddLabel(TPlatine& sheet, const QString& text, QPoint at) {
    auto label = MakeObject<TText>();
    label->LabelText = text;
    label->MoveBy(at - QPoint(label->X, label->Y));
    return static_cast<TText&>(*sheet.AppendObject(std::move(label)));
}

// Puts a component on the sheet with its wire stubs. The pointer is moved into the sheet, so the
// later steps work on the reference that AppendObject gives back. The component is already in
// place when its stubs are added, and it is left unselected, so a test selects what it needs
// itself.
template <class T>
T& AddComponent(TPlatine& sheet, QPoint at) {
    auto component = MakeObject<T>();
    component->MoveBy(at - QPoint(component->X, component->Y));
    auto& c = static_cast<T&>(*sheet.AppendObject(std::move(component)));
    sheet.HookComponent(c);
    sheet.AddPinStubs(c);
    c.SetSelected(false);
    return c;
}

TBTAnd& AddGate(TPlatine& sheet, QPoint at) {
    return AddComponent<TBTAnd>(sheet, at);
}

// The areas of a widget painted since it was made.
class PaintedArea : public QObject {
public:
    // Qt drops an event filter when the filter object is destroyed, so a PaintedArea may be a
    // local that dies before the widget it watches.
    explicit PaintedArea(QWidget& widget) { widget.installEventFilter(this); }
    // In the widget's own pixels. Paint events add to it and nothing takes away from it, so a new
    // measurement needs a new object.
    QRegion painted;

protected:
    // Returns false so that the event goes on to the widget, which still paints as usual.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(e)->region();
        return false;
    }
};

// Finds the wire stub that belongs to a pin, or null when the sheet holds none. Pins are compared
// by address, so pass the pin inside the component on the sheet and not a copy of it.
TSegment* StubOf(const TPlatine& sheet, const TBauteilPin& pin) {
    for (const auto& o : sheet.Objects())
        if (auto* s = dynamic_cast<TSegment*>(o.get()); s && s->IsStub() && s->StubPin() == &pin) return s;
    return nullptr;
}

// Counts wires and stubs too, not just components and labels.
int SelectedCount(const TPlatine& sheet) {
    return int(std::count_if(sheet.Objects().begin(), sheet.Objects().end(),
                             [](const auto& o) { return o->Selected; }));
}

}  // namespace

// The base of the tests below: a temporary program folder from AppTest, a main window with fake
// links that Open makes, and a help viewer that records. Because the window is made by Open and
// not by SetUp, a test can start it several times, in different languages or once per table row.
class EditorTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // The program keeps a pointer to this fixture's member, so TearDown has to take it back
        // before the fixture is destroyed.
        SetHelpViewer(&help);
    }
    void TearDown() override {
        // Taken back first, while the help member is still alive; the base class then destroys the
        // window and resets the globals.
        SetHelpViewer(nullptr);
        AppTest::TearDown();
    }

    // A main window shown and active, as the user works with it.
    MainWindow& Open(int language = 0) {
        // The old window goes before the log is emptied: it calls its links until it is destroyed,
        // and those calls would otherwise stand at the head of the new window's log.
        window.reset();
        log = LinkLog();
        IniFile lang(Path("SPRACHE.INI"), IniFile::Links::Followed);
        // Written before the window is made, which takes its language from this file: 0 is German,
        // 1 English and 2 French.
        lang.WriteInteger("Sprache", "Sprache", language);
        EXPECT_TRUE(SaveIni(lang));
        // FakeLinks is given the address of the panel pointer, so after this call the tests can
        // set the state of the fake panel that belongs to this window.
        MainWindow& w = Start("zenvarit40", {}, FakeLinks(log, &panel));
        // A fixed size, so that the viewport has room for the pixel positions the mouse tests use.
        w.resize(1200, 900);
        w.show();
        w.activateWindow();
        // The key commands act just while the main window is active, so a key sent earlier would
        // be lost. EXPECT is used because ASSERT can't stand in a function that returns a value.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w, 20000));
        return w;
    }
    TPlatine& Sheet() { return window->MainSheet(); }
    // Null when no action has that object name; the names are those of the program's menu items
    // and tool buttons.
    QAction* Action(const char* name) { return window->findChild<QAction*>(name); }
    // The items a top menu offers once it has opened (visible and enabled), by object name.
    QString Opened(const char* menuName) {
        // The menu isn't really opened. Sending its aboutToShow signal runs the code that enables
        // and hides the items, and what is left is read from the actions. The result is the object
        // names in menu order with a space between, such as "Index InternetForum1", and an empty
        // string when the menu offers nothing.
        auto* menu = window->menuBar()->findChild<QMenu*>(menuName);
        EXPECT_TRUE(menu) << menuName;
        if (!menu) return {};
        emit menu->aboutToShow();
        QStringList on;
        for (QAction* a : menu->actions())
            if (!a->isSeparator() && a->isVisible() && a->isEnabled()) on << a->objectName();
        return on.join(' ');
    }
    QWidget* Viewport() { return window->View()->viewport(); }
    // Uses the zoom and scroll position of the moment, so a pixel worked out before a zoom or
    // scroll no longer fits afterwards.
    QPoint Pixel(QPoint sheetPoint) { return Sheet().SheetToDevice(sheetPoint); }

    // Two labels "A" and "B", "A" selected; what the key commands change is summed up by State.
    void TwoLabels() {
        // "A" comes first in the sheet's object list and "B" second; the order in State and the
        // indexes 0 and 1 in the tests rest on this.
        AddLabel(Sheet(), "A", {1000, 1000});
        AddLabel(Sheet(), "B", {3000, 1000});
        Sheet().SelectObject(Sheet().Objects()[0].get(), true);
    }
    // Sums up in one line what a key could change, so that a row of the table also fails on an
    // unwanted side effect. The order lists label texts, while the object count takes in wires as
    // well: two labels and one wire give "3 objects" and "order AB". The number after "front"
    // counts the calls that raise the panel, and the brackets hold the commands sent to the links.
    QString State() {
        QString order;
        for (const auto& o : Sheet().Objects())
            if (auto* t = dynamic_cast<TText*>(o.get())) order += QString(t->LabelText);
        return QStringLiteral("%1 objects, %2 selected, buffer %3, %4, grid %5, order %6, front %7, [%8]")
            .arg(Sheet().ObjectCount())
            .arg(SelectedCount(Sheet()))
            .arg(window->CopyBuffer().isEmpty() ? "empty" : "full")
            .arg(SimRunning ? "running" : "stopped")
            .arg(Sheet().SheetGridVisible)
            .arg(order)
            .arg(log.calls.count("fp front"))
            .arg(log.commands.join(", "));
    }

    // Null until the first Open, and set anew by each one. A test that calls Start itself can't
    // use it.
    FakePanel* panel = nullptr;
    RecordingHelp help;
};

// Each row starts a new window with two labels, prepares it, checks the state, presses the key and
// checks the state again. The check before the key shows that a difference comes from the key and
// not from the preparation.
TEST_F(EditorTest, EachKeyRunsItsCommand) {
    // The state right after TwoLabels. Rows that expect one command on the links cut the closing
    // "[]" with chopped(2) and add their own, so "front 0, []" becomes "front 0, [fp add page]".
    const QString base = "2 objects, 1 selected, buffer empty, stopped, grid 0, order AB, front 0, []";
    struct Case {
        const char* what;
        int key;
        Qt::KeyboardModifiers keys;
        std::function<void(MainWindow&)> prepare;
        QString before, after;
    };
    const auto none = [](MainWindow&) {};
    // A start drops the selection; "A" is selected again while it runs.
    const auto run = [](MainWindow& w) {
        // Serves the rows about a running circuit. The selection is needed there: with nothing
        // selected, Del and Ctrl+D would change nothing anyway and the rows would prove nothing.
        w.StartSimulation();
        w.MainSheet().SelectObject(w.MainSheet().Objects()[0].get(), true);
    };
    const Case cases[] = {
        {"F9 starts",
         Qt::Key_F9,
         {},
         none,
         base,
         "2 objects, 0 selected, buffer empty, running, grid 0, order AB, front 0, []"},
        {"F9 starts whatever modifiers are held", Qt::Key_F9, Qt::ShiftModifier | Qt::ControlModifier, none,
         base, "2 objects, 0 selected, buffer empty, running, grid 0, order AB, front 0, []"},
        {"Esc stops and brings the panel to the front",
         Qt::Key_Escape,
         {},
         run,
         "2 objects, 1 selected, buffer empty, running, grid 0, order AB, front 0, []",
         "2 objects, 1 selected, buffer empty, stopped, grid 0, order AB, front 1, []"},
        {"Del deletes the selection",
         Qt::Key_Delete,
         {},
         none,
         base,
         "1 objects, 0 selected, buffer empty, stopped, grid 0, order B, front 0, []"},
        {"Shift+Del deletes too", Qt::Key_Delete, Qt::ShiftModifier, none, base,
         "1 objects, 0 selected, buffer empty, stopped, grid 0, order B, front 0, []"},
        {"Ctrl+A selects all", Qt::Key_A, Qt::ControlModifier, none, base,
         "2 objects, 2 selected, buffer empty, stopped, grid 0, order AB, front 0, []"},
        {"Ctrl+C copies", Qt::Key_C, Qt::ControlModifier, none, base,
         "2 objects, 1 selected, buffer full, stopped, grid 0, order AB, front 0, []"},
        {"Ctrl+X cuts", Qt::Key_X, Qt::ControlModifier, none, base,
         "1 objects, 0 selected, buffer full, stopped, grid 0, order B, front 0, []"},
        {"Ctrl+V pastes a copy that hangs at the cursor", Qt::Key_V, Qt::ControlModifier,
         [](MainWindow& w) { w.Kopieren1Click(); },
         "2 objects, 1 selected, buffer full, stopped, grid 0, order AB, front 0, []",
         "3 objects, 1 selected, buffer full, stopped, grid 0, order ABA, front 0, []"},
        {"Ctrl+D duplicates", Qt::Key_D, Qt::ControlModifier, none, base,
         "3 objects, 1 selected, buffer full, stopped, grid 0, order ABA, front 0, []"},
        {"F12 shows the front panel",
         Qt::Key_F12,
         {},
         none,
         base,
         "2 objects, 1 selected, buffer empty, stopped, grid 0, order AB, front 1, []"},
        {"Ctrl+G shows the grid", Qt::Key_G, Qt::ControlModifier, none, base,
         "2 objects, 1 selected, buffer empty, stopped, grid 1, order AB, front 0, []"},
        {"Shift+PgUp brings the selection to the front", Qt::Key_PageUp, Qt::ShiftModifier, none, base,
         "2 objects, 1 selected, buffer empty, stopped, grid 0, order BA, front 0, []"},
        {"Shift+PgDn sends the selection to the back", Qt::Key_PageDown, Qt::ShiftModifier,
         [](MainWindow& w) {
             // "A" is first in the list already, so sending it to the back would change nothing.
             // With "B" selected instead, the order goes from AB to BA.
             w.MainSheet().SelectAll(false);
             w.MainSheet().SelectObject(w.MainSheet().Objects()[1].get(), true);
         },
         base, "2 objects, 1 selected, buffer empty, stopped, grid 0, order BA, front 0, []"},
        {"Ctrl+Del tidies up: the empty wire goes, the labels stay", Qt::Key_Delete, Qt::ControlModifier,
         [](MainWindow& w) {
             // Both ends at the same point make a wire of no length, the kind that tidying up
             // removes. It adds to the object count but not to the order of the labels.
             w.MainSheet().AddWire({5000, 5000}, {5000, 5000});
         },
         "3 objects, 1 selected, buffer empty, stopped, grid 0, order AB, front 0, []",
         "2 objects, 0 selected, buffer empty, stopped, grid 0, order AB, front 0, []"},
        {"Ctrl+O adds a front-panel page", Qt::Key_O, Qt::ControlModifier, none, base,
         base.chopped(2) + "[fp add page]"},
        {"Ctrl+F opens the front-panel settings", Qt::Key_F, Qt::ControlModifier, none, base,
         base.chopped(2) + "[fp settings]"},
        {"Ctrl+I opens the configuration", Qt::Key_I, Qt::ControlModifier, none, base,
         base.chopped(2) + "[configuration]"},
        {"Ctrl+H opens the hardware connections", Qt::Key_H, Qt::ControlModifier, none, base,
         base.chopped(2) + "[hardware]"},
        {"Ctrl+P prints the sheet", Qt::Key_P, Qt::ControlModifier, none, base,
         base.chopped(2) + "[print sheet]"},
        {"Ctrl+N starts a new project", Qt::Key_N, Qt::ControlModifier, none, base,
         "0 objects, 0 selected, buffer empty, stopped, grid 0, order , front 0, []"},
        // Editing a circuit while it runs would pull components out from under the step.
        {"Del while running deletes nothing",
         Qt::Key_Delete,
         {},
         run,
         "2 objects, 1 selected, buffer empty, running, grid 0, order AB, front 0, []",
         "2 objects, 1 selected, buffer empty, running, grid 0, order AB, front 0, []"},
        {"Ctrl+D while running duplicates nothing", Qt::Key_D, Qt::ControlModifier, run,
         "2 objects, 1 selected, buffer empty, running, grid 0, order AB, front 0, []",
         "2 objects, 1 selected, buffer empty, running, grid 0, order AB, front 0, []"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new window for each row, so that the copy buffer, the grid, a running circuit and the
        // log don't carry over from the row before.
        Open();
        TwoLabels();
        c.prepare(*window);
        // Compared as std::string so that a failure prints both states as readable text.
        EXPECT_EQ(State().toStdString(), c.before.toStdString());
        QTest::keyClick(window.get(), Qt::Key(c.key), c.keys);
        EXPECT_EQ(State().toStdString(), c.after.toStdString());
    }
}

// A command key works once per real press: a press marked as a repeat does nothing, and a release
// marked as a repeat doesn't count as letting go.
TEST_F(EditorTest, AHeldCtrlShortcutActsOncePerPress) {
    MainWindow& w = Open();
    AddLabel(Sheet(), "A", {1000, 1000});
    Sheet().SelectAll(true);
    // Without this step the test would prove little, since a copy still hanging at the cursor
    // might itself hold back the next duplicate. In any other edit mode the helper does nothing,
    // so it can be called when no copy hangs.
    auto drop = [&] {
        // A duplicate hangs at the cursor until a click puts it down.
        if (Sheet().EditMode != 3) return;
        const QPoint at = Pixel({2500, 2000});
        QTest::mouseMove(Viewport(), at);
        QTest::mouseClick(Viewport(), Qt::LeftButton, {}, at);
    };
    // A press without a release: the key stays down for the whole loop.
    QTest::keyPress(&w, Qt::Key_D, Qt::ControlModifier);
    for (int i = 0; i < 3; ++i) {
        // Put down, a duplicate could follow; the system's key repeat sends a release and a
        // press, both marked as repeated.
        drop();
        // Built by hand because the last argument, true, marks the event as a repeat.
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_D, Qt::ControlModifier, QString(), true);
        QApplication::sendEvent(&w, &release);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_D, Qt::ControlModifier, QString(), true);
        QApplication::sendEvent(&w, &press);
    }
    drop();
    // The label and one duplicate. Had the three repeats acted as well, there would be up to five
    // objects.
    EXPECT_EQ(Sheet().ObjectCount(), 2);
    // This press isn't marked as a repeat, yet it does nothing either, because the key has had no
    // real release so far.
    QTest::keyPress(&w, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(Sheet().ObjectCount(), 2) << "no release yet";
    // The real release that makes the shortcut ready again; the click after it brings the third
    // object.
    QTest::keyRelease(&w, Qt::Key_D, Qt::ControlModifier);
    QTest::keyClick(&w, Qt::Key_D, Qt::ControlModifier);
    drop();
    EXPECT_EQ(Sheet().ObjectCount(), 3);
}

// A shortcut held while the window loses the keyboard is released elsewhere: back in the
// window, the next key acts, and the shortcut still held does not act again.
TEST_F(EditorTest, AShortcutHeldWhenTheWindowLosesTheKeyboardCountsAsReleased) {
    MainWindow& w = Open();
    TwoLabels();
    // Pressed and not released, so the window still takes the key as held when it loses the
    // keyboard.
    QTest::keyPress(&w, Qt::Key_C, Qt::ControlModifier);
    ASSERT_FALSE(window->CopyBuffer().isEmpty());
    // The window events are sent straight to the window, so the test needs no second window and no
    // help from the display.
    QEvent lost(QEvent::WindowDeactivate);
    QApplication::sendEvent(&w, &lost);
    QEvent back(QEvent::WindowActivate);
    QApplication::sendEvent(&w, &back);
    // Held on: the display repeats it.
    QKeyEvent repeated(QEvent::KeyPress, Qt::Key_D, Qt::ControlModifier, QString(), true);
    // The loss of the keyboard counts as a release, so the repeat mark alone tells this press from
    // a new one.
    QApplication::sendEvent(&w, &repeated);
    EXPECT_EQ(Sheet().ObjectCount(), 2) << "a repeat of a key held across the change duplicated";
    QTest::keyClick(&w, Qt::Key_Delete);
    EXPECT_EQ(Sheet().ObjectCount(), 1) << "the first Delete after coming back did nothing";
}

// Shows two limits of the window's key handling: commands are held back while another window is
// active, and a text field inside the window keeps the keys it edits with.
TEST_F(EditorTest, KeysActOnlyWhileTheMainWindowIsActiveAndLeaveTextFieldsTheirEditingKeys) {
    MainWindow& w = Open();
    TwoLabels();
    QWidget other;
    other.setWindowTitle("front panel");
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other, 20000));
    // The key is sent to the main window although another one is active, and the delete command is
    // then called directly. "A" is still selected, so either of them would leave one object if it
    // acted.
    QTest::keyClick(&w, Qt::Key_Delete);
    w.Lschen1Click();
    EXPECT_EQ(Sheet().ObjectCount(), 2);
    other.close();

    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w, 20000));
    // The field belongs to the central widget, which deletes it along with the window.
    auto* field = new QLineEdit("text", w.centralWidget());
    field->show();
    field->setFocus();
    // In the field these two keys select and delete its text, so "text" becomes empty. On the
    // sheet they would select both labels and delete them; two objects with one selected show that
    // the keys did not reach it.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Delete);
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(Sheet().ObjectCount(), 2);
    EXPECT_EQ(SelectedCount(Sheet()), 1);
    // The function keys stay the window's.
    QTest::keyClick(field, Qt::Key_F9);
    EXPECT_TRUE(SimRunning);
}

// The help topic depends on how many components are selected: with exactly one it is that
// component's topic, otherwise it is context 0, the contents. Wire stubs selected along with a
// component don't count, and a label has no topic of its own.
TEST_F(EditorTest, HelpOpensTheTopicOfTheOneSelectedComponentElseTheContents) {
    MainWindow& w = Open();
    // Without the help file nothing opens.
    QTest::keyClick(&w, Qt::Key_F1);
    EXPECT_TRUE(help.contexts.empty());
    // An empty file is enough, as what matters here is that it exists.
    QFile(Path("Zenvarit40.CHM")).open(QIODevice::WriteOnly);

    TBTAnd& a = AddGate(Sheet(), {1000, 1000});
    TBTAnd& b = AddGate(Sheet(), {3000, 1000});
    TText& label = AddLabel(Sheet(), "L", {5000, 1000});
    // A gate that is on no sheet, made to read the expected help context from the class instead of
    // writing the number into the test.
    const TBTAnd expected;
    struct Case {
        const char* what;
        std::vector<TBauteil*> selected;
        int context;
    };
    const Case cases[] = {
        {"one component", {&a}, expected.HelpContext},
        {"one component and its wire stubs", {&a, StubOf(Sheet(), a.Outputs[0])}, expected.HelpContext},
        {"two components", {&a, &b}, 0},
        {"a label", {&label}, 0},
        {"nothing", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sheet().SelectAll(false);
        // The flag is set directly, so that just the objects named in the row are selected.
        for (TBauteil* o : c.selected) o->Selected = true;
        help.contexts.clear();
        QTest::keyClick(&w, Qt::Key_F1);
        QTest::keyClick(&w, Qt::Key_F1, Qt::ControlModifier);
        Action("Index")->trigger();
        // F1, Ctrl+F1 and the menu item must each open the same topic once. The round brackets
        // make a vector of three equal numbers; with braces it would hold 3 and the context.
        EXPECT_EQ(help.contexts, std::vector<int>(3, c.context));
    }
}

TEST_F(EditorTest, ComponentPopupFollowsTheSelectionAndNamesTheComponentInItsHelpItem) {
    // Indexed by the language number given to Open. With the caption of the gate and the closing
    // accent, the item reads for example "Help for ´AND´".
    const char* const prefixes[] = {"Hilfe zu ´", "Help for ´", "Aide pour ´"};
    QFile(Path("Zenvarit40.CHM")).open(QIODevice::WriteOnly);  // the help item needs the help file
    for (int language = 0; language < 3; ++language) {
        SCOPED_TRACE(language);
        MainWindow& w = Open(language);
        TBTAnd& gate = AddGate(Sheet(), {1000, 1000});
        auto* popup = w.findChild<QMenu*>("BauteilMenu");
        ASSERT_TRUE(popup);
        auto enabled = [&] {
            QStringList on;
            for (QAction* a : popup->actions())
                if (!a->isSeparator() && a->isVisible() && a->isEnabled()) on << a->objectName();
            return on.join(' ');
        };
        // A right click on the gate selects it and opens the popup.
        QTest::mouseClick(Viewport(), Qt::RightButton, {}, Pixel(gate.BodyRect.center()));
        // The popup may open a moment after the click, so the test runs the event loop until it is
        // visible before it reads the items.
        ASSERT_TRUE(ProcessEventsUntil([&] { return popup->isVisible(); }));
        EXPECT_TRUE(gate.Selected);
        EXPECT_EQ(
            enabled(),
            "Eigenschaften Hilfe2 Ausschneiden2 Kopieren2 Duplizieren2 Lschen2 NachVorn NachHinten Tauschen");
        EXPECT_EQ(Action("Hilfe2")->text(), QString(prefixes[language]) + "AND´");
        EXPECT_FALSE(Action("WeitereInformationen1")->isVisible());
        popup->close();

        // Nothing selected; the copy buffer allows pasting.
        w.Kopieren1Click();
        // The copy was made while the gate was still selected; now the selection is dropped, so
        // that pasting is the one thing left to offer.
        Sheet().SelectAll(false);
        // A point beside the gate, which stands at (1000, 1000), so the click meets the empty
        // sheet.
        QTest::mouseClick(Viewport(), Qt::RightButton, {}, Pixel({2000, 2000}));
        ASSERT_TRUE(ProcessEventsUntil([&] { return popup->isVisible(); }));
        EXPECT_FALSE(gate.Selected);
        EXPECT_EQ(enabled(), "Einfgen2");
        EXPECT_FALSE(Action("Hilfe2")->isVisible());
        popup->close();
    }
}

// Each item of the component popup acts on the component right-clicked, of two on the sheet.
TEST_F(EditorTest, ComponentPopupItemsActOnTheComponentRightClicked) {
    struct Case {
        const char* item;
        // The gate clicked: the first or the second of the sheet's order.
        int clicked;
        // What became of it: 'm' mirrored, 'l' last of the gates, 'f' first, 'g' gone.
        char effect;
    };
    // The gate clicked is the one on which the effect can be seen: the first is brought to the
    // front and the second sent to the back, since the other way round the order would stay as it
    // was.
    for (const Case& c : {Case{"Tauschen", 1, 'm'}, Case{"NachVorn", 0, 'l'}, Case{"NachHinten", 1, 'f'},
                          Case{"Lschen2", 0, 'g'}}) {
        SCOPED_TRACE(c.item);
        MainWindow& w = Open();
        TBTAnd* gates[] = {&AddGate(Sheet(), {1000, 1000}), &AddGate(Sheet(), {3000, 1000})};
        TBTAnd& clicked = *gates[c.clicked];
        // With two gates, 1 minus the clicked index gives the other one: 1 gives 0 and 0 gives 1.
        const TBTAnd* other = gates[1 - c.clicked];
        auto* popup = w.findChild<QMenu*>("BauteilMenu");
        ASSERT_TRUE(popup);
        QTest::mouseClick(Viewport(), Qt::RightButton, {}, Pixel(clicked.BodyRect.center()));
        ASSERT_TRUE(ProcessEventsUntil([&] { return popup->isVisible(); }));
        Action(c.item)->trigger();
        popup->close();
        // Lists just the gates, in sheet order. Their wire stubs are in the same list, so the
        // first or last object of the sheet need not be a gate. Called after the menu item has
        // run, it shows the new order.
        const auto place = [&] {
            std::vector<const TBauteil*> components;
            for (const auto& o : Sheet().Objects())
                if (dynamic_cast<TBTAnd*>(o.get())) components.push_back(o.get());
            return components;
        };
        switch (c.effect) {
            case 'm':
                EXPECT_TRUE(clicked.Mirrored);
                EXPECT_FALSE(other->Mirrored);
                break;
            case 'l':
                EXPECT_EQ(place().back(), &clicked);
                break;
            case 'f':
                EXPECT_EQ(place().front(), &clicked);
                break;
            case 'g':
                // The clicked gate no longer exists here, so its reference must not be used; the
                // list is compared with the gate that is left.
                EXPECT_EQ(place(), std::vector<const TBauteil*>{other});
                break;
        }
    }
}

// Follows the menus through an empty sheet, a selection, a filled copy buffer and a running
// circuit. The items are set when a menu opens, so a menu is opened again after a change before it
// is read.
TEST_F(EditorTest, MenusEnableTheirItemsWhenTheyOpen) {
    MainWindow& w = Open();
    auto opened = [&](const char* menuName) { return Opened(menuName); };
    // With nothing on the sheet, Drucken1 is missing from the list; it appears further down once
    // there are labels.
    EXPECT_EQ(opened("Datei1"),
              "DateiNeu ffnen2 Speichern1 Speichernals1 Beispiele1 Makroimportieren1 "
              "MakroSpeichern1 Compilieren1 Beenden1");
    EXPECT_EQ(opened("Bearbeiten1"), "");
    EXPECT_EQ(opened("Fenster1"), "");
    EXPECT_EQ(opened("Frontplatte1"),
              "Eigenschaften1 NeueFrontplatteerzeugen1 FPAnzeigen Drucken2 Zwischenablage1");

    // The toolbar follows the selection and the copy buffer.
    EXPECT_FALSE(Action("tb_ZoomObjects")->isEnabled());
    TwoLabels();
    QTest::keyClick(&w, Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(Action("tb_Cut")->isEnabled());
    EXPECT_TRUE(Action("tb_ZoomMarked")->isEnabled());
    EXPECT_TRUE(Action("tb_ZoomObjects")->isEnabled());
    // A selection alone doesn't allow pasting; that takes a filled copy buffer, as the check after
    // Kopieren1Click shows.
    EXPECT_FALSE(Action("tb_Paste")->isEnabled());
    Sheet().SelectAll(false);
    Sheet().SelectObject(Sheet().Objects()[0].get(), true);
    // These two settings together change what the panel menu offers: Lschen3 comes in, while
    // Eigenschaften1 and NeueFrontplatteerzeugen1 go.
    panel->pages = 2;
    panel->mainDesign = false;
    EXPECT_EQ(opened("Datei1"),
              "DateiNeu ffnen2 Speichern1 Speichernals1 Beispiele1 Makroimportieren1 "
              "MakroSpeichern1 Drucken1 Compilieren1 Beenden1");
    EXPECT_EQ(opened("Bearbeiten1"),
              "Ausschneiden1 Kopieren1 Duplizieren1 Allesauswhlen1 Aufrumen1 Lschen1 nachvornesetzen1 "
              "Nachhintensetzen1");
    w.Kopieren1Click();
    EXPECT_TRUE(Action("tb_Paste")->isEnabled());
    EXPECT_TRUE(opened("Bearbeiten1").contains("Einfgen1"));
    EXPECT_EQ(opened("Frontplatte1"), "Lschen3 FPAnzeigen Drucken2 Zwischenablage1");

    w.MainSheet().SheetGridVisible = true;
    // Opened for its effect and not for its result: the check marks of the options menu are
    // brought up to date when it opens.
    opened("Optionen1");
    EXPECT_TRUE(Action("Raster1")->isChecked());
    EXPECT_TRUE(Action("Hinweistexte")->isChecked());

    // While the circuit runs, the menus offer nothing that edits it.
    w.StartSimulation();
    EXPECT_EQ(opened("Datei1"), "");
    EXPECT_EQ(opened("Bearbeiten1"), "");
    w.SB_StopClick();
}

TEST_F(EditorTest, CommandsOfToolsNotInTheProgramAreShownDisabled) {
    // The links of the program as it ships today: the hardware connections are not in it.
    window.reset();
    // Started without links instead of through Open, so there is no fake panel here and the panel
    // pointer must not be used.
    MainWindow& w = Start();
    w.resize(1200, 900);
    w.show();
    TText& label = AddLabel(Sheet(), "A", {1000, 1000});
    Sheet().SelectObject(&label, true);
    auto offered = [&](const char* menuName) { return Opened(menuName); };
    EXPECT_EQ(offered("Datei1"), "DateiNeu ffnen2 Speichern1 Speichernals1 Beispiele1 Makroimportieren1 "
                                 "MakroSpeichern1 Drucken1 Compilieren1 Beenden1");
    EXPECT_EQ(offered("Optionen1"), "Raster1 Hinweistexte Stckliste1");
    EXPECT_EQ(offered("Konfiguration1"), "Anwendung1");
    EXPECT_EQ(offered("Hilfe1"), "UnterstuetzteHardware1 InternetForum1");  // no help file
    EXPECT_FALSE(Action("tb_ConfigHW")->isEnabled());
    for (const char* tool : {"tb_Neu", "tb_Open", "tb_Save", "tb_Frontplatte", "tb_ZoomAll", "tb_Print", "tb_SList",
                             "tb_Config", "tb_Compile"})
        EXPECT_TRUE(Action(tool)->isEnabled()) << tool;
    EXPECT_TRUE(w.findChild<QToolButton*>("HintBtn")->isEnabled());
    // A stop enables the toolbar again, but not this.
    w.StartSimulation();
    w.SB_StopClick();
    // The stop switches the toolbar back on as a whole, so this button shows whether the missing
    // tool is taken into account there too.
    EXPECT_FALSE(Action("tb_ConfigHW")->isEnabled());
    EXPECT_EQ(offered("Konfiguration1"), "Anwendung1");

    // With the help file the help items come back.
    QFile(Path("Zenvarit40.CHM")).open(QIODevice::WriteOnly);
    // No new start is needed: the help file is looked for each time the menu opens.
    EXPECT_EQ(offered("Hilfe1"), "Index UnterstuetzteHardware1 InternetForum1");
}

TEST_F(EditorTest, PanelCommandsGoToTheFrontPanel) {
    MainWindow& w = Open();
    // Must send nothing. The list of commands below would otherwise begin with two "fp delete
    // page" instead of one.
    w.Lschen3Click();  // one page: nothing to delete
    panel->pages = 2;
    w.Lschen3Click();
    w.NeueFrontplatteerzeugen1Click();
    w.Drucken2Click();
    w.Zwischenablage1Click();
    Action("tb_Frontplatte")->trigger();
    EXPECT_EQ(log.commands,
              QStringList({"fp delete page", "fp add page", "fp print", "fp copy", "fp settings"}));
    EXPECT_TRUE(log.calls.contains("fp show"));
}

TEST_F(EditorTest, ViewButtonsSwitchTheDisplaysAndFollowTheSettings) {
    MainWindow& w = Open();
    Action("SB_Text")->trigger();
    EXPECT_EQ(Sheet().EditMode, 4);
    // Back from text mode, so that the rest of the test works in the mode for selecting.
    Sheet().EditMode = 1;

    TBTAnd& gate = AddGate(Sheet(), {1000, 1000});
    auto* status = w.findChild<QToolButton*>("SB_Status");
    auto* hints = w.findChild<QToolButton*>("HintBtn");
    ASSERT_TRUE(status && hints);
    // Switching the display on reaches the sheet's own flag and the components already on it, and
    // it brings the front panel to the front.
    status->click();
    EXPECT_TRUE(Sheet().ShowComponentStates);
    EXPECT_TRUE(gate.StateDisplay);
    EXPECT_EQ(log.calls.count("fp front"), 1);
    // A duplicate shows its state as the button says.
    Sheet().SelectObject(&gate, true);
    w.Duplizieren1Click();
    // Checks the whole sheet: the gate, its stubs and the duplicate that still hangs at the
    // cursor.
    for (const auto& o : Sheet().Objects()) EXPECT_TRUE(o->StateDisplay);
    status->click();
    EXPECT_FALSE(gate.StateDisplay);

    ASSERT_TRUE(ComponentHintsOn);
    hints->click();
    EXPECT_FALSE(ComponentHintsOn);

    // The grid has a tool button and a menu item. One switches it on and the other off again, and
    // the button's check mark has to follow in both cases.
    Action("SB_Raster")->trigger();
    EXPECT_TRUE(Sheet().SheetGridVisible);
    EXPECT_TRUE(Action("SB_Raster")->isChecked());
    Action("Raster1")->trigger();
    EXPECT_FALSE(Sheet().SheetGridVisible);
    EXPECT_FALSE(Action("SB_Raster")->isChecked());

    Action("Hinweistexte")->trigger();
    // Turning the hint texts off is also passed on to the parts list, with 0 for off.
    EXPECT_EQ(log.commands.last(), "parts list hints 0");
}

TEST_F(EditorTest, ZoomCommandsStepAboutTheViewCentreWithinTheLimits) {
    Open();
    TPlatine& sheet = Sheet();
    AddLabel(sheet, "A", {4000, 4000});
    sheet.SetZoom(5);
    // The zoom was set on the sheet directly, so the view has to be told before its commands are
    // used.
    window->View()->SheetChanged();
    const QSize view = Viewport()->size();
    auto centre = [&] { return sheet.DeviceToSheet(QPoint(view.width() / 2, view.height() / 2)); };
    struct Step {
        const char* action;
        double zoom;
    };
    // Each step multiplies or divides by 1.4. From 5 this gives 7, 9.8, 13.72 and 19.208; the next
    // would be 26.9 and is held at 20, where a further step changes nothing. Down again it goes to
    // 20 / 1.4 and 20 / 1.96.
    const Step steps[] = {{"tb_ZoomPlus", 7.0},         {"tb_ZoomPlus", 9.8},         {"tb_ZoomPlus", 13.72},
                          {"tb_ZoomPlus", 19.208},      {"tb_ZoomPlus", 20.0},        {"tb_ZoomPlus", 20.0},
                          {"tb_ZoomMinus", 20.0 / 1.4}, {"tb_ZoomMinus", 20.0 / 1.96}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.action);
        const QPoint before = centre();
        Action(s.action)->trigger();
        EXPECT_NEAR(sheet.Zoom(), s.zoom, 1e-9);
        // The sheet point at the centre stays there (to a pixel).
        const QPoint after = sheet.SheetToDevice(before);
        // One pixel of play, because sheet points and pixels are whole numbers and the conversion
        // rounds.
        EXPECT_NEAR(after.x(), view.width() / 2, 1);
        EXPECT_NEAR(after.y(), view.height() / 2, 1);
    }
    // More steps than needed: 20 divisions by 1.4 would bring 10.2 down to about 0.012. The zoom
    // stops at the limit itself, so it can be compared exactly.
    for (int i = 0; i < 20; ++i) Action("tb_ZoomMinus")->trigger();
    EXPECT_EQ(sheet.Zoom(), TPlatine::kMinZoom);

    Action("tb_ZoomAll")->trigger();
    // The sheet is 20000 units in both directions, with 15 units to a pixel at zoom 1. A view 1000
    // pixels wide thus needs 1000 * 15 / 20000 = 0.75, and the smaller of the two values lets the
    // whole sheet fit.
    EXPECT_NEAR(sheet.Zoom(), std::min(view.width() * 15.0 / 20000, view.height() * 15.0 / 20000), 1e-9);
    EXPECT_EQ(QPoint(sheet.ScrollX, sheet.ScrollY), QPoint(0, 0));

    // Zoomed to the label: it fills the view less 30 pixels.
    window->tb_ZoomObjectsClick();
    const double objects = sheet.Zoom();
    EXPECT_GT(objects, 5.0);
    sheet.SetZoom(1);
    window->tb_ZoomMarkedClick();  // nothing selected: no change
    EXPECT_EQ(sheet.Zoom(), 1.0);
    sheet.SelectAll(true);
    window->tb_ZoomMarkedClick();
    // The label is the sole object, so zooming to the selection must give the same value as
    // zooming to the objects.
    EXPECT_EQ(sheet.Zoom(), objects);
}

TEST_F(EditorTest, TheWheelZoomsInSelectAndZoomModeOnly) {
    Open();
    TPlatine& sheet = Sheet();
    sheet.SetZoom(5);
    window->View()->SheetChanged();
    // Turns the wheel over a fixed viewport point. A delta of 120 is one notch, and its sign gives
    // the direction.
    auto turn = [&](int delta) {
        const QPointF at(300, 200);
        QWheelEvent e(at, Viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(Viewport(), &e);
    };
    struct Case {
        uint8_t mode;
        int delta;
        double zoom;
    };
    // The rows build on each other, as the zoom is kept from one to the next. A notch is a factor
    // of 1.1: 5 goes to 5.5, back to 5.0 and then to 5 / 1.1. Modes 2 and 4 must leave that last
    // value alone.
    for (const Case& c : {Case{1, 120, 5.5}, Case{1, -120, 5.0}, Case{0, -120, 5.0 / 1.1},
                          Case{2, 120, 5.0 / 1.1}, Case{4, -120, 5.0 / 1.1}}) {
        sheet.EditMode = c.mode;
        const QPoint scroll(sheet.ScrollX, sheet.ScrollY);
        turn(c.delta);
        EXPECT_NEAR(sheet.Zoom(), c.zoom, 1e-9) << int(c.mode) << " " << c.delta;
        // In the other modes the wheel does not scroll either.
        if (c.mode > 1) {
            EXPECT_EQ(QPoint(sheet.ScrollX, sheet.ScrollY), scroll);
        }
    }
}

// While the circuit runs, the mouse does not edit: it finds the pin under it, a right click zooms
// out and a drag zooms in on a frame. The parts build on each other, so the zoom left by one is
// where the next begins.
TEST_F(EditorTest, WhileRunningTheMouseOverTheSheetZoomsAndFindsThePinUnderIt) {
    MainWindow& w = Open();
    TPlatine& sheet = Sheet();
    TBTAnd& gate = AddGate(sheet, {4000, 4000});
    sheet.SetZoom(5);
    sheet.CentreOn({4000, 4000});
    window->View()->SheetChanged();
    w.StartSimulation();
    const QSize view = Viewport()->size();

    // The pin of the stub under the mouse, the hint box 22 pixels right of and 6 above it.
    TSegment* stub = StubOf(sheet, gate.Outputs[0]);
    ASSERT_TRUE(stub);
    // The middle of the stub, a point that lies on the wire at any zoom.
    const QPoint over = Pixel((stub->StartPoint + stub->EndPoint) / 2);
    QTest::mouseMove(Viewport(), over);
    EXPECT_EQ(w.HoveredPin, &gate.Outputs[0]);
    ASSERT_FALSE(log.hintMoves.isEmpty());
    // The box is placed in window coordinates, so the mouse position in the viewport is converted
    // before the offset is added.
    EXPECT_EQ(log.hintMoves.last(), Viewport()->mapTo(&w, over) + QPoint(22, -6));
    QTest::mouseMove(Viewport(), Pixel({4500, 4500}));
    EXPECT_EQ(w.HoveredPin, nullptr);

    // A right click zooms out by 1.4 and centres the clicked point.
    const QPoint clicked(200, 150);
    // Converted before the click, because the same pixel stands for another sheet point once the
    // zoom has changed.
    const QPoint point = sheet.DeviceToSheet(clicked);
    QTest::mouseClick(Viewport(), Qt::RightButton, {}, clicked);
    EXPECT_NEAR(sheet.Zoom(), 5 / 1.4, 1e-9);
    EXPECT_NEAR(sheet.SheetToDevice(point).x(), view.width() / 2, 1);
    EXPECT_NEAR(sheet.SheetToDevice(point).y(), view.height() / 2, 1);

    // A band zooms to what it frames, centred.
    const double zoom = sheet.Zoom();
    const QPoint from(100, 100), to(600, 500);
    const QPoint middle = sheet.DeviceToSheet((from + to) / 2);
    QTest::mousePress(Viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(Viewport(), to);
    ASSERT_TRUE(w.View()->SurroundBand());
    QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, to);
    EXPECT_FALSE(w.View()->SurroundBand());
    // The pixels at both corners count, so a drag from (100, 100) to (600, 500) frames 501 by 401
    // pixels.
    const QPoint corners = to - from + QPoint(1, 1);
    // The direction that fits less often decides the zoom. A view of 1002 by 802 pixels would hold
    // the frame twice both ways and so double the zoom.
    EXPECT_NEAR(sheet.Zoom(),
                std::min(double(view.width()) / corners.x(), double(view.height()) / corners.y()) * zoom,
                0.05);
    EXPECT_NEAR(sheet.SheetToDevice(middle).x(), view.width() / 2, 2);
    EXPECT_NEAR(sheet.SheetToDevice(middle).y(), view.height() / 2, 2);
    // Nothing on the sheet was touched.
    EXPECT_FALSE(gate.Selected);
    // The drag crossed the sheet with the left button, which would select or move objects if the
    // circuit were stopped.
    EXPECT_EQ(QPoint(gate.X, gate.Y), QPoint(4000, 4000));
    // A pin under the mouse is forgotten at the stop: the circuit may change before the next run.
    sheet.CentreOn(stub->StartPoint);
    w.View()->SheetChanged();
    QTest::mouseMove(Viewport(), Pixel((stub->StartPoint + stub->EndPoint) / 2));
    ASSERT_EQ(w.HoveredPin, &gate.Outputs[0]);
    w.SB_StopClick();
    EXPECT_EQ(w.HoveredPin, nullptr);
}

TEST_F(EditorTest, BesideTheSheetABandZoomsAndSelectsNothing) {
    Open();
    TPlatine& sheet = Sheet();
    TText& label = AddLabel(sheet, "A", {1000, 1000});
    // Small enough that the sheet ends inside the viewport: 20000 units at 15 to the pixel,
    // halved, are about 667 pixels.
    sheet.SetZoom(0.5);
    window->View()->SheetChanged();
    const int sheetRight = sheet.PixelSize().width();
    // The band reaches 80 pixels past the sheet's edge and has to stay inside the viewport.
    ASSERT_LT(sheetRight + 100, Viewport()->width());
    const QPoint from(sheetRight + 20, 20), to(sheetRight + 80, 60);
    QTest::mousePress(Viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(Viewport(), to);
    QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, to);
    EXPECT_GT(sheet.Zoom(), 1.0);
    EXPECT_FALSE(label.Selected);
    // The sheet's editor must not have begun a selection frame of its own for this drag.
    EXPECT_FALSE(sheet.Editor().Selector);
}

TEST_F(EditorTest, TidyingUpSelectsDanglingWiresOnly) {
    MainWindow& w = Open();
    TPlatine& sheet = Sheet();
    TBTAnd& a = AddGate(sheet, {1000, 1000});
    TBTAnd& b = AddGate(sheet, {3000, 1000});
    // Pin positions are read from the sheet, so the wires below meet the pins exactly.
    const QPoint out(a.Outputs[0].X, a.Outputs[0].Y);
    const QPoint in(b.Inputs[0].X, b.Inputs[0].Y);
    // A wire between two pins, tidy already.
    sheet.AddWire(out, QPoint(in.x(), out.y()));
    sheet.AddWire(QPoint(in.x(), out.y()), in);
    // Puts the wires in order first, so that the tidying up that follows finds nothing to do and
    // selects nothing.
    sheet.NormalizeAllWires();
    w.Aufrumen1Click();
    EXPECT_EQ(SelectedCount(sheet), 0);

    // A chain of three wires from a pin to nowhere, and a wire of no length.
    const QPoint end(b.Outputs[0].X, b.Outputs[0].Y);
    // Counted before the four new wires. Three of them stay and the one of no length goes, hence
    // before + 3 below.
    const int before = sheet.ObjectCount();
    std::vector<TSegment*> chain = {sheet.AddWire(end, end + QPoint(200, 0)),
                                    sheet.AddWire(end + QPoint(200, 0), end + QPoint(200, 200)),
                                    sheet.AddWire(end + QPoint(200, 200), end + QPoint(400, 200))};
    sheet.AddWire({8000, 8000}, {8000, 8000});
    w.Aufrumen1Click();
    EXPECT_EQ(sheet.ObjectCount(), before + 3);
    EXPECT_EQ(SelectedCount(sheet), 3);
    // The pointers are used after the tidying up, which selects the dangling wires and leaves
    // deleting them to the user. One end at a pin doesn't save the chain, since its other end
    // leads nowhere.
    for (TSegment* s : chain) EXPECT_TRUE(s->Selected);
}

// Sets a fixed value to 2 through the property dialog, once on the main sheet and once inside a
// macro's tab, and waits for the view to repaint the symbol without any further action.
TEST_F(EditorTest, ConfirmedPropertiesRedrawTheSymbolAtOnceOnTheMainSheetAndInAMacroTab) {
    MainWindow& w = Open();
    ScriptedHost dialog;
    // Answers the dialog in place of a user: fills in the value field, found by its translated
    // caption, and confirms.
    dialog.Script = [](PropertyPage& page, ScriptedHost&) {
        page.Get<TEditProp>(Translate(QStringLiteral("Wert"))).SetText(QStringLiteral("2"));
        return mrOk;
    };
    // The program now holds a pointer to a local object, so it is taken back at the end of the
    // test.
    SetSharedPropertyDialog(&dialog);
    TBTFest& outside = AddComponent<TBTFest>(Sheet(), {1000, 1000});
    // A macro whose inner sheet holds a fixed value, its tab open.
    TPlatine circuit;
    AddComponent<TBTFest>(circuit, {1000, 1000});
    const QString file = Path("fest.mak");
    {
        // The inner block closes the file and so writes it out before the import reads it.
        QFile f(file);
        FrontPanelLink noPanel;
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(MacroFileBytes(circuit, noPanel));
    }
    ASSERT_TRUE(w.ImportMacroFile(file, false, Sheet()));
    // The import appends the macro to the sheet, so it is the last object.
    auto* macro = dynamic_cast<TMakro*>(Sheet().Objects().back().get());
    ASSERT_TRUE(macro && macro->InnerSheet());
    TPlatine& inner = *macro->InnerSheet();
    // The macro was read from a file, so its inner sheet holds its own objects; the component put
    // on the circuit above is not among them.
    TBTFest* inside = nullptr;
    for (const auto& o : inner.Objects())
        if (auto* f = dynamic_cast<TBTFest*>(o.get())) inside = f;
    ASSERT_TRUE(inside);

    for (auto [sheet, fixed] : {std::pair{&Sheet(), &outside}, {&inner, inside}}) {
        SCOPED_TRACE(sheet == &inner ? "in the macro's tab" : "on the main sheet");
        if (sheet == &inner) w.OpenMacroSheet(*macro);
        ASSERT_EQ(w.CurrentSheet(), sheet);
        sheet->SelectAll(false);
        sheet->SelectObject(fixed, true);
        // Lets paints still waiting from the selection and the tab change run out. The area is
        // made after that, so what it records comes from the confirmed dialog.
        ProcessEventsFor(100);
        PaintedArea area(*Viewport());
        w.EigenschaftenClick();
        EXPECT_EQ(fixed->Value, 2);
        // From sheet units to viewport pixels, rounded outwards to whole ones, to match the area
        // recorded.
        const QRect body = w.View()->ViewMapping().mapRect(QRectF(fixed->BodyRect)).toAlignedRect();
        // Two pixels come off each side, so that a repaint which merely touches the symbol's edge
        // doesn't count: 40 by 30 pixels become 36 by 26. The wait ends as soon as the symbol is
        // painted or at the time limit, and the check after it decides.
        ProcessEventsUntil([&] { return area.painted.contains(body.adjusted(2, 2, -2, -2)); });
        EXPECT_TRUE(area.painted.contains(body.adjusted(2, 2, -2, -2)))
            << "painted " << area.painted.boundingRect().x() << "," << area.painted.boundingRect().y() << " "
            << area.painted.boundingRect().width() << "x" << area.painted.boundingRect().height();
    }
    SetSharedPropertyDialog(nullptr);
}

// Names with capitals, as a Linux path has them: the list, the menu, the caption and the
// settings file keep every letter as written, also through a new start.
TEST_F(EditorTest, RecentProjectsKeepTheirPlaceAndOpenFromTheMenu) {
    MainWindow& w = Open();
    QDir().mkpath(Path("Beispiele"));
    // Saved in this order, the list has b first and a second, the newest on top.
    const QString a = Path("Beispiele/Schalter und Lampe.prj"), b = Path("Beispiele/Motor B.prj");
    ASSERT_TRUE(w.SaveProject(a, true));
    ASSERT_TRUE(w.SaveProject(b, true));
    EXPECT_EQ(w.windowTitle(), "Zenvarit 4.0 - [" + b + "]");
    // The same file under another case keeps the list as it was.
    const QString lower = Path("Beispiele/schalter und lampe.prj");
    // Needs a file system that tells capitals from small letters, because QFile::copy fails when
    // the target exists.
    ASSERT_TRUE(QFile::copy(a, lower));
    ASSERT_TRUE(w.OpenProject(lower));
    EXPECT_EQ(w.windowTitle(), "Zenvarit 4.0 - [" + lower + "]");
    // A file saved under a name that isn't a project's doesn't enter the list.
    ASSERT_TRUE(w.SaveProject(Path("notes.txt"), true));
    EXPECT_EQ(w.RecentProjects().mid(0, 2), QStringList({b, a}));
    const IniFile ini(Path("Settings/VELQAR.INI"), IniFile::Links::Followed);
    EXPECT_EQ(ini.ReadString("History", "D1", ""), b);
    EXPECT_EQ(ini.ReadString("History", "D2", ""), a);

    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start == 0 ? "as saved" : "read back at a new start");
        // The new window uses the same program folder, so its list can come from nowhere but the
        // settings file.
        if (start == 1) Open();
        auto* file = window->menuBar()->findChild<QMenu*>("Datei1");
        emit file->aboutToShow();
        // The "&" makes the digit the key for the item in the open menu.
        EXPECT_EQ(Action("History1")->text(), "&1 " + b);
        EXPECT_EQ(Action("History2")->text(), "&2 " + a);
        EXPECT_TRUE(Action("History2")->isVisible());
        EXPECT_FALSE(Action("History3")->isVisible());
        EXPECT_TRUE(Action("HistorySeparator")->isVisible());
    }
    Action("History2")->trigger();
    // Opening from the menu gives back the path with its capitals, in the file name as in the
    // window title.
    EXPECT_EQ(window->CurrentFileName(), a);
    EXPECT_EQ(window->windowTitle(), "Zenvarit 4.0 - [" + a + "]");
}

TEST_F(EditorTest, SheetHintsSitAboveTheMouseInsideTheWindow) {
    MainWindow& w = Open();
    // The box is 120 × 30 (the fake's size).
    struct Case {
        QPoint mouse;  // viewport pixels
        bool shifted;
    };
    // In the second row the mouse is 20 pixels from the viewport's right edge, so a box 120 wide
    // would stick out of the window and is moved left.
    for (const Case& c : {Case{{100, 300}, false}, Case{{Viewport()->width() - 20, 300}, true}}) {
        QTest::mouseMove(Viewport(), c.mouse);
        // Moving the mouse may itself place a hint, so the list is emptied just before the call
        // being tested.
        log.hintMoves.clear();
        w.WMShowHint("AND");
        ASSERT_EQ(log.hintMoves.size(), 1);
        const QPoint mouse = Viewport()->mapTo(&w, c.mouse);
        // The box's lower edge is 5 pixels above the mouse. When shifted, its right edge is 10
        // pixels from the window's: in a window 1200 wide it starts at 1200 - 10 - 120 = 1070.
        const QPoint expected(c.shifted ? w.width() - 10 - 120 : mouse.x(), mouse.y() - 5 - 30);
        EXPECT_EQ(log.hintMoves.first(), expected);
        EXPECT_EQ(log.hints.last(), "AND");
    }
    const int hidden = log.hintsHidden;
    // An empty text hides the box instead of showing an empty one.
    w.WMShowHint(QString());
    EXPECT_EQ(log.hintsHidden, hidden + 1);
}

TEST_F(EditorTest, AComponentsHintGoesWhenTheComponentOrTheProjectGoes) {
    const struct {
        const char* What;
        std::function<void(MainWindow&, TBTAnd&)> Do;
    } cases[] = {
        {"delete",
         [](MainWindow& w, TBTAnd& gate) {
             w.MainSheet().SelectObject(&gate, true);
             w.Lschen1Click();
         }},
        {"cut",
         [](MainWindow& w, TBTAnd& gate) {
             w.MainSheet().SelectObject(&gate, true);
             w.Ausschneiden1Click();
         }},
        {"new project", [](MainWindow& w, TBTAnd&) { w.ResetProject(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        MainWindow& w = Open();
        // Set here so that the test doesn't depend on how this global was left.
        ComponentHintsOn = true;
        TBTAnd& gate = AddGate(Sheet(), {4000, 4000});
        Sheet().CentreOn({4000, 4000});
        w.View()->SheetChanged();
        // A first move to the corner, away from the gate, so that the next one is a real move onto
        // it and brings up its hint.
        QTest::mouseMove(Viewport(), QPoint(5, 5));
        QTest::mouseMove(Viewport(), Pixel(gate.GetBounds().center()));
        ASSERT_FALSE(w.View()->CurrentHint().isEmpty());
        const int hidden = log.hintsHidden;
        c.Do(w, gate);
        // The hint's text has to go together with the box, or the view would still hold the hint
        // of a component that no longer exists.
        EXPECT_TRUE(w.View()->CurrentHint().isEmpty());
        // Hiding more than once does no harm, so the count just has to have grown.
        EXPECT_GT(log.hintsHidden, hidden);
    }
}
