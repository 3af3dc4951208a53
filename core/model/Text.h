#pragma once
// TText: a free text label on the sheet. Its position is the top-left corner; its size
// follows the text and is measured again at every paint.
#include <QFont>
#include <QString>
#include <cstdint>
#include <functional>

#include "core/model/Bauteil.h"
#include "core/model/ShortString.h"
#include "core/services/Colors.h"

// The label's font as the record stores it. A negative height is the em height in sheet
// units; a positive one is the cell height (ascent plus descent).
struct TLabelFont {
    enum StyleBit : uint8_t { Bold = 1, Italic = 2, Underline = 4, StrikeOut = 8 };

    // Point sizes convert to heights at 96 dots per inch, the resolution records assume.
    int32_t Size() const;
    void SetSize(int32_t points);

    // The Qt font of these values, sized in sheet units.
    QFont ToQFont() const;

    QString Name = QStringLiteral("Arial");
    int16_t Height = 0;
    uint8_t Style = 0;
    TColor Color = 0;
};

class TText : public TBauteil {
public:
    static constexpr int kMaxTextLength = 50;
    // The record holds at most 31 characters of the font name.
    static constexpr int kMaxFontNameLength = 31;

    // "Text" in Arial, size 20, black; 200 x 200 until the first paint.
    TText();

    // TBauteil
    // Measures the label (LabelWidth, LabelHeight) and draws it.
    void Paint(QPainter& canvas) override;
    bool HitTest(QPoint point, const QTransform& canvas) const override;
    void MoveBy(QPoint delta) override;
    QRect GetBounds() const override;
    void SaveToStream(ValueWriter& writer) const override;

protected:
    void LoadFromStream(ValueReader& reader) override;

public:
    QString GetHint() const override;
    const char* ClassName() const override;
    // Text, font and colour in the shared property dialog; returns the dialog's result.
    int ShowProperties() override;

    ShortString<kMaxTextLength> LabelText = QStringLiteral("Text");
    int16_t LabelWidth = 200;
    int16_t LabelHeight = 200;
    // Fired after the properties were edited; the sheet redraws the label.
    std::function<void(TBauteil* sender)> OnNeuZeichnen;
    TLabelFont LabelFont;
};
