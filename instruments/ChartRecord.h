#pragma once
// Pieces the instrument elements' records share: the element's size, 6-byte reals and the
// chart's print settings.
#include <QSize>

#include "core/services/PrintSettings.h"

class QWidget;
class ValueReader;
class ValueWriter;

// The element's width and height as two 16-bit numbers, the first fields after the common ones;
// the reader gives them back no smaller than zero.
void WriteElementSize(ValueWriter& w, const QWidget& element);
QSize ReadElementSize(ValueReader& r);

void WriteReal6(ValueWriter& w, double v);
double ReadReal6(ValueReader& r);
// Offsets, size, zoom, headline, black and white, centring, background, printer, orientation
// and the comment lines, in the records' order.
void WritePrintSettings(ValueWriter& w, const PrintSettings& p);
void ReadPrintSettings(ValueReader& r, PrintSettings& p);
