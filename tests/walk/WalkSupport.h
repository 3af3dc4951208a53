#pragma once
// What the hostile-file walks share: their counts and seed (from the environment, so that a long
// run asks for more), a time bound and a memory bound that name the input being walked when
// they strike, a closer for the message boxes a damaged file may raise, and the values a
// damaged record is made of.
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QByteArray>
#include <QDialog>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/stream/ValueStream.h"
#include "platform/Extended.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace walk {

inline int EnvCount(const char* name, int fallback) {
    const char* v = std::getenv(name);
    if (!v || !*v) return fallback;
    return std::max(0, std::atoi(v));
}

// The sizes of a walk. `make test` runs the defaults; `make fuzz` sets the variables.
struct Counts {
    uint32_t Seed = 52;
    int MutationsPerRecord = 12;  // mutated copies of each record
    int Formulas = 3000;          // random formulas
    int FileMutations = 400;      // mutated copies of each other file
    int Seconds = 60;             // the longest one input may take
    int PrefixStep = 2;           // every n-th cut of a project's record (1: every one)
    int MaxCuts = 200;            // at most this many cuts of one record (0: no limit)
};

inline const Counts& Settings() {
    static const Counts counts = [] {
        Counts c;
        c.Seed = uint32_t(EnvCount("ZEN_WALK_SEED", int(c.Seed)));
        c.MutationsPerRecord = EnvCount("ZEN_WALK_MUTATIONS", c.MutationsPerRecord);
        c.Formulas = EnvCount("ZEN_WALK_FORMULAS", c.Formulas);
        c.FileMutations = EnvCount("ZEN_WALK_FILE_MUTATIONS", c.FileMutations);
        c.Seconds = std::max(1, EnvCount("ZEN_WALK_SECONDS", c.Seconds));
        c.PrefixStep = std::max(1, EnvCount("ZEN_WALK_PREFIX_STEP", c.PrefixStep));
        c.MaxCuts = EnvCount("ZEN_WALK_MAX_CUTS", c.MaxCuts);
        return c;
    }();
    return counts;
}

// A generator of its own per walked item: the same seed walks the same inputs whatever ran
// before.
// The walks write and replace files thousands of times, each write flushed to the disk: their
// folders lie in memory where the system has one, so that the disk's flushes do not set the pace.
inline const bool kFoldersInMemory = [] {
    if (access("/dev/shm", W_OK) == 0) setenv("TMPDIR", "/dev/shm", 1);
    return true;
}();

inline std::mt19937 Generator(const QString& item) {
    return std::mt19937(Settings().Seed ^ uint32_t(qHash(item)));
}

