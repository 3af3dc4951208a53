#include "frontpanel/Picture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QtDebug>
#include <atomic>

#include "core/services/Files.h"
#include "core/services/Language.h"
#include "core/stream/PictureBudget.h"
#include "core/stream/PictureReader.h"
#include "frontpanel/JpegDecoder.h"
#include "platform/AppPaths.h"
#include "platform/CloseBySignal.h"
#include "platform/FileIO.h"
#include "platform/PictureSize.h"

namespace {
std::function<void(const QString&)>& MessageHandler() {
    static std::function<void(const QString&)> handler;
    return handler;
}

QSet<QString>& Reported() {
    static QSet<QString> reported;
    return reported;
}

// Far beyond any picture: a device named as one cannot fill the memory of the program.
constexpr qint64 kMaxPictureFileBytes = qint64(256) << 20;

// The format `how` finds for the file `path` of `bytes` ("bmp", "gif", "jpeg", "png", "ico");
// empty for none.
QByteArray FormatOf(const QString& path, const QByteArray& bytes, PictureFormat how) {
    if (how == PictureFormat::ByExtension) {
        const QString ext = QFileInfo(path).suffix().toLower();
        if (ext == u"jpg" || ext == u"jpeg") return "jpeg";
        if (ext == u"bmp" || ext == u"gif") return ext.toLatin1();
        return {};
    }
    if (bytes.startsWith("\xFF\xD8\xFF")) return "jpeg";
    if (bytes.startsWith("BM")) return "bmp";
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a")) return "gif";
    if (bytes.startsWith("\x89PNG\r\n\x1A\n")) return "png";
    if (bytes.startsWith(QByteArray("\0\0\1\0", 4))) return "ico";
    return {};
}

// What makes the open file `fd` the same file as one decoded before: its device, inode, time
// of change and size. Empty for anything but a regular file.
QByteArray IdentityOf(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return {};
    return QByteArray::number(quint64(st.st_dev)) + ':' + QByteArray::number(quint64(st.st_ino)) + ':' +
           QByteArray::number(qint64(st.st_mtim.tv_sec)) + '.' +
           QByteArray::number(qint64(st.st_mtim.tv_nsec)) + ':' + QByteArray::number(qint64(st.st_size));
}

// The key its decoding as `format` is shared by; empty when it is not shared.
QByteArray SharingKey(const QByteArray& identity, const QByteArray& format) {
    return identity.isEmpty() || format.isEmpty() ? QByteArray() : identity + ':' + format;
}

QString Mebibytes(qint64 bytes, bool up) {
    constexpr qint64 kMiB = qint64(1) << 20;
    return QString::number((bytes + (up ? kMiB - 1 : 0)) / kMiB);
}

// LoadPictureFile's work, beside the window.
QImage ReadPicture(const QString& path, PictureFormat how, const QString& projectFolder, QString& error,
                   const std::atomic<bool>& cancel) {
    const auto fail = [&](const QString& why) {
        error = why;
        return QImage();
    };
    const QString unknown = tr3("unbekanntes Bildformat", "unknown picture format", "format d'image inconnu");
    if (how == PictureFormat::ByExtension && FormatOf(path, {}, how).isEmpty()) return fail(unknown);
    // The gate first: a name it refuses shows nothing, whatever picture another name of the
    // same file shows.
    const int fd = OpenGatedForReading(path, NameRule::Project, projectFolder);
    if (fd < 0) return fail(FileErrorText(errno));
    const struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // A file decoded already in the same format and held still: the same picture again, at no
    // cost. A format told by the extension is known before the file is read.
    const QByteArray identity = IdentityOf(fd);
    const auto shared = [&](const QByteArray& format) {
        QImage picture = SharedPicture(SharingKey(identity, format));
        if (!picture.isNull()) error.clear();
        return picture;
    };
    if (how == PictureFormat::ByExtension)
        if (QImage picture = shared(FormatOf(path, {}, how)); !picture.isNull()) return picture;
    QByteArray bytes;
    if (const int e = ReadOpenFile(fd, bytes, kMaxPictureFileBytes)) return fail(FileErrorText(e));
    const QByteArray format = FormatOf(path, bytes, how);
    // An empty file has no first bytes to tell its format by: it is damaged, not unknown.
    if (format.isEmpty() && !bytes.isEmpty()) return fail(unknown);
    if (how == PictureFormat::ByContent)
        if (QImage picture = shared(format); !picture.isNull()) return picture;

    QImage image;
    QString why = QStringLiteral("empty file");
    // The size the file declares: a picture of more pixels than the bound is refused before a
    // decoder allocates for it, and the user is told its size.
    QSize declared;
    PictureRefusal refusal = PictureRefusal::Damaged;
    // The decoding takes its bytes from the budget of all pictures before it allocates them.
    PictureReservation reservation;
    qint64 wanted = 0;
    const PictureAdmission admit = [&](qint64 need) {
        wanted = need;
        return reservation.Take(need);
    };
    // The format is fixed by the extension or the first bytes; the content is not sniffed again.
    if (format == "jpeg")
        image = DecodeJpeg(bytes, &why, &declared, &refusal, &cancel, admit);
    else if (!format.isEmpty())
        image = ReadBoundedPicture(bytes, format.constData(), &declared, &refusal, &why, admit);
    bytes.clear();
    switch (refusal) {
        case PictureRefusal::None:
            error.clear();
            // Shared only when the file read is still the one its name showed before.
            return reservation.Keep(
                std::move(image), IdentityOf(fd) == identity ? SharingKey(identity, format) : QByteArray());
        case PictureRefusal::OverBudget:
            return fail(
                tr3("alle Bilder zusammen dürfen höchstens %1 MiB belegen: dieses Bild (%2 × %3 "
                    "Bildpunkte) braucht %4 MiB, frei sind noch %5 MiB",
                    "all pictures together may take at most %1 MiB: this picture (%2 × %3 pixels) "
                    "needs %4 MiB, %5 MiB are still free",
                    "toutes les images ensemble peuvent occuper au plus %1 Mio : cette image (%2 × %3 "
                    "pixels) demande %4 Mio, il reste %5 Mio")
                    .arg(Mebibytes(PictureBudget(), false))
                    .arg(declared.width())
                    .arg(declared.height())
                    .arg(Mebibytes(wanted, true), Mebibytes(reservation.Free(), false)));
        case PictureRefusal::Cancelled:
            return fail(QString());
        case PictureRefusal::TooLarge:
            return fail(tr3("das Bild ist zu groß: %1 × %2 Bildpunkte",
                            "the picture is too large: %1 × %2 pixels",
                            "l'image est trop grande : %1 × %2 pixels")
                            .arg(declared.width())
                            .arg(declared.height()));
        case PictureRefusal::TooManyScans:
            return fail(tr3("das Bild besteht aus mehr als %1 Durchgängen",
                            "the picture consists of more than %1 scans",
                            "l'image comporte plus de %1 passes")
                            .arg(kMaxJpegScans));
        case PictureRefusal::Damaged:
            break;
    }
    // The decoder's own words stay in the error output; the user reads them in his language.
    qWarning().noquote() << path << why;
    return fail(tr3("die Bilddaten sind beschädigt", "the picture data is damaged",
                    "les données de l´image sont endommagées"));
}

}  // namespace

