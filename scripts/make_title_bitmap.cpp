// Draws the editor's title picture "TITEL.BMP" shown while the editor starts.
// Usage: make_title_bitmap <output file>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) return 2;

    // The inside of the about box's picture panel (270 x 150 with a 3-pixel border): the
    // picture shows there whole, and alone as the splash.
    QImage image(264, 144, QImage::Format_RGB888);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, image.height());
    sky.setColorAt(0, QColor(24, 48, 96));
    sky.setColorAt(1, QColor(8, 16, 40));
    p.fillRect(image.rect(), sky);

    // A few traces of a circuit board behind the title.
    p.setPen(QPen(QColor(70, 140, 200, 110), 2));
    for (int i = 0; i < 6; ++i) {
        const int y = 18 + i * 20;
        p.drawLine(0, y, 32 + i * 16, y);
        p.drawLine(32 + i * 16, y, 48 + i * 16, y + 10);
        p.drawLine(48 + i * 16, y + 10, image.width(), y + 10);
        p.setBrush(QColor(140, 210, 255));
        p.drawEllipse(QPointF(48 + i * 16, y + 10), 2.5, 2.5);
    }

    QFont title(QStringLiteral("Liberation Sans"));
    title.setPixelSize(32);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 34, image.width(), 40), Qt::AlignCenter, QStringLiteral("Zenvarit 4.0"));
    QFont sub(QStringLiteral("Liberation Sans"));
    sub.setPixelSize(12);
    p.setFont(sub);
    p.setPen(QColor(190, 220, 255));
    p.drawText(QRect(0, 80, image.width(), 18), Qt::AlignCenter,
               QStringLiteral("Measurement \u00b7 Control \u00b7 Logic"));
    p.end();
    return image.save(QString::fromLocal8Bit(argv[1]), "BMP") ? 0 : 1;
}
