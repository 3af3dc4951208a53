// The measurement recorder, the sampler and the byte file reader and writer in a program folder
// of their own: which files they choose and create, the bytes and lines they write, what they
// read back, and their records against bytes written by hand.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <functional>

#include "components/analog/ByteFiles.h"
#include "components/analog/DataRecorders.h"
#include "core/services/TimeTexts.h"
#include "core/services/props/ScriptedHost.h"
#include "core/stream/ValueStream.h"
#include "platform/FileIO.h"
#include "support/AddressSpace.h"
#include "support/ComponentBench.h"
#include "support/NonRegularFiles.h"
#include "support/ShortWrites.h"

namespace {

using B = ComponentBench;

// AppFolder in a temporary folder with a "Data" folder, for one test.
struct ProgramFolder {
    QTemporaryDir dir;
    QString saved = AppFolder;
    explicit ProgramFolder(bool withData = true) {
        AppFolder = WithTrailingSeparator(dir.path());
        if (withData) QDir(dir.path()).mkdir(QStringLiteral("Data"));
    }
    ~ProgramFolder() { AppFolder = saved; }
    QString Data(const QString& file) const { return dir.filePath(QStringLiteral("Data/") + file); }
};

QByteArray Bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void Put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The component's own part of its record.
QByteArray OwnRecord(const TIOBauteil& c) {
    ValueWriter own(StreamKind::Memory), base(StreamKind::Memory);
    c.SaveToStream(own);
    c.TIOBauteil::SaveToStream(base);
    return own.Data().mid(base.Data().size());
}

// Lets the event loop run until `done` holds, for at most a generous cap; whether it held.
bool WaitUntil(const std::function<bool()>& done) {
    const auto cap = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > cap) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// A falling edge on `input`: high in one step, low in the next.
void Pulse(B& b, int input) {
    b.Level(input, B::H);
    b.Step();
    b.Level(input, B::L);
    b.Step();
}

}  // namespace

// ---------------------------------------------------------------- recorder

TEST(MeasurementRecorder, NumberedFilesLinesAndReset) {
    ProgramFolder folder;
    LanguageScope english(1);
    Put(folder.Data(QStringLiteral("File1.TXT")), "one");
    Put(folder.Data(QStringLiteral("File2.TXT")), "two");
    B b(QStringLiteral("TBTMesswertRecorder"));
    auto& rec = b.As<TBTMesswertRecorder>();
    rec.Overwrite = false;
    rec.RecordTime = false;
    const int add = b.InputIndex(QStringLiteral("|Add")), reset = b.InputIndex(QStringLiteral("/RST"));
    b.Set(0, 12.5L);
    b.Start();
    EXPECT_EQ(rec.CurrentFile, folder.Data(QStringLiteral("File3.TXT")));
    EXPECT_EQ(Bytes(rec.CurrentFile), QByteArray());
    Pulse(b, add);
    b.Set(0, -3);
    Pulse(b, add);
    EXPECT_EQ(Bytes(folder.Data(QStringLiteral("File3.TXT"))), " 0012,50\r\n-0003,00\r\n");

    // While "/RST" is low nothing is written; its falling edge moves on to the next file.
    b.Level(reset, B::L);
    Pulse(b, add);
    EXPECT_EQ(rec.CurrentFile, folder.Data(QStringLiteral("File4.TXT")));
    EXPECT_EQ(Bytes(rec.CurrentFile), QByteArray());
    b.Level(reset, B::H);
    b.Step();
    EXPECT_EQ(Bytes(rec.CurrentFile), QByteArray()) << "no edge of |Add";
    Pulse(b, add);
    EXPECT_EQ(Bytes(rec.CurrentFile), "-0003,00\r\n");
    // A stop keeps the file; the next start takes the next number.
    b.Stop();
    EXPECT_EQ(Bytes(folder.Data(QStringLiteral("File4.TXT"))), "-0003,00\r\n");
    b.Start();
    EXPECT_EQ(rec.CurrentFile, folder.Data(QStringLiteral("File5.TXT")));
    EXPECT_EQ(Bytes(folder.Data(QStringLiteral("File1.TXT"))), "one");
}

TEST(MeasurementRecorder, OverwriteEmptiesTheFileAtStartAndReset) {
    ProgramFolder folder;
    LanguageScope german(0);
    B b(QStringLiteral("TBTMesswertRecorder"));
    auto& rec = b.As<TBTMesswertRecorder>();
    rec.RecordTime = false;
    Put(folder.Data(QStringLiteral("Datei.TXT")), "old");
    b.Set(0, 1);
    b.Start();
    EXPECT_EQ(rec.CurrentFile, folder.Data(QStringLiteral("Datei.TXT")));
    EXPECT_EQ(Bytes(rec.CurrentFile), QByteArray());
    Pulse(b, 1);
    EXPECT_EQ(Bytes(rec.CurrentFile), " 0001,00\r\n");
    b.Level(2, B::L);
    b.Step();
    EXPECT_EQ(Bytes(rec.CurrentFile), QByteArray());
}

