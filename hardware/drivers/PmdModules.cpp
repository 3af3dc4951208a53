/*
 * Runs a family of data acquisition modules as circuit interfaces, one port class for each
 * function: digital ports and lines, counter, reset and analogue channels. A module's constructor
 * names the library entries it needs, adds its ports and fixes the order in which they are
 * stepped. A configuration or a start gives the ports the board number first and then sends the
 * channel mode and directions to the board. In each step the ports exchange values one after
 * another, pausing after most calls while the circuit goes on. A step can therefore be entered
 * again during a pause, which the busy and running checks handle.
 */
#include "hardware/drivers/PmdModules.h"

#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "core/stream/ValueStream.h"
#include "hardware/framework/DriverFrame.h"
#include "hardware/framework/PinEdit.h"
#include "platform/VendorLibraries.h"

// clang-format off
const std::array<int, 8> kPmdRangeCodes = {15, 1, 0, 16, 2, 14, 3, 4};
// clang-format on

const QStringList& PmdRangeNames() {
    // The order is shared with kPmdRangeCodes and kPmdRangeVolts, and a pin stores just the index.
    // Index 4, for example, is "+/- 2.50 V", library code 2 and 2.5 volts. Change the three lists
    // together; records that hold an index also depend on the order.
    static const QStringList names = {"+/- 20.0 V", "+/- 10.0 V", "+/- 5.00 V", "+/- 4.00 V",
                                      "+/- 2.50 V", "+/- 2.00 V", "+/- 1.25 V", "+/- 1.00 V"};
    return names;
}

namespace {

// Every library call of a step is followed by this wait, during which the circuit steps on. A
// wait cut short (the run ended or began anew meanwhile) ends the port's step.
constexpr double kPmdWaitMs = 2.0;
// The range list's index of "+/- 10.0 V", the range of a new or switched channel.
constexpr int kPmdDefaultRange = 1;
// The upper limit for each range index; configurePin takes its negative as the lower one.
constexpr std::array<Extended, 8> kPmdRangeVolts = {20.0L, 10.0L, 5.0L, 4.0L, 2.5L, 2.0L, 1.25L, 1.0L};

// A range index read from a record may be anything: outside the list it is +/- 10 V.
int PmdRangeCode(int32_t index) {
    // The sign is tested before the conversion to size_t, which would turn -1 into a huge number.
    // Index 3 gives code 16, while -1 and 9 both give code 1.
    return index >= 0 && size_t(index) < kPmdRangeCodes.size() ? kPmdRangeCodes[size_t(index)]
                                                               : kPmdRangeCodes[kPmdDefaultRange];
}

bool PmdPinLow(const TPin& pin) {
    // Exactly 2.5 V does not count as low.
    return pin.value < 2.5L;
}

QString PmdAnalogInName() {
    return tr3("Analog IN", "Analogue IN", "Analogique IN");
}

QStringList PmdDirectionItems() {
    // The positions carry meaning: 0 is input and 1 is output, both in the port rows of the dialog
    // and in a pin's direction.
    return {Translate(QStringLiteral("Eingang")), Translate(QStringLiteral("Ausgang"))};
}

// A fresh dialog for one pin, captioned with the pin's description; true on OK.
bool ShowPmdPinDialog(PropertyPage& page) {
    return CreatePropertyDialog()->ShowModal(page) == mrOk;
}

// Returns the page it was given, so that a caller can add its row in the same expression. The page
// belongs to the caller and must outlive the dialog.
PropertyPage& PreparePmdPinPage(PropertyPage& page, const TPin& pin) {
    page.Caption = pin.description;
    page.HelpContext = 0;
    page.PinButton = false;
    return page;
}

// One PMD-1008 exchange at a time in the whole program.
bool PMD1008Busy = false;

// ---------------------------------------------------------------- PMD-1008 digital lines

class TPMD1008_IO_IN0bis3 : public TIOPort {
public:
    TPMD1008_IO_IN0bis3() {
        name = QStringLiteral("Digital IN DI0..DI3");
        for (int n = 0; n < 4; ++n)
            addPin(QStringLiteral("Digital IN%1").arg(n), QStringLiteral("DI%1").arg(n), 0.0L, 5.0L, false);
        setInputFlag(true);
    }
    const char* ClassName() const override { return "TPMD1008_IO_IN0bis3"; }
    // Reads the lines one by one with a wait after each, so a full pass over four lines takes at
    // least 8 ms. If a wait is cut short, the remaining pins keep the levels of the pass before.
    void MachEsJetzt() override {
        for (size_t bit = 0; bit < pins.size(); ++bit) {
            uint16_t v = 0;
            ul::cbDBitIn(address, ul::kAuxPort, int(bit), v);
            pins[bit]->setPinLogic(v == 1);
            if (!delayMs(kPmdWaitMs)) return;
        }
    }
};

class TPMD1008_IO_OUT0bis3 : public TIOPort {
public:
    TPMD1008_IO_OUT0bis3() {
        name = QStringLiteral("Digital OUT DO0..DO3");
        for (int n = 0; n < 4; ++n)
            addPin(QStringLiteral("Digital OUT%1").arg(n), QStringLiteral("DO%1").arg(n), 0.0L, 5.0L, false);
        setInputFlag(false);
    }
    const char* ClassName() const override { return "TPMD1008_IO_OUT0bis3"; }
    // Sends each line in every step, changed or not, in contrast to the ports below, which
    // remember what they wrote.
    void MachEsJetzt() override {
        for (size_t bit = 0; bit < pins.size(); ++bit) {
            ul::cbDBitOut(address, ul::kAuxPort, int(bit), isPinHigh(*pins[bit]) ? 1 : 0);
            if (!delayMs(kPmdWaitMs)) return;
        }
    }
};

// The directions of the four lines: a low pin makes its line an output. The module starts
// with every line an input; what was sent is remembered for the life of the interface.
class TPMD1008_DIR0bis3 : public TIOPort {
public:
    TPMD1008_DIR0bis3() {
        name = tr3("Richtung DR0..DR3 (Low=Ausgang)", "Direction DR0..DR3 (Low=Output)",
                   "Direction DR0..DR3 (Bas=Sortie)");
        const QString pin = tr3("Richtung DR", "Direction DR", "Direction DR");
        for (int n = 0; n < 4; ++n) addPin(pin + QString::number(n), QStringLiteral("DR%1").arg(n), 0.0L, 5.0L, false);
        setInputFlag(false);
    }
    const char* ClassName() const override { return "TPMD1008_DIR0bis3"; }
    void MachEsJetzt() override {
        int word = 0;
        for (size_t bit = 0; bit < pins.size() && bit < 4; ++bit)
            if (isPinHigh(*pins[bit])) word |= 1 << bit;
        if (word == lastWord_) return;
        lastWord_ = word;
        for (int bit = 0; bit < 4; ++bit) {
            const bool high = (word >> bit) & 1;
            // Only lines that differ from the remembered direction are configured. With all pins
            // high in the first step the word is 15, which matches the starting levels, so no call
            // is made.
            if (high == levels_[size_t(bit)]) continue;
            levels_[size_t(bit)] = high;
            ul::cbDConfigBit(address, ul::kAuxPort, bit, high ? ul::kDirectionIn : ul::kDirectionOut);
            if (!delayMs(kPmdWaitMs)) return;
        }
    }

private:
    std::array<bool, 4> levels_{true, true, true, true};
    // The words built above lie between 0 and 15, so -1 differs from each of them and the first
    // step always compares the single lines.
    int lastWord_ = -1;  // no four-line word
};

}  // namespace

