// Where the whole-program crawl clicks, measured on the program's own windows: the editor is
// started on a project in a program folder of its own as the program starts, on the same
// display, so its windows take the same places, sizes and fonts the program's will. Prints,
// in pixels from the top-left corner of the window named:
//
//   button NAME X Y          a button of the tool column or the toolbar (main window)
//   menu NAME X Y            a menu's title in the menu bar (main window)
//   item MENU NAME X Y       an item of a menu or a popup, from the menu's own top-left corner
//                            (a negative Y: from its bottom-left corner)
//   target KIND X Y          where the popup of an object of the kind opens: on the main
//                            window, KIND is component (one with properties), hardware (a
//                            hardware component), wire, label, background or macro; on the
//                            panel window, element; a project without one prints none
//                            (drop: a second free place of the sheet, where what a paste hangs
//                            at the pointer is dropped; drop-KIND: one for the copies of the
//                            object of the kind that its popup's rows paste)
//   object KIND TEXT         which object the target of KIND is, in words for the log
//   double WHERE-N X Y       where a double click picks the N-th component of the main sheet
//                            (WHERE is sheet, main window) or element of the front panel
//                            (panel, panel window); "object WHERE-N" names it, and "quiet
//                            WHERE-N" follows for one without properties, whose double click
//                            opens nothing
//   caption MENU NAME TEXT   the text of an item that has a name of its own; "caption menu NAME
//                            TEXT" that of a menu of the menu bar
//   greyed MENU NAME         an item of a menu or a popup that shows greyed out now
//   identity KIND KEY        how the saved project names the target of KIND (project_facts):
//                            "component CLASS X Y", "macro X Y", "wire X1 Y1 X2 Y2", "label X
//                            Y" on the sheet, "element CLASS NAME" on the panel
//   button panel NAME X Y    a button of the panel window's toolbar or status bar as edit mode
//                            shows them (panel window)
//   button panel-run NAME X Y
//                            a button of the panel window's toolbar as the run shows it
//   target decor X Y         where a right click picks the decor element the dressing added;
//                            its popup's items follow as "item decor ..."
//   tab page-N X Y           the tab of page N once the crawl's rows have added three pages
//                            (panel window); "item tabs NAME X Y" the items of the tabs' popup,
//                            "item FPLSUB page-N X Y" the page items of the element popup's
//                            submenu then
//   grid N                   the panel's grid step in edit mode
//   target instrument-N X Y  where an element with a popup of its own (an instrument) opens it
//                            during a run (panel window); "kind instrument-N CLASS" its class,
//                            its items as the run shows them follow as "item instrument-N
//                            TEXT X Y", those greyed out then as "greyed instrument-N TEXT";
//                            "playback instrument-N 0|1" whether a recorder's component allows
//                            playback
//   run TEXT                 how the run started for the measures above: "steps", "ended" (it
//                            ended by itself before them) or "refused" (it did not start)
//   stepping X Y W H         the place and size of the LED the dressed clock lights (panel
//                            window)
//   rate X Y W H             the place and size of the steps-per-second display (main window)
//   stops TEXT               the project holds a component that ends its run (named)
//   panel TITLE              the title of the front-panel window
//   place panel X Y          where the front-panel window is put, on the screen
//
//   crawl_targets <program folder> <project file>
//
// With --dress first it measures nothing: it adds to the project what the crawl needs on every
// example and saves it, each object on a free place of the sheet as shown at the start: a
// switch (a component with properties and a front-panel element), a wire, a label and a
// macro block with one macro pin, and a clock generator lighting an LED, whose element is put on
// a free place of the panel, as are the switch's and a decor label "Crawl".
//
//   crawl_targets --dress <program folder> <project file>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDeadlineTimer>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTabBar>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <typeinfo>
#include <utility>
#include <vector>

#include "app/MacroFiles.h"
#include "app/MainWindow.h"
#include "app/SheetView.h"
#include "app/UpdateCheck.h"
#include "core/model/IOBauteil.h"
#include "core/model/Makro.h"
#include "core/model/Segment.h"
#include "core/model/Text.h"
#include "core/services/Globals.h"
#include "core/sheet/SheetEditor.h"
#include "frontpanel/DecorElements.h"
#include "frontpanel/Design.h"
#include "frontpanel/Frontplatte.h"
#include "frontpanel/PanelGlobals.h"
#include "frontpanel/PanelLink.h"
#include "hardware/HardwareProgramLink.h"
#include "hardware/framework/HardwareDialog.h"
#include "instruments/YtComponent.h"
#include "platform/NumberLocale.h"

namespace {

void Print(const char* what, const QString& name, QPoint p) {
    std::printf("%s %s %d %d\n", what, qPrintable(name), p.x(), p.y());
}

// Every item of `menu` as it shows now, under the menu's name `name`; those greyed out are
// named once more.
// The items below the list of recent projects are placed from the menu's bottom (a negative
// y): the list grows as projects are opened and saved.
void PrintItems(const QString& name, QMenu& menu) {
    bool belowRecent = false;
    const int height = menu.sizeHint().height();
    for (QAction* a : menu.actions()) {
        if (a->objectName().startsWith(QLatin1String("History"))) belowRecent = true;
        if (a->isSeparator() || !a->isVisible()) continue;
        // An item without a name of its own is named by its text: "&&" stands for "&", a single
        // "&" marks the key; blanks become "_".
        QString text = a->text();
        text.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(u'&').replace(u'\x01', u'&');
        const QString item = a->objectName().isEmpty() ? text.replace(u' ', u'_') : a->objectName();
        const QPoint at = menu.actionGeometry(a).center();
        const bool fromBottom = belowRecent && !a->objectName().startsWith(QLatin1String("History"));
        std::printf("item %s %s %d %d\n", qPrintable(name), qPrintable(item), at.x(),
                    fromBottom ? at.y() - height : at.y());
        if (!a->objectName().isEmpty())
            std::printf("caption %s %s %s\n", qPrintable(name), qPrintable(item), qPrintable(text));
        if (!a->isEnabled()) std::printf("greyed %s %s\n", qPrintable(name), qPrintable(item));
    }
}

// A press and a release of `button` at `at` of `widget`.
void Click(QWidget& widget, QPoint at, Qt::MouseButton button) {
    const QPointF local(at), global(widget.mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, button, button, Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, button, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &release);
}

void RightClick(QWidget& widget, QPoint at) {
    Click(widget, at, Qt::RightButton);
}

// Closes every modal box and dialog that shows while it lives (while the run starts: a device
// that is not there), as the user's Cancel would; the first one's title is kept.
class BoxCloser {
public:
    BoxCloser() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            // A window without a title of its own shows the program's name.
            if (first_.isEmpty())
                first_ = dialog->windowTitle().isEmpty() ? QGuiApplication::applicationDisplayName() : dialog->windowTitle();
            dialog->reject();
        });
        timer_.start(50);
    }
    const QString& FirstTitle() const { return first_; }

