#pragma once
// What a project does outside its circuit once it runs: programs it starts, window messages it
// sends, libraries it loads, mail it sends, network ports it opens or reaches and files it
// writes. A project is a document, so
// the editor lists these and asks before the first start of a project that holds them.
//
// A component (or a hardware interface) that acts outside the circuit says so by deriving
// from IActiveContent and telling its actions into an ActiveContent; nothing else needs to know
// its class. The sheet's walk collects them, and the list keeps only what needs the user's
// word: every program, window message, library, mail and network link (all of them can carry
// what the circuit reads off the machine or let others reach it), and files written outside the
// project's folder and the program's "Data" folder.
#include <QByteArray>
#include <QString>
#include <QList>
#include <QStringList>
#include <vector>

#include "platform/OpenedName.h"

class TBauteil;
class TPlatine;

enum class ActiveKind {
    RunsProgram,
    SendsWindowMessage,
    LoadsLibrary,
    SendsMail,
    WritesFile,
    ListensOnTcpPort,
    ConnectsTo
};

struct ActiveItem {
    ActiveKind Kind = ActiveKind::RunsProgram;
    // The component: its sheet and its designator, "MAIN.EXE1".
    QString Component;
    // The program, the window class, the library, the mail server ("host:port"), the file, the
    // TCP port a server listens on or the "host:port" a client reaches.
    QString Target;
    // The program's arguments, the message sent, the mail's sender and then its recipients.
    QStringList Details;
    // The files a mail carries.
    QStringList Files;
    // The desktop's verb a program or document is handed over with ("PRINT"); empty for
    // opening it.
    QString Action;
    // A library that is not on the machine: the component will report its driver missing.
    bool NotInstalled = false;
    // A library that is there but that the loader refused when it was loaded before: the
    // loader's reason; the component will report its driver missing.
    QString LoadFailure{};
    // A file written or a user library loaded through a symbolic link: the name as the project
    // gives it, while `Target` is where it really leads. Empty when the name leads to itself.
    QString Link = {};
    // A library whose absence the component does not report (a card is then simply not found
    // and stays idle): with NotInstalled or LoadFailure the question says so instead.
    bool MissingUnreported = false;
    // For the files a mail carries (`Files`, each where it really leads), when one of them is
    // reached through a symbolic link: for each, the name as the project gives it for a link,
    // else empty. Empty when none is a link.
    QStringList FileLinks = {};
    // When the gate refuses one of them (a link out of the project's folder, a hidden file, a
    // FIFO, a device or a folder), so that it is not sent: for each, why (an errno), else 0.
    // Empty when none is refused. A file that is not there yet is no refusal: the run may make it.
    QList<int> FileRefusals = {};

    bool operator==(const ActiveItem&) const = default;
};

// The actions of one or more components, in the order they were told.
class ActiveContent {
public:
    // Starts `program` with `arguments`; `action` is the desktop's verb ("" or "OPEN" opens).
    void RunsProgram(const QString& program, const QStringList& arguments, const QString& action = QString());
    // Sends window messages to the program whose window class is `windowClass`.
    void SendsWindowMessage(const QString& windowClass, const QString& message);
    // Loads and calls the shared library `path`; `installed` false: no such file is on the
    // machine (yet), `path` is the file's name; `failure`: why the loader refused the file
    // when it was loaded before; `reported` false: the component says nothing when the library
    // is missing.
    void LoadsLibrary(const QString& path, bool installed = true, const QString& failure = QString(),
                      bool reported = true);
    // Loads and calls the library the project names as `path`: told where the name really
    // leads, links followed, with the link.
    void LoadsUserLibrary(const QString& path);
    // Sends mail over `server` ("host:port") from `sender` to `recipients`, carrying `attachments`
    // (paths): told where each really leads, with its link, and whether the gate refuses it.
    void SendsMail(const QString& server, const QString& sender, const QStringList& recipients,
                   const QStringList& attachments);
    // Listens on the TCP port `port` of every network of the machine.
    void ListensOnTcpPort(int port);
    // Connects to the TCP port `port` of `host`.
    void ConnectsTo(const QString& host, int port);
    // Creates, empties or appends to the file `path` (absolute, as the component will write it):
    // told where the name really leads, links followed (a dangling one to the file it would
    // create), with the link.
    void WritesFile(const QString& path);

