/*
 * Exchanges pin values with a USB device by reading and writing single bytes of a memory area that
 * the vendor library provides. Starting the simulation opens the chosen device, starts the
 * transfer and hands the area's address to every port; stopping takes it away again. Each port
 * knows the fixed byte offset of its data, and its step copies between that place and its pins.
 * While no area is there, reads give 0 and writes do nothing. The device is chosen by the
 * interface's address, where 0 means none and n means the library's device n - 1.
 */
#include "hardware/drivers/RoboInterface.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "core/stream/ValueStream.h"
#include "hardware/drivers/VendorBinding.h"
#include "hardware/framework/DriverFrame.h"
#include "hardware/framework/PinEdit.h"
#include "platform/Clock.h"
#include "platform/Rounding.h"

namespace {

using L = long;

// These values index the name list in FtLib, so both must keep the same order and the same count
// of 15.
enum FtEntry : size_t {
    InitFtLib,
    InitFtUsbDeviceList,
    GetAnzFtUsbDevice,
    GetNumFtUsbDevice,
    GetFtUsbDeviceHandle,
    GetFtLongNameStrg,
    OpenFtUsbDevice,
    SetDistanceSensorMode,
    SetFtDistanceSensorMode,
    StartFtTransferArea,
    GetFtTransferAreaAddress,
    StopFtTransferArea,
    CloseFtDevice,
    CloseFtLib,
    GetFtShortNameStrg
};

// One binding serves every interface object. It is made at the first call, and the library itself
// is loaded only through Load.
VendorBinding<15>& FtLib() {
    static VendorBinding<15> binding(
        VendorLibraryNamed("FTLib.dll"),
        {"InitFtLib", "InitFtUsbDeviceList", "GetAnzFtUsbDevice", "GetNumFtUsbDevice", "GetFtUsbDeviceHandle",
         "GetFtLongNameStrg", "OpenFtUsbDevice", "SetDistanceSensorMode", "SetFtDistanceSensorMode",
         "StartFtTransferArea", "GetFtTransferAreaAddress", "StopFtTransferArea", "CloseFtDevice",
         "CloseFtLib", "GetFtShortNameStrg"});
    return binding;
}

// The library counts as there when it loads; an entry it lacks is simply not called.
constexpr std::array<size_t, 0> kNeeded{};

// The first of two names under which library versions export the same entry.
size_t Either(size_t first, size_t second) {
    // Useful only once the library is loaded, since before that no entry is found and the second
    // name is returned.
    return FtLib().Entry(first) ? first : second;
}

// The index counts from 0, while the addresses and the numbers shown to the user count from 1.
void* DeviceHandle(long index) {
    return FtLib().Call<void*>(GetFtUsbDeviceHandle, nullptr, index);
}

// The devices a configuration lists are numbered by the interface's 16-bit address.
constexpr int kMaxDevices = 0xFFFF;
// Bounds the search for the terminating zero, so a longer name is cut after 256 bytes.
constexpr size_t kMaxNameBytes = 256;

// A null handle or a null name gives an empty string, so a nameless device still gets its line in
// the list.
QString LongName(void* handle) {
    const char* name = handle ? FtLib().Call<const char*>(GetFtLongNameStrg, nullptr, handle) : nullptr;
    return name ? QString::fromLatin1(name, qsizetype(strnlen(name, kMaxNameBytes))) : QString();
}

QString PortText(const char* text) {
    return QString::fromLatin1(text);
}

}  // namespace

// ---------------------------------------------------------------- the area

uint8_t RoboArea::byte(size_t offset) const {
    // Without an area every input reads as 0, and so does word(), which is built from two of these
    // bytes.
    if (!bytes_) return 0;
    return std::atomic_ref<uint8_t>(bytes_[offset]).load(std::memory_order_relaxed);
}

void RoboArea::setByte(size_t offset, uint8_t value) const {
    if (bytes_) std::atomic_ref<uint8_t>(bytes_[offset]).store(value, std::memory_order_relaxed);
}

// ---------------------------------------------------------------- ports

TRoboInterfaceDINPort::TRoboInterfaceDINPort(int module) : TRoboInterfacePort(size_t(module)) {
    // Each module takes one byte, at the offset equal to its number: module 2 reads byte 2 into
    // E17 to E24.
    static const char* const classes[] = {"TRoboInterfaceDINPort1", "TRoboInterfaceDINPort2",
                                          "TRoboInterfaceDINPort3", "TRoboInterfaceDINPort4"};
    static const char* const names[] = {"E1..E8", "ROBO Ext.1: E9..E16", "ROBO Ext.2: E17..E24",
                                        "ROBO Ext.3: E25..E32"};
    // The mask keeps the index within the four table entries.
    className_ = classes[module & 3];
    name = PortText(names[module & 3]);
    AddNumberedDigitalPins(*this, QStringLiteral("E"), "E", 8 * module + 1, 8 * module + 8);
    setInputFlag(true);
}

