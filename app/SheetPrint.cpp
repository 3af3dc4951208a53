/*
 * Paints a sheet, scaled and shifted, onto a page and wraps this painting as a PrintJob. A preview
 * pass works out the offset and leaves it in DrawOffsetX and DrawOffsetY; a printer pass only
 * reads it there, so a preview must come first for both to agree. The offset is in sheet units and
 * therefore holds at either resolution.
 */
#include "app/SheetPrint.h"

#include <QPainter>
#include <algorithm>

#include "core/services/Globals.h"
#include "core/sheet/Platine.h"
#include "platform/Rounding.h"

namespace {

QRect ObjectsBounds(const TPlatine& sheet) {
    QRect all;
    bool any = false;
    for (const auto& o : sheet.Objects()) {
        const QRect b = o->GetBounds();
        all = any ? all.united(b) : b;
        any = true;
    }
    // Without objects this is a null rectangle, and centring then puts the sheet's origin near the
    // middle of the page.
    return all;
}

}  // namespace

void PaintSheetPage(QPainter& p, QSize page, bool onPrinter, PrintSettings& settings, TPlatine& sheet) {
    const QSize control = sheet.PixelSize();
    const double W = std::max(1, control.width()), H = std::max(1, control.height());
    // The tighter direction decides: 400 x 400 on a page of 800 x 600 gives min(2, 1.5) = 1.5 at
    // factor 1.
    const double q = std::min(page.width() / W, page.height() / H) * settings.ZoomFactor;
    // Written this way round it also stops on NaN; the divisions by q below need a positive value.
    if (!(q > 0)) return;
    int ox = 0, oy = 0;
    if (onPrinter) {
        ox = settings.DrawOffsetX;
        oy = settings.DrawOffsetY;
    } else {
        p.fillRect(QRect(QPoint(0, 0), page), Qt::white);
        // The preview offsets are page pixels: 150 at q = 1.5 become 100 sheet units.
        ox = RoundToInt(settings.PreviewOffsetX / q);
        oy = RoundToInt(settings.PreviewOffsetY / q);
        if (settings.CenterOnPage) {
            const QRect r = ObjectsBounds(sheet);
            ox = RoundToInt(page.width() / 2.0 / q - r.left() - (r.right() - r.left()) / 2.0);
            oy = RoundToInt(page.height() / 2.0 / q - r.top() - (r.bottom() - r.top()) / 2.0);
            settings.PreviewOffsetX = RoundToInt(q * ox);
            settings.PreviewOffsetY = RoundToInt(q * oy);
        }
        settings.DrawOffsetX = ox;
        settings.DrawOffsetY = oy;
    }
    // Isotropic: 1000 sheet units are round(q * 1000) pixels, from the offset point.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(RoundToInt(ox * q), RoundToInt(oy * q));
    const double s = RoundToInt(q * 1000) / 1000.0;
    p.scale(s, s);
    const bool blackWhite = settings.BlackWhite;
    sheet.PrintMode = blackWhite;
    GradientsOn = !blackWhite;
    sheet.PaintObjects(p, QRect(0, 0, sheet.SheetWidth, sheet.SheetHeight));
    // GradientsOn is global, so leaving it off would change other painting too.
    sheet.PrintMode = false;
    GradientsOn = true;
    p.restore();
}

PrintJob SheetPrintJob(TPlatine& sheet) {
    PrintJob job;
    job.Title = QStringLiteral("Zenvarit");
    job.HideBackground = true;
    job.HideTextBtn = true;
    // The sheet is captured by reference and must outlive the job.
    job.Paint = [&sheet](QPainter& p, QSize size, bool onPrinter, PrintSettings& settings) {
        PaintSheetPage(p, size, onPrinter, settings, sheet);
    };
    return job;
}
