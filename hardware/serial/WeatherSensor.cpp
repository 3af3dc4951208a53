/*
 * Receives weather sensor telegrams from a serial line and shows one sensor's readings on pins. In
 * each step a port reads one byte and feeds it to the telegram collector of its COM number, a
 * static object that ports on the same COM number share. When a whole telegram is there and its
 * code equals the port's own, Decode turns its data bytes into pin values. The code combines kind
 * and address, and SetCode rebuilds the pins from it. TWettersensor sets that code from the
 * configuration dialog or the stream. The group table, the kind lists and the branches of Decode
 * describe the same codes and must be changed together.
 */
#include "hardware/serial/WeatherSensor.h"

#include "core/services/Language.h"
#include "core/services/props/PropertyPage.h"
#include "core/services/props/PropertyRows.h"
#include "core/stream/ValueStream.h"
#include "hardware/framework/DriverFrame.h"
#include "hardware/framework/PinEdit.h"
#include "hardware/serial/ElvModules.h"
#include "hardware/framework/SerialBytes.h"

namespace {

constexpr uint8_t kTelegramStart = 0x02;
constexpr uint8_t kTelegramEnd = 0x03;

// `min` and `max` become the pin's range. The identifier comes in two forms only, so SetCode
// passes idEn twice to tr3.
struct WeatherPin {
    const char* de;
    const char* en;
    const char* fr;
    const char* idDe;
    const char* idEn;  // English and French
    double min, max;
};

constexpr WeatherPin kTemperature{"Temperatur", "Temperature", "Température", "T", "T", -30, 70};
constexpr WeatherPin kHumidity{"Feuchte", "Humidity", "Humidité", "F", "H", 0, 100};
constexpr WeatherPin kRain{"Zählerstand", "Counter", "Compteur", "Z", "Z", 0, 4095};
constexpr WeatherPin kVelocity{"Geschwindigkeit", "Velocity", "Vélocité", "V", "V", 0, 500};
constexpr WeatherPin kDirection{"Richtung", "Direction", "Direction", "W", "D", 0, 360};
constexpr WeatherPin kVariation{"Schwankungsbreite", "Variation", "Variation", "D", "R", 0, 3};
constexpr WeatherPin kPressure{"Luftdruck", "Pressure", "Pression", "P", "P", 0, 0};
constexpr WeatherPin kLight{"Helligkeit", "Luminocity", "Luminosité", "H", "L", 0, 0};
constexpr WeatherPin kRadiation{"Strahlungsleistung", "Radiation", "Radiation", "P", "P", 0, 0};

// A group of eight codes (one kind, addresses 0..7): the port's name and pins.
struct WeatherGroup {
    int firstCode;
    const char* de;
    const char* en;
    const char* fr;
    std::vector<WeatherPin> pins;
};

// clang-format off
const std::vector<WeatherGroup>& WeatherGroups() {
    // Built at the first call and kept until the program ends, so pointers returned by
    // WeatherGroupOf stay valid. The codes have gaps: 80 to 87 and 96 to 103 belong to no group.
    static const std::vector<WeatherGroup> groups = {
        {0, "Aussensensor V1.1", "Outdoor sensor V1.1", "Capteur extérieur V1.1", {kTemperature}},
        {8, "Aussensensor V1.2", "Outdoor sensor V1.2", "Capteur extérieur V1.2", {kTemperature}},
        {16, "Aussensensor V1.1 mit Feuchte", "Outdoor sensor V1.1 with humidity", "Capteur extérieur V1.1 avec humidité", {kTemperature, kHumidity}},
        {24, "Aussensensor V1.2 mit Feuchte", "Outdoor sensor V1.2 with humidity", "Capteur extérieur V1.2 avec humidité", {kTemperature, kHumidity}},
        {32, "Regensensor V1.1", "Rain sensor V1.1", "Capteur de pluie V1.1", {kRain}},
        {40, "Regensensor V1.2", "Rain sensor V1.2", "Capteur de pluie V1.2", {kRain}},
        {48, "Windsensor V1.1", "Wind sensor V1.1", "Anémomètre V1.1", {kVelocity, kDirection, kVariation}},
        {56, "Windsensor V1.2", "Wind sensor V1.2", "Anémomètre V1.2", {kVelocity, kDirection, kVariation}},
        {64, "Innensensor V1.1", "Indoor sensor V1.1", "Capteur intérieur V1.1", {kTemperature, kHumidity, kPressure}},
        {72, "Innensensor V1.2", "Indoor sensor V1.2", "Capteur intérieur V1.2", {kTemperature, kHumidity, kPressure}},
        {88, "Helligkeitssensor V1.2", "Luminocity sensor V1.2", "Luxmètre V1.2", {kLight}},
        {104, "Pyranometer V1.2", "Pyranometer V1.2", "Pyranomètre V1.2", {kRadiation}},
    };
    return groups;
}
// clang-format on

const WeatherGroup* WeatherGroupOf(int code) {
    // Code 75 falls into the group that starts at 72; code 83 falls into none and gives a null
    // pointer, which callers must check.
    for (const WeatherGroup& group : WeatherGroups())
        if (code >= group.firstCode && code < group.firstCode + 8) return &group;
    return nullptr;
}

// Two telegram bytes as a 13-bit value with its sign in bit 6 of the first.
int Signed13(uint8_t x, uint8_t y) {
    // Two's complement over 13 bits; `y` must be below 128, which Take ensures by masking. 01h and
    // 57h give 128 + 87 = 215, or 21.5 after the division by ten in Decode; 7Fh and 7Bh give 8187
    // - 8192 = -5, or -0.5.
    const int v = (x & 0x3F) * 128 + y;
    return (x & 0x40) ? v - 8192 : v;
}

std::array<WeatherTelegram, kSerialPortTableSize>& WeatherTelegrams() {
    static std::array<WeatherTelegram, kSerialPortTableSize> telegrams;
    return telegrams;
}

// The base codes of the page's kinds, in its order.
constexpr int kKindBaseCodes[] = {kRemoteControlCode, 0, 8, 16, 24, 32, 40, 48, 56, 64, 72, 88, 104};

}  // namespace

