// The main window's editor commands: what the menus, the toolbar, the component popup, the
// button column and the keys do to the current sheet, the front panel and the run control, and
// the hint box placement.
#include <QApplication>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QMenu>
#include <QTabBar>
#include <QToolButton>
#include <QUrl>

#include "app/ErrorTexts.h"
#include "app/MainWindow.h"
#include "app/SheetView.h"
#include "core/model/IOBauteil.h"
#include "core/model/Makro.h"
#include "core/services/Globals.h"
#include "core/services/Help.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/Design.h"
#include "platform/IniFile.h"

namespace {

// Where the help file opens when no component names a topic: its table of contents.
constexpr int kHelpContents = 0;

// The forum's address when the editor settings name none.
const char* const kDefaultForumAddress = "https://forum.zenvarit.example/";

// The hint box sits this far from the mouse while it moves around the sheet.
constexpr QPoint kHoverHintOffset(22, -6);
// A hint of the sheet ends this far above the mouse and this far inside the window's right edge.
constexpr int kHintGapAbove = 5;
constexpr int kHintRightMargin = 10;

}  // namespace

bool MainWindow::CanEdit() const {
    return currentSheet_ && !SimRunning;
}

// ---------------------------------------------------------------- edit

void MainWindow::Lschen1Click() {
    if (!CanEdit() || !isActiveWindow() || !currentSheet_->AnySelected()) return;
    currentSheet_->DeleteSelected();
    UpdateTools();
}

void MainWindow::Ausschneiden1Click() {
    if (!CanEdit() || !currentSheet_->AnySelected()) return;
    currentSheet_->CopySelection();
    currentSheet_->DeleteSelected();
    UpdateTools();
}

void MainWindow::Kopieren1Click() {
    if (!CanEdit() || !currentSheet_->AnySelected()) return;
    currentSheet_->CopySelection();
    UpdateTools();
}

void MainWindow::Einfgen1Click() {
    if (!CanEdit() || !currentSheet_->CopyBufferFilled()) return;
    try {
        currentSheet_->Paste(copyBuffer_, kFormatVersion);
    } catch (const StreamError& e) {
        ShowError(CannotInsertText(e));
    }
    UpdateTools();
}

void MainWindow::Duplizieren1Click() {
    if (!CanEdit() || !currentSheet_->AnySelected()) return;
    currentSheet_->CopySelection();
    Einfgen1Click();
    currentSheet_->SetComponentStateDisplay(sbStatus_->isChecked());
}

void MainWindow::Allesauswhlen1Click() {
    if (!CanEdit()) return;
    currentSheet_->SelectAll(true);
    UpdateTools();
}

void MainWindow::nachvornesetzen1Click() {
    if (!CanEdit() || !currentSheet_->AnySelected()) return;
    currentSheet_->BringToFront();
}

void MainWindow::Nachhintensetzen1Click() {
    if (!CanEdit() || !currentSheet_->AnySelected()) return;
    currentSheet_->SendToBack();
}

void MainWindow::TauschenClick() {
    if (!CanEdit() || !currentSheet_->OneComponentSelected()) return;
    currentSheet_->MirrorSelected();
}

void MainWindow::EigenschaftenClick() {
    if (!CanEdit() || !currentSheet_->CanShowProperties()) return;
    currentSheet_->ShowSelectedProperties();
}

void MainWindow::Bearbeiten2Click() {
    if (!CanEdit()) return;
    for (const auto& object : currentSheet_->Objects())
        if (auto* macro = dynamic_cast<TMakro*>(object.get()); macro && macro->Selected) {
            OpenMacroSheet(*macro);
            return;
        }
}

void MainWindow::Aufrumen1Click() {
    if (!CanEdit()) return;
    currentSheet_->CleanUp();
    UpdateTools();
}

void MainWindow::SB_TextClick() {
    if (!CanEdit()) return;
    currentSheet_->EditMode = 4;
    view_->viewport()->setCursor(Qt::IBeamCursor);
}

void MainWindow::Beenden1Click() {
    close();
}

// ---------------------------------------------------------------- view

namespace {
// The sheet point at the centre of what the view shows.
QPoint ViewCentre(const TPlatine& sheet) {
    return sheet.DeviceToSheet(QPoint(sheet.ViewSize.width() / 2, sheet.ViewSize.height() / 2));
}
}  // namespace

void MainWindow::tb_ZoomPlusClick() {
    if (currentSheet_) currentSheet_->ZoomInAt(ViewCentre(*currentSheet_));
}

void MainWindow::tb_ZoomMinusClick() {
    if (currentSheet_) currentSheet_->ZoomOutAt(ViewCentre(*currentSheet_));
}

void MainWindow::tb_ZoomAllClick() {
    if (currentSheet_) currentSheet_->ZoomSheet();
}

