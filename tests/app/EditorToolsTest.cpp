// The editor's tool windows on a real main window: the hint box, the parts list, the
// configuration tree, the printout of a sheet and the stand-alone build.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <atomic>
#include <chrono>
#include <thread>
#include <typeinfo>

#include "AppFixture.h"
#include "FakeLinks.h"
#include "RunProbe.h"
#include "app/Compiler.h"
#include "app/ConfigTreeDialog.h"
#include "app/EditorTools.h"
#include "app/Palette.h"
#include "app/PartsList.h"
#include "app/ProjectFiles.h"
#include "app/SheetPrint.h"
#include "components/analog/UserLibrary.h"
#include "components/digital/Memories.h"
#include "core/model/GrundBT.h"
#include "core/model/IOBauteil.h"
#include "core/model/Makro.h"
#include "core/print/PreviewDlg.h"
#include "core/print/PrinterSelection.h"
#include "core/services/Files.h"
#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "core/services/props/ScriptedHost.h"
#include "core/sheet/NeighbourServices.h"
#include "core/widgets/HintBox.h"
#include "instruments/YtRecorder.h"
#include "platform/CloseBySignal.h"
#include "platform/IniFile.h"
#include "tests/support/PdfInfo.h"

namespace {

// Lines in failure messages as text.
std::string Text(const QStringList& lines) {
    return ('"' + lines.join(QStringLiteral("\", \"")) + '"').toStdString();
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A hardware component as the build sees one: the class name of its interface.
class TInterfaceClassStandIn : public TGrundBT, public IHardwareInterfaceOwner {
public:
    void FreeInterface() override {}
    QString InterfaceClassName() const override { return interfaceClass; }
    QString interfaceClass;
};

class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

class ToolsTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        Start();
        tools = std::make_unique<EditorTools>(*window);
    }
    void TearDown() override {
        tools.reset();
        AppTest::TearDown();
    }

    TPlatine& Sheet() { return window->MainSheet(); }

    TIOBauteil& Add(TPlatine& sheet, const char* className, QPoint at = {1000, 1000}) {
        std::unique_ptr<TBauteil> object = window->Registry().Create(QString::fromLatin1(className));
        EXPECT_TRUE(object) << className;
        object->MoveBy(at - QPoint(object->X, object->Y));
        auto& c = dynamic_cast<TIOBauteil&>(*sheet.AppendObject(std::move(object)));
        sheet.AddPinStubs(c);
        sheet.HookComponent(c);
        sheet.RenumberClass(typeid(c));
        c.SetSelected(false);
        return c;
    }

    // A macro file "Timer.mak" holding one inverter, imported `count` times into the main sheet.
    std::vector<TMakro*> ImportTimers(int count) {
        Add(Sheet(), "TBTInverter");
        const QString file = Path("Timer.mak");
        EXPECT_TRUE(window->SaveProject(file));
        window->ResetProject();
        std::vector<TMakro*> macros;
        for (int i = 0; i < count; ++i) {
            EXPECT_TRUE(window->ImportMacroFile(file, false, Sheet()));
            macros.push_back(dynamic_cast<TMakro*>(Sheet().Objects().back().get()));
        }
        return macros;
    }

    std::unique_ptr<EditorTools> tools;
};

}  // namespace

// ---------------------------------------------------------------- hint box

TEST(HintBoxTest, LinesSplitAtCarriageReturns) {
    const struct {
        const char* text;
        QStringList lines;
    } cases[] = {
        {"", {}},     {"a", {"a"}},         {"a\rb\r", {"a", "b"}}, {"a\r\rb", {"a", "", "b"}},
        {"\r", {""}}, {"a\r\r", {"a", ""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(THintBox::SplitLines(QString::fromLatin1(c.text)), c.lines) << c.text;
}

TEST(HintBoxTest, SizeFollowsTheLinesAndTheSameTextPaintsNothing) {
    QWidget parent;
    parent.resize(400, 300);
    THintBox box(&parent);
    PaintCounter counter;
    box.installEventFilter(&counter);
    parent.show();
    box.show();
    box.ShowText(QStringLiteral("a\rbbbb\r"));
    const QFontMetrics m(box.font());
    EXPECT_EQ(box.size(), QSize(m.horizontalAdvance(QStringLiteral("bbbb")) + 7, 5 + 2 * m.height()));
    EXPECT_TRUE(box.testAttribute(Qt::WA_TransparentForMouseEvents));
    ProcessEventsUntil([&counter] { return counter.paints > 0; });
    ProcessEventsFor(50);
    const int paints = counter.paints;
    EXPECT_GT(paints, 0);
    box.ShowText(QStringLiteral("a\rbbbb\r"));
    ProcessEventsFor(50);
    EXPECT_EQ(counter.paints, paints);
    box.ShowText(QString());
    EXPECT_EQ(box.size(), QSize(7, 5));
}

// ---------------------------------------------------------------- parts list

TEST_F(ToolsTest, PartsListCountsGatesByInputsAndMacrosByName) {
    WriteFile(Path("VLQ_BIBO/gatter.bib"),
              GenerateLibraryBytes({"TBTInverter", "TBTAnd", "TBTOr"}, window->Registry()));
    std::vector<TMakro*> timers = ImportTimers(2);
    for (int i = 0; i < 3; ++i) Add(Sheet(), "TBTAnd");
    Add(Sheet(), "TBTAnd").SetInputCount(4);
    QString gates;
    for (const PaletteCategory& c : PaletteCategories())
        if (c.FileName == QStringLiteral("gatter.bib")) gates = c.Name;
    ASSERT_EQ(gates, QStringLiteral("Gatter"));

    window->Stckliste1Click();
    TSList* list = window->findChild<TSList*>();
    ASSERT_TRUE(list);
    // Neither box checked: no headings, no inner sheets.
    EXPECT_EQ(list->Lines(),
              QStringList({"Stückliste", "", "3x AND, 2 Eingänge", "1x AND, 4 Eingänge", "2x Timer"}))
        << Text(list->Lines());

    list->CB_Gruppen->click();
    list->CB_Makros->click();
    EXPECT_EQ(list->Lines(), QStringList({"Stückliste", "", "", "--- " + gates + " ---", "3x AND, 2 Eingänge",
                                          "1x AND, 4 Eingänge", "", "--- Makros ---", "2x Timer", "",
                                          "   --- " + gates + " ---", "   1x Inverter", ""}))
        << Text(list->Lines());

    // Without macros the macro heading goes again.
    Sheet().SelectAll(false);
    for (TMakro* m : timers) Sheet().SelectObject(m, true);
    Sheet().DeleteSelected();
    window->Stckliste1Click();
    EXPECT_EQ(list->Lines(), QStringList({"Stückliste", "", "", "--- " + gates + " ---", "3x AND, 2 Eingänge",
                                          "1x AND, 4 Eingänge"}))
        << Text(list->Lines());
}

TEST_F(ToolsTest, PartsListBoxesListTheSheetShownAfterItsMacroWentWithNew) {
    WriteFile(Path("VLQ_BIBO/gatter.bib"),
              GenerateLibraryBytes({"TBTInverter", "TBTAnd"}, window->Registry()));
    std::vector<TMakro*> timers = ImportTimers(1);
    window->OpenMacroSheet(*timers[0]);
    window->Stckliste1Click();
    TSList* list = window->findChild<TSList*>();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->Lines(), QStringList({"Stückliste", "", "1x Inverter"})) << Text(list->Lines());
    // New frees the macro and its sheet; the list, still open, is refreshed by its boxes and
    // shows what is on the sheet now.
    answer = QMessageBox::No;
    window->findChild<QAction*>("DateiNeu")->trigger();
    ASSERT_EQ(Sheet().ObjectCount(), 0);
    Add(Sheet(), "TBTAnd");
    for (QCheckBox* box : {list->CB_Gruppen, list->CB_Makros}) {
        box->click();
        EXPECT_EQ(list->Lines(), QStringList({"Stückliste", "", "", "--- Gatter ---", "1x AND, 2 Eingänge"}))
            << Text(list->Lines());
    }
}

TEST_F(ToolsTest, PartsListSavesAndLoadsTextAndAFailedSaveKeepsTheFile) {
    TSList list;
    list.SetLines({"Stückliste", "", "2x Timer"});
    QStringList shown;
    list.ShowError = [&](const QString& text) { shown << text; };
    const QString file = Path("list.txt");
    ASSERT_TRUE(list.SaveTo(file));
    EXPECT_EQ(ReadAll(file), QByteArray("St\xc3\xbc"
                                        "ckliste\r\n\r\n2x Timer\r\n"));
    list.SetLines({"other"});
    ASSERT_TRUE(list.LoadFrom(file));
    EXPECT_EQ(list.Lines(), QStringList({"Stückliste", "", "2x Timer"}));

    EXPECT_FALSE(list.LoadFrom(Path("missing.txt")));
    EXPECT_EQ(list.Lines(), QStringList({"Stückliste", "", "2x Timer"}));
    EXPECT_FALSE(list.SaveTo(Path("no/such/folder/list.txt")));
    EXPECT_EQ(shown.size(), 2);

    // The list's own box shows a file name as it stands, markup and all.
    TSList own;
    const QString marked = Path("<b>no</b> <img src=list.txt>.txt");
    QString boxText;
    Qt::TextFormat format = Qt::RichText;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(label, nullptr);
        boxText = label->text();
        format = label->textFormat();
        box->button(QMessageBox::Ok)->click();
    });
    EXPECT_FALSE(own.LoadFrom(marked));
    EXPECT_EQ(boxText, marked + u'\n' + FileErrorText(ENOENT));
    EXPECT_EQ(format, Qt::PlainText);
}

