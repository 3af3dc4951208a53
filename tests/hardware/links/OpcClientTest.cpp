// The OPC DA clients against a server of our own: paced reads shown as text and number, writes
// on a rising "EN" and on changes, the record, the server and item dialog, and this system's
// missing OPC layer: the dialog still opens and keeps the items, the start stays silent.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <map>

#include "core/services/FloatText.h"
#include "core/stream/ValueStream.h"
#include "hardware/TestInterface.h"
#include "hardware/drivers/DriverTestTools.h"
#include "hardware/framework/BTHardware.h"
#include "hardware/links/OpcClient.h"
#include "hardware/links/OpcTestTools.h"

namespace {

// A server whose items hold texts; every call is logged.
class FakeOpcServer final : public IOpcServer {
public:
    // Group ids count up from 1 and are not reused, so the first group made in a test is the one
    // that shows up as "RemoveGroup 1".
    uint32_t AddGroup(const QString& name, int32_t rate) override {
        log << QStringLiteral("AddGroup %1 %2").arg(name).arg(rate);
        return ++groups_;
    }
    void RemoveGroup(uint32_t group) override { log << QStringLiteral("RemoveGroup %1").arg(group); }
    // The call is logged before the refusal is looked up, so a refused id still appears in the
    // log. A refusal returns 0, leaves `canonicalType` alone and uses up no handle; real handles
    // start at 1, so the two cannot be mixed up.
    uint32_t AddItem(uint32_t, const QString& id, uint16_t& canonicalType) override {
        log << QStringLiteral("AddItem ") + id;
        if (refused.contains(id)) return 0;
        canonicalType = 5;
        handles_[next_] = id;
        return next_++;
    }
    // A read of an id without a value is logged too, then fails with `text` and `quality`
    // untouched. An item handle that AddItem did not hand out makes `at` throw.
    bool Read(uint32_t, uint32_t item, QString& text, uint16_t& quality) override {
        const QString id = handles_.at(item);
        log << QStringLiteral("Read ") + id;
        if (!values.contains(id)) return false;
        text = values.value(id);
        quality = 192;
        return true;
    }
    // The text goes into the same map that Read answers from, so a written value can be read back.
    bool Write(uint32_t, uint32_t item, const QString& text) override {
        const QString id = handles_.at(item);
        log << QStringLiteral("Write %1=%2").arg(id, text);
        values.insert(id, text);
        return true;
    }
    QStringList BrowseItems() override { return browse; }

    // Swapping empties the log, so each expectation sees just the calls made since the previous
    // take.
    QStringList TakeLog() {
        QStringList taken;
        taken.swap(log);
        return taken;
    }

    QStringList log;
    // Keyed by item id, not by handle, so a test can change or remove a value while the client
    // keeps its handles.
    QHash<QString, QString> values;
    QStringList browse;
    QStringList refused;

private:
    uint32_t groups_ = 0;
    uint32_t next_ = 1;
    std::map<uint32_t, QString> handles_;
};

// Installs itself for its own lifetime. The destructor sets the backend to null instead of
// restoring an earlier one, so two of these must not be nested. Tests declare it before the
// client, which is then destroyed first.
class FakeOpcBackend final : public IOpcDaBackend {
public:
    FakeOpcBackend() { SetOpcDaBackend(this); }
    ~FakeOpcBackend() override { SetOpcDaBackend(nullptr); }
    bool Available() const override { return true; }
    std::vector<TOPCServerInfo> RegisteredServers(const QString& host) override {
        hostsListed << host;
        return servers;
    }
    // The attempt is logged as "host|progId" even when it is refused. Successful connections share
    // the one `server` object, so its log and handles carry on from one connection to the next.
    std::shared_ptr<IOpcServer> Connect(const QString& host, const QString& progId, QString& error) override {
        connects << host + QLatin1Char('|') + progId;
        if (refuse) {
            error = QStringLiteral("cannot reach ") + progId;
            return nullptr;
        }
        return server;
    }

