/*
 * Advances three transfer functions over time: an update reads the inputs, takes the time since
 * the last one, moves the stored state on and drives output 0. The two lags get their step from
 * UpdateDue and integrate it in sub-steps, while the differentiator solves its lag with one
 * division over the elapsed time. SimStart zeroes the output state and restarts the timing before
 * a run; SaveState and LoadState carry that state through the ini section StateSection names.
 */
#include "components/analog/TransferElements.h"

#include <algorithm>

#include "components/common/Conventions.h"
#include "platform/IniFile.h"

namespace {

const QString kValueKey = QStringLiteral("Value");

// Clamps to -limit..limit, so limit must not be negative: with limit 2, 5 gives 2 and -5 gives -2.
Extended Bounded(Extended v, Extended limit) {
    if (v > limit) return limit;
    if (v < -limit) return -limit;
    return v;
}

}  // namespace

// ---------------------------------------------------------------- TBTPT1

TBTPT1::TBTPT1() : TControlBlock("PT1-", 18838, {"X", "P", "1/T1", "/RST"}, "Y", true) {}

QString TBTPT1::GetDefaultCaption() const {
    return QStringLiteral("PT1");
}

void TBTPT1::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    DrawStepResponse(canvas, *this,
                     {{-38, 23}, {-36, -6}, {-32, -21}, {-24, -28}, {-8, -32}, {14, -34}, {38, -34}});
}

void TBTPT1::SimStart() {
    RestartTiming(PerfNow());
    S = 0.0L;
    SetOutputValue(0, 0.0L);
}

void TBTPT1::Calculate() {
    const int64_t now = PerfNow();
    // The reset is active low and comes before everything else. Restarting the timing here keeps
    // the time spent in reset out of the first step after it.
    if (!GetInputBit(kReset)) {
        S = 0.0L;
        SetOutputValue(0, 0.0L);
        RestartTiming(now);
        return;
    }
    const Extended x = GetInputValue(kX), p = GetInputValue(kP), c = GetInputValue(kC);
    Extended h = 0.0L;
    if (!UpdateDue(now, h)) return;
    // Explicit Euler, in sub-steps of a small part of T1 when the step is longer.
    const uint64_t n = SubStepCount(std::fabs(h * c));
    // With k = 0.1 and input 1, a state of 0 goes to 0.1 and then to 0.1 + 0.1 × 0.9 = 0.19. The
    // rest state handed over below is x itself, where a sub-step changes nothing.
    const Extended k = SubStepPart(h * c, n);
    std::array<Extended, 1> s{S};
    RunSubSteps(
        s, x, n, [x] { return std::array<Extended, 1>{x}; },
        [k](std::array<Extended, 1>& state, Extended u) { state[0] += k * (u - state[0]); });
    S = s[0];
    if (Interval.IsMax()) S = Bounded(S, kLimit);
    // P scales only the output, so a change of P shows at the next update without passing through
    // the lag.
    SetOutputValue(0, p * S);
}

void TBTPT1::SaveState(IniFile& ini, const QString& sheetName) const {
    ini.WriteFloat(StateSection(*this, sheetName), kValueKey, S);
}

void TBTPT1::LoadState(const IniFile& ini, const QString& sheetName, int) {
    S = ini.ReadFloat(StateSection(*this, sheetName), kValueKey, 0.0L);
    // The state itself, not its product with P: the next update drives P × S again.
    SetOutputValue(0, S);
}

// ---------------------------------------------------------------- TBTPT2

TBTPT2::TBTPT2() : TControlBlock("PT2-", 18841, {"X", "P", "1/T", "D", "/RST"}, "Y", true) {}

QString TBTPT2::GetDefaultCaption() const {
    return QStringLiteral("PT2");
}

void TBTPT2::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    DrawStepResponse(canvas, *this,
                     {{-38, 24},
                      {-31, -24},
                      {-27, -33},
                      {-25, -35},
                      {-23, -36},
                      {-20, -35},
                      {-15, -25},
                      {-13, -23},
                      {-10, -22},
                      {-4, -28},
                      {-1, -30},
                      {0, -30},
                      {3, -28},
                      {6, -25},
                      {8, -24},
                      {12, -26},
                      {38, -26}});
}

void TBTPT2::SimStart() {
    RestartTiming(PerfNow());
    V = 0.0L;
    Yv = 0.0L;
    SetOutputValue(0, 0.0L);
}

