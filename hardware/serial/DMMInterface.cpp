/*
 * Turns a chosen model name into a working meter and its output pins. A list lookup gives the
 * protocol code, a factory table indexed by that code builds the meter, and the channel port,
 * which owns the meter, gets pins to match. Configuring and loading both end in the same rebuild,
 * which swaps the meter, remakes the pins and restarts reading if the interface is running. The
 * name is the lasting key: loading derives the code from it again. The two variants reuse this
 * machinery and differ in their lists, default codes and texts.
 */
#include "hardware/serial/DMMInterface.h"

#include <algorithm>

#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "core/services/props/PropertyPage.h"
#include "core/stream/ValueStream.h"
#include "hardware/serial/MeterProtocols.h"
#include "hardware/serial/SegmentMeters.h"
#include "platform/Clock.h"

namespace {

const char* const kSartoriusModel = "Sartorius-Waage";

// Gives each meter class a plain function of one common signature, so that different classes can
// stand in one table of function pointers.
template <class Meter>
std::unique_ptr<TSerialMultimeter> MakeMeterOfCode(uint8_t code) {
    return std::make_unique<Meter>(code);
}

}  // namespace

// clang-format off
const std::vector<MeterModel>& DmmMeterModels() {
    // The names are keys as well as labels: saved circuits are matched by them, so a renamed entry
    // no longer matches and loads with the fallback code. Several models may share a code, and one
    // class may serve several codes: "VC 350 (alt)" has 6 and "VC 350 (neu)" has 8, yet both
    // become TVC350.
    static const std::vector<MeterModel> kModels = {
        {"M 3610 D", 0},   {"M 3640 D", 0},   {"M 3650 D", 0},     {"M 3830", 0},        {"M 3850", 0},
        {"M 4650 CR", 0},  {"MS 9150", 0},    {"MS 9160", 0},      {"Protek 506", 2},    {"M 3860 M", 1},
        {"M 4660", 1},     {"GDM 703", 3},    {"GDM 705", 3},      {"ME-22", 4},         {"ME-32", 5},
        {"VC 350 (alt)", 6}, {"VC 630", 7},   {"VC 650", 7},       {"VC 670", 7},        {"VC 350 (neu)", 8},
        {"MXD 4660A", 1},  {"M 3850 M", 1},   {"ME-42", 11},       {"VC 635", 13},       {"VC 655", 13},
        {"VC 675", 13},    {"GDM 704", 3},    {"VC 820", 14},      {"VC 840", 14},       {"VC 608", 15},
        {"DMM 750", 19},   {"DT 4000 ZC", 20}, {"MAS-345", 11},    {"DVM 345 DI", 11},   {"UT60E", 14},
        {"VC 920", 21},    {"VC 960", 21},    {"LX 1108", 22},     {"MS-1280", 23},      {"VC 940", 21},
    };
    return kModels;
}

const std::vector<MeterModel>& HygrotecMeterModels() {
    static const std::vector<MeterModel> kModels = {
        {"Hygrometer 8711", 10}, {"Anemometer 8903", 9}, {"Thermometer 8851", 16}, {"Manometer 82...", 17},
        {"Anemometer 89...", 9}, {"Hygrometer 87...", 10}, {"Schallpegel 89...", 17}, {"pH/mV-Meter 86...", 17},
        {"Thermometer 8856", 18},
    };
    return kModels;
}
// clang-format on

// ---------------------------------------------------------------- meter lists and pins

uint8_t CodeInMeterList(const std::vector<MeterModel>& models, const QString& meterName, uint8_t otherwise) {
    // The first match wins, so a second entry with the same name would never be reached.
    for (const MeterModel& m : models)
        if (meterName == QString::fromUtf8(m.name)) return m.code;
    return otherwise;
}

void NamesOfMeterList(const std::vector<MeterModel>& models, QStringList& names) {
    names.clear();
    for (const MeterModel& m : models) names.append(QString::fromUtf8(m.name));
}

// Without a meter the port still gets its "Error" pin, which then has index 0.
void BuildMeterPins(TIOPort& port, const TMultimeter* meter) {
    port.clearPins();
    if (meter)
        for (int k = 0; k < meter->KanalAnz(); ++k)
            port.addPin(meter->channelNames.value(k), meter->channelShortNames.value(k), 0.0L, 5.0L, true);
    port.addPin(QStringLiteral("Error"), QStringLiteral("ERR"), 0.0L, 5.0L, true);
    port.setInputFlag(true);
}

