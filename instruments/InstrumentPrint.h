#pragma once
// The page frame the instrument windows (oscilloscope, logic analyser) print in: the whole window
// with room for the comment lines is fitted to the page and scaled by the zoom factor; drawing
// units are pixels of the window's display, moved by the drawing offsets.
#include <QSize>

#include "core/services/PrintSettings.h"

class QPainter;

// Sets up `canvas` for drawing in display units. In the preview it fills the page white first
// and takes the drawing offsets from the centring (which also sets the preview offsets) or from
// the dragged preview offsets; on the printer it uses the kept drawing offsets. False when
// nothing can be drawn (an empty page or window).
bool BeginInstrumentPrint(QPainter& canvas, QSize page, bool onPrinter, PrintSettings& settings, QSize window,
                          QSize display);

// The print settings of a new instrument: what a component without a window writes, and what a
// record from before the print settings were stored gives.
PrintSettings InstrumentPrintDefaults();
