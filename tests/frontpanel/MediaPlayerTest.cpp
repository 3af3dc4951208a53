// The media player: with a fake player, the component's falling edges, the position in percent
// (limited, only on change, the first step after a start, the rewind), the "= RST" hotkey
// through the event the start binds, when the element opens its file again, the record and the
// page; with the real player a generated tone that opens at its middle, or a skip saying why.
#include <gtest/gtest.h>

#include <QAudioDevice>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMediaDevices>
#include <QTemporaryDir>
#include <QThread>
#include <cmath>
#include <limits>

#include "core/services/Globals.h"
#include "core/services/Language.h"
#include "core/stream/ValueStream.h"
#include "core/widgets/PlainText.h"
#include "frontpanel/ElementRegistry.h"
#include "frontpanel/Hotkey.h"
#include "frontpanel/MediaPlayer.h"
#include "frontpanel/PageFixture.h"
#include "frontpanel/RecordBytes.h"
#include "support/ComponentBench.h"
#include "support/MediaFiles.h"
#include "support/ToneWav.h"

namespace {

using namespace recordbytes;

// Writes down what it is asked; the medium is 1000 ms long once opened.
class FakeMedia final : public MediaBackend {
public:
    explicit FakeMedia(QStringList& log) : log_(log) {}
    void Open(const QString& file) override {
        log_ << QStringLiteral("open ") + file.section(QLatin1Char('/'), -1);
        open_ = true;
        position_ = 500;
    }
    void SetDisplay(QWidget*, const QRect& rect) override { display_ = rect; }
    void Play() override { log_ << QStringLiteral("play"); }
    void Stop() override { log_ << QStringLiteral("stop"); }
    void Seek(double fraction) override {
        log_ << QStringLiteral("seek %1").arg(fraction * 100);
        position_ = int64_t(std::nearbyint(fraction * 1000));
    }
    int64_t Length() const override { return open_ ? 1000 : 0; }
    int64_t Position() const override { return open_ ? position_ : 0; }
    QString Problem() const override { return {}; }

    QRect display_;

private:
    QStringList& log_;
    bool open_ = false;
    int64_t position_ = 0;
};

class MediaPlayerTest : public PageFixture {
protected:
    void SetUp() override {
        PageFixture::SetUp();
        SetMediaBackendFactory([this] { return std::make_unique<FakeMedia>(log); });
    }
    void TearDown() override {
        SetMediaBackendFactory({});
        PageFixture::TearDown();
    }
    // Whatever was asked since the last call.
    QStringList Take() {
        QStringList taken = log;
        log.clear();
        return taken;
    }
    QStringList log;
};

}  // namespace

