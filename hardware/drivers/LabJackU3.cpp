/*
 * Runs a U3 box through the request queue of the LabJackUD library: requests are added, Go sends
 * them together, and Result fetches the answers. Six ports of one class cover timers and counters,
 * buzzer, DACs and the three groups of digital lines, and the letter of a port decides its pins.
 * What a pin does is kept in its own user fields, which the dialogs change and both halves of a
 * step consult. SimStart configures the box and works out which lines the timers and counters
 * occupy, and it must mark them before the ports start. After that each step queues, sends and
 * reads in that order.
 */
#include "hardware/drivers/LabJackU3.h"

#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "core/stream/ValueStream.h"
#include "hardware/framework/DriverFrame.h"
#include "hardware/framework/PinEdit.h"
#include "platform/IniFile.h"
#include "platform/Rounding.h"

using namespace labjackud;

namespace {

// An output's remembered value at a start: no pin holds it, so the first step writes.
constexpr Extended kUnwritten = -99.0L;
// A letter's position is its port's index. T has to stay first, because the step loops start at
// index 1 to leave it out, and the pin counts in readFromStream follow the same order.
constexpr char kLetters[] = {'T', 'B', 'D', 'C', 'F', 'E'};

// Direction 0 leads to the circuit and 1 comes from it. The mode selects the request in
// AddRequests and the class selects the dialog in ConfigurePin.
void SetPin(TPin& pin, int pinClass, int mode, uint8_t direction, bool digital) {
    pin.userInts[ljpin::kClass] = pinClass;
    pin.userInts[ljpin::kMode] = mode;
    pin.direction = direction;
    pin.userBytes[ljpin::kKind] = digital ? 1 : 0;
}

// The row number is stored in the pin and decoded by NegativeX1: row 0 is single-ended, rows 1 to
// 16 are the lines, and the last two must agree with u3pin::kVref and u3pin::kSpecial.
const QStringList& NegativeChannels() {
    static const QStringList list = [] {
        QStringList l{QStringLiteral("Single ended")};
        l += TLabJack_U3::LineNames();
        l << QStringLiteral("V ref") << QStringLiteral("0 - 3.6");
        return l;
    }();
    return list;
}

// x1 of an analogue input against negative channel `negative`; -1 for a single-ended one.
long NegativeX1(int negative) {
    if (negative >= 1 && negative <= 16) return negative - 1;
    if (negative == u3pin::kVref) return 30;
    if (negative == u3pin::kSpecial) return 32;
    return -1;
}

}  // namespace

// ---------------------------------------------------------------- TU3FlexiblePort

TU3FlexiblePort::TU3FlexiblePort(char letter) {
    SetLetter(letter);
}

