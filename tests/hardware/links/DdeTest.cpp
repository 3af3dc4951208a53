// The DDE components over local sockets: the line protocol and its bounds, the socket names, the
// server's items and their names on a sheet, one change per millisecond, a client following an
// item of the same program through the sheet's shared conversations, pokes on falling clock
// edges, a client started before its partner, hostile peers and peers of another user, the
// folder of the sockets, and a second copy that takes the name over once the first ends.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <random>

#include "core/services/props/PropertyPage.h"
#include "core/services/props/ScriptedHost.h"
#include "core/sheet/Platine.h"
#include "core/sheet/ProbeComponent.h"
#include "core/stream/ValueStream.h"
#include "hardware/TestInterface.h"
#include "hardware/links/DdeComponents.h"
#include "hardware/links/DdeTestTools.h"
#include "hardware/links/LinkNotices.h"
#include "support/ComponentBench.h"

namespace {

using CB = CircuitBuilder;

// The line a peer is expected to hold: DdeLine ends it with a newline, which is cut off here
// because the peers collect their lines without it. Item and text are given as UTF-8.
QByteArray DataLine(const char* item, const char* text) {
    return DdeLine("DATA", QString::fromUtf8(item), QString::fromUtf8(text)).chopped(1);
}

// Each item as "name=text" in the order of the inputs, so one comparison covers names, texts and
// order.
QStringList ServerItems(const TBT_DDE_Server& server) {
    QStringList names;
    for (const auto& item : server.Items()) names << item->Name() + QLatin1Char('=') + item->Text();
    return names;
}

// A server bench on the top sheet "MAIN" whose items exist.
void PublishOnMain(ComponentBench& b) {
    // The sheet name has to be set before the items are created, because it is the first part of
    // their names, as in MAIN_DDES1_S0.
    auto& server = b.As<TBT_DDE_Server>();
    server.SetDdeSheetName(QStringLiteral("MAIN"));
    server.CreateDdeItems();
}

// A client bench linked to `service`, `topic` and `item` as the sheet links it at the start.
void LinkClient(ComponentBench& b, const QString& service, const QString& topic, const QString& item) {
    // Service, topic and item come first: the conversation is shared by service and topic, so it
    // can only be looked up once they are known.
    auto& client = b.As<TBT_DDE_Client>();
    client.Service = service;
    client.Topic = topic;
    client.ItemName = item;
    client.ShareDdeConversation();
}

// A partner that connects and never says a word: a bare socket, so that a test can hold many.
// -1 when the system gives no descriptor; -2 while the server's queue of new partners is full.
int SilentPartner(const QString& path) {
    // Non-blocking, because the server runs in the same thread: a connect that waited for room in
    // the queue would stop the event loop that has to empty it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    // On success the descriptor belongs to the caller, who must close it.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
    ::close(fd);
    return -2;
}

// The process may open no more than `extra` descriptors beyond those it has; the old limit comes
// back with the scope.
class DescriptorLimit {
public:
    // The limit less the free descriptors is the number in use, and `extra` is added to that. With
    // a limit of 1024 and 1000 free, 24 are in use, and an `extra` of 40 gives a new limit of 64.
    explicit DescriptorLimit(int extra) {
        ::getrlimit(RLIMIT_NOFILE, &old_);
        rlimit low = old_;
        // Only the soft limit is lowered. The hard limit stays as it was, so the destructor may
        // raise the soft one again without special rights.
        low.rlim_cur = old_.rlim_cur - rlim_t(FreeDescriptors()) + rlim_t(extra);
        ::setrlimit(RLIMIT_NOFILE, &low);
    }
    ~DescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &old_); }

private:
    rlimit old_{};
};

}  // namespace

