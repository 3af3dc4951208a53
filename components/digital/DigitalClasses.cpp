#include "components/digital/DigitalClasses.h"

#include "components/digital/Counters.h"
#include "components/digital/Decoders.h"
#include "components/digital/FlipFlops.h"
#include "components/digital/Gates.h"
#include "components/digital/I2CMaster.h"
#include "components/digital/Jumps.h"
#include "components/digital/Memories.h"
#include "components/digital/Multiplexers.h"
#include "components/digital/Registers.h"
#include "components/digital/RunHelpers.h"
#include "components/digital/ShiftRegisters.h"
#include "components/digital/WordComponents.h"
#include "components/digital/ClockGenerators.h"
#include "components/digital/Pulses.h"
#include "components/digital/TimeSources.h"
#include "components/digital/PanelClocks.h"
#include "core/sheet/ClassRegistry.h"
#include "frontpanel/Clocks.h"
#include "frontpanel/ElementRegistry.h"
#include "frontpanel/SwitchTimers.h"

void registerDigitalClasses(ClassRegistry& registry) {
    registerGateClasses(registry);
    registerFlipFlopClasses(registry);
    registerCounterClasses(registry);
    registerMultiplexerClasses(registry);
    registerWordComponentClasses(registry);
    registerDecoderClasses(registry);
    registerRegisterClasses(registry);
    registerShiftRegisterClasses(registry);
    registerJumpClasses(registry);
    registerRunHelperClasses(registry);
    registerMemoryClasses(registry);
    registerI2CClasses(registry);
    registerClockGeneratorClasses(registry);
    registerPulseClasses(registry);
    registerTimeSourceClasses(registry);
}

void registerDigitalElementClasses(ElementRegistry& registry) {
    registry.Register(ElementKind::Of<TStopUhr>(QStringLiteral("TStopUhr")).OwnedBy<TBTStopUhr>(QStringLiteral("TBTStopUhr")));
    registry.Register(
        ElementKind::Of<TSchaltUhr>(QStringLiteral("TSchaltUhr")).OwnedBy<TBTSchaltUhr>(QStringLiteral("TBTSchaltUhr")));
    registry.Register(ElementKind::Of<TWochenSchaltuhr>(QStringLiteral("TWochenSchaltuhr"))
                          .OwnedBy<TBTWochenSchaltuhr>(QStringLiteral("TBTWochenSchaltuhr")));
    registry.Register(ElementKind::Of<TTagesSchaltuhr>(QStringLiteral("TTagesSchaltuhr"))
                          .OwnedBy<TBTTagesSchaltuhr>(QStringLiteral("TBTTagesSchaltuhr")));
}

void registerDigitalElements() {
    static const bool done = (registerDigitalElementClasses(ElementClasses()), true);
    (void)done;
}
