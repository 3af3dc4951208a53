// The chart panel: the view rules of SetZoom, y zooming, axis dragging, curves on the screen
// and in print, soft scrolling, the clipboard picture and a printed page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "core/print/PreviewDlg.h"
#include "core/print/PrinterSelection.h"
#include "core/services/TimeTexts.h"
#include "instruments/Graf.h"
#include "support/PdfInfo.h"

namespace {

constexpr QRgb kRed = 0xFFFF0000;

struct View {
    double xl, xh, yl, yh;
};

View RasterView(const TGraf& g) {
    return {double(g.PlotArea->ViewXLow), double(g.PlotArea->ViewXHigh), double(g.PlotArea->ViewYLow),
            double(g.PlotArea->ViewYHigh)};
}

class Graf : public ::testing::Test {
protected:
    void SetUp() override {
        SetSystemFormats(SystemFormats::FromLocale(QLocale(QLocale::English, QLocale::UnitedKingdom)));
        graf.resize(542, 337);  // a plot area of 500 x 300
        graf.show();
        graf.OnZoomChanged = [this] { ++zoomEvents; };
        curve = graf.AddKurve();
        graf.SetZoom(0, 10, 0, 10);
        zoomEvents = 0;
    }
    void TearDown() override { SetSystemFormats(SystemFormats::FromLocale(QLocale::system())); }

    // Points owned by the test, as the chart's owner keeps them.
    void SetPoints(TKurve& k, std::vector<ChartPoint> points) {
        store.push_back(std::move(points));
        k.Points.clear();
        for (const ChartPoint& p : store.back()) k.Points.push_back(&p);
    }
    int CountColour(const QImage& image, QRgb colour) const {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) == colour;
        return n;
    }

    TGraf graf;
    TKurve* curve = nullptr;
    int zoomEvents = 0;
    std::list<std::vector<ChartPoint>> store;
};

}  // namespace

TEST_F(Graf, SetZoomClampsSwapsRefusesAndWidens) {
    ASSERT_EQ(graf.PlotArea->size(), QSize(500, 300));
    const struct {
        View in;
        bool accepted;
        View layers, raster;  // axes and curves, plot area
    } cases[] = {
        // x clamped to ±1e33: a span above 1e15 is refused.
        {{-1e40, 1e40, 0, 1}, false, {}, {}},
        {{0, 1e-16, 0, 1}, false, {}, {}},
        {{0, 1, 0, 2e15}, false, {}, {}},
        // Below |low| / 10000 the layers widen; the plot area widens again to |low| / 1000.
        {{1000, 1000.05, 0, 1}, true, {1000, 1000.1, 0, 1}, {1000, 1001, 0, 1}},
        {{5, 1, 3, -3}, true, {1, 5, -3, 3}, {1, 5, -3, 3}},
    };
    for (const auto& c : cases) {
        graf.SetZoom(0, 10, 0, 10);
        zoomEvents = 0;
        graf.SetZoom(c.in.xl, c.in.xh, c.in.yl, c.in.yh);
        const View want = c.accepted ? c.layers : View{0, 10, 0, 10};
        const View raster = c.accepted ? c.raster : View{0, 10, 0, 10};
        EXPECT_EQ(zoomEvents, c.accepted ? 1 : 0) << c.in.xl << " " << c.in.xh;
        EXPECT_DOUBLE_EQ(graf.XAxis->ViewXLow, want.xl);
        EXPECT_DOUBLE_EQ(graf.XAxis->ViewXHigh, want.xh);
        EXPECT_DOUBLE_EQ(graf.YAxis->ViewYLow, want.yl);
        EXPECT_DOUBLE_EQ(graf.YAxis->ViewYHigh, want.yh);
        EXPECT_DOUBLE_EQ(curve->ViewXLow, want.xl);
        EXPECT_DOUBLE_EQ(curve->ViewXHigh, want.xh);
        EXPECT_DOUBLE_EQ(curve->ViewYLow, want.yl);
        EXPECT_DOUBLE_EQ(curve->ViewYHigh, want.yh);
        const View r = RasterView(graf);
        EXPECT_DOUBLE_EQ(r.xl, raster.xl);
        EXPECT_DOUBLE_EQ(r.xh, raster.xh);
        EXPECT_DOUBLE_EQ(r.yl, raster.yl);
        EXPECT_DOUBLE_EQ(r.yh, raster.yh);
    }
    // Limits of the owner's own: the view stays inside them.
    graf.XLimitLow = 0;
    graf.YLimitHigh = 5;
    graf.SetZoom(-5, 10, 0, 8);
    EXPECT_DOUBLE_EQ(graf.XAxis->ViewXLow, 0);
    EXPECT_DOUBLE_EQ(graf.YAxis->ViewYHigh, 5);
}

