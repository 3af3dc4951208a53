/*
 * Drives three Velleman boards: a relay card fed with five-byte serial frames, and a USB board and
 * a parallel-port board reached through their vendor libraries. Each board is an interface that
 * owns its ports; a simulation step reaches a port's MachEsJetzt, which converts between pin
 * values and the board's raw numbers. Output ports remember what they last sent and transmit only
 * changes. For the two library boards SimStart loads the library, checks its entries and opens the
 * device before the base class starts, while SimStop stops the base class first and then closes
 * the device. Their ready_ flag is set only between those two points.
 */
#include "hardware/drivers/Velleman.h"

#include <algorithm>
#include <cstdlib>

#include "core/services/Conversions.h"
#include "core/services/Language.h"
#include "core/services/props/PropertyPage.h"
#include "core/stream/ValueStream.h"
#include "hardware/drivers/ParallelPort.h"
#include "hardware/drivers/VendorBinding.h"
#include "hardware/framework/DriverFrame.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/PortAccess.h"

namespace {

constexpr int kK8056BaudIndex = 4;  // 2400 Bd
// Waited after each relay frame, so changes that follow quickly reach the card at least this far
// apart.
constexpr double kK8056SettleMs = 400;
// Every call of the USB board is followed by this wait, one value for all boards.
constexpr double kK8055WaitMs = 10;
// Shortest time between two exchanges of the whole K8000 interface; its ports have no waits of
// their own.
constexpr uint32_t kK8000IntervalMs = 100;

// ---------------------------------------------------------------- the USB board's library

namespace k8055 {
// Each enumerator is the index of its name in the list given to K8055D(), so both must keep the
// same order.
enum Entry : size_t {
    OpenDevice,
    CloseDevice,
    ReadAllAnalog,
    ReadAllDigital,
    OutputAllAnalog,
    WriteAllDigital,
    ReadCounter,
    ResetCounter,
    SetCounterDebounceTime,
    EntryCount
};
}  // namespace k8055

VendorBinding<k8055::EntryCount>& K8055D() {
    static VendorBinding<k8055::EntryCount> binding(
        VendorLibraryNamed("K8055D.dll"),
        {"OpenDevice", "CloseDevice", "ReadAllAnalog", "ReadAllDigital", "OutputAllAnalog", "WriteAllDigital",
         "ReadCounter", "ResetCounter", "SetCounterDebounceTime"});
    return binding;
}

// The entries the board calls (the debounce time is never set).
const std::vector<size_t> kK8055Needed{k8055::OpenDevice,     k8055::CloseDevice,     k8055::ReadAllAnalog,
                                       k8055::ReadAllDigital, k8055::OutputAllAnalog, k8055::WriteAllDigital,
                                       k8055::ReadCounter,    k8055::ResetCounter};

// An absent entry yields 0, so an input read through it looks like zero, not like a negative error
// code.
template <class... Args>
int CallK8055(k8055::Entry e, Args... args) {
    return K8055D().Call<int>(e, 0, args...);
}

// ---------------------------------------------------------------- the parallel-port board's library

namespace k8d {
// The order is that of the names in K8D(). The last two entries are bound there although no port
// in these drivers calls them.
enum Entry : size_t {
    ReadADchannel,
    OutputDACchannel,
    OutputDAchannel,
    ReadIOchip,
    IOoutput,
    ConfigAllIOasOutput,
    Start_K8000,
    Stop_K8000,
    SelectI2CprinterPort,
    ClearIOchannel,
    SetIOchannel,
    EntryCount
};
}  // namespace k8d

VendorBinding<k8d::EntryCount>& K8D() {
    static VendorBinding<k8d::EntryCount> binding(
        VendorLibraryNamed("K8D.dll"), {"ReadADchannel", "OutputDACchannel", "OutputDAchannel", "ReadIOchip",
                                        "IOoutput", "ConfigAllIOasOutput", "Start_K8000", "Stop_K8000",
                                        "SelectI2CprinterPort", "ClearIOchannel", "SetIOchannel"});
    return binding;
}

// SetIOchannel and ClearIOchannel are left out because the board works without them; a library
// that lacks only those two still counts as complete.
const std::vector<size_t> kK8000Needed{k8d::ReadADchannel, k8d::OutputDACchannel, k8d::OutputDAchannel,
                                       k8d::ReadIOchip,    k8d::IOoutput,         k8d::ConfigAllIOasOutput,
                                       k8d::Start_K8000,   k8d::Stop_K8000,       k8d::SelectI2CprinterPort};

template <class... Args>
int CallK8D(k8d::Entry e, Args... args) {
    return K8D().Call<int>(e, 0, args...);
}

// The parallel ports a K8000 can sit on: the printer-port number its library takes and the
// port's base address.
struct K8000Lpt {
    long I2CPort;
    uint16_t base;
};
// The index is the port choice stored in the address, not the library's own number: choice 2 is
// base 0x3BC and library number 0. K8000LptNames lists its texts in the same order, so a change
// here needs one there.
constexpr K8000Lpt kK8000Lpts[] = {{1, 0x378}, {2, 0x278}, {0, 0x3BC}};

const QStringList& K8000LptNames() {
    static const QStringList names{QStringLiteral("LPT 1 ($378)"), QStringLiteral("LPT 2 ($278)"),
                                   QStringLiteral("LPT 3 ($3BC)")};
    return names;
}

// Library results are signed. Without the clamp a result of -1 would wrap to 65535 and show as
// full scale; here it becomes 0.
uint16_t ClampedRaw(int value) {
    return uint16_t(std::clamp(value, 0, 65535));
}

}  // namespace

