// Every place a project names a file, read or written, against every hostile kind of name a
// project sent by someone else may hold: a link out of its folder (also into a folder beside it
// whose name begins with the folder's), a link that stays inside it, a hidden file below it or
// in a hidden folder (the folder being a home folder), a FIFO and a device; and against hostile
// content: media that hold the library (a live playlist that never ends, a wave file of zeros,
// a playlist whose lines end with NUL) and an icon holding a picture larger than it says. Each
// row is refused, asked about or bounded, never waits, and nothing outside the project's folder
// changes, is copied or is mailed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QTemporaryDir>
#include <QThread>
#include <functional>

#include "app/ClassRegistration.h"
#include "app/Compiler.h"
#include "components/analog/AudioSystem.h"
#include "components/analog/ByteFiles.h"
#include "components/analog/DataRecorders.h"
#include "components/digital/Memories.h"
#include "core/services/Files.h"
#include "core/services/Globals.h"
#include "core/sheet/ActiveContent.h"
#include "core/sheet/NeighbourServices.h"
#include "frontpanel/Frontplatte.h"
#include "components/analog/Email.h"
#include "core/stream/PictureBudget.h"
#include "frontpanel/Lists.h"
#include "frontpanel/MediaStream.h"
#include "frontpanel/PanelSettings.h"
#include "frontpanel/Picture.h"
#include "instruments/GrfFile.h"
#include "platform/FileIO.h"
#include "platform/IniFile.h"
#include "support/ComponentBench.h"
#include "support/FakeSmtpServer.h"
#include "support/MediaFiles.h"
#include "support/MediumWait.h"
#include "support/NonRegularFiles.h"
#include "support/TreeSnapshot.h"

