/*
 * Drives LabJack boxes by queueing requests in the LabJackUD library, sending them in one go and
 * fetching the results afterwards. The free functions in labjackud wrap the library's six entries,
 * the port classes turn pins into requests and results into pin values, and the box classes own
 * the settings, dialogs and streaming. A run begins with openBox, which opens the device and hands
 * its handle to the ports; they can queue nothing useful before that. Each UE9 step then queues
 * port and timer requests, calls Go once and reads back under the same request type and channel.
 */
#include "hardware/drivers/LabJackUD.h"

#include <cmath>

#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "core/stream/ValueStream.h"
#include "hardware/drivers/VendorBinding.h"
#include "hardware/framework/DriverFrame.h"
#include "hardware/framework/PinEdit.h"
#include "platform/IniFile.h"
#include "platform/Rounding.h"

namespace {

// Indices into the name list given to the binding in UD(), so both must keep the same order.
enum UdEntry : size_t { OpenLabJack, EGet, EPut, AddRequest, GoOne, GetResult };

VendorBinding<6>& UD() {
    // Never unloaded: it is not among the libraries freed at shut-down.
    static VendorBinding<6> binding(VendorLibraryNamed("LabJackUD.dll"),
                                    {"OpenLabJack", "eGet", "ePut", "AddRequest", "GoOne", "GetResult"});
    return binding;
}

// Readiness needs the whole set: a library that lacks one of these entries does not count as
// ready.
constexpr std::array<size_t, 6> kAllEntries = {0, 1, 2, 3, 4, 5};

// Integer arguments go to the library widened to long (VendorBinding.h).
using L = long;

// A DAC's remembered value at a start: no pin holds it, so the first step writes.
constexpr Extended kUnwritten = -99.0L;

// The position in this list is what the box receives as its clock base and what the stream stores,
// so reordering the entries would change the meaning of saved circuits.
const QStringList& ClockBases() {
    static const QStringList bases = {QStringLiteral("750 kHz"), QStringLiteral("48 MHz")};
    return bases;
}

}  // namespace

bool LoadLabJackUD() {
    UD().Load();
    return LabJackUDReady();
}

bool LabJackUDReady() {
    return UD().Has(kAllEntries);
}

bool LabJackUDMissing() {
    return UD().Missing(kAllEntries);
}

void DescribeLabJackUDLoad(ActiveContent& out) {
    UD().DescribeLoad(out);
}

namespace labjackud {

// The address bytes are held in a local because the library gets a bare pointer to them, which
// must stay valid through the call. The handle comes back through an out parameter, not as the
// return value.
int32_t Open(long deviceType, const QString& address) {
    const QByteArray text = address.toLatin1();
    LibraryInt h;
    UD().Call(OpenLabJack, 0, L(deviceType), ConnectionOf(address), text.constData(), L(0), h.Address());
    return h.Value();
}

// Takes effect at once, without Go, unlike a request queued with Add.
void Put(int32_t handle, long ioType, long channel, double value, long x1) {
    UD().Call(EPut, 0, L(handle), ioType, channel, value, x1);
}

// The value goes by pointer, so the library sees what the caller put there and can overwrite it.
// The analogue range set-up relies on this to hand over its code.
void Get(int32_t handle, long ioType, long channel, double& value, long x1) {
    UD().Call(EGet, 0, L(handle), ioType, channel, &value, x1);
}

// Merely queues; nothing reaches the box until Go. For an input the value is a placeholder, and
// the reading is fetched later with Result.
void Add(int32_t handle, long ioType, long channel, double value, long x1) {
    UD().Call(AddRequest, 0, L(handle), ioType, channel, value, x1, 0.0);
}

void Go(int32_t handle) {
    UD().Call(GoOne, 0, L(handle));
}

// Must be asked with the ioType and channel that were queued before the last Go. If the library
// writes nothing, the answer is 0.0.
double Result(int32_t handle, long ioType, long channel) {
    double value = 0.0;
    UD().Call(GetResult, 0, L(handle), ioType, channel, &value);
    return value;
}

// A dot marks an IP address and so Ethernet; a plain number such as the default "0" goes to USB.
long ConnectionOf(const QString& address) {
    return address.contains(QLatin1Char('.')) ? kEthernet : kUsb;
}

// Reduces a reading to 32 bits with wrap-around: 4294967297.0 gives 1 and -1.0 gives 4294967295.
// Halves round to the even neighbour, so 2.5 gives 2.
uint32_t Count(double result) {
    const double r = double(RoundHalfEven(Extended(result)));
    // Beyond what 64 bits hold (or no number at all) there is no count to take.
    if (!(std::fabs(r) < 9.0e18)) return 0;
    // Going through int64_t keeps negative readings defined, since converting a negative double
    // straight to an unsigned type is undefined behaviour.
    return uint32_t(uint64_t(int64_t(r)));
}

// The index is the mode number sent to the box and written to the stream, so entries must not be
// moved. QueueTimerRequests also depends on it, picking out modes 0, 1 and 7 as the outputs.
const QStringList& TimerModes() {
    static const QStringList modes = {"16-bit PWM output",
                                      "8-bit PWM output",
                                      "Period input (32-bit, rising edges)",
                                      "Period input (32-bit, falling edges)",
                                      "Duty cycle input",
                                      "Firmware counter input",
                                      "Firmware counter input (with debounce)",
                                      "Frequency output",
                                      "Quadrature input",
                                      "Timer stop input (odd timers only)",
                                      "System timer low read (default mode)",
                                      "System timer high read",
                                      "Period input (16-bit, rising edges)",
                                      "Period input (16-bit, falling edges)"};
    return modes;
}

}  // namespace labjackud

