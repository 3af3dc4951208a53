/*
 * Shows two channels of samples as traces over a grid of ten by ten divisions, beside a tool
 * column for trigger, time base, ranges and printing. Values arrive through StoreSample, which
 * keeps them in Samples and, during a live sweep, patches the cached picture of the TScopeDisplay
 * in place. Setters that change how the traces look drop that picture, and the next paint event
 * rebuilds it through PaintDisplay and PaintTraces. Screen and print share Samples, SweepPos and
 * the display's current size, so a print shows the same sweep. The window takes no samples itself
 * and does not test the trigger; it holds the settings and flags for that.
 */
#include "instruments/Oszillograph.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <cmath>

#include "core/print/PreviewDlg.h"
#include "core/services/Conversions.h"
#include "core/services/Language.h"
#include "core/services/ToolIcons.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "frontpanel/Drawing.h"
#include "instruments/Graf.h"
#include "instruments/InstrumentHost.h"
#include "instruments/InstrumentPrint.h"
#include "platform/Rounding.h"

namespace {

constexpr TColor kSilver = 0xC0C0C0, kGray = 0x808080;
// Width of the tool column with its groups shown and hidden. The narrow one just fits a 23 pixel
// button with a margin of 2 pixels on either side.
constexpr int kToolsWide = 112, kToolsNarrow = 27;
constexpr int kHelpThreshold = 18075;

// One colour scheme; the value of a TFarbStil is its index in kSchemes, so the order of that table
// matters.
struct Scheme {
    TColor background, trace, printTrace;
};
// Display background, trace on screen (and in a print with background), trace in a print
// without background.
constexpr Scheme kSchemes[] = {
    {0x800000, 0xFFFF00, 0xFF0000},
    {0x646400, 0x00FF00, 0x008000},
    {0x006262, 0x00FFFF, 0x008080},
};

// The index is clamped, so a value outside the enumeration gives the nearest scheme and never
// reads past the table.
const Scheme& SchemeOf(TFarbStil s) {
    return kSchemes[std::clamp(int(s), 0, 2)];
}

// Runs parallel to kPeriods: entry i of both belongs to index i of the time base combo. An entry
// added to one needs its partner in the other, and kTimebaseCount has to match.
const char* const kTimebaseTexts[] = {"1 ms",   "2 ms",   "5 ms", "10 ms", "20 ms", "50 ms", "100 ms",
                                      "200 ms", "500 ms", "1 s",  "2 s",   "5 s",   "10 s"};
// The same values as the texts, in milliseconds per division: "2 s" stands beside 2000.
constexpr int32_t kPeriods[] = {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000};

// Builds the range names from nine steps per unit. Index 13 gives steps[4] and units[1], so "20
// mV", and RangeFromIndex(13) yields the matching 0.02. The two must stay in step, and four units
// of nine steps allow 36 entries at most.
QStringList RangeTexts() {
    static const char* const units[] = {"µV", "mV", "V", "kV"};
    static const int steps[] = {1, 2, 5, 10, 20, 50, 100, 200, 500};
    QStringList texts;
    for (int i = 0; i < TOscillograph::kRangeCount; ++i)
        texts << QStringLiteral("%1 %2").arg(steps[i % 9]).arg(QString::fromUtf8(units[i / 9]));
    return texts;
}

// Width 0 makes the pen cosmetic: its lines stay one pixel wide whatever transformation the
// painter has. StoreSample relies on such thin lines when it wipes an old segment by drawing over
// it.
QPen PixelPen(TColor colour) {
    QPen pen(ToQColor(colour));
    pen.setWidth(0);
    pen.setStyle(Qt::SolidLine);
    return pen;
}

QToolButton* FlatButton(QWidget* parent, const QString& hint) {
    auto* b = new QToolButton(parent);
    b->setAutoRaise(true);
    b->setToolTip(hint);
    b->setIconSize(QSize(16, 16));
    b->resize(23, 22);
    return b;
}

// `lines` is the number of rows the open list shows before it scrolls.
void StyleCombo(QComboBox* c, int lines) {
    c->setMaxVisibleItems(lines);
    c->setStyleSheet(
        QStringLiteral("QComboBox { background: black; color: aqua; }"
                       "QComboBox QAbstractItemView { background: black; color: aqua; }"));
}

}  // namespace

