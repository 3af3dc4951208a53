/*
 * Turns mouse presses, moves and releases on one sheet into selecting, dragging, wiring,
 * labelling, zooming and pasting. The sheet's EditMode picks the meaning of each event: 0 draws a
 * zoom band, 1 selects and drags, 2 draws wires, 3 carries pasted parts at the cursor and 4 places
 * a label. A press sets DragAnchor and Dragging, moves go through MoveStep or update the preview
 * wire, and EndMove or WireClick finishes the action and resets the shared drag flags. Positions
 * come in as sheet coordinates and are converted to device pixels for hit tests and scrolling.
 * Band, preview wire and cross-hair live in the editor, so a change to them is reported through
 * OverlayChanged.
 */
#include "core/sheet/SheetEditor.h"

#include <QByteArray>
#include <algorithm>
#include <cstdlib>
#include <unordered_set>

#include "core/model/Segment.h"
#include "core/model/Text.h"
#include "core/services/Globals.h"
#include "core/sheet/HardwareLink.h"
#include "core/sheet/Platine.h"
#include "core/stream/ValueStream.h"
#include "platform/Rounding.h"

namespace {

// Distance from the view's edge, in pixels, at which a drag starts scrolling.
constexpr int kAutoScrollMargin = 20;

// Corner-valued rectangles that share some area.
bool Overlap(const QRect& a, const QRect& b) {
    // The comparisons are strict, so rectangles that merely touch share nothing. A band that was
    // never drawn out has left equal to right and therefore overlaps no object.
    return std::max(a.left(), b.left()) < std::min(a.right(), b.right()) &&
           std::max(a.top(), b.top()) < std::min(a.bottom(), b.bottom());
}

// Exactly one coordinate differs: the stretch wire would be straight.
bool Straight(const TGummibandPoint& p) {
    // The outer != acts as an exclusive or. A point that has not moved at all counts as not
    // straight, just like one that moved diagonally.
    return (p.Start.x() != p.Current.x()) != (p.Start.y() != p.Current.y());
}

// Packs a point into one hash key, x in the upper and y in the lower 32 bits. The cast to uint32_t
// keeps a negative y from sign-extending over x: (1, -1) gives 0x1FFFFFFFF.
int64_t Key(QPoint p) {
    return (int64_t(p.x()) << 32) ^ uint32_t(p.y());
}

// Gives null for a component and for an ordinary wire, so callers can test and use the result in
// one step.
TSegment* AsStub(TBauteil* o) {
    auto* s = dynamic_cast<TSegment*>(o);
    return s && s->IsStub() ? s : nullptr;
}

// The end of a pin stub under `p`.
std::optional<QPoint> HitPinEnd(const TPlatine& sheet, QPoint p) {
    // The stub gets the point in sheet coordinates together with the mapping, unlike HitTest,
    // whose callers here convert the point to device pixels first.
    const QTransform m = sheet.Mapping();
    for (const auto& o : sheet.Objects())
        if (TSegment* s = AsStub(o.get()))
            if (auto end = s->HitEndPoint(p, m)) return end;
    return std::nullopt;
}

// The pin whose inversion spot is under `p`; the first in list order.
TBauteilPin* HitPinSpot(const TPlatine& sheet, QPoint p) {
    const QTransform m = sheet.Mapping();
    for (const auto& o : sheet.Objects())
        if (TSegment* s = AsStub(o.get()); s && s->HitPinRegion(p, m)) return s->StubPin();
    return nullptr;
}

}  // namespace

// ---------------------------------------------------------------- the band

void TSelector::Start(QPoint p) {
    // The band starts with no area. Square and Centred are cleared here and set again from the
    // keys on each mouse move.
    Origin = p;
    Rect = QRect(p, p);
    Active = true;
    Square = false;
    Centred = false;
}

