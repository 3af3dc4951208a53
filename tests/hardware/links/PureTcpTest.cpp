// The raw TCP interface and the remote-control link: frames cut from what comes, frames sent on a
// falling send clock, reception armed by the receive clock, both against peers of our own that
// record every byte; reconnecting; the records and the page.
#include <gtest/gtest.h>

#include "core/services/props/PageHost.h"
#include "core/services/props/ScriptedHost.h"
#include "core/stream/ValueStream.h"
#include "hardware/TestInterface.h"
#include "hardware/links/PureTcp.h"
#include "hardware/links/TcpTestTools.h"

namespace {

// The tests set input pins, step an interface and read its output pins, while peers on real
// sockets record what arrives. Sending and arming hang on falling clock edges, so the number and
// order of steps matter: one step can see an edge and a later one show its result. Connections sit
// in shared registries looked up by port, and for clients by host too, so two interfaces with the
// same target meet in one entry. Frame cutting is tested alone first, and the record and page
// tests at the end open no connection.
FrameSettings Separator(const char* bytes) {
    return {0, QByteArray(bytes), 1};
}

FrameSettings Fixed(int n) {
    return {1, {}, n};
}

// The index is not checked. On the raw interface, port 0 holds the text to send, the send clock
// and the receive clock; port 1 holds the received text, connected and busy, with 5 for high and 0
// for low. The reference points into the interface and must not outlive it.
TPin& Pin(TIOInterface& in, int port, int pin) {
    return *in.ports[size_t(port)]->pins[size_t(pin)];
}

}  // namespace

TEST(TcpFrames, SeparatorFixedLengthAndSingleBytes) {
    // With LF as separator a CR just before it is dropped, so "\r\n" alone gives an empty frame.
    // With CR as separator a following LF stays in the buffer. A lone CR does not end a CR LF
    // frame, and an empty separator makes each byte a frame. Input with zero bytes needs the
    // explicit size, or the array would end at the first zero.
    const struct {
        FrameSettings settings;
        QByteArray input;
        QList<QByteArray> frames;
        // Bytes that must still be in the buffer at the end: an incomplete frame is kept, not
        // handed out.
        QByteArray left;
    } cases[] = {
        {Separator("\r"), "AB\rCD\r", {"AB", "CD"}, ""},
        {Separator("\n"), "AB\r\nC\n\r\n", {"AB", "C", ""}, ""},
        {Separator("\r"), "AB\r\n", {"AB"}, "\n"},
        {Separator("\r\n"), "A\rB\r\nrest", {"A\rB"}, "rest"},
        {Separator(""), "XY", {"X", "Y"}, ""},
        {Fixed(4), QByteArray("A\0B\0CD", 6), {QByteArray("A\0B\0", 4)}, "CD"},
        {Separator("\r"), "no end", {}, "no end"},
    };
    for (const auto& c : cases) {
        ReceiveBuffer buffer;
        QList<QByteArray> frames;
        QByteArray frame;
        // Byte by byte, as a slow peer sends: the search goes on where it stopped.
        for (char ch : c.input) {
            // The loop after this ends only when TakeFrame returns false, so a call that finds no
            // whole frame must leave the bytes in place for the next round.
            buffer.bytes += ch;
            while (TakeFrame(buffer, c.settings, frame)) frames << frame;
        }
        EXPECT_EQ(frames, c.frames) << c.input.toHex(' ').toStdString();
        EXPECT_EQ(buffer.bytes, c.left) << c.input.toHex(' ').toStdString();
    }
}

class RawTcp : public TcpLinkTest {
protected:
    // The clock input high for two steps, then low for two: one falling edge.
    void Pulse(TIOInterface& in, TPin& clock) {
        // The parameter hides the fixture's own clock, which the reconnect test advances. The
        // first low step sees the edge; the second gives a frame already waiting time to reach the
        // text output, which is why callers can check that output straight after a pulse.
        clock.value = 5.0L;
        Step({&in}, 2);
        clock.value = 0.0L;
        Step({&in}, 2);
    }
};

