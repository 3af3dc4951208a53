/*
 * Binds the ports of three USB cards to the entries of three vendor libraries, each wrapped in one
 * HtLibrary that lives as long as the program. A start of the run looks up the card's device
 * index, copies it into the HtPacing of the ports that do the exchanges, opens the device and only
 * then starts the ports. From then on MachEsJetzt moves pin values through small byte buffers, and
 * an index of 255 stops the exchange. Two ports lean on a neighbour: the byte input port shows
 * what its output port received, and the analogue inputs depend on the control byte the analogue
 * output sends.
 */
#include "hardware/drivers/HygrosensUsb.h"

#include <algorithm>
#include <array>

#include "core/services/Language.h"
#include "core/services/props/PropertyPage.h"
#include "core/stream/ValueStream.h"
#include "hardware/drivers/VendorBinding.h"
#include "hardware/framework/DriverFrame.h"
#include "hardware/framework/PinEdit.h"
#include "platform/Clock.h"

namespace {

using L = long;

// The values index kEntryNames, so both lists must keep the same order and length: PB_ReadByte is
// 4 and kEntryNames[4] is its name. A new entry also changes the array size and the 10 of
// VendorBinding.
enum HtEntry : size_t {
    OpenDevice,
    CloseDevice,
    SetDeviceEnabled,
    SetDeviceDisabled,
    PB_ReadByte,
    GetDeviceError,
    PB_WriteBlockInc,
    PB_ReadBlockInc,
    I2C_ReadBlock,
    I2C_WriteBlock
};
constexpr std::array<const char*, 10> kEntryNames{
    "OpenDevice",     "CloseDevice",      "SetDeviceEnabled", "SetDeviceDisabled", "PB_ReadByte",
    "GetDeviceError", "PB_WriteBlockInc", "PB_ReadBlockInc",  "I2C_ReadBlock",     "I2C_WriteBlock"};

constexpr const char* kEzUsb = "EZUSB";
constexpr long kPcf8591 = 0x90;  // the converter's I2C address
constexpr uint32_t kPacingMs = 100;
// Added to the card number these give the identification Find looks for. With cards 0..31 the sums
// cannot overlap: 0x100..0x11F, 0x200..0x21F and 0x400..0x41F.
constexpr uint16_t kTagRelay = 0x100, kTag32 = 0x200, kTag8841 = 0x400;

}  // namespace

// One of the maker's three libraries: the entries the card calls and the type tag of its card.
class HtLibrary {
public:
    // The list of called entries is kept apart from the full name table because the cards need
    // different ones; an entry absent from this list does not count against the library.
    HtLibrary(VendorLibrary& library, uint16_t tag, std::vector<size_t> called)
        : binding(library, kEntryNames), tag_(tag), called_(std::move(called)) {}
    // Loading belongs to the card search. The ports ask Ready, which only checks the entries and
    // so never triggers a load in the middle of a run.
    bool Load() { return binding.Load() && Ready(); }
    bool Ready() const { return binding.Has(called_); }
    bool Missing() const { return binding.Missing(called_); }

    // The device index of card `card`: the first of the 32 devices whose identification is
    // the card's type tag plus its number; 255 when none is.
    uint8_t Find(uint8_t card) const {
        for (long device = 0; device < 32; ++device) {
            // Only the low 16 bits of the answer are the identification. Relay card 5 is found
            // where they equal 0x100 + 5 = 0x105.
            const int id = binding.Call<int>(OpenDevice, -1, device, kEzUsb, L(0), L(0)) & 0xFFFF;
            // An index that reports an error is passed over before its identification is compared,
            // so a stray value from a failed opening cannot match.
            if (binding.Call<int>(GetDeviceError, -1, device) != 0) continue;
            // Each device opened without error is closed again, the matching one too; SimStart
            // therefore has to open the found device anew.
            binding.Call<int>(CloseDevice, 0, device);
            if (id == tag_ + card) return uint8_t(device);
        }
        return kHtNotFound;
    }
    uint8_t ReadByte(uint8_t device, uint8_t outputs) const {
        return uint8_t(binding.Call<int>(PB_ReadByte, 0, L(device), L(outputs)) & 0xFF);
    }