TEST(MeasurementRecorder, FieldsTimeBeforeDateAndUnformattedText) {
    ProgramFolder folder;
    SystemFormats formats = SystemFormats::FromLocale(QLocale(QLocale::German, QLocale::Germany));
    formats.longTimeFormat = QStringLiteral("HH:mm:ss");
    formats.shortDateFormat = QStringLiteral("dd.MM.yyyy");
    SetSystemFormats(formats);
    B b(QStringLiteral("TBTMesswertRecorder"));
    b.Time().SetWall(QDateTime(QDate(2026, 12, 14), QTime(9, 5, 7)));
    auto& rec = b.As<TBTMesswertRecorder>();
    rec.SetKanaele(3);
    b.Rewire();
    rec.RecordDate = true;
    rec.Formats[1].PlusSign = true;
    rec.Formats[1].Suffix = QStringLiteral(" V");
    rec.Formats[2].Flags = fmt::kUnformatted;
    b.Set(0, 2.5L);
    b.Set(1, 7);
    b.Text(2, QStringLiteral("Grün"));
    b.Start();
    Pulse(b, 3);
    b.Set(2, 0.125L);
    Pulse(b, 3);
    // Five fields; texts in the Windows code page.
    EXPECT_EQ(Bytes(rec.CurrentFile), QByteArray(" 0002,50;+0007,00 V;Gr\xfcn;09:05:07;14.12.2026\r\n"
                                                 " 0002,50;+0007,00 V;0,125;09:05:07;14.12.2026\r\n"));
    SetSystemFormats(SystemFormats::FromLocale(QLocale::system()));
}

TEST(MeasurementRecorder, PrefixStaysInDataWhichIsCreated) {
    ProgramFolder folder(false);
    B b(QStringLiteral("TBTMesswertRecorder"));
    auto& rec = b.As<TBTMesswertRecorder>();
    rec.DateiPraefix = QStringLiteral("../x");
    b.Start();
    EXPECT_EQ(rec.CurrentFile, folder.Data(QStringLiteral(".._x.TXT")));
    EXPECT_TRUE(QFile::exists(rec.CurrentFile));
    EXPECT_FALSE(QFile::exists(folder.dir.filePath(QStringLiteral("x.TXT"))));
}

TEST(MeasurementRecorder, FirstFailedWriteOfARunIsReported) {
    // Lines of 10 bytes, two a run. A folder where the file should be: it can be neither created
    // nor appended to. A file-size limit of 16 bytes: the start creates the file and the first
    // line fits, the second does not; the next start empties the file again.
    const struct {
        const char* name;
        bool folderInTheWay;
        rlim_t fileSizeLimit;  // 0: none
        int error;
    } cases[] = {
        {"a folder where the file should be", true, 0, EISDIR},
        {"the disk full after a good start", false, 16, EFBIG},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramFolder folder;
        LanguageScope german(0);
        QStringList failed;
        SetWriteFailureHandler([&failed](const QString& path, int error) {
            failed << QStringLiteral("%1 %2").arg(path).arg(error);
        });
        B b(QStringLiteral("TBTMesswertRecorder"));
        auto& rec = b.As<TBTMesswertRecorder>();
        rec.RecordTime = false;
        b.Set(0, 1);
        if (c.folderInTheWay) QDir(folder.dir.path()).mkpath(QStringLiteral("Data/Datei.TXT"));
        const QString file = folder.Data(QStringLiteral("Datei.TXT"));
        const QString told = QStringLiteral("%1 %2").arg(file).arg(c.error);
        {
            std::optional<FileSizeLimit> limit;
            if (c.fileSizeLimit) limit.emplace(c.fileSizeLimit);
            b.Start();
            Pulse(b, 1);
            if (!c.folderInTheWay) {
                EXPECT_EQ(failed, QStringList()) << "the start and the first line went well";
            }
            Pulse(b, 1);
            EXPECT_EQ(failed, QStringList{told});
            b.Stop();
            b.Start();
            Pulse(b, 1);
            Pulse(b, 1);
            EXPECT_EQ(failed, QStringList({told, told})) << "told again in the next run";
        }
        SetWriteFailureHandler({});
        if (!c.folderInTheWay) {
            EXPECT_EQ(Bytes(file), " 0001,00\r\n") << "the line that did not fit is cut off";
        }
    }
}

TEST(MeasurementRecorder, RecordAndCreationFormatsBeforeVersion40) {
    LanguageScope german(0);
    B b(QStringLiteral("TBTMesswertRecorder"));
    auto& rec = b.As<TBTMesswertRecorder>();
    rec.SetKanaele(2);
    rec.DateiPraefix = QStringLiteral("Mess");
    rec.RecordDate = true;
    rec.Overwrite = false;
    rec.Formats[1].Flags = fmt::kHexadecimal;
    const QByteArray fixed = "02 01 02 04 02 02 09 08 08 08 08 08 08 08 06 00 06 00";
    const QByteArray hex = "02 01 02 04 02 02 08 08 08 08 08 09 08 08 06 00 06 00";
    EXPECT_EQ(OwnRecord(b.C()).toHex(' '), "02 02 06 04 4d 65 73 73 09 09 08 " + fixed + ' ' + hex);

    for (uint8_t version : {uint8_t(39), uint8_t(40)}) {
        SCOPED_TRACE(int(version));
        ValueWriter w(StreamKind::Memory);
        b.C().SaveToStream(w);
        QByteArray bytes = w.Data();
        if (version < 40) {
            // An older file: no run-time flag and name in the base, no formats.
            const qsizetype own = 11;
            const QByteArray fields = bytes.mid(bytes.size() - 2 * 18 - own, own);
            bytes.chop(2 * 18 + own);
            bytes.chop(1 + 1 + 1 + rec.UserName.size());
            bytes += fields;
        }
        std::unique_ptr<TIOBauteil> copy = CreateComponent(QStringLiteral("TBTMesswertRecorder"));
        ValueReader r(bytes, StreamKind::Memory, version);
        copy->ReadRecord(r);
        EXPECT_TRUE(r.AtEnd());
        auto& back = dynamic_cast<TBTMesswertRecorder&>(*copy);
        EXPECT_EQ(back.Kanaele, 2);
        EXPECT_EQ(back.InputCount, 4);
        EXPECT_EQ(back.DateiPraefix, "Mess");
        EXPECT_TRUE(back.RecordDate && back.RecordTime && !back.Overwrite);
        EXPECT_EQ(back.Formats[1].Flags, version >= 40 ? fmt::kHexadecimal : fmt::kFixed);
        EXPECT_EQ(back.Formats[1].Digits, 4);
    }
    EXPECT_TRUE(b.C().GetHint().endsWith(QStringLiteral("\r\"Mess\"")));
}

