#pragma once
// Six kinds of small USB devices of one maker through its library: InterfaceKit, accelerometer,
// temperature sensor, RFID reader, servo controller and encoder. One interface class does all
// of it; each subclass only names its kind. The device is chosen by its serial number (0: the
// first found), which lives in the interface's 16-bit address. The ports are sized to what the
// device reports when the interface is configured or loaded with the library at hand; every
// step each port makes its calls, a reading port then waits 10 to 200 ms while the circuit
// keeps running.
//
// Making an interface or reading its record loads nothing (a project is a document); the
// library is loaded at the first configuration or start, which the user confirms first for a
// project. Without it the configuration, every start and every stop say so. A start asks the
// device for its counts before any component starts, so that no call reaches a channel the
// device lacks although the project was read before the library was there.
#include <QString>
#include <cstdint>

#include "hardware/framework/IoPorts.h"

enum class PhidgetKind : uint8_t { IFK = 0, Accel = 1, Temp = 2, RFID = 3, Servo = 4, Encoder = 5 };

// The library, loaded once and never unloaded.
bool LoadPhidget20();

// What each port of a device shares: its kind and the device's handle.
class TPhidgets_Port : public TIOPort {
public:
    explicit TPhidgets_Port(PhidgetKind kind) : kind_(kind) {}
    // The read call of the kind (none for servo and encoder) when the port has pins, then the
    // kind's wait. False when the wait was cut short.
    bool readDevice();
    // n channels of the port's kind, named anew.
    virtual void setChannelCount(int n) = 0;
    void* handle = nullptr;

protected:
    PhidgetKind kind_;
};

class TPhidgets_DOutPort : public TPhidgets_Port {
public:
    explicit TPhidgets_DOutPort(PhidgetKind kind);
    const char* ClassName() const override { return "TPhidgets_DOutPort"; }
    void setChannelCount(int n) override;
    // Every output is sent in the first step.
    void SimStart() override;
    // Servo: every motor every step; others: an output whose level changed.
    void MachEsJetzt() override;
};

class TPhidgets_DInPort : public TPhidgets_Port {
public:
    explicit TPhidgets_DInPort(PhidgetKind kind);
    const char* ClassName() const override { return "TPhidgets_DInPort"; }
    void setChannelCount(int n) override;
    void MachEsJetzt() override;
};

class TPhidgets_Sensors : public TPhidgets_Port {
public:
    explicit TPhidgets_Sensors(PhidgetKind kind);
    const char* ClassName() const override { return "TPhidgets_Sensors"; }
    void setChannelCount(int n) override;
    void MachEsJetzt() override;
};

class TPhidgets : public TIOInterface {
public:
    QString Praefix() const override;
    QString BiboName() const override;
    QString Beschriftung() const override;
    bool driverMissing() const override;
    QString driverMissingText() const override;
    void DescribeActiveContent(ActiveContent& out) const override;

    // Loads the library; when it is not there, the driver-missing message. Answers loaded.
    bool ensureLibrary();
    // Asks the device (serial number as configured, 0 as 0) for its channel counts and sizes
    // the ports to them; nothing while the library is not loaded.
    void queryChannelCounts();
    // At a start, before the first step: the library loaded (its absence is reported by the
    // start) and the channel counts asked for; the component takes the new pins.
    void rescanDevices() override;
    void getKonfigData() override;
    // Without the library: a cancel and no dialog. A serial number that is no whole number or
    // lies outside 0..65535 is reported and cancels the configuration.
    int showKonfig() override;
    void applyKonfig() override;
    void readFromStream(ValueReader& reader) override;
    void saveSettings(IniFile& ini, const QString& section) const override;
    void loadSettings(const IniFile& ini, const QString& section) override;
    void SimStart() override;
    void SimStop() override;
    // Nothing unless started (a start without the library leaves it idle).
    void MachEsJetzt() override;

    PhidgetKind kind() const { return kind_; }
    void* handle = nullptr;
    TPhidgets_DOutPort* outputPort = nullptr;
    TPhidgets_DInPort* inputPort = nullptr;
    TPhidgets_Sensors* sensorPort = nullptr;

protected:
    // The kind comes as an argument: a virtual call in a constructor would not reach the subclass.
    explicit TPhidgets(PhidgetKind kind);

private:
    PhidgetKind kind_;
};

class TPhidgets_IFK : public TPhidgets {
public:
    TPhidgets_IFK() : TPhidgets(PhidgetKind::IFK) {}
    const char* ClassName() const override { return "TPhidgets_IFK"; }
};
class TPhidgets_ACCEL : public TPhidgets {
public:
    TPhidgets_ACCEL() : TPhidgets(PhidgetKind::Accel) {}
    const char* ClassName() const override { return "TPhidgets_ACCEL"; }
};
class TPhidgets_TEMP : public TPhidgets {
public:
    TPhidgets_TEMP() : TPhidgets(PhidgetKind::Temp) {}
    const char* ClassName() const override { return "TPhidgets_TEMP"; }
};
class TPhidgets_RFID : public TPhidgets {
public:
    TPhidgets_RFID() : TPhidgets(PhidgetKind::RFID) {}
    const char* ClassName() const override { return "TPhidgets_RFID"; }
};
class TPhidgets_Servo : public TPhidgets {
public:
    TPhidgets_Servo() : TPhidgets(PhidgetKind::Servo) {}
    const char* ClassName() const override { return "TPhidgets_Servo"; }
};
class TPhidgets_Encoder : public TPhidgets {
public:
    TPhidgets_Encoder() : TPhidgets(PhidgetKind::Encoder) {}
    const char* ClassName() const override { return "TPhidgets_Encoder"; }
};
