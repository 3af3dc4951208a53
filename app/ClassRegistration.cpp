/*
 * Keeps one fixed table of class names and fills a class registry that is handed in. The table and
 * the registrations are separate: the table holds plain strings and registers nothing, while the
 * registering function never reads it. They meet only in the last function, which walks the table
 * and asks the registry about each name. A new class therefore needs both a registration and an
 * entry here under the same spelling, or it will be missing from that function's result.
 */
#include "app/ClassRegistration.h"

#include "components/analog/AnalogClasses.h"
#include "components/analog/StringPanel.h"
#include "components/digital/DigitalClasses.h"
#include "core/model/GrundBT.h"
#include "core/model/IOBauteil.h"
#include "core/sheet/ClassRegistry.h"
#include "frontpanel/PanelLink.h"
#include "hardware/HardwareClasses.h"
#include "instruments/YtRecorder.h"

// The list is built on the first call and kept until the program ends, so callers may hold the
// reference. C++ makes that first construction happen once even if several threads call at the
// same time. The entries are strings that the compiler can't check against the classes, so a
// misspelt one still builds and simply matches nothing. Position matters, because filtered results
// follow it, and a name entered twice would come out twice.
const QStringList& ProgramClassOrder() {
    // clang-format off
    static const QStringList kOrder = {
        "TBauteil", "TIOBauteil", "TSegment", "TGrundBT",
        "TBT_DDE_Server", "TBT_DDE_Client", "TBT_DDE_Client_Poke", "TBTLed", "TBTDuoLED", "TBTRGB_LED",
        "TBTLampe", "TBTLedBar", "TBTLeuchtbalken", "TBTNumDisplay", "TBTLEDDisplay", "TBTTextDisplay",
        "TBTHexDisplay", "TBT7Segment", "TBTCounter", "TBTZeiger", "TBTTabelle", "TBTGraf", "TBTXY",
        "TBT_Scope", "TBTProjektor", "TBTMediaPlayer", "TBTStiftplotter", "TBTTaster", "TBTSchalter",
        "TBTDPoti", "TBTDSlider", "TBTHexInput", "TBTAuswahlliste", "TBTTastatur", "TBTRaendel",
        "TBTSetliste", "TBTPoti", "TBTSlider", "TBTNumEingabe", "TBTAnalogSchalter", "TBTAnalogSchalter2",
        "TBTAnalogTaster", "TBTAnalogTaster2", "TBTJoyst", "TBTStopUhr", "TBTSchaltUhr", "TBTTagesSchaltuhr",
        "TBTWochenSchaltuhr", "TBTSysTime", "TBTSysDate", "TBTInverter", "TBTAnd", "TBTOr", "TBTNand",
        "TBTNor", "TBTExor", "TBTTaktgeber", "TBTHiTakt", "TBTTaktgeber_ES", "TBTVCO", "TBTMonoFlop",
        "TBTMonoFlopDyn", "TBTOnOffDelay", "TBTPulse", "TBTVerzoegerung", "TBTRSFF", "TBTRSFFZ", "TBTRSFFF",
        "TBTJKFF", "TBTDFFZ", "TBTDFFF", "TBTADC", "TBTDAC", "TBTMasse", "TBTVcc", "TBTPowerOnReset",
        "TBTRandom", "TBTSound", "TBtSendMessage", "TBTStop", "TBTFPActivate", "TBTTestpunkt", "TBTJump",
        "TBTJumpTarget", "TBTRangeCheck", "TBTFest", "TRelaiskarte", "TSerRelais", "TLPTInterface", "TK8056",
        "THT_USB_REL", "TQuancom_USBREL8", "TText", "TLCD", "TTCP", "TPureTCP", "TqvTCP", "TJoystick",
        "TGamePad", "T8255Interface", "TCOM_D", "TBTStrDisplay", "TBTStrPlus", "TBTStrCopy", "TBTStrReplace",
        "TBTStrCompare", "TBTStrChr", "TBTStrASCII", "TBTStrInsert", "TBTStrLength", "TBTStrPos",
        "TBTStrTrim", "TBTStrUpper", "TBTStrIndex", "TBTStrDelete", "TBTStrBuffer", "TBTStrMux", "TBTStrHold",
        "TBTStrEdit", "TBTStrInfo", "TBTStrFormat", "TBTStrParts", "TBT_Str_Fest", "TBT_Str_Value",
        "TBTHotkey_Senden", "TBTHotkey_Empfangen", "TBT_I2C_Master", "TBTVerstaerker", "TBTGain", "TBTOffset",
        "TBTKorrekturtabelle", "TBTTrigger", "TBTRelais", "TBTRelais_2", "TBTSample", "TBTAnalogVgl",
        "TBTMittelwert", "TBTFktGenerator", "TBTRampenGenerator", "TBTLimiter", "TBTAnalogMux",
        "TBTAnalogDemux", "TBTFormel", "TBTAdd", "TBTSub", "TBTMul", "TBTDiv", "TBTIntegrierer",
        "TBTDifferenzierer", "TBTPT1", "TBTPT2", "TBTDT1", "TBT_P_Regler", "TBT_PI_Regler", "TBT_PID_Regler",
        "TBT_PD_Regler", "TBT_2_Punkt_Regler", "TBT_Spiel", "TBT_Totzone", "TBT_Inkretment",
        "TBT_AnalogDelay", "TBTMath", "TBTPolynom", "TBTMesswertRecorder", "TBTSampler", "TDMMInterface",
        "THID_DMM", "TLCR4080", "TAN80", "TIR365RF", "TMakro", "TBT_Analyser", "TBTASCII_Display", "TBTCNT4",
        "TBTCNT8", "TBTCNT16", "TBTCNT4D", "TBTCNTL", "TBTCNTL8", "TBTCNTL16", "TBTCNTLD", "TBTSREG",
        "TBTSREG8", "TBTSREG16", "TBTSREGL", "TBTSREGL8", "TBTSREGL16", "TBTMUX2", "TBTMUX4", "TBTMUX8",
        "TBTMUX16", "TBTDMUX2", "TBTDMUX4", "TBTDMUX8", "TBTDMUX16", "TBTBCDDekoder", "TBTSeg7Decoder",
        "TBTBustreiber", "TBTAdressdekoder", "TBTREG2", "TBTREG4", "TBTREG8", "TBTREG16", "TBTREG2_T",
        "TBTREG4_T", "TBTREG8_T", "TBTREG16_T", "TBTADD2", "TBTADD4", "TBTADD8", "TBTVGL4", "TBTVGL8",
        "TBTRAM", "TBTROM", "TBTPin", "TBTFileRead", "TBTFileWrite", "TCompuLab", "TCompulab_USB", "TSios",
        "TPIO32", "TELVAnalyser", "TELVInterface", "TCSI7001", "TCSI7002", "TIO88", "TUIO88", "TBMCMEMPIO",
        "TBMCUSBPIO", "TWasco", "TRavar_USB_IO24", "TWarrior", "THT_USB_32In32Out", "TPMD1024", "TME1000",
        "TFT_Intelligent", "TFT_IntelligentExtension", "TRoboInterface", "TBTFreqCount", "TBTEmailSenden",
        "TBTDLL", "TBTEXE", "TOPC_DA2_ReadClient", "TOPC_DA2_WriteClient", "TMIDIInterface",
        "TMIDIReceiveInterface", "TMIDIThruInterface", "TBTAudioTrigger", "TwPort", "TrPort", "TrPort16",
        "TwPort16", "TComByteSenden", "TComBytefolgeSenden", "TComZahlSenden", "TComStringSenden",
        "TComStringEmpfangen", "TComByteEmpfangen", "TComZahlEmpfangen", "TComControl", "THygrotecInterface",
        "THT_Feuchte", "THT_Wetter", "THT_Temp16", "TWatchdogRel", "TBMC_PC20", "TBMCMEMADFO", "TBMC_AD25A",
        "TBMC_LIBADX", "TM232", "TADS12", "TADS12_API", "TADA8", "TADA162", "TWettersensor", "TUAD8",
        "TLTC2400", "TELV_SLA1", "TSerai18", "TSerai18_API", "TSerai610", "TSerai610_API", "TSerai812",
        "TSerai812_API", "TSerai812_USB", "TSartoriusInterface", "T8KanalInterface", "T8KanalInterface_API",
        "TP500", "TMotech_LPS305", "TVoltcraft_MXG9810A", "TVoltcraft_Digi35CPU", "TVoltcraft_AD_USB3",
        "TVoltcraft_AD_USB4", "THTronic_USB_Modul", "TLabJack_U12", "TLabJack_UE9",
        "TLabJack_UE9_Timer_Counter", "TLabJack_U3", "TK8000", "TK8055", "THT_USB_8841", "TAD12LC", "TOpto3",
        "TDAC4", "TADGVT", "TPCIAnalogkarte", "TPCIDigitalkarte", "TVModul", "TVModulUSB", "TVModulAD",
        "TVModulADUSB", "TCounter1", "TDAC416", "TxcomUSB", "TMini_Counter", "TMini_DAC", "TMini_IO",
        "TMini_Proto", "TMini_AD", "TOpto4Out", "TOpto4In", "TPMD1008", "TPMD1208LS", "TPMD1208FS",
        "TPMD1408FS", "TPMD1608", "TPMD_Temp", "TME94", "TME95", "TME96", "TME630", "TME1400", "TME8100",
        "TME8254", "TME4600", "TBMCMEMADDA", "TBMC_USB_AD12", "TPhidgets_IFK", "TPhidgets_TEMP",
        "TPhidgets_ACCEL", "TPhidgets_RFID", "TPhidgets_Servo", "TPhidgets_Encoder",
    };
    // clang-format on
    return kOrder;
}