void MainWindow::tb_ZoomObjectsClick() {
    if (currentSheet_) currentSheet_->ZoomObjects(false);
}

void MainWindow::tb_ZoomMarkedClick() {
    if (currentSheet_) currentSheet_->ZoomObjects(true);
}

void MainWindow::SB_RasterClick() {
    mainSheet_->SheetGridVisible = !mainSheet_->SheetGridVisible;
    SyncViewButtons();
    view_->viewport()->update();
}

void MainWindow::SB_StatusClick() {
    mainSheet_->ShowComponentStates = sbStatus_->isChecked();
    mainSheet_->SetComponentStateDisplay(mainSheet_->ShowComponentStates);
    links_.FrontPanel->BringToFront();
}

void MainWindow::HintBtnClick() {
    ComponentHintsOn = hintBtn_->isChecked();
}

void MainWindow::HinweistexteClick() {
    settings_.Hint = !settings_.Hint;
    links_.Tools->SetPartsListHints(settings_.Hint);
}

void MainWindow::SyncViewButtons() {
    Act("SB_Raster")->setChecked(mainSheet_->SheetGridVisible);
    Act("Raster1")->setChecked(mainSheet_->SheetGridVisible);
    sbStatus_->setChecked(mainSheet_->ShowComponentStates);
    hintBtn_->setChecked(ComponentHintsOn);
}

// ---------------------------------------------------------------- front panel

void MainWindow::FPAnzeigenClick() {
    links_.FrontPanel->BringToFront();
}

void MainWindow::Eigenschaften1Click() {
    links_.FrontPanel->ShowSettingsDialog();
}

void MainWindow::NeueFrontplatteerzeugen1Click() {
    links_.FrontPanel->AddPage();
    links_.FrontPanel->Show();
}

void MainWindow::Lschen3Click() {
    if (links_.FrontPanel->PageCount() >= 2) links_.FrontPanel->DeletePage();
}

void MainWindow::Drucken2Click() {
    links_.FrontPanel->Print();
}

void MainWindow::Zwischenablage1Click() {
    links_.FrontPanel->CopyToClipboard();
}

void MainWindow::ShowMacroDesigns(TPlatine& sheet) {
    for (TPlatine* s = &sheet; s && s->OwnerMacro; s = s->ParentSheet)
        if (TDesign* design = s->OwnerMacro->InnerDesign) design->SetisVisible(true);
}

// ---------------------------------------------------------------- help and the other windows

void MainWindow::IndexClick() {
    const auto* component =
        currentSheet_ ? dynamic_cast<const TIOBauteil*>(currentSheet_->SingleSelected()) : nullptr;
    ShowHelpTopic(component ? component->HelpContext : kHelpContents);
}

void MainWindow::Hilfe2Click() {
    if (const TBauteil* object = currentSheet_->SingleSelected()) ShowHelpTopic(object->HelpContext);
}

void MainWindow::WeitereInformationen1Click() {
    if (auto* component = dynamic_cast<TIOBauteil*>(currentSheet_->SingleSelected()))
        links_.Hardware->ShowManufacturerInfo(*component);
}

void MainWindow::Drucken1Click() {
    if (CanEdit() && currentSheet_->ObjectCount() > 0) links_.Tools->PrintSheet(*currentSheet_);
}

void MainWindow::Compilieren1Click() {
    if (CanEdit()) links_.Tools->BuildApplication(*mainSheet_);
}

void MainWindow::Anwendung1Click() {
    // The front panel's request while running shows the main sheet, the editor's menu the
    // sheet being edited.
    links_.Tools->ShowConfigurationTree(SimRunning ? *mainSheet_ : *currentSheet_);
}

void MainWindow::Hardware2Click() {
    links_.Tools->ShowHardwareConnections(*mainSheet_);
}

void MainWindow::Stckliste1Click() {
    links_.Tools->ShowPartsList(*currentSheet_);
}

void MainWindow::UnterstuetzteHardware1Click() {
    links_.Tools->ShowSupportedHardware();
}

UpdateCheckContext MainWindow::UpdateContext() {
    return {this, settingsIni_.get(), options_.ExecutablePath, &settings_.UpdateInfo};
}

// Neither the update check nor the about box exists in the stand-alone application.
void MainWindow::InternetUpdate1Click() {
    if (RuntimeMode) return;
    links_.UpdateCheck->CheckFromMenu(UpdateContext());
}

QString MainWindow::ForumAddress() const {
    return settingsIni_->ReadString(QStringLiteral("OPTIONS"), QStringLiteral("Forum"),
                                    QString::fromLatin1(kDefaultForumAddress));
}

void MainWindow::InternetForum1Click() {
    QDesktopServices::openUrl(QUrl(ForumAddress()));
}

