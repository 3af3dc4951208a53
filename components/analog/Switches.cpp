/*
 * Turns numbers into bits by comparing them, and steers numbers by a bit. In each step Calculate
 * reads the inputs through the indices of the Input enums, which the pin naming uses too, so
 * reordering an enum moves names and wiring together. The comparator, the relays and the trigger
 * work from the present inputs alone. The sample-and-hold also carries Held from step to step and
 * exchanges it with an ini file, while the trigger's Threshold is a setting that travels with the
 * sheet's stream.
 */
#include "components/analog/Switches.h"

#include <QPainter>

#include "components/common/Conventions.h"
#include "core/services/Conversions.h"
#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "core/sheet/ClassRegistry.h"
#include "core/stream/ValueStream.h"
#include "platform/IniFile.h"

namespace {

// Shared by SaveState and LoadState; with a different text, values stored earlier would no longer
// be found.
const QString kHoldKey = QStringLiteral("Hold");

// The contact of both relays: a frame with a diagonal contact line and a stub on each long side.
void DrawRelay(QPainter& canvas, const TIOBauteil& c) {
    const QPoint m = BodyCentre(c);
    // The drawing sits 14 units above the body's centre; everything below is placed relative to
    // this point.
    const int cx = m.x(), cy = m.y() - 14;
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing);
    canvas.setBrush(Qt::NoBrush);
    canvas.setPen(QPen(MarkColour(c), 3));
    canvas.drawRect(QRect(QPoint(cx - 20, cy - 40), QPoint(cx + 20, cy + 40)));
    canvas.setPen(QPen(MarkColour(c), 2));
    // Runs at 45 degrees from the left side of the frame and stops 2 units short of the right
    // side.
    canvas.drawLine(cx - 20, cy + 20, cx + 18, cy - 18);
    canvas.drawLine(cx - 30, cy, cx - 20, cy);
    canvas.drawLine(cx + 20, cy, cx + 30, cy);
    canvas.restore();
}

}  // namespace

// ---------------------------------------------------------------- TBTAnalogVgl

TBTAnalogVgl::TBTAnalogVgl() {
    SetInputCount(2);
    SetOutputCount(3);
    DesignatorPrefix = tr3("AVG", "ACP", "CPA").toLatin1().constData();
    HelpContext = 18430;
}

QString TBTAnalogVgl::GetDefaultCaption() const {
    return tr3("Analog-\rVergleicher", "Analogue\rcomparator", "Comparateur\ranalogique");
}

void TBTAnalogVgl::NameInputs() {
    Inputs[kA].SetName(QStringLiteral("A"));
    Inputs[kB].SetName(QStringLiteral("B"));
}

void TBTAnalogVgl::NameOutputs() {
    Outputs[kLess].SetName(QStringLiteral("A<B"));
    Outputs[kEqual].SetName(QStringLiteral("A=B"));
    Outputs[kGreater].SetName(QStringLiteral("A>B"));
}

void TBTAnalogVgl::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    DrawCaption(canvas, tr3("Vergl.", "Comp.", "Comp."), Qt::black);
}

void TBTAnalogVgl::SimStart() {
    // All three outputs start low, "A=B" included, although both inputs may already be equal; the
    // first Calculate sets the true relation.
    for (int j = 0; j < 3; ++j) SetOutputBit(j, false);
}

void TBTAnalogVgl::Calculate() {
    // For ordinary numbers exactly one output goes high: A = 2 and B = 3 raise only "A<B". If an
    // input is NaN, all three comparisons are false and all the outputs are low.
    const Extended a = GetInputValue(kA), b = GetInputValue(kB);
    SetOutputBit(kLess, a < b);
    SetOutputBit(kEqual, a == b);
    SetOutputBit(kGreater, a > b);
}

// ---------------------------------------------------------------- TBTSample

TBTSample::TBTSample() {
    SetInputCount(2);
    SetOutputCount(1);
    DesignatorPrefix = "S&H";
    HelpContext = 18425;
}

