#pragma once
// The OPC Data Access 2.0 clients: the read client puts the values of a chosen list of server
// items on its text outputs "$R0".., the write client writes its inputs "W0".. to them while
// "EN" is high (all once when "EN" rises, then the changes); both through one group "MyGroup"
// of synchronous calls, at most once per update rate. The servers and their items are chosen
// in a dialog of their own. OPC DA lives in COM; where the system has no OPC layer (Linux) the
// backend says so, the interfaces stay idle and the dialog still shows and keeps their items.
#include <QByteArray>
#include <QDialog>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "hardware/framework/IoPorts.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

// One server as the registry of a computer lists it.
struct TOPCServerInfo {
    QString name;  // the program identifier
    QByteArray classId;
    QString description;
    QString vendor;
};

// An OPC server the client is connected to: one group of items, read from the server's cache
// and written as text (the server converts to the item's type).
class IOpcServer {
public:
    virtual ~IOpcServer() = default;
    // The group's server handle; 0 when the server refuses it.
    virtual uint32_t AddGroup(const QString& name, int32_t updateRate) = 0;
    virtual void RemoveGroup(uint32_t group) = 0;
    // The item's server handle, 0 when the server refuses it; its canonical type.
    virtual uint32_t AddItem(uint32_t group, const QString& itemId, uint16_t& canonicalType) = 0;
    // False when the read fails.
    virtual bool Read(uint32_t group, uint32_t item, QString& text, uint16_t& quality) = 0;
    virtual bool Write(uint32_t group, uint32_t item, const QString& text) = 0;
    // Every item id of the server's address space, flat.
    virtual QStringList BrowseItems() = 0;
};

class IOpcDaBackend {
public:
    virtual ~IOpcDaBackend() = default;
    // False where the system has no OPC layer.
    virtual bool Available() const = 0;
    // The servers registered on `host` (empty: this computer).
    virtual std::vector<TOPCServerInfo> RegisteredServers(const QString& host) = 0;
    // The server `progId` on `host`; null and `error` set when it cannot be created or reached.
    virtual std::shared_ptr<IOpcServer> Connect(const QString& host, const QString& progId, QString& error) = 0;
};

// The system's OPC layer unless a test installed its own (not owned; null: the system's).
IOpcDaBackend& OpcDaBackend();
void SetOpcDaBackend(IOpcDaBackend* backend);
// How a server that cannot be reached is reported; the program shows a message box.
extern std::function<void(const QString& message)> ReportOpcError;

// The servers of one computer by name, sorted; each class id once.
class TOPCServerList {
public:
    explicit TOPCServerList(const QString& host, bool readRegistry = true);
    // Reads the list anew; the number of servers.
    int Update();
    // Skips a server whose class id or name is listed already.
    void AddServer(const TOPCServerInfo& info);
    QStringList Names() const;
    const std::vector<TOPCServerInfo>& Servers() const { return servers_; }

private:
    QString host_;
    bool readRegistry_;
    std::vector<TOPCServerInfo> servers_;
};

struct TItemData {
    QString itemId;
    uint32_t serverHandle = 0;
    uint16_t canonicalType = 0;
    QString lastText;
    uint16_t lastQuality = 0;
};

class TOPC_DA2_Client_Port : public TIOPort {
public:
    const char* ClassName() const override { return "TOPC_DA2_Client_Port"; }
    // n item pins ("$R"+i outputs, or "W"+i inputs and "EN" last).
    void buildPins(int n, bool isRead);
};

class TOPCclientDlg;

class TOPC_DA2_Client : public TIOInterface {
public:
    ~TOPC_DA2_Client() override;
    QString Beschriftung() const override { return QStringLiteral("OPC"); }

    void MachEsJetzt() override;
    void applyKonfig() override;
    void getKonfigData() override;
    void writeToStream(ValueWriter& writer) const override;
    void readFromStream(ValueReader& reader) override;
    void SimStart() override;
    void SimStop() override;
    // The client's own dialog takes the place of the property page: no page is made.
    std::unique_ptr<PropertyPage> createKonfigDialog() override;
    int showKonfig() override;
    void cancelKonfig() override;
    bool driverMissing() const override;
    QString driverMissingText() const override;

    bool isRead() const { return isRead_; }
    TOPC_DA2_Client_Port& port() const { return static_cast<TOPC_DA2_Client_Port&>(*ports.front()); }
    // The dialog while a configuration runs.
    TOPCclientDlg* dialog() const { return dialog_.get(); }
    bool serverConnected() const { return server_ != nullptr; }

    QString host;
    QString progId;
    std::vector<TItemData> items;
    int32_t updateRate = 500;

    // More items than a hardware component has pins for cannot be kept.
    static constexpr int kMaxItems = 1023;

protected:
    explicit TOPC_DA2_Client(bool isRead);

private:
    void releaseServer();
    void readItems();
    void writeItems();

    bool isRead_;
    uint32_t lastExchange_ = 0;
    std::shared_ptr<IOpcServer> server_;
    uint32_t group_ = 0;
    std::unique_ptr<TOPCclientDlg> dialog_;
};

class TOPC_DA2_ReadClient : public TOPC_DA2_Client {
public:
    TOPC_DA2_ReadClient() : TOPC_DA2_Client(true) {}
    const char* ClassName() const override { return "TOPC_DA2_ReadClient"; }
    QString Praefix() const override { return QStringLiteral("OPCR-"); }
    QString BiboName() const override { return QStringLiteral("OPC DA V2 Client\r(READ)"); }
};

class TOPC_DA2_WriteClient : public TOPC_DA2_Client {
public:
    TOPC_DA2_WriteClient() : TOPC_DA2_Client(false) {}
    const char* ClassName() const override { return "TOPC_DA2_WriteClient"; }
    QString Praefix() const override { return QStringLiteral("OPCW-"); }
    QString BiboName() const override { return QStringLiteral("OPC DA V2 Client\r(WRITE)"); }
};

// The server and item choice of an OPC client.
class TOPCclientDlg : public QDialog {
public:
    explicit TOPCclientDlg(QWidget* parent = nullptr);
    ~TOPCclientDlg() override;

    // The server list of the host; the stored server chosen again and its items browsed,
    // keeping the selected ones.
    void FormShow();
    void fillServerList();
    // The host edit's computer: its servers listed anew.
    void BrowseBtnClick();
    // `fromList`: the user chose another server, which empties the selected items.
    void cbServersChange(bool fromList);
    void browseItems();
    void AddBtnClick();
    void DelBtnClick();
    void ClearBtnClick();
    void UpBtnClick();
    void DownBtnClick();
    void updateButtons();
    QStringList SelectedItems() const;

    QLineEdit* HostEdit;
    QPushButton* BrowseBtn;
    QComboBox* cbServers;
    QSpinBox* seUpdateRate;
    QListWidget* lbItems;
    QListWidget* lbUsedItems;
    QPushButton* AddBtn;
    QPushButton* DelBtn;
    QPushButton* ClearBtn;
    QPushButton* UpBtn;
    QPushButton* DownBtn;
    QPushButton* CancelBtn;
    QPushButton* OKBtn;

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void Exchange(int from, int to);

    std::unique_ptr<TOPCServerList> servers_;
    bool filling_ = false;
};

// How the dialog is shown; tests play the user.
extern std::function<int(TOPCclientDlg&)> ExecOpcClientDialog;
