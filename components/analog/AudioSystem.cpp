/*
 * Connects recording and sound playback to Qt's multimedia classes. While recording, QAudioSource
 * writes into a BufferSink, which passes the bytes to a WaveBufferQueue, and that fills buffers
 * its callers own. For playback, PlaySound replaces the current PlayingSound; the stream's change
 * callback is posted to that object, and its Refresh then reads the stream's state and either
 * follows it or beeps. Both sides are reached through CurrentAudioSystem, which prefers an
 * installed service to the desktop's.
 */
#include "components/analog/AudioSystem.h"

#include <QApplication>
#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QFile>
#include <QIODevice>
#include <QMediaDevices>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QtDebug>

#include "core/services/Language.h"
#include "core/widgets/PlainText.h"
#include "core/services/Globals.h"
#include "frontpanel/MediaBackend.h"
#include "platform/FileIO.h"

namespace {

// The one recording format, used both for the support check in OpenInput and for the source
// itself, so the two cannot disagree. A frame takes 2 channels x 2 bytes = 4 bytes, hence 176400
// bytes a second; a buffer with Used = 17640 holds a tenth of a second.
QAudioFormat WaveFormat() {
    QAudioFormat format;
    format.setSampleRate(44100);
    format.setChannelCount(2);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

QString AudioErrorText(QAudio::Error error) {
    switch (error) {
        case QAudio::OpenError:
            return tr3("Das Gerät kann nicht geöffnet werden.", "The device cannot be opened.",
                       "Le périphérique ne peut pas être ouvert.");
        case QAudio::IOError:
            return tr3("Fehler beim Lesen vom Gerät.", "The device could not be read.",
                       "Erreur de lecture du périphérique.");
        case QAudio::FatalError:
            return tr3("Das Gerät ist nicht verfügbar.", "The device is not available.",
                       "Le périphérique n´est pas disponible.");
        // QAudio::NoError ends here too: Start returns this text as it is, and its callers take an
        // empty string for success.
        default:
            return {};
    }
}

// Where the device's data goes: into the queued buffers.
class BufferSink final : public QIODevice {
public:
    WaveBufferQueue Queue;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override {
        // The whole size is reported as taken even when the queue ran out of buffers, so that the
        // source regards the surplus as delivered and does not see a short write.
        Queue.Write(data, size);
        return size;
    }
};

class DesktopWaveInput final : public WaveInputDevice {
public:
    explicit DesktopWaveInput(const QAudioDevice& device) : source_(device, WaveFormat()) {
        // The source can only write to a device that is already open, so the sink is opened here,
        // before any Start.
        sink_.open(QIODevice::WriteOnly);
    }
    ~DesktopWaveInput() override { Reset(); }

    // Only the address is queued: the buffer must stay alive and in place until it is marked done.
    void AddBuffer(WaveBuffer& buffer) override { sink_.Queue.Add(buffer); }
    QString Start() override {
        source_.start(&sink_);
        return AudioErrorText(source_.error());
    }
    // Queued buffers stay queued, the front one perhaps partly filled; after another Start,
    // filling goes on at its Recorded offset.
    void Stop() override { source_.stop(); }
    void Reset() override {
        // Stopped first, so that no more data arrives for buffers that are about to go back to
        // their owner.
        source_.stop();
        sink_.Queue.GiveBackAll();
    }

private:
    // Declared before source_ and therefore destroyed after it: the source holds a pointer to the
    // sink.
    BufferSink sink_;
    QAudioSource source_;
};

// One sound file played from its first sample by a stream of its own; a file that cannot be
// played sounds the desktop's beep instead.
class PlayingSound final : public QObject {
public:
    PlayingSound(const QString& fileName, const MediumAudioFormat& format, std::shared_ptr<MediumLane> lane,
                 QObject* parent)
        : QObject(parent), file_(fileName), format_(format) {
        // Posted to this object: dropped once it is gone, and the stream calls nothing after
        // it is destroyed.
        stream_ = StartSoundStream(
            fileName, format,
            [this] {
                // Queued rather than direct, so Refresh runs from the event loop of this object's
                // thread, and not before the constructor has stored stream_, which Refresh
                // dereferences.
                QMetaObject::invokeMethod(
                    this, [this] { Refresh(); }, Qt::QueuedConnection);
            },
            std::move(lane));
    }
    ~PlayingSound() override {
        // The sound was built on *stream_, so it has to go before the stream does.
        sound_.reset();
        stream_.reset();
    }

private:
    // Runs once for each posted change and works from a fresh snapshot, so several notices in a
    // row do no harm: the sound is created once and the beep given once.
    void Refresh() {
        const MediumStream::State state = stream_->Snapshot();
        if (state.Failure != MediumFailure::None) {
            sound_.reset();
            if (!beeped_) {
                qWarning().noquote() << MediumFailureText(file_, state);
                QApplication::beep();
                beeped_ = true;
            }
            return;
        }
        // Nothing to play yet, no audio in the file, or no output device (sample rate 0): stay
        // silent and wait for a later change, without a beep.
        if (!state.Ready || !state.HasAudio || format_.SampleRate == 0) return;
        if (!sound_) sound_ = std::make_unique<StreamSound>(*stream_, format_);
        sound_->Follow(state.Playing);
    }

    QString file_;
    MediumAudioFormat format_;
    std::unique_ptr<MediumStream> stream_;
    std::unique_ptr<StreamSound> sound_;
    bool beeped_ = false;
};

class DesktopAudio final : public AudioSystem {
public:
    QStringList InputDeviceNames() override {
        QStringList names;
        for (const QAudioDevice& d : QMediaDevices::audioInputs()) names << d.description();
        return names;
    }
    std::unique_ptr<WaveInputDevice> OpenInput(int index, QString& error) override {
        // The list is fetched anew, in the same order as InputDeviceNames gives it; index counts
        // in the list as it is now.
        const QList<QAudioDevice> devices = QMediaDevices::audioInputs();
        if (index < 0 || index >= devices.size()) {
            error = AudioErrorText(QAudio::FatalError);
            return nullptr;
        }
        if (!devices[index].isFormatSupported(WaveFormat())) {
            error = AudioErrorText(QAudio::OpenError);
            return nullptr;
        }
        return std::make_unique<DesktopWaveInput>(devices[index]);
    }
    void PlaySound(const QString& fileName) override {
        // A new sound replaces the one playing: its stream is let go.
        delete playing_.data();
        // An empty name therefore still ends the sound that was playing, then beeps.
        if (fileName.isEmpty()) {
            QApplication::beep();
            return;
        }
        // Owned by the application, so that it goes before the sound service does. The sound
        // let go leaves the library before the new one opens.
        playing_ = new PlayingSound(fileName, DefaultSoundFormat(), lane_, QCoreApplication::instance());
    }
    void ShowDeviceError(const QString& text) override {
        ShowMessageBox(nullptr, QMessageBox::Warning, QStringLiteral("Audio Device"), text);
    }

private:
    // Turns null by itself when the application deletes the sound as its child, so the delete in
    // PlaySound cannot hit a dead object.
    QPointer<PlayingSound> playing_;
    const std::shared_ptr<MediumLane> lane_ = std::make_shared<MediumLane>();
};

AudioSystem* installed = nullptr;

}  // namespace

// Other flags survive: a prepared buffer coming back done has 1 + 2 = 3 and is queued as 2 + 16 =
// 18.
void WaveBufferQueue::Add(WaveBuffer& buffer) {
    buffer.Recorded = 0;
    buffer.Flags = (buffer.Flags & ~WaveBuffer::kDone) | WaveBuffer::kInQueue;
    queue_.push_back(&buffer);
}

// Spreads the data over as many buffers as it reaches. With two empty buffers of Used = 4, a write
// of 6 bytes completes the first and leaves Recorded = 2 in the second; a further 10 bytes
// complete that one with 2 and the other 8 are dropped. Used must not exceed the size of Data, as
// the copy does not check it.
void WaveBufferQueue::Write(const char* data, int64_t size) {
    while (size > 0 && !queue_.empty()) {
        WaveBuffer& b = *queue_.front();
        const int64_t n = std::min<int64_t>(size, int64_t(b.Used) - b.Recorded);
        std::copy(data, data + n, b.Data.begin() + b.Recorded);
        b.Recorded += uint32_t(n);
        data += n;
        size -= n;
        // Also true for a buffer with Used = 0, which leaves the queue without taking a byte, so
        // the loop always moves on.
        if (b.Recorded >= b.Used) {
            b.Flags = (b.Flags & ~WaveBuffer::kInQueue) | WaveBuffer::kDone;
            queue_.pop_front();
        }
    }
}

// Recorded is left alone, so the owner of a partly filled buffer can tell how many bytes are
// valid.
void WaveBufferQueue::GiveBackAll() {
    for (WaveBuffer* b : queue_) b->Flags = (b->Flags & ~WaveBuffer::kInQueue) | WaveBuffer::kDone;
    queue_.clear();
}

std::unique_ptr<MediumStream> StartSoundStream(const QString& fileName, const MediumAudioFormat& format,
                                               std::function<void()> changed,
                                               std::shared_ptr<MediumLane> lane) {
    MediumStream::Settings settings;
    settings.File = fileName;
    settings.ProjectFolder = ProjectFolder;
    settings.Video = false;
    settings.Audio = format;
    settings.StartAt = 0;
    settings.PlayAtOnce = true;
    settings.Lane = std::move(lane);
    return std::make_unique<MediumStream>(settings, std::move(changed));
}

// The desktop service is built on the first call that finds nothing installed, and then lasts
// until the program ends.
AudioSystem& CurrentAudioSystem() {
    if (installed) return *installed;
    static DesktopAudio desktop;
    return desktop;
}

void SetAudioSystem(AudioSystem* system) {
    // Only the pointer is kept: the installed object must live until another one, or nullptr,
    // takes its place.
    installed = system;
}
