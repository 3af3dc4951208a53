/*
 * Shows digital channels as stacked traces beside a column of trigger and time-base controls, and
 * prints the same picture. Samples arrive one at a time as bytes with a bit per channel; they
 * collect in a capture buffer and reach the traces when the last one is stored, while a progress
 * bar follows the count. The window does no timing itself: the controls only keep settings, an
 * armed flag and a recording flag that outside code can read. Layout runs from the tool column to
 * the display and then to the channels, since each step uses sizes set by the one before. Printing
 * reuses the on-screen channel geometry as its drawing units.
 */
#include "instruments/Logikanalyser.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QToolButton>

#include "core/print/PreviewDlg.h"
#include "core/services/Language.h"
#include "core/services/ToolIcons.h"
#include "frontpanel/Drawing.h"
#include "instruments/Graf.h"
#include "instruments/InstrumentHost.h"
#include "instruments/InstrumentPrint.h"
#include "instruments/Oszillograph.h"
#include "platform/Rounding.h"

namespace {

// Colours hold red in the low byte, so 0x0000FF is red.
constexpr TColor kSilver = 0xC0C0C0, kRed = 0x0000FF;
constexpr int kToolsWide = 122, kToolsNarrow = 27;
// Each entry is the divisor shown in CB_Systemtakt less one: "Max" is 0, "1/10" is 9, "1/1000" is
// 999. The order must match that list.
constexpr int kDividers[] = {0, 1, 3, 9, 19, 39, 99, 199, 399, 999};
// Multiples of the shortest time in CB_TimeBase, 0.05 s: "0.5 s" is 10 and "5 s" is 100. The order
// must match that list.
constexpr int kTicks[] = {1, 2, 4, 10, 20, 40, 100};

QToolButton* FlatButton(QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setAutoRaise(true);
    b->setIconSize(QSize(16, 16));
    b->resize(23, 22);
    return b;
}

QComboBox* BlackCombo(QWidget* parent, const QStringList& items, int lines) {
    auto* c = new QComboBox(parent);
    c->addItems(items);
    c->setMaxVisibleItems(lines);
    c->setStyleSheet(
        QStringLiteral("QComboBox { background: black; color: aqua; }"
                       "QComboBox QAbstractItemView { background: black; color: aqua; }"));
    return c;
}

}  // namespace

// ---------------------------------------------------------------- channel display

TKanalDisplay::TKanalDisplay(QWidget* parent) : QWidget(parent) {
    // Mouse actions over a trace go to the display behind it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setEnabled(false);
    resize(200, 20);
}

void TKanalDisplay::DrawTrace(QPainter& canvas, int width, int height, bool fill) const {
    // The width is divided by 101, so the last sample, 99, ends short of the right edge: at width
    // 202 sample i lies at 2i and the trace ends at 198.
    const auto x = [width](int i) { return RoundToInt(Extended(i) * width / 101); };
    const auto y = [height](bool high) { return high ? 0 : height - 1; };
    // A filled stretch ends before the falling edge's line and starts after the rising one's.
    const auto fillTo = [&](int left, int right) {
        // Starts in row 1, so that the line of the high level in row 0 is not painted over. An
        // empty stretch draws nothing.
        if (right > left) canvas.fillRect(QRect(left, 1, right - left, height - 1), Qt::white);
    };
    QPoint at(0, y(Samples[0]));
    // Left edge of the high stretch that is still open, or -1 when there is none. At width 202 a
    // channel high from sample 3 and low again at 7 opens at 6 + 1 = 7 and is filled from 7 up to,
    // but not including, 14.
    int fillLeft = Samples[0] ? 1 : -1;
    for (int i = 1; i < 100; ++i) {
        const int xi = x(i);
        if (Samples[size_t(i)] != Samples[size_t(i) - 1]) {
            if (fill) {
                if (Samples[size_t(i)]) {
                    fillLeft = xi + 1;
                } else if (fillLeft >= 0) {
                    fillTo(fillLeft, xi);
                    fillLeft = -1;
                }
            }
            // A change is drawn as a horizontal line at the old level up to the new sample, then a
            // vertical one, so edges are upright and not slanted.
            const QPoint corner(xi, y(Samples[size_t(i) - 1]));
            canvas.drawLine(at, corner);
            at = QPoint(xi, y(Samples[size_t(i)]));
            canvas.drawLine(corner, at);
        } else {
            const QPoint next(xi, y(Samples[size_t(i)]));
            canvas.drawLine(at, next);
            at = next;
        }
    }
    // A trace that ends high has no falling edge to close its last stretch, so it is closed at the
    // last sample.
    if (fill && Samples[99] && fillLeft >= 0) fillTo(fillLeft, x(99));
}

