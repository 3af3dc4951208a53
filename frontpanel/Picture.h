#pragma once
// Picture files shown on the front panel: BMP and GIF through Qt's readers, JPEG through libjpeg,
// chosen by the file's extension.
#include <QImage>
#include <QString>
#include <functional>

// The picture in the file at `path`; a null image when the file cannot be read, has an extension
// other than .bmp, .gif, .jpg or .jpeg, or does not decode. `error` then tells why.
QImage LoadPictureFile(const QString& path, QString* error = nullptr);

// Tells the user that the picture at `path` cannot be shown (with `reason`). Each file is
// reported once per session, so reloading a panel or copying an element does not repeat it.
void ReportUnreadablePicture(const QString& path, const QString& reason);

// Where those messages go; the program shows them in a message box. Without a handler they go to
// the log. Passing an empty function restores that default. Also forgets which files were reported.
void SetPictureMessageHandler(std::function<void(const QString& message)> handler);
