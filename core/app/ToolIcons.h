#pragma once
// The pictures of the main window's toolbar and button column, drawn in code.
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
};
constexpr int kToolIconCount = int(ToolIcon::ComponentHints) + 1;

// The picture at 20 × 20 pixels, with a twice as large one for dense screens.
QIcon MakeToolIcon(ToolIcon icon);
