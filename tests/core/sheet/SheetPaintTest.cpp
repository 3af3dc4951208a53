/*
 * Checks what a sheet draws and when, by painting into small in-memory images and reading pixels
 * back, and by placing probe objects in the sheet that log their own Paint calls. Tests that look
 * at pixels go through Render, which uses the sheet's own mapping on an image prefilled with
 * magenta, so untouched pixels stand out. The clip and print-mode tests call PaintObjects directly
 * with a fixed rectangle, because there only the calls that reach the probes matter.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <vector>

#include "core/sheet/Platine.h"

namespace {

// An object that records when it is painted and what it saw.
class PaintProbe : public TBauteil {
public:
    // The log is borrowed and may be null for a probe whose order of painting is of no interest.
    PaintProbe(QRect bounds, std::vector<PaintProbe*>* log) : bounds_(bounds), log_(log) {}
    QRect GetBounds() const override { return bounds_; }
    void Paint(QPainter&) override {
        if (log_) log_->push_back(this);
        // The flag has to be copied inside Paint: it is expected to be back at false once
        // PaintObjects returns.
        printModeSeen = PrintMode;
    }
    bool printModeSeen = false;

private:
    QRect bounds_;
    std::vector<PaintProbe*>* log_;
};

// A QRect made from two points includes both corners, so Corners(0, 0, 100, 100) has right() ==
// 100 and is 101 wide.
QRect Corners(int l, int t, int r, int b) {
    return QRect(QPoint(l, t), QPoint(r, b));
}

// Paints the whole sheet area that falls on an image of `size` pixels.
QImage Render(TPlatine& sheet, QSize size = {200, 200}) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    painter.setTransform(sheet.Mapping());
    const double s = sheet.Scale();
    // The clip is in sheet units, so the pixel size is divided by the scale and rounded up to
    // cover the last partial unit: 300 pixels at scale 0.315 give 953 units.
    sheet.Paint(painter, Corners(0, 0, int(std::ceil(size.width() / s)), int(std::ceil(size.height() / s))));
    return image;
}

const QColor kWhite(255, 255, 255);
const QColor kGrid(0xC0, 0xC0, 0xC0);
const QColor kRunning(0xEA, 0xEA, 0xEF);  // $EFEAEA

TEST(SheetPaint, BackgroundAndGridFollowTheTopSheet) {
    struct Case {
        const char* what;
        bool inner;
        bool topGrid, ownGrid;
        bool topRunning, ownRunning;
        QColor background;
        bool grid;
    };
    // The rows also fix the precedence: a running sheet shows no grid although its grid switch is
    // on.
    const Case cases[] = {
        {"idle sheet with grid", false, true, true, false, false, kWhite, true},
        {"idle sheet without grid", false, false, false, false, false, kWhite, false},
        {"running sheet", false, true, true, true, true, kRunning, false},
        {"inner sheet takes the top sheet's grid switch", true, true, false, false, false, kWhite, true},
        {"inner sheet's own grid switch is not read", true, false, true, false, false, kWhite, false},
        {"inner sheet while the project runs", true, true, true, true, true, kRunning, false},
    };
    for (const Case& c : cases) {
        TPlatine top;
        // Declared after top, so it is destroyed first and its pointers to top stay valid for its
        // whole life.
        TPlatine inner;
        inner.TopSheet = &top;
        inner.ParentSheet = &top;
        TPlatine& shown = c.inner ? inner : top;
        top.SheetGridVisible = c.topGrid;
        top.SheetRunning = c.topRunning;
        if (c.inner) {
            inner.SheetGridVisible = c.ownGrid;
            inner.SheetRunning = c.ownRunning;
        }
        shown.SetZoom(15.875);
        const QImage image = Render(shown);
        // Pixel (5, 5) lies between the lines at 0 and 20, so it shows plain background in every
        // row.
        EXPECT_EQ(image.pixelColor(5, 5), c.background) << c.what;
        // At one unit per pixel the grid lines are 20 apart.
        EXPECT_EQ(image.pixelColor(20, 5) == kGrid, c.grid) << c.what;
        // Tests a horizontal line, the second one after 0; x = 5 keeps the pixel off the vertical
        // lines.
        EXPECT_EQ(image.pixelColor(5, 40) == kGrid, c.grid) << c.what;
    }
}

TEST(SheetPaint, GridSpacingDoublesUntilLinesAreTenPixelsApart) {
    struct Case {
        double zoom;
        int spacing;  // sheet units
    };
    // At zoom 5 one unit is 0.315 pixels: 20 units would be 6.3 pixels, 40 are 12.6.
    for (const Case& c : {Case{15.875, 20}, Case{5.0, 40}, Case{1.0, 160}, Case{0.5, 320}, Case{20.0, 20}}) {
        TPlatine sheet;
        sheet.SheetGridVisible = true;
        sheet.SetZoom(c.zoom);
        const QImage image = Render(sheet, {300, 300});

        // Vertical grid lines are the columns that carry the grid colour from top to bottom.
        std::vector<int> columns;
        for (int x = 0; x < image.width(); ++x) {
            bool full = true;
            // One pixel of another colour ends the column, so horizontal grid lines, which cross
            // every column, do not count as vertical ones.
            for (int y = 0; y < image.height() && full; ++y) full = image.pixelColor(x, y) == kGrid;
            if (full) columns.push_back(x);
        }
        const double pixels = c.spacing * sheet.Scale();
        // The line at 0 counts too: at zoom 5 the lines are 12.6 pixels apart, 300 / 12.6 is 23.8,
        // and 24 columns are expected.
        ASSERT_EQ(int(columns.size()), int(std::ceil(image.width() / pixels))) << "zoom " << c.zoom;
        for (size_t k = 0; k < columns.size(); ++k)
            EXPECT_NEAR(columns[k], k * pixels, 1.0) << "zoom " << c.zoom << " line " << k;
    }
}

TEST(SheetPaint, ObjectsOutsideTheClipAreNotPainted) {
    struct Case {
        QRect bounds;
        bool painted;
    };
    // The clip is (0,0)-(100,100), grown by one unit before the test; rectangles that only
    // touch it do not meet it.
    const Case cases[] = {
        {Corners(10, 10, 20, 20), true},       {Corners(100, 10, 150, 20), true},
        {Corners(101, 10, 150, 20), false},    {Corners(-50, 10, 0, 20), true},
        {Corners(-50, 10, -1, 20), false},     {Corners(10, 100, 20, 150), true},
        {Corners(10, 101, 20, 150), false},    {Corners(10, -50, 20, -1), false},
        {Corners(-500, -500, 500, 500), true},
    };
    TPlatine sheet;
    std::vector<PaintProbe*> painted;
    std::vector<PaintProbe*> expected;
    // All rectangles share one sheet and one paint call, so the comparison covers the order as
    // well as the selection.
    for (const Case& c : cases) {
        auto* probe =
            static_cast<PaintProbe*>(sheet.AppendObject(std::make_unique<PaintProbe>(c.bounds, &painted)));
        if (c.painted) expected.push_back(probe);
    }
    QImage image(10, 10, QImage::Format_RGB32);
    QPainter painter(&image);
    // Grown by one, the clip reaches from -1 to 101. A rectangle starting at 100 overlaps it, one
    // starting at 101 only touches; on the left, ending at 0 overlaps and ending at -1 touches.
    sheet.PaintObjects(painter, Corners(0, 0, 100, 100));
    EXPECT_EQ(painted, expected) << "painted in list order, only where they meet the clip";
}

TEST(SheetPaint, PrintModeIsSetOnlyWhileAnObjectIsPainted) {
    TPlatine sheet;
    auto* probe = static_cast<PaintProbe*>(
        sheet.AppendObject(std::make_unique<PaintProbe>(Corners(0, 0, 10, 10), nullptr)));
    QImage image(10, 10, QImage::Format_RGB32);
    QPainter painter(&image);
    // Printing comes first, so the second pass would show a flag left over from it.
    for (bool printing : {true, false}) {
        sheet.PrintMode = printing;
        sheet.PaintObjects(painter, Corners(0, 0, 100, 100));
        EXPECT_EQ(probe->printModeSeen, printing);
        EXPECT_FALSE(probe->PrintMode);
    }
}

TEST(SheetPaint, NothingIsPaintedWhileUpdatesAreLocked) {
    TPlatine sheet;
    std::vector<PaintProbe*> painted;
    sheet.AppendObject(std::make_unique<PaintProbe>(Corners(0, 0, 10, 10), &painted));
    sheet.UpdateLocked = true;
    // The magenta fill must survive, which shows that the background is skipped too and not just
    // the objects.
    const QImage image = Render(sheet, {20, 20});
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::magenta));
    EXPECT_TRUE(painted.empty());
    sheet.UpdateLocked = false;
}

}  // namespace
