// Prints what whole-program cases check in a project the program saved, read as the editor
// opens it: one line per component of the main sheet ("component CLASS X Y"); then, for the
// first macro of the main sheet, where the elements of its design lie: one line per recorder
// ("recorder X Y W H LOW HIGH", its place in the macro's design and its y range) and per macro
// inside it ("macro X Y W H", its design's place).
// Then, for the crawl, every object of the main sheet in its order (pin stubs aside):
//   sheet N component CLASS X Y MIRRORED DESIGNATOR
//   sheet N macro X Y MIRRORED NAME
//   sheet N wire X1 Y1 X2 Y2
//   sheet N label X Y TEXT
// every page of the front panel ("page N CAPTION") and every element of its main design in its
// stacking order, bottom first ("element N CLASS PAGE X Y W H decor|owned NAME").
//   project_facts <project file>
// With --serve it reads one project file name a line and answers each with its lines and a
// line "end" ("failed" before it when the file could not be read), so that a whole crawl needs
// one start of it.
//   project_facts --serve
#include <QApplication>
#include <QTabBar>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "app/MainWindow.h"
#include "core/model/IOBauteil.h"
#include "core/model/Makro.h"
#include "core/model/Segment.h"
#include "core/model/Text.h"
#include "frontpanel/Design.h"
#include "frontpanel/Frontplatte.h"
#include "frontpanel/PanelLink.h"
#include "instruments/YtComponent.h"
#include "instruments/YtRecorder.h"
#include "platform/NumberLocale.h"

namespace {

void PrintMacroDesign(MainWindow& window) {
    for (const auto& object : window.MainSheet().Objects()) {
        auto* macro = dynamic_cast<TMakro*>(object.get());
        if (!macro || !macro->InnerSheet() || !macro->InnerDesign) continue;
        const TDesign& design = *macro->InnerDesign;
        const auto print = [](const char* what, const QRect& r) {
            std::printf("%s %d %d %d %d", what, r.x(), r.y(), r.width(), r.height());
        };
        for (const auto& inner : macro->InnerSheet()->Objects()) {
            if (auto* yt = dynamic_cast<TBTGraf*>(inner.get())) {
                auto* recorder = qobject_cast<TFPGraf*>(yt->FrontElement);
                if (!recorder) continue;
                print("recorder", design.ElementRect(recorder));
                std::printf(" %g %g\n", recorder->yRangeLow, recorder->yRangeHigh);
            } else if (auto* nested = dynamic_cast<TMakro*>(inner.get()); nested && nested->InnerDesign) {
                print("macro", design.ElementRect(nested->InnerDesign));
                std::printf("\n");
            }
        }
        return;
    }
}

// The main sheet's objects and the front panel in their order, for the crawl.
void PrintOrder(MainWindow& window) {
    int n = 0;
    for (const auto& object : window.MainSheet().Objects()) {
        const TBauteil* o = object.get();
        if (const auto* m = dynamic_cast<const TMakro*>(o)) {
            std::printf("sheet %d macro %d %d %d %s\n", n++, m->X, m->Y, int(m->Mirrored),
                        qPrintable(m->MacroName.str()));
        } else if (const auto* c = dynamic_cast<const TIOBauteil*>(o)) {
            std::printf("sheet %d component %s %d %d %d %s%d\n", n++, c->ClassName(), c->X, c->Y, int(c->Mirrored),
                        qPrintable(c->DesignatorPrefix.str()), c->Number);
        } else if (const TSegment* w = o->AsSegment()) {
            if (w->IsStub()) continue;
            std::printf("sheet %d wire %d %d %d %d\n", n++, w->StartPoint.x(), w->StartPoint.y(), w->EndPoint.x(),
                        w->EndPoint.y());
        } else if (const auto* t = dynamic_cast<const TText*>(o)) {
            std::printf("sheet %d label %d %d %s\n", n++, t->X, t->Y, qPrintable(t->LabelText.str()));
        }
    }
    TFrontplatte& panel = static_cast<PanelLink&>(window.FrontPanel()).Window();
    for (int i = 0; i < panel.Tabs()->count(); ++i)
        std::printf("page %d %s\n", i, qPrintable(panel.Tabs()->tabText(i)));
    if (TDesign* design = panel.MainDesign()) {
        n = 0;
        for (const TFP_Element* e : design->Elements) {
            const QRect r = design->ElementRect(e);
            std::printf("element %d %s %d %d %d %d %d %s %s\n", n++, e->metaObject()->className(), e->FrontplattenNR,
                        r.x(), r.y(), r.width(), r.height(), TDesign::IsDecor(e) ? "decor" : "owned",
                        qPrintable(e->ElementName));
        }
    }
}

// Reads the project as the editor opens it and prints its facts; false when it could not.
bool PrintFacts(const QString& project) {
    // A program folder of its own: the window writes its settings there.
    QTemporaryDir folder;
    StartupOptions options;
    options.ExecutablePath = folder.path() + QStringLiteral("/zenvarit40");
    options.SplashMs = 0;
    AppLinks links;
    links.FrontPanel = CreateFrontPanelLink();
    MainWindow window(options, std::move(links));
    bool failed = false;
    window.ShowError = [&failed](const QString& text) {
        std::fprintf(stderr, "%s\n", qPrintable(text));
        failed = true;
    };
    if (!window.OpenProject(project) || failed) return false;
    for (const auto& object : window.MainSheet().Objects())
        if (dynamic_cast<TIOBauteil*>(object.get()))
            std::printf("component %s %d %d\n", object->ClassName(), object->X, object->Y);
    PrintMacroDesign(window);
    PrintOrder(window);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const bool serve = argc == 2 && std::strcmp(argv[1], "--serve") == 0;
    if (argc != 2) {
        std::fprintf(stderr, "usage: project_facts <project file> | project_facts --serve\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    PinNumberLocale();
    if (!serve) return PrintFacts(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
    for (std::string line; std::getline(std::cin, line);) {
        if (!PrintFacts(QString::fromLocal8Bit(line.c_str()))) std::printf("failed\n");
        std::printf("end\n");
        std::fflush(stdout);
    }
    return 0;
}
