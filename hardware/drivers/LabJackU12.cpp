/*
 * Exchanges values between the pins of ten ports and a U12 box, using three methods of a dispatch
 * control. The constructor creates the control and the ports. SimStart prepares the packed channel
 * and gain words that the analogue samples need, so it has to run before the first poll.
 * MachEsJetzt limits the rate and hands over to poll, which gathers the output pins into one
 * update call, samples the analogue inputs and then sets the digital input pins. The control
 * answers by overwriting by-reference arguments, so the position of an argument in its list
 * matters as much as its value.
 */
#include "hardware/drivers/LabJackU12.h"

#include <algorithm>

#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "core/stream/ValueStream.h"
#include "hardware/drivers/DispatchControl.h"
#include "hardware/framework/DriverFrame.h"
#include "hardware/framework/PinEdit.h"
#include "platform/Clock.h"

namespace {

// In milliseconds of the tick count. The comparison is strict, so a poll needs at least 101 ticks
// since the last one.
constexpr uint32_t kPollMs = 100;

// Indexes into ports. The order has to match the order of the make calls in the constructor and
// the pin counts checked in readFromStream.
enum PortIndex { kAIn, kAOut, kIOIn, kIOOut, kIODir, kDIn, kDOut, kDDir, kControl, kCounter };

// One class serves all ten ports; they differ in class name, pins and direction. The class name is
// kept as a pointer and not copied, so it must outlive the port, as the string literals passed
// here do. The port does no input or output of its own: poll handles them together.
class TLabJackU12Port : public TIOPort {
public:
    TLabJackU12Port(const char* className, const QString& portName, bool toCircuit) : className_(className) {
        name = portName;
        isInputPort = toCircuit;
    }
    const char* ClassName() const override { return className_; }

private:
    const char* className_;
};

// Row n belongs to entry n of labjacku12::kRangeVolts, and the row number is what a pin keeps in
// userInts[2]. Both lists must change together.
const QStringList& U12RangeNames() {
    static const QStringList names = {"+/- 20 V",  "+/- 10 V", "+/- 5 V",    "+/- 4 V",
                                      "+/- 2,5 V", "+/- 2 V",  "+/- 1,25 V", "+/- 1 V"};
    return names;
}

// Bit k set for every pin k above 2.5.
int32_t HighBits(const TIOPort& port) {
    int32_t bits = 0;
    // Stopping at 31 pins keeps the shift clear of the sign bit; the widest port here has 16. Pins
    // 0 and 2 high give 5.
    for (size_t k = 0; k < port.pins.size() && k < 31; ++k)
        if (isPinHigh(*port.pins[k])) bits |= int32_t(1) << k;
    return bits;
}

// The reverse of HighBits: bits = 5 puts 5 V on pins 0 and 2 and 0 V on the others. The caller
// supplies the time stamp, so pins can be set later than they were read and still carry the time
// of the reading.
void BitsToPins(TIOPort& port, int32_t bits, int64_t stamp) {
    for (size_t k = 0; k < port.pins.size() && k < 31; ++k) {
        port.pins[k]->value = (bits >> k) & 1 ? 5.0L : 0.0L;
        port.pins[k]->timeStamp = stamp;
    }
}

// Marks an argument the control may overwrite. The answer is read from the same slot of the
// argument list after invoke.
DispatchArg ByRef(DispatchValue v) {
    return DispatchArg{std::move(v), true};
}

}  // namespace

QString TLabJack_U12::driverMissingText() const {
    return MissingControlText(labjacku12::kClassId);
}

