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
    if (jpeg) {
        image = DecodeJpeg(bytes, &why);
    } else {
        // The format is fixed by the extension, as for JPEG; the content is not sniffed.
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, ext.toLatin1());
        reader.setDecideFormatFromContent(false);
        image = reader.read();
        if (image.isNull()) why = reader.errorString();
    }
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
