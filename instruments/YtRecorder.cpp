/*
 * Builds the y(t) recorder's panel, a chart above a toolbar that can be hidden, and holds the
 * recorded samples. Samples are appended to one list per channel, while the curves hold pointers
 * to a thinned selection of them that is picked anew when the chart reports a zoom change. Buttons
 * and popup menu share one set of action tags handled by ToolbarClick; hotkeys have their own
 * numbering. Starting, playing and stopping are handed to callbacks, and the sample timer merely
 * passes its tick on. Recordings travel to and from files as a GrfRecording value. The end
 * registers the instruments' element classes with their owning components.
 */
#include "instruments/YtRecorder.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QToolButton>
#include <algorithm>
#include <atomic>
#include <cmath>

#include "core/services/Files.h"
#include "core/services/Language.h"
#include "core/services/ToolIcons.h"
#include "core/sheet/ActiveContent.h"
#include "core/widgets/PlainText.h"
#include "frontpanel/ElementRegistry.h"
#include "frontpanel/Hotkey.h"
#include "instruments/Analyser.h"
#include "instruments/GrfFile.h"
#include "instruments/Scope.h"
#include "instruments/Stiftplotter.h"
#include "instruments/XyRecorder.h"
#include "instruments/YtComponent.h"
#include "platform/Clock.h"
#include "platform/CloseBySignal.h"
#include "platform/FileIO.h"
#include "platform/Rounding.h"

namespace {

// Sample intervals in seconds, in the same order as TimebaseTexts and therefore as the combo box:
// index 6 is 0.1 s and reads "100 ms". An entry added or moved here must be added or moved there
// too.
constexpr double kTimebase[TFPGraf::kTimebaseCount] = {
    0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10, 30, 60, 120, 300, 600, 1200, 1800};
constexpr int kButton = 22;
// The height holds two rows of 22 pixel buttons below a 1 pixel edge: 1 + 2 * 22 = 45.
constexpr int kToolbarWidth = 317, kToolbarHeight = 45;
constexpr int kToggleSide = 15;

// The pictures of the buttons that the shared tool icons do not have.
enum class Glyph { Record, Play, ZoomReset, ToolbarShown, ToolbarHidden };

// Shapes are drawn on a 20 by 20 grid and scaled onto a pixmap of twice the wanted side: side 16
// gives 32 pixels and a scale of 1.6. The result stays sharp on high resolution screens.
QIcon DrawGlyph(Glyph g, int side) {
    QPixmap pm(side * 2, side * 2);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(2.0 * side / 20.0, 2.0 * side / 20.0);
    switch (g) {
        case Glyph::Record:
            p.setPen(QPen(QColor(0x80, 0, 0), 1));
            p.setBrush(QColor(0xE0, 0x20, 0x20));
            p.drawEllipse(QPointF(10, 10), 5.5, 5.5);
            break;
        case Glyph::Play: {
            QPainterPath t;
            t.moveTo(6, 4);
            t.lineTo(16, 10);
            t.lineTo(6, 16);
            t.closeSubpath();
            p.setPen(QPen(QColor(0, 0x60, 0), 1));
            p.setBrush(QColor(0x20, 0xB0, 0x20));
            p.drawPath(t);
            break;
        }
        case Glyph::ZoomReset:
            p.setPen(QPen(QColor(0x30, 0x30, 0x30), 1.6));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QPointF(8.5, 8.5), 5, 5);
            p.drawLine(QPointF(12.2, 12.2), QPointF(17, 17));
            p.drawLine(QPointF(6, 8.5), QPointF(11, 8.5));
            p.drawLine(QPointF(6, 6.5), QPointF(11, 6.5));
            p.drawLine(QPointF(6, 10.5), QPointF(11, 10.5));
            break;
        case Glyph::ToolbarShown:
        case Glyph::ToolbarHidden: {
            // An arrow down hides the toolbar, an arrow up shows it.
            QPainterPath t;
            if (g == Glyph::ToolbarShown) {
                t.moveTo(4, 7);
                t.lineTo(16, 7);
                t.lineTo(10, 14);
            } else {
                t.moveTo(4, 13);
                t.lineTo(16, 13);
                t.lineTo(10, 6);
            }
            t.closeSubpath();
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0x40, 0x40, 0x40));
            p.drawPath(t);
            break;
        }
    }
    // The painter has to let go of the pixmap before it is changed and copied into the icon. The
    // pixel ratio is set after drawing because a painter opened on a pixmap of ratio 2 would scale
    // by 2 once more.
    p.end();
    pm.setDevicePixelRatio(2.0);
    return QIcon(pm);
}

// The member pointer names the field of TYT_Control that receives the button, so one loop can
// create and place the whole table. The tag is the action number that ToolbarClick switches on.
struct ButtonSpec {
    QToolButton* TYT_Control::*field;
    int tag;
    int row, column;
};

}  // namespace

// Days since midnight of 30 December 1899, with the time of day as the fraction: 36 hours after
// the base gives 1.5. The base takes over the time spec of the current time, so both ends are read
// in the same kind of time.
double DateTimeNow() {
    const QDateTime now = CurrentClock().Now();
    const QDateTime base(QDate(1899, 12, 30), QTime(0, 0), now.timeSpec());
    return double(base.msecsTo(now)) / 86400000.0;
}

// ---------------------------------------------------------------- TYT_Control

