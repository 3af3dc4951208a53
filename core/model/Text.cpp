#include "core/model/Text.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cstdlib>

#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "core/stream/ValueStream.h"
#include "platform/Rounding.h"

namespace {

constexpr int kDotsPerInch = 96;

// a * b / c rounded half away from zero, as the window system scales font sizes.
int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
    const int64_t n = int64_t(a) * b;
    const int64_t q = (std::llabs(n) + c / 2) / c;
    return static_cast<int32_t>(n < 0 ? -q : q);
}

QPoint ToDevice(const QTransform& t, int x, int y) {
    const QPointF p = t.map(QPointF(x, y));
    return QPoint(RoundToInt(p.x()), RoundToInt(p.y()));
}

}  // namespace

// ---- font ----

int32_t TLabelFont::Size() const {
    return -MulDiv(Height, 72, kDotsPerInch);
}

void TLabelFont::SetSize(int32_t points) {
    Height = static_cast<int16_t>(-MulDiv(points, kDotsPerInch, 72));
}

QFont TLabelFont::ToQFont() const {
    QFont font(Name);
    font.setBold(Style & Bold);
    font.setItalic(Style & Italic);
    font.setUnderline(Style & Underline);
    font.setStrikeOut(Style & StrikeOut);
    int em = -Height;
    if (Height > 0) {
        // Qt sizes by the em; a cell height is the family's ascent plus descent.
        constexpr int kReference = 1000;
        font.setPixelSize(kReference);
        const QFontMetricsF m(font);
        const qreal cell = m.ascent() + m.descent();
        em = cell > 0 ? RoundToInt(Height * kReference / cell) : Height;
    }
    font.setPixelSize(std::max(1, em));
    return font;
}

// ---- label ----

TText::TText() {
    LabelFont.SetSize(20);
    HasProperties = true;
    HelpContext = 9000;
}

const char* TText::ClassName() const {
    return "TText";
}

namespace {

// The label's extent for its text and font as they are now.
void MeasureLabel(TText& label) {
    const QFontMetrics metrics(label.LabelFont.ToQFont());
    label.LabelWidth = static_cast<int16_t>(metrics.horizontalAdvance(label.LabelText.str()) + 30);
    label.LabelHeight = static_cast<int16_t>(metrics.height());
}

}  // namespace

void TText::Paint(QPainter& canvas) {
    const QFont font = LabelFont.ToQFont();
    const QFontMetrics metrics(font);
    MeasureLabel(*this);

    canvas.save();
    canvas.setFont(font);
    canvas.setBackgroundMode(Qt::TransparentMode);
    QColor textColour = ToQColor(LabelFont.Color);
    if (Selected) {
        textColour = QColor(255, 0, 0);
        canvas.setPen(QPen(textColour, 2));
        canvas.setBrush(Qt::NoBrush);
        canvas.drawRect(QRectF(X + 2, Y + 2, LabelWidth - 4, LabelHeight - 4));
    }
    canvas.setPen(textColour);
    canvas.drawText(QPointF(X + 10, Y + metrics.ascent()), LabelText.str());
    canvas.restore();
}

bool TText::HitTest(QPoint point, const QTransform& canvas) const {
    const QRect b = GetBounds();
    const QPoint tl = ToDevice(canvas, b.left(), b.top());
    const QPoint br = ToDevice(canvas, b.right(), b.bottom());
    return point.x() >= tl.x() && point.x() < br.x() && point.y() >= tl.y() && point.y() < br.y();
}

void TText::MoveBy(QPoint delta) {
    X += delta.x();
    Y += delta.y();
}

QRect TText::GetBounds() const {
    return QRect(QPoint(X, Y), QPoint(X + LabelWidth, Y + LabelHeight));
}

QString TText::GetHint() const {
    QString hint = QStringLiteral("Text");
    if (!LabelText.isEmpty()) hint += QStringLiteral("\r\"") + LabelText.str() + QLatin1Char('"');
    return hint;
}

// ---- record: fixed-size raw fields after the data version ----

void TText::SaveToStream(ValueWriter& writer) const {
    TBauteil::SaveToStream(writer);
    writer.WriteRawShortString(LabelFont.Name, kMaxFontNameLength);
    writer.WriteRawInt16(LabelFont.Height);
    writer.WriteRawUInt8(LabelFont.Style);
    writer.WriteRawInt32(static_cast<int32_t>(LabelFont.Color));
    // The record has 16 bits for the position; the sheet is 20000 units wide.
    writer.WriteRawInt16(static_cast<int16_t>(X));
    writer.WriteRawInt16(static_cast<int16_t>(Y));
    writer.WriteRawShortString(LabelText.str(), kMaxTextLength);
}

void TText::LoadFromStream(ValueReader& reader) {
    TBauteil::LoadFromStream(reader);
    LabelFont.Name = reader.ReadRawShortString(kMaxFontNameLength);
    LabelFont.Height = reader.ReadRawInt16();
    LabelFont.Style = reader.ReadRawUInt8();
    LabelFont.Color = static_cast<TColor>(reader.ReadRawInt32());
    X = reader.ReadRawInt16();
    Y = reader.ReadRawInt16();
    LabelText = reader.ReadRawShortString(kMaxTextLength);
}

int TText::ShowProperties() {
    // The dialog shows the height as a point size; afterwards the size becomes the height, so
    // the stored height is a positive cell height in sheet units.
    QFont font(LabelFont.Name);
    font.setPointSize(std::max(1, std::abs(int(LabelFont.Height))));
    font.setBold(LabelFont.Style & TLabelFont::Bold);
    font.setItalic(LabelFont.Style & TLabelFont::Italic);
    font.setUnderline(LabelFont.Style & TLabelFont::Underline);
    font.setStrikeOut(LabelFont.Style & TLabelFont::StrikeOut);
    QString text = LabelText;
    TColor colour = LabelFont.Color;

    PropertyPage page;
    page.Caption = Translate(QStringLiteral("Text"));
    page.HelpContext = 0;
    page.AddEdit(Translate(QStringLiteral("Text")), text, kMaxTextLength, 190);
    page.AddCaption(Translate(QStringLiteral("Schriftart")));
    page.AddFontName(Translate(QStringLiteral("Name")), font);
    page.AddFontStyle(Translate(QStringLiteral("Stil")), font);
    page.AddColor(Translate(QStringLiteral("Farbe")), colour);
    const int result = SharedPropertyDialog().ShowModal(page);

    // The redraw covers the extent the label had and the one it has now: a longer text would
    // otherwise be drawn cut to the old width, a shorter one leave the old text's end behind.
    if (OnNeuZeichnen) OnNeuZeichnen(this);
    LabelFont.Name = font.family().left(kMaxFontNameLength);
    LabelFont.Height = static_cast<int16_t>(std::clamp(font.pointSize(), 1, 32767));
    LabelFont.Style = static_cast<uint8_t>((font.bold() ? TLabelFont::Bold : 0) |
                                           (font.italic() ? TLabelFont::Italic : 0) |
                                           (font.underline() ? TLabelFont::Underline : 0) |
                                           (font.strikeOut() ? TLabelFont::StrikeOut : 0));
    LabelFont.Color = colour;
    LabelText = text;  // cut to 50 characters
    MeasureLabel(*this);
    if (OnNeuZeichnen) OnNeuZeichnen(this);
    return result;
}