TEST_F(Graf, ZoomYInHalvesAndZoomYOutGrowsTheSpanAroundItsCentre) {
    graf.ZoomYIn();
    EXPECT_DOUBLE_EQ(graf.YAxis->ViewYLow, 2.5);
    EXPECT_DOUBLE_EQ(graf.YAxis->ViewYHigh, 7.5);
    graf.SetZoom(0, 10, 0, 10);
    graf.ZoomYOut();
    EXPECT_DOUBLE_EQ(graf.YAxis->ViewYLow, -2.5);
    EXPECT_DOUBLE_EQ(graf.YAxis->ViewYHigh, 12.5);
    // x stays.
    EXPECT_DOUBLE_EQ(graf.XAxis->ViewXLow, 0);
    EXPECT_DOUBLE_EQ(graf.XAxis->ViewXHigh, 10);
}

TEST_F(Graf, AxisDraggingMovesOrStretchesAndKnowsItsGuards) {
    // 500 pixels show 10: 50 pixels are 1.
    const struct {
        bool xAxis, shift, running, autoZoom;
        int from, to;
        View want;
    } cases[] = {
        {true, false, false, false, 100, 150, {-1, 9, 0, 10}},
        {true, true, false, false, 100, 150, {1, 9, 0, 10}},
        // Stretching until the span would be 0 is ignored.
        {true, true, false, false, 100, 350, {0, 10, 0, 10}},
        {true, false, true, false, 100, 150, {0, 10, 0, 10}},  // no x drag while running
        // 300 pixels show 10 in y.
        {false, false, false, false, 60, 90, {0, 10, 1, 11}},
        {false, true, false, false, 60, 90, {0, 10, -1, 11}},
        {false, false, true, false, 60, 90, {0, 10, 1, 11}},  // y may be dragged while running
        {false, false, true, true, 60, 90, {0, 10, 0, 10}},   // but not with auto zoom
    };
    for (const auto& c : cases) {
        graf.SetZoom(0, 10, 0, 10);
        graf.Running = c.running;
        graf.AutoZoom = c.autoZoom;
        if (c.xAxis) {
            graf.XAxisMouseDown(Qt::LeftButton, c.from, 5);
            graf.XAxisMouseMove(c.shift, c.to, 5);
            graf.XAxisMouseUp();
            graf.XAxisMouseMove(c.shift, c.to + 100, 5);  // released: no effect
        } else {
            graf.YAxisMouseDown(Qt::LeftButton, 5, c.from);
            graf.YAxisMouseMove(c.shift, 5, c.to);
            graf.YAxisMouseUp();
            graf.YAxisMouseMove(c.shift, 5, c.to + 100);
        }
        EXPECT_NEAR(graf.XAxis->ViewXLow, c.want.xl, 1e-9) << c.xAxis << c.shift << c.from << c.to;
        EXPECT_NEAR(graf.XAxis->ViewXHigh, c.want.xh, 1e-9) << c.xAxis << c.shift << c.from << c.to;
        EXPECT_NEAR(graf.YAxis->ViewYLow, c.want.yl, 1e-9) << c.xAxis << c.shift << c.from << c.to;
        EXPECT_NEAR(graf.YAxis->ViewYHigh, c.want.yh, 1e-9) << c.xAxis << c.shift << c.from << c.to;
    }
    graf.Running = graf.AutoZoom = false;
    graf.XAxisMouseDown(Qt::RightButton, 0, 0);
    EXPECT_FALSE(graf.XDragging);
}