using namespace labjackud;

// ---------------------------------------------------------------- ports

TLabJack_UE9AINPort::TLabJack_UE9AINPort() {
    name = QStringLiteral("AIN 0..13");
    // The pin index doubles as the channel number in the port's requests, so the pins must stay in
    // channel order from 0.
    for (int n = 0; n < 14; ++n)
        addPin(QStringLiteral("AIN %1").arg(n), QStringLiteral("AI%1").arg(n), 0.0L, 5.0L, true);
    setInputFlag(true);
}

// Bipolar has a single code and ignores the range setting. Unipolar picks by index, so range 2
// gives 107, and an index outside 0..3 falls back to the first code.
long TLabJack_UE9AINPort::RangeCode(const TPin& pin) {
    if (pin.userBytes[ljpin::kPolarity] == 1) return 3;
    static const long codes[4] = {103, 105, 107, 109};
    const int32_t range = pin.userInts[ljpin::kRange];
    return codes[range >= 0 && range < 4 ? range : 0];
}

// Needs the handle set by openBox. Ranges are sent directly, one channel at a time, so they are in
// place before the first step queues a reading.
void TLabJack_UE9AINPort::SimStart() {
    TLJPort::SimStart();
    for (size_t n = 0; n < pins.size(); ++n) {
        double code = double(RangeCode(*pins[n]));
        Get(handle, kAnalogueRange, L(n), code, 0);
    }
}

void TLabJack_UE9AINPort::AddRequests() {
    for (size_t n = 0; n < pins.size(); ++n)
        if (!ljpin::Disabled(*pins[n])) Add(handle, kAnalogueIn, L(n), 0.0);
}

// Skips the same disabled channels as AddRequests, because no result was queued for them; they
// show 0 instead.
void TLabJack_UE9AINPort::MachEsJetzt() {
    for (size_t n = 0; n < pins.size(); ++n)
        pins[n]->setPinValue(ljpin::Disabled(*pins[n]) ? 0.0L : Extended(Result(handle, kAnalogueIn, L(n))));
}

TLJDigitalPort::TLJDigitalPort(char letter, bool fromCircuit) : fromCircuit_(fromCircuit) {
    SetLetter(letter);
}

