// Peers that do not play by the rules: seeded random bytes and half packets at every kind of
// entry, ten megabytes without a separator, connections opened and closed in a storm, and a peer
// that reads nothing, more peers than a listener keeps and a program short of descriptors. The
// links keep stepping, what they hold stays bounded, and they still understand the next honest
// peer.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <random>

#include "hardware/links/PureTcp.h"
#include "hardware/links/TcpLink.h"
#include "hardware/links/TcpTestTools.h"

namespace {

QByteArray RandomBytes(std::mt19937& random, int n) {
    QByteArray bytes(n, '\0');
    for (char& c : bytes) c = char(random() & 0xFF);
    return bytes;
}

// The sockets of a listener's peers.
QList<QTcpSocket*> PeerSockets(const LinkListener& entry) {
    return entry.findChildren<QTcpSocket*>(Qt::FindDirectChildrenOnly);
}

// What a listening entry holds is bounded twice: each peer's buffer keeps at most
// kMaxReceiveBytes, and so does each socket. Checked apart, so that neither can grow while the
// other stays small.
::testing::AssertionResult HoldsWithinBounds(const LinkListener& entry) {
    qint64 inSockets = 0, largestSocket = 0;
    for (const QTcpSocket* socket : PeerSockets(entry)) {
        inSockets += socket->bytesAvailable();
        largestSocket = std::max(largestSocket, socket->bytesAvailable());
    }
    const qint64 buffered = entry.HeldBytes() - inSockets;
    if (buffered <= entry.PeerCount() * kMaxReceiveBytes && largestSocket <= kMaxReceiveBytes)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << buffered << " bytes in the buffers of " << entry.PeerCount()
                                         << " peers, " << largestSocket << " in one socket";
}

}  // namespace

using HostileTcpPeers = TcpLinkTest;

TEST_F(HostileTcpPeers, RandomBytesAndHalfPacketsLeaveEveryEntryWorking) {
    std::mt19937 random(63);
    const uint16_t valuePort = FreeTcpPort();
    uint16_t rawPort = FreeTcpPort();
    while (rawPort == valuePort) rawPort = FreeTcpPort();
    ListeningPeer valueServerPeer, rawServerPeer;

    TTCP valueServer, valueClient;
    valueServer.mode = 1;
    valueServer.tcpPort = valuePort;
    valueServer.channel = 3;
    valueServer.setSignalMode(1);
    valueClient.tcpPort = valueServerPeer.Port();
    TPureTCP rawServer, rawClient;
    rawServer.mode = 1;
    rawServer.tcpPort = rawPort;
    rawClient.tcpPort = rawServerPeer.Port();
    const std::initializer_list<TIOPort*> all = {&valueServer, &valueClient, &rawServer, &rawClient};
    for (TIOPort* in : all) in->SimStart();
    StartTcpServers();

    ConnectingPeer toValue(valuePort), toRaw(rawPort);
    ASSERT_TRUE(toValue.WaitConnected() && toRaw.WaitConnected());
    ASSERT_TRUE(StepUntil(all, [&] { return !valueServerPeer.peers.empty() && !rawServerPeer.peers.empty(); }));
    for (int round = 0; round < 200; ++round) {
        const int n = 1 + int(random() % 3000);
        toValue.Send(RandomBytes(random, n));
        toRaw.Send(RandomBytes(random, n));
        valueServerPeer.Send(RandomBytes(random, n));
        rawServerPeer.Send(RandomBytes(random, n));
        // The raw links are armed and disarmed by their receive clocks now and then.
        rawServer.ports[0]->pins[2]->value = round % 4 < 2 ? 5.0L : 0.0L;
        rawClient.ports[0]->pins[2]->value = round % 6 < 3 ? 5.0L : 0.0L;
        Step(all);
        ASSERT_TRUE(HoldsWithinBounds(PureServers().ServerForPort(rawPort)));
        ASSERT_TRUE(HoldsWithinBounds(TCPServers().ServerForPort(valuePort)));
    }
    // Whatever the noise left half done, a fresh peer is understood at once.
    ASSERT_TRUE(StepUntil(all, [&] { return toValue.socket.bytesToWrite() == 0; }));
    Step(all, 20);
    toValue.socket.abort();
    ConnectingPeer honest(valuePort);
    ASSERT_TRUE(honest.WaitConnected());
    honest.Send(EncodeTcpPacket({5.0L + 0.1L, kTcpKindValue, 3}));
    ASSERT_TRUE(StepUntil(all, [&] { return valueServer.receivePort().pins[0]->value == 5.0L; }));
    EXPECT_EQ(valueServer.receivePort().pins[2]->value, 5.0L);
    EXPECT_EQ(valueServer.receivePort().pins[1]->value, 0.0L);
}

