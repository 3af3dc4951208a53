/*
 * Keeps one rectangular view in chart units and converts between it and pixels for painting,
 * printing and the mouse. A rubber-band zoom ends in SetView, which checks the new limits, chooses
 * the grid steps and puts the labels back in place. The mappings depend on the view and on the
 * widget's current size, so grid steps and label positions go stale when either changes without a
 * new calculation. Labels store chart positions, normally live on the parent widget, and report
 * moves and delete requests through callbacks that AddKommentar installs.
 */
#include "instruments/Raster.h"

#include <QFontInfo>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRubberBand>
#include <QTimer>
#include <cmath>

#include "core/services/FloatText.h"
#include "core/services/TimeTexts.h"
#include "frontpanel/Drawing.h"
#include "instruments/KommentarDlg.h"
#include "platform/Rounding.h"

namespace {

using chart::kNoCoordinate;

// Limits for the width and height of a view in chart units. SetView keeps the old view when a new
// one falls outside them, which also catches a span of 0.
constexpr double kMinSpan = 1e-15, kMaxSpan = 1e15;

// Test a coordinate before doing arithmetic on it: kNoCoordinate plus an offset would no longer
// compare equal and would be drawn as a real position.
bool Valid(int c) {
    return c != kNoCoordinate;
}

// A line whose ends both have a coordinate; a segment that overflowed is skipped.
void Line(QPainter& p, int x1, int y1, int x2, int y2) {
    if (Valid(x1) && Valid(y1) && Valid(x2) && Valid(y2)) p.drawLine(x1, y1, x2, y2);
}

QFont LabelFont() {
    ElementFont f;
    f.Name = QStringLiteral("Arial");
    f.Height = 12;
    return f.ToQFont();
}

}  // namespace

// ---------------------------------------------------------------- TKommentar

TKommentar::TKommentar(TRaster& raster, QWidget* parent) : QLabel(parent), raster_(raster) {
    // A comment typed or read from a recording is shown as it stands.
    setTextFormat(Qt::PlainText);
    // A label does not fill its background by itself; without this the grid and the end of the
    // leader line would show through the text.
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    setPalette(white);
    setFont(LabelFont());
}

// Remembers where inside the label it was gripped, in the label's own coordinates. mouseMoveEvent
// measures the drag against this point.
void TKommentar::mousePressEvent(QMouseEvent* event) {
    LabelDragging = true;
    PressX = event->position().toPoint().x();
    PressY = event->position().toPoint().y();
}

void TKommentar::mouseMoveEvent(QMouseEvent* event) {
    if (JustEdited) {
        // The movement that follows the edit dialog is no drag.
        JustEdited = false;
        LabelDragging = false;
        return;
    }
    if (!LabelDragging) return;
    const QPoint p = event->position().toPoint();
    // The event position is relative to the label, which moves along, so the difference is added
    // to the current position. Gripped at x = 5 with the pointer now at 12, the label moves 7 to
    // the right and the pointer is over 5 again.
    move(pos() + QPoint(p.x() - PressX, p.y() - PressY));
}

// Reports the position after a plain click as well, not just after a drag; the raster then
// recomputes the label's chart position from its pixels.
void TKommentar::mouseReleaseEvent(QMouseEvent*) {
    LabelDragging = false;
    if (OnPosChange) OnPosChange(*this);
}

void TKommentar::mouseDoubleClickEvent(QMouseEvent* event) {
    mousePressEvent(event);
    DblClick();
}

