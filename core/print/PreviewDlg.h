#pragma once
// TPreviewDlg: the print preview of every printing object. It shows a sheet of paper in the
// aspect ratio of the selected printer's page; the caller paints the page on it through
// OnPaint with the routine that later prints. The operator chooses the printer, the size and
// position of the printout, black-and-white and background printing, and edits the headline
// and comment lines in TprTextDlg.
#include <QDialog>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <functional>

#include "core/services/PrintSettings.h"

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPainter;
class QPlainTextEdit;
class QPushButton;
class QScrollBar;
class QToolButton;

// The headline and comment editor of a printout. Closing the window answers 2.
class TprTextDlg : public QDialog {
    Q_OBJECT
public:
    explicit TprTextDlg(QWidget* parent = nullptr);
    void SetLanguageTexts();
    // The memo's lines as comment lines (an empty memo has none), and back.
    QStringList CommentLines() const;
    void SetCommentLines(const QStringList& lines);

    QLabel* Label1 = nullptr;
    QLineEdit* HeadlineEdit = nullptr;
    QLabel* Label2 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* OKBtn = nullptr;

    void reject() override { done(2); }
};

// Where the paper lies on a desk of `desk` pixels for a page of `page` printer pixels: the
// largest rectangle of the page's aspect ratio with a margin of 5, centred.
QRect PaperRect(QSize desk, QSize page);

class TPreviewDlg : public QDialog {
    Q_OBJECT
public:
    // Modal results.
    static constexpr int kPrint = 6;
    static constexpr int kOk = 1;
    static constexpr int kCancel = 2;

    explicit TPreviewDlg(QWidget* parent = nullptr);
    ~TPreviewDlg() override;

    // Paint the page now on pvPaintBox; the painter is open on it.
    std::function<void(QPainter&)> OnPaint;
    std::function<void()> OnBeschriftungChange;
    std::function<void()> OnZoomChange;

    bool Dragging = false;
    int32_t PageOffsetX = 0, PageOffsetY = 0;
    int32_t LastMouseX = 0, LastMouseY = 0;
    TprTextDlg* TextDlg = nullptr;

    QFrame* pvPanel = nullptr;
    QWidget* Paper = nullptr;
    QWidget* pvPaintBox = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QLabel* MaxLabel = nullptr;
    QLabel* MinLabel = nullptr;
    QScrollBar* ZoomScroller = nullptr;
    QToolButton* TextBtn = nullptr;
    QCheckBox* CB_SW = nullptr;
    QCheckBox* CB_Mitte = nullptr;
    QCheckBox* cb_Hintergrund = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QPushButton* OK = nullptr;

    void SetLanguageTexts();
    // Lays the paper out for the selected printer's page.
    void FormResize();
    void BitBtn1Click();
    void TextBtnClick();
    void ZoomScrollerChange();
    void CB_SWClick();
    // Repaints the paper (the dialog's OnPaint runs from the paint box's paint event).
    void FirePaint();
    // How TextDlg is shown; modally unless replaced (tests).
    std::function<int()> ExecTextDlg;

    void pvPaintBoxMouseDown(QPoint pos);
    void pvPaintBoxMouseMove(QPoint pos);
    void pvPaintBoxMouseUp();

    void reject() override { done(kCancel); }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// What a printing object gives the preview and the printout.
struct PrintJob {
    QString Title;  // the print job's title ("Plot", "OSC", "FPL", ...)
    bool HideSW = false, HideBackground = false, HideTextBtn = false;
    bool DisableSW = false, DisableBackground = false;
    // Paints the page of `size` device pixels: on the printer with the kept settings, in the
    // preview with the dialog's boxes and offsets. In the preview the routine sets the drawing
    // offsets and, when centring, the preview offsets.
    std::function<void(QPainter& painter, QSize size, bool onPrinter, PrintSettings& settings)> Paint;
    // The PDF file when no printer is installed; empty cancels. A file dialog unless set.
    std::function<QString()> AskPdfFileName;
    // How the preview is shown; modally unless set (tests).
    std::function<int(TPreviewDlg& dialog)> Exec;
};

// The preview as every caller runs it: selects the kept printer, fills the dialog from
// `settings`, shows it and takes the choices back unless cancelled (headline, comment lines,
// size factor and drawing offsets follow the dialog while it is open, even when cancelled);
// prints on result 6. Answers the modal result.
int RunPrintPreview(PrintSettings& settings, const PrintJob& job, QWidget* parent);

// Prints one page with the kept settings on the kept printer. False when a PDF file name was
// asked for and not given.
bool PrintDocument(PrintSettings& settings, const PrintJob& job, QWidget* parent);
