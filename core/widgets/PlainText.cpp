/*
 * Builds each box on the stack, sets its text to plain before showing it, and turns Qt's clicked
 * button into a value the caller can compare: a standard button or an index. Both boxes block
 * until answered.
 */
#include "core/widgets/PlainText.h"

#include <QPushButton>
#include <QTextDocument>
#include <algorithm>
#include <vector>

QMessageBox::StandardButton ShowMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                                           const QString& text, QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton) {
    QMessageBox box(icon, caption, text, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    if (defaultButton != QMessageBox::NoButton) box.setDefaultButton(defaultButton);
    // A result of -1 names no button; it is reported as Cancel, even when `buttons` has none.
    if (box.exec() == -1) return QMessageBox::Cancel;
    return box.standardButton(box.clickedButton());
}

int ShowChoiceBox(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text,
                  const QStringList& buttons, int defaultButton, int escape) {
    QMessageBox box(icon, caption, text, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    std::vector<QPushButton*> pushed;
    for (const QString& label : buttons) pushed.push_back(box.addButton(label, QMessageBox::ActionRole));
    // An index outside the list, such as -1, sets no default.
    if (defaultButton >= 0 && defaultButton < buttons.size()) box.setDefaultButton(pushed[defaultButton]);
    if (escape >= 0 && escape < buttons.size()) box.setEscapeButton(pushed[escape]);
    box.exec();
    const auto clicked = std::find(pushed.begin(), pushed.end(), box.clickedButton());
    // Positions in `pushed` equal those in `buttons`; `escape` comes back unchecked.
    return clicked == pushed.end() ? escape : int(clicked - pushed.begin());
}

QString PlainToolTip(const QString& text) {
    // An empty text would become an empty paragraph, which is not an empty tool tip.
    if (text.isEmpty()) return {};
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}