// ---------------------------------------------------------------- glyphs

namespace glyph {

namespace {

// Runs `paint` on a transparent 16 x 16 pixmap, so the coordinates in the glyph functions below
// are pixels of that square, with y growing downwards.
template <class F>
QIcon Draw(F&& paint) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p);
    return QIcon(pm);
}

}  // namespace

// The arrow shows where the tool column will go: to the right, towards the window edge, while it
// is shown, and to the left while it is hidden.
QIcon Tools(bool shown) {
    return Draw([shown](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 128));
        QPolygonF arrow;
        if (shown)
            arrow << QPointF(5, 3) << QPointF(12, 8) << QPointF(5, 13);
        else
            arrow << QPointF(11, 3) << QPointF(4, 8) << QPointF(11, 13);
        p.drawPolygon(arrow);
    });
}

QIcon Threshold() {
    return Draw([](QPainter& p) {
        p.setPen(QPen(QColor(200, 0, 0), 1.5, Qt::DashLine));
        p.drawLine(QPointF(1, 7.5), QPointF(15, 7.5));
        p.setPen(QPen(Qt::black, 1.5));
        QPainterPath wave;
        wave.moveTo(1, 13);
        wave.cubicTo(5, 13, 6, 2, 9, 2);
        wave.cubicTo(12, 2, 12, 10, 15, 10);
        p.drawPath(wave);
    });
}

// Draws a step with an arrowhead on its vertical part. As y grows downwards, a rising edge runs
// from y = 13 to y = 3 and its tip at 5 lies above its base at 9.
QIcon Edge(bool rising) {
    return Draw([rising](QPainter& p) {
        p.setPen(QPen(Qt::black, 1.5));
        const qreal low = 13, high = 3;
        const qreal a = rising ? low : high, b = rising ? high : low;
        const QPointF line[] = {{1, a}, {8, a}, {8, b}, {15, b}};
        p.drawPolyline(line, 4);
        p.setBrush(Qt::black);
        const qreal tip = rising ? 5 : 11, base = rising ? 9 : 7;
        p.drawPolygon(QPolygonF() << QPointF(8, tip) << QPointF(6, base) << QPointF(10, base));
    });
}

}  // namespace glyph

// ---------------------------------------------------------------- display

