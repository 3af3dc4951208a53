#include "app/SignalClose.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QSocketNotifier>
#include <csignal>

#include "platform/CloseBySignal.h"

namespace {
int gSocket[2] = {-1, -1};

void OnSignal(int) {
    const char byte = 1;
    // Only async-signal-safe calls here; a full socket already carries a request.
    [[maybe_unused]] const ssize_t n = ::write(gSocket[0], &byte, 1);
}

// A message box closed unanswered leaves its message in the error output.
void KeepMessage(QDialog& dialog) {
    if (const auto* box = qobject_cast<QMessageBox*>(&dialog)) {
        QString text = box->text();
        if (!box->informativeText().isEmpty()) text += QLatin1Char(' ') + box->informativeText();
        MessageToErrorOutput(box->windowTitle(), text);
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
        CloseDialogsForSignalClose();
        emit CloseRequested();
    });
}
