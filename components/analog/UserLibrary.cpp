/*
 * Connects a component on the sheet to a shared library: UserLibrary holds the handle and the
 * entry points, TBTDLL calls them during a simulation, and TDLLDlg lets the user pick and
 * configure a library. The dialog works with a handle of its own but writes straight into the
 * component's user values, and on OK the component loads the chosen file itself. In a run
 * PrepareSim loads the library if needed, then the start, step and stop calls all go through
 * CallLibrary. PUser is the lasting copy of the user values; CUser is its double image for the
 * second set of entry points.
 */
#include "components/analog/UserLibrary.h"

#include <dlfcn.h>

#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>
#include <cstring>

#include "components/common/Conventions.h"
#include "core/services/Files.h"
#include "core/services/Help.h"
#include "core/services/Language.h"
#include "core/services/props/PageHost.h"
#include "core/sheet/ClassRegistry.h"
#include "core/stream/ValueStream.h"
#include "platform/OpenedName.h"

namespace {

// The entry point `name`, or the same with a leading "_".
template <typename Fn>
void Find(void* handle, const char* name, Fn& fn) {
    // A name found in neither form leaves fn null, which callers test before a call. Fn is taken
    // from the field passed in, so the field's declared type is the signature the library has to
    // export.
    void* p = dlsym(handle, name);
    if (!p) p = dlsym(handle, (std::string("_") + name).c_str());
    fn = reinterpret_cast<Fn>(p);
}

// At most ten characters of a name the library wrote; the buffers are cleared before the call
// and only what lies inside them is read.
QString ShortStringName(const uint8_t (&buffer)[256]) {
    // The first byte is the length, so {3, 'C', 'L', 'K'} gives "CLK". Even a length of 255 ends
    // with the last byte of the buffer, because the characters start at index 1.
    return QString::fromLatin1(reinterpret_cast<const char*>(buffer + 1), buffer[0]).left(10);
}

QString TerminatedName(const char (&buffer)[256]) {
    // The search for the zero stops after 255 characters, so a name without a terminator still
    // ends inside the buffer.
    return QString::fromLatin1(buffer, qsizetype(strnlen(buffer, 255))).left(10);
}

}  // namespace

// ---------------------------------------------------------------- UserLibrary

bool UserLibrary::Load(const QString& path) {
    // Freeing first means that a failed load leaves nothing of the previous library behind: the
    // handle and all entry points are null.
    Free();
    if (path.isEmpty()) return false;
    // The file the name leads to as the system resolves it, loaded from the descriptor opened
    // for it: never a search of the system's folders, and the file the question named.
    handle_ = OpenedName(path).LoadLibrary();
    if (!handle_) return false;
    // Each export is optional. A library with none of them still counts as loaded; it just has no
    // pins to offer and nothing to call.
    Find(handle_, "NumInputs", NumInputs);
    Find(handle_, "NumOutputs", NumOutputs);
    Find(handle_, "InputName", InputName);
    Find(handle_, "GetInputName", GetInputName);
    Find(handle_, "OutputName", OutputName);
    Find(handle_, "GetOutputName", GetOutputName);
    Find(handle_, "SimStart", SimStart);
    Find(handle_, "SimStop", SimStop);
    Find(handle_, "CSimStart", CSimStart);
    Find(handle_, "CSimStop", CSimStop);
    Find(handle_, "Calculate", Calculate);
    Find(handle_, "CCalculate", CCalculate);
    Find(handle_, "Configure", Configure);
    Find(handle_, "CConfigure", CConfigure);
    return true;
}

void UserLibrary::Free() {
    if (handle_) dlclose(handle_);
    // The entry points lead into the library just closed, so they are cleared together with the
    // handle. This also lets Free run again without closing twice, as happens when a destructor
    // follows an explicit Free.
    handle_ = nullptr;
    NumInputs = NumOutputs = nullptr;
    InputName = OutputName = nullptr;
    GetInputName = GetOutputName = nullptr;
    SimStart = Calculate = SimStop = nullptr;
    CSimStart = CCalculate = CSimStop = nullptr;
    Configure = nullptr;
    CConfigure = nullptr;
}

// ---------------------------------------------------------------- TBTDLL

std::function<int(TDLLDlg&)> TBTDLL::ExecDialog = [](TDLLDlg& dialog) {
    return dialog.exec() == QDialog::Accepted ? mrOk : mrCancel;
};

TBTDLL::TBTDLL() {
    // A new component has no pins; they come from a library or from the stored project.
    SetInputCount(0);
    SetOutputCount(0);
    DesignatorPrefix = "DLL";
    HasProperties = true;
    HelpContext = kHelp;
    // From version 5 on a record carries the user values, which LoadFromStream checks before it
    // reads them.
    DatenVersion = 5;
}

