#include "frontpanel/MediaBackend.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <QMetaObject>
#include <QtDebug>
#include <algorithm>

#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "platform/CloseBySignal.h"

namespace {

// The middle of a medium, where it stands after opening.
constexpr double kMiddle = 0.5;

// What the sound device reads: the sound the stream decoded, taken in the window's thread.
class StreamFeed final : public QIODevice {
public:
    explicit StreamFeed(MediumStream& stream) : stream_(stream) { open(QIODevice::ReadOnly); }

protected:
    qint64 readData(char* data, qint64 most) override { return stream_.ReadAudio(data, most); }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    MediumStream& stream_;
};

// The medium of an element, played by a stream of its own. Everything the library does runs
// in the stream's thread: an open, a move, a play or a stop here only asks it, and the element
// repaints when the stream says that something changed.
class StreamMediaBackend final : public QObject, public MediaBackend {
public:
    ~StreamMediaBackend() override {
        // The stream's thread is let go first: it calls nothing of this object any more.
        sound_.reset();
        stream_.reset();
    }

    void Open(const QString& file) override {
        sound_.reset();
        stream_.reset();
        file_ = file;
        problem_.clear();
        failed_ = false;
        told_.clear();
        // A close under way opens nothing more.
        if (CloseSignalPending()) return;
        MediumStream::Settings settings;
        settings.File = file;
        settings.ProjectFolder = ProjectFolder;
        settings.Video = true;
        settings.Audio = DefaultSoundFormat();
        settings.Display = rect_.size();
        settings.StartAt = kMiddle;
        settings.Lane = lane_;
        audio_ = settings.Audio;
        // Posted to this object: a call the stream makes after this object is gone is dropped
        // with it, and the stream makes none once it is destroyed.
        stream_ = std::make_unique<MediumStream>(
            settings, [this] { QMetaObject::invokeMethod(this, [this] { Refresh(); }, Qt::QueuedConnection); });
    }

    void SetDisplay(QWidget*, const QRect& rect) override {
        rect_ = rect;
        // The medium stays open: its pictures are made at the new size from now on.
        if (stream_) stream_->SetDisplay(rect.size());
    }
    // A medium that plays shows its pictures, also while its sound is off.
    QImage Picture() const override { return stream_ && !failed_ ? stream_->Picture() : QImage(); }

    void Play() override {
        if (stream_) stream_->Play();
    }
    void Stop() override {
        if (stream_) stream_->Stop();
    }
    void Seek(double fraction) override {
        if (stream_) stream_->Seek(fraction);
    }

    int64_t Length() const override { return Ready() ? stream_->Snapshot().LengthMs : 0; }
    int64_t Position() const override { return Ready() ? stream_->PositionMs() : 0; }
    QString Problem() const override { return problem_; }

private:
    bool Ready() const { return stream_ && stream_->Snapshot().Ready; }

    void Refresh() {
        if (!stream_) return;
        const MediumStream::State state = stream_->Snapshot();
        if (state.Failure != MediumFailure::None) {
            sound_.reset();
            failed_ = true;
            problem_ = MediumFailureText(file_, state);
        } else if (state.Ready && state.HasAudio && audio_.SampleRate == 0) {
            // The medium plays on silently.
            problem_ = tr3("Kein Audiogerät: der Ton ist aus.", "No audio device: the sound is off.",
                           "Aucun périphérique audio : le son est coupé.");
        }
        // The words go to the error output once as well.
        if (!problem_.isEmpty() && problem_ != told_) {
            qWarning().noquote() << "media:" << problem_;
            told_ = problem_;
        }
        if (state.Ready && state.HasAudio && audio_.SampleRate > 0) {
            if (!sound_) sound_ = std::make_unique<StreamSound>(*stream_, audio_);
            sound_->Follow(state.Playing);
        }
        if (OnChanged) OnChanged();
    }

    std::unique_ptr<StreamSound> sound_;
    std::unique_ptr<MediumStream> stream_;
    // The element's streams open one after another.
    const std::shared_ptr<MediumLane> lane_ = std::make_shared<MediumLane>();
    MediumAudioFormat audio_;
    QString file_;
    QRect rect_;
    QString problem_;
    // The medium does not play (else the problem only tells that its sound is off).
    bool failed_ = false;
    QString told_;
};

std::function<std::unique_ptr<MediaBackend>()>& Factory() {
    static std::function<std::unique_ptr<MediaBackend>()> factory;
    return factory;
}

}  // namespace

void ChooseMediaFramework() {
    // A framework named in QT_MEDIA_BACKEND stays the user's choice.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "ffmpeg");
}

std::unique_ptr<MediaBackend> CreateStreamMediaBackend() {
    return std::make_unique<StreamMediaBackend>();
}

std::unique_ptr<MediaBackend> CreateMediaBackend() {
    return Factory() ? Factory()() : CreateStreamMediaBackend();
}

MediumAudioFormat DefaultSoundFormat() {
    ChooseMediaFramework();
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) return {};
    const QAudioFormat preferred = device.preferredFormat();
    MediumAudioFormat format;
    format.SampleRate = preferred.sampleRate() > 0 ? preferred.sampleRate() : 44100;
    format.Channels = std::clamp(preferred.channelCount(), 1, 8);
    format.Float = preferred.sampleFormat() == QAudioFormat::Float;
    return format;
}

StreamSound::StreamSound(MediumStream& stream, const MediumAudioFormat& format)
    : feed_(std::make_unique<StreamFeed>(stream)) {
    QAudioFormat f;
    f.setSampleRate(format.SampleRate);
    f.setChannelCount(format.Channels);
    f.setSampleFormat(format.Float ? QAudioFormat::Float : QAudioFormat::Int16);
    sink_ = std::make_unique<QAudioSink>(QMediaDevices::defaultAudioOutput(), f);
}

StreamSound::~StreamSound() {
    sink_->stop();
}

void StreamSound::Follow(bool playing) {
    if (playing && !started_) {
        started_ = true;
        sink_->start(feed_.get());
    } else if (playing) {
        sink_->resume();
    } else if (started_) {
        sink_->suspend();
    }
}

void SetMediaBackendFactory(std::function<std::unique_ptr<MediaBackend>()> factory) {
    Factory() = std::move(factory);
}
