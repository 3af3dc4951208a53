/*
 * Turns operator input from mouse, wheel, keys and hotkeys into one on/off state of a panel
 * element, and lets circuit components read that state. Every change of state goes through
 * SetEingeschaltet, which carries it to the gradient button and the lamp before repainting. Colour
 * set, type, rotation and look decide which pictures are loaded and whether the element may be
 * resized. The components poll the element through ElementOn in their Calculate, while their
 * symbol keeps the last drawn state in ShownState. A push-button component puts its element in
 * push-button mode when the two are bound.
 */
#include "frontpanel/Switches.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "core/model/SymbolFonts.h"
#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/BitmapRotation.h"
#include "frontpanel/ElementRegistry.h"
#include "frontpanel/GradientButton.h"
#include "frontpanel/Hotkey.h"
#include "frontpanel/SwitchDialog.h"
#include "frontpanel/SwitchPictures.h"
#include "platform/IniFile.h"

namespace {

// Records before this version end after the default state; before the next one they carry no
// look, rotation, user pictures or lamp.
constexpr int kVersionButton = 2;
constexpr int kVersionLooks = 3;

constexpr int kHotkeyCount = 10;

// The keys a switch takes while it has the focus (virtual-key codes).
constexpr uint16_t vkSpace = 32, vkPageUp = 33, vkPageDown = 34, vkEnd = 35, vkHome = 36;

// Hotkey actions of the switch mode; the push-button mode knows only "= PSH" (1).
enum { actNone = 0, actToggle = 1, actOn = 2, actOff = 3, actReset = 4 };

const QString kStatusKey = QStringLiteral("Status");

constexpr TColor kSymbolSelected = 0x0000FF;
constexpr int kContactRadius = 6;

// Depends on Wippe1 to Wippe4 being consecutive in TSchalterTyp. The enum values are also written
// to the record as bytes, so neither their order nor their numbers can change without affecting
// stored panels.
bool IsStretchedType(TSchalterTyp typ) {
    return typ >= Wippe1 && typ <= Wippe4;
}

}  // namespace

// ---------------------------------------------------------------- pictures

QImage SwitchBitmap::Shown() const {
    // A null image has no pixel (0, 0) to take the key from, so it is returned as it is, like a
    // picture without transparency.
    if (!Transparent || Image.isNull()) return Image;
    QImage shown = Image.convertToFormat(QImage::Format_ARGB32);
    // Alpha is forced to opaque on both sides of the comparison, so only the colour counts, and it
    // must match exactly. With 0xFFC0C0C0 in the corner, each pixel of 0xFFC0C0C0 becomes 0 (fully
    // transparent), while 0xFFC0C0C1 stays. The work is done on a converted copy; Image keeps its
    // pixels.
    const QRgb key = shown.pixel(0, 0) | 0xFF000000;
    for (int y = 0; y < shown.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(shown.scanLine(y));
        for (int x = 0; x < shown.width(); ++x)
            if ((line[x] | 0xFF000000) == key) line[x] = 0;
    }
    return shown;
}

// ---------------------------------------------------------------- element

TSchalter::TSchalter(QWidget* owner) : TFP_Element(owner) {
    // Runs before button_ exists, which is why LoadPictures tests that pointer. It comes first
    // because the size set below is taken from the picture it loads.
    SetTyp(Kippschalter2);
    BackgroundFollowsPanel = true;
    BorderWidth = 3;
    // SetTyp has already sized the element, but with the frame as it was before BorderWidth was
    // set, so the size is worked out once more.
    const int fw = FrameWidth();
    resize(OnPicture.Image.width() + 2 * fw, OnPicture.Image.height() + 2 * fw);

    button_ = new TGradBtn(this);
    button_->setGeometry(InnerRect());
    button_->SetBeginColor(0xC0C0C0);
    button_->SetEndColor(0x808080);
    button_->SetGradientStyle(gsHorizontal);
    button_->SwapColors = false;
    button_->ShowFocus = false;
    button_->BisteKnopf = true;
    button_->SetCaption(QStringLiteral("Click"));
    // The element takes the focus, not its button.
    button_->setFocusPolicy(Qt::NoFocus);
    // The button covers the inner area and gets the mouse events there, so it hands them on to the
    // same handlers the element uses for its own. Only the left button is passed on.
    button_->OnDblClick = [this] { ElementDblClick(); };
    button_->OnMouseDown = [this](Qt::MouseButton b, Qt::KeyboardModifiers, QPoint) {
        if (b == Qt::LeftButton) MouseDown(b);
    };
    button_->OnMouseUp = [this](Qt::MouseButton b, Qt::KeyboardModifiers, QPoint) {
        if (b == Qt::LeftButton) MouseUp(b);
    };
    button_->hide();
    ApplyLook();

    setCursor(Qt::PointingHandCursor);
    Hint = tr3("Schalter", "Switch", "Interrupteur");
    // The handlers receive only the action index, which is a position in the HotkeyActions list
    // filled by SetTaster below.
    CreateHotkeys(
        kHotkeyCount, [this](THotkey& h) { HotkeyPress(h.ActionIndex); },
        [this](THotkey& h) { HotkeyRelease(h.ActionIndex); });
    SetTaster(false);
}

