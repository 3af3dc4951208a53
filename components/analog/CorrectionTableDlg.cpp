/*
 * Lets the user edit a sorted point list through a grid and two edits, with the list in Werte as
 * the master and the grid as its display. Typing an input selects the first point at or above it,
 * and selecting a row by hand copies that point into the edits. The buttons change Werte and then
 * call FillGrid, which rebuilds the rows, selects again and updates the buttons. Grid rows and
 * list indices must stay equal, because the selected row is used directly as the point's index.
 */
#include "components/analog/CorrectionTableDlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/services/Conversions.h"
#include "core/services/FloatText.h"
#include "core/services/Help.h"
#include "core/services/Language.h"
#include "core/widgets/PlainText.h"

TKorrekturtabelleDlg::TKorrekturtabelleDlg(QWidget* parent) : QDialog(parent) {
    setModal(true);
    resize(376, 299);
    auto* outer = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    Grid = new QTableWidget(0, 2, this);
    Grid->setColumnWidth(0, 79);
    Grid->setColumnWidth(1, 83);
    Grid->verticalHeader()->hide();
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    top->addWidget(Grid, 1);

    GroupBox = new QGroupBox(this);
    auto* box = new QGridLayout(GroupBox);
    E_Label = new QLabel(GroupBox);
    A_Label = new QLabel(GroupBox);
    E_Edit = new QLineEdit(QStringLiteral("0"), GroupBox);
    A_Edit = new QLineEdit(QStringLiteral("0"), GroupBox);
    ChangeBtn = new QPushButton(GroupBox);
    AddBtn = new QPushButton(GroupBox);
    DeleteBtn = new QPushButton(GroupBox);
    DeleteAllBtn = new QPushButton(GroupBox);
    box->addWidget(E_Label, 0, 0);
    box->addWidget(E_Edit, 0, 1);
    box->addWidget(A_Label, 1, 0);
    box->addWidget(A_Edit, 1, 1);
    box->addWidget(ChangeBtn, 2, 0, 1, 2);
    box->addWidget(AddBtn, 3, 0, 1, 2);
    box->addWidget(DeleteBtn, 4, 0, 1, 2);
    box->addWidget(DeleteAllBtn, 5, 0, 1, 2);
    top->addWidget(GroupBox);
    outer->addLayout(top, 1);

    Label3 = new QLabel(this);
    Label3->setWordWrap(true);
    Label3->setStyleSheet(QStringLiteral("color: grey"));
    outer->addWidget(Label3);

    auto* bottom = new QHBoxLayout;
    cb_RuntimeEdit = new QCheckBox(this);
    OKBtn = new QPushButton(QStringLiteral("&OK"), this);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(this);
    bottom->addWidget(cb_RuntimeEdit);
    bottom->addStretch(1);
    bottom->addWidget(OKBtn);
    bottom->addWidget(CancelBtn);
    outer->addLayout(bottom);

    // The component compares the result with 1 before it takes the points over, so Cancel must end
    // with another value.
    connect(OKBtn, &QPushButton::clicked, this, [this] { done(1); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(2); });
    connect(AddBtn, &QPushButton::clicked, this, [this] { AddBtnClick(); });
    connect(ChangeBtn, &QPushButton::clicked, this, [this] { ChangeBtnClick(); });
    connect(DeleteBtn, &QPushButton::clicked, this, [this] { DeleteBtnClick(); });
    connect(DeleteAllBtn, &QPushButton::clicked, this, [this] { DeleteAllBtnClick(); });
    // The signal textEdited reports typing but not setText, so GridClick can fill the edits
    // without starting a new row search.
    connect(E_Edit, &QLineEdit::textEdited, this, [this] { E_EditChange(); });
    connect(A_Edit, &QLineEdit::textEdited, this, [this] { UpdateButtons(); });
    connect(Grid, &QTableWidget::itemSelectionChanged, this, [this] { GridClick(); });
    Confirm = [this](const QString& text) {
        return ShowMessageBox(this, QMessageBox::Question, windowTitle(), text,
                              QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    // Needs every widget to exist already. It also sets the window title, which a caller may
    // replace afterwards.
    SetLanguageCaptions();
}

void TKorrekturtabelleDlg::SetLanguageCaptions() {
    setWindowTitle(tr3("Korrekturtabelle", "Table of correction", "Table de correction"));
    const QString input = tr3("Eingang", "Input", "Entrée");
    const QString output = tr3("Ausgang", "Output", "Sortie");
    Grid->setHorizontalHeaderLabels({input, output});
    GroupBox->setTitle(tr3("Korrekturwert", "Correction value", "Valeur de correction"));
    E_Label->setText(input);
    A_Label->setText(output);
    ChangeBtn->setText(tr3("<<< Ä&ndern", "<<< Cha&nge", "<<< Cha&nger"));
    AddBtn->setText(tr3("<<< &Hinzufügen", "<<< &Add", "<<< &Ajouter"));
    DeleteBtn->setText(tr3("&Löschen", "&Delete", "&Effacer"));
    DeleteAllBtn->setText(tr3("All&es löschen", "C&lear", "En&lever"));
    Label3->setText(tr3("Ausgangswerte zwischen, unter und über den Eingangswerte werden linear interpoliert. "
                        "Dazu sind mindestens zwei Wertepaare erforderlich.",
                        "Output values between, below and above the input values are linear interpolated. "
                        "Therefore at least two points are required.",
                        "Les valeurs de sortie en dessous et au dessus des valeurs saisies seront linéairement "
                        "interpolées. Aussi deux points sont au minimum requis."));
    cb_RuntimeEdit->setText(Translate(QStringLiteral("Zur Laufzeit einstellbar")));
    CancelBtn->setText(tr3("&Abbrechen", "&Cancel", "&Annuler"));
}

void TKorrekturtabelleDlg::SetRuntimeEdit(bool checked, bool visible) {
    cb_RuntimeEdit->setChecked(checked);
    cb_RuntimeEdit->setVisible(visible);
}

bool TKorrekturtabelleDlg::RuntimeEdit() const {
    return cb_RuntimeEdit->isChecked();
}

void TKorrekturtabelleDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The grid is filled here and not in the constructor, because the caller assigns Werte after
    // the dialog has been made.
    FillGrid();
}

void TKorrekturtabelleDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        ShowHelpTopic(TBTKorrekturtabelle::kHelp);
        return;
    }
    QDialog::keyPressEvent(event);
}

