/*
 * Carries out the main window's tool commands. A command goes first to the link given at
 * construction if that link provides the tool, and otherwise to the implementation here, which
 * builds a dialog, fills it from the sheet and shows it. Dialogs that can open during a simulation
 * run with the main sheet's components stopped. The parts list is the exception to the modal
 * dialogs: its window stays, is reused by later calls and refreshes itself through a callback. The
 * hint box at the end is independent of the tools.
 */
#include "app/EditorTools.h"

#include <QApplication>
#include <QLibrary>
#include <QMessageBox>

#include "app/Compiler.h"
#include "app/ConfigTreeDialog.h"
#include "app/MainWindow.h"
#include "app/Palette.h"
#include "app/PartsList.h"
#include "app/ProjectFiles.h"
#include "app/SheetPrint.h"
#include "components/analog/UserLibrary.h"
#include "components/digital/Memories.h"
#include "core/model/Makro.h"
#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "core/sheet/NeighbourServices.h"
#include "core/widgets/HintBox.h"
#include "core/widgets/PlainText.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "platform/VendorLibraries.h"

namespace {

// The files the components of `sheet` and of the macros in it name, in walking order: a
// macro's inner sheet where the macro is met; and the vendor libraries their hardware
// interfaces load from the program folder, each once.
void CollectComponentFiles(const TPlatine& sheet, QStringList& files, QStringList& libraries) {
    // The tests are not exclusive: one object may be a hardware owner and also bundle files, and
    // then adds to both lists. Only libraries are checked for duplicates; a file named by two
    // components is listed twice.
    for (const auto& o : sheet.Objects()) {
        if (const auto* hardware = dynamic_cast<const IHardwareInterfaceOwner*>(o.get()))
            for (const QString& library : StandAloneLibraryFiles(hardware->InterfaceClassName()))
                if (!libraries.contains(library)) libraries << library;
        if (const auto* bundled = dynamic_cast<const IBundledFiles*>(o.get())) files << bundled->BundledFiles();
        if (const auto* dll = dynamic_cast<const TBTDLL*>(o.get())) files << dll->LibraryFileName;
        if (const auto* memory = dynamic_cast<const TMemory*>(o.get()); memory && memory->LoadAtStart)
            files << memory->FileName;
        // A macro without an inner sheet adds nothing here. The recursion shares both lists, so a
        // library needed inside and outside a macro still appears once.
        if (const auto* macro = dynamic_cast<const TMakro*>(o.get()))
            if (const TPlatine* inner = macro->InnerSheet()) CollectComponentFiles(*inner, files, libraries);
    }
}

}  // namespace

EditorTools::EditorTools(MainWindow& window, std::unique_ptr<EditorToolsLink> given)
    : window_(window), given_(std::move(given)) {
    ShowMessage = [this](const QString& text) {
        ShowMessageBox(&window_, QMessageBox::Information, QStringLiteral("Zenvarit"), text);
    };
}

// The parts list is a child of the main window, but its callback holds this object, so it must not
// outlive it. If the window has already deleted the list, the QPointer is null and the delete does
// nothing.
EditorTools::~EditorTools() {
    delete partsList_.data();
}

// HardwareConnections is absent because ShowHardwareConnections has no implementation of its own
// and does nothing without a link. A tool added here is reported by Provides, so its command needs
// a fallback that works without a link.
bool EditorTools::OwnTool(LinkedTool tool) {
    switch (tool) {
        case LinkedTool::PrintSheet:
        case LinkedTool::PartsList:
        case LinkedTool::ConfigurationTree:
        case LinkedTool::BuildApplication:
        case LinkedTool::SupportedHardware:
            return true;
        default:
            return false;
    }
}

EditorToolsLink* EditorTools::Given(LinkedTool tool) const {
    return given_ && given_->Provides(tool) ? given_.get() : nullptr;
}

bool EditorTools::Provides(LinkedTool tool) const {
    return OwnTool(tool) || Given(tool);
}

