/*
 * Keeps an X/Y pen trace in an off-screen image and shows, fades, exports, prints and stores it.
 * In each step TBTStiftplotter::Calculate writes the input values into the public fields of its
 * TStiftplotter and then calls Plot, which turns them into a pixel and joins it to the previous
 * one in Bitmap. Tick calls Fade, which pulls the whole image towards the background. ClearPlot is
 * the common restart after a resize, a load, a new range or a reset: it fits the image to
 * PaintBox, redraws frame, grid and labels and forgets the previous point. PaintBox copies Bitmap
 * to the screen and adds the cursor there, so that exports and printouts, which read Bitmap, do
 * not contain it.
 */
#include "instruments/Stiftplotter.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QMenu>
#include <QPainter>
#include <algorithm>
#include <cerrno>
#include <cmath>

#include "core/model/SymbolFonts.h"
#include "core/print/PreviewDlg.h"
#include "core/services/Files.h"
#include "core/services/FloatText.h"
#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "core/sheet/ActiveContent.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/Drawing.h"
#include "frontpanel/Hotkey.h"
#include "frontpanel/JpegEncoder.h"
#include "instruments/ChartRecord.h"
#include "instruments/ExportNames.h"
#include "platform/FileIO.h"
#include "platform/Rounding.h"

namespace {

// Odd, so that the square reaches three pixels to each side of the pen position; Plot relies on
// this when it subtracts 3.
constexpr int kCursorSize = 7;
constexpr int kMaxPenWidth = 50;
constexpr int kMaxFade = 254;

QFont ArialOfHeight(int height, bool bold) {
    ElementFont f;
    f.Height = height;
    f.Style = bold ? fsBold : 0;
    return f.ToQFont();
}

// The picture the element shows: its owner paints it; the mouse goes to the element.
class PlotBox : public QWidget {
public:
    explicit PlotBox(TStiftplotter* owner) : QWidget(owner), owner_(owner) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Qt then does not erase the widget before painting. This holds because PaintBoxPaint
        // copies the bitmap over the whole rectangle it is given.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter p(this);
        owner_->PaintBoxPaint(p, event->rect());
    }

private:
    TStiftplotter* owner_;
};

// A value of 0 to 5 V as a byte of 0 to `max`: below 0 gives 0, halves round to even.
uint8_t VoltsToByte(Extended volts, int max) {
    // 5 V gives 255 and 1 V gives 51; 2.5 V gives 127.5, which rounds to 128.
    const Extended v = volts / 5 * 255;
    // Written as a negation so that NaN also ends here and gives 0.
    if (!(v > 0)) return 0;
    // The limit is tested before rounding, so a huge voltage is not converted to an integer that
    // cannot hold it.
    return uint8_t(v >= max ? max : RoundToInt(v));
}

}  // namespace

// ---------------------------------------------------------------- TStiftplotter

TStiftplotter::TStiftplotter(QWidget* owner) : TFP_Element(owner) {
    BevelInner = bvLowered;
    BevelOuter = bvNone;
    BevelWidth = 1;
    BorderWidth = 0;
    setFocusPolicy(Qt::NoFocus);
    PaintBox = new PlotBox(this);
    Print.DrawOffsetX = Print.DrawOffsetY = 0;
    Print.PreviewOffsetX = Print.PreviewOffsetY = 0;
    Print.SizePosition = 120;
    Print.ZoomFactor = 0.5;
    Print.BlackWhite = false;
    Print.CenterOnPage = true;
    Print.PrintBackground = false;
    Print.PrinterIndex = -1;
    Print.Orientation = 0;
    BuildPopupMenu();
    Hint = tr3("Stiftplotter", "Pen plotter", "Plotteur");
    BackgroundFollowsPanel = false;
    SetHintergrundFarbe(0xFFFFFF);
    CreateHotkeys(
        10, [this](THotkey& h) { HotkeyPress(h); }, [this](THotkey& h) { HotkeyRelease(h); });
    // The position of an entry is the action number tested in HotkeyPress and HotkeyRelease: 1
    // clears, 2 saves, 3 prints, 4 copies and 0 does nothing. A new order here needs the same
    // change there.
    HotkeyActions =
        std::make_unique<QStringList>(QStringList{" ---", "= RST", "= SAV", "= PRT", "= CPY"});
    // A new plotter shows the labels of its range.
    UpdateLabels();
    // Plot compares these two sets of texts and clears on a difference, so they start equal.
    ShownLabels = Labels;
    resize(192, 192);
    // The resize event of a hidden widget waits until it is shown, so the bitmap is made here
    // directly.
    ClearPlot();
}

TStiftplotter::~TStiftplotter() = default;

