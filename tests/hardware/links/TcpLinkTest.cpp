// The TCP value link: its packets byte by byte, a client and a server against peers of our own
// that record every byte, two links on the loopback, the digital mode, reconnecting, the record
// and the page.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <limits>

#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/ScriptedHost.h"
#include "core/stream/ValueStream.h"
#include "hardware/TestInterface.h"
#include "hardware/links/LinkNotices.h"
#include "hardware/links/TcpLink.h"
#include "hardware/links/TcpTestTools.h"

namespace {

// QByteArray::fromHex skips characters that are no hex digits, so a table may group its digits
// freely.
QByteArray Hex(const char* hex) {
    return QByteArray::fromHex(hex);
}

// Packet builds the expected bytes with the encoder itself. That is sound only because the first
// test checks the encoder against bytes written out by hand.
QByteArray Packet(Extended value, uint8_t kind, uint8_t channel) {
    return EncodeTcpPacket({value, kind, channel});
}

// A link set up as the page would leave it.
struct LinkSettings {
    // 0 makes the link a client that connects to the port, 1 a server that listens on it.
    uint8_t mode = 0;
    uint16_t port = 0;
    uint8_t channel = 3;
    // 0 carries one analogue value, 1 carries sixteen digital pins as a word.
    uint8_t signal = 0;
};

// The signal goes through its setter because the number of pins follows from it. Pins beyond the
// first are therefore only there to be indexed after Configure has set signal 1.
void Configure(TTCP& in, const LinkSettings& s) {
    in.mode = s.mode;
    in.tcpPort = s.port;
    in.channel = s.channel;
    in.setSignalMode(s.signal);
}

// In the analogue mode k is 0 for the value. In the digital mode k is the bit number, 0 to 15.
TPin& Tx(TTCP& in, int k = 0) {
    return *in.transmitPort().pins[size_t(k)];
}
// "EN" is the last transmit pin in both modes, behind one value pin or behind sixteen bits, so
// back() finds it without asking for the mode.
TPin& En(TTCP& in) {
    return *in.transmitPort().pins.back();
}
const TPin& Rx(const TTCP& in, int k = 0) {
    return *in.receivePort().pins[size_t(k)];
}
// The last receive pin tells the connection: 5 while a peer is there, 0 while none is.
Extended Cn(const TTCP& in) {
    return in.receivePort().pins.back()->value;
}

// The lowest bit comes first, so the word 5 reads "1010000000000000". It needs a link in the
// digital mode, since it reads sixteen receive pins.
QString RxBits(const TTCP& in) {
    QString bits;
    for (int k = 0; k < 16; ++k) bits += Rx(in, k).value == 5.0L ? QLatin1Char('1') : QLatin1Char('0');
    return bits;
}

}  // namespace

TEST(TcpPacket, ValuesAreTheTenBytesOfAnExtendedFollowedByKindChannelAndFourZeros) {
    // The bytes run from the lowest to the highest: eight of mantissa, then two of sign and
    // exponent. For 12.5 = 1.5625 * 2^3 the exponent is 0x3fff + 3 = 0x4002, stored as 02 40,
    // under a mantissa whose top byte is c8. For -2.5 the sign bit turns 0x4000 into 0xc000.
    const struct {
        Extended value;
        const char* bytes;
    } cases[] = {
        {1.0L, "0000000000000080ff3f"},
        {0.0L, "00000000000000000000"},
        {-2.5L, "00000000000000a000c0"},
        {12.5L, "00000000000000c80240"},
        // The digital word 5 as sent: 5 + 0.1 in extended precision, not a widened double.
        {5.0L + 0.1L, "33333333333333a30140"},
    };
    for (const auto& c : cases) {
        QByteArray expected = Hex(c.bytes);
        // Kind 0, channel 3 and the four zeros bring the ten value bytes up to the full 16.
        expected += Hex("000300000000");
        EXPECT_EQ(Packet(c.value, kTcpKindValue, 3).toHex(' '), expected.toHex(' ')) << double(c.value);
        // The decoder gets a bare pointer and no length, so the caller has to have all 16 bytes
        // there.
        const TCPPacket back = DecodeTcpPacket(expected.constData());
        // An exact comparison is right here: the packet carries every bit of the extended value,
        // so nothing is rounded on the way.
        EXPECT_EQ(back.value, c.value);
        EXPECT_EQ(back.kind, 0);
        EXPECT_EQ(back.channel, 3);
    }
    // A double has 53 bits of mantissa, so widening 5.1 leaves the lowest bits of the 64 at zero,
    // while 5 + 0.1 in extended precision fills them. Only the ten value bytes are compared.
    EXPECT_NE(Packet(5.0L + 0.1L, 0, 0).left(10), Packet(Extended(5.1), 0, 0).left(10))
        << "a double's 5.1 is another number";
    // 255 is the highest channel that fits the single channel byte.
    EXPECT_EQ(Packet(0.0L, kTcpKindRequest, 255).toHex(), QByteArray("00000000000000000000" "01ff" "00000000"));
    // Bytes 12..15 are never looked at.
    QByteArray noisy = Packet(7.0L, 0, 9);
    noisy.replace(12, 4, Hex("deadbeef"));
    EXPECT_EQ(DecodeTcpPacket(noisy.constData()).value, 7.0L);
}