TScopeDisplay::TScopeDisplay(QWidget* parent) : QWidget(parent) {
    // paintEvent covers the whole widget with the picture, so Qt need not erase the background
    // first; this avoids flicker during a sweep.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Marks the picture stale and asks for a paint event; nothing is drawn yet. Until that event
// Picture() returns null, so several changes in a row cost one rebuild.
void TScopeDisplay::Invalidate() {
    valid_ = false;
    update();
}

// Null when the picture is stale or was made for another size. A resize therefore needs no
// Invalidate, and a caller must check the result before it draws.
QPixmap* TScopeDisplay::Picture() {
    return valid_ && picture_.size() == size() ? &picture_ : nullptr;
}

// Rebuilds the picture when there is no usable one, otherwise just copies it. Samples that
// StoreSample has drawn into the picture thus reach the screen without a full redraw.
void TScopeDisplay::paintEvent(QPaintEvent*) {
    if (!Picture()) {
        // At least one pixel each way, because a QPainter cannot draw on an empty pixmap.
        picture_ = QPixmap(size().expandedTo(QSize(1, 1)));
        QPainter pp(&picture_);
        if (OnPaint) OnPaint(pp);
        valid_ = true;
        // Counts the full rebuilds; a sample patched into the picture does not raise it.
        ++FullPaints;
    }
    QPainter p(this);
    p.drawPixmap(0, 0, picture_);
}

void TScopeDisplay::mouseDoubleClickEvent(QMouseEvent* event) {
    if (OnDblClick)
        OnDblClick();
    else
        QWidget::mouseDoubleClickEvent(event);
}

// ---------------------------------------------------------------- window

TOscillograph::TOscillograph(QWidget* parent) : QWidget(parent) {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    setFont(font);
    setMinimumSize(300, 165);
    setWindowTitle(QStringLiteral("Oszillogramm"));

    P_Display = new QWidget(this);
    PB_Display = new TScopeDisplay(P_Display);
    // The display knows nothing of samples; it calls back here whenever its picture has to be
    // rebuilt.
    PB_Display->OnPaint = [this](QPainter& p) { PaintDisplay(p); };

    Panel2 = new QFrame(this);
    // The tool column keeps the standard colours whatever the element behind it shows.
    Panel2->setPalette(QApplication::palette());
    Panel2->setAutoFillBackground(true);
    ToolBtn = FlatButton(Panel2, QString());
    PrintBtn = FlatButton(Panel2, QStringLiteral("Print"));
    PrintBtn->setIcon(MakeToolIcon(ToolIcon::Print, 16));
    SB_Start = FlatButton(Panel2, QStringLiteral("Trigger"));
    SB_Start->setIcon(MakeToolIcon(ToolIcon::Start, 16));
    // Hidden until SetTriggerIndex selects entry 1, "MAN".
    SB_Start->setVisible(false);

    TriggerGroup = new QGroupBox(QStringLiteral("Trigger"), Panel2);
    P_Color = new QFrame(TriggerGroup);
    P_Color->setFrameShape(QFrame::Panel);
    P_Color->setFrameShadow(QFrame::Sunken);
    P_Color->setGeometry(8, 20, 14, 14);
    FillPanel(P_Color, kSilver);
    SchwelleBtn = FlatButton(TriggerGroup, QStringLiteral("Trigger Volt"));
    SchwelleBtn->setIcon(glyph::Threshold());
    SchwelleBtn->move(28, 16);
    TriggerBtn = FlatButton(TriggerGroup, QStringLiteral("Trigger pos./neg."));
    TriggerBtn->move(54, 16);
    TriggerCombo = new QComboBox(TriggerGroup);
    TriggerCombo->setToolTip(QStringLiteral("Trigger"));
    TriggerCombo->setGeometry(8, 42, 88, 22);
    StyleCombo(TriggerCombo, 11);

    TimebaseGroup = new QGroupBox(QStringLiteral("Time/Div"), Panel2);
    CB_TimeBase = new QComboBox(TimebaseGroup);
    CB_TimeBase->setToolTip(QStringLiteral("Timebase"));
    CB_TimeBase->setGeometry(8, 18, 88, 22);
    StyleCombo(CB_TimeBase, 20);

    RangeGroup = new QGroupBox(QStringLiteral("V/Div"), Panel2);
    RangeACombo = new QComboBox(RangeGroup);
    RangeACombo->setToolTip(QStringLiteral("Channel A"));
    RangeACombo->setGeometry(8, 18, 88, 22);
    RangeBCombo = new QComboBox(RangeGroup);
    RangeBCombo->setToolTip(QStringLiteral("Channel B"));
    RangeBCombo->setGeometry(8, 44, 88, 22);
    StyleCombo(RangeACombo, 8);
    StyleCombo(RangeBCombo, 8);

    // Fills the combos while they have no selection, and refill restores that state, index -1. The
    // time base and the trigger therefore get their first entry afterwards, while the two range
    // combos stay unselected here.
    SetLanguageTexts();
    CB_TimeBase->setCurrentIndex(0);
    TriggerCombo->setCurrentIndex(0);

    connect(ToolBtn, &QToolButton::clicked, this, [this] { ToolBtnClick(); });
    connect(PrintBtn, &QToolButton::clicked, this, [this] { PrintBtnClick(); });
    connect(SB_Start, &QToolButton::clicked, this, [this] { SB_StartClick(); });
    connect(SchwelleBtn, &QToolButton::clicked, this, [this] { SchwelleBtnClick(); });
    connect(TriggerBtn, &QToolButton::clicked, this, [this] { TriggerBtnClick(); });
    // QComboBox emits activated for a choice by the user, not for setCurrentIndex. SetTriggerIndex
    // can therefore set the combo without being called again through this connection.
    connect(TriggerCombo, &QComboBox::activated, this, [this] { TriggerComboChange(); });
    connect(CB_TimeBase, &QComboBox::activated, this, [this] { CB_TimeBaseChange(); });
    connect(RangeACombo, &QComboBox::activated, this, [this] { RangeAComboChange(); });
    connect(RangeBCombo, &QComboBox::activated, this, [this] { RangeBComboChange(); });

    Print.ZoomFactor = 1.0;
    Print.DrawOffsetX = Print.DrawOffsetY = 0;
    Print.SizePosition = 0;
    Print.CenterOnPage = false;
    Print.PrintBackground = false;
    Print.PrinterIndex = 0;
    // These setters touch the buttons, groups and display panels, and SetToolsVisible also lays
    // out the window, so they have to come after the controls are created.
    SetTriggerPositiv(true);
    SetToolsVisible(true);
    SetFarbStil(fsBlue);
    resize(470, 310);
}

TOscillograph::~TOscillograph() = default;

void TOscillograph::SetLanguageTexts() {
    // clear() loses the selection and addItems selects the first entry of an empty combo, so the
    // index is saved before and put back after. The number and order of the entries must stay the
    // same for it to mean the same choice.
    const auto refill = [](QComboBox* c, const QStringList& items) {
        const int index = c->currentIndex();
        c->clear();
        c->addItems(items);
        c->setCurrentIndex(index);
    };
    refill(TriggerCombo, {QStringLiteral("OFF"), QStringLiteral("MAN"), QStringLiteral("A"),
                          QStringLiteral("B"), QStringLiteral("TRG")});
    QStringList timebase;
    for (const char* t : kTimebaseTexts) timebase << QString::fromLatin1(t);
    refill(CB_TimeBase, timebase);
    refill(RangeACombo, RangeTexts());
    refill(RangeBCombo, RangeTexts());
}

// ---------------------------------------------------------------- tables

int32_t TOscillograph::GetSamplePeriod(int index) {
    // Covers -1 too, which is what an unselected combo reports.
    if (index < 0 || index >= kTimebaseCount) return 1;
    return kPeriods[index];
}

int32_t TOscillograph::GetSamplePeriod() const {
    return GetSamplePeriod(CB_TimeBase->currentIndex());
}

// Volts per division for a range index, three steps to the decade starting at 1 µV. Index 19 gives
// m[1] = 2 times 10^(6 - 6), so 2 V. A negative index, as from an unselected combo, gives 5; there
// is no upper limit.
double TOscillograph::RangeFromIndex(int index) {
    if (index < 0) return 5;
    static const double m[] = {1, 2, 5};
    return m[index % 3] * std::pow(10.0, index / 3 - 6);
}

// Puts a point outside the display just one pixel beyond its edge. A line to it still leaves the
// picture on the correct side, and a huge value never reaches the conversion to int.
int TOscillograph::ClampY(double y, int height) {
    if (y < 0) return -1;
    if (y > height) return height + 1;
    return RoundToInt(y);
}

int TOscillograph::ClampY(double y) const {
    return ClampY(y, PB_Display->height());
}

// Turns a value into a pixel row: zero lies in the middle and positive values go up. With a height
// of 200 and a range of 5 there are 20 pixels per division and 4 per volt, so 10 V lands at 100 -
// 40 = 60, two divisions above the middle.
int TOscillograph::SampleY(int channel, double value, int height) const {
    const double scale = (height / 10.0) / range_[size_t(channel)];
    return ClampY(double(height / 2) - value * scale, height);
}

// ---------------------------------------------------------------- properties

void TOscillograph::SetAufnahme(bool on) {
    aufnahme_ = on;
    FillPanel(P_Color, on ? TColor(0x0000FF) : kSilver);
}

void TOscillograph::SetTriggerPositiv(bool on) {
    triggerPositiv_ = on;
    TriggerBtn->setIcon(glyph::Edge(on));
}

void TOscillograph::SetToolsVisible(bool on) {
    toolsVisible_ = on;
    TriggerGroup->setVisible(on);
    TimebaseGroup->setVisible(on);
    RangeGroup->setVisible(on);
    ToolBtn->setIcon(glyph::Tools(on));
    // The column width depends on toolsVisible_, so the layout has to follow the change of the
    // flag.
    LayoutTools();
}

void TOscillograph::SetTriggerIndex(int index) {
    // The index is kept as given, even when the combo has no such entry; the combo then shows no
    // selection.
    triggerIndex_ = index;
    TriggerCombo->setCurrentIndex(index >= 0 && index < TriggerCombo->count() ? index : -1);
    SB_Start->setVisible(index == 1);
}

void TOscillograph::SetRangeA(double v) {
    // Samples holds unscaled values, so a new range needs no new capture: the repaint rescales
    // what is stored. The range combo is not moved to match.
    range_[0] = v;
    RepaintDisplay();
}

void TOscillograph::SetRangeB(double v) {
    range_[1] = v;
    RepaintDisplay();
}

void TOscillograph::SetFarbStil(int scheme) {
    farbStil_ = TFarbStil(std::clamp(scheme, 0, 2));
    // The panel behind the display takes the same background, so no other colour shows before the
    // display has painted.
    FillPanel(P_Display, BackgroundColour());
    RepaintDisplay();
}

TColor TOscillograph::BackgroundColour() const {
    return SchemeOf(farbStil_).background;
}

TColor TOscillograph::TraceColour() const {
    return SchemeOf(farbStil_).trace;
}

TColor TOscillograph::PrintTraceColour() const {
    return SchemeOf(farbStil_).printTrace;
}

// ---------------------------------------------------------------- layout

void TOscillograph::resizeEvent(QResizeEvent*) {
    LayoutTools();
}

// Gives the tool column its fixed width at the right and the rest to the display: at a window
// width of 470 that is 358 pixels with the tools shown and 443 with them hidden. The new display
// size makes Picture() null, which leads to a full repaint. The groups are placed even while
// hidden, so they are right when shown again.
void TOscillograph::LayoutTools() {
    const int tools = toolsVisible_ ? kToolsWide : kToolsNarrow;
    Panel2->setGeometry(width() - tools, 0, tools, height());
    P_Display->setGeometry(0, 0, std::max(0, width() - tools), height());
    PB_Display->setGeometry(0, 0, P_Display->width(), P_Display->height());
    ToolBtn->move(tools - ToolBtn->width() - 2, 2);
    // In the narrow column the buttons stand below each other; in the wide one they share the top
    // row.
    PrintBtn->move(toolsVisible_ ? 2 : 2, toolsVisible_ ? 2 : 26);
    SB_Start->move(toolsVisible_ ? 27 : 2, toolsVisible_ ? 2 : 50);
    TriggerGroup->setGeometry(4, 28, 104, 70);
    TimebaseGroup->setGeometry(4, 102, 104, 48);
    RangeGroup->setGeometry(4, 154, 104, 74);
}

void TOscillograph::RepaintDisplay() {
    PB_Display->Invalidate();
}

// ---------------------------------------------------------------- drawing

void TOscillograph::DrawGridColumns(QPainter& canvas, int x1, int x2) const {
    // Draws the part of the grid between x1 and x2, so that StoreSample can renew a few columns
    // instead of the whole picture. The horizontal lines reach one pixel further on each side,
    // which leaves no gaps between neighbouring strips.
    const int w = PB_Display->width(), h = PB_Display->height();
    for (int i = 1; i <= 9; ++i) {
        // The two middle lines, the zero line and the centre of the time axis, are lighter than
        // the others.
        canvas.setPen(PixelPen(i == 5 ? kSilver : kGray));
        const int y = RoundToInt(Extended(i) * h / 10);
        canvas.drawLine(x1 - 1, y, x2 + 1, y);
        const int x = RoundToInt(Extended(i) * w / 10);
        // Open at the left and closed at the right: a vertical line on the border of two
        // neighbouring strips belongs to one of them.
        if (x1 < x && x <= x2) canvas.drawLine(x, 0, x, h);
    }
}

// Fills `r` and draws the channels that are switched on, sample j at j hundredths of the width.
// With the grid, `r` has to be the display's own rectangle at the origin, as PaintDisplay passes
// it, because DrawGridColumns takes its size from PB_Display.
void TOscillograph::PaintTraces(QPainter& canvas, const QRect& r, bool withGrid) const {
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing, false);
    // ClampY returns rows just outside the height, and the clipping keeps those ends out of the
    // picture.
    canvas.setClipRect(r);
    canvas.setPen(PixelPen(BackgroundColour()));
    canvas.fillRect(r, ToQColor(BackgroundColour()));
    if (withGrid) DrawGridColumns(canvas, 0, r.width());
    canvas.setPen(PixelPen(TraceColour()));
    const float w = float(r.width());
    const bool on[] = {ChannelAOn, ChannelBOn};
    for (int c = 0; c < 2; ++c) {
        if (!on[c]) continue;
        QPoint at(r.left(), r.top() + SampleY(c, Samples[size_t(c)][0], r.height()));
        for (int j = 1; j < kSamples; ++j) {
            const QPoint next(RoundToInt(j * w / 100.0f) + r.left(),
                              r.top() + SampleY(c, Samples[size_t(c)][size_t(j)], r.height()));
            // The segment after the newest sample would join the new sweep to the rest of the
            // previous one, so it is left out. With SweepPos at 40 the line from sample 40 to 41
            // is missing; with -1 the trace has no gap.
            if (j != SweepPos + 1) canvas.drawLine(at, next);
            at = next;
        }
    }
    canvas.restore();
}

