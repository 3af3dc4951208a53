/*
 * Paints the toolbar pictures from shapes instead of loading image files. MakeToolIcon asks Render
 * for two sizes; Render scales a painter so that Draw can work in the same 20-unit grid at either
 * size, and Draw picks the shapes for the icon. The small helpers draw motifs that several icons
 * share. Pen and brush stay on the painter after a helper returns, and later shapes cover earlier
 * ones, so the order of the calls is part of each picture. Like any use of QPixmap, this needs a
 * running GUI application.
 */
#include "core/services/ToolIcons.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cmath>

namespace {

// Every picture is drawn on a 20 × 20 grid.
constexpr int kSide = 20;

const QColor kOutline(60, 60, 60);
const QColor kPaper(255, 255, 255);
// Magnifier takes the red, green and blue from here and adds its own transparency.
const QColor kLens(200, 230, 255);

// Draws a sheet whose upper right corner is folded over by a third of its width: a sheet 9 wide
// loses a corner of 3 by 3. The outline pen and the white brush remain set afterwards.
void Page(QPainter& p, const QRectF& r) {
    const qreal fold = r.width() / 3;
    QPainterPath page;
    page.moveTo(r.topLeft());
    page.lineTo(r.right() - fold, r.top());
    page.lineTo(r.right(), r.top() + fold);
    page.lineTo(r.bottomRight());
    page.lineTo(r.bottomLeft());
    page.closeSubpath();
    p.setPen(QPen(kOutline, 1));
    p.setBrush(kPaper);
    p.drawPath(page);
    // The open line adds the turned-down flap inside the cut corner; a polyline is not filled, so
    // the brush plays no part.
    p.drawPolyline(QPolygonF{
        {r.right() - fold, r.top()}, {r.right() - fold, r.top() + fold}, {r.right(), r.top() + fold}});
}

// `step` is the distance from one line to the next, so 4 lines from 6.5 with step 3 end at 15.5.
// The bluish pen remains set.
void Lines(QPainter& p, qreal left, qreal right, qreal top, int count, qreal step) {
    p.setPen(QPen(QColor(90, 90, 160), 1));
    for (int i = 0; i < count; ++i) p.drawLine(QPointF(left, top + i * step), QPointF(right, top + i * step));
}

// A lens at the upper left with its handle to the lower right; the lens's centre is returned.
QPointF Magnifier(QPainter& p) {
    const QPointF c(8, 8);
    p.setPen(QPen(QColor(90, 60, 30), 3.2, Qt::SolidLine, Qt::RoundCap));
    // The handle comes first so that the rim of the lens, drawn next, covers its rounded upper
    // end.
    p.drawLine(QPointF(13, 13), QPointF(18, 18));
    p.setPen(QPen(kOutline, 1.6));
    // The alpha of 170 lets what lies below shine through, which is why the zoom icons with a
    // background draw it before calling this.
    p.setBrush(QColor(kLens.red(), kLens.green(), kLens.blue(), 170));
    p.drawEllipse(c, 6, 6);
    return c;
}

// Draws a minus, or a plus with the second stroke. The arms of 3 units fit inside the lens of
// radius 6 around the same centre.
void Sign(QPainter& p, QPointF c, bool plus) {
    p.setPen(QPen(Qt::black, 1.8));
    p.drawLine(c - QPointF(3, 0), c + QPointF(3, 0));
    if (plus) p.drawLine(c - QPointF(0, 3), c + QPointF(0, 3));
}

// A component body with two inputs and one output.
void Block(QPainter& p, const QRectF& body, const QColor& fill) {
    // The connections stick out 3 units on both sides, so a body needs that much room: one that
    // ends at 16.5 reaches 19.5 of the 20 units. The inputs sit at one and two thirds of the
    // height.
    p.setPen(QPen(kOutline, 1));
    p.drawLine(QPointF(body.left() - 3, body.top() + body.height() / 3),
               QPointF(body.left(), body.top() + body.height() / 3));
    p.drawLine(QPointF(body.left() - 3, body.top() + 2 * body.height() / 3),
               QPointF(body.left(), body.top() + 2 * body.height() / 3));
    p.drawLine(QPointF(body.right(), body.center().y()), QPointF(body.right() + 3, body.center().y()));
    p.setBrush(fill);
    p.drawRect(body);
}

// Many edges lie on half units because a pen 1 unit wide then covers exactly one row or column of
// pixels at 20 pixels, which keeps them sharp under antialiasing. There is no default branch, so
// an icon without a case leaves the picture empty.
void Draw(QPainter& p, ToolIcon icon) {
    switch (icon) {
        case ToolIcon::New:
            Page(p, QRectF(4.5, 1.5, 11, 17));
            break;
        case ToolIcon::Open: {
            p.setPen(QPen(QColor(120, 90, 20), 1));
            p.setBrush(QColor(230, 190, 80));
            p.drawPolygon(
                QPolygonF{{1.5, 4.5}, {7.5, 4.5}, {9.5, 6.5}, {17.5, 6.5}, {17.5, 16.5}, {1.5, 16.5}});
            p.setBrush(QColor(250, 220, 120));
            // The lighter front shares its lower edge with the back and leans to the right,
            // covering the lower part of the back.
            p.drawPolygon(QPolygonF{{4.5, 9.5}, {19.5, 9.5}, {17.5, 16.5}, {1.5, 16.5}});
            break;
        }
        case ToolIcon::Save:
            p.setPen(QPen(QColor(20, 40, 90), 1));
            p.setBrush(QColor(60, 100, 180));
            p.drawRect(QRectF(2.5, 2.5, 15, 15));
            p.setBrush(kPaper);
            // The white and the dark field are painted onto the blue square and reuse its pen.
            p.drawRect(QRectF(5.5, 2.5, 9, 6));
            p.setBrush(QColor(40, 40, 40));
            p.drawRect(QRectF(6.5, 12.5, 7, 5));
            break;
        case ToolIcon::Print:
            Page(p, QRectF(5.5, 1.5, 9, 8));
            p.setPen(QPen(kOutline, 1));
            p.setBrush(QColor(180, 180, 180));
            // The body hides the lower edge of the sheet above it, and the second sheet is then
            // laid over the lower edge of the body.
            p.drawRoundedRect(QRectF(1.5, 8.5, 17, 7), 1.5, 1.5);
            p.setBrush(kPaper);
            p.drawRect(QRectF(5.5, 13.5, 9, 5));
            p.setPen(QPen(QColor(40, 160, 40), 1.5));
            // A point takes its size and colour from the pen alone, here a green dot 1.5 units
            // wide.
            p.drawPoint(QPointF(15.5, 10.5));
            break;
        case ToolIcon::Cut:
            p.setPen(QPen(QColor(110, 110, 120), 1.6, Qt::SolidLine, Qt::RoundCap));
            // The two strokes mirror each other about x = 10 and cross near y = 6.7; each leads
            // down to one of the rings.
            p.drawLine(QPointF(6, 13), QPointF(13, 2));
            p.drawLine(QPointF(14, 13), QPointF(7, 2));
            p.setPen(QPen(QColor(180, 30, 30), 1.6));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QPointF(5, 15.5), 2.6, 2.6);
            p.drawEllipse(QPointF(15, 15.5), 2.6, 2.6);
            break;
        case ToolIcon::Copy:
            Page(p, QRectF(2.5, 1.5, 9, 12));
            // The second sheet lies 6 units to the right and 5 down, and its white fill hides the
            // corner of the first.
            Page(p, QRectF(8.5, 6.5, 9, 12));
            break;
        case ToolIcon::Paste:
            p.setPen(QPen(QColor(90, 60, 20), 1));
            p.setBrush(QColor(180, 130, 60));
            p.drawRoundedRect(QRectF(2.5, 3.5, 12, 15), 1.5, 1.5);
            p.setBrush(QColor(150, 150, 150));
            p.drawRect(QRectF(5.5, 1.5, 6, 3));
            // The sheet comes last and reaches beyond the board on the right, so it appears to lie
            // on top.
            Page(p, QRectF(8.5, 7.5, 10, 11));
            break;
        case ToolIcon::Duplicate:
            Block(p, QRectF(4.5, 2.5, 7, 9), QColor(220, 220, 250));
            Block(p, QRectF(9.5, 8.5, 7, 9), QColor(220, 220, 250));
            break;
        case ToolIcon::Delete:
            p.setPen(QPen(QColor(200, 20, 20), 3, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(4, 4), QPointF(16, 16));
            p.drawLine(QPointF(16, 4), QPointF(4, 16));
            break;
        case ToolIcon::Text: {
            QFont font(QStringLiteral("Liberation Serif"));
            font.setPixelSize(17);
            font.setBold(true);
            QPainterPath a;
            // The letter is added as a path so that the brush fills it and it scales with the
            // grid; y = 16 is its baseline. Without a pen its strokes do not grow thicker.
            a.addText(QPointF(3, 16), font, QStringLiteral("A"));
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(20, 20, 120));
            p.drawPath(a);
            p.setPen(QPen(kOutline, 1));
            p.drawLine(QPointF(15.5, 3), QPointF(15.5, 17));
            break;
        }
        case ToolIcon::Grid:
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(40, 40, 40));
            // The squares start at 3, 7.5, 12 and 16.5 in both directions, so the last ones end at
            // 18.1.
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x) p.drawRect(QRectF(3 + 4.5 * x, 3 + 4.5 * y, 1.6, 1.6));
            break;
        case ToolIcon::PartsList:
            Page(p, QRectF(3.5, 1.5, 13, 17));
            Lines(p, 8, 13, 6.5, 4, 3);
            p.setPen(QPen(QColor(180, 30, 30), 1.6));
            // The red points use the start 6.5 and the step 3 of the lines above, so that each
            // sits level with its line; change them together.
            for (int i = 0; i < 4; ++i) p.drawPoint(QPointF(6, 6.5 + 3 * i));
            break;
        case ToolIcon::ZoomPlus:
            // The argument is evaluated first, so the lens is already painted when the sign goes
            // on top of it, at the centre that Magnifier returns.
            Sign(p, Magnifier(p), true);
            break;
        case ToolIcon::ZoomMinus:
            Sign(p, Magnifier(p), false);
            break;
        case ToolIcon::ZoomAll:
            Page(p, QRectF(6.5, 4.5, 12, 14));
            Magnifier(p);
            break;
        case ToolIcon::ZoomObjects:
            p.setPen(QPen(kOutline, 1));
            p.setBrush(QColor(120, 200, 120));
            p.drawRect(QRectF(12.5, 2.5, 5, 5));
            p.setBrush(QColor(230, 150, 90));
            p.drawEllipse(QPointF(15, 12), 3, 3);
            Magnifier(p);
            break;
        case ToolIcon::ZoomMarked:
            p.setPen(QPen(QColor(200, 20, 20), 1, Qt::DashLine));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(8.5, 1.5, 10, 10));
            Magnifier(p);
            break;
        case ToolIcon::Compile: {
            // A gear: the build turns the project into a program.
            QPainterPath gear;
            const QPointF c(10, 10);
            for (int i = 0; i < 16; ++i) {
                const double a = i * M_PI / 8;
                // Pairs of points alternate between the radii: i = 0 and 1 lie at 8.5, 2 and 3 at
                // 6. The 16 points, 22.5 degrees apart, thus give four teeth.
                const double r = (i / 2) % 2 ? 6.0 : 8.5;
                const QPointF q = c + QPointF(r * std::cos(a), r * std::sin(a));
                if (i == 0)
                    gear.moveTo(q);
                else
                    gear.lineTo(q);
            }
            gear.closeSubpath();
            // The circle belongs to the same path, and the path's default odd-even rule leaves it
            // unfilled, so the toolbar shows through the hole.
            gear.addEllipse(c, 2.5, 2.5);
            p.setPen(QPen(kOutline, 1));
            p.setBrush(QColor(150, 150, 170));
            p.drawPath(gear);
            break;
        }
        case ToolIcon::Configure:
            p.setPen(QPen(kOutline, 1));
            p.drawLine(QPointF(5, 5), QPointF(5, 16));
            // The branches end at the middle of the left edges of the two lower boxes, which span
            // 7.5 to 12.5 and 13.5 to 18.5.
            for (int y : {10, 16}) p.drawLine(QPointF(5, y), QPointF(10, y));
            p.setBrush(QColor(240, 200, 80));
            p.drawRect(QRectF(2.5, 1.5, 6, 5));
            p.setBrush(QColor(120, 180, 240));
            p.drawRect(QRectF(10.5, 7.5, 7, 5));
            p.drawRect(QRectF(10.5, 13.5, 7, 5));
            break;
        case ToolIcon::ConfigureHardware:
            p.setPen(QPen(QColor(150, 150, 150), 1.2));
            // Four pins on each side at y = 5, 8.5, 12 and 15.5 stop where the outline of the body
            // begins.
            for (int i = 0; i < 4; ++i) {
                p.drawLine(QPointF(2, 5 + 3.5 * i), QPointF(5, 5 + 3.5 * i));
                p.drawLine(QPointF(15, 5 + 3.5 * i), QPointF(18, 5 + 3.5 * i));
            }
            p.setPen(QPen(Qt::black, 1));
            p.setBrush(QColor(40, 40, 40));
            p.drawRect(QRectF(5.5, 2.5, 9, 15));
            p.setBrush(QColor(200, 200, 200));
            p.drawEllipse(QPointF(8, 5), 1, 1);
            break;
        case ToolIcon::FrontPanel:
            p.setPen(QPen(kOutline, 1));
            p.setBrush(QColor(200, 200, 200));
            p.drawRect(QRectF(1.5, 3.5, 17, 13));
            p.setBrush(QColor(70, 70, 70));
            // The circles keep the outline pen of the panel; only the brush changes from one to
            // the next.
            p.drawEllipse(QPointF(6, 10), 3, 3);
            p.setBrush(QColor(230, 30, 30));
            p.drawEllipse(QPointF(13, 7), 1.6, 1.6);
            p.setBrush(QColor(30, 200, 30));
            p.drawEllipse(QPointF(13, 13), 1.6, 1.6);
            break;
        case ToolIcon::Select:
            p.setPen(QPen(Qt::black, 1));
            p.setBrush(kPaper);
            // The polygon closes itself from the last corner back to the tip at (5, 2).
            p.drawPolygon(
                QPolygonF{{5, 2}, {5, 16}, {8.5, 12.5}, {11, 18}, {13, 17}, {10.5, 11.5}, {15, 11.5}});
            break;
        case ToolIcon::Wire:
            p.setPen(QPen(QColor(0, 0, 160), 1.6));
            p.drawPolyline(QPolygonF{{3, 4}, {10, 4}, {10, 16}, {17, 16}});
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(200, 20, 20));
            // The red ends are drawn after the wire, so they cover its two end points.
            p.drawEllipse(QPointF(3, 4), 2, 2);
            p.drawEllipse(QPointF(17, 16), 2, 2);
            break;
        case ToolIcon::Zoom:
            Magnifier(p);
            break;
        case ToolIcon::Start:
            p.setPen(QPen(QColor(0, 100, 0), 1));
            p.setBrush(QColor(40, 190, 40));
            p.drawPolygon(QPolygonF{{5, 3}, {17, 10}, {5, 17}});
            break;
        case ToolIcon::Stop:
            p.setPen(QPen(QColor(120, 0, 0), 1));
            p.setBrush(QColor(210, 30, 30));
            p.drawRect(QRectF(4.5, 4.5, 11, 11));
            break;
        case ToolIcon::LineStates:
            // A wire high (red) and low (blue).
            p.setPen(QPen(QColor(220, 20, 20), 2));
            p.drawPolyline(QPolygonF{{2, 14}, {6, 14}, {6, 5}, {11, 5}});
            p.setPen(QPen(QColor(20, 60, 220), 2));
            // The blue part begins at (11, 5), where the red one ends, so the two read as one
            // continuous line.
            p.drawPolyline(QPolygonF{{11, 5}, {11, 14}, {18, 14}});
            break;
        case ToolIcon::ComponentStates:
            Block(p, QRectF(5.5, 4.5, 9, 11), QColor(250, 120, 120));
            p.setPen(QPen(Qt::black, 1.4));
            // Text takes its colour from the pen, hence the change to black. The rectangle repeats
            // the body given to Block, which centres the digit in it.
            p.drawText(QRectF(5.5, 4.5, 9, 11), Qt::AlignCenter, QStringLiteral("1"));
            break;
        case ToolIcon::ComponentHints:
            p.setPen(QPen(kOutline, 1));
            p.setBrush(QColor(255, 255, 225));
            p.drawRect(QRectF(1.5, 3.5, 17, 11));
            // The pointer hangs from y = 14.5, the lower edge of the box.
            p.drawPolygon(QPolygonF{{5, 14.5}, {5, 18.5}, {9, 14.5}});
            Lines(p, 4, 16, 7.5, 2, 3.5);
            break;
        case ToolIcon::Help: {
            p.setPen(QPen(QColor(20, 60, 140), 1));
            p.setBrush(QColor(60, 120, 210));
            p.drawEllipse(QPointF(10, 10), 8.5, 8.5);
            QFont font(QStringLiteral("Liberation Sans"));
            font.setPixelSize(14);
            font.setBold(true);
            QPainterPath mark;
            const QRectF box = QFontMetricsF(font).boundingRect(QStringLiteral("?"));
            // Centres the visible glyph rather than its advance width: with a left bearing of 1
            // and a width of 8 the text starts at 5, and the mark spans 6 to 14.
            mark.addText(QPointF(10 - box.width() / 2 - box.left(), 15), font, QStringLiteral("?"));
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::white);
            p.drawPath(mark);
            break;
        }
    }
}

QPixmap Render(ToolIcon icon, int side) {
    QPixmap pixmap(side, side);
    // A new pixmap has undefined contents, so it is cleared before painting; what the icon leaves
    // free stays transparent.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // After this one grid unit is side / 20 pixels, 2 for a side of 40. `side` must be above 0, as
    // a pixmap without size cannot be painted on.
    p.scale(qreal(side) / kSide, qreal(side) / kSide);
    Draw(p, icon);
    return pixmap;
}

}  // namespace

QIcon MakeToolIcon(ToolIcon icon, int side) {
    QIcon result;
    result.addPixmap(Render(icon, side));
    // QIcon chooses between its pixmaps by the size requested. The doubled picture is drawn afresh
    // from the shapes, so larger or high-resolution displays get sharp edges instead of an
    // enlarged small image.
    result.addPixmap(Render(icon, 2 * side));
    return result;
}
