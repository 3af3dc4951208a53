// The pen plotter: pixels of its picture driven through the component, fading, the range labels,
// the element record, the exported pictures, printing, the dialog, menu and hotkeys.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "core/print/PreviewDlg.h"
#include "core/print/PrinterSelection.h"
#include "core/services/props/PageHost.h"
#include "core/services/Language.h"
#include "core/services/TimeTexts.h"
#include "core/services/props/ScriptedHost.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/Hotkey.h"
#include "frontpanel/JpegDecoder.h"
#include "instruments/Stiftplotter.h"
#include "platform/AppPaths.h"
#include "platform/FileIO.h"
#include "support/ComponentBench.h"
#include "support/PdfInfo.h"

namespace {

// A plot of 200 × 200 pixels inside the element's bevel of 1.
constexpr int kSide = 200;

QByteArray Hex(const char* text) {
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

QRgb Px(const TStiftplotter& e, int x, int y) {
    return e.Bitmap.pixel(x, y) & 0xFFFFFF;
}

class Stiftplotter : public ::testing::Test {
protected:
    using I = TBTStiftplotter;

    void SetUp() override {
        savedAppFolder = AppFolder;
        AppFolder = WithTrailingSeparator(folder.path());
        SystemFormats f = SystemFormats::FromLocale(QLocale(QLocale::German, QLocale::Germany));
        f.shortDateFormat = QStringLiteral("dd.MM.yyyy");
        f.longTimeFormat = QStringLiteral("HH:mm:ss");
        SetSystemFormats(f);
        bench.Time().SetWall(QDateTime(QDate(2026, 12, 12), QTime(10, 45, 30)));
        e = std::make_unique<TStiftplotter>();
        e->resize(kSide + 2, kSide + 2);
        e->show();
        c().SetFrontElement(e.get());
        // Grid and labels off, so that lines meet only the background.
        e->GridKind = TStiftplotter::gkNone;
        e->CenterLineX = e->CenterLineY = false;
        e->LabelTop = e->LabelBottom = e->LabelLeft = e->LabelRight = false;
        bench.Start();
    }
    void TearDown() override {
        c().SetFrontElement(nullptr);
        e.reset();
        AppFolder = savedAppFolder;
        SetSystemFormats(SystemFormats::FromLocale(QLocale::system()));
    }

    TBTStiftplotter& c() { return bench.As<TBTStiftplotter>(); }
    // One step with the pen at (x, y).
    void PenAt(Extended x, Extended y) {
        bench.Set(I::kX, x);
        bench.Set(I::kY, y);
        bench.Step();
    }
    // The pen down, black, `width` pixels wide, fading off.
    void BlackPen(int width = 1) {
        bench.Level(I::kDU, ComponentBench::H);
        bench.Set(I::kPW, width);
        for (int i : {I::kR, I::kG, I::kB, I::kFAD}) bench.Set(i, 0);
    }

    ComponentBench bench{QStringLiteral("TBTStiftplotter")};
    QTemporaryDir folder;
    QString savedAppFolder;
    std::unique_ptr<TStiftplotter> e;
};

}  // namespace

TEST_F(Stiftplotter, TheComponentHasItsPinsAndTheElementItsDefaults) {
    QStringList names;
    for (const TBauteilPin& p : c().Inputs) names << p.Name();
    EXPECT_EQ(names, QStringList({"X", "Y", "OX", "OY", "RX", "RY", "D/U", "PW", "R", "G", "B", "FAD", "CRS",
                                  "|RST"}));
    EXPECT_TRUE(c().Outputs.empty());
    EXPECT_EQ(c().DesignatorPrefix.str(), QStringLiteral("PLOT"));
    EXPECT_EQ(c().FrontClassName.str(), QStringLiteral("TStiftplotter"));
    EXPECT_TRUE(c().TickFlag);
    {
        LanguageScope english(1);
        EXPECT_EQ(c().GetDefaultCaption(), QStringLiteral("Pen plotter"));
        EXPECT_EQ(TStiftplotter().Hint, QStringLiteral("Pen plotter"));
    }
    TStiftplotter fresh;
    EXPECT_EQ(fresh.size(), QSize(192, 192));
    EXPECT_EQ(fresh.PaintBox->size(), QSize(190, 190));
    EXPECT_EQ(fresh.Bitmap.size(), QSize(190, 190));
    EXPECT_EQ(fresh.Hint, QStringLiteral("Stiftplotter"));
    EXPECT_EQ(fresh.HotkeyList.size(), 10u);
    EXPECT_EQ(*fresh.HotkeyActions, QStringList({" ---", "= RST", "= SAV", "= PRT", "= CPY"}));
    EXPECT_EQ(fresh.Labels, (std::array<QString, 4>{"-10V", "10V", "-10V", "10V"}));
    QStringList items;
    for (const QAction* a : fresh.PopupMenu->actions()) items << a->text();
    EXPECT_EQ(items, QStringList({"Kopieren", "Reset", "Speichern als...", "Drucken..."}));
}

TEST_F(Stiftplotter, ThePenDrawsWhereTheRangePutsItAndInItsColour) {
    const QRgb white = 0xFFFFFF;
    // Unconnected "RX" and "RY" count as 1: -10 .. 10; X = 10 lands on column W, -10 on 0.
    BlackPen();
    PenAt(10, 10);
    EXPECT_EQ(e->PrevX, kSide);
    EXPECT_EQ(e->PrevY, 0);
    PenAt(-10, -10);
    EXPECT_EQ(e->PrevX, 0);
    EXPECT_EQ(e->PrevY, kSide);
    // "OX" = 5 moves the drawing right by half the width: the window is -15 .. 5.
    bench.Set(I::kOX, 5);
    PenAt(-5, 0);
    EXPECT_EQ(e->Left, -15);
    EXPECT_EQ(e->Right, 5);
    EXPECT_EQ(e->PrevX, kSide / 2);
    bench.Set(I::kOX, 0);

    // Colour, fade and width from 0 .. 5 V, halves to even; the pen colour as a Windows colour.
    const struct {
        Extended r, g, b, fad, pw;
        TColor colour;
        int fade, width;
    } pens[] = {
        {5, 2.5L, 0, 5, 100, 0x0080FF, 254, 50},
        {-1, 10, 0.01L, 0.1L, -3, 0x01FF00, 5, 0},
        {0, 0, 0, 2.5L, 2.5L, 0x000000, 128, 2},
    };
    for (const auto& p : pens) {
        bench.Set(I::kR, p.r);
        bench.Set(I::kG, p.g);
        bench.Set(I::kB, p.b);
        bench.Set(I::kFAD, p.fad);
        bench.Set(I::kPW, p.pw);
        bench.Step();
        EXPECT_EQ(e->PenColor(), p.colour) << double(p.r);
        EXPECT_EQ(e->FadeAmount, p.fade) << double(p.fad);
        EXPECT_EQ(e->PenWidth, p.width) << double(p.pw);
    }

    // R = 5, G = 2.5, B = 0 draws orange: (255, 128, 0) along a line three pixels wide.
    bench.Set(I::kR, 5);
    bench.Set(I::kG, 2.5L);
    bench.Set(I::kB, 0);
    bench.Set(I::kFAD, 0);
    bench.Set(I::kPW, 3);
    PenAt(-5, 0);
    PenAt(5, 0);
    EXPECT_EQ(Px(*e, 100, 100), qRgb(255, 128, 0) & 0xFFFFFF);
    EXPECT_EQ(Px(*e, 100, 95), white);

    // The cursor mark follows the pen in the pen's colour while "CRS" is high.
    EXPECT_EQ(e->CursorRect, QRect(150 - 3, 100 - 3, 7, 7));
    EXPECT_EQ(e->CursorFill, QColor(255, 128, 0));
    bench.Level(I::kCRS, ComponentBench::L);
    bench.Level(I::kDU, ComponentBench::L);
    PenAt(0, 5);
    EXPECT_EQ(e->CursorRect, QRect(150 - 3, 100 - 3, 7, 7));
    EXPECT_FALSE(e->CursorVisible());
    bench.Level(I::kCRS, ComponentBench::H);
    PenAt(5, 0);
    bench.Level(I::kDU, ComponentBench::H);

    // A pen resting on one point draws nothing more.
    const QImage before = e->Bitmap.copy();
    PenAt(5, 0);
    PenAt(5.001L, 0.001L);
    EXPECT_EQ(e->Bitmap, before);

    // A point outside breaks the line: from (5, 5) out to (20, 5) and back in at (-5, 5) there
    // is no line, the next point draws again.
    PenAt(5, 5);
    PenAt(20, 5);
    EXPECT_FALSE(e->PrevValid);
    PenAt(-5, 5);
    EXPECT_EQ(Px(*e, 100, 50), white) << "no line across the gap";
    PenAt(-5, 8);
    EXPECT_NE(Px(*e, 50, 30), white);
    // NaN counts as outside.
    PenAt(std::numeric_limits<Extended>::quiet_NaN(), 0);
    EXPECT_FALSE(e->PrevValid);

    // The pen lifted moves without drawing.
    bench.Level(I::kDU, ComponentBench::L);
    PenAt(8, -8);
    PenAt(8, 8);
    EXPECT_EQ(Px(*e, 180, 100), white);
    // A negative unit per division leaves no point inside.
    bench.Set(I::kRX, -1);
    PenAt(0, 0);
    EXPECT_FALSE(e->PrevValid);
}

TEST_F(Stiftplotter, ANewRangeClearsUnlessOldLinesFadeAndFadingMovesTowardsTheBackground) {
    BlackPen(5);
    bench.Set(I::kRX, 1);
    PenAt(-5, 0);
    PenAt(5, 0);
    ASSERT_EQ(Px(*e, 100, 100), 0u);
    // "RX" 1 → 2 without fading: cleared, labels of the new range.
    bench.Set(I::kRX, 2);
    bench.Step();
    EXPECT_EQ(Px(*e, 100, 100), 0xFFFFFFu);
    EXPECT_EQ(e->Labels, (std::array<QString, 4>{"-20V", "20V", "-10V", "10V"}));

    // With fading the lines stay when the range changes, and each tick moves every pixel
    // fade/255 of the way towards the background.
    bench.Set(I::kFAD, 2.5L);  // 128
    PenAt(-5, 0);
    PenAt(5, 0);
    ASSERT_EQ(Px(*e, 100, 100), 0u);
    bench.Set(I::kRX, 1);
    bench.Step();
    EXPECT_EQ(e->Labels[TStiftplotter::lbLeft], QStringLiteral("-10V"));
    EXPECT_EQ(Px(*e, 100, 100), 0u);
    bench.Tick();
    EXPECT_EQ(qRed(Px(*e, 100, 100)), 128);
    bench.Tick();
    EXPECT_EQ(qRed(Px(*e, 100, 100)), 128 + 64);
    // A slow fade still reaches the background.
    bench.Set(I::kFAD, 0.02L);  // 1
    bench.Step();
    ASSERT_EQ(e->FadeAmount, 1);
    bench.Tick(70);
    EXPECT_EQ(Px(*e, 100, 100), 0xFFFFFFu);
    // Without fading a tick changes nothing.
    bench.Set(I::kFAD, 0);
    PenAt(-5, 0);
    PenAt(5, 0);
    const QImage before = e->Bitmap.copy();
    bench.Tick();
    EXPECT_EQ(e->Bitmap, before);
}

TEST_F(Stiftplotter, AFallingResetClearsOnceAndTheStartClears) {
    BlackPen(5);
    const auto line = [&] {
        PenAt(-5, 0);
        PenAt(5, 0);
        return Px(*e, 100, 100) == 0u;
    };
    ASSERT_TRUE(line());
    bench.Level(I::kRST, ComponentBench::L);
    bench.Step();
    EXPECT_EQ(Px(*e, 100, 100), 0xFFFFFFu) << "falling edge";
    ASSERT_TRUE(line());
    bench.Step(3);
    EXPECT_EQ(Px(*e, 100, 100), 0u) << "held low clears no more";
    bench.Stop();
    bench.Start();
    EXPECT_EQ(Px(*e, 100, 100), 0xFFFFFFu) << "every run starts empty";
    EXPECT_FALSE(e->PenDown);
}

TEST_F(Stiftplotter, OnlyTheNewSegmentIsRepaintedAndTheGridStaysInFront) {
    e->GridKind = TStiftplotter::gkCartesian;
    e->ClearPlot();
    QApplication::processEvents();
    QRect painted;
    struct Spy : QObject {
        QRect* out;
        bool eventFilter(QObject*, QEvent* ev) override {
            if (ev->type() == QEvent::Paint) *out |= static_cast<QPaintEvent*>(ev)->rect();
            return false;
        }
    } spy;
    spy.out = &painted;
    e->PaintBox->installEventFilter(&spy);
    BlackPen(4);
    PenAt(-5, -5);
    QApplication::processEvents();
    painted = QRect();
    PenAt(-4, -4);  // (50, 150) → (60, 140)
    QApplication::processEvents();
    EXPECT_TRUE(painted.contains(QRect(QPoint(50, 140), QPoint(60, 150))));
    EXPECT_LE(painted.width(), 10 + 2 * 4 + 1);
    e->PaintBox->removeEventFilter(&spy);

    // Grid lines at round(W' · i / 20): W' = 199, i = 1 → column 10; a line over it hides it
    // until the grid is drawn in front.
    const QRgb silver = 0xC0C0C0;
    bench.Set(I::kPW, 9);
    PenAt(-9, 5);
    PenAt(-8, 5);
    EXPECT_EQ(Px(*e, 10, 50), 0u);
    e->GridInFront = true;
    e->PaintBox->grab();
    EXPECT_EQ(Px(*e, 10, 50), silver);
}

namespace {

// The element record after the common part, for a new plotter (written by hand).
const char* const kDefaultTail =
    "C0 00 C0 00"                                      // 192 × 192
    " 08 09 09"                                        // grid behind, both centre lines
    " 00 00 00 00 FF FF FF 00 C0 C0 C0 00"             // text black, background white, grid silver
    " 06 04 2D 31 30 56 06 03 31 30 56"                // "-10V", "10V"
    " 06 04 2D 31 30 56 06 03 31 30 56"                // "-10V", "10V"
    " 06 01 56 06 01 56"                               // units
    " 02 01 02 00"                                     // Cartesian, JPEG
    " 09 09 09 09"                                     // labels top, bottom, right, left
    " 02 00 02 00 02 00 02 00 02 78"                   // offsets, size position 120
    " 05 00 00 00 00 00 00 00 80 FE 3F"                // zoom factor 0.5
    " 06 00 08 09 08 02 FF 02 00"                      // headline, b/w, centre, background, printer, orientation
    " 02 00";                                          // no comment lines

QByteArray CommonPart(TStiftplotter& e) {
    ValueWriter w(StreamKind::File);
    e.TFP_Element::SaveToStream(w);
    return w.Data();
}

QByteArray Record(TStiftplotter& e) {
    ValueWriter w(StreamKind::File);
    e.SaveToStream(w);
    return w.Data();
}

}  // namespace

TEST_F(Stiftplotter, TheRecordAsLaidOutAndALoadedPlotterShowsAnEmptyPlotWithItsLabels) {
    TStiftplotter fresh;
    EXPECT_EQ(Record(fresh).toHex(' ').toStdString(),
              (CommonPart(fresh) + Hex(kDefaultTail)).toHex(' ').toStdString());

    // A changed plotter with a drawn line round-trips byte-exact; the line does not.
    BlackPen(5);
    bench.Set(I::kRX, 0.5L);
    PenAt(-2, 0);
    PenAt(2, 0);
    e->resize(302, 252);
    e->GridKind = TStiftplotter::gkPolar;
    e->ExportFormat = TStiftplotter::efBmp;
    e->GridColor = 0x123456;
    e->TextColor = 0x0000FF;
    e->SetHintergrundFarbe(0xEEEEEE);
    e->UnitX = QStringLiteral("mm");
    e->LabelRight = true;
    e->Print.Headline = QStringLiteral("Spur");
    e->Print.CommentLines = {QStringLiteral("eins"), QStringLiteral("zwei")};
    e->Print.PrinterIndex = 2;
    e->Print.ZoomFactor = 0.25;
    PenAt(-1, 0);
    PenAt(1, 0);
    const QByteArray bytes = Record(*e);

    TStiftplotter back;
    back.show();
    ValueReader r(bytes, StreamKind::File, kFormatVersion);
    back.LoadFromStream(r, kFormatVersion);
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(Record(back), bytes);
    EXPECT_EQ(back.size(), QSize(302, 252));
    EXPECT_EQ(back.Bitmap.size(), QSize(300, 250));
    EXPECT_EQ(back.Labels, (std::array<QString, 4>{"-5mm", "5mm", "-10V", "10V"}));
    EXPECT_EQ(back.Print.CommentLines, QStringList({"eins", "zwei"}));
    // Empty: the background where the line was; the right label in the text colour.
    EXPECT_EQ(back.Bitmap.pixel(150, 125) & 0xFFFFFF, 0xEEEEEEu);
    bool red = false;
    for (int x = 240; x < 297 && !red; ++x)
        for (int y = 125; y < 140 && !red; ++y) red = qRed(back.Bitmap.pixel(x, y)) > 200 && qBlue(back.Bitmap.pixel(x, y)) < 80;
    EXPECT_TRUE(red) << "the stored right label is shown";

    // Grid kind and export format outside their values are read errors.
    const qsizetype kind = CommonPart(fresh).size() + Hex(kDefaultTail).indexOf(Hex("02 01 02 00"));
    for (const char* bad : {"02 03 02 00", "02 01 02 02"}) {
        QByteArray broken = Record(fresh);
        broken.replace(kind, 4, Hex(bad));
        TStiftplotter probe;
        ValueReader rb(broken, StreamKind::File, kFormatVersion);
        EXPECT_THROW(probe.LoadFromStream(rb, kFormatVersion), std::exception) << bad;
    }
}

TEST_F(Stiftplotter, TheAutomaticNameLiesInDataAndTheSavedPictureIsAJpegOfThePlot) {
    BlackPen(3);
    PenAt(-5, 0);
    PenAt(5, 0);
    const QString data = folder.filePath(QStringLiteral("Data"));
    ASSERT_FALSE(QDir(data).exists());
    THotkey sav;
    sav.ActionIndex = 2;
    e->HotkeyPress(sav);
    const QString jpg = data + QStringLiteral("/Stiftplotter 12.12.2026 10_45_30.JPG");
    ASSERT_TRUE(QFile::exists(jpg)) << QDir(data).entryList().join(' ').toStdString();
    QFile f(jpg);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QImage decoded = DecodeJpeg(f.readAll());
    ASSERT_EQ(decoded.size(), e->PaintBox->size());
    EXPECT_LT(qGray(decoded.pixel(100, 100)), 60) << "the line";
    EXPECT_GT(qGray(decoded.pixel(100, 50)), 200);

    // A hint that names folders stays inside "Data"; its colons become points.
    e->Hint = QStringLiteral("../a/b:c");
    EXPECT_EQ(e->AutoSaveName(), data + QStringLiteral("/.._a_b.c 12.12.2026 10_45_30.JPG"));
    e->ExportFormat = TStiftplotter::efBmp;
    ASSERT_TRUE(e->AutoSaveImage());
    QImage bmp(data + QStringLiteral("/.._a_b.c 12.12.2026 10_45_30.BMP"), "BMP");
    EXPECT_EQ(bmp.size(), e->PaintBox->size());
    EXPECT_EQ(bmp.pixel(100, 100) & 0xFFFFFF, 0u);

    // The menu's save asks for the name; a save that fails is reported.
    QStringList failed;
    SetWriteFailureHandler([&failed](const QString& path, int) { failed << path; });
    e->AskSaveFileName = [&] { return folder.filePath(QStringLiteral("no/such.BMP")); };
    e->MenuClick(3);
    SetWriteFailureHandler({});
    EXPECT_EQ(failed, QStringList{folder.filePath(QStringLiteral("no/such.BMP"))});
    e->AskSaveFileName = [&] { return folder.filePath(QStringLiteral("chosen.BMP")); };
    e->MenuClick(3);
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("chosen.BMP"))));

    // Copy (menu and hotkey) puts the plot on the clipboard.
    QApplication::clipboard()->clear();
    e->MenuClick(1);
    EXPECT_EQ(QApplication::clipboard()->image().size(), e->PaintBox->size());
}