    std::shared_ptr<FakeOpcServer> server = std::make_shared<FakeOpcServer>();
    std::vector<TOPCServerInfo> servers;
    QStringList connects, hostsListed;
    bool refuse = false;
};

// Collects the error reports of one scope.
struct OpcErrors {
    QStringList messages;
    // Member initialisers run before the constructor body, so this holds the earlier handler by
    // the time the body replaces it.
    std::function<void(const QString&)> before = ReportOpcError;
    OpcErrors() {
        // The handler keeps a pointer to this object, so the object has to stay where it is until
        // its destructor puts the old handler back.
        ReportOpcError = [this](const QString& m) { messages << m; };
    }
    ~OpcErrors() { ReportOpcError = before; }
};

// The user in the dialog, for one scope.
struct OpcDialogUser {
    std::function<int(TOPCclientDlg&)> before = ExecOpcClientDialog;
    explicit OpcDialogUser(std::function<int(TOPCclientDlg&)> play) {
        // `play` is captured by value because the constructor's parameter is gone by the time a
        // dialog is run. FormShow comes first, so `play` works on a dialog that has already been
        // shown; its result stands for the button that closed it.
        ExecOpcClientDialog = [play](TOPCclientDlg& d) {
            d.FormShow();
            return play(d);
        };
    }
    // Users declared later in a scope are destroyed first, each putting back the one before it, so
    // they can be stacked.
    ~OpcDialogUser() { ExecOpcClientDialog = before; }
};

// Joins the text and number of each output, as in "1,5:1.5", so that one list comparison covers
// both sides of every pin.
QStringList ReadOuts(TOPC_DA2_Client& c) {
    QStringList out;
    const int n = c.componentOutputCount();
    for (int k = 0; k < n; ++k) out << QStringLiteral("%1:%2").arg(c.getOutputText(k)).arg(double(c.getOutputValue(k)));
    return out;
}

// The clock member exists before the constructor body publishes its address and outlives the
// destructor body that withdraws it.
struct OpcClock {
    FakeClock clock;
    OpcClock() { SetCurrentClock(&clock); }
    ~OpcClock() { SetCurrentClock(nullptr); }
};

}  // namespace

TEST(OpcRead, ItemsAreReadAtMostOncePerUpdateRateAndShownAsTextAndNumber) {
    OpcClock time;
    FakeOpcBackend opc;
    // One value for each way of turning text into a number: a decimal comma, an exponent, and a
    // word that gives 0. "D" is refused below and keeps its pin with an empty text and 0.
    opc.server->values = {{"A", "1,5"}, {"B", "-2e3"}, {"C", "hello"}};
    opc.server->refused = {"D"};
    auto c = OpcClientWith<TOPC_DA2_ReadClient>({"A", "B", "C", "D"});
    c->SimStart();
    EXPECT_EQ(opc.server->TakeLog(),
              (QStringList{"AddGroup MyGroup 500", "AddItem A", "AddItem B", "AddItem C", "AddItem D"}));
    EXPECT_EQ(c->getOutputPinId(0), QStringLiteral("$R0"));
    // The clock stands at 0, 499, 500, 501, 999 and 1000 ms after the start. Reads come at exactly
    // 500 and 1000: the first waits a full update rate, and further calls within the same period
    // read nothing.
    const struct {
        int advance;
        bool reads;
    } steps[] = {{0, false}, {499, false}, {1, true}, {1, false}, {498, false}, {1, true}};
    for (const auto& s : steps) {
        time.clock.AdvanceMs(s.advance);
        c->MachEsJetzt();
        const QStringList reads = s.reads ? QStringList{"Read A", "Read B", "Read C"} : QStringList();
        EXPECT_EQ(opc.server->TakeLog(), reads) << s.advance;
    }
    EXPECT_EQ(ReadOuts(*c), (QStringList{"1,5:1.5", "-2e3:-2000", "hello:0", ":0"}));
    // A failed read leaves the text that was there.
    opc.server->values.remove(QStringLiteral("B"));
    // At the next slot "A" reads as 7 while the read of "B" fails, which shows that one failing
    // item does not hold up the others.
    opc.server->values.insert(QStringLiteral("A"), QStringLiteral("7"));
    time.clock.AdvanceMs(500);
    c->MachEsJetzt();
    EXPECT_EQ(ReadOuts(*c).mid(0, 2), (QStringList{"7:7", "-2e3:-2000"}));
    opc.server->TakeLog();
    // The next start takes the group down and makes it anew on the same connection.
    c->SimStop();
    c->SimStart();
    // The log was emptied before the stop, so these are the first calls made by the stop and the
    // start together. A single entry in `connects` shows the connection was kept.
    EXPECT_EQ(opc.server->TakeLog().mid(0, 2), (QStringList{"RemoveGroup 1", "AddGroup MyGroup 500"}));
    EXPECT_EQ(opc.connects.size(), 1);
    c->SimStop();
}

