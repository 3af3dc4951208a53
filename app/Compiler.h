#pragma once
// The stand-alone application build: a folder with a copy of the program under the project's
// name, the project as "comp.mod", the settings it needs, the hardware settings, the front
// panel's settings and every data file its components and elements name. Started there, the
// copy runs the project in run-time mode. TCompiler is the dialog that drives it.
#include <QDialog>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "platform/FileIO.h"

class IniFile;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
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
// the name the project gives, and the build's file (relative to the built folder). Or the
// program itself named like another of the build's files or folders: no data file, and that
// file's name.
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
// Where the data files of `source` that are hidden names below its project's folder really
// lead (a ".ssh" folder when the project lies in a home folder): the build copies them only
// when the user agrees (RuntimeBuild::AllowHidden).
QStringList HiddenBuildFiles(const RuntimeBuildSource& source);
// The question that asks about them, naming each.
QString HiddenBuildFilesQuestion(const QStringList& files);

// Runs one build into a folder (existing): the status lines go to `lines`, and `changed` (when
// set) is called after each, in the thread that builds.
//
// A build has three parts, so that its long work (copying data files of up to 2 GiB) can go on
// beside the window: Prepare, in the window's thread, takes from the project what the build
// writes and finds its data files; Run, in any thread, writes the folder; Finish, in the
// window's thread again, tells what was written and the writes that failed. Build does all
// three in turn.
class RuntimeBuild {
public:
    RuntimeBuild(QStringList& lines, std::function<void()> changed = {});
    ~RuntimeBuild();
    RuntimeBuild(const RuntimeBuild&) = delete;
    RuntimeBuild& operator=(const RuntimeBuild&) = delete;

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

    // Window's thread: the project's part of the build (comp.mod, the hardware and front-panel
    // settings) and its data files, each once. False when a data file clashes with one of the
    // build's files: nothing may be written then.
    bool Prepare(const RuntimeBuildSource& source, const QString& executableName);
    // Any thread, after Prepare: writes the folder, as Build tells.
    bool Run(int folder, const QString& path);
    // Window's thread, after Run: "comp.mod" is told to the source, failed writes are reported.
    void Finish();

    // Window's thread, before Run: the hidden data files (HiddenBuildFiles) the user agreed to
    // copy. Any other hidden name below the project's folder is refused.
    void AllowHidden(const QStringList& realPaths) { hiddenAllowed_ = realPaths; }

    // Any thread: the build ends at the next piece of a copy or the next file. The file being
    // copied is not put in place (an older one there stays), nothing after it is written, and
    // Run answers false.
    void Cancel() { cancel_ = true; }
    bool Cancelled() const { return cancel_; }
    // Any thread: the copy under way, its bytes copied so far and its size (0 between copies).
    struct CopyProgress {
        qint64 Copied = 0;
        qint64 Size = 0;
    };
    CopyProgress Progress() const { return {copied_.load(), size_.load()}; }
    // Any thread: the status lines so far.
    QStringList Lines() const;
    // Called in the building thread after each piece of a copy (tests hold a copy half-way).
    std::function<void(qint64 copied)> OnPiece;

    // The program the last Build wrote, as it lay on the disk then.
    FileIdentity Program() const { return program_; }
    // Why the last Build did not copy data files (outside the project's folder, too large, not
    // a regular file, missing, not writable) or stopped at a link: one text each, naming the
    // file, in the language in use.
    const QStringList& Refusals() const { return refusals_; }

    // One data file of the project and where it goes, relative to the built folder.
    struct DataCopy {
        QString Stored;
        QString From;
        QString To;
    };

private:
    // Copies `source` to `relative` below the folder as a new file: a line with its file name
    // in lower case and " ... ", then "OK" or the error mark. A file larger than `limit` is
    // refused; with `judgePlace`, so is one that lies outside the project's folder and the
    // program's "Data" folder, where the system's own resolution of its name leads. Only the
    // copy of the program itself is executable (mode 0755); `written` gets the new file's
    // identity.
    bool Copy(const QString& source, const QString& relative, qint64 limit, bool executable = false,
              FileIdentity* written = nullptr, bool judgePlace = false);
    // Writes `bytes` to `relative` below the folder; a failure is kept for Finish.
    bool Write(const QString& relative, const QByteArray& bytes);
    // The front panel's settings into the side file of "comp.mod", keeping what an earlier
    // build or run left there.
    void WriteSideFile();
    void Add(const QString& line);
    void AppendToLast(const QString& text);
    // The end of a cancelled build: false.
    bool Stop();

    QStringList& lines_;
    mutable std::mutex linesMutex_;
    std::function<void()> changed_;
    FileIdentity program_;
    QStringList refusals_;
    int folder_ = -1;
    QString path_;
    std::atomic<bool> cancel_{false};
    std::atomic<qint64> copied_{0};
    std::atomic<qint64> size_{0};

    // What Prepare took.
    QString executableName_;
    QString executablePath_;
    QString appFolder_;
    QString projectFolder_;
    std::optional<QByteArray> compMod_;
    QByteArray hardware_;
    std::unique_ptr<IniFile> panelSettings_;
    std::vector<DataCopy> copies_;
    QStringList hiddenAllowed_;
    QStringList libraryFiles_;
    std::function<void(const QString& path)> compModWritten_;
    // What Run left to Finish.
    bool compModWrittenNow_ = false;
    std::vector<std::pair<QString, int>> failedWrites_;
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
    // Tests: called in the building thread after each piece of a copy.
    std::function<void(qint64 copied)> OnCopyPiece;

    QLabel* Label5 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* CompilePath = nullptr;
    QLineEdit* FileEdit = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QListWidget* StatusLines = nullptr;
    // The copy under way, shown while a build goes on.
    QProgressBar* CopyProgress = nullptr;
    // "Schliessen"; while a build goes on "Abbrechen", which ends the build.
    QPushButton* CancelBtn = nullptr;
    QPushButton* CompileBtn = nullptr;
    QPushButton* StartBtn = nullptr;

    // While a build goes on, closing the dialog (Esc, the window's close) ends the build and
    // leaves the dialog open; a close by signal closes it as well.
    void reject() override;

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
    // Runs `build` beside the window, which keeps answering; the status lines and the copy's
    // progress are shown as it goes. False when it failed, was cancelled or a close by signal
    // cut it short.
    bool RunBeside(RuntimeBuild& build, const QString& folder);
    void ShowLines(const QStringList& lines);
    // The controls while a build goes on: only "Abbrechen" answers.
    void SetBuilding(RuntimeBuild* build);
    void CloseTarget();
    QString folderName_;
    // The target folder CheckTargetDirectory opened, and its real path.
    int target_ = -1;
    QString targetPath_;
    QStringList lines_;
    RuntimeBuild* building_ = nullptr;
};