private:
    QTimer timer_;
    QString first_;
};

// The title of the dialog `open` shows (the object's own properties), printed as "title NAME
// TEXT": what a command on the object must open, whichever way it is reached.
void PrintTitle(const QString& name, const std::function<void()>& open) {
    BoxCloser closer;
    open();
    if (!closer.FirstTitle().isEmpty())
        std::printf("title %s %s\n", qPrintable(name), qPrintable(closer.FirstTitle()));
}

// Where a right click picks the object: a component's body, a wire's middle, a label's middle.
QPoint PickPoint(const TBauteil& o) {
    if (const auto* c = dynamic_cast<const TIOBauteil*>(&o))
        return (c->BodyRect.topLeft() + c->BodyRect.bottomRight()) / 2;
    if (const auto* w = dynamic_cast<const TSegment*>(&o)) return (w->StartPoint + w->EndPoint) / 2;
    const QRect b = o.GetBounds();
    return (b.topLeft() + b.bottomRight()) / 2;
}

// `text` with the two ends of the wire `w` filled in, start first.
QString WithEnds(const QString& text, const TSegment& w) {
    return text.arg(w.StartPoint.x()).arg(w.StartPoint.y()).arg(w.EndPoint.x()).arg(w.EndPoint.y());
}

// The object in words for the log.
QString Describe(const TBauteil& o) {
    if (const auto* m = dynamic_cast<const TMakro*>(&o))
        return QStringLiteral("macro block %1%2 \"%3\"")
            .arg(m->DesignatorPrefix.str())
            .arg(m->Number)
            .arg(m->MacroName.str());
    if (const auto* c = dynamic_cast<const TIOBauteil*>(&o))
        return QStringLiteral("%1 %2%3")
            .arg(QLatin1String(c->ClassName()), c->DesignatorPrefix.str())
            .arg(c->Number);
    if (const auto* w = dynamic_cast<const TSegment*>(&o))
        return WithEnds(QStringLiteral("wire from %1,%2 to %3,%4"), *w);
    if (const auto* t = dynamic_cast<const TText*>(&o))
        return QStringLiteral("label \"%1\"").arg(t->LabelText.str());
    return QLatin1String(o.ClassName());
}

// How the saved project names the object (the lines of project_facts after "sheet N ").
QString Identity(const TBauteil& o) {
    if (dynamic_cast<const TMakro*>(&o)) return QStringLiteral("macro %1 %2").arg(o.X).arg(o.Y);
    if (const auto* c = dynamic_cast<const TIOBauteil*>(&o))
        return QStringLiteral("component %1 %2 %3").arg(QLatin1String(c->ClassName())).arg(c->X).arg(c->Y);
    if (const auto* w = dynamic_cast<const TSegment*>(&o))
        return WithEnds(QStringLiteral("wire %1 %2 %3 %4"), *w);
    return QStringLiteral("label %1 %2").arg(o.X).arg(o.Y);
}

// The name the element `e` of a component has once the crawl has cut the component `cut`: the
// program numbers a class's components again in the sheet's order when one of them goes, so
// the element of a later one of that class then carries the number before. The rows that
// follow the cut find the element by this name. An element of no component keeps its own.
QString NameAfterCut(TPlatine& sheet, const TFP_Element* e, const TBauteil* cut) {
    const TIOBauteil* owner = nullptr;
    for (const auto& o : sheet.Objects())
        if (const auto* c = dynamic_cast<const TIOBauteil*>(o.get()); c && c->FrontElement == e) owner = c;
    if (!owner) return e->ElementName;
    int n = owner->Number;
    if (cut && cut != owner && typeid(*cut) == typeid(*owner)) {
        n = 0;
        for (const auto& o : sheet.Objects()) {
            if (o.get() == cut || typeid(*o) != typeid(*owner) || !dynamic_cast<const TIOBauteil*>(o.get())) continue;
            ++n;
            if (o.get() == owner) break;
        }
    }
    return owner->DesignatorPrefix.str() + QString::number(n);
}

// An element in words for the log: its class and the component it belongs to, by the name it
// has once `cut` is cut.
QString DescribeElement(TPlatine& sheet, const TFP_Element* e, const TBauteil* cut = nullptr) {
    const bool owned = std::any_of(sheet.Objects().begin(), sheet.Objects().end(), [e](const auto& o) {
        const auto* c = dynamic_cast<const TIOBauteil*>(o.get());
        return c && c->FrontElement == e;
    });
    return QLatin1String(e->metaObject()->className()) +
           (owned ? QStringLiteral(" of ") + NameAfterCut(sheet, e, cut) : QString());
}

int SelectedCount(const TPlatine& sheet) {
    int n = 0;
    for (const auto& o : sheet.Objects()) n += o->Selected && !(o->AsSegment() && o->AsSegment()->IsStub());
    return n;
}

// The part of the sheet that shows in the view, in sheet units, a margin inside its edges.
QRect ShownPart(MainWindow& window) {
    TPlatine& sheet = window.MainSheet();
    const QRect view = window.View()->viewport()->rect().adjusted(30, 30, -30, -30);
    return QRect(sheet.DeviceToSheet(view.topLeft()), sheet.DeviceToSheet(view.bottomRight()));
}

