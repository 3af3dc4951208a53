/*
 * Connects a circuit component, its front-panel element and the oscilloscope window they share.
 * BindFrontElement creates the window, fills it from the component's stored settings and docks it
 * in the element, which from then on owns it. During simulation Calculate waits for a trigger,
 * then stores timed samples in the window until a sweep is full. The user's choices live in the
 * window's controls, so saving reads them from there, while loading a stream fills the component's
 * fields, which wait for the next binding.
 */
#include "instruments/Scope.h"

#include <QComboBox>
#include <QPainter>

#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/Hotkey.h"
#include "instruments/ChartRecord.h"
#include "instruments/InstrumentHost.h"
#include "instruments/InstrumentPrint.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/Rounding.h"

namespace {

// Streams older than this version contain no print settings; LoadFromStream must not try to read
// them there and uses the defaults.
constexpr int kVersionPrintSettings = 40;
// Sweeps with a longer sample period are drawn sample by sample.
constexpr int32_t kLivePeriod = 20;

// These key names are shared by SaveState and LoadState. Renaming one makes the completeness test
// in LoadState fail for states saved earlier.
const QString kTimebase = QStringLiteral("TimebaseIndex");
const QString kTrigger = QStringLiteral("TriggerSignal");
const QString kPositiv = QStringLiteral("TriggerPositiv");
const QString kRangeA = QStringLiteral("RangeAIndex");
const QString kRangeB = QStringLiteral("RangeBIndex");
const QString kTools = QStringLiteral("ToolsVisible");
const QString kVoltage = QStringLiteral("Triggervoltage");

}  // namespace

// ---------------------------------------------------------------- TFP_Scope

TFP_Scope::TFP_Scope(QWidget* owner) : TFP_Element(owner) {
    BevelOuter = bvLowered;
    BevelWidth = 1;
    Hint = tr3("2-Kanal-Scope", "2-Channel-Scope", "Oscilloscope\r2 canaux");
    CreateHotkeys(
        10, [this](THotkey& h) { HotkeyAction(h); }, [this](THotkey& h) { HotkeyUp(h); });
    // The order must match the case numbers in HotkeyAction, with the last entry, 10, handled in
    // HotkeyUp. Entry 0 does nothing.
    HotkeyActions = std::make_unique<QStringList>(QStringList{" ---", "= A+", "= A-", "= B+", "= B-", "= T+",
                                                              "= T-", "= TGS", "= TGD", "= TRG", "= PRT"});
    resize(320, 192);
}

// The element owns the docked window and frees it here; the component's destructor leaves it
// alone.
TFP_Scope::~TFP_Scope() {
    delete Window.data();
}

// Takes over the window. The double-click callback captures this element, which works because the
// window is deleted in the element's destructor.
void TFP_Scope::Dock(TOscillograph* window) {
    Window = window;
    window->PB_Display->OnDblClick = [this] { ElementDblClick(); };
    // The window has no close request of its own: closed while it floats, it goes home.
    DockHostedWindow(*this, *window, window->Panel2, true);
}

void TFP_Scope::resizeEvent(QResizeEvent* event) {
    TFP_Element::resizeEvent(event);
    if (Window) FitHostedWindow(*this, *Window);
}

// Steps the same combo boxes the user would and then calls the matching change handler, so that
// the new index takes effect. The plus actions move towards the start of a list and the minus
// actions towards its end.
void TFP_Scope::HotkeyAction(const THotkey& hotkey) {
    if (!Window) return;
    TOscillograph& w = *Window;
    switch (hotkey.ActionIndex) {
        case 1:
            StepWithin(*w.RangeACombo, -1);
            w.RangeAComboChange();
            break;
        case 2:
            StepWithin(*w.RangeACombo, 1);
            w.RangeAComboChange();
            break;
        case 3:
            StepWithin(*w.RangeBCombo, -1);
            w.RangeBComboChange();
            break;
        case 4:
            StepWithin(*w.RangeBCombo, 1);
            w.RangeBComboChange();
            break;
        case 5:
            StepWithin(*w.CB_TimeBase, -1);
            w.CB_TimeBaseChange();
            break;
        case 6:
            StepWithin(*w.CB_TimeBase, 1);
            w.CB_TimeBaseChange();
            break;
        case 7:
            StepAround(*w.TriggerCombo);
            w.TriggerComboChange();
            break;
        case 8:
            w.TriggerBtnClick();
            break;
        case 9:
            w.SB_StartClick();
            break;
        default:
            break;
    }
}

