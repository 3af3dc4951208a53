/*
 * Builds the table from which hardware interfaces are created by class name, and wraps such an
 * interface in a component for the sheet. ProgramInterfaces fills one shared table on its first
 * call and hands out a reference to it. The two functions at the end take a table as a parameter
 * instead of fetching the shared one, so they work with whichever table the caller passes.
 * registerHardwareClasses connects hardware names to the class registry, while
 * CreateHardwareComponent starts from an interface name and returns a component that already owns
 * its interface.
 */
#include "hardware/HardwareClasses.h"

#include "core/sheet/ClassRegistry.h"
#include "hardware/drivers/BmcAnalog.h"
#include "hardware/drivers/BmcPio.h"
#include "hardware/drivers/Chip8255.h"
#include "hardware/drivers/ElvCards.h"
#include "hardware/drivers/ElvUsb.h"
#include "hardware/drivers/HygrosensUsb.h"
#include "hardware/drivers/IoRegisters.h"
#include "hardware/drivers/KernelDriverUsb.h"
#include "hardware/drivers/KolterIsa.h"
#include "hardware/drivers/KolterPci.h"
#include "hardware/drivers/LabJackU12.h"
#include "hardware/drivers/LabJackU3.h"
#include "hardware/drivers/LabJackUD.h"
#include "hardware/drivers/Lcd.h"
#include "hardware/drivers/Libadx.h"
#include "hardware/drivers/Meilhaus8254.h"
#include "hardware/drivers/MeilhausCards.h"
#include "hardware/drivers/ParallelPort.h"
#include "hardware/drivers/Phidgets.h"
#include "hardware/drivers/PmdModules.h"
#include "hardware/drivers/QuancomWarrior.h"
#include "hardware/drivers/RedLabTemp.h"
#include "hardware/drivers/RoboInterface.h"
#include "hardware/drivers/UartAdModules.h"
#include "hardware/drivers/Velleman.h"
#include "hardware/drivers/VoltcraftAdUsb.h"
#include "hardware/drivers/Wasco.h"
#include "hardware/drivers/WatchdogRelay.h"
#include "hardware/framework/BTHardware.h"
#include "hardware/framework/InterfaceRegistry.h"
#include "hardware/links/DdeComponents.h"
#include "hardware/links/MidiInterfaces.h"
#include "hardware/links/OpcClient.h"
#include "hardware/links/PureTcp.h"
#include "hardware/links/TcpLink.h"
#include "hardware/serial/ClockedAdModules.h"
#include "hardware/serial/ComElements.h"
#include "hardware/serial/ComLines.h"
#include "hardware/serial/DMMInterface.h"
#include "hardware/serial/ElvModules.h"
#include "hardware/serial/FtIntelligent.h"
#include "hardware/serial/HidDMM.h"
#include "hardware/serial/HygrosensSensors.h"
#include "hardware/serial/Joystick.h"
#include "hardware/serial/KolterMini.h"
#include "hardware/serial/LabInstruments.h"
#include "hardware/serial/SchoolInterfaces.h"
#include "hardware/serial/SerialAdModules.h"
#include "hardware/serial/SerialRelays.h"
#include "hardware/serial/UsbIo24.h"
#include "hardware/serial/VModul.h"
#include "hardware/serial/VoltcraftInstruments.h"
#include "hardware/serial/WeatherSensor.h"

