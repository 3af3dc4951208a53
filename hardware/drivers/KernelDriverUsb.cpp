/*
 * Exchanges pin values with two USB boxes through a channel that is opened at the simulation start
 * and dropped at the stop; while device_ is null, no request goes out. The CompuLAB step swaps
 * outputs for inputs and then asks for the channel group whose voltages the next step will
 * receive. The SERAI start loads a program into the controller's memory, and its steps poll
 * results and port registers from there. The shared base keeps the device number in address, where
 * 0 makes start, step and stop return at once. Each stream record is the interface record followed
 * by the box's own flags, in the same order for writing and reading.
 */
#include "hardware/drivers/KernelDriverUsb.h"

#include <algorithm>
#include <vector>

#include "core/services/Language.h"
#include "core/services/props/PropertyPage.h"
#include "core/stream/ValueStream.h"
#include "hardware/drivers/DeviceChannel.h"
#include "hardware/framework/DriverFrame.h"
#include "platform/Clock.h"

namespace {

constexpr int kMaxUsbDevice = 9;

// "Kein" and "<box> #1" .. "#9": the device row of both boxes.
QStringList UsbDeviceItems(const char* box) {
    // "Kein" takes index 0, so the index of an item is its device number: item 3 is "#3".
    QStringList items{Translate(QStringLiteral("Kein"))};
    for (int n = 1; n <= kMaxUsbDevice; ++n) items << QString::fromLatin1(box) + QStringLiteral(" #") + QString::number(n);
    return items;
}

// The device number as the row shows it; a number beyond the list (from a settings file)
// shows no item.
int UsbDeviceIndex(int32_t deviceNumber) {
    return deviceNumber >= 0 && deviceNumber <= kMaxUsbDevice ? deviceNumber : -1;
}

// A ten-bit conversion from its upper eight bits and its low part, in volts.
Extended CompulabVolts(uint8_t high, int low) {
    // The upper bits count four each: 255 and 3 give 4 * 255 + 3 = 1023 and so 5 V; 128 and 0 give
    // 512, about 2.5 V.
    return Extended(4 * int(high) + low) / 1023.0L * 5.0L;
}

// Accepts capital letters only; other characters, small letters included, count as 0. HexRecord
// therefore has to write its digits in upper case.
int HexDigitValue(QChar c) {
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) return c.unicode() - '0';
    if (c >= QLatin1Char('A') && c <= QLatin1Char('F')) return c.unicode() - 'A' + 10;
    return 0;
}

// The byte written as the two characters at `at` (a character beyond the text counts as 0).
int HexByteValue(const QString& text, qsizetype at) {
    const auto digit = [&](qsizetype i) { return i < text.size() ? HexDigitValue(text[i]) : 0; };
    return digit(at) * 16 + digit(at + 1);
}

// Builds one Intel HEX line: count, address with the high byte first, type, data, checksum. The
// count is a single byte, so data may hold at most 255 bytes.
QString HexRecord(uint16_t address, uint8_t type, const QByteArray& data) {
    QByteArray bytes;
    bytes.append(char(data.size()));
    bytes.append(char(address >> 8));
    bytes.append(char(address & 0xFF));
    bytes.append(char(type));
    bytes.append(data);
    uint8_t sum = 0;
    for (char b : bytes) sum = uint8_t(sum + uint8_t(b));
    // The negated sum makes all bytes of the record add up to 0 modulo 256. A record of count 0,
    // address 0 and type 1 has the sum 1 and so the checksum FF.
    bytes.append(char(uint8_t(-sum)));
    return QLatin1Char(':') + QString::fromLatin1(bytes.toHex().toUpper());
}

