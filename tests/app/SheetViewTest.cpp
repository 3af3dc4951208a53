#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QScrollBar>
#include <functional>

#include "app/SheetView.h"
#include "core/model/GrundBT.h"

namespace {

// Remembers the areas it was asked to paint.
class RecordingView : public SheetView {
public:
    QRegion painted;

protected:
    void paintEvent(QPaintEvent* event) override {
        painted += event->region();
        SheetView::paintEvent(event);
    }
};

void ProcessEventsUntil(const std::function<bool()>& done, int timeoutMs = 20000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

TEST(SheetView, ShowsTheSheetScrollsWithItAndRepaintsInvalidatedAreas) {
    TPlatine sheet;
    sheet.SetZoom(5.0);
    sheet.BackgroundColour = 0x00FF00;  // green
    auto part = MakeObject<TGrundBT>();
    part->SetInputCount(2);
    part->SetOutputCount(1);
    part->X = 1000;
    part->Y = 600;
    part->LayoutPins();
    TBauteil* shown = sheet.AppendObject(std::move(part));

    RecordingView view;
    view.resize(400, 300);
    view.SetSheet(&sheet);
    sheet.Host = &view;
    view.show();
    ProcessEventsUntil([&] { return !view.painted.isEmpty(); });

    // The scrollable area is the whole sheet at its zoom: 6299 pixels at zoom 5.
    EXPECT_EQ(view.horizontalScrollBar()->maximum(), 6299 - view.viewport()->width());
    EXPECT_EQ(view.verticalScrollBar()->maximum(), 6299 - view.viewport()->height());
    view.horizontalScrollBar()->setValue(100);
    view.verticalScrollBar()->setValue(50);
    EXPECT_EQ(sheet.ScrollX, 100);
    EXPECT_EQ(sheet.ScrollY, 50);

    const QImage picture = view.viewport()->grab().toImage();
    EXPECT_EQ(picture.pixelColor(5, 5), QColor(0, 255, 0));

    // The component's bounds on screen: scaled by 80/254 and moved by the scroll position.
    ProcessEventsUntil([] { return false; }, 100);  // let the scroll repaint pass
    view.painted = QRegion();
    sheet.InvalidateObject(*shown);
    ProcessEventsUntil([&] { return !view.painted.isEmpty(); });
    const QRect bounds = shown->GetBounds();
    const double s = 80.0 / 254.0;
    const QRect expected(QPoint(int(bounds.left() * s) - 100 + 1, int(bounds.top() * s) - 50 + 1),
                         QPoint(int(bounds.right() * s) - 100 - 1, int(bounds.bottom() * s) - 50 - 1));
    EXPECT_TRUE(view.painted.contains(expected))
        << "painted " << view.painted.boundingRect().x() << "," << view.painted.boundingRect().y();
    EXPECT_FALSE(view.painted.contains(QPoint(390, 290))) << "only the invalidated area";
    // The view goes first: the sheet, clearing itself, must not reach it.
    sheet.Host = nullptr;
}

}  // namespace
