// The tabs of open macro sheets: tab 0 shows the main sheet, every other tab one macro's inner
// sheet. The sheet list and the tabs run in parallel.
#include <QTabBar>

#include "app/MainWindow.h"
#include "app/Pairing.h"
#include "app/SheetView.h"
#include "core/model/Makro.h"

namespace {

QString TabCaption(const TMakro& macro) {
    return u' ' + macro.MacroName.str() + u' ';
}

// The sheet lies inside `macro`: it is its inner sheet or a sheet of a macro nested in it.
bool SheetInside(const TPlatine* sheet, const TMakro& macro) {
    // The climb begins at the sheet itself. For B nested in A, B's inner sheet fails the first
    // test against A, then its parent, A's inner sheet, matches. A null sheet gives false.
    for (; sheet; sheet = sheet->ParentSheet)
        if (sheet->OwnerMacro == &macro) return true;
    return false;
}

}  // namespace

// Tab changes made in code come through here too, so that sheet, view, tab and front panel design
// change together.
void MainWindow::TabSetChange(int index) {
    if (index < 0 || index >= int(sheets_.size())) return;
    TPlatine* next = sheets_[size_t(index)];
    if (currentSheet_ && currentSheet_ != next) currentSheet_->Visible = false;
    currentSheet_ = next;
    next->Visible = true;
    view_->SetSheet(next);
    {
        // Without the block, setting the index would signal a tab change while this one is still
        // under way.
        const QSignalBlocker block(tabSet_);
        tabSet_->setCurrentIndex(index);
    }
    FrontPanelLink& panel = *links_.FrontPanel;
    panel.ShowDesignOf(next->OwnerMacro ? next->OwnerMacro->InnerDesign : panel.MainDesign());
    UpdateTools();
}

// A macro has at most one tab: if its inner sheet is already listed, that tab is shown with its
// selection and zoom as they were.
void MainWindow::OpenMacroSheet(TMakro& macro) {
    TPlatine* inner = macro.InnerSheet();
    if (!inner) return;
    for (size_t i = 0; i < sheets_.size(); ++i)
        if (sheets_[i] == inner) {
            TabSetChange(int(i));
            return;
        }
    inner->SelectAll(false);
    // The view's size is handed over before the zoom, as the sheet is not in the view yet.
    inner->ViewSize = view_->viewport()->size();
    inner->ZoomObjects(false);
    // Sheet and tab are both appended, which keeps their indexes equal.
    sheets_.push_back(inner);
    {
        const QSignalBlocker block(tabSet_);
        tabSet_->addTab(TabCaption(macro));
    }
    TabSetChange(int(sheets_.size()) - 1);
}

void MainWindow::RenameMacroTab(TMakro& macro) {
    if (currentSheet_) currentSheet_->InvalidateObject(macro);
    for (size_t i = 1; i < sheets_.size(); ++i)
        if (sheets_[i] == macro.InnerSheet()) tabSet_->setTabText(int(i), TabCaption(macro));
    // The design takes the name even when the macro has no tab open.
    NameMacroDesign(macro);
}

// Index 0, the main sheet, is refused. The signals are blocked and currentSheet_ stays as it is,
// so callers first switch away from a tab they remove.
void MainWindow::RemoveTab(int index) {
    if (index <= 0 || index >= int(sheets_.size())) return;
    const QSignalBlocker block(tabSet_);
    sheets_.erase(sheets_.begin() + index);
    tabSet_->removeTab(index);
}

void MainWindow::Makrofensterschliessen1Click() {
    const int current = tabSet_->currentIndex();
    if (current <= 0) return;
    // The right neighbour is shown, or the left one for the last tab: of tabs 0 to 2, closing 1
    // shows 2, which then moves down to 1.
    TabSetChange(current + 1 < tabSet_->count() ? current + 1 : current - 1);
    RemoveTab(current);
}

void MainWindow::naechstes1Click() {
    const int count = tabSet_->count();
    // The remainder leads from the last tab back to the main sheet: with three tabs, (2 + 1) % 3
    // is 0.
    if (count > 0) TabSetChange((tabSet_->currentIndex() + 1) % count);
}

// The macro must still exist here, since its sheets are found through their owner and parent
// links.
void MainWindow::CloseMacroTabs(TMakro& macro) {
    if (sheets_.empty()) return;
    if (SheetInside(currentSheet_, macro)) TabSetChange(0);
    // Running backwards, a removal shifts only tabs already looked at.
    for (int i = int(sheets_.size()) - 1; i > 0; --i)
        if (SheetInside(sheets_[size_t(i)], macro)) RemoveTab(i);
    // The tab shown may have moved to another index.
    for (size_t i = 0; i < sheets_.size(); ++i)
        if (sheets_[i] == currentSheet_) {
            const QSignalBlocker block(tabSet_);
            tabSet_->setCurrentIndex(int(i));
        }
}
