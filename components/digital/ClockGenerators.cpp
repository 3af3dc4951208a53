#include "components/digital/ClockGenerators.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "components/common/Conventions.h"
#include "components/digital/OwnColourMarks.h"
#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "core/sheet/ClassRegistry.h"
#include "core/stream/ValueStream.h"
#include "platform/Clock.h"
#include "platform/Rounding.h"

namespace {

// Seconds since `base` on the performance counter.
Extended SecondsSince(int64_t now, int64_t base) {
    return Extended(now - base) / Extended(Clock::kPerfFrequency);
}

// `seconds` in counter ticks.
int64_t CounterTicks(Extended seconds) {
    return RoundToInt64(seconds * Extended(Clock::kPerfFrequency));
}

}  // namespace

// ---------------------------------------------------------------- symbol

TClockSymbol::TClockSymbol(int inputs, const char* prefix, int help) {
    SetInputCount(inputs);
    SetOutputCount(1);
    DesignatorPrefix = prefix;
    HelpContext = help;
    TickFlag = true;
}

void TClockSymbol::AfterConstruction() {
    TGrundBT::AfterConstruction();
    // The base constructor set the counts before the class's names could apply.
    NameInputs();
    NameOutputs();
    NameAfterKind(*this);
}

void TClockSymbol::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    const int cx = BodyRect.left() + BodyRect.width() / 2;
    const int y1 = BodyRect.top() + 20, y2 = BodyRect.top() + 40;
    canvas.setPen(symbol::SymbolPen(OwnMarkColour(*this), 2));
    const QPoint wave[] = {{cx - 25, y1}, {cx - 20, y1}, {cx - 20, y2}, {cx - 10, y2},
                           {cx - 10, y1}, {cx, y1},      {cx, y2},      {cx + 10, y2},
                           {cx + 10, y1}, {cx + 20, y1}, {cx + 20, y2}, {cx + 25, y2}};
    canvas.drawPolyline(wave, 12);
}

// ---------------------------------------------------------------- TBTTaktgeber

TBTTaktgeber::TBTTaktgeber() : TClockSymbol(0, "G", 18270) {
    HasProperties = true;
}

QString TBTTaktgeber::GetDefaultCaption() const {
    return tr3("Taktgenerator\r0,1s...1000s", "Pulse generator\r0,1s...1000s", "Impulsion\r0,1s...1000s");
}

QString TBTTaktgeber::GetHint() const {
    return TGrundBT::GetHint() + QStringLiteral("\rT = %1 ms").arg(int64_t(N) * 100);
}

void TBTTaktgeber::NameOutputs() {
    for (TBauteilPin& p : Outputs) p.SetName(QString());
}

void TBTTaktgeber::Tick() {
    // "At least N": an interval lowered at run time below the ticks already counted toggles at
    // the next tick instead of never.
    if (++Count >= N) {
        Level = !Level;
        Count = 0;
    }
}

void TBTTaktgeber::Calculate() {
    SetOutputBit(0, Level);
}

void TBTTaktgeber::SimStart() {
    Count = 0;
}

int TBTTaktgeber::ShowProperties() {
    int n = N;
    PropertyPage rows;
    PreparePage(rows, *this, GetUserName());
    rows.AddSpin(tr3("Intervall", "Interval", "Intervale") + QStringLiteral(" [x100ms]"), n, 1, 9999, 64);
    AddOptionsTail(rows, *this);
    const int result = SharedPropertyDialog().ShowModal(rows);
    if (result == mrOk) N = n;
    return result;
}

void TBTTaktgeber::SaveToStream(ValueWriter& writer) const {
    TGrundBT::SaveToStream(writer);
    writer.WriteInteger(N);
}

void TBTTaktgeber::LoadFromStream(ValueReader& reader) {
    TGrundBT::LoadFromStream(reader);
    // A damaged record must not stop the clock: the page's range.
    N = std::clamp(reader.ReadInteger(), 1, 9999);
}

// ---------------------------------------------------------------- TBTTaktgeber_ES

TBTTaktgeber_ES::TBTTaktgeber_ES() : TClockSymbol(1, "G", 18285) {}

QString TBTTaktgeber_ES::GetDefaultCaption() const {
    return tr3("Takt, einstellbar\r0,1s...1000s", "Pulse, adjustable\r0,1s...1000s",
               "Impulsion ajustable\r0,1s...1000s");
}

void TBTTaktgeber_ES::NameInputs() {
    for (TBauteilPin& p : Inputs) p.SetName(QStringLiteral("f"));
}

void TBTTaktgeber_ES::NameOutputs() {
    for (TBauteilPin& p : Outputs) p.SetName(QStringLiteral("CLK"));
}

void TBTTaktgeber_ES::Tick() {
    if (++Count > N) {
        Level = !Level;
        Count = 0;
    }
}

void TBTTaktgeber_ES::Calculate() {
    SetOutputBit(0, Level);
    const Extended tenths = RoundHalfEven(GetInputValue(0) * 10.0L);
    N = std::isnan(tenths) ? 1 : int32_t(std::clamp(tenths, 1.0L, 10000.0L));
}

