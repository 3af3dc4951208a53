// Where the whole-program crawl clicks, measured on the program's own windows: the editor is
// started on a project in a program folder of its own as the program starts, on the same
// display, so its windows take the same places, sizes and fonts the program's will. Prints,
// in pixels from the top-left corner of the window named:
//
//   button NAME X Y          a button of the tool column or the toolbar (main window)
//   menu NAME X Y            a menu's title in the menu bar (main window)
//   item MENU NAME X Y       an item of a menu or a popup, from the menu's own top-left corner
//   target KIND X Y          where the popup of a component, a macro block (main window) or an
//                            element of the front panel (panel window) opens: KIND is
//                            component, macro or element; a project without one prints none
//   panel TITLE              the title of the front-panel window
//   place panel X Y          where the front-panel window is put, on the screen
//
//   crawl_targets <program folder> <project file>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <cstdio>

#include "app/MainWindow.h"
#include "app/SheetView.h"
#include "app/UpdateCheck.h"
#include "core/model/IOBauteil.h"
#include "core/model/Makro.h"
#include "frontpanel/Design.h"
#include "frontpanel/Frontplatte.h"
#include "frontpanel/PanelLink.h"
#include "hardware/HardwareProgramLink.h"
#include "hardware/framework/HardwareDialog.h"

namespace {

void Print(const char* what, const QString& name, QPoint p) {
    std::printf("%s %s %d %d\n", what, qPrintable(name), p.x(), p.y());
}

// Every item of `menu` as it shows now, under the menu's name `name`.
void PrintItems(const QString& name, QMenu& menu) {
    for (QAction* a : menu.actions()) {
        if (a->isSeparator() || !a->isVisible()) continue;
        // An item without a name of its own is named by its text: "&&" stands for "&", a single
        // "&" marks the key; blanks become "_".
        QString text = a->text();
        text.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(u'&').replace(u'\x01', u'&');
        const QString item = a->objectName().isEmpty() ? text.replace(u' ', u'_') : a->objectName();
        std::printf("item %s %s %d %d\n", qPrintable(name), qPrintable(item),
                    menu.actionGeometry(a).center().x(), menu.actionGeometry(a).center().y());
    }
}

void RightClick(QWidget& widget, QPoint at) {
    const QPointF local(at), global(widget.mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::RightButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&widget, &release);
}

// The first object of `kind` on the main sheet that a right click at its centre selects alone;
// prints it and the component popup's items as they show for it.
template <class Pick>
void PrintSheetTarget(MainWindow& window, const char* kind, Pick pick) {
    TPlatine& sheet = window.MainSheet();
    QWidget* viewport = window.View()->viewport();
    auto* popup = window.findChild<QMenu*>(QStringLiteral("BauteilMenu"));
    std::vector<TIOBauteil*> candidates;
    for (const auto& o : sheet.Objects())
        if (auto* c = dynamic_cast<TIOBauteil*>(o.get()); c && pick(*c)) candidates.push_back(c);
    for (TIOBauteil* c : candidates) {
        const QRect& body = c->BodyRect;
        const QPoint at = sheet.SheetToDevice((body.topLeft() + body.bottomRight()) / 2);
        if (!viewport->rect().adjusted(4, 4, -4, -4).contains(at)) continue;
        sheet.SelectAll(false);
        RightClick(*viewport, at);
        QApplication::processEvents();
        const bool hit = sheet.SingleSelected() == c;
        if (popup && popup->isVisible()) {
            if (hit) PrintItems(QString::fromLatin1(kind), *popup);
            popup->hide();
        }
        sheet.SelectAll(false);
        if (!hit) continue;
        Print("target", QString::fromLatin1(kind), viewport->mapTo(&window, at));
        return;
    }
}

void PrintElementTarget(TFrontplatte& panel) {
    TDesign* design = panel.MainDesign();
    if (!design) return;
    const QRect shown = QRect(QPoint(0, 0), panel.size()).adjusted(4, 4, -4, -4);
    const QRect screen = panel.screen()->geometry().adjusted(4, 4, -4, -4);
    for (TFP_Element* e : design->Elements) {
        if (!e->isVisible() || TDesign::IsDecor(e)) continue;
        const QPoint at = e->mapTo(&panel, e->rect().center());
        // In edit mode the designer takes the clicks meant for its elements.
        QWidget* under = panel.childAt(at);
        if (!shown.contains(at) || !screen.contains(panel.mapToGlobal(at)) || !under ||
            (under != design && under != e && !e->isAncestorOf(under)))
            continue;
        const QPoint centre = design->mapFrom(&panel, at);
        // The popup's items as the designer shows them: read while it is open, then closed.
        QTimer::singleShot(50, [] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                PrintItems(QStringLiteral("element"), *menu);
                for (QAction* a : menu->actions())
                    if (QMenu* sub = a->menu()) PrintItems(a->objectName(), *sub);
                menu->close();
            }
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, centre, design->mapToGlobal(centre));
        QApplication::sendEvent(design, &event);
        Print("target", QStringLiteral("element"), at);
        return;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: crawl_targets <program folder> <project file>\n");
        return 2;
    }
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

    PrintSheetTarget(window, "component", [](TIOBauteil& c) { return !dynamic_cast<TMakro*>(&c); });
    PrintSheetTarget(window, "macro", [](TIOBauteil& c) { return dynamic_cast<TMakro*>(&c) != nullptr; });
    // The front panel goes below the editor, where it covers none of the editor's commands.
    TFrontplatte& panel = static_cast<PanelLink&>(window.FrontPanel()).Window();
    const QPoint place(0, window.frameGeometry().bottom() + 5);
    panel.move(place);
    for (int i = 0; i < 10; ++i) QApplication::processEvents(QEventLoop::AllEvents, 20);
    std::printf("panel %s\n", qPrintable(panel.windowTitle()));
    Print("place", QStringLiteral("panel"), place);
    PrintElementTarget(panel);
    std::fflush(stdout);
    // Nothing of this folder is kept: the program's own start comes next.
    std::_Exit(0);
}