TEST_F(ToolsTest, PartsListRefusesAFileOfMoreLinesOrLongerLinesThanItsBounds) {
    // Each line of the memo costs far more memory than its text: 100,000 lines load, one more
    // (begun by any of the characters that begin a line of the memo) is refused and the memo
    // keeps its lines. The memo lays out a line as a whole: a line of 4,096 characters loads,
    // one of 4,097 is refused, counted in characters, not bytes.
    TSList list;
    QStringList shown;
    list.ShowError = [&](const QString& text) { shown << text; };
    const QString file = Path("lines.txt");
    const QByteArray lines = QByteArray(99998, '\n');
    const QByteArray longest = QByteArray(4096, 'x'), umlauts = QString(4096, u'\u00FC').toUtf8();
    const struct {
        QByteArray bytes;
        int lines;  // 0: refused
    } cases[] = {
        {"a\r\n" + lines + "z\r\n", 100000},
        {"a\r\n" + lines + "y\nz", 0},
        {"a\r\n" + lines + "y\rz", 0},
        {"a\r\n" + lines + "y\u2029z", 0},
        {"a\r\n" + lines + "y\u2028z", 0},
        {"a\r\n" + lines + "y\ufdd0z", 0},
        {"a\r\n" + longest + "\r\nz", 3},
        {"a\r\n" + longest + "x\r\nz", 0},
        {longest + "\r" + longest + "\u2028" + longest + "\r\nz", 4},
        {umlauts + "\r\nz", 2},
        {umlauts + "\u00FC\r\nz", 0},
    };
    for (const auto& c : cases) {
        list.SetLines({"kept"});
        shown.clear();
        WriteFile(file, c.bytes);
        EXPECT_EQ(list.LoadFrom(file), c.lines > 0) << c.bytes.right(8).toHex().toStdString();
        if (c.lines > 0) {
            EXPECT_EQ(list.Lines().size(), c.lines);
            EXPECT_EQ(list.Lines().last(), "z");
        } else {
            EXPECT_EQ(list.Lines(), QStringList({"kept"}));
            EXPECT_EQ(shown.join(u'|').toStdString(), (file + u'\n' + FileErrorText(EFBIG)).toStdString());
        }
    }
}

// ---------------------------------------------------------------- configuration tree

TEST_F(ToolsTest, ConfigurationTreeListsAdjustableComponentsAndHighlightsRuntimeOnesWhileStopped) {
    TIOBauteil& plain = Add(Sheet(), "TBTAnd", {1000, 1000});
    TIOBauteil& runtime = Add(Sheet(), "TBTOr", {2000, 1000});
    runtime.RuntimeAdjustable = true;
    ASSERT_TRUE(plain.HasProperties);
    ASSERT_TRUE(runtime.HasProperties);
    const auto listed = [&] {
        std::vector<std::pair<TBauteil*, bool>> items;
        tools->ExecTree = [&](TObjektliste& tree) {
            for (int i = 0; i < tree.VTree->topLevelItemCount(); ++i) {
                TBauteil* o = TObjektliste::ObjectOf(tree.VTree->topLevelItem(i));
                items.emplace_back(o, TObjektliste::Highlighted(o));
            }
            return 1;
        };
        tools->ShowConfigurationTree(Sheet());
        return items;
    };
    auto stopped = listed();
    ASSERT_EQ(stopped.size(), 2u);
    for (auto [object, bold] : stopped) EXPECT_EQ(bold, object == &runtime);

    SimRunning = true;
    auto running = listed();
    ASSERT_EQ(running.size(), 1u);
    EXPECT_EQ(running[0].first, &runtime);
    EXPECT_FALSE(running[0].second);
    SimRunning = false;
}

// ---------------------------------------------------------------- printing

TEST(SheetPrintTest, SizeFactorOfTheSlider) {
    for (auto [position, factor] : {std::pair{0, 10.0}, {100, 1.0}, {200, 0.1}})
        EXPECT_NEAR(ZoomFactorOf(position), factor, 1e-12) << position;
}

TEST_F(ToolsTest, CentringPutsTheMiddleOfTheObjectsInTheMiddleOfThePage) {
    // Objects far from the sheet's origin, in both directions from where they would be drawn.
    for (const QPoint at : {QPoint(6000, 4000), QPoint(200, 200)}) {
        Sheet().Clear();
        Add(Sheet(), "TBTAnd", at);
        PrintSettings settings = Sheet().Print;
        settings.CenterOnPage = true;
        settings.ZoomFactor = 4;  // the gate some 40 pixels wide
        QImage page(600, 400, QImage::Format_RGB32);
        QPainter p(&page);
        PaintSheetPage(p, page.size(), false, settings, Sheet());
        p.end();
        QRect drawn;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                if (page.pixel(x, y) != qRgb(255, 255, 255)) drawn |= QRect(x, y, 1, 1);
        ASSERT_FALSE(drawn.isEmpty()) << at.x();
        EXPECT_NEAR(drawn.center().x(), 300, 3) << at.x();
        EXPECT_NEAR(drawn.center().y(), 200, 3) << at.x();
    }
}

TEST_F(ToolsTest, CancelledPreviewStoresNothingAndPrintingGivesOneNonBlankPage) {
    if (!PrinterSelection::Instance().IsPdf()) GTEST_SKIP() << "a printer is installed";
    Add(Sheet(), "TBTAnd");
    const PrintSettings before = Sheet().Print;
    tools->ExecPreview = [](TPreviewDlg& d) {
        d.ZoomScroller->setValue(150);
        d.CB_SW->setChecked(!d.CB_SW->isChecked());
        return TPreviewDlg::kCancel;
    };
    tools->PrintSheet(Sheet());
    EXPECT_EQ(Sheet().Print.SizePosition, before.SizePosition);
    EXPECT_EQ(Sheet().Print.BlackWhite, before.BlackWhite);

    const QString pdf = Path("sheet.pdf");
    tools->ExecPreview = [](TPreviewDlg& d) {
        d.ZoomScroller->setValue(100);
        d.CB_SW->setChecked(true);
        return TPreviewDlg::kPrint;
    };
    tools->AskPdfFileName = [&] { return pdf; };
    tools->PrintSheet(Sheet());
    EXPECT_TRUE(Sheet().Print.BlackWhite);
    EXPECT_TRUE(GradientsOn);
    EXPECT_EQ(PdfInfoField(pdf, QStringLiteral("Pages")), QStringLiteral("1"));
    QProcess render;
    render.start(QStringLiteral("pdftoppm"),
                 {QStringLiteral("-r"), QStringLiteral("30"), QStringLiteral("-png"), pdf, Path("page")});
    ASSERT_TRUE(render.waitForFinished());
    const QStringList pages = QDir(folder.path()).entryList({QStringLiteral("page*.png")});
    ASSERT_EQ(pages.size(), 1);
    const QImage page(Path(pages.first()));
    int dark = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) dark += qGray(page.pixel(x, y)) < 128;
    EXPECT_GT(dark, 0);
}

namespace {

// The first page of `pdf` as pdftoppm renders it at 72 dpi, one pixel a point; null when it
// cannot.
QImage PageOf(const QString& pdf) {
    QProcess render;
    render.start(
        QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"), QStringLiteral("-singlefile"),
         QStringLiteral("-f"), QStringLiteral("1"), pdf, pdf + QStringLiteral(".page")});
    if (!render.waitForFinished()) return {};
    return QImage(pdf + QStringLiteral(".page.png"));
}

