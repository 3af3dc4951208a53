#include "app/Compiler.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWhatsThis>
#include <algorithm>
#include <cerrno>
#include <thread>

#include "app/EditorSettings.h"
#include "app/ProjectFiles.h"
#include "core/services/Files.h"
#include "core/services/Globals.h"
#include "core/services/Help.h"
#include "core/services/Language.h"
#include "core/services/ToolIcons.h"
#include "core/widgets/PlainText.h"
#include "platform/AppPaths.h"
#include "platform/CloseBySignal.h"
#include "platform/FileIO.h"
#include "platform/IniFile.h"
#include "platform/OpenedName.h"

namespace {

constexpr int kHelpContext = 45000;

QString ErrorMark() {
    return tr3("*** FEHLER ***", "*** ERROR ***", "*** ERREUR ***");
}

// Where a data file goes in the built folder, relative to it: where the built program finds
// it under the name its project carries. The built program's project folder is its own
// folder, so a relative name ("Data\Summe.so") keeps its folders. A file from the program's
// "Data" folder goes into the built program's "Data" folder, which its lookup asks first.
// Anything else (a name from another machine, a folder outside, a name climbing out with
// "..") lies in the folder itself under its file part, where the lookup asks next.
QString PlaceInBuild(const QString& stored, const QString& appFolder) {
    const QString name = QString(stored).replace(u'\\', u'/');
    const QStringList parts = name.split(u'/');
    const bool relative =
        parts.size() > 1 && std::none_of(parts.begin(), parts.end(), [](const QString& part) {
            return part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..") ||
                   part.contains(u':');
        });
    if (relative) return name;
    const QString file = FilePart(stored);
    const QString data = QDir::cleanPath(ResolvePath(appFolder, QStringLiteral("Data")));
    if (name.startsWith(u'/') && QDir::cleanPath(QFileInfo(name).path()) == data)
        return QStringLiteral("Data/") + file;
    return file;
}

// The settings files the build copies from the program folder, under the spelling the program
// finds them by.
constexpr char kLanguageFile[] = "SPRACHE.INI";
constexpr const char* kSettingsFiles[] = {kLanguageFile, "Settings\\Colors.dat", "Settings\\SPEED.INI"};

using DataCopy = RuntimeBuild::DataCopy;

// The component and element files, each where the built program finds it; then the front
// panel's help and icon files that exist, under their file parts. A file named more than once
// (by several components, or in other spellings of the same place) is copied once.
std::vector<DataCopy> DataCopies(const RuntimeBuildSource& source) {
    std::vector<DataCopy> copies;
    QSet<QString> taken;
    const auto add = [&](const QString& stored, const QString& from, const QString& to) {
        const QString key = RealPath(from) + u'\n' + to.toCaseFolded();
        if (taken.contains(key)) return;
        taken.insert(key);
        copies.push_back({stored, from, to});
    };
    // A name stored on another machine is looked for where the program finds data files.
    for (const QString& stored : source.DataFiles) {
        const QString from = QFileInfo(stored).isFile() || stored.isEmpty() ? stored : FindDataFile(stored);
        add(stored, from, PlaceInBuild(stored, source.AppFolder));
    }
    for (const QString& stored : source.WindowFiles) {
        const QString from = QFileInfo(stored).isFile() ? stored : FindDataFile(stored);
        if (!stored.isEmpty() && QFileInfo(from).isFile()) add(stored, from, FilePart(stored));
    }
    return copies;
}

// Whether `real`, where the system's resolution of a data file's name leads, lies in one of
// the project's own places: its folder and the program's "Data" folder, where the program
// looks for data files first (empty: not a place).
bool InOwnPlace(const QString& real, const QString& projectFolder, const QString& appFolder) {
    const QString data = appFolder.isEmpty() ? QString() : appFolder + QStringLiteral("Data");
    for (const QString& folder : {projectFolder, data}) {
        if (folder.isEmpty()) continue;
        const OpenedName place(folder);
        if (!place.Error() && S_ISDIR(place.Mode()) && real.startsWith(WithTrailingSeparator(place.Path())))
            return true;
    }
    return false;
}

// Whether only a link makes the data file `name` lead to `real`: the name made absolute and
// clean would be another place.
bool ReachedThroughLink(const QString& name, const QString& real) {
    return real != QDir::cleanPath(QFileInfo(name).absoluteFilePath());
}

QString LinkOutText(const QString& name, const QString& real) {
    return tr3("Die Datei \"%1\" führt über einen Link aus dem Projektordner hinaus zu \"%2\" und wird nicht "
               "kopiert.",
               "The file \"%1\" leads through a link out of the project's folder to \"%2\" and is not "
               "copied.",
               "Le fichier \"%1\" mène par un lien hors du dossier du projet vers \"%2\" et n´est pas copié.")
        .arg(name, real);
}

QString OutsideText(const QString& name, const QString& real) {
    return tr3("Die Datei \"%1\" liegt außerhalb des Projektordners, in \"%2\", und wird nicht kopiert: der "
               "Compiler nimmt nur Dateien aus dem Projektordner und dem Ordner Data des Programms mit.",
               "The file \"%1\" lies outside the project's folder, at \"%2\", and is not copied: the "
               "compiler "
               "takes only files from the project's folder and the program's Data folder.",
               "Le fichier \"%1\" se trouve hors du dossier du projet, à \"%2\", et n´est pas copié : le "
               "compilateur ne prend que des fichiers du dossier du projet et du dossier Data du programme.")
        .arg(name, real);
}

QString NotCopiedText(const QString& name, int error) {
    return tr3("Die Datei \"%1\" wurde nicht kopiert: %2", "The file \"%1\" was not copied: %2",
               "Le fichier \"%1\" n´a pas été copié : %2")
        .arg(name, FileErrorText(error));
}

QString CancelMark() {
    return tr3("*** ABGEBROCHEN ***", "*** CANCELLED ***", "*** ANNULE ***");
}

QString TooLargeText(const QString& name, qint64 size) {
    const auto mib = [](qint64 bytes) { return QString::number((bytes + (qint64(1) << 20) - 1) >> 20); };
    return tr3("Die Datei \"%1\" ist %2 MiB groß und wird nicht kopiert: der Compiler kopiert Dateien bis %3 "
               "MiB.",
               "The file \"%1\" is %2 MiB large and is not copied: the compiler copies files of up to %3 "
               "MiB.",
               "Le fichier \"%1\" fait %2 Mio et n´est pas copié : le compilateur copie des fichiers jusqu´à "
               "%3 Mio.")
        .arg(name, mib(size), mib(kMaxBuildDataFileBytes));
}

// An earlier side file beyond this is not kept (an INI file reads no more).
constexpr qint64 kMaxSideFileBytes = qint64(64) << 20;

// The build's own folders: a link at their names is replaced by the folder.
const QString kOwnFolders[] = {QStringLiteral("Settings"), QStringLiteral("Data")};

}  // namespace

