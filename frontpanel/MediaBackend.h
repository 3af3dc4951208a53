#pragma once
// What the media player element needs of a media player: open a file (the length becomes known
// later), show a video in a rectangle of a widget, play, stop where it is, and move to a
// fraction of the length. Opening, decoding and device errors never throw: the backend keeps
// a problem text that the element shows. The program plays through Qt Multimedia; tests put a
// fake in its place.
#include <QRect>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class QWidget;

class MediaBackend {
public:
    virtual ~MediaBackend() = default;

    // Opens `file`; once its length is known the player stands at its middle. A play or a move
    // asked for before that is done then instead.
    virtual void Open(const QString& file) = 0;
    // Shows a video inside `rect` of `display`.
    virtual void SetDisplay(QWidget* display, const QRect& rect) = 0;
    virtual void Play() = 0;
    // Stops where it is (no rewind).
    virtual void Stop() = 0;
    // Moves to `fraction` (0 ... 1) of the length.
    virtual void Seek(double fraction) = 0;
    // Length and position in milliseconds; 0 while no medium is open.
    virtual int64_t Length() const = 0;
    virtual int64_t Position() const = 0;
    // Why nothing plays (no file, no audio device, a codec missing, a damaged file); empty when
    // all is well or while the file is still opening.
    virtual QString Problem() const = 0;

    // Called when the length became known or a problem arose, so that the element repaints.
    std::function<void()> OnChanged;
};

// Why the medium `file` must not be opened, or empty when it may: an early word before the
// library is given the medium, so that the element can say why. What holds the library to the
// gate is MediaGate.h, whatever this check reads. The medium must pass the gate, and every
// local file it leads to must be a regular file: the entries of an HLS playlist (its segments,
// keys, maps and nested playlists) and of a concatenation list, followed to any depth up to a
// bound. Entries that are missing are no danger (the library fails on them), nor are network
// addresses. A stream description whose entries cannot be listed here (a DASH manifest, a
// session description) is refused. Never waits: only regular files are opened, without
// blocking; the text read and the files checked are bounded. The project lies in
// `projectFolder` (ProjectFolder when not given).
QString MediumRefusal(const QString& file, const QString& projectFolder);
QString MediumRefusal(const QString& file);

// A new backend for an element; the program's plays through Qt Multimedia.
std::unique_ptr<MediaBackend> CreateMediaBackend();
// Replaces what CreateMediaBackend makes (tests); an empty function restores Qt Multimedia.
void SetMediaBackendFactory(std::function<std::unique_ptr<MediaBackend>()> factory);
// The backend on Qt Multimedia, whatever factory is set.
std::unique_ptr<MediaBackend> CreateQtMediaBackend();

// Qt Multimedia on Debian brings two frameworks. The FFmpeg one comes with its libraries; the
// GStreamer one needs plugin packages the system may lack and then crashes while opening a file.
// Selects FFmpeg unless QT_MEDIA_BACKEND names one; call before the first Qt Multimedia object
// of the process is made (the program does at its start, the media player's backend again).
void ChooseMediaFramework();
