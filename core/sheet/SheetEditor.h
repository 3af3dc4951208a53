#pragma once
// SheetEditor: the mouse editing of one sheet. In select mode it selects (click, Shift-click,
// rubber band), moves the selection on the grid and stretches straight wires to what stays,
// toggles pin inversion, starts wires from pin ends and opens property dialogs; in wire mode it
// draws axis-parallel wires click by click; in place mode pasted objects follow the mouse until
// a click drops them; in text mode a click places a label; in zoom mode a band or a click
// zooms. It runs without widgets: the view feeds it mouse events in sheet units and paints the
// drawing aids it keeps (band, wire being drawn, cross-hair, stretch lines) over the sheet.
#include <QPoint>
#include <QRect>
#include <Qt>
#include <cstdint>
#include <optional>
#include <vector>

class TPlatine;
class TBauteil;
class QByteArray;

// Cursor shapes the editor asks for; the view picks the pictures.
enum class EditorCursor : uint8_t {
    Default,
    // Objects hang at the cursor.
    Place,
    // Over a pin end: a press starts a wire.
    PinEnd,
    // Over the spot where a pin meets the body: a press toggles its inversion.
    PinRegion,
    // Wire mode: the cross-hair shows the position.
    None,
};

// The rubber-band rectangle, in sheet units.
struct TSelector {
    void Start(QPoint p);
    void MoveTo(QPoint p);
    void Stop() { Active = false; }

    QPoint Origin;
    // Corner-valued, normalised.
    QRect Rect;
    // Width equals height (the larger wins).
    bool Square = false;
    // The origin is the centre.
    bool Centred = false;
    bool Active = false;
};

// The wire being drawn: start and end in sheet units.
struct TTempline {
    QPoint Start, End;
    int PenWidth = 5;
    uint32_t Colour = 0xC0C0C0;
};

// A point where a moved segment met one that stays: the wire from Start to Current is added
// when the move ends straight.
struct TGummibandPoint {
    QPoint Start, Current;
};

class SheetEditor {
public:
    explicit SheetEditor(TPlatine& sheet);

    // Mouse events; `p` in sheet units. `button` is the button pressed or released.
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers keys, QPoint p);
    void MouseMove(Qt::KeyboardModifiers keys, QPoint p);
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers keys, QPoint p);
    void DblClick(QPoint p);

    // Reads `stream` as new objects that hang at the cursor until a left click drops them or a
    // right click deletes them. Nothing in place mode or for a stream under 3 bytes. A stream
    // that cannot be read raises StreamError with nothing added and the mode as before.
    void Paste(const QByteArray& stream, uint8_t version);

    // One tick of the 20 ms auto-scroll timer: scrolls while a drag nears the view's edge.
    // True when it scrolled.
    bool AutoScrollTick();

    // The hint of the first object under `p` goes to the host (none hides it).
    void ShowHintAt(QPoint p);

    // ---- state ----
    uint8_t SavedMode = 1;
    // Where the current drag started or last moved to (sheet units).
    QPoint DragAnchor;
    // Free end of the wire being drawn.
    QPoint WireEnd;
    std::optional<TSelector> Selector;
    std::optional<TTempline> TempLine;
    // The cross-hair of wire mode (sheet units).
    std::optional<QPoint> CrossHair;
    std::vector<TGummibandPoint> RubberPoints;
    // The stretch lines follow the move.
    bool RubberBandActive = false;
    bool FirstMoveStep = true;
    bool AutoScrollOn = false;
    // 0 none, 1 up, 2 down, 3 left, 4 right.
    uint8_t AutoScrollDir = 0;
    bool PlacingFromPalette = false;
    // A double click opened a dialog: the press that follows it is ignored.
    bool DragCancelled = false;
    // The current drag moved something.
    bool Moved = false;
    EditorCursor Cursor = EditorCursor::Default;
    EditorCursor SavedCursor = EditorCursor::Default;

private:
    void SelectClick(Qt::MouseButton button, Qt::KeyboardModifiers keys, QPoint p);
    void WireClick(Qt::MouseButton button, QPoint p);
    // The wire being drawn starts at `at`.
    void StartWire(QPoint at);
    void PlaceLabel(QPoint p);
    void StartDrag(QPoint p);
    void CollectRubberPoints();
    void MoveStep(QPoint p);
    void EndMove(Qt::MouseButton button);
    void BandSelect(Qt::KeyboardModifiers keys);
    void SetCursor(EditorCursor cursor);
    void Confine(bool on);
    void UpdateAutoScrollDir(QPoint p);
    void OverlayChanged();
    // `p` made axis-parallel to the anchor and snapped.
    QPoint AxisParallel(QPoint p) const;
    // Device pixels of a sheet point, for the objects' hit tests.
    QPoint Device(QPoint p) const;
    // Union of the bounds of the selected objects; empty when none is selected.
    std::optional<QRect> SelectedBounds() const;

    TPlatine& sheet_;
    // The sheet point of the last mouse move: where the mouse stands while the view scrolls
    // under it.
    QPoint mouse_;
};
