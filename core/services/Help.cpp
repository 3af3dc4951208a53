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

void ShowHelpTopic(int context) {
    if (AppFolder.isEmpty()) return;
    const QString path = ProgramPath(QStringLiteral("Zenvarit40.CHM"));
    if (!QFileInfo(path).isFile()) return;
    gViewer->Show(path, context);
}
