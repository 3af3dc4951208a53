/*
 * Runs two one-digit hexadecimal elements of the front panel and the sheet components that
 * exchange their value with the simulation. Buttons, wheel, keys and hotkeys end in the selector's
 * SetStand, which wraps the value and asks for a repaint; its component polls the value in
 * Calculate and drives the outputs after a change. The display works the other way round: its
 * component packs four inputs into a number and hands it to SetStand. Painting an element records
 * the digit drawn, and the components compare it with the digit on the sheet to decide when to
 * redraw their symbol.
 */
#include "frontpanel/HexElements.h"

#include <QKeyEvent>
#include <QPainter>
#include <QToolButton>
#include <QWheelEvent>
#include <algorithm>

#include "core/model/SymbolFonts.h"
#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/Drawing.h"
#include "frontpanel/ElementRegistry.h"
#include "frontpanel/Hotkey.h"
#include "platform/IniFile.h"

namespace {

// Records of version 2 and older end after the default value: the range is 0 ... 15.
constexpr int kVersionDecimal = 2;
constexpr int kHotkeyCount = 10;
// Windows virtual-key codes, the form in which PanelKeyFromEvent delivers a key, so Qt::Key values
// cannot take their place.
constexpr uint16_t vkPageUp = 33, vkPageDown = 34, vkEnd = 35, vkHome = 36;
const QString kValueKey = QStringLiteral("Value");
// The selection's highlight and its text, as the system draws a focused field.
constexpr TColor kHighlight = 0xD77800, kHighlightText = 0xFFFFFF;

QFont DigitFont(int height) {
    const QString face = QStringLiteral("Arial");
    QFont font(DrawingFamily(face));
    font.setPixelSize(std::max(1, PixelSizeOfCell(face, height)));
    font.setBold(true);
    return font;
}

// The digit of `v` centred horizontally in the element and vertically in `area`; a value
// without a digit repaints the last one.
void DrawDigit(QPainter& p, const QWidget& w, const QRect& area, int height, TColor colour, int v, QChar& last) {
    const QChar c = HexDigitChar(v);
    // `last` belongs to the element and outlives the call: 7 followed by 20 draws the 7 again, and
    // an element that never had a valid digit draws nothing.
    if (!c.isNull()) last = c;
    if (last.isNull()) return;
    const QFont font = DigitFont(height);
    p.setFont(font);
    p.setPen(ToQColor(colour));
    const QFontMetrics m(font);
    const QString text(last);
    TextOutAt(p, (w.width() - m.horizontalAdvance(text)) / 2, area.top() + (area.height() - m.height()) / 2, text);
}

}  // namespace

QChar HexDigitChar(int v) {
    if (v < 0 || v > 15) return QChar();
    return QLatin1Char("0123456789ABCDEF"[v]);
}

// ---------------------------------------------------------------- selector

THexInput::THexInput(QWidget* owner)
    : TFP_Element(owner), plus_(new QToolButton(this)), minus_(new QToolButton(this)) {
    BevelOuter = bvLowered;
    BevelWidth = 1;
    HintergrundFarbe = 0;
    setFocusPolicy(Qt::StrongFocus);
    Hint = tr3("Einsteller (HEX)", "HEX selector", "Sélecteur HEX");
    for (auto [button, caption] : {std::pair{plus_, "+"}, std::pair{minus_, "-"}}) {
        button->setText(QLatin1String(caption));
        // The buttons take no focus of their own; Step gives it to the element instead, so that
        // the keys reach keyPressEvent.
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRaise(false);
    }
    connect(plus_, &QToolButton::clicked, this, [this] { Step(1); });
    connect(minus_, &QToolButton::clicked, this, [this] { Step(-1); });
    CreateHotkeys(kHotkeyCount, [this](THotkey& h) { HotkeyPress(h.ActionIndex); });
    // The texts stand in the order of the Action values, because HotkeyPress switches on the index
    // kept in the hotkey.
    HotkeyActions = std::make_unique<QStringList>(
        QStringList{QStringLiteral(" ---"), QStringLiteral("= MIN"), QStringLiteral("= MAX"), QStringLiteral("= RST"),
                    QStringLiteral("= INC"), QStringLiteral("= DEC")});
    ApplyButtonColour();
    resize(27, 41);
}

