#include "frontpanel/MediaGate.h"

#include <dlfcn.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/FileIO.h"
#include "platform/OpenedName.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

using OpenInput = int (*)(AVFormatContext**, const char*, const AVInputFormat*, AVDictionary**);
using AllocContext = AVFormatContext* (*)();
using Version = unsigned (*)();
using IoOpen = int (*)(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**);

// The media library's own functions, from the library the media framework loaded; all null
// when it is not the one this program was built for (its context would not be the one known
// here).
using Duplicate = char* (*)(const char*);

struct Library {
    OpenInput Open = nullptr;
    AllocContext Alloc = nullptr;
    Duplicate Strdup = nullptr;
};

// The formats the library may read: each reads one file, or (HLS, with its keys and maps)
// opens every other file through the context's own open, which is the gate. A format that
// opens files its own way (a DASH manifest's segments) is not among them.
constexpr char kFormats[] =
    "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,avi,wav,w64,mp3,flac,ogg,aac,asf,mpegts,mpeg,mpegvideo,flv,"
    "hls,aiff,au,amr,ac3,eac3,dts,truehd,mjpeg,m4v,h264,hevc,wv,ape,mpc,mpc8,tta,caf,voc,xwma";

Library FindLibrary() {
    const QByteArray soname = "libavformat.so." + QByteArray::number(LIBAVFORMAT_VERSION_MAJOR);
    // Loaded by the media framework; it stays loaded with it, so the handle is never closed.
    void* handle = ::dlopen(soname.constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (!handle) return {};
    const auto version = reinterpret_cast<Version>(::dlsym(handle, "avformat_version"));
    if (!version || AV_VERSION_MAJOR(version()) != LIBAVFORMAT_VERSION_MAJOR) return {};
    Library library;
    library.Open = reinterpret_cast<OpenInput>(::dlsym(handle, "avformat_open_input"));
    library.Alloc = reinterpret_cast<AllocContext>(::dlsym(handle, "avformat_alloc_context"));
    const QByteArray util = "libavutil.so." + QByteArray::number(LIBAVUTIL_VERSION_MAJOR);
    if (void* utilities = ::dlopen(util.constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD))
        library.Strdup = reinterpret_cast<Duplicate>(::dlsym(utilities, "av_strdup"));
    if (!library.Open || !library.Alloc || !library.Strdup) return {};
    return library;
}

std::mutex gMutex;
Library gLibrary;
bool gLibraryLooked = false;
// The library's own open of a name, which the gate hands what it let pass.
IoOpen gNextOpen = nullptr;
QString gProjectFolder;

Library TheLibrary() {
    const std::lock_guard lock(gMutex);
    if (!gLibraryLooked || !gLibrary.Open) {
        gLibrary = FindLibrary();
        gLibraryLooked = true;
    }
    return gLibrary;
}

// The file a name the library opens stands for, as its file protocol takes it: "file:" and
// then the path as it stands, or a name without a protocol. Null for any other protocol (a
// network address, a pipe, a protocol wrapped around another).
QByteArray LocalPath(const QByteArray& url) {
    static const char kSchemeCharacters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-.";
    const size_t scheme = std::strspn(url.constData(), kSchemeCharacters);
    if (qsizetype(scheme) < url.size() && url[qsizetype(scheme)] == ':')
        return url.startsWith("file:") ? url.mid(5) : QByteArray();
    // "subfile,<options>:<name>" is a protocol too.
    if (url.startsWith("subfile,")) return QByteArray();
    return url;
}

// The library's one way to open a name: through the gate, then the library's own open of the
// file the gate opened (its descriptor's name stands for that very file, wherever the name
// leads now).
int GatedOpen(AVFormatContext* context, AVIOContext** pb, const char* url, int flags,
              AVDictionary** options) {
    IoOpen next = nullptr;
    QString folder;
    {
        const std::lock_guard lock(gMutex);
        next = gNextOpen;
        folder = gProjectFolder;
    }
    if (!next || !url || (flags & AVIO_FLAG_WRITE)) return AVERROR(EACCES);
    const QByteArray path = LocalPath(QByteArray(url));
    if (path.isEmpty()) return AVERROR(EACCES);
    const QString name = QFile::decodeName(path);
    const OpenedName opened(name);
    const int refused = NameGateError(name, opened, NameRule::Project, folder);
    const int fd = refused ? -1 : opened.OpenForReading();
    if (fd < 0) return AVERROR(refused ? refused : errno);
    const QByteArray held = "file:/proc/self/fd/" + QByteArray::number(fd);
    const int result = next(context, pb, held.constData(), flags, options);
    ::close(fd);
    return result;
}

}  // namespace

// The media framework opens every medium through this function: in this program it is this
// one (the executable exports it, so the framework's call finds it first), which makes the
// gate the library's open of every name before the library's own function goes on.
extern "C" __attribute__((visibility("default"))) int avformat_open_input(AVFormatContext** ps,
                                                                          const char* url,
                                                                          const AVInputFormat* format,
                                                                          AVDictionary** options) {
    const Library library = TheLibrary();
    if (!library.Open) return AVERROR(ENOSYS);
    if (!ps) return AVERROR(EINVAL);
    if (!*ps && !(*ps = library.Alloc())) return AVERROR(ENOMEM);
    {
        // The library's own open of names, the same in every context it makes, is replaced; a
        // stricter one that the library puts in a context of its own (a playlist's segment,
        // which may open nothing beside it) stays.
        const std::lock_guard lock(gMutex);
        if (!gNextOpen) gNextOpen = (*ps)->io_open;
        if ((*ps)->io_open == gNextOpen) (*ps)->io_open = GatedOpen;
    }
    if (!(*ps)->format_whitelist && !((*ps)->format_whitelist = library.Strdup(kFormats))) return AVERROR(ENOMEM);
    return library.Open(ps, url, format, options);
}

bool GateMediaOpens(const QString& projectFolder) {
    {
        const std::lock_guard lock(gMutex);
        gProjectFolder = projectFolder;
    }
    // The framework's call reaches this program's function only when it is the first the
    // system finds under the name.
    if (::dlsym(RTLD_DEFAULT, "avformat_open_input") != reinterpret_cast<void*>(&avformat_open_input))
        return false;
    return TheLibrary().Open != nullptr;
}
