/*
 * Exchanges pin values with measurement hardware by reading, writing and calling numbered members
 * of a device control. Each interface owns its control and builds its ports in the constructor;
 * the ports borrow the pointer and do nothing in a step while it is null. The PC16/PC20 card
 * passes card number, range and directions at the start, then its ports exchange all lines in each
 * step. The meM modules ask for a refresh when one is due and then run their ports, whose outputs
 * remember the last value sent. Port order is fixed, because the direction groups and the
 * pin-count checks go by position.
 */
#include "hardware/drivers/BmcAnalog.h"

#include <algorithm>

#include "core/services/Conversions.h"
#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "core/services/props/PropertyPage.h"
#include "core/stream/ValueStream.h"
#include "hardware/drivers/DispatchControl.h"
#include "hardware/framework/DriverFrame.h"
#include "platform/Clock.h"

namespace {

// ---------------------------------------------------------------- PC16/PC20

namespace pc20 {
constexpr int kCardId = 2;
constexpr int kAnalogIn = 3;
constexpr int kAnalogOut = 4;
constexpr int kDigital = 5;
constexpr int kDirFirst = 6;  // Dir_Pin01to08 .. Dir_Pin25to32: 6 .. 9
constexpr int kRange = 10;
// Before each port's exchange, while the circuit steps on.
constexpr double kPauseMs = 0.1;
}  // namespace pc20

// A step waits briefly and then calls exchange(), which each kind of port supplies. Karte is
// tested before that, so exchange() uses it without a test of its own.
class TBMC_PC20Port : public TIOPort {
public:
    explicit TBMC_PC20Port(const char* className) : className_(className) {}
    const char* ClassName() const override { return className_; }
    void MachEsJetzt() override {
        if (!Karte) return;
        // The card exchanges even when it was not started (card number 0): only a wait that a
        // stop cut short ends the step.
        const bool wasRunning = running;
        // The running state is taken before the wait because a stop may arrive during it. A port
        // that was not running goes on to the exchange even when delayMs returns false.
        if (!delayMs(pc20::kPauseMs) && wasRunning) return;
        exchange();
    }
    // Borrowed from the interface, which owns the control. Set in TBMC_PC20::applyAddress; null
    // when the control could not be created.
    DispatchControl* Karte = nullptr;

protected:
    virtual void exchange() = 0;

private:
    // Only the pointer is kept, so the text must outlive the port; the callers pass string
    // literals.
    const char* className_;
};

class TBMC_PC20_AInPort : public TBMC_PC20Port {
public:
    TBMC_PC20_AInPort() : TBMC_PC20Port("TBMC_PC20_AInPort") {
        name = tr3("Analogeingänge", "Analogue inputs", "Entrées analogiques");
        const QString pin = tr3("Analog In", "Analogue In", "Analogique In");
        for (int n = 1; n <= 16; ++n) addPin(pin + QString::number(n), QStringLiteral("An%1").arg(n), 0.0L, 10.0L, false);
        setInputFlag(true);
    }

protected:
    void exchange() override {
        // Channels count from 1 and pins from 0, so pins[15] takes channel 16. The reading is not
        // scaled here; the jumper range goes to the control at the start.
        for (size_t k = 0; k < pins.size(); ++k)
            pins[k]->setPinValue(DispatchReal(Karte->get(pc20::kAnalogIn, Args(int16_t(k + 1)))));
    }
};

class TBMC_PC20_AOutPort : public TBMC_PC20Port {
public:
    TBMC_PC20_AOutPort() : TBMC_PC20Port("TBMC_PC20_AOutPort") {
        name = tr3("Analogausgänge", "Analogue outputs", "Sorties analogiques");
        const QString pin = tr3("Analog Out", "Analogue Out", "Analogique Out");
        for (int n = 1; n <= 2; ++n) addPin(pin + QString::number(n), QStringLiteral("AO%1").arg(n), 0.0L, 10.0L, false);
        setInputFlag(false);
    }

protected:
    // Both voltages go out in every step, without a comparison with the last ones sent.
    void exchange() override {
        for (size_t k = 0; k < pins.size(); ++k)
            Karte->put(pc20::kAnalogOut, Args(int32_t(k + 1), double(pins[k]->value)));
    }
};

class TBMC_PC20_Digital : public TBMC_PC20Port {
public:
    // The number of the group's first line sets the name and the ids: 9 gives "Digital 9..16" with
    // D9 to D16.
    TBMC_PC20_Digital(const char* className, int first) : TBMC_PC20Port(className), first_(first) {
        name = tr3("Digital %1..%2", "Digital %1..%2", "Digitale %1..%2").arg(first).arg(first + 7);
        const QString pin = tr3("Digital ", "Digital ", "Digitale ");
        for (int n = first; n < first + 8; ++n) addPin(pin + QString::number(n), QStringLiteral("D%1").arg(n), 0.0L, 5.0L, false);
        setInputFlag(true);
    }

protected:
    void exchange() override {
        for (size_t k = 0; k < pins.size(); ++k) {
            const int32_t line = int32_t(first_ + int(k));
            if (isInputPort)
                pins[k]->setPinLogic(DispatchReal(Karte->get(pc20::kDigital, Args(line))) > 0.0);
            else
                Karte->put(pc20::kDigital, Args(line, int32_t(isPinHigh(*pins[k]) ? 1 : 0)));
        }
    }

private:
    int first_;
};

// ---------------------------------------------------------------- meM modules

namespace mem {
constexpr int kCardId = 1;
constexpr int kDisableErrors = 5;
constexpr int kRefresh = 8;
constexpr int kAnalogIn = 9;
constexpr int kAnalogOut = 10;
constexpr int kWritePort = 14;
constexpr int kReadPort = 16;
constexpr uint32_t kRefreshMs = 50;
}  // namespace mem

// Common part of the meM ports. The module owns the control and passes it at construction; it can
// be null, so each MachEsJetzt tests it first.
class TMemPort : public TIOPort {
public:
    TMemPort(const char* className, DispatchControl* control) : control_(control), className_(className) {}
    const char* ClassName() const override { return className_; }

protected:
    DispatchControl* control_;

private:
    const char* className_;
};

// Relays or digital outputs: the word to port 2 when it changed.
class TMemDigitalOut : public TMemPort {
public:
    using TMemPort::TMemPort;
    void SimStart() override {
        TMemPort::SimStart();
        // No 16-bit word equals -1, so the first step after a start sends the word even when it is
        // 0 or the same as in the last run.
        lastWord_ = -1;
    }
    void MachEsJetzt() override {
        if (!control_) return;
        const int32_t word = pinsToWord16();
        if (word == lastWord_) return;
        control_->put(mem::kWritePort, Args(int16_t(2), word));
        lastWord_ = word;
    }

private:
    int32_t lastWord_ = -1;
};

// Opto inputs, or the digital inputs of the meM-ADDA (the low 8 bits of port 1).
class TMemDigitalIn : public TMemPort {
public:
    TMemDigitalIn(const char* className, DispatchControl* control, uint16_t mask)
        : TMemPort(className, control), mask_(mask) {}
    void MachEsJetzt() override {
        if (!control_) return;
        // The mask selects the bits that reach the pins: a value of 0x1234 becomes 0x34 with mask
        // 0xFF and stays 0x1234 with 0xFFFF.
        pinsFromWord16(uint16_t(DispatchInt(control_->get(mem::kReadPort, Args(int16_t(1)))) & mask_));
    }

private:
    uint16_t mask_;
};

class TMemAnalogIn : public TMemPort {
public:
    using TMemPort::TMemPort;
    void MachEsJetzt() override {
        if (!control_) return;
        for (size_t k = 0; k < pins.size(); ++k)
            pins[k]->setPinValue(DispatchReal(control_->get(mem::kAnalogIn, Args(int32_t(k + 1)))));
    }
};

// The one analogue output, within -5..5 V, sent when it changed.
class TMemAnalogOut : public TMemPort {
public:
    using TMemPort::TMemPort;
    void SimStart() override {
        TMemPort::SimStart();
        // -99 lies outside the range that values are clamped to, so the first comparison after a
        // start differs and the voltage is sent.
        last_ = -99.0L;
    }
    void MachEsJetzt() override {
        if (!control_ || pins.empty()) return;
        // Clamping comes before the comparison: a pin that goes from 7 to 9 V is 5 V both times
        // and causes no second put.
        const Extended x = std::clamp(pins[0]->value, -5.0L, 5.0L);
        if (x == last_) return;
        control_->put(mem::kAnalogOut, Args(int32_t(1), float(x)));
        last_ = x;
    }

private:
    Extended last_ = -99.0L;
};

// Numbers the lines from 1 in both texts: "Relay ", "R" and a count of 8 give Relay 1 to Relay 8
// with the ids R1 to R8.
void AddLines(TIOPort& port, const QString& description, const char* id, int count, Extended lo, Extended hi) {
    for (int n = 1; n <= count; ++n)
        port.addPin(description + QString::number(n), QString::fromLatin1(id) + QString::number(n), lo, hi, false);
}

const MemModuleModel kMemADfo = {bmcanalog::kMemADfoClassId, "BMC meM-ADfo", true};
const MemModuleModel kMemADDA = {bmcanalog::kMemADDAClassId, "BMC\rmeM-ADDA", false};
// Uses the same control class and port layout as the meM-ADDA; only the name differs.
const MemModuleModel kUsbAD12 = {bmcanalog::kMemADDAClassId, "BMC\rUSB-AD12", false};

}  // namespace