// Rebuilds the band from Origin and the current point, so switching Shift or Ctrl during the drag
// leaves no trace of the earlier shape.
void TSelector::MoveTo(QPoint p) {
    if (!Active) return;
    QPoint q = p;
    if (Square) {
        // The longer side wins and each axis keeps its own direction. From origin (10, 10), a
        // point at (30, -5) gives dx 20, dy -15 and side 20, so the corner becomes (30, -10).
        const int dx = q.x() - Origin.x(), dy = q.y() - Origin.y();
        const int side = std::max(std::abs(dx), std::abs(dy));
        q = Origin + QPoint(dx < 0 ? -side : side, dy < 0 ? -side : side);
    }
    // Centred mirrors the corner through the origin: with origin (10, 10) and corner (30, -10) the
    // opposite corner is (-10, 30). The minima and maxima below then keep left and top the smaller
    // values, whichever way the band was drawn.
    const QPoint a = Centred ? 2 * Origin - q : Origin;
    Rect = QRect(QPoint(std::min(a.x(), q.x()), std::min(a.y(), q.y())),
                 QPoint(std::max(a.x(), q.x()), std::max(a.y(), q.y())));
}

// ---------------------------------------------------------------- the editor

SheetEditor::SheetEditor(TPlatine& sheet) : sheet_(sheet) {}

QPoint SheetEditor::Device(QPoint p) const {
    return sheet_.SheetToDevice(p);
}

void SheetEditor::OverlayChanged() {
    if (sheet_.Host) sheet_.Host->OnOverlayChange(sheet_);
}

// The cursor is remembered even without a host, because Paste saves it and EndMove puts it back.
void SheetEditor::SetCursor(EditorCursor cursor) {
    Cursor = cursor;
    if (sheet_.Host) sheet_.Host->SetEditorCursor(sheet_, cursor);
}

// Switching on also enables auto-scrolling, but switching off leaves AutoScrollOn as it was.
// Callers that end a drag must clear it themselves.
void SheetEditor::Confine(bool on) {
    if (sheet_.Host) sheet_.Host->ConfineCursor(sheet_, on);
    if (on) AutoScrollOn = true;
}

// Empty when nothing is selected; MoveStep and Paste depend on that to tell "no selection" from a
// rectangle at the origin.
std::optional<QRect> SheetEditor::SelectedBounds() const {
    std::optional<QRect> all;
    for (const auto& o : sheet_.Objects()) {
        if (!o->Selected) continue;
        const QRect b = o->GetBounds();
        all = all ? QRect(QPoint(std::min(all->left(), b.left()), std::min(all->top(), b.top())),
                          QPoint(std::max(all->right(), b.right()), std::max(all->bottom(), b.bottom())))
                  : b;
    }
    return all;
}

// Projects the point onto the horizontal or vertical line through DragAnchor, whichever axis it
// has moved further along; a tie goes to vertical. With the anchor at (100, 100), (130, 110)
// becomes (130, 100) before snapping. Preview and placed wire both use this, so they agree.
QPoint SheetEditor::AxisParallel(QPoint p) const {
    QPoint q = p;
    if (std::abs(p.y() - DragAnchor.y()) >= std::abs(p.x() - DragAnchor.x()))
        q.setX(DragAnchor.x());
    else
        q.setY(DragAnchor.y());
    return sheet_.SnapToGrid(q);
}

// ---------------------------------------------------------------- mouse down

void SheetEditor::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers keys, QPoint p) {
    // DblClick sets this flag when it opens the properties. The next press is swallowed whole, so
    // it neither selects nor starts a drag.
    if (DragCancelled) {
        DragCancelled = false;
        return;
    }
    // The mode is read once and both switches use this copy. A right press that leaves label mode
    // 4 for mode 1 therefore does not also request the popup of mode 1.
    const uint8_t mode = sheet_.EditMode;
    if (button == Qt::RightButton) {
        if (Selector) {
            Selector.reset();
            OverlayChanged();
        }
        // The object under the cursor is selected before the popup is requested further down, so
        // the popup meets the new selection.
        if (mode == 1)
            SelectClick(button, keys, p);
        else if (mode == 4)
            sheet_.EditMode = 1;
    } else if (button == Qt::LeftButton) {
        switch (mode) {
            case 0:
                Selector.emplace();
                Selector->Start(p);
                OverlayChanged();
                break;
            case 1:
                // A pin end starts a wire at once: the press never selects the component.
                if (const std::optional<QPoint> end = HitPinEnd(sheet_, p)) {
                    // The mode must be 2 before the wire starts, because later moves and clicks
                    // are routed by it.
                    sheet_.EditMode = 2;
                    if (sheet_.Host) sheet_.Host->OnModeChange(sheet_);
                    StartWire(*end);
                } else if (TBauteilPin* pin = HitPinSpot(sheet_, p)) {
                    sheet_.MarkEdited();
                    pin->Inverted = !pin->Inverted;
                    if (sheet_.Host) sheet_.Host->Repaint(sheet_);
                } else {
                    SelectClick(button, keys, p);
                }
                break;
            case 2:
                WireClick(button, p);
                break;
            case 4:
                PlaceLabel(p);
                break;
            default:
                break;
        }
    }
    if (button != Qt::RightButton) return;
    switch (mode) {
        case 0:
            sheet_.ZoomOutAt(p);
            break;
        case 1:
            if (sheet_.Host) sheet_.Host->OnPopupRequest(sheet_);
            break;
        case 2:
            WireClick(button, p);
            break;
        case 3:
            // A right press during placement ends it by deleting the parts that hang at the
            // cursor.
            if (sheet_.Dragging) EndMove(Qt::RightButton);
            break;
        default:
            break;
    }
}

