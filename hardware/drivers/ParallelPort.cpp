/*
 * Carries component pin levels to and from a PC printer port in two ways. The LPT interface works
 * on the registers at a base address: in a step its output port writes the data and control
 * registers, and its input port turns the status register into five pin levels. The relay card
 * holds an LPT number from 0 to 3 in its address instead of a base, and hands its eight-bit
 * pattern to the printer device when it changes. In both, the configuration dialog edits a
 * separate value that becomes the address only in applyKonfig. The steps find their lines by pin
 * index, so the order in which the constructors add pins is binding, and records are checked for
 * the pin count after reading.
 */
#include "hardware/drivers/ParallelPort.h"

#include "core/services/Conversions.h"
#include "core/services/Language.h"
#include "core/services/props/PropertyPage.h"
#include "core/stream/ValueStream.h"
#include "hardware/framework/DriverFrame.h"
#include "hardware/framework/PinEdit.h"
#include "platform/IniFile.h"
#include "platform/PortAccess.h"
#include "platform/PrinterPort.h"

namespace {

// Eight data lines at index 0 to 7, then AUTOFEED, INIT and SELECT IN at 8, 9 and 10.
constexpr int kLptOutputPins = 11;
constexpr int kLptInputPins = 5;
// Port I/O only from this base address on.
constexpr uint16_t kLowestLptBase = 255;

// A port whose record came back with another number of pins would be stepped by pin index past
// its end.
void ExpectLptPins(const ValueReader& reader, const TIOPort& port, int expected) {
    if (int(port.pins.size()) != expected)
        reader.Fail(QStringLiteral("%1: %2 pins instead of %3")
                        .arg(QString::fromLatin1(port.ClassName()))
                        .arg(port.pins.size())
                        .arg(expected));
}

QString LptLine(const QString& name, int number) {
    return name + QStringLiteral(": LPT ") + QString::number(number);
}

QString NoPortLine(const QString& name) {
    return name + QStringLiteral(": keine");
}

}  // namespace

void AddLptAddressRows(PropertyPage& page, QString& addressText) {
    page.AddCaption(QStringLiteral("LPT1=0378 LPT2=0278 LPT3=03BC"));
    page.AddEdit(Translate(QStringLiteral("Adresse")) + QStringLiteral(" [LPT]"), addressText, 4, 50);
}

// ---------------------------------------------------------------- TLPTInterface

TLPTInterfaceDOutPort::TLPTInterfaceDOutPort() {
    clearPins();
    // The index in the pin list equals the data bit, while the connector counts from 2: bit 0 is
    // pin 2, bit 7 is pin 9.
    for (int bit = 0; bit < 8; ++bit)
        addPin(QStringLiteral("Pin %1  - DATA %2").arg(bit + 2).arg(bit), QStringLiteral("D%1").arg(bit), 0.0L, 5.0L,
               false);
    // These three must stay in this order behind the data lines, because MachEsJetzt addresses
    // them as pins 8, 9 and 10.
    addPin(QStringLiteral("Pin 14 - AUTOFEED"), QStringLiteral("AF"), 0.0L, 5.0L, false);
    addPin(QStringLiteral("Pin 16 - INIT"), QStringLiteral("IT"), 0.0L, 5.0L, false);
    addPin(QStringLiteral("Pin 17 - SELECT IN"), QStringLiteral("SLI"), 0.0L, 5.0L, false);
    setInputFlag(false);
}

void TLPTInterfaceDOutPort::MachEsJetzt() {
    // The pin count is tested as well as the address, since the fixed indices up to 10 below would
    // otherwise run past a shorter list.
    if (address < kLowestLptBase || pins.size() < size_t(kLptOutputPins)) return;
    PortWriteByte(LptDataRegister(address), uint8_t(pinsToWord16() & 0xFF));
    // Clears the low four bits and rebuilds them from the pins. With AUTOFEED and INIT high and
    // SELECT IN low they become 0x04 + 0x08 = 0x0C; with all three low, 0x02 + 0x08 = 0x0A.
    uint8_t control = PortReadByte(LptControlRegister(address)) & 0xF0;
    // The port's line drivers invert AUTOFEED and SELECT IN: a high input gives a high level at
    // the connector on every line. Strobe (bit 0) stays low.
    if (!isPinHigh(*pins[8])) control |= 0x02;
    // INIT is not inverted, so its bit is set for a high pin, unlike its two neighbours.
    if (isPinHigh(*pins[9])) control |= 0x04;
    if (!isPinHigh(*pins[10])) control |= 0x08;
    PortWriteByte(LptControlRegister(address), control);
}

