#include "hardware/drivers/ElvUsb.h"

#include <algorithm>
#include <cstdint>
#include <functional>

#include "core/services/Conversions.h"
#include "core/services/Language.h"
#include "core/services/props/PropertyPage.h"
#include "core/stream/ValueStream.h"
#include "hardware/drivers/VendorBinding.h"
#include "hardware/framework/DriverFrame.h"
#include "platform/IniFile.h"

namespace {

constexpr char kStx = 0x02;
constexpr char kEtx = 0x03;
// A frame byte of 02h, 03h or 05h goes as 05h and the byte + 10h.
constexpr char kEscape = 0x05;
constexpr double kUio88WaitMs = 10;
// The UAD 8 reads no more than this a step.
constexpr int kUad8ReadLimit = 90;
// More devices than one system takes are not looked at, whatever the library counts.
constexpr uint32_t kMaxFtdiDevices = 256;
// An answer that never ends: what arrived is dropped beyond this, well above any frame.
constexpr qsizetype kUio88TextLimit = 64;

const char* const kUio88Description = "ELV USB-I/O-Interface";
const char* const kUad8Description = "ELV USB-AD-Wandler";

// Arguments of the device list: the number of devices; by index, the description or the
// serial number.
constexpr unsigned long kListNumberOnly = 0x80000000UL;
constexpr unsigned long kListDescriptionByIndex = 0x40000002UL;
constexpr unsigned long kListSerialByIndex = 0x40000001UL;
constexpr unsigned long kOpenBySerialNumber = 1;
constexpr unsigned long kPurgeRx = 1;
constexpr unsigned long kPurgeTx = 2;

enum D2xxEntry : size_t {
    FtOpen,
    FtOpenEx,
    FtClose,
    FtSetBaudRate,
    FtSetDataCharacteristics,
    FtSetFlowControl,
    FtSetTimeouts,
    FtSetChars,
    FtWrite,
    FtRead,
    FtPurge,
    FtGetQueueStatus,
    FtListDevices,
    D2xxEntryCount
};

// The chip maker's functions, bound from one of the two library slots: the UIO88 loads its
// copy from the program folder, the UAD 8 by the system's search. Each call answers the
// library's status, 0 for success (1 when the entry is absent).
class D2xx {
public:
    explicit D2xx(const char* vendorName)
        : binding_(VendorLibraryNamed(vendorName),
                   {"FT_Open", "FT_OpenEx", "FT_Close", "FT_SetBaudRate", "FT_SetDataCharacteristics",
                    "FT_SetFlowControl", "FT_SetTimeouts", "FT_SetChars", "FT_Write", "FT_Read", "FT_Purge",
                    "FT_GetQueueStatus", "FT_ListDevices"}) {}

    VendorBinding<D2xxEntryCount>& Binding() { return binding_; }