// Builds the port anew: the old pins go first, so pointers to them must not be kept across this
// call. A letter not listed leaves a port with no name and no pins.
void TU3FlexiblePort::SetLetter(char letter) {
    letter_ = letter;
    clearPins();
    // The offset is the box's number for the first line of the port: FIO starts at 0, EIO at 8 and
    // CIO at 16.
    switch (letter) {
        case 'C':
            offset_ = 16;
            break;
        case 'E':
            offset_ = 8;
            break;
        default:
            offset_ = 0;
            break;
    }
    switch (letter) {
        case 'T':
            // The pin order is fixed by its users: 0 and 1 read the counters, 2 and 3 reset them,
            // 4 and 5 read the timers, 6 and 7 hold the timer values. QueueTimerRequests and
            // ReadTimerResults index the last two pairs directly.
            name = QStringLiteral("Timer/Counter");
            for (int k = 0; k < 2; ++k)
                SetPin(addPin(QStringLiteral("Counter %1 Read").arg(k), QStringLiteral("CNT%1").arg(k), 0.0L,
                              5.0L, false),
                       u3pin::kFlexible, u3pin::kTimerCounter, 0, false);
            for (int k = 0; k < 2; ++k)
                SetPin(addPin(QStringLiteral("Counter %1 Reset").arg(k), QStringLiteral("|RST%1").arg(k),
                              0.0L, 5.0L, false),
                       u3pin::kFlexible, u3pin::kTimerCounter, 1, true);
            for (int k = 0; k < 2; ++k)
                SetPin(addPin(QStringLiteral("Timer %1 Read").arg(k), QStringLiteral("T%1R").arg(k), 0.0L,
                              5.0L, false),
                       u3pin::kFlexible, u3pin::kTimerCounter, 0, false);
            for (int k = 0; k < 2; ++k)
                SetPin(addPin(QStringLiteral("Timer %1 Value").arg(k), QStringLiteral("T%1V").arg(k), 0.0L,
                              255.0L, false),
                       u3pin::kFlexible, u3pin::kTimerCounter, 1, false);
            break;
        case 'B':
            name = QStringLiteral("Buzzer");
            SetPin(
                addPin(QStringLiteral("Buzzer noise (0..10)"), QStringLiteral("/BUZ"), 0.0L, 100.0L, false),
                u3pin::kFlexible, u3pin::kBuzzer, 1, false);
            break;
        case 'D':
            name = QStringLiteral("DAC");
            for (int n = 0; n < 2; ++n)
                SetPin(addPin(QStringLiteral("DAC %1").arg(n), QStringLiteral("DAC%1").arg(n), 0.01L, 4.86L,
                              true),
                       u3pin::kDacClass, u3pin::kDac, 1, false);
            break;
        case 'C':
        case 'F':
        case 'E': {
            // Lines start as digital inputs. The four CIO lines get a class of their own, which
            // offers a direction but no analogue mode.
            const QString prefix = QLatin1Char(letter) + QStringLiteral("IO");
            name = prefix;
            const int lines = letter == 'C' ? 4 : 8;
            const QString kind = letter == 'C' ? QStringLiteral("Digital ") : QStringLiteral("Flexible ");
            for (int n = 0; n < lines; ++n)
                SetPin(addPin(kind + prefix + QLatin1Char(' ') + QString::number(n),
                              prefix + QString::number(n), 0.0L, 5.0L, true),
                       letter == 'C' ? u3pin::kCio : u3pin::kFlexible, u3pin::kDigitalIn, 0, true);
            break;
        }
        default:
            name.clear();
            break;
    }
    // Some pins lead to the circuit and some from it; the flag tells which the port began with.
    isInputPort = !pins.empty() && pins.front()->direction == 0;
}

void TU3FlexiblePort::SimStart() {
    TLJPort::SimStart();
    if (letter_ == 'C' || letter_ == 'E' || letter_ == 'F') {
        // For a CIO line the direction decides: an output direction sets the mode that AddRequests
        // looks at.
        if (letter_ == 'C')
            for (const auto& pin : pins)
                if (pin->direction == 1) pin->userInts[ljpin::kMode] = u3pin::kDigitalOut;
        // Tells the box for each line whether it is analogue (1) or digital (0). Lines held by a
        // timer or counter are left alone, so SetTimerLines must have run before.
        for (size_t i = 0; i < pins.size(); ++i) {
            const TPin& pin = *pins[i];
            if (ljpin::Taken(pin)) continue;
            const int mode = pin.userInts[ljpin::kMode];
            if (mode == u3pin::kDigitalIn || mode == u3pin::kDigitalOut)
                Put(handle, kLineAnalogue, channel(i), 0.0, 0);
            else if (mode == u3pin::kAnalogueIn)
                Put(handle, kLineAnalogue, channel(i), 1.0, 0);
        }
    }
    // The T port is left out because its requests do not come from AddRequests.
    if (letter_ != 'T')
        for (const auto& pin : pins) {
            pin->lastValue = kUnwritten;
            pin->lastState = isPinHigh(*pin);
        }
}

// Queues this step's requests without sending them; the interface calls Go after all ports have
// added theirs. The pins skipped here must be the ones MachEsJetzt skips, or it would ask for a
// result that was not requested.
void TU3FlexiblePort::AddRequests() {
    for (size_t i = 0; i < pins.size(); ++i) {
        TPin& pin = *pins[i];
        if (ljpin::Disabled(pin) || ljpin::Taken(pin)) continue;
        const long ch = channel(i);
        switch (pin.userInts[ljpin::kMode]) {
            case u3pin::kDigitalIn:
                Add(handle, kDigitalIn, ch, 0.0);
                break;
            case u3pin::kDigitalOut: {
                const bool state = isPinHigh(pin);
                // Outputs are sent on a change, which keeps the batch short when nothing moves.
                if (state == pin.lastState) break;
                Add(handle, kDigitalOut, ch, state ? 1.0 : 0.0);
                pin.lastState = state;
                break;
            }
            case u3pin::kAnalogueIn: {
                // A negative channel needs the differential request, which carries it as the extra
                // argument. MachEsJetzt makes the same choice when it fetches the result.
                const long x1 = NegativeX1(pin.userInts[ljpin::kNegative]);
                if (x1 < 0)
                    Add(handle, kAnalogueIn, ch, 0.0, 0);
                else
                    Add(handle, kAnalogueInDiff, ch, 0.0, x1);
                break;
            }
            case u3pin::kDac:
                if (pin.value == pin.lastValue) break;
                Add(handle, kDac, ch, double(pin.value));
                pin.lastValue = pin.value;
                break;
            case u3pin::kBuzzer: {
                if (pin.value == pin.lastValue) break;
                // The value is rounded to a whole number and multiplied by ten, and 0 and 5 are
                // special. 3 sends 30 and 2.5 rounds to 2 and sends 20, while 0 sends 50 and 5
                // sends 0 on channel 0. As a logic pin, low therefore gives 50 and high gives 0.
                const Extended m = RoundHalfEven(pin.value) * 10.0L;
                if (m == 50.0L)
                    Add(handle, kBuzzer, 0, 0.0);
                else
                    Add(handle, kBuzzer, 1, m == 0.0L ? 50.0 : double(m));
                pin.lastValue = pin.value;
                break;
            }
            default:
                break;
        }
    }
}

