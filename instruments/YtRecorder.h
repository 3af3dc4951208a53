#pragma once
// TFPGraf: the front-panel element of the y(t) recorder. It keeps four channels of timed
// samples, shows them decimated to the plot width in its chart, follows the newest samples while
// a recording runs, and hands the operator's record, stop and play requests to its component
// through four events. TYT_Control is its toolbar: record, stop, play, print, file and zoom
// buttons, the time-base choice, a status text and the mouse read-out.
#include <QFrame>
#include <QTimer>
#include <deque>
#include <functional>
#include <vector>

#include "frontpanel/FP_Element.h"
#include "instruments/Graf.h"

class ElementRegistry;
struct GrfRecording;
class QComboBox;
class QLabel;
class QMenu;
class QToolButton;
class THotkey;

class TYT_Control : public QFrame {
    Q_OBJECT
public:
    explicit TYT_Control(QWidget* parent = nullptr);

    QFrame* P_Speedbar = nullptr;
    QToolButton *SB_Start = nullptr, *SB_Stop = nullptr, *SB_Print = nullptr, *SB_Load = nullptr,
                *SB_Save = nullptr, *SB_Clipboard = nullptr;
    QToolButton *SB_ZoomPlus = nullptr, *SB_ZoomMinus = nullptr, *SB_ZoomAll = nullptr,
                *sb_ZoomReset = nullptr, *sb_PageMinus = nullptr, *sb_PagePlus = nullptr,
                *SB_YRange = nullptr, *SB_Play = nullptr;
    QComboBox* TB_Combo = nullptr;
    QFrame* Panel1 = nullptr;
    QLabel *StatusLabel = nullptr, *xPosLabel = nullptr, *yPosLabel = nullptr;

    // Every button in the order of the two rows; each carries its action as the "tag" property.
    QList<QToolButton*> Buttons() const;
    // The hints of the current language.
    void SetLanguageTexts();

protected:
    void resizeEvent(QResizeEvent*) override;
};

class TFPGraf : public TFP_Element {
    Q_OBJECT
public:
    // Samples a channel may hold before every further sample asks the component to stop.
    static constexpr int kMaxSamples = 72000;
    static constexpr int kTimebaseCount = 20;

    explicit TFPGraf(QWidget* owner = nullptr);
    ~TFPGraf() override;

    double TimeWindow = 0;  // seconds the x view shows while above 0
    double yRangeLow = -10, yRangeHigh = 10;
    QString yRangeUnit = QStringLiteral("mV");
    QToolButton* ToggleButton = nullptr;
    bool BedienteilSichtbar = true;
    // One list per channel; deques keep each sample where it is, so display lists may point
    // into them while samples are added.
    std::vector<std::deque<ChartPoint>> SampleLists;
    TGraf* Graf = nullptr;
    double SampleInterval = 0.1;
    std::function<void(TFPGraf&)> OnTimebaseChange, OnRecord, OnPlay, OnStop;
    bool Running = false;
    bool Playing = false;
    // The component's sampling timer: a precise timer in the user-interface thread whose ticks
    // go to OnSampleTick (SampleTick is the seam tests tick by hand).
    QTimer SampleTimer;
    std::function<void()> OnSampleTick;
    void SampleTick();
    TYT_Control* Toolbar = nullptr;
    QString ExportPrefix, ImportFile;
    bool OverwriteFile = false;
    bool SkipNextStateLoad = false;
    int64_t LastFollowRepaint = 0;
    int16_t TimebaseIndex = 6;
    QStringList TimebaseTexts;
    QMenu* PopupMenu = nullptr;

    // The seconds of a time-base index.
    static double TimebaseSeconds(int index);

    void AddChannel();
    void AddSample(int channel, double time, double value);
    void ClearRecording();
    int GetFirstVisibleIndex() const;
    int GetLastVisibleIndex() const;
    // Decimation after every view change: about one sample per pixel column of the view.
    void RebuildDisplayLists();
    void FollowRecording(uint8_t n);
    void ZoomAll();
    void ZoomReset();
    void NextPage();
    void PrevPage();
    void SetSampleInterval(double seconds);
    void ApplyTimebase();
    void SetRunning(bool running);
    void SetBedienteilSichtbar(bool visible);
    // The recorder file: writes the recording with its view, labels, comments and annotations;
    // reads one after clearing the recording. A failure is reported; what a failed load read
    // until then stays. Both return whether they succeeded. `named`: a name made from the
    // project's texts, written only where no question is needed (SaveUnaskedFile); else one
    // the user chose. The load reads beside the user-interface thread and waits with the
    // events running but the user's input held back; a close by signal cuts it short (false,
    // nothing taken, nothing told).
    bool SaveGrfFile(const QString& name, bool named = false);
    bool LoadGrfFile(const QString& name);
    // The file dialog of the save (true) and load buttons; empty when cancelled.
    QString AskGrfFileName(bool save);
    // Where AskGrfFileName and load errors go instead of a dialog when set (tests).
    std::function<QString(bool save)> AskFileName;
    std::function<void(const QString&)> ShowFileError;
    // The action of a toolbar button's or popup item's tag.
    void ToolbarClick(int tag);
    void TimebaseComboChange();
    void ShowCursorPos();
    void HotkeyAction(const THotkey& hotkey);
    void HotkeyUp(const THotkey& hotkey);
    // The view of a fresh recording, of "Zoom reset" and of the settings.
    void ApplyResetView();
    // Repaints plot panel, x axis and y axis.
    void RepaintChart();

    // The chart's plot panel and y axis follow the background colour.
    void SetHintergrundFarbe(TColor colour) override;
    void SaveToStream(ValueWriter& w) override;
    void LoadFromStream(ValueReader& r, int version) override;
    int ShowProperties() override;
    void SaveState(IniFile& ini, const QString& prefix) override;
    bool LoadState(IniFile& ini, const QString& prefix, bool testOnly) override;

    // Enables the popup menu's items for the state the recorder is in, before it opens.
    void PopupMenuOpening();

protected:
    void resizeEvent(QResizeEvent*) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // The recording as the recorder file keeps it, and one read from a file taken in: each part
    // the read reached, in the file's order, with the samples added one by one.
    GrfRecording Recording() const;
    void TakeRecording(GrfRecording&& recording);
    void BuildPopupMenu();
    void LayoutChildren();
    void UpdateToggleGlyph();
};

// The clock's date and time as a serial: days since 30 December 1899, the fraction the time of day.
double DateTimeNow();

// The value a 6-byte real field of a record holds after `v` was stored in it.
double Stored6(Extended v);

// Registers the instruments' element kinds.
void registerInstrumentElementClasses(ElementRegistry& registry);
// Adds them to the program's element registry, once: the front panel cannot name them itself,
// as the instruments build on it.
void registerInstrumentElements();
