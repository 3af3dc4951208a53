#pragma once
// Drawing shared by the front-panel elements: shapes with the corner rules the elements' geometry
// is written in, fonts by face name, height and style, the LED shapes of the LED elements and
// bars, and the plastic lamp.
#include <QFont>
#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QString>
#include <cstdint>

#include "core/services/Colors.h"

class QPainter;
class QPainterPath;
class ValueReader;
class ValueWriter;

// ---- shapes ----

// A rectangle given by its edges. Right and Bottom lie just outside what is painted: a rectangle
// from (0, 0) to (16, 16) covers 16 × 16 pixels.
struct WinRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;

    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    QRect ToQRect() const { return QRect(Left, Top, Right - Left, Bottom - Top); }
    static WinRect FromQRect(const QRect& r) {
        return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    }
};

// Each draws its outline with the painter's pen and fills the inside with its brush. With a
// 1-pixel pen the outline covers Left..Right - 1 and Top..Bottom - 1; a wider pen is centred on
// that outline. A pen of width 0 draws one pixel.
void WinRectangle(QPainter& p, const WinRect& r);
void WinEllipse(QPainter& p, const WinRect& r);
// Corners are quarter ellipses of cornerWidth × cornerHeight.
void WinRoundRect(QPainter& p, const WinRect& r, int cornerWidth, int cornerHeight);
void WinPolygon(QPainter& p, const QPolygon& points);
// A line from `from` towards `to` in the painter's pen; `to` itself stays unpainted.
void WinLine(QPainter& p, QPoint from, QPoint to);

// ---- fonts ----

// Style bits as the font records store them.
constexpr uint8_t fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8;

// A font as element records keep it: face name, height, style bits and colour. A negative height
// is the character height in pixels, a positive one the cell height (ascent plus descent); sizes
// in points are taken at 96 pixels per inch.
struct ElementFont {
    QString Name = QStringLiteral("Arial");
    int Height = -12;  // 9 points
    uint8_t Style = 0;
    TColor Color = 0;

    // Size in points; 0 for a height of 0.
    int Size() const;
    // Height := -(points × 96 / 72), rounded.
    void SetSize(int points);

    // The font to draw with, sized in pixels; faces named by their Windows names are drawn with
    // their metric-compatible twins.
    QFont ToQFont() const;
    // The font as the property page's font rows edit it (family, size in points, style).
    QFont PageFont() const;
    // Takes name, size and style back from a font row; a size that is unchanged keeps Height as
    // it was, so a page closed without changes changes nothing.
    void TakePageFont(const QFont& font);

    friend bool operator==(const ElementFont&, const ElementFont&) = default;
};

// The family drawn for a Windows face name: Arial, Courier New and Times New Roman become the
// Liberation face with the same metrics; other names pass unchanged.
QString DrawingFamily(const QString& faceName);

// The pixel size (em) of a face whose cell is `cellHeight` pixels high.
int PixelSizeOfCell(const QString& faceName, int cellHeight);

// The fixed-size font block of several element records: 32 bytes name (length byte and 31
// characters), 2 bytes height (signed), 1 byte style, 4 bytes colour.
void WriteRawFont(ValueWriter& w, const ElementFont& font);
void ReadRawFont(ValueReader& r, ElementFont& font);

// Text drawn with its cell's top-left corner at (x, y), in the painter's pen and font.
void TextOutAt(QPainter& p, int x, int y, const QString& text);

// ---- LED shapes ----

// Where a bar of LEDs or light grows from, and whether it lights up to the level or only at it.
enum class TOrientation : uint8_t { LBoben, LBunten, LBrechts, LBlinks };
enum class TModus : uint8_t { Balken, Punkt };

// LED shapes: 0 round, 1 square, 2 to 5 triangles pointing up, down, left, right, 6 text only.
constexpr int kLedShapeCount = 7;

// Draws one LED into `rect` with the painter's pen and brush, then `text` centred over it in
// `font` (shape 6 draws only the text, in the brush colour, so that the text itself lights).
void DrawLedShape(QPainter& canvas, const WinRect& rect, int shape, const ElementFont& font,
                  const QString& text);

// ---- plastic lamp ----

enum TIALedClass : uint8_t { ialcRect, ialcRound, ialcRomb, ialcHalfCircle, ialcTriangle, ialcTrapezium };
enum TIABorderLedStyle : uint8_t { iablsUp, iablsDown, iablsNone };

// What the lamp painter draws: a shape of coloured plastic, rotated counter-clockwise by Angle
// tenths of a degree (0, 900, 1800, 2700), in a raised or sunk border BorderDepth pixels wide.
// A lamp that is off shows its colour dark and without glow.
struct PlasticLampLook {
    TIALedClass LedClass = ialcRound;
    int Angle = 0;
    TIABorderLedStyle OuterBorderStyle = iablsUp;
    int OuterBorderDepth = 2;
    TColor LedPlasticColor = 0x0000FF;
    int LedPlasticDepth = 1;  // strength of the gloss; 0 flat
    bool LedOn = false;
};

// The lamp's outline in `area` (the border included).
QPainterPath PlasticLampOutline(const QRectF& area, TIALedClass shape, int angle);
// Paints the lamp into `area`; nothing outside its outline is touched.
void DrawPlasticLamp(QPainter& p, const QRect& area, const PlasticLampLook& look);
