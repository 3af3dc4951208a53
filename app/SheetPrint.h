#pragma once
// The printout of a schematic sheet through the shared print preview.
#include <QSize>

#include "core/print/PreviewDlg.h"

class QPainter;
class TPlatine;

// Paints `sheet` on a page of `page` device pixels: the sheet's size at its zoom fitted to the
// page and multiplied by the size factor, placed at the kept offsets or centred on its
// objects; in black and white without gradients when `settings.BlackWhite`. In the preview the
// paper is painted white and the offsets follow the dialog.
void PaintSheetPage(QPainter& p, QSize page, bool onPrinter, PrintSettings& settings, TPlatine& sheet);

// The print job of a sheet for RunPrintPreview: no background box and no labelling button.
PrintJob SheetPrintJob(TPlatine& sheet);
