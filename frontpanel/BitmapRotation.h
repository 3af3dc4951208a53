#pragma once
// Turning pictures by 90, 180 and 270 degrees. Colour tables and pixel formats are kept, so a
// picture with a palette stays one and the pixels keep their exact values.
#include <QImage>

// 90 degrees counter-clockwise: the top row becomes the left column, read from bottom to top.
void RotateBitmapLeft(QImage& bitmap);
// 90 degrees clockwise.
void RotateBitmapRight(QImage& bitmap);
// Mirrored in both directions.
void RotateBitmap180(QImage& bitmap);
