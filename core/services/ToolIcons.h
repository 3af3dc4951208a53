#pragma once
// The pictures of the toolbars and button columns of the main window and the front panel,
// drawn in code.
#include <QIcon>

enum class ToolIcon {
    // toolbar, in its order
    New,
    Open,
    Save,
    Print,
    Cut,
    Copy,
    Paste,
    Duplicate,
    Delete,
    Text,
    Grid,
    PartsList,
    ZoomPlus,
    ZoomMinus,
    ZoomAll,
    ZoomObjects,
    ZoomMarked,
    Compile,
    Configure,
    ConfigureHardware,
    FrontPanel,
    // button column
    Select,
    Wire,
    Zoom,
    Start,
    Stop,
    LineStates,
    ComponentStates,
    ComponentHints,
    // front-panel toolbar
    Help,
};
constexpr int kToolIconCount = int(ToolIcon::Help) + 1;

// The picture at `side` × `side` pixels (20 by default), with a twice as large one for dense
// screens.
QIcon MakeToolIcon(ToolIcon icon, int side = 20);
