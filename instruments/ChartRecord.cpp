/*
 * Stores a widget's size as two 16-bit numbers, width first, and reads it back; the clamp keeps
 * sizes above 32767 from wrapping negative.
 */
#include "instruments/ChartRecord.h"

#include <QWidget>
#include <algorithm>

#include "core/stream/ValueStream.h"

void WriteElementSize(ValueWriter& w, const QWidget& element) {
    w.WriteRawInt16(int16_t(std::clamp(element.width(), 0, 32767)));
    w.WriteRawInt16(int16_t(std::clamp(element.height(), 0, 32767)));
}

QSize ReadElementSize(ValueReader& r) {
    const int w = r.ReadRawInt16();
    const int h = r.ReadRawInt16();
    return {std::max(0, w), std::max(0, h)};
}
