/*
 * Keeps one QPrinter for the whole program and switches it between a listed printer, a PDF file
 * and the default printer. Select writes a choice into the printer, while Setup lets the dialog
 * change the printer and then reads the choice back. Both must leave index_ and file_ in step with
 * the printer, because a later Select with an index outside the list goes to file_ first and to
 * the default printer only when file_ is empty.
 */
#include "core/print/PrinterSelection.h"

#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

PrinterSelection& PrinterSelection::Instance() {
    static PrinterSelection selection;
    return selection;
}

PrinterSelection::PrinterSelection() : printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
    RunSetupDialog = [](QPrinter& printer, QWidget* parent) {
        QPrintDialog dialog(&printer, parent);
        dialog.setOptions(QAbstractPrintDialog::PrintToFile);
        dialog.exec();
    };
    // file_ is still empty here, so -1 leads to the default printer, or to PDF output when there
    // is none.
    Select(-1, 0);
}

PrinterSelection::~PrinterSelection() = default;

QStringList PrinterSelection::PrinterNames() const {
    return QPrinterInfo::availablePrinterNames();
}

void PrinterSelection::Select(int32_t index, int32_t orientation) {
    const QStringList names = PrinterNames();
    if (index >= 0 && index < names.size()) {
        // A printer of the list: no longer the file the set-up named.
        file_.clear();
        printer_->setOutputFileName(QString());
        printer_->setOutputFormat(QPrinter::NativeFormat);
        printer_->setPrinterName(names[index]);
        index_ = index;
    } else if (!file_.isEmpty()) {
        printer_->setOutputFormat(QPrinter::PdfFormat);
        printer_->setOutputFileName(file_);
        index_ = -1;
    } else {
        const QPrinterInfo standard = QPrinterInfo::defaultPrinter();
        if (!standard.isNull()) {
            printer_->setOutputFormat(QPrinter::NativeFormat);
            printer_->setPrinterName(standard.printerName());
        } else {
            printer_->setOutputFormat(QPrinter::PdfFormat);
        }
        index_ = -1;
    }
    // Only the low seven bits count, so 129 (0x81) gives landscape just as 1 does, and any other
    // remainder gives portrait.
    printer_->setPageOrientation((orientation & 0x7F) == 1 ? QPageLayout::Landscape : QPageLayout::Portrait);
}

int32_t PrinterSelection::Index() const {
    return index_;
}

int32_t PrinterSelection::Orientation() const {
    return printer_->pageLayout().orientation() == QPageLayout::Landscape ? 1 : 0;
}

QString PrinterSelection::Name() const {
    return IsPdf() ? QStringLiteral("PDF") : printer_->printerName();
}

bool PrinterSelection::IsPdf() const {
    return printer_->outputFormat() == QPrinter::PdfFormat;
}

QPrinter& PrinterSelection::Printer() {
    return *printer_;
}

void PrinterSelection::Setup(QWidget* parent) {
    RunSetupDialog(*printer_, parent);
    // The dialog may have picked another printer, or a file: its place in the list is the index
    // now, and a file named there is where printouts go.
    file_.clear();
    // With file_ already emptied, changing from a file to a real printer in the dialog keeps a
    // later Select(-1, ...) from returning to the old file.
    if (IsPdf()) {
        file_ = printer_->outputFileName();
        index_ = -1;
    } else {
        const int i = PrinterNames().indexOf(printer_->printerName());
        index_ = i >= 0 ? i : -1;
    }
}
