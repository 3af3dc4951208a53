#pragma once
// What the instruments and small interfaces on a COM port share: their record (the interface's,
// then the COM number as one byte without a tag) and the test whether their line is open.
#include "hardware/framework/SerialInterface.h"

class TSerialInstrument : public TSerialInterface {
public:
    const char* ClassName() const override { return "TSerialInstrument"; }
    void writeToStream(ValueWriter& writer) const override;
    // A record whose ports come back with other pin counts than the instrument made is damage
    // (the steps reach the pins by index), and so is a COM number beyond the port table.
    void readFromStream(ValueReader& reader) override;

protected:
    // Whether the pins read fit the instrument; by default every port keeps its pin count.
    virtual void CheckPinsRead(const ValueReader& reader, const std::vector<size_t>& countsBefore);
    bool LineOpen() const { return BoundComm() && BoundComm()->IsOpen(); }
};

// Baud-rate, data-bit, parity and stop-bit indices of the serial port.
namespace line {
inline constexpr int k1200 = 3, k2400 = 4, k4800 = 5, k9600 = 6, k19200 = 8, k115200 = 12;
inline constexpr int kSevenBits = 3, kEightBits = 4;
inline constexpr int kNoParity = 0, kEvenParity = 2;
inline constexpr int kOneStop = 0, kTwoStops = 2;
}  // namespace line

// Closes the shared port and gives it the line: baud rate, data bits, parity and stop bits (indices
// of the serial port), neither line-powering mode of the meters unless `multimeter`.
void SetInstrumentLine(TCate& comm, int baud, int dataBits, int parity, int stopBits,
                       bool multimeter = false);