// The grab is given back while the holder still exists: it is this element or its child button,
// and Qt deletes children only later, in the base class destructor.
TSchalter::~TSchalter() {
    if (grabbed_) grabbed_->releaseMouse();
}

// An element smaller than its frame gets an empty rectangle instead of a negative size: width 4
// with a frame of 3 would give -2 and yields 0.
QRect TSchalter::InnerRect() const {
    const int fw = FrameWidth();
    return QRect(fw, fw, std::max(0, width() - 2 * fw), std::max(0, height() - 2 * fw));
}

// The single way to change the state. It needs button_ to exist, and it does nothing when the
// state is already the wanted one, so repeated wheel steps or "on" keys cost no repaint.
void TSchalter::SetEingeschaltet(bool on) {
    if (on == state_) return;
    state_ = on;
    button_->SetPressed(on);
    // The lamp is painted with the element, so it takes the state before the repaint.
    Lamp.LedOn = on;
    Lamp.OuterBorderStyle = on ? iablsDown : iablsUp;
    repaint();
    if (button_->isVisible()) button_->repaint();
}

void TSchalter::SetFarbe(TFarbe farbe) {
    farbe_ = farbe;
    LoadPictures();
}

void TSchalter::SetTyp(TSchalterTyp typ) {
    typ_ = typ;
    LoadPictures();
}

void TSchalter::SetTaster(bool on) {
    taster_ = on;
    // Push-button mode brings its own hint and picture type. Switching the mode off changes just
    // the flag and the hotkey list; hint and type stay as they are.
    if (on) {
        Hint = tr3("Taster", "Push button", "Bouton-poussoir");
        SetTyp(Druckschalter);
    }
    FillHotkeyActions();
}

// The position in the list is the action number, so the order must match the act constants: "=
// TOG" is 1, "= ON" 2, "= OFF" 3, "= RST" 4. In push-button mode "= PSH" takes position 1, which
// is why the handlers treat actToggle as "pushed" there.
void TSchalter::FillHotkeyActions() {
    // The push-button list's "nothing" ends with a blank, which tells the two lists apart.
    HotkeyActions = std::make_unique<QStringList>(
        taster_ ? QStringList{QStringLiteral(" --- "), QStringLiteral("= PSH")}
                : QStringList{QStringLiteral(" ---"), QStringLiteral("= TOG"), QStringLiteral("= ON"),
                              QStringLiteral("= OFF"), QStringLiteral("= RST")});
}

void TSchalter::LoadPictures() {
    // Both pictures are replaced by fresh, unturned ones, so Rotation is applied from the start
    // each time and turns never add up.
    OffPicture.Image = switchPicture(farbe_, typ_, false);
    OnPicture.Image = switchPicture(farbe_, typ_, true);
    for (SwitchBitmap* b : {&OffPicture, &OnPicture}) {
        switch (Rotation) {
            case 1:
                RotateBitmapRight(b->Image);
                break;
            case 2:
                RotateBitmap180(b->Image);
                break;
            case 3:
                RotateBitmapLeft(b->Image);
                break;
            default:
                break;
        }
        b->SetTransparent(SwitchPictureKeyed(typ_));
    }
    // Must follow the turning, because a quarter turn exchanges the sides: a 40 by 60 picture
    // needs a 60 by 40 inner area. The size is taken from the on picture; resizable looks and
    // types keep the size they have.
    if (!(GetBisteHSkalierbar() && GetBisteVSkalierbar())) {
        const int fw = FrameWidth();
        resize(OnPicture.Image.width() + 2 * fw, OnPicture.Image.height() + 2 * fw);
    }
    // A hidden element gets its resize event only when shown: the button follows at once.
    if (button_) button_->setGeometry(InnerRect());
    update();
}