// ---------------------------------------------------------------- PC16/PC20

QString TBMC_PC20::driverMissingText() const {
    return MissingControlText(bmcanalog::kPC20ClassId);
}

// The order of the addPort calls is a rule: index 0 is the analogue inputs, 1 the analogue
// outputs, 2 to 5 the digital groups, which the other methods reach as ports[g + 2]. The ports get
// the control only from applyAddress, so that call has to follow them.
TBMC_PC20::TBMC_PC20() {
    control_ = createDispatchControl(QString::fromLatin1(bmcanalog::kPC20ClassId));
    name = QStringLiteral("BMC-PC20");
    addPort(std::make_unique<TBMC_PC20_AInPort>());
    addPort(std::make_unique<TBMC_PC20_AOutPort>());
    addPort(std::make_unique<TBMC_PC20_Digital>("TBMC_PC20_Digital1bis8", 1));
    addPort(std::make_unique<TBMC_PC20_Digital>("TBMC_PC20_Digital9bis16", 9));
    addPort(std::make_unique<TBMC_PC20_Digital>("TBMC_PC20_Digital17bis24", 17));
    addPort(std::make_unique<TBMC_PC20_Digital>("TBMC_PC20_Digital25bis32", 25));
    rangeIndex = 0;
    address = 0;
    applyAddress();
    rebuildPinList();
}