// Wraps first, then stores. In the 0..9 range 9 + 1 = 10 equals the limit and gives 0, and 0 - 1 =
// -1 gives 9; in the 0..15 range the same steps turn at 15. stand_ therefore stays within 0 to 15,
// which TBTHexInput::SimStart relies on when it uses -1 for "nothing written yet".
void THexInput::SetStand(int v) {
    const int limit = Limit();
    if (v == -1)
        v = limit - 1;
    else if (v == limit)
        v = 0;
    // The element shows one hexadecimal digit and the circuit sees its four bits: a value
    // beyond F (a default of 12 stepped up in the 0..9 range) wraps as the digit does.
    else if (v < 0 || v > 15)
        v = 0;
    stand_ = v;
    update();
}

void THexInput::SetZeichenFarbe(TColor colour) {
    zeichenFarbe_ = colour;
    ApplyButtonColour();
    update();
}

// Transparent buttons take the digit's colour, others black. The colour sits in a style sheet, so
// it has to be set anew after a change of zeichenFarbe_ or of the transparency.
void THexInput::ApplyButtonColour() {
    const QString colour = ToQColor(GetBisteTransparent() ? zeichenFarbe_ : TColor(0)).name();
    for (QToolButton* b : {plus_, minus_})
        b->setStyleSheet(QStringLiteral("QToolButton { font-weight: bold; color: %1; }").arg(colour));
}

// Shared by the buttons, the wheel and the Page keys. It claims the focus, which HotkeyPress does
// not: a hotkey changes the value and leaves the focus where it is.
void THexInput::Step(int delta) {
    if (isEnabled() && isVisible()) setFocus(Qt::OtherFocusReason);
    SetStand(stand_ + delta);
}

void THexInput::HotkeyPress(int action) {
    switch (action) {
        case actMin:
            SetStand(0);
            break;
        case actMax:
            SetStand(Limit() - 1);
            break;
        case actReset:
            SetStand(DefaultValue);
            break;
        case actInc:
            SetStand(stand_ + 1);
            break;
        case actDec:
            SetStand(stand_ - 1);
            break;
        default:
            break;
    }
}

// The buttons are square unless the element is too flat. With a frame of 1 and a width of 27 the
// inside is 25 wide, and 25 / 2 - 1 = 11 in whole numbers. Paint and resizeEvent both use this
// height, which keeps the digit's area clear of the buttons.
int THexInput::ButtonHeight() const {
    const int fw = FrameWidth();
    const int w = (width() - 2 * fw) / 2 - 1;
    return std::max(0, std::min(w, height() - 2 * fw));
}

void THexInput::resizeEvent(QResizeEvent* event) {
    TFP_Element::resizeEvent(event);
    const int fw = FrameWidth();
    const int w = std::max(0, (width() - 2 * fw) / 2 - 1);
    const int h = ButtonHeight();
    const int top = height() - fw - h;
    // With w = 11 and a frame of 1, "-" covers columns 2 to 12 and "+" columns 14 to 24, which
    // leaves one column between them.
    minus_->setGeometry(fw + 1, top, w, h);
    plus_->setGeometry(fw + w + 2, top, w, h);
    for (QToolButton* b : {plus_, minus_}) {
        QFont f = b->font();
        f.setPixelSize(std::max(1, h));
        f.setBold(true);
        b->setFont(f);
    }
}

void THexInput::wheelEvent(QWheelEvent* event) {
    // Handled here: the panel must not scroll under the selector.
    event->accept();
    if (userEdit()) return;
    // Qt reports 120 per wheel notch, and fine wheels send parts of it. The rest is carried over:
    // three events of 50 make 150, which is one step and a rest of 30.
    wheelRest_ += event->angleDelta().y();
    while (wheelRest_ >= 120) {
        wheelRest_ -= 120;
        Step(1);
    }
    while (wheelRest_ <= -120) {
        wheelRest_ += 120;
        Step(-1);
    }
}

void THexInput::keyPressEvent(QKeyEvent* event) {
    PanelKey key;
    // PanelKeyFromEvent refuses auto-repeat, so a held Page key makes one step; the repeats go to
    // the base class, as do keys without a meaning here.
    if (userEdit() || !PanelKeyFromEvent(*event, key)) return TFP_Element::keyPressEvent(event);
    switch (key.Key) {
        case vkPageUp:
            Step(1);
            break;
        case vkPageDown:
            Step(-1);
            break;
        case vkEnd:
            SetStand(Limit() - 1);
            break;
        case vkHome:
            SetStand(0);
            break;
        default:
            return TFP_Element::keyPressEvent(event);
    }
    event->accept();
}