// ---------------------------------------------------------------- sampler

TEST(Sampler, RecordsTwoChannelsAtTheIntervalIntoTheSampleFile) {
    ProgramFolder folder;
    B b(QStringLiteral("TBTSampler"));
    auto& s = b.As<TBTSampler>();
    s.SetKanaele(2);
    b.Rewire();
    s.Intervall = 100;
    s.RecordToFile = true;
    // A name as a library part holds it: relative, with a folder that is not there.
    s.SampleFile = QStringLiteral("DATA\\rec.smp");
    b.Set(TBTSampler::kFirstChannel, 1.5L);
    b.Set(TBTSampler::kFirstChannel + 1, -2);
    b.Level(TBTSampler::kPlayRecord, B::H);
    b.Start();
    b.Step();
    // The first sample is taken in the step of the edge.
    EXPECT_TRUE(b.High(QStringLiteral("REC")));
    EXPECT_FALSE(b.High(QStringLiteral("PLY")));
    EXPECT_EQ(b.Out(QStringLiteral("A1")), 1.5L) << "outputs follow while recording";
    for (int ms = 1; ms < 1000; ++ms) {
        b.Time().AdvanceMs(1);
        b.Step();
    }
    EXPECT_FALSE(QFile::exists(folder.Data(QStringLiteral("rec.smp"))))
        << "written only on the falling edge of RUN";
    b.Level(TBTSampler::kRun, B::L);
    b.Step();
    EXPECT_FALSE(b.High(QStringLiteral("REC")));
    const QByteArray smp = Bytes(folder.Data(QStringLiteral("rec.smp")));
    ASSERT_EQ(smp.size() % 8, 0);
    EXPECT_TRUE(smp.size() / 8 == 10 || smp.size() / 8 == 11) << smp.size();
    EXPECT_EQ(smp.left(8).toHex(' '), "00 00 c0 3f 00 00 00 c0");
    EXPECT_EQ(smp, Bytes(s.TemporaryFileName()));
}

TEST(Sampler, PlaybackEndsOrLoops) {
    struct Case {
        const char* Title;
        bool Loop;
        bool FileThere;
        // PLY after each of six sample steps; A1 after each.
        const char* Play;
        float A1[6];
    };
    const Case cases[] = {
        {"three records, no loop", false, true, "111000", {1, 2, 3, 3, 0, 0}},
        {"three records, loop", true, true, "111111", {1, 2, 3, 3, 1, 2}},
        {"missing sample file", false, false, "000000", {0, 0, 0, 0, 0, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Title);
        ProgramFolder folder;
        B b(QStringLiteral("TBTSampler"));
        auto& s = b.As<TBTSampler>();
        s.SetKanaele(1);
        b.Rewire();
        s.Intervall = 100;
        s.Loop = k.Loop;
        s.RecordToFile = true;
        s.SampleFile = QStringLiteral("C:\\Messung\\three.smp");
        // 1.0, 2.0, 3.0 as little-endian floats.
        if (k.FileThere)
            Put(folder.Data(QStringLiteral("three.smp")), QByteArray::fromHex("0000803f0000004000004040"));
        b.Level(TBTSampler::kPlayRecord, B::L);
        b.Start();
        QString play;
        for (int step = 0; step < 6; ++step) {
            b.Step();
            play += b.High(QStringLiteral("PLY")) ? u'1' : u'0';
            EXPECT_EQ(float(b.Out(QStringLiteral("A1"))), k.A1[step]) << "sample " << step;
            EXPECT_FALSE(b.High(QStringLiteral("REC")));
            b.Time().AdvanceMs(100);
        }
        EXPECT_EQ(play, QString::fromLatin1(k.Play));
        EXPECT_EQ(s.SampleFile, folder.Data(QStringLiteral("three.smp"))) << "resolved and kept";
    }
}

namespace {

// The sampler of `b` with one channel, recording every millisecond into the file `file`.
TBTSampler& RecordingInto(B& b, const QString& file) {
    auto& s = b.As<TBTSampler>();
    s.SetKanaele(1);
    b.Rewire();
    s.Intervall = 1;
    s.RecordToFile = true;
    s.SampleFile = file;
    b.Level(TBTSampler::kPlayRecord, B::H);
    return s;
}

// The sampler of `b` with one channel, playing the file `file` back once, a record every
// millisecond.
TBTSampler& PlayingBack(B& b, const QString& file) {
    auto& s = RecordingInto(b, file);
    s.Loop = false;
    b.Level(TBTSampler::kPlayRecord, B::L);
    return s;
}

// A sample file of `size` bytes beginning with the records `head`, zeros after them.
void PutLargeSampleFile(const QString& path, const QByteArray& head, qint64 size) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(head);
    ASSERT_TRUE(f.resize(size));
}

}  // namespace