// The centre of a free place of `size` (sheet units) in the shown part of the sheet, clear of
// every object and of `avoid` by `margin`; none when there is no such place. With `beyondView` a
// sheet whose shown part is full gives a place below everything on it.
std::optional<QPoint> FreePlace(MainWindow& window, QSize size, int margin, bool beyondView = false,
                                const std::vector<QRect>& avoid = {}) {
    TPlatine& sheet = window.MainSheet();
    const QRect shown = ShownPart(window);
    const int step = std::max(20, sheet.SheetGrid);
    for (int y = shown.top(); y + size.height() <= shown.bottom(); y += step)
        for (int x = shown.left(); x + size.width() <= shown.right(); x += step) {
            const QRect place(QPoint(x, y), size);
            const QRect clear = place.adjusted(-margin, -margin, margin, margin);
            bool free = std::none_of(avoid.begin(), avoid.end(), [&clear](const QRect& r) { return r.intersects(clear); });
            for (const auto& o : sheet.Objects())
                if (o->GetBounds().intersects(clear)) {
                    free = false;
                    break;
                }
            if (free) return sheet.SnapToGrid(place.center());
        }
    if (!beyondView) return std::nullopt;
    int bottom = shown.top();
    for (const auto& o : sheet.Objects()) bottom = std::max(bottom, o->GetBounds().bottom());
    return sheet.SnapToGrid(QPoint(shown.left() + size.width() / 2, bottom + margin + size.height() / 2));
}