// A crowd of partners: the server keeps 64 and closes the others at once, telling the user
// once; when the crowd has taken every descriptor the system refuses the listener one and it
// closes (and removes its name): it listens again once descriptors are free, and an honest
// partner is served.
TEST(DdeHostile, ACrowdOfPartnersIsCappedAndTheListenerComesBackAfterTheSystemRefusedIt) {
    // The scope is declared first and so is destroyed last, after the bench and the peers that use
    // its sockets.
    DdeScope scope;
    QStringList told;
    // The handler holds a reference to the local `told`, so it has to be taken away again before
    // the test returns.
    ShowLinkProblem = [&told](const QString& text) { told << text; };
    // A problem is told once. Forgetting the earlier ones lets this test see its notices even if
    // another test already caused them.
    ForgetLinkProblems();
    ComponentBench b(QStringLiteral("TBT_DDE_Server"));
    PublishOnMain(b);
    TDdeServerConv& conv = DdeServerConversation();
    ASSERT_TRUE(conv.Listening());
    const QString path = DdeSocketPath(DdeServiceName(), QStringLiteral("DDE"));
    std::vector<int> crowd;
    // The partners are bare descriptors without an owner, so they are closed by hand. The list is
    // cleared so that it can be filled again for the second crowd.
    const auto closeCrowd = [&crowd] {
        for (int fd : crowd) ::close(fd);
        crowd.clear();
    };
    // 100 partners against a cap of 64: 36 have to be turned away, yet only one notice may appear.
    for (int i = 0; i < 100; ++i) {
        int fd = -2;
        // A full queue is no failure. The events are pumped so that the server can take partners
        // from it, and the connect is tried again, up to 200 times.
        for (int attempt = 0; fd == -2 && attempt < 200; ++attempt)
            if ((fd = SilentPartner(path)) == -2) PumpEvents(5);
        ASSERT_GE(fd, 0) << i;
        crowd.push_back(fd);
    }
    ASSERT_TRUE(PumpUntil([&] { return conv.PeerCount() == kMaxDdePeers && told.size() == 1; }));
    // Goes on pumping after the condition is met, so that a partner too many or a second notice
    // would have time to show up.
    PumpEvents(200);
    EXPECT_EQ(conv.PeerCount(), kMaxDdePeers);
    EXPECT_EQ(told.size(), 1);
    EXPECT_TRUE(told.value(0).contains(QStringLiteral("64"))) << told.value(0).toStdString();
    closeCrowd();
    ASSERT_TRUE(PumpUntil([&] { return conv.PeerCount() == 0; }));
    {
        // With the crowd gone its places must be free again: a new partner gets its answer.
        DdePeer honest;
        honest.Send("ADVISE MAIN_DDES1_S0\n");
        ASSERT_TRUE(honest.WaitLines(1));
    }

    // Every descriptor taken: first the reserve refuses partners, then the listener itself
    // gets no descriptor for the last one.
    {
        // Server and partners share one process, so a partner that is taken uses two descriptors
        // of this limit, one at each end.
        DescriptorLimit limit(40);
        // Runs until the system gives no descriptor for a new partner (-1). A full queue (-2) only
        // means that the server needs time to take some.
        for (;;) {
            const int fd = SilentPartner(path);
            if (fd == -1) break;
            if (fd == -2) {
                PumpEvents(5);
                continue;
            }
            crowd.push_back(fd);
            // Ends the loop if the lowered limit should have no effect.
            ASSERT_LT(crowd.size(), 1000u);
            // The first ones are taken, and refused for the reserve.
            if (crowd.size() == 5) PumpUntil([&] { return told.size() == 2; }, 2000);
        }
        // One more partner waits to be taken while no descriptor is free.
        ASSERT_FALSE(crowd.empty());
        ::close(crowd.back());
        // Closing one partner frees exactly the descriptor the last one needs. That one connects
        // and waits in the queue, and when the server tries to take it nothing is left.
        crowd.pop_back();
        const int last = SilentPartner(path);
        if (last >= 0) crowd.push_back(last);
        // The result is not checked here, as the limit has to be lifted first. The notices and the
        // return of the listener are checked below.
        PumpUntil([&] { return !conv.Listening(); }, 2000);
    }
    closeCrowd();
    // The cap gave the first notice and the lack of descriptors the second. Each is told once,
    // however many partners were refused.
    ASSERT_EQ(told.size(), 2);
    EXPECT_TRUE(told[1].startsWith(QStringLiteral("DDE")) && told[1] != told[0]) << told[1].toStdString();
    // Listening alone is not enough: the name was removed when the listener closed, so the socket
    // file has to be back too before anyone can connect.
    ASSERT_TRUE(PumpUntil([&] { return conv.Listening() && QFileInfo::exists(path); }, 10000));
    DdePeer honest;
    honest.Send("ADVISE MAIN_DDES1_S2\n");
    ASSERT_TRUE(honest.WaitLines(1));
    EXPECT_EQ(honest.lines.value(0), DataLine("MAIN_DDES1_S2", "0"));
    // The lambda refers to `told`, which ends with this test.
    ShowLinkProblem = nullptr;
}

// A tab separates item from text and a newline ends the line, so neither may appear raw inside
// them. An item of a, tab, b is sent with a backslash and the letter t in place of the tab, and a
// backslash itself is doubled so that it can be told from an escape.
TEST(DdeProtocol, NamesAndTextsAreEscapedAndReadBackAsWritten) {
    const struct {
        const char* item;
        const char* text;
        const char* line;
    } cases[] = {
        {"MAIN_DDES1_S0", "12,5", "DATA MAIN_DDES1_S0\t12,5\n"},
        {"a\tb", "x\\y\r\nz", "DATA a\\tb\tx\\\\y\\r\\nz\n"},
        {"Größe", "", "DATA Gr\xC3\xB6\xC3\x9F" "e\t\n"},
    };
    for (const auto& c : cases) {
        const QByteArray line = DdeLine("DATA", QString::fromUtf8(c.item), QString::fromUtf8(c.text));
        EXPECT_EQ(line, QByteArray(c.line));
        DdeLineParts parts;
        // The parser takes a line without its newline, as the line reader delivers it.
        ASSERT_TRUE(ParseDdeLine(line.chopped(1), parts)) << c.line;
        EXPECT_EQ(parts.verb, "DATA");
        EXPECT_EQ(parts.item, QString::fromUtf8(c.item));
        EXPECT_EQ(parts.text, QString::fromUtf8(c.text));
        // An empty text still has its tab, so it counts as a text. Only a line without a tab, such
        // as the ADVISE below, has none.
        EXPECT_TRUE(parts.hasText);
    }
    DdeLineParts parts;
    ASSERT_TRUE(ParseDdeLine("ADVISE X_1", parts));
    EXPECT_FALSE(parts.hasText);
    // Refused are an empty line, a verb without an item, an item without a verb, an empty item
    // with and without a text, and an item of 256 characters.
    for (const QByteArray& bad : {QByteArray(), QByteArray("ADVISE"), QByteArray(" X"), QByteArray("ADVISE "),
                                  QByteArray("ADVISE \tx"), "ADVISE " + QByteArray(256, 'i')})
        EXPECT_FALSE(ParseDdeLine(bad, parts)) << bad.left(20).toStdString();
}

