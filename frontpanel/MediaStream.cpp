#include "frontpanel/MediaStream.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <list>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "core/services/Files.h"
#include "core/services/Language.h"
#include "core/stream/PictureBudget.h"
#include "platform/FileIO.h"
#include "platform/PictureSize.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace {

using SteadyClock = std::chrono::steady_clock;
using std::chrono::milliseconds;

std::atomic<int> gDeadlineMs{5000};
std::atomic<int> gRunning{0};

// The formats the library may take: each is one file. A playlist or a manifest (HLS, DASH, a
// concatenation list, a picture sequence) is not among them: the library detects it as what it
// is, and the detection refuses it.
constexpr char kFormats[] =
    "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,avi,wav,w64,mp3,flac,ogg,aac,asf,mpegts,mpeg,mpegvideo,flv,"
    "aiff,au,amr,ac3,eac3,dts,truehd,mjpeg,m4v,h264,hevc,wv,ape,mpc,mpc8,tta,caf,voc,xwma";
// Far beyond a medium of a front panel; each stream the library finds gets a decoder.
constexpr int kMaxStreams = 32;
// How far ahead of the position the sound is read, and what waits for the device at most.
constexpr int64_t kLeadMs = 250;
constexpr int kRingMs = 1000;
// Decoded frames of a video waiting for their time.
constexpr size_t kQueuedFrames = 3;
constexpr int kIoBufferBytes = 64 * 1024;
// No allocation of the library is larger: a video's largest frame (its largest picture at eight
// bytes a pixel) fits, an index of millions of entries that a file claims in a few bytes does
// not.
constexpr size_t kMaxLibraryAllocation = size_t(64) << 20;
// Opens inside the library at a time in the whole program, streams let go included.
constexpr int kOpensAtATime = 2;
// How long the end of the program waits for the streams' threads to end.
constexpr int kEndWaitMs = 3000;
// How many boxes of an MP4 file are looked at before its tables are taken for too many.
constexpr int64_t kMaxMp4Boxes = 1'000'000;
// How many pixels a decoder may allocate for one picture of its own, for each pixel the video
// declares: its scratch pictures are larger than the frames it gives.
constexpr int64_t kDecoderRoom = 8;

int64_t MsSince(SteadyClock::time_point t) {
    return std::chrono::duration_cast<milliseconds>(SteadyClock::now() - t).count();
}

}  // namespace

// ---------------------------------------------------------------- what both sides share

struct MediumStream::Shared {
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::atomic<bool> cancel{false};
    std::function<void()> changed;

    State state;
    // The position: `anchorMs` at `anchorAt`, moving on while the medium plays.
    int64_t anchorMs = 0;
    SteadyClock::time_point anchorAt = SteadyClock::now();
    QImage picture;

    // What the thread is asked to do.
    bool wantPlay = false;
    bool seekAsked = false;
    double seekTo = 0;
    // The size the pictures are made at, and whether it changed since the thread made one.
    QSize display;
    bool displayAsked = false;

    // The sound waiting for the device: `fill` bytes from `read` on, round the ring.
    std::vector<char> ring;
    size_t read = 0;
    size_t fill = 0;
    int frameBytes = 4;

    int64_t PositionLocked() const {
        int64_t ms = anchorMs;
        if (state.Playing) ms += MsSince(anchorAt);
        if (state.LengthMs > 0) ms = std::min(ms, state.LengthMs);
        return std::max<int64_t>(0, ms);
    }
    // Under the lock: the one who listens is told (and nobody once the stream is gone).
    void NotifyLocked() const {
        if (changed) changed();
    }
    void ClearSoundLocked() {
        read = 0;
        fill = 0;
    }
};

namespace {

// ---------------------------------------------------------------- what an MP4 file claims

// The entries that the sample tables of an MP4 file make the library build, counted before
// it opens the file: a few bytes of a table may claim millions of samples, each an entry of
// its index. Of each track the samples its sizes table claims (sound stored as plain samples
// is indexed by its chunks instead), and the samples of every run of a fragment. Only the
// boxes' headers and their counts are read.
class Mp4Claims {
public:
    Mp4Claims(int fd, int64_t size, std::function<bool()> stopped)
        : fd_(fd), size_(size), stopped_(std::move(stopped)) {}

    // The entries claimed, or -1 when they cannot be counted (too many boxes, a compressed
    // index, the walk was stopped).
    int64_t Entries() {
        if (!Walk(0, size_, 0, nullptr)) return -1;
        return int64_t(std::min<uint64_t>(total_, uint64_t(INT64_MAX)));
    }

private:
    struct Track {
        uint32_t handler = 0;
        uint64_t sizes = 0;
        uint64_t chunks = 0;
        uint32_t timings = 0;
        uint32_t firstDelta = 0;
        // The samples of the chunks up to the last run of chunks, and that last run.
        uint64_t chunkSamples = 0;
        uint64_t lastFirstChunk = 0;
        uint64_t lastPerChunk = 0;
    };

    static uint32_t U32(const uint8_t* b) {
        return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
    }
    static uint64_t U64(const uint8_t* b) { return uint64_t(U32(b)) << 32 | U32(b + 4); }
    static constexpr uint32_t Tag(const char (&t)[5]) {
        return uint32_t(uint8_t(t[0])) << 24 | uint32_t(uint8_t(t[1])) << 16 | uint32_t(uint8_t(t[2])) << 8 |
               uint8_t(t[3]);
    }
    static uint64_t Add(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }
    static uint64_t Times(uint64_t a, uint64_t b) { return b && a > UINT64_MAX / b ? UINT64_MAX : a * b; }

    bool Read(int64_t at, uint8_t* into, size_t n) const {
        ssize_t got;
        do {
            got = ::pread(fd_, into, n, off_t(at));
        } while (got < 0 && errno == EINTR);
        return got == ssize_t(n);
    }

