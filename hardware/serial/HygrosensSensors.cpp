/*
 * Turns the text lines of serial climate sensors into pin values. Each step moves the arrived
 * bytes into a receive buffer, cuts at most one line out of it and hands that line to the port's
 * HandleLine, which reads hexadecimal fields at fixed positions and scales them for the pin of the
 * line's channel. The interface classes create their port, then build the pin list and apply the
 * address. The temperature system can also replace its pins from the configuration dialog when the
 * channel count changes.
 */
#include "hardware/serial/HygrosensSensors.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "core/services/Conversions.h"
#include "core/services/Language.h"
#include "core/services/props/PropertyPage.h"
#include "core/services/props/PropertyRows.h"
#include "core/stream/ValueStream.h"
#include "hardware/framework/PinEdit.h"
#include "hardware/framework/SerialBytes.h"
#include "platform/Rounding.h"

namespace {

// Positions count from 0. In "V010ABC" the field from 3 with 4 characters is "0ABC", so 2748. A
// field reaching past the end of the line is cut to what is there.
uint16_t HexField(const QByteArray& line, int from, int count) {
    return hexToWord(QString::fromLatin1(line.mid(from, count)));
}

// A "V" line: the channel in characters 1..2 and the 16-bit value in characters 3..6.
bool ValueLine(const QByteArray& line, int& channel, uint16_t& value) {
    // Seven characters are the letter, two of channel and four of value, so both fields below are
    // complete.
    if (line.size() < 7 || line[0] != 'V') return false;
    channel = HexField(line, 1, 2);
    value = HexField(line, 3, 4);
    return true;
}

// The index counts from 0 and is not checked here; the caller must keep it below the number of
// pins.
void SetPin(TIOPort& port, int index, Extended value) {
    port.pins[size_t(index)]->setPinValue(value);
}

}  // namespace

void TSensorLinePort::MachEsJetzt() {
    if (!portComm || !portComm->IsOpen()) return;
    QByteArray bytes = ReadCommBytes(portComm.get(), kSensorReadLimit);
    // A zero byte ends this read's text; what an earlier step left in the buffer is not touched.
    if (const qsizetype nul = bytes.indexOf('\0'); nul >= 0) bytes.truncate(nul);
    // Appending comes before the search, so a line split over two steps is found whole: "V010A"
    // and then "BC" with its carriage return give "V010ABC".
    AppendKeepingNewest(received, bytes, kSensorReceiveKeep);
    // One line per step, also when nothing new came: a second line read with the first one
    // is handled in the next step.
    const qsizetype cr = received.indexOf('\r');
    if (cr < 0) return;
    const QByteArray line = received.left(std::min<qsizetype>(cr, kSensorLineCut));
    // The whole line goes, with its carriage return and whatever the cut left out, so the next
    // search starts at a new line.
    received.remove(0, cr + 1);
    HandleLine(line);
}

void TSensorLinePort::SimStart() {
    TSerialPort::SimStart();
    received.clear();
}

THT_Temp16AInPort::THT_Temp16AInPort(int channels) {
    name = tr3("Temperatursensoren", "Temperature sensors", "Capteurs température");
    setInputFlag(true);
    // With 0 channels the port stays without pins, which lets THT_FeuchteAInPort add its own two.
    if (channels > 0) MakeChannels(channels);
}

// The old pins are gone afterwards, so an interface that already holds this port must rebuild its
// pin list, as Rebuild does.
void THT_Temp16AInPort::MakeChannels(int count) {
    clearPins();
    for (int i = 1; i <= count; ++i) {
        TPin& pin =
            addPin(QStringLiteral("Sensor %1").arg(i), QStringLiteral("T%1").arg(i), -55.0L, 125.0L, false);
        pin.rawMax = 65535;
    }
    setInputFlag(true);
}