QString TBTDLL::GetDefaultCaption() const {
    return tr3("DLL-Import", "DLL import", "Import DLL");
}

QString TBTDLL::GetHint() const {
    // A stored name may have Windows separators, which QFileInfo does not split on here:
    // "C:\libs\filter.dll" has to become "filter.dll".
    const QString part = QFileInfo(QString(LibraryFileName).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
    return part.isEmpty() ? TGrundBT::GetHint() : TGrundBT::GetHint() + QLatin1Char('\r') + part;
}

void TBTDLL::NameInputs() {
    if (library_.InputName)
        for (int i = 0; i < InputCount; ++i) {
            // Cleared for each pin, so a library that writes nothing yields an empty name and not
            // the previous pin's.
            uint8_t buffer[256] = {};
            library_.InputName(i, buffer);
            Inputs[size_t(i)].SetName(ShortStringName(buffer));
        }
    // Runs after the length-byte variant, so where a library exports both, the zero-terminated
    // name stands.
    if (library_.GetInputName)
        for (int i = 0; i < InputCount; ++i) {
            char buffer[256] = {};
            library_.GetInputName(i, buffer);
            Inputs[size_t(i)].SetName(TerminatedName(buffer));
        }
}

void TBTDLL::NameOutputs() {
    // The library's output i is the pin counted from the last one.
    if (library_.OutputName)
        for (int i = 0; i < OutputCount; ++i) {
            uint8_t buffer[256] = {};
            library_.OutputName(i, buffer);
            // With three outputs the library's output 0 is Outputs[2]. CallLibrary mirrors the
            // values in the same way, and the two must stay in step or names and values would
            // part.
            Outputs[size_t(OutputCount - 1 - i)].SetName(ShortStringName(buffer));
        }
    if (library_.GetOutputName)
        for (int i = 0; i < OutputCount; ++i) {
            char buffer[256] = {};
            library_.GetOutputName(i, buffer);
            Outputs[size_t(OutputCount - 1 - i)].SetName(TerminatedName(buffer));
        }
}

void TBTDLL::Paint(QPainter& canvas) {
    TGrundBT::Paint(canvas);
    // Only the last extension is dropped: "a.b.so" is drawn as "a.b".
    const QString name = QFileInfo(QString(LibraryFileName).replace(QLatin1Char('\\'), QLatin1Char('/'))).completeBaseName();
    DrawCaption(canvas, name, Qt::black);
}

void TBTDLL::LoadUserDll(const QString& fileName) {
    LibraryFileName = fileName;
    // The result is not needed: after a failure the count functions are null, and
    // TakePinsFromLibrary then sets both counts to 0.
    library_.Load(fileName);
    TakePinsFromLibrary();
}

void TBTDLL::TakePinsFromLibrary() {
    // A library can report up to 255 pins, but the value arrays hold 101, so 200 becomes 101. A
    // missing count function means no pins of that kind.
    const int inputs = library_.NumInputs ? std::min<int>(library_.NumInputs(), kUserValues) : 0;
    const int outputs = library_.NumOutputs ? std::min<int>(library_.NumOutputs(), kUserValues) : 0;
    SetInputCount(inputs);
    SetOutputCount(outputs);
    // Names also when the counts stayed (the pins were not made anew).
    NameInputs();
    NameOutputs();
}

void TBTDLL::SaveToStream(ValueWriter& writer) const {
    TGrundBT::SaveToStream(writer);
    // The name, then all 101 user values: LoadFromStream reads them in this order, so a change
    // here needs a new version number there.
    writer.WriteString(LibraryFileName);
    for (long double v : PUser) writer.WriteFloat(v);
}

void TBTDLL::LoadFromStream(ValueReader& reader) {
    TGrundBT::LoadFromStream(reader);
    // The library is not loaded here: opening a project must not run code it names.
    library_.Free();
    LibraryFileName = FindDataFile(reader.ReadString());
    // Older records end before the user values, so reading them would run past the record; PUser
    // then keeps what it holds.
    if (DatenVersion >= 5)
        for (long double& v : PUser) v = reader.ReadFloat();
    for (int k = 0; k < kUserValues; ++k) CUser[size_t(k)] = double(PUser[size_t(k)]);
}

int TBTDLL::ShowProperties() {
    TDLLDlg dialog;
    dialog.setWindowTitle(GetUserName());
    // The last user value is reserved for the component's number. It is written again before every
    // library call, so whatever the library leaves there does not last.
    PUser[100] = Number;
    dialog.FileName = LibraryFileName;
    for (int k = 0; k < kUserValues; ++k) CUser[size_t(k)] = double(PUser[size_t(k)]);
    // The dialog gets the arrays themselves, not copies, so the library's settings functions work
    // directly on this component's values.
    dialog.PUser = &PUser;
    dialog.CUser = &CUser;
    // Looking is not running: the library's code runs in the dialog only once the project
    // was confirmed, the question asked before the dialog opens.
    dialog.MayLoad = MayRunWhatItNames(*this);
    const int result = ExecDialog(dialog);
    // A library the dialog did not load stays unloaded, under the name it had.
    if (result == mrOk && dialog.MayLoad) {
        LoadUserDll(dialog.FileName);
        // CConfigure wrote into the double image; without this copy its settings would be lost, as
        // only PUser is saved and handed on to the next call.
        if (library_.CConfigure)
            for (int k = 0; k < kUserValues; ++k) PUser[size_t(k)] = CUser[size_t(k)];
    }
    return result;
}

void TBTDLL::PrepareSim() {
    // A library that cannot be loaded now keeps the pins the project stored, so that a missing
    // file does not cut the wires; it is simply not called.
    if (!library_.Loaded() && library_.Load(LibraryFileName)) TakePinsFromLibrary();
}

void TBTDLL::DescribeActiveContent(ActiveContent& out) const {
    if (!LibraryFileName.isEmpty()) out.LoadsUserLibrary(LibraryFileName);
}

void TBTDLL::CallLibrary(Phase phase) {
    // Both input arrays are filled whichever set the library exports, as it may export both.
    for (int i = 0; i < InputCount; ++i) {
        const Extended v = GetInputLevel(i);
        PInput[size_t(i)] = v;
        CInput[size_t(i)] = double(v);
    }
    PUser[100] = Number;
    // Picks the entry point of the phase from either set; null means that the library does not
    // export it, and the call is skipped.
    const auto pick = [phase](auto start, auto step, auto stop) {
        return phase == Phase::Start ? start : phase == Phase::Step ? step : stop;
    };
    if (const UserLibrary::ExtendedFn fn = pick(library_.SimStart, library_.Calculate, library_.SimStop)) {
        fn(PInput.data(), POutput.data(), PUser.data());
        // With two outputs POutput[0] goes to output 1 and POutput[1] to output 0, matching the
        // names.
        for (int i = 0; i < OutputCount; ++i) SetOutputValue(OutputCount - 1 - i, POutput[size_t(i)]);
    }
    if (const UserLibrary::DoubleFn fn = pick(library_.CSimStart, library_.CCalculate, library_.CSimStop)) {
        // Copied after the first call, so the double function sees user values the long double one
        // has just changed. Where both exist, the outputs of the double function are set last and
        // stand.
        for (int k = 0; k < kUserValues; ++k) CUser[size_t(k)] = double(PUser[size_t(k)]);
        fn(CInput.data(), COutput.data(), CUser.data());
        for (int i = 0; i < OutputCount; ++i) SetOutputValue(OutputCount - 1 - i, COutput[size_t(i)]);
        // Carries the library's changes back, so that they reach the next call and the saved
        // project.
        for (int k = 0; k < kUserValues; ++k) PUser[size_t(k)] = CUser[size_t(k)];
    }
}

void TBTDLL::SimStart() {
    CallLibrary(Phase::Start);
}

void TBTDLL::Calculate() {
    CallLibrary(Phase::Step);
}

void TBTDLL::SimStop() {
    CallLibrary(Phase::Stop);
}

// ---------------------------------------------------------------- TDLLDlg

TDLLDlg::TDLLDlg(QWidget* parent) : QDialog(parent) {
    setFixedSize(369, 246);
    FileGroup = new QGroupBox(QStringLiteral("DLL-Datei"), this);
    FileGroup->setGeometry(16, 8, 329, 41);
    FileLabel = new QLabel(FileGroup);
    FileLabel->setTextFormat(Qt::PlainText);
    FileLabel->setGeometry(8, 16, 313, 17);
    Button1 = new QPushButton(QStringLiteral("&DLL importieren..."), this);
    Button1->setGeometry(16, 64, 121, 25);
    DlgBtn = new QPushButton(QStringLiteral("&Einstellungen..."), this);
    DlgBtn->setGeometry(16, 96, 121, 25);
    // Stays off until ListImportedFunctions finds a settings function.
    DlgBtn->setEnabled(false);
    FunctionGroup = new QGroupBox(QStringLiteral("Importierte Funktionen"), this);
    FunctionGroup->setGeometry(152, 56, 193, 145);
    Memo = new QPlainTextEdit(FunctionGroup);
    Memo->setGeometry(8, 16, 176, 121);
    Memo->setReadOnly(true);
    OKBtn = new QPushButton(QStringLiteral("&OK"), this);
    OKBtn->setGeometry(153, 208, 92, 25);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("&Abbrechen"), this);
    CancelBtn->setGeometry(249, 208, 92, 25);
    setWindowTitle(QStringLiteral("DLL-Import"));
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(DlgBtn, &QPushButton::clicked, this, [this] { DlgBtnClick(); });
    // The button's text is read when the dialog opens, so the title follows the language set by
    // then.
    ChooseFile = [this](const QString& startFolder) {
        return QFileDialog::getOpenFileName(this, WithoutAccelerators(Button1->text()), startFolder,
                                            QStringLiteral("Shared Libraries (*.so)"));
    };
    // Comes last because it writes to widgets that must exist by now.
    SetLanguageCaptions();
}

