/*
 * Exchanges pin values with an OPC DA server through a replaceable backend, and holds the dialog
 * that picks host, server and items. The dialog's choices reach the client in applyKonfig, which
 * builds one pin for each item; item i belongs to pin i throughout, and the write client has an
 * enable pin after them. SimStart connects if needed and fetches group and item handles, then
 * MachEsJetzt reads or writes once per update interval. The connection outlives a run and is
 * dropped when another server is chosen. A handle of 0 means "not there" for groups and items
 * alike.
 */
#include "hardware/links/OpcClient.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWhatsThis>
#include <algorithm>
#include <cmath>

#include "core/services/Conversions.h"
#include "core/services/FloatText.h"
#include "core/services/Globals.h"
#include "core/services/Help.h"
#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "core/stream/ValueStream.h"
#include "core/widgets/PlainText.h"
#include "platform/Clock.h"

namespace {

constexpr int kOpcHelpContext = 36006;
const char* const kOpcGroupName = "MyGroup";

// No OPC layer: COM and DCOM are not there.
class MissingOpcDaBackend final : public IOpcDaBackend {
public:
    bool Available() const override { return false; }
    std::vector<TOPCServerInfo> RegisteredServers(const QString&) override { return {}; }
    // Callers test the returned pointer and show the error text when it is null, so a failing
    // Connect has to fill error.
    std::shared_ptr<IOpcServer> Connect(const QString&, const QString&, QString& error) override {
        error = tr3("OPC DA ist auf diesem System nicht verfügbar.", "OPC DA is not available on this system.",
                    "OPC DA n'est pas disponible sur ce système.");
        return nullptr;
    }
};

// Returns the pointer by reference so that SetOpcDaBackend can write through it. It starts as
// null, which selects the missing backend.
IOpcDaBackend*& InstalledOpcDaBackend() {
    static IOpcDaBackend* installed = nullptr;
    return installed;
}

// The French texts of the list buttons come from the dictionary.
QString OpcListButtonText(const char* german, const char* english, const QString& french) {
    return LanguageIndex == 2 ? french : LanguageIndex == 1 ? QString::fromUtf8(english) : QString::fromUtf8(german);
}

// Sets the id alone; the server handle is fetched in SimStart, since it is valid just for the
// group made there.
TItemData OpcItem(const QString& id) {
    TItemData item;
    item.itemId = id;
    return item;
}

// Values compare as written: a NaN that stays a NaN is no change.
bool SameOpcValue(Extended a, Extended b) {
    // NaN is unequal to itself, so without the second test a pin resting at NaN would be written
    // again at each exchange.
    return a == b || (std::isnan(a) && std::isnan(b));
}

}  // namespace

// Looks up the installed backend at each call, so a newly installed one serves the next call,
// while a client keeps the server it already holds.
IOpcDaBackend& OpcDaBackend() {
    if (IOpcDaBackend* b = InstalledOpcDaBackend()) return *b;
    static MissingOpcDaBackend missing;
    return missing;
}

// The backend is not owned here and must live as long as it is installed. Null brings back the
// missing backend.
void SetOpcDaBackend(IOpcDaBackend* backend) {
    InstalledOpcDaBackend() = backend;
}

// Replaceable, for instance to run without message boxes. Callers test it first, so an empty
// function silences the errors.
std::function<void(const QString& message)> ReportOpcError = [](const QString& message) {
    ShowMessageBox(QApplication::activeWindow(), QMessageBox::Critical, QStringLiteral("Zenvarit"), message);
};

// An empty function counts as Cancel in showKonfig; a replacement must return mrOk for the
// dialog's values to be kept for applyKonfig.
std::function<int(TOPCclientDlg&)> ExecOpcClientDialog = [](TOPCclientDlg& dialog) { return dialog.exec(); };

// ---------------------------------------------------------------- server list