    // The number of devices; false when the library could not tell.
    bool DeviceCount(uint32_t& count) {
        LibraryInt n;
        if (Call(FtListDevices, n.Address(), static_cast<void*>(nullptr), kListNumberOnly) != 0) return false;
        count = std::min(uint32_t(n.Value()), kMaxFtdiDevices);
        return true;
    }
    // The description or the serial number of device `index`.
    QByteArray DeviceText(uint32_t index, unsigned long what) {
        char buffer[256] = {};
        Call(FtListDevices, reinterpret_cast<void*>(uintptr_t(index)), static_cast<void*>(buffer), what);
        buffer[sizeof buffer - 1] = 0;
        return QByteArray(buffer);
    }
    int Open(uint32_t index, void*& handle) {
        handle = nullptr;
        return Call(FtOpen, long(index), static_cast<void*>(&handle));
    }
    int OpenBySerial(const QByteArray& serial, void*& handle) {
        handle = nullptr;
        return Call(FtOpenEx, static_cast<const void*>(serial.constData()), kOpenBySerialNumber,
                    static_cast<void*>(&handle));
    }
    int Close(void* h) { return Call(FtClose, h); }
    int SetBaudRate(void* h, unsigned long baud) { return Call(FtSetBaudRate, h, baud); }
    // Word length, stop bits (0: one) and parity (2: even), as the library counts them.
    int SetDataCharacteristics(void* h, unsigned long bits, unsigned long stop, unsigned long parity) {
        return Call(FtSetDataCharacteristics, h, bits, stop, parity);
    }
    int SetFlowControl(void* h, unsigned long flow, unsigned long xon, unsigned long xoff) {
        return Call(FtSetFlowControl, h, flow, xon, xoff);
    }
    int SetChars(void* h) { return Call(FtSetChars, h, 0UL, 0UL, 0UL, 0UL); }
    int SetTimeouts(void* h, unsigned long readMs, unsigned long writeMs) {
        return Call(FtSetTimeouts, h, readMs, writeMs);
    }
    int Purge(void* h, unsigned long mask) { return Call(FtPurge, h, mask); }
    void Write(void* h, const QByteArray& bytes) {
        LibraryInt written;
        Call(FtWrite, h, static_cast<const void*>(bytes.constData()),
             static_cast<unsigned long>(bytes.size()), written.Address());
    }
    // Up to `count` bytes into `buffer`: how many came (never more than asked).
    int Read(void* h, char* buffer, int count) {
        LibraryInt got;
        Call(FtRead, h, static_cast<void*>(buffer), static_cast<unsigned long>(count), got.Address());
        return std::clamp(got.Value(), 0, count);
    }
    int QueueStatus(void* h) {
        LibraryInt n;
        Call(FtGetQueueStatus, h, n.Address());
        return std::max(n.Value(), 0);
    }

private:
    template <class... Args>
    int Call(D2xxEntry e, Args... args) {
        return binding_.Call<int>(e, 1, args...);
    }
    VendorBinding<D2xxEntryCount> binding_;
};

D2xx& Uio88Library() {
    static D2xx library("UIO88.DLL");
    return library;
}

D2xx& Uad8Library() {
    static D2xx library("FTD2XX.dll");
    return library;
}

const std::vector<size_t> kUio88Needed{
    FtOpenEx,         FtClose,       FtSetBaudRate, FtSetDataCharacteristics,
    FtSetFlowControl, FtSetTimeouts, FtSetChars,    FtWrite,
    FtRead,           FtPurge,       FtListDevices};
const std::vector<size_t> kUad8Needed{FtOpen,  FtClose, FtSetBaudRate,    FtSetDataCharacteristics,
                                      FtWrite, FtRead,  FtGetQueueStatus, FtListDevices};

// Loads the library unless it is loaded; false, after `in`'s driver-missing message, when it is
// not there or lacks an entry the module calls.
bool CheckD2xx(D2xx& library, const std::vector<size_t>& needed, const TIOInterface& in) {
    library.Binding().Load();
    if (library.Binding().Has(needed)) return true;
    showDriverMissing(in);
    return false;
}

QByteArray Uio88OutputFrame(uint8_t value) {
    QByteArray frame(1, kStx);
    frame.append('o');
    if (value == 0x02 || value == 0x03 || value == 0x05) {
        frame.append(kEscape);
        frame.append(char(value + 0x10));
    } else {
        frame.append(char(value));
    }
    frame.append(kEtx);
    return frame;
}

// The input byte of a complete answer: STX, "I", the byte (escaped) and ETX.
bool Uio88ParseAnswer(const QByteArray& text, uint8_t& value) {
    if (text.size() < 3 || text.front() != kStx || text.back() != kEtx || text[1] != 'I') return false;
    value = uint8_t(text[2]);
    if (value == uint8_t(kEscape)) {
        const uint8_t next = text.size() > 3 ? uint8_t(text[3]) : 0;
        value = next == 0x12 ? 0x02 : next == 0x13 ? 0x03 : next == 0x15 ? 0x05 : 0;
    }
    return true;
}

// The millivolts of a UAD 8 answer: STX, four decimal digits, ETX.
bool Uad8ParseAnswer(const QByteArray& text, int& millivolts) {
    if (text.size() < 6 || text[0] != kStx || text[5] != kEtx) return false;
    millivolts = 0;
    for (int i = 1; i <= 4; ++i) {
        // Line noise in place of a digit makes the frame invalid like a wrong STX or ETX.
        if (text[i] < '0' || text[i] > '9') return false;
        millivolts = millivolts * 10 + (text[i] - '0');
    }
    return true;
}

void AddPins(TIOPort& port, const QString& description, Extended maxValue) {
    port.clearPins();
    for (int n = 0; n < 8; ++n)
        port.addPin(description + QString::number(n), QStringLiteral("DI%1").arg(n), 0.0L, maxValue, false);
}

// The choices of the device row: "Kein" and the modules `fill` appends, made once, when the
// library is first there. Without the library the user is told and no module is offered.
QStringList ConfigDeviceList(D2xx& library, const std::vector<size_t>& needed, const TIOInterface& in,
                             QStringList& made, const std::function<void(QStringList&)>& fill) {
    const QStringList none{Translate(QStringLiteral("Kein"))};
    if (!CheckD2xx(library, needed, in)) return none;
    if (made.isEmpty()) {
        made = none;
        fill(made);
    }
    return made;
}

// The device row, bound to `addressValue`, over `list`; an index beyond it falls back to none.
void AddDeviceRow(PropertyPage& page, int32_t& addressValue, const QStringList& list) {
    if (addressValue < 0 || addressValue >= list.size()) addressValue = 0;
    page.AddCombo(Translate(QStringLiteral("Gerät")), addressValue, list, 130);
}

}  // namespace