void TRoboInterfaceDINPort::MachEsJetzt() {
    pinsFromWord16(area.byte(offset_));
}

TRoboInterfaceDOUTPort::TRoboInterfaceDOUTPort(int module) : TRoboInterfacePort(64 + size_t(module)) {
    // The output bytes start at 64, one for each module: module 1 writes byte 65 from O9 to O16.
    static const char* const classes[] = {"TRoboInterfaceDOUTPort1", "TRoboInterfaceDOUTPort2",
                                          "TRoboInterfaceDOUTPort3", "TRoboInterfaceDOUTPort4"};
    static const char* const names[] = {"O1..O8 (M1-M4)", "ROBO Ext.1: O9..O16 (M5-M8)",
                                        "ROBO Ext.2: O17..O24 (M9-M12)", "ROBO Ext.3: O25..O32 (M13-M16)"};
    className_ = classes[module & 3];
    name = PortText(names[module & 3]);
    AddNumberedDigitalPins(*this, QStringLiteral("O"), "O", 8 * module + 1, 8 * module + 8);
    setInputFlag(false);
}

void TRoboInterfaceDOUTPort::MachEsJetzt() {
    // The whole byte is written at every step, whether or not a pin has changed.
    area.setByte(offset_, uint8_t(pinsToWord16() & 0xFF));
}

TRoboInterfaceAINPort::TRoboInterfaceAINPort() : TRoboInterfacePort(16) {
    name = PortText("A1,A2, AY, AY, ...");
    // The order of the rows sets the address: pin i is read from 16 + 2 * i, so DS1 at index 11
    // comes from 38, which is 0x26. The hex number in a description is only text, and a row
    // inserted or moved would shift the pins after it.
    static const struct {
        const char* description;
        const char* id;
        int max;
    } values[] = {
        {"AX (0x10)", "AX", 1023},
        {"AY (0x12)", "AY", 1023},
        {"A1 (0x14)", "A1", 10},
        {"A2 (0x16)", "A2", 10},
        {"AZ (0x18)", "AZ", 10},
        {"AV (0x1A)", "AV", 10},
        {"D1 (0x1C)", "D1", 10},
        {"D2 (0x1E)", "D2", 10},
        {"AX (Ext1) (0x20)", "AXE1", 1023},
        {"AX (Ext2) (0x22)", "AXE2", 1023},
        {"AX (Ext3) (0x24)", "AXE3", 1023},
        {"DS1 (0x26)", "DS1", 1023},
        {"DS2 (0x28)", "DS2", 1023},
        {"Res1 (0x2A)", "Res1", 1023},
        {"Res2 (0x2C)", "Res2", 1023},
        {"Res3 (0x2E)", "Res3", 1023},
    };
    for (const auto& v : values) {
        // The raw range is 0 to 1023 for every pin; only the value range differs, ending at 10 or
        // at 1023.
        TPin& pin = addPin(PortText(v.description), PortText(v.id), 0.0L, Extended(v.max), true);
        pin.rawMin = 0;
        pin.rawMax = 1023;
    }
    setInputFlag(true);
}

void TRoboInterfaceAINPort::MachEsJetzt() {
    // The limit of 16 words keeps the reads within bytes 16 to 47, just below the timers at 48.
    for (size_t i = 0; i < pins.size() && i < 16; ++i) rawToValue(*pins[i], area.word(offset_ + 2 * i));
}

TRoboInterfaceRFPort::TRoboInterfaceRFPort() : TRoboInterfacePort(14) {
    name = PortText("IR Control");
    for (const char* id : {"T0", "T1", "T2", "T3", "C"})
        addPin(PortText(id), PortText(id), 0.0L, 5.0L, false);
    setInputFlag(true);
}

void TRoboInterfaceRFPort::MachEsJetzt() {
    // Only the five low bits belong to the pins, T0 to T3 on bits 0 to 3 and C on bit 4; the mask
    // drops the others.
    pinsFromWord16(area.byte(offset_) & 0x1F);
}

