#pragma once
// The pen plotter: TStiftplotter draws the path of a point like a pen on paper into a picture of
// its own size (frame, grid, centre lines, range labels), lets old lines fade towards the
// background on every display tick, saves the picture as JPEG or BMP, copies and prints it;
// TBTStiftplotter hands it coordinates, range, pen and fading from its inputs in every step.
#include <QImage>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>

#include "core/model/Edges.h"
#include "core/model/GrundBT.h"
#include "core/services/PrintSettings.h"
#include "frontpanel/FP_Element.h"

class QMenu;
class THotkey;
class TPreviewDlg;
struct PrintJob;

class TStiftplotter : public TFP_Element {
    Q_OBJECT
public:
    enum GridKinds : uint8_t { gkNone = 0, gkCartesian = 1, gkPolar = 2 };
    enum ExportFormats : int32_t { efJpeg = 0, efBmp = 1 };
    enum LabelIndex { lbLeft = 0, lbRight = 1, lbBottom = 2, lbTop = 3 };

    explicit TStiftplotter(QWidget* owner = nullptr);
    ~TStiftplotter() override;

    // What the component writes before each Plot: the pen's point, the visible range, the pen.
    Extended X = 0, Y = 0;
    Extended Left = -10, Bottom = -10, Right = 10, Top = 10;
    bool PenDown = false;
    uint8_t Red = 0, Green = 0, Blue = 0;
    uint8_t PenWidth = 0;
    // Fading per tick, 0 (none) to 254.
    int32_t FadeAmount = 0;

    // The pen's last position in picture pixels, and whether a line may start there.
    int32_t PrevX = 0, PrevY = 0;
    bool PrevValid = false;

    uint8_t GridKind = gkCartesian;
    bool CenterLineX = true, CenterLineY = true, GridInFront = false;
    // Windows colour values; the background is HintergrundFarbe.
    TColor TextColor = 0x000000, GridColor = 0xC0C0C0;
    // The range labels (left, right, bottom, top) and those the plot was last cleared for.
    std::array<QString, 4> Labels, ShownLabels;
    QString UnitX = QStringLiteral("V"), UnitY = QStringLiteral("V");
    bool LabelTop = true, LabelBottom = true, LabelRight = true, LabelLeft = true;
    int32_t ExportFormat = efJpeg;
    PrintSettings Print;

    // The plot: opaque ARGB pixels of the paint box's size.
    QImage Bitmap;
    QWidget* PaintBox = nullptr;
    // The round cursor mark over the plot (painted by the paint box, not a widget of its own:
    // moving a widget in every step would cost more than drawing the line).
    QRect CursorRect{1, 1, 7, 7};
    QColor CursorFill{255, 255, 0};
    QMenu* PopupMenu = nullptr;

    // The save dialog of the menu; answers the chosen name or nothing. A file dialog unless set.
    std::function<QString()> AskSaveFileName;
    // Passed on to the preview and the printout (tests).
    std::function<int(TPreviewDlg&)> ExecPreview;
    std::function<QString()> AskPdfFileName;

    // Red + 256 × green + 65536 × blue.
    TColor PenColor() const { return TColor(Red) | TColor(Green) << 8 | TColor(Blue) << 16; }
    bool CursorVisible() const;
    void SetCursorVisible(bool on);

    // Moves the pen to (X, Y), drawing when it is down; a point outside the range breaks the line.
    void Plot();
    // An empty plot: frame, grid and labels; the next point starts a new line. Also after a resize.
    void ClearPlot();
    void DrawFrame();
    void DrawGrid();
    void DrawLabels();
    // One display tick: every pixel moves FadeAmount/255 of the way towards the background.
    void Fade();

    // A copy of the plot.
    QImage CopyAsBitmap() const;
    // The plot encoded by the export format; empty when it cannot be.
    QByteArray ImageBytes() const;
    // Saves the plot as JPEG or BMP by the export format; a failure is reported to the user.
    // `named`: a name made from the project's texts, written only where no question is needed
    // (SaveUnaskedFile); else one the user chose.
    bool SaveImage(const QString& fileName, bool named = false);
    // Saves under "<hint> <date> <time>" in the program's "Data" folder.
    bool AutoSaveImage();
    QString AutoSaveName() const;
    void CopyToClipboard();
    void SaveWithDialog();
    void MenuClick(int tag);
    void HotkeyPress(const THotkey& hotkey);
    void HotkeyRelease(const THotkey& hotkey);
    void PrintWithPreview();
    bool PrintPlot();
    // Headline, plot and comment lines on a printer page or the preview's paper of `size` pixels.
    void RenderPlot(QPainter& canvas, QSize size, bool onPrinter, PrintSettings& settings);
    void DrawBitmap(QPainter& canvas) const;

    void SaveToStream(ValueWriter& w) override;
    void LoadFromStream(ValueReader& r, int version) override;
    int ShowProperties() override;

    // The paint box's picture: the grid again when it lies in front, then the plot.
    void PaintBoxPaint(QPainter& p, const QRect& rect);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void BuildPopupMenu();
    void FitPaintBox();
    void UpdateLabels();
    PrintJob MakePrintJob();

    // The range and units the labels were last made of: FloatToStr runs only when they change.
    std::array<Extended, 4> labelRange_{};
    QString labelUnitX_, labelUnitY_;
    bool labelsMade_ = false;
    bool cursorOn_ = true;
};

class TBTStiftplotter : public TBTFront {
public:
    enum Input { kX, kY, kOX, kOY, kRX, kRY, kDU, kPW, kR, kG, kB, kFAD, kCRS, kRST };

    TBTStiftplotter();
    const char* ClassName() const override { return "TBTStiftplotter"; }
    void AfterConstruction() override;
    QString GetDefaultCaption() const override;
    void NameInputs() override;
    void NameOutputs() override {}
    void Paint(QPainter& canvas) override;
    void SimStart() override;
    void Calculate() override;
    void Tick() override;

    EdgeMemory Reset;

private:
    TStiftplotter* Element() const;
};
