#pragma once
// TOscillograph: the window of the two-channel oscilloscope. It holds one sweep of 100 samples
// per channel, draws them on 10 x 10 divisions and offers the trigger, time-base and
// volts-per-division choices, the threshold dialog and printing. It does not sample: its
// component hands it the samples and decides when a sweep starts.
#include <QPixmap>
#include <QWidget>
#include <array>
#include <functional>

#include "core/services/Colors.h"
#include "core/services/PrintSettings.h"
#include "platform/Extended.h"

class QComboBox;
class QFrame;
class QGroupBox;
class QPainter;
class QToolButton;
class TPreviewDlg;
struct PrintJob;

enum TFarbStil : int32_t { fsBlue = 0, fsGreen = 1, fsYellow = 2 };

// The display of the scope: it keeps what it shows in a picture, so that a sample drawn while
// a slow sweep runs touches only its own columns, and repaints whole only when asked.
class TScopeDisplay : public QWidget {
    Q_OBJECT
public:
    explicit TScopeDisplay(QWidget* parent);
    // Runs on a double click (the element's handler once the window is docked).
    std::function<void()> OnDblClick;
    // The whole picture is drawn again at the next paint.
    void Invalidate();
    // The picture for drawing into; null until the first paint or after Invalidate.
    QPixmap* Picture();
    // Full redraws of the picture since the window was made.
    int FullPaints = 0;

    std::function<void(QPainter&)> OnPaint;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QPixmap picture_;
    bool valid_ = false;
};

class TOscillograph : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSamples = 101;
    static constexpr int kTimebaseCount = 13;
    static constexpr int kRangeCount = 34;

    explicit TOscillograph(QWidget* parent = nullptr);
    ~TOscillograph() override;

    // ---- properties
    bool Aufnahme() const { return aufnahme_; }
    void SetAufnahme(bool on);
    bool TriggerPositiv() const { return triggerPositiv_; }
    void SetTriggerPositiv(bool on);
    bool ToolsVisible() const { return toolsVisible_; }
    void SetToolsVisible(bool on);
    int TriggerIndex() const { return triggerIndex_; }
    void SetTriggerIndex(int index);
    double RangeA() const { return range_[0]; }
    double RangeB() const { return range_[1]; }
    void SetRangeA(double v);
    void SetRangeB(double v);
    TFarbStil FarbStil() const { return farbStil_; }
    void SetFarbStil(int scheme);

    // ---- fields
    std::array<std::array<float, kSamples>, 2> Samples{};
    int32_t SweepPos = 0;
    bool TriggerArmed = false;
    bool ChannelAOn = false, ChannelBOn = false;
    Extended Triggervoltage = 0;
    PrintSettings Print;

    // ---- controls
    QWidget* P_Display = nullptr;
    TScopeDisplay* PB_Display = nullptr;
    QFrame* Panel2 = nullptr;
    QToolButton *ToolBtn = nullptr, *PrintBtn = nullptr, *SB_Start = nullptr;
    QGroupBox *TriggerGroup = nullptr, *TimebaseGroup = nullptr, *RangeGroup = nullptr;
    QFrame* P_Color = nullptr;
    QToolButton *SchwelleBtn = nullptr, *TriggerBtn = nullptr;
    QComboBox *TriggerCombo = nullptr, *CB_TimeBase = nullptr, *RangeACombo = nullptr, *RangeBCombo = nullptr;

    // ---- tables
    // The sample period of a time-base index in units of 100 us; 1 for anything else.
    static int32_t GetSamplePeriod(int index);
    int32_t GetSamplePeriod() const;
    // Volts per division of a range index; 5 for a negative index.
    static double RangeFromIndex(int index);

    // y kept between -1 and height + 1, rounded.
    static int ClampY(double y, int height);
    int ClampY(double y) const;
    // The y of sample value s of channel c in a drawing `height` high.
    int SampleY(int channel, double value, int height) const;

    // Stores sample i of channel c (0 = A, 1 = B); with `live` it is drawn at once, erasing
    // the previous sweep's segment there.
    void StoreSample(int i, int channel, bool live, double value);
    // Background, optionally the grid, and the traces of the channels taking part, into `rect`.
    void PaintTraces(QPainter& canvas, const QRect& rect, bool withGrid) const;
    // The screen grid's lines between columns x1 and x2 (display coordinates).
    void DrawGridColumns(QPainter& canvas, int x1, int x2) const;

    // The whole scope for the printer or the preview: info line, headline, comments, traces.
    void RenderPrint(QPainter& canvas, QSize pageSize, bool onPrinter, PrintSettings& settings);
    void PrintTraces(QPainter& canvas, bool blackWhite, bool background) const;
    QString InfoText() const;
    PrintJob MakePrintJob();
    // How the preview is shown and where a PDF goes without a printer (tests set them).
    std::function<int(TPreviewDlg&)> ExecPreview;
    std::function<QString()> AskPdfFileName;

    // Colours of the scheme.
    TColor BackgroundColour() const;
    TColor TraceColour() const;
    TColor PrintTraceColour() const;

    // ---- handlers
    void SB_StartClick();
    void TriggerBtnClick();
    void TriggerComboChange();
    void CB_TimeBaseChange();
    void RangeAComboChange();
    void RangeBComboChange();
    void ToolBtnClick();
    void SchwelleBtnClick();
    void PrintBtnClick();
    // Prints at once with the kept settings.
    bool PrintScope();
    // The combo texts of the language that is set (the lists are the same in every language).
    void SetLanguageTexts();

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void PaintDisplay(QPainter& p);
    void LayoutTools();
    void RepaintDisplay();

    bool aufnahme_ = false;
    bool triggerPositiv_ = true;
    bool toolsVisible_ = true;
    int triggerIndex_ = 0;
    std::array<double, 2> range_{10.0, 10.0};
    TFarbStil farbStil_ = fsBlue;
};

// Glyphs the instrument windows draw for their tool buttons.
namespace glyph {
// The tool column shown (arrow to the right, to fold it) or hidden.
QIcon Tools(bool shown);
QIcon Threshold();
// A rising or falling edge.
QIcon Edge(bool rising);
}  // namespace glyph