// Runs the dialog on copies of the text, point and font, so nothing changes unless the result is
// 1. JustEdited is set beforehand so that the first mouse movement afterwards is swallowed by
// mouseMoveEvent.
void TKommentar::DblClick() {
    JustEdited = true;
    TKommentarDlg dialog(this);
    dialog.KommentarEdit->setText(text());
    dialog.X = double(PointX);
    dialog.Y = double(PointY);
    dialog.DlgFont = font();
    const int result = raster_.ExecKommentarDlg ? raster_.ExecKommentarDlg(dialog) : dialog.exec();
    // The double click went through mousePressEvent, which set this flag; left on, the label would
    // follow the mouse after the dialog closes.
    LabelDragging = false;
    // Numbers that cannot be read discard the whole result, a delete request included.
    if (!dialog.NumbersValid) return;
    if (result == 1) {
        setText(dialog.KommentarEdit->text());
        PointX = dialog.X;
        PointY = dialog.Y;
        setFont(dialog.DlgFont);
        // The size follows from the new text and font, and the leader line aims at the middle of
        // the label, so the label is resized before the move is reported.
        adjustSize();
        if (OnPosChange) OnPosChange(*this);
    } else if (result == TKommentarDlg::kDelete) {
        DeleteRequested = true;
        if (OnDelete) OnDelete(*this);
    }
}

// ---------------------------------------------------------------- TRaster

TRaster::TRaster(QWidget* parent) : QWidget(parent) {
    setCursor(Qt::CrossCursor);
    // Without tracking, move events arrive only while a button is held, and the cursor text would
    // stand still during plain movement.
    setMouseTracking(true);
    deletionTimer_ = new QTimer(this);
    deletionTimer_->setInterval(50);
    connect(deletionTimer_, &QTimer::timeout, this, [this] { DeleteKommentar(true); });
}

// Labels created on the parent widget would outlive the raster while still holding a reference to
// it, so they are freed here.
TRaster::~TRaster() {
    ClearKommentare();
}

// Accepts the limits in either order and assigns nothing until both spans have passed, so a
// rejected call leaves the old view whole. It requests no repaint of the raster itself.
void TRaster::SetView(double xLow, double xHigh, double yLow, double yHigh) {
    if (xLow > xHigh) std::swap(xLow, xHigh);
    if (yLow > yHigh) std::swap(yLow, yHigh);
    // The negated test also rejects NaN, for which each comparison is false. A click without a
    // drag gives span 0 and ends here, as does a purely horizontal drag, whose y span is 0.
    for (double span : {std::fabs(xHigh - xLow), std::fabs(yHigh - yLow)})
        if (!(span >= kMinSpan && span <= kMaxSpan)) return;
    ViewXLow = xLow;
    ViewXHigh = xHigh;
    ViewYLow = yLow;
    ViewYHigh = yHigh;
    // Keeps the span at no less than a thousandth of the lower limit's magnitude. With a low of
    // 1000 and a high of 1000.5, the high becomes 1001.
    if (ViewXHigh < ViewXLow + std::fabs(ViewXLow / 1000)) ViewXHigh = ViewXLow + std::fabs(ViewXLow / 1000);
    if (ViewYHigh < ViewYLow + std::fabs(ViewYLow / 1000)) ViewYHigh = ViewYLow + std::fabs(ViewYLow / 1000);
    // The steps are chosen from the new limits, so this has to follow the assignments. The labels
    // keep their chart positions and need new pixel places.
    CalcGridSteps();
    for (TKommentar* label : Kommentare) PlaceLabel(*label);
}

// Hands the step choosers a function that measures how many pixels a candidate step covers from
// the lower limit. The result therefore depends on the widget's size as well as on the view.
void TRaster::CalcGridSteps() {
    GridStepX = chart::XStep(
        TTimeMode(TimeMode), ViewXLow, ViewXHigh,
        [this](Extended step) {
            return chart::PixelDistance(XToPixel(double(ViewXLow)), XToPixel(double(ViewXLow + step)));
        },
        true);
    GridStepY = chart::YStep(ViewYLow, ViewYHigh, [this](Extended step) {
        return chart::PixelDistance(YToPixel(double(ViewYLow)), YToPixel(double(ViewYLow + step)));
    });
}

