// The kept write of a project of 10,000 components: what the user-interface thread spends on it
// (the project's bytes and the hand-off to the writer beside it) against its budget of 20 ms,
// and the whole write with the disk's part. The editor's own window, in a program folder of its
// own; an edit (one gate brought to the front) before each write.
//
//   bench_kept_write [components [writes]]
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "app/MainWindow.h"
#include "components/digital/Gates.h"
#include "core/model/Segment.h"
#include "core/model/Text.h"
#include "frontpanel/PanelLink.h"
#include "platform/NumberLocale.h"

namespace {

constexpr int kDefaultWrites = 15;
constexpr double kBudgetMs = 20;

void Wire(TPlatine& sheet, const TBauteilPin& from, const TBauteilPin& to) {
    auto w = MakeObject<TSegment>();
    w->StartPoint = QPoint(from.X, from.Y);
    w->EndPoint = QPoint(to.X, to.Y);
    sheet.AppendObject(std::move(w));
}

// NAND gates of four inputs in rows of 100, each reading the gates one, seven, 13 and 31
// places back, and a text label every 100 gates: about 1.6 MB as a file.
TBTNand* BuildProject(TPlatine& sheet, int components) {
    sheet.UpdateLocked = true;
    std::vector<TBTNand*> gates;
    for (int g = 0; g < components; ++g) {
        auto gate = MakeObject<TBTNand>();
        gate->SetInputCount(4);
        gate->MoveBy(QPoint((g % 100) * 240 - gate->X, (g / 100) * 190 - gate->Y));
        TBTNand& p = *gate;
        sheet.AppendObject(std::move(gate));
        sheet.AddPinStubs(p);
        sheet.HookComponent(p);
        gates.push_back(&p);
    }
    const int back[] = {1, 7, 13, 31};
    for (int g = 0; g < components; ++g)
        for (size_t i = 0; i < std::size(back); ++i)
            Wire(sheet, gates[size_t((g + components - back[i] % components) % components)]->Outputs[0],
                 gates[size_t(g)]->Inputs[i]);
    for (int g = 0; g < components; g += 100) {
        auto t = MakeObject<TText>();
        t->X = (g % 100) * 240;
        t->Y = (g / 100) * 190 + 120;
        t->LabelText = QStringLiteral("Gruppe %1").arg(g / 100);
        sheet.AppendObject(std::move(t));
    }
    sheet.UpdateLocked = false;
    return gates.front();
}

double Ms(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

// The calling thread's own processor time: the wall clock also counts the time the thread
// waited for a processor, which on a loaded machine says more about the machine.
double ThreadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

void Report(const char* what, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    std::printf("%-40s median %8.2f ms   max %8.2f ms", what, ms[ms.size() / 2], ms.back());
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    PinNumberLocale();
    const int components = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10'000;
    const int writes = argc > 2 ? std::max(1, std::atoi(argv[2])) : kDefaultWrites;

    QTemporaryDir folder;
    StartupOptions options;
    options.ExecutablePath = folder.filePath(QStringLiteral("zenvarit40"));
    options.SplashMs = 0;
    AppLinks links;
    links.FrontPanel = CreateFrontPanelLink();
    MainWindow window(options, std::move(links));
    // The program folder holds no parts library: the box saying so would wait for an answer.
    window.ShowError = [](const QString& text) { std::fprintf(stderr, "%s\n", qPrintable(text)); };
    window.FirstShow();
    QElapsedTimer t;
    t.start();
    TBTNand* gate = BuildProject(window.MainSheet(), components);
    std::printf("project of %d components (%d objects) built in %.0f ms\n", components,
                window.MainSheet().ObjectCount(), Ms(t));

    std::vector<double> edit, ui, uiCpu, whole;
    for (int i = 0; i < writes; ++i) {
        // One edit: the first gate brought to the front, as the command does.
        t.restart();
        TPlatine& sheet = window.MainSheet();
        sheet.SelectAll(false);
        sheet.SelectObject(gate, true);
        window.nachvornesetzen1Click();
        edit.push_back(Ms(t));
        t.restart();
        const double cpu = ThreadCpuMs();
        window.KeptWriteDue();
        ui.push_back(Ms(t));
        uiCpu.push_back(ThreadCpuMs() - cpu);
        window.FinishKeptWrite();
        whole.push_back(Ms(t));
    }
    const qint64 bytes = QFileInfo(folder.filePath(QStringLiteral("Backup.prj"))).size();
    std::printf("kept copy: %lld bytes, %d writes\n", static_cast<long long>(bytes), writes);
    Report("edit (not part of the write)", edit);
    std::printf("\n");
    Report("user-interface thread per kept write", ui);
    const double worst = *std::max_element(ui.begin(), ui.end());
    std::printf("   budget %.0f ms: %s\n", kBudgetMs, worst <= kBudgetMs ? "within" : "EXCEEDED");
    Report("  its own processor time", uiCpu);
    std::printf("\n");
    Report("whole write, the disk's part included", whole);
    std::printf("\n");
    return bytes > 0 ? 0 : 1;
}
