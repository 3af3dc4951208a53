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
#include <random>
#include <vector>

#include "hardware/framework/IoPorts.h"
#include "hardware/links/TcpLists.h"
#include "platform/Clock.h"

// A port nobody uses now, taken below the kernel's range of ephemeral ports (32768 and up): a
// port the kernel hands out is soon handed again as the local port of some other test's client
// socket, and while that socket lives our link cannot listen on it. The probe listens as the
// links do, on every address.
inline uint16_t FreeTcpPort() {
    static std::mt19937 random(std::random_device{}());
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const auto port = uint16_t(20000 + random() % 12000);
        QTcpServer probe;
        if (probe.listen(QHostAddress::Any, port)) return port;
    }
    ADD_FAILURE() << "no free port";
    return 0;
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
