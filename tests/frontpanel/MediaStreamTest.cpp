// The media stream against what a project may name as its medium: a sound and a video of one
// file play (the video's picture at the middle, then on in its time); the gate's refusals, a
// playlist, a manifest or a list of any kind, a damaged file and one never ready in time are
// not played and say why; letting a stream go never waits for its thread.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <functional>

#include "core/services/Language.h"
#include "core/stream/PictureBudget.h"
#include "frontpanel/MediaStream.h"
#include "platform/FileIO.h"
#include "support/ComponentBench.h"
#include "support/MediaFiles.h"
#include "support/MediumWait.h"
#include "support/NonRegularFiles.h"
#include "support/ToneWav.h"

namespace {

void Write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// A shorter deadline for a test, given back after it.
class DeadlineScope {
public:
    explicit DeadlineScope(int ms) : saved_(MediumStream::SetOpenDeadlineMs(ms)) {}
    ~DeadlineScope() { MediumStream::SetOpenDeadlineMs(saved_); }

private:
    int saved_;
};

}  // namespace

TEST(MediaStream, OnlyAMediumOfOneFileThatPassesTheGatePlays) {
    const DeadlineScope deadline(3000);
    QTemporaryDir root;
    const QString project = root.filePath(QStringLiteral("home"));
    const auto at = [&](const char* name) { return project + u'/' + QString::fromLatin1(name); };
    QDir().mkpath(project);
    QDir().mkpath(root.filePath(QStringLiteral("outside")));
    ASSERT_TRUE(WriteToneWav(at("tone.wav"), 2.0, 440));
    ASSERT_TRUE(WriteToneWav(at(".tone.wav"), 2.0, 440));
    ASSERT_TRUE(WriteToneWav(root.filePath(QStringLiteral("outside/tone.wav")), 2.0, 440));
    ASSERT_TRUE(QFile::link(root.filePath(QStringLiteral("outside/tone.wav")), at("out.wav")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(at("fifo.wav")).constData(), 0600), 0);
    QDir().mkpath(at("folder.wav"));
    Write(at("seg.ts"), QByteArray(188 * 4, '\0'));
    ASSERT_TRUE(WriteEndlessPlaylist(at("live.m3u8")));
    ASSERT_TRUE(WriteNulMasterPlaylist(at("master.m3u8"), qint64(1) << 20));
    ASSERT_TRUE(WriteZeroWave(at("zeros.wav"), qint64(64) << 30));

    const struct {
        const char* what;
        const char* file;
        QByteArray text;  // written to `file` unless empty
        MediumFailure failure;
        int error;
    } rows[] = {
        {"a sound of one file", "tone.wav", {}, MediumFailure::None, 0},
        {"a missing file", "gone.wav", {}, MediumFailure::Unopened, ENOENT},
        {"a folder", "folder.wav", {}, MediumFailure::Unopened, EISDIR},
        {"a FIFO", "fifo.wav", {}, MediumFailure::Unopened, kNotARegularFile},
        {"a hidden file below the project's folder", ".tone.wav", {}, MediumFailure::Unopened, kHiddenName},
        {"a link out of the project's folder", "out.wav", {}, MediumFailure::Unopened, kLinkOutOfFolder},
        {"an HLS playlist of files", "files.m3u8",
         "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\nseg.ts\n#EXT-X-ENDLIST\n", MediumFailure::NotPlayable, 0},
        {"a live playlist that never ends", "live.m3u8", {}, MediumFailure::NotPlayable, 0},
        {"a master playlist whose lines end with NUL", "master.m3u8", {}, MediumFailure::NotPlayable, 0},
        {"a concatenation list", "list.ffconcat", "ffconcat version 1.0\nfile seg.ts\nfile seg.ts\n",
         MediumFailure::NotPlayable, 0},
        {"a DASH manifest", "m.mpd",
         "<?xml version=\"1.0\"?>\n<MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\" type=\"static\" "
         "mediaPresentationDuration=\"PT2S\"><Period><AdaptationSet mimeType=\"audio/mp4\"><Representation "
         "id=\"a\" bandwidth=\"1\"><BaseURL>seg.ts</BaseURL></Representation></AdaptationSet></Period></MPD>\n",
         MediumFailure::NotPlayable, 0},
        {"a session description", "s.sdp", "v=0\r\no=- 0 0 IN IP4 127.0.0.1\r\nc=IN IP4 127.0.0.1\r\nm=audio 5004 RTP/AVP 0\r\n",
         MediumFailure::NotPlayable, 0},
        {"a damaged wave file", "damaged.wav", QByteArray("RIFF\x10\0\0\0WAVEjunkjunkjunk", 24),
         MediumFailure::NotPlayable, 0},
        {"a wave header followed by 64 GiB of zeros", "zeros.wav", {}, MediumFailure::NotInTime, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        if (!r.text.isEmpty()) Write(at(r.file), r.text);
        BlockGuard guard(at("fifo.wav"));
        MediumStream stream(MediumSettings(at(r.file), project), [] {});
        QElapsedTimer t;
        t.start();
        const MediumStream::State state = Settled(stream);
        EXPECT_FALSE(guard.Fired()) << "waited on the FIFO";
        EXPECT_EQ(state.Failure, r.failure);
        EXPECT_EQ(state.Error, r.error);
        EXPECT_EQ(state.Ready, r.failure == MediumFailure::None);
        // Nothing waits beyond the deadline.
        EXPECT_LT(t.elapsed(), 3000 + 2000);
        if (r.failure == MediumFailure::None) {
            EXPECT_NEAR(double(state.LengthMs), 2000, 50);
            EXPECT_NEAR(double(stream.PositionMs()), 1000, 50);
            EXPECT_TRUE(state.HasAudio);
        }
    }
}

TEST(MediaStream, TheRefusalNamesTheFileAndTellsWhyInTheLanguageInUse) {
    QTemporaryDir dir;
    const QString hidden = dir.filePath(QStringLiteral(".x.wav"));
    ASSERT_TRUE(WriteToneWav(hidden, 0.5, 440));
    MediumStream::State state;
    state.Failure = MediumFailure::Unopened;
    state.Error = kHiddenName;
    const struct {
        int language;
        const char* text;
    } rows[] = {
        {0, "Das Medium \"/p/.x.wav\" kann nicht abgespielt werden: Der Name bezeichnet eine versteckte Datei oder "
            "einen versteckten Ordner."},
        {1, "The medium \"/p/.x.wav\" cannot be played: The name is a hidden file or folder."},
        {2, "Le média \"/p/.x.wav\" ne peut pas être lu : Le nom désigne un fichier ou un dossier caché."},
    };
    for (const auto& r : rows) {
        LanguageScope language(r.language);
        EXPECT_EQ(MediumFailureText(QStringLiteral("/p/.x.wav"), state), QString::fromUtf8(r.text));
    }
    // What the stream itself reports for such a name.
    MediumStream stream(MediumSettings(hidden, dir.path()), [] {});
    LanguageScope german(0);
    EXPECT_EQ(MediumFailureText(hidden, Settled(stream)),
              QStringLiteral("Das Medium \"%1\" kann nicht abgespielt werden: Der Name bezeichnet eine versteckte "
                             "Datei oder einen versteckten Ordner.")
                  .arg(hidden));
}

TEST(MediaStream, AVideoShowsThePictureAtItsMiddleAndPlaysOnInItsTime) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("clip.avi"));
    // A second of ten pictures: five red, then five blue.
    std::vector<QColor> colours(5, QColor(Qt::red));
    colours.resize(10, QColor(Qt::blue));
    ASSERT_TRUE(WriteColourVideo(file, colours, QSize(64, 48), 10));
    int changes = 0;
    MediumStream stream(MediumSettings(file, dir.path()), [&changes] { ++changes; });
    const MediumStream::State state = Settled(stream);
    ASSERT_TRUE(state.Ready) << int(state.Failure);
    EXPECT_TRUE(state.HasVideo);
    EXPECT_EQ(state.VideoSize, QSize(64, 48));
    EXPECT_NEAR(double(state.LengthMs), 1000, 150);
    EXPECT_GT(changes, 0);
    const auto colourNow = [&stream] {
        const QImage picture = stream.Picture();
        return picture.isNull() ? QColor() : picture.pixelColor(16, 12);
    };
    // Made at the display's size, standing at the middle: the first blue picture.
    EXPECT_EQ(stream.Picture().size(), QSize(32, 24));
    EXPECT_LT(colourNow().red(), 40);
    EXPECT_GT(colourNow().blue(), 200);
    // A move shows the picture there.
    stream.Seek(0.1);
    EXPECT_TRUE(WaitFor([&] { return colourNow().red() > 200; }, 10000)) << colourNow().name().toStdString();
    // Played from there, the blue pictures come in their time, and it ends standing at its end.
    stream.Play();
    EXPECT_TRUE(WaitFor([&] { return colourNow().blue() > 200; }, 10000));
    EXPECT_TRUE(WaitFor([&] { return !stream.Snapshot().Playing && stream.PositionMs() > 900; }, 10000))
        << stream.PositionMs();
}

