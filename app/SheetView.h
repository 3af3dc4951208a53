#pragma once
// SheetView: the editor's scrolling view of one sheet. The whole sheet at its zoom is the
// scrollable area; the view paints the part it shows through a transform from sheet units to
// pixels and keeps the sheet's scroll position in step with its scroll bars. It redraws the
// areas the sheet asks it to, hands the mouse to the sheet's editor in sheet units, paints the
// editor's drawing aids over the sheet, keeps the cursor inside while a drag runs and scrolls
// when a drag nears its edge. The wheel zooms. Around the sheet (where the view is larger than
// the sheet), and over it while the simulation runs, the mouse zooms: a band zooms to what it
// frames, a click of the right button zooms out; moves there report the pin stub under the mouse.
#include <QAbstractScrollArea>
#include <QTimer>
#include <QTransform>
#include <optional>

#include "core/sheet/Platine.h"
#include "core/sheet/SheetEditor.h"

class TBauteilPin;

class SheetView : public QAbstractScrollArea, public ISheetHost {
    Q_OBJECT
public:
    explicit SheetView(QWidget* parent = nullptr);

    // The sheet shown (not owned; null shows nothing). The scroll bars take the sheet's
    // scroll position.
    void SetSheet(TPlatine* sheet);
    TPlatine* Sheet() const { return sheet_; }
    // Call after the sheet changed its zoom, size or scroll position.
    void SheetChanged();
    // Sheet units to viewport pixels.
    QTransform ViewMapping() const;

    // ISheetHost: redraws an area of the shown sheet; areas of other sheets are not visible.
    void InvalidateArea(TPlatine& sheet, const QRect& area) override;
    // A zoom command changed the zoom or the scroll position.
    void OnChange(TPlatine& sheet) override;
    void Repaint(TPlatine& sheet) override;
    void MoveCursorTo(TPlatine& sheet, QPoint pixel) override;
    void OnOverlayChange(TPlatine& sheet) override;
    void SetEditorCursor(TPlatine& sheet, EditorCursor cursor) override;
    void ConfineCursor(TPlatine& sheet, bool on) override;
    void ShowHint(TPlatine& sheet, const QString* text) override;
    bool AskYesNo(TPlatine& sheet, const QString& text, const QString& caption) override;

    // The hint of the object under the mouse; empty when none is shown.
    const QString& CurrentHint() const { return hint_; }
    // A hint on show is asked for again at the mouse, after the sheet or its objects changed
    // without the mouse moving: it goes when nothing is under the mouse any more.
    void RefreshHint();
    bool CursorConfined() const { return confined_; }
    // Where the mouse was last seen, in the viewport's pixels.
    QPoint LastMousePos() const { return lastMouse_; }
    // The zoom band dragged around the sheet, in sheet units.
    const std::optional<TSelector>& SurroundBand() const { return band_; }

signals:
    // The sheet shows the hint of the object under the mouse; an empty text hides it.
    void HintRequested(const QString& text);
    // The mouse moved around the sheet or over a running one: the pin whose stub it is over
    // (null for none) and its position in the viewport.
    void PinHovered(TBauteilPin* pin, QPoint pixel);
    // The mouse moved while a zoom band is dragged around the sheet.
    void HoverCleared();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void UpdateScrollRanges();
    // The editor's band, wire, cross-hair and stretch lines over the painted sheet.
    void PaintOverlays(QPainter& painter, const QRect& area);
    // Mouse editing is off without a sheet and while the simulation runs.
    bool Editing() const;
    // The event's position in sheet units; inside the view while the cursor is confined.
    QPoint SheetPoint(QMouseEvent* event);
    // The auto-scroll timer runs while the editor may scroll.
    void FollowAutoScroll();
    void AutoScrollTick();
    // The viewport pixel shows the sheet (not the area beside it).
    bool OnSheet(QPoint pixel) const;
    // A press around the sheet (or over it while it runs) is taken here: true.
    bool PressAround(const QMouseEvent& event);
    // The mouse around the sheet, and over it while it runs.
    void SurroundPress(Qt::MouseButton button, QPoint pixel);
    void SurroundMove(Qt::KeyboardModifiers keys, QPoint pixel);
    void SurroundRelease(Qt::MouseButton button);

    TPlatine* sheet_ = nullptr;
    QTimer autoScroll_;
    QString hint_;
    bool confined_ = false;
    QPoint lastMouse_;
    std::optional<TSelector> band_;
    // The buttons held now were pressed around the sheet.
    bool surround_ = false;
    // A press of the view is being handled.
    bool inPress_ = false;
    // Buttons that were held, pressed elsewhere (a palette item), when a placement took the
    // mouse: their release belongs to that click, not to the sheet.
    Qt::MouseButtons foreignButtons_;
};
