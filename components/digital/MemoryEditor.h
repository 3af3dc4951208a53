#pragma once
// The memory editor of the RAM and the ROM: the bytes in a hexadecimal, a bit or a decimal
// view, the memory size, filling with one value, loading and saving memory files, and the
// load-at-start option with its file name. It works on its own copy of the bytes; the
// component takes them back on OK.
#include <QDialog>
#include <array>
#include <cstdint>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableView;
class MemoryTableModel;

class THexEditor : public QDialog {
public:
    enum View : uint8_t { kHexView, kBitView, kDecimalView };

    explicit THexEditor(QWidget* parent = nullptr);
    ~THexEditor() override;

    void SetLanguageTexts();
    // Refills the grid from the buffer in the current view, showing the top address first.
    void ShowData();
    uint8_t View() const { return view_; }
    // Selects the view's button and shows it, keeping the address shown first.
    void SetView(uint8_t view);
    int MemorySize() const { return size_; }
    // The size as the entry of the size choice: 2^(index + 8) bytes.
    void SetSizeIndex(int index);
    int SizeIndex() const;
    void SetRuntimeEdit(bool checked, bool editable);
    bool RuntimeEdit() const;

    // Normalises the text entered into a cell and stores its byte. False (with the warning
    // of the view) when the text is no value of the view.
    bool StoreCell(int row, int column, const QString& text);
    // The text a cell shows.
    QString CellText(int row, int column) const;
    // Bit view: inverts the bit of the cell and stores its byte.
    void InvertBit(int row, int column);

    void Fill();
    void Load();
    void Save();

    std::array<uint8_t, 65536> Buffer{};
    int HelpContext = 0;
    // The address shown in the first data row; kept across view changes.
    int TopAddress = 0;

    // Replaceable for tests: the warning of an invalid cell, the fill question, the file
    // dialogs (an empty name cancels) and the load report.
    std::function<void(const QString& text, const QString& caption)> Warn;
    std::function<bool(const QString& text, const QString& caption)> Confirm;
    std::function<QString(bool save)> AskFileName;
    std::function<void(const QString& text)> Inform;

    QTableView* HexGrid = nullptr;
    QRadioButton *RB_Hex = nullptr, *RB_Bin = nullptr, *RB_Dez = nullptr;
    QGroupBox *GroupBox1 = nullptr, *GroupBox2 = nullptr;
    QLabel *Label1 = nullptr, *Label2 = nullptr, *L_Bin = nullptr;
    QComboBox* cb_Groesse = nullptr;
    QSpinBox* SE_Fill = nullptr;
    QPushButton *Button1 = nullptr, *Button2 = nullptr, *Button3 = nullptr, *Button4 = nullptr, *Button5 = nullptr;
    QCheckBox *CB_AutoLoad = nullptr, *cb_RuntimeEdit = nullptr;
    QLineEdit* E_Datei = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    void RB_HexClick();
    int FirstVisibleRow() const;

    MemoryTableModel* model_;
    uint8_t view_ = kHexView;
    int size_ = 1024;
};
