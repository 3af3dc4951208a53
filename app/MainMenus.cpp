// The main window's menus, component popup and toolbar: the command tree with its keys, the
// enabling of the items before a menu opens, the recent-project items and the captions in the
// language chosen at start-up.
#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>

#include "app/MainCaptions.h"
#include "app/MainWindow.h"
#include "core/model/IOBauteil.h"
#include "core/model/Makro.h"
#include "core/services/Globals.h"
#include "core/services/Help.h"
#include "core/services/Language.h"
#include "core/services/ToolIcons.h"
#include "platform/IniFile.h"

namespace {

// A menu item: object name, the handler and its key (none: an empty sequence).
struct Item {
    // Also the object name and the key in actions_, so it must be unique in the window: a second
    // item of the same name would replace the first there. ApplyCaptions finds the item's texts by
    // it.
    const char* Name;
    void (MainWindow::*Handler)();
    QKeySequence Key;
};

// The recent items are History1 to History4. Their tags count from 1 while recent_ counts from 0,
// so tag 3 stands for recent_ entry 2.
constexpr int kRecentCount = 4;

// Every command carried out by a tool of a link, with that tool. Until the tool's part has
// joined the program (its link answers `Provides` with true) the command is shown disabled.
// The about box and the update check switch on here too, through their link.
struct LinkedCommand {
    const char* Name;
    LinkedTool Tool;
};
// A menu item and its toolbar button are two separate actions, so each has a row of its own: a row
// for Drucken1 alone would leave tb_Print enabled. DisableUnbuiltCommands walks the rows.
constexpr LinkedCommand kLinkedCommands[] = {
    {"Drucken1", LinkedTool::PrintSheet},
    {"tb_Print", LinkedTool::PrintSheet},
    {"Stckliste1", LinkedTool::PartsList},
    {"tb_SList", LinkedTool::PartsList},
    {"Anwendung1", LinkedTool::ConfigurationTree},
    {"tb_Config", LinkedTool::ConfigurationTree},
    {"Hardware2", LinkedTool::HardwareConnections},
    {"tb_ConfigHW", LinkedTool::HardwareConnections},
    {"Compilieren1", LinkedTool::BuildApplication},
    {"tb_Compile", LinkedTool::BuildApplication},
    {"UnterstuetzteHardware1", LinkedTool::SupportedHardware},
    {"WeitereInformationen1", LinkedTool::ManufacturerInfo},
    {"InternetUpdate1", LinkedTool::UpdateCheck},
    {"Info1", LinkedTool::AboutBox},
};

}  // namespace

// Null for a name that was never inserted. Most callers use the result without a test, so the
// names they pass must match the ones BuildMenus registers, letter for letter.
QAction* MainWindow::Act(const QString& name) const {
    return actions_.value(name);
}