TEST(Sampler, StopEndsARunWithoutCopyingAndTheRecordingOutlivesIt) {
    ProgramFolder folder;
    B b(QStringLiteral("TBTSampler"));
    auto& s = RecordingInto(b, folder.Data(QStringLiteral("kept.smp")));
    b.Set(TBTSampler::kFirstChannel, 4);
    b.Start();
    b.Step();
    b.Stop();
    EXPECT_FALSE(b.High(QStringLiteral("REC")) || b.High(QStringLiteral("PLY")));
    EXPECT_FALSE(QFile::exists(s.SampleFile));
    // Played back in the next run from the temporary recording.
    s.RecordToFile = false;
    b.Level(TBTSampler::kPlayRecord, B::L);
    b.Set(TBTSampler::kFirstChannel, 0);
    b.Start();
    b.Step();
    EXPECT_EQ(b.Out(QStringLiteral("A1")), 4.0L);
    EXPECT_TRUE(b.High(QStringLiteral("PLY")));
}

TEST(Sampler, ARecordingIsNotCopiedWhereTheFileNameLeadsSinceTheStart) {
    // The sample file became a link to a file outside after the start: it keeps its bytes, and
    // the refused copy is told.
    ProgramFolder folder;
    QTemporaryDir outside;
    const QString target = outside.filePath(QStringLiteral("kept.bin"));
    Put(target, "kept");
    QStringList failed;
    SetWriteFailureHandler(
        [&failed](const QString& path, int error) { failed << path + QString::number(error); });
    B b(QStringLiteral("TBTSampler"));
    auto& s = RecordingInto(b, folder.Data(QStringLiteral("rec.smp")));
    b.Start();
    b.Step();
    ASSERT_TRUE(QFile::link(target, s.SampleFile));
    b.Level(TBTSampler::kRun, B::L);
    b.Step();
    b.Stop();
    SetWriteFailureHandler({});
    EXPECT_EQ(Bytes(target), QByteArray("kept"));
    EXPECT_EQ(failed, QStringList{folder.Data(QStringLiteral("rec.smp")) + QString::number(EACCES)});
}

TEST(Sampler, AFailedWriteOfTheRecordingIsTold) {
    // Three channels, a record every millisecond: against a file-size limit the recording keeps
    // its whole records and the first failure of each recording is told; where the recording
    // cannot be created at all (a folder in its place), that is told, and so are the copy into
    // the sample file that has nothing to copy and the copy back for a playback.
    const struct {
        const char* what;
        bool folderInPlace;
        rlim_t limit;
        // The bytes the recording holds after 2000 samples.
        qint64 kept;
    } cases[] = {
        {"a file-size limit", false, 4096, 4092},
        {"a folder in the recording's place", true, RLIM_INFINITY, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramFolder folder;
        QStringList failed;
        SetWriteFailureHandler([&failed](const QString& path, int error) {
            failed << QStringLiteral("%1 %2").arg(QFileInfo(path).fileName()).arg(error);
        });
        B b(QStringLiteral("TBTSampler"));
        auto& s = RecordingInto(b, folder.Data(QStringLiteral("rec.smp")));
        s.SetKanaele(3);
        b.Rewire();
        b.Level(TBTSampler::kPlayRecord, B::H);
        const QString temp = s.TemporaryFileName(), tempName = QFileInfo(temp).fileName();
        if (c.folderInPlace) {
            ASSERT_TRUE(QFile::remove(temp));
            ASSERT_TRUE(QDir().mkdir(temp));
        }
        QStringList expected;
        for (int recording = 1; recording <= 2; ++recording) {
            {
                const FileSizeLimit limit(c.limit);
                b.Level(TBTSampler::kRun, B::H);
                b.Start();
                for (int ms = 0; ms < 2000; ++ms) {
                    b.Step();
                    b.Time().AdvanceMs(1);
                }
                b.Level(TBTSampler::kRun, B::L);
                b.Step();
                b.Stop();
            }
            if (c.folderInPlace) {
                expected << tempName + QStringLiteral(" %1").arg(EISDIR)
                         << QStringLiteral("rec.smp %1").arg(EISDIR);
                EXPECT_FALSE(QFile::exists(s.SampleFile));
            } else {
                expected << tempName + QStringLiteral(" %1").arg(EFBIG);
                EXPECT_EQ(QFileInfo(temp).size(), c.kept);
                EXPECT_EQ(Bytes(s.SampleFile), Bytes(temp)) << "the whole records copied";
            }
            EXPECT_EQ(failed, expected) << "recording " << recording;
        }
        if (c.folderInPlace) {
            // A playback through the sample file writes the recording anew first.
            b.Level(TBTSampler::kPlayRecord, B::L);
            b.Level(TBTSampler::kRun, B::H);
            b.Start();
            b.Step();
            b.Stop();
            // The copy runs beside the step: its failure is told once it has ended.
            EXPECT_TRUE(WaitUntil([&] { return failed.size() > expected.size(); }));
            EXPECT_EQ(failed.mid(expected.size()), QStringList{tempName + QStringLiteral(" %1").arg(EISDIR)});
        }
        SetWriteFailureHandler({});
        QDir(temp).removeRecursively();
    }
}

TEST(Sampler, ALongRecordingIsCopiedAPieceAtATime) {
    // A recording of hours, larger than the memory left to the process: the copy into the
    // sample file at the falling edge of RUN holds every byte of it all the same.
    ProgramFolder folder;
    B b(QStringLiteral("TBTSampler"));
    auto& s = RecordingInto(b, folder.Data(QStringLiteral("long.smp")));
    b.Set(TBTSampler::kFirstChannel, 4);
    b.Start();
    b.Step();
    // The recording grown while the run goes on; the part added reads as zeros.
    constexpr qint64 kLong = qint64(192) << 20;
    ASSERT_TRUE(QFile::resize(s.TemporaryFileName(), kLong));
    {
        const AddressSpaceLimit limit(rlim_t(64) << 20);
        b.Level(TBTSampler::kRun, B::L);
        b.Step();
    }
    b.Stop();
    QFile copy(s.SampleFile);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.size(), kLong);
    EXPECT_EQ(copy.read(8).toHex(' '), "00 00 80 40 00 00 00 00");
    ASSERT_TRUE(copy.seek(kLong - 4));
    EXPECT_EQ(copy.read(8), QByteArray(4, '\0'));
}