void THT_Temp16AInPort::HandleLine(const QByteArray& line) {
    if (line.size() < 7) return;
    if (line[0] != 'V' && line[0] != 'I') return;
    const int channel = HexField(line, 1, 2);
    // Channels count from 1 and pins from 0. Channel 0 and channels beyond the pins are dropped
    // before the index is used.
    if (channel < 1 || size_t(channel) > pins.size()) return;
    TPin& pin = *pins[size_t(channel - 1)];
    if (line[0] == 'V') {
        // The cast makes the upper half of the range negative: F830h is 63536, as a signed number
        // -2000, so -20.00 degrees.
        pin.setPinValue(int16_t(HexField(line, 3, 4)) / 100.0L);
    } else if (!pin.description.contains(u'#')) {
        // The sensor's identity, once: which sensor answers on this channel.
        pin.description += QStringLiteral(" #") + QString::fromLatin1(line.mid(7, 12));
    }
}

THT_FeuchteAInPort::THT_FeuchteAInPort() : THT_Temp16AInPort(0) {
    name = tr3("Feuchte/Temperatursensor", "Humidity/temperature sensor", "Capteur Humidité/température");
    addPin(tr3("Temperatur", "Temperature", "Température"), QStringLiteral("T"), -55.0L, 125.0L, false);
    addPin(tr3("Feuchte", "Humidity", "Humidité"), tr3("F", "H", "H"), 0.0L, 100.0L, false);
    setInputFlag(true);
}

void THT_FeuchteAInPort::HandleLine(const QByteArray& line) {
    int channel = 0;
    uint16_t value = 0;
    if (!ValueLine(line, channel, value)) return;
    // Temperature comes in hundredths, humidity in two-hundredths: 2710h is 10000, which is 100.00
    // on channel 1 and 50.00 on channel 2.
    if (channel == 1) SetPin(*this, 0, int16_t(value) / 100.0L);
    if (channel == 2) SetPin(*this, 1, int16_t(value) / 200.0L);
}

// The pins are added in channel order, pin 0 for channel 1 up to pin 8 for channel 9; HandleLine
// relies on this.
THT_WetterAInPort::THT_WetterAInPort() {
    name = Translate(QStringLiteral("Kanäle"));
    addPin(QStringLiteral("Air temperature [°C]"), QStringLiteral("TA"), -300.0L, 300.0L, false);
    addPin(QStringLiteral("Rel. humidity [%]"), QStringLiteral("RH"), 0.0L, 100.0L, false);
    addPin(QStringLiteral("Dew point [°C]"), QStringLiteral("TD"), -300.0L, 300.0L, false);
    addPin(QStringLiteral("Abs. humidity [g/m3]"), QStringLiteral("AH"), 0.0L, 100.0L, false);
    for (int i = 1; i <= 4; ++i)
        addPin(QStringLiteral("Light%1/AUX%1 [Lx]").arg(i), QStringLiteral("L%1").arg(i), 0.0L, 65535.0L,
               false);
    addPin(QStringLiteral("Air pressure [Pa]"), QStringLiteral("PA"), 0.0L, 1000000.0L, false);
    setInputFlag(true);
}

void THT_WetterAInPort::HandleLine(const QByteArray& line) {
    int channel = 0;
    uint16_t value = 0;
    if (!ValueLine(line, channel, value) || channel < 1 || channel > 9) return;
    switch (channel) {
        case 1:
        case 3:
            SetPin(*this, channel - 1, int16_t(value) / 100.0L);
            break;
        case 2:
            SetPin(*this, 1, int16_t(value) / 200.0L);
            break;
        case 4:
            // Unlike channels 1 to 3 this value is unsigned: FFFFh gives 655.35 and not -0.01.
            SetPin(*this, 3, value / 100.0L);
            break;
        case 9: {
            // A single-precision number, its upper 16 bits first.
            const uint32_t bits = uint32_t(value) << 16 | HexField(line, 7, 4);
            // "V0947C5E680" joins 47C5h and E680h to the bits of 101325.0; fractions are rounded
            // to a whole number.
            SetPin(*this, 8, RoundHalfEven(Extended(std::bit_cast<float>(bits))));
            break;
        }
        default:
            // Channels 5 to 8, the light inputs, pass their unsigned value on unscaled.
            SetPin(*this, channel - 1, value);
    }
}