TEST_F(RawTcp, ClientSendsPrefixTextSuffixOncePerFallingEdgeAndTakesOneFramePerArming) {
    ListeningPeer peer;
    TPureTCP client;
    client.tcpPort = peer.Port();
    client.prefixText = QStringLiteral("$02");
    client.suffixText = QStringLiteral("$03");
    TPin& tx = Pin(client, 0, 0);
    TPin& snd = Pin(client, 0, 1);
    TPin& rec = Pin(client, 0, 2);
    const TPin& rx = Pin(client, 1, 0);
    const TPin& cn = Pin(client, 1, 1);
    const TPin& busy = Pin(client, 1, 2);
    tx.text = QStringLiteral("HELLO");
    client.SimStart();
    // Both ends are awaited, because received[0] exists only once the peer has accepted the
    // connection.
    ASSERT_TRUE(StepUntil({&client}, [&] { return cn.value == 5.0L && !peer.peers.empty(); }));
    // The text is set but there has been no edge, so nothing may go out.
    Step({&client}, 5);
    EXPECT_TRUE(peer.received[0].isEmpty());
    Pulse(client, snd);
    // The clock stays low for ten more steps, which would show up a send triggered by level
    // instead of edge. One message is 7 bytes: 02, the five letters, 03.
    Step({&client}, 10);
    EXPECT_EQ(peer.received[0].toHex(' '), QByteArray("02 48 45 4c 4c 4f 03"));
    Pulse(client, snd);
    ASSERT_TRUE(StepUntil({&client}, [&] { return peer.received[0].size() >= 14; }));
    // Waiting for 14 bytes, two messages of 7, would not notice a third; the extra steps give it
    // time to arrive.
    Step({&client}, 10);
    EXPECT_EQ(peer.received[0].size(), 14);

    // What comes before the receive clock waits; each falling edge takes one frame.
    peer.Send("AB\rCD\r");
    Step({&client}, 10);
    EXPECT_EQ(rx.text, QString());
    EXPECT_EQ(busy.value, 0.0L);
    // The edge is made by hand instead of with Pulse to see the state between the steps: the low
    // step arms and raises busy, and the next one delivers "AB" and lowers it.
    rec.value = 5.0L;
    Step({&client});
    rec.value = 0.0L;
    client.MachEsJetzt();
    EXPECT_EQ(busy.value, 5.0L);
    Step({&client});
    EXPECT_EQ(rx.text, QStringLiteral("AB"));
    EXPECT_EQ(busy.value, 0.0L);
    // "CD" is already waiting, yet without a new edge it must not replace "AB".
    Step({&client}, 10);
    EXPECT_EQ(rx.text, QStringLiteral("AB"));
    Pulse(client, rec);
    EXPECT_EQ(rx.text, QStringLiteral("CD"));

    // Armed with nothing waiting: busy until a frame is whole.
    Pulse(client, rec);
    // Arming outlasts the pulse. "E" alone is no frame, so it is kept and busy stays high until
    // "F" and the CR complete "EF".
    EXPECT_EQ(busy.value, 5.0L);
    peer.Send("E");
    Step({&client}, 10);
    EXPECT_EQ(busy.value, 5.0L);
    peer.Send("F\r");
    ASSERT_TRUE(StepUntil({&client}, [&] { return rx.text == QLatin1String("EF"); }));
    EXPECT_EQ(busy.value, 0.0L);
    client.SimStop();
}

TEST_F(RawTcp, LineFeedSeparatorFixedLengthAndLongTextsAreCut) {
    ListeningPeer peer;
    TPureTCP client;
    client.tcpPort = peer.Port();
    // A bare number is a decimal character code, here LF, while "$02" in the test before is
    // hexadecimal and quotes hold literal text. "AB\r\n" therefore arrives as "AB", without its
    // CR.
    client.separatorText = QStringLiteral("10");
    // 300 quoted bytes: only 255 go out.
    client.prefixText = QLatin1Char('"') + QString(300, QLatin1Char('p')) + QLatin1Char('"');
    Pin(client, 0, 0).text = QString(1500, QLatin1Char('x'));
    client.SimStart();
    ASSERT_TRUE(StepUntil({&client}, [&] { return Pin(client, 1, 1).value == 5.0L && !peer.peers.empty(); }));
    peer.Send("AB\r\n");
    Pulse(client, Pin(client, 0, 2));
    Step({&client}, 2);
    EXPECT_EQ(Pin(client, 1, 0).text, QStringLiteral("AB"));
    Pulse(client, Pin(client, 0, 1));
    // The text is cut as well, from 1500 to 1000 characters, so 255 + 1000 = 1255 bytes are
    // expected; the steps that follow let any surplus show.
    ASSERT_TRUE(StepUntil({&client}, [&] { return peer.received[0].size() >= 1255; }));
    Step({&client}, 5);
    EXPECT_EQ(peer.received[0], QByteArray(255, 'p') + QByteArray(1000, 'x'));
    client.SimStop();
    StopTcpLinks();

    // Fixed length 4 keeps zero bytes.
    ListeningPeer second;
    TPureTCP fixed;
    fixed.tcpPort = second.Port();
    fixed.framing = 1;
    fixed.fixedLength = 4;
    fixed.SimStart();
    ASSERT_TRUE(StepUntil({&fixed}, [&] { return !second.peers.empty() && Pin(fixed, 1, 1).value == 5.0L; }));
    // The size is given because the data starts with a zero byte. The first four bytes form the
    // frame, and the last two are too few for another.
    second.Send(QByteArray("\0A\0B\0C", 6));
    Step({&fixed}, 5);
    Pulse(fixed, Pin(fixed, 0, 2));
    Step({&fixed}, 2);
    EXPECT_EQ(Pin(fixed, 1, 0).text, QString::fromLatin1("\0A\0B", 4));
}