TEST_F(MediaPlayerTest, ComponentPlaysStopsAndRewindsOnFallingEdgesAndMovesOnlyWhenPosChanges) {
    ComponentBench bench(QStringLiteral("TBTMediaPlayer"));
    TIOBauteil& c = bench.C();
    QStringList inputs;
    for (const TBauteilPin& p : c.Inputs) inputs << p.Name();
    EXPECT_EQ(inputs, QStringList({"|RUN", "|STP", "|RST", "POS"}));
    EXPECT_EQ(c.Outputs.at(0).Name(), QStringLiteral("POS"));
    EXPECT_EQ(c.DesignatorPrefix.str(), QStringLiteral("MPL"));
    std::unique_ptr<TFP_Element> e(ElementClasses().Create(c.FrontClassName.str(), nullptr));
    auto* player = qobject_cast<TMediPlayer*>(e.get());
    ASSERT_NE(player, nullptr);
    c.SetFrontElement(player);
    player->FileName = QStringLiteral("ton.wav");
    player->OpenMedia();
    Take();

    using B = ComponentBench;
    const Extended nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        int run, stop, rewind;
        Extended pos;
        const char* asked;  // what the step asks of the player, " | " between requests
        Extended out;       // "POS" after the step
    } steps[] = {
        // "|RUN" held low at the start plays in the first step; "POS" 50 moves there.
        {B::L, B::H, B::H, 50, "play | seek 50", 50},
        {B::L, B::H, B::H, 50, "", 50},
        {B::H, B::H, B::H, 150, "seek 100", 50},
        {B::H, B::H, B::H, 150, "", 100},
        {B::H, B::H, B::H, -5, "seek 0", 100},
        {B::H, B::H, B::H, nan, "", 0},
        {B::H, B::L, B::H, 20, "stop | seek 20", 0},
        {B::L, B::L, B::H, 20, "play", 20},
        // A falling "|RST" stops and moves to "POS" in the same step, once.
        {B::L, B::L, B::L, 30, "stop | seek 30", 30},
        {B::L, B::L, B::L, 30, "", 30},
        {B::Open, B::Open, B::Open, 30, "", 30},
    };
    bench.Start();
    int n = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(testing::Message() << "step " << ++n);
        bench.Level(0, s.run);
        bench.Level(1, s.stop);
        bench.Level(2, s.rewind);
        bench.Set(3, s.pos);
        bench.Step();
        EXPECT_EQ(Take().join(QStringLiteral(" | ")), QString::fromLatin1(s.asked));
        EXPECT_EQ(bench.Out(0), s.out);
    }

    // A new start sets "POS" again although it did not change; inputs high at the end of the
    // run do not fall when they stay high.
    bench.Start();
    bench.Step();
    EXPECT_EQ(Take().join(QStringLiteral(" | ")), QStringLiteral("seek 30"));
    // Inputs low at the end of the run and at the next start fall in its first step.
    for (int i = 0; i < 3; ++i) bench.Level(i, B::L);
    bench.Step();
    EXPECT_EQ(Take().join(QStringLiteral(" | ")), QStringLiteral("play | stop | stop | seek 30"));
    bench.Start();
    bench.Step();
    EXPECT_EQ(Take().join(QStringLiteral(" | ")), QStringLiteral("play | stop | stop | seek 30"));

    // "= RST" goes through the event the start bound: stop, then "POS" without limit.
    player->HotkeyList[0]->KeyCode = 'R';
    player->HotkeyList[0]->ActionIndex = TMediPlayer::actReset;
    player->HotkeyList[1]->KeyCode = 'P';
    player->HotkeyList[1]->ActionIndex = TMediPlayer::actRun;
    bench.Set(3, 120);
    player->PanelKeyDown('R', 0);
    player->PanelKeyDown('P', 0);
    EXPECT_EQ(Take().join(QStringLiteral(" | ")), QStringLiteral("stop | seek 120 | play"));
    bench.Step();
    EXPECT_EQ(Take().join(QStringLiteral(" | ")), QStringLiteral("seek 100")) << "120 was used, 100 is new";
}

