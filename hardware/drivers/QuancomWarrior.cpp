/*
 * Drives a USB card with eight relays and a USB input/output module with four write and four read
 * ports, each through a vendor library bound at run time. One binding per library, and for the
 * module one handle from opening all devices, are shared by the whole program. A start checks the
 * library and fetches the device handle; steps then pass pin levels as bit words and skip a write
 * when the word has not changed. The relay card is closed again at the stop, whereas the module's
 * devices stay open until their library is unloaded.
 */
#include "hardware/drivers/QuancomWarrior.h"

#include <algorithm>

#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "core/stream/ValueStream.h"
#include "hardware/drivers/VendorBinding.h"
#include "hardware/framework/DriverFrame.h"
#include "hardware/framework/PinEdit.h"

namespace {

using L = long;

// ---------------------------------------------------------------- relay-card library

enum QlibEntry : size_t { OpenCard, CloseCard, WriteDO8 };
// The entries that must all be found before the library counts as ready. The enumerators index the
// name list in Qlib(), so both must keep the same order.
constexpr std::array<size_t, 3> kQlibCalled{OpenCard, CloseCard, WriteDO8};

VendorBinding<3>& Qlib() {
    static VendorBinding<3> binding(VendorLibraryNamed("QLIB32.dll"),
                                    {"QAPIExtOpenCard", "QAPIExtCloseCard", "QAPIExtWriteDO8"});
    return binding;
}

bool QlibReady() {
    return Qlib().Has(kQlibCalled);
}

// Parallel to TypeList(): cardType indexes both, so index 1 opens the card with code 67 and shows
// the second name. A new type needs an entry in each, and the limits on cardType further down must
// grow with it.
constexpr int kTypeCodes[] = {64, 67};
const QStringList& TypeList() {
    static const QStringList list{"USBREL8", "USBREL8LC"};
    return list;
}

// ---------------------------------------------------------------- IO-Warrior library

enum IowEntry : size_t {
    // The order is that of the names in IowKit(); an entry moved here alone would call a different
    // function with the wrong arguments.
    IowOpenDevice,
    IowGetNumDevs,
    IowCloseDevice,
    IowGetDeviceHandle,
    IowGetProductId,
    IowWrite,
    IowReadImmediate
};
constexpr std::array<size_t, 7> kIowCalled{IowOpenDevice,      IowGetNumDevs,   IowCloseDevice,
                                           IowGetDeviceHandle, IowGetProductId, IowWrite,
                                           IowReadImmediate};

// The handle the one open of all devices answered when the library was loaded; closed before
// the library is freed.
void*& KeptDevices() {
    static void* handle = nullptr;
    return handle;
}

VendorBinding<7>& IowKit() {
    // The lambda runs once, on first use, so the unload handler is registered a single time. The
    // inner binding is static too, which lets the handler name it without a capture.
    static VendorBinding<7>& binding = []() -> VendorBinding<7>& {
        static VendorBinding<7> b(
            IowKitLibrary(),
            {"IowKitOpenDevice", "IowKitGetNumDevs", "IowKitCloseDevice", "IowKitGetDeviceHandle",
             "IowKitGetProductId", "IowKitWrite", "IowKitReadImmediate"});
        IowKitLibrary().SetBeforeUnload([] {
            if (auto close = b.Get<void (*)(void*)>(IowCloseDevice)) close(KeptDevices());
            KeptDevices() = nullptr;
        });
        return b;
    }();
    return binding;
}

// Loads the library unless it is loaded; a new load opens every device once.
bool LoadIowKit() {
    auto& lib = IowKit();
    // An already loaded library returns here without opening again; a second open would overwrite
    // the kept handle, and the first could no longer be closed.
    if (lib.Loaded()) return lib.Has(kIowCalled);
    if (!lib.Load()) return false;
    if (auto open = lib.Get<void* (*)()>(IowOpenDevice)) KeptDevices() = open();
    return lib.Has(kIowCalled);
}

// The devices a configuration lists are numbered by the interface's 16-bit address.
constexpr int kMaxDevices = 0xFFFF;

}  // namespace

// ---------------------------------------------------------------- TQuancom_USBREL8

