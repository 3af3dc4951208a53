/*
 * Joins a meter decoder to the HID device that the base class opens and closes. The model name
 * yields a code, the code a decoder class, and the single port shows the decoder's channels as
 * pins. Loading a project or applying the configuration replaces the decoder whole, so the new one
 * needs the device handle and the pins are built again. A start opens the device, then sets the
 * decoder up, and enables the poll timer last; a stop turns the timer off before the device
 * closes.
 */
#include "hardware/serial/HidDMM.h"

#include <QThread>

#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "core/services/props/PropertyPage.h"
#include "core/stream/ValueStream.h"
#include "hardware/serial/HidMeters.h"

// clang-format off
const std::vector<MeterModel>& HidMeterModels() {
    // Several names share a code, since the code picks the decoder class and not the model; only
    // the name tells VC920 from VC940. A code listed here needs a case in CreateMeter, or the
    // model gets the default decoder.
    static const std::vector<MeterModel> kModels = {
        {"Multimeter M-3890D USB", 0},
        {"VC920 (@USB via Voltcraft 121598)", 1},
        {"VC960 (@USB via Voltcraft 121598)", 1},
        {"VC820 (@USB via Voltcraft 121598)", 2},
        {"VC840 (@USB via Voltcraft 121598)", 2},
        {"VC940 (@USB via Voltcraft 121598)", 1},
    };
    return kModels;
}
// clang-format on

// ---------------------------------------------------------------- THIDDMMInPort

void THIDDMMInPort::buildPins() {
    BuildMeterPins(*this, meter.get());
}

Extended THIDDMMInPort::getOutputValue(int n) const {
    return MeterPinValue(*this, meter.get(), n);
}

int64_t THIDDMMInPort::getOutputTimeStamp(int n) const {
    return MeterPinTimeStamp(*this, n);
}

// The decoder holds its own copy of the handle, so both change together, null included. The port
// is added before its first decoder is made, hence the test.
void THIDDMMInPort::setHandle(HidDevice* device) {
    THIDPort::setHandle(device);
    if (meter) meter->deviceHandle = device;
}

// ---------------------------------------------------------------- THID_DMM

THID_DMM::THID_DMM() {
    auto port = std::make_unique<THIDDMMInPort>();
    port->name = tr3("DMM-Kanäle", "DMM channels", "Canaux DMM");
    channelPort_ = port.get();
    addPort(std::move(port));
    THID_DMM::FillMeterList(meterNames);
    channelPort_->meter = THID_DMM::CreateMeter(0);
    name = QStringLiteral("Multimeter M-3890D USB");
    channelPort_->buildPins();
    componentInputCount = 0;
    rebuildPinList();
    applyAddress();
    helpContext = 36000;
}

THID_DMM::~THID_DMM() {
    // The decoder lets go of the device before the base closes it.
    closeDevice();
}

QString THID_DMM::BiboName() const {
    return tr3("Multimeter\r(USB)", "Multimeter\r(USB)", "Multimètre\r(USB)");
}

std::unique_ptr<THIDMultimeter> THID_DMM::CreateMeter(int code) const {
    switch (code) {
        case 0:
            return std::make_unique<TMetexHID>();
        case 1:
            return std::make_unique<TVC9x0USB>();
        case 2:
            return std::make_unique<TVC8x0USB>();
        default:
            return std::make_unique<THIDMultimeter>();
    }
}

uint8_t THID_DMM::MeterCodeOfName(const QString& meterName) const {
    return CodeInMeterList(HidMeterModels(), meterName, 0);
}

void THID_DMM::FillMeterList(QStringList& names) const {
    NamesOfMeterList(HidMeterModels(), names);
}

void THID_DMM::recreateMeter() {
    THIDDMMInPort& port = channelPort();
    // The assignment destroys the old decoder together with its values. The new one has no device
    // yet, because the base passes handles on only when it opens or closes one.
    port.meter = CreateMeter(meterCode);
    // A configuration made while running keeps the new decoder on the open device.
    port.meter->deviceHandle = handle();
    port.buildPins();
}

void THID_DMM::selectMeter(int code) {
    meterCode = uint8_t(code);
    recreateMeter();
}

void THID_DMM::applyAddress() {
    THIDInterface::applyAddress();
    if (channelPort_ && channelPort_->meter) channelPort_->meter->deviceHandle = handle();
}

void THID_DMM::getKonfigData() {
    THIDInterface::getKonfigData();
    // The walk comes first: the chosen index and the display names below both follow the order of
    // the fresh list.
    enumerate();
    if (meterNamesCopy.isEmpty()) meterNamesCopy = meterNames;
    deviceNames.clear();
    for (const TDeviceInfo& d : deviceList) deviceNames.append(d.displayName);
    chosenMeterIndex = int(meterNamesCopy.indexOf(name));
    chosenDeviceIndex = findDevice(chosenDevice);
    if (!konfigDialog) return;
    konfigDialog->Caption = QStringLiteral("DMM (USB)");
    konfigDialog->PinButton = false;
    if (!SimRunning && !RuntimeMode)
        konfigDialog->AddCombo(Translate(QStringLiteral("Gerät")), chosenMeterIndex, meterNamesCopy, 250);
    konfigDialog->AddCombo(Translate(QStringLiteral("Treiber")) + QStringLiteral(" [HID]"), chosenDeviceIndex,
                           deviceNames, 250);
}

void THID_DMM::applyKonfig() {
    chooseDevice(chosenDeviceIndex);
    if (!SimRunning && !RuntimeMode && chosenMeterIndex >= 0 && chosenMeterIndex < meterNamesCopy.size()) {
        name = meterNamesCopy[chosenMeterIndex];
        meterCode = MeterCodeOfName(name);
    }
    recreateMeter();
    rebuildPinList();
    THIDInterface::applyKonfig();
}

void THID_DMM::SimStart() {
    // The base comes first, since it opens the device and hands it to the decoder that initDevice
    // and pollRequest work on.
    THIDInterface::SimStart();
    THIDMultimeter& m = meter();
    m.zeroValues();
    m.clearReceived();
    m.initDevice();
    m.dataValid = false;
    m.pollRequest();
    if (m.deviceHandle) {
        // The device answers the set-up and the first request meanwhile; that goes.
        QThread::msleep(200);
        m.deviceHandle->FlushQueue();
    }
    m.pollTimer.SetEnabled(true);
}

void THID_DMM::SimStop() {
    meter().pollTimer.SetEnabled(false);
    THIDInterface::SimStop();
}

void THID_DMM::writeToStream(ValueWriter& writer) const {
    THIDInterface::writeToStream(writer);
    // The casts keep all 16 bits: an id of 0xFFFF goes out as -1 and comes back as 0xFFFF. Path
    // and display name are not written here; findDevice locates the device again by ids and
    // ordinal.
    writer.WriteRawInt16(int16_t(chosenDevice.vendorId));
    writer.WriteRawInt16(int16_t(chosenDevice.productId));
}

void THID_DMM::readFromStream(ValueReader& reader) {
    // The base must read first: its address gives the ordinal below, and the name decides the
    // decoder.
    THIDInterface::readFromStream(reader);
    chosenDevice.vendorId = uint16_t(reader.ReadRawInt16());
    chosenDevice.productId = uint16_t(reader.ReadRawInt16());
    chosenDevice.ordinal = address;
    selectMeter(MeterCodeOfName(name));
    rebuildPinList();
}