// Waits (within 10 s) until `window` is shown on the screen: a popup opened before shows nothing.
void WaitExposed(QWidget& window) {
    const QDeadlineTimer shown(10000);
    while (!(window.windowHandle() && window.windowHandle()->isExposed()) && !shown.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Where a click of `button` at the middle of `object` lands in the view, when that place shows
// and the click selects the object alone. `clicked` is told whether it did, before the selection
// is cleared, while what the click opened still shows.
template <class Clicked>
std::optional<QPoint> ClickedAlone(MainWindow& window, const TBauteil& object, Qt::MouseButton button,
                                   Clicked clicked) {
    TPlatine& sheet = window.MainSheet();
    QWidget* viewport = window.View()->viewport();
    const QPoint at = sheet.SheetToDevice(PickPoint(object));
    if (!viewport->rect().adjusted(4, 4, -4, -4).contains(at)) return std::nullopt;
    sheet.SelectAll(false);
    Click(*viewport, at, button);
    QApplication::processEvents();
    const bool hit = object.Selected && SelectedCount(sheet) == 1;
    clicked(hit);
    sheet.SelectAll(false);
    if (!hit) return std::nullopt;
    return at;
}

// The first object of `kind` on the main sheet that a right click at its middle selects alone;
// prints it and the component popup's items as they show for it, and answers it.
template <class Pick>
TBauteil* PrintSheetTarget(MainWindow& window, const char* kind, Pick pick) {
    TPlatine& sheet = window.MainSheet();
    QWidget* viewport = window.View()->viewport();
    auto* popup = window.findChild<QMenu*>(QStringLiteral("BauteilMenu"));
    std::vector<TBauteil*> candidates;
    for (const auto& o : sheet.Objects())
        if (pick(*o)) candidates.push_back(o.get());
    // A popup opened before its window is shown on the screen, or while the one before is
    // still closing there, may not show: the click is tried again, as ReadPopup does.
    WaitExposed(window);
    for (TBauteil* c : candidates) {
        std::optional<QPoint> at;
        bool read = false;
        for (int attempt = 0; attempt < 5 && !read; ++attempt) {
            at = ClickedAlone(window, *c, Qt::RightButton, [&](bool hit) {
                if (!popup) return;
                const QDeadlineTimer deadline(2000);
                while (hit && !popup->isVisible() && !deadline.hasExpired())
                    QApplication::processEvents(QEventLoop::AllEvents, 20);
                if (!popup->isVisible()) return;
                if (hit) PrintItems(QString::fromLatin1(kind), *popup);
                read = hit;
                popup->hide();
            });
            if (!at) break;
        }
        if (!at) continue;
        Print("target", QString::fromLatin1(kind), viewport->mapTo(&window, *at));
        std::printf("object %s %s\n", kind, qPrintable(Describe(*c)));
        std::printf("identity %s %s\n", kind, qPrintable(Identity(*c)));
        if (c->HasProperties) PrintTitle(QString::fromLatin1(kind), [c] { c->ShowProperties(); });
        return c;
    }
    return nullptr;
}

// Every component of the main sheet that a click at its middle selects alone.
void PrintDoubleTargets(MainWindow& window) {
    QWidget* viewport = window.View()->viewport();
    int n = 0;
    for (const auto& o : window.MainSheet().Objects()) {
        if (!dynamic_cast<TIOBauteil*>(o.get())) continue;
        const std::optional<QPoint> at = ClickedAlone(window, *o, Qt::LeftButton, [](bool) {});
        if (!at) continue;
        const QString name = QStringLiteral("sheet-%1").arg(++n);
        Print("double", name, viewport->mapTo(&window, *at));
        std::printf("object %s %s\n", qPrintable(name), qPrintable(Describe(*o)));
        if (!o->HasProperties)
            std::printf("quiet %s\n", qPrintable(name));
        else
            PrintTitle(name, [&o] { o->ShowProperties(); });
    }
}

// A free place of the sheet, where a right click selects nothing, and a second one, where what
// the rows paste (as large as `pasted`) is dropped without covering the first. Then a place of
// its own for the copies of each object the popup rows paste (`copied`, by the kind of the
// rows), as large as the object and the two drops a little beside each other, clear of the
// others: on a sheet that has no room for the largest of them at one place, a copy dropped
// where another kind's copy, or the example, lies takes the clicks meant for them.
void PrintBackgroundTarget(MainWindow& window, QSize pasted,
                           const std::vector<std::pair<const char*, const TBauteil*>>& copied) {
    TPlatine& sheet = window.MainSheet();
    QWidget* viewport = window.View()->viewport();
    auto* popup = window.findChild<QMenu*>(QStringLiteral("BauteilMenu"));
    const std::optional<QPoint> free = FreePlace(window, QSize(40, 40), 60);
    if (!free || !popup) return;
    const QPoint at = sheet.SheetToDevice(*free);
    sheet.SelectAll(false);
    WaitExposed(window);
    RightClick(*viewport, at);
    const QDeadlineTimer deadline(2000);
    do QApplication::processEvents(QEventLoop::AllEvents, 20);
    while (!popup->isVisible() && !deadline.hasExpired());
    const bool shown = popup->isVisible() && !sheet.AnySelected();
    if (shown) PrintItems(QStringLiteral("background"), *popup);
    popup->hide();
    if (!shown) return;
    Print("target", QStringLiteral("background"), viewport->mapTo(&window, at));
    std::printf("object background the free sheet at %d,%d\n", free->x(), free->y());
    // A second free place, where what hangs at the pointer after a paste is dropped: the
    // background's place stays free (a click there that hit a pasted copy would open the
    // component's popup, whose items lie a row lower).
    std::vector<QRect> taken{QRect(*free - QPoint(20, 20), QSize(40, 40))};
    std::optional<QPoint> drop;
    for (const QSize size : {pasted * 2, pasted, QSize(40, 40)})
        if (!drop) drop = FreePlace(window, size, 60, false, taken);
    if (drop) {
        Print("target", QStringLiteral("drop"), viewport->mapTo(&window, sheet.SheetToDevice(*drop)));
        std::printf("object drop the free sheet at %d,%d\n", drop->x(), drop->y());
        taken.emplace_back(*drop - QPoint(20, 20), QSize(40, 40));
    }
    // Two drops step 12 pixels each way (the crawl's step), either side of the middle.
    const QPoint steps = sheet.DeviceToSheet(QPoint(48, 48)) - sheet.DeviceToSheet(QPoint(0, 0));
    for (const auto& [kind, object] : copied) {
        if (!object) continue;
        const QSize size = object->GetBounds().size() + QSize(steps.x(), steps.y());
        std::optional<QPoint> place;
        for (const int margin : {60, 20})
            if (!place) place = FreePlace(window, size, margin, false, taken);
        if (!place) continue;
        Print("target", QStringLiteral("drop-%1").arg(QLatin1String(kind)),
              viewport->mapTo(&window, sheet.SheetToDevice(*place)));
        std::printf("object drop-%s the free sheet at %d,%d\n", kind, place->x(), place->y());
        taken.emplace_back(*place - QPoint(size.width() / 2, size.height() / 2), size);
    }
}

// Sends `widget` a right click's popup request at `at` (its own coordinates) and hands the
// popup that opens to `read` while it shows, then closes it; false when none showed. Looked for
// until it shows, whether the popup runs a loop of its own or returns at once; a busy machine
// may show it late, and a popup that cannot take the pointer yet (the window not yet shown)
// closes at once: asked again after a while.
bool ReadPopup(QWidget& window, QWidget& widget, QPoint at, const std::function<void(QMenu&)>& read) {
    bool done = false;
    QTimer look;
    look.setInterval(20);
    QObject::connect(&look, &QTimer::timeout, [&done, &look, &read] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        read(*menu);
        menu->close();
        done = true;
        look.stop();
    });
    look.start();
    for (int attempt = 0; attempt < 5 && !done; ++attempt) {
        WaitExposed(window);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget.mapToGlobal(at));
        QApplication::sendEvent(&widget, &event);
        const QDeadlineTimer deadline(2000);
        while (!done && !deadline.hasExpired()) QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    look.stop();
    return done;
}

// Every element of the front panel with a popup of its own, which it opens during a run, and
// that popup's items as the run shows them.
void PrintInstrumentTargets(TPlatine& sheet, TFrontplatte& panel) {
    TDesign* design = panel.MainDesign();
    if (!design) return;
    int n = 0;
    for (TFP_Element* e : design->Elements) {
        if (!e->isVisible() || e->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly).isEmpty()) continue;
        const QString name = QStringLiteral("instrument-%1").arg(++n);
        Print("target", name, e->mapTo(&panel, e->rect().center()));
        std::printf("object %s %s\n", qPrintable(name), qPrintable(DescribeElement(sheet, e)));
        std::printf("kind %s %s\n", qPrintable(name), e->metaObject()->className());
        // Whether the recorder offers playback is its component's setting.
        for (const auto& o : sheet.Objects())
            if (const auto* yt = dynamic_cast<const TBTGraf*>(o.get()); yt && yt->FrontElement == e)
                std::printf("playback %s %d\n", qPrintable(name), int(yt->AllowPlayback));
        // The right click reaches the widget under the pointer: a table's grid opens its popup.
        const QPoint centre = e->rect().center();
        QWidget* under = e->childAt(centre);
        QWidget& receiver = under ? *under : *e;
        ReadPopup(panel, receiver, receiver.mapFrom(e, centre), [&name](QMenu& menu) {
            PrintItems(name, menu);
            for (QAction* a : menu.actions())
                if (QMenu* sub = a->menu()) PrintItems(name + u'-' + sub->objectName(), *sub);
        });
    }
}

// The buttons of the panel window (its toolbar and, in edit mode, its status bar) as they show
// now, under `where`.
void PrintPanelButtons(TFrontplatte& panel, const char* where) {
    for (QToolButton* b : panel.findChildren<QToolButton*>()) {
        if (b->objectName().isEmpty() || !b->isVisible()) continue;
        Print("button", QStringLiteral("%1 %2").arg(QLatin1String(where), b->objectName()),
              b->mapTo(&panel, b->rect().center()));
    }
}

