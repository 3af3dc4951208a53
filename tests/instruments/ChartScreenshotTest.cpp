// Pictures of the chart layers for the developers to look at: the plot area and its axes in
// elapsed and clock time with an annotation, the print preview showing such a chart, and the
// y(t) recorder with its toolbar and four curves.
// Written to $ZEN_SCREENSHOTS when set.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QScrollBar>
#include <cmath>

#include "core/print/PreviewDlg.h"
#include "core/services/Language.h"
#include "core/services/TimeTexts.h"
#include "instruments/Raster.h"
#include "instruments/YtRecorder.h"

namespace {

// The chart's three layers as the chart panel places them.
struct ChartFixture {
    QWidget panel;
    TYScale* y;
    TRaster* raster;
    TXScale* x;
    ChartFixture(uint8_t mode, double start, double low, double high) {
        panel.resize(600, 380);
        QPalette pal = panel.palette();
        pal.setColor(QPalette::Window, QColor(0xF0, 0xF0, 0xE8));
        panel.setPalette(pal);
        y = new TYScale(&panel);
        y->setGeometry(0, 0, 30, 380);
        raster = new TRaster(&panel);
        raster->setGeometry(30, 0, 570, 355);
        x = new TXScale(&panel);
        x->setGeometry(30, 355, 570, 25);
        raster->TimeMode = x->TimeMode = mode;
        raster->StartZeit = x->StartZeit = start;
        raster->SetView(low, high, -1.5, 5.6);
        x->SetRange(low, high);
        y->SetRange(-1.5, 5.6);
    }
    // The chart on another canvas at scale s, as a printout draws it.
    void Print(QPainter& p, double s, bool blackWhite, bool background) {
        raster->PrintRaster(p, 30, s, 0, blackWhite, background);
        x->PrintScale(p, 30, s, 355, blackWhite, background);
        y->PrintScale(p, 0, s, 0, blackWhite, background);
    }
};

void Save(const QImage& image, const char* name) {
    const QByteArray dir = qgetenv("ZEN_SCREENSHOTS");
    if (dir.isEmpty()) return;
    QDir().mkpath(QString::fromLocal8Bit(dir));
    image.save(QDir(QString::fromLocal8Bit(dir)).filePath(QString::fromLatin1(name)));
}

}  // namespace

TEST(ChartScreenshot, ElapsedAndClockTimeWithAnAnnotation) {
    SetSystemFormats(SystemFormats::FromLocale(QLocale(QLocale::German, QLocale::Germany)));
    const struct {
        uint8_t mode;
        double start, low, high;
        const char* file;
    } cases[] = {{tmZeit, 0, 0, 120, "chart_zeit.png"},
                 {tmUhrzeit, 45000.5833, 0, 7200, "chart_uhrzeit.png"}};
    for (const auto& c : cases) {
        ChartFixture chart(c.mode, c.start, c.low, c.high);
        chart.panel.show();
        TKommentar* k =
            chart.raster->AddKommentar(chart.raster->XToPixel(c.high * 0.55), chart.raster->YToPixel(2.5));
        const QImage image = chart.panel.grab().toImage();
        Save(image, c.file);
        // The label stands right of and below its point; the plot area keeps its grid colour frame.
        EXPECT_GT(k->x(), chart.raster->x() + chart.raster->XToPixel(double(k->PointX)));
        EXPECT_EQ(image.pixelColor(chart.raster->x() + 1, 0), QColor(0xC0, 0xC0, 0xC0));
    }
    SetSystemFormats(SystemFormats::FromLocale(QLocale::system()));
}

TEST(ChartScreenshot, ThePreviewShowsThePrintedChart) {
    BuildTranslationTable();
    SetSystemFormats(SystemFormats::FromLocale(QLocale(QLocale::German, QLocale::Germany)));
    ChartFixture chart(tmZeit, 0, 0, 120);
    chart.panel.show();
    chart.raster->AddKommentar(300, 120);
    PrintSettings kept;
    PrintJob job;
    job.Title = QStringLiteral("Plot");
    job.Paint = [&](QPainter& p, QSize size, bool, PrintSettings& s) {
        const double scale = std::min(size.width() / 600.0, size.height() / 380.0) * s.ZoomFactor;
        p.fillRect(QRect(QPoint(0, 0), size), Qt::white);
        if (s.CenterOnPage) {
            s.DrawOffsetX = int(std::nearbyint(size.width() / 2 / scale - 300));
            s.DrawOffsetY = int(std::nearbyint(size.height() / 2 / scale - 190));
        }
        p.translate(s.DrawOffsetX * scale, s.DrawOffsetY * scale);
        chart.Print(p, scale, s.BlackWhite, s.PrintBackground);
    };
    QImage picture;
    job.Exec = [&](TPreviewDlg& d) {
        d.setWindowState(Qt::WindowNoState);
        d.resize(800, 600);
        d.show();
        d.ZoomScroller->setValue(120);
        QApplication::processEvents();
        picture = d.grab().toImage();
        return TPreviewDlg::kOk;
    };
    RunPrintPreview(kept, job, nullptr);
    Save(picture, "preview_chart.png");
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(kept.SizePosition, 120);
    SetSystemFormats(SystemFormats::FromLocale(QLocale::system()));
}

TEST(ChartScreenshot, TheRecorderWithItsToolbarAndFourCurves) {
    BuildTranslationTable();
    SetSystemFormats(SystemFormats::FromLocale(QLocale(QLocale::German, QLocale::Germany)));
    TFPGraf recorder;
    recorder.resize(640, 400);
    recorder.show();
    recorder.TimebaseIndex = 6;  // 100 ms
    recorder.ApplyTimebase();
    for (int i = 0; i < 1200; ++i) {
        const double t = i * 0.1;
        recorder.AddSample(0, t, 8 * std::sin(t / 6));
        recorder.AddSample(1, t, 5 * std::cos(t / 4) - 2);
        recorder.AddSample(2, t, (i / 150) % 2 ? 6.0 : -6.0);
        recorder.AddSample(3, t, -9 + t / 12);
    }
    recorder.ZoomAll();
    QApplication::processEvents();
    const QImage image = recorder.grab().toImage();
    Save(image, "yt_recorder.png");
    // Each channel's colour is on the picture (the lines are antialiased), and the toolbar lies
    // below the chart.
    for (const QColor colour : {QColor(Qt::red), QColor(Qt::blue), QColor(0, 0x80, 0), QColor(Qt::magenta)}) {
        int n = 0;
        for (int y = 0; y < recorder.Toolbar->y(); ++y)  // the chart, not the toolbar's icons
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                const int dh = std::abs(c.hsvHue() - colour.hsvHue());
                n += c.hsvSaturation() > 80 && std::min(dh, 360 - dh) < 20;
            }
        EXPECT_GT(n, 50) << colour.name().toStdString();
    }
    EXPECT_EQ(recorder.Toolbar->geometry().bottom(), recorder.height() - 2);
    EXPECT_EQ(recorder.Graf->geometry().bottom() + 1, recorder.Toolbar->y());
    SetSystemFormats(SystemFormats::FromLocale(QLocale::system()));
}