TYT_Control::TYT_Control(QWidget* parent) : QFrame(parent) {
    resize(kToolbarWidth, kToolbarHeight);
    setAutoFillBackground(true);
    P_Speedbar = new QFrame(this);
    P_Speedbar->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    P_Speedbar->setLineWidth(1);
    P_Speedbar->setGeometry(0, 0, kToolbarWidth, kToolbarHeight);

    // The columns are tag, row and column; the tags do not follow the position. Row 0 ends after
    // column 5 to leave room for the time base combo box. The icon assignments below dereference
    // the fields, so a button must be in this table before it is given a picture.
    static const ButtonSpec kButtons[] = {
        {&TYT_Control::SB_Start, 1, 0, 0},      {&TYT_Control::SB_Stop, 2, 0, 1},
        {&TYT_Control::SB_Print, 6, 0, 2},      {&TYT_Control::SB_Load, 8, 0, 3},
        {&TYT_Control::SB_Save, 7, 0, 4},       {&TYT_Control::SB_Clipboard, 10, 0, 5},
        {&TYT_Control::SB_ZoomPlus, 11, 1, 0},  {&TYT_Control::SB_ZoomMinus, 12, 1, 1},
        {&TYT_Control::SB_ZoomAll, 5, 1, 2},    {&TYT_Control::sb_ZoomReset, 14, 1, 3},
        {&TYT_Control::sb_PageMinus, 15, 1, 4}, {&TYT_Control::sb_PagePlus, 16, 1, 5},
        {&TYT_Control::SB_YRange, 9, 1, 6},     {&TYT_Control::SB_Play, 13, 1, 7},
    };
    for (const ButtonSpec& b : kButtons) {
        auto* button = new QToolButton(P_Speedbar);
        button->setAutoRaise(true);
        button->setGeometry(1 + b.column * kButton, 1 + b.row * kButton, kButton, kButton);
        button->setIconSize(QSize(16, 16));
        button->setProperty("tag", b.tag);
        // A click leaves the keyboard focus where it was.
        button->setFocusPolicy(Qt::NoFocus);
        this->*b.field = button;
    }
    SB_Start->setIcon(DrawGlyph(Glyph::Record, 16));
    SB_Stop->setIcon(MakeToolIcon(ToolIcon::Stop, 16));
    SB_Print->setIcon(MakeToolIcon(ToolIcon::Print, 16));
    SB_Load->setIcon(MakeToolIcon(ToolIcon::Open, 16));
    SB_Save->setIcon(MakeToolIcon(ToolIcon::Save, 16));
    SB_Clipboard->setIcon(MakeToolIcon(ToolIcon::Copy, 16));
    SB_ZoomPlus->setIcon(MakeToolIcon(ToolIcon::ZoomPlus, 16));
    SB_ZoomMinus->setIcon(MakeToolIcon(ToolIcon::ZoomMinus, 16));
    SB_ZoomAll->setIcon(MakeToolIcon(ToolIcon::ZoomAll, 16));
    sb_ZoomReset->setIcon(DrawGlyph(Glyph::ZoomReset, 16));
    sb_PageMinus->setText(QStringLiteral("<"));
    sb_PagePlus->setText(QStringLiteral(">"));
    SB_YRange->setIcon(MakeToolIcon(ToolIcon::Configure, 16));
    SB_Play->setIcon(DrawGlyph(Glyph::Play, 16));

    TB_Combo = new QComboBox(P_Speedbar);
    // Starts at 1 + 6 * 22 + 2 = 135, just right of the sixth button, and ends at 199. At the
    // default width of 317 the label panel begins at 201, so the two do not overlap.
    TB_Combo->setGeometry(1 + 6 * kButton + 2, 2, 64, 20);
    TB_Combo->setMaxVisibleItems(32);
    TB_Combo->setFocusPolicy(Qt::NoFocus);
    // Black with aqua text, and a narrow arrow so that "30 min" fits in 64 pixels.
    TB_Combo->setStyleSheet(QStringLiteral(
        "QComboBox { background: black; color: aqua; border: 1px solid gray; padding-left: 3px; font-size: "
        "11px; }"
        "QComboBox::drop-down { width: 12px; border: none; }"
        "QComboBox::down-arrow { width: 0px; height: 0px; border-left: 4px solid black;"
        " border-right: 4px solid black; border-top: 5px solid aqua; }"
        "QComboBox QAbstractItemView { background: black; color: aqua; selection-background-color: teal; }"));

    Panel1 = new QFrame(P_Speedbar);
    StatusLabel = new QLabel(Panel1);
    StatusLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    xPosLabel = new QLabel(Panel1);
    yPosLabel = new QLabel(Panel1);
    for (QLabel* l : {StatusLabel, xPosLabel, yPosLabel}) {
        // The unit after the cursor's value comes from the project.
        l->setTextFormat(Qt::PlainText);
        QFont f = l->font();
        f.setPixelSize(11);
        l->setFont(f);
    }
    // Comes last because it sets tool tips on the buttons and the combo box, which must exist by
    // then.
    SetLanguageTexts();
}

// The recorder connects the click handlers from this list, so a button left out here would be
// visible but do nothing.
QList<QToolButton*> TYT_Control::Buttons() const {
    return {SB_Start,     SB_Stop,    SB_Print,     SB_Load,      SB_Save,     SB_Clipboard, SB_ZoomPlus,
            SB_ZoomMinus, SB_ZoomAll, sb_ZoomReset, sb_PageMinus, sb_PagePlus, SB_YRange,    SB_Play};
}