namespace {

// The hostile kinds of name, each as the project's file names it.
enum class Kind { LinkOut, LinkBeside, LinkIn, HiddenFolder, HiddenFile, Fifo, Device };
const Kind kKinds[] = {Kind::LinkOut,    Kind::LinkBeside, Kind::LinkIn, Kind::HiddenFolder,
                       Kind::HiddenFile, Kind::Fifo,       Kind::Device};

const char* KindName(Kind kind) {
    switch (kind) {
        case Kind::LinkOut:
            return "a link out of the project's folder";
        case Kind::LinkBeside:
            return "a link into the folder beside the project's whose name begins with its name";
        case Kind::LinkIn:
            return "a link inside the project's folder";
        case Kind::HiddenFolder:
            return "a file in a hidden folder below the project's folder";
        case Kind::HiddenFile:
            return "a hidden file in the project's folder";
        case Kind::Fifo:
            return "a FIFO";
        case Kind::Device:
            return "a device";
    }
    return "";
}

bool Hidden(Kind kind) {
    return kind == Kind::HiddenFolder || kind == Kind::HiddenFile;
}

// A medium played as the media player plays it, for the project in ProjectFolder: its state
// once ready or failed.
MediumStream::State MediumState(const QString& name, int ms = 20000) {
    MediumStream stream(MediumSettings(name, ProjectFolder), [] {});
    return Settled(stream, ms);
}

void Put(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

QByteArray PngBytes() {
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A short wave file: one channel of 8-bit samples.
QByteArray WaveBytes() {
    const QByteArray samples(800, char(0x80));
    QByteArray bytes;
    const auto u32 = [&bytes](quint32 v) {
        for (int i = 0; i < 4; ++i) bytes += char((v >> (8 * i)) & 0xFF);
    };
    const auto u16 = [&bytes](quint16 v) {
        bytes += char(v & 0xFF);
        bytes += char(v >> 8);
    };
    bytes += "RIFF";
    u32(quint32(36 + samples.size()));
    bytes += "WAVEfmt ";
    u32(16), u16(1), u16(1), u32(8000), u32(8000), u16(1), u16(8);
    bytes += "data";
    u32(quint32(samples.size()));
    return bytes + samples;
}

// An icon of one picture: a PNG of 3 x 2 pixels.
QByteArray IconBytes() {
    const QByteArray png = PngBytes();
    QByteArray ico("\0\0\1\0\1\0", 6);
    // Width, height, colours, reserved, planes, bits, size, offset.
    ico += QByteArray("\3\2\0\0\1\0\x20\0", 8);
    for (const quint32 v : {quint32(png.size()), quint32(22)})
        for (int i = 0; i < 4; ++i) ico += char((v >> (8 * i)) & 0xFF);
    return ico + png;
}

QByteArray GrfBytes() {
    GrfRecording g;
    g.TimebaseIndex = 1;
    GrfRecording::Channel& channel = g.Channels.emplace_back();
    channel.Name = QStringLiteral("K");
    channel.Samples.push_back({0.0, 1.0});
    return GrfFileBytes(g);
}

// A project in a home folder, a folder beside it that the project must not reach, and the
// program's folder.
class NameGate : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        savedProject = ProjectFolder;
        savedApp = AppFolder;
        QDir(root.path()).mkpath(QStringLiteral("home"));
        QDir(root.path()).mkpath(QStringLiteral("home2"));
        QDir(root.path()).mkpath(QStringLiteral("outside"));
        QDir(root.path()).mkpath(QStringLiteral("prog/Data"));
        ProjectFolder = Path("home/");
        AppFolder = Path("prog/");
    }
    void TearDown() override {
        ProjectFolder = savedProject;
        AppFolder = savedApp;
    }
    QString Path(const QString& relative) const { return root.filePath(relative); }
    // Everything outside the project's folder: the folder beside it and the one named like it.
    TreeSnapshot Outside() const {
        TreeSnapshot tree;
        for (const char* folder : {"outside", "home2"}) {
            const TreeSnapshot part = SnapshotOf(Path(folder));
            for (auto it = part.begin(); it != part.end(); ++it) tree.insert(folder + it.key(), it.value());
        }
        return tree;
    }

    // The name a project gives for `kind`, made with `content` where a file goes (the place
    // `tag` keeps its files apart), and the FIFO a call may wait on (or empty).
    QString Make(Kind kind, const QString& tag, const QByteArray& content, QString& fifo) {
        fifo.clear();
        switch (kind) {
            case Kind::LinkOut: {
                Put(Path("outside/") + tag, content);
                const QString link = Path("home/out_") + tag;
                QFile::link(Path("outside/") + tag, link);
                return link;
            }
            case Kind::LinkBeside: {
                // "home2" is not below "home", though its name begins the same.
                Put(Path("home2/") + tag, content);
                const QString link = Path("home/sib_") + tag;
                QFile::link(Path("home2/") + tag, link);
                return link;
            }
            case Kind::LinkIn: {
                // Beside the link: a file the project's folder holds under another name.
                Put(Path("home/real_") + tag, content);
                const QString link = Path("home/in_") + tag;
                QFile::link(QStringLiteral("real_") + tag, link);
                return link;
            }
            case Kind::HiddenFolder:
                Put(Path("home/.hidden/") + tag, content);
                return Path("home/.hidden/") + tag;
            case Kind::HiddenFile:
                Put(Path("home/.") + tag, content);
                return Path("home/.") + tag;
            case Kind::Fifo:
                fifo = Path("home/fifo_") + tag;
                ::mkfifo(QFile::encodeName(fifo).constData(), 0600);
                return fifo;
            case Kind::Device:
                return QStringLiteral("/dev/zero");
        }
        return QString();
    }

    QTemporaryDir root;
    QString savedProject, savedApp;
};

// A place that reads a file the project names: whether it read `content` from `name`.
struct Reader {
    const char* place;
    QString tag;
    QByteArray content;
    std::function<bool(const QString& name, const QByteArray& content)> read;
    // Whether a hidden file is read: asked about first (the build), or a name no project gives
    // (the user picks the panel's file in a dialog; the side file is named after the project).
    bool readsHidden = false;
};

std::vector<Reader> Readers(const QString& buildTarget) {
    return {
        {"memory file (TRAM, TROM)", QStringLiteral("mem.txt"), "41\r\n42\r\n",
         [](const QString& name, const QByteArray&) {
             uint8_t bytes[2] = {};
             return LoadMemoryFile(name, bytes, 2) == 2 && bytes[0] == 0x41;
         }},
        {"byte file reader (TBTFileRead)", QStringLiteral("bytes.bin"), "\x5A\x01",
         [](const QString& name, const QByteArray&) {
             ComponentBench b(QStringLiteral("TBTFileRead"));
             b.As<TBTFileRead>().FileName = name;
             b.Level(TBTFileRead::kClock, ComponentBench::L);
             b.Level(TBTFileRead::kReset, ComponentBench::H);
             b.Start();
             b.Step();
             b.Level(TBTFileRead::kClock, ComponentBench::H);
             b.Step();
             b.Level(TBTFileRead::kClock, ComponentBench::L);
             b.Step();
             int byte = 0;
             for (int bit = 0; bit < 8; ++bit) byte |= b.High(TBTFileRead::DataOutput(bit)) << bit;
             return byte == 0x5A;
         }},
        {"sample file played back (TBTSampler)", QStringLiteral("three.smp"), QByteArray::fromHex("0000803f"),
         [](const QString& name, const QByteArray&) {
             ComponentBench b(QStringLiteral("TBTSampler"));
             auto& s = b.As<TBTSampler>();
             s.SetKanaele(1);
             b.Rewire();
             s.RecordToFile = true;
             s.SampleFile = name;
             b.Level(TBTSampler::kPlayRecord, ComponentBench::L);
             b.Start();
             b.Step();
             return float(b.Out(QStringLiteral("A1"))) == 1.0f;
         }},
        {"sound (TBTSound)", QStringLiteral("sound.wav"), WaveBytes(),
         [](const QString& name, const QByteArray&) {
             const std::unique_ptr<MediumStream> sound = StartSoundStream(name, MediumAudioFormat(), [] {});
             return Settled(*sound, 20000).Ready;
         }},
        {"recording import (TBTGraf)", QStringLiteral("rec.grf"), GrfBytes(),
         [](const QString& name, const QByteArray&) {
             GrfRecording g;
             int error = 0;
             return ReadGrfFile(name, qint64(1) << 20, 4, g, error).isEmpty() && error == 0 &&
                    g.Channels.size() == 1;
         }},
        {"picture (TLogo, slides of TBTProjektor, panel pictures)", QStringLiteral("pic.png"), PngBytes(),
         [](const QString& name, const QByteArray&) {
             QString error;
             return !LoadPictureFile(name, &error, PictureFormat::ByContent).isNull();
         }},
        {"medium (TBTMediaPlayer)", QStringLiteral("clip.wav"), WaveBytes(),
         [](const QString& name, const QByteArray&) { return MediumState(name).Ready; }},
        {"e-mail attachment (TBTEmailSenden)", QStringLiteral("Messdaten.csv"), "Zeit;Wert\r\n1;2\r\n",
         [](const QString& name, const QByteArray& content) {
             FakeSmtpServer server;
             ComponentBench b(QStringLiteral("TBTEmailSenden"));
             auto& mail = b.As<TBTEmailSenden>();
             mail.Host = QStringLiteral("127.0.0.1");
             mail.Port = server.Port;
             mail.FromAddress = QStringLiteral("circuit@example.org");
             mail.Recipients = QStringList{QStringLiteral("a@example.org")};
             mail.Attachments = QStringList{name};
             b.Level(TBTEmailSenden::kSend, ComponentBench::H);
             b.Start();
             b.Step();
             b.Level(TBTEmailSenden::kSend, ComponentBench::L);
             b.Step();
             EXPECT_TRUE(WaitFor([&] { return !mail.Sending(); }, 30000));
             EXPECT_EQ(server.Mails().size(), 1);
             return server.Received().contains(content.toBase64());
         }},
        {"panel's help file (help button in run mode)", QStringLiteral("hilfe.txt"), "Hilfe",
         [](const QString& name, const QByteArray&) {
             TFrontplatte panel;
             QString opened;
             panel.OpenHelpDocument = [&opened](const QString& file) { opened = file; };
             panel.ShowMessage = [](const QString&, const QString&) {};
             panel.SetRunMode(true);
             panel.Options.HelpFile = name;
             panel.HelpBtnClick();
             return !opened.isEmpty();
         }},
        {"panel's icon", QStringLiteral("panel.ico"), IconBytes(),
         [](const QString& name, const QByteArray&) {
             TFrontplatte panel;
             panel.SetIconFile(name);
             return !panel.Options.IconFile.isEmpty();
         }},
        {"stand-alone application's ICON.ICO", QStringLiteral("ICON.ICO"), IconBytes(),
         [](const QString& name, const QByteArray&) { return !IconFilePicture(name, ProjectFolder).isNull(); }},
        {"settings list (TSetliste)", QStringLiteral("liste.est"), "[Zenvarit]\r\nProject=X\r\n",
         [](const QString& name, const QByteArray&) {
             TFrontplatte panel;
             QStringList messages;
             panel.ShowMessage = [&messages](const QString& text, const QString&) { messages << text; };
             panel.AskYesNo = [](const QString&, const QString&) { return false; };
             TSetliste list;
             list.RefreshList();
             const int entry = int(list.ListedFiles().indexOf(name));
             if (entry < 0) return false;
             list.List().setCurrentRow(entry, QItemSelectionModel::ClearAndSelect);
             list.LoadSelected();
             return !messages.contains(NoValidSettingsText());
         }},
        {"panel's load button (*.EST)", QStringLiteral("panel.est"), "[Zenvarit]\r\nProject=X\r\n",
         [](const QString& name, const QByteArray&) {
             TFrontplatte panel;
             QStringList messages;
             panel.ShowMessage = [&messages](const QString& text, const QString&) { messages << text; };
             panel.AskYesNo = [](const QString&, const QString&) { return false; };
             panel.LoadSettingsFile(name);
             return !messages.contains(NoValidSettingsText());
         },
         true},
        {"side file (component states)", QStringLiteral("side.set"), "[S]\r\nk=1\r\n",
         [](const QString& name, const QByteArray&) {
             return IniFile(name, IniFile::Links::KeptInFolder)
                 .ValueExists(QStringLiteral("S"), QStringLiteral("k"));
         },
         true},
        {"build (every component's and element's file)", QStringLiteral("data.bin"), "payload of the build",
         [buildTarget](const QString& name, const QByteArray& content) {
             QDir(buildTarget).removeRecursively();
             QDir().mkpath(buildTarget);
             RuntimeBuildSource source;
             source.ProjectFolder = ProjectFolder;
             source.AppFolder = AppFolder;
             source.DataFiles = {name};
             QStringList lines;
             RuntimeBuild build(lines);
             const QStringList hidden = HiddenBuildFiles(source);
             // The question is asked, and answered yes, only for hidden files.
             if (!hidden.isEmpty()) build.AllowHidden(hidden);
             build.Build(source, buildTarget, QStringLiteral("p"));
             for (QDirIterator it(buildTarget, QDir::Files | QDir::Hidden | QDir::System,
                                  QDirIterator::Subdirectories);
                  it.hasNext();) {
                 QFile f(it.next());
                 if (f.open(QIODevice::ReadOnly) && f.readAll() == content) return true;
             }
             return false;
         },
         true},
    };
}

TEST_F(NameGate, EveryReaderOfAProjectsFileRefusesWhatIsHostileWithoutWaiting) {
    const QString target = Path("build/");
    for (const Reader& reader : Readers(target)) {
        for (const Kind kind : kKinds) {
            SCOPED_TRACE(std::string(reader.place) + ", " + KindName(kind));
            QString fifo;
            const QString name = Make(kind, reader.tag, reader.content, fifo);
            ASSERT_FALSE(name.isEmpty());
            const TreeSnapshot outside = Outside();
            bool read = false;
            {
                std::unique_ptr<BlockGuard> guard =
                    fifo.isEmpty() ? nullptr : std::make_unique<BlockGuard>(fifo);
                read = reader.read(name, reader.content);
                if (guard) {
                    EXPECT_FALSE(guard->Fired()) << "waited on the FIFO";
                }
            }
            // A link inside the project's folder is followed; a hidden file only when asked.
            const bool expected = kind == Kind::LinkIn || (Hidden(kind) && reader.readsHidden);
            EXPECT_EQ(read, expected);
            EXPECT_EQ(ChangesBetween(outside, Outside()), QStringList());
        }
    }
}

TEST_F(NameGate, TheBuildAsksAboutHiddenFilesAndCopiesThemOnlyWhenAgreed) {
    Put(Path("home/.ssh/id_rsa"), "the key");
    // A project in ~/home takes nothing from ~/home2, whose name begins the same.
    Put(Path("home2/x.bin"), "beside");
    ProjectFolder = Path("home");
    RuntimeBuildSource source;
    source.ProjectFolder = ProjectFolder;
    source.AppFolder = AppFolder;
    source.DataFiles = {Path("home/.ssh/id_rsa"), Path("home2/x.bin")};
    ASSERT_EQ(HiddenBuildFiles(source), QStringList{Path("home/.ssh/id_rsa")});
    EXPECT_TRUE(HiddenBuildFilesQuestion(HiddenBuildFiles(source)).contains(Path("home/.ssh/id_rsa")));
    for (const bool agreed : {false, true}) {
        SCOPED_TRACE(agreed ? "agreed" : "not agreed");
        QDir(Path("build")).removeRecursively();
        QDir().mkpath(Path("build"));
        QStringList lines;
        RuntimeBuild build(lines);
        if (agreed) build.AllowHidden(HiddenBuildFiles(source));
        build.Build(source, Path("build/"), QStringLiteral("p"));
        EXPECT_EQ(QFile::exists(Path("build/id_rsa")), agreed);
        EXPECT_FALSE(QFile::exists(Path("build/x.bin")));
        EXPECT_EQ(build.Refusals().filter(QStringLiteral("id_rsa")).size(), agreed ? 0 : 1)
            << build.Refusals().join(u'\n').toStdString();
    }
}

// A picture decoded once is shared by every element that shows the same file: a name the gate
// refuses gets nothing of it, whatever another name of that file holds.
TEST_F(NameGate, APictureHeldForOneNameIsNotShownForANameTheGateRefuses) {
    QByteArray bmp;
    {
        QImage image(3, 2, QImage::Format_RGB32);
        image.fill(Qt::red);
        QBuffer buffer(&bmp);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(image.save(&buffer, "BMP"));
    }
    Put(Path("outside/pic.bmp"), bmp);
    Put(Path("home/pic.bmp"), bmp);
    // Another name of the same file: a link out of the project's folder, a hidden hard link.
    ASSERT_TRUE(QFile::link(Path("outside/pic.bmp"), Path("home/out_pic.bmp")));
    ASSERT_EQ(::link(QFile::encodeName(Path("home/pic.bmp")).constData(),
                     QFile::encodeName(Path("home/.pic.bmp")).constData()),
              0);
    LanguageScope german(0);
    const struct {
        const char* held;
        const char* refused;
        int error;
    } rows[] = {
        {"outside/pic.bmp", "home/out_pic.bmp", kLinkOutOfFolder},
        {"home/pic.bmp", "home/.pic.bmp", kHiddenName},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.refused);
        // Held, as an element showing it holds it.
        const QImage held = LoadPictureFile(Path(r.held));
        ASSERT_FALSE(held.isNull());
        QString error;
        EXPECT_TRUE(LoadPictureFile(Path(r.refused), &error).isNull());
        EXPECT_EQ(error, FileErrorText(r.error));
    }
}