void EditorTools::ShowHardwareConnections(TPlatine& mainSheet) {
    EditorToolsLink* given = Given(LinkedTool::HardwareConnections);
    if (!given) return;
    WhileComponentsStopped([&] { given->ShowHardwareConnections(mainSheet); });
}

void EditorTools::WhileComponentsStopped(const std::function<void()>& show) {
    // The front panel's configuration requests come while the project runs: its components
    // stop around the dialog and start again after it.
    const bool running = SimRunning;
    // The run state was taken once, before the dialog, so the restart matches the stop even if
    // SimRunning changes meanwhile. It is the main sheet that stops, also when the dialog shows
    // another sheet.
    if (running) window_.MainSheet().StopComponents();
    show();
    if (running) window_.MainSheet().StartComponents();
}

// ---------------------------------------------------------------- printing

void EditorTools::PrintSheet(TPlatine& sheet) {
    if (EditorToolsLink* given = Given(LinkedTool::PrintSheet)) return given->PrintSheet(sheet);
    sheet.SelectAll(false);
    PrintJob job = SheetPrintJob(sheet);
    job.Exec = ExecPreview;
    job.AskPdfFileName = AskPdfFileName;
    // A cancelled preview keeps the sheet's settings as they were.
    PrintSettings kept = sheet.Print;
    const int result = RunPrintPreview(kept, job, &window_);
    // The preview edits only the copy. Settings that come back equal leave the sheet alone, so
    // printing without a change does not mark the project as edited.
    if (result == TPreviewDlg::kCancel || kept == sheet.Print) return;
    // The print settings are stored with the project.
    sheet.Print = kept;
    sheet.MarkEdited();
}

// ---------------------------------------------------------------- parts list

void EditorTools::ShowPartsList(TPlatine& sheet) {
    if (EditorToolsLink* given = Given(LinkedTool::PartsList)) return given->ShowPartsList(sheet);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The window is made on first use, or again after it was destroyed. It takes over hints_,
    // which may have been set before there was a window.
    if (!partsList_) {
        partsList_ = new TSList(&window_);
        partsList_->SetHints(hints_);
    }
    // The check boxes list the sheet shown when they are clicked: the sheet listed before may
    // have gone since (New, Open, a deleted macro) together with its objects.
    partsList_->Aktualisieren = [this] {
        if (TPlatine* current = window_.CurrentSheet()) ShowPartsList(*current);
    };
    partsList_->show();
    partsList_->raise();
    partsList_->SetLines(PartsListText(sheet, partsList_->Options(), window_.Registry(), PaletteCategories(),
                                       PaletteLibraryFolder()));
    QApplication::restoreOverrideCursor();
}

// The link is told without asking whether it provides the parts list, and the value is also kept
// for a window created later.
void EditorTools::SetPartsListHints(bool on) {
    if (given_) given_->SetPartsListHints(on);
    hints_ = on;
    if (partsList_) partsList_->SetHints(on);
}

// ---------------------------------------------------------------- configuration tree

void EditorTools::ShowConfigurationTree(TPlatine& sheet) {
    if (EditorToolsLink* given = Given(LinkedTool::ConfigurationTree)) return given->ShowConfigurationTree(sheet);
    WhileComponentsStopped([&] {
        // The tree lives only inside this function, so it is gone before the components start
        // again.
        TObjektliste tree(&window_);
        tree.FillTree(sheet);
        if (ExecTree)
            ExecTree(tree);
        else
            tree.exec();
    });
}

// ---------------------------------------------------------------- stand-alone build