TDLLDlg::~TDLLDlg() = default;

void TDLLDlg::SetLanguageCaptions() {
    setWindowTitle(tr3("DLL-Import", "DLL import", "Import DLL"));
    FileGroup->setTitle(tr3("DLL-Datei", "DLL file", "Fichier DLL"));
    FunctionGroup->setTitle(tr3("Importierte Funktionen", "Imported functions", "Fonctions importées"));
    CancelBtn->setText(tr3("&Abbrechen", "&Cancel", "&Annuler"));
    Button1->setText(tr3("&DLL importieren...", "&Import DLL...", "&Importer DLL..."));
    DlgBtn->setText(tr3("&Einstellungen...", "&Configure...", "&Configurer..."));
}

void TDLLDlg::ListImportedFunctions() {
    Memo->clear();
    const QString notLoaded =
        tr3("Keine DLL-Datei geladen.", "No DLL file loaded.", "Aucun fichier DLL chargé.");
    // Either way the previous library is gone before the list is built, so the lines below
    // describe only the present file.
    if (MayLoad)
        library_.Load(FileName);
    else
        library_.Free();
    FileLabel->setText(FileName.isEmpty() ? notLoaded : FileName);
    QStringList lines;
    if (!MayLoad && !FileName.isEmpty()) lines << notLoaded;
    // These two lines call into the library to show the counts; the entries after them only show
    // that an export exists. The counts appear as reported, before the limit of 101.
    if (library_.NumInputs) lines << QStringLiteral("NumInputs = %1").arg(library_.NumInputs());
    if (library_.NumOutputs) lines << QStringLiteral("NumOutputs = %1").arg(library_.NumOutputs());
    const std::pair<const char*, bool> found[] = {
        {"InputName", library_.InputName},   {"GetInputName", library_.GetInputName},
        {"OutputName", library_.OutputName}, {"GetOutputName", library_.GetOutputName},
        {"SimStart", library_.SimStart},     {"SimStop", library_.SimStop},
        {"CSimStart", library_.CSimStart},   {"CSimStop", library_.CSimStop},
        {"Calculate", library_.Calculate},   {"CCalculate", library_.CCalculate},
        {"Configure", library_.Configure},   {"CConfigure", library_.CConfigure},
    };
    for (const auto& [name, present] : found)
        if (present) lines << QLatin1String(name);
    if (lines.isEmpty())
        lines << tr3("Keine Funktionen importiert.", "No functions imported.", "Aucune fonction importée.");
    Memo->setPlainText(lines.join(QLatin1Char('\n')));
    // Enabled by either settings function, and switched off again when a newly chosen library has
    // none.
    DlgBtn->setEnabled(library_.Configure || library_.CConfigure);
}

