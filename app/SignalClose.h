#pragma once
// SIGTERM, SIGINT and SIGHUP ask the program to close as the window's close does. The handler
// only writes a byte into a socket; the event loop reads it, begins the close by signal (every
// box and wait under way ends, also while no window stands yet) and emits CloseRequested.
#include <QObject>

class QSocketNotifier;

// Installs the handlers. A signal that arrives before a SignalCloseNotifier exists is kept
// and reported once one does.
void InstallCloseSignals();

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