// The file is opened again after reading the record, after the page and at the stop; a resize
// (a drag in the designer resizes at every step) keeps the medium open and only makes its
// pictures at the new size.
TEST_F(MediaPlayerTest, ElementOpensItsFileAgainAfterReadingTheDialogAndStopButNotAfterAResize) {
    QTemporaryDir dir;
    const QString saved = ProjectFolder;
    ProjectFolder = dir.path() + QLatin1Char('/');
    ASSERT_TRUE(WriteToneWav(dir.filePath(QStringLiteral("ton.wav")), 0.5, 440));

    TMediPlayer a;
    EXPECT_EQ(a.Hint, QStringLiteral("Media"));
    EXPECT_EQ(a.HotkeyList.size(), 10u);
    a.FileName = QStringLiteral("C:\\Daten\\TON.WAV");
    EXPECT_EQ(a.MediaFile(), dir.filePath(QStringLiteral("ton.wav"))) << "found by its file part";
    ValueWriter base(StreamKind::File);
    a.TFP_Element::SaveToStream(base);
    ValueWriter w(StreamKind::File);
    a.SaveToStream(w);
    ASSERT_EQ(w.Data(), base.Data() + Bytes({0x06, 16}) + QByteArray("C:\\Daten\\TON.WAV"));
    Take();

    TMediPlayer b;
    ValueReader r(w.Data() + char(kSentinel), StreamKind::File, kFormatVersion);
    b.LoadFromStream(r, kFormatVersion);
    EXPECT_EQ(r.ReadRawUInt8(), kSentinel);
    EXPECT_EQ(b.FileName, a.FileName) << "kept as stored";
    EXPECT_EQ(Take(), QStringList({"open ton.wav"}));
    EXPECT_EQ(b.PositionPercent(), 50);
    b.show();
    Take();
    for (int w = 150; w <= 200; w += 10) b.resize(w, 150);
    EXPECT_EQ(Take(), QStringList());
    EXPECT_EQ(static_cast<FakeMedia&>(b.Backend()).display_, QRect(0, 0, 200, 150));
    b.SimStop();
    EXPECT_EQ(Take(), QStringList({"open ton.wav"}));

    // The page, whatever its result, opens the file again.
    host.Script = [](PropertyPage& page, ScriptedHost&) {
        EXPECT_NE(page.Find(QStringLiteral("Datei [*.*]")), nullptr);
        page.Get<TFileProp>(QStringLiteral("Datei [*.*]")).SetFileName(QStringLiteral("neu.wav"));
        return mrCancel;
    };
    b.ShowProperties();
    EXPECT_EQ(b.FileName, a.FileName);
    EXPECT_EQ(Take(), QStringList({"open ton.wav"}));
    ProjectFolder = saved;
}

