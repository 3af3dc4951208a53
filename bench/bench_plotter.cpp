// Cost of the pen plotter on a plot of about 1000 × 1000 pixels: one fading tick (every pixel
// blended towards the background, the grid and labels drawn again), with and without the
// repaint of the shown element that follows it, and one step of the pen drawing a new segment
// (without and with the cursor mark), painted as a fast run lets the window system paint.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cmath>

#include "instruments/Stiftplotter.h"
#include "platform/NumberLocale.h"

namespace {

void Prepare(TStiftplotter& e) {
    e.resize(1000, 1000);
    e.ClearPlot();  // as the resize handler does when the element is shown
    e.FadeAmount = 5;
    e.PenDown = true;
    e.PenWidth = 2;
    e.Blue = 255;
    // A Lissajous figure to fade.
    for (int i = 0; i <= 2000; ++i) {
        e.X = 9 * std::sin(i * 0.01);
        e.Y = 9 * std::sin(i * 0.015);
        e.Plot();
    }
}

void BM_FadeTick(benchmark::State& state) {
    TStiftplotter e;
    Prepare(e);
    for (auto _ : state) e.Fade();
    state.counters["pixels"] = double(e.Bitmap.width()) * e.Bitmap.height();
}
BENCHMARK(BM_FadeTick)->Unit(benchmark::kMillisecond);

void BM_FadeTickShown(benchmark::State& state) {
    TStiftplotter e;
    e.show();
    Prepare(e);
    QApplication::processEvents();
    for (auto _ : state) {
        e.Fade();
        QApplication::processEvents();  // the window system paints the whole plot
    }
}
BENCHMARK(BM_FadeTickShown)->Unit(benchmark::kMillisecond);

void BM_PenStep(benchmark::State& state) {
    TStiftplotter e;
    e.show();
    Prepare(e);
    e.SetCursorVisible(state.range(0) != 0);
    QApplication::processEvents();
    int i = 0;
    for (auto _ : state) {
        e.X = 9 * std::sin(i * 0.01);
        e.Y = 9 * std::sin(i * 0.015);
        e.Plot();
        // A fast run lets the window system in every 17th step.
        if (++i % 17 == 0) QApplication::processEvents();
    }
}
BENCHMARK(BM_PenStep)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    PinNumberLocale();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
