#pragma once
// The dialogs that edit byte-sequence texts with a hexadecimal preview of their bytes:
// TSync_Dlg for a synchronisation string, TFrame_Dlg for the prefix and suffix framing a
// sent value.
#include <QDialog>

class QLabel;
class QLineEdit;
class QGroupBox;
class QPlainTextEdit;
class QPushButton;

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
