/*
 * Turns input edges, levels and elapsed time into shaped output signals, with state held in each
 * component from step to step. The monoflops find falling edges in Calculate() and end their pulse
 * there by the performance counter, so a pulse ends at the first step that finds its duration
 * reached. The switch delay splits the work: Calculate() notes an edge and Tick() counts until the
 * output may follow. The step delay runs a ring buffer that moves one place per step, and the
 * power-on reset times its pulse from its first step. The property dialogs edit local copies,
 * which are taken over only on mrOk.
 */
#include "components/digital/Pulses.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <functional>

#include "components/common/Conventions.h"
#include "components/digital/OwnColourMarks.h"
#include "core/services/Conversions.h"
#include "core/services/FloatText.h"
#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "core/sheet/ClassRegistry.h"
#include "core/stream/ValueStream.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/Rounding.h"

namespace {

const QString kTriggeredKey = QStringLiteral("Triggered");
// From this format version on the monoflop stores retrigger and a duration in seconds.
constexpr uint8_t kMonoFlopSecondsVersion = 40;

// Shows the page and returns its modal result.
int ShowRows(TIOBauteil& c, const std::function<void(PropertyPage&)>& addRows) {
    PropertyPage rows;
    PreparePage(rows, c, c.GetUserName());
    addRows(rows);
    AddOptionsTail(rows, c);
    return SharedPropertyDialog().ShowModal(rows);
}

}  // namespace

// ---------------------------------------------------------------- monoflops

TMonoFlopBase::TMonoFlopBase(int inputs, const char* prefix, int help, int resetInput)
    : resetInput_(resetInput) {
    // The subclass passes its input count and the index of "/RST", which is its last input: 1 of 2
    // for the fixed monoflop, 2 of 3 for the adjustable one.
    SetInputCount(inputs);
    SetOutputCount(2);
    DesignatorPrefix = prefix;
    HelpContext = help;
    HasProperties = true;
    TickFlag = true;
}

void TMonoFlopBase::AfterConstruction() {
    TGrundBT::AfterConstruction();
    // The base constructor set the counts before the class's names could apply.
    NameInputs();
    NameOutputs();
    NameAfterKind(*this);
}

void TMonoFlopBase::NameOutputs() {
    // The inverted output comes first. Idle(), Calculate() and LoadState() address the outputs by
    // these indices, so the order must not change.
    Outputs[0].SetName(QStringLiteral("/Q"));
    Outputs[1].SetName(QStringLiteral("Q"));
}

void TMonoFlopBase::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    const QColor colour = OwnMarkColour(*this);
    canvas.setPen(symbol::SymbolPen(colour, 2));
    const int cx = BodyRect.left() + BodyRect.width() / 2;
    // Y grows downward, so the high part of the pulse lies 16 pixels above the baseline at a
    // smaller coordinate.
    const int low = PulseBaseline(), high = low - 16;
    const QPoint pulse[] = {{cx - 15, low}, {cx - 8, low}, {cx - 8, high}, {cx + 8, high}, {cx + 8, low}, {cx + 15, low}};
    canvas.drawPolyline(pulse, 6);
    // The edge mark at "|E".
    const int y = Inputs[0].Y;
    // On a mirrored component the mark starts at the right edge and points left, so it still
    // points into the body.
    const int edge = Mirrored ? BodyRect.right() : BodyRect.left();
    const int reach = Mirrored ? -16 : 16;
    const QPoint mark[] = {{edge, y - 12}, {edge + reach, y}, {edge, y + 12}};
    canvas.drawPolyline(mark, 3);
}

// The resting state, "/Q" high and "Q" low. It serves the start of a run, a low "/RST" and the end
// of a pulse alike, and leaves PreviousEdgeInput alone.
void TMonoFlopBase::Idle() {
    SetOutputBit(0, true);
    SetOutputBit(1, false);
    Running = false;
}

void TMonoFlopBase::SimStart() {
    Idle();
}

