#include "frontpanel/Lamp.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "core/model/SymbolFonts.h"
#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/ElementRegistry.h"
#include "platform/Rounding.h"

namespace {
// Records before this version do not carry the nominal voltage.
constexpr int kVersionNominalVoltage = 3;

constexpr TColor kSymbolSelected = 0x0000FF;
constexpr TColor kSymbolUnlit = 0x808080;
constexpr int kAngleStep = 900;  // a quarter turn in tenths of a degree

TPLampe* LampOf(const TIOBauteil& component) {
    return qobject_cast<TPLampe*>(component.FrontElement);
}

int Channel(Extended v) {
    if (!(v >= 0)) return 0;  // negative or not a number
    return v >= 255 ? 255 : int(RoundHalfEven(v));
}

// Up to the nominal voltage each channel scales with volts / nominal, but never below 30 %,
// which it shows from under half the nominal voltage down to 0 V; above it every channel rises
// by the same amount, at twice the nominal voltage by the room the brightest channel had up to
// white. A nominal voltage that is not above 0 has no scale: the lamp shows the 30 %.
TColor LampColour(TColor base, Extended volts, Extended nominal) {
    const Extended rgb[3] = {Extended(base & 0xFF), Extended((base >> 8) & 0xFF),
                             Extended((base >> 16) & 0xFF)};
    int out[3];
    if (!(nominal > 0) || volts <= nominal) {
        // The factor as a fraction, so that products that end in exactly .5 stay exact and
        // round to the even neighbour.
        Extended num = volts, den = nominal;
        if (!(nominal > 0) || !(volts / nominal >= 0.5L)) {
            num = 3;
            den = 10;
        }
        for (int i = 0; i < 3; ++i) out[i] = Channel(rgb[i] * num / den);
    } else {
        const Extended headroom = 255 - std::max({rgb[0], rgb[1], rgb[2]});
        const Extended rise = headroom * (volts - nominal) / nominal;
        for (int i = 0; i < 3; ++i) out[i] = Channel(rgb[i] + rise);
    }
    return TColor(out[0] | out[1] << 8 | out[2] << 16);
}
}  // namespace

// ---------------------------------------------------------------- element

TPLampe::TPLampe(QWidget* owner) : TFP_Element(owner) {
    resize(32, 32);
    setMinimumSize(16, 16);
    Hint = tr3("Plastiklampe", "Plastic lamp", "Lampe plastique");
    Lamp.LedPlasticColor = BaseColor;
    Lamp.LedPlasticDepth = 1;
}

void TPLampe::SetEingeschaltet(bool on) {
    if (on == eingeschaltet_) return;
    eingeschaltet_ = on;
    Lamp.LedOn = on;
    repaint();
}

void TPLampe::SetNennSpannung(Extended volts) {
    nennSpannung_ = volts;
    SetIstSpannung(volts);
    update();
}

void TPLampe::SetIstSpannung(Extended volts) {
    Extended x = std::fabs(volts);
    if (x > 2 * nennSpannung_) x = 2 * nennSpannung_;
    if (!(x >= 0)) x = 0;
    if (x == AppliedVoltage) return;
    AppliedVoltage = x;
    istSpannung_ = x;
    eingeschaltet_ = true;
    Lamp.LedOn = true;
    Lamp.LedPlasticColor = LampColour(BaseColor, x, nennSpannung_);
    // Inside the simulation step: the lamp shows the new colour before the next step.
    repaint();
}

void TPLampe::Paint(QPainter& p) {
    TFP_Element::Paint(p);
    // The lamp fills the area inside the frame; what lies outside its shape shows the element's
    // background, or the panel when the element is transparent.
    const int f = FrameWidth();
    DrawPlasticLamp(p, QRect(f, f, width() - 2 * f, height() - 2 * f), Lamp);
}

void TPLampe::SaveToStream(ValueWriter& w) {
    TFP_Element::SaveToStream(w);
    w.WriteInteger(width());
    w.WriteInteger(height());
    w.WriteRawInt32(int32_t(BaseColor));
    w.WriteRawUInt8(Lamp.LedClass);
    w.WriteInteger(Lamp.Angle);
    w.WriteInteger(Lamp.OuterBorderDepth);
    w.WriteRawUInt8(Lamp.OuterBorderStyle);
    w.WriteFloat(nennSpannung_);
}

void TPLampe::LoadFromStream(ValueReader& r, int version) {
    TFP_Element::LoadFromStream(r, version);
    const int w = r.ReadInteger();
    const int h = r.ReadInteger();
    resize(w, h);
    BaseColor = TColor(r.ReadRawInt32());
    const uint8_t shape = r.ReadRawUInt8();
    if (shape > ialcTrapezium) r.Fail(QStringLiteral("Lamp shape %1 out of range").arg(shape));
    Lamp.LedClass = TIALedClass(shape);
    Lamp.Angle = r.ReadInteger();
    Lamp.OuterBorderDepth = r.ReadInteger();
    const uint8_t style = r.ReadRawUInt8();
    if (style > iablsNone) r.Fail(QStringLiteral("Lamp border style %1 out of range").arg(style));
    Lamp.OuterBorderStyle = TIABorderLedStyle(style);
    if (version >= kVersionNominalVoltage) SetNennSpannung(ReadFiniteFloat(r, "lamp nominal voltage"));
    update();
}