// ---------------------------------------------------------------- ports A, B, C

TPMDDigitalPort::TPMDDigitalPort(const char* className, char letter)
    : className_(className),
      code_(letter == 'A' ? ul::kPortA : letter == 'B' ? ul::kPortB : ul::kPortCLow),
      nibbles_(letter == 'C') {
    const QString l = QString(QLatin1Char(letter));
    name = QStringLiteral("Digital Port ") + l;
    for (int n = 0; n < 8; ++n)
        addPin(QStringLiteral("Digital ") + l + QString::number(n), l + QString::number(n), 0.0L, 5.0L, false);
    setInputFlag(true);
}

void TPMDDigitalPort::MachEsJetzt() {
    const int board = address;
    if (isInputPort) {
        if (nibbles_) {
            uint16_t high = 0, low = 0;
            ul::cbDIn(board, ul::kPortCHigh, high);
            ul::cbDIn(board, ul::kPortCLow, low);
            // Puts the two halves together: high = 0x3 and low = 0xA give 0x3A. The masks keep
            // stray upper bits of either answer out of the other half.
            pinsFromWord16(uint16_t(((high & 0x0F) << 4) | (low & 0x0F)));
        } else {
            uint16_t v = 0;
            ul::cbDIn(board, code_, v);
            pinsFromWord16(v);
        }
        return;
    }
    const uint16_t w = pinsToWord16();
    if (nibbles_) {
        // The halves are compared and written separately. Going from 0x3A to 0x3B leaves the high
        // half at 3 and changes the low one from 0xA to 0xB, which costs one call instead of two.
        const uint16_t high = (w >> 4) & 0x0F, low = w & 0x0F;
        if (high != lastHigh_) {
            lastHigh_ = high;
            ul::cbDOut(board, ul::kPortCHigh, high);
            if (!delayMs(kPmdWaitMs)) return;
        }
        if (low != lastLow_) {
            lastLow_ = low;
            ul::cbDOut(board, ul::kPortCLow, low);
            if (!delayMs(kPmdWaitMs)) return;
        }
    } else if (w != lastWord_) {
        // Remembering the word is what keeps an unchanged output from being written in each step.
        lastWord_ = w;
        ul::cbDOut(board, code_, w);
        if (!delayMs(kPmdWaitMs)) return;
    }
}

