// Every place a project names a file, read or written, against every hostile kind of name a
// project sent by someone else may hold: a link out of its folder, a link that stays inside it,
// a hidden file below it (the folder being a home folder), a FIFO and a device; and for media,
// manifests and playlists whose entries name a FIFO. Each row is refused, asked about or
// bounded, never waits, and nothing outside the project's folder changes or is copied.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <functional>

#include "app/ClassRegistration.h"
#include "app/Compiler.h"
#include "components/analog/AudioSystem.h"
#include "components/analog/ByteFiles.h"
#include "components/analog/DataRecorders.h"
#include "components/digital/Memories.h"
#include "core/services/Globals.h"
#include "core/sheet/ActiveContent.h"
#include "core/sheet/NeighbourServices.h"
#include "frontpanel/Frontplatte.h"
#include "frontpanel/MediaBackend.h"
#include "frontpanel/MediaGate.h"
#include "frontpanel/PanelSettings.h"
#include "frontpanel/Picture.h"
#include "instruments/GrfFile.h"
#include "platform/FileIO.h"
#include "platform/IniFile.h"
#include "support/ComponentBench.h"
#include "support/NonRegularFiles.h"
#include "support/TreeSnapshot.h"

namespace {

// The hostile kinds of name, each as the project's file names it.
enum class Kind { LinkOut, LinkIn, Hidden, Fifo, Device };
const Kind kKinds[] = {Kind::LinkOut, Kind::LinkIn, Kind::Hidden, Kind::Fifo, Kind::Device};

const char* KindName(Kind kind) {
    switch (kind) {
        case Kind::LinkOut:
            return "a link out of the project's folder";
        case Kind::LinkIn:
            return "a link inside the project's folder";
        case Kind::Hidden:
            return "a hidden file below the project's folder";
        case Kind::Fifo:
            return "a FIFO";
        case Kind::Device:
            return "a device";
    }
    return "";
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

QByteArray GrfBytes() {
    GrfRecording g;
    g.TimebaseIndex = 1;
    GrfRecording::Channel& channel = g.Channels.emplace_back();
    channel.Name = QStringLiteral("K");
    channel.Samples.push_back({0.0, 1.0});
    return GrfFileBytes(g);
}

// The media library's own open of a name, as the media framework calls it (through the
// program's gate, which stands in for it), and its close. The library is the one the
// framework loads.
struct MediaLibrary {
    using Open = int (*)(void**, const char*, const void*, void**);
    using Close = void (*)(void**);
    void* handle = ::dlopen("libavformat.so.59", RTLD_NOW | RTLD_LOCAL);
    Open open = reinterpret_cast<Open>(::dlsym(RTLD_DEFAULT, "avformat_open_input"));
    Close close = handle ? reinterpret_cast<Close>(::dlsym(handle, "avformat_close_input")) : nullptr;

    // 0 when the library opened the medium (and found what it holds), else its error.
    int OpenMedium(const QString& path) const {
        EXPECT_TRUE(GateMediaOpens(ProjectFolder)) << "the media library is not held to the gate";
        void* context = nullptr;
        const int error = open(&context, QFile::encodeName(path).constData(), nullptr, nullptr);
        if (error == 0) close(&context);
        return error;
    }
};

// A project in a home folder, a folder beside it that the project must not reach, and the
// program's folder.
class NameGate : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        savedProject = ProjectFolder;
        savedApp = AppFolder;
        QDir(root.path()).mkpath(QStringLiteral("home"));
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
            case Kind::LinkIn: {
                // Beside the link: a file the project's folder holds under another name.
                Put(Path("home/real_") + tag, content);
                const QString link = Path("home/in_") + tag;
                QFile::link(QStringLiteral("real_") + tag, link);
                return link;
            }
            case Kind::Hidden:
                Put(Path("home/.hidden/") + tag, content);
                return Path("home/.hidden/") + tag;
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
         [](const QString& name, const QByteArray&) { return !SoundFileToPlay(name).isEmpty(); }},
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
        {"medium, the element's check (TBTMediaPlayer)", QStringLiteral("clip.wav"), WaveBytes(),
         [](const QString& name, const QByteArray&) { return MediumRefusal(name).isEmpty(); }},
        {"medium, the media library's own open (TBTMediaPlayer)", QStringLiteral("play.wav"), WaveBytes(),
         [](const QString& name, const QByteArray&) { return MediaLibrary().OpenMedium(name) == 0; }},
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
    MediaLibrary media;
    ASSERT_TRUE(media.handle && media.open && media.close) << "the media library is not there";
    for (const Reader& reader : Readers(target)) {
        for (const Kind kind : kKinds) {
            SCOPED_TRACE(std::string(reader.place) + ", " + KindName(kind));
            QString fifo;
            const QString name = Make(kind, reader.tag, reader.content, fifo);
            ASSERT_FALSE(name.isEmpty());
            const TreeSnapshot outside = SnapshotOf(Path("outside"));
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
            const bool expected = kind == Kind::LinkIn || (kind == Kind::Hidden && reader.readsHidden);
            EXPECT_EQ(read, expected);
            EXPECT_EQ(ChangesBetween(outside, SnapshotOf(Path("outside"))), QStringList());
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
            const TreeSnapshot outside = SnapshotOf(Path("outside"));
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
            EXPECT_EQ(ChangesBetween(outside, SnapshotOf(Path("outside"))), QStringList());
        }
    }
    // A component's write the question did not cover is asked about first: the names that
    // lead out of the folder or to a hidden file need the user's word.
    QString fifo;
    for (const Kind kind : {Kind::LinkOut, Kind::Hidden})
        EXPECT_FALSE(WritableWithoutAsking(Make(kind, QStringLiteral("asked.txt"), "x", fifo)))
            << KindName(kind);
}

TEST_F(NameGate, MediaManifestsAndPlaylistsNamingAFifoNeverMakeTheLibraryWait) {
    MediaLibrary media;
    ASSERT_TRUE(media.handle && media.open && media.close) << "the media library is not there";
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
            media.OpenMedium(Path("home/") + row.file);
            EXPECT_FALSE(guard.Fired()) << "the library waited on the FIFO";
        }
        ::unlink(QFile::encodeName(fifo).constData());
    }
}

// Every component that names files for the build reads them through a row above; a new one
// must be added to the table.
TEST(NameGateTable, NamesEveryComponentKindWithAFile) {
    const QStringList covered = {QStringLiteral("TBTFileRead"),    QStringLiteral("TBTSound"),
                                 QStringLiteral("TBTSampler"),     QStringLiteral("TBTGraf"),
                                 QStringLiteral("TBTMediaPlayer"), QStringLiteral("TBTProjektor")};
    QStringList found;
    for (const QString& name : RegisteredClassesInOrder(ProgramRegistry())) {
        std::unique_ptr<TBauteil> object;
        try {
            object = ProgramRegistry().Create(name);
        } catch (...) {
            continue;
        }
        if (dynamic_cast<IBundledFiles*>(object.get())) found << name;
    }
    found.sort();
    QStringList expected = covered;
    expected.sort();
    EXPECT_EQ(found, expected);
}

}  // namespace
