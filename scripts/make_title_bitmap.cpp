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

    QImage image(480, 280, QImage::Format_RGB888);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, image.height());
    sky.setColorAt(0, QColor(24, 48, 96));
    sky.setColorAt(1, QColor(8, 16, 40));
    p.fillRect(image.rect(), sky);

    // A few traces of a circuit board behind the title.
    p.setPen(QPen(QColor(70, 140, 200, 110), 3));
    for (int i = 0; i < 6; ++i) {
        const int y = 40 + i * 38;
        p.drawLine(0, y, 60 + i * 30, y);
        p.drawLine(60 + i * 30, y, 90 + i * 30, y + 20);
        p.drawLine(90 + i * 30, y + 20, image.width(), y + 20);
        p.setBrush(QColor(140, 210, 255));
        p.drawEllipse(QPointF(90 + i * 30, y + 20), 4, 4);
    }

    QFont title(QStringLiteral("Liberation Sans"), 40, QFont::Bold);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 70, image.width(), 70), Qt::AlignCenter, QStringLiteral("Zenvarit 4.0"));
    QFont sub(QStringLiteral("Liberation Sans"), 13);
    p.setFont(sub);
    p.setPen(QColor(190, 220, 255));
    p.drawText(QRect(0, 150, image.width(), 30), Qt::AlignCenter,
               QStringLiteral("Measurement \u00b7 Control \u00b7 Logic"));
    p.end();
    return image.save(QString::fromLocal8Bit(argv[1]), "BMP") ? 0 : 1;
}
