#pragma once
// One register of a PCI card of the Wasco family, read or written through the maker's library:
// the user picks the board the library reports, a function (read or write of a byte, word or
// double word) and the register by name; the register's bits are the pins, and the register is
// transferred on each falling edge of the clock pin "|CLK", which is always the last pin.
//
// Making an interface or reading its record loads nothing: the library is loaded at the first
// configuration or start, which the user confirms first for a project.
#include <QString>
#include <QStringList>
#include <cstdint>

#include "hardware/framework/IoPorts.h"

// The register list: name and register offset of each index; an index beyond the list gives
// offset 0 and no name.
int WascoRegisterCount();
QString WascoRegisterName(int index);
uint16_t WascoRegisterOffset(int index);

class TWascoFunctionPort : public TIOPort {
public:
    TWascoFunctionPort();
    const char* ClassName() const override { return "TWascoFunctionPort"; }
    // On a falling clock edge the register is read into the data pins or written from them.
    void MachEsJetzt() override;
    // The first step sees an edge exactly when the clock is low now.
    void SimStart() override;
    // Clears the pins and makes those of `function` (0..5): data pins, then "|CLK".
    void SetFunction(int function);
    int function() const { return function_; }
    int registerIndex = 15;  // "OPTO_IN_A"

private:
    bool clockHigh() const;
    int dataPinCount() const { return int(pins.size()) - 1; }
    int function_ = 0;
    bool lastClock_ = false;
};

class TWasco : public TIOInterface {
public:
    TWasco();
    const char* ClassName() const override { return "TWasco"; }
    QString Praefix() const override { return QStringLiteral("WSCO-"); }
    QString BiboName() const override { return QStringLiteral("WASCO\rPCI PORT"); }
    QString Beschriftung() const override { return QStringLiteral("WASCO PCI PORT"); }
    bool driverMissing() const override;
    QString driverMissingText() const override;
    void DescribeActiveContent(ActiveContent& out) const override;
    // Loads the library when needed; false after the driver-missing message titled "Wasco".
    bool CheckDriver();
    // The board, function and register rows, then the dialog; opens also without the library
    // (the board list then holds only "Kein").
    int showKonfig() override;
    void applyKonfig() override;
    void SimStart() override;
    void writeToStream(ValueWriter& writer) const override;
    void readFromStream(ValueReader& reader) override;
    TWascoFunctionPort& port() const { return *port_; }

private:
    TWascoFunctionPort* port_ = nullptr;
    int functionEdit_ = 0;
    int registerEdit_ = 15;
};

// Tests: the program-wide table of opened boards emptied, as after a new program start.
void ForgetWascoBoardsForTests();