// Ports are added in the order of PortIndex, since the rest of the class finds them by that index.
TLabJack_U12::TLabJack_U12() {
    control_ = createDispatchControl(QString::fromLatin1(labjacku12::kClassId));
    name = QStringLiteral("LabJack U12");
    const auto make = [this](const char* cls, const QString& portName, bool toCircuit) -> TIOPort& {
        return addPort(std::make_unique<TLabJackU12Port>(cls, portName, toCircuit));
    };
    const QString analogIn = tr3("Analog IN", "Analogue IN", "Analogique IN");
    TIOPort& ain = make("TLabJack_U12_AInPort", analogIn, true);
    // The even inputs stand for their pair: ConfigurePin accepts these and stores the pair's mode
    // and range in them.
    for (int n = 0; n < 8; ++n) ain.addPin(analogIn + QString::number(n), QStringLiteral("AI%1").arg(n), -10.0L, 10.0L, n % 2 == 0);
    const QString analogOut = tr3("Analog OUT", "Analogue OUT", "Analogique OUT");
    TIOPort& aout = make("TLabJack_U12_AOutPort", analogOut, false);
    for (int n = 0; n < 2; ++n) aout.addPin(analogOut + QString::number(n), QStringLiteral("AO%1").arg(n), 0.0L, 5.0L, false);
    const auto lines = [](TIOPort& port, const QString& description, const QString& id, int count) {
        for (int n = 0; n < count; ++n) port.addPin(description + QString::number(n), id + QString::number(n), 0.0L, 5.0L, false);
    };
    lines(make("TLabJack_U12_IO_IN0bis3", QStringLiteral("Digital IN IO0..IO3"), true), QStringLiteral("Digital IN IO"),
          QStringLiteral("IO"), 4);
    lines(make("TLabJack_U12_IO_OUT0bis3", QStringLiteral("Digital OUT IO0..IO3"), false),
          QStringLiteral("Digital OUT IO"), QStringLiteral("IO"), 4);
    lines(make("TLabJack_U12_DIR0bis3",
               tr3("Richtung DIO0..DIO3 (Low=Ausgang)", "Direction DIO0..DIO3 (Low=Output)",
                   "Direction DIO0..DIO3 (Low=Output)"),
               false),
          tr3("Richtung IO", "Direction IO", "Direction IO"), QStringLiteral("DIO"), 4);
    lines(make("TLabJack_U12_DIN0bis15", QStringLiteral("Digital IN D0..D15"), true), QStringLiteral("Digital IN D"),
          QStringLiteral("DI"), 16);
    lines(make("TLabJack_U12_DOUT0bis15", QStringLiteral("Digital OUT D0..D15"), false),
          QStringLiteral("Digital OUT D"), QStringLiteral("DO"), 16);
    lines(make("TLabJack_U12_DIR0bis15",
               tr3("Richtung DD0..DD15 (Low=Ausgang)", "Direction DD0..DD15 (Low=Output)",
                   "Direction DD0..DD15 (Low=Output)"),
               false),
          tr3("Richtung D", "Direction D", "Direction D"), QStringLiteral("DD"), 16);
    TIOPort& control = make("TLabJack_U12_Control", tr3("Steuerung", "Control", "Commande"), false);
    control.addPin(QStringLiteral("Reset counter"), QStringLiteral("/RES"), 0.0L, 5.0L, false);
    control.addPin(QStringLiteral("LED"), QStringLiteral("LED"), 0.0L, 5.0L, false);
    make("TLabJack_U12_Counter", tr3("Zähler", "Counter", "Compteur"), true)
        .addPin(tr3("Zählerstand", "Count", "Compteur"), QStringLiteral("CNT"), 0.0L, 0.0L, false);
    // Runs once all ports have their pins, and passes on the direction given to make.
    for (const auto& port : ports) port->setInputFlag(port->isInputPort);
    address = 0;
    applyAddress();
    rebuildPinList();
    helpContext = 18820;
}

TLabJack_U12::~TLabJack_U12() = default;

// Four values go in and the packed word comes back through the fifth, by-reference argument. There
// is no test for a missing control, so a caller must have made it, as SimStart does.
int32_t TLabJack_U12::pack(int32_t a, int32_t b, int32_t c, int32_t d) {
    DispatchArgs args = Args(a, b, c, d);
    args.push_back(ByRef(int32_t(0)));
    control_->invoke(labjacku12::kPack, DispatchKind::Method, args);
    return DispatchInt(args[4].value);
}

void TLabJack_U12::SimStart() {
    applyAddress();
    // Counting starts now, so the first poll comes more than 100 ms after the start.
    lastPoll_ = CurrentClock().TickCount();
    TIOInterface::SimStart();
    if (!control_) return;
    // The first two words cover the eight single inputs; the third, channels 8 to 11, covers the
    // four differential pairs.
    channelWords_ = {pack(0, 1, 2, 3), pack(4, 5, 6, 7), pack(8, 9, 10, 11)};
    const auto& ain = ports[kAIn]->pins;
    // The ranges are read from the even pins here and nowhere else, so a range chosen later
    // reaches the samples at the next start.
    gainWord_ = pack(ain[0]->userInts[2], ain[2]->userInts[2], ain[4]->userInts[2], ain[6]->userInts[2]);
}

