#pragma once
// SIGTERM, SIGINT and SIGHUP ask the program to close as the window's close does. The handler
// only writes a byte into a socket; the event loop reads it and emits CloseRequested.
#include <QObject>

class QSocketNotifier;

// Installs the handlers. A signal that arrives before a SignalCloseNotifier exists is kept
// and reported once one does.
void InstallCloseSignals();

// Closes every open dialog and message box, and from now on (while the program closes by
// signal) every one that opens, before it is on the screen: a message box's text goes to the
// error output instead. Open popup menus close too.
void CloseDialogsForSignalClose();

class SignalCloseNotifier : public QObject {
    Q_OBJECT
public:
    explicit SignalCloseNotifier(QObject* parent = nullptr);

signals:
    void CloseRequested();

private:
    QSocketNotifier* notifier_;
};