TEST(OpcWrite, EnableLowWritesNothingRisingWritesAllThenOnlyChangesOncePerRate) {
    OpcClock time;
    FakeOpcBackend opc;
    auto c = OpcClientWith<TOPC_DA2_WriteClient>({"X", "Y"});
    // Two item pins, then the enable pin at index 2, after the last item.
    EXPECT_EQ(c->componentInputCount, 3);
    EXPECT_EQ(c->getInputPinId(2), QStringLiteral("EN"));
    c->updateRate = 100;
    c->SimStart();
    opc.server->TakeLog();
    // The expected texts come from FloatToStr itself, so the test does not depend on how it writes
    // the decimal separator.
    const QString one = FloatToStr(1.5L), two = FloatToStr(2.0L), three = FloatToStr(3.0L);
    // With a rate of 100 ms the slots fall at 100, 200, 300 and so on. Enable goes high at 150 but
    // writes nothing until 200; Y changes at 320 and is written at 400. The low slot at 500 makes
    // the one at 600 a new rise, which writes X again although it has not changed.
    const struct {
        Extended x, y, en;
        int advance;
        QStringList writes;
    } steps[] = {
        {1.5L, 2.0L, 0, 100, {}},                               // enable low
        {1.5L, 2.0L, 5, 50, {}},                                // between two slots
        {1.5L, 2.0L, 5, 50, {"Write X=" + one, "Write Y=" + two}},  // rising: all
        {1.5L, 2.0L, 5, 100, {}},                               // nothing changed
        {1.5L, 3.0L, 5, 20, {}},                                // changed, but before the slot
        {1.5L, 3.0L, 5, 80, {"Write Y=" + three}},              // only the change
        {1.5L, 3.0L, 0, 100, {}},                               // falls
        {1.5L, 3.0L, 5, 100, {"Write X=" + one, "Write Y=" + three}},  // rises again: all
    };
    int row = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(row++);
        c->setValue(0, s.x);
        c->setValue(1, s.y);
        c->setValue(2, s.en);
        time.clock.AdvanceMs(s.advance);
        c->MachEsJetzt();
        EXPECT_EQ(opc.server->TakeLog(), s.writes);
    }
    // The client remembers the text last written for each item.
    EXPECT_EQ(c->items[1].lastText, three);
    c->SimStop();
}