// A video's frames are bounded before the first is decoded: a video of more pixels than a
// video may have is refused, and one whose frames find no room beside the pictures already held
// is not played until there is room again.
TEST(MediaStream, AVideoIsRefusedBeyondItsSizeOrThePicturesBudget) {
    const DeadlineScope deadline(3000);
    QTemporaryDir dir;
    const QString large = dir.filePath(QStringLiteral("large.avi"));
    const QString small = dir.filePath(QStringLiteral("small.avi"));
    // One pixel row and column beyond the largest a video may have, each way.
    ASSERT_TRUE(WriteColourVideo(large, {QColor(Qt::red)}, QSize(3856, 2176), 1));
    ASSERT_TRUE(WriteColourVideo(small, {QColor(Qt::red)}, QSize(64, 48), 1));
    const qint64 savedBudget = SetPictureBudget(qint64(64) << 20);
    struct Row {
        const char* what;
        const QString& file;
        qint64 heldBeside;  // bytes of the budget other pictures hold meanwhile
        MediumFailure failure;
    };
    const qint64 budget = PictureBudget();
    const Row rows[] = {
        {"a video within its size and the budget", small, 0, MediumFailure::None},
        {"a video of more pixels than a video may have", large, 0, MediumFailure::VideoTooLarge},
        {"a small video beside pictures that fill the budget", small, budget - 1024, MediumFailure::OverBudget},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The stream of the row before gives its frames back from its own thread.
        ASSERT_TRUE(WaitFor([] { return PictureBytesInUse() == 0; }, 10000)) << PictureBytesInUse();
        PictureReservation held;
        if (r.heldBeside) {
            ASSERT_TRUE(held.Take(r.heldBeside));
        }
        MediumStream stream(MediumSettings(r.file, dir.path()), [] {});
        const MediumStream::State state = Settled(stream);
        EXPECT_EQ(state.Failure, r.failure);
        EXPECT_EQ(state.Ready, r.failure == MediumFailure::None);
        if (r.failure == MediumFailure::VideoTooLarge) {
            EXPECT_EQ(state.VideoSize, QSize(3856, 2176));
            // Refused before anything of it is held.
            EXPECT_EQ(PictureBytesInUse(), 0);
        }
        if (r.failure == MediumFailure::None) {
            EXPECT_GT(PictureBytesInUse(), 0);
        }
    }
    // The streams gave their frames back and their threads ended.
    EXPECT_TRUE(WaitFor([] { return PictureBytesInUse() == 0 && MediumStream::RunningThreads() == 0; }, 10000))
        << PictureBytesInUse();
    SetPictureBudget(savedBudget);
}

