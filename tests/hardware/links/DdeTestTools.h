#pragma once
// Test tools for the DDE components: a socket folder of their own for each test, and partners
// of our own speaking the line protocol by hand: a peer that connects to a server, and a server
// that clients link to. Both record the lines they receive.
#include <gtest/gtest.h>

#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "hardware/links/DdeLink.h"
#include "hardware/links/TcpTestTools.h"

// The sockets of one test in a folder of its own; every conversation gone at its end.
struct DdeScope {
    QTemporaryDir dir;
    DdeScope() { SetDdeSocketFolder(dir.path()); }
    ~DdeScope() {
        FreeDdeLinks();
        SetDdeSocketFolder(QString());
    }
};

// Splits received bytes into lines.
inline void TakeDdeLines(QByteArray& pending, QList<QByteArray>& lines) {
    for (qsizetype end; (end = pending.indexOf('\n')) >= 0;) {
        lines << pending.left(end);
        pending.remove(0, end + 1);
    }
}

// A peer connected to the server of `service` and `topic`.
class DdePeer {
public:
    explicit DdePeer(const QString& service = DdeServiceName(), const QString& topic = QStringLiteral("DDE")) {
        QObject::connect(&socket, &QLocalSocket::readyRead, [this] {
            pending_ += socket.readAll();
            TakeDdeLines(pending_, lines);
        });
        socket.connectToServer(DdeSocketPath(service, topic));
        EXPECT_TRUE(socket.waitForConnected(10000)) << "no server for " << service.toStdString();
    }
    void Send(const QByteArray& bytes) {
        socket.write(bytes);
        socket.flush();
    }
    bool WaitLines(int n) {
        return PumpUntil([&] { return lines.size() >= n; });
    }

    QLocalSocket socket;
    QList<QByteArray> lines;

private:
    QByteArray pending_;
};

// A server of `service` and `topic` whose clients' lines are recorded; it answers an advise of
// an item in `texts` with its text.
class DdePartner {
public:
    explicit DdePartner(const QString& service, const QString& topic = QStringLiteral("T")) {
        const QString path = DdeSocketPath(service, topic);
        QLocalServer::removeServer(path);
        EXPECT_TRUE(server.listen(path));
        QObject::connect(&server, &QLocalServer::newConnection, [this] {
            while (QLocalSocket* s = server.nextPendingConnection()) {
                clients.push_back(s);
                QObject::connect(s, &QLocalSocket::readyRead, [this, s] {
                    pending_ += s->readAll();
                    const qsizetype before = lines.size();
                    TakeDdeLines(pending_, lines);
                    for (qsizetype i = before; i < lines.size(); ++i) Answer(*s, lines[i]);
                });
            }
        });
    }
    void SendAll(const QByteArray& bytes) {
        for (QLocalSocket* s : clients) {
            s->write(bytes);
            s->flush();
        }
    }
    void Answer(QLocalSocket& s, const QByteArray& line) {
        if (!line.startsWith("ADVISE ")) return;
        const QString item = QString::fromUtf8(line.mid(7));
        if (!texts.contains(item)) return;
        s.write(DdeLine("DATA", item, texts.value(item)));
        s.flush();
    }

    QLocalServer server;
    std::vector<QLocalSocket*> clients;
    QList<QByteArray> lines;
    QHash<QString, QString> texts;

private:
    QByteArray pending_;
};