// The pin order of BuildMeterPins is assumed here: with a two-channel meter, pins 0 and 1 read
// channels 1 and 2, and pin 2 is "Error", 0.0 while data is valid and 5.0 otherwise. Without a
// meter every pin reads 0, "Error" included.
Extended MeterPinValue(const TIOPort& port, const TMultimeter* meter, int n) {
    if (!meter || n < 0 || size_t(n) >= port.pins.size()) return 0.0L;
    if (n == meter->KanalAnz()) return meter->dataValid ? 0.0L : 5.0L;
    return Extended(meter->getChannelValue(n + 1));
}

int64_t MeterPinTimeStamp(const TIOPort& port, int n) {
    return n >= 0 && size_t(n) < port.pins.size() ? CurrentClock().PerfCounter() : 0;
}

// ---------------------------------------------------------------- TDMMInPort

void TDMMInPort::buildPins() {
    BuildMeterPins(*this, meter.get());
}

Extended TDMMInPort::getOutputValue(int n) const {
    return MeterPinValue(*this, meter.get(), n);
}

int64_t TDMMInPort::getOutputTimeStamp(int n) const {
    return MeterPinTimeStamp(*this, n);
}

// ---------------------------------------------------------------- TDMMInterface

TDMMInterface::TDMMInterface() {
    // Named with its class because a virtual call would not reach a variant's override during
    // construction; each variant therefore fills the list again in its own constructor.
    TDMMInterface::FillMeterList(meterNames);
    auto port = std::make_unique<TDMMInPort>();
    port->name = tr3("DMM-Kanäle", "DMM channels", "Canaux DMM");
    port->meter = CreateMeter(0);
    // Taken before the move below, which hands ownership to the interface's port list and leaves
    // the local pointer empty.
    channelPort_ = port.get();
    name = QStringLiteral("M 3610 D");
    port->buildPins();
    addPort(std::move(port));
    componentInputCount = 0;
    rebuildPinList();
    applyAddress();
    helpContext = 36000;
}

TDMMInterface::~TDMMInterface() = default;

QString TDMMInterface::BiboName() const {
    return tr3("Multimeter\r(COM)", "Multimeter\r(COM)", "Multimètre\r(COM)");
}

uint8_t TDMMInterface::MeterCodeOfName(const QString& meterName) const {
    return CodeInMeterList(DmmMeterModels(), meterName, 0);
}

void TDMMInterface::FillMeterList(QStringList& names) const {
    NamesOfMeterList(DmmMeterModels(), names);
}

std::unique_ptr<TSerialMultimeter> TDMMInterface::CreateMeter(int code) {
    using Factory = std::unique_ptr<TSerialMultimeter> (*)(uint8_t);
    // Indexed by protocol code.
    static constexpr Factory kMeterOfCode[] = {
        MakeMeterOfCode<TMetex>,           MakeMeterOfCode<TMetex>,          MakeMeterOfCode<TPR506>,
        MakeMeterOfCode<TGDM70x>,          MakeMeterOfCode<TME32>,           MakeMeterOfCode<TME32>,
        MakeMeterOfCode<TVC350>,           MakeMeterOfCode<TVC6x0>,          MakeMeterOfCode<TVC350>,
        MakeMeterOfCode<TAnemometer8903>,  MakeMeterOfCode<THygrometer8711>, MakeMeterOfCode<TME32>,
        MakeMeterOfCode<TSartoriusWaage>,  MakeMeterOfCode<TVC6x5>,          MakeMeterOfCode<TVC8x0>,
        MakeMeterOfCode<THC608>,           MakeMeterOfCode<TThermometer8851>, MakeMeterOfCode<TManometer82xxx>,
        MakeMeterOfCode<TThermometer8851>, MakeMeterOfCode<TGDM70x>,         MakeMeterOfCode<TDT_4000ZC>,
        MakeMeterOfCode<TVC9x0>,           MakeMeterOfCode<TLX1108>,         MakeMeterOfCode<TMetexMS1280>,
    };
    // The table covers codes 0 to 23, so -1 or 24 gives the plain meter. A new code must be
    // appended at its own index, because position alone links code and class.
    if (code < 0 || code >= int(std::size(kMeterOfCode))) return std::make_unique<TSerialMultimeter>();
    return kMeterOfCode[code](uint8_t(code));
}

// The old meter is stopped before its replacement is made, so two meters don't compete for one COM
// port. Pins follow the new meter, whose channel count may differ.
void TDMMInterface::recreateMeter() {
    TDMMInPort& port = channelPort();
    if (port.meter) port.meter->stopMeter();
    port.meter = CreateMeter(protocolCode);
    port.buildPins();
    // A configuration made while running keeps the meter reading.
    if (running) port.meter->startMeter(comNumber);
}

void TDMMInterface::selectMeter(int code) {
    protocolCode = uint8_t(code);
    recreateMeter();
}

