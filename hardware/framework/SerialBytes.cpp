/*
 * Moves bytes between a simulation step and a serial device's queues, so that a missing port, an
 * empty queue or a write error ends in an ordinary return.
 */
#include "hardware/framework/SerialBytes.h"

#include <algorithm>

#include "hardware/framework/Comm.h"

void SendToComm(TCustomComm* comm, const QByteArray& bytes) {
    if (!comm || bytes.isEmpty()) return;
    try {
        comm->CommWrite(bytes.constData(), int(bytes.size()));
    } catch (const ECommError&) {
    }
}

int ReadCommByte(TCustomComm* comm) {
    if (!comm || comm->CommInQueue() <= 0) return -1;
    char byte = 0;
    // Going through uint8_t keeps a received 0xFF at 255, distinct from the -1 for no byte.
    return comm->CommRead(&byte, 1) == 1 ? int(uint8_t(byte)) : -1;
}

QByteArray ReadCommBytes(TCustomComm* comm, int limit) {
    if (!comm || limit <= 0) return {};
    const int waiting = std::min(comm->CommInQueue(), limit);
    if (waiting <= 0) return {};
    QByteArray bytes(waiting, '\0');
    const int n = comm->CommRead(bytes.data(), waiting);
    bytes.resize(std::max(n, 0));
    return bytes;
}
