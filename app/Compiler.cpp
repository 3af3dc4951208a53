#include "app/Compiler.h"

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
#include <QProcess>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWhatsThis>
#include <algorithm>

#include "app/EditorSettings.h"
#include "app/ProjectFiles.h"
#include "core/services/Files.h"
#include "core/services/Globals.h"
#include "core/services/Help.h"
#include "core/services/Language.h"
#include "core/services/ToolIcons.h"
#include "core/widgets/PlainText.h"
#include "platform/AppPaths.h"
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
            return part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..") || part.contains(u':');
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

// One data file of the project and where it goes, relative to the built folder.
struct DataCopy {
    QString Stored;
    QString From;
    QString To;
};

// The component and element files, each where the built program finds it; then the front
// panel's help and icon files that exist, under their file parts.
std::vector<DataCopy> DataCopies(const RuntimeBuildSource& source) {
    std::vector<DataCopy> copies;
    // A name stored on another machine is looked for where the program finds data files.
    for (const QString& stored : source.DataFiles) {
        const QString from = QFileInfo(stored).isFile() || stored.isEmpty() ? stored : FindDataFile(stored);
        copies.push_back({stored, from, PlaceInBuild(stored, source.AppFolder)});
    }
    for (const QString& stored : source.WindowFiles) {
        const QString from = QFileInfo(stored).isFile() ? stored : FindDataFile(stored);
        if (!stored.isEmpty() && QFileInfo(from).isFile()) copies.push_back({stored, from, FilePart(stored)});
    }
    return copies;
}

// A file or folder the build writes itself replaces a symbolic link that stands at its name
// in the target folder (a folder someone sent may hold one that leads anywhere): the link
// goes, and nothing is written where it led.
void DropLinkAt(const QString& path) {
    const OpenedName name(path, OpenedName::LastLink::Replaced);
    if (S_ISLNK(name.Mode())) name.Remove();
}

}  // namespace

std::optional<BuildNameClash> FindBuildNameClash(const RuntimeBuildSource& source,
                                                 const QString& executableName) {
    QStringList own = {executableName, QStringLiteral("comp.mod"), QStringLiteral("COMP_Default.set"),
                       QString::fromLatin1(kLanguageFile)};
    for (const QString& file : source.LibraryFiles) own << FilePart(file);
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
    target.FileName = projectFile.isEmpty() ? QStringLiteral("compilation") : ProjectBaseName(projectFile).toLower();
    return target;
}

// ---------------------------------------------------------------- the build

RuntimeBuild::RuntimeBuild(QStringList& lines, std::function<void()> changed)
    : lines_(lines), changed_(std::move(changed)) {}

void RuntimeBuild::Add(const QString& line) {
    lines_ << line;
    if (changed_) changed_();
}

void RuntimeBuild::AppendToLast(const QString& text) {
    lines_.last() += text;
    if (changed_) changed_();
}

bool RuntimeBuild::CopyFileWithStatus(const QString& source, const QString& target, bool executable,
                                      FileIdentity* written) {
    Add(QFileInfo(target).fileName().toLower() + QStringLiteral(" ... "));
    QByteArray bytes;
    bool ok = !source.isEmpty() && ReadFileBytes(source, bytes, kAnyFileSize) == 0;
    // A fresh file through the checked writer: its date is now, and a failed copy leaves the
    // old one in place. A data file never becomes a program, whatever mode it had.
    ok = ok && WriteFileAsNew(target, bytes, executable, written) == 0;
    AppendToLast(ok ? QStringLiteral("OK") : ErrorMark());
    return ok;
}