void TStiftplotter::resizeEvent(QResizeEvent* event) {
    TFP_Element::resizeEvent(event);
    ClearPlot();
}

void TStiftplotter::FitPaintBox() {
    // Also for an element not shown yet, whose resize events wait for the showing.
    const int f = FrameWidth();
    // An element smaller than its two frames gets a box of size zero instead of a negative one.
    PaintBox->setGeometry(f, f, std::max(0, width() - 2 * f), std::max(0, height() - 2 * f));
}

bool TStiftplotter::CursorVisible() const {
    return cursorOn_;
}

void TStiftplotter::SetCursorVisible(bool on) {
    if (on == cursorOn_) return;
    cursorOn_ = on;
    // The cursor is not part of Bitmap, so showing or hiding it takes no more than a repaint of
    // its rectangle.
    PaintBox->update(CursorRect);
}

// Called from Plot in each step with a point inside the range, so the texts are formatted again
// only if the range or a unit differs from the last call. Clearing labelsMade_ forces a new set.
void TStiftplotter::UpdateLabels() {
    const std::array<Extended, 4> range{Left, Right, Bottom, Top};
    if (labelsMade_ && range == labelRange_ && labelUnitX_ == UnitX && labelUnitY_ == UnitY) return;
    labelRange_ = range;
    labelUnitX_ = UnitX;
    labelUnitY_ = UnitY;
    labelsMade_ = true;
    Labels[lbLeft] = FloatToStr(Left) + UnitX;
    Labels[lbBottom] = FloatToStr(Bottom) + UnitY;
    Labels[lbRight] = FloatToStr(Right) + UnitX;
    Labels[lbTop] = FloatToStr(Top) + UnitY;
}

void TStiftplotter::Plot() {
    // NaN counts as outside.
    if (!(X >= Left && Y >= Bottom && X <= Right && Y <= Top)) {
        // The pen has left the range. Without this the next point inside would be joined to the
        // last one by a line across the gap. The return also skips the label update, so a new
        // range takes effect with the first point that lies in it.
        PrevValid = false;
        return;
    }
    const int W = PaintBox->width(), H = PaintBox->height();
    // The range is spread over the box, with Y counted from the bottom while pixels count from the
    // top. For a box of 190 by 190 and a range of -10 to 10, X = 0 gives column 95, and Y = 5
    // gives row 190 - 142.5 = 47.5, rounded to 48. Right and Top must differ from Left and Bottom;
    // Calculate replaces a zero range factor for this reason.
    const int px = RoundToInt(W * (X - Left) / (Right - Left));
    const int py = RoundToInt(H - H * (Y - Bottom) / (Top - Bottom));
    // Steps that stay on the same pixel draw nothing, which keeps a slow input cheap. After a
    // clear or a gap, the first move to another pixel just records the position, and drawing
    // begins with the move after it.
    if (px != PrevX || py != PrevY) {
        if (PenDown && PrevValid) {
            // Must come before the painter is opened, because ClearPlot may replace Bitmap and
            // opens painters of its own on it.
            if (Bitmap.size() != PaintBox->size()) ClearPlot();
            QPainter p(&Bitmap);
            p.setRenderHint(QPainter::Antialiasing);
            QPen pen(ToQColor(PenColor()));
            // Width 0 from Calculate is drawn as one pixel.
            pen.setWidth(std::max<int>(1, PenWidth));
            pen.setCapStyle(Qt::RoundCap);
            pen.setJoinStyle(Qt::RoundJoin);
            p.setPen(pen);
            // Pixel centres, so that a line of one pixel covers whole pixels.
            p.drawLine(QPointF(PrevX + 0.5, PrevY + 0.5), QPointF(px + 0.5, py + 0.5));
            // The segment's rectangle, grown by half the pen (one pixel would leave the round
            // ends of a wide line unpainted) and two pixels for the smoothed edge.
            const int grow = PenWidth / 2 + 2;
            PaintBox->update(QRect(QPoint(std::min(PrevX, px), std::min(PrevY, py)),
                                   QPoint(std::max(PrevX, px), std::max(PrevY, py)))
                                 .adjusted(-grow, -grow, grow, grow));
        }
        if (cursorOn_) {
            // The old place is repainted to remove the cursor and the new one to show it. This
            // happens with the pen up as well, so the cursor follows moves that draw nothing.
            PaintBox->update(CursorRect);
            CursorRect = QRect(px - 3, py - 3, kCursorSize, kCursorSize);
            PaintBox->update(CursorRect);
        }
        PrevX = px;
        PrevY = py;
        PrevValid = true;
    }
    // Comes after the drawing, so when a new range clears the plot, the segment just drawn goes
    // too and the trace starts anew. A changed unit has the same effect, since the texts are
    // compared and not the numbers. While a fade is active the plot stays, and the next Fade draws
    // the new labels.
    UpdateLabels();
    if (Labels != ShownLabels) {
        ShownLabels = Labels;
        // A new range clears the plot unless old lines fade away anyway.
        if (FadeAmount == 0) ClearPlot();
    }
    if (cursorOn_) {
        // The cursor is filled with the pen colour, which can change while the pen stands still
        // and nothing else asks for a repaint.
        const QColor fill = ToQColor(PenColor());
        if (fill != CursorFill) {
            CursorFill = fill;
            PaintBox->update(CursorRect);
        }
    }
}