void EditorTools::BuildApplication(TPlatine& mainSheet) {
    if (EditorToolsLink* given = Given(LinkedTool::BuildApplication)) return given->BuildApplication(mainSheet);
    // The callbacks below refer to mainSheet and this object. That holds because the dialog is
    // local and ends with this call, so a replacement for ExecCompiler must not keep it.
    TCompiler dialog(&window_);
    dialog.Prepare(ProjectFileName, ProjectFolder, AppFolder);
    // The built program runs the project without ever asking: a build asks as a run does.
    dialog.ConfirmBuild = [&mainSheet] {
        // A sheet without a host has nobody to ask and counts as confirmed.
        return !mainSheet.Host || mainSheet.Host->ConfirmProject(mainSheet);
    };
    // The source is put together when the dialog asks for it, not when the dialog opens, so it
    // reflects the window and front panel at that moment.
    dialog.Source = [this, &mainSheet] {
        FrontPanelLink& panel = window_.FrontPanel();
        RuntimeBuildSource source;
        source.ExecutablePath = window_.ExecutablePath();
        source.AppFolder = AppFolder;
        source.ProjectFolder = ProjectFolder;
        source.CompModBytes = [this] { return window_.RuntimeProjectBytes(); };
        source.CompModWritten = [this](const QString& path) { window_.AddRecentProject(path); };
        source.WriteHardwareSettings = [this, &mainSheet](IniFile& ini) {
            window_.Hardware().WriteHardwareSettings(mainSheet, ini);
        };
        CollectComponentFiles(mainSheet, source.DataFiles, source.LibraryFiles);
        source.DataFiles << panel.ElementDataFiles();
        source.WindowFiles = panel.WindowFiles();
        source.AutoSave = panel.AutoSave();
        // The reference capture binds to the window's panel, not to the local name, so it stays
        // valid after Source returns. The defaults are saved in run mode 1, and the mode is 0
        // afterwards whatever it was before.
        source.WriteDefaultSettings = [&panel](IniFile& side) {
            panel.SetRunMode(1);
            panel.SaveDefaultSettings(side);
            panel.SetRunMode(0);
        };
        return source;
    };
    dialog.OnBusy = [this](bool busy) {
        // Override cursors form a stack, so each call with true needs one with false, or the busy
        // cursor stays.
        if (busy) {
            window_.repaint();
            // The build goes on beside the window, and its dialog can cancel it.
            QApplication::setOverrideCursor(Qt::BusyCursor);
            window_.ShowStatus(QStringLiteral("Compilation..."));
        } else {
            window_.ShowStatus(QStringLiteral("---"));
            QApplication::restoreOverrideCursor();
        }
    };
    if (ExecCompiler)
        ExecCompiler(dialog);
    else
        dialog.exec();
}

// ---------------------------------------------------------------- supported hardware

QString EditorTools::HardwareViewerPath() {
    return ProgramPath(QStringLiteral("DLL_Norvald.so"));
}

void EditorTools::ShowSupportedHardware() {
    if (EditorToolsLink* given = Given(LinkedTool::SupportedHardware)) return given->ShowSupportedHardware();
    // Only the program's own folder: a library beside an opened project never runs.
    QLibrary library(HardwareViewerPath());
    using ShowFunction = void (*)(bool, bool, bool, bool);
    // A library that does not load and one without this symbol both give null and end in the same
    // message. The symbol is looked up by its plain C name, and its signature must match
    // ShowFunction.
    auto show = library.load() ? reinterpret_cast<ShowFunction>(library.resolve("ShowNorvald")) : nullptr;
    if (!show) {
        ShowMessage(tr3("Die Übersicht der unterstützten Hardware ist nicht installiert.",
                        "The overview of supported hardware is not installed.",
                        "L'aperçu du matériel supporté n'est pas installé."));
        return;
    }
    show(true, false, false, false);
    // The code of the library is released here, so the viewer must have finished with its windows
    // when show returns.
    library.unload();
}

// ---------------------------------------------------------------- hint box

MainHintBox::MainHintBox(QWidget& window) : box_(new THintBox(&window)) {}

void MainHintBox::ShowText(const QString& text) {
    if (!box_) return;
    box_->ShowText(text);
    box_->show();
    // Showing a widget does not change its stacking order, so raise() is what puts the box above
    // its siblings.
    box_->raise();
}

void MainHintBox::HideText() {
    if (box_) box_->hide();
}

void MainHintBox::MoveTo(QPoint topLeft) {
    if (box_) box_->move(topLeft);
}

// The size is 0 by 0 once the window has deleted the box.
QSize MainHintBox::Size() const {
    return box_ ? box_->size() : QSize(0, 0);
}