// ---------------------------------------------------------------- telegrams

void WeatherTelegram::Take(uint8_t byte) {
    // A start byte restarts the telegram at whatever place it comes, so a cut-off telegram costs
    // no more than itself. The start byte is stored at index 1, the code at 2, the data at 3 to 7
    // and the end byte at 8; index 0 stays unused.
    if (byte == kTelegramStart) {
        position = 1;
        complete = false;
        started = true;
    }
    // Bit 7 is removed for storage only; the comparisons with the start and end byte use the full
    // byte. So 82h is stored as 2 without being taken for a start.
    assembling[size_t(position)] = byte & 0x7F;
    // Only a telegram that began with 02h counts: bytes between telegrams that happen to end
    // with 03h on the eighth place are no telegram.
    if (byte == kTelegramEnd && position == 8 && started) {
        complete = true;
        // Kept apart: the bytes after it must not change a telegram that is decoded until the
        // next one begins.
        last = assembling;
    }
    // Back to 1 after the eighth byte, which keeps the index inside the nine-element array even if
    // no start byte ever comes.
    if (position == 8) {
        position = 1;
        started = false;
    } else {
        ++position;
    }
}

WeatherTelegram& WeatherTelegramOf(int com) {
    // A COM number outside the table is clamped to its first or last entry instead of reading past
    // the array.
    return WeatherTelegrams()[size_t(std::clamp(com, 0, kSerialPortTableSize - 1))];
}

void ClearWeatherTelegrams() {
    WeatherTelegrams().fill(WeatherTelegram());
}

// ---------------------------------------------------------------- port