void TKanalDisplay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QPen pen(ToQColor(Colour));
    // Width 0 is Qt's cosmetic pen: one pixel wide whatever the transform.
    pen.setWidth(0);
    p.setPen(pen);
    DrawTrace(p, width(), height(), FillHigh);
}

TColor TLabel_D::FontColour() const {
    return FromQColor(palette().color(QPalette::WindowText));
}

void TLabel_D::SetFontColour(TColor colour) {
    QPalette p = palette();
    // The text colour lives in the palette, where FontColour reads it back; RenderPrint uses it
    // for the printed names.
    p.setColor(QPalette::WindowText, ToQColor(colour));
    setPalette(p);
}

void TLabel_D::mouseDoubleClickEvent(QMouseEvent* event) {
    // A set handler replaces the default handling; without one the base class deals with the
    // double click.
    if (OnDblClick)
        OnDblClick();
    else
        QLabel::mouseDoubleClickEvent(event);
}

void TClickArea::paintEvent(QPaintEvent*) {
    if (!OnPaint) return;
    QPainter p(this);
    OnPaint(p);
}

void TClickArea::mouseDoubleClickEvent(QMouseEvent* event) {
    if (OnDblClick)
        OnDblClick();
    else
        QWidget::mouseDoubleClickEvent(event);
}

// ---------------------------------------------------------------- window

