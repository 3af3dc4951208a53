/*
 * Clamps a signal between two limits and derives periodic and single-shot waveforms from elapsed
 * counter time. In a run, SimStart clears the state and takes a fresh counter reading; then
 * Calculate reads the inputs, advances the time and writes the outputs. Without SimStart the first
 * step would count from an old reading. The function and pulse generators share PhaseClock, which
 * only adds time, so their own Calculate has to take finished periods off. The ramp instead
 * measures from a fixed start reading, as it runs once per trigger. Pin numbers are the header's
 * enum values, and the name tables follow the same order.
 */
#include "components/analog/Generators.h"

#include <QPainter>
#include <QPolygon>
#include <cmath>
#include <numbers>

#include "components/analog/ControlTiming.h"
#include "components/common/Conventions.h"
#include "core/services/Language.h"
#include "core/sheet/ClassRegistry.h"

namespace {

// Saves and restores the painter, so the pen, the empty brush and the antialiasing set here do not
// leak into what is drawn next. The line stays open: a closed shape has to repeat its first point.
void DrawPolyline(QPainter& canvas, const QColor& colour, const QPolygon& points) {
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing);
    canvas.setPen(QPen(colour, 2));
    canvas.setBrush(Qt::NoBrush);
    canvas.drawPolyline(points);
    canvas.restore();
}

// The count becomes a double before the division, so parts of a second survive: half of
// kPerfFrequency counts gives 0.5.
double SecondsOf(int64_t counts) {
    return double(counts) / double(Clock::kPerfFrequency);
}

}  // namespace

// One reading serves both stamps, so the first Advance measures exactly from the moment at which T
// became 0.
void PhaseClock::Restart() {
    StartReading = Stamp = PerfNow();
    T = 0.0;
}

// The counter is read once and that same reading becomes the new stamp. Two readings would drop
// the time between them in every step, and the sum would run slow. T has no upper bound here; the
// caller subtracts what it has used.
void PhaseClock::Advance() {
    const int64_t now = PerfNow();
    T += SecondsOf(now - Stamp);
    Stamp = now;
}

// ---------------------------------------------------------------- TBTLimiter

TBTLimiter::TBTLimiter() {
    SetInputCount(4);
    SetOutputCount(3);
    DesignatorPrefix = "LIM";
    HelpContext = 18450;
}

QString TBTLimiter::GetDefaultCaption() const {
    return tr3("Begrenzer\rLimiter", "Limiter", "Limiteur");
}

void TBTLimiter::NameInputs() {
    // Indexed by pin number, so the entries have to cover the count set in the constructor.
    static const char* const kNames[] = {"EN", "IN", "LiH", "LiL"};
    for (int i = 0; i < InputCount; ++i) Inputs[size_t(i)].SetName(QString::fromLatin1(kNames[i]));
}

void TBTLimiter::NameOutputs() {
    static const char* const kNames[] = {"ClpL", "ClpH", "A"};
    for (int i = 0; i < OutputCount; ++i) Outputs[size_t(i)].SetName(QString::fromLatin1(kNames[i]));
}

void TBTLimiter::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    const QPoint c = BodyCentre(*this);
    DrawPolyline(canvas, QColor(0, 0, 0), QPolygon({QPoint(c.x() - 40, c.y() - 14), QPoint(c.x() + 40, c.y() - 14)}));
    DrawPolyline(canvas, QColor(0, 0, 0), QPolygon({QPoint(c.x(), c.y() - 54), QPoint(c.x(), c.y() + 26)}));
    DrawPolyline(canvas, QColor(255, 0, 0),
                 QPolygon({QPoint(c.x() - 30, c.y() + 16), QPoint(c.x() - 15, c.y() + 16), QPoint(c.x() + 15, c.y() - 44),
                           QPoint(c.x() + 30, c.y() - 44)}));
}

void TBTLimiter::SimStart() {
    SetOutputValue(kClipLow, 0.0L);
    SetOutputBit(kClipHigh, false);
    SetOutputBit(kA, false);
}

