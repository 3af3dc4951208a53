#pragma once
// The library panel at the left of the main window: the category button with the library
// menu, the palette of the chosen category (or of the macro library), stepping through the
// categories, the text-only view and the quick search over every library.
#include <QByteArray>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "app/Palette.h"
#include "core/sheet/AppLinks.h"

class MainWindow;
class TIOBauteil;
class QAction;
class QLineEdit;
class QListWidget;
class QMenu;
class QProgressBar;
class QScrollArea;
class QToolButton;

// The palette itself: paints the items of its TBibo and turns clicks into placements.
class PaletteWidget : public QWidget {
    Q_OBJECT
public:
    PaletteWidget(TBibo& bibo, QScrollArea& scroller, QWidget* parent = nullptr);

    // Sets the height from the laid-out items (never lower than the scroll box) and repaints.
    void Relayout();

    // A left click on a component item hands over its placing stream; a left click on a macro
    // item the macro. Any button on a macro item remembers it for the delete command.
    std::function<void(const QByteArray& stream)> OnComponentSelected;
    std::function<void(TMakro& macro)> OnMacroSelected;
    // The information box of an item that carries one (a hardware component) was clicked.
    std::function<void(TIOBauteil& component)> OnInfoBox;
    // A right click opens the library menu.
    std::function<void(QPoint global)> OnContextMenu;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    TBibo& bibo_;
    QScrollArea& scroller_;
};

class LibraryPanel : public QWidget {
    Q_OBJECT
public:
    LibraryPanel(MainWindow& window, QWidget* parent = nullptr);
    ~LibraryPanel() override;

    TBibo& Bibo() { return *bibo_; }
    PaletteWidget& Palette() { return *palette_; }
    QMenu& LibraryMenu() { return *popupBibo_; }
    QAction& DeleteMacroAction() { return *del1_; }
    QListWidget& SearchResults() { return *results_; }
    QLineEdit& SearchEdit() { return *searchEdit_; }
    QLineEdit& MacroFolderEdit() { return *macroPathEdit_; }
    QToolButton& CategoryButton() { return *biboButton_; }

    // The category shown; -1 while the macro library is shown.
    int CurrentCategory() const { return current_; }
    const std::vector<PaletteCategory>& Categories() const { return categories_; }

    // Fills the category table and the library menu in the language in use.
    void BuildLibraryPanel();
    // Shows a category; a missing library file says so and leaves the palette empty.
    void SelectCategory(int index);
    void SB_BiboPlusClick();
    void SB_BiboMinusClick();
    // Builds and shows the macro library of the macro folder.
    void MakroClick();
    void MakroPathEditChange();
    void PopupBiboPopup();
    void Del1Click();
    void CB_NurTextClick(bool on);
    void SetTextOnly(bool on);
    void BuildSearchIndex();
    void SearchBtnClick();
    void SearchEditChange();
    void SearchAddClick();

    // Replaced in tests: the OK/Cancel question of the delete command, and error messages.
    std::function<bool(const QString& text, const QString& title)> AskOkCancel;
    std::function<void(const QString& text)> ShowError;

protected:
    void wheelEvent(QWheelEvent* event) override;
    // The palette takes the width of its scroll box whenever that changes.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowCategoryButton(const QString& text, int group);
    // The palette shows what the bibo holds now.
    void ShowBibo();
    // Adds the selected search result to the current sheet (not while closing by signal).
    void AddSelectedResult();

    MainWindow& window_;
    std::unique_ptr<TBibo> bibo_;
    std::vector<PaletteCategory> categories_;
    std::vector<std::vector<int>> menus_;
    PaletteSearchIndex index_;
    int current_ = kDefaultPaletteCategory;
    // The macro a right click chose for deletion.
    TMakro* macroToDelete_ = nullptr;
    QString macroToDeleteName_, macroToDeletePath_;

    QToolButton* biboButton_ = nullptr;
    QMenu* popupBibo_ = nullptr;
    QAction* del1_ = nullptr;
    QLineEdit* macroPathEdit_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QScrollArea* scroller_ = nullptr;
    PaletteWidget* palette_ = nullptr;
    QWidget* searchPanel_ = nullptr;
    QLineEdit* searchEdit_ = nullptr;
    QListWidget* results_ = nullptr;
    QToolButton* textOnlyBtn_ = nullptr;
    // A double click on a search result adds it once the button is released.
    bool addOnRelease_ = false;
};

// The main window's palette link over its library panel.
class LibraryPanelLink final : public PaletteLink {
public:
    explicit LibraryPanelLink(MainWindow& window);
    ~LibraryPanelLink() override;

    LibraryPanel& Panel() { return *panel_; }

    void BuildCategories() override;
    void BuildSearchIndex() override;
    void SetTextOnly(bool on) override;
    bool TextOnly() const override;
    void SetEnabled(bool on) override;
    void NextCategory() override;
    void PreviousCategory() override;
    bool PanelVisible() const override;
    void SetPanelVisible(bool on) override;
    QWidget* PanelWidget() override;
    void MacroFolderChanged() override;

private:
    // Owned by the main window once placed in it; by this link until then.
    QPointer<LibraryPanel> panel_;
};