// Whether a click at `at` of the panel window reaches the element `e` (the designer takes the
// clicks of its elements in edit mode).
bool Reaches(TFrontplatte& panel, TDesign& design, TFP_Element* e, QPoint at) {
    const QRect shown = QRect(QPoint(0, 0), panel.size()).adjusted(4, 4, -4, -4);
    const QRect screen = panel.screen()->geometry().adjusted(4, 4, -4, -4);
    QWidget* under = panel.childAt(at);
    return shown.contains(at) && screen.contains(panel.mapToGlobal(at)) && under &&
           (under == &design || under == e || e->isAncestorOf(under)) &&
           design.ElementAt(design.mapFrom(&panel, at)) == design.IndexOfElement(e);
}

// Every element of the front panel that shows where a double click reaches it, with the title
// of its dialog.
void PrintElementDoubles(TPlatine& sheet, TFrontplatte& panel) {
    TDesign* design = panel.MainDesign();
    if (!design) return;
    int n = 0;
    for (TFP_Element* e : design->Elements) {
        if (!e->isVisible() || TDesign::IsDecor(e)) continue;
        const QPoint at = e->mapTo(&panel, e->rect().center());
        if (!Reaches(panel, *design, e, at)) continue;
        const QString name = QStringLiteral("panel-%1").arg(++n);
        Print("double", name, at);
        std::printf("object %s %s\n", qPrintable(name), qPrintable(DescribeElement(sheet, e)));
        PrintTitle(name, [e] { e->ShowProperties(); });
    }
}

// Prints the designer's popup at the element `e` as a right click there opens it: under
// `kind`, its items, and those of its submenu under the submenu's name.
void PrintElementPopup(TFrontplatte& panel, TDesign& design, TFP_Element* e, const QString& kind) {
    const QPoint at = e->mapTo(&panel, e->rect().center());
    ReadPopup(panel, design, design.mapFrom(&panel, at), [&kind](QMenu& menu) {
        PrintItems(kind, menu);
        for (QAction* a : menu.actions())
            if (QMenu* sub = a->menu()) PrintItems(a->objectName(), *sub);
    });
    Print("target", kind, at);
}

// The first element of the front panel that shows where a right click reaches it, but that of
// `cut`, which the crawl cuts before it comes to the element's rows.
TFP_Element* PrintElementTarget(TPlatine& sheet, TFrontplatte& panel, const TBauteil* cut) {
    const auto* owner = dynamic_cast<const TIOBauteil*>(cut);
    TDesign* design = panel.MainDesign();
    if (!design) return nullptr;
    for (TFP_Element* e : design->Elements) {
        if (!e->isVisible() || TDesign::IsDecor(e) || (owner && owner->FrontElement == e)) continue;
        if (!Reaches(panel, *design, e, e->mapTo(&panel, e->rect().center()))) continue;
        PrintElementPopup(panel, *design, e, QStringLiteral("element"));
        std::printf("object element %s\n", qPrintable(DescribeElement(sheet, e, cut)));
        std::printf("identity element %s %s\n", e->metaObject()->className(), qPrintable(NameAfterCut(sheet, e, cut)));
        PrintTitle(QStringLiteral("element"), [e] { e->ShowProperties(); });
        std::printf("page element %d\n", e->FrontplattenNR + 1);
        return e;
    }
    return nullptr;
}

// The decor element the dressing added (the label "Crawl"), where a right click picks it, and its
// popup.
void PrintDecorTarget(TFrontplatte& panel) {
    TDesign* design = panel.MainDesign();
    if (!design) return;
    for (TFP_Element* e : design->Elements) {
        auto* label = qobject_cast<TBeschriftung*>(e);
        if (!label || label->LabelString.str() != QLatin1String("Crawl") || !label->isVisible()) continue;
        if (!Reaches(panel, *design, e, e->mapTo(&panel, e->rect().center()))) return;
        PrintElementPopup(panel, *design, e, QStringLiteral("decor"));
        std::printf("object decor the label \"Crawl\" on the panel\n");
        PrintTitle(QStringLiteral("decor"), [e] { e->ShowProperties(); });
        return;
    }
}

// The pages the crawl's rows add (the popup's "Neue Frontplatte hinzufügen", its submenu's, the
// tabs' popup's), added here: where each tab then lies, the tabs' popup and the submenu's page
// items.
void PrintPageTargets(TFrontplatte& panel, TFP_Element* element) {
    TDesign* design = panel.MainDesign();
    if (!design || !element) return;
    std::printf("pages %d\n", panel.Tabs()->count());
    design->AddPage();
    design->AddPage();
    design->AddPage();
    panel.wm_FPActivate(0);
    for (int i = 0; i < 10; ++i) QApplication::processEvents(QEventLoop::AllEvents, 20);
    QTabBar* tabs = panel.Tabs();
    // A tab beyond the strip's width (behind its scroll buttons) cannot be clicked.
    const int shown = tabs->sizeHint().width() > tabs->width() ? tabs->width() - 40 : tabs->width();
    for (int i = 0; i < tabs->count() && tabs->isVisible(); ++i)
        if (tabs->tabRect(i).right() < shown)
            Print("tab", QStringLiteral("page-%1").arg(i + 1), tabs->mapTo(&panel, tabs->tabRect(i).center()));
    PrintItems(QStringLiteral("tabs"), *panel.TabMenu());
    const QPoint at = element->mapTo(&panel, element->rect().center());
    ReadPopup(panel, *design, design->mapFrom(&panel, at), [](QMenu& menu) {
        for (QAction* a : menu.actions()) {
            QMenu* sub = a->menu();
            if (!sub) continue;
            int page = 0;
            bool pages = false;
            for (QAction* item : sub->actions()) {
                if (item->isSeparator()) {
                    pages = true;
                } else if (pages) {
                    Print("item", QStringLiteral("%1 page-%2").arg(a->objectName()).arg(++page),
                          sub->actionGeometry(item).center());
                }
            }
        }
    });
}

