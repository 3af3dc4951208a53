// Which media the player may hand to the media library: a file and every local file it leads
// to (the entries of playlists and concatenation lists) must be regular files, since the
// library opens them in the user-interface thread and would wait there on a FIFO.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "frontpanel/MediaBackend.h"
#include "support/ComponentBench.h"

namespace {

void Write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

}  // namespace

TEST(MediumRefusal, EveryFileAMediumLeadsToMustBeARegularFile) {
    QTemporaryDir dir;
    const auto at = [&](const char* name) { return dir.filePath(QString::fromLatin1(name)); };
    Write(at("seg.ts"), QByteArray(188, 'G'));
    Write(at("sub/seg.ts"), QByteArray(188, 'G'));
    Write(at("init.mp4"), "....ftypisom");
    ASSERT_EQ(::mkfifo(QFile::encodeName(at("q.ts")).constData(), 0600), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(at("sub/q.ts")).constData(), 0600), 0);
    const QByteArray fifo = QFile::encodeName(at("q.ts"));

    const struct {
        const char* what;
        const char* file;
        QByteArray text;  // written to `file` unless empty
        bool refused;
    } rows[] = {
        {"a medium", "seg.ts", {}, false},
        {"a FIFO itself", "q.ts", {}, true},
        {"a directory", "sub", {}, true},
        {"a missing file", "gone.ts", {}, true},
        {"segments that are files", "ok.m3u8",
         "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXT-X-MAP:URI=\"init.mp4\"\n#EXTINF:2,\nseg.ts\n#EXTINF:2,\nsub/"
         "seg.ts\n"
         "#EXTINF:2,\nmissing.ts\n#EXTINF:2,\nhttp://example.org/n.ts\n#EXT-X-ENDLIST\n",
         false},
        {"a segment that is a FIFO", "clip.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\nq.ts\n",
         true},
        {"CR LF lines and a byte-order mark", "crlf.m3u8",
         "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:2,\r\nseg.ts\r\n#EXTINF:2,\r\nq.ts\r\n", true},
        {"a FIFO by file URL", "url.m3u8", "#EXTM3U\n#EXTINF:2,\nfile://" + fifo + "\n", true},
        {"a FIFO by absolute name behind crypto", "crypto.m3u8", "#EXTM3U\n#EXTINF:2,\ncrypto+" + fifo + "\n",
         true},
        {"a key that is a FIFO", "key.m3u8",
         "#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI=\"q.ts\",IV=0x1\n#EXTINF:2,\nseg.ts\n", true},
        {"a device", "dev.m3u8", "#EXTM3U\n#EXTINF:2,\n/dev/null\n", true},
        {"a variant whose segment is a FIFO", "master.m3u8",
         "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nsub/v.m3u8\n", true},
        {"a concatenation list with a FIFO", "list.ffconcat",
         "ffconcat version 1.0\nfile seg.ts\nfile 'sub/q.ts'\n", true},
        {"a concatenation list of files", "good.ffconcat",
         "ffconcat version 1.0\nfile seg.ts\nfile 'sub/seg.ts'\n", false},
        {"playlists that name each other", "a.m3u8", "#EXTM3U\n#EXTINF:2,\nb.m3u8\n#EXTINF:2,\nseg.ts\n",
         false},
        {"a DASH manifest", "m.mpd", "<?xml version=\"1.0\"?>\n<MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\">",
         true},
        {"a session description", "s.sdp", "v=0\r\no=- 0 0 IN IP4 127.0.0.1\r\nc=IN IP4 127.0.0.1\r\n", true},
    };
    Write(at("sub/v.m3u8"), "#EXTM3U\n#EXTINF:2,\nq.ts\n");
    Write(at("b.m3u8"), "#EXTM3U\n#EXTINF:2,\na.m3u8\n");
    for (const auto& r : rows)
        if (!r.text.isEmpty()) Write(at(r.file), r.text);
    for (const auto& r : rows) {
        const QString why = MediumRefusal(at(r.file));
        EXPECT_EQ(!why.isEmpty(), r.refused) << r.what << ": " << why.toStdString();
    }
}

TEST(MediumRefusal, BoundsWhatItReads) {
    QTemporaryDir dir;
    // Playlists nested deeper than any medium nests them, and a list of more files than any
    // medium names: refused without reading on.
    for (int i = 0; i < 10; ++i)
        Write(dir.filePath(QStringLiteral("n%1.m3u8").arg(i)),
              "#EXTM3U\n#EXTINF:2,\nn" + QByteArray::number(i + 1) + ".m3u8\n");
    Write(dir.filePath(QStringLiteral("n10.m3u8")), "#EXTM3U\n");
    EXPECT_FALSE(MediumRefusal(dir.filePath(QStringLiteral("n0.m3u8"))).isEmpty());
    EXPECT_TRUE(MediumRefusal(dir.filePath(QStringLiteral("n4.m3u8"))).isEmpty());

    QByteArray many = "#EXTM3U\n";
    for (int i = 0; i < 20'001; ++i) many += "#EXTINF:2,\nm" + QByteArray::number(i) + ".ts\n";
    Write(dir.filePath(QStringLiteral("many.m3u8")), many);
    EXPECT_FALSE(MediumRefusal(dir.filePath(QStringLiteral("many.m3u8"))).isEmpty());
}

// The real player is handed a playlist whose segment is a FIFO: opening returns at once and the
// element is told that the medium cannot be played; nothing waits on the FIFO.
TEST(MediaPlayerSmoke, APlaylistWithAFifoSegmentIsRefusedWithoutWaiting) {
    LanguageScope german(0);
    QTemporaryDir dir;
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("q.ts"))).constData(), 0600), 0);
    Write(dir.filePath(QStringLiteral("clip.m3u8")), "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\nq.ts\n");
    std::unique_ptr<MediaBackend> media = CreateQtMediaBackend();
    QElapsedTimer t;
    t.start();
    media->Open(dir.filePath(QStringLiteral("clip.m3u8")));
    // An open that waited on the FIFO would never return.
    EXPECT_LT(t.elapsed(), 10000);
    while (media->Problem().isEmpty() && t.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(media->Problem(), QStringLiteral("Medium kann nicht abgespielt werden"));
    EXPECT_EQ(media->Length(), 0);
}
