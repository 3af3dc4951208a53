#include "app/SignalClose.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <csignal>

namespace {
int gSocket[2] = {-1, -1};

void OnSignal(int) {
    const char byte = 1;
    // Only async-signal-safe calls here; a full socket already carries a request.
    [[maybe_unused]] const ssize_t n = ::write(gSocket[0], &byte, 1);
}
}  // namespace

void InstallCloseSignals() {
    if (gSocket[0] >= 0) return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, gSocket) != 0) return;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

SignalCloseNotifier::SignalCloseNotifier(QObject* parent)
    : QObject(parent), notifier_(new QSocketNotifier(gSocket[1], QSocketNotifier::Read, this)) {
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char buffer[16];
        while (::read(gSocket[1], buffer, sizeof buffer) > 0) {
        }
        emit CloseRequested();
    });
}