TOPCServerList::TOPCServerList(const QString& host, bool readRegistry) : host_(host), readRegistry_(readRegistry) {}

// Rebuilds the list from nothing and returns its length, which can be below what the backend
// reported because AddServer drops duplicates. With readRegistry_ off the list ends up empty.
int TOPCServerList::Update() {
    servers_.clear();
    if (readRegistry_)
        for (const TOPCServerInfo& info : OpcDaBackend().RegisteredServers(host_)) AddServer(info);
    return int(servers_.size());
}

void TOPCServerList::AddServer(const TOPCServerInfo& info) {
    // A match in either class id or name makes it a duplicate, and the entry that came first
    // stays.
    for (const TOPCServerInfo& s : servers_)
        if (s.classId == info.classId || s.name == info.name) return;
    // Keeps the list sorted by name, which lower_bound itself relies on: "B" added to "A", "C"
    // goes in at index 1.
    const auto at = std::lower_bound(servers_.begin(), servers_.end(), info,
                                     [](const TOPCServerInfo& a, const TOPCServerInfo& b) { return a.name < b.name; });
    servers_.insert(at, info);
}

QStringList TOPCServerList::Names() const {
    QStringList names;
    for (const TOPCServerInfo& s : servers_) names << s.name;
    return names;
}

// ---------------------------------------------------------------- port

void TOPC_DA2_Client_Port::buildPins(int n, bool isRead) {
    clearPins();
    for (int i = 0; i < n; ++i) {
        if (isRead)
            addPin(QStringLiteral("Read Item %1").arg(i), QStringLiteral("$R%1").arg(i), 0.0L, 5.0L, false);
        else
            addPin(QStringLiteral("Write Item %1").arg(i), QStringLiteral("W%1").arg(i), 0.0L, 5.0L, false);
    }
    // The enable pin must stay last: writeItems takes it from the back, and the items then keep
    // pin indices equal to their own. Two write items give W0, W1, EN, so three pins; two read
    // items give just $R0, $R1.
    if (!isRead) addPin(QStringLiteral("Write Enable"), QStringLiteral("EN"), 0.0L, 5.0L, false);
    setInputFlag(isRead);
}

// ---------------------------------------------------------------- interface

TOPC_DA2_Client::TOPC_DA2_Client(bool isRead) : isRead_(isRead) {
    name = isRead ? QStringLiteral("OPC Data Access V2 Client (Read)") : QStringLiteral("OPC Data Access V2 Client (Write)");
    auto port = std::make_unique<TOPC_DA2_Client_Port>();
    port->name = isRead ? QStringLiteral("Read items") : QStringLiteral("Write items");
    // With no items yet, the read port has no pins and the write port has EN alone.
    port->buildPins(0, isRead);
    addPort(std::move(port));
    rebuildPinList();
    address = 0;
    applyAddress();
    helpContext = kOpcHelpContext;
}

TOPC_DA2_Client::~TOPC_DA2_Client() = default;

bool TOPC_DA2_Client::driverMissing() const {
    return !OpcDaBackend().Available();
}

QString TOPC_DA2_Client::driverMissingText() const {
    return WindowsOnlyDriverText(
        tr3("OPC Data Access über COM", "OPC Data Access over COM", "OPC Data Access via COM"));
}

// The group handle belongs to the server, so both go together. Item handles may linger here;
// SimStart zeroes them before it asks for new ones.
void TOPC_DA2_Client::releaseServer() {
    server_.reset();
    group_ = 0;
}

// Returns null because there is no property page to host: the dialog is a window of its own, kept
// in dialog_ and run by showKonfig. It must exist before getKonfigData, showKonfig and
// applyKonfig, which otherwise have nothing to work on.
std::unique_ptr<PropertyPage> TOPC_DA2_Client::createKonfigDialog() {
    dialog_ = std::make_unique<TOPCclientDlg>(QApplication::activeWindow());
    return nullptr;
}

