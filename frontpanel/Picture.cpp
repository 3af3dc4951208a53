#include "frontpanel/Picture.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QSet>
#include <QtDebug>

#include "core/services/Files.h"
#include "core/services/Language.h"
#include "frontpanel/JpegDecoder.h"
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
}  // namespace

QImage LoadPictureFile(const QString& path, QString* error) {
    auto fail = [&](const QString& why) {
        if (error) *error = why;
        return QImage();
    };
    const QString ext = QFileInfo(path).suffix().toLower();
    const bool jpeg = ext == u"jpg" || ext == u"jpeg";
    if (!jpeg && ext != u"bmp" && ext != u"gif")
        return fail(tr3("unbekanntes Bildformat", "unknown picture format", "format d'image inconnu"));

    QByteArray bytes;
    if (const int e = ReadFileBytes(path, bytes, kMaxPictureFileBytes)) return fail(FileErrorText(e));

    QImage image;
    QString why;
    // The size the file declares: a picture of more pixels than the bound is refused before a
    // decoder allocates for it, and the user is told its size.
    QSize declared;
    if (jpeg) {
        image = DecodeJpeg(bytes, &why, &declared);
    } else {
        // The format is fixed by the extension, as for JPEG; the content is not sniffed.
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, ext.toLatin1());
        reader.setDecideFormatFromContent(false);
        declared = reader.size();
        if (!declared.isValid() || PictureSizeAllowed(declared.width(), declared.height())) image = reader.read();
        if (image.isNull()) why = reader.errorString();
    }
    if (declared.isValid() && !PictureSizeAllowed(declared.width(), declared.height()))
        return fail(tr3("das Bild ist zu groß: %1 × %2 Bildpunkte", "the picture is too large: %1 × %2 pixels",
                        "l'image est trop grande : %1 × %2 pixels")
                        .arg(declared.width())
                        .arg(declared.height()));
    if (image.isNull()) {
        // The decoder's own words stay in the error output; the user reads them in his language.
        qWarning().noquote() << path << why;
        return fail(tr3("die Bilddaten sind beschädigt", "the picture data is damaged",
                        "les données de l´image sont endommagées"));
    }
    if (error) error->clear();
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