// Maps ViewXLow to column 0 and ViewXHigh to width - 1. With a width of 101 and a view from 0 to
// 10, x = 5 gives 100 / 10 * 5 + 1 = 51, and 50 after the shift back.
int TRaster::XToPixel(double x) const {
    const int p = chart::ScreenPixel(Extended(width() - 1) / (ViewXHigh - ViewXLow) * (x - ViewXLow) + 1);
    // The missing-coordinate mark must pass through unshifted, or Valid would no longer recognise
    // it.
    return Valid(p) ? p - 1 : p;
}

// Pixel rows grow downwards, so ViewYHigh lands on row 0 and ViewYLow on height - 1. With a height
// of 101 and a view from 0 to 10, y = 2 gives 100 - 10 * 2 = 80.
int TRaster::YToPixel(double y) const {
    const Extended h = height() - 1;
    return chart::ScreenPixel(h - h / (ViewYHigh - ViewYLow) * (y - ViewYLow));
}

double TRaster::PixelToX(int px) const {
    return double((ViewXHigh - ViewXLow) * (Extended(px) + 1) / (width() - 1) + ViewXLow);
}

// Row 0 gives ViewYHigh and a row equal to the height gives ViewYLow.
double TRaster::PixelToY(int py) const {
    return double(ViewYLow - (ViewYHigh - ViewYLow) * (Extended(py) - height()) / height());
}

// The result is relative to the plot area's own corner; PrintRaster moves the canvas origin there
// first. With a width of 200, a scale of 2 and a view from 0 to 10, x = 2.5 gives 400 / 10 * 2.5 =
// 100.
int TRaster::PrintX(double x, double s) const {
    return chart::PrintPixel(width() * Extended(s) / (ViewXHigh - ViewXLow) * (x - ViewXLow));
}

int TRaster::PrintY(double y, double s) const {
    const Extended hs = height() * Extended(s);
    return chart::PrintPixel(hs - hs / (ViewYHigh - ViewYLow) * (y - ViewYLow));
}

QColor TRaster::ParentColour() const {
    const QWidget* parent = parentWidget();
    return (parent ? parent : this)->palette().color(QPalette::Window);
}

// Later parts cover earlier ones: frame and background, grid, zero lines, then leader lines. A
// zero line outside the view gets a position beyond the widget and is clipped away.
void TRaster::paintEvent(QPaintEvent*) {
    const int W = width(), H = height();
    QPainter p(this);
    p.setPen(ToQColor(GridLineColor));
    p.setBrush(ParentColour());
    p.drawRect(0, 0, W - 1, H - 1);
    for (const Extended v : chart::StepValues(ViewXLow, ViewXHigh, GridStepX, true)) {
        const int x = XToPixel(double(v));
        Line(p, x, 0, x, H);
    }
    const int left = XToPixel(double(ViewXLow)), right = XToPixel(double(ViewXHigh));
    for (const Extended v : chart::StepValues(ViewYLow, ViewYHigh, GridStepY, true)) {
        const int y = YToPixel(double(v));
        Line(p, left, y, right, y);
    }
    p.setPen(ToQColor(ZeroLineColor));
    const int x0 = XToPixel(0), y0 = YToPixel(0);
    Line(p, x0, YToPixel(double(ViewYHigh)), x0, YToPixel(double(ViewYLow)));
    Line(p, left, y0, right, y0);
    p.setRenderHint(QPainter::Antialiasing);
    for (const TKommentar* k : Kommentare) {
        const int lx = XToPixel(double(k->LabelX)), ly = YToPixel(double(k->LabelY));
        // Checked here because half the label's size is added below, which would hide the mark
        // from the check in Line.
        if (!Valid(lx) || !Valid(ly)) continue;
        Line(p, XToPixel(double(k->PointX)), YToPixel(double(k->PointY)), lx + k->width() / 2,
             ly + k->height() / 2);
    }
}

