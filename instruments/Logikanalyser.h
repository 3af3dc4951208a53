#pragma once
// TMyAnalyser: the window of the eight-channel logic analyser. It holds 100 logic samples per
// channel, draws each channel as a trace beside its name, and offers the trigger choice, the
// sample clock (simulation steps, time or an external clock), a capture progress bar and
// printing. It does not sample: its component hands it one byte per clock and decides when a
// capture starts. The window cannot be closed by the user.
#include <QLabel>
#include <QWidget>
#include <array>
#include <functional>

#include "core/services/Colors.h"
#include "core/services/PrintSettings.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QPainter;
class QRadioButton;
class QToolButton;
class TPreviewDlg;
struct PrintJob;

// One channel's trace: a high sample at the top edge, a low one at the bottom, sample i at
// round(i x width / 101); high stretches may be filled white.
class TKanalDisplay : public QWidget {
    Q_OBJECT
public:
    explicit TKanalDisplay(QWidget* parent);
    bool FillHigh = false;
    std::array<bool, 100> Samples{};
    TColor Colour = 0x00FF00;

    // The trace on `canvas` in a box of `width` x `height` at the origin, in the pen set.
    void DrawTrace(QPainter& canvas, int width, int height, bool fill) const;

protected:
    void paintEvent(QPaintEvent*) override;
};

// A channel's name label.
class TLabel_D : public QLabel {
    Q_OBJECT
public:
    // A name from the project or its settings file is shown as it stands.
    explicit TLabel_D(QWidget* parent) : QLabel(parent) { setTextFormat(Qt::PlainText); }
    bool FontChange = true;
    TColor FontColour() const;
    void SetFontColour(TColor colour);
    // The element's double click once the window is docked.
    std::function<void()> OnDblClick;

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

// A plain area that hands its double clicks on.
class TClickArea : public QWidget {
    Q_OBJECT
public:
    explicit TClickArea(QWidget* parent) : QWidget(parent) {}
    std::function<void()> OnDblClick;
    std::function<void(QPainter&)> OnPaint;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

class TMyAnalyser : public QWidget {
    Q_OBJECT
public:
    static constexpr int kChannels = 8;
    static constexpr int kSamples = 100;

    explicit TMyAnalyser(QWidget* parent = nullptr);
    ~TMyAnalyser() override;

    // ---- properties
    bool Aufnahme() const { return aufnahme_; }
    void SetAufnahme(bool on);
    bool TriggerPositiv() const { return triggerPositiv_; }
    void SetTriggerPositiv(bool on);
    bool ToolsVisible() const { return toolsVisible_; }
    void SetToolsVisible(bool on);
    int TriggerIndex() const { return triggerIndex_; }
    void SetTriggerIndex(int index);

    // ---- fields
    int ChannelHeight = 20, ChannelWidth = 200;
    std::array<TLabel_D*, kChannels> Labels{};
    std::array<TKanalDisplay*, kChannels> Channels{};
    bool TriggerArmed = false;
    PrintSettings Print;
    // Samples stored of the running capture; the progress bar shows them.
    int Progress = 0;
    // The running capture, one byte per sample.
    std::array<uint8_t, kSamples> Capture{};

    // ---- controls
    QWidget* P_Display = nullptr;
    TClickArea* PB_Display = nullptr;
    QFrame* Panel2 = nullptr;
    QToolButton *ToolBtn = nullptr, *PrintBtn = nullptr, *SB_Start = nullptr, *TriggerBtn = nullptr;
    QGroupBox *TriggerGroup = nullptr, *TimebaseGroup = nullptr;
    QFrame *P_Color = nullptr, *P_Fortschritt = nullptr;
    TClickArea* PaintBox1 = nullptr;
    QComboBox *TriggerCombo = nullptr, *CB_Systemtakt = nullptr, *CB_TimeBase = nullptr;
    QRadioButton *RB_System = nullptr, *RB_Time = nullptr, *RB_Ext = nullptr;
    QCheckBox* cb_Fill = nullptr;

    // ---- tables
    // Steps skipped between samples for a system-clock index; 0 for anything else.
    static int GetSysClockDivider(int index);
    int GetSysClockDivider() const;
    // 50 ms ticks per sample for a time-clock index; 1 for anything else.
    static int GetTimeClockTicks(int index);
    int GetTimeClockTicks() const;

    void LayoutChannels();
    // Sample i of the running capture := v (bit k for channel k); the progress bar grows. The
    // last sample completes the capture, which the channel traces then take: they show whole
    // captures only, never the start of the next one over the end of the last.
    void StoreSample(int i, uint8_t v);
    void RepaintChannels();
    void FillTriggerCombo();
    void SetFillHigh();
    void SetLanguageTexts();

    // Prints.
    void RenderPrint(QPainter& canvas, QSize pageSize, bool onPrinter, PrintSettings& settings);
    PrintJob MakePrintJob();
    bool PrintAnalyser();
    std::function<int(TPreviewDlg&)> ExecPreview;
    std::function<QString()> AskPdfFileName;

    // ---- handlers
    void SB_StartClick();
    void TriggerBtnClick();
    void TriggerComboChange();
    void RB_SystemClick();
    void RB_TimeClick();
    void RB_ExtClick();
    void ToolBtnClick();
    void PrintBtnClick();

protected:
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void LayoutTools();
    void PaintProgress(QPainter& p);

    bool aufnahme_ = false;
    bool triggerPositiv_ = true;
    bool toolsVisible_ = true;
    int triggerIndex_ = 0;
};
