#pragma once
// State shared by the front panel's window, designer and elements.
#include <QPoint>
#include <functional>

#include "core/services/Colors.h"

// Colour of the front panel; elements whose frame or background follows the panel use it.
extern TColor PanelColor;
// Position given to the next element created; cascades by 32 pixels from (32, 32).
extern QPoint NextElementPos;
// Designer grid step (1 when snapping is off), grid shown, grid colour.
extern int GridStep;
extern bool ShowGrid;
extern TColor GridColor;
// Set while the settings-list element loads a settings file.
extern bool LoadingFromSettingsList;

// Every command of the designer that edits a design (moving, sizing, adding, deleting, restacking
// elements, their properties, the pages and the panel's settings) calls DesignChanged(), which
// tells DesignChangeHook: the main window keeps the project's edit mark there. Reading a project
// and the run change nothing the user edited and never call it.
extern std::function<void()> DesignChangeHook;
void DesignChanged();
