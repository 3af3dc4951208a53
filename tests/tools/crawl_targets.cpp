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
//   object KIND TEXT         which object the target of KIND is, in words for the log
//   double WHERE-N X Y       where a double click picks the N-th component of the main sheet
//                            (WHERE is sheet, main window) or element of the front panel
//                            (panel, panel window); "object WHERE-N" names it, and "quiet
//                            WHERE-N" follows for one without properties, whose double click
//                            opens nothing
//   greyed MENU NAME         an item of a menu or a popup that shows greyed out now
//   target instrument-N X Y  where an element with a popup of its own (an instrument) opens it
//                            during a run (panel window); its items follow as above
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
// a free place of the panel.
//
//   crawl_targets --dress <program folder> <project file>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDeadlineTimer>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>
#include <cstdio>
#include <cstring>
#include <optional>

#include "app/MacroFiles.h"
#include "app/MainWindow.h"
#include "app/SheetView.h"
#include "app/UpdateCheck.h"
#include "core/model/IOBauteil.h"
#include "core/model/Makro.h"
#include "core/model/Segment.h"
#include "core/model/Text.h"
#include "core/sheet/SheetEditor.h"
#include "frontpanel/Design.h"
#include "frontpanel/Frontplatte.h"
#include "frontpanel/PanelLink.h"
#include "hardware/HardwareProgramLink.h"
#include "hardware/framework/HardwareDialog.h"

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

// Where a right click picks the object: a component's body, a wire's middle, a label's middle.
QPoint PickPoint(const TBauteil& o) {
    if (const auto* c = dynamic_cast<const TIOBauteil*>(&o))
        return (c->BodyRect.topLeft() + c->BodyRect.bottomRight()) / 2;
    if (const auto* w = dynamic_cast<const TSegment*>(&o)) return (w->StartPoint + w->EndPoint) / 2;
    const QRect b = o.GetBounds();
    return (b.topLeft() + b.bottomRight()) / 2;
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
        return QStringLiteral("wire from %1,%2 to %3,%4")
            .arg(w->StartPoint.x())
            .arg(w->StartPoint.y())
            .arg(w->EndPoint.x())
            .arg(w->EndPoint.y());
    if (const auto* t = dynamic_cast<const TText*>(&o))
        return QStringLiteral("label \"%1\"").arg(t->LabelText.str());
    return QLatin1String(o.ClassName());
}

