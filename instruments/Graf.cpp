/*
 * Joins the plot area, its curves and the two axes into one chart and keeps the same view in all
 * of them. Zooming in y, axis dragging and the raster's own zoom go through SetZoom, which limits
 * the range and hands it to every layer; it repaints nothing, so its callers follow it with the
 * Repaint methods. New data can instead shift a picture of the plot by a few pixels, which covers
 * the live widgets until RepaintPlot or Layout hides it. Printing, preview and clipboard share
 * RenderChart, which draws the same layers on another canvas at a computed scale.
 */
#include "instruments/Graf.h"

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>

#include "core/print/PreviewDlg.h"
#include "frontpanel/Drawing.h"
#include "frontpanel/FP_Element.h"
#include "platform/Rounding.h"

namespace {

using chart::kNoCoordinate;

constexpr double kMinSpan = 1e-15, kMaxSpan = 1e15;
constexpr int kFrame = 6;       // outer bevel, border of 4, inner bevel
// TXScale's fixed height and TYScale's mappings hold the same 25 as plain numbers, so a change
// here must be made there too, or the labels drift from the curves.
constexpr int kAxisStrip = 25;  // the x axis below the plot area
constexpr int kYAxisWidth = 30;

bool SpanAccepted(double span) {
    return span >= kMinSpan && span <= kMaxSpan;
}

void SetWindowColour(QWidget& w, TColor colour) {
    QPalette pal = w.palette();
    pal.setColor(QPalette::Window, ToQColor(colour));
    w.setPalette(pal);
}

void SetTextColour(QWidget& w, TColor colour) {
    QPalette pal = w.palette();
    pal.setColor(QPalette::WindowText, ToQColor(colour));
    w.setPalette(pal);
}

// Draws the runs of consecutive points that all have coordinates as polylines: a segment that
// touches a point without a coordinate is left out.
void DrawRuns(QPainter& p, const std::vector<QPoint>& pts) {
    size_t start = 0;
    while (start < pts.size()) {
        while (start < pts.size() && (pts[start].x() == kNoCoordinate || pts[start].y() == kNoCoordinate))
            ++start;
        size_t end = start;
        while (end < pts.size() && pts[end].x() != kNoCoordinate && pts[end].y() != kNoCoordinate) ++end;
        // A lone point has no segment to draw. Of five points whose third has no coordinate, two
        // separate lines remain, 1-2 and 4-5, with nothing across the gap.
        if (end - start >= 2) p.drawPolyline(pts.data() + start, int(end - start));
        start = end;
    }
}

}  // namespace

QFont ArialCell(int height, bool bold) {
    ElementFont f;
    f.Name = QStringLiteral("Arial");
    f.Height = std::max(1, height);
    f.Style = bold ? fsBold : 0;
    return f.ToQFont();
}

// The picture a soft scroll moves: it lies over the plot area and its curves until the next
// full repaint.
class ScrollView : public QWidget {
public:
    explicit ScrollView(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_OpaquePaintEvent);
        hide();
    }
    QPixmap Picture;

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter p(this);
        p.drawPixmap(event->rect(), Picture, event->rect());
    }
};

// ---------------------------------------------------------------- TKurve

TKurve::TKurve(QWidget* parent) : QWidget(parent) {
    // Mouse actions reach the plot area below.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setEnabled(false);
}

void TKurve::SetView(double xLow, double xHigh, double yLow, double yHigh) {
    ViewXLow = xLow;
    ViewXHigh = xHigh;
    ViewYLow = yLow;
    ViewYHigh = yHigh;
}

int TKurve::XToPixel(double x) const {
    const int p =
        chart::ScreenPixel((Extended(x) - ViewXLow) * (width() - 1) / (Extended(ViewXHigh) - ViewXLow));
    return p == kNoCoordinate ? p : p - 1;
}