TEST_F(Graf, ACurveDrawsOnTheScreenAndInPrintOnlyWithTwoPointsThatHaveCoordinates) {
    graf.SetPlotPanelColor(0xFFFFFF);
    const struct {
        std::vector<ChartPoint> points;
        bool drawn;
    } cases[] = {
        {{{5, 5}}, false},
        {{{1, 5}, {9, 5}}, true},
        // Every segment touches a point far beyond the view: the printout skips them.
        {{{1, 5}, {5, 1e300}, {9, 5}}, false},
    };
    for (const auto& c : cases) {
        SetPoints(*curve, c.points);
        QImage printed(graf.size(), QImage::Format_RGB32);
        printed.fill(Qt::white);
        {
            QPainter p(&printed);
            curve->PrintKurve(p, 38, 1.0, 8, false);
        }
        EXPECT_EQ(CountColour(printed, kRed) > 0, c.drawn) << c.points.size();
        if (c.points.size() < 3) {
            const QImage screen = graf.grab().toImage().convertToFormat(QImage::Format_RGB32);
            EXPECT_EQ(CountColour(screen, kRed) > 0, c.drawn) << c.points.size();
        }
    }
    // Black and white prints the curve black.
    SetPoints(*curve, {{1, 5}, {9, 5}});
    QImage bw(graf.size(), QImage::Format_RGB32);
    bw.fill(Qt::white);
    {
        QPainter p(&bw);
        curve->PrintKurve(p, 38, 1.0, 8, true);
    }
    EXPECT_EQ(CountColour(bw, kRed), 0);
    EXPECT_GT(CountColour(bw, 0xFF000000), 300);
}

TEST_F(Graf, SoftScrollMovesThePictureAndPaintsOnlyTheNewStrip) {
    graf.SetPlotPanelColor(0xFFFFFF);
    graf.PlotArea->GridLineColor = 0xFFFFFF;  // nothing but the curve is coloured
    graf.PlotArea->ZeroLineColor = 0xFFFFFF;
    graf.show();
    std::vector<ChartPoint> pts;
    for (int i = 0; i <= 500; ++i) pts.push_back({i * 0.02, i % 100 < 50 ? 2.0 : 8.0});
    store.push_back(pts);
    const auto show = [&](int count) {
        curve->Points.clear();
        for (int i = 0; i < count; ++i) curve->Points.push_back(&store.back()[i]);
    };
    show(480);
    graf.SetZoom(-0.4, 9.58, 0, 10);
    graf.SoftScrollBy(1);  // the first scroll takes the picture of the view as it stands
    ASSERT_NE(graf.ScrollPicture(), nullptr);
    const QImage before = graf.ScrollPicture()->toImage();
    show(490);
    graf.SetZoom(-0.2, 9.78, 0, 10);
    graf.SoftScrollBy(10);
    const QImage after = graf.ScrollPicture()->toImage();
    // What was at column x is now at x - 10; the new columns hold the curve's tail.
    int compared = 0, equal = 0;
    for (int x = 12; x < 480; ++x)
        for (int y = 3; y < 297; ++y, ++compared) equal += before.pixel(x + 10, y) == after.pixel(x, y);
    EXPECT_EQ(equal, compared);
    int tail = 0;
    for (int x = 489; x < 500; ++x)
        for (int y = 0; y < 300; ++y)
            tail += qRed(after.pixel(x, y)) > 200 && qGreen(after.pixel(x, y)) < 100;
    EXPECT_GT(tail, 0);
    // A full repaint drops the moved picture; without soft scrolling none is made.
    graf.RepaintPlot();
    EXPECT_EQ(graf.ScrollPicture(), nullptr);
    graf.SoftScroll = false;
    graf.SoftScrollBy(10);
    EXPECT_EQ(graf.ScrollPicture(), nullptr);
}

TEST_F(Graf, TheClipboardPictureHasTheChartsSizeAndTheCurve) {
    graf.SetPlotPanelColor(0xFFFFFF);
    SetPoints(*curve, {{0, 5}, {10, 5}});
    graf.CopyToClipboard();
    const QImage image = QApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(image.size(), graf.size());
    // The plot area starts at (36 + 2, 6 + 2) in the bitmap; y = 5 is row 150 of 300.
    int red = 0;
    for (int x = 60; x < 500; ++x) red += image.pixel(x, 8 + 150) == kRed;
    EXPECT_GT(red, 400);
    EXPECT_NE(image.pixel(200, 8 + 100), kRed);
}