using TcpValueLink = TcpLinkTest;

// The peer records raw bytes, so the test can count packets by size: each is 16 bytes, and any
// packet too many would show as a longer record.
TEST_F(TcpValueLink, ClientSendsValueAndRequestOnceThenOnlyChangesAndShowsItsChannel) {
    ListeningPeer peer;
    TTCP client;
    Configure(client, {0, peer.Port(), 3, 0});
    Tx(client).value = 1.0L;
    En(client).value = 5.0L;
    client.SimStart();
    // The check for an empty list comes first because received[0] exists only once the peer has
    // accepted the client. 32 bytes are the value packet and the request packet.
    ASSERT_TRUE(StepUntil({&client}, [&] { return !peer.received.empty() && peer.received[0].size() >= 32; }));
    EXPECT_EQ(Cn(client), 5.0L);
    // The value goes first and the request for the same channel follows it.
    EXPECT_EQ(peer.received[0].toHex(' '),
              (Hex("0000000000000080ff3f0003") + Hex("00000000") + Hex("00000000000000000000" "0103" "00000000"))
                  .toHex(' '));

    // An unchanged value is not sent again; a change is, once.
    Step({&client}, 20);
    EXPECT_EQ(peer.received[0].size(), 32);
    Tx(client).value = 2.0L;
    Step({&client}, 20);
    EXPECT_EQ(peer.received[0].mid(32), Packet(2.0L, 0, 3));

    // "EN" low: a change is neither sent nor remembered, but what comes in is shown.
    En(client).value = 0.0L;
    Tx(client).value = 3.0L;
    // The one packet that counts comes first. If any of the three behind it were taken, it would
    // overwrite the 12.5 and be seen.
    peer.Send(Packet(12.5L, 0, 3) + Packet(99.0L, 0, 4) + Packet(98.0L, 7, 3) + Packet(97.0L, 1, 3));
    ASSERT_TRUE(StepUntil({&client}, [&] { return Rx(client).value == 12.5L; }));
    // The wait above may end before the later packets are handled, so a few more steps give them
    // the chance to do damage.
    Step({&client}, 10);
    EXPECT_EQ(Rx(client).value, 12.5L) << "other channels, unknown kinds and requests change nothing";
    // 48 bytes are the first two packets and the change to 2.0; the 3.0 set while "EN" was low is
    // not among them.
    EXPECT_EQ(peer.received[0].size(), 48);
    En(client).value = 5.0L;
    Step({&client}, 10);
    // The 3.0 still counts as a change once "EN" is high again, because the link did not take it
    // as sent.
    EXPECT_EQ(peer.received[0].mid(48), Packet(3.0L, 0, 3));

    // A packet that comes in pieces counts once it is whole.
    const QByteArray half = Packet(-2.5L, 0, 3);
    // Seven bytes end in the middle of the value. The link has to keep them and join them to the
    // nine that follow, or every later packet would be read out of place.
    peer.Send(half.left(7));
    Step({&client}, 10);
    EXPECT_EQ(Rx(client).value, 12.5L);
    peer.Send(half.mid(7));
    ASSERT_TRUE(StepUntil({&client}, [&] { return Rx(client).value == -2.5L; }));
    client.SimStop();
}

