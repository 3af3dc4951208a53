/*
 * Runs a logic analyser whose window is shared by a front panel element and a sheet component,
 * each holding it by a QPointer that turns null when either deletes it. Settings loaded from the
 * project wait in the component's fields until BindFrontElement creates the window and copies them
 * in. From then on the window holds the live values: Calculate reads trigger and clock from it,
 * and both saving paths read it back. Reading and writing of each stream must keep the same field
 * order, with later additions guarded by the version.
 */
#include "instruments/Analyser.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPainter>
#include <QRadioButton>

#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/Hotkey.h"
#include "instruments/ChartRecord.h"
#include "instruments/InstrumentHost.h"
#include "instruments/InstrumentPrint.h"
#include "platform/IniFile.h"

namespace {

// Streams from this version on carry the element's size and the component's trigger, window size,
// fill flag and colours; reading them from an older stream would consume bytes that belong to
// later data.
constexpr int kVersionSizes = 3;
constexpr int kVersionPrintSettings = 40;
constexpr TColor kLime = 0x00FF00;

// Keys of the run-time settings. SaveState and both branches of LoadState use the same constants,
// so a key changed here no longer matches settings already saved.
const QString kPositiv = QStringLiteral("TriggerPositiv");
const QString kTools = QStringLiteral("ToolsVisible");
const QString kTrigger = QStringLiteral("TriggerSignal");
const QString kSys = QStringLiteral("SysClock");
const QString kTime = QStringLiteral("TimeClock");
const QString kExt = QStringLiteral("ExtClock");
const QString kSysIndex = QStringLiteral("SysClockIndex");
const QString kTimeIndex = QStringLiteral("TimeClockIndex");

// Channels count from 0, so channel 3 is stored under "ChName3" and its colour under "ChColour3".
QString NameKey(int k) {
    return QStringLiteral("ChName%1").arg(k);
}
QString ColourKey(int k) {
    return QStringLiteral("ChColour%1").arg(k);
}

// Checks a clock source as its radio button's click does.
void SelectClock(TMyAnalyser& w, bool sys, bool time, bool ext) {
    // With no flag set the window keeps its present source; with several set the handlers run one
    // after another in this order.
    if (sys) w.RB_SystemClick();
    if (time) w.RB_TimeClick();
    if (ext) w.RB_ExtClick();
}

}  // namespace

// ---------------------------------------------------------------- window block

void AnalyserWindowBlock::Write(ValueWriter& w) const {
    // The layout is fixed: eight names of a length byte plus 30 characters give 248 bytes, three
    // flags 251, two indexes 255, one filler byte 256 and the position 260, which is kSize.
    for (const QString& name : Names) w.WriteRawShortString(name, kNameLength);
    w.WriteRawUInt8(SysClock ? 1 : 0);
    w.WriteRawUInt8(TimeClock ? 1 : 0);
    w.WriteRawUInt8(ExtClock ? 1 : 0);
    w.WriteRawInt16(SysClockIndex);
    w.WriteRawInt16(TimeClockIndex);
    // Filler that carries no setting; Read skips it at the same place, and without it Left and Top
    // would shift by one byte.
    w.WriteRawUInt8(0);
    w.WriteRawInt16(Left);
    w.WriteRawInt16(Top);
}

// Mirrors Write field by field. Any non-zero flag byte counts as true.
void AnalyserWindowBlock::Read(ValueReader& r) {
    for (QString& name : Names) name = r.ReadRawShortString(kNameLength);
    SysClock = r.ReadRawUInt8() != 0;
    TimeClock = r.ReadRawUInt8() != 0;
    ExtClock = r.ReadRawUInt8() != 0;
    SysClockIndex = r.ReadRawInt16();
    TimeClockIndex = r.ReadRawInt16();
    r.ReadRawUInt8();
    Left = r.ReadRawInt16();
    Top = r.ReadRawInt16();
}

// ---------------------------------------------------------------- TFP_Analyser