// Carries the public fields Look and ButtonFont over to the button. Assigning them has no effect
// on the button by itself, so this has to be called after a change.
void TSchalter::ApplyLook() {
    button_->setFont(ButtonFont.ToQFont());
    button_->FontColor = ButtonFont.Color;
    button_->setGeometry(InnerRect());
    button_->setVisible(Look == lookButton);
    update();
}

void TSchalter::resizeEvent(QResizeEvent* event) {
    TFP_Element::resizeEvent(event);
    if (button_) button_->setGeometry(InnerRect());
}

// Button, user pictures and lamp fill whatever area they are given. A built-in picture has its
// natural size, except for the four types that are stretched.
bool TSchalter::GetBisteHSkalierbar() const {
    return Look != lookPicture || IsStretchedType(typ_);
}

bool TSchalter::GetBisteVSkalierbar() const {
    return GetBisteHSkalierbar();
}

void TSchalter::SetBisteTransparent(bool on) {
    TFP_Element::SetBisteTransparent(on);
    if (Look != lookPicture && Look != lookUserPicture) return;
    // In the look with built-in pictures the flag is set whatever `on` says; with user pictures it
    // follows `on`. The button and lamp looks have returned before this point.
    for (SwitchBitmap* b : {&OnPicture, &OffPicture})
        if (!b->IsEmpty()) b->SetTransparent(on || Look == lookPicture);
    update();
}

void TSchalter::Reset() {
    SetEingeschaltet(DefaultState);
}

void TSchalter::Paint(QPainter& p) {
    const QRect inner = InnerRect();
    // The base class paints first and the focus mark comes last, so the look lies over the base
    // painting and the mark over the look.
    TFP_Element::Paint(p);
    switch (Look) {
        case lookPicture: {
            const QImage shown = (state_ ? OnPicture : OffPicture).Shown();
            if (GetBisteHSkalierbar() || GetBisteVSkalierbar())
                p.drawImage(inner, shown);
            else
                p.drawImage(QPoint(FrameWidth(), FrameWidth()), shown);
            break;
        }
        case lookButton:
            // The button covers the inner area and paints itself.
            break;
        case lookUserPicture: {
            const SwitchBitmap& b = state_ ? OnPicture : OffPicture;
            if (!b.IsEmpty()) p.drawImage(inner, b.Shown());
            break;
        }
        case lookLamp:
            // What lies under a transparent element shows through by itself, so the lamp
            // needs no picture of it.
            DrawPlasticLamp(p, inner, Lamp);
            break;
    }
    if (hasFocus()) DrawFocusMark(p);
}

// ---- operator input ----

void TSchalter::Hold() {
    // The visible button has to be the holder in the button look, since its mouse-up handler then
    // leads back to MouseUp and LetGo. The grab is taken only if no widget has the pointer, and
    // grabbed_ remembers who must release it.
    QWidget* holder = button_->isVisible() ? static_cast<QWidget*>(button_) : this;
    // A mouse press holds the pointer by itself until the release; a key needs an explicit grab.
    if (!grabbed_ && QWidget::mouseGrabber() == nullptr) {
        holder->grabMouse();
        grabbed_ = holder;
    }
    SetEingeschaltet(true);
}

// Ends a push made by mouse or by key. After a mouse press grabbed_ is null, because only Hold
// sets it, and then just the state changes.
void TSchalter::LetGo() {
    SetEingeschaltet(false);
    if (grabbed_) {
        grabbed_->releaseMouse();
        grabbed_ = nullptr;
    }
}

void TSchalter::focusOutEvent(QFocusEvent* event) {
    // A key that held the pointer will not come back to this element: never keep the pointer.
    if (grabbed_) {
        grabbed_->releaseMouse();
        grabbed_ = nullptr;
    }
    TFP_Element::focusOutEvent(event);
}

void TSchalter::MouseDown(Qt::MouseButton button) {
    if (userEdit()) return;
    // Focus is taken before the button test, so a right click on the element also gives it the
    // focus and with it the keys.
    if (isEnabled() && isVisible()) setFocus(Qt::MouseFocusReason);
    if (button != Qt::LeftButton) return;
    if (taster_)
        SetEingeschaltet(true);
    else
        SetEingeschaltet(!state_);
}

// A latching switch has already changed on the press, so its release does nothing; only a push
// button goes off here.
void TSchalter::MouseUp(Qt::MouseButton button) {
    if (userEdit() || button != Qt::LeftButton || !taster_) return;
    LetGo();
}