void TOscillograph::PaintDisplay(QPainter& p) {
    PaintTraces(p, QRect(0, 0, PB_Display->width(), PB_Display->height()), true);
}

// Stores sample i and moves the sweep position there. With `live` set and a valid picture, the
// change is drawn straight into the picture; otherwise the value is just stored and shows at the
// next full rebuild. The channel switches are not looked at here: `live` alone decides about the
// drawing. `channel` is reduced to its lowest bit, so it always picks one of the two arrays.
void TOscillograph::StoreSample(int i, int channel, bool live, double value) {
    std::array<float, kSamples>& s = Samples[size_t(channel & 1)];
    QPixmap* picture = live ? PB_Display->Picture() : nullptr;
    if (picture) {
        const float w = float(PB_Display->width()) / 100.0f;
        const int h = PB_Display->height();
        // The strip from this sample to the next. With a width of 358 a sample takes 3.58 pixels,
        // so i = 10 covers columns 36 to 39.
        const int x1 = RoundToInt(i * w), x2 = RoundToInt((i + 1) * w);
        QPainter p(picture);
        DrawGridColumns(p, x1, x2);
        // The limit is 100 because the next step also reads sample i + 1; i = 99 reads entry 100,
        // so kSamples has to be larger than 100.
        if (i >= 0 && i < 100) {
            const int c = channel & 1;
            p.setPen(PixelPen(BackgroundColour()));
            // Wipes the previous sweep's segment from i to i + 1 by drawing it in the background
            // colour. This needs the old value of sample i, so it must come before the new one is
            // stored; the range must also still be the one the segment was drawn with.
            p.drawLine(x1, SampleY(c, s[size_t(i)], h), x2, SampleY(c, s[size_t(i) + 1], h));
            s[size_t(i)] = float(value);
            // Sample 0 has no left neighbour, so the first segment of a sweep appears with sample
            // 1.
            if (i > 0) {
                p.setPen(PixelPen(TraceColour()));
                p.drawLine(RoundToInt((i - 1) * w), SampleY(c, s[size_t(i) - 1], h), x1,
                           SampleY(c, s[size_t(i)], h));
            }
            // The columns of this sample and the one before it.
            PB_Display->update(
                QRect(RoundToInt((i - 1) * w) - 1, 0, x2 - RoundToInt((i - 1) * w) + 3, h + 1));
        }
    } else if (i >= 0 && i < kSamples && !(live && i >= 100)) {
        s[size_t(i)] = float(value);
    }
    // Set even when i is outside the array and nothing was stored. PaintTraces and PrintTraces
    // take their gap from it, so a rebuilt picture breaks the trace where the live drawing did.
    SweepPos = i;
}

