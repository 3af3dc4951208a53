#pragma once
// ClassRegistry: creates sheet objects from the class names stored in streams. Each library
// registers its classes in one explicit function called at start-up; the stream reader, the
// palette and the library generator all look classes up here.
#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "core/model/Bauteil.h"

class ClassRegistry {
public:
    using Factory = std::function<std::unique_ptr<TBauteil>()>;

    // Registers `factory` under the exact class name. A name may be registered once: a second
    // registration (in any letter case) is a programming error and throws std::logic_error.
    void Register(const QString& name, Factory factory);

    template <class T>
    void Register(const QString& name) {
        Register(name, [] { return std::unique_ptr<TBauteil>(MakeObject<T>()); });
    }

    // Looks a stored name up regardless of letter case.
    bool Knows(const QString& name) const { return factories_.contains(Key(name)); }
    // A new, completed object of the named class; null for an unknown name.
    std::unique_ptr<TBauteil> Create(const QString& name) const;

private:
    static QString Key(const QString& name) { return name.toUpper(); }

    QHash<QString, Factory> factories_;
};

// The sheet's own object classes: wire segments, text labels, macro blocks and macro pins.
void registerCoreClasses(ClassRegistry& registry);

// Old hardware component class names and the interface class each stands for. Files of earlier
// versions store a hardware component under one of these names; "TBTHardware", the name this
// program writes, stands for a component whose record names its interface class itself.
struct OldHardwareName {
    const char* OldName;
    const char* InterfaceClass;
};
inline const std::vector<OldHardwareName>& OldHardwareNames() {
    static const std::vector<OldHardwareName> kNames = {
        {"TBTRelaiskarte", "TRelaiskarte"},
        {"TBTRelaisSeriell", "TSerRelais"},
        {"TBTHardware", "TIOInterface"},
        {"TBTUSBDMM", "THID_DMM"},
        {"TBTCompuLab", "TCompuLab"},
        {"TBTSIOS", "TSios"},
        {"TBTPIO32", "TPIO32"},
        {"TBTELV_Analyzer", "TELVAnalyser"},
        {"TBTLPT", "TLPTInterface"},
        {"TBTChip8255", "T8255Interface"},
        {"TBTCSI7001", "TCSI7001"},
        {"TBTCSI7002", "TCSI7002"},
        {"TBTELVInterface", "TELVInterface"},
        {"TBTCOMD", "TCOM_D"},
        {"TBTMemPIO", "TBMCMEMPIO"},
        {"TBTAD12", "TAD12LC"},
        {"TBTHygroTec", "THygrotecInterface"},
        {"TBTOpto_3", "TOpto3"},
        {"TBTDAC4", "TDAC4"},
        {"TBTADGVT", "TADGVT"},
        {"TBTPCI_Analog", "TPCIAnalogkarte"},
        {"TBTPCI_Digital", "TPCIDigitalkarte"},
        {"TBTPort_W", "TwPort"},
        {"TBTPort_R", "TrPort"},
        {"TBTPort16_R", "TrPort16"},
        {"TBTPort16_W", "TwPort16"},
        {"TBTSartorius", "TSartoriusInterface"},
        {"TBTConrad8", "T8KanalInterface"},
        {"TBTConrad8_API", "T8KanalInterface_API"},
        {"TBTCOM_SendByte", "TComByteSenden"},
        {"TBTCOM_SendText", "TComBytefolgeSenden"},
        {"TBTCOM_SendValue", "TComZahlSenden"},
        {"TBTCOM_ReceiveByte", "TComByteEmpfangen"},
        {"TBTCOM_ReceiveValue", "TComZahlEmpfangen"},
        {"TBTSERAI18", "TSerai18"},
        {"TBTSERAI18API", "TSerai18_API"},
        {"TBTSERAI610", "TSerai610"},
        {"TBTSERAI610API", "TSerai610_API"},
        {"TBTSERAI812", "TSerai812"},
        {"TBTSERAI812API", "TSerai812_API"},
        {"TBTVModul", "TVModul"},
        {"TBTM232", "TM232"},
        {"TBTADS12", "TADS12"},
        {"TBTADS12_API", "TADS12_API"},
        {"TBTADA8", "TADA8"},
        {"TBTADA16_2", "TADA162"},
        {"TBTCounter1", "TCounter1"},
        {"TBTVModulAD", "TVModulAD"},
        {"TBTDAC416", "TDAC416"},
        {"TBTWetter", "TWettersensor"},
        {"TBTVModulUSB", "TVModulUSB"},
        {"TBTxcomUSB", "TxcomUSB"},
        {"TBTVModulADUSB", "TVModulADUSB"},
        {"TBTP500", "TP500"},
        {"TBTHT_Feuchte", "THT_Feuchte"},
        {"TBTHT_Temp16", "THT_Temp16"},
        {"TBTUSB_Counter", "TMini_Counter"},
        {"TBT_USB_DAC", "TMini_DAC"},
        {"TBT_USB_IO", "TMini_IO"},
        {"TBT_USB_Proto", "TMini_Proto"},
        {"TBT_USB_AD", "TMini_AD"},
        {"TBTJoystick", "TJoystick"},
        {"TBTDMM", "TDMMInterface"},
        {"TBTWatchdogRelaiskarte", "TWatchdogRel"},
        {"TBT_USB_Opto4_In", "TOpto4In"},
        {"TBT_USB_Opto4_Out", "TOpto4Out"},
        {"TBTBMC_PC20", "TBMC_PC20"},
        {"TBTSerai812USB", "TSerai812_USB"},
        {"TBTCompuLabUSB", "TCompulab_USB"},
        {"TBTMotech300", "TMotech_LPS305"},
        {"TBTVoltcraft_MXG9810A", "TVoltcraft_MXG9810A"},
        {"TBTVoltcraft_DIGI_35_CPU", "TVoltcraft_Digi35CPU"},
        {"TBTLabJack_U12", "TLabJack_U12"},
        {"TBTIntelligent", "TFT_Intelligent"},
        {"TBTIntelligentExtension", "TFT_IntelligentExtension"},
    };
    return kNames;
}

// The interface class an old hardware component class name stands for ("TIOInterface" for
// "TBTHardware": no interface yet); empty for any other name. Letter case is ignored.
inline QString HardwareClassOfOldName(const QString& name) {
    for (const OldHardwareName& entry : OldHardwareNames())
        if (name.compare(QLatin1String(entry.OldName), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(entry.InterfaceClass);
    return {};
}

// Registers every old hardware component class name, "TBTHardware" included, so that the
// readers create such a component through `create`(stored name) (the hardware component's
// constructor from an old name). The hardware library calls it once in its registration.
inline void RegisterOldHardwareNames(ClassRegistry& registry,
                                     const std::function<std::unique_ptr<TBauteil>(const QString&)>& create) {
    for (const OldHardwareName& entry : OldHardwareNames()) {
        const QString name = QString::fromLatin1(entry.OldName);
        registry.Register(name, [create, name] { return create(name); });
    }
}
