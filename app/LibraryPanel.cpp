/*
 * Runs the component palette: a menu of categories, the macro library, a name search and the
 * scrolled list of parts. SelectCategory and MakroClick each load a library into the one TBibo,
 * and ShowBibo then lays the palette out and scrolls it to the top. A press in the palette goes
 * through callbacks to the main window, which places the part. The category tables must be built
 * before a category is chosen, so SelectCategory and BuildSearchIndex build them when they are
 * empty. A current category of -1 means that the macro library is shown. LibraryPanelLink passes
 * the main window's calls on to the panel.
 */
#include "app/LibraryPanel.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "app/ErrorTexts.h"
#include "app/LibraryFiles.h"
#include "app/MacroFiles.h"
#include "app/MainCaptions.h"
#include "app/MainWindow.h"
#include "app/ProjectFiles.h"
#include "core/model/Makro.h"
#include "core/services/Globals.h"
#include "core/services/Help.h"
#include "core/services/Language.h"
#include "core/stream/ValueStream.h"
#include "core/widgets/PlainText.h"
#include "frontpanel/Design.h"
#include "platform/AppPaths.h"
#include "platform/CloseBySignal.h"
#include "platform/FileIO.h"

namespace {

// The glyph of a category group (0 to 4) or of the macro library (5).
QIcon GroupIcon(int group) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    switch (group) {
        case 0:  // a lit LED
            p.setBrush(QColor(255, 40, 40));
            p.drawEllipse(QRectF(3.5, 3.5, 9, 9));
            break;
        case 1:  // a gate
            p.setBrush(Qt::white);
            p.drawRect(QRectF(4.5, 2.5, 7, 11));
            p.drawLine(QPointF(1, 5.5), QPointF(4.5, 5.5));
            p.drawLine(QPointF(1, 10.5), QPointF(4.5, 10.5));
            p.drawLine(QPointF(11.5, 8), QPointF(15, 8));
            break;
        case 2:  // a sine
            // One full period: the segments run from x = 1 to x = 15, and the last phase, 14 *
            // 0.45 = 6.3, is close to two pi. The curve swings 5 pixels around the middle line y =
            // 8.
            for (int x = 1; x < 15; ++x)
                p.drawLine(QPointF(x, 8 - 5 * std::sin((x - 1) * 0.45)), QPointF(x + 1, 8 - 5 * std::sin(x * 0.45)));
            break;
        case 3:  // parts of all kinds
            p.setBrush(QColor(255, 200, 0));
            p.drawRect(QRectF(2.5, 2.5, 5, 5));
            p.setBrush(QColor(0, 160, 255));
            p.drawEllipse(QRectF(8.5, 8.5, 5, 5));
            break;
        case 4:  // a plug-in card
            p.setBrush(QColor(0, 128, 0));
            p.drawRect(QRectF(1.5, 4.5, 13, 7));
            p.setBrush(QColor(255, 215, 0));
            // Four contacts, at x = 3, 6, 9 and 12, hanging from the card's lower edge at 4.5 + 7
            // = 11.5.
            for (int x = 3; x < 14; x += 3) p.drawRect(QRectF(x - 0.5, 11.5, 1.5, 2));
            break;
        default:  // a macro block
            p.setBrush(Qt::white);
            p.drawRect(QRectF(3.5, 2.5, 9, 11));
            // Angles count in sixteenths of a degree. The half circle from 180 to 360 degrees is
            // the lower one, and its centre lies on the block's top edge at y = 2.5, which draws
            // the notch.
            p.drawArc(QRectF(6, 0.5, 4, 4), 180 * 16, 180 * 16);
            break;
    }
    return QIcon(pixmap);
}

QString MacroLibraryCaption() {
    return tr3("Makros", "Macros", "Macros");
}

}  // namespace

// ---------------------------------------------------------------- PaletteWidget

PaletteWidget::PaletteWidget(TBibo& bibo, QScrollArea& scroller, QWidget* parent)
    : QWidget(parent), bibo_(bibo), scroller_(scroller) {
    setObjectName(QStringLiteral("Bibliothek"));
    // Qt does not clear the background before a paint, so Paint gets the widget's full width and
    // height to cover.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(40, 40);
}