// ---------------------------------------------------------------- printing

QString TOscillograph::InfoText() const {
    return QStringLiteral("T: ") + CB_TimeBase->currentText() + QStringLiteral("/div    ") +
           QStringLiteral("A: ") + RangeACombo->currentText() + QStringLiteral("/div    ") +
           QStringLiteral("B: ") + RangeBCombo->currentText() + QStringLiteral("/div    ");
}

// Draws grid and traces at the size of the display on screen. The background is filled with the
// brush the canvas already has, so RenderPrint must set it first.
void TOscillograph::PrintTraces(QPainter& canvas, bool blackWhite, bool background) const {
    const int w = PB_Display->width(), h = PB_Display->height();
    if (background) canvas.fillRect(QRect(0, 0, w, h), canvas.brush());
    for (int i = 1; i <= 9; ++i) {
        // The shades are swapped against the screen: the middle lines are the darker ones, so that
        // they stand out on light paper.
        canvas.setPen(QPen(blackWhite ? QColor(Qt::black) : ToQColor(i == 5 ? kGray : kSilver), 1));
        const int y = RoundToInt(Extended(i) * h / 10);
        canvas.drawLine(0, y, w, y);
        const int x = RoundToInt(Extended(i) * w / 10);
        // Vertical lines that would fall on the left or right border are left out; RenderPrint
        // draws the frame there.
        if (1 < x && x <= w - 1) canvas.drawLine(x, 0, x, h);
    }
    const QColor trace =
        blackWhite ? QColor(Qt::black) : ToQColor(background ? TraceColour() : PrintTraceColour());
    canvas.setPen(QPen(trace, 1));
    const bool on[] = {ChannelAOn, ChannelBOn};
    for (int c = 0; c < 2; ++c) {
        if (!on[c]) continue;
        QPoint at(0, SampleY(c, Samples[size_t(c)][0], h));
        for (int j = 1; j <= 99; ++j) {
            const QPoint next(RoundToInt(Extended(j) * w / 100),
                              SampleY(c, Samples[size_t(c)][size_t(j)], h));
            if (j != SweepPos + 1) canvas.drawLine(at, next);
            at = next;
        }
    }
}

