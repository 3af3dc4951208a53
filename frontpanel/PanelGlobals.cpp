/*
 * Holds the front panel's shared state; DesignChanged does nothing while no hook is set.
 */
#include "frontpanel/PanelGlobals.h"

TColor PanelColor = clBtnFace;
QPoint NextElementPos(32, 32);
int GridStep = 16;
bool ShowGrid = false;
TColor GridColor = 12632256;
bool LoadingFromSettingsList = false;
std::function<void()> DesignChangeHook;

void DesignChanged() {
    if (DesignChangeHook) DesignChangeHook();
}
