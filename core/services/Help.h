#pragma once
// The help call: opens the program's help file at a context number.
#include <QString>

// Shows a help file; the desktop's viewer by default, a recording fake in tests.
class HelpViewer {
public:
    virtual ~HelpViewer() = default;
    virtual void Show(const QString& path, int context) = 0;
};

// Replaces the viewer (not owned); nullptr brings back the desktop's viewer.
void SetHelpViewer(HelpViewer* viewer);

// Opens "Zenvarit40.CHM" of AppFolder at `context`; nothing happens when the file is missing.
// The desktop's viewer opens the file as a whole: it takes no context number.
void ShowHelpTopic(int context);
// Whether the help file is in the program folder: without it the help commands do nothing.
bool HelpFileExists();