// Second half of a step: fetches the answers to what AddRequests queued, so it is valid after Go.
// Outputs in use keep their values.
void TU3FlexiblePort::MachEsJetzt() {
    for (size_t i = 0; i < pins.size(); ++i) {
        TPin& pin = *pins[i];
        if (ljpin::Disabled(pin) || ljpin::Taken(pin)) {
            // A pin that is disabled or held by a timer or counter shows 0 instead of its last
            // reading.
            pin.setPinValue(0.0L);
            continue;
        }
        const int mode = pin.userInts[ljpin::kMode];
        if (mode == u3pin::kDigitalIn) {
            pin.setPinLogic(Result(handle, kDigitalIn, channel(i)) > 0.5);
        } else if (mode == u3pin::kAnalogueIn) {
            // The result has to be asked for with the request type that was queued, or it would
            // not be found.
            const long type = NegativeX1(pin.userInts[ljpin::kNegative]) < 0 ? kAnalogueIn : kAnalogueInDiff;
            pin.setPinValue(Extended(Result(handle, type, channel(i))));
        }
    }
}

// Takes indexes within this port, not line numbers of the box. All marks are cleared first, so a
// line released by a changed setup is usable again; indexes outside the port are ignored.
void TU3FlexiblePort::SetTimerLines(const std::vector<int>& taken) {
    for (const auto& pin : pins) pin->userInts[ljpin::kTaken] = 0;
    for (int line : taken)
        if (line >= 0 && size_t(line) < pins.size()) pins[size_t(line)]->userInts[ljpin::kTaken] = 1;
}

// ---------------------------------------------------------------- TLabJack_U3

TLabJack_U3::TLabJack_U3() {
    name = QStringLiteral("LabJack U3");
    // "24 MHz"; the code sent is the index into ClockBases() + 10.
    clockBase = 2;
    for (char letter : kLetters) addPort(std::make_unique<TU3FlexiblePort>(letter));
    address = 0;
    applyAddress();
    rebuildPinList();
}

// The cast relies on the constructor adding ports of this one class. An unknown letter yields the
// first port, T.
TU3FlexiblePort& TLabJack_U3::port(char letter) const {
    for (size_t i = 0; i < std::size(kLetters); ++i)
        if (kLetters[i] == letter) return static_cast<TU3FlexiblePort&>(*ports[i]);
    return static_cast<TU3FlexiblePort&>(*ports.front());
}

// The index is the line number, 0 to 15, across both groups. The pin offset and the negative
// channel are chosen from this list, so its order is part of what they store.
const QStringList& TLabJack_U3::LineNames() {
    static const QStringList names = [] {
        QStringList l;
        for (const char* prefix : {"FIO", "EIO"})
            for (int n = 0; n < 8; ++n) l << QString::fromLatin1(prefix) + QString::number(n);
        return l;
    }();
    return names;
}

// Entries from index 3 on are the divided clocks, which SimStart tests for by number; a new entry
// must not shift them. Index 4 is sent as 14.
const QStringList& TLabJack_U3::ClockBases() {
    static const QStringList bases = {
        "2 MHz",           "6 MHz",           "24 MHz",          "500 kHz / Divisor",
        "2 MHz / Divisor", "6 MHz / Divisor", "24 MHz / Divisor"};
    return bases;
}

void TLabJack_U3::addBoxRows(PropertyPage& page) {
    // The callback adds the pin offset row among the timer rows, and the box has at most two
    // timers.
    addTimerRows(page, 2, ClockBases(), timerModes.data(), timerModes.size(), [this](PropertyPage& p) {
        p.AddCombo(QStringLiteral("Pin offset"), pinOffset, LineNames(), 60);
    });
}

