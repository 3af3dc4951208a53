// The media stream against what a project may name as its medium: a sound and a video of one
// file play (the video's picture at the middle, then on in its time); the gate's refusals, a
// playlist, a manifest or a list of any kind, a damaged file and one never ready in time are
// not played and say why; letting a stream go never waits for its thread.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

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
#include "support/OpenDescriptors.h"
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

namespace {

// The colour of the picture shown now at its middle (invalid without a picture).
QColor ColourShown(const MediumStream& stream) {
    const QImage picture = stream.Picture();
    return picture.isNull() ? QColor() : picture.pixelColor(picture.width() / 2, picture.height() / 2);
}

bool Reddish(const QColor& c) {
    return c.isValid() && c.red() > 180 && c.green() < 90 && c.blue() < 90;
}

bool Bluish(const QColor& c) {
    return c.isValid() && c.blue() > 180 && c.red() < 90 && c.green() < 90;
}

}  // namespace

// Decoders make scratch pictures larger than the frames they give: a video of any codec the
// library decodes shows its frame however small it is, and one of the largest size shows too.
TEST(MediaStream, VideosOfEveryCodecAndSizeUpToTheLargestShowTheirPicture) {
    QTemporaryDir dir;
    const struct {
        const char* what;
        const char* format;
        AVCodecID codec;
        QSize size;
    } rows[] = {
        {"MPEG-4 part 2, 160 x 120", "mp4", AV_CODEC_ID_MPEG4, {160, 120}},
        {"MPEG-4 part 2, 320 x 240", "mp4", AV_CODEC_ID_MPEG4, {320, 240}},
        {"MPEG-1, 352 x 288", "mpeg", AV_CODEC_ID_MPEG1VIDEO, {352, 288}},
        {"H.263, 176 x 144", "3gp", AV_CODEC_ID_H263, {176, 144}},
        {"Motion JPEG, 160 x 120", "avi", AV_CODEC_ID_MJPEG, {160, 120}},
        {"Motion JPEG of the largest size, 3840 x 2160", "avi", AV_CODEC_ID_MJPEG, {3840, 2160}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        const QString file = dir.filePath(QStringLiteral("clip.") + QString::fromLatin1(r.format));
        TestVideo video;
        video.Format = r.format;
        video.Codec = r.codec;
        video.Size = r.size;
        video.Colours = std::vector<QColor>(5, QColor(Qt::red));
        video.Fps = 25;
        ASSERT_TRUE(WriteTestVideo(file, video));
        MediumStream stream(MediumSettings(file, dir.path()), [] {});
        const MediumStream::State state = Settled(stream);
        EXPECT_EQ(state.Failure, MediumFailure::None);
        EXPECT_EQ(state.VideoSize, r.size);
        EXPECT_TRUE(WaitFor([&] { return Reddish(ColourShown(stream)); }, 10000))
            << ColourShown(stream).name().toStdString();
    }
    // One pixel column more than the largest is refused before anything of it is decoded.
    const QString large = dir.filePath(QStringLiteral("large.avi"));
    ASSERT_TRUE(WriteColourVideo(large, {QColor(Qt::red)}, QSize(3841, 2160), 1));
    MediumStream stream(MediumSettings(large, dir.path()), [] {});
    const MediumStream::State state = Settled(stream);
    EXPECT_EQ(state.Failure, MediumFailure::VideoTooLarge);
    EXPECT_EQ(state.VideoSize, QSize(3841, 2160));
}

TEST(MediaStream, AMoveBeforeTheStartOrBeyondTheEndLandsOnTheFirstOrTheLastPicture) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("clip.avi"));
    // Red first, blue last, green between.
    std::vector<QColor> colours(10, QColor(Qt::green));
    colours.front() = QColor(Qt::red);
    colours.back() = QColor(Qt::blue);
    ASSERT_TRUE(WriteColourVideo(file, colours, QSize(64, 48), 10));
    MediumStream stream(MediumSettings(file, dir.path()), [] {});
    const MediumStream::State state = Settled(stream);
    ASSERT_TRUE(state.Ready);
    stream.Seek(-0.5);
    EXPECT_EQ(stream.PositionMs(), 0);
    EXPECT_TRUE(WaitFor([&] { return Reddish(ColourShown(stream)); }, 10000))
        << ColourShown(stream).name().toStdString();
    stream.Seek(1.5);
    EXPECT_EQ(stream.PositionMs(), state.LengthMs);
    EXPECT_TRUE(WaitFor([&] { return Bluish(ColourShown(stream)); }, 10000))
        << ColourShown(stream).name().toStdString();
    // Made at another size from now on, the medium staying open.
    stream.SetDisplay(QSize(40, 30));
    EXPECT_TRUE(WaitFor([&] { return stream.Picture().size() == QSize(40, 30); }, 10000));
    EXPECT_TRUE(Bluish(ColourShown(stream)));
}