// The ten-byte vendor request of the EZ-USB driver: request 0xA0, the 8051 address, index 0,
// the length and the direction (1 read, 0 write) with the byte to write.
QByteArray EzUsbRequest(uint16_t address, uint16_t length, bool read, uint8_t data) {
    // Bytes not set below stay 0. The 16-bit fields go low byte first: address 0x7F92 puts 0x92 in
    // byte 2 and 0x7F in byte 3.
    QByteArray r(10, '\0');
    r[0] = char(0xA0);
    r[2] = char(address & 0xFF);
    r[3] = char(address >> 8);
    r[6] = char(length & 0xFF);
    r[7] = char(length >> 8);
    r[8] = char(read ? 1 : 0);
    r[9] = char(data);
    return r;
}

// One class stands for ports A, B and C, told apart by the class name; pins and direction are set
// by TSerai812_USB. Only the pointer to the name is kept, so the string must outlive the port, as
// the literals used here do.
class TSerai812USBPort : public TIOPort {
public:
    TSerai812USBPort(const char* className, const char* portName) : className_(className) {
        name = QString::fromLatin1(portName);
    }
    const char* ClassName() const override { return className_; }

private:
    const char* className_;
};

}  // namespace

// ---------------------------------------------------------------- shared

TKernelDriverUsb::TKernelDriverUsb() = default;
// Defined here because the header only declares DeviceChannel, and the unique_ptr needs the
// complete type to delete it.
TKernelDriverUsb::~TKernelDriverUsb() = default;

bool TKernelDriverUsb::driverMissing() const {
    return !deviceChannelsAvailable();
}

QString TKernelDriverUsb::driverMissingText() const {
    return MissingKernelDriverText(kernelDevice(address != 0 ? address : 1));
}

void TKernelDriverUsb::saveSettings(IniFile& ini, const QString& section) const {
    saveDeviceSetting(*this, ini, section);
}

void TKernelDriverUsb::loadSettings(const IniFile& ini, const QString& section) {
    loadDeviceSetting(*this, ini, section);
}

void TKernelDriverUsb::addDeviceRow(PropertyPage& page, const char* box) {
    // The row edits this copy, and address changes only in applyDeviceRow. A stored number of 12
    // shows no item and, if the row is left alone, stays 12.
    addressValue = UsbDeviceIndex(address);
    page.AddCombo(Translate(QStringLiteral("Gerät")), addressValue, UsbDeviceItems(box), 130);
}

void TKernelDriverUsb::applyDeviceRow() {
    if (addressValue >= 0) address = uint16_t(addressValue);
    applyAddress();
}

void TKernelDriverUsb::readInterfaceRecord(ValueReader& reader) {
    // Taken before reading, while the ports still have the pins they were built with. Counted
    // afterwards, the record would be compared with itself.
    const std::vector<size_t> counts = portPinCounts(*this);
    TIOInterface::readFromStream(reader);
    expectPortPinCounts(reader, *this, counts);
}

// ---------------------------------------------------------------- CompuLAB USB

TCompulabUSBAnalogInPort::TCompulabUSBAnalogInPort() {
    const QString analog = tr3("Analog ", "Analogue ", "Analogique ");
    for (const char* id : {"A", "B", "C"})
        addPin(analog + QLatin1String(id), QString::fromLatin1(id), 0.0L, 5.0L, false);
    setInputFlag(true);
}

TCompulab_USB::TCompulab_USB() {
    name = QStringLiteral("CompuLAB USB");
    // MachEsJetzt finds the ports by this order: 0 outputs, 1 digital inputs, 2 analogue inputs.
    addPort(std::make_unique<TDOutPort>());
    addPort(std::make_unique<TDInPort>());
    addPort(std::make_unique<TCompulabUSBAnalogInPort>());
    address = 0;
    applyAddress();
    rebuildPinList();
}

// The driver counts from 0: device 1 is the name ending in 0. The number must be at least 1;
// SimStart returns earlier for 0, and driverMissingText puts 1 in its place.
QString TCompulab_USB::deviceName(int deviceNumber) {
    return QStringLiteral("\\\\.\\CompuLABusb_") + QString::number(deviceNumber - 1);
}

