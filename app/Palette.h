#pragma once
// The component palette without its widget: the table of library categories, the objects of
// one category's library file with their captions, and the quick search over all libraries.
#include <QByteArray>
#include <QHash>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class ClassRegistry;
class QPainter;
class TBauteil;
class TMakro;
class ValueReader;

// One record of the category table. `FileName` is relative to the library folder; `Group` is
// the library menu's submenu (0 front-panel elements, 1 logic, 2 analogue, 3 miscellaneous,
// 4 hardware).
struct PaletteCategory {
    QString Name;
    QString FileName;
    int Group = 0;
};

constexpr int kPaletteCategoryCount = 50;
// The category shown at start-up and when none is chosen.
constexpr int kDefaultPaletteCategory = 16;

// The 50 records, index 0 to 49, named in the language in use (`LanguageIndex`: 0 German,
// 1 English, 2 French; any other gives the German names). Record 39 is named by the dictionary.
std::vector<PaletteCategory> PaletteCategories();

// The library folder inside the program folder.
QString PaletteLibraryFolder();

// The objects of one library file, in file order.
class TBibo {
public:
    explicit TBibo(const ClassRegistry& registry);
    ~TBibo();
    TBibo(const TBibo&) = delete;
    TBibo& operator=(const TBibo&) = delete;

    // Replaces the items by the objects of the file `fileName`, with `PaletteLoading` set while
    // it reads. False when the file cannot be opened or is damaged: `LastError` says why; the
    // objects read completely before the damage stay.
    bool LoadLibrary(const QString& fileName);
    // Appends the objects of library file bytes (header and sheet part). Throws StreamError at
    // the first damage; the objects read before it stay. Data of one byte or less holds nothing.
    void ReadLibrary(const QByteArray& data);
    void Clear();

    const std::vector<std::unique_ptr<TBauteil>>& Items() const { return items_; }

    // The item's default caption with its first carriage return turned into a blank; empty
    // for an object without pins.
    static QString ItemCaption(const TBauteil& item);

    // Reads the header and returns the format version; the default reads the library header.
    std::function<uint8_t(ValueReader&)> OnReadHeader;

    QString FileName;     // the library file last loaded
    uint8_t Version = 0;  // the format version of the items being read
    QString LastError;    // why the last LoadLibrary failed; empty after success

    // ---- layout and painting, in logical units of an isotropic mapping: 254 units are
    // round(Scale * 16) pixels ----
    double Scale = 5.0;
    // The bottom of each item's slot (its caption and separator), in item order.
    std::vector<int> ItemBottoms;
    int CursorY = 0;
    int LogicalWidth = 0;
    bool TextOnly = false;
    // While set the palette neither paints nor resizes (libraries are loaded for a search).
    bool PaintLocked = false;
    // The macro item last clicked with any button.
    TMakro* SelectedMacro = nullptr;

    // Pixels per logical unit.
    double PixelsPerUnit() const;
    int ToPixels(int units) const;
    int ToUnits(int pixels) const;
    // Places the item at the running y and advances it.
    void LayoutItem(TBauteil& item);
    // Places every item from the top; the height in pixels is then ToPixels(CursorY).
    void RelayoutItems();
    // Paints the palette `pixelWidth` pixels wide, `pixelHeight` high.
    void Paint(QPainter& painter, int pixelWidth, int pixelHeight, bool enabled);
    // Hit tests in pixels of the palette; -1 for no item.
    int ItemAt(QPoint pixel) const;
    bool HitHelpBox(QPoint pixel) const;
    // The information box directly above the help box, which items with maker's information
    // (hardware components) carry.
    bool HitInfoBox(QPoint pixel) const;
    // Whether an item carries the information box; none without it.
    std::function<bool(const TBauteil& item)> HasInfoBox;
    // The stream that places a copy of the item: one object with its position at (0, 0) and no
    // front-panel data, as the sheet pastes it.
    static QByteArray PlacingStream(TBauteil& item);

private:
    const ClassRegistry& registry_;
    std::vector<std::unique_ptr<TBauteil>> items_;
};

// The quick search: the display names of every component of every category library, each with
// the class it is created from.
class PaletteSearchIndex {
public:
    // Loads every category's library that exists in `folder` into `bibo` (which is left empty)
    // and indexes each component with pins under its caption. A name already indexed in any
    // letter case is skipped. Missing libraries are skipped; damaged ones add what they hold
    // before the damage.
    void Build(TBibo& bibo, const QString& folder, const std::vector<PaletteCategory>& categories);

    // All names, sorted.
    QStringList Names() const;
    // The sorted names that contain every blank-separated word of `text`, compared in upper case.
    QStringList Find(const QString& text) const;
    // The class key of a name given exactly; empty when it is not indexed.
    QString KeyOf(const QString& name) const;

private:
    QStringList names_;
    QStringList keys_;
};

// The classes of each category library file the program folder ships, in palette order, by
// file name. Hardware libraries stay empty until the hardware components exist.
const QHash<QString, QStringList>& CategoryLibraryClasses();

// A new hardware component for a hardware interface class name; null for other names.
using HardwareFactory = std::function<std::unique_ptr<TBauteil>(const QString& interfaceClass)>;

// Library file bytes holding one default object of each class of `classes` that `registry`
// knows, or else a hardware component that `hardware` makes for an interface class name, in
// that order, followed by the design part and window record of an empty front panel; the names
// neither knows are appended to `missing` when given.
QByteArray GenerateLibraryBytes(const QStringList& classes, const ClassRegistry& registry,
                                QStringList* missing = nullptr, const HardwareFactory& hardware = {});

// The library menu: five submenus (front-panel elements, logic, analogue, miscellaneous,
// hardware), each a list of category indices in menu order; kMenuSeparator marks a separator.
constexpr int kMenuSeparator = 999;
std::vector<std::vector<int>> LibraryMenuLayout();
// The category after (or before) `current` in menu order: separators are skipped, the end of a
// submenu goes on in the next one that has items, and the last item wraps to the first. A
// category the menu does not hold counts as standing before the first item.
int StepCategory(const std::vector<std::vector<int>>& menus, int current, bool forward);