bool RuntimeBuild::Build(const RuntimeBuildSource& source, const QString& folder,
                         const QString& executableName) {
    program_ = {};
    if (FindBuildNameClash(source, executableName)) return false;
    for (const QString& own : {QStringLiteral("Settings"), QStringLiteral("Data")}) {
        DropLinkAt(folder + own);
        QDir(folder).mkpath(own);
    }
    bool ok = CopyFileWithStatus(source.ExecutablePath, folder + executableName, true, &program_);
    // The settings files under the spelling the program finds them by.
    for (const char* name : kSettingsFiles) {
        const QString from = ResolvePath(source.AppFolder, QString::fromLatin1(name));
        if (!QFileInfo(from).isFile()) continue;
        QString relative = QString::fromLatin1(name);
        relative = relative.left(relative.lastIndexOf(u'\\') + 1) + QFileInfo(from).fileName();
        CopyFileWithStatus(from, ResolvePath(folder, relative));
    }

    const QString compMod = folder + QStringLiteral("comp.mod");
    DropLinkAt(compMod);
    ok = source.WriteCompMod && source.WriteCompMod(compMod) && ok;

    for (const DataCopy& copy : DataCopies(source)) {
        const QString to = folder + copy.To;
        QDir().mkpath(QFileInfo(to).path());
        CopyFileWithStatus(copy.From, to);
    }
    for (const QString& file : source.LibraryFiles)
        CopyFileWithStatus(source.AppFolder + FilePart(file), folder + FilePart(file));

    // The new hardware settings replace the old file only once they are written whole.
    {
        const QString hardware = ResolvePath(folder, QStringLiteral("Settings\\HARDWARE.INI"));
        DropLinkAt(hardware);
        IniFile ini(hardware);
        for (const QString& section : ini.ReadSections()) ini.EraseSection(section);
        if (source.WriteHardwareSettings) source.WriteHardwareSettings(ini);
        ok = SaveFileBytes(ini.FileName(), ini.Contents()) && ok;
    }
    if (source.AutoSave && source.WriteDefaultSettings) {
        const QString sideFile = ComponentStateFileName(compMod, source.AppFolder);
        DropLinkAt(sideFile);
        IniFile side(sideFile);
        source.WriteDefaultSettings(side);
        SaveIni(side);
    }
    Add(QString());
    Add(tr3("Fertig.", "Completed.", "Terminé."));
    return ok;
}

// ---------------------------------------------------------------- the dialog

TCompiler::TCompiler(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Compiler"));
    setWindowTitle(QStringLiteral("Compiler"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, true);
    resize(520, 460);
    Label5 = new QLabel(tr3("Der Compiler macht aus Ihrem Projekt ein eigenständiges Programm, das auch ohne "
                            "Zenvarit lauffähig ist...",
                            "The compiler creates an executable file from your project, that can be run without "
                            "having Zenvarit installed.",
                            "Le compilateur créé un fichier exécutable à partir de votre projet, lequel pourra être "
                            "lancé sans avoir besoin de disposer de Zenvarit."),
                        this);
    Label5->setWordWrap(true);
    Label1 = new QLabel(tr3("Das Projekt wird in diesen Ordner compiliert. Der Ordner wird ggf. anglegt.",
                            "The project is compiled to this directory. The directory will be created, if necessary.",
                            "Le projet est compilé dans ce répertoire. Le répertoire sera créé, si nécessaire."),
                        this);
    Label1->setWordWrap(true);
    Label2 = new QLabel(tr3("Name der ausführbaren Datei: (ohne Endung)", "Name of executable file. (without extension)",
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

bool TCompiler::CheckTargetDirectory(const QString& folder) {
    if (QFileInfo(folder).isDir())
        return AskOverwrite(tr3("Das Zielerzeichnis existiert schon. Darin enthaltene Dateien werden überschrieben.\r"
                                "Möchten Sie das Projekt trotzdem compilieren?",
                                "The destination directory already exists! Existing files will be overwritten.\r"
                                "Continue compilation?",
                                "Le dossier de destination existe déjà ! Les fichiers existants seront écrasés.\r"
                                "Continuer la compilation?"));
    if (QDir().mkpath(folder)) return true;
    ShowError(tr3("Zielverzeichnis konnte nicht angelegt werden.", "Error in creation of destination directory.",
                  "Erreur dans la création du dossier de destination."),
              tr3("Compiler", "Compiler", "Compilateur"));
    return false;
}

QStringList TCompiler::StatusTexts() const {
    return lines_;
}

std::optional<TCompiler::Built> TCompiler::Compile() {
    StatusLines->clear();
    lines_.clear();
    const auto show = [this] {
        StatusLines->clear();
        StatusLines->addItems(lines_);
        StatusLines->scrollToBottom();
        StatusLines->repaint();
    };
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
        show();
        return std::nullopt;
    }
    if (!CheckTargetDirectory(path)) {
        lines_ << path + notCreated;
        show();
        return std::nullopt;
    }
    lines_ << path + QStringLiteral(" ... OK");
    show();
    // The folder as the build wrote into it, made absolute without cleaning it as a text, so
    // that the program started is the one written.
    QString folder = WithTrailingSeparator(path);
    if (!folder.startsWith(u'/')) folder = WithTrailingSeparator(QDir::currentPath()) + folder;
    QDir(folder).mkpath(QStringLiteral("Settings"));
    QDir(folder).mkpath(QStringLiteral("Data"));
    if (OnBusy) OnBusy(true);
    RuntimeBuild build(lines_, show);
    const bool built = build.Build(source, folder, name);
    if (OnBusy) OnBusy(false);
    if (!built) return std::nullopt;
    return Built{folder + name, folder, build.Program()};
}

void TCompiler::CompileProject() {
    Compile();
}

void TCompiler::CompileAndStart() {
    if (ConfirmStart && !ConfirmStart()) return;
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