TFP_Analyser::TFP_Analyser(QWidget* owner) : TFP_Element(owner) {
    BevelOuter = bvLowered;
    BevelWidth = 1;
    HintergrundFarbe = 0x000000;
    // Ten actions, numbered like the entries of the list below and the cases in HotkeyAction.
    // Entry 0 does nothing, and entry 9 acts only in HotkeyUp.
    CreateHotkeys(
        10, [this](THotkey& h) { HotkeyAction(h); }, [this](THotkey& h) { HotkeyUp(h); });
    HotkeyActions = std::make_unique<QStringList>(
        QStringList{" ---", "= T+", "= T-", "= SYS", "= TME", "= EXT", "= TGD", "= TGS", "= TRG", "= PRT"});
    // The element's name at construction, which is empty.
    Hint = ElementName;
    // No window is docked yet, so resizeEvent has to cope with a null Window here.
    resize(320, 192);
}

// If the window is already gone the QPointer yields null, and deleting null does nothing.
TFP_Analyser::~TFP_Analyser() {
    delete Window.data();
}

// From here on resizing, hotkeys and background changes reach the window. The window must not be
// null, as its Panel2 is used at once.
void TFP_Analyser::Dock(TMyAnalyser* window) {
    Window = window;
    DockHostedWindow(*this, *window, window->Panel2);
}

void TFP_Analyser::resizeEvent(QResizeEvent* event) {
    TFP_Element::resizeEvent(event);
    if (Window) FitHostedWindow(*this, *Window);
}

// Colours the window's display panel first and then the element itself; without a window only the
// element changes.
void TFP_Analyser::SetHintergrundFarbe(TColor colour) {
    if (Window && Window->P_Display) FillPanel(Window->P_Display, colour);
    TFP_Element::SetHintergrundFarbe(colour);
}

void TFP_Analyser::HotkeyAction(const THotkey& hotkey) {
    if (!Window) return;
    TMyAnalyser& w = *Window;
    // Moves the rate list of the selected clock source. With the external clock there is no rate
    // to choose, so c is null and T+ and T- have no effect.
    const auto step = [&w](int delta) {
        QComboBox* c = w.RB_System->isChecked() ? w.CB_Systemtakt
                       : w.RB_Time->isChecked() ? w.CB_TimeBase
                                                : nullptr;
        if (c) StepWithin(*c, delta);
    };
    switch (hotkey.ActionIndex) {
        case 1:
            step(1);
            break;
        case 2:
            step(-1);
            break;
        case 3:
            w.RB_SystemClick();
            break;
        case 4:
            w.RB_TimeClick();
            break;
        case 5:
            w.RB_ExtClick();
            break;
        case 6:
            w.TriggerBtnClick();
            break;
        case 7:
            // The change handler is called explicitly after the step so that the window takes over
            // the new trigger source.
            StepAround(*w.TriggerCombo);
            w.TriggerComboChange();
            break;
        case 8:
            w.SB_StartClick();
            break;
        default:
            break;
    }
}

void TFP_Analyser::HotkeyUp(const THotkey& hotkey) {
    // Printing waits for the key to come up, so that a held key prints once.
    if (hotkey.ActionIndex == 9 && Window) Window->PrintAnalyser();
}

void TFP_Analyser::SaveToStream(ValueWriter& w) {
    TFP_Element::SaveToStream(w);
    WriteElementSize(w, *this);
}

// Reads in the order SaveToStream writes. Before version 3 no size follows the base data, so 400 x
// 300 is used; the position set so far is kept.
void TFP_Analyser::LoadFromStream(ValueReader& r, int version) {
    TFP_Element::LoadFromStream(r, version);
    const QSize size = version >= kVersionSizes ? ReadElementSize(r) : QSize(400, 300);
    setGeometry(QRect(pos(), size));
}

