/*
 * Polls the temperature channels of a measuring board through its vendor library once a second and
 * serves its digital lines at each step. The module object owns both ports and lets them step only
 * while it is ready. Each pin carries its own settings: the unit in userInts[1], the filter option
 * in userInts[2] and the kind of pin in userBytes[2]. The pin dialog changes these values, and the
 * next temperature reading uses them as they then stand.
 */
#include "hardware/drivers/RedLabTemp.h"

#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "platform/Clock.h"

namespace {

constexpr uint32_t kTempIntervalMs = 1000;
// The cold-junction sensors' channels.
constexpr int kFirstCjcChannel = 128;
// Option word of a filtered reading.
constexpr int32_t kTempFilter = 1024;

}  // namespace

// The pin order is fixed, T0 to T7 and then CJC0 and CJC1, because the step derives the channel
// from the pin's index.
TPMD_Temp_Temp::TPMD_Temp_Temp() {
    const QString temperature = Translate(QStringLiteral("Temperatur"));
    name = temperature;
    auto add = [&](const QString& description, const QString& id) {
        TPin& pin = addPin(description, id, -10000.0L, 10000.0L, true);
        pin.userBytes[2] = 0;
        pin.userInts[1] = 0;  // Celsius
        pin.userInts[2] = 0;  // unfiltered
    };
    for (int n = 0; n < 8; ++n) add(temperature + QStringLiteral(" %1").arg(n), QStringLiteral("T%1").arg(n));
    for (int m = 0; m < 2; ++m) add(temperature + QStringLiteral(" CJC%1").arg(m), QStringLiteral("CJC%1").arg(m));
    setInputFlag(true);
}

void TPMD_Temp_Temp::SimStart() {
    TIOPort::SimStart();
    stamp_ = CurrentClock().TickCount();
}

void TPMD_Temp_Temp::MachEsJetzt() {
    const uint32_t t = CurrentClock().TickCount();
    // The interval starts over here, so a wrap puts off the next reading: with stamp_ at
    // 4294967000 and t at 200, it comes at 1200.
    if (t < stamp_) stamp_ = t;  // the tick count wrapped
    if (t - stamp_ < kTempIntervalMs) return;
    stamp_ = t;
    const size_t n = pins.size();
    for (size_t k = 0; k < n; ++k) {
        // With ten pins, k = 7 reads channel 7, k = 8 reads 128 and k = 9 reads 129.
        TPin& pin = *pins[k];
        // The last two pins are the cold-junction sensors.
        const int channel = k + 2 >= n ? kFirstCjcChannel + int(k + 2 - n) : int(k);
        float value = 0.0f;
        ul::cbTIn(address, channel, pin.userInts[1], value, pin.userInts[2]);
        pin.setPinValue(Extended(value));
    }
}

TPMD_Temp_PortA::TPMD_Temp_PortA()
    : TPMDLinePort("TPMD_Temp_PortA", QStringLiteral("Digital IO"), QStringLiteral("Digital IO"), QStringLiteral("IO")) {}

void TPMD_Temp_PortA::MachEsJetzt() {
    for (size_t bit = 0; bit < pins.size(); ++bit) {
        TPin& pin = *pins[bit];
        if (pin.direction == 0) {
            readLine(bit);
        } else if (pin.direction == 1) {
            const bool high = isPinHigh(pin);
            if (high == pin.lastState) continue;
            pin.lastState = high;
            ul::cbDBitOut(address, ul::kAuxPort, int(bit), high ? 1 : 0);
        }
    }
    // The wait comes with every step, even when no output line has changed.
    delayMs(2.0);
}

TPMD_Temp::TPMD_Temp() : TPMDModule({ul::TIn, ul::DConfigBit, ul::DBitIn, ul::DBitOut}) {
    name = QStringLiteral("RedLab TEMP / TC");
    auto& temperatures = addPort(std::make_unique<TPMD_Temp_Temp>());
    // The interface owns the port; digital_ is a borrowed pointer that lets applyModuleConfig send
    // the directions.
    digital_ = &addPort(std::make_unique<TPMD_Temp_PortA>());
    stepOrder_ = {&temperatures, digital_};
    address = 0;
    setupPins();
}

void TPMD_Temp::MachEsJetzt() {
    if (!ready_) return;
    TIOInterface::MachEsJetzt();
}

void TPMD_Temp::applyModuleConfig() {
    setupPins();
    if (libraryReady()) digital_->sendDirections();
}

// Returns true for a kind of pin it knows, even when the dialog is cancelled, and false for
// others. The dialog edits local copies, so a cancel leaves the pin as it was.
bool TPMD_Temp::configurePin(TPin& pin) {
    PropertyPage page;
    page.Caption = pin.description;
    page.HelpContext = 0;
    page.PinButton = false;
    if (pin.userBytes[2] == 0) {
        int unit = pin.userInts[1];
        bool filter = pin.userInts[2] == kTempFilter;
        // The position in this list is stored and handed to the library as the scale, so the order
        // must stay 0 Celsius, 1 Fahrenheit, 2 Kelvin.
        page.AddCombo(Translate(QStringLiteral("Einheit")), unit, {"Celsius", "Fahrenheit", "Kelvin"}, 120);
        page.AddCheck(Translate(QStringLiteral("Filter")), filter);
        if (CreatePropertyDialog()->ShowModal(page) != mrOk) return true;
        pin.userInts[1] = unit;
        pin.userInts[2] = filter ? kTempFilter : 0;
    } else if (pin.userBytes[2] == 1) {
        // The line's new direction reaches the board with the next module configuration.
        int direction = pin.direction;
        page.AddCombo(Translate(QStringLiteral("Richtung")), direction,
                      {Translate(QStringLiteral("Eingang")), Translate(QStringLiteral("Ausgang"))}, 120);
        if (CreatePropertyDialog()->ShowModal(page) == mrOk && (direction == 0 || direction == 1))
            pin.direction = uint8_t(direction);
    } else {
        return false;
    }
    return true;
}
