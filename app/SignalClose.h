#pragma once
// SIGTERM, SIGINT and SIGHUP ask the program to close as the window's close does. The handler
// only writes a byte into a socket; the event loop reads it, begins the close by signal (every
// box and wait under way ends, also while no window stands yet) and emits CloseRequested.
#include <QObject>
#include <chrono>

class QSocketNotifier;

// Installs the handlers. A signal that arrives before a SignalCloseNotifier exists is kept
// and reported once one does.
void InstallCloseSignals();

// The time a close by signal may take before the guard ends the program: with the program's
// own end it stays within 5 s of the signal.
inline constexpr std::chrono::milliseconds kCloseGuardDeadline{4000};

// Starts the guard of the close by signal: a thread that the first close signal wakes and that
// ends the program with exit code 0 once `deadline` has passed, whatever the user-interface
// thread is doing then (held in a library, a long load, a write that hangs). Edits are on the
// disk already. Only the program starts it: a test that raises a signal goes on afterwards.
void StartCloseGuard(std::chrono::milliseconds deadline = kCloseGuardDeadline);

// Closes every open dialog and message box, and from now on (while the program closes by
// signal) every one that opens, before it is on the screen: a message box's text goes to the
// error output instead. Popup menus close too, open ones and ones that open from now on.
void CloseDialogsForSignalClose();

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
};