void TOPC_DA2_Client::getKonfigData() {
    TIOInterface::getKonfigData();
    if (!dialog_) return;
    dialog_->lbUsedItems->clear();
    for (const TItemData& item : items) dialog_->lbUsedItems->addItem(item.itemId);
    dialog_->HostEdit->setText(host);
    dialog_->cbServers->setEditText(progId);
    // The spin box limits the value to 10..100000, so a stored rate of 5 shows as 10 and becomes
    // 10 once the dialog is applied.
    dialog_->seUpdateRate->setValue(updateRate);
}

int TOPC_DA2_Client::showKonfig() {
    if (!dialog_) return mrCancel;
    // The dialog opens anyway: the items of a project made where the layer exists are seen
    // and kept.
    if (!OpcDaBackend().Available()) showDriverMissing(*this);
    const int result = ExecOpcClientDialog ? ExecOpcClientDialog(*dialog_) : mrCancel;
    // After OK the dialog stays alive, since applyKonfig still has to read its fields.
    if (result != mrOk) cancelKonfig();
    return result;
}

void TOPC_DA2_Client::cancelKonfig() {
    dialog_.reset();
    TIOInterface::cancelKonfig();
}

void TOPC_DA2_Client::applyKonfig() {
    TIOInterface::applyKonfig();
    if (!dialog_) return;
    const QString chosen = dialog_->cbServers->currentText();
    // Another server: the next start connects anew; another host alone keeps the connection.
    if (chosen != progId) releaseServer();
    // The new values are stored after the comparison above, which needs the old progId.
    host = dialog_->HostEdit->text();
    progId = chosen;
    updateRate = dialog_->seUpdateRate->value();
    items.clear();
    for (const QString& id : dialog_->SelectedItems()) items.push_back(OpcItem(id));
    // The pins follow the new item count, and the interface's pin list is rebuilt after them; the
    // other order would list the old pins.
    port().buildPins(int(items.size()), isRead_);
    rebuildPinList();
    dialog_.reset();
}

// ---------------------------------------------------------------- record

void TOPC_DA2_Client::writeToStream(ValueWriter& writer) const {
    // The order of fields must match readFromStream. Of each item just the id is stored; handles,
    // last text and quality belong to a run.
    TIOInterface::writeToStream(writer);
    writer.WriteString(host);
    writer.WriteString(progId);
    writer.WriteInteger(updateRate);
    writer.WriteInteger(int32_t(items.size()));
    for (const TItemData& item : items) writer.WriteString(item.itemId);
}

void TOPC_DA2_Client::readFromStream(ValueReader& reader) {
    TIOInterface::readFromStream(reader);
    host = reader.ReadString();
    progId = reader.ReadString();
    updateRate = reader.ReadCount(0, INT32_MAX, "OPC update rate");
    // Each item id takes at least its tag and length.
    const int32_t n = reader.ReadCount(
        0, int32_t(std::min<qint64>(reader.BytesLeft() / 2, kMaxItems)), "OPC item count");
    // The ids are gathered in a local list that replaces items in the last step, after the pin
    // check. Nothing here builds pins: the check uses those the port has once the base class has
    // read its part. Three items need 3 pins on a read client and 4 on a write client.
    std::vector<TItemData> read;
    read.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i) read.push_back(OpcItem(reader.ReadString()));
    // The steps find item i on pin i, and the write client's "EN" after the items.
    if (port().pins.size() != size_t(n) + (isRead_ ? 0 : 1))
        reader.Fail(QStringLiteral("the OPC client's record holds %1 items on %2 pins").arg(n).arg(port().pins.size()));
    items = std::move(read);
}

// ---------------------------------------------------------------- simulation

