#pragma once
// Components that act on other programs of the computer: the run-program component hands a
// file to the desktop when its input falls, the send-message component sends a window message
// to an external audio generator whenever its input changes. Neither reports a failure.
//
// Nothing is ever passed to a shell: a program is started with its parameters split into an
// argument list, documents and folders go to the desktop's default application, and printing
// hands the document to the print spooler as its only argument.
#include <QString>
#include <QStringList>
#include <cstdint>

#include "core/model/Edges.h"
#include "core/model/GrundBT.h"
#include "core/sheet/ActiveContent.h"

// What the run-program component needs of the desktop. The program installs the real one;
// tests record the calls.
class ProgramLauncher {
public:
    virtual ~ProgramLauncher() = default;
    // Starts `program` detached with exactly these arguments.
    virtual void StartDetached(const QString& program, const QStringList& arguments) = 0;
    // Opens a document or folder with the desktop's default application.
    virtual void OpenLocal(const QString& path) = 0;
    // The full path of an executable found on the search path, or empty.
    virtual QString FindExecutable(const QString& name) const = 0;
    // Whether `path` names an executable file (not a folder).
    virtual bool IsExecutable(const QString& path) const = 0;
    virtual bool IsFolder(const QString& path) const = 0;
};

ProgramLauncher& Launcher();
void SetLauncher(ProgramLauncher* launcher);  // not owned; nullptr restores the desktop's

// The desktop's launcher. Output of started programs goes to `outputFile` when one is given
// (the tests read it), else where the program's own output goes.
class DesktopLauncher : public ProgramLauncher {
public:
    explicit DesktopLauncher(QString outputFile = QString()) : outputFile_(std::move(outputFile)) {}
    void StartDetached(const QString& program, const QStringList& arguments) override;
    void OpenLocal(const QString& path) override;
    QString FindExecutable(const QString& name) const override;
    bool IsExecutable(const QString& path) const override;
    bool IsFolder(const QString& path) const override;

private:
    QString outputFile_;
};

// Window states of the run-program component.
enum : uint8_t { kWindowNormal = 0, kWindowMinimised = 1, kWindowMaximised = 2 };

// Hands `file` to the desktop as the verb says: "" or "OPEN" starts an executable with the
// parameters split like a command line (quotes group, nothing else is special) and opens
// documents and folders; "EXPLORE" opens a folder; "PRINT" gives a document to "lp"; any other
// verb, and any window state other than the three, does nothing.
void LaunchFile(ProgramLauncher& launcher, const QString& verb, const QString& file, const QString& parameters,
                int windowState);

class TBTEXE : public TGrundBT, public IActiveContent {
public:
    TBTEXE();
    const char* ClassName() const override { return "TBTEXE"; }
    QString GetDefaultCaption() const override;
    QString GetHint() const override;
    void NameInputs() override;
    void Paint(QPainter& canvas) override;
    void SaveToStream(ValueWriter& writer) const override;
    int ShowProperties() override;
    void SimStart() override;
    // Launches on a falling edge of "|E".
    void Calculate() override;
    // The program (or document) with its parameters as the launch splits them.
    void DescribeActiveContent(ActiveContent& out) const override;

    QString FileName;
    QString Parameters;
    QString Action;
    uint8_t WindowState = kWindowNormal;

protected:
    void LoadFromStream(ValueReader& reader) override;

private:
    EdgeMemory input_;
};

// What the send-message component needs of the window system.
class WindowMessenger {
public:
    virtual ~WindowMessenger() = default;
    // Sends message `message` to the top-level window of class `windowClass`, when there is one.
    virtual void Send(const QString& windowClass, uint32_t message, uint32_t wParam, int32_t lParam) = 0;
};

// The audio generator is a program of another desktop: this system has no window of its class,
// so the default messenger finds none and sends nothing.
WindowMessenger& Messenger();
void SetMessenger(WindowMessenger* messenger);  // not owned; nullptr restores the default

class TBtSendMessage : public TGrundBT, public IActiveContent {
public:
    static constexpr uint32_t kWmUser = 1024;

    TBtSendMessage();
    const char* ClassName() const override { return "TBtSendMessage"; }
    QString GetDefaultCaption() const override;
    QString GetHint() const override;
    void NameInputs() override;
    void Paint(QPainter& canvas) override;
    void SaveToStream(ValueWriter& writer) const override;
    int ShowProperties() override;
    void SimStart() override;
    // Sends the rounded input whenever it changed and lies strictly within ±65535.
    void Calculate() override;
    void DescribeActiveContent(ActiveContent& out) const override;

    // The 54 commands of the generator, "i - label", in the current language.
    static QStringList CommandList();

    uint16_t Command = 33;

protected:
    void LoadFromStream(ValueReader& reader) override;

private:
    Extended previous_ = -30000.0L;
};

class ClassRegistry;
void registerRunProgramClasses(ClassRegistry& registry);