TEST(MediaStream, ASoundPlaysFromWhereItStandsStopsThereAndEndsAtItsEnd) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("tone.wav"));
    ASSERT_TRUE(WriteToneWav(file, 1.0, 440));
    MediumStream::Settings settings = MediumSettings(file, dir.path());
    settings.StartAt = 0;
    MediumStream stream(settings, [] {});
    ASSERT_TRUE(Settled(stream).Ready);
    EXPECT_EQ(stream.PositionMs(), 0);
    // A move is there at once.
    stream.Seek(0.25);
    EXPECT_NEAR(double(stream.PositionMs()), 250, 5);
    stream.Play();
    ASSERT_TRUE(WaitFor([&] { return stream.PositionMs() > 400; }, 10000));
    stream.Stop();
    ASSERT_TRUE(WaitFor([&] { return !stream.Snapshot().Playing; }, 10000));
    const int64_t stood = stream.PositionMs();
    QThread::msleep(100);
    EXPECT_EQ(stream.PositionMs(), stood);
    stream.Play();
    EXPECT_TRUE(WaitFor([&] { return !stream.Snapshot().Playing && stream.PositionMs() == 1000; }, 10000))
        << stream.PositionMs();
}

TEST(MediaStream, AskedBeforeItIsReadyAMoveAndAPlayAreDoneOnceItIs) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("tone.wav"));
    ASSERT_TRUE(WriteToneWav(file, 1.0, 440));
    MediumStream stream(MediumSettings(file, dir.path()), [] {});
    stream.Seek(0.75);
    stream.Play();
    EXPECT_TRUE(WaitFor([&] { return !stream.Snapshot().Playing && stream.PositionMs() == 1000; }, 10000));
    EXPECT_TRUE(stream.Snapshot().Ready);
}

TEST(MediaStream, LettingAStreamGoNeverWaitsAndItsThreadEnds) {
    const DeadlineScope deadline(60000);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("zeros.wav"));
    ASSERT_TRUE(WriteZeroWave(file, qint64(64) << 30));
    // The streams of the cases before were let go too: their threads end on their own time, and
    // one that ended while this one began would hide it from the count.
    ASSERT_TRUE(WaitFor([] { return MediumStream::RunningThreads() == 0; }, 30000));
    const int before = 0;
    {
        auto stream = std::make_unique<MediumStream>(MediumSettings(file, dir.path()), [] {});
        ASSERT_TRUE(WaitFor([&] { return MediumStream::RunningThreads() > before; }, 10000));
        // The library is busy with the zeros now.
        QThread::msleep(200);
        EXPECT_FALSE(stream->Snapshot().Ready);
        QElapsedTimer t;
        t.start();
        stream.reset();
        // Waiting for the library would take seconds for the zeros alone.
        EXPECT_LT(t.elapsed(), 1000);
    }
    EXPECT_TRUE(WaitFor([&] { return MediumStream::RunningThreads() == before; }, 5000));
}
