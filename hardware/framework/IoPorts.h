#pragma once
// The model every piece of hardware is reached through: a pin (TPin) with its value, its
// scaling to raw device values and its direction; a port (TIOPort), a named group of pins with
// an address, running and busy flags and a wait that keeps the simulation stepping; the four
// default ports; and the interface (TIOInterface), a port that owns ports and lists their pins
// flat, component inputs first. A driver derives its interface from TIOInterface.
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/sheet/ActiveContent.h"
#include "platform/Extended.h"

class IniFile;
class PropertyPage;
class StepFiber;
class ValueReader;
class ValueWriter;

class TPin {
public:
    int32_t recordVersion = 1;
    QString description;  // shown in the pin editor: "Pin 2  - DATA 0"
    QString id;           // short id; the hardware component names its pin with it
    QString text;         // the text of a text pin
    // Only in an interface's flat list: where the pin this one copies lives.
    int32_t portIndex = 0;
    int32_t pinIndex = 0;
    Extended minValue = 0.0L;  // engineering value at rawMin
    Extended maxValue = 0.0L;  // engineering value at rawMax
    bool rangeEditable = false;
    Extended value = 0.0L;
    int64_t timeStamp = 0;  // performance-counter reading of the last value write
    // What a write-on-change driver sent last; neither streamed nor copied.
    Extended lastValue = 0.0L;
    bool lastState = false;
    // False from forgetSent until a state is noted as sent.
    bool stateSent = true;
    uint16_t rawMin = 0;
    uint16_t rawMax = 255;
    Extended factor = 1.0L;
    Extended offset = 0.0L;
    // 1: component input (the circuit drives it, the driver sends it to the device);
    // 0: component output (the driver reads the device into it).
    uint8_t direction = 0;
    std::array<uint8_t, 3> userBytes{};
    std::array<int32_t, 11> userInts{};

    // Copies the settings of `other`: not the value, text, indices, last sent state or time.
    void Assign(const TPin& other);
    void setPinValue(Extended x);
    void setPinLogic(bool b) { setPinValue(b ? 5.0L : 0.0L); }
    // What was sent is forgotten: the next comparison finds the value and the state changed,
    // whatever the circuit sets. A start does this, so that its first visit sends what the
    // circuit asks for; a mark made from the value the pin held before the run (that value
    // minus one, its state negated) lets an output that the circuit changed meanwhile go
    // unsent.
    void forgetSent();
    // Whether state `high` is to be sent: it differs from the state sent last, or nothing was
    // sent since forgetSent.
    bool stateToSend(bool high) const { return !stateSent || high != lastState; }
    void noteStateSent(bool high) {
        lastState = high;
        stateSent = true;
    }
    // Engineering units per raw step.
    Extended step() const;
};

bool isPinHigh(const TPin& pin);
// The last written word of a port of up to fifteen lines after a start: no word of its lines
// equals it, so that the first visit writes whatever the circuit sets. (A word complemented at
// each start comes back to itself after two starts without a write.)
inline constexpr uint16_t kNoWordWritten = 0xFFFF;
// The pin's value as a raw device value, limited to the raw range and rounded half to even.
// A range without steps (minimum = maximum) or a value that is not a number gives rawMin.
uint16_t valueToRaw(const TPin& pin);
void rawToValue(TPin& pin, uint16_t raw);

// The pin record. `keep`: the description and id read are dropped and the pin keeps its own.
void writePin(ValueWriter& writer, const TPin& pin);
void readPin(ValueReader& reader, TPin& pin, bool keep);

class TIOPort {
public:
    TIOPort();
    virtual ~TIOPort();
    TIOPort(const TIOPort&) = delete;
    TIOPort& operator=(const TIOPort&) = delete;

    // The class name written before an interface's record and looked up when it is read.
    virtual const char* ClassName() const { return "TIOPort"; }

    virtual int32_t getPinCount() const;
    // The device input and output of one simulation step.
    virtual void MachEsJetzt() {}
    // Pin n; outside 0 <= n < pin count nothing is written and the getters answer the
    // neutral value (0.0, empty, 0).
    virtual void setValue(int n, Extended x);
    virtual void setText(int n, const QString& s);
    virtual Extended getValue(int n) const;
    virtual Extended getOutputValue(int n) const;
    virtual QString getOutputText(int n) const;
    virtual int64_t getOutputTimeStamp(int n) const;
    virtual void resetPins();
    virtual void applyKonfig();
    virtual void getKonfigData() {}
    virtual void writeToStream(ValueWriter& writer) const;
    virtual void readFromStream(ValueReader& reader);
    virtual void clearPins();
    virtual void SimStart();
    virtual void SimStop();
    // Interfaces that enumerate devices search again; the sheet calls it before any start.
    virtual void rescanDevices() {}
    virtual void buildInfoLines();
    // A falling edge of an interface clock input.
    virtual void clockEdge() {}
    // Port-I/O interfaces open their address range here (NT40().setPortAccess); the start
    // opens the port-access device before and activates the map after.
    virtual int requestPortAccess() { return 0; }