std::optional<BuildNameClash> FindBuildNameClash(const RuntimeBuildSource& source,
                                                 const QString& executableName) {
    QStringList own = {QStringLiteral("comp.mod"), QStringLiteral("COMP_Default.set"),
                       QString::fromLatin1(kLanguageFile)};
    for (const QString& file : source.LibraryFiles) own << FilePart(file);
    // The program has no extension that keeps its name apart from the others: named like one of
    // them (or like one of the build's folders), it would be written over by it, or over it.
    const QStringList notTheProgram = QStringList(own) << kOwnFolders[0] << kOwnFolders[1];
    for (const QString& name : notTheProgram)
        if (executableName.compare(name, Qt::CaseInsensitive) == 0) return BuildNameClash{QString(), name};
    own.prepend(executableName);
    // The built program reads its settings from its own "Settings" folder, whatever they are:
    // the build's copies and its hardware settings, and those the program writes there itself.
    const QString settings = QStringLiteral("Settings/");
    for (const DataCopy& copy : DataCopies(source)) {
        if (copy.To.startsWith(settings, Qt::CaseInsensitive)) return BuildNameClash{copy.Stored, copy.To};
        for (const QString& name : own)
            if (copy.To.compare(name, Qt::CaseInsensitive) == 0) return BuildNameClash{copy.Stored, name};
    }
    return std::nullopt;
}

