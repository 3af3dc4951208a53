/*
 * Runs a recorder on a timer of the front element: each due tick either stores the wired inputs as
 * samples or, in playback, puts stored samples on the outputs. Calculate watches the control
 * inputs for falling edges and the element's callbacks lead to the same start and stop methods.
 * Active says that the timer runs and Playing which of the two modes it serves; they change
 * together in those methods. PrepareSim may load a recording from a file, and SimStart then keeps
 * it instead of clearing.
 */
#include "instruments/YtComponent.h"

#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QToolButton>

#include "core/model/SymbolFonts.h"
#include "core/services/Colors.h"
#include "core/services/Files.h"
#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "core/stream/ValueStream.h"
#include "instruments/ExportNames.h"
#include "instruments/YtRecorder.h"
#include "platform/FileIO.h"
#include "platform/Rounding.h"

namespace {

constexpr int kVersionPlayback = 40;

// Colours have red in the lowest byte: the callers pass red for REC, green for PLAY and black for
// STOP.
void SetStatus(TFPGraf& e, const QString& text, TColor colour) {
    QLabel& label = *e.Toolbar->StatusLabel;
    label.setText(text);
    QPalette p = label.palette();
    p.setColor(QPalette::WindowText, ToQColor(colour));
    label.setPalette(p);
}

}  // namespace

TBTGraf::TBTGraf() {
    SetInputCount(6);
    SetOutputCount(0);
    FrontClassName = "TFPGraf";
    DesignatorPrefix = "YT";
    TickFlag = false;
    HasProperties = true;
    HelpContext = 18065;
}

TBTGraf::~TBTGraf() {
    // The timer and the callbacks hold a pointer to this component, so all of them are cut off
    // before it goes.
    if (TFPGraf* e = Element()) {
        e->SampleTimer.stop();
        e->OnSampleTick = nullptr;
        e->OnTimebaseChange = e->OnRecord = e->OnPlay = e->OnStop = nullptr;
    }
}

void TBTGraf::AfterConstruction() {
    NameInputs();
    NameOutputs();
    TBTFront::AfterConstruction();
}

QString TBTGraf::GetDefaultCaption() const {
    return tr3("Y(t)-Schreiber", "Y(t)-plotter", "Plotteur Y(t)");
}

void TBTGraf::NameInputs() {
    static const char* const names[] = {"|REC", "|STP", "E1", "E2", "E3", "E4", "|PLY"};
    // "|PLY" stands last, so switching playback on or off leaves the places of the other six
    // inputs unchanged.
    for (int i = 0; i < InputCount && i < 7; ++i) Inputs[size_t(i)].SetName(QLatin1String(names[i]));
}

void TBTGraf::NameOutputs() {
    static const char* const names[] = {"REC", "PLY", "O4", "O3", "O2", "O1"};
    for (int i = 0; i < OutputCount && i < 6; ++i) Outputs[size_t(i)].SetName(QLatin1String(names[i]));
}

TFPGraf* TBTGraf::Element() const {
    return qobject_cast<TFPGraf*>(FrontElement);
}

void TBTGraf::BindFrontElement(TFP_Element& element) {
    auto* e = qobject_cast<TFPGraf*>(&element);
    if (!e) return;
    // The element's own controls act through these callbacks. OnStop is also used by TimerTick to
    // end a playback.
    e->OnTimebaseChange = [this](TFPGraf&) { TimebaseChanged(); };
    e->OnRecord = [this](TFPGraf&) { StartRecording(); };
    e->OnPlay = [this](TFPGraf&) { StartPlayback(); };
    e->OnStop = [this](TFPGraf&) { StopRecording(); };
}

QStringList TBTGraf::BundledFiles() const {
    const TFPGraf* e = Element();
    if (!e || e->ImportFile.isEmpty()) return {};
    return {e->ImportFile};
}

