#pragma once
// Test tools for the measuring instruments: the Metex line the scripted meters answer with,
// the scripted device program that answers with it or streams a telegram, a wait for bytes to
// reach a port, the meter's telegram path for a text (the collected telegram, or the class's
// own receive path), and the reading of an outside decoder program.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include "hardware/serial/MeterProtocols.h"
#include "hardware/serial/SegmentMeters.h"
#include "hardware/serial/SerialTestTools.h"

// The line a Metex meter answers "D" with: DC, -1.234, mV, CR (14 characters).
inline const QByteArray kMetexAnswer = QByteArrayLiteral("DC -1.234  mV\r");
inline constexpr double kMetexValue = -0.001234;

// COM 5 mapped to a pseudo-terminal, the meters' timers on a fake clock.
struct MeterOnPtyTest : ::testing::Test {
    ComMapFolder folder;
    PtyPair pty;
    FakeClock clock;
    ManualMeterTimers timers{clock};
    void SetUp() override { folder.Map(5, pty.SlavePath()); }
};

// Waits until `count` bytes wait at `comm`, at most 20 s.
inline void WaitForQueue(TCustomComm& comm, int count) {
    QElapsedTimer timer;
    timer.start();
    while (comm.CommInQueue() < count && timer.elapsed() < 20000) QThread::msleep(1);
    ASSERT_GE(comm.CommInQueue(), count);
}

// `text` as the meter's decoder receives it: through the own receive path of the meters that
// assemble their telegrams themselves, as the collected telegram otherwise.
inline void FeedTelegram(TSerialMultimeter& meter, const QByteArray& text) {
    if (auto* gdm = dynamic_cast<TGDM70x*>(&meter)) {
        gdm->takeBytes(text);
    } else if (auto* vc = dynamic_cast<TVC6x5*>(&meter)) {
        vc->takeBytes(text);
    } else if (auto* hc = dynamic_cast<THC608*>(&meter)) {
        hc->takeBytes(text);
    } else if (auto* dt = dynamic_cast<TDT_4000ZC*>(&meter)) {
        dt->takeBytes(text);
    } else {
        meter.telegram = text;
        meter.decodeTelegram();
    }
}

// The scripted device program on COM `com` of `folder` with the options `script` ("--answer",
// "--stream"), running while the object lives.
class ScriptedSerialDevice {
public:
    ScriptedSerialDevice(const ComMapFolder& folder, int com, const QStringList& script) {
        const QString log = folder.Folder() + QStringLiteral("/com%1.log").arg(com);
        device_.start(QStringLiteral(ZEN_FAKE_SERIAL_DEVICE),
                      QStringList{QStringLiteral("--folder"), folder.Folder(), QStringLiteral("--com"),
                                  QString::number(com), QStringLiteral("--log"), log} +
                          script);
        EXPECT_TRUE(device_.waitForStarted());
        QElapsedTimer timer;
        timer.start();
        while (!QFile::exists(log) && timer.elapsed() < 20000) QThread::msleep(5);
        EXPECT_TRUE(QFile::exists(log));
    }
    ~ScriptedSerialDevice() {
        device_.terminate();
        device_.waitForFinished(20000);
    }

private:
    QProcess device_;
};

// The scripted device answering each "D" with the Metex line.
class ScriptedMetex : public ScriptedSerialDevice {
public:
    ScriptedMetex(const ComMapFolder& folder, int com)
        : ScriptedSerialDevice(folder, com,
                               {QStringLiteral("--answer"),
                                QStringLiteral("44=") + QString::fromLatin1(kMetexAnswer.toHex())}) {}
};

// The scripted device sending `telegram` every `ms` milliseconds unasked.
class ScriptedStream : public ScriptedSerialDevice {
public:
    ScriptedStream(const ComMapFolder& folder, int com, const QByteArray& telegram, int ms)
        : ScriptedSerialDevice(folder, com,
                               {QStringLiteral("--stream"),
                                QString::fromLatin1(telegram.toHex()) + '@' + QString::number(ms)}) {}
};

// The first reading an outside decoder program (`driver` as its device option, e.g.
// "metex-m3640d") takes from the serial device at `path`, a pseudo-terminal made to look like a
// serial port for it. The caller skips the test when the program is not installed.
inline ::testing::AssertionResult OutsideDecoderReading(const QString& program, const QString& driver,
                                                        const QString& path, double& value) {
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(ZEN_PTY_AS_SERIAL_PORT));
    run.setProcessEnvironment(env);
    run.start(program,
              {QStringLiteral("-d"), driver + QStringLiteral(":conn=") + path, QStringLiteral("--samples"),
               QStringLiteral("1"), QStringLiteral("-O"), QStringLiteral("csv")});
    if (!run.waitForFinished(30000)) return ::testing::AssertionFailure() << "the decoder did not finish";
    const QString output = QString::fromLocal8Bit(run.readAllStandardOutput());
    if (run.exitCode() != 0)
        return ::testing::AssertionFailure()
               << output.toStdString() << run.readAllStandardError().toStdString();
    // Comment lines begin with ";", then a line of units, then the readings.
    for (const QString& line : output.split(u'\n', Qt::SkipEmptyParts)) {
        bool ok = false;
        const double v = line.trimmed().toDouble(&ok);
        if (ok) {
            value = v;
            return ::testing::AssertionSuccess();
        }
    }
    return ::testing::AssertionFailure() << "no reading in: " << output.toStdString();
}
