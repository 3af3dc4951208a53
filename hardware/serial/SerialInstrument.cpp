/*
 * Stores and loads an instrument's record with its COM byte last, checking the pins before that
 * byte is read, and sets up the shared port's line.
 */
#include "hardware/serial/SerialInstrument.h"

#include "core/stream/ValueStream.h"
#include "hardware/framework/DriverFrame.h"
#include "hardware/serial/ElvModules.h"

void TSerialInstrument::writeToStream(ValueWriter& writer) const {
    TSerialInterface::writeToStream(writer);
    WriteComByte(writer, *this);
}

void TSerialInstrument::readFromStream(ValueReader& reader) {
    // Counted before the inherited read, which may change the pins the instrument made.
    const std::vector<size_t> counts = portPinCounts(*this);
    TSerialInterface::readFromStream(reader);
    CheckPinsRead(reader, counts);
    ReadComByte(reader, *this);
}

void TSerialInstrument::CheckPinsRead(const ValueReader& reader, const std::vector<size_t>& countsBefore) {
    expectPortPinCounts(reader, *this, countsBefore);
}

void SetInstrumentLine(TCate& comm, int baud, int dataBits, int parity, int stopBits, bool multimeter) {
    if (comm.Port() != NoPort) comm.SetPort(NoPort);
    comm.Multimeter = multimeter;
    comm.BisteGDM = false;
    // The first setting refused skips those after it, and the caller is not told.
    try {
        comm.SetBaudRate(baud);
        comm.SetDatabits(dataBits);
        comm.SetParity(parity);
        comm.SetStopbits(stopBits);
    } catch (const ECommError&) {
    }
}
