/*
 * Reads and writes the fixed bytes that stand before a project's objects, tests whether some bytes
 * begin like a project, and derives names and texts from paths, parameters and numbers. Writing
 * and checking both take the prefix from CompModPrefix, so the two sides cannot drift apart. The
 * functions keep no state of their own; the header calls move the caller's stream on, so they must
 * come before the objects are written or read.
 */
#include "app/ProjectFiles.h"

#include <QFileInfo>
#include <algorithm>

#include "core/services/Language.h"
#include "core/sheet/ClassRegistry.h"
#include "core/stream/ValueStream.h"
#include "platform/AppPaths.h"

QByteArray CompModPrefix() {
    // Any fixed bytes do; the run-time reader checks them and skips them.
    return QByteArrayLiteral("Zenvarit-RT-4.0\x1A");
}

void WriteProjectHeader(ValueWriter& writer, bool withPrefix) {
    if (withPrefix) writer.WriteRaw(CompModPrefix());
    // The braces refuse a version that does not fit into one byte, so byte 4, the high byte, can
    // stay 0.
    const uint8_t header[kProjectHeaderSize] = {'Z', 'V', 0, kFormatVersion, 0};
    writer.WriteRaw(header, kProjectHeaderSize);
}

uint8_t ReadProjectHeader(ValueReader& reader, bool withPrefix) {
    if (withPrefix) {
        // Taken before the read, so that the error names the start of the prefix and not the place
        // behind it.
        const qint64 at = reader.Position();
        if (!HasCompModPrefix(reader.ReadRaw(CompModPrefix().size())))
            throw StreamError(NotARuntimeProjectText(), at);
    }
    const QByteArray header = reader.ReadRaw(kProjectHeaderSize);
    return static_cast<uint8_t>(header[3]);
}

bool StartsAsProject(const QByteArray& start, const ClassRegistry& registry) {
    try {
        ValueReader reader(start, StreamKind::File, kFormatVersion);
        ReadProjectHeader(reader, false);
        // An empty sheet has no class name to check, so the count alone decides.
        if (reader.ReadCount(0, INT32_MAX, "object count") == 0) return true;
        return registry.Knows(reader.ReadString());
    } catch (const StreamError&) {
        // A start that is too short or malformed raises StreamError in one of the reads above,
        // which here simply means no.
        return false;
    }
}

bool HasCompModPrefix(const QByteArray& bytes) {
    return bytes.startsWith(CompModPrefix());
}

QString NotARuntimeProjectText() {
    return tr3("Die Datei ist kein Projekt einer Laufzeit-Anwendung.",
               "The file is not a project of a run-time application.",
               "Le fichier n´est pas un projet d´une application mode-RUN.");
}

QString ProjectBaseName(const QString& fileName) {
    QString name = FilePart(fileName);
    // The folder is gone by now, so a dot in a folder name cuts nothing. "a.b.prj" gives "A.B".
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot >= 0) name.truncate(dot);
    // Letter by letter, so that no letter becomes two ("ß") and the name keeps its length.
    for (QChar& c : name) c = c.toUpper();
    return name;
}

QString ComponentStateFileName(const QString& projectFileName, const QString& appFolder) {
    const QString project = projectFileName.isEmpty()
                                ? WithTrailingSeparator(appFolder) + QStringLiteral("UNSAVED.PRJ")
                                : projectFileName;
    // Without a separator both searches give -1, left(0) is empty and the result is a bare file
    // name.
    const qsizetype cut = std::max(project.lastIndexOf(u'/'), project.lastIndexOf(u'\\'));
    return project.left(cut + 1) + ProjectBaseName(project) + QStringLiteral("_Default.set");
}

// "My", "demo.prj", "/run" give the name "My demo.prj" and Run set. Just the first "/RUN" is taken
// out; a second one stays in the name.
CommandLine ParseCommandLine(const QStringList& parameters) {
    CommandLine line;
    QStringList name = parameters;
    // "/RUN" is a parameter of its own after the file name's first part: inside a parameter it
    // is part of the name ("Demo /RUN.prj" is a file).
    for (qsizetype i = 1; i < name.size(); ++i) {
        if (name[i].compare(QLatin1String("/RUN"), Qt::CaseInsensitive) == 0) {
            line.Run = true;
            name.removeAt(i);
            break;
        }
    }
    line.FileName = name.join(u' ');
    return line;
}

bool IsEditorExecutable(const QString& executablePath) {
    const QString name = FilePart(executablePath).toLower();
    return name == u"zenvarit40" || name == u"zenvarit40.exe";
}

QString ExamplesFolder(const QString& appFolder, int language) {
    // The program folder ships one examples folder, whatever language it is started in.
    static const char* const kNames[] = {"Beispiele", "Examples", "Exemples"};
    const QString own = ResolvePath(appFolder, QString::fromLatin1(kNames[std::clamp(language, 0, 2)]));
    if (QFileInfo(own).isDir()) return own;
    for (const char* name : kNames) {
        const QString folder = ResolvePath(appFolder, QString::fromLatin1(name));
        if (QFileInfo(folder).isDir()) return folder;
    }
    return own;
}

QString StepRateText(int32_t n, QChar decimalSeparator) {
    if (n < 10000) return QString::number(n) + QStringLiteral(" Hz");
    // Tenths of kHz, halves to even.
    int64_t tenths = n / 100;
    // 12350 has 123 tenths and rest 50: 123 is odd, so it becomes "12.4 kHz". 12450 has the even
    // 124 and stays at "12.4 kHz".
    const int64_t rest = n % 100;
    if (rest > 50 || (rest == 50 && tenths % 2 != 0)) ++tenths;
    return QString::number(tenths / 10) + decimalSeparator + QString::number(tenths % 10) +
           QStringLiteral(" kHz");
}