// ---------------------------------------------------------------- K8056

std::array<uint8_t, 5> K8056Frame(uint8_t address, uint8_t relayByte) {
    // The last byte makes the sum of all five a multiple of 256. For address 1 and relay byte 0x80
    // the sum is 13 + 1 + 66 + 128 = 208, so the checksum is 48. The outer modulo covers a sum
    // that is already a multiple, where 256 - 0 has to become 0.
    const int sum = 13 + address + 66 + relayByte;
    return {13, address, 66, relayByte, uint8_t((256 - sum % 256) % 256)};
}

TK8056OutPort::TK8056OutPort() {
    name = tr3("Relais", "Relays", "Relais");
    for (int n = 1; n <= 8; ++n)
        addPin(tr3("Relais ", "Relay ", "Relais ") + QString::number(n), QStringLiteral("R%1").arg(n), 0.0L,
               5.0L, false);
    setInputFlag(false);
}

void TK8056OutPort::MachEsJetzt() {
    // With no serial port selected the step ends before lastRelayByte is touched, so the pending
    // state still goes out once a port is there.
    if (!portComm || portComm->Port() == NoPort) return;
    // Relay 1 is the byte's highest bit.
    const uint8_t value = uint8_t(pinsToWord16() & 0xFF);
    uint8_t relayByte = 0;
    // Mirrors the byte: pin word 0x05, relays 1 and 3, becomes 0x80 | 0x20 = 0xA0.
    for (int bit = 0; bit < 8; ++bit)
        if (value & (1u << bit)) relayByte |= uint8_t(0x80u >> bit);
    if (relayByte == lastRelayByte) return;
    try {
        portComm->SetBaudRate(kK8056BaudIndex);
        const std::array<uint8_t, 5> frame = K8056Frame(cardAddress, relayByte);
        portComm->CommWrite(reinterpret_cast<const char*>(frame.data()), int(frame.size()));
    } catch (const ECommError&) {
        // The serial port reports a line that went away.
    }
    // Stored before the wait, so whatever runs during the 400 ms already compares against the new
    // state.
    lastRelayByte = relayByte;
    if (!delayMs(kK8056SettleMs)) return;
}

TK8056::TK8056() {
    name = QStringLiteral("Velleman K8056");
    addPort(std::make_unique<TK8056OutPort>());
    rebuildPinList();
    address = 0;
    applyAddress();
    helpContext = 37000;
}

QString TK8056::BiboName() const {
    return tr3("Velleman K8056\rRelaiskarte", "Velleman K8056\rRelay card", "Carte relais\rVelleman K8056");
}

// The cast relies on the constructor adding the relay port first; another port put in front of it
// would break this.
TK8056OutPort& TK8056::Relays() const {
    return static_cast<TK8056OutPort&>(*ports.front());
}