TQuancom_USBREL8_DOutPort::TQuancom_USBREL8_DOutPort() {
    name = tr3("Relais", "Relays", "Relais");
    AddNumberedDigitalPins(*this, tr3("Relais", "Relay", "Relais"), "R", 1, 8);
    setInputFlag(false);
}

bool TQuancom_USBREL8_DOutPort::write() {
    // Handle 0 means that no card is open. Leaving before lastWord is touched keeps an unsent word
    // from being taken as written.
    if (handle == 0 || !QlibReady()) return false;
    const uint16_t word = pinsToWord16();
    if (word == lastWord) return false;
    lastWord = word;
    Qlib().Call<int>(WriteDO8, 0, L(handle), L(0), L(word), L(0));
    return true;
}

// The pause follows only a real write; a step with unchanged relays costs no waiting time.
void TQuancom_USBREL8_DOutPort::MachEsJetzt() {
    if (write()) delayMs(10.0);
}

void TQuancom_USBREL8_DOutPort::resetPins() {
    if (handle == 0) return;
    // The pins go to their reset levels first, since write() builds its word from them.
    TIOPort::resetPins();
    // The stop comes through here: the pause after the write runs no steps of the circuit
    // that is being stopped.
    if (write()) delayMs(-10.0);
}

TQuancom_USBREL8::TQuancom_USBREL8() {
    name = QStringLiteral("Quancom USBREL8");
    port_ = &addPort(std::make_unique<TQuancom_USBREL8_DOutPort>());
    address = 0;
    applyAddress();
    rebuildPinList();
    helpContext = 37000;
}

QString TQuancom_USBREL8::MissingText() {
    return tr3(
        "Für dieses Gerät ist die \"Quancom Library\" des Herstellers erforderlich.\r"
        "Installieren Sie die Software von der CD des Geräteherstellers.",
        "This device requires the manufacturers \"Quancom Library\".\r"
        "Install the software from the CD-ROM delivered with the device.",
        "Ce module nécessite le fichier \"Quancom Library\".\r"
        "Installez le logiciel depuis le CD livré avec le module.");
}

bool TQuancom_USBREL8::driverMissing() const {
    return Qlib().Missing(kQlibCalled);
}

QString TQuancom_USBREL8::driverMissingText() const {
    return MissingText() + QLatin1Char('\r') + LibraryMissingReason(Qlib().Library());
}

void TQuancom_USBREL8::DescribeActiveContent(ActiveContent& out) const {
    Qlib().DescribeLoad(out);
}

// Loading comes before the check, and the message appears only on failure. Both the configuration
// and the simulation start pass through here.
bool TQuancom_USBREL8::CheckDriver() {
    Qlib().Load();
    if (QlibReady()) return true;
    showDriverMissing(*this, QStringLiteral("Quancom USBREL8"));
    return false;
}

int TQuancom_USBREL8::showKonfig() {
    if (!CheckDriver()) {
        cancelKonfig();
        return mrCancel;
    }
    return TIOInterface::showKonfig();
}

void TQuancom_USBREL8::getKonfigData() {
    TIOInterface::getKonfigData();
    if (!konfigDialog) return;
    // The list outlives the call, so it is emptied and refilled each time: otherwise a second
    // opening would show eight cards instead of four, and labels would stay in an earlier
    // language.
    static QStringList cards;
    cards.clear();
    for (int n = 0; n <= 3; ++n)
        cards << Translate(QStringLiteral("Karte")) + QStringLiteral(" #") + QString::number(n);
    // The dialog edits this copy; cardType itself changes only in applyKonfig().
    typeEdit_ = cardType;
    konfigDialog->AddCombo(Translate(QStringLiteral("Karte")), addressValue, cards, 120);
    konfigDialog->AddCombo(Translate(QStringLiteral("Typ")), typeEdit_, TypeList(), 120);
}

void TQuancom_USBREL8::applyKonfig() {
    TIOInterface::applyKonfig();
    // A combo left without a choice (its value was beyond the list) keeps the setting.
    if (addressValue >= 0) address = uint16_t(addressValue);
    if (typeEdit_ >= 0 && typeEdit_ <= 1) cardType = typeEdit_;
    applyAddress();
}