// ---------------------------------------------------------------- UIO88

TUIO88DOutPort::TUIO88DOutPort() {
    AddPins(*this, tr3("Ausgang ", "Output ", "Sortie "), 5.0L);
    setInputFlag(false);
}

void TUIO88DOutPort::MachEsJetzt() {
    const uint8_t value = uint8_t(pinsToWord16() & 0xFF);
    if (value != lastByte) {
        Uio88Library().Write(handle, Uio88OutputFrame(value));
        lastByte = value;
    }
    delayMs(kUio88WaitMs);
}

TUIO88DInPort::TUIO88DInPort() {
    AddPins(*this, tr3("Eingang ", "Input ", "Entrée "), 5.0L);
    setInputFlag(true);
}

void TUIO88DInPort::SimStart() {
    TIOPort::SimStart();
    requestPending = false;
    receiveText.clear();
}

void TUIO88DInPort::MachEsJetzt() {
    D2xx& library = Uio88Library();
    if (!requestPending) {
        library.Purge(handle, kPurgeRx);
        library.Write(handle, QByteArray("\x02I\x03", 3));
        requestPending = true;
        delayMs(kUio88WaitMs);
        return;
    }
    char byte = 0;
    if (library.Read(handle, &byte, 1) != 1) return;
    receiveText.append(byte);
    if (byte != kEtx) {
        if (receiveText.size() > kUio88TextLimit) receiveText.clear();
        return;
    }
    uint8_t value = 0;
    // An invalid answer leaves the request pending: the module is asked again only after a
    // valid one.
    if (Uio88ParseAnswer(receiveText, value)) {
        pinsFromWord16(value);
        requestPending = false;
    }
    receiveText.clear();
}

TUIO88::TUIO88() {
    name = QStringLiteral("ELV-UIO88");
    addPort(std::make_unique<TUIO88DOutPort>());
    addPort(std::make_unique<TUIO88DInPort>());
    rebuildPinList();
    address = 0;
    applyAddress();
}

TUIO88DOutPort& TUIO88::Outputs() const {
    return static_cast<TUIO88DOutPort&>(*ports[0]);
}

TUIO88DInPort& TUIO88::Inputs() const {
    return static_cast<TUIO88DInPort&>(*ports[1]);
}

void TUIO88::SetHandle(void* handle) {
    handle_ = handle;
    Outputs().handle = handle;
    Inputs().handle = handle;
}

bool TUIO88::driverMissing() const {
    return Uio88Library().Binding().Missing(kUio88Needed);
}

QString TUIO88::driverMissingText() const {
    return DriverMissingText(&Uio88Library().Binding().Library());
}

void TUIO88::DescribeActiveContent(ActiveContent& out) const {
    Uio88Library().Binding().DescribeLoad(out);
}

void TUIO88::Scan() {
    D2xx& library = Uio88Library();
    serialNumbers_.clear();
    if (!library.Binding().Load() || !library.Binding().Has(kUio88Needed)) return;
    if (handle_) {
        library.Purge(handle_, kPurgeRx);
        library.Purge(handle_, kPurgeTx);
    }
    uint32_t count = 0;
    if (!library.DeviceCount(count)) return;
    for (uint32_t i = 0; i < count; ++i) {
        if (library.DeviceText(i, kListDescriptionByIndex) != kUio88Description) continue;
        serialNumbers_ << QString::fromLatin1(library.DeviceText(i, kListSerialByIndex));
    }
}