// Rebuilds the port from scratch, dropping the old pins and their settings. The offset maps pin
// index to box channel: F is 0..7, E 8..15, C 16..19 and M 20..22, so pin 2 of C is channel 18.
void TLJDigitalPort::SetLetter(char letter) {
    letter_ = letter;
    name = QStringLiteral("Port ") + QLatin1Char(letter);
    int lines = 0;
    switch (letter) {
        case 'F':
            lines = 8;
            offset_ = 0;
            break;
        case 'E':
            lines = 8;
            offset_ = 8;
            break;
        case 'C':
            lines = 4;
            offset_ = 16;
            break;
        case 'M':
            lines = 3;
            offset_ = 20;
            break;
        // Any other letter yields a port without pins; the DAC port passes 0 to get this and then
        // adds its own.
        default:
            offset_ = 0;
            break;
    }
    clearPins();
    const QString prefix = QLatin1Char(letter) + QStringLiteral("IO");
    for (int n = 0; n < lines; ++n) {
        TPin& pin = addPin(prefix + QLatin1Char(' ') + QString::number(n), prefix + QString::number(n), 0.0L,
                           5.0L, true);
        // Marks the pin as digital, which makes ConfigurePin offer a direction instead of polarity
        // and range.
        pin.userBytes[ljpin::kKind] = 1;
    }
    setInputFlag(!fromCircuit_);
}

// Lines taken by timers or counters are left out, since a digital request would compete with that
// use of the line. Outputs are queued again on each step, whether or not they changed.
void TLJDigitalPort::AddRequests() {
    for (size_t i = 0; i < pins.size(); ++i) {
        const TPin& pin = *pins[i];
        if (ljpin::Disabled(pin) || ljpin::Taken(pin)) continue;
        if (pin.direction == 1)
            Add(handle, kDigitalOut, channel(i), isPinHigh(pin) ? 1.0 : 0.0);
        else
            Add(handle, kDigitalIn, channel(i), 0.0);
    }
}

void TLJDigitalPort::MachEsJetzt() {
    for (size_t i = 0; i < pins.size(); ++i) {
        TPin& pin = *pins[i];
        // Must match the choice made in AddRequests: a result may be fetched just for lines queued
        // as inputs.
        if (pin.direction == 1 || ljpin::Disabled(pin) || ljpin::Taken(pin)) continue;
        pin.setPinLogic(Result(handle, kDigitalIn, channel(i)) > 0.5);
    }
}

// Clearing first frees lines that an earlier run had given to timers or counters. The numbers are
// pin indices of this port, and those beyond its pins are ignored.
void TLJDigitalPort::SetTimerLines(const std::vector<int>& taken) {
    for (const auto& pin : pins) pin->userInts[ljpin::kTaken] = 0;
    for (int line : taken)
        if (line >= 0 && size_t(line) < pins.size()) pins[size_t(line)]->userInts[ljpin::kTaken] = 1;
}

// Letter 0 makes the base constructor create no pins, so the two DACs are pins 0 and 1, matching
// their channel numbers.
TLabJack_UE9AOutPort::TLabJack_UE9AOutPort() : TLJDigitalPort(0, true) {
    name = QStringLiteral("DAC 0..1");
    for (int n = 0; n < 2; ++n)
        addPin(QStringLiteral("DAC %1").arg(n), QStringLiteral("DA%1").arg(n), 0.01L, 4.86L, false);
    setInputFlag(false);
}

void TLabJack_UE9AOutPort::SimStart() {
    TLJDigitalPort::SimStart();
    for (const auto& pin : pins) pin->lastValue = kUnwritten;
}

// Sends a DAC value just when it differs from the last one queued. SimStart sets the remembered
// value to one no pin holds, so the first step of a run writes both DACs.
void TLabJack_UE9AOutPort::AddRequests() {
    for (size_t n = 0; n < pins.size(); ++n) {
        TPin& pin = *pins[n];
        if (pin.value == pin.lastValue) continue;
        Add(handle, kDac, L(n), double(pin.value));
        pin.lastValue = pin.value;
    }
}