void TPMDDigitalPort::SimStart() {
    TIOPort::SimStart();
    // Forgets what an earlier run wrote, so that the first step sends the output levels even if
    // they are the same as before.
    lastWord_ = lastHigh_ = lastLow_ = kNoWordWritten;
}

void TPMDDigitalPort::applyDirection() {
    const int direction = isInputPort ? ul::kDirectionIn : ul::kDirectionOut;
    // Port C always gets one direction for both halves, because the dialog offers a single choice
    // for the whole port.
    if (nibbles_) {
        ul::cbDConfigPort(address, ul::kPortCLow, direction);
        ul::cbDConfigPort(address, ul::kPortCHigh, direction);
    } else {
        ul::cbDConfigPort(address, code_, direction);
    }
}

// ---------------------------------------------------------------- control and counter

TPMDControlPort::TPMDControlPort(const char* className) : className_(className) {
    name = tr3("Steuerung", "Control", "Commande");
    addPin(QStringLiteral("Reset counter"), QStringLiteral("/RES"), 0.0L, 5.0L, false);
    setInputFlag(false);
}

// Resets the counter on the change from high to low, not for as long as the pin is low. Starting
// from lastLow_ = true, the levels low, high, low, low give a single reset, in the third step.
void TPMDControlPort::MachEsJetzt() {
    if (pins.empty()) return;
    const bool low = PmdPinLow(*pins[0]);
    if (low == lastLow_) return;
    lastLow_ = low;
    if (!low) return;
    ul::cbCLoad32(address, 1, 0);
    if (!delayMs(kPmdWaitMs)) return;
}

void TPMDControlPort::SimStart() {
    TIOPort::SimStart();
    // Pretends the pin was low already, so that a pin that is low at the start does not clear the
    // counter. It has to go high first.
    lastLow_ = true;
}

TPMDCounterPort::TPMDCounterPort(const char* className) : className_(className) {
    name = tr3("Zähler", "Counter", "Compteur");
    addPin(tr3("Zählerstand", "Count", "Compteur"), QStringLiteral("CNT"), 0.0L, 0.0L, false);
    setInputFlag(true);
}

void TPMDCounterPort::MachEsJetzt() {
    if (pins.empty()) return;
    uint32_t count = 0;
    ul::cbCIn32(address, 1, count);
    // The count goes to the pin as it is, without scaling to a voltage.
    pins[0]->setPinValue(Extended(count));
    if (!delayMs(kPmdWaitMs)) return;
}

// ---------------------------------------------------------------- analogue ports

TPMDAInPort::TPMDAInPort(const char* className, bool engineeringUnits)
    : className_(className), engineeringUnits_(engineeringUnits) {
    name = PmdAnalogInName();
    // The direction is set by hand here, and SetDiffInputs then creates the eight single-ended
    // pins, since the port is still empty.
    isInputPort = true;
    SetDiffInputs(false);
}

// Differential inputs take two terminals each, hence 4 channels instead of 8. Remaking the pins
// resets every channel to +/- 10 V.
void TPMDAInPort::SetDiffInputs(bool differential) {
    differential_ = differential;
    const size_t n = differential ? 4 : 8;
    // Leaves existing pins alone when the number already fits. This method runs at every
    // configuration and start, and without the test the chosen ranges would be lost each time.
    if (pins.size() == n) return;
    clearPins();
    for (size_t k = 0; k < n; ++k) {
        TPin& pin = addPin(name + QString::number(k), QStringLiteral("CH%1").arg(k), -10.0L, 10.0L, differential);
        pin.rawMin = 0;
        pin.rawMax = 4095;
        // This mark tells configurePin that the channel has a selectable range; the integer below
        // is the index into the range list.
        pin.userBytes[0] = differential ? 1 : 0;
        pin.userInts[1] = kPmdDefaultRange;
    }
    setInputFlag(true);
}

