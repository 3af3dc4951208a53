#include "frontpanel/MediaBackend.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>
#include <QVideoWidget>
#include <QtDebug>
#include <cmath>

#include "core/services/Language.h"

namespace {

// The middle of a medium, where it stands after opening.
constexpr double kMiddle = 0.5;

// Qt Multimedia learns the length of a medium only after opening it; what is asked for before
// that waits. The player is made only when a file is opened, so elements without a file never
// start the media framework.
class QtMediaBackend final : public QObject, public MediaBackend {
public:
    void Open(const QString& file) override {
        loaded_ = false;
        pendingPlay_ = false;
        pendingSeek_ = kMiddle;
        problem_.clear();
        if (!QFileInfo(file).isFile()) {
            if (player_) player_->setSource(QUrl());
            problem_ = tr3("Datei nicht gefunden", "File not found", "Fichier introuvable");
            Changed();
            return;
        }
        EnsurePlayer();
        if (QMediaDevices::audioOutputs().isEmpty())
            problem_ = tr3("Kein Audiogerät", "No audio device", "Aucun périphérique audio");
        player_->setSource(QUrl::fromLocalFile(file));
        Changed();
    }

    void SetDisplay(QWidget* display, const QRect& rect) override {
        display_ = display;
        rect_ = rect;
        if (video_) video_->setGeometry(rect_);
    }

    void Play() override {
        if (!loaded_) {
            pendingPlay_ = true;
            return;
        }
        player_->play();
    }

    void Stop() override {
        pendingPlay_ = false;
        if (loaded_) player_->pause();
    }

    void Seek(double fraction) override {
        if (!loaded_) {
            pendingSeek_ = fraction;
            return;
        }
        player_->setPosition(int64_t(std::nearbyint(fraction * double(player_->duration()))));
    }

    int64_t Length() const override { return loaded_ ? player_->duration() : 0; }
    int64_t Position() const override { return loaded_ ? player_->position() : 0; }
    QString Problem() const override { return problem_; }

private:
    void EnsurePlayer() {
        if (player_) return;
        ChooseMediaFramework();
        player_ = new QMediaPlayer(this);
        audio_ = new QAudioOutput(player_);
        player_->setAudioOutput(audio_);
        QObject::connect(player_, &QMediaPlayer::mediaStatusChanged, this,
                         [this](QMediaPlayer::MediaStatus s) {
                             if (s == QMediaPlayer::LoadedMedia && !loaded_) Loaded();
                             if (s == QMediaPlayer::InvalidMedia) Fail(player_->errorString());
                         });
        QObject::connect(player_, &QMediaPlayer::errorOccurred, this,
                         [this](QMediaPlayer::Error, const QString& text) { Fail(text); });
        QObject::connect(player_, &QMediaPlayer::hasVideoChanged, this,
                         [this](bool video) { ShowVideo(video); });
    }

    void ShowVideo(bool video) {
        if (video && !video_ && display_) {
            video_ = new QVideoWidget(display_);
            // The element takes the mouse.
            video_->setAttribute(Qt::WA_TransparentForMouseEvents);
            player_->setVideoOutput(video_);
        }
        if (!video_) return;
        video_->setGeometry(rect_);
        video_->setVisible(video);
    }

    void Loaded() {
        loaded_ = true;
        Seek(pendingSeek_);
        if (pendingPlay_) player_->play();
        pendingPlay_ = false;
        Changed();
    }

    void Fail(const QString& why) {
        // The framework's words go to the error output; the element shows ours.
        qWarning().noquote() << "media:" << why;
        loaded_ = false;
        problem_ = tr3("Medium kann nicht abgespielt werden", "The medium cannot be played",
                       "Le média ne peut pas être lu");
        Changed();
    }

    void Changed() {
        if (OnChanged) OnChanged();
    }

    QMediaPlayer* player_ = nullptr;
    QAudioOutput* audio_ = nullptr;
    QVideoWidget* video_ = nullptr;
    QWidget* display_ = nullptr;
    QRect rect_;
    bool loaded_ = false;
    bool pendingPlay_ = false;
    double pendingSeek_ = kMiddle;
    QString problem_;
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

std::unique_ptr<MediaBackend> CreateQtMediaBackend() {
    return std::make_unique<QtMediaBackend>();
}

std::unique_ptr<MediaBackend> CreateMediaBackend() {
    return Factory() ? Factory()() : CreateQtMediaBackend();
}

void SetMediaBackendFactory(std::function<std::unique_ptr<MediaBackend>()> factory) {
    Factory() = std::move(factory);
}
