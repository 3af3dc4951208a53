#pragma once
// SIGTERM and SIGINT ask the program to close as the window's close does. The handler only
// writes a byte into a socket; the event loop reads it and emits CloseRequested.
#include <QObject>

class QSocketNotifier;

// Installs the handlers. A signal that arrives before a SignalCloseNotifier exists is kept
// and reported once one does.
void InstallCloseSignals();

class SignalCloseNotifier : public QObject {
    Q_OBJECT
public:
    explicit SignalCloseNotifier(QObject* parent = nullptr);

signals:
    void CloseRequested();

private:
    QSocketNotifier* notifier_;
};