TMyAnalyser::TMyAnalyser(QWidget* parent) : QWidget(parent) {
    QFont font(QStringLiteral("MS Sans Serif"));
    // A pixel size keeps the text in proportion to the fixed pixel positions used below.
    font.setPixelSize(11);
    setFont(font);
    setMinimumSize(300, 165);
    setWindowTitle(QStringLiteral("Logikanalyser"));

    P_Display = new QWidget(this);
    FillPanel(P_Display, 0x000000);
    PB_Display = new TClickArea(P_Display);
    for (int i = 0; i < kChannels; ++i) {
        auto* c = new TKanalDisplay(P_Display);
        // A provisional place: LayoutChannels sets the real geometry when the window is shown.
        c->move(60, 36 * i + 12);
        Channels[size_t(i)] = c;
        auto* l = new TLabel_D(P_Display);
        l->setGeometry(2, c->y(), 50, 20);
        l->setAlignment(Qt::AlignRight | Qt::AlignTop);
        // FillTriggerCombo copies this text into the trigger list, so the labels must exist before
        // it runs.
        l->setText(QStringLiteral("Data %1").arg(i));
        QFont f(QStringLiteral("Arial"));
        f.setPointSize(9);
        l->setFont(f);
        l->FontChange = false;
        Labels[size_t(i)] = l;
    }

    Panel2 = new QFrame(this);
    // The tool column keeps the standard colours whatever the element behind it shows.
    Panel2->setPalette(QApplication::palette());
    Panel2->setAutoFillBackground(true);
    ToolBtn = FlatButton(Panel2);
    PrintBtn = FlatButton(Panel2);
    PrintBtn->setIcon(MakeToolIcon(ToolIcon::Print, 16));
    SB_Start = FlatButton(Panel2);
    SB_Start->setIcon(MakeToolIcon(ToolIcon::Start, 16));

    TriggerGroup = new QGroupBox(QStringLiteral("Trigger"), Panel2);
    TriggerBtn = FlatButton(TriggerGroup);
    TriggerBtn->move(8, 16);
    P_Color = new QFrame(TriggerGroup);
    P_Color->setFrameShape(QFrame::Panel);
    P_Color->setFrameShadow(QFrame::Sunken);
    P_Color->setGeometry(36, 20, 14, 14);
    FillPanel(P_Color, kSilver);
    P_Fortschritt = new QFrame(TriggerGroup);
    P_Fortschritt->setGeometry(36, 38, 64, 11);
    FillPanel(P_Fortschritt, kSilver);
    PaintBox1 = new TClickArea(P_Fortschritt);
    PaintBox1->setGeometry(0, 0, 64, 11);
    PaintBox1->OnPaint = [this](QPainter& p) { PaintProgress(p); };
    TriggerCombo = BlackCombo(TriggerGroup, {}, 11);
    TriggerCombo->setGeometry(8, 54, 98, 22);

    TimebaseGroup = new QGroupBox(QStringLiteral("Timebase"), Panel2);
    QFont radio(QStringLiteral("Arial"));
    radio.setPointSize(8);
    RB_System = new QRadioButton(QStringLiteral("Sys"), TimebaseGroup);
    RB_Time = new QRadioButton(QStringLiteral("Time"), TimebaseGroup);
    RB_Ext = new QRadioButton(QStringLiteral("Ext"), TimebaseGroup);
    // Each list lies below its button, as wide as the group allows, so that "0.05 s" shows whole.
    int top = 16;
    for (QRadioButton* r : {RB_System, RB_Time, RB_Ext}) {
        r->setFont(radio);
        r->setGeometry(8, top, 98, 18);
        // Puts the buttons at 16, 60 and 104; the lists below are placed at 36 and 80, 20 under
        // their buttons.
        top += r == RB_Ext ? 22 : 44;
    }
    RB_System->setChecked(true);
    CB_Systemtakt = BlackCombo(
        TimebaseGroup,
        {QStringLiteral("Max"), QStringLiteral("1/2 "), QStringLiteral("1/4"), QStringLiteral("1/10"),
         QStringLiteral("1/20"), QStringLiteral("1/40"), QStringLiteral("1/100"), QStringLiteral("1/200"),
         QStringLiteral("1/400"), QStringLiteral("1/1000")},
        10);
    CB_Systemtakt->setGeometry(22, 36, 84, 20);
    CB_TimeBase = BlackCombo(
        TimebaseGroup,
        {QStringLiteral("0.05 s"), QStringLiteral("0.1 s"), QStringLiteral("0.2 s"), QStringLiteral("0.5 s"),
         QStringLiteral("1 s"), QStringLiteral("2 s"), QStringLiteral("5 s")},
        7);
    CB_TimeBase->setGeometry(22, 80, 84, 20);
    // Matches the checked system clock button; the RB_ handlers keep this pairing from here on.
    CB_TimeBase->setEnabled(false);
    cb_Fill = new QCheckBox(QStringLiteral("Flächen &füllen"), Panel2);
    cb_Fill->setVisible(false);

    connect(ToolBtn, &QToolButton::clicked, this, [this] { ToolBtnClick(); });
    connect(PrintBtn, &QToolButton::clicked, this, [this] { PrintBtnClick(); });
    connect(SB_Start, &QToolButton::clicked, this, [this] { SB_StartClick(); });
    connect(TriggerBtn, &QToolButton::clicked, this, [this] { TriggerBtnClick(); });
    // activated comes from a choice by the user only, so SetTriggerIndex can set the combo without
    // being called again.
    connect(TriggerCombo, &QComboBox::activated, this, [this] { TriggerComboChange(); });
    connect(RB_System, &QRadioButton::clicked, this, [this] { RB_SystemClick(); });
    connect(RB_Time, &QRadioButton::clicked, this, [this] { RB_TimeClick(); });
    connect(RB_Ext, &QRadioButton::clicked, this, [this] { RB_ExtClick(); });
    // toggled, unlike clicked, also comes when code changes the box, so the traces follow in both
    // cases.
    connect(cb_Fill, &QCheckBox::toggled, this, [this] { SetFillHigh(); });

    SetLanguageTexts();
    resize(470, 310);
    CB_TimeBase->setCurrentIndex(0);
    CB_Systemtakt->setCurrentIndex(0);
    FillTriggerCombo();
    // FillTriggerCombo restores the index it found, which is -1 for the list that was empty until
    // now, so the first entry is chosen here.
    TriggerCombo->setCurrentIndex(0);
    Print = InstrumentPrintDefaults();
    // The setters bring icons, button visibility and layout in line with the starting values, so
    // they run after all widgets exist.
    SetTriggerIndex(0);
    SetTriggerPositiv(true);
    SetToolsVisible(true);
}

TMyAnalyser::~TMyAnalyser() = default;

void TMyAnalyser::SetLanguageTexts() {
    PrintBtn->setToolTip(tr3("Drucken", "Print", "Imprimer"));
    SB_Start->setToolTip(QStringLiteral("Trigger"));
    TriggerBtn->setToolTip(QStringLiteral("Trigger pos./neg."));
}

