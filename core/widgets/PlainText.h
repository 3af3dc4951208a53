#pragma once
// Texts from outside the program (a project, a file name, an INI file, a peer) are shown as they
// stand: Qt reads a text that looks like markup as rich text, and an image tag in a file name
// would then make it open that file (a FIFO there blocks the program). Every message box of the
// program is shown through ShowMessageBox, and every other place that shows such a text uses
// the plain text format or PlainToolTip.
#include <QMessageBox>
#include <QString>
#include <QStringList>

class QWidget;

// A modal message box over `parent` with `caption`, `text` as plain text, an icon and buttons;
// the button pressed (the escape button's when the box was closed otherwise).
QMessageBox::StandardButton ShowMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                                           const QString& text,
                                           QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                           QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

// A modal message box whose buttons have texts of their own (`buttons`, left to right): the
// index of the button pressed, `escape`'s when the box was closed otherwise.
int ShowChoiceBox(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text,
                  const QStringList& buttons, int defaultButton, int escape);

// A tool tip showing `text` as it stands: tool tips have no text format of their own, so the
// text is escaped and given as rich text (line breaks kept). An empty text gives no tool tip.
QString PlainToolTip(const QString& text);