// Creates every action without text and registers it in actions_ under its object name. The texts
// come later, when the constructor calls ApplyLanguageCaptions. Runs at the end of BuildWidgets
// because it needs toolBar1_, and before anything that looks up an action through Act.
void MainWindow::BuildMenus() {
    // Adds the items of one menu in their order; a null name is a separator.
    auto fill = [this](QMenu* menu, std::initializer_list<Item> items) {
        for (const Item& item : items) {
            if (!item.Name) {
                menu->addSeparator();
                continue;
            }
            // Connects the action's trigger to the handler as well. The text stays empty until the
            // captions are applied.
            QAction* a = menu->addAction(QString(), this, item.Handler);
            a->setObjectName(QString::fromLatin1(item.Name));
            a->setShortcut(item.Key);
            // Holding a key down acts once, not once per key repeat.
            a->setAutoRepeat(false);
            actions_.insert(a->objectName(), a);
        }
    };
    auto topMenu = [this](const char* name, void (MainWindow::*enabling)()) {
        QMenu* menu = menuBar()->addMenu(QString());
        menu->setObjectName(QString::fromLatin1(name));
        // The enabling method runs each time the menu is about to open, so the items show the
        // state of that moment.
        if (enabling) connect(menu, &QMenu::aboutToShow, this, enabling);
        return menu;
    };
    const auto ctrl = [](int key) { return QKeySequence(Qt::CTRL | key); };

    QMenu* file = topMenu("Datei1", &MainWindow::Datei1Click);
    fill(file, {{"DateiNeu", &MainWindow::DateiNeuBtnClick, ctrl(Qt::Key_N)},
                {"ffnen2", &MainWindow::ffnen2Click, ctrl(Qt::Key_L)},
                {"Speichern1", &MainWindow::Speichern1Click, ctrl(Qt::Key_S)},
                {"Speichernals1", &MainWindow::Speichernals1Click, {}},
                {nullptr, nullptr, {}},
                {"Beispiele1", &MainWindow::Beispiele1Click, ctrl(Qt::Key_B)},
                {nullptr, nullptr, {}},
                {"Makroimportieren1", &MainWindow::Makroimportieren1Click, ctrl(Qt::Key_J)},
                {"MakroSpeichern1", &MainWindow::MakroSpeichern1Click, ctrl(Qt::Key_M)},
                {"SaveBibo1", &MainWindow::SaveBibo1Click, {}},
                {"LoadBibo1", &MainWindow::LoadBibo1Click, {}},
                {nullptr, nullptr, {}},
                {"Drucken1", &MainWindow::Drucken1Click, ctrl(Qt::Key_P)},
                {nullptr, nullptr, {}},
                {"Compilieren1", &MainWindow::Compilieren1Click, {}},
                {nullptr, nullptr, {}}});
    // Kept apart because UpdateTools switches this item by the current tab without a lookup by
    // name.
    saveAction_ = Act("Speichern1");
    // The library commands belong to a maintenance variant of the window.
    for (const char* name : {"SaveBibo1", "LoadBibo1"}) {
        // The text is the object name without its last character: "SaveBibo1" gives "SaveBibo".
        // Datei1Click changes only whether these two are enabled, so they stay hidden.
        Act(name)->setText(QString::fromLatin1(name).chopped(1));
        Act(name)->setVisible(false);
    }
    for (int tag = 1; tag <= kRecentCount; ++tag) {
        // The tag is captured by value because the lambda runs long after the loop has ended. The
        // item starts hidden, and Datei1Click shows it once its slot in recent_ holds a name.
        QAction* a = file->addAction(QString(), this, [this, tag] { HistoryClick(tag); });
        a->setObjectName(QStringLiteral("History%1").arg(tag));
        a->setVisible(false);
        actions_.insert(a->objectName(), a);
    }
    // The block above already ends with a separator, so this one is wanted only when recent items
    // stand between the two. It is registered by name so that Datei1Click can show it together
    // with them.
    QAction* historyEnd = file->addSeparator();
    historyEnd->setObjectName(QStringLiteral("HistorySeparator"));
    historyEnd->setVisible(false);
    actions_.insert(historyEnd->objectName(), historyEnd);
    // A second call appends to the same menu, which puts this item below the recent projects.
    fill(file, {{"Beenden1", &MainWindow::Beenden1Click, {}}});

    fill(topMenu("Bearbeiten1", &MainWindow::Bearbeiten1Click),
         {{"Ausschneiden1", &MainWindow::Ausschneiden1Click, ctrl(Qt::Key_X)},
          {"Kopieren1", &MainWindow::Kopieren1Click, ctrl(Qt::Key_C)},
          {"Einfgen1", &MainWindow::Einfgen1Click, ctrl(Qt::Key_V)},
          {"Duplizieren1", &MainWindow::Duplizieren1Click, ctrl(Qt::Key_D)},
          {"Allesauswhlen1", &MainWindow::Allesauswhlen1Click, ctrl(Qt::Key_A)},
          {nullptr, nullptr, {}},
          {"Aufrumen1", &MainWindow::Aufrumen1Click, ctrl(Qt::Key_Delete)},
          {"Lschen1", &MainWindow::Lschen1Click, QKeySequence(Qt::Key_Delete)},
          {nullptr, nullptr, {}},
          {"nachvornesetzen1", &MainWindow::nachvornesetzen1Click, QKeySequence(Qt::SHIFT | Qt::Key_PageUp)},
          {"Nachhintensetzen1", &MainWindow::Nachhintensetzen1Click,
           QKeySequence(Qt::SHIFT | Qt::Key_PageDown)}});
    fill(topMenu("Frontplatte1", &MainWindow::Frontplatte1Click),
         {{"Eigenschaften1", &MainWindow::Eigenschaften1Click, ctrl(Qt::Key_F)},
          {nullptr, nullptr, {}},
          {"NeueFrontplatteerzeugen1", &MainWindow::NeueFrontplatteerzeugen1Click, ctrl(Qt::Key_O)},
          {nullptr, nullptr, {}},
          {"Lschen3", &MainWindow::Lschen3Click, {}},
          {nullptr, nullptr, {}},
          {"FPAnzeigen", &MainWindow::FPAnzeigenClick, QKeySequence(Qt::Key_F12)},
          {"Drucken2", &MainWindow::Drucken2Click, {}},
          {"Zwischenablage1", &MainWindow::Zwischenablage1Click, {}}});
    // This menu and Hilfe1 have no enabling method of their own. UpdateMenus sets their items
    // after it has refreshed the other menus.
    fill(topMenu("Konfiguration1", &MainWindow::UpdateMenus), {{"Anwendung1", &MainWindow::Anwendung1Click, ctrl(Qt::Key_I)},
                                              {"Hardware2", &MainWindow::Hardware2Click, ctrl(Qt::Key_H)}});
    fill(topMenu("Optionen1", &MainWindow::OptionClick),
         {{"Raster1", &MainWindow::SB_RasterClick, ctrl(Qt::Key_G)},
          {"Hinweistexte", &MainWindow::HinweistexteClick, {}},
          {nullptr, nullptr, {}},
          {"Stckliste1", &MainWindow::Stckliste1Click, {}}});
    // Qt flips the mark of a checkable item by itself when it is clicked. OptionClick sets both
    // marks again from the real settings whenever the menu opens.
    Act("Raster1")->setCheckable(true);
    Act("Hinweistexte")->setCheckable(true);
    fill(topMenu("Fenster1", &MainWindow::Fenster1Click),
         {{"naechstes1", &MainWindow::naechstes1Click, ctrl(Qt::Key_Tab)},
          {"Makrofensterschliessen1", &MainWindow::Makrofensterschliessen1Click, ctrl(Qt::Key_F4)}});
    fill(topMenu("Hilfe1", &MainWindow::UpdateMenus),
         {{"Index", &MainWindow::IndexClick, ctrl(Qt::Key_F1)},
          {"UnterstuetzteHardware1", &MainWindow::UnterstuetzteHardware1Click, {}},
          {nullptr, nullptr, {}},
          {"InternetUpdate1", &MainWindow::InternetUpdate1Click, {}},
          {"InternetForum1", &MainWindow::InternetForum1Click, {}},
          {nullptr, nullptr, {}},
          {"Info1", &MainWindow::InfoClick, {}}});

    // Belongs to no menu bar and has no enabling method connected: BauteilMenuPopup sets its items
    // and then opens it. As a child of the window it is still reached by ApplyCaptions. Items that
    // share a handler with Bearbeiten1 carry names of their own, and the keys stay with the items
    // there.
    bauteilMenu_ = new QMenu(this);
    bauteilMenu_->setObjectName(QStringLiteral("BauteilMenu"));
    fill(bauteilMenu_, {{"Eigenschaften", &MainWindow::EigenschaftenClick, {}},
                        {"Hilfe2", &MainWindow::Hilfe2Click, {}},
                        {"WeitereInformationen1", &MainWindow::WeitereInformationen1Click, {}},
                        {nullptr, nullptr, {}},
                        {"Ausschneiden2", &MainWindow::Ausschneiden1Click, {}},
                        {"Kopieren2", &MainWindow::Kopieren1Click, {}},
                        {"Einfgen2", &MainWindow::Einfgen1Click, {}},
                        {"Duplizieren2", &MainWindow::Duplizieren1Click, {}},
                        {nullptr, nullptr, {}},
                        {"Lschen2", &MainWindow::Lschen1Click, {}},
                        {nullptr, nullptr, {}},
                        {"NachVorn", &MainWindow::nachvornesetzen1Click, {}},
                        {"NachHinten", &MainWindow::Nachhintensetzen1Click, {}},
                        {nullptr, nullptr, {}},
                        {"Tauschen", &MainWindow::TauschenClick, {}},
                        {"Bearbeiten2", &MainWindow::Bearbeiten2Click, {}}});

    // Toolbar: buttons of 27 × 27 pixels; a null name is a separator.
    struct Tool {
        const char* Name;
        // Not read for a separator, whose row names ToolIcon::New only to fill the field.
        ToolIcon Icon;
        void (MainWindow::*Handler)();
    };
    const Tool tools[] = {
        {"tb_Neu", ToolIcon::New, &MainWindow::DateiNeuBtnClick},
        {"tb_Open", ToolIcon::Open, &MainWindow::ffnen2Click},
        {"tb_Save", ToolIcon::Save, &MainWindow::Speichern1Click},
        {"tb_Print", ToolIcon::Print, &MainWindow::Drucken1Click},
        {nullptr, ToolIcon::New, nullptr},
        {"tb_Cut", ToolIcon::Cut, &MainWindow::Ausschneiden1Click},
        {"tb_Copy", ToolIcon::Copy, &MainWindow::Kopieren1Click},
        {"tb_Paste", ToolIcon::Paste, &MainWindow::Einfgen1Click},
        {"tb_Duplicate", ToolIcon::Duplicate, &MainWindow::Duplizieren1Click},
        {"tb_Delete", ToolIcon::Delete, &MainWindow::Lschen1Click},
        {nullptr, ToolIcon::New, nullptr},
        {"SB_Text", ToolIcon::Text, &MainWindow::SB_TextClick},
        {"SB_Raster", ToolIcon::Grid, &MainWindow::SB_RasterClick},
        {"tb_SList", ToolIcon::PartsList, &MainWindow::Stckliste1Click},
        {nullptr, ToolIcon::New, nullptr},
        {"tb_ZoomPlus", ToolIcon::ZoomPlus, &MainWindow::tb_ZoomPlusClick},
        {"tb_ZoomMinus", ToolIcon::ZoomMinus, &MainWindow::tb_ZoomMinusClick},
        {"tb_ZoomAll", ToolIcon::ZoomAll, &MainWindow::tb_ZoomAllClick},
        {"tb_ZoomObjects", ToolIcon::ZoomObjects, &MainWindow::tb_ZoomObjectsClick},
        {"tb_ZoomMarked", ToolIcon::ZoomMarked, &MainWindow::tb_ZoomMarkedClick},
        {nullptr, ToolIcon::New, nullptr},
        {"tb_Frontplatte", ToolIcon::FrontPanel, &MainWindow::Eigenschaften1Click},
        {"tb_Config", ToolIcon::Configure, &MainWindow::Anwendung1Click},
        {"tb_ConfigHW", ToolIcon::ConfigureHardware, &MainWindow::Hardware2Click},
        {nullptr, ToolIcon::New, nullptr},
        {"tb_Compile", ToolIcon::Compile, &MainWindow::Compilieren1Click},
    };
    toolBar1_->setIconSize(QSize(20, 20));
    for (const Tool& tool : tools) {
        if (!tool.Name) {
            toolBar1_->addSeparator();
            continue;
        }
        // The button calls the same handler as its menu item but is an action of its own, so
        // enabling one does not enable the other: the menu methods set the items, UpdateTools the
        // buttons.
        QAction* a = toolBar1_->addAction(MakeToolIcon(tool.Icon), QString(), this, tool.Handler);
        a->setObjectName(QString::fromLatin1(tool.Name));
        actions_.insert(a->objectName(), a);
        // The toolbar creates the button when the action is added, so its size can be set only
        // afterwards.
        if (QWidget* button = toolBar1_->widgetForAction(a)) button->setFixedSize(27, 27);
    }
    Act("SB_Raster")->setCheckable(true);
}

