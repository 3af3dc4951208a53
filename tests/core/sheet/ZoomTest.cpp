#include <gtest/gtest.h>

#include "core/model/Segment.h"
#include "core/sheet/Platine.h"

namespace {
struct CountingHost : ISheetHost {
    int changes = 0, repaints = 0;
    QPoint cursor{-1, -1};
    void OnChange(TPlatine&) override { ++changes; }
    void Repaint(TPlatine&) override { ++repaints; }
    void MoveCursorTo(TPlatine&, QPoint p) override { cursor = p; }
};

QPoint ViewCentreInSheet(const TPlatine& s) {
    return s.DeviceToSheet(QPoint(s.ViewSize.width() / 2, s.ViewSize.height() / 2));
}
}  // namespace

TEST(SheetZoom, ClampsAndSizesTheSheet) {
    TPlatine s;
    EXPECT_EQ(s.Zoom(), 5.0);
    EXPECT_EQ(s.PixelSize().width(), 6299);
    s.SetZoom(20.0);
    EXPECT_EQ(s.PixelSize().width(), 25196);
    s.SetZoom(30);
    EXPECT_EQ(s.Zoom(), 20.0);
    s.SetZoom(0.1);
    EXPECT_EQ(s.Zoom(), 0.5);
    EXPECT_EQ(s.PixelSize().width(), 629);
}

TEST(SheetZoom, SnapsHalvesToEvenAndMapsBothWays) {
    TPlatine s;
    EXPECT_EQ(s.SnapToGrid(QPoint(30, 50)), QPoint(40, 40));
    EXPECT_EQ(s.SnapToGrid(QPoint(70, -30)), QPoint(80, -40));
    s.SetZoom(15.875);  // one unit per pixel
    s.ScrollX = 100;
    s.ScrollY = 40;
    EXPECT_EQ(s.SheetToDevice(QPoint(300, 200)), QPoint(200, 160));
    EXPECT_EQ(s.DeviceToSheet(QPoint(200, 160)), QPoint(300, 200));
    EXPECT_EQ(s.Mapping().map(QPoint(300, 200)), QPoint(200, 160));
}

TEST(SheetZoom, CommandsCentreTheirPointAndTellTheHost) {
    CountingHost host;
    TPlatine s(&host);
    s.ViewSize = QSize(800, 600);

    s.ZoomSheet();
    EXPECT_EQ(s.Zoom(), 0.5);  // min(800, 600) * 15 / 20000 = 0.45, clamped to the smallest zoom
    EXPECT_EQ(QPoint(s.ScrollX, s.ScrollY), QPoint(0, 0));
    EXPECT_EQ(host.changes, 1);

    s.SetZoom(5);
    s.ZoomInAt(QPoint(10000, 10000));
    EXPECT_NEAR(s.Zoom(), 7.0, 1e-9);
    const QPoint c = ViewCentreInSheet(s);
    EXPECT_LE(std::abs(c.x() - 10000), 3);
    EXPECT_LE(std::abs(c.y() - 10000), 3);

    // Near the sheet's corner the view cannot scroll past the edge.
    s.ZoomOutAt(QPoint(0, 0));
    EXPECT_EQ(QPoint(s.ScrollX, s.ScrollY), QPoint(0, 0));

    // The wheel keeps the point under the cursor and moves the cursor to the view centre.
    s.SetZoom(5);
    s.CentreOn(QPoint(8000, 8000));
    const QPoint under = s.DeviceToSheet(QPoint(500, 200));
    s.WheelZoom(true, QPoint(500, 200));
    EXPECT_NEAR(s.Zoom(), 5.5, 1e-9);
    EXPECT_LE((ViewCentreInSheet(s) - under).manhattanLength(), 6);
    EXPECT_LE((host.cursor - QPoint(400, 300)).manhattanLength(), 2);

    // A band under 5 pixels zooms in by 1.4.
    s.SetZoom(5);
    s.ZoomToBand(QRect(100, 100, 3, 20));
    EXPECT_NEAR(s.Zoom(), 7.0, 1e-9);
    // A band of 400 x 200 pixels in an 800 x 600 view zooms by the smaller ratio, 2.
    s.SetZoom(5);
    s.ZoomToBand(QRect(0, 0, 400, 200));
    EXPECT_NEAR(s.Zoom(), 10.0, 1e-9);
}

TEST(SheetZoom, ZoomObjectsFitsTinySelectionsWithoutDividingByZero) {
    TPlatine s;
    s.ViewSize = QSize(800, 600);
    EXPECT_EQ(s.Zoom(), 5.0);
    s.ZoomObjects(false);  // nothing on the sheet: no change
    EXPECT_EQ(s.Zoom(), 5.0);

    s.SetZoom(0.5);
    s.AddWire(QPoint(1000, 1000), QPoint(1000, 1000 + 20));
    s.ZoomObjects(false);
    EXPECT_EQ(s.Zoom(), 20.0);  // a sliver of a wire zooms in as far as the zoom goes

    s.AddWire(QPoint(15000, 9000), QPoint(15100, 9000));
    s.ZoomObjects(false);
    // Both wires are inside the view.
    for (const auto& o : s.Objects()) {
        const QRect b = o->GetBounds();
        const QPoint tl = s.SheetToDevice(b.topLeft()), br = s.SheetToDevice(b.bottomRight());
        EXPECT_GE(tl.x(), 0);
        EXPECT_GE(tl.y(), 0);
        EXPECT_LE(br.x(), 800);
        EXPECT_LE(br.y(), 600);
    }
}
