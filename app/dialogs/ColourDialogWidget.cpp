/*
 * Runs Qt's colour dialog preloaded with the caller's custom colours, and writes the picked colour
 * and the edited custom colours back only when the user accepts.
 */
#include "app/dialogs/ColourDialogWidget.h"

#include <QApplication>
#include <QColorDialog>

bool QtColourChooser::Choose(TColor& colour, CustomColours& custom) {
    for (int i = 0; i < kCustomColourCount; ++i) QColorDialog::setCustomColor(i, ToQColor(custom[size_t(i)]));
    QColorDialog dialog(ToQColor(colour), QApplication::activeWindow());
    if (dialog.exec() != QDialog::Accepted) return false;
    colour = FromQColor(dialog.selectedColor());
    for (int i = 0; i < kCustomColourCount; ++i) custom[size_t(i)] = FromQColor(QColorDialog::customColor(i));
    return true;
}
