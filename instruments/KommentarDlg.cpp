/*
 * Builds the annotation dialog and moves its numbers between the public fields and the text edits.
 * Showing the dialog writes the point into the edits; closing it by whatever result parses them
 * back and records in NumbersValid whether that worked. The caller therefore sets the point before
 * showing, and afterwards looks at both the result code and NumbersValid. The font and error
 * dialogs are called through replaceable functions.
 */
#include "instruments/KommentarDlg.h"

#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/services/FloatText.h"
#include "core/services/Language.h"
#include "core/services/TimeTexts.h"
#include "core/widgets/PlainText.h"

namespace {
// The number in the system's format, as typed into a text field; false when it is none.
bool TextToDouble(const QString& text, double& value) {
    // The value is written only on success, so the caller's number survives a bad text. Blanks
    // around the number are accepted, and the decimal sign is the one of the system's locale.
    bool ok = false;
    const double v = CurrentSystemFormats().locale.toDouble(text.trimmed(), &ok);
    if (ok) value = v;
    return ok;
}
}  // namespace

TKommentarDlg::TKommentarDlg(QWidget* parent) : QDialog(parent) {
    setModal(true);
    resize(315, 191);
    auto* outer = new QVBoxLayout(this);
    GroupBox1 = new QGroupBox(this);
    auto* grid = new QGridLayout(GroupBox1);
    Label2 = new QLabel(GroupBox1);
    Label3 = new QLabel(GroupBox1);
    Label4 = new QLabel(GroupBox1);
    xEdit = new QLineEdit(GroupBox1);
    yEdit = new QLineEdit(GroupBox1);
    xEdit->setFixedWidth(101);
    yEdit->setFixedWidth(101);
    KommentarEdit = new QLineEdit(GroupBox1);
    KommentarEdit->setMinimumWidth(221);
    defaultBtn = new QToolButton(GroupBox1);
    FontBtn = new QToolButton(GroupBox1);
    grid->addWidget(Label2, 0, 0);
    grid->addWidget(xEdit, 0, 1);
    grid->addWidget(defaultBtn, 0, 2);
    grid->addWidget(Label3, 1, 0);
    grid->addWidget(yEdit, 1, 1);
    grid->addWidget(FontBtn, 1, 2);
    grid->addWidget(Label4, 2, 0);
    grid->addWidget(KommentarEdit, 2, 1, 1, 2);
    outer->addWidget(GroupBox1);
    auto* buttons = new QHBoxLayout;
    BitBtn1 = new QPushButton(this);
    Button2 = new QPushButton(this);
    Button1 = new QPushButton(QStringLiteral("&OK"), this);
    // Return in an edit thereby acts as OK.
    Button1->setDefault(true);
    buttons->addWidget(BitBtn1);
    buttons->addStretch(1);
    buttons->addWidget(Button2);
    buttons->addWidget(Button1);
    outer->addLayout(buttons);

    // The buttons end in done() and not in accept() or reject(), so each result code passes
    // through the parsing there.
    connect(BitBtn1, &QPushButton::clicked, this, [this] { done(kDelete); });
    connect(Button2, &QPushButton::clicked, this, [this] { done(2); });
    connect(Button1, &QPushButton::clicked, this, [this] { done(1); });
    connect(defaultBtn, &QToolButton::clicked, this, [this] { defaultBtnClick(); });
    connect(FontBtn, &QToolButton::clicked, this, [this] { FontBtnClick(); });
    // The font is passed by reference and changes only when the font dialog was confirmed.
    ChooseFont = [this](QFont& font) {
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, font, this);
        if (ok) font = chosen;
        return ok;
    };
    ShowError = [this](const QString& text) { ShowMessageBox(this, QMessageBox::Critical, QString(), text); };
    SetLanguageTexts();
}

void TKommentarDlg::SetLanguageTexts() {
    setWindowTitle(tr3("Beschriftung bearbeiten", "Edit inscription", "Editer inscription"));
    GroupBox1->setTitle(tr3("kommentierter Punkt", "Point", "Point"));
    BitBtn1->setText(
        tr3("   Beschriftung &löschen", "      Delete inscription", "      Effacer inscription"));
    defaultBtn->setText(tr3("&Standardtext", "Default inscription", "Inscription par défaut"));
    Label2->setText(tr3("x-Wert:", "x-value:", "Valeur x:"));
    Label3->setText(tr3("y-Wert:", "y-value:", "Valeur y:"));
    Label4->setText(tr3("Text:", "Text:", "Texte:"));
    FontBtn->setText(tr3("Schri&ftart...", "&Font...", "&Fonte..."));
    Button2->setText(tr3("&Abbrechen", "&Cancel", "&Annuler"));
}

void TKommentarDlg::showEvent(QShowEvent* event) {
    // The edits are refilled at each show, so a dialog used again starts from the current X and Y
    // and not from old text.
    QDialog::showEvent(event);
    FormShow();
}

void TKommentarDlg::FormShow() {
    xEdit->setText(FloatToStrF(X, 4, 4));
    yEdit->setText(FloatToStrF(Y, 4, 4));
}

bool TKommentarDlg::FormClose() {
    // Both numbers are parsed into locals first, so X and Y change together or not at all: with
    // "1" and "abc" the error names "abc" and X keeps its old value. The loop stops at the first
    // bad text, so one attempt shows one error.
    double x = X, y = Y;
    for (QLineEdit* edit : {xEdit, yEdit}) {
        if (!TextToDouble(edit->text(), edit == xEdit ? x : y)) {
            ShowError(tr3("'%1' ist kein gültiger Gleitkommawert", "'%1' is not a valid floating point value",
                          "'%1' n'est pas une valeur en virgule flottante correcte")
                          .arg(edit->text()));
            return false;
        }
    }
    X = x;
    Y = y;
    return true;
}

void TKommentarDlg::defaultBtnClick() {
    // The typed numbers are taken over first, so that the default text names them and not the
    // point the dialog was opened with; with a bad number the text stays unchanged.
    if (!FormClose()) return;
    KommentarEdit->setText(QStringLiteral("x=") + FloatToStrF(X, 4, 4) + QStringLiteral(" ; y=") +
                           FloatToStrF(Y, 4, 4));
}

void TKommentarDlg::FontBtnClick() {
    // Works on a copy, so a cancelled choice leaves DlgFont as it was.
    QFont font = DlgFont;
    if (ChooseFont(font)) DlgFont = font;
}

void TKommentarDlg::done(int result) {
    // A bad number does not keep the dialog open: the error is shown, the flag is cleared and the
    // dialog closes with the requested result. This holds for cancel and delete as well.
    NumbersValid = FormClose();
    QDialog::done(result);
}