    // What a track claims once all its boxes are read.
    static uint64_t TrackEntries(const Track& t) {
        const uint64_t lastRun =
            t.chunks >= t.lastFirstChunk && t.lastFirstChunk > 0 ? t.chunks - t.lastFirstChunk + 1 : 0;
        const uint64_t chunkSamples = Add(t.chunkSamples, Times(lastRun, t.lastPerChunk));
        // Plain samples of sound, told by one timing of one tick each, are indexed a chunk at a
        // time: an entry for at least 160 samples, and one for each chunk.
        if (t.handler == Tag("soun") && t.timings == 1 && t.firstDelta == 1)
            return Add(chunkSamples / 160, t.chunks);
        return t.sizes;
    }

    // Reads the runs of chunks of a sample-to-chunk table of `entries` at `at`, a block of runs
    // at a time.
    bool ReadChunkRuns(int64_t at, uint64_t entries, Track& t) {
        constexpr uint64_t kBlock = 4096;
        std::vector<uint8_t> runs(kBlock * 12);
        for (uint64_t i = 0; i < entries; i += kBlock) {
            const uint64_t n = std::min(kBlock, entries - i);
            if (stopped_()) return false;
            if (!Read(at + int64_t(i) * 12, runs.data(), size_t(n) * 12)) return true;
            for (uint64_t k = 0; k < n; ++k) {
                const uint64_t first = U32(&runs[k * 12]), perChunk = U32(&runs[k * 12 + 4]);
                if (t.lastFirstChunk > 0 && first > t.lastFirstChunk)
                    t.chunkSamples = Add(t.chunkSamples, Times(first - t.lastFirstChunk, t.lastPerChunk));
                t.lastFirstChunk = first;
                t.lastPerChunk = perChunk;
            }
        }
        return true;
    }

    bool Walk(int64_t from, int64_t to, int depth, Track* track) {
        uint8_t h[16];
        for (int64_t at = from; at + 8 <= to;) {
            if (++boxes_ > kMaxMp4Boxes || ((boxes_ & 1023) == 0 && stopped_())) return false;
            if (!Read(at, h, 8)) return true;
            int64_t size = U32(h);
            const uint32_t type = U32(h + 4);
            int64_t header = 8;
            if (size == 1) {
                if (!Read(at + 8, h + 8, 8)) return true;
                const uint64_t large = U64(h + 8);
                size = large > uint64_t(INT64_MAX) ? INT64_MAX : int64_t(large);
                header = 16;
            } else if (size == 0) {
                size = to - at;
            }
            // A damaged box is the library's to refuse.
            if (size < header) return true;
            const int64_t end = size > to - at ? to : at + size, body = at + header;
            uint8_t b[16] = {};
            switch (type) {
                case Tag("moov"):
                case Tag("mdia"):
                case Tag("minf"):
                case Tag("stbl"):
                case Tag("moof"):
                case Tag("traf"):
                    if (depth >= 8 || !Walk(body, end, depth + 1, track)) return false;
                    break;
                case Tag("trak"): {
                    if (depth >= 8) return false;
                    Track t;
                    if (!Walk(body, end, depth + 1, &t)) return false;
                    total_ = Add(total_, TrackEntries(t));
                    break;
                }
                // A compressed index: what it claims is not seen before the library unpacks it.
                case Tag("cmov"):
                    return false;
                // The media's handler comes first; a QuickTime file's data handler follows it.
                case Tag("hdlr"):
                    if (track && !track->handler && end - body >= 12 && Read(body, b, 12))
                        track->handler = U32(b + 8);
                    break;
                case Tag("stsz"):
                case Tag("stz2"):
                    if (track && end - body >= 12 && Read(body, b, 12)) track->sizes = U32(b + 8);
                    break;
                case Tag("stco"):
                case Tag("co64"):
                    if (track && end - body >= 8 && Read(body, b, 8)) track->chunks = U32(b + 4);
                    break;
                case Tag("stts"):
                    if (track && end - body >= 16 && Read(body, b, 16)) {
                        track->timings = U32(b + 4);
                        track->firstDelta = U32(b + 12);
                    }
                    break;
                case Tag("stsc"):
                    if (track && end - body >= 8 && Read(body, b, 8)) {
                        const uint64_t entries = U32(b + 4);
                        // Each run of chunks is at least a chunk.
                        if (entries > uint64_t(kMaxClaimedSamples)) return false;
                        if (!ReadChunkRuns(
                                body + 8, std::min<uint64_t>(entries, uint64_t(end - body - 8) / 12), *track))
                            return false;
                    }
                    break;
                case Tag("trun"):
                    if (end - body >= 8 && Read(body, b, 8)) total_ = Add(total_, U32(b + 4));
                    break;
                default:
                    break;
            }
            at = end;
        }
        return true;
    }

    int fd_;
    int64_t size_;
    std::function<bool()> stopped_;
    int64_t boxes_ = 0;
    uint64_t total_ = 0;
};

// ---------------------------------------------------------------- waiting for a turn

// The opens inside the library now, in the whole program. Never torn down: a stream's thread
// left to end with the process may still give its open back.
struct OpenSlots {
    std::mutex Mutex;
    std::condition_variable Free;
    int Taken = 0;
};

OpenSlots& Slots() {
    static OpenSlots* const open = new OpenSlots;
    return *open;
}

// Waits, while `give_up` does not hold, until `free` holds under `mutex`; checks again every
// few milliseconds, as `give_up` may change without a notification.
template <typename Free, typename GiveUp>
bool WaitForTurn(std::unique_lock<std::mutex>& lock, std::condition_variable& changed, Free free,
                 GiveUp give_up) {
    while (!free()) {
        if (give_up()) return false;
        changed.wait_for(lock, milliseconds(20));
    }
    return true;
}

// A turn held: the lane's or one of the program's opens; given back when it ends.
class Turn {
public:
    Turn() = default;
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;
    ~Turn() { Leave(); }

