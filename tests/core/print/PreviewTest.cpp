// The print preview: the size factor, the paper layout, dragging, the callers' steps with their
// cancel rules, and a printout through the preview to a PDF file.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "core/print/PreviewDlg.h"
#include "core/print/PrinterSelection.h"
#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "platform/FileIO.h"
#include "support/PdfInfo.h"
#include "support/ShortWrites.h"

// The factor falls to a tenth for each 100 positions, as 10 to the power 1 - position / 100:
// position 0 gives 10, 100 gives 1, and 50 gives the square root of 10. A larger position
// therefore means a smaller printout.
TEST(PrintPreview, ZoomFactorFollowsTheSizePosition) {
    const struct {
        int position;
        double factor;
    } cases[] = {{0, 10.0}, {100, 1.0}, {200, 0.1}, {50, std::sqrt(10.0)}};
    for (const auto& c : cases) EXPECT_NEAR(ZoomFactorOf(c.position), c.factor, 1e-12) << c.position;
}

TEST(PrintPreview, PaperLaysOutByThePageAspect) {
    // A4 at 600 dpi: 4960 x 7016 printer pixels; the expected rectangles are worked out by hand.
    const QSize portrait(4960, 7016), landscape(7016, 4960);
    // The paper keeps 5 pixels clear at the edges that decide its size, and fractions are cut off.
    // In the first case it is 379 - 10 = 369 high and 369 * 4960 / 7016 = 260 wide, placed at (481
    // - 260) / 2 = 110. In the third a height of 390 would need a width of 275, more than the 190
    // available, so the width decides instead.
    const struct {
        QSize desk, page;
        QRect paper;
    } cases[] = {
        {{481, 379}, portrait, {110, 5, 260, 369}},  // height decides
        {{481, 379}, landscape, {5, 23, 471, 332}},  // width decides
        {{200, 400}, portrait, {5, 66, 190, 268}},   // too wide when fitted to the height
        {{600, 300}, landscape, {95, 5, 410, 290}},  // too high when fitted to the width
    };
    for (const auto& c : cases) EXPECT_EQ(PaperRect(c.desk, c.page), c.paper) << c.desk.width();
}

TEST(PrintPreview, DraggingMovesTheOffsetsAndLeavesTheCentre) {
    TPreviewDlg dialog;
    dialog.setWindowState(Qt::WindowNoState);
    dialog.resize(481, 379);
    dialog.show();
    int paints = 0;
    dialog.OnPaint = [&](QPainter&) { ++paints; };
    dialog.PageOffsetX = 7;
    dialog.PageOffsetY = -3;
    ASSERT_TRUE(dialog.CB_Mitte->isChecked());
    QWidget* box = dialog.pvPaintBox;
    QTest::mousePress(box, Qt::LeftButton, {}, QPoint(40, 50));
    EXPECT_FALSE(dialog.CB_Mitte->isChecked());
    EXPECT_TRUE(dialog.Dragging);
    // The move events are built by hand so that they carry the held left button, as a real drag
    // does; the button that changed is none.
    QMouseEvent move(QEvent::MouseMove, QPointF(55, 60), box->mapToGlobal(QPointF(55, 60)), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(box, &move);
    // The second move checks that distance is counted once: from the press at (40,50) to (70,70)
    // is 30 and 20, while adding the way from the press on both moves would give 45 and 30.
    QMouseEvent move2(QEvent::MouseMove, QPointF(70, 70), box->mapToGlobal(QPointF(70, 70)), Qt::NoButton,
                      Qt::LeftButton, {});
    QApplication::sendEvent(box, &move2);
    QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(70, 70));
    EXPECT_EQ(dialog.PageOffsetX, 7 + 30);
    EXPECT_EQ(dialog.PageOffsetY, -3 + 20);
    EXPECT_FALSE(dialog.Dragging);
    // Delivers the repaints still waiting in the event queue, so the count below is not taken too
    // early.
    QApplication::processEvents();
    EXPECT_GT(paints, 0);
    // The paper keeps the page's aspect ratio on the desk.
    const QPrinter& printer = PrinterSelection::Instance().Printer();
    EXPECT_EQ(dialog.Paper->geometry(),
              PaperRect(dialog.pvPanel->size(), QSize(printer.width(), printer.height())));
}

