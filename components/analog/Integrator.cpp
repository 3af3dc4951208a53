/*
 * Integrates or differentiates an input over measured time. Both blocks follow one pattern:
 * SimStart restarts the timing and clears the memory; Calculate handles the reset input first,
 * then asks UpdateDue whether an update is due and what time h it covers, and only then writes the
 * output. Between updates the output keeps its value.
 */
#include "components/analog/Integrator.h"

#include "components/common/Conventions.h"
#include "core/services/Language.h"
#include "core/stream/ValueStream.h"
#include "platform/IniFile.h"

namespace {
const QString kValueKey = QStringLiteral("Value");
}

// ---------------------------------------------------------------- TBTIntegrierer

TBTIntegrierer::TBTIntegrierer() : TControlBlock("INT", 18485, {"E", "/RST"}, "A", true) {}

QString TBTIntegrierer::GetDefaultCaption() const {
    return tr3("Integrierer", "Integral", "Intégrale");
}

void TBTIntegrierer::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    const QPoint c = BodyCentre(*this);
    DrawMarkText(canvas, *this, c.x() - 34, c.y() - 50, 50, QStringLiteral("d(+)"));
}

void TBTIntegrierer::SimStart() {
    RestartTiming(PerfNow());
    Integral = 0.0L;
    SetOutputValue(0, 0.0L);
}

// Reset is tested ahead of UpdateDue, so it acts in every step and not just on the grid.
// Restarting the timing there keeps the time spent in reset out of the next h.
void TBTIntegrierer::Calculate() {
    const int64_t now = PerfNow();
    if (!GetInputBit(kReset)) {
        Integral = 0.0L;
        SetOutputValue(0, 0.0L);
        RestartTiming(now);
        return;
    }
    Extended h = 0.0L;
    if (!UpdateDue(now, h)) return;
    // An h of 0.1 with an input of 5 adds 0.5.
    Integral += h * GetInputValue(kE);
    SetOutputValue(0, Integral);
}

void TBTIntegrierer::SaveState(IniFile& ini, const QString& sheetName) const {
    ini.WriteFloat(StateSection(*this, sheetName), kValueKey, Integral);
}

// SimStart sets the sum to 0, so a restored value lasts only when this runs after it. The output
// is set too, as the next update may be some steps away.
void TBTIntegrierer::LoadState(const IniFile& ini, const QString& sheetName, int) {
    Integral = ini.ReadFloat(StateSection(*this, sheetName), kValueKey, 0.0L);
    SetOutputValue(0, Integral);
}

// ---------------------------------------------------------------- TBTDifferenzierer

TBTDifferenzierer::TBTDifferenzierer() : TControlBlock("DIF", 18490, {"X", "/RST"}, "Y", true) {}

QString TBTDifferenzierer::GetDefaultCaption() const {
    return tr3("Differenzierer", "Differential", "Différentiel");
}

void TBTDifferenzierer::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    const QPoint c = BodyCentre(*this);
    DrawMarkText(canvas, *this, c.x() - 40, c.y() - 50, 44, QStringLiteral("dx/dt"));
}

void TBTDifferenzierer::SaveToStream(ValueWriter& writer) const {
    TControlBlock::SaveToStream(writer);
    Filter.writeToStream(writer);
}

void TBTDifferenzierer::LoadFromStream(ValueReader& reader) {
    TControlBlock::LoadFromStream(reader);
    // Streams below version 40 are read without filter data, and the filter keeps the settings it
    // has.
    if (reader.Version() >= 40) Filter.readFromStream(reader);
}

void TBTDifferenzierer::AddOwnRows(PropertyPage& page) {
    Filter.AddRows(page);
}

void TBTDifferenzierer::ApplyOwnRows() {
    Filter.Apply();
}

void TBTDifferenzierer::SimStart() {
    RestartTiming(PerfNow());
    Previous = 0.0L;
    SetOutputValue(0, 0.0L);
    Filter.Reset();
}

// The filter takes the input in every step outside reset, also when no sample is due; calling it
// after UpdateDue would feed it fewer values.
void TBTDifferenzierer::Calculate() {
    if (!GetInputBit(kReset)) {
        SimStart();
        return;
    }
    const Extended x = GetInputValue(kX);
    const int64_t now = PerfNow();
    const Extended xf = Filter.Filtern(x);
    // Samples on the grid of whole intervals; the quotient divides by the time since the last
    // sample, which a late step makes longer than the interval.
    Extended h = 0.0L;
    if (!UpdateDue(now, h)) return;
    // Two steps within one counter tick give no quotient: the output stays.
    if (h == 0.0L) return;
    // From 2 to 2.5 within 0.1 s gives 5. Previous moves on only with a written quotient, so a
    // skipped step loses no change.
    SetOutputValue(0, (xf - Previous) / h);
    Previous = xf;
}
