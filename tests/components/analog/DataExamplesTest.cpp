// The measurement example of the program folder: built with the program's own writer, checked
// against the shipped file, opened and saved unchanged, and run on the fake clock into a program
// folder of its own.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "AnalogExamples.h"
#include "components/analog/AudioSystem.h"
#include "components/analog/ByteFiles.h"
#include "components/analog/DataRecorders.h"
#include "components/analog/Generators.h"
#include "components/analog/Sound.h"
#include "core/services/TimeTexts.h"

namespace {

const char* const kMeasurements = "Messwerte.prj";

// A pulse generator with `high` and `low` seconds whose output lies at `out`, wired to `to`.
void PulsesTo(TPlatine& sheet, QPoint out, QPoint to, Extended high, Extended low) {
    TBTPulse& pulse = WithOutputAt<TBTPulse>(sheet, 0, out);
    Route(sheet, {out, to});
    FanIn(sheet, pulse, {{TBTPulse::kHighTime, high}, {TBTPulse::kLowTime, low}});
}

// A sine generator (0.2 Hz, 5 V) whose sine output lies at `out`, wired to `to`.
void SineTo(TPlatine& sheet, QPoint out, QPoint to) {
    TBTFktGenerator& generator = WithOutputAt<TBTFktGenerator>(sheet, TBTFktGenerator::kSine, out);
    Route(sheet, {out, to});
    FanIn(sheet, generator, {{TBTFktGenerator::kFrequency, 0.2L}, {TBTFktGenerator::kAmplitude, 5}});
}

// Row 1: a recorder writes a sine and a constant, with time and date, at every falling edge of
// a 2 Hz clock into "Data/Messwerte.TXT". Row 2: a byte writer appends a byte of its open (high)
// data inputs at every rising edge of its own 2 Hz clock. Row 3: a sampler records a sine
// every 100 ms. Row 4: a sound module sounds at every falling edge of a 0.1 Hz clock.
void BuildMeasurements(TPlatine& sheet) {
    Label(sheet, 160, 0, "Messwerte: Rekorder, Bytes schreiben, Sampler, Sound");
    TBTMesswertRecorder& recorder = CircuitBuilder::Add<TBTMesswertRecorder>(sheet, QPoint(1600, 300));
    recorder.SetKanaele(2);
    recorder.DateiPraefix = QStringLiteral("Messwerte");
    recorder.RecordDate = true;
    FanIn(sheet, recorder, {{0, std::nullopt}, {1, 2.5L}, {2, std::nullopt}});
    const QPoint sine = SourcePoint(recorder, 0, 3, 0), clock = SourcePoint(recorder, 0, 3, 2);
    SineTo(sheet, sine - QPoint(500, 0), sine);
    // The clock comes from below the generator and turns in left of the constant's column.
    const QPoint pulse(clock.x() - 500, clock.y() + 480);
    TBTPulse& p = WithOutputAt<TBTPulse>(sheet, 0, pulse);
    Route(sheet, {pulse, QPoint(clock.x() - 60, pulse.y()), QPoint(clock.x() - 60, clock.y()), clock});
    FanIn(sheet, p, {{TBTPulse::kHighTime, 0.25L}, {TBTPulse::kLowTime, 0.25L}});

    TBTFileWrite& writer = CircuitBuilder::Add<TBTFileWrite>(sheet, QPoint(1600, 1500));
    FanIn(sheet, writer, {{TBTFileWrite::kClock, std::nullopt}});
    const QPoint writeClock = SourcePoint(writer, TBTFileWrite::kClock, 1, 0);
    PulsesTo(sheet, writeClock - QPoint(500, 0), writeClock, 0.25L, 0.25L);

    TBTSampler& sampler = CircuitBuilder::Add<TBTSampler>(sheet, QPoint(1600, 2200));
    sampler.SetKanaele(1);
    sampler.Intervall = 100;
    sampler.SampleFile = QStringLiteral("Messwerte.smp");
    FanIn(sheet, sampler, {{TBTSampler::kFirstChannel, std::nullopt}});
    const QPoint sampled = SourcePoint(sampler, TBTSampler::kFirstChannel, 1, 0);
    SineTo(sheet, sampled - QPoint(500, 0), sampled);

    TBTSound& sound = CircuitBuilder::Add<TBTSound>(sheet, QPoint(1600, 2900));
    FanIn(sheet, sound, {{0, std::nullopt}});
    const QPoint edge = SourcePoint(sound, 0, 1, 0);
    PulsesTo(sheet, edge - QPoint(500, 0), edge, 5, 5);
}

struct CountingAudio final : AudioSystem {
    int plays = 0;
    CountingAudio() { SetAudioSystem(this); }
    ~CountingAudio() override { SetAudioSystem(nullptr); }
    QStringList InputDeviceNames() override { return {}; }
    std::unique_ptr<WaveInputDevice> OpenInput(int, QString&) override { return nullptr; }
    void PlaySound(const QString&) override { ++plays; }
    void ShowDeviceError(const QString&) override {}
};

}  // namespace