void TLPTInterfaceDOutPort::readFromStream(ValueReader& reader) {
    TDOutPort::readFromStream(reader);
    // Must come before the count check: a record with the strobe pin has twelve pins and matches
    // the expected eleven only once that pin is gone. Removing it also moves later pins back to
    // the indices the step uses.
    std::erase_if(pins, [](const std::unique_ptr<TPin>& pin) { return pin->id == QLatin1String("STR"); });
    ExpectLptPins(reader, *this, kLptOutputPins);
}

TLPTInterfaceDInPort::TLPTInterfaceDInPort() {
    // Pins 0 to 3 follow status bits 3 to 6 and BUSY comes last, for bit 7; the step relies on
    // this order.
    clearPins();
    addPin(QStringLiteral("Pin 15 - ERROR"), QStringLiteral("ERR"), 0.0L, 5.0L, false);
    addPin(QStringLiteral("Pin 13 - SELECT"), QStringLiteral("SLT"), 0.0L, 5.0L, false);
    addPin(QStringLiteral("Pin 12 - PE"), QStringLiteral("PE"), 0.0L, 5.0L, false);
    addPin(QStringLiteral("Pin 10 - ACK"), QStringLiteral("ACK"), 0.0L, 5.0L, false);
    addPin(QStringLiteral("Pin 11 - BUSY"), QStringLiteral("BSY"), 0.0L, 5.0L, false);
    setInputFlag(true);
}

void TLPTInterfaceDInPort::MachEsJetzt() {
    if (address < kLowestLptBase || pins.size() < size_t(kLptInputPins)) return;
    const uint8_t status = PortReadByte(LptStatusRegister(address));
    // The mask runs through 0x08, 0x10, 0x20 and 0x40. A status of 0x48 gives ERROR and ACK high,
    // SELECT and PE low, and BUSY high because bit 7 is clear.
    for (int k = 0; k < 4; ++k) pins[size_t(k)]->setPinLogic(status & (0x08 << k));
    // The port inverts BUSY.
    pins[4]->setPinLogic(!(status & 0x80));
}

void TLPTInterfaceDInPort::readFromStream(ValueReader& reader) {
    TDInPort::readFromStream(reader);
    ExpectLptPins(reader, *this, kLptInputPins);
}

TLPTInterface::TLPTInterface() {
    name = tr3("LPT-Port", "LPT port", "Port LPT");
    addPort(std::make_unique<TLPTInterfaceDOutPort>());
    addPort(std::make_unique<TLPTInterfaceDInPort>());
    rebuildPinList();
    address = 0;
    applyAddress();
    helpContext = 18750;
}

QString TLPTInterface::BiboName() const {
    return tr3("LPT-Port", "LPT port", "Port LPT");
}

QString TLPTInterface::Beschriftung() const {
    return BiboName();
}

int RequestLptPortAccess(uint16_t base) {
    // The status register lies between the two bounds given here, at base + 1.
    return NT40().setPortAccess(LptDataRegister(base), LptControlRegister(base), true);
}

int TLPTInterface::requestPortAccess() {
    return RequestLptPortAccess(address);
}

void TLPTInterface::getKonfigData() {
    TIOInterface::getKonfigData();
    if (konfigDialog) AddLptAddressRows(*konfigDialog, addressText);
}

void TLPTInterface::applyKonfig() {
    TIOInterface::applyKonfig();
    // The text is read as hexadecimal, so "0378" becomes 0x378, the value buildInfoLines compares
    // with.
    address = hexToWord(addressText);
    applyAddress();
}

void TLPTInterface::buildInfoLines() {
    infoLines.clear();
    if (address == 0x378)
        infoLines.append(LptLine(name, 1));
    else if (address == 0x278)
        infoLines.append(LptLine(name, 2));
    else if (address < kLowestLptBase)
        infoLines.append(NoPortLine(name));
}

// ---------------------------------------------------------------- TRelaiskarte

TRelaiskarteOutPort::TRelaiskarteOutPort() {
    name = tr3("Relais der Relaiskarte", "Relay outputs", "Sorties relais");
    clearPins();
    const QString at = tr3("Relais an D", "Relay at D", "Relais en D");
    for (int i = 0; i < 8; ++i) addPin(at + QString::number(i), QStringLiteral("RL%1").arg(i + 1), 0.0L, 5.0L, false);
    setInputFlag(false);
}

