/*
 * Brings the registration of the digital component library together behind one call.
 * registerDigitalClasses hands the same registry by reference to one function per component
 * family, gates first and the I2C classes last, and the gate and flip-flop ones enter each class
 * under its class-name string. A new family joins this route by an include and a call here.
 */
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
#include "core/sheet/ClassRegistry.h"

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
}
