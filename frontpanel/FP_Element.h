#pragma once
// The base of every operator, display and decor element of the front panel (and of the designer):
// the page it lives on, a frame of border and two bevels around an inner background whose colours
// may follow the panel colour, transparency, a fixed set of keyboard shortcuts, the base record,
// the run-time state hooks and the frame dialog. The designer, the panel window and the settings
// files reach elements only through the virtual operations below.
#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/services/Colors.h"
#include "platform/Extended.h"

class ElementKind;
class IniFile;
class PropertyPage;
class QPainter;
class TDesign;
class THotkey;
class ValueReader;
class ValueWriter;

// How a bevel is cut; stored as 0, 1, 2.
enum TBevelCut : uint8_t { bvNone = 0, bvLowered = 1, bvRaised = 2 };

class TFP_Element : public QWidget {
    Q_OBJECT

public:
    // Placed at NextElementPos, which then cascades (see the constructor's body).
    explicit TFP_Element(QWidget* owner = nullptr);
    ~TFP_Element() override;

    // The panel's own frame fields. `Color` is the frame colour.
    TColor Color = clBtnFace;
    TBevelCut BevelInner = bvNone;
    TBevelCut BevelOuter = bvNone;
    int BevelWidth = 1;
    int BorderWidth = 0;
    // The widest border or bevel the frame dialog offers and a record may carry: the frame
    // width (border plus two bevels) stays far from overflowing.
    static constexpr int kMaxFrameWidth = 32767;
    // The largest width or height an element takes. Every size an element gives itself (from
    // its record, a dialog or the editor) is held to 0..kMaxSize, so that no edge of it lies
    // beyond the coordinate range and no length computed from it overflows, whatever a file
    // holds.
    static constexpr int kMaxSize = 8192;
    void resize(int w, int h) { QWidget::resize(std::clamp(w, 0, kMaxSize), std::clamp(h, 0, kMaxSize)); }
    void resize(const QSize& size) { resize(size.width(), size.height()); }
    // The element kind (in the language of its creation) or the user's text; the panel window
    // shows it with ElementName when the mouse rests on the element.
    QString Hint;

    // Page (tab index from 0); write through SetFrontplattenNR.
    int FrontplattenNR = 0;
    // Colour of the inner area; write through SetHintergrundFarbe (records of some classes store
    // it directly).
    TColor HintergrundFarbe = clBtnFace;
    // The operator may open the property dialog by double-click while the simulation runs.
    bool RuntimeAdjustable = false;
    // The owning component's designator (LED1); empty for decor elements.
    QString ElementName;
    // Position in the designer's list plus 1, set before saving, used to restore the stacking.
    int ZOrderNr = 0;
    // Kept for classes that want a picture of what lies under them. Transparency itself is done
    // by Qt's compositing: a transparent element paints nothing and its parent shows through.
    QImage BackgroundSnapshot;
    // The design the element was placed in; null for the main design.
    TDesign* OwnerDesign = nullptr;
    // The frame colour is taken from PanelColor at every paint.
    bool FrameColorFollowsPanel = true;
    // The inner area is painted in PanelColor.
    bool BackgroundFollowsPanel = false;
    // The element's keyboard shortcuts; their number is fixed by the class (0, 5 or 10) and
    // never stored.
    std::vector<std::unique_ptr<THotkey>> HotkeyList;
    // Action names offered for the hotkeys; entry 0 means no action. Null when the class has none.
    std::unique_ptr<QStringList> HotkeyActions;

    // True while the owning design is in edit mode. In edit mode the element lets every mouse
    // event through to the designer and takes no focus; in run mode it takes the operator's input.
    bool userEdit() const { return userEdit_; }
    void SetUserEdit(bool on);

    // Border, plus BevelWidth for each bevel that is not none.
    int FrameWidth() const;

    // The registered kind the element was created as: its stream name and whether it is decor.
    // Null for an element built outside the registry.
    const ElementKind* Kind() const { return kind_; }

