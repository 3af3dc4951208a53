// The sound and audio-input components on a fake sound system: plays on falling edges, the
// name's fixed 256-byte record, the device list, which device is opened when, samples read
// from the buffers the device filled, and the state without any device.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <limits>

#include "components/analog/AudioSystem.h"
#include "components/analog/Sound.h"
#include "core/stream/ValueStream.h"
#include "support/ComponentBench.h"
#include "support/ToneWav.h"

namespace {

using B = ComponentBench;

struct FakeAudio final : AudioSystem {
    struct Device final : WaveInputDevice {
        FakeAudio& audio;
        explicit Device(FakeAudio& a) : audio(a) { audio.open = this; }
        ~Device() override { audio.open = nullptr; }
        void AddBuffer(WaveBuffer& b) override {
            audio.queue.Add(b);
            ++audio.added;
        }
        QString Start() override {
            audio.started = true;
            return audio.startError;
        }
        void Stop() override { audio.started = false; }
        void Reset() override { audio.queue.GiveBackAll(); }
    };

    QStringList devices;
    QString openError, startError;
    QStringList played, errors;
    QList<int> opened;
    Device* open = nullptr;
    bool started = false;
    int added = 0;
    WaveBufferQueue queue;

    FakeAudio() { SetAudioSystem(this); }
    ~FakeAudio() override { SetAudioSystem(nullptr); }

    QStringList InputDeviceNames() override { return devices; }
    std::unique_ptr<WaveInputDevice> OpenInput(int index, QString& error) override {
        opened << index;
        if (!openError.isEmpty()) {
            error = openError;
            return nullptr;
        }
        return std::make_unique<Device>(*this);
    }
    void PlaySound(const QString& file) override { played << file; }
    void ShowDeviceError(const QString& text) override { errors << text; }

    // The device delivers a quarter of a second of one frame repeated.
    void Fill(int16_t left, int16_t right) { queue.Write(Frames(left, right, 11025).constData(), 44100); }
    static QByteArray Frames(int16_t left, int16_t right, int count) {
        QByteArray bytes;
        for (int i = 0; i < count; ++i)
            for (int16_t v : {left, right}) bytes.append(char(v & 0xff)).append(char(uint16_t(v) >> 8));
        return bytes;
    }
};

}  // namespace

TEST(Sound, PlaysOnEachFallingEdgeTheNameOfTheStart) {
    FakeAudio audio;
    B b(QStringLiteral("TBTSound"));
    auto& s = b.As<TBTSound>();
    s.FileName = QStringLiteral("/snd/ding.wav");
    b.Level(0, B::L);
    b.Start();
    b.Step();
    // Low in the first step is no edge: the previous level starts low.
    EXPECT_TRUE(audio.played.isEmpty());
    for (int level : {B::H, B::L, B::L, B::H, B::L}) {
        b.Level(0, level);
        b.Step();
    }
    EXPECT_EQ(audio.played, QStringList({"/snd/ding.wav", "/snd/ding.wav"}));
    // A file chosen while running plays from the next start on.
    s.FileName = QStringLiteral("/snd/gong.wav");
    b.Level(0, B::H);
    b.Step();
    b.Level(0, B::L);
    b.Step();
    EXPECT_EQ(audio.played.last(), "/snd/ding.wav");
    b.Stop();
    b.Start();
    b.Level(0, B::H);
    b.Step();
    b.Level(0, B::L);
    b.Step();
    EXPECT_EQ(audio.played.last(), "/snd/gong.wav");
    EXPECT_EQ(audio.played.size(), 4);
}

TEST(Sound, NameIsAFixedBlockOf256BytesFoundAmongTheDataFiles) {
    FakeAudio audio;
    QTemporaryDir dir;
    const QString saved = AppFolder;
    AppFolder = WithTrailingSeparator(dir.path());
    QDir(dir.path()).mkdir(QStringLiteral("Data"));
    QFile(dir.filePath(QStringLiteral("Data/ding.wav"))).open(QIODevice::WriteOnly);

    std::unique_ptr<TIOBauteil> c = CreateComponent(QStringLiteral("TBTSound"));
    auto& s = dynamic_cast<TBTSound&>(*c);
    s.FileName = QStringLiteral("C:\\Klang\\ding.wav");
    ValueWriter own(StreamKind::Memory), base(StreamKind::Memory);
    c->SaveToStream(own);
    c->TIOBauteil::SaveToStream(base);
    QByteArray expected(256, '\0');
    expected[0] = 17;
    expected.replace(1, 17, "C:\\Klang\\ding.wav");
    EXPECT_EQ(own.Data().mid(base.Data().size()), expected);
    EXPECT_TRUE(c->GetHint().endsWith(QStringLiteral("\rding.wav")));
    EXPECT_EQ(s.BundledFiles(), QStringList{s.FileName});

    // Bytes after the name do not count; the name is looked for in "Data".
    QByteArray record = own.Data();
    record[record.size() - 1] = 'x';
    ValueReader r(record, StreamKind::Memory, kFormatVersion);
    std::unique_ptr<TIOBauteil> copy = CreateComponent(QStringLiteral("TBTSound"));
    copy->ReadRecord(r);
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(dynamic_cast<TBTSound&>(*copy).FileName, dir.filePath(QStringLiteral("Data/ding.wav")));
    AppFolder = saved;
}