// Starts the run of the project as it was saved and measures what the run shows: the panel's
// toolbar and the instruments' popups.
void PrintRunTargets(MainWindow& window, const QString& project) {
    BoxCloser closer;
    window.AskSaveChanges = [] { return int(QMessageBox::No); };
    TFrontplatte& panel = static_cast<PanelLink&>(window.FrontPanel()).Window();
    if (!window.OpenProject(project)) return;
    window.RequestStart();
    const QDeadlineTimer started(20000);
    while (!SimRunning && !started.hasExpired()) QApplication::processEvents(QEventLoop::AllEvents, 20);
    for (int i = 0; i < 20; ++i) QApplication::processEvents(QEventLoop::AllEvents, 20);
    std::printf("run %s\n", SimRunning ? "steps" : window.MainSheet().StepCounter > 0 ? "ended" : "refused");
    if (!SimRunning) return;
    PrintPanelButtons(panel, "panel-run");
    PrintInstrumentTargets(window.MainSheet(), panel);
}

// The bounds of what is selected.
std::optional<QRect> SelectedBounds(TPlatine& sheet) {
    std::optional<QRect> bounds;
    for (const auto& o : sheet.Objects())
        if (o->Selected) bounds = bounds ? bounds->united(o->GetBounds()) : o->GetBounds();
    return bounds;
}

// Drops what hangs at the cursor after a paste so that its bounds' centre moves by `delta`.
void DropMovedBy(TPlatine& sheet, QRect hanging, QPoint delta) {
    const QPoint from = (hanging.topLeft() + hanging.bottomRight()) / 2;
    sheet.Editor().MouseMove({}, from + delta);
    sheet.Editor().MouseUp(Qt::LeftButton, {}, from + delta);
    sheet.SelectAll(false);
}

// Drops what hangs at the cursor after a paste on a free place (FreePlace), `room` more to its right kept
// free; false when there is none.
bool DropOnFreePlace(MainWindow& window, int room = 0, bool beyondView = false) {
    TPlatine& sheet = window.MainSheet();
    std::optional<QRect> hanging = SelectedBounds(sheet);
    if (!hanging || sheet.EditMode != 3) return false;
    // Away from itself first: what hangs is an obstacle where the paste put it.
    sheet.Editor().MouseMove({}, QPoint(-100000, -100000));
    hanging = SelectedBounds(sheet);
    const std::optional<QPoint> place = FreePlace(window, hanging->size() + QSize(room, 0), 80, beyondView);
    const QPoint centre = (hanging->topLeft() + hanging->bottomRight()) / 2;
    DropMovedBy(sheet, *hanging, place ? *place - QPoint(room / 2, 0) - centre : QPoint());
    return place.has_value();
}

// Where the wire of a component's first input or output pin starts: the end of its stub
// farther from the body.
std::optional<QPoint> PinEnd(TPlatine& sheet, const TIOBauteil& component, bool input) {
    const QPoint body = component.BodyRect.center();
    for (const auto& o : sheet.Objects()) {
        const TSegment* s = o->AsSegment();
        if (!s || s->OwnerComponent != &component || s->StubIsInput != input) continue;
        const QPoint a = s->StartPoint - body, b = s->EndPoint - body;
        return a.manhattanLength() > b.manhattanLength() ? s->StartPoint : s->EndPoint;
    }
    return std::nullopt;
}

// The component just dropped: the last of its class on the sheet.
TIOBauteil* Last(TPlatine& sheet, const char* className) {
    TIOBauteil* found = nullptr;
    for (const auto& o : sheet.Objects())
        if (QLatin1String(o->ClassName()) == QLatin1String(className))
            found = dynamic_cast<TIOBauteil*>(o.get());
    return found;
}

// A clock generator lighting an LED, so that the panel shows whether a run still steps.
bool AddBlinker(MainWindow& window) {
    TPlatine& sheet = window.MainSheet();
    window.AddComponentOfKey(QStringLiteral("TBTTaktgeber"));
    // Only its LED needs to show, on the panel.
    if (!DropOnFreePlace(window, 400, true)) return false;
    TIOBauteil* clock = Last(sheet, "TBTTaktgeber");
    window.AddComponentOfKey(QStringLiteral("TBTLed"));
    std::optional<QRect> hanging = SelectedBounds(sheet);
    TIOBauteil* led = Last(sheet, "TBTLed");
    if (!clock || !led || !hanging) return false;
    const std::optional<QPoint> out = PinEnd(sheet, *clock, false), in = PinEnd(sheet, *led, true);
    if (!out || !in) return false;
    DropMovedBy(sheet, *hanging, *out + QPoint(160, 0) - *in);
    if (const std::optional<QPoint> at = PinEnd(sheet, *led, true)) sheet.AddWire(*out, *at);
    return true;
}

// A place in `area` of the design where `e` stands clear of every other element shown.
std::optional<QPoint> FreeSpot(const TDesign& design, const TFP_Element* e, QRect area) {
    for (int y = area.top(); y + e->height() <= area.bottom(); y += 8)
        for (int x = area.left(); x + e->width() <= area.right(); x += 8) {
            const QRect clear = QRect(QPoint(x, y), e->size()).adjusted(-8, -8, 8, 8);
            bool free = true;
            for (const TFP_Element* other : design.Elements)
                if (other != e && other->isVisible() && other->geometry().intersects(clear)) free = false;
            if (free) return QPoint(x, y);
        }
    return std::nullopt;
}