void TPMDAInPort::MachEsJetzt() {
    for (size_t k = 0; k < pins.size(); ++k) {
        TPin& pin = *pins[k];
        // A single-ended channel is always read at +/- 10 V, whatever index its pin holds.
        const int code = differential_ ? PmdRangeCode(pin.userInts[1]) : kPmdRangeCodes[kPmdDefaultRange];
        uint16_t count = 0;
        ul::cbAIn(address, int(k), code, count);
        if (engineeringUnits_) {
            // The pin's range only labels it: the library's volts are the value.
            float volts = 0.0f;
            // Needs the same range code as the reading: the count alone does not say which voltage
            // it stands for.
            ul::cbToEngUnits(address, code, count, volts);
            pin.setPinValue(Extended(volts));
        } else {
            // Here the count is scaled by the pin's own limits, which is why configurePin changes
            // them along with the range index.
            rawToValue(pin, count);
        }
        if (!delayMs(kPmdWaitMs)) return;
    }
}

TPMDAOutPort::TPMDAOutPort(const char* className, Kind kind) : className_(className), kind_(kind) {
    name = tr3("Analog OUT", "Analogue OUT", "Analogique OUT");
    for (int n = 0; n < 2; ++n) {
        TPin& pin = addPin(name + QString::number(n), QStringLiteral("DA%1").arg(n), 0.0L, 5.0L, false);
        pin.rawMin = 0;
        // The largest count of the output, 10 bits for the PMD-1008 and 8 bits otherwise. The step
        // uses it for the PMD-1008 only, as the other kinds let the library convert the volts.
        pin.rawMax = kind == Kind::Counts1008 ? 1023 : 255;
    }
    setInputFlag(false);
}

void TPMDAOutPort::MachEsJetzt() {
    constexpr int kVolts0To5 = 101, kVolts0To5FS = 114;
    for (size_t k = 0; k < pins.size(); ++k) {
        const TPin& pin = *pins[k];
        if (kind_ == Kind::Counts1008) {
            // The PMD-1008 gets a count worked out from the pin; its list of needed entries
            // contains no unit conversion.
            ul::cbAOut(address, int(k), kVolts0To5, valueToRaw(pin));
        } else {
            const int code = kind_ == Kind::Volts1208LS ? kVolts0To5 : kVolts0To5FS;
            uint16_t count = 0;
            // The library turns the volts into a count for the given range, and the output call
            // must then use the same range code.
            ul::cbFromEngUnits(address, code, float(pin.value), count);
            ul::cbAOut(address, int(k), code, count);
        }
        if (!delayMs(kPmdWaitMs)) return;
    }
}

// ---------------------------------------------------------------- the shared frame

TPMDModule::TPMDModule(std::vector<ul::Entry> needed) : needed_(std::move(needed)) {}

bool TPMDModule::libraryReady() const {
    return ul::Has(needed_);
}

// Loads first and checks afterwards, so it can be called at any time. The message appears at each
// failing call.
bool TPMDModule::checkDriver() {
    LoadCBW32();
    if (libraryReady()) return true;
    showDriverMissing(*this);
    return false;
}

bool TPMDModule::driverMissing() const {
    return ul::Missing(needed_);
}

QString TPMDModule::driverMissingText() const {
    return DriverMissingText(&CBW32Library());
}

void TPMDModule::DescribeActiveContent(ActiveContent& out) const {
    ul::DescribeLoad(out);
}

int TPMDModule::showKonfig() {
    if (!checkDriver()) {
        cancelKonfig();
        return mrCancel;
    }
    return TIOInterface::showKonfig();
}

void TPMDModule::setDifferential(bool differential) {
    differential_ = differential;
    setupPins();
}

// The ports take the board number before anything is sent, so that a board number changed in
// the dialog is the one configured.
void TPMDModule::setupPins() {
    // The channels come first because a mode change may replace the pins, and the pin list is
    // rebuilt last so that it holds the new ones.
    if (switchable_) switchable_->SetDiffInputs(differential_);
    applyAddress();
    rebuildPinList();
}

void TPMDModule::applyModuleConfig() {
    setupPins();
    // The pins have been brought up to date even without the library; just the calls to the board
    // are left out.
    if (!libraryReady()) return;
    // The channel count is how the board learns the mode: 4 for differential, 8 for single-ended.
    if (switchable_) ul::cbSetConfig(ul::kBoardInfo, address, 0, ul::kAdChannels, differential_ ? 4 : 8);
    for (TPMDDigitalPort* port : digitalPorts_) port->applyDirection();
}

