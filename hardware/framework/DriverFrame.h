#pragma once
// What the device drivers share beyond the interface model: the "Device" connection key of the
// interfaces addressed by a device or board number, and the check that a record read gave every
// port the number of pins the driver made it with, and the decimal numbers typed into a
// configuration.
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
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

// A whole decimal number typed into a configuration row of `in`. A text that is no number is
// reported, titled with the interface's name, and answers false: the caller then cancels the
// configuration, so that nothing of it is taken.
bool ReadDecimalRow(const TIOInterface& in, const QString& text, int32_t& out);

// The pacing of a device's refresh by the tick count: true when more than `periodMs` passed
// since `stamp`, which then moves to now. A tick count below the stamp (it ran over) first
// moves the stamp back to it.
bool RefreshDue(uint32_t& stamp, uint32_t periodMs);

// The configuration of an interface whose device control is missing: the driver-missing
// message in place of the dialog, ended as cancelled.
int RefuseKonfig(TIOInterface& in);
// The interface's dialog, then its rows that take decimal numbers: one that is no number is
// reported and the whole configuration is cancelled.
int ShowKonfigWithDecimals(TIOInterface& in, std::initializer_list<const QString*> decimals);

// The direction rows of a card whose lines are grouped like an 8255's: the caption "Richtung"
// and the rows "Port A", "Port B", "Port CL", "Port CH" over `items`, bound to `choices`
// (0 input, 1 output); a change of any row calls `changed`.
void AddPortDirectionRows(PropertyPage& page, std::array<int, 4>& choices, const QStringList& items,
                          const std::function<void()>& changed);
// What those rows show while the dialog is open: `apply`(group, input) for each row there is.
void ReadPortDirectionRows(const PropertyPage& page, const std::function<void(size_t group, bool input)>& apply);