// Applies the press to every object under the point, not just the first. Without Shift, where
// unselected objects overlap, each later one replaces the earlier, so the last in the list, drawn
// on top, stays selected. With Shift each one hit is toggled.
void SheetEditor::SelectClick(Qt::MouseButton button, Qt::KeyboardModifiers keys, QPoint p) {
    const QPoint d = Device(p);
    const QTransform m = sheet_.Mapping();
    const bool shift = keys.testFlag(Qt::ShiftModifier);
    bool hit = false;
    for (size_t i = 0; i < sheet_.Objects().size(); ++i) {
        TBauteil* o = sheet_.Objects()[i].get();
        if (!o->HitTest(d, m)) continue;
        hit = true;
        if (shift) {
            sheet_.SelectObject(o, !o->Selected);
        } else if (!o->Selected) {
            // A press on a selected object keeps the whole selection to drag it.
            sheet_.SelectAll(false);
            sheet_.SelectObject(o, true);
        }
    }
    // A right press may change the selection but starts neither a drag nor a band.
    if (button != Qt::LeftButton) return;
    if (hit) {
        StartDrag(p);
    } else {
        if (!shift) sheet_.SelectAll(false);
        Selector.emplace();
        Selector->Start(p);
        OverlayChanged();
    }
}

// The selection must be settled before this call, since the rubber points are worked out from it.
// RubberBandActive is set only if there are points, which lets MoveStep read the first one without
// a check.
void SheetEditor::StartDrag(QPoint p) {
    DragAnchor = p;
    sheet_.Dragging = true;
    CollectRubberPoints();
    RubberBandActive = !RubberPoints.empty();
    Confine(true);
}

// Finds the joints a drag would tear: points where an end of a selected segment meets an end of an
// unselected one. If the wire (0,0)-(50,0) is selected and (50,0)-(50,40) is not, the only joint
// is (50,0).
void SheetEditor::CollectRubberPoints() {
    RubberPoints.clear();
    std::unordered_set<int64_t> staying, taken;
    std::vector<const TSegment*> moving;
    for (const auto& o : sheet_.Objects())
        if (auto* s = dynamic_cast<const TSegment*>(o.get())) {
            if (s->Selected) {
                moving.push_back(s);
            } else {
                staying.insert(Key(s->StartPoint));
                staying.insert(Key(s->EndPoint));
            }
        }
    // The insert into `taken` succeeds once per point, so several selected segments meeting at one
    // joint yield one rubber point and later one bridging wire.
    for (const TSegment* s : moving)
        for (const QPoint e : {s->StartPoint, s->EndPoint})
            if (staying.count(Key(e)) && taken.insert(Key(e)).second) RubberPoints.push_back({e, e});
}

void SheetEditor::StartWire(QPoint at) {
    TempLine.emplace();
    sheet_.SelectAll(false);
    sheet_.Dragging = true;
    Confine(true);
    DragAnchor = at;
    WireEnd = at;
    TempLine->Start = TempLine->End = at;
    OverlayChanged();
}