// The sound module's file is played by a stream of its own from its first sample at once, to
// its end; sound that no device takes (as here) passes silently in its time.
TEST(Sound, TheFileIsPlayedFromItsStartToItsEndBesideTheWindow) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("ton.wav"));
    ASSERT_TRUE(WriteToneWav(file, 0.3, 440));
    std::atomic<int> changes{0};
    const std::unique_ptr<MediumStream> sound = StartSoundStream(file, MediumAudioFormat(), [&changes] { ++changes; });
    QElapsedTimer t;
    t.start();
    bool played = false;
    while (t.elapsed() < 20000) {
        const MediumStream::State state = sound->Snapshot();
        played = played || state.Playing;
        if (played && !state.Playing) break;
        QThread::msleep(5);
    }
    EXPECT_TRUE(played);
    EXPECT_FALSE(sound->Snapshot().Playing);
    EXPECT_EQ(sound->PositionMs(), 300);
    EXPECT_GT(changes.load(), 0);
}

// Played from its first sample: once ready, the sound stands at its start (a sound of 10 s
// that stood elsewhere would stand seconds in).
TEST(Sound, ASoundIsPlayedFromItsStart) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("ton.wav"));
    ASSERT_TRUE(WriteToneWav(file, 10.0, 440));
    const std::unique_ptr<MediumStream> sound = StartSoundStream(file, MediumAudioFormat(), [] {});
    QElapsedTimer t;
    t.start();
    while (!sound->Snapshot().Ready && sound->Snapshot().Failure == MediumFailure::None &&
           t.elapsed() < 20000)
        QThread::msleep(1);
    ASSERT_TRUE(sound->Snapshot().Ready);
    EXPECT_LT(sound->PositionMs(), 2500);
}

// The sound service plays one sound at a time: a new sound lets the one playing go, which
// leaves before the new one opens.
TEST(Sound, ANewSoundLetsTheOnePlayingGo) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("lang.wav"));
    ASSERT_TRUE(WriteToneWav(file, 30.0, 440));
    const auto running = [] { return MediumStream::RunningThreads(); };
    QElapsedTimer t;
    t.start();
    while (running() > 0 && t.elapsed() < 20000) QThread::msleep(5);
    ASSERT_EQ(running(), 0);
    for (int i = 0; i < 5; ++i) CurrentAudioSystem().PlaySound(file);
    // Only the last one is left.
    t.restart();
    while (running() > 1 && t.elapsed() < 20000) QThread::msleep(5);
    EXPECT_EQ(running(), 1);
    // An empty name lets it go too (and beeps).
    CurrentAudioSystem().PlaySound(QString());
    t.restart();
    while (running() > 0 && t.elapsed() < 20000) QThread::msleep(5);
    EXPECT_EQ(running(), 0);
}

TEST(AudioInput, DeviceDataFillsTheQueuedBuffersInOrder) {
    WaveBuffer first(16), second(16), late(16);
    for (WaveBuffer* b : {&first, &second, &late}) b->Used = 8;
    WaveBufferQueue queue;
    queue.Add(first);
    queue.Add(second);
    const QByteArray data = FakeAudio::Frames(1, -1, 3) + FakeAudio::Frames(2, -2, 3);
    queue.Write(data.constData(), 12);
    EXPECT_EQ(first.Flags, WaveBuffer::kDone);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(first.Data.data()), 8), data.left(8));
    EXPECT_EQ(second.Flags, WaveBuffer::kInQueue);
    EXPECT_EQ(second.Recorded, 4u);
    queue.Write(data.constData() + 12, 12);
    EXPECT_EQ(second.Flags, WaveBuffer::kDone);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(second.Data.data()), 8), data.mid(8, 8));
    EXPECT_EQ(queue.Size(), 0u) << "the last bytes found no buffer and were dropped";
    queue.Add(late);
    queue.GiveBackAll();
    EXPECT_EQ(late.Flags, WaveBuffer::kDone);
    EXPECT_EQ(late.Recorded, 0u);
}

TEST(AudioInput, DeviceListStartsWithNoDevice) {
    FakeAudio audio;
    audio.devices = QStringList{"Mikrofon", "Line-In"};
    const char* none[] = {"KEIN", "NONE", "AUCUN"};
    for (int language = 0; language < 3; ++language) {
        LanguageScope scope(language);
        TBTAudioTrigger t;
        EXPECT_EQ(t.Input().DeviceNames, QStringList({none[language], "Mikrofon", "Line-In"}));
    }
}