void TMonoFlopBase::Calculate() {
    // Comes first so that the test for the end of the pulse below uses the duration of this same
    // step.
    ReadDuration();
    const bool e = GetInputBit(0);
    // A low "/RST" takes priority: it ends a running pulse, and an edge arriving in the same step
    // starts none.
    if (!GetInputBit(resetInput_)) {
        Idle();
    } else {
        // With Retrigger a further falling edge restarts the timing. For a duration of 1 s and
        // edges at 0 s and 0.6 s, the pulse is due to end at 1.6 s; without Retrigger the second
        // edge is ignored and it is due to end at 1 s.
        if (!e && PreviousEdgeInput && (Retrigger || !Running)) {
            Running = true;
            SetOutputBit(0, false);
            SetOutputBit(1, true);
            StartTime = CurrentClock().PerfCounter();
        }
        // Also in the step that started the pulse: a duration of 0 ends it at once.
        if (Running &&
            Elapsed(Extended(CurrentClock().PerfCounter() - StartTime) / Extended(Clock::kPerfFrequency)))
            Idle();
    }
    // Stored during a reset as well, so an edge that fell while "/RST" was low is used up and does
    // not start a pulse once the reset is released.
    PreviousEdgeInput = e;
}

void TMonoFlopBase::SaveState(IniFile& ini, const QString& sheetName) const {
    // Whether a pulse was running is stored, but not how much of it had passed.
    ini.WriteBool(StateSection(*this, sheetName), kTriggeredKey, Running);
}

void TMonoFlopBase::LoadState(const IniFile& ini, const QString& sheetName, int) {
    Running = ini.ReadBool(StateSection(*this, sheetName), kTriggeredKey, false);
    // Both outputs are set from the one stored flag, so they are always opposite after loading.
    SetOutputBit(0, !Running);
    SetOutputBit(1, Running);
    // A restored pulse lasts its full duration from the start of the run.
    StartTime = CurrentClock().PerfCounter();
}

TBTMonoFlop::TBTMonoFlop() : TMonoFlopBase(2, "MF", 18280, 1) {}

QString TBTMonoFlop::GetDefaultCaption() const {
    return tr3("MonoFlop", "Mono-flop", "Monoflop");
}

QString TBTMonoFlop::GetHint() const {
    return TGrundBT::GetHint() + QLatin1Char('\r') + FloatToStr(Duration) + QStringLiteral(" s");
}

void TBTMonoFlop::NameInputs() {
    Inputs[0].SetName(QStringLiteral("|E"));
    Inputs[1].SetName(QStringLiteral("/RST"));
}

int TBTMonoFlop::PulseBaseline() const {
    return BodyRect.top() + 40;
}

int TBTMonoFlop::ShowProperties() {
    NumberText duration(Duration);
    bool retrigger = Retrigger;
    const int result = ShowRows(*this, [&](PropertyPage& rows) {
        rows.AddEdit(tr3("Dauer", "Duration", "Durée") + QStringLiteral(" [s]"), duration.text, 0, 64);
        rows.AddCheck(QStringLiteral("Retrigger"), retrigger);
    });
    if (result == mrOk) {
        // The edited text is turned into a number only after confirmation; a cancelled dialog
        // leaves both settings as they were.
        Duration = duration.Value();
        Retrigger = retrigger;
    }
    return result;
}

void TBTMonoFlop::SaveToStream(ValueWriter& writer) const {
    TGrundBT::SaveToStream(writer);
    // The old duration in 50 ms units, always 0 now; the seconds follow.
    writer.WriteInteger(0);
    writer.WriteBoolean(Retrigger);
    writer.WriteFloat(Duration);
}

void TBTMonoFlop::LoadFromStream(ValueReader& reader) {
    TGrundBT::LoadFromStream(reader);
    // The integer is read for every version because it always stands in the record. In old records
    // it is the duration, so 20 gives 20 * 0.05 = 1 s. In newer ones the float read below replaces
    // it.
    Duration = Extended(reader.ReadInteger()) * 0.05L;
    if (reader.Version() >= kMonoFlopSecondsVersion) {
        Retrigger = reader.ReadBoolean();
        Duration = reader.ReadFloat();
    }
}

