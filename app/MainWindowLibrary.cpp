// The main window's side of the library panel: placing palette items and searched components,
// the examples folder and the panel's visibility.
#include <QFileDialog>
#include <QFileInfo>
#include <QSplitter>
#include <QToolButton>

#include "app/ErrorTexts.h"
#include "app/MainWindow.h"
#include "app/ProjectFiles.h"
#include "app/SheetView.h"
#include "core/model/IOBauteil.h"
#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "core/sheet/SheetEditor.h"
#include "core/stream/ValueStream.h"
#include "platform/AppPaths.h"

void MainWindow::PlaceFromPalette(const QByteArray& stream) {
    if (!currentSheet_ || SimRunning) return;
    // Set before the paste, so that the flag already stands while the stream is read in.
    currentSheet_->Editor().PlacingFromPalette = true;
    try {
        currentSheet_->Paste(stream, kFormatVersion);
    } catch (const StreamError& e) {
        ShowError(CannotInsertText(e));
    }
    view_->setFocus();
}

// The new component is put on the sheet only to be copied, deleted and pasted back, so it arrives
// as a pasted one does and replaces what the copy buffer held. A key like "HardwareAbc" that the
// registry does not know loses its first eight letters, and "Abc" goes to the hardware link; a
// registered key goes to the registry even with that beginning.
void MainWindow::AddComponentOfKey(const QString& key) {
    if (!currentSheet_ || SimRunning) return;
    // A "Hardware" key names an interface class: a new hardware component holds a new
    // interface of it, and the copy, delete and paste below read it back complete.
    std::unique_ptr<TBauteil> object =
        key.startsWith(QLatin1String("Hardware")) && !registry_.Knows(key)
            ? links_.Hardware->CreateHardwareComponent(key.mid(8))
            : registry_.Create(key);
    // The plain pointer is taken before the object moves into the sheet. No object, or one of
    // another kind, ends here with the sheet and its selection unchanged.
    auto* component = dynamic_cast<TIOBauteil*>(object.get());
    if (!component) return;
    TPlatine& sheet = *currentSheet_;
    // With everything else deselected, the copy and the delete below take the new component alone.
    sheet.SelectAll(false);
    sheet.AppendObject(std::move(object));
    sheet.AddPinStubs(*component);
    sheet.HookComponent(*component);
    sheet.RenumberClass(typeid(*component));
    sheet.SelectObject(component, true);
    sheet.CopySelection();
    // The sheet owned the component, so the pointer must not be used after this.
    sheet.DeleteSelected();
    try {
        sheet.Paste(copyBuffer_, kFormatVersion);
    } catch (const StreamError& e) {
        // The first copy is already deleted: after a failed paste the sheet is left without the
        // component.
        ShowError(CannotInsertText(e));
    }
    view_->viewport()->update();
    view_->setFocus();
}

void MainWindow::SetMacroFolder(const QString& folder) {
    settings_.MacroFolder = folder;
}

void MainWindow::Beispiele1Click() {
    const QString folder = ExamplesFolder(AppFolder, LanguageIndex);
    QFileDialog dialog(this, QString(), folder,
                       tr3("Projektdatei (*.prj);;Makro (*.mak)", "Project (*.prj);;Macro (*.mak)",
                           "Projet (*.prj);;Macro (*.mak)"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("prj"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    OpenProject(dialog.selectedFiles().first());
}

void MainWindow::CloseBiboClick() {
    PaletteLink& palette = *links_.Palette;
    // The caption is set from the visibility read back after the switch.
    palette.SetPanelVisible(!palette.PanelVisible());
    if (auto* button = findChild<QToolButton*>(QStringLiteral("CloseBibo")))
        button->setText(palette.PanelVisible() ? QStringLiteral("<<<") : QStringLiteral(">>>"));
}