TEST_F(RawTcp, ServerSendsToEveryPeerAndTheFirstFrameAfterArmingWins) {
    const uint16_t port = FreeTcpPort();
    TPureTCP server;
    server.mode = 1;
    server.tcpPort = port;
    Pin(server, 0, 0).text = QStringLiteral("HI");
    server.SimStart();
    StartTcpServers();
    Step({&server}, 3);
    // Listening alone does not count as connected; the output rises once a peer is there.
    EXPECT_EQ(Pin(server, 1, 1).value, 0.0L);
    ConnectingPeer a(port), b(port);
    ASSERT_TRUE(a.WaitConnected() && b.WaitConnected());
    // WaitConnected is only the peers' view. The server must have registered both before the send
    // edge, or one of them would miss the text. The further step brings the new state to the
    // output pin.
    ASSERT_TRUE(StepUntil({&server}, [&] { return PureServers().ServerForPort(port).PeerCount() == 2; }));
    Step({&server});
    EXPECT_EQ(Pin(server, 1, 1).value, 5.0L);
    Pulse(server, Pin(server, 0, 1));
    ASSERT_TRUE(PumpUntil([&] { return a.received.size() >= 2 && b.received.size() >= 2; }));
    EXPECT_EQ(a.received, QByteArray("HI"));
    EXPECT_EQ(b.received, QByteArray("HI"));

    // Before arming nothing is taken; then the first whole frame from either peer.
    b.Send("from b\r");
    Step({&server}, 5);
    EXPECT_EQ(Pin(server, 1, 0).text, QString());
    Pulse(server, Pin(server, 0, 2));
    EXPECT_EQ(Pin(server, 1, 0).text, QStringLiteral("from b"));
    // Both peers have a whole line waiting when the edge comes. One edge takes one line, here that
    // of a, and busy is low again afterwards.
    a.Send("from a\r");
    b.Send("b again\r");
    Step({&server}, 5);
    Pulse(server, Pin(server, 0, 2));
    EXPECT_EQ(Pin(server, 1, 0).text, QStringLiteral("from a"));
    EXPECT_EQ(Pin(server, 1, 2).value, 0.0L);
}

