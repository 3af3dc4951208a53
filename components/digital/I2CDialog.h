#pragma once
// The command editor of the I2C bus master: the sequence as a list, a button per command that
// inserts it before the selected entry (or appends it), one loop start and end that move
// instead of doubling, and delete, up and down.
#include <QDialog>
#include <cstdint>
#include <vector>

class QCheckBox;
class QListWidget;
class QPushButton;
class QSpinBox;

class TI2C_Dlg : public QDialog {
public:
    enum Edit { kDelete = 11, kUp = 12, kDown = 13 };

    explicit TI2C_Dlg(QWidget* parent = nullptr);

    // The list text of a command code.
    static QString CommandText(uint8_t code);
    // Rebuilds the list from Commands; nothing selected.
    void FillList();
    // A command (0 .. 10) or edit (11 .. 13) button.
    void AddBtnClick(int tag);
    int Selected() const;
    void Select(int row);

    std::vector<uint8_t> Commands;
    QListWidget* lbProgramm = nullptr;
    QSpinBox* LoopSpin = nullptr;
    QCheckBox* cb_CLK = nullptr;
    QPushButton *OKBtn = nullptr, *Button2 = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
};
