/*
 * Computes three characteristics built on thresholds or a band, from inputs read afresh in each
 * Calculate(). The two-position controller and the backlash write their output only when their
 * state moves, so what they remember (On, or H, L and Yb) must agree with what stands on the
 * output. That is why LoadState() drives the output as well as reading the state. The dead zone
 * remembers nothing and writes its output in every call.
 */
#include "components/analog/NonLinear.h"

#include <QPainter>
#include <initializer_list>

#include "components/common/Conventions.h"
#include "core/services/Language.h"
#include "core/sheet/ClassRegistry.h"
#include "platform/IniFile.h"

namespace {

// The controller uses Status, the backlash the other three. A state saved under one key name is
// not found under another, and the load then falls back to false or 0.
const QString kStatusKey = QStringLiteral("Status");
const QString kOutputKey = QStringLiteral("Output");
const QString kHighKey = QStringLiteral("HLimit");
const QString kLowKey = QStringLiteral("LLimit");

struct Segment {
    int X1, Y1, X2, Y2;
};

// Lines relative to the body centre, pen width 2.
void DrawSegments(QPainter& canvas, const TIOBauteil& c, const QColor& colour, std::initializer_list<Segment> lines) {
    const QPoint m = BodyCentre(c);
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing);
    canvas.setPen(QPen(colour, 2));
    for (const Segment& s : lines) canvas.drawLine(m.x() + s.X1, m.y() + s.Y1, m.x() + s.X2, m.y() + s.Y2);
    canvas.restore();
}

const QColor kRed(255, 0, 0);
const QColor kBlack(0, 0, 0);

}  // namespace

// ---------------------------------------------------------------- TBT_2_Punkt_Regler

TBT_2_Punkt_Regler::TBT_2_Punkt_Regler() {
    SetInputCount(3);
    SetOutputCount(1);
    DesignatorPrefix = "2HYS-";
    HelpContext = 18856;
}

QString TBT_2_Punkt_Regler::GetDefaultCaption() const {
    return tr3("2-Punkt-Regler", "Two-position\rcontroller", "Contrôleur\rdeux-positions");
}

void TBT_2_Punkt_Regler::NameInputs() {
    Inputs[kSetPoint].SetName(QStringLiteral("X+"));
    Inputs[kActual].SetName(QStringLiteral("X-"));
    Inputs[kHysteresis].SetName(QStringLiteral("HYS"));
}

void TBT_2_Punkt_Regler::NameOutputs() {
    Outputs[0].SetName(QStringLiteral("ON"));
}

void TBT_2_Punkt_Regler::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    DrawSegments(canvas, *this, kRed, {{-39, 6, 10, 6}, {-10, -34, 39, -34}, {-10, -34, -10, 6}, {10, -34, 10, 6}});
    const QPoint m = BodyCentre(*this);
    canvas.save();
    canvas.setPen(QPen(kBlack, 2));
    canvas.setBrush(Qt::NoBrush);
    canvas.drawRect(QRect(QPoint(m.x() - 40, m.y() - 54), QPoint(m.x() + 40, m.y() + 26)));
    canvas.restore();
}

// With a set point of 20 and a hysteresis of 2 the output goes on below 19 and off above 21; in
// between the last state holds.
void TBT_2_Punkt_Regler::Calculate() {
    const Extended w = GetInputValue(kSetPoint);
    const Extended x = GetInputValue(kActual);
    const Extended half = GetInputValue(kHysteresis) / 2.0L;
    // Exclusive thresholds: at exactly W ± HYS/2 the controller keeps its state.
    if (On) {
        if (x > w + half) {
            On = false;
            SetOutputBit(0, false);
        }
    } else if (x < w - half) {
        On = true;
        SetOutputBit(0, true);
    }
}

void TBT_2_Punkt_Regler::SaveState(IniFile& ini, const QString& sheetName) const {
    ini.WriteBool(StateSection(*this, sheetName), kStatusKey, On);
}

void TBT_2_Punkt_Regler::LoadState(const IniFile& ini, const QString& sheetName, int) {
    On = ini.ReadBool(StateSection(*this, sheetName), kStatusKey, false);
    // Calculate() writes nothing until the next switch, so without this a restored On would not
    // reach the output.
    SetOutputBit(0, On);
}

// ---------------------------------------------------------------- TBT_Spiel

TBT_Spiel::TBT_Spiel() {
    SetInputCount(2);
    SetOutputCount(1);
    DesignatorPrefix = "HYS-";
    HelpContext = 18428;
}

QString TBT_Spiel::GetDefaultCaption() const {
    return tr3("Spiel", "Play", "Lecture");
}