// Works in two states. While no wire is being drawn, a left click starts one and a right click
// returns to mode 1. While one is being drawn, a left click fixes a piece and goes on from its
// end, and a right click drops the preview but stays in wire mode. Leaving from the middle of a
// wire thus takes two right clicks.
void SheetEditor::WireClick(Qt::MouseButton button, QPoint p) {
    if (!sheet_.Dragging) {
        if (button == Qt::RightButton) {
            sheet_.EditMode = 1;
            CrossHair.reset();
            OverlayChanged();
            if (sheet_.Host) sheet_.Host->OnModeChange(sheet_);
        } else {
            StartWire(sheet_.SnapToGrid(p));
        }
        return;
    }
    if (button == Qt::RightButton) {
        TempLine.reset();
        sheet_.Dragging = false;
        Confine(false);
        AutoScrollOn = false;
        CrossHair.reset();
        OverlayChanged();
        return;
    }
    const QPoint end = AxisParallel(p);
    // A click on the anchor itself would leave a wire of no length.
    if (end != DragAnchor) {
        sheet_.MarkEdited();
        sheet_.AddWire(DragAnchor, end);
    }
    // The end just placed becomes the anchor of the next piece. With a grid of 10 and the anchor
    // at (0, 0), a click at (40, 12) adds (0,0)-(40,0), and the next piece starts at (40, 0).
    DragAnchor = end;
    WireEnd = end;
    if (TempLine) TempLine->Start = TempLine->End = end;
    CrossHair = end;
    OverlayChanged();
}

void SheetEditor::PlaceLabel(QPoint p) {
    sheet_.MarkEdited();
    auto label = MakeObject<TText>();
    TText* text = label.get();
    TPlatine* sheet = &sheet_;
    // The handler captures the sheet rather than the editor; the sheet owns the label and so
    // outlives it.
    text->OnNeuZeichnen = [sheet](TBauteil* sender) { sheet->InvalidateObject(*sender); };
    // Ownership passes to the sheet here. The raw pointer taken before stays valid because the
    // object itself does not move.
    sheet_.AppendObject(std::move(label));
    const QPoint at = sheet_.SnapToGrid(p);
    text->X = at.x();
    text->Y = at.y();
    sheet_.SelectAll(false);
    sheet_.SelectObject(text, true);
    text->ShowProperties();
    sheet_.InvalidateObject(*text);
    sheet_.EditMode = 1;
    if (sheet_.Host) sheet_.Host->OnModeChange(sheet_);
}

// ---------------------------------------------------------------- mouse move

void SheetEditor::MouseMove(Qt::KeyboardModifiers keys, QPoint p) {
    // Kept for AutoScrollTick, which runs without a mouse event and needs the last position.
    mouse_ = p;
    const uint8_t mode = sheet_.EditMode;
    if (Selector && Selector->Active) {
        Selector->Square = keys.testFlag(Qt::ShiftModifier);
        Selector->Centred = keys.testFlag(Qt::ControlModifier);
        Selector->MoveTo(p);
        OverlayChanged();
    }
    if (sheet_.Dragging) {
        if (mode == 1 || mode == 3) {
            MoveStep(p);
        } else if (mode == 2 && TempLine) {
            const QPoint end = AxisParallel(p);
            // Redraws only when the snapped end or the anchor has changed, not for each pixel the
            // mouse moves.
            if (end != WireEnd || TempLine->Start != DragAnchor) {
                WireEnd = end;
                TempLine->Start = DragAnchor;
                TempLine->End = end;
                OverlayChanged();
            }
        }
    }
    if (mode == 1) {
        ShowHintAt(p);
        SetCursor(HitPinEnd(sheet_, p)    ? EditorCursor::PinEnd
                  : HitPinSpot(sheet_, p) ? EditorCursor::PinRegion
                                          : EditorCursor::Default);
    } else if (mode == 2) {
        const QPoint at = sheet_.SnapToGrid(p);
        // An empty cross-hair compares unequal to any point, so the first move in wire mode shows
        // it.
        if (CrossHair != at) {
            CrossHair = at;
            OverlayChanged();
        }
        SetCursor(EditorCursor::None);
    }
    UpdateAutoScrollDir(p);
}