// Defined here because the header only declares DispatchControl, and the unique_ptr needs the
// complete type to delete it.
TBMC_PC20::~TBMC_PC20() = default;

// Called again after each change to the address or the ports, since a port without Karte skips its
// exchange.
void TBMC_PC20::applyAddress() {
    TIOInterface::applyAddress();
    for (const auto& port : ports)
        if (auto* p = dynamic_cast<TBMC_PC20Port*>(port.get())) p->Karte = control_.get();
}

void TBMC_PC20::SimStart() {
    // Card number 0 means that no card is set: nothing goes to the control, and the base class's
    // start is left out too.
    if (address == 0) return;
    if (control_) {
        control_->put(pc20::kCardId, Args(int32_t(address)));
        control_->put(pc20::kRange, Args(rangeIndex));
        for (size_t g = 0; g < 4 && g + 2 < ports.size(); ++g)
            control_->put(pc20::kDirFirst + int(g), Args(int32_t(ports[g + 2]->isInputPort ? 0 : 1)));
    }
    applyAddress();
    TIOInterface::SimStart();
}

// A missing control is only reported; the dialog still opens, so the card number can be set
// without it.
int TBMC_PC20::showKonfig() {
    if (!control_) showDriverMissing(*this);
    return ShowKonfigWithDecimals(*this, {&addressText});
}

