// Macro and library files: written by the main window, imported as a macro block or opened as a
// library, and refused without any change when they cannot be read.
#include <QFile>

#include "AppFixture.h"
#include "app/LibraryFiles.h"
#include "app/MacroFiles.h"
#include "app/ProjectFiles.h"
#include "core/model/GrundBT.h"
#include "core/model/Makro.h"
#include "core/model/Segment.h"
#include "core/model/Text.h"
#include "core/stream/ValueStream.h"

namespace {

// Builds an object, places it at the given point and hands its ownership to the sheet. The
// returned reference points at the object itself, so it stays usable for as long as the sheet
// keeps the object.
template <class T>
T& Add(TPlatine& sheet, QPoint at) {
    auto object = MakeObject<T>();
    // MoveBy takes an offset, not a position, so the current X and Y are subtracted first. An
    // object created at X 100 and wanted at 600 is moved by 500.
    object->MoveBy(at - QPoint(object->X, object->Y));
    // Taken before the move below, because `object` no longer holds anything once the sheet has
    // it.
    T& c = *object;
    sheet.AppendObject(std::move(object));
    // Decided at compile time, so types not derived from TIOBauteil, which have no pins to hook
    // up, need not fit these calls. The component has to be on the sheet already, hence after
    // AppendObject.
    if constexpr (std::is_base_of_v<TIOBauteil, T>) {
        sheet.AddPinStubs(c);
        sheet.HookComponent(c);
        sheet.RenumberClass(typeid(T));
    }
    c.SetSelected(false);
    return c;
}

// A file that cannot be opened reads as empty, just like an empty one. The tests therefore assert
// each save before they compare what it wrote.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Opening with WriteOnly truncates, so a shorter content leaves no old tail behind. The file is
// closed when `f` goes out of scope, so the bytes can be read back after the return. A failed
// ASSERT leaves only this helper, not the calling test.
void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Lists the classes in sheet order and skips segments, so the wire of DrawMacroCircuit does not
// appear in the expected lists.
QStringList ClassNames(const TPlatine& sheet) {
    QStringList names;
    for (const auto& o : sheet.Objects())
        if (!dynamic_cast<const TSegment*>(o.get())) names.append(QString::fromLatin1(o->ClassName()));
    return names;
}

// A circuit with two macro pins, a gate, a wire and a label: saved as a macro file.
void DrawMacroCircuit(TPlatine& sheet) {
    // These two pins are what lets the circuit pass CheckMacroSave, and they become the PinTotal
    // of 2 on the imported block. The order of the calls here is the order ClassNames reports.
    Add<TBTPin>(sheet, {0, 0});
    Add<TBTPin>(sheet, {0, 400});
    Add<TGrundBT>(sheet, {600, 0});
    sheet.AddWire({100, 100}, {500, 100});
    Add<TText>(sheet, {0, 800});
}

}  // namespace

TEST(MacroFiles, NamesAndExtensions) {
    // The cases cover an extension in any letter case, both kinds of path separator, and names cut
    // to ten characters: "VeryLongMacroName" becomes "VeryLongMa". Only the last dot ends a name,
    // so "a.b.mak" gives "a.b", and a file called just "mak" has no extension at all.
    const struct {
        const char* file;
        bool macro;
        const char* name;
    } cases[] = {
        {"/m/Timer.mak", true, "Timer"},
        {"/m/VeryLongMacroName.MAK", true, "VeryLongMa"},
        {"C:\\Makros\\Zaehler.Mak", true, "Zaehler"},
        {"/m/a.b.mak", true, "a.b"},
        {"/m/Timer.prj", false, "Timer"},
        {"/m/mak", false, "mak"},
    };
    for (const auto& c : cases) {
        const QString file = QString::fromLatin1(c.file);
        EXPECT_EQ(IsMacroFileName(file), c.macro) << c.file;
        EXPECT_EQ(MacroNameFromFile(file), QString::fromLatin1(c.name)) << c.file;
    }
}

