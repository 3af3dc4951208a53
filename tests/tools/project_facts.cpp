// Prints what whole-program cases check in a project the program saved, read as the editor
// opens it: one line per component of the main sheet ("component CLASS X Y"); then, for the
// first macro of the main sheet, where the elements of its design lie: one line per recorder
// ("recorder X Y W H LOW HIGH", its place in the macro's design and its y range) and per macro
// inside it ("macro X Y W H", its design's place).
//   project_facts <project file>
#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>

#include "app/MainWindow.h"
#include "core/model/IOBauteil.h"
#include "core/model/Makro.h"
#include "frontpanel/Design.h"
#include "frontpanel/PanelLink.h"
#include "instruments/YtComponent.h"
#include "instruments/YtRecorder.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: project_facts <project file>\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString project = QString::fromLocal8Bit(argv[1]);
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
    if (!window.OpenProject(project) || failed) return 1;
    for (const auto& object : window.MainSheet().Objects())
        if (dynamic_cast<TIOBauteil*>(object.get()))
            std::printf("component %s %d %d\n", object->ClassName(), object->X, object->Y);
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
        return 0;
    }
    return 0;
}