void TDMMInterface::applyAddress() {
    TSerialInterface::applyAddress();
    if (running && channelPort_ && channelPort_->meter) channelPort_->meter->startMeter(comNumber);
}

void TDMMInterface::SimStart() {
    // Calls TIOInterface directly, passing over TSerialInterface. The meter starts in
    // applyAddress, and only if running is set by then.
    TIOInterface::SimStart();
    applyAddress();
}

void TDMMInterface::SimStop() {
    TSerialInterface::SimStop();
    meter().stopMeter();
}

void TDMMInterface::getKonfigData() {
    if (sortedNames.isEmpty()) {
        // Sorted in a copy, so meterNames keeps its list order.
        sortedNames = meterNames;
        sortedNames.sort(Qt::CaseInsensitive);
    }
    // An index into sortedNames, not meterNames; -1 when the current name is not in the list.
    chosenIndex = int(sortedNames.indexOf(name));
    if (konfigDialog) {
        konfigDialog->PinButton = false;
        if (!SimRunning && !RuntimeMode)
            konfigDialog->AddCombo(Translate(QStringLiteral("Gerät")), chosenIndex, sortedNames, 120);
    }
    TSerialInterface::getKonfigData();
    if (konfigDialog) konfigDialog->Caption = KonfigCaption();
}

void TDMMInterface::applyKonfig() {
    TSerialInterface::applyKonfig();
    // An index of -1 leaves name and code untouched, as does a configuration made during
    // simulation or in runtime mode.
    if (!SimRunning && !RuntimeMode && chosenIndex >= 0 && chosenIndex < sortedNames.size()) {
        name = sortedNames[chosenIndex];
        protocolCode = MeterCodeOfName(name);
    }
    // Done even when the model is unchanged. It remakes only the port's pins, so the interface's
    // own pin list must be rebuilt after it.
    recreateMeter();
    rebuildPinList();
}

void TDMMInterface::writeToStream(ValueWriter& writer) const {
    TSerialInterface::writeToStream(writer);
    writer.WriteInteger(protocolCode);
    writer.WriteInteger(comNumber);
}

void TDMMInterface::readFromStream(ValueReader& reader) {
    TSerialInterface::readFromStream(reader);
    // The model name decides; the stored code is read past.
    reader.ReadInteger();
    // Read now to keep the order of writeToStream, but applied only once the meter for the loaded
    // name exists.
    const int com = reader.ReadInteger();
    protocolCode = MeterCodeOfName(name);
    recreateMeter();
    rebuildPinList();
    SelectComPort(com);
}

// ---------------------------------------------------------------- THygrotecInterface

THygrotecInterface::THygrotecInterface() {
    THygrotecInterface::FillMeterList(meterNames);
    channelPort().name = tr3("Kanäle", "channels", "canaux");
    // The base constructor has already built a meter of code 0; recreateMeter replaces it with
    // THygrometer8711, the class at index 10, matching the default name set below.
    protocolCode = 10;
    recreateMeter();
    name = QStringLiteral("Hygrometer 8711");
    rebuildPinList();
    componentInputCount = 0;
    applyAddress();
    helpContext = 36000;
}

uint8_t THygrotecInterface::MeterCodeOfName(const QString& meterName) const {
    return CodeInMeterList(HygrotecMeterModels(), meterName, 10);
}

void THygrotecInterface::FillMeterList(QStringList& names) const {
    NamesOfMeterList(HygrotecMeterModels(), names);
}

QString THygrotecInterface::BiboName() const {
    return tr3("HYGROSENS\rMessgeräte", "HYGROSENS\rmeter", "HYGROSENS\rvumètre");
}

// ---------------------------------------------------------------- TSartoriusInterface

TSartoriusInterface::TSartoriusInterface() {
    TSartoriusInterface::FillMeterList(meterNames);
    channelPort().name = tr3("Sartorius-Waage", "Sartorius scales", "Balances Sartorius");
    protocolCode = 12;
    recreateMeter();
    name = tr3("Sartorius-Waage", "Sartorius scale", "Balance Sartorius");
    rebuildPinList();
    applyAddress();
    helpContext = 18765;
}

// The name is ignored because the default one is translated while the list holds a single fixed
// text, so a lookup could miss. Index 12 of the factory table is TSartoriusWaage.
uint8_t TSartoriusInterface::MeterCodeOfName(const QString&) const {
    return 12;
}

void TSartoriusInterface::FillMeterList(QStringList& names) const {
    // Replaces the whole list, including the multimeter names the base constructor put there.
    names = QStringList{QString::fromUtf8(kSartoriusModel)};
}

QString TSartoriusInterface::BiboName() const {
    return tr3("Sartorius-Waage", "Sartorius-Scales", "Balances Sartorius");
}
