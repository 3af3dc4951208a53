#include "hardware/framework/CardCalls.h"

#include <pthread.h>
#include <unistd.h>

#include <QMutex>
#include <atomic>
#include <csignal>
#include <cstdio>

#include "core/services/Language.h"
#include "hardware/framework/StepFiber.h"

namespace {

std::atomic<long long> gBoundMs{kMakersCallBoundMs};

// The card whose calls are made on this thread; user-interface thread in practice.
thread_local CardCalls* tCurrent = nullptr;

// The messages of cards left behind that the user has not been told yet.
QMutex gToldLock;
QStringList& Untold() {
    static QStringList untold;
    return untold;
}

}  // namespace

std::chrono::milliseconds MakersCallBound() {
    return std::chrono::milliseconds(gBoundMs.load(std::memory_order_relaxed));
}

void SetMakersCallBound(std::chrono::milliseconds bound) {
    gBoundMs.store(bound.count(), std::memory_order_relaxed);
}

CardCalls::CardCalls() = default;

CardCalls::~CardCalls() {
    if (!thread_.joinable()) return;
    {
        const std::lock_guard<std::mutex> guard(lock_);
        quit_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void CardCalls::SetName(const QString& name) {
    name_ = name.toStdString();
}

CardCalls::Scope::Scope(CardCalls& card) : previous_(std::exchange(tCurrent, &card)) {}

CardCalls::Scope::~Scope() {
    tCurrent = previous_;
}

CardCalls* CardCalls::Current() {
    return tCurrent;
}

CardCalls::Route CardCalls::RouteOf(const CardCalls* card) {
    // A step that a stop ends, or that runs on while a close waits, asks its device for nothing
    // more: the stop follows at once.
    if (StepFiber::CurrentStep())
        return CloseSignalPending() || (card && card->stopping_) ? Route::Skip : Route::InPlace;
    if (card && card->stopStack_ && StepFiber::Current() == card->stopStack_.get()) return Route::Beside;
    return Route::InPlace;
}

bool CardCalls::RunStopTask(void (*task)(void*), void* context) {
    if (leftBehind_) return false;
    if (!stopStack_) stopStack_ = std::make_unique<StepFiber>();
    // A stop inside the stop (never by the program's own walk) runs where it is.
    if (!stopStack_->Idle())
        task(context);
    else
        stopStack_->RunTask(task, context);
    return !leftBehind_;
}

void CardCalls::RunBeside(const char* entry, void (*invoke)(void*), void* context) {
    const std::chrono::milliseconds bound = MakersCallBound();
    const double seconds = double(bound.count()) / 1000.0;
    bool returned = false;
    {
        const MakersCallMark mark(Name(), entry, bound.count(), true);
        std::unique_lock<std::mutex> lock(lock_);
        if (!thread_.joinable()) thread_ = std::thread([this] { ThreadMain(); });
        invoke_ = invoke;
        context_ = context;
        wake_.notify_all();
        returned = done_.wait_for(lock, bound, [this] { return invoke_ == nullptr; });
        if (!returned) {
            abandoned_ = true;
            NoteCallLeftBehind();
        }
    }
    if (returned) return;
    // The call keeps running on the card's thread, writing where the stop's stack lies; the
    // stop leaves that stack for good, and the card gets no further call.
    leftBehind_ = true;
    char line[512];
    const int n = std::snprintf(line, sizeof line,
                                "Zenvarit: %s: the call %s did not return within %g s; the card gets no "
                                "further calls.\n",
                                Name(), entry, seconds);
    if (n > 0) {
        std::fputs(line, stderr);
        std::fflush(stderr);
    }
    leftBehindText_ =
        tr3("%1 antwortet nicht: der Aufruf %2 kam nicht innerhalb von %3 s zurück. Die Karte wird bis zum "
            "nächsten Programmstart nicht mehr angesprochen; ihre Ausgänge sind in unbekanntem Zustand.",
            "%1 does not answer: the call %2 did not return within %3 s. The card is not used again until "
            "the "
            "program is started anew; its outputs are in an unknown state.",
            "%1 ne répond pas : l'appel %2 n'est pas revenu dans les %3 s. La carte n'est plus utilisée "
            "jusqu'au prochain démarrage du programme ; l'état de ses sorties est inconnu.")
            .arg(QString::fromStdString(name_), QString::fromLatin1(entry), QString::number(seconds));
    {
        const QMutexLocker guard(&gToldLock);
        Untold().append(leftBehindText_);
    }
    stopStack_->Abandon();
}

bool CardCalls::CallUnderWay() {
    const std::lock_guard<std::mutex> guard(lock_);
    return invoke_ != nullptr;
}

void CardCalls::ThreadMain() {
    // Signals go to the program's other threads: a call here is not cut short by one.
    sigset_t blocked;
    sigemptyset(&blocked);
    for (const int s : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&blocked, s);
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
    std::unique_lock<std::mutex> lock(lock_);
    for (;;) {
        wake_.wait(lock, [this] { return quit_ || invoke_ != nullptr; });
        if (quit_) return;
        void (*const invoke)(void*) = invoke_;
        void* const context = context_;
        lock.unlock();
        invoke(context);
        lock.lock();
        invoke_ = nullptr;
        context_ = nullptr;
        if (abandoned_) NoteLeftCallReturned();
        done_.notify_all();
    }
}

QStringList TakeCardsLeftBehind() {
    const QMutexLocker guard(&gToldLock);
    return std::exchange(Untold(), {});
}
