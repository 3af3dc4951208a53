#include "app/SignalClose.h"

#include <pthread.h>
#include <semaphore.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <thread>

#include "platform/CloseBySignal.h"

namespace {
int gSocket[2] = {-1, -1};
// Posted by the signal handler once the guard runs.
sem_t gGuardWake;
std::atomic<bool> gGuardStarted{false};

void OnSignal(int) {
    // Only async-signal-safe calls here; a full socket already carries a request.
    NoteCloseSignal();
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(gSocket[0], &byte, 1);
    if (gGuardStarted.load()) sem_post(&gGuardWake);
}

long long Now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

// The user-interface thread's own processor time: a thread that keeps working (a large
// teardown, a long write on a machine loaded beyond its cores) is not held, while one that waits
// in a call that does not return uses none.
clockid_t gWatchedClock{};
bool gWatchedClockKnown = false;

long long WatchedCpu() {
    timespec used{};
    if (!gWatchedClockKnown || clock_gettime(gWatchedClock, &used) != 0) return -1;
    return used.tv_sec * 1'000'000'000LL + used.tv_nsec;
}

// Ends the program: the guard has waited long enough. A user-interface thread held in a maker's
// call beyond its bound is taken over, the card is named and what was taken of the run is
// written; otherwise the close is told as not ended in time.
[[noreturn]] void ForceEnd() {
    const HeldCall held = LookAtHeldCall();
    if (TakeOverHeldCall(held)) {
        char text[512];
        const int n = std::snprintf(
            text, sizeof text,
            "Zenvarit: %s: the call %s did not return within %g s; the program ends now.\n",
            held.who ? held.who : "?", held.entry ? held.entry : "?", double(held.boundNs) / 1e9);
        if (n > 0) {
            [[maybe_unused]] const ssize_t w =
                ::write(STDERR_FILENO, text, std::min<size_t>(size_t(n), sizeof text - 1));
        }
        RunForcedEndWork();
    } else {
        static const char kText[] = "Zenvarit: the close did not end in time; the program ends now.\n";
        [[maybe_unused]] const ssize_t w = ::write(STDERR_FILENO, kText, sizeof kText - 1);
    }
    ::_exit(kForcedEndExitCode);
}

void GuardClose(std::chrono::milliseconds deadline, std::chrono::milliseconds cap) {
    // The signals go to the other threads: this one only waits.
    sigset_t blocked;
    sigemptyset(&blocked);
    for (const int s : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&blocked, s);
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
    while (sem_wait(&gGuardWake) != 0) {
    }
    const long long deadlineNs = std::chrono::nanoseconds(deadline).count();
    const long long signalled = Now();
    long long capEnd = signalled + std::chrono::nanoseconds(cap).count();
    // The thread is looked at this often; it counts as working when it ran for at least a
    // twentieth of that time, which a thread given its share of a machine loaded several times
    // beyond its cores still gets.
    const long long lookNs = std::max(deadlineNs / 8, 1'000'000LL);
    const long long workNs = lookNs / 20;
    long long working = signalled;
    long long cpu = WatchedCpu();
    long long looked = signalled;
    for (;;) {
        const long long now = Now();
        // A thread in a maker's call is alive until the call's bound has passed, and the close
        // may take that much longer. One that only waits beside the call leaves it itself at the
        // bound; one held in the call beyond it is taken over at once.
        const HeldCall held = LookAtHeldCall();
        long long callEnd = 0;
        if (held.inCall) {
            callEnd = held.startNs + held.boundNs + (held.beside ? deadlineNs : 0);
            if (now < callEnd) {
                working = now;
                capEnd += now - looked;
            } else if (!held.beside) {
                break;
            }
        }
        looked = now;
        // A sign of life from before the signal counts from the signal.
        const long long alive = std::max({LastCloseProgress(), signalled, working});
        const long long end = std::min(alive + deadlineNs, capEnd);
        if (now >= end) break;
        long long next = std::min(end, now + lookNs);
        if (callEnd > now) next = std::min(next, callEnd);
        const timespec until{time_t(next / 1'000'000'000), long(next % 1'000'000'000)};
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr);
        const long long used = WatchedCpu();
        if (used >= 0 && cpu >= 0 && used - cpu >= workNs) working = Now();
        cpu = used;
    }
    ForceEnd();
}

