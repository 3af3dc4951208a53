#pragma once
// The stand-alone application build: a folder with a copy of the program under the project's
// name, the project as "comp.mod", the settings it needs, the hardware settings, the front
// panel's settings and every data file its components and elements name. Started there, the
// copy runs the project in run-time mode. TCompiler is the dialog that drives it.
#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "platform/FileIO.h"

class IniFile;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

// The folder and executable name proposed for a project file (empty: an unnamed project):
// "compilation_" + the lower-cased base name inside the project folder (the program folder
// when none is set), and the lower-cased base name or "compilation". Only the new folder's
// name is lower-cased: the folders above it keep their spelling on a case-sensitive disk.
struct CompileTarget {
    QString Path;  // ends in "/"
    QString FileName;
};
CompileTarget SuggestCompileTarget(const QString& projectFile, const QString& projectFolder,
                                   const QString& appFolder);
// "compilation_" + the lower-cased base name of `projectFile`.
QString CompileFolderName(const QString& projectFile);

// What a build takes from the program.
struct RuntimeBuildSource {
    QString ExecutablePath;  // the running program
    QString AppFolder;       // its folder, ending in "/"
    // The folder the project lies in: a data file reached through a link that leads out of it
    // is not copied (empty: none is).
    QString ProjectFolder;
    // The project as "comp.mod" stores it (filler prefix); the build writes it.
    std::function<QByteArray()> CompModBytes;
    // Told the path of "comp.mod" once it is written.
    std::function<void(const QString& path)> CompModWritten;
    // Writes the hardware settings of the project into the INI given.
    std::function<void(IniFile& ini)> WriteHardwareSettings;
    // The data files the components and front-panel elements name, as stored.
    QStringList DataFiles;
    // The front panel's help and icon files, as stored; copied only when they exist.
    QStringList WindowFiles;
    // The vendor libraries the hardware interfaces load from the program folder (file names
    // there): the built program loads them from its own folder.
    QStringList LibraryFiles;
    // "Letzte Einstellung merken" of the front panel, and writing its settings with the panel
    // in run mode into the side file given.
    bool AutoSave = false;
    std::function<void(IniFile& sideFile)> WriteDefaultSettings;
};

// A data file of the project that would take the place of a file the build writes itself
// (the program, "comp.mod", the language file, the settings, the side file, a vendor library):
// the name the project gives, and the build's file (relative to the built folder).
struct BuildNameClash {
    QString DataFile;
    QString OwnFile;
};
// The first such clash of a build of `source` with the executable `executableName`. Names are
// compared without regard to case, as the built program finds its files.
std::optional<BuildNameClash> FindBuildNameClash(const RuntimeBuildSource& source,
                                                 const QString& executableName);
// The message for a clash, naming both files (the build's in `folder`), in the language in use.
QString BuildNameClashText(const BuildNameClash& clash, const QString& folder);

// The largest data file a build copies: files are copied in pieces, and one larger than this
// is refused and named.
inline constexpr qint64 kMaxBuildDataFileBytes = qint64(2) << 30;

// The first link standing in the folder open as `folder` where a build of `source` would pass
// it on the way to a data file in a subfolder (where it stands, a real path); empty when none
// does. A link at the build's own folders "Settings" and "Data" does not count: it is replaced.
QString FindLinkInBuild(const RuntimeBuildSource& source, int folder);
// The message for such a link, or (`isTarget`) for a target folder that is a link itself,
// naming the link and where it leads, in the language in use.
QString LinkInBuildText(const QString& link, bool isTarget = false);