// Names and background are edited in local copies that live until the dialog closes and are
// applied only on mrOk. Channel colours, hint text and the run-time flag are handed to the page
// directly from their owners.
int TFP_Analyser::ShowProperties() {
    PropertyPage page;
    page.Caption = Hint;
    page.HelpContext = 0;
    const QString kanal = Translate(QStringLiteral("Kanal"));
    std::array<QString, TMyAnalyser::kChannels> names;
    TColor background = HintergrundFarbe;
    page.AddCaption(Translate(QStringLiteral("Name")));
    for (int k = 0; k < TMyAnalyser::kChannels; ++k) {
        if (Window) names[size_t(k)] = Window->Labels[size_t(k)]->text();
        page.AddEdit(kanal + QStringLiteral(" %1").arg(k), names[size_t(k)], 0, 100);
    }
    page.AddCaption(Translate(QStringLiteral("Farbe")));
    if (Window)
        for (int k = 0; k < TMyAnalyser::kChannels; ++k)
            page.AddColor(kanal + QStringLiteral(" %1").arg(k), Window->Channels[size_t(k)]->Colour);
    // The background row appears only if the element neither follows the panel nor is transparent.
    // The same flag decides afterwards whether the colour is applied.
    const bool ownBackground = !BackgroundFollowsPanel && !GetBisteTransparent();
    if (ownBackground) page.AddColor(Translate(QStringLiteral("Hintergrund")), background);
    AddHotkeyRows(page);
    page.AddCaption(Translate(QStringLiteral("Optionen")));
    page.AddEdit(Translate(QStringLiteral("Hinweistext")), Hint, 0, 200);
    if (userEdit()) page.AddCheck(Translate(QStringLiteral("Zur Laufzeit einstellbar")), RuntimeAdjustable);
    const int result = SharedPropertyDialog().ShowModal(page);
    if (result != mrOk) return result;
    if (ownBackground) SetHintergrundFarbe(background);
    // Label text and font colour do not follow the channel by themselves, so both are set again
    // before the channels are repainted.
    if (Window) {
        for (int k = 0; k < TMyAnalyser::kChannels; ++k) {
            TLabel_D& l = *Window->Labels[size_t(k)];
            l.setText(names[size_t(k)]);
            l.SetFontColour(Window->Channels[size_t(k)]->Colour);
        }
        Window->RepaintChannels();
    }
    return result;
}

// Writes one section named after the prefix and the element, such as "P.E" for prefix "P" and
// element "E". Without a window nothing is written, and a later test for the keys can then fail.
void TFP_Analyser::SaveState(IniFile& ini, const QString& prefix) {
    if (!Window) return;
    const TMyAnalyser& w = *Window;
    const QString section = prefix + QLatin1Char('.') + ElementName;
    ini.WriteBool(section, kPositiv, w.TriggerPositiv());
    ini.WriteBool(section, kTools, w.ToolsVisible());
    ini.WriteInteger(section, kTrigger, w.TriggerIndex());
    ini.WriteBool(section, kSys, w.RB_System->isChecked());
    ini.WriteBool(section, kTime, w.RB_Time->isChecked());
    ini.WriteBool(section, kExt, w.RB_Ext->isChecked());
    ini.WriteInteger(section, kSysIndex, w.CB_Systemtakt->currentIndex());
    ini.WriteInteger(section, kTimeIndex, w.CB_TimeBase->currentIndex());
    for (int k = 0; k < TMyAnalyser::kChannels; ++k) {
        ini.WriteString(section, NameKey(k), w.Labels[size_t(k)]->text());
        ini.WriteInteger(section, ColourKey(k), int(w.Channels[size_t(k)]->Colour));
    }
}

bool TFP_Analyser::LoadState(IniFile& ini, const QString& prefix, bool testOnly) {
    const QString section = prefix + QLatin1Char('.') + ElementName;
    // The test changes nothing and needs no window: it succeeds only if the eight general keys and
    // the name and colour of all channels exist.
    if (testOnly) {
        for (const QString& key : {kPositiv, kTools, kTrigger, kSys, kTime, kExt, kSysIndex, kTimeIndex})
            if (!ini.ValueExists(section, key)) return false;
        for (int k = 0; k < TMyAnalyser::kChannels; ++k)
            if (!ini.ValueExists(section, NameKey(k)) || !ini.ValueExists(section, ColourKey(k)))
                return false;
        return true;
    }
    if (!Window) return true;
    TMyAnalyser& w = *Window;
    // Each read passes the current value as its default, so a missing key leaves that setting as
    // it is.
    w.SetTriggerPositiv(ini.ReadBool(section, kPositiv, w.TriggerPositiv()));
    w.SetToolsVisible(ini.ReadBool(section, kTools, w.ToolsVisible()));
    w.SetTriggerIndex(ini.ReadInteger(section, kTrigger, w.TriggerIndex()));
    const bool sys = ini.ReadBool(section, kSys, w.RB_System->isChecked());
    const bool time = ini.ReadBool(section, kTime, w.RB_Time->isChecked());
    const bool ext = ini.ReadBool(section, kExt, w.RB_Ext->isChecked());
    SelectClock(w, sys, time, ext);
    w.CB_Systemtakt->setCurrentIndex(ini.ReadInteger(section, kSysIndex, w.CB_Systemtakt->currentIndex()));
    w.CB_TimeBase->setCurrentIndex(ini.ReadInteger(section, kTimeIndex, w.CB_TimeBase->currentIndex()));
    for (int k = 0; k < TMyAnalyser::kChannels; ++k) {
        TLabel_D& l = *w.Labels[size_t(k)];
        TKanalDisplay& c = *w.Channels[size_t(k)];
        l.setText(ini.ReadString(section, NameKey(k), l.text()));
        c.Colour = TColor(ini.ReadInteger(section, ColourKey(k), int(c.Colour)));
        c.update();
    }
    w.FillTriggerCombo();
    return true;
}

