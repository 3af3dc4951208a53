#pragma once
// The one printer that every printout uses, with the printer and orientation chosen last, as
// the print preview's "Setup..." and the callers read and set it. Without any installed
// printer a PDF printer stands in, so the preview and printing still work.
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class QPrinter;
class QWidget;

class PrinterSelection {
public:
    static PrinterSelection& Instance();
    ~PrinterSelection();

    // The names of the installed printers; an index counts in this list.
    QStringList PrinterNames() const;
    // Selects the printer at `index` when it is below the number of installed printers,
    // otherwise the file the set-up named, else the default printer (-1), and the orientation
    // (0 portrait, 1 landscape).
    void Select(int32_t index, int32_t orientation);
    // The selected printer's index in PrinterNames(), -1 for the default or the PDF printer.
    int32_t Index() const;
    // The orientation read back from the printer: 0 portrait, 1 landscape.
    int32_t Orientation() const;
    // The selected printer's name ("PDF" for the stand-in).
    QString Name() const;
    // True when printouts go to a PDF file: the set-up named one, or no printer is installed.
    bool IsPdf() const;
    // The PDF file the set-up named; empty when it named none (a printout then asks for one).
    QString FileName() const { return file_; }
    QPrinter& Printer();
    // The printer set-up dialog; its result does not matter: the choice is read back from the
    // printer. Replaceable for tests.
    std::function<void(QPrinter& printer, QWidget* parent)> RunSetupDialog;
    void Setup(QWidget* parent);

private:
    PrinterSelection();
    std::unique_ptr<QPrinter> printer_;
    int32_t index_ = -1;
    QString file_;
};