void TBMC_PC20::getKonfigData() {
    TIOInterface::getKonfigData();
    if (ranges_.isEmpty()) ranges_ = {"10 V", " 5 V", " 2 V", " 1 V"};
    if (directions_.isEmpty()) directions_ = {Translate(QStringLiteral("Eingang")), Translate(QStringLiteral("Ausgang"))};
    // Decimal text, set after the base class's call because applyKonfig reads it back with toInt.
    addressText = QString::number(address);
    // Filled before the test for a dialog, so that applyKonfig puts back the current directions
    // when no direction row was shown.
    for (size_t g = 0; g < 4 && g + 2 < ports.size(); ++g) directionEdit_[g] = ports[g + 2]->isInputPort ? 0 : 1;
    if (!konfigDialog) return;
    PropertyPage& page = *konfigDialog;
    page.AddEdit(Translate(QStringLiteral("Gerät")), addressText, 4, 50);
    page.AddCaption(Translate(QStringLiteral("Spannung")));
    // The range has no edit copy: the combo is given rangeIndex itself, and applyKonfig has no
    // step for it.
    page.AddCombo(Translate(QStringLiteral("Bereich")) + QStringLiteral(" [Jumper]"), rangeIndex, ranges_, 130);
    // Directions are not offered during a run or in runtime mode; directionEdit_ then keeps the
    // values taken above.
    if (runningAtConfig || runtimeModeAtConfig) return;
    page.AddCaption(Translate(QStringLiteral("Richtung")));
    const char* const groups[4] = {" [01..08]", " [09..16]", " [17..24]", " [25..32]"};
    for (size_t g = 0; g < 4; ++g)
        page.AddCombo(Translate(QStringLiteral("Digital")) + QLatin1String(groups[g]), directionEdit_[g], directions_, 130);
}

void TBMC_PC20::applyKonfig() {
    TIOInterface::applyKonfig();
    // The dialog's text was checked when the dialog closed.
    bool ok = false;
    const int card = addressText.trimmed().toInt(&ok);
    // Text that is not a decimal number leaves the old card: " 12 " becomes 12, while "1F" changes
    // nothing.
    if (ok) address = uint16_t(card);
    for (size_t g = 0; g < 4 && g + 2 < ports.size(); ++g) ports[g + 2]->setInputFlag(directionEdit_[g] == 0);
    applyAddress();
    rebuildPinList();
}

// The record holds the base part, the range and one boolean for each group, true for input.
// readFromStream must take them in the same order.
void TBMC_PC20::writeToStream(ValueWriter& writer) const {
    TIOInterface::writeToStream(writer);
    writer.WriteInteger(rangeIndex);
    for (size_t g = 0; g < 4 && g + 2 < ports.size(); ++g) writer.WriteBoolean(ports[g + 2]->isInputPort);
}

void TBMC_PC20::readFromStream(ValueReader& reader) {
    TIOInterface::readFromStream(reader);
    // The layout is checked before the interface's own values are read, because the directions
    // that follow belong to ports by position.
    expectPortPinCounts(reader, *this, {16, 2, 8, 8, 8, 8});
    rangeIndex = reader.ReadInteger();
    for (size_t g = 0; g < 4 && g + 2 < ports.size(); ++g) ports[g + 2]->setInputFlag(reader.ReadBoolean());
    applyAddress();
    rebuildPinList();
}

// ---------------------------------------------------------------- meM modules

QString TBMCMemModule::driverMissingText() const {
    return MissingControlText(classId_);
}