TEST(PrintPreview, LimitsAndTexts) {
    TPreviewDlg dialog;
    EXPECT_EQ(dialog.minimumSize(), QSize(300, 300));
    dialog.TextDlg->HeadlineEdit->setText(QString(50, u'x'));
    EXPECT_EQ(dialog.TextDlg->HeadlineEdit->text().size(), 40);
    // A null background means that the exact word is not checked for that language, only the
    // leading shortcut mark.
    const struct {
        uint8_t language;
        const char *size, *print, *centre, *background, *finished;
    } cases[] = {
        {0, "Größe", "Drucken", "Seitenmitte", "&Hintergrund", "Beschriftung fertigstellen"},
        {1, "Size", "&Print", "&Center", "&Background", "&Finished"},
        {2, "Dimensions", "&Imprimer", "&Centrer", nullptr, "&Terminer"},
    };
    BuildTranslationTable();
    for (const auto& c : cases) {
        LanguageIndex = c.language;
        dialog.SetLanguageTexts();
        dialog.TextDlg->SetLanguageTexts();
        EXPECT_EQ(dialog.GroupBox1->title(), QString::fromUtf8(c.size));
        EXPECT_EQ(dialog.OK->text(), QString::fromUtf8(c.print));
        EXPECT_EQ(dialog.CB_Mitte->text(), QString::fromUtf8(c.centre));
        // The background box takes the dictionary's word, its first letter the shortcut.
        if (c.background) {
            EXPECT_EQ(dialog.cb_Hintergrund->text(), QString::fromUtf8(c.background));
        }
        EXPECT_TRUE(dialog.cb_Hintergrund->text().startsWith(u'&'));
        EXPECT_EQ(dialog.TextDlg->OKBtn->text(), QString::fromUtf8(c.finished));
        EXPECT_EQ(dialog.BitBtn1->text(), "&Setup...");
    }
    // LanguageIndex is global, so the first language is put back for the tests that follow.
    LanguageIndex = 0;
}

namespace {
// A caller that paints a 100 x 50 rectangle by the common scheme and records what it saw.
struct Caller {
    PrintSettings kept;
    PrintJob job;
    QList<bool> printerPaints;
    Caller() {
        job.Title = QStringLiteral("Plot");
        // On the preview this works out the offsets in drawing units and stores them in the
        // settings; on the printer it only uses them. A preview paint must therefore come first if
        // the printout is to show the same position at another resolution.
        job.Paint = [this](QPainter& p, QSize size, bool onPrinter, PrintSettings& s) {
            printerPaints.append(onPrinter);
            // The largest scale at which 100 x 50 fits the page, times the size factor: 400 x 400
            // at factor 1 gives min(4, 8) = 4.
            const double scale = std::min(size.width() / 100.0, size.height() / 50.0) * s.ZoomFactor;
            if (!onPrinter) {
                if (s.CenterOnPage) {
                    // Half the page in drawing units less half the rectangle. At 400 x 400 and
                    // scale 4 the offsets are 200 / 4 - 50 = 0 and 200 / 4 - 25 = 25, which is 100
                    // preview pixels.
                    s.DrawOffsetX = int(std::nearbyint(size.width() / 2 / scale - 50));
                    s.DrawOffsetY = int(std::nearbyint(size.height() / 2 / scale - 25));
                    s.PreviewOffsetX = int(std::nearbyint(scale * s.DrawOffsetX));
                    s.PreviewOffsetY = int(std::nearbyint(scale * s.DrawOffsetY));
                } else {
                    // When not centred, the preview offsets are the source, in pixels as a drag
                    // leaves them; dividing by the scale turns them into drawing units.
                    s.DrawOffsetX = int(std::nearbyint(s.PreviewOffsetX / scale));
                    s.DrawOffsetY = int(std::nearbyint(s.PreviewOffsetY / scale));
                }
            }
            p.scale(scale, scale);
            p.fillRect(QRect(s.DrawOffsetX, s.DrawOffsetY, 100, 50), s.BlackWhite ? Qt::black : Qt::red);
        };
    }
};
}  // namespace

