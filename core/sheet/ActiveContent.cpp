#include "core/sheet/ActiveContent.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>

#include "core/services/Globals.h"
#include "core/sheet/SheetWalk.h"
#include "platform/FileIO.h"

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

void ActiveContent::LoadsLibrary(const QString& path, bool installed, const QString& failure, bool reported) {
    Add(ActiveKind::LoadsLibrary, path);
    items_.back().NotInstalled = !installed;
    items_.back().LoadFailure = failure;
    items_.back().MissingUnreported = !reported;
}

void ActiveContent::SendsMail(const QString& server, const QString& sender, const QStringList& recipients,
                              const QStringList& attachments) {
    QStringList targets, links;
    QList<int> refusals;
    for (const QString& path : attachments) {
        const OpenedName name(path);
        const QString real = RealPath(path);
        targets << real;
        links << (real != QDir::cleanPath(QFileInfo(path).absoluteFilePath()) ? path : QString());
        // The send opens it through the gate; what it would refuse now is told.
        int refused = NameGateError(path, name, NameRule::Project);
        if (!refused && name.Mode()) refused = FileTypeError(name.Mode());
        // Nor a file of further names, which may lie outside the folder.
        struct stat st {};
        if (!refused && S_ISREG(name.Mode()) && ::stat(QFile::encodeName(real).constData(), &st) == 0 &&
            st.st_nlink > 1)
            refused = kFileOfSeveralNames;
        refusals << (refused == ENOENT || refused == ENOTDIR ? 0 : refused);
    }
    Add(ActiveKind::SendsMail, server, QStringList{sender} + recipients, targets);
    if (std::any_of(links.begin(), links.end(), [](const QString& l) { return !l.isEmpty(); }))
        items_.back().FileLinks = links;
    if (std::any_of(refusals.begin(), refusals.end(), [](int e) { return e != 0; }))
        items_.back().FileRefusals = refusals;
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

}  // namespace

bool WritableWithoutAsking(const QString& path) {
    return !path.isEmpty() && WritableWithoutAsking(OpenedName(path));
}

bool WritableWithoutAsking(const OpenedName& name) {
    const QString& real = name.Path();
    if (real.isEmpty() || HoldsCode(real, name.Mode())) return false;
    if (!AppFolder.isEmpty() && !BelowFolder(real, RealPath(ProgramPath(QStringLiteral("Data")))).isNull())
        return true;
    if (ProjectFolder.isEmpty()) return false;
    const QString below = BelowFolder(real, RealPath(ProjectFolder));
    if (below.isNull()) return false;
    if (!AppFolder.isEmpty() && !BelowFolder(real, RealPath(AppFolder)).isNull()) return false;
    // Also ".." of a folder that is not there yet: where it would lead nobody can tell.
    for (const QString& part : below.split(u'/'))
        if (part.startsWith(u'.')) return false;
    return true;
}

void JudgedWrite::Judge(const QString& path) {
    judged_ = path.isEmpty() ? QString() : RealPath(path);
}

bool JudgedWrite::Allows(const OpenedName& name) const {
    return !name.Path().isEmpty() && (name.Path() == judged_ || WritableWithoutAsking(name));
}

bool JudgedWrite::Allows(const QString& path) const {
    return !path.isEmpty() && Allows(OpenedName(path));
}

namespace {

// Opens `path` and does `act` through it where the write is allowed.
template <typename Act>
int WriteJudged(const JudgedWrite& judged, const QString& path, Act act) {
    const OpenedName name(path);
    if (const int error = name.Error()) return error;
    if (!judged.Allows(name)) return EACCES;
    return act(name);
}

}  // namespace

int JudgedWrite::Append(const QString& path, const QByteArray& bytes) const {
    return WriteJudged(*this, path, [&bytes](const OpenedName& name) { return name.Append(bytes); });
}

int JudgedWrite::Replace(const QString& path, const QByteArray& bytes) const {
    return WriteJudged(*this, path, [&bytes](const OpenedName& name) { return name.Replace(bytes); });
}

int JudgedWrite::ReplaceWithCopy(const QString& path, const QString& source) const {
    // The copy's source is a file of the program's own (a recording's temporary file).
    FilePieces pieces(source, NameRule::ProgramOwn);
    if (const int error = pieces.Error()) return error;
    return WriteJudged(*this, path, [&pieces](const OpenedName& name) { return name.ReplaceWithCopy(pieces); });
}

int JudgedWrite::Recreate(const QString& path) const {
    return WriteJudged(*this, path, [](const OpenedName& name) {
        // Only a file is removed to be made anew: a device or a FIFO stays where it is, and the
        // write refuses it.
        name.Remove();
        return name.Replace(QByteArray());
    });
}

bool SaveUnaskedFile(const QString& path, const QByteArray& bytes) {
    const int error = JudgedWrite().Replace(path, bytes);
    if (error) ReportWriteFailure(path, error);
    return error == 0;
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