// Values grow upwards and pixels downwards, so the share of the height is taken from the bottom:
// with a height of 101 and a view 0..10, 2.5 gives 100 - 25 = 75.
int TKurve::YToPixel(double y) const {
    const Extended h = height() - 1;
    return chart::ScreenPixel(h - (Extended(y) - ViewYLow) * h / (Extended(ViewYHigh) - ViewYLow));
}

// `first` must not exceed the number of points, or the reserved size would wrap; both callers
// check this beforehand.
void TKurve::Polyline(QPainter& p, size_t first) const {
    std::vector<QPoint> pts;
    pts.reserve(Points.size() - first);
    for (size_t i = first; i < Points.size(); ++i)
        pts.emplace_back(XToPixel(Points[i]->X), YToPixel(Points[i]->Y));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Pixel centres: a thin antialiased line on whole coordinates would smear over two rows.
    p.translate(0.5, 0.5);
    p.setPen(QPen(ToQColor(CurveColor), std::max(0, PenWidth)));
    DrawRuns(p, pts);
    p.restore();
}

void TKurve::PaintCurve(QPainter& p) const {
    if (Points.size() < 2) return;
    Polyline(p, 0);
}

void TKurve::PaintTail(QPainter& p, uint8_t n) const {
    // A tail of n segments needs n + 1 points. With 50 points and n = 2 the line runs through
    // indexes 47, 48 and 49.
    if (Points.size() < size_t(n) + 1) return;
    Polyline(p, Points.size() - n - 1);
}

void TKurve::paintEvent(QPaintEvent*) {
    QPainter p(this);
    PaintCurve(p);
}

void TKurve::PrintKurve(QPainter& canvas, int xOffset, double scale, int yOffset, bool blackWhite) const {
    if (Points.size() < 2) return;
    const Extended s = scale;
    const int W = width(), H = height();
    const int ox = RoundToInt(xOffset * s), oy = RoundToInt(yOffset * s);
    canvas.save();
    canvas.translate(ox, oy);
    // The clip is worked out in the caller's coordinates and then moved back by the translation
    // already set. It cuts off the parts of the curve outside the plot area, since points beyond
    // the view are mapped and drawn too.
    const QRect clip(QPoint(int(std::trunc(xOffset * s)), int(std::trunc(yOffset * s))),
                     QPoint(int(std::trunc((xOffset + W) * s)), int(std::trunc((yOffset + H) * s))));
    canvas.setClipRect(clip.translated(-ox, -oy));
    canvas.setRenderHint(QPainter::Antialiasing);
    canvas.translate(0.5, 0.5);
    // A pen width of 0 means a one-pixel line on the screen; adding 1 before scaling gives it a
    // matching thickness in print, such as 4 pixels at scale 4.
    canvas.setPen(QPen(blackWhite ? QColor(Qt::black) : ToQColor(CurveColor),
                       RoundToInt((std::max(0, PenWidth) + 1) * s)));
    const Extended xs = W * s / (Extended(ViewXHigh) - ViewXLow);
    const Extended hs = H * s, ys = hs / (Extended(ViewYHigh) - ViewYLow);
    std::vector<QPoint> pts;
    pts.reserve(Points.size());
    for (const ChartPoint* pt : Points)
        pts.emplace_back(chart::PrintPixel((pt->X - ViewXLow) * xs),
                         chart::PrintPixel(hs - (pt->Y - ViewYLow) * ys));
    DrawRuns(canvas, pts);
    canvas.restore();
}

// ---------------------------------------------------------------- TGraf

