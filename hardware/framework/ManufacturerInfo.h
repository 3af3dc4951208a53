#pragma once
// THerstellerDlg: up to three links to the maker's information on an interface's hardware,
// kept per interface class in "Settings\HardwareLinks.ini" (keys "Link1".."Link3"). Each link
// button opens its link with the desktop's browser.
#include <QDialog>
#include <functional>

class IniFile;
class QGroupBox;
class QLineEdit;
class QPushButton;
class TIOInterface;

class THerstellerDlg : public QDialog {
public:
    explicit THerstellerDlg(QWidget* parent = nullptr);
    // Opens the link in the desktop's browser (or the program that shows its file).
    void Navigate(const QString& link);

    QGroupBox* GroupBox;
    QLineEdit* LinkEdit1;
    QLineEdit* LinkEdit2;
    QLineEdit* LinkEdit3;
    QPushButton* ConnectBtn;
    QPushButton* Button2;
    QPushButton* Button3;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
};

// Shows the links of the interface's class from `links` (none when null) and writes the three
// back into its section unless the dialog was cancelled. `show` shows the dialog and answers
// its result (exec in the program; tests play the user).
void showManufacturerInfo(const TIOInterface& in, IniFile* links,
                          const std::function<int(THerstellerDlg&)>& show);
void showManufacturerInfo(const TIOInterface& in, IniFile* links);