TEST(DataExamples, ShippedFileIsWhatTheGeneratorWritesAndOpensAndSavesUnchanged) {
    const QByteArray bytes = ExampleProjectBytes(BuildMeasurements);
    ExpectShippedExample(kMeasurements, bytes);
    const QByteArray saved =
        ExampleProjectBytes([](TPlatine& sheet) { LoadExample(QString::fromLatin1(kMeasurements), sheet); });
    ASSERT_EQ(saved.size(), bytes.size());
    for (qsizetype i = 0; i < saved.size(); ++i) ASSERT_EQ(saved[i], bytes[i]) << "offset " << i;
}

TEST(DataExamples, RunsOnTheFakeClock) {
    QTemporaryDir folder;
    const QString savedFolder = AppFolder;
    AppFolder = WithTrailingSeparator(folder.path());
    SystemFormats formats = SystemFormats::FromLocale(QLocale(QLocale::German, QLocale::Germany));
    formats.longTimeFormat = QStringLiteral("HH:mm:ss");
    formats.shortDateFormat = QStringLiteral("dd.MM.yyyy");
    SetSystemFormats(formats);
    CountingAudio audio;
    FakeClock clock;
    SetCurrentClock(&clock);
    {
        TPlatine sheet;
        LoadExample(QString::fromLatin1(kMeasurements), sheet);
        sheet.PrepareSimulation();
        for (int ms = 1; ms <= 11000; ++ms) {
            clock.AdvanceMs(1);
            sheet.SimStep();
        }
        sheet.StopComponents();
        QFile text(folder.filePath(QStringLiteral("Data/Messwerte.TXT")));
        ASSERT_TRUE(text.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = text.readAll().split('\n');
        // A line per falling clock edge: 22 in 11 s, give or take the first and the last.
        EXPECT_GE(lines.size() - 1, 21);
        EXPECT_LE(lines.size() - 1, 23);
        const QRegularExpression line(QStringLiteral(R"(^[ -]000\d,\d\d; 0002,50;00:00:\d\d;01\.01\.2000\r$)"));
        for (qsizetype i = 0; i + 1 < lines.size(); ++i)
            EXPECT_TRUE(line.match(QString::fromLatin1(lines[i])).hasMatch()) << lines[i].toStdString();
        EXPECT_TRUE(lines.last().isEmpty());
        QFile bytes(folder.filePath(QStringLiteral("Data/BYTES.TXT")));
        ASSERT_TRUE(bytes.open(QIODevice::ReadOnly));
        const QByteArray written = bytes.readAll();
        EXPECT_GE(written.size(), 21);
        EXPECT_EQ(written, QByteArray(written.size(), '\xff'));
        QFile samples(All<TBTSampler>(sheet).front()->TemporaryFileName());
        ASSERT_TRUE(samples.open(QIODevice::ReadOnly));
        EXPECT_NEAR(samples.size() / 4, 110, 1);
        EXPECT_EQ(audio.plays, 1);
    }
    SetCurrentClock(nullptr);
    SetSystemFormats(SystemFormats::FromLocale(QLocale::system()));
    AppFolder = savedFolder;
}