// ---------------------------------------------------------------- TBT_Analyser

TBT_Analyser::TBT_Analyser() {
    SetInputCount(10);
    SetOutputCount(0);
    FrontClassName = "TFP_Analyser";
    DesignatorPrefix = "AN";
    HelpContext = 18080;
    HasProperties = false;
    TickFlag = true;
    // The same names SaveToStream writes when there is no window.
    for (int k = 0; k < 8; ++k) WindowBlock.Names[size_t(k)] = QStringLiteral("Data %1").arg(k);
    // The array has no initialiser in the class, so the colours must be filled here before a
    // window can take them over.
    ChannelColours.fill(kLime);
    Print = InstrumentPrintDefaults();
}

TBT_Analyser::~TBT_Analyser() = default;

void TBT_Analyser::AfterConstruction() {
    NameInputs();
    TBTFront::AfterConstruction();
}

QString TBT_Analyser::GetDefaultCaption() const {
    return tr3("8-Kanal-Analyser", "Logic analyser", "Analyseur\rlogique");
}

void TBT_Analyser::NameInputs() {
    // The order is that of the input numbers: 0 to 7 are the data bits of Pattern, 8 is kTrg and 9
    // is kExt. The loop's limit of 10 keeps the index inside this table.
    static const char* const names[] = {"D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7", "|Trg", "|Ext"};
    for (int i = 0; i < InputCount && i < 10; ++i) Inputs[size_t(i)].SetName(QLatin1String(names[i]));
}

void TBT_Analyser::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    DrawCaption(canvas, tr3("Logik-Analyser", "Logic analyser", "Analyseur logique"), Qt::black);
}

// An element of another class is ignored and an existing window stays. Otherwise the old window is
// deleted before its pointer is replaced, and the new one gets its settings before Dock fits it
// into the element.
void TBT_Analyser::BindFrontElement(TFP_Element& element) {
    auto* e = qobject_cast<TFP_Analyser*>(&element);
    if (!e) return;
    delete Window.data();
    Window = new TMyAnalyser();
    UpdateWindowCaption();
    ApplyWindowSettings();
    e->Dock(Window);
}

void TBT_Analyser::UpdateWindowCaption() {
    if (!Window) return;
    Window->setWindowTitle(tr3("8-Kanal-Analyser [", "Logic analyser [", "Analyseur logique [") +
                           QString::number(Number) + QLatin1Char(']'));
}

