#pragma once
// Two kinds of the numeric display: the text display, which shows one line of free text chosen
// by four logic inputs from sixteen texts, and the LED display, whose number is drawn by our own
// seven-segment painter in a colour set by three inputs and switched by a fourth.
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>

#include "frontpanel/NumDisplay.h"

class ElementRegistry;

// The text display: text mode on, the translated "Text" at creation.
class TTDisplay : public TNumDisplay {
    Q_OBJECT

public:
    explicit TTDisplay(QWidget* owner = nullptr);

protected:
    int PageHelpContext() const override { return 18042; }
};

// The text display component: E0 + 2·E1 + 4·E2 + 8·E3 chooses one of sixteen texts.
class TBTTextDisplay : public TBTFront {
public:
    static constexpr int kTexts = 16;
    static constexpr int kTextCapacity = 50;

    TBTTextDisplay();
    const char* ClassName() const override { return "TBTTextDisplay"; }
    void AfterConstruction() override;
    void NameInputs() override;
    void NameOutputs() override {}
    void BindFrontElement(TFP_Element& element) override;
    void SimStart() override;
    void Calculate() override;
    void Paint(QPainter& canvas) override;
    int ShowProperties() override;
    void SaveToStream(ValueWriter& writer) const override;
    void LoadFromStream(ValueReader& reader) override;
    QString GetDefaultCaption() const override;

    std::array<QString, kTexts> Texts;
};

class TLEDDisplay;

// The segment painter filling the LED display: it draws the display's caption.
class TLedLabel : public QWidget {
public:
    explicit TLedLabel(TLEDDisplay* display);
    TColor ActiveColour = 0xFFFFFF;
    TColor InactiveColour = 0x808080;
    int VerticalSize = 5;
    int HorizontalSize = 8;
    int Thickness = 2;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TLEDDisplay* display_;
};

class TLEDDisplay : public TNumDisplay {
    Q_OBJECT

public:
    explicit TLEDDisplay(QWidget* owner = nullptr);

    TLedLabel& Label() { return *label_; }
    const TLedLabel& Label() const { return *label_; }
    // Sets the active segment colour and repaints when it changed.
    void SetActiveColour(TColor colour);
    // What the segments show: the number (or the user text of an unformatted display), a blank
    // and the unit; "," becomes "."; all blanks while the display is off.
    QString LedCaption() const;

    void Paint(QPainter& p) override;
    void SaveToStream(ValueWriter& w) override;
    void LoadFromStream(ValueReader& r, int version) override;
    int ShowProperties() override;
    void SetBisteTransparent(bool on) override;
    void SetHintergrundFarbe(TColor colour) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void Invalidate(const QRect& rect) override;

private:
    TLedLabel* label_;
};

// The LED display component: "IN" as the numeric display's input, "R", "G", "B" the segment
// colour (open reads 5 V: white), "EN" switches the display.
class TBTLEDDisplay : public TBTNumDisplay {
public:
    TBTLEDDisplay();
    const char* ClassName() const override { return "TBTLEDDisplay"; }
    void NameInputs() override;
    void Calculate() override;
    QString GetDefaultCaption() const override;
};

void registerTextLedDisplayClasses(ElementRegistry& registry);