TEST(DdeProtocol, LinesAreTakenWholeAndAnOverLongOneIsDroppedWhole) {
    DdeLineReader reader;
    QList<QByteArray> lines;
    const auto take = [&](const QByteArray& line) { lines << line; };
    // The pieces break in the middle of a verb and just before a tab, as a socket may deliver
    // them. The reader has to join them, and it drops the carriage return before the newline.
    for (const char* chunk : {"ADV", "ISE a\r\nPOKE b", "\tc\n"}) reader.Take(chunk, take);
    EXPECT_EQ(lines, (QList<QByteArray>{"ADVISE a", "POKE b\tc"}));
    lines.clear();
    const QByteArray block(64 * 1024, 'x');
    // Sends more than kMaxDdeLine without a newline. What the reader holds back must stay within
    // the bound after every block, whatever the partner sends.
    for (qsizetype sent = 0; sent <= kMaxDdeLine; sent += block.size()) {
        reader.Take(block, take);
        EXPECT_LE(reader.Pending(), kMaxDdeLine);
    }
    // The text up to the next newline still belongs to the line that was too long, so it must not
    // be taken for a line of its own. Reading resumes with ADVISE z.
    reader.Take("still the same line\nADVISE z\n", take);
    EXPECT_EQ(lines, QList<QByteArray>{"ADVISE z"});
    EXPECT_EQ(reader.Pending(), 0);
}

TEST(DdeSocket, NamesIgnoreCaseStayInTheirFolderAndFit) {
    DdeScope scope;
    const QString folder = scope.dir.path() + QLatin1Char('/');
    // Names are put in lower case, so a partner that spells the service or the topic differently
    // reaches the same socket.
    EXPECT_EQ(DdeSocketPath(QStringLiteral("Zenvarit40"), QStringLiteral("DDE")), folder + "zv-dde-zenvarit40-dde");
    EXPECT_EQ(DdeSocketPath(QStringLiteral("ZENVARIT40"), QStringLiteral("dde")), folder + "zv-dde-zenvarit40-dde");
    // The slash becomes %2f, so a name cannot lead out of the folder, and the hyphen becomes %2d
    // because it separates service from topic.
    EXPECT_EQ(DdeSocketPath(QStringLiteral("../x"), QStringLiteral("a-b")), folder + "zv-dde-..%2fx-a%2db");
    // With the hyphen left as it is, both pairs would give a-b-c and two services would share one
    // socket.
    EXPECT_NE(DdeSocketPath(QStringLiteral("a-b"), QStringLiteral("c")), DdeSocketPath(QStringLiteral("a"), QStringLiteral("b-c")));
    // Both names are far too long for a file name of 80 characters, and they differ only in the
    // last one. Shortening must keep them apart, so cutting off the end would not do.
    const QString longA = DdeSocketPath(QString(200, QLatin1Char('a')), QStringLiteral("T"));
    const QString longB = DdeSocketPath(QString(200, QLatin1Char('a')) + "b", QStringLiteral("T"));
    EXPECT_NE(longA, longB);
    for (const QString& p : {longA, longB}) {
        EXPECT_TRUE(p.startsWith(folder + "zv-dde-"));
        EXPECT_LE(p.size() - folder.size(), 80);
    }
}

TEST(DdeServer, ItemsFollowTheSheetNameTheDesignatorAndTheInputCount) {
    DdeScope scope;
    HardwareLanguage german(0);
    TPlatine top;
    auto& first = CB::Add<TBT_DDE_Server>(top, {0, 0});
    auto& second = CB::Add<TBT_DDE_Server>(top, {0, 400});
    // The sheet name is set before the items are created, as their names begin with it.
    top.SetSheetName(top.SheetName);
    top.CreateDdeItems();
    EXPECT_EQ(ServerItems(first),
              (QStringList{"MAIN_DDES1_S0=0", "MAIN_DDES1_S1=0", "MAIN_DDES1_S2=0", "MAIN_DDES1_S3=0"}));
    EXPECT_TRUE(DdeServerConversation().Listening());
    DdePeer peer;
    // Asked for in lower case, the item is found all the same, and the answer carries the spelling
    // of the server.
    peer.Send("ADVISE main_ddes2_s3\n");
    ASSERT_TRUE(peer.WaitLines(1));
    EXPECT_EQ(peer.lines.value(0), DataLine("MAIN_DDES2_S3", "0"));

    // Deleting the first one renumbers the second, and its items take the new number.
    top.RemoveObject(&first);
    // The item follows the new number without another call to CreateDdeItems.
    EXPECT_EQ(ServerItems(second).value(0), QStringLiteral("MAIN_DDES1_S0=0"));
    // The old name has to be gone as well; otherwise partners could still link to an item that
    // nothing feeds.
    EXPECT_EQ(DdeServerConversation().Item(QStringLiteral("MAIN_DDES2_S0")), nullptr);

    ScriptedDialog dialog;
    dialog.host.Script = [](PropertyPage& page, ScriptedHost&) {
        // Index 7 stands for eight inputs, so the items run from S0 to S7.
        page.Get<TComboProp>(QStringLiteral("Eingänge")).SetItemIndex(7);
        return mrOk;
    };
    EXPECT_EQ(second.ShowProperties(), mrOk);
    ASSERT_EQ(second.Items().size(), 8u);
    EXPECT_EQ(second.Items().back()->Name(), QStringLiteral("MAIN_DDES1_S7"));

    // Without a designator number there is nothing to publish.
    TBT_DDE_Server loose;
    // This server is on no sheet and so was given no number.
    loose.CreateDdeItems();
    EXPECT_TRUE(loose.Items().empty());
}