QString BuildNameClashText(const BuildNameClash& clash, const QString& folder) {
    if (clash.DataFile.isEmpty())
        return tr3("Das Programm würde im Zielordner \"%1\" heißen, wie eine Datei oder ein Ordner, "
                   "die der Compiler selbst schreibt (sein Projekt, seine Einstellungen oder eine "
                   "Bibliothek).\n"
                   "Wählen Sie einen anderen Namen für das Programm. Es wurde nichts erstellt.",
                   "The program would be named \"%1\" in the destination directory, like a file or folder "
                   "that the compiler writes itself (its project, its settings or a library).\n"
                   "Choose another name for the program. Nothing was built.",
                   "Le programme s´appellerait \"%1\" dans le dossier de destination, comme un fichier ou "
                   "un dossier que le compilateur écrit lui-même (son projet, ses réglages ou une "
                   "bibliothèque).\n"
                   "Choisissez un autre nom pour le programme. Rien n´a été créé.")
            .arg(folder + clash.OwnFile);
    return tr3("Die Datei \"%1\" des Projekts würde im Zielordner die Datei \"%2\" ersetzen, "
               "die der Compiler selbst schreibt (das Programm, sein Projekt oder seine Einstellungen).\n"
               "Benennen Sie die Datei des Projekts um. Es wurde nichts erstellt.",
               "The project's file \"%1\" would replace the file \"%2\" in the destination directory "
               "that the compiler writes itself (the program, its project or its settings).\n"
               "Rename the project's file. Nothing was built.",
               "Le fichier \"%1\" du projet remplacerait dans le dossier de destination le fichier "
               "\"%2\" que le compilateur écrit lui-même (le programme, son projet ou ses réglages).\n"
               "Renommez le fichier du projet. Rien n´a été créé.")
        .arg(clash.DataFile, folder + clash.OwnFile);
}

QString CompileFolderName(const QString& projectFile) {
    const QString base = projectFile.isEmpty() ? QString() : ProjectBaseName(projectFile);
    return (QStringLiteral("Compilation_") + base.toUpper()).toLower();
}

CompileTarget SuggestCompileTarget(const QString& projectFile, const QString& projectFolder,
                                   const QString& appFolder) {
    const QString folder = projectFolder.isEmpty() ? appFolder : projectFolder;
    CompileTarget target;
    target.Path = WithTrailingSeparator(folder) + CompileFolderName(projectFile) + u'/';
    target.FileName =
        projectFile.isEmpty() ? QStringLiteral("compilation") : ProjectBaseName(projectFile).toLower();
    return target;
}

// ---------------------------------------------------------------- the build

namespace {

// The first link standing in the folder open as `folder` on the way to one of `copies`.
QString FindLinkOnTheWay(const std::vector<DataCopy>& copies, int folder) {
    for (const DataCopy& copy : copies) {
        const qsizetype cut = copy.To.indexOf(u'/');
        if (cut < 0) continue;
        // Below one of the build's own folders only when that folder stays: a link there goes.
        const QString first = copy.To.left(cut);
        if (std::find(std::begin(kOwnFolders), std::end(kOwnFolders), first) != std::end(kOwnFolders) &&
            S_ISLNK(OpenedName(folder, first, false).Mode()))
            continue;
        const OpenedName name(folder, copy.To, false);
        if (!name.LinkOnTheWay().isEmpty()) return name.LinkOnTheWay();
    }
    return QString();
}

}  // namespace

RuntimeBuild::RuntimeBuild(QStringList& lines, std::function<void()> changed)
    : lines_(lines), changed_(std::move(changed)) {}

RuntimeBuild::~RuntimeBuild() = default;

void RuntimeBuild::Add(const QString& line) {
    {
        const std::lock_guard<std::mutex> lock(linesMutex_);
        lines_ << line;
    }
    if (changed_) changed_();
}

void RuntimeBuild::AppendToLast(const QString& text) {
    {
        const std::lock_guard<std::mutex> lock(linesMutex_);
        lines_.last() += text;
    }
    if (changed_) changed_();
}

QStringList RuntimeBuild::Lines() const {
    const std::lock_guard<std::mutex> lock(linesMutex_);
    return lines_;
}

QString FindLinkInBuild(const RuntimeBuildSource& source, int folder) {
    return FindLinkOnTheWay(DataCopies(source), folder);
}

QStringList HiddenBuildFiles(const RuntimeBuildSource& source) {
    QStringList hidden;
    for (const DataCopy& copy : DataCopies(source)) {
        const OpenedName name(copy.From);
        if (NameGateError(copy.From, name, NameRule::Project, source.ProjectFolder) == kHiddenName &&
            !hidden.contains(name.Path()))
            hidden << name.Path();
    }
    return hidden;
}

QString HiddenBuildFilesQuestion(const QStringList& files) {
    return tr3("Das Projekt nennt versteckte Dateien aus seinem Ordner:\n%1\nSollen sie in die Anwendung "
               "kopiert werden?",
               "The project names hidden files from its folder:\n%1\nCopy them into the application?",
               "Le projet nomme des fichiers cachés de son dossier :\n%1\nFaut-il les copier dans "
               "l´application ?")
        .arg(files.join(u'\n'));
}