void TOPC_DA2_Client::SimStart() {
    // Counting from the start puts the first exchange one full update interval later.
    lastExchange_ = CurrentClock().TickCount();
    // A connection kept from the last run still has that run's group; it is removed so that groups
    // do not pile up on the server.
    if (server_ && group_ != 0) server_->RemoveGroup(group_);
    group_ = 0;
    // The old handles went with the group. Items that get no new one stay at 0, and the exchanges
    // skip the server call for them.
    for (TItemData& item : items) item.serverHandle = 0;
    if (!server_ && OpcDaBackend().Available()) {
        QString error;
        server_ = OpcDaBackend().Connect(host, progId, error);
        // A failed connection is reported but does not stop the run; the next start tries again.
        if (!server_ && ReportOpcError) ReportOpcError(error);
    }
    if (server_) {
        group_ = server_->AddGroup(QString::fromLatin1(kOpcGroupName), updateRate);
        if (group_ != 0)
            for (TItemData& item : items) item.serverHandle = server_->AddItem(group_, item.itemId, item.canonicalType);
    }
    TIOInterface::SimStart();
}

void TOPC_DA2_Client::SimStop() {
    // A repeated stop does nothing. Group and connection are left for the next SimStart to remove
    // or reuse.
    if (!running) return;
    TIOInterface::SimStop();
}

void TOPC_DA2_Client::MachEsJetzt() {
    if (!running) return;
    const uint32_t now = CurrentClock().TickCount();
    // The 32-bit tick count wraps to 0. Waiting then begins anew: with a rate of 500, a last
    // exchange at 4294967200 and now at 100, the next one comes at 600.
    if (now < lastExchange_) lastExchange_ = now;
    // The sum is taken in 64 bits because near the wrap it would overflow: 4294967200 + 500 would
    // become 404 in 32 bits, and each step would exchange. A negative rate counts as 0.
    if (uint64_t(now) < uint64_t(lastExchange_) + uint64_t(std::max(updateRate, 0))) return;
    // Set to now rather than advanced by the rate, so intervals missed by a late step are not made
    // up in a burst.
    lastExchange_ = now;
    if (isRead_)
        readItems();
    else
        writeItems();
}

void TOPC_DA2_Client::readItems() {
    TOPC_DA2_Client_Port& p = port();
    const size_t n = std::min(items.size(), p.pins.size());
    for (size_t i = 0; i < n; ++i) {
        TItemData& item = items[i];
        QString text;
        uint16_t quality = 0;
        // An item without server or handle, or whose read fails, leaves its pin with the previous
        // value and text.
        if (!server_ || item.serverHandle == 0 || !server_->Read(group_, item.serverHandle, text, quality)) continue;
        item.lastText = text;
        // The quality is recorded but does not decide whether the value reaches the pin.
        item.lastQuality = quality;
        p.pins[i]->setPinValue(TextToFloat(text));
        p.pins[i]->text = text;
    }
}

void TOPC_DA2_Client::writeItems() {
    TOPC_DA2_Client_Port& p = port();
    // Guards back() below and the subtraction of 1 from the pin count, which would wrap on an
    // empty list.
    if (p.pins.empty()) return;
    TPin& enable = *p.pins.back();
    const bool high = isPinHigh(enable);
    // An edge is noted in both directions, but a falling one ends at the return below, so it
    // matters just when EN rises. The new state is stored before that return; otherwise the next
    // rise would go unseen. EN is sampled at exchanges, so a pulse between two of them has no
    // effect.
    bool edge = false;
    if (high != enable.lastState) {
        enable.lastState = high;
        edge = true;
    }
    if (!high) return;
    const size_t n = std::min(items.size(), p.pins.size() - 1);
    for (size_t i = 0; i < n; ++i) {
        TPin& pin = *p.pins[i];
        // While EN stays high, just changed values are sent; its rise sends the values of the
        // whole list once, changed or not.
        if (SameOpcValue(pin.value, pin.lastValue) && !edge) continue;
        TItemData& item = items[i];
        item.lastText = FloatToStr(pin.value);
        if (server_ && item.serverHandle != 0) server_->Write(group_, item.serverHandle, item.lastText);
        // The value counts as sent whether or not a server was there to take it; the next rise of
        // EN sends it again.
        pin.lastValue = pin.value;
    }
}

