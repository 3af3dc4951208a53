/*
 * Turns pictures in place by copying pixels for the quarter turn to the left and mirroring for the
 * half turn; the right turn chains both.
 */
#include "frontpanel/BitmapRotation.h"

#include <cstring>

void RotateBitmapLeft(QImage& bitmap) {
    if (bitmap.isNull()) return;
    // src still refers to the caller's picture, so bitmap may only be replaced after the last
    // pixel has been read.
    const QImage& src = bitmap;
    const int w = src.width(), h = src.height();
    QImage dst(h, w, src.format());
    dst.setColorTable(src.colorTable());
    dst.setDotsPerMeterX(src.dotsPerMeterY());
    dst.setDotsPerMeterY(src.dotsPerMeterX());
    const int depth = src.depth();
    // Source pixel (x, y) becomes target pixel (y, w - 1 - x).
    if (depth >= 8) {
        const int bytes = depth / 8;
        for (int y = 0; y < h; ++y) {
            const uchar* from = src.constScanLine(y);
            for (int x = 0; x < w; ++x)
                std::memcpy(dst.scanLine(w - 1 - x) + y * bytes, from + x * bytes, bytes);
        }
    } else {
        // One bit per pixel; the bit order is the format's.
        const bool lsbFirst = src.format() == QImage::Format_MonoLSB;
        auto bitOf = [lsbFirst](int x) { return lsbFirst ? (x & 7) : 7 - (x & 7); };
        // Only set bits are copied below, so the target has to start out as all zeros.
        dst.fill(0);
        for (int y = 0; y < h; ++y) {
            const uchar* from = src.constScanLine(y);
            for (int x = 0; x < w; ++x) {
                if (!((from[x >> 3] >> bitOf(x)) & 1)) continue;
                dst.scanLine(w - 1 - x)[y >> 3] |= uchar(1 << bitOf(y));
            }
        }
    }
    bitmap = dst;
}

void RotateBitmap180(QImage& bitmap) {
    if (bitmap.isNull()) return;
    bitmap = bitmap.mirrored(true, true);
}

// A left turn plus a half turn makes 270 degrees counter-clockwise, which is 90 clockwise; a null
// picture passes through both unchanged.
void RotateBitmapRight(QImage& bitmap) {
    RotateBitmapLeft(bitmap);
    RotateBitmap180(bitmap);
}