// Runs one build into a folder (existing): the status lines go to `lines`, and `changed` (when
// set) is called after each, so that a dialog can show them.
class RuntimeBuild {
public:
    RuntimeBuild(QStringList& lines, std::function<void()> changed = {});
    // The executable is `executableName` (no extension) in the folder open as `folder`, whose
    // real path is `path` (ending in "/"). Every file and folder is made from that descriptor,
    // never through a link. True when the build's own files (the program, "comp.mod", the
    // hardware settings) were written; a data file that could not be copied has its error line
    // and does not count. Nothing is written when a data file clashes with one of the build's
    // files (see FindBuildNameClash) or a link stands on the way to one (FindLinkInBuild).
    bool Build(const RuntimeBuildSource& source, int folder, const QString& path,
               const QString& executableName);
    // The same into the folder `path`, found as the system resolves the folders above it; a
    // link at its own name is not followed (false, nothing written).
    bool Build(const RuntimeBuildSource& source, const QString& path, const QString& executableName);
    // The program the last Build wrote, as it lay on the disk then.
    FileIdentity Program() const { return program_; }
    // Why the last Build refused data files (too large, reached through a link out of the
    // project's folder) or stopped at a link: one text each, in the language in use.
    const QStringList& Refusals() const { return refusals_; }

private:
    // Copies `source` to `relative` below the folder as a new file: a line with its file name
    // in lower case and " ... ", then "OK" or the error mark. A file larger than `limit` is
    // refused; with `judgeLinks`, so is one reached through a link out of the project's folder
    // `projectFolder`. Only the copy of the program itself is executable (mode 0755);
    // `written` gets the new file's identity.
    bool Copy(const QString& source, const QString& relative, qint64 limit, bool executable = false,
              FileIdentity* written = nullptr, const QString* projectFolder = nullptr);
    // Writes `bytes` to `relative` below the folder; a failure is reported.
    bool Write(const QString& relative, const QByteArray& bytes);
    void Add(const QString& line);
    void AppendToLast(const QString& text);
    QStringList& lines_;
    std::function<void()> changed_;
    FileIdentity program_;
    QStringList refusals_;
    int folder_ = -1;
    QString path_;
};

class TCompiler : public QDialog {
    Q_OBJECT
public:
    explicit TCompiler(QWidget* parent = nullptr);
    ~TCompiler() override;

    // Proposes the target for the current project and empties the status list.
    void Prepare(const QString& projectFile, const QString& projectFolder, const QString& appFolder);
    // The buttons: build, and build then start the built program from its folder.
    void CompileProject();
    void CompileAndStart();
    void SpeedButton1Click();
    // The folder is there (after the overwrite question, which names where it really leads)
    // or was made, and is held open for the build; false otherwise. A link at the folder's own
    // name is not followed: false, with a message naming it.
    bool CheckTargetDirectory(const QString& folder);
    QStringList StatusTexts() const;

    // Filled by the caller before each build.
    std::function<RuntimeBuildSource()> Source;
    // Replaced in tests: the overwrite question (true for Yes), the error box, the folder
    // dialog and the start of the built program.
    std::function<bool(const QString& text)> AskOverwrite;
    std::function<void(const QString& text, const QString& caption)> ShowError;
    std::function<QString(const QString& start)> ChooseFolder;
    std::function<bool(const QString& program, const QString& folder)> StartProgram;
    // Before either button builds: the built application runs the project without a question,
    // so an unconfirmed project is asked about first; false leaves it unbuilt and unstarted.
    // Without it nothing is asked.
    std::function<bool()> ConfirmBuild;
    // Set around a build: the main window's status label and cursor.
    std::function<void(bool busy)> OnBusy;

    QLabel* Label5 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* CompilePath = nullptr;
    QLineEdit* FileEdit = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QListWidget* StatusLines = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* CompileBtn = nullptr;
    QPushButton* StartBtn = nullptr;

protected:
    bool event(QEvent* e) override;

private:
    // Builds; the executable's path and identity when the build wrote its own files, nothing
    // when it was refused, stopped by a clash or failed.
    struct Built {
        QString Program;
        QString Folder;
        FileIdentity Identity;
    };
    std::optional<Built> Compile();
    void CloseTarget();
    QString folderName_;
    // The target folder CheckTargetDirectory opened, and its real path.
    int target_ = -1;
    QString targetPath_;
    QStringList lines_;
};
