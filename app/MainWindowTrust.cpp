// The question before a project that acts outside its circuit starts, and what the editor
// keeps of the answer.
#include <QFileInfo>

#include "app/MainWindow.h"
#include "app/ProjectTrust.h"
#include "core/services/Globals.h"

bool MainWindow::ConfirmActiveContent() {
    // A stand-alone application is the user's own build of a project.
    if (RuntimeMode) return true;
    const std::vector<ActiveItem> content = ActiveContentToConfirm(*mainSheet_);
    if (!trust_->MustAsk(content)) return true;
    if (!AskRunActiveContent(content)) return false;
    trust_->Confirmed(content);
    return true;
}

std::vector<ActiveItem> MainWindow::ActiveContentIn(const QString& projectFile) const {
    // Relative names and the folder the project may write in follow the file's folder.
    const QString kept = ProjectFolder;
    ProjectFolder = WithTrailingSeparator(QFileInfo(RealPath(projectFile)).absolutePath());
    std::vector<ActiveItem> content = ActiveContentToConfirm(*mainSheet_);
    ProjectFolder = kept;
    return content;
}
