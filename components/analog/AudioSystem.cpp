#include "components/analog/AudioSystem.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QFile>
#include <QIODevice>
#include <QMediaDevices>
#include <QMessageBox>
#include <QPointer>
#include <QSoundEffect>
#include <QUrl>

#include "core/services/Language.h"
#include "core/widgets/PlainText.h"
#include "platform/FileIO.h"

namespace {

// About six minutes of CD sound.
constexpr qint64 kMaxSoundFileBytes = qint64(64) << 20;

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
        Queue.Write(data, size);
        return size;
    }
};

class DesktopWaveInput final : public WaveInputDevice {
public:
    explicit DesktopWaveInput(const QAudioDevice& device) : source_(device, WaveFormat()) {
        sink_.open(QIODevice::WriteOnly);
    }
    ~DesktopWaveInput() override { Reset(); }

    void AddBuffer(WaveBuffer& buffer) override { sink_.Queue.Add(buffer); }
    QString Start() override {
        source_.start(&sink_);
        return AudioErrorText(source_.error());
    }
    void Stop() override { source_.stop(); }
    void Reset() override {
        source_.stop();
        sink_.Queue.GiveBackAll();
    }

private:
    BufferSink sink_;
    QAudioSource source_;
};

class DesktopAudio final : public AudioSystem {
public:
    QStringList InputDeviceNames() override {
        QStringList names;
        for (const QAudioDevice& d : QMediaDevices::audioInputs()) names << d.description();
        return names;
    }
    std::unique_ptr<WaveInputDevice> OpenInput(int index, QString& error) override {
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
        // QSoundEffect holds the whole sound in memory: a device, or a file too large for a
        // sound, plays the default sound as a file that cannot be read does. The name passes
        // the gate (no link out of the project's folder, no hidden file, only a regular file);
        // the library is given where the file opened there lies, without a link on the way.
        const QString opened = SoundFileToPlay(fileName);
        if (opened.isEmpty()) {
            QApplication::beep();
            return;
        }
        if (!effect_) {
            // Owned by the application, so that it goes before the sound service does.
            effect_ = new QSoundEffect(QCoreApplication::instance());
            // A file the system cannot play sounds the default sound instead.
            QSoundEffect* effect = effect_;
            QObject::connect(effect, &QSoundEffect::statusChanged, effect, [effect] {
                if (effect->status() == QSoundEffect::Error) QApplication::beep();
            });
        }
        effect_->stop();
        effect_->setSource(QUrl::fromLocalFile(opened));
        effect_->play();
    }
    void ShowDeviceError(const QString& text) override {
        ShowMessageBox(nullptr, QMessageBox::Warning, QStringLiteral("Audio Device"), text);
    }

private:
    QPointer<QSoundEffect> effect_;
};

AudioSystem* installed = nullptr;

}  // namespace

void WaveBufferQueue::Add(WaveBuffer& buffer) {
    buffer.Recorded = 0;
    buffer.Flags = (buffer.Flags & ~WaveBuffer::kDone) | WaveBuffer::kInQueue;
    queue_.push_back(&buffer);
}

void WaveBufferQueue::Write(const char* data, int64_t size) {
    while (size > 0 && !queue_.empty()) {
        WaveBuffer& b = *queue_.front();
        const int64_t n = std::min<int64_t>(size, int64_t(b.Used) - b.Recorded);
        std::copy(data, data + n, b.Data.begin() + b.Recorded);
        b.Recorded += uint32_t(n);
        data += n;
        size -= n;
        if (b.Recorded >= b.Used) {
            b.Flags = (b.Flags & ~WaveBuffer::kInQueue) | WaveBuffer::kDone;
            queue_.pop_front();
        }
    }
}

void WaveBufferQueue::GiveBackAll() {
    for (WaveBuffer* b : queue_) b->Flags = (b->Flags & ~WaveBuffer::kInQueue) | WaveBuffer::kDone;
    queue_.clear();
}

QString SoundFileToPlay(const QString& fileName) {
    const int fd = fileName.isEmpty() ? -1 : OpenGatedForReading(fileName);
    struct stat st {};
    const bool sound = fd >= 0 && ::fstat(fd, &st) == 0 && st.st_size <= kMaxSoundFileBytes;
    const QString opened =
        sound ? QFile::symLinkTarget(QStringLiteral("/proc/self/fd/") + QString::number(fd)) : QString();
    if (fd >= 0) ::close(fd);
    return opened;
}

AudioSystem& CurrentAudioSystem() {
    if (installed) return *installed;
    static DesktopAudio desktop;
    return desktop;
}

void SetAudioSystem(AudioSystem* system) {
    installed = system;
}
