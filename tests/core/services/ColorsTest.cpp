/*
 * Checks the conversion between TColor and QColor, the scaling of a colour by a factor, and the
 * gradient fill. A TColor holds red in its lowest byte and blue in its third; a mark in the top
 * byte makes it a system colour, which is resolved before it is converted or scaled. The gradient
 * test paints into an image in memory and then samples single pixels.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "core/services/Colors.h"
#include "core/services/Gradient.h"

TEST(Colors, WindowsValuesAndQColor) {
    // 8421631 is 0x8080FF: the low byte gives red 255, the next two give 128 each.
    EXPECT_EQ(ToQColor(8421631), QColor(255, 128, 128));
    EXPECT_EQ(FromQColor(QColor(255, 128, 128)), 8421631u);
    EXPECT_EQ(FromQColor(QColor(1, 2, 3, 4)), 0x030201u);
    EXPECT_EQ(clBtnFace, 0xFF00000Fu);
    EXPECT_EQ(ToQColor(clBtnFace), QColor(240, 240, 240));
    EXPECT_EQ(ToQColor(clNone).alpha(), 0);
    EXPECT_EQ(ToQColor(0x12345678), QColor(0x78, 0x56, 0x34));
}

TEST(Colors, ScaleColor) {
    EXPECT_EQ(ScaleColor(RgbColor(100, 200, 10), 0.5), RgbColor(50, 100, 5));
    // 200 * 1.5 is 300, which is limited to 255.
    EXPECT_EQ(ScaleColor(RgbColor(100, 200, 10), 1.5), RgbColor(150, 255, 15));
    // The exact products are 2.5, 7.5 and 12.5; rounding to even gives 2, 8 and 12.
    EXPECT_EQ(ScaleColor(RgbColor(5, 15, 25), 0.5), RgbColor(2, 8, 12));  // halves to even
    EXPECT_EQ(ScaleColor(0x02000000 | RgbColor(10, 20, 30), 1), RgbColor(10, 20, 30));  // fourth byte 0
    EXPECT_EQ(ScaleColor(clBtnFace, 0.5), RgbColor(120, 120, 120));
    EXPECT_EQ(ScaleColor(0x8000000F, 0.5), RgbColor(120, 120, 120));  // the older system-colour mark
    EXPECT_EQ(ScaleColor(RgbColor(10, 20, 30), -1), 0u);
}

TEST(Colors, FillGradient) {
    QImage img(100, 50, QImage::Format_RGB32);
    img.fill(Qt::white);
    const TColor red = RgbColor(255, 0, 0), blue = RgbColor(0, 0, 255);
    auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) <= 1 && std::abs(a.green() - b.green()) <= 1 &&
               std::abs(a.blue() - b.blue()) <= 1;
    };
    {
        // The inner scope ends the painter before the image is sampled.
        QPainter p(&img);
        EXPECT_TRUE(FillGradient(p, QRect(0, 0, 100, 20), red, blue, true, true));
        EXPECT_TRUE(FillGradient(p, QRect(0, 20, 50, 20), red, blue, false, true));
        EXPECT_TRUE(FillGradient(p, QRect(50, 20, 50, 20), red, blue, true, false));
    }
    // Left to right.
    EXPECT_TRUE(img.pixelColor(0, 10) == QColor(255, 0, 0));
    // Pixel 50 of 100 is halfway: 255 * 0.5 is 127.5, so either neighbour is accepted.
    EXPECT_TRUE(near(img.pixelColor(50, 10), QColor(127, 0, 128)));
    EXPECT_TRUE(near(img.pixelColor(99, 10), QColor(3, 0, 252)));
    // Top to bottom.
    EXPECT_TRUE(img.pixelColor(10, 20) == QColor(255, 0, 0));
    EXPECT_TRUE(near(img.pixelColor(10, 30), QColor(127, 0, 128)));
    // Row 39 is step 19 of 20, where 255 * 0.05 = 12.75 of the red remains. The last row therefore
    // stays short of the end colour.
    EXPECT_TRUE(near(img.pixelColor(10, 39), QColor(12, 0, 243)));
    // Gradient off: solid start colour; nothing outside the rectangles.
    EXPECT_EQ(img.pixelColor(99, 39), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(99, 40), QColor(Qt::white));
}
