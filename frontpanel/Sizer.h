#pragma once
// The frame the designer puts around each selected element in edit mode. The element sits in
// the frame 6 pixels from each edge. Dragging the body moves the whole selection, dragging one
// of the eight handles resizes the element (grid snapping, aspect ratio), a double-click opens
// the element's property dialog, and every click is reported to the designer so the selection
// can change.
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <functional>

#include "core/services/Colors.h"

class TDesign;
class TFP_Element;

// A dotted 1-pixel rectangle over the designer: the rubber band and the resize outline. It takes
// no mouse events, so the designer and the frames under it keep theirs.
class SelectionOutline : public QWidget {
public:
    explicit SelectionOutline(QWidget* parent);
    // Draws the border pixels of `pixels`; an empty rectangle hides the outline.
    void ShowOutline(const QRect& pixels);
    QRect Outline() const { return outline_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect outline_;
};

class TSizer : public QWidget {
    Q_OBJECT

public:
    // Distance from the frame's edges to its element.
    static constexpr int kInset = 6;

    explicit TSizer(QWidget* owner = nullptr);
    ~TSizer() override;

    // Fill colour; the designer gives its own background colour.
    TColor Color;

    TFP_Element* Element() const { return element_; }
    void SetElement(TFP_Element* element) { element_ = element; }

    // The handles may be used; the designer sets it exactly when one element is selected.
    bool Sizeable() const { return sizeable_; }
    void SetSizeable(bool on);

    // The selection is being dragged (the handles are hidden meanwhile).
    bool Moving = false;
    // The drag offset the designer applies to every selected frame.
    int OffsetX = 0;
    int OffsetY = 0;

    // The frame moved by OffsetX, OffsetY.
    std::function<void(TSizer&)> OnChange;
    // A drag starts / a drag or resize ends.
    std::function<void(TSizer&)> OnSetMoving;
    std::function<void(TSizer&)> OnResetMoving;
    // A resize ended: transparent elements must be refreshed.
    std::function<void(TSizer&)> MachTransparent;

    // Hit rectangle of handle n (1..8) of a frame of `size`: 5 x 5 pixels.
    static QRect HandleRect(int n, QSize size);
    // The highest-numbered handle whose rectangle contains `point`; 0 when none.
    static int HandleAt(QSize size, QPoint point);
    // Corners need an element scalable both ways, the side handles one way.
    bool HandleUsable(int n) const;
    // The handle under `point` when it is usable, else 0.
    int UsableHandleAt(QPoint point) const;

    // Handle being dragged, 0 when none.
    int ResizingHandle() const { return resizing_; }
    // The mouse rests on a usable handle.
    bool OverHandle() const { return overHandle_; }

    // The designer has dropped the frame: it sends nothing more and forgets its element. A frame
    // dropped from inside its own mouse handler is freed once that handler has returned.
    // Follows its element after a dialog changed it: the frame takes the element's size again
    // and repaints its handles, which show what the element now lets be resized.
    void FitElement();
    void Detach();
    bool Detached() const { return detached_; }
    bool InMouseHandler() const { return handlerDepth_ > 0; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    friend class TDesign;

    // Edges in frame coordinates, right and bottom exclusive.
    struct Edges {
        int Left = 0, Top = 0, Right = 0, Bottom = 0;
        bool operator==(const Edges&) const = default;
    };

    void ButtonDown(QPoint p, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods);
    void MouseMove(QPoint p, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods);
    void ButtonUp(QPoint p);
    void StartDrag();
    QPoint Confine(QPoint p) const;
    Edges ComputeOutline(QPoint p, bool snapToGrid) const;
    void DrawOutline(const Edges& e);
    TDesign* Design() const;

    QPointer<TFP_Element> element_;
    bool sizeable_ = true;
    bool detached_ = false;
    QPoint moveOrigin_;
    int resizing_ = 0;
    QPoint resizeOrigin_;
    Edges outline_;
    bool overHandle_ = false;
    bool dblClickDone_ = false;
    bool confined_ = false;
    int handlerDepth_ = 0;
};