TEST_F(Graf, APrintedPageShowsTheHeadlineAndTheCommentLines) {
    if (!PrinterSelection::Instance().IsPdf()) GTEST_SKIP() << "a real printer is installed";
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) GTEST_SKIP() << "no pdftotext";
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("chart.pdf"));
    SetPoints(*curve, {{0, 2}, {5, 8}, {10, 3}});
    graf.Print.Headline = QStringLiteral("Tank pressure");
    graf.Print.CommentLines = {QStringLiteral("first run"), QStringLiteral("valve half open")};
    graf.AskPdfFileName = [&] { return pdf; };
    ASSERT_TRUE(graf.PrintChart());
    EXPECT_EQ(PdfInfoField(pdf, QStringLiteral("Pages")), "1");
    EXPECT_EQ(PdfInfoField(pdf, QStringLiteral("Title")), "Plot");
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished());
    const QString out = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QStringLiteral("Tank pressure"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("first run"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("valve half open"))) << out.toStdString();
}

TEST_F(Graf, TheHeadlineShrinksToThePlotWidthAndThePreviewCentresTheChart) {
    // A long headline on the bitmap is made as wide as the plot panel at most.
    graf.Print.Headline = QString(200, QLatin1Char('W'));
    QImage page(QSize(1000, 700), QImage::Format_RGB32);
    page.fill(Qt::white);
    PrintSettings settings = graf.Print;
    settings.CenterOnPage = true;
    settings.ZoomFactor = 1.0;
    {
        QPainter p(&page);
        graf.RenderChart(p, page.size(), false, settings, false, false);
    }
    // Preview: s = 1000 / 536 (the page is relatively higher); the chart is centred on the page.
    const double s = 1000.0 / 542;
    EXPECT_EQ(settings.DrawOffsetX, int(std::nearbyint(1000 / 2 / s - (500.0 + 30) / 2)));
    EXPECT_EQ(settings.PreviewOffsetX, int(std::nearbyint(s * settings.DrawOffsetX)));
    int left = page.width(), right = -1;
    const int top = int(std::nearbyint((settings.DrawOffsetY + 8) * s));
    for (int y = 0; y < top - 1; ++y)
        for (int x = 0; x < page.width(); ++x)
            if (qGray(page.pixel(x, y)) < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_GE(right, 0) << "no headline";
    EXPECT_LE(right - left, int(500 * s) + 2);
}

TEST_F(Graf, ARubberBandZoomReachesEveryLayer) {
    const double x1 = graf.PlotArea->PixelToX(100), x2 = graf.PlotArea->PixelToX(300);
    const double y1 = graf.PlotArea->PixelToY(30), y2 = graf.PlotArea->PixelToY(150);
    QTest::mousePress(graf.PlotArea, Qt::LeftButton, {}, QPoint(100, 30));
    QTest::mouseMove(graf.PlotArea, QPoint(300, 150));
    QTest::mouseRelease(graf.PlotArea, Qt::LeftButton, {}, QPoint(300, 150));
    EXPECT_EQ(zoomEvents, 1);
    EXPECT_NEAR(graf.XAxis->ViewXLow, x1, 1e-9);
    EXPECT_NEAR(curve->ViewXHigh, x2, 1e-9);
    EXPECT_NEAR(graf.YAxis->ViewYHigh, y1, 1e-9);
    EXPECT_NEAR(curve->ViewYLow, y2, 1e-9);
}

TEST_F(Graf, TheXAxisIsPrintedBelowThePlotArea) {
    graf.SetPlotPanelColor(0xFFFFFF);
    graf.XAxis->TextColor = 0xFF0000;  // blue
    graf.CopyToClipboard();
    const QImage image = QApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
    // The plot area is printed from row 8 to row 307; ticks and labels start below it.
    int top = image.height();
    for (int y = 0; y < image.height() && top == image.height(); ++y)
        for (int x = 40; x < 536; ++x)
            if (qBlue(image.pixel(x, y)) > 200 && qRed(image.pixel(x, y)) < 100) {
                top = y;
                break;
            }
    EXPECT_GE(top, 307);
    EXPECT_LT(top, 312);
}