void TStiftplotter::ClearPlot() {
    // Must be first, since the bitmap takes its size from the box.
    FitPaintBox();
    const QSize size = PaintBox->size();
    if (Bitmap.size() != size) Bitmap = QImage(size, QImage::Format_ARGB32_Premultiplied);
    Bitmap.fill(QColor(0, 0, 0));
    // The old position belongs to the erased trace and perhaps to another size or range, so no
    // line may start from it.
    PrevValid = false;
    DrawFrame();
    PaintBox->update();
}

void TStiftplotter::DrawFrame() {
    if (Bitmap.isNull()) return;
    // A frame of two pixels in the grid colour around the background.
    QPainter p(&Bitmap);
    p.fillRect(Bitmap.rect(), ToQColor(GridColor));
    p.fillRect(Bitmap.rect().adjusted(2, 2, -2, -2), ToQColor(HintergrundFarbe));
    // An image takes one active painter at a time, and DrawGrid opens its own.
    p.end();
    DrawGrid();
}

// Draws centre lines, grid and labels over whatever Bitmap holds, without erasing it. Besides
// DrawFrame, Fade and PaintBoxPaint use it to bring the grid back over an existing trace.
void TStiftplotter::DrawGrid() {
    if (Bitmap.isNull()) return;
    const int W = Bitmap.width(), H = Bitmap.height();
    // One less than the size, so that the last line, i = 20, falls on the last column or row and
    // not beyond it.
    const Extended w1 = W - 1, h1 = H - 1;
    const QColor grid = ToQColor(GridColor);
    {
        QPainter p(&Bitmap);
        // Centre lines two pixels wide, grid lines one: straight lines on whole pixels.
        if (CenterLineY) p.fillRect(RoundToInt(w1 / 2) - 1, 0, 2, H, grid);
        if (CenterLineX) p.fillRect(0, RoundToInt(h1 / 2) - 1, W, 2, grid);
        if (GridKind == gkCartesian) {
            // Twenty divisions over a range of 20 times the range factor: one division is worth
            // the factor itself, such as 2 units for RX = 2.
            for (int i = 0; i <= 20; ++i) {
                p.fillRect(RoundToInt(w1 * i / 20), 0, 1, H, grid);
                p.fillRect(0, RoundToInt(h1 * i / 20), W, 1, grid);
            }
        } else if (GridKind == gkPolar) {
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(grid, 1));
            p.setBrush(Qt::NoBrush);
            // The ellipses shrink inwards: i = 0 touches the edges of the image and i = 10
            // collapses to the centre. They are circles if the image is square.
            for (int i = 0; i <= 10; ++i) {
                const QPointF a(RoundToInt(w1 * i / 20) + 0.5, RoundToInt(h1 * i / 20) + 0.5);
                const QPointF b(RoundToInt(w1 - w1 * i / 20) + 0.5, RoundToInt(h1 - h1 * i / 20) + 0.5);
                p.drawEllipse(QRectF(a, b));
            }
        }
    }
    // The painter above ends with its block, because DrawLabels opens another on the same image.
    DrawLabels();
}

void TStiftplotter::DrawLabels() {
    if (Bitmap.isNull()) return;
    const int W = Bitmap.width(), H = Bitmap.height();
    QPainter p(&Bitmap);
    p.setFont(ArialOfHeight(12, false));
    const QFontMetrics m(p.font());
    const auto text = [&](int x, int y, const QString& t) {
        // The ground under the text is filled first, so that traces and an earlier text do not
        // show through.
        p.fillRect(QRect(x, y, m.horizontalAdvance(t), m.height()), ToQColor(HintergrundFarbe));
        p.setPen(ToQColor(TextColor));
        TextOutAt(p, x, y, t);
    };
    if (LabelLeft) text(3, H / 2, Labels[lbLeft]);
    if (LabelRight) text(W - m.horizontalAdvance(Labels[lbRight]) - 3, H / 2, Labels[lbRight]);
    if (LabelTop) text(W / 2, 3, Labels[lbTop]);
    if (LabelBottom) text(W / 2, H - m.height() - 3, Labels[lbBottom]);
}

