#pragma once
// Two one-digit elements for 4-bit values and their sheet components: the selector shows 0 to F
// (or 0 to 9) with a "-" and a "+" button under the digit and drives four bit outputs and a text
// output when the selection changed; the display shows the value of four logic inputs.
#include <QChar>
#include <QString>
#include <cstdint>

#include "core/model/GrundBT.h"
#include "frontpanel/FP_Element.h"
#include "frontpanel/OperatorOutputs.h"

class ElementRegistry;
class QKeyEvent;
class QToolButton;
class QWheelEvent;

// "0" ... "9" and "A" ... "F" for 0 ... 15; a null character for any other value.
QChar HexDigitChar(int v);

class THexInput : public TFP_Element {
    Q_OBJECT

public:
    explicit THexInput(QWidget* owner = nullptr);

    enum Action { actNone, actMin, actMax, actReset, actInc, actDec };

    int Stand() const { return stand_; }
    // -1 gives the largest value of the range, the range's end gives 0; other values are
    // stored as given.
    void SetStand(int v);
    TColor ZeichenFarbe() const { return zeichenFarbe_; }
    void SetZeichenFarbe(TColor colour);
    int DefaultValue = 0;
    // The range is 0 ... 9 instead of 0 ... 15.
    bool Decimal = false;
    // The digit drawn last.
    QChar LastPainted() const { return lastPainted_; }
    int ButtonHeight() const;
    QToolButton& MinusButton() { return *minus_; }
    QToolButton& PlusButton() { return *plus_; }

    void HotkeyPress(int action);

    void Paint(QPainter& p) override;
    void SaveToStream(ValueWriter& w) override;
    void LoadFromStream(ValueReader& r, int version) override;
    int ShowProperties() override;
    void Reset() override;
    void SaveState(IniFile& ini, const QString& prefix) override;
    bool LoadState(IniFile& ini, const QString& prefix, bool testOnly) override;
    void SetBisteTransparent(bool on) override;
    Extended GetAspectRatio() const override { return 0; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int Limit() const { return Decimal ? 10 : 16; }
    void Step(int delta);
    void ApplyButtonColour();

    QToolButton* plus_;
    QToolButton* minus_;
    int stand_ = 0;
    TColor zeichenFarbe_ = 0x00FF00;
    QChar lastPainted_;
    int wheelRest_ = 0;
};

class THexDisplay : public TFP_Element {
    Q_OBJECT

public:
    explicit THexDisplay(QWidget* owner = nullptr);

    int Stand() const { return stand_; }
    // Stored without a range test.
    void SetStand(int v);
    TColor ZeichenFarbe = 0x00FF00;
    QChar LastPainted() const { return lastPainted_; }

    void Paint(QPainter& p) override;
    void SaveToStream(ValueWriter& w) override;
    void LoadFromStream(ValueReader& r, int version) override;
    int ShowProperties() override;
    Extended GetAspectRatio() const override { return 0; }

private:
    int stand_ = 0;
    QChar lastPainted_;
};

// The selector's component: "D3" ... "D0" (output 0 is "D3") and, with a fifth output, "$" with
// the digit as text, written when the selection changed.
class TBTHexInput : public TBTFront {
public:
    TBTHexInput();
    const char* ClassName() const override { return "TBTHexInput"; }
    void AfterConstruction() override;
    void NameInputs() override {}
    void NameOutputs() override;
    void SimStart() override;
    void Calculate() override;
    void Paint(QPainter& canvas) override;
    void ShowState(QPainter& canvas) override;
    QString GetDefaultCaption() const override;

    LastWritten<int> Written{0};
    QChar ShownChar;
};

// The display's component: E0 + 2·E1 + 4·E2 + 8·E3 from the logic inputs (open reads high).
class TBTHexDisplay : public TBTFront {
public:
    TBTHexDisplay();
    const char* ClassName() const override { return "TBTHexDisplay"; }
    void AfterConstruction() override;
    void NameInputs() override;
    void NameOutputs() override {}
    void SimStart() override;
    void Calculate() override;
    void Paint(QPainter& canvas) override;
    void ShowState(QPainter& canvas) override;
    QString GetDefaultCaption() const override;

    QChar ShownChar;
};

void registerHexClasses(ElementRegistry& registry);
