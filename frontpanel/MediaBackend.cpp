#include "frontpanel/MediaBackend.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAudioDevice>
#include <QAudioOutput>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QPromise>
#include <QThreadPool>
#include <QUrl>
#include <QVideoWidget>
#include <QtDebug>
#include <cctype>
#include <cmath>
#include <set>

#include "core/services/Language.h"
#include "platform/CloseBySignal.h"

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
        // An answer about the file opened before is no longer wanted.
        delete check_;
        check_ = nullptr;
        if (player_) player_->setSource(QUrl());
        if (!QFileInfo(file).isFile()) {
            problem_ = tr3("Datei nicht gefunden", "File not found", "Fichier introuvable");
            Changed();
            return;
        }
        // The library opens the medium, and the files a playlist names, in this thread: it is
        // given the medium only once each of them is known to be a regular file. The check
        // runs beside this thread, so that neither a project's load nor a resize waits for it.
        auto promise = std::make_shared<QPromise<QString>>();
        check_ = new QFutureWatcher<QString>(this);
        QObject::connect(check_, &QFutureWatcherBase::finished, this, [this, watcher = check_, file] {
            const QString why =
                watcher->future().resultCount() ? watcher->result() : QStringLiteral("not checked");
            watcher->deleteLater();
            if (watcher != check_) return;
            check_ = nullptr;
            if (!why.isEmpty())
                Fail(why);
            else
                SetSource(file);
        });
        check_->setFuture(promise->future());
        promise->start();
        QThreadPool::globalInstance()->start([promise, file] {
            promise->addResult(MediumRefusal(file));
            promise->finish();
        });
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
    void SetSource(const QString& file) {
        // A close under way opens nothing more.
        if (CloseSignalPending()) return;
        EnsurePlayer();
        if (QMediaDevices::audioOutputs().isEmpty())
            problem_ = tr3("Kein Audiogerät", "No audio device", "Aucun périphérique audio");
        player_->setSource(QUrl::fromLocalFile(file));
        Changed();
    }

    void EnsurePlayer() {
        if (player_) return;
        ChooseMediaFramework();
        player_ = new QMediaPlayer(this);
        // Without an audio device the framework's audio thread writes into a sink that never
        // opened and crashes as soon as a medium plays: the player then gets no audio output
        // and plays silently (SetSource names the missing device as the element's problem).
        if (!QMediaDevices::audioOutputs().isEmpty()) {
            audio_ = new QAudioOutput(player_);
            player_->setAudioOutput(audio_);
        }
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

    QFutureWatcher<QString>* check_ = nullptr;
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

// ---------------------------------------------------------------- what a medium leads to

// Far beyond any playlist of a front panel: a long video in two-second segments has a few
// thousand.
constexpr int kMaxMediumFiles = 20'000;
constexpr int kMaxPlaylistDepth = 8;
constexpr qint64 kMaxPlaylistBytes = qint64(16) << 20;
// Enough to tell a playlist or a stream description from a medium.
constexpr qint64 kHeadBytes = 4096;

enum class Kind { Medium, Hls, Concat, Unlisted };

Kind KindOf(QByteArray head) {
    if (head.startsWith("\xEF\xBB\xBF")) head.remove(0, 3);
    const QByteArray text = head.trimmed();
    if (text.startsWith("#EXTM3U")) return Kind::Hls;
    if (text.startsWith("ffconcat version")) return Kind::Concat;
    if (text.startsWith("v=0") || (text.startsWith('<') && text.contains("<MPD"))) return Kind::Unlisted;
    return Kind::Medium;
}

// The lines of a playlist, at CR, LF or both.
QList<QByteArray> Lines(const QByteArray& text) {
    QByteArray unified = text;
    unified.replace("\r\n", "\n").replace('\r', '\n');
    return unified.split('\n');
}

// The names an HLS playlist leads to: every line that is no tag or comment, and every URI
// attribute of a tag (keys, maps, renditions).
QList<QByteArray> HlsEntries(const QByteArray& text) {
    QList<QByteArray> entries;
    for (const QByteArray& raw : Lines(text)) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty()) continue;
        if (!line.startsWith('#')) {
            entries << line;
            continue;
        }
        for (qsizetype at = line.indexOf("URI=\""); at >= 0; at = line.indexOf("URI=\"", at)) {
            at += 5;
            const qsizetype end = line.indexOf('"', at);
            if (end < 0) break;
            entries << line.mid(at, end - at);
            at = end + 1;
        }
    }
    return entries;
}

