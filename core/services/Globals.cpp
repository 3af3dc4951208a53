/*
 * Defines the program-wide variables with their start values. ResetGlobals repeats these values
 * and also clears the two folders declared in platform/AppPaths.h, so a changed start value has to
 * be changed in both places.
 */
#include "core/services/Globals.h"

#include "platform/Clock.h"

uint8_t LanguageIndex = 0;
QString ProjectFileName;
bool RuntimeMode = false;
bool SimRunning = false;
bool ImportingFlag = false;
bool PaletteLoading = false;
int64_t PerfFrequency = Clock::kPerfFrequency;
int32_t StepsLastSecond = 0;
bool GradientsOn = true;
bool ComponentHintsOn = true;

void ResetGlobals() {
    LanguageIndex = 0;
    AppFolder.clear();
    ProjectFolder.clear();
    ProjectFileName.clear();
    RuntimeMode = false;
    SimRunning = false;
    ImportingFlag = false;
    PaletteLoading = false;
    PerfFrequency = Clock::kPerfFrequency;
    StepsLastSecond = 0;
    GradientsOn = true;
    ComponentHintsOn = true;
}