    // Waits for the lane (none: at once) while `give_up` does not hold.
    template <typename GiveUp>
    bool EnterLane(const std::shared_ptr<MediumLane>& lane, GiveUp give_up) {
        if (!lane) return true;
        std::unique_lock lock(lane->Mutex);
        if (!WaitForTurn(
                lock, lane->Free, [&] { return !lane->Busy; }, give_up))
            return false;
        lane->Busy = true;
        lane_ = lane;
        return true;
    }
    template <typename GiveUp>
    bool EnterOpen(GiveUp give_up) {
        OpenSlots& open = Slots();
        std::unique_lock lock(open.Mutex);
        if (!WaitForTurn(
                lock, open.Free, [&] { return open.Taken < kOpensAtATime; }, give_up))
            return false;
        ++open.Taken;
        slot_ = true;
        return true;
    }
    void Leave() {
        if (slot_) {
            OpenSlots& open = Slots();
            {
                const std::lock_guard lock(open.Mutex);
                --open.Taken;
            }
            open.Free.notify_all();
            slot_ = false;
        }
        if (lane_) {
            {
                const std::lock_guard lock(lane_->Mutex);
                lane_->Busy = false;
            }
            lane_->Free.notify_all();
            lane_.reset();
        }
    }

private:
    std::shared_ptr<MediumLane> lane_;
    bool slot_ = false;
};

}  // namespace

// ---------------------------------------------------------------- the stream's thread

namespace {

class Worker {
public:
    Worker(std::shared_ptr<MediumStream::Shared> shared, MediumStream::Settings settings)
        : shared_(std::move(shared)), settings_(std::move(settings)) {}
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    void Run();

private:
    // Whether the library is to give up: the stream was let go, or it is not ready in time.
    bool Stopped() const {
        return shared_->cancel.load() || (opening_ && SteadyClock::now() > deadline_);
    }
    void Fail(MediumFailure failure, int error = 0);
    // A failure of the library while opening: too late, let go, or not a medium.
    void FailOpen();
    // Fails the medium when a video stream declares more pixels than a video may have.
    bool FailTooLarge();
    bool Open();
    // Refuses an MP4 file whose sample tables claim more entries than it can hold or a medium
    // has.
    bool TablesFit();
    bool OpenDecoders();
    AVCodecContext* OpenDecoder(const AVStream& stream, int64_t maxPixels);
    // The next frame of the video or the sound, its stream in `which`; false at the end (or
    // when the thread is to give up).
    bool NextFrame(int& which);
    int64_t FrameMs(const AVFrame& frame, int stream) const;
    void Present(const AVFrame& frame);
    // Whether a decoded frame fits in what was reserved for the frames, taking more for a
    // larger one while the budget has room.
    bool FrameFits(const AVFrame& frame);
    // Makes the pictures at the size asked for from now on.
    void ChangeDisplay(QSize size);
    void ShowAttachedPicture(const AVStream& stream);
    void PushSound(const AVFrame& frame);
    bool SoundHasRoom() const;
    // Moves to `ms` and shows the picture there.
    void SeekTo(int64_t ms);
    // One piece of playing: a frame shown, one decoded, or the end met. False when there was
    // nothing to do now.
    bool Advance(int64_t clock);
    void Playback();
    void DropQueue();

    static int ReadPacket(void* opaque, uint8_t* into, int size);
    static int64_t SeekFile(void* opaque, int64_t offset, int whence);
    static int Interrupt(void* opaque) { return static_cast<Worker*>(opaque)->Stopped() ? 1 : 0; }
    // The library's open of every further file: refused, and the medium with it.
    static int RefuseFurtherFile(AVFormatContext* format, AVIOContext**, const char*, int, AVDictionary**) {
        static_cast<Worker*>(format->opaque)->namedFurther_ = true;
        return AVERROR(EPERM);
    }

    std::shared_ptr<MediumStream::Shared> shared_;
    const MediumStream::Settings settings_;
    // The lane's turn, held as long as the thread works; one of the program's opens, held until
    // the medium is ready or failed.
    Turn laneTurn_;
    Turn openTurn_;
    SteadyClock::time_point deadline_;
    bool opening_ = true;
    bool namedFurther_ = false;

