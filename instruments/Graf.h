#pragma once
// TGraf: the chart panel of the recorders. It assembles the plot area, both axes, curve layers
// (TKurve) whose display lists point into the owner's samples, an x and a y label and a cursor
// line; it keeps the view of every layer equal and inside fixed limits, lets the operator drag
// and stretch the axes, soft-scrolls while a recording runs, and renders the whole chart on a
// printer, in the print preview or into a bitmap for the clipboard.
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/services/PrintSettings.h"
#include "instruments/Raster.h"

class QFrame;
class QLabel;
class QPainter;
struct PrintJob;

// A point of a curve: x (the time of a y(t) sample), then y. The owner keeps them.
struct ChartPoint {
    double X = 0;
    double Y = 0;
};

// One curve layer: transparent, covering the plot area, letting every mouse action through to
// it. It draws a polyline through its display list, which the owner fills.
class TKurve : public QWidget {
    Q_OBJECT
public:
    explicit TKurve(QWidget* parent = nullptr);

    double ViewXLow = -1.2, ViewXHigh = 11.2, ViewYHigh = 11.2, ViewYLow = -1.5;
    QString CurveName = QStringLiteral("Kurve");
    QString CurveUnit;
    TColor CurveColor = 0x0000FF;  // red
    int32_t PenWidth = 0;          // 0 draws the thinnest line
    // The display list; the records belong to the chart's owner.
    std::vector<const ChartPoint*> Points;

    void SetView(double xLow, double xHigh, double yLow, double yHigh);
    // Screen mappings; chart::kNoCoordinate when the result overflows.
    int XToPixel(double x) const;
    int YToPixel(double y) const;
    // The polyline through every point (nothing with fewer than 2).
    void PaintCurve(QPainter& p) const;
    // The polyline through the last n + 1 points only (nothing with fewer).
    void PaintTail(QPainter& p, uint8_t n) const;
    // The curve on another canvas at scale s; xOffset and yOffset place the plot area in chart
    // pixels. Segments touching a point without a coordinate are skipped.
    void PrintKurve(QPainter& canvas, int xOffset, double scale, int yOffset, bool blackWhite) const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void Polyline(QPainter& p, size_t first) const;
};

class TGraf : public QWidget {
    Q_OBJECT
public:
    explicit TGraf(QWidget* parent = nullptr);
    ~TGraf() override;

    // Set only while CopyToClipboard renders.
    QImage* RenderBitmap = nullptr;
    uint8_t TimeMode = tmZeit;
    double StartZeit = 0;
    std::function<void()> OnZoomChanged;
    bool YDragging = false, XDragging = false;
    QPoint DragLast;
    QWidget* XAxisPanel = nullptr;
    TRaster* PlotArea = nullptr;
    QList<TKurve*> Kurven;
    TXScale* XAxis = nullptr;
    TYScale* YAxis = nullptr;
    double YLimitLow = -1e20, YLimitHigh = 1e20, XLimitLow = -1e33, XLimitHigh = 1e33;
    bool AutoZoom = false;
    QWidget* PlotPanel = nullptr;
    // Printer, orientation, size, offsets, headline and comment lines of the printouts.
    PrintSettings Print;
    QLabel* XLabel = nullptr;
    QLabel* YLabel = nullptr;
    bool Running = false;
    // Follow a running recording by scrolling the picture (SoftScrollBy) rather than repainting.
    bool SoftScroll = true;
    QFrame* CursorLine = nullptr;

    void SetTimeMode(uint8_t mode);
    void SetStartZeit(double t);
    // The one way to change the view: clamps to the limits, swaps, refuses spans below 1e-15
    // or above 1e15, widens a span below |low| / 10000, sets every layer and fires
    // OnZoomChanged. Repaints nothing.
    void SetZoom(double xLow, double xHigh, double yLow, double yHigh);
    TKurve* AddKurve();
    // After a rubber-band zoom of the plot area.
    void ApplyRasterZoom();
    // Halves / grows by half the y span around its centre.
    void ZoomYIn();
    void ZoomYOut();
    // Moves the picture left by n pixels and paints only the new strip and the curve tails;
    // without SoftScroll repaints plot panel and x axis.
    void SoftScrollBy(uint8_t n);

    // Repaints: the plot panel (plot area, curves, labels), the x axis, the y axis.
    void RepaintPlot();
    void RepaintXAxis();
    void RepaintYAxis();

    // The panel colour of the plot panel (plot area, labels) and of the y axis.
    void SetPlotPanelColor(TColor colour);
    void SetYAxisColor(TColor colour);
    // Without bevels and border the axes and the plot panel fill the chart.
    void SetBorderless(bool borderless);
    // The chart's own colour (its border) and that of the x-axis panel.
    void SetChartColor(TColor colour);
    TColor PlotPanelColor() const { return plotPanelColor_; }
    TColor YAxisColor() const { return yAxisColor_; }
    // The y label's text (the unit); the label takes the size of its text.
    void SetYLabelText(const QString& text);
    // The x label's text; the label takes the size of its text and its place at the bottom right.
    void SetXLabelText(const QString& text);
    // The font colour of both labels.
    void SetLabelColor(TColor colour);
    TColor LabelColor() const { return labelColor_; }

    void PrintWithPreview();
    bool PrintChart();
    void CopyToClipboard();
    // The chart on a printer page, in the preview or into RenderBitmap: `pageSize` is the
    // printer page or the preview's paint box; `settings` carries the offsets, which a preview
    // rendering updates.
    void RenderChart(QPainter& canvas, QSize pageSize, bool onPrinter, PrintSettings& settings,
                     bool blackWhite, bool background);
    // The print job of "Plot", as PrintWithPreview and PrintChart run it.
    PrintJob MakePrintJob();
    // How the preview is shown and where a PDF stand-in goes; the defaults unless set (tests).
    std::function<int(class TPreviewDlg&)> ExecPreview;
    std::function<QString()> AskPdfFileName;

    // Axis drag handlers: button, shift held, position in the axis.
    void YAxisMouseDown(Qt::MouseButton button, int x, int y);
    void YAxisMouseUp();
    void YAxisMouseMove(bool shift, int x, int y);
    void XAxisMouseDown(Qt::MouseButton button, int x, int y);
    void XAxisMouseUp();
    void XAxisMouseMove(bool shift, int x, int y);

    // What the soft scroll shows over the plot area; null while no scroll is under way.
    const QPixmap* ScrollPicture() const;
    // The font height (cell) of both labels: chart height div 30 + 9.
    int LabelFontHeight() const { return height() / 30 + 9; }

protected:
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Layout();
    void PlaceLabels();
    void DropScrollPicture();

    TColor plotPanelColor_ = clBtnFace;
    TColor yAxisColor_ = clBtnFace;
    TColor labelColor_ = 0x808080;
    int frame_;
    class ScrollView* scrollView_ = nullptr;
};

// Arial whose character cell is `height` drawing units high, as the printouts set their fonts.
QFont ArialCell(int height, bool bold);