// The one place where the card address is set. Dialog, stream and start all pass through it, so
// the port's copy stays equal to kartenAdresse_ and fits the frame's single byte: 0 becomes 1 and
// 300 becomes 255.
void TK8056::SetKartenAdresse(int a) {
    kartenAdresse_ = std::clamp(a, 1, 255);
    Relays().cardAddress = uint8_t(kartenAdresse_);
}

// The port is deselected on the shared serial object before that object is given the plain line
// settings at the card's baud rate.
void TK8056::closePort() {
    TCate& comm = *SharedComm();
    comm.SetPort(NoPort);
    SetPlainByteLine(comm, kK8056BaudIndex);
}

void TK8056::getKonfigData() {
    TSerialInterface::getKonfigData();
    if (!konfigDialog) return;
    // The dialog edits this copy; the card address itself changes only in applyKonfig.
    addressEdit_ = kartenAdresse_;
    konfigDialog->AddSpin(Translate(QStringLiteral("Adresse")) + QStringLiteral(" (") +
                              Translate(QStringLiteral("Karte")) + QStringLiteral(")"),
                          addressEdit_, 1, 255, 90);
}

void TK8056::applyKonfig() {
    TSerialInterface::applyKonfig();
    SetKartenAdresse(addressEdit_);
    applyAddress();
}

void TK8056::SimStart() {
    SetKartenAdresse(kartenAdresse_);
    TSerialInterface::SimStart();
}

// The card address comes before the base class's data and the COM number after it. readFromStream
// takes them in the same order, so a change to one must be made in the other, and stored projects
// depend on it.
void TK8056::writeToStream(ValueWriter& writer) const {
    writer.WriteInteger(kartenAdresse_);
    TSerialInterface::writeToStream(writer);
    writer.WriteInteger(comNumber);
}

void TK8056::readFromStream(ValueReader& reader) {
    SetKartenAdresse(reader.ReadInteger());
    // Taken before the base class reads, so the counts describe the ports as the constructor made
    // them; the check afterwards compares the stream with that layout.
    const std::vector<size_t> counts = portPinCounts(*this);
    TSerialInterface::readFromStream(reader);
    expectPortPinCounts(reader, *this, counts);
    SelectComPort(reader.ReadInteger());
    applyAddress();
}

// ---------------------------------------------------------------- K8055 ports

TK8055_AInPort::TK8055_AInPort() {
    name = tr3("Analogeingänge", "Analogue inputs", "Entrées analogiques");
    for (int n = 1; n <= 2; ++n)
        addPin(tr3("Analogeingang ", "Analogue input ", "Entrée analogique ") + QString::number(n),
               QStringLiteral("AI%1").arg(n), 0.0L, 5.0L, true);
    setInputFlag(true);
}

void TK8055_AInPort::MachEsJetzt() {
    // The library writes both results through the addresses, so the values may be taken out only
    // after the call.
    LibraryInt a1, a2;
    CallK8055(k8055::ReadAllAnalog, a1.Address(), a2.Address());
    const int values[2] = {a1.Value(), a2.Value()};
    for (size_t k = 0; k < 2 && k < pins.size(); ++k) rawToValue(*pins[k], ClampedRaw(values[k]));
    if (!delayMs(kK8055WaitMs)) return;
}

TK8055_DInPort::TK8055_DInPort() {
    name = tr3("Digitaleingänge", "Digital inputs", "Entrées digitales");
    for (int n = 1; n <= 5; ++n)
        addPin(tr3("Digitaleingang ", "Digital input ", "Entrée digitale ") + QString::number(n),
               QStringLiteral("DI%1").arg(n), 0.0L, 5.0L, false);
    setInputFlag(true);
}

void TK8055_DInPort::MachEsJetzt() {
    // Five inputs, hence the mask 0x1F: bits above the fifth never reach the pins.
    pinsFromWord16(uint16_t(CallK8055(k8055::ReadAllDigital) & 0x1F));
    if (!delayMs(kK8055WaitMs)) return;
}

TK8055_AOutPort::TK8055_AOutPort() {
    name = tr3("Analogausgänge", "Analogue outputs", "Sorties analogiques");
    for (int n = 1; n <= 2; ++n)
        addPin(tr3("Analogausgang ", "Analogue output ", "Sortie analogique ") + QString::number(n),
               QStringLiteral("AO%1").arg(n), 0.0L, 5.0L, true);
    setInputFlag(false);
}