// Called once per tick, whether or not the pen moves. The new value of a channel depends on its
// old value alone, so the 256 results per channel are worked out once and then looked up for each
// pixel.
void TStiftplotter::Fade() {
    if (FadeAmount == 0 || Bitmap.isNull()) return;
    // Each channel moves FadeAmount/255 of its distance to the background, rounded, and at
    // least one step while it differs, so that a slow fade still reaches the background.
    const TColor bg = HintergrundFarbe;
    const int target[3] = {RedOf(bg), GreenOf(bg), BlueOf(bg)};
    const int a = std::clamp(FadeAmount, 0, 255);
    uint8_t table[3][256];
    for (int c = 0; c < 3; ++c)
        for (int v = 0; v < 256; ++v) {
            const int delta = (target[c] - v) * a;
            // With an amount of 10 and a distance of 255, the step is (2550 + 127) / 255 = 10.
            // With a distance of 5 it is (50 + 127) / 255 = 0, which the next line raises to 1. As
            // the amount is at most 255, the step cannot exceed the distance, so the colour does
            // not overshoot and the table entry stays within a byte.
            int step = (std::abs(delta) + 127) / 255;
            if (step == 0 && delta != 0) step = 1;
            table[c][v] = uint8_t(v + (delta < 0 ? -step : step));
        }
    for (int y = 0; y < Bitmap.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(Bitmap.scanLine(y));
        for (int x = 0, n = Bitmap.width(); x < n; ++x) {
            const QRgb v = line[x];
            // Alpha is set to full, so the premultiplied format holds the plain colour values.
            line[x] = 0xFF000000u | uint32_t(table[0][qRed(v)]) << 16 | uint32_t(table[1][qGreen(v)]) << 8 |
                      table[2][qBlue(v)];
        }
    }
    // Grid and labels have faded along with the trace and are drawn again at full strength.
    DrawGrid();
    PaintBox->update();
}

void TStiftplotter::PaintBoxPaint(QPainter& p, const QRect& rect) {
    // The copy below takes the same rectangle from the image as it fills on the screen, so both
    // must have the same size. ClearPlot asks for one more repaint, which then finds the sizes
    // equal.
    if (Bitmap.size() != PaintBox->size()) ClearPlot();
    // The grid stays over the lines.
    if (GridInFront) DrawGrid();
    p.drawImage(rect, Bitmap, rect);
    // Painted on the widget after the image, so a moving cursor leaves no trace in Bitmap.
    if (cursorOn_ && rect.intersects(CursorRect)) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(CursorFill);
        p.drawEllipse(QRectF(CursorRect).adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

// ---------------------------------------------------------------- export

QImage TStiftplotter::CopyAsBitmap() const {
    return Bitmap.convertToFormat(QImage::Format_RGB32);
}

// Encodes the picture in the chosen export format. An empty result means failure, and SaveImage
// relies on that.
QByteArray TStiftplotter::ImageBytes() const {
    const QImage picture = CopyAsBitmap();
    QByteArray bytes;
    if (ExportFormat == efBmp) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!picture.save(&buffer, "BMP")) bytes.clear();
    } else {
        bytes = EncodeJpeg(picture);
    }
    return bytes;
}

bool TStiftplotter::SaveImage(const QString& fileName, bool named) {
    const QByteArray bytes = ImageBytes();
    if (bytes.isEmpty()) {
        // Nothing to write (an element without area): told like a failed write.
        ReportWriteFailure(fileName, EINVAL);
        return false;
    }
    // A name made by AutoSaveName and one chosen in the dialog go through different write
    // functions; `named` is true for the first.
    return named ? SaveUnaskedFile(fileName, bytes) : SaveFileBytes(fileName, bytes);
}

QString TStiftplotter::AutoSaveName() const {
    // The hint comes from the project: made a plain file name it stays inside "Data"; its
    // colons become points.
    QString name = Hint + DateTimeNameSuffix();
    name.replace(QLatin1Char(':'), QLatin1Char('.'));
    // Just the name is made valid, not the folder in front of it, whose separators must stay.
    return ExportFolder() + MakeValidFileName(name) +
           (ExportFormat == efBmp ? QStringLiteral(".BMP") : QStringLiteral(".JPG"));
}

bool TStiftplotter::AutoSaveImage() {
    return SaveImage(AutoSaveName(), true);
}

void TStiftplotter::CopyToClipboard() {
    QApplication::clipboard()->setImage(CopyAsBitmap());
}