void THexInput::Paint(QPainter& p) {
    TFP_Element::Paint(p);
    const int fw = FrameWidth(), W = width(), H = height(), bh = ButtonHeight();
    const bool focused = hasFocus();
    // The corners are inclusive. For 27 x 41 with a frame of 1 and buttons 11 high the area runs
    // from (1, 1) to (25, 27); the buttons begin at row 29.
    const QRect area(QPoint(fw, fw), QPoint(W - fw - 1, H - bh - fw - 2));
    if (focused || !GetBisteTransparent()) p.fillRect(area, ToQColor(focused ? kHighlight : HintergrundFarbe));
    DrawDigit(p, *this, area, H - 2 * fw - bh, focused ? kHighlightText : zeichenFarbe_, stand_, lastPainted_);
    if (focused) DrawFocusMark(p);
}

void THexInput::SetBisteTransparent(bool on) {
    // Must come first: ApplyButtonColour asks GetBisteTransparent() and has to find the new
    // setting.
    TFP_Element::SetBisteTransparent(on);
    for (QToolButton* b : {plus_, minus_}) b->setAutoRaise(on);
    ApplyButtonColour();
}

void THexInput::Reset() {
    SetStand(DefaultValue);
}

// The order and widths of these fields are the record format and must match LoadFromStream. The
// current selection is not part of the record; a loaded element begins with its default value.
void THexInput::SaveToStream(ValueWriter& w) {
    TFP_Element::SaveToStream(w);
    w.WriteRawInt32(int32_t(zeichenFarbe_));
    w.WriteRawInt32(int32_t(HintergrundFarbe));
    w.WriteInteger(DefaultValue);
    w.WriteBoolean(Decimal);
}

void THexInput::LoadFromStream(ValueReader& r, int version) {
    TFP_Element::LoadFromStream(r, version);
    zeichenFarbe_ = TColor(r.ReadRawInt32());
    HintergrundFarbe = TColor(r.ReadRawInt32());
    DefaultValue = r.ReadCount(0, 15, "hex selector default value");
    // A version 2 record has no such field, and reading it would consume whatever follows. Decimal
    // then keeps its value, which is false in a new element.
    if (version > kVersionDecimal) Decimal = r.ReadBoolean();
    ApplyButtonColour();
    // Last, because the wrap in SetStand depends on the Decimal just read.
    SetStand(DefaultValue);
}

int THexInput::ShowProperties() {
    PropertyPage page;
    page.Caption = Hint;
    page.HelpContext = 18120;
    int range = Decimal ? 0 : 1;
    int def = DefaultValue;
    page.AddColor(Translate(QStringLiteral("Farbe")), zeichenFarbe_);
    if (!BackgroundFollowsPanel) page.AddColor(Translate(QStringLiteral("Hintergrund")), HintergrundFarbe);
    page.AddCombo(Translate(QStringLiteral("Bereich")), range, {QStringLiteral("0..9"), QStringLiteral("0..15")}, 64);
    page.AddSpin(Translate(QStringLiteral("Vorgabe")), def, 0, 15, 64);
    AddHotkeyRows(page);
    page.AddCaption(Translate(QStringLiteral("Optionen")));
    page.AddEdit(Translate(QStringLiteral("Hinweistext")), Hint, 255, 190);
    if (userEdit()) page.AddCheck(Translate(QStringLiteral("Zur Laufzeit einstellbar")), RuntimeAdjustable);
    const int result = SharedPropertyDialog().ShowModal(page);
    // Both are copied back whatever the dialog returned. The selection itself stays as it is: a
    // new default first counts at the next reset, a new range at the next call of SetStand.
    DefaultValue = def;
    Decimal = range == 0;
    ApplyButtonColour();
    update();
    return result;
}

void THexInput::SaveState(IniFile& ini, const QString& prefix) {
    ini.WriteInteger(prefix + QLatin1Char('.') + ElementName, kValueKey, stand_);
}

bool THexInput::LoadState(IniFile& ini, const QString& prefix, bool testOnly) {
    const QString section = prefix + QLatin1Char('.') + ElementName;
    if (testOnly) return ini.ValueExists(section, kValueKey);
    // A kept value outside the element's range (0..9 or 0..15) is not taken: the display and the
    // circuit would disagree on it. The default value comes instead.
    const int kept = ini.ReadInteger(section, kValueKey, DefaultValue);
    SetStand(kept >= 0 && kept < Limit() ? kept : DefaultValue);
    return true;
}

// ---------------------------------------------------------------- display

THexDisplay::THexDisplay(QWidget* owner) : TFP_Element(owner) {
    BevelOuter = bvLowered;
    BevelWidth = 1;
    HintergrundFarbe = 0;
    setFocusPolicy(Qt::NoFocus);
    Hint = tr3("HEX-Display", "HEX display", "Afficheur HEX");
    resize(21, 26);
}

