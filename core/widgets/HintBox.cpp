/*
 * Measures a hint when its text changes and later paints it from the stored lines with the same
 * font, so size and drawing agree. The box starts hidden, and nothing here shows or places it;
 * that is left to its owner.
 */
#include "core/widgets/HintBox.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

THintBox::THintBox(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    setFont(f);
    resize(7, 5);
    hide();
}

QStringList THintBox::SplitLines(const QString& text) {
    if (text.isEmpty()) return {};
    QStringList lines = text.split(u'\r');
    // split leaves an empty part after a final separator: "a\r" gives "a" and "", and the second
    // goes.
    if (text.endsWith(u'\r')) lines.removeLast();
    return lines;
}

void THintBox::ShowText(const QString& text) {
    if (text == hintText_) return;
    hintText_ = text;
    lines_ = SplitLines(text);
    const QFontMetrics m(font());
    int widest = 0;
    for (const QString& line : lines_) widest = std::max(widest, m.horizontalAdvance(line));
    // paintEvent starts the text at x 3 and y 2; the rest of the 7 and 5 pixels is the right and
    // bottom margin.
    resize(widest + 7, 5 + m.height() * int(lines_.size()));
    update();
}

void THintBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int w = width(), h = height();
    p.setPen(Qt::gray);
    p.setBrush(QColor(0xFF, 0xFF, 0xE1));  // the tool-tip background
    p.drawRect(0, 0, w - 1, h - 1);
    p.setPen(Qt::black);
    p.drawLine(2, h - 1, w - 1, h - 1);
    p.drawLine(w - 1, h - 1, w - 1, 2);
    const QFontMetrics m(font());
    int y = 2;
    for (const QString& line : lines_) {
        p.drawText(3, y + m.ascent(), line);
        y += m.height();
    }
}