void TSchalter::mousePressEvent(QMouseEvent* event) {
    MouseDown(event->button());
    QWidget::mousePressEvent(event);
}

void TSchalter::mouseReleaseEvent(QMouseEvent* event) {
    MouseUp(event->button());
    QWidget::mouseReleaseEvent(event);
}

void TSchalter::wheelEvent(QWheelEvent* event) {
    // Accepted before the mode is tested, so the wheel event does not travel on to a parent widget
    // even when the switch ignores it.
    event->accept();
    if (userEdit() || taster_) return;
    // Turning up switches on and turning down switches off, whatever the state was. A purely
    // horizontal movement has a y delta of 0 and changes nothing.
    const int delta = event->angleDelta().y();
    if (delta > 0) SetEingeschaltet(true);
    if (delta < 0) SetEingeschaltet(false);
}

void TSchalter::keyPressEvent(QKeyEvent* event) {
    PanelKey key;
    // Held keys repeat; a switch acts on the first press only.
    if (userEdit() || !PanelKeyFromEvent(*event, key)) return TFP_Element::keyPressEvent(event);
    // In push-button mode all five keys mean the same, on while held. For a latching switch Space
    // toggles, Page Up and End switch on, Page Down and Home switch off.
    switch (key.Key) {
        case vkSpace:
            taster_ ? Hold() : SetEingeschaltet(!state_);
            break;
        case vkPageUp:
        case vkEnd:
            taster_ ? Hold() : SetEingeschaltet(true);
            break;
        case vkPageDown:
        case vkHome:
            taster_ ? Hold() : SetEingeschaltet(false);
            break;
        default:
            return TFP_Element::keyPressEvent(event);
    }
    event->accept();
}

void TSchalter::keyReleaseEvent(QKeyEvent* event) {
    PanelKey key;
    if (userEdit() || !PanelKeyFromEvent(*event, key)) return TFP_Element::keyReleaseEvent(event);
    // The range test relies on the codes 33 to 36 being consecutive. Releasing any of the five
    // keys ends the push, not just the one that began it.
    const bool ours = key.Key == vkSpace || (key.Key >= vkPageUp && key.Key <= vkHome);
    if (!ours) return TFP_Element::keyReleaseEvent(event);
    if (taster_) LetGo();
    event->accept();
}

// Unlike a key press on the focused element, a hotkey does not grab the pointer, so a push started
// here ends in HotkeyRelease without LetGo.
void TSchalter::HotkeyPress(int action) {
    switch (action) {
        case actToggle:
            taster_ ? SetEingeschaltet(true) : SetEingeschaltet(!state_);
            break;
        case actOn:
            SetEingeschaltet(true);
            break;
        case actOff:
            SetEingeschaltet(false);
            break;
        case actReset:
            Reset();
            break;
        default:
            break;
    }
}

void TSchalter::HotkeyRelease(int action) {
    if (action == actToggle && taster_) SetEingeschaltet(false);
}

// ---- record ----

void TSchalter::SaveToStream(ValueWriter& w) {
    // LoadFromStream reads these fields in the same order and with the same widths, so a change
    // here needs a matching one there, under a new version.
    TFP_Element::SaveToStream(w);
    w.WriteRawUInt8(farbe_);
    w.WriteRawUInt8(typ_);
    w.WriteBoolean(DefaultState);

    // The form version 2 records have for the look: button or not. The complete look follows
    // further down as a 16-bit number and replaces it on loading.
    w.WriteBoolean(Look == lookButton);
    w.WriteString(button_->Caption());
    // The colours in the order they have while the switch is off: on exchanges them.
    w.WriteRawInt32(int32_t(state_ ? button_->EndColor() : button_->BeginColor()));
    w.WriteRawInt32(int32_t(state_ ? button_->BeginColor() : button_->EndColor()));
    w.WriteRawUInt8(uint8_t(button_->GradientStyle()));
    w.WriteRawUInt8(uint8_t(button_->TextStyle()));
    w.WriteInteger(width());
    w.WriteInteger(height());
    WriteRawFont(w, ButtonFont);

    w.WriteRawInt16(int16_t(Look));
    w.WriteRawUInt8(Rotation);
    // The tail depends on the look just written: two pictures, four lamp values, or nothing for
    // the other two looks. The on picture comes before the off picture.
    if (Look == lookUserPicture) {
        w.WriteBitmapFile(OnPicture.Image);
        w.WriteBitmapFile(OffPicture.Image);
    } else if (Look == lookLamp) {
        w.WriteRawInt32(int32_t(Lamp.LedPlasticColor));
        w.WriteRawUInt8(Lamp.LedClass);
        w.WriteInteger(Lamp.Angle);
        w.WriteInteger(Lamp.OuterBorderDepth);
    }
}