TEST(DdeServer, OneItemChangesPerMillisecondOfTheWholeProgramLowestInputFirst) {
    DdeScope scope;
    // The second argument numbers the servers, so their items are MAIN_DDES1_... and
    // MAIN_DDES2_...
    ComponentBench idle(QStringLiteral("TBT_DDE_Server"), 1);
    ComponentBench busy(QStringLiteral("TBT_DDE_Server"), 2);
    PublishOnMain(idle);
    PublishOnMain(busy);
    DdePeer peer;
    peer.Send("ADVISE MAIN_DDES2_S0\nADVISE MAIN_DDES2_S1\nADVISE MAIN_DDES1_S0\n");
    // Each ADVISE is answered with the present text. These three answers are waited for and
    // cleared, so that only changes are left to compare.
    ASSERT_TRUE(peer.WaitLines(3));
    peer.lines.clear();
    // "0" is what the items already hold, so this server has nothing to publish.
    for (int i = 0; i < 4; ++i) idle.Text(i, QStringLiteral("0"));
    busy.Text(0, QStringLiteral("a"));
    busy.Text(1, QStringLiteral("b"));
    idle.Start();
    busy.Start();
    // `idle` steps first in each round. If it used up the millisecond without having news, `busy`
    // would get no turn.
    const auto step = [&] {
        idle.Step();
        busy.Step();
    };
    step();
    busy.Time().AdvanceMs(1);
    step();
    step();
    busy.Time().AdvanceMs(1);
    step();
    // A server with nothing new leaves the millisecond to the next one.
    ASSERT_TRUE(peer.WaitLines(2));
    // Time for a line too many to arrive. Two changes were set at once, and they must come out as
    // two lines, S0 before S1.
    PumpEvents(50);
    EXPECT_EQ(peer.lines, (QList<QByteArray>{DataLine("MAIN_DDES2_S0", "a"), DataLine("MAIN_DDES2_S1", "b")}));
    idle.Text(0, QStringLiteral("c"));
    busy.Text(0, QStringLiteral("d"));
    // One millisecond for two servers with news: `idle` steps first and publishes "c", while the
    // "d" of `busy` has to wait, so its item still shows "a".
    busy.Time().AdvanceMs(1);
    step();
    EXPECT_EQ(ServerItems(idle.As<TBT_DDE_Server>()).value(0), QStringLiteral("MAIN_DDES1_S0=c"));
    EXPECT_EQ(ServerItems(busy.As<TBT_DDE_Server>()).value(0), QStringLiteral("MAIN_DDES2_S0=a"));
}

TEST(DdeClient, FollowsAnItemOfTheSameProgramThroughTheSheetsSharedConversation) {
    DdeScope scope;
    TPlatine top;
    auto& server = CB::Add<TBT_DDE_Server>(top, {600, 0});
    Probe& text = CB::AddProbe(top, QStringLiteral("text"), {0, 0});
    text.Drive = Probe::Mode::Nothing;
    text.Outputs[0].SetName(QStringLiteral("$A0"));
    text.Outputs[0].SetPinText(QStringLiteral("hello"));
    // Input 2 feeds the item MAIN_DDES1_S2, which both clients name. The text goes from the probe
    // over the wire to the server, through the socket, and back by the one shared conversation to
    // both outputs.
    CB::Wire(top, text.Outputs[0], server.Inputs[2]);
    std::vector<TBT_DDE_Client*> clients;
    for (int k = 0; k < 2; ++k) {
        auto& client = CB::Add<TBT_DDE_Client>(top, {0, 400 + 400 * k});
        client.Service = DdeServiceName();
        client.Topic = QStringLiteral("DDE");
        client.ItemName = QStringLiteral("MAIN_DDES1_S2");
        clients.push_back(&client);
    }
    top.SetSheetName(top.SheetName);
    // The items have to exist before the simulation is prepared, which is where the clients link
    // to them.
    top.CreateDdeItems();
    top.SelectAll(false);

    top.PrepareSimulation();
    SimRunning = true;
    ASSERT_EQ(DdeClientConversations().size(), 1u) << "one conversation for one service and topic";
    EXPECT_TRUE(clients[0]->Connected() && clients[1]->Connected());
    // Needs both steps and events: a step moves the text through the sheet, while the socket is
    // served by the event loop. It succeeds only when both clients show the text in the same
    // round.
    const auto shows = [&](const char* expected) {
        return PumpUntil([&] {
            top.SimStep();
            for (TBT_DDE_Client* c : clients)
                if (c->Outputs[0].GetPinText() != QLatin1String(expected)) return false;
            return true;
        });
    };
    EXPECT_TRUE(shows("hello"));
    text.Outputs[0].SetPinText(QStringLiteral("world"));
    EXPECT_TRUE(shows("world"));
    SimRunning = false;
    top.StopComponents();
    // Stopping ends the shared conversation and leaves no client linked.
    EXPECT_TRUE(DdeClientConversations().empty());
    EXPECT_FALSE(clients[0]->Connected());
}

