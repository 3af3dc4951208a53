/*
 * Links the LED components on the sheet with their lamps on the panel. Calculate turns the input
 * pins into a state and hands it to the element's setters, which repaint at once; GetLedColor then
 * settles the colour the element shows. The single and the duo component pass on only changes
 * against LastState, so SimStart must reset that memory together with the lamp. The single LED
 * also works the other way: its mouse handlers keep flags that Calculate copies to the sensor
 * outputs.
 */
#include "frontpanel/Leds.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "core/model/SymbolFonts.h"
#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/ElementRegistry.h"
#include "platform/Rounding.h"

namespace {
// Records before this version carry neither the colours of LED2 and LED1 + LED2 ...
constexpr int kVersionDuoColours = 3;
// ... nor the light text and its font; their LED size came from one legacy number.
constexpr int kVersionLightText = 40;

// A TColor holds red in its low byte, so 0x0000FF is pure red and 0x000080 a dark red.
constexpr TColor kSilver = 0xC0C0C0;
constexpr TColor kSymbolSelected = 0x0000FF;
constexpr TColor kMaroon = 0x000080;

// Null when the component has no element or one of another class, so callers must check. The duo
// and RGB elements derive from TPLED, which lets one cast serve all three components.
TPLED* LedOf(const TIOBauteil& component) {
    return qobject_cast<TPLED*>(component.FrontElement);
}

// The round lamp of the LED symbols: 21 sheet units wide, 12 units above the body's middle.
void DrawSymbolLamp(QPainter& canvas, const TIOBauteil& c, TColor fill) {
    const QRect& body = c.BodyRect;
    const int cx = (body.left() + body.right()) / 2;
    const int cy = (body.top() + body.bottom()) / 2 - 12;
    canvas.save();
    canvas.setPen(symbol::SymbolPen(ToQColor(c.Selected ? kSymbolSelected : TColor(c.Colour)), 2));
    canvas.setBrush(ToQColor(fill));
    WinEllipse(canvas, WinRect{cx - 10, cy - 10, cx + 11, cy + 11});
    canvas.restore();
}
}  // namespace

// ---------------------------------------------------------------- element

TPLED::TPLED(QWidget* owner) : TFP_Element(owner) {
    resize(16, 16);
    BorderWidth = 1;
    Hint = QStringLiteral("LED");
    SetBisteTransparent(true);
    // The sensors see the pointer also while no button is held.
    setMouseTracking(true);
}

TDuoLED::TDuoLED(QWidget* owner) : TPLED(owner) {
    // Here the flag only chooses the property page; the colour shown follows from the duo status.
    IsDuo = true;
    Hint = QStringLiteral("Duo-LED");
}

TRGBLED::TRGBLED(QWidget* owner) : TPLED(owner) {
    // Makes GetLedColor return the mixed colour whatever the on state and the duo status are.
    IsRGB = true;
    Hint = QStringLiteral("RGB-LED");
}

void TPLED::RepaintNow() {
    // Inside the simulation step: the LED shows the new state before the next step.
    repaint();
}

void TPLED::SetEingeschaltet(bool on) {
    if (on == eingeschaltet_) return;
    // The duo status is left alone, so a lamp switched on again takes the colour of its last
    // status.
    eingeschaltet_ = on;
    RepaintNow();
}

void TPLED::SetDuoLEDStatus(int status) {
    // Bit 0 stands for LED1 and bit 1 for LED2, so 3 is both. Anything outside 0 to 3 becomes 0,
    // which is dark. There is no test for an equal status here: the caller filters, or each call
    // repaints.
    duoStatus_ = uint8_t(status < 0 || status > 3 ? 0 : status);
    eingeschaltet_ = duoStatus_ != 0;
    RepaintNow();
}

void TPLED::SetRGBFarbe(TColor colour) {
    if (colour == rgbFarbe_) return;
    rgbFarbe_ = colour;
    RepaintNow();
}

TColor TPLED::GetLedColor() const {
    // Comes first because an RGB lamp has no off state of its own; with all channels at 0 it is
    // simply black.
    if (IsRGB) return rgbFarbe_;
    if (!eingeschaltet_) return kLedDark;
    switch (duoStatus_) {
        case 1:
            return Color1;
        case 2:
            return Color2;
        case 3:
            return Color3;
        default:
            return kLedDark;
    }
}

void TPLED::Paint(QPainter& p) {
    TFP_Element::Paint(p);
    const int f = FrameWidth();
    p.save();
    p.setPen(QPen(ToQColor(kSilver), 1));
    p.setBrush(ToQColor(GetLedColor()));
    DrawLedShape(p, WinRect{f, f, width() - f, height() - f}, Shape, Font, LightText);
    p.restore();
}