// Needs LanguageIndex, the translation table and the finished menus. The table of captions goes
// first, because the lines after it replace the texts of five actions with ones put together from
// the dictionary.
void MainWindow::ApplyLanguageCaptions() {
    InstallQtTranslations(LanguageIndex);
    ApplyCaptions(*this, LanguageIndex);
    // These read the dictionary in every language.
    const QString config = Translate(QStringLiteral("Konfiguration")) + QStringLiteral(": ");
    const QString application = Translate(QStringLiteral("Anwendung"));
    const QString hardware = Translate(QStringLiteral("Hardware"));
    // With words that Translate leaves as they are, this reads "Konfiguration: Anwendung...".
    Act("tb_Config")->setToolTip(config + application + QStringLiteral("..."));
    Act("tb_ConfigHW")->setToolTip(config + hardware + QStringLiteral("..."));
    Act("tb_Frontplatte")
        ->setToolTip(config + Translate(QStringLiteral("Frontplatte")) + QStringLiteral("..."));
    // The ampersand makes the first letter the item's access key, whatever word the language
    // gives.
    Act("Anwendung1")->setText(u'&' + application + QStringLiteral("..."));
    Act("Hardware2")->setText(u'&' + hardware + QStringLiteral("..."));
}

// ---------------------------------------------------------------- enabling