TBTMonoFlopDyn::TBTMonoFlopDyn() : TMonoFlopBase(3, "MFD", 18281, 2) {}

QString TBTMonoFlopDyn::GetDefaultCaption() const {
    return tr3("MonoFlop, einstellbar", "Mono-flop", "Monoflop ajustable");
}

void TBTMonoFlopDyn::NameInputs() {
    Inputs[0].SetName(QStringLiteral("|E"));
    Inputs[1].SetName(QStringLiteral("T"));
    Inputs[2].SetName(QStringLiteral("/RST"));
}

void TBTMonoFlopDyn::ReadDuration() {
    // "T" is read in every step, so a change acts on a running pulse too: lowering it below the
    // time already elapsed ends the pulse in that step. The value is rounded to whole
    // milliseconds, 0.0124 s giving 12.
    const Extended ms = RoundHalfEven(GetInputValue(1) * 1000.0L);
    // NaN has to be caught first because a clamp lets it through, and the clamp has to precede the
    // cast because converting an out-of-range floating value to an integer is undefined. A result
    // of 0 or less ends a pulse in the step that started it.
    DurationMs = std::isnan(ms) ? 0 : int32_t(std::clamp(ms, Extended(INT32_MIN), Extended(INT32_MAX)));
}

int TBTMonoFlopDyn::PulseBaseline() const {
    return BodyRect.top() + BodyRect.height() / 2 - 40;
}

int TBTMonoFlopDyn::ShowProperties() {
    bool retrigger = Retrigger;
    const int result =
        ShowRows(*this, [&](PropertyPage& rows) { rows.AddCheck(QStringLiteral("Retrigger"), retrigger); });
    if (result == mrOk) Retrigger = retrigger;
    return result;
}

void TBTMonoFlopDyn::SaveToStream(ValueWriter& writer) const {
    TGrundBT::SaveToStream(writer);
    // The duration is not stored, since it comes from input "T".
    writer.WriteBoolean(Retrigger);
}

void TBTMonoFlopDyn::LoadFromStream(ValueReader& reader) {
    TGrundBT::LoadFromStream(reader);
    Retrigger = reader.ReadBoolean();
}

// ---------------------------------------------------------------- TBTOnOffDelay

TBTOnOffDelay::TBTOnOffDelay() {
    SetInputCount(1);
    SetOutputCount(1);
    DesignatorPrefix = "DLY";
    HelpContext = 18295;
    HasProperties = true;
    TickFlag = true;
}

void TBTOnOffDelay::AfterConstruction() {
    TGrundBT::AfterConstruction();
    NameAfterKind(*this);
}

QString TBTOnOffDelay::GetDefaultCaption() const {
    return tr3("Schaltverzögerung", "Switch delay", "Interrupteur\rtemporisé");
}

void TBTOnOffDelay::NameInputs() {
    Inputs[0].SetName(QStringLiteral("In"));
}

void TBTOnOffDelay::NameOutputs() {
    Outputs[0].SetName(QStringLiteral("Out"));
}

void TBTOnOffDelay::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    canvas.setPen(symbol::SymbolPen(OwnMarkColour(*this), 2));
    const int cx = BodyRect.left() + BodyRect.width() / 2, t = BodyRect.top();
    const QPoint pulse[] = {{cx - 25, t + 40}, {cx - 20, t + 40}, {cx - 20, t + 20},
                            {cx + 20, t + 20}, {cx + 20, t + 40}, {cx + 25, t + 40}};
    canvas.drawPolyline(pulse, 6);
    const QPoint rise[] = {{cx - 20, t + 40}, {cx - 10, t + 40}, {cx - 10, t + 20}};
    canvas.drawPolyline(rise, 3);
    const QPoint fall[] = {{cx + 10, t + 20}, {cx + 10, t + 40}, {cx + 20, t + 40}};
    canvas.drawPolyline(fall, 3);
}

