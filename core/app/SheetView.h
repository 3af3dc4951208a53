#pragma once
// SheetView: the editor's scrolling view of one sheet. The whole sheet at its zoom is the
// scrollable area; the view paints the part it shows through a transform from sheet units to
// pixels and keeps the sheet's scroll position in step with its scroll bars. It redraws the
// areas the sheet asks it to.
#include <QAbstractScrollArea>
#include <QTransform>

#include "core/sheet/Platine.h"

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

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void UpdateScrollRanges();

    TPlatine* sheet_ = nullptr;
};
