#pragma once
// Program-wide state. Each value exists once in the process; its owner writes it and every
// part of the program may read it.
#include <QString>
#include <cstdint>

#include "platform/AppPaths.h"  // AppFolder, ProjectFolder

extern uint8_t LanguageIndex;      // 0 German, 1 English, 2 French
extern QString ProjectFileName;    // empty while the project is unnamed
extern bool RuntimeMode;           // running as a stand-alone application
extern bool SimRunning;            // a simulation is running
extern bool ImportingFlag;         // a library part or macro is being read into the sheet
extern bool PaletteLoading;        // the palette is reading a library file
extern int64_t PerfFrequency;      // performance-counter ticks per second
extern int32_t StepsLastSecond;    // steps counted in the last full second
extern bool GradientsOn;           // symbol bodies are drawn with gradients
extern bool ComponentHintsOn;      // hints are shown when the mouse rests on a component

// Sets every value to its state before start-up; for tests.
void ResetGlobals();
