// The program: the editor under its own name, a stand-alone application under any other.
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <csignal>
#include <cstdio>

#include "app/MainWindow.h"
#include "app/SignalClose.h"
#include "app/UpdateCheck.h"
#include "app/dialogs/DefaultDialog.h"
#include "frontpanel/MediaBackend.h"
#include "frontpanel/MediaStream.h"
#include "frontpanel/PanelLink.h"
#include "hardware/HardwareProgramLink.h"
#include "hardware/framework/HardwareDialog.h"
#include "platform/CloseBySignal.h"
#include "platform/NumberLocale.h"

int main(int argc, char** argv) {
    // Past a file-size limit a write fails (and the file writer reports it) instead of the
    // system ending the process with all unsaved work.
    std::signal(SIGXFSZ, SIG_IGN);
    // A signal that arrives before the event loop first runs is kept until it can be read.
    InstallCloseSignals();
    // From the first signal on, a close whose user-interface thread is held (a library call
    // that does not return) still ends: the guard ends the program once that thread has given
    // no sign of life for a while. Edits are on the disk already.
    StartCloseGuard();
    // Sound, audio input and the media player share one media framework, chosen once per
    // process before any of them is made.
    ChooseMediaFramework();
    int code = 0;
    {
        QApplication app(argc, argv);
        // The application object took the user's locale for the C library too: numbers written to
        // files and formatted for the displays keep the point.
        PinNumberLocale();
        QApplication::setApplicationName(QStringLiteral("Zenvarit 4.0"));
        // The main window stays hidden in run-time mode; the process ends when it has closed.
        QApplication::setQuitOnLastWindowClosed(false);
        // Before the first window or box: a signal that comes while the window is being built
        // closes the box its start-up shows (a settings file that cannot be written) at once.
        SignalCloseNotifier closeSignals;

        AppLinks links;
        links.FrontPanel = CreateFrontPanelLink();
        links.UpdateCheck = std::make_unique<ProgramUpdateLink>();
        links.Hardware = CreateHardwareLink();
        links.Tools = std::make_unique<HardwareToolsLink>();
        MainWindow window(StartupOptions::FromApplication(), std::move(links));
        InstallPropertyDialogs(&window);
        QObject::connect(&closeSignals, &SignalCloseNotifier::CloseRequested, &window,
                         &MainWindow::CloseFromSignal);
        QObject::connect(&window, &MainWindow::Closed, &app, [] { QCoreApplication::exit(0); });
        // The signal came while the window was being built: it closes now that it stands.
        if (ClosingBySignal()) window.CloseFromSignal();
        QTimer::singleShot(0, &window, &MainWindow::FirstShow);
        code = QApplication::exec();
        // A card was left in a call of its maker's library that did not return (the error output
        // named it): everything is written, but the program's own end would free that library
        // (and run its teardown) under the call. It ends here, and tells that the end was forced.
        if (EndIsForced()) {
            std::fflush(nullptr);
            ::_exit(kForcedEndExitCode);
        }
    }
    // A medium's thread (one let go, or the window's last ones) ends and is joined before what
    // it uses is torn down.
    MediumStream::EndAllThreads();
    return code;
}