// Passes IN through unless it lies strictly outside the limits: with limits 2 and 8, an input of 8
// passes unflagged and 9 gives 8 with ClpH high. With EN low both comparisons are cut off, so the
// value passes unchanged and both flags are low.
void TBTLimiter::Calculate() {
    const bool enabled = GetInputBit(kEnable);
    const Extended x = GetInputValue(kIn);
    const Extended hi = GetInputValue(kHigh);
    const Extended lo = GetInputValue(kLow);
    const bool up = enabled && x > hi;
    const bool down = enabled && x < lo;
    if (up || down) {
        // With lo above hi both hold and the low limit wins.
        if (up) SetOutputValue(kA, hi);
        // This write comes second, which decides crossed limits: with LiH 2, LiL 5 and an input of
        // 3, A first gets 2 and then 5, and both flags go high.
        if (down) SetOutputValue(kA, lo);
    } else {
        SetOutputValue(kA, x);
    }
    SetOutputBit(kClipHigh, up);
    SetOutputBit(kClipLow, down);
}

// ---------------------------------------------------------------- TBTFktGenerator

TBTFktGenerator::TBTFktGenerator() {
    SetInputCount(2);
    SetOutputCount(5);
    DesignatorPrefix = tr3("SG", "SG", "GS").toLatin1().constData();
    HelpContext = 18445;
}

QString TBTFktGenerator::GetDefaultCaption() const {
    return tr3("Signalgenerator", "Signal generator", "Générateur\rde signal");
}

void TBTFktGenerator::NameInputs() {
    Inputs[kFrequency].SetName(QStringLiteral("f"));
    Inputs[kAmplitude].SetName(QStringLiteral("A"));
}

void TBTFktGenerator::NameOutputs() {
    static const char* const kNames[] = {"DWN", "RUP", "TRI", "REC", "SIN"};
    for (int i = 0; i < OutputCount; ++i) Outputs[size_t(i)].SetName(QString::fromLatin1(kNames[i]));
}

void TBTFktGenerator::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    const QRect& b = BodyRect;
    const QColor colour = MarkColour(*this);
    // One icon per output, "SIN" at the top: sine, square, triangle, rising and falling ramp.
    for (int k = 0; k < 5; ++k) {
        // Icon k belongs to output 4 - k. A mirrored body has its icons at the left edge, counted
        // upwards from the bottom, so the sine then stands lowest.
        const int ax = Mirrored ? b.left() + 30 : b.right() - 30;
        const int ay = Mirrored ? b.bottom() - 40 * (k + 1) : b.top() + 40 * (k + 1);
        const int x0 = ax - 15, x1 = ax + 13, top = ay - 8, bottom = ay + 8;
        const int xm = (x0 + x1) / 2;
        QPolygon p;
        switch (k) {
        case 0:
            // Fifteen points two units apart span the 28 units from x0 to x1 and one whole sine
            // period. The minus keeps the curve upright, because y grows downwards.
            for (int i = 0; i <= 14; ++i)
                p << QPoint(x0 + 2 * i, ay - int(std::lround(8.0 * std::sin(i * 2.0 * std::numbers::pi / 14.0))));
            break;
        case 1:
            p << QPoint(x0, bottom) << QPoint(x0, top) << QPoint(xm, top) << QPoint(xm, bottom) << QPoint(x1, bottom)
              << QPoint(x1, top);
            break;
        case 2:
            p << QPoint(x0, bottom) << QPoint(xm, top) << QPoint(x1, bottom);
            break;
        case 3:
            p << QPoint(x0, bottom) << QPoint(x1, top) << QPoint(x1, bottom);
            break;
        default:
            p << QPoint(x0, bottom) << QPoint(x0, top) << QPoint(x1, bottom);
            break;
        }
        DrawPolyline(canvas, colour, p);
    }
}

void TBTFktGenerator::SimStart() {
    SetOutputValue(kDown, 0.0L);
    Phase.Restart();
}