TWettersensorInPort::TWettersensorInPort() {
    setInputFlag(true);
    // SetCode returns early for an unchanged code, so pins are built here only if code_ starts out
    // different from 0.
    SetCode(0);
}

// Must agree with the pins SetCode creates: Decode refuses to write on a difference, and
// readFromStream checks the stored pins against this number. A code without a group has no pins.
size_t TWettersensorInPort::PinCountOf(int code) {
    if (code == kRemoteControlCode) return 5;
    const WeatherGroup* group = WeatherGroupOf(code);
    return group ? group->pins.size() : 0;
}

void TWettersensorInPort::SetCode(int code) {
    // Keeps the existing pins when nothing changes; LiveUpdate calls this for every edit in the
    // dialog.
    if (code == code_) return;
    code_ = code;
    clearPins();
    if (code == kRemoteControlCode) {
        name = tr3("Fernbedienung", "Remote control", "Commandes");
        addPin(tr3("Hauscode", "ID", "ID"), tr3("C", "I", "I"), 0.0L, 7.0L, false);
        addPin(tr3("Typ", "Type", "Type"), QStringLiteral("T"), 0.0L, 7.0L, false);
        addPin(tr3("Gruppe", "Group", "Groupe"), QStringLiteral("G"), 0.0L, 7.0L, false);
        addPin(tr3("Adresse", "Address", "Addresse"), QStringLiteral("A"), 0.0L, 7.0L, false);
        addPin(tr3("Befehl", "Command", "Commande"), tr3("B", "C", "C"), 0.0L, 7.0L, false);
    } else if (const WeatherGroup* group = WeatherGroupOf(code)) {
        name = tr3(group->de, group->en, group->fr);
        for (const WeatherPin& pin : group->pins)
            addPin(tr3(pin.de, pin.en, pin.fr), tr3(pin.idDe, pin.idEn, pin.idEn), Extended(pin.min),
                   Extended(pin.max), false);
    } else {
        // A code from a gap leaves the port without name and pins. Decode then has nothing to
        // write.
        name.clear();
    }
    setInputFlag(true);
}

void TWettersensorInPort::MachEsJetzt() {
    WeatherTelegram& telegram = WeatherTelegramOf(com);
    // Takes one byte per step; a negative result means none was waiting. Even then the code below
    // runs and may show the last telegram again.
    const int byte = ReadCommByte(portComm.get());
    if (byte >= 0) telegram.Take(uint8_t(byte));
    // Until the next telegram begins, every step shows this one again.
    if (telegram.complete && telegram.last[2] == code_) Decode(telegram.last);
}

void TWettersensorInPort::SimStart() {
    TSerialPort::SimStart();
    // A telegram begun in an earlier run is dropped; the last whole one stays until the next.
    WeatherTelegram& telegram = WeatherTelegramOf(com);
    // `last` and `complete` are left alone on purpose, so that an earlier reading can be shown
    // from the first step.
    telegram.position = 1;
    telegram.started = false;
    telegram.assembling.fill(0);
}