void TStiftplotter::SaveWithDialog() {
    const bool bmp = ExportFormat == efBmp;
    QString name;
    // If this function is set, it supplies the name in place of the dialog. In both cases an empty
    // name means that nothing is saved.
    if (AskSaveFileName) {
        name = AskSaveFileName();
    } else {
        QFileDialog dialog(this);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // File names on Linux keep their case: both spellings are offered.
        dialog.setNameFilter(bmp ? QStringLiteral("Bitmap (*.BMP *.bmp)") : QStringLiteral("JPEG (*.JPG *.jpg)"));
        dialog.setDefaultSuffix(bmp ? QStringLiteral("BMP") : QStringLiteral("JPG"));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            name = dialog.selectedFiles().first();
    }
    if (!name.isEmpty()) SaveImage(name);
}

// ---------------------------------------------------------------- menu and hotkeys

void TStiftplotter::BuildPopupMenu() {
    PopupMenu = new QMenu(this);
    // The tag is the case in MenuClick. These numbers are not those of the hotkey actions: 1
    // copies here but clears there.
    const auto item = [this](const QString& text, int tag) {
        QAction* a = PopupMenu->addAction(text);
        a->setData(tag);
        connect(a, &QAction::triggered, this, [this, tag] { MenuClick(tag); });
    };
    item(tr3("Kopieren", "Copy", "Copier"), 1);
    item(QStringLiteral("Reset"), 2);
    item(tr3("Speichern als...", "Save as...", "Sauvegarder..."), 3);
    item(tr3("Drucken...", "Print...", "Imprimer..."), 4);
}

void TStiftplotter::contextMenuEvent(QContextMenuEvent* event) {
    if (userEdit()) return;
    PopupMenu->popup(event->globalPos());
}

void TStiftplotter::MenuClick(int tag) {
    switch (tag) {
        case 1:
            CopyToClipboard();
            break;
        case 2:
            ClearPlot();
            break;
        case 3:
            SaveWithDialog();
            break;
        case 4:
            PrintWithPreview();
            break;
        default:
            break;
    }
}

// Action 3, printing, is left to HotkeyRelease.
void TStiftplotter::HotkeyPress(const THotkey& hotkey) {
    switch (hotkey.ActionIndex) {
        case 1:
            ClearPlot();
            break;
        case 2:
            AutoSaveImage();
            break;
        case 4:
            CopyToClipboard();
            break;
        default:
            break;
    }
}

void TStiftplotter::HotkeyRelease(const THotkey& hotkey) {
    // Printing waits for the key to come up, so that a held key prints once.
    if (hotkey.ActionIndex == 3) PrintPlot();
}

// ---------------------------------------------------------------- printing

void TStiftplotter::DrawBitmap(QPainter& canvas) const {
    canvas.drawImage(QRect(QPoint(0, 0), Bitmap.size()), Bitmap);
}

// Draws headline, plot and comment lines, for the preview or for the printer. Draw offsets are in
// plot units and preview offsets in preview pixels. The preview works out the draw offsets and
// stores them in `settings`; the printer uses the stored ones unchanged, so both show the same
// position.
void TStiftplotter::RenderPlot(QPainter& canvas, QSize size, bool onPrinter, PrintSettings& settings) {
    const Extended w = std::max(1, width()), h = std::max(1, height());
    const Extended pw = size.width(), ph = size.height();
    const int comments = int(settings.CommentLines.size());
    Extended fit;
    if (onPrinter) {
        // The tighter direction decides. A plot of 192 by 192 with two comment lines on a page of
        // 2880 by 1920 is limited by the height: 1920 / (20 + 192) gives about 9.06. The preview
        // reserves 12 more units in this case.
        fit = pw / w >= ph / h ? ph / (10 * comments + h) : pw / w;
    } else {
        fit = pw / w;
        if (!(ph / h > fit)) fit = ph / (10 * comments + h + 12);
    }
    const Extended scale = fit * settings.ZoomFactor;
    if (!onPrinter) {
        canvas.fillRect(QRect(QPoint(0, 0), size), Qt::white);
        // Zero and NaN end here, before the divisions by the scale; the page stays white.
        if (!(scale > 0)) return;
        if (settings.CenterOnPage) {
            // With a plot of 192 by 192, a preview of 384 by 576 and zoom 1, the scale is 2.
            // DrawOffsetX becomes 96 - 96 = 0, DrawOffsetY 144 - 96 = 48 units and PreviewOffsetY
            // 96 pixels.
            settings.DrawOffsetX = RoundToInt(pw / 2 / scale - w / 2);
            settings.DrawOffsetY = RoundToInt(ph / 2 / scale - h / 2);
            settings.PreviewOffsetX = RoundToInt(scale * settings.DrawOffsetX);
            settings.PreviewOffsetY = RoundToInt(scale * settings.DrawOffsetY);
        } else {
            settings.DrawOffsetX = RoundToInt(settings.PreviewOffsetX / scale);
            settings.DrawOffsetY = RoundToInt(settings.PreviewOffsetY / scale);
        }
    }
    if (!(scale > 0)) return;
    // Window extent 100, viewport extent round(100 × scale): the mapping's own rounding.
    const qreal k = qreal(RoundToInt(scale * 100)) / 100;
    canvas.save();
    canvas.scale(k, k);
    // Follows the scaling, so that the offsets count in plot units.
    canvas.translate(settings.DrawOffsetX, settings.DrawOffsetY);
    canvas.setRenderHint(QPainter::Antialiasing);
    canvas.setRenderHint(QPainter::SmoothPixmapTransform);
    canvas.setPen(Qt::black);
    canvas.setFont(ArialOfHeight(12, true));
    // The headline is centred over the element's width and starts 18 units above the plot, at a
    // negative y. The comment lines follow below the plot, 10 units apart.
    const int headlineWidth = QFontMetrics(canvas.font()).horizontalAdvance(settings.Headline);
    TextOutAt(canvas, RoundToInt((w - headlineWidth) / 2), -RoundToInt(1.5L * 12), settings.Headline);
    canvas.setFont(ArialOfHeight(10, false));
    for (int i = 0; i < comments; ++i)
        TextOutAt(canvas, 0, RoundToInt(h) + 10 * i, settings.CommentLines[i]);
    DrawBitmap(canvas);
    canvas.restore();
}

