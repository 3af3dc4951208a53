#pragma once
// The numeric display of the panel and its sheet component: the number formatted by the element's
// format, optionally scaled by an engineering prefix, painted in fixed-width character cells with
// the unit behind them. A new value invalidates only the cells whose character changed, and the
// unit area only when the unit changed, so a value that changes every step stays cheap.
#include <QRect>
#include <QString>
#include <cstdint>

#include "core/model/GrundBT.h"
#include "core/services/props/Format.h"
#include "frontpanel/DecorElements.h"
#include "frontpanel/Drawing.h"
#include "frontpanel/FP_Element.h"

class ElementRegistry;

class TNumDisplay : public TFP_Element {
    Q_OBJECT

public:
    explicit TNumDisplay(QWidget* owner = nullptr);

    double NDValue() const { return value_; }
    // Stores and refreshes, also when the value is unchanged.
    void SetNDValue(double v);
    const QString& NDEinheit() const { return unit_; }
    // Cut to 255 characters; the cell is measured again.
    void SetNDEinheit(const QString& unit);
    bool NDEingeschaltet() const { return on_; }
    void SetNDEingeschaltet(bool on);
    const QString& NDUserText() const { return userText_; }
    // The next refresh invalidates everything.
    void SetNDUserText(const QString& text);
    uint8_t NDFormat() const { return Format.Flags; }
    void SetNDFormat(uint8_t flags);
    int NDVorKomma() const { return vorKomma_; }
    int NDNachKomma() const { return nachKomma_; }
    // Values above 12 become 12.
    void SetNDVorKomma(int n);
    void SetNDNachKomma(int n);

    bool AutoRange = false;
    TFormat Format;
    ElementFont Font;
    TAlignment Alignment = TAlignment::taCenter;

    // The number as formatted now and the unit text in use (with the prefix under AutoRange).
    const QString& CurrentText() const { return currentText_; }
    const QString& UnitInUse() const { return unitInUse_; }
    double ScaledValue() const { return scaledValue_; }
    int CellWidth() const { return cell_; }
    bool TextMode() const { return textMode_; }
    void SetTextMode(bool on) { textMode_ = on; }

    // The engineering prefix for v: the scaled value and the prefix letter ("" for none).
    static void ComputeAutoRange(double v, double& scaled, QString& prefix);

    void RefreshText();
    void MeasureDigitCell();

    void Paint(QPainter& p) override;
    void SaveToStream(ValueWriter& w) override;
    void LoadFromStream(ValueReader& r, int version) override;
    int ShowProperties() override;
    void SetHintergrundFarbe(TColor colour) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    // Marks a part of the element for the next paint without erasing it.
    virtual void Invalidate(const QRect& rect);
    virtual int PageHelpContext() const { return textMode_ ? 18035 : 18030; }

    // True in the LED display: the element paints only its background.
    bool noOwnText_ = false;

private:
    double value_ = 0.0;
    QString unit_ = QStringLiteral("V");
    QString lastText_;
    QString lastUnit_;
    bool on_ = true;
    int cell_ = 12;
    QString userText_;
    double scaledValue_ = 0.0;
    QString unitInUse_;
    QString currentText_ = QStringLiteral(" 0,00000");
    int vorKomma_ = 6;
    int nachKomma_ = 2;
    bool textMode_ = false;
};

// The numeric display component: its one input shown on the element, written only on change.
class TBTNumDisplay : public TBTFront {
public:
    TBTNumDisplay();
    const char* ClassName() const override { return "TBTNumDisplay"; }
    void AfterConstruction() override;
    void NameInputs() override;
    void NameOutputs() override {}
    void SimStart() override;
    void Calculate() override;
    void Paint(QPainter& canvas) override;
    void ShowState(QPainter& canvas) override;
    QString GetDefaultCaption() const override;

    // The element text last drawn on the symbol.
    QString ShownText;

protected:
    // Input 0 onto the element: text for an unformatted display, else the value.
    void ShowInput(TNumDisplay& display, int input);
};

void registerNumDisplayClasses(ElementRegistry& registry);
