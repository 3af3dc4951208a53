#pragma once
// Test tools for the TCP links: a free port on the loopback, peers of our own (a listening peer
// and a connecting one) that record every byte, the event loop run until something holds, and a
// fixture on the fake clock that empties the link lists around each test.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <memory>
#include <vector>

#include "hardware/framework/IoPorts.h"
#include "hardware/links/TcpLists.h"
#include "platform/Clock.h"

// A port nobody listens on now.
inline uint16_t FreeTcpPort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) ADD_FAILURE() << "no free port";
    return probe.serverPort();
}

inline void PumpEvents(int ms = 0) {
    QElapsedTimer t;
    t.start();
    do QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    while (t.elapsed() < ms);
}

inline bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 20000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// A peer that listens on a free port; every connection's bytes are recorded.
class ListeningPeer {
public:
    ListeningPeer() {
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                peers.push_back(s);
                received.emplace_back();
                const size_t k = peers.size() - 1;
                QObject::connect(s, &QTcpSocket::readyRead, [this, s, k] { received[k] += s->readAll(); });
            }
        });
    }
    uint16_t Port() const { return server_.serverPort(); }
    void Send(const QByteArray& bytes, size_t peer = 0) {
        ASSERT_LT(peer, peers.size());
        peers[peer]->write(bytes);
        peers[peer]->flush();
    }
    void Close() { server_.close(); }

    std::vector<QTcpSocket*> peers;
    std::vector<QByteArray> received;

private:
    QTcpServer server_;
};

// A peer that connects to a port of ours and records what it gets.
class ConnectingPeer {
public:
    explicit ConnectingPeer(uint16_t port) {
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] { received += socket.readAll(); });
        socket.connectToHost(QHostAddress::LocalHost, port);
    }
    bool WaitConnected() { return PumpUntil([this] { return socket.state() == QAbstractSocket::ConnectedState; }); }
    void Send(const QByteArray& bytes) {
        socket.write(bytes);
        socket.flush();
    }

    QTcpSocket socket;
    QByteArray received;
};

// Each test begins and ends with empty link lists, on a fake clock that the steps move on.
class TcpLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        StopTcpLinks();
        SetCurrentClock(&clock);
    }
    void TearDown() override {
        StopTcpLinks();
        SetCurrentClock(nullptr);
    }

    // One step of each interface, 2 ms of fake time, then what the sockets have to say.
    void Step(std::initializer_list<TIOPort*> interfaces, int times = 1) {
        for (int i = 0; i < times; ++i) {
            for (TIOPort* in : interfaces) in->MachEsJetzt();
            clock.AdvanceMs(2);
            PumpEvents();
        }
    }
    // Steps until `done` holds (at most `timeoutMs` of real time).
    bool StepUntil(std::initializer_list<TIOPort*> interfaces, const std::function<bool()>& done,
                   int timeoutMs = 3000) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < timeoutMs) Step(interfaces);
        return done();
    }

    FakeClock clock;
};
