#pragma once
// Test tools for the measuring instruments: the Metex line the scripted meters answer with,
// the scripted device program that answers with it, a wait for bytes to reach a port, and the
// meter's telegram path for a text (the collected telegram, or the class's own receive path).
#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include "hardware/serial/MeterProtocols.h"
#include "hardware/serial/SerialTestTools.h"

// The line a Metex meter answers "D" with: DC, -1.234, mV, CR (14 characters).
inline const QByteArray kMetexAnswer = QByteArrayLiteral("DC -1.234  mV\r");
inline constexpr double kMetexValue = -0.001234;

// Waits up to 2 s until `count` bytes wait at `comm`.
inline void WaitForQueue(TCustomComm& comm, int count) {
    QElapsedTimer timer;
    timer.start();
    while (comm.CommInQueue() < count && timer.elapsed() < 2000) QThread::msleep(1);
    ASSERT_GE(comm.CommInQueue(), count);
}

// `text` as the meter's decoder receives it: through the own receive path of the meters that
// assemble their telegrams themselves, as the collected telegram otherwise.
inline void FeedTelegram(TSerialMultimeter& meter, const QByteArray& text) {
    if (auto* gdm = dynamic_cast<TGDM70x*>(&meter)) {
        gdm->takeBytes(text);
    } else if (auto* vc = dynamic_cast<TVC6x5*>(&meter)) {
        vc->takeBytes(text);
    } else {
        meter.telegram = text;
        meter.decodeTelegram();
    }
}

// The scripted device program on COM `com` of `folder`, answering each "D" with the Metex line.
class ScriptedMetex {
public:
    ScriptedMetex(const ComMapFolder& folder, int com) {
        const QString log = folder.Folder() + QStringLiteral("/com%1.log").arg(com);
        device_.start(QStringLiteral(ZEN_FAKE_SERIAL_DEVICE),
                      {QStringLiteral("--folder"), folder.Folder(), QStringLiteral("--com"), QString::number(com),
                       QStringLiteral("--log"), log, QStringLiteral("--answer"),
                       QStringLiteral("44=") + QString::fromLatin1(kMetexAnswer.toHex())});
        EXPECT_TRUE(device_.waitForStarted());
        QElapsedTimer timer;
        timer.start();
        while (!QFile::exists(log) && timer.elapsed() < 5000) QThread::msleep(5);
        EXPECT_TRUE(QFile::exists(log));
    }
    ~ScriptedMetex() {
        device_.terminate();
        device_.waitForFinished(5000);
    }

private:
    QProcess device_;
};
