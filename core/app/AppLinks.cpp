/*
 * Starts and ends hidapi; hidLoaded_ pairs each exit with a successful start.
 */
#include "core/app/AppLinks.h"

#include <hidapi/hidapi.h>

void HardwareLink::LoadHidSupport() {
    if (!hidLoaded_) hidLoaded_ = hid_init() == 0;
}

void HardwareLink::UnloadHidSupport() {
    if (hidLoaded_) hid_exit();
    hidLoaded_ = false;
}