TGraf::TGraf(QWidget* parent) : QWidget(parent), frame_(kFrame) {
    YAxis = new TYScale(this);
    // With tracking on, moves arrive without a pressed button too, so the handlers can change the
    // cursor before a drag begins.
    YAxis->setMouseTracking(true);
    YAxis->installEventFilter(this);
    PlotPanel = new QWidget(this);
    PlotPanel->setAutoFillBackground(true);
    PlotArea = new TRaster(PlotPanel);
    PlotArea->OnChange = [this] { ApplyRasterZoom(); };
    XAxisPanel = new QWidget(PlotPanel);
    XAxis = new TXScale(XAxisPanel);
    XAxis->setMouseTracking(true);
    XAxis->installEventFilter(this);
    scrollView_ = new ScrollView(PlotArea);

    const auto makeLabel = [this](const QString& text) {
        auto* label = new QLabel(text, PlotPanel);
        // Units and names come from the project.
        label->setTextFormat(Qt::PlainText);
        label->setAutoFillBackground(true);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        return label;
    };
    XLabel = makeLabel(QStringLiteral("t"));
    YLabel = makeLabel(QStringLiteral("mAh"));
    SetLabelColor(labelColor_);

    CursorLine = new QFrame(PlotPanel);
    CursorLine->setAutoFillBackground(true);
    SetWindowColour(*CursorLine, 0x008000);
    CursorLine->setAttribute(Qt::WA_TransparentForMouseEvents);
    CursorLine->setGeometry(10, 0, 1, 1);
    CursorLine->hide();

    // The colour setters reach the labels and, through RepaintPlot, the scroll picture, so those
    // widgets must exist by now.
    SetPlotPanelColor(plotPanelColor_);
    SetYAxisColor(yAxisColor_);
    YAxis->setAutoFillBackground(true);
    Print.PrintBackground = false;
    setGeometry(5, 5, 200, 100);
    // A widget not yet shown gets its resize event later, so the children are placed here
    // directly.
    Layout();
}

TGraf::~TGraf() = default;

// The axis and the raster keep their own copies, which must stay equal so that labels and grid
// agree. The axis's label step follows at the next SetZoom or Layout.
void TGraf::SetTimeMode(uint8_t mode) {
    TimeMode = mode;
    XAxis->TimeMode = mode;
    PlotArea->TimeMode = mode;
}

void TGraf::SetStartZeit(double t) {
    StartZeit = t;
    XAxis->StartZeit = t;
    PlotArea->StartZeit = t;
}

// Limits come first, then swapped ends are put in order, then the span is tested. A refused span,
// NaN included, returns before any layer is changed or OnZoomChanged is called.
void TGraf::SetZoom(double xLow, double xHigh, double yLow, double yHigh) {
    if (xLow < XLimitLow) xLow = XLimitLow;
    if (xHigh > XLimitHigh) xHigh = XLimitHigh;
    if (yLow < YLimitLow) yLow = YLimitLow;
    if (yHigh > YLimitHigh) yHigh = YLimitHigh;
    if (xLow > xHigh) std::swap(xLow, xHigh);
    if (yLow > yHigh) std::swap(yLow, yHigh);
    if (!SpanAccepted(std::fabs(xHigh - xLow)) || !SpanAccepted(std::fabs(yHigh - yLow))) return;
    // Holds the span to at least a ten-thousandth of the lower end's magnitude: 1000..1000.01
    // becomes 1000..1000.1.
    if (xHigh < xLow + std::fabs(xLow / 10000)) xHigh = xLow + std::fabs(xLow / 10000);
    if (yHigh < yLow + std::fabs(yLow / 10000)) yHigh = yLow + std::fabs(yLow / 10000);
    PlotArea->SetView(xLow, xHigh, yLow, yHigh);
    XAxis->SetRange(xLow, xHigh);
    YAxis->SetRange(yLow, yHigh);
    for (TKurve* k : Kurven) k->SetView(xLow, xHigh, yLow, yHigh);
    if (OnZoomChanged) OnZoomChanged();
}

TKurve* TGraf::AddKurve() {
    auto* k = new TKurve(PlotArea);
    k->setGeometry(PlotArea->rect());
    k->show();
    scrollView_->raise();
    Kurven.append(k);
    return k;
}