TEST(Sampler, ALongSampleFileIsPlayedAtOnceAndCopiedIntoTheRecordingAPieceAtATime) {
    // A sample file of hours, larger than the memory left to the process: its playback begins
    // in the step of the edge, and the copy into the recording holds every byte of it all the
    // same. Played again without the sample file, the recording gives what the file gave.
    ProgramFolder folder;
    constexpr qint64 kLong = qint64(192) << 20;
    const QString sample = folder.Data(QStringLiteral("lang.smp"));
    // 4.0, 5.0, then zeros to the end, where 6.0 is the last record.
    PutLargeSampleFile(sample, QByteArray::fromHex("000080400000a040"), kLong);
    {
        QFile f(sample);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.seek(kLong - 4));
        f.write(QByteArray::fromHex("0000c040"));
    }
    B b(QStringLiteral("TBTSampler"));
    auto& s = PlayingBack(b, sample);
    const QString temp = s.TemporaryFileName();
    std::vector<float> played;
    {
        const AddressSpaceLimit limit(rlim_t(96) << 20);
        b.Start();
        for (int i = 0; i < 2; ++i) {
            b.Step();
            played.push_back(float(b.Out(QStringLiteral("A1"))));
            b.Time().AdvanceMs(1);
        }
        EXPECT_TRUE(b.High(QStringLiteral("PLY")));
        EXPECT_TRUE(WaitUntil([&] { return QFileInfo(temp).size() == kLong; }));
    }
    b.Stop();
    EXPECT_EQ(played, (std::vector<float>{4, 5}));
    QFile copy(temp), original(sample);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly) && original.open(QIODevice::ReadOnly));
    bool same = copy.size() == original.size();
    while (same && !original.atEnd()) same = copy.read(1 << 20) == original.read(1 << 20);
    EXPECT_TRUE(same) << "the recording holds the sample file byte for byte";

    ASSERT_TRUE(QFile::remove(sample));
    s.RecordToFile = false;
    b.Start();
    b.Step();
    EXPECT_EQ(b.Out(QStringLiteral("A1")), 4.0L);
    EXPECT_TRUE(b.High(QStringLiteral("PLY")));
}

TEST(Sampler, ARecordingStartedWhileASampleFileIsCopiedHoldsOnlyItsOwnSamples) {
    // The playback of a large sample file ends at once and a recording begins while the copy
    // into the recording is still under way: the copy is given up, and the recording, played
    // back, holds its own samples and nothing of the sample file.
    ProgramFolder folder;
    constexpr qint64 kLarge = qint64(128) << 20;
    const QString sample = folder.Data(QStringLiteral("alt.smp"));
    PutLargeSampleFile(sample, QByteArray::fromHex("00001041"), kLarge);  // 9.0, then zeros
    B b(QStringLiteral("TBTSampler"));
    auto& s = PlayingBack(b, sample);
    b.Start();
    b.Step();
    ASSERT_EQ(b.Out(QStringLiteral("A1")), 9.0L);
    b.Level(TBTSampler::kRun, B::L);
    b.Step();
    // Three samples of 1.0, kept only in the recording.
    s.RecordToFile = false;
    b.Set(TBTSampler::kFirstChannel, 1);
    b.Level(TBTSampler::kPlayRecord, B::H);
    b.Level(TBTSampler::kRun, B::H);
    for (int i = 0; i < 3; ++i) {
        b.Step();
        b.Time().AdvanceMs(1);
    }
    b.Level(TBTSampler::kRun, B::L);
    b.Step();
    b.Set(TBTSampler::kFirstChannel, 0);
    b.Level(TBTSampler::kPlayRecord, B::L);
    b.Level(TBTSampler::kRun, B::H);
    std::vector<float> played;
    for (int i = 0; i < 4; ++i) {
        b.Step();
        if (b.High(QStringLiteral("PLY"))) played.push_back(float(b.Out(QStringLiteral("A1"))));
        b.Time().AdvanceMs(1);
    }
    b.Stop();
    EXPECT_EQ(played, (std::vector<float>{1, 1, 1}));
}