// Adds to the registry the caller owns and returns nothing, so a caller who wants to know what was
// registered has to ask the registry afterwards. The order of the calls here does not shape the
// order that RegisteredClassesInOrder reports.
void registerProgramClasses(ClassRegistry& registry) {
    // The bases can stand in a file like any class; TSegment comes with the sheet's classes.
    registry.Register<TBauteil>(QStringLiteral("TBauteil"));
    // The template argument picks the C++ class and the string picks the name it is known by.
    // Nothing ties the two together, so a wrong pairing would still compile.
    registry.Register<TIOBauteil>(QStringLiteral("TIOBauteil"));
    registry.Register<TGrundBT>(QStringLiteral("TGrundBT"));
    registerCoreClasses(registry);
    // This call and the next two take no registry, so what they set up is not bound to the one
    // passed in. Calling registerProgramClasses for a second registry runs them again.
    registerInstrumentElements();
    registerDigitalElements();
    registerStringElements();
    registerFrontPanelClasses(registry);
    registerDigitalClasses(registry);
    registerAnalogClasses(registry);
    // A name registered here that has no entry in ProgramClassOrder is still in the registry, but
    // RegisteredClassesInOrder will not list it.
    registerHardwareClasses(registry);
    // The component libraries join here as they are built: front panel, digital, analog,
    // instruments, hardware (which also registers the old hardware class names).
}

// Filters the fixed table instead of listing the registry, which gives the same order however the
// classes were registered. If a registry knows just TGrundBT and TBauteil, the result is TBauteil,
// TGrundBT, because the table has them in fourth and first place. A registry that knows none of
// the names gives an empty list.
QStringList RegisteredClassesInOrder(const ClassRegistry& registry) {
    QStringList known;
    // Iterates over the shared list by reference, without copying it, and asks the registry once
    // per entry.
    for (const QString& name : ProgramClassOrder())
        if (registry.Knows(name)) known.append(name);
    return known;
}
