#pragma once
// The panel's counter: one to eight decimal digits in equal cells with leading zeros, like a
// mechanical counter, and its sheet component counting on falling edges of "|UP" and "|DN".
// The count lives in the element and wraps both ways; a change invalidates only the cells
// whose digit changed. The element is stored as "TCounter"; its C++ name differs from that
// because the digital library's counters already share a base of that name.
#include <QRect>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "core/model/GrundBT.h"
#include "frontpanel/FP_Element.h"

class ElementRegistry;
class TFPCounter;

// The digit box filling the counter: holds the digits, the count and what it painted last.
class TZiffern : public QWidget {
public:
    explicit TZiffern(TFPCounter* counter);

    int Digits = 4;
    int32_t Count = 0;
    int32_t DefaultValue = 0;
    bool Transparent = false;
    TColor DigitColour = 0xFFFFFF;

    // The count padded with "0" to the number of digits.
    QString Text() const;
    // The left edge of cell i: round(width / digits × i).
    int CellX(int i) const;
    // Invalidates the cells whose digit differs from what was painted last (all of them when
    // nothing of that length was painted) and remembers the text; answers the rectangles.
    std::vector<QRect> InvalidateChanged();
    const QString& LastText() const { return lastText_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TFPCounter* counter_;
    QString lastText_;
};

class TFPCounter : public TFP_Element {
    Q_OBJECT

public:
    explicit TFPCounter(QWidget* owner = nullptr);

    enum Action { actNone, actZero, actReset, actInc, actDec };

    int32_t CZaehlerstand() const { return box_->Count; }
    // Above the largest count gives 0, below 0 the largest; the changed cells are invalidated.
    void SetCZaehlerstand(int32_t v);
    int CStellen() const { return box_->Digits; }
    // Clamped to 1 ... 8; the count is applied again (a count too large becomes 0) and the width
    // fitted.
    void SetCStellen(int n);
    void Increment() { SetCZaehlerstand(box_->Count + 1); }
    void Decrement() { SetCZaehlerstand(box_->Count - 1); }
    int32_t DefaultValue() const { return box_->DefaultValue; }
    void SetDefaultValue(int32_t v) { box_->DefaultValue = v; }
    TColor DigitColour() const { return box_->DigitColour; }
    void SetDigitColour(TColor c);
    TZiffern& Box() { return *box_; }
    // The padded text as last invalidated.
    const QString& PaintedText() const { return box_->LastText(); }
    // The rectangles the last change of the count invalidated.
    const std::vector<QRect>& LastInvalidated() const { return lastInvalidated_; }

    void HotkeyPress(int action);
    // Element width from the digit font: (width of "5" + 2) × digits + 2 × frame width − 1.
    void FitWidth();

    void Paint(QPainter& p) override;
    void SaveToStream(ValueWriter& w) override;
    void LoadFromStream(ValueReader& r, int version) override;
    int ShowProperties() override;
    void Reset() override;
    void SaveState(IniFile& ini, const QString& prefix) override;
    bool LoadState(IniFile& ini, const QString& prefix, bool testOnly) override;
    void SetBisteTransparent(bool on) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Apply(int32_t v);

    TZiffern* box_;
    std::vector<QRect> lastInvalidated_;
    bool fitting_ = false;
};

// The counter component: "|UP" and "|DN" count on falling edges, "/RST" low holds the default,
// "Z" carries the count in every step.
class TBTCounter : public TBTFront {
public:
    TBTCounter();
    const char* ClassName() const override { return "TBTCounter"; }
    void AfterConstruction() override;
    void NameInputs() override;
    void NameOutputs() override;
    void SetOutputCount(int32_t n) override;
    void SimStart() override;
    void Calculate() override;
    void Paint(QPainter& canvas) override;
    void ShowState(QPainter& canvas) override;
    QString GetDefaultCaption() const override;

    bool LastUp = false;
    bool LastDown = false;
    bool FirstStep = true;
    QString ShownText;
};

void registerCounterClasses(ElementRegistry& registry);