TLabJack_UE9CounterTimerPort::TLabJack_UE9CounterTimerPort() {
    for (int k = 0; k < 2; ++k)
        addPin(QStringLiteral("Counter %1 Read").arg(k), QStringLiteral("CNT%1").arg(k), 0.0L, 5.0L, false);
    for (int k = 0; k < 2; ++k) {
        TPin& pin = addPin(QStringLiteral("Counter %1 Reset").arg(k), QStringLiteral("|RST%1").arg(k), 0.0L,
                           5.0L, false);
        pin.direction = 1;
        pin.userBytes[ljpin::kKind] = 1;
    }
    for (int n = 0; n < 6; ++n)
        addPin(QStringLiteral("Timer %1 Read").arg(n), QStringLiteral("T%1R").arg(n), 0.0L, 5.0L, false);
    for (int n = 0; n < 6; ++n)
        addPin(QStringLiteral("Timer %1 Value").arg(n), QStringLiteral("T%1V").arg(n), 0.0L, 255.0L, false)
            .direction = 1;
    isInputPort = true;
}

// ---------------------------------------------------------------- TLabJackUDBox

QString TLabJackUDBox::driverMissingText() const {
    return DriverMissingText(&UD().Library());
}

// Without the driver library the configuration is cancelled before a dialog opens, and the caller
// sees the same result as from a user's cancel.
int TLabJackUDBox::showKonfig() {
    if (!LoadLabJackUD()) {
        showDriverMissing(*this);
        cancelKonfig();
        return mrCancel;
    }
    return TIOInterface::showKonfig();
}

void TLabJackUDBox::getKonfigData() {
    TIOInterface::getKonfigData();
    TPinEdit& editor = *PinPortDlg().Editor;
    // Our pin dialogs are pages of their own, so closing one leaves this handler in place.
    editor.OnKonfigurieren = [this, &editor] {
        // The editor is refreshed only if the pin had a dialog and the box wants it shown again,
        // so that it picks up the changed settings. ShownPin may yield null.
        if (TPin* pin = editor.ShownPin())
            if (ConfigurePin(*pin) && showsPinAgain(*pin)) editor.showPin(pin);
    };
    if (!konfigDialog) return;
    konfigDialog->AddCaption(addressCaption());
    konfigDialog->AddEdit(Translate(QStringLiteral("Adresse")) + QStringLiteral(" (->LJControlPanel)"),
                          deviceAddress, 15, 120);
    addBoxRows(*konfigDialog);
}

void TLabJackUDBox::applyKonfig() {
    TIOInterface::applyKonfig();
    rebuildPinList();
    applyAddress();
}

void TLabJackUDBox::saveSettings(IniFile& ini, const QString& section) const {
    ini.WriteString(section, QStringLiteral("Name"), name);
    ini.WriteString(section, QStringLiteral("ADDRESS"), deviceAddress);
}

void TLabJackUDBox::loadSettings(const IniFile& ini, const QString& section) {
    // The fallback "0" has no dot, so a box without a saved address is looked for on USB.
    deviceAddress = ini.ReadString(section, QStringLiteral("ADDRESS"), QStringLiteral("0"));
}

// The hook lets a box insert rows of its own after the timer count. The page edits the members and
// the modes array in place, so modes must outlive the page and hold modeCount entries.
void TLabJackUDBox::addTimerRows(PropertyPage& page, int maxTimers, const QStringList& bases, int* modes,
                                 size_t modeCount, const std::function<void(PropertyPage&)>& between) {
    page.AddCaption(QStringLiteral("Timers"));
    page.AddSpin(QStringLiteral("Number of timers enabled"), timers, 0, maxTimers, 60);
    if (between) between(page);
    page.AddCaption(QStringLiteral("Timer clock"));
    page.AddCombo(QStringLiteral("Base"), clockBase, bases, 120);
    page.AddSpin(QStringLiteral("Divisor"), divisor, 1, 255, 60);
    page.AddCaption(QStringLiteral("Timer mode"));
    for (size_t n = 0; n < modeCount; ++n)
        page.AddCombo(QStringLiteral("Timer %1").arg(n), modes[n], TimerModes(), 220);
    page.AddCaption(QStringLiteral("Counter"));
    page.AddCheck(QStringLiteral("Counter 0 enabled"), counterEnabled[0]);
    page.AddCheck(QStringLiteral("Counter 1 enabled"), counterEnabled[1]);
}