TEST_F(HostileTcpPeers, TenMegabytesWithoutSeparatorKeepOnlyTheNewestBytes) {
    const uint16_t port = FreeTcpPort();
    TPureTCP server;
    server.mode = 1;
    server.tcpPort = port;
    server.SimStart();
    StartTcpServers();
    ConnectingPeer flood(port);
    ASSERT_TRUE(flood.WaitConnected());
    TPureServer& entry = PureServers().ServerForPort(port);
    ASSERT_TRUE(StepUntil({&server}, [&] { return entry.PeerCount() == 1; }));
    entry.Arm();

    const QByteArray chunk(1024 * 1024, 'x');
    for (int i = 0; i < 10; ++i) flood.Send(chunk);
    // The peer's writes go out while the link keeps stepping; it never holds more than its limit.
    ASSERT_TRUE(StepUntil(
        {&server},
        [&] {
            EXPECT_TRUE(HoldsWithinBounds(entry));
            return flood.socket.bytesToWrite() == 0;
        },
        20000));
    Step({&server}, 20);
    EXPECT_TRUE(entry.Armed());
    flood.Send("\r");
    ASSERT_TRUE(StepUntil({&server}, [&] { return !entry.Armed(); }));
    EXPECT_LE(entry.Received().size(), kMaxReceiveBytes);
    EXPECT_GT(entry.Received().size(), 0);
    EXPECT_EQ(entry.Received().count(QLatin1Char('x')), entry.Received().size());
    flood.Send("ok\r");
    Step({&server}, 5);
    entry.Arm();
    ASSERT_TRUE(StepUntil({&server}, [&] { return !entry.Armed(); }));
    EXPECT_EQ(entry.Received(), QStringLiteral("ok"));
}

TEST_F(HostileTcpPeers, ConnectAndCloseStormsLeaveNoPeersBehind) {
    const uint16_t valuePort = FreeTcpPort();
    uint16_t rawPort = FreeTcpPort();
    while (rawPort == valuePort) rawPort = FreeTcpPort();
    TTCP valueServer;
    valueServer.mode = 1;
    valueServer.tcpPort = valuePort;
    valueServer.transmitPort().pins.back()->value = 5.0L;
    TPureTCP rawServer;
    rawServer.mode = 1;
    rawServer.tcpPort = rawPort;
    rawServer.ports[0]->pins[0]->text = QStringLiteral("to everyone");
    valueServer.SimStart();
    rawServer.SimStart();
    StartTcpServers();
    std::mt19937 random(7);
    for (int wave = 0; wave < 10; ++wave) {
        std::vector<std::unique_ptr<QTcpSocket>> sockets;
        for (int i = 0; i < 30; ++i) {
            auto s = std::make_unique<QTcpSocket>();
            s->connectToHost(QHostAddress::LocalHost, i % 2 ? valuePort : rawPort);
            sockets.push_back(std::move(s));
        }
        // Some send half a packet, every one goes away before, while or after it is accepted.
        for (int k = 0; k < 5; ++k) {
            Step({&valueServer, &rawServer});
            rawServer.ports[0]->pins[1]->value = k % 2 ? 5.0L : 0.0L;
            valueServer.transmitPort().pins[0]->value = Extended(random() % 100);
            for (auto& s : sockets)
                if (s && random() % 4 == 0) {
                    if (s->state() == QAbstractSocket::ConnectedState) s->write(QByteArray(7, char(random())));
                    s->abort();
                    s.reset();
                }
        }
        sockets.clear();
    }
    ASSERT_TRUE(StepUntil({&valueServer, &rawServer}, [&] {
        return TCPServers().ServerForPort(valuePort).PeerCount() == 0 && PureServers().ServerForPort(rawPort).PeerCount() == 0;
    }, 10000));
    Step({&valueServer, &rawServer});
    EXPECT_EQ(valueServer.receivePort().pins.back()->value, 0.0L);
    ConnectingPeer late(valuePort);
    ASSERT_TRUE(late.WaitConnected());
    late.Send(EncodeTcpPacket({0.0L, kTcpKindRequest, 0}));
    ASSERT_TRUE(StepUntil({&valueServer, &rawServer}, [&] { return late.received.size() == kTcpPacketSize; }));
}