void TLabJack_U12::MachEsJetzt() {
    const uint32_t now = CurrentClock().TickCount();
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x60 it gives
    // 112, and a poll is due.
    if (now - lastPoll_ <= kPollMs) return;
    lastPoll_ = now;
    if (control_) poll();
}

void TLabJack_U12::poll() {
    const TIOPort& controlPort = *ports[kControl];
    // The reset pin works on a low level: below 2.5 the flag is 1, at 5 V it is 0.
    const int32_t resetFlag = controlPort.pins[0]->value < 2.5L ? 1 : 0;
    const int32_t ledFlag = isPinHigh(*controlPort.pins[1]) ? 1 : 0;
    // A low direction pin makes its line an output.
    const int32_t trisIO = 0x0F & ~HighBits(*ports[kIODir]);
    const int32_t trisD = 0xFFFF & ~HighBits(*ports[kDDir]);
    const int32_t stateIO = HighBits(*ports[kIOOut]);
    const int32_t stateD = HighBits(*ports[kDOut]);

    std::array<float, 2> out{};
    for (size_t k = 0; k < 2; ++k) {
        const TPin& pin = *ports[kAOut]->pins[k];
        // std::clamp needs its lower bound first, so the limits are sorted in case a pin has them
        // reversed. With limits 0 and 5 a value of 6 is sent as 5.
        out[k] = float(std::clamp(pin.value, std::min(pin.minValue, pin.maxValue), std::max(pin.minValue, pin.maxValue)));
    }
    // Slots 4 and 5 take the output states in and bring the input levels back, and slot 8 brings
    // the count. The reads below use these positions.
    DispatchArgs update = {ByRef(int32_t(address)), {int32_t(0)},     {trisD},       {trisIO},
                           ByRef(stateD),           ByRef(stateIO),   {int32_t(1)},  {resetFlag},
                           ByRef(0.0),              {out[0]},         {out[1]}};
    // Taken before the call and kept for the digital pins, which are set after the analogue
    // samples have taken their time.
    const int64_t digitalStamp = CurrentClock().PerfCounter();
    control_->invoke(labjacku12::kUpdate, DispatchKind::Method, update);
    stateDIn = DispatchInt(update[4].value);
    stateIOIn = DispatchInt(update[5].value);
    count = DispatchReal(update[8].value);
    ports[kCounter]->pins[0]->setPinValue(count);

    sampleAnalogue(ledFlag);

    BitsToPins(*ports[kIOIn], stateIOIn, digitalStamp);
    BitsToPins(*ports[kDIn], stateDIn, digitalStamp);
}

void TLabJack_U12::sampleAnalogue(int32_t ledFlag) {
    auto& pins = ports[kAIn]->pins;
    // Calls 0 and 1 fill the eight pins with single-ended voltages. Call 2 measures the pairs and
    // replaces the values where the even pin is set to differential, so it has to come last. The
    // range word goes with call 2; the others pass 0.
    for (size_t call = 0; call < 3; ++call) {
        DispatchArgs sample = {ByRef(int32_t(address)), {int32_t(0)},        ByRef(sampleIOState_),
                               {int32_t(0)},            {ledFlag},           {int32_t(4)},
                               {channelWords_[call]},   {call == 2 ? gainWord_ : int32_t(0)},
                               {int32_t(0)},            ByRef(int32_t(0))};
        // Ten arguments precede these four, so the voltages come back in slots 10 to 13.
        for (int k = 0; k < 4; ++k) sample.push_back(ByRef(0.0f));
        const int64_t stamp = CurrentClock().PerfCounter();
        control_->invoke(labjacku12::kSample, DispatchKind::Method, sample);
        // The state that came back is the one the next sample passes in.
        sampleIOState_ = DispatchInt(sample[2].value);
        for (size_t k = 0; k < 4; ++k) {
            const Extended volts = Extended(DispatchReal(sample[10 + k].value));
            // In call 1 result 2 goes to pin 6. In call 2 result 1 belongs to pins 2 and 3, and
            // pin 2 holds the mode.
            if (call < 2) {
                TPin& pin = *pins[call * 4 + k];
                pin.value = volts;
                pin.timeStamp = stamp;
            } else if (pins[2 * k]->userBytes[0] == 1) {
                // A differential pair shows its voltage on both of its pins.
                for (size_t p : {2 * k, 2 * k + 1}) {
                    pins[p]->value = volts;
                    pins[p]->timeStamp = stamp;
                }
            }
        }
    }
}