TEST(Sampler, RecordHintAndBundledFile) {
    ProgramFolder folder(false);
    B b(QStringLiteral("TBTSampler"));
    auto& s = b.As<TBTSampler>();
    EXPECT_TRUE(QFile::exists(s.TemporaryFileName()));
    EXPECT_TRUE(QFileInfo(s.TemporaryFileName()).fileName().startsWith(QStringLiteral("SMP")));
    EXPECT_EQ(s.SampleFile, AppFolder + QStringLiteral("DATA/SAMPLE.SMP"));
    EXPECT_TRUE(s.BundledFiles().isEmpty());
    EXPECT_TRUE(b.C().GetHint().endsWith(QStringLiteral("Sampler\rT = 1000 ms")));
    s.SampleFile = QStringLiteral("C:\\x\\a.smp");
    s.RecordToFile = true;
    s.Intervall = 20;
    s.SetKanaele(2);
    EXPECT_EQ(OwnRecord(b.C()).toHex(' '), "02 02 02 14 09 09 06 0a 43 3a 5c 78 5c 61 2e 73 6d 70");
    EXPECT_TRUE(b.C().GetHint().endsWith(QStringLiteral("\ra.smp\rT = 20 ms")));
    EXPECT_EQ(s.BundledFiles(), QStringList{s.SampleFile});
    ValueWriter w(StreamKind::Memory);
    b.C().SaveToStream(w);
    std::unique_ptr<TIOBauteil> copy = CreateComponent(QStringLiteral("TBTSampler"));
    ValueReader r(w.Data(), StreamKind::Memory, kFormatVersion);
    copy->ReadRecord(r);
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(copy->OutputCount, 4);
    EXPECT_EQ(copy->Outputs[0].Name(), "A2");
    QString temp = dynamic_cast<TBTSampler&>(*copy).TemporaryFileName();
    EXPECT_NE(temp, s.TemporaryFileName()) << "every instance has its own recording";
    copy.reset();
    EXPECT_FALSE(QFile::exists(temp)) << "removed with its component";
}

// ---------------------------------------------------------------- byte files

TEST(ByteFileReader, BytesThenEndOfFileThenZero) {
    ProgramFolder folder;
    Put(folder.Data(QStringLiteral("in.bin")), QByteArray::fromHex("8102ff"));
    B b(QStringLiteral("TBTFileRead"));
    auto& rd = b.As<TBTFileRead>();
    rd.FileName = QStringLiteral("D:\\daten\\in.bin");
    auto data = [&] {
        int byte = 0;
        for (int bit = 0; bit < 8; ++bit) byte |= b.High(TBTFileRead::DataOutput(bit)) << bit;
        return byte;
    };
    b.Level(TBTFileRead::kClock, B::L);
    b.Start();
    b.Step();
    EXPECT_EQ(b.Writes(TBTFileRead::kEof), 0) << "/EOF waits for the first falling edge";
    struct Row {
        int Byte;
        bool Eof;
    };
    const Row rows[] = {{0x81, true}, {0x02, true}, {0xff, true}, {0, false}, {0, false}};
    for (const Row& r : rows) {
        Pulse(b, TBTFileRead::kClock);
        EXPECT_EQ(data(), r.Byte);
        EXPECT_EQ(b.High(TBTFileRead::kEof), r.Eof);
    }
    EXPECT_EQ(rd.FileName, folder.Data(QStringLiteral("in.bin")));

    // "/RST" low at a rising edge rewinds and clears the data; falling edges read nothing.
    b.Level(TBTFileRead::kReset, B::L);
    Pulse(b, TBTFileRead::kClock);
    EXPECT_EQ(data(), 0);
    EXPECT_EQ(rd.Position, 0);
    EXPECT_TRUE(b.High(TBTFileRead::kEof));
    b.Level(TBTFileRead::kReset, B::H);
    Pulse(b, TBTFileRead::kClock);
    EXPECT_EQ(data(), 0x81);

    // A missing file reads as an empty one.
    rd.FileName = QStringLiteral("absent.bin");
    Pulse(b, TBTFileRead::kClock);
    EXPECT_EQ(data(), 0);
    EXPECT_FALSE(b.High(TBTFileRead::kEof));
}

TEST(ByteFileWriter, AppendsAcrossRunsAndResetEmpties) {
    ProgramFolder folder;
    B b(QStringLiteral("TBTFileWrite"));
    auto& wr = b.As<TBTFileWrite>();
    EXPECT_EQ(wr.FileName, "DATA\\BYTES.TXT");
    const QString file = folder.Data(QStringLiteral("BYTES.TXT"));
    for (int bit = 1; bit < 7; ++bit) b.Level(bit, B::L);
    // "|CLK" open reads high: the first step is a rising edge.
    b.Start();
    b.Step();
    EXPECT_EQ(Bytes(file).toHex(), "81");
    EXPECT_EQ(wr.FileName, file);
    b.Level(0, B::L);
    b.Level(TBTFileWrite::kClock, B::L);
    b.Step();
    b.Level(TBTFileWrite::kClock, B::H);
    b.Step();
    b.Step();
    EXPECT_EQ(Bytes(file).toHex(), "8180");
    b.Stop();
    b.Start();
    b.Step();
    EXPECT_EQ(Bytes(file).toHex(), "818080") << "a second run appends";

    // "/RST" low at a falling edge empties the file; rising edges then write nothing.
    b.Level(TBTFileWrite::kReset, B::L);
    Pulse(b, TBTFileWrite::kClock);
    EXPECT_EQ(Bytes(file), QByteArray());
    Pulse(b, TBTFileWrite::kClock);
    b.Step();
    EXPECT_EQ(Bytes(file), QByteArray());
    b.Level(TBTFileWrite::kReset, B::H);
    b.Level(TBTFileWrite::kClock, B::H);
    b.Step();
    EXPECT_EQ(Bytes(file), QByteArray()) << "the reset level is taken at the falling edge";
    Pulse(b, TBTFileWrite::kClock);
    b.Level(TBTFileWrite::kClock, B::H);
    b.Step();
    EXPECT_EQ(Bytes(file).toHex(), "80");
}