void PaletteWidget::Relayout() {
    // While the search index is built the items are not in a state to be shown, so they are
    // neither laid out nor painted.
    if (bibo_.PaintLocked) return;
    const int width = scroller_.viewport()->width();
    // The order counts: the width is set first, the items are laid out next, and CursorY is read
    // as their lower end after that.
    bibo_.LogicalWidth = bibo_.ToUnits(width);
    bibo_.RelayoutItems();
    // Never lower than the scroll box, so that the background fills it.
    int height = bibo_.ToPixels(bibo_.CursorY);
    // In a viewport 400 pixels high, content of 250 gives a height of 410, while content of 405
    // keeps 405.
    const int client = scroller_.viewport()->height();
    if (height < client) height = client + 10;
    resize(width, height);
    update();
}

void PaletteWidget::paintEvent(QPaintEvent*) {
    if (bibo_.PaintLocked) return;
    QPainter painter(this);
    bibo_.Paint(painter, width(), height(), isEnabled());
}

// The tests go from the special to the general: empty ground, the help box, the info box, then the
// item itself. The first that fits ends the press, so a click on a help or info box never places a
// part.
void PaletteWidget::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const int index = bibo_.ItemAt(at);
    if (index < 0) {
        if (event->button() == Qt::RightButton && OnContextMenu) OnContextMenu(event->globalPosition().toPoint());
        return;
    }
    TBauteil& item = *bibo_.Items()[size_t(index)];
    if (bibo_.HitHelpBox(at)) {
        ShowHelpTopic(item.HelpContext);
        return;
    }
    // Where the item has no info to show, the press falls through and counts as one on the item.
    if (bibo_.HitInfoBox(at) && bibo_.HasInfoBox && bibo_.HasInfoBox(item)) {
        if (auto* component = dynamic_cast<TIOBauteil*>(&item); component && OnInfoBox) OnInfoBox(*component);
        return;
    }
    // Cleared at each press that selects an item, so that the popup menu does not offer to delete
    // a macro pressed earlier.
    bibo_.SelectedMacro = nullptr;
    // Taken before the callbacks run, so placing the part works from bytes and not from the
    // palette's item.
    const QByteArray stream = TBibo::PlacingStream(item);
    if (auto* macro = dynamic_cast<TMakro*>(&item)) {
        bibo_.SelectedMacro = macro;
        if (event->button() == Qt::LeftButton && OnMacroSelected) OnMacroSelected(*macro);
    } else if (event->button() == Qt::LeftButton && OnComponentSelected) {
        OnComponentSelected(stream);
    }
    // Comes after the selection: opening the menu runs PopupBiboPopup, which reads SelectedMacro.
    // A right click on a macro thus selects it for deletion without placing it.
    if (event->button() == Qt::RightButton && OnContextMenu) OnContextMenu(event->globalPosition().toPoint());
}

// ---------------------------------------------------------------- LibraryPanel