void TMyAnalyser::closeEvent(QCloseEvent* event) {
    // A close request is refused. If the window floats from a host with closeDocks, the host's
    // event filter sees the request first and docks the window instead.
    event->ignore();
}

// ---------------------------------------------------------------- tables

int TMyAnalyser::GetSysClockDivider(int index) {
    // An index outside the table, such as -1 for no selection, counts as "Max".
    return index >= 0 && index < int(std::size(kDividers)) ? kDividers[index] : 0;
}

int TMyAnalyser::GetSysClockDivider() const {
    return GetSysClockDivider(CB_Systemtakt->currentIndex());
}

int TMyAnalyser::GetTimeClockTicks(int index) {
    // An index outside the table counts as the shortest time, one tick.
    return index >= 0 && index < int(std::size(kTicks)) ? kTicks[index] : 1;
}

int TMyAnalyser::GetTimeClockTicks() const {
    return GetTimeClockTicks(CB_TimeBase->currentIndex());
}

// ---------------------------------------------------------------- properties

void TMyAnalyser::SetAufnahme(bool on) {
    aufnahme_ = on;
    FillPanel(P_Color, on ? kRed : kSilver);
    // Ending a recording also empties the progress bar; starting one leaves it for StoreSample to
    // move on. The samples already captured are not touched.
    if (!on) {
        Progress = 0;
        PaintBox1->update();
    }
}

void TMyAnalyser::SetTriggerPositiv(bool on) {
    triggerPositiv_ = on;
    TriggerBtn->setIcon(glyph::Edge(on));
}

void TMyAnalyser::SetToolsVisible(bool on) {
    toolsVisible_ = on;
    TimebaseGroup->setVisible(on);
    TriggerGroup->setVisible(on);
    ToolBtn->setIcon(glyph::Tools(on));
    // The order matters: LayoutTools gives the display its new width, from which LayoutChannels
    // takes the width of the traces.
    LayoutTools();
    LayoutChannels();
}

void TMyAnalyser::SetTriggerIndex(int index) {
    triggerIndex_ = index;
    // The index is kept as given, while the combo shows no entry for one outside its list. The
    // start button belongs to entry 0, manual triggering, and is hidden for the others.
    TriggerCombo->setCurrentIndex(index >= 0 && index < TriggerCombo->count() ? index : -1);
    SB_Start->setVisible(index == 0);
}

// ---------------------------------------------------------------- layout

void TMyAnalyser::resizeEvent(QResizeEvent*) {
    LayoutTools();
    // While hidden, the channels are left alone; showEvent lays them out with the final size.
    if (isVisible()) LayoutChannels();
}

void TMyAnalyser::showEvent(QShowEvent*) {
    LayoutChannels();
}

void TMyAnalyser::LayoutTools() {
    // A window 470 wide leaves the display 348 with the tools open and 443 with them folded.
    const int tools = toolsVisible_ ? kToolsWide : kToolsNarrow;
    Panel2->setGeometry(width() - tools, 0, tools, height());
    P_Display->setGeometry(0, 0, std::max(0, width() - tools), height());
    PB_Display->setGeometry(0, 0, P_Display->width(), P_Display->height());
    ToolBtn->move(tools - ToolBtn->width() - 2, 2);
    // Open, print and start stand side by side at the top left; folded, the column is one button
    // wide and they move below ToolBtn at 26 and 50.
    PrintBtn->move(2, toolsVisible_ ? 2 : 26);
    SB_Start->move(toolsVisible_ ? 27 : 2, toolsVisible_ ? 2 : 50);
    TriggerGroup->setGeometry(4, 28, 114, 84);
    TimebaseGroup->setGeometry(4, 116, 114, 128);
}

void TMyAnalyser::LayoutChannels() {
    // A display 310 high gives (310 - 12) / 12 = 24 per trace and a pitch of 36, so the traces
    // start at 12, 48, 84 and so on, with half a trace height between them.
    const int h = (PB_Display->height() - 12) / 12;
    ChannelHeight = h;
    ChannelWidth = PB_Display->width() - 60;
    const int pitch = RoundToInt(Extended(15 * h) / 10);
    for (int i = 0; i < kChannels; ++i) {
        TKanalDisplay* c = Channels[size_t(i)];
        // The widget size is held at 0 or more, because a small display makes the computed width
        // or height negative.
        c->setGeometry(60, pitch * i + 12, std::max(0, ChannelWidth), std::max(0, h));
        Labels[size_t(i)]->setGeometry(2, c->y() + h / 2 - 4, 50, 20);
        c->raise();
        Labels[size_t(i)]->raise();
    }
}