// The input being walked. A watchdog thread ends the process when one takes longer than the
// time bound, and an allocation the memory bound refuses ends it as well; both name the input,
// so a hang or a runaway allocation fails the test by name instead of stalling the run.
class Guard {
public:
    explicit Guard(const QString& what) {
        Install();
        std::lock_guard<std::mutex> lock(State().mutex);
        State().what = what.toStdString();
        State().started = std::chrono::steady_clock::now();
        State().active = true;
    }
    ~Guard() {
        std::lock_guard<std::mutex> lock(State().mutex);
        State().active = false;
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

private:
    struct Shared {
        std::mutex mutex;
        std::string what;
        std::chrono::steady_clock::time_point started;
        bool active = false;
    };
    static Shared& State() {
        static Shared s;
        return s;
    }

    [[noreturn]] static void Die(const char* why) {
        // No locks and no allocation: the allocator may be what failed.
        const std::string& what = State().what;
        std::fprintf(stderr, "\n*** %s while walking: %s\n", why, what.c_str());
        std::fflush(stderr);
        _exit(86);
    }

    static void Install() {
        static std::once_flag once;
        std::call_once(once, [] {
            LimitAddressSpace();
#if defined(__SANITIZE_ADDRESS__)
            // A sanitizer report names the input too.
            __sanitizer_set_death_callback([] {
                std::fprintf(stderr, "\n*** sanitizer report while walking: %s\n", State().what.c_str());
            });
#endif
            std::set_new_handler([] { Die("an allocation exceeded the memory bound"); });
            // A crash names the input as well.
            for (const int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
                std::signal(sig, [](int number) {
                    const std::string& what = State().what;
                    const char head[] = "\n*** a crash (signal) while walking: ";
                    (void)!write(2, head, sizeof head - 1);
                    (void)!write(2, what.data(), what.size());
                    (void)!write(2, "\n", 1);
                    std::signal(number, SIG_DFL);
                    std::raise(number);
                });
            std::thread([] {
                for (;;) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    std::lock_guard<std::mutex> lock(State().mutex);
                    if (State().active && std::chrono::steady_clock::now() - State().started >
                                              std::chrono::seconds(Settings().Seconds))
                        Die("the time bound ran out");
                }
            }).detach();
        });
    }

    // 2 GiB above what the process holds now. The address sanitizer reserves terabytes of
    // shadow memory and bounds allocations itself (see the fuzz target's options).
    static void LimitAddressSpace() {
#if defined(__SANITIZE_ADDRESS__)
        return;
#else
        long pages = 0;
        if (FILE* f = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
            std::fclose(f);
        }
        const rlim_t now = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE));
        rlimit limit{};
        getrlimit(RLIMIT_AS, &limit);
        const rlim_t wanted = now + (rlim_t(2) << 30);
        if (limit.rlim_max == RLIM_INFINITY || wanted < limit.rlim_max) limit.rlim_cur = wanted;
        setrlimit(RLIMIT_AS, &limit);
#endif
    }
};

// Closes every modal dialog and message box as soon as it is shown: a damaged file may make a
// component complain, and nobody is there to answer.
class ModalCloser {
public:
    ModalCloser() {
        timer_.setInterval(2);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                ++Closed;
                if (auto* d = qobject_cast<QDialog*>(w))
                    d->reject();
                else
                    w->close();
            }
            if (QWidget* p = QApplication::activePopupWidget()) p->close();
        });
        timer_.start();
    }
    int Closed = 0;

private:
    QTimer timer_;
};

// ---------------------------------------------------------------- values in a record

// A value found in a record's bytes: where it starts, its size and what it seems to be. The
// records carry no map of their fields, so the scan takes every place whose bytes read as a
// value; a place that only looks like one makes one more mutation, which must be survived too.
struct Field {
    enum Kind { Integer, Boolean, Real, Text, RawDouble, RawExtended };
    qsizetype Offset = 0;
    qsizetype Size = 0;
    Kind What = Integer;
};

inline uint32_t Le(const QByteArray& b, qsizetype at, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | uint8_t(b[at + i]);
    return v;
}

inline double RawDoubleAt(const QByteArray& b, qsizetype at) {
    uint64_t u = 0;
    for (int i = 7; i >= 0; --i) u = (u << 8) | uint8_t(b[at + i]);
    double d = 0;
    std::memcpy(&d, &u, 8);
    return d;
}

// A magnitude a real setting has: what a double or an 80-bit field holds, not bytes of another
// kind that happen to decode.
inline bool Plausible(long double v) {
    const long double a = std::fabs(v);
    return std::isfinite(v) && a >= 1e-9L && a <= 1e12L;
}