void TUIO88::getKonfigData() {
    TIOInterface::getKonfigData();
    if (!konfigDialog) return;
    const QStringList list =
        ConfigDeviceList(Uio88Library(), kUio88Needed, *this, deviceList_, [this](QStringList& l) {
            Scan();
            for (qsizetype k = 1; k <= serialNumbers_.size(); ++k)
                l << QStringLiteral("ELV - UIO88 #%1").arg(k);
        });
    AddDeviceRow(*konfigDialog, addressValue, list);
}

void TUIO88::applyKonfig() {
    TIOInterface::applyKonfig();
    Scan();
    address = uint16_t(addressValue);
    if (address != 0 && address <= serialNumbers_.size()) preferredSerialNo = serialNumbers_[address - 1];
    applyAddress();
}

void TUIO88::SimStart() {
    ready_ = CheckD2xx(Uio88Library(), kUio88Needed, *this);
    if (!ready_) return;
    D2xx& library = Uio88Library();
    Scan();
    void* handle = nullptr;
    int status = library.OpenBySerial(preferredSerialNo.toLatin1(), handle);
    if (status != 0 && address != 0 && serialNumbers_.size() >= address) {
        preferredSerialNo = serialNumbers_[address - 1];
        status = library.OpenBySerial(preferredSerialNo.toLatin1(), handle);
    }
    // Set up whatever came of it: a module that did not open leaves the calls to fail inside
    // the library, and the pins keep their values.
    library.SetBaudRate(handle, 9600);
    library.SetDataCharacteristics(handle, 8, 0, 2);
    library.SetFlowControl(handle, 0, 0x11, 0x13);
    library.SetChars(handle);
    library.SetTimeouts(handle, 1, 0);
    SetHandle(handle);
    TIOInterface::SimStart();
}

void TUIO88::SimStop() {
    if (!CheckD2xx(Uio88Library(), kUio88Needed, *this)) return;
    TIOInterface::SimStop();
    // The library stays loaded: another UIO88 may still have to close its module through it.
    if (handle_) Uio88Library().Close(handle_);
    SetHandle(nullptr);
    ready_ = false;
}

void TUIO88::MachEsJetzt() {
    if (address == 0 || !running || !ready_ || Outputs().busy || Inputs().busy) return;
    TIOPort& port = outputsNext_ ? static_cast<TIOPort&>(Outputs()) : Inputs();
    outputsNext_ = !outputsNext_;
    port.MachEsJetzt();
}

void TUIO88::writeToStream(ValueWriter& writer) const {
    TIOInterface::writeToStream(writer);
    writer.WriteString(preferredSerialNo);
}

void TUIO88::readFromStream(ValueReader& reader) {
    const std::vector<size_t> counts = portPinCounts(*this);
    TIOInterface::readFromStream(reader);
    expectPortPinCounts(reader, *this, counts);
    preferredSerialNo = reader.ReadString();
}

void TUIO88::saveSettings(IniFile& ini, const QString& section) const {
    saveDeviceSetting(*this, ini, section);
    ini.WriteString(section, QStringLiteral("Prefered_SerialNo"), preferredSerialNo);
}

void TUIO88::loadSettings(const IniFile& ini, const QString& section) {
    address = hexToWord(ini.ReadString(section, QStringLiteral("Device"), QStringLiteral("0000")));
    preferredSerialNo = ini.ReadString(section, QStringLiteral("Prefered_SerialNo"), QString());
    applyAddress();
}

// ---------------------------------------------------------------- UAD 8

TUAD8AINPort::TUAD8AINPort() {
    name = QStringLiteral("ELV-UAD 8");
    for (int n = 0; n < 8; ++n)
        addPin(QStringLiteral("AD %1").arg(n), QStringLiteral("AD%1").arg(n), 0.0L, 2.5L, false);
    setInputFlag(true);
}

TUAD8::TUAD8() {
    name = QStringLiteral("ELV-UAD 8");
    addPort(std::make_unique<TUAD8AINPort>());
    componentInputCount = 0;
    rebuildPinList();
    address = 0;
    applyAddress();
}