// Moves the selection by whole grid steps measured from DragAnchor. The anchor then advances by
// the step actually made, so the remainder is not lost: with grid 10 and anchor 100, a mouse at
// 114 moves 10 and sets the anchor to 110, and at 116 the remaining 6 rounds to another 10. Parts
// lying off the grid keep their offset.
void SheetEditor::MoveStep(QPoint p) {
    const int grid = std::max(1, sheet_.SheetGrid);
    auto toGrid = [grid](int v) { return RoundToInt(RoundHalfEven(Extended(v) / grid)) * grid; };
    QPoint delta(toGrid(p.x() - DragAnchor.x()), toGrid(p.y() - DragAnchor.y()));
    const std::optional<QRect> b = SelectedBounds();
    if (!b) return;
    // Parts that hang at the cursor go as near to it as the sheet allows, on the grid: refused,
    // they would stay where the paste put them (a palette part half beyond the sheet's corner)
    // and drop there, far from the click.
    if (sheet_.EditMode == 3) {
        // Rounds up to a grid multiple; `down` below rounds down. Integer division cuts towards
        // zero, so negative values need their own branch: with grid 10, up(-13) is -10 and
        // down(-13) is -20.
        const auto up = [grid](int v) { return v >= 0 ? (v + grid - 1) / grid * grid : -(-v / grid * grid); };
        const auto down = [grid](int v) {
            return v >= 0 ? v / grid * grid : -((-v + grid - 1) / grid * grid);
        };
        // Limits a step to the grid multiples that keep the selection between 0 and `limit`. With
        // grid 10, a part from -25 to 15 needs at least up(25) = 30 and then lies from 5 to 45. If
        // no multiple fits, the step is left alone and the check below refuses it.
        const auto keepInside = [&](int d, int low, int high, int limit) {
            const int least = up(-low), most = down(limit - high);
            return least <= most ? std::clamp(d, least, most) : d;
        };
        delta.setX(keepInside(delta.x(), b->left(), b->right(), sheet_.SheetWidth));
        delta.setY(keepInside(delta.y(), b->top(), b->bottom(), sheet_.SheetHeight));
    }
    // Nothing may leave the sheet: such a move is refused as a whole.
    if (b->left() + delta.x() < 0 || b->top() + delta.y() < 0 || b->right() + delta.x() > sheet_.SheetWidth ||
        b->bottom() + delta.y() > sheet_.SheetHeight)
        return;
    // Leaves before Moved is set, so a click without a real move counts as no edit and makes no
    // bridging wires.
    if (delta.isNull()) return;
    Moved = true;
    // Runs once per drag, before the first object moves; EndMove arms the flag again.
    if (FirstMoveStep) {
        sheet_.MarkEdited();
        FirstMoveStep = false;
        sheet_.DetachSelectedWires();
    }
    ISheetHost* host = sheet_.UpdateLocked ? nullptr : sheet_.Host;
    // The old and the new place both need repainting, so the bounds taken before the move are used
    // for both, widened by 50 units on each side.
    const QRect old = b->adjusted(-50, -50, 50, 50);
    if (host) {
        host->InvalidateArea(sheet_, old);
        host->InvalidateArea(sheet_, old.translated(delta));
    }
    for (const auto& o : sheet_.Objects())
        if (o->Selected) o->MoveBy(delta);
    // Every rubber point gets the same steps, so checking the first one for straightness speaks
    // for all. Once switched off, the band stays off for the rest of the drag.
    if (RubberBandActive) {
        for (TGummibandPoint& rp : RubberPoints) rp.Current += delta;
        // A move that is no longer straight cannot be bridged by a straight wire.
        if (!Straight(RubberPoints.front())) RubberBandActive = false;
        OverlayChanged();
    }
    DragAnchor += delta;
}

// Shows the hint of the first object in list order that is hit; a null pointer tells the host
// there is none. The text is a local string, so the pointer is good only during the call.
void SheetEditor::ShowHintAt(QPoint p) {
    ISheetHost* host = sheet_.Host;
    if (!host) return;
    if (ComponentHintsOn) {
        const QPoint d = Device(p);
        const QTransform m = sheet_.Mapping();
        for (const auto& o : sheet_.Objects())
            if (o->HitTest(d, m)) {
                const QString hint = o->GetHint();
                host->ShowHint(sheet_, &hint);
                return;
            }
    }
    host->ShowHint(sheet_, nullptr);
}