TEST(PrintPreview, CancelKeepsTheTextsAndRestoresTheBoxes) {
    Caller c;
    c.kept.Headline = QStringLiteral("Alt");
    c.kept.SizePosition = 100;
    c.kept.BlackWhite = false;
    c.kept.PreviewOffsetX = 12;
    const struct {
        int result;
        bool boxesTaken;
    } cases[] = {{TPreviewDlg::kCancel, false}, {TPreviewDlg::kOk, true}};
    for (const auto& k : cases) {
        Caller caller = c;
        // Takes the place of the modal loop: it acts on the filled dialog as a user would and
        // returns how it was closed.
        caller.job.Exec = [&](TPreviewDlg& d) {
            EXPECT_EQ(d.TextDlg->HeadlineEdit->text(), "Alt");
            EXPECT_EQ(d.PageOffsetX, 12);
            d.TextDlg->HeadlineEdit->setText(QStringLiteral("Neu"));
            // The trailing line break must not add an empty third comment line.
            d.TextDlg->Memo1->setPlainText(QStringLiteral("eins\nzwei\n"));
            d.ExecTextDlg = [] { return 1; };
            d.TextBtnClick();
            d.CB_SW->setChecked(true);
            d.ZoomScroller->setValue(0);
            d.PageOffsetX = 40;
            return k.result;
        };
        EXPECT_EQ(RunPrintPreview(caller.kept, caller.job, nullptr), k.result);
        // Headline, comment lines and the size factor follow the dialog even when cancelled.
        EXPECT_EQ(caller.kept.Headline, "Neu");
        EXPECT_EQ(caller.kept.CommentLines, QStringList({"eins", "zwei"}));
        EXPECT_DOUBLE_EQ(caller.kept.ZoomFactor, 10.0);
        EXPECT_EQ(caller.kept.BlackWhite, k.boxesTaken);
        // On cancel the position goes back to 100 while the factor stays at 10, so afterwards the
        // two do not correspond.
        EXPECT_EQ(caller.kept.SizePosition, k.boxesTaken ? 0 : 100);
        EXPECT_EQ(caller.kept.PreviewOffsetX, k.boxesTaken ? 40 : 12);
        EXPECT_FALSE(caller.printerPaints.contains(true));
    }
}