TEST(OpcRecord, HostServerRateAndItemIdsFollowTheInterfaceRecord) {
    auto stored = OpcClientWith<TOPC_DA2_WriteClient>({"Ramp", "Text"}, QStringLiteral("Demo.1"));
    stored->host = QStringLiteral("plant");
    const QByteArray bytes = Record(*stored);
    // The second byte before each text is its length: 4 for "Ramp" and "Text", 5 for "plant", 6
    // for "Demo.1".
    const QByteArray items = QByteArray::fromHex("0604") + "Ramp" + QByteArray::fromHex("0604") + "Text";
    // F4 01 is 500 with the low byte first, the update rate expected back below; the last byte,
    // 02, is the number of items.
    const QByteArray rateAndItems = QByteArray::fromHex("03F401" "0202") + items;
    EXPECT_TRUE(bytes.endsWith(QByteArray::fromHex("0605") + "plant" + QByteArray::fromHex("0606") + "Demo.1" + rateAndItems));
    TOPC_DA2_WriteClient back;
    Read(back, bytes);
    EXPECT_EQ(back.host, QStringLiteral("plant"));
    EXPECT_EQ(back.updateRate, 500);
    ASSERT_EQ(back.items.size(), 2u);
    EXPECT_EQ(back.items[1].itemId, QStringLiteral("Text"));
    EXPECT_EQ(back.componentInputCount, 3);
    // Writing the loaded client again must give the same bytes, which also covers the fields not
    // compared one by one.
    EXPECT_EQ(Record(back), bytes);

    // Refused: fewer items than the record has pins for, a negative rate, every record cut short.
    const QByteArray head = bytes.left(bytes.size() - rateAndItems.size());
    // The head still describes pins for two items, while the count here says one.
    const QByteArray fewer = head + QByteArray::fromHex("03F401" "0201" "0604") + "Ramp";
    const QByteArray negative = head + QByteArray::fromHex("02FF" "0202") + items;
    for (const QByteArray& bad : {fewer, negative}) {
        // A fresh client for each bad record, so nothing left by one failed load can affect the
        // next.
        TOPC_DA2_WriteClient in;
        ValueReader r(bad, StreamKind::Memory, kFormatVersion);
        EXPECT_THROW(in.readFromStream(r), StreamError);
    }
    // More items than a hardware component has pins for.
    auto many = OpcClientWith<TOPC_DA2_ReadClient>(QStringList(TOPC_DA2_Client::kMaxItems + 1, QStringLiteral("i")));
    {
        // One item above the limit can be recorded, but loading that record must throw.
        TOPC_DA2_ReadClient in;
        ValueReader r(Record(*many), StreamKind::Memory, kFormatVersion);
        EXPECT_THROW(in.readFromStream(r), StreamError);
    }
    // Tries every proper prefix, from the empty record to the one lacking just its last byte; `n`
    // names the length that failed.
    for (qsizetype n = 0; n < bytes.size(); ++n) {
        TOPC_DA2_WriteClient in;
        ValueReader r(bytes.left(n), StreamKind::Memory, kFormatVersion);
        EXPECT_THROW(in.readFromStream(r), StreamError) << n;
    }
}

// No fake backend is installed here, so the client meets the OPC layer of the system the test runs
// on.
TEST(OpcConfig, WithoutAnOpcLayerTheDialogOpensAfterTheWarningKeepsTheItemsAndTheRunIsSilent) {
    HardwareLanguage german(0);
    DriverWarnings warnings;
    OpcErrors errors;
    auto component = MakeObject<TBTHardware>();
    component->SetInterface(OpcClientWith<TOPC_DA2_ReadClient>({"Ramp", "Sine", "Text"}));
    // The cast relies on the component holding the read client handed over in the line above.
    auto& c = static_cast<TOPC_DA2_ReadClient&>(*component->Interface());
    EXPECT_TRUE(c.driverMissing());
    EXPECT_TRUE(component->GetHint().endsWith(QLatin1Char('\r') + c.driverMissingText()));
    const QByteArray before = Record(c);
    QStringList shown;
    // The dialog's contents are copied out while it is open and compared after ShowProperties has
    // returned. The server name must stand in the box even though the list of servers is empty.
    OpcDialogUser user([&](TOPCclientDlg& d) {
        for (int i = 0; i < d.lbUsedItems->count(); ++i) shown << d.lbUsedItems->item(i)->text();
        shown << d.cbServers->currentText();
        EXPECT_EQ(d.cbServers->count(), 0);
        return mrOk;
    });
    EXPECT_EQ(component->ShowProperties(), mrOk);
    EXPECT_EQ(warnings.Take(), QStringList{"OPC Data Access V2 Client (Read)"});
    EXPECT_EQ(shown, (QStringList{"Ramp", "Sine", "Text", "Demo.Server.1"}));
    // Confirming an untouched dialog must not change the record, even when no server could be
    // browsed.
    EXPECT_EQ(Record(c), before);
    EXPECT_EQ(component->OutputCount, 3);
    c.SimStart();
    c.MachEsJetzt();
    c.SimStop();
    EXPECT_TRUE(errors.messages.isEmpty());
    // The earlier Take consumed the dialog's warning, so anything found here would come from the
    // run.
    EXPECT_TRUE(warnings.Take().isEmpty());
}

