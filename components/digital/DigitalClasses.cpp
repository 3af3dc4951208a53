#include "components/digital/DigitalClasses.h"

#include "core/sheet/ClassRegistry.h"

void registerDigitalClasses(ClassRegistry& /*registry*/) {}