PrintJob TStiftplotter::MakePrintJob() {
    PrintJob job;
    job.Title = QStringLiteral("Plot");
    // Black and white and the background change nothing in the plot's printout.
    job.DisableSW = true;
    job.DisableBackground = true;
    // The job holds a pointer to this element and must not be used after the element is gone.
    job.Paint = [this](QPainter& p, QSize size, bool onPrinter, PrintSettings& s) {
        RenderPlot(p, size, onPrinter, s);
    };
    job.AskPdfFileName = AskPdfFileName;
    job.Exec = ExecPreview;
    return job;
}

void TStiftplotter::PrintWithPreview() {
    RunPrintPreview(Print, MakePrintJob(), this);
}

// Prints without a preview, with the zoom and offsets that Print holds at that moment.
bool TStiftplotter::PrintPlot() {
    return PrintDocument(Print, MakePrintJob(), this);
}

// ---------------------------------------------------------------- record

void TStiftplotter::SaveToStream(ValueWriter& w) {
    TFP_Element::SaveToStream(w);
    WriteElementSize(w, *this);
    w.WriteBoolean(GridInFront);
    w.WriteBoolean(CenterLineX);
    w.WriteBoolean(CenterLineY);
    w.WriteRawInt32(int32_t(TextColor));
    w.WriteRawInt32(int32_t(HintergrundFarbe));
    w.WriteRawInt32(int32_t(GridColor));
    for (const QString& label : Labels) w.WriteString(label);
    w.WriteString(UnitX);
    w.WriteString(UnitY);
    w.WriteInteger(GridKind);
    w.WriteInteger(ExportFormat);
    w.WriteBoolean(LabelTop);
    w.WriteBoolean(LabelBottom);
    w.WriteBoolean(LabelRight);
    w.WriteBoolean(LabelLeft);
    WritePrintSettings(w, Print);
}

void TStiftplotter::LoadFromStream(ValueReader& r, int version) {
    TFP_Element::LoadFromStream(r, version);
    const QSize size = ReadElementSize(r);
    GridInFront = r.ReadBoolean();
    CenterLineX = r.ReadBoolean();
    CenterLineY = r.ReadBoolean();
    TextColor = TColor(r.ReadRawInt32());
    HintergrundFarbe = TColor(r.ReadRawInt32());
    GridColor = TColor(r.ReadRawInt32());
    for (QString& label : Labels) label = r.ReadString();
    ShownLabels = Labels;
    UnitX = r.ReadString();
    UnitY = r.ReadString();
    // The stored kind is read with its permitted limits, as DrawGrid chooses its drawing by it.
    GridKind = uint8_t(r.ReadCount(gkNone, gkPolar, "grid kind"));
    ExportFormat = r.ReadCount(efJpeg, efBmp, "export format");
    LabelTop = r.ReadBoolean();
    LabelBottom = r.ReadBoolean();
    LabelRight = r.ReadBoolean();
    LabelLeft = r.ReadBoolean();
    ReadPrintSettings(r, Print);
    // Must come before ClearPlot, which takes the size of the bitmap from the element.
    setGeometry(QRect(pos(), size));
    // The labels stay as stored until the pen moves in another range.
    labelsMade_ = false;
    ClearPlot();
    update();
}