QString LinkInBuildText(const QString& link, bool isTarget) {
    const QString leadsTo = RealPath(link);
    if (isTarget)
        return tr3("Das Zielverzeichnis \"%1\" ist ein Link auf \"%2\". Der Compiler schreibt nicht durch "
                   "Links.\n"
                   "Wählen Sie ein anderes Verzeichnis. Es wurde nichts erstellt.",
                   "The destination directory \"%1\" is a link to \"%2\". The compiler does not write "
                   "through "
                   "links.\nChoose another directory. Nothing was built.",
                   "Le dossier de destination \"%1\" est un lien vers \"%2\". Le compilateur n´écrit pas à "
                   "travers "
                   "des liens.\nChoisissez un autre dossier. Rien n´a été créé.")
            .arg(link, leadsTo);
    return tr3("Im Zielverzeichnis steht der Link \"%1\" auf \"%2\". Der Compiler schreibt nicht durch "
               "Links.\n"
               "Entfernen Sie den Link oder wählen Sie ein anderes Verzeichnis. Es wurde nichts erstellt.",
               "The destination directory holds the link \"%1\" to \"%2\". The compiler does not write "
               "through "
               "links.\nRemove the link or choose another directory. Nothing was built.",
               "Le dossier de destination contient le lien \"%1\" vers \"%2\". Le compilateur n´écrit pas à "
               "travers des liens.\nSupprimez le lien ou choisissez un autre dossier. Rien n´a été créé.")
        .arg(link, leadsTo);
}

bool RuntimeBuild::Copy(const QString& source, const QString& relative, qint64 limit, bool executable,
                        FileIdentity* written, bool judgePlace) {
    Add(relative.mid(relative.lastIndexOf(u'/') + 1).toLower() + QStringLiteral(" ... "));
    int error = source.isEmpty() ? ENOENT : 0;
    QString refusal;
    int from = -1;
    if (!error) {
        // Read from the file the name leads to as it was judged, never from one put there since;
        // a data file passes the gate first (a hidden one only when the user agreed).
        const OpenedName name(source);
        const NameRule rule =
            hiddenAllowed_.contains(name.Path()) ? NameRule::ProjectHiddenAsked : NameRule::Project;
        // Outside the project's folder is judged below, through a link or not.
        const bool hidden = judgePlace && NameGateError(source, name, rule, projectFolder_) == kHiddenName;
        from = hidden ? -1 : name.OpenForReading();
        struct stat st {};
        if (hidden)
            error = kHiddenName;
        else if (from < 0 || ::fstat(from, &st) != 0)
            error = errno;
        else if (judgePlace && !InOwnPlace(name.Path(), projectFolder_, appFolder_))
            refusal = ReachedThroughLink(source, name.Path()) ? LinkOutText(source, name.Path())
                                                              : OutsideText(source, name.Path());
        else if (st.st_size > limit)
            refusal = TooLargeText(source, st.st_size);
        else
            size_ = st.st_size;
    }
    if (!error && refusal.isEmpty()) {
        // A fresh file: its date is now, and a failed or cancelled copy leaves the old one in
        // place. A data file never becomes a program, whatever mode it had.
        struct stat st {};
        const auto piece = [this](qint64 copied) {
            copied_ = copied;
            if (OnPiece) OnPiece(copied);
            return !cancel_;
        };
        error = OpenedName(folder_, relative, true).CopyAsNew(from, limit, executable, &st, piece);
        if (!error && written) *written = {quint64(st.st_dev), quint64(st.st_ino)};
        // It grew past the bound while it was copied.
        struct stat now {};
        if (error == EFBIG && ::fstat(from, &now) == 0 && now.st_size > limit)
            refusal = TooLargeText(source, now.st_size);
    }
    if (from >= 0) ::close(from);
    copied_ = 0;
    size_ = 0;
    if (error == ECANCELED) {
        AppendToLast(CancelMark());
        return false;
    }
    if (refusal.isEmpty() && error) refusal = NotCopiedText(source, error);
    if (!refusal.isEmpty()) refusals_ << refusal;
    AppendToLast(refusal.isEmpty() ? QStringLiteral("OK") : ErrorMark());
    return refusal.isEmpty();
}

bool RuntimeBuild::Write(const QString& relative, const QByteArray& bytes) {
    const int error = OpenedName(folder_, relative, true).Replace(bytes);
    if (error) failedWrites_.emplace_back(path_ + relative, error);
    return error == 0;
}