// The smallest rectangle around every pixel darker than light grey; empty on a blank page.
QRect InkBox(const QImage& page) {
    QRect box;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (qGray(page.pixel(x, y)) < 200) box |= QRect(x, y, 1, 1);
    return box;
}

// The print preview as a user sees it, the page painted once, and then "Drucken": the
// preview's painting places the picture on the page.
int SeenAndPrinted(TPreviewDlg& d) {
    d.show();
    d.pvPaintBox->grab();
    return TPreviewDlg::kPrint;
}

std::string Text(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

}  // namespace

// The sheet, the parts list and a y(t) recorder printed, each by the command a user gives, into
// the PDF that stands in for a printer, and each page looked at where its ink lies: the sheet
// and the chart centred on the printable part of the page, the list's lines one tab in from
// the left and three lines down.
TEST_F(ToolsTest, ThePrintoutsOfTheSheetThePartsListAndARecorderLieOnTheirPage) {
    if (!PrinterSelection::Instance().IsPdf()) GTEST_SKIP() << "a printer is installed";
    WriteFile(Path("VLQ_BIBO/gatter.bib"), GenerateLibraryBytes({"TBTAnd", "TBTOr"}, window->Registry()));
    for (int i = 0; i < 3; ++i) Add(Sheet(), "TBTAnd", QPoint(1000 + 200 * i, 1000));
    TFPGraf recorder;
    recorder.resize(544, 384);
    recorder.show();
    for (int i = 0; i < 100; ++i) recorder.AddSample(0, i * recorder.SampleInterval, 5.0 * (i % 10) / 10);

    // Where the printer lets ink go, in points.
    const QRect printable = PrinterSelection::Instance().Printer().pageLayout().paintRectPoints();
    const struct {
        const char* printout;
        std::function<void(const QString& pdf)> print;
    } printouts[] = {
        {"sheet",
         [&](const QString& pdf) {
             tools->ExecPreview = [&](TPreviewDlg& d) {
                 d.CB_Mitte->setChecked(true);
                 return SeenAndPrinted(d);
             };
             tools->AskPdfFileName = [pdf] { return pdf; };
             tools->PrintSheet(Sheet());
         }},
        {"parts list",
         [&](const QString& pdf) {
             window->Stckliste1Click();
             TSList* list = window->findChild<TSList*>();
             ASSERT_TRUE(list);
             ASSERT_EQ(list->Lines(), QStringList({"Stückliste", "", "3x AND, 2 Eingänge"}))
                 << Text(list->Lines());
             list->AskPdfFileName = [pdf] { return pdf; };
             list->SB_Print->click();
         }},
        {"parts list with typed columns",
         [&](const QString& pdf) {
             TSList* list = window->findChild<TSList*>();
             ASSERT_TRUE(list);
             // A tab after one character and one after seven reach the same column.
             list->SetLines({QStringLiteral("a\tX"), QStringLiteral("abcdefg\tX")});
             list->AskPdfFileName = [pdf] { return pdf; };
             list->SB_Print->click();
         }},
        {"y(t) recorder",
         [&](const QString& pdf) {
             recorder.Graf->ExecPreview = SeenAndPrinted;
             recorder.Graf->AskPdfFileName = [pdf] { return pdf; };
             recorder.Toolbar->SB_Print->click();
         }},
    };
    for (const auto& p : printouts) {
        SCOPED_TRACE(p.printout);
        const QString pdf = Path(QString::fromLatin1(p.printout) + QStringLiteral(".pdf"));
        p.print(pdf);
        EXPECT_EQ(PdfInfoField(pdf, QStringLiteral("Pages")), QStringLiteral("1"));
        const QImage page = PageOf(pdf);
        ASSERT_FALSE(page.isNull());
        const QRect ink = InkBox(page);
        ASSERT_FALSE(ink.isEmpty()) << "a blank page";
        EXPECT_TRUE(printable.adjusted(-1, -1, 1, 1).contains(ink)) << Text(ink) << " on " << Text(printable);
        if (QLatin1String(p.printout) == QLatin1String("parts list with typed columns")) {
            // Each line's last column, "X", ends at the same place on the page.
            QFont font = window->findChild<TSList*>()->Memo->font();
            font.setPixelSize(1200 / 7);
            const QFontMetricsF m(font);
            const double points = 72.0 / 1200;
            const double top = printable.top() + 3 * m.height() * points, height = m.height() * points;
            int ends[2];
            for (int line = 0; line < 2; ++line) {
                const QRect band(0, int(top + line * height) + 1, page.width(), int(height) - 1);
                ends[line] = InkBox(page.copy(band)).right();
                EXPECT_GT(ends[line], ink.left()) << "line " << line << " printed";
            }
            EXPECT_NEAR(ends[0], ends[1], 1) << Text(ink);
        } else if (QLatin1String(p.printout) == QLatin1String("parts list")) {
            // The memo's font at a seventh of an inch: a tab is eight characters, and three
            // empty lines come first. Two lines and the empty one between them.
            QFont font = window->findChild<TSList*>()->Memo->font();
            font.setPixelSize(1200 / 7);
            const QFontMetricsF m(font);
            const double points = 72.0 / 1200;
            const double left = printable.left() + 8 * m.horizontalAdvance(u'x') * points;
            const double top = printable.top() + 3 * m.height() * points;
            EXPECT_NEAR(ink.left(), left, 3) << Text(ink);
            EXPECT_GE(ink.top(), top) << Text(ink);
            EXPECT_LT(ink.top(), top + m.height() * points) << Text(ink);
            EXPECT_LE(ink.bottom(), top + 3 * m.height() * points) << Text(ink);
            EXPECT_GT(ink.bottom(), top + 2 * m.height() * points) << Text(ink);
        } else {
            // "Seitenmitte" centres the objects, or the chart's axis and plot panel: the ink, the
            // scale's figures left of the axis included, lies about the page's middle.
            EXPECT_NEAR(ink.center().x(), printable.center().x(), printable.width() / 30) << Text(ink);
            EXPECT_NEAR(ink.center().y(), printable.center().y(), printable.height() / 30) << Text(ink);
        }
    }
}