void TKorrekturtabelleDlg::FillGrid() {
    // Changing the row count can change the selection while new rows still have no items, and
    // GridClick would then read a null item. The blocker lasts to the end of the method, so
    // SelectRow calls GridClick directly.
    const QSignalBlocker block(Grid);
    Grid->setRowCount(Werte.Count());
    for (int i = 0; i < Werte.Count(); ++i) {
        Grid->setItem(i, 0, new QTableWidgetItem(FloatToStr(Werte[i].Input)));
        Grid->setItem(i, 1, new QTableWidgetItem(FloatToStr(Werte[i].Output)));
    }
    // After an addition or a change this finds the point just entered, since its input is still in
    // E_Edit. After a deletion it finds the next higher point, or the last one: with 0, 1 and 5,
    // deleting 1 selects 5.
    SelectRow(Werte.FindIndex(TextToValue(E_Edit->text())), true);
    E_Edit->selectAll();
    UpdateButtons();
}

void TKorrekturtabelleDlg::SelectRow(int row, bool copyIntoEdits) {
    {
        const QSignalBlocker block(Grid);
        Grid->selectRow(row);
        // Moves the current cell along with the selection, so that the arrow keys continue from
        // this row.
        Grid->setCurrentCell(row, 0);
    }
    if (copyIntoEdits) GridClick();
}

int TKorrekturtabelleDlg::SelectedPoint() const {
    const QModelIndexList rows = Grid->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TKorrekturtabelleDlg::UpdateButtons() {
    const int i = SelectedPoint();
    const Extended e = TextToValue(E_Edit->text());
    const Extended a = TextToValue(A_Edit->text());
    // The test for -1 must come first, as it keeps Werte from being indexed without a selection.
    // With points (0, 0) and (1, 1), typing input 0.5 selects the second point and enables both
    // Change and Add. Typing 1 with output 3 enables Change alone, which keeps a second point with
    // the same input out of the list.
    const bool otherInput = i < 0 || e != Werte[i].Input;
    DeleteBtn->setEnabled(Werte.Count() > 2);
    DeleteAllBtn->setEnabled(Werte.Count() > 2);
    ChangeBtn->setEnabled(i >= 0 && (otherInput || a != Werte[i].Output));
    AddBtn->setEnabled(otherInput);
}

void TKorrekturtabelleDlg::E_EditChange() {
    selectingFromEdit_ = true;
    // The row is not copied into the edits, or typing 0.5 would be replaced at once by the 1 of
    // the selected point. A_Edit keeps its text too, so a new pair can be entered in either order.
    SelectRow(Werte.FindIndex(TextToValue(E_Edit->text())), false);
    selectingFromEdit_ = false;
    UpdateButtons();
}

void TKorrekturtabelleDlg::GridClick() {
    const int i = SelectedPoint();
    if (!selectingFromEdit_ && i >= 0) {
        E_Edit->setText(Grid->item(i, 0)->text());
        A_Edit->setText(Grid->item(i, 1)->text());
    }
    UpdateButtons();
}

void TKorrekturtabelleDlg::AddBtnClick() {
    Werte.AddPoint(TextToValue(E_Edit->text()), TextToValue(A_Edit->text()));
    FillGrid();
}

void TKorrekturtabelleDlg::ChangeBtnClick() {
    // The order survives without a sort because typing has selected the first point whose input is
    // at least the new one. With inputs 0, 1 and 5, typing 3 selects 5, and the change gives 0, 1
    // and 3. A value above all inputs replaces the last point, and a selection of -1 is ignored by
    // SetPoint.
    Werte.SetPoint(SelectedPoint(), TextToValue(E_Edit->text()), TextToValue(A_Edit->text()));
    FillGrid();
}

void TKorrekturtabelleDlg::DeleteBtnClick() {
    // Two points must remain, since Interpolate cannot form a line from fewer. The count is tested
    // here as well as in UpdateButtons, so a direct call keeps the rule too.
    if (Werte.Count() > 2) Werte.DeletePoint(SelectedPoint());
    FillGrid();
}

void TKorrekturtabelleDlg::DeleteAllBtnClick() {
    if (!Confirm(tr3("Liste mit Korrekturwerten komplett löschen?", "Clear list of correction values?",
                     "Effacer la liste des valeurs de correction ?")))
        return;
    // Clearing leaves the points (0, 0) and (1, 1) and not an empty list, so the table then passes
    // its input through unchanged.
    Werte.ResetToDefault();
    FillGrid();
}