LibraryPanel::LibraryPanel(MainWindow& window, QWidget* parent)
    : QWidget(parent), window_(window), bibo_(std::make_unique<TBibo>(window.Registry())) {
    setObjectName(QStringLiteral("P_Bibo"));
    AskOkCancel = [this](const QString& text, const QString& title) {
        return ShowMessageBox(this, QMessageBox::Question, title, text,
                              QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
    };
    // The window's handler is looked up at each call, so one set after the panel was made is used
    // too. Without a handler the text is dropped.
    ShowError = [this](const QString& text) {
        if (window_.ShowError) window_.ShowError(text);
    };

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(2);

    biboButton_ = new QToolButton(this);
    biboButton_->setObjectName(QStringLiteral("BiboButton"));
    biboButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    biboButton_->setPopupMode(QToolButton::MenuButtonPopup);
    biboButton_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    popupBibo_ = new QMenu(this);
    popupBibo_->setObjectName(QStringLiteral("PopupBibo"));
    biboButton_->setMenu(popupBibo_);
    // In this popup mode the arrow alone opens the menu; the connection makes the rest of the
    // button open it as well.
    connect(biboButton_, &QToolButton::clicked, biboButton_, &QToolButton::showMenu);
    // Runs before the menu appears, whether it was opened from the button or by a right click in
    // the palette, so the delete entry is up to date either way.
    connect(popupBibo_, &QMenu::aboutToShow, this, &LibraryPanel::PopupBiboPopup);
    column->addWidget(biboButton_);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(1);
    auto button = [this, buttons](const char* name, const QString& text) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setAutoRaise(true);
        buttons->addWidget(b);
        return b;
    };
    connect(button("SB_BiboMinus", QStringLiteral("\u25C0")), &QToolButton::clicked, this,
            &LibraryPanel::SB_BiboMinusClick);
    connect(button("SB_BiboPlus", QStringLiteral("\u25B6")), &QToolButton::clicked, this,
            &LibraryPanel::SB_BiboPlusClick);
    textOnlyBtn_ = button("CB_NurText", QStringLiteral("T"));
    textOnlyBtn_->setCheckable(true);
    // toggled also fires when code changes the check mark, which is why SetTextOnly blocks the
    // button's signals.
    connect(textOnlyBtn_, &QToolButton::toggled, this, &LibraryPanel::CB_NurTextClick);
    buttons->addStretch(1);
    column->addLayout(buttons);
    auto* searchBtn = new QToolButton(this);
    searchBtn->setObjectName(QStringLiteral("SearchBtn"));
    searchBtn->setAutoRaise(true);
    searchBtn->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(searchBtn, &QToolButton::clicked, this, &LibraryPanel::SearchBtnClick);
    column->addWidget(searchBtn);

    searchPanel_ = new QWidget(this);
    searchPanel_->setObjectName(QStringLiteral("SearchPanel"));
    auto* search = new QVBoxLayout(searchPanel_);
    search->setContentsMargins(0, 0, 0, 0);
    searchEdit_ = new QLineEdit(searchPanel_);
    searchEdit_->setObjectName(QStringLiteral("SearchEdit"));
    results_ = new QListWidget(searchPanel_);
    results_->setObjectName(QStringLiteral("SearchResultListbox"));
    // The list sorts its rows itself, so a row number says nothing about the place in the index.
    // AddSelectedResult looks a result up by its text.
    results_->setSortingEnabled(true);
    results_->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* searchPopup = new QMenu(results_);
    searchPopup->setObjectName(QStringLiteral("SearchPopup"));
    QAction* add = searchPopup->addAction(QString());
    add->setObjectName(QStringLiteral("SearchAdd"));
    connect(add, &QAction::triggered, this, &LibraryPanel::SearchAddClick);
    connect(results_, &QWidget::customContextMenuRequested, this, [this, searchPopup, add](QPoint at) {
        add->setEnabled(results_->currentItem() != nullptr && results_->currentItem()->isSelected());
        searchPopup->popup(results_->viewport()->mapToGlobal(at));
    });
    connect(searchEdit_, &QLineEdit::textChanged, this, &LibraryPanel::SearchEditChange);
    connect(results_, &QListWidget::itemDoubleClicked, this, [this] { SearchAddClick(); });
    // Mouse events of the list arrive at its viewport, so the filter that waits for the button's
    // release sits there and not on the list.
    results_->viewport()->installEventFilter(this);
    search->addWidget(searchEdit_);
    search->addWidget(results_, 1);
    searchPanel_->hide();
    column->addWidget(searchPanel_, 1);

    macroPathEdit_ = new QLineEdit(this);
    macroPathEdit_->setObjectName(QStringLiteral("MakroPathEdit"));
    macroPathEdit_->hide();
    // textEdited fires for the user's typing and not for setText, so MakroClick can fill the field
    // without being called again from here.
    connect(macroPathEdit_, &QLineEdit::textEdited, this, &LibraryPanel::MakroPathEditChange);
    column->addWidget(macroPathEdit_);

    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("ProgressBar1"));
    progress_->hide();
    column->addWidget(progress_);

    scroller_ = new QScrollArea(this);
    scroller_->setObjectName(QStringLiteral("SB_Bibliothek"));
    scroller_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Always shown, so that the viewport keeps its width when the content grows or shrinks.
    // Otherwise a new height could change the width the items were laid out for.
    scroller_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The palette sets its own size in Relayout, which the scroll area must not override.
    scroller_->setWidgetResizable(false);
    palette_ = new PaletteWidget(*bibo_, *scroller_);
    scroller_->setWidget(palette_);
    scroller_->viewport()->installEventFilter(this);
    column->addWidget(scroller_, 3);

    palette_->OnComponentSelected = [this](const QByteArray& stream) { window_.PlaceFromPalette(stream); };
    bibo_->HasInfoBox = [this](const TBauteil& item) { return window_.Hardware().HasManufacturerInfo(item); };
    palette_->OnInfoBox = [this](TIOBauteil& component) { window_.Hardware().ShowManufacturerInfo(component); };
    palette_->OnMacroSelected = [this](TMakro& macro) {
        // The palette item goes when the library is rebuilt; the file name is what counts.
        const QString file = macro.MacroFilePath;
        if (TPlatine* sheet = window_.CurrentSheet()) window_.ImportMacroFile(file, true, *sheet);
    };
    palette_->OnContextMenu = [this](QPoint global) { popupBibo_->popup(global); };

    setMinimumWidth(120);
    resize(190, 400);
}