void TBT_Spiel::NameInputs() {
    Inputs[kX].SetName(QStringLiteral("X"));
    Inputs[kWidth].SetName(QStringLiteral("HYS"));
}

void TBT_Spiel::NameOutputs() {
    Outputs[0].SetName(QStringLiteral("Y"));
}

void TBT_Spiel::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    DrawSegments(canvas, *this, kBlack, {{-30, 16, -10, -24}, {10, -4, 30, -44}});
    // Six rungs between the slanted lines, each 2 to the right and 4 up from the last, which is
    // the slope of those lines.
    for (int i = 0; i <= 5; ++i)
        DrawSegments(canvas, *this, kBlack, {{2 * i - 20, -4 * i - 4, 2 * i + 10, -4 * i - 4}});
}

// From H = L = 0 with width 2 the band is -1 to 1. X = 3 pushes it to 1 to 3 and Y becomes 2; back
// at X = 2 nothing is written; X = 0.5 pulls it to 0.5 to 2.5 and Y becomes 1.5.
void TBT_Spiel::Calculate() {
    const Extended x = GetInputValue(kX);
    const Extended w = GetInputValue(kWidth);
    // A new width widens or narrows the band around its middle first.
    const Extended m = (H - L) / 2.0L + L;
    // The middle has to be taken before either limit changes, as it needs both old ones. Y stands
    // at that middle, so a new width alone gives no reason to write it.
    L = m - w / 2.0L;
    H = m + w / 2.0L;
    if (x > H) {
        H = x;
        L = H - w;
        Yb = x - w / 2.0L;
        SetOutputValue(0, Yb);
    }
    // For a width of zero or more the branch above leaves L at or below X, so one call moves the
    // band one way only. Width 0 makes Y follow X.
    if (x < L) {
        L = x;
        H = L + w;
        Yb = x + w / 2.0L;
        SetOutputValue(0, Yb);
    }
}

void TBT_Spiel::SaveState(IniFile& ini, const QString& sheetName) const {
    const QString section = StateSection(*this, sheetName);
    ini.WriteFloat(section, kOutputKey, Yb);
    ini.WriteFloat(section, kHighKey, H);
    ini.WriteFloat(section, kLowKey, L);
}

void TBT_Spiel::LoadState(const IniFile& ini, const QString& sheetName, int) {
    const QString section = StateSection(*this, sheetName);
    Yb = ini.ReadFloat(section, kOutputKey, 0.0L);
    H = ini.ReadFloat(section, kHighKey, 0.0L);
    L = ini.ReadFloat(section, kLowKey, 0.0L);
    SetOutputValue(0, Yb);
}

// ---------------------------------------------------------------- TBT_Totzone

TBT_Totzone::TBT_Totzone() {
    SetInputCount(3);
    SetOutputCount(1);
    DesignatorPrefix = "DZN-";
    HelpContext = 18429;
}

QString TBT_Totzone::GetDefaultCaption() const {
    return tr3("Totzone", "Dead zone", "Zone morte");
}

void TBT_Totzone::NameInputs() {
    Inputs[kX].SetName(QStringLiteral("X"));
    Inputs[kLow].SetName(QStringLiteral("XL"));
    Inputs[kHigh].SetName(QStringLiteral("XH"));
}

void TBT_Totzone::NameOutputs() {
    Outputs[0].SetName(QStringLiteral("Y"));
}

void TBT_Totzone::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    DrawSegments(canvas, *this, kBlack, {{-40, -14, 40, -14}, {0, -54, 0, 26}});
    // Drawn after the axes, since its middle piece lies on the horizontal one.
    DrawSegments(canvas, *this, kRed, {{-30, 16, -15, -14}, {15, -14, 30, -44}, {-15, -14, 15, -14}});
}

void TBT_Totzone::Calculate() {
    const Extended x = GetInputValue(kX);
    const Extended lo = GetInputValue(kLow);
    const Extended hi = GetInputValue(kHigh);
    Extended y = 0.0L;
    // With XL = -1 and XH = 2, X = -3 gives -2, X = 1 gives 0 and X = 5 gives 3, without a jump at
    // either limit. Equal or crossed limits leave no zone, and the output is X - XL throughout.
    if (lo >= hi || x < lo)
        y = x - lo;
    else if (x >= hi)
        y = x - hi;
    SetOutputValue(0, y);
}

void registerNonLinearClasses(ClassRegistry& registry) {
    registry.Register<TBT_2_Punkt_Regler>(QStringLiteral("TBT_2_Punkt_Regler"));
    registry.Register<TBT_Spiel>(QStringLiteral("TBT_Spiel"));
    registry.Register<TBT_Totzone>(QStringLiteral("TBT_Totzone"));
}