TEST_F(Stiftplotter, PrintingPlacesThePlotByItsFitAndTheSizeFactor) {
    e->Print.CommentLines = {QStringLiteral("a"), QStringLiteral("b")};
    // Printer page of 2000 × 1000: the height decides, with room for the two comment lines:
    // fit = 1000 / (20 + 202), and the size factor 0.5 of a plotter never previewed.
    QImage page(2000, 1000, QImage::Format_RGB32);
    page.fill(Qt::white);
    e->Bitmap.fill(QColor(0, 0, 255));
    e->Print.DrawOffsetX = 10;
    e->Print.DrawOffsetY = 20;
    {
        QPainter p(&page);
        e->RenderPlot(p, page.size(), true, e->Print);
    }
    const double k = std::nearbyint(1000.0 / 222 * 0.5 * 100) / 100;
    int left = page.width(), right = -1, top = page.height(), bottom = -1;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (page.pixel(x, y) == qRgb(0, 0, 255)) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    EXPECT_NEAR(left, 10 * k, 1.5);
    EXPECT_NEAR(top, 20 * k, 1.5);
    EXPECT_NEAR(right - left + 1, kSide * k, 2);
    EXPECT_NEAR(bottom - top + 1, kSide * k, 2);

    // Through the preview to a PDF: one page titled "Plot"; black-and-white and background
    // are switched off in the dialog.
    if (!PrinterSelection::Instance().IsPdf()) GTEST_SKIP() << "a real printer is installed";
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty()) GTEST_SKIP() << "no pdfinfo";
    const QString pdf = folder.filePath(QStringLiteral("plot.pdf"));
    e->AskPdfFileName = [&] { return pdf; };
    bool swEnabled = true, backgroundEnabled = true;
    e->ExecPreview = [&](TPreviewDlg& dlg) {
        swEnabled = dlg.CB_SW->isEnabled();
        backgroundEnabled = dlg.cb_Hintergrund->isEnabled();
        return TPreviewDlg::kPrint;
    };
    e->MenuClick(4);
    EXPECT_FALSE(swEnabled);
    EXPECT_FALSE(backgroundEnabled);
    EXPECT_EQ(PdfInfoField(pdf, QStringLiteral("Pages")), "1");
    EXPECT_EQ(PdfInfoField(pdf, QStringLiteral("Title")), "Plot");
    // "= PRT" prints when the key comes up.
    QFile::remove(pdf);
    THotkey prt;
    prt.ActionIndex = 3;
    e->HotkeyPress(prt);
    EXPECT_FALSE(QFile::exists(pdf));
    e->HotkeyRelease(prt);
    EXPECT_EQ(PdfInfoField(pdf, QStringLiteral("Pages")), "1");
}

