#pragma once
// A medium played beside the window: the media player's and the sound module's file.
//
// A project names one file. It is opened through the gate (platform/FileIO.h) and the media
// library reads that open file, never a name: the library may take only the formats that are
// one file each (the format it detects decides, so a playlist or a manifest of any kind is not
// played), and any further file it would open (a playlist's entries, a reference of one file to
// another) is refused, which refuses the medium. The open, the reading and the decoding run in
// a thread of the stream's own that nobody waits for: a new load, a step, a stop and a close
// only ask it to end, and it ends at the library's next read or check. A medium that is not
// ready within the deadline is not played. A video's frames are bounded before the first is
// decoded (the library refuses a frame larger than the size its file declares) and reserved
// in the budget of all pictures (core/stream/PictureBudget.h); the sound waiting for the device
// is bounded, and nothing else of the file is held.
//
// What the library builds while it opens a file is bounded too, whatever the file claims: no
// allocation of the library is larger than a video's largest frame needs, the sample tables of
// an MP4 file may not claim more entries than the file can hold (nor more than a long medium
// has), one element's or sound module's streams are opened one after another (a stream let go
// is waited for before the next one opens), and only a few opens are inside the library at a
// time in the whole program, those let go included. The threads end and are joined before the
// program ends.
#include <QImage>
#include <QSize>
#include <QString>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

// Why a medium does not play.
enum class MediumFailure {
    None,
    // The gate refused the name or it could not be opened: the errno is given.
    Unopened,
    // Not a medium of one file the library plays: an unknown or damaged format, a playlist or a
    // manifest, a medium that names further files, or one with nothing the library decodes.
    NotPlayable,
    // Not ready within the deadline.
    NotInTime,
    // A video of more pixels than a video may have.
    VideoTooLarge,
    // A video whose frames find no room left in the budget of all pictures.
    OverBudget,
    // Sample tables that claim more entries than the file can hold or a medium has.
    TablesTooLarge,
};

// What the sound device takes; `SampleRate` 0 for no device (the sound is then not decoded,
// and the medium plays silently).
struct MediumAudioFormat {
    int SampleRate = 0;
    int Channels = 2;
    // 32-bit floats, else signed 16-bit integers.
    bool Float = false;
    int BytesPerFrame() const { return Channels * (Float ? 4 : 2); }
};

// The largest video: four times the pixels of full HD.
inline constexpr int64_t kMaxVideoPixels = int64_t(3840) * 2160;
// The most samples the sample tables of a medium may claim in all: ten hours of a video at 60
// pictures a second beside its sound, about 24 bytes each in the library's index.
inline constexpr int64_t kMaxClaimedSamples = 4'000'000;

// The streams of one element or one sound module: they are opened one after another, each
// waiting until the one before it (let go, and asked to end) has left the library. Shared by
// the streams of its owner.
struct MediumLane {
    std::mutex Mutex;
    std::condition_variable Free;
    bool Busy = false;
};

class MediumStream {
public:
    struct Settings {
        // The file as found (FindDataFile), and the folder of the project that names it.
        QString File;
        QString ProjectFolder;
        bool Video = true;
        MediumAudioFormat Audio;
        // The size of the pictures shown: the video is stretched over it.
        QSize Display;
        // Where the medium stands once it is ready, as a fraction of its length.
        double StartAt = 0.5;
        bool PlayAtOnce = false;
        // The owner's lane; none: the stream opens without waiting for another.
        std::shared_ptr<MediumLane> Lane;
    };

    struct State {
        // Opened and standing where it was asked to (its picture there decoded).
        bool Ready = false;
        MediumFailure Failure = MediumFailure::None;
        // The errno of MediumFailure::Unopened.
        int Error = 0;
        // The size the video declares (also for VideoTooLarge).
        QSize VideoSize;
        bool HasAudio = false;
        bool HasVideo = false;
        bool Playing = false;
        // 0 when the medium does not tell it.
        int64_t LengthMs = 0;
        // Bumped whenever a new picture is there.
        uint64_t PictureSerial = 0;
    };

    // Starts opening `settings.File` in a thread of the stream's own. `changed` is called from
    // that thread whenever the state or the picture changed; it must not wait (the window posts
    // itself a call). Not called any more once the stream is destroyed.
    MediumStream(Settings settings, std::function<void()> changed);
    // Asks the thread to end and lets it go: never waits for it.
    ~MediumStream();
    MediumStream(const MediumStream&) = delete;
    MediumStream& operator=(const MediumStream&) = delete;

    State Snapshot() const;
    // Where the medium stands now, in milliseconds.
    int64_t PositionMs() const;
    // The picture shown now (null before the first, and for a medium without video).
    QImage Picture() const;

    // Asked before the medium is ready, they are done once it is: a move then replaces where
    // it would have stood.
    void Play();
    // Stops where it is.
    void Stop();
    // Moves to `fraction` (0 … 1) of the length, its picture there shown.
    void Seek(double fraction);
    // Makes the pictures at `size` from now on, the one shown now again.
    void SetDisplay(QSize size);

    // Takes at most `most` bytes of sound for the device. While the medium plays and its sound
    // is late, silence, so that the device keeps running; nothing while it stands.
    int64_t ReadAudio(char* into, int64_t most);

    // How long a medium may take to be ready, in milliseconds (tests shorten it). Returns the
    // one it replaces.
    static int SetOpenDeadlineMs(int ms);
    static int OpenDeadlineMs();
    // The threads of streams still running, those let go included (tests).
    static int RunningThreads();
    // The bytes of sound waiting for the device (tests).
    int64_t SoundHeld() const;
    // Asks every stream's thread to end and waits for them all: at the end of the program,
    // before what they use is torn down.
    static void EndAllThreads();

    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
};

// Why the medium `file` is not played, in the language in use, naming the file.
QString MediumFailureText(const QString& file, const MediumStream::State& state);
