#pragma once
// The user-library component calls a shared library the user wrote: the library tells its
// input and output counts and pin names, and gets arrays of input, output and user values at
// the start, in every step and at the stop. A library may export two sets of entry points,
// each looked up as written and with a leading "_":
//
//   uint8_t NumInputs(void);  uint8_t NumOutputs(void);
//   void InputName(int32_t channel, uint8_t name[256]);     // length byte, then the characters
//   void OutputName(int32_t channel, uint8_t name[256]);
//   void GetInputName(int32_t channel, char name[256]);     // zero-terminated
//   void GetOutputName(int32_t channel, char name[256]);
//   void SimStart(long double in[101], long double out[101], long double user[101]);
//   void Calculate(...same...);  void SimStop(...same...);  void Configure(long double user[101]);
//   void CSimStart(double in[101], double out[101], double user[101]);
//   void CCalculate(...same...); void CSimStop(...same...); void CConfigure(double user[101]);
//
// A library is code: it is loaded only from the file its name leads to, never by a search of
// the system's folders, and only when the user starts the simulation or confirms the dialog,
// never because a project was opened, pasted or imported; the dialog of a project the user has
// not confirmed asks the project's question before it loads anything. Until then the pins are
// those the project stored.
#include <QDialog>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

#include "core/model/GrundBT.h"
#include "core/sheet/ActiveContent.h"

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

constexpr int kUserValues = 101;
using ExtendedValues = std::array<long double, kUserValues>;
using DoubleValues = std::array<double, kUserValues>;

// One loaded library and the entry points found in it.
class UserLibrary {
public:
    using CountFn = uint8_t (*)();
    using ShortNameFn = void (*)(int32_t, uint8_t*);
    using NameFn = void (*)(int32_t, char*);
    using ExtendedFn = void (*)(long double*, long double*, long double*);
    using DoubleFn = void (*)(double*, double*, double*);
    using ExtendedConfigureFn = void (*)(long double*);
    using DoubleConfigureFn = void (*)(double*);

    UserLibrary() = default;
    ~UserLibrary() { Free(); }
    UserLibrary(const UserLibrary&) = delete;
    UserLibrary& operator=(const UserLibrary&) = delete;

    // Frees what is loaded, then loads the file `path` leads to (OpenedName::LoadLibrary) and
    // looks up every entry point. False when nothing could be loaded.
    bool Load(const QString& path);
    void Free();
    bool Loaded() const { return handle_ != nullptr; }

    CountFn NumInputs = nullptr, NumOutputs = nullptr;
    ShortNameFn InputName = nullptr, OutputName = nullptr;
    NameFn GetInputName = nullptr, GetOutputName = nullptr;
    ExtendedFn SimStart = nullptr, Calculate = nullptr, SimStop = nullptr;
    DoubleFn CSimStart = nullptr, CCalculate = nullptr, CSimStop = nullptr;
    ExtendedConfigureFn Configure = nullptr;
    DoubleConfigureFn CConfigure = nullptr;

private:
    void* handle_ = nullptr;
};

class TBTDLL : public TGrundBT, public IActiveContent {
public:
    static constexpr int kHelp = 18515;

    TBTDLL();
    const char* ClassName() const override { return "TBTDLL"; }
    QString GetDefaultCaption() const override;
    QString GetHint() const override;
    void NameInputs() override;
    void NameOutputs() override;
    void Paint(QPainter& canvas) override;
    PinCountRange InputCountRange() const override { return {0, kUserValues}; }
    PinCountRange OutputCountRange() const override { return {0, kUserValues}; }
    void SaveToStream(ValueWriter& writer) const override;
    int ShowProperties() override;
    // Loads the library when it is not loaded yet, before the nets are built.
    void PrepareSim() override;
    void SimStart() override;
    void Calculate() override;
    // Calls the library's stop functions; the start is not run again.
    void SimStop() override;
    // The library, as the start will load it.
    void DescribeActiveContent(ActiveContent& out) const override;

    // Loads `fileName`, takes the pin counts (at most 101 each) and names from it. A library
    // that cannot be loaded leaves no pins.
    void LoadUserDll(const QString& fileName);
    const UserLibrary& Library() const { return library_; }

    // Runs the dialog; replaced in tests.
    static std::function<int(class TDLLDlg&)> ExecDialog;

    QString LibraryFileName;
    ExtendedValues PInput{}, POutput{}, PUser{};
    DoubleValues CInput{}, COutput{}, CUser{};

protected:
    void LoadFromStream(ValueReader& reader) override;

private:
    enum class Phase { Start, Step, Stop };
    void TakePinsFromLibrary();
    void CallLibrary(Phase phase);

    UserLibrary library_;
};

// Chooses the library, lists what it exports and calls its own settings function. It holds a
// handle of its own to the library while it is open.
class TDLLDlg : public QDialog {
public:
    explicit TDLLDlg(QWidget* parent = nullptr);
    ~TDLLDlg() override;

    void SetLanguageCaptions();
    // Loads the dialog's file name into its own handle and lists the exports found.
    void ListImportedFunctions();
    // "&DLL importieren...": a library chosen in the file dialog becomes the file name.
    void Button1Click();
    // "&Einstellungen...": the library's settings functions on the component's user values.
    void DlgBtnClick();

    // Chooses a file; a file dialog unless replaced. Empty when nothing was chosen.
    std::function<QString(const QString& startFolder)> ChooseFile;

    QString FileName;
    // Whether the dialog may load FileName: not while the project naming it is unconfirmed
    // (the list then says no library is loaded); a file chosen in the dialog is loaded.
    bool MayLoad = true;
    ExtendedValues* PUser = nullptr;
    DoubleValues* CUser = nullptr;

    QGroupBox *FileGroup = nullptr, *FunctionGroup = nullptr;
    QLabel* FileLabel = nullptr;
    QPlainTextEdit* Memo = nullptr;
    QPushButton *Button1 = nullptr, *DlgBtn = nullptr, *OKBtn = nullptr, *CancelBtn = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    UserLibrary library_;
};

class ClassRegistry;
void registerUserLibraryClasses(ClassRegistry& registry);