// The branches go by rising code, sixteen codes each up to 80, so the V1.1 and V1.2 groups of a
// kind share one. The remote control has to be tested first, as its code would otherwise be taken
// for a sensor.
void TWettersensorInPort::Decode(const std::array<uint8_t, 9>& t) {
    if (pins.size() != PinCountOf(code_)) return;
    const uint8_t d1 = t[3], d2 = t[4], d3 = t[5], d4 = t[6], d5 = t[7];
    const auto set = [this](size_t pin, Extended value) { pins[pin]->setPinValue(value); };
    if (code_ == kRemoteControlCode) {
        const uint8_t fields[] = {d1, d2, d3, d4, d5};
        // The mask keeps the low three bits, matching the pins' range of 0..7.
        for (size_t i = 0; i < 5; ++i) set(i, fields[i] & 7);
    } else if (code_ < 16) {
        set(0, Signed13(d1, d2) / 10.0L);
    } else if (code_ < 32) {
        set(0, Signed13(d1, d2) / 10.0L);
        set(1, d3);
    } else if (code_ < 48) {
        set(0, (d1 & 0x0F) * 128 + d2);
    } else if (code_ < 64) {
        set(0, Signed13(d1, d2) / 10.0L);
        set(1, (d4 & 0x7F) * 128 + d5);
        set(2, d3 & 3);
    } else if (code_ < 80) {
        set(0, Signed13(d1, d2) / 10.0L);
        set(1, d3);
        set(2, Signed13(d4, d5) / 10.0L);
    } else if (!pins.empty()) {
        // The low two bits of d3 choose the multiplier: d1 = 1, d2 = 16 and d3 = 2 give (128 + 16)
        // * 100 = 14400. The largest result, 16383 * 1000, still fits an int.
        static constexpr int kFactor[] = {1, 10, 100, 1000};
        set(0, Extended(((d1 & 0x7F) * 128 + d2) * kFactor[d3 & 3]));
    }
}

// ---------------------------------------------------------------- interface

TWettersensor::TWettersensor() {
    name = tr3("ELV-Wettersensor", "ELV weather sensor", "Capteur météo ELV");
    clearPorts();
    addPort(std::make_unique<TWettersensorInPort>());
    rebuildPinList();
    address = 0;
    // Comes after addPort, since the override below passes the COM number on to the port.
    applyAddress();
}

QString TWettersensor::BiboName() const {
    return tr3("ELV\rWettersensor", "ELV\rWeather sensor", "ELV\rCapteur météo");
}

void TWettersensor::closePort() {
    // 19200 Bd, 8 data bits, odd parity, 2 stop bits.
    SetModuleLine(*SharedComm(), 8, 4, false, 1, 2);
}

void TWettersensor::applyAddress() {
    TSerialInterface::applyAddress();
    // The port needs this number to find its telegram collector. The check covers a call made
    // while no port exists yet.
    if (!ports.empty()) Port().com = comNumber;
}

QStringList TWettersensor::KindList() {
    // The position in this list is the kind index, so the order must be that of kKindBaseCodes.
    return {tr3("Fernbedienung", "Remote control", "Commande"),
            tr3("Aussensensor I   V1.1", "Outdoor sensor I  V1.1", "Capteur extérieur I  V1.1"),
            tr3("Aussensensor I   V1.2", "Outdoor sensor I  V1.2", "Capteur extérieur I  V1.2"),
            tr3("Aussensensor II  V1.1", "Outdoor sensor II V1.1", "Capteur extérieur II V1.1"),
            tr3("Aussensensor II  V1.2", "Outdoor sensor II V1.2", "Capteur extérieur II V1.2"),
            tr3("Regensensor V1.1", "Rain sensor V1.1", "Capteur de pluie V1.1"),
            tr3("Regensensor V1.2", "Rain sensor V1.2", "Capteur de pluie V1.2"),
            tr3("Windsensor V1.1", "Wind sensor V1.1", "Anémomètre V1.1"),
            tr3("Windsensor V1.2", "Wind sensor V1.2", "Anémomètre V1.2"),
            tr3("Innensensor V1.1", "Indoor sensor V1.1", "Capteur intérieur V1.1"),
            tr3("Innensensor V1.2", "Indoor sensor V1.2", "Capteur intérieur V1.2"),
            tr3("Helligkeitssensor V1.2", "Luminocity sensor V1.2", "Capteur de luminosité V1.2"),
            tr3("Pyranometer V1.2", "Pyranometer V1.2", "Pyranomètre V1.2")};
}

int TWettersensor::BaseCodeOfKind(int kind) {
    // An index outside the list falls back to the remote control instead of reading past the
    // table.
    return kind >= 0 && kind < int(std::size(kKindBaseCodes)) ? kKindBaseCodes[kind] : kRemoteControlCode;
}