void MainWindow::Datei1Click() {
    const bool editing = !SimRunning;
    // First every item of the menu alike, the recent projects and Beenden1 included. The lines
    // below then narrow single items, so they have to come after this loop.
    for (QAction* a : menuBar()->findChild<QMenu*>(QStringLiteral("Datei1"))->actions())
        if (!a->isSeparator()) a->setEnabled(editing);
    Act("Drucken1")->setEnabled(editing && currentSheet_->ObjectCount() > 0);
    // Tab 0 is the main sheet and the later tabs show macros. A project save writes the main sheet
    // whichever tab is shown, so it is offered only there.
    const bool mainTab = tabSet_->currentIndex() == 0;
    Act("Speichern1")->setEnabled(editing && mainTab);
    Act("Speichernals1")->setEnabled(editing && mainTab);
    // A slot counts as filled from two characters on, the same test that HistoryClick makes. An
    // index past the end of recent_ gives an empty name and hides the item.
    for (int i = 0; i < kRecentCount; ++i)
        Act(QStringLiteral("History%1").arg(i + 1))->setVisible(recent_.value(i).size() > 1);
    Act("HistorySeparator")->setVisible(recent_.value(0).size() > 1);
    // Has to be last: the loop above has just enabled Drucken1 and Compilieren1 even if their tool
    // is not provided.
    DisableUnbuiltCommands();
}

