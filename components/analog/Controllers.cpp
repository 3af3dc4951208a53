/*
 * Computes an output from the deviation between two inputs, with gains that are read from further
 * inputs in each calculation. The plain product needs no timing; the other three first ask the
 * timing of their base class whether an update is due, and otherwise leave the output as it was.
 * Their common base holds limits, integral, filter and derivative memory, and two flags fixed at
 * construction decide which of these are stored, shown and saved. SimStart has to run before the
 * first Calculate of a run, since it sets the time base and the starting values.
 */
#include "components/analog/Controllers.h"

#include "components/common/Conventions.h"
#include "core/services/Conversions.h"
#include "core/services/Language.h"
#include "core/services/props/PropertyPage.h"
#include "core/stream/ValueStream.h"
#include "platform/IniFile.h"

namespace {
// SaveState and LoadState must use the same key, or a saved integral is not found again.
const QString kValueKey = QStringLiteral("Value");
}

// ---------------------------------------------------------------- TBT_P_Regler

TBT_P_Regler::TBT_P_Regler() {
    SetInputCount(3);
    SetOutputCount(1);
    DesignatorPrefix = "P-";
    HelpContext = 18844;
}

QString TBT_P_Regler::GetDefaultCaption() const {
    return tr3("P-Regler", "P controller", "Contrôleur-P");
}

void TBT_P_Regler::NameInputs() {
    static const char* const kNames[] = {"X+", "X-", "KP"};
    for (int i = 0; i < InputCount && i < 3; ++i) Inputs[size_t(i)].SetName(QString::fromLatin1(kNames[i]));
}

void TBT_P_Regler::NameOutputs() {
    Outputs[0].SetName(QStringLiteral("Y"));
}

void TBT_P_Regler::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    DrawStepResponse(canvas, *this, {{-39, -34}, {39, -34}});
}

void TBT_P_Regler::Calculate() {
    // No limit applies here: with KP = 2, X+ = 5 and X- = 3 the output is 4.
    SetOutputValue(0, GetInputValue(kKP) * (GetInputValue(kSetPoint) - GetInputValue(kActual)));
}

// ---------------------------------------------------------------- TLimitedController

TLimitedController::TLimitedController(const char* prefix, int help,
                                       std::initializer_list<const char*> inputs, bool integrates,
                                       bool filtered)
    : TControlBlock(prefix, help, inputs, "Y", false), integrates_(integrates), filtered_(filtered) {}

// Nothing in the record says which optional fields follow. The constructor's flags decide it, so
// loading has to test the same flags in the same order.
void TLimitedController::SaveToStream(ValueWriter& writer) const {
    TControlBlock::SaveToStream(writer);
    writer.WriteFloat(LowerLimit);
    writer.WriteFloat(UpperLimit);
    if (integrates_) writer.WriteFloat(InitValue);
    if (filtered_) Filter.writeToStream(writer);
}

void TLimitedController::LoadFromStream(ValueReader& reader) {
    TControlBlock::LoadFromStream(reader);
    LowerLimit = reader.ReadFloat();
    UpperLimit = reader.ReadFloat();
    if (integrates_) InitValue = reader.ReadFloat();
    if (filtered_) Filter.readFromStream(reader);
}

void TLimitedController::AddOwnRows(PropertyPage& page) {
    page.AddCaption(Translate(QStringLiteral("Ausgang")));
    // The texts are members because the rows edit them while the dialog is open and ApplyOwnRows
    // reads them in a later call.
    low_ = NumberText(LowerLimit);
    high_ = NumberText(UpperLimit);
    page.AddRange(Translate(QStringLiteral("Grenze")) + QStringLiteral(" [min/max]"), low_.text, high_.text);
    if (integrates_) {
        init_ = NumberText(InitValue);
        page.AddCaption(QStringLiteral("Integration"));
        page.AddEdit(QStringLiteral("Init"), init_.text, 0, 64);
    }
    if (filtered_) Filter.AddRows(page);
}

// Relies on AddOwnRows having filled the copies and the filter's own row values beforehand.
void TLimitedController::ApplyOwnRows() {
    if (filtered_) Filter.Apply();
    LowerLimit = low_.Value();
    UpperLimit = high_.Value();
    if (integrates_) InitValue = init_.Value();
}

Extended TLimitedController::DerivativePart(Extended kd, Extended ef, Extended h) {
    // Without elapsed time the previous deviation stays as well, so a change seen now still counts
    // in the next quotient. With kd = 0.5, a rise from 1.0 to 1.2 and h = 0.1 s, the result is 0.5
    // × 0.2 / 0.1 = 1.
    if (h != 0.0L) {
        Derivative = kd * (ef - PreviousDeviation) / h;
        PreviousDeviation = ef;
    }
    return Derivative;
}

void TLimitedController::SaveState(IniFile& ini, const QString& sheetName) const {
    // Only the integral is saved, so a PD controller writes nothing.
    if (integrates_) ini.WriteFloat(StateSection(*this, sheetName), kValueKey, Integral);
}

void TLimitedController::LoadState(const IniFile& ini, const QString& sheetName, int) {
    if (integrates_) Integral = ini.ReadFloat(StateSection(*this, sheetName), kValueKey, 0.0L);
}