TEST_F(AppTest, MacroSavedFromAProjectIsImportedAndTheProjectReopensToTheSameBytes) {
    MainWindow& w = Start();
    TPlatine& main = w.MainSheet();
    const QString project = Path("Plant.prj");
    // This text stays on the sheet when the circuit is drawn, so it is the first object in the
    // macro file as well.
    Add<TText>(main, {0, 0});
    ASSERT_TRUE(w.SaveProject(project));

    // A sheet with macro pins saved as a macro keeps the project's name and file.
    DrawMacroCircuit(main);
    ASSERT_TRUE(w.CheckMacroSave());
    const QString macroFile = Path("VeryLongMacroName.mak");
    ASSERT_TRUE(w.SaveProject(macroFile));
    EXPECT_EQ(w.CurrentFileName(), project);
    EXPECT_EQ(w.RecentProjects().value(0), project);
    const QByteArray macroBytes = ReadAll(macroFile);
    // The length is passed explicitly because the second expected byte is zero, where a plain C
    // string would end.
    EXPECT_EQ(macroBytes.mid(3, 2), QByteArray("\x2A\x00", 2));

    // Imported into an empty project: one block named after the file, with a pin per macro pin.
    answer = QMessageBox::No;
    // Reopening drops the circuit drawn since the first save and leaves just the one text on the
    // sheet.
    ASSERT_TRUE(w.OpenProject(project));
    const int before = main.ObjectCount();
    ASSERT_TRUE(w.ImportMacroFile(macroFile, false, main));
    TMakro* block = nullptr;
    for (const auto& o : main.Objects())
        if (auto* m = dynamic_cast<TMakro*>(o.get())) block = m;
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->MacroName.str(), QStringLiteral("VeryLongMa"));
    EXPECT_EQ(block->PinTotal, 2);
    EXPECT_TRUE(block->GetSelected());
    ASSERT_NE(block->InnerSheet(), nullptr);
    // The first text is the project's own: saving as a macro writes the whole sheet, not only what
    // DrawMacroCircuit added.
    EXPECT_EQ(ClassNames(*block->InnerSheet()),
              QStringList({"TText", "TBTPin", "TBTPin", "TGrundBT", "TText"}));
    EXPECT_GT(main.ObjectCount(), before);
    EXPECT_TRUE(errors.isEmpty());

    // Components, wires, labels and the macro with its inner sheet: saved, reopened, saved again.
    Add<TGrundBT>(main, {2000, 0});
    main.AddWire({2000, 800}, {2600, 800});
    const QString full = Path("Full.prj");
    ASSERT_TRUE(w.SaveProject(full));
    const QByteArray first = ReadAll(full);
    ASSERT_TRUE(w.OpenProject(full));
    const QString again = Path("Again.prj");
    ASSERT_TRUE(w.SaveProject(again));
    // Comparing bytes catches any stored value that is lost or changed on reading, without naming
    // each one. The class list below makes sure the files agree on real content.
    EXPECT_EQ(ReadAll(again), first);
    EXPECT_EQ(ClassNames(main), QStringList({"TText", "TMakro", "TGrundBT"}));
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(AppTest, MacroFileBeingEditedTakesTheNameOfItsSave) {
    MainWindow& w = Start();
    DrawMacroCircuit(w.MainSheet());
    const QString timer = Path("Timer.mak");
    ASSERT_TRUE(w.SaveProject(timer));
    // Saving an unnamed project as a macro must not give it the macro's name.
    EXPECT_TRUE(w.CurrentFileName().isEmpty());
    // Opened as a project, a macro file is saved back as a macro under its own name.
    answer = QMessageBox::No;
    ASSERT_TRUE(w.OpenProject(timer));
    const QString copy = Path("Copy.mak");
    ASSERT_TRUE(w.SaveProject(copy));
    // Unlike a project saved as a macro, the open file is itself a macro here, so the new name
    // becomes the current one.
    EXPECT_EQ(w.CurrentFileName(), copy);
    EXPECT_EQ(ReadAll(copy), ReadAll(timer));
}