bool RuntimeBuild::Build(const RuntimeBuildSource& source, const QString& path,
                         const QString& executableName) {
    QString name = path;
    while (name.size() > 1 && name.endsWith(u'/')) name.chop(1);
    const OpenedName target(name, OpenedName::LastLink::Replaced);
    const int folder = target.OpenFolder();
    if (folder < 0) {
        program_ = {};
        refusals_.clear();
        if (S_ISLNK(target.Mode())) refusals_ << LinkInBuildText(name, true);
        return false;
    }
    const bool built = Build(source, folder, WithTrailingSeparator(target.Path()), executableName);
    ::close(folder);
    return built;
}

bool RuntimeBuild::Build(const RuntimeBuildSource& source, int folder, const QString& path,
                         const QString& executableName) {
    if (!Prepare(source, executableName)) return false;
    const bool built = Run(folder, path);
    Finish();
    return built;
}

bool RuntimeBuild::Prepare(const RuntimeBuildSource& source, const QString& executableName) {
    program_ = {};
    refusals_.clear();
    if (FindBuildNameClash(source, executableName)) return false;
    executableName_ = executableName;
    executablePath_ = source.ExecutablePath;
    appFolder_ = source.AppFolder;
    projectFolder_ = source.ProjectFolder;
    compMod_.reset();
    if (source.CompModBytes) compMod_ = source.CompModBytes();
    compModWritten_ = source.CompModWritten;
    {
        const std::unique_ptr<IniFile> ini = IniFile::FromContents(QByteArray());
        if (source.WriteHardwareSettings) source.WriteHardwareSettings(*ini);
        hardware_ = ini->Contents();
    }
    panelSettings_.reset();
    if (source.AutoSave && source.WriteDefaultSettings) {
        panelSettings_ = IniFile::FromContents(QByteArray());
        source.WriteDefaultSettings(*panelSettings_);
    }
    copies_ = DataCopies(source);
    libraryFiles_ = source.LibraryFiles;
    return true;
}

bool RuntimeBuild::Stop() {
    Add(QString());
    Add(tr3("Abgebrochen.", "Cancelled.", "Annulé."));
    return false;
}

bool RuntimeBuild::Run(int folder, const QString& path) {
    folder_ = folder;
    path_ = path;
    compModWrittenNow_ = false;
    failedWrites_.clear();
    if (const QString link = FindLinkOnTheWay(copies_, folder); !link.isEmpty()) {
        refusals_ << LinkInBuildText(link);
        return false;
    }
    for (const QString& own : kOwnFolders) OpenedName(folder, own, false).MakeFolder();
    // What makes the folder run is written last, once everything else is in: an earlier
    // build's project goes first, so that a build cut short leaves no folder that runs half of
    // the new build beside what is left of the old one.
    const QString compMod = QStringLiteral("comp.mod");
    // (Something else in its place stays, and the write at the end tells why it failed.)
    OpenedName(folder, compMod, false).Remove();
    bool ok = Copy(executablePath_, executableName_, kAnyFileSize, true, &program_);
    // The settings files under the spelling the program finds them by.
    for (const char* name : kSettingsFiles) {
        if (cancel_) return Stop();
        const QString from = ResolvePath(appFolder_, QString::fromLatin1(name));
        if (!QFileInfo(from).isFile()) continue;
        QString relative = QString::fromLatin1(name).replace(u'\\', u'/');
        relative = relative.left(relative.lastIndexOf(u'/') + 1) + QFileInfo(from).fileName();
        Copy(from, relative, kMaxBuildDataFileBytes);
    }
    for (const DataCopy& copy : copies_) {
        if (cancel_) return Stop();
        Copy(copy.From, copy.To, kMaxBuildDataFileBytes, false, nullptr, true);
    }
    for (const QString& file : libraryFiles_) {
        if (cancel_) return Stop();
        Copy(appFolder_ + FilePart(file), FilePart(file), kMaxBuildDataFileBytes);
    }
    if (cancel_) return Stop();

    // The new hardware settings replace the old file only once they are written whole; without
    // them the project would run on the ports of an earlier build, so it is not written then.
    ok = Write(QStringLiteral("Settings/HARDWARE.INI"), hardware_) && ok;
    if (panelSettings_) WriteSideFile();
    compModWrittenNow_ = ok && compMod_ && Write(compMod, *compMod_);
    ok = compModWrittenNow_ && ok;
    Add(QString());
    Add(tr3("Fertig.", "Completed.", "Terminé."));
    return ok;
}

