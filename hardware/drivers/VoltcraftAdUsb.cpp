/*
 * Exchanges pin values with a USB measurement module through its dispatch control. TVoltcraftAdUsb
 * creates and owns the control, lends a plain pointer to its four ports in applyAddress, and
 * serves the ports in a ring. The ports turn pins into get and put calls numbered by the model;
 * each wait lets the circuit step on, so the interface can be stepped again while a port is in
 * mid-exchange. SimStart has to open the module first: until then, steps and SimStop do nothing.
 */
#include "hardware/drivers/VoltcraftAdUsb.h"

#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "core/stream/ValueStream.h"
#include "hardware/drivers/DispatchControl.h"
#include "hardware/framework/DriverFrame.h"

// The numbers are the analogue property, the digital property and the close method; 0 as the last
// one makes SimStop skip the close. Interface and ports keep references to these objects, so a
// model must outlive them.
const AdUsbModel kAdUsb3 = {"{3FA65AAD-3DF5-4D30-8FA7-799205B01C91}", "Voltcraft AD-USB 3", 13, 14, 12};
const AdUsbModel kAdUsb4 = {"{A65DC4E4-C4EE-11D3-B92D-F8F51A18FC47}", "Voltcraft AD-USB 4", 10, 8, 0};

namespace {

// After every call to the control, while the circuit steps on: the module takes requests
// only at this pace.
constexpr double kAdUsbPauseMs = 3.0;

constexpr int kOpen = 1;

class TAdUsbPort : public TIOPort {
public:
    // className is kept as a pointer, not copied, so it has to be a string literal or live as long
    // as the port.
    TAdUsbPort(const char* className, const AdUsbModel& model) : model_(model), className_(className) {}
    const char* ClassName() const override { return className_; }
    // Borrowed from the interface and not deleted here; null leaves the port idle.
    DispatchControl* control = nullptr;

protected:
    int16_t device() const { return int16_t(address); }
    const AdUsbModel& model_;

private:
    const char* className_;
};

class TAdUsbAnalogIn : public TAdUsbPort {
public:
    explicit TAdUsbAnalogIn(const AdUsbModel& model) : TAdUsbPort("TVoltcraft_AD_USB_AInPort", model) {
        name = tr3("Analog IN", "Analogue IN", "Analogique IN");
        for (int n = 0; n < 8; ++n) addPin(name + QString::number(n), QStringLiteral("AI%1").arg(n), -10.0L, 10.0L, false);
        setInputFlag(true);
    }
    void MachEsJetzt() override {
        if (!control) return;
        // Pin index and channel number are the same, so the order of the addPin calls matters.
        // Eight channels with 3 ms each make a round of at least 24 ms; when a wait answers false
        // the round ends, and the channels not yet read keep their old values.
        for (size_t ch = 0; ch < pins.size(); ++ch) {
            pins[ch]->setPinValue(DispatchReal(control->get(model_.analogue, Args(device(), int16_t(ch)))));
            if (!delayMs(kAdUsbPauseMs)) return;
        }
    }
};

class TAdUsbAnalogOut : public TAdUsbPort {
public:
    explicit TAdUsbAnalogOut(const AdUsbModel& model) : TAdUsbPort("TVoltcraft_AD_USB_AOutPort", model) {
        name = tr3("Analog OUT", "Analogue OUT", "Analogique OUT");
        for (int n = 0; n < 2; ++n) addPin(name + QString::number(n), QStringLiteral("AO%1").arg(n), -10.0L, 10.0L, false);
        setInputFlag(false);
    }
    void MachEsJetzt() override {
        if (!control) return;
        for (size_t ch = 0; ch < pins.size(); ++ch) {
            // The last argument is the value to write, those before it select device and channel.
            // An output is sent on its turn whether it changed or not.
            control->put(model_.analogue, Args(device(), int16_t(ch), double(pins[ch]->value)));
            if (!delayMs(kAdUsbPauseMs)) return;
        }
    }
};

class TAdUsbDigitalIn : public TAdUsbPort {
public:
    explicit TAdUsbDigitalIn(const AdUsbModel& model) : TAdUsbPort("TVoltcraft_AD_USB_DInPort", model) {
        name = QStringLiteral("Digital IN");
        for (int n = 0; n < 8; ++n) addPin(name + QString::number(n), QStringLiteral("DI%1").arg(n), 0.0L, 5.0L, false);
        setInputFlag(true);
    }
    void MachEsJetzt() override {
        if (!control) return;
        // Only the low byte of the answer holds the inputs.
        pinsFromWord16(uint16_t(DispatchInt(control->get(model_.digital, Args(device()))) & 0xFF));
        delayMs(kAdUsbPauseMs);
    }
};

class TAdUsbDigitalOut : public TAdUsbPort {
public:
    explicit TAdUsbDigitalOut(const AdUsbModel& model) : TAdUsbPort("TVoltcraft_AD_USB_DOutPort", model) {
        name = QStringLiteral("Digital OUT");
        for (int n = 0; n < 8; ++n) addPin(name + QString::number(n), QStringLiteral("DO%1").arg(n), 0.0L, 5.0L, false);
        setInputFlag(false);
    }
    void MachEsJetzt() override {
        if (!control) return;
        // The device number alone selects the target here, since all eight outputs go out as one
        // word in one call.
        control->put(model_.digital, Args(device(), int16_t(pinsToWord16())));
        delayMs(kAdUsbPauseMs);
    }
};

}  // namespace