// The raster has already changed its own view when this reads it; passing it through SetZoom
// applies the limits and brings the axes and curves along.
void TGraf::ApplyRasterZoom() {
    SetZoom(double(PlotArea->ViewXLow), double(PlotArea->ViewXHigh), double(PlotArea->ViewYLow),
            double(PlotArea->ViewYHigh));
    RepaintPlot();
    RepaintXAxis();
    RepaintYAxis();
}

void TGraf::ZoomYIn() {
    const double low = double(PlotArea->ViewYLow), high = double(PlotArea->ViewYHigh);
    // Each limit moves half-way to the centre: 0..10 becomes 2.5..7.5.
    const double c = (high + low) / 2;
    SetZoom(double(PlotArea->ViewXLow), double(PlotArea->ViewXHigh), low - (low - c) / 2,
            high - (high - c) / 2);
    RepaintPlot();
    RepaintYAxis();
}

void TGraf::ZoomYOut() {
    const double low = double(PlotArea->ViewYLow), high = double(PlotArea->ViewYHigh);
    // Each limit moves away from the centre by half its distance, so 0..10 becomes -2.5..12.5.
    // This does not undo ZoomYIn: 2.5..7.5 becomes 1.25..8.75, not 0..10.
    const double c = (high + low) / 2;
    SetZoom(double(PlotArea->ViewXLow), double(PlotArea->ViewXHigh), low + (low - c) / 2,
            high + (high - c) / 2);
    RepaintPlot();
    RepaintYAxis();
}

void TGraf::RepaintPlot() {
    DropScrollPicture();
    PlotPanel->update();
}

void TGraf::RepaintXAxis() {
    XAxis->update();
}

void TGraf::RepaintYAxis() {
    YAxis->update();
}

void TGraf::DropScrollPicture() {
    scrollView_->hide();
}

const QPixmap* TGraf::ScrollPicture() const {
    return scrollView_->isHidden() ? nullptr : &scrollView_->Picture;
}

// The view must already be moved when this is called, since the curve ends are painted with the
// current mappings. n counts both the pixels of the shift and the last segments drawn for each
// curve.
void TGraf::SoftScrollBy(uint8_t n) {
    if (!SoftScroll) {
        RepaintPlot();
        RepaintXAxis();
        return;
    }
    const int W = PlotArea->width(), H = PlotArea->height();
    QPixmap& picture = scrollView_->Picture;
    if (scrollView_->isHidden() || picture.size() != PlotArea->size()) {
        // Nothing shown yet that could move: the picture of the current view, once.
        picture = QPixmap(PlotArea->size());
        picture.fill(PlotPanel->palette().color(QPalette::Window));
        // Draws the visible children as well, so the curves are in the picture; the scroll view is
        // hidden at this point, as Layout hides it on a resize, and does not draw itself into it.
        PlotArea->render(&picture);
    } else {
        // The window system's scroll: what lies right of the clip rectangle moves into it.
        picture.scroll(-n, 0, QRect(QPoint(2 + n, 2), QPoint(W - 1, H - 2)));
        // With n = 3, columns 5 to W - 1 have moved to 2 to W - 4. The last three still hold old
        // pixels, so the strip has to be painted first and the curve ends over it.
        QPainter p(&picture);
        PlotArea->PaintScrollStrip(p, n);
        for (const TKurve* k : Kurven)
            if (k->Points.size() > 1) k->PaintTail(p, n);
    }
    scrollView_->setGeometry(PlotArea->rect());
    scrollView_->show();
    scrollView_->raise();
    scrollView_->update();
    RepaintXAxis();
}

void TGraf::SetPlotPanelColor(TColor colour) {
    plotPanelColor_ = colour;
    SetWindowColour(*PlotPanel, colour);
    // The labels take the plot panel's colour as their background.
    SetWindowColour(*XLabel, colour);
    SetWindowColour(*YLabel, colour);
    RepaintPlot();
}

void TGraf::SetYAxisColor(TColor colour) {
    yAxisColor_ = colour;
    SetWindowColour(*YAxis, colour);
    YAxis->update();
}

