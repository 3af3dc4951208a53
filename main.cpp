// The program: the editor under its own name, a stand-alone application under any other.
#include <QApplication>
#include <QTimer>
#include <csignal>

#include "app/MainWindow.h"
#include "app/SignalClose.h"
#include "app/UpdateCheck.h"
#include "app/dialogs/DefaultDialog.h"
#include "frontpanel/MediaBackend.h"
#include "frontpanel/PanelLink.h"
#include "hardware/HardwareProgramLink.h"
#include "hardware/framework/HardwareDialog.h"

int main(int argc, char** argv) {
    // Past a file-size limit a write fails (and the file writer reports it) instead of the
    // system ending the process with all unsaved work.
    std::signal(SIGXFSZ, SIG_IGN);
    // Signals that arrive while the window is being built are kept until it can close.
    InstallCloseSignals();
    // Sound, audio input and the media player share one media framework, chosen once per
    // process before any of them is made.
    ChooseMediaFramework();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zenvarit 4.0"));
    // The main window stays hidden in run-time mode; the process ends when it has closed.
    QApplication::setQuitOnLastWindowClosed(false);

    AppLinks links;
    links.FrontPanel = CreateFrontPanelLink();
    links.UpdateCheck = std::make_unique<ProgramUpdateLink>();
    links.Hardware = CreateHardwareLink();
    links.Tools = std::make_unique<HardwareToolsLink>();
    MainWindow window(StartupOptions::FromApplication(), std::move(links));
    InstallPropertyDialogs(&window);
    SignalCloseNotifier closeSignals;
    QObject::connect(&closeSignals, &SignalCloseNotifier::CloseRequested, &window,
                     &MainWindow::CloseFromSignal);
    QObject::connect(&window, &MainWindow::Closed, &app, [] { QCoreApplication::exit(0); });
    QTimer::singleShot(0, &window, &MainWindow::FirstShow);
    return QApplication::exec();
}