QString TBTSample::GetDefaultCaption() const {
    return tr3("Sample & Hold", "Sample & Hold", "Echantilloneur\rbloqueur");
}

void TBTSample::NameInputs() {
    Inputs[kIn].SetName(QStringLiteral("E"));
    Inputs[kHold].SetName(QStringLiteral("/Hld"));
}

void TBTSample::NameOutputs() {
    Outputs[0].SetName(QStringLiteral("A"));
}

void TBTSample::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    const QPoint m = BodyCentre(*this);
    DrawMarkText(canvas, *this, m.x() - 35, m.y() - 32, 40, QStringLiteral("S&H"));
}

void TBTSample::SimStart() {
    // A start discards the held value, so one restored by LoadState survives only if LoadState
    // runs after this.
    Held = 0.0L;
    SetOutputValue(0, Held);
}

void TBTSample::Calculate() {
    // While the bit is high the output follows the input within the same step; once it is low the
    // last value stays. With E = 5 and the bit high the output is 5; if the bit then drops and E
    // moves to 7, it remains 5.
    if (GetInputBit(kHold)) Held = GetInputValue(kIn);
    SetOutputValue(0, Held);
}

void TBTSample::SaveState(IniFile& ini, const QString& sheetName) const {
    // The section comes from the component and the sheet name, and LoadState has to form the same
    // one to find the value again.
    ini.WriteFloat(StateSection(*this, sheetName), kHoldKey, Held);
}

void TBTSample::LoadState(const IniFile& ini, const QString& sheetName, int) {
    // Without a stored entry the held value becomes 0.
    Held = ini.ReadFloat(StateSection(*this, sheetName), kHoldKey, 0.0L);
    // Drives the output at once, so it carries the restored value before the next step runs.
    SetOutputValue(0, Held);
}

// ---------------------------------------------------------------- TBTRelais

TBTRelais::TBTRelais() {
    SetInputCount(3);
    SetOutputCount(1);
    DesignatorPrefix = "REL";
    HelpContext = 18420;
}

QString TBTRelais::GetDefaultCaption() const {
    return tr3("Relais\r2 Eingänge", "Relay\r2 Inputs", "Relais\r2 entrées");
}

void TBTRelais::NameInputs() {
    Inputs[kE0].SetName(QStringLiteral("E0"));
    Inputs[kE1].SetName(QStringLiteral("E1"));
    Inputs[kSelect].SetName(QStringLiteral("SEL"));
}

void TBTRelais::NameOutputs() {
    Outputs[0].SetName(QStringLiteral("A"));
}

void TBTRelais::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    DrawRelay(canvas, *this);
}

void TBTRelais::Calculate() {
    // Only the chosen input is read: with E0 = 2 and E1 = 9, a low "SEL" gives 2 and a high one
    // gives 9.
    SetOutputValue(0, GetInputValue(GetInputBit(kSelect) ? kE1 : kE0));
}

// ---------------------------------------------------------------- TBTRelais_2

TBTRelais_2::TBTRelais_2() {
    SetInputCount(2);
    SetOutputCount(2);
    DesignatorPrefix = "REL";
    HelpContext = 18422;
}

QString TBTRelais_2::GetDefaultCaption() const {
    return tr3("Relais\r2 Ausgänge", "Relay\r2 Outputs", "Relais\r2 sorties");
}

void TBTRelais_2::NameInputs() {
    Inputs[kIn].SetName(QStringLiteral("E"));
    Inputs[kSelect].SetName(QStringLiteral("SEL"));
}

void TBTRelais_2::NameOutputs() {
    // The enum puts kA1 first, so "A1" is output 0 and "A0" is output 1.
    Outputs[kA1].SetName(QStringLiteral("A1"));
    Outputs[kA0].SetName(QStringLiteral("A0"));
}

void TBTRelais_2::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    DrawRelay(canvas, *this);
}