void TFP_Scope::HotkeyUp(const THotkey& hotkey) {
    // Printing waits for the key to come up, so that a held key prints once.
    if (hotkey.ActionIndex == 10 && Window) Window->PrintScope();
}

void TFP_Scope::SaveToStream(ValueWriter& w) {
    TFP_Element::SaveToStream(w);
    WriteElementSize(w, *this);
}

// Reads in the order SaveToStream writes: the base part, then the size. The position is the one
// the element has at that moment.
void TFP_Scope::LoadFromStream(ValueReader& r, int version) {
    TFP_Element::LoadFromStream(r, version);
    setGeometry(QRect(pos(), ReadElementSize(r)));
}

int TFP_Scope::ShowProperties() {
    PropertyPage page;
    page.Caption = Hint;
    page.HelpContext = 0;
    // The dialog edits this copy; without a window it starts at 0 and the choice is dropped.
    int scheme = Window ? int(Window->FarbStil()) : 0;
    page.AddCaption(Translate(QStringLiteral("Farbe")));
    page.AddCombo(Translate(QStringLiteral("Anzeige")), scheme,
                  {Translate(QStringLiteral("Blau")), Translate(QStringLiteral("Grün")),
                   Translate(QStringLiteral("Gelb"))},
                  80);
    AddHotkeyRows(page);
    page.AddCaption(Translate(QStringLiteral("Optionen")));
    page.AddEdit(Translate(QStringLiteral("Hinweistext")), Hint, 0, 200);
    // The run-time option is offered just when userEdit() allows it.
    if (userEdit()) page.AddCheck(Translate(QStringLiteral("Zur Laufzeit einstellbar")), RuntimeAdjustable);
    const int result = SharedPropertyDialog().ShowModal(page);
    // The copy is unchanged after Cancel.
    if (Window) Window->SetFarbStil(scheme);
    return result;
}

// Writes what the window shows now, in a section named after the prefix and the element: prefix
// "P" and element "E" give "P.E". Without a window nothing is written, so a later test for this
// section finds no new keys.
void TFP_Scope::SaveState(IniFile& ini, const QString& prefix) {
    if (!Window) return;
    const TOscillograph& w = *Window;
    const QString section = prefix + QLatin1Char('.') + ElementName;
    ini.WriteInteger(section, kTimebase, w.CB_TimeBase->currentIndex());
    ini.WriteInteger(section, kTrigger, w.TriggerIndex());
    ini.WriteBool(section, kPositiv, w.TriggerPositiv());
    ini.WriteInteger(section, kRangeA, w.RangeACombo->currentIndex());
    ini.WriteInteger(section, kRangeB, w.RangeBCombo->currentIndex());
    ini.WriteBool(section, kTools, w.ToolsVisible());
    ini.WriteFloat(section, kVoltage, w.Triggervoltage);
}