// ---------------------------------------------------------------- dialog

TOPCclientDlg::TOPCclientDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("OPC Data Access 2.0 Client"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, true);
    resize(640, 480);
    auto* layout = new QVBoxLayout(this);

    auto* hostGroup = new QGroupBox(tr3("Verbinden mit Host (Name oder IP, leer für lokalen PC)",
                                        "Connect to host (Name or IP, empty for local host)",
                                        "Connexion hôte (Nom ou IP, vide pour hôte local)"),
                                    this);
    auto* hostRow = new QHBoxLayout(hostGroup);
    // This is real text, not a placeholder, and FormShow uses the field as the host. getKonfigData
    // therefore has to replace it before the dialog is shown.
    HostEdit = new QLineEdit(QStringLiteral("<Computer name or IP address>"), hostGroup);
    BrowseBtn = new QPushButton(tr3("&Computer suchen...", "&Browse", "&Chercher ordinateur..."), hostGroup);
    hostRow->addWidget(HostEdit, 1);
    hostRow->addWidget(BrowseBtn);
    layout->addWidget(hostGroup);

    auto* serverRow = new QHBoxLayout;
    auto* serverGroup = new QGroupBox(tr3("Verbinden OPC DA2 Server-Anwendung", "Connect to OPC DA2 server (installed on host)",
                                          "Connexion serveur OPC DA2 (installé sur hôte)"),
                                      this);
    auto* serverBox = new QHBoxLayout(serverGroup);
    cbServers = new QComboBox(serverGroup);
    cbServers->setEditable(true);
    // Otherwise Enter would add typed text to the list, and cbServersChange would take it for a
    // registered server.
    cbServers->setInsertPolicy(QComboBox::NoInsert);
    serverBox->addWidget(cbServers);
    serverRow->addWidget(serverGroup, 1);
    auto* rateGroup = new QGroupBox(tr3("Update rate", "Update rate", "Freq. MAJ"), this);
    auto* rateBox = new QHBoxLayout(rateGroup);
    seUpdateRate = new QSpinBox(rateGroup);
    seUpdateRate->setRange(10, 100000);
    seUpdateRate->setSingleStep(50);
    seUpdateRate->setValue(500);
    rateBox->addWidget(seUpdateRate);
    rateBox->addWidget(new QLabel(QStringLiteral("ms"), rateGroup));
    serverRow->addWidget(rateGroup);
    layout->addLayout(serverRow);

    auto* lists = new QHBoxLayout;
    auto* availableGroup = new QGroupBox(
        tr3("Verfügbare Werte vom Server", "Items available at OPC server", "Dispositifs disponibles sur serveur OPC"),
        this);
    auto* availableBox = new QVBoxLayout(availableGroup);
    lbItems = new QListWidget(availableGroup);
    availableBox->addWidget(lbItems);
    lists->addWidget(availableGroup, 1);
    auto* middle = new QVBoxLayout;
    AddBtn = new QPushButton(OpcListButtonText("&Hinzufügen", "&Add", QStringLiteral("&") + Translate(QStringLiteral("Hinzufügen"))), this);
    DelBtn = new QPushButton(OpcListButtonText("&Entfernen", "&Delete", QStringLiteral("&") + Translate(QStringLiteral("Löschen"))), this);
    ClearBtn = new QPushButton(
        OpcListButtonText("Liste &löschen", "&Clear", QStringLiteral("&") + Translate(QStringLiteral("Löschen")) + QStringLiteral(" liste")),
        this);
    UpBtn = new QPushButton(tr3("A&uf", "&Up", "&Haut"), this);
    DownBtn = new QPushButton(tr3("&Ab", "D&own", "&Bas"), this);
    middle->addStretch();
    for (QPushButton* b : {AddBtn, DelBtn, ClearBtn, UpBtn, DownBtn}) middle->addWidget(b);
    middle->addStretch();
    lists->addLayout(middle);
    auto* usedGroup = new QGroupBox(
        tr3("Ausgewählte Werte für Zenvarit", "Items selected for Zenvarit", "Dispositifs sélectionnés pour Zenvarit"),
        this);
    auto* usedBox = new QVBoxLayout(usedGroup);
    lbUsedItems = new QListWidget(usedGroup);
    usedBox->addWidget(lbUsedItems);
    lists->addWidget(usedGroup, 1);
    layout->addLayout(lists, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    OKBtn = new QPushButton(QStringLiteral("&OK"), this);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(tr3("Abb&rechen", "&Cancel", "&Annuler"), this);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);

    // The dialog ends with mrOk or mrCancel because showKonfig compares its result with those
    // codes.
    connect(OKBtn, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(BrowseBtn, &QPushButton::clicked, this, [this] { BrowseBtnClick(); });
    // The activated signal comes from a user's choice alone. Index changes made by fillServerList
    // and FormShow do not raise it, so they cannot clear the chosen items.
    connect(cbServers, &QComboBox::activated, this, [this] { cbServersChange(true); });
    connect(AddBtn, &QPushButton::clicked, this, [this] { AddBtnClick(); });
    connect(DelBtn, &QPushButton::clicked, this, [this] { DelBtnClick(); });
    connect(ClearBtn, &QPushButton::clicked, this, [this] { ClearBtnClick(); });
    connect(UpBtn, &QPushButton::clicked, this, [this] { UpBtnClick(); });
    connect(DownBtn, &QPushButton::clicked, this, [this] { DownBtnClick(); });
    connect(lbItems, &QListWidget::itemSelectionChanged, this, [this] { updateButtons(); });
    connect(lbItems, &QListWidget::itemDoubleClicked, this, [this] { AddBtnClick(); });
    connect(lbUsedItems, &QListWidget::itemSelectionChanged, this, [this] { updateButtons(); });
    updateButtons();
}