void TGraf::SetYLabelText(const QString& text) {
    YLabel->setText(text);
    YLabel->adjustSize();
}

void TGraf::SetXLabelText(const QString& text) {
    XLabel->setText(text);
    XLabel->adjustSize();
    // The label hangs by its right edge, so a new width needs a new place; the y label keeps its
    // left corner.
    PlaceLabels();
}

void TGraf::SetLabelColor(TColor colour) {
    labelColor_ = colour;
    SetTextColour(*XLabel, colour);
    SetTextColour(*YLabel, colour);
}

void TGraf::resizeEvent(QResizeEvent*) {
    Layout();
}

// Works from the outside in: at 200 x 100 with the frame of 6, 188 x 88 remain, and the plot area
// gets 158 x 63. The views are handed back unchanged, past SetZoom, so that a resize renews the
// steps without applying the limits or calling OnZoomChanged.
void TGraf::Layout() {
    const int cw = std::max(0, width() - 2 * frame_), ch = std::max(0, height() - 2 * frame_);
    YAxis->setGeometry(frame_, frame_, kYAxisWidth, ch);
    const int pw = std::max(0, cw - kYAxisWidth);
    PlotPanel->setGeometry(frame_ + kYAxisWidth, frame_, pw, ch);
    const int ph = std::max(0, ch - kAxisStrip);
    PlotArea->setGeometry(0, 0, pw, ph);
    XAxisPanel->setGeometry(0, ph, pw, kAxisStrip);
    XAxis->setGeometry(0, 0, pw, kAxisStrip);
    for (TKurve* k : Kurven) k->setGeometry(PlotArea->rect());
    DropScrollPicture();
    CursorLine->resize(1, ph);
    // The steps follow the new size.
    PlotArea->SetView(double(PlotArea->ViewXLow), double(PlotArea->ViewXHigh), double(PlotArea->ViewYLow),
                      double(PlotArea->ViewYHigh));
    XAxis->SetRange(XAxis->ViewXLow, XAxis->ViewXHigh);
    YAxis->SetRange(YAxis->ViewYLow, YAxis->ViewYHigh);
    PlaceLabels();
}

void TGraf::PlaceLabels() {
    const QFont f = ArialCell(LabelFontHeight(), true);
    for (QLabel* label : {XLabel, YLabel}) {
        label->setFont(f);
        label->adjustSize();
    }
    YLabel->move(3, 3);
    XLabel->move(PlotArea->width() - XLabel->width() - 5, PlotArea->height() - XLabel->height() - 5);
}

void TGraf::SetBorderless(bool borderless) {
    frame_ = borderless ? 0 : kFrame;
    Layout();
    update();
}

void TGraf::SetChartColor(TColor colour) {
    setAutoFillBackground(true);
    SetWindowColour(*this, colour);
    XAxisPanel->setAutoFillBackground(true);
    SetWindowColour(*XAxisPanel, colour);
    update();
}

void TGraf::paintEvent(QPaintEvent*) {
    if (frame_ == 0) return;
    QPainter p(this);
    PaintPanelFrame(p, rect(), bvRaised, bvLowered, 1, 4, FromQColor(palette().color(QPalette::Window)));
}

// ---------------------------------------------------------------- axis dragging

bool TGraf::eventFilter(QObject* watched, QEvent* event) {
    if (watched != XAxis && watched != YAxis) return QWidget::eventFilter(watched, event);
    const bool x = watched == XAxis;
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(event);
            const QPoint pos = e->position().toPoint();
            x ? XAxisMouseDown(e->button(), pos.x(), pos.y()) : YAxisMouseDown(e->button(), pos.x(), pos.y());
            // The axis does not see a handled event; everything else, such as its painting, goes
            // on to it as usual.
            return true;
        }
        case QEvent::MouseButtonRelease:
            x ? XAxisMouseUp() : YAxisMouseUp();
            return true;
        case QEvent::MouseMove: {
            auto* e = static_cast<QMouseEvent*>(event);
            const QPoint pos = e->position().toPoint();
            const bool shift = e->modifiers() & Qt::ShiftModifier;
            x ? XAxisMouseMove(shift, pos.x(), pos.y()) : YAxisMouseMove(shift, pos.x(), pos.y());
            return true;
        }
        default:
            return QWidget::eventFilter(watched, event);
    }
}