void TBTTaktgeber_ES::SimStart() {
    Count = 0;
}

// ---------------------------------------------------------------- TBTHiTakt

TBTHiTakt::TBTHiTakt() : TClockSymbol(0, "G", 18275) {
    HasProperties = true;
}

QString TBTHiTakt::GetDefaultCaption() const {
    return tr3("Taktgenerator\r1Hz...1kHz", "Pulse generator\r1Hz...1kHz", "Impulsion\r1Hz...1kHz");
}

QString TBTHiTakt::GetHint() const {
    return TGrundBT::GetHint() + QStringLiteral("\rf = %1 Hz").arg(Frequency);
}

void TBTHiTakt::NameOutputs() {
    for (TBauteilPin& p : Outputs) p.SetName(QString());
}

void TBTHiTakt::SimStart() {
    Base = CurrentClock().PerfCounter();
    Level = false;
    SetOutputBit(0, false);
    ToggleIndex = 1;
}

void TBTHiTakt::Calculate() {
    const Extended elapsed = SecondsSince(CurrentClock().PerfCounter(), Base);
    const Extended halfPeriod = 1.0L / (2.0L * Extended(Frequency));
    if (Extended(ToggleIndex) * halfPeriod > elapsed) return;
    Level = !Level;
    SetOutputBit(0, Level);
    // Every 1000 toggles the base moves on by whole half periods, so that the schedule keeps
    // its phase and the index stays small.
    if (++ToggleIndex >= 1001) {
        Base += CounterTicks(1000.0L * halfPeriod);
        ToggleIndex = 1;
    }
}

int TBTHiTakt::ShowProperties() {
    int f = Frequency;
    PropertyPage rows;
    PreparePage(rows, *this, GetUserName());
    rows.AddSpin(tr3("Frequenz", "Frequency", "Fréquence") + QStringLiteral(" [Hz]"), f, 1, 1000, 64);
    AddOptionsTail(rows, *this);
    const int result = SharedPropertyDialog().ShowModal(rows);
    if (result == mrOk) SetFrequency(f);
    return result;
}

void TBTHiTakt::SetFrequency(int32_t hz) {
    if (hz == Frequency) return;
    Frequency = hz;
    // Counted from the old base, a lower frequency would wait for toggles long past and a
    // higher one catch up on the toggles it owes, one a step.
    Base = CurrentClock().PerfCounter();
    ToggleIndex = 1;
}

void TBTHiTakt::SaveToStream(ValueWriter& writer) const {
    TGrundBT::SaveToStream(writer);
    writer.WriteInteger(Frequency);
}

void TBTHiTakt::LoadFromStream(ValueReader& reader) {
    TGrundBT::LoadFromStream(reader);
    // A frequency of 0 or less from a damaged record would divide by zero.
    Frequency = std::clamp(reader.ReadInteger(), 1, 1000);
}

// ---------------------------------------------------------------- TBTVCO

TBTVCO::TBTVCO() : TClockSymbol(1, "VCO", 18290) {}

QString TBTVCO::GetDefaultCaption() const {
    return tr3("Takt, einstellbar\r0.01Hz...1kHz", "Pulse, adjustable\r0.01Hz...1kHz",
               "Impulsion ajustable\r0.01Hz...1kHz");
}

void TBTVCO::NameInputs() {
    for (TBauteilPin& p : Inputs) p.SetName(QStringLiteral("f"));
}

void TBTVCO::NameOutputs() {
    for (TBauteilPin& p : Outputs) p.SetName(QStringLiteral("CLK"));
}

void TBTVCO::SimStart() {
    Base = CurrentClock().PerfCounter();
    Level = false;
    SetOutputBit(0, false);
}

void TBTVCO::Calculate() {
    const int64_t now = CurrentClock().PerfCounter();
    const Extended f = GetInputValue(0);
    Frequency = std::isnan(f) ? 0.01 : double(std::clamp(f, 0.01L, 1000.0L));
    const Extended halfPeriod = 1.0L / (2.0L * Extended(Frequency));
    if (halfPeriod > SecondsSince(now, Base)) return;
    Level = !Level;
    SetOutputBit(0, Level);
    // One half period on from the last toggle; still a whole half period behind (a frequency
    // raised, a late step), the next half period counts from this toggle instead of catching
    // up on the lag one toggle a step.
    Base += CounterTicks(halfPeriod);
    if (SecondsSince(now, Base) >= halfPeriod) Base = now;
}

void registerClockGeneratorClasses(ClassRegistry& registry) {
    registry.Register<TBTTaktgeber>(QStringLiteral("TBTTaktgeber"));
    registry.Register<TBTHiTakt>(QStringLiteral("TBTHiTakt"));
    registry.Register<TBTTaktgeber_ES>(QStringLiteral("TBTTaktgeber_ES"));
    registry.Register<TBTVCO>(QStringLiteral("TBTVCO"));
}