inline std::vector<Field> ScanFields(const QByteArray& b, qsizetype from, qsizetype to) {
    std::vector<Field> fields;
    to = std::min(to, b.size());
    for (qsizetype o = from; o < to; ++o) {
        const uint8_t t = uint8_t(b[o]);
        const qsizetype left = to - o - 1;
        switch (t) {
            case tag::Int8:
                if (left >= 1) fields.push_back({o, 2, Field::Integer});
                break;
            case tag::Int16:
                if (left >= 2) fields.push_back({o, 3, Field::Integer});
                break;
            case tag::Int32:
                if (left >= 4) fields.push_back({o, 5, Field::Integer});
                break;
            case tag::Int64:
                if (left >= 8) fields.push_back({o, 9, Field::Integer});
                break;
            case tag::False:
            case tag::True:
                fields.push_back({o, 1, Field::Boolean});
                break;
            case tag::Extended:
                if (left >= 10) fields.push_back({o, 11, Field::Real});
                break;
            case tag::Double:
                if (left >= 8) fields.push_back({o, 9, Field::Real});
                break;
            case tag::ShortText:
                if (left >= 1 && uint8_t(b[o + 1]) <= left - 1)
                    fields.push_back({o, 2 + uint8_t(b[o + 1]), Field::Text});
                break;
            case tag::LongText:
            case tag::Utf8Text:
                if (left >= 4 && Le(b, o + 1, 4) <= uint32_t(left - 4))
                    fields.push_back({o, 5 + qsizetype(Le(b, o + 1, 4)), Field::Text});
                break;
            default:
                break;
        }
        if (to - o >= 8 && Plausible(RawDoubleAt(b, o))) fields.push_back({o, 8, Field::RawDouble});
        if (to - o >= 10 && Plausible(ext80::decode(reinterpret_cast<const uint8_t*>(b.constData() + o))))
            fields.push_back({o, 10, Field::RawExtended});
    }
    return fields;
}

inline QByteArray TaggedInteger(int64_t v) {
    ValueWriter w(StreamKind::Memory);
    w.WriteInt64(v);
    return w.Data();
}
inline QByteArray TaggedReal(Extended v) {
    ValueWriter w(StreamKind::Memory);
    w.WriteFloat(v);
    return w.Data();
}
inline QByteArray TaggedText(const QString& s) {
    ValueWriter w(StreamKind::Memory);
    w.WriteString(s);
    return w.Data();
}
inline QByteArray RawDoubleBytes(double d) {
    ValueWriter w(StreamKind::Memory);
    w.WriteRawDouble(d);
    return w.Data();
}
inline QByteArray RawExtendedBytes(Extended v) {
    ValueWriter w(StreamKind::Memory);
    w.WriteRawExtended(v);
    return w.Data();
}

constexpr int kVariants = 4;

// The hostile values: integers 0, -1 and the ends of the 32-bit range; reals NaN, both
// infinities and 1e4000 (an 80-bit number that no double holds); texts empty, long, foreign and
// full of the characters that paths and formats treat specially.
inline QByteArray Variant(const QByteArray& b, const Field& f, int which) {
    QByteArray with;
    switch (f.What) {
        case Field::Integer: {
            static const int64_t kInts[kVariants] = {0, -1, std::numeric_limits<int32_t>::max(),
                                                     std::numeric_limits<int32_t>::min()};
            with = TaggedInteger(kInts[which]);
            break;
        }
        case Field::Boolean:
            with = QByteArray(1, char(which % 2 ? tag::True : which == 2 ? tag::Int8 : tag::False));
            break;
        case Field::Real: {
            const Extended kReals[kVariants] = {NAN, INFINITY, -INFINITY, 1e4000L};
            with = TaggedReal(kReals[which]);
            break;
        }
        case Field::Text: {
            static const QString kTexts[kVariants] = {QString(), QString(70000, u'W'),
                                                      QStringLiteral("\u00c4\u4e2d\u0001%1%n\\..\\/"),
                                                      QStringLiteral("E0^E0^E0^((((((((((1")};
            with = TaggedText(kTexts[which]);
            break;
        }
        case Field::RawDouble: {
            const double kReals[kVariants] = {NAN, INFINITY, -INFINITY, DBL_MAX};
            with = RawDoubleBytes(kReals[which]);
            break;
        }
        case Field::RawExtended: {
            const Extended kReals[kVariants] = {NAN, INFINITY, -INFINITY, 1e4000L};
            with = RawExtendedBytes(kReals[which]);
            break;
        }
    }
    QByteArray out = b;
    out.replace(f.Offset, f.Size, with);
    return out;
}