void TK8055_AOutPort::SimStart() {
    TIOPort::SimStart();
    // Raw values are not negative, so -1 matches none of them and the first step of each run sends
    // both outputs, even when they are 0.
    lastRaw_ = {-1, -1};
}

void TK8055_AOutPort::MachEsJetzt() {
    // One library call sets both outputs, so both pins must exist, and a change of either one
    // sends the two values together.
    if (pins.size() < 2) return;
    const int raw1 = valueToRaw(*pins[0]), raw2 = valueToRaw(*pins[1]);
    if (raw1 == lastRaw_[0] && raw2 == lastRaw_[1]) return;
    CallK8055(k8055::OutputAllAnalog, long(raw1), long(raw2));
    lastRaw_ = {raw1, raw2};
    if (!delayMs(kK8055WaitMs)) return;
}

TK8055_DOutPort::TK8055_DOutPort() {
    name = tr3("Digitalausgänge", "Digital outputs", "Sorties digitales");
    for (int n = 1; n <= 8; ++n)
        addPin(tr3("Digitalausgang ", "Digital output ", "Sortie digitale ") + QString::number(n),
               QStringLiteral("DO%1").arg(n), 0.0L, 5.0L, false);
    setInputFlag(false);
}

void TK8055_DOutPort::SimStart() {
    TIOPort::SimStart();
    // The word lies between 0 and 255, so -1 forces a write in the first step of a run.
    lastWord_ = -1;
}

void TK8055_DOutPort::MachEsJetzt() {
    const int word = pinsToWord16() & 0xFF;
    if (word == lastWord_) return;
    CallK8055(k8055::WriteAllDigital, long(word));
    lastWord_ = word;
    if (!delayMs(kK8055WaitMs)) return;
}

TK8055_CInPort::TK8055_CInPort() {
    name = tr3("Zähler", "Counter", "Compteur");
    for (int n = 1; n <= 2; ++n)
        addPin(tr3("Zähler ", "Counter ", "Compteur ") + QString::number(n), QStringLiteral("C%1").arg(n),
               0.0L, 65535.0L, true);
    setInputFlag(true);
}

void TK8055_CInPort::MachEsJetzt() {
    // The counts are plain numbers, not raw values of a range.
    for (size_t k = 0; k < 2 && k < pins.size(); ++k)
        pins[k]->setPinValue(CallK8055(k8055::ReadCounter, long(k + 1)));
    if (!delayMs(kK8055WaitMs)) return;
}

TK8055_CCPort::TK8055_CCPort() {
    name = tr3("Zähler Reset", "Counter control", "Compteur reset");
    for (int n = 1; n <= 2; ++n)
        addPin(tr3("Reset Zähler", "Reset counter ", "Compteur reset ") + QString::number(n),
               QStringLiteral("/RC%1").arg(n), 0.0L, 5.0L, false);
    setInputFlag(false);
}

void TK8055_CCPort::SimStart() {
    TIOPort::SimStart();
    // Both control pins count as low at the start, so a pin that is already high resets its
    // counter in the first step.
    lastState_ = {};
}

// Works on edges: only the change from low to high resets a counter, and a pin held high does not
// keep it at zero. The falling edge calls nothing but must be stored, otherwise the next rise
// would go unnoticed.
void TK8055_CCPort::MachEsJetzt() {
    for (size_t k = 0; k < 2 && k < pins.size(); ++k) {
        const bool state = isPinHigh(*pins[k]);
        if (state == lastState_[k]) continue;
        if (state) CallK8055(k8055::ResetCounter, long(k + 1));
        lastState_[k] = state;
        // A wait that is broken off ends the step here. The second pin's stored state is then
        // still the old one, so its edge is found in a later step.
        if (!delayMs(kK8055WaitMs)) return;
    }
}

// ---------------------------------------------------------------- K8055

