#pragma once
// Test tools for the measuring instruments: the Metex line the scripted meters answer with,
// a wait for bytes to reach a port, and the meter's telegram path for a text (the character
// event and collect delay, or the class's own receive path).
#include <QByteArray>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

#include "hardware/serial/MeterProtocols.h"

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