void TBTRelais_2::Calculate() {
    const Extended v = GetInputValue(kIn);
    const bool one = GetInputBit(kSelect);
    // An input of 4 with "SEL" high gives A0 = 0 and A1 = 4; with "SEL" low the two change places.
    SetOutputValue(kA0, one ? 0.0L : v);
    SetOutputValue(kA1, one ? v : 0.0L);
}

// ---------------------------------------------------------------- TBTTrigger

TBTTrigger::TBTTrigger() {
    SetInputCount(1);
    SetOutputCount(1);
    DesignatorPrefix = "TRG";
    HasProperties = true;
    HelpContext = 18415;
}

QString TBTTrigger::GetDefaultCaption() const {
    return QStringLiteral("Trigger");
}

QString TBTTrigger::GetHint() const {
    // Appends the threshold on a line of its own, so the hint shows the setting without opening
    // the properties.
    return TGrundBT::GetHint() + QStringLiteral("\r= ") + FloatToText(Threshold);
}

void TBTTrigger::NameInputs() {
    Inputs[0].SetName(QStringLiteral("E"));
}

void TBTTrigger::NameOutputs() {
    Outputs[0].SetName(QStringLiteral("A"));
}

void TBTTrigger::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    const QPoint m = BodyCentre(*this);
    const QColor colour = MarkColour(*this);
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing);
    canvas.setPen(QPen(colour, 2));
    canvas.setBrush(colour);
    // A QRect built from two points includes both, so left(), right(), top() and bottom() return
    // exactly these coordinates and the two leads below meet the corners. The left lead runs at
    // the bottom and the right one at the top, which makes the figure a rising step.
    const QRect pulse(QPoint(m.x() - 8, m.y() - 29), QPoint(m.x() + 8, m.y() + 2));
    canvas.drawRect(pulse);
    canvas.drawLine(pulse.left(), pulse.bottom(), pulse.left() - 10, pulse.bottom());
    canvas.drawLine(pulse.right(), pulse.top(), pulse.right() + 10, pulse.top());
    canvas.restore();
}

void TBTTrigger::SaveToStream(ValueWriter& writer) const {
    TGrundBT::SaveToStream(writer);
    // Written after the base class's data; LoadFromStream reads in the same order and the same raw
    // format, so both must change together.
    writer.WriteRawExtended(Threshold);
}

void TBTTrigger::LoadFromStream(ValueReader& reader) {
    TGrundBT::LoadFromStream(reader);
    Threshold = reader.ReadRawExtended();
}

int TBTTrigger::ShowProperties() {
    // Holds the threshold as text while the page is open; Value() turns it back into a number once
    // the dialog has returned.
    NumberText threshold(Threshold);
    PropertyPage page;
    PreparePage(page, *this, GetUserName());
    page.AddEdit(Translate(QStringLiteral("Schwelle")), threshold.text, 0, 64);
    AddOptionsTail(page, *this);
    const int result = SharedPropertyDialog().ShowModal(page);
    Threshold = threshold.Value();
    return result;
}

void TBTTrigger::SimStart() {
    // Low until the first step, even where the input already exceeds the threshold, as 0 does with
    // a threshold of -1.
    SetOutputBit(0, false);
}

void TBTTrigger::Calculate() {
    // No earlier state enters, so there is no hysteresis: an input that wavers around the
    // threshold switches the output each time it crosses. At the default threshold of 0, an input
    // of 0 gives low and 0.1 gives high.
    SetOutputBit(0, GetInputValue(0) > Threshold);
}

void registerSwitchClasses(ClassRegistry& registry) {
    // Each name here equals the text the class returns from ClassName(); keep the two alike.
    registry.Register<TBTAnalogVgl>(QStringLiteral("TBTAnalogVgl"));
    registry.Register<TBTSample>(QStringLiteral("TBTSample"));
    registry.Register<TBTRelais>(QStringLiteral("TBTRelais"));
    registry.Register<TBTRelais_2>(QStringLiteral("TBTRelais_2"));
    registry.Register<TBTTrigger>(QStringLiteral("TBTTrigger"));
}