    int fd_ = -1;
    int64_t offset_ = 0;
    AVIOContext* io_ = nullptr;
    AVFormatContext* format_ = nullptr;
    int videoStream_ = -1;
    int audioStream_ = -1;
    AVCodecContext* video_ = nullptr;
    AVCodecContext* audio_ = nullptr;
    SwsContext* scale_ = nullptr;
    SwrContext* resample_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    std::deque<std::pair<AVFrame*, int64_t>> queue_;
    bool flushed_ = false;
    bool ended_ = false;
    int64_t startMs_ = 0;
    // How far the sound was read (decoded, or only its packets when it is not heard), and the
    // position before which a move drops it.
    int64_t soundReadMs_ = 0;
    int64_t dropSoundBeforeMs_ = 0;
    int64_t lastVideoMs_ = 0;
    QSize display_;
    // The pixels of a frame the reservation was taken for.
    int64_t framePixels_ = 0;
    // The frame shown last, made again when the display changes.
    AVFrame* shown_ = nullptr;
    PictureReservation reservation_;
    std::vector<uint8_t> sound_;
};

Worker::~Worker() {
    DropQueue();
    av_frame_free(&shown_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    avcodec_free_context(&video_);
    avcodec_free_context(&audio_);
    sws_freeContext(scale_);
    swr_free(&resample_);
    avformat_close_input(&format_);
    if (io_) {
        av_freep(&io_->buffer);
        avio_context_free(&io_);
    }
    if (fd_ >= 0) ::close(fd_);
}

void Worker::DropQueue() {
    for (auto& [frame, ms] : queue_) av_frame_free(&frame);
    queue_.clear();
}

void Worker::Fail(MediumFailure failure, int error) {
    const std::lock_guard lock(shared_->mutex);
    shared_->state.Failure = failure;
    shared_->state.Error = error;
    shared_->state.Ready = false;
    shared_->state.Playing = false;
    shared_->picture = QImage();
    shared_->NotifyLocked();
}

bool Worker::FailTooLarge() {
    if (shared_->cancel.load()) return false;
    for (unsigned i = 0; i < format_->nb_streams; ++i) {
        const AVCodecParameters& p = *format_->streams[i]->codecpar;
        if (p.codec_type != AVMEDIA_TYPE_VIDEO || p.width <= 0 || p.height <= 0) continue;
        if (int64_t(p.width) * p.height <= kMaxVideoPixels) continue;
        {
            const std::lock_guard lock(shared_->mutex);
            shared_->state.VideoSize = QSize(p.width, p.height);
        }
        Fail(MediumFailure::VideoTooLarge);
        return true;
    }
    return false;
}

void Worker::FailOpen() {
    if (shared_->cancel.load()) return;
    Fail(SteadyClock::now() > deadline_ ? MediumFailure::NotInTime : MediumFailure::NotPlayable);
}

int Worker::ReadPacket(void* opaque, uint8_t* into, int size) {
    auto* w = static_cast<Worker*>(opaque);
    if (w->Stopped()) return AVERROR_EXIT;
    ssize_t n;
    do {
        n = ::pread(w->fd_, into, size_t(size), off_t(w->offset_));
    } while (n < 0 && errno == EINTR);
    if (n < 0) return AVERROR(errno);
    if (n == 0) return AVERROR_EOF;
    w->offset_ += n;
    return int(n);
}

int64_t Worker::SeekFile(void* opaque, int64_t offset, int whence) {
    auto* w = static_cast<Worker*>(opaque);
    struct stat st {};
    if (whence & AVSEEK_SIZE) return ::fstat(w->fd_, &st) == 0 ? int64_t(st.st_size) : AVERROR(errno);
    int64_t to = offset;
    switch (whence & ~AVSEEK_FORCE) {
        case SEEK_SET:
            break;
        case SEEK_CUR:
            to = w->offset_ + offset;
            break;
        case SEEK_END:
            if (::fstat(w->fd_, &st) != 0) return AVERROR(errno);
            to = int64_t(st.st_size) + offset;
            break;
        default:
            return AVERROR(EINVAL);
    }
    if (to < 0) return AVERROR(EINVAL);
    w->offset_ = to;
    return to;
}

bool Worker::Open() {
    // The stream let go before this one in its lane leaves the library first, and only a few
    // opens are inside it at a time.
    const auto cancelled = [this] { return shared_->cancel.load(); };
    if (!laneTurn_.EnterLane(settings_.Lane, cancelled) || !openTurn_.EnterOpen(cancelled)) return false;
    deadline_ = SteadyClock::now() + milliseconds(gDeadlineMs.load());
    // The gate: a link out of the project's folder, a hidden name, a FIFO, a device or a folder
    // is refused, and the open never waits.
    fd_ = OpenGatedForReading(settings_.File, NameRule::Project, settings_.ProjectFolder);
    if (fd_ < 0) {
        Fail(MediumFailure::Unopened, errno);
        return false;
    }
    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferBytes));
    io_ = buffer ? avio_alloc_context(buffer, kIoBufferBytes, 0, this, ReadPacket, nullptr, SeekFile) : nullptr;
    format_ = io_ ? avformat_alloc_context() : nullptr;
    if (!format_) {
        if (!io_) av_free(buffer);
        Fail(MediumFailure::NotPlayable);
        return false;
    }
    format_->pb = io_;
    format_->flags |= AVFMT_FLAG_CUSTOM_IO;
    format_->opaque = this;
    format_->io_open = RefuseFurtherFile;
    format_->interrupt_callback = {Interrupt, this};
    format_->max_streams = kMaxStreams;
    format_->format_whitelist = av_strdup(kFormats);
    // The file's name helps the detection of formats without a signature (raw sound); the
    // library reads nothing by it.
    const QByteArray hint = QFile::encodeName(QFileInfo(settings_.File).fileName());
    // The format is detected first, so that what an MP4 file's tables claim is counted before
    // the library builds it; the open then takes the format detected (and refuses it unless it
    // is among those allowed).
    const AVInputFormat* detected = nullptr;
    if (!format_->format_whitelist ||
        av_probe_input_buffer2(io_, &detected, hint.constData(), nullptr, 0, 0) < 0 || !detected) {
        FailOpen();
        return false;
    }
    if (std::string_view(detected->name) == "mov,mp4,m4a,3gp,3g2,mj2" && !TablesFit()) return false;
    if (avformat_open_input(&format_, hint.constData(), detected, nullptr) < 0) {
        // The library frees a context it could not open.
        FailOpen();
        return false;
    }
    // A video declaring more pixels than a video may have is refused before anything of it is
    // decoded; the probe's decoders would refuse its frames and leave its size unknown.
    if (settings_.Video && FailTooLarge()) return false;
    // Every decoder the detection opens is bounded as the player's own are.
    std::vector<AVDictionary*> options(format_->nb_streams, nullptr);
    for (AVDictionary*& o : options) {
        av_dict_set(&o, "threads", "1", 0);
        av_dict_set_int(&o, "max_pixels", kMaxVideoPixels, 0);
    }
    const int found = avformat_find_stream_info(format_, options.empty() ? nullptr : options.data());
    for (AVDictionary*& o : options) av_dict_free(&o);
    if (found < 0 || namedFurther_) {
        if (namedFurther_ && !shared_->cancel.load())
            Fail(MediumFailure::NotPlayable);
        else
            FailOpen();
        return false;
    }
    if (format_->start_time != AV_NOPTS_VALUE) startMs_ = format_->start_time / 1000;
    return OpenDecoders();
}

bool Worker::TablesFit() {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        Fail(MediumFailure::Unopened, errno);
        return false;
    }
    const int64_t entries = Mp4Claims(fd_, st.st_size, [this] { return Stopped(); }).Entries();
    if (Stopped()) {
        FailOpen();
        return false;
    }
    // Every sample takes at least a byte of the file.
    if (entries < 0 || entries > kMaxClaimedSamples || entries > int64_t(st.st_size)) {
        Fail(MediumFailure::TablesTooLarge);
        return false;
    }
    return true;
}

AVCodecContext* Worker::OpenDecoder(const AVStream& stream, int64_t maxPixels) {
    const AVCodec* codec = avcodec_find_decoder(stream.codecpar->codec_id);
    AVCodecContext* context = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!context) return nullptr;
    // One thread: the decoder's own threads would each hold frames of their own.
    context->thread_count = 1;
    context->pkt_timebase = stream.time_base;
    if (maxPixels > 0) context->max_pixels = maxPixels;
    if (avcodec_parameters_to_context(context, stream.codecpar) < 0 || avcodec_open2(context, codec, nullptr) < 0)
        avcodec_free_context(&context);
    return context;
}