// The value moved off what it is, in the same number of bytes: an integer by one, a flag
// flipped, a real by a half, a text's letters changed.
inline QByteArray Away(const QByteArray& b, const Field& f) {
    QByteArray out = b;
    char* p = out.data() + f.Offset;
    switch (f.What) {
        case Field::Integer: {
            const int n = int(f.Size - 1);
            uint64_t v = Le(b, f.Offset + 1, std::min(n, 4));
            v = v + 1 == (uint64_t(1) << (8 * std::min(n, 4) - 1)) ? v - 1 : v + 1;
            for (int i = 0; i < std::min(n, 4); ++i) p[1 + i] = char((v >> (8 * i)) & 0xFF);
            break;
        }
        case Field::Boolean:
            p[0] = char(uint8_t(p[0]) == tag::True ? tag::False : tag::True);
            break;
        case Field::Real: {
            if (uint8_t(p[0]) == tag::Extended) {
                const Extended v = ext80::decode(reinterpret_cast<const uint8_t*>(p + 1));
                out.replace(f.Offset + 1, 10, RawExtendedBytes(std::isfinite(v) ? v + 0.5L : 1.5L));
            } else {
                const double v = RawDoubleAt(b, f.Offset + 1);
                out.replace(f.Offset + 1, 8, RawDoubleBytes(std::isfinite(v) ? v + 0.5 : 1.5));
            }
            break;
        }
        case Field::Text: {
            const qsizetype head = uint8_t(p[0]) == tag::ShortText ? 2 : 5;
            for (qsizetype i = head; i < f.Size; ++i)
                if (uint8_t(p[i]) >= 'A' && uint8_t(p[i]) < 'Z') p[i] = char(p[i] + 1);
            break;
        }
        case Field::RawDouble:
            out.replace(f.Offset, 8, RawDoubleBytes(RawDoubleAt(b, f.Offset) + 0.5));
            break;
        case Field::RawExtended:
            out.replace(f.Offset, 10,
                        RawExtendedBytes(ext80::decode(reinterpret_cast<const uint8_t*>(p)) + 0.5L));
            break;
    }
    return out;
}

// One to three bytes between `from` and `to` set to other values.
inline QByteArray Flipped(const QByteArray& b, qsizetype from, qsizetype to, std::mt19937& g) {
    QByteArray out = b;
    to = std::min(to, out.size());
    if (from >= to) return out;
    std::uniform_int_distribution<qsizetype> at(from, to - 1);
    std::uniform_int_distribution<int> by(1, 255), count(1, 3);
    for (int n = count(g); n > 0; --n) {
        const qsizetype i = at(g);
        out[i] = char(uint8_t(out[i]) ^ uint8_t(by(g)));
    }
    return out;
}

// `count` mutated copies of `b` from `from` on: hostile values in the fields found there, chosen
// at random when there are more than asked, and byte flips for a third of them. With a count
// of at least every field's variants, every variant is made.
inline std::vector<QByteArray> Mutations(const QByteArray& b, qsizetype from, qsizetype to, int count,
                                         std::mt19937& g) {
    std::vector<QByteArray> out;
    const std::vector<Field> fields = ScanFields(b, from, to);
    std::vector<std::pair<size_t, int>> variants;
    for (size_t i = 0; i < fields.size(); ++i)
        for (int k = 0; k < kVariants; ++k) variants.emplace_back(i, k);
    const int flips = count / 3;
    int valued = count - flips;
    if (size_t(valued) < variants.size())
        std::shuffle(variants.begin(), variants.end(), g);
    else
        valued = int(variants.size());
    for (int i = 0; i < valued; ++i)
        out.push_back(Variant(b, fields[variants[size_t(i)].first], variants[size_t(i)].second));
    while (int(out.size()) < count) out.push_back(Flipped(b, from, to, g));
    return out;
}

}  // namespace walk