TK8055::TK8055() {
    name = QStringLiteral("Velleman K8055");
    // The order of the ports is also the order in which a step serves them: inputs, outputs,
    // counters, then the counter resets. The per-port pin counts checked on reading a project
    // follow it too.
    addPort(std::make_unique<TK8055_AInPort>());
    addPort(std::make_unique<TK8055_DInPort>());
    addPort(std::make_unique<TK8055_AOutPort>());
    addPort(std::make_unique<TK8055_DOutPort>());
    addPort(std::make_unique<TK8055_CInPort>());
    addPort(std::make_unique<TK8055_CCPort>());
    rebuildPinList();
    address = 0;
    applyAddress();
}

bool TK8055::driverMissing() const {
    return K8055D().Missing(kK8055Needed);
}

QString TK8055::driverMissingText() const {
    return DriverMissingText(&K8055D().Library());
}

void TK8055::DescribeActiveContent(ActiveContent& out) const {
    K8055D().DescribeLoad(out);
}

void TK8055::getKonfigData() {
    TIOInterface::getKonfigData();
    if (!konfigDialog) return;
    konfigDialog->AddSpin(Translate(QStringLiteral("Adresse")) + QStringLiteral(" [0..3]"), addressValue, 0,
                          3, 50);
}

void TK8055::applyKonfig() {
    TIOInterface::applyKonfig();
    // Assigned after the base class has applied its own settings, so the value from the spin box
    // is the one that stands.
    address = uint16_t(addressValue);
    applyAddress();
}

void TK8055::SimStart() {
    // Loaded here, not when the interface was made: opening a project runs no vendor code.
    K8055D().Load();
    // All eight needed entries must be present; with one missing the board is treated like one
    // without a library.
    ready_ = K8055D().Has(kK8055Needed);
    // Without the library the board does not start and its ports stay idle; the hint says why.
    if (!ready_) return;
    // The device is opened before the base class starts the ports, so their first exchange finds
    // it open.
    CallK8055(k8055::OpenDevice, long(address));
    applyAddress();
    TIOInterface::SimStart();
}

// The ports stop before the device closes. Clearing ready_ keeps a second stop from closing again
// and ends a loop in MachEsJetzt that is still waiting in one of its ports.
void TK8055::SimStop() {
    TIOInterface::SimStop();
    if (ready_) CallK8055(k8055::CloseDevice);
    ready_ = false;
}

void TK8055::MachEsJetzt() {
    // A stop during one port's wait ends the exchange: the board is closed by then.
    for (size_t i = 0; i < ports.size() && ready_ && running; ++i)
        if (!ports[i]->busy) ports[i]->MachEsJetzt();
}

void TK8055::readFromStream(ValueReader& reader) {
    const std::vector<size_t> counts = portPinCounts(*this);
    TIOInterface::readFromStream(reader);
    expectPortPinCounts(reader, *this, counts);
}

void TK8055::saveSettings(IniFile& ini, const QString& section) const {
    saveDeviceSetting(*this, ini, section);
}

void TK8055::loadSettings(const IniFile& ini, const QString& section) {
    loadDeviceSetting(*this, ini, section);
}

// ---------------------------------------------------------------- K8000 ports

TK8000_DOutPort::TK8000_DOutPort() {
    name = tr3("Digitalausgänge", "Digital outputs", "Sorties digitales");
    for (int n = 1; n <= 16; ++n)
        addPin(tr3("Digitalausgang ", "Digital output ", "Sortie digitale ") + QString::number(n),
               QStringLiteral("IO%1").arg(n), 0.0L, 5.0L, false);
    setInputFlag(false);
}

void TK8000_DOutPort::SimStart() {
    TIOPort::SimStart();
    lastWord_ = 0xFFFF;
}

void TK8000_DOutPort::MachEsJetzt() {
    const uint16_t word = pinsToWord16();
    // Each card has two I/O chips of eight lines: card 0 uses chips 0 and 1, card 3 uses 6 and 7.
    // The low byte with outputs 1 to 8 goes to the first chip, the high byte to the second.
    const long chip = long(K8000Card(address)) * 2;
    // Each I/O chip is written only when its own byte changed.
    if ((word & 0xFF) != (lastWord_ & 0xFF)) CallK8D(k8d::IOoutput, chip, long(word & 0xFF));
    if ((word >> 8) != (lastWord_ >> 8)) CallK8D(k8d::IOoutput, chip + 1, long(word >> 8));
    lastWord_ = word;
}

