#pragma once
// The LabJack UE9 and U3 boxes through their maker's request library. Every step queues one
// request per pin, runs the queue in one round trip to the box and fetches the results, so a
// step costs one exchange whatever the number of pins. The UE9 has 14 analogue inputs, two
// DACs and four digital ports (and, in its timer/counter variant, six timers and two counters
// on the first FIO lines); the U3's FIO and EIO lines are each a digital input, a digital
// output or an analogue input by their own setting, beside two DACs, a buzzer, two timers and
// two counters from a configurable line on.
//
// Making an interface or reading its record loads nothing: the library is loaded at the first
// start or configuration, which the user confirms first for a project. Without it (or with an
// entry missing) the configuration and every start say so and the box stays idle.
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>

#include "hardware/framework/IoPorts.h"

// The library's codes as the drivers pass them.
namespace labjackud {
constexpr long kDeviceUE9 = 9;
constexpr long kDeviceU3 = 3;
constexpr long kUsb = 1;
constexpr long kEthernet = 2;
constexpr long kAnalogueIn = 10;
constexpr long kAnalogueInDiff = 15;
constexpr long kAnalogueRange = 2000;
constexpr long kLineAnalogue = 2013;
constexpr long kDacEnable = 2002;
constexpr long kDac = 20;
constexpr long kDigitalIn = 30;
constexpr long kDigitalOut = 40;
constexpr long kCounter = 50;
constexpr long kCounterEnable = 2008;
constexpr long kCounterReset = 2012;
constexpr long kTimer = 60;
constexpr long kTimerValue = 2006;
constexpr long kTimerMode = 2004;
constexpr long kPinConfigReset = 2017;
constexpr long kBuzzer = 300;
constexpr long kPutConfig = 1000;
constexpr long kTimersEnabled = 1000;
constexpr long kClockBase = 1001;
constexpr long kClockDivisor = 1002;
constexpr long kPinOffset = 1003;
}  // namespace labjackud

// The library, loaded once and never unloaded; true when it is loaded with its six entries.
bool LoadLabJackUD();
// Loaded with its six entries.
bool LabJackUDReady();
// The driver-missing state, answered without loading.
bool LabJackUDMissing();
void DescribeLabJackUDLoad(ActiveContent& out);

// The library's six calls (the result codes are not examined).
namespace labjackud {
int32_t Open(long deviceType, const QString& address);
void Put(int32_t handle, long ioType, long channel, double value, long x1);
void Get(int32_t handle, long ioType, long channel, double& value, long x1);
void Add(int32_t handle, long ioType, long channel, double value, long x1 = 0);
void Go(int32_t handle);
double Result(int32_t handle, long ioType, long channel);
// 2 (Ethernet) when the address text holds a ".", else 1 (USB).
long ConnectionOf(const QString& address);
// A result rounded to a count of 32 bits; 0 for a result that is no number.
uint32_t Count(double result);
// The timer-mode list (index = the mode code sent to the box).
const QStringList& TimerModes();
}  // namespace labjackud

// Per-pin settings kept in the pins' user fields.
namespace ljpin {
constexpr size_t kPolarity = 1;  // user byte: 0 unipolar, 1 bipolar
constexpr size_t kKind = 2;      // user byte: 0 analogue or timer/counter pin, 1 digital line
constexpr size_t kClass = 1;     // user integer (U3): 0 flexible, 1 CIO, 2 DAC, 99 other
constexpr size_t kRange = 2;     // user integer (UE9): range index; (U3): flexible mode
constexpr size_t kMode = 2;
constexpr size_t kNegative = 3;  // user integer (U3): negative channel
constexpr size_t kDisabled = 4;  // user integer: "Kanal deaktivieren"
constexpr size_t kTaken = 5;     // user integer: taken by a timer or counter
inline bool Disabled(const TPin& pin) {
    return pin.userInts[kDisabled] != 0;
}
inline bool Taken(const TPin& pin) {
    return pin.userInts[kTaken] != 0;
}
}  // namespace ljpin

// ---------------------------------------------------------------- UE9

// A port of the UE9: the box's handle and the requests it queues for a step.
class TLJPort : public TIOPort {
public:
    const char* ClassName() const override { return "TLJPort"; }
    virtual void AddRequests() {}
    int32_t handle = 0;
};

class TLabJack_UE9AINPort : public TLJPort {
public:
    TLabJack_UE9AINPort();
    const char* ClassName() const override { return "TLabJack_UE9AINPort"; }
    // Each pin's range code to the box.
    void SimStart() override;
    void AddRequests() override;
    void MachEsJetzt() override;
    // 3 for a bipolar pin, else 103, 105, 107 or 109 by its range index.
    static long RangeCode(const TPin& pin);
};

class TLJDigitalPort : public TLJPort {
public:
    explicit TLJDigitalPort(char letter, bool fromCircuit = false);
    const char* ClassName() const override { return "TLJDigitalPort"; }
    // The letter, the name "Port " + letter and its lines (4 for C, 8 for E and F, 3 for M).
    void SetLetter(char letter);
    char letter() const { return letter_; }
    // The box's channel of line `index`: F 0, E 8, C 16, M 20 on.
    int channel(size_t index) const { return offset_ + int(index); }
    void AddRequests() override;
    void MachEsJetzt() override;
    // Clears the taken marks and marks the lines of `taken` (line indices).
    void SetTimerLines(const std::vector<int>& taken);

protected:
    char letter_ = 0;
    int offset_ = 0;
    bool fromCircuit_ = false;
};

