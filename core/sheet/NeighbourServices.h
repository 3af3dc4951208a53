#pragma once
// What the sheet asks of the parts of the program that live beside the circuit model: the
// front panel (elements and nested designs), the instruments with windows of their own, the
// DDE server components and the hardware interfaces. The circuit model cannot see those
// classes, so it reaches them through these small interfaces and hooks; a part that is not
// linked leaves them empty and the sheet does without.
#include <QString>
#include <QStringList>
#include <cstdint>

class TFP_Element;
class TDesign;

// The front panel's side of naming and selecting. Each hook may be null.
struct FrontPanelHooks {
    // A component's element takes the name the sheet gives it (designator prefix and number).
    void (*NameElement)(TFP_Element* element, const QString& name) = nullptr;
    // A component's element follows the component's selection in its design.
    void (*SelectElement)(TFP_Element* element, bool selected) = nullptr;
    // A macro block's nested design takes its name, and follows the block's selection.
    void (*NameDesign)(TDesign* design, const QString& name) = nullptr;
    void (*SelectDesign)(TDesign* design, bool selected) = nullptr;
};
// Installed by the front panel when it joins the program.
extern FrontPanelHooks FrontPanel;

// A component with a window of its own whose caption shows its designator number (the logic
// analyser): the sheet refreshes the caption whenever it renumbers the component.
class INumberedWindowOwner {
public:
    virtual void UpdateWindowCaption() = 0;

protected:
    ~INumberedWindowOwner() = default;
};

// A DDE server component: it publishes one item per input under a name built from the sheet
// name, its designator and the input index.
class IDdeServerComponent {
public:
    // Takes the name of the sheet that holds it and drops the items it had.
    virtual void SetDdeSheetName(const QString& sheetName) = 0;
    // Creates its items under the sheet name it was given.
    virtual void CreateDdeItems() = 0;

protected:
    ~IDdeServerComponent() = default;
};

// The name of a DDE server's item for input `input`: "MAIN_MCR1_DDES1_S0".
QString DdeItemName(const QString& sheetName, const QString& prefix, int32_t number, int input);

// A DDE client component: at simulation start the sheet has every client of its tree link to
// the conversation it shares with the clients of the same service and topic.
class IDdeClientComponent {
public:
    virtual void ShareDdeConversation() = 0;

protected:
    ~IDdeClientComponent() = default;
};

// Frees the conversations the DDE clients shared, after every stop; installed by the DDE
// layer once a client exists, null before.
extern void (*FreeSharedDdeConversations)();

// A component that holds a hardware interface. Before another component's record is read
// into it (copying properties), it frees the interface it has, so the record's interface
// replaces it instead of leaking beside it.
class IHardwareInterfaceOwner {
public:
    virtual void FreeInterface() = 0;
    // The class name of the interface it holds; empty while it holds none. The palette's
    // search finds the component under it.
    virtual QString InterfaceClassName() const = 0;

protected:
    ~IHardwareInterfaceOwner() = default;
};

// A component that works with files of its own (a sound, a user library, a file it reads, a
// sample file, a recording to import, a memory image): the stand-alone application build
// copies them beside the program.
class IBundledFiles {
public:
    // The names as the component keeps them; empty when it uses none now (a flag is off).
    virtual QStringList BundledFiles() const = 0;

protected:
    ~IBundledFiles() = default;
};

// A component that reads files the project names which the build does not copy (the e-mail
// component's attachments). Each is opened through the gate (platform/FileIO.h) like the
// files above.
class IReadsNamedFiles {
public:
    // The names as paths; empty when it names none now.
    virtual QStringList NamedFilesRead() const = 0;

protected:
    ~IReadsNamedFiles() = default;
};