// With testOnly it changes nothing and reports whether all seven keys are present. Otherwise it
// applies them, and a missing key keeps the current setting because that is passed as the default.
bool TFP_Scope::LoadState(IniFile& ini, const QString& prefix, bool testOnly) {
    const QString section = prefix + QLatin1Char('.') + ElementName;
    if (testOnly) {
        for (const QString& key : {kTimebase, kTrigger, kPositiv, kRangeA, kRangeB, kTools, kVoltage})
            if (!ini.ValueExists(section, key)) return false;
        return true;
    }
    if (!Window) return true;
    TOscillograph& w = *Window;
    w.CB_TimeBase->setCurrentIndex(ini.ReadInteger(section, kTimebase, w.CB_TimeBase->currentIndex()));
    w.SetTriggerIndex(ini.ReadInteger(section, kTrigger, w.TriggerIndex()));
    w.SetTriggerPositiv(ini.ReadBool(section, kPositiv, w.TriggerPositiv()));
    w.RangeACombo->setCurrentIndex(ini.ReadInteger(section, kRangeA, w.RangeACombo->currentIndex()));
    w.RangeBCombo->setCurrentIndex(ini.ReadInteger(section, kRangeB, w.RangeBCombo->currentIndex()));
    w.SetToolsVisible(ini.ReadBool(section, kTools, w.ToolsVisible()));
    w.Triggervoltage = ini.ReadFloat(section, kVoltage, w.Triggervoltage);
    // The volts per division are derived from the combo boxes, so this must come after their
    // indices are set.
    w.SetRangeA(TOscillograph::RangeFromIndex(w.RangeACombo->currentIndex()));
    w.SetRangeB(TOscillograph::RangeFromIndex(w.RangeBCombo->currentIndex()));
    return true;
}

// ---------------------------------------------------------------- TBT_Scope

TBT_Scope::TBT_Scope() {
    SetInputCount(3);
    SetOutputCount(0);
    FrontClassName = "TFP_Scope";
    DesignatorPrefix = "SCP";
    HelpContext = 18075;
    HasProperties = false;
    TickFlag = false;
    Print = InstrumentPrintDefaults();
}

TBT_Scope::~TBT_Scope() = default;

void TBT_Scope::AfterConstruction() {
    NameInputs();
    TBTFront::AfterConstruction();
}

QString TBT_Scope::GetDefaultCaption() const {
    return tr3("2-Kanal-Scope", "2-Channel-Scope", "Oscilloscope\r2 canaux");
}

// Stops at whichever is smaller, the input count or the three names, so neither array is overrun.
// It runs again after loading, once the base class has read its part.
void TBT_Scope::NameInputs() {
    static const char* const names[] = {"A", "B", "Trg"};
    for (int i = 0; i < InputCount && i < 3; ++i) Inputs[size_t(i)].SetName(QLatin1String(names[i]));
}

// An element of another type is ignored. An earlier window is deleted, and the new one starts from
// the component's fields, not from what the old window last showed. Caption and settings are
// applied while the window is still free, before docking hands it to the element.
void TBT_Scope::BindFrontElement(TFP_Element& element) {
    auto* e = qobject_cast<TFP_Scope*>(&element);
    if (!e) return;
    delete Window.data();
    Window = new TOscillograph();
    UpdateWindowCaption();
    ApplyWindowSettings();
    e->Dock(Window);
}

void TBT_Scope::UpdateWindowCaption() {
    if (!Window) return;
    Window->setWindowTitle(tr3("2-Kanal-Scope [", "2-Channel-Scope [", "Oscilloscope 2 canaux [") +
                           QString::number(Number) + QLatin1Char(']'));
}

// Copies the stored settings into the window. The ranges are computed from the combo boxes, so
// they follow the index calls.
void TBT_Scope::ApplyWindowSettings() {
    if (!Window) return;
    TOscillograph& w = *Window;
    w.setGeometry(StoredWindowRect(WindowLeft, WindowTop, WindowWidth, WindowHeight));
    w.CB_TimeBase->setCurrentIndex(TimebaseIndex);
    w.SetTriggerIndex(TriggerIndex);
    w.SetTriggerPositiv(TriggerPositiv);
    w.Triggervoltage = Triggervoltage;
    w.RangeACombo->setCurrentIndex(RangeAIndex);
    w.RangeBCombo->setCurrentIndex(RangeBIndex);
    w.SetFarbStil(FarbStil);
    w.SetRangeA(TOscillograph::RangeFromIndex(w.RangeACombo->currentIndex()));
    w.SetRangeB(TOscillograph::RangeFromIndex(w.RangeBCombo->currentIndex()));
    w.Print = Print;
}