// The codes are 1 up, 2 down, 3 left, 4 right and 0 for none. Later tests overwrite earlier ones,
// so in a corner the vertical direction wins: in a view 800 wide, (790, 5) first gives 4 and then
// 1.
void SheetEditor::UpdateAutoScrollDir(QPoint p) {
    const QPoint d = Device(p);
    const QSize view = sheet_.ViewSize;
    uint8_t dir = 0;
    if (d.x() >= view.width() - kAutoScrollMargin) dir = 4;
    if (d.x() < kAutoScrollMargin) dir = 3;
    if (d.y() >= view.height() - kAutoScrollMargin) dir = 2;
    if (d.y() < kAutoScrollMargin) dir = 1;
    AutoScrollDir = dir;
}

// Scrolls one step towards the edge the mouse is near and returns whether the sheet moved. The
// step grows with the zoom.
bool SheetEditor::AutoScrollTick() {
    if (!AutoScrollOn || AutoScrollDir == 0) return false;
    const int step = RoundToInt(sheet_.Zoom() * 2);
    const QSize size = sheet_.PixelSize();
    // Zero when the sheet is narrower than the view; the clamp then holds the scroll position at
    // 0.
    const int maxX = std::max(0, size.width() - sheet_.ViewSize.width());
    const int maxY = std::max(0, size.height() - sheet_.ViewSize.height());
    int x = sheet_.ScrollX, y = sheet_.ScrollY;
    switch (AutoScrollDir) {
        case 1:
            y -= step;
            break;
        case 2:
            y += step;
            break;
        case 3:
            x -= step;
            break;
        default:
            x += step;
            break;
    }
    x = std::clamp(x, 0, maxX);
    y = std::clamp(y, 0, maxY);
    if (x == sheet_.ScrollX && y == sheet_.ScrollY) return false;
    // The mouse keeps its place in the window while the sheet moves under it: a dragged
    // selection follows it as if the mouse had moved over the sheet.
    const QPoint pixel = sheet_.SheetToDevice(mouse_);
    // `pixel` had to be taken with the old scroll position; converting it back after these
    // assignments gives the sheet point now under the mouse.
    sheet_.ScrollX = x;
    sheet_.ScrollY = y;
    mouse_ = sheet_.DeviceToSheet(pixel);
    if (sheet_.Dragging && (sheet_.EditMode == 1 || sheet_.EditMode == 3)) MoveStep(mouse_);
    OverlayChanged();
    if (sheet_.Host) sheet_.Host->OnChange(sheet_);
    return true;
}

// ---------------------------------------------------------------- mouse up

void SheetEditor::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers keys, QPoint) {
    if (button == Qt::LeftButton) {
        const uint8_t mode = sheet_.EditMode;
        if (mode == 0) {
            if (Selector) {
                // The corners are converted to pixels before the zoom changes the mapping they
                // depend on.
                const QRect band(Device(Selector->Rect.topLeft()), Device(Selector->Rect.bottomRight()));
                Selector.reset();
                OverlayChanged();
                sheet_.ZoomToBand(band);
            }
        } else if (mode == 1 || mode == 3) {
            if (Selector) {
                // BandSelect reads the band's rectangle, so the band may be dropped only
                // afterwards.
                BandSelect(keys);
                Selector.reset();
                OverlayChanged();
            }
            if (sheet_.Dragging) EndMove(Qt::LeftButton);
        }
    }
    if (sheet_.Host) sheet_.Host->OnAktTools(sheet_);
}

void SheetEditor::BandSelect(Qt::KeyboardModifiers) {
    // Without Shift the press already deselected everything; with it the selection grows.
    const QRect band = Selector->Rect;
    // Partial overlap is enough to select an object; it need not lie wholly inside the band.
    for (size_t i = 0; i < sheet_.Objects().size(); ++i) {
        TBauteil* o = sheet_.Objects()[i].get();
        if (Overlap(o->GetBounds(), band)) sheet_.SelectObject(o, true);
    }
}

