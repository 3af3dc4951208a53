/*
 * Lists the connection settings of a project's hardware and writes changes back.
 * RunHardwareConnections has the interfaces write their settings to a temporary ini file, fills
 * the dialog's device lists and COM limits, loads the rows, and after OK saves the rows and lets
 * the interfaces read the file again. Inside the dialog, rows_ is the data and the tree a view
 * rebuilt from it. A selection decides whether the change button is enabled, and GridDblClick
 * edits the selected rows' values in rows_.
 */
#include "hardware/framework/HardwareDialog.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWhatsThis>
#include <climits>
#include <set>

#include "core/services/Conversions.h"
#include "core/services/Globals.h"
#include "core/services/Help.h"
#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "core/sheet/Platine.h"
#include "hardware/framework/ConnectionKeys.h"
#include "hardware/framework/HardwareSettings.h"
#include "hardware/framework/IoPorts.h"
#include "platform/IniFile.h"

namespace {

constexpr int kHelpContext = 5600;
// COM numbers a row of an interface the dialog was not told about offers.
constexpr int kDefaultHighestCom = 19;

// Stands first in the COM and LPT lists, so that an entry's index equals its port number: 0 is
// none, 1 is COM1 or LPT1.
QString NoneText() {
    return Translate(QStringLiteral("Kein"));
}

}  // namespace

