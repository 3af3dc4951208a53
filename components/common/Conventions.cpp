/*
 * Helpers that component classes call for their property pages, symbol marks and bit inputs;
 * nothing is stored here between calls. Page code fills a PropertyPage through PreparePage, adds
 * its rows and shows it in the shared dialog, as ShowInputCountPage does from start to end.
 * AddOptionsTail asks PinCountsEditable itself, so callers can add the tail without a check of
 * their own.
 */
#include "components/common/Conventions.h"

#include <QFontMetricsF>
#include <QPainter>

#include "core/model/SymbolFonts.h"
#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"

QString StateSection(const TIOBauteil& component, const QString& sheetName) {
    return sheetName + QLatin1Char('.') + component.DesignatorPrefix.str() +
           QString::number(component.Number);
}

bool PinCountsEditable() {
    return !SimRunning && !RuntimeMode;
}

void PreparePage(PropertyPage& page, const TIOBauteil& component, const QString& caption) {
    page.Caption = caption;
    page.HelpContext = component.HelpContext;
}

void AddOptionsTail(PropertyPage& page, TIOBauteil& component) {
    if (!PinCountsEditable()) return;
    page.AddCaption(Translate(QStringLiteral("Optionen")));
    page.AddEdit(Translate(QStringLiteral("Name")), component.UserName, 0, 120);
    page.AddCheck(Translate(QStringLiteral("Zur Laufzeit einstellbar")), component.RuntimeAdjustable);
}

int ShowInputCountPage(TIOBauteil& component, int minimum, int maximum) {
    QStringList counts;
    for (int n = minimum; n <= maximum; ++n) counts << QString::number(n);
    int index = component.InputCount - minimum;
    PropertyPage page;
    PreparePage(page, component, component.GetDefaultCaption());
    page.AddCombo(Translate(QStringLiteral("Eingänge")), index, counts, 64);
    const int result = SharedPropertyDialog().ShowModal(page);
    // With minimum 2, a component of 4 inputs starts at index 2, and picking index 5 gives it 7.
    // An index outside the list changes nothing.
    if (index >= 0 && index < counts.size()) component.SetInputCount(index + minimum);
    return result;
}

QColor MarkColour(const TIOBauteil& component) {
    return component.Selected ? QColor(255, 0, 0) : QColor(0, 0, 0);
}

QPoint BodyCentre(const TIOBauteil& component) {
    const QRect& b = component.BodyRect;
    // Halving the distance, not the sum, rounds toward the left and top even at negative
    // coordinates: -5 to 0 gives -3.
    return {b.left() + (b.right() - b.left()) / 2, b.top() + (b.bottom() - b.top()) / 2};
}

void DrawMarkText(QPainter& canvas, const TIOBauteil& component, int x, int y, int height,
                  const QString& text) {
    canvas.save();
    canvas.setFont(ArialOfCellHeight(height));
    canvas.setPen(MarkColour(component));
    canvas.setBrush(Qt::NoBrush);
    // drawText places the baseline, so the ascent is added to bring the cell's top to y.
    canvas.drawText(QPointF(x, y + QFontMetricsF(canvas.font()).ascent()), text);
    canvas.restore();
}

void NameAfterKind(TIOBauteil& component) {
    component.SetUserName(component.GetDefaultCaption());
}

uint32_t InputNumber(const TIOBauteil& component, int first, int bits) {
    uint32_t value = 0;
    // With first = 6 and bits = 4, inputs 6 and 8 high give 1 + 4 = 5.
    for (int b = 0; b < bits; ++b) value |= uint32_t(component.GetInputBit(first + b)) << b;
    return value;
}
