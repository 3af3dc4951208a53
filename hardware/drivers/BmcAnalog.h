#pragma once
// BMC measurement devices reached through their maker's device controls
// (hardware/drivers/DispatchControl.h): the PC16/PC20 plug-in card (16 analogue inputs with a
// jumper range, 2 analogue outputs, 32 digital lines in four groups with a direction each),
// which exchanges every line and channel in every step; and the meM-ADfo, meM-ADDA and
// USB-AD12 USB modules, which send outputs only on change and ask for a refresh at most every
// 50 ms. Without the control the card's configuration says so before its dialog, the modules'
// instead of it; the interfaces stay idle.
#include <QStringList>
#include <array>
#include <memory>

#include "hardware/framework/IoPorts.h"

class DispatchControl;

class TBMC_PC20 : public TIOInterface {
public:
    TBMC_PC20();
    ~TBMC_PC20() override;
    const char* ClassName() const override { return "TBMC_PC20"; }
    QString Praefix() const override { return QStringLiteral("PC20-"); }
    QString BiboName() const override { return QStringLiteral("BMC\rPC16/PC20"); }
    QString Beschriftung() const override { return QStringLiteral("BMC-PC16/PC20"); }
    bool driverMissing() const override { return !control_; }
    QString driverMissingText() const override;

    // With a card number: the card, its range and the group directions to the control.
    void SimStart() override;
    // Every port takes the control.
    void applyAddress() override;
    int showKonfig() override;
    void getKonfigData() override;
    void applyKonfig() override;
    void writeToStream(ValueWriter& writer) const override;
    void readFromStream(ValueReader& reader) override;

    // The jumper range: 0 "10 V", 1 " 5 V", 2 " 2 V", 3 " 1 V".
    int32_t rangeIndex = 0;

private:
    std::unique_ptr<DispatchControl> control_;
    QStringList ranges_;
    QStringList directions_;
    std::array<int, 4> directionEdit_{};
};

// What differs between the meM modules.
struct MemModuleModel {
    const char* classId;
    const char* name;
    bool relays;  // meM-ADfo: relays and opto inputs; otherwise four digital lines each way
};

class TBMCMemModule : public TIOInterface {
public:
    explicit TBMCMemModule(const MemModuleModel& model);
    ~TBMCMemModule() override;
    bool driverMissing() const override { return !control_; }
    QString driverMissingText() const override;

    void SimStart() override;
    // The refresh when it is due, then every port in order.
    void MachEsJetzt() override;
    int showKonfig() override;
    void getKonfigData() override;
    void applyKonfig() override;
    void readFromStream(ValueReader& reader) override;

private:
    const char* classId_;
    std::unique_ptr<DispatchControl> control_;
    uint32_t lastRefresh_ = 0;
};

class TBMCMEMADFO : public TBMCMemModule {
public:
    TBMCMEMADFO();
    const char* ClassName() const override { return "TBMCMEMADFO"; }
    QString Praefix() const override { return QStringLiteral("meM-ADfo-"); }
    QString BiboName() const override { return QStringLiteral("BMC\rmeM-ADfo"); }
    QString Beschriftung() const override { return QStringLiteral("BMC meM-ADfo"); }
};

class TBMCMEMADDA : public TBMCMemModule {
public:
    TBMCMEMADDA();
    const char* ClassName() const override { return "TBMCMEMADDA"; }
    QString Praefix() const override { return QStringLiteral("meM-ADDA-"); }
    QString BiboName() const override { return QStringLiteral("BMC\rmeM-ADDA"); }
    QString Beschriftung() const override { return QStringLiteral("BMC meM-ADDA"); }
};

class TBMC_USB_AD12 : public TBMCMemModule {
public:
    TBMC_USB_AD12();
    const char* ClassName() const override { return "TBMC_USB_AD12"; }
    QString Praefix() const override { return QStringLiteral("USB-AD12-"); }
    QString BiboName() const override { return QStringLiteral("BMC\rUSB-AD12"); }
    QString Beschriftung() const override { return QStringLiteral("BMC USB-AD12"); }
};

namespace bmcanalog {
inline constexpr const char* kPC20ClassId = "{E827D883-C8F2-11CF-BC1A-0080489D4CB5}";
inline constexpr const char* kMemADfoClassId = "{119E24F6-A019-11D4-83B3-00105A3831C1}";
inline constexpr const char* kMemADDAClassId = "{5653F80C-009B-11D4-831F-00105A3831C1}";
}  // namespace bmcanalog