// An element in words for the log: its class and the component it belongs to.
QString DescribeElement(TPlatine& sheet, const TFP_Element* e) {
    QString owner;
    for (const auto& o : sheet.Objects())
        if (const auto* c = dynamic_cast<const TIOBauteil*>(o.get()); c && c->FrontElement == e)
            owner = QStringLiteral(" of %1%2").arg(c->DesignatorPrefix.str()).arg(c->Number);
    return QLatin1String(e->metaObject()->className()) + owner;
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
// every object by `margin`; none when there is no such place. With `beyondView` a sheet whose
// shown part is full gives a place below everything on it.
std::optional<QPoint> FreePlace(MainWindow& window, QSize size, int margin, bool beyondView = false) {
    TPlatine& sheet = window.MainSheet();
    const QRect shown = ShownPart(window);
    const int step = std::max(20, sheet.SheetGrid);
    for (int y = shown.top(); y + size.height() <= shown.bottom(); y += step)
        for (int x = shown.left(); x + size.width() <= shown.right(); x += step) {
            const QRect place(QPoint(x, y), size);
            const QRect clear = place.adjusted(-margin, -margin, margin, margin);
            bool free = true;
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
    for (TBauteil* c : candidates) {
        const std::optional<QPoint> at = ClickedAlone(window, *c, Qt::RightButton, [&](bool hit) {
            if (!popup || !popup->isVisible()) return;
            if (hit) PrintItems(QString::fromLatin1(kind), *popup);
            popup->hide();
        });
        if (!at) continue;
        Print("target", QString::fromLatin1(kind), viewport->mapTo(&window, *at));
        std::printf("object %s %s\n", kind, qPrintable(Describe(*c)));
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
        if (!o->HasProperties) std::printf("quiet %s\n", qPrintable(name));
    }
}

// A free place of the sheet, where a right click selects nothing.
void PrintBackgroundTarget(MainWindow& window) {
    TPlatine& sheet = window.MainSheet();
    QWidget* viewport = window.View()->viewport();
    auto* popup = window.findChild<QMenu*>(QStringLiteral("BauteilMenu"));
    const std::optional<QPoint> free = FreePlace(window, QSize(40, 40), 60);
    if (!free || !popup) return;
    const QPoint at = sheet.SheetToDevice(*free);
    sheet.SelectAll(false);
    RightClick(*viewport, at);
    QApplication::processEvents();
    const bool shown = popup->isVisible() && !sheet.AnySelected();
    if (shown) PrintItems(QStringLiteral("background"), *popup);
    popup->hide();
    if (!shown) return;
    Print("target", QStringLiteral("background"), viewport->mapTo(&window, at));
    std::printf("object background the free sheet at %d,%d\n", free->x(), free->y());
}

// Every element of the front panel that shows where a double click reaches it.
void PrintElementDoubles(TPlatine& sheet, TFrontplatte& panel) {
    TDesign* design = panel.MainDesign();
    if (!design) return;
    const QRect shown = QRect(QPoint(0, 0), panel.size()).adjusted(4, 4, -4, -4);
    const QRect screen = panel.screen()->geometry().adjusted(4, 4, -4, -4);
    int n = 0;
    for (TFP_Element* e : design->Elements) {
        if (!e->isVisible() || TDesign::IsDecor(e)) continue;
        const QPoint at = e->mapTo(&panel, e->rect().center());
        QWidget* under = panel.childAt(at);
        if (!shown.contains(at) || !screen.contains(panel.mapToGlobal(at)) || !under ||
            (under != design && under != e && !e->isAncestorOf(under)))
            continue;
        const QString name = QStringLiteral("panel-%1").arg(++n);
        Print("double", name, at);
        std::printf("object %s %s\n", qPrintable(name), qPrintable(DescribeElement(sheet, e)));
    }
}

// Every element of the front panel with a popup of its own, which it opens during a run, and
// that popup's items as laid out now.
void PrintInstrumentTargets(TPlatine& sheet, TFrontplatte& panel) {
    TDesign* design = panel.MainDesign();
    if (!design) return;
    int n = 0;
    for (TFP_Element* e : design->Elements) {
        const QList<QMenu*> menus = e->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly);
        if (!e->isVisible() || menus.isEmpty()) continue;
        const QString name = QStringLiteral("instrument-%1").arg(++n);
        Print("target", name, e->mapTo(&panel, e->rect().center()));
        std::printf("object %s %s\n", qPrintable(name), qPrintable(DescribeElement(sheet, e)));
        menus.first()->ensurePolished();
        PrintItems(name, *menus.first());
    }
}

// The first element of the front panel that shows where a right click reaches it, but that of
// `cut`, which the crawl cuts before it comes to the element's rows.
void PrintElementTarget(TPlatine& sheet, TFrontplatte& panel, const TBauteil* cut) {
    const auto* owner = dynamic_cast<const TIOBauteil*>(cut);
    TDesign* design = panel.MainDesign();
    if (!design) return;
    const QRect shown = QRect(QPoint(0, 0), panel.size()).adjusted(4, 4, -4, -4);
    const QRect screen = panel.screen()->geometry().adjusted(4, 4, -4, -4);
    for (TFP_Element* e : design->Elements) {
        if (!e->isVisible() || TDesign::IsDecor(e) || (owner && owner->FrontElement == e)) continue;
        const QPoint at = e->mapTo(&panel, e->rect().center());
        // In edit mode the designer takes the clicks meant for its elements.
        QWidget* under = panel.childAt(at);
        if (!shown.contains(at) || !screen.contains(panel.mapToGlobal(at)) || !under ||
            (under != design && under != e && !e->isAncestorOf(under)))
            continue;
        const QPoint centre = design->mapFrom(&panel, at);
        // The popup's items as the designer shows them: read while it is open, then closed.
        // Looked for until it shows, whether the popup runs a loop of its own or returns at
        // once; a busy machine may show it late.
        bool read = false;
        QTimer look;
        look.setInterval(20);
        QObject::connect(&look, &QTimer::timeout, [&read, &look] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            PrintItems(QStringLiteral("element"), *menu);
            for (QAction* a : menu->actions())
                if (QMenu* sub = a->menu()) PrintItems(a->objectName(), *sub);
            menu->close();
            read = true;
            look.stop();
        });
        look.start();
        // A popup that cannot take the pointer yet (the window not yet shown) closes at once:
        // asked again after a while.
        for (int attempt = 0; attempt < 5 && !read; ++attempt) {
            const QDeadlineTimer shown(10000);
            while (!(panel.windowHandle() && panel.windowHandle()->isExposed()) && !shown.hasExpired())
                QApplication::processEvents(QEventLoop::AllEvents, 20);
            QContextMenuEvent event(QContextMenuEvent::Mouse, centre, design->mapToGlobal(centre));
            QApplication::sendEvent(design, &event);
            const QDeadlineTimer deadline(2000);
            while (!read && !deadline.hasExpired()) QApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        look.stop();
        Print("target", QStringLiteral("element"), at);
        std::printf("object element %s\n", qPrintable(DescribeElement(sheet, e)));
        return;
    }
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

// The LED's element to a free place of the panel as it shows at the start, clear of every other
// element, so that its blinking shows whether a run steps.
bool ShowLed(MainWindow& window) {
    TIOBauteil* led = Last(window.MainSheet(), "TBTLed");
    TFrontplatte& panel = static_cast<PanelLink&>(window.FrontPanel()).Window();
    TFP_Element* e = led ? led->FrontElement : nullptr;
    auto* design = e ? qobject_cast<TDesign*>(e->parentWidget()) : nullptr;
    if (!design) return false;
    const QRect shown = QRect(design->mapFrom(&panel, QPoint(0, 0)), panel.size())
                            .intersected(design->rect())
                            .adjusted(8, 40, -8, -8);
    for (int y = shown.top(); y + e->height() <= shown.bottom(); y += 8)
        for (int x = shown.left(); x + e->width() <= shown.right(); x += 8) {
            const QRect clear = QRect(QPoint(x, y), e->size()).adjusted(-8, -8, 8, 8);
            bool free = true;
            for (TFP_Element* other : design->Elements)
                if (other != e && other->isVisible() && other->geometry().intersects(clear)) free = false;
            if (!free) continue;
            e->move(x, y);
            return true;
        }
    return false;
}

// Adds what the crawl needs to the project and saves it; prints why it could not.
int Dress(MainWindow& window, const QString& project, const QString& folder) {
    TPlatine& sheet = window.MainSheet();
    sheet.SelectAll(false);
    window.AddComponentOfKey(QStringLiteral("TBTSchalter"));
    if (!DropOnFreePlace(window)) std::fprintf(stderr, "crawl_targets: no free place for a switch\n");
    if (!AddBlinker(window)) std::fprintf(stderr, "crawl_targets: no free place for a clock and an LED\n");
    if (!ShowLed(window)) std::fprintf(stderr, "crawl_targets: no free place for the LED on the panel\n");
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
    PrintSheetTarget(window, "wire", [](TBauteil& o) { return o.AsSegment() && !o.AsSegment()->IsStub(); });
    PrintSheetTarget(window, "label", [](TBauteil& o) { return dynamic_cast<TText*>(&o) != nullptr; });
    PrintSheetTarget(window, "macro", [](TBauteil& o) { return dynamic_cast<TMakro*>(&o) != nullptr; });
    PrintBackgroundTarget(window);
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
    PrintInstrumentTargets(sheet, panel);
    if (auto* rate = window.findChild<QLabel*>(QStringLiteral("Status")); rate && rate->isVisible()) {
        const QPoint at = rate->mapTo(&window, QPoint(0, 0));
        std::printf("rate %d %d %d %d\n", at.x(), at.y(), rate->width(), rate->height());
    }
    if (TIOBauteil* led = Last(sheet, "TBTLed"); led && led->FrontElement && led->FrontElement->isVisible()) {
        const QPoint at = led->FrontElement->mapTo(&panel, QPoint(0, 0));
        std::printf("stepping %d %d %d %d\n", at.x(), at.y(), led->FrontElement->width(),
                    led->FrontElement->height());
    }
    PrintElementTarget(sheet, panel, cut);
    std::fflush(stdout);
    // Nothing of this folder is kept: the program's own start comes next.
    std::_Exit(0);
}