TK8000_DInPort::TK8000_DInPort() {
    name = tr3("Digitaleingänge", "Digital inputs", "Entrées digitales");
    for (int n = 1; n <= 16; ++n)
        addPin(tr3("Digitaleingang ", "Digital input ", "Entrée digitale ") + QString::number(n),
               QStringLiteral("IO%1").arg(n), 0.0L, 5.0L, false);
    setInputFlag(true);
}

void TK8000_DInPort::MachEsJetzt() {
    // The same chip numbers as in the output port: inputs and outputs are the same 16 lines, seen
    // from two ports.
    const long chip = long(K8000Card(address)) * 2;
    // Each result is cut to a byte before the two are joined, so stray upper bits of one chip
    // cannot spill into the other's pins. Low 0x34 and high 0x12 give 0x1234.
    const int low = CallK8D(k8d::ReadIOchip, chip) & 0xFF;
    const int high = CallK8D(k8d::ReadIOchip, chip + 1) & 0xFF;
    pinsFromWord16(uint16_t(low + 256 * high));
}

TK8000_AInPort::TK8000_AInPort() {
    name = tr3("Analogeingänge", "Analogue inputs", "Entrées analogiques");
    for (int n = 1; n <= 4; ++n)
        addPin(QStringLiteral("AD %1").arg(n), QStringLiteral("AD%1").arg(n), 0.0L, 5.0L, true);
    setInputFlag(true);
}

void TK8000_AInPort::MachEsJetzt() {
    // Four channels per card, numbered from 1 across all cards: card 0 has 1 to 4, card 2 has 9 to
    // 12.
    const long first = long(K8000Card(address)) * 4 + 1;
    for (size_t k = 0; k < pins.size() && k < 4; ++k)
        rawToValue(*pins[k], ClampedRaw(CallK8D(k8d::ReadADchannel, first + long(k))));
}

TK8000_AOutPort::TK8000_AOutPort() {
    name = tr3("Analogausgänge", "Analogue outputs", "Sorties analogiques");
    for (int n = 1; n <= 8; ++n) {
        TPin& pin =
            addPin(QStringLiteral("DAC %1").arg(n), QStringLiteral("DAC%1").arg(n), 0.0L, 10.0L, true);
        // These outputs take raw values from 0 to 63, so 10 V is sent as 63. The DA1 pin added
        // after the loop keeps the raw range that addPin gives it.
        pin.rawMax = 63;
    }
    addPin(QStringLiteral("DA1"), QStringLiteral("DA1"), 0.0L, 2.55L, true);
    setInputFlag(false);
}

void TK8000_AOutPort::MachEsJetzt() {
    const long card = K8000Card(address);
    for (size_t k = 0; k < pins.size() && k < lastRaw_.size(); ++k) {
        const uint16_t raw = valueToRaw(*pins[k]);
        if (raw == lastRaw_[k]) continue;
        lastRaw_[k] = raw;
        // The ninth pin is DA1, of which each card has one, so its number is the card's plus 1.
        // The other eight count through all cards: on card 1 the pin with k = 2 is channel 1 * 8 +
        // 2 + 1 = 11.
        if (k == 8)
            CallK8D(k8d::OutputDAchannel, card + 1, long(raw));
        else
            CallK8D(k8d::OutputDACchannel, card * 8 + long(k) + 1, long(raw));
    }
}

// ---------------------------------------------------------------- K8000

TK8000::TK8000() {
    name = QStringLiteral("Velleman K8000");
    addPort(std::make_unique<TK8000_DOutPort>());
    addPort(std::make_unique<TK8000_DInPort>());
    addPort(std::make_unique<TK8000_AInPort>());
    addPort(std::make_unique<TK8000_AOutPort>());
    rebuildPinList();
    address = 0;
    applyAddress();
}

bool TK8000::driverMissing() const {
    return K8D().Missing(kK8000Needed);
}

QString TK8000::driverMissingText() const {
    return DriverMissingText(&K8D().Library());
}

void TK8000::DescribeActiveContent(ActiveContent& out) const {
    K8D().DescribeLoad(out);
}