THardware_Dlg::THardware_Dlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Hardware"));
    auto* layout = new QVBoxLayout(this);
    NewGrid = new QTreeWidget(this);
    NewGrid->setColumnCount(4);
    NewGrid->setRootIsDecorated(false);
    NewGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    NewGrid->setAllColumnsShowFocus(true);
    layout->addWidget(NewGrid, 1);
    auto* buttons = new QHBoxLayout;
    ChangeBtn = new QPushButton(tr3("&Ändern...", "&Modify...", "&Modifier..."), this);
    ChangeBtn->setEnabled(false);
    buttons->addWidget(ChangeBtn);
    buttons->addStretch();
    OK_Btn = new QPushButton(QStringLiteral("&OK"), this);
    CancelBtn = new QPushButton(tr3("&Abbrechen", "&Cancel", "&Annuler"), this);
    buttons->addWidget(OK_Btn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    resize(520, 320);

    // Row 0 holds the titles, so data row r belongs to tree item r - 1. SelectedRows and
    // RefreshList rely on this offset.
    rows_.push_back({tr3("Bezeichnung", "Designation", "Désignation"), tr3("Name", "Name", "Nom"),
                     tr3("Verbindung", "Connection", "Connexion"), tr3("Wert", "Value", "Valeur")});

    // The dialog ends with the program's own result codes, which RunHardwareConnections compares
    // with mrOk.
    connect(OK_Btn, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(ChangeBtn, &QPushButton::clicked, this, &THardware_Dlg::GridDblClick);
    connect(NewGrid, &QTreeWidget::itemSelectionChanged, this, &THardware_Dlg::UpdateChangeButton);
    connect(NewGrid, &QTreeWidget::itemDoubleClicked, this, [this] { GridDblClick(); });
}

THardware_Dlg::~THardware_Dlg() = default;

void THardware_Dlg::LoadFromIni(const IniFile& ini) {
    // Keeps the titles and drops the data rows, so the dialog can be loaded again.
    rows_.resize(1);
    FileName = ini.FileName();
    const QStringList sections = ini.ReadSections();
    if (sections.isEmpty()) {
        // A placeholder that cannot be edited: the disabled grid keeps the change button off.
        // SaveToIni skips it as long as the file has no section "-".
        rows_.push_back({QStringLiteral("-"),
                         tr3("Projekt verwendet keine Hardware", "No hardware devices in project",
                             "Aucun module matériel dans le projet"),
                         QStringLiteral("-"), QStringLiteral("-")});
        NewGrid->setEnabled(false);
    } else {
        NewGrid->setEnabled(true);
    }
    for (const QString& section : sections) {
        const QString name = ini.ReadString(section, QStringLiteral("Name"), QString());
        // A section with both "MIDIIN" and "MIDIOUT" gives two rows; one that holds none of the
        // listed keys gives no row.
        for (const ConnectionKey& key : kConnectionKeys) {
            const QString k = QString::fromLatin1(key.Key);
            if (ini.ValueExists(section, k))
                rows_.push_back(
                    {section, name, QString::fromLatin1(key.Type), ini.ReadString(section, k, QString())});
        }
    }
    RefreshList();
}

void THardware_Dlg::SaveToIni(IniFile& ini) const {
    for (size_t i = 1; i < rows_.size(); ++i) {
        const Row& row = rows_[i];
        if (!ini.SectionExists(row.Section)) continue;
        // These keys are written by presence alone, without a look at the row's type. That works
        // while a section holds at most one of them, as the class table has it.
        for (const char* key : {"Basisadresse", "COM", "LPT", "Device", "DeviceIndex", "Joystick#"}) {
            const QString k = QString::fromLatin1(key);
            if (ini.ValueExists(row.Section, k)) ini.WriteString(row.Section, k, row.Value);
        }
        // These keys share no type with another, and a section may hold two of them.
        for (const char* key : {"MIDIOUT", "MIDIIN", "ADDRESS"}) {
            const QString k = QString::fromLatin1(key);
            // Without the type test, the "MIDI OUT" row, which comes after the "MIDI IN" row of
            // the same section, would overwrite the input device with the output device.
            if (row.Type == ConnectionTypeOfKey(k) && ini.ValueExists(row.Section, k))
                ini.WriteString(row.Section, k, row.Value);
        }
    }
}

void THardware_Dlg::RefreshList() {
    NewGrid->clear();
    const Row& titles = rows_[0];
    NewGrid->setHeaderLabels({titles.Section, titles.Name, titles.Type, titles.Value});
    for (size_t i = 1; i < rows_.size(); ++i) {
        const Row& row = rows_[i];
        QString value = row.Value;
        // Null for the types whose value is shown as stored.
        const QStringList* devices = row.Type == QLatin1String("MIDI IN")    ? &MidiInDevices
                                     : row.Type == QLatin1String("MIDI OUT") ? &MidiOutDevices
                                                                             : nullptr;
        bool ok = false;
        const int n = row.Value.toInt(&ok);
        // The name replaces the number in the view alone; rows_ keeps the number for saving. With
        // two devices, 1 shows the second name and 5 the text for a missing device. A negative or
        // non-numeric value is shown as it stands.
        if (devices && ok && n >= 0) value = n < devices->size() ? devices->at(n) : MissingDeviceText(n);
        NewGrid->addTopLevelItem(new QTreeWidgetItem(QStringList{row.Section, row.Name, row.Type, value}));
    }
    // Every text whole: a column as wide as its widest entry.
    for (int column = 0; column < NewGrid->columnCount(); ++column) NewGrid->resizeColumnToContents(column);
}

std::vector<int> THardware_Dlg::SelectedRows() const {
    std::vector<int> selected;
    // Goes from top to bottom, so the first entry of the result is the topmost selected row.
    for (int i = 0; i < NewGrid->topLevelItemCount(); ++i)
        if (NewGrid->topLevelItem(i)->isSelected()) selected.push_back(i + 1);
    return selected;
}

void THardware_Dlg::UpdateChangeButton() {
    const std::vector<int> selected = SelectedRows();
    // An empty selection or the disabled placeholder list leaves the button off.
    bool same = !selected.empty() && NewGrid->isEnabled();
    for (int r : selected) same = same && rows_[size_t(r)].Type == rows_[size_t(selected.front())].Type;
    // The topmost selected row supplies the starting value for the edit; -1 means there is none.
    remembered_ = selected.empty() ? -1 : selected.front();
    ChangeBtn->setEnabled(same);
}

void THardware_Dlg::GridDblClick() {
    // A double click arrives whatever the button's state, so a mixed selection has to be turned
    // away here.
    if (!ChangeBtn->isEnabled() || remembered_ < 1) return;
    const std::vector<int> selected = SelectedRows();
    // `first` and `type` refer into rows_. They stay valid because this method changes values but
    // does not add or remove rows.
    const Row& first = rows_[size_t(remembered_)];
    const QString& type = first.Type;

    PropertyPage page;
    page.Caption = selected.size() == 1 ? first.Name : type;
    page.HelpContext = 0;
    bool ok = false;
    int index = first.Value.toInt(&ok);
    // -1 leaves a combo without a choice, as 0 would wrongly preselect the first entry.
    if (!ok) index = -1;
    QString text = first.Value;
    QStringList items;
    bool combo = true;
    int missing = -1;
    if (type == QLatin1String("COM")) {
        // Only numbers every selected row's interface takes: another would be refused when
        // the interface reads it back, or lost when the project is saved.
        int highest = INT_MAX;
        // With limits 8 and 19 the list has "none" and COM1 to COM8, nine entries. A stored 12
        // lies outside it, so the combo starts without a choice.
        for (int r : selected) highest = std::min(highest, ComLimits.value(rows_[size_t(r)].Section, kDefaultHighestCom));
        items.append(NoneText());
        for (int i = 1; i <= highest; ++i) items.append(QStringLiteral("COM%1").arg(i));
        if (index >= items.size()) index = -1;
        page.AddCombo(type, index, items, 120);
    } else if (type == QLatin1String("PORT") || type == QLatin1String("ID")) {
        combo = false;
        page.AddEdit(type, text, 4, 120);
    } else if (type == QLatin1String("ADDRESS")) {
        combo = false;
        // Fifteen characters hold the longest dotted address, such as 255.255.255.255.
        page.AddEdit(type, text, 15, 120);
    } else if (type == QLatin1String("JOYST")) {
        items = JoystickDevices;
        page.AddCombo(type, index, items, 200);
    } else if (type == QLatin1String("LPT")) {
        items =
            QStringList{NoneText(), QStringLiteral("LPT1"), QStringLiteral("LPT2"), QStringLiteral("LPT3")};
        page.AddCombo(type, index, items, 120);
    } else if (type == QLatin1String("MIDI OUT") || type == QLatin1String("MIDI IN")) {
        // A device not attached now is named; left on that entry, the value stays.
        const int stored = index;
        const QStringList& devices = type == QLatin1String("MIDI IN") ? MidiInDevices : MidiOutDevices;
        items = DeviceChoices(devices, stored, index);
        // Remembers the preselected entry when its index is not the stored number. Storing that
        // index would replace the device number by a mere list position.
        missing = index == stored ? -1 : index;
        page.AddCombo(type, index, items, 200);
    } else {
        // A type without an editor is left unchanged.
        return;
    }

    // The page is bound to `index` and `text`, so after OK they hold what the user chose. The new
    // value goes to all selected rows: hexadecimal texts are brought to four digits, "378"
    // becoming "0378", while an address is taken as typed.
    if (SharedPropertyDialog().ShowModal(page) == mrOk) {
        QString value;
        if (!combo)
            value = type == QLatin1String("ADDRESS") ? text : Hex4(hexToWord(text));
        else if (index >= 0)
            value = QString::number(index);
        // A combo left without a choice (a value the list does not hold) keeps the value.
        if (!combo || (index >= 0 && index != missing))
            for (int r : selected) rows_[size_t(r)].Value = value;
    }
    // The rebuilt items are unselected, so the button state and the remembered row must be worked
    // out again.
    RefreshList();
    UpdateChangeButton();
}

bool THardware_Dlg::event(QEvent* e) {
    // The title bar's question mark opens the help topic directly; what's-this mode is left at
    // once so that the next click is not caught by it.
    if (e->type() == QEvent::EnterWhatsThisMode) {
        QWhatsThis::leaveWhatsThisMode();
        ShowHelpTopic(kHelpContext);
        return true;
    }
    return QDialog::event(e);
}

// ---------------------------------------------------------------- TEMP.INI

TempHardwareIni::TempHardwareIni() : dir_(std::make_unique<QTemporaryDir>()) {}

// Defined here because the header merely declares QTemporaryDir, and deleting it needs the full
// type.
TempHardwareIni::~TempHardwareIni() = default;

bool TempHardwareIni::Valid() const {
    return dir_->isValid();
}

QString TempHardwareIni::Path() const {
    return dir_->filePath(QStringLiteral("TEMP.INI"));
}

int RunHardwareConnections(TPlatine& mainSheet, const std::function<int(THardware_Dlg&)>& show,
                           QWidget* parent) {
    TempHardwareIni temp;
    // Without a temporary folder the command ends as cancelled, before the dialog is made.
    if (!temp.Valid()) return mrCancel;
    int result = mrCancel;
    {
        // The inner block ends the dialog and the ini object before the file is removed.
        IniFile ini(temp.Path(), IniFile::Links::Followed);
        int counter = 1;
        WriteHardwareSettings(mainSheet, ini, counter);
        ini.UpdateFile();
        THardware_Dlg dialog(parent);
        // Each walk over the sheet must start at 1 again. The counter is part of the section
        // names, so a walk that went on counting would look for sections that were not written.
        counter = 1;
        // A list comes from the first interface with a row of its type.
        const std::pair<const char*, QStringList*> deviceLists[] = {{"JOYST", &dialog.JoystickDevices},
                                                                    {"MIDI IN", &dialog.MidiInDevices},
                                                                    {"MIDI OUT", &dialog.MidiOutDevices}};
        // Runs before LoadFromIni, whose RefreshList already needs the MIDI names.
        VisitHardwareInterfaces(mainSheet, counter, [&](TIOInterface& in, const QString& section) {
            dialog.ComLimits.insert(section, in.HighestComNumber());
            for (const auto& [type, devices] : deviceLists)
                if (devices->isEmpty()) *devices = in.ConnectionDevices(QString::fromLatin1(type));
        });
        dialog.setWindowFlag(Qt::WindowContextHelpButtonHint, !RuntimeMode);
        dialog.LoadFromIni(ini);
        result = show(dialog);
        // Any other result leaves the interfaces as they were. OK marks the sheet as edited
        // without checking whether a value differs.
        if (result == mrOk) {
            dialog.SaveToIni(ini);
            ini.UpdateFile();
            counter = 1;
            ReadHardwareSettings(mainSheet, ini, counter);
            mainSheet.MarkEdited();
        }
    }
    QFile::remove(temp.Path());
    return result;
}

void HardwareToolsLink::ShowHardwareConnections(TPlatine& mainSheet) {
    RunHardwareConnections(
        mainSheet, [](THardware_Dlg& dialog) { return dialog.exec(); }, QApplication::activeWindow());
}