// With a width of 300 and n = 4, the strip starts at column 295 and covers 295 to 299. The frame's
// top, bottom and right edges are redrawn because the scrolled picture has no valid ones here.
void TRaster::PaintScrollStrip(QPainter& p, uint8_t n) {
    const int W = width(), H = height();
    const int first = W - n - 1;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(QRect(QPoint(first, 0), QPoint(W, H)), ParentColour());
    p.setPen(ToQColor(GridLineColor));
    p.drawLine(first, 0, W, 0);
    p.drawLine(first, H - 1, W, H - 1);
    p.drawLine(W - 1, 0, W - 1, H);
    for (const Extended v : chart::StepValues(ViewXLow, ViewXHigh, GridStepX, false)) {
        const int x = XToPixel(double(v));
        // Columns left of the strip are already in the scrolled picture, and the last column
        // belongs to the frame.
        if (Valid(x) && x >= first && x < W - 1) p.drawLine(x, 0, x, H + 1);
    }
    // The strip starts its rows at the rounded multiple, without moving it into the view.
    const Extended below =
        GridStepY > 0 ? RoundHalfEven(ViewYLow / GridStepY) * GridStepY - GridStepY / 2 : 0;
    // With ViewYLow at 7 and a step of 5, the rounded multiple is 5 and the start is 2.5. A step
    // of 0 would divide by zero, so the start is then 0.
    for (const Extended v : chart::StepValues(below, ViewYHigh, GridStepY, true)) {
        const int y = YToPixel(double(v));
        if (Valid(y)) p.drawLine(first, y, W, y);
    }
    p.setPen(ToQColor(ZeroLineColor));
    if (XToPixel(0) == W - 2) Line(p, W - 2, YToPixel(double(ViewYHigh)), W - 2, YToPixel(double(ViewYLow)));
    const int y0 = YToPixel(0);
    if (Valid(y0)) p.drawLine(first, y0, W, y0);
    p.restore();
}

// Repeats the drawing of paintEvent through the print mappings, with offsets given in chart pixels
// and scaled like the rest. Canvas state is saved and restored around it.
void TRaster::PrintRaster(QPainter& canvas, int xOffset, double scale, int yOffset, bool blackWhite,
                          bool background) {
    const Extended s = scale;
    const int W = width(), H = height();
    const auto px = [&](Extended x) { return PrintX(double(x), scale); };
    const auto py = [&](Extended y) { return PrintY(double(y), scale); };
    const int ox = RoundToInt(xOffset * s), oy = RoundToInt(yOffset * s);
    canvas.save();
    canvas.translate(ox, oy);
    canvas.setRenderHint(QPainter::Antialiasing, false);
    // The clip region is given on the page; the origin moved by the offset.
    const QRect clip(QPoint(int(std::trunc(xOffset * s)), int(std::trunc(yOffset * s))),
                     QPoint(int(std::trunc((xOffset + W) * s)), int(std::trunc((yOffset + H) * s))));
    canvas.setClipRect(clip.translated(-ox, -oy));
    const int left = px(ViewXLow), right = px(ViewXHigh), top = py(ViewYHigh), bottom = py(ViewYLow);
    // If one edge has no coordinate, both the fill and the outline are left out, while each line
    // is still checked on its own.
    const bool frame = Valid(left) && Valid(right) && Valid(top) && Valid(bottom);
    if (background && !blackWhite && frame)
        canvas.fillRect(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)), ParentColour());
    canvas.setPen(QPen(blackWhite ? QColor(Qt::black) : ToQColor(GridLineColor), 0));
    for (const Extended v : chart::StepValues(ViewXLow, ViewXHigh, GridStepX, true)) {
        const int x = px(v);
        // A grid line on the left edge is skipped, since the outline is drawn there.
        if (Valid(x) && x > 0) Line(canvas, x, top, x, bottom);
    }
    for (const Extended v : chart::StepValues(ViewYLow, ViewYHigh, GridStepY, true))
        Line(canvas, left, py(v), right, py(v));
    canvas.setPen(QPen(blackWhite ? QColor(Qt::black) : ToQColor(ZeroLineColor), 0));
    if (ViewXLow <= 0 && 0 <= ViewXHigh) Line(canvas, px(0), top, px(0), bottom);
    if (ViewYLow <= 0 && 0 <= ViewYHigh) Line(canvas, left, py(0), right, py(0));

    canvas.setRenderHint(QPainter::Antialiasing);
    for (const TKommentar* k : Kommentare) {
        // Prints a label just when its point lies strictly inside the view; on screen the leader
        // lines are drawn without this test.
        if (!(k->PointX > ViewXLow && k->PointX < ViewXHigh && k->PointY > ViewYLow && k->PointY < ViewYHigh))
            continue;
        const int lx = px(k->LabelX), ly = py(k->LabelY);
        if (!Valid(lx) || !Valid(ly)) continue;
        canvas.setPen(QPen(Qt::black, 0));
        canvas.setBrush(Qt::white);
        Line(canvas, px(k->PointX), py(k->PointY), lx + RoundToInt(k->width() * s / 2),
             ly + RoundToInt(k->height() * s / 2));
        // A font chosen in the font dialog is sized in points: its height in pixels counts.
        QFont f = k->font();
        // A pixel size must be at least 1: a 12 pixel font at scale 0.04 would round to 0.
        f.setPixelSize(std::max(1, RoundToInt(QFontInfo(k->font()).pixelSize() * s)));
        canvas.setFont(f);
        const QFontMetrics m(f);
        // The label box stands where the leader line ends, as on the screen: its position is
        // taken relative to the plot area, whose origin the offset already moved.
        const QPoint at(RoundToInt((k->x() - x()) * s), RoundToInt((k->y() - y()) * s));
        // The box is measured with the scaled font and painted after the leader line, so it covers
        // the line's end before the text goes on top.
        canvas.fillRect(QRect(at, QSize(m.horizontalAdvance(k->text()), m.height())), Qt::white);
        TextOutAt(canvas, at.x(), at.y(), k->text());
    }
    canvas.setClipping(false);
    canvas.setRenderHint(QPainter::Antialiasing, false);
    if (frame) {
        canvas.setPen(QPen(blackWhite ? QColor(Qt::black) : ToQColor(GridLineColor), 0));
        canvas.setBrush(Qt::NoBrush);
        // A stroked rectangle covers its width plus one: the outline stays inside right and bottom.
        canvas.drawRect(left, top, right - left - 1, bottom - top - 1);
    }
    canvas.restore();
}

