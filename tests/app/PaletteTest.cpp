// The palette's category table, libraries generated from the registry and read back, and the
// quick search over all category libraries.
#include <gtest/gtest.h>

#include <QDir>
#include <QSet>
#include <QFile>
#include <QTemporaryDir>

#include "app/ClassRegistration.h"
#include "app/LibraryFiles.h"
#include "app/Pairing.h"
#include "app/Palette.h"
#include "core/model/Bauteil.h"
#include "core/model/IOBauteil.h"
#include "core/model/Segment.h"
#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "core/sheet/ClassRegistry.h"
#include "core/sheet/Platine.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/PanelLink.h"
#include "platform/AppPaths.h"

namespace {

class LanguageScope {
public:
    // The old index is saved in the initializer list, before the body overwrites the global.
    explicit LanguageScope(uint8_t language) : before_(LanguageIndex) { LanguageIndex = language; }
    // Runs on every way out of the scope, including the early return of a failed ASSERT, so a
    // language never leaks into the next test.
    ~LanguageScope() { LanguageIndex = before_; }
    // A copy would write the saved language back a second time, possibly after another scope had
    // set its own.
    LanguageScope(const LanguageScope&) = delete;
    LanguageScope& operator=(const LanguageScope&) = delete;

private:
    uint8_t before_;
};

const ClassRegistry& Registry() {
    // Filled once on first use and then shared as const, so the tests cannot influence each other
    // through it.
    static const ClassRegistry registry = [] {
        ClassRegistry r;
        registerProgramClasses(r);
        return r;
    }();
    return registry;
}

// ASSERT needs a void function and leaves only this helper, so the calling test goes on after a
// failure. The file is closed when the helper returns, before a caller loads it.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Keeps the order of the items, so comparing the lists also checks the order in which the library
// was read.
QStringList ClassNames(const TBibo& bibo) {
    QStringList names;
    for (const auto& item : bibo.Items()) names.append(QString::fromLatin1(item->ClassName()));
    return names;
}

QStringList Captions(const TBibo& bibo) {
    QStringList captions;
    for (const auto& item : bibo.Items()) captions.append(TBibo::ItemCaption(*item));
    return captions;
}

// Components read into a sheet are paired with their elements as in the main window.
class PairingHost : public ISheetHost {
public:
    // Keeps only a reference, so the panel must outlive the host.
    explicit PairingHost(FrontPanelLink& panel) : panel_(panel) {}
    void OnNeuesBauteil(TPlatine& sheet, TIOBauteil& component, ValueReader& reader, uint8_t version) override {
        // The same reader is passed on, so the element's data is taken from the place where the
        // component's record ended and the sheet continues behind it.
        CreateFrontElement(panel_, sheet, component, reader, version);
    }

private:
    FrontPanelLink& panel_;
};

}  // namespace

TEST(PaletteCategories, NamesFilesAndGroupsInEachLanguage) {
    struct Row {
        int index;
        const char* german;
        const char* english;
        const char* french;
        const char* file;
        int group;
    };
    // A sample of the table, addressed by position, so inserting or moving a category shifts these
    // indexes. The doubled ampersand is how Qt menu texts show a single one.
    const Row rows[] = {
        {0, "Bedienung digital", "Digital controls", "Commandes digitales", "bedien_d.bib", 0},
        {4, "Zähler", "Counter", "Compteurs", "zaehler.bib", 1},
        {9, "Ram && Rom", "RAM && ROM", "RAM && ROM", "ramrom.bib", 1},
        {13, "Berechnung", "Calculation", "Calcul", "Math.bib", 2},
        {16, "Anzeigen", "Displays", "Afficheurs", "anzeigen.bib", 0},
        {26, "Portzugriffe", "Port access", "Port d´accès", "ports.bib", 4},
        {27, "Digitales", "Logic", "Logique", "digital.bib", 1},
        {39, "Hotkeys", "Hotkeys", "Raccourcis", "Hotkeys.bib", 3},
        {48, "Plus,Masse,Test", "Vcc,Ground,Test", "Vcc,Ground,Test", "Masse.bib", 3},
        {49, "Andere Hersteller", "Other manufacturers", "Autres fabricants", "HW_Andere.bib", 4},
    };
    // Record 39 is named by the dictionary, which start-up builds.
    if (TranslationTable().empty()) BuildTranslationTable();
    for (uint8_t language = 0; language < 3; ++language) {
        const LanguageScope scope(language);
        // Fetched after the language is set, because the names are those of the language current
        // at the call. File name and group must be the same in all three.
        const std::vector<PaletteCategory> table = PaletteCategories();
        ASSERT_EQ(table.size(), size_t(kPaletteCategoryCount));
        for (const Row& row : rows) {
            const PaletteCategory& c = table[size_t(row.index)];
            const char* name = language == 0 ? row.german : language == 1 ? row.english : row.french;
            // The expected names hold letters outside ASCII and are decoded as UTF-8; the file
            // names are plain ASCII.
            EXPECT_EQ(c.Name, QString::fromUtf8(name)) << row.index << " in language " << int(language);
            EXPECT_EQ(c.FileName, QString::fromLatin1(row.file)) << row.index;
            EXPECT_EQ(c.Group, row.group) << row.index;
        }
    }
}

