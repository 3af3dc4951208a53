#include "platform/CloseBySignal.h"

#include <pthread.h>
#include <time.h>

#include <QCoreApplication>
#include <QTextStream>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdio>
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
    if (!gProgressCounted.load(std::memory_order_acquire) || !pthread_equal(pthread_self(), gProgressThread))
        return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    gProgressNs.store(now.tv_sec * 1'000'000'000LL + now.tv_nsec, std::memory_order_relaxed);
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