TEST(DdeClient, StartedBeforeItsPartnerItLinksOnceEnoughTimeHasPassedAndShowsTheFirstText) {
    DdeScope scope;
    ComponentBench b(QStringLiteral("TBT_DDE_Client"));
    const QString service = QStringLiteral("late");
    {
        // The first run leaves "A" on the output. The later partner sends "A" again, so the second
        // run shows whether the first text after a link is written even though it equals the old
        // one.
        DdePartner partner(service);
        partner.texts.insert(QStringLiteral("X"), QStringLiteral("A"));
        LinkClient(b, service, QStringLiteral("T"), QStringLiteral("X"));
        b.Start();
        ASSERT_TRUE(PumpUntil([&] {
            b.Step();
            return b.C().Outputs[0].GetPinText() == QLatin1String("A");
        }));
        b.Stop();
        // Drops the conversation with the first partner, so that the next link has to be made
        // anew.
        FreeDdeClientConversations();
    }
    // The partner is gone; the steps come every 10 ms at ticks that are never a multiple of 3000.
    LinkClient(b, service, QStringLiteral("T"), QStringLiteral("X"));
    EXPECT_FALSE(b.As<TBT_DDE_Client>().Connected());
    // Moves the clock off the round tens: a retry that waited for a tick divisible by 3000 would
    // not happen here, so it must go by the time passed.
    b.Time().AdvanceMs(1);
    b.Start();
    std::unique_ptr<DdePartner> partner;
    // The last step comes 2980 ms after the start, just short of the 3000 ms.
    for (int t = 10; t < 2990; t += 10) {
        // The partner has been there since 1000 ms, so an empty list of lines at the end means the
        // client did not try, not that nobody answered.
        if (t == 1000) {
            partner = std::make_unique<DdePartner>(service);
            partner->texts.insert(QStringLiteral("X"), QStringLiteral("A"));
        }
        b.Time().AdvanceMs(10);
        b.Step();
        PumpEvents();
    }
    EXPECT_TRUE(partner->lines.isEmpty()) << "tried again before 3000 ms had passed";
    // The output already shows "A", so only the count of writes can tell that the text arrived
    // again.
    const int writes = b.Writes(0);
    ASSERT_TRUE(PumpUntil([&] {
        b.Time().AdvanceMs(10);
        b.Step();
        return b.Writes(0) > writes;
    }));
    // Exactly one ADVISE: the client linked once and did not ask again in the steps that followed.
    EXPECT_EQ(partner->lines, QList<QByteArray>{"ADVISE X"});
    EXPECT_EQ(b.C().Outputs[0].GetPinText(), QStringLiteral("A"));
    b.Stop();
}

TEST(DdeClient, AClosedConversationUnlinksEveryClientSharingIt) {
    DdeScope scope;
    ComponentBench a(QStringLiteral("TBT_DDE_Client"), 1);
    ComponentBench b(QStringLiteral("TBT_DDE_Client"), 2);
    auto partner = std::make_unique<DdePartner>(QStringLiteral("p"));
    LinkClient(a, QStringLiteral("p"), QStringLiteral("T"), QStringLiteral("X"));
    LinkClient(b, QStringLiteral("p"), QStringLiteral("T"), QStringLiteral("Y"));
    // The items differ, but service and topic are the same, and those alone decide which
    // conversation is shared.
    ASSERT_EQ(a.As<TBT_DDE_Client>().Conversation(), b.As<TBT_DDE_Client>().Conversation());
    a.Start();
    b.Start();
    // Waits until both items have been asked for, so that the partner goes away while both clients
    // are linked.
    ASSERT_TRUE(PumpUntil([&] { return partner->lines.size() == 2; }));
    partner.reset();
    // Only events are pumped and no step is run: the end of the connection itself has to reach
    // both clients.
    EXPECT_TRUE(PumpUntil([&] { return !a.As<TBT_DDE_Client>().Connected() && !b.As<TBT_DDE_Client>().Connected(); }));
    a.Stop();
    b.Stop();
}

TEST(DdePoke, OnePokePerFallingClockWithTheTextCutTo1000Characters) {
    DdeScope scope;
    DdePartner partner(QStringLiteral("peer"));
    ComponentBench b(QStringLiteral("TBT_DDE_Client_Poke"));
    LinkClient(b, QStringLiteral("peer"), QStringLiteral("T"), QStringLiteral("X"));
    b.Start();
    // An open clock counts as not low, so the step to L pokes "b". The second L is no edge, H only
    // rises, and the last L pokes "f". "a", "c", "d" and "e" are not sent.
    const struct {
        int clock;
        const char* text;
    } steps[] = {{ComponentBench::Open, "a"}, {ComponentBench::L, "b"}, {ComponentBench::L, "c"},
                 {ComponentBench::H, "d"},    {ComponentBench::H, "e"}, {ComponentBench::L, "f"}};
    for (const auto& s : steps) {
        b.Text(0, QString::fromLatin1(s.text));
        b.Level(1, s.clock);
        b.Step();
    }
    // 1500 characters are set, and 1000 of them may arrive. The clock is raised first to make a
    // new falling edge possible.
    b.Text(0, QString(1500, QLatin1Char('z')));
    b.Level(1, ComponentBench::H);
    b.Step();
    b.Level(1, ComponentBench::L);
    b.Step();
    // Four lines are due, the ADVISE of the link and three pokes. The pumping after it gives a
    // surplus poke time to appear.
    ASSERT_TRUE(PumpUntil([&] { return partner.lines.size() >= 4; }));
    PumpEvents(50);
    EXPECT_EQ(partner.lines, (QList<QByteArray>{"ADVISE X", "POKE X\tb", "POKE X\tf", "POKE X\t" + QByteArray(1000, 'z')}));
    b.Stop();
}