TEST(PaletteCategories, EveryNameAndFileFitsItsFieldAndEveryGroupIsAMenu) {
    const LanguageScope scope(2);
    for (const PaletteCategory& c : PaletteCategories()) {
        // size() counts UTF-16 units, so an accented letter such as "é" counts as one and not as
        // its two UTF-8 bytes.
        EXPECT_LE(c.Name.size(), 30) << c.Name.toStdString();
        EXPECT_LE(c.FileName.size(), 20) << c.FileName.toStdString();
        EXPECT_TRUE(c.FileName.endsWith(QLatin1String(".bib")));
        EXPECT_GE(c.Group, 0);
        EXPECT_LE(c.Group, 4);
    }
}

TEST(PaletteLibrary, GeneratedLibraryReadsBackWithItsPartsAndCaptions) {
    const LanguageScope scope(1);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("flipflop.bib"));
    QStringList missing;
    WriteFile(path, GenerateLibraryBytes({"TBTRSFF", "TBTJKFF", "TBTAnd"}, Registry(), &missing));
    EXPECT_TRUE(missing.isEmpty());

    // The flag is compared with its value before the call, so the test asks that loading restores
    // it and does not depend on what it was.
    const bool loadingBefore = PaletteLoading;
    TBibo bibo(Registry());
    ASSERT_TRUE(bibo.LoadLibrary(path)) << bibo.LastError.toStdString();
    EXPECT_EQ(PaletteLoading, loadingBefore);
    EXPECT_FALSE(ImportingFlag);
    EXPECT_EQ(bibo.FileName, path);
    EXPECT_EQ(bibo.Version, kFormatVersion);
    EXPECT_EQ(ClassNames(bibo), (QStringList{"TBTRSFF", "TBTJKFF", "TBTAnd"}));
    // The first carriage return of a two-line caption becomes a blank.
    EXPECT_EQ(Captions(bibo), (QStringList{"RS-FF", "JK-FF (master-slave)", "AND"}));

    // Loading another library replaces the items.
    const QString gates = dir.filePath(QStringLiteral("gatter.bib"));
    // The list of missing classes is optional and left out here. The items check below would
    // reveal a class that was not built.
    WriteFile(gates, GenerateLibraryBytes({"TBTInverter"}, Registry()));
    ASSERT_TRUE(bibo.LoadLibrary(gates));
    EXPECT_EQ(ClassNames(bibo), QStringList{"TBTInverter"});
}

