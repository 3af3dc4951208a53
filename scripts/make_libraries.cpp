// Writes the palette's category libraries: one ".bib" file per category file name, holding one
// default object of each class of that category the program has built, so the palette shows
// every built class and nothing that cannot be created.
//
// make_libraries <output folder>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <cstdio>

#include "core/app/ClassRegistration.h"
#include "core/app/Palette.h"
#include "core/model/IOBauteil.h"
#include "core/sheet/ClassRegistry.h"

namespace {

// Category library file → its classes in palette order. Hardware libraries stay empty until the
// hardware components exist.
// clang-format off
const QHash<QString, QStringList>& CategoryClasses() {
    static const QHash<QString, QStringList> kClasses = {
        {"bedien_d.bib", {"TBTTaster", "TBTSchalter", "TBTDPoti", "TBTDSlider", "TBTHexInput", "TBTAuswahlliste",
                          "TBTTastatur", "TBTRaendel", "TBTSetliste"}},
        {"bedien_a.bib", {"TBTPoti", "TBTSlider", "TBTNumEingabe", "TBTAnalogSchalter", "TBTAnalogSchalter2",
                          "TBTAnalogTaster", "TBTAnalogTaster2", "TBTJoyst"}},
        {"gatter.bib", {"TBTInverter", "TBTAnd", "TBTOr", "TBTNand", "TBTNor", "TBTExor"}},
        {"flipflop.bib", {"TBTRSFF", "TBTRSFFZ", "TBTRSFFF", "TBTJKFF", "TBTDFFZ", "TBTDFFF"}},
        {"zaehler.bib", {"TBTCNT4", "TBTCNT8", "TBTCNT16", "TBTCNT4D", "TBTCNTL", "TBTCNTL8", "TBTCNTL16",
                         "TBTCNTLD", "TBTFreqCount"}},
        {"register.bib", {"TBTREG2", "TBTREG4", "TBTREG8", "TBTREG16", "TBTREG2_T", "TBTREG4_T", "TBTREG8_T",
                          "TBTREG16_T"}},
        {"schieber.bib", {"TBTSREG", "TBTSREG8", "TBTSREG16", "TBTSREGL", "TBTSREGL8", "TBTSREGL16"}},
        {"mux.bib", {"TBTMUX2", "TBTMUX4", "TBTMUX8", "TBTMUX16", "TBTDMUX2", "TBTDMUX4", "TBTDMUX8", "TBTDMUX16",
                     "TBTBustreiber"}},
        {"arithm.bib", {"TBTADD2", "TBTADD4", "TBTADD8", "TBTVGL4", "TBTVGL8"}},
        {"ramrom.bib", {"TBTRAM", "TBTROM"}},
        {"timer.bib", {"TBTTaktgeber", "TBTHiTakt", "TBTTaktgeber_ES", "TBTMonoFlop", "TBTMonoFlopDyn",
                       "TBTOnOffDelay", "TBTPulse", "TBTVerzoegerung", "TBTPowerOnReset"}},
        {"diverses.bib", {"TBTPin", "TBTRandom", "TBTSound", "TBtSendMessage", "TBTStop", "TBTFPActivate",
                          "TBTJump", "TBTJumpTarget", "TBTEmailSenden", "TBTDLL", "TBTEXE", "TBTAudioTrigger"}},
        {"hardware.bib", {"TBT_I2C_Master"}},
        {"Math.bib", {"TBTFormel", "TBTAdd", "TBTSub", "TBTMul", "TBTDiv", "TBTIntegrierer", "TBTDifferenzierer",
                      "TBTMath", "TBTPolynom", "TBTMittelwert", "TBT_Inkretment"}},
        {"wandler.bib", {"TBTADC", "TBTDAC"}},
        {"analog.bib", {"TBTKorrekturtabelle", "TBTSample", "TBTLimiter", "TBT_Spiel", "TBT_Totzone",
                        "TBT_AnalogDelay", "TBTPT1", "TBTPT2", "TBTDT1", "TBTTrigger", "TBTRelais", "TBTRelais_2"}},
        {"anzeigen.bib", {"TBTLed", "TBTDuoLED", "TBTRGB_LED", "TBTLampe", "TBTLedBar", "TBTLeuchtbalken",
                          "TBTNumDisplay", "TBTLEDDisplay", "TBTTextDisplay", "TBTHexDisplay", "TBT7Segment",
                          "TBTCounter", "TBTZeiger", "TBTTabelle", "TBTProjektor", "TBTMediaPlayer",
                          "TBTASCII_Display"}},
        {"uhren.bib", {"TBTStopUhr", "TBTSchaltUhr", "TBTTagesSchaltuhr", "TBTWochenSchaltuhr", "TBTSysTime",
                       "TBTSysDate"}},
        {"dekoder.bib", {"TBTBCDDekoder", "TBTSeg7Decoder", "TBTAdressdekoder"}},
        {"Regler.bib", {"TBT_P_Regler", "TBT_PI_Regler", "TBT_PID_Regler", "TBT_PD_Regler",
                        "TBT_2_Punkt_Regler"}},
        {"Strings.bib", {"TBTStrDisplay", "TBTStrPlus", "TBTStrCopy", "TBTStrReplace", "TBTStrCompare",
                         "TBTStrChr", "TBTStrASCII", "TBTStrInsert", "TBTStrLength", "TBTStrPos", "TBTStrTrim",
                         "TBTStrUpper", "TBTStrIndex", "TBTStrDelete", "TBTStrBuffer", "TBTStrMux", "TBTStrHold",
                         "TBTStrEdit", "TBTStrInfo", "TBTStrFormat", "TBTStrParts", "TBT_Str_Fest",
                         "TBT_Str_Value"}},
        {"Schreiber.bib", {"TBTGraf", "TBTXY", "TBT_Scope", "TBTStiftplotter", "TBTMesswertRecorder",
                           "TBTSampler", "TBT_Analyser"}},
        {"Files.bib", {"TBTFileRead", "TBTFileWrite"}},
        {"DDE.bib", {"TBT_DDE_Server", "TBT_DDE_Client", "TBT_DDE_Client_Poke"}},
        {"Hotkeys.bib", {"TBTHotkey_Senden", "TBTHotkey_Empfangen"}},
        {"Vergleicher.bib", {"TBTAnalogVgl", "TBTRangeCheck"}},
        {"Verstaerker.bib", {"TBTVerstaerker", "TBTGain", "TBTOffset"}},
        {"AMUX.bib", {"TBTAnalogMux", "TBTAnalogDemux"}},
        {"Quellen.bib", {"TBTFest", "TBTFktGenerator", "TBTRampenGenerator", "TBTVCO"}},
        {"Masse.bib", {"TBTMasse", "TBTVcc", "TBTTestpunkt"}},
    };
    return kClasses;
}
// clang-format on

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_libraries <output folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "make_libraries: cannot create %s\n", argv[1]);
        return 1;
    }
    ClassRegistry registry;
    registerProgramClasses(registry);

    QSet<QString> written;
    QSet<QString> placed;
    for (const PaletteCategory& category : PaletteCategories()) {
        if (written.contains(category.FileName)) continue;
        written.insert(category.FileName);
        const QStringList classes = CategoryClasses().value(category.FileName);
        for (const QString& name : classes) placed.insert(name);
        QFile file(QDir(folder).filePath(category.FileName));
        const QByteArray bytes = GenerateLibraryBytes(classes, registry);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "make_libraries: cannot write %s\n", qPrintable(file.fileName()));
            return 1;
        }
    }
    // A built component class in no category could never be placed from the palette.
    for (const QString& name : RegisteredClassesInOrder(registry)) {
        if (placed.contains(name)) continue;
        const auto object = registry.Create(name);
        if (object && object->ClassName() == name && dynamic_cast<const TIOBauteil*>(object.get()) &&
            name != QLatin1String("TIOBauteil") && name != QLatin1String("TGrundBT") &&
            name != QLatin1String("TMakro"))
            std::fprintf(stderr, "make_libraries: %s is in no category\n", qPrintable(name));
    }
    return 0;
}