// Finishes a drag or a placement. The left button keeps the result, the right one deletes the
// selection. Bridging wires come first, while the rubber points still exist, and the flags are
// reset last for the next drag.
void SheetEditor::EndMove(Qt::MouseButton button) {
    const uint8_t mode = sheet_.EditMode;
    if (RubberBandActive && Moved) {
        // Each joint gets a wire from where it was to where it went: one at (50, 0) dragged down
        // by 20 gets (50,0)-(50,20).
        for (const TGummibandPoint& rp : RubberPoints) {
            if (!Straight(rp)) continue;
            auto wire = MakeObject<TSegment>();
            wire->StartPoint = rp.Start;
            wire->EndPoint = rp.Current;
            wire->Normalize();
            sheet_.InvalidateObject(*sheet_.AppendObject(std::move(wire)));
        }
        sheet_.NormalizeAllWires();
    }
    RubberBandActive = false;
    RubberPoints.clear();
    if (button == Qt::LeftButton)
        sheet_.NormalizeSelectedWires();
    else
        sheet_.DeleteSelected();
    Moved = false;
    if (mode == 3) {
        // Restores the mode and cursor that Paste saved, before a properties dialog may open
        // below.
        sheet_.EditMode = SavedMode;
        SetCursor(SavedCursor);
        if (PlacingFromPalette && button == Qt::LeftButton) {
            // The cursor is freed already here because the dialog may open before the general
            // release at the end.
            Confine(false);
            // A hardware component is configured as soon as it lies on the sheet. Its pin
            // stubs follow it in the list, so the last object that is not a stub counts.
            for (size_t i = sheet_.Objects().size(); i-- > 0;) {
                TBauteil* o = sheet_.Objects()[i].get();
                if (AsStub(o)) continue;
                if (dynamic_cast<IHardwareComponent*>(o)) sheet_.ShowSelectedProperties();
                break;
            }
        }
    }
    sheet_.Dragging = false;
    AutoScrollOn = false;
    FirstMoveStep = true;
    PlacingFromPalette = false;
    Confine(false);
    OverlayChanged();
}

// Acts only in select mode and when the selection has properties to show; otherwise the following
// press is not suppressed either.
void SheetEditor::DblClick(QPoint) {
    if (sheet_.EditMode != 1 || !sheet_.CanShowProperties()) return;
    DragCancelled = true;
    sheet_.ShowSelectedProperties();
}

// ---------------------------------------------------------------- paste

void SheetEditor::Paste(const QByteArray& stream, uint8_t version) {
    // A second paste during a placement is refused: it would overwrite SavedMode with 3, and
    // EndMove could no longer leave placement.
    if (sheet_.EditMode == 3 || stream.size() < 3) return;
    sheet_.MarkEdited();
    SavedMode = sheet_.EditMode;
    sheet_.EditMode = 3;
    SavedCursor = Cursor;
    SetCursor(EditorCursor::Place);
    // The old selection must go first, because everything selected after reading is taken as the
    // pasted parts that hang at the cursor.
    sheet_.SelectAll(false);
    ValueReader reader(stream, StreamKind::Memory, version);
    try {
        sheet_.ReadSheet(reader);
    } catch (...) {
        // The reader took back what it added; the sheet goes back to the mode it was in, so
        // that no click is needed to leave a placement of nothing.
        sheet_.EditMode = SavedMode;
        SetCursor(SavedCursor);
        PlacingFromPalette = false;
        throw;
    }
    // The anchor is the middle of the pasted parts, so the first move brings their centre to the
    // mouse. Bounds from (100, 200) to (140, 220) give (120, 210).
    if (const std::optional<QRect> b = SelectedBounds())
        DragAnchor = QPoint((b->left() + b->right()) / 2, (b->top() + b->bottom()) / 2);
    Confine(true);
    sheet_.Dragging = true;
    // Must follow Confine(true), which switches auto-scrolling on; parts from the palette are
    // placed without it.
    AutoScrollOn = !PlacingFromPalette;
    if (sheet_.Host)
        sheet_.Host->MoveCursorTo(sheet_, QPoint(sheet_.ViewSize.width() / 2, sheet_.ViewSize.height() / 2));
    // Selected again one by one, so that their front elements show their frames.
    std::vector<TBauteil*> selected;
    for (const auto& o : sheet_.Objects())
        if (o->Selected) selected.push_back(o.get());
    // The pointers are gathered first. Each object is deselected before being selected because
    // SelectObject returns at once when the state is already the one asked for.
    for (TBauteil* o : selected) {
        sheet_.SelectObject(o, false);
        sheet_.SelectObject(o, true);
    }
    OverlayChanged();
}

void TPlatine::Paste(const QByteArray& stream, uint8_t version) {
    Editor().Paste(stream, version);
}
