// What files made to take long cost the window: a JPEG declaring 8192 x 8192 pixels whose last
// scan is repeated 3,000 times (refused by its number of scans, by the decoder and as a panel
// picture, which is read beside the window), and the step in which a sampler's playback of a
// sample file of 256 MiB begins (the copy into its recording runs beside the step; its time is
// given too). Each is measured a few times; the worst is held against its budget.
//
//   bench_long_files
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "components/analog/DataRecorders.h"
#include "frontpanel/JpegDecoder.h"
#include "frontpanel/Picture.h"
#include "tests/support/ComponentBench.h"
#include "tests/support/ProgressiveJpeg.h"
#include "platform/NumberLocale.h"

namespace {

constexpr int kRuns = 5;
// Well under a second for the refusal; a step of a run at a few milliseconds.
constexpr double kRefusalBudgetMs = 100;
constexpr double kStepBudgetMs = 20;

double Ms(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

void Report(const char* what, const std::vector<double>& ms, double budget) {
    const double worst = *std::max_element(ms.begin(), ms.end());
    std::printf("%-52s worst %8.2f ms, best %8.2f ms (budget %.0f ms: %s)\n", what, worst,
                *std::min_element(ms.begin(), ms.end()), budget, worst <= budget ? "within" : "EXCEEDED");
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    PinNumberLocale();
    QTemporaryDir dir;
    // A picture of fine detail, so that each scan carries data of its own.
    QImage detail(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < detail.height(); ++y)
        for (int x = 0; x < detail.width(); ++x)
            detail.setPixel(x, y, qRgb(x * 37 % 256, y * 91 % 256, (x ^ y) * 13 % 256));
    const QByteArray manyScans = WithScansRepeated(ProgressiveJpeg(detail), 8192, 8192, 3000);
    const QString jpegFile = dir.filePath(QStringLiteral("viele.jpg"));
    {
        QFile f(jpegFile);
        if (!f.open(QIODevice::WriteOnly) || f.write(manyScans) != manyScans.size()) return 1;
    }
    std::printf("many-scan JPEG: %lld bytes, 8192 x 8192 pixels declared\n",
                static_cast<long long>(manyScans.size()));
    std::vector<double> decoder, panel;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer t;
        t.start();
        PictureRefusal refusal = PictureRefusal::None;
        DecodeJpeg(manyScans, nullptr, nullptr, &refusal);
        decoder.push_back(Ms(t));
        if (refusal != PictureRefusal::TooManyScans) return 1;
        t.restart();
        QString error;
        if (!LoadPictureFile(jpegFile, &error).isNull()) return 1;
        panel.push_back(Ms(t));
    }
    Report("refused by the decoder", decoder, kRefusalBudgetMs);
    Report("refused as a panel picture (read beside)", panel, kRefusalBudgetMs);

    constexpr qint64 kSample = qint64(256) << 20;
    const QString sample = dir.filePath(QStringLiteral("lang.smp"));
    {
        QFile f(sample);
        if (!f.open(QIODevice::WriteOnly) || !f.resize(kSample)) return 1;
    }
    std::vector<double> start, copy;
    for (int i = 0; i < kRuns; ++i) {
        ComponentBench b(QStringLiteral("TBTSampler"));
        auto& s = b.As<TBTSampler>();
        s.RecordToFile = true;
        s.SampleFile = sample;
        b.Level(TBTSampler::kPlayRecord, ComponentBench::L);
        b.Start();
        QElapsedTimer t;
        t.start();
        b.Step();
        start.push_back(Ms(t));
        while (QFileInfo(s.TemporaryFileName()).size() < kSample) QThread::msleep(1);
        copy.push_back(Ms(t));
        b.Stop();
    }
    std::printf("\nsample file: %lld bytes\n", static_cast<long long>(kSample));
    Report("the step that begins its playback", start, kStepBudgetMs);
    std::printf("%-52s worst %8.2f ms (beside the step)\n", "its copy into the recording",
                *std::max_element(copy.begin(), copy.end()));
    return 0;
}