// The answer says whether the pin has a dialog of its own here, not whether anything changed:
// cancelling also returns true.
bool TPMDModule::configurePin(TPin& pin) {
    // The analogue inputs in differential mode: the range of the channel.
    if (!pin.rangeEditable || pin.userBytes[0] != 1) return false;
    PropertyPage page;
    int range = pin.userInts[1];
    PreparePmdPinPage(page, pin).AddCombo(Translate(QStringLiteral("Bereich")), range, PmdRangeNames(), 100);
    if (!ShowPmdPinDialog(page)) return true;
    pin.userInts[1] = range;
    if (range >= 0 && size_t(range) < kPmdRangeVolts.size()) {
        // Keeps the limits in step with the index. Index 2 gives 5 V, so the pin then runs from -5
        // to 5.
        pin.maxValue = kPmdRangeVolts[size_t(range)];
        pin.minValue = -pin.maxValue;
    }
    return true;
}

void TPMDModule::getKonfigData() {
    TIOInterface::getKonfigData();
    if (!konfigDialog) return;
    PropertyPage& page = *konfigDialog;
    // The rows edit copies, here and below, and applyKonfig carries them over to the module on OK.
    boardEdit_ = address;
    page.AddSpin(Translate(QStringLiteral("Gerät")) + QStringLiteral(" (InstaCal Bd#)"), boardEdit_, 0, 99, 60);
    if (!digitalPorts_.empty()) {
        page.AddCaption(Translate(QStringLiteral("Digital")));
        // The letter comes from the position, so digitalPorts_ must list the ports as A, B, C.
        for (size_t i = 0; i < digitalPorts_.size() && i < directionEdit_.size(); ++i) {
            directionEdit_[i] = digitalPorts_[i]->isInputPort ? 0 : 1;
            page.AddCombo(QStringLiteral("Port ") + QLatin1Char(char('A' + i)), directionEdit_[i], PmdDirectionItems(),
                          120);
        }
    }
    if (switchable_) {
        page.AddCaption(Translate(QStringLiteral("Analog")));
        modeEdit_ = differential_ ? 1 : 0;
        page.AddCombo(Translate(QStringLiteral("Modus")), modeEdit_, {"Single-ended", "Differential"}, 120).OnChange =
            [this](TProp& row) { ModusChange(static_cast<TComboProp&>(row).ItemIndex); };
    }
    if (hasPinDialog_) {
        TPinEdit& editor = *PinPortDlg().Editor;
        editor.OnKonfigurieren = [this, &editor] {
            if (TPin* pin = editor.ShownPin()) {
                configurePin(*pin);
                // Shows the pin again, because its limits may have changed in the dialog just
                // closed.
                editor.showPin(pin);
            }
        };
    }
}

void TPMDModule::ModusChange(int index) {
    // The pin editor shows the channels of the new mode while the dialog is open; the board
    // hears of it only on OK.
    setDifferential(index != 0);
    SetPinEditorPorts(*this);
}

void TPMDModule::applyKonfig() {
    TIOInterface::applyKonfig();
    // The new board number must be in place before applyModuleConfig, which hands it to the ports
    // and then sends the settings. The port directions are set beforehand for the same reason:
    // applyDirection sends what the input flag says.
    address = uint16_t(boardEdit_);
    for (size_t i = 0; i < digitalPorts_.size() && i < directionEdit_.size(); ++i)
        digitalPorts_[i]->setInputFlag(directionEdit_[i] == 0);
    if (switchable_) setDifferential(modeEdit_ != 0);
    applyModuleConfig();
}

void TPMDModule::SimStart() {
    // Loaded here, not when the interface was made: a project that was only opened loads nothing.
    LoadCBW32();
    // Decided before the ports start, so that a step coming early already finds the right answer.
    ready_ = libraryReady();
    applyAddress();
    // The board gets its mode and directions before the first step exchanges any values.
    applyModuleConfig();
    TIOInterface::SimStart();
    // Reports a missing library only after the interface has started. It then stays started, but
    // its steps do nothing.
    ready_ = checkDriver();
}

// Steps the ports in stepOrder_, not in the order in which they were added. Since the circuit goes
// on during a port's wait, this method can be called again before the earlier call has returned.
void TPMDModule::MachEsJetzt() {
    if (!ready_) return;
    // A port waiting inside its step: the whole exchange waits for the next step.
    for (const auto& port : ports)
        if (port->busy) return;
    for (TIOPort* port : stepOrder_) {
        port->MachEsJetzt();
        // A stop that came during a wait ends the exchange.
        if (!running) return;
    }
}

