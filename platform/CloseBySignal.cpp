#include "platform/CloseBySignal.h"

#include <pthread.h>
#include <time.h>

#include <QCoreApplication>
#include <QTextStream>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace {
std::atomic<bool> gClosing{false};
// Set by the signal handler, before the event loop begins the close.
std::atomic<bool> gSignalled{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");
// The last sign of life of the counted thread, read by the guard's thread.
std::atomic<long long> gProgressNs{0};
std::atomic<bool> gProgressCounted{false};
pthread_t gProgressThread{};
// Scopes of GiveWayToClose, and the items read since the last look (user-interface thread).
int gGiveWayScopes = 0;
unsigned gItemsSinceLook = 0;
// The waits of ExecUnlessClosing under way, innermost last (user-interface thread only).
std::vector<QEventLoop*> gWaits;

// The maker's call the counted thread is in: a serial number above two bits, which say none
// (0), in a call (1), or taken over by the guard (2). The fields are written before the word
// marks the call, and read by the guard between two looks at the same word.
constexpr unsigned long long kInCall = 1, kTakenOver = 2, kStateBits = 3;
std::atomic<unsigned long long> gCallWord{0};
std::atomic<long long> gCallStart{0};
std::atomic<long long> gCallBound{0};
std::atomic<const char*> gCallWho{nullptr};
std::atomic<const char*> gCallEntry{nullptr};
std::atomic<bool> gCallBeside{false};
std::atomic<unsigned long long> gCallsMade{0};
std::atomic<bool> gForcedEnd{false};
std::atomic<int> gLeftUnderWay{0};
std::mutex gForcedEndWorkLock;
std::function<void()> gForcedEndWork;

long long MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

// The same clock read coarsely (to a few milliseconds), at a fraction of the cost: a call's
// start, against bounds of seconds.
long long CoarseMonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

bool OnCountedThread() {
    return gProgressCounted.load(std::memory_order_acquire) && pthread_equal(pthread_self(), gProgressThread);
}

// The thread the guard took the close over from stays where it is until the program ends.
[[noreturn]] void StayHeld() {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}
}  // namespace

bool ClosingBySignal() {
    return gClosing.load(std::memory_order_relaxed);
}

void NoteCloseSignal() {
    gSignalled.store(true, std::memory_order_relaxed);
}

bool CloseSignalPending() {
    return gSignalled.load(std::memory_order_relaxed) || ClosingBySignal();
}

void NoteCloseProgress() {
    if (!OnCountedThread()) return;
    gProgressNs.store(MonotonicNs(), std::memory_order_relaxed);
}

void CountCloseProgressOfThisThread() {
    gProgressThread = pthread_self();
    gProgressCounted.store(true, std::memory_order_release);
}

long long LastCloseProgress() {
    return gProgressNs.load(std::memory_order_relaxed);
}

GiveWayToClose::GiveWayToClose() {
    ++gGiveWayScopes;
}

GiveWayToClose::~GiveWayToClose() {
    --gGiveWayScopes;
}

void GiveWayToClose::Check() {
    // A look costs two atomic loads; an item of a sheet takes far longer than this to read.
    constexpr unsigned kItemsPerLook = 256;
    if (gGiveWayScopes == 0 || ++gItemsSinceLook < kItemsPerLook) return;
    gItemsSinceLook = 0;
    if (CloseSignalPending()) throw ReadGaveWay();
}

void BeginClosingBySignal() {
    gClosing.store(true, std::memory_order_relaxed);
    // The close is under way: ClosingBySignal answers for the signal from now on.
    gSignalled.store(false, std::memory_order_relaxed);
    for (QEventLoop* wait : gWaits) wait->quit();
}

void EndClosingBySignal() {
    gClosing.store(false, std::memory_order_relaxed);
    gSignalled.store(false, std::memory_order_relaxed);
}

bool MessageToErrorOutput(const QString& caption, const QString& text) {
    if (!ClosingBySignal()) return false;
    QString line = text;
    line.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\r'), QLatin1Char(' '));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    QTextStream err(stderr);
    if (!caption.isEmpty()) err << caption << ": ";
    err << line << '\n';
    return true;
}

