// Cost of the y(t) recorder's pictures: a full offscreen repaint of the element with 4 channels
// of 10,000 samples each (display lists rebuilt, then everything painted), and one follow update
// while recording: a new sample per channel, the view moved by one interval, the picture
// soft-scrolled and the changed parts painted (with full repaints for comparison).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <cmath>

#include "instruments/YtRecorder.h"
#include "platform/NumberLocale.h"

namespace {

constexpr int kSamples = 10'000;

void Fill(TFPGraf& e, int samples) {
    for (int i = 0; i < samples; ++i) {
        const double t = i * e.SampleInterval;
        e.AddSample(0, t, 8 * std::sin(t / 6));
        e.AddSample(1, t, 5 * std::cos(t / 4) - 2);
        e.AddSample(2, t, (i / 150) % 2 ? 6.0 : -6.0);
        e.AddSample(3, t, -9 + t / 120);
    }
}

void BM_FullRepaint(benchmark::State& state) {
    TFPGraf e;
    e.resize(640, 400);
    e.SetSampleInterval(0.1);
    Fill(e, kSamples);
    QImage image(e.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        e.ZoomAll();  // rebuilds the display lists
        e.render(&image);
    }
    state.counters["points"] = double(e.Graf->Kurven[0]->Points.size());
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMillisecond);

void Follow(benchmark::State& state, bool softScroll) {
    TFPGraf e;
    e.resize(640, 400);
    e.show();
    e.SetSampleInterval(0.1);
    e.Graf->SoftScroll = softScroll;
    Fill(e, kSamples);
    e.SetRunning(true);
    e.FollowRecording(1);
    QApplication::processEvents();
    int i = kSamples;
    for (auto _ : state) {
        const double t = i * e.SampleInterval;
        for (int c = 0; c < 4; ++c) e.AddSample(c, t, std::sin(t + c));
        ++i;
        e.FollowRecording(1);
        QApplication::processEvents();  // the window system paints what was marked
    }
}

void BM_FollowSoftScroll(benchmark::State& state) {
    Follow(state, true);
}
BENCHMARK(BM_FollowSoftScroll)->Unit(benchmark::kMicrosecond);

void BM_FollowFullRepaint(benchmark::State& state) {
    Follow(state, false);
}
BENCHMARK(BM_FollowFullRepaint)->Unit(benchmark::kMicrosecond);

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