    // Who tells the next actions; the walk sets it.
    void SetComponent(const QString& name) { component_ = name; }
    const std::vector<ActiveItem>& Items() const { return items_; }

private:
    void Add(ActiveKind kind, const QString& target, const QStringList& details = {},
             const QStringList& files = {}, const QString& action = QString());
    // An action on the file `path`, told by where it really leads.
    void AddReached(ActiveKind kind, const QString& path);

    QString component_;
    std::vector<ActiveItem> items_;
};

// A component or interface that acts outside the circuit once the simulation starts.
class IActiveContent {
public:
    // Tells everything the next start will make it do outside the circuit, with the names it
    // will use; nothing when it does nothing of the kind.
    virtual void DescribeActiveContent(ActiveContent& out) const = 0;

protected:
    ~IActiveContent() = default;
};

// Whether a component may write `path` without asking: inside the program's "Data" folder, or
// inside the project's folder (ProjectFolder) but neither in the program folder nor in a
// hidden file or folder (a name beginning with "."), judged where it really leads as the system
// resolves it (OpenedName: links followed, a dangling one by the file it names, ".." after the
// link before it). A project in a home folder must not reach its configuration files, and none
// may reach the program's own settings. Nor may a project write, unasked, a file that code is
// later loaded from: a name a library lookup finds ("*.so", "*.so.*", in any case) or a file
// that may be executed.
bool WritableWithoutAsking(const QString& path);
// The same for a name opened for the write.
bool WritableWithoutAsking(const OpenedName& name);

// The write of a file the project names, held to where the start judged it to lead: a name
// that leads elsewhere once the run is on (a link made or turned since) is written only when
// that place needs no question either. The writes open the name, judge where it leads and
// write through what was opened, so the file judged is the file written.
class JudgedWrite {
public:
    // At the start: `path` is the file the component will write, as told to the question.
    void Judge(const QString& path);
    // Whether the component may write the name now.
    bool Allows(const OpenedName& name) const;
    bool Allows(const QString& path) const;

    // Each returns 0, EACCES when the name now leads where it may not write, or the errno of
    // the write that failed.
    // Appends `bytes` to the file `path`, creating it when it is missing.
    int Append(const QString& path, const QByteArray& bytes) const;
    // Writes `bytes` as the new content of the file `path`.
    int Replace(const QString& path, const QByteArray& bytes) const;
    // Writes a copy of the file `source` (one of the program's own) as the new content of the
    // file `path`, a piece at a time (a recording of any length); a `source` that cannot be
    // read gives its errno.
    int ReplaceWithCopy(const QString& path, const QString& source) const;
    // Removes the file `path` and makes it anew, empty.
    int Recreate(const QString& path) const;

private:
    QString judged_;
};

// Writes `bytes` as the new content of `path`, a file the project names that no question
// covers (a recording exported into the program's "Data" folder): only where
// WritableWithoutAsking finds it leads now. A refusal or a failed write is reported. Returns
// whether the file was written.
bool SaveUnaskedFile(const QString& path, const QByteArray& bytes);

// Whether a dialog may now load the libraries `component` names or start its programs: when it
// names any, the project's question is asked first unless the user confirmed the project
// (ISheetHost::ConfirmProject). True for a component that names nothing of the kind.
bool MayRunWhatItNames(const TBauteil& component);

// Everything the project of `mainSheet` (macros included, in project order) will do outside
// its circuit that needs the user's word before it runs.
std::vector<ActiveItem> ActiveContentToConfirm(const TPlatine& mainSheet);