int TWettersensor::KindOfCode(int code) {
    if (code == kRemoteControlCode) return 0;
    // Starts at 1 because entry 0 is the remote control, which has no address range. Code 27 lies
    // in 24 to 31 and gives kind 4; a code from a gap gives -1.
    for (int kind = 1; kind < int(std::size(kKindBaseCodes)); ++kind)
        if (code >= kKindBaseCodes[kind] && code < kKindBaseCodes[kind] + 8) return kind;
    return -1;
}

void TWettersensor::getKonfigData() {
    TSerialInterface::getKonfigData();
    kindRow_ = nullptr;
    addressRow_ = nullptr;
    const int code = Port().Code();
    // For a code without a kind the previous kindIndex_ stays, so the combo box always gets an
    // index from the list.
    if (const int kind = KindOfCode(code); kind >= 0) kindIndex_ = kind;
    if (!konfigDialog) return;
    PropertyPage& page = *konfigDialog;
    const auto changed = [this](TProp&) { LiveUpdate(); };
    // During a run or in runtime mode no kind row is made. kindRow_ then stays null, and
    // LiveUpdate uses kindIndex_ instead.
    if (!runtimeModeAtConfig && !runningAtConfig) {
        kindRow_ = &page.AddCombo(Translate(QStringLiteral("Sensor")), kindIndex_, KindList(), 180);
        kindRow_->OnChange = changed;
    }
    // All base codes of sensors are multiples of 8, so the low three bits are the address: 27 & 7
    // = 3.
    addressEdit_ = code & 7;
    addressRow_ = &page.AddSpin(Translate(QStringLiteral("Adresse")), addressEdit_, 0, 7, 50);
    addressRow_->OnChange = changed;
    LiveUpdate();
}

// Reads the rows where they exist, else the stored fields, and gives the port its new code while
// the dialog is still open, so that the pin editor shows the matching pins.
void TWettersensor::LiveUpdate() {
    const int kind = kindRow_ ? kindRow_->ItemIndex : kindIndex_;
    const int base = BaseCodeOfKind(kind);
    const int address = addressRow_ ? addressRow_->Value : addressEdit_;
    Port().SetCode(base == kRemoteControlCode ? base : base + address);
    SetPinEditorPorts(*this);
    // The remote control has a single code, so the address has no effect there.
    if (addressRow_) addressRow_->Enabled = base != kRemoteControlCode;
}

void TWettersensor::applyKonfig() {
    TSerialInterface::applyKonfig();
    const int base = BaseCodeOfKind(kindIndex_);
    // The clamp keeps the address inside its group; base 8 plus 8 would already be 16, another
    // kind.
    Port().SetCode(base == kRemoteControlCode ? base : base + std::clamp(addressEdit_, 0, 7));
    // SetCode may have replaced the port's pins, so the interface's own list has to be built
    // again.
    rebuildPinList();
    kindRow_ = nullptr;
    addressRow_ = nullptr;
}

void TWettersensor::writeToStream(ValueWriter& writer) const {
    // The code goes first because readFromStream needs it to create the pins before the inherited
    // part is read. Both methods must keep the same order.
    writer.WriteInteger(Port().Code());
    TSerialInterface::writeToStream(writer);
    WriteComByte(writer, *this);
}

void TWettersensor::readFromStream(ValueReader& reader) {
    int code = reader.ReadInteger();
    // 255 is accepted as a second notation for the remote control; it has to be converted before
    // the range check below.
    if (code == 255) code = kRemoteControlCode;
    if (code < 0 || code > kRemoteControlCode)
        reader.Fail(QStringLiteral("weather sensor code %1").arg(code));
    Port().SetCode(code);
    TSerialInterface::readFromStream(reader);
    expectPortPinCounts(reader, *this, {TWettersensorInPort::PinCountOf(code)});
    ReadComByte(reader, *this);
}