    TPin& addPin(const QString& description, const QString& id, Extended minValue, Extended maxValue,
                 bool rangeEditable);
    // false: the pins are component inputs (direction 1); true: component outputs (direction 0).
    void setInputFlag(bool flag);
    // Waits `ms` milliseconds while the simulation keeps stepping; returns at once when the
    // port is not running. For ms <= 0 it waits |ms| without stepping anything. Inside a step
    // of the port's own (or of its interface's) that runs on its own stack (StepOnOwnStack) the
    // step is set aside until the time has passed and the circuit steps on without it, so
    // waits never nest and no wait holds another beyond its own length; elsewhere (a start, a
    // stop, a handler that another step's events ran) the wait runs the circuit's steps itself
    // through OnWait.
    // True when the time passed. False when the wait was cut short because the run it belongs
    // to is over: the port stopped or was started again, the simulation's stop was asked for,
    // or the port itself went away (a configuration changed the interface meanwhile). On
    // false the driver leaves its step at once and touches nothing more: `if (!delayMs(3))
    // return;`.
    bool delayMs(double ms);
    // Does the port's step (MachEsJetzt) on a stack of its own: a step that waits is set aside
    // and resumed by a later call once its wait is over. Nothing happens while the step is
    // set aside or still running further down the stack (a waiting port is never re-entered),
    // while the port is busy unless `whenBusy`, nor while its device is stalled.
    void StepOnOwnStack(bool whenBusy);
    // Goes on with the port's step set aside in a wait once that wait is over.
    void ResumeIfDue();
    // Ends the port's step while it is set aside in a wait: its wait answers false and the
    // driver leaves. Whoever takes the port away does this first, while all of it is whole.
    void EndWaitingStep();
    // The device no longer takes what the port sends: a write of its timed out and the device
    // has taken nothing since. The circuit's step skips such a port as it skips a busy one, so
    // that it is neither written nor waited for again until its device takes bytes.
    virtual bool DeviceStalled() const { return false; }
    // Whether `port` is one of this interface's ports (a port has none).
    virtual bool HasPort(const TIOPort& port) const {
        (void)port;
        return false;
    }
    void pinsFromWord16(uint16_t word);
    void pinsFromWord32(uint32_t word);
    uint16_t pinsToWord16() const;
    uint32_t pinsToWord32() const;

    bool isInputPort = false;
    bool runtimeModeAtConfig = false;
    bool runningAtConfig = false;
    QStringList infoLines;
    std::vector<std::unique_ptr<TPin>> pins;
    uint16_t address = 0;
    QString name;
    // The configuration dialog's page while a configuration runs.
    PropertyPage* konfigDialog = nullptr;
    bool running = false;
    bool busy = false;
    // Bound to the top sheet's step while a simulation is prepared.
    std::function<void()> OnWait;
    int32_t versionWritten = 1;
    int32_t versionRead = 0;

protected:
    // Whether a name read from a record replaces the one the constructor gave.
    bool TakesStoredName() const;
    // Every start and stop of the port counts here, so that a wait sees a stop followed by a
    // second start that it slept through.
    void CountStartOrStop() { ++runSerial_; }
    void PrepareStepStack();

private:
    struct Wait;
    static bool WaitOver(const void* wait);
    // Whether a wait of this port belongs to `step`, the step running on the stack in use: the
    // port's own, that of the interface it belongs to, or (an interface's wait) that of one of
    // its ports.
    bool WaitsWithin(const TIOPort& step) const;

    std::unique_ptr<StepFiber> stepFiber_;
    uint32_t runSerial_ = 0;
    // Alive as long as the port: a wait learns from it that its port went away meanwhile.
    std::shared_ptr<char> alive_ = std::make_shared<char>();
};

class TDOutPort : public TIOPort {
public:
    TDOutPort();
    const char* ClassName() const override { return "TDOutPort"; }
};

class TDInPort : public TIOPort {
public:
    TDInPort();
    const char* ClassName() const override { return "TDInPort"; }
};

class TAOutPort : public TIOPort {
public:
    TAOutPort();
    const char* ClassName() const override { return "TAOutPort"; }
};

class TAInPort : public TIOPort {
public:
    TAInPort();
    const char* ClassName() const override { return "TAInPort"; }
};

// The answer of the pin getters for an index outside the flat list, in every language.
inline constexpr const char* kNoSuchPin = "Pin nicht vorhanden!";