// Copies the stored fields into the window, never the other way round; calling it later overwrites
// what the user has changed there.
void TBT_Analyser::ApplyWindowSettings() {
    if (!Window) return;
    TMyAnalyser& w = *Window;
    if (TFP_Element* e = FrontElement) {
        // The handlers live in the window and may outlast the element, so they hold a QPointer and
        // do nothing once the element is gone.
        QPointer<TFP_Element> element(e);
        const auto dblClick = [element] {
            if (element) element->ElementDblClick();
        };
        w.PB_Display->OnDblClick = dblClick;
        for (TLabel_D* l : w.Labels) l->OnDblClick = dblClick;
    }
    for (int k = 0; k < TMyAnalyser::kChannels; ++k) {
        w.Labels[size_t(k)]->setText(WindowBlock.Names[size_t(k)]);
        w.Channels[size_t(k)]->Colour = ChannelColours[size_t(k)];
        w.Labels[size_t(k)]->SetFontColour(ChannelColours[size_t(k)]);
    }
    SelectClock(w, WindowBlock.SysClock, WindowBlock.TimeClock, WindowBlock.ExtClock);
    w.CB_Systemtakt->setCurrentIndex(WindowBlock.SysClockIndex);
    w.CB_TimeBase->setCurrentIndex(WindowBlock.TimeClockIndex);
    const QRect stored = StoredWindowRect(WindowBlock.Left, WindowBlock.Top, WindowWidth, WindowHeight);
    w.move(stored.topLeft());
    // The list is filled before an entry in it is selected.
    w.FillTriggerCombo();
    w.SetTriggerIndex(TriggerIndex);
    w.resize(stored.size());
    w.cb_Fill->setChecked(FillHigh);
    w.SetFillHigh();
    w.SetTriggerPositiv(TriggerPositiv);
    w.LayoutChannels();
    w.Print = Print;
}

// Takes the values from the window, not from the fields that loading filled. Without a window the
// defaults set up here are written, so the stream has the same layout in both cases.
void TBT_Analyser::SaveToStream(ValueWriter& writer) const {
    TBTFront::SaveToStream(writer);
    AnalyserWindowBlock block;
    int32_t trigger = 0, width = 400, height = 310;
    bool fill = false;
    std::array<TColor, 8> colours;
    colours.fill(kLime);
    PrintSettings print = InstrumentPrintDefaults();
    for (int k = 0; k < 8; ++k) block.Names[size_t(k)] = QStringLiteral("Data %1").arg(k);
    if (const TMyAnalyser* w = Window.data()) {
        for (int k = 0; k < 8; ++k) {
            // Cut to 30 characters, the room a name has in the raw block.
            block.Names[size_t(k)] = w->Labels[size_t(k)]->text().left(AnalyserWindowBlock::kNameLength);
            colours[size_t(k)] = w->Channels[size_t(k)]->Colour;
        }
        block.SysClock = w->RB_System->isChecked();
        block.TimeClock = w->RB_Time->isChecked();
        block.ExtClock = w->RB_Ext->isChecked();
        block.SysClockIndex = int16_t(w->CB_Systemtakt->currentIndex());
        block.TimeClockIndex = int16_t(w->CB_TimeBase->currentIndex());
        const QRect bounds = WindowBounds(*w, FrontElement);
        block.Left = int16_t(bounds.x());
        block.Top = int16_t(bounds.y());
        trigger = w->TriggerIndex();
        width = bounds.width();
        height = bounds.height();
        fill = w->cb_Fill->isChecked();
        print = w->Print;
    }
    block.Write(writer);
    writer.WriteInteger(trigger);
    writer.WriteInteger(width);
    writer.WriteInteger(height);
    writer.WriteBoolean(fill);
    for (TColor c : colours) writer.WriteRawInt32(int32_t(c));
    WritePrintSettings(writer, print);
}

void TBT_Analyser::LoadFromStream(ValueReader& reader) {
    TBTFront::LoadFromStream(reader);
    WindowBlock.Read(reader);
    // Values for streams older than version 3, which end after the raw block. They also clear what
    // an earlier load left, and the size differs from the 400 x 310 of a new component.
    TriggerIndex = 0;
    FillHigh = false;
    WindowWidth = 300;
    WindowHeight = 165;
    ChannelColours.fill(kLime);
    if (reader.Version() >= kVersionSizes) {
        TriggerIndex = reader.ReadInteger();
        WindowWidth = reader.ReadInteger();
        WindowHeight = reader.ReadInteger();
        FillHigh = reader.ReadBoolean();
        for (TColor& c : ChannelColours) c = TColor(reader.ReadRawInt32());
    }
    // A version 20 stream, for example, supplies trigger, size and colours above but still gets
    // default print settings here.
    if (reader.Version() >= kVersionPrintSettings)
        ReadPrintSettings(reader, Print);
    else
        Print = InstrumentPrintDefaults();
    NameInputs();
}

