/*
 * Fills the component palette from library files, lays its items out in one column, paints them
 * and finds the item under a pixel. A load replaces the item list, the layout then records each
 * item's lower edge, and the hit tests search those edges, so they answer for the latest layout.
 * Positions are kept in sheet units, and the scale turns them into pixels. The row number in the
 * category table is the key shared by the menu layout and the stepping between categories. The
 * search index is built by loading one library after another, and the last part generates library
 * bytes from class names.
 */
#include "app/Palette.h"

#include <QFile>
#include <QHash>
#include <QFileInfo>
#include <QPainter>

#include "app/EditorSettings.h"
#include "app/ErrorTexts.h"
#include "app/LibraryFiles.h"
#include "core/model/IOBauteil.h"
#include "core/model/Makro.h"
#include "core/model/SymbolFonts.h"
#include "core/services/Globals.h"
#include "core/services/Gradient.h"
#include "core/services/Language.h"
#include "core/sheet/AppLinks.h"
#include "core/sheet/ClassRegistry.h"
#include "core/sheet/NeighbourServices.h"
#include "core/sheet/Platine.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/PanelLink.h"
#include "platform/AppPaths.h"
#include "platform/Rounding.h"

namespace {

// A row's position in kCategories is its category number, and kOrder in LibraryMenuLayout lists
// those numbers. Moving or inserting a row therefore means renumbering that list.
struct CategoryRecord {
    const char* German;
    const char* English;
    const char* French;
    const char* File;
    // Submenu number from 0 to 4; LibraryMenuLayout uses it unchecked as an index into its five
    // menus.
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
    // The value found is kept instead of assuming false, so a nested use leaves the flag raised
    // until the outermost one ends.
    explicit FlagSet(bool& flag) : flag_(flag), before_(flag) { flag_ = true; }
    ~FlagSet() { flag_ = before_; }
    // A copy would write the flag a second time when it is destroyed, possibly after the scope
    // that raised it.
    FlagSet(const FlagSet&) = delete;
    FlagSet& operator=(const FlagSet&) = delete;

private:
    bool& flag_;
    bool before_;
};

// Each stored object takes at least its class name and its record version.
constexpr qint64 kMinObjectBytes = 4;

}  // namespace