void TYT_Control::SetLanguageTexts() {
    SB_Start->setToolTip(tr3("Aufnahme", "Record", "Rec"));
    SB_Stop->setToolTip(tr3("Stop", "Stop", "Stop"));
    SB_Print->setToolTip(tr3("Drucken", "Print", "Imprimer"));
    SB_Load->setToolTip(tr3("Laden", "Load", "Charger"));
    SB_Save->setToolTip(tr3("Speichern", "Save", "Sauver"));
    SB_Clipboard->setToolTip(tr3("Zwischenablage", "Clipboard", "Presse-papiers"));
    SB_ZoomPlus->setToolTip(tr3("Zoom Y+", "Zoom +", "Zoomer +"));
    SB_ZoomMinus->setToolTip(tr3("Zoom Y-", "Zoom -", "Zoomer -"));
    SB_ZoomAll->setToolTip(tr3("Zoom alles", "Zoom all", "Zoomer tout"));
    sb_ZoomReset->setToolTip(tr3("Zoom Reset", "Zoom Reset", "Zoomer reset"));
    sb_PageMinus->setToolTip(tr3("Vorherige Seite", "Previous page", "Prochaine précédente"));
    sb_PagePlus->setToolTip(tr3("Nächste Seite", "Next page", "Prochaine suivante"));
    SB_YRange->setToolTip(tr3("Eigenschaften", "Properties", "Propriétés"));
    SB_Play->setToolTip(tr3("Wiedergabe", "Play", "Play"));
    TB_Combo->setToolTip(tr3("Abtastrate", "Sample rate", "Taux d´echantillonage"));
}

// The label panel sticks to the right edge: a width of 317 puts it at 201. The lower bound of 0
// keeps its left edge on the toolbar when the width is below 116.
void TYT_Control::resizeEvent(QResizeEvent*) {
    P_Speedbar->setGeometry(0, 0, width(), kToolbarHeight);
    Panel1->setGeometry(std::max(0, width() - 115 - 1), 1, 115, kToolbarHeight - 2);
    StatusLabel->setGeometry(0, 0, 112, 14);
    xPosLabel->setGeometry(2, 14, 112, 14);
    yPosLabel->setGeometry(2, 28, 112, 14);
}

// ---------------------------------------------------------------- TFPGraf

TFPGraf::TFPGraf(QWidget* owner) : TFP_Element(owner) {
    // The order of construction matters: the toolbar and chart come first, then the channels, then
    // the settings that reach into them, and the layout last.
    BuildPopupMenu();
    TimebaseTexts = {"1 ms",   "2 ms",   "5 ms",  "10 ms",  "20 ms",  "50 ms", "100 ms",
                     "200 ms", "500 ms", "1 s",   "2 s",    "5 s",    "10 s",  "30 s",
                     "1 min",  "2 min",  "5 min", "10 min", "20 min", "30 min"};
    BevelOuter = bvLowered;
    BevelWidth = 1;
    Toolbar = new TYT_Control(this);
    // The tag is read from the button's property at the click, so toolbar and popup menu end in
    // the same switch.
    for (QToolButton* b : Toolbar->Buttons())
        connect(b, &QToolButton::clicked, this, [this, b] { ToolbarClick(b->property("tag").toInt()); });
    Toolbar->TB_Combo->addItems(TimebaseTexts);
    // Qt emits activated for a choice by the user and not for setCurrentIndex, so setting the
    // index from code does not call the handler.
    connect(Toolbar->TB_Combo, &QComboBox::activated, this, [this] { TimebaseComboChange(); });
    // Twice the toolbar's height, 90 pixels, leaves about half of the smallest element to the
    // chart.
    setMinimumSize(Toolbar->P_Speedbar->width(), 2 * Toolbar->P_Speedbar->height());

    Graf = new TGraf(this);
    // The curves' points depend on the visible range and the plot width, so they are selected
    // again when the zoom changes.
    Graf->OnZoomChanged = [this] { RebuildDisplayLists(); };
    Graf->SetTimeMode(tmZeit);
    Graf->AutoZoom = false;
    Graf->PlotArea->OnCursorMove = [this] { ShowCursorPos(); };
    Graf->SetStartZeit(DateTimeNow());
    Graf->Print.ZoomFactor = 0.5;
    Graf->Print.SizePosition = 120;
    Graf->Print.CenterOnPage = true;
    Graf->Print.PrinterIndex = -1;
    // The colours below index curves 0 to 3, so the channels must have been added first.
    for (int i = 0; i < 4; ++i) AddChannel();
    const TColor colours[] = {0x0000FF, 0xFF0000, 0x008000, 0xFF00FF};
    for (int i = 0; i < 4; ++i) Graf->Kurven[i]->CurveColor = colours[i];
    // The interval and the time base that gives it: a project stores both and reading applies
    // the time base, so a new recorder keeps its 0.1 s through a save and an open.
    SampleInterval = Stored6(0.1);
    TimebaseIndex = 6;
    Toolbar->TB_Combo->setCurrentIndex(TimebaseIndex);
    // FollowRecording further down keeps the Y range it finds in the view, so the configured range
    // has to be in place before that call.
    Graf->PlotArea->ViewYLow = yRangeLow;
    Graf->PlotArea->ViewYHigh = yRangeHigh;
    Graf->SetYLabelText(yRangeUnit);

    ToggleButton = new QToolButton(Graf);
    ToggleButton->setAutoRaise(true);
    ToggleButton->setFocusPolicy(Qt::NoFocus);
    ToggleButton->setIconSize(QSize(11, 11));
    connect(ToggleButton, &QToolButton::clicked, this,
            [this] { SetBedienteilSichtbar(!BedienteilSichtbar); });

    resize(320, 192);
    FollowRecording(1);
    Running = Playing = false;
    Hint = tr3("Y(t)-Schreiber", "Y(t)-Plotter", "Plotteur-Y(t)");
    SetBedienteilSichtbar(true);
    // Qt's default coarse timer may be off by about 5 percent; the precise type aims at
    // millisecond accuracy. The timer is only set up in this constructor, not started.
    SampleTimer.setTimerType(Qt::PreciseTimer);
    SampleTimer.setInterval(10);
    connect(&SampleTimer, &QTimer::timeout, this, [this] { SampleTick(); });
    BackgroundFollowsPanel = false;
    SetHintergrundFarbe(0xFFFFFF);
    CreateHotkeys(
        10, [this](THotkey& h) { HotkeyAction(h); }, [this](THotkey& h) { HotkeyUp(h); });
    // The position in this list is the ActionIndex that HotkeyAction and HotkeyUp switch on: "=
    // REC" is 1 and "= TB-" is 13. Reordering the texts without the cases would give keys the
    // wrong action.
    HotkeyActions = std::make_unique<QStringList>(QStringList{" ---", "= REC", "= STP", "= PLY", "= CPY",
                                                              "= PRT", "= ZM+", "= ZM-", "= ZMA", "= ZMR",
                                                              "= SC+", "= SC-", "= TB+", "= TB-"});
    LayoutChildren();
}

