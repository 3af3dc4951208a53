/*
 * Supplies the component palette: the category table, the loading of library files into objects, a
 * search over their captions and the building of library bytes from class names. TBibo reads one
 * file at a time, creating each object through the class registry and letting it read its own
 * record. The search index runs the existing category files through a TBibo and keeps only
 * captions and class names. Two global flags are raised during a load and put back on every exit,
 * including errors.
 */
#include "core/app/Palette.h"

#include <QFile>
#include <QFileInfo>

#include "core/app/AppLinks.h"
#include "core/app/LibraryFiles.h"
#include "core/model/IOBauteil.h"
#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "core/sheet/ClassRegistry.h"
#include "core/sheet/Platine.h"
#include "core/sheet/ValueStream.h"
#include "platform/AppPaths.h"

namespace {

// A null German text marks the row whose caption comes from Translate() instead of the three
// language columns. The captions are UTF-8, the file names Latin-1.
struct CategoryRecord {
    const char* German;
    const char* English;
    const char* French;
    const char* File;
    int Group;
};

// clang-format off
constexpr CategoryRecord kCategories[kPaletteCategoryCount] = {
    {"Bedienung digital", "Digital controls", "Commandes digitales", "bedien_d.bib", 0},
    {"Bedienung analog", "Analogue controls", "Commandes analogiques", "bedien_a.bib", 0},
    {"Gatter", "Gates", "Portes", "gatter.bib", 1},
    {"Flipflops", "Flip-flops", "Flip-flops", "flipflop.bib", 1},
    {"Zähler", "Counter", "Compteurs", "zaehler.bib", 1},
    {"Register", "Register", "Registres", "register.bib", 1},
    {"Schieberegister", "Shift register", "Reg. à décalage", "schieber.bib", 1},
    {"Multiplexer", "Multiplexer", "Multiplexeurs", "mux.bib", 1},
    {"Arithmetik", "Arithmetic", "Arithmétique", "arithm.bib", 1},
    {"Ram && Rom", "RAM && ROM", "RAM && ROM", "ramrom.bib", 1},
    {"Zeitgeber", "Timer", "Timers", "timer.bib", 1},
    {"Diverses", "Miscellaneous", "Divers", "diverses.bib", 3},
    {"Allgemein, PC", "Miscellaneous", "PC général", "hardware.bib", 4},
    {"Berechnung", "Calculation", "Calcul", "Math.bib", 2},
    {"AD/DA-Wandler", "AD/DA", "AN/NA", "wandler.bib", 1},
    {"Sonstige", "Miscellaneous", "Divers", "analog.bib", 2},
    {"Anzeigen", "Displays", "Afficheurs", "anzeigen.bib", 0},
    {"Digitales", "Logic", "Logique", "digital.bib", 1},
    {"Kolter", "Kolter", "Kolter", "kolter.bib", 4},
    {"ELV", "ELV", "ELV", "elv.bib", 4},
    {"ModulBus", "ModulBus", "ModulBus", "modulbus.bib", 4},
    {"RS-232", "RS-232", "RS-232", "com.bib", 4},
    {"Uhren", "Clocks", "Horloges", "uhren.bib", 0},
    {"Dekoder", "Decoder", "Décodeur", "dekoder.bib", 1},
    {"Multimeter", "Multimeter", "Multimètres", "dmm.bib", 4},
    {"Relaiskarten", "Relay cards", "Cartes Relais", "relais.bib", 4},
    {"Portzugriffe", "Port access", "Port d´accès", "ports.bib", 4},
    {"Digitales", "Logic", "Logique", "digital.bib", 1},
    {"BMC", "BMC", "BMC", "bmc.bib", 4},
    {"Meilhaus", "Meilhaus", "Meilhaus", "meilhaus.bib", 4},
    {"Phidgets", "Phidgets", "Phidgets", "phidgets.bib", 4},
    {"LabJack", "LabJack", "LabJack", "labjack.bib", 4},
    {"Hygrosens", "Hygrosens", "Hygrosens", "Hygrosens.bib", 4},
    {"fischertechnik", "fischertechnik", "fischertechnik", "fischertechnik.bib", 4},
    {"Regler", "Controllers", "Controlleurs", "Regler.bib", 2},
    {"Strings", "Strings", "Chaîne", "Strings.bib", 3},
    {"Schreiber", "Plots", "Plots", "Schreiber.bib", 0},
    {"Dateizugriff", "File access", "Fichers", "Files.bib", 3},
    {"DDE", "DDE", "DDE", "DDE.bib", 3},
    {nullptr, nullptr, nullptr, "Hotkeys.bib", 3},
    {"Conrad", "Conrad", "Conrad", "Conrad.bib", 4},
    {"Velleman", "Velleman", "Velleman", "Velleman.bib", 4},
    {"OPC", "OPC", "OPC", "OPC.bib", 4},
    {"MIDI", "MIDI", "MIDI", "MIDI.bib", 4},
    {"Vergleicher", "Comparators", "Comparateurs", "Vergleicher.bib", 2},
    {"Verstärker", "Amplifiers", "Amplificateurs", "Verstaerker.bib", 2},
    {"Multiplexer", "Multiplexer", "Multiplexeurs", "AMUX.bib", 2},
    {"Quellen", "Sources", "Sources", "Quellen.bib", 2},
    {"Plus,Masse,Test", "Vcc,Ground,Test", "Vcc,Ground,Test", "Masse.bib", 3},
    {"Andere Hersteller", "Other manufacturers", "Autres fabricants", "HW_Andere.bib", 4},
};
// clang-format on

// Restores a global flag however the scope is left.
class FlagSet {
public:
    // Remembers the earlier value instead of assuming false, so a nested use does not clear a flag
    // its caller had already raised.
    explicit FlagSet(bool& flag) : flag_(flag), before_(flag) { flag_ = true; }
    ~FlagSet() { flag_ = before_; }
    // A copy would put the flag back a second time, at the wrong moment.
    FlagSet(const FlagSet&) = delete;
    FlagSet& operator=(const FlagSet&) = delete;

private:
    bool& flag_;
    bool before_;
};

// Each stored object takes at least its class name and its record version.
constexpr qint64 kMinObjectBytes = 4;

}  // namespace