void THexDisplay::SetStand(int v) {
    stand_ = v;
    update();
}

void THexDisplay::Paint(QPainter& p) {
    TFP_Element::Paint(p);
    const int fw = FrameWidth();
    DrawDigit(p, *this, rect(), height() - 2 * fw, ZeichenFarbe, stand_, lastPainted_);
}

void THexDisplay::SaveToStream(ValueWriter& w) {
    TFP_Element::SaveToStream(w);
    w.WriteRawInt32(int32_t(ZeichenFarbe));
    w.WriteRawInt32(int32_t(HintergrundFarbe));
}

void THexDisplay::LoadFromStream(ValueReader& r, int version) {
    TFP_Element::LoadFromStream(r, version);
    ZeichenFarbe = TColor(r.ReadRawInt32());
    HintergrundFarbe = TColor(r.ReadRawInt32());
    update();
}

int THexDisplay::ShowProperties() {
    PropertyPage page;
    page.Caption = Hint;
    page.HelpContext = 18040;
    page.AddColor(Translate(QStringLiteral("Farbe")), ZeichenFarbe);
    if (!BackgroundFollowsPanel) page.AddColor(Translate(QStringLiteral("Hintergrund")), HintergrundFarbe);
    page.AddEdit(Translate(QStringLiteral("Hinweistext")), Hint, 255, 190);
    if (userEdit()) page.AddCheck(Translate(QStringLiteral("Zur Laufzeit einstellbar")), RuntimeAdjustable);
    const int result = SharedPropertyDialog().ShowModal(page);
    update();
    return result;
}

// ---------------------------------------------------------------- components

namespace {

THexInput* SelectorOf(const TIOBauteil& component) {
    // qobject_cast gives null for a missing element as well as for one of another class, so one
    // test in the caller covers both.
    return qobject_cast<THexInput*>(component.FrontElement);
}

THexDisplay* HexDisplayOf(const TIOBauteil& component) {
    return qobject_cast<THexDisplay*>(component.FrontElement);
}

// The body, the digit at (x − 15, digitTop) and "HEX" at (x − 28, hexTop).
void DrawHexSymbol(QPainter& canvas, const TIOBauteil& component, int top, int bottom, int digitTop, int hexTop,
                   QChar digit) {
    const QPoint c = OperatorSymbolCentre(component);
    const int xc = c.x();
    const QColor colour = OperatorSymbolColour(component);
    canvas.setPen(symbol::SymbolPen(colour, 2));
    canvas.setBrush(component.Selected ? colour : symbol::kGray);
    canvas.drawRect(QRect(QPoint(xc - 26, top), QPoint(xc + 26, bottom)));
    const QString face = QStringLiteral("Arial");
    // Without state display, or before the element has painted a digit, the symbol shows a fixed
    // silver "F".
    const bool live = component.StateDisplay && !digit.isNull();
    QFont font(DrawingFamily(face));
    font.setPixelSize(PixelSizeOfCell(face, 64));
    font.setBold(true);
    canvas.setFont(font);
    canvas.setPen(live ? symbol::kLime : symbol::kSilver);
    TextOutAt(canvas, xc - 15, digitTop, live ? QString(digit) : QStringLiteral("F"));
    font.setPixelSize(PixelSizeOfCell(face, 32));
    font.setBold(false);
    canvas.setFont(font);
    canvas.setPen(symbol::kGray);
    TextOutAt(canvas, xc - 28, hexTop, QStringLiteral("HEX"));
}

}  // namespace

TBTHexInput::TBTHexInput() {
    SetInputCount(0);
    SetOutputCount(5);
    FrontClassName = "THexInput";
    DesignatorPrefix = "HI";
    HelpContext = 18120;
}

void TBTHexInput::AfterConstruction() {
    NameOutputs();
    TBTFront::AfterConstruction();
}

void TBTHexInput::NameOutputs() {
    if (OutputCount > 4)
        NamePins(Outputs, {"D3", "D2", "D1", "D0", "$"});
    else
        NamePins(Outputs, {"D3", "D2", "D1", "D0"});
}

QString TBTHexInput::GetDefaultCaption() const {
    return tr3("Einsteller\rhexadezimal", "HEX selector", "Sélecteur HEX");
}

void TBTHexInput::SimStart() {
    // Forgotten at every start, so that the first step drives every output, a selection of 0
    // included: an inverted bit output and the text output are right from the first step on.
    Written.Set(-1);
}