TEST(AudioInput, SamplesOfTheBuffersTheDeviceFilled) {
    FakeAudio audio;
    audio.devices = QStringList{"Mikrofon"};
    B b(QStringLiteral("TBTAudioTrigger"));
    auto& t = b.As<TBTAudioTrigger>();
    t.DeviceChoice = 1;
    b.C().PrepareSim();
    EXPECT_EQ(audio.opened, QList<int>{0});
    EXPECT_TRUE(audio.started);
    EXPECT_EQ(audio.queue.Size(), 4u);
    b.Start();
    audio.Fill(32767, -32768);
    b.Step();
    EXPECT_EQ(b.Out(QStringLiteral("L")), 100.0L);
    EXPECT_NEAR(double(b.Out(QStringLiteral("R"))), -100.003, 0.0005);
    EXPECT_EQ(audio.added, 4) << "queued buffers are not queued again";

    // After a quarter of a second the next buffer the device gave back is read; the one read
    // before goes back into the queue in the following step.
    audio.Fill(-16384, 16384);
    b.Time().AdvanceMs(250);
    b.Step();
    EXPECT_EQ(t.BufferIndex(), 1);
    EXPECT_NEAR(double(b.Out(QStringLiteral("L"))), -50.0, 0.01);
    b.Step();
    EXPECT_EQ(audio.added, 5);
    // No buffer due: the last samples stay.
    b.Time().AdvanceMs(300);
    b.Step();
    EXPECT_EQ(t.BufferIndex(), 1);
    EXPECT_NEAR(double(b.Out(QStringLiteral("L"))), -50.0, 0.01);

    b.Stop();
    EXPECT_EQ(audio.open, nullptr) << "closed at the stop";
    EXPECT_FALSE(audio.started);
    EXPECT_TRUE(audio.errors.isEmpty());
}

TEST(AudioInput, NoDeviceOrAFailingOneLeavesTheOutputsAtZero) {
    struct Case {
        const char* Title;
        int Devices;
        int Choice;
        const char* OpenError;
        const char* StartError;
        int Opened;
        int Errors;
    };
    const Case cases[] = {
        {"choice 0", 1, 0, "", "", 0, 0},
        {"choice 3 with one device", 1, 3, "", "", 0, 0},
        {"no device at all", 0, 1, "", "", 0, 0},
        {"device refuses to open", 1, 1, "busy", "", 1, 1},
        {"device refuses to start", 1, 1, "", "busy", 1, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Title);
        FakeAudio audio;
        for (int i = 0; i < k.Devices; ++i) audio.devices << QStringLiteral("Mic");
        audio.openError = QString::fromLatin1(k.OpenError);
        audio.startError = QString::fromLatin1(k.StartError);
        B b(QStringLiteral("TBTAudioTrigger"));
        b.As<TBTAudioTrigger>().DeviceChoice = k.Choice;
        b.C().PrepareSim();
        b.Start();
        for (int ms = 0; ms < 600; ms += 50) {
            b.Step();
            EXPECT_EQ(b.Out(0), 0.0L);
            EXPECT_EQ(b.Out(1), 0.0L);
            b.Time().AdvanceMs(50);
        }
        EXPECT_EQ(audio.opened.size(), k.Opened);
        EXPECT_EQ(audio.errors, QStringList(k.Errors, QStringLiteral("busy")));
        b.Stop();
    }
}

TEST(AudioInput, AStoredChoiceBelowTheListChoosesNoDevice) {
    for (const int32_t choice : {-5, std::numeric_limits<int32_t>::min()}) {
        SCOPED_TRACE(choice);
        FakeAudio audio;
        audio.devices << QStringLiteral("Mic");
        B b(QStringLiteral("TBTAudioTrigger"));
        auto& t = b.As<TBTAudioTrigger>();
        t.DeviceChoice = choice;
        t.PrepareSim();
        EXPECT_LT(t.Input().DeviceID, 0);
        EXPECT_TRUE(audio.opened.isEmpty());
    }
}

TEST(AudioInput, RecordIsTheChoice) {
    FakeAudio audio;
    std::unique_ptr<TIOBauteil> c = CreateComponent(QStringLiteral("TBTAudioTrigger"));
    dynamic_cast<TBTAudioTrigger&>(*c).DeviceChoice = 3;
    ValueWriter own(StreamKind::Memory), base(StreamKind::Memory);
    c->SaveToStream(own);
    c->TIOBauteil::SaveToStream(base);
    EXPECT_EQ(own.Data().mid(base.Data().size()).toHex(' '), "02 03");
}