QImage LoadPictureFile(const QString& path, QString* error, PictureFormat how) {
    return LoadPictureFile(path, error, how, ProjectFolder);
}

QImage LoadPictureFile(const QString& path, QString* error, PictureFormat how, const QString& projectFolder) {
    std::atomic<bool> cancel{false};
    QImage image;
    QString why;
    // A lawful picture of many pixels may take seconds to decode: the window paints meanwhile.
    if (!RunBesideTheWindow([&] { image = ReadPicture(path, how, projectFolder, why, cancel); }, cancel)) {
        image = QImage();
        why.clear();
    }
    if (error) *error = why;
    return image;
}

QImage IconFilePicture(const QString& path, const QString& projectFolder) {
    if (path.isEmpty()) return QImage();
    QString error;
    const QImage image = LoadPictureFile(path, &error, PictureFormat::ByContent, projectFolder);
    // No file, no icon of its own, and nothing to tell.
    struct stat st {};
    const bool there = ::lstat(QFile::encodeName(path).constData(), &st) == 0;
    if (image.isNull() && there && !error.isEmpty()) ReportUnreadablePicture(path, error);
    return image;
}

void ReportUnreadablePicture(const QString& path, const QString& reason) {
    if (Reported().contains(path)) return;
    Reported().insert(path);
    QString message = tr3("Das Bild \"%1\" kann nicht angezeigt werden.",
                          "The picture \"%1\" cannot be shown.", "L'image \"%1\" ne peut pas être affichée.")
                          .arg(path);
    if (!reason.isEmpty()) message += QStringLiteral(" (") + reason + QStringLiteral(")");
    if (MessageHandler())
        MessageHandler()(message);
    else
        qWarning().noquote() << message;
}

void SetPictureMessageHandler(std::function<void(const QString& message)> handler) {
    MessageHandler() = std::move(handler);
    Reported().clear();
}