TFPGraf::~TFPGraf() {
    // The curves point into the samples: they go first.
    delete Graf;
    Graf = nullptr;
}

// The element takes no samples of its own accord. The handler of this event is expected to deliver
// them through AddSample, and without a handler the tick has no effect.
void TFPGraf::SampleTick() {
    if (OnSampleTick) OnSampleTick();
}

// An index outside the table gives 0 instead of reading past it: 9 gives 1 s, while -1 and 20 give
// 0. A caller that divides by the result must check for that.
double TFPGraf::TimebaseSeconds(int index) {
    return index >= 0 && index < kTimebaseCount ? kTimebase[index] : 0;
}

void TFPGraf::resizeEvent(QResizeEvent* event) {
    TFP_Element::resizeEvent(event);
    LayoutChildren();
}

// Puts the toolbar at the bottom inside the frame and gives the chart the rest. With a size of 320
// by 192 and a frame of 1, the toolbar starts at row 146 and the chart is 145 high; with the
// toolbar hidden it is 190 high.
void TFPGraf::LayoutChildren() {
    // A layout can be asked for while there is no chart; the destructor resets the pointer as
    // well. The toggle button is not tested, so it must be created before a layout runs with a
    // chart present.
    if (!Graf) return;
    const int f = FrameWidth();
    const QRect inner(f, f, std::max(0, width() - 2 * f), std::max(0, height() - 2 * f));
    // bottom() of a QRect is the last row inside it, so 1 is added to get the first row below.
    int chartBottom = inner.bottom() + 1;
    if (BedienteilSichtbar) {
        Toolbar->setGeometry(inner.left(), inner.bottom() + 1 - kToolbarHeight, inner.width(),
                             kToolbarHeight);
        chartBottom -= kToolbarHeight;
    }
    Graf->setGeometry(inner.left(), inner.top(), inner.width(), std::max(0, chartBottom - inner.top()));
    // The button is a child of the chart, so these are chart coordinates: its lower left corner.
    // Raising it keeps it above the chart's other children.
    ToggleButton->setGeometry(1, Graf->height() - kToggleSide - 1, kToggleSide, kToggleSide);
    ToggleButton->raise();
}

// Grows both sides together, because list i and curve i belong to the same channel and are reached
// by the same index elsewhere.
void TFPGraf::AddChannel() {
    SampleLists.emplace_back();
    Graf->AddKurve();
}

// Appending to a std::deque leaves references to its elements valid, so the pointers held by the
// curves survive; a vector would move the samples when it grows. The new sample is not on a curve
// until the display lists are rebuilt.
void TFPGraf::AddSample(int channel, double time, double value) {
    if (channel < 0 || channel >= int(SampleLists.size())) return;
    std::deque<ChartPoint>& list = SampleLists[channel];
    list.push_back({time, value});
    // The sample that reaches the limit is already stored when the stop is requested. The list
    // itself is not capped: ending the recording is up to the handler.
    if (list.size() >= size_t(kMaxSamples) && OnStop) OnStop(*this);
}

// Empties the curves and samples, then the annotations. ApplyResetView brings back the configured
// Y range, which FollowRecording keeps while it moves the time axis to the start.
void TFPGraf::ClearRecording() {
    for (size_t i = 0; i < SampleLists.size(); ++i) {
        // The points go before the samples they point to, otherwise the curve would be left with
        // dangling pointers.
        Graf->Kurven[int(i)]->Points.clear();
        SampleLists[i].clear();
    }
    Graf->PlotArea->ClearKommentare();
    ApplyResetView();
    FollowRecording(1);
    RepaintChart();
}

// With a time window the view becomes 0 to TimeWindow. Without one the visible time span stays as
// it is and just the Y range is reset. Nothing is repainted here; that is left to the callers.
void TFPGraf::ApplyResetView() {
    if (TimeWindow > 0)
        Graf->SetZoom(0, TimeWindow, yRangeLow, yRangeHigh);
    else
        Graf->SetZoom(double(Graf->PlotArea->ViewXLow), double(Graf->PlotArea->ViewXHigh), yRangeLow,
                      yRangeHigh);
}

void TFPGraf::RepaintChart() {
    Graf->RepaintPlot();
    Graf->RepaintXAxis();
    Graf->RepaintYAxis();
}

// Relies on sample i lying at time i * SampleInterval: a left edge of 2.5 s at 0.1 s gives index
// 25. The result may be negative or lie past the last sample, so the caller has to clamp it.
int TFPGraf::GetFirstVisibleIndex() const {
    return RoundToInt(Graf->PlotArea->ViewXLow / SampleInterval);
}

int TFPGraf::GetLastVisibleIndex() const {
    return RoundToInt(Graf->PlotArea->ViewXHigh / SampleInterval);
}

