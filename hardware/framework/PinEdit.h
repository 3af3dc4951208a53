#pragma once
// The pin editor: the ports of an interface in a list, the pins of the chosen port in a grid
// whose descriptions can be renamed, and a button that edits the shown pin's value range.
// TPinPortDlg ("Pins & Ports") hosts it behind the pin button of an interface's configuration;
// the configuration hands it the interface's ports and takes them back when it ends.
#include <QDialog>
#include <QWidget>
#include <functional>
#include <vector>

class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;
class TIOInterface;
class TIOPort;
class TPin;

class TPinEdit : public QWidget {
public:
    explicit TPinEdit(QWidget* parent = nullptr);

    // The ports to list (not owned); the first is shown.
    void SetPortliste(const std::vector<TIOPort*>& ports);
    const std::vector<TIOPort*>& Portliste() const { return ports_; }
    void showPort(TIOPort* port);
    void showPin(TPin* pin);
    void storeDescriptions(TIOPort* port);
    void GridClick(int row);
    void PortListClick(int index);
    void editRange();

    TPin* ShownPin() const { return shownPin_; }
    int ShownRow() const { return shownRow_; }

    // A driver's own editor for the shown pin, in place of the range dialog.
    std::function<void()> OnKonfigurieren;
    // After a pin was shown.
    std::function<void()> OnPinChange;

    QListWidget* PortList;
    QTableWidget* Grid;
    QGroupBox* GroupBox;
    QPushButton* KonfigBtn;
    QLabel* RangeLabel;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TIOPort* ShownPortPtr() const;
    // Each column at least as wide as its widest text and its title; the description column
    // also fills the room beside the id column.
    void FitColumns();
    int WidestCell(int column) const;

    std::vector<TIOPort*> ports_;
    int shownPort_ = -1;
    TPin* shownPin_ = nullptr;
    int shownRow_ = -1;
    bool filling_ = false;
};

class TPinPortDlg : public QDialog {
public:
    explicit TPinPortDlg(QWidget* parent = nullptr);
    // The first port shown again, descriptions still standing in the grid stored first.
    void FormShow();

    TPinEdit* Editor;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

protected:
    void showEvent(QShowEvent* e) override;
};

// The program's one pins-and-ports dialog, made on first use (a widget application must run).
TPinPortDlg& PinPortDlg();
// What a configuration hands the dialog's editor: the ports of `in`, in order.
void SetPinEditorPorts(const TIOInterface& in);
void SetPinEditorPorts(const std::vector<TIOPort*>& ports);
// When a configuration ends: no ports, no handlers, so nothing points into a freed interface.
void ClearPinEditor();
// The pin button of property pages opens the dialog modally, titled with the page's caption.
void InstallPinPortDialog();