// Only asks for a group; its voltages come with the following exchange. channelGroup must name the
// same group by then, or the values would land on the wrong pins.
void TCompulab_USB::requestGroup(uint8_t group) {
    if (!device_) return;
    QByteArray in(4, '\0');
    in[0] = char(0x17);
    in[1] = char(0x34);
    in[2] = char(group);
    QByteArray ignored(8, '\0');
    device_->control(kerneldriver::kCompulabSelectGroup, in, ignored);
}

void TCompulab_USB::SimStart() {
    if (address == 0) return;
    channelGroup = 0x80;
    device_ = openDeviceChannel(deviceName(address));
    TIOInterface::SimStart();
    // Starts the cycle: the first step then receives the group that channelGroup already names.
    requestGroup(channelGroup);
}

void TCompulab_USB::SimStop() {
    if (address == 0) return;
    // The ports are stopped while the channel is still open.
    TIOInterface::SimStop();
    device_.reset();
}

void TCompulab_USB::MachEsJetzt() {
    if (address == 0 || ports.size() < 3) return;
    TIOPort& outputs = *ports[0];
    TIOPort& inputs = *ports[1];
    TIOPort& analog = *ports[2];
    // The wait below runs the circuit, which may call this step again; a step that finds the
    // outputs busy starts no second exchange.
    if (outputs.busy || !device_) return;
    // The wait ran the circuit, and with it maybe a stop that closed the device.
    if (!outputs.delayMs(5.0) || !device_) return;
    QByteArray in(4, '\0');
    in[0] = char(0x06);
    // Read after the wait, so the box gets the pin levels as they are at the end of the 5 ms.
    in[1] = char(outputs.pinsToWord16() & 0xFF);
    QByteArray r(8, '\0');
    device_->control(kerneldriver::kCompulabExchange, in, r);
    // A shorter reply is filled up with zeros, because bytes 1 to 7 are read below without a
    // further test.
    if (r.size() < 8) r.resize(8, '\0');
    const auto b = [&r](int i) { return uint8_t(r[i]); };

    const uint8_t digital = b(1);
    for (size_t i = 0; i < inputs.pins.size() && i < 8; ++i) {
        const bool analogGroup = i < 4 ? analogLow : analogHigh;
        // Pins of an analogue group are left out, since a logic level would overwrite the voltage
        // they got from an earlier step.
        if (!analogGroup) inputs.pins[i]->setPinLogic((digital >> i) & 1);
    }
    // Two channels share three bytes: bytes 2 and 3 carry the upper bits of the first pair and
    // byte 4 the low parts of both; bytes 5 to 7 do the same for the second pair.
    const std::array<Extended, 4> volts = {CompulabVolts(b(2), b(4) & 0x0F), CompulabVolts(b(3), b(4) / 15),
                                           CompulabVolts(b(5), b(7) & 0x0F), CompulabVolts(b(6), b(7) / 15)};
    int next = -1;
    // channelGroup is still the group asked for in the step before, so it decides which pins these
    // voltages belong to.
    switch (channelGroup) {
        case 0x80:
            for (size_t i = 0; i < analog.pins.size() && i < 3; ++i) analog.pins[i]->setPinValue(volts[i]);
            // The cycle visits only the groups in use. With both halves analogue it runs 0x80,
            // 0x00, 0x40, 0x80, so each group is refreshed every third step; with DI4..DI7 alone
            // it alternates 0x80 and 0x40. With neither, the group stays at 0x80 and no new
            // request goes out.
            next = analogLow ? 0x00 : analogHigh ? 0x40 : -1;
            break;
        case 0x00:
            for (size_t i = 0; i < 4 && i < inputs.pins.size(); ++i) inputs.pins[i]->setPinValue(volts[i]);
            next = analogHigh ? 0x40 : 0x80;
            break;
        case 0x40:
            for (size_t i = 4; i < 8 && i < inputs.pins.size(); ++i) inputs.pins[i]->setPinValue(volts[i - 4]);
            next = 0x80;
            break;
        default:
            break;
    }
    if (next < 0) return;
    channelGroup = uint8_t(next);
    requestGroup(channelGroup);
}

