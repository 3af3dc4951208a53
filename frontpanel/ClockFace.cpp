/*
 * Supplies the drawing, text and record helpers the clock elements call from their paint, save and
 * load code. The record writer and reader form a pair: both must handle the same fields in the
 * same order and width.
 */
#include "frontpanel/ClockFace.h"

#include <QPainter>
#include <algorithm>

#include "core/services/Gradient.h"
#include "core/services/TimeTexts.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/Drawing.h"
#include "frontpanel/FP_Element.h"
#include "platform/IniFile.h"

QRect ClockInnerRect(const TFP_Element& element) {
    const int fw = element.FrameWidth();
    return QRect(fw, fw, element.width() - 2 * fw, element.height() - 2 * fw);
}

void PaintClockBackground(QPainter& p, const TFP_Element& element, const QRect& inner) {
    if (element.GetBisteTransparent() || element.BackgroundFollowsPanel) return;
    FillGradient(p, inner, element.HintergrundFarbe, ScaleColor(element.HintergrundFarbe, 0.92), true, true);
}

QFont ClockFont(int pixelHeight, const QFont& base) {
    QFont font(base);
    const QString face = QStringLiteral("Arial");
    font.setFamily(DrawingFamily(face));
    // setPixelSize needs a value above 0, so an element too low for its text gets a 1 pixel font.
    font.setPixelSize(std::max(1, PixelSizeOfCell(face, pixelHeight)));
    return font;
}

QString LongTimeText(const QTime& time) {
    const SystemFormats& f = CurrentSystemFormats();
    return f.locale.toString(time, f.longTimeFormat);
}

QString ShortDateText(const QDate& date) {
    const SystemFormats& f = CurrentSystemFormats();
    return f.locale.toString(date, f.shortDateFormat);
}

int WeekdayOf(const QDate& date) {
    // Qt counts Monday 1 to Sunday 7: Sunday gives 7 % 7 + 1 = 1, Saturday 6 % 7 + 1 = 7.
    return date.dayOfWeek() % 7 + 1;
}

bool TimeKeyReader::Read(const QString& key, int max, int& value) const {
    value = 0;
    if (!Ini.ValueExists(Section, key)) return false;
    // The fallback -1 lies outside the accepted range, so it is refused like a value above max.
    const int v = Ini.ReadInteger(Section, key, -1);
    if (v < 0 || v > max) return false;
    value = v;
    return true;
}

void WriteClockRecordHead(ValueWriter& w, const TFP_Element& element, TColor textColour) {
    // Clamping keeps a size above 32767 from turning negative in the 16-bit cast.
    w.WriteRawInt16(int16_t(std::clamp(element.width(), 0, 32767)));
    w.WriteRawInt16(int16_t(std::clamp(element.height(), 0, 32767)));
    w.WriteRawInt32(int32_t(textColour));
    w.WriteRawInt32(int32_t(element.HintergrundFarbe));
}

QSize ReadClockRecordHead(ValueReader& r, TFP_Element& element, TColor& textColour) {
    const int w = r.ReadRawInt16();
    const int h = r.ReadRawInt16();
    textColour = TColor(r.ReadRawInt32());
    element.HintergrundFarbe = TColor(r.ReadRawInt32());
    return QSize(w, h);
}