// Picks about one sample per pixel column of the visible span, so that drawing costs depend on the
// width and not on the length of the recording. A view of 400 s at 0.1 s on 200 pixels holds 4000
// samples, which gives a step of 20.
void TFPGraf::RebuildDisplayLists() {
    const TRaster& area = *Graf->PlotArea;
    for (size_t c = 0; c < SampleLists.size(); ++c) {
        const std::deque<ChartPoint>& samples = SampleLists[c];
        // Fewer than two samples make no line, and the curve's points are left untouched.
        if (samples.size() <= 1) continue;
        std::vector<const ChartPoint*>& points = Graf->Kurven[int(c)]->Points;
        points.clear();
        const int64_t count = int64_t(samples.size());
        const int64_t first = std::max<int64_t>(0, GetFirstVisibleIndex());
        const int64_t last = std::min<int64_t>(count - 1, GetLastVisibleIndex());
        // The points were cleared just above, so a curve that lies outside the view shows nothing.
        if (first >= last) continue;
        Extended d = (area.ViewXHigh - area.ViewXLow) / SampleInterval / std::max(1, area.width());
        // Zoomed in, a pixel covers less than one sample, and a step below 1 would pick the same
        // sample repeatedly; a step of 0 would never end the loop. The negated test also catches a
        // NaN, which a plain less-than would let through.
        if (!(d >= 1.0L)) d = 1.0L;
        // The extra places are for the neighbours outside the view and for rounding: indices 0 to
        // 4000 with a step of 20 reserve 203.
        points.reserve(size_t(Extended(last - first) / d) + 3);
        // Starts one sample left of the view so that the line enters from the edge. When the view
        // begins at index 0 there is no earlier sample and sample 0 itself is taken.
        points.push_back(&samples[size_t(first > 0 ? first - 1 : 0)]);
        for (int64_t k = 1;; ++k) {
            // The index is computed from k each time, so rounding errors do not add up: a step of
            // 2.4 gives offsets 2, 5, 7.
            const int64_t i = first + RoundToInt64(k * d);
            if (i > last) break;
            points.push_back(&samples[size_t(i)]);
        }
        // One sample beyond the right edge lets the line run out of the view.
        if (last + 1 < count) points.push_back(&samples[size_t(last + 1)]);
    }
}

// Moves the time axis to the end of the longest channel and keeps the Y range, unless AutoZoom
// fits the whole recording. The parameter is the distance passed on to the soft scroll.
void TFPGraf::FollowRecording(uint8_t n) {
    if (Graf->AutoZoom) {
        ZoomAll();
        return;
    }
    size_t m = 0;
    for (const auto& list : SampleLists) m = std::max(m, list.size());
    // One interval past the newest sample: 50 samples at 0.1 s end at 5.0 s, with the newest at
    // 4.9 s. On 200 pixels without a time window the view then runs from -15.0 to 4.9 s.
    const double tEnd = SampleInterval * double(m);
    const TRaster& area = *Graf->PlotArea;
    if (TimeWindow > 0) {
        Graf->SetZoom(tEnd - TimeWindow, tEnd, double(area.ViewYLow), double(area.ViewYHigh));
        // At most one repaint per pixel's worth of time.
        const Clock& clock = CurrentClock();
        // A 60 s window on 300 pixels moves by one pixel in 0.2 s, so calls that come sooner skip
        // the repaint. The zoom was already set above, so the next repaint shows the latest
        // position.
        const int64_t now = clock.PerfCounter();
        if (Extended(now - LastFollowRepaint) / clock.PerfFrequency() >=
            Extended(TimeWindow) / std::max(1, Graf->PlotPanel->width())) {
            Graf->RepaintPlot();
            Graf->RepaintXAxis();
            LastFollowRepaint = now;
        }
        return;
    }
    // One sample per pixel column, the newest at the right edge.
    Graf->SetZoom(tEnd - SampleInterval * area.width(), tEnd - SampleInterval, double(area.ViewYLow),
                  double(area.ViewYHigh));
    // With fewer than two samples there is no line to shift yet, so plot and time axis are painted
    // afresh.
    if (m >= 2) {
        Graf->SoftScrollBy(n);
    } else {
        Graf->RepaintPlot();
        Graf->RepaintXAxis();
    }
}

void TFPGraf::ZoomAll() {
    // During a recording or playback the view belongs to FollowRecording, so a request by the user
    // is ignored unless AutoZoom is on, where FollowRecording itself comes through here.
    if (Running && !Graf->AutoZoom) return;
    double tMin = 1e30, tMax = -1e30, vMin = 1e30, vMax = -1e30;
    for (const auto& list : SampleLists)
        for (const ChartPoint& s : list) {
            tMin = std::min(tMin, s.X);
            tMax = std::max(tMax, s.X);
            vMin = std::min(vMin, s.Y);
            vMax = std::max(vMax, s.Y);
        }
    // A flat curve would give a range of zero height, so it is widened both ways: a constant 5 is
    // shown from -99995 to 100005.
    if (vMin == vMax) {
        vMin -= 100000;
        vMax += 100000;
    }
    Graf->SetZoom(tMin, tMax, vMin, vMax);
    RepaintChart();
}

void TFPGraf::ZoomReset() {
    ApplyResetView();
    RepaintChart();
}

// Moves the view by its own width: 0 to 20 s becomes 20 to 40 s. The Y range returns to the
// configured one, so a Y zoom is lost on paging.
void TFPGraf::NextPage() {
    const TRaster& area = *Graf->PlotArea;
    const double s = double(area.ViewXHigh - area.ViewXLow);
    Graf->SetZoom(double(area.ViewXLow) + s, double(area.ViewXHigh) + s, yRangeLow, yRangeHigh);
    RepaintChart();
}

void TFPGraf::PrevPage() {
    const TRaster& area = *Graf->PlotArea;
    const double s = double(area.ViewXHigh - area.ViewXLow);
    Graf->SetZoom(double(area.ViewXLow) - s, double(area.ViewXHigh) - s, yRangeLow, yRangeHigh);
    RepaintChart();
}