TEST(PaletteLibrary, EveryCategoryLibraryIsAWholeLibraryFile) {
    // As the build writes them: header, sheet part, design part and window record, read back by
    // the readers of an opened project down to the last byte.
    const LanguageScope scope(0);
    // A set, because categories may share a file name and each file needs to be checked only once.
    QSet<QString> files;
    for (const PaletteCategory& category : PaletteCategories()) files.insert(category.FileName);
    // With no files the loop below would pass without having checked anything.
    ASSERT_FALSE(files.isEmpty());
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        QStringList missing;
        const QStringList classes = CategoryLibraryClasses().value(file);
        const QByteArray bytes = GenerateLibraryBytes(classes, Registry(), &missing);
        // What the library should hold is the category's list without the classes reported
        // missing. removeOne drops one entry per report and keeps the order: A, X, B with X
        // missing gives A, B.
        QStringList built = classes;
        for (const QString& name : missing) built.removeOne(name);

        // The version stands in the data itself, so a first reader takes the header and a second
        // one, set to version 42, continues from the position where the header ended.
        ValueReader header(bytes, StreamKind::File, kFormatVersion);
        ASSERT_EQ(ReadLibraryHeader(header), 42);
        ValueReader reader(bytes, StreamKind::File, 42);
        reader.Seek(header.Position());
        // The sheet part as the editor reads it, components paired with the panel's elements;
        // library parts are imported parts, as the palette and "LoadBibo" read them.
        const std::unique_ptr<FrontPanelLink> panel = CreateFrontPanelLink();
        PairingHost host(*panel);
        TPlatine sheet(&host);
        // The sheet creates its objects by class name, so the registry must be set before
        // ReadSheet.
        sheet.Registry = &Registry();
        ImportingFlag = true;
        // EXPECT and not ASSERT: after an exception the test still reaches the next line and
        // clears the global flag.
        EXPECT_NO_THROW(sheet.ReadSheet(reader));
        ImportingFlag = false;
        QStringList read;
        for (const auto& o : sheet.Objects())
            if (auto* c = dynamic_cast<TIOBauteil*>(o.get())) {
                read.append(QString::fromLatin1(o->ClassName()));
                // Placed on the grid, as the palette places it, every pin lies on the grid too,
                // mirrored or not, and its stub lies on it: a wire drawn to it connects.
                for (const bool mirrored : {false, true}) {
                    c->SetMirrored(mirrored);
                    for (const auto* pins : {&c->Inputs, &c->Outputs})
                        for (const TBauteilPin& pin : *pins) {
                            // Pins hold sheet coordinates, so the component's origin is
                            // subtracted. With a component at 100,50, a pin at 116,58 has the
                            // offset 16,8, which fits a grid of 8. Negative offsets work too, as
                            // -16 % 8 is 0.
                            const QPoint at(pin.X - c->X, pin.Y - c->Y);
                            EXPECT_TRUE(at.x() % sheet.SheetGrid == 0 && at.y() % sheet.SheetGrid == 0)
                                << o->ClassName() << (mirrored ? " mirrored" : "") << " pin "
                                << pin.Name().toStdString() << " at " << at.x() << "," << at.y();
                        }
                }
                // The stubs are compared only after mirroring there and back, so they must have
                // followed their pins through both changes.
                c->SetMirrored(false);
                for (const auto* pins : {&c->Inputs, &c->Outputs})
                    for (const TBauteilPin& pin : *pins)
                        EXPECT_TRUE(pin.Stub && pin.Stub->StartPoint == QPoint(pin.X, pin.Y))
                            << o->ClassName() << " pin " << pin.Name().toStdString();
            }
        EXPECT_EQ(read, built);
        // Goes on with the same reader just behind the sheet part. If this fails, the checks on
        // the rest of the file have no meaning, so the test stops.
        ASSERT_NO_THROW(panel->ReadProjectParts(reader));
        EXPECT_TRUE(reader.AtEnd()) << reader.BytesLeft() << " bytes left";
        EXPECT_EQ(panel->Caption(), QStringLiteral("Frontplatte"));
        EXPECT_EQ(panel->PageCount(), 1);
        EXPECT_EQ(panel->NormalGeometry().topLeft(), QPoint(185, 80));  // the editor's default place
    }
}

TEST(PaletteLibrary, ClassMissingFromTheRegistryIsLeftOut) {
    QStringList missing;
    const QByteArray bytes =
        GenerateLibraryBytes({"TBTNand", "TBTNotBuiltYet", "TBTNor", "TBTAlsoAbsent"}, Registry(), &missing);
    // Absent classes are reported in the order asked for, and the ones after them are still
    // written.
    EXPECT_EQ(missing, (QStringList{"TBTNotBuiltYet", "TBTAlsoAbsent"}));
    TBibo bibo(Registry());
    // Reads from memory, without a file, so here a failure is not turned into a return value by
    // LoadLibrary.
    bibo.ReadLibrary(bytes);
    EXPECT_EQ(ClassNames(bibo), (QStringList{"TBTNand", "TBTNor"}));
}

TEST(PaletteLibrary, OneByteOrLessIsAnEmptyPalette) {
    QTemporaryDir dir;
    for (const QByteArray& bytes : {QByteArray(), QByteArray(1, '\x02')}) {
        const QString path = dir.filePath(QStringLiteral("tiny.bib"));
        // Opening with WriteOnly truncates the file, so the second pass does not see bytes of the
        // first.
        WriteFile(path, bytes);
        TBibo bibo(Registry());
        // Too short even for a header, yet this counts as success with no items, unlike the
        // damaged files in the next test.
        EXPECT_TRUE(bibo.LoadLibrary(path));
        EXPECT_TRUE(bibo.Items().empty());
    }
}