// All five outputs come from p, the fraction of the period gone by. With f = 2, A = 10 and a phase
// of 0.6 s, the period is 0.5 s, so 0.1 s remains, p is 0.2 and r is 2: the triangle gives -2, the
// rising ramp -6, the falling ramp 6 and the square 10.
void TBTFktGenerator::Calculate() {
    Phase.Advance();
    // The lower bound keeps the division below defined for a frequency of 0 or less; the longest
    // period is 1000 s.
    const double fr = std::max(double(GetInputValue(kFrequency)), kMinFrequency);
    const Extended am = GetInputValue(kAmplitude);
    const double tp = 1.0 / fr;
    // One period per step at most: after a jump in frequency the phase may stay above 1 for a
    // few steps.
    if (Phase.T > tp) Phase.T -= tp;
    const double p = Phase.T / tp;
    const Extended r = am * Extended(p);
    const Extended s = am * Extended(std::sin(2.0 * std::numbers::pi * p));
    SetOutputValue(kSine, s);
    // For a positive amplitude the sign of the sine tells the half of the period. The triangle
    // climbs from -A to A in the first half and falls back in the second: at p = 0.75 and A = 10,
    // r is 7.5 and the triangle is 4 * 2.5 - 10 = 0.
    if (s >= 0.0L) {
        SetOutputValue(kSquare, am);
        SetOutputValue(kTriangle, 4.0L * r - am);
    } else {
        SetOutputValue(kSquare, -am);
        SetOutputValue(kTriangle, 4.0L * (am - r) - am);
    }
    SetOutputValue(kRampUp, 2.0L * r - am);
    SetOutputValue(kDown, am - 2.0L * r);
}

// ---------------------------------------------------------------- TBTPulse

TBTPulse::TBTPulse() {
    SetInputCount(2);
    SetOutputCount(1);
    DesignatorPrefix = "PG";
    HelpContext = 18296;
}

QString TBTPulse::GetDefaultCaption() const {
    return tr3("Pulsgenerator", "Pulse generator", "Générateur\rde impulsion");
}

void TBTPulse::NameInputs() {
    Inputs[kHighTime].SetName(QStringLiteral("TH"));
    Inputs[kLowTime].SetName(QStringLiteral("TL"));
}

void TBTPulse::NameOutputs() {
    Outputs[0].SetName(QStringLiteral("CLK"));
}

void TBTPulse::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    const int cx = BodyCentre(*this).x(), top = BodyRect.top();
    DrawPolyline(canvas, MarkColour(*this),
                 QPolygon({QPoint(cx - 25, top + 40), QPoint(cx - 20, top + 40), QPoint(cx - 20, top + 20),
                           QPoint(cx - 10, top + 20), QPoint(cx - 10, top + 40), QPoint(cx + 20, top + 40),
                           QPoint(cx + 20, top + 20), QPoint(cx + 25, top + 20)}));
}

// The run opens with a low phase, so the first rising edge comes after TL.
void TBTPulse::SimStart() {
    SetOutputBit(0, false);
    Phase.Restart();
    High = false;
}

// Both times are read in every step, so a change acts on the phase already running. Low with TL =
// 0.3 and a phase of 0.35 s, the output goes high and 0.05 s stays in the phase, which brings the
// next switch forward. With both times at 0 nothing is taken off, so once the counter has moved
// the output toggles in every step.
void TBTPulse::Calculate() {
    Phase.Advance();
    // Negative times count as 0; subtracting one below would add time to the phase.
    const double th = std::max(double(GetInputValue(kHighTime)), 0.0);
    const double tl = std::max(double(GetInputValue(kLowTime)), 0.0);
    // The excess of each switch carries into the next phase: the mean period is th + tl.
    if (High) {
        if (Phase.T > th) {
            Phase.T -= th;
            High = false;
            SetOutputBit(0, false);
        }
    } else if (Phase.T > tl) {
        Phase.T -= tl;
        High = true;
        SetOutputBit(0, true);
    }
}

