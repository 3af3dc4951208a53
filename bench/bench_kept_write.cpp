// The kept write of a project of 10,000 components: what the user-interface thread spends on it
// (the project's bytes and the hand-off to the writer beside it), and the whole write with the
// disk's part. The editor's own window on its front panel, in a program folder of its own; an
// edit (one gate brought to the front) before each write.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include "app/MainWindow.h"
#include "components/digital/Gates.h"
#include "core/model/Segment.h"
#include "core/model/Text.h"
#include "frontpanel/PanelLink.h"

namespace {

constexpr int kComponents = 10'000;

void Wire(TPlatine& sheet, const TBauteilPin& from, const TBauteilPin& to) {
    auto w = MakeObject<TSegment>();
    w->StartPoint = QPoint(from.X, from.Y);
    w->EndPoint = QPoint(to.X, to.Y);
    sheet.AppendObject(std::move(w));
}

// NAND gates in rows of 100, each reading the gate before it and the one seven places back,
// and a text label every 100 gates.
TBTNand* BuildProject(TPlatine& sheet) {
    sheet.UpdateLocked = true;
    std::vector<TBTNand*> gates;
    for (int g = 0; g < kComponents; ++g) {
        auto gate = MakeObject<TBTNand>();
        gate->SetInputCount(2);
        gate->MoveBy(QPoint((g % 100) * 240 - gate->X, (g / 100) * 190 - gate->Y));
        TBTNand& p = *gate;
        sheet.AppendObject(std::move(gate));
        sheet.AddPinStubs(p);
        sheet.HookComponent(p);
        gates.push_back(&p);
    }
    for (int g = 1; g < kComponents; ++g) {
        Wire(sheet, gates[size_t(g - 1)]->Outputs[0], gates[size_t(g)]->Inputs[0]);
        Wire(sheet, gates[size_t((g + kComponents - 7) % kComponents)]->Outputs[0], gates[size_t(g)]->Inputs[1]);
    }
    for (int g = 0; g < kComponents; g += 100) {
        auto t = MakeObject<TText>();
        t->X = (g % 100) * 240;
        t->Y = (g / 100) * 190 + 120;
        t->LabelText = QStringLiteral("Gruppe %1").arg(g / 100);
        sheet.AppendObject(std::move(t));
    }
    sheet.UpdateLocked = false;
    return gates.front();
}

struct Editor {
    QTemporaryDir folder;
    std::unique_ptr<MainWindow> window;
    TBTNand* gate = nullptr;

    Editor() {
        StartupOptions options;
        options.ExecutablePath = folder.filePath(QStringLiteral("zenvarit40"));
        options.SplashMs = 0;
        AppLinks links;
        links.FrontPanel = CreateFrontPanelLink();
        window = std::make_unique<MainWindow>(options, std::move(links));
        window->FirstShow();
        gate = BuildProject(window->MainSheet());
    }
    // One edit: the first gate brought to the front, as the command does.
    void Edit() {
        TPlatine& sheet = window->MainSheet();
        sheet.SelectAll(false);
        sheet.SelectObject(gate, true);
        window->nachvornesetzen1Click();
    }
    qint64 CopySize() const { return QFileInfo(folder.filePath(QStringLiteral("Backup.prj"))).size(); }
};

// The user-interface thread's part: the bytes and the start of the write beside.
void BM_KeptWriteInTheWindow(benchmark::State& state) {
    Editor editor;
    for (auto _ : state) {
        state.PauseTiming();
        editor.Edit();
        state.ResumeTiming();
        editor.window->KeptWriteDue();
        state.PauseTiming();
        editor.window->FinishKeptWrite();
        state.ResumeTiming();
    }
    state.counters["bytes"] = double(editor.CopySize());
    state.counters["objects"] = editor.window->MainSheet().ObjectCount();
}
BENCHMARK(BM_KeptWriteInTheWindow)->Unit(benchmark::kMillisecond);

// The whole kept write, the file on the disk (flushed) included.
void BM_KeptWriteToTheDisk(benchmark::State& state) {
    Editor editor;
    for (auto _ : state) {
        state.PauseTiming();
        editor.Edit();
        state.ResumeTiming();
        editor.window->KeptWriteDue();
        editor.window->FinishKeptWrite();
    }
    state.counters["bytes"] = double(editor.CopySize());
}
BENCHMARK(BM_KeptWriteToTheDisk)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