TEST(DdeHostile, RandomPeerLinesChangeNothingAndAnHonestPeerIsServedAfterwards) {
    DdeScope scope;
    ComponentBench b(QStringLiteral("TBT_DDE_Server"));
    PublishOnMain(b);
    // A fixed seed gives the same noise in each run, so a failure can be repeated.
    std::mt19937 random(6402);
    {
        DdePeer noisy;
        QByteArray noise;
        for (int i = 0; i < 300000; ++i) {
            const uint32_t r = random();
            // Now and then a verb of the protocol, with whatever follows.
            if (r % 97 == 0) noise += (r & 0x100) ? "\nPOKE " : "\nADVISE ";
            noise += char(r >> 24);
        }
        noisy.Send(noise);
        // A line three times the permitted length. The newline that starts the next send ends it,
        // so the ADVISE after it is a line of its own and must be answered.
        noisy.Send(QByteArray(3 * kMaxDdeLine, 'x'));
        noisy.Send("\nADVISE MAIN_DDES1_S1\n");
        ASSERT_TRUE(noisy.WaitLines(1));
        EXPECT_EQ(noisy.lines.last(), DataLine("MAIN_DDES1_S1", "0"));
    }
    // None of the random pokes may have changed a text: each item still holds its "0".
    for (const QString& item : ServerItems(b.As<TBT_DDE_Server>())) EXPECT_TRUE(item.endsWith(QLatin1String("=0"))) << item.toStdString();
    DdePeer honest;
    honest.Send("ADVISE MAIN_DDES1_S3\n");
    ASSERT_TRUE(honest.WaitLines(1));
    EXPECT_EQ(honest.lines.value(0), DataLine("MAIN_DDES1_S3", "0"));

    // A client takes nothing but whole DATA lines of its item from its partner.
    DdePartner partner(QStringLiteral("noisy"));
    ComponentBench client(QStringLiteral("TBT_DDE_Client"), 2);
    LinkClient(client, QStringLiteral("noisy"), QStringLiteral("T"), QStringLiteral("X"));
    client.Start();
    // Waits for the ADVISE, so that the client is linked when the garbage comes and could take it.
    ASSERT_TRUE(PumpUntil([&] { return partner.clients.size() == 1 && partner.lines.size() == 1; }));
    QByteArray garbage;
    for (int i = 0; i < 100000; ++i) garbage += char(random() >> 24);
    // Makes sure the random bytes hold no DATA verb by chance.
    garbage.replace("DATA", "data");
    // Three things to be ignored: noise, a correct line for another item, and an over-long line
    // whose end looks like a line for X. Its beginning was dropped, so its end must be dropped
    // too.
    partner.SendAll(garbage + "\nDATA Y\tnot mine\n" + QByteArray(2 * kMaxDdeLine, 'y') + "DATA X\tcut\n");
    PumpEvents(200);
    client.Step();
    EXPECT_EQ(client.Writes(0), 0);
    // The item is linked as "X" and answered as "x": the client compares item names without regard
    // to case.
    partner.SendAll("DATA x\tmine\n");
    ASSERT_TRUE(PumpUntil([&] {
        client.Step();
        return client.Writes(0) > 0;
    }));
    EXPECT_EQ(client.C().Outputs[0].GetPinText(), QStringLiteral("mine"));
    client.Stop();
}

TEST(DdeSafety, APartnerOfAnotherUserIsNeitherServedNorLinkedTo) {
    DdeScope scope;
    ComponentBench b(QStringLiteral("TBT_DDE_Server"));
    PublishOnMain(b);
    // The server is already listening under the real user. From here on the test's own connections
    // look like those of someone else, which spares the test a second account.
    SetDdeUserForTests(int(::getuid()) + 1);
    TDdeClientConv conv;
    // The client side checks the owner of the listener and does not link.
    EXPECT_FALSE(conv.SetLink(DdeServiceName(), QStringLiteral("DDE")));
    DdePeer peer;
    peer.Send("ADVISE MAIN_DDES1_S0\n");
    // The server side lets the connection come about and then closes it without an answer.
    EXPECT_TRUE(PumpUntil([&] { return peer.socket.state() == QLocalSocket::UnconnectedState; }));
    EXPECT_TRUE(peer.lines.isEmpty());
    SetDdeUserForTests(int(::getuid()));
    // The same link succeeds with the right user, so the refusal above was due to the user and to
    // nothing else.
    EXPECT_TRUE(conv.SetLink(DdeServiceName(), QStringLiteral("DDE")));
}