bool Worker::OpenDecoders() {
    const int video = settings_.Video ? av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0) : -1;
    const int audio = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, video, nullptr, 0);
    audioStream_ = audio >= 0 ? audio : -1;
    if (video >= 0) {
        const AVStream& stream = *format_->streams[video];
        const int w = stream.codecpar->width, h = stream.codecpar->height;
        {
            const std::lock_guard lock(shared_->mutex);
            shared_->state.VideoSize = QSize(w, h);
        }
        if (w > 0 && h > 0) {
            if (int64_t(w) * h > kMaxVideoPixels) {
                Fail(MediumFailure::VideoTooLarge);
                return false;
            }
            // The frames are as large as the file declares (rounded up as decoders round
            // them); a decoder's own scratch pictures are larger, within a bound of their own.
            const int64_t alignedW = (int64_t(w) + 127) / 128 * 128, alignedH = (int64_t(h) + 63) / 64 * 64;
            framePixels_ = alignedW * alignedH;
            // The picture shown is made at the element's size, bounded as any picture.
            {
                const std::lock_guard lock(shared_->mutex);
                display_ = shared_->display;
                shared_->displayAsked = false;
            }
            if (display_.isEmpty() || !PictureSizeAllowed(display_.width(), display_.height())) display_ = QSize(w, h);
            // The frame the library decodes into, one waiting for its time for each of the
            // queue, the one shown last, and the picture shown.
            const int64_t frameBytes = framePixels_ * 4;
            const int64_t bytes =
                frameBytes * int64_t(kQueuedFrames + 2) + int64_t(display_.width()) * display_.height() * 4;
            if (!reservation_.Take(bytes)) {
                Fail(MediumFailure::OverBudget);
                return false;
            }
            if (stream.disposition & AV_DISPOSITION_ATTACHED_PIC) {
                // A cover picture of a sound: shown once, the medium plays as a sound.
                ShowAttachedPicture(stream);
            } else if ((video_ = OpenDecoder(stream, kDecoderRoom * framePixels_))) {
                videoStream_ = video;
            }
        }
    }
    if (audioStream_ >= 0 && settings_.Audio.SampleRate > 0)
        audio_ = OpenDecoder(*format_->streams[audioStream_], 0);
    if (!video_ && audioStream_ < 0) {
        Fail(MediumFailure::NotPlayable);
        return false;
    }
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (!frame_ || !packet_) {
        Fail(MediumFailure::NotPlayable);
        return false;
    }
    int64_t length = 0;
    if (format_->duration != AV_NOPTS_VALUE && format_->duration > 0) length = format_->duration / 1000;
    const std::lock_guard lock(shared_->mutex);
    shared_->state.HasVideo = video_ != nullptr;
    shared_->state.HasAudio = audioStream_ >= 0;
    shared_->state.LengthMs = length;
    if (audio_) {
        const int bytesPerSecond = settings_.Audio.SampleRate * settings_.Audio.BytesPerFrame();
        shared_->frameBytes = settings_.Audio.BytesPerFrame();
        shared_->ring.assign(size_t(int64_t(bytesPerSecond) * kRingMs / 1000), 0);
    }
    return true;
}

void Worker::ShowAttachedPicture(const AVStream& stream) {
    AVCodecContext* decoder = OpenDecoder(stream, kMaxVideoPixels);
    AVFrame* frame = av_frame_alloc();
    if (decoder && frame && avcodec_send_packet(decoder, &stream.attached_pic) >= 0 &&
        avcodec_send_packet(decoder, nullptr) >= 0 && avcodec_receive_frame(decoder, frame) >= 0)
        Present(*frame);
    av_frame_free(&frame);
    avcodec_free_context(&decoder);
}

int64_t Worker::FrameMs(const AVFrame& frame, int stream) const {
    const int64_t ts = frame.best_effort_timestamp != AV_NOPTS_VALUE ? frame.best_effort_timestamp : frame.pts;
    if (ts == AV_NOPTS_VALUE) return stream == videoStream_ ? lastVideoMs_ : soundReadMs_;
    return av_rescale_q(ts, format_->streams[stream]->time_base, AVRational{1, 1000}) - startMs_;
}

bool Worker::NextFrame(int& which) {
    for (;;) {
        if (Stopped()) return false;
        if (video_ && avcodec_receive_frame(video_, frame_) == 0) {
            which = videoStream_;
            return true;
        }
        if (audio_ && avcodec_receive_frame(audio_, frame_) == 0) {
            which = audioStream_;
            return true;
        }
        if (flushed_) {
            ended_ = true;
            return false;
        }
        if (av_read_frame(format_, packet_) < 0) {
            // The end, a read that failed, or the thread is to give up: the decoders give
            // what they hold.
            if (Stopped()) return false;
            if (video_) avcodec_send_packet(video_, nullptr);
            if (audio_) avcodec_send_packet(audio_, nullptr);
            flushed_ = true;
            continue;
        }
        // A damaged packet is the decoder's to skip.
        if (packet_->stream_index == videoStream_) {
            avcodec_send_packet(video_, packet_);
        } else if (packet_->stream_index == audioStream_) {
            if (audio_) {
                avcodec_send_packet(audio_, packet_);
            } else if (packet_->pts != AV_NOPTS_VALUE) {
                // Not heard: its time alone paces the reading.
                const AVRational base = format_->streams[audioStream_]->time_base;
                soundReadMs_ = std::max(soundReadMs_, av_rescale_q(packet_->pts + packet_->duration, base,
                                                                   AVRational{1, 1000}) - startMs_);
            }
        }
        av_packet_unref(packet_);
    }
}

