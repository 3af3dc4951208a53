/*
 * Shows a modal print preview and prints the result, to a printer or into a PDF file. The dialog
 * knows nothing of what is printed: its controls and mouse drags change widget states and page
 * offsets and then ask for a repaint, and the paint box calls back into a handler. RunPrintPreview
 * supplies that handler, fills the dialog from the kept settings, runs it and copies the choices
 * back unless it was cancelled. PrintDocument then calls the same paint routine with the real page
 * size. The selected printer is shared state: it sets the shape of the paper on screen as well as
 * the output.
 */
#include "core/print/PreviewDlg.h"

#include <QBuffer>
#include <QCheckBox>
#include <QFileDialog>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "core/print/PrinterSelection.h"
#include "core/services/Language.h"
#include "core/services/props/Headings.h"
#include "platform/FileIO.h"

namespace {

constexpr int kButtonColumnWidth = 97;
// Used twice: as the limit of the edit field and to cut a kept headline before it is put into that
// field.
constexpr int kHeadlineLength = 40;

// The paper's drawing surface: whatever the caller paints in the dialog's OnPaint.
class PaintBox : public QWidget {
public:
    PaintBox(TPreviewDlg& dialog, QWidget* parent) : QWidget(parent), dialog_(dialog) {
        setCursor(Qt::SizeAllCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // Without a handler nothing is drawn here and the white of the paper widget behind shows
        // through.
        if (!dialog_.OnPaint) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        dialog_.OnPaint(p);
    }

private:
    TPreviewDlg& dialog_;
};

}  // namespace

// ---------------------------------------------------------------- TprTextDlg

TprTextDlg::TprTextDlg(QWidget* parent) : QDialog(parent) {
    setModal(true);
    resize(369, 312);
    auto* outer = new QVBoxLayout(this);
    auto* bevel = new QFrame(this);
    bevel->setFrameShape(QFrame::Box);
    bevel->setFrameShadow(QFrame::Sunken);
    auto* inner = new QVBoxLayout(bevel);
    Label1 = new QLabel(bevel);
    HeadlineEdit = new QLineEdit(bevel);
    HeadlineEdit->setMaxLength(kHeadlineLength);
    Label2 = new QLabel(bevel);
    Memo1 = new QPlainTextEdit(bevel);
    // Room for the dots of "Ü" and the accents of the other languages: a label as high as the
    // font's line cuts them off in fonts that draw them above the ascent.
    for (QLabel* label : {Label1, Label2}) label->setMinimumHeight(AccentedLineHeight(label->font()));
    inner->addWidget(Label1);
    inner->addWidget(HeadlineEdit);
    inner->addWidget(Label2);
    inner->addWidget(Memo1, 1);
    outer->addWidget(bevel, 1);
    OKBtn = new QPushButton(this);
    OKBtn->setDefault(true);
    outer->addWidget(OKBtn, 0, Qt::AlignHCenter);
    // TextBtnClick compares the dialog's result with this 1. Leaving with Escape gives 0 and so
    // counts as not finished.
    connect(OKBtn, &QPushButton::clicked, this, [this] { done(1); });
    SetLanguageTexts();
    OKBtn->setFocus();
}

void TprTextDlg::SetLanguageTexts() {
    setWindowTitle(
        tr3("Ausdruck beschriften...", "Inscription for printout", "Inscription pour sortie imprimante"));
    Label1->setText(tr3("Überschrift", "Headline", "En-tête"));
    Label2->setText(tr3("Kommentar", "Comment", "Commentaire"));
    OKBtn->setText(tr3("Beschriftung fertigstellen", "&Finished", "&Terminer"));
}

QStringList TprTextDlg::CommentLines() const {
    const QString text = Memo1->toPlainText();
    // Splitting an empty text would give one empty line, so no text is answered with an empty list
    // here. With text, "a", break, "b", break splits into three parts, and the empty last one is
    // dropped to leave two lines.
    if (text.isEmpty()) return {};
    QStringList lines = text.split(u'\n');
    // A final line break ends the last line; it does not start another.
    if (lines.size() > 1 && lines.back().isEmpty()) lines.removeLast();
    return lines;
}

void TprTextDlg::SetCommentLines(const QStringList& lines) {
    // A list that ends in an empty line comes back from CommentLines one entry shorter, because
    // that line looks like a final line break.
    Memo1->setPlainText(lines.join(u'\n'));
}

// ---------------------------------------------------------------- paper layout

QRect PaperRect(QSize desk, QSize page) {
    // At least 1 in both directions keeps the divisions below from dividing by zero. The longer
    // side of the page is fitted to the desk first, with a margin of 5 at both ends, and the other
    // side follows from the page's ratio. A 210 x 297 page on a 400 x 300 desk gets height 290,
    // width 205 and left 97.
    const double W = std::max(1, page.width()), H = std::max(1, page.height());
    const int dw = desk.width(), dh = desk.height();
    int left, top, width, height;
    if (W < H) {
        height = dh - 10;
        top = 5;
        width = int(std::trunc(W / H * height));
        left = (dw - width) / 2;
        // The ratio made the paper wider than the desk, so the width is fitted instead. With the
        // same page on a 160 x 300 desk, 205 is too wide: the width becomes 150, the height 212
        // and the top 44.
        if (width > dw) {
            left = 5;
            width = dw - 10;
            height = int(std::trunc(H / W * width));
            top = (dh - height) / 2;
        }
    } else {
        left = 5;
        width = dw - 10;
        height = int(std::trunc(H / W * width));
        top = (dh - height) / 2;
        // The mirror case for landscape and square pages: fitting the width made the paper too
        // high, so the height decides.
        if (dh < height) {
            height = dh - 10;
            top = 5;
            width = int(std::trunc(W / H * height));
            left = (dw - width) / 2;
        }
    }
    // On a desk smaller than the two margins the sizes above turn negative; they become an empty
    // rectangle.
    return QRect(left, top, std::max(width, 0), std::max(height, 0));
}

// ---------------------------------------------------------------- TPreviewDlg

TPreviewDlg::TPreviewDlg(QWidget* parent) : QDialog(parent) {
    setModal(true);
    // The button column is narrow: its texts use the small dialog font.
    QFont small = font();
    small.setPointSize(8);
    setFont(small);
    setMinimumSize(300, 300);
    resize(481, 379);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    pvPanel = new QFrame(this);
    pvPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // The filter watches the panel and not the dialog, because the layout decides the panel's size
    // and the paper has to follow it.
    pvPanel->installEventFilter(this);
    row->addWidget(pvPanel, 1);
    // The paper is in no layout: FormResize places it and the paint box on it by hand, to keep the
    // page's ratio.
    Paper = new QWidget(pvPanel);
    Paper->setAutoFillBackground(true);
    QPalette white = Paper->palette();
    white.setColor(QPalette::Window, Qt::white);
    Paper->setPalette(white);
    pvPaintBox = new PaintBox(*this, Paper);
    pvPaintBox->installEventFilter(this);

    auto* column = new QWidget(this);
    column->setFixedWidth(kButtonColumnWidth);
    row->addWidget(column);
    auto* buttons = new QVBoxLayout(column);
    buttons->setContentsMargins(4, 4, 4, 4);
    BitBtn1 = new QPushButton(column);
    buttons->addWidget(BitBtn1);
    GroupBox1 = new QGroupBox(column);
    auto* size = new QVBoxLayout(GroupBox1);
    MaxLabel = new QLabel(QStringLiteral("Max"), GroupBox1);
    ZoomScroller = new QScrollBar(Qt::Vertical, GroupBox1);
    // RunPrintPreview clamps the kept position to this same range, so the two must change
    // together.
    ZoomScroller->setRange(0, 200);
    ZoomScroller->setPageStep(10);
    MinLabel = new QLabel(QStringLiteral("Min"), GroupBox1);
    size->addWidget(MaxLabel, 0, Qt::AlignHCenter);
    size->addWidget(ZoomScroller, 1, Qt::AlignHCenter);
    size->addWidget(MinLabel, 0, Qt::AlignHCenter);
    buttons->addWidget(GroupBox1, 1);
    TextBtn = new QToolButton(column);
    TextBtn->setToolButtonStyle(Qt::ToolButtonTextOnly);
    TextBtn->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    buttons->addWidget(TextBtn);
    CB_SW = new QCheckBox(column);
    CB_Mitte = new QCheckBox(column);
    CB_Mitte->setChecked(true);
    cb_Hintergrund = new QCheckBox(column);
    cb_Hintergrund->setChecked(true);
    buttons->addWidget(CB_SW);
    buttons->addWidget(CB_Mitte);
    buttons->addWidget(cb_Hintergrund);
    CancelBtn = new QPushButton(column);
    BitBtn2 = new QPushButton(QStringLiteral("&OK"), column);
    OK = new QPushButton(column);
    OK->setFixedSize(84, 44);
    OK->setDefault(true);
    QPalette maroon = OK->palette();
    maroon.setColor(QPalette::ButtonText, QColor(0x80, 0, 0));
    OK->setPalette(maroon);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(BitBtn2);
    buttons->addWidget(OK, 0, Qt::AlignHCenter);

    // The handlers are connected after the controls got their starting values, so the setChecked
    // calls above trigger none of them.
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(TextBtn, &QToolButton::clicked, this, [this] { TextBtnClick(); });
    connect(ZoomScroller, &QScrollBar::valueChanged, this, [this] { ZoomScrollerChange(); });
    // One handler serves the three boxes, as it only asks for a repaint; the paint handler reads
    // the boxes' states itself.
    for (QCheckBox* box : {CB_SW, CB_Mitte, cb_Hintergrund})
        connect(box, &QCheckBox::toggled, this, [this] { CB_SWClick(); });
    // The code passed to done is what RunPrintPreview acts on: kCancel drops the choices copied at
    // the end, kOk keeps them without printing, and kPrint keeps them and prints.
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(kCancel); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { done(kOk); });
    connect(OK, &QPushButton::clicked, this, [this] { done(kPrint); });