// LoadFromStream reads these fields by position, so order and widths must stay the same in both.
// New fields go at the end and need a version test there.
void TPLED::SaveToStream(ValueWriter& w) {
    TFP_Element::SaveToStream(w);
    w.WriteRawInt32(int32_t(Color1));
    w.WriteRawInt32(int32_t(Color));
    w.WriteRawUInt8(Shape);
    // Kept as a placeholder because the reader still takes two bytes here for every version;
    // without it all later fields would shift.
    w.WriteRawInt16(0);  // the size is in the base record now
    w.WriteRawInt32(int32_t(Color2));
    w.WriteRawInt32(int32_t(Color3));
    w.WriteString(LightText);
    w.WriteString(Font.Name);
    w.WriteInteger(Font.Height);
    w.WriteBoolean(Font.Style & fsBold);
    w.WriteBoolean(Font.Style & fsItalic);
    w.WriteBoolean(Font.Style & fsUnderline);
    w.WriteBoolean(Font.Style & fsStrikeOut);
    w.WriteInteger(int32_t(Font.Color));
}

void TPLED::LoadFromStream(ValueReader& r, int version) {
    TFP_Element::LoadFromStream(r, version);
    Color1 = TColor(r.ReadRawInt32());
    // Read in any case, even when it is not used, to keep the stream in position.
    const int32_t own = r.ReadRawInt32();
    // A system colour (negative) is not taken over.
    if (own >= 0) Color = TColor(own);
    Shape = r.ReadRawUInt8();
    const int legacySize = r.ReadRawInt16();
    if (version >= kVersionDuoColours) {
        Color2 = TColor(r.ReadRawInt32());
        Color3 = TColor(r.ReadRawInt32());
    }
    // Records of version 3 to 39 have the duo colours but no text, and take their size from the
    // legacy number below.
    if (version >= kVersionLightText) {
        LightText = r.ReadString();
        Font.Name = r.ReadString();
        Font.Height = r.ReadInteger();
        uint8_t style = 0;
        if (r.ReadBoolean()) style |= fsBold;
        if (r.ReadBoolean()) style |= fsItalic;
        if (r.ReadBoolean()) style |= fsUnderline;
        if (r.ReadBoolean()) style |= fsStrikeOut;
        Font.Style = style;
        Font.Color = TColor(r.ReadInteger());
    } else {
        // A legacy size of 20 gives 20 × 20 for shape 0, 20 × 10 for shape 1 and 10 × 20 for shape
        // 2.
        const int s = legacySize;
        switch (Shape) {
            case 0:
                resize(s, s);
                break;
            case 1:
                resize(s, s / 2);
                break;
            case 2:
                // The old upright bar LED is drawn as a square LED of its size.
                resize(s / 2, s);
                // Shape 2 is an upward triangle in today's list, so the old number cannot stay.
                Shape = 1;
                break;
            default:
                break;
        }
    }
    update();
}

// The page works on references to the members, except for the shape and the font, which go through
// locals and are taken over after the dialog.
int TPLED::ShowProperties() {
    PropertyPage page;
    page.Caption = Hint;
    page.HelpContext = IsRGB ? 18012 : IsDuo ? 18010 : 18005;
    const QString farbe = Translate(QStringLiteral("Farbe"));
    if (IsDuo) {
        page.AddColor(farbe + QStringLiteral(" [LED1]"), Color1);
        page.AddColor(farbe + QStringLiteral(" [LED2]"), Color2);
        page.AddColor(farbe + QStringLiteral(" [LED1 + LED2]"), Color3);
    } else {
        page.AddColor(farbe, Color1);
    }
    // Offered only where the element paints a background of its own. A new LED is transparent and
    // does not list it.
    if (!BackgroundFollowsPanel && !GetBisteTransparent())
        page.AddColor(Translate(QStringLiteral("Hintergrund")), HintergrundFarbe);
    int shape = Shape;
    page.AddCombo(Translate(QStringLiteral("Stil")), shape,
                  {Translate(QStringLiteral("Rund")), Translate(QStringLiteral("Eckig")),
                   Translate(QStringLiteral("Dreieck oben")), Translate(QStringLiteral("Dreieck unten")),
                   Translate(QStringLiteral("Dreieck links")), Translate(QStringLiteral("Dreieck rechts")),
                   Translate(QStringLiteral("Leuchttext"))},
                  190);
    page.AddCaption(Translate(QStringLiteral("Text")));
    page.AddEdit(Translate(QStringLiteral("Text")), LightText, 255, 190);
    QFont font = Font.PageFont();
    page.AddFontName(Translate(QStringLiteral("Schriftart")), font);
    page.AddFontStyle(Translate(QStringLiteral("Stil")), font);
    page.AddColor(farbe, Font.Color);
    page.AddCaption(Translate(QStringLiteral("Optionen")));
    page.AddEdit(Translate(QStringLiteral("Hinweistext")), Hint, 255, 190);
    if (userEdit()) page.AddCheck(Translate(QStringLiteral("Zur Laufzeit einstellbar")), RuntimeAdjustable);
    const int result = SharedPropertyDialog().ShowModal(page);
    // The name and style chosen on the page are in a copy and reach the element only with OK.
    if (result == mrOk) Font.TakePageFont(font);
    // A combo without a selection keeps the old shape.
    if (shape >= 0 && shape < kLedShapeCount) Shape = uint8_t(shape);
    update();
    return result;
}