void TPMDModule::writeToStream(ValueWriter& writer) const {
    // The mode comes ahead of the base record because readFromStream needs it first. Modules
    // without a switchable input write no flag, so reading and writing must test the same pointer.
    if (switchable_) writer.WriteBoolean(differential_);
    TIOInterface::writeToStream(writer);
}

void TPMDModule::readFromStream(ValueReader& reader) {
    // The mode first, so that the analogue port has its channels before its record is read.
    if (switchable_) setDifferential(reader.ReadBoolean());
    // Counted after the mode has shaped the analogue port and before the record is read, so these
    // are the numbers of pins the record is expected to have.
    const std::vector<size_t> counts = portPinCounts(*this);
    TIOInterface::readFromStream(reader);
    expectPortPinCounts(reader, *this, counts);
    applyAddress();
    rebuildPinList();
}

void TPMDModule::saveSettings(IniFile& ini, const QString& section) const {
    saveDeviceSetting(*this, ini, section);
}

void TPMDModule::loadSettings(const IniFile& ini, const QString& section) {
    loadDeviceSetting(*this, ini, section);
}

// ---------------------------------------------------------------- PMD-1008

TPMD1008::TPMD1008()
    : TPMDModule({ul::SetConfig, ul::AIn, ul::AOut, ul::DBitIn, ul::DBitOut, ul::DConfigBit, ul::DConfigPort, ul::DIn,
                  ul::DOut, ul::CLoad32, ul::CIn32}) {
    name = QStringLiteral("PMD-1008");
    // False means raw counts: this module's inputs are scaled by the pin limits, not by the
    // library.
    auto& analogIn = addPort(std::make_unique<TPMDAInPort>("TPMD1008_AInPort", false));
    auto& analogOut = addPort(std::make_unique<TPMDAOutPort>("TPMD1008_AOutPort", TPMDAOutPort::Kind::Counts1008));
    auto& digitalIn = addPort(std::make_unique<TPMD1008_IO_IN0bis3>());
    auto& digitalOut = addPort(std::make_unique<TPMD1008_IO_OUT0bis3>());
    auto& directions = addPort(std::make_unique<TPMD1008_DIR0bis3>());
    auto& a = addPort(std::make_unique<TPMDDigitalPort>("TPMD1008_PortA", 'A'));
    auto& b = addPort(std::make_unique<TPMDDigitalPort>("TPMD1008_PortB", 'B'));
    auto& c = addPort(std::make_unique<TPMDDigitalPort>("TPMD1008_PortC", 'C'));
    auto& control = addPort(std::make_unique<TPMDControlPort>("TPMD1008_Control"));
    auto& counter = addPort(std::make_unique<TPMDCounterPort>("TPMD1008_Counter"));
    // The reset precedes the counter, so a reset shows in the count read in the same step. The
    // directions precede the digital outputs, so a line is switched to output before its level is
    // sent.
    stepOrder_ = {&control, &directions, &a, &b, &c, &digitalOut, &analogOut, &counter, &analogIn, &digitalIn};
    switchable_ = &analogIn;
    digitalPorts_ = {&a, &b, &c};
    address = 0;
    // The channels already exist in this mode, so the call mainly gives the ports their address
    // and builds the pin list. It comes last because it needs the ports and switchable_.
    setDifferential(false);
    helpContext = 18832;
}

QString TPMD1008::Praefix() const {
    return LanguageIndex == 0 ? QStringLiteral("PMD") : QStringLiteral("mLb");
}

void TPMD1008::MachEsJetzt() {
    // While one module waits inside its step, the circuit may step another PMD-1008. That one
    // gives up its turn here and tries again in its next step.
    if (PMD1008Busy) return;
    // Clears the flag on every way out of the method. A flag left set would stop all PMD-1008
    // modules for the rest of the program.
    struct Guard {
        Guard() { PMD1008Busy = true; }
        ~Guard() { PMD1008Busy = false; }
    } guard;
    TPMDModule::MachEsJetzt();
}

// ---------------------------------------------------------------- PMD-1208 family

TPMD1208LS::TPMD1208LS() : TPMD1208LS("PMD-1208LS", TPMDAOutPort::Kind::Volts1208LS) {}