// The element `e` to a free place of the panel as it shows at the start, clear of every other
// element and `margin` inside the panel's edges: a click on it reaches it alone, the switch can
// be moved by the panel's tools in every direction, and the LED's blinking shows whether a run
// steps. A panel without such a place grows to the right, or else downwards, as far as the
// screen below the editor, where the crawl puts it, has room.
bool PlaceElementFree(MainWindow& window, TFP_Element* e, int margin) {
    TFrontplatte& panel = static_cast<PanelLink&>(window.FrontPanel()).Window();
    auto* design = e ? qobject_cast<TDesign*>(e->parentWidget()) : nullptr;
    if (!design) return false;
    const QRect screen = panel.screen()->geometry();
    const QSize frame = panel.frameGeometry().size() - panel.size();
    // What the screen shows of the panel once it lies below the editor.
    const QSize room(screen.width() - frame.width(), screen.bottom() - window.frameGeometry().bottom() - 5 - frame.height());
    const auto place = [&]() {
        const QRect shown = QRect(design->mapFrom(&panel, QPoint(0, 0)), panel.size().boundedTo(room))
                                .intersected(design->rect())
                                .adjusted(margin, std::max(40, margin), -margin, -margin);
        const std::optional<QPoint> at = FreeSpot(*design, e, shown);
        if (at) e->move(*at);
        return at.has_value();
    };
    if (place()) return true;
    // Room for the element with its margins beside what is there, or below it; the panel is as
    // high (wide) as the element with its margins needs at least.
    const QSize need(e->width() + 2 * margin + 16, e->height() + std::max(40, margin) + margin + 16);
    const QSize wider(panel.width() + need.width(), std::max(panel.height(), need.height() + 60));
    const QSize higher(std::max(panel.width(), need.width()), panel.height() + need.height());
    for (const QSize& grown : {wider, higher}) {
        if (grown.width() > room.width() || grown.height() > room.height()) continue;
        const QSize before = panel.size();
        panel.resize(grown);
        for (int i = 0; i < 10; ++i) QApplication::processEvents(QEventLoop::AllEvents, 20);
        if (place()) return true;
        panel.resize(before);
    }
    return false;
}

// The panel window wide enough for the tabs of three more pages beside its toolbar, as the
// crawl's rows add them.
void WidenForPages(MainWindow& window) {
    TFrontplatte& panel = static_cast<PanelLink&>(window.FrontPanel()).Window();
    QTabBar* tabs = panel.Tabs();
    int width = tabs->sizeHint().width();
    const QString widest = QStringLiteral("%1 %2").arg(panel.MainDesign()->NewPanelName().section(u' ', 0, -2)).arg(99);
    width += 3 * (tabs->fontMetrics().horizontalAdvance(widest) + 40);
    if (auto* bar = panel.findChild<QToolBar*>()) width += bar->sizeHint().width();
    width += 60;
    const int most = panel.screen()->geometry().width() - (panel.frameGeometry().width() - panel.width());
    if (panel.width() < width) panel.resize(std::min(width, most), panel.height());
}

