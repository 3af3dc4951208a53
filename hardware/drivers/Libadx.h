#pragma once
// BMC devices of the LIBADX family, reached through one maker's device control
// (hardware/drivers/DispatchControl.h) that opens a device by a name: the iM-AD25a Ethernet
// A/D module at an IP address ("im:" + address), and a one-pin interface that applies one
// LIBADX function to any device name. Interfaces naming the same device share one opened
// control; it is closed when its last user stops. Each port talks to its device only every
// 101st step. Without the control the dialogs open as usual and the ports stay idle.
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "hardware/framework/IoPorts.h"

class DispatchControl;

// The opened controls by device name (names compared case-sensitively), with their users.
class TLibadxManager {
public:
    // The control of `deviceName`, opened by its first user; null when it could not be made
    // (the user still counts).
    DispatchControl* Acquire(const QString& deviceName);
    // One user less; the last one closes and frees the control. An unknown name does nothing.
    void Release(const QString& deviceName);
    // The users of `deviceName`; 0 when it has no entry.
    int Users(const QString& deviceName) const;

private:
    struct Device {
        std::unique_ptr<DispatchControl> control;
        QString name;
        int count = 0;
    };
    std::vector<std::unique_ptr<Device>> devices_;
};

// The program's one manager.
TLibadxManager& LibadxManager();

// What both interfaces share: a port that works every 101st step, and the device name held
// from the start to the stop.
class TLibadxPort : public TIOPort {
public:
    DispatchControl* control = nullptr;
    // Steps to skip before the next exchange; the first step exchanges.
    int32_t countdown = 0;

protected:
    // False while the port skips this step.
    bool due();
};

class TLibadxInterface : public TIOInterface {
public:
    ~TLibadxInterface() override;
    // The control is made only when a device is first used; this says whether it can be.
    bool driverMissing() const override;
    QString driverMissingText() const override;
    // The device of deviceName() is acquired and its control given to the ports.
    void SimStart() override;
    // The device acquired at the start is released, whatever the name is now.
    void SimStop() override;

protected:
    virtual QString deviceName() const = 0;
    void giveControl(DispatchControl* control);

    DispatchControl* control_ = nullptr;

private:
    std::optional<QString> acquired_;
};

class TBMC_AD25A : public TLibadxInterface {
public:
    TBMC_AD25A();
    const char* ClassName() const override { return "TBMC_AD25A"; }
    QString Praefix() const override { return QStringLiteral("iM-"); }
    QString BiboName() const override { return QStringLiteral("BMC\riM-AD25a"); }
    QString Beschriftung() const override { return QStringLiteral("BMC iM-AD25a"); }

    void getKonfigData() override;
    void applyKonfig() override;
    void writeToStream(ValueWriter& writer) const override;
    void readFromStream(ValueReader& reader) override;
    void saveSettings(IniFile& ini, const QString& section) const override;
    void loadSettings(const IniFile& ini, const QString& section) override;

    QString ipAddress = QStringLiteral("0.0.0.0");
    // The range of the analogue inputs: 0 "+/-  5.12 V", 1 "+/- 10.24 V".
    int32_t& rangeIndex();

protected:
    QString deviceName() const override { return QStringLiteral("im:") + ipAddress; }

private:
    QStringList ranges_;
};

class TBMC_LIBADXPort : public TLibadxPort {
public:
    TBMC_LIBADXPort();
    const char* ClassName() const override { return "TBMC_LIBADXPort"; }
    void MachEsJetzt() override;
    // The one pin made anew for `function` 0..6: its id and direction follow the function.
    void SetFunction(int32_t function);
    int32_t function() const { return function_; }

    int32_t index = 0;
    int32_t rangeOrLine = 0;

private:
    int32_t function_ = 3;
};

class TBMC_LIBADX : public TLibadxInterface {
public:
    TBMC_LIBADX();
    const char* ClassName() const override { return "TBMC_LIBADX"; }
    QString Praefix() const override { return QStringLiteral("LibadX-"); }
    QString BiboName() const override { return QStringLiteral("BMC\rLibadX"); }
    QString Beschriftung() const override { return QStringLiteral("BMC-LIBADX V4"); }

    // The first exchange writes whatever the output pin shows.
    void SimStart() override;
    int showKonfig() override;
    void getKonfigData() override;
    void applyKonfig() override;
    void writeToStream(ValueWriter& writer) const override;
    void readFromStream(ValueReader& reader) override;
    void saveSettings(IniFile& ini, const QString& section) const override;
    void loadSettings(const IniFile& ini, const QString& section) override;

    TBMC_LIBADXPort& port() const;
    QString device;

protected:
    QString deviceName() const override { return device; }

private:
    int functionEdit_ = 3;
    QString indexText_;
    QString rangeText_;
};

namespace libadx {
inline constexpr const char* kClassId = "{85D570E9-3167-46DC-B6DE-116150A92B8D}";
// The function list of the one-pin interface.
const QStringList& FunctionNames();
}  // namespace libadx