// ---------------------------------------------------------------- TBT_PI_Regler

TBT_PI_Regler::TBT_PI_Regler()
    : TLimitedController("PI-", 18847, {"X+", "X-", "KP", "KI", "/RST"}, true, false) {}

QString TBT_PI_Regler::GetDefaultCaption() const {
    return tr3("PI-Regler", "PI controller", "Contrôleur-PI");
}

void TBT_PI_Regler::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    DrawStepResponse(canvas, *this, {{-36, 24}, {-36, -14}, {38, -44}});
}

void TBT_PI_Regler::SimStart() {
    RestartTiming(PerfNow());
    Integral = InitValue;
}

void TBT_PI_Regler::Calculate() {
    const int64_t now = PerfNow();
    // The reset input is active low. While it is low, each step reloads the integral and restarts
    // the timing at this reading, before UpdateDue is asked.
    if (!GetInputBit(kReset)) {
        Integral = InitValue;
        RestartTiming(now);
    }
    const Extended e = GetInputValue(kSetPoint) - GetInputValue(kActual);
    const Extended kp = GetInputValue(kKP), ki = GetInputValue(kKI);
    // Updates on the grid of whole intervals; the integral weighs the time since the last
    // update, so a late step's lateness counts in that update and in no later one.
    Extended h = 0.0L;
    if (!UpdateDue(now, h)) return;
    // Limiting the integral itself keeps it from winding up while the output is at its limit, so
    // it can turn back as soon as the deviation changes sign. With an upper limit of 10, 9.9 + 2 ×
    // 1 × 0.1 = 10.1 is stored as 10.
    Integral = Limit(Integral + e * ki * h);
    // The sum needs its own limit: an integral of 10 and a proportional part of 3 would give 13.
    SetOutputValue(0, Limit(e * kp + Integral));
}

// ---------------------------------------------------------------- TBT_PD_Regler

TBT_PD_Regler::TBT_PD_Regler() : TLimitedController("PD-", 18850, {"X+", "X-", "KP", "KD"}, false, true) {}

QString TBT_PD_Regler::GetDefaultCaption() const {
    return tr3("PD-Regler", "PD controller", "Contrôleur-PD");
}

void TBT_PD_Regler::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    DrawStepResponse(canvas, *this, {{-36, -52}, {-36, 6}, {38, 6}});
}

void TBT_PD_Regler::SimStart() {
    RestartTiming(PerfNow());
    // The filter restarts from zero along with the derivative, while the previous deviation is
    // left alone.
    Derivative = 0.0L;
    Filter.Reset();
}

void TBT_PD_Regler::Calculate() {
    const int64_t now = PerfNow();
    const Extended h = SecondsBetween(Base, now);
    const Extended e = GetInputValue(kSetPoint) - GetInputValue(kActual);
    const Extended kp = GetInputValue(kKP), kd = GetInputValue(kKD);
    // The filter runs in each step, ahead of the interval test, so its own steps stay short even
    // when the controller updates rarely.
    const Extended ef = Filter.Filtern(e);
    if (!IntervalPassed(now)) return;
    // The proportional part takes the raw deviation and so reacts without the filter's delay; only
    // the derivative part uses the smoothed one.
    SetOutputValue(0, Limit(kp * e + DerivativePart(kd, ef, h)));
    // Set only after an update, so h spans the whole time since the last one and not just one
    // simulation step.
    Base = now;
}

// ---------------------------------------------------------------- TBT_PID_Regler

TBT_PID_Regler::TBT_PID_Regler()
    : TLimitedController("PID-", 18853, {"X+", "X-", "KP", "KI", "KD", "/RST"}, true, true) {}

QString TBT_PID_Regler::GetDefaultCaption() const {
    return tr3("PID-Regler", "PID controller", "Contrôleur-PID");
}

void TBT_PID_Regler::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    DrawStepResponse(canvas, *this, {{-36, -52}, {-36, -14}, {38, -44}});
}

void TBT_PID_Regler::SimStart() {
    RestartTiming(PerfNow());
    Integral = InitValue;
    Derivative = 0.0L;
    Filter.Reset();
}

void TBT_PID_Regler::Calculate() {
    // Unlike in the PI controller, a low reset touches only the integral; timing, filter and
    // derivative run on.
    if (!GetInputBit(kReset)) Integral = InitValue;
    const int64_t now = PerfNow();
    const Extended e = GetInputValue(kSetPoint) - GetInputValue(kActual);
    const Extended kp = GetInputValue(kKP), ki = GetInputValue(kKI), kd = GetInputValue(kKD);
    const Extended ef = Filter.Filtern(e);
    const Extended h = SecondsBetween(Base, now);
    if (!IntervalPassed(now)) return;
    // The integral is brought up to date first, so the output below already contains this
    // interval's share.
    Integral = Limit(Integral + ki * e * h);
    // The derivative part is inside the limit too, so a steep change of the deviation cannot push
    // the output past it.
    SetOutputValue(0, Limit(kp * e + Integral + DerivativePart(kd, ef, h)));
    Base = now;
}