int TLabJack_U12::showKonfig() {
    if (!control_) showDriverMissing(*this);
    return ShowKonfigWithDecimals(*this, {&addressText});
}

void TLabJack_U12::getKonfigData() {
    TIOInterface::getKonfigData();
    addressText = QString::number(address);
    // Without a dialog the refreshed address text is all that is needed.
    if (!konfigDialog) return;
    konfigDialog->AddEdit(QStringLiteral("Local ID (LJControlPanel)"), addressText, 4, 50);
    TPinEdit& editor = *PinPortDlg().Editor;
    editor.OnKonfigurieren = [this, &editor] {
        if (TPin* pin = editor.ShownPin()) {
            ConfigurePin(*pin);
            // Shown again because the dialog may have changed the pin's limits.
            editor.showPin(pin);
        }
    };
}

bool TLabJack_U12::ConfigurePin(TPin& pin) {
    const auto& ain = ports[kAIn]->pins;
    // The pin is found by identity, not by name. An odd input or a pin of another port is refused
    // with false.
    const auto it = std::find_if(ain.begin(), ain.end(), [&pin](const auto& p) { return p.get() == &pin; });
    if (it == ain.end() || (it - ain.begin()) % 2 != 0) return false;
    PropertyPage page;
    page.Caption = pin.description;
    page.HelpContext = 0;
    page.PinButton = false;
    // The dialog edits copies, so cancelling leaves the pin as it was. The result is still true
    // then, since it tells that the pin has this dialog.
    int mode = pin.userBytes[0];
    int range = pin.userInts[2];
    page.AddCombo(Translate(QStringLiteral("Modus")), mode, {"Single ended", "Differential"}, 150);
    page.AddCombo(Translate(QStringLiteral("Bereich")), range, U12RangeNames(), 150);
    if (CreatePropertyDialog()->ShowModal(page) != mrOk) return true;
    pin.userBytes[0] = uint8_t(mode);
    pin.userInts[2] = range;
    // The check keeps an index outside the table from being used. Index 3 sets the limits to +4
    // and -4 V.
    if (range >= 0 && size_t(range) < labjacku12::kRangeVolts.size()) {
        pin.maxValue = labjacku12::kRangeVolts[size_t(range)];
        pin.minValue = -pin.maxValue;
    }
    return true;
}

void TLabJack_U12::applyKonfig() {
    TIOInterface::applyKonfig();
    // The dialog's text was checked when the dialog closed.
    bool ok = false;
    const int id = addressText.trimmed().toInt(&ok);
    // Text that is not a number leaves the address unchanged.
    if (ok) address = uint16_t(id);
    applyAddress();
    rebuildPinList();
}

void TLabJack_U12::readFromStream(ValueReader& reader) {
    TIOInterface::readFromStream(reader);
    // Must precede the indexed access below, because the code of this class uses port and pin
    // indexes without checking them.
    expectPortPinCounts(reader, *this, {8, 2, 4, 4, 4, 16, 16, 16, 2, 1});
    auto& ain = ports[kAIn]->pins;
    for (size_t n = 0; n < ain.size(); ++n) {
        // The upper limit alone is taken from the record; the lower one is its negative, as
        // ConfigurePin sets it.
        ain[n]->minValue = -ain[n]->maxValue;
        ain[n]->rangeEditable = n % 2 == 0;
    }
    applyAddress();
    rebuildPinList();
}

void TLabJack_U12::saveSettings(IniFile& ini, const QString& section) const {
    saveDeviceSetting(*this, ini, section);
}

void TLabJack_U12::loadSettings(const IniFile& ini, const QString& section) {
    loadDeviceSetting(*this, ini, section);
}
