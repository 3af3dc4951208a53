#include "core/sheet/ActiveContent.h"

#include <QDir>
#include <QFileInfo>

#include "core/services/Globals.h"
#include "core/sheet/SheetWalk.h"

// ---------------------------------------------------------------- ActiveContent

void ActiveContent::Add(ActiveKind kind, const QString& target, const QStringList& details,
                        const QStringList& files, const QString& action) {
    items_.push_back({kind, component_, target, details, files, action});
}

void ActiveContent::RunsProgram(const QString& program, const QStringList& arguments, const QString& action) {
    QString verb = action.trimmed().toUpper();
    if (verb == QLatin1String("OPEN")) verb.clear();
    Add(ActiveKind::RunsProgram, program, arguments, {}, verb);
}

void ActiveContent::SendsWindowMessage(const QString& windowClass, const QString& message) {
    Add(ActiveKind::SendsWindowMessage, windowClass, {message});
}

void ActiveContent::LoadsLibrary(const QString& path, bool installed, const QString& failure) {
    Add(ActiveKind::LoadsLibrary, path);
    items_.back().NotInstalled = !installed;
    items_.back().LoadFailure = failure;
}

void ActiveContent::SendsMail(const QString& server, const QString& sender, const QStringList& recipients,
                              const QStringList& attachments) {
    Add(ActiveKind::SendsMail, server, QStringList{sender} + recipients, attachments);
}

void ActiveContent::ListensOnTcpPort(int port) {
    Add(ActiveKind::ListensOnTcpPort, QString::number(port));
}

void ActiveContent::ConnectsTo(const QString& host, int port) {
    Add(ActiveKind::ConnectsTo, host + u':' + QString::number(port));
}

void ActiveContent::WritesFile(const QString& path) {
    Add(ActiveKind::WritesFile, path);
}

// ---------------------------------------------------------------- where a project may write

namespace {

// `path` made absolute with every link of the part that exists followed; the part that does
// not exist yet follows as it is written.
QString RealPathOf(const QString& path) {
    QString existing = QFileInfo(path).absoluteFilePath();
    QString rest;
    while (!existing.isEmpty() && !QFileInfo::exists(existing)) {
        const qsizetype cut = existing.lastIndexOf(u'/');
        if (cut < 0) break;
        rest = existing.mid(cut) + rest;
        existing = existing.left(cut);
    }
    const QString real = existing.isEmpty() ? QStringLiteral("/") : QFileInfo(existing).canonicalFilePath();
    return QDir::cleanPath(real + rest);
}

// The part of `path` below `folder` (both real paths), or null when it does not lie below it.
QString BelowFolder(const QString& path, const QString& folder) {
    const QString base = folder.endsWith(u'/') ? folder : folder + u'/';
    if (!path.startsWith(base)) return QString();
    const QString below = path.mid(base.size());
    return below.isEmpty() ? QString() : below;
}

}  // namespace

bool WritableWithoutAsking(const QString& path) {
    if (path.isEmpty()) return false;
    const QString real = RealPathOf(path);
    if (!AppFolder.isEmpty() && !BelowFolder(real, RealPathOf(ProgramPath(QStringLiteral("Data")))).isNull())
        return true;
    if (ProjectFolder.isEmpty()) return false;
    const QString below = BelowFolder(real, RealPathOf(ProjectFolder));
    if (below.isNull()) return false;
    if (!AppFolder.isEmpty() && !BelowFolder(real, RealPathOf(AppFolder)).isNull()) return false;
    for (const QString& part : below.split(u'/'))
        if (part.startsWith(u'.')) return false;
    return true;
}

// ---------------------------------------------------------------- the project's list

namespace {

bool NeedsConfirmation(const ActiveItem& item) {
    switch (item.Kind) {
        case ActiveKind::WritesFile:
            return !WritableWithoutAsking(item.Target);
        default:
            return true;
    }
}

}  // namespace

std::vector<ActiveItem> ActiveContentToConfirm(const TPlatine& mainSheet) {
    ActiveContent content;
    sheetwalk::Walk(mainSheet, sheetwalk::Blocks::OnSheet, sheetwalk::Nothing{},
                    [&content](const TPlatine& sheet, const TBauteil& object) {
                        const auto* active = dynamic_cast<const IActiveContent*>(&object);
                        const auto* component = dynamic_cast<const TIOBauteil*>(&object);
                        if (!active || !component) return;
                        content.SetComponent(sheet.SheetName + u'.' + component->DesignatorPrefix.str() +
                                             QString::number(component->Number));
                        active->DescribeActiveContent(content);
                    });
    std::vector<ActiveItem> items;
    for (const ActiveItem& item : content.Items())
        if (NeedsConfirmation(item)) items.push_back(item);
    return items;
}