void TSchalter::LoadFromStream(ValueReader& r, int version) {
    TFP_Element::LoadFromStream(r, version);
    const uint8_t farbe = r.ReadRawUInt8();
    const uint8_t typ = r.ReadRawUInt8();
    // The bytes are checked before they are turned into enum values and used to select a picture.
    if (farbe >= kSwitchColourSets || typ >= kSwitchTypes)
        r.Fail(QStringLiteral("Switch picture %1 of colour set %2 does not exist").arg(typ).arg(farbe));
    DefaultState = r.ReadBoolean();
    // Set directly rather than with SetFarbe, so that SetTyp loads the pictures just once with
    // both values in place.
    farbe_ = TFarbe(farbe);
    SetTyp(TSchalterTyp(typ));
    // Has to come before the button colours, whose assignment below depends on state_.
    SetEingeschaltet(DefaultState);

    if (version >= kVersionButton) {
        if (r.ReadBoolean()) Look = lookButton;
        button_->SetCaption(r.ReadString());
        const auto c1 = TColor(r.ReadRawInt32());
        const auto c2 = TColor(r.ReadRawInt32());
        // Undoes the ordering of SaveToStream. With 0xC0C0C0 and 0x808080 stored and the state on,
        // BeginColor becomes 0x808080 and EndColor 0xC0C0C0; saving then reads EndColor first and
        // writes the same pair again.
        button_->SetBeginColor(state_ ? c2 : c1);
        button_->SetEndColor(state_ ? c1 : c2);
        const uint8_t gradient = r.ReadRawUInt8();
        const uint8_t text = r.ReadRawUInt8();
        if (gradient > gsHorizCenter || text > tsInset)
            r.Fail(QStringLiteral("Switch button style %1/%2 out of range").arg(gradient).arg(text));
        button_->SetGradientStyle(TGradientStyle(gradient));
        button_->SetTextStyle(TTextStyle(text));
        const int w = r.ReadInteger();
        const int h = r.ReadInteger();
        resize(w, h);
        ReadRawFont(r, ButtonFont);
        // The highlight and shadow colours of the caption are not stored; they are derived from
        // the two gradient colours just set.
        button_->SetTxtHiliteClr(button_->BeginColor());
        button_->SetTxtShadowClr(button_->EndColor());
    }

    if (version >= kVersionLooks) {
        const int16_t look = r.ReadRawInt16();
        // Tested as a 16-bit number before the cast to the 8-bit enum, where 256, for example,
        // would turn into 0 and pass as lookPicture.
        if (look < lookPicture || look > lookLamp)
            r.Fail(QStringLiteral("Switch look %1 out of range").arg(look));
        Look = TSwitchLook(look);
        Rotation = r.ReadRawUInt8();
        // Look and Rotation must be known here: they decide whether the stored size is kept or the
        // turned picture's size is taken. User pictures are read afterwards, since this call fills
        // both picture fields.
        LoadPictures();
        if (Look == lookUserPicture) {
            OnPicture.Image = r.ReadBitmapFile();
            OffPicture.Image = r.ReadBitmapFile();
            // The base record was read before the look and the pictures, and LoadPictures has set
            // the flags for built-in pictures, so the element's transparency is applied again to
            // the user's own.
            SetBisteTransparent(GetBisteTransparent());
        } else if (Look == lookLamp) {
            Lamp.LedPlasticColor = TColor(r.ReadRawInt32());
            const uint8_t shape = r.ReadRawUInt8();
            if (shape > ialcTrapezium) r.Fail(QStringLiteral("Lamp shape %1 out of range").arg(shape));
            Lamp.LedClass = TIALedClass(shape);
            Lamp.Angle = r.ReadInteger();
            Lamp.OuterBorderDepth = r.ReadInteger();
        }
    }
    ApplyLook();
    // Once off and on again (or the other way): the button and the lamp follow the state.
    const bool s = state_;
    // A single call with the present state would return at once without touching button or lamp,
    // so the state is flipped and flipped back.
    SetEingeschaltet(!s);
    SetEingeschaltet(s);
    update();
}

// ---- dialogs and state ----