// With a window, its live values are saved instead of the component's fields. The sequence has to
// match LoadFromStream value by value, since the stream is read back purely by order.
void TBT_Scope::SaveToStream(ValueWriter& writer) const {
    TBTFront::SaveToStream(writer);
    if (const TOscillograph* w = Window.data()) {
        const QRect bounds = WindowBounds(*w, FrontElement);
        writer.WriteInteger(bounds.x());
        writer.WriteInteger(bounds.y());
        writer.WriteInteger(bounds.width());
        writer.WriteInteger(bounds.height());
        writer.WriteInteger(w->CB_TimeBase->currentIndex());
        writer.WriteInteger(w->TriggerIndex());
        writer.WriteBoolean(w->TriggerPositiv());
        writer.WriteFloat(w->Triggervoltage);
        writer.WriteInteger(w->RangeACombo->currentIndex());
        writer.WriteInteger(w->RangeBCombo->currentIndex());
        writer.WriteInteger(int32_t(w->FarbStil()));
        WritePrintSettings(writer, w->Print);
        return;
    }
    // Without a window: the values a new oscilloscope starts from.
    for (int32_t v : {10, 10, 100, 100, 5, 5}) writer.WriteInteger(v);
    // This branch must write the same types in the same order as the one above: position 10, 10,
    // size 100, 100, time base 5, trigger 5, positive edge, threshold, ranges 21, 21 and colour
    // scheme 0. Trigger 5 starts sweeps without waiting.
    writer.WriteBoolean(true);
    writer.WriteFloat(0.0001L);
    for (int32_t v : {21, 21, 0}) writer.WriteInteger(v);
    WritePrintSettings(writer, InstrumentPrintDefaults());
}

// Fills the fields alone; they reach a window through ApplyWindowSettings when an element is
// bound.
void TBT_Scope::LoadFromStream(ValueReader& reader) {
    TBTFront::LoadFromStream(reader);
    WindowLeft = reader.ReadInteger();
    WindowTop = reader.ReadInteger();
    WindowWidth = reader.ReadInteger();
    WindowHeight = reader.ReadInteger();
    TimebaseIndex = reader.ReadInteger();
    TriggerIndex = reader.ReadInteger();
    TriggerPositiv = reader.ReadBoolean();
    Triggervoltage = reader.ReadFloat();
    RangeAIndex = reader.ReadInteger();
    RangeBIndex = reader.ReadInteger();
    FarbStil = reader.ReadInteger();
    if (reader.Version() >= kVersionPrintSettings)
        ReadPrintSettings(reader, Print);
    else
        Print = InstrumentPrintDefaults();
    NameInputs();
}

// Ends a sweep left from the last run and zeroes both channels without drawing. It clears 101
// entries, one more than a sweep fills. The sample clock restarts at the present time.
void TBT_Scope::SimStart() {
    SampleIndex = 0;
    LastSampleTime = CurrentClock().PerfCounter();
    if (!Window) return;
    Window->SetAufnahme(false);
    for (int i = 0; i < TOscillograph::kSamples; ++i) {
        Window->StoreSample(i, 0, false, 0);
        Window->StoreSample(i, 1, false, 0);
    }
}

