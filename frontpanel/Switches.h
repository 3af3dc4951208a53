#pragma once
// The operator's two-state control on the panel, a latching switch or a momentary push button,
// with its four looks (built-in switch pictures, gradient button, the user's own two pictures,
// plastic lamp), and the six sheet components that read its state in every step: the logic
// switch and push button, and the analogue selectors (two inputs) and routers (two outputs).
#include <QImage>
#include <QString>
#include <cstdint>

#include "core/model/GrundBT.h"
#include "frontpanel/Drawing.h"
#include "frontpanel/FP_Element.h"

class ElementRegistry;
class QKeyEvent;
class QWheelEvent;
class TGradBtn;

// The colour set of the built-in pictures.
enum TFarbe : uint8_t { schwarz, gruen, gelb, rot, blau };
// The picture type of the built-in pictures.
enum TSchalterTyp : uint8_t {
    Kippschalter,
    Druckschalter,
    Wippschalter,
    Drehschalter,
    Kippschalter2,
    Wippe1,
    Wippe2,
    Wippe3,
    Wippe4,
    Drehschalter2,
    Drucktaster
};

// How the element shows itself; stored as a 16-bit number.
enum TSwitchLook : uint8_t { lookPicture = 0, lookButton = 1, lookUserPicture = 2, lookLamp = 3 };

// A picture of the picture looks; when transparent, the pixels of the colour in its pixel (0, 0)
// are not drawn.
struct SwitchBitmap {
    QImage Image;
    bool Transparent = false;

    bool IsEmpty() const { return Image.isNull(); }
    // The transparent colour is always the one pixel (0, 0) has now, also after a turn.
    void SetTransparent(bool on) { Transparent = on; }
    // What painting shows: the picture with its transparent colour left out.
    QImage Shown() const;
};

class TSchalter : public TFP_Element {
    Q_OBJECT

public:
    explicit TSchalter(QWidget* owner = nullptr);
    ~TSchalter() override;

    bool Eingeschaltet() const { return state_; }
    void SetEingeschaltet(bool on);
    TFarbe Farbe() const { return farbe_; }
    void SetFarbe(TFarbe farbe);
    TSchalterTyp Typ() const { return typ_; }
    void SetTyp(TSchalterTyp typ);
    // Push-button mode: on only while held. Set by the push-button components when they are
    // paired with the element, never stored.
    bool Taster() const { return taster_; }
    void SetTaster(bool on);

    // The state taken at Reset, after loading and after the dialog.
    bool DefaultState = false;
    // Quarter turns clockwise applied to the built-in pictures (0 to 3).
    uint8_t Rotation = 0;
    TSwitchLook Look = lookPicture;
    // The pictures of looks 0 and 2.
    SwitchBitmap OnPicture, OffPicture;
    // The button look: a child over the inner area, shown only in look 1; its presses come to
    // the element.
    TGradBtn* Button() const { return button_; }
    // The button's caption font (its colour is the caption colour).
    ElementFont ButtonFont;
    // The lamp look (look 3); LedOn and the border style follow the state.
    PlasticLampLook Lamp;

    // Reloads the built-in pictures of colour set and type, turns them by Rotation and sets
    // their transparency; unless the element is resizable both ways it takes the picture's size.
    void LoadPictures();
    // Shows the gradient button exactly in the button look; also takes ButtonFont over.
    void ApplyLook();
    // The element's inner rectangle (the client area inside the frame).
    QRect InnerRect() const;

    // Action handlers of the hotkeys (action index of the hotkey).
    void HotkeyPress(int action);
    void HotkeyRelease(int action);

    void Paint(QPainter& p) override;
    void SaveToStream(ValueWriter& w) override;
    void LoadFromStream(ValueReader& r, int version) override;
    int ShowProperties() override;
    void ShowFrameDialog() override;
    void SetBisteTransparent(bool on) override;
    void Reset() override;
    bool GetBisteHSkalierbar() const override;
    bool GetBisteVSkalierbar() const override;
    void SaveState(IniFile& ini, const QString& prefix) override;
    bool LoadState(IniFile& ini, const QString& prefix, bool testOnly) override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void MouseDown(Qt::MouseButton button);
    void MouseUp(Qt::MouseButton button);
    // Push-button mode: holds the pointer (with the button, when it is shown) and switches on.
    void Hold();
    void LetGo();
    void FillHotkeyActions();

