#pragma once
// TRaster: the plot area of the chart panel. It keeps the view, chooses the grid steps for the
// view and its size, maps values to pixels and back, paints the grid, the zero lines and the
// leader lines of its annotation labels (TKommentar), shows the mouse position as text, zooms
// to a dragged rectangle, and prints itself on another canvas at an offset and a scale.
#include <QLabel>
#include <QList>
#include <QPoint>
#include <QWidget>
#include <functional>

#include "instruments/ChartScales.h"

class QPainter;
class QRubberBand;
class QTimer;
class TKommentarDlg;
class TRaster;

// An annotation: a movable text label joined by a leader line to a point of the chart. The
// label sits on the plot area's parent at its world position; double-clicking edits it.
class TKommentar : public QLabel {
    Q_OBJECT
public:
    TKommentar(TRaster& raster, QWidget* parent);

    std::function<void(TKommentar&)> OnPosChange;
    std::function<void(TKommentar&)> OnDelete;
    Extended LabelX = 0, LabelY = 0;  // world position of the top left corner
    Extended PointX = 0, PointY = 0;  // the annotated point
    bool LabelDragging = false;
    int32_t PressX = 0, PressY = 0;
    bool JustEdited = false;
    bool DeleteRequested = false;

    // The edit dialog (double click).
    void DblClick();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    TRaster& raster_;
};

class TRaster : public QWidget {
    Q_OBJECT
public:
    explicit TRaster(QWidget* parent = nullptr);
    ~TRaster() override;

    std::function<void()> OnChange;  // after a rubber-band zoom
    double StartZeit = 0;
    Extended GridStepX = 2, GridStepY = 5;
    Extended ViewXLow = -1.2L, ViewXHigh = 5.6L, ViewYHigh = 5.6L, ViewYLow = -1.5L;
    QList<TKommentar*> Kommentare;
    uint8_t TimeMode = tmZeit;
    bool Running = false;
    bool ZoomLocked = false;
    TColor GridLineColor = 0xC0C0C0;
    TColor ZeroLineColor = 0;
    QString CursorXText, CursorYText;
    std::function<void()> OnCursorMove;
    // How a label's edit dialog is shown; modally unless replaced (tests).
    std::function<int(TKommentarDlg&)> ExecKommentarDlg;

    void SetView(double xLow, double xHigh, double yLow, double yHigh);
    void CalcGridSteps();
    int XToPixel(double x) const;
    int YToPixel(double y) const;
    double PixelToX(int px) const;
    double PixelToY(int py) const;
    // The print mappings at scale s (chart pixels to canvas units).
    int PrintX(double x, double s) const;
    int PrintY(double y, double s) const;
    // The rightmost n + 1 columns after the chart scrolled its picture left by n pixels.
    void PaintScrollStrip(QPainter& p, uint8_t n);
    void PrintRaster(QPainter& canvas, int xOffset, double scale, int yOffset, bool blackWhite,
                     bool background);

    // ---- annotations ----
    TKommentar* AddKommentar(int px, int py);
    void KommentarMoved(TKommentar& label);
    // From a label's delete request: arms the deletion timer. From the timer: frees the first
    // label that asked to be deleted.
    void DeleteKommentar(bool fromTimer);
    // Frees every label.
    void ClearKommentare();
    QTimer* DeletionTimer() const { return deletionTimer_; }
    // The annotation text for the plot-area pixel (px, py) in the current time mode.
    QString KommentarText(int px, int py) const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void PlaceLabel(TKommentar& label);
    QColor ParentColour() const;

    QRubberBand* band_ = nullptr;
    QPoint bandStart_, bandEnd_;
    QTimer* deletionTimer_ = nullptr;
};
