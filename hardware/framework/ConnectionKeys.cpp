/*
 * Answers which settings keys an interface class writes and which connection type a key belongs
 * to. The class lists of the constant table are split on first use into a hash from uppercase
 * class name to keys, and later lookups read that hash; key types come from the header's list
 * instead. Both lookups ignore case, and neither reports an unknown name: a class falls back to
 * "Basisadresse", a key to an empty string.
 */
#include "hardware/framework/ConnectionKeys.h"

#include <QHash>

namespace {

// Adjacent literals join into one string, so each piece of a class list except the last has to end
// in a blank; without it two names would fuse and both classes would fall back to the base key.
struct ClassKeys {
    const char* Keys;  // "|"-separated
    const char* Classes;
};

// Which interface class writes which keys. Classes that are not listed write the base
// interface's "Basisadresse".
constexpr ClassKeys kClassKeys[] = {
    {"COM",
     "TSerialInterface T8KanalInterface_API TADS12_API TAN80 TCSI7002 TComByteEmpfangen TComByteSenden "
     "TComBytefolgeSenden TComControl TComInterface TComStringEmpfangen TComStringSenden TComZahlEmpfangen "
     "TComZahlSenden TCompuLab TDMMInterface TELVInterface TELV_SLA1 TFT_Intelligent "
     "TFT_IntelligentExtension "
     "THT_Feuchte THT_Temp16 THT_Wetter THTronic_USB_Modul THygrotecInterface TIO88 TIR365RF TK8056 "
     "TKolterUSBInterface TLCR4080 TLTC2400 TM232 TMini_Counter TMini_DAC TMini_IO TMini_Proto "
     "TMotech_LPS305 "
     "TOpto4In TOpto4Out TP500 TRavar_USB_IO24 TSartoriusInterface TSerRelais TSerai18_API TSerai610_API "
     "TSerai812_API TSios TVoltcraft_Digi35CPU TVoltcraft_MXG9810A TWettersensor "
     "TCOM_D TVModul TVModulUSB TxcomUSB TMini_AD TVModulAD TVModulADUSB"},
    {"LPT", "TRelaiskarte"},
    {"Device",
     "TCompulab_USB TSerai812_USB TVoltcraft_AD_USB3 TVoltcraft_AD_USB4 TUAD8 THT_USB_REL THT_USB_32In32Out "
     "THT_USB_8841 TME1000 TPMD1008 TPMD1208FS TPMD1208LS TPMD1408FS TPMD1608 TPMD1024 TPMD_Temp "
     "TLabJack_U12 "
     "TRoboInterface TK8055 TQuancom_USBREL8 TWarrior TPhidgets TK8000 TPhidgets_IFK TPhidgets_ACCEL "
     "TPhidgets_TEMP TPhidgets_RFID TPhidgets_Servo TPhidgets_Encoder"},
    {"Device|Prefered_SerialNo", "TUIO88"},
    {"DeviceIndex", "THIDInterface THID_DMM"},
    {"Joystick#", "TJoystick TGamePad"},
    {"MIDIIN", "TMIDIReceiveInterface"},
    {"MIDIOUT", "TMIDIInterface"},
    {"MIDIIN|MIDIOUT", "TMIDIThruInterface"},
    {"ADDRESS", "TBMC_AD25A TBMC_LIBADX TLabJack_UE9 TLabJack_UE9_Timer_Counter TLabJack_U3"},
};

const QHash<QString, QStringList>& KeysByClass() {
    static const QHash<QString, QStringList> table = [] {
        QHash<QString, QStringList> t;
        for (const ClassKeys& row : kClassKeys) {
            const QStringList keys = QString::fromLatin1(row.Keys).split(QLatin1Char('|'));
            // insert replaces an earlier entry, so a class named in two rows would keep the keys
            // of the later one.
            for (const QString& name : QString::fromLatin1(row.Classes).split(QLatin1Char(' ')))
                t.insert(name.toUpper(), keys);
        }
        return t;
    }();
    return table;
}

}  // namespace

QString ConnectionTypeOfKey(const QString& key) {
    // "Device" and "DeviceIndex" both give "ID", so a type cannot be turned back into one key.
    for (const ConnectionKey& k : kConnectionKeys)
        if (key.compare(QLatin1String(k.Key), Qt::CaseInsensitive) == 0) return QString::fromLatin1(k.Type);
    return {};
}

QStringList ConnectionKeysOfClass(const QString& className) {
    return KeysByClass().value(className.toUpper(), {QStringLiteral("Basisadresse")});
}

QString AddressKeyDefault(const QString& className) {
    if (className.compare(QLatin1String("TBMC_AD25A"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("0.0.0.0");
    // This class starts with an empty address, while a class not named here gets "0", whether or
    // not it writes "ADDRESS".
    if (className.compare(QLatin1String("TBMC_LIBADX"), Qt::CaseInsensitive) == 0) return {};
    return QStringLiteral("0");
}