// None of these items is in kLinkedCommands, so no call of DisableUnbuiltCommands is needed at the
// end.
void MainWindow::Bearbeiten1Click() {
    const bool editing = !SimRunning;
    const bool selected = editing && currentSheet_->AnySelected();
    for (const char* name :
         {"Ausschneiden1", "Duplizieren1", "Kopieren1", "Lschen1", "nachvornesetzen1", "Nachhintensetzen1"})
        Act(name)->setEnabled(selected);
    // Pasting depends on the copy buffer and not on a selection, so it is possible on an empty
    // sheet too.
    Act("Einfgen1")->setEnabled(editing && currentSheet_->CopyBufferFilled());
    const bool objects = editing && currentSheet_->ObjectCount() > 0;
    Act("Allesauswhlen1")->setEnabled(objects);
    Act("Aufrumen1")->setEnabled(objects);
}

// Does not look at SimRunning: changing between sheets and closing a macro's sheet stay possible
// during a run. The main sheet cannot be closed this way, and the next sheet needs at least two in
// sheets_.
void MainWindow::Fenster1Click() {
    Act("Makrofensterschliessen1")->setEnabled(currentSheet_ != mainSheet_.get());
    Act("naechstes1")->setEnabled(sheets_.size() > 1);
}

void MainWindow::OptionClick() {
    const bool editing = !SimRunning;
    for (const char* name : {"Raster1", "Hinweistexte", "Stckliste1"}) Act(name)->setEnabled(editing);
    // Taken from the main sheet even while a macro's sheet is shown; the main sheet's flag is also
    // the one saved with the settings.
    Act("Raster1")->setChecked(mainSheet_->SheetGridVisible);
    Act("Hinweistexte")->setChecked(settings_.Hint);
    DisableUnbuiltCommands();
}

void MainWindow::Frontplatte1Click() {
    const bool editing = !SimRunning;
    const FrontPanelLink& panel = *links_.FrontPanel;
    for (const char* name : {"FPAnzeigen", "Drucken2", "Zwischenablage1"}) Act(name)->setEnabled(editing);
    Act("NeueFrontplatteerzeugen1")->setEnabled(editing && panel.ShowsMainDesign());
    Act("Eigenschaften1")->setEnabled(editing && panel.ShowsMainDesign());
    // With one page this stays disabled, with two it is enabled.
    Act("Lschen3")->setEnabled(editing && panel.PageCount() >= 2);
}

// Refreshes the items of all menus at once. That matters for the keys as well as for the look,
// since Qt ignores the shortcut of a disabled action.
void MainWindow::UpdateMenus() {
    // FormClose sets currentSheet_ to null, and the methods called below use it without a test.
    if (!currentSheet_) return;
    Datei1Click();
    Bearbeiten1Click();
    Fenster1Click();
    OptionClick();
    Frontplatte1Click();
    const bool editing = !SimRunning;
    for (const char* name : {"Anwendung1", "Hardware2", "Index", "UnterstuetzteHardware1", "InternetUpdate1",
                             "InternetForum1", "Info1"})
        Act(name)->setEnabled(editing);
    // Repeated although two of the methods above end with it, because the loop just before has
    // enabled linked commands again, such as Anwendung1 and Info1.
    DisableUnbuiltCommands();
}

