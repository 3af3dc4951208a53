// The chart layers: grid and label steps, the view rules, every layer's mappings at the edges,
// the axis labels, a rendered plot area, the rubber-band zoom and the annotations.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include "core/services/TimeTexts.h"
#include "instruments/ChartScales.h"
#include "instruments/KommentarDlg.h"
#include "instruments/Raster.h"

namespace {

// Checks the plot area, its two axes and the annotations on it, mostly by setting a view and
// comparing pixels, steps or texts with values worked out by hand. The layers do not share a view:
// a test that compares them has to give the same range, time mode and matching size to each.
// Annotations hold world coordinates and are placed again through the plot area's mapping when the
// view changes. The fixture sets British formats before each test and the system's own afterwards,
// so the expected texts do not depend on the machine.
class Chart : public ::testing::Test {
protected:
    void SetUp() override {
        SetSystemFormats(SystemFormats::FromLocale(QLocale(QLocale::English, QLocale::UnitedKingdom)));
    }
    void TearDown() override { SetSystemFormats(SystemFormats::FromLocale(QLocale::system())); }

    // A plot panel with a plot area of w x h at (30, 0), as the chart places it.
    TRaster& Plot(int w, int h) {
        // Replacing the panel destroys the previous one and with it the plot area it owns. A
        // reference from an earlier call is dead after this line.
        panel_ = std::make_unique<QWidget>();
        // The extra 30 pixels on the left and 25 below are the room the two axes take in the
        // chart.
        panel_->resize(w + 30, h + 25);
        auto* raster = new TRaster(panel_.get());
        raster->setGeometry(30, 0, w, h);
        return *raster;
    }

    // Owns the panel, which as Qt parent owns the plot area and the widgets placed beside it.
    std::unique_ptr<QWidget> panel_;
};

}  // namespace

TEST_F(Chart, GridAndLabelStepsOnA500PixelPlot) {
    // A label step needs at least 50 pixels. Over 3600 s a step of 600 s gives 500 / 6 = 83
    // pixels. In the time modes the grid halves the label step from a second up, while plain
    // numbers use one step for both.
    const struct {
        uint8_t mode;
        double low, high;
        double grid, label;
    } cases[] = {
        {tmZeit, 0, 10, 0.5, 1},      // 1 s gives exactly 50 pixels; the grid halves it
        {tmZeit, 0, 3600, 300, 600},  // the ladder stops at 600 s (83 pixels)
        {tmUhrzeit, 0, 3600, 300, 600}, {tmNone, 0, 10, 1, 1},  // plain numbers: 50 pixels per unit
        {tmZeit, 0, 0.5, 0.1, 0.1},  // below a second: the decade search of plain numbers
    };
    for (const auto& c : cases) {
        TRaster& r = Plot(500, 300);
        r.TimeMode = c.mode;
        r.SetView(c.low, c.high, -1, 1);
        // The axis works out its step from its own width, mode and range, so it gets the same
        // three as the plot area; otherwise labels and grid lines would drift apart.
        TXScale x;
        x.resize(500, 25);
        x.TimeMode = c.mode;
        x.SetRange(c.low, c.high);
        EXPECT_DOUBLE_EQ(double(r.GridStepX), c.grid) << c.high;
        EXPECT_DOUBLE_EQ(x.LabelStep, c.label) << c.high;
    }
}