bool TUAD8::driverMissing() const {
    return Uad8Library().Binding().Missing(kUad8Needed);
}

QString TUAD8::driverMissingText() const {
    return DriverMissingText(&Uad8Library().Binding().Library());
}

void TUAD8::DescribeActiveContent(ActiveContent& out) const {
    Uad8Library().Binding().DescribeLoad(out);
}

void TUAD8::getKonfigData() {
    TIOInterface::getKonfigData();
    if (!konfigDialog) return;
    const QStringList list =
        ConfigDeviceList(Uad8Library(), kUad8Needed, *this, deviceList_, [](QStringList& l) {
            D2xx& library = Uad8Library();
            uint32_t count = 0;
            if (!library.DeviceCount(count)) return;
            // Numbered by their places in the chip maker's list.
            for (uint32_t i = 0; i < count; ++i)
                if (library.DeviceText(i, kListDescriptionByIndex) == kUad8Description)
                    l << QStringLiteral("ELV-UAD 8 #%1").arg(i + 1);
        });
    AddDeviceRow(*konfigDialog, addressValue, list);
}

void TUAD8::applyKonfig() {
    address = uint16_t(addressValue);
    TIOInterface::applyKonfig();
    rebuildPinList();
    applyAddress();
}

void TUAD8::SimStart() {
    D2xx& library = Uad8Library();
    if (!CheckD2xx(library, kUad8Needed, *this)) return;
    if (address != 0) {
        // The device index counts the converters only, whatever their places in the list.
        uint32_t count = 0, found = 0;
        if (library.DeviceCount(count)) {
            for (uint32_t i = 0; i < count; ++i) {
                if (library.DeviceText(i, kListDescriptionByIndex) != kUad8Description) continue;
                if (++found != address) continue;
                library.Open(i, handle_);
                opened_ = handle_ != nullptr;
                break;
            }
        }
    }
    requestPending_ = false;
    receiveText_.clear();
    channel_ = 1;
    TIOInterface::SimStart();
    applyAddress();
    if (!opened_) return;
    library.SetBaudRate(handle_, 38400);
    library.SetDataCharacteristics(handle_, 8, 0, 2);
    library.Write(handle_, QByteArray("\x02k/\x03", 4));
}

void TUAD8::SimStop() {
    if (!CheckD2xx(Uad8Library(), kUad8Needed, *this)) return;
    TIOInterface::SimStop();
    if (opened_) Uad8Library().Close(handle_);
    handle_ = nullptr;
    opened_ = false;
}

void TUAD8::MachEsJetzt() {
    D2xx& library = Uad8Library();
    if (!opened_ || !library.Binding().Has(kUad8Needed)) return;
    if (!requestPending_) {
        const char request[3] = {kStx, char('0' + channel_), kEtx};
        library.Write(handle_, QByteArray(request, 3));
        requestPending_ = true;
        return;
    }
    char buffer[kUad8ReadLimit];
    const int n = std::min(library.QueueStatus(handle_), kUad8ReadLimit);
    const int got = library.Read(handle_, buffer, n);
    if (got == 0) return;
    requestPending_ = false;
    for (int i = 0; i < got; ++i)
        if (buffer[i] != 0) receiveText_.append(buffer[i]);
    if (receiveText_.size() <= 5) return;
    int millivolts = 0;
    // A frame that is not STX, four digits, ETX is dropped; the next channel is asked either way.
    if (Uad8ParseAnswer(receiveText_, millivolts) && channel_ >= 1 &&
        size_t(channel_) <= ports[0]->pins.size())
        ports[0]->pins[size_t(channel_ - 1)]->setPinValue(Extended(millivolts) / 1000.0L);
    receiveText_.clear();
    channel_ = channel_ % 8 + 1;
}

void TUAD8::readFromStream(ValueReader& reader) {
    const std::vector<size_t> counts = portPinCounts(*this);
    TIOInterface::readFromStream(reader);
    expectPortPinCounts(reader, *this, counts);
}

void TUAD8::saveSettings(IniFile& ini, const QString& section) const {
    saveDeviceSetting(*this, ini, section);
}

void TUAD8::loadSettings(const IniFile& ini, const QString& section) {
    loadDeviceSetting(*this, ini, section);
}