TEST_F(HostileTcpPeers, APeerThatReadsNothingIsDroppedBeforeItsBacklogGrows) {
    const uint16_t port = FreeTcpPort();
    TPureServer& entry = PureServers().ServerForPort(port);
    ASSERT_TRUE(entry.SetListening(true));
    // It takes a byte into its buffer and then nothing more: the system's buffers fill up.
    QTcpSocket deaf;
    deaf.setReadBufferSize(1);
    deaf.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(PumpUntil([&] { return deaf.state() == QAbstractSocket::ConnectedState; }));
    ASSERT_TRUE(PumpUntil([&] { return entry.PeerCount() == 1; }));
    const QByteArray block(256 * 1024, 'y');
    qint64 mostUnsent = 0;
    for (int i = 0; i < 400 && entry.PeerCount() == 1; ++i) {
        entry.SendToAll(block);
        for (const QTcpSocket* socket : PeerSockets(entry))
            mostUnsent = std::max(mostUnsent, socket->bytesToWrite());
        PumpEvents();
    }
    EXPECT_EQ(entry.PeerCount(), 0);
    // It was dropped at the first write that found more than the bound unread: one block more at most.
    EXPECT_LE(mostUnsent, kMaxUnsentBytes + block.size());
}

TEST_F(HostileTcpPeers, AListenerKeepsAtMost64PeersAndTakesAnotherOnceOneLeaves) {
    const uint16_t port = FreeTcpPort();
    TZVServer& entry = TCPServers().ServerForPort(port);
    ASSERT_TRUE(entry.SetListening(true));
    std::vector<std::unique_ptr<ConnectingPeer>> crowd;
    for (int i = 0; i < kMaxTcpPeers + 6; ++i) crowd.push_back(std::make_unique<ConnectingPeer>(port));
    const auto closed = [&] {
        return int(std::count_if(crowd.begin(), crowd.end(), [](const auto& p) {
            return p->socket.state() == QAbstractSocket::UnconnectedState;
        }));
    };
    ASSERT_TRUE(PumpUntil([&] { return entry.RefusedCount() == 6 && closed() == 6; }, 10000))
        << entry.PeerCount() << " kept, " << entry.RefusedCount() << " refused, " << closed() << " closed";
    EXPECT_EQ(entry.PeerCount(), kMaxTcpPeers);

    // One of the kept ones leaves: the next peer is taken and understood.
    for (auto& p : crowd)
        if (p->socket.state() == QAbstractSocket::ConnectedState) {
            p->socket.abort();
            break;
        }
    ASSERT_TRUE(PumpUntil([&] { return entry.PeerCount() == kMaxTcpPeers - 1; }));
    ConnectingPeer honest(port);
    ASSERT_TRUE(honest.WaitConnected());
    honest.Send(EncodeTcpPacket({12.5L, kTcpKindValue, 3}));
    ASSERT_TRUE(PumpUntil([&] { return entry.table[3] == 12.5; }));
    EXPECT_EQ(entry.PeerCount(), kMaxTcpPeers);
    EXPECT_EQ(entry.RefusedCount(), 6);

    // A new start counts afresh.
    crowd.clear();
    ASSERT_TRUE(entry.SetListening(false));
    ASSERT_TRUE(entry.SetListening(true));
    EXPECT_EQ(entry.RefusedCount(), 0);
}

TEST_F(HostileTcpPeers, NoPeerIsTakenWhileTooFewDescriptorsAreFree) {
    const uint16_t port = FreeTcpPort();
    TZVServer& entry = TCPServers().ServerForPort(port);
    ASSERT_TRUE(entry.SetListening(true));
    struct rlimit kept {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &kept), 0);
    const int free = FreeDescriptors();
    ASSERT_GT(free, kReservedDescriptors + 8);
    // Fewer than the reserve left: the peer is closed at once.
    struct rlimit tight = kept;
    tight.rlim_cur = kept.rlim_cur - rlim_t(free) + rlim_t(kReservedDescriptors) - 1;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    EXPECT_EQ(FreeDescriptors(), kReservedDescriptors - 1);
    ConnectingPeer refused(port);
    const bool wasRefused = PumpUntil([&] { return entry.RefusedCount() == 1; });
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &kept), 0);
    EXPECT_TRUE(wasRefused);
    EXPECT_EQ(entry.PeerCount(), 0);
    // With the descriptors back, the next one is taken.
    ConnectingPeer taken(port);
    EXPECT_TRUE(PumpUntil([&] { return entry.PeerCount() == 1; }));
}