TEST(PaletteLibrary, DamagedOrMissingLibraryIsRefusedAndReported) {
    QTemporaryDir dir;
    const QByteArray good = GenerateLibraryBytes({"TBTOr", "TBTExor"}, Registry());
    // Where the damage lies decides how much of the library stays.
    struct Case {
        const char* what;
        QByteArray bytes;
        // Objects read completely before the damage stay in the palette. Only the last case gets
        // past its first object, so only there TBTOr is kept.
        QStringList kept;
    };
    QByteArray unknownSecond = good;
    const qsizetype exor = unknownSecond.indexOf("TBTExor");
    ASSERT_GT(exor, 0);
    // The replacement has the same seven characters as the original, so lengths and positions in
    // the file stay right and the unknown name is the only damage.
    unknownSecond.replace(exor, 7, "TBTXxxx");
    const Case cases[] = {
        {"cut inside the first object", good.left(12), {}},
        {"count larger than the file", good.left(5) + QByteArray("\x04\xff\xff\xff\x7f", 5), {}},
        {"header only", good.left(5), {}},
        {"unknown second class", unknownSecond, {"TBTOr"}},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(QStringLiteral("damaged.bib"));
        WriteFile(path, c.bytes);
        TBibo bibo(Registry());
        EXPECT_FALSE(bibo.LoadLibrary(path)) << c.what;
        // The message must give the full path in quotation marks, so that the user can tell which
        // file was refused.
        EXPECT_TRUE(bibo.LastError.contains(u'"' + path + u'"')) << c.what << ": " << bibo.LastError.toStdString();
        EXPECT_EQ(ClassNames(bibo), c.kept) << c.what;
        // Both globals must be back to false even after a failed load. If ImportingFlag stayed
        // set, components read later would be treated as imported parts.
        EXPECT_FALSE(PaletteLoading) << c.what;
        EXPECT_FALSE(ImportingFlag) << c.what;
    }
    TBibo bibo(Registry());
    EXPECT_FALSE(bibo.LoadLibrary(dir.filePath(QStringLiteral("absent.bib"))));
    EXPECT_FALSE(bibo.LastError.isEmpty());
    EXPECT_TRUE(bibo.Items().empty());
}

TEST(PaletteSearch, IndexesEveryLibraryOnceAndFindsAllWordsInAnyCase) {
    const LanguageScope scope(0);
    QTemporaryDir dir;
    // Lower-case file names on disk: the category table's spellings are matched in any case.
    WriteFile(dir.filePath(QStringLiteral("gatter.bib")),
              GenerateLibraryBytes({"TBTAnd", "TBTNand"}, Registry()));
    WriteFile(dir.filePath(QStringLiteral("flipflop.bib")),
              GenerateLibraryBytes({"TBTRSFF", "TBTJKFF", "TBTDFFF"}, Registry()));
    // A second library holding a name already indexed adds nothing.
    WriteFile(dir.filePath(QStringLiteral("masse.bib")),
              GenerateLibraryBytes({"TBTAnd", "TBTMasse"}, Registry()));
    // An unreadable library among the others must not stop the index: the names from the remaining
    // files are still expected below.
    WriteFile(dir.filePath(QStringLiteral("zaehler.bib")), QByteArray("damaged"));

    TBibo bibo(Registry());
    PaletteSearchIndex index;
    // The folder is passed with its closing slash. Categories whose file is not in the folder add
    // nothing, as only four files exist here.
    index.Build(bibo, dir.path() + u'/', PaletteCategories());
    // The palette is only a tool for reading each library in turn and is left empty when the index
    // is done.
    EXPECT_TRUE(bibo.Items().empty());

    const QStringList all = index.Names();
    // Counts entries that equal "AND" exactly, so "NAND" does not disturb the result although two
    // libraries hold TBTAnd.
    EXPECT_EQ(all.count(QStringLiteral("AND")), 1);
    EXPECT_TRUE(all.contains(QStringLiteral("JK-FlipFlop (master-slave)")));
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
    EXPECT_EQ(index.KeyOf(QStringLiteral("JK-FlipFlop (master-slave)")), QStringLiteral("TBTJKFF"));
    // The lookup of a key needs the exact spelling of the name, unlike Find, which ignores case.
    // An unknown name gives an empty string.
    EXPECT_EQ(index.KeyOf(QStringLiteral("and")), QString());

    struct Query {
        const char* text;
        QStringList found;
    };
    // The text is split at blanks, and each word must occur somewhere in the name, in any order.
    // So "AND" also finds "NAND", and "  slave  jk" finds the JK flip-flop despite extra blanks
    // and reversed words.
    const Query queries[] = {
        {"nand", {"NAND"}},
        {"AND", {"AND", "NAND"}},
        {"  slave  jk", {"JK-FlipFlop (master-slave)"}},
        {"d-ff flanken", {"D-FF (flankengest.)"}},
        {"master", {"JK-FlipFlop (master-slave)"}},
        {"zzz", {}},
    };
    for (const Query& q : queries) EXPECT_EQ(index.Find(QString::fromUtf8(q.text)), q.found) << q.text;
    // Blanks alone contain no word to test, so no name is ruled out and the whole sorted list
    // comes back.
    EXPECT_EQ(index.Find(QStringLiteral("  ")), all);
}