// A server sends its value when it changes or when a peer asks for it. A peer that comes late
// therefore learns an unchanged value only through its request.
TEST_F(TcpValueLink, ServerAnswersARequestAtOnceAndKeepsSendingChangesWhileAnotherChannelIsAsked) {
    const uint16_t port = FreeTcpPort();
    TTCP server;
    Configure(server, {1, port, 3, 0});
    Tx(server).value = 4.0L;
    En(server).value = 5.0L;
    server.SimStart();
    StartTcpServers();
    // These steps send the 4.0 while nobody is connected, which is why the peer receives nothing
    // until it asks.
    Step({&server}, 5);
    EXPECT_EQ(Cn(server), 0.0L) << "no peer yet";

    ConnectingPeer peer(port);
    ASSERT_TRUE(peer.WaitConnected());
    ASSERT_TRUE(StepUntil({&server}, [&] { return Cn(server) == 5.0L; }));
    Step({&server}, 10);
    EXPECT_TRUE(peer.received.isEmpty()) << "the value went out before the peer came";

    peer.Send(Packet(0.0L, kTcpKindRequest, 3));
    ASSERT_TRUE(StepUntil({&server}, [&] { return peer.received.size() >= 16; }));
    EXPECT_EQ(peer.received, Packet(4.0L, 0, 3));

    // A request for a channel nobody serves here stays open without holding channel 3 back.
    peer.Send(Packet(0.0L, kTcpKindRequest, 7));
    Step({&server}, 10);
    Tx(server).value = 5.0L;
    ASSERT_TRUE(StepUntil({&server}, [&] { return peer.received.size() >= 32; }));
    EXPECT_EQ(peer.received.mid(16), Packet(5.0L, 0, 3));
    Tx(server).value = 6.0L;
    ASSERT_TRUE(StepUntil({&server}, [&] { return peer.received.size() >= 48; }));
    EXPECT_EQ(peer.received.mid(32), Packet(6.0L, 0, 3));

    // What the peer sends lands in the table; the link shows its own channel.
    peer.Send(Packet(12.5L, 0, 3) + Packet(1.5L, 0, 2));
    ASSERT_TRUE(StepUntil({&server}, [&] { return Rx(server).value == 12.5L; }));
    // Channel 2 belongs to no link here, yet its value is stored: the table belongs to the port's
    // listener and not to a single link.
    EXPECT_EQ(TCPServers().ServerForPort(port).table[2], 1.5);

    // The abort closes the connection without a farewell from the peer's side of the test, and
    // "connected" has to fall back to 0 by itself.
    peer.socket.abort();
    ASSERT_TRUE(StepUntil({&server}, [&] { return Cn(server) == 0.0L; }));
    server.SimStop();
}

TEST_F(TcpValueLink, TwoCopiesExchangeValuesBothWaysOnTheLoopback) {
    const uint16_t port = FreeTcpPort();
    TTCP server, client;
    Configure(server, {1, port, 3, 0});
    Configure(client, {0, port, 3, 0});
    for (TTCP* in : {&server, &client}) En(*in).value = 5.0L;
    Tx(server).value = 2.5L;
    Tx(client).value = 5.0L;
    server.SimStart();
    client.SimStart();
    StartTcpServers();
    ASSERT_TRUE(StepUntil({&server, &client}, [&] { return Rx(server).value == 5.0L && Rx(client).value == 2.5L; }));
    EXPECT_EQ(Cn(server), 5.0L);
    EXPECT_EQ(Cn(client), 5.0L);
    // Both directions change at once, to a negative value and to zero. Zero must travel like any
    // other change and not pass for "nothing to send".
    Tx(client).value = -1.25L;
    Tx(server).value = 0.0L;
    ASSERT_TRUE(StepUntil({&server, &client}, [&] { return Rx(server).value == -1.25L && Rx(client).value == 0.0L; }));
    client.SimStop();
    server.SimStop();
}