    // FormCreate
    TextDlg = new TprTextDlg(this);
    // TextBtnClick opens the text dialog through this function object. A replacement has to return
    // 1 for finished, as the dialog does. The dialog itself lives as long as the preview, so its
    // texts survive from one opening to the next.
    ExecTextDlg = [this] { return TextDlg->exec(); };
    SetLanguageTexts();
    setWindowState(windowState() | Qt::WindowMaximized);
}

TPreviewDlg::~TPreviewDlg() {
    // The child widgets, the paint box among them, are deleted later by the base class. Dropping
    // the handler first means none of them can still reach what it captured.
    OnPaint = nullptr;
}

void TPreviewDlg::SetLanguageTexts() {
    BitBtn1->setText(QStringLiteral("&Setup..."));
    GroupBox1->setTitle(tr3("Größe", "Size", "Dimensions"));
    TextBtn->setText(tr3("&Beschriftung...", "&Inscription...", "&Inscription..."));
    // The doubled ampersand shows as one character, a single one marks the shortcut letter: the
    // English text reads Black&White with B as its key.
    CB_SW->setText(tr3("s/w-&Druck", "&Black&&White", "&Noir&&Blanc"));
    CB_Mitte->setText(tr3("Seitenmitte", "&Center", "&Centrer"));
    cb_Hintergrund->setText(u'&' + Translate(QStringLiteral("Hintergrund")));
    OK->setText(tr3("Drucken", "&Print", "&Imprimer"));
    CancelBtn->setText(tr3("&Abbrechen", "&Cancel", "&Annuler"));
}

