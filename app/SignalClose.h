#pragma once
// SIGTERM, SIGINT and SIGHUP ask the program to close as the window's close does. The handler
// only writes a byte into a socket; the event loop reads it, begins the close by signal (every
// box and wait under way ends, also while no window stands yet) and emits CloseRequested.
#include <QObject>
#include <chrono>

class QSocketNotifier;
class QTimer;

// Installs the handlers. A signal that arrives before a SignalCloseNotifier exists is kept
// and reported once one does.
void InstallCloseSignals();

// How long the user-interface thread may give no sign of life (platform/CloseBySignal.h,
// NoteCloseProgress) and use no processor time during a close by signal before the guard ends
// the program: a thread held since the signal ends with the program's own end within 5 s of it.
// A thread that keeps working is not held; only the cap ends it.
inline constexpr std::chrono::milliseconds kCloseGuardDeadline{4000};
// The longest a close by signal may take while it keeps giving signs of life or working (a
// nested loop that spins, a slow disk written file by file, a large teardown on a busy
// machine). A working close writes its files within seconds even on a machine under heavy load;
// a service manager kills a program that has not ended 90 s after its signal, and by then the
// guard has ended it in order.
inline constexpr std::chrono::milliseconds kCloseGuardCap{20000};

// Starts the guard of the close by signal: a thread that the first close signal wakes and that
// ends the program with exit code kForcedEndExitCode once the calling (user-interface) thread
// has given no sign of life and done no work on the processor for `deadline` since the signal or
// its last sign, or once `cap` has passed since the signal, whatever that thread is doing then (a
// write that hangs, a loop that does not end). A thread in a call of a maker's library
// (MakersCallMark) is alive until the call's own bound has passed, and the cap grows by that
// time; held in such a call beyond its bound, it is taken over: the error output names the card
// and the call, and the guard writes what was taken of the run (SetForcedEndWork) before the end.
// Edits are on the disk already. Only the program starts it: a test that raises a signal goes on
// afterwards.
void StartCloseGuard(std::chrono::milliseconds deadline = kCloseGuardDeadline,
                     std::chrono::milliseconds cap = kCloseGuardCap);

// Closes every open dialog and message box, and from now on (while the program closes by
// signal) every one that opens, before it is on the screen: a message box's text goes to the
// error output instead, and so do a dialog's texts given as its property kDialogMessage (a
// text, or a list of them: a line each).
// Popup menus close too, open ones and ones that open from now on.
void CloseDialogsForSignalClose();
inline constexpr char kDialogMessage[] = "zenDialogMessage";

// Made before the first window or box: a signal that comes while the window is being built
// closes the boxes of its start-up at once, and ClosingBySignal() then tells the window, once it
// stands, to close.
class SignalCloseNotifier : public QObject {
    Q_OBJECT
public:
    explicit SignalCloseNotifier(QObject* parent = nullptr);

signals:
    void CloseRequested();

private:
    QSocketNotifier* notifier_;
    // Gives the guard a sign of life while the event loop runs during the close.
    QTimer* alive_ = nullptr;
};