int TK8000::requestPortAccess() {
    const int choice = K8000PortChoice(address);
    // Only choices 0 to 2 have a row in kK8000Lpts. For any other no port access is requested, and
    // the table is not indexed.
    if (choice > 2) return 0;
    const uint16_t base = kK8000Lpts[choice].base;
    return RequestLptPortAccess(base);
}

void TK8000::getKonfigData() {
    TIOInterface::getKonfigData();
    if (!konfigDialog) return;
    // A stored address may name a port or card that the lists do not have; it is shown as the last
    // entry so that the combo index stays valid.
    addressValue = std::min(K8000PortChoice(address), 2);
    cardEdit_ = std::min(K8000Card(address), 3);
    static const QStringList cards = [] {
        QStringList list;
        for (int n = 0; n <= 3; ++n)
            list << Translate(QStringLiteral("Karte")) + QStringLiteral(" #%1").arg(n);
        return list;
    }();
    konfigDialog->AddCombo(QStringLiteral("Port [LPT]"), addressValue, K8000LptNames(), 140);
    konfigDialog->AddCombo(Translate(QStringLiteral("Karte")), cardEdit_, cards, 140);
}

void TK8000::applyKonfig() {
    TIOInterface::applyKonfig();
    // Packs both choices into one number, the card in the upper hexadecimal digit and the port in
    // the lower: card 2 on port choice 1 gives 0x21. This replaces whatever address the base class
    // applied.
    address = uint16_t(cardEdit_ * 16 + (addressValue & 0x0F));
    applyAddress();
}

void TK8000::SimStart() {
    K8D().Load();
    ready_ = K8D().Has(kK8000Needed);
    if (!ready_) {
        // The board cannot be reached: said once per start, and the interface stays idle.
        showDriverMissing(*this);
        return;
    }
    applyAddress();
    CallK8D(k8d::Start_K8000);
    const int choice = K8000PortChoice(address);
    // The library is told its printer port after it is started and before the first call that
    // addresses the I/O chips. An unknown choice skips this call, as the table has no number for
    // it.
    if (choice <= 2) CallK8D(k8d::SelectI2CprinterPort, kK8000Lpts[choice].I2CPort);
    CallK8D(k8d::ConfigAllIOasOutput);
    // Counting starts here, so the first exchange comes no sooner than 100 ms after the start.
    lastExchange = CurrentClock().TickCount();
    TIOInterface::SimStart();
}

void TK8000::SimStop() {
    TIOInterface::SimStop();
    // Stop_K8000 is called only if SimStart got as far as Start_K8000; a start without the library
    // leaves nothing to stop.
    if (ready_) CallK8D(k8d::Stop_K8000);
    ready_ = false;
}

void TK8000::MachEsJetzt() {
    if (!ready_) return;
    const uint32_t now = CurrentClock().TickCount();
    // The difference is taken in 64 bits and without its sign. When the 32-bit tick count wraps,
    // say from 4294967290 to 5, the distance is huge and the exchange simply happens at once, so
    // pacing never stalls.
    if (std::llabs(int64_t(now) - int64_t(lastExchange)) < int64_t(kK8000IntervalMs)) return;
    lastExchange = now;
    TIOInterface::MachEsJetzt();
}

void TK8000::readFromStream(ValueReader& reader) {
    // The counts are taken before the base class reads, as in the other boards; the address is
    // passed on at the end, once it has been read.
    const std::vector<size_t> counts = portPinCounts(*this);
    TIOInterface::readFromStream(reader);
    expectPortPinCounts(reader, *this, counts);
    applyAddress();
}

void TK8000::saveSettings(IniFile& ini, const QString& section) const {
    ini.WriteString(section, QStringLiteral("Name"), name);
    // Card and port are saved together as two hexadecimal digits, so card 2 on port choice 1 is
    // written as "21".
    ini.WriteString(section, QStringLiteral("Device"),
                    QStringLiteral("%1").arg(address & 0xFF, 2, 16, QLatin1Char('0')).toUpper());
}

void TK8000::loadSettings(const IniFile& ini, const QString& section) {
    // A section without the entry gives address 0, which is card 0 on the first port of the list.
    address = hexToWord(ini.ReadString(section, QStringLiteral("Device"), QStringLiteral("00")));
    applyAddress();
}
