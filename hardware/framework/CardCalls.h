#pragma once
// A card's calls into its maker's library. In a run they are made where the driver makes them,
// in the user-interface thread, and the guard of a close by signal knows of each one
// (MakersCallMark). A card's stop runs on a stack of its own (RunStop), and every call the stop
// makes runs on a thread of the card's own while the user-interface thread waits for it, up to
// the call's bound: a call that has not returned by then is left where it is, and the card with
// it (its stop ends there, it gets no further call, and the program's end is a forced one), so
// that the other cards are still switched off and closed. The call keeps running on the card's
// thread; whatever it writes lands on the stop's own stack, which is kept.
//
// Once a close by signal is asked for, and while the card stops, the card's steps make no
// further call: each answers as an entry the library lacks, so the step ends at once.
#include <QString>
#include <QStringList>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "platform/CloseBySignal.h"

class StepFiber;

// How long one call may take once a stop waits for it (kMakersCallBoundMs); tests shorten it.
std::chrono::milliseconds MakersCallBound();
void SetMakersCallBound(std::chrono::milliseconds bound);

class CardCalls {
public:
    CardCalls();
    // The card's thread ends. A card left behind is never destroyed: its owner lets it go.
    ~CardCalls();
    CardCalls(const CardCalls&) = delete;
    CardCalls& operator=(const CardCalls&) = delete;

    // The card's name in what the program tells of it ("ROBO Interface (ROBO1)").
    void SetName(const QString& name);
    const char* Name() const { return name_.c_str(); }

    // The card stops from now on until EndStop: a step of it that the stop ends makes no call.
    void BeginStop() { stopping_ = true; }
    void EndStop() { stopping_ = false; }
    bool Stopping() const { return stopping_; }

    // Runs `work` as part of the card's stop, on the card's stop stack, its makers' calls on the
    // card's thread. False when one of them did not return within its bound: the card is left
    // behind from then on (LeftBehind), and `work` ended at that call.
    template <class Work>
    bool RunStop(Work& work) {
        return RunStopTask([](void* w) { (*static_cast<Work*>(w))(); }, &work);
    }
    bool LeftBehind() const { return leftBehind_; }
    // A call handed to the card's thread has not returned yet (one left behind, after the stop).
    bool CallUnderWay();
    // What the user is told of the card once it is left behind, in the current language.
    const QString& LeftBehindText() const { return leftBehindText_; }

    // While one lives, the calls made on this thread are the card's.
    class Scope {
    public:
        explicit Scope(CardCalls& card);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        CardCalls* previous_;
    };
    static CardCalls* Current();

    // Makes `call`, the call of `entry` in the library `library`, for the current card (or for
    // the library itself outside any card): in place, on the card's thread during its stop, or
    // not at all in a step once a close is asked for or the card stops (answering `absent`).
    template <class R, class Call>
    static R Make(const char* library, const char* entry, R absent, Call&& call) {
        CardCalls* card = Current();
        switch (RouteOf(card)) {
            case Route::Skip:
                return absent;
            case Route::Beside: {
                R result = absent;
                auto job = [&] { result = call(); };
                card->RunBeside(
                    entry, [](void* j) { (*static_cast<decltype(job)*>(j))(); }, &job);
                return result;
            }
            case Route::InPlace:
                break;
        }
        const MakersCallMark mark(card ? card->Name() : library, entry, MakersCallBound().count(), false);
        return call();
    }

private:
    enum class Route { InPlace, Beside, Skip };
    static Route RouteOf(const CardCalls* card);
    bool RunStopTask(void (*task)(void*), void* context);
    // Runs invoke(context) on the card's thread and waits up to the bound; past it the card is
    // left behind and the stop stack is left for good (this never returns then).
    void RunBeside(const char* entry, void (*invoke)(void*), void* context);
    void ThreadMain();

    std::string name_;
    bool stopping_ = false;
    bool leftBehind_ = false;
    QString leftBehindText_;
    std::unique_ptr<StepFiber> stopStack_;

    // The card's thread, made at its first call beside, and the one call handed to it.
    std::thread thread_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable done_;
    void (*invoke_)(void*) = nullptr;
    void* context_ = nullptr;
    bool quit_ = false;
    // The call handed over was left behind (under the lock, for the card's thread).
    bool abandoned_ = false;
};

// What the program tells the user of the cards left behind since the last time (their
// messages, each naming the card and the call), in the current language; empty when none.
QStringList TakeCardsLeftBehind();