void TCompulab_USB::getKonfigData() {
    TIOInterface::getKonfigData();
    if (!konfigDialog) return;
    PropertyPage& page = *konfigDialog;
    addDeviceRow(page, "CompuLAB USB");
    page.AddCaption(Translate(QStringLiteral("Modus")));
    const QStringList modes{Translate(QStringLiteral("Digital")), Translate(QStringLiteral("Analog"))};
    // The combos edit these indices, 0 digital and 1 analogue; the flags used by the step change
    // only in applyKonfig.
    lowEdit_ = analogLow ? 1 : 0;
    highEdit_ = analogHigh ? 1 : 0;
    page.AddCombo(QStringLiteral("DI0 .. DI3"), lowEdit_, modes, 130);
    page.AddCombo(QStringLiteral("DI4 .. DI7"), highEdit_, modes, 130);
}

void TCompulab_USB::applyKonfig() {
    TIOInterface::applyKonfig();
    applyDeviceRow();
    analogLow = lowEdit_ == 1;
    analogHigh = highEdit_ == 1;
}

void TCompulab_USB::writeToStream(ValueWriter& writer) const {
    TIOInterface::writeToStream(writer);
    // readFromStream must take the two flags in this order, after the interface record.
    writer.WriteBoolean(analogLow);
    writer.WriteBoolean(analogHigh);
}

void TCompulab_USB::readFromStream(ValueReader& reader) {
    readInterfaceRecord(reader);
    analogLow = reader.ReadBoolean();
    analogHigh = reader.ReadBoolean();
}

// ---------------------------------------------------------------- SERAI 8/12 USB

QStringList Serai812UsbFirmware(bool portCOutput) {
    // The module's own program is not part of this system. These records keep the download's
    // layout (ten records of 24 bytes from 0x0000, ten bytes at 0x00F0, the end record, records
    // 0 and 10 per port C direction) and hold a program that loops at the reset address; the
    // direction is the last byte of record 0 and the first of record 10.
    const char direction = portCOutput ? char(0xFF) : char(0x00);
    QStringList records;
    for (int i = 0; i < 10; ++i) {
        QByteArray data(24, '\0');
        if (i == 0) {
            data[0] = char(0x80);  // SJMP to itself
            // The displacement -2 counts from the following instruction at address 2, so the jump
            // lands on address 0 again.
            data[1] = char(0xFE);
            data[23] = direction;
        }
        // Record 9 starts at 9 * 0x18 = 0x00D8 and ends at 0x00EF, so the tail at 0x00F0 follows
        // without a gap.
        records << HexRecord(uint16_t(i * 0x18), 0, data);
    }
    QByteArray tail(10, '\0');
    tail[0] = direction;
    records << HexRecord(0x00F0, 0, tail);
    // Its count of 0 is what ends the loop in EzUsbFirmwareImage.
    records << QStringLiteral(":00000001FF");
    return records;
}

QByteArray EzUsbFirmwareImage(const QStringList& records) {
    // One byte per 8051 address: at most 0xFFFF + 255 bytes of one record.
    std::vector<uint8_t> image(1, 0);
    int highest = 0;
    for (const QString& record : records) {
        // Positions in a record: the colon at 0, the count at 1, the address at 3 and 5, the type
        // at 7, data from 9 on with two characters per byte.
        const int n = HexByteValue(record, 1);
        int a = HexByteValue(record, 3) * 256 + HexByteValue(record, 5);
        for (int j = 0; j < n; ++j, ++a) {
            // Growing fills with zeros, so addresses that no record covers read 0. Where records
            // overlap, the later one wins.
            if (size_t(a) >= image.size()) image.resize(size_t(a) + 1, 0);
            image[size_t(a)] = uint8_t(HexByteValue(record, 9 + 2 * j));
            highest = std::max(highest, a);
        }
        if (n == 0) break;
    }
    // For the records of Serai812UsbFirmware the highest address is 0x00F9, which gives an image
    // of 250 bytes.
    return QByteArray(reinterpret_cast<const char*>(image.data()), highest + 1);
}