void TGraf::YAxisMouseDown(Qt::MouseButton button, int x, int y) {
    // Dragging y stays possible in a run without AutoZoom, while the x axis refuses to start a
    // drag whenever Running is set.
    if (Running && AutoZoom) return;
    if (button != Qt::LeftButton) return;
    YDragging = true;
    DragLast = QPoint(x, y);
}

void TGraf::YAxisMouseUp() {
    YDragging = false;
}

void TGraf::YAxisMouseMove(bool shift, int x, int y) {
    YAxis->setCursor(Running && AutoZoom ? Qt::ArrowCursor : Qt::SizeVerCursor);
    if (!YDragging) return;
    const double low = double(PlotArea->ViewYLow), high = double(PlotArea->ViewYHigh);
    // Moving down 20 pixels in a plot 200 high with a view 0..10 gives d = 1: the view becomes
    // 1..11 and the curves follow the mouse. With shift it becomes -1..11, stretched about its
    // centre.
    const double d = (y - DragLast.y()) * (high - low) / std::max(1, PlotArea->height());
    if (shift)
        SetZoom(double(PlotArea->ViewXLow), double(PlotArea->ViewXHigh), low - d, high + d);
    else
        SetZoom(double(PlotArea->ViewXLow), double(PlotArea->ViewXHigh), low + d, high + d);
    RepaintPlot();
    RepaintYAxis();
    // Each move is counted from the last one, so the start moves on even where the limits held the
    // view back.
    DragLast = QPoint(x, y);
}

void TGraf::XAxisMouseDown(Qt::MouseButton button, int x, int y) {
    if (Running) return;
    if (button != Qt::LeftButton) return;
    XDragging = true;
    DragLast = QPoint(x, y);
}

void TGraf::XAxisMouseUp() {
    XDragging = false;
}

void TGraf::XAxisMouseMove(bool shift, int x, int y) {
    XAxis->setCursor(Running ? Qt::ArrowCursor : Qt::SizeHorCursor);
    if (!XDragging) return;
    const double low = double(PlotArea->ViewXLow), high = double(PlotArea->ViewXHigh);
    const double w = std::max(1, PlotArea->width());
    // Moving right 20 pixels at a width of 200 and a view 0..10 gives d = 1 and the view -1..9, so
    // the curves again follow the mouse. With shift the ends close in to 1..9.
    const double d = (x - DragLast.x()) * (high - low) / w;
    const double yLow = double(PlotArea->ViewYLow), yHigh = double(PlotArea->ViewYHigh);
    if (shift) {
        // Stretching so far that the span would vanish or explode is ignored.
        const double perPixel = std::fabs((high - d) - (low + d)) / w;
        if (perPixel > 1e-6 && perPixel < 1e6) SetZoom(low + d, high - d, yLow, yHigh);
    } else {
        SetZoom(low - d, high - d, yLow, yHigh);
    }
    RepaintPlot();
    RepaintXAxis();
    DragLast = QPoint(x, y);
}

// ---------------------------------------------------------------- printing and clipboard

