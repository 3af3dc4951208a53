#include "core/sheet/ActiveContent.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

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
    AddReached(ActiveKind::WritesFile, path);
}

void ActiveContent::LoadsUserLibrary(const QString& path) {
    AddReached(ActiveKind::LoadsLibrary, path);
}

void ActiveContent::AddReached(ActiveKind kind, const QString& path) {
    const QString real = RealPath(path);
    Add(kind, real);
    // Only a link makes the real path differ from the name made absolute and clean.
    if (real != QDir::cleanPath(QFileInfo(path).absoluteFilePath())) items_.back().Link = path;
}

// ---------------------------------------------------------------- where a project may write

namespace {

// The part of `path` below `folder` (both real paths), or null when it does not lie below it.
QString BelowFolder(const QString& path, const QString& folder) {
    const QString base = folder.endsWith(u'/') ? folder : folder + u'/';
    if (!path.startsWith(base)) return QString();
    const QString below = path.mid(base.size());
    return below.isEmpty() ? QString() : below;
}

// Whether a file at `real` is one that code is loaded from: a library lookup would find it by
// its name, or it may be executed.
bool HoldsCode(const QString& real) {
    static const QRegularExpression library(QStringLiteral("\\.so(\\..*)?$"),
                                            QRegularExpression::CaseInsensitiveOption);
    if (library.match(real.mid(real.lastIndexOf(u'/') + 1)).hasMatch()) return true;
    const QFileInfo info(real);
    return info.isFile() &&
           info.permissions().testAnyFlags(QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
}

}  // namespace

bool WritableWithoutAsking(const QString& path) {
    if (path.isEmpty()) return false;
    const QString real = RealPath(path);
    if (HoldsCode(real)) return false;
    if (!AppFolder.isEmpty() && !BelowFolder(real, RealPath(ProgramPath(QStringLiteral("Data")))).isNull())
        return true;
    if (ProjectFolder.isEmpty()) return false;
    const QString below = BelowFolder(real, RealPath(ProjectFolder));
    if (below.isNull()) return false;
    if (!AppFolder.isEmpty() && !BelowFolder(real, RealPath(AppFolder)).isNull()) return false;
    for (const QString& part : below.split(u'/'))
        if (part.startsWith(u'.')) return false;
    return true;
}

void JudgedWrite::Judge(const QString& path) {
    judged_ = path.isEmpty() ? QString() : RealPath(path);
}

bool JudgedWrite::Allows(const QString& path) const {
    if (path.isEmpty()) return false;
    const QString real = RealPath(path);
    return real == judged_ || WritableWithoutAsking(real);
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

bool MayRunWhatItNames(const TBauteil& component) {
    const auto* active = dynamic_cast<const IActiveContent*>(&component);
    if (!active) return true;
    ActiveContent content;
    active->DescribeActiveContent(content);
    const bool runsCode =
        std::any_of(content.Items().begin(), content.Items().end(), [](const ActiveItem& item) {
            return item.Kind == ActiveKind::RunsProgram ||
                   (item.Kind == ActiveKind::LoadsLibrary && !item.NotInstalled);
        });
    TPlatine* sheet = component.Sheet;
    return !runsCode || !sheet || !sheet->Host || sheet->Host->ConfirmProject(*sheet);
}