    // ---- virtual operations, in this order ----
    // Paints the element into `p` (widget coordinates). The base draws the frame and the inner
    // area, or nothing when transparent; subclasses paint their content after or instead of it.
    virtual void Paint(QPainter& p);
    // The base record; every class writes it first, then its own fields.
    virtual void SaveToStream(ValueWriter& w);
    // Reads the base record of format `version` (255 passes every version test).
    virtual void LoadFromStream(ValueReader& r, int version);
    // The element's property page in the shared property dialog; answers the modal result
    // (mrOk when accepted). The base shows nothing and answers 0.
    virtual int ShowProperties();
    // The frame dialog "Rahmen & Hintergrund".
    virtual void ShowFrameDialog();
    // Renders the parent's pixels under the element into BackgroundSnapshot.
    virtual void GrabBackground();
    virtual void SetBisteTransparent(bool on);
    virtual bool GetBisteTransparent() const;
    // Back to the initial value. Empty in the base.
    virtual void Reset();
    // Stop hook. Empty in the base.
    virtual void SimStop();
    // Whether the element may be resized horizontally / vertically.
    virtual bool GetBisteHSkalierbar() const;
    virtual bool GetBisteVSkalierbar() const;
    virtual void SetFrontplattenNR(int page);
    // Writes the run-time state into section prefix + "." + ElementName. Empty in the base.
    virtual void SaveState(IniFile& ini, const QString& prefix);
    // With testOnly: whether every key SaveState writes exists. Otherwise reads and applies each
    // key (default: the initial value) and answers true. The base answers true.
    virtual bool LoadState(IniFile& ini, const QString& prefix, bool testOnly);
    // prefix + "." + ElementName equals `section` exactly (case counts).
    virtual bool OwnsSection(const QString& prefix, const QString& section) const;
    // Width-to-height ratio the element keeps; 0 means free.
    virtual Extended GetAspectRatio() const;
    // Stores the colour and repaints when it changed.
    virtual void SetHintergrundFarbe(TColor colour);
    // A key pressed / released on the panel in run mode: virtual-key code and shift byte
    // (Shift 1, Alt 2, Ctrl 4). The base hands it to every hotkey in list order.
    virtual void PanelKeyDown(uint16_t key, uint8_t shift);
    virtual void PanelKeyUp(uint16_t key, uint8_t shift);
    // The panel window lost the keyboard: every pressed hotkey counts as released.
    virtual void PanelKeysReleased();

    // ---- shared helpers ----
    // General format with 8 significant digits; the first "," becomes ".".
    static QString FloatToEditText(Extended value);
    // The first "," becomes "."; then the decimal number the text starts with (LeadingDecimal),
    // or 0 when it starts with none or the number lies beyond a double's range. Never an error,
    // never a value that is not finite.
    static Extended EditTextToFloat(const QString& text);
    // Tells a text that does not convert (a whole number of a property page, a kept time of day
    // that does not exist); a message box unless replaced (tests).
    static std::function<void(const QString& message)> ShowConversionError;
    // The red mark in the top-left corner that operator elements draw while they have the focus.
    static void DrawFocusMark(QPainter& p);

    // Adds the section "Hotkeys" with one row per hotkey, "Hotkey 1" ... ; nothing without hotkeys.
    void AddHotkeyRows(PropertyPage& page);

    // The run-mode double-click: the property dialog when userEdit or RuntimeAdjustable is set.
    void ElementDblClick();

protected:
    // Creates the class's hotkeys (key 0, no shift, action 0) with their events bound.
    void CreateHotkeys(int count, const std::function<void(THotkey&)>& onPress,
                       const std::function<void(THotkey&)>& onRelease = {});

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

    bool transparent_ = false;

private:
    friend class ElementKind;

    const ElementKind* kind_ = nullptr;
    bool userEdit_ = false;
    bool grabbing_ = false;  // GrabBackground is rendering the parent: paint nothing
};

// Width := round((Height - 2 * FrameWidth) * ratio) + 2 * FrameWidth when the element keeps an
// aspect ratio; then repaints it.
void ApplyAspectRatio(TFP_Element& element);

// Draws a frame as a panel does: outer bevel, border in `fill`, inner bevel, all inside `rect`;
// answers the rectangle left inside. Shared with the selection frames and the designer.
QRect PaintPanelFrame(QPainter& p, QRect rect, TBevelCut outer, TBevelCut inner, int bevelWidth,
                      int borderWidth, TColor fill);

// A number of an element's record that must be finite (a range, a default value); any other is
// damage, and the record is refused.
double ReadFiniteRawDouble(ValueReader& r, const char* what);
Extended ReadFiniteFloat(ValueReader& r, const char* what);

// Makes the front panel known to the circuit model (the components read their element's hint).
void InitFrontPanelBase();