// ---------------------------------------------------------------- mouse

void TRaster::mousePressEvent(QMouseEvent* event) {
    if (Running || ZoomLocked || event->button() != Qt::LeftButton) return;
    // A band is still there if its release was ignored, for instance because Running was set
    // during the drag.
    delete band_;
    band_ = new QRubberBand(QRubberBand::Rectangle, this);
    bandStart_ = bandEnd_ = event->position().toPoint();
    band_->setGeometry(QRect(bandStart_, QSize()));
    band_->show();
}

// Refreshes the cursor text on each move while not running, then stretches the band if a drag is
// under way. Times are shown as plain numbers when the view lies within a minute, otherwise as
// durations.
void TRaster::mouseMoveEvent(QMouseEvent* event) {
    if (Running) return;
    const QPoint pos = event->position().toPoint();
    const double x = PixelToX(pos.x());
    if (TimeMode == tmNone)
        CursorXText = QStringLiteral("x = ") + FloatToStrF(x, 4, 4);
    else if (TimeMode == tmZeit)
        CursorXText = QStringLiteral("t = ") +
                      (chart::WithinAMinute(ViewXLow, ViewXHigh) ? FloatToStrF(x, 4, 4) : FormatDuration(x));
    else
        CursorXText = QStringLiteral("t = ") + FormatTimeOfDay(true, StartZeit, x);
    CursorYText = QStringLiteral("y = ") + FloatToStrF(PixelToY(pos.y()), 4, 4);
    if (OnCursorMove) OnCursorMove();
    if (!ZoomLocked && band_) {
        bandEnd_ = pos;
        band_->setGeometry(QRect(bandStart_, bandEnd_).normalized());
    }
}

