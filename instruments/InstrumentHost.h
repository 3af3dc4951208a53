#pragma once
// What the panel elements that host an instrument window (oscilloscope, logic analyser) share:
// the window docked into the element's frame, and the steps their hotkeys take through the
// window's lists.
#include "core/services/Colors.h"

class QComboBox;
class QPoint;
class QRect;
class QWidget;
class TFP_Element;

// `window` becomes a child of `host` and fills the area inside its frame; FitHostedWindow keeps
// it so after the host was resized (a floating window keeps its own size).
//
// With a `handle` (the window's tool column) the window can leave its element: a drag that
// starts on the free area of the handle floats it as a tool window of the element's window,
// following the mouse; a drag of a floating window moves it, and released with the mouse over
// its element it docks back. `closeDocks`: a close request of the floating window docks it
// back (otherwise the window's own close handling decides).
void DockHostedWindow(TFP_Element& host, QWidget& window, QWidget* handle = nullptr, bool closeDocks = false);
void FitHostedWindow(TFP_Element& host, QWidget& window);
// The window hosted by `host` floats with its top left corner at `topLeft` (global), or docks
// back into its element.
void FloatHostedWindow(TFP_Element& host, QWidget& window, QPoint topLeft);
void DockHostedWindowBack(TFP_Element& host, QWidget& window);
bool HostedWindowFloats(const TFP_Element& host, const QWidget& window);
// Where a window docked into `host` lies, also before a hidden host has passed its new size on.
QRect HostedWindowRect(const TFP_Element& host);
// The bounds of `window`: where its host puts it when it is docked in `host` (may be null).
QRect WindowBounds(const QWidget& window, const TFP_Element* host);
// A window's place and size as a record keeps them, held to what a screen can show: places
// within ±16384, sizes within 0..8192, so that no edge lies beyond the coordinate range.
QRect StoredWindowRect(int left, int top, int width, int height);

// `panel` filled with `colour` (a status or display panel).
void FillPanel(QWidget* panel, TColor colour);

// One step through a list within its ends (nothing beyond them).
void StepWithin(QComboBox& combo, int delta);
// The next entry, from the last back to the first.
void StepAround(QComboBox& combo);