    bool state_ = false;
    TFarbe farbe_ = schwarz;
    TSchalterTyp typ_ = Kippschalter2;
    bool taster_ = false;
    TGradBtn* button_ = nullptr;
    // The pointer was taken by Hold and must be given back.
    QWidget* grabbed_ = nullptr;
};

// ---- components ----

// The shared part of the six switch components: the element they read, and the state the
// symbol last showed.
class TBTSwitchBase : public TBTFront {
public:
    TBTSwitchBase(int inputs, int outputs);
    // The pins get the names of the finished class.
    void AfterConstruction() override;
    void Paint(QPainter& canvas) override;
    void ShowState(QPainter& canvas) override;
    // The push-button kinds put their switch in push-button mode.
    void BindFrontElement(TFP_Element& element) override;

    // The element's state; off without an element.
    bool ElementOn() const;

    // The state the symbol shows.
    bool ShownState = false;

protected:
    // The switch drawn into the body after the standard box.
    virtual void DrawSymbol(QPainter& canvas) const = 0;
    // The push cap over the blade of the push-button kinds: the bar `halfWidth` to each side of
    // the centre, `height` above it, legs 6 down, the plunger down to `plungerEnd`.
    void DrawCap(QPainter& canvas, int halfWidth, int height, int plungerEnd) const;
    QColor PenColour() const;
    // Set by the push-button kinds: the symbol gets the push cap and the element works as a
    // push button.
    bool pushButton_ = false;
};

// Logic switch: its one output is 5 V while the element is on.
class TBTSchalter : public TBTSwitchBase {
public:
    TBTSchalter();
    const char* ClassName() const override { return "TBTSchalter"; }
    void Calculate() override;
    void SimStart() override;
    void NameInputs() override {}
    void NameOutputs() override;
    QString GetDefaultCaption() const override;

    // The state last written to the output.
    bool LastState = false;

protected:
    void DrawSymbol(QPainter& canvas) const override;
};

class TBTTaster : public TBTSchalter {
public:
    TBTTaster();
    const char* ClassName() const override { return "TBTTaster"; }
    QString GetDefaultCaption() const override;
};

// Selector: the output follows "E1" while the element is on, "E0" while it is off.
class TBTAnalogSchalter : public TBTSwitchBase {
public:
    TBTAnalogSchalter();
    const char* ClassName() const override { return "TBTAnalogSchalter"; }
    void Calculate() override;
    void NameInputs() override;
    void NameOutputs() override;
    QString GetDefaultCaption() const override;

protected:
    void DrawSymbol(QPainter& canvas) const override;
};

class TBTAnalogTaster : public TBTAnalogSchalter {
public:
    TBTAnalogTaster();
    const char* ClassName() const override { return "TBTAnalogTaster"; }
    QString GetDefaultCaption() const override;
};

// Router: the input goes to "A1" (output 0) while the element is on, to "A0" (output 1) while
// it is off; the other output is 0.
class TBTAnalogSchalter2 : public TBTSwitchBase {
public:
    TBTAnalogSchalter2();
    const char* ClassName() const override { return "TBTAnalogSchalter2"; }
    void Calculate() override;
    void NameInputs() override;
    void NameOutputs() override;
    QString GetDefaultCaption() const override;

protected:
    void DrawSymbol(QPainter& canvas) const override;
};

class TBTAnalogTaster2 : public TBTAnalogSchalter2 {
public:
    TBTAnalogTaster2();
    const char* ClassName() const override { return "TBTAnalogTaster2"; }
    QString GetDefaultCaption() const override;
};

// The switch kind with its six component classes.
void registerSwitchClasses(ElementRegistry& registry);