// Builds the whole family; a derived model passes its name and its kind of analogue output. Most
// ports keep the class names of the LS model in all of them, so do not use those names to tell the
// models apart.
TPMD1208LS::TPMD1208LS(const char* modelName, TPMDAOutPort::Kind outputs)
    : TPMDModule({ul::SetConfig, ul::AIn, ul::ToEngUnits, ul::FromEngUnits, ul::AOut, ul::DConfigPort, ul::DIn,
                  ul::DOut, ul::CLoad32, ul::CIn32}) {
    name = QString::fromLatin1(modelName);
    // True means volts from the library, so the count limits of the pins play no part in these
    // readings.
    auto& analogIn = addPort(std::make_unique<TPMDAInPort>("TPMD1208LS_AInPort", true));
    auto& analogOut = addPort(std::make_unique<TPMDAOutPort>(
        outputs == TPMDAOutPort::Kind::Volts1208LS ? "TPMD1208LS_AOutPort" : "TPMD1208FS_AOutPort", outputs));
    auto& a = addPort(std::make_unique<TPMDDigitalPort>("TPMD1208LS_PortA", 'A'));
    auto& b = addPort(std::make_unique<TPMDDigitalPort>("TPMD1208LS_PortB", 'B'));
    auto& control = addPort(std::make_unique<TPMDControlPort>("TPMD1208LS_Control"));
    auto& counter = addPort(std::make_unique<TPMDCounterPort>("TPMD1208LS_Counter"));
    stepOrder_ = {&control, &a, &b, &analogOut, &counter, &analogIn};
    switchable_ = &analogIn;
    digitalPorts_ = {&a, &b};
    address = 0;
    setDifferential(false);
}

TPMD1208FS::TPMD1208FS() : TPMD1208FS("PMD-1208FS") {}

TPMD1208FS::TPMD1208FS(const char* modelName) : TPMD1208LS(modelName, TPMDAOutPort::Kind::Volts1208FS) {}

// Differs from the PMD-1208FS in its name only.
TPMD1408FS::TPMD1408FS() : TPMD1208FS("PMD-1408FS") {}

// ---------------------------------------------------------------- PMD-1608FS

TPMD1608_AInPort::TPMD1608_AInPort() {
    name = PmdAnalogInName();
    for (int n = 0; n < 8; ++n) {
        TPin& pin = addPin(name + QString::number(n), QStringLiteral("CH%1").arg(n), -10.0L, 10.0L, true);
        pin.rawMin = 0;
        // This module delivers 16-bit counts, from 0 to 65535.
        pin.rawMax = 65535;
        // Byte 2 tells configurePin which dialog to show: 0 for a range, as here, and 1 for a
        // direction, as in TPMDLinePort.
        pin.userBytes[2] = 0;
        pin.userInts[1] = 0;
    }
    setInputFlag(true);
}

namespace {
// A shorter range list with its own numbering: index 1 is +/- 5 V here but +/- 10 V in the list of
// the other modules. The codes, the volts and the dialog texts in TPMD1608::configurePin must keep
// the same order.
constexpr std::array<int, 4> k1608RangeCodes = {1, 0, 14, 4};
constexpr std::array<Extended, 4> k1608RangeVolts = {10.0L, 5.0L, 2.0L, 1.0L};
}  // namespace

void TPMD1608_AInPort::MachEsJetzt() {
    for (size_t k = 0; k < pins.size(); ++k) {
        TPin& pin = *pins[k];
        const int32_t index = pin.userInts[1];
        // Index 2 gives code 14, while an index outside the list, such as 7, falls back to the
        // first entry, +/- 10 V.
        const int code = index >= 0 && size_t(index) < k1608RangeCodes.size() ? k1608RangeCodes[size_t(index)]
                                                                              : k1608RangeCodes[0];
        uint16_t count = 0;
        ul::cbAIn(address, int(k), code, count);
        rawToValue(pin, count);
        if (!delayMs(kPmdWaitMs)) return;
    }
}

TPMDLinePort::TPMDLinePort(const char* className, const QString& portName, const QString& pinPrefix,
                           const QString& idPrefix)
    : className_(className) {
    name = portName;
    for (int n = 0; n < 8; ++n) {
        TPin& pin = addPin(pinPrefix + QString::number(n), idPrefix + QString::number(n), 0.0L, 5.0L, true);
        pin.userBytes[2] = 1;
    }
    setInputFlag(true);
}

// Configures each line by itself, as every pin carries its own direction. A value other than 0 or
// 1 is neither input nor output, and the line is left as it is.
void TPMDLinePort::sendDirections() {
    for (size_t bit = 0; bit < pins.size(); ++bit) {
        const uint8_t direction = pins[bit]->direction;
        if (direction > 1) continue;
        ul::cbDConfigBit(address, ul::kAuxPort, int(bit), direction == 0 ? ul::kDirectionIn : ul::kDirectionOut);
    }
}

void TPMDLinePort::readLine(size_t bit) {
    uint16_t v = 0;
    ul::cbDBitIn(address, ul::kAuxPort, int(bit), v);
    pins[bit]->setPinLogic(v != 0);
}