TEST(OpcConfig, TheDialogListsServersOnceBrowsesTheChosenOneAndEditsTheSelection) {
    FakeOpcBackend opc;
    OpcErrors errors;
    // Two entries share "id-a", so the list shows two servers. "A.Server" is kept because it comes
    // first among the entries with that id, although "A.Alias" would sort before it.
    opc.servers = {{"B.Server", "id-b", "", ""}, {"A.Server", "id-a", "", ""}, {"A.Alias", "id-a", "", ""}};
    opc.server->browse = {"Ramp", "Sine", "Text"};
    auto c = OpcClientWith<TOPC_DA2_ReadClient>({"Kept"}, QStringLiteral("B.Server"));
    // Makes the first connection, to "B.Server", so that the later start can show whether a
    // changed server connects anew.
    c->SimStart();
    c->SimStop();
    ASSERT_EQ(opc.connects.size(), 1);
    OpcDialogUser user([&](TOPCclientDlg& d) {
        EXPECT_EQ(d.cbServers->count(), 2);
        EXPECT_EQ(d.cbServers->itemText(0), QStringLiteral("A.Server"));
        EXPECT_EQ(d.cbServers->currentText(), QStringLiteral("B.Server"));
        EXPECT_EQ(d.lbItems->count(), 3);
        EXPECT_EQ(d.SelectedItems(), QStringList{"Kept"});
        EXPECT_FALSE(d.DownBtn->isEnabled()) << "no selected item is chosen";
        EXPECT_FALSE(d.AddBtn->isEnabled());
        // Another server from the list: the selection starts empty.
        d.cbServers->setCurrentIndex(0);
        d.cbServersChange(true);
        EXPECT_TRUE(d.SelectedItems().isEmpty());
        // Adding follows the order of the clicks, not of the list, and the same item may be chosen
        // twice.
        for (int row : {2, 0, 0}) {
            d.lbItems->setCurrentRow(row);
            d.AddBtnClick();
        }
        EXPECT_EQ(d.SelectedItems(), (QStringList{"Text", "Ramp", "Ramp"}));
        d.lbUsedItems->setCurrentRow(0);
        EXPECT_FALSE(d.UpBtn->isEnabled());
        // The moved item stays the current one, so the second click carries "Text" on to the end:
        // Text, Ramp, Ramp becomes Ramp, Text, Ramp and then Ramp, Ramp, Text. Deleting row 1
        // leaves Ramp, Text.
        d.DownBtnClick();
        EXPECT_EQ(d.SelectedItems(), (QStringList{"Ramp", "Text", "Ramp"}));
        d.DownBtnClick();
        EXPECT_FALSE(d.DownBtn->isEnabled()) << "the last one";
        d.lbUsedItems->setCurrentRow(1);
        d.DelBtnClick();
        d.HostEdit->setText(QStringLiteral("plant"));
        d.seUpdateRate->setValue(250);
        // The selection holds no more items than a hardware component has pins for.
        TOPCclientDlg full;
        full.lbItems->addItem(QStringLiteral("Ramp"));
        full.lbItems->setCurrentRow(0);
        // Fills the list directly, up to the limit, so that the single click on Add is the one
        // that would exceed it.
        for (int i = 0; i < TOPC_DA2_Client::kMaxItems; ++i) full.lbUsedItems->addItem(QStringLiteral("Ramp"));
        full.AddBtnClick();
        EXPECT_EQ(full.lbUsedItems->count(), TOPC_DA2_Client::kMaxItems);
        EXPECT_FALSE(full.AddBtn->isEnabled());
        return mrOk;
    });
    // Showing before createKonfigDialog counts as a cancel, so a caller does not go on to apply
    // anything.
    EXPECT_EQ(c->showKonfig(), mrCancel) << "no dialog was made";
    // The order matters: create the dialog, load the client's settings into it, show it, and apply
    // only after mrOk.
    c->createKonfigDialog();
    c->getKonfigData();
    ASSERT_EQ(c->showKonfig(), mrOk);
    c->applyKonfig();
    EXPECT_EQ(c->progId, QStringLiteral("A.Server"));
    EXPECT_EQ(c->host, QStringLiteral("plant"));
    EXPECT_EQ(c->updateRate, 250);
    ASSERT_EQ(c->items.size(), 2u);
    // Joining the two ids checks the items and their order at once.
    EXPECT_EQ(c->items[0].itemId + c->items[1].itemId, QStringLiteral("RampText"));
    EXPECT_EQ(c->componentOutputCount(), 2);
    // Another server connects anew at the next start.
    c->SimStart();
    EXPECT_EQ(opc.connects.last(), QStringLiteral("plant|A.Server"));
    c->SimStop();
    EXPECT_TRUE(errors.messages.isEmpty());

    // Cancel leaves everything as it was; another host alone keeps the connection.
    const QByteArray before = Record(*c);
    // Takes over from `user` for the dialogs that follow. The selection is cleared in the dialog
    // only; as applyKonfig is not called, the client's record must stay the same.
    OpcDialogUser cancel([](TOPCclientDlg& d) {
        d.ClearBtnClick();
        return mrCancel;
    });
    c->createKonfigDialog();
    c->getKonfigData();
    EXPECT_EQ(c->showKonfig(), mrCancel);
    EXPECT_EQ(Record(*c), before);
    OpcDialogUser hostOnly([](TOPCclientDlg& d) {
        d.HostEdit->setText(QStringLiteral("elsewhere"));
        return mrOk;
    });
    c->createKonfigDialog();
    c->getKonfigData();
    ASSERT_EQ(c->showKonfig(), mrOk);
    c->applyKonfig();
    c->SimStart();
    c->SimStop();
    // The new host is stored, but since the server name is unchanged the start goes on with the
    // existing connection and never asks for "elsewhere".
    EXPECT_FALSE(opc.connects.contains(QStringLiteral("elsewhere|A.Server")));
    EXPECT_EQ(c->host, QStringLiteral("elsewhere"));
}

TEST(OpcStart, AServerThatCannotBeReachedIsReportedAndTheClientStaysIdle) {
    OpcClock time;
    FakeOpcBackend opc;
    OpcErrors errors;
    opc.refuse = true;
    auto c = OpcClientWith<TOPC_DA2_ReadClient>({"A"}, QStringLiteral("Gone.1"));
    c->SimStart();
    // Twice the default rate of 500 ms, so a read would be due if the client were running.
    time.clock.AdvanceMs(1000);
    c->MachEsJetzt();
    c->SimStop();
    // Exactly one report, carrying the backend's own text: neither the later call nor the stop
    // repeats it.
    EXPECT_EQ(errors.messages, QStringList{"cannot reach Gone.1"});
    // Not even a RemoveGroup is logged, so the stop copes with a start that never got a group.
    EXPECT_TRUE(opc.server->log.isEmpty());
}