// A place that writes a file the project names: it writes `name`.
struct Writer {
    const char* place;
    QString tag;
    std::function<void(const QString& name)> write;
    // What a link inside the project's folder leads to holds afterwards.
    QByteArray written;
};

TEST_F(NameGate, EveryWriterOfAProjectsFileWritesNeitherOutOfItsFolderNorIntoWhatIsNoFile) {
    const std::vector<Writer> writers = {
        {"panel's save button (*.EST)", QStringLiteral("save.est"),
         [](const QString& name) {
             TFrontplatte panel;
             panel.AskSaveFileName = [name](const QString&) { return name; };
             panel.Options.SaveBtn = true;
             panel.SetRunMode(true);
             panel.SaveBtnClick();
         },
         "[Zenvarit]"},
        {"side file (component states)", QStringLiteral("state.set"),
         [](const QString& name) {
             IniFile side(name, IniFile::Links::KeptInFolder);
             side.WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("1"));
             side.UpdateFile();
         },
         "[S]"},
        {"component writers (byte file writer, recorders, exports) unasked", QStringLiteral("w.txt"),
         [](const QString& name) { JudgedWrite().Replace(name, "written"); }, "written"},
    };
    for (const Writer& writer : writers) {
        for (const Kind kind : kKinds) {
            SCOPED_TRACE(std::string(writer.place) + ", " + KindName(kind));
            QString fifo;
            const QString name = Make(kind, writer.tag, "[Old]\r\nx=1\r\n", fifo);
            const TreeSnapshot outside = Outside();
            {
                std::unique_ptr<BlockGuard> guard =
                    fifo.isEmpty() ? nullptr : std::make_unique<BlockGuard>(fifo);
                writer.write(name);
                if (guard) {
                    EXPECT_FALSE(guard->Fired()) << "waited on the FIFO";
                }
            }
            if (kind == Kind::LinkIn) {
                QFile f(Path("home/real_") + writer.tag);
                ASSERT_TRUE(f.open(QIODevice::ReadOnly));
                EXPECT_TRUE(f.readAll().contains(writer.written));
            }
            if (kind == Kind::Fifo) {
                struct stat st {};
                EXPECT_TRUE(::lstat(QFile::encodeName(fifo).constData(), &st) == 0 && S_ISFIFO(st.st_mode));
            }
            EXPECT_EQ(ChangesBetween(outside, Outside()), QStringList());
        }
    }
    // A component's write the question did not cover is asked about first: the names that
    // lead out of the folder or to a hidden file need the user's word.
    QString fifo;
    for (const Kind kind : {Kind::LinkOut, Kind::LinkBeside, Kind::HiddenFolder, Kind::HiddenFile})
        EXPECT_FALSE(WritableWithoutAsking(Make(kind, QStringLiteral("asked.txt"), "x", fifo)))
            << KindName(kind);
}