bool ExecUnlessClosing(QEventLoop& loop, QEventLoop::ProcessEventsFlags flags) {
    if (ClosingBySignal()) return false;
    gWaits.push_back(&loop);
    loop.exec(flags);
    gWaits.erase(std::find(gWaits.begin(), gWaits.end(), &loop));
    return !ClosingBySignal();
}

bool RunBesideTheWindow(const std::function<void()>& work, std::atomic<bool>& cancel) {
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        work();
        return true;
    }
    QEventLoop wait;
    std::thread worker([&work, &wait] {
        work();
        // Posted, so that it is seen also when the work ends before the wait has begun.
        QMetaObject::invokeMethod(&wait, &QEventLoop::quit, Qt::QueuedConnection);
    });
    const bool waited = ExecUnlessClosing(wait, QEventLoop::ExcludeUserInputEvents);
    if (!waited) cancel = true;
    worker.join();
    return waited;
}

MakersCallMark::MakersCallMark(const char* who, const char* entry, long long boundMs, bool beside) {
    if (!OnCountedThread()) return;
    const unsigned long long word = gCallWord.load(std::memory_order_relaxed);
    // A call made inside another (a library calling back) is the outer call's.
    if ((word & kStateBits) == kInCall) return;
    if ((word & kStateBits) == kTakenOver) StayHeld();
    gCallStart.store(CoarseMonotonicNs(), std::memory_order_relaxed);
    gCallBound.store(boundMs * 1'000'000LL, std::memory_order_relaxed);
    gCallWho.store(who, std::memory_order_relaxed);
    gCallEntry.store(entry, std::memory_order_relaxed);
    gCallBeside.store(beside, std::memory_order_relaxed);
    word_ = ((word >> 2) + 1) << 2 | kInCall;
    gCallWord.store(word_, std::memory_order_release);
    gCallsMade.fetch_add(1, std::memory_order_relaxed);
}

MakersCallMark::~MakersCallMark() {
    if (word_ == 0) return;
    unsigned long long expected = word_;
    if (!gCallWord.compare_exchange_strong(expected, word_ & ~kStateBits, std::memory_order_acq_rel))
        StayHeld();
}

HeldCall LookAtHeldCall() {
    for (;;) {
        HeldCall call;
        call.word = gCallWord.load(std::memory_order_acquire);
        if ((call.word & kStateBits) != kInCall) return HeldCall{};
        call.inCall = true;
        call.startNs = gCallStart.load(std::memory_order_relaxed);
        call.boundNs = gCallBound.load(std::memory_order_relaxed);
        call.who = gCallWho.load(std::memory_order_relaxed);
        call.entry = gCallEntry.load(std::memory_order_relaxed);
        call.beside = gCallBeside.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (gCallWord.load(std::memory_order_relaxed) == call.word) return call;
    }
}

bool TakeOverHeldCall(const HeldCall& call) {
    if (!call.inCall) return false;
    unsigned long long expected = call.word;
    return gCallWord.compare_exchange_strong(expected, (call.word & ~kStateBits) | kTakenOver,
                                             std::memory_order_acq_rel);
}

unsigned long long MakersCallsMade() {
    return gCallsMade.load(std::memory_order_relaxed);
}

void NoteCallLeftBehind() {
    gForcedEnd.store(true);
    gLeftUnderWay.fetch_add(1);
}

void NoteLeftCallReturned() {
    gLeftUnderWay.fetch_sub(1);
}

bool EndIsForced() {
    return gForcedEnd.load();
}

bool LeftCallsUnderWay() {
    return gLeftUnderWay.load() > 0;
}

void SetForcedEndWork(std::function<void()> work) {
    const std::lock_guard<std::mutex> guard(gForcedEndWorkLock);
    gForcedEndWork = std::move(work);
}

void RunForcedEndWork() {
    std::function<void()> work;
    {
        const std::lock_guard<std::mutex> guard(gForcedEndWorkLock);
        work = gForcedEndWork;
    }
    if (work) work();
}