// Stores the interval and reports it before the recording is cleared and a running activity is
// restarted, so the handlers called later already find the new value.
void TFPGraf::SetSampleInterval(double seconds) {
    SampleInterval = Stored6(seconds);
    if (OnTimebaseChange) OnTimebaseChange(*this);
    // Remembered up front because a stop that goes through SetRunning(false) resets Playing, and
    // the restart below must still know which activity to resume.
    const bool playing = Playing;
    // Sample positions are derived from the interval, so samples taken with the old one would no
    // longer match their index. During playback the recording is kept, since it is what is being
    // played.
    if (!playing) ClearRecording();
    if (Running) {
        // The running activity starts again with the new interval.
        if (OnStop) OnStop(*this);
        if (playing) {
            if (OnPlay) OnPlay(*this);
        } else if (OnRecord) {
            OnRecord(*this);
        }
    }
}

// TimebaseIndex has to be set before the call. An index outside the table leaves the interval and
// the recording alone.
void TFPGraf::ApplyTimebase() {
    if (TimebaseIndex >= 0 && TimebaseIndex < kTimebaseCount) SetSampleInterval(kTimebase[TimebaseIndex]);
    Toolbar->TB_Combo->setCurrentIndex(TimebaseIndex);
}

// Passes the state on to the chart and plot, and locks the time base while running. Stopping also
// ends playback. The cursor line follows Playing, so Playing must be set before this is called
// with true for the line to appear.
void TFPGraf::SetRunning(bool running) {
    Running = running;
    Graf->Running = running;
    Graf->PlotArea->Running = running;
    Graf->XLabel->setVisible(!running);
    Toolbar->xPosLabel->clear();
    Toolbar->yPosLabel->clear();
    Toolbar->TB_Combo->setEnabled(!running);
    if (!running) Playing = false;
    Graf->CursorLine->setVisible(Playing);
}

// The flag is stored first because both the glyph and the layout read it; the layout then gives
// the toolbar's 45 rows to the chart or takes them back.
void TFPGraf::SetBedienteilSichtbar(bool visible) {
    BedienteilSichtbar = visible;
    Toolbar->setVisible(visible);
    UpdateToggleGlyph();
    Toolbar->raise();
    LayoutChildren();
}

void TFPGraf::UpdateToggleGlyph() {
    ToggleButton->setIcon(DrawGlyph(BedienteilSichtbar ? Glyph::ToolbarShown : Glyph::ToolbarHidden, 11));
}

// Common end point of the toolbar buttons and the popup menu, and of the record and stop hotkeys.
// The tags come from the button table and BuildPopupMenu; an unknown tag does nothing.
void TFPGraf::ToolbarClick(int tag) {
    switch (tag) {
        case 1:
            // The old recording is dropped before the new one starts, so samples of two recordings
            // do not end up in one list.
            ClearRecording();
            if (OnRecord) OnRecord(*this);
            break;
        case 2:
            if (OnStop) OnStop(*this);
            Graf->RepaintPlot();
            break;
        case 5:
            ZoomAll();
            break;
        case 6:
            Graf->PrintWithPreview();
            break;
        case 9:
            ShowProperties();
            break;
        case 10:
            Graf->CopyToClipboard();
            break;
        case 11:
            Graf->ZoomYIn();
            break;
        case 12:
            Graf->ZoomYOut();
            break;
        case 13:
            if (OnPlay) OnPlay(*this);
            break;
        case 14:
            ZoomReset();
            break;
        case 15:
            PrevPage();
            break;
        case 16:
            NextPage();
            break;
        case 7:
            // An empty name means that the dialog was cancelled, and nothing is written.
            if (const QString name = AskGrfFileName(true); !name.isEmpty()) SaveGrfFile(name);
            break;
        case 8:
            if (const QString name = AskGrfFileName(false); !name.isEmpty()) LoadGrfFile(name);
            break;
        default:
            break;
    }
}

void TFPGraf::TimebaseComboChange() {
    TimebaseIndex = int16_t(Toolbar->TB_Combo->currentIndex());
}

void TFPGraf::ShowCursorPos() {
    Toolbar->xPosLabel->setText(Graf->PlotArea->CursorXText);
    Toolbar->yPosLabel->setText(Graf->PlotArea->CursorYText + QLatin1Char(' ') + yRangeUnit);
}

// The cases are positions in HotkeyActions. Index 5, printing, is missing on purpose because
// HotkeyUp handles it. Record and stop go through ToolbarClick, so a recording started by key also
// clears the old one.
void TFPGraf::HotkeyAction(const THotkey& hotkey) {
    QComboBox& combo = *Toolbar->TB_Combo;
    switch (hotkey.ActionIndex) {
        case 1:
            ToolbarClick(1);
            break;
        case 2:
            ToolbarClick(2);
            break;
        case 3:
            if (OnPlay) OnPlay(*this);
            break;
        case 4:
            Graf->CopyToClipboard();
            break;
        case 6:
            Graf->ZoomYIn();
            break;
        case 7:
            Graf->ZoomYOut();
            break;
        case 8:
            ZoomAll();
            break;
        case 9:
            ZoomReset();
            break;
        case 10:
            NextPage();
            break;
        case 11:
            PrevPage();
            break;
        case 12:
            // SetRunning disables the combo box, and testing it here applies the same lock to the
            // keys. The step stops at the last entry instead of wrapping round. The handler is
            // called directly because setCurrentIndex does not trigger activated.
            if (combo.isEnabled() && combo.currentIndex() < kTimebaseCount - 1) {
                combo.setCurrentIndex(combo.currentIndex() + 1);
                TimebaseComboChange();
            }
            break;
        case 13:
            if (combo.isEnabled() && combo.currentIndex() > 0) {
                combo.setCurrentIndex(combo.currentIndex() - 1);
                TimebaseComboChange();
            }
            break;
        default:
            break;
    }
}

void TFPGraf::HotkeyUp(const THotkey& hotkey) {
    // Printing waits for the key to come up, so that a held key prints once.
    if (hotkey.ActionIndex == 5) Graf->PrintChart();
}