class TIOInterface : public TIOPort, public IActiveContent {
public:
    TIOInterface();
    ~TIOInterface() override;

    const char* ClassName() const override { return "TIOInterface"; }

    int32_t getPinCount() const override;
    void MachEsJetzt() override;
    // Flat pin N (a component input) routed to its port. An index outside the flat list, or
    // one whose port pin is gone (a driver changed its pins without rebuilding the list), writes
    // nothing; the getters answer the neutral value (0.0, empty, 0) for it.
    void setValue(int n, Extended x) override;
    void setText(int n, const QString& s) override;
    Extended getValue(int n) const override;
    // Component output k is flat pin C + k.
    Extended getOutputValue(int k) const override;
    QString getOutputText(int k) const override;
    int64_t getOutputTimeStamp(int k) const override;
    void resetPins() override;
    void applyKonfig() override;
    void getKonfigData() override;
    void writeToStream(ValueWriter& writer) const override;
    void readFromStream(ValueReader& reader) override;
    // Frees the flat list.
    void clearPins() override;
    void SimStart() override;
    void SimStop() override;
    void buildInfoLines() override;
    void clockEdge() override;
    // The first part of a stop, made for every card before any card is stopped: a card whose
    // stop switches its outputs off (relays dropped) does that here, so that a card whose stop
    // is slow, or does not return, keeps no other card's outputs on. Its SimStop then finds them
    // off already. Nothing by default.
    virtual void switchOutputsOff() {}

    virtual QString getOutputPinName(int k) const;
    virtual QString getInputPinName(int i) const;
    virtual QString getOutputPinId(int k) const;
    virtual QString getInputPinId(int i) const;
    virtual void rebuildPinList();
    // Shows the page modally; any result but OK restores the state before the configuration.
    virtual int showKonfig();
    // A new property page captioned with the interface's name, its pin button shown; the
    // caller keeps it in konfigDialog while the configuration runs and frees it afterwards.
    virtual std::unique_ptr<PropertyPage> createKonfigDialog();
    virtual void cancelKonfig();
    virtual void applyAddress();
    virtual void clearPorts();
    virtual void saveSettings(IniFile& ini, const QString& section) const;
    virtual void loadSettings(const IniFile& ini, const QString& section);
    // The highest COM number the interface's connection takes; its COM row in the
    // hardware-connection dialog offers COM 1 up to it, and a settings file naming a higher
    // one is refused.
    virtual int HighestComNumber() const { return 19; }
    // The devices the hardware-connection dialog offers for this interface's row of connection
    // type `type` ("JOYST", "MIDI IN", "MIDI OUT"), in the order of the row's value; empty for a
    // row whose value is typed. The family that knows the devices lists them, so the dialog
    // needs none of the families.
    virtual QStringList ConnectionDevices(const QString& /*type*/) const { return {}; }
    virtual QString Praefix() const { return QStringLiteral("HW"); }
    // A carriage return breaks the palette caption into two lines.
    virtual QString BiboName() const { return QStringLiteral("Hardware"); }
    virtual QString Beschriftung() const { return QStringLiteral("Interface"); }
    // The library or kernel driver the interface reaches its device through is not there (or
    // lacks what the interface calls): the interface stays idle, and its component's hint says
    // so. Answered without loading anything.
    virtual bool driverMissing() const { return false; }
    // Why, while driverMissing() holds: the one explanation that the component's hint, the
    // warning and the configuration page give. A driver names what it reaches its device
    // through: its maker's library (the file, where it was looked for, the loader's reason) or
    // a driver that exists only on Windows. Answered without loading anything.
    virtual QString driverMissingText() const;

    // A device that is sent all its settings from the circuit's inputs at every start (a power
    // supply's voltages) must not hear values its pins held before the run: its component
    // leaves the interface alone in the run's first step, so that the first settings carry
    // what the circuit computed in that step, whatever the order of its components.
    virtual bool settingsFollowFirstStep() const { return false; }

    // How many component inputs the hardware component names from getInputPinId: C, or more
    // for an interface with inputs that have no port pin (a clock input), which it answers
    // itself and which stay after a rebuild has lowered C to its port pins.
    virtual int32_t NamedInputCount() const { return componentInputCount; }

    bool HasPort(const TIOPort& port) const override;
    // Ends every step of the interface set aside in a wait, its ports' and its own, while all
    // of it is whole: the owner does this before the interface goes, and clearPorts before the
    // ports go.
    void EndSteps();

    // Rebuilds the flat list and answers the number of component outputs.
    int32_t componentOutputCount();
    // The circuit's step of the interface: the steps of its ports whose waits are over go on
    // first (an interface may leave its ports alone while one is busy), then the interface's
    // own step runs on its own stack (StepOnOwnStack).
    void CircuitStep();