// ---------------------------------------------------------------- samples

void TMyAnalyser::StoreSample(int i, uint8_t v) {
    // An index outside the capture is dropped. Bit k of the byte belongs to channel k: 0x05 sets
    // channels 0 and 2 high. Samples are expected in rising order, since the last index alone
    // triggers the hand-over to the traces. The hand-over does not repaint them; that is left to
    // RepaintChannels.
    if (i < 0 || i >= kSamples) return;
    Capture[size_t(i)] = v;
    Progress = i + 1;
    PaintBox1->update();
    // The traces are painted later, when the next capture may have begun: they take the
    // capture only once it is complete.
    if (i == kSamples - 1)
        for (int k = 0; k < kChannels; ++k)
            for (int j = 0; j < kSamples; ++j)
                Channels[size_t(k)]->Samples[size_t(j)] = (Capture[size_t(j)] >> k) & 1;
}

void TMyAnalyser::PaintProgress(QPainter& p) {
    if (Progress <= 0) return;
    // Both corners belong to the rectangle: at width 64 and progress 50, right is 31 and columns 0
    // to 30 are filled. At progress 1 the rectangle is empty and nothing shows yet.
    const int right = RoundToInt(Extended(PaintBox1->width()) * Progress / 100) - 1;
    p.fillRect(QRect(QPoint(0, 3), QPoint(right - 1, PaintBox1->height() - 2)), ToQColor(kRed));
}

void TMyAnalyser::RepaintChannels() {
    for (TKanalDisplay* c : Channels) c->update();
}

void TMyAnalyser::FillTriggerCombo() {
    // Clearing the list loses the selection, so it is noted first and restored at the end. The
    // three fixed entries come first, so channel i is entry i + 3; code that reads the trigger
    // index depends on this order.
    const int kept = TriggerCombo->currentIndex();
    TriggerCombo->clear();
    TriggerCombo->addItems({tr3("Manuell", "Manual", "Manuel"), tr3("Schleife", "Loop", "Boucle"),
                            tr3("Extern", "External", "Externe")});
    for (const TLabel_D* l : Labels) TriggerCombo->addItem(l->text());
    TriggerCombo->setCurrentIndex(kept);
}

void TMyAnalyser::SetFillHigh() {
    for (TKanalDisplay* c : Channels) {
        c->FillHigh = cb_Fill->isChecked();
        c->update();
    }
}

// ---------------------------------------------------------------- handlers

void TMyAnalyser::SB_StartClick() {
    // Only sets the flag; no sample is taken here.
    TriggerArmed = true;
}

void TMyAnalyser::TriggerBtnClick() {
    SetTriggerPositiv(!triggerPositiv_);
}

void TMyAnalyser::TriggerComboChange() {
    // Goes through the setter so that the start button appears or disappears with the choice.
    SetTriggerIndex(TriggerCombo->currentIndex());
}

void TMyAnalyser::RB_SystemClick() {
    // Set here as well, so that a call from code has the same effect as a click. Changing the
    // clock source also stops a running recording, so one capture does not mix two sources.
    RB_System->setChecked(true);
    CB_Systemtakt->setEnabled(true);
    CB_TimeBase->setEnabled(false);
    SetAufnahme(false);
}

void TMyAnalyser::RB_TimeClick() {
    RB_Time->setChecked(true);
    CB_Systemtakt->setEnabled(false);
    CB_TimeBase->setEnabled(true);
    SetAufnahme(false);
}

void TMyAnalyser::RB_ExtClick() {
    RB_Ext->setChecked(true);
    // With the external clock neither list applies, so both are disabled.
    CB_Systemtakt->setEnabled(false);
    CB_TimeBase->setEnabled(false);
    SetAufnahme(false);
}

void TMyAnalyser::ToolBtnClick() {
    SetToolsVisible(!toolsVisible_);
}

// ---------------------------------------------------------------- printing