void TBTGraf::SetAllowPlayback(bool value) {
    // Flag and pin counts form one rule: 7 inputs and 6 outputs with playback, 6 and 0 without.
    // LoadFromStream rejects a record that breaks it, so the flag should be changed only through
    // this method.
    AllowPlayback = value;
    if (value) {
        SetOutputCount(6);
        SetInputCount(7);
    } else {
        SetOutputCount(0);
        SetInputCount(6);
    }
}

void TBTGraf::SaveToStream(ValueWriter& writer) const {
    TBTFront::SaveToStream(writer);
    writer.WriteBoolean(AllowPlayback);
}

void TBTGraf::LoadFromStream(ValueReader& reader) {
    TBTFront::LoadFromStream(reader);
    if (reader.Version() >= kVersionPlayback) {
        AllowPlayback = reader.ReadBoolean();
        // The playback pins are part of the pin counts read before: a flag that disagrees with
        // them (a damaged record) would let a step drive outputs the component does not have.
        const bool pinsOfPlayback =
            AllowPlayback ? InputCount == 7 && OutputCount == 6 : InputCount == 6 && OutputCount == 0;
        if (!pinsOfPlayback) reader.Fail(QStringLiteral("playback flag and pin counts disagree"));
        NameInputs();
        NameOutputs();
    }
}

int TBTGraf::ShowProperties() {
    PropertyPage page;
    page.Caption = GetUserName();
    page.HelpContext = HelpContext;
    bool playback = AllowPlayback;
    page.AddCaption(Translate(QStringLiteral("Optionen")));
    page.AddEdit(Translate(QStringLiteral("Name")), UserName, 0, 120);
    page.AddCheck(Translate(QStringLiteral("Wiedergabe")), playback);
    const int result = SharedPropertyDialog().ShowModal(page);
    // The check box works on a copy, so the pins change only when the dialog is confirmed.
    if (result == 1) SetAllowPlayback(playback);
    return result;
}

void TBTGraf::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    const QRect& b = BodyRect;
    const int cx = b.left() + (b.right() - b.left()) / 2, cy = b.top() + (b.bottom() - b.top()) / 2;
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing);
    QFont font = ArialOfCellHeight(50, true);
    font.setBold(true);
    canvas.setFont(font);
    canvas.setPen(symbol::kGray);
    symbol::DrawTextAtTop(canvas, cx - 46, cy - 100, QStringLiteral("Y( t )"));
    canvas.setPen(symbol::SymbolPen(Selected ? symbol::kRed : ToQColor(TColor(Colour)), 3));
    canvas.drawLine(cx - 26, cy + 34, cx - 26, cy - 36);
    canvas.drawLine(cx - 26, cy - 36, cx - 20, cy - 30);
    canvas.drawLine(cx - 26, cy - 36, cx - 32, cy - 30);
    canvas.drawLine(cx - 30, cy + 30, cx + 39, cy + 30);
    canvas.drawLine(cx + 39, cy + 30, cx + 33, cy + 36);
    canvas.drawLine(cx + 39, cy + 30, cx + 33, cy + 24);
    canvas.setPen(symbol::SymbolPen(symbol::kRed, 3));
    const QPoint curve[] = {{cx - 26, cy + 30}, {cx - 6, cy - 10}, {cx + 29, cy - 10}};
    canvas.drawPolyline(curve, 3);
    canvas.setPen(symbol::SymbolPen(QColor(0, 0, 255), 3));
    canvas.drawLine(cx - 26, cy + 18, cx + 29, cy + 18);
    canvas.restore();
}

void TBTGraf::PrepareSim() {
    TFPGraf* e = Element();
    if (!e) return;
    e->SkipNextStateLoad = false;
    if (!e->ImportFile.isEmpty()) {
        e->ImportFile = FindDataFile(e->ImportFile);
        if (IsRegularFile(e->ImportFile)) {
            e->LoadGrfFile(e->ImportFile);
            // Tells SimStart to keep the recording just loaded; the flag is cleared above on each
            // preparation, so it holds for this import only.
            e->SkipNextStateLoad = true;
        }
    }
    e->Toolbar->SB_Play->setVisible(AllowPlayback);
    // The entry is taken by its position, the second in the menu; a change to the menu's order has
    // to be followed here.
    e->PopupMenu->actions()[1]->setVisible(AllowPlayback);
}

