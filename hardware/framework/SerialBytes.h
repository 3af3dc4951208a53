#pragma once
// Byte exchange of the serial device interfaces inside a simulation step: a read never waits
// for a device; a write waits for room at most its time-out, and after a time-out not again
// until the device takes bytes; a failing line stops neither the step nor the run.
#include <QByteArray>
#include <QByteArrayView>

class TCustomComm;

// Writes `bytes` (nothing when there is no port or it is closed); a write error leaves the step
// going as a time-out does.
void SendToComm(TCustomComm* comm, const QByteArray& bytes);
// The next byte of the receive queue, or -1 when none waits (or the port is closed).
int ReadCommByte(TCustomComm* comm);
// What the receive queue holds now, at most `limit` bytes. A device that keeps sending cannot
// keep a step reading: what arrives meanwhile waits for the next step.
QByteArray ReadCommBytes(TCustomComm* comm, int limit);

// A receive text keeps only its newest `limit` bytes: after noise the next whole line or
// telegram is still there, and the text never grows beyond its bound.
inline void KeepNewest(QByteArray& text, qsizetype limit) {
    if (limit >= 0 && text.size() > limit) text.remove(0, text.size() - limit);
}
inline void AppendKeepingNewest(QByteArray& text, QByteArrayView bytes, qsizetype limit) {
    text.append(bytes);
    KeepNewest(text, limit);
}
inline void AppendKeepingNewest(QByteArray& text, char byte, qsizetype limit) {
    AppendKeepingNewest(text, QByteArrayView(&byte, 1), limit);
}