// The field order is the stream format and must mirror readTimerSettings, including the place
// where between writes its extra fields.
void TLabJackUDBox::writeTimerSettings(ValueWriter& writer, const int* modes, size_t modeCount,
                                       const std::function<void()>& between) const {
    writer.WriteInteger(timers);
    if (between) between();
    writer.WriteInteger(clockBase);
    writer.WriteInteger(divisor);
    for (size_t n = 0; n < modeCount; ++n) writer.WriteInteger(modes[n]);
    writer.WriteBoolean(counterEnabled[0]);
    writer.WriteBoolean(counterEnabled[1]);
}

// Reads in the order of writeTimerSettings, giving the permitted range with each number: the
// divisor starts at 1, and base and mode must be valid indices into their lists. An extra field
// written by between must be read by its counterpart here.
void TLabJackUDBox::readTimerSettings(ValueReader& reader, int maxTimers, const QStringList& bases,
                                      int* modes, size_t modeCount, const std::function<void()>& between) {
    timers = reader.ReadCount(0, maxTimers, "number of timers");
    if (between) between();
    clockBase = reader.ReadCount(0, int32_t(bases.size()) - 1, "timer clock base");
    divisor = reader.ReadCount(1, 255, "timer clock divisor");
    for (size_t n = 0; n < modeCount; ++n)
        modes[n] = reader.ReadCount(0, int32_t(TimerModes().size()) - 1, "timer mode");
    counterEnabled[0] = reader.ReadBoolean();
    counterEnabled[1] = reader.ReadBoolean();
}

void TLabJackUDBox::preparePinPage(PropertyPage& page, const TPin& pin) {
    page.Caption = pin.description;
    page.HelpContext = 0;
    page.PinButton = false;
}

void TLabJackUDBox::addDirectionRows(PropertyPage& page, int& direction, bool& disabled) {
    page.AddCombo(Translate(QStringLiteral("Richtung")), direction,
                  {Translate(QStringLiteral("Eingang")), Translate(QStringLiteral("Ausgang"))}, 150);
    page.AddCheck(Translate(QStringLiteral("Kanal deaktivieren")), disabled);
}

// The run state is cleared before anything can fail, so a failed start leaves the box marked as
// not opened and MachEsJetzt does nothing. On success the caller still has to call setOpened once
// its own configuration is sent.
bool TLabJackUDBox::openBox(long deviceType) {
    lastReset_ = {false, false};
    opened_ = false;
    applyAddress();
    if (!LoadLabJackUD()) {
        showDriverMissing(*this);
        return false;
    }
    handle = Open(deviceType, deviceAddress);
    // Ports queue and read with their own copy of the handle. The cast requires that a box adds no
    // port that is not a TLJPort.
    for (const auto& port : ports) static_cast<TLJPort&>(*port).handle = handle;
    // Sent at once, ahead of the configuration the caller queues, so settings from an earlier run
    // do not linger on the pins.
    Put(handle, kPinConfigReset, 0, 0.0, 0);
    return true;
}

// Expects the timer port's layout, with the reset pins at 2 and 3. The counter reading is queued
// before a possible reset.
void TLabJackUDBox::queueCounterRequests(const TIOPort& timerPort) {
    for (int k = 0; k < 2; ++k) {
        if (!counterEnabled[k]) continue;
        Add(handle, kCounter, k, 0.0);
        const bool level = isPinHigh(*timerPort.pins[size_t(2 + k)]);
        // Resets on the falling edge alone: levels high, low, low queue one reset, at the first
        // low. As the remembered level starts as false, a pin that is low from the start triggers
        // none.
        if (level != lastReset_[size_t(k)] && !level) Add(handle, kCounterReset, k, 1.0);
        lastReset_[size_t(k)] = level;
    }
}

// Disabled counters had no request queued, so they show 0 rather than ask for a result.
void TLabJackUDBox::readCounterResults(TIOPort& timerPort) {
    for (int k = 0; k < 2; ++k)
        timerPort.pins[size_t(k)]->setPinValue(
            counterEnabled[k] ? Extended(Count(Result(handle, kCounter, k))) : 0.0L);
}

// ---------------------------------------------------------------- TLabJack_UE9

TLabJack_UE9::TLabJack_UE9() : TLabJack_UE9(false) {}

