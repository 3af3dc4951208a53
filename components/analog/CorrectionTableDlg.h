#pragma once
// The editor of a correction table: a two-column grid of the points, two edits for one point
// and the buttons that change, add, delete and clear points. It works on a copy of the
// component's points; the component takes the copy over on OK.
#include <QDialog>
#include <functional>

#include "components/analog/CorrectionTable.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

class TKorrekturtabelleDlg : public QDialog {
public:
    explicit TKorrekturtabelleDlg(QWidget* parent = nullptr);

    // The working list; two default points when the form is made.
    TKorrekturwerte Werte;

    void SetLanguageCaptions();
    // The check box's state; it is shown only where `visible`.
    void SetRuntimeEdit(bool checked, bool visible);
    bool RuntimeEdit() const;

    // Fills the grid from the list, selects the row of E_Edit's value (copying that row into
    // both edits) and updates the buttons.
    void FillGrid();
    void UpdateButtons();
    // The row selected in the grid, the point's index; -1 without a selection.
    int SelectedPoint() const;

    void AddBtnClick();
    void ChangeBtnClick();
    void DeleteBtnClick();
    void DeleteAllBtnClick();

    // The question before clearing the list; a message box unless replaced.
    std::function<bool(const QString& text)> Confirm;

    QTableWidget* Grid = nullptr;
    QGroupBox* GroupBox = nullptr;
    QLabel *E_Label = nullptr, *A_Label = nullptr, *Label3 = nullptr;
    QLineEdit *E_Edit = nullptr, *A_Edit = nullptr;
    QPushButton *ChangeBtn = nullptr, *AddBtn = nullptr, *DeleteBtn = nullptr, *DeleteAllBtn = nullptr;
    QCheckBox* cb_RuntimeEdit = nullptr;
    QPushButton *OKBtn = nullptr, *CancelBtn = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void SelectRow(int row, bool copyIntoEdits);
    void E_EditChange();
    void GridClick();

    // Set while E_EditChange selects a row: that selection does not copy into the edits.
    bool selectingFromEdit_ = false;
};