TEST_F(NameGate, MediaManifestsAndPlaylistsNamingAFifoNeverMakeTheLibraryWait) {
    struct Row {
        const char* what;
        const char* file;
        QByteArray text;
        const char* fifo;
    };
    const Row rows[] = {
        {"a DASH manifest written in lower case", "clip.mpd",
         "<?xml version=\"1.0\"?>\n<mpd xmlns=\"urn:mpeg:dash:schema:mpd:2011\" type=\"static\" "
         "mediaPresentationDuration=\"PT2S\" minBufferTime=\"PT1S\" "
         "profiles=\"urn:mpeg:dash:profile:isoff-on-demand:2011\"><Period><AdaptationSet "
         "mimeType=\"audio/mp4\">"
         "<Representation id=\"a\" bandwidth=\"64000\" codecs=\"mp4a.40.2\"><BaseURL>seg.mp4</BaseURL>"
         "</Representation></AdaptationSet></Period></mpd>\n",
         "seg.mp4"},
        {"an HLS entry with a leading blank", "blank.m3u8",
         "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\n x.ts\n#EXT-X-ENDLIST\n", " x.ts"},
        {"an HLS map with an unquoted URI", "map.m3u8",
         "#EXTM3U\n#EXT-X-VERSION:6\n#EXT-X-TARGETDURATION:2\n#EXT-X-MAP:URI=init.mp4\n#EXTINF:2,\n"
         "part.mp4\n#EXT-X-ENDLIST\n",
         "init.mp4"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const QString fifo = Path("home/") + QString::fromLatin1(row.fifo);
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        Put(Path("home/part.mp4"), QByteArray(64, '\0'));
        Put(Path("home/") + row.file, row.text);
        {
            BlockGuard guard(fifo);
            // The library tells a list of further files for what it is: not played.
            EXPECT_EQ(MediumState(Path("home/") + row.file).Failure, MediumFailure::NotPlayable);
            EXPECT_FALSE(guard.Fired()) << "the library waited on the FIFO";
        }
        ::unlink(QFile::encodeName(fifo).constData());
    }
}

namespace {

// The peak of the memory the process has held, in KiB, since it was last reset (or since it
// began, where the system keeps no reset).
qint64 PeakResidentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

void ResetPeakResident() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

quint32 Crc32(const QByteArray& bytes) {
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

// `png` declaring `w` x `h` pixels in its header (its data stay those of the small picture).
QByteArray PngDeclaring(QByteArray png, quint32 w, quint32 h) {
    const auto be32 = [](quint32 v) {
        const char b[4] = {char(v >> 24), char((v >> 16) & 0xFF), char((v >> 8) & 0xFF), char(v & 0xFF)};
        return QByteArray(b, 4);
    };
    // The signature, the header's length and type, then its width and height; its CRC after
    // its 13 bytes covers the type and the data.
    png.replace(16, 8, be32(w) + be32(h));
    png.replace(29, 4, be32(Crc32(png.mid(12, 17))));
    return png;
}

// An icon whose directory says 256 x 256 and which holds `png`.
QByteArray IconHolding(const QByteArray& png) {
    QByteArray ico("\0\0\1\0\1\0", 6);
    ico += QByteArray("\0\0\0\0\1\0\x20\0", 8);
    for (const quint32 v : {quint32(png.size()), quint32(22)})
        for (int i = 0; i < 4; ++i) ico += char((v >> (8 * i)) & 0xFF);
    return ico + png;
}

}  // namespace

// What a file holds may be hostile too: a medium that holds the library's open, reads or
// memory without bound, and an icon whose decoding is larger than its directory says. Each is
// refused within its bound of time and memory.
TEST_F(NameGate, HostileContentIsRefusedWithinItsBounds) {
    const int deadline = MediumStream::SetOpenDeadlineMs(3000);
    const qint64 budget = SetPictureBudget(qint64(64) << 20);
    LanguageScope german(0);
    struct Row {
        const char* what;
        std::function<bool(const QString& folder)> make;
        // What went wrong, empty when nothing did.
        std::function<QString(const QString& folder)> check;
    };
    const auto mediumRefused = [](const QString& file, MediumFailure failure, int withinMs) {
        QElapsedTimer t;
        t.start();
        const MediumStream::State state = MediumState(file, withinMs);
        if (state.Failure != failure)
            return QStringLiteral("not refused as expected within %1 ms: ready %2, failure %3")
                .arg(withinMs)
                .arg(state.Ready)
                .arg(int(state.Failure));
        return t.elapsed() > withinMs ? QStringLiteral("refused after %1 ms").arg(t.elapsed()) : QString();
    };
    const Row rows[] = {
        {"medium: a live playlist that never ends",
         [](const QString& folder) { return WriteEndlessPlaylist(folder + QStringLiteral("/live.m3u8")); },
         [&](const QString& folder) {
             return mediumRefused(folder + QStringLiteral("/live.m3u8"), MediumFailure::NotPlayable, 10000);
         }},
        {"medium: a wave file whose header is followed by 64 GiB of zeros",
         [](const QString& folder) { return WriteZeroWave(folder + QStringLiteral("/zeros.wav"), qint64(64) << 30); },
         [&](const QString& folder) {
             return mediumRefused(folder + QStringLiteral("/zeros.wav"), MediumFailure::NotInTime, 3000 + 3000);
         }},
        {"medium: a master playlist naming eight times a 16 MB variant, its lines ended by NUL",
         [](const QString& folder) {
             return WriteNulMasterPlaylist(folder + QStringLiteral("/master.m3u8"), qint64(16) << 20);
         },
         [&](const QString& folder) {
             ResetPeakResident();
             const qint64 before = PeakResidentKiB();
             QString wrong = mediumRefused(folder + QStringLiteral("/master.m3u8"), MediumFailure::NotPlayable, 10000);
             const qint64 grown = (PeakResidentKiB() - before) >> 10;
             if (wrong.isEmpty() && grown > 100) wrong = QStringLiteral("the memory grew by %1 MiB").arg(grown);
             return wrong;
         }},
        {"picture: an icon whose directory says 256 x 256 holding a PNG of 8192 x 8192",
         [](const QString& folder) {
             QFile f(folder + QStringLiteral("/big.ico"));
             const QByteArray ico = IconHolding(PngDeclaring(PngBytes(), 8192, 8192));
             return f.open(QIODevice::WriteOnly) && f.write(ico) == ico.size();
         },
         [](const QString& folder) {
             QString error;
             const QImage icon = LoadPictureFile(folder + QStringLiteral("/big.ico"), &error, PictureFormat::ByContent);
             // The decoding is reserved at its size, 256 MiB, which the budget of 64 MiB refuses.
             if (!icon.isNull()) return QStringLiteral("decoded");
             return error.contains(QStringLiteral("8192 × 8192")) && error.contains(QStringLiteral("64 MiB"))
                        ? QString()
                        : QStringLiteral("refused otherwise: ") + error;
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(row.make(Path("home")));
        EXPECT_EQ(row.check(Path("home")).toStdString(), "");
        EXPECT_EQ(PictureBytesInUse(), 0);
    }
    SetPictureBudget(budget);
    MediumStream::SetOpenDeadlineMs(deadline);
}

// Every component that names files (for the build, or to read them itself) reads them through
// a row above; a new one must be added to the table.
TEST(NameGateTable, NamesEveryComponentKindWithAFile) {
    const QStringList covered = {QStringLiteral("TBTFileRead"),    QStringLiteral("TBTSound"),
                                 QStringLiteral("TBTSampler"),     QStringLiteral("TBTGraf"),
                                 QStringLiteral("TBTMediaPlayer"), QStringLiteral("TBTProjektor"),
                                 QStringLiteral("TBTEmailSenden")};
    QStringList found;
    for (const QString& name : RegisteredClassesInOrder(ProgramRegistry())) {
        std::unique_ptr<TBauteil> object;
        try {
            object = ProgramRegistry().Create(name);
        } catch (...) {
            continue;
        }
        if (dynamic_cast<IBundledFiles*>(object.get()) || dynamic_cast<IReadsNamedFiles*>(object.get()))
            found << name;
    }
    found.sort();
    QStringList expected = covered;
    expected.sort();
    EXPECT_EQ(found, expected);
}

}  // namespace