int TSchalter::ShowProperties() {
    TSchalterDlg dlg;
    dlg.LoadFrom(*this);
    const int result = dlg.ShowModal();
    if (result == mrOk) dlg.StoreTo(*this);
    update();
    return result;
}

void TSchalter::ShowFrameDialog() {
    TFP_Element::ShowFrameDialog();
    // The size follows the new frame width.
    LoadPictures();
    ApplyLook();
}

void TSchalter::SaveState(IniFile& ini, const QString& prefix) {
    // A push button has no lasting state, so nothing is stored for it, and LoadState reports
    // success without looking for an entry.
    if (taster_) return;
    ini.WriteBool(prefix + QLatin1Char('.') + ElementName, kStatusKey, state_);
}

bool TSchalter::LoadState(IniFile& ini, const QString& prefix, bool testOnly) {
    if (taster_) return true;
    const QString section = prefix + QLatin1Char('.') + ElementName;
    // Only asks whether a stored state is there and leaves the element alone.
    if (testOnly) return ini.ValueExists(section, kStatusKey);
    // A missing entry gives the default state. The section is built as in SaveState: prefix "A"
    // and element name "S1" give "A.S1".
    SetEingeschaltet(ini.ReadBool(section, kStatusKey, DefaultState));
    return true;
}

// ---------------------------------------------------------------- components

TBTSwitchBase::TBTSwitchBase(int inputs, int outputs) {
    SetInputCount(inputs);
    SetOutputCount(outputs);
    FrontClassName = "TSchalter";
}

void TBTSwitchBase::AfterConstruction() {
    // Done here and not in the constructor, where a virtual call would not reach the classes
    // derived from this one.
    NameInputs();
    NameOutputs();
    TBTFront::AfterConstruction();
}

// Latching kinds leave the element as it is. For the push-button kinds this also gives the element
// its push-button picture and hotkey list.
void TBTSwitchBase::BindFrontElement(TFP_Element& element) {
    if (!pushButton_) return;
    if (auto* s = qobject_cast<TSchalter*>(&element)) s->SetTaster(true);
}

// The cast yields null for a missing element as well as for one of another class, and both read as
// off.
bool TBTSwitchBase::ElementOn() const {
    const auto* element = qobject_cast<const TSchalter*>(FrontElement);
    return element && element->Eingeschaltet();
}

QColor TBTSwitchBase::PenColour() const {
    return ToQColor(Selected ? kSymbolSelected : TColor(Colour));
}

void TBTSwitchBase::Paint(QPainter& canvas) {
    // With the state display on the symbol shows the element's state; taken before the
    // standard box, whose state display then finds it drawn, not changed.
    if (StateDisplay) ShownState = ElementOn();
    TGrundBT::Paint(canvas);
    canvas.save();
    canvas.setPen(symbol::SymbolPen(PenColour(), 2));
    canvas.setBrush(Qt::white);
    DrawSymbol(canvas);
    canvas.restore();
}

void TBTSwitchBase::ShowState(QPainter& canvas) {
    const bool on = ElementOn();
    // The symbol is redrawn only when the state differs from the one it shows, so steps without a
    // change cost no full painting.
    if (on != ShownState) {
        ShownState = on;
        Paint(canvas);
    }
    TGrundBT::ShowState(canvas);
}

void TBTSwitchBase::DrawCap(QPainter& canvas, int halfWidth, int height, int plungerEnd) const {
    const int xc = (BodyRect.left() + BodyRect.right()) / 2;
    const int yc = (BodyRect.top() + BodyRect.bottom()) / 2;
    // `height` counts upwards from the middle of the body: with the middle at y 40 and a height of
    // 30 the bar lies at 10 and its legs end at 16.
    const int top = yc - height;
    canvas.drawLine(xc - halfWidth, top, xc + halfWidth, top);
    canvas.drawLine(xc - halfWidth, top, xc - halfWidth, top + 6);
    canvas.drawLine(xc + halfWidth, top, xc + halfWidth, top + 6);
    // The plunger is drawn with a thin line; afterwards the pen goes back to width 2, which Paint
    // had set for the symbol.
    canvas.setPen(symbol::SymbolPen(PenColour(), 1));
    canvas.drawLine(xc, top, xc, plungerEnd);
    canvas.setPen(symbol::SymbolPen(PenColour(), 2));
}