// Language 1 picks English, 2 French and anything else German. The texts are copied for the
// language set at the time of the call, so a later switch needs a new call. The order is that of
// the table.
std::vector<PaletteCategory> PaletteCategories() {
    const int language = LanguageIndex;
    std::vector<PaletteCategory> table;
    table.reserve(kPaletteCategoryCount);
    for (const CategoryRecord& r : kCategories) {
        PaletteCategory c;
        if (!r.German)
            c.Name = Translate(QStringLiteral("Hotkeys"));
        else
            c.Name = QString::fromUtf8(language == 1 ? r.English : language == 2 ? r.French : r.German);
        c.FileName = QString::fromLatin1(r.File);
        c.Group = r.Group;
        table.push_back(std::move(c));
    }
    return table;
}

QString PaletteLibraryFolder() {
    return WithTrailingSeparator(ProgramPath(QStringLiteral("VLQ_BIBO\\")));
}

// ---------------------------------------------------------------- TBibo

TBibo::TBibo(const ClassRegistry& registry) : OnReadHeader(ReadLibraryHeader), registry_(registry) {}

TBibo::~TBibo() = default;

void TBibo::Clear() {
    items_.clear();
}

// The former items are dropped before the file is opened, so they are gone even when opening
// fails. If a record turns out to be broken, the result is false and LastError names the file, but
// the objects read before it stay in the list.
bool TBibo::LoadLibrary(const QString& fileName) {
    FileName = fileName;
    LastError.clear();
    Clear();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        LastError = QStringLiteral("%1: %2").arg(fileName, file.errorString());
        return false;
    }
    const QByteArray data = file.readAll();
    file.close();
    const FlagSet loading(PaletteLoading);
    try {
        ReadLibrary(data);
    } catch (const StreamError& e) {
        LastError = QStringLiteral("%1: %2").arg(fileName, e.message());
        return false;
    }
    return true;
}