TEST(ChartPixels, TheDistanceToAFarPointIsHeldAndKeepsItsSign) {
    using chart::kNoCoordinate;
    // The result is to minus from, held between -kNoCoordinate and kNoCoordinate. From -1 to
    // kNoCoordinate the plain difference is one too large, and a wrapped sum would change the
    // sign. The lowest int is written as -2147483647 - 1 because 2147483648 does not fit an int.
    const struct {
        int from, to, distance;
    } cases[] = {
        {0, 10, 10}, {10, 0, -10},
        // A step that maps beyond the screen is far to the right, not far to the left.
        {-1, kNoCoordinate, kNoCoordinate}, {kNoCoordinate, -1, -kNoCoordinate},
        {-2147483647 - 1, 5, kNoCoordinate}, {5, -2147483647 - 1, -kNoCoordinate},
        {kNoCoordinate, kNoCoordinate, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(chart::PixelDistance(c.from, c.to), c.distance) << c.from << " " << c.to;
}

TEST_F(Chart, YStepsKeepTwentyToFortyPixels) {
    TRaster& r = Plot(500, 301);
    TYScale y;
    y.resize(30, 326);
    // The 300 pixel steps between the first and last row give 30 pixels for each of 10 divisions
    // in the first two cases. In the third a step of 0.05 makes 12 divisions of 25 pixels, as 0.1
    // would give 50, above the limit.
    const struct {
        double low, high, grid, label;
    } cases[] = {{-1, 1, 0.2, 0.2}, {0, 100, 10, 10}, {-0.3, 0.3, 0.05, 0.05}};
    for (const auto& c : cases) {
        r.SetView(0, 1, c.low, c.high);
        y.SetRange(c.low, c.high);
        EXPECT_DOUBLE_EQ(double(r.GridStepY), c.grid) << c.high;
        EXPECT_DOUBLE_EQ(y.LabelStep, c.label) << c.high;
    }
}

TEST_F(Chart, SetViewSwapsRefusesAndWidens) {
    TRaster& r = Plot(500, 300);
    // Both pairs are given the wrong way round and are put in order one by one.
    r.SetView(5, 1, 3, -3);
    EXPECT_EQ(r.ViewXLow, 1);
    EXPECT_EQ(r.ViewXHigh, 5);
    EXPECT_EQ(r.ViewYLow, -3);
    EXPECT_EQ(r.ViewYHigh, 3);
    // Spans that are too small, too large or not a number are refused as a whole: the view set
    // above stays on both axes, even where the other axis had a valid range.
    for (const auto& v : {std::array<double, 4>{0, 1e-16, 0, 1},
                          {0, 1, 0, 1e-16},
                          {0, 2e15, 0, 1},
                          {0, 1, std::nan(""), 1}}) {
        r.SetView(v[0], v[1], v[2], v[3]);
        EXPECT_EQ(r.ViewXLow, 1);
        EXPECT_EQ(r.ViewXHigh, 5);
        EXPECT_EQ(r.ViewYLow, -3);
        EXPECT_EQ(r.ViewYHigh, 3);
    }
    // A span below a thousandth of the low bound is widened to it.
    r.SetView(1000, 1000.5, -2000, -1999.9);
    EXPECT_EQ(r.ViewXHigh, 1001);
    EXPECT_EQ(r.ViewYHigh, -1998);
}

TEST_F(Chart, EachLayerMapsTheViewEdges) {
    TRaster& r = Plot(500, 300);
    r.SetView(-2, 8, -1, 4);
    TXScale x;
    x.resize(500, 25);
    x.SetRange(-2, 8);
    TYScale y;
    y.resize(30, 325);
    y.SetRange(-1, 4);
    // The layers differ on purpose by a few pixels. The x axis lies one pixel left of the plot's
    // mapping, and the y axis starts 5 pixels down and ends at 305 in a widget 325 high. On paper
    // they agree: at scale 2 both reach 1000 across and 600 down.
    const struct {
        const char* what;
        int got, expected;
    } cases[] = {
        {"plot x low", r.XToPixel(-2), 0},
        {"plot x high", r.XToPixel(8), 499},
        {"plot y high", r.YToPixel(4), 0},
        {"plot y low", r.YToPixel(-1), 299},
        {"x axis low", x.XToPixel(-2), -1},  // no +1 before rounding
        {"x axis high", x.XToPixel(8), 498},
        {"y axis high", y.YToPixel(4), 5},
        {"y axis low", y.YToPixel(-1), 305},
        {"plot print x low", r.PrintX(-2, 2), 0},
        {"plot print x high", r.PrintX(8, 2), 1000},
        {"plot print y high", r.PrintY(4, 2), 0},
        {"plot print y low", r.PrintY(-1, 2), 600},
        {"x axis print high", x.PrintX(8, 2), 1000},
        {"y axis print high", y.PrintY(4, 2), 0},
        {"y axis print low", y.PrintY(-1, 2), 600},
        {"beyond the screen", r.XToPixel(1e12), chart::kNoCoordinate},
        {"below the screen", r.YToPixel(1e12), chart::kNoCoordinate},
        {"beyond the page", r.PrintX(-1e12, 1), chart::kNoCoordinate},
        {"beyond the axis page", y.PrintY(1e12, 1), chart::kNoCoordinate},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
    // PixelToX counts px + 1 over W - 1; PixelToY divides by H.
    EXPECT_DOUBLE_EQ(r.PixelToX(-1), -2);
    // Reading a pixel back is not the exact inverse of drawing: x = 8 is drawn at 499 but read at
    // 498, and y = -1 is drawn at 299 but read at 300. Code that goes from pixel to value and back
    // can therefore shift by a pixel.
    EXPECT_DOUBLE_EQ(r.PixelToX(498), 8);
    EXPECT_DOUBLE_EQ(r.PixelToY(300), -1);
    EXPECT_DOUBLE_EQ(r.PixelToY(0), 4);
}

TEST_F(Chart, AxisLabels) {
    TYScale y;
    y.resize(30, 205);
    y.SetRange(-0.3, 0.3);
    ASSERT_DOUBLE_EQ(y.LabelStep, 0.1);
    QStringList labels;
    // The steps are found by repeated addition from -0.3, so the value at zero is a tiny
    // remainder. Formatted as it stands it would appear in exponent form.
    for (double v : chart::StepValues(y.ViewYLow, y.ViewYHigh, y.LabelStep, false)) labels << y.LabelText(v);
    // The additions leave a residue near zero; it reads "0".
    EXPECT_TRUE(labels.contains("0")) << labels.join(' ').toStdString();
    for (const QString& l : labels) EXPECT_FALSE(l.contains(u'E')) << l.toStdString();

    TXScale x;
    x.resize(500, 25);
    // The view decides the form, not the value alone: 12.5 stays plain in 10 to 50 but becomes a
    // duration once the view reaches past 60 s. Plain numbers are cut to four significant digits,
    // so 12345 reads 1.235E04.
    const struct {
        uint8_t mode;
        double low, high, v;
        const char* text;
    } cases[] = {
        {tmZeit, 10, 50, 12.5, "12.5"},    // inside a minute: plain numbers
        {tmZeit, 10, 70, 12.5, "12.500"},  // beyond: durations
        {tmZeit, 10, 70, 65, "1:05"},           {tmZeit, -70, 10, -65, "-1:05"},
        {tmNone, 0, 100000, 12345, "1.235E04"}, {tmUhrzeit, 0, 100, 65.5, "18:01:05,5"},
    };
    // The start is counted in days, so the fraction .75 is 18:00, and 65.5 s later gives
    // 18:01:05,5.
    x.StartZeit = 45000.75;
    for (const auto& c : cases) {
        x.TimeMode = c.mode;
        x.SetRange(c.low, c.high);
        EXPECT_EQ(x.LabelText(c.v), c.text) << c.v;
    }
}

TEST_F(Chart, ZeroLinesStandAtTheMappedColumnAndRow) {
    TRaster& r = Plot(500, 300);
    r.TimeMode = tmNone;
    r.SetView(-1, 1, -1, 1);
    const int column = r.XToPixel(0), row = r.YToPixel(0);
    EXPECT_EQ(column, 249);  // Round(250.5) - 1, halves to even
    EXPECT_EQ(row, 150);     // Round(149.5)
    const QImage image = r.grab().toImage();
    const QRgb black = qRgb(0, 0, 0);
    // The mask drops the alpha byte, so just the colour is compared. Several points along the line
    // are taken to show that it runs across the whole plot.
    for (int y : {3, 77, 220, 296}) EXPECT_EQ(image.pixel(column, y) & 0xFFFFFF, black & 0xFFFFFF) << y;
    for (int x : {3, 100, 400, 496}) EXPECT_EQ(image.pixel(x, row) & 0xFFFFFF, black & 0xFFFFFF) << x;
    // Three pixels beside the lines the colour must differ; a plot painted black all over would
    // pass the checks above.
    EXPECT_NE(image.pixel(column - 3, 77) & 0xFFFFFF, black & 0xFFFFFF);
    EXPECT_NE(image.pixel(100, row + 3) & 0xFFFFFF, black & 0xFFFFFF);
}

TEST_F(Chart, RubberBandZoomsUnlessRunningOrLocked) {
    const struct {
        // Each of the two flags is enough on its own to refuse the zoom.
        bool running, locked, zooms;
    } cases[] = {{false, false, true}, {true, false, false}, {false, true, false}};
    for (const auto& c : cases) {
        TRaster& r = Plot(500, 300);
        panel_->show();
        r.SetView(0, 10, 0, 10);
        r.Running = c.running;
        r.ZoomLocked = c.locked;
        int changes = 0;
        r.OnChange = [&] { ++changes; };
        QTest::mousePress(&r, Qt::LeftButton, {}, QPoint(100, 200));
        QTest::mouseMove(&r, QPoint(300, 50));
        QTest::mouseRelease(&r, Qt::LeftButton, {}, QPoint(300, 50));
        if (c.zooms) {
            // The corners pass through the pixel mapping: x = 100 becomes 10 x 101 / 499, about
            // 2.02, and y = 200 becomes 10 x (300 - 200) / 300, about 3.33. The drag goes upwards,
            // so its end gives the high y bound.
            EXPECT_NEAR(double(r.ViewXLow), 10.0 * 101 / 499, 1e-9);
            EXPECT_NEAR(double(r.ViewXHigh), 10.0 * 301 / 499, 1e-9);
            EXPECT_NEAR(double(r.ViewYLow), 10.0 * 100 / 300, 1e-9);
            EXPECT_NEAR(double(r.ViewYHigh), 10.0 * 250 / 300, 1e-9);
            // One zoom reports one change, although it moves four bounds.
            EXPECT_EQ(changes, 1);
        } else {
            EXPECT_EQ(r.ViewXLow, 0);
            EXPECT_EQ(r.ViewXHigh, 10);
            EXPECT_EQ(changes, 0);
        }
        // The cursor text follows the mouse even when zooming is locked, and stays empty while
        // running.
        EXPECT_EQ(r.CursorYText.isEmpty(), c.running);
    }
}

TEST_F(Chart, AnnotationTextsByTimeMode) {
    // The odd width makes the numbers come out even: pixel 2 is 3 / 20 of the view, 1.5, and pixel
    // 16 is 4 / 20 from the bottom, 2.
    TRaster& r = Plot(21, 20);
    r.TimeMode = tmNone;
    r.SetView(0, 10, 0, 10);
    EXPECT_EQ(r.AddKommentar(2, 16)->text(), "x=1.5 ; y=2");

    // This call destroys the first plot area, so r must not be used from here on.
    TRaster& t = Plot(241, 100);
    t.TimeMode = tmZeit;
    t.SetView(0, 120, 0, 1);
    // Pixel 129 is 130 / 240 of 120 s, 65 s, written as a duration because the view is longer than
    // a minute. With a view of 50 s the text below goes back to a plain number.
    EXPECT_TRUE(t.AddKommentar(129, 0)->text().startsWith("1:05 ; y="))
        << t.Kommentare[0]->text().toStdString();
    t.SetView(0, 50, 0, 1);
    EXPECT_TRUE(t.KommentarText(119, 0).startsWith("x=25 ; y=")) << t.KommentarText(119, 0).toStdString();
    t.TimeMode = tmUhrzeit;
    // Half a day past midnight is 12:00, and pixel 119 stands for 25 s after it.
    t.StartZeit = 45000.5;
    EXPECT_TRUE(t.KommentarText(119, 0).startsWith("12:00:25 ; y="));
}

TEST_F(Chart, AnnotationsKeepTheirWorldPosition) {
    TRaster& r = Plot(500, 300);
    r.TimeMode = tmNone;
    r.SetView(0, 10, 0, 10);
    TKommentar* k = r.AddKommentar(100, 100);
    EXPECT_DOUBLE_EQ(double(k->PointX), r.PixelToX(100));
    // The label starts 10 pixels right of its point but has world coordinates of its own, so the
    // distance between the two in pixels changes with the zoom.
    EXPECT_DOUBLE_EQ(double(k->LabelX), r.PixelToX(110));
    const Extended lx = k->LabelX, ly = k->LabelY;
    for (const auto& v : {std::array<double, 4>{0, 20, 0, 20}, {2, 4, 3, 6}, {-5, 5, -5, 5}}) {
        r.SetView(v[0], v[1], v[2], v[3]);
        // Compared exactly: the world position must not be worked out again from the rounded pixel
        // position, or each zoom would shift the label a little.
        EXPECT_EQ(k->LabelX, lx);
        EXPECT_EQ(k->LabelY, ly);
        // The label is a child of the panel and not of the plot area, so the plot's left edge of
        // 30 has to be added to the mapped column.
        EXPECT_EQ(k->pos(), QPoint(r.XToPixel(double(lx)) + 30, r.YToPixel(double(ly))));
    }
    // A dragged label takes its new world position, and zooming keeps it there.
    k->move(k->pos() + QPoint(40, -20));
    // Moving the widget alone changes pixels; this call takes the new world position from them.
    // Without it the next view change would put the label back.
    r.KommentarMoved(*k);
    const Extended nx = k->LabelX, ny = k->LabelY;
    EXPECT_DOUBLE_EQ(double(nx), r.PixelToX(k->x() - 30));
    r.SetView(0, 10, 0, 10);
    EXPECT_EQ(k->LabelX, nx);
    EXPECT_EQ(k->LabelY, ny);
    EXPECT_EQ(k->pos(), QPoint(r.XToPixel(double(nx)) + 30, r.YToPixel(double(ny))));
}

TEST_F(Chart, TheEditDialogAppliesOnOkAndDeletesAfterTheTick) {
    TRaster& r = Plot(500, 300);
    r.TimeMode = tmNone;
    r.SetView(0, 10, 0, 10);
    // Turns null by itself when the label is deleted, which the end of this test waits for.
    QPointer<TKommentar> k = r.AddKommentar(100, 100);
    const QFont original = k->font();
    // The refused dialog runs first, so text, font and point are still the old ones when it is
    // checked that nothing was applied.
    const struct {
        int result;
        bool applied;
    } cases[] = {{2, false}, {1, true}};
    for (const auto& c : cases) {
        // Takes the place of the modal run, which would wait for a user. FormShow is called by
        // hand because the dialog does not appear here, and it fills the fields from the label.
        r.ExecKommentarDlg = [&](TKommentarDlg& d) {
            d.FormShow();
            EXPECT_EQ(d.xEdit->text(), QString::number(double(k->PointX), 'g', 4));
            d.ChooseFont = [](QFont& f) {
                f.setBold(true);
                return true;
            };
            d.FontBtnClick();
            d.xEdit->setText(QStringLiteral("7.25"));
            d.KommentarEdit->setText(QStringLiteral("Spitze"));
            d.done(c.result);
            return c.result;
        };
        k->DblClick();
        EXPECT_EQ(k->font().bold(), c.applied);
        EXPECT_EQ(k->text() == "Spitze", c.applied);
        EXPECT_EQ(k->PointX == 7.25L, c.applied);
        // The mouse movement after the dialog is no drag.
        const QPoint at = k->pos();
        // A move with the left button held, as can arrive when the dialog opened by a double click
        // closes. The label must not take it for the start of a drag.
        QMouseEvent move(QEvent::MouseMove, QPointF(50, 50), QPointF(50, 50), Qt::NoButton, Qt::LeftButton,
                         {});
        QApplication::sendEvent(k, &move);
        EXPECT_EQ(k->pos(), at);
        EXPECT_FALSE(k->LabelDragging);
    }
    EXPECT_EQ(original.bold(), false);

    // A number that is no number keeps every value.
    r.ExecKommentarDlg = [](TKommentarDlg& d) {
        d.ShowError = [](const QString&) {};
        // The dialog is accepted with a bad x and a new text. Values are taken together or not at
        // all, so the valid text is dropped as well.
        d.xEdit->setText(QStringLiteral("abc"));
        d.KommentarEdit->setText(QStringLiteral("anders"));
        d.done(1);
        return 1;
    };
    k->DblClick();
    EXPECT_EQ(k->text(), "Spitze");

    // The default text writes the point whatever the time mode.
    TKommentarDlg dlg;
    dlg.xEdit->setText(QStringLiteral("1.5"));
    dlg.yEdit->setText(QStringLiteral("2"));
    dlg.defaultBtnClick();
    EXPECT_EQ(dlg.KommentarEdit->text(), "x=1.5 ; y=2");

    // Deleting: the label outlives its own event and goes at the timer's tick.
    r.ExecKommentarDlg = [](TKommentarDlg&) { return TKommentarDlg::kDelete; };
    k->DblClick();
    // The deletion is asked for from inside the label's own DblClick, so destroying it there would
    // return into a dead object. It is marked, and a timer of 50 ms removes it once the event is
    // over.
    ASSERT_FALSE(k.isNull());
    EXPECT_TRUE(k->DeleteRequested);
    EXPECT_EQ(r.Kommentare.size(), 1);
    EXPECT_TRUE(r.DeletionTimer()->isActive());
    EXPECT_EQ(r.DeletionTimer()->interval(), 50);
    // The limit of 20 seconds is for a slow machine; the loop ends as soon as the label is gone.
    QElapsedTimer waited;
    waited.start();
    while (!k.isNull() && waited.elapsed() < 20000) QTest::qWait(10);
    EXPECT_TRUE(k.isNull());
    EXPECT_TRUE(r.Kommentare.isEmpty());
    // With nothing left to delete the timer has to stop instead of ticking on.
    EXPECT_FALSE(r.DeletionTimer()->isActive());
}

TEST_F(Chart, NoNewAnnotationWhileRunning) {
    TRaster& r = Plot(500, 300);
    panel_->show();
    r.Running = true;
    // The same double click is sent twice, so the Running flag is the sole reason for the
    // different result.
    QTest::mouseDClick(&r, Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_TRUE(r.Kommentare.isEmpty());
    r.Running = false;
    QTest::mouseDClick(&r, Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_EQ(r.Kommentare.size(), 1);
}

TEST_F(Chart, PrintoutFramesTheViewAndShowsAnnotationsInsideIt) {
    TRaster& r = Plot(200, 100);
    r.TimeMode = tmNone;
    r.SetView(0, 10, 0, 10);
    TKommentar* k = r.AddKommentar(50, 50);
    // The first 20 x 10 pixels of the label on the page: its position relative to the plot area,
    // times the scale of 2.
    const QRect box(QPoint(int(std::nearbyint((k->x() - r.x()) * 2)), int(std::nearbyint(k->y() * 2))),
                    QSize(20, 10));
    const auto print = [&](bool blackWhite) {
        // The plot of 200 x 100 at scale 2 fills the page exactly. The page starts out grey, so
        // white pixels must come from the printing.
        QImage page(400, 200, QImage::Format_RGB32);
        page.fill(QColor(0x80, 0x80, 0x80));
        QPainter p(&page);
        r.PrintRaster(p, 0, 2, 0, blackWhite, true);
        return page;
    };
    const auto whiteIn = [](const QImage& page, QRect area) {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) n += page.pixelColor(x, y) == QColor(Qt::white);
        return n;
    };
    const QImage colour = print(false);
    EXPECT_EQ(colour.pixelColor(399, 60), QColor(0xC0, 0xC0, 0xC0));  // the frame at x'(ViewXHigh) - 1
    // More than 20 of the 200 pixels have to be white, the label's background; the rest may be
    // covered by its text.
    EXPECT_GT(whiteIn(colour, box), 20);
    EXPECT_EQ(print(true).pixelColor(399, 60), QColor(Qt::black));
    // A point outside the view leaves its label out of the printout.
    r.SetView(20, 30, 0, 10);
    EXPECT_EQ(whiteIn(print(false), QRect(0, 0, 400, 200)), 0);
}
