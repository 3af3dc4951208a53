/*
 * Fills a class registry with the analog component classes, so that one call covers the whole
 * library. Ten classes are registered directly by type and name; the others come from the register
 * functions of their own source files, which receive the same registry. Nothing is kept here: the
 * registry belongs to the caller and is only passed on by reference.
 */
#include "components/analog/AnalogClasses.h"

#include "components/analog/AnalogMux.h"
#include "components/analog/Arithmetic.h"
#include "components/analog/ByteFiles.h"
#include "components/analog/Clocked.h"
#include "components/analog/Controllers.h"
#include "components/analog/Converters.h"
#include "components/analog/CorrectionTable.h"
#include "components/analog/DataRecorders.h"
#include "components/analog/Email.h"
#include "components/analog/Formula.h"
#include "components/analog/Generators.h"
#include "components/analog/Integrator.h"
#include "components/analog/MathFunctions.h"
#include "components/analog/MeanValue.h"
#include "components/analog/NonLinear.h"
#include "components/analog/RunProgram.h"
#include "components/analog/SignalSources.h"
#include "components/analog/Sound.h"
#include "components/analog/Switches.h"
#include "components/analog/TransferElements.h"
#include "components/analog/UserLibrary.h"
#include "core/sheet/ClassRegistry.h"

void registerAnalogClasses(ClassRegistry& registry) {
    registerArithmeticClasses(registry);
    // The template argument picks the C++ type and the string is the name it is registered under;
    // in these lines the two agree letter for letter. A new class in one of these headers needs
    // its own line here, while one in a group with a register function belongs in that function.
    registry.Register<TBTIntegrierer>(QStringLiteral("TBTIntegrierer"));
    registry.Register<TBTDifferenzierer>(QStringLiteral("TBTDifferenzierer"));
    registry.Register<TBTPT1>(QStringLiteral("TBTPT1"));
    registry.Register<TBTPT2>(QStringLiteral("TBTPT2"));
    registry.Register<TBTDT1>(QStringLiteral("TBTDT1"));
    registry.Register<TBT_P_Regler>(QStringLiteral("TBT_P_Regler"));
    registry.Register<TBT_PI_Regler>(QStringLiteral("TBT_PI_Regler"));
    registry.Register<TBT_PD_Regler>(QStringLiteral("TBT_PD_Regler"));
    registry.Register<TBT_PID_Regler>(QStringLiteral("TBT_PID_Regler"));
    registry.Register<TBTMittelwert>(QStringLiteral("TBTMittelwert"));
    registerClockedClasses(registry);
    registerSignalSourceClasses(registry);
    registerCorrectionTableClasses(registry);
    registerNonLinearClasses(registry);
    registerGeneratorClasses(registry);
    registerConverterClasses(registry);
    registerSwitchClasses(registry);
    // Adds two classes, the multiplexer and the demultiplexer, from AnalogMux.cpp.
    registerAnalogMuxClasses(registry);
    registerMathClasses(registry);
    registerEmailClasses(registry);
    registerRunProgramClasses(registry);
    registerUserLibraryClasses(registry);
    registerFormulaClasses(registry);
    registerDataRecorderClasses(registry);
    registerByteFileClasses(registry);
    registerSoundClasses(registry);
}