void MainWindow::InfoClick() {
    if (RuntimeMode) return;
    links_.UpdateCheck->ShowAboutBox(this, ProgramPath(QStringLiteral("titel.bmp")));
}

// ---------------------------------------------------------------- keys

namespace {

// Keys that act whatever modifiers are held.
bool IsPlainCommandKey(int key) {
    return key == Qt::Key_Escape || key == Qt::Key_Delete || key == Qt::Key_F1 || key == Qt::Key_F9 ||
           key == Qt::Key_F12;
}

bool IsCtrlCommandKey(int key) {
    return key == Qt::Key_Tab || key == Qt::Key_A || key == Qt::Key_C || key == Qt::Key_D ||
           key == Qt::Key_V || key == Qt::Key_X || key == Qt::Key_F4;
}

// Keys a text field needs for its own editing.
bool IsTextEditingKey(int key, bool ctrl) {
    return key == Qt::Key_Delete ||
           (ctrl && (key == Qt::Key_A || key == Qt::Key_C || key == Qt::Key_V || key == Qt::Key_X));
}

}  // namespace

bool MainWindow::FilterKeys(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // A key held when the window lost the keyboard comes up elsewhere: the latch it set ends
    // here, so that the next press acts.
    if (type == QEvent::WindowDeactivate && watched == this) {
        ShortcutLatch = false;
        return false;
    }
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this) return false;
    auto& key = static_cast<QKeyEvent&>(*event);
    if (type == QEvent::KeyRelease) {
        FormKeyUp(key);
        return false;
    }
    const bool ctrl = key.modifiers().testFlag(Qt::ControlModifier);
    // Ctrl+Del is the menu's "tidy up"; a text field keeps the keys it edits with.
    const QWidget* focus = QApplication::focusWidget();
    const bool textField = focus && focus->testAttribute(Qt::WA_InputMethodEnabled);
    const bool ours = (IsPlainCommandKey(key.key()) || (ctrl && IsCtrlCommandKey(key.key()))) &&
                      !(ctrl && key.key() == Qt::Key_Delete) &&
                      !(textField && IsTextEditingKey(key.key(), ctrl));
    if (type == QEvent::ShortcutOverride) {
        // Menu items find their enabling as up to date as an opened menu does.
        UpdateMenus();
        if (!ours) return false;
        // Taken here, the key comes back as a key press and no menu item sees it.
        key.accept();
        return true;
    }
    if (!ours) return false;
    FormKeyDown(key);
    return true;
}

void MainWindow::FormKeyDown(const QKeyEvent& key) {
    if (!isActiveWindow() || ShortcutLatch) return;
    switch (key.key()) {
        case Qt::Key_Escape:
            RequestStop();
            return;
        case Qt::Key_Delete:
            Lschen1Click();
            return;
        case Qt::Key_F1:
            IndexClick();
            return;
        case Qt::Key_F9:
            RequestStart();
            return;
        case Qt::Key_F12:
            FPAnzeigenClick();
            return;
        default:
            break;
    }
    // A shortcut still held when the window has the keyboard again repeats: only a new press acts.
    if (!key.modifiers().testFlag(Qt::ControlModifier) || key.isAutoRepeat()) return;
    ShortcutLatch = true;
    switch (key.key()) {
        case Qt::Key_Tab:
            naechstes1Click();
            break;
        case Qt::Key_A:
            Allesauswhlen1Click();
            break;
        case Qt::Key_C:
            Kopieren1Click();
            break;
        case Qt::Key_D:
            Duplizieren1Click();
            break;
        case Qt::Key_V:
            Einfgen1Click();
            break;
        case Qt::Key_X:
            Ausschneiden1Click();
            break;
        case Qt::Key_F4:
            Makrofensterschliessen1Click();
            break;
        default:
            ShortcutLatch = false;
            break;
    }
}

void MainWindow::FormKeyUp(const QKeyEvent& key) {
    // A held key repeats as release and press pairs; only the true release ends the latch.
    if (!key.isAutoRepeat()) ShortcutLatch = false;
}

// ---------------------------------------------------------------- hints

void MainWindow::WMShowHint(const QString& text) {
    HintBoxLink& box = *links_.HintBox;
    if (text.isEmpty()) {
        box.HideText();
        return;
    }
    const QPoint mouse = view_->viewport()->mapTo(this, view_->LastMousePos());
    box.ShowText(text);
    const QSize size = box.Size();
    int left = mouse.x();
    if (left + size.width() > width() - kHintRightMargin) left = width() - kHintRightMargin - size.width();
    box.MoveTo(QPoint(left, mouse.y() - kHintGapAbove - size.height()));
}

void MainWindow::PlatineScrollboxMouseMove(TBauteilPin* pin, QPoint pixel) {
    HoveredPin = pin;
    links_.HintBox->MoveTo(view_->viewport()->mapTo(this, pixel) + kHoverHintOffset);
}