TRoboInterfacePWMPort1::TRoboInterfacePWMPort1() : TRoboInterfacePort(80) {
    name = PortText("PWM");
    for (int n = 1; n <= 32; ++n) {
        // Each value has a byte of its own, so PW1 goes to byte 80 and PW32 to byte 111.
        const QString id = QStringLiteral("PW%1").arg(n);
        addPin(id, id, 0.0L, 100.0L, false);
    }
    setInputFlag(false);
}

// Reduces a percentage to the eight steps the area holds. Values outside 0 to 100 are clamped
// first, so the result cannot exceed 7.
uint8_t TRoboInterfacePWMPort1::PwmByte(Extended value) {
    // A value that is no number counts as 0.
    const Extended v = std::isnan(value) ? 0.0L : std::clamp(value, 0.0L, 100.0L);
    // 50 gives 3.5 and rounds to the even 4; 7 gives 0.49 and becomes 0, while 8 gives 0.56 and
    // becomes 1.
    return uint8_t(RoundToInt64(7.0L * v / 100.0L));
}

void TRoboInterfacePWMPort1::MachEsJetzt() {
    for (size_t i = 0; i < pins.size() && i < 32; ++i) area.setByte(offset_ + i, PwmByte(pins[i]->value));
}

TRoboInterfaceTimerPort::TRoboInterfaceTimerPort() : TRoboInterfacePort(48) {
    name = PortText("Timer");
    static const char* const timers[][2] = {{"Timer 1ms inc.", "1ms"},     {"Timer 10ms inc.", "10ms"},
                                            {"Timer 100ms inc.", "100ms"}, {"Timer 1s inc.", "1s"},
                                            {"Timer 10s inc.", "10s"},     {"Timer 1min inc.", "1m"}};
    // The timers are 16-bit words from byte 48 on, in the order of this table, so the 1s timer at
    // index 3 is read from byte 54.
    for (const auto& t : timers) addPin(PortText(t[0]), PortText(t[1]), 0.0L, 65535.0L, false);
    setInputFlag(true);
}

void TRoboInterfaceTimerPort::MachEsJetzt() {
    // Taken once before the loop, so all the timer pins of a step carry the same time stamp.
    const int64_t now = CurrentClock().PerfCounter();
    for (size_t i = 0; i < pins.size() && i < 6; ++i) {
        pins[i]->value = Extended(area.word(offset_ + 2 * i));
        pins[i]->timeStamp = now;
    }
}

// ---------------------------------------------------------------- TRoboInterface

TRoboInterface::TRoboInterface() {
    name = QStringLiteral("ROBO Interface");
    // The order in which the ports are added is also the order of the pin counts checked in
    // readFromStream; change both together.
    for (int k = 0; k < 4; ++k) addPort(std::make_unique<TRoboInterfaceDINPort>(k));
    for (int k = 0; k < 4; ++k) addPort(std::make_unique<TRoboInterfaceDOUTPort>(k));
    addPort(std::make_unique<TRoboInterfaceAINPort>());
    addPort(std::make_unique<TRoboInterfaceRFPort>());
    addPort(std::make_unique<TRoboInterfacePWMPort1>());
    addPort(std::make_unique<TRoboInterfaceTimerPort>());
    rebuildPinList();
    address = 0;
    // area_ is still null here, so the ports start without an area until SimStart hands one out.
    applyAddress();
}

TRoboInterface::~TRoboInterface() {
    // Freed while the exchange runs: the device is closed first.
    if (opened_ && FtLib().Loaded()) {
        FtLib().Call<long>(StopFtTransferArea, 0, handle_);
        FtLib().Call<long>(CloseFtDevice, 0, handle_);
    }
}

bool TRoboInterface::driverMissing() const {
    // The list of needed entries is empty, so an entry the library lacks does not make the driver
    // count as missing.
    return FtLib().Missing(kNeeded);
}

QString TRoboInterface::driverMissingText() const {
    return DriverMissingText(&FtLib().Library());
}

void TRoboInterface::DescribeActiveContent(ActiveContent& out) const {
    FtLib().DescribeLoad(out);
}

bool TRoboInterface::CheckDriver() {
    if (FtLib().Load()) return true;
    showDriverMissing(*this);
    return false;
}

int TRoboInterface::showKonfig() {
    // Only asks whether the library is loaded; the attempt to load it is made in getKonfigData.
    if (!FtLib().Loaded()) {
        cancelKonfig();
        return mrCancel;
    }
    return TIOInterface::showKonfig();
}