void TQuancom_USBREL8::SimStart() {
    // Cleared first, so that a failed driver check leaves the port with handle 0 and its writes do
    // nothing.
    handle_ = 0;
    if (CheckDriver())
        handle_ = Qlib().Call<int>(OpenCard, 0, L(kTypeCodes[cardType == 1 ? 1 : 0]), L(address));
    port_->handle = handle_;
    TIOInterface::SimStart();
}

void TQuancom_USBREL8::switchOutputsOff() {
    resetPins();
}

// The pins are reset while the card is still open, because the port cannot write without its
// handle. Both copies of the handle are then zeroed, so a repeated stop neither closes the card
// twice nor writes to a closed one.
void TQuancom_USBREL8::SimStop() {
    // Writes only what changed: nothing after switchOutputsOff.
    resetPins();
    TIOInterface::SimStop();
    if (Qlib().Loaded() && handle_ != 0) {
        Qlib().Call<int>(CloseCard, 0, L(handle_));
        handle_ = 0;
        port_->handle = 0;
    }
}

void TQuancom_USBREL8::writeToStream(ValueWriter& writer) const {
    // The card index alone is the address everywhere else (settings file, library); only the
    // record packs the type with it.
    auto& self = const_cast<TQuancom_USBREL8&>(*this);
    const uint16_t index = address;
    // Type in the high byte, card in the low one: type 1 with card 2 is stored as 0x0102, or 258.
    // The address is swapped only while the base class writes the record and is put back right
    // after.
    self.address = uint16_t((cardType & 0xFF) << 8 | (index & 0xFF));
    TIOInterface::writeToStream(writer);
    self.address = index;
}

void TQuancom_USBREL8::readFromStream(ValueReader& reader) {
    TIOInterface::readFromStream(reader);
    expectPortPinCounts(reader, *this, {8});
    // Undoes the packing of writeToStream(): 258 gives type 1 here and card 2 from the low byte
    // below. Records with a high byte of 0 mean type 0.
    const int type = address >> 8;
    if (type > 1) reader.Fail(QStringLiteral("TQuancom_USBREL8: card type %1").arg(type));
    cardType = type;
    address &= 0xFF;
    applyAddress();
}

void TQuancom_USBREL8::saveSettings(IniFile& ini, const QString& section) const {
    saveDeviceSetting(*this, ini, section);
}

void TQuancom_USBREL8::loadSettings(const IniFile& ini, const QString& section) {
    loadDeviceSetting(*this, ini, section);
}

// ---------------------------------------------------------------- TWarrior

TWarriorDIOPort::TWarriorDIOPort(int digit, bool write) {
    SetLetter(digit, write);
}

// Removes the existing pins before adding eight new ones, so a repeated call does not pile them
// up. Digit 2 for writing gives the pins W2.0 to W2.7.
void TWarriorDIOPort::SetLetter(int digit, bool write) {
    const QString d = QString::number(digit);
    name = QStringLiteral("Port ") + d + (write ? QStringLiteral(" (Write)") : QStringLiteral(" (Read)"));
    clearPins();
    for (int n = 0; n < 8; ++n)
        addPin(
            QStringLiteral("Port %1 Bit %2").arg(d).arg(n),
            (write ? QStringLiteral("W") : QStringLiteral("R")) + d + QLatin1Char('.') + QString::number(n),
            0.0L, 5.0L, false);
    setInputFlag(!write);
}

TWarrior::TWarrior() {
    name = QStringLiteral("IO-Warrior 24/40");
    // Indices 0 to 3 are the write ports and 4 to 7 the read ports, with digits 0 to 3 in each
    // group: index 5 is "Port 1 (Read)". MachEsJetzt() relies on this split.
    for (int k = 0; k < 8; ++k) ports_[size_t(k)] = &addPort(std::make_unique<TWarriorDIOPort>(k % 4, k < 4));
    rebuildPinList();
    address = 0;
    applyAddress();
}

bool TWarrior::driverMissing() const {
    return IowKit().Missing(kIowCalled);
}

QString TWarrior::driverMissingText() const {
    return DriverMissingText(&IowKit().Library());
}

void TWarrior::DescribeActiveContent(ActiveContent& out) const {
    IowKit().DescribeLoad(out);
}