void TGraf::RenderChart(QPainter& canvas, QSize pageSize, bool onPrinter, PrintSettings& settings,
                        bool blackWhite, bool background) {
    const int W = std::max(1, width()), H = std::max(1, height());
    const int h = LabelFontHeight();
    const int c = int(settings.CommentLines.size());
    // Room below the chart for the comment lines and above it for the headline.
    const Extended room = Extended(c * h * 2 / 3 + h + H);
    const int ppl = PlotPanel->x(), ppt = PlotPanel->y(), ppw = PlotPanel->width(), pph = PlotPanel->height();
    Extended s = 1;
    int dx = 0, dy = 0;
    if (RenderBitmap) {
        s = 1;
    } else if (onPrinter) {
        const Extended pw = pageSize.width(), ph = pageSize.height();
        // The tighter direction sets the scale, and just the height has to hold the texts too. A
        // chart 400 x 200 with h = 12 and three comment lines needs 24 + 12 + 200 = 236; a page
        // 6000 x 2360 at zoom 1 then gives 2360 / 236 = 10.
        s = pw / W >= ph / H ? ph / room * settings.ZoomFactor : pw / W * settings.ZoomFactor;
        dx = settings.DrawOffsetX;
        dy = settings.DrawOffsetY;
    } else {
        const Extended pw = pageSize.width(), ph = pageSize.height();
        s = ph / H > pw / W ? pw / W * settings.ZoomFactor : ph / room * settings.ZoomFactor;
        canvas.setPen(Qt::white);
        canvas.setBrush(Qt::white);
        canvas.fillRect(QRect(QPoint(0, 0), pageSize), Qt::white);
        if (!(s > 0)) return;
        // Offsets come in two units: PreviewOffset in pixels of the preview, DrawOffset in chart
        // pixels before scaling. A preview offset of 50 at scale 0.5 is stored as 100, which a
        // printer at scale 10 turns into 1000. The printer branch reads DrawOffset, so the preview
        // must have been drawn first for its place to carry over.
        if (settings.CenterOnPage) {
            dx = RoundToInt(pw / 2 / s - Extended(ppw + YAxis->width()) / 2);
            dy = RoundToInt(ph / 2 / s - Extended(pph) / 2);
            settings.PreviewOffsetX = RoundToInt(s * dx);
            settings.PreviewOffsetY = RoundToInt(s * dy);
        } else {
            dx = RoundToInt(settings.PreviewOffsetX / s);
            dy = RoundToInt(settings.PreviewOffsetY / s);
        }
        settings.DrawOffsetX = dx;
        settings.DrawOffsetY = dy;
    }
    if (!(s > 0)) return;
    const double sd = double(s);

    // In print the y axis takes the plot panel's colour, not its own screen colour.
    YAxis->PrintBackColor = plotPanelColor_;
    YAxis->PrintScale(canvas, dx + YAxis->x() + 2, sd, dy + YAxis->y() + 2, blackWhite, background);
    // The x axis strip lies below the plot area inside the plot panel.
    XAxis->PrintScale(canvas, dx + ppl + 2, sd, dy + ppt + XAxisPanel->y() + 2, blackWhite, background);
    PlotArea->PrintRaster(canvas, dx + ppl + 2, sd, dy + ppt + 2, blackWhite, background);

    // Headline, comments and labels are placed relative to the plot area's top left corner.
    canvas.save();
    canvas.translate(RoundToInt((dx + ppl + 2) * s), RoundToInt((dy + ppt + 2) * s));
    canvas.setRenderHint(QPainter::TextAntialiasing);
    const Extended wide = s * ppw;  // the plot panel's width on this canvas
    {
        const QString& text = settings.Headline;
        QFont f = ArialCell(RoundToInt(s * h), true);
        int tw = QFontMetrics(f).horizontalAdvance(text);
        if (tw > wide) {
            // The font shrinks in proportion: 30 high and 600 wide in a space of 400 becomes 20
            // high. It is measured again, since centring needs the real width.
            f = ArialCell(RoundToInt(Extended(RoundToInt(s * h)) * wide / tw), true);
            tw = QFontMetrics(f).horizontalAdvance(text);
        }
        canvas.setFont(f);
        canvas.setPen(Qt::black);
        TextOutAt(canvas, RoundToInt((wide - tw) / 2), -RoundToInt(QFontMetrics(f).height() * 1.5L), text);
    }
    {
        // Comments use two thirds of the label height, so h = 12 at scale 10 gives 80. The first
        // line starts one line height below the plot panel, whose height includes the x axis
        // strip.
        int fh = RoundToInt(Extended(2 * h) / 3 * s);
        const QFont measure = ArialCell(fh, false);
        int shrunk = fh;
        for (const QString& line : settings.CommentLines) {
            const int lw = QFontMetrics(measure).horizontalAdvance(line);
            if (lw > wide) shrunk = int(std::trunc(Extended(fh) * wide / lw));
        }
        fh = std::max(1, shrunk);
        canvas.setFont(ArialCell(fh, false));
        canvas.setPen(Qt::black);
        for (int i = 0; i < c; ++i)
            TextOutAt(canvas, RoundToInt(YAxis->x() * s), RoundToInt(Extended(fh) * (i + 1) + pph * s),
                      settings.CommentLines[i]);
    }
    canvas.restore();

    // Curves come after the raster, and the labels after the curves, so that the labels' boxes
    // cover what runs beneath them.
    for (const TKurve* k : Kurven) k->PrintKurve(canvas, dx + ppl + 2, sd, dy + ppt + 2, blackWhite);

    canvas.save();
    canvas.translate(RoundToInt((dx + ppl + 2) * s), RoundToInt((dy + ppt + 2) * s));
    const QColor box = background && !blackWhite ? ToQColor(plotPanelColor_) : QColor(Qt::white);
    const QColor text = blackWhite ? QColor(Qt::black) : ToQColor(labelColor_);
    const QFont lf = ArialCell(RoundToInt(s * h), true);
    const QFontMetrics m(lf);
    canvas.setFont(lf);
    const auto labelAt = [&](int x, int y, const QString& t) {
        canvas.fillRect(QRect(x, y, m.horizontalAdvance(t), m.height()), box);
        canvas.setPen(text);
        TextOutAt(canvas, x, y, t);
    };
    labelAt(RoundToInt(3 * s), RoundToInt(3 * s), YLabel->text());
    labelAt(RoundToInt(ppw * s) - m.horizontalAdvance(XLabel->text()) - RoundToInt(5 * s),
            RoundToInt(PlotArea->height() * s) - m.height() - RoundToInt(5 * s), XLabel->text());
    canvas.restore();
}

