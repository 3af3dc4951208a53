// The main window's part in the stand-alone build.
#include "app/MainWindow.h"

// Saves or serialises the project with fillerPrefix_ raised for just that call; SaveRuntimeProject
// then sets the caption from the earlier file name.
bool MainWindow::SaveRuntimeProject(const QString& name) {
    const QString kept = currentFile_;
    fillerPrefix_ = true;
    const bool written = SaveProject(name);
    fillerPrefix_ = false;
    SetProjectCaption(kept);
    return written;
}

QByteArray MainWindow::RuntimeProjectBytes() {
    fillerPrefix_ = true;
    QByteArray bytes = ProjectBytes();
    fillerPrefix_ = false;
    return bytes;
}