namespace {

// A point `depth` units inside the body from its left (`fromLeft`) or right edge.
int Inside(const QRect& body, bool fromLeft, int depth) {
    // Measuring from either edge lets one drawing routine serve normal and mirrored symbols. In a
    // body from 10 to 90 a depth of 15 is x 25 from the left and x 75 from the right.
    return fromLeft ? body.left() + depth : body.right() - depth;
}

void Contact(QPainter& canvas, int x, int y) {
    canvas.drawEllipse(QPoint(x, y), kContactRadius, kContactRadius);
}

// A lead from `from` to `to` units inside the body at height y, with its contact at the inner end.
void Lead(QPainter& canvas, const QRect& body, bool fromLeft, int from, int to, int y) {
    canvas.drawLine(Inside(body, fromLeft, from), y, Inside(body, fromLeft, to), y);
    Contact(canvas, Inside(body, fromLeft, to), y);
}

}  // namespace

// ---- logic kinds ----

TBTSchalter::TBTSchalter() : TBTSwitchBase(0, 1) {
    DesignatorPrefix = tr3("S", "SW", "IN");
    HelpContext = 18100;
}

TBTTaster::TBTTaster() {
    DesignatorPrefix = tr3("T", "PB", "BP");
    HelpContext = 18105;
    pushButton_ = true;
}

QString TBTSchalter::GetDefaultCaption() const {
    return tr3("Schalter\rlogisch ein/aus", "Switch", "Interrupteur");
}

QString TBTTaster::GetDefaultCaption() const {
    return tr3("Taster\rlogisch ein/aus", "Push button", "Boutton-poussoir");
}

void TBTSchalter::NameOutputs() {
    NamePins(Outputs, {""});
}

void TBTSchalter::Calculate() {
    const bool s = ElementOn();
    // The output is written only on a change. This relies on SimStart having brought LastState and
    // the output into line with the element.
    if (s == LastState) return;
    SetOutputBit(0, s);
    LastState = s;
}

// Writes the output unconditionally, so a switch that is already on at the start is passed on
// although no change follows.
void TBTSchalter::SimStart() {
    LastState = ElementOn();
    SetOutputBit(0, LastState);
}

void TBTSchalter::DrawSymbol(QPainter& canvas) const {
    // The output contact sits at the output's height, the input contact in the middle.
    const bool outLeft = Mirrored;
    const int y0 = Outputs[0].Y;
    const int yc = (BodyRect.top() + BodyRect.bottom()) / 2;
    canvas.drawLine(Inside(BodyRect, outLeft, 15), y0, Inside(BodyRect, outLeft, 30), y0);
    canvas.drawLine(Inside(BodyRect, !outLeft, 15), yc, Inside(BodyRect, !outLeft, 30), yc);
    // The blade ends on the input contact when on and 18 units above it when off.
    const int lift = ShownState ? 0 : 18;
    canvas.drawLine(Inside(BodyRect, outLeft, 30), y0, Inside(BodyRect, !outLeft, 30), yc - lift);
    // The contacts come after the lines because Paint has set a white brush: the filled circles
    // cover the line ends inside them.
    Contact(canvas, Inside(BodyRect, outLeft, 30), y0);
    Contact(canvas, Inside(BodyRect, !outLeft, 30), yc);
    // The plunger meets the middle of the blade. With both contacts at the same height the open
    // blade rises from 0 to 18, so its middle is 9 above y0.
    if (pushButton_) DrawCap(canvas, 10, 30, ShownState ? y0 : y0 - 9);
}

// ---- two inputs ----

TBTAnalogSchalter::TBTAnalogSchalter() : TBTSwitchBase(2, 1) {
    DesignatorPrefix = tr3("SB", "SWB", "CM");
    HelpContext = 18165;
}

TBTAnalogTaster::TBTAnalogTaster() {
    DesignatorPrefix = tr3("TB", "PBB", "BP");
    pushButton_ = true;
}

QString TBTAnalogSchalter::GetDefaultCaption() const {
    return tr3("Schalter\r2 Eingänge", "Switch\r2 inputs", "Commutateur\r2 Entrées");
}

QString TBTAnalogTaster::GetDefaultCaption() const {
    return tr3("Taster\r2 Eingänge", "Push button\r2 inputs", "Bouton-poussoir\r2 Entrées");
}

void TBTAnalogSchalter::NameInputs() {
    NamePins(Inputs, {"E0", "E1"});
}

void TBTAnalogSchalter::NameOutputs() {
    NamePins(Outputs, {""});
}