bool TLabJack_U3::ConfigurePin(TPin& pin) {
    // Timer, counter and buzzer pins are created without an editable range and so have no dialog.
    // True means that a dialog was shown, even if it was cancelled.
    if (!pin.rangeEditable) return false;
    PropertyPage page;
    preparePinPage(page, pin);
    bool disabled = ljpin::Disabled(pin);
    const QString disableLabel = Translate(QStringLiteral("Kanal deaktivieren"));
    switch (pin.userInts[ljpin::kClass]) {
        case u3pin::kFlexible: {
            // The clamp keeps the stored mode within the three rows. Mode, channel and check mark
            // are edited as copies and reach the pin after OK.
            int mode = std::clamp(pin.userInts[ljpin::kMode], 0, 2);
            int negative = pin.userInts[ljpin::kNegative];
            TComboProp& modeRow = page.AddCombo(QStringLiteral("Flexible mode"), mode,
                                                {"Digital IN", "Digital OUT", "Analog. IN"}, 150);
            TComboProp& negativeRow =
                page.AddCombo(QStringLiteral("Neg. Channel"), negative, NegativeChannels(), 150);
            TCheckProp& disableRow = page.AddCheck(disableLabel, disabled);
            // A negative channel only for an analogue input; a disabled line has nothing to choose.
            const auto update = [&] {
                modeRow.Enabled = !disableRow.Checked;
                negativeRow.Enabled = !disableRow.Checked && modeRow.ItemIndex == u3pin::kAnalogueIn;
                if (!disableRow.Checked && modeRow.ItemIndex != u3pin::kAnalogueIn)
                    negativeRow.SetItemIndex(0);
            };
            // Called once before the dialog opens so that the rows start in the right state. The
            // handlers refer to rows held by the page, which lives until the modal dialog has
            // closed.
            update();
            modeRow.OnChange = [&](TProp&) { update(); };
            disableRow.OnChange = [&](TProp&) { update(); };
            if (CreatePropertyDialog()->ShowModal(page) != mrOk) return true;
            pin.userInts[ljpin::kDisabled] = disabled ? 1 : 0;
            pin.userInts[ljpin::kMode] = mode;
            pin.userInts[ljpin::kNegative] = negative;
            // Direction and kind follow from the mode and must be set with it: an output comes
            // from the circuit, and an analogue input is the one mode that is not digital.
            pin.direction = mode == u3pin::kDigitalOut ? 1 : 0;
            pin.userBytes[ljpin::kKind] = mode == u3pin::kAnalogueIn ? 0 : 1;
            break;
        }
        case u3pin::kCio: {
            int direction = pin.direction == 1 ? 1 : 0;
            addDirectionRows(page, direction, disabled);
            if (CreatePropertyDialog()->ShowModal(page) != mrOk) return true;
            pin.userInts[ljpin::kDisabled] = disabled ? 1 : 0;
            pin.direction = uint8_t(direction == 1 ? 1 : 0);
            // The mode is kept in step with the direction, because AddRequests and MachEsJetzt
            // look at the mode.
            pin.userInts[ljpin::kMode] = direction == 1 ? 1 : 0;
            break;
        }
        case u3pin::kDacClass:
            page.AddCheck(disableLabel, disabled);
            if (CreatePropertyDialog()->ShowModal(page) != mrOk) return true;
            pin.userInts[ljpin::kDisabled] = disabled ? 1 : 0;
            break;
        default:
            return false;
    }
    return true;
}