// ---------------------------------------------------------------- TBTRampenGenerator

TBTRampenGenerator::TBTRampenGenerator() {
    SetInputCount(5);
    SetOutputCount(3);
    DesignatorPrefix = "RG";
    HelpContext = 18446;
}

QString TBTRampenGenerator::GetDefaultCaption() const {
    return tr3("Rampengenerator", "Ramp generator", "Rampe");
}

void TBTRampenGenerator::NameInputs() {
    static const char* const kNames[] = {"Y1", "Y2", "T", "Y0", "|RUN"};
    for (int i = 0; i < InputCount; ++i) Inputs[size_t(i)].SetName(QString::fromLatin1(kNames[i]));
}

void TBTRampenGenerator::NameOutputs() {
    static const char* const kNames[] = {"RUN", "T", "Y"};
    for (int i = 0; i < OutputCount; ++i) Outputs[size_t(i)].SetName(QString::fromLatin1(kNames[i]));
}

void TBTRampenGenerator::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    const QPoint c = BodyCentre(*this);
    DrawPolyline(canvas, MarkColour(*this),
                 QPolygon({QPoint(c.x() + 40, c.y() + 6), QPoint(c.x() + 30, c.y() + 6), QPoint(c.x() + 30, c.y() - 34),
                           QPoint(c.x() - 30, c.y() + 6), QPoint(c.x() - 40, c.y() + 6)}));
}

// The edge memory starts at false, so a "|RUN" that is already low in the first step is no change
// and starts nothing: the input has to be seen high first.
void TBTRampenGenerator::SimStart() {
    SetOutputValue(kRunning, 0.0L);
    StartReading = PerfNow();
    T = 0.0;
    Running = false;
    Run.Previous = false;
}

// Each step takes one path: an edge starts or stops the ramp, an idle step passes Y0 to Y, and a
// running step interpolates or ends the ramp.
void TBTRampenGenerator::Calculate() {
    const int64_t now = PerfNow();
    const bool level = GetInputBit(kRun);
    if (Run.Changed(level)) {
        if (!level) {
            StartReading = now;
            Running = true;
            SetOutputBit(kRunning, true);
            // End points and duration are held from the falling edge on, so inputs that move later
            // do not bend a ramp under way.
            Ys = GetInputValue(kY1);
            Ye = GetInputValue(kY2);
            Tr = GetInputValue(kDuration);
        } else {
            Running = false;
            SetOutputBit(kRunning, false);
        }
        // The step that sees an edge leaves Y and T alone; the first ramp value, or Y0 after a
        // stop, follows in the next step.
        return;
    }
    if (!Running) {
        SetOutputValue(kY, GetInputValue(kY0));
        return;
    }
    T = SecondsOf(now - StartReading);
    // The comparison is strict, so a step that lands exactly on Tr still writes the end value. A
    // later one sets the T output to Tr and leaves Y as it was; the step after that follows Y0. A
    // negative duration ends in the first running step.
    if (Extended(T) > Tr) {
        SetOutputBit(kRunning, false);
        Running = false;
        SetOutputValue(kT, Tr);
        return;
    }
    // A straight line: from 2 to 10 in 4 s, the value after 1 s is 2 + 8 * 1 / 4 = 4. A duration
    // of 0 gets here only while the counter has not moved since the start, and the division would
    // then be 0 by 0.
    SetOutputValue(kY, Tr == 0.0L ? Ye : Ys + (Ye - Ys) * Extended(T) / Tr);
    SetOutputValue(kT, Extended(T));
}

// Each name equals what ClassName() of the class returns; a rename has to change both.
void registerGeneratorClasses(ClassRegistry& registry) {
    registry.Register<TBTLimiter>(QStringLiteral("TBTLimiter"));
    registry.Register<TBTFktGenerator>(QStringLiteral("TBTFktGenerator"));
    registry.Register<TBTPulse>(QStringLiteral("TBTPulse"));
    registry.Register<TBTRampenGenerator>(QStringLiteral("TBTRampenGenerator"));
}