Extended TPLED::GetAspectRatio() const {
    return Shape == 0 ? 1.0L : 0.0L;
}

// The button flags are polled by TBTLed::Calculate, so a click that starts and ends between two
// calls leaves no trace on the outputs.
void TPLED::mousePressEvent(QMouseEvent* event) {
    TFP_Element::mousePressEvent(event);
    // Qt keeps the pointer with the pressed widget until the release.
    if (event->button() == Qt::LeftButton) LeftDown = true;
    if (event->button() == Qt::RightButton) RightDown = true;
}

void TPLED::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) LeftDown = false;
    if (event->button() == Qt::RightButton) RightDown = false;
    TFP_Element::mouseReleaseEvent(event);
}

void TPLED::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    // While a button is held, moves also arrive from outside the widget, so the position has to be
    // tested. The limits are inclusive: on a 16 wide LED x from 0 to 16 counts as over.
    MouseOver = !(p.x() < 0 || p.y() < 0 || p.x() > width() || p.y() > height());
    TFP_Element::mouseMoveEvent(event);
}

void TPLED::leaveEvent(QEvent* event) {
    // Without a held button the pointer leaves without a last move inside the LED's reach.
    if (!LeftDown && !RightDown) MouseOver = false;
    TFP_Element::leaveEvent(event);
}

// ---------------------------------------------------------------- components

int RgbChannel(Extended volts) {
    // 5 V is full brightness: 1 V gives 51, 2.5 V gives 127.5 and rounds to the even 128, 6 V is
    // held at 255. The limits are applied before the conversion, since an int cannot hold every
    // Extended.
    const Extended c = volts / 5.0L * 255.0L;
    if (!(c >= 0.0L)) return 0;  // negative or not a number
    if (c > 255.0L) return 255;
    return int(RoundHalfEven(c));
}

TBTLed::TBTLed() {
    SetInputCount(1);
    SetOutputCount(0);
    DesignatorPrefix = "LED";
    FrontClassName = "TPLed";
    HelpContext = 18005;
    HasProperties = true;
}

QString TBTLed::GetDefaultCaption() const {
    return tr3("LED", "LED", "Led");
}

void TBTLed::NameInputs() {
    NamePins(Inputs, {""});
}

void TBTLed::NameOutputs() {
    // The names follow the order of the sensor array in Calculate: pointer over the LED, right
    // button, left button.
    if (OutputCount == 3) NamePins(Outputs, {"S", "R", "L"});
}

void TBTLed::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    const TPLED* led = LedOf(*this);
    DrawSymbolLamp(canvas, *this, StateDisplay && led ? led->GetLedColor() : kLedDark);
}

int TBTLed::ShowProperties() {
    bool sensors = OutputCount > 0;
    PropertyPage page;
    page.Caption = GetDefaultCaption();
    page.HelpContext = 18005;
    page.AddCheck(Translate(QStringLiteral("Sensorausgänge")), sensors);
    const int result = SharedPropertyDialog().ShowModal(page);
    // The sensors come as a set, so the count is 3 or 0 and nothing between.
    SetOutputCount(sensors ? 3 : 0);
    return result;
}

void TBTLed::Calculate() {
    TPLED* led = LedOf(*this);
    const uint8_t bit = GetInputBit(0) ? 1 : 0;
    // Passing on only changes spares the lamp a call in every step. LastState follows the input
    // even while there is no element.
    if (bit != LastState) {
        if (led) led->SetEingeschaltet(bit != 0);
        LastState = bit;
    }
    if (!led) return;
    // Outside the change test above, because the pointer moves independently of the input.
    const bool sensors[] = {led->MouseOver, led->RightDown, led->LeftDown};
    for (int i = 0; i < OutputCount && i < 3; ++i) SetOutputBit(i, sensors[i]);
}