void TOscillograph::RenderPrint(QPainter& canvas, QSize pageSize, bool onPrinter, PrintSettings& settings) {
    const QSize display = PB_Display->size();
    // On false nothing is drawn. Afterwards the positions below are in display pixels, with the
    // origin at the top left corner of the trace area.
    if (!BeginInstrumentPrint(canvas, pageSize, onPrinter, settings, size(), display)) return;
    const bool blackWhite = settings.BlackWhite, background = settings.PrintBackground;
    canvas.setRenderHint(QPainter::TextAntialiasing);
    {
        const QFont f = ArialCell(12, true);
        canvas.setFont(f);
        canvas.setPen(Qt::black);
        const int tw = QFontMetrics(f).horizontalAdvance(settings.Headline);
        // Centred over the display and 18 units above it, which is why y is negative.
        TextOutAt(canvas, (display.width() - tw) / 2, -RoundToInt(12 * 1.5L), settings.Headline);
    }
    canvas.setFont(ArialCell(10, false));
    canvas.setPen(Qt::black);
    TextOutAt(canvas, 0, 10 + display.height(), InfoText());
    // The info line stands 10 below the display; the comments start at 30 and follow every 10,
    // which leaves one line empty between them.
    for (int k = 0; k < settings.CommentLines.size(); ++k)
        TextOutAt(canvas, 0, 10 * (k + 3) + display.height(), settings.CommentLines[k]);
    // PrintTraces fills with this brush. In black and white the background becomes silver, so the
    // black traces stay visible on it.
    canvas.setBrush(ToQColor(blackWhite ? kSilver : BackgroundColour()));
    PrintTraces(canvas, blackWhite, background);
    // The frame comes last, over the ends of grid and traces. Without NoBrush, drawRect would fill
    // the area and cover them.
    canvas.setPen(QPen(Qt::black, 1));
    canvas.setBrush(Qt::NoBrush);
    canvas.drawRect(QRect(0, 0, display.width(), display.height()));
}