// The first server sets bit 5 on channel 1, the second bits 0 and 2 on channel 2. The client
// listens to channel 2 and must show 1 + 4 = 5 with no trace of the other server's 32.
TEST_F(TcpValueLink, DigitalPinsTravelAsAWordAndEachServerOnAPortIsEvaluated) {
    const uint16_t port = FreeTcpPort();
    // Two servers on one port share its listener; both keep sending their changes.
    TTCP first, second, client;
    Configure(first, {1, port, 1, 1});
    Configure(second, {1, port, 2, 1});
    Configure(client, {0, port, 2, 1});
    for (TTCP* in : {&first, &second, &client}) En(*in).value = 5.0L;
    Tx(first, 5).value = 5.0L;
    Tx(second, 0).value = 5.0L;
    Tx(second, 2).value = 5.0L;
    for (TTCP* in : {&first, &second, &client}) in->SimStart();
    StartTcpServers();
    EXPECT_EQ(TCPServers().Count(), 1);
    // One entry for each value the channel byte can take, 0 to 255.
    EXPECT_EQ(TCPServers().ServerForPort(port).table.size(), 256u);
    ASSERT_TRUE(StepUntil({&first, &second, &client}, [&] { return RxBits(client) == QLatin1String("1010000000000000"); }));
    Tx(second, 2).value = 0.0L;
    // Bit 15 is the top of the word: 1 + 32768 = 32769 must arrive without being taken for a
    // negative number or cut off.
    Tx(second, 15).value = 5.0L;
    ASSERT_TRUE(StepUntil({&first, &second, &client}, [&] { return RxBits(client) == QLatin1String("1000000000000001"); }));
    EXPECT_EQ(TCPClients().Count(), 1);
}

// Requests that come together are each answered: every channel keeps its own.
TEST_F(TcpValueLink, RequestsForTwoChannelsInOneWriteAreBothAnswered) {
    const uint16_t port = FreeTcpPort();
    TTCP three, five;
    Configure(three, {1, port, 3, 0});
    Configure(five, {1, port, 5, 0});
    for (TTCP* in : {&three, &five}) {
        En(*in).value = 5.0L;
        in->SimStart();
    }
    Tx(three).value = 3.0L;
    Tx(five).value = 5.0L;
    StartTcpServers();
    // The first values go out here to nobody, so what the peer receives later can only be the
    // answers to its requests.
    Step({&three, &five}, 3);
    ConnectingPeer peer(port);
    ASSERT_TRUE(peer.WaitConnected());
    ASSERT_TRUE(StepUntil({&three, &five}, [&] { return Cn(three) == 5.0L; }));
    // Both requests arrive in one read. If the listener remembered just the latest one, channel 3
    // would stay unanswered.
    peer.Send(Packet(0.0L, kTcpKindRequest, 3) + Packet(0.0L, kTcpKindRequest, 5));
    ASSERT_TRUE(StepUntil({&three, &five}, [&] { return peer.received.size() >= 32; }));
    // More steps after both answers are in, so that a second answer to the same request would
    // lengthen the record and fail the comparison.
    Step({&three, &five}, 10);
    EXPECT_EQ(peer.received, Packet(3.0L, 0, 3) + Packet(5.0L, 0, 5));
}

// The received value is rounded half to even into a word; what is no number gives 0.
TEST_F(TcpValueLink, DigitalReceptionRoundsHalvesToEvenAndTakesNoNumberAsZero) {
    const uint16_t port = FreeTcpPort();
    TTCP server;
    Configure(server, {1, port, 9, 1});
    En(server).value = 0.0L;
    server.SimStart();
    // 2.5 lies between 2 and 4's neighbour 3 and goes to the even 2, bit 1; 3.5 goes to 4, bit 2.
    // 65537 keeps its low 16 bits, which leaves 1, and -1 sets all sixteen.
    const struct {
        double value;
        const char* bits;
    } cases[] = {
        {5.1, "1010000000000000"},
        {2.5, "0100000000000000"},
        {3.5, "0010000000000000"},
        {65536.0 + 1.0, "1000000000000000"},
        {std::numeric_limits<double>::quiet_NaN(), "0000000000000000"},
        {std::numeric_limits<double>::infinity(), "0000000000000000"},
        {-1.0, "1111111111111111"},
    };
    for (const auto& c : cases) {
        // The value is written straight into the table, because a peer could not bring the values
        // that are not finite: they are dropped on arrival.
        TCPServers().ServerForPort(port).table[9] = c.value;
        Step({&server});
        EXPECT_EQ(RxBits(server), QLatin1String(c.bits)) << c.value;
    }
}