void TRoboInterface::getKonfigData() {
    TIOInterface::getKonfigData();
    // The address doubles as the index into the device list, with 0 for the entry that means no
    // device.
    deviceEdit_ = addressValue;
    if (!CheckDriver()) return;
    auto& lib = FtLib();
    lib.Call<long>(InitFtLib, 0);
    lib.Call<long>(InitFtUsbDeviceList, 0);
    // The list is filled once and then kept by this object, so later configurations show the same
    // devices.
    if (devices_.isEmpty()) {
        devices_ << Translate(QStringLiteral("Kein"));
        // A negative count becomes 0, and the upper limit keeps every list index within the 16-bit
        // address.
        const int count =
            std::clamp(lib.Call<int>(Either(GetAnzFtUsbDevice, GetNumFtUsbDevice), 0), 0, kMaxDevices);
        for (int i = 0; i < count; ++i)
            devices_ << QStringLiteral("Interface #%1-").arg(i + 1) + LongName(DeviceHandle(L(i)));
    }
    // An address with no entry in the list, such as 3 when only one device was found, falls back
    // to 0, no device.
    if (deviceEdit_ < 0 || deviceEdit_ >= devices_.size()) deviceEdit_ = 0;
    SetPinEditorPorts(*this);
    if (konfigDialog) konfigDialog->AddCombo(Translate(QStringLiteral("Gerät")), deviceEdit_, devices_, 250);
}

void TRoboInterface::applyKonfig() {
    // The address is set before the inherited call and applyAddress, so both work with the new
    // device number.
    if (deviceEdit_ >= 0) address = uint16_t(deviceEdit_);
    TIOInterface::applyKonfig();
    rebuildPinList();
    applyAddress();
}

// The ports hold copies of the pointer, so this must run after area_ changes; otherwise they would
// go on using the old one.
void TRoboInterface::applyAddress() {
    TIOInterface::applyAddress();
    for (const auto& port : ports)
        if (auto* p = dynamic_cast<TRoboInterfacePort*>(port.get())) p->area = RoboArea(area_);
}

void TRoboInterface::SimStart() {
    opened_ = false;
    area_ = nullptr;
    if (!CheckDriver()) return;
    auto& lib = FtLib();
    lib.Call<long>(InitFtLib, 0);
    lib.Call<long>(InitFtUsbDeviceList, 0);
    // No device chosen, or none under that number: nothing to open, and the library is not
    // handed a handle it did not give.
    handle_ = address == 0 ? nullptr : DeviceHandle(L(address) - 1);
    // opened_ stays false and area_ null on this way out, so the steps that follow do nothing.
    if (!handle_) return;
    // The library reports success with 0. The -1 is the result when the entry is absent, so that
    // counts as a failed open.
    opened_ = lib.Call<int>(OpenFtUsbDevice, -1, handle_) == 0;
    if (!opened_) return;
    lib.Call<long>(Either(SetDistanceSensorMode, SetFtDistanceSensorMode), 0, handle_, L(1), L(20), L(20),
                   L(500), L(500), L(2), L(2));
    lib.Call<long>(StartFtTransferArea, 0, handle_, static_cast<void*>(nullptr));
    // If this yields null, the steps do nothing, but opened_ stays true so that SimStop still
    // stops the transfer and closes the device.
    area_ = static_cast<uint8_t*>(lib.Call<void*>(GetFtTransferAreaAddress, nullptr, handle_));
    TIOInterface::SimStart();
    applyAddress();
}

void TRoboInterface::SimStop() {
    // The inherited stop comes first, while the device is still open and the ports still have
    // their area.
    TIOInterface::SimStop();
    if (FtLib().Loaded() && opened_) {
        FtLib().Call<long>(StopFtTransferArea, 0, handle_);
        FtLib().Call<long>(CloseFtDevice, 0, handle_);
    }
    // Clearing opened_ keeps the destructor from closing the device a second time, and passing on
    // the null area keeps the ports from touching the library's memory after the close.
    opened_ = false;
    area_ = nullptr;
    applyAddress();
}

void TRoboInterface::MachEsJetzt() {
    if (opened_ && area_) TIOInterface::MachEsJetzt();
}

void TRoboInterface::readFromStream(ValueReader& reader) {
    TIOInterface::readFromStream(reader);
    // One count for each port in the constructor's order: four input ports, four output ports,
    // analogue, infrared, PWM and timers.
    expectPortPinCounts(reader, *this, {8, 8, 8, 8, 8, 8, 8, 8, 16, 5, 32, 6});
}

void TRoboInterface::saveSettings(IniFile& ini, const QString& section) const {
    saveDeviceSetting(*this, ini, section);
}

void TRoboInterface::loadSettings(const IniFile& ini, const QString& section) {
    loadDeviceSetting(*this, ini, section);
}