LibraryPanel::~LibraryPanel() = default;

// Fills the category tables and builds the popup menu from them, emptying the menu first so that a
// second call does not double its entries. del1_ is made anew each time.
void LibraryPanel::BuildLibraryPanel() {
    categories_ = PaletteCategories();
    menus_ = LibraryMenuLayout();
    popupBibo_->clear();
    // Taken by position, like the group icons: the menu layout may hold no more groups than there
    // are names here.
    static const char* const kSubmenus[] = {"Frontplattenelemente1", "Logikbauteile1", "Analoges1",
                                            "Diverses1", "Hardware1"};
    for (size_t g = 0; g < menus_.size(); ++g) {
        QMenu* sub = popupBibo_->addMenu(GroupIcon(int(g)), QString());
        sub->setObjectName(QString::fromLatin1(kSubmenus[g]));
        for (int index : menus_[g]) {
            if (index == kMenuSeparator) {
                sub->addSeparator();
                continue;
            }
            QAction* item = sub->addAction(categories_[size_t(index)].Name);
            item->setData(index);
            // The index is captured by value, since the loop variable is gone when the entry is
            // chosen.
            connect(item, &QAction::triggered, this, [this, index] { SelectCategory(index); });
        }
    }
    popupBibo_->addSeparator();
    QAction* macros = popupBibo_->addAction(GroupIcon(5), MacroLibraryCaption());
    macros->setObjectName(QStringLiteral("Makros1"));
    connect(macros, &QAction::triggered, this, &LibraryPanel::MakroClick);
    popupBibo_->addSeparator();
    // Starts hidden and without a text; PopupBiboPopup gives it both when a macro is selected.
    del1_ = popupBibo_->addAction(QString());
    del1_->setObjectName(QStringLiteral("Del1"));
    del1_->setVisible(false);
    connect(del1_, &QAction::triggered, this, &LibraryPanel::Del1Click);
    // Comes last, when the menus and entries that take captions exist.
    ApplyCaptions(*this, LanguageIndex);
}

void LibraryPanel::ShowCategoryButton(const QString& text, int group) {
    // replace works in place, hence the copy. A name "A && B" is set as "A & B".
    QString shown = text;
    biboButton_->setText(shown.replace(QStringLiteral("&&"), QStringLiteral("&")));
    biboButton_->setIcon(GroupIcon(group));
}

void LibraryPanel::ShowBibo() {
    palette_->Relayout();
    scroller_->verticalScrollBar()->setValue(0);
}

void LibraryPanel::SelectCategory(int index) {
    if (categories_.empty()) BuildLibraryPanel();
    // An index out of range, such as the -1 that stands for the macro library, leads to the
    // default category.
    if (index < 0 || index >= int(categories_.size())) index = kDefaultPaletteCategory;
    macroPathEdit_->hide();
    const PaletteCategory& category = categories_[size_t(index)];
    ShowCategoryButton(category.Name, category.Group);
    // Set before the file is loaded: after a failed load the button and the plus and minus steps
    // still refer to the category that was asked for.
    current_ = index;
    const QString file = ResolvePath(PaletteLibraryFolder(), category.FileName);
    if (!bibo_->LoadLibrary(file)) ShowError(bibo_->LastError);
    ShowBibo();
}

void LibraryPanel::SB_BiboPlusClick() {
    SelectCategory(StepCategory(menus_, current_, true));
}