namespace {
// The interface classes of the drivers join here as they are built.
void registerHardwareInterfaces(InterfaceRegistry& interfaces) {
    // Each call ties a type to a string that repeats its name. The compiler checks the type but
    // not the string: a misspelt string still builds, and the class can then not be found under
    // its real name. A new interface class needs its header among the includes and a line here;
    // without the line a lookup by its name has no entry to find.
    interfaces.Register<TCOM_D>(QStringLiteral("TCOM_D"));
    interfaces.Register<TSerRelais>(QStringLiteral("TSerRelais"));
    interfaces.Register<TJoystick>(QStringLiteral("TJoystick"));
    interfaces.Register<TGamePad>(QStringLiteral("TGamePad"));
    // Spelt with a small l, unlike TCompuLab further down, which has a capital L. They are two
    // separate classes, so keep the spelling of each when searching or editing.
    interfaces.Register<TCompulab_USB>(QStringLiteral("TCompulab_USB"));
    interfaces.Register<TSerai812_USB>(QStringLiteral("TSerai812_USB"));
    interfaces.Register<TPMD1008>(QStringLiteral("TPMD1008"));
    // The suffixes LS and FS belong to the names: TPMD1208LS and TPMD1208FS are different types
    // with an entry each, and a shortened name matches neither.
    interfaces.Register<TPMD1208LS>(QStringLiteral("TPMD1208LS"));
    interfaces.Register<TPMD1208FS>(QStringLiteral("TPMD1208FS"));
    interfaces.Register<TPMD1408FS>(QStringLiteral("TPMD1408FS"));
    interfaces.Register<TPMD1608>(QStringLiteral("TPMD1608"));
    interfaces.Register<TPMD1024>(QStringLiteral("TPMD1024"));
    interfaces.Register<TPMD_Temp>(QStringLiteral("TPMD_Temp"));
    interfaces.Register<TME4600>(QStringLiteral("TME4600"));
    interfaces.Register<TME630>(QStringLiteral("TME630"));
    interfaces.Register<TME94>(QStringLiteral("TME94"));
    interfaces.Register<TME95>(QStringLiteral("TME95"));
    interfaces.Register<TME96>(QStringLiteral("TME96"));
    interfaces.Register<TME1400>(QStringLiteral("TME1400"));
    interfaces.Register<TME8100>(QStringLiteral("TME8100"));
    interfaces.Register<TME1000>(QStringLiteral("TME1000"));
    interfaces.Register<TME8254>(QStringLiteral("TME8254"));
    interfaces.Register<TWasco>(QStringLiteral("TWasco"));
    interfaces.Register<TQuancom_USBREL8>(QStringLiteral("TQuancom_USBREL8"));
    interfaces.Register<TWarrior>(QStringLiteral("TWarrior"));
    interfaces.Register<THT_USB_REL>(QStringLiteral("THT_USB_REL"));
    interfaces.Register<THT_USB_32In32Out>(QStringLiteral("THT_USB_32In32Out"));
    interfaces.Register<THT_USB_8841>(QStringLiteral("THT_USB_8841"));
    interfaces.Register<TRoboInterface>(QStringLiteral("TRoboInterface"));
    interfaces.Register<TTCP>(QStringLiteral("TTCP"));
    interfaces.Register<TPureTCP>(QStringLiteral("TPureTCP"));
    interfaces.Register<TqvTCP>(QStringLiteral("TqvTCP"));
    interfaces.Register<TLPTInterface>(QStringLiteral("TLPTInterface"));
    interfaces.Register<TRelaiskarte>(QStringLiteral("TRelaiskarte"));
    // These four names differ only in one letter, w or r, and in the ending 16. A swapped pair of
    // type and string would compile without a message, so compare both halves of the line after an
    // edit.
    interfaces.Register<TwPort>(QStringLiteral("TwPort"));
    interfaces.Register<TrPort>(QStringLiteral("TrPort"));
    interfaces.Register<TwPort16>(QStringLiteral("TwPort16"));
    interfaces.Register<TrPort16>(QStringLiteral("TrPort16"));
    interfaces.Register<T8255Interface>(QStringLiteral("T8255Interface"));
    interfaces.Register<TWatchdogRel>(QStringLiteral("TWatchdogRel"));
    interfaces.Register<TAD12LC>(QStringLiteral("TAD12LC"));
    interfaces.Register<TOpto3>(QStringLiteral("TOpto3"));
    interfaces.Register<TADGVT>(QStringLiteral("TADGVT"));
    interfaces.Register<TDAC4>(QStringLiteral("TDAC4"));
    interfaces.Register<TDMMInterface>(QStringLiteral("TDMMInterface"));
    interfaces.Register<THygrotecInterface>(QStringLiteral("THygrotecInterface"));
    interfaces.Register<TSartoriusInterface>(QStringLiteral("TSartoriusInterface"));
    interfaces.Register<THID_DMM>(QStringLiteral("THID_DMM"));
    interfaces.Register<TMIDIInterface>(QStringLiteral("TMIDIInterface"));
    interfaces.Register<TMIDIReceiveInterface>(QStringLiteral("TMIDIReceiveInterface"));
    interfaces.Register<TMIDIThruInterface>(QStringLiteral("TMIDIThruInterface"));
    interfaces.Register<TOPC_DA2_ReadClient>(QStringLiteral("TOPC_DA2_ReadClient"));
    interfaces.Register<TOPC_DA2_WriteClient>(QStringLiteral("TOPC_DA2_WriteClient"));
    interfaces.Register<TComByteSenden>(QStringLiteral("TComByteSenden"));
    interfaces.Register<TComBytefolgeSenden>(QStringLiteral("TComBytefolgeSenden"));
    interfaces.Register<TComZahlSenden>(QStringLiteral("TComZahlSenden"));
    interfaces.Register<TComStringSenden>(QStringLiteral("TComStringSenden"));
    interfaces.Register<TComStringEmpfangen>(QStringLiteral("TComStringEmpfangen"));
    interfaces.Register<TComByteEmpfangen>(QStringLiteral("TComByteEmpfangen"));
    interfaces.Register<TComZahlEmpfangen>(QStringLiteral("TComZahlEmpfangen"));
    interfaces.Register<TComControl>(QStringLiteral("TComControl"));
    interfaces.Register<TELVInterface>(QStringLiteral("TELVInterface"));
    interfaces.Register<TCSI7002>(QStringLiteral("TCSI7002"));
    interfaces.Register<TIO88>(QStringLiteral("TIO88"));
    interfaces.Register<TM232>(QStringLiteral("TM232"));
    interfaces.Register<TWettersensor>(QStringLiteral("TWettersensor"));
    interfaces.Register<TELV_SLA1>(QStringLiteral("TELV_SLA1"));
    interfaces.Register<TRavar_USB_IO24>(QStringLiteral("TRavar_USB_IO24"));
    interfaces.Register<TFT_Intelligent>(QStringLiteral("TFT_Intelligent"));
    interfaces.Register<TFT_IntelligentExtension>(QStringLiteral("TFT_IntelligentExtension"));
    interfaces.Register<TK8056>(QStringLiteral("TK8056"));
    interfaces.Register<TK8055>(QStringLiteral("TK8055"));
    interfaces.Register<TK8000>(QStringLiteral("TK8000"));
    interfaces.Register<TUIO88>(QStringLiteral("TUIO88"));
    interfaces.Register<TUAD8>(QStringLiteral("TUAD8"));
    // This class also exists as TSerai18_API, registered near the end of the list. The two are
    // independent entries, and a change to one leaves the other as it is.
    interfaces.Register<TSerai18>(QStringLiteral("TSerai18"));
    interfaces.Register<TSerai610>(QStringLiteral("TSerai610"));
    interfaces.Register<TSerai812>(QStringLiteral("TSerai812"));
    interfaces.Register<T8KanalInterface>(QStringLiteral("T8KanalInterface"));
    interfaces.Register<TADS12>(QStringLiteral("TADS12"));
    interfaces.Register<TELVAnalyser>(QStringLiteral("TELVAnalyser"));
    interfaces.Register<TCSI7001>(QStringLiteral("TCSI7001"));
    interfaces.Register<TPIO32>(QStringLiteral("TPIO32"));
    interfaces.Register<TADA8>(QStringLiteral("TADA8"));
    interfaces.Register<TADA162>(QStringLiteral("TADA162"));
    interfaces.Register<TPCIAnalogkarte>(QStringLiteral("TPCIAnalogkarte"));
    interfaces.Register<TPCIDigitalkarte>(QStringLiteral("TPCIDigitalkarte"));
    interfaces.Register<TCounter1>(QStringLiteral("TCounter1"));
    interfaces.Register<TDAC416>(QStringLiteral("TDAC416"));
    interfaces.Register<TBMCMEMPIO>(QStringLiteral("TBMCMEMPIO"));
    interfaces.Register<TBMCUSBPIO>(QStringLiteral("TBMCUSBPIO"));
    interfaces.Register<TVoltcraft_AD_USB3>(QStringLiteral("TVoltcraft_AD_USB3"));
    interfaces.Register<TVoltcraft_AD_USB4>(QStringLiteral("TVoltcraft_AD_USB4"));
    interfaces.Register<TLabJack_U12>(QStringLiteral("TLabJack_U12"));
    interfaces.Register<TLabJack_UE9>(QStringLiteral("TLabJack_UE9"));
    // Registered apart from TLabJack_UE9 although the name begins the same way, so a component
    // holds one or the other as its interface.
    interfaces.Register<TLabJack_UE9_Timer_Counter>(QStringLiteral("TLabJack_UE9_Timer_Counter"));
    interfaces.Register<TLabJack_U3>(QStringLiteral("TLabJack_U3"));
    interfaces.Register<TPhidgets_IFK>(QStringLiteral("TPhidgets_IFK"));
    interfaces.Register<TPhidgets_ACCEL>(QStringLiteral("TPhidgets_ACCEL"));
    interfaces.Register<TPhidgets_TEMP>(QStringLiteral("TPhidgets_TEMP"));
    interfaces.Register<TPhidgets_RFID>(QStringLiteral("TPhidgets_RFID"));
    interfaces.Register<TPhidgets_Servo>(QStringLiteral("TPhidgets_Servo"));
    interfaces.Register<TPhidgets_Encoder>(QStringLiteral("TPhidgets_Encoder"));
    interfaces.Register<TBMC_PC20>(QStringLiteral("TBMC_PC20"));
    interfaces.Register<TBMCMEMADFO>(QStringLiteral("TBMCMEMADFO"));
    interfaces.Register<TBMCMEMADDA>(QStringLiteral("TBMCMEMADDA"));
    interfaces.Register<TBMC_USB_AD12>(QStringLiteral("TBMC_USB_AD12"));
    interfaces.Register<TBMC_AD25A>(QStringLiteral("TBMC_AD25A"));
    interfaces.Register<TBMC_LIBADX>(QStringLiteral("TBMC_LIBADX"));
    interfaces.Register<TLCD>(QStringLiteral("TLCD"));
    interfaces.Register<TCompuLab>(QStringLiteral("TCompuLab"));
    interfaces.Register<TSios>(QStringLiteral("TSios"));
    interfaces.Register<TLCR4080>(QStringLiteral("TLCR4080"));
    interfaces.Register<TAN80>(QStringLiteral("TAN80"));
    interfaces.Register<TVoltcraft_MXG9810A>(QStringLiteral("TVoltcraft_MXG9810A"));
    interfaces.Register<TIR365RF>(QStringLiteral("TIR365RF"));
    interfaces.Register<TVoltcraft_Digi35CPU>(QStringLiteral("TVoltcraft_Digi35CPU"));
    interfaces.Register<THT_Temp16>(QStringLiteral("THT_Temp16"));
    interfaces.Register<THT_Feuchte>(QStringLiteral("THT_Feuchte"));
    interfaces.Register<THT_Wetter>(QStringLiteral("THT_Wetter"));
    interfaces.Register<TP500>(QStringLiteral("TP500"));
    interfaces.Register<TMotech_LPS305>(QStringLiteral("TMotech_LPS305"));
    interfaces.Register<TLTC2400>(QStringLiteral("TLTC2400"));
    interfaces.Register<THTronic_USB_Modul>(QStringLiteral("THTronic_USB_Modul"));
    // The five entries ending in _API stand beside TSerai18, TSerai610, TSerai812,
    // T8KanalInterface and TADS12 from above. Both forms stay available at the same time; the name
    // that is asked for decides which class is built. TSerai812 has a third form, TSerai812_USB,
    // near the top.
    interfaces.Register<TSerai18_API>(QStringLiteral("TSerai18_API"));
    interfaces.Register<TSerai610_API>(QStringLiteral("TSerai610_API"));
    interfaces.Register<TSerai812_API>(QStringLiteral("TSerai812_API"));
    interfaces.Register<T8KanalInterface_API>(QStringLiteral("T8KanalInterface_API"));
    interfaces.Register<TADS12_API>(QStringLiteral("TADS12_API"));
    // The names in this group are built from the same parts: TVModul, TVModulUSB, TVModulAD and
    // TVModulADUSB are four types, each with its complete name as the key.
    interfaces.Register<TVModul>(QStringLiteral("TVModul"));
    interfaces.Register<TVModulUSB>(QStringLiteral("TVModulUSB"));
    interfaces.Register<TxcomUSB>(QStringLiteral("TxcomUSB"));
    interfaces.Register<TVModulAD>(QStringLiteral("TVModulAD"));
    interfaces.Register<TVModulADUSB>(QStringLiteral("TVModulADUSB"));
    interfaces.Register<TMini_Counter>(QStringLiteral("TMini_Counter"));
    interfaces.Register<TMini_DAC>(QStringLiteral("TMini_DAC"));
    interfaces.Register<TMini_IO>(QStringLiteral("TMini_IO"));
    interfaces.Register<TMini_Proto>(QStringLiteral("TMini_Proto"));
    interfaces.Register<TOpto4Out>(QStringLiteral("TOpto4Out"));
    interfaces.Register<TOpto4In>(QStringLiteral("TOpto4In"));
    interfaces.Register<TMini_AD>(QStringLiteral("TMini_AD"));
}
}  // namespace