// Names are resolved for the language set at the time of the call, so the table has to be fetched
// again after a language change. An index into the result is the category number.
std::vector<PaletteCategory> PaletteCategories() {
    const int language = LanguageIndex;
    std::vector<PaletteCategory> table;
    table.reserve(kPaletteCategoryCount);
    for (const CategoryRecord& r : kCategories) {
        PaletteCategory c;
        // A null German name marks the row whose name comes from Translate. For the others
        // language 1 picks English, 2 French and any other value German.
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

// The selection and the recorded edges go together with the items, so neither outlasts the
// components it was made for.
void TBibo::Clear() {
    SelectedMacro = nullptr;
    ItemBottoms.clear();
    items_.clear();
}

// Returns false with the reason in LastError when reading throws. Items read completely before the
// error stay in the list, and no edges exist until the next layout.
bool TBibo::LoadLibrary(const QString& fileName) {
    FileName = fileName;
    LastError.clear();
    // Emptied before the read, so a failed load does not leave the previous library on show.
    Clear();
    // Raised for the whole read and put back on the error path as well.
    const FlagSet loading(PaletteLoading);
    try {
        // A category library of the program's own folder.
        ReadLibrary(ReadFileOrThrow(fileName, NameRule::ProgramOwn));
    } catch (const std::exception& e) {
        LastError = CannotReadText(fileName, e);
        return false;
    }
    return true;
}

// Reads the header, an object count, then a class name and a record for each object. Errors leave
// as exceptions, which LoadLibrary turns into LastError.
void TBibo::ReadLibrary(const QByteArray& data) {
    // Data of one byte or none counts as an empty library and is no error.
    if (data.size() <= 1) return;
    // The version is known only after the header, so one reader takes the header and a second one,
    // set to the version found, goes on from the same position.
    ValueReader header(data, StreamKind::File, kFormatVersion);
    // Without a header callback nothing is consumed and the data is taken to be in the current
    // format.
    Version = OnReadHeader ? OnReadHeader(header) : kFormatVersion;
    ValueReader reader(data, StreamKind::File, Version);
    reader.Seek(header.Position());

    // While this is set CreateFrontElement returns before touching the stream, because library
    // parts are stored without front-panel data.
    const FlagSet importing(ImportingFlag);
    // The upper limit is what the remaining bytes can hold: with 400 bytes left and four per
    // object, at most 100. It is capped at INT32_MAX before the cast narrows it.
    const int32_t n = reader.ReadCount(
        0, static_cast<int32_t>(std::min<qint64>(reader.BytesLeft() / kMinObjectBytes, INT32_MAX)),
        "object count");
    // Counts from 1 because the number goes into the error texts, as in "object 3 of 12".
    for (int32_t i = 1; i <= n; ++i) {
        const QString name = reader.ReadString();
        // Old hardware class names are registered by the hardware library, so one lookup
        // serves both.
        std::unique_ptr<TBauteil> object = registry_.Create(name);
        // Nothing in the stream tells this loop how long an unknown class's record is, so it
        // cannot be skipped. The code below relies on Fail not returning.
        if (!object)
            reader.Fail(QStringLiteral("Unknown class \"%1\" (object %2 of %3)").arg(name).arg(i).arg(n));
        try {
            object->ReadRecord(reader);
        } catch (const StreamError& e) {
            // Adds the class name and the object's number to the stream error, which by itself
            // does not know which object was being read.
            throw e.Within(QStringLiteral("%1 (object %2 of %3)").arg(name).arg(i).arg(n));
        }
        // Added only after its record was read in full; an object whose read throws is freed by
        // its unique_ptr and never shows up in the list.
        items_.push_back(std::move(object));
    }
}

// Gives the caption on one line, as the search index stores it: "Shift\rregister" becomes "Shift
// register". Items that are no TIOBauteil have no caption and give an empty string.
QString TBibo::ItemCaption(const TBauteil& item) {
    const auto* component = dynamic_cast<const TIOBauteil*>(&item);
    if (!component) return {};
    QString caption = component->GetDefaultCaption();
    const qsizetype cr = caption.indexOf(QLatin1Char('\r'));
    // Only the first carriage return is replaced, matching Paint, which splits a caption at the
    // first one.
    if (cr >= 0) caption[cr] = QLatin1Char(' ');
    return caption;
}

// ---------------------------------------------------------------- layout and painting

namespace {

// Where the first item starts, and the rows of the text-only view.
constexpr int kTopMargin = 20;
// Equals the 95 units painted per row plus the 4 that Paint adds for the dividing line. Change
// both constants together, or the painted rows drift away from the edges used by the hit tests.
constexpr int kTextRow = 99;
constexpr int kTextRowPainted = 95;
// Below a symbol: the caption's room, then the gap to the next item.
constexpr int kCaptionRoom = 75;
// Added after the item's lower edge is recorded, so ItemAt counts the gap as part of the following
// item.
constexpr int kItemGap = 45;
// Side length of the square help and info boxes, used by Paint and by both hit tests.
constexpr int kHelpBox = 45;
// In sheet units, since the fonts made from it are used under the scaled painter.
constexpr int kCaptionHeight = 44;
constexpr TColor kPaletteTop = 0xFFFAFA;

}  // namespace

// Rounded so that 254 units span a whole number of pixels: Scale 1 gives 16/254, Scale 1.3 gives
// 20.8, hence 21/254. Scale must be large enough not to round to zero, because ToUnits and the hit
// tests divide by this.
double TBibo::PixelsPerUnit() const {
    return RoundToInt(Scale * 16) / 254.0;
}

int TBibo::ToPixels(int units) const {
    return RoundToInt(units * PixelsPerUnit());
}

// Inverse of ToPixels up to rounding: at Scale 1 a palette 160 pixels wide is 2540 units wide.
int TBibo::ToUnits(int pixels) const {
    return RoundToInt(pixels / PixelsPerUnit());
}

// Places one item at CursorY, records its lower edge and moves CursorY on. Items must be passed in
// the order of items_, because ItemBottoms is matched to them by index.
void TBibo::LayoutItem(TBauteil& item) {
    const QRect bounds = item.GetBounds();
    auto* component = dynamic_cast<TIOBauteil*>(&item);
    // Centres the item with a shift of 20 to the right: a width of 2540 and an item 300 wide give
    // 1270 - 150 + 20 = 1140. Components with both inputs and outputs go another 30 to the right.
    int x = LogicalWidth / 2 - bounds.width() / 2 + 20;
    if (component && component->InputCount > 0 && component->OutputCount > 0) x += 30;
    // MoveBy takes a distance, so the present place is subtracted; laying out again at an
    // unchanged width moves nothing sideways.
    item.MoveBy(QPoint(x, CursorY) - QPoint(item.X, item.Y));
    if (component) component->LayoutPins();
    if (TextOnly) {
        CursorY += kTextRow;
        ItemBottoms.push_back(CursorY);
    } else {
        // An item 200 high that starts at 20 gets its lower edge at 20 + 200 + 75 = 295, and the
        // next item starts at 340.
        CursorY += bounds.height() + kCaptionRoom;
        ItemBottoms.push_back(CursorY);
        CursorY += kItemGap;
    }
    // Pins draw in the colours of connected pins.
    if (component) {
        for (auto& pin : component->Inputs) pin.Connected = true;
        for (auto& pin : component->Outputs) pin.Connected = true;
    }
}

// Starts the column afresh, so it can be repeated at will. LogicalWidth must be set before, as it
// decides the horizontal place of each item.
void TBibo::RelayoutItems() {
    ItemBottoms.clear();
    // The text view has no top margin; its rows end at 99, 198, 297 and so on.
    CursorY = TextOnly ? 0 : kTopMargin;
    for (const auto& item : items_) LayoutItem(*item);
}

// Lays the items out on each unlocked call before drawing, which is how the hit tests get edges
// that fit the current width and scale. The enabled state changes only the background.
void TBibo::Paint(QPainter& painter, int pixelWidth, int pixelHeight, bool enabled) {
    // A locked call skips the layout too, so the edges of the previous one stay in force.
    if (PaintLocked) return;
    const QRect all(0, 0, pixelWidth, pixelHeight);
    if (enabled)
        FillGradient(painter, all, kPaletteTop, ScaleColor(kPaletteTop, 0.91), false, true);
    else
        painter.fillRect(all, symbol::kSilver);

    // The layout needs the width in units, so this comes before RelayoutItems.
    LogicalWidth = ToUnits(pixelWidth);
    RelayoutItems();

    painter.save();
    // The background was filled in pixels; from here to the final restore all coordinates are
    // sheet units.
    painter.scale(PixelsPerUnit(), PixelsPerUnit());
    const QFont captionFont = ArialOfCellHeight(kCaptionHeight);
    QFont helpFont = ArialOfCellHeight(kCaptionHeight, true);
    helpFont.setBold(true);
    // The layout left CursorY at the end of the column, so the drawing pass sets it back to the
    // start.
    CursorY = TextOnly ? 0 : kTopMargin;
    for (const auto& item : items_) {
        QColor captionColour = symbol::kBlack;
        if (TextOnly) {
            CursorY += kTextRowPainted;
        } else {
            // Keeps changes the item makes to pen, font or transformation away from the lines and
            // captions drawn next.
            painter.save();
            item->Paint(painter);
            painter.restore();
            // Taken from the item's actual place instead of being summed up, so the gap between
            // items needs no separate step here.
            CursorY = item->Y + item->GetBounds().height() + kCaptionRoom;
            captionColour = symbol::kGray;
        }
        painter.setPen(symbol::SymbolPen(symbol::kGray, 3));
        painter.drawLine(0, CursorY + 4, LogicalWidth, CursorY + 4);
        // From here CursorY is the dividing line, and the caption and both boxes are measured
        // upwards from it.
        CursorY += 4;

        painter.setFont(captionFont);
        painter.setPen(captionColour);
        const QFontMetrics metrics(captionFont);
        QString caption;
        if (const auto* component = dynamic_cast<const TIOBauteil*>(item.get()))
            caption = component->GetDefaultCaption();
        // The caption is fetched with its carriage return, unlike ItemCaption's, because the
        // return decides between one line and two.
        const qsizetype cr = caption.indexOf(QLatin1Char('\r'));
        // Centres the text with a shift of 20 to the left: a width of 2540 and a text of 500 give
        // (2540 - 500 - 40) / 2 = 1000. The ascent is added because drawText expects the baseline,
        // not the top.
        auto drawLine = [&](const QString& text, int top) {
            const int x = (LogicalWidth - metrics.horizontalAdvance(text) - 40) / 2;
            painter.drawText(x, top + metrics.ascent(), text);
        };
        if (cr < 0) {
            drawLine(caption, CursorY - 70);
        } else {
            // Two lines start 85 and 50 above the dividing line, on either side of the 70 used for
            // a single one, so both fit into the same caption room.
            drawLine(caption.left(cr), CursorY - 85);
            drawLine(caption.mid(cr + 1), CursorY - 50);
        }

        painter.setPen(symbol::SymbolPen(symbol::kGray, 1));
        painter.setBrush(Qt::NoBrush);
        painter.setFont(helpFont);
        // The help box stands on the dividing line at the left edge; the info box, when there is
        // one, sits directly on top of it.
        painter.drawRect(0, CursorY - kHelpBox, kHelpBox, kHelpBox);
        painter.drawText(14, CursorY - kHelpBox + QFontMetrics(helpFont).ascent(), QStringLiteral("?"));
        // The callback is optional; without it no item shows an info box.
        if (HasInfoBox && HasInfoBox(*item)) {
            painter.drawRect(0, CursorY - 2 * kHelpBox, kHelpBox, kHelpBox);
            painter.drawText(20, CursorY - 2 * kHelpBox + QFontMetrics(helpFont).ascent(), QStringLiteral("i"));
        }
    }
    painter.restore();
}

// The edges ascend, so the first one below the point belongs to the item hit. With edges 295 and
// 515, y = 300 gives item 1, and so does y = 295 since the comparison is strict. Points above the
// first item count as item 0; below the last the result is -1.
int TBibo::ItemAt(QPoint pixel) const {
    const int y = RoundToInt(pixel.y() / PixelsPerUnit());
    // Bounded by both lists: after a load the edges are empty until the next layout, and the
    // result is then -1.
    for (size_t i = 0; i < ItemBottoms.size() && i < items_.size(); ++i)
        if (ItemBottoms[i] > y) return int(i);
    return -1;
}

// Tells only that some item's box was hit; which item it is has to come from ItemAt. For a lower
// edge of 295 the box covers 0 to 45 across and 250 to 295 down.
bool TBibo::HitHelpBox(QPoint pixel) const {
    const int x = RoundToInt(pixel.x() / PixelsPerUnit());
    const int y = RoundToInt(pixel.y() / PixelsPerUnit());
    for (int bottom : ItemBottoms)
        if (x >= 0 && x <= kHelpBox && y >= bottom - kHelpBox && y <= bottom) return true;
    return false;
}

// Covers the square above the help box, 205 up to but not including 250 for a lower edge of 295,
// so the shared border counts as help. HasInfoBox is not consulted, so the caller must check
// whether the item has such a box.
bool TBibo::HitInfoBox(QPoint pixel) const {
    const int x = RoundToInt(pixel.x() / PixelsPerUnit());
    const int y = RoundToInt(pixel.y() / PixelsPerUnit());
    for (int bottom : ItemBottoms)
        if (x >= 0 && x <= kHelpBox && y >= bottom - 2 * kHelpBox && y < bottom - kHelpBox) return true;
    return false;
}

// Produces a memory stream with one object: the count, the class name, the record and the
// front-element flag. The item is not const because it is moved for the time of the writing.
QByteArray TBibo::PlacingStream(TBauteil& item) {
    ValueWriter writer(StreamKind::Memory);
    writer.WriteInteger(1);
    writer.WriteName(item.ClassName());
    // Written as if the item lay at the origin; the palette's own place stays.
    const QPoint at(item.X, item.Y);
    // The position is part of what the item saves, so it is shifted to the origin first and moved
    // back by the same distance afterwards.
    item.MoveBy(-at);
    item.SaveToStream(writer);
    item.MoveBy(at);
    // This is the flag CreateFrontElement reads after a component; false means that no element
    // record follows.
    writer.WriteBoolean(false);
    return writer.Data();
}

// ---------------------------------------------------------------- library menu

std::vector<std::vector<int>> LibraryMenuLayout() {
    // Negative entries are separators of submenu -n.
    static constexpr int kOrder[] = {16, 1,  0,  36, 22, 14, 8,  23, 3,  2,  7,  9,  5,  6,  10, 4,  48, 37,
                                     38, 39, 35, -3, 11, 13, 46, 47, 34, 44, 45, -2, 15, 12, 43, 24, 42, 26,
                                     25, 21, -4, 28, 40, 19, 33, 32, 18, 31, 29, 20, 30, 41, -4, 49};
    // One list for each Group value. An entry goes to the menu of its own category, so the
    // sequence in kOrder matters only among entries of the same group.
    std::vector<std::vector<int>> menus(5);
    for (int entry : kOrder) {
        // The value names the menu: -3 after 35 puts a separator into menu 3, between 35 and 11.
        // Menu 0 cannot get one this way, as its number has no negative.
        if (entry < 0)
            menus[size_t(-entry)].push_back(kMenuSeparator);
        else
            menus[size_t(kCategories[entry].Group)].push_back(entry);
    }
    return menus;
}

// Returns the category after or before the current one in menu order, passing over separators and
// empty menus and wrapping round at both ends. In the layout above, 35 is followed by 11, and 11
// by 12, the first entry of menu 4.
int StepCategory(const std::vector<std::vector<int>>& menus, int current, bool forward) {
    // A category found in no menu, such as 17 or 27, keeps these values. Stepping forward then
    // gives the first entry of menu 0, stepping back the last entry of the nearest non-empty menu
    // before it.
    int menu = 0, pos = -1;
    // The inner break leaves only one loop; the test on pos ends the outer one.
    for (size_t m = 0; m < menus.size() && pos < 0; ++m)
        for (size_t i = 0; i < menus[m].size(); ++i)
            if (menus[m][i] == current) {
                menu = int(m);
                pos = int(i);
                break;
            }
    const int count = int(menus.size());
    if (count == 0) return current;
    const auto& items = [&](int m) -> const std::vector<int>& { return menus[size_t(m)]; };
    if (forward) {
        int next = pos + 1;
        // Skips a single separator, so two must not stand side by side. Nor may a menu begin or
        // end with one, since front() and back() are returned below without a test.
        if (next < int(items(menu).size()) && items(menu)[size_t(next)] == kMenuSeparator) ++next;
        if (next < int(items(menu).size())) return items(menu)[size_t(next)];
        // Running up to count includes the starting menu itself, which makes the step wrap within
        // it when the others are empty.
        for (int k = 1; k <= count; ++k) {
            const int m = (menu + k) % count;
            if (!items(m).empty()) return items(m).front();
        }
    } else {
        int prev = pos < 0 ? -1 : pos - 1;
        if (prev >= 0 && items(menu)[size_t(prev)] == kMenuSeparator) --prev;
        if (prev >= 0) return items(menu)[size_t(prev)];
        for (int k = 1; k <= count; ++k) {
            // In C++ the remainder of a negative number is negative, hence the added count: from
            // menu 0 with five menus, -1 becomes 4.
            const int m = ((menu - k) % count + count) % count;
            if (!items(m).empty()) return items(m).back();
        }
    }
    // Reached only when there are menus but all of them are empty.
    return current;
}

// ---------------------------------------------------------------- search

void PaletteSearchIndex::Build(TBibo& bibo, const QString& folder,
                               const std::vector<PaletteCategory>& categories) {
    // names_ and keys_ are parallel lists: entry i of one belongs to entry i of the other, so both
    // are cleared and extended together.
    names_.clear();
    keys_.clear();
    for (const PaletteCategory& category : categories) {
        const QString path = ResolvePath(folder, category.FileName);
        // A category whose file is absent is left out of the search without an error.
        if (!QFileInfo(path).isFile()) continue;
        // The result is not tested: after an error the items read up to that point are still
        // indexed.
        bibo.LoadLibrary(path);
        for (const auto& item : bibo.Items()) {
            if (!dynamic_cast<const TIOBauteil*>(item.get())) continue;
            const QString name = TBibo::ItemCaption(*item);
            // The first item with a caption wins, whatever its case. A file listed under two
            // categories, as digital.bib is, is loaded twice but adds nothing the second time.
            if (names_.contains(name, Qt::CaseInsensitive)) continue;
            names_.append(name);
            // A hardware component is found by its interface, which a new one is made with.
            if (const auto* hw = dynamic_cast<const IHardwareInterfaceOwner*>(item.get()))
                keys_.append(QStringLiteral("Hardware") + hw->InterfaceClassName());
            else
                keys_.append(QString::fromLatin1(item->ClassName()));
        }
    }
    // The TBibo passed in ends up empty whatever it held before, so one that is on show needs its
    // library loaded again.
    bibo.Clear();
}

// Sorts a copy, because reordering names_ itself would break its match with keys_.
QStringList PaletteSearchIndex::Names() const {
    QStringList sorted = names_;
    sorted.sort();
    return sorted;
}

// A name matches when it contains each of the words, in any order and regardless of case: "bit
// count" finds "Counter 8 Bit". A text without words matches all names.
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

// Expects the name exactly as Names or Find returned it, case included; an unknown name gives an
// empty string.
QString PaletteSearchIndex::KeyOf(const QString& name) const {
    const qsizetype i = names_.indexOf(name);
    return i < 0 ? QString() : keys_[i];
}

// ---------------------------------------------------------------- generating libraries

// clang-format off
const QHash<QString, QStringList>& CategoryLibraryClasses() {
    // Keys must be spelled like the file names in kCategories, case included, since the hash
    // compares exactly. The order of the classes is the order in which GenerateLibraryBytes adds
    // them. There is no entry for digital.bib or modulbus.bib, so a lookup has to allow for a
    // missing key.
    static const QHash<QString, QStringList> kClasses = {
        {"bedien_d.bib", {"TBTTaster", "TBTSchalter", "TBTDPoti", "TBTDSlider", "TBTHexInput", "TBTAuswahlliste",
                          "TBTTastatur", "TBTRaendel", "TBTSetliste"}},
        {"bedien_a.bib", {"TBTPoti", "TBTSlider", "TBTNumEingabe", "TBTAnalogSchalter", "TBTAnalogSchalter2",
                          "TBTAnalogTaster", "TBTAnalogTaster2", "TBTJoyst"}},
        {"gatter.bib", {"TBTInverter", "TBTAnd", "TBTOr", "TBTNand", "TBTNor", "TBTExor"}},
        {"flipflop.bib", {"TBTRSFF", "TBTRSFFZ", "TBTRSFFF", "TBTJKFF", "TBTDFFZ", "TBTDFFF"}},
        {"zaehler.bib", {"TBTCNT4", "TBTCNT8", "TBTCNT16", "TBTCNT4D", "TBTCNTL", "TBTCNTL8", "TBTCNTL16",
                         "TBTCNTLD", "TBTFreqCount"}},
        {"register.bib", {"TBTREG2", "TBTREG4", "TBTREG8", "TBTREG16", "TBTREG2_T", "TBTREG4_T", "TBTREG8_T",
                          "TBTREG16_T"}},
        {"schieber.bib", {"TBTSREG", "TBTSREG8", "TBTSREG16", "TBTSREGL", "TBTSREGL8", "TBTSREGL16"}},
        {"mux.bib", {"TBTMUX2", "TBTMUX4", "TBTMUX8", "TBTMUX16", "TBTDMUX2", "TBTDMUX4", "TBTDMUX8", "TBTDMUX16",
                     "TBTBustreiber"}},
        {"arithm.bib", {"TBTADD2", "TBTADD4", "TBTADD8", "TBTVGL4", "TBTVGL8"}},
        {"ramrom.bib", {"TBTRAM", "TBTROM"}},
        {"timer.bib", {"TBTTaktgeber", "TBTHiTakt", "TBTTaktgeber_ES", "TBTMonoFlop", "TBTMonoFlopDyn",
                       "TBTOnOffDelay", "TBTPulse", "TBTVerzoegerung", "TBTPowerOnReset"}},
        {"diverses.bib", {"TBTPin", "TBTRandom", "TBTSound", "TBtSendMessage", "TBTStop", "TBTFPActivate",
                          "TBTJump", "TBTJumpTarget", "TBTEmailSenden", "TBTDLL", "TBTEXE", "TBTAudioTrigger"}},
        {"hardware.bib", {"TBT_I2C_Master", "TTCP", "TPureTCP", "TqvTCP", "TJoystick", "TGamePad"}},
        {"com.bib", {"TCOM_D", "TComByteSenden", "TComBytefolgeSenden", "TComZahlSenden", "TComStringSenden",
                     "TComByteEmpfangen", "TComZahlEmpfangen", "TComStringEmpfangen", "TComControl"}},
        {"elv.bib", {"TELVInterface", "TCSI7002", "TIO88", "TM232", "TELV_SLA1", "TWettersensor", "TUIO88", "TUAD8",
                     "TLTC2400", "TADS12", "TELVAnalyser", "TCSI7001", "TPIO32", "TADA8", "TADA162", "TADS12_API"}},
        {"relais.bib", {"TRelaiskarte", "TSerRelais", "TQuancom_USBREL8"}},
        {"ports.bib", {"TLPTInterface", "TwPort", "TrPort", "TwPort16", "TrPort16", "T8255Interface", "TLCD"}},
        {"kolter.bib", {"TAD12LC", "TOpto3", "TADGVT", "TDAC4", "TPCIAnalogkarte", "TPCIDigitalkarte", "TCounter1",
                        "TDAC416", "TVModul", "TVModulUSB", "TxcomUSB", "TVModulAD", "TVModulADUSB", "TMini_Counter",
                        "TMini_DAC", "TMini_IO", "TMini_Proto", "TOpto4Out", "TOpto4In", "TMini_AD"}},
        {"Hygrosens.bib", {"THT_Temp16", "THT_Feuchte", "THT_Wetter", "TWatchdogRel", "THT_USB_REL",
                           "THT_USB_32In32Out", "THT_USB_8841"}},
        {"dmm.bib", {"TDMMInterface", "THygrotecInterface", "TSartoriusInterface", "THID_DMM"}},
        {"meilhaus.bib", {"TPMD1008", "TPMD1208LS", "TPMD1208FS", "TPMD1408FS", "TPMD1608", "TPMD1024",
                          "TPMD_Temp", "TME4600", "TME630", "TME94", "TME95", "TME96", "TME1400", "TME8100",
                          "TME1000", "TME8254"}},
        {"HW_Andere.bib", {"TCompuLab", "TSios", "TP500", "TMotech_LPS305", "THTronic_USB_Modul", "TCompulab_USB",
                           "TSerai812_USB", "TRavar_USB_IO24", "TVoltcraft_AD_USB3",
                           "TVoltcraft_AD_USB4", "TSerai18", "TSerai610", "TSerai812", "TWasco", "TWarrior",
                           "TSerai18_API", "TSerai610_API", "TSerai812_API"}},
        {"labjack.bib", {"TLabJack_U12", "TLabJack_UE9", "TLabJack_UE9_Timer_Counter", "TLabJack_U3"}},
        {"phidgets.bib", {"TPhidgets_IFK", "TPhidgets_ACCEL", "TPhidgets_TEMP", "TPhidgets_RFID", "TPhidgets_Servo",
                          "TPhidgets_Encoder"}},
        {"bmc.bib", {"TBMCMEMPIO", "TBMCUSBPIO", "TBMC_PC20", "TBMCMEMADFO", "TBMCMEMADDA", "TBMC_USB_AD12",
                     "TBMC_AD25A", "TBMC_LIBADX"}},
        {"Velleman.bib", {"TK8056", "TK8055", "TK8000"}},
        {"Conrad.bib", {"TLCR4080", "TAN80", "TVoltcraft_MXG9810A", "TIR365RF", "TVoltcraft_Digi35CPU",
                        "T8KanalInterface", "T8KanalInterface_API"}},
        {"fischertechnik.bib", {"TFT_Intelligent", "TFT_IntelligentExtension", "TRoboInterface"}},
        {"Math.bib", {"TBTFormel", "TBTAdd", "TBTSub", "TBTMul", "TBTDiv", "TBTIntegrierer", "TBTDifferenzierer",
                      "TBTMath", "TBTPolynom", "TBTMittelwert", "TBT_Inkretment"}},
        {"wandler.bib", {"TBTADC", "TBTDAC"}},
        {"analog.bib", {"TBTKorrekturtabelle", "TBTSample", "TBTLimiter", "TBT_Spiel", "TBT_Totzone",
                        "TBT_AnalogDelay", "TBTPT1", "TBTPT2", "TBTDT1", "TBTTrigger", "TBTRelais", "TBTRelais_2"}},
        {"anzeigen.bib", {"TBTLed", "TBTDuoLED", "TBTRGB_LED", "TBTLampe", "TBTLedBar", "TBTLeuchtbalken",
                          "TBTNumDisplay", "TBTLEDDisplay", "TBTTextDisplay", "TBTHexDisplay", "TBT7Segment",
                          "TBTCounter", "TBTZeiger", "TBTTabelle", "TBTProjektor", "TBTMediaPlayer",
                          "TBTASCII_Display"}},
        {"uhren.bib", {"TBTStopUhr", "TBTSchaltUhr", "TBTTagesSchaltuhr", "TBTWochenSchaltuhr", "TBTSysTime",
                       "TBTSysDate"}},
        {"dekoder.bib", {"TBTBCDDekoder", "TBTSeg7Decoder", "TBTAdressdekoder"}},
        {"Regler.bib", {"TBT_P_Regler", "TBT_PI_Regler", "TBT_PID_Regler", "TBT_PD_Regler",
                        "TBT_2_Punkt_Regler"}},
        {"Strings.bib", {"TBTStrDisplay", "TBTStrPlus", "TBTStrCopy", "TBTStrReplace", "TBTStrCompare",
                         "TBTStrChr", "TBTStrASCII", "TBTStrInsert", "TBTStrLength", "TBTStrPos", "TBTStrTrim",
                         "TBTStrUpper", "TBTStrIndex", "TBTStrDelete", "TBTStrBuffer", "TBTStrMux", "TBTStrHold",
                         "TBTStrEdit", "TBTStrInfo", "TBTStrFormat", "TBTStrParts", "TBT_Str_Fest",
                         "TBT_Str_Value"}},
        {"Schreiber.bib", {"TBTGraf", "TBTXY", "TBT_Scope", "TBTStiftplotter", "TBTMesswertRecorder",
                           "TBTSampler", "TBT_Analyser"}},
        {"Files.bib", {"TBTFileRead", "TBTFileWrite"}},
        {"DDE.bib", {"TBT_DDE_Server", "TBT_DDE_Client", "TBT_DDE_Client_Poke"}},
        {"OPC.bib", {"TOPC_DA2_ReadClient", "TOPC_DA2_WriteClient"}},
        {"MIDI.bib", {"TMIDIInterface", "TMIDIReceiveInterface", "TMIDIThruInterface"}},
        {"Hotkeys.bib", {"TBTHotkey_Senden", "TBTHotkey_Empfangen"}},
        {"Vergleicher.bib", {"TBTAnalogVgl", "TBTRangeCheck"}},
        {"Verstaerker.bib", {"TBTVerstaerker", "TBTGain", "TBTOffset"}},
        {"AMUX.bib", {"TBTAnalogMux", "TBTAnalogDemux"}},
        {"Quellen.bib", {"TBTFest", "TBTFktGenerator", "TBTRampenGenerator", "TBTVCO"}},
        {"Masse.bib", {"TBTMasse", "TBTVcc", "TBTTestpunkt"}},
    };
    return kClasses;
}
// clang-format on

QByteArray GenerateLibraryBytes(const QStringList& classes, const ClassRegistry& registry,
                                QStringList* missing, const HardwareFactory& hardware) {
    // A temporary sheet that only collects the objects in the order of the class list, so that
    // LibraryFileBytes can write them.
    TPlatine sheet;
    sheet.Registry = &registry;
    for (const QString& name : classes) {
        std::unique_ptr<TBauteil> object = registry.Create(name);
        // The hardware factory is optional and is asked only for names the registry does not know.
        if (!object && hardware) object = hardware(name);
        if (!object) {
            // A class that neither source can create is left out and reported through missing, if
            // given; the library is still written with the rest.
            if (missing) missing->append(name);
            continue;
        }
        sheet.AppendObject(std::move(object));
    }
    // A library file carries the design part and the window record after its sheet part, as
    // the editor writes one for a project without a front panel.
    const std::unique_ptr<FrontPanelLink> panel = CreateFrontPanelLink();
    panel->ResetPanel();
    // The placement comes from freshly made EditorSettings, so the user's own window layout does
    // not get into the generated bytes.
    panel->SetPlacement(false, EditorSettings{}.FrontPanel);
    return LibraryFileBytes(sheet, *panel);
}
