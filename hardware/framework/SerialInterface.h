#pragma once
// The base of every hardware interface that talks to a device over a COM port. Interfaces on
// the same COM number share one serial port object from a table of 32 entries, so the line
// settings belong to the number, not to the interface; the base opens the shared port at the
// start, closes it at the stop (for every interface on that number), offers the COM row of the
// configuration and stores the number in the settings files.
#include <array>
#include <memory>

#include "hardware/framework/Comm.h"
#include "hardware/framework/IoPorts.h"

inline constexpr int kSerialPortTableSize = 32;

// Entry n is the port object of COM n (0: none, never opened). Entries are shared: a port
// bound to an entry keeps it alive when the table lets it go.
extern std::array<std::shared_ptr<TCate>, kSerialPortTableSize> SerialPortTable;
// Empties the table (at program start and close).
void ClearSerialPortTable();

// The line settings of the configuration being edited; one configuration runs at a time.
extern int KonfigBaudIndex;
extern int KonfigParityIndex;
extern int KonfigDataBitsIndex;
extern int KonfigStopBitsIndex;
// Choices of the line-setting rows; item index = the port's property index.
const QStringList& BaudRateList();
const QStringList& ParityList();
const QStringList& DataBitsList();
const QStringList& StopBitsList();

class TSerialPort : public TIOPort {
public:
    const char* ClassName() const override { return "TSerialPort"; }
    // A port that sends to its device (an output port) has nothing to do while the device
    // takes no bytes; a port that reads goes on reading what the device sends.
    bool DeviceStalled() const override { return !isInputPort && portComm && portComm->TransmitStalled(); }
    // The port object of the interface's COM number.
    std::shared_ptr<TCate> portComm;
};

class TSerialDOutPort : public TSerialPort {
public:
    TSerialDOutPort();
    const char* ClassName() const override { return "TSerialDOutPort"; }
};

class TSerialDInPort : public TSerialPort {
public:
    TSerialDInPort();
    const char* ClassName() const override { return "TSerialDInPort"; }
};

class TSerialInterface : public TIOInterface {
public:
    TSerialInterface();
    const char* ClassName() const override { return "TSerialInterface"; }

    void resetPins() override;
    void applyKonfig() override;
    void getKonfigData() override;
    void SimStart() override;
    void SimStop() override;
    void buildInfoLines() override;
    // Binds every port (and the interface) to the entry of the COM number.
    void applyAddress() override;
    void saveSettings(IniFile& ini, const QString& section) const override;
    void loadSettings(const IniFile& ini, const QString& section) override;
    // The COM numbers of the configuration's choice list.
    int HighestComNumber() const override { return 30; }

    // The table entry of the COM number, made (and given this class's line settings) when
    // missing.
    std::shared_ptr<TCate> SharedComm();
    // Closes the shared port; a device interface also sets its line parameters here, which is
    // how a new entry gets them.
    virtual void closePort();
    // Switches to COM n (0..31; anything else is ignored): the line settings go with the
    // interface to the new entry, the old entry leaves the table.
    void SelectComPort(int n);

    uint16_t comNumber = 0;
    QStringList comList;
    int comChoice = 0;

protected:
    // The entry the ports are bound to.
    const std::shared_ptr<TCate>& BoundComm() const { return bound_; }

private:
    std::shared_ptr<TCate> bound_;
};

// The line of the serial boxes that speak plain bytes: the baud rate of `baudIndex` (an index of
// BaudRateList), 8 data bits, no parity, one stop bit, and neither line-powering mode of the
// meters. Applied at once when the port is open (a device that refuses it throws ECommError).
void SetPlainByteLine(TCate& comm, int baudIndex);

// The record of the serial boxes that keep their COM number as one untagged byte after the
// interface record. Reading checks that every port came back with the pins the box made it
// with, then switches to the COM number read.
void WriteRecordWithRawCom(const TSerialInterface& in, ValueWriter& writer);
void ReadRecordWithRawCom(TSerialInterface& in, ValueReader& reader);