void Worker::Present(const AVFrame& frame) {
    if (frame.width <= 0 || frame.height <= 0) return;
    if (&frame != shown_ && (shown_ || (shown_ = av_frame_alloc()))) {
        av_frame_unref(shown_);
        if (av_frame_ref(shown_, &frame) < 0) av_frame_unref(shown_);
    }
    const QSize size = display_.isEmpty() ? QSize(frame.width, frame.height) : display_;
    if (!PictureSizeAllowed(size.width(), size.height())) return;
    scale_ = sws_getCachedContext(scale_, frame.width, frame.height, AVPixelFormat(frame.format), size.width(),
                                  size.height(), AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!scale_) return;
    QImage picture(size, QImage::Format_RGB32);
    if (picture.isNull()) return;
    uint8_t* planes[4] = {picture.bits(), nullptr, nullptr, nullptr};
    const int strides[4] = {int(picture.bytesPerLine()), 0, 0, 0};
    if (sws_scale(scale_, frame.data, frame.linesize, 0, frame.height, planes, strides) <= 0) return;
    const std::lock_guard lock(shared_->mutex);
    shared_->picture = std::move(picture);
    ++shared_->state.PictureSerial;
    shared_->NotifyLocked();
}

bool Worker::FrameFits(const AVFrame& frame) {
    const int64_t pixels = int64_t(frame.width) * frame.height;
    if (pixels <= framePixels_) return true;
    // A stream whose pictures grow: room for the larger ones, or the frame is left out.
    if (!reservation_.Take((pixels - framePixels_) * 4 * int64_t(kQueuedFrames + 2))) return false;
    framePixels_ = pixels;
    return true;
}

void Worker::ChangeDisplay(QSize size) {
    if (!video_ || size.isEmpty() || size == display_ || !PictureSizeAllowed(size.width(), size.height()))
        return;
    // A larger picture needs room; without it the pictures stay at the size they have, and
    // the element stretches them.
    const int64_t more =
        int64_t(size.width()) * size.height() * 4 - int64_t(display_.width()) * display_.height() * 4;
    if (more > 0 && !reservation_.Take(more)) return;
    display_ = size;
    if (shown_ && shown_->width > 0) Present(*shown_);
}

bool Worker::SoundHasRoom() const {
    if (!audio_) return true;
    const std::lock_guard lock(shared_->mutex);
    return shared_->fill + size_t(shared_->ring.size() / 4) <= shared_->ring.size();
}

void Worker::PushSound(const AVFrame& frame) {
    if (frame.sample_rate <= 0 || frame.nb_samples <= 0) return;
    const int64_t ms = FrameMs(frame, audioStream_);
    const int64_t end = ms + int64_t(frame.nb_samples) * 1000 / frame.sample_rate;
    soundReadMs_ = std::max(soundReadMs_, end);
    if (end <= dropSoundBeforeMs_) return;
    const MediumAudioFormat& out = settings_.Audio;
    if (!resample_) {
        AVChannelLayout layout;
        av_channel_layout_default(&layout, out.Channels);
        const int made = swr_alloc_set_opts2(&resample_, &layout, out.Float ? AV_SAMPLE_FMT_FLT : AV_SAMPLE_FMT_S16,
                                             out.SampleRate, const_cast<AVChannelLayout*>(&frame.ch_layout), AVSampleFormat(frame.format),
                                             frame.sample_rate, 0, nullptr);
        av_channel_layout_uninit(&layout);
        if (made < 0 || swr_init(resample_) < 0) {
            swr_free(&resample_);
            return;
        }
    }
    const int most = swr_get_out_samples(resample_, frame.nb_samples);
    if (most <= 0) return;
    const int bytesPerFrame = out.BytesPerFrame();
    sound_.resize(size_t(most) * size_t(bytesPerFrame));
    uint8_t* into = sound_.data();
    const int got = swr_convert(resample_, &into, most, const_cast<const uint8_t**>(frame.extended_data), frame.nb_samples);
    if (got <= 0) return;
    const std::lock_guard lock(shared_->mutex);
    auto& s = *shared_;
    const size_t size = s.ring.size();
    // What does not fit waits nowhere: the device is behind, and the sound skips.
    size_t n = std::min(size_t(got) * size_t(bytesPerFrame), size - s.fill);
    n -= n % size_t(bytesPerFrame);
    for (size_t i = 0, at = (s.read + s.fill) % size; i < n;) {
        const size_t piece = std::min(n - i, size - at);
        std::copy_n(reinterpret_cast<const char*>(into) + i, piece, s.ring.begin() + ptrdiff_t(at));
        i += piece;
        at = 0;
    }
    s.fill += n;
}

void Worker::SeekTo(int64_t ms) {
    const int64_t ts = ms * 1000 + (format_->start_time != AV_NOPTS_VALUE ? format_->start_time : 0);
    // A medium that cannot move goes on from where it is.
    avformat_seek_file(format_, -1, INT64_MIN, ts, ts, 0);
    if (video_) avcodec_flush_buffers(video_);
    if (audio_) avcodec_flush_buffers(audio_);
    flushed_ = ended_ = false;
    DropQueue();
    soundReadMs_ = dropSoundBeforeMs_ = ms;
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->ClearSoundLocked();
    }
    if (video_) {
        // The picture at the place: the last frame that begins before it, or the first after.
        AVFrame* shown = av_frame_alloc();
        bool have = false;
        int which = -1;
        while (shown && NextFrame(which)) {
            if (which != videoStream_) {
                av_frame_unref(frame_);
                continue;
            }
            const int64_t at = FrameMs(*frame_, videoStream_);
            lastVideoMs_ = at;
            if (!FrameFits(*frame_)) {
                av_frame_unref(frame_);
                continue;
            }
            if (have && at > ms) {
                // This one comes later: it is shown in its time.
                AVFrame* next = av_frame_alloc();
                if (next) {
                    av_frame_move_ref(next, frame_);
                    queue_.emplace_back(next, at);
                }
                av_frame_unref(frame_);
                break;
            }
            av_frame_unref(shown);
            av_frame_move_ref(shown, frame_);
            have = true;
            if (at >= ms) break;
        }
        if (have) Present(*shown);
        av_frame_free(&shown);
    }
    const std::lock_guard lock(shared_->mutex);
    shared_->anchorMs = ms;
    shared_->anchorAt = SteadyClock::now();
}