void TBTHexInput::Calculate() {
    const THexInput* selector = SelectorOf(*this);
    // Tested before Take, so that a missing element does not use up the change.
    if (!selector) return;
    const int v = selector->Stand();
    if (!Written.Take(v)) return;
    if (OutputCount > 4) SetOutputText(4, QString(HexDigitChar(v & 15)));
    // Bit 3 goes to output 0. For 10, binary 1010, the loop writes D0 = 0, D1 = 1, D2 = 0 and D3 =
    // 1.
    for (int k = 0; k < 4; ++k) SetOutputBit(3 - k, (v >> k) & 1);
}

void TBTHexInput::Paint(QPainter& canvas) {
    const THexInput* selector = SelectorOf(*this);
    // Before the standard box: its state display then finds the digit drawn, not changed.
    if (selector && StateDisplay) ShownChar = selector->LastPainted();
    TGrundBT::Paint(canvas);
    const QPoint c = OperatorSymbolCentre(*this);
    const int xc = c.x(), yc = c.y();
    canvas.save();
    DrawHexSymbol(canvas, *this, yc - 55, yc + 7, yc - 55, yc - 87, selector ? selector->LastPainted() : QChar());
    canvas.setPen(Qt::NoPen);
    canvas.setBrush(QColor(0, 0, 128));
    canvas.drawRect(QRect(QPoint(xc - 26, yc + 10), QPoint(xc - 2, yc + 30)));
    canvas.setBrush(QColor(128, 0, 0));
    canvas.drawRect(QRect(QPoint(xc + 2, yc + 10), QPoint(xc + 26, yc + 30)));
    canvas.restore();
}

void TBTHexInput::ShowState(QPainter& canvas) {
    // Compares digits as painted, not values: a new selection reaches the sheet only after the
    // panel element has painted it.
    if (const THexInput* s = SelectorOf(*this); s && s->LastPainted() != ShownChar) Paint(canvas);
    TGrundBT::ShowState(canvas);
}

TBTHexDisplay::TBTHexDisplay() {
    SetInputCount(4);
    SetOutputCount(0);
    FrontClassName = "THexDisplay";
    DesignatorPrefix = "HD";
    HelpContext = 18040;
}

void TBTHexDisplay::AfterConstruction() {
    NameInputs();
    TBTFront::AfterConstruction();
}

void TBTHexDisplay::NameInputs() {
    NamePins(Inputs, {"E0", "E1", "E2", "E3"});
}

QString TBTHexDisplay::GetDefaultCaption() const {
    return tr3("HEX-Display", "HEX display", "Afficheur HEX");
}

void TBTHexDisplay::SimStart() {
    if (THexDisplay* d = HexDisplayOf(*this)) d->SetStand(0);
}

void TBTHexDisplay::Calculate() {
    THexDisplay* d = HexDisplayOf(*this);
    if (!d) return;
    int v = 0;
    // Input k has the weight 1 << k: E1 and E3 high give 2 + 8 = 10, shown as "A".
    for (int k = 0; k < 4; ++k)
        if (GetInputBit(k)) v |= 1 << k;
    // SetStand asks for a repaint, so an unchanged value is not passed on.
    if (v != d->Stand()) d->SetStand(v);
}

void TBTHexDisplay::Paint(QPainter& canvas) {
    const THexDisplay* d = HexDisplayOf(*this);
    // Before the standard box: its state display then finds the digit drawn, not changed.
    if (d && StateDisplay) ShownChar = d->LastPainted();
    TGrundBT::Paint(canvas);
    const QPoint c = OperatorSymbolCentre(*this);
    const int yc = c.y();
    canvas.save();
    DrawHexSymbol(canvas, *this, yc - 62, yc, yc - 62, yc + 5, d ? d->LastPainted() : QChar());
    canvas.restore();
}

void TBTHexDisplay::ShowState(QPainter& canvas) {
    if (const THexDisplay* d = HexDisplayOf(*this); d && d->LastPainted() != ShownChar) Paint(canvas);
    TGrundBT::ShowState(canvas);
}

// ---------------------------------------------------------------- registration

void registerHexClasses(ElementRegistry& registry) {
    // Pairs each element class with the component that owns it; the component constructors carry
    // the same element names in FrontClassName.
    registry.Register(
        ElementKind::Of<THexInput>(QStringLiteral("THexInput")).OwnedBy<TBTHexInput>(QStringLiteral("TBTHexInput")));
    registry.Register(ElementKind::Of<THexDisplay>(QStringLiteral("THexDisplay"))
                          .OwnedBy<TBTHexDisplay>(QStringLiteral("TBTHexDisplay")));
}