// ---------------------------------------------------------------- properties dialog

int TStiftplotter::ShowProperties() {
    PropertyPage page;
    page.Caption = Hint;
    page.HelpContext = 18081;
    const QString unit = tr3("Einheit", "Unit", "Unité");
    const QString grid = tr3("Raster", "Grid", "Grille");
    const QString centre = tr3("Mittellinie", "Center line", "Axe central");
    // These three are edited as copies and taken over after OK. The combo works on an int while
    // GridKind is a byte, and the background has to pass through its setter.
    int gridKind = GridKind;
    int exportFormat = ExportFormat;
    TColor background = HintergrundFarbe;

    // A changed unit reaches the labels with the next Plot inside the range, which then also
    // clears the plot unless it is fading.
    page.AddEdit(unit + QStringLiteral(" [X]"), UnitX, 0, 64);
    page.AddEdit(unit + QStringLiteral(" [Y]"), UnitY, 0, 64);
    page.AddCaption(tr3("Bereich", "Range", "Gamme"));
    page.AddCheck(Translate(QStringLiteral("Oben")), LabelTop);
    page.AddCheck(Translate(QStringLiteral("Unten")), LabelBottom);
    page.AddCheck(Translate(QStringLiteral("Links")), LabelLeft);
    page.AddCheck(Translate(QStringLiteral("Rechts")), LabelRight);
    page.AddCaption(grid);
    page.AddCombo(grid, gridKind,
                  QStringList{tr3("Kein", "None", "Aucun"), tr3("Kartesisch", "Cartesian", "Cartésien"),
                              tr3("Polar", "Polar", "Polaire")},
                  120);
    page.AddCheck(centre + QStringLiteral(" [X]"), CenterLineX);
    page.AddCheck(centre + QStringLiteral(" [Y]"), CenterLineY);
    page.AddCheck(tr3("Raster im Vordergrund", "Grid in front", "Grille dans l´avant"), GridInFront);
    page.AddCaption(tr3("Farbe", "Colour", "Couleur"));
    page.AddColor(grid, GridColor);
    page.AddColor(tr3("Text", "Text", "Texte"), TextColor);
    page.AddColor(tr3("Hintergrund", "Background", "Fond"), background);
    page.AddCaption(tr3("Export", "Export", "Exportation"));
    page.AddCombo(Translate(QStringLiteral("Format")), exportFormat,
                  QStringList{QStringLiteral("JPEG (*.JPG)"), QStringLiteral("BITMAP (*.BMP)")}, 120);
    page.AddCaption(tr3("Hotkeys", "Hotkeys", "Raccourci"));
    for (size_t i = 0; i < HotkeyList.size(); ++i)
        page.AddHotkey(Translate(QStringLiteral("Hotkey")) + QLatin1Char(' ') + QString::number(i + 1), *HotkeyList[i],
                       HotkeyActions.get());
    page.AddCaption(Translate(QStringLiteral("Optionen")));
    page.AddEdit(tr3("Hinweistext", "Hint", "Commentaire"), Hint, 0, 120);
    if (userEdit()) page.AddCheck(Translate(QStringLiteral("Zur Laufzeit einstellbar")), RuntimeAdjustable);

    const int result = SharedPropertyDialog().ShowModal(page);
    if (result == mrOk) {
        GridKind = uint8_t(std::clamp(gridKind, int(gkNone), int(gkPolar)));
        ExportFormat = std::clamp(exportFormat, int(efJpeg), int(efBmp));
        SetHintergrundFarbe(background);
        // Colours and grid are part of the image, so the new settings show only after a redraw,
        // which costs the trace.
        ClearPlot();
    }
    update();
    return result;
}

// ---------------------------------------------------------------- TBTStiftplotter

TBTStiftplotter::TBTStiftplotter() {
    SetInputCount(14);
    SetOutputCount(0);
    FrontClassName = "TStiftplotter";
    DesignatorPrefix = "PLOT";
    HelpContext = 18081;
    TickFlag = true;
    HasProperties = false;
}

void TBTStiftplotter::AfterConstruction() {
    NameInputs();
    TBTFront::AfterConstruction();
}

QString TBTStiftplotter::GetDefaultCaption() const {
    return tr3("Stiftplotter", "Pen plotter", "Plotteur");
}