void RuntimeBuild::WriteSideFile() {
    // What an earlier build or run left in the side file stays; a link there is replaced.
    const QString sideFile = FilePart(ComponentStateFileName(QStringLiteral("comp.mod"), appFolder_));
    QByteArray kept;
    const OpenedName old(folder_, sideFile, false);
    if (const int fd = S_ISREG(old.Mode()) ? old.OpenForReading() : -1; fd >= 0) {
        if (ReadOpenFile(fd, kept, kMaxSideFileBytes) != 0) kept.clear();
        ::close(fd);
    }
    const std::unique_ptr<IniFile> side = IniFile::FromContents(kept);
    for (const QString& section : panelSettings_->ReadSections())
        for (const QString& key : panelSettings_->ReadSection(section))
            side->WriteString(section, key, panelSettings_->ReadString(section, key, QString()));
    if (side->Modified()) Write(sideFile, side->Contents());
}

void RuntimeBuild::Finish() {
    if (compModWrittenNow_ && compModWritten_) compModWritten_(path_ + QStringLiteral("comp.mod"));
    for (const auto& [path, error] : failedWrites_) ReportWriteFailure(path, error);
    failedWrites_.clear();
}

// ---------------------------------------------------------------- the dialog

TCompiler::TCompiler(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Compiler"));
    setWindowTitle(QStringLiteral("Compiler"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, true);
    resize(520, 460);
    Label5 = new QLabel(
        tr3("Der Compiler macht aus Ihrem Projekt ein eigenständiges Programm, das auch ohne "
            "Zenvarit lauffähig ist...",
            "The compiler creates an executable file from your project, that can be run without "
            "having Zenvarit installed.",
            "Le compilateur créé un fichier exécutable à partir de votre projet, lequel pourra être "
            "lancé sans avoir besoin de disposer de Zenvarit."),
        this);
    Label5->setWordWrap(true);
    Label1 = new QLabel(
        tr3("Das Projekt wird in diesen Ordner compiliert. Der Ordner wird ggf. anglegt.",
            "The project is compiled to this directory. The directory will be created, if necessary.",
            "Le projet est compilé dans ce répertoire. Le répertoire sera créé, si nécessaire."),
        this);
    Label1->setWordWrap(true);
    Label2 = new QLabel(
        tr3("Name der ausführbaren Datei: (ohne Endung)", "Name of executable file. (without extension)",
            "Nom du fichier exécutable. (sans extension)"),
        this);
    // The built program carries no extension here; the label keeps its place empty.
    Label3 = new QLabel(this);
    Label4 = new QLabel(QStringLiteral("Status:"), this);
    CompilePath = new QLineEdit(this);
    CompilePath->setObjectName(QStringLiteral("CompilePath"));
    FileEdit = new QLineEdit(this);
    FileEdit->setObjectName(QStringLiteral("FileEdit"));
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setIcon(MakeToolIcon(ToolIcon::Open));
    StatusLines = new QListWidget(this);
    StatusLines->setObjectName(QStringLiteral("StatusLines"));
    CopyProgress = new QProgressBar(this);
    CopyProgress->setObjectName(QStringLiteral("CopyProgress"));
    CopyProgress->setRange(0, 1000);
    CopyProgress->hide();
    CancelBtn = new QPushButton(tr3("&Schliessen", "&Close", "&Fermer"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CompileBtn = new QPushButton(tr3("&Compilieren", "C&ompile", "C&ompiler"), this);
    CompileBtn->setObjectName(QStringLiteral("CompileBtn"));
    CompileBtn->setDefault(true);
    StartBtn = new QPushButton(tr3("Compilieren + &Starten", "Compile + &Run", "Compiler + &Exécuter"), this);
    StartBtn->setObjectName(QStringLiteral("StartBtn"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label5);
    layout->addWidget(Label1);
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(CompilePath, 1);
    pathRow->addWidget(SpeedButton1);
    layout->addLayout(pathRow);
    layout->addWidget(Label2);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(FileEdit, 1);
    nameRow->addWidget(Label3);
    layout->addLayout(nameRow);
    layout->addWidget(Label4);
    layout->addWidget(StatusLines, 1);
    layout->addWidget(CopyProgress);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(CancelBtn);
    buttons->addStretch(1);
    buttons->addWidget(CompileBtn);
    buttons->addWidget(StartBtn);
    layout->addLayout(buttons);

    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(CompileBtn, &QPushButton::clicked, this, [this] { CompileProject(); });
    connect(StartBtn, &QPushButton::clicked, this, [this] { CompileAndStart(); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(CompilePath, &QLineEdit::textEdited, this, [this] { raise(); });

    AskOverwrite = [this](const QString& text) {
        return ShowMessageBox(this, QMessageBox::Question, QStringLiteral("Compiler"), text,
                              QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    ShowError = [this](const QString& text, const QString& caption) {
        ShowMessageBox(this, QMessageBox::Critical, caption, text);
    };
    ChooseFolder = [this](const QString& start) {
        return QFileDialog::getExistingDirectory(this, QString(), start, QFileDialog::DontUseNativeDialog);
    };
    // Started from its own folder with no arguments, never through a shell.
    StartProgram = [](const QString& program, const QString& folder) {
        return QProcess::startDetached(program, {}, folder);
    };
}

void TCompiler::Prepare(const QString& projectFile, const QString& projectFolder, const QString& appFolder) {
    const CompileTarget target = SuggestCompileTarget(projectFile, projectFolder, appFolder);
    folderName_ = CompileFolderName(projectFile);
    CompilePath->setText(target.Path);
    FileEdit->setText(target.FileName);
    StatusLines->clear();
    lines_.clear();
}

void TCompiler::SpeedButton1Click() {
    const QString chosen = ChooseFolder(CompilePath->text());
    if (chosen.isEmpty()) return;
    CompilePath->setText(WithTrailingSeparator(chosen) + folderName_ + u'/');
}

TCompiler::~TCompiler() {
    CloseTarget();
}

void TCompiler::CloseTarget() {
    if (target_ >= 0) ::close(target_);
    target_ = -1;
    targetPath_.clear();
}

bool TCompiler::CheckTargetDirectory(const QString& folder) {
    CloseTarget();
    const QString caption = tr3("Compiler", "Compiler", "Compilateur");
    // The folder itself, not what a link at its name leads to: a trailing "/" would have the
    // system follow one.
    QString name = folder;
    while (name.size() > 1 && name.endsWith(u'/')) name.chop(1);
    auto target = std::make_unique<OpenedName>(name, OpenedName::LastLink::Replaced);
    // The folders above it are made as the system resolves them.
    if (target->Error() == ENOENT && QDir().mkpath(QFileInfo(name).path()))
        target = std::make_unique<OpenedName>(name, OpenedName::LastLink::Replaced);
    if (!target->Error() && S_ISLNK(target->Mode())) {
        ShowError(LinkInBuildText(name, true), caption);
        return false;
    }
    if (!target->Error() && S_ISDIR(target->Mode())) {
        // The question names the folder the build will write into, wherever the name led.
        if (!AskOverwrite(
                target->Path() + u'\r' +
                tr3("Das Zielerzeichnis existiert schon. Darin enthaltene Dateien werden überschrieben.\r"
                    "Möchten Sie das Projekt trotzdem compilieren?",
                    "The destination directory already exists! Existing files will be overwritten.\r"
                    "Continue compilation?",
                    "Le dossier de destination existe déjà ! Les fichiers existants seront écrasés.\r"
                    "Continuer la compilation?")))
            return false;
    } else if (target->Error() || target->MakeFolder() != 0) {
        ShowError(tr3("Zielverzeichnis konnte nicht angelegt werden.",
                      "Error in creation of destination directory.",
                      "Erreur dans la création du dossier de destination."),
                  caption);
        return false;
    }
    // Held from here on: the build writes into this folder, whatever its name leads to later.
    target_ = target->OpenFolder();
    if (target_ < 0) {
        // A link put at its name since.
        ShowError(LinkInBuildText(name, true), caption);
        return false;
    }
    targetPath_ = WithTrailingSeparator(target->Path());
    return true;
}

QStringList TCompiler::StatusTexts() const {
    return lines_;
}

void TCompiler::ShowLines(const QStringList& lines) {
    StatusLines->clear();
    StatusLines->addItems(lines);
    StatusLines->scrollToBottom();
    StatusLines->repaint();
}

void TCompiler::SetBuilding(RuntimeBuild* build) {
    building_ = build;
    for (QWidget* control :
         std::initializer_list<QWidget*>{CompilePath, FileEdit, SpeedButton1, CompileBtn, StartBtn})
        control->setEnabled(!build);
    CancelBtn->setText(build ? tr3("&Abbrechen", "&Cancel", "&Annuler")
                             : tr3("&Schliessen", "&Close", "&Fermer"));
    CopyProgress->setValue(0);
    CopyProgress->setVisible(build != nullptr);
}

void TCompiler::reject() {
    if (building_) {
        building_->Cancel();
        if (!ClosingBySignal()) return;
    }
    QDialog::reject();
}

bool TCompiler::RunBeside(RuntimeBuild& build, const QString& folder) {
    SetBuilding(&build);
    const auto showProgress = [this, &build] {
        const RuntimeBuild::CopyProgress progress = build.Progress();
        CopyProgress->setValue(progress.Size > 0 ? int(progress.Copied * 1000 / progress.Size) : 0);
        const QStringList lines = build.Lines();
        if (lines.size() != StatusLines->count() ||
            (StatusLines->count() > 0 && StatusLines->item(StatusLines->count() - 1)->text() != lines.last()))
            ShowLines(lines);
    };
    QTimer shown;
    connect(&shown, &QTimer::timeout, this, showProgress);
    shown.start(100);
    QEventLoop wait;
    bool built = false;
    const int target = target_;
    std::thread builder([&build, &built, &wait, target, folder] {
        built = build.Run(target, folder);
        QMetaObject::invokeMethod(&wait, &QEventLoop::quit, Qt::QueuedConnection);
    });
    const QPointer<TCompiler> self(this);
    // A close by signal ends the wait and the build with it, within one piece of a copy.
    const bool cut = !ExecUnlessClosing(wait);
    if (cut) build.Cancel();
    builder.join();
    shown.stop();
    if (!self) return false;
    SetBuilding(nullptr);
    ShowLines(build.Lines());
    return built && !cut;
}

std::optional<TCompiler::Built> TCompiler::Compile() {
    StatusLines->clear();
    lines_.clear();
    const QString path = CompilePath->text();
    const QString notCreated =
        tr3(" ... *** NICHT ERSTELLT ***", " ... *** NOT CREATED ***", " ... *** NON CREE ***");
    // The name is one file inside the folder, whatever was typed.
    const QString name = MakeValidFileName(FileEdit->text());
    const RuntimeBuildSource source = Source ? Source() : RuntimeBuildSource{};
    // Before anything is made or asked: a data file must not take the place of one of the
    // build's own files.
    if (const std::optional<BuildNameClash> clash = FindBuildNameClash(source, name)) {
        ShowError(BuildNameClashText(*clash, WithTrailingSeparator(path)),
                  tr3("Compiler", "Compiler", "Compilateur"));
        lines_ << path + notCreated;
        ShowLines(lines_);
        return std::nullopt;
    }
    if (!CheckTargetDirectory(path)) {
        lines_ << path + notCreated;
        ShowLines(lines_);
        return std::nullopt;
    }
    const QString caption = tr3("Compiler", "Compiler", "Compilateur");
    const QPointer<TCompiler> self(this);
    // Nothing is written through a link inside the folder either.
    if (const QString link = FindLinkInBuild(source, target_); !link.isEmpty()) {
        ShowError(LinkInBuildText(link), caption);
        lines_ << path + notCreated;
        ShowLines(lines_);
        CloseTarget();
        return std::nullopt;
    }
    // A hidden file below the project's folder is copied only when the user agrees.
    const QStringList hidden = HiddenBuildFiles(source);
    const bool hiddenAllowed = !hidden.isEmpty() && AskOverwrite(HiddenBuildFilesQuestion(hidden));
    if (!self) return std::nullopt;
    lines_ << path + QStringLiteral(" ... OK");
    ShowLines(lines_);
    // The folder as the build wrote into it, so that the program started is the one written.
    const QString folder = targetPath_;
    if (OnBusy) OnBusy(true);
    RuntimeBuild build(lines_);
    build.OnPiece = OnCopyPiece;
    if (hiddenAllowed) build.AllowHidden(hidden);
    const bool built = build.Prepare(source, name) && RunBeside(build, folder);
    if (!self) return std::nullopt;
    build.Finish();
    if (OnBusy) OnBusy(false);
    CloseTarget();
    // Given up for a close by signal: nobody is told.
    if (ClosingBySignal()) return std::nullopt;
    if (!build.Refusals().isEmpty()) ShowError(build.Refusals().join(u'\n'), caption);
    if (!built) return std::nullopt;
    return Built{folder + name, folder, build.Program()};
}

void TCompiler::CompileProject() {
    if (ConfirmBuild && !ConfirmBuild()) return;
    Compile();
}

void TCompiler::CompileAndStart() {
    if (ConfirmBuild && !ConfirmBuild()) return;
    const std::optional<Built> built = Compile();
    if (!built) return;
    // Only the program this build wrote: a file put in its place since is not started.
    if (RegularFileIdentity(built->Program) != built->Identity) {
        lines_ << QFileInfo(built->Program).fileName().toLower() + QStringLiteral(" ... ") + ErrorMark();
        StatusLines->addItem(lines_.last());
        return;
    }
    StartProgram(built->Program, built->Folder);
}

bool TCompiler::event(QEvent* e) {
    if (e->type() == QEvent::EnterWhatsThisMode) {
        QWhatsThis::leaveWhatsThisMode();
        ShowHelpTopic(kHelpContext);
        return true;
    }
    return QDialog::event(e);
}