void TRaster::mouseReleaseEvent(QMouseEvent* event) {
    // The second release of a double click finds no band and ends here, because
    // mouseDoubleClickEvent creates none.
    if (Running || ZoomLocked || event->button() != Qt::LeftButton || !band_) return;
    band_->hide();
    delete band_;
    band_ = nullptr;
    // The corners are converted with the old view before SetView replaces it, and SetView sorts
    // them, so the drag may go in any direction. OnChange runs even when the new view was
    // rejected.
    SetView(PixelToX(bandStart_.x()), PixelToX(bandEnd_.x()), PixelToY(bandStart_.y()),
            PixelToY(bandEnd_.y()));
    if (OnChange) OnChange();
}

// A locked zoom does not prevent annotations; a running chart does.
void TRaster::mouseDoubleClickEvent(QMouseEvent* event) {
    if (Running) return;
    const QPoint pos = event->position().toPoint();
    AddKommentar(pos.x(), pos.y());
}

// ---------------------------------------------------------------- annotations

QString TRaster::KommentarText(int px, int py) const {
    const double x = PixelToX(px), y = PixelToY(py);
    QString text;
    if (TimeMode == tmUhrzeit)
        text = FormatTimeOfDay(true, StartZeit, x);
    else if (TimeMode == tmZeit && !chart::WithinAMinute(ViewXLow, ViewXHigh))
        text = FormatDuration(x);
    else
        text = QStringLiteral("x=") + FloatToStrF(x, 4, 4);
    return text + QStringLiteral(" ; y=") + FloatToStrF(y, 4, 4);
}

// The label goes on the parent so that it may reach beyond the plot area without being cut off. It
// starts 10 pixels right of and below its point. The raster keeps ownership, so the returned
// pointer is good until the label is deleted here.
TKommentar* TRaster::AddKommentar(int px, int py) {
    QWidget* host = parentWidget() ? parentWidget() : this;
    auto* label = new TKommentar(*this, host);
    label->setText(KommentarText(px, py));
    label->adjustSize();
    label->PointX = PixelToX(px);
    label->PointY = PixelToY(py);
    label->LabelX = PixelToX(px + 10);
    label->LabelY = PixelToY(py + 10);
    PlaceLabel(*label);
    label->OnPosChange = [this](TKommentar& k) { KommentarMoved(k); };
    label->OnDelete = [this](TKommentar&) { DeleteKommentar(false); };
    Kommentare.append(label);
    label->show();
    label->raise();
    update();
    return label;
}

// Adds the raster's own position when the label sits on the parent: with the raster at (40, 20),
// pixel (100, 50) becomes (140, 70). KommentarMoved subtracts the same origin.
void TRaster::PlaceLabel(TKommentar& label) {
    const QPoint origin = label.parentWidget() == this ? QPoint() : pos();
    label.move(chart::WidgetPlace(XToPixel(double(label.LabelX))) + origin.x(),
               chart::WidgetPlace(YToPixel(double(label.LabelY))) + origin.y());
}

void TRaster::KommentarMoved(TKommentar& label) {
    const QPoint origin = label.parentWidget() == this ? QPoint() : pos();
    label.LabelY = PixelToY(label.y() - origin.y());
    label.LabelX = PixelToX(label.x() - origin.x());
    update();
}

void TRaster::DeleteKommentar(bool fromTimer) {
    if (!fromTimer) {
        // Called inside the label's own event: the label must outlive it.
        deletionTimer_->start();
        return;
    }
    for (int i = 0; i < Kommentare.size(); ++i) {
        if (!Kommentare[i]->DeleteRequested) continue;
        // Taken out of the list before it is freed, so the next paint cannot reach a dead label.
        delete Kommentare.takeAt(i);
        break;
    }
    // The timer repeats by itself and would otherwise keep firing every 50 ms.
    deletionTimer_->stop();
    update();
}

// Frees at once, so it must not be called from within a label's own event handler;
// DeleteKommentar's timer exists for that case.
void TRaster::ClearKommentare() {
    qDeleteAll(Kommentare);
    Kommentare.clear();
    update();
}