    VendorBinding<10> binding;

private:
    uint16_t tag_;
    std::vector<size_t> called_;
};

namespace {

HtLibrary& Usb8io() {
    static HtLibrary lib(USB8IOLibrary(), kTagRelay,
                         {OpenDevice, CloseDevice, SetDeviceEnabled, PB_ReadByte, GetDeviceError});
    return lib;
}
HtLibrary& Usb32io() {
    // This card exchanges blocks, so PB_ReadByte is not demanded here, while the two block entries
    // are.
    static HtLibrary lib(
        USB32IOLibrary(), kTag32,
        {OpenDevice, CloseDevice, SetDeviceEnabled, PB_WriteBlockInc, PB_ReadBlockInc, GetDeviceError});
    return lib;
}
HtLibrary& Usb8ioadd() {
    // Never unloaded: it is not among the libraries freed at shut-down.
    static HtLibrary lib(VendorLibraryNamed("USB8IOADD.DLL"), kTag8841,
                         {OpenDevice, CloseDevice, SetDeviceEnabled, PB_ReadByte, GetDeviceError,
                          I2C_ReadBlock, I2C_WriteBlock});
    return lib;
}

QString DigitalInputsName() {
    return tr3("Digitaleingänge", "Digital inputs", "Entrées digitales");
}
QString DigitalOutputsName() {
    return tr3("Digitalausgänge", "Digital outputs", "Sorties digitales");
}

}  // namespace

bool HtPacing::Due(const TIOPort& port) {
    // Tested first so that a stopped port leaves its stamp alone. The device is tested last, so
    // the stamp also moves on while the card is not found.
    if (!port.running) return false;
    if (!RefreshDue(stamp, kPacingMs)) return false;
    return device != kHtNotFound;
}

// ---------------------------------------------------------------- digital ports

THtByteOutPort::THtByteOutPort(const char* className, HtLibrary& library, const QString& pinText,
                               const char* idPrefix)
    : className_(className), library_(library) {
    // The port has eight pins, which is why the exchange masks the word to its low byte.
    AddNumberedDigitalPins(*this, pinText, idPrefix, 1, 8);
    setInputFlag(false);
}

// The outputs are sent at each due exchange, changed or not, because the same call is what brings
// in fresh inputs.
void THtByteOutPort::MachEsJetzt() {
    if (!pacing.Due(*this) || !library_.Ready()) return;
    // One call writes the outputs and reads the inputs.
    inputByte = library_.ReadByte(pacing.device, uint8_t(pinsToWord16() & 0xFF));
}

// The source is held by reference: the output port must be made first and must live as long as
// this one.
THtByteInPort::THtByteInPort(const char* className, const THtByteOutPort& source, const QString& pinText)
    : className_(className), source_(source) {
    name = DigitalInputsName();
    AddNumberedDigitalPins(*this, pinText, "DI", 0, 7);
    setInputFlag(true);
}

// Needs no pacing of its own since it only copies a stored byte. Until the first exchange of the
// output port that byte is its initial 0.
void THtByteInPort::MachEsJetzt() {
    // Without the card the pins keep their values.
    if (running && source_.pacing.device != kHtNotFound) pinsFromWord16(source_.inputByte);
}

THT_USB_32In32OutDOutPort::THT_USB_32In32OutDOutPort() {
    name = DigitalOutputsName();
    AddNumberedDigitalPins(*this, QStringLiteral("OUT "), "DO", 1, 32);
    setInputFlag(false);
}