void TBTGraf::SimStart() {
    // Ends a run that is still active first, so that its recording can be saved before
    // ClearRecording drops it.
    StopRecording();
    if (TFPGraf* e = Element(); e && !e->SkipNextStateLoad) {
        e->SampleInterval = double(RecordInterval);
        e->ClearRecording();
    }
    SampleCount = 0;
    MinuteCount = 0;
    UpdateCount = 0;
    for (int i = 0; i < 4; ++i) ChannelWired[size_t(i)] = Inputs[size_t(kFirstChannel + i)].Connected;
    PrevRecLevel = PrevStopLevel = PrevPlayLevel = false;
}

void TBTGraf::Calculate() {
    if (AllowPlayback) {
        // The outputs are set before the edges are handled, so a start or stop in this step shows
        // on them in the next one.
        SetOutputBit(kOutPlay, Playing);
        SetOutputBit(kOutRec, Active && !Playing);
    }
    const bool rec = GetInputBit(kRec), stop = GetInputBit(kStop);
    // Stop is handled before record: if both inputs fall in one step during a run, the run ends
    // and a new recording starts. A falling "|REC" alone does nothing while the recorder is
    // active.
    if (Active && !stop && PrevStopLevel) StopRecording();
    if (!Active && !rec && PrevRecLevel) StartRecording();
    bool play = false;
    if (AllowPlayback) {
        play = GetInputBit(kPlay);
        if (!Active && !play && PrevPlayLevel) StartPlayback();
    }
    PrevStopLevel = stop;
    PrevRecLevel = rec;
    PrevPlayLevel = play;
}

void TBTGraf::TimebaseChanged() {
    const TFPGraf* e = Element();
    if (!e) return;
    RecordInterval = e->SampleInterval;
    // Aims at one display update per 0.1 s: an interval of 0.01 s gives 10 samples per update, and
    // an interval of 1 s rounds to 0 and is raised to 1.
    const int32_t n = RoundToInt(0.1L / RecordInterval);
    SamplesPerUpdate = uint8_t(n);
    if (SamplesPerUpdate < 1) SamplesPerUpdate = 1;
    // One short of the limit, so the very next sample brings an update.
    UpdateCount = uint16_t(SamplesPerUpdate - 1);
}

void TBTGraf::StartTimer() {
    // There is no null test here: callers must have checked the element.
    TFPGraf& e = *Element();
    // The interval is in seconds and the timer wants milliseconds, so 0.05 becomes 50. Above 60 s
    // the timer ticks once a minute and TimerTick counts the minutes.
    e.SampleTimer.setInterval(e.SampleInterval > 60 ? 60000 : RoundToInt(e.SampleInterval * 1000.0L));
    MinuteCount = 0;
    e.OnSampleTick = [this] { TimerTick(); };
    e.SampleTimer.start();
}

void TBTGraf::StartRecording() {
    TFPGraf* e = Element();
    if (!e) return;
    // Stopping first saves the old recording where an export prefix is set; SimStart then clears
    // the counters and reads anew which channels are wired.
    if (Active) StopRecording();
    SimStart();
    SetStatus(*e, QStringLiteral("REC"), 0x0000FF);
    e->ApplyTimebase();
    StartTimer();
    Active = true;
    Playing = false;
    PlaybackIndex = e->GetFirstVisibleIndex();
    e->SetRunning(true);
    e->Graf->SetStartZeit(DateTimeNow());
}

void TBTGraf::StartPlayback() {
    TFPGraf* e = Element();
    if (!e || !AllowPlayback || Playing) return;
    // This must come before Playing is set, because StopRecording saves a file only while Playing
    // is false.
    if (Active) StopRecording();
    Playing = true;
    e->Playing = true;
    SetStatus(*e, QStringLiteral("PLAY"), 0x008000);
    e->ApplyTimebase();
    StartTimer();
    Active = true;
    PlaybackIndex = e->GetFirstVisibleIndex();
    e->SetRunning(true);
}

