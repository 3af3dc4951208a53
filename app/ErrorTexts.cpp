/*
 * Turns exceptions and errno values into sentences in the user's language for the error boxes.
 * ErrorDetailText supplies the reason, and the other functions put a sentence about the file or
 * the action around it. ReadFileOrThrow is the matching source: it throws a failed read as an
 * exception whose errno ErrorDetailText can translate.
 */
#include "app/ErrorTexts.h"

#include <QRegularExpression>
#include <QtDebug>
#include <new>
#include <system_error>

#include "core/services/Files.h"
#include "core/services/Language.h"
#include "core/stream/ValueStream.h"
#include "platform/FileIO.h"

QString ErrorDetailText(const std::exception& e) {
    if (const auto* stream = dynamic_cast<const StreamError*>(&e)) {
        qWarning().noquote() << stream->message();
        // A class this program does not know is no damage: its name tells the user which
        // part of the file came from elsewhere.
        static const QRegularExpression unknown(
            QStringLiteral("Unknown (?:front-panel element )?class \"([^\"]*)\""));
        // The pattern depends on the wording of the stream's message: Unknown class "TAbc" gives
        // TAbc. If that wording changes, the error falls through to the general text about damage.
        const QRegularExpressionMatch m = unknown.match(stream->message());
        if (m.hasMatch())
            return tr3("Die Datei enthält die unbekannte Klasse \"%1\" (bei Byte %2).",
                       "The file holds the unknown class \"%1\" (at byte %2).",
                       "Le fichier contient la classe inconnue \"%1\" (à l´octet %2).")
                .arg(m.captured(1))
                .arg(stream->offset());
        return tr3("Der Inhalt ist beschädigt oder unvollständig (bei Byte %1).",
                   "The content is damaged or incomplete (at byte %1).",
                   "Le contenu est endommagé ou incomplet (à l´octet %1).")
            .arg(stream->offset());
    }
    // The value is taken as an errno, which is what ReadFileOrThrow stores under the generic
    // category.
    if (const auto* system = dynamic_cast<const std::system_error*>(&e))
        return FileErrorText(system->code().value());
    if (dynamic_cast<const std::bad_alloc*>(&e))
        return tr3("Nicht genug Arbeitsspeicher.", "Not enough memory.", "Mémoire insuffisante.");
    // Any other exception shows its own text, untranslated and read as UTF-8.
    return QString::fromUtf8(e.what());
}

// Both values go into one arg() call, which fills the places in a single pass: a file named
// "a%2.prj" keeps its name instead of having the reason inserted into it.
QString CannotReadText(const QString& file, const std::exception& e) {
    return tr3("Die Datei \"%1\" kann nicht gelesen werden:\n%2", "The file \"%1\" cannot be read:\n%2",
               "Le fichier \"%1\" ne peut pas être lu :\n%2")
        .arg(file, ErrorDetailText(e));
}

QString CannotWriteText(const QString& file, int error) {
    return tr3("Die Datei \"%1\" kann nicht geschrieben werden:\n%2",
               "The file \"%1\" cannot be written:\n%2", "Le fichier \"%1\" ne peut pas être écrit :\n%2")
        .arg(file, FileErrorText(error));
}

QString CannotInsertText(const std::exception& e) {
    return tr3("Die Objekte können nicht eingefügt werden:\n%1", "The objects cannot be inserted:\n%1",
               "Les objets ne peuvent pas être insérés :\n%1")
        .arg(ErrorDetailText(e));
}

// The count is passed as a string because this form of arg() takes only strings.
QString SlantedWiresText(const QString& file, int count) {
    return tr3("Die Datei \"%1\" enthält %2 schräge Leitung(en), die der Editor nicht zeichnen kann. Sie "
               "bleiben, wie sie sind: nicht geteilt und nur an ihren Enden verbunden.",
               "The file \"%1\" holds %2 slanted wire(s) that the editor cannot draw. They are left as they "
               "are: not cut, and joined only at their ends.",
               "Le fichier \"%1\" contient %2 fil(s) oblique(s) que l'éditeur ne peut pas dessiner. Ils "
               "restent tels quels : ni coupés, ni reliés ailleurs qu'à leurs extrémités.")
        .arg(file, QString::number(count));
}

// Far beyond any circuit: a device named as a project cannot fill the memory of the program.
constexpr qint64 kMaxProjectFileBytes = qint64(256) << 20;

QByteArray ReadFileOrThrow(const QString& file, NameRule rule) {
    QByteArray bytes;
    // Zero means success. For a missing file the error is ENOENT, which travels in the exception
    // to CannotReadText; bytes read before a failure are dropped with the throw.
    if (const int error = ReadFileBytes(file, bytes, kMaxProjectFileBytes, rule))
        throw std::system_error(error, std::generic_category());
    return bytes;
}