void TLabJack_U3::SimStart() {
    // If the box does not open, setOpened is not reached and MachEsJetzt does nothing.
    if (!openBox(kDeviceU3)) return;
    // Counter 0 has no line of its own with a divided clock: switched off for good.
    if (clockBase >= 3) counterEnabled[0] = false;
    const int n = std::clamp(timers, 0, 2);
    // These requests are collected and go to the box together with the Go below.
    Add(handle, kPutConfig, kPinOffset, double(pinOffset));
    for (int k = 0; k < 2; ++k)
        if (counterEnabled[k]) Add(handle, kCounterEnable, k, 1.0);
    if (n >= 1) Add(handle, kTimerMode, 0, double(timerModes[0]));
    if (n == 2) Add(handle, kTimerMode, 1, double(timerModes[1]));
    Add(handle, kPutConfig, kClockDivisor, double(divisor));
    Add(handle, kPutConfig, kClockBase, double(clockBase + 10));
    Add(handle, kPutConfig, kTimersEnabled, double(n));
    Add(handle, kDacEnable, 1, 1.0);
    Go(handle);

    // Lines are handed out from the offset upwards, timers first, then the enabled counters
    // without a gap; -1 means no line. Offset 4 with one timer and both counters gives 4, -1, 5,
    // 6. With two timers and counter 1 alone it gives 4, 5, -1, 6.
    const int offset = std::clamp(pinOffset, 0, 15);
    takenLines = {n >= 1 ? offset : -1, n == 2 ? offset + 1 : -1, counterEnabled[0] ? offset + n : -1,
                  counterEnabled[1] ? (counterEnabled[0] ? offset + n + 1 : offset + n) : -1};
    std::vector<int> fio, eio;
    for (int line : takenLines) {
        if (line >= 0 && line < 8)
            fio.push_back(line);
        else if (line >= 8 && line < 16)
            eio.push_back(line - 8);
    }
    // Has to precede the start of the ports, whose SimStart leaves marked lines alone. Empty lists
    // are passed too, since they clear old marks.
    port('F').SetTimerLines(fio);
    port('E').SetTimerLines(eio);

    setOpened();
    TIOInterface::SimStart();
}

void TLabJack_U3::SimStop() {
    // The box is told to switch its counters and timers off, provided the library is ready to take
    // calls.
    if (LabJackUDReady()) {
        for (int k = 0; k < 2; ++k)
            if (counterEnabled[k]) Put(handle, kCounterEnable, k, 0.0, 0);
        Put(handle, kPutConfig, kTimersEnabled, 0.0, 0);
    }
    TIOInterface::SimStop();
}

void TLabJack_U3::MachEsJetzt() {
    if (busy || !opened()) return;
    // One busy port holds back the whole step, as all ports share one batch.
    for (const auto& p : ports)
        if (p->busy) return;
    // Starts at 1 because the T port is served by the two timer methods. The order of add, Go and
    // read is essential: the results belong to the requests just sent.
    for (size_t i = 1; i < ports.size(); ++i) static_cast<TLJPort&>(*ports[i]).AddRequests();
    QueueTimerRequests();
    Go(handle);
    ReadTimerResults();
    for (size_t i = 1; i < ports.size(); ++i) ports[i]->MachEsJetzt();
    delayMs(0.3);
}

void TLabJack_U3::QueueTimerRequests() {
    queueCounterRequests(port('T'));
    auto& pins = port('T').pins;
    const int n = std::clamp(timers, 0, 2);
    for (int i = 0; i < n; ++i) {
        const int mode = timerModes[size_t(i)];
        // Modes 0, 1, 6 and 7 take a value from pin 6 or 7, sent at each step whether it changed
        // or not. The reading is requested in any mode.
        if (mode == 0 || mode == 1 || mode == 6 || mode == 7)
            Add(handle, kTimerValue, i, double(pins[size_t(6 + i)]->value));
        Add(handle, kTimer, i, 0.0);
    }
}

void TLabJack_U3::ReadTimerResults() {
    auto& pins = port('T').pins;
    const int n = std::clamp(timers, 0, 2);
    // Runs over both timers so that an unused one shows 0; a result is fetched just for those that
    // were queued.
    for (int i = 0; i < 2; ++i)
        pins[size_t(4 + i)]->setPinValue(i < n ? Extended(Count(Result(handle, kTimer, i))) : 0.0L);
    readCounterResults(port('T'));
}

void TLabJack_U3::writeToStream(ValueWriter& writer) const {
    TIOInterface::writeToStream(writer);
    writer.WriteString(deviceAddress);
    // The callback places the pin offset inside the timer settings. readFromStream reads it at the
    // same point, so the two must change together.
    writeTimerSettings(writer, timerModes.data(), timerModes.size(), [&] { writer.WriteInteger(pinOffset); });
}

void TLabJack_U3::readFromStream(ValueReader& reader) {
    TIOInterface::readFromStream(reader);
    // Checked first, since the step methods index the pins of the T port directly.
    expectPortPinCounts(reader, *this, {8, 1, 2, 4, 8, 8});
    deviceAddress = reader.ReadString();
    // The offset is limited to 0 to 15, the rows of LineNames.
    readTimerSettings(reader, 2, ClockBases(), timerModes.data(), timerModes.size(),
                      [&] { pinOffset = reader.ReadCount(0, 15, "pin offset"); });
    applyAddress();
    rebuildPinList();
}