TEST_F(Stiftplotter, TheDialogHasEveryRowAndOkTakesTheDropDownsAndClears) {
    LanguageScope german(0);  // the dictionary, also when the test runs alone
    ScriptedHost host;
    SetSharedPropertyDialog(&host);
    QStringList labels;
    int grid = -1, format = -1;
    host.Script = [&](PropertyPage& page, ScriptedHost&) {
        labels.clear();
        for (const auto& row : page.Rows()) {
            const auto* heading = dynamic_cast<const TCaptionProp*>(row.get());
            labels << (heading ? heading->Heading() : row->Caption());
        }
        for (const auto& row : page.Rows())
            if (auto* combo = dynamic_cast<TComboProp*>(row.get())) {
                if (combo->Caption() == QStringLiteral("Format")) {
                    format = int(combo->Items.size());
                    combo->SetItemIndex(1);
                } else {
                    grid = int(combo->Items.size());
                    combo->SetItemIndex(2);
                }
            }
        return mrOk;
    };
    BlackPen(5);
    PenAt(-5, 0);
    PenAt(5, 0);
    EXPECT_EQ(e->ShowProperties(), mrOk);
    QStringList expected = {"Einheit [X]", "Einheit [Y]", "Bereich", "Oben", "Unten", "Links", "Rechts", "Raster",
                            "Raster", "Mittellinie [X]", "Mittellinie [Y]", "Raster im Vordergrund", "Farbe",
                            "Raster", "Text", "Hintergrund", "Export", "Format", "Hotkeys"};
    for (int i = 1; i <= 10; ++i) expected << QStringLiteral("Hotkey %1").arg(i);
    expected << "Optionen" << "Hinweistext";
    EXPECT_EQ(labels, expected);
    EXPECT_EQ(grid, 3);
    EXPECT_EQ(format, 2);
    EXPECT_EQ(e->GridKind, TStiftplotter::gkPolar);
    EXPECT_EQ(e->ExportFormat, TStiftplotter::efBmp);
    EXPECT_EQ(Px(*e, 100, 100), 0xFFFFFFu) << "OK clears the plot";
    {
        LanguageScope french(2);
        e->ShowProperties();
        EXPECT_TRUE(labels.contains(QStringLiteral("Grille dans l´avant")));
        EXPECT_TRUE(labels.contains(QStringLiteral("Unité [X]")));
        EXPECT_TRUE(labels.contains(QStringLiteral("Exportation")));
        EXPECT_TRUE(labels.contains(QStringLiteral("Raccourci 10")));
    }
    {
        LanguageScope english(1);
        e->ShowProperties();
        EXPECT_TRUE(labels.contains(QStringLiteral("Center line [Y]")));
        EXPECT_TRUE(labels.contains(QStringLiteral("Grid in front")));
    }
    // In the designer the run-time row follows.
    e->SetUserEdit(true);
    e->ShowProperties();
    EXPECT_EQ(labels.last(), QStringLiteral("Zur Laufzeit einstellbar"));
    SetSharedPropertyDialog(nullptr);
}
