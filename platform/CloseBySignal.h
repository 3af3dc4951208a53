#pragma once
// A close that a signal asked for (SIGTERM, SIGINT, SIGHUP): nobody may be there to answer a
// box, so from then on no box opens. Whatever shows a message asks here first; the message
// then goes to the error output instead.
#include <QEventLoop>
#include <QString>
#include <atomic>
#include <exception>
#include <functional>

// Whether the program is closing because of a signal.
bool ClosingBySignal();
// Called from a signal handler (async-signal-safe): a close by signal is asked for, though the
// event loop may not yet have read it and begun the close.
void NoteCloseSignal();
// A sign of life of the user-interface thread during a close by signal: its event loop (a
// timer while the close is under way) and each step of the close (a file written, the hardware
// stopped) give one. The guard of the close (app/SignalClose.h) ends only a close that gives
// none for its deadline. Cheap and callable from any thread; only the signs of the thread that
// called CountCloseProgressOfThisThread count, a writer beside it keeps nothing alive.
void NoteCloseProgress();
void CountCloseProgressOfThisThread();
// The CLOCK_MONOTONIC time in nanoseconds of the last sign counted; 0 before the first.
long long LastCloseProgress();
// Whether a close by signal is asked for or under way. Long work in the user-interface thread
// (reading a large project) asks here now and then and gives up, so that the close follows.
bool CloseSignalPending();

// A long read given up for a close by signal. The data is not at fault: no read error.
class ReadGaveWay : public std::exception {
public:
    const char* what() const noexcept override { return "reading gave way to a close"; }
};

// While one lives, the readers of long lists (a sheet's objects, a design's elements) call
// Check for each item, and a close by signal ends the read with ReadGaveWay. Reads outside
// such a scope (the palette's libraries, the copy buffer) are never cut short.
class GiveWayToClose {
public:
    GiveWayToClose();
    ~GiveWayToClose();
    GiveWayToClose(const GiveWayToClose&) = delete;
    GiveWayToClose& operator=(const GiveWayToClose&) = delete;

    // Every few hundred items, inside a scope: throws ReadGaveWay while a close is pending.
    static void Check();
};
// The program closes by signal from now on; every wait in ExecUnlessClosing ends.
void BeginClosingBySignal();
// The window that closed by signal is gone (a program builds only one; tests build more).
void EndClosingBySignal();

// While the program closes by signal: writes the caption and the text to the error output and
// returns true, and the caller shows no box. Otherwise returns false and writes nothing.
bool MessageToErrorOutput(const QString& caption, const QString& text);

// Runs `loop` until it quits, or until a close by signal begins (a wait never starts while one
// is under way): the close must not wait for what the loop waits for. False when the close
// ended it; the caller then gives up what it waited for.
bool ExecUnlessClosing(QEventLoop& loop, QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);

// Runs `work` in a thread of its own while the calling thread waits in an event loop that keeps
// the windows painted and the timers running but holds back the user's input until the work is
// done: long work (decoding a large picture) does not leave the window unpainted. A close by
// signal ends the wait: `cancel` is set, the work is expected to end soon after, and the call
// returns once it has ended, with false. Outside the application's own thread, or without an
// application, the work runs in the calling thread.
bool RunBesideTheWindow(const std::function<void()>& work, std::atomic<bool>& cancel);

// ---------------------------------------------------------------- makers' library calls

// How long one call into a maker's library may take once a stop or a close waits for it, before
// the card that made it is left behind: well beyond the time-outs such libraries keep for a
// device that does not answer (a few seconds on USB).
inline constexpr long long kMakersCallBoundMs = 10000;

// The exit code of an end that was forced: a card was left in a call that did not return, or
// the guard of the close by signal ended a close that did not end in time.
inline constexpr int kForcedEndExitCode = 1;

// While one lives on the thread whose signs of life count (CountCloseProgressOfThisThread: the
// user-interface thread), that thread is in a call of a maker's library made for `who` (the
// card's name, or the library's), `entry` being the function called and `boundMs` how long the
// call may take. `beside`: the thread only waits for the call, which runs on a thread of the
// card's own, and stops waiting itself once the bound has passed. Both texts must stay valid for
// as long as the program may end in the call. The guard of the close by signal counts a thread in
// such a call as alive until its bound has passed (the close's bound grows by it), and takes the
// close over from a thread held in a call beyond it: that thread then never comes back from the
// call, it stays here until the program ends. On any other thread the mark does nothing.
class MakersCallMark {
public:
    MakersCallMark(const char* who, const char* entry, long long boundMs, bool beside);
    ~MakersCallMark();
    MakersCallMark(const MakersCallMark&) = delete;
    MakersCallMark& operator=(const MakersCallMark&) = delete;

private:
    unsigned long long word_ = 0;
};

// What the guard sees of the counted thread: whether it is in a maker's call, since when
// (CLOCK_MONOTONIC nanoseconds) and for how long at most.
struct HeldCall {
    bool inCall = false;
    bool beside = false;
    long long startNs = 0;
    long long boundNs = 0;
    const char* who = nullptr;
    const char* entry = nullptr;
    unsigned long long word = 0;
};
HeldCall LookAtHeldCall();
// Takes over the close from the counted thread while it is still in the call `call` (from
// LookAtHeldCall): true when it is; the thread then never leaves the call, so that the guard
// alone uses what the program holds.
bool TakeOverHeldCall(const HeldCall& call);
// How many calls of makers' libraries the counted thread has made; it only grows.
unsigned long long MakersCallsMade();

// A card was left in a call of its maker's library that did not return: the program's end is a
// forced one (exit code kForcedEndExitCode, without the teardown that would run the library's
// own under the call). Until NoteLeftCallReturned, no library may be unloaded.
void NoteCallLeftBehind();
void NoteLeftCallReturned();
bool EndIsForced();
bool LeftCallsUnderWay();

// What the guard does on its own thread before it ends a close that it took over from a
// user-interface thread held in a maker's call (TakeOverHeldCall): write what the program keeps
// of the run from what was taken of it before. Empty: nothing.
void SetForcedEndWork(std::function<void()> work);
void RunForcedEndWork();