void THT_USB_32In32OutDOutPort::MachEsJetzt() {
    if (!pacing.Due(*this) || !Usb32io().Ready()) return;
    const uint32_t word = pinsToWord32();
    // Lowest byte first: the word 0x80000001 goes out as 01 00 00 80, followed by the two zero
    // bytes that fill the block of six.
    uint8_t buffer[6] = {uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16), uint8_t(word >> 24), 0, 0};
    Usb32io().binding.Call<int>(PB_WriteBlockInc, 0, L(pacing.device), L(0), static_cast<void*>(buffer),
                                L(6));
}

THT_USB_32In32OutDInPort::THT_USB_32In32OutDInPort() {
    name = DigitalInputsName();
    AddNumberedDigitalPins(*this, QStringLiteral("IN "), "DI", 0, 31);
    setInputFlag(true);
}

void THT_USB_32In32OutDInPort::MachEsJetzt() {
    if (!pacing.Due(*this) || !Usb32io().Ready()) return;
    uint8_t buffer[4] = {0, 0, 0, 0};
    Usb32io().binding.Call<int>(PB_ReadBlockInc, 0, L(pacing.device), L(0), static_cast<void*>(buffer), L(4));
    // The bytes are widened to unsigned 32 bits before the shift; a byte of 80h or more shifted by
    // 24 as a signed int would run into the sign bit.
    pinsFromWord32(uint32_t(buffer[0]) | uint32_t(buffer[1]) << 8 | uint32_t(buffer[2]) << 16 |
                   uint32_t(buffer[3]) << 24);
}

// ---------------------------------------------------------------- analogue ports

THT_USB_8841AInPort::THT_USB_8841AInPort() {
    name = tr3("Analogeingänge", "Analogue inputs", "Entrées analogiques");
    setMode(0);
}

const QStringList& THT_USB_8841AInPort::ModeList() {
    static const QStringList list{"4 SINGLE ENDED", "3 DIFFERENTIAL", "2 SE / 1 DIFF", "2 DIFFERENTIAL"};
    return list;
}

// Must agree with the pins setMode makes, since a record is checked against it. A mode outside
// 0..3 gives 0.
int THT_USB_8841AInPort::PinCount(int mode) {
    static constexpr int counts[] = {4, 3, 3, 2};
    return mode >= 0 && mode <= 3 ? counts[mode] : 0;
}

// Replaces the pins, so ranges edited on the old ones are lost and the card must call
// rebuildPinList afterwards. A mode out of range is clamped, 7 to 3 for instance.
void THT_USB_8841AInPort::setMode(int mode) {
    mode_ = std::clamp(mode, 0, 3);
    clearPins();
    auto single = [this](const char* id) {
        addPin(QString::fromLatin1(id), QString::fromLatin1(id), 0.0L, 255.0L, true);
    };
    // A differential pin is signed and carries the mark 1 in userBytes[0], by which MachEsJetzt
    // knows that its byte needs shifting.
    auto differential = [this](const char* description, const char* id) {
        addPin(QString::fromLatin1(description), QString::fromLatin1(id), -128.0L, 127.0L, true)
            .userBytes[0] = 1;
    };
    switch (mode_) {
        case 0:
            for (const char* id : {"AD0", "AD1", "AD2", "AD3"}) single(id);
            break;
        case 1:
            differential("AD0-AD3", "AD03");
            differential("AD1-AD3", "AD13");
            differential("AD2-AD3", "AD23");
            break;
        case 2:
            single("AD0");
            single("AD1");
            differential("AD2-AD3", "AD23");
            break;
        default:
            differential("AD0-AD1", "AD01");
            differential("AD2-AD3", "AD23");
            break;
    }
    setInputFlag(true);
    // Both kinds of pin share the raw range 0..255; for differential pins raw 0 stands for -128
    // and raw 255 for 127.
    for (auto& pin : pins) {
        pin->rawMin = 0;
        pin->rawMax = 255;
    }
}