PrintJob TGraf::MakePrintJob() {
    PrintJob job;
    job.Title = QStringLiteral("Plot");
    // Black-and-white and background are read from the settings passed in at each painting, not
    // fixed when the job is made. The job holds a bare pointer to the chart and must not be
    // painted after the chart is gone.
    job.Paint = [this](QPainter& p, QSize size, bool onPrinter, PrintSettings& s) {
        RenderChart(p, size, onPrinter, s, s.BlackWhite, s.PrintBackground);
    };
    job.AskPdfFileName = AskPdfFileName;
    job.Exec = ExecPreview;
    return job;
}

void TGraf::PrintWithPreview() {
    RunPrintPreview(Print, MakePrintJob(), this);
}

bool TGraf::PrintChart() {
    return PrintDocument(Print, MakePrintJob(), this);
}

void TGraf::CopyToClipboard() {
    QImage bitmap(size(), QImage::Format_RGB32);
    bitmap.fill(Qt::white);
    // The pointer serves as a sign for RenderChart to draw at scale 1 without offsets. It refers
    // to a local image, so it has to be cleared before this method ends.
    RenderBitmap = &bitmap;
    {
        QPainter p(&bitmap);
        // A copy keeps Print as it is, since RenderChart takes its settings by reference and can
        // write offsets into them.
        PrintSettings unused = Print;
        RenderChart(p, size(), false, unused, false, true);
    }
    RenderBitmap = nullptr;
    QApplication::clipboard()->setImage(bitmap);
}