TEST(DdeRecord, ClientsAddServiceTopicAndItemServersOnlyTheComponentRecord) {
    DdeScope scope;
    for (const char* cls : {"TBT_DDE_Client", "TBT_DDE_Client_Poke"}) {
        SCOPED_TRACE(cls);
        auto stored = CreateComponent(QString::fromLatin1(cls));
        auto& client = dynamic_cast<TBT_DDE_Client&>(*stored);
        client.Service = QStringLiteral("zenvarit40");
        client.Topic = QStringLiteral("DDE");
        client.ItemName = QStringLiteral("MAIN_DDES1_S0");
        ValueWriter w(StreamKind::Memory, kFormatVersion);
        stored->SaveToStream(w);
        // Each text is stored as the byte 06, its length and its characters: 0A for the 10 of
        // zenvarit40, 03 for DDE, 0D for the 13 of MAIN_DDES1_S0. The literal is split before DDE
        // because D is a hex digit and would be read as part of the escape. The three texts come
        // last, in this order.
        EXPECT_TRUE(w.Data().endsWith(QByteArray("\x06\x0Azenvarit40\x06\x03" "DDE\x06\x0DMAIN_DDES1_S0")));
        auto back = CreateComponent(QString::fromLatin1(cls));
        ValueReader r(w.Data(), StreamKind::Memory, kFormatVersion);
        back->ReadRecord(r);
        // Reading must use up exactly what was written; a byte left over would shift whatever
        // follows in a file.
        EXPECT_TRUE(r.AtEnd());
        EXPECT_EQ(dynamic_cast<TBT_DDE_Client&>(*back).ItemName, QStringLiteral("MAIN_DDES1_S0"));
    }
    auto server = CreateComponent(QStringLiteral("TBT_DDE_Server"));
    // A count other than that of a new server, so that the 16 inputs can only come from the
    // record.
    server->SetInputCount(16);
    ValueWriter w(StreamKind::Memory, kFormatVersion);
    server->SaveToStream(w);
    auto back = CreateComponent(QStringLiteral("TBT_DDE_Server"));
    ValueReader r(w.Data(), StreamKind::Memory, kFormatVersion);
    back->ReadRecord(r);
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(back->InputCount, 16);
    EXPECT_EQ(back->Inputs.back().Name(), QStringLiteral("S15"));
}

TEST(DdePage, TheClientPageEditsServiceTopicAndItemAndOffersTheOptionsInTheEditor) {
    // The captions checked below depend on the language.
    HardwareLanguage english(1);
    ScriptedDialog dialog;
    TBT_DDE_Client client;
    client.UserName = QStringLiteral("Feed");
    QStringList labels;
    dialog.host.Script = [&](PropertyPage& page, ScriptedHost&) {
        EXPECT_EQ(page.Caption, QStringLiteral("Feed"));
        EXPECT_EQ(page.HelpContext, 0);
        for (const auto& row : page.Rows()) labels << row->Caption();
        page.Get<TEditProp>(QStringLiteral("Server")).Text = QStringLiteral("other");
        page.Get<TEditProp>(QStringLiteral("Topic")).Text = QStringLiteral("T");
        page.Get<TEditProp>(QStringLiteral("Item")).Text = QStringLiteral("I");
        return mrOk;
    };
    EXPECT_EQ(client.ShowProperties(), mrOk);
    EXPECT_EQ(labels.mid(0, 3), (QStringList{"Server", "Topic", "Item"}));
    // In the editor the options follow the three rows of the client.
    EXPECT_TRUE(labels.contains(QStringLiteral("Editable at run-time")));
    EXPECT_EQ(client.Service + client.Topic + client.ItemName, QStringLiteral("otherTI"));
    // While the simulation runs, the page has the three rows and no options.
    SimRunning = true;
    labels.clear();
    dialog.host.Script = [&](PropertyPage& page, ScriptedHost&) {
        for (const auto& row : page.Rows()) labels << row->Caption();
        return mrCancel;
    };
    client.ShowProperties();
    SimRunning = false;
    EXPECT_EQ(labels, (QStringList{"Server", "Topic", "Item"}));
}