// ---------------------------------------------------------------- interfaces

namespace {
// 4800 Bd, 8 data bits, no parity, one stop bit.
void SetSensorLine(TCate& comm) {
    SetInstrumentLine(comm, line::k4800, line::kEightBits, line::kNoParity, line::kOneStop);
}
}  // namespace

THT_Temp16::THT_Temp16() {
    name = BiboName();
    clearPorts();
    addPort(std::make_unique<THT_Temp16AInPort>(20));
    rebuildPinList();
    address = 0;
    applyAddress();
}

QString THT_Temp16::BiboName() const {
    return tr3("HYGROSENS\rTemperatursystem", "HYGROSENS\rtemperature system", "Température sys.\rHYGROSENS");
}

// Gives the shared COM port its line settings.
void THT_Temp16::closePort() {
    SetSensorLine(*SharedComm());
}

// The count is forced into the permitted range, so 0 makes one channel and 100 makes 64.
void THT_Temp16::Rebuild(int channels) {
    Port().MakeChannels(std::clamp(channels, 1, kSensorChannelsMax));
    rebuildPinList();
}

void THT_Temp16::getKonfigData() {
    TSerialInterface::getKonfigData();
    // Taken from the pins themselves, so the dialog starts with the count in use.
    channelCount = int(Port().pins.size());
    channelRow_ = nullptr;
    if (!konfigDialog) return;
    channelRow_ =
        &konfigDialog->AddSpin(Translate(QStringLiteral("Kanäle")), channelCount, 1, kSensorChannelsMax, 90);
    if (!ChannelsEditable()) {
        channelRow_->Enabled = false;
        return;
    }
    channelRow_->OnChange = [this](TProp&) {
        // applyKonfig clears the pointer, after which a late change event does nothing.
        if (!channelRow_) return;
        Rebuild(channelRow_->Value);
        SetPinEditorPorts(*this);
    };
}

void THT_Temp16::applyKonfig() {
    TSerialInterface::applyKonfig();
    channelRow_ = nullptr;
    // Runs also with an unchanged count, so the pins are new after each OK and their identities
    // return with the next "I" lines.
    if (ChannelsEditable()) Rebuild(channelCount);
}

void THT_Temp16::CheckPinsRead(const ValueReader& reader, const std::vector<size_t>&) {
    const size_t n = Port().pins.size();
    if (n < 1 || n > size_t(kSensorChannelsMax))
        reader.Fail(QStringLiteral("%1: %2 channels").arg(QString::fromLatin1(ClassName())).arg(n));
}

THT_Feuchte::THT_Feuchte() {
    // The base constructor has already added a port with 20 channels; it must go before the
    // two-pin port takes its place as ports[0].
    clearPorts();
    name = QStringLiteral("HYGROSENS");
    addPort(std::make_unique<THT_FeuchteAInPort>());
    rebuildPinList();
    applyAddress();
}

QString THT_Feuchte::BiboName() const {
    return tr3("HYGROSENS Feuchte-\rTemperatursensor", "HYGROSENS humidity-\rtemperature sens.",
               "Capteur humidité-\rtempérature HYGROSENS");
}

void THT_Feuchte::CheckPinsRead(const ValueReader& reader, const std::vector<size_t>& countsBefore) {
    // Goes past the channel-count check of THT_Temp16 to the general one, as the number of pins is
    // fixed here.
    TSerialInstrument::CheckPinsRead(reader, countsBefore);
}

THT_Wetter::THT_Wetter() {
    name = QStringLiteral("HYGROSENS ") + Translate(QStringLiteral("Wetter"));
    clearPorts();
    addPort(std::make_unique<THT_WetterAInPort>());
    rebuildPinList();
    address = 0;
    applyAddress();
}

QString THT_Wetter::BiboName() const {
    return QStringLiteral("HYGROSENS\r") + Translate(QStringLiteral("Wetter"));
}

void THT_Wetter::closePort() {
    SetSensorLine(*SharedComm());
}