TEST_F(ToolsTest, ThePrintPreviewAndTheConfigurationTreeSetTheEditMarkOnlyForAChange) {
    // The mark decides whether a close by signal keeps the project: an edit it misses is lost,
    // a look it counts writes a copy over edits an earlier session kept.
    ScriptedHost dialog;
    SetSharedPropertyDialog(&dialog);
    const auto preview = [this](int result, bool moveZoom) {
        tools->ExecPreview = [=](TPreviewDlg& d) {
            if (moveZoom) d.ZoomScroller->setValue(d.ZoomScroller->value() == 150 ? 120 : 150);
            return result;
        };
        tools->PrintSheet(Sheet());
    };
    const auto tree = [this, &dialog](int result) {
        dialog.Script = [result](PropertyPage&, ScriptedHost&) { return result; };
        tools->ExecTree = [](TObjektliste& t) {
            t.VTree->setCurrentItem(t.VTree->topLevelItem(0));
            t.VTreeDblClick();
            return 1;
        };
        tools->ShowConfigurationTree(Sheet());
    };
    struct Case {
        const char* what;
        std::function<void()> act;
        bool edits;
    };
    const Case cases[] = {
        {"the sheet's preview cancelled after its zoom moved", [&] { preview(TPreviewDlg::kCancel, true); },
         false},
        {"the sheet's preview accepted unchanged", [&] { preview(TPreviewDlg::kOk, false); }, false},
        {"the sheet's preview accepted with its zoom moved", [&] { preview(TPreviewDlg::kOk, true); }, true},
        {"properties confirmed from the configuration tree", [&] { tree(mrOk); }, true},
        {"properties cancelled from the configuration tree", [&] { tree(mrCancel); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window->ResetProject();
        // As an earlier accepted preview left them: a new sheet's size factor is not yet the
        // one its slider gives, which any accepted preview stores.
        Sheet().Print.ZoomFactor = ZoomFactorOf(Sheet().Print.SizePosition);
        Add(Sheet(), "TBTFest");
        ASSERT_FALSE(window->HoldsEdits());
        c.act();
        EXPECT_EQ(window->HoldsEdits(), c.edits);
    }
    SetSharedPropertyDialog(nullptr);
}

// ---------------------------------------------------------------- stand-alone build

TEST(CompilerTest, ProposedFolderAndName) {
    const struct {
        const char *project, *projectFolder, *path, *name;
    } cases[] = {
        {"/p/Motor.prj", "/P/Work/", "/P/Work/compilation_motor/", "motor"},
        {"C:\\P\\Motor.prj", "/p/", "/p/compilation_motor/", "motor"},
        {"", "/p", "/p/compilation_/", "compilation"},
        {"", "", "/app/compilation_/", "compilation"},
    };
    for (const auto& c : cases) {
        const CompileTarget t = SuggestCompileTarget(
            QString::fromLatin1(c.project), QString::fromLatin1(c.projectFolder), QStringLiteral("/app/"));
        EXPECT_EQ(t.Path, QString::fromLatin1(c.path)) << c.project;
        EXPECT_EQ(t.FileName, QString::fromLatin1(c.name)) << c.project;
    }
}

TEST_F(ToolsTest, HeadlessBuildWritesTheRuntimeFolderAndGoesOnAfterAMissingFile) {
    window.reset();
    FakePanel* panel = nullptr;
    AppLinks links = FakeLinks(log, &panel);
    links.Tools.reset();
    Start(QStringLiteral("zenvarit40"), {}, std::move(links));
    tools = std::make_unique<EditorTools>(*window);
    panel->autoSave = true;
    WriteFile(Path("zenvarit40"), QByteArray("\x7f"
                                             "ELF program"));
    WriteFile(Path("SPRACHE.INI"), "[Sprache]\r\nSprache=0\r\n");
    WriteFile(Path("Data/sample.so"), "library");
    auto& found = dynamic_cast<TBTDLL&>(Add(Sheet(), "TBTDLL", {1000, 1000}));
    found.LibraryFileName = QStringLiteral("C:\\Windows\\sample.so");
    auto& missing = dynamic_cast<TBTDLL&>(Add(Sheet(), "TBTDLL", {3000, 1000}));
    missing.LibraryFileName = QStringLiteral("missing.so");
    // Each where the built program finds it under the name its project carries: a relative
    // name keeps its folders, a file of the program's "Data" folder goes into the built
    // program's, and a name climbing out of its folder stays inside under its file part.
    WriteFile(Path("Data/Summe.so"), "sum");
    WriteFile(Path("Data/Produkt.so"), "product");
    WriteFile(Path("Data/up.so"), "up");
    int y = 3000;
    for (const QString& name :
         {QStringLiteral("Data\\Summe.so"), Path("Data/Produkt.so"), QStringLiteral("..\\up.so")}) {
        dynamic_cast<TBTDLL&>(Add(Sheet(), "TBTDLL", {3000, y})).LibraryFileName = name;
        y += 2000;
    }
    // A memory's file only while it is loaded at the start.
    auto& rom = dynamic_cast<TMemory&>(Add(Sheet(), "TBTROM", {5000, 1000}));
    rom.LoadAtStart = true;
    rom.FileName = QStringLiteral("/elsewhere/rom.hex");
    auto& ram = dynamic_cast<TMemory&>(Add(Sheet(), "TBTRAM", {7000, 1000}));
    ram.FileName = QStringLiteral("ram.hex");
    WriteFile(Path("Data/rom.hex"), "00 01");
    // A data file becomes no program, whatever mode it or the file before it had, and a link
    // in its place is replaced, not written through.
    QFile::setPermissions(Path("Data/rom.hex"), QFile::permissions(Path("Data/rom.hex")) | QFile::ExeOwner);
    WriteFile(Path("out/compilation_/rom.hex"), "old");
    QFile::setPermissions(Path("out/compilation_/rom.hex"), QFile::permissions(Path("Data/rom.hex")));
    WriteFile(Path("elsewhere.so"), "elsewhere");
    QFile::link(Path("elsewhere.so"), Path("out/compilation_/sample.so"));
    // So are links at the names of the build's own files and folders: nothing lands where
    // they led.
    WriteFile(Path("elsewhere.mod"), "elsewhere");
    QFile::link(Path("elsewhere.mod"), Path("out/compilation_/comp.mod"));
    WriteFile(Path("elsewhere.set"), "elsewhere");
    QFile::link(Path("elsewhere.set"), Path("out/compilation_/COMP_Default.set"));
    QDir().mkpath(Path("elsewhere"));
    QFile::link(Path("elsewhere"), Path("out/compilation_/Data"));
    WriteFile(Path("elsewhere-settings/HARDWARE.INI"), "[old]\r\nkey=1\r\n");
    QFile::link(Path("elsewhere-settings"), Path("out/compilation_/Settings"));
    // Interfaces loading their vendor's library from the program folder: it is copied once; a
    // library not in the program folder (here the relay card's) is left to the system's search
    // on the machine the application runs on.
    for (const char* cls : {"TUIO88", "THT_USB_REL", "TUIO88", "TRoboInterface"}) {
        auto card = MakeObject<TInterfaceClassStandIn>();
        card->interfaceClass = QString::fromLatin1(cls);
        Sheet().AppendObject(std::move(card));
    }
    WriteFile(Path("libftd2xx.so"), "vendor");
    const QString target = Path("out/compilation_/");

    QStringList status, started, errors;
    tools->ExecCompiler = [&](TCompiler& d) {
        d.ShowError = [&](const QString& text, const QString&) { errors << text; };
        EXPECT_EQ(d.CompilePath->text(), Path("compilation_/"));
        EXPECT_EQ(d.FileEdit->text(), QStringLiteral("compilation"));
        d.CompilePath->setText(target);
        d.FileEdit->setText(QStringLiteral("../Motor"));  // one file inside the folder
        d.AskOverwrite = [](const QString&) { return true; };
        d.StartProgram = [&](const QString& program, const QString& from) {
            started << program << from;
            return true;
        };
        // The built program runs the project without a question: either button asks about one
        // the user did not confirm first, and "Abbrechen" neither builds nor starts.
        runAnswer = false;
        for (QPushButton* button : {d.CompileBtn, d.StartBtn}) {
            const size_t before = asked.size();
            button->click();
            EXPECT_EQ(asked.size(), before + 1) << button->text().toStdString();
            EXPECT_TRUE(d.StatusTexts().isEmpty()) << Text(d.StatusTexts());
            EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral(".._Motor")));
            EXPECT_TRUE(QFileInfo(target + QStringLiteral("comp.mod")).isSymLink());
        }
        EXPECT_TRUE(started.isEmpty());
        // "Ausführen": it builds.
        runAnswer = true;
        d.CompileBtn->click();
        EXPECT_EQ(asked.size(), 3u);
        status = d.StatusTexts();
        // Confirmed, it builds again, replacing the old hardware settings, and starts the
        // program from its folder.
        WriteFile(target + QStringLiteral("Settings/HARDWARE.INI"), "[old]\r\nkey=1\r\n");
        d.StartBtn->click();
        EXPECT_EQ(asked.size(), 3u);
        return 1;
    };
    tools->BuildApplication(Sheet());

    ASSERT_GE(status.size(), 3);
    EXPECT_EQ(status.first(), target + QStringLiteral(" ... OK"));
    EXPECT_EQ(status.mid(1),
              QStringList({".._motor ... OK", "sprache.ini ... OK", "sample.so ... OK",
                           "missing.so ... *** FEHLER ***", "summe.so ... OK", "produkt.so ... OK",
                           "up.so ... OK", "rom.hex ... OK", "libftd2xx.so ... OK", "", "Fertig."}))
        << Text(status);
    EXPECT_EQ(ReadAll(target + "libftd2xx.so"), QByteArray("vendor"));
    const QFileInfo exe(target + QStringLiteral(".._Motor"));
    ASSERT_TRUE(exe.isFile());
    EXPECT_TRUE(exe.isExecutable());
    EXPECT_EQ(ReadAll(exe.filePath()), QByteArray("\x7f"
                                                  "ELF program"));
    EXPECT_TRUE(ReadAll(target + "comp.mod").startsWith(CompModPrefix()));
    EXPECT_EQ(ReadAll(target + "sample.so"), QByteArray("library"));
    EXPECT_EQ(ReadAll(target + "rom.hex"), QByteArray("00 01"));
    EXPECT_FALSE(QFileInfo(target + "rom.hex").isExecutable());
    EXPECT_FALSE(QFileInfo(target + "sample.so").isSymLink());
    EXPECT_EQ(ReadAll(Path("elsewhere.so")), QByteArray("elsewhere"));
    EXPECT_EQ(ReadAll(Path("elsewhere.mod")), QByteArray("elsewhere"));
    EXPECT_EQ(ReadAll(Path("elsewhere.set")), QByteArray("elsewhere"));
    EXPECT_TRUE(QDir(Path("elsewhere")).isEmpty());
    EXPECT_EQ(ReadAll(Path("elsewhere-settings/HARDWARE.INI")), QByteArray("[old]\r\nkey=1\r\n"));
    EXPECT_EQ(QDir(Path("elsewhere-settings")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList{"HARDWARE.INI"});
    for (const char* own : {"comp.mod", "COMP_Default.set", "Data", "Settings"})
        EXPECT_FALSE(QFileInfo(target + own).isSymLink()) << own;
    const QByteArray hardware = ReadAll(target + "Settings/HARDWARE.INI");
    EXPECT_FALSE(hardware.contains("[old]"));
    EXPECT_TRUE(hardware.contains("Basisadresse=0378"));
    EXPECT_EQ(ReadAll(target + "Data/Summe.so"), QByteArray("sum"));
    EXPECT_EQ(ReadAll(target + "Data/Produkt.so"), QByteArray("product"));
    EXPECT_EQ(ReadAll(target + "up.so"), QByteArray("up"));
    EXPECT_EQ(QDir(target + "Data").entryList(QDir::Files), QStringList({"Produkt.so", "Summe.so"}));
    EXPECT_FALSE(QFileInfo::exists(target + "Summe.so"));
    EXPECT_TRUE(ReadAll(target + "COMP_Default.set").contains("Saved=1"));
    EXPECT_TRUE(log.calls.contains("panel run mode 1"));
    EXPECT_EQ(started, QStringList({target + ".._Motor", target}));
    // Each build names the file it could not copy, and why.
    const QString missingText = QStringLiteral("Die Datei \"%1\" wurde nicht kopiert: %2")
                                    .arg(Path("Data/missing.so"), FileErrorText(ENOENT));
    EXPECT_EQ(errors, QStringList({missingText, missingText})) << Text(errors);
    // The project keeps its name.
    EXPECT_EQ(window->CurrentFileName(), QString());
}

TEST_F(ToolsTest, BuildStopsWhenTheFolderIsRefusedOrCannotBeMade) {
    TCompiler dialog;
    QStringList errors;
    dialog.ShowError = [&](const QString& text, const QString&) { errors << text; };
    dialog.AskOverwrite = [](const QString&) { return false; };
    bool built = false;
    dialog.Source = [&] {
        RuntimeBuildSource source;
        source.CompModBytes = [&] {
            built = true;
            return QByteArray("project");
        };
        return source;
    };
    dialog.CompilePath->setText(folder.path());
    dialog.CompileProject();
    EXPECT_EQ(dialog.StatusTexts(), QStringList({folder.path() + " ... *** NICHT ERSTELLT ***"}));
    EXPECT_TRUE(errors.isEmpty());

    WriteFile(Path("file"), "x");
    dialog.CompilePath->setText(Path("file/sub/"));
    dialog.CompileProject();
    EXPECT_EQ(dialog.StatusTexts(), QStringList({Path("file/sub/") + " ... *** NICHT ERSTELLT ***"}));
    EXPECT_EQ(errors, QStringList({"Zielverzeichnis konnte nicht angelegt werden."}));
    EXPECT_FALSE(built);
}

TEST_F(ToolsTest, ABuildWritesNothingThroughALinkAtOrInItsTarget) {
    WriteFile(Path("zenvarit40"), "program");
    WriteFile(Path("P/sub/rom.hex"), "rom");
    QDir().mkpath(Path("outside"));
    QDir().mkpath(Path("P/existing"));
    // Typed through a link to the project's folder: the folder the build writes into is named.
    QFile::link(Path("P"), Path("via"));
    const struct {
        const char* what;
        const char* link;    // made before the build, leading to "outside"
        const char* target;  // typed
        const char* asked;   // the folder the overwrite question names; null: not asked
        const char* named;   // the link the message names; null: it builds
    } cases[] = {
        {"the target is a link", "P/compilation_p", "P/compilation_p/", nullptr, "P/compilation_p"},
        {"a link on the way to a data file", "P/existing/sub", "P/existing/", "P/existing", "P/existing/sub"},
        {"typed through a link above the target", nullptr, "via/existing/", "P/existing", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(Path("P/existing")).removeRecursively();
        QDir().mkpath(Path("P/existing"));
        QFile::remove(Path("P/compilation_p"));
        if (c.link) {
            ASSERT_TRUE(QFile::link(Path("outside"), Path(c.link)));
        }
        QDir::setCurrent(Path("P"));
        TCompiler dialog;
        QStringList errors, questions;
        dialog.ShowError = [&](const QString& text, const QString&) { errors << text; };
        dialog.AskOverwrite = [&](const QString& text) {
            questions << text;
            return true;
        };
        dialog.Source = [&] {
            RuntimeBuildSource source;
            source.ExecutablePath = Path("zenvarit40");
            source.ProjectFolder = Path("P/");
            source.CompModBytes = [] { return QByteArray("project"); };
            source.DataFiles = {QStringLiteral("sub/rom.hex")};
            return source;
        };
        const QString target = Path(QString::fromLatin1(c.target));
        dialog.CompilePath->setText(target);
        dialog.FileEdit->setText(QStringLiteral("p"));
        dialog.CompileProject();
        if (c.asked) {
            ASSERT_EQ(questions.size(), 1);
            EXPECT_TRUE(questions[0].startsWith(Path(QString::fromLatin1(c.asked)) + u'\r'))
                << questions[0].toStdString();
        } else {
            EXPECT_TRUE(questions.isEmpty()) << Text(questions);
        }
        EXPECT_TRUE(QDir(Path("outside")).isEmpty()) << Text(QDir(Path("outside")).entryList());
        if (c.named) {
            ASSERT_EQ(errors.size(), 1) << Text(errors);
            EXPECT_TRUE(errors[0].contains(u'"' + Path(QString::fromLatin1(c.named)) + u'"'))
                << errors[0].toStdString();
            EXPECT_TRUE(errors[0].contains(u'"' + Path("outside") + u'"')) << errors[0].toStdString();
            EXPECT_EQ(dialog.StatusTexts(), QStringList{target + " ... *** NICHT ERSTELLT ***"});
            EXPECT_FALSE(QFileInfo::exists(Path("P/existing/p")));
        } else {
            EXPECT_TRUE(errors.isEmpty()) << Text(errors);
            EXPECT_EQ(ReadAll(Path("P/existing/sub/rom.hex")), QByteArray("rom"));
            EXPECT_EQ(ReadAll(Path("P/existing/comp.mod")), QByteArray("project"));
        }
    }
}

TEST_F(ToolsTest, ADataFileOutsideTheProjectTooLargeOrNoFileIsRefusedAndNamed) {
    WriteFile(Path("zenvarit40"), "program");
    WriteFile(Path("outside/id_rsa"), "secret key");
    WriteFile(Path("P2/data.bin"), "beside");
    WriteFile(Path("P/real.txt"), "inside");
    WriteFile(Path("Data/own.bin"), "own");
    ASSERT_TRUE(QFile::link(Path("outside/id_rsa"), Path("P/secret.txt")));
    ASSERT_TRUE(QFile::link(Path("P/real.txt"), Path("P/alias.txt")));
    QDir().mkpath(Path("P/lnk"));
    QDir().mkpath(Path("P/sub"));
    WriteFile(Path("P/sub2/deep.bin"), "deep");
    ASSERT_TRUE(QFile::link(Path("outside"), Path("P/lnk/out")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(Path("P/fifo")).constData(), 0600), 0);
    // Larger than one piece of a copy, with no run of equal bytes.
    QByteArray pieces;
    for (int i = 0; pieces.size() < (5 << 19) + 3; ++i) pieces += QByteArray::number(i) + ',';
    WriteFile(Path("P/pieces.bin"), pieces);
    // Sparse: as large as they say, without taking the disk.
    WriteFile(Path("P/over.bin"), "");
    ASSERT_TRUE(QFile::resize(Path("P/over.bin"), kMaxBuildDataFileBytes + 1));
    WriteFile(Path("P/huge.bin"), "");
    ASSERT_TRUE(QFile::resize(Path("P/huge.bin"), qint64(100) << 30));
    // The project's folder is the working folder, as after opening it. Names beginning with
    // "~/" lie in the test's folder.
    ProjectFolder = Path("P/");
    const auto name = [this](const char* text) {
        const QString s = QString::fromUtf8(text);
        return s.startsWith(QStringLiteral("~/")) ? Path(s.mid(2)) : s;
    };
    const struct {
        std::vector<const char*> stored;    // the names components give, one file
        QByteArray copied;                  // null: refused
        std::vector<const char*> mentions;  // what the message says beside the first name
        const char* named = nullptr;        // the name it gives, when not the first stored
    } cases[] = {
        {{"pieces.bin"}, pieces, {}},               // more than one piece of a copy
        {{"alias.txt"}, "inside", {}},              // a link inside the project's folder
        {{"sub\\..\\sub2\\deep.bin"}, "deep", {}},  // ".." that stays inside
        {{"~/Data/own.bin"}, "own", {}},            // the program's data folder is the project's too
        // Named four times, in several spellings of its place: copied once.
        {{"real.txt", "real.txt", "~/P/real.txt", "REAL.TXT"}, "inside", {}},
        {{"secret.txt"}, {}, {"über einen Link", "~/outside/id_rsa"}},      // a link out of it
        {{"lnk/out/id_rsa"}, {}, {"über einen Link", "~/outside/id_rsa"}},  // a folder linked out of it
        {{"~/outside/id_rsa"}, {}, {"außerhalb des Projektordners", "~/outside/id_rsa"}},  // named whole
        // A folder beside the project's whose name begins with the project folder's name.
        {{"~/P2/data.bin"}, {}, {"außerhalb des Projektordners", "~/P2/data.bin"}},
        {{"..\\outside\\id_rsa"},
         {},
         {"außerhalb des Projektordners", "~/outside/id_rsa"},
         "~/P/../outside/id_rsa"},
        {{"over.bin"}, {}, {" 2049 MiB"}},  // one byte over the bound
        {{"huge.bin"}, {}, {" 102400 MiB"}},
        {{"fifo"}, {}, {"keine gewöhnliche Datei"}, "~/P/fifo"},
        {{"/dev/null"}, {}, {"keine gewöhnliche Datei"}},
        {{"missing.bin"}, {}, {"existiert nicht"}, "~/Data/missing.bin"},
    };
    QDir::setCurrent(Path("P"));
    for (const auto& c : cases) {
        const QString first = name(c.stored.front());
        SCOPED_TRACE(first.toStdString());
        QDir(Path("out")).removeRecursively();
        QDir().mkpath(Path("out"));
        RuntimeBuildSource source;
        source.ExecutablePath = Path("zenvarit40");
        source.AppFolder = Path("");
        source.ProjectFolder = Path("P/");
        source.CompModBytes = [] { return QByteArray("project"); };
        for (const char* stored : c.stored) source.DataFiles << name(stored);
        QStringList lines;
        RuntimeBuild build(lines);
        EXPECT_TRUE(build.Build(source, Path("out/"), QStringLiteral("p")));
        const QString line = FilePart(first).toLower() + QStringLiteral(" ... ");
        EXPECT_EQ(lines.filter(line).size(), 1) << Text(lines);
        EXPECT_TRUE(lines.contains(line + (c.copied.isNull() ? "*** FEHLER ***" : "OK"))) << Text(lines);
        // Every file the build put into its folder, its own aside.
        QStringList copied;
        for (QDirIterator it(Path("out"), QDir::Files | QDir::System | QDir::Hidden,
                             QDirIterator::Subdirectories);
             it.hasNext();) {
            const QString file = it.next().mid(Path("out/").size());
            if (file != "p" && file != "comp.mod" && file != "Settings/HARDWARE.INI") copied << file;
        }
        if (!c.copied.isNull()) {
            // Each row is judged on its own: a failed one does not hide those after it.
            EXPECT_EQ(copied.size(), 1) << Text(copied);
            if (copied.size() != 1) continue;
            EXPECT_EQ(ReadAll(Path("out/") + copied[0]), c.copied);
            EXPECT_TRUE(build.Refusals().isEmpty()) << Text(build.Refusals());
            continue;
        }
        EXPECT_TRUE(copied.isEmpty()) << Text(copied);
        EXPECT_EQ(build.Refusals().size(), 1) << Text(build.Refusals());
        if (build.Refusals().size() != 1) continue;
        const QString text = build.Refusals()[0];
        EXPECT_TRUE(text.contains(u'"' + (c.named ? name(c.named) : first) + u'"')) << text.toStdString();
        for (const char* mention : c.mentions)
            EXPECT_TRUE(text.contains(name(mention))) << text.toStdString();
    }
    // The reasons are told in the language in use.
    const struct {
        const char* stored;
        const char* texts[3];
    } told[] = {
        {"huge.bin", {"102400 MiB groß", "102400 MiB large", "102400 Mio"}},
        {"~/outside/id_rsa",
         {"außerhalb des Projektordners", "outside the project's folder", "hors du dossier du projet"}},
        {"fifo",
         {"nicht kopiert: Der Name bezeichnet keine gewöhnliche Datei.",
          "not copied: The name is not an ordinary file.", "pas été copié : Le nom ne désigne pas"}},
    };
    for (const auto& t : told)
        for (int language : {0, 1, 2}) {
            LanguageIndex = uint8_t(language);
            RuntimeBuildSource source;
            source.ExecutablePath = Path("zenvarit40");
            source.ProjectFolder = Path("P/");
            source.DataFiles = {name(t.stored)};
            QStringList lines;
            RuntimeBuild build(lines);
            build.Build(source, Path("out/"), QStringLiteral("p"));
            ASSERT_EQ(build.Refusals().size(), 1) << language;
            EXPECT_TRUE(build.Refusals()[0].contains(QString::fromUtf8(t.texts[language])))
                << build.Refusals()[0].toStdString();
        }
    LanguageIndex = 0;
}

TEST_F(ToolsTest, ASecondBuildKeepsWhatTheBuiltProgramsRunsKeptInTheSideFile) {
    // The panel's settings are written anew at every build; the states the built program's
    // runs kept in the same file stay.
    WriteFile(Path("zenvarit40"), "program");
    QDir().mkpath(Path("out"));
    QString speed = QStringLiteral("1");
    RuntimeBuildSource source;
    source.ExecutablePath = Path("zenvarit40");
    source.AppFolder = Path("");
    source.CompModBytes = [] { return QByteArray("project"); };
    source.AutoSave = true;
    source.WriteDefaultSettings = [&speed](IniFile& side) {
        side.WriteString(QStringLiteral("Panel"), QStringLiteral("Speed"), speed);
    };
    QStringList lines;
    RuntimeBuild build(lines);
    ASSERT_TRUE(build.Build(source, Path("out/"), QStringLiteral("p")));
    const QString side = Path("out/COMP_Default.set");
    ASSERT_TRUE(ReadAll(side).contains("Speed=1")) << ReadAll(side).toStdString();
    WriteFile(side, ReadAll(side) + "[CNT1]\r\nCount=17\r\n");
    speed = QStringLiteral("2");
    ASSERT_TRUE(build.Build(source, Path("out/"), QStringLiteral("p")));
    const std::unique_ptr<IniFile> kept = IniFile::FromContents(ReadAll(side));
    EXPECT_EQ(kept->ReadString(QStringLiteral("Panel"), QStringLiteral("Speed"), QString()), "2");
    EXPECT_EQ(kept->ReadString(QStringLiteral("CNT1"), QStringLiteral("Count"), QString()), "17")
        << ReadAll(side).toStdString();
}

TEST(BuildNameClash, ADataFileNeverTakesTheNameOfAFileTheBuildWritesItself) {
    RuntimeBuildSource source;
    source.AppFolder = QStringLiteral("/prog/");
    source.LibraryFiles = {QStringLiteral("libftd2xx.so")};
    const struct {
        const char* stored;
        bool window;  // the front panel's help or icon file
        const char* own;
    } cases[] = {
        {"/home/u/P/speicher", false, "speicher"},
        {"C:\\P\\SPEICHER", false, "speicher"},
        {"comp.mod", false, "comp.mod"},
        {"Sprache.ini", false, "SPRACHE.INI"},
        {"comp_default.SET", false, "COMP_Default.set"},
        {"LIBFTD2XX.SO", false, "libftd2xx.so"},
        {"Settings\\HARDWARE.INI", false, "Settings/HARDWARE.INI"},
        {"settings/SerialPorts.ini", false, "settings/SerialPorts.ini"},
        {"/home/u/P/Comp.Mod", true, "comp.mod"},
        // Elsewhere in the folder, or another name: no clash.
        {"/prog/Data/speicher", false, nullptr},
        {"sub/comp.mod", false, nullptr},
        {"speicher.hex", false, nullptr},
        {"/home/u/P/speicher2", true, nullptr},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        RuntimeBuildSource s = source;
        QString stored = QString::fromLatin1(c.stored);
        if (c.window) {
            // A window file is copied only when it exists.
            stored = dir.filePath(FilePart(stored));
            WriteFile(stored, "x");
            s.WindowFiles = {stored};
        } else {
            s.DataFiles = {QStringLiteral("/prog/Data/other.bin"), stored};
        }
        const std::optional<BuildNameClash> clash = FindBuildNameClash(s, QStringLiteral("speicher"));
        ASSERT_EQ(clash.has_value(), c.own != nullptr) << c.stored;
        if (!clash) continue;
        EXPECT_EQ(clash->DataFile, stored);
        EXPECT_EQ(clash->OwnFile, QString::fromLatin1(c.own));
    }
}

// The program has no extension on Linux: named like a file or folder the build writes itself,
// it would be written over by that file (a build that "succeeds" and holds no program), or over
// it. Such a name is refused before anything is made, and the message says which name.
TEST(BuildNameClash, TheProgramIsNeverNamedLikeAFileOrFolderTheBuildWrites) {
    RuntimeBuildSource source;
    source.AppFolder = QStringLiteral("/prog/");
    source.LibraryFiles = {QStringLiteral("libftd2xx.so")};
    source.DataFiles = {QStringLiteral("/prog/Data/other.bin")};
    const struct {
        const char* program;
        const char* own;
    } cases[] = {
        {"comp.mod", "comp.mod"},         {"COMP.MOD", "comp.mod"}, {"comp_default.set", "COMP_Default.set"},
        {"sprache.ini", "SPRACHE.INI"},   {"Settings", "Settings"}, {"data", "Data"},
        {"LIBFTD2XX.SO", "libftd2xx.so"}, {"motor", nullptr},       {"comp", nullptr},
        {"comp.mod2", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        const std::optional<BuildNameClash> clash = FindBuildNameClash(source, QLatin1String(c.program));
        ASSERT_EQ(clash.has_value(), c.own != nullptr);
        if (!clash) continue;
        EXPECT_TRUE(clash->DataFile.isEmpty());
        EXPECT_EQ(clash->OwnFile, QLatin1String(c.own));
        const QString text = BuildNameClashText(*clash, QStringLiteral("/out/"));
        EXPECT_TRUE(text.contains(QStringLiteral("\"/out/") + QLatin1String(c.own) + u'"'))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Es wurde nichts erstellt."))) << text.toStdString();
    }
}

TEST_F(ToolsTest, ABuildWhoseDataFileIsNamedLikeTheProgramStopsAndStartsNothing) {
    window.reset();
    AppLinks links = FakeLinks(log);
    links.Tools.reset();
    Start(QStringLiteral("zenvarit40"), {}, std::move(links));
    tools = std::make_unique<EditorTools>(*window);
    WriteFile(Path("zenvarit40"), QByteArray("\x7f"
                                             "ELF program"));
    // The ROM's file, renamed like the program built from "Speicher.prj", is a script.
    WriteFile(Path("P/speicher"), "#!/bin/sh\ntouch ran.marker\n");
    QFile::setPermissions(Path("P/speicher"), QFile::permissions(Path("P/speicher")) | QFile::ExeOwner);
    auto& rom = dynamic_cast<TMemory&>(Add(Sheet(), "TBTROM", {5000, 1000}));
    rom.LoadAtStart = true;
    rom.FileName = Path("P/speicher");
    ASSERT_TRUE(window->SaveProject(Path("P/Speicher.prj")));
    ProjectFolder = Path("P/");
    const QString target = Path("P/compilation_speicher/");

    for (int language : {0, 1, 2}) {
        LanguageIndex = uint8_t(language);
        QStringList errors, captions, status, started;
        runAnswer = true;
        tools->ExecCompiler = [&](TCompiler& d) {
            EXPECT_EQ(d.CompilePath->text(), target);
            EXPECT_EQ(d.FileEdit->text(), QStringLiteral("speicher"));
            d.ShowError = [&](const QString& text, const QString& caption) {
                errors << text;
                captions << caption;
            };
            d.StartProgram = [&](const QString& program, const QString&) {
                started << program;
                return true;
            };
            d.StartBtn->click();
            status = d.StatusTexts();
            return 1;
        };
        tools->BuildApplication(Sheet());
        ASSERT_EQ(errors.size(), 1) << language;
        EXPECT_TRUE(errors[0].contains(QStringLiteral("\"") + Path("P/speicher") + u'"'))
            << errors[0].toStdString();
        EXPECT_TRUE(errors[0].contains(QStringLiteral("\"") + target + QStringLiteral("speicher\"")))
            << errors[0].toStdString();
        EXPECT_EQ(captions,
                  QStringList{language == 2 ? QStringLiteral("Compilateur") : QStringLiteral("Compiler")});
        EXPECT_EQ(status, QStringList{target + tr3(" ... *** NICHT ERSTELLT ***", " ... *** NOT CREATED ***",
                                                   " ... *** NON CREE ***")});
        EXPECT_TRUE(started.isEmpty());
    }
    LanguageIndex = 0;
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_EQ(ReadAll(Path("P/speicher")), QByteArray("#!/bin/sh\ntouch ran.marker\n"));
}

// A program named like the project's file of the build: the build says so and makes nothing,
// where it reported success with the program overwritten by the project.
TEST_F(ToolsTest, AProgramNamedLikeTheBuildsProjectFileIsRefusedBeforeAnythingIsMade) {
    TCompiler dialog;
    dialog.AskOverwrite = [](const QString&) { return true; };
    WriteFile(Path("zenvarit40"), QByteArray("\x7f"
                                             "ELF program"));
    QStringList errors, started;
    dialog.ShowError = [&](const QString& text, const QString&) { errors << text; };
    dialog.StartProgram = [&](const QString& program, const QString&) {
        started << program;
        return true;
    };
    dialog.Source = [&] {
        RuntimeBuildSource source;
        source.ExecutablePath = Path("zenvarit40");
        source.AppFolder = folder.path() + u'/';
        source.CompModBytes = [] { return QByteArray("project"); };
        return source;
    };
    const QString target = Path("out/");
    dialog.CompilePath->setText(target);
    dialog.FileEdit->setText(QStringLiteral("Comp.Mod"));
    dialog.CompileAndStart();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("\"") + target + QStringLiteral("comp.mod\"")))
        << errors[0].toStdString();
    EXPECT_EQ(dialog.StatusTexts(), QStringList{target + QStringLiteral(" ... *** NICHT ERSTELLT ***")});
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_TRUE(started.isEmpty());
}

TEST_F(ToolsTest, CompileAndRunStartsOnlyTheProgramTheBuildWrote) {
    TCompiler dialog;
    dialog.AskOverwrite = [](const QString&) { return true; };
    WriteFile(Path("zenvarit40"), QByteArray("\x7f"
                                             "ELF program"));
    QStringList started;
    dialog.StartProgram = [&](const QString& program, const QString&) {
        started << program;
        return true;
    };
    const QString target = Path("out/");
    dialog.CompilePath->setText(target);
    dialog.FileEdit->setText(QStringLiteral("motor"));
    const struct {
        const char* what;
        bool projectWritten;
        bool programReplaced;
        bool starts;
    } cases[] = {
        {"a whole build", true, false, true},
        {"comp.mod not written", false, false, false},
        // Something put another file in the program's place while the build went on.
        {"the program replaced", true, true, false},
    };
    for (const auto& c : cases) {
        started.clear();
        // A folder in its place keeps "comp.mod" from being written.
        QFile::remove(target + "comp.mod");
        QDir(target + "comp.mod").removeRecursively();
        if (!c.projectWritten) {
            ASSERT_TRUE(QDir().mkpath(target + "comp.mod"));
        }
        dialog.Source = [&] {
            RuntimeBuildSource source;
            source.ExecutablePath = Path("zenvarit40");
            source.AppFolder = folder.path() + u'/';
            source.CompModBytes = [] { return QByteArray("project"); };
            source.CompModWritten = [&](const QString&) {
                if (!c.programReplaced) return;
                WriteFile(target + "other", "#!/bin/sh\n");
                QFile::remove(target + "motor");
                QFile::rename(target + "other", target + "motor");
            };
            return source;
        };
        dialog.CompileAndStart();
        EXPECT_EQ(started, c.starts ? QStringList{target + "motor"} : QStringList()) << c.what;
    }
}

TEST_F(ToolsTest, ALongCopyShowsItsProgressBesideTheWindowAndACancelLeavesNoHalfCopiedFile) {
    WriteFile(Path("zenvarit40"), QByteArray("\x7f"
                                             "ELF program"));
    // Five pieces of a copy; an older copy lies in the target.
    WriteFile(Path("P/big.bin"), QByteArray(5 << 20, 'b'));
    const QString target = Path("P/compilation_p/");
    QStringList recent;
    const auto buildBigFile = [&](TCompiler& dialog) {
        dialog.AskOverwrite = [](const QString&) { return true; };
        dialog.Source = [&] {
            RuntimeBuildSource source;
            source.ExecutablePath = Path("zenvarit40");
            source.ProjectFolder = Path("P/");
            source.CompModBytes = [] { return QByteArray("project"); };
            source.CompModWritten = [&](const QString& path) { recent << path; };
            source.DataFiles = {Path("P/big.bin")};
            return source;
        };
        dialog.CompilePath->setText(target);
        dialog.FileEdit->setText(QStringLiteral("p"));
    };
    const struct {
        const char* what;
        std::function<void(TCompiler&)> cancel;
        bool bySignal;
    } cases[] = {
        {"the cancel button", [](TCompiler& d) { d.CancelBtn->click(); }, false},
        {"Escape", [](TCompiler& d) { d.reject(); }, false},
        {"a close by signal", [](TCompiler&) { BeginClosingBySignal(); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(target).removeRecursively();
        WriteFile(target + "big.bin", "older copy");
        // An earlier build's project and port settings: beside the new program they would run.
        WriteFile(target + "comp.mod", "earlier project");
        WriteFile(target + "Settings/HARDWARE.INI", "[1.HW1]\r\nName=earlier\r\n");
        recent.clear();
        TCompiler dialog;
        QStringList errors, started;
        dialog.ShowError = [&](const QString& text, const QString&) { errors << text; };
        dialog.StartProgram = [&](const QString& program, const QString&) {
            started << program;
            return true;
        };
        buildBigFile(dialog);
        // The copy waits after its first piece until the test lets it go on.
        std::atomic<bool> goOn{false};
        std::atomic<int> pieces{0};
        dialog.OnCopyPiece = [&](qint64 copied) {
            // The program's copy is one short piece.
            if (copied < (1 << 20)) return;
            ++pieces;
            for (int i = 0; i < 2000 && !goOn; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        };
        // What the dialog shows while the copy waits: the window's own timers run meanwhile.
        int ticks = 0, shownProgress = -1;
        bool controlsLocked = false;
        QString cancelText;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (pieces == 0 || goOn) return;
            if (++ticks < 3 || dialog.CopyProgress->value() == 0) return;
            shownProgress = dialog.CopyProgress->value();
            controlsLocked = !dialog.CompileBtn->isEnabled() && !dialog.StartBtn->isEnabled() &&
                             !dialog.CompilePath->isEnabled() && !dialog.CopyProgress->isHidden();
            cancelText = dialog.CancelBtn->text();
            c.cancel(dialog);
            goOn = true;
        });
        watch.start(20);
        dialog.CompileAndStart();
        watch.stop();
        EndClosingBySignal();

        EXPECT_EQ(shownProgress, 200);  // one piece of five
        EXPECT_TRUE(controlsLocked);
        EXPECT_EQ(cancelText, QStringLiteral("&Abbrechen"));
        EXPECT_EQ(pieces, 1);
        // Cut short: no half-copied file, the older copy as it was, nothing after it written,
        // no project that would run (neither the new one nor the earlier build's beside the
        // new program), nothing on the recent list, and nothing started.
        EXPECT_TRUE(ReadAll(target + "big.bin") == "older copy");
        EXPECT_EQ(QDir(target).entryList(QDir::Files | QDir::Hidden | QDir::System),
                  QStringList({"big.bin", "p"}))
            << Text(QDir(target).entryList(QDir::Files | QDir::Hidden | QDir::System));
        EXPECT_EQ(ReadAll(target + "Settings/HARDWARE.INI"), QByteArray("[1.HW1]\r\nName=earlier\r\n"));
        EXPECT_TRUE(recent.isEmpty()) << Text(recent);
        EXPECT_TRUE(started.isEmpty());
        const QStringList lines = dialog.StatusTexts();
        ASSERT_GE(lines.size(), 3);
        EXPECT_EQ(lines.mid(lines.size() - 3),
                  QStringList({"big.bin ... *** ABGEBROCHEN ***", "", "Abgebrochen."}))
            << Text(lines);
        EXPECT_TRUE(errors.isEmpty()) << Text(errors);
        EXPECT_EQ(dialog.CancelBtn->text(), QStringLiteral("&Schliessen"));
        EXPECT_TRUE(dialog.CompileBtn->isEnabled());
        EXPECT_TRUE(dialog.CopyProgress->isHidden());
    }
    // Let go, the same copy goes through to its end.
    TCompiler dialog;
    buildBigFile(dialog);
    dialog.CompileProject();
    EXPECT_EQ(ReadAll(target + "big.bin"), QByteArray(5 << 20, 'b'));
    EXPECT_EQ(dialog.StatusTexts().last(), QStringLiteral("Fertig."));
    EXPECT_EQ(ReadAll(target + "comp.mod"), QByteArray("project"));
    EXPECT_EQ(recent, QStringList({target + "comp.mod"}));
}

// ---------------------------------------------------------------- supported hardware

TEST_F(ToolsTest, HardwareViewerIsLookedForOnlyInTheProgramFolder) {
    QStringList messages;
    tools->ShowMessage = [&](const QString& text) { messages << text; };
    // A library beside the working folder (where an opened project lies) is never loaded.
    WriteFile(QDir::currentPath() + "/DLL_Norvald.so", "not a library");
    tools->ShowSupportedHardware();
    QFile::remove(QDir::currentPath() + "/DLL_Norvald.so");
    EXPECT_EQ(messages.size(), 1);
    EXPECT_TRUE(EditorTools::HardwareViewerPath().startsWith(folder.path()));
}

// ---------------------------------------------------------------- links

TEST_F(ToolsTest, AGivenLinkKeepsItsToolsAndTheEditorFillsInTheRest) {
    struct HardwareOnly : EditorToolsLink {
        QStringList* calls = nullptr;
        void ShowHardwareConnections(TPlatine&) override { *calls << "hardware"; }
        void PrintSheet(TPlatine&) override { *calls << "given print"; }
        void SetPartsListHints(bool on) override { *calls << QStringLiteral("hints %1").arg(on); }
        bool Provides(LinkedTool tool) const override { return tool == LinkedTool::HardwareConnections; }
    };
    QStringList calls;
    auto given = std::make_unique<HardwareOnly>();
    given->calls = &calls;
    EditorTools combined(*window, std::move(given));
    for (LinkedTool tool :
         {LinkedTool::PrintSheet, LinkedTool::PartsList, LinkedTool::ConfigurationTree,
          LinkedTool::HardwareConnections, LinkedTool::BuildApplication, LinkedTool::SupportedHardware})
        EXPECT_TRUE(combined.Provides(tool)) << int(tool);
    EXPECT_FALSE(combined.Provides(LinkedTool::ManufacturerInfo));
    EXPECT_FALSE(EditorTools(*window).Provides(LinkedTool::HardwareConnections));

    combined.ShowHardwareConnections(Sheet());
    int previews = 0;
    combined.ExecPreview = [&](TPreviewDlg&) {
        ++previews;
        return int(TPreviewDlg::kCancel);
    };
    Add(Sheet(), "TBTAnd");
    combined.PrintSheet(Sheet());
    combined.SetPartsListHints(false);
    EXPECT_EQ(calls, QStringList({"hardware", "hints 0"}));
    EXPECT_EQ(previews, 1);

    // The front panel's request while running: the components start again after the dialog.
    RunProbe& probe = AddRunProbe(Sheet());
    Sheet().PrepareSimulation();
    SimRunning = true;
    probe.Count = 5;
    combined.ShowHardwareConnections(Sheet());
    EXPECT_EQ(probe.Count, 0);
    probe.Count = 5;
    combined.ExecTree = [](TObjektliste&) { return 1; };
    combined.ShowConfigurationTree(Sheet());
    EXPECT_EQ(probe.Count, 0);
    SimRunning = false;
    probe.Count = 5;
    combined.ShowHardwareConnections(Sheet());
    EXPECT_EQ(probe.Count, 5);
}
