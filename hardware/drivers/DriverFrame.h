#pragma once
// What the device drivers share beyond the interface model: the "Device" connection key of the
// interfaces addressed by a device or board number, and the check that a record read gave every
// port the number of pins the driver made it with.
#include <QString>
#include <vector>

class IniFile;
class PropertyPage;
class TIOInterface;
class TIOPort;
class ValueReader;

// "Name" and "Device" (the address as four hexadecimal digits).
void saveDeviceSetting(const TIOInterface& in, IniFile& ini, const QString& section);
// "Device" (default "0000") into the address, copied into every port.
void loadDeviceSetting(TIOInterface& in, const IniFile& ini, const QString& section);

// The pin count of every port, in port order.
std::vector<size_t> portPinCounts(const TIOInterface& in);
// A record whose ports came back with other pin counts than `expected` is damage: a driver
// steps through its device's channels by pin index.
void expectPortPinCounts(const ValueReader& reader, const TIOInterface& in, const std::vector<size_t>& expected);

// The address row of the cards at a base address: "Basisadresse [hex]", four hexadecimal digits,
// bound to `addressText`.
void AddBaseAddressRow(PropertyPage& page, QString& addressText);

// The port's pins replaced by digital ones "<description>n" with ids "<idPrefix>n" for n = first
// to last, range 0..5 V, not editable.
void AddNumberedDigitalPins(TIOPort& port, const QString& description, const char* idPrefix, int first, int last);
