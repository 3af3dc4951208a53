#pragma once
// State shared by the front panel's window, designer and elements.
#include <QPoint>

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
