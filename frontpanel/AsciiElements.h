#pragma once
// Two elements that carry characters between a circuit and the operator as 8-bit codes (the
// Windows-1252 bytes of our files): the ASCII display, a read-only scrolling text box that its
// component feeds one character at a time from eight data inputs latched by a clock, and the
// keyboard, a text box the operator types into, whose last character and key-held state its
// component drives onto eight data outputs and a strobe in every step.
#include <QString>
#include <QStringList>
#include <cstdint>

#include "core/model/Edges.h"
#include "core/model/GrundBT.h"
#include "frontpanel/Drawing.h"
#include "frontpanel/FP_Element.h"

class ElementRegistry;
class QPlainTextEdit;

// What both share: the text box filling the element, its font and colours, the hotkey action
// "= CLR" that empties it, the record and the property page.
class TTextBoxElement : public TFP_Element {
    Q_OBJECT

public:
    enum Action { actNone, actClear };

    QPlainTextEdit& Box() { return *box_; }
    const QPlainTextEdit& Box() const { return *box_; }
    // The box's lines (an empty box has none).
    QStringList Lines() const;
    // The text box font with its colour.
    const ElementFont& BoxFont() const { return font_; }
    void SetBoxFont(const ElementFont& font);
    TColor BoxColour() const { return boxColour_; }
    void SetBoxColour(TColor colour);
    void Clear();
    void HotkeyPress(int action);

    void SaveToStream(ValueWriter& w) override;
    void LoadFromStream(ValueReader& r, int version) override;
    int ShowProperties() override;
    // Also colours the text box.
    void SetHintergrundFarbe(TColor colour) override;

protected:
    TTextBoxElement(QWidget* owner, const QString& hint, TColor background, TColor fontColour);
    // The colour the record stores after the font: the box's own or the background.
    virtual TColor StoredColour() const = 0;
    virtual void TakeStoredColour(TColor colour) = 0;

    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ApplyLook();

    QPlainTextEdit* box_;
    ElementFont font_;
    TColor boxColour_;
};

class TASCII_Display : public TTextBoxElement {
    Q_OBJECT

public:
    static constexpr int kMaxLines = 500;

    explicit TASCII_Display(QWidget* owner = nullptr);

    // One character code: 7 beeps, 8 deletes the last character of the last line, 10 is
    // ignored, 13 starts a new line (the first goes when there are more than 500), 18 clears
    // everything; any other code is appended to the last line as its Windows-1252 character.
    void AddChar(uint8_t code);

protected:
    TColor StoredColour() const override { return BoxColour(); }
    void TakeStoredColour(TColor colour) override { SetBoxColour(colour); }
};

class TTastatur : public TTextBoxElement {
    Q_OBJECT

public:
    explicit TTastatur(QWidget* owner = nullptr);

    // The code of the character typed last and whether its key is still held.
    uint8_t LastCode = 0;
    bool KeyHeld = false;

    void SaveState(IniFile& ini, const QString& prefix) override;
    bool LoadState(IniFile& ini, const QString& prefix, bool testOnly) override;

protected:
    TColor StoredColour() const override { return HintergrundFarbe; }
    void TakeStoredColour(TColor colour) override { SetHintergrundFarbe(colour); }
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Latches D0 + 2·D1 + … + 128·D7 on a rising CLK and shows it on the falling edge (never a zero
// byte); "/CLR" low empties the display. Open inputs read high.
class TBTASCII_Display : public TBTFront {
public:
    TBTASCII_Display();
    const char* ClassName() const override { return "TBTASCII_Display"; }
    void AfterConstruction() override;
    void NameInputs() override;
    void NameOutputs() override {}
    void SimStart() override;
    void Calculate() override;
    void Paint(QPainter& canvas) override;
    QString GetDefaultCaption() const override;

    uint8_t Latched = 0;
    EdgeMemory Clock;
};

// "CLK" (output 0) is high while a key is held, "D7" … "D0" (outputs 1 … 8) carry the last
// code, all written in every step; a falling "/CLR" empties the typed text.
class TBTTastatur : public TBTFront {
public:
    TBTTastatur();
    const char* ClassName() const override { return "TBTTastatur"; }
    void AfterConstruction() override;
    void NameInputs() override;
    void NameOutputs() override;
    void SimStart() override;
    void Calculate() override;
    void Paint(QPainter& canvas) override;
    QString GetDefaultCaption() const override;

    EdgeMemory ClearInput;
};

void registerAsciiClasses(ElementRegistry& registry);