// The base class stores the colour first, and the chart then takes the stored value rather than
// the argument. The chart must already exist.
void TFPGraf::SetHintergrundFarbe(TColor colour) {
    TFP_Element::SetHintergrundFarbe(colour);
    Graf->SetPlotPanelColor(HintergrundFarbe);
    Graf->SetYAxisColor(HintergrundFarbe);
}

// ---------------------------------------------------------------- recorder file

GrfRecording TFPGraf::Recording() const {
    // Takes a copy of the settings, samples and annotations, so the result does not depend on the
    // element afterwards.
    GrfRecording g;
    const TRaster& area = *Graf->PlotArea;
    g.TimebaseIndex = TimebaseIndex;
    g.XLabel = Graf->XLabel->text();
    g.YLabel = Graf->YLabel->text();
    g.View = {double(area.ViewXLow), double(area.ViewXHigh), double(area.ViewYLow), double(area.ViewYHigh)};
    g.XLimitLow = Graf->XLimitLow;
    g.XLimitHigh = Graf->XLimitHigh;
    g.YLimitLow = Graf->YLimitLow;
    g.YLimitHigh = Graf->YLimitHigh;
    g.Headline = Graf->Print.Headline;
    g.TimeMode = Graf->TimeMode;
    g.StartZeit = Graf->StartZeit;
    g.CommentLines = Graf->Print.CommentLines;
    // A channel per curve, with the samples of its list.
    for (int i = 0; i < Graf->Kurven.size(); ++i) {
        const TKurve& curve = *Graf->Kurven[i];
        GrfRecording::Channel& channel = g.Channels.emplace_back();
        channel.Unit = curve.CurveUnit;
        channel.Name = curve.CurveName;
        channel.Colour = curve.CurveColor;
        // A curve without a sample list still gets a channel, just an empty one, so that channel
        // numbers match curve numbers.
        if (i < int(SampleLists.size()))
            for (const ChartPoint& s : SampleLists[size_t(i)]) channel.Samples.push_back({s.X, s.Y});
    }
    for (const TKommentar* k : area.Kommentare)
        g.Annotations.push_back({k->text(), k->LabelX, k->LabelY, k->PointX, k->PointY});
    return g;
}

void TFPGraf::TakeRecording(GrfRecording&& g) {
    // Fields absent from the file leave the present settings alone. The time base must be applied
    // first: unless a playback is running, it clears the recording and resets the view, which
    // would wipe out samples, annotations and zoom taken before it.
    if (g.TimebaseIndex) {
        TimebaseIndex = *g.TimebaseIndex;
        ApplyTimebase();
    }
    if (g.XLabel) Graf->SetXLabelText(*g.XLabel);
    if (g.YLabel) Graf->SetYLabelText(*g.YLabel);
    if (g.XLimitLow) Graf->XLimitLow = *g.XLimitLow;
    if (g.XLimitHigh) Graf->XLimitHigh = *g.XLimitHigh;
    if (g.YLimitLow) Graf->YLimitLow = *g.YLimitLow;
    if (g.YLimitHigh) Graf->YLimitHigh = *g.YLimitHigh;
    if (g.Headline) Graf->Print.Headline = *g.Headline;
    if (g.TimeMode) Graf->SetTimeMode(*g.TimeMode);
    if (g.StartZeit) Graf->SetStartZeit(*g.StartZeit);
    // The limits just taken apply to the view.
    if (g.View) Graf->SetZoom((*g.View)[0], (*g.View)[1], (*g.View)[2], (*g.View)[3]);
    if (g.CommentLines) Graf->Print.CommentLines = *g.CommentLines;
    // Stops at the shorter of the two, so channels of the file beyond the existing curves are
    // ignored.
    for (int i = 0; i < int(g.Channels.size()) && i < Graf->Kurven.size(); ++i) {
        GrfRecording::Channel& channel = g.Channels[size_t(i)];
        TKurve& curve = *Graf->Kurven[i];
        if (channel.Unit) curve.CurveUnit = *channel.Unit;
        if (channel.Name) curve.CurveName = *channel.Name;
        if (channel.Colour) curve.CurveColor = *channel.Colour;
        // Each sample is given up as it is taken, so that a recording is not held twice.
        for (; !channel.Samples.empty(); channel.Samples.pop_front())
            AddSample(i, channel.Samples.front().Time, channel.Samples.front().Value);
    }
    for (const GrfRecording::Annotation& a : g.Annotations) {
        // Created at a provisional place; the positions given in the file replace it one by one,
        // and a missing one keeps its initial value.
        TKommentar* k = Graf->PlotArea->AddKommentar(0, 0);
        if (a.Text) {
            k->setText(*a.Text);
            // The label has to be fitted to its new text.
            k->adjustSize();
        }
        if (a.LabelX) k->LabelX = *a.LabelX;
        if (a.LabelY) k->LabelY = *a.LabelY;
        if (a.PointX) k->PointX = *a.PointX;
        if (a.PointY) k->PointY = *a.PointY;
    }
}

// The bytes are complete before either save routine is called, and its result is passed on. The
// flag decides which of the two writes them.
bool TFPGraf::SaveGrfFile(const QString& name, bool named) {
    const QByteArray bytes = GrfFileBytes(Recording());
    return named ? SaveUnaskedFile(name, bytes) : SaveFileBytes(name, bytes);
}

// Far beyond any recording: a device named as a recorder file cannot fill the memory.
constexpr qint64 kMaxGrfFileBytes = qint64(256) << 20;

