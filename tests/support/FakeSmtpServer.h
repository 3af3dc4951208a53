#pragma once
// A mail server for tests: it speaks just enough SMTP on the loopback interface, in a thread of
// its own, and keeps everything it received.
#include <QByteArray>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

// Speaks just enough SMTP on 127.0.0.1 in a thread of its own. It offers no STARTTLS. Silent, it accepts and
// never says a word. Like a lenient server, it takes a bare line feed for the end of a line. A
// message whose connection ends before the line that ends it is not taken (it counts as cut).
// A test may hold the reading of a message's text after some bytes, so that its client waits
// part-way through.
class FakeSmtpServer {
public:
    explicit FakeSmtpServer(bool silent = false) : silent_(silent) {
        std::promise<quint16> port;
        auto ready = port.get_future();
        thread_ = std::thread([this, &port] { Run(port); });
        Port = ready.get();
    }
    ~FakeSmtpServer() {
        stop_ = true;
        thread_.join();
    }

    QByteArray Received() const {
        std::lock_guard lock(mutex_);
        return received_;
    }
    // The message texts between DATA and the final dot.
    QList<QByteArray> Mails() const {
        std::lock_guard lock(mutex_);
        return mails_;
    }
    // The lines the client sent outside the messages: its commands.
    QList<QByteArray> Commands() const {
        std::lock_guard lock(mutex_);
        return commands_;
    }
    int Connections() const { return connections_; }
    // Connections that have ended.
    int Ended() const { return ended_; }
    // Messages whose connection ended before their end.
    int Cuts() const { return cuts_; }
    // The bytes of the message text received so far on the connection now.
    qint64 DataBytes() const { return dataBytes_; }
    // From now on the reading stops once a message's text has `bytes`, until Release.
    void HoldDataAfter(qint64 bytes) { holdAfter_ = bytes; }
    void Release() { holdAfter_ = -1; }
    int Count(const QByteArray& linePrefix) const {
        int n = 0;
        for (const QByteArray& line : Received().split('\n'))
            if (line.startsWith(linePrefix)) ++n;
        return n;
    }

    quint16 Port = 0;

private:
    void Run(std::promise<quint16>& port) {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        port.set_value(server.serverPort());
        while (!stop_) {
            if (!server.waitForNewConnection(50)) continue;
            std::unique_ptr<QTcpSocket> s(server.nextPendingConnection());
            ++connections_;
            Serve(*s);
        }
    }

    void Serve(QTcpSocket& s) {
        // A held reading holds the client: little waits on this side.
        s.setReadBufferSize(64 * 1024);
        if (!silent_) Say(s, "220 fake\r\n");
        QByteArray buffer;
        bool inData = false;
        QByteArray mail;
        dataBytes_ = 0;
        while (!stop_ && (s.state() == QAbstractSocket::ConnectedState || s.bytesAvailable() > 0)) {
            if (inData && holdAfter_ >= 0 && dataBytes_ >= holdAfter_) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            if (s.bytesAvailable() == 0 && !s.waitForReadyRead(50)) continue;
            const QByteArray bytes = s.read(16 * 1024);
            if (inData) dataBytes_ += bytes.size();
            {
                std::lock_guard lock(mutex_);
                received_ += bytes;
            }
            if (silent_) continue;
            buffer += bytes;
            qsizetype end;
            while ((end = buffer.indexOf('\n')) >= 0) {
                QByteArray line = buffer.left(end);
                buffer.remove(0, end + 1);
                if (line.endsWith('\r')) line.chop(1);
                if (inData) {
                    if (line == ".") {
                        inData = false;
                        {
                            std::lock_guard lock(mutex_);
                            mails_ << mail;
                        }
                        mail.clear();
                        Say(s, "250 queued\r\n");
                    } else {
                        mail += line + "\r\n";
                    }
                    continue;
                }
                {
                    std::lock_guard lock(mutex_);
                    commands_ << line;
                }
                const QByteArray verb = line.left(4).toUpper();
                if (verb == "EHLO")
                    Say(s, "250-fake\r\n250 AUTH LOGIN PLAIN\r\n");
                else if (verb == "DATA") {
                    inData = true;
                    Say(s, "354 go on\r\n");
                } else if (verb == "QUIT") {
                    Say(s, "221 bye\r\n");
                    s.disconnectFromHost();
                    ++ended_;
                    return;
                } else if (verb == "AUTH")
                    Say(s, "535 no\r\n");
                else
                    Say(s, "250 ok\r\n");
            }
        }
        if (inData) ++cuts_;
        ++ended_;
    }

    static void Say(QTcpSocket& s, const char* text) {
        s.write(text);
        s.waitForBytesWritten(1000);
    }

    bool silent_;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::atomic<int> ended_{0};
    std::atomic<int> cuts_{0};
    std::atomic<qint64> dataBytes_{0};
    std::atomic<qint64> holdAfter_{-1};
    std::thread thread_;
    mutable std::mutex mutex_;
    QByteArray received_;
    QList<QByteArray> mails_;
    QList<QByteArray> commands_;
};