// The table is a static local, so it is built on the first call and not at program start, which
// makes it independent of the order in which other global objects are initialised. C++ guarantees
// that this happens once even if several threads call at the same time; later changes through the
// returned reference have no such protection. The reference stays valid until static objects are
// destroyed at program exit.
InterfaceRegistry& ProgramInterfaces() {
    static InterfaceRegistry interfaces = [] {
        InterfaceRegistry r;
        // Filled inside the lambda, so the static is complete before a caller gets to see it.
        // Calls after the first skip the lambda and do not register the classes again.
        registerHardwareInterfaces(r);
        return r;
    }();
    return interfaces;
}

// Adds the DDE classes first, then the hardware names, whose components are produced by the
// factory passed along with them.
void registerHardwareClasses(ClassRegistry& registry, const InterfaceRegistry& interfaces) {
    registerDdeClasses(registry);
    // The factory passes the requested name on unchanged, so CreateFromName decides what to build
    // from it. It captures the interface table by reference and not as a copy: the table must
    // outlive each later call of the factory. The static from ProgramInterfaces does so; a table
    // local to the caller would leave a dangling reference if the factory is kept after it is
    // gone.
    RegisterOldHardwareNames(registry, [&interfaces](const QString& name) -> std::unique_ptr<TBauteil> {
        return TBTHardware::CreateFromName(name, interfaces);
    });
}

// Creates the interface first and the component around it second. With "TJoystick", for example,
// the table supplies a TJoystick, a TBTHardware is built and the joystick becomes its interface.
// The caller owns the result and has to check it for null before use.
std::unique_ptr<TBauteil> CreateHardwareComponent(const QString& interfaceClass,
                                                  const InterfaceRegistry& interfaces) {
    std::unique_ptr<TIOInterface> in = interfaces.Create(interfaceClass);
    // A name that yields no interface ends here, before a component exists, so nothing has to be
    // undone and the caller gets null instead of a component without an interface.
    if (!in) return nullptr;
    // The component is made under the general name "TBTHardware", whatever the interface class is;
    // what sets it apart is the interface it receives next.
    std::unique_ptr<TBTHardware> component =
        TBTHardware::CreateFromName(QStringLiteral("TBTHardware"), interfaces);
    // Moves the ownership into the component, so the pointer in this function is empty afterwards
    // and must not be used again.
    component->SetInterface(std::move(in));
    // Returning converts the pointer to one of the base class TBauteil and passes ownership to the
    // caller.
    return component;
}