class TLabJack_UE9AOutPort : public TLJDigitalPort {
public:
    TLabJack_UE9AOutPort();
    const char* ClassName() const override { return "TLabJack_UE9AOutPort"; }
    // The first step writes both DACs.
    void SimStart() override;
    // A DAC whose value changed.
    void AddRequests() override;
};

class TLabJack_UE9CounterTimerPort : public TLJPort {
public:
    TLabJack_UE9CounterTimerPort();
    const char* ClassName() const override { return "TLabJack_UE9CounterTimerPort"; }
};

// What the UE9 and the U3 share: the address text and the library's handle, the timer and
// counter settings, the configuration with its per-pin dialogs, the opening of the box at a
// start, the counter requests of a step and the "ADDRESS" setting.
class TLabJackUDBox : public TIOInterface {
public:
    bool driverMissing() const override { return LabJackUDMissing(); }
    QString driverMissingText() const override;
    void DescribeActiveContent(ActiveContent& out) const override { DescribeLabJackUDLoad(out); }
    // Without the library the message in place of the dialog, ended as cancelled.
    int showKonfig() override;
    // The pin editor's dialog for the box's pins, the address rows and the box's own rows.
    void getKonfigData() override;
    // A pin's dialog may have turned it around: the flat list is made again.
    void applyKonfig() override;
    // "Name" and "ADDRESS" (the address text); "ADDRESS" is read with the default "0".
    void saveSettings(IniFile& ini, const QString& section) const override;
    void loadSettings(const IniFile& ini, const QString& section) override;

    // The dialog of an editable pin; false for other pins.
    virtual bool ConfigurePin(TPin& pin) = 0;

    // Local ID or IP address.
    QString deviceAddress = QStringLiteral("0");
    int32_t handle = 0;
    int timers = 0;
    int clockBase = 0;
    int divisor = 1;
    bool counterEnabled[2] = {false, false};

protected:
    // The caption above the address row.
    virtual QString addressCaption() const = 0;
    // The rows after the address.
    virtual void addBoxRows(PropertyPage& page) = 0;
    // Whether the pin editor shows a pin again after its dialog.
    virtual bool showsPinAgain(const TPin& pin) const = 0;
    // "Timers" with the count spin, `between` (rows of the box), "Timer clock" with `bases` and
    // the divisor, "Timer mode" with a combo for each of `modes`, and the counters.
    void addTimerRows(PropertyPage& page, int maxTimers, const QStringList& bases, int* modes,
                      size_t modeCount, const std::function<void(PropertyPage&)>& between);
    // The timer and counter settings of a record: the number of timers (0..maxTimers),
    // `between` (fields of the box), the clock base (an index into `bases`), the divisor
    // (1..255), each of `modes` and the two counter flags.
    void writeTimerSettings(ValueWriter& writer, const int* modes, size_t modeCount,
                            const std::function<void()>& between) const;
    void readTimerSettings(ValueReader& reader, int maxTimers, const QStringList& bases, int* modes,
                           size_t modeCount, const std::function<void()>& between);
    // A fresh page for the dialog of `pin`, and the direction rows of a digital line.
    static void preparePinPage(PropertyPage& page, const TPin& pin);
    static void addDirectionRows(PropertyPage& page, int& direction, bool& disabled);
    // The start's first part: the library (else the message, and the box stays idle this run),
    // the box opened as `deviceType` by the address text, its handle to every port, the pin
    // configuration reset. False when the box stays idle.
    bool openBox(long deviceType);
    bool opened() const { return opened_; }
    void setOpened() { opened_ = true; }
    // For each enabled counter: its reading, and its reset on a falling edge of its reset pin
    // (pin 2 + k of `timerPort`).
    void queueCounterRequests(const TIOPort& timerPort);
    // "CNT0" and "CNT1" (pins 0 and 1): the counts of enabled counters, else 0.
    void readCounterResults(TIOPort& timerPort);

private:
    std::array<bool, 2> lastReset_{};
    // The box was opened at this run's start.
    bool opened_ = false;
};

class TLabJack_UE9 : public TLabJackUDBox {
public:
    TLabJack_UE9();
    const char* ClassName() const override { return "TLabJack_UE9"; }
    QString Praefix() const override { return QStringLiteral("UE9"); }
    QString BiboName() const override { return QStringLiteral("LabJack UE9"); }
    QString Beschriftung() const override { return QStringLiteral("LabJack UE9"); }

    void SimStart() override;
    void MachEsJetzt() override;
    void writeToStream(ValueWriter& writer) const override;
    void readFromStream(ValueReader& reader) override;
    // An analogue input or a digital line.
    bool ConfigurePin(TPin& pin) override;

    std::array<int, 6> timerModes{10, 10, 10, 10, 10, 10};

protected:
    explicit TLabJack_UE9(bool withTimers);
    QString addressCaption() const override { return QStringLiteral("(@USB: Local ID)   (@Ethernet: IP)"); }
    void addBoxRows(PropertyPage& page) override;
    bool showsPinAgain(const TPin& pin) const override { return pin.userBytes[ljpin::kKind] == 0; }
    bool hasTimers() const { return timerPort_ != nullptr; }
    TLJDigitalPort& portF() const { return *portF_; }

private:
    void QueueTimerRequests();
    void ReadTimerResults();

    TLabJack_UE9CounterTimerPort* timerPort_ = nullptr;
    TLJDigitalPort* portF_ = nullptr;
};

class TLabJack_UE9_Timer_Counter : public TLabJack_UE9 {
public:
    TLabJack_UE9_Timer_Counter();
    const char* ClassName() const override { return "TLabJack_UE9_Timer_Counter"; }
};