TEST_F(TcpValueLink, ClientWithoutServerTriesOnceASecondAndSendsAsSoonAsOneListens) {
    const uint16_t port = FreeTcpPort();
    TTCP client;
    Configure(client, {0, port, 3, 0});
    En(client).value = 5.0L;
    Tx(client).value = 7.0L;
    client.SimStart();
    // The entry is looked up by port and host, so this is the same one the client uses and its
    // count of attempts is the client's.
    TZVClient& entry = TCPClients().ClientFor(port, QStringLiteral("127.0.0.1"));
    // Three seconds of 100 ms steps: the start's attempt and one in each new second.
    for (int i = 0; i <= 30; ++i) {
        client.MachEsJetzt();
        // The system's refusal arrives as an event. Without pumping, the attempt would still look
        // under way at the next step.
        PumpEvents(2);
        clock.AdvanceMs(100);
        EXPECT_EQ(Cn(client), 0.0L);
    }
    EXPECT_EQ(entry.ConnectAttempts(), 4);

    QTcpServer late;
    ASSERT_TRUE(late.listen(QHostAddress::LocalHost, port));
    QTcpSocket* accepted = nullptr;
    QByteArray got;
    QObject::connect(&late, &QTcpServer::newConnection, [&] {
        accepted = late.nextPendingConnection();
        QObject::connect(accepted, &QTcpSocket::readyRead, [&] { got += accepted->readAll(); });
    });
    ASSERT_TRUE(StepUntil({&client}, [&] {
        // The clock has to move inside the wait: the client tries again only in a new second, and
        // a standing clock would never bring one.
        clock.AdvanceMs(100);
        return got.size() >= 32;
    }));
    // The 7.0 was set long before the connection. A client without a connection does not count it
    // as sent, so it goes out first, followed by the request.
    EXPECT_EQ(got, Packet(7.0L, 0, 3) + Packet(0.0L, 1, 3));
    EXPECT_EQ(Cn(client), 5.0L);
}

// A value that is no finite number, from a server or from a client, is not taken: the channel
// keeps what it had, and the next finite value comes through.
TEST_F(TcpValueLink, AValueThatIsNoFiniteNumberIsNotTakenFromAPeer) {
    // 1e400 is finite as an extended value but lies beyond the largest double, about 1.8e308. It
    // would become infinite in the server's table of doubles, so it is refused as well.
    const Extended notFinite[] = {std::numeric_limits<Extended>::quiet_NaN(),
                                  std::numeric_limits<Extended>::infinity(),
                                  -std::numeric_limits<Extended>::infinity(), 1e400L};
    ListeningPeer peer;
    TTCP client;
    Configure(client, {0, peer.Port(), 3, 0});
    client.SimStart();
    // Waiting for the peer's side too matters: the client can be connected before the peer has
    // accepted it, and a Send would then have nobody to go to.
    ASSERT_TRUE(StepUntil({&client}, [&] { return Cn(client) == 5.0L && !peer.peers.empty(); }));
    const uint16_t port = FreeTcpPort();
    TTCP server;
    Configure(server, {1, port, 3, 0});
    En(server).value = 0.0L;
    server.SimStart();
    StartTcpServers();
    ConnectingPeer sender(port);
    ASSERT_TRUE(sender.WaitConnected());
    for (const Extended bad : notFinite) {
        SCOPED_TRACE(double(bad));
        // The good value and the bad one travel in one write, in this order. A link that took the
        // bad one would end on it instead of on 4.5.
        peer.Send(Packet(4.5L, 0, 3) + Packet(bad, 0, 3));
        sender.Send(Packet(4.5L, 0, 3) + Packet(bad, 0, 3));
        Step({&client, &server}, 20);
        EXPECT_EQ(Rx(client).value, 4.5L);
        EXPECT_EQ(Rx(server).value, 4.5L);
        // 1.25 differs from the 4.5 that opens each round, so every round has to bring both values
        // through anew.
        peer.Send(Packet(1.25L, 0, 3));
        sender.Send(Packet(1.25L, 0, 3));
        ASSERT_TRUE(StepUntil({&client, &server},
                              [&] { return Rx(client).value == 1.25L && Rx(server).value == 1.25L; }));
    }
    client.SimStop();
    server.SimStop();
}