// Ends a capture left from an earlier run. With PrevTrg false, a trigger input that is already
// high in the first step counts as a rising edge.
void TBT_Analyser::SimStart() {
    PrevExt = PrevTrg = false;
    SampleIndex = StepCounter = TickCounter = 0;
    if (Window) Window->SetAufnahme(false);
}

// Ticks count only during a capture, so waiting for the trigger does not use up the sample
// interval.
void TBT_Analyser::Tick() {
    if (Window && Window->Aufnahme()) ++TickCounter;
}

// Input k becomes bit k: with only D0 and D3 high the result is 1 + 8 = 9.
uint8_t TBT_Analyser::Pattern() const {
    uint8_t pattern = 0;
    for (int k = 0; k < 8; ++k)
        if (GetInputBit(k)) pattern = uint8_t(pattern | (1u << k));
    return pattern;
}

// Works in a fixed order: find the trigger, start a capture if none runs, take a sample if the
// clock is due, then remember the levels for the next step. Without a window nothing is captured.
void TBT_Analyser::Calculate() {
    TMyAnalyser* w = Window.data();
    if (!w) return;
    const bool trg = GetInputBit(kTrg), ext = GetInputBit(kExt);
    const uint8_t pattern = Pattern();
    const uint8_t index = uint8_t(w->TriggerIndex());
    // An edge is a difference from the level remembered in the previous step: low then and high
    // now for positive, the reverse for negative.
    const auto edge = [w, this](bool level) {
        return w->TriggerPositiv() ? level && !PrevTrg : !level && PrevTrg;
    };
    // Index 0 waits for manual arming, 1 triggers in every step, 2 watches "|Trg" and 3 to 10
    // watch D0 to D7; index 5 tests bit 2, which is D2. Other values never trigger.
    bool trigger = false;
    if (index == 0)
        trigger = w->TriggerArmed;
    else if (index == 1)
        trigger = true;
    else if (index == 2)
        trigger = edge(trg);
    else if (index <= 10)
        trigger = edge((pattern >> (index - 3)) & 1);

    if (trigger && !w->Aufnahme()) {
        // Clock source and rate are fixed for the whole capture; changing them in the window takes
        // effect at the next start.
        ClockMode = w->RB_System->isChecked() ? 0 : w->RB_Time->isChecked() ? 1 : 2;
        SysDivider = w->GetSysClockDivider();
        TimeTicks = w->GetTimeClockTicks();
        w->SetAufnahme(true);
        // Any start uses up the arming, so a manual trigger gives one capture only.
        w->TriggerArmed = false;
        SampleIndex = 0;
    }
    // Also runs in the step that started the capture, so a divider of 0 stores the first sample at
    // once.
    if (w->Aufnahme()) {
        bool due = false;
        if (ClockMode == 0) {
            // The due step itself is not counted, so a divider of 3 gives three counting steps and
            // a sample in the fourth, a period of SysDivider + 1 steps.
            if (StepCounter >= SysDivider) {
                due = true;
                StepCounter = 0;
            } else {
                ++StepCounter;
            }
        } else if (ClockMode == 1) {
            // Tick raises the counter between steps. Reaching the interval gives one sample, and
            // ticks beyond it are dropped by the reset.
            if (TickCounter >= TimeTicks) {
                due = true;
                TickCounter = 0;
            }
        } else {
            // High in the previous step and low now, whatever edge the trigger is set to.
            due = !ext && PrevExt;
        }
        if (due) {
            w->StoreSample(SampleIndex, Pattern());
            // Samples go to positions 0 to 99. After the last one the capture ends and the
            // channels are redrawn; with trigger index 1 the next step starts a new capture.
            if (++SampleIndex >= 100) {
                w->SetAufnahme(false);
                SampleIndex = 0;
                w->RepaintChannels();
            }
        }
    }
    // Updated after the edge tests, since doing it earlier would make old and new level equal and
    // hide every edge. This also happens while no capture runs.
    PrevExt = ext;
    if (index == 2)
        PrevTrg = trg;
    else if (index >= 3 && index <= 10)
        PrevTrg = (pattern >> (index - 3)) & 1;
}