// The files of a concatenation list: the token after each "file" directive, where quotes
// ('...') keep blanks and a backslash takes the next character as it is.
QList<QByteArray> ConcatEntries(const QByteArray& text) {
    QList<QByteArray> entries;
    for (const QByteArray& raw : Lines(text)) {
        const QByteArray line = raw.trimmed();
        if (!line.startsWith("file") || line.size() < 5 || !std::isspace(uchar(line[4]))) continue;
        QByteArray token;
        bool quoted = false;
        for (qsizetype i = 5; i < line.size(); ++i) {
            const char c = line[i];
            if (c == '\'') {
                quoted = !quoted;
            } else if (c == '\\' && !quoted && i + 1 < line.size()) {
                token += line[++i];
            } else if (std::isspace(uchar(c)) && !quoted) {
                if (!token.isEmpty()) break;
            } else {
                token += c;
            }
        }
        if (!token.isEmpty()) entries << token;
    }
    return entries;
}

// The local file an entry names, relative ones beside the playlist; empty for a network address
// or inline data, which lead to no file.
QString LocalFileOf(QByteArray entry, const QString& folder) {
    for (const char* wrap : {"crypto+", "crypto:"})
        if (entry.startsWith(wrap)) entry.remove(0, 7);
    if (entry.startsWith("file:")) {
        entry.remove(0, 5);
        // "file://host/path": the path.
        if (entry.startsWith("//")) {
            const qsizetype slash = entry.indexOf('/', 2);
            entry = slash < 0 ? QByteArray() : entry.mid(slash);
        }
    } else {
        qsizetype i = 0;
        while (i < entry.size() &&
               (std::isalnum(uchar(entry[i])) || entry[i] == '+' || entry[i] == '-' || entry[i] == '.'))
            ++i;
        if (i > 1 && i < entry.size() && entry[i] == ':' && std::isalpha(uchar(entry[0]))) return QString();
    }
    if (entry.isEmpty()) return QString();
    const QString name = QString::fromLocal8Bit(entry);
    return QDir::isAbsolutePath(name) ? name : folder + u'/' + name;
}

class MediumWalk {
public:
    QString Refusal(const QString& file) {
        struct stat st {};
        if (::stat(QFile::encodeName(file).constData(), &st) != 0)
            return QStringLiteral("%1 cannot be found").arg(file);
        return Check(file, 0);
    }

private:
    QString Check(const QString& file, int depth) {
        if (++files_ > kMaxMediumFiles)
            return QStringLiteral("it leads to more than %1 files").arg(kMaxMediumFiles);
        const QByteArray path = QFile::encodeName(file);
        struct stat st {};
        // A missing entry makes the library fail, not wait.
        if (::stat(path.constData(), &st) != 0) return QString();
        if (!S_ISREG(st.st_mode)) return QStringLiteral("%1 is not a regular file").arg(file);
        if (!seen_.insert({st.st_dev, st.st_ino}).second) return QString();
        const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        // Unreadable for the library as well.
        if (fd < 0) return QString();
        QByteArray text;
        const QString why = Read(fd, file, text);
        ::close(fd);
        if (!why.isEmpty() || text.isEmpty()) return why;
        const Kind kind = KindOf(text.left(kHeadBytes));
        if (kind == Kind::Medium) return QString();
        if (kind == Kind::Unlisted)
            return QStringLiteral("%1 describes streams that are not listed files").arg(file);
        if (depth >= kMaxPlaylistDepth)
            return QStringLiteral("%1 nests playlists deeper than %2").arg(file).arg(kMaxPlaylistDepth);
        const QString folder = QFileInfo(file).absolutePath();
        for (const QByteArray& entry : kind == Kind::Hls ? HlsEntries(text) : ConcatEntries(text)) {
            const QString local = LocalFileOf(entry, folder);
            if (local.isEmpty()) continue;
            if (QString inner = Check(local, depth + 1); !inner.isEmpty()) return inner;
        }
        return QString();
    }

    // The head of the file, and all of it when it is a playlist.
    static QString Read(int fd, const QString& file, QByteArray& text) {
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
            return QStringLiteral("%1 is not a regular file").arg(file);
        const auto readUpTo = [fd, &text](qint64 size) {
            text.resize(qsizetype(size));
            qint64 got = 0;
            while (got < size) {
                const ssize_t n = ::read(fd, text.data() + got, size_t(size - got));
                if (n <= 0) break;
                got += n;
            }
            text.truncate(qsizetype(got));
        };
        readUpTo(std::min<qint64>(st.st_size, kHeadBytes));
        if (KindOf(text) == Kind::Medium || KindOf(text) == Kind::Unlisted) return QString();
        if (st.st_size > kMaxPlaylistBytes)
            return QStringLiteral("%1 is a playlist larger than %2 bytes").arg(file).arg(kMaxPlaylistBytes);
        ::lseek(fd, 0, SEEK_SET);
        readUpTo(st.st_size);
        return QString();
    }

    std::set<std::pair<dev_t, ino_t>> seen_;
    int files_ = 0;
};

std::function<std::unique_ptr<MediaBackend>()>& Factory() {
    static std::function<std::unique_ptr<MediaBackend>()> factory;
    return factory;
}

}  // namespace

QString MediumRefusal(const QString& file) {
    return MediumWalk().Refusal(file);
}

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