TEST_F(AppTest, SaveAsMacroWithoutMacroPinsIsRefusedWithTheMessage) {
    MainWindow& w = Start();
    Add<TGrundBT>(w.MainSheet(), {0, 0});
    QStringList shown;
    w.ShowInfo = [&](const QString& caption, const QString& text) { shown << caption << text; };
    EXPECT_FALSE(w.CheckMacroSave());
    // Each message adds two entries, caption and text, so a size of 2 means exactly one message.
    // It is an ASSERT because both entries are indexed next.
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Als Makro speichern (")));
    EXPECT_EQ(shown[1],
              QString::fromUtf8("Diese Schaltung hat keine Pins für Makros definiert.\rWechseln Sie "
                                "evt. in das Innenleben eines Makros\rum dieses zu ändern und zu "
                                "speichern."));
}

TEST_F(AppTest, LibraryFileCarriesNoFrontPanelDataAndReadsBack) {
    MainWindow& w = Start();
    TPlatine& main = w.MainSheet();
    Add<TGrundBT>(main, {0, 0});
    Add<TGrundBT>(main, {600, 0});
    Add<TText>(main, {0, 800});
    const QString project = Path("Gates.prj");
    ASSERT_TRUE(w.SaveProject(project));
    const QString library = Path("Gates.bib");
    ASSERT_TRUE(w.SaveLibrary(library));
    EXPECT_FALSE(main.LibraryMode);
    EXPECT_EQ(w.CurrentFileName(), project);
    const QByteArray bytes = ReadAll(library);
    // No front-panel flag (one byte) for either component.
    EXPECT_EQ(bytes.size(), ReadAll(project).size() - 2);

    // Reading the header must stop exactly at its end, since the objects follow directly behind
    // it.
    ValueReader header(bytes, StreamKind::File, kFormatVersion);
    EXPECT_EQ(ReadLibraryHeader(header), 42);
    EXPECT_EQ(header.Position(), kProjectHeaderSize);

    answer = QMessageBox::No;
    ASSERT_TRUE(w.OpenLibrary(library));
    EXPECT_FALSE(ImportingFlag);
    // Three names and not six: opening a library replaces what was on the sheet instead of adding
    // to it.
    EXPECT_EQ(ClassNames(main), QStringList({"TGrundBT", "TGrundBT", "TText"}));
    ASSERT_TRUE(w.SaveLibrary(Path("Again.bib")));
    EXPECT_EQ(ReadAll(Path("Again.bib")), bytes);
}

TEST_F(AppTest, TruncatedMacroOrLibraryFileIsRefusedAndChangesNothing) {
    MainWindow& w = Start();
    TPlatine& main = w.MainSheet();
    DrawMacroCircuit(main);
    const QString macroFile = Path("Timer.mak");
    ASSERT_TRUE(w.SaveProject(macroFile));
    const QString library = Path("Lib.bib");
    ASSERT_TRUE(w.SaveLibrary(library));
    const QByteArray macroBytes = ReadAll(macroFile);
    const QByteArray libraryBytes = ReadAll(library);

    // The cuts fall inside the header, exactly behind it, in the middle of the data and one byte
    // before the end, so even a single missing byte has to be noticed.
    for (const qsizetype cut :
         {qsizetype(3), qsizetype(kProjectHeaderSize), macroBytes.size() / 2, macroBytes.size() - 1}) {
        WriteAll(Path("Cut.mak"), macroBytes.left(cut));
        const QStringList names = ClassNames(main);
        // ClassNames leaves out segments, so the object count is compared too.
        const int count = main.ObjectCount();
        // Cleared in each round, so the single error expected below belongs to this cut.
        errors.clear();
        EXPECT_FALSE(w.ImportMacroFile(Path("Cut.mak"), false, main)) << cut;
        ASSERT_EQ(errors.size(), 1) << cut;
        EXPECT_TRUE(errors[0].contains(QStringLiteral("Cut.mak"))) << cut;
        EXPECT_EQ(main.ObjectCount(), count) << cut;
        EXPECT_EQ(ClassNames(main), names) << cut;
    }

    // A truncated library leaves an empty unnamed project and the file as it was.
    WriteAll(Path("Cut.bib"), libraryBytes.left(libraryBytes.size() / 2));
    answer = QMessageBox::No;
    errors.clear();
    EXPECT_FALSE(w.OpenLibrary(Path("Cut.bib")));
    EXPECT_EQ(errors.size(), 1);
    // An import must leave the sheet alone when it fails, but opening a library replaces the
    // sheet, so a failure here ends with nothing on it.
    EXPECT_EQ(main.ObjectCount(), 0);
    EXPECT_TRUE(w.CurrentFileName().isEmpty());
    EXPECT_EQ(ReadAll(Path("Cut.bib")), libraryBytes.left(libraryBytes.size() / 2));
    // The flag has to be down after a failed load as well as after a successful one.
    EXPECT_FALSE(ImportingFlag);
}
