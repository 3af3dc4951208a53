#include "hardware/HardwareProgramLink.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include "core/services/props/PageHost.h"
#include "core/widgets/PlainText.h"
#include "hardware/HardwareClasses.h"
#include "hardware/framework/BTHardware.h"
#include "hardware/framework/HardwareSettings.h"
#include "hardware/framework/ManufacturerInfo.h"
#include "hardware/framework/PinEdit.h"
#include "hardware/framework/SerialInterface.h"
#include "hardware/links/DdeLink.h"
#include "hardware/links/LinkNotices.h"
#include "hardware/links/MidiAdministrator.h"
#include "hardware/links/TcpLists.h"
#include "hardware/serial/HidDevices.h"
#include "platform/IniFile.h"
#include "platform/PortAccess.h"

namespace {

void ShowDriverMissingBox(const QString& caption, const QString& text) {
    ShowMessageBox(QApplication::activeWindow(), QMessageBox::Warning, caption, text);
}

void ShowHardwareInformationBox(const QString& caption, const QString& text) {
    QString shown = text;
    ShowMessageBox(QApplication::activeWindow(), QMessageBox::Information, caption,
                   shown.replace(QLatin1Char('\r'), QLatin1Char('\n')));
}

// A problem of a data link, told during a run: in one message box beside the run, which goes on
// (the box holds no step); a problem told while the box is open joins it.
void ShowLinkProblemBox(const QString& text) {
    QTimer::singleShot(0, qApp, [text] {
        static QPointer<QMessageBox> box;
        if (box) {
            box->setText(box->text() + QStringLiteral("\n\n") + text);
            return;
        }
        // On the screen, not on a window: a stand-alone application keeps its main window off it.
        box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Zenvarit"), text, QMessageBox::Ok);
        box->setTextFormat(Qt::PlainText);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setModal(false);
        box->show();
    });
}

// The text is made when the refusals come, after the start's preparation, with every range
// it refused; the box is shown once the start has run through.
void ShowPortAccessRefusedBox(const std::vector<RefusedGrant>& refusals) {
    QTimer::singleShot(0, qApp, [text = PortAccessRefusedText(refusals)] {
        ShowMessageBox(QApplication::activeWindow(), QMessageBox::Warning, QStringLiteral("Zenvarit"), text);
    });
}

}  // namespace

ProgramHardwareLink::ProgramHardwareLink(const InterfaceRegistry& interfaces) : interfaces_(interfaces) {
    SetDriverMissingPresenter(ShowDriverMissingBox);
    SetHardwareInformationPresenter(ShowHardwareInformationBox);
    NT40().OnRefused = ShowPortAccessRefusedBox;
    ShowLinkProblem = ShowLinkProblemBox;
    InstallPinPortDialog();
}

ProgramHardwareLink::~ProgramHardwareLink() {
    // The links' sockets go while the application still exists.
    ::StopTcpLinks();
    FreeDdeLinks();
    SetDriverMissingPresenter(nullptr);
    SetHardwareInformationPresenter(nullptr);
    NT40().OnRefused = nullptr;
    ShowLinkProblem = nullptr;
    SetPinPortDialogOpener(nullptr);
}

void ProgramHardwareLink::ReadHardwareSettings(TPlatine& mainSheet, IniFile& ini) {
    int counter = 1;
    ::ReadHardwareSettings(mainSheet, ini, counter);
}

void ProgramHardwareLink::WriteHardwareSettings(TPlatine& mainSheet, IniFile& ini) {
    int counter = 1;
    ::WriteHardwareSettings(mainSheet, ini, counter);
}

std::unique_ptr<TBauteil> ProgramHardwareLink::CreateHardwareComponent(const QString& interfaceClass) {
    return ::CreateHardwareComponent(interfaceClass, interfaces_);
}

void ProgramHardwareLink::ClearSerialPorts() {
    ClearSerialPortTable();
}

bool ProgramHardwareLink::HasManufacturerInfo(const TBauteil& component) const {
    const auto* hw = dynamic_cast<const TBTHardware*>(&component);
    return hw && hw->Interface();
}

void ProgramHardwareLink::ShowManufacturerInfo(TIOBauteil& component) {
    if (auto* hw = dynamic_cast<TBTHardware*>(&component); hw && hw->Interface())
        showManufacturerInfo(*hw->Interface(), HardwareLinks);
}

void ProgramHardwareLink::LoadHidSupport() {
    HardwareLink::LoadHidSupport();
    SetHidSupportLoaded(HidLoaded());
}

void ProgramHardwareLink::UnloadHidSupport() {
    SetHidSupportLoaded(false);
    HardwareLink::UnloadHidSupport();
}

// A grant left from an earlier start goes; then the (here empty) driver service is set up.
void ProgramHardwareLink::ResetPortAccess() {
    ProgramHardwareLink::ReleasePortAccess();
    TNT40& nt = NT40();
    nt.OpenSCM();
    nt.InstallDriver();
    nt.StartDriver();
    nt.CloseSCM();
}

void ProgramHardwareLink::StartPreparing() {
    NT40().BeginPreparation();
}

void ProgramHardwareLink::StartPrepared() {
    NT40().EndPreparation();
}

void ProgramHardwareLink::ReleasePortAccess() {
    TNT40& nt = NT40();
    nt.OpenSCM();
    nt.StopDriver();
    nt.RemoveDriver();
    nt.CloseSCM();
    nt.Reset();
}

void ProgramHardwareLink::CreateTcpLists() {
    ::CreateTcpLists();
}

void ProgramHardwareLink::StartTcpServers() {
    ::StartTcpServers();
}

void ProgramHardwareLink::StopTcpLinks() {
    ::StopTcpLinks();
}

void ProgramHardwareLink::CreateSharedObjects() {
    CreateMidiAdministrator();
}

// The client conversations, the server conversation and the MIDI devices go while the
// application still exists.
void ProgramHardwareLink::FreeSharedObjects() {
    FreeDdeLinks();
    FreeMidiAdministrator();
}

std::unique_ptr<HardwareLink> CreateHardwareLink() {
    return std::make_unique<ProgramHardwareLink>(ProgramInterfaces());
}
