/*
 * Opens the help file through an exchangeable viewer. ShowHelpTopic checks for the file at each
 * call and then hands path and context to gViewer, which is never null because SetHelpViewer puts
 * the desktop viewer in place of nullptr.
 */
#include "core/services/Help.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#include "platform/AppPaths.h"

namespace {
class DesktopHelpViewer final : public HelpViewer {
public:
    void Show(const QString& path, int) override { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }
};

DesktopHelpViewer gDesktopViewer;
HelpViewer* gViewer = &gDesktopViewer;
}  // namespace

void SetHelpViewer(HelpViewer* viewer) {
    gViewer = viewer ? viewer : &gDesktopViewer;
}

namespace {
QString HelpFilePath() {
    // Without a program folder the path is empty, which HelpFileExists reports as no help file.
    return AppFolder.isEmpty() ? QString() : ProgramPath(QStringLiteral("Zenvarit40.CHM"));
}
}  // namespace

bool HelpFileExists() {
    const QString path = HelpFilePath();
    return !path.isEmpty() && QFileInfo(path).isFile();
}

void ShowHelpTopic(int context) {
    if (!HelpFileExists()) return;
    gViewer->Show(HelpFilePath(), context);
}
