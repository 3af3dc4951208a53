#pragma once
// What the media player element needs of a media player: open a file (the length becomes known
// later), make the pictures of a video for a rectangle of a widget, play, stop where it is,
// and move to a fraction of the length. Opening, decoding and device errors never throw: the
// backend keeps a problem text that the element shows. The program plays through a stream of
// its own (frontpanel/MediaStream.h) and the sound device of Qt Multimedia; tests put a fake in
// its place.
#include <QImage>
#include <QRect>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "frontpanel/MediaStream.h"

class QAudioSink;
class QIODevice;
class QWidget;

class MediaBackend {
public:
    virtual ~MediaBackend() = default;

    // Opens `file`; once its length is known the player stands at its middle. A play or a move
    // asked for before that is done then instead.
    virtual void Open(const QString& file) = 0;
    // A video is shown inside `rect` of `display`: its pictures are made at that size, also
    // those of a medium open already.
    virtual void SetDisplay(QWidget* display, const QRect& rect) = 0;
    // The picture of the video at the position, made for the display's rectangle; null when
    // there is none (a sound, nothing open, or a medium that does not play).
    virtual QImage Picture() const { return QImage(); }
    virtual void Play() = 0;
    // Stops where it is (no rewind).
    virtual void Stop() = 0;
    // Moves to `fraction` (0 ... 1) of the length.
    virtual void Seek(double fraction) = 0;
    // Length and position in milliseconds; 0 while no medium is open.
    virtual int64_t Length() const = 0;
    virtual int64_t Position() const = 0;
    // Why nothing plays (the file refused, not found, damaged or not ready in time, in the
    // language in use and naming the file), or that no sound device plays its sound (the
    // medium then plays silently, its pictures shown); empty when all is well or while the
    // file is still opening.
    virtual QString Problem() const = 0;

    // Called when the length became known or a problem arose, so that the element repaints.
    std::function<void()> OnChanged;
};

// A new backend for an element; the program's plays through MediaStream.
std::unique_ptr<MediaBackend> CreateMediaBackend();
// Replaces what CreateMediaBackend makes (tests); an empty function restores the program's.
void SetMediaBackendFactory(std::function<std::unique_ptr<MediaBackend>()> factory);
// The program's backend, whatever factory is set.
std::unique_ptr<MediaBackend> CreateStreamMediaBackend();

// Qt Multimedia on Debian brings two frameworks for its sound devices. The FFmpeg one comes
// with its libraries; the GStreamer one needs plugin packages the system may lack. Selects
// FFmpeg unless QT_MEDIA_BACKEND names one; call before the first Qt Multimedia object of the
// process is made (the program does at its start, a sound device's user again).
void ChooseMediaFramework();

// The format the default sound device takes (SampleRate 0 when there is none).
MediumAudioFormat DefaultSoundFormat();

// The sound of a stream on the default sound device, in the format the stream was given: the
// device takes it while the stream plays. It lives in the window's thread; the device asks for
// the sound there, and only takes what the stream's thread decoded before.
class StreamSound {
public:
    StreamSound(MediumStream& stream, const MediumAudioFormat& format);
    ~StreamSound();
    StreamSound(const StreamSound&) = delete;
    StreamSound& operator=(const StreamSound&) = delete;

    // Runs the device while the stream plays and stands it while it stands.
    void Follow(bool playing);

private:
    std::unique_ptr<QIODevice> feed_;
    std::unique_ptr<QAudioSink> sink_;
    bool started_ = false;
};