TEST_F(RawTcp, RemoteControlLinkSendsCrLfLinesAndShowsEachLineItReceives) {
    ListeningPeer peer;
    TqvTCP link;
    link.tcpPort = peer.Port();
    // A raw client on the same host and port shares the link's connection.
    TPureTCP raw;
    raw.tcpPort = peer.Port();
    // The framing written last, the link's CR LF, applies to both.
    raw.SimStart();
    link.SimStart();
    EXPECT_EQ(PureClients().Count(), 1);
    Pin(link, 0, 0).text = QStringLiteral("PING");
    // From here on only the link is stepped, so the raw client sees no edges and does not compete
    // for lines on the shared connection.
    ASSERT_TRUE(StepUntil({&link}, [&] { return Pin(link, 1, 1).value == 5.0L && !peer.peers.empty(); }));
    Pulse(link, Pin(link, 0, 1));
    ASSERT_TRUE(PumpUntil([&] { return peer.received[0].size() >= 6; }));
    EXPECT_EQ(peer.received[0].toHex(' '), QByteArray("50 49 4e 47 0d 0a"));

    // Armed in every connected step, so a line is taken as it comes and shown by the next step.
    TPureClient& entry = PureClients().ClientFor(peer.Port(), QStringLiteral("127.0.0.1"));
    Step({&link});
    ASSERT_TRUE(entry.Armed());
    peer.Send("OK\r\n");
    // The armed state falls when the line is taken, which happens while events are pumped, without
    // a step; the step after it only shows the text.
    ASSERT_TRUE(PumpUntil([&] { return !entry.Armed(); }));
    link.MachEsJetzt();
    EXPECT_EQ(Pin(link, 1, 0).text, QStringLiteral("OK"));
    // The step before has armed the link again, so "one" is taken on arrival while "two" stays
    // buffered. Two steps then show them in turn, with no events pumped in between.
    peer.Send("one\r\ntwo\r\n");
    ASSERT_TRUE(PumpUntil([&] { return !entry.Armed(); }));
    link.MachEsJetzt();
    EXPECT_EQ(Pin(link, 1, 0).text, QStringLiteral("one"));
    link.MachEsJetzt();
    EXPECT_EQ(Pin(link, 1, 0).text, QStringLiteral("two"));
}

TEST_F(RawTcp, WithoutListenerConnectedStaysLowAndEachSecondBringsOneAttempt) {
    const uint16_t port = FreeTcpPort();
    TPureTCP raw;
    raw.tcpPort = port;
    TqvTCP link;
    // With equal ports both interfaces would share one entry, and the attempts could not be
    // counted separately.
    do link.tcpPort = FreeTcpPort();
    while (link.tcpPort == port);
    raw.SimStart();
    link.SimStart();
    // Each round steps first and then advances 100 ms, so the 31 rounds step at 0 to 3000 ms. One
    // attempt per second falls at 0, 1000, 2000 and 3000, which makes four.
    for (int i = 0; i <= 30; ++i) {
        raw.MachEsJetzt();
        link.MachEsJetzt();
        PumpEvents(2);
        clock.AdvanceMs(100);
        EXPECT_EQ(Pin(raw, 1, 1).value, 0.0L);
        EXPECT_EQ(Pin(link, 1, 1).value, 0.0L);
    }
    EXPECT_EQ(PureClients().ClientFor(port, QStringLiteral("127.0.0.1")).ConnectAttempts(), 4);
    EXPECT_EQ(PureClients().ClientFor(link.tcpPort, QStringLiteral("127.0.0.1")).ConnectAttempts(), 4);
}

// ---------------------------------------------------------------- records and page

TEST(RawTcpRecord, OwnFieldsFollowTheInterfaceRecordAndDamageIsRefused) {
    TPureTCP in;
    in.prefixText = QStringLiteral("$02");
    ValueWriter w(StreamKind::Memory);
    in.writeToStream(w);
    // client, "127.0.0.1", 31000, separator framing, length 1, "13", "$02", "".
    const QByteArray tail = QByteArray::fromHex("0200" "06093132372e302e302e31" "03187902000201" "06023133" "0603243032" "0600");
    // A type byte precedes each value: 02 for one byte, 03 for two bytes with the low one first
    // (18 79 is 31000), 06 for a length and its characters. Only the end is compared, so the
    // interface record in front may vary.
    ASSERT_TRUE(w.Data().endsWith(tail)) << w.Data().right(tail.size()).toHex(' ').toStdString();
    TPureTCP back;
    ValueReader r(w.Data(), StreamKind::Memory, kFormatVersion);
    back.readFromStream(r);
    // Reading must use up exactly what was written; bytes left over would shift whatever follows
    // in a project file.
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(back.prefixText, QStringLiteral("$02"));
    EXPECT_EQ(back.tcpPort, 31000);

    // The intact front part is reused for the damaged records, so a refusal can only come from the
    // changed tail.
    const QByteArray head = w.Data().left(w.Data().size() - tail.size());
    const QByteArray host = QByteArray::fromHex("06093132372e302e302e31");
    const QByteArray texts = QByteArray::fromHex("06023133" "0603243032" "0600");
    // The first four rows change a single range: type and framing allow 0 and 1, the fixed length
    // 1 to 1000. The last row breaks off after the first text. Its literal is split because "\x02"
    // directly followed by "13" would be read as one longer hex escape.
    const struct {
        QByteArray tail;
        const char* why;
    } damaged[] = {
        {QByteArray::fromHex("0202") + host + QByteArray::fromHex("03187902000201") + texts, "type 2"},
        {QByteArray::fromHex("0200") + host + QByteArray::fromHex("03187902020201") + texts, "framing 2"},
        {QByteArray::fromHex("0200") + host + QByteArray::fromHex("03187902010200") + texts, "length 0"},
        {QByteArray::fromHex("0200") + host + QByteArray::fromHex("0318790201 03e903") + texts, "length 1001"},
        {QByteArray::fromHex("0200") + host + QByteArray::fromHex("03187902000201") + "\x06\x02" "13", "cut short"},
    };
    for (const auto& d : damaged) {
        TPureTCP broken;
        ValueReader rd(head + d.tail, StreamKind::Memory, kFormatVersion);
        EXPECT_THROW(broken.readFromStream(rd), StreamError) << d.why;
    }

    // The remote-control link keeps host and port only.
    TqvTCP link;
    link.controlType = 1;
    ValueWriter lw(StreamKind::Memory);
    link.writeToStream(lw);
    // The record ends with the port, so controlType does not follow it.
    EXPECT_TRUE(lw.Data().endsWith(QByteArray::fromHex("06093132372e302e302e31" "031879")));
    // A record whose ports hold a pin too few is refused.
    TqvTCP fewer;
    // Writing accepts the reduced port; the pin count is checked on reading, against a freshly
    // made link.
    fewer.receivePort().pins.pop_back();
    ValueWriter fw(StreamKind::Memory);
    fewer.writeToStream(fw);
    TqvTCP again;
    ValueReader fr(fw.Data(), StreamKind::Memory, kFormatVersion);
    EXPECT_THROW(again.readFromStream(fr), StreamError);
}

