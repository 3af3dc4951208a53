#pragma once
// THardware_Dlg: the connection settings of every hardware component of a project in one
// list (section, name, connection type, value); rows of one type can be changed together.
// The main window's round trip writes the settings into "TEMP.INI", lets the dialog show and
// change them, and reads them back into the interfaces.
#include <QDialog>
#include <QHash>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "core/sheet/AppLinks.h"

class IniFile;
class QPushButton;
class QTreeWidget;
class QTemporaryDir;
class TPlatine;

class THardware_Dlg : public QDialog {
public:
    explicit THardware_Dlg(QWidget* parent = nullptr);
    ~THardware_Dlg() override;

    struct Row {
        QString Section, Name, Type, Value;
    };

    // Rows from the sections of `ini`: one per connection key a section holds.
    void LoadFromIni(const IniFile& ini);
    // Each row's value into the keys of its section that the row stands for; no key is made.
    void SaveToIni(IniFile& ini) const;
    void RefreshList();
    // "Ändern..." only while the selected rows are all of one type.
    void UpdateChangeButton();
    // Edits the value of the selected rows in the shared property dialog.
    void GridDblClick();
    // The data rows after row 0, which holds the column titles.
    const std::vector<Row>& Rows() const { return rows_; }
    // The file the rows came from.
    QString FileName;

    QTreeWidget* NewGrid;
    QPushButton* OK_Btn;
    QPushButton* CancelBtn;
    QPushButton* ChangeBtn;
    // The entries of the device lists, filled before the rows are loaded.
    QStringList JoystickDevices, MidiInDevices, MidiOutDevices;
    // The highest COM number of each section's interface; a COM row offers COM 1 up to it
    // (several rows: up to the lowest of theirs), a section not listed up to 19.
    QHash<QString, int> ComLimits;

protected:
    bool event(QEvent* e) override;

private:
    std::vector<int> SelectedRows() const;

    std::vector<Row> rows_;
    int remembered_ = -1;
};

// "TEMP.INI" in a folder of its own that only this user may enter, made for one exchange and
// removed with everything in it when the object goes; never a fixed name in the shared
// temporary folder, where another user could have put or linked a file of that name.
class TempHardwareIni {
public:
    TempHardwareIni();
    ~TempHardwareIni();
    bool Valid() const;
    QString Path() const;

private:
    std::unique_ptr<QTemporaryDir> dir_;
};

// The round trip of the "Hardware..." command on the project's main sheet. `show` shows the
// dialog and answers its result (exec in the program; tests play the user).
int RunHardwareConnections(TPlatine& mainSheet, const std::function<int(THardware_Dlg&)>& show,
                           QWidget* parent = nullptr);

// The editor tools the hardware layer carries out: the hardware connections.
class HardwareToolsLink : public EditorToolsLink {
public:
    void ShowHardwareConnections(TPlatine& mainSheet) override;
    bool Provides(LinkedTool tool) const override { return tool == LinkedTool::HardwareConnections; }
};
