#pragma once
// The Voltcraft AD-USB 3 and AD-USB 4 measurement modules: 8 analogue inputs, 2 analogue
// outputs, 8 digital inputs and 8 digital outputs, reached through each module's device
// control (hardware/drivers/DispatchControl.h). Each step serves one of the four ports in turn,
// with a wait of 3 ms after every call to the control. The two differ only in their names, the
// control and its dispatch numbers, and a close at the stop that only the AD-USB 3 has.
// Without the control the configuration says so and the interface stays idle.
#include <memory>

#include "hardware/framework/IoPorts.h"

class DispatchControl;

// What differs between the two modules.
struct AdUsbModel {
    const char* classId;
    const char* name;
    int analogue;  // property number of the analogue channels (read and written)
    int digital;   // property number of the digital word (read and written)
    int close;     // method number of the close at the stop; 0: none
};

class TVoltcraftAdUsb : public TIOInterface {
public:
    explicit TVoltcraftAdUsb(const AdUsbModel& model);
    ~TVoltcraftAdUsb() override;
    bool driverMissing() const override { return !control_; }
    QString driverMissingText() const override;

    // Opens the module; the ports start only when it opened.
    void SimStart() override;
    // One port, the next in turn; nothing while a port waits.
    void MachEsJetzt() override;
    void SimStop() override;
    // Every port takes the control and the device number.
    void applyAddress() override;
    int showKonfig() override;
    void getKonfigData() override;
    void applyKonfig() override;
    void readFromStream(ValueReader& reader) override;
    void saveSettings(IniFile& ini, const QString& section) const override;
    void loadSettings(const IniFile& ini, const QString& section) override;

    bool opened() const { return opened_; }

private:
    const AdUsbModel& model_;
    std::unique_ptr<DispatchControl> control_;
    bool opened_ = false;
    size_t next_ = 0;
};

class TVoltcraft_AD_USB3 : public TVoltcraftAdUsb {
public:
    TVoltcraft_AD_USB3();
    const char* ClassName() const override { return "TVoltcraft_AD_USB3"; }
    QString Praefix() const override { return QStringLiteral("AD-USB3-"); }
    QString BiboName() const override { return QStringLiteral("Voltcraft\rAD-USB 3"); }
    QString Beschriftung() const override { return QStringLiteral("Voltcraft AD-USB 3"); }
};

class TVoltcraft_AD_USB4 : public TVoltcraftAdUsb {
public:
    TVoltcraft_AD_USB4();
    const char* ClassName() const override { return "TVoltcraft_AD_USB4"; }
    QString Praefix() const override { return QStringLiteral("AD-USB4-"); }
    QString BiboName() const override { return QStringLiteral("Voltcraft\rAD-USB 4"); }
    QString Beschriftung() const override { return QStringLiteral("Voltcraft AD-USB 4"); }
};

extern const AdUsbModel kAdUsb3;
extern const AdUsbModel kAdUsb4;