bool TFPGraf::LoadGrfFile(const QString& name) {
    // The present recording is gone from here on, even if the file then turns out to be
    // unreadable.
    ClearRecording();
    // The file is read beside the user-interface thread, which keeps answering (input aside)
    // while it waits; a close by signal ends the wait and cuts the read short.
    struct Import {
        // Shared between the waiting side and the reading thread, hence atomic. The struct can
        // live on this stack frame because the call below waits for the reader.
        std::atomic<bool> cancel{false};
        int fileError = 0;
        QString error;
        GrfRecording recording;
    } import;
    // Counted before the read starts, so that the reading thread does not touch the widgets.
    const int channels = int(Graf->Kurven.size());
    // Events are still handled during the wait, so the element may be deleted meanwhile. The
    // guarded pointer then becomes null, and the test after the wait returns before a member is
    // used.
    const QPointer<TFPGraf> self(this);
    const bool cut = !RunBesideTheWindow(
        [&import, name, channels] {
            import.error = ReadGrfFile(name, kMaxGrfFileBytes, channels, import.recording, import.fileError,
                                       GrfLimits(), &import.cancel);
        },
        import.cancel);
    // Cut short by the close: nothing read is taken and nobody is told.
    if (!self || cut) return false;
    const QString error = import.fileError ? FileErrorText(import.fileError) : import.error;
    // A file error means that nothing is taken. An error in the contents still lets through what
    // was read up to then, although the function returns false and the message is shown.
    if (import.fileError == 0) TakeRecording(std::move(import.recording));
    // What was read stays, placed and shown.
    Graf->ApplyRasterZoom();
    RepaintChart();
    if (error.isEmpty()) return true;
    const QString text = name + QStringLiteral(":\n") + error;
    // A handler, if set, replaces the message box, which would otherwise wait for the user.
    if (ShowFileError)
        ShowFileError(text);
    else
        ShowMessageBox(this, QMessageBox::Warning, Hint, text);
    return false;
}

// Returns an empty name when the user cancels. A handler set in AskFileName replaces the dialog
// entirely.
QString TFPGraf::AskGrfFileName(bool save) {
    if (AskFileName) return AskFileName(save);
    const QString filter = QStringLiteral("Graph (*.GRF *.grf)");
    QFileDialog dialog(this);
    dialog.setNameFilter(filter);
    // A name typed without an extension gets one: "test" becomes "test.GRF".
    dialog.setDefaultSuffix(QStringLiteral("GRF"));
    dialog.setOption(QFileDialog::ReadOnly, false);
    if (save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

// ---------------------------------------------------------------- popup menu

void TFPGraf::BuildPopupMenu() {
    // The tags are those of the toolbar buttons. The order of entries matters as well:
    // PopupMenuOpening finds them by position, and separators count.
    PopupMenu = new QMenu(this);
    const auto item = [this](const QString& text, int tag) {
        QAction* a = PopupMenu->addAction(text);
        connect(a, &QAction::triggered, this, [this, tag] { ToolbarClick(tag); });
        a->setData(tag);
    };
    item(tr3("Aufnahme", "Record", "Record"), 1);
    item(tr3("Wiedergabe", "Play", "Play"), 13);
    item(QStringLiteral("Stop"), 2);
    PopupMenu->addSeparator();
    item(tr3("Einstellungen...", "Settings...", "Setup..."), 9);
    PopupMenu->addSeparator();
    item(tr3("Zoom alles", "Zoom all", "Zoomer tout"), 5);
    item(QStringLiteral("Zoom reset"), 14);
    PopupMenu->addSeparator();
    item(tr3("Laden...", "Load...", "Charger..."), 8);
    item(tr3("Speichern...", "Save...", "Sauver..."), 7);
    item(tr3("Drucken...", "Print...", "Imprimer..."), 6);
    item(tr3("Zwischenablage", "Clipboard", "Presse-papiers"), 10);
}

// Counting from 0 with separators included, 7 is "Zoom reset" and 9 is "Load...". Both are blocked
// while running, since one would move the view and the other would clear the recording in use.
// Inserting a menu entry before them shifts these numbers.
void TFPGraf::PopupMenuOpening() {
    const QList<QAction*> items = PopupMenu->actions();
    items[7]->setEnabled(!Running);
    items[9]->setEnabled(!Running);
}

void TFPGraf::contextMenuEvent(QContextMenuEvent* event) {
    if (userEdit()) return;
    PopupMenuOpening();
    // popup() returns at once, so the entries keep the state they were given just before opening.
    PopupMenu->popup(event->globalPos());
}

// ---------------------------------------------------------------- registration

void registerInstrumentElementClasses(ElementRegistry& registry) {
    // Pairs an element class with the component class that owns it, each under its name as text. A
    // new instrument needs such a pair here.
    registry.Register(
        ElementKind::Of<TFPGraf>(QStringLiteral("TFPGraf")).OwnedBy<TBTGraf>(QStringLiteral("TBTGraf")));
    registry.Register(
        ElementKind::Of<TFPXY>(QStringLiteral("TFPXY")).OwnedBy<TBTXY>(QStringLiteral("TBTXY")));
    registry.Register(ElementKind::Of<TStiftplotter>(QStringLiteral("TStiftplotter"))
                          .OwnedBy<TBTStiftplotter>(QStringLiteral("TBTStiftplotter")));
    registry.Register(ElementKind::Of<TFP_Scope>(QStringLiteral("TFP_Scope"))
                          .OwnedBy<TBT_Scope>(QStringLiteral("TBT_Scope")));
    registry.Register(ElementKind::Of<TFP_Analyser>(QStringLiteral("TFP_Analyser"))
                          .OwnedBy<TBT_Analyser>(QStringLiteral("TBT_Analyser")));
}

void registerInstrumentElements() {
    // A static local is initialised once, so repeated calls register nothing twice. The comma
    // expression runs the registration and yields true as the value to store.
    static const bool done = (registerInstrumentElementClasses(ElementClasses()), true);
    (void)done;
}