TPMD1608_DPort::TPMD1608_DPort()
    : TPMDLinePort("TPMD1608_DPort", QStringLiteral("Digital I/O"), QStringLiteral("DIO "), QStringLiteral("DIO")) {}

// Reads or writes each line according to its pin's direction. The wait follows in either case, so
// a full pass over the eight lines takes at least 16 ms.
void TPMD1608_DPort::MachEsJetzt() {
    for (size_t bit = 0; bit < pins.size(); ++bit) {
        const TPin& pin = *pins[bit];
        if (pin.direction == 0)
            readLine(bit);
        else if (pin.direction == 1)
            ul::cbDBitOut(address, ul::kAuxPort, int(bit), isPinHigh(pin) ? 1 : 0);
        if (!delayMs(kPmdWaitMs)) return;
    }
}

TPMD1608::TPMD1608()
    : TPMDModule({ul::SetConfig, ul::AIn, ul::DConfigBit, ul::DBitIn, ul::DBitOut, ul::CLoad32, ul::CIn32}) {
    name = QStringLiteral("PMD-1608FS");
    auto& analogIn = addPort(std::make_unique<TPMD1608_AInPort>());
    auto& control = addPort(std::make_unique<TPMDControlPort>("TPMD1608_Control"));
    auto& counter = addPort(std::make_unique<TPMDCounterPort>("TPMD1608_Counter"));
    digital_ = &addPort(std::make_unique<TPMD1608_DPort>());
    control.pins[0]->userBytes[2] = 1;
    counter.pins[0]->userBytes[2] = 0;
    // Neither switchable_ nor digitalPorts_ is set for this model. Its configuration page
    // therefore has no mode or port rows, and its record starts without a mode flag.
    stepOrder_ = {&control, digital_, &counter, &analogIn};
    address = 0;
    setupPins();
}

void TPMD1608::applyModuleConfig() {
    setupPins();
    if (!libraryReady()) return;
    // Always single-ended.
    ul::cbSetConfig(ul::kBoardInfo, address, 0, ul::kAdChannels, 8);
    // The directions belong to single lines here, so they go out through the line port instead of
    // the loop over whole ports in the base class.
    digital_->sendDirections();
}

bool TPMD1608::configurePin(TPin& pin) {
    if (!pin.rangeEditable) return false;
    PropertyPage page;
    PreparePmdPinPage(page, pin);
    // Picks the dialog by the mark set when the pin was made: a range for an analogue channel, a
    // direction for a digital line.
    if (pin.userBytes[2] == 0) {
        int range = pin.userInts[1];
        page.AddCombo(Translate(QStringLiteral("Bereich")), range, {"+/- 10 V", "+/- 5 V", "+/- 2 V", "+/- 1 V"}, 100);
        if (!ShowPmdPinDialog(page)) return true;
        pin.userInts[1] = range;
        if (range >= 0 && size_t(range) < k1608RangeVolts.size()) {
            // The readings are raw counts scaled by these limits, so they must change with the
            // index. Index 3 gives -1 to 1 V.
            pin.maxValue = k1608RangeVolts[size_t(range)];
            pin.minValue = -pin.maxValue;
        }
    } else if (pin.userBytes[2] == 1) {
        // The line's new direction reaches the board with the next module configuration.
        int direction = pin.direction;
        page.AddCombo(Translate(QStringLiteral("Richtung")), direction, PmdDirectionItems(), 150);
        if (ShowPmdPinDialog(page) && (direction == 0 || direction == 1)) pin.direction = uint8_t(direction);
    }
    return true;
}

// ---------------------------------------------------------------- PMD-1024

TPMD1024::TPMD1024() : TPMDModule({ul::DConfigPort, ul::DIn, ul::DOut, ul::CLoad32, ul::CIn32}) {
    name = QStringLiteral("PMD-1024");
    auto& a = addPort(std::make_unique<TPMDDigitalPort>("TPMD1024_PortA", 'A'));
    auto& b = addPort(std::make_unique<TPMDDigitalPort>("TPMD1024_PortB", 'B'));
    auto& c = addPort(std::make_unique<TPMDDigitalPort>("TPMD1024_PortC", 'C'));
    auto& control = addPort(std::make_unique<TPMDControlPort>("TPMD1024_Control"));
    auto& counter = addPort(std::make_unique<TPMDCounterPort>("TPMD1024_Counter"));
    stepOrder_ = {&control, &a, &b, &c, &counter};
    digitalPorts_ = {&a, &b, &c};
    // No pin of this module has settings of its own, so getKonfigData leaves the pin editor's
    // handler alone.
    hasPinDialog_ = false;
    address = 0;
    setupPins();
}