namespace {

// The real player on a generated tone of 2 s in `dir`, played at once where `play`, once its
// length is known (`t` started at the open); null, with `skipped` saying why, on machines without
// a media backend (or whose backend cannot decode WAV).
std::unique_ptr<MediaBackend> OpenedTone(const QTemporaryDir& dir, bool play, QElapsedTimer& t,
                                         std::string& skipped) {
    const QString file = dir.filePath(QStringLiteral("ton.wav"));
    if (!WriteToneWav(file, 2.0, 440)) {
        ADD_FAILURE() << "the tone was not written";
        skipped = "no tone";
        return nullptr;
    }
    std::unique_ptr<MediaBackend> media = CreateStreamMediaBackend();
    media->Open(file);
    if (play) media->Play();
    t.start();
    while (media->Length() <= 0 && t.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
    if (media->Length() > 0) return media;
    skipped =
        "no media backend plays WAV here: " +
        (media->Problem().isEmpty() ? std::string("nothing loaded in 30 s") : media->Problem().toStdString());
    return nullptr;
}

}  // namespace

// The real player on a generated tone. Machines without a media backend (or whose backend
// cannot decode WAV) skip, saying why.
TEST(MediaPlayerSmoke, GeneratedToneOpensAtItsMiddle) {
    QTemporaryDir dir;
    QElapsedTimer t;
    std::string skipped;
    std::unique_ptr<MediaBackend> media = OpenedTone(dir, false, t, skipped);
    if (!media) GTEST_SKIP() << skipped;
    EXPECT_GT(media->Length(), 1500);
    // Moving is asynchronous in some backends.
    while (std::abs(media->Position() - media->Length() / 2) > media->Length() / 10 && t.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_NEAR(double(media->Position()), double(media->Length()) / 2, double(media->Length()) / 10);
}

// A medium that plays on a machine without an audio device plays silently, its element told
// why, and the program lives on: the framework's audio thread must not be given an output
// that never opened.
TEST(MediaPlayerSmoke, ToneThatPlaysWithoutAnAudioDeviceKeepsTheProgramAlive) {
    LanguageScope german(0);
    QTemporaryDir dir;
    QElapsedTimer t;
    std::string skipped;
    std::unique_ptr<MediaBackend> media = OpenedTone(dir, true, t, skipped);
    if (!media) GTEST_SKIP() << skipped;
    // The tone plays on from its middle.
    const int64_t start = media->Position();
    while (media->Position() <= start && t.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
    EXPECT_GT(media->Position(), start);
    if (QMediaDevices::audioOutputs().isEmpty()) {
        EXPECT_EQ(media->Problem(), QStringLiteral("Kein Audiogerät: der Ton ist aus."));
    }
}

// Without a sound device a video with a sound track plays silently and shows its pictures; the
// element says that the sound is off.
TEST(MediaPlayerSmoke, AVideoWithSoundShowsItsPicturesWithoutAnAudioDevice) {
    if (!QMediaDevices::audioOutputs().isEmpty()) GTEST_SKIP() << "this machine has a sound device";
    LanguageScope german(0);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(WriteTestVideo(file, SmallMp4(10, true)));
    std::unique_ptr<MediaBackend> media = CreateStreamMediaBackend();
    media->SetDisplay(nullptr, QRect(0, 0, 32, 24));
    media->Open(file);
    QElapsedTimer t;
    t.start();
    while ((media->Picture().isNull() || media->Problem().isEmpty()) && t.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_FALSE(media->Picture().isNull());
    EXPECT_EQ(media->Problem(), QStringLiteral("Kein Audiogerät: der Ton ist aus."));
}

// What keeps the medium from playing is the element's tool tip, whole and as plain text: the
// element may be too small to show it.
TEST(MediaPlayerSmoke, TheWholeRefusalIsTheElementsToolTip) {
    LanguageScope german(0);
    QTemporaryDir dir;
    const QString saved = ProjectFolder;
    ProjectFolder = dir.path();
    const QString hidden = dir.filePath(QStringLiteral(".<b>x.wav"));
    ASSERT_TRUE(WriteToneWav(hidden, 0.5, 440));
    TMediPlayer player;
    player.FileName = hidden;
    player.OpenMedia();
    QElapsedTimer t;
    t.start();
    while (player.toolTip().isEmpty() && t.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(player.toolTip(), PlainToolTip(player.Backend().Problem()));
    EXPECT_TRUE(player.Backend().Problem().endsWith(
        QStringLiteral("Der Name bezeichnet eine versteckte Datei oder einen versteckten Ordner.")));
    ProjectFolder = saved;
}

// A missing file and a damaged one leave a problem to show, naming the file, never a crash or
// a wait.
TEST(MediaPlayerSmoke, MissingAndDamagedFilesLeaveAProblem) {
    LanguageScope german(0);
    QTemporaryDir dir;
    std::unique_ptr<MediaBackend> media = CreateStreamMediaBackend();
    const auto problemWithin = [&media](int ms) {
        QElapsedTimer t;
        t.start();
        while (media->Problem().isEmpty() && t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return media->Problem();
    };
    const QString gone = dir.filePath(QStringLiteral("gone.wav"));
    media->Open(gone);
    EXPECT_EQ(problemWithin(30000),
              QStringLiteral("Das Medium \"%1\" kann nicht abgespielt werden: Die Datei oder ihr Ordner existiert "
                             "nicht.")
                  .arg(gone));
    const QString damaged = dir.filePath(QStringLiteral("damaged.wav"));
    QFile f(damaged);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("RIFF\x10\0\0\0WAVEjunkjunkjunk", 24));
    f.close();
    media->Open(damaged);
    media->Play();
    media->Seek(0.25);
    EXPECT_EQ(problemWithin(30000),
              QStringLiteral("Das Medium \"%1\" kann nicht abgespielt werden: Die Datei ist kein Medium aus einer "
                             "einzigen Datei, das sich abspielen lässt.")
                  .arg(damaged));
    EXPECT_EQ(media->Length(), 0);
    EXPECT_EQ(media->Position(), 0);
}