void TMyAnalyser::RenderPrint(QPainter& canvas, QSize pageSize, bool onPrinter, PrintSettings& settings) {
    const QSize display = PB_Display->size();
    // From here on one unit is one pixel of the display, with (0, 0) at its top left corner.
    if (!BeginInstrumentPrint(canvas, pageSize, onPrinter, settings, size(), display)) return;
    const bool blackWhite = settings.BlackWhite, background = settings.PrintBackground;
    const int dw = display.width(), dh = display.height();
    canvas.setRenderHint(QPainter::TextAntialiasing);
    canvas.setPen(Qt::black);
    {
        int fh = 12;
        QFont f = ArialCell(fh, true);
        int tw = QFontMetrics(f).horizontalAdvance(settings.Headline);
        if (tw > dw) {
            // Shrinks a headline that is too wide in proportion: 400 wide on a display of 300
            // takes the height from 12 to 9. It is measured again because text width does not
            // follow the height exactly, and the centring below needs the real width.
            fh = fh * dw / tw;
            f = ArialCell(fh, true);
            tw = QFontMetrics(f).horizontalAdvance(settings.Headline);
        }
        canvas.setFont(f);
        // The headline goes above the frame, at a negative y: height 12 puts it at -18.
        TextOutAt(canvas, (dw - tw) / 2, -RoundToInt(fh * 1.5L), settings.Headline);
    }
    {
        int fh = 10;
        for (const QString& line : settings.CommentLines) {
            const int lw = QFontMetrics(ArialCell(fh, false)).horizontalAdvance(line);
            if (lw > dw) fh = std::max(1, fh * dw / lw);
        }
        canvas.setFont(ArialCell(fh, false));
        // Counts from 1 so that the first line lies one text height below the display's lower
        // edge.
        for (int k = 1; k <= settings.CommentLines.size(); ++k)
            TextOutAt(canvas, 0, fh * k + dh, settings.CommentLines[k - 1]);
    }
    canvas.setPen(QPen(Qt::black, 1));
    // Without the background the page stays white; with it, black and white printing uses silver
    // in place of the display's own colour.
    canvas.setBrush(!background  ? QColor(Qt::white)
                    : blackWhite ? ToQColor(kSilver)
                                 : P_Display->palette().color(QPalette::Window));
    canvas.drawRect(QRect(0, 0, dw, dh));
    const QFont nameFont = ArialCell(12, false);
    canvas.setFont(nameFont);
    for (int j = 0; j < kChannels; ++j) {
        const TKanalDisplay& c = *Channels[size_t(j)];
        // Saving and restoring per channel keeps the shift, pen and brush of one channel from
        // adding to the next. After the shift, DrawTrace can start at (0, 0) as on screen.
        canvas.save();
        canvas.translate(c.x(), c.y());
        canvas.setBrush(Qt::NoBrush);
        canvas.setPen(QPen(blackWhite ? QColor(Qt::black) : ToQColor(kSilver), 1));
        canvas.drawRect(QRect(QPoint(-1, -2), QPoint(c.width() - 2, c.height() + 1)));
        canvas.setPen(QPen(blackWhite ? QColor(Qt::black) : ToQColor(c.Colour), 1));
        // High stretches are printed unfilled, whatever FillHigh says for the screen.
        c.DrawTrace(canvas, c.width(), c.height(), false);
        const TLabel_D& l = *Labels[size_t(j)];
        // The label's own colour is used only on the coloured background; on white or silver the
        // name is black.
        canvas.setPen(background && !blackWhite ? ToQColor(l.FontColour()) : QColor(Qt::black));
        // The measured width sets the name flush right, ending 10 units before the trace. The font
        // measured must be the one set on the canvas above.
        TextOutAt(canvas, -QFontMetrics(nameFont).horizontalAdvance(l.text()) - 10, 0, l.text());
        canvas.restore();
    }
}

PrintJob TMyAnalyser::MakePrintJob() {
    PrintJob job;
    job.Title = QStringLiteral("Plot");
    // The function holds a plain pointer to this window, so the job must not be run after the
    // window is gone.
    job.Paint = [this](QPainter& p, QSize size, bool onPrinter, PrintSettings& s) {
        RenderPrint(p, size, onPrinter, s);
    };
    job.AskPdfFileName = AskPdfFileName;
    job.Exec = ExecPreview;
    return job;
}

void TMyAnalyser::PrintBtnClick() {
    // The preview gets the window's own settings by reference, so offsets that RenderPrint works
    // out for them remain for PrintAnalyser.
    RunPrintPreview(Print, MakePrintJob(), this);
}

bool TMyAnalyser::PrintAnalyser() {
    return PrintDocument(Print, MakePrintJob(), this);
}