void TDLLDlg::Button1Click() {
    // The file dialog starts in the folder of the current file; cancelling it leaves the name, the
    // permission and the list as they were.
    const QString chosen = ChooseFile(QFileInfo(FileName).absolutePath());
    if (chosen.isEmpty()) return;
    // The user's own choice, not a name the project gives.
    FileName = chosen;
    MayLoad = true;
    ListImportedFunctions();
}

void TDLLDlg::DlgBtnClick() {
    // A library with both functions gets both calls, each on its own array. The arrays are null
    // when no component has set them.
    if (library_.Configure && PUser) library_.Configure(PUser->data());
    if (library_.CConfigure && CUser) library_.CConfigure(CUser->data());
}

void TDLLDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Loading waits until the dialog is shown, because ShowProperties sets the file name and
    // MayLoad only after construction.
    ListImportedFunctions();
}

void TDLLDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        ShowHelpTopic(TBTDLL::kHelp);
        return;
    }
    // Passing the other keys on keeps Enter and Escape working.
    QDialog::keyPressEvent(event);
}

void TDLLDlg::done(int result) {
    // OK, Cancel and Escape all end here, so the dialog's handle is released before ExecDialog
    // returns and the component loads the file for itself.
    library_.Free();
    QDialog::done(result);
}

void registerUserLibraryClasses(ClassRegistry& registry) {
    registry.Register<TBTDLL>(QStringLiteral("TBTDLL"));
}