// A message box closed unanswered leaves its message in the error output.
void KeepMessage(QDialog& dialog) {
    if (const auto* box = qobject_cast<QMessageBox*>(&dialog)) {
        QString text = box->text();
        if (!box->informativeText().isEmpty()) text += QLatin1Char(' ') + box->informativeText();
        MessageToErrorOutput(box->windowTitle(), text);
    } else if (const QVariant texts = dialog.property(kDialogMessage); texts.isValid()) {
        for (const QString& text : texts.toStringList()) MessageToErrorOutput(dialog.windowTitle(), text);
    }
}

// Ends the dialog's own event loop once it runs: rejected from inside its show, a dialog that
// is being executed would not yet have a loop to leave.
void RejectSoon(QDialog& dialog) {
    QMetaObject::invokeMethod(&dialog, &QDialog::reject, Qt::QueuedConnection);
}

constexpr char kKeptOffScreen[] = "zenKeptOffScreenForClose";

// While the program closes by signal, a dialog about to be shown never reaches the screen and
// is rejected as soon as its loop runs; a popup menu closes as soon as it shows. A dialog that
// lives on shows again once no close is under way (tests build one window after another).
class DialogGuard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && ClosingBySignal()) {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget && widget->windowType() == Qt::Popup) {
                QMetaObject::invokeMethod(widget, &QWidget::close, Qt::QueuedConnection);
                return false;
            }
        }
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (!dialog || !dialog->isWindow()) return false;
        if (event->type() == QEvent::Show && ClosingBySignal()) {
            dialog->setAttribute(Qt::WA_DontShowOnScreen);
            dialog->setProperty(kKeptOffScreen, true);
            KeepMessage(*dialog);
            RejectSoon(*dialog);
        } else if (event->type() == QEvent::Hide && dialog->property(kKeptOffScreen).toBool()) {
            dialog->setProperty(kKeptOffScreen, QVariant());
            dialog->setAttribute(Qt::WA_DontShowOnScreen, false);
        }
        return false;
    }
};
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
    sigaction(SIGHUP, &action, nullptr);
}

void StartCloseGuard(std::chrono::milliseconds deadline, std::chrono::milliseconds cap) {
    if (gGuardStarted.load() || sem_init(&gGuardWake, 0, 0) != 0) return;
    CountCloseProgressOfThisThread();
    gWatchedClockKnown = pthread_getcpuclockid(pthread_self(), &gWatchedClock) == 0;
    std::thread(GuardClose, deadline, cap).detach();
    gGuardStarted.store(true);
    // A signal that came before the guard ran counts from now.
    if (CloseSignalPending()) sem_post(&gGuardWake);
}

void CloseDialogsForSignalClose() {
    static QPointer<DialogGuard> guard;
    if (!guard) {
        guard = new DialogGuard(qApp);
        qApp->installEventFilter(guard);
    }
    while (QWidget* popup = QApplication::activePopupWidget()) {
        if (!popup->close()) break;
    }
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        if (!dialog || !dialog->isVisible()) continue;
        KeepMessage(*dialog);
        dialog->reject();
    }
}

SignalCloseNotifier::SignalCloseNotifier(QObject* parent)
    : QObject(parent), notifier_(new QSocketNotifier(gSocket[1], QSocketNotifier::Read, this)) {
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char buffer[16];
        while (::read(gSocket[1], buffer, sizeof buffer) > 0) {
        }
        BeginClosingBySignal();
        NoteCloseProgress();
        if (!alive_) {
            constexpr int kAliveMs = 250;
            alive_ = new QTimer(this);
            alive_->setInterval(kAliveMs);
            connect(alive_, &QTimer::timeout, this, [this] {
                if (ClosingBySignal())
                    NoteCloseProgress();
                else
                    alive_->stop();
            });
        }
        alive_->start();
        CloseDialogsForSignalClose();
        emit CloseRequested();
    });
}
