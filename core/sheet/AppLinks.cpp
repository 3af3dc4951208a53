#include "core/sheet/AppLinks.h"

#include <hidapi/hidapi.h>

#include "core/model/Bauteil.h"
#include "core/services/Gradient.h"
#include "platform/CloseBySignal.h"
#include "platform/VendorLibraries.h"

void HardwareLink::LoadHidSupport() {
    if (!hidLoaded_) hidLoaded_ = hid_init() == 0;
}

void HardwareLink::UnloadHidSupport() {
    if (hidLoaded_) hid_exit();
    hidLoaded_ = false;
}

void HardwareLink::UnloadVendorLibraries() {
    if (LeftCallsUnderWay()) return;
    // The gradient painter is freed in the middle of the vendor libraries, as it always was.
    ::UnloadVendorLibraries(FreeGradientFill);
}

std::unique_ptr<TBauteil> HardwareLink::CreateHardwareComponent(const QString& /*interfaceClass*/) {
    return nullptr;
}