// Builds one of two layouts: relays, opto inputs, analogue inputs, analogue output; or analogue
// inputs, analogue output, digital inputs, digital outputs. Only the pointer to the class id is
// kept, so that text must live as long as the module.
TBMCMemModule::TBMCMemModule(const MemModuleModel& model) : classId_(model.classId) {
    control_ = createDispatchControl(QString::fromLatin1(model.classId));
    // Put before any other member is used, so it already applies when the card number is set
    // below.
    if (control_) control_->put(mem::kDisableErrors, Args(true));
    name = QString::fromLatin1(model.name);
    DispatchControl* c = control_.get();
    // Both layouts have the same analogue ports; only the class name passed in differs.
    const auto analogIn = [&](const char* cls) {
        TIOPort& p = addPort(std::make_unique<TMemAnalogIn>(cls, c));
        p.name = tr3("Analogeingänge", "Analogue inputs", "Entrées analogiques");
        AddLines(p, tr3("Analog IN", "Analogue IN", "Analogue IN"), "AI", 16, -5.0L, 5.0L);
        p.setInputFlag(true);
    };
    const auto analogOut = [&](const char* cls) {
        TIOPort& p = addPort(std::make_unique<TMemAnalogOut>(cls, c));
        p.name = tr3("Analogausgänge", "Analogue outputs", "Sorties analogiques");
        AddLines(p, tr3("Analog OUT", "Analogue OUT", "Analogique OUT"), "AO", 1, -5.0L, 5.0L);
        p.setInputFlag(false);
    };
    if (model.relays) {
        TIOPort& relays = addPort(std::make_unique<TMemDigitalOut>("TBMCMEMADFO_Relais", c));
        relays.name = tr3("Relais", "Relays", "Relais");
        AddLines(relays, tr3("Relais ", "Relay ", "Relais "), "R", 8, 0.0L, 5.0L);
        relays.setInputFlag(false);
        TIOPort& opto = addPort(std::make_unique<TMemDigitalIn>("TBMCMEMADFO_Opto", c, 0xFFFF));
        opto.name = tr3("Optoeingänge", "Opto inputs", "Entrées opto");
        AddLines(opto, QStringLiteral("Opto IN"), "D", 8, 0.0L, 5.0L);
        opto.setInputFlag(true);
        analogIn("TBMCMEMADFO_AIN");
        analogOut("TBMCMEMADFO_AOUT");
    } else {
        analogIn("TBMCMEMADDA_AIN");
        analogOut("TBMCMEMADDA_AOUT");
        TIOPort& in = addPort(std::make_unique<TMemDigitalIn>("TBMCMEMADDA_DIN", c, 0xFF));
        in.name = tr3("Digitaleingänge", "Digital inputs", "Entrées digitales");
        AddLines(in, QStringLiteral("DIn "), "DI", 4, 0.0L, 5.0L);
        in.setInputFlag(true);
        TIOPort& out = addPort(std::make_unique<TMemDigitalOut>("TBMCMEMADDA_DOUT", c));
        out.name = tr3("Digitalausgänge", "Digital outputs", "Sorties digitales");
        AddLines(out, QStringLiteral("DOut "), "DO", 4, 0.0L, 5.0L);
        out.setInputFlag(false);
    }
    address = 0;
    // Device 0 until a start: a number from the configuration or a record reaches the control only
    // in SimStart.
    if (control_) control_->put(mem::kCardId, Args(int32_t(0)));
    applyAddress();
    rebuildPinList();
}

TBMCMemModule::~TBMCMemModule() = default;

TBMCMEMADFO::TBMCMEMADFO() : TBMCMemModule(kMemADfo) {}
TBMCMEMADDA::TBMCMEMADDA() : TBMCMemModule(kMemADDA) {}
TBMC_USB_AD12::TBMC_USB_AD12() : TBMCMemModule(kUsbAD12) {}

void TBMCMemModule::SimStart() {
    TIOInterface::SimStart();
    if (control_) control_->put(mem::kCardId, Args(int32_t(address)));
    applyAddress();
    resetPins();
    // The refresh interval counts from the start, so the first refresh does not fall into the
    // first step unless the interval has passed by then.
    lastRefresh_ = CurrentClock().TickCount();
}

void TBMCMemModule::MachEsJetzt() {
    if (!control_) return;
    // The refresh comes before the ports, so inputs taken in the same step are read after it.
    if (RefreshDue(lastRefresh_, mem::kRefreshMs)) control_->method(mem::kRefresh);
    TIOInterface::MachEsJetzt();
}

int TBMCMemModule::showKonfig() {
    return control_ ? TIOInterface::showKonfig() : RefuseKonfig(*this);
}

void TBMCMemModule::getKonfigData() {
    TIOInterface::getKonfigData();
    if (!konfigDialog) return;
    konfigDialog->AddEdit(Translate(QStringLiteral("Gerät")) + QStringLiteral(" [hex]"), addressText, 4, 50);
}

void TBMCMemModule::applyKonfig() {
    TIOInterface::applyKonfig();
    // The text is hexadecimal, unlike that of the PC16/PC20: "10" means device 16.
    address = hexToWord(addressText);
    applyAddress();
    rebuildPinList();
}

void TBMCMemModule::readFromStream(ValueReader& reader) {
    // Taken before the base class reads, while the ports still have the constructor's layout: 8,
    // 8, 16, 1 with relays, otherwise 16, 1, 4, 4. Taken afterwards, the counts could only be
    // compared with themselves.
    const std::vector<size_t> counts = portPinCounts(*this);
    TIOInterface::readFromStream(reader);
    expectPortPinCounts(reader, *this, counts);
    applyAddress();
    rebuildPinList();
}
