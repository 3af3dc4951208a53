#pragma once
// The main window's texts in German, English and French, kept as data: one row per caption of
// a menu, menu item, tool button, tab, list item or file dialog, found by the object's name.
// Applying the table by name reaches widgets that other parts of the program put into the
// window (the library panel and its menus) as well as the window's own.
#include <QString>
#include <cstdint>
#include <span>

class QWidget;

enum class CaptionProperty : uint8_t {
    // A menu's title, a menu item's, button's or tab's text.
    Text,
    ToolTip,
    // Item `Index` of a combo box or a tab bar.
    Item,
    // A file dialog's filter (Qt's "Name (*.ext);;..." form) and title.
    Filter,
    Title,
};

struct CaptionRow {
    const char* Object;
    CaptionProperty Property;
    int Index;
    // German (the designed text), English, French; UTF-8.
    const char* Texts[3];
};

// Every row, in the order in which the texts are assigned.
std::span<const CaptionRow> MainCaptionRows();

// The row's text in `language` (0 German, 1 English, 2 French; German for any other index).
QString CaptionText(const CaptionRow& row, int language);

// The text of the row for `object` and `property` in the language in use; empty when there is
// no such row. For texts that belong to no widget (file dialogs).
QString MainCaption(const char* object, CaptionProperty property);

// Gives every QMenu, QAction, QAbstractButton, QTabBar and QComboBox below `root` whose object
// name has rows its texts in `language`. Returns how many texts were set.
int ApplyCaptions(QWidget& root, int language);

// Qt's own texts (standard buttons, file and colour dialogs) follow `language`, read from the
// system's Qt translations when they are installed; English needs none. A later call replaces
// the texts of an earlier one.
void InstallQtTranslations(int language);