// Runs once per simulation step in one of two states. While waiting it looks for a trigger; during
// a sweep it stores at most one sample per channel and step, when the period has passed. A step
// that triggers goes straight on to the timing check.
void TBT_Scope::Calculate() {
    TOscillograph* w = Window.data();
    if (!w) return;
    const Extended a = GetInputValue(kA), b = GetInputValue(kB);
    if (!w->Aufnahme()) {
        bool trigger = true;
        // Source 1 waits until the window is armed by hand, 2 to 4 watch A, B or the trigger input
        // for an edge, and other values start a sweep at once. The remainder makes an index of 130
        // count as 2.
        const int source = w->TriggerIndex() % 128;
        if (source == 1) {
            trigger = w->TriggerArmed;
        } else if (source >= 2 && source <= 4) {
            const Extended v = source == 2 ? a : source == 3 ? b : GetInputValue(kTrg);
            const Extended u = w->Triggervoltage;
            // A positive edge needs the previous value below the threshold: at 2 V, a step from
            // 1.5 to 2.1 fires, but 2.1 to 2.3 does not.
            trigger = w->TriggerPositiv() ? v >= u && PrevTriggerValue < u : v <= u && PrevTriggerValue >= u;
            // Updated just while waiting, so after a sweep the comparison continues from the value
            // that started it.
            PrevTriggerValue = v;
        }
        if (trigger) {
            // The period is fixed for the whole sweep; a time base changed meanwhile counts from
            // the next one. The same goes for which channels are connected.
            SamplePeriod = w->GetSamplePeriod();
            w->SetAufnahme(true);
            // Arming is used up by the start, so each arming gives one sweep with source 1.
            w->TriggerArmed = false;
            SampleIndex = 0;
            w->ChannelAOn = Inputs[kA].Connected;
            w->ChannelBOn = Inputs[kB].Connected;
        }
    }
    const Clock& clock = CurrentClock();
    const int64_t now = clock.PerfCounter();
    if (!w->Aufnahme()) {
        // Keeps the sample clock at the present while waiting. Otherwise the idle time would count
        // as overdue periods and the sweep would begin with a burst of samples.
        LastSampleTime = now;
        return;
    }
    // The period counts units of 100 us, hence the factor 10000. With period 20 and 10,000,000
    // ticks per second, a sample is due after 20,000 ticks; at 19,999 the step still returns.
    const Extended f = Extended(clock.PerfFrequency());
    // Due after one whole period; the sample clock then moves by exactly one period, so the
    // spacing stays exact while steps come faster than the period.
    if (Extended(now - LastSampleTime) * 10000 < Extended(SamplePeriod) * f) return;
    // Adding the period instead of taking the present time carries any delay over, so late steps
    // are made up by the following ones.
    LastSampleTime += RoundToInt64(Extended(SamplePeriod) / 10000 * f);
    // Slow sweeps, with periods above 20 (2 ms), are drawn as they arrive. Faster ones are shown
    // by one full redraw at the end.
    const bool live = SamplePeriod > kLivePeriod;
    if (w->ChannelAOn) w->StoreSample(SampleIndex, 0, live, double(a));
    if (w->ChannelBOn) w->StoreSample(SampleIndex, 1, live, double(b));
    // A sweep fills indices 0 to 99. Clearing the recording flag sends the next step back to the
    // trigger search.
    if (++SampleIndex >= 100) {
        w->SetAufnahme(false);
        SampleIndex = 0;
        if (!live) w->PB_Display->Invalidate();
    }
}

// Draws the symbol's screen, a box of 76 by 76 whose middle lies 14 above the body's centre, with
// a white base line through that middle.
void TBT_Scope::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    const QRect& r = BodyRect;
    const int cx = r.left() + (r.right() - r.left()) / 2, cy = r.top() + (r.bottom() - r.top()) / 2;
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing);
    canvas.setPen(QPen(Qt::black, 1));
    canvas.setBrush(QColor(0x80, 0x80, 0x80));
    canvas.drawRect(QRect(QPoint(cx - 38, cy - 52), QPoint(cx + 38 - 1, cy + 24 - 1)));
    canvas.setPen(QPen(Qt::white, 1));
    canvas.drawLine(cx - 36, cy - 14, cx + 36, cy - 14);
    canvas.restore();
}

// Draws the live traces inside the symbol's screen, 72 by 72 and so 2 pixels in from each side of
// the box in Paint; the two sets of offsets must change together. The base class draws last, on
// top of the traces.
void TBT_Scope::ShowState(QPainter& canvas) {
    if (Window) {
        const QRect& r = BodyRect;
        const int cx = r.left() + (r.right() - r.left()) / 2, cy = r.top() + (r.bottom() - r.top()) / 2;
        Window->PaintTraces(canvas, QRect(cx - 36, cy - 50, 72, 72), false);
    }
    TGrundBT::ShowState(canvas);
}
