#pragma once
// Picture files shown on the front panel: BMP, GIF, PNG and icons through Qt's readers, JPEG
// through libjpeg, each within the program's bounds of size and time.
#include <QImage>
#include <QString>
#include <functional>

// How the format of a picture file is told.
enum class PictureFormat {
    // By its extension: .bmp, .gif, .jpg or .jpeg.
    ByExtension,
    // By its first bytes: BMP, GIF, JPEG, PNG or an icon.
    ByContent,
};

// The picture in the file at `path`; a null image when the file cannot be read, is of no format
// `how` accepts, or does not decode. `error` then tells why, in the language in use; it is empty
// when a close by signal cut the reading short. The file is read and decoded beside the window,
// which meanwhile keeps painting (the user's input waits until the picture is in).
QImage LoadPictureFile(const QString& path, QString* error = nullptr,
                       PictureFormat how = PictureFormat::ByExtension);
// The same for a file the gate judges against `projectFolder` rather than the project's folder
// (a stand-alone application's own folder, before its project is read).
QImage LoadPictureFile(const QString& path, QString* error, PictureFormat how, const QString& projectFolder);

// The picture of an icon file the windows take (the panel's icon, a stand-alone application's
// "ICON.ICO"), told by its first bytes and read as LoadPictureFile reads it, the gate judging
// it against `projectFolder`. Null when there is none; one that is there but cannot be shown
// (refused by the gate, too large, damaged) is told (ReportUnreadablePicture).
QImage IconFilePicture(const QString& path, const QString& projectFolder);

// Tells the user that the picture at `path` cannot be shown (with `reason`). Each file is
// reported once per session, so reloading a panel or copying an element does not repeat it.
void ReportUnreadablePicture(const QString& path, const QString& reason);

// Where those messages go; the program shows them in a message box. Without a handler they go to
// the log. Passing an empty function restores that default. Also forgets which files were reported.
void SetPictureMessageHandler(std::function<void(const QString& message)> handler);
