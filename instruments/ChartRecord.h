#pragma once
// Pieces the recorder elements' records share: 6-byte reals and the chart's print settings.
#include "core/services/PrintSettings.h"

class ValueReader;
class ValueWriter;

void WriteReal6(ValueWriter& w, double v);
double ReadReal6(ValueReader& r);
// Offsets, size, zoom, headline, black and white, centring, background, printer, orientation
// and the comment lines, in the records' order.
void WritePrintSettings(ValueWriter& w, const PrintSettings& p);
void ReadPrintSettings(ValueReader& r, PrintSettings& p);