// Reads the channels in one block. No control byte is sent here: the input mode in force is the
// one the analogue output port wrote last.
void THT_USB_8841AInPort::MachEsJetzt() {
    if (!pacing.Due(*this) || !Usb8ioadd().Ready()) return;
    // A record gives this port the pin count of its mode, at most four.
    const size_t n = std::min<size_t>(pins.size(), 4);
    uint8_t buffer[5] = {0, 0, 0, 0, 0};
    // One byte more than there are pins is read: mode 2 has three pins, so four bytes come and
    // buffer[1] to buffer[3] are used. Four pins fill the buffer of five exactly.
    Usb8ioadd().binding.Call<int>(I2C_ReadBlock, 0, L(pacing.device), kPcf8591, static_cast<void*>(buffer),
                                  L(n + 1));
    // The first byte is the conversion before this read.
    for (size_t k = 0; k < n; ++k) {
        TPin& pin = *pins[k];
        uint8_t raw = buffer[k + 1];
        // Turns two's complement into an offset from 0: 80h (-128) becomes 0, 0 becomes 128 and
        // 7Fh (127) becomes 255, which fits rawMin and rawMax.
        if (pin.userBytes[0] == 1) raw = uint8_t(raw - 128);
        rawToValue(pin, raw);
    }
}

THT_USB_8841AOutPort::THT_USB_8841AOutPort(const THT_USB_8841AInPort& inputs) : inputs_(inputs) {
    name = tr3("Analogausgänge", "Analogue outputs", "Sorties analogiques");
    TPin& pin = addPin(QStringLiteral("DA"), QStringLiteral("DA"), 0.0L, 2.5L, true);
    pin.rawMin = 0;
    pin.rawMax = 255;
    setInputFlag(false);
}

void THT_USB_8841AOutPort::MachEsJetzt() {
    // The test for pins stands first because pins[0] is read below.
    if (pins.empty() || !pacing.Due(*this) || !Usb8ioadd().Ready()) return;
    // The control byte goes before the output value, so each write also renews the input mode for
    // the analogue inputs. It is read from the input port at the time of sending.
    uint8_t buffer[2] = {inputs_.controlByte, uint8_t(valueToRaw(*pins[0]))};
    Usb8ioadd().binding.Call<int>(I2C_WriteBlock, 0, L(pacing.device), kPcf8591, static_cast<void*>(buffer),
                                  L(2));
}

// ---------------------------------------------------------------- the cards

THygrosensUsbCard::THygrosensUsbCard(HtLibrary& library, bool closeAtStop)
    : library_(library), closeAtStop_(closeAtStop) {}

bool THygrosensUsbCard::driverMissing() const {
    return library_.Missing();
}

QString THygrosensUsbCard::driverMissingText() const {
    return DriverMissingText(&library_.binding.Library());
}

void THygrosensUsbCard::DescribeActiveContent(ActiveContent& out) const {
    // Without its library the card is simply not found: a run shows no message for it.
    library_.binding.DescribeLoad(out, false);
}

// Only the low byte of the address is the card number. A library that fails to load gives the same
// 255 as a card not found, so the later steps need one test.
void THygrosensUsbCard::rescanDevices() {
    device_ = library_.Load() ? library_.Find(uint8_t(address & 0xFF)) : kHtNotFound;
}

void THygrosensUsbCard::SimStart() {
    // Comes first so that device_ is up to date before it is copied to the ports, which keep their
    // own copy for the whole run.
    applyAddress();
    for (HtPacing* p : pacings()) p->device = device_;
    if (device_ != kHtNotFound && library_.Ready()) {
        library_.binding.Call<int>(OpenDevice, 0, L(device_), kEzUsb, L(0), L(0));
        library_.binding.Call<int>(SetDeviceEnabled, 0, L(device_), L(1));
    }
    // Runs even when no card was found, and before the base class start, so stamps and control
    // byte are set when the ports begin.
    startCard();
    TIOInterface::SimStart();
}