// Data of no more than one byte counts as an empty library, not as an error.
void TBibo::ReadLibrary(const QByteArray& data) {
    if (data.size() <= 1) return;
    // The format version is known only after the header, so a first reader takes the header and a
    // second one, made with the version found, goes on from the same position. Without a header
    // callback the current version is assumed and reading starts at the first byte.
    ValueReader header(data, StreamKind::File, kFormatVersion);
    Version = OnReadHeader ? OnReadHeader(header) : kFormatVersion;
    ValueReader reader(data, StreamKind::File, Version);
    reader.Seek(header.Position());

    const FlagSet importing(ImportingFlag);
    // The bytes left limit the count: 400 bytes can hold at most 100 objects of 4 bytes. This
    // keeps a damaged count from driving the loop, and the cap at INT32_MAX keeps the conversion
    // from overflowing.
    const int32_t n = reader.ReadCount(
        0, static_cast<int32_t>(std::min<qint64>(reader.BytesLeft() / kMinObjectBytes, INT32_MAX)),
        "object count");
    for (int32_t i = 1; i <= n; ++i) {
        const QString name = reader.ReadString();
        // Old hardware class names are registered by the hardware library, so one lookup
        // serves both.
        std::unique_ptr<TBauteil> object = registry_.Create(name);
        // The read cannot skip an unknown class: no record length is stored before the record, so
        // the start of the next object would not be known.
        if (!object)
            reader.Fail(QStringLiteral("Unknown class \"%1\" (object %2 of %3)").arg(name).arg(i).arg(n));
        // Adds the class and its place in the file to the message but passes on the original
        // offset, so the error still points to the byte where reading stopped.
        try {
            object->ReadRecord(reader);
        } catch (const StreamError& e) {
            throw StreamError(
                QStringLiteral("%1 (object %2 of %3): %4").arg(name).arg(i).arg(n).arg(e.message()),
                e.offset());
        }
        // Added only once its record has been read completely; an object that fails is freed and
        // never appears in the list.
        items_.push_back(std::move(object));
    }
}

// Turns the first line break of a caption into a space, so "Bustreiber\rdigital" becomes
// "Bustreiber digital". Objects that are not a TIOBauteil have no caption and give an empty text.
QString TBibo::ItemCaption(const TBauteil& item) {
    const auto* component = dynamic_cast<const TIOBauteil*>(&item);
    if (!component) return {};
    QString caption = component->GetDefaultCaption();
    const qsizetype cr = caption.indexOf(QLatin1Char('\r'));
    if (cr >= 0) caption[cr] = QLatin1Char(' ');
    return caption;
}

// ---------------------------------------------------------------- search

void PaletteSearchIndex::Build(TBibo& bibo, const QString& folder,
                               const std::vector<PaletteCategory>& categories) {
    // The two lists grow together, and a caption's class name stands at the same index. The
    // caller's TBibo serves as a work area: what it held is lost and it is empty afterwards.
    names_.clear();
    keys_.clear();
    for (const PaletteCategory& category : categories) {
        const QString path = ResolvePath(folder, category.FileName);
        if (!QFileInfo(path).isFile()) continue;
        // The result is not checked: after a failed load the objects read up to the error are
        // still indexed.
        bibo.LoadLibrary(path);
        for (const auto& item : bibo.Items()) {
            if (!dynamic_cast<const TIOBauteil*>(item.get())) continue;
            const QString name = TBibo::ItemCaption(*item);
            // The first category to offer a caption keeps it, whatever the case of later ones. The
            // table lists "digital.bib" twice, and the second pass therefore adds nothing.
            if (names_.contains(name, Qt::CaseInsensitive)) continue;
            names_.append(name);
            keys_.append(QString::fromLatin1(item->ClassName()));
        }
    }
    bibo.Clear();
}

// Sorts a copy, because reordering names_ itself would break its match with keys_.
QStringList PaletteSearchIndex::Names() const {
    QStringList sorted = names_;
    sorted.sort();
    return sorted;
}

// Every word has to occur somewhere in the caption, in any order and case: "4 add" finds "Full
// adder (4 bit)". A text without words finds all names.
QStringList PaletteSearchIndex::Find(const QString& text) const {
    const QStringList words = text.toUpper().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QStringList found;
    for (const QString& name : names_) {
        const QString upper = name.toUpper();
        bool all = true;
        for (const QString& word : words) all = all && upper.contains(word);
        if (all) found.append(name);
    }
    found.sort();
    return found;
}

// Matches exactly, including case, so the name should be passed as Names() or Find() returned it.
// An unknown name gives an empty text.
QString PaletteSearchIndex::KeyOf(const QString& name) const {
    const qsizetype i = names_.indexOf(name);
    return i < 0 ? QString() : keys_[i];
}

// ---------------------------------------------------------------- generating libraries

QByteArray GenerateLibraryBytes(const QStringList& classes, const ClassRegistry& registry,
                                QStringList* missing) {
    // A temporary sheet collects one new object per class in the order given. Names the registry
    // cannot create are left out and, if the caller passed a list, added to it.
    TPlatine sheet;
    sheet.Registry = &registry;
    for (const QString& name : classes) {
        std::unique_ptr<TBauteil> object = registry.Create(name);
        if (!object) {
            if (missing) missing->append(name);
            continue;
        }
        sheet.AppendObject(std::move(object));
    }
    FrontPanelLink noPanel;
    return LibraryFileBytes(sheet, noPanel);
}