void TBTLed::SimStart() {
    if (TPLED* led = LedOf(*this)) led->SetEingeschaltet(false);
    // Must go with the dark lamp: if a 1 stayed here from the last run, an input that is high from
    // the first step would not count as a change and the lamp would stay dark.
    LastState = 0;
}

void TBTLed::ShowState(QPainter& canvas) {
    // The lamp has just been painted from the element's state; remember what it shows.
    if (const TPLED* led = LedOf(*this)) ShownState = led->Eingeschaltet() ? 1 : 0;
    TGrundBT::ShowState(canvas);
}

TBTDuoLED::TBTDuoLED() {
    SetInputCount(2);
    SetOutputCount(0);
    DesignatorPrefix = "DLED";
    FrontClassName = "TDuoLED";
    HelpContext = 18010;
}

QString TBTDuoLED::GetDefaultCaption() const {
    return tr3("Duo-LED", "Duo-LED", "Led double");
}

void TBTDuoLED::NameInputs() {
    NamePins(Inputs, {"L1", "L2"});
}

void TBTDuoLED::NameOutputs() {}

void TBTDuoLED::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    const TPLED* led = LedOf(*this);
    DrawSymbolLamp(canvas, *this, StateDisplay && led ? led->GetLedColor() : kLedDark);
}

void TBTDuoLED::Calculate() {
    // L1 counts 1 and L2 counts 2: L2 alone gives 2 and shows Color2, both give 3 and show Color3.
    const uint8_t status = uint8_t((GetInputBit(0) ? 1 : 0) + (GetInputBit(1) ? 2 : 0));
    // SetDuoLEDStatus repaints on each call, so this test is what prevents a repaint in every
    // step.
    if (status == LastState) return;
    if (TPLED* led = LedOf(*this)) led->SetDuoLEDStatus(status);
    LastState = status;
}

void TBTDuoLED::SimStart() {
    // Only dark: the status stays, so the next lit state shows its colour at once.
    if (TPLED* led = LedOf(*this)) led->SetEingeschaltet(false);
    // With both inputs off the first status equals this 0 and nothing is passed on, which fits the
    // lamp just switched dark.
    LastState = 0;
}

void TBTDuoLED::ShowState(QPainter& canvas) {
    if (const TPLED* led = LedOf(*this)) ShownState = led->DuoLEDStatus();
    TGrundBT::ShowState(canvas);
}

TBTRGB_LED::TBTRGB_LED() {
    SetInputCount(3);
    SetOutputCount(0);
    DesignatorPrefix = "RGB";
    FrontClassName = "TRGBLED";
    HelpContext = 18012;
}

QString TBTRGB_LED::GetDefaultCaption() const {
    return tr3("RGB-LED", "RGB-LED", "Led RGB");
}

void TBTRGB_LED::NameInputs() {
    NamePins(Inputs, {"R", "G", "B"});
}

void TBTRGB_LED::NameOutputs() {}

void TBTRGB_LED::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    // The symbol has one fixed colour and does not follow the element's state.
    DrawSymbolLamp(canvas, *this, kMaroon);
}

// Needs no memory of the last state, as SetRGBFarbe itself ignores an equal colour.
void TBTRGB_LED::Calculate() {
    TPLED* led = LedOf(*this);
    if (!led) return;
    const int r = RgbChannel(GetInputValue(0));
    const int g = RgbChannel(GetInputValue(1));
    const int b = RgbChannel(GetInputValue(2));
    // Each channel is within 0 to 255, so none spills into the next byte: 5 V, 0 V and 2.5 V give
    // 255 + 128 * 65536 = 0x8000FF.
    led->SetRGBFarbe(TColor(r + g * 256 + b * 65536));
}

// Ties each element class to the component class that drives it; the derived LEDs need entries of
// their own.
void registerLedClasses(ElementRegistry& registry) {
    registry.Register(
        ElementKind::Of<TPLED>(QStringLiteral("TPLED")).OwnedBy<TBTLed>(QStringLiteral("TBTLed")));
    registry.Register(
        ElementKind::Of<TDuoLED>(QStringLiteral("TDuoLED")).OwnedBy<TBTDuoLED>(QStringLiteral("TBTDuoLED")));
    registry.Register(ElementKind::Of<TRGBLED>(QStringLiteral("TRGBLED"))
                          .OwnedBy<TBTRGB_LED>(QStringLiteral("TBTRGB_LED")));
}