void TBTOnOffDelay::Calculate() {
    const bool x = GetInputBit(0);
    // Every edge restarts the count and sets the direction Tick() works towards. A pulse shorter
    // than the delay is therefore swallowed: with OnDelay 10 and the input high for 6 ticks, the
    // falling edge clears the count before "Out" has risen.
    if (x != PreviousInput) {
        PhaseOn = x;
        Count = 0;
        // A delay of 0 passes the edge on in this same step, without waiting for the next tick.
        if ((x ? OnDelay : OffDelay) == 0) {
            Level = x;
            SetOutputBit(0, x);
        }
    }
    PreviousInput = x;
}

void TBTOnOffDelay::Tick() {
    const int32_t delay = PhaseOn ? OnDelay : OffDelay;
    // "At least the delay": a delay lowered at run time below the ticks counted switches at
    // the next tick rather than waiting for the next edge.
    if (++Count >= delay) {
        Count = 0;
        Level = PhaseOn;
        SetOutputBit(0, Level);
    }
}

void TBTOnOffDelay::SimStart() {
    Count = 0;
    // The output begins at the input's present level; no delay is applied to a level that is
    // already there at the start.
    Level = GetInputBit(0);
    SetOutputBit(0, Level);
}

int TBTOnOffDelay::ShowProperties() {
    int on = OnDelay, off = OffDelay;
    const int result = ShowRows(*this, [&](PropertyPage& rows) {
        rows.AddSpin(tr3("Einschaltverzögerung", "On delay", "Délais On") + QStringLiteral(" [x 50ms]"), on, 0,
                     9999, 64);
        rows.AddSpin(tr3("Ausschaltverzögerung", "Off delay", "Délais Off") + QStringLiteral(" [x 50ms]"), off,
                     0, 9999, 64);
    });
    if (result == mrOk) {
        OnDelay = on;
        OffDelay = off;
    }
    return result;
}

void TBTOnOffDelay::SaveToStream(ValueWriter& writer) const {
    TGrundBT::SaveToStream(writer);
    writer.WriteInteger(OnDelay);
    writer.WriteInteger(OffDelay);
}

void TBTOnOffDelay::LoadFromStream(ValueReader& reader) {
    TGrundBT::LoadFromStream(reader);
    // On delay first, then off delay, in the order they are written. Both are held to the 0 to
    // 9999 range that the dialog allows, so no negative delay gets in.
    OnDelay = std::clamp(reader.ReadInteger(), 0, 9999);
    OffDelay = std::clamp(reader.ReadInteger(), 0, 9999);
}

// ---------------------------------------------------------------- TBTVerzoegerung

TBTVerzoegerung::TBTVerzoegerung() {
    SetInputCount(1);
    SetOutputCount(1);
    DesignatorPrefix = "DLY";
    HelpContext = 18535;
    HasProperties = true;
}

QString TBTVerzoegerung::GetDefaultCaption() const {
    return tr3("Verzögerung", "Delay", "Délais");
}

QString TBTVerzoegerung::GetHint() const {
    return TGrundBT::GetHint() + QStringLiteral("\r= %1").arg(N);
}

void TBTVerzoegerung::NameInputs() {
    Inputs[0].SetName(QStringLiteral("E"));
}

void TBTVerzoegerung::NameOutputs() {
    Outputs[0].SetName(QStringLiteral("A"));
}

void TBTVerzoegerung::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    const QPoint c = BodyCentre(*this);
    DrawOwnMarkText(canvas, *this, c.x() - 22, c.y() - 54, 60, QStringLiteral("..."));
}

void TBTVerzoegerung::SimStart() {
    // Position 1 is within range for every N, and the cleared ring makes the output 0 for the
    // first N steps, until the first stored input comes round.
    WritePosition = 1;
    Ring.fill(0.0L);
}