TOPCclientDlg::~TOPCclientDlg() = default;

bool TOPCclientDlg::event(QEvent* e) {
    if (e->type() == QEvent::EnterWhatsThisMode) {
        // The title bar's help button would start a mode of pointing at widgets; it is left at
        // once and the help topic opens instead.
        QWhatsThis::leaveWhatsThisMode();
        ShowHelpTopic(kOpcHelpContext);
        return true;
    }
    return QDialog::event(e);
}

void TOPCclientDlg::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    FormShow();
}

void TOPCclientDlg::FormShow() {
    // The name is saved before the list is refilled and put back as plain text when this host does
    // not list it, so a stored server survives opening the dialog on a machine without it.
    const QString stored = cbServers->currentText();
    fillServerList();
    const int found = cbServers->findText(stored);
    cbServers->setCurrentIndex(found);
    if (found < 0) cbServers->setEditText(stored);
    // Passing false keeps the used items, which getKonfigData has just filled in.
    cbServersChange(false);
}

void TOPCclientDlg::fillServerList() {
    servers_ = std::make_unique<TOPCServerList>(HostEdit->text());
    servers_->Update();
    // Clearing the list and resetting the index can empty the edit line, and adding to an empty
    // list selects its first entry. The text is therefore saved here and restored at the end.
    const QString text = cbServers->currentText();
    cbServers->clear();
    cbServers->addItems(servers_->Names());
    cbServers->setCurrentIndex(-1);
    cbServers->setEditText(text);
}

void TOPCclientDlg::BrowseBtnClick() {
    // The computer is the one named in the host edit; its servers are listed anew.
    cbServers->clear();
    // The list was emptied before this call saves the edit text, so a server name from the old
    // host's list is not carried over. The used items stay.
    fillServerList();
    updateButtons();
}