QString TBTGraf::ExportFileName() const {
    const TFPGraf* e = Element();
    if (!e) return {};
    // The prefix comes from the project: made a plain file name, it cannot leave "Data".
    QString name = MakeValidFileName(e->ExportPrefix);
    if (e->OverwriteFile) {
        // With OverwriteFile the name stays the same, for example "Run.GRF" for the prefix "Run",
        // so each recording replaces the last; otherwise the suffix tells them apart.
        name += QStringLiteral(".GRF");
    } else {
        name += DateTimeNameSuffix() + QStringLiteral(".GRF");
    }
    // Windows allows no colon in a file name.
    name.replace(QLatin1Char(':'), QLatin1Char('.'));
    return name;
}

void TBTGraf::StopRecording() {
    TFPGraf* e = Element();
    if (!e || !Active) return;
    PlaybackIndex = e->GetFirstVisibleIndex();
    SetStatus(*e, QStringLiteral("STOP"), 0x000000);
    e->SetRunning(false);
    e->SampleTimer.stop();
    e->OnSampleTick = nullptr;
    // Playing still tells here which mode is ending, so it is cleared only below; a playback
    // produces no file.
    if (!Playing && !e->ExportPrefix.isEmpty()) {
        e->SaveGrfFile(ExportFolder() + ExportFileName(), true);
    }
    Active = false;
    Playing = false;
}

void TBTGraf::TimerTick() {
    TFPGraf* e = Element();
    if (!e || !Active) return;
    // For an interval of 180 s the first two minute ticks only count, since 180 is above 60 and
    // 120; the third passes and takes the sample, which sets the count back to 0.
    if (RecordInterval > 60 && RecordInterval > (MinuteCount + 1) * 60.0L) {
        ++MinuteCount;
        return;
    }
    if (Playing) {
        if (PlaybackIndex < 0) PlaybackIndex = 0;
        bool any = false;
        for (int i = 0; i < 4; ++i) {
            const std::deque<ChartPoint>& list = e->SampleLists[size_t(i)];
            // Channels may differ in length; one that has ended gets no new output value while the
            // others play on.
            if (int64_t(list.size()) <= PlaybackIndex) continue;
            const ChartPoint& s = list[size_t(PlaybackIndex)];
            SetOutputValue(ChannelOutput(i), s.Y);
            if (i == 0)
                e->Graf->CursorLine->setGeometry(chart::WidgetPlace(e->Graf->PlotArea->XToPixel(s.X)), 0, 1,
                                                 e->Graf->PlotArea->height());
            MinuteCount = 0;
            any = true;
        }
        // Playback ends once no channel has a sample left or the index has passed the visible part
        // of the chart.
        if (!any || e->GetLastVisibleIndex() < PlaybackIndex) {
            if (e->OnStop) e->OnStop(*e);
        }
        ++PlaybackIndex;
        ++SampleCount;
        return;
    }
    bool sampled = false;
    for (int i = 0; i < 4; ++i) {
        if (!ChannelWired[size_t(i)]) continue;
        const Extended v = GetInputValue(kFirstChannel + i);
        if (AllowPlayback) SetOutputValue(ChannelOutput(i), v);
        // The time of a sample comes from its number, not from the clock: at 0.02 s, sample 5 lies
        // at 0.1 s.
        e->AddSample(i, SampleCount * e->SampleInterval, double(v));
        MinuteCount = 0;
        sampled = true;
    }
    ++SampleCount;
    ++UpdateCount;
    if (UpdateCount >= SamplesPerUpdate) {
        // The view follows once per group of samples, not for each one, and only if this tick
        // stored something.
        if (sampled) e->FollowRecording(SamplesPerUpdate);
        UpdateCount = 0;
    }
}