void TBTVerzoegerung::Calculate() {
    // With WritePosition within 1 to N, the wrapped result is WritePosition itself, the place
    // written N steps ago and about to be reused. For N = 3 and position 2 it is 2 - 3 = -1, then
    // -1 + 3 = 2.
    int32_t read = WritePosition - N;
    if (read < 1) read += N;
    // The old value has to go out before the new input overwrites the same place; in the reverse
    // order the input would appear at once with no delay. Positions count from 1, hence the -1 on
    // both indices.
    SetOutputLevel(0, Ring[size_t(read - 1)]);
    Ring[size_t(WritePosition - 1)] = GetInputLevel(0);
    if (++WritePosition > N) WritePosition = 1;
}

int TBTVerzoegerung::ShowProperties() {
    int n = N;
    const int result = ShowRows(*this, [&](PropertyPage& rows) {
        // The lower limit of 1 keeps at least one place in use, and the upper limit is the size of
        // the ring.
        rows.AddSpin(tr3("Systemtakte", "System clocks", "Horloge système"), n, 1, kRingSize, 64);
    });
    if (result == mrOk) N = n;
    return result;
}

void TBTVerzoegerung::SaveToStream(ValueWriter& writer) const {
    TGrundBT::SaveToStream(writer);
    writer.WriteInteger(N);
}

void TBTVerzoegerung::LoadFromStream(ValueReader& reader) {
    TGrundBT::LoadFromStream(reader);
    // The ring has kRingSize places; a damaged record must not index past them.
    N = std::clamp(reader.ReadInteger(), 1, kRingSize);
}

// ---------------------------------------------------------------- TBTPowerOnReset

TBTPowerOnReset::TBTPowerOnReset() {
    SetInputCount(0);
    SetOutputCount(1);
    DesignatorPrefix = "PON";
    HelpContext = 18540;
}

void TBTPowerOnReset::AfterConstruction() {
    TGrundBT::AfterConstruction();
    NameAfterKind(*this);
}

QString TBTPowerOnReset::GetDefaultCaption() const {
    return tr3("Power-On-Reset", "Power-On-Reset", "Reset à la mise\rsous tension");
}

void TBTPowerOnReset::NameOutputs() {
    Outputs[0].SetName(QString());
}

void TBTPowerOnReset::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    const QPoint c = BodyCentre(*this);
    DrawOwnMarkText(canvas, *this, c.x() - 14, c.y() - 32, 40, QStringLiteral("R"));
}

void TBTPowerOnReset::SimStart() {
    // The start tick is not taken here but in the first Calculate(), so time spent between the
    // start and the first step does not shorten the pulse.
    Active = true;
    StartTaken = false;
    SetOutputBit(0, true);
}

void TBTPowerOnReset::Calculate() {
    if (!Active) return;
    const uint32_t now = CurrentClock().TickCount();
    if (!StartTaken) {
        StartTick = now;
        StartTaken = true;
    }
    // Unsigned subtraction stays right across the wrap: a start at 4294967290 and a reading of 14
    // give 20.
    const uint32_t elapsed = now - StartTick;  // wraps with the tick count
    // The output stays high for the first 10 ms, goes low after that, and returns to high for good
    // once more than 100 ms have passed. Both tests run in order, so a step that finds more than
    // 100 ms ends with the output high.
    if (elapsed > 10) SetOutputBit(0, false);
    if (elapsed > 100) {
        SetOutputBit(0, true);
        // Ends the work for this run; later steps return at once until SimStart() sets Active
        // again.
        Active = false;
    }
}

void registerPulseClasses(ClassRegistry& registry) {
    // Each key is the same text that the class's ClassName() returns, so the two have to be
    // changed together.
    registry.Register<TBTMonoFlop>(QStringLiteral("TBTMonoFlop"));
    registry.Register<TBTMonoFlopDyn>(QStringLiteral("TBTMonoFlopDyn"));
    registry.Register<TBTOnOffDelay>(QStringLiteral("TBTOnOffDelay"));
    registry.Register<TBTVerzoegerung>(QStringLiteral("TBTVerzoegerung"));
    registry.Register<TBTPowerOnReset>(QStringLiteral("TBTPowerOnReset"));
}