TSerai812USBAnalogInPort::TSerai812USBAnalogInPort() {
    const QString analog = tr3("Analog ", "Analogue ", "Analogique ");
    for (int n = 0; n < 8; ++n) {
        TPin& pin = addPin(analog + QStringLiteral("%1 (S1-%2)").arg(n).arg(n + 1), QStringLiteral("An%1").arg(n), 0.0L,
                           4.095L, false);
        pin.rawMin = 0;
        // 4095 counts over 4.095 V make one count a millivolt.
        pin.rawMax = 4095;
    }
    setInputFlag(true);
}

TSerai812_USB::TSerai812_USB() {
    name = QStringLiteral("SERAI 8/12 USB");
    // The order matters: MachEsJetzt uses ports 0 to 3 as analogue inputs, A, B and C, and
    // SelectPortCFirmware turns port 3.
    addPort(std::make_unique<TSerai812USBAnalogInPort>());
    auto& a = addPort(std::make_unique<TSerai812USBPort>("TSerai812USBPortA", "Port A"));
    a.addPin(QStringLiteral("Port A-Bit 4 (S2-11)"), QStringLiteral("PA4"), 0.0L, 5.0L, false);
    a.addPin(QStringLiteral("Port A-Bit 5 (S2-12)"), QStringLiteral("PA5"), 0.0L, 5.0L, false);
    a.setInputFlag(true);
    auto& b = addPort(std::make_unique<TSerai812USBPort>("TSerai812USBPortB", "Port B"));
    for (int bit = 5; bit <= 7; ++bit)
        b.addPin(QStringLiteral("Port B-Bit %1 (S2-%2)").arg(bit).arg(bit + 1), QStringLiteral("PB%1").arg(bit), 0.0L,
                 5.0L, false);
    b.setInputFlag(true);
    auto& c = addPort(std::make_unique<TSerai812USBPort>("TSerai812USBPortC", "Port C"));
    for (int n = 0; n < 8; ++n)
        c.addPin(QStringLiteral("Port C-Bit %1 (S3-%2)").arg(n).arg(n + 1), QStringLiteral("PC%1").arg(n), 0.0L, 5.0L,
                 false);
    address = 0;
    applyAddress();
    // Comes after all four ports exist, since it sets the direction of port C and also builds the
    // pin list for the constructor.
    SelectPortCFirmware(false);
}

QString TSerai812_USB::deviceName(int deviceNumber) {
    return QStringLiteral("\\\\.\\ezusb-") + QString::number(deviceNumber - 1);
}

// Changes the direction flag, the pins and the records together so that they agree. Nothing is
// sent to the module here; the records reach it in the next SimStart. The flag is turned before
// the rebuild, so the new list sees port C on its new side.
void TSerai812_USB::SelectPortCFirmware(bool output) {
    portCOutput_ = output;
    if (ports.size() > 3) ports[3]->setInputFlag(!output);
    rebuildPinList();
    records_ = Serai812UsbFirmware(output);
}

// Returns exactly length bytes, zeros where the reply was shorter or no device is open, so the
// caller may index the result without a test.
QByteArray TSerai812_USB::readMemory(uint16_t address, uint16_t length) {
    QByteArray reply(41, '\0');
    if (device_) device_->control(kerneldriver::kEzUsbVendorRequest, EzUsbRequest(address, length, true, 0), reply);
    if (reply.size() < length) reply.resize(length, '\0');
    return reply.left(length);
}

void TSerai812_USB::writeMemory(uint16_t address, uint8_t value) {
    QByteArray none;
    if (device_) device_->control(kerneldriver::kEzUsbVendorRequest, EzUsbRequest(address, 1, false, value), none);
}

void TSerai812_USB::downloadFirmware() {
    if (!device_) return;
    // The image travels in the buffer that other requests use for the reply; the input is just two
    // zero bytes.
    QByteArray image = EzUsbFirmwareImage(records_);
    device_->control(kerneldriver::kEzUsbAnchorDownload, QByteArray(2, '\0'), image);
}