// The order of the ports is part of the stream format: readFromStream checks pin counts in this
// sequence, with the timer port first if there is one. F is kept apart because timers and counters
// take their lines from it.
TLabJack_UE9::TLabJack_UE9(bool withTimers) {
    name = QStringLiteral("LabJack UE9");
    versionWritten = 2;
    if (withTimers) timerPort_ = &addPort(std::make_unique<TLabJack_UE9CounterTimerPort>());
    addPort(std::make_unique<TLabJack_UE9AINPort>());
    addPort(std::make_unique<TLabJack_UE9AOutPort>());
    portF_ = &addPort(std::make_unique<TLJDigitalPort>('F'));
    for (char letter : {'E', 'C', 'M'}) addPort(std::make_unique<TLJDigitalPort>(letter, withTimers));
    address = 0;
    applyAddress();
    rebuildPinList();
}

TLabJack_UE9_Timer_Counter::TLabJack_UE9_Timer_Counter() : TLabJack_UE9(true) {}

void TLabJack_UE9::addBoxRows(PropertyPage& page) {
    if (hasTimers()) addTimerRows(page, 6, ClockBases(), timerModes.data(), timerModes.size(), {});
}

// Returns false just for pins that have no dialog; a cancelled dialog also returns true. The rows
// work on local copies, so cancelling leaves the pin untouched.
bool TLabJack_UE9::ConfigurePin(TPin& pin) {
    if (!pin.rangeEditable) return false;
    PropertyPage page;
    preparePinPage(page, pin);
    bool disabled = ljpin::Disabled(pin);
    if (pin.userBytes[ljpin::kKind] == 0) {
        int polarity = pin.userBytes[ljpin::kPolarity] == 1 ? 1 : 0;
        int range = pin.userInts[ljpin::kRange];
        TComboProp& polarityRow =
            page.AddCombo(Translate(QStringLiteral("Polarität")), polarity,
                          {Translate(QStringLiteral("Unipolar")), Translate(QStringLiteral("Bipolar"))}, 150);
        TComboProp& rangeRow = page.AddCombo(Translate(QStringLiteral("Bereich")), range,
                                             {"5,000 V", "2,500 V", "1,250 V", "0,625 V"}, 150);
        TCheckProp& disableRow = page.AddCheck(Translate(QStringLiteral("Kanal deaktivieren")), disabled);
        // Bipolar has one range only; a disabled channel has none to choose.
        const auto update = [&] {
            polarityRow.Enabled = !disableRow.Checked;
            rangeRow.Enabled = !disableRow.Checked && polarityRow.ItemIndex == 0;
            // Puts the range back to the first entry, which gives a bipolar pin the limits -5 to 5
            // when the dialog is accepted.
            if (!disableRow.Checked && polarityRow.ItemIndex == 1) rangeRow.SetItemIndex(0);
        };
        // Run once before the dialog opens, since the handlers fire only on a change and the rows
        // must fit the stored settings from the start.
        update();
        polarityRow.OnChange = [&](TProp&) { update(); };
        disableRow.OnChange = [&](TProp&) { update(); };
        if (CreatePropertyDialog()->ShowModal(page) != mrOk) return true;
        pin.userBytes[ljpin::kPolarity] = uint8_t(polarity == 1 ? 1 : 0);
        pin.userInts[ljpin::kDisabled] = disabled ? 1 : 0;
        pin.userInts[ljpin::kRange] = range;
        static const Extended tops[4] = {5.0L, 2.5L, 1.25L, 0.625L};
        // The limits follow the chosen range: unipolar with index 2 gives 0 to 1.25.
        pin.minValue = polarity == 1 ? -5.0L : 0.0L;
        pin.maxValue = tops[range >= 0 && range < 4 ? range : 0];
    } else {
        int direction = pin.direction == 1 ? 1 : 0;
        addDirectionRows(page, direction, disabled);
        if (CreatePropertyDialog()->ShowModal(page) != mrOk) return true;
        pin.direction = uint8_t(direction == 1 ? 1 : 0);
        pin.userInts[ljpin::kDisabled] = disabled ? 1 : 0;
    }
    return true;
}

