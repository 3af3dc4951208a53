#pragma once
// The dialogs that edit byte-sequence texts with a hexadecimal preview of their bytes:
// TSync_Dlg for a synchronisation string, TFrame_Dlg for the prefix and suffix framing a
// sent value, TByte_Dlg for the table of 256 sequences a sequence sender chooses from.
#include <QDialog>
#include <QStringList>

class QLabel;
class QLineEdit;
class QGroupBox;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

class TSync_Dlg : public QDialog {
    Q_OBJECT
public:
    explicit TSync_Dlg(QWidget* parent = nullptr);

    QLabel* Label1;
    QLineEdit* SynchronEdit;
    QGroupBox* Monitor;
    QPlainTextEdit* Preview;
    QPlainTextEdit* Memo1;
    QPushButton *Button1, *Button2;  // Cancel, OK

private:
    void UpdatePreview();
};

class TFrame_Dlg : public QDialog {
    Q_OBJECT
public:
    explicit TFrame_Dlg(QWidget* parent = nullptr);

    QLabel *Label1, *Label2;
    QLineEdit *PrefixEdit, *SuffixEdit;
    QGroupBox* Monitor;
    QPlainTextEdit* Preview;
    QPlainTextEdit* Memo1;
    QPushButton *Button1, *Button2;  // Cancel, OK

private:
    void UpdatePreview();
};

class TByte_Dlg : public QDialog {
    Q_OBJECT
public:
    explicit TByte_Dlg(QWidget* parent = nullptr);

    // Column 1 of the grid: entry 0 its title, entries 1..256 the sequences of 00..FF.
    void Load(const QStringList& column);
    QStringList Column() const;
    // The bytes of the current row's sequence in the preview.
    void setMonitor();

    QGroupBox* Frame;
    QPlainTextEdit* Memo1;
    QTableWidget* Grid;
    QGroupBox* Monitor;
    QPlainTextEdit* Preview;
    QPushButton *Button1, *Button2;  // Cancel, OK

protected:
    void showEvent(QShowEvent* event) override;
};

// Installs TByte_Dlg as the window of the shared byte-sequence table dialog.
void InstallByteSequencesDialog(QWidget* parent);