TEST(DdeSafety, TheSocketsLieInAFolderOfTheUsersOwn) {
    const int uid = int(::getuid());
    QTemporaryDir base;
    const QString own = base.filePath(QStringLiteral("own"));
    ASSERT_TRUE(QDir().mkdir(own));
    QFile::setPermissions(own, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Folders of the user's own that others may write in: all, the group only, the rest only.
    const auto folderWithMode = [&](const char* name, mode_t mode) {
        const QString folder = base.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(QDir().mkdir(folder));
        // The mode is set with chmod because the mode given when a folder is made is reduced by
        // the umask.
        EXPECT_EQ(::chmod(QFile::encodeName(folder).constData(), mode), 0);
        return folder;
    };
    const QString open = folderWithMode("open", 0777);
    const QString group = folderWithMode("group", 0770);
    // Mode 0703 gives the group nothing and the rest write access, so a check of the group bits
    // alone would accept it.
    const QString others = folderWithMode("others", 0703);
    // The target would pass the check, so a refusal shows that the link itself is looked at and
    // not what it points to.
    const QString link = base.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(own, link));
    const QString file = base.filePath(QStringLiteral("file"));
    QFile(file).open(QIODevice::WriteOnly);
    const struct {
        QString folder;
        int user;
        bool usable;
    } rows[] = {
        {own, uid, true},       // the user's own, for the user alone
        {own, uid + 1, false},  // another user's
        {open, uid, false},     // others may write in it
        {group, uid, false},    // the group may write in it
        {others, uid, false},   // everyone but the group may write in it
        {link, uid, false},     // a link, though to a folder of the user's own
        {file, uid, false},     // no folder
        {base.filePath(QStringLiteral("missing")), uid, false},  // not there
    };
    // An empty answer means the folder may be used; otherwise the answer is a text.
    for (const auto& r : rows)
        EXPECT_EQ(DdeSocketFolderCheck(r.folder, r.user).isEmpty(), r.usable) << r.folder.toStdString() << " " << r.user;

    // Without a runtime folder: a folder of the user's id in the temporary folder, made for the
    // user alone. Someone else's link or folder in its place turns DDE off.
    const QByteArray keptTmp = qgetenv("TMPDIR"), keptRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(base.path()));
    // With no runtime folder named, the path falls back to the temporary folder.
    qunsetenv("XDG_RUNTIME_DIR");
    const QString made = base.filePath(QStringLiteral("zv-dde-%1").arg(uid));
    // Asking for the path also creates the folder, which is examined next.
    const QString path = DdeSocketPath(QStringLiteral("zenvarit40"), QStringLiteral("DDE"));
    EXPECT_EQ(path, made + QStringLiteral("/zv-dde-zenvarit40-dde"));
    struct stat st {};
    // lstat does not follow a link, so the mode is that of the entry itself.
    ASSERT_EQ(::lstat(QFile::encodeName(made).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // The folder has to go first, so that a link can take its name.
    ASSERT_TRUE(QDir(made).removeRecursively());
    ASSERT_TRUE(QFile::link(open, made));
    // An empty path means that DDE is off; no other place is tried.
    EXPECT_TRUE(DdeSocketPath(QStringLiteral("zenvarit40"), QStringLiteral("DDE")).isEmpty());
    // Removes the link and leaves the folder it points to.
    QFile::remove(made);
    // Only root may give a folder to another user, so this part is left out for everyone else.
    if (::getuid() == 0) {
        ASSERT_TRUE(QDir().mkdir(made));
        ASSERT_EQ(::chown(QFile::encodeName(made).constData(), 4321, 4321), 0);
        EXPECT_TRUE(DdeSocketPath(QStringLiteral("zenvarit40"), QStringLiteral("DDE")).isEmpty());
        TDdeClientConv conv;
        EXPECT_FALSE(conv.SetLink(QStringLiteral("zenvarit40"), QStringLiteral("DDE")));
    }
    qputenv("TMPDIR", keptTmp);
    // A variable that was not set has to be unset again, as an empty value is not the same.
    if (keptRuntime.isNull())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", keptRuntime);
}

TEST(DdeSafety, AListenerOfAnotherUserOnTheNameIsNoCopyOfTheProgram) {
    DdeScope scope;
    // Someone listens on the name first; as far as the credentials go it is another user.
    QLocalServer squatter;
    // The name is taken before the program asks for it, which from a user of its own would count
    // as a first copy.
    ASSERT_TRUE(squatter.listen(DdeSocketPath(DdeServiceName(), QStringLiteral("DDE"))));
    SetDdeUserForTests(int(::getuid()) + 1);
    TDdeServerItem item(QStringLiteral("A"), QStringLiteral("mine"));
    // Attaching the first item makes the conversation listen. It finds the name in use, compares
    // the users, and has to take the name over instead of waiting as a second copy.
    item.Attach(&DdeServerConversation());
    // Set back before the peer connects, since the server would otherwise refuse the peer as well.
    SetDdeUserForTests(int(::getuid()));
    EXPECT_TRUE(DdeServerConversation().Listening());
    DdePeer peer;
    peer.Send("ADVISE A\n");
    ASSERT_TRUE(peer.WaitLines(1));
    // The text "mine" proves that the peer reached this server and not the listener that was there
    // first.
    EXPECT_EQ(peer.lines.value(0), DataLine("A", "mine"));
    item.Attach(nullptr);
}

TEST(DdeSafety, ASecondCopyServesTheNameOnceTheFirstEnds) {
    DdeScope scope;
    auto first = std::make_unique<TDdeServerConv>(QStringLiteral("DDE"));
    TDdeServerConv second(QStringLiteral("DDE"));
    // Both copies have an item A but with different texts, so the answer shows which copy sent it.
    TDdeServerItem a(QStringLiteral("A"), QStringLiteral("first")), b(QStringLiteral("A"), QStringLiteral("second"));
    a.Attach(first.get());
    b.Attach(&second);
    ASSERT_TRUE(first->Listening());
    EXPECT_FALSE(second.Listening());
    // Time in which the second copy could try for the name: it must not take it while the first
    // one lives.
    PumpEvents(100);
    EXPECT_FALSE(second.Listening());
    first.reset();
    // Nothing calls the second copy here. It notices by itself, through the event loop, that the
    // name has become free.
    ASSERT_TRUE(PumpUntil([&] { return second.Listening(); }));
    DdePeer peer;
    peer.Send("ADVISE A\n");
    ASSERT_TRUE(peer.WaitLines(1));
    EXPECT_EQ(peer.lines.value(0), DataLine("A", "second"));
    b.Attach(nullptr);
}