// Configures the box in one batch: counters, timer modes, clock, then the number of timers and the
// DACs. If the box cannot be opened it returns early, without starting the ports.
void TLabJack_UE9::SimStart() {
    if (!openBox(kDeviceUE9)) return;
    // QueueTimerRequests and ReadTimerResults clamp in the same way; the three must agree, or
    // results would be fetched for timers that were not set up.
    const int n = std::clamp(timers, 0, 6);
    for (int k = 0; k < 2; ++k)
        if (counterEnabled[k]) Add(handle, kCounterEnable, k, 1.0);
    for (int i = 0; i < n; ++i) Add(handle, kTimerMode, i, double(timerModes[size_t(i)]));
    Add(handle, kPutConfig, kClockDivisor, double(divisor));
    Add(handle, kPutConfig, kClockBase, double(clockBase));
    Add(handle, kPutConfig, kTimersEnabled, double(n));
    Add(handle, kDacEnable, 1, 1.0);
    Go(handle);

    // Timers take the first FIO lines, the counters the lines after them.
    std::vector<int> taken;
    for (int i = 0; i < n; ++i) taken.push_back(i);
    if (counterEnabled[0]) taken.push_back(n);
    if (counterEnabled[1]) taken.push_back(counterEnabled[0] ? n + 1 : n);
    portF().SetTimerLines(taken);

    // Set after the configuration has gone out, so that no step can mix its requests into that
    // batch.
    setOpened();
    TIOInterface::SimStart();
}

// One step: queue everything, send it with a single Go, then read. Results belong to the latest
// Go, so no reading may be moved ahead of it.
void TLabJack_UE9::MachEsJetzt() {
    if (busy || !opened()) return;
    for (const auto& port : ports) static_cast<TLJPort&>(*port).AddRequests();
    if (hasTimers()) QueueTimerRequests();
    Go(handle);
    if (hasTimers()) ReadTimerResults();
    TIOInterface::MachEsJetzt();
    delayMs(0.3);
}

void TLabJack_UE9::QueueTimerRequests() {
    queueCounterRequests(*timerPort_);
    auto& pins = timerPort_->pins;
    const int n = std::clamp(timers, 0, 6);
    for (int i = 0; i < n; ++i) {
        const int mode = timerModes[size_t(i)];
        // Just the two PWM modes and the frequency output take a value from the circuit, from pin
        // 10 + i. It is queued ahead of the timer's reading; the other modes are only read.
        if (mode == 0 || mode == 1 || mode == 7)
            Add(handle, kTimerValue, i, double(pins[size_t(10 + i)]->value));
        Add(handle, kTimer, i, 0.0);
    }
}

void TLabJack_UE9::ReadTimerResults() {
    auto& pins = timerPort_->pins;
    const int n = std::clamp(timers, 0, 6);
    // Runs over all six reading pins so that timers not enabled show 0 instead of an old value.
    for (int i = 0; i < 6; ++i)
        pins[size_t(4 + i)]->setPinValue(i < n ? Extended(Count(Result(handle, kTimer, i))) : 0.0L);
    readCounterResults(*timerPort_);
}

// The address follows the base data and the timer settings come last; readFromStream depends on
// this order.
void TLabJack_UE9::writeToStream(ValueWriter& writer) const {
    TIOInterface::writeToStream(writer);
    writer.WriteString(deviceAddress);
    if (hasTimers()) writeTimerSettings(writer, timerModes.data(), timerModes.size(), {});
}

void TLabJack_UE9::readFromStream(ValueReader& reader) {
    TIOInterface::readFromStream(reader);
    // The counts follow the order in which the constructor adds the ports; the timer variant has
    // its 16 pins in front.
    if (hasTimers())
        expectPortPinCounts(reader, *this, {16, 14, 2, 8, 8, 4, 3});
    else
        expectPortPinCounts(reader, *this, {14, 2, 8, 8, 4, 3});
    // Streams before version 2 hold no address text, so it is made from the numeric address, for
    // example 3 becomes "3".
    deviceAddress = versionRead >= 2 ? reader.ReadString() : QString::number(address);
    if (hasTimers()) readTimerSettings(reader, 6, ClockBases(), timerModes.data(), timerModes.size(), {});
    applyAddress();
    rebuildPinList();
}
