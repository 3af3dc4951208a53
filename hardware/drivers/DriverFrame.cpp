/*
 * Holds small helpers the device drivers share: storing and loading the address, checking pin
 * counts after a record was read, and building the address row and numbered pins.
 */
#include "hardware/drivers/DriverFrame.h"

#include "core/services/Conversions.h"
#include "core/services/Language.h"
#include "core/services/props/PropertyPage.h"
#include "core/stream/ValueStream.h"
#include "hardware/framework/IoPorts.h"
#include "platform/IniFile.h"

void saveDeviceSetting(const TIOInterface& in, IniFile& ini, const QString& section) {
    ini.WriteString(section, QStringLiteral("Name"), in.name);
    // The number is stored as hexadecimal text, 768 as "0300", and loadDeviceSetting must read it
    // the same way.
    ini.WriteString(section, QStringLiteral("Device"), Hex4(in.address));
}

void loadDeviceSetting(TIOInterface& in, const IniFile& ini, const QString& section) {
    in.address = hexToWord(ini.ReadString(section, QStringLiteral("Device"), QStringLiteral("0000")));
    // The ports work with copies of the address, so they need it handed on after each load.
    in.applyAddress();
}

std::vector<size_t> portPinCounts(const TIOInterface& in) {
    std::vector<size_t> counts;
    for (const auto& port : in.ports) counts.push_back(port->pins.size());
    return counts;
}

void expectPortPinCounts(const ValueReader& reader, const TIOInterface& in, const std::vector<size_t>& expected) {
    const std::vector<size_t> found = portPinCounts(in);
    // Only ports present in both lists are compared; a different number of ports is not reported
    // here. The port index in the message counts from 0.
    for (size_t i = 0; i < found.size() && i < expected.size(); ++i)
        if (found[i] != expected[i])
            reader.Fail(QStringLiteral("%1: port %2 has %3 pins instead of %4")
                            .arg(QString::fromLatin1(in.ClassName()))
                            .arg(i)
                            .arg(found[i])
                            .arg(expected[i]));
}

void AddBaseAddressRow(PropertyPage& page, QString& addressText) {
    page.AddEdit(Translate(QStringLiteral("Basisadresse")) + QStringLiteral(" [hex]"), addressText, 4, 50);
}

void AddNumberedDigitalPins(TIOPort& port, const QString& description, const char* idPrefix, int first, int last) {
    // Clearing first makes a repeated call replace the pins instead of adding to them. Both ends
    // count, so 1 to 12 gives twelve pins, the first at bit 0.
    port.clearPins();
    for (int n = first; n <= last; ++n)
        port.addPin(description + QString::number(n), QString::fromLatin1(idPrefix) + QString::number(n), 0.0L, 5.0L,
                    false);
}