// The sound waits for the device in a ring of a second; a stream that stands hands out none.
TEST(MediaStream, SoundIsHandedOutOnlyWhilePlayingAndWaitsWithinItsRing) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("tone.wav"));
    ASSERT_TRUE(WriteToneWav(file, 8.0, 440));
    MediumStream::Settings settings = MediumSettings(file, dir.path());
    settings.StartAt = 0;
    settings.Audio.SampleRate = 44100;
    settings.Audio.Channels = 2;
    const int64_t ring = 44100 * settings.Audio.BytesPerFrame();
    MediumStream stream(settings, [] {});
    ASSERT_TRUE(Settled(stream).Ready);
    std::vector<char> sound(size_t(ring) * 2);
    EXPECT_EQ(stream.ReadAudio(sound.data(), 4096), 0) << "a stream that stands hands out sound";
    stream.Play();
    // Nobody takes the sound: the ring fills until too little room is left for more.
    ASSERT_TRUE(WaitFor([&] { return stream.SoundHeld() > ring * 3 / 4; }, 10000)) << stream.SoundHeld();
    int64_t most = 0;
    // Then the device takes a little at a time, each time making a little more room, and the
    // stream puts its next piece in once there is room for one.
    for (int i = 0; i < 60 && stream.Snapshot().Playing; ++i) {
        const int64_t held = stream.SoundHeld();
        EXPECT_EQ(stream.ReadAudio(sound.data(), 1200), 1200);
        WaitFor([&] { return stream.SoundHeld() != held - 1200; }, 50);
        most = std::max(most, stream.SoundHeld());
    }
    EXPECT_LE(most, ring);
    EXPECT_GT(most, ring / 2);
    stream.Stop();
    ASSERT_TRUE(WaitFor([&] { return !stream.Snapshot().Playing; }, 10000));
    EXPECT_EQ(stream.ReadAudio(sound.data(), 4096), 0) << "a stopped stream hands out sound";
}

// The sample tables of an MP4 file are counted before the library builds its index of them: a
// file of a few kilobytes claiming 80,000,000 samples, or one claiming more than a long medium
// has, is refused at once, for the media player as for the sound module.
TEST(MediaStream, AnMp4WhoseTablesClaimMoreThanItCanHoldIsRefusedBeforeTheLibraryOpensIt) {
    QTemporaryDir dir;
    const TestVideo video = SmallMp4(10, true);
    const QString valid = dir.filePath(QStringLiteral("valid.mp4"));
    const QString bomb = dir.filePath(QStringLiteral("bomb.mp4"));
    const QString large = dir.filePath(QStringLiteral("large.mp4"));
    ASSERT_TRUE(WriteTestVideo(valid, video));
    ASSERT_TRUE(WriteTestVideo(bomb, video) && MakeMp4IndexBomb(bomb, 80'000'000));
    // Five million samples in a file of a gigabyte (sparse): it holds them, a medium has fewer.
    ASSERT_TRUE(WriteTestVideo(large, video) && MakeMp4IndexBomb(large, 5'000'000));
    {
        QFile f(large);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.seek(f.size()));
        const qint64 pad = qint64(1) << 30;
        f.write(QByteArray("\x40\x00\x00\x00free", 8));
        ASSERT_TRUE(f.resize(f.size() - 8 + pad));
    }
    // Plain sound samples (4,410,000 of them) in a QuickTime file: indexed a chunk at a time.
    const QString plain = dir.filePath(QStringLiteral("plain.mov"));
    TestVideo sound;
    sound.Format = "mov";
    sound.Codec = AV_CODEC_ID_NONE;
    sound.Colours = std::vector<QColor>(100, QColor(Qt::red));
    sound.Fps = 1;
    sound.Sound = AV_CODEC_ID_PCM_S16LE;
    ASSERT_TRUE(WriteTestVideo(plain, sound));
    const struct {
        const char* what;
        const QString& file;
        bool video;
        MediumFailure failure;
    } rows[] = {
        {"a valid MP4 of a video and a sound", valid, true, MediumFailure::None},
        {"100 s of plain sound samples in a QuickTime file", plain, false, MediumFailure::None},
        {"80,000,000 samples claimed in a few kilobytes", bomb, true, MediumFailure::TablesTooLarge},
        {"the same as the sound module's sound", bomb, false, MediumFailure::TablesTooLarge},
        {"5,000,000 samples in a gigabyte", large, true, MediumFailure::TablesTooLarge},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        MediumStream::Settings settings = MediumSettings(r.file, dir.path());
        settings.Video = r.video;
        MediumStream stream(settings, [] {});
        const MediumStream::State state = Settled(stream);
        EXPECT_EQ(state.Failure, r.failure);
        EXPECT_EQ(state.Ready, r.failure == MediumFailure::None);
    }
    LanguageScope english(1);
    MediumStream::State refused;
    refused.Failure = MediumFailure::TablesTooLarge;
    EXPECT_EQ(MediumFailureText(QStringLiteral("/p/bomb.mp4"), refused),
              QStringLiteral(
                  "The medium \"/p/bomb.mp4\" cannot be played: The tables of the file claim more samples "
                  "than the file can hold or a medium has."));
}