TEST(PrintPreview, PrintingGoesToThePdfPrinterAsOnePage) {
    if (!PrinterSelection::Instance().IsPdf()) GTEST_SKIP() << "a real printer is installed";
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("plot.pdf"));
    Caller caller;
    caller.job.AskPdfFileName = [&] { return pdf; };
    caller.job.Exec = [](TPreviewDlg& d) {
        // The window caption names the printer.
        d.show();
        EXPECT_EQ(d.windowTitle(), PrinterSelection::Instance().Name());
        return TPreviewDlg::kPrint;
    };
    EXPECT_EQ(RunPrintPreview(caller.kept, caller.job, nullptr), TPreviewDlg::kPrint);
    EXPECT_TRUE(caller.printerPaints.contains(true));
    EXPECT_EQ(PdfInfoField(pdf, QStringLiteral("Title")), "Plot");
    EXPECT_EQ(PdfInfoField(pdf, QStringLiteral("Pages")), "1");

    // A short write keeps the old file and is reported.
    {
        QFile old(pdf);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    QStringList reported;
    SetWriteFailureHandler(
        [&](const QString& file, int error) { reported << QStringLiteral("%1 %2").arg(file).arg(error); });
    {
        // The limit lasts for this block and makes writing past 1024 bytes fail with EFBIG, the
        // error expected below.
        const FileSizeLimit limit(1024);
        EXPECT_FALSE(PrintDocument(caller.kept, caller.job, nullptr));
    }
    // The handler refers to a local list and must be removed before that list goes out of scope.
    SetWriteFailureHandler({});
    EXPECT_EQ(reported, QStringList({QStringLiteral("%1 %2").arg(pdf).arg(EFBIG)}));
    {
        QFile old(pdf);
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        // The old content has to survive, so a printout cannot be written straight over an
        // existing file.
        EXPECT_EQ(old.readAll(), "old");
    }

    // No file name: nothing is printed.
    QFile::remove(pdf);
    caller.job.AskPdfFileName = [] { return QString(); };
    EXPECT_FALSE(PrintDocument(caller.kept, caller.job, nullptr));
    EXPECT_FALSE(QFile::exists(pdf));
}

// A PDF file named in the printer set-up is where the printout goes, then and later; nothing
// asks for a name again. Once the set-up names none, a printout asks.
TEST(PrintPreview, PrintingGoesToTheFileNamedInTheSetUp) {
    PrinterSelection& printers = PrinterSelection::Instance();
    if (!printers.IsPdf()) GTEST_SKIP() << "a real printer is installed";
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("named.pdf"));
    // The selection is shared by the whole process, so its set-up step is saved here and put back
    // below.
    const auto standardSetup = printers.RunSetupDialog;
    printers.RunSetupDialog = [&](QPrinter& printer, QWidget*) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
    };
    Caller caller;
    int asked = 0;
    // The empty name would stop the printout, so a needless question shows both in the count and
    // in a missing file.
    caller.job.AskPdfFileName = [&] {
        ++asked;
        return QString();
    };
    caller.job.Exec = [](TPreviewDlg& d) {
        d.BitBtn1Click();
        return TPreviewDlg::kPrint;
    };
    EXPECT_EQ(RunPrintPreview(caller.kept, caller.job, nullptr), TPreviewDlg::kPrint);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(PdfInfoField(pdf, QStringLiteral("Title")), "Plot");
    EXPECT_EQ(caller.kept.PrinterIndex, -1);
    // Removed so that the file found after the next printout must be a new one.
    QFile::remove(pdf);
    EXPECT_TRUE(PrintDocument(caller.kept, caller.job, nullptr));
    EXPECT_TRUE(QFile::exists(pdf)) << "printed again with the kept settings";
    EXPECT_EQ(asked, 0);

    printers.RunSetupDialog = [](QPrinter& printer, QWidget*) { printer.setOutputFileName(QString()); };
    // Runs the replaced set-up, which clears the name; only then are the standard set-up and the
    // default printer put back.
    printers.Setup(nullptr);
    printers.RunSetupDialog = standardSetup;
    printers.Select(-1, 0);
    EXPECT_TRUE(printers.FileName().isEmpty());
    QFile::remove(pdf);
    EXPECT_FALSE(PrintDocument(caller.kept, caller.job, nullptr));
    // The one question got an empty name, and that ends the printout without a file.
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST(PrintPreview, AStoredPrinterBeyondTheListSelectsTheDefault) {
    PrinterSelection& printers = PrinterSelection::Instance();
    // Three past the list length is out of range however many printers are installed. The index
    // falls back to -1, but the orientation passed with it is still taken over.
    printers.Select(int32_t(printers.PrinterNames().size()) + 3, 1);
    EXPECT_EQ(printers.Index(), -1);
    EXPECT_EQ(printers.Orientation(), 1);
    printers.Select(-1, 0);
    EXPECT_EQ(printers.Orientation(), 0);
}