bool TWarrior::CheckDriver() {
    if (LoadIowKit()) return true;
    showDriverMissing(*this);
    return false;
}

void TWarrior::getKonfigData() {
    TIOInterface::getKonfigData();
    // The list is built once per interface and then kept. Its first entry stands for no device, so
    // the index of every other entry is the device number stored as the address.
    if (devices_.isEmpty()) {
        devices_ << Translate(QStringLiteral("Kein"));
        if (CheckDriver()) {
            const int n = std::clamp(IowKit().Call<int>(IowGetNumDevs, 0), 0, kMaxDevices);
            for (int k = 1; k <= n; ++k) devices_ << QStringLiteral("IO-Warrior #") + QString::number(k);
        }
    }
    // A number beyond the list falls back to no device: with two devices the list has three
    // entries, so 3 becomes 0.
    if (addressValue >= devices_.size()) addressValue = 0;
    if (!konfigDialog) return;
    konfigDialog->AddCombo(Translate(QStringLiteral("Gerät")), addressValue, devices_, 130);
}

void TWarrior::applyKonfig() {
    if (addressValue >= 0) address = uint16_t(addressValue);
    TIOInterface::applyKonfig();
    rebuildPinList();
    applyAddress();
}

void TWarrior::SimStart() {
    if (!CheckDriver()) return;
    auto& lib = IowKit();
    device_ = lib.Call<void*>(IowGetDeviceHandle, nullptr, L(address));
    // Without a device (none chosen, or not plugged in) nothing is asked of the library.
    productId_ = device_ ? uint16_t(lib.Call<int>(IowGetProductId, 0, device_) & 0xFFFF) : 0;
    // Device values use at most 32 bits, so this 64-bit pattern matches none of them and the first
    // step with a known product id writes, even if all pins are low.
    lastWritten_ = ~uint64_t(0);
    TIOInterface::SimStart();
    applyAddress();
    OnWait = ports_[0]->OnWait;
}

void TWarrior::MachEsJetzt() {
    if (busy || !running || !device_ || !IowKit().Has(kIowCalled)) return;
    auto& lib = IowKit();
    uint8_t report[5] = {0, 0, 0, 0, 0};
    // Byte 0 of the report stays 0; port k goes into byte k + 1.
    for (int k = 0; k < 4; ++k) report[k + 1] = uint8_t(ports_[size_t(k)]->pinsToWord16() & 0xFF);
    size_t length = 0;
    uint64_t value = 0;
    // Product id 0x1500 gets all four write ports, 0x1501 only the first two, so changes on the
    // other two cause no write there. Any other id leaves the length at 0: nothing is written, but
    // the inputs are still read. Ports 0 and 1 holding 1 and 2 give the value 0x0201.
    if (productId_ == 0x1500) {
        length = 5;
        value = uint64_t(report[1]) | uint64_t(report[2]) << 8 | uint64_t(report[3]) << 16 |
                uint64_t(report[4]) << 24;
    } else if (productId_ == 0x1501) {
        length = 3;
        value = uint64_t(report[1]) | uint64_t(report[2]) << 8;
    }
    if (length != 0 && value != lastWritten_) {
        lib.Call<int>(IowWrite, 0, device_, L(0), static_cast<void*>(report), L(length));
        lastWritten_ = value;
    }
    LibraryInt read;
    lib.Call<int>(IowReadImmediate, 0, device_, read.Address());
    const uint32_t inputs = uint32_t(read.Value());
    // The lowest byte belongs to the first read port: inputs of 0x0180 put 0x80 on index 4 and
    // 0x01 on index 5.
    for (int k = 0; k < 4; ++k) ports_[size_t(k + 4)]->pinsFromWord16(uint16_t((inputs >> (8 * k)) & 0xFF));
    delayMs(10.0);
}

void TWarrior::readFromStream(ValueReader& reader) {
    TIOInterface::readFromStream(reader);
    expectPortPinCounts(reader, *this, {8, 8, 8, 8, 8, 8, 8, 8});
}

void TWarrior::saveSettings(IniFile& ini, const QString& section) const {
    saveDeviceSetting(*this, ini, section);
}

void TWarrior::loadSettings(const IniFile& ini, const QString& section) {
    loadDeviceSetting(*this, ini, section);
}