bool Worker::Advance(int64_t clock) {
    // The newest frame whose time has come; late ones are skipped.
    AVFrame* due = nullptr;
    while (!queue_.empty() && queue_.front().second <= clock) {
        av_frame_free(&due);
        due = queue_.front().first;
        queue_.pop_front();
    }
    if (due) {
        Present(*due);
        av_frame_free(&due);
        return true;
    }
    const bool needVideo = video_ && queue_.empty();
    const bool needSound =
        audioStream_ >= 0 && soundReadMs_ < clock + kLeadMs && queue_.size() < kQueuedFrames && SoundHasRoom();
    if (!ended_ && (needVideo || needSound)) {
        int which = -1;
        if (!NextFrame(which)) return !ended_ ? false : true;
        if (which == videoStream_) {
            const int64_t at = FrameMs(*frame_, videoStream_);
            lastVideoMs_ = std::max(lastVideoMs_, at);
            AVFrame* held = FrameFits(*frame_) ? av_frame_alloc() : nullptr;
            if (held) {
                av_frame_move_ref(held, frame_);
                queue_.emplace_back(held, at);
            }
        } else {
            PushSound(*frame_);
        }
        av_frame_unref(frame_);
        return true;
    }
    if (!ended_ || !queue_.empty()) return false;
    const std::lock_guard lock(shared_->mutex);
    const int64_t length = shared_->state.LengthMs;
    const int64_t end = length > 0 ? length : std::max(soundReadMs_, lastVideoMs_);
    // Once the sound for the device is out too (a second at most beyond the end).
    if (clock < end || (shared_->fill > 0 && clock < end + kRingMs)) return false;
    shared_->anchorMs = end;
    shared_->anchorAt = SteadyClock::now();
    shared_->state.Playing = false;
    shared_->wantPlay = false;
    shared_->NotifyLocked();
    return true;
}

void Worker::Playback() {
    std::unique_lock lock(shared_->mutex);
    for (;;) {
        if (shared_->cancel.load()) return;
        if (shared_->seekAsked) {
            shared_->seekAsked = false;
            const int64_t ms = int64_t(shared_->seekTo * double(shared_->state.LengthMs) + 0.5);
            lock.unlock();
            SeekTo(ms);
            lock.lock();
            continue;
        }
        if (shared_->displayAsked) {
            shared_->displayAsked = false;
            const QSize size = shared_->display;
            lock.unlock();
            ChangeDisplay(size);
            lock.lock();
            continue;
        }
        if (shared_->wantPlay != shared_->state.Playing) {
            shared_->anchorMs = shared_->PositionLocked();
            shared_->anchorAt = SteadyClock::now();
            shared_->state.Playing = shared_->wantPlay;
            if (!shared_->state.Playing) shared_->ClearSoundLocked();
            shared_->NotifyLocked();
        }
        if (!shared_->state.Playing) {
            shared_->wake.wait(lock);
            continue;
        }
        const int64_t clock = shared_->PositionLocked();
        lock.unlock();
        const bool worked = Advance(clock);
        lock.lock();
        if (!worked) shared_->wake.wait_for(lock, milliseconds(10));
    }
}

void Worker::Run() {
    if (!Open()) return;
    double start;
    int64_t length;
    {
        const std::lock_guard lock(shared_->mutex);
        start = shared_->seekAsked ? shared_->seekTo : settings_.StartAt;
        shared_->seekAsked = false;
        length = shared_->state.LengthMs;
    }
    SeekTo(int64_t(std::clamp(start, 0.0, 1.0) * double(length) + 0.5));
    if (shared_->cancel.load()) return;
    if (SteadyClock::now() > deadline_) {
        Fail(MediumFailure::NotInTime);
        return;
    }
    // Ready: from now on only a cancel ends the library's work, and another stream may open.
    opening_ = false;
    openTurn_.Leave();
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->state.Ready = true;
        shared_->wantPlay = shared_->wantPlay || settings_.PlayAtOnce;
        shared_->NotifyLocked();
    }
    Playback();
}

}  // namespace

// ---------------------------------------------------------------- the threads

namespace {

// Every stream's thread, those let go included: joined once it has ended, and all of them at
// the end of the program.
class StreamThreads {
public:
    ~StreamThreads() { EndAll(); }

    // Starts a thread working on `shared`'s medium; false when no thread can be made.
    bool Start(const std::shared_ptr<MediumStream::Shared>& shared, MediumStream::Settings settings) {
        std::list<Entry> ended;
        bool started = true;
        {
            const std::lock_guard lock(mutex_);
            for (auto i = entries_.begin(); i != entries_.end();) {
                auto next = std::next(i);
                if (i->done->load()) ended.splice(ended.end(), entries_, i);
                i = next;
            }
            auto done = std::make_shared<std::atomic<bool>>(false);
            ++gRunning;
            try {
                std::thread thread([shared, settings = std::move(settings), done]() mutable {
                    {
                        Worker worker(std::move(shared), std::move(settings));
                        worker.Run();
                    }
                    --gRunning;
                    *done = true;
                });
                entries_.push_back(Entry{std::move(thread), done, shared});
            } catch (const std::system_error&) {
                --gRunning;
                started = false;
            }
        }
        for (Entry& e : ended) e.thread.join();
        return started;
    }

    void EndAll() {
        std::list<Entry> all;
        {
            const std::lock_guard lock(mutex_);
            all.swap(entries_);
        }
        for (Entry& e : all) {
            if (const std::shared_ptr<MediumStream::Shared> shared = e.shared.lock()) {
                const std::lock_guard lock(shared->mutex);
                shared->changed = nullptr;
                shared->cancel = true;
                shared->wake.notify_all();
            }
        }
        // A thread ends at the library's next check. One inside a long step of the library is
        // waited for a while, then left to end with the process: nothing it uses is torn down.
        const SteadyClock::time_point until = SteadyClock::now() + milliseconds(kEndWaitMs);
        for (Entry& e : all) {
            while (!e.done->load() && SteadyClock::now() < until)
                std::this_thread::sleep_for(milliseconds(5));
            if (e.done->load())
                e.thread.join();
            else
                e.thread.detach();
        }
    }

private:
    struct Entry {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
        std::weak_ptr<MediumStream::Shared> shared;
    };
    std::mutex mutex_;
    std::list<Entry> entries_;
};

StreamThreads& Threads() {
    static StreamThreads threads;
    return threads;
}

}  // namespace