// A port another program holds: the run goes on without the listener, the user is told once
// (beside the error output), and the next start tries the port again.
TEST_F(TcpValueLink, APortAlreadyTakenIsToldOnceAndTriedAgainAtTheNextStart) {
    QStringList told;
    // The hook is replaced so that the message lands in a list. It refers to a local variable and
    // has to be taken out again before the test ends.
    ShowLinkProblem = [&told](const QString& text) { told << text; };
    const uint16_t port = FreeTcpPort();
    auto holder = std::make_unique<QTcpServer>();
    ASSERT_TRUE(holder->listen(QHostAddress::Any, port));
    // Both links are started before the listeners are opened, so the port they share is tried once
    // for the two of them.
    const auto start = [&](TTCP& a, TTCP& b) {
        a.SimStart();
        b.SimStart();
        StartTcpServers();
    };
    TTCP first, second;
    Configure(first, {1, port, 3, 0});
    Configure(second, {1, port, 4, 0});
    start(first, second);
    EXPECT_FALSE(TCPServers().ServerForPort(port).Listening());
    // Two links want the port, but one message is enough: it is told for the listener and not for
    // each link.
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains(QString::number(port))) << told[0].toStdString();
    Step({&first, &second}, 5);
    EXPECT_EQ(Cn(first), 0.0L);
    first.SimStop();
    second.SimStop();
    // Stopping the links as a whole ends the run; without it the next start would not count as a
    // new one.
    StopTcpLinks();

    // Still taken at the next start: told again, once.
    start(first, second);
    EXPECT_EQ(told.size(), 2);
    first.SimStop();
    second.SimStop();
    StopTcpLinks();

    // Free at the start after: the link listens and a peer reaches it.
    holder.reset();
    start(first, second);
    EXPECT_TRUE(TCPServers().ServerForPort(port).Listening());
    // The count stays at 2, since a start that succeeds tells nothing.
    EXPECT_EQ(told.size(), 2);
    ConnectingPeer peer(port);
    ASSERT_TRUE(peer.WaitConnected());
    ASSERT_TRUE(StepUntil({&first, &second}, [&] { return Cn(first) == 5.0L; }));
    first.SimStop();
    second.SimStop();
    ShowLinkProblem = nullptr;
}