// Streams opened and let go, in every state, give back their descriptors and end their threads.
TEST(MediaStream, StreamsLetGoLeaveNoDescriptorOpenAndTheirThreadsEnd) {
    QTemporaryDir dir;
    const QString tone = dir.filePath(QStringLiteral("tone.wav"));
    const QString clip = dir.filePath(QStringLiteral("clip.avi"));
    ASSERT_TRUE(WriteToneWav(tone, 1.0, 440));
    ASSERT_TRUE(WriteColourVideo(clip, std::vector<QColor>(5, QColor(Qt::red)), QSize(64, 48), 10));
    ASSERT_TRUE(WaitFor([] { return MediumStream::RunningThreads() == 0; }, 20000));
    const int before = OpenDescriptors();
    for (int i = 0; i < 20; ++i) {
        MediumStream stream(MediumSettings(i % 2 ? clip : tone, dir.path()), [] {});
        // Some let go at once, some once ready, some playing.
        if (i % 3 == 0) continue;
        EXPECT_TRUE(Settled(stream).Ready);
        if (i % 3 == 2) stream.Play();
    }
    EXPECT_TRUE(WaitFor([] { return MediumStream::RunningThreads() == 0; }, 20000))
        << MediumStream::RunningThreads();
    EXPECT_EQ(OpenDescriptors(), before);
}

// One element's streams open one after another: one let go leaves the library before the
// next one opens, so that a stream let go again and again never builds beside another.
TEST(MediaStream, AStreamWaitsForTheOneBeforeItInItsLane) {
    const DeadlineScope deadline(60000);
    QTemporaryDir dir;
    const QString zeros = dir.filePath(QStringLiteral("zeros.wav"));
    const QString tone = dir.filePath(QStringLiteral("tone.wav"));
    ASSERT_TRUE(WriteZeroWave(zeros, qint64(64) << 30));
    ASSERT_TRUE(WriteToneWav(tone, 1.0, 440));
    MediumStream::Settings settings = MediumSettings(zeros, dir.path());
    settings.Lane = std::make_shared<MediumLane>();
    auto busy = std::make_unique<MediumStream>(settings, [] {});
    // The library is busy with the zeros; the lane's next stream waits meanwhile.
    ASSERT_TRUE(WaitFor(
        [&] {
            const std::lock_guard lock(settings.Lane->Mutex);
            return settings.Lane->Busy;
        },
        10000));
    settings.File = tone;
    MediumStream next(settings, [] {});
    EXPECT_FALSE(WaitFor([&] { return next.Snapshot().Ready; }, 2000)) << "opened beside the one before it";
    busy.reset();
    EXPECT_TRUE(Settled(next).Ready);
}

// At the end of the program every stream's thread, one busy inside the library too, is asked to
// end and joined before anything it uses is torn down.
TEST(MediaStream, AtTheEndEveryThreadIsAskedToEndAndJoined) {
    const DeadlineScope deadline(60000);
    QTemporaryDir dir;
    const QString zeros = dir.filePath(QStringLiteral("zeros.wav"));
    ASSERT_TRUE(WriteZeroWave(zeros, qint64(64) << 30));
    MediumStream busy(MediumSettings(zeros, dir.path()), [] {});
    MediumStream letGo(MediumSettings(zeros, dir.path()), [] {});
    ASSERT_TRUE(WaitFor([] { return MediumStream::RunningThreads() >= 2; }, 10000));
    MediumStream::EndAllThreads();
    EXPECT_EQ(MediumStream::RunningThreads(), 0);
    EXPECT_FALSE(busy.Snapshot().Ready);
}

// A format of one file may name a second file: an MP4 track's data reference naming a file
// beside it. No other file is opened for it: the library is not asked to follow references,
// and any open of a further file it would make is refused.
TEST(MediaStream, AnMp4TrackNamingAnotherFileOpensNoOtherFile) {
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("clip.mp4"));
    const QString other = dir.filePath(QStringLiteral("other.mp4"));
    const TestVideo video = SmallMp4(5, false);
    ASSERT_TRUE(WriteTestVideo(clip, video) && MakeMp4DataReference(clip, "other.mp4"));
    ASSERT_TRUE(WriteTestVideo(other, video));
    // The reference is relative: where the process stands, it would find the file.
    const QString saved = QDir::currentPath();
    QDir::setCurrent(dir.path());
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(other).constData(), IN_OPEN), 0);
    {
        MediumStream stream(MediumSettings(clip, dir.path()), [] {});
        const MediumStream::State state = Settled(stream);
        EXPECT_TRUE(state.Ready || state.Failure == MediumFailure::NotPlayable) << int(state.Failure);
    }
    char events[4096];
    EXPECT_LT(::read(watch, events, sizeof events), 0) << "the other file was opened";
    ::close(watch);
    QDir::setCurrent(saved);
}