void THygrosensUsbCard::SimStop() {
    // The base class stops first, so closing the device is the last call of the run. Cards made
    // with closeAtStop false leave it open.
    TIOInterface::SimStop();
    if (closeAtStop_ && device_ != kHtNotFound && library_.Ready())
        library_.binding.Call<int>(CloseDevice, 0, L(device_));
}

void THygrosensUsbCard::getKonfigData() {
    TIOInterface::getKonfigData();
    if (!konfigDialog) return;
    // The dialog edits this copy; address takes the new number only in applyKonfig.
    cardEdit_ = address;
    konfigDialog->AddSpin(Translate(QStringLiteral("Karte")) + QStringLiteral(" # [0..31]"), cardEdit_, 0, 31,
                          60);
}

void THygrosensUsbCard::applyKonfig() {
    TIOInterface::applyKonfig();
    // Clamped again before it is stored, then applied at once so that the index belongs to the new
    // card.
    address = uint16_t(std::clamp(cardEdit_, 0, 31));
    applyAddress();
}

void THygrosensUsbCard::saveSettings(IniFile& ini, const QString& section) const {
    saveDeviceSetting(*this, ini, section);
}

void THygrosensUsbCard::loadSettings(const IniFile& ini, const QString& section) {
    loadDeviceSetting(*this, ini, section);
}

THT_USB_REL::THT_USB_REL() : THygrosensUsbCard(Usb8io(), true) {
    name = tr3("USB-Relaiskarte", "USB relay card", "Carte relais USB");
    relays_ = &addPort(std::make_unique<THtByteOutPort>("THT_USB_RELDOutPort", Usb8io(),
                                                        tr3("Relais ", "Relay ", "Relais "), "R"));
    relays_->name = tr3("Relais", "Relays", "Relais");
    addPort(std::make_unique<THtByteInPort>("THT_USB_RELDInPort", *relays_, QStringLiteral("Digital IN ")));
    rebuildPinList();
    address = 0;
    applyAddress();
    helpContext = 37000;
}

// Only the relay port exchanges data with the card; the input port reads the device index through
// it.
std::vector<HtPacing*> THT_USB_REL::pacings() {
    return {&relays_->pacing};
}

void THT_USB_REL::readFromStream(ValueReader& reader) {
    TIOInterface::readFromStream(reader);
    // The counts follow the order in which the constructor added the ports: relays, then inputs.
    expectPortPinCounts(reader, *this, {8, 8});
}

THT_USB_32In32Out::THT_USB_32In32Out() : THygrosensUsbCard(Usb32io(), true) {
    name = QStringLiteral("USB IN32-OUT32");
    outputs_ = &addPort(std::make_unique<THT_USB_32In32OutDOutPort>());
    inputs_ = &addPort(std::make_unique<THT_USB_32In32OutDInPort>());
    rebuildPinList();
    address = 0;
    applyAddress();
}

std::vector<HtPacing*> THT_USB_32In32Out::pacings() {
    return {&outputs_->pacing, &inputs_->pacing};
}

// Stamping both ports with the present time holds back the first exchange until more than 100 ms
// after the start; the outputs then have the first turn.
void THT_USB_32In32Out::startCard() {
    const uint32_t now = CurrentClock().TickCount();
    outputs_->pacing.stamp = now;
    inputs_->pacing.stamp = now;
    outputsNext_ = true;
}

void THT_USB_32In32Out::MachEsJetzt() {
    TIOPort& port = outputsNext_ ? static_cast<TIOPort&>(*outputs_) : static_cast<TIOPort&>(*inputs_);
    // The turn passes on before the port is tried, so a port that is busy or not yet due loses its
    // turn and cannot hold up the other.
    outputsNext_ = !outputsNext_;
    if (!port.busy) port.MachEsJetzt();
}

void THT_USB_32In32Out::readFromStream(ValueReader& reader) {
    TIOInterface::readFromStream(reader);
    expectPortPinCounts(reader, *this, {32, 32});
}