// Asks the link responsible for the tool. The constructor fills every link, so none is null here.
// A new LinkedTool value goes to links_.Tools unless it gets a case of its own.
bool MainWindow::ToolProvided(LinkedTool tool) const {
    switch (tool) {
        case LinkedTool::UpdateCheck:
        case LinkedTool::AboutBox:
            return links_.UpdateCheck->Provides(tool);
        case LinkedTool::ManufacturerInfo:
            return links_.Hardware->Provides(tool);
        case LinkedTool::HintBox:
            return links_.HintBox->Provides(tool);
        default:
            return links_.Tools->Provides(tool);
    }
}

// Only ever disables. A caller that enables commands must therefore do so first and call this
// last, or its own lines would undo the result.
void MainWindow::DisableUnbuiltCommands() {
    for (const LinkedCommand& command : kLinkedCommands)
        if (!ToolProvided(command.Tool))
            if (QAction* a = Act(QString::fromLatin1(command.Name))) a->setEnabled(false);
    // Both open the help, one from the Hilfe1 menu and one from the component popup, so both
    // depend on the help file.
    if (!HelpFileExists())
        for (const char* name : {"Index", "Hilfe2"}) Act(name)->setEnabled(false);
    // Component hints appear in the hint box.
    if (hintBtn_ && !ToolProvided(LinkedTool::HintBox)) hintBtn_->setEnabled(false);
}

// ---------------------------------------------------------------- component popup

void MainWindow::BauteilMenuPopup() {
    TPlatine& sheet = *currentSheet_;
    const bool selected = sheet.AnySelected();
    for (const char* name :
         {"Ausschneiden2", "Duplizieren2", "Kopieren2", "Lschen2", "NachVorn", "NachHinten"})
        Act(name)->setEnabled(selected);
    Act("Einfgen2")->setEnabled(sheet.CopyBufferFilled());
    Act("Eigenschaften")->setEnabled(sheet.CanShowProperties());
    Act("Tauschen")->setEnabled(sheet.OneComponentSelected());
    Act("Bearbeiten2")->setEnabled(sheet.SingleMacroSelected());

    // Null unless exactly one object is selected and it is a component; the two items below are
    // then hidden.
    auto* component = dynamic_cast<TIOBauteil*>(sheet.SingleSelected());
    QAction* help = Act("Hilfe2");
    QAction* info = Act("WeitereInformationen1");
    help->setVisible(component != nullptr);
    // QLatin1String compares the characters. Comparing the bare pointers would compare addresses.
    info->setVisible(component && QLatin1String(component->ClassName()) == QLatin1String("TBTHardware"));
    if (component) {
        QString caption = component->GetDefaultCaption();
        // A caption may hold line breaks, but a menu item has one line: "A\rB" becomes "A B".
        caption.replace(u'\r', u' ');
        help->setText(tr3("Hilfe zu ´", "Help for ´", "Aide pour ´") + caption + u'´');
    }
    DisableUnbuiltCommands();
    // Returns at once, without waiting for a choice, so every item must have its final state
    // before this call.
    bauteilMenu_->popup(QCursor::pos());
}

// ---------------------------------------------------------------- recent projects

void MainWindow::ShowRecentProjects() {
    for (int i = 0; i < kRecentCount; ++i)
        Act(QStringLiteral("History%1").arg(i + 1))
            ->setText(QStringLiteral("&%1 ").arg(i + 1) + recent_.value(i));
    // A stand-alone application shows no list to its user and leaves the settings file alone.
    if (RuntimeMode) return;
    WriteRecentProjects(*settingsIni_, recent_);
    SaveSettingsIni();
}

void MainWindow::AddRecentProject(const QString& name) {
    // The leading colons select the free function that changes the list; without them the name
    // would mean this method. When it returns false, neither the captions nor the settings are
    // written again.
    if (RuntimeMode || !::AddRecentProject(recent_, name)) return;
    ShowRecentProjects();
}

void MainWindow::HistoryClick(int tag) {
    // A copy, because opening the project calls AddRecentProject, which can change recent_ while
    // the name is still in use. Tag 1 reads entry 0.
    const QString name = recent_.value(tag - 1);
    if (name.size() > 1) OpenProject(name);
}