void TPreviewDlg::FormResize() {
    QPrinter& printer = PrinterSelection::Instance().Printer();
    // Only the ratio of the printer's pixel size matters here. The paint box then covers the whole
    // paper, and its size is what the paint routine receives as the page.
    Paper->setGeometry(PaperRect(pvPanel->size(), QSize(printer.width(), printer.height())));
    pvPaintBox->setGeometry(0, 0, Paper->width(), Paper->height());
}

void TPreviewDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    setWindowTitle(PrinterSelection::Instance().Name());
    FormResize();
    FirePaint();
}

bool TPreviewDlg::eventFilter(QObject* watched, QEvent* event) {
    // A resize is acted on but still passed on to the base class, while the mouse events below are
    // consumed by returning true.
    if (watched == pvPanel && event->type() == QEvent::Resize) {
        FormResize();
    } else if (watched == pvPaintBox) {
        // Only a mouse event is one: the others reach the filter too.
        const auto at = [event] { return static_cast<QMouseEvent*>(event)->position().toPoint(); };
        switch (event->type()) {
            case QEvent::MouseButtonPress:
                pvPaintBoxMouseDown(at());
                return true;
            case QEvent::MouseMove:
                pvPaintBoxMouseMove(at());
                return true;
            case QEvent::MouseButtonRelease:
                pvPaintBoxMouseUp();
                return true;
            default:
                break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TPreviewDlg::BitBtn1Click() {
    PrinterSelection& printers = PrinterSelection::Instance();
    printers.Setup(this);
    setWindowTitle(printers.Name());
    // The set-up may have changed the paper size or orientation, so the paper is fitted again.
    // This happens without asking how the set-up ended.
    FormResize();
    FirePaint();
}

void TPreviewDlg::TextBtnClick() {
    if (ExecTextDlg() != 1) return;
    if (OnBeschriftungChange) OnBeschriftungChange();
    FirePaint();
}

void TPreviewDlg::ZoomScrollerChange() {
    if (OnZoomChange) OnZoomChange();
    FirePaint();
}

void TPreviewDlg::CB_SWClick() {
    FirePaint();
}

void TPreviewDlg::FirePaint() {
    // This only schedules a paint for the event loop, and several requests before it runs merge
    // into one. A handler may therefore change settings just before or after the call and still be
    // seen by that paint.
    pvPaintBox->update();
}

void TPreviewDlg::pvPaintBoxMouseDown(QPoint pos) {
    // The box's state reaches the paint routine as CenterOnPage, so from the press on the routine
    // is told not to centre and the page can follow the mouse.
    CB_Mitte->setChecked(false);
    Dragging = true;
    LastMouseX = pos.x();
    LastMouseY = pos.y();
}

void TPreviewDlg::pvPaintBoxMouseMove(QPoint pos) {
    if (!Dragging) return;
    // Only the step since the last event is added, so the last position has to move along or
    // distance would count twice. Pressing at x = 100 and moving to 110 and then 125 adds 10 and
    // 15, 25 in all. The offsets are in pixels of the paint box.
    PageOffsetX += pos.x() - LastMouseX;
    PageOffsetY += pos.y() - LastMouseY;
    LastMouseX = pos.x();
    LastMouseY = pos.y();
    FirePaint();
}

void TPreviewDlg::pvPaintBoxMouseUp() {
    Dragging = false;
}

// ---------------------------------------------------------------- the callers' steps

int RunPrintPreview(PrintSettings& kept, const PrintJob& job, QWidget* parent) {
    PrinterSelection& printers = PrinterSelection::Instance();
    // The printer is selected before the dialog is shown, as showing it reads the printer's name
    // for the title and its page for the shape of the paper.
    printers.Select(kept.PrinterIndex, kept.Orientation);
    TPreviewDlg dialog(parent);
    dialog.TextDlg->HeadlineEdit->setText(kept.Headline.left(kHeadlineLength));
    dialog.TextDlg->SetCommentLines(kept.CommentLines);

    dialog.OnPaint = [&](QPainter& p) {
        // The routine paints with the dialog's boxes and offsets; what it decides about the
        // offsets goes back to the dialog and to the kept drawing offsets.
        PrintSettings work = kept;
        // Boxes and offsets go into the copy, so a paint leaves the caller's own values for them
        // alone until the dialog has ended without a cancel.
        work.CenterOnPage = dialog.CB_Mitte->isChecked();
        work.BlackWhite = dialog.CB_SW->isChecked();
        work.PrintBackground = dialog.cb_Hintergrund->isChecked();
        work.PreviewOffsetX = dialog.PageOffsetX;
        work.PreviewOffsetY = dialog.PageOffsetY;
        // The false marks a preview, where PrintDocument passes true, and the size is that of the
        // paper on screen.
        job.Paint(p, dialog.pvPaintBox->size(), false, work);
        dialog.PageOffsetX = work.PreviewOffsetX;
        dialog.PageOffsetY = work.PreviewOffsetY;
        // Unlike the boxes, these are written at each paint, so they hold the last preview's
        // values even after a cancel.
        kept.DrawOffsetX = work.DrawOffsetX;
        kept.DrawOffsetY = work.DrawOffsetY;
    };
    dialog.OnBeschriftungChange = [&] {
        kept.Headline = dialog.TextDlg->HeadlineEdit->text();
        kept.CommentLines = dialog.TextDlg->CommentLines();
    };
    dialog.OnZoomChange = [&] { kept.ZoomFactor = ZoomFactorOf(dialog.ZoomScroller->value()); };

    {
        // Filling the dialog is no operator action: the boxes' handlers need not repaint yet.
        const QSignalBlocker blockCentre(dialog.CB_Mitte), blockSw(dialog.CB_SW),
            blockBack(dialog.cb_Hintergrund), blockSize(dialog.ZoomScroller);
        dialog.CB_Mitte->setChecked(kept.CenterOnPage);
        dialog.CB_SW->setChecked(kept.BlackWhite);
        dialog.cb_Hintergrund->setChecked(kept.PrintBackground);
        // A kept position outside the scroller's range is moved to the nearer end: 250 becomes
        // 200.
        dialog.ZoomScroller->setValue(std::clamp(kept.SizePosition, 0, 200));
    }
    dialog.PageOffsetX = kept.PreviewOffsetX;
    dialog.PageOffsetY = kept.PreviewOffsetY;
    // A hidden or disabled box still carries its state: it is handed to the paint routine and
    // copied back at the end like a visible one.
    dialog.CB_SW->setVisible(!job.HideSW);
    dialog.cb_Hintergrund->setVisible(!job.HideBackground);
    dialog.TextBtn->setVisible(!job.HideTextBtn);
    dialog.CB_SW->setEnabled(!job.DisableSW);
    dialog.cb_Hintergrund->setEnabled(!job.DisableBackground);
    // The scroller's signals were blocked while it was filled, so OnZoomChange did not run;
    // without this line the first paint would use a factor that need not match the scroller.
    kept.ZoomFactor = ZoomFactorOf(dialog.ZoomScroller->value());

    // A job may bring its own way to run the dialog; what it returns is treated like the code from
    // done.
    const int result = job.Exec ? job.Exec(dialog) : dialog.exec();
    if (result != TPreviewDlg::kCancel) {
        kept.Orientation = printers.Orientation();
        kept.PrinterIndex = printers.Index();
        kept.CenterOnPage = dialog.CB_Mitte->isChecked();
        kept.BlackWhite = dialog.CB_SW->isChecked();
        kept.PrintBackground = dialog.cb_Hintergrund->isChecked();
        kept.SizePosition = dialog.ZoomScroller->value();
        kept.Headline = dialog.TextDlg->HeadlineEdit->text();
        kept.CommentLines = dialog.TextDlg->CommentLines();
        kept.PreviewOffsetX = dialog.PageOffsetX;
        kept.PreviewOffsetY = dialog.PageOffsetY;
    }
    dialog.OnBeschriftungChange = nullptr;
    // With the handler gone, no late repaint of the preview can write draw offsets into the kept
    // settings while PrintDocument works with them.
    dialog.OnPaint = nullptr;
    if (result == TPreviewDlg::kPrint) PrintDocument(kept, job, parent);
    return result;
}

bool PrintDocument(PrintSettings& settings, const PrintJob& job, QWidget* parent) {
    PrinterSelection& printers = PrinterSelection::Instance();
    // Selecting again here lets this function be called without a preview before it. It returns
    // false when painting cannot start, when no file name is given or when the file cannot be
    // written.
    printers.Select(settings.PrinterIndex, settings.Orientation);
    QPrinter& printer = printers.Printer();
    if (!printers.IsPdf()) {
        printer.setDocName(job.Title);
        QPainter p;
        if (!p.begin(&printer)) return false;
        job.Paint(p, QSize(printer.width(), printer.height()), true, settings);
        p.end();
        return true;
    }
    // The file the printer set-up named, else one asked for now.
    const QString name =
        !printers.FileName().isEmpty() ? printers.FileName()
        : job.AskPdfFileName
            ? job.AskPdfFileName()
            : QFileDialog::getSaveFileName(parent, QString(), QString(), QStringLiteral("PDF (*.pdf)"),
                                           nullptr, QFileDialog::DontUseNativeDialog);
    // An empty name means that the file dialog was cancelled, and nothing has been painted or
    // written at this point.
    if (name.isEmpty()) return false;
    // The PDF stand-in is made in memory with the printer's page and written by the program's
    // one file writer, which checks every write before it replaces the file.
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
        // The inner block matters: the painter is destroyed before the writer, which ends the
        // painting and completes the PDF, and only then are the buffer's bytes read below.
        QPdfWriter writer(&pdf);
        writer.setTitle(job.Title);
        // Resolution and page layout come from the selected printer, so the paint routine gets a
        // page of that printer's format, measured in dots of the same size.
        writer.setResolution(printer.resolution());
        writer.setPageLayout(printer.pageLayout());
        QPainter p;
        if (!p.begin(&writer)) return false;
        job.Paint(p, QSize(writer.width(), writer.height()), true, settings);
    }
    return SaveFileBytes(name, pdf.data());
}