void TRelaiskarteOutPort::MachEsJetzt() {
    // Here the address is an LPT number, and 0 means no port. Leaving before lastByte is touched
    // keeps a pattern from counting as written while no port is chosen.
    if (address == 0) return;
    const int32_t pattern = pinsToWord16() & 0xFF;
    // A pattern lies between 0 and 255, so the -1 set by resetPins never matches and the next step
    // writes even when all relays are off.
    if (pattern == lastByte) return;
    // A printer port that cannot take the byte loses it: the pattern counts as written and
    // goes out again only once it changes.
    lastByte = pattern;
    WriteLptByte(address, uint8_t(pattern));
    if (ProcessHardwareEvents) ProcessHardwareEvents();
}

void TRelaiskarteOutPort::resetPins() {
    lastByte = -1;
    TDOutPort::resetPins();
}

TRelaiskarte::TRelaiskarte() {
    name = tr3("LPT-Relaiskarte", "Relay card (LPT)", "Carte relais (LPT)");
    addPort(std::make_unique<TRelaiskarteOutPort>());
    rebuildPinList();
    componentInputCount = 8;
    address = 0;
    applyAddress();
    helpContext = 37000;
}

QString TRelaiskarte::BiboName() const {
    return tr3("Relaiskarte\ran LPT", "Relay card\r(parallel)", "Carte relais\r(parallèle)");
}

QString TRelaiskarte::Beschriftung() const {
    return tr3("Relaiskarte an LPT", "Relay card (LPT)", "Carte relais (LPT)");
}

void TRelaiskarte::getKonfigData() {
    addressValue = address;
    SetPinEditorPorts(*this);
    // Filled at the first call and kept afterwards. The entry's index is the LPT number itself, so
    // applyKonfig can take the combo's value without conversion.
    if (lptItems_.isEmpty())
        lptItems_ = {Translate(QStringLiteral("Kein")), QStringLiteral("LPT 1"), QStringLiteral("LPT 2"),
                     QStringLiteral("LPT 3")};
    if (konfigDialog) konfigDialog->AddCombo(QStringLiteral("LPT"), addressValue, lptItems_, 130);
}

void TRelaiskarte::applyKonfig() {
    // A combo left without a choice keeps the port.
    if (addressValue >= 0 && addressValue <= kHighestLpt) address = uint16_t(addressValue);
    TIOInterface::applyKonfig();
    applyAddress();
}

void TRelaiskarte::readFromStream(ValueReader& reader) {
    TIOInterface::readFromStream(reader);
    expectPortPinCounts(reader, *this, {8});
}

void TRelaiskarte::resetPins() {
    // The state is noted first because the start and stop below change it. A running card is
    // stopped, started again and left running; an idle one is started only for the reset and then
    // stopped.
    const bool wasRunning = running;
    if (wasRunning) SimStop();
    SimStart();
    for (const auto& port : ports) port->resetPins();
    if (!wasRunning) SimStop();
}

void TRelaiskarte::buildInfoLines() {
    infoLines.clear();
    if (address == 0)
        infoLines.append(NoPortLine(name));
    else if (address <= kHighestLpt)
        infoLines.append(LptLine(name, address));
}

void TRelaiskarte::saveSettings(IniFile& ini, const QString& section) const {
    ini.WriteString(section, QStringLiteral("Name"), name);
    ini.WriteInteger(section, QStringLiteral("LPT"), address);
}

void TRelaiskarte::loadSettings(const IniFile& ini, const QString& section) {
    const QString key = QStringLiteral("LPT");
    // Read as text so that something that is no number can be told from a valid 0. A missing key
    // yields "0" and so disconnects the card, while "4" or "abc" is refused below and leaves the
    // address alone.
    const QString text = ini.ReadString(section, key, QStringLiteral("0")).trimmed();
    bool ok = false;
    const int n = text.toInt(&ok, 10);
    if (!ok || n < 0 || n > kHighestLpt) {
        // Taken as it stands, the number would name a device the card is not on.
        showHardwareWarning(QString(name).replace(QLatin1Char('\r'), QLatin1Char(' ')),
                            tr3("%1: Die Einstellung LPT=%2 ist hier nicht möglich (LPT 1 bis LPT 3, 0 für keinen). "
                                "Die bisherige Verbindung bleibt.",
                                "%1: the setting LPT=%2 is not possible here (LPT 1 to LPT 3, 0 for none). "
                                "The connection stays as it was.",
                                "%1 : le réglage LPT=%2 n'est pas possible ici (LPT 1 à LPT 3, 0 pour aucun). "
                                "La connexion reste inchangée.")
                                .arg(section, text));
        return;
    }
    address = uint16_t(n);
    applyAddress();
}