THT_USB_8841::THT_USB_8841() : THygrosensUsbCard(Usb8ioadd(), false) {
    name = QStringLiteral("OUT8-IN8-AD4-DA");
    digitalOut_ = &addPort(
        std::make_unique<THtByteOutPort>("THT_USB_8841DOutPort", Usb8ioadd(), QStringLiteral("DO "), "DO"));
    digitalOut_->name = DigitalOutputsName();
    addPort(std::make_unique<THtByteInPort>("THT_USB_8841DInPort", *digitalOut_, QStringLiteral("DI ")));
    analogueIn_ = &addPort(std::make_unique<THT_USB_8841AInPort>());
    // Takes the analogue input port by reference for its control byte, so that port has to exist
    // already. The order of the addPort calls is also the order of the pin counts checked in
    // readFromStream.
    analogueOut_ = &addPort(std::make_unique<THT_USB_8841AOutPort>(*analogueIn_));
    rebuildPinList();
    address = 0;
    applyAddress();
}

std::vector<HtPacing*> THT_USB_8841::pacings() {
    return {&digitalOut_->pacing, &analogueIn_->pacing, &analogueOut_->pacing};
}

void THT_USB_8841::startCard() {
    // The mode goes into bits 4 and 5: mode 2 gives 0x44 | 0x20 = 0x64. The fixed bits switch on
    // the PCF8591's analogue output and its step to the next channel after each byte, on which the
    // block read relies.
    analogueIn_->controlByte = uint8_t(0x44 | analogueIn_->mode() << 4);
}

void THT_USB_8841::getKonfigData() {
    THygrosensUsbCard::getKonfigData();
    if (!konfigDialog) return;
    modeEdit_ = analogueIn_->mode();
    konfigDialog
        ->AddCombo(Translate(QStringLiteral("Modus")), modeEdit_, THT_USB_8841AInPort::ModeList(), 180)
        .OnChange = [this](TProp&) { ModusChange(); };
    ModusChange();
}

void THT_USB_8841::ModusChange() {
    if (!konfigDialog) return;
    // The row is found by its translated label, which must stay the same text as in getKonfigData.
    // If it is not found the cast gives null and the pins stay.
    const auto* combo =
        dynamic_cast<const TComboProp*>(konfigDialog->Find(Translate(QStringLiteral("Modus"))));
    // Only a new mode makes new pins: the ranges edited for the present ones stay.
    if (!combo || combo->ItemIndex < 0 || combo->ItemIndex == analogueIn_->mode()) return;
    analogueIn_->setMode(combo->ItemIndex);
    // The pin list is rebuilt before the editor is given the ports, because setMode has just
    // replaced the pins.
    rebuildPinList();
    SetPinEditorPorts(*this);
}

void THT_USB_8841::applyKonfig() {
    THygrosensUsbCard::applyKonfig();
    // When ModusChange has already set this mode the test is false, and the ranges edited on the
    // new pins survive.
    if (modeEdit_ >= 0 && modeEdit_ != analogueIn_->mode()) analogueIn_->setMode(modeEdit_);
    rebuildPinList();
}

void THT_USB_8841::writeToStream(ValueWriter& writer) const {
    TIOInterface::writeToStream(writer);
    // The mode follows the interface record; readFromStream must read in the same order.
    writer.WriteInteger(analogueIn_->mode());
}

void THT_USB_8841::readFromStream(ValueReader& reader) {
    TIOInterface::readFromStream(reader);
    const int mode = reader.ReadCount(0, 3, "PCF8591 mode");
    // The pins come from the record; they must be those of the mode.
    expectPortPinCounts(reader, *this, {8, 8, size_t(THT_USB_8841AInPort::PinCount(mode)), 1});
    // Stored without setMode, which would replace the pins just read and lose their ranges.
    analogueIn_->storeMode(mode);
}