void TBTStiftplotter::NameInputs() {
    // The position in the list is the index of the input, and the constants used in Calculate must
    // agree with it.
    static const char* const names[] = {"X", "Y",  "OX", "OY", "RX",  "RY",  "D/U",
                                        "PW", "R", "G",  "B",  "FAD", "CRS", "|RST"};
    for (int i = 0; i < InputCount && i < 14; ++i) Inputs[size_t(i)].SetName(QLatin1String(names[i]));
}

// Null while no element is bound or if it is of another class; each caller tests for this.
TStiftplotter* TBTStiftplotter::Element() const {
    return qobject_cast<TStiftplotter*>(FrontElement);
}

void TBTStiftplotter::SimStart() {
    // Set before the test for an element, so that the reset input starts from a defined state in
    // either case.
    Reset.Previous = true;
    TStiftplotter* e = Element();
    if (!e) return;
    e->X = 0;
    e->Y = 0;
    // With the pen up, Plot moves to the origin without drawing; ClearPlot then removes the trace
    // of the previous run.
    e->PenDown = false;
    e->Plot();
    e->ClearPlot();
}

void TBTStiftplotter::Calculate() {
    // Read before the early return, so that the edge detection sees the input in each step even
    // without an element.
    const bool resetFalls = Reset.Falling(GetInputBit(kRST));
    TStiftplotter* e = Element();
    if (!e) return;
    const Extended ox = GetInputValue(kOX), oy = GetInputValue(kOY);
    e->X = GetInputValue(kX);
    e->Y = GetInputValue(kY);
    Extended rx = GetInputValue(kRX), ry = GetInputValue(kRY);
    // A range of zero would make Left equal to Right and lead to a division by zero in Plot.
    if (rx == 0) rx = 1;
    if (ry == 0) ry = 1;
    // The offset shifts the trace, so it is subtracted from the edges. RX = 2 and OX = 5 give -25
    // to 15: the middle is -5, and X = 0 appears 5 units to the right of it.
    e->Left = -10 * rx - ox;
    e->Bottom = -10 * ry - oy;
    e->Right = 10 * rx - ox;
    e->Top = 10 * ry - oy;
    e->PenDown = GetInputBit(kDU);
    e->SetCursorVisible(GetInputBit(kCRS));
    e->Red = VoltsToByte(GetInputValue(kR), 255);
    e->Green = VoltsToByte(GetInputValue(kG), 255);
    e->Blue = VoltsToByte(GetInputValue(kB), 255);
    e->FadeAmount = VoltsToByte(GetInputValue(kFAD), kMaxFade);
    const Extended width = GetInputValue(kPW);
    // Negative values and NaN give 0 and large ones 50, both decided before the rounding, so the
    // result fits the byte.
    e->PenWidth = uint8_t(!(width > 0) ? 0 : width >= kMaxPenWidth ? kMaxPenWidth : RoundToInt(width));
    // Needs all the fields above, so it comes after them. The reset follows, so that the segment
    // of this step is wiped as well.
    e->Plot();
    if (resetFalls) e->ClearPlot();
}

void TBTStiftplotter::Tick() {
    if (TStiftplotter* e = Element()) e->Fade();
}

void TBTStiftplotter::Paint(QPainter& canvas) {
    // The base class paints first; the symbol goes on top of it.
    TGrundBT::Paint(canvas);
    const QRect& b = BodyRect;
    const int cx = b.left() + (b.right() - b.left()) / 2, cy = b.top() + (b.bottom() - b.top()) / 2;
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing);
    QFont font = ArialOfCellHeight(40, true);
    font.setBold(true);
    canvas.setFont(font);
    canvas.setPen(symbol::kGray);
    symbol::DrawTextAtTop(canvas, cx - 30, cy - 119, QStringLiteral("X/Y"));
    // The axes show the selection by turning red, while the curve below is red in both states.
    canvas.setPen(symbol::SymbolPen(Selected ? symbol::kRed : ToQColor(TColor(Colour)), 3));
    canvas.drawLine(cx, cy + 36, cx, cy - 70);
    canvas.drawLine(cx, cy - 70, cx + 6, cy - 64);
    canvas.drawLine(cx, cy - 70, cx - 6, cy - 64);
    canvas.drawLine(cx - 48, cy - 14, cx + 48, cy - 14);
    canvas.drawLine(cx + 48, cy - 14, cx + 42, cy - 8);
    canvas.drawLine(cx + 48, cy - 14, cx + 42, cy - 20);
    canvas.setPen(symbol::SymbolPen(symbol::kRed, 3));
    canvas.setBrush(Qt::NoBrush);
    // The ellipse is centred on the crossing of the axes at cy - 14; moving one means moving the
    // other.
    canvas.drawEllipse(QRect(QPoint(cx - 30, cy - 34), QPoint(cx + 30, cy + 6)));
    canvas.restore();
}