// Bundles what preview and direct printing both need. The paint function holds a pointer to this
// window, so the job must not outlive it; it draws with the settings handed to it, not with Print
// directly.
PrintJob TOscillograph::MakePrintJob() {
    PrintJob job;
    job.Title = QStringLiteral("OSC");
    job.Paint = [this](QPainter& p, QSize size, bool onPrinter, PrintSettings& s) {
        RenderPrint(p, size, onPrinter, s);
    };
    job.AskPdfFileName = AskPdfFileName;
    job.Exec = ExecPreview;
    return job;
}

void TOscillograph::PrintBtnClick() {
    RunPrintPreview(Print, MakePrintJob(), this);
}

bool TOscillograph::PrintScope() {
    return PrintDocument(Print, MakePrintJob(), this);
}

// ---------------------------------------------------------------- handlers

void TOscillograph::SB_StartClick() {
    // Just raises the flag; no sample and no capture state changes here.
    TriggerArmed = true;
}

void TOscillograph::TriggerBtnClick() {
    SetTriggerPositiv(!triggerPositiv_);
}

void TOscillograph::TriggerComboChange() {
    SetTriggerIndex(TriggerCombo->currentIndex());
}

void TOscillograph::CB_TimeBaseChange() {
    // The stored samples were taken at the old period, so a running capture is ended rather than
    // continued with a mixed time axis. The samples themselves are kept.
    SetAufnahme(false);
    RepaintDisplay();
}

void TOscillograph::RangeAComboChange() {
    SetRangeA(RangeFromIndex(RangeACombo->currentIndex()));
}

void TOscillograph::RangeBComboChange() {
    SetRangeB(RangeFromIndex(RangeBCombo->currentIndex()));
}

void TOscillograph::ToolBtnClick() {
    SetToolsVisible(!toolsVisible_);
}

void TOscillograph::SchwelleBtnClick() {
    PropertyPage page;
    page.Caption = QStringLiteral("Trigger");
    page.HelpContext = kHelpThreshold;
    const QString before = FloatToText(Triggervoltage);
    // The dialog row edits this variable, so it has to live until ShowModal has returned.
    QString text = before;
    page.AddEdit(Translate(QStringLiteral("Schwelle")), text, 0, 64);
    const int result = SharedPropertyDialog().ShowModal(page);
    // Cancelled, the row keeps the text it was opened with.
    Triggervoltage = TextToValue(result == mrOk ? text : before);
}