void TSerai812_USB::SimStart() {
    if (address == 0) return;
    // No 16-bit pin value equals -1, so the first step with port C as output writes it even when
    // all pins are low.
    lastPortC_ = -1;
    device_ = openDeviceChannel(deviceName(address));
    // The core must stand still while its memory is replaced, or it would run a half-loaded
    // program. Releasing it afterwards starts the new one.
    writeMemory(kerneldriver::kEzUsbCpuControl, 1);
    downloadFirmware();
    writeMemory(kerneldriver::kEzUsbCpuControl, 0);
    TIOInterface::SimStart();
}

void TSerai812_USB::SimStop() {
    if (address == 0) return;
    TIOInterface::SimStop();
    // Needs the open channel, so it comes before the reset of device_.
    writeMemory(kerneldriver::kEzUsbCpuControl, 1);
    device_.reset();
}

void TSerai812_USB::MachEsJetzt() {
    if (address == 0 || ports.size() < 4) return;
    const uint32_t tick = CurrentClock().TickCount();
    // Steps within one tick return here, so a fast circuit doesn't flood the box with requests.
    if (tick == lastTick_) return;
    lastTick_ = tick;
    if (!device_) return;
    const QByteArray results = readMemory(0x0200, 16);
    TIOPort& analog = *ports[0];
    // Each channel has two bytes, the upper eight bits first: 0x80 and 0x05 give 128 * 16 + 5 =
    // 2053, which is 2.053 V.
    for (size_t i = 0; i < analog.pins.size() && i < 8; ++i)
        rawToValue(*analog.pins[i], uint16_t(uint8_t(results[int(2 * i)]) * 16 + uint8_t(results[int(2 * i + 1)])));
    // Three neighbouring registers in one request: ports A, B and C in this order.
    const QByteArray abc = readMemory(0x7F99, 3);
    TIOPort& c = *ports[3];
    if (portCOutput_) {
        const uint16_t w = c.pinsToWord16();
        // Port C is written only when its pins changed, which saves a request in the other steps.
        if (w != lastPortC_) {
            writeMemory(0x0210, uint8_t(w & 0xFF));
            lastPortC_ = w;
        }
    } else {
        c.pinsFromWord16(uint8_t(abc[2]));
    }
    TIOPort& a = *ports[1];
    TIOPort& b = *ports[2];
    const uint8_t portA = uint8_t(abc[0]), portB = uint8_t(abc[1]);
    // The pins start at bit 4 of port A and bit 5 of port B. A value of 0x20 in A sets pin 0 low
    // and pin 1 high; 0x80 in B sets only its pin 2 high.
    for (size_t i = 0; i < a.pins.size() && i < 2; ++i) a.pins[i]->setPinLogic((portA >> (4 + i)) & 1);
    for (size_t i = 0; i < b.pins.size() && i < 3; ++i) b.pins[i]->setPinLogic((portB >> (5 + i)) & 1);
}

void TSerai812_USB::getKonfigData() {
    TIOInterface::getKonfigData();
    if (!konfigDialog) return;
    PropertyPage& page = *konfigDialog;
    addDeviceRow(page, "SERAI USB");
    portCEdit_ = portCOutput_ ? 1 : 0;
    page.AddCombo(QStringLiteral("Port C"), portCEdit_,
                  {Translate(QStringLiteral("Eingang")), Translate(QStringLiteral("Ausgang"))}, 130);
}

void TSerai812_USB::applyKonfig() {
    TIOInterface::applyKonfig();
    applyDeviceRow();
    SelectPortCFirmware(portCEdit_ == 1);
    rebuildPinList();
}

void TSerai812_USB::writeToStream(ValueWriter& writer) const {
    TIOInterface::writeToStream(writer);
    writer.WriteBoolean(portCOutput_);
}

void TSerai812_USB::readFromStream(ValueReader& reader) {
    readInterfaceRecord(reader);
    // The program matching the stored direction is downloaded at the next start.
    SelectPortCFirmware(reader.ReadBoolean());
}

