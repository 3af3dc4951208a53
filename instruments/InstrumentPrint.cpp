/*
 * Fits an instrument window and its comment lines to a page and sets the painter's scale and
 * offset accordingly. The preview works out the drawing offsets and stores them in the settings,
 * where a later print on the printer picks them up.
 */
#include "instruments/InstrumentPrint.h"

#include <QPainter>

#include "platform/Extended.h"
#include "platform/Rounding.h"

bool BeginInstrumentPrint(QPainter& canvas, QSize page, bool onPrinter, PrintSettings& settings, QSize window,
                          QSize display) {
    const Extended pw = page.width(), ph = page.height();
    const Extended ww = std::max(1, window.width()), wh = std::max(1, window.height());
    const Extended comments = 10 * Extended(settings.CommentLines.size());
    Extended fit;
    int dx = 0, dy = 0;
    if (onPrinter) {
        // The tighter direction decides, and the comments count only when that is the height: a
        // 400 x 200 window with 10 comment lines on an 800 x 300 page gives 300 / (100 + 200) = 1.
        fit = pw / ww >= ph / wh ? ph / (comments + wh) : pw / ww;
        dx = settings.DrawOffsetX;
        dy = settings.DrawOffsetY;
    } else {
        fit = pw / ww;
        if (!(ph / wh > pw / ww)) fit = ph / (comments + wh + 12);
        canvas.fillRect(QRect(QPoint(0, 0), page), Qt::white);
    }
    const Extended scale = fit * settings.ZoomFactor;
    // Written as a negation so that a NaN is refused too.
    if (!(scale > 0)) return false;
    if (!onPrinter) {
        if (settings.CenterOnPage) {
            // Page 800 wide, scale 2, display 300: 200 - 150 = 50 display units, kept as 100 page
            // pixels for the preview.
            dx = RoundToInt(pw / 2 / scale - Extended(display.width()) / 2);
            dy = RoundToInt(ph / 2 / scale - Extended(display.height()) / 2);
            settings.PreviewOffsetX = RoundToInt(scale * dx);
            settings.PreviewOffsetY = RoundToInt(scale * dy);
        } else {
            dx = RoundToInt(settings.PreviewOffsetX / scale);
            dy = RoundToInt(settings.PreviewOffsetY / scale);
        }
        settings.DrawOffsetX = dx;
        settings.DrawOffsetY = dy;
    }
    // Window extent 100 to a viewport extent of round(scale x 100): the scale the page gets.
    const qreal s = qreal(RoundToInt(scale * 100)) / 100;
    // A scale of 0.004 is positive but rounds to 0 here.
    if (!(s > 0)) return false;
    canvas.scale(s, s);
    canvas.translate(dx, dy);
    return true;
}

PrintSettings InstrumentPrintDefaults() {
    PrintSettings p;
    p.DrawOffsetX = p.DrawOffsetY = p.PreviewOffsetX = p.PreviewOffsetY = 0;
    p.SizePosition = 120;
    p.ZoomFactor = 0.5;
    p.Headline.clear();
    p.BlackWhite = false;
    p.CenterOnPage = true;
    p.PrintBackground = false;
    p.PrinterIndex = -1;
    p.Orientation = 0;
    p.CommentLines.clear();
    return p;
}