// A waiting link looks at the time of day at most once a second: between two seconds the
// monotonic counter is enough, however many steps there are.
TEST(SecondPacer, AsksTheTimeOfDayAtMostOnceASecond) {
    // A clock that moves only when the test says so and counts how often the time of day is asked
    // for.
    class CountingClock final : public Clock {
    public:
        int64_t PerfCounter() const override { return counter; }
        // The counter runs in steps of 100 ns, so 10,000 of them make a millisecond.
        uint32_t TickCount() const override { return uint32_t(counter / 10'000); }
        QDateTime Now() const override {
            // Now() is const, which is why the count is mutable.
            ++asked;
            // The day starts at half a second, so the first change of second comes after 500 ms
            // and not together with the first call.
            return QDateTime(QDate(2000, 1, 1), QTime(0, 0, 0, 500)).addMSecs(counter / 10'000);
        }
        int64_t counter = 0;
        mutable int asked = 0;
    } clock;
    SetCurrentClock(&clock);
    SecondPacer pacer;
    int newSeconds = 0;
    // Five seconds of steps 10 us apart; a new second begins half a second after the first step.
    for (int step = 0; step < 500'000; ++step) {
        newSeconds += pacer.NewSecond() ? 1 : 0;
        // 100 counts are 10 us, and 500,000 steps of that are five seconds.
        clock.counter += 100;
    }
    SetCurrentClock(nullptr);
    // The seconds change at 0.5, 1.5, 2.5, 3.5 and 4.5 s. The very first call is not counted as a
    // new second, or there would be six.
    EXPECT_EQ(newSeconds, 5);
    // One question at the beginning and one for each of the five changes.
    EXPECT_LE(clock.asked, 6);
}

// ---------------------------------------------------------------- record and page

TEST(TcpValueLinkRecord, OwnFieldsFollowTheInterfaceRecordAndDamageIsRefused) {
    TTCP in;
    in.mode = 1;
    in.channel = 200;
    ValueWriter w(StreamKind::Memory);
    in.writeToStream(w);
    // mode 1, "127.0.0.1", port 30000, channel 200, signal mode 0.
    const QByteArray tail = Hex("0201" "06093132372e302e302e31" "033075" "03c800" "0200");
    ASSERT_TRUE(w.Data().endsWith(tail)) << w.Data().right(tail.size()).toHex(' ').toStdString();
    {
        TTCP back;
        ValueReader r(w.Data(), StreamKind::Memory, kFormatVersion);
        back.readFromStream(r);
        EXPECT_TRUE(r.AtEnd());
        EXPECT_EQ(back.mode, 1);
        EXPECT_EQ(back.channel, 200);
        EXPECT_EQ(back.tcpPort, 30000);
        EXPECT_EQ(back.address, 3389);
        EXPECT_EQ(back.transmitPort().name, QStringLiteral("Tranmit"));
    }
    // The part in front of the link's own fields stays intact, so a refusal below can come only
    // from the damaged tail.
    const QByteArray head = w.Data().left(w.Data().size() - tail.size());
    // 00 01 is 0x0100 = 256, one more than a channel byte holds. 70 11 01 00 is 0x11170 = 70000
    // and needs the four-byte form 04. The digital case contradicts the pins stored in the head,
    // and the last one ends inside the channel's two bytes.
    const struct {
        const char* tail;
        const char* why;
    } damaged[] = {
        {"0202" "06093132372e302e302e31" "033075" "03c800" "0200", "type 2"},
        {"0201" "06093132372e302e302e31" "033075" "030001" "0200", "channel 256"},
        {"0201" "06093132372e302e302e31" "0470110100" "03c800" "0200", "port 70000"},
        {"0201" "06093132372e302e302e31" "033075" "03c800" "0201", "digital mode with analogue pins"},
        {"0201" "06093132372e302e302e31" "033075" "03c8", "cut short"},
    };
    for (const auto& d : damaged) {
        // Each case reads into a new link, so nothing a broken read leaves behind can influence
        // the next one.
        TTCP back;
        ValueReader r(head + Hex(d.tail), StreamKind::Memory, kFormatVersion);
        EXPECT_THROW(back.readFromStream(r), StreamError) << d.why;
    }
}

TEST(TcpValueLinkPage, TypeAndSignalApplyAtOnceAndAWrongPortIsReported) {
    HardwareLanguage english(1);
    QStringList reported;
    const auto shown = ShowLinkInputError;
    ShowLinkInputError = [&](const QString& m) { reported << m; };
    ScriptedHost host;
    SetSharedPropertyDialog(&host);
    TTCP in;
    // Runs the dialog as the program would: fill the page from the link, show it, and apply only
    // after OK. The edit callback works on the page while it is shown, and the answer decides how
    // it closes.
    const auto configure = [&](const std::function<void(PropertyPage&)>& edit, int answer) {
        host.Script = [&](PropertyPage& page, ScriptedHost&) {
            edit(page);
            return answer;
        };
        std::unique_ptr<PropertyPage> page = in.createKonfigDialog();
        in.konfigDialog = page.get();
        in.getKonfigData();
        if (in.showKonfig() == mrOk) in.applyKonfig();
        // The page is freed at the end of this lambda, so the link must not keep its pointer.
        in.konfigDialog = nullptr;
    };

    configure(
        [&](PropertyPage& page) {
            QStringList labels;
            for (const auto& row : page.Rows()) labels << row->NameLabel;
            EXPECT_EQ(labels, QStringList({"Type", "Port [TCP]", "Host", "Transmission", "Channel", "Signal"}));
            EXPECT_TRUE(page.Find(QStringLiteral("Host"))->Enabled);
            page.Get<TComboProp>(QStringLiteral("Type")).SetItemIndex(1);
            EXPECT_FALSE(page.Find(QStringLiteral("Host"))->Enabled) << "a server has no host";
            page.Get<TComboProp>(QStringLiteral("Signal")).SetItemIndex(1);
            // 34 pins are two sets of 17: sixteen bits and "EN" to transmit, sixteen bits and the
            // connection to receive.
            EXPECT_EQ(in.getPinCount(), 34) << "the pins follow the signal at once";
            // Channel and port are only entered here; their values are checked in the link after
            // OK.
            page.Get<TSpinProp>(QStringLiteral("Channel")).SetValue(42);
            page.Get<TEditProp>(QStringLiteral("Port [TCP]")).SetText(QStringLiteral("4711"));
        },
        mrOk);
    EXPECT_EQ(in.mode, 1);
    EXPECT_EQ(in.signalMode, 1);
    EXPECT_EQ(in.channel, 42);
    EXPECT_EQ(in.tcpPort, 4711);
    EXPECT_EQ(in.componentInputCount, 17);
    EXPECT_TRUE(reported.isEmpty());

    // Cancel takes back what applied at once.
    configure([&](PropertyPage& page) { page.Get<TComboProp>(QStringLiteral("Signal")).SetItemIndex(0); }, mrCancel);
    EXPECT_EQ(in.signalMode, 1);
    EXPECT_EQ(in.getPinCount(), 34);

    // No number, one below the range, one above it and a fraction. Each is confirmed with OK, yet
    // the link keeps 4711 and reports once, which makes four messages.
    for (const char* text : {"abc", "0", "65536", "12.5"}) {
        configure([&](PropertyPage& page) { page.Get<TEditProp>(QStringLiteral("Port [TCP]")).SetText(QString::fromLatin1(text)); },
                  mrOk);
        EXPECT_EQ(in.tcpPort, 4711) << text;
    }
    ASSERT_EQ(reported.size(), 4);
    EXPECT_EQ(reported[0], QStringLiteral("'abc' is not a valid TCP port (1 to 65535)."));

    // While running, type and signal are not offered.
    in.runningAtConfig = true;
    configure(
        [&](PropertyPage& page) {
            EXPECT_EQ(page.Find(QStringLiteral("Type")), nullptr);
            EXPECT_EQ(page.Find(QStringLiteral("Signal")), nullptr);
        },
        mrOk);
    // The host is a local object, so it is taken out before it goes away.
    SetSharedPropertyDialog(nullptr);
    ShowLinkInputError = shown;
}

// A connect that hangs is left alone for 20 s before it is begun again. A listener that never
// accepts, its queue full, leaves a new connect unanswered.
TEST_F(TcpValueLink, HangingConnectIsBegunAgainOnlyAfterTwentySeconds) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    // The port stays 0 from the initialisation, so the system picks a free one; getsockname below
    // reads which.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const uint16_t port = ntohs(address.sin_port);
    std::vector<std::unique_ptr<QTcpSocket>> queued;
    // These connections fill the listener's queue, so that the client's own connect gets neither
    // an acceptance nor a refusal.
    for (int i = 0; i < 3; ++i) {
        queued.push_back(std::make_unique<QTcpSocket>());
        queued.back()->connectToHost(QHostAddress::LocalHost, port);
    }
    PumpEvents(50);

    TTCP client;
    client.tcpPort = port;
    client.SimStart();
    TZVClient& entry = TCPClients().ClientFor(port, client.host);
    const auto steps = [&](int n) {
        for (int i = 0; i < n; ++i) {
            client.MachEsJetzt();
            PumpEvents();
            clock.AdvanceMs(100);
        }
    };
    // 195 steps of 100 ms are 19.5 s: many new seconds have begun, but the hanging attempt is
    // still the only one.
    steps(195);
    EXPECT_FALSE(entry.Connected());
    EXPECT_EQ(entry.ConnectAttempts(), 1);
    // Another 2 s lead to 21.5 s, past the limit of 20 s, and exactly one new attempt has been
    // made.
    steps(20);
    EXPECT_EQ(entry.ConnectAttempts(), 2);
    ::close(listener);
}
