#pragma once
// TDefault_Dlg: the generic modal property dialog. It draws a property page as a stack of
// row panels (label column, value controls, "..." button) above the OK/Cancel panel, sizes
// itself to the rows, and writes the rows back on OK.
#include <QDialog>
#include <memory>
#include <vector>

#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QFontComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QToolButton;
class TScrollBoxEx;
class TDefault_Dlg;

// The panel of one row: NamePanel with NameLabel on the left, PropPanel with the kind's value
// controls, and ChangeBtn ("...") at the right of PropPanel. Only the controls of the row's
// kind exist; the others stay null.
class TPropEditor : public QWidget {
    Q_OBJECT
public:
    TPropEditor(TProp& prop, TDefault_Dlg& dialog, QWidget* parent);

    TProp& Prop() const { return prop_; }
    // Shows the row's state in the controls.
    void Refresh();
    // Places the panels for the fitted columns.
    void ApplyGeometry(int nameWidth, int rowWidth);
    // The first control that takes the keyboard focus, or null.
    QWidget* FirstFocusable() const;

    QWidget* NamePanel = nullptr;
    QLabel* NameLabel = nullptr;
    QWidget* PropPanel = nullptr;
    QPushButton* ChangeBtn = nullptr;

    QLabel* CaptionLabel = nullptr;
    QAbstractButton* ColorBtn = nullptr;
    QFontComboBox* FontCombo = nullptr;
    QComboBox* SizeCombo = nullptr;
    QToolButton* StyleBtns[4] = {};
    QComboBox* KeyCombo = nullptr;
    QToolButton* ModifierBtns[3] = {};  // Ctrl, Alt, Shift
    QComboBox* ActionCombo = nullptr;
    QComboBox* Combo = nullptr;  // combo, image combo and edit combo rows
    QLineEdit* TextEdit = nullptr;
    QPlainTextEdit* Memo = nullptr;
    QCheckBox* Check = nullptr;
    QLineEdit* FileEdit = nullptr;
    QSpinBox* Spin = nullptr;
    QLineEdit *LowEdit = nullptr, *HighEdit = nullptr;
    QSpinBox *HourSpin = nullptr, *MinuteSpin = nullptr, *SecondSpin = nullptr;
    QLabel* InfoLabel = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Build();
    void UserChanged();
    void Browse();

    TProp& prop_;
    TDefault_Dlg& dialog_;
    bool refreshing_ = false;
};

class TDefault_Dlg : public QDialog, public PageHost, public SubDialogs {
    Q_OBJECT
public:
    explicit TDefault_Dlg(QWidget* parent = nullptr);
    ~TDefault_Dlg() override;

    // Shows the page modally; on OK every row writes back. The rows' panels are removed when
    // the dialog closes.
    int ShowModal(PropertyPage& page) override;

    // The steps of ShowModal around the modal loop, for callers that show the page themselves
    // (and for tests): Open builds and fits the rows; Close writes back on mrOk and clears.
    void Open(PropertyPage& page);
    void Close(int result);

    // Lays the rows out and sizes the dialog to them; again after rows were shown or hidden.
    void FitToRows();
    // Runs the row's own action and shows the result.
    void EditRow(TProp& row);
    void RefreshRows();

    PropertyPage* Page() const { return page_; }
    TPropEditor* EditorOf(const TProp& row) const;
    const std::vector<TPropEditor*>& Editors() const { return editors_; }

    TColor PickColour(TColor colour) override;
    bool EditFormat(const QString& caption, TFormatDlgState& state) override;
    bool EditSync(const QString& caption, QString& text) override;
    bool EditFrame(const QString& caption, QString& prefix, QString& suffix) override;

    TScrollBoxEx* Props;
    QWidget* Panel1;
    QToolButton* PinBtn;
    QPushButton* OKBtn;
    QPushButton* Button1;
    // The meter faces offered by the meter element's type row; filled by the meter element.
    PropImageList MeterBitmaps;

protected:
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void OKBtnClick();
    void Clear();
    void PlaceChildren();

    PropertyPage* page_ = nullptr;
    QWidget* content_;
    std::vector<TPropEditor*> editors_;
    bool refitting_ = false;
};

// Creates the program's shared property dialog and lets hardware interfaces create their own;
// also installs the desktop's colour dialog behind the colour picker. Called once at start-up.
void InstallPropertyDialogs(QWidget* mainWindow);
