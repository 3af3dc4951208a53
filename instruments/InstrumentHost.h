#pragma once
// What the panel elements that host an instrument window (oscilloscope, logic analyser) share:
// the window docked into the element's frame, and the steps their hotkeys take through the
// window's lists.
class QComboBox;
class QWidget;
class TFP_Element;

// `window` becomes a child of `host` and fills the area inside its frame; FitHostedWindow keeps
// it so after the host was resized.
void DockHostedWindow(TFP_Element& host, QWidget& window);
void FitHostedWindow(TFP_Element& host, QWidget& window);

// One step through a list within its ends (nothing beyond them).
void StepWithin(QComboBox& combo, int delta);
// The next entry, from the last back to the first.
void StepAround(QComboBox& combo);