int TPLampe::ShowProperties() {
    PropertyPage page;
    page.Caption = Hint;
    page.HelpContext = 18015;
    QString volts = FloatToEditText(nennSpannung_);
    int shape = Lamp.LedClass;
    int turn = Lamp.Angle / kAngleStep;
    while (turn < 0) turn += 4;
    int style = Lamp.OuterBorderStyle;
    page.AddEdit(Translate(QStringLiteral("Spannung")) + QStringLiteral(" [V]"), volts, 255, 64);
    page.AddColor(Translate(QStringLiteral("Farbe")), BaseColor);
    page.AddCombo(Translate(QStringLiteral("Form")), shape,
                  {Translate(QStringLiteral("Rechteck")), Translate(QStringLiteral("Kreis")),
                   Translate(QStringLiteral("Raute")), Translate(QStringLiteral("Halbkreis")),
                   Translate(QStringLiteral("Dreieck")), Translate(QStringLiteral("Trapez"))},
                  120);
    page.AddCombo(
        Translate(QStringLiteral("Drehung")), turn,
        {QStringLiteral("0°"), QStringLiteral("90°"), QStringLiteral("180°"), QStringLiteral("270°")}, 64);
    page.AddCaption(Translate(QStringLiteral("Rand")));
    page.AddCombo(Translate(QStringLiteral("Stil")), style,
                  {Translate(QStringLiteral("Erhöhung")), Translate(QStringLiteral("Vertiefung")),
                   Translate(QStringLiteral("Kein"))},
                  120);
    page.AddSpin(Translate(QStringLiteral("Breite")), Lamp.OuterBorderDepth, 0, 6, 64);
    page.AddCaption(Translate(QStringLiteral("Optionen")));
    page.AddEdit(Translate(QStringLiteral("Hinweistext")), Hint, 255, 190);
    if (userEdit()) page.AddCheck(Translate(QStringLiteral("Zur Laufzeit einstellbar")), RuntimeAdjustable);
    const int result = SharedPropertyDialog().ShowModal(page);

    // Written once one volt higher and back, so that the colour is recomputed from BaseColor
    // even when the voltage stayed the same.
    SetNennSpannung(EditTextToFloat(volts) + 1);
    SetNennSpannung(nennSpannung_ - 1);
    // A combo that selects nothing (an angle the list does not offer) keeps the setting.
    if (shape >= ialcRect && shape <= ialcTrapezium) Lamp.LedClass = TIALedClass(shape);
    if (turn >= 0 && turn < 4) Lamp.Angle = turn * kAngleStep;
    if (style >= iablsUp && style <= iablsNone) Lamp.OuterBorderStyle = TIABorderLedStyle(style);
    update();
    return result;
}

// ---------------------------------------------------------------- component

TBTLampe::TBTLampe() {
    SetInputCount(1);
    SetOutputCount(0);
    DesignatorPrefix = "LA";
    FrontClassName = "TPLampe";
    HelpContext = 18015;
}

QString TBTLampe::GetDefaultCaption() const {
    return tr3("Plastikleuchte", "Plastic lamp", "Lampe plastique");
}

void TBTLampe::NameInputs() {
    if (!Inputs.empty()) Inputs[0].SetName(QString());
}

void TBTLampe::NameOutputs() {}

void TBTLampe::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    const TPLampe* lamp = LampOf(*this);
    const int cx = (BodyRect.left() + BodyRect.right()) / 2;
    const int cy = (BodyRect.top() + BodyRect.bottom()) / 2 - 12;
    canvas.save();
    canvas.setPen(symbol::SymbolPen(ToQColor(Selected ? kSymbolSelected : TColor(Colour)), 2));
    canvas.setBrush(ToQColor(StateDisplay && lamp ? lamp->Lamp.LedPlasticColor : kSymbolUnlit));
    WinRectangle(canvas, WinRect{cx - 18, cy - 18, cx + 19, cy + 19});
    canvas.restore();
}

void TBTLampe::Calculate() {
    // Every step: the lamp itself ignores a voltage it already shows.
    if (TPLampe* lamp = LampOf(*this)) lamp->SetIstSpannung(GetInputValue(0));
}

void TBTLampe::ShowState(QPainter& canvas) {
    // The symbol is painted in the lamp's colour; remember which one it shows.
    if (const TPLampe* lamp = LampOf(*this)) ShownState = lamp->Lamp.LedPlasticColor;
    TGrundBT::ShowState(canvas);
}

void registerLampClasses(ElementRegistry& registry) {
    registry.Register(
        ElementKind::Of<TPLampe>(QStringLiteral("TPLampe")).OwnedBy<TBTLampe>(QStringLiteral("TBTLampe")));
}