void TBTAnalogSchalter::Calculate() {
    // The index follows the order in NameInputs: input 0 is "E0", input 1 is "E1".
    SetOutputValue(0, GetInputValue(ElementOn() ? 1 : 0));
}

void TBTAnalogSchalter::DrawSymbol(QPainter& canvas) const {
    const bool outLeft = Mirrored;
    const int y0 = Outputs[0].Y;
    // The blade points at the contact of the input that is passed on.
    const int offset = ShownState == Mirrored ? -14 : 14;
    Lead(canvas, BodyRect, outLeft, 0, 20, y0);
    for (const TBauteilPin& in : Inputs) Lead(canvas, BodyRect, !outLeft, 0, 20, in.Y);
    // The blade ends 14 units above or below the output's height. Not mirrored, off gives -14 (up)
    // and on gives 14 (down); mirrored, the two are exchanged.
    canvas.drawLine(Inside(BodyRect, outLeft, 20), y0, Inside(BodyRect, !outLeft, 20), y0 + offset);
    Contact(canvas, Inside(BodyRect, outLeft, 20), y0);
    if (pushButton_) DrawCap(canvas, 15, 40, y0 + offset / 2);
}

// ---- two outputs ----

TBTAnalogSchalter2::TBTAnalogSchalter2() : TBTSwitchBase(1, 2) {
    DesignatorPrefix = tr3("SA", "SWA", "INA");
    HelpContext = 18170;
}

TBTAnalogTaster2::TBTAnalogTaster2() {
    DesignatorPrefix = tr3("TA", "PBA", "PBA");
    pushButton_ = true;
}

QString TBTAnalogSchalter2::GetDefaultCaption() const {
    return tr3("Schalter\r2 Ausgänge", "Switch\r2 outputs", "Interrupteur\r2 Sorties");
}

QString TBTAnalogTaster2::GetDefaultCaption() const {
    return tr3("Taster\r2 Ausgänge", "Push button\r2 outputs", "Bouton-poussoir\r2 Sorties");
}

void TBTAnalogSchalter2::NameInputs() {
    NamePins(Inputs, {""});
}

void TBTAnalogSchalter2::NameOutputs() {
    NamePins(Outputs, {"A1", "A0"});
}

void TBTAnalogSchalter2::Calculate() {
    const Extended v = GetInputValue(0);
    const bool s = ElementOn();
    // Both outputs are written in every step, so the one no longer selected falls to 0. An input
    // of 3 gives 3 and 0 while on, 0 and 3 while off.
    SetOutputValue(0, s ? v : 0.0L);
    SetOutputValue(1, s ? 0.0L : v);
}

void TBTAnalogSchalter2::DrawSymbol(QPainter& canvas) const {
    const bool inLeft = !Mirrored;
    const int yi = Inputs[0].Y;
    // Not mirrored, the blade goes up by 14 when off and down by 14 when on; mirroring reverses
    // this. The plunger below uses half the offset and so ends at the middle of the blade.
    const int offset = ShownState == Mirrored ? -14 : 14;
    Lead(canvas, BodyRect, inLeft, 0, 20, yi);
    for (const TBauteilPin& out : Outputs) Lead(canvas, BodyRect, !inLeft, 0, 20, out.Y);
    canvas.drawLine(Inside(BodyRect, inLeft, 20), yi, Inside(BodyRect, !inLeft, 20), yi + offset);
    Contact(canvas, Inside(BodyRect, inLeft, 20), yi);
    if (pushButton_) DrawCap(canvas, 15, 40, yi + offset / 2);
}

// ---------------------------------------------------------------- registration

void registerSwitchClasses(ElementRegistry& registry) {
    // One element class serves all six components. The strings repeat the FrontClassName set in
    // TBTSwitchBase and the ClassName() of each component, so a renaming has to cover both places.
    registry.Register(ElementKind::Of<TSchalter>(QStringLiteral("TSchalter"))
                          .OwnedBy<TBTSchalter>(QStringLiteral("TBTSchalter"))
                          .OwnedBy<TBTTaster>(QStringLiteral("TBTTaster"))
                          .OwnedBy<TBTAnalogSchalter>(QStringLiteral("TBTAnalogSchalter"))
                          .OwnedBy<TBTAnalogTaster>(QStringLiteral("TBTAnalogTaster"))
                          .OwnedBy<TBTAnalogSchalter2>(QStringLiteral("TBTAnalogSchalter2"))
                          .OwnedBy<TBTAnalogTaster2>(QStringLiteral("TBTAnalogTaster2")));
}