void LibraryPanel::SB_BiboMinusClick() {
    SelectCategory(StepCategory(menus_, current_, false));
}

// Shows the macro files of a folder as a palette library. The files are read into a scratch sheet,
// the sheet is written as a library file, and that file is loaded like a category. Names, paths
// and pins are then added to the loaded items from the list kept while reading.
void LibraryPanel::MakroClick() {
    QString folder = window_.Settings().MacroFolder;
    // The folder from the settings counts while it exists. Otherwise it is "MAKROS" in the program
    // folder, and without that the program folder itself.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        folder = AppFolder;
        const QString makros = ResolvePath(AppFolder, QStringLiteral("MAKROS"));
        if (QFileInfo(makros).isDir()) folder = WithTrailingSeparator(makros);
    }
    folder = WithTrailingSeparator(folder);
    // A folder being typed stays as typed: a separator added at its end would stand before the
    // one typed next ("/tmp//x").
    if (QDir::cleanPath(macroPathEdit_->text()) != QDir::cleanPath(folder)) macroPathEdit_->setText(folder);
    ShowCategoryButton(MacroLibraryCaption(), 5);
    // MacroFolderChanged reads this to tell whether a new folder has to be shown at once.
    current_ = -1;

    QDir dir(folder);
    // QDir matches the pattern without regard to case, so "X.MAK" is found as well. The sorted
    // order of the names becomes the order in the palette.
    const QStringList files = dir.entryList({QStringLiteral("*.mak")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    palette_->hide();
    progress_->setValue(0);
    progress_->show();

    // Every macro file is read as a block into a sheet of its own; its pins come from its
    // inner sheet. The blocks are written without their sheets and designs, as the palette
    // shows them.
    struct Entry {
        QString File;
        QStringList PinNames;
    };
    std::vector<Entry> entries;
    QByteArray library;
    {
        // Lives for this block only, and the macros read go with it. What is needed later is
        // therefore copied into the entries and the library bytes.
        std::unique_ptr<TPlatine> sheet = window_.CreateSheet();
        int done = 0;
        for (const QString& name : files) {
            const QString path = dir.filePath(name);
            try {
                TMakro& macro = ImportMacroBytes(ReadFileOrThrow(path), path, *sheet);
                if (macro.InnerDesign) macro.InnerDesign->hide();
                // Without these handlers a block is written without its inner parts, so they must
                // go before the library's bytes are made.
                macro.OnReadMacro = nullptr;
                macro.OnWriteMacro = nullptr;
                Entry entry{name, {}};
                // Pins count from 1 and the list from 0, so pin k stands at k - 1. A macro without
                // an inner sheet gets an empty list.
                if (TPlatine* inner = macro.InnerSheet())
                    for (int32_t k = 1; k <= inner->MacroPinCount(); ++k) entry.PinNames.append(inner->MacroPinName(k));
                entries.push_back(entry);
            } catch (const std::exception& e) {
                // A damaged macro file is left out of the library; the others are shown.
                ShowError(CannotReadText(path, e));
            }
            ++done;
            // Files that could not be read count too, so the bar reaches 100. After 3 of 8 files
            // it stands at 37.5, rounded to 38. The loop does not run for an empty folder, so
            // there is no division by zero.
            progress_->setValue(int(std::lround(done * 100.0 / double(files.size()))));
        }
        FrontPanelLink noPanelData;
        library = LibraryFileBytes(*sheet, noPanelData);
    }

    // The library goes through a file of the program's own temporary folder.
    QTemporaryDir temp;
    const QString bib = temp.filePath(QStringLiteral("Temp.bib"));
    if (SaveFileBytes(bib, library) && !bibo_->LoadLibrary(bib)) ShowError(bibo_->LastError);
    QFile::remove(bib);

    // The i-th item is the i-th macro file that could be read.
    size_t i = 0;
    for (const auto& item : bibo_->Items()) {
        auto* macro = dynamic_cast<TMakro*>(item.get());
        if (!macro || i >= entries.size()) break;
        const Entry& entry = entries[i++];
        macro->MacroName = MacroNameFromFile(entry.File);
        // The folder ends with a separator by now, so the name can be appended directly. The path
        // is what a later click imports the macro from and what Del1Click deletes.
        macro->MacroFilePath = folder + entry.File;
        // The count is set before the names, so that the pins exist when they are named.
        macro->SetPinCount(int32_t(entry.PinNames.size()));
        for (int32_t k = 1; k <= int32_t(entry.PinNames.size()); ++k) macro->SetPinName(k, entry.PinNames[k - 1]);
    }
    macroPathEdit_->setToolTip(PlainToolTip(folder));
    macroPathEdit_->show();
    progress_->hide();
    palette_->show();
    ShowBibo();
}

void LibraryPanel::MakroPathEditChange() {
    const QString folder = macroPathEdit_->text();
    // A path still being typed is ignored until it names an existing folder. The test for
    // visibility keeps the hidden field from switching the palette to macros.
    if (!macroPathEdit_->isVisible() || folder.isEmpty() || !QFileInfo(folder).isDir()) return;
    // Must come before MakroClick, which takes its folder from the settings and not from the
    // field.
    window_.SetMacroFolder(WithTrailingSeparator(QDir::cleanPath(folder)));
    macroPathEdit_->setToolTip(PlainToolTip(folder));
    MakroClick();
}

void LibraryPanel::PopupBiboPopup() {
    if (TMakro* macro = bibo_->SelectedMacro) {
        macroToDelete_ = macro;
        // Name and path are copied, so that Del1Click needs nothing from the palette item, which
        // goes when a library is loaded.
        macroToDeleteName_ = macro->MacroName.str();
        macroToDeletePath_ = macro->MacroFilePath;
        del1_->setText(del1_->toolTip() + macro->GetDefaultCaption());
        del1_->setVisible(true);
        // The selection is used up by one opening: the next one offers no deletion unless a macro
        // was pressed again.
        bibo_->SelectedMacro = nullptr;
    } else {
        macroToDelete_ = nullptr;
        del1_->setVisible(false);
    }
}

void LibraryPanel::Del1Click() {
    if (!macroToDelete_) return;
    const QString name = macroToDeleteName_;
    const QString text = tr3("Möchten Sie das Makro \"%1\" wirklich löschen?", "OK to delete macro \"%1\" ?",
                             "OK pour effacer la macro \"%1\" ?")
                             .arg(name);
    const QString title = tr3("Makro löschen", "Delete macro", "Effacer macro");
    if (!AskOkCancel(text, title)) return;
    QFile::remove(macroToDeletePath_);
    // The palette's items are about to be replaced, so the pointer is dropped first. MakroClick
    // then reads the folder again.
    macroToDelete_ = nullptr;
    MakroClick();
}

void LibraryPanel::CB_NurTextClick(bool on) {
    bibo_->TextOnly = on;
    palette_->Relayout();
}

void LibraryPanel::SetTextOnly(bool on) {
    // setChecked signals a change but stays silent when the state is the same. With the signal
    // blocked and the direct call below, the mode is applied exactly once in both cases.
    const QSignalBlocker block(textOnlyBtn_);
    textOnlyBtn_->setChecked(on);
    CB_NurTextClick(on);
}

void LibraryPanel::BuildSearchIndex() {
    if (categories_.empty()) BuildLibraryPanel();
    // The index is built with the palette's own TBibo, so painting and layout are held off
    // meanwhile. The lock must be lifted before the palette is shown again, or it would paint
    // nothing.
    bibo_->PaintLocked = true;
    palette_->hide();
    index_.Build(*bibo_, PaletteLibraryFolder(), categories_);
    bibo_->PaintLocked = false;
    palette_->show();
    results_->clear();
    results_->addItems(index_.Names());
    // Building the index used the same library object, so a category is loaded afterwards to give
    // the palette defined content.
    SelectCategory(kDefaultPaletteCategory);
}

void LibraryPanel::SearchBtnClick() {
    searchPanel_->setVisible(!searchPanel_->isVisible());
}

void LibraryPanel::SearchEditChange() {
    results_->clear();
    results_->addItems(index_.Find(searchEdit_->text()));
}

void LibraryPanel::SearchAddClick() {
    // A double click adds once the button is up again, so the placement does not start with
    // the button still held. The release is awaited as an event, not in a loop of its own: a
    // close meanwhile neither waits for it nor finds anything running on a window it freed.
    if (QApplication::mouseButtons() != Qt::NoButton) {
        addOnRelease_ = true;
        return;
    }
    AddSelectedResult();
}

void LibraryPanel::AddSelectedResult() {
    // Cleared before any return, so that an add that comes to nothing does not stay pending.
    addOnRelease_ = false;
    const QListWidgetItem* item = results_->currentItem();
    // The call may come queued, after the results were cleared by a new search or a close has
    // begun; then nothing is added.
    if (!item || ClosingBySignal()) return;
    const QString key = index_.KeyOf(item->text());
    if (!key.isEmpty()) window_.AddComponentOfKey(key);
}

bool LibraryPanel::eventFilter(QObject* watched, QEvent* event) {
    // A new viewport width changes how the items are arranged, and a new height changes the least
    // height of the palette.
    if (watched == scroller_->viewport() && event->type() == QEvent::Resize) palette_->Relayout();
    if (watched == results_->viewport() && addOnRelease_) {
        // A new press drops an add whose release never came.
        if (event->type() == QEvent::MouseButtonPress) addOnRelease_ = false;
        // The add follows once the list has taken the release.
        if (event->type() == QEvent::MouseButtonRelease && QApplication::mouseButtons() == Qt::NoButton)
            QMetaObject::invokeMethod(this, &LibraryPanel::AddSelectedResult, Qt::QueuedConnection);
    }
    // The filter only watches: the events go on to the list and the viewport as usual.
    return QWidget::eventFilter(watched, event);
}

void LibraryPanel::wheelEvent(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    // A purely sideways turn has no vertical part and changes nothing here.
    if (delta == 0) return;
    // With the middle button held the wheel changes the category: up goes to the previous one,
    // down to the next.
    if (event->buttons() & Qt::MiddleButton) {
        if (delta > 0)
            SB_BiboMinusClick();
        else
            SB_BiboPlusClick();
    } else {
        QScrollBar* bar = scroller_->verticalScrollBar();
        // A tenth of the scroll range, at least 1: a range of 850 gives steps of 85, while a range
        // of 6 would give 0 and takes 1. Turning up lowers the bar's value.
        const int step = std::max(1, (bar->maximum() - bar->minimum()) / 10);
        bar->setValue(bar->value() + (delta > 0 ? -step : step));
    }
    event->accept();
}

// ---------------------------------------------------------------- link

LibraryPanelLink::LibraryPanelLink(MainWindow& window) : panel_(new LibraryPanel(window)) {}

LibraryPanelLink::~LibraryPanelLink() {
    // A panel put into a parent widget belongs to that parent and is deleted with it, so only one
    // without a parent is deleted here.
    if (panel_ && !panel_->parent()) delete panel_.data();
}

void LibraryPanelLink::BuildCategories() {
    panel_->BuildLibraryPanel();
}

void LibraryPanelLink::BuildSearchIndex() {
    panel_->BuildSearchIndex();
}

void LibraryPanelLink::SetTextOnly(bool on) {
    textOnly_ = on;
    panel_->SetTextOnly(on);
}

bool LibraryPanelLink::TextOnly() const {
    // The panel's own state comes first, since the user can change it with the button. The stored
    // value answers once the panel is gone.
    return panel_ ? panel_->Bibo().TextOnly : textOnly_;
}

void LibraryPanelLink::SetEnabled(bool on) {
    panel_->setEnabled(on);
}

void LibraryPanelLink::NextCategory() {
    panel_->SB_BiboPlusClick();
}

void LibraryPanelLink::PreviousCategory() {
    panel_->SB_BiboMinusClick();
}

bool LibraryPanelLink::PanelVisible() const {
    // Tells what was last set. The widget's own isVisible would be false as long as its window is
    // not shown.
    return panelVisible_;
}

void LibraryPanelLink::SetPanelVisible(bool on) {
    panelVisible_ = on;
    panel_->setVisible(on);
}

QWidget* LibraryPanelLink::PanelWidget() {
    return panel_;
}

void LibraryPanelLink::MacroFolderChanged() {
    // With a category shown nothing is reloaded; the next MakroClick reads the new folder from the
    // settings anyway.
    if (panel_->CurrentCategory() < 0) panel_->MakroClick();
}