// Adds what the crawl needs to the project and saves it; prints why it could not.
int Dress(MainWindow& window, const QString& project, const QString& folder) {
    TPlatine& sheet = window.MainSheet();
    sheet.SelectAll(false);
    window.AddComponentOfKey(QStringLiteral("TBTSchalter"));
    if (!DropOnFreePlace(window)) std::fprintf(stderr, "crawl_targets: no free place for a switch\n");
    // Room for moves of two grid steps of 32 pixels in every direction.
    const auto element = [](TIOBauteil* c) { return c ? c->FrontElement : nullptr; };
    if (!PlaceElementFree(window, element(Last(sheet, "TBTSchalter")), 72))
        std::fprintf(stderr, "crawl_targets: no free place for the switch on the panel\n");
    if (!AddBlinker(window)) std::fprintf(stderr, "crawl_targets: no free place for a clock and an LED\n");
    if (!PlaceElementFree(window, element(Last(sheet, "TBTLed")), 8))
        std::fprintf(stderr, "crawl_targets: no free place for the LED on the panel\n");
    // A decor element of its own, for the rows of the designer's popup on decor.
    TDesign* design = static_cast<PanelLink&>(window.FrontPanel()).Window().MainDesign();
    design->AddLabel();
    auto* label = qobject_cast<TBeschriftung*>(design->Elements.back());
    if (label) label->LabelString = QStringLiteral("Crawl");
    if (!PlaceElementFree(window, label, 8)) std::fprintf(stderr, "crawl_targets: no free place for a label on the panel\n");
    WidenForPages(window);
    TPlatine pins;
    pins.AppendObject(std::make_unique<TBTPin>());
    FrontPanelLink noPanel;
    const QString macroFile = folder + QStringLiteral("/Crawl.mak");
    QFile file(macroFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(MacroFileBytes(pins, noPanel)) < 0) return 1;
    file.close();
    if (!window.ImportMacroFile(macroFile, true, sheet) || !DropOnFreePlace(window))
        std::fprintf(stderr, "crawl_targets: no free place for a macro\n");
    QFile::remove(macroFile);
    if (const std::optional<QPoint> at = FreePlace(window, QSize(240, 40), 80)) {
        const QPoint from = sheet.SnapToGrid(*at - QPoint(120, 0));
        sheet.AddWire(from, from + QPoint(240, 0));
    } else {
        std::fprintf(stderr, "crawl_targets: no free place for a wire\n");
    }
    if (const std::optional<QPoint> at = FreePlace(window, QSize(200, 200), 80)) {
        auto label = std::make_unique<TText>();
        label->LabelText = QStringLiteral("Crawl");
        label->X = at->x() - 100;
        label->Y = at->y() - 100;
        sheet.AppendObject(std::move(label));
    } else {
        std::fprintf(stderr, "crawl_targets: no free place for a label\n");
    }
    return window.SaveProject(project) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const bool dress = argc == 4 && std::strcmp(argv[1], "--dress") == 0;
    if (argc != 3 && !dress) {
        std::fprintf(stderr, "usage: crawl_targets [--dress] <program folder> <project file>\n");
        return 2;
    }
    if (dress) ++argv;
    QApplication app(argc, argv);
    PinNumberLocale();
    QApplication::setApplicationName(QStringLiteral("Zenvarit 4.0"));
    QApplication::setQuitOnLastWindowClosed(false);
    StartupOptions options;
    options.ExecutablePath = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/zenvarit40");
    options.Parameters = {QString::fromLocal8Bit(argv[2])};
    options.SplashMs = 0;
    AppLinks links;
    links.FrontPanel = CreateFrontPanelLink();
    links.UpdateCheck = std::make_unique<ProgramUpdateLink>();
    links.Hardware = CreateHardwareLink();
    links.Tools = std::make_unique<HardwareToolsLink>();
    MainWindow window(options, std::move(links));
    window.ShowError = [](const QString& text) { std::fprintf(stderr, "%s\n", qPrintable(text)); };
    // The example's folder here is not the one its user confirmed; the crawl's program is asked
    // nothing for the dressed example.
    window.AskRunActiveContent = [](const std::vector<ActiveItem>&) { return true; };
    window.FirstShow();
    for (int i = 0; i < 20; ++i) QApplication::processEvents(QEventLoop::AllEvents, 20);
    if (dress) {
        const int code = Dress(window, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[1]));
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(code);
    }

    for (QToolButton* b : window.findChildren<QToolButton*>()) {
        if (b->objectName().isEmpty() || !b->isVisible()) continue;
        Print("button", b->objectName(), b->mapTo(&window, b->rect().center()));
    }
    if (auto* bar = window.findChild<QToolBar*>(QStringLiteral("ToolBar1"))) {
        for (QAction* a : bar->actions()) {
            QWidget* w = bar->widgetForAction(a);
            if (a->isSeparator() || !w || !w->isVisible()) continue;
            Print("button", a->objectName(), w->mapTo(&window, w->rect().center()));
        }
    }
    for (QAction* a : window.menuBar()->actions()) {
        QMenu* menu = a->menu();
        if (!menu || !a->isVisible()) continue;
        Print("menu", menu->objectName(),
              window.menuBar()->mapTo(&window, window.menuBar()->actionGeometry(a).center()));
        std::printf("caption menu %s %s\n", qPrintable(menu->objectName()), qPrintable(a->text().remove(u'&')));
        // The menu as it opens: its items enabled and shown as then.
        emit menu->aboutToShow();
        PrintItems(menu->objectName(), *menu);
    }

    // Copied first, so that the popups offer to paste.
    TPlatine& sheet = window.MainSheet();
    const auto component = [](TBauteil& o) {
        return dynamic_cast<TIOBauteil*>(&o) && !dynamic_cast<TMakro*>(&o);
    };
    const TBauteil* cut =
        PrintSheetTarget(window, "component", [&](TBauteil& o) { return component(o) && o.HasProperties; });
    PrintSheetTarget(window, "hardware", [&](TBauteil& o) {
        return component(o) && QLatin1String(o.ClassName()) == QLatin1String("TBTHardware");
    });
    const TBauteil* wire =
        PrintSheetTarget(window, "wire", [](TBauteil& o) { return o.AsSegment() && !o.AsSegment()->IsStub(); });
    const TBauteil* label =
        PrintSheetTarget(window, "label", [](TBauteil& o) { return dynamic_cast<TText*>(&o) != nullptr; });
    const TBauteil* macro =
        PrintSheetTarget(window, "macro", [](TBauteil& o) { return dynamic_cast<TMakro*>(&o) != nullptr; });
    // What the rows paste is as large as the largest of the objects they copy.
    QSize pasted(40, 40);
    for (const TBauteil* o : {cut, wire, label, macro})
        if (o) pasted = pasted.expandedTo(o->GetBounds().size());
    PrintBackgroundTarget(window, pasted, {{"component", cut}, {"wire", wire}, {"label", label}, {"macro", macro}});
    PrintDoubleTargets(window);
    if (TIOBauteil* stop = Last(sheet, "TBTStop"))
        std::printf("stops a stop component, %s\n", qPrintable(Describe(*stop)));
    sheet.SelectAll(false);
    // The front panel goes below the editor, where it covers none of the editor's commands.
    TFrontplatte& panel = static_cast<PanelLink&>(window.FrontPanel()).Window();
    const QPoint place(0, window.frameGeometry().bottom() + 5);
    panel.move(place);
    for (int i = 0; i < 10; ++i) QApplication::processEvents(QEventLoop::AllEvents, 20);
    std::printf("panel %s\n", qPrintable(panel.windowTitle()));
    Print("place", QStringLiteral("panel"), place);
    PrintElementDoubles(sheet, panel);
    if (auto* rate = window.findChild<QLabel*>(QStringLiteral("Status")); rate && rate->isVisible()) {
        const QPoint at = rate->mapTo(&window, QPoint(0, 0));
        std::printf("rate %d %d %d %d\n", at.x(), at.y(), rate->width(), rate->height());
    }
    if (TIOBauteil* led = Last(sheet, "TBTLed"); led && led->FrontElement && led->FrontElement->isVisible()) {
        const QPoint at = led->FrontElement->mapTo(&panel, QPoint(0, 0));
        std::printf("stepping %d %d %d %d\n", at.x(), at.y(), led->FrontElement->width(),
                    led->FrontElement->height());
    }
    PrintPanelButtons(panel, "panel");
    std::printf("grid %d\n", GridStep);
    // The switch the dressing added, placed with room around it: the panel's tools move it.
    if (TIOBauteil* mover = Last(sheet, "TBTSchalter"); mover && mover->FrontElement && panel.MainDesign() &&
                                                         Reaches(panel, *panel.MainDesign(), mover->FrontElement,
                                                                 mover->FrontElement->mapTo(&panel, mover->FrontElement->rect().center()))) {
        TFP_Element* e = mover->FrontElement;
        Print("target", QStringLiteral("mover"), e->mapTo(&panel, e->rect().center()));
        std::printf("object mover %s\n", qPrintable(DescribeElement(sheet, e, cut)));
        std::printf("identity mover %s %s\n", e->metaObject()->className(), qPrintable(NameAfterCut(sheet, e, cut)));
    }
    PrintDecorTarget(panel);
    // The pages the crawl's rows add, added as they add them, and measured with them.
    PrintPageTargets(panel, PrintElementTarget(sheet, panel, cut));
    PrintRunTargets(window, QString::fromLocal8Bit(argv[2]));
    std::fflush(stdout);
    // Nothing of this folder is kept: the program's own start comes next.
    std::_Exit(0);
}
