// The scripted fake device the whole-program runs use: it maps its COM number, logs what it
// receives, answers and streams, and ends cleanly on SIGTERM.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <functional>

#include "hardware/serial/SerialTestTools.h"

namespace {

// The slave side opened raw, as the program would; -1 when it cannot be opened.
int OpenRaw(const QString& path) {
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    termios t{};
    ::tcgetattr(fd, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(fd, TCSANOW, &t);
    return fd;
}

// What arrives at `fd` until `done` holds for it, at most `ms`; with a `done` that never holds,
// for `ms`.
QByteArray ReadUntil(int fd, int ms, const std::function<bool(const QByteArray&)>& done) {
    QByteArray out;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms && !done(out)) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 10) > 0 && (p.revents & POLLIN)) {
            char buf[256];
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n > 0) out.append(buf, int(n));
        }
    }
    return out;
}

}  // namespace

TEST(FakeSerialDevice, MapsItsComNumberAnswersStreamsAndLogs) {
    ComMapFolder folder;
    const QString log = folder.Folder() + QStringLiteral("/com7.log");
    QProcess device;
    device.start(QStringLiteral(ZEN_FAKE_SERIAL_DEVICE),
                 {QStringLiteral("--folder"), folder.Folder(), QStringLiteral("--com"), QStringLiteral("7"),
                  QStringLiteral("--log"), log, QStringLiteral("--answer"), QStringLiteral("3f0d=4f4b"),
                  QStringLiteral("--stream"), QStringLiteral("5a@40")});
    ASSERT_TRUE(device.waitForStarted());
    QElapsedTimer timer;
    timer.start();
    while (!QFile::exists(log) && timer.elapsed() < 20000) QThread::msleep(10);
    ASSERT_TRUE(QFile::exists(log));

    const QString path = ComDevicePath(7);
    EXPECT_TRUE(path.startsWith(QStringLiteral("/dev/pts/"))) << path.toStdString();
    const int fd = OpenRaw(path);
    ASSERT_GE(fd, 0);
    // The question in two pieces: the answer comes once it is whole, amid the stream.
    // What was streamed before the terminal was opened here is not counted.
    ReadUntil(fd, 50, [](const QByteArray&) { return false; });
    QElapsedTimer reading;
    reading.start();
    ASSERT_EQ(::write(fd, "?", 1), 1);
    QByteArray got = ReadUntil(fd, 100, [](const QByteArray&) { return false; });
    EXPECT_FALSE(got.contains("OK"));
    ASSERT_EQ(::write(fd, "\r", 1), 1);
    got += ReadUntil(fd, 20000, [&got](const QByteArray& more) {
        const QByteArray all = got + more;
        return all.contains("OK") && all.count('Z') >= 4;
    });
    EXPECT_EQ(got.count("OK"), 1);
    // One every 40 ms, and not more often.
    const qsizetype streamed = got.count('Z');
    EXPECT_GE(streamed, 4);
    EXPECT_LE(streamed, reading.elapsed() / 40 + 2) << reading.elapsed() << " ms";
    ::close(fd);

    device.terminate();
    ASSERT_TRUE(device.waitForFinished(20000));
    EXPECT_EQ(device.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(device.exitCode(), 0);
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("3f\n0d\n"));
}

TEST(FakeSerialDevice, RefusesScriptsItCannotRead) {
    ComMapFolder folder;
    for (const QStringList& args : {QStringList{QStringLiteral("--com"), QStringLiteral("5")},
                                    QStringList{QStringLiteral("--folder"), folder.Folder(), QStringLiteral("--com"),
                                                QStringLiteral("5"), QStringLiteral("--log"), QStringLiteral("x"),
                                                QStringLiteral("--answer"), QStringLiteral("3=4f")},
                                    QStringList{QStringLiteral("--folder"), folder.Folder(), QStringLiteral("--com"),
                                                QStringLiteral("5"), QStringLiteral("--log"), QStringLiteral("x"),
                                                QStringLiteral("--stream"), QStringLiteral("5a@0")}}) {
        SCOPED_TRACE(args.join(u' ').toStdString());
        QProcess device;
        device.start(QStringLiteral(ZEN_FAKE_SERIAL_DEVICE), args);
        ASSERT_TRUE(device.waitForFinished(20000));
        EXPECT_EQ(device.exitCode(), 2);
    }
    EXPECT_FALSE(QFile::exists(folder.Folder() + QStringLiteral("/Settings/SerialPorts.ini")));
}