void TOPCclientDlg::cbServersChange(bool fromList) {
    updateButtons();
    // A typed name that is not in the list is accepted without browsing, and both item lists stay
    // as they are.
    if (cbServers->findText(cbServers->currentText()) < 0) return;
    // Item ids belong to one server, so choosing from the list drops those picked before, even
    // when the same server is chosen again.
    if (fromList) lbUsedItems->clear();
    browseItems();
    updateButtons();
}

void TOPCclientDlg::browseItems() {
    lbItems->clear();
    QString error;
    // This connection serves the browsing alone and is let go on return; the client makes its own
    // in SimStart. As lbItems is cleared first, a failed connection leaves it empty.
    const std::shared_ptr<IOpcServer> server = OpcDaBackend().Connect(HostEdit->text(), cbServers->currentText(), error);
    if (!server) {
        if (ReportOpcError) ReportOpcError(error);
        return;
    }
    lbItems->addItems(server->BrowseItems());
}

void TOPCclientDlg::AddBtnClick() {
    QListWidgetItem* chosen = lbItems->currentItem();
    // The current item can be unselected, so both are tested. The limit is checked here too
    // because a double click gets here even while the Add button is disabled. The same id may be
    // added more than once.
    if (chosen && chosen->isSelected() && lbUsedItems->count() < TOPC_DA2_Client::kMaxItems)
        lbUsedItems->addItem(chosen->text());
    updateButtons();
}

void TOPCclientDlg::DelBtnClick() {
    const int row = lbUsedItems->currentRow();
    // takeItem hands the entry over to the caller, which has to delete it.
    if (row >= 0 && lbUsedItems->item(row)->isSelected()) delete lbUsedItems->takeItem(row);
    updateButtons();
}

void TOPCclientDlg::ClearBtnClick() {
    lbUsedItems->clear();
    updateButtons();
}

// Swaps the texts of two rows and moves the selection along, so repeated clicks carry the same
// entry further. Row order becomes pin order: moving row 2 up puts that item on pin 1 after OK. A
// row out of range gives a null item and changes nothing.
void TOPCclientDlg::Exchange(int from, int to) {
    QListWidgetItem* a = lbUsedItems->item(from);
    QListWidgetItem* b = lbUsedItems->item(to);
    if (!a || !b) return;
    const QString text = a->text();
    a->setText(b->text());
    b->setText(text);
    lbUsedItems->setCurrentRow(to);
}

void TOPCclientDlg::UpBtnClick() {
    const int row = lbUsedItems->currentRow();
    if (row > 0) Exchange(row, row - 1);
    updateButtons();
}

void TOPCclientDlg::DownBtnClick() {
    const int row = lbUsedItems->currentRow();
    if (row >= 0 && row + 1 < lbUsedItems->count()) Exchange(row, row + 1);
    updateButtons();
}

void TOPCclientDlg::updateButtons() {
    const QListWidgetItem* available = lbItems->currentItem();
    const int row = lbUsedItems->currentRow();
    // The row is -1 when there is no current entry; testing it first keeps item() from returning
    // null to isSelected.
    const bool used = row >= 0 && lbUsedItems->item(row)->isSelected();
    // A hardware component has pins for so many items; more could not be read back.
    AddBtn->setEnabled(available && available->isSelected() && lbUsedItems->count() < TOPC_DA2_Client::kMaxItems);
    DelBtn->setEnabled(used);
    ClearBtn->setEnabled(lbUsedItems->count() > 0);
    UpBtn->setEnabled(used && row > 0);
    DownBtn->setEnabled(used && row + 1 < lbUsedItems->count());
}

// Lists the ids from top to bottom; applyKonfig turns this order into the pin numbers.
QStringList TOPCclientDlg::SelectedItems() const {
    QStringList ids;
    for (int i = 0; i < lbUsedItems->count(); ++i) ids << lbUsedItems->item(i)->text();
    return ids;
}
