#pragma once
// TFormatDlg: edits a number format (kind, digit counts, plus sign, prefix and suffix) and
// shows examples of the smallest and largest value while the user edits.
#include <QDialog>

#include "core/services/props/FormatDialogModel.h"

class QRadioButton;
class QSpinBox;
class QCheckBox;
class QLineEdit;
class QLabel;
class QGroupBox;
class QPushButton;

class TFormatDlg : public QDialog {
    Q_OBJECT
public:
    explicit TFormatDlg(QWidget* parent = nullptr);

    // Shows the state: the radio button of each set kind bit, Zero from bit 1.
    void Load(const TFormatDlgState& state);
    const TFormatDlgState& State() const { return state_; }

    QRadioButton *FixedBtn, *FloatBtn, *HexBtn, *BinBtn, *ExpBtn, *UnformBtn;
    QSpinBox *VK, *NK, *fStellen;
    QCheckBox *Zero, *cbPlus;
    QLineEdit *PrefixEdit, *SuffixEdit;
    QLabel *von, *bis;
    QPushButton *OKBtn, *CancelBtn;

protected:
    bool event(QEvent* e) override;

private:
    void KindChosen(uint8_t kind);
    void Update();

    TFormatDlgState state_;
    bool loading_ = false;
};