TEST(ByteFileWriter, TheFirstFailedWriteOfARunIsReported) {
    // 6000 clock edges against a file-size limit of 4 KiB: the file holds what fitted, and the
    // run tells it once; the next run tells it again.
    ProgramFolder folder;
    QStringList failed;
    SetWriteFailureHandler([&failed](const QString& path, int) { failed << path; });
    B b(QStringLiteral("TBTFileWrite"));
    const QString file = folder.Data(QStringLiteral("BYTES.TXT"));
    {
        const FileSizeLimit limit(4096);
        for (int run = 1; run <= 2; ++run) {
            b.Start();
            for (int i = 0; i < (run == 1 ? 6000 : 10); ++i) Pulse(b, TBTFileWrite::kClock);
            b.Stop();
            EXPECT_EQ(failed, QStringList(run, file)) << "run " << run;
        }
    }
    SetWriteFailureHandler({});
    EXPECT_EQ(Bytes(file).size(), 4096);
}

TEST(DataFileWriters, RefuseWhatIsNoRegularFileWithoutWaiting) {
    // The file of the byte writer (appended to, and emptied by a reset) and of the measurement
    // recorder (emptied at the start and by a reset, appended to) named as a FIFO nobody reads,
    // a device or a folder: nothing waits, nothing is written or removed, and the run tells its
    // first failure with the reason.
    ProgramFolder folder;
    const std::vector<NonRegularFile> targets =
        MakeNonRegularFiles(folder.Data(QString()), QStringLiteral(".TXT"));
    ASSERT_GE(targets.size(), 2u) << "a FIFO and a folder at least";
    QStringList failed;
    SetWriteFailureHandler([&failed](const QString& path, int error) {
        failed << QStringLiteral("%1 %2").arg(path).arg(error);
    });
    const struct {
        const char* name;
        bool onlyInData;  // the recorder's files are in "Data"
        std::function<void(B&, const NonRegularFile&)> run;
    } writers[] = {
        {"TBTFileWrite", false,
         [](B& b, const NonRegularFile& target) {
             b.As<TBTFileWrite>().FileName = target.path;
             b.Start();
             b.Level(TBTFileWrite::kClock, B::H);
             b.Step();
             b.Level(TBTFileWrite::kReset, B::L);
             b.Level(TBTFileWrite::kClock, B::L);
             b.Step();
             b.Stop();
         }},
        {"TBTMesswertRecorder", true,
         [](B& b, const NonRegularFile& target) {
             b.As<TBTMesswertRecorder>().DateiPraefix = QFileInfo(target.path).completeBaseName();
             b.Start();
             Pulse(b, 1);
             b.Level(2, B::L);
             b.Step();
             b.Stop();
         }},
    };
    for (const auto& writer : writers) {
        for (const NonRegularFile& target : targets) {
            if (writer.onlyInData && !target.path.startsWith(folder.Data(QString()))) continue;
            SCOPED_TRACE(std::string(writer.name) + " on the " + target.kind);
            failed.clear();
            B b(QString::fromLatin1(writer.name));
            {
                BlockGuard guard(targets[0].path);
                writer.run(b, target);
                EXPECT_FALSE(guard.Fired()) << "waited on the FIFO";
            }
            EXPECT_EQ(failed.join(u'|').toStdString(),
                      QStringLiteral("%1 %2").arg(target.path).arg(target.error).toStdString());
            EXPECT_TRUE(target.Unchanged());
        }
    }
    SetWriteFailureHandler({});
    EXPECT_EQ(QDir(targets.back().path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

TEST(ByteFileWriter, ARelativeWindowsNameLandsInTheProjectsFolder) {
    ProgramFolder folder;
    QTemporaryDir project;
    const QString savedProject = ProjectFolder;
    ProjectFolder = project.path();
    QDir(project.path()).mkdir(QStringLiteral("Data"));
    B b(QStringLiteral("TBTFileWrite"));
    b.As<TBTFileWrite>().FileName = QStringLiteral("Data\\rel.bin");
    b.Start();
    b.Step();
    b.Stop();
    ProjectFolder = savedProject;
    EXPECT_EQ(Bytes(project.filePath(QStringLiteral("Data/rel.bin"))).size(), 1);
    EXPECT_EQ(QDir(project.path()).entryList(QDir::Files), QStringList());
}

TEST(ByteFileWriter, ANameThatLeadsElsewhereThanTheStartJudgedIsNotWritten) {
    // Started on a file in the project's folder, which then becomes a link to a file outside
    // that does not exist yet: neither a byte nor the reset creates it, and the refusal is told.
    ProgramFolder folder;
    QTemporaryDir project, outside;
    const QString savedProject = ProjectFolder;
    ProjectFolder = project.path();
    QDir(project.path()).mkdir(QStringLiteral("Data"));
    const QString file = project.filePath(QStringLiteral("Data/rel.bin"));
    const QString target = outside.filePath(QStringLiteral("new.bin"));
    QStringList failed;
    SetWriteFailureHandler(
        [&failed](const QString& path, int error) { failed << path + QString::number(error); });
    B b(QStringLiteral("TBTFileWrite"));
    b.As<TBTFileWrite>().FileName = QStringLiteral("Data\\rel.bin");
    b.Start();
    b.Step();
    EXPECT_EQ(Bytes(file).size(), 1);
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QFile::link(target, file));
    b.Level(TBTFileWrite::kClock, B::L);
    b.Step();
    b.Level(TBTFileWrite::kClock, B::H);
    b.Step();
    EXPECT_FALSE(QFileInfo::exists(target)) << "appended through the link";
    b.Level(TBTFileWrite::kReset, B::L);
    b.Level(TBTFileWrite::kClock, B::L);
    b.Step();
    EXPECT_FALSE(QFileInfo::exists(target)) << "emptied through the link";
    EXPECT_TRUE(QFileInfo(file).isSymLink());
    EXPECT_EQ(failed, QStringList{file + QString::number(EACCES)});
    b.Stop();
    SetWriteFailureHandler({});
    ProjectFolder = savedProject;
}

TEST(ByteFiles, RecordsAndHints) {
    for (const char* cls : {"TBTFileRead", "TBTFileWrite"}) {
        SCOPED_TRACE(cls);
        std::unique_ptr<TIOBauteil> c = CreateComponent(QString::fromLatin1(cls));
        QString& name = cls[7] == 'R' ? dynamic_cast<TBTFileRead&>(*c).FileName
                                      : dynamic_cast<TBTFileWrite&>(*c).FileName;
        name = QStringLiteral("C:\\io\\b.dat");
        EXPECT_EQ(OwnRecord(*c).toHex(' '), "06 0b 43 3a 5c 69 6f 5c 62 2e 64 61 74");
        EXPECT_TRUE(c->GetHint().endsWith(QStringLiteral("\rb.dat")));
        // The stand-alone application takes the file a reader reads along.
        if (auto* reader = dynamic_cast<TBTFileRead*>(c.get())) {
            EXPECT_EQ(reader->BundledFiles(), QStringList{name});
        }
        name.clear();
        EXPECT_FALSE(c->GetHint().endsWith(QStringLiteral("\r")));
    }
}

// ---------------------------------------------------------------- pages

TEST(DataPages, RowsInOrderAndPinsAfterTheDialog) {
    LanguageScope english(1);
    struct Case {
        const char* Class;
        bool Running;
        int Answer;
        const char* Rows;
        const char* Inputs;
    };
    // The "Channels" spin is set to 3 where it is offered. Caption rows show no row caption.
    const Case cases[] = {
        {"TBTMesswertRecorder", false, mrOk,
         "Channels|File prefix|Overwrite file|Record time|Record date||Channel 1||Name|Editable at run-time",
         "E1 E2 E3 |Add /RST"},
        {"TBTMesswertRecorder", false, mrCancel, "", "E1 |Add /RST"},
        {"TBTMesswertRecorder", true, mrOk, "File prefix|Overwrite file|Record time|Record date||Channel 1",
         "E1 |Add /RST"},
        {"TBTSampler", false, mrOk,
         "Channels|Sample rate [ms]|Loop playback|Record to file|File [*.smp]||Name|Editable at run-time",
         "RUN P/R E1 E2 E3"},
        {"TBTSampler", true, mrOk, "Sample rate [ms]|Loop playback|Record to file|File [*.smp]",
         "RUN P/R E1 E2 E3 E4"},
        {"TBTFileRead", true, mrOk, "File [*.*]", "|CLK /RST"},
        {"TBTFileWrite", true, mrOk, "File [*.*]", "D0 D1 D2 D3 D4 D5 D6 D7 |CLK /RST"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.Class) + (k.Running ? " running" : "") +
                     (k.Answer == mrOk ? " ok" : " cancel"));
        std::unique_ptr<TIOBauteil> c = CreateComponent(QString::fromLatin1(k.Class));
        SimRunning = k.Running;
        ScriptedHost host;
        SetSharedPropertyDialog(&host);
        QStringList rows;
        host.Script = [&](PropertyPage& page, ScriptedHost&) {
            EXPECT_EQ(page.HelpContext, c->HelpContext);
            for (const auto& row : page.Rows()) rows << row->Caption();
            if (TProp* spin = page.Find(QStringLiteral("Channels")))
                dynamic_cast<TSpinProp&>(*spin).SetValue(3);
            return k.Answer;
        };
        c->ShowProperties();
        SetSharedPropertyDialog(nullptr);
        SimRunning = false;
        if (*k.Rows) {
            EXPECT_EQ(rows.join(u'|').toStdString(), k.Rows);
        }
        QStringList inputs;
        for (const TBauteilPin& p : c->Inputs) inputs << p.Name();
        EXPECT_EQ(inputs.join(u' ').toStdString(), k.Inputs);
        if (QString(k.Class) == "TBTSampler") {
            EXPECT_EQ(c->OutputCount, c->InputCount);
        }
    }
}