// ---------------------------------------------------------------- the window's side

MediumStream::MediumStream(Settings settings, std::function<void()> changed)
    : shared_(std::make_shared<Shared>()) {
    static const bool once = [] {
        // The library's own words would go to the error output for every file it does not
        // take; the element says why in the user's language.
        av_log_set_level(AV_LOG_QUIET);
        // Whatever a file claims, no allocation of the library is larger.
        av_max_alloc(kMaxLibraryAllocation);
        return true;
    }();
    (void)once;
    shared_->changed = std::move(changed);
    shared_->display = settings.Display;
    if (!Threads().Start(shared_, std::move(settings))) {
        const std::lock_guard lock(shared_->mutex);
        shared_->state.Failure = MediumFailure::NotPlayable;
        shared_->NotifyLocked();
    }
}

MediumStream::~MediumStream() {
    const std::lock_guard lock(shared_->mutex);
    shared_->changed = nullptr;
    shared_->cancel = true;
    shared_->wake.notify_all();
}

void MediumStream::EndAllThreads() {
    Threads().EndAll();
}

MediumStream::State MediumStream::Snapshot() const {
    const std::lock_guard lock(shared_->mutex);
    return shared_->state;
}

int64_t MediumStream::PositionMs() const {
    const std::lock_guard lock(shared_->mutex);
    return shared_->PositionLocked();
}

QImage MediumStream::Picture() const {
    const std::lock_guard lock(shared_->mutex);
    return shared_->picture;
}

void MediumStream::Play() {
    const std::lock_guard lock(shared_->mutex);
    shared_->wantPlay = true;
    shared_->wake.notify_all();
}

void MediumStream::Stop() {
    const std::lock_guard lock(shared_->mutex);
    shared_->wantPlay = false;
    shared_->wake.notify_all();
}

void MediumStream::SetDisplay(QSize size) {
    const std::lock_guard lock(shared_->mutex);
    if (size == shared_->display) return;
    shared_->display = size;
    shared_->displayAsked = true;
    shared_->wake.notify_all();
}

int64_t MediumStream::SoundHeld() const {
    const std::lock_guard lock(shared_->mutex);
    return int64_t(shared_->fill);
}

void MediumStream::Seek(double fraction) {
    const std::lock_guard lock(shared_->mutex);
    const double f = std::clamp(fraction, 0.0, 1.0);
    shared_->seekAsked = true;
    shared_->seekTo = f;
    // The position is there at once; the picture follows.
    if (shared_->state.Ready) {
        shared_->anchorMs = int64_t(f * double(shared_->state.LengthMs) + 0.5);
        shared_->anchorAt = SteadyClock::now();
    }
    shared_->wake.notify_all();
}

int64_t MediumStream::ReadAudio(char* into, int64_t most) {
    const std::lock_guard lock(shared_->mutex);
    Shared& s = *shared_;
    if (!s.state.Playing || most <= 0) return 0;
    const int64_t whole = most - most % s.frameBytes;
    const size_t size = s.ring.size();
    size_t n = std::min(size_t(whole), s.fill);
    for (size_t i = 0; i < n;) {
        const size_t piece = std::min(n - i, size - s.read);
        std::copy_n(s.ring.begin() + ptrdiff_t(s.read), piece, into + i);
        i += piece;
        s.read = (s.read + piece) % size;
    }
    s.fill -= n;
    std::fill(into + n, into + whole, char(0));
    return whole;
}

int MediumStream::SetOpenDeadlineMs(int ms) {
    return gDeadlineMs.exchange(ms);
}

int MediumStream::OpenDeadlineMs() {
    return gDeadlineMs.load();
}

int MediumStream::RunningThreads() {
    return gRunning.load();
}

QString MediumFailureText(const QString& file, const MediumStream::State& state) {
    QString why;
    switch (state.Failure) {
        case MediumFailure::None:
            return QString();
        case MediumFailure::Unopened:
            why = FileErrorText(state.Error);
            break;
        case MediumFailure::NotPlayable:
            why = tr3("Die Datei ist kein Medium aus einer einzigen Datei, das sich abspielen lässt.",
                      "The file is no medium of a single file that can be played.",
                      "Le fichier n´est pas un média d´un seul fichier qui peut être lu.");
            break;
        case MediumFailure::NotInTime:
            why = tr3("Das Medium war nach %1 s nicht bereit.", "The medium was not ready after %1 s.",
                      "Le média n´était pas prêt après %1 s.")
                      .arg(double(MediumStream::OpenDeadlineMs()) / 1000.0);
            break;
        case MediumFailure::VideoTooLarge:
            why = tr3("Das Video ist zu groß: %1 × %2 Bildpunkte.", "The video is too large: %1 × %2 pixels.",
                      "La vidéo est trop grande : %1 × %2 pixels.")
                      .arg(state.VideoSize.width())
                      .arg(state.VideoSize.height());
            break;
        case MediumFailure::TablesTooLarge:
            why = tr3(
                "Die Tabellen der Datei geben mehr Abschnitte an, als die Datei fassen kann oder ein Medium "
                "hat.",
                "The tables of the file claim more samples than the file can hold or a medium has.",
                "Les tables du fichier annoncent plus d´échantillons que le fichier ne peut contenir ou "
                "qu´un média n´en a.");
            break;
        case MediumFailure::OverBudget:
            why = tr3("Alle Bilder zusammen dürfen höchstens %1 MiB belegen; für die Bilder des Videos ist kein "
                      "Platz mehr.",
                      "All pictures together may take at most %1 MiB; there is no room left for the pictures "
                      "of the video.",
                      "Toutes les images ensemble peuvent occuper au plus %1 Mio ; il n´y a plus de place pour "
                      "les images de la vidéo.")
                      .arg(PictureBudget() >> 20);
            break;
    }
    return tr3("Das Medium \"%1\" kann nicht abgespielt werden: %2", "The medium \"%1\" cannot be played: %2",
               "Le média \"%1\" ne peut pas être lu : %2")
        .arg(file, why);
}