TEST(RawTcpPage, RowsFollowTypeAndFramingAndOkTakesPortAndFraming) {
    HardwareLanguage german(0);
    ScriptedHost host;
    // showKonfig reaches the script through this shared pointer, so host has to stay alive while
    // it is set.
    SetSharedPropertyDialog(&host);
    TPureTCP in;
    // Runs inside showKonfig in place of a user; the returned mrOk is what showKonfig hands back.
    host.Script = [&](PropertyPage& page, ScriptedHost&) {
        QStringList labels;
        for (const auto& row : page.Rows()) labels << row->NameLabel;
        EXPECT_EQ(labels, QStringList({"TCP", "Typ", "Port [TCP]", "Host", "RX", "Synchronisation", "Trennzeichen",
                                       "Fest (n Bytes)", "TX", "Rahmen", "Optionen"}));
        const auto enabled = [&](const char* label) { return page.Find(QString::fromUtf8(label))->Enabled; };
        EXPECT_TRUE(enabled("Host"));
        EXPECT_TRUE(enabled("Trennzeichen"));
        EXPECT_FALSE(enabled("Fest (n Bytes)"));
        // The dependent rows must switch as soon as the choice changes, while the page is still
        // open: a server needs no host, and fixed framing swaps the separator for the length.
        page.Get<TComboProp>(QStringLiteral("Typ")).SetItemIndex(1);
        page.Get<TComboProp>(QStringLiteral("Synchronisation")).SetItemIndex(1);
        EXPECT_FALSE(enabled("Host"));
        EXPECT_FALSE(enabled("Trennzeichen"));
        EXPECT_TRUE(enabled("Fest (n Bytes)"));
        page.Get<TSpinProp>(QStringLiteral("Fest (n Bytes)")).SetValue(12);
        page.Get<TEditProp>(QStringLiteral("Port [TCP]")).SetText(QStringLiteral("1234"));
        return mrOk;
    };
    // The page belongs to the test and the interface holds a plain pointer to it. The order
    // matters: load the fields into the page, show it, then apply it. The pointer is cleared
    // afterwards because page, declared later, is destroyed before in.
    std::unique_ptr<PropertyPage> page = in.createKonfigDialog();
    in.konfigDialog = page.get();
    in.getKonfigData();
    ASSERT_EQ(in.showKonfig(), mrOk);
    in.applyKonfig();
    in.konfigDialog = nullptr;
    EXPECT_EQ(in.mode, 1);
    EXPECT_EQ(in.framing, 1);
    EXPECT_EQ(in.fixedLength, 12);
    EXPECT_EQ(in.tcpPort, 1234);
    SetSharedPropertyDialog(nullptr);
}
