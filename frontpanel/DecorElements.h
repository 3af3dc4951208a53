#pragma once
// The decor elements: a tick scale, a text label, a frame or line, a picture and a filled shape.
// They belong to no component; the designer creates them from its menu and saves them with the
// design. None has keyboard shortcuts, run-time state or a reset, and none keeps an aspect ratio.
#include <QImage>
#include <QString>
#include <cstdint>

#include "core/model/ShortString.h"
#include "frontpanel/Drawing.h"
#include "frontpanel/FP_Element.h"

// Where the scale's short ticks point from: the side they start at (`rechts` and `links` make an
// upright scale, `oben` and `unten` a level one).
enum class TOrientierung : uint8_t { rechts, links, oben, unten };

// A scale of evenly spaced ticks; every SKGrossSchritt-th tick from number SKGrossStart on runs
// across the whole element.
class TSkale final : public TFP_Element {
    Q_OBJECT

public:
    explicit TSkale(QWidget* owner = nullptr);

    // Divisions (the scale has one tick more), each kept within 1..100.
    int SKTeile() const { return teile_; }
    void SetSKTeile(int n);
    // Ticks from one long tick to the next.
    int SKGrossSchritt() const { return grossSchritt_; }
    void SetSKGrossSchritt(int n);
    // Number (from 1) of the first long tick.
    int SKGrossStart() const { return grossStart_; }
    void SetSKGrossStart(int n);
    TOrientierung SKOrientierung() const { return orientierung_; }
    void SetSKOrientierung(TOrientierung o);

    TColor LineColor = 0;

    void Paint(QPainter& p) override;
    void SaveToStream(ValueWriter& w) override;
    void LoadFromStream(ValueReader& r, int version) override;
    int ShowProperties() override;

private:
    int teile_ = 20;
    int grossSchritt_ = 5;
    int grossStart_ = 1;
    TOrientierung orientierung_ = TOrientierung::oben;
};

// Text alignment codes as the label record stores them.
enum class TAlignment : uint8_t { taLeftJustify = 0, taRightJustify = 1, taCenter = 2 };

// One line of text in the element's font, vertically centred.
class TBeschriftung final : public TFP_Element {
    Q_OBJECT

public:
    explicit TBeschriftung(QWidget* owner = nullptr);

    static constexpr int kMaxLength = 60;
    ShortString<kMaxLength> LabelString = "Text";
    TAlignment Alignment = TAlignment::taLeftJustify;
    ElementFont Font;

    void Paint(QPainter& p) override;
    void SaveToStream(ValueWriter& w) override;
    void LoadFromStream(ValueReader& r, int version) override;
    int ShowProperties() override;
};

// The codes of the bevel's shape and style in the frame record.
enum class TBevelShape : uint8_t { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine };
enum class TBevelStyle : uint8_t { bsLowered, bsRaised };

// A sunk or raised box, frame or line.
class TRahmen final : public TFP_Element {
    Q_OBJECT

public:
    explicit TRahmen(QWidget* owner = nullptr);

    TBevelShape Shape = TBevelShape::bsBox;
    TBevelStyle Style = TBevelStyle::bsLowered;

    void Paint(QPainter& p) override;
    void SaveToStream(ValueWriter& w) override;
    void LoadFromStream(ValueReader& r, int version) override;
    int ShowProperties() override;
};

// A picture from a BMP, GIF or JPEG file, stretched over the element.
class TLogo final : public TFP_Element {
    Q_OBJECT

public:
    explicit TLogo(QWidget* owner = nullptr);

    static constexpr int kMaxFileName = 255;
    // The file as stored; LoadPicture replaces it with where the file was found.
    ShortString<kMaxFileName> PictureFile;
    // What the element shows: the file's picture, the crossed placeholder, or nothing when the
    // file exists but cannot be read.
    QImage Picture;

    // Finds PictureFile among the data files and shows it; a missing file shows the placeholder,
    // an unreadable one an empty frame and a message (once per file).
    void LoadPicture();
    // A 40 × 40 white square outlined and crossed in black; the element takes its size.
    void ShowPlaceholder();
    // The element takes the picture's size plus the frame on each side (not for an empty picture).
    void FitToPicture();

    void Paint(QPainter& p) override;
    void SaveToStream(ValueWriter& w) override;
    void LoadFromStream(ValueReader& r, int version) override;
    int ShowProperties() override;
    void ShowFrameDialog() override;
};

// The codes of the shapes in the shape record.
enum class TShapeType : uint8_t { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };

// What the filled shape draws.
struct TShapeLook {
    TShapeType Shape = TShapeType::stRectangle;
    int PenWidth = 1;
    TColor PenColor = 0;
    TColor BrushColor = 0xFFFFFF;
};

// A rectangle, square, rounded rectangle or square, ellipse or circle with outline and fill.
class TFlaeche final : public TFP_Element {
    Q_OBJECT

public:
    explicit TFlaeche(QWidget* owner = nullptr);

    TShapeLook theShape;

    void Paint(QPainter& p) override;
    void SaveToStream(ValueWriter& w) override;
    void LoadFromStream(ValueReader& r, int version) override;
    int ShowProperties() override;
};

class ElementRegistry;
// The decor kinds: no component, kept by name in the design part.
void registerDecorClasses(ElementRegistry& registry);