    // What the interface will do outside the circuit once started that the user confirms
    // first, in the words of ActiveContent: a vendor library it loads (LoadsLibrary with the
    // file the loader will open), a program it starts. The component that carries it tells
    // this for it. Nothing by default.
    void DescribeActiveContent(ActiveContent&) const override {}

    QString addressText;
    int32_t addressValue = 0;
    std::vector<std::unique_ptr<TIOPort>> ports;
    // C: the number of component inputs.
    int32_t componentInputCount = 8;
    int32_t helpContext = 35500;

    // Appends a port and answers it.
    template <class Port>
    Port& addPort(std::unique_ptr<Port> port) {
        Port& p = *port;
        ports.push_back(std::move(port));
        return p;
    }

private:
    // Where flat pin i lives, kept beside the flat list so that a step reads no pin copy.
    struct Route {
        int32_t port;
        int32_t pin;
    };
    // The flat pin at `index`, or null outside the list.
    const TPin* flatPin(int64_t index) const;
    // The flat index of component output k; -1 for a k that is no output.
    int64_t OutputIndex(int k) const;
    // The port of flat pin `index`, or null outside the list.
    TIOPort* routeOf(int64_t index, int& pin) const;

    std::vector<Route> routes_;
};

// The record of the interface taken when a configuration begins, read back on cancel. Only one
// configuration runs at a time, so all interfaces share it.
bool HasKonfigSnapshot();

// Processes pending window events while a driver waits; the program installs the event loop.
extern void (*ProcessHardwareEvents)();

class VendorLibrary;
// The first lines of the warning for a device whose maker's driver is missing.
QString DriverMissingLead();
// Why a maker's library is missing here: found nowhere (its file and the places it was looked
// for: the program folder, then the system's library search), found but refused by the loader
// (the file and the loader's reason), or loaded without a function the device calls.
QString LibraryMissingReason(const VendorLibrary& library);
// The warning for a device whose maker's driver is missing: the lead, and for a maker's library
// why it is missing.
QString DriverMissingText(const VendorLibrary* library = nullptr);
// The warning for a device whose maker's driver exists only on Windows; `driver` names it (an
// ActiveX control by its class id, a kernel driver by its device). It says that there is no
// Linux driver to install, instead of sending the user to install one.
QString WindowsOnlyDriverText(const QString& driver);
// The warning for a device whose maker's library exists only on Windows (no Linux library has
// its entries, so there is nothing to install): that text, naming the library by its maker's
// name. Where a file of that library's Linux name was found but cannot serve (only a stand-in
// carries one), why, as DriverMissingText says it.
QString LibraryWithoutLinuxText(const VendorLibrary& library);
// Shows `in`'s explanation of its missing driver, titled `caption` (the interface's name unless
// its device gives another).
void showDriverMissing(const TIOInterface& in, const QString& caption);
void showDriverMissing(const TIOInterface& in);
// A warning of the hardware layer, titled `caption`.
void showHardwareWarning(const QString& caption, const QString& text);
// An information box of the hardware layer, titled `caption`: what a device without settings
// offers, shown in place of its configuration.
void showHardwareInformation(const QString& caption, const QString& text);
// How the warnings are shown; the program installs a message box owned by the main window.
using DriverMissingPresenter = std::function<void(const QString& caption, const QString& text)>;
void SetDriverMissingPresenter(DriverMissingPresenter presenter);
// How the information boxes are shown; the program installs a message box owned by the main
// window.
void SetHardwareInformationPresenter(DriverMissingPresenter presenter);
// A configuration page that opens although its driver is missing says so in a caption row, in
// the words of the interface's explanation.
void AddDriverMissingCaption(PropertyPage& page, const TIOInterface& in);

// The key "COM" of `section` for `in`: true with the number when it is missing (0, no port) or
// a number from 0 to in.HighestComNumber(); otherwise the user is told that the setting is
// refused, and the caller keeps the connection it has.
bool ReadComSetting(const IniFile& ini, const QString& section, const TIOInterface& in, int& com);

// A stored list index whose device is not attached now, named for the dialogs.
QString MissingDeviceText(int index);
// The choices of a device row for the stored list index: the device list, and, when the index
// lies beyond it, one more entry that names the missing device; `shown` receives the entry
// that stands for the stored index.
QStringList DeviceChoices(const QStringList& devices, int stored, int& shown);

// The address as four upper-case hexadecimal digits.
QString Hex4(uint16_t address);

struct RefusedGrant;
// The message for port ranges refused at a start: a line per range with its reason, in the
// language in use. The program shows it with the refusals NT40().OnRefused hands over.
QString PortAccessRefusedText(const std::vector<RefusedGrant>& refusals);