void TBTPT2::Calculate() {
    const int64_t now = PerfNow();
    if (!GetInputBit(kReset)) {
        V = 0.0L;
        Yv = 0.0L;
        SetOutputValue(0, 0.0L);
        RestartTiming(now);
        return;
    }
    const Extended x = GetInputValue(kX), p = GetInputValue(kP), c = GetInputValue(kC), d = GetInputValue(kD);
    Extended h = 0.0L;
    if (!UpdateDue(now, h)) return;
    // Semi-implicit Euler (y takes the new v), in sub-steps of a small part of the shorter of T
    // and the damping's time T / 2D when the step is longer. Undamped, each sub-step keeps the
    // swing's energy, so hours of long steps neither pump it up nor wear it down.
    const uint64_t n = SubStepCount(std::fabs(h * c) * std::max(1.0L, 2.0L * std::fabs(d)));
    const Extended k = SubStepPart(h * c, n);
    // P is part of the target, so unlike in PT1 a change of P swings in just as a change of X
    // does.
    const Extended target = p * x;
    std::array<Extended, 2> s{V, Yv};
    RunSubSteps(
        s, target, n,
        [target] {
            return std::array<Extended, 2>{0.0L, target};
        },
        [k, d](std::array<Extended, 2>& state, Extended u) {
            // From rest with k = 0.1, d = 0.5 and target 1, the rate becomes 0.1 and the output
            // 0.01, then 0.189 and 0.0289. The rest state handed over above is rate 0 with the
            // output on the target.
            state[0] += k * (u - state[1] - 2.0L * d * state[0]);
            state[1] += k * state[0];
        });
    V = s[0];
    Yv = s[1];
    if (!Interval.IsMax()) {
        V = Bounded(V, kLimit);
        Yv = Bounded(Yv, kLimit);
    }
    SetOutputValue(0, Yv);
}

// Both states are stored, since the output alone does not tell how fast it was moving.
void TBTPT2::SaveState(IniFile& ini, const QString& sheetName) const {
    const QString section = StateSection(*this, sheetName);
    ini.WriteFloat(section, QStringLiteral("Value1"), V);
    ini.WriteFloat(section, QStringLiteral("Value2"), Yv);
}

void TBTPT2::LoadState(const IniFile& ini, const QString& sheetName, int) {
    const QString section = StateSection(*this, sheetName);
    V = ini.ReadFloat(section, QStringLiteral("Value1"), 0.0L);
    Yv = ini.ReadFloat(section, QStringLiteral("Value2"), 0.0L);
    SetOutputValue(0, Yv);
}

// ---------------------------------------------------------------- TBTDT1

TBTDT1::TBTDT1() : TControlBlock("DT1-", 18842, {"X", "KD", "T1"}, "Y", true) {}

QString TBTDT1::GetDefaultCaption() const {
    return QStringLiteral("DT1");
}

void TBTDT1::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    DrawStepResponse(canvas, *this, {{-38, -26}, {-17, -1}, {-7, 9}, {6, 16}, {19, 20}, {38, 21}});
}

void TBTDT1::AddOwnRows(PropertyPage& page) {
    Filter.AddRows(page);
}

void TBTDT1::ApplyOwnRows() {
    Filter.Apply();
}

void TBTDT1::SimStart() {
    RestartTiming(PerfNow());
    Yv = 0.0L;
    SetOutputValue(0, 0.0L);
    Filter.Reset();
}

void TBTDT1::Calculate() {
    const int64_t now = PerfNow();
    const Extended h = SecondsBetween(Base, now);
    const Extended x = GetInputValue(kX), kd = GetInputValue(kKD), t1 = GetInputValue(kT1);
    // The filter is fed on every call, also when the interval has not passed and the result goes
    // unused this time.
    const Extended xf = Filter.Filtern(x);
    if (!IntervalPassed(now)) return;
    const Extended denominator = t1 + h;
    // No lag and no time passed: no quotient, the output stays.
    if (denominator == 0.0L) return;
    // An implicit step: with T1 = 1, h = 1, KD = 2, an input change of 3 and Yv = 0 the output is
    // 6 / 2 = 3. With T1 = 0 it is the plain difference quotient KD × change / h.
    Yv = (Yv * t1 + kd * (xf - PreviousInput)) / denominator;
    SetOutputValue(0, Yv);
    // Input and time base move only with a completed update, so after an early return the next
    // update covers the whole change and the whole time.
    PreviousInput = xf;
    Base = now;
}

void TBTDT1::SaveState(IniFile& ini, const QString& sheetName) const {
    ini.WriteFloat(StateSection(*this, sheetName), kValueKey, Yv);
}

void TBTDT1::LoadState(const IniFile& ini, const QString& sheetName, int) {
    Yv = ini.ReadFloat(StateSection(*this, sheetName), kValueKey, 0.0L);
    SetOutputValue(0, Yv);
}