QString TVoltcraftAdUsb::driverMissingText() const {
    return MissingControlText(model_.classId);
}

// The order of the addPort calls is the order in which the ports are served and that of the pin
// counts in readFromStream. applyAddress comes after them because it walks the port list. control_
// may be null, which SimStart and showKonfig check.
TVoltcraftAdUsb::TVoltcraftAdUsb(const AdUsbModel& model) : model_(model) {
    control_ = createDispatchControl(QString::fromLatin1(model.classId));
    name = QString::fromLatin1(model.name);
    addPort(std::make_unique<TAdUsbAnalogIn>(model));
    addPort(std::make_unique<TAdUsbAnalogOut>(model));
    addPort(std::make_unique<TAdUsbDigitalIn>(model));
    addPort(std::make_unique<TAdUsbDigitalOut>(model));
    componentInputCount = 10;
    address = 0;
    applyAddress();
    rebuildPinList();
}

// Defined here, where DispatchControl.h is included: the header only declares that class, and
// unique_ptr needs the full type to delete it.
TVoltcraftAdUsb::~TVoltcraftAdUsb() = default;

TVoltcraft_AD_USB3::TVoltcraft_AD_USB3() : TVoltcraftAdUsb(kAdUsb3) {}
TVoltcraft_AD_USB4::TVoltcraft_AD_USB4() : TVoltcraftAdUsb(kAdUsb4) {}

void TVoltcraftAdUsb::applyAddress() {
    TIOInterface::applyAddress();
    for (const auto& port : ports)
        if (auto* p = dynamic_cast<TAdUsbPort*>(port.get())) p->control = control_.get();
}

// A failed open returns before the base start, and opened_ at false then keeps MachEsJetzt and
// SimStop idle too. The address is applied before the base start so that the ports begin with the
// current device number.
void TVoltcraftAdUsb::SimStart() {
    if (!control_) return;
    next_ = 0;
    opened_ = DispatchTrue(control_->method(kOpen, Args(int16_t(address))));
    if (!opened_) return;
    applyAddress();
    TIOInterface::SimStart();
}

void TVoltcraftAdUsb::MachEsJetzt() {
    if (!opened_) return;
    // A port inside its wait is busy; serving another one then would put a call into the pause the
    // module needs.
    for (const auto& port : ports)
        if (port->busy) return;
    if (next_ >= ports.size()) next_ = 0;
    const size_t index = next_;
    // Advanced before the call, so a port that returns early still gives up its turn; port 3 is
    // followed by port 0.
    next_ = (next_ + 1) % ports.size();
    ports[index]->MachEsJetzt();
}

// The base stop runs while the module is still open, the close comes after it. Clearing opened_
// makes a second stop do nothing.
void TVoltcraftAdUsb::SimStop() {
    if (!control_ || !opened_) return;
    TIOInterface::SimStop();
    if (model_.close != 0) control_->method(model_.close);
    opened_ = false;
}

int TVoltcraftAdUsb::showKonfig() {
    return control_ ? TIOInterface::showKonfig() : RefuseKonfig(*this);
}

void TVoltcraftAdUsb::getKonfigData() {
    TIOInterface::getKonfigData();
    if (!konfigDialog) return;
    konfigDialog->AddSpin(Translate(QStringLiteral("Gerät")) + QStringLiteral(" #"), addressValue, 0, 126, 50);
}

void TVoltcraftAdUsb::applyKonfig() {
    TIOInterface::applyKonfig();
    address = uint16_t(addressValue);
    applyAddress();
    rebuildPinList();
}

void TVoltcraftAdUsb::readFromStream(ValueReader& reader) {
    TIOInterface::readFromStream(reader);
    // One count per port in the constructor's order: analogue in, analogue out, digital in,
    // digital out.
    expectPortPinCounts(reader, *this, {8, 2, 8, 8});
    applyAddress();
    rebuildPinList();
}

void TVoltcraftAdUsb::saveSettings(IniFile& ini, const QString& section) const {
    saveDeviceSetting(*this, ini, section);
}

void TVoltcraftAdUsb::loadSettings(const IniFile& ini, const QString& section) {
    loadDeviceSetting(*this, ini, section);
}
